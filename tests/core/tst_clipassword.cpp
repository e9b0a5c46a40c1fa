// kelmora-test: pg
#include "app/password.h"
#include "app/session.h"
#include "cli/cliapp.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestCliPassword : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        qunsetenv("KELMORA_PASSWORD");
        Session::current() = Session();
    }
    void passwordSources_data();
    void passwordSources();
};

void TestCliPassword::passwordSources_data()
{
    QTest::addColumn<QStringList>("options"); // "@file" stands for the password file
    QTest::addColumn<QByteArray>("fileContent");
    QTest::addColumn<QString>("env"); // empty: not set
    QTest::addColumn<int>("status");
    const QStringList file {QStringLiteral("--password-file"), QStringLiteral("@file")};
    QTest::newRow("none given") << QStringList() << QByteArray() << "" << int(CliApp::Refused);
    QTest::newRow("argument") << QStringList {QStringLiteral("--password"), QStringLiteral("Abc1")} << QByteArray()
                              << "" << int(CliApp::Ok);
    QTest::newRow("file") << file << QByteArray("Abc1\n") << "" << int(CliApp::Ok);
    QTest::newRow("file, wrong") << file << QByteArray("abc1\n") << "" << int(CliApp::Refused);
    QTest::newRow("environment") << QStringList() << QByteArray() << "Abc1" << int(CliApp::Ok);
    QTest::newRow("environment, wrong") << QStringList() << QByteArray() << "nope" << int(CliApp::Refused);
    QTest::newRow("file wins over environment") << file << QByteArray("Abc1") << "nope" << int(CliApp::Ok);
    QTest::newRow("missing file") << QStringList {QStringLiteral("--password-file"), QStringLiteral("/nonexistent/pw")}
                                  << QByteArray() << "Abc1" << int(CliApp::Usage);
    QTest::newRow("argument and file") << (QStringList {QStringLiteral("--password"), QStringLiteral("Abc1")} + file)
                                       << QByteArray("Abc1") << "" << int(CliApp::Usage);
}

void TestCliPassword::passwordSources()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, fileContent);
    QFETCH(QString, env);
    QFETCH(int, status);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.dataModule().ExecSql(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("Abc1"))}}));
    QTemporaryDir dir;
    const QString pw = dir.filePath(QStringLiteral("pw"));
    {
        QFile f(pw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileContent);
    }
    options.replaceInStrings(QStringLiteral("@file"), pw);
    if (!env.isEmpty())
        qputenv("KELMORA_PASSWORD", env.toUtf8());
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int got = app.run(
        QStringList {QStringLiteral("--config"), tdb.configPath()} + options + QStringList {QStringLiteral("options")},
        QString());
    e.flush();
    QVERIFY2(got == status, qPrintable(QStringLiteral("status %1: %2").arg(got).arg(err)));
}

QTEST_GUILESS_MAIN(TestCliPassword)
#include "tst_clipassword.moc"
