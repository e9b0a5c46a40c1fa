// kelmora-test: pg
#include "app/session.h"
#include "documents/documentkinds.h"
#include "reports/pickerstocktable.h"
#include "reports/worktables.h"
#include "support/tempgoodrows.h"
#include "support/testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// One document line for wtDocument; amount, total and cost have no defaults, so each brace
// initializer must give all three, while flag may be left out and then stays 0.
struct WtLine
{
    QString goods;
    // total is written to F_TotalPrice and cost to F_CBprice. The expected results in this file
    // treat total as the line's value and cost as its cost.
    double amount, total, cost;
    int flag = 0;
};

// Inserts one DepotM header and then one DepotD row per line, all under the same code. An empty
// list leaves a header without lines. F_OperFlag is taken from the DocumentKinds entry for kind,
// and the date gets a midnight time appended.
void wtDocument(Connection& c, const QString& code, int kind, const QString& depot, const QString& client,
    const QString& makeDate, const QList<WtLine>& lines)
{
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate) "
                                   "values(:c,:k,:o,:d,:cl,:md)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind},
                     {QStringLiteral("o"), DocumentKinds::find(kind)->operFlag}, {QStringLiteral("d"), depot},
                     {QStringLiteral("cl"), client}, {QStringLiteral("md"), makeDate + QStringLiteral(" 00:00:00")}}),
        qPrintable(c.errorString()));
    // Every line reuses the header's code, so the lines belong to the header inserted above.
    for (const WtLine& l : lines)
        QVERIFY(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_TotalPrice,F_CBprice,F_flag) "
                                      "values(:c,:g,:a,:t,:cb,:f)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("g"), l.goods}, {QStringLiteral("a"), l.amount},
                {QStringLiteral("t"), l.total}, {QStringLiteral("cb"), l.cost}, {QStringLiteral("f"), l.flag}}));
}

// Inserts a good whose name equals its code. An invalid QVariant becomes a typed null, so G3 gets
// NULL in both F_EnterPrice and F_Flag rather than a zero.
void wtGood(Connection& c, const QString& code, const QVariant& enterPrice, const QVariant& flag)
{
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_Flag) values(:c,:c,:e,:f)"),
        {{QStringLiteral("c"), code},
            {QStringLiteral("e"), enterPrice.isValid() ? enterPrice : QVariant(QMetaType(QMetaType::Double))},
            {QStringLiteral("f"), flag.isValid() ? flag : QVariant(QMetaType(QMetaType::Int))}}));
}

// The business every test starts from.
void wtBusiness(Connection& c)
{
    // G1's enter price of 7 is what fixed-price valuation uses: 15 × 7 = 105 in depot A and 3 × 7
    // = 21 in depot B.
    wtGood(c, QStringLiteral("G1"), 7.0, 0);
    wtGood(c, QStringLiteral("G2"), 3.0, 1); // stopped
    wtGood(c, QStringLiteral("G3"), QVariant(), QVariant()); // no price, flag NULL
    wtGood(c, QStringLiteral("G4"), 2.0, 0);
    // Opening stock of 10 G1 in depot A, worth 100 in total.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('A','G1',10,10,100)")));
    // Purchase into A: G1 adds 10 (value 260, cost 300), and G2 and G3 are received too, so the
    // picker holds 2 G3 before the assembly.
    wtDocument(c, QStringLiteral("CGD20240101001"), 1, QStringLiteral("A"), QStringLiteral("S"),
        QStringLiteral("2024-01-01"),
        {{QStringLiteral("G1"), 10, 260, 300}, {QStringLiteral("G2"), 4, 8, 8}, {QStringLiteral("G3"), 2, 6, 6}});
    // Moves 5 G1 with value and cost 100, which the expected figures count as leaving A and
    // entering B.
    wtDocument(c, QStringLiteral("DBD20240105001"), 10, QStringLiteral("B"), QStringLiteral("A"),
        QStringLiteral("2024-01-05"), {{QStringLiteral("G1"), 5, 100, 100}});
    // G4 comes and goes: nothing left in any measure.
    wtDocument(c, QStringLiteral("CGD20240106001"), 1, QStringLiteral("A"), QStringLiteral("S"),
        QStringLiteral("2024-01-06"), {{QStringLiteral("G4"), 2, 10, 10}});
    // Issues the 2 G4 received on 01-06, so G4 nets to zero. Its 01-07 date lies after the 01-06
    // limit used in buildingBlocks.
    wtDocument(c, QStringLiteral("XSD20240107001"), -2, QStringLiteral("A"), QStringLiteral("K"),
        QStringLiteral("2024-01-07"), {{QStringLiteral("G4"), 2, 10, 10}});
    // Assembly: 1 G3 from 2 G1 in depot B (components) into A (product)
    wtDocument(c, QStringLiteral("ZZD20240108001"), 12, QStringLiteral("A"), QStringLiteral("B"),
        QStringLiteral("2024-01-08"), {{QStringLiteral("G1"), 2, 40, 40}, {QStringLiteral("G3"), 1, 40, 40, 1}});
}

} // namespace

