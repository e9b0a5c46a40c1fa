/*
 * Checks how AppPaths decides where the configuration, the database and the shipped files live,
 * using a machine built in a temporary folder. Table-driven cases create a program folder with or
 * without share/kelmora and a Config.ini beside it, plus an optional --config argument and
 * KELMORA_CONFIG value, then compare every resolved path with the expected one. Other cases check
 * that two users get separate files, that Environment::current reads the XDG and KELMORA_CONFIG
 * variables, and how --config is parsed. A last case checks that the program's start-up and the
 * CLI pick the same Config.ini.
 */
#include "app/apppaths.h"
#include "app/startup.h"
#include "cli/cliapp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A machine in a temporary folder: an installation prefix (bin/ and, when
// installed, share/kelmora/) and a user's home.
class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void twoUsersGetTheirOwnFiles();
    void environmentFollowsXdg();
    void configArgument_data();
    void configArgument();
    void programsAgree_data();
    void programsAgree();

private:
    static QString expand(QString text, const QTemporaryDir& dir);
};

// Replaces the placeholders with paths under the temporary folder, so the data rows can name paths
// before the folder exists. An empty string stays empty, which the rows use for an unset argument
// or variable.
QString TestAppPaths::expand(QString text, const QTemporaryDir& dir)
{
    text.replace(QStringLiteral("@bin"), dir.filePath(QStringLiteral("prefix/bin")));
    text.replace(QStringLiteral("@share"), dir.filePath(QStringLiteral("prefix/share/kelmora")));
    text.replace(QStringLiteral("@conf"), dir.filePath(QStringLiteral("home/.config")));
    text.replace(QStringLiteral("@data"), dir.filePath(QStringLiteral("home/.local/share")));
    text.replace(QStringLiteral("@tmp"), dir.path());
    return text;
}

void TestAppPaths::resolve_data()
{
    // The first four columns describe the machine and the command line; the last four are what
    // resolve must decide.
    QTest::addColumn<bool>("installedLayout"); // share/kelmora beside bin/
    QTest::addColumn<bool>("configBeside"); // a Config.ini in bin/
    QTest::addColumn<QString>("argument"); // --config
    QTest::addColumn<QString>("variable"); // KELMORA_CONFIG
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("configFile");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("shareDir");

    // A build tree: no share/kelmora, Config.ini beside the program whether or not it is there yet.
    QTest::newRow("build tree, no Config.ini") << false << false << ""
                                               << "" << false << "@bin/Config.ini"
                                               << "klSQLdept"
                                               << "@bin";
    // A Config.ini that already exists changes nothing in a build tree; the same path is chosen as
    // in the row before.
    QTest::newRow("build tree, Config.ini") << false << true << ""
                                            << "" << false << "@bin/Config.ini"
                                            << "klSQLdept"
                                            << "@bin";
    // --config moves only the configuration file; the shipped files are still read from bin/.
    QTest::newRow("build tree, --config") << false << false << "@tmp/x/k.ini"
                                          << "" << false << "@tmp/x/k.ini"
                                          << "klSQLdept"
                                          << "@bin";
    QTest::newRow("build tree, KELMORA_CONFIG") << false << false << ""
                                                << "@tmp/y.ini" << false << "@tmp/y.ini"
                                                << "klSQLdept"
                                                << "@bin";
    // When both are given, the argument wins over the variable.
    QTest::newRow("--config before KELMORA_CONFIG") << false << false << "@tmp/a.ini"
                                                    << "@tmp/b.ini" << false << "@tmp/a.ini"
                                                    << "klSQLdept"
                                                    << "@bin";
    // Installed: the user's own files, the read-only files from share/kelmora.
    QTest::newRow("installed") << true << false << ""
                               << "" << true << "@conf/Kelmora/Config.ini"
                               << "@data/Kelmora/kelmora.db"
                               << "@share";
    // A Config.ini beside the program makes even an installed layout portable, while the shipped
    // files still come from share/kelmora.
    QTest::newRow("installed, Config.ini beside: portable") << true << true << ""
                                                            << "" << false << "@bin/Config.ini"
                                                            << "klSQLdept"
                                                            << "@share";
    // A configuration outside the user's own folder also makes the run portable, with the same
    // database name as the build tree.
    QTest::newRow("installed, --config elsewhere: portable") << true << false << "@tmp/srv/Config.ini"
                                                             << "" << false << "@tmp/srv/Config.ini"
                                                             << "klSQLdept"
                                                             << "@share";
    QTest::newRow("installed, KELMORA_CONFIG elsewhere: portable")
        << true << false << ""
        << "@tmp/srv/Config.ini" << false << "@tmp/srv/Config.ini"
        << "klSQLdept"
        << "@share";
    // How the program starts the setup: --config naming the user's own file.
    QTest::newRow("installed, --config the user's file") << true << false << "@conf/Kelmora/../Kelmora/Config.ini"
                                                         << "" << true << "@conf/Kelmora/Config.ini"
                                                         << "@data/Kelmora/kelmora.db"
                                                         << "@share";
}

