/*
 * Checks how ConnectionSettings::fromIni reads the DBconn section of a Config.ini in a temporary
 * folder, and how writeDbConn and a later IniFile write leave that file. Each case writes the file
 * first, either as raw text or through IniFile, then reads it back through a fresh IniFile and
 * compares the parsed fields. A server of "(Local)" in either letter case, or an empty server,
 * selects SQLite, with the database path resolved against the ini's folder. Any other server
 * selects PostgreSQL, with host, port and user taken apart.
 */
#include "app/inifile.h"
#include "data/connectionsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestConnectionSettings : public QObject
{
    Q_OBJECT
private slots:
    void backendFromDbconn_data();
    void backendFromDbconn();
    void noFileGivesDefaults();
    void passwordKeptExactly();
    void writtenConfigIsOwnerOnly_data();
    void writtenConfigIsOwnerOnly();
};

void TestConnectionSettings::backendFromDbconn_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("sqliteFile"); // relative to the ini's folder
    QTest::addColumn<QString>("host");
    // port and user are compared only for PostgreSQL rows; those rows show 5432 and "sa" as the
    // values used when the keys are absent.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    // A bare database name gets ".db" appended, while a name that already has a suffix, such as
    // k.sqlite in the next row, is kept as written.
    QTest::newRow("local bare name") << "[DBconn]\nserver=(Local)\nDatabase=kelmora\n"
                                     << false << "kelmora.db"
                                     << "" << 5432 << "sa";
    QTest::newRow("empty server") << "[DBconn]\nserver=\nDatabase=k.sqlite\n"
                                  << false << "k.sqlite"
                                  << "" << 5432 << "sa";
    // Section and key names match without regard to case, and a relative Database keeps its
    // subfolder under the ini's folder.
    QTest::newRow("local, other case") << "[dbconn]\nSERVER=(local)\ndatabase=data/k.db\n"
                                       << false << "data/k.db"
                                       << "" << 5432 << "sa";
    // A "host:port" server splits at the colon, so db.example:6543 gives host db.example and port
    // 6543; user comes from its own key.
    QTest::newRow("server with port") << "[DBconn]\nserver=db.example:6543\nDatabase=stock\nuser=kel\n"
                                      << true << ""
                                      << "db.example" << 6543 << "kel";
    QTest::newRow("server default port") << "[DBconn]\nserver=10.0.0.5\nDatabase=stock\n"
                                         << true << ""
                                         << "10.0.0.5" << 5432 << "sa";
    // With no port inside server, the separate port key supplies it: 5444 here instead of 5432.
    QTest::newRow("server, port key") << "[DBconn]\nserver=10.0.0.5\nport=5444\nDatabase=stock\n"
                                      << true << ""
                                      << "10.0.0.5" << 5444 << "sa";
}

void TestConnectionSettings::backendFromDbconn()
{
    QFETCH(QString, ini);
    QFETCH(bool, postgres);
    QFETCH(QString, sqliteFile);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writing raw bytes instead of using IniFile means the parser sees exactly the row's text.
    f.write(ini.toUtf8());
    f.close();
    const ConnectionSettings s = ConnectionSettings::fromIni(IniFile(path));
    QCOMPARE(s.isPostgres(), postgres);
    if (postgres) {
        QCOMPARE(s.host, host);
        QCOMPARE(s.port, port);
        QCOMPARE(s.user, user);
    } else {
        QCOMPARE(s.sqlitePath, QDir(dir.path()).absoluteFilePath(sqliteFile));
    }
}

void TestConnectionSettings::noFileGivesDefaults()
{
    QTemporaryDir dir;
    // The path names a file that never exists, so fromIni must fall back to defaults rather than
    // fail.
    const ConnectionSettings s = ConnectionSettings::fromIni(IniFile(dir.filePath(QStringLiteral("Config.ini"))));
    QCOMPARE(s.server, QStringLiteral("(Local)"));
    QCOMPARE(s.database, QStringLiteral("klSQLdept"));
    QCOMPARE(s.user, QStringLiteral("sa"));
    QCOMPARE(s.password, QString());
    QVERIFY(!s.isPostgres());
    QCOMPARE(s.sqlitePath, QDir(dir.path()).absoluteFilePath(QStringLiteral("klSQLdept.db")));
}

void TestConnectionSettings::passwordKeptExactly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    IniFile ini(path);
    // Our INI trims around "=", so surrounding blanks need the stored form to keep them inside the value.
    QVERIFY(ini.writeString(QStringLiteral("DBconn"), QStringLiteral("password"), QStringLiteral("p a'ss")));
    QVERIFY(ini.writeString(QStringLiteral("DBconn"), QStringLiteral("server"), QStringLiteral("h")));
    // The password must come back character for character, including the inner blank and the
    // apostrophe.
    QCOMPARE(ConnectionSettings::fromIni(IniFile(path)).password, QStringLiteral("p a'ss"));
}

namespace {
// Keeps only the group and other permission bits, so an empty result means only the owner has
// access.
QFile::Permissions othersBits(const QString& path)
{
    return QFile::permissions(path)
        & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther);
}
} // namespace

void TestConnectionSettings::writtenConfigIsOwnerOnly_data()
{
    QTest::addColumn<QString>("existing"); // the file before; empty: there is none
    QTest::newRow("new file") << "";
    // This row starts with a file that group and others can read and that already holds a
    // password, so the write must narrow existing permissions and replace the old value.
    QTest::newRow("readable by all before") << "[config]\nCurOperCode=101\n[DBconn]\npassword=old\n";
}

void TestConnectionSettings::writtenConfigIsOwnerOnly()
{
    QFETCH(QString, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    if (!existing.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing.toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    QString error;
    QVERIFY2(ConnectionSettings::writeDbConn(path, QStringLiteral("db.example:6543"), QStringLiteral("stock"),
                 QStringLiteral("s3cret"), QStringLiteral("kel"), &error),
        qPrintable(error));
    QCOMPARE(othersBits(path), QFile::Permissions());
    QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
    QVERIFY(QFile::permissions(path) & QFile::WriteOwner);
    const ConnectionSettings s = ConnectionSettings::fromIni(IniFile(path));
    QCOMPARE(s.password, QStringLiteral("s3cret"));
    QCOMPARE(s.host, QStringLiteral("db.example"));
    QCOMPARE(s.user, QStringLiteral("kel"));
    // The program's own later writes (the last operator) keep the file private.
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), QStringLiteral("102")));
    QCOMPARE(othersBits(path), QFile::Permissions());
    // The write to another section must leave the DBconn password as it was.
    QCOMPARE(IniFile(path).readString(QStringLiteral("DBconn"), QStringLiteral("password")), QStringLiteral("s3cret"));
}

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
