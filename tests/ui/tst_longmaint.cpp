// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "maintenance/backupengine.h"
#include "maintenance/backupservice.h"
#include "maintenance/carryforward.h"
#include "maintenance/clearing.h"
#include "maintenance/frmaccountbeg.h"
#include "maintenance/frmdataback.h"
#include "maintenance/frmdataclear.h"
#include "maintenance/maintpause.h"
#include "maintenance/passwordprompt.h"
#include "support/scriptedmessenger.h"
#include "support/tablesnapshot.h"
#include "support/testdatabase.h"
#include "support/testsession.h"
#include "support/uicontext.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// How a row ends the work: left to finish, 取消 clicked, or the window closed.
enum Stop { RunsToEnd, CancelButton, CloseWindow };

// Runs one statement on the data module's connection with named parameters. On failure it logs the
// connection's error and the SQL text, then returns false. Callers can therefore chain calls with
// && and wrap the chain in QVERIFY.
bool lmExec(const QString& sql, const SqlParams& p = {})
{
    Connection& c = dm().connection();
    if (c.exec(sql, p))
        return true;
    qWarning() << c.errorString() << sql;
    return false;
}

// Documents before and after the carry-forward date, opening stock, a good and
// the administrator's password.
bool lmBusiness()
{
    // The chain stops at the first failing statement. Good G1 starts with 5 in depot A. Before
    // 2024-01-31 there is CGD001, bringing in 4, and XSD001, taking out 3. CGD002 falls later. A
    // carry-forward at the end of January therefore gives 5 + 4 − 3 = 6 and leaves one document,
    // which is what carryForward() checks. The password "geheim" is what the prompt hooks answer
    // later.
    return lmExec(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
               {{QStringLiteral("p"), SavePass(QStringLiteral("geheim"))}})
        && lmExec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_BegAmount,F_Flag) "
                                 "values('G1','货品',2,5,0)"))
        && lmExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                 "values('A','G1',5,2,10)"))
        && lmExec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate) values"
                                 "('CGD001',1,1,'A','S','2024-01-10 00:00:00'),('XSD001',-2,-1,'A','K','2024-01-12 "
                                 "00:00:00'),('CGD002',1,1,'A','S','2024-03-01 00:00:00')"))
        && lmExec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_TotalPrice) values"
                                 "('CGD001','G1',4,8),('XSD001','G1',3,9),('CGD002','G1',1,2)"));
}

int lmCount(const QString& table)
{
    // The table name is joined straight into the SQL, so only fixed table names are passed. The
    // 64-bit result is narrowed to int.
    return int(dm().GetSqlInt(QStringLiteral("select count(*) from ") + table));
}

