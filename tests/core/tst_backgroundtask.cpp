// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "data/datamodule.h"
#include "data/transaction.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {
// Opens when the test says so; a job waits at it so the test decides what
// happens while the job is still running.
struct Gate
{
    // Released by the job when it arrives at the gate and taken by the test in reached(), so each
    // arrival is counted exactly once.
    QSemaphore entered;
    // The job blocks on this until the test calls release.release(); the test decides when a gated
    // job may go on.
    QSemaphore release;
    // Arrival is signalled before blocking, so the test learns the job is waiting and can act
    // (cancel, start again) while the job is certainly still inside its body.
    void pass()
    {
        entered.release();
        release.acquire();
    }
    // Waits for the job to reach the gate, the event loop turning meanwhile.
    bool reached(int ms = 10000)
    {
        // The budget is in milliseconds; on timeout reached() returns false and the QVERIFY around
        // it fails instead of hanging.
        QElapsedTimer t;
        t.start();
        // tryAcquire takes the single token a job left, so one reached() matches one pass() or one
        // direct entered.release().
        while (!entered.tryAcquire()) {
            if (t.elapsed() > ms)
                return false;
            // Turning the event loop lets queued deliveries to this thread, such as finished or
            // progress from the worker, arrive while the test waits.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
};

// Counts rows of t_code matching a raw SQL condition on the given connection; -1 means the query
// failed or gave no row, which keeps an error apart from a count of zero.
qint64 countRows(Connection& c, const QString& where)
{
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("select count(*) from t_code where ") + where) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}
} // namespace

class TestBackgroundTask : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void jobRunsOnItsOwnConnectionForTheSameOperator();
    void cancelDeliversCancelledAtOnceAndTheJobSeesIt();
    void secondStartReplacesTheFirst();
    void connectionThatCannotOpenReportsItsMessage();
    void messagesOfTheJobComeBackToTheStarter();
    void cancelledWriteLeavesNothing();
    void commitOnceBegunIsNotCancelled();
    void progressArrivesOnTheStartersThread();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestBackgroundTask::init()
{
    // The admin session is set before the database is built, so everything created in the test
    // runs for a known operator.
    Session::current() = TestSession::admin();
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
}

void TestBackgroundTask::cleanup()
{
    // Every worker is waited for before the count is checked and before the test database goes, so
    // no job thread still uses the database when it is destroyed.
    BackgroundTask::waitForAll();
    QCOMPARE(BackgroundTask::runningWorkers(), 0);
    m_db.reset();
    Session::current() = Session();
}

void TestBackgroundTask::jobRunsOnItsOwnConnectionForTheSameOperator()
{
    // Operator 107 and iPrice 4 differ from the default session and options, so what the job reads
    // proves it got this context and not the globals.
    Session s = TestSession::admin();
    s.operCode = QStringLiteral("107");
    SysOptions o;
    o.iPrice = 4;
    const ServiceContext ctx {&m_db->dataModule(), &s, &o};
    // The row is written on the test's own connection before the start; the job counting 1 shows
    // its separate connection sees committed data of the same database.
    QVERIFY(m_db->connection().exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('W9', 'bg')")));

    BackgroundTask task;
    QSignalSpy done(&task, &BackgroundTask::finished);
    QThread* starter = QThread::currentThread();
    QThread* deliveredOn = nullptr;
    // With this as context object the lambda runs on the starter's thread, so deliveredOn records
    // where finished really arrived.
    connect(&task, &BackgroundTask::finished, this, [&] { deliveredOn = QThread::currentThread(); });
    QString name, oper;
    int price = 0;
    qint64 seen = -1;
    bool offStarter = false;
    task.start(ctx, [&](TaskControl& c) {
        // Checked inside the job: it runs off the starter's thread, and the thread's current
        // control is the very object passed in.
        offStarter = QThread::currentThread() != starter && TaskControl::current() == &c;
        name = c.context().data().connection().connectionName();
        oper = c.context().who().operCode;
        price = c.context().opts().iPrice;
        seen = countRows(c.context().data().connection(), QStringLiteral("F_Name = 'W9'"));
    });
    // start returns at once, before the job has finished, so the task still reports running here.
    QVERIFY(task.isRunning());
    QVERIFY(done.wait(20000));
    const auto outcome = done.at(0).at(0).value<TaskOutcome>();
    QCOMPARE(outcome.status, TaskOutcome::Finished);
    QVERIFY(offStarter);
    QCOMPARE(deliveredOn, starter);
    QVERIFY(!name.isEmpty());
    // The job's connection is its own: a non-empty name that differs from the test connection's.
    QVERIFY(name != m_db->connection().connectionName());
    QCOMPARE(oper, QStringLiteral("107"));
    QCOMPARE(price, 4);
    QCOMPARE(seen, 1);
    QVERIFY(!task.isRunning());
    // On the starter's thread no job is current and no cancel is requested; these static accessors
    // only see a job running on the calling thread.
    QCOMPARE(TaskControl::current(), nullptr);
    QVERIFY(!TaskControl::cancelRequested());
}

void TestBackgroundTask::cancelDeliversCancelledAtOnceAndTheJobSeesIt()
{
    BackgroundTask task;
    QSignalSpy done(&task, &BackgroundTask::finished);
    Gate gate;
    std::atomic<bool> sawCancel {false};
    task.start(m_db->context(), [&](TaskControl& c) {
        // The job signals the gate directly instead of pass(), so it does not block; it polls the
        // cancel flag for up to 20 seconds and then records what the control says.
        gate.entered.release();
        QElapsedTimer t;
        t.start();
        while (!TaskControl::cancelRequested() && t.elapsed() < 20000)
            QThread::msleep(5);
        sawCancel = c.cancelled();
    });
    QVERIFY(gate.reached());
    // cancel() emits finished with Cancelled synchronously: the spy holds it before any event has
    // been processed, while the worker is still looping.
    task.cancel();
    // At once, not when the worker gets round to it.
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<TaskOutcome>().status, TaskOutcome::Cancelled);
    QVERIFY(!task.isRunning());
    // After the worker has really ended, sawCancel proves the flag reached it; turning the loop
    // once more shows its end adds no second finished.
    BackgroundTask::waitForAll();
    QVERIFY(sawCancel);
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
}

