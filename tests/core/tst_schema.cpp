// kelmora-test: pg
#include "app/actions.h"
#include "app/messenger.h"
#include "data/schema.h"
#include "documents/stocklookup.h"
#include "support/balancecheck.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

namespace {
// Turns a new database back into one a release before the unique goods codes made.
void schemaBeforeUniqueGoodsCodes(Connection& c, int version)
{
    // Swapping the unique index for a plain one on the same column lets duplicate goods codes be
    // inserted, and writing the version afterwards makes the next connect run every migration step
    // after that version, the unique-index step among them.
    QVERIFY2(c.exec(QStringLiteral("DROP INDEX ux_goods_Code")), qPrintable(c.errorString()));
    QVERIFY2(c.exec(QStringLiteral("CREATE INDEX ix_goods_Code ON t_goods (F_Code)")), qPrintable(c.errorString()));
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = :v"), {{QStringLiteral("v"), version}}));
}

bool addGoods(Connection& c, const QString& code)
{
    // The same bound value :c fills both code and name; the result is false when the database
    // rejects the row, which is how the tests probe the unique index.
    return c.exec(
        QStringLiteral("insert into t_goods (F_Code, F_Name) values (:c, :c)"), {{QStringLiteral("c"), code}});
}

qint64 schemaCount(Connection& c, const QString& sql)
{
    // Runs raw SQL on the connection's QSqlDatabase and reads the first column of the first row as
    // a count.
    QSqlQuery q(c.db());
    // Yields -1 when the query fails or returns no row, so a broken probe can never compare equal
    // to a real count of zero or more.
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}
} // namespace

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void everyColumnExists();
    void firstRows();
    void moneyKeepsFourDecimals_data();
    void moneyKeepsFourDecimals();
    void limitsCoverEveryAction_data();
    void limitsCoverEveryAction();
    void workingTablesArePerConnection();
    void documentCodeIsUnique();
    void schemaVersionStored();
    void olderDatabaseMigratedOnConnect();
    void databaseWithoutSchemaRefused();
    void goodsCodeIsUnique();
    void migrationMakesGoodsCodesUnique();
    void duplicateGoodsCodesHoldTheUpgradeBack();
    void newerDatabaseRefused();
    void concurrentStartsUpgradeOnce();
    void upgradeRenewsBalanceTriggers_data();
    void upgradeRenewsBalanceTriggers();
};

void TestSchema::everyColumnExists()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    for (const Schema::Table& t : Schema::tables()) {
        // Temporary tables are skipped because they exist only on a connection that has called
        // ensureWorkingTables, as workingTablesArePerConnection shows.
        if (t.temporary)
            continue;
        // PostgreSQL folds unquoted table names to lower case, so record() must be asked for the
        // lowered name there; other backends take the described name as written.
        const QSqlRecord rec = tdb.connection().db().record(tdb.isPostgres() ? t.name.toLower() : t.name);
        QVERIFY2(!rec.isEmpty(), qPrintable(t.name));
        // Equal counts plus the positional name check below mean no column is extra, missing or
        // out of order.
        QCOMPARE(rec.count(), int(t.columns.size()));
        for (int i = 0; i < t.columns.size(); ++i) {
            const Schema::Column& c = t.columns[i];
            // Columns in the described order, names matching without regard to case.
            QVERIFY2(rec.fieldName(i).compare(c.name, Qt::CaseInsensitive) == 0,
                qPrintable(t.name + QLatin1Char('.') + c.name + QStringLiteral(" vs ") + rec.fieldName(i)));
        }
    }
    // Floats stay floats, exactly.
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into DepotM (F_Code, F_TotalPrice, F_amount) values ('T', 0, 0.1234567891)")));
    // The DepotM quantity column keeps ten decimals unchanged, unlike the money columns that
    // moneyKeepsFourDecimals checks are rounded to four.
    QSqlQuery q(tdb.connection().db());
    QVERIFY(q.exec(QStringLiteral("select F_amount from DepotM")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 0.1234567891);
}