void TestAppPaths::resolve()
{
    QFETCH(bool, installedLayout);
    QFETCH(bool, configBeside);
    QFETCH(QString, argument);
    QFETCH(QString, variable);
    QFETCH(bool, installed);
    QFETCH(QString, configFile);
    QFETCH(QString, database);
    QFETCH(QString, shareDir);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefix/bin"))));
    if (installedLayout)
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefix/share/kelmora"))));
    // Opening for writing creates an empty file; only its existence matters here.
    if (configBeside) {
        QFile f(dir.filePath(QStringLiteral("prefix/bin/Config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The environment is filled in by hand, so the real home folders and variables of the machine
    // running the test play no part.
    AppPaths::Environment env;
    env.programDir = dir.filePath(QStringLiteral("prefix/bin"));
    env.configArgument = expand(argument, dir);
    env.configVariable = expand(variable, dir);
    env.configHome = dir.filePath(QStringLiteral("home/.config"));
    env.dataHome = dir.filePath(QStringLiteral("home/.local/share"));

    const AppPaths::Paths p = AppPaths::resolve(env);
    QCOMPARE(p.mode == AppPaths::Mode::Installed, installed);
    QCOMPARE(p.configFile, expand(configFile, dir));
    QCOMPARE(p.defaultDatabase, expand(database, dir));
    QCOMPARE(p.shareDir, expand(shareDir, dir));
    // The template, help and sample folders all follow shareDir; in a build tree, for example,
    // templates are looked for in bin/Qr.
    QCOMPARE(p.templateDir, expand(shareDir + QStringLiteral("/Qr"), dir));
    QCOMPARE(p.helpDir, expand(shareDir + QStringLiteral("/help"), dir));
    QCOMPARE(p.sampleDir, expand(shareDir, dir));
    // Saved templates are the user's in both modes.
    QCOMPARE(p.userTemplateDir, expand(QStringLiteral("@data/Kelmora/Qr"), dir));
    // Deciding writes nothing.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("home"))));
}

// Two users run the same installed program and differ only in their home folders.
void TestAppPaths::twoUsersGetTheirOwnFiles()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("usr/bin"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("usr/share/kelmora"))));
    AppPaths::Environment a;
    a.programDir = dir.filePath(QStringLiteral("usr/bin"));
    // Copied before the homes are set, so both environments share the program folder and nothing
    // else.
    AppPaths::Environment b = a;
    a.configHome = dir.filePath(QStringLiteral("home/ann/.config"));
    a.dataHome = dir.filePath(QStringLiteral("home/ann/.local/share"));
    b.configHome = dir.filePath(QStringLiteral("home/bo/.config"));
    b.dataHome = dir.filePath(QStringLiteral("home/bo/.local/share"));
    const AppPaths::Paths pa = AppPaths::resolve(a);
    const AppPaths::Paths pb = AppPaths::resolve(b);
    QVERIFY(pa.configFile.startsWith(dir.filePath(QStringLiteral("home/ann/"))));
    QVERIFY(pb.configFile.startsWith(dir.filePath(QStringLiteral("home/bo/"))));
    QVERIFY(pa.defaultDatabase.startsWith(dir.filePath(QStringLiteral("home/ann/"))));
    QVERIFY(pb.defaultDatabase.startsWith(dir.filePath(QStringLiteral("home/bo/"))));
    // Templates come from the shared share/kelmora, so both users resolve the same folder.
    QCOMPARE(pa.templateDir, pb.templateDir); // the shipped files are shared
}

void TestAppPaths::environmentFollowsXdg()
{
    QTemporaryDir dir;
    // The variables are saved first so the real environment can be restored for the tests that
    // follow.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldVar = qgetenv("KELMORA_CONFIG");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("c")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("d")).toUtf8());
    qputenv("KELMORA_CONFIG", dir.filePath(QStringLiteral("v.ini")).toUtf8());
    // Environment::current takes the argument list and the program folder and reads the rest from
    // the process environment.
    const AppPaths::Environment e = AppPaths::Environment::current(
        {QStringLiteral("kelmora"), QStringLiteral("--config=/x/k.ini")}, dir.filePath(QStringLiteral("bin")));
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("KELMORA_CONFIG", oldVar);
    // A variable that was empty or unset before the test ends up unset.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    if (oldVar.isEmpty())
        qunsetenv("KELMORA_CONFIG");
    QCOMPARE(e.configHome, dir.filePath(QStringLiteral("c")));
    QCOMPARE(e.dataHome, dir.filePath(QStringLiteral("d")));
    QCOMPARE(e.configVariable, dir.filePath(QStringLiteral("v.ini")));
    QCOMPARE(e.configArgument, QStringLiteral("/x/k.ini"));
}

void TestAppPaths::configArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // With only the program name in the list there is no option, so the result is empty.
    QTest::newRow("none") << QStringList {QStringLiteral("kelmora")} << "";
    QTest::newRow("--config FILE") << QStringList {QStringLiteral("k"), QStringLiteral("--config"), QStringLiteral("a")}
                                   << "a";
    QTest::newRow("--config=FILE") << QStringList {QStringLiteral("k"), QStringLiteral("--config=b")} << "b";
    // --config as the last argument has no value to take, so the result is empty.
    QTest::newRow("--config without value") << QStringList {QStringLiteral("k"), QStringLiteral("--config")} << "";
    // The program's own name is never an option.
    QTest::newRow("program name") << QStringList {QStringLiteral("--config=x")} << "";
}

