#include "data/connection.h"
#include "data/databasesetup.h"
#include "data/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The embedded database holds the operators' password hashes and all the
// business data: whoever else shares the machine must not read it.
namespace {
// The process umask for one test, put back afterwards.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    { }
    ~Umask() { ::umask(m_old); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

ConnectionSettings sqliteAt(const QString& path)
{
    ConnectionSettings s;
    s.backend = ConnectionSettings::SQLite;
    s.server = QStringLiteral("(Local)");
    s.database = path;
    s.sqlitePath = path;
    return s;
}

QString octal(int mode)
{
    return QString::number(mode, 8);
}

// The database and the WAL and shared-memory files SQLite keeps beside it.
QStringList databaseFiles(const QString& path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}
} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT
private slots:
    void connectionCreatesPrivateDatabase_data();
    void connectionCreatesPrivateDatabase();
    void setupCreatesPrivateDatabase_data();
    void setupCreatesPrivateDatabase();
    void existingDatabaseKeepsItsMode();
};

void TestPrivateFiles::connectionCreatesPrivateDatabase_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 002") << 002;
    QTest::newRow("umask 000") << 000;
}

void TestPrivateFiles::connectionCreatesPrivateDatabase()
{
    QFETCH(int, mask);
    const Umask umask(mode_t(mask & 0777));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Folders the database needs that are not there yet are made too, owner-only.
    const QString outer = dir.filePath(QStringLiteral("data"));
    const QString inner = QDir(outer).filePath(QStringLiteral("shop"));
    const QString path = QDir(inner).filePath(QStringLiteral("kelmora.db"));
    Connection c;
    QVERIFY2(c.open(sqliteAt(path), true), qPrintable(c.errorString()));
    QVERIFY(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    QVERIFY(c.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    // While the connection is open, the WAL and shared-memory files are there too.
    for (const QString& f : databaseFiles(path)) {
        QVERIFY2(QFile::exists(f), qPrintable(f));
        QCOMPARE(octal(PrivateFiles::mode(f)), octal(0600));
    }
    QCOMPARE(octal(PrivateFiles::mode(outer)), octal(0700));
    QCOMPARE(octal(PrivateFiles::mode(inner)), octal(0700));
}

void TestPrivateFiles::setupCreatesPrivateDatabase_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("first rows") << false;
    QTest::newRow("demo data") << true;
}

void TestPrivateFiles::setupCreatesPrivateDatabase()
{
    QFETCH(bool, demo);
    const Umask umask(022);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("klSQLdept.db"));
    // What the setup program does, and then a run of the program on what it made.
    DatabaseSetup setup;
    DatabaseSetup::Options o;
    o.demo = demo;
    QVERIFY2(setup.create(sqliteAt(path), o), qPrintable(setup.errorString()));
    QCOMPARE(octal(PrivateFiles::mode(path)), octal(0600));
    Connection c;
    QVERIFY2(c.open(sqliteAt(path)), qPrintable(c.errorString()));
    QVERIFY(c.exec(QStringLiteral("UPDATE SysInfo SET F_b4 = F_b4")));
    for (const QString& f : databaseFiles(path)) {
        QVERIFY2(QFile::exists(f), qPrintable(f));
        QCOMPARE(octal(PrivateFiles::mode(f)), octal(0600));
    }
}

void TestPrivateFiles::existingDatabaseKeepsItsMode()
{
    // A database its owner chose to share (or made by another program) is opened
    // as it is: the program narrows only what it creates itself.
    const Umask umask(022);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.db"));
    {
        Connection c;
        QVERIFY2(c.open(sqliteAt(path), true), qPrintable(c.errorString()));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")));
    }
    QVERIFY(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther));
    Connection c;
    QVERIFY2(c.open(sqliteAt(path), true), qPrintable(c.errorString()));
    QVERIFY(c.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    for (const QString& f : databaseFiles(path))
        QCOMPARE(octal(PrivateFiles::mode(f)), octal(0664));
    QVERIFY(c.exec(QStringLiteral("SELECT a FROM t")));
}

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
