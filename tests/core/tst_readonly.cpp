// kelmora-test: pg
#include "cli/cliapp.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "documents/stocklookup.h"
#include "reports/pickerstocktable.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A database that may only be read (its file or folder not writable, a
// read-only medium or server) is opened for reading: figures and reports work,
// writes are refused with the reason.
namespace {
// Outcome of one in-process command-line run: the exit status, and standard output and error with
// surrounding white space trimmed.
struct CliRun
{
    int status;
    QString out, err;
};

// Runs CliApp inside this process, always with the test database's config file in front of the
// given arguments and with input passed as the command's standard input text. Trimming lets a
// result such as "10\n" compare equal to "10".
CliRun cliRun(const TestDatabase& tdb, const QStringList& args, const QString& input = {})
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status = app.run(QStringList {QStringLiteral("--config"), tdb.configPath()} + args, QString(), input);
    // QTextStream buffers what it writes, so both streams are flushed before the strings are read;
    // otherwise output could still be missing.
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}

// Seeds one depot, one supplier, goods G001 and an opening stock of 10 units at 8 each (total 80)
// in that depot. The lookups below expect that 10. The && chain stops at the first insert that
// fails and returns false.
bool addStock(Connection& c)
{
    return c.exec(QStringLiteral("insert into t_code(F_Name,F_type) values('甲仓','depot')"))
        && c.exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('S1','供应商甲',0)"))
        && c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_SalePrice,F_Flag) "
                                 "values('G001','螺丝','个',8,12.5,0)"))
        && c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                 "values('甲仓','G001',10,8,80)"));
}

// Sets or clears the Linux immutable flag. The current flags are read first, so only that one bit
// changes. Returns false if the path cannot be opened or either ioctl fails, as on a file system
// without the flag.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // If the flags read back as 0, turning it on gives just FS_IMMUTABLE_FL, and turning it
        // off gives 0 again.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Makes a file or folder one this process may not write, and writable again
// when it goes. File modes do not stop root: root gets the immutable attribute,
// which stops every process (where the file system has it).
class Unwritable
{
public:
    // The effective uid picks the method, and the old permissions are saved before anything
    // changes so that release() can put them back.
    explicit Unwritable(const QString& path)
        : m_path(path)
        , m_mode(::geteuid() == 0 ? Immutable : Mode)
        , m_old(QFile::permissions(path))
    {
        if (m_mode == Immutable)
            m_done = setImmutable(path, true);
        else
            m_done = QFile::setPermissions(
                path, m_old & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
        // done() is true only if the change was made and access(W_OK) now refuses writing, so a
        // change that has no effect counts as not done.
        if (m_done)
            m_done = ::access(QFile::encodeName(path).constData(), W_OK) != 0;
    }
    // Undoes the change even when a failed QVERIFY or a QSKIP leaves the test early.
    ~Unwritable() { release(); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool done() const { return m_done; }
    // Undoes without checking done(). The test calls it explicitly and the destructor calls it
    // again, so it must be able to run twice.
    void release()
    {
        if (m_mode == Immutable)
            setImmutable(m_path, false);
        else
            QFile::setPermissions(m_path, m_old);
        m_done = false;
    }

private:
    enum How { Mode, Immutable };
    QString m_path;
    How m_mode;
    QFile::Permissions m_old;
    bool m_done = false;
};

// PostgreSQL: the database's sessions start read-only, as on a standby or where
// an administrator set it so.
bool setDatabaseReadOnly(Connection& c, const QString& database, bool on)
{
    // The name is put into the SQL unquoted. The setting reaches only sessions started after it,
    // so the test's own open connection stays writable and can later reset it.
    return c.exec(on ? QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(database)
                     : QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(database));
}
} // namespace

class TestReadOnly : public QObject
{
    Q_OBJECT
private slots:
    void readOnlyDatabase_data();
    void readOnlyDatabase();
    void olderDatabaseRefused();
};

// Four ways to be read-only: the readOnly setting, an unwritable SQLite file, an unwritable
// folder, and the PostgreSQL database setting.
void TestReadOnly::readOnlyDatabase_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("asked for") << "flag";
    QTest::newRow("file not writable") << "file";
    QTest::newRow("folder not writable") << "folder";
    QTest::newRow("server read-only") << "server";
}