void TestAppPaths::configArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // configArgument looks at the argument list alone, without touching the environment.
    QCOMPARE(AppPaths::configArgument(arguments), expected);
}

void TestAppPaths::programsAgree_data()
{
    QTest::addColumn<bool>("installedLayout");
    QTest::addColumn<QString>("configFile");
    QTest::newRow("portable") << false << "@bin/Config.ini";
    QTest::newRow("installed") << true << "@conf/Kelmora/Config.ini";
}

// The program's start-up and kelmora-cli read the same Config.ini.
void TestAppPaths::programsAgree()
{
    QFETCH(bool, installedLayout);
    QFETCH(QString, configFile);
    // Without share/kelmora the layout counts as portable, so both programs must look in bin/;
    // with it, they must look in the user's config folder.
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("prefix/bin"));
    QVERIFY(QDir().mkpath(bin));
    if (installedLayout)
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefix/share/kelmora"))));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldVar = qgetenv("KELMORA_CONFIG");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home/.local/share")).toUtf8());
    // KELMORA_CONFIG is cleared, so only the layout and the XDG folders decide.
    qunsetenv("KELMORA_CONFIG");
    const QString startup = Startup::configPath({QStringLiteral("kelmora")}, bin);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    CliApp cli(out, err);
    // The command needs the database and therefore the Config.ini, which makes the CLI resolve the
    // same path the start-up does.
    const int status = cli.run({QStringLiteral("stock"), QStringLiteral("G1"), QStringLiteral("D1")}, bin);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    // The variable was cleared above, so it is set again only when it had a value before.
    if (!oldVar.isEmpty())
        qputenv("KELMORA_CONFIG", oldVar);
    QCOMPARE(startup, expand(configFile, dir));
    // No Config.ini there: the command names the file it looked for.
    QCOMPARE(status, int(CliApp::DbError));
    QVERIFY2(errText.contains(expand(configFile, dir)), qPrintable(errText));
}

// Runs the tests with a core application and no GUI, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