void TestSchema::moneyKeepsFourDecimals_data()
{
    // Each row runs the same checks, first on a freshly built database and then on one sent back
    // through the upgrade path.
    QTest::addColumn<bool>("migrated");
    QTest::newRow("new database") << false;
    QTest::newRow("upgraded database") << true;
}

void TestSchema::moneyKeepsFourDecimals()
{
    QFETCH(bool, migrated);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // On backends other than PostgreSQL the rounding lives in insert and update triggers on DepotM
    // and DepotD; all four are dropped so that only the upgrade can put them back. On PostgreSQL
    // only the version is lowered.
    if (migrated) {
        // A database of the release before money was rounded on every backend.
        if (!tdb.isPostgres())
            for (const char* t : {"DepotM", "DepotD"})
                for (const char* w : {"ins", "upd"})
                    QVERIFY(tdb.connection().exec(
                        QStringLiteral("DROP TRIGGER tr_%1_money_%2").arg(QLatin1String(t), QLatin1String(w))));
        // Version 4 makes the next connect run every step after it, including the one that adds
        // the rounding.
        QVERIFY(tdb.connection().exec(QStringLiteral("update kelmora_schema set F_Version = 4")));
        // A second DataModule is needed because only connect runs the migration; the checks below
        // then go through tdb's own connection and see the upgraded schema.
        DataModule again;
        QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
        QCOMPARE(Schema::storedVersion(again.connection()), Schema::currentVersion());
    }
    Connection& c = tdb.connection();
    // Worked numbers: 1234.56789 rounds to 1234.5679, 3.45678 to 3.4568, -10.37034 to -10.3703,
    // and the amount 3 stays 3.0, as the comparisons below expect.
    QVERIFY(c.exec(QStringLiteral("insert into DepotM (F_Code, F_TotalPrice, F_amount) values ('T', :t, 0.125)"),
        {{QStringLiteral("t"), 1234.56789}}));
    QVERIFY(c.exec(QStringLiteral("insert into DepotD (F_Code, F_Price, F_TotalPrice, F_Amount) "
                                  "values ('T', :p, :t, 3)"),
        {{QStringLiteral("p"), 3.45678}, {QStringLiteral("t"), -10.37034}}));
    // Returns NaN when the query fails or finds no row, so a failed read can never match any of
    // the expected figures.
    auto money = [&](const QString& sql) {
        QSqlQuery q(c.db());
        return q.exec(sql) && q.next() ? q.value(0).toDouble() : qQNaN();
    };
    QCOMPARE(money(QStringLiteral("select F_TotalPrice from DepotM")), 1234.5679);
    QCOMPARE(money(QStringLiteral("select F_Price from DepotD")), 3.4568);
    QCOMPARE(money(QStringLiteral("select F_TotalPrice from DepotD")), -10.3703);
    QCOMPARE(money(QStringLiteral("select F_Amount from DepotD")), 3.0);
    // The update path rounds too: the half-way value 0.00005 is expected to come back as 0.0001,
    // not 0.
    QVERIFY(c.exec(QStringLiteral("update DepotD set F_Price = :p"), {{QStringLiteral("p"), 0.00005}}));
    QCOMPARE(money(QStringLiteral("select F_Price from DepotD")), 0.0001);
    // The working tables of the reports are money too.
    QVERIFY(c.ensureWorkingTables());
    QVERIFY(c.exec(QStringLiteral("insert into tempSaleLiRun (F_goodcode, F_totalprice, F_rate) values ('G', :t, :r)"),
        {{QStringLiteral("t"), 2.71828}, {QStringLiteral("r"), 2.71828}}));
    // F_totalprice is rounded, 2.71828 to 2.7183, while F_rate keeps all five decimals: not every
    // column of a working table is money.
    QCOMPARE(money(QStringLiteral("select F_totalprice from tempSaleLiRun")), 2.7183);
    QCOMPARE(money(QStringLiteral("select F_rate from tempSaleLiRun")), 2.71828);
}

