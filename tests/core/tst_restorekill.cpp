// kelmora-test: pg
#include "app/messenger.h"
#include "data/connection.h"
#include "data/databasesetup.h"
#include "data/datamodule.h"
#include "data/pgswap.h"
#include "data/privatefiles.h"
#include "data/runmark.h"
#include "maintenance/backupengine.h"
#include "maintenance/restoreengine.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Backups and restores killed part way (the program's crash points end the run
// with _exit at a named step), and what the next run of any program makes of it.
namespace {
// The exit code the crash points end a run with. A run that ends any other way does not match it.
const int crashedStatus = 86;

// status stays -1 when the run timed out or did not exit normally; err then holds "did not finish"
// or the run's standard error.
struct Child
{
    int status = -1;
    QString err;
};

// kelmora-cli as the administrator, ended at the crash point when one is named.
Child runCli(const QString& config, const QStringList& args, const QString& crashAt = QString())
{
    // The CLI runs as operator 000 with an empty KELMORA_PASSWORD. KELMORA_CRASH_AT is removed
    // when no point is named, so a value inherited from the test's environment cannot end a run
    // that is meant to finish.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELMORA_PASSWORD"), QString());
    if (crashAt.isEmpty())
        env.remove(QStringLiteral("KELMORA_CRASH_AT"));
    else
        env.insert(QStringLiteral("KELMORA_CRASH_AT"), crashAt);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli"),
        QStringList {QStringLiteral("--config"), config, QStringLiteral("--operator"), QStringLiteral("000")} + args);
    Child c;
    // Waits up to 180000 ms (three minutes). On timeout the process is killed and waited for, so
    // it does not outlive the test.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        c.err = QStringLiteral("did not finish");
        return c;
    }
    c.err = QString::fromLocal8Bit(p.readAllStandardError());
    // A run ended by a signal gives -1, so only a normal exit with code 86 matches crashedStatus.
    c.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return c;
}

