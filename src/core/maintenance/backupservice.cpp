#include "backupservice.h"

#include "app/backgroundtask.h"
#include "app/clock.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/sysoptions.h"
#include "backupengine.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/failuretext.h"
#include "data/privatefiles.h"
#include "data/transaction.h"
#include "log/operationlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The folder exists, or the operator lets it be made. Refused when declined,
// Failed when it cannot be made.
ServiceResult bsEnsureFolder(const QString& folder, bool blankInMessage)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return ServiceResult::Done;
    if (ShowMess(BackupService::folderMissingText(folder), Messenger::Question) != Messenger::Yes)
        return ServiceResult::Refused;
    if (folder.trimmed().isEmpty() || !PrivateFiles::makeDir(folder) || !QFileInfo(folder).isDir()) {
        ShowMess(BackupService::folderFailedText(folder, blankInMessage), Messenger::Error);
        return ServiceResult::Failed;
    }
    return ServiceResult::Done;
}
// Writes the backup and logs it. A backup whose entry cannot be written is
// taken back: the log must not miss a copy of the whole database.
bool bsWrite(
    const ServiceContext& ctx, const QString& file, QString* error, const BackupService::Busy& busy, const QString& how)
{
    if (busy)
        busy(true);
    const bool ok = BackupEngine::write(ctx.data().connection().settings(), file, error);
    if (busy)
        busy(false);
    if (!ok)
        return false;
    const QFileInfo written(file);
    if (!OperationLog::record(ctx, QStringLiteral("backup"), written.fileName(),
            QStringLiteral("%1到%2，%3字节")
                .arg(how, QDir::toNativeSeparators(written.absoluteFilePath()), QString::number(written.size())),
            {}, error)) {
        QFile::remove(file);
        return false;
    }
    return true;
}
// Done when the session's role holds the backup action; otherwise the refusal
// has been shown (Forbidden), or the rights could not be read (Failed).
ServiceResult bsMayBackUp(const ServiceContext& ctx)
{
    bool failed = false;
    if (Rights::requireAction(ctx, 104, &failed))
        return ServiceResult::Done;
    return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
}
bool bsLogRestore(const ServiceContext& ctx, const QString& file, QString* error)
{
    DataModule& d = ctx.data();
    QSqlQuery q(d.db());
    if (!Sql::exec(q, QStringLiteral("select count(*), max(F_MakeDate) from DepotM")) || !q.next()) {
        *error = Connection::errorText(q.lastError());
        return false;
    }
    const qint64 documents = q.value(0).toLongLong();
    const QDate newest = Dates::toDate(q.value(1));
    q.finish();
    QString summary
        = QStringLiteral("从%1恢复数据，恢复后共有单据%2张")
              .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()), QString::number(documents));
    if (documents > 0 && newest.isValid())
        summary += QStringLiteral("，最近单据日期%1").arg(Dates::formatDate(newest));
    return OperationLog::record(ctx, QStringLiteral("restore"), QFileInfo(file).fileName(), summary, {}, error);
}
} // namespace

namespace BackupService {

QString backupFolder(const ServiceContext& ctx)
{
    return ctx.data().GetSqlStr(QStringLiteral("Select F_BakPath from SysInfo"));
}

ServiceResult prepareBackup(const ServiceContext& ctx, const QString& folder, QString* file)
{
    const ServiceResult allowed = bsMayBackUp(ctx);
    if (allowed != ServiceResult::Done)
        return allowed;
    const ServiceResult made = bsEnsureFolder(folder, true);
    if (made != ServiceResult::Done)
        return made;
    const QString day = BackupEngine::dayFile(folder, Clock::today());
    if (QFileInfo::exists(day) && ShowMess(overwriteText(), Messenger::Question) != Messenger::Yes)
        return ServiceResult::Refused;
    *file = day;
    return ServiceResult::Done;
}

ServiceResult writeBackup(const ServiceContext& ctx, const QString& file, QString* detail, const Busy& busy)
{
    QString error;
    if (!bsWrite(ctx, file, &error, busy, QStringLiteral("数据备份"))) {
        if (detail)
            *detail = error;
        if (TaskControl::cancelRequested())
            return ServiceResult::Refused;
        ShowMess(failedText(), Messenger::Error);
        return ServiceResult::Failed;
    }
    ShowMess(doneText(), Messenger::Information);
    return ServiceResult::Done;
}

ServiceResult backupNow(
    const ServiceContext& ctx, const QString& folder, QString* written, QString* detail, const Busy& busy)
{
    QString file;
    const ServiceResult asked = prepareBackup(ctx, folder, &file);
    if (asked != ServiceResult::Done)
        return asked;
    const ServiceResult r = writeBackup(ctx, file, detail, busy);
    if (r == ServiceResult::Done && written)
        *written = file;
    return r;
}

ServiceResult saveSettings(const ServiceContext& ctx, const QString& folder, int schedule)
{
    // The folder is where every later backup of any operator goes.
    const ServiceResult allowed = bsMayBackUp(ctx);
    if (allowed != ServiceResult::Done)
        return allowed;
    const ServiceResult made = bsEnsureFolder(folder, false);
    if (made != ServiceResult::Done)
        return made;
    // The folder and its entry are written first and committed last, so a
    // failure anywhere leaves the database, and Config.ini, as they were.
    Connection& c = ctx.data().connection();
    Transaction tx(c);
    QString why = tx.isActive() ? QString() : tx.errorString();
    if (why.isEmpty() && !c.exec(QStringLiteral("update sysInfo set F_bakPath = :p"), {{QStringLiteral("p"), folder}}))
        why = c.errorString();
    if (why.isEmpty()
        && !OperationLog::record(ctx, QStringLiteral("backup-settings"), QString(),
            QStringLiteral("备份目录%1，自动备份方式%2")
                .arg(QDir::toNativeSeparators(folder), QString::number(schedule)),
            {}, &why)
        && why.isEmpty())
        why = DataModule::execFailText();
    if (!why.isEmpty()) {
        ShowMess(FailureText::withReason(DataModule::execFailText(), why), Messenger::Error);
        return ServiceResult::Failed;
    }
    IniFile* ini = ctx.data().config();
    const int previous = ini ? ini->readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0) : 0;
    if (ini && !ini->writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), schedule)) {
        ShowMess(ini->errorString(), Messenger::Error);
        return ServiceResult::Failed;
    }
    if (!tx.commit()) {
        if (ini)
            ini->writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), previous);
        ShowMess(FailureText::withReason(DataModule::execFailText(), tx.errorString()), Messenger::Error);
        return ServiceResult::Failed;
    }
    // The exit question follows the new schedule from now on, not from the next start.
    ctx.opts().backupSchedule = schedule;
    ShowMess(settingsSavedText(), Messenger::Information);
    return ServiceResult::Done;
}