void TestReadOnly::readOnlyDatabase()
{
    QFETCH(QString, how);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const bool pg = tdb.isPostgres();
    // The "server" row runs only on PostgreSQL, "file" and "folder" only on SQLite, and "flag" on
    // both. For example, with pg true and how "file": (false) != true is true, and how is not
    // "flag", so the row is skipped.
    if ((how == QLatin1String("server")) != pg && how != QLatin1String("flag"))
        QSKIP("not a way this backend is made read-only");
    QVERIFY(addStock(tdb.connection()));
    // Counted while still writable, then compared at the end to show the read-only session
    // inserted nothing.
    const qint64 goodsBefore = tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_goods"));

    ConnectionSettings settings = tdb.settings();
    QVERIFY(QFile::exists(tdb.configPath())); // written now: the folder may be locked
    std::unique_ptr<Unwritable> lock;
    if (how == QLatin1String("flag")) {
        settings.readOnly = true;
    } else if (how == QLatin1String("server")) {
        QVERIFY(setDatabaseReadOnly(tdb.connection(), settings.database, true));
    } else {
        // No connection open: nothing waits in the WAL, and SQLite has removed its
        // WAL and shared-memory files.
        tdb.dataModule().disconnect();
        // "file" locks the SQLite file itself. "folder" locks its directory, so no new side files
        // can be created beside the database.
        const QString path = how == QLatin1String("file") ? settings.sqlitePath : tdb.dir();
        lock = std::make_unique<Unwritable>(path);
        if (!lock->done())
            QSKIP(::geteuid() == 0 ? "root is stopped only by the immutable attribute, which this file system lacks"
                                   : "the file's mode could not be narrowed");
    }

    // A fresh module opened with these settings. For the "file", "folder" and "server" rows,
    // readOnly was never set, so the checks below show that the connection detected read-only
    // access and recorded it in its settings.
    DataModule data;
    QVERIFY2(data.connect(settings), qPrintable(data.errorString()));
    Connection& c = data.connection();
    QVERIFY(c.isReadOnly());
    QVERIFY(c.settings().readOnly);
    // Figures and reports.
    QString error;
    // 10 is the opening stock from addStock.
    QCOMPARE(StockLookup::GetStockAmount(c, QStringLiteral("甲仓"), QStringLiteral("G001"), QString(), &error), 10.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PickerStockTable picker(c);
    // The report builds, and its tempGood row for G001 is read back with the same 10.
    QVERIFY2(picker.build(1), qPrintable(picker.errorString()));
    QCOMPARE(data.GetSqlFloat(QStringLiteral("select F_amount from tempGood where F_code = 'G001'")), 10.0);
    // Writes: refused, with the reason first.
    QVERIFY(!c.exec(QStringLiteral("update t_goods set F_Name = 'x'")));
    // Whatever text the backend gives, the error must begin with the program's fixed read-only
    // text.
    QVERIFY2(c.errorString().startsWith(Connection::readOnlyText()), qPrintable(c.errorString()));
    // A refused insert gives -1 instead of an id.
    QCOMPARE(c.insertReturningId(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag) values('G002','x',0)")), -1);
    QVERIFY2(c.errorString().startsWith(Connection::readOnlyText()), qPrintable(c.errorString()));
    // The name is unchanged, so the refused update touched nothing.
    QCOMPARE(
        data.GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'G001'")), QStringLiteral("螺丝"));
    data.disconnect();

    // kelmora-cli finds the database read-only by itself.
    if (how != QLatin1String("flag")) {
        // Skipped for "flag", because that setting lives only in the in-memory settings copy, not
        // in the config file the CLI reads.
        CliRun r = cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G001"), QStringLiteral("甲仓")});
        QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("10"));
        r = cliRun(tdb, {QStringLiteral("report"), QStringLiteral("xiaoshoutotaltj")});
        QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
        r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
            QStringLiteral(
                "{\"kind\":1,\"date\":\"2024-01-10\",\"depot\":\"甲仓\",\"client\":\"供应商甲\",\"handler\":\"\","
                "\"oldCode\":\"\",\"memo\":\"\",\"lines\":[{\"goods\":\"G001\",\"amount\":5,\"price\":8}]}"));
        // A kind-1 document with one line of 5 at 8 must fail with DbError.
        QCOMPARE(r.status, int(CliApp::DbError));
        // The fixed text, and under it the database's own reason.
        QVERIFY2(r.err.contains(Connection::readOnlyText()) || r.err.contains(QLatin1String("read-only"))
                || r.err.contains(QLatin1String("readonly")),
            qPrintable(r.err));
    }

    // Nothing was written: the database, writable again, is as it was.
    if (lock)
        lock->release();
    // Reset through the test's own connection, which was opened before the setting and so is not
    // read-only.
    if (how == QLatin1String("server"))
        QVERIFY(setDatabaseReadOnly(tdb.connection(), settings.database, false));
    DataModule after;
    // tdb.settings() still has readOnly false, and the lock is gone, so this must open writable.
    QVERIFY2(after.connect(tdb.settings()), qPrintable(after.errorString()));
    QVERIFY(!after.connection().isReadOnly());
    QCOMPARE(after.GetSqlInt(QStringLiteral("select count(*) from t_goods")), goodsBefore);
    // No document header row was written by the refused post.
    QCOMPARE(after.GetSqlInt(QStringLiteral("select count(*) from DepotM")), 0);
    QCOMPARE(
        after.GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'G001'")), QStringLiteral("螺丝"));
}

void TestReadOnly::olderDatabaseRefused()
{
    // Upgrading writes: a read-only database that needs it is refused, untouched.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // One version behind current, so opening would need an upgrade, which writes.
    const int older = Schema::currentVersion() - 1;
    QVERIFY(tdb.connection().exec(
        QStringLiteral("UPDATE kelmora_schema SET F_Version = :v"), {{QStringLiteral("v"), older}}));
    ConnectionSettings settings = tdb.settings();
    settings.readOnly = true;
    DataModule data;
    QVERIFY(!data.connect(settings));
    // Refused with Schema's text for that version, and the stored version is still the older one.
    QCOMPARE(data.errorString(), Schema::readOnlyUpgradeText(older));
    QCOMPARE(Schema::storedVersion(tdb.connection()), older);
    // A current one opens.
    QVERIFY(tdb.connection().exec(
        QStringLiteral("UPDATE kelmora_schema SET F_Version = :v"), {{QStringLiteral("v"), Schema::currentVersion()}}));
    // The same DataModule is reused after its failed connect.
    QVERIFY2(data.connect(settings), qPrintable(data.errorString()));
    QVERIFY(data.connection().isReadOnly());
}

QTEST_GUILESS_MAIN(TestReadOnly)
#include "tst_readonly.moc"
