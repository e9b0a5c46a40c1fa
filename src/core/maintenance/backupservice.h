#pragma once

#include "app/servicecontext.h"
#include "data/connectionsettings.h"
#include "restoreengine.h"

#include <QString>
#include <functional>

// What the backup window and the exit-time backup do, with their messages
// (through ShowMess) but without any window.
//
// Whoever may restore controls the whole database (the operators and their
// passwords are in it), so backing up, restoring and the backup settings need
// the role's action 104; without it the refusal is shown and the answer is
// Forbidden, before anything is asked or written.
namespace BackupService {
// SysInfo's backup folder (the text look-up).
QString backupFolder(const ServiceContext& ctx);

// "备份" (action 104): the folder as typed (offered for creation when missing), the day's
// file (asked before it is replaced), then the backup. Done: "数据备份成功！";
// Refused: the operator declined; Failed: "备份失败，请与管理员联系！" or the
// folder message. *written is the file when done, *detail the reason of a failure.
// busy(true) and busy(false) bracket the backup itself, after the questions
// (the window shows the hourglass).
using Busy = std::function<void(bool)>;
ServiceResult backupNow(const ServiceContext& ctx, const QString& folder, QString* written = nullptr,
    QString* detail = nullptr, const Busy& busy = {});

// backupNow in two parts, for a window that writes on a worker thread: the
// refusal and the questions on the window's thread (Done with *file, the day's
// file, when the backup may go ahead), then the writing with its log entry and
// its message. writeBackup answers Refused, silently, when its worker's run was
// cancelled before the file was complete: no file is left, a file that was
// there before is as it was.
ServiceResult prepareBackup(const ServiceContext& ctx, const QString& folder, QString* file);
ServiceResult writeBackup(
    const ServiceContext& ctx, const QString& file, QString* detail = nullptr, const Busy& busy = {});

// "确定" (action 104): the folder (offered for creation), the schedule into
// Config.ini and the program's options, the folder into SysInfo.
ServiceResult saveSettings(const ServiceContext& ctx, const QString& folder, int schedule);

// The exit-time backup: the day's file in SysInfo's folder, never one that
// already exists; only a failure is told. It runs for whichever operator
// closes the program, as the schedule set with action 104 asks: the folder and
// the name are not his to choose, no file is replaced, and without action 104
// he cannot restore what it wrote. Asking for the right here would leave the
// data without its scheduled backups on the days only clerks work.
ServiceResult exitBackup(const ServiceContext& ctx = ServiceContext(), const Busy& busy = {});

// The restore itself (action 104; the caller has had the password confirmed
// with AdminConfirm): *result is the engine's answer, and the answer Done when
// restored, Failed otherwise. Forbidden: the refusal shown, nothing touched.
ServiceResult restore(const ServiceContext& ctx, const QString& file, RestoreEngine::Result* result = nullptr);

// The settings the context's data module is connected with, taken before a
// restore on a worker: the server may end this thread's session meanwhile.
ConnectionSettings connectionSettings(const ServiceContext& ctx);
bool connected(const ServiceContext& ctx);
// After a restore on a worker: the context's own data module (the window's
// thread's) is connected to the restored database again, its working tables
// made anew. A refused file touched nothing and nothing is done. r.connected
// says whether the module is connected; a failure is added to r.error and, for
// a restored database, shown.
void reconnectAfterRestore(const ServiceContext& ctx, const ConnectionSettings& settings, RestoreEngine::Result& r);

// Shows what a restore came to: nothing for success (the caller asks about
// restarting), otherwise the reason and "恢复失败！".
void reportRestore(const RestoreEngine::Result& result);

inline QString folderMissingText(const QString& p)
{
    return QStringLiteral("当前目录") + p + QStringLiteral(" 不存在，是否创建！");
}
// The backup button's text has a blank after 目录; the other two have none.
inline QString folderFailedText(const QString& p, bool blank)
{
    return QStringLiteral("目录") + (blank ? QStringLiteral(" ") : QString()) + p
        + QStringLiteral(" 创建失败,请检测路径是否合法!");
}
inline QString overwriteText()
{
    return QStringLiteral("真的要覆盖以前备份吗？");
}
inline QString doneText()
{
    return QStringLiteral("数据备份成功！");
}
inline QString failedText()
{
    return QStringLiteral("备份失败，请与管理员联系！");
}
inline QString settingsSavedText()
{
    return QStringLiteral("当前软件设置更改成功！");
}
inline QString restoreQuestionText()
{
    return QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？");
}
inline QString restoredText()
{
    return QStringLiteral("数据恢复成功,重新启动当前程序吗？");
}
inline QString inUseText()
{
    return QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！");
}
// Restored, but its entry could not be written into the restored log.
inline QString restoreNotLoggedText(const QString& reason)
{
    return QStringLiteral("数据已恢复，但操作日志未能记录此次恢复：") + reason;
}
inline QString restoreCancelledText()
{
    return QStringLiteral("恢复已取消，数据未作任何改动。");
}
inline QString restoreFailedText()
{
    return QStringLiteral("恢复失败！");
}
// A file that is not a sound Kelmora backup: refused before anything changed.
inline QString invalidFileText()
{
    return QStringLiteral("所选文件不是有效的备份文件（文件不完整、已损坏或不是本软件的备份），数据库未作任何改动！");
}
// An open window kept its unsaved work: nothing was restored.
inline QString windowsOpenText()
{
    return QStringLiteral("有窗口中的单据尚未保存，未能关闭，数据未恢复！请先保存或取消该单据。");
}
inline QString fileFilter()
{
    return QStringLiteral("备份文件 (*.back);;所有文件 (*)");
}
} // namespace BackupService