// Screenshots for a person to look at, when asked for.
void lmShot(QWidget* w, const QString& name)
{
    // Screenshots are written only when KELMORA_SHOTS names a folder; otherwise nothing is
    // written. The folder is created if it is missing.
    const QString dir = qEnvironmentVariable("KELMORA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Every file of a folder, hidden ones too, with its size and time.
QStringList lmFolder(const QString& path)
{
    QStringList out;
    // Each entry reads "name size mtime-in-ms", sorted by name. Comparing two listings therefore
    // catches a file that was added, removed, resized or rewritten, and hidden temporaries count
    // too.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : files)
        out << QStringLiteral("%1 %2 %3").arg(f.fileName()).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    return out;
}

// The names of a folder's files, hidden ones too.
QStringList lmNames(const QString& path)
{
    // Only which files exist is compared here, not their size or time.
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray lmRead(const QString& path)
{
    // A file that cannot be opened reads as an empty array. A missing backup therefore equals
    // `before` when no earlier file was written.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Watches a window while its work runs: a 10 ms timer counts the turns of the
// event loop while the work holds at its point; once it has turned there,
// `seen` looks at the window and the row's stop is applied.
class Watch
{
public:
    // Both timers run on the creating thread's event loop, so they fire only if that loop turns
    // while the worker runs. A tick is counted only while MaintPause holds. The probe therefore
    // cannot act before the loop has turned at least once at the pause point.
    Watch(QWidget* window, Stop stop, std::function<void()> seen = {})
    {
        m_ticker.setInterval(10);
        // Counted while the worker holds: the window's loop turns as it works.
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            if (MaintPause::holding())
                ++ticks;
        });
        m_ticker.start();
        m_probe.setInterval(5);
        QObject::connect(&m_probe, &QTimer::timeout, [this, window, stop, seen] {
            // The probe acts at most once (`held`). It waits until the worker is held and at least
            // one tick has been seen.
            if (held || !MaintPause::holding() || ticks < 1)
                return;
            held = true;
            // The cancel button is looked up by its object name. If it is missing, `cancelShown`
            // stays false and a CancelButton stop clicks nothing.
            auto* cancel = window->findChild<QPushButton*>(QStringLiteral("btnCancel"));
            cancelShown = cancel && cancel->isVisible();
            if (seen)
                seen();
            if (stop == CancelButton && cancel)
                cancel->click();
            else if (stop == CloseWindow)
                window->close();
        });
        m_probe.start();
    }
    // The ticker's count of loop turns while the worker was held.
    int ticks = 0;
    // Set the one time the probe acts. If it stays false, the window never reached its hold with
    // the loop turning.
    bool held = false;
    // Whether btnCancel was visible at the moment of the hold.
    bool cancelShown = false;

private:
    // Both timers stop when the Watch is destroyed, so a Watch must outlive the click that starts
    // the work.
    QTimer m_ticker;
    QTimer m_probe;
};

void lmRows()
{
    // The stop is stored as an int column and cast back to Stop by each test.
    QTest::addColumn<int>("stop");
    QTest::newRow("runs to its end") << int(RunsToEnd);
    QTest::newRow("取消") << int(CancelButton);
    QTest::newRow("window closed") << int(CloseWindow);
}

// A run to its end holds a moment at every point; a row that stops the work
// holds until it does.
void lmHold(int stop, const QByteArray& point)
{
    MaintPause::set(stop == RunsToEnd ? 150 : 30000, point);
}
} // namespace

// The maintenance windows work on a worker: the window's event loop keeps
// turning, 取消 and closing the window stop the work before its commit and
// leave nothing behind.
class TestLongMaint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backup_data();
    void backup();
    void restore_data();
    void restore();
    void clearing_data();
    void clearing();
    void zeroing_data();
    void zeroing();
    void carryForward_data();
    void carryForward();

private:
    // A fresh database is created in init() and dropped in cleanup(), so each row starts from
    // lmBusiness() data.
    std::unique_ptr<TestDatabase> m_db;
    // The backup folder inside the test database's directory, also stored as SysInfo.F_BakPath.
    QString m_folder;
};

void TestLongMaint::init()
{
    // The application context is built before lmBusiness(), because lmExec() reaches the database
    // through dm().
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    Session::current() = TestSession::admin();
    SysOptions::current() = SysOptions();
    buildAppContext(*m_db);
    QVERIFY(lmBusiness());
    m_folder = QDir(m_db->dir()).filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(lmExec(QStringLiteral("update SysInfo set F_BakPath = :p"), {{QStringLiteral("p"), m_folder}}));
    // With the date fixed at 2024-04-01, the day's backup is named dp20240401.back, as backup()
    // expects.
    Clock::setFixedDate(QDate(2024, 4, 1));
}

void TestLongMaint::cleanup()
{
    // The hold is cleared first, so a worker still paused by a failed row can end before
    // waitForAll() is reached.
    MaintPause::set(0);
    BackgroundTask::waitForAll();
    // Windows deleted later are flushed now, while the database still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PasswordPrompt::setHook({});
    TFrmDataBack::setOpenHook({});
    TFrmDataBack::setEndProgram({});
    TFrmDataClear::setPasswordPrompt({});
    WindowRegistry::clear();
    Clock::setFixed(QDateTime());
    // The database is dropped last, after every worker has been waited for and every hook reset.
    m_db.reset();
}

void TestLongMaint::backup_data()
{
    // Six rows hold at "backup": three stops, each with and without an earlier file of the day.
    // Four more rows hold at the copy or commit point.
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("earlier"); // the day's file is there before
    QTest::addColumn<QByteArray>("point"); // where the work is stopped
    const struct
    {
        const char* name;
        Stop stop;
    } stops[] = {{"written", RunsToEnd}, {"取消", CancelButton}, {"window closed", CloseWindow}};
    for (bool earlier : {false, true})
        for (const auto& s : stops)
            QTest::newRow(
                qPrintable(QString::fromUtf8(s.name) + (earlier ? QStringLiteral(", earlier file") : QString())))
                << int(s.stop) << earlier << QByteArray("backup");
    // While the database is read (the copy's steps, or pg_dump).
    QTest::newRow("取消 during the copy") << int(CancelButton) << true << QByteArray("backup-copy");
    QTest::newRow("window closed during the copy") << int(CloseWindow) << false << QByteArray("backup-copy");
    // From the rename on the backup finishes, and the window waits for it.
    QTest::newRow("取消 while committing") << int(CancelButton) << true << QByteArray("backup-commit");
    QTest::newRow("window closed while committing") << int(CloseWindow) << true << QByteArray("backup-commit");
}

