#include "backupservice.h"

#include "app/clock.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "backupengine.h"
#include "data/datamodule.h"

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
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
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
} // namespace

namespace BackupService {

QString backupFolder(const ServiceContext& ctx)
{
    return ctx.data().GetSqlStr(QStringLiteral("Select F_BakPath from SysInfo"));
}

ServiceResult backupNow(
    const QString& folder, const ServiceContext& ctx, QString* written, QString* detail, const Busy& busy)
{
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

ServiceResult saveSettings(const QString& folder, int schedule, const ServiceContext& ctx)
{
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
    SysOptions::current().backupSchedule = schedule;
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
        ShowMess(result.error, Messenger::Error);
        break;
    }
    ShowMess(restoreFailedText(), Messenger::Error);
}

} // namespace BackupService
