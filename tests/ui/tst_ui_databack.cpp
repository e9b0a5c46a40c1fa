// kelmora-test: pg
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupengine.h"
#include "maintenance/backupservice.h"
#include "maintenance/dlgselectpath.h"
#include "maintenance/frmdataback.h"
#include "maintenance/passwordprompt.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// Looks up a child widget by object name. When there is none it logs the name it was looking for
// and returns null.
template <class T> T* dbChild(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Counts the t_code rows through the global data module. The tests compare it before and after an
// insert to tell whether a restore replaced the data.
int codeCount()
{
    return int(dm().GetSqlInt(QStringLiteral("select count(*) from t_code")));
}

// Screenshots for a person to look at, when asked for.
void dbShot(QWidget* w, const QString& name)
{
    // Does nothing unless KELMORA_SHOTS names a folder. Otherwise it creates the folder and saves
    // the widget as name.png.
    const QString dir = qEnvironmentVariable("KELMORA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
} // namespace

// Every test function gets a fresh database and settings from init(). cleanup() clears every
// static hook, because a hook left set would call a lambda that captured locals of a test that has
// already finished.
class TestDataBack : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shownValues();
    void folderButton_data();
    void folderButton();
    void folderPicker();
    void backupButton();
    void settingsButton();
    void recover_data();
    void recover();
    void withoutTheRight();
    void recoverStopsForWindowThatStaysOpen();
    void exitBackupFromMainWindow();

private:
    // Held by pointer so that init() can build a new database for each test function and cleanup()
    // can drop it.
    std::unique_ptr<TestDatabase> m_db;
    // The backup folder inside the test database's directory; init() stores it as
    // SysInfo.F_BakPath.
    QString m_folder;
};

// Runs in this order: database, admin session, default options, then the administrator password
// and the backup folder. The tests type the password adm1n in the restore cases. Default options
// leave backupSchedule at 0, which settingsButton checks after its No answer.
void TestDataBack::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    Session::current() = TestSession::admin();
    SysOptions::current() = SysOptions();
    QVERIFY(dm().ExecSql(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("adm1n"))}}));
    m_folder = QDir(m_db->dir()).filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_BakPath = :p"), {{QStringLiteral("p"), m_folder}}));
    // The fixed date names the day's backup file dp20240401.back, which several tests expect.
    Clock::setFixedDate(QDate(2024, 4, 1)); // a Monday, the first of the month
}

void TestDataBack::cleanup()
{
    // Empty functions reset every replaced dialog, prompt and exit call to its normal behaviour.
    PasswordPrompt::setHook({});
    TDlgSelectPath::setHook({});
    TFrmDataBack::setOpenHook({});
    TFrmDataBack::setEndProgram({});
    TFrmMain::setExitBackup({});
    WindowRegistry::clear();
    Clock::setFixed(QDateTime());
    // The session is cleared before the database is released.
    Session::current() = Session();
    m_db.reset();
}

void TestDataBack::shownValues()
{
    // The schedule number selects the radio button of the same number: 2 gives RadioGroup1_2.
    SysOptions::current().backupSchedule = 2;
    TFrmDataBack w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("系统备份及恢复"));
    QCOMPARE(dbChild<QLineEdit>(&w, "edtBackPath")->text(), m_folder);
    QCOMPARE(w.scheduleIndex(), 2);
    QVERIFY(dbChild<QRadioButton>(&w, "RadioGroup1_2")->isChecked());
    QCOMPARE(dbChild<QGroupBox>(&w, "RadioGroup1")->title(), QStringLiteral("自动备份"));
    QCOMPARE(dbChild<QPushButton>(&w, "BackData")->text(), QStringLiteral("备份"));
    QCOMPARE(dbChild<QPushButton>(&w, "RecoverData")->text(), QStringLiteral("恢复"));
    QCOMPARE(dbChild<QLabel>(&w, "Label1")->text(), QStringLiteral("注意：路径指的是数据库所在机器上的目录"));
    dbShot(&w, QStringLiteral("frmdataback"));
}

// The "start" value means the edit must keep the text it was given before the click.
void TestDataBack::folderButton_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected"); // "start": unchanged
    QTest::newRow("cancelled") << false << ""
                               << "start";
    QTest::newRow("another folder, trimmed") << true << "  /srv/elsewhere "
                                             << "/srv/elsewhere";
}

