#include "app/messenger.h"
#include "cliapp.h"
#include "data/datamodule.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreengine.h"

#include <QFileInfo>

// Backup and restore for administrators' scripts: the same services as the
// backup window, for the operator logged in on the command line. Both need the
// role's action 104, which the services check.

int CliApp::cmdBackup(const QStringList& a)
{
    if (a.size() > 1 || (!a.isEmpty() && a[0].startsWith(QLatin1String("--"))))
        return fail(Usage, usage());
    const QString folder = a.isEmpty() ? BackupService::backupFolder(m_ctx).trimmed() : a[0];
    QString written, detail;
    // Questions (a missing folder, the day's file already there) are answered by --yes.
    // A refusal of the right has been printed by the service.
    const ServiceResult r = BackupService::backupNow(m_ctx, folder, &written, &detail);
    switch (r) {
    case ServiceResult::Done:
        m_out << written << Qt::endl;
        return Ok;
    case ServiceResult::Forbidden:
    case ServiceResult::Refused:
        return fail(Refused, detail);
    case ServiceResult::Failed:
        break;
    }
    return fail(DbError, detail);
}

int CliApp::cmdRestore(const QStringList& a, const QString& password)
{
    if (a.size() != 1 || a[0].startsWith(QLatin1String("--")))
        return fail(Usage, usage());
    // The login checked the password already; the same confirmation as the
    // window also insists on the role's action 104.
    const AdminConfirm::Answer confirm = AdminConfirm::check(m_ctx, password, AdminConfirm::Purpose::Restore);
    if (!confirm.confirmed())
        return fail(confirm.result == AdminConfirm::Result::Failed ? DbError : Refused, confirm.message);
    if (ShowMess(BackupService::restoreQuestionText(), Messenger::Question) != Messenger::Yes)
        return fail(Refused, QStringLiteral("not restored: give --yes to replace the database"));
    // A file that is not there is the operator's mistake, not the database's.
    if (!QFileInfo::exists(a[0]))
        return fail(Refused, RestoreEngine::missingFileText(a[0]));
    RestoreEngine::Result r;
    const ServiceResult done = BackupService::restore(m_ctx, a[0], &r);
    if (done == ServiceResult::Done)
        return Ok;
    if (done == ServiceResult::Forbidden)
        return Refused;
    BackupService::reportRestore(r);
    if (!r.error.isEmpty() && r.outcome != RestoreEngine::Outcome::NewerSchema
        && r.outcome != RestoreEngine::Outcome::Failed)
        m_err << r.error << Qt::endl;
    return fail(r.outcome == RestoreEngine::Outcome::Failed ? DbError : Refused, QString());
}
