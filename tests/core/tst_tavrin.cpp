// kelmora-test: pg
#include "app/inifile.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "data/connectionsettings.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "reports/reportregistry.h"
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
#include <unistd.h>

// Runs the tavrin setup program as a child process and checks the database and Config.ini it
// leaves behind. The cases cover demo data, refusal to overwrite without --force, failures that
// leave no files, password sources and file permissions, and recovery after a crash at a named
// point. The database tests work on either the embedded file or a PostgreSQL server, as
// TestDatabase chooses.
class TestTavrin : public QObject
{
    Q_OBJECT
private slots:
    void createsDatabaseAndConfig();
    void demoDocuments();
    void refusesExistingWithoutForce();
    void readOnlyFolderLeavesNothing();
    void embeddedPathDatabase();
    void privateConfigAndPasswordSources_data();
    void privateConfigAndPasswordSources();
    void configAloneOpensTheDialog();
    void killedSetupBlocksNoRerun_data();
    void killedSetupBlocksNoRerun();

private:
    int run(const QStringList& args, QString* err = nullptr, const QProcessEnvironment& env = {});
    QStringList backendArgs(const ConnectionSettings& s) const;
    void dropIfPostgres(const ConnectionSettings& s);
    // What a killed run may have left: the server's databases named after the
    // database, or hidden files beside the embedded one.
    QStringList leftovers(const ConnectionSettings& s) const;
};

// Embedded backend: returns the hidden files in the database file's folder. PostgreSQL: connects
// to the postgres database and lists databases whose names start with the tested name but are not
// that name. A connection or query error is returned as the only entry, so the caller's comparison
// with an empty list fails and shows it.
QStringList TestTavrin::leftovers(const ConnectionSettings& s) const
{
    QStringList out;
    if (!s.isPostgres()) {
        // QDir::Hidden brings dot files into the listing, and the pattern keeps only names that
        // start with a dot.
        out = QFileInfo(s.sqlitePath)
                  .dir()
                  .entryList(QDir::Files | QDir::Hidden)
                  .filter(QRegularExpression(QStringLiteral("^\\.")));
        return out;
    }
    ConnectionSettings admin = s;
    admin.database = QStringLiteral("postgres");
    Connection a;
    if (!a.open(admin))
        return {a.errorString()};
    QSqlQuery q(a.db());
    // The tested database itself is left out because it is expected to exist.
    q.prepare(QStringLiteral("select datname from pg_database where starts_with(datname, :p) and datname <> :n"));
    q.bindValue(QStringLiteral(":p"), s.database);
    q.bindValue(QStringLiteral(":n"), s.database);
    if (!q.exec())
        return {q.lastError().text()};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Starts tavrin from the build's bin folder, waits up to two minutes and returns its exit code. An
// empty env keeps the inherited environment. stderr is copied to err only when the process
// finished in time.
int TestTavrin::run(const QStringList& args, QString* err, const QProcessEnvironment& env)
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(KELMORA_BIN_DIR "/tavrin"));
    p.setArguments(args);
    p.start();
    if (!p.waitForFinished(120000))
        return -1;
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    // A timeout or crash gives -1, which matches none of the exit codes the tests expect: 0, 1 or
    // 86.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList TestTavrin::backendArgs(const ConnectionSettings& s) const
{
    // PostgreSQL runs get --server host:port, --user and --database; embedded runs get only
    // --database.
    if (s.isPostgres())
        return {QStringLiteral("--server"), s.host + QLatin1Char(':') + QString::number(s.port),
            QStringLiteral("--user"), s.user, QStringLiteral("--database"), s.database};
    return {QStringLiteral("--database"), s.database};
}

// Drops the test's server database from the postgres database, with FORCE ending other sessions on
// it; errors are ignored. The embedded file goes away with its temporary folder.
void TestTavrin::dropIfPostgres(const ConnectionSettings& s)
{
    if (!s.isPostgres())
        return;
    ConnectionSettings admin = s;
    admin.database = QStringLiteral("postgres");
    Connection a;
    if (a.open(admin))
        a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
}

