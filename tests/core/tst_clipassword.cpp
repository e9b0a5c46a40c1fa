// kelmora-test: pg
#include "app/ownpassword.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/session.h"
#include "cli/cliapp.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Tests where the login password of kelmora-cli may come from, and the passwd command changing an
// operator's own password, both in process and through the built program.
class TestCliPassword : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test row, including a row that stopped early: it clears both password
    // variables and resets the global Session, so no password or logged-in operator carries into
    // the next row.
    void cleanup()
    {
        qunsetenv("KELMORA_PASSWORD");
        qunsetenv("KELMORA_NEW_PASSWORD");
        Session::current() = Session();
    }
    void passwordSources_data();
    void passwordSources();
    void changeOwnPassword_data();
    void changeOwnPassword();
    void changeThroughTheProgram();
};

namespace {
// Exit status and trimmed standard output and standard error of one in-process run.
struct PasswdRun
{
    int status;
    QString out, err;
};

// kelmora-cli as the operator with the login password from the environment.
PasswdRun passwdRun(const TestDatabase& tdb, const QString& oper, const QString& password, const QStringList& args,
    const QString& input = {})
{
    // The login password goes into KELMORA_PASSWORD instead of onto the command line, and is
    // removed again below so that a later run cannot log in with it by accident.
    qputenv("KELMORA_PASSWORD", password.toUtf8());
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    // The login options come first, so the command and its own options always follow them.
    const int status
        = app.run(QStringList {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"), oper} + args,
            QString(), input);
    o.flush();
    e.flush();
    qunsetenv("KELMORA_PASSWORD");
    return {status, out.trimmed(), err.trimmed()};
}

bool passwdOperators(TestDatabase& tdb)
{
    // 000 and 001 (role 01 with "更改用户密码") have the password Alt1; 002's role lacks the action.
    Connection& c = tdb.connection();
    // The hash is made once and bound to all three operators, so each starts with the same stored
    // text for Alt1.
    const QString stored = SavePass(QStringLiteral("Alt1"));
    // The && chain stops at the first failing statement. Role 01 is given action 102 and role 02
    // nothing, which the "role without the action" row relies on.
    return c.exec(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
               {{QStringLiteral("p"), stored}})
        && c.exec(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag) values "
                                 "('001', '仓管员', :p, '01', 0), ('002', '临时工', :p, '02', 0)"),
            {{QStringLiteral("p"), stored}})
        && c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '102')"));
}
} // namespace

// Each row gives the login options, the password file's content, the KELMORA_PASSWORD value and
// the expected status; operator 000's password is set to Abc1.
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
    // "Abc1\n" logs in, so the file's trailing newline is not part of the password; "abc1\n" is
    // refused, so case counts.
    QTest::newRow("file") << file << QByteArray("Abc1\n") << "" << int(CliApp::Ok);
    QTest::newRow("file, wrong") << file << QByteArray("abc1\n") << "" << int(CliApp::Refused);
    QTest::newRow("environment") << QStringList() << QByteArray() << "Abc1" << int(CliApp::Ok);
    QTest::newRow("environment, wrong") << QStringList() << QByteArray() << "nope" << int(CliApp::Refused);
    // The file is used even when the environment holds a wrong password, and a file without a
    // final newline works too.
    QTest::newRow("file wins over environment") << file << QByteArray("Abc1") << "nope" << int(CliApp::Ok);
    // A file that cannot be read is a usage error even though the environment holds the right
    // password: the environment is not fallen back on.
    QTest::newRow("missing file") << QStringList {QStringLiteral("--password-file"), QStringLiteral("/nonexistent/pw")}
                                  << QByteArray() << "Abc1" << int(CliApp::Usage);
    // Giving the password both as an argument and as a file is a usage error, not a choice of one
    // of them.
    QTest::newRow("argument and file") << (QStringList {QStringLiteral("--password"), QStringLiteral("Abc1")} + file)
                                       << QByteArray("Abc1") << "" << int(CliApp::Usage);
}