class TestWorkTables : public QObject
{
    Q_OBJECT
private slots:
    void pickerStockTable_data();
    void pickerStockTable();
    void pickerStockOnEmptyTables();
    void pickerRowsOfPermittedDepots();
    void workingTablesBelongToTheConnection();
    void buildingBlocks();
};

// Expected unit price and total per mode. For A: 300 / 15 = 20 in mode 1, 260 / 15 in mode 2. For
// B, the assembly takes 2 G1 at cost 40, leaving 3 with cost and value 60, so every non-fixed mode
// gives 60 / 3 = 20.
void TestWorkTables::pickerStockTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("aPrice");
    QTest::addColumn<double>("aTotal");
    QTest::addColumn<double>("bPrice");
    QTest::addColumn<double>("bTotal");
    // G1: A = 10 + 10 - 5 = 15 (cost 300, value 260); B = 5 - 2 = 3 (cost 60, value 60)
    QTest::newRow("fixed price") << 0 << 7.0 << 105.0 << 7.0 << 21.0;
    QTest::newRow("moving average") << 1 << 20.0 << 300.0 << 20.0 << 60.0;
    QTest::newRow("average cost") << 2 << 260.0 / 15 << 260.0 << 20.0 << 60.0;
}

// Builds the picker table with a progress callback, then reads tempGood keyed "good|depot". The
// callback must be called exactly Steps times and end on Steps.
void TestWorkTables::pickerStockTable()
{
    QFETCH(int, mode);
    QFETCH(double, aPrice);
    QFETCH(double, aTotal);
    QFETCH(double, bPrice);
    QFETCH(double, bTotal);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    wtBusiness(tdb.connection());
    PickerStockTable t(tdb.connection());
    QList<int> steps;
    // build returns false on failure, and errorString then explains why.
    QVERIFY2(t.build(mode, [&](int s) { steps << s; }), qPrintable(t.errorString()));
    QCOMPARE(steps.size(), PickerStockTable::Steps);
    QCOMPARE(steps.last(), PickerStockTable::Steps);
    const QMap<QString, TempGoodRow> rows = tempGoodRows(tdb.connection());
    QCOMPARE(rows.value(QStringLiteral("G1|A")).amount, 15.0);
    QCOMPARE(rows.value(QStringLiteral("G1|A")).price, aPrice);
    QCOMPARE(rows.value(QStringLiteral("G1|A")).total, aTotal);
    QCOMPARE(rows.value(QStringLiteral("G1|B")).amount, 3.0);
    QCOMPARE(rows.value(QStringLiteral("G1|B")).price, bPrice);
    QCOMPARE(rows.value(QStringLiteral("G1|B")).total, bTotal);
    // G3 in A holds the 2 purchased plus the 1 assembled, the line with flag 1 on the assembly
    // document.
    QCOMPARE(rows.value(QStringLiteral("G3|A")).amount, 3.0); // 2 received + 1 assembled
    QVERIFY(rows.contains(QStringLiteral("G2|A"))); // the picker lists stopped goods' stock too
    QVERIFY(!rows.contains(QStringLiteral("G4|A"))); // nothing left in any measure
    // Four rows: G1 in A and B, G2 and G3 in A. G4 has nothing left in amount, cost or value.
    QCOMPARE(rows.size(), 4);
    // Only the fixed-price mode reads F_EnterPrice, which is NULL for G3, so its total there is 0.
    if (mode == 0)
        QCOMPARE(rows.value(QStringLiteral("G3|A")).total, 0.0); // NULL price: no value
    // Building again gives the same table, not twice the rows.
    QVERIFY(t.build(mode));
    QCOMPARE(tempGoodRows(tdb.connection()).size(), 4);
}

