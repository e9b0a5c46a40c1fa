#include "app/messenger.h"
#include "cliapp.h"
#include "data/datamodule.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreengine.h"

// Backup and restore for administrators' scripts: the same services as the
// backup window, for the operator logged in on the command line.

int CliApp::cmdBackup(const QStringList& a)
{
    if (a.size() > 1 || (!a.isEmpty() && a[0].startsWith(QLatin1String("--"))))
        return fail(Usage, usage());
    if (!AdminConfirm::mayConfirm(m_ctx))
        return fail(Refused, QStringLiteral("只有系统管理员或有设置权限的操作员才能备份数据！"));
    const QString folder = a.isEmpty() ? BackupService::backupFolder(m_ctx).trimmed() : a[0];
    QString written, detail;
    // Questions (a missing folder, the day's file already there) are answered by --yes.
    const ServiceResult r = BackupService::backupNow(folder, m_ctx, &written, &detail);
    if (r != ServiceResult::Done)
        return fail(r == ServiceResult::Refused ? Refused : DbError, detail);
    m_out << written << Qt::endl;
    return Ok;
}

int CliApp::cmdRestore(const QStringList& a, const QString& password)
{
    if (a.size() != 1 || a[0].startsWith(QLatin1String("--")))
        return fail(Usage, usage());
    // The login checked the password already; the same confirmation as the
    // window also insists on the administrator or the settings right.
    const AdminConfirm::Answer confirm = AdminConfirm::check(m_ctx, password, AdminConfirm::Purpose::Restore);
    if (!confirm.confirmed())
        return fail(confirm.result == AdminConfirm::Result::Failed ? DbError : Refused, confirm.message);
    if (ShowMess(BackupService::restoreQuestionText(), Messenger::Question) != Messenger::Yes)
        return fail(Refused, QStringLiteral("not restored: give --yes to replace the database"));
    const RestoreEngine::Result r = RestoreEngine::run(m_ctx.data(), a[0]);
    if (r.outcome == RestoreEngine::Outcome::Restored)
        return Ok;
    BackupService::reportRestore(r);
    if (!r.error.isEmpty() && r.outcome != RestoreEngine::Outcome::NewerSchema
        && r.outcome != RestoreEngine::Outcome::Failed)
        m_err << r.error << Qt::endl;
    return fail(r.outcome == RestoreEngine::Outcome::Failed ? DbError : Refused, QString());
}