void TestSchema::firstRows()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    DataModule& d = tdb.dataModule();
    // SysInfo must hold exactly one row, since the checks below read it with a single next().
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from SysInfo")), qint64(1));
    QSqlQuery q(d.db());
    QVERIFY(d.OpenQry(q, QStringLiteral("select F_iAmount, F_iPrice, F_iTotal, F_iMode, F_BakPath from SysInfo")));
    QVERIFY(q.next());
    // The seeded SysInfo values expected are 2, 2, 2 and 1, and the backup path must not be empty.
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toInt(), 2);
    QCOMPARE(q.value(2).toInt(), 2);
    QCOMPARE(q.value(3).toInt(), 1);
    QVERIFY(!q.value(4).toString().isEmpty());
    // The administrator '000' starts with a password that reads back as an empty string.
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_PassWord from OperList where F_Code = '000'")), QString());
    // Exactly one row matches: operator '000' exists with every right flag set to 1 and F_ckFlag
    // 0.
    QCOMPARE(
        d.GetSqlInt(QStringLiteral("select count(*) from OperList where F_Code = '000' and F_new = 1 and F_edit = 1 "
                                   "and F_del = 1 and F_check = 1 and F_set = 1 and F_YGedit = 1 and F_HPedit = 1 "
                                   "and F_KHedit = 1 and F_price = 1 and F_ckFlag = 0")),
        qint64(1));
    // The count, minimum and maximum together expect eleven rows running from F_ID 1 up to 11.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from KeyValue")), qint64(11));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select min(F_ID) from KeyValue")), qint64(1));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select max(F_ID) from KeyValue")), qint64(11));
    // Each of the three import targets must have more than three fields flagged for import.
    for (const QString& t : {QStringLiteral("t_client"), QStringLiteral("t_goods"), QStringLiteral("depotD")})
        QVERIFY2(d.GetSqlInt(QStringLiteral("select count(*) from cfg_import where F_tablename = :t and F_iFlag = 1"),
                     {{QStringLiteral("t"), t}})
                > 3,
            qPrintable(t));
    QVERIFY(d.GetSqlInt(QStringLiteral("select count(*) from t_code where F_type = 'depot'")) >= 1);
    QVERIFY(d.GetSqlInt(QStringLiteral("select count(*) from t_code where F_type = 'goodunit'")) >= 1);
    // A new database holds no goods, which the goods-code tests below rely on.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(0));
}

void TestSchema::limitsCoverEveryAction_data()
{
    // Rows above 0 name the version the database is set back to before reconnecting.
    QTest::addColumn<int>("upgradedFrom"); // 0: a new database
    QTest::newRow("new database") << 0;
    QTest::newRow("upgraded from 11") << 11;
    // Version 12 shipped the log's table before its window's right.
    QTest::newRow("upgraded from 12") << 12;
}

void TestSchema::limitsCoverEveryAction()
{
    QFETCH(int, upgradedFrom);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Removing limit 113 and its role grants and lowering the version rebuilds a database of an
    // earlier release; the reconnect must add the limit again and grant it to role '000'.
    if (upgradedFrom > 0) {
        // A database of a release before the operation log's window.
        QVERIFY(tdb.connection().exec(QStringLiteral("delete from Limits where F_Code = '113'")));
        QVERIFY(tdb.connection().exec(QStringLiteral("delete from PartLimit where F_LmtCode = '113'")));
        QVERIFY(tdb.connection().exec(
            QStringLiteral("update kelmora_schema set F_Version = :v"), {{QStringLiteral("v"), upgradedFrom}}));
        DataModule again;
        QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
        QCOMPARE(Schema::storedVersion(again.connection()), Schema::currentVersion());
        QCOMPARE(again.GetSqlInt(QStringLiteral("select count(*) from PartLimit where F_PartCode = '000' and "
                                                "F_LmtCode = '113'")),
            qint64(1));
    }
    // The ranges give 13 + 6 + 6 + 5 + 5 + 16 + 11 = 62 action codes, listed in ascending order.
    QList<int> expected;
    const QList<QPair<int, int>> ranges
        = {{101, 113}, {201, 206}, {301, 306}, {401, 405}, {501, 505}, {601, 616}, {701, 711}};
    for (const auto& r : ranges)
        for (int c = r.first; c <= r.second; ++c)
            expected << c;
    QSqlQuery q(tdb.connection().db());
    // F_Code is text, but every code has three digits, so text order equals the numeric order of
    // expected.
    QVERIFY(q.exec(QStringLiteral("select F_Code, F_Name, F_Flag from Limits order by F_Code")));
    QList<int> got;
    QSet<QString> names;
    while (q.next()) {
        got << q.value(0).toString().toInt();
        // Every limit row is expected with F_Flag 1.
        QCOMPARE(q.value(2).toInt(), 1);
        // Each code must be known to Actions and carry exactly its caption; a code with no action
        // fails here before the caption is compared.
        const ActionInfo* a = Actions::find(got.last());
        QVERIFY(a);
        QCOMPARE(q.value(1).toString(), a->caption);
        names.insert(q.value(1).toString());
    }
    QCOMPARE(got, expected);
    QCOMPARE(names.size(), expected.size()); // names map back to codes, so they are unique
}