// With no documents or opening stock, a stale row put in tempGood by hand must be gone after
// build. ensureWorkingTables is called first so that the table exists for the insert.
void TestWorkTables::pickerStockOnEmptyTables()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.connection().ensureWorkingTables());
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into tempGood(F_code,F_dept,F_amount,F_flag) values('x','y',1,1)")));
    PickerStockTable t(tdb.connection());
    QVERIFY(t.build(1));
    QCOMPARE(tempGoodRows(tdb.connection()).size(), 0);
}

// stockRowsSql filters by depot from the session. With ckFlag 1 and only B permitted, G1 yields
// only its B row. A default Session yields both of G1's rows.
void TestWorkTables::pickerRowsOfPermittedDepots()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    wtBusiness(tdb.connection());
    QVERIFY(PickerStockTable(tdb.connection()).build(1));
    Session s;
    s.ckFlag = 1;
    s.permittedDepots = {QStringLiteral("B")};
    QSqlQuery q(tdb.connection().db());
    // depotParams supplies the depot bind values, and F_code selects the good.
    SqlParams p = s.depotParams();
    p.insert(QStringLiteral("F_code"), QStringLiteral("G1"));
    QVERIFY(Sql::exec(q, PickerStockTable::stockRowsSql(s), p));
    QStringList depots;
    while (q.next())
        depots << q.value(QStringLiteral("F_dept")).toString();
    QCOMPARE(depots, QStringList {QStringLiteral("B")});
    Session all;
    QVERIFY(Sql::exec(q, PickerStockTable::stockRowsSql(all), {{QStringLiteral("F_code"), QStringLiteral("G1")}}));
    int n = 0;
    while (q.next())
        ++n;
    QCOMPARE(n, 2);
}

// Each connection has its own working tables: a second connection starts with an empty tempGood,
// and building there leaves the first connection's four rows in place.
void TestWorkTables::workingTablesBelongToTheConnection()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    wtBusiness(tdb.connection());
    QVERIFY(PickerStockTable(tdb.connection()).build(1));
    auto other = tdb.openAnother();
    QVERIFY(other);
    QVERIFY(other->ensureWorkingTables());
    QCOMPARE(tempGoodRows(*other).size(), 0);
    QVERIFY(PickerStockTable(*other).build(1)); // its own clear leaves ours alone
    QCOMPARE(tempGoodRows(tdb.connection()).size(), 4);
}