// Sets 000's password to Abc1, always writes the password file (rows that do not name it leave it
// unused), swaps "@file" for its path and sets KELMORA_PASSWORD only for rows that give a value,
// then runs the "options" command after the login options.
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
    // replaceInStrings works on every element, so rows without "@file" pass through unchanged.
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
    // On a mismatch the message carries the status that came back and the standard error text.
    QVERIFY2(got == status, qPrintable(QStringLiteral("status %1: %2").arg(got).arg(err)));
}

// Each row names the operator, the login password, the passwd arguments, where the new password is
// placed, its text, the expected status and the password expected afterwards; all three operators
// start with Alt1.
void TestCliPassword::changeOwnPassword_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("login"); // the password the login is given
    QTest::addColumn<QStringList>("args"); // after "passwd"; "@file" stands for the new-password file
    QTest::addColumn<QString>("source"); // file, env or stdin: where the new text goes
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("newPassword"); // empty: the password stays Alt1
    const QStringList file {QStringLiteral("--new-password-file"), QStringLiteral("@file")};
    QTest::newRow("000 from a file") << "000"
                                     << "Alt1" << file << "file"
                                     << "Neu 1\n"
                                     << int(CliApp::Ok) << "Neu 1";
    QTest::newRow("from the environment") << "001"
                                          << "Alt1" << QStringList() << "env"
                                          << "Neu2" << int(CliApp::Ok) << "Neu2";
    // Only the first line of standard input counts, and its CR LF ending is not part of the
    // password.
    QTest::newRow("from standard input, first line") << "001"
                                                     << "Alt1" << QStringList() << "stdin"
                                                     << "Neu3\r\nrest\n"
                                                     << int(CliApp::Ok) << "Neu3";
    // With "file+env" the file holds Neu4 and KELMORA_NEW_PASSWORD is set to "Wrong", so ending
    // with Neu4 shows that the file is taken before the environment.
    QTest::newRow("file before the environment") << "001"
                                                 << "Alt1" << file << "file+env"
                                                 << "Neu4" << int(CliApp::Ok) << "Neu4";
    // Empty input, input of blanks only and an empty file are all usage errors and change nothing.
    QTest::newRow("nothing given") << "001"
                                   << "Alt1" << QStringList() << "stdin"
                                   << "" << int(CliApp::Usage) << "";
    QTest::newRow("only blanks") << "001"
                                 << "Alt1" << QStringList() << "stdin"
                                 << "   \n"
                                 << int(CliApp::Usage) << "";
    QTest::newRow("empty file") << "001"
                                << "Alt1" << file << "file"
                                << "" << int(CliApp::Usage) << "";
    // A new password on the command line is refused as a usage error, in either spelling, even
    // when a usable new password waits on standard input or in the environment.
    QTest::newRow("on the command line") << "001"
                                         << "Alt1"
                                         << QStringList {QStringLiteral("--new-password"), QStringLiteral("Neu5")}
                                         << "stdin"
                                         << "Neu6" << int(CliApp::Usage) << "";
    QTest::newRow("on the command line with =")
        << "001"
        << "Alt1" << QStringList {QStringLiteral("--new-password=Neu5")} << "env"
        << "Neu6" << int(CliApp::Usage) << "";
    // An unreadable new-password file is a usage error even with a usable value in the
    // environment.
    QTest::newRow("unreadable file") << "001"
                                     << "Alt1"
                                     << QStringList {QStringLiteral("--new-password-file"),
                                            QStringLiteral("/nonexistent/pw")}
                                     << "env"
                                     << "Neu7" << int(CliApp::Usage) << "";
    QTest::newRow("a stray argument") << "001"
                                      << "Alt1" << QStringList {QStringLiteral("Neu8")} << "env"
                                      << "Neu8" << int(CliApp::Usage) << "";
    // "alt1" differs from the stored Alt1 only in case and is refused.
    QTest::newRow("wrong old password") << "001"
                                        << "alt1" << QStringList() << "env"
                                        << "Neu9" << int(CliApp::Refused) << "";
    // 002 logs in with the right password but its role lacks action 102; the error text is checked
    // against Rights::actionText(102) below.
    QTest::newRow("role without the action") << "002"
                                             << "Alt1" << QStringList() << "env"
                                             << "Neu9" << int(CliApp::Refused) << "";
}

