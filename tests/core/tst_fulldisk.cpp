// kelmora-test: pg
#include "app/loginservice.h"
#include "cli/cliapp.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/transaction.h"
#include "documents/entrystocktable.h"
#include "documents/stocklookup.h"
#include "reports/pickerstocktable.h"
#include "reports/worktables.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QtTest>

// A server whose disk is full still lets the operators log in and read: only
// what must write (the report working tables among it) fails, and says why.
namespace {
struct CliRun
{
    int status;
    QString out, err;
};

CliRun cliRun(const TestDatabase& tdb, const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status = app.run(QStringList {QStringLiteral("--config"), tdb.configPath()} + args, QString());
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}

// The disk-full failure of the database itself, wherever a table is made.
// PostgreSQL: every new table, temporary ones too, fails with its disk-full
// error (SQLSTATE 53100), as it does when the disk has no room left. SQLite
// (per connection): the temporary store is given no room to grow, and SQLite
// fails with its own "database or disk is full".
bool fillDisk(Connection& c)
{
    if (!c.isPostgres())
        return c.exec(QStringLiteral("PRAGMA temp.max_page_count = 1"));
    return c.exec(QStringLiteral("CREATE FUNCTION kfull() RETURNS event_trigger AS $$ BEGIN RAISE EXCEPTION "
                                 "'could not extend file: No space left on device' USING ERRCODE = 'disk_full'; "
                                 "END $$ LANGUAGE plpgsql"))
        && c.exec(QStringLiteral(
            "CREATE EVENT TRIGGER kfull ON ddl_command_start WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION kfull()"));
}

bool addStock(Connection& c)
{
    return c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_SalePrice,F_Flag) "
                                 "values('G001','螺丝','个',8,12.5,0)"))
        && c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                 "values('甲仓','G001',10,8,80)"));
}

// The installed data module for one test, put back afterwards.
struct Installed
{
    explicit Installed(DataModule* dm)
        : previous(DataModule::instance())
    {
        DataModule::setInstance(dm);
    }
    ~Installed() { DataModule::setInstance(previous); }
    DataModule* previous;
};
} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void loginAndReadsWork();
    void commandsWork();
    void workingTablesAfterRolledBackTransaction();
};

void TestFullDisk::loginAndReadsWork()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(addStock(tdb.connection()));
    // The server's disk fills before the operator logs in; SQLite's limit is one
    // connection's, set right after it opened (it made nothing before).
    if (tdb.isPostgres())
        QVERIFY2(fillDisk(tdb.connection()), qPrintable(tdb.connection().errorString()));
    DataModule data;
    QVERIFY2(data.connect(tdb.settings()), qPrintable(data.errorString()));
    if (!tdb.isPostgres())
        QVERIFY2(fillDisk(data.connection()), qPrintable(data.connection().errorString()));
    const Installed installed(&data);
    QCOMPARE(LoginService::check(testContext(), QStringLiteral("000"), QString()), LoginService::Ok);
    QCOMPARE(
        data.GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'G001'")), QStringLiteral("螺丝"));
    QString error;
    QCOMPARE(StockLookup::GetStockAmount(
                 data.connection(), QStringLiteral("甲仓"), QStringLiteral("G001"), QString(), &error),
        10.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The goods picker's stock needs the working tables: refused, the cause named.
    PickerStockTable picker(data.connection());
    QVERIFY(!picker.build(1));
    QVERIFY2(picker.errorString().contains(Connection::diskFullText()), qPrintable(picker.errorString()));
    EntryStockTable entry(data.connection());
    QVERIFY(!entry.fill(QStringLiteral("G001"), 1));
    QVERIFY2(entry.errorString().contains(Connection::diskFullText()), qPrintable(entry.errorString()));
    // The failure left no transaction open: the connection reads on.
    QCOMPARE(data.GetSqlInt(QStringLiteral("select count(*) from t_goods")), 1);
}

void TestFullDisk::commandsWork()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    if (!tdb.isPostgres())
        QSKIP("a full disk is set for a whole database on PostgreSQL only; SQLite's is one connection's");
    QVERIFY(addStock(tdb.connection()));
    QVERIFY2(fillDisk(tdb.connection()), qPrintable(tdb.connection().errorString()));
    // Every command logs in first.
    CliRun r = cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G001"), QStringLiteral("甲仓")});
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("10"));
    r = cliRun(tdb, {QStringLiteral("report"), QStringLiteral("xiaoshoutotaltj")});
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    // A backup to another disk reads the database only.
    const QString folder = QDir(tdb.dir()).filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    r = cliRun(tdb, {QStringLiteral("backup"), folder});
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    QVERIFY2(QFileInfo::exists(r.out), qPrintable(r.out));
}

void TestFullDisk::workingTablesAfterRolledBackTransaction()
{
    // Made inside a transaction that is then rolled back, the working tables go
    // with it; the next build makes them again.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    {
        Transaction tx(c);
        QVERIFY(tx.isActive());
        WorkTables w(c);
        QVERIFY2(w.clear(QStringLiteral("tempDepot")), qPrintable(w.errorString()));
    }
    WorkTables w(c);
    QVERIFY2(w.clear(QStringLiteral("tempDepot")), qPrintable(w.errorString()));
    QVERIFY2(w.exec(QStringLiteral("insert into tempDepot(F_depot,F_goodcode,F_flag) values('A','G',1)")),
        qPrintable(w.errorString()));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from tempDepot")), 1);
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