// Builds a stock summary by hand from WorkTables pieces, in order: clear, opening rows, one insert
// per line class up to 2024-01-06, consolidate with a goods filter, drop rows by depot, valuate,
// read.
void TestWorkTables::buildingBlocks()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    wtBusiness(c);
    // A stock summary up to 2024-01-06 in tempDepot: opening + classes A-D, consolidated
    // with the strict in-use test, rows of depot B dropped for an operator who sees only A.
    WorkTables w(c);
    const QStringList cols {QStringLiteral("F_depot"), QStringLiteral("F_goodcode"), QStringLiteral("F_end"),
        QStringLiteral("F_end1"), QStringLiteral("F_endPrice"), QStringLiteral("F_flag")};
    QVERIFY(w.clear(QStringLiteral("tempDepot")));
    // Opening rows copy F_totalPrice into both F_end1 and F_endPrice, with F_flag 0.
    QVERIFY(w.insertRaw(QStringLiteral("tempDepot"), cols,
        QStringLiteral("select F_depot,F_goodcode,sum(F_Amount),sum(F_totalPrice),sum(F_totalPrice),0 "
                       "from t_begDept group by F_depot,F_goodcode")));
    // Each class gives its depot column, its where clause and a signed column. dateLimit with a
    // null start and an end of 2024-01-06 adds its bind values to p, which keeps the 01-07 issue
    // and the 01-08 assembly out.
    for (WorkTables::LineClass lc : WorkTables::allClasses()) {
        const WorkTables::ClassSql s = WorkTables::lineClass(lc);
        SqlParams p;
        const QString limit = WorkTables::dateLimit(QDate(), QDate(2024, 1, 6), p);
        QVERIFY2(w.insertRaw(QStringLiteral("tempDepot"), cols,
                     QStringLiteral("select ") + s.depot + QStringLiteral(",d.F_goodcode,sum")
                         + s.signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(",sum")
                         + s.signedColumn(QStringLiteral("d.F_CBprice")) + QStringLiteral(",sum")
                         + s.signedColumn(QStringLiteral("d.F_totalPrice")) + QStringLiteral(",0 from ")
                         + WorkTables::documentSource() + QStringLiteral("where ") + s.where + limit
                         + QStringLiteral("group by ") + s.depot + QStringLiteral(",d.F_goodcode"),
                     p),
            qPrintable(w.errorString()));
    }
    // Merges rows that share depot and good by summing the three measures, and keeps only goods
    // passing the strict in-use test.
    QVERIFY(w.consolidate(QStringLiteral("tempDepot"), {QStringLiteral("F_depot"), QStringLiteral("F_goodcode")},
        {QStringLiteral("F_end"), QStringLiteral("F_end1"), QStringLiteral("F_endPrice")},
        QStringLiteral("and ") + WorkTables::goodsInUse(QStringLiteral("F_goodcode"), false)));
    Session s;
    s.ckFlag = 1;
    s.permittedDepots = {QStringLiteral("A")};
    // Removes the rows outside the session's permitted depots, which here are those of B.
    QVERIFY(w.dropRaw(QStringLiteral("tempDepot"), s.workTableDepotClause(), s.depotParams()));
    QVERIFY(w.valuate(QStringLiteral("tempDepot"), QStringLiteral("F_goodcode"),
        {{QStringLiteral("F_end"), QStringLiteral("F_end1"), QStringLiteral("F_endPrice")}}, 1));
    QSqlQuery q(c.db());
    // unitValue gives the unit cost: 300 / 15 = 20 for G1 and 10 / 2 = 5 for G4.
    QVERIFY(q.exec(QStringLiteral("select F_depot,F_goodcode,F_end,F_endPrice,")
        + WorkTables::unitValue(QStringLiteral("F_endPrice"), QStringLiteral("F_end"))
        + QStringLiteral(" from tempDepot order by F_depot,F_goodcode")));
    QStringList got;
    while (q.next())
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.value(0).toString(), q.value(1).toString())
                   .arg(q.value(2).toDouble())
                   .arg(q.value(3).toDouble())
                   .arg(q.value(4).toDouble());
    // Up to 01-06: G1 in A = 10 + 10 - 5 = 15 (cost 300); G4 received 2 (issued only on 01-07).
    // G2 is stopped and G3 has F_flag NULL: the strict test drops both; B is not permitted.
    QCOMPARE(got, (QStringList {QStringLiteral("A G1 15 300 20"), QStringLiteral("A G4 2 10 5")}));

    // The lenient test keeps the good whose flag is NULL.
    QVERIFY(w.clear(QStringLiteral("tempDepot")));
    // One zero row per good in A. The lenient test drops the stopped G2 but keeps G1, G3 (NULL
    // flag) and G4, so 3 rows.
    QVERIFY(w.insertRaw(QStringLiteral("tempDepot"), cols, QStringLiteral("select 'A',F_code,0,0,0,0 from t_goods")));
    QVERIFY(w.consolidate(QStringLiteral("tempDepot"), {QStringLiteral("F_depot"), QStringLiteral("F_goodcode")},
        {QStringLiteral("F_end")},
        QStringLiteral("and ") + WorkTables::goodsInUse(QStringLiteral("F_goodcode"), true)));
    // The expected count stays 3 after dropRaw with no clause.
    QVERIFY(w.dropRaw(QStringLiteral("tempDepot")));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from tempDepot")), 3);
    // Fixed price valuation: a good without F_enterPrice is valued at NULL.
    QVERIFY(w.valuate(QStringLiteral("tempDepot"), QStringLiteral("F_goodcode"),
        {{QStringLiteral("F_end"), QStringLiteral("F_end1"), QStringLiteral("F_endPrice")}}, 0));
    // Fixed-price valuation, mode 0, leaves G3's F_endPrice NULL because its enter price is NULL.
    QCOMPARE(tdb.dataModule().GetSqlInt(
                 QStringLiteral("select count(*) from tempDepot where F_endPrice is null and F_goodcode = 'G3'")),
        1);
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestWorkTables)
#include "tst_worktables.moc"