// The pid of a process that has ended.
qint64 deadPid()
{
    // Starts "true" and waits for it to end, giving a pid whose process has ended, like a killed
    // run's.
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// Counts the row inserted after the backup: 1 means the old data, 0 the restored data, and -1 that
// the query failed.
int laterRows(DataModule& d)
{
    QSqlQuery q(d.db());
    if (!q.exec(QStringLiteral("select count(*) from t_code where F_Name = 'after the backup'")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The server's other databases whose name starts with the name, sorted.
QStringList serverLeftovers(const ConnectionSettings& s, const QString& name)
{
    // Errors come back as list entries, so a comparison with the expected list fails and shows the
    // text.
    PgSwap::Server server;
    if (!server.open(s))
        return {QStringLiteral("cannot open: ") + server.errorString()};
    QSqlQuery q(server.db());
    // starts_with also matches names that extend the live name, such as the live name plus "x".
    // The live database itself is excluded. Sorting by name makes the result comparable with a
    // sorted expected list.
    q.prepare(QStringLiteral(
        "select datname from pg_database where starts_with(datname, :p) and datname <> :n order by datname"));
    q.bindValue(QStringLiteral(":p"), name);
    q.bindValue(QStringLiteral(":n"), name);
    if (!q.exec())
        return {q.lastError().text()};
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Drops every leftover so later rows start clean. A failed open or drop is ignored.
void dropServerLeftovers(const ConnectionSettings& s, const QString& name)
{
    PgSwap::Server server;
    if (!server.open(s))
        return;
    for (const QString& db : serverLeftovers(s, name))
        server.drop(db);
}

// Hidden files in the folder, sorted.
QStringList hiddenFiles(const QString& folder)
{
    // QDir::Hidden adds hidden entries to the listing without removing the others, so the regular
    // expression keeps only names starting with a dot.
    QStringList out
        = QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
    out.sort();
    return out;
}

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("leftover");
}

// A database that a run with this tag left: its name, and its record unless
// the run was killed before it wrote one.
void fakeServerLeftover(
    const ConnectionSettings& s, const QString& target, const QString& kind, const QString& state, const QString& tag)
{
    // Opens a session carrying the tag and creates the database under PgSwap's temporary name for
    // target, kind and tag. An empty state writes no record, as for a run killed before writing
    // one.
    PgSwap::Server fake;
    QVERIFY2(fake.open(s, tag), qPrintable(fake.errorString()));
    const QString name = PgSwap::tempName(target, kind, tag);
    QVERIFY2(fake.createDatabase(name), qPrintable(fake.errorString()));
    if (!state.isEmpty())
        QVERIFY2(fake.mark(name, kind, state, target), qPrintable(fake.errorString()));
}

// The pid in base 36, the host key and the random part, joined by underscores. For example, pid
// 1000 becomes "rs" (27×36+28), giving "rs_<host>_live".
QString tagOf(qint64 pid, const QString& hostKey, const QString& random)
{
    return QStringLiteral("%1_%2_%3").arg(QString::number(pid, 36), hostKey, random);
}
} // namespace

class TestRestoreKill : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void restoreKilledAtEachStep_data();
    void restoreKilledAtEachStep();
    void swapInProgressIsWaitedFor();
    void unfinishedCopyNeverSwappedIn();
    void backupPrivateFromFirstByte();
    void deadRunsFilesRemoved_data();
    void deadRunsFilesRemoved();
    void deadRunsDatabasesDropped_data();
    void deadRunsDatabasesDropped();

private:
    // A sleeping process whose pid is alive. File names built with it belong to a run still going,
    // and those files must be kept.
    QProcess m_liveRun;
};

// Runs after each test row and kills the 60-second sleep if it is still there.
void TestRestoreKill::cleanup()
{
    if (m_liveRun.state() != QProcess::NotRunning) {
        m_liveRun.kill();
        m_liveRun.waitForFinished();
    }
}

// On the server, restored turns true once the live database has been renamed aside, and on SQLite
// once the live file is replaced. repaired is true only from "closed" through "asidemarked".
void TestRestoreKill::restoreKilledAtEachStep_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("restored"); // the next login finds the restored data
    QTest::addColumn<bool>("repaired"); // and says it put the database right
    // The server: copy made, filled, recorded complete; the live database shut,
    // its sessions ended, renamed aside, the aside recorded; the copy renamed in,
    // connected, its record cleared (the aside still there).
    QTest::newRow("pg: copy created") << "pg"
                                      << "restore:created" << false << false;
    QTest::newRow("pg: copy filled, not yet complete") << "pg"
                                                       << "restore:filled" << false << false;
    QTest::newRow("pg: copy recorded complete") << "pg"
                                                << "restore:marked" << false << false;
    QTest::newRow("pg: live database shut") << "pg"
                                            << "restore:closed" << false << true;
    QTest::newRow("pg: sessions ended") << "pg"
                                        << "restore:ended" << false << true;
    QTest::newRow("pg: live database renamed aside") << "pg"
                                                     << "restore:aside" << true << true;
    QTest::newRow("pg: aside recorded") << "pg"
                                        << "restore:asidemarked" << true << true;
    QTest::newRow("pg: copy renamed in") << "pg"
                                         << "restore:swapped" << true << false;
    QTest::newRow("pg: connected again") << "pg"
                                         << "restore:connected" << true << false;
    QTest::newRow("pg: record cleared, aside not dropped") << "pg"
                                                           << "restore:unmarked" << true << false;
    // The embedded file: copied beside, checked, copied into the live file.
    QTest::newRow("sqlite: copy made") << "sqlite"
                                       << "restore:copied" << false << false;
    QTest::newRow("sqlite: copy checked") << "sqlite"
                                          << "restore:checked" << false << false;
    QTest::newRow("sqlite: live file replaced") << "sqlite"
                                                << "restore:replaced" << true << false;
}

void TestRestoreKill::restoreKilledAtEachStep()
{
    QFETCH(QString, backend);
    QFETCH(QString, point);
    QFETCH(bool, restored);
    QFETCH(bool, repaired);
    // The row's backend must be the one this test run uses.
    if ((backend == QLatin1String("pg")) != TestDatabase::wantPostgres())
        QSKIP("a step of the other database kind");
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    DataModule& d = tdb.dataModule();
    const QString file = QDir(tdb.dir()).filePath(QStringLiteral("dp.back"));
    QString error;
    // The backup is taken before the later row is inserted, so a restore removes that row.
    QVERIFY2(BackupEngine::write(tdb.settings(), file, &error), qPrintable(error));
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('after the backup', 'x')")));
    QCOMPARE(laterRows(d), 1);
    const QString config = tdb.configPath();
    // This session is closed so the child process's restore is not held up by it.
    d.disconnect();

    // The child inherits umask 022, which would leave new files readable by others. The 0600 check
    // below therefore shows that the program narrows the mode itself.
    const mode_t umaskBefore = ::umask(022);
    const Child killed = runCli(config, {QStringLiteral("restore"), file, QStringLiteral("--yes")}, point);
    ::umask(umaskBefore);
    QVERIFY2(
        killed.status == crashedStatus, qPrintable(QStringLiteral("exit %1: %2").arg(killed.status).arg(killed.err)));
    // Exactly one hidden file is left.
    if (!tdb.isPostgres()) {
        // The checked copy beside the database is left, and was never readable to others.
        const QStringList temps = hiddenFiles(tdb.dir());
        QCOMPARE(temps.size(), 1);
        QCOMPARE(PrivateFiles::mode(QDir(tdb.dir()).filePath(temps.first())), 0600);
    }

    // The next login of any program: the old data or the restored data.
    ScriptedMessenger messenger;
    DataModule next;
    QVERIFY2(next.connect(tdb.settings()), qPrintable(next.errorString()));
    QCOMPARE(laterRows(next), restored ? 0 : 1);
    QCOMPARE(messenger.count(), repaired ? 1 : 0);
    if (repaired) {
        QVERIFY(messenger.texts().first().contains(tdb.settings().database));
        QCOMPARE(next.notice(), messenger.texts().first());
    }
    // The database is whole for every program, the CLI's login included.
    const Child stock = runCli(config, {QStringLiteral("options")});
    QVERIFY2(stock.status == 0, qPrintable(stock.err));

    // A second restore works and takes away what the killed one left.
    QVERIFY(next.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('after the backup', 'x')")));
    // Restores in this process through the already repaired connection.
    const RestoreEngine::Result again = RestoreEngine::run(next, file);
    QVERIFY2(again.outcome == RestoreEngine::Outcome::Restored, qPrintable(again.error));
    QVERIFY(next.connected());
    QCOMPARE(laterRows(next), 0);
    // Leftovers are listed and then dropped before the comparison, so a failing row does not leave
    // databases behind for later rows.
    if (tdb.isPostgres()) {
        const QStringList left = serverLeftovers(tdb.settings(), tdb.settings().database);
        dropServerLeftovers(tdb.settings(), tdb.settings().database);
        QCOMPARE(left, QStringList());
    } else {
        QCOMPARE(hiddenFiles(tdb.dir()), QStringList());
    }
    next.disconnect();
}

void TestRestoreKill::swapInProgressIsWaitedFor()
{
    if (!TestDatabase::wantPostgres())
        QSKIP("the server's swap only");
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const ConnectionSettings s = tdb.settings();
    tdb.dataModule().disconnect();
    // A run still going has renamed the live database aside: its session is
    // on the server and its process alive (this one).
    const QString tag = tagOf(RunMark::pid(), RunMark::hostKey(), QStringLiteral("live"));
    PgSwap::Server live;
    QVERIFY2(live.open(s, tag), qPrintable(live.errorString()));
    const QString aside = PgSwap::tempName(s.database, PgSwap::aside(), tag);
    // Connections are refused and the database renamed, in the same order a restore takes these
    // steps.
    QVERIFY(live.allowConnections(s.database, false));
    QVERIFY2(live.rename(s.database, aside), qPrintable(live.errorString()));
    QVERIFY(live.mark(aside, PgSwap::aside(), QStringLiteral("aside"), s.database));

    PgSwap::Server other;
    QVERIFY(other.open(s));
    QString message;
    // A live run's aside is not touched. The result is Busy, and the message names that run's pid.
    QCOMPARE(other.repair(s.database, &message, 500), PgSwap::Server::Repair::Busy);
    QVERIFY2(message.contains(QString::number(RunMark::pid())), qPrintable(message));
    QCOMPARE(serverLeftovers(s, s.database), QStringList {aside});
    ScriptedMessenger messenger;
    DataModule d;
    // Login is refused while the run lives, and the error names the same pid.
    QVERIFY(!d.connect(s));
    QVERIFY2(d.errorString().contains(QString::number(RunMark::pid())), qPrintable(d.errorString()));

    // Once the run is gone, the next login puts the old data back.
    live.close();
    QVERIFY2(d.connect(s), qPrintable(d.errorString()));
    QCOMPARE(serverLeftovers(s, s.database), QStringList());
    QCOMPARE(messenger.count(), 1);
}

void TestRestoreKill::unfinishedCopyNeverSwappedIn()
{
    if (!TestDatabase::wantPostgres())
        QSKIP("the server's swap only");
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const ConnectionSettings s = tdb.settings();
    QVERIFY(tdb.dataModule().ExecSql(
        QStringLiteral("insert into t_code (F_Name, F_type) values ('after the backup', 'x')")));
    tdb.dataModule().disconnect();
    // A killed run whose copy was never recorded complete, with the live
    // database already renamed aside (its own record not yet written).
    const QString tag = tagOf(deadPid(), RunMark::hostKey(), QStringLiteral("u1"));
    {
        PgSwap::Server run;
        QVERIFY(run.open(s, tag));
        const QString copy = PgSwap::tempName(s.database, PgSwap::restoreCopy(), tag);
        QVERIFY(run.createDatabase(copy));
        // The copy stays "filling" and is never marked complete, so the login must put the aside
        // back rather than swap the copy in. laterRows of 1 shows the old data.
        QVERIFY(run.mark(copy, PgSwap::restoreCopy(), QStringLiteral("filling"), s.database));
        QVERIFY(run.allowConnections(s.database, false));
        QVERIFY2(
            run.rename(s.database, PgSwap::tempName(s.database, PgSwap::aside(), tag)), qPrintable(run.errorString()));
    }
    ScriptedMessenger messenger;
    DataModule d;
    QVERIFY2(d.connect(s), qPrintable(d.errorString()));
    QCOMPARE(laterRows(d), 1);
    QCOMPARE(messenger.count(), 1);
    // The unfinished copy goes with the next backup.
    d.disconnect();
    QString error;
    // The next backup drops the unfinished copy.
    QVERIFY2(BackupEngine::write(s, QDir(tdb.dir()).filePath(QStringLiteral("dp.back")), &error), qPrintable(error));
    QCOMPARE(serverLeftovers(s, s.database), QStringList());
}

void TestRestoreKill::backupPrivateFromFirstByte()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // With umask 022, the run is killed at "backup:written".
    const mode_t previous = ::umask(022);
    const QString folder = QDir(tdb.dir()).filePath(QStringLiteral("bak"));
    QVERIFY(QDir().mkpath(folder));
    // Killed once its copy is written: the copy was owner-only all along.
    const Child killed = runCli(tdb.configPath(), {QStringLiteral("backup"), folder, QStringLiteral("--yes")},
        QStringLiteral("backup:written"));
    ::umask(previous);
    QVERIFY2(killed.status == crashedStatus, qPrintable(killed.err));
    const QStringList temps = hiddenFiles(folder);
    QCOMPARE(temps.size(), 1);
    QCOMPARE(PrivateFiles::mode(QDir(folder).filePath(temps.first())), 0600);
    ::umask(022);
    const QString file = QDir(folder).filePath(QStringLiteral("dp.back"));
    QString error;
    // A full backup under the same umask must be 0600 and must take away the killed run's hidden
    // copy, leaving only dp.back.
    const bool written = BackupEngine::write(tdb.settings(), file, &error);
    ::umask(previous);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(PrivateFiles::mode(file), 0600);
    // The killed run's copy went with the next backup.
    QCOMPARE(hiddenFiles(folder), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList {QStringLiteral("dp.back")});
}

void TestRestoreKill::deadRunsFilesRemoved_data()
{
    QTest::addColumn<QString>("run"); // what runs next: backup, restore, setup
    QTest::newRow("the next backup") << "backup";
    QTest::newRow("the next restore") << "restore";
    QTest::newRow("the next setup") << "setup";
}

void TestRestoreKill::deadRunsFilesRemoved()
{
    QFETCH(QString, run);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const QString backupFile = QDir(tdb.dir()).filePath(QStringLiteral("bak/dp.back"));
    QVERIFY(QDir().mkpath(QFileInfo(backupFile).path()));
    QString error;
    QVERIFY2(BackupEngine::write(tdb.settings(), backupFile, &error), qPrintable(error));
    // The backup file written above is also the source for the "restore" row.
    if (run != QLatin1String("backup") && tdb.isPostgres())
        QSKIP("the server's restore and setup make no files");
    // Backups leave theirs beside the backup, restores and setups beside the database.
    const QString folder = run == QLatin1String("backup") ? QFileInfo(backupFile).path() : tdb.dir();
    const QString setupTarget = QDir(tdb.dir()).filePath(QStringLiteral("second.db"));
    const QString beside = run == QLatin1String("setup") ? setupTarget
        : run == QLatin1String("backup")                 ? backupFile
                                                         : tdb.settings().sqlitePath;
    const QString hk = RunMark::hostKey();
    // A host key different from this machine's, whichever of the two that is.
    const QString otherHost = hk == QLatin1String("zzzzzz") ? QStringLiteral("yyyyyy") : QStringLiteral("zzzzzz");
    m_liveRun.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(m_liveRun.waitForStarted());
    const qint64 dead = deadPid();
    // A dot plus the file's name, for example ".dp.back".
    const QString base = QLatin1Char('.') + QFileInfo(beside).fileName();
    // This host and a dead pid: temporary, WAL and journal files of killed runs, all of which must
    // go.
    const QStringList gone {base + QStringLiteral(".new-%1-%2-a1").arg(hk).arg(dead),
        base + QStringLiteral(".restore-%1-%2-a2").arg(hk).arg(dead),
        base + QStringLiteral(".restore-%1-%2-a2-wal").arg(hk).arg(dead),
        base + QStringLiteral(".setup-%1-%2-a3-journal").arg(hk).arg(dead)};
    // Kept: a live pid, another host's run, and a hidden file that does not follow the naming
    // pattern.
    const QStringList kept {base + QStringLiteral(".restore-%1-%2-a4").arg(hk).arg(m_liveRun.processId()),
        base + QStringLiteral(".new-%1-%2-a5").arg(otherHost).arg(dead), QStringLiteral(".hidden-of-the-user")};
    for (const QString& f : gone + kept)
        touch(QDir(folder).filePath(f));

    if (run == QLatin1String("backup")) {
        QVERIFY2(BackupEngine::write(tdb.settings(), backupFile, &error), qPrintable(error));
    } else if (run == QLatin1String("restore")) {
        const RestoreEngine::Result r = RestoreEngine::run(tdb.dataModule(), backupFile);
        QVERIFY2(r.outcome == RestoreEngine::Outcome::Restored, qPrintable(r.error));
    } else {
        ConnectionSettings s = tdb.settings();
        s.sqlitePath = setupTarget;
        DatabaseSetup setup;
        QVERIFY2(setup.create(s, DatabaseSetup::Options()), qPrintable(setup.errorString()));
        // The new database file is owner-only.
        QCOMPARE(PrivateFiles::mode(setupTarget), 0600);
    }
    // Only the kept names may remain.
    QStringList want = kept;
    want.sort();
    QCOMPARE(hiddenFiles(folder), want);
}

void TestRestoreKill::deadRunsDatabasesDropped_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("the next backup") << "backup";
    QTest::newRow("the next restore") << "restore";
    QTest::newRow("the next setup") << "setup";
}