void TestSchema::workingTablesArePerConnection()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // A second connection to the same database; the working tables must be separate per
    // connection, not shared.
    auto other = tdb.openAnother();
    QVERIFY(other);
    QVERIFY(tdb.connection().ensureWorkingTables());
    QVERIFY(other->ensureWorkingTables());
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into tempGood (F_code, F_dept, F_amount, F_flag) "
                                                 "values ('G', 'D', 1, 0)")));
    QSqlQuery q(other->db());
    QVERIFY(q.exec(QStringLiteral("select count(*) from tempGood")));
    QVERIFY(q.next());
    // A row inserted through the first connection is invisible to the second, so each connection
    // has its own tempGood.
    QCOMPARE(q.value(0).toInt(), 0);
    // Deleting from each of the five working tables through the second connection fails if any of
    // them was not created there.
    for (const QString& t : {QStringLiteral("tempDepot"), QStringLiteral("tempBill"), QStringLiteral("tempSaleLiRun"),
             QStringLiteral("tempGood"), QStringLiteral("tempCode")})
        QVERIFY2(other->exec(QStringLiteral("delete from ") + t), qPrintable(t));
}

void TestSchema::documentCodeIsUnique()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotM (F_Code, F_Flag) values ('CGD20240101001', 1)")));
    // The same document code a second time is rejected.
    QVERIFY(!tdb.connection().exec(QStringLiteral("insert into DepotM (F_Code, F_Flag) values ('CGD20240101001', 1)")));
}

void TestSchema::schemaVersionStored()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QCOMPARE(Schema::storedVersion(tdb.connection()), Schema::currentVersion());
    QString err;
    // Migrating a database already at the current version still succeeds, so a repeated migrate is
    // harmless.
    QVERIFY(Schema::migrate(tdb.connection(), &err));
}

void TestSchema::olderDatabaseMigratedOnConnect()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // The seeded cfg_grid row count is kept so that the upgrade can be checked to refill the table
    // to exactly this size, neither short nor doubled.
    const qint64 rows = tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from cfg_grid"));
    QVERIFY(rows > 0);
    QVERIFY(tdb.connection().exec(QStringLiteral("delete from cfg_grid")));
    // Version 1 with an empty cfg_grid mimics the first release; connecting must run every later
    // step, including the one that fills cfg_grid.
    QVERIFY(tdb.connection().exec(QStringLiteral("update kelmora_schema set F_Version = 1")));
    DataModule again;
    QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
    QCOMPARE(Schema::storedVersion(again.connection()), Schema::currentVersion());
    QSqlQuery q(again.db());
    QVERIFY(q.exec(QStringLiteral("select count(*) from cfg_grid")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), rows);
    // Two grid layouts are checked by name besides the total count.
    for (const QString& key : {QStringLiteral("goodgl"), QStringLiteral("dlggoodxz")}) {
        QSqlQuery k(again.db());
        QVERIFY(k.prepare(QStringLiteral("select count(*) from cfg_grid where F_name = :k")));
        k.bindValue(QStringLiteral(":k"), key);
        QVERIFY(k.exec() && k.next());
        QVERIFY2(k.value(0).toInt() > 0, qPrintable(key));
    }
}

