#include "backupservice.h"

#include "app/clock.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/sysoptions.h"
#include "backupengine.h"
#include "data/datamodule.h"
#include "data/privatefiles.h"

#include <QDir>
#include <QFileInfo>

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
bool bsWrite(const ServiceContext& ctx, const QString& file, QString* error, const BackupService::Busy& busy)
{
    if (busy)
        busy(true);
    const bool ok = BackupEngine::write(ctx.data().connection().settings(), file, error);
    if (busy)
        busy(false);
    return ok;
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
} // namespace

namespace BackupService {

QString backupFolder(const ServiceContext& ctx)
{
    return ctx.data().GetSqlStr(QStringLiteral("Select F_BakPath from SysInfo"));
}

ServiceResult backupNow(
    const ServiceContext& ctx, const QString& folder, QString* written, QString* detail, const Busy& busy)
{
    const ServiceResult allowed = bsMayBackUp(ctx);
    if (allowed != ServiceResult::Done)
        return allowed;
    const ServiceResult made = bsEnsureFolder(folder, true);
    if (made != ServiceResult::Done)
        return made;
    const QString file = BackupEngine::dayFile(folder, Clock::today());
    if (QFileInfo::exists(file) && ShowMess(overwriteText(), Messenger::Question) != Messenger::Yes)
        return ServiceResult::Refused;
    QString error;
    if (!bsWrite(ctx, file, &error, busy)) {
        if (detail)
            *detail = error;
        ShowMess(failedText(), Messenger::Error);
        return ServiceResult::Failed;
    }
    if (written)
        *written = file;
    ShowMess(doneText(), Messenger::Information);
    return ServiceResult::Done;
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
    if (IniFile* ini = ctx.data().config()) {
        if (!ini->writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), schedule)) {
            ShowMess(ini->errorString(), Messenger::Error);
            return ServiceResult::Failed;
        }
    }
    // The exit question follows the new schedule from now on, not from the next start.
    ctx.opts().backupSchedule = schedule;
    if (!ctx.data().ExecSql(QStringLiteral("update sysInfo set F_bakPath = :p"), {{QStringLiteral("p"), folder}}))
        return ServiceResult::Failed;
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
    if (!bsWrite(ctx, file, &error, busy)) {
        ShowMess(failedText(), Messenger::Error);
        return ServiceResult::Failed;
    }
    return ServiceResult::Done;
}

ServiceResult restore(const ServiceContext& ctx, const QString& file, RestoreEngine::Result* result)
{
    const ServiceResult allowed = bsMayBackUp(ctx);
    if (allowed != ServiceResult::Done)
        return allowed;
    const RestoreEngine::Result r = RestoreEngine::run(ctx.data(), file);
    if (result)
        *result = r;
    return r.outcome == RestoreEngine::Outcome::Restored ? ServiceResult::Done : ServiceResult::Failed;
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