void TestLongMaint::backup()
{
    QFETCH(int, stop);
    QFETCH(bool, earlier);
    QFETCH(QByteArray, point);
    // Rows held while committing use a fixed 300 ms hold rather than lmHold(). The stop does not
    // end the work there, so these rows expect the same results as a run to its end.
    const bool committing = point == "backup-commit";
    const QString file = QDir(m_folder).filePath(QStringLiteral("dp20240401.back"));
    QByteArray before;
    // An earlier backup is written directly and its bytes kept. A t_code row is then added so that
    // the window's backup differs from it, and the check after a run can tell the two apart.
    if (earlier) {
        QString error;
        QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
        before = lmRead(file);
        QVERIFY(!before.isEmpty());
        // The new backup differs from the earlier one.
        QVERIFY(lmExec(QStringLiteral("insert into t_code (F_Name, F_type) values ('备份之后', '部门')")));
    }
    // The folder listing taken before the run. A stopped run must leave the folder exactly like
    // this.
    const QStringList folderBefore = lmFolder(m_folder);
    TFrmDataBack w;
    w.show();
    ScriptedMessenger messenger;
    // The overwrite question is asked only when the day's file already exists. Without one,
    // `asked` is empty.
    messenger.setDefaultAnswer(Messenger::Yes); // replace the earlier file
    if (committing)
        MaintPause::set(300, point);
    else
        lmHold(stop, point);
    bool buttonsOff = false;
    Watch watch(&w, Stop(stop), [&] {
        buttonsOff = !w.findChild<QPushButton*>(QStringLiteral("BackData"))->isEnabled();
        lmShot(&w, QStringLiteral("frmdataback-backingup"));
    });
    // The click starts the worker. The Watch's probe clicks 取消 or closes the window at the hold,
    // according to the row.
    w.findChild<QPushButton*>(QStringLiteral("BackData"))->click();
    BackgroundTask::waitForAll();

    QVERIFY(watch.held);
    QVERIFY2(watch.ticks >= 1, "the window's event loop did not turn during the backup");
    QVERIFY(watch.cancelShown);
    QVERIFY(buttonsOff);
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->isVisible());
    // The overwrite question is expected first, and only in rows with an earlier file.
    const QStringList asked = earlier ? QStringList {BackupService::overwriteText()} : QStringList {};
    if (stop == RunsToEnd || committing) {
        QCOMPARE(messenger.texts(), asked + QStringList {BackupService::doneText()});
        QVERIFY(w.isVisible());
        QVERIFY(lmRead(file) != before);
        QVERIFY(BackupEngine::isSqliteFile(file) || BackupEngine::isPgDump(file));
        // One file in the folder means the earlier file was replaced and no temporary was left
        // beside it.
        QCOMPARE(lmFolder(m_folder).size(), 1);
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("BackData"))->isEnabled());
        return;
    }
    // Nothing shown, no file and no temporary; an earlier file is as it was.
    QCOMPARE(messenger.texts(), asked);
    QCOMPARE(lmFolder(m_folder), folderBefore);
    QCOMPARE(lmRead(file), before);
    // Only closing the window hides it. After 取消 the window stays open.
    QCOMPARE(w.isVisible(), stop != CloseWindow);
}

void TestLongMaint::restore_data()
{
    lmRows();
}

