// kelmora-test: pg
#include "app/inifile.h"
#include "app/messenger.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Each slot is run by QtTest, with a `_data` slot feeding rows to the slot of the same name;
// `ScriptedMessenger` is created before each `Startup` call so that any message Startup shows can
// be counted.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void configPath_data();
    void configPath();
    void noConfigUsesDefaults();
    void blankDatabaseAsksWithoutConnecting();
    void refusedConnection();
    void connectsAndReportsSplashTexts();
    void setupQuestion_data();
    void setupQuestion();
    void newerDatabaseRefusedWithoutSetup();
};

void TestStartup::configPath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // With no `--config` option, the path is `Config.ini` inside the program directory passed as
    // the second argument, here `/opt/k`.
    QTest::newRow("beside the program") << QStringList({QStringLiteral("kelmora")}) << "/opt/k/Config.ini";
    QTest::newRow("--config FILE") << QStringList(
        {QStringLiteral("kelmora"), QStringLiteral("--config"), QStringLiteral("/tmp/x.ini")})
                                   << "/tmp/x.ini";
    // The `--config=FILE` form must give the same result as the two-argument form.
    QTest::newRow("--config=FILE") << QStringList({QStringLiteral("kelmora"), QStringLiteral("--config=/tmp/y.ini")})
                                   << "/tmp/y.ini";
}

void TestStartup::configPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // Clearing the environment variable keeps a value inherited from the shell from changing the
    // expected path.
    qunsetenv("KELMORA_CONFIG");
    QCOMPARE(Startup::configPath(arguments, QStringLiteral("/opt/k")), expected);
}

void TestStartup::noConfigUsesDefaults()
{
    QTemporaryDir dir;
    ScriptedMessenger messenger;
    DataModule dm;
    QStringList splash;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // `Config.ini` does not exist in the fresh temporary directory, so every connection setting
    // comes from the defaults and the attempt fails.
    QCOMPARE(Startup::connect(dm, path, [&splash](const QString& t) { splash << t; }), Startup::ConnectFailed);
    // The default database is tried (and is not there): klSQLdept beside Config.ini.
    QCOMPARE(dm.databaseName(), QStringLiteral("klSQLdept"));
    // The error string is passed as the failure message so a mismatch shows what was actually
    // reported.
    QVERIFY2(dm.errorString().contains(QStringLiteral("klSQLdept")), qPrintable(dm.errorString()));
    QVERIFY(splash.contains(Startup::connectingText()));
    QVERIFY(!dm.connected());
    QCOMPARE(messenger.count(), 0); // no error detail at start-up
    QVERIFY(!QFile::exists(path)); // the program never writes the DBconn keys
}

void TestStartup::blankDatabaseAsksWithoutConnecting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    {
        IniFile ini(path);
        // A name made only of spaces counts as blank, so connect gives up before trying, which is
        // why the connecting text never reaches the splash list.
        QVERIFY(ini.writeString(QStringLiteral("DBconn"), QStringLiteral("Database"), QStringLiteral("   ")));
    }
    ScriptedMessenger messenger;
    DataModule dm;
    QStringList splash;
    QCOMPARE(Startup::connect(dm, path, [&splash](const QString& t) { splash << t; }), Startup::ConnectFailed);
    QVERIFY(!splash.contains(Startup::connectingText()));
    QVERIFY(!dm.connected());
    QCOMPARE(messenger.count(), 0);
}

void TestStartup::refusedConnection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    {
        IniFile ini(path);
        // Port 1 on the loopback: nothing listens, the connection is refused at once.
        QVERIFY(ini.writeString(QStringLiteral("DBconn"), QStringLiteral("server"), QStringLiteral("127.0.0.1:1")));
        QVERIFY(ini.writeString(QStringLiteral("DBconn"), QStringLiteral("Database"), QStringLiteral("kelmora")));
    }
    ScriptedMessenger messenger;
    DataModule dm;
    // An empty splash callback is passed, so connect must run without anyone to report texts to.
    QCOMPARE(Startup::connect(dm, path, {}), Startup::ConnectFailed);
    QVERIFY(!dm.connected());
    QCOMPARE(messenger.count(), 0);
    // Then the setup question; no answers no.
    QStringList started;
    // The launcher lambda records any program it is asked to start and reports success, so the
    // empty list below proves that refusing the question starts nothing.
    QVERIFY(!Startup::offerSetup(
        [&started](const QString& p, const QStringList&) {
            started << p;
            return true;
        },
        path));
    QCOMPARE(messenger.lastText(), Startup::setupQuestion());
    // The message must be a question, not an error or a notice.
    QCOMPARE(messenger.lastKind(), int(Messenger::Question));
    QVERIFY(started.isEmpty());
}

void TestStartup::connectsAndReportsSplashTexts()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    DataModule dm;
    QStringList splash;
    QCOMPARE(Startup::connect(dm, tdb.configPath(), [&splash](const QString& t) { splash << t; }), Startup::Connected);
    QVERIFY(dm.connected());
    // The order matters: the splash receives exactly these three texts, and no others, on a
    // successful connection.
    QCOMPARE(splash, QStringList({Startup::firstText(), Startup::connectingText(), Startup::connectedText3()}));
    QVERIFY(dm.config());
}

void TestStartup::setupQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("started");
    // The scripted answer decides whether `offerSetup` calls the launcher, and its return value
    // follows that choice.
    QTest::newRow("yes starts the setup program") << int(Messenger::Yes) << true;
    QTest::newRow("no starts nothing") << int(Messenger::No) << false;
}

void TestStartup::setupQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, started);
    ScriptedMessenger messenger;
    messenger.setNextAnswer(answer);
    QStringList programs;
    QList<QStringList> arguments;
    // The space in the path checks that it reaches the setup program as one argument, not split
    // into two.
    const QString config = QStringLiteral("/srv/kelmora/my config.ini");
    const bool result = Startup::offerSetup(
        [&](const QString& p, const QStringList& a) {
            programs << p;
            arguments << a;
            return true;
        },
        config);
    QCOMPARE(result, started);
    // Only the one question is shown, whatever the answer.
    QCOMPARE(messenger.texts(), QStringList({Startup::setupQuestion()}));
    QCOMPARE(programs, started ? QStringList({QStringLiteral("tavrin")}) : QStringList());
    // The setup program writes the Config.ini this program was started with.
    if (started)
        QCOMPARE(arguments, QList<QStringList>({{QStringLiteral("--config"), config}}));
}

void TestStartup::newerDatabaseRefusedWithoutSetup()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Storing a version one above what this program knows makes the database look newer than the
    // program.
    const int newer = Schema::currentVersion() + 1;
    QVERIFY(tdb.connection().exec(
        QStringLiteral("update kelmora_schema set F_Version = :v"), {{QStringLiteral("v"), newer}}));
    ScriptedMessenger messenger;
    DataModule dm;
    // A newer schema gives `SchemaRefused` rather than `ConnectFailed`, and exactly one message
    // naming that version is shown, with no setup offered.
    QCOMPARE(Startup::connect(dm, tdb.configPath(), {}), Startup::SchemaRefused);
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastText(), Schema::newerDatabaseText(newer));
    QVERIFY(!dm.connected());
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