void TestRestoreKill::deadRunsDatabasesDropped()
{
    QFETCH(QString, run);
    if (!TestDatabase::wantPostgres())
        QSKIP("the server's databases only");
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const QString file = QDir(tdb.dir()).filePath(QStringLiteral("dp.back"));
    QString error;
    QVERIFY2(BackupEngine::write(tdb.settings(), file, &error), qPrintable(error));
    ConnectionSettings s = tdb.settings();
    // The "setup" row targets a new name, so setup creates a fresh database, which is dropped at
    // the end.
    if (run == QLatin1String("setup"))
        s.database += QStringLiteral("s");
    const QString target = s.database;
    const QString hk = RunMark::hostKey();
    const qint64 dead = deadPid();
    const QString deadTag = tagOf(dead, hk, QStringLiteral("d1"));
    const QString liveTag = tagOf(RunMark::pid(), hk, QStringLiteral("l1"));
    // Killed runs: a copy killed before its record, one being filled, an aside.
    fakeServerLeftover(s, target, PgSwap::restoreCopy(), QString(), tagOf(dead, hk, QStringLiteral("d0")));
    fakeServerLeftover(s, target, PgSwap::setupCopy(), QStringLiteral("filling"), deadTag);
    // No aside for the "setup" row, whose target has no live database to put aside.
    if (run != QLatin1String("setup"))
        fakeServerLeftover(s, target, PgSwap::aside(), QStringLiteral("aside"), tagOf(dead, hk, QStringLiteral("d2")));
    // A run still going (its session open, its process this one) and a killed
    // run of another database: both stay.
    fakeServerLeftover(s, target, PgSwap::restoreCopy(), QStringLiteral("filling"), liveTag);
    // The session stays open under liveTag with this process's pid, so the run looks alive and its
    // copy must stay.
    PgSwap::Server liveRun;
    QVERIFY(liveRun.open(s, liveTag));
    // Belongs to a database whose name only begins with the target's, so it is listed but must be
    // kept.
    fakeServerLeftover(s, target + QStringLiteral("x"), PgSwap::restoreCopy(), QStringLiteral("filling"), deadTag);
    const QStringList kept {PgSwap::tempName(target, PgSwap::restoreCopy(), liveTag),
        PgSwap::tempName(target + QStringLiteral("x"), PgSwap::restoreCopy(), deadTag)};

    if (run == QLatin1String("backup")) {
        QVERIFY2(BackupEngine::write(tdb.settings(), file, &error), qPrintable(error));
    } else if (run == QLatin1String("restore")) {
        const RestoreEngine::Result r = RestoreEngine::run(tdb.dataModule(), file);
        QVERIFY2(r.outcome == RestoreEngine::Outcome::Restored, qPrintable(r.error));
    } else {
        DatabaseSetup setup;
        QVERIFY2(setup.create(s, DatabaseSetup::Options()), qPrintable(setup.errorString()));
    }
    // Listed before the live session closes and the cleanup drops everything.
    QStringList left = serverLeftovers(s, target);
    liveRun.close();
    dropServerLeftovers(s, target);
    // Drops the database that setup created.
    if (run == QLatin1String("setup")) {
        PgSwap::Server server;
        QVERIFY(server.open(s));
        QVERIFY(server.drop(target));
    }
    QStringList want = kept;
    want.sort();
    QCOMPARE(left, want);
}

QTEST_GUILESS_MAIN(TestRestoreKill)
#include "tst_restorekill.moc"