void TestLongMaint::restore()
{
    QFETCH(int, stop);
    const QString file = QDir(m_folder).filePath(QStringLiteral("seed.back"));
    QString error;
    // The seed backup is written before the extra t_code row is added. A completed restore must
    // therefore bring the count back to `inBackup`.
    QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
    const int inBackup = lmCount(QStringLiteral("t_code"));
    QVERIFY(lmExec(QStringLiteral("insert into t_code (F_Name, F_type) values ('备份之后', '部门')")));
    const QString before = tableSnapshot(dm().connection());
    // For SQLite, the names of the files beside the database are recorded. A stopped restore must
    // leave no extra file there.
    const QStringList besideDatabase
        = m_db->isPostgres() ? QStringList() : lmNames(QFileInfo(m_db->settings().sqlitePath).absolutePath());

    // Opened from the main window as the menu opens it: modal.
    TFrmMain main;
    main.applySession();
    main.show();
    // The prompt answers "geheim", the administrator's password set in lmBusiness(). The file
    // dialog hook returns the seed file.
    PasswordPrompt::setHook(
        [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("geheim"); });
    TFrmDataBack::setOpenHook([&](const QString&, const QString&) { return file; });
    bool ended = false;
    // The program is not really ended; the hook only records that an end was asked for.
    TFrmDataBack::setEndProgram([&] { ended = true; });
    ScriptedMessenger messenger;
    // Answers are used in order: yes to restore, then no to the restart, which is why `ended` must
    // stay false.
    messenger.setNextAnswer(Messenger::Yes); // restore
    messenger.setNextAnswer(Messenger::No); // no restart
    lmHold(stop, "restore");
    bool opened = false, noteShown = false, modal = false, noteHiddenAfter = false;
    int barSteps = 0;
    int ticks = 0;
    bool held = false, cancelShown = false;
    // This fires once the modal window's own loop turns, so the window is found as the active
    // modal widget. The Watch lives only inside this lambda. Its results are therefore copied out
    // after click() returns and before the Watch is destroyed.
    QTimer::singleShot(0, this, [&] {
        auto* w = qobject_cast<TFrmDataBack*>(QApplication::activeModalWidget());
        opened = w != nullptr;
        if (!w)
            return;
        auto* note = w->findChild<QLabel*>(QStringLiteral("lblRestoring"));
        QVERIFY(note && !note->isVisible());
        Watch watch(w, Stop(stop), [&] {
            noteShown = note->isVisible() && note->text() == TFrmDataBack::restoringNoteText();
            // The main window's menus cannot reach past the modal window.
            modal = QApplication::activeModalWidget() == w;
            auto* bar = w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
            barSteps = bar && bar->isVisible() ? bar->maximum() : -1;
            lmShot(w, QStringLiteral("frmdataback-restoring-worker"));
        });
        w->findChild<QPushButton*>(QStringLiteral("RecoverData"))->click();
        ticks = watch.ticks;
        held = watch.held;
        cancelShown = watch.cancelShown;
        // The restoring note must be hidden again once the work has ended, whether it finished or
        // was stopped.
        noteHiddenAfter = !note->isVisible();
        if (w->isVisible())
            w->close();
    });
    // The single-shot above runs from inside this call, while the modal window is open.
    QVERIFY(main.runAction(104));
    BackgroundTask::waitForAll();

    QVERIFY(opened);
    QVERIFY(held);
    QVERIFY2(ticks >= 1, "the window's event loop did not turn during the restore");
    QVERIFY(cancelShown);
    QVERIFY(noteShown);
    QVERIFY(modal);
    // The file read and checked, of four steps, by the time it may be put in place.
    QCOMPARE(barSteps, 4);
    QVERIFY(noteHiddenAfter);
    QVERIFY(!ended);
    // This thread's module works on the database, restored or not.
    QVERIFY(dm().connected());
    if (stop == RunsToEnd) {
        QCOMPARE(messenger.texts(), QStringList({BackupService::restoreQuestionText(), BackupService::restoredText()}));
        // The row added after the seed backup is gone, so the count matches the backup.
        QCOMPARE(lmCount(QStringLiteral("t_code")), inBackup);
        // Connected again (on the server its session was ended): it writes too.
        QVERIFY(lmExec(QStringLiteral("insert into t_code (F_Name, F_type) values ('恢复之后', '部门')")));
        QCOMPARE(lmCount(QStringLiteral("t_code")), inBackup + 1);
        return;
    }
    QCOMPARE(messenger.texts(), QStringList {BackupService::restoreQuestionText()});
    QCOMPARE(tableSnapshot(dm().connection()), before);
    // SQLite only: the same file names as before lie beside the database, so no partial copy is
    // left.
    if (!m_db->isPostgres())
        QCOMPARE(lmNames(QFileInfo(m_db->settings().sqlitePath).absolutePath()), besideDatabase);
}

void TestLongMaint::clearing_data()
{
    lmRows();
}

void TestLongMaint::clearing()
{
    QFETCH(int, stop);
    const QString before = tableSnapshot(dm().connection());
    TFrmDataClear w;
    w.show();
    // CheckBox1 is ticked before OK is clicked, so the clearing takes that option.
    w.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes);
    // The zeroing in the next test holds at the same point, "clearing".
    lmHold(stop, "clearing");
    bool barShown = false;
    Watch watch(&w, Stop(stop), [&] {
        barShown = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible();
        lmShot(&w, QStringLiteral("frmdataclear-clearing"));
    });
    w.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    BackgroundTask::waitForAll();

    QVERIFY(watch.held);
    QVERIFY2(watch.ticks >= 1, "the window's event loop did not turn during the clearing");
    QVERIFY(watch.cancelShown);
    QVERIFY(barShown);
    QVERIFY(!w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    if (stop == RunsToEnd) {
        QCOMPARE(messenger.texts(), QStringList({DataClearing::confirmText(), DataClearing::successText()}));
        // With the documents above, one DepotM row remains after the clearing.
        QCOMPARE(lmCount(QStringLiteral("DepotM")), 1);
        return;
    }
    // A stopped clearing shows only the confirmation, not the success message, and every table
    // matches the snapshot.
    QCOMPARE(messenger.texts(), QStringList {DataClearing::confirmText()});
    QCOMPARE(tableSnapshot(dm().connection()), before);
}

