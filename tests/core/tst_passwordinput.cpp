/*
 * Checks how PasswordInput finds a password: resolve takes an explicit option, a --password-file
 * or an environment variable, and readFile turns a file's bytes into the password. An option or a
 * file wins over the environment, an option and a file together are refused with an error naming
 * --password-file, and giving nothing succeeds with an empty password. Only the first line of a
 * file counts, without its line end but with its blanks, decoded as UTF-8. A named file that
 * cannot be read is an error and leaves the output untouched.
 */
#include "app/passwordinput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPasswordInput : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every row, so a variable set by one row is gone before the next.
    void cleanup() { qunsetenv("KELMORA_TEST_SECRET"); }
    void sources_data();
    void sources();
    void fileContent_data();
    void fileContent();
    void unreadableFile();
};

void TestPasswordInput::sources_data()
{
    QTest::addColumn<QString>("option"); // "-": not given
    QTest::addColumn<QString>("fileContent"); // "-": no --password-file
    QTest::addColumn<QString>("env"); // "-": not set
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("password");
    QTest::newRow("nothing given") << "-"
                                   << "-"
                                   << "-" << true << "";
    QTest::newRow("environment") << "-"
                                 << "-"
                                 << "from env" << true << "from env";
    QTest::newRow("file before environment") << "-"
                                             << "from file\n"
                                             << "from env" << true << "from file";
    QTest::newRow("option before environment") << "from option"
                                               << "-"
                                               << "from env" << true << "from option";
    // An empty option is still given, so it wins over the environment and yields an empty
    // password.
    QTest::newRow("empty option is a password") << ""
                                                << "-"
                                                << "from env" << true << "";
    QTest::newRow("option and file together") << "a"
                                              << "b\n"
                                              << "-" << false << "";
}

void TestPasswordInput::sources()
{
    QFETCH(QString, option);
    QFETCH(QString, fileContent);
    QFETCH(QString, env);
    QFETCH(bool, ok);
    QFETCH(QString, password);
    if (env != QLatin1String("-"))
        qputenv("KELMORA_TEST_SECRET", env.toUtf8());
    QTemporaryDir dir;
    std::optional<QString> file;
    if (fileContent != QLatin1String("-")) {
        file = dir.filePath(QStringLiteral("pw"));
        // f is closed when it goes out of scope at the closing brace, so the bytes are in the file
        // before resolve reads it.
        QFile f(*file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileContent.toUtf8());
    }
    // "-" becomes no option at all, while "" stays a given, empty option.
    const std::optional<QString> opt = option == QLatin1String("-") ? std::nullopt : std::optional<QString>(option);
    // Preset so that an empty result, as in "nothing given", shows that resolve wrote it.
    QString got = QStringLiteral("untouched"), error;
    QCOMPARE(PasswordInput::resolve(opt, file, "KELMORA_TEST_SECRET", &got, &error), ok);
    if (ok) {
        QCOMPARE(got, password);
        QVERIFY(error.isEmpty());
    } else {
        QVERIFY(error.contains(QStringLiteral("--password-file")));
    }
}

void TestPasswordInput::fileContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    QTest::newRow("line end") << QByteArray("secret\n") << "secret";
    QTest::newRow("no line end") << QByteArray("secret") << "secret";
    // "\r\n" is removed whole, not only its "\n".
    QTest::newRow("windows line end") << QByteArray("secret\r\n") << "secret";
    QTest::newRow("blanks belong to it") << QByteArray(" se cret \n") << " se cret ";
    QTest::newRow("only the first line") << QByteArray("one\ntwo\n") << "one";
    // An empty file is read without error as an empty password.
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("utf-8") << QByteArray("密码\n") << "密码";
}

void TestPasswordInput::fileContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("pw")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closed before readFile, so what was written is on disk.
    f.close();
    QString got, error;
    QVERIFY(PasswordInput::readFile(f.fileName(), &got, &error));
    QCOMPARE(got, password);
}

void TestPasswordInput::unreadableFile()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nope"));
    QString got = QStringLiteral("untouched"), error;
    // A named file that is not there never means "no password".
    QVERIFY(!PasswordInput::resolve(std::nullopt, missing, "KELMORA_TEST_SECRET", &got, &error));
    QVERIFY(error.contains(missing));
    // A failed resolve does not write the password out.
    QCOMPARE(got, QStringLiteral("untouched"));
}

QTEST_GUILESS_MAIN(TestPasswordInput)
#include "tst_passwordinput.moc"