void TestBackgroundTask::secondStartReplacesTheFirst()
{
    BackgroundTask task;
    QList<TaskOutcome> outcomes;
    connect(&task, &BackgroundTask::finished, this, [&](const TaskOutcome& o) { outcomes << o; });
    Gate gate;
    int firstRan = 0, secondRan = 0;
    task.start(m_db->context(), [&](TaskControl& c) {
        // The first job blocks at the gate, so it is still running when the second start arrives.
        gate.pass();
        if (!c.cancelled())
            firstRan = 1;
        // A job that ignores the flag finishes, unheard.
        firstRan += 10;
    });
    QVERIFY(gate.reached());
    // Starting again cancels the running job; its Cancelled outcome is delivered before start
    // returns, which is why outcomes has one entry straight away.
    task.start(m_db->context(), [&](TaskControl&) { secondRan = 1; });
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes.at(0).status, TaskOutcome::Cancelled);
    // The second job runs and finishes while the first is still blocked at the gate; QTRY turns
    // the event loop until its Finished outcome arrives.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 20000);
    QCOMPARE(outcomes.at(1).status, TaskOutcome::Finished);
    QCOMPARE(secondRan, 1);
    // The first job now resumes, sees it was cancelled and only adds 10: firstRan of 10 means it
    // saw the cancel and ran to its end, 11 would mean it did not see it.
    gate.release.release();
    BackgroundTask::waitForAll();
    QCoreApplication::processEvents();
    QCOMPARE(firstRan, 10);
    // The first job's end produced no outcome: still exactly the Cancelled one and the second
    // job's Finished.
    QCOMPARE(outcomes.size(), 2);
}

void TestBackgroundTask::connectionThatCannotOpenReportsItsMessage()
{
    // Settings that cannot open: on PostgreSQL a port with no server, on SQLite a path in the test
    // folder that does not exist.
    ConnectionSettings bad = m_db->settings();
    if (bad.isPostgres())
        bad.port = 1; // nothing listens there
    else
        bad.sqlitePath = m_db->dir() + QStringLiteral("/gone.db");
    // A direct attempt with the same settings gives the error text the task must pass on word for
    // word.
    Connection probe;
    QVERIFY(!probe.open(bad));
    const QString expected = probe.errorString();
    QVERIFY(!expected.isEmpty());

    BackgroundTask task;
    QSignalSpy done(&task, &BackgroundTask::finished);
    bool ran = false;
    // This start overload opens its own connection from settings; when that fails the job body
    // never runs and the outcome is NoConnection.
    task.start(bad, Session::current(), SysOptions(), [&](TaskControl&) { ran = true; });
    QVERIFY(done.wait(30000));
    const auto outcome = done.at(0).at(0).value<TaskOutcome>();
    QCOMPARE(outcome.status, TaskOutcome::NoConnection);
    QCOMPARE(outcome.error, expected);
    QVERIFY(!ran);
    // For SQLite the failed open must not have created the file as a side effect.
    if (!bad.isPostgres())
        QVERIFY(!QFileInfo::exists(bad.sqlitePath));
}