void TestSchema::databaseWithoutSchemaRefused()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Without the version table the database is not taken for one this program can use.
    QVERIFY(tdb.connection().exec(QStringLiteral("drop table kelmora_schema")));
    ScriptedMessenger msg;
    DataModule other;
    // Connect fails with an error text and leaves the module unconnected.
    QVERIFY(!other.connect(tdb.settings()));
    QVERIFY(!other.errorString().isEmpty());
    QVERIFY(!other.connected());
}

void TestSchema::goodsCodeIsUnique()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(addGoods(tdb.connection(), QStringLiteral("G1")));
    QVERIFY(!addGoods(tdb.connection(), QStringLiteral("G1")));
    // Codes are compared case-sensitively: 'g1' is accepted beside 'G1', leaving two rows.
    QVERIFY(addGoods(tdb.connection(), QStringLiteral("g1"))); // another code
    QCOMPARE(schemaCount(tdb.connection(), QStringLiteral("select count(*) from t_goods")), qint64(2));
}

void TestSchema::migrationMakesGoodsCodesUnique()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Version 3 with distinct codes: the upgrade can build the unique index without asking
    // anything.
    schemaBeforeUniqueGoodsCodes(tdb.connection(), 3);
    QVERIFY(addGoods(tdb.connection(), QStringLiteral("G1")));
    QVERIFY(addGoods(tdb.connection(), QStringLiteral("G2")));
    ScriptedMessenger msg;
    DataModule again;
    QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
    // No message and no notice are raised when the codes are already unique.
    QCOMPARE(msg.count(), 0);
    QCOMPARE(again.notice(), QString());
    QCOMPARE(Schema::storedVersion(again.connection()), Schema::currentVersion());
    // After the upgrade the unique index is in place: 'G1' is now rejected while the new 'G3' goes
    // in.
    QVERIFY(!addGoods(again.connection(), QStringLiteral("G1")));
    QVERIFY(addGoods(again.connection(), QStringLiteral("G3")));
}

void TestSchema::duplicateGoodsCodesHoldTheUpgradeBack()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // Kept to check that the refill of cfg_grid happens exactly once across the two starts below.
    const qint64 gridRows = schemaCount(c, QStringLiteral("select count(*) from cfg_grid"));
    // A database of the first release whose goods hold two codes twice.
    schemaBeforeUniqueGoodsCodes(c, 1);
    QVERIFY(c.exec(QStringLiteral("delete from cfg_grid")));
    // A1 appears twice and B7 three times, while C2 appears once; only A1 and B7 are duplicates.
    for (const char* code : {"B7", "A1", "A1", "C2", "B7", "B7"})
        QVERIFY(addGoods(c, QString::fromLatin1(code)));

    ScriptedMessenger msg;
    {
        DataModule again;
        QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
        // Exactly one message of kind 2, listing each duplicate code once, A1 before B7, even
        // though B7 occurs three times.
        QCOMPARE(msg.count(), 1);
        QCOMPARE(msg.lastKind(), 2);
        QCOMPARE(msg.lastText(),
            QStringLiteral(
                "货品资料中有重复的货品编码：\"A1\"、\"B7\"。请先在货品资料中修改重复的编码，数据库升级才能完成！"));
        QCOMPARE(again.notice(), msg.lastText());
        // The steps before are made and recorded; the index step is not.
        QCOMPARE(Schema::storedVersion(again.connection()), 3);
        QCOMPARE(schemaCount(again.connection(), QStringLiteral("select count(*) from cfg_grid")), gridRows);
        QVERIFY(addGoods(again.connection(), QStringLiteral("C2")));
    }
    // Once the codes are mended the next start finishes the upgrade.
    QVERIFY(c.exec(QStringLiteral("delete from t_goods where F_Code <> 'C2' and F_ID not in (select min(F_ID) from "
                                  "t_goods group by F_Code)")));
    // The later 'C2' becomes 'C3', so all codes are now distinct and the index step can run.
    QVERIFY(c.exec(QStringLiteral("update t_goods set F_Code = 'C3' where F_ID = (select max(F_ID) from t_goods "
                                  "where F_Code = 'C2')")));
    msg.clear();
    DataModule mended;
    QVERIFY2(mended.connect(tdb.settings()), qPrintable(mended.errorString()));
    // The second start finishes silently, the version reaches the current one, and cfg_grid is not
    // filled a second time.
    QCOMPARE(msg.count(), 0);
    QCOMPARE(Schema::storedVersion(mended.connection()), Schema::currentVersion());
    QVERIFY(!addGoods(mended.connection(), QStringLiteral("A1")));
    QCOMPARE(schemaCount(mended.connection(), QStringLiteral("select count(*) from cfg_grid")), gridRows);
}