void TestDataBack::folderButton()
{
    QFETCH(bool, chosen);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    TFrmDataBack w;
    w.show();
    // Trailing spaces are added so the test can see what gets trimmed: the picker is started with
    // the trimmed folder, while a cancelled pick keeps the untrimmed text in the box.
    dbChild<QLineEdit>(&w, "edtBackPath")->setText(m_folder + QStringLiteral("  "));
    QString started;
    // Stands in for the folder dialog. It records the start folder and returns nullopt to cancel,
    // or the scripted answer.
    TDlgSelectPath::setHook([&](const QString& start) {
        started = start;
        return chosen ? std::optional<QString>(answer) : std::nullopt;
    });
    dbChild<QToolButton>(&w, "SpeedButton1")->click();
    QCOMPARE(started, m_folder);
    QCOMPARE(dbChild<QLineEdit>(&w, "edtBackPath")->text(),
        expected == QLatin1String("start") ? m_folder + QStringLiteral("  ") : expected);
}

void TestDataBack::folderPicker()
{
    const QString inner = QDir(m_folder).filePath(QStringLiteral("2024"));
    QVERIFY(QDir().mkpath(inner));
    TDlgSelectPath dlg;
    dlg.setStart(inner);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("选择文件路径"));
    // The dialog reports its selection with native separators.
    QCOMPARE(dlg.selectedPath(), QDir::toNativeSeparators(inner));
    dbShot(&dlg, QStringLiteral("dlgselectpath"));
    // A folder that does not exist leaves the tree at its drive.
    TDlgSelectPath other;
    // A start folder that does not exist leaves the selection at the root path.
    other.setStart(QDir(m_folder).filePath(QStringLiteral("missing")));
    QCOMPARE(other.selectedPath(), QDir::toNativeSeparators(QDir::rootPath()));
}