void TestBackgroundTask::messagesOfTheJobComeBackToTheStarter()
{
    // The scripted messenger belongs to the starter's thread and would answer Yes to any question
    // put to it.
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    BackgroundTask task;
    QSignalSpy done(&task, &BackgroundTask::finished);
    int answer = -1;
    task.start(m_db->context(), [&](TaskControl&) {
        ShowMess(QStringLiteral("一"), Messenger::Warning);
        // No answer can come from the starter's thread: a job asks before it starts.
        answer = ShowMess(QStringLiteral("二？"), Messenger::Question);
    });
    QVERIFY(done.wait(20000));
    // The job's messages never reached the starter's messenger; they come back in
    // outcome.messages, in order and with their kinds, and the question was answered No, not the
    // messenger's Yes.
    QCOMPARE(messenger.count(), 0);
    const auto outcome = done.at(0).at(0).value<TaskOutcome>();
    const QList<QPair<QString, int>> expected {
        {QStringLiteral("一"), Messenger::Warning}, {QStringLiteral("二？"), Messenger::Question}};
    QCOMPARE(outcome.messages, expected);
    QCOMPARE(answer, int(Messenger::No));
    // The starter's thread kept its messenger throughout, and has it back alone
    // once the outcome is in (its worker thread may still be ending): a test's
    // messenger may go right after.
    ShowMess(QStringLiteral("三"), Messenger::Information);
    // Once the outcome is in, messages on the starter's thread go to its own messenger again, and
    // the global instance is that messenger.
    QCOMPARE(messenger.lastText(), QStringLiteral("三"));
    QCOMPARE(Messenger::instance(), &messenger);
}

void TestBackgroundTask::cancelledWriteLeavesNothing()
{
    BackgroundTask task;
    QSignalSpy done(&task, &BackgroundTask::finished);
    Gate gate;
    std::atomic<bool> committed {false};
    task.start(m_db->context(), [&](TaskControl& c) {
        Connection& conn = c.context().data().connection();
        // The Transaction guard holds 50 uncommitted inserts when the job stops at the gate; the
        // test cancels while it waits there.
        Transaction tx(conn);
        for (int i = 0; i < 50; ++i)
            conn.exec(QStringLiteral("insert into t_code (F_Name, F_type) values (:c, 'bg')"),
                {{QStringLiteral("c"), QStringLiteral("C%1").arg(i)}});
        gate.pass();
        // After the cancel, beginCommit returns false, so the job leaves without committing.
        if (!c.beginCommit())
            return; // rolled back by the guard
        committed = tx.commit();
    });
    QVERIFY(gate.reached());
    task.cancel();
    gate.release.release();
    BackgroundTask::waitForAll();
    // One finished only, the Cancelled one from cancel(); the job's own return after the gate adds
    // none.
    QCOMPARE(done.count(), 1);
    QVERIFY(!committed);
    // The LIKE pattern matches C0 to C49; a count of 0 on the test's connection shows none of the
    // 50 rows survived.
    QCOMPARE(countRows(m_db->connection(), QStringLiteral("F_Name like 'C%' and F_type = 'bg'")), 0);
}

void TestBackgroundTask::commitOnceBegunIsNotCancelled()
{
    BackgroundTask task;
    QList<TaskOutcome> outcomes;
    connect(&task, &BackgroundTask::finished, this, [&](const TaskOutcome& o) { outcomes << o; });
    Gate gate;
    std::atomic<bool> committed {false};
    task.start(m_db->context(), [&](TaskControl& c) {
        Connection& conn = c.context().data().connection();
        Transaction tx(conn);
        conn.exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('K1', 'bg')"));
        // beginCommit is called before the gate, so the test's cancel arrives after the commit has
        // begun.
        const bool may = c.beginCommit();
        gate.pass();
        committed = may && !c.cancelled() && tx.commit();
    });
    QVERIFY(gate.reached());
    // A cancel after the commit began is not delivered: no outcome, the task keeps running, and
    // the job still sees cancelled() as false, since committed requires it.
    task.cancel();
    QVERIFY(outcomes.isEmpty());
    QVERIFY(task.isRunning());
    gate.release.release();
    // Only after the gate opens does the job commit and end, with the outcome Finished and the row
    // K1 visible to the test's connection.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 20000);
    QCOMPARE(outcomes.at(0).status, TaskOutcome::Finished);
    QVERIFY(committed);
    QCOMPARE(countRows(m_db->connection(), QStringLiteral("F_Name = 'K1'")), 1);
}

void TestBackgroundTask::progressArrivesOnTheStartersThread()
{
    BackgroundTask task;
    QList<QPair<qint64, qint64>> steps;
    QThread* starter = QThread::currentThread();
    bool allOnStarter = true;
    // The progress slot runs with this as context; allOnStarter turns false if any step arrives on
    // another thread.
    connect(&task, &BackgroundTask::progress, this, [&](qint64 d, qint64 t) {
        allOnStarter = allOnStarter && QThread::currentThread() == starter;
        steps << qMakePair(d, t);
    });
    QSignalSpy done(&task, &BackgroundTask::finished);
    // The job reports 101 steps, 0 to 100 out of 100; fewer than 101 arrive, but the first and the
    // last are among them.
    task.start(m_db->context(), [](TaskControl&) {
        for (int i = 0; i <= 100; ++i)
            TaskControl::progress(i, 100);
    });
    QVERIFY(done.wait(20000));
    QVERIFY(allOnStarter);
    QVERIFY(!steps.isEmpty());
    // The first and the last step always arrive; those between are thinned out.
    QCOMPARE(steps.first(), qMakePair(qint64(0), qint64(100)));
    QCOMPARE(steps.last(), qMakePair(qint64(100), qint64(100)));
    QVERIFY(steps.size() < 101);
}

QTEST_GUILESS_MAIN(TestBackgroundTask)
#include "tst_backgroundtask.moc"