ServiceResult exitBackup(const ServiceContext& ctx, const Busy& busy)
{
    const QString folder = backupFolder(ctx).trimmed();
    const ServiceResult made = bsEnsureFolder(folder, false);
    if (made != ServiceResult::Done)
        return made;
    const QString file = BackupEngine::dayFile(folder, Clock::today());
    // At most one exit-time backup a day; an earlier one of the day is kept.
    if (QFileInfo::exists(file))
        return ServiceResult::Refused;
    QString error;
    if (!bsWrite(ctx, file, &error, busy, QStringLiteral("退出时自动备份"))) {
        ShowMess(FailureText::withReason(failedText(), error), Messenger::Error);
        return ServiceResult::Failed;
    }
    return ServiceResult::Done;
}

ServiceResult restore(const ServiceContext& ctx, const QString& file, RestoreEngine::Result* result)
{
    const ServiceResult allowed = bsMayBackUp(ctx);
    if (allowed != ServiceResult::Done)
        return allowed;
    RestoreEngine::Result r = RestoreEngine::run(ctx.data(), file);
    if (r.outcome == RestoreEngine::Outcome::Restored) {
        // Into the restored database: it keeps its own log, and this restore is
        // the newest entry of it. The data is back whatever happens to the entry.
        QString why;
        if (!bsLogRestore(ctx, file, &why)) {
            r.error = restoreNotLoggedText(why);
            ShowMess(r.error, Messenger::Warning);
        }
    }
    if (result)
        *result = r;
    return r.outcome == RestoreEngine::Outcome::Restored ? ServiceResult::Done : ServiceResult::Failed;
}

ConnectionSettings connectionSettings(const ServiceContext& ctx)
{
    return ctx.data().connection().settings();
}

bool connected(const ServiceContext& ctx)
{
    return ctx.data().connected();
}

void reconnectAfterRestore(const ServiceContext& ctx, const ConnectionSettings& settings, RestoreEngine::Result& r)
{
    using RestoreEngine::Outcome;
    DataModule& data = ctx.data();
    if (r.outcome == Outcome::InvalidFile || r.outcome == Outcome::NewerSchema || r.outcome == Outcome::Cancelled) {
        r.connected = data.connected();
        return;
    }
    r.connected = data.connect(settings);
    if (r.connected)
        return;
    const QString why = QStringLiteral("cannot connect again: ") + data.errorString();
    r.error = r.error.isEmpty() ? why : r.error + QStringLiteral("; ") + why;
    // Restored, but this program cannot work on it until it starts again.
    if (r.outcome == Outcome::Restored)
        ShowMess(r.error, Messenger::Error);
}

void reportRestore(const RestoreEngine::Result& result)
{
    using RestoreEngine::Outcome;
    switch (result.outcome) {
    case Outcome::Restored:
        return;
    case Outcome::InvalidFile:
        ShowMess(invalidFileText(), Messenger::Error);
        return;
    case Outcome::NewerSchema:
        ShowMess(result.error, Messenger::Error);
        return;
    case Outcome::Cancelled:
        ShowMess(restoreCancelledText(), Messenger::Information);
        return;
    case Outcome::InUse:
        ShowMess(inUseText(), Messenger::Warning);
        break;
    case Outcome::Failed:
        // Empty when the rights could not be read: that message has been shown.
        if (!result.error.isEmpty())
            ShowMess(result.error, Messenger::Error);
        break;
    }
    ShowMess(restoreFailedText(), Messenger::Error);
}

} // namespace BackupService