void TestCliPassword::changeOwnPassword()
{
    QFETCH(QString, oper);
    QFETCH(QString, login);
    QFETCH(QStringList, args);
    QFETCH(QString, source);
    QFETCH(QString, newText);
    QFETCH(int, status);
    QFETCH(QString, newPassword);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(passwdOperators(tdb));
    QTemporaryDir dir;
    const QString pw = dir.filePath(QStringLiteral("new"));
    // startsWith matches both "file" and "file+env".
    if (source.startsWith(QLatin1String("file"))) {
        QFile f(pw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(newText.toUtf8());
    }
    args.replaceInStrings(QStringLiteral("@file"), pw);
    // endsWith matches both "env" and "file+env"; the latter gets "Wrong", so only the file can
    // supply the expected password.
    if (source.endsWith(QLatin1String("env")))
        qputenv("KELMORA_NEW_PASSWORD", source == QLatin1String("env") ? newText.toUtf8() : QByteArray("Wrong"));
    // The stored text before the run, so that a rejected row can show it unchanged.
    const QString storedBefore = tdb.dataModule().GetSqlStr(
        QStringLiteral("select F_PassWord from OperList where F_Code = :c"), {{QStringLiteral("c"), oper}});
    const PasswdRun r = passwdRun(tdb, oper, login, QStringList {QStringLiteral("passwd")} + args,
        source == QLatin1String("stdin") ? newText : QString());
    // Removed before the logins below, so those runs find no new password in the environment.
    qunsetenv("KELMORA_NEW_PASSWORD");
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    const QString stored = tdb.dataModule().GetSqlStr(
        QStringLiteral("select F_PassWord from OperList where F_Code = :c"), {{QStringLiteral("c"), oper}});
    // A row that expects no new password must leave the stored text as it was, print nothing to
    // standard output and explain itself on standard error.
    if (newPassword.isEmpty()) {
        QCOMPARE(stored, storedBefore);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
        if (oper == QLatin1String("002"))
            QCOMPARE(r.err, Rights::actionText(102));
        return;
    }
    QCOMPARE(r.out, OwnPassword::doneText());
    QVERIFY(!stored.contains(newPassword)); // stored hashed, never as typed
    // The new password logs in, the old one no longer does.
    QCOMPARE(passwdRun(tdb, oper, newPassword, {QStringLiteral("options")}).status, int(CliApp::Ok));
    QCOMPARE(passwdRun(tdb, oper, QStringLiteral("Alt1"), {QStringLiteral("options")}).status, int(CliApp::Refused));
    // The other operators keep theirs.
    const QString otherOper = oper == QLatin1String("000") ? QStringLiteral("001") : QStringLiteral("000");
    QCOMPARE(passwdRun(tdb, otherOper, QStringLiteral("Alt1"), {QStringLiteral("options")}).status, int(CliApp::Ok));
}

// Runs the built kelmora-cli with the old password in its environment and the new one on its
// standard input, then checks its exit status, its message and the stored hash.
void TestCliPassword::changeThroughTheProgram()
{
    // The program reads the new password from its standard input, and the old one
    // only from the environment here: neither is on its command line.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(passwdOperators(tdb));
    const QString program = QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli");
    // Without the built program the test fails here with that message instead of at start.
    QVERIFY2(QFile::exists(program), "build kelmora-cli first");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELMORA_PASSWORD"), QStringLiteral("Alt1"));
    // Removing KELMORA_NEW_PASSWORD leaves standard input as the only source of the new password,
    // even if the test's own environment holds one.
    env.remove(QStringLiteral("KELMORA_NEW_PASSWORD"));
    p.setProcessEnvironment(env);
    p.start(program,
        {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"), QStringLiteral("001"),
            QStringLiteral("passwd")});
    QVERIFY(p.waitForStarted(60000));
    // One line ending in a newline; closing the write channel then lets the program see the end of
    // its input.
    p.write("Neu10\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), OwnPassword::doneText());
    // CheckPass compares the stored text with Neu10, so the test needs no knowledge of the stored
    // form.
    QVERIFY(
        CheckPass(tdb.dataModule().GetSqlStr(QStringLiteral("select F_PassWord from OperList where F_Code = '001'")),
            QStringLiteral("Neu10")));
}

QTEST_GUILESS_MAIN(TestCliPassword)
#include "tst_clipassword.moc"
