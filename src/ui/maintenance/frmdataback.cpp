/*
 * Runs backup, restore and the backup settings from one dialog. The folder and schedule are read
 * from the application context on the first show, and 确定 saves them through BackupService. Backup
 * and restore ask their questions on this thread, then hand the work to a TaskRunner. The runner's
 * run returns an outcome (finished, cancelled or no connection). While it runs, setWorking turns
 * the starting buttons off and reject turns a close into a cancel request. The window may be
 * destroyed during run, so callers check a QPointer before touching widgets again. Restore also
 * needs the administrator's password, closes the main window's children and reconnects this thread
 * afterwards.
 */
#include "frmdataback.h"

#include "app/appcontext.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "app/taskrunner.h"
#include "dlgselectpath.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreengine.h"
#include "passwordprompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// Both hooks live at file scope so tests can set them before any dialog exists; empty means the
// real open dialog, and the main window's endProgram.
TFrmDataBack::OpenHook g_openHook;
TFrmDataBack::EndProgram g_endProgram;

// What the restore on its worker came to; shared, because a cancelled run may
// still be ending after the window has stopped waiting for it.
struct DbRestoreRun
{
    RestoreEngine::Result result;
    // Starts as Failed, so a run that never assigns it (cancelled, no connection) reads as a
    // failure.
    ServiceResult done = ServiceResult::Failed;
};
} // namespace