void TestDataBack::backupButton()
{
    TFrmDataBack w;
    w.show();
    ScriptedMessenger messenger;
    // The backup is written to the configured folder as dp followed by yyyyMMdd and .back; for
    // 2024-04-01 that is dp20240401.back. Exactly one done message is shown, and no override
    // cursor is left set.
    dbChild<QPushButton>(&w, "BackData")->click();
    QCOMPARE(messenger.texts(), QStringList {BackupService::doneText()});
    const QString file = QDir(m_folder).filePath(QStringLiteral("dp20240401.back"));
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestDataBack::settingsButton()
{
    TFrmDataBack w;
    w.show();
    // A folder that does not exist yet, two levels deep, so saving must ask about it and then
    // create it.
    const QString other = QDir(m_db->dir()).filePath(QStringLiteral("新目录/每日"));
    dbChild<QLineEdit>(&w, "edtBackPath")->setText(other);
    dbChild<QRadioButton>(&w, "RadioGroup1_3")->setChecked(true);
    ScriptedMessenger messenger;
    // Answers are queued in the order the questions come; the folder question is the first one.
    messenger.setNextAnswer(Messenger::No);
    dbChild<QPushButton>(&w, "btnOk")->click();
    // Declined: nothing saved, the path box has the focus for a correction.
    QCOMPARE(messenger.texts(), QStringList {BackupService::folderMissingText(other)});
    // After No, both the stored folder and the schedule keep their values from init.
    QCOMPARE(BackupService::backupFolder(), m_folder);
    QCOMPARE(SysOptions::current().backupSchedule, 0);
    messenger.clear();
    messenger.setNextAnswer(Messenger::Yes);
    dbChild<QPushButton>(&w, "btnOk")->click();
    QCOMPARE(
        messenger.texts(), QStringList({BackupService::folderMissingText(other), BackupService::settingsSavedText()}));
    QCOMPARE(BackupService::backupFolder(), other);
    // RadioGroup1_3 was checked, so schedule 3 is saved with the new folder, and the folder now
    // exists.
    QCOMPARE(SysOptions::current().backupSchedule, 3);
    QVERIFY(QFileInfo(other).isDir());
}

void TestDataBack::recover_data()
{
    // confirm answers the restore question and restart answers the question asked after a
    // successful restore. dialogShown, restored and ended are the expected outcomes for each row.
    QTest::addColumn<QString>("password"); // "<cancel>": the box is cancelled
    QTest::addColumn<bool>("fileChosen");
    QTest::addColumn<int>("confirm");
    QTest::addColumn<int>("restart");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("ended");
    const int yes = Messenger::Yes, no = Messenger::No;
    QTest::newRow("box cancelled") << "<cancel>" << true << yes << no << false << false << false;
    // A wrong password stops before the file dialog is offered.
    QTest::newRow("wrong password") << "482759" << true << yes << no << false << false << false;
    QTest::newRow("file dialog cancelled") << "adm1n" << false << yes << no << true << false << false;
    QTest::newRow("question declined") << "adm1n" << true << no << no << true << false << false;
    // Surrounding spaces are allowed: the typed password is trimmed before it is compared.
    QTest::newRow("restored, work goes on") << " adm1n " << true << yes << no << true << true << false;
    QTest::newRow("restored, restart") << "adm1n" << true << yes << yes << true << true << true;
}

void TestDataBack::recover()
{
    QFETCH(QString, password);
    QFETCH(bool, fileChosen);
    QFETCH(int, confirm);
    QFETCH(int, restart);
    QFETCH(bool, dialogShown);
    QFETCH(bool, restored);
    QFETCH(bool, ended);
    // A backup is written first, and a row is inserted after it, so a real restore brings the
    // count back to before.
    const QString file = QDir(m_folder).filePath(QStringLiteral("dp20240401.back"));
    QString error;
    QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
    const int before = codeCount();
    QVERIFY(dm().ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('备份之后', '部门')")));

    TFrmDataBack w;
    w.show();
    QString asked;
    // Stands in for the password box and records its title and prompt so the text can be checked.
    PasswordPrompt::setHook([&](const QString& title, const QString& prompt) -> std::optional<QString> {
        asked = title + QLatin1Char('|') + prompt;
        if (password == QLatin1String("<cancel>"))
            return std::nullopt;
        return password;
    });
    QString startDir, captionDuring;
    bool shown = false, enabledDuring = true;
    // Stands in for the file dialog. While it is "open" it records the window's caption, the state
    // of the restore button and the start folder; an empty string means cancelled.
    TFrmDataBack::setOpenHook([&](const QString& dir, const QString&) {
        shown = true;
        startDir = dir;
        captionDuring = w.windowTitle();
        enabledDuring = dbChild<QPushButton>(&w, "RecoverData")->isEnabled();
        dbShot(&w, QStringLiteral("frmdataback-restoring"));
        return fileChosen ? file : QString();
    });
    bool endCalled = false;
    TFrmDataBack::setEndProgram([&] { endCalled = true; });
    ScriptedMessenger messenger;
    // The two answers are used in order: the first for the restore question, the second for the
    // restart question.
    messenger.setNextAnswer(confirm);
    messenger.setNextAnswer(restart);
    dbChild<QPushButton>(&w, "RecoverData")->click();

    QCOMPARE(asked, QStringLiteral("密码提示|请输入恢复密码"));
    QCOMPARE(shown, dialogShown);
    if (dialogShown) {
        QCOMPARE(captionDuring, QStringLiteral("正在恢复数据...."));
        QVERIFY(!enabledDuring);
        // The file dialog starts in the parent of the configured backup folder.
        QCOMPARE(startDir, QFileInfo(m_folder).path());
        // Once the dialog has been shown, the window keeps a caption that differs from its caption
        // at opening.
        QCOMPARE(w.windowTitle(), QStringLiteral("数据备份及恢复"));
    } else {
        QCOMPARE(w.windowTitle(), QStringLiteral("系统备份及恢复"));
    }
    // The refusal for a wrong password is the only message, and it is of kind 3.
    if (password == QLatin1String("482759"))
        QCOMPARE(messenger.messages(),
            (QList<QPair<QString, int>> {{AdminConfirm::refusalText(AdminConfirm::Purpose::Restore), 3}}));
    // On every path the restore button is enabled again, the connection is up and the cursor is
    // restored.
    QVERIFY(dbChild<QPushButton>(&w, "RecoverData")->isEnabled());
    QVERIFY(dm().connected());
    QCOMPARE(codeCount(), restored ? before : before + 1);
    QCOMPARE(messenger.texts().contains(BackupService::restoredText()), restored);
    // Only a Yes to the restart question calls the end-program hook.
    QCOMPARE(endCalled, ended);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestDataBack::withoutTheRight()
{
    // The personal settings right, a role without action 104: the window's
    // buttons are refused by the service with the action's refusal; the right
    // password is not called wrong, and no file is offered or written.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into PartList(F_Code,F_Name,F_Flag) values('R1','开单',0)")));
    // Role R1 gets only limit 301, so the operator below lacks action 104.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into PartLimit(F_PartCode,F_LmtCode) values('R1','301')")));
    QVERIFY(dm().ExecSql(QStringLiteral("insert into OperList(F_Code,F_Name,F_PassWord,F_PartCode,F_Flag,F_set) "
                                        "values('021','开单员',:p,'R1',0,1)"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("pw021"))}}));
    // Reads operator 021's rights into the current session, replacing the admin session set in
    // init().
    QVERIFY(LoginService::loadSession(QStringLiteral("021"), Session::current()));
    const QString file = QDir(m_db->dir()).filePath(QStringLiteral("seed.back"));
    QString error;
    QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
    QVERIFY(dm().ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('备份之后', '部门')")));
    const int count = codeCount();

    TFrmDataBack w;
    w.show();
    // All three buttons must give this one message: a warning with action 104's text.
    const QList<QPair<QString, int>> refused {{Rights::actionText(104), int(Messenger::Warning)}};
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    dbChild<QPushButton>(&w, "BackData")->click();
    QCOMPARE(messenger.messages(), refused);
    // The backup folder stays empty, so no file was written.
    QVERIFY(QDir(m_folder).isEmpty());

    messenger.clear();
    dbChild<QLineEdit>(&w, "edtBackPath")->setText(QDir(m_db->dir()).filePath(QStringLiteral("elsewhere")));
    // The folder typed in the box must not be saved either.
    dbChild<QPushButton>(&w, "btnOk")->click();
    QCOMPARE(messenger.messages(), refused);
    QCOMPARE(BackupService::backupFolder(), m_folder);

    messenger.clear();
    PasswordPrompt::setHook(
        [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("pw021"); });
    bool offered = false;
    TFrmDataBack::setOpenHook([&](const QString&, const QString&) {
        offered = true;
        return file;
    });
    dbChild<QPushButton>(&w, "RecoverData")->click();
    QCOMPARE(messenger.messages(), refused);
    // The refusal comes before the file dialog, so the hook is never called and the data is
    // unchanged.
    QVERIFY(!offered);
    QVERIFY(dbChild<QPushButton>(&w, "RecoverData")->isEnabled());
    QCOMPARE(codeCount(), count);

    // The scheduled exit-time backup is still made when he closes the program:
    // the day's file in the configured folder, which he cannot restore.
    messenger.clear();
    // exitBackup returns Done without any message and writes the day's file in the configured
    // folder.
    QCOMPARE(BackupService::exitBackup(), ServiceResult::Done);
    QVERIFY(messenger.messages().isEmpty());
    QVERIFY(QFileInfo::exists(QDir(m_folder).filePath(QStringLiteral("dp20240401.back"))));
}

namespace {
// A child window with unsaved work that the operator keeps open.
class KeptWindow : public QWidget
{
protected:
    // Ignoring the close event makes the window stay open when the main window tries to close its
    // children.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};
} // namespace

// A restore needs every MDI child window closed. This child refuses to close, so the restore stops
// after the Yes with a warning, nothing is restored and the child is still there.
void TestDataBack::recoverStopsForWindowThatStaysOpen()
{
    TFrmMain main;
    main.show();
    main.applySession();
    // The window is registered under the class name TKeptWindow so the main window knows about it.
    QVERIFY(main.openOrRaise(QStringLiteral("TKeptWindow"), [] { return new KeptWindow; }));
    const QString file = QDir(m_folder).filePath(QStringLiteral("dp20240401.back"));
    QString error;
    QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
    const int before = codeCount();
    QVERIFY(dm().ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('备份之后', '部门')")));

    TFrmDataBack w;
    w.show();
    PasswordPrompt::setHook(
        [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("adm1n"); });
    TFrmDataBack::setOpenHook([&](const QString&, const QString&) { return file; });
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes); // restore
    dbChild<QPushButton>(&w, "RecoverData")->click();
    // Told why, and nothing restored.
    QCOMPARE(messenger.texts().last(), BackupService::windowsOpenText());
    // The last message must be a warning, not just any message with the right text.
    QCOMPARE(messenger.lastKind(), int(Messenger::Warning));
    QCOMPARE(codeCount(), before + 1);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
}

void TestDataBack::exitBackupFromMainWindow()
{
    // The main window's registrations wire its exit-time backup to the backup service.
    TFrmMain main;
    main.show();
    main.applySession();
    QVERIFY(main.action(104) && main.action(104)->isEnabled());
    // Action 104 opens the backup window, modal.
    QString opened;
    // runAction(104) shows the backup window modally and does not return until it closes. This
    // queued call runs inside that modal loop, records the window's object name and closes it.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            opened = m->objectName();
            dbShot(m, QStringLiteral("action104"));
            m->close();
        }
    });
    QVERIFY(main.runAction(104));
    QCOMPARE(opened, QStringLiteral("FrmDataBack"));
    // With the clock fixed to the first of the month, schedule 3 makes closing the main window ask
    // the backup question.
    SysOptions::current().backupSchedule = 3; // first of the month
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes); // leave
    messenger.setNextAnswer(Messenger::Yes); // back up
    // The first Yes allows leaving the program and the second accepts the backup. The day's file
    // must then exist, and no failure message may appear.
    QVERIFY(main.close());
    QVERIFY(messenger.texts().contains(TFrmMain::backupQuestion()));
    QVERIFY(QFileInfo::exists(QDir(m_folder).filePath(QStringLiteral("dp20240401.back"))));
    QVERIFY(!messenger.texts().contains(BackupService::failedText()));
}

QTEST_MAIN(TestDataBack)
#include "tst_ui_databack.moc"