void TestLongMaint::zeroing_data()
{
    lmRows();
}

void TestLongMaint::zeroing()
{
    QFETCH(int, stop);
    const QString before = tableSnapshot(dm().connection());
    // The zeroing asks for a password through this hook, which answers the administrator's
    // password.
    TFrmDataClear::setPasswordPrompt(
        [](QWidget*, const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("geheim"); });
    TFrmDataClear w;
    w.show();
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes);
    lmHold(stop, "clearing");
    int barMaximum = 0;
    Watch watch(&w, Stop(stop), [&] {
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        barMaximum = bar->isVisible() ? bar->maximum() : -1;
        lmShot(&w, QStringLiteral("frmdataclear-zeroing"));
    });
    w.findChild<QPushButton*>(QStringLiteral("btnQL"))->click();
    BackgroundTask::waitForAll();

    QVERIFY(watch.held);
    QVERIFY2(watch.ticks >= 1, "the window's event loop did not turn during the zeroing");
    QVERIFY(watch.cancelShown);
    // The statements done, of ten, by the time the work reaches its commit.
    QCOMPARE(barMaximum, 10);
    // A zeroing shows only its confirmation, both when it finishes and when it is stopped.
    QCOMPARE(messenger.texts(), QStringList {DataClearing::zeroConfirmText()});
    if (stop == RunsToEnd) {
        QCOMPARE(lmCount(QStringLiteral("DepotM")), 0);
        QCOMPARE(lmCount(QStringLiteral("t_begDept")), 0);
        // G1's opening amount was 5 and is zero afterwards.
        QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods")), 0.0);
        return;
    }
    QCOMPARE(tableSnapshot(dm().connection()), before);
}

void TestLongMaint::carryForward_data()
{
    lmRows();
}

void TestLongMaint::carryForward()
{
    QFETCH(int, stop);
    // The carry-forward date is 2024-01-31. CGD001 and XSD001 fall before it and CGD002 after it.
    Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(15, 20)));
    const QString before = tableSnapshot(dm().connection());
    TFrmAccountBeg w;
    w.show();
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes);
    lmHold(stop, "carry-forward");
    bool firstTickOnly = false;
    Watch watch(&w, Stop(stop), [&] {
        // Tick 1 must be shown while ticks 2 and 4 are not. This proves the hold comes after the
        // first step and that its mark reached the window while the work was still held.
        firstTickOnly = w.tick(1)->isVisible() && !w.tick(2)->isVisible() && !w.tick(4)->isVisible();
        lmShot(&w, QStringLiteral("frmaccountbeg-running"));
    });
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ok->click();
    BackgroundTask::waitForAll();

    QVERIFY(watch.held);
    QVERIFY2(watch.ticks >= 1, "the window's event loop did not turn during the carry-forward");
    QVERIFY(watch.cancelShown);
    // Held after its first step, whose mark has come through the progress.
    QVERIFY(firstTickOnly);
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->isVisible());
    if (stop == RunsToEnd) {
        QCOMPARE(messenger.texts(), QStringList({CarryForward::confirmText(), CarryForward::doneText()}));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(w.tick(i)->isVisible());
        // After a completed carry-forward the OK button stays disabled.
        QVERIFY(!ok->isEnabled());
        QCOMPARE(lmCount(QStringLiteral("DepotM")), 1);
        // 5 opening + 4 in (CGD001) − 3 out (XSD001) = 6. CGD002 stays as the one remaining
        // document.
        QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_Amount from t_begDept")), 6.0);
        return;
    }
    QCOMPARE(messenger.texts(), QStringList {CarryForward::confirmText()});
    for (int i = 1; i <= 4; ++i)
        QVERIFY(!w.tick(i)->isVisible());
    QCOMPARE(tableSnapshot(dm().connection()), before);
    // Nothing was done: it may be started again.
    QVERIFY(ok->isEnabled());
}

QTEST_MAIN(TestLongMaint)
#include "tst_longmaint.moc"