void TestSchema::newerDatabaseRefused()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // One above the current version, so the database looks like one written by a later release.
    const int newer = Schema::currentVersion() + 1;
    // A later release's database: it may even lack what this release would add.
    QVERIFY(tdb.connection().exec(QStringLiteral("delete from cfg_grid")));
    QVERIFY(tdb.connection().exec(
        QStringLiteral("update kelmora_schema set F_Version = :v"), {{QStringLiteral("v"), newer}}));
    ScriptedMessenger msg;
    DataModule other;
    // Connect refuses the database, marks the refusal and reports the text built from the newer
    // version number.
    QVERIFY(!other.connect(tdb.settings()));
    QVERIFY(!other.connected());
    QVERIFY(other.schemaRefused());
    QCOMPARE(other.errorString(), Schema::newerDatabaseText(newer));
    QVERIFY(other.errorString().contains(QString::number(newer)));
    // A refused database is left untouched: its version stays and cfg_grid stays empty, so no step
    // ran.
    QCOMPARE(Schema::storedVersion(tdb.connection()), newer);
    QCOMPARE(schemaCount(tdb.connection(), QStringLiteral("select count(*) from cfg_grid")), qint64(0));
    QString err;
    // migrate called directly refuses too, with the same text.
    QVERIFY(!Schema::migrate(tdb.connection(), &err));
    QCOMPARE(err, Schema::newerDatabaseText(newer));
    // A plain connection failure is not a refusal.
    DataModule missing;
    // Changing both the server database name and the SQLite path makes the connection itself fail,
    // on either backend.
    ConnectionSettings gone = tdb.settings();
    gone.database += QStringLiteral("_gone");
    gone.sqlitePath += QStringLiteral(".gone");
    QVERIFY(!missing.connect(gone));
    // Such a failure is not reported as a schema refusal, so callers can tell the two apart.
    QVERIFY(!missing.schemaRefused());
}

void TestSchema::concurrentStartsUpgradeOnce()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    const qint64 gridRows = schemaCount(c, QStringLiteral("select count(*) from cfg_grid"));
    // Version 1, an empty cfg_grid and one goods row give both starts the same full upgrade to
    // run.
    schemaBeforeUniqueGoodsCodes(c, 1);
    QVERIFY(c.exec(QStringLiteral("delete from cfg_grid")));
    QVERIFY(addGoods(c, QStringLiteral("G1")));

    // A gate holds both starts until each has read the old version: on the server
    // a lock on the version table, on SQLite the write lock.
    std::unique_ptr<Connection> gate = tdb.openAnother();
    QVERIFY(gate);
    // PostgreSQL: the open transaction holds an exclusive lock on kelmora_schema until COMMIT;
    // SQLite: BEGIN IMMEDIATE takes the write lock until COMMIT.
    if (tdb.isPostgres()) {
        QVERIFY(gate->exec(QStringLiteral("BEGIN")));
        QVERIFY(gate->exec(QStringLiteral("LOCK TABLE kelmora_schema IN ACCESS EXCLUSIVE MODE")));
    } else {
        QVERIFY(gate->exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    const ConnectionSettings settings = tdb.settings();
    // Each thread writes only its own Start, and the main thread reads them only after wait(), so
    // no locking is needed.
    struct Start
    {
        bool ok = false;
        QString error;
        int version = 0;
    } starts[2];
    QList<QThread*> threads;
    for (Start& s : starts)
        threads << QThread::create([&settings, &s] {
            // Each thread builds its own DataModule, so the two starts use separate connections,
            // as two workstations would.
            DataModule workstation;
            s.ok = workstation.connect(settings);
            s.error = workstation.errorString();
            if (s.ok)
                s.version = Schema::storedVersion(workstation.connection());
        });
    for (QThread* t : threads)
        t->start();
    // PostgreSQL: polls up to 30 seconds until two lock requests on kelmora_schema are waiting,
    // meaning both starts are blocked at the gate; the loop simply ends at the time limit.
    if (tdb.isPostgres()) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000
            && schemaCount(c,
                   QStringLiteral("select count(*) from pg_locks l join pg_class r on r.oid = l.relation where "
                                  "r.relname = 'kelmora_schema' and not l.granted"))
                < 2)
            QThread::msleep(20);
    } else {
        // SQLite gives no such view of waiting locks, so a fixed pause lets both threads reach the
        // write lock.
        QThread::msleep(700);
    }
    // Releasing the gate lets both starts race for the upgrade.
    QVERIFY(gate->exec(QStringLiteral("COMMIT")));
    for (QThread* t : threads) {
        // Waits up to a minute per thread; each QThread is deleted only after it has finished.
        QVERIFY(t->wait(60000));
        delete t;
    }
    for (const Start& s : starts) {
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.version, Schema::currentVersion());
    }
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    // The grid refilled once, one version row, and the unique index built: the upgrade ran exactly
    // once although both starts saw the old version.
    QCOMPARE(schemaCount(c, QStringLiteral("select count(*) from cfg_grid")), gridRows);
    QCOMPARE(schemaCount(c, QStringLiteral("select count(*) from kelmora_schema")), qint64(1));
    QVERIFY(!addGoods(c, QStringLiteral("G1")));
}