TFrmDataBack::TFrmDataBack(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataBack"));
    setWindowTitle(captionText());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* pathBox = new QGroupBox(QStringLiteral("备份路径"), this);
    pathBox->setObjectName(QStringLiteral("GroupBox1"));
    auto* pathLayout = new QVBoxLayout(pathBox);
    auto* pathRow = new QHBoxLayout;
    edtBackPath = new QLineEdit(pathBox);
    edtBackPath->setObjectName(QStringLiteral("edtBackPath"));
    SpeedButton1 = new QToolButton(pathBox);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    pathRow->addWidget(edtBackPath, 1);
    pathRow->addWidget(SpeedButton1);
    pathLayout->addLayout(pathRow);
    auto* note = new QLabel(noteText(), pathBox);
    note->setObjectName(QStringLiteral("Label1"));
    pathLayout->addWidget(note);
    layout->addWidget(pathBox);

    RadioGroup1 = new QGroupBox(QStringLiteral("自动备份"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QVBoxLayout(RadioGroup1);
    m_schedule = new QButtonGroup(this);
    const QString choices[4] = {QStringLiteral("不备份"), QStringLiteral("每次系统启动备份"),
        QStringLiteral("每周星期一备份"), QStringLiteral("每月一号备份")};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(choices[i], RadioGroup1);
        r->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        m_schedule->addButton(r, i);
        radios->addWidget(r);
    }
    layout->addWidget(RadioGroup1);

    // The restore's note, and the bar and 取消 of either work, shown while it runs.
    lblRestoring = new QLabel(restoringNoteText(), this);
    lblRestoring->setObjectName(QStringLiteral("lblRestoring"));
    lblRestoring->setWordWrap(true);
    lblRestoring->setVisible(false);
    layout->addWidget(lblRestoring);
    auto* busyRow = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    busyRow->addWidget(ProgressBar1, 1);
    busyRow->addWidget(btnCancel);
    layout->addLayout(busyRow);
    // The bar and 取消 are handed to the runner, which drives them during a run; setWorking leaves
    // them alone.
    m_runner = new TaskRunner(this, ProgressBar1, btnCancel);

    auto* buttons = new QHBoxLayout;
    BackData = new QPushButton(QStringLiteral("备份"), this);
    BackData->setObjectName(QStringLiteral("BackData"));
    RecoverData = new QPushButton(QStringLiteral("恢复"), this);
    RecoverData->setObjectName(QStringLiteral("RecoverData"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // autoDefault is off on every button, so Enter in the path field presses none of them.
    for (QPushButton* b : {BackData, RecoverData, btnOk, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmDataBack::SpeedButton1Click);
    connect(BackData, &QPushButton::clicked, this, &TFrmDataBack::BackDataClick);
    connect(RecoverData, &QPushButton::clicked, this, &TFrmDataBack::RecoverDataClick);
    connect(btnOk, &QPushButton::clicked, this, &TFrmDataBack::btnOkClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
}

void TFrmDataBack::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loading only once keeps a user's unsaved edits when the window is shown again, for example
    // after being minimized.
    if (m_loaded)
        return;
    m_loaded = true;
    edtBackPath->setText(BackupService::backupFolder(AppContext::current()));
    setScheduleIndex(AppContext::current().opts().backupSchedule);
}

int TFrmDataBack::scheduleIndex() const
{
    // checkedId is -1 when no radio is checked, as after a stored schedule outside 0 to 3; qMax
    // turns that into 0, "不备份".
    return qMax(0, m_schedule->checkedId());
}

void TFrmDataBack::setScheduleIndex(int index)
{
    // An index with no button changes nothing, leaving the previous choice checked.
    if (QAbstractButton* b = m_schedule->button(index))
        b->setChecked(true);
}

void TFrmDataBack::hourglass(bool on)
{
    // Override cursors stack, so each call with true needs exactly one call with false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFrmDataBack::setOpenHook(const OpenHook& hook)
{
    g_openHook = hook;
}

void TFrmDataBack::setEndProgram(const EndProgram& end)
{
    g_endProgram = end;
}

void TFrmDataBack::SpeedButton1Click()
{
    const QString current = edtBackPath->text().trimmed();
    const std::optional<QString> chosen = TDlgSelectPath::choose(this, current);
    // A cancel (nullopt) or the same folder leaves the field untouched.
    if (chosen && *chosen != current)
        edtBackPath->setText(*chosen);
}

bool TFrmDataBack::busy() const
{
    return m_runner->busy();
}

void TFrmDataBack::reject()
{
    // A cancel before the commit ends the run at once; a commit in progress
    // finishes first and the window stays until it has.
    if (m_runner->busy()) {
        m_runner->cancel();
        // cancel can return with the run still busy, when it is already committing; the close is
        // then refused.
        if (m_runner->busy())
            return;
    }
    QDialog::reject();
}

void TFrmDataBack::setWorking(bool working)
{
    // Both backup and restore share this list, so neither can be started while the other runs.
    for (QWidget* w : std::initializer_list<QWidget*> {BackData, RecoverData, btnOk, SpeedButton1, edtBackPath})
        w->setEnabled(!working);
}

void TFrmDataBack::BackDataClick()
{
    if (m_runner->busy())
        return;
    // The refusal and the questions here; the file is written on a worker.
    QString file;
    // Anything but Done means the folder was refused or the operator declined, and no work starts;
    // on Done, file names the backup to write.
    if (BackupService::prepareBackup(AppContext::current(), edtBackPath->text(), &file) != ServiceResult::Done)
        return;
    QPointer<TFrmDataBack> self(this);
    setWorking(true);
    // The worker gets the file by value and its own context from control, never this window or
    // AppContext::current.
    m_runner->run([file](TaskControl& control) { BackupService::writeBackup(control.context(), file); });
    // If the window was destroyed while run waited, its buttons are gone and are left alone.
    if (self)
        setWorking(false);
}

void TFrmDataBack::btnOkClick()
{
    // Only a Refused save moves the focus, to the path field; any other result leaves the focus
    // where it is.
    if (BackupService::saveSettings(AppContext::current(), edtBackPath->text(), scheduleIndex())
        == ServiceResult::Refused)
        edtBackPath->setFocus();
}

void TFrmDataBack::RecoverDataClick()
{
    const std::optional<QString> typed = PasswordPrompt::ask(
        this, AdminConfirm::promptTitle(), AdminConfirm::promptText(AdminConfirm::Purpose::Restore));
    // nullopt means the prompt was cancelled, and nothing is checked or shown.
    if (!typed)
        return;
    const AdminConfirm::Answer confirm
        = AdminConfirm::check(AppContext::current(), *typed, AdminConfirm::Purpose::Restore);
    if (!confirm.confirmed()) {
        // A missing right is a refusal (kind 2), a wrong password an error (kind 3).
        if (!confirm.message.isEmpty())
            ShowMess(confirm.message,
                confirm.result == AdminConfirm::Result::NotPermitted ? Messenger::Warning : Messenger::Error);
        return;
    }
    // From here every path reaches the reset of the button and caption below, except when the
    // window is destroyed during the run.
    RecoverData->setEnabled(false);
    setWindowTitle(restoringCaption());
    // path() drops the last part, so "/data/bak" opens the dialog in "/data"; only a typed path
    // ending in a separator opens in the folder itself.
    const QString startDir = QFileInfo(edtBackPath->text()).path();
    const QString file = g_openHook
        ? g_openHook(startDir, BackupService::fileFilter())
        : QFileDialog::getOpenFileName(this, QString(), startDir, BackupService::fileFilter());
    bool restored = false;
    // An empty file is a cancelled open dialog; any answer but Yes to the question also leaves
    // restored false.
    if (!file.isEmpty() && ShowMess(BackupService::restoreQuestionText(), Messenger::Question) == Messenger::Yes) {
        // Open windows would keep queries on the database that is replaced;
        // one with unsaved work may refuse, and then nothing is restored.
        TFrmMain* main = TFrmMain::instance();
        if (main && !main->closeAllChildren()) {
            ShowMess(BackupService::windowsOpenText(), Messenger::Warning);
        } else {
            // The worker restores with a connection of its own; this thread's
            // module is connected to the restored database afterwards.
            const ConnectionSettings settings = BackupService::connectionSettings(AppContext::current());
            auto run = std::make_shared<DbRestoreRun>();
            QPointer<TFrmDataBack> self(this);
            setWorking(true);
            lblRestoring->show();
            // The lambda captures only the file and the shared result, not this, because the
            // window may be gone when the worker ends.
            const TaskOutcome outcome = m_runner->run([file, run](TaskControl& control) {
                run->done = BackupService::restore(control.context(), file, &run->result);
            });
            if (!self)
                return;
            lblRestoring->hide();
            setWorking(false);
            // A cancelled outcome matches neither branch: nothing is shown and restored stays
            // false.
            if (outcome.status == TaskOutcome::NoConnection) {
                ShowMess(outcome.error, Messenger::Error);
                ShowMess(BackupService::restoreFailedText(), Messenger::Error);
            } else if (outcome.status == TaskOutcome::Finished) {
                // A copy of the worker's result, read only after the run has ended.
                RestoreEngine::Result r = run->result;
                // Refused for want of the right (shown): nothing was touched.
                if (run->done != ServiceResult::Forbidden) {
                    BackupService::reconnectAfterRestore(AppContext::current(), settings, r);
                    BackupService::reportRestore(r);
                } else {
                    r.connected = BackupService::connected(AppContext::current());
                }
                // Both must agree: Done from the service with any engine outcome other than
                // Restored offers no restart.
                restored = run->done == ServiceResult::Done && r.outcome == RestoreEngine::Outcome::Restored;
                // The restored database has its own options (costing method, decimals ...).
                if (r.connected) {
                    const ServiceContext& ctx = AppContext::current();
                    // A failed read has been shown; the restart offered below reads them again.
                    if (!SysOptionsService::load(ctx, ctx.opts(), ctx.config()))
                        qWarning("TFrmDataBack: the options were not read again after the restore");
                }
            }
        }
    }
    RecoverData->setEnabled(true);
    setWindowTitle(afterRestoreCaption());
    // The dialog is accepted before the program ends; with neither the hook nor a main window,
    // only the dialog closes.
    if (restored && ShowMess(BackupService::restoredText(), Messenger::Question) == Messenger::Yes) {
        accept();
        if (g_endProgram)
            g_endProgram();
        else if (TFrmMain* main = TFrmMain::instance())
            main->endProgram();
    }
}