void TestTavrin::createsDatabaseAndConfig()
{
    // Without KELMORA_TEST_PG, a PostgreSQL run goes through KELMORA_SKIP_OR_FAIL instead of
    // running.
    if (TestDatabase::wantPostgres() && qEnvironmentVariableIsEmpty("KELMORA_TEST_PG"))
        KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG is not set"));
    QTemporaryDir dir;
    // Config.ini lies in a subfolder k that the test does not create itself.
    const QString cfg = dir.filePath(QStringLiteral("k/Config.ini"));
    const ConnectionSettings want = TestDatabase::freshSettings(dir.filePath(QStringLiteral("k")));
    QString err;
    QCOMPARE(run(QStringList {QStringLiteral("--config"), cfg, QStringLiteral("--demo")} + backendArgs(want), &err), 0);
    const IniFile ini(cfg);
    QVERIFY(ini.exists());
    // The settings are rebuilt from what tavrin wrote, so the config must name the backend that
    // was asked for.
    const ConnectionSettings s = ConnectionSettings::fromIni(ini);
    QCOMPARE(s.isPostgres(), want.isPostgres());
    Connection c;
    QVERIFY2(c.open(s), qPrintable(c.errorString()));
    QSqlQuery q(c.db());
    QVERIFY(q.exec(QStringLiteral("select count(*) from t_goods")));
    QVERIFY(q.next());
    // --demo must leave at least 30 rows in t_goods and in t_begDept, and at least 5 goodtype
    // entries in t_treecode.
    QVERIFY(q.value(0).toInt() >= 30);
    QVERIFY(q.exec(QStringLiteral("select count(*) from t_begDept")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() >= 30);
    QVERIFY(q.exec(QStringLiteral("select count(*) from t_treecode where F_flag = 'goodtype'")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() >= 5);
    // The query and connection are released before dropIfPostgres.
    q.finish();
    c.close();
    dropIfPostgres(s);
}

void TestTavrin::demoDocuments()
{
    if (TestDatabase::wantPostgres() && qEnvironmentVariableIsEmpty("KELMORA_TEST_PG"))
        KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG is not set"));
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("Config.ini"));
    const ConnectionSettings want = TestDatabase::freshSettings(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // KELMORA_TODAY fixes the day tavrin treats as today, so the last document date can be
    // compared exactly.
    env.insert(QStringLiteral("KELMORA_TODAY"), QStringLiteral("2024-03-15"));
    QString err;
    QCOMPARE(
        run(QStringList {QStringLiteral("--config"), cfg, QStringLiteral("--demo")} + backendArgs(want), &err, env), 0);
    const ConnectionSettings s = ConnectionSettings::fromIni(IniFile(cfg));
    {
        Connection c;
        QVERIFY2(c.open(s), qPrintable(c.errorString()));
        QSqlQuery q(c.db());
        // Every kind of document, over the months up to the day the database was made.
        QVERIFY(q.exec(QStringLiteral("select F_Flag, count(*), min(F_MakeDate), max(F_MakeDate), sum(F_CheckFlag) "
                                      "from DepotM group by F_Flag order by F_Flag")));
        QList<int> kinds;
        // first starts at a far-future date, so any real document date is smaller.
        QDate first = QDate(9999, 1, 1), last;
        int audited = 0, documents = 0;
        while (q.next()) {
            kinds << q.value(0).toInt();
            documents += q.value(1).toInt();
            first = qMin(first, Dates::toDate(q.value(2)));
            last = qMax(last, Dates::toDate(q.value(3)));
            audited += q.value(4).toInt();
        }
        // Thirteen kinds, negative ones included, in the order the query sorts them, so the list
        // comparison is exact.
        QCOMPARE(kinds, (QList<int> {-5, -3, -2, -1, 1, 2, 3, 4, 5, 10, 11, 12, 13}));
        QCOMPARE(last, QDate(2024, 3, 15));
        QVERIFY(first >= QDate(2023, 11, 15) && first < QDate(2024, 1, 1));
        // F_CheckFlag is summed: some documents must be audited, but not all.
        QVERIFY(audited > 0 && audited < documents);
        // Header totals are those of their lines (assembly and dismantling: the components').
        QVERIFY(q.exec(QStringLiteral("select m.F_Code from DepotM m where abs(m.F_TotalPrice - (select "
                                      "sum(d.F_TotalPrice) from DepotD d where d.F_Code = m.F_Code and "
                                      "COALESCE(d.F_flag,0) <> 1)) > 0.005")));
        // A header that differs from its lines by more than 0.005 fails with its code; lines with
        // F_flag 1 are left out of the sum.
        const QString wrongTotal = q.next() ? q.value(0).toString() : QString();
        QVERIFY2(wrongTotal.isEmpty(), qPrintable(wrongTotal));
        // Stocktaking lines hold the counted minus the book quantity.
        QVERIFY(q.exec(QStringLiteral("select count(*) from DepotD d join DepotM m on m.F_Code = d.F_Code where "
                                      "m.F_Flag = 11 and abs(d.F_SJamount - d.F_curAmount - d.F_Amount) > 1e-9")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // No depot ever holds less than nothing.
        Session admin;
        admin.operCode = QStringLiteral("000");
        admin.rPrice = true;
        ReportFilter all;
        all.all = true;
        ReportResult stock;
        // The depotbegtj report runs as operator 000 with price rights over all records; a
        // negative F_end fails and names its F_goodcode.
        QVERIFY2(ReportRegistry::run(QStringLiteral("depotbegtj"), c, admin, SysOptions(), all, stock, &err),
            qPrintable(err));
        QVERIFY(stock.rows.size() > 30);
        for (int i = 0; i < stock.rows.size(); ++i)
            QVERIFY2(stock.value(i, QStringLiteral("F_end")).toDouble() >= 0,
                qPrintable(stock.value(i, QStringLiteral("F_goodcode")).toString()));
        c.close();
    }
    dropIfPostgres(s);
}

void TestTavrin::refusesExistingWithoutForce()
{
    if (TestDatabase::wantPostgres() && qEnvironmentVariableIsEmpty("KELMORA_TEST_PG"))
        KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG is not set"));
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("Config.ini"));
    const ConnectionSettings want = TestDatabase::freshSettings(dir.path());
    // The first run builds a demo database. A second run without --force must exit with 1 and name
    // --force in its message.
    QCOMPARE(run(QStringList {QStringLiteral("--config"), cfg, QStringLiteral("--demo")} + backendArgs(want)), 0);
    QString err;
    QCOMPARE(run(QStringList {QStringLiteral("--config"), cfg} + backendArgs(want), &err), 1);
    QVERIFY(err.contains(QStringLiteral("--force")));
    const ConnectionSettings s = ConnectionSettings::fromIni(IniFile(cfg));
    {
        Connection c;
        QVERIFY(c.open(s));
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("select count(*) from t_goods")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toInt() >= 30); // untouched
    }
    // With --force the database is replaced by an empty one, shown by zero goods.
    QCOMPARE(run(QStringList {QStringLiteral("--config"), cfg, QStringLiteral("--force")} + backendArgs(want)), 0);
    {
        Connection c;
        QVERIFY(c.open(s));
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("select count(*) from t_goods")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0); // a fresh database without the demo
    }
    dropIfPostgres(s);
}

void TestTavrin::readOnlyFolderLeavesNothing()
{
    if (TestDatabase::wantPostgres())
        QSKIP("a folder matters to the embedded database only");
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString ro = dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(ro));
    // The owner may read and enter the folder but not write, so tavrin can create nothing in it.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    QString err;
    QCOMPARE(run({QStringLiteral("--config"), ro + QStringLiteral("/Config.ini"), QStringLiteral("--database"),
                     QStringLiteral("k")},
                 &err),
        1);
    QVERIFY(!err.isEmpty());
    // Write permission is given back so the temporary folder can be deleted.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Hidden files are listed as well, so a partly written temporary file would also fail the
    // test.
    QCOMPARE(QDir(ro).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestTavrin::embeddedPathDatabase()
{
    if (TestDatabase::wantPostgres())
        QSKIP("embedded database only");
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("cfg/Config.ini"));
    const QString db = dir.filePath(QStringLiteral("data/k.db"));
    // A --database value with folders is used as the embedded file's path, and Config.ini records
    // it as sqlitePath.
    QCOMPARE(run({QStringLiteral("--config"), cfg, QStringLiteral("--database"), db}), 0);
    QVERIFY(QFile::exists(db));
    QCOMPARE(ConnectionSettings::fromIni(IniFile(cfg)).sqlitePath, db);
    // A file that is not a database is refused when opened.
    QFile junk(dir.filePath(QStringLiteral("junk.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not a database file; opening must fail and give an error text.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    ConnectionSettings s;
    s.sqlitePath = junk.fileName();
    s.database = junk.fileName();
    Connection c;
    QVERIFY(!c.open(s));
    QVERIFY(!c.errorString().isEmpty());
}

void TestTavrin::privateConfigAndPasswordSources_data()
{
    QTest::addColumn<QStringList>("args"); // "@file" stands for the password file
    QTest::addColumn<QString>("env"); // KELMORA_DB_PASSWORD; empty: not set
    QTest::addColumn<bool>("existing"); // a Config.ini readable by all is there before
    QTest::addColumn<QString>("password");
    QTest::newRow("argument, new file") << QStringList {QStringLiteral("--password"), QStringLiteral("a1")} << ""
                                        << false << "a1";
    QTest::newRow("password file") << QStringList {QStringLiteral("--password-file"), QStringLiteral("@file")} << ""
                                   << false << "from-file";
    // No password argument is given: it comes from KELMORA_DB_PASSWORD, and an existing Config.ini
    // readable by all is rewritten.
    QTest::newRow("environment, rewritten file") << QStringList() << "from-env" << true << "from-env";
}

void TestTavrin::privateConfigAndPasswordSources()
{
    if (TestDatabase::wantPostgres())
        QSKIP("Config.ini and its password are the same for both backends");
    QFETCH(QStringList, args);
    QFETCH(QString, env);
    QFETCH(bool, existing);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("Config.ini"));
    const QString pwFile = dir.filePath(QStringLiteral("pw"));
    {
        QFile f(pwFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The trailing newline must not end up in the password.
        f.write("from-file\n");
    }
    if (existing) {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[config]\nCurOperCode=101\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    args.replaceInStrings(QStringLiteral("@file"), pwFile);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The variable is removed first, so a value in the test runner's own environment cannot reach
    // the rows that do not set it.
    e.remove(QStringLiteral("KELMORA_DB_PASSWORD"));
    if (!env.isEmpty())
        e.insert(QStringLiteral("KELMORA_DB_PASSWORD"), env);
    QString err;
    QCOMPARE(
        run(QStringList {QStringLiteral("--config"), cfg, QStringLiteral("--database"), QStringLiteral("k")} + args,
            &err, e),
        0);
    // Whatever it had before, Config.ini must end with no group or other access, since it holds
    // the password.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(cfg) & others, QFile::Permissions());
    const IniFile ini(cfg);
    QCOMPARE(ini.readString(QStringLiteral("DBconn"), QStringLiteral("password")), password);
    if (existing)
        QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("CurOperCode")), QStringLiteral("101"));
}

void TestTavrin::configAloneOpensTheDialog()
{
    if (TestDatabase::wantPostgres())
        QSKIP("no database is involved");
    // The program starts the setup with --config only: that must ask, not create a default database.
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("Config.ini"));
    // Started directly rather than through run, because the process is expected not to finish.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the dialog open without a display.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(KELMORA_BIN_DIR "/tavrin"), {QStringLiteral("--config"), cfg});
    QVERIFY(p.waitForStarted());
    // If tavrin is still running after 3 seconds, it is taken to be waiting on the dialog; if it
    // exits, its stderr is shown.
    QVERIFY2(!p.waitForFinished(3000), p.readAllStandardError().constData());
    p.kill();
    p.waitForFinished();
    // After the kill the folder must be empty: nothing was written before asking.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestTavrin::killedSetupBlocksNoRerun_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("replacing"); // an existing database, replaced with --force
    QTest::addColumn<bool>("pgOnly");
    QTest::newRow("new database, killed while filling") << "setup:filled" << false << false;
    QTest::newRow("replacing, killed while filling") << "setup:filled" << true << false;
    // Killing after the old database is dropped is only possible on PostgreSQL.
    QTest::newRow("replacing, killed once the old one is dropped") << "setup:dropped" << true << true;
}

void TestTavrin::killedSetupBlocksNoRerun()
{
    QFETCH(QString, point);
    QFETCH(bool, replacing);
    QFETCH(bool, pgOnly);
    if (TestDatabase::wantPostgres() && qEnvironmentVariableIsEmpty("KELMORA_TEST_PG"))
        KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG is not set"));
    if (pgOnly && !TestDatabase::wantPostgres())
        QSKIP("the embedded database is replaced in one rename");
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("Config.ini"));
    const ConnectionSettings want = TestDatabase::freshSettings(dir.path());
    if (replacing)
        QCOMPARE(run(QStringList {QStringLiteral("--config"), cfg, QStringLiteral("--demo")} + backendArgs(want)), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // KELMORA_CRASH_AT names the setup point where tavrin stops; it must then exit with 86.
    env.insert(QStringLiteral("KELMORA_CRASH_AT"), point);
    QStringList args = QStringList {QStringLiteral("--config"), cfg} + backendArgs(want);
    if (replacing)
        args << QStringLiteral("--force");
    QString err;
    QCOMPARE(run(args, &err, env), 86);

    // Returns the t_goods count, or -1 when the database cannot be opened or queried.
    auto goods = [&](const ConnectionSettings& s) {
        Connection c;
        if (!c.open(s))
            return -1;
        QSqlQuery q(c.db());
        return q.exec(QStringLiteral("select count(*) from t_goods")) && q.next() ? q.value(0).toInt() : -1;
    };
    if (point == QLatin1String("setup:dropped")) {
        // The old database is gone and the new one complete: the next login
        // finishes the setup and says so.
        ScriptedMessenger messenger;
        DataModule d;
        QVERIFY2(d.connect(want), qPrintable(d.errorString()));
        d.disconnect();
        QCOMPARE(messenger.count(), 1);
        QCOMPARE(goods(want), 0);
        // Once that login has completed the setup, a plain rerun is refused as for any existing
        // database.
        QCOMPARE(run(QStringList {QStringLiteral("--config"), cfg} + backendArgs(want), &err), 1);
        QVERIFY(err.contains(QStringLiteral("--force")));
    } else {
        // The database is untouched (or still not there), and the rerun does
        // what the killed one did not.
        if (replacing)
            QVERIFY(goods(want) >= 30);
        else
            QCOMPARE(goods(want), -1);
        // A rerun without the crash variable must succeed and leave an empty database.
        QCOMPARE(run(args, &err), 0);
        QCOMPARE(goods(want), 0);
    }
    // The leftovers are compared only after dropIfPostgres, so the database is dropped even when
    // some are found.
    const QStringList left = leftovers(want);
    dropIfPostgres(want);
    QCOMPARE(left, QStringList());
}

// A QCoreApplication is enough here; child processes and SQL need no GUI.
QTEST_GUILESS_MAIN(TestTavrin)
#include "tst_tavrin.moc"