void TestSchema::upgradeRenewsBalanceTriggers_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("upgraded from 12") << 12;
    QTest::newRow("upgraded from 13") << 13;
}

// A database of an older version whose line triggers are gone: the upgrade
// makes them again, and they keep the balance for lines written before their
// header, deleted after it, and mixed in one statement with lines that have one.
void TestSchema::upgradeRenewsBalanceTriggers()
{
    QFETCH(int, version);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // PostgreSQL's DROP TRIGGER needs the table name; the other backend takes the trigger name
    // alone.
    for (const char* e : {"ins", "del", "upd"})
        QVERIFY2(c.exec(QStringLiteral("DROP TRIGGER tr_DepotD_balance_%1").arg(QLatin1String(e))
                     + (tdb.isPostgres() ? QStringLiteral(" ON DepotD") : QString())),
            qPrintable(c.errorString()));
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = :v"), {{QStringLiteral("v"), version}}));
    QString error;
    // Migrating from version 12 or 13 must create the three line triggers again.
    QVERIFY2(Schema::migrate(c, &error), qPrintable(error));
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());

    const QString line = QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount) values ");
    const QStringList script {
        QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                       "values('A','G1',10,0,0)"),
        line + QStringLiteral("('R1','G1',5),('R1','G1',1)"), // before the header
        QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag) values('R1','A','S',1,1)"),
        line + QStringLiteral("('R1','G1',2),('X1','G1',50)"), // one with a header, one without
        QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag) values('S1','A','K',-2,-1)"),
        line + QStringLiteral("('S1','G1',4)"), QStringLiteral("delete from DepotM where F_Code = 'S1'"),
        QStringLiteral("delete from DepotD where F_Code in ('S1','X1')"), // lines no header holds any more
    };
    for (const QString& sql : script)
        QVERIFY2(c.exec(sql), qPrintable(sql + QStringLiteral(": ") + c.errorString()));
    KELMORA_CHECK_BALANCE(c);
    // The balance read back must match the trace: 10 + 5 + 1 + 2 = 18.
    QCOMPARE(StockLookup::GetStockAmount(c, QStringLiteral("A"), QStringLiteral("G1")), 18.0);
    // Deleting all three R1 lines takes back 8, leaving the opening 10.
    QVERIFY(c.exec(QStringLiteral("delete from DepotD where F_Code = 'R1'")));
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(StockLookup::GetStockAmount(c, QStringLiteral("A"), QStringLiteral("G1")), 10.0);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
