// kelmora-test: pg
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "data/transaction.h"
#include "documents/availabilitycheck.h"
#include "documents/documentkinds.h"
#include "documents/lineediting.h"
#include "documents/stocklookup.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// One DepotD row as written by rawDocument, in brace order goods, amount, total, cost, flag,
// price; for example {"G1", 10, 260, 300} is 10 pieces with F_TotalPrice 260 and F_CBprice 300,
// while price stays 0.
struct RawLine
{
    QString goods;
    double amount;
    double total = 0;
    double cost = 0;
    // Zero is written as a NULL F_flag, any other value as itself; the assembly and dismantling
    // tests set 1 on their product line.
    int flag = 0;
    double price = 0;
};

// Writes a document straight into the tables, so the look-ups are tested on
// rows exactly as given.
void rawDocument(Connection& c, const QString& code, int kind, const QString& depot, const QString& client,
    const QList<RawLine>& lines, int checked = 0)
{
    // The kind must be registered in DocumentKinds, because its operFlag is copied into the header
    // row; a failed check here ends only this helper, not the calling test.
    const DocumentKind* k = DocumentKinds::find(kind);
    QVERIFY(k);
    // The header row carries the depot, the counterpart in F_Client and the audit flag from
    // `checked`.
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_CheckFlag) "
                                   "values(:c,:k,:o,:d,:cl,:chk)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
                     {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client}, {QStringLiteral("chk"), checked}}),
        qPrintable(c.errorString()));
    // Every line goes under the same F_Code, so one document may list the same good more than
    // once, as leaveOutCode does.
    for (const RawLine& l : lines)
        QVERIFY2(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_Price,F_TotalPrice,F_CBprice,"
                                       "F_flag) values(:c,:g,:a,:p,:t,:cb,:f)"),
                     {{QStringLiteral("c"), code}, {QStringLiteral("g"), l.goods}, {QStringLiteral("a"), l.amount},
                         {QStringLiteral("p"), l.price}, {QStringLiteral("t"), l.total}, {QStringLiteral("cb"), l.cost},
                         {QStringLiteral("f"), l.flag ? QVariant(l.flag) : QVariant(QMetaType(QMetaType::Int))}}),
            qPrintable(c.errorString()));
}

// Opening stock with unit price 0 and the given total value; the cost tests divide that value by
// the amount, so 10 valued 100 gives 10 a unit.
void opening(Connection& c, const QString& goods, const QString& depot, double amount, double total)
{
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values(:d,:g,:a,0,:t)"),
        {{QStringLiteral("d"), depot}, {QStringLiteral("g"), goods}, {QStringLiteral("a"), amount},
            {QStringLiteral("t"), total}}));
}

// The name is "货品" followed by the code, which lineCostRules expects fillByCode to copy onto a
// line.
void good(Connection& c, const QString& code, double enterPrice, double salePrice)
{
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values(:c,:n,:e,:s,0)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), QString(QStringLiteral("货品") + code)},
            {QStringLiteral("e"), enterPrice}, {QStringLiteral("s"), salePrice}}));
}

// An error is only logged, so a failed look-up shows up as a wrong figure in the caller's
// QCOMPARE; an empty leaveOut means no document is left out.
double stockOf(const QString& depot, const QString& goods, const QString& leaveOut = {})
{
    QString err;
    const double v = StockLookup::GetStockAmount(testContext(), depot, goods, leaveOut, &err);
    if (!err.isEmpty())
        qWarning() << err;
    return v;
}
} // namespace

// Each test builds its own TestDatabase, so no rows carry over from one slot to the next.
class TestStockLookup : public QObject
{
    Q_OBJECT
private slots:
    // SysOptions::current() is shared by the whole process; costPrice, defaultUnitPrice and
    // lineCostRules change its costing and last-price settings, and this puts the defaults back
    // after every test function.
    void cleanup() { SysOptions::current() = SysOptions(); }
    void balanceExample();
    void assemblyAndDismantling_data();
    void assemblyAndDismantling();
    void stocktakingDifference();
    void leaveOutCode();
    void quotesAreValues();
    void batchedMatchesOneByOne_data();
    void batchedMatchesOneByOne();
    void batchedReportsErrors();
    void costPrice_data();
    void costPrice();
    void costPriceOfDepotAndLeaveOut();
    void lastPrice_data();
    void lastPrice();
    void defaultUnitPrice_data();
    void defaultUnitPrice();
    void lineCostRules();
};

// Depot A: opening 10 plus receipt 5, minus the 3 the transfer takes from its counterpart A, gives
// 12. Depot B: the transfer brings 3 and the sale takes 2, leaving 1.
void TestStockLookup::balanceExample()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    good(c, QStringLiteral("G1"), 5, 9);
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 50);
    // A receipt into A from supplier S.
    rawDocument(
        c, QStringLiteral("CGD20240101001"), 1, QStringLiteral("A"), QStringLiteral("S"), {{QStringLiteral("G1"), 5}});
    // Audited or not counts the same.
    rawDocument(c, QStringLiteral("DBD20240101001"), 10, QStringLiteral("B"), QStringLiteral("A"),
        {{QStringLiteral("G1"), 3}}, 1);
    // A sale out of B to client K, which is not a depot, so K never gets a figure.
    rawDocument(
        c, QStringLiteral("XSD20240101001"), -2, QStringLiteral("B"), QStringLiteral("K"), {{QStringLiteral("G1"), 2}});
    QCOMPARE(stockOf(QStringLiteral("A"), QStringLiteral("G1")), 12.0);
    QCOMPARE(stockOf(QStringLiteral("B"), QStringLiteral("G1")), 1.0);
    // The transfer moved stock without changing the total; nothing lands in an unnamed depot.
    QCOMPARE(stockOf(QString(), QStringLiteral("G1")), 0.0);
    QCOMPARE(stockOf(QStringLiteral("K"), QStringLiteral("G1")), 0.0);
}

// Assembly (12) takes 6 G1 from the components depot, 10 − 6 = 4, and puts 2 PR into P.
// Dismantling (13) turns both signs round: 10 + 6 = 16 and 0 − 2 = −2.
void TestStockLookup::assemblyAndDismantling_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("componentsDepot");
    QTest::addColumn<double>("productDepot");
    QTest::newRow("assembly") << 12 << 4.0 << 2.0;
    QTest::newRow("dismantling") << 13 << 16.0 << -2.0;
}

void TestStockLookup::assemblyAndDismantling()
{
    QFETCH(int, kind);
    QFETCH(double, componentsDepot);
    QFETCH(double, productDepot);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // Only the components depot has opening stock, so dismantling drives the product depot's PR
    // below zero and the look-up returns the negative balance.
    opening(c, QStringLiteral("G1"), QStringLiteral("物料库"), 10, 0);
    // product depot P, components depot 物料库; 2 products from 6 of G1
    rawDocument(c, DocumentKinds::find(kind)->prefix + QStringLiteral("20240101001"), kind, QStringLiteral("P"),
        QStringLiteral("物料库"), {{QStringLiteral("G1"), 6}, {QStringLiteral("PR"), 2, 0, 0, 1}});
    QCOMPARE(stockOf(QStringLiteral("物料库"), QStringLiteral("G1")), componentsDepot);
    QCOMPARE(stockOf(QStringLiteral("P"), QStringLiteral("PR")), productDepot);
    // Component lines count only in the components depot and the product line only in the product
    // depot.
    QCOMPARE(stockOf(QStringLiteral("P"), QStringLiteral("G1")), 0.0);
    QCOMPARE(stockOf(QStringLiteral("物料库"), QStringLiteral("PR")), 0.0);
}

// A stocktaking line holds a signed difference that is added to the stock, 10 + (−2) = 8; the
// document needs no counterpart.
void TestStockLookup::stocktakingDifference()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 0);
    rawDocument(c, QStringLiteral("PDD20240101001"), 11, QStringLiteral("A"), QString(), {{QStringLiteral("G1"), -2}});
    QCOMPARE(stockOf(QStringLiteral("A"), QStringLiteral("G1")), 8.0);
}

// Depot A: 10 − (4 + 1) − 2 − 3 = 0. Leaving out the first sale drops both of its lines, giving 5;
// leaving out the transfer gives 3, and B then has nothing.
void TestStockLookup::leaveOutCode()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 0);
    rawDocument(c, QStringLiteral("XSD20240101001"), -2, QStringLiteral("A"), QStringLiteral("K"),
        {{QStringLiteral("G1"), 4}, {QStringLiteral("G1"), 1}});
    rawDocument(
        c, QStringLiteral("XSD20240101002"), -2, QStringLiteral("A"), QStringLiteral("K"), {{QStringLiteral("G1"), 2}});
    rawDocument(
        c, QStringLiteral("DBD20240101001"), 10, QStringLiteral("B"), QStringLiteral("A"), {{QStringLiteral("G1"), 3}});
    QCOMPARE(stockOf(QStringLiteral("A"), QStringLiteral("G1")), 0.0);
    QCOMPARE(stockOf(QStringLiteral("A"), QStringLiteral("G1"), QStringLiteral("XSD20240101001")), 5.0);
    QCOMPARE(stockOf(QStringLiteral("A"), QStringLiteral("G1"), QStringLiteral("DBD20240101001")), 3.0);
    QCOMPARE(stockOf(QStringLiteral("B"), QStringLiteral("G1"), QStringLiteral("DBD20240101001")), 0.0);
    // The opening stock is never left out.
    QCOMPARE(stockOf(QStringLiteral("A"), QStringLiteral("G1"), QStringLiteral("nothing")), 0.0);
}

// The good and the depot hold quotes and SQL-like text. The expected 3 shows that the depot name
// matched only its own row, not 103 from both rows.
void TestStockLookup::quotesAreValues()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    const QString g = QStringLiteral("O'Brien");
    const QString d = QStringLiteral("A' or '1'='1");
    opening(c, g, d, 3, 0);
    opening(c, g, QStringLiteral("A"), 100, 0);
    QCOMPARE(stockOf(d, g), 3.0);
}

namespace {
// "G" followed by five zero-padded digits, for example 7 → "G00007", so text order follows number
// order.
QString goodsCode(int i)
{
    return QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
}

// A generated business: opening stock on some goods in some depots, and
// documents of the kinds whose lines count in different ways (receipts,
// issues, transfers, stocktaking, assembly and dismantling with their product
// line), fractional amounts. Goods from `goods` on never appear anywhere.
// Returns the documents' codes by kind.
// Statements kept prepared: SQLite compiles the balance triggers into every
// statement it prepares, which would make the data the slow part of the test.
bool insertRow(Connection& c, const QString& sql, const QVariantList& values)
{
    // A null query means preparing failed. Values are bound by position to the ? placeholders, so
    // their order must follow the column list.
    QSqlQuery* q = c.prepared(sql);
    if (!q)
        return false;
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    const bool ok = q->exec();
    if (!ok)
        qWarning() << q->lastError().text();
    // finish() releases the result, so the same prepared query can be run again for the next row.
    q->finish();
    return ok;
}

// The fixed seed gives the same business on every run of a data row. All inserts share one
// transaction, which is committed at the end.
QHash<int, QString> generatedBusiness(Connection& c, int goods, const QStringList& depots, quint32 seed)
{
    QRandomGenerator rnd(seed);
    QHash<int, QString> codes;
    Transaction tx(c);
    bool ok = true;
    // About one in three pairs of good and depot gets opening stock, in quarters from 0.25 to
    // 99.75. Once `ok` turns false, the && stops any further insert.
    for (int g = 0; g < goods; ++g)
        for (const QString& d : depots)
            if (rnd.bounded(3) == 0)
                ok = ok
                    && insertRow(c,
                        QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                       "values(?,?,?,0,0)"),
                        {d, goodsCode(g), rnd.bounded(1, 400) / 4.0});
    // Kinds are taken in turn. With at least 16 documents each of the 8 kinds occurs at least
    // twice; for example, 200 stocked goods give 40 documents.
    const int kinds[] = {1, -2, 10, 11, 12, 13, -3, 5};
    const int documents = qMax(16, goods / 5);
    for (int n = 0; n < documents; ++n) {
        const int kind = kinds[n % std::size(kinds)];
        const QString depot = depots[rnd.bounded(int(depots.size()))];
        // Transfers, assembly and dismantling name another depot as their counterpart.
        const qsizetype at = depots.indexOf(depot);
        // The offset runs from 1 to size − 1, so the counterpart is always another depot; for 3
        // depots and at = 2 it is depot 0 or 1.
        QString client = depots[(at + 1 + rnd.bounded(int(depots.size()) - 1)) % depots.size()];
        // Receipts, sales, stocktaking, requisitions and kind 5 get a counterpart K<n> that is no
        // depot, so only transfers, assembly and dismantling move stock between generated depots.
        if (kind == 1 || kind == -2 || kind == 11 || kind == -3 || kind == 5)
            client = QStringLiteral("K%1").arg(n);
        // Prefix, "2024" and n padded to seven digits, so each code is unique.
        const QString code
            = DocumentKinds::find(kind)->prefix + QStringLiteral("2024%1").arg(n, 7, 10, QLatin1Char('0'));
        ok = ok
            && insertRow(c,
                QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client) values(?,?,?,?,?)"),
                {code, kind, DocumentKinds::find(kind)->operFlag, depot, client});
        const QString lineSql = QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_flag) values(?,?,?,?)");
        const int count = rnd.bounded(1, 20);
        for (int i = 0; i < count; ++i) {
            // Amounts run in eighths from −5 to 49.875. Stocktaking lines are shifted down by 20,
            // so many of its differences are negative. Goods are drawn at random and may repeat
            // within a document.
            const double amount = rnd.bounded(-40, 400) / 8.0;
            ok = ok
                && insertRow(c, lineSql,
                    {code, goodsCode(rnd.bounded(goods)), kind == 11 ? amount - 20 : amount,
                        QVariant(QMetaType(QMetaType::Int))});
        }
        // Assembly and dismantling also get one product line, flag 1, of 0.5 to 9.5 pieces.
        if (kind == 12 || kind == 13) // the product line
            ok = ok && insertRow(c, lineSql, {code, goodsCode(rnd.bounded(goods)), rnd.bounded(1, 20) / 2.0, 1});
        // QHash::insert replaces, so each kind keeps the code of its last document, and that is
        // the one a data row leaves out.
        codes.insert(kind, code);
    }
    // QVERIFY returns with no value, which this function cannot do, so the checks run in a void
    // lambda; callers look at QTest::currentTestFailed() afterwards.
    [&] {
        QVERIFY(ok);
        QVERIFY2(tx.commit(), qPrintable(tx.errorString()));
    }();
    return codes;
}
} // namespace

void TestStockLookup::batchedMatchesOneByOne_data()
{
    // Codes from stocked onwards never appear in any row, so their figure must be 0.
    QTest::addColumn<int>("goods"); // codes asked for
    QTest::addColumn<int>("stocked"); // of them, the goods that have opening stock or lines
    QTest::addColumn<int>("depots");
    QTest::addColumn<int>("leaveOutKind"); // 0: nothing left out, 99: a code no document has
    QTest::addColumn<quint32>("seed");
    // Over 512 codes the look-up sends them in several chunks, the last one padded.
    QTest::newRow("few goods, nothing left out") << 6 << 5 << 2 << 0 << 11u;
    QTest::newRow("many goods in chunks, nothing left out") << 1300 << 200 << 4 << 0 << 12u;
    // The leave-out rows name a kind, and the code of the last generated document of that kind is
    // left out.
    QTest::newRow("transfer left out") << 600 << 120 << 3 << 10 << 13u;
    QTest::newRow("assembly left out") << 600 << 120 << 3 << 12 << 14u;
    QTest::newRow("dismantling left out") << 600 << 120 << 3 << 13 << 15u;
    QTest::newRow("stocktaking left out") << 600 << 120 << 3 << 11 << 16u;
    QTest::newRow("sale left out") << 100 << 80 << 2 << -2 << 17u;
    QTest::newRow("unknown document left out") << 100 << 80 << 2 << 99 << 18u;
}

// The batched look-up gives every good the figure of the one-by-one look-up.
void TestStockLookup::batchedMatchesOneByOne()
{
    QFETCH(int, goods);
    QFETCH(int, stocked);
    QFETCH(int, depots);
    QFETCH(int, leaveOutKind);
    QFETCH(quint32, seed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QStringList depotNames;
    for (int i = 0; i < depots; ++i)
        depotNames << QStringLiteral("库%1").arg(i);
    const QHash<int, QString> docs = generatedBusiness(c, stocked, depotNames, seed);
    if (QTest::currentTestFailed())
        return;
    QString leaveOut;
    if (leaveOutKind == 99)
        leaveOut = QStringLiteral("PDD-NONE");
    else if (leaveOutKind != 0)
        leaveOut = docs.value(leaveOutKind);
    QVERIFY(leaveOutKind == 0 || !leaveOut.isEmpty());

    // Codes asked for: every good, a repeat, unknown codes, a code with a
    // trailing space, the empty code.
    QStringList codes;
    // The codes are asked in reverse order, so the result cannot depend on the order in which rows
    // are read.
    for (int g = goods - 1; g >= 0; --g)
        codes << goodsCode(g);
    // These extras are 4 more codes; the repeated G00000 makes one fewer distinct code, for
    // example 6 goods give 10 codes and 9 distinct.
    codes << goodsCode(0) << QStringLiteral("NOPE") << goodsCode(1) + QLatin1Char(' ') << QString(QStringLiteral(""));
    const qsizetype distinct = QSet<QString>(codes.cbegin(), codes.cend()).size();

    int nonZero = 0, changedByLeaveOut = 0;
    // A depot that no row names is asked too; every code must still come back.
    for (const QString& depot : depotNames + QStringList {QStringLiteral("无此仓库")}) {
        // Set beforehand, so the check below shows that a successful call clears the error text.
        QString err = QStringLiteral("stale");
        const QHash<QString, double> batched = StockLookup::GetStockAmounts(c, depot, codes, leaveOut, &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(batched.size(), distinct);
        const QHash<QString, double> whole = StockLookup::GetStockAmounts(c, depot, codes, QString(), &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        for (const QString& g : codes) {
            QVERIFY2(batched.contains(g), qPrintable(g));
            const double one = StockLookup::GetStockAmount(c, depot, g, leaveOut, &err);
            QVERIFY2(err.isEmpty(), qPrintable(err));
            // The figures are compared exactly, not fuzzily, and printed with 17 significant
            // digits, so the two look-ups must add up to the same double.
            if (batched.value(g) != one)
                QFAIL(qPrintable(QStringLiteral("%1 in %2: batched %3, one by one %4")
                                     .arg(g, depot)
                                     .arg(batched.value(g), 0, 'g', 17)
                                     .arg(one, 0, 'g', 17)));
            // nonZero shows the data have stock at all; changedByLeaveOut counts goods whose
            // figure differs from the figure with nothing left out.
            nonZero += one != 0;
            changedByLeaveOut += whole.value(g) != one;
        }
    }
    // The data exercise what is compared.
    QVERIFY(nonZero > 0);
    // A code that no document has must change nothing. Leaving out a real document must change at
    // least one figure.
    if (leaveOutKind == 0 || leaveOutKind == 99)
        QCOMPARE(changedByLeaveOut, 0);
    else
        QVERIFY(changedByLeaveOut > 0);
    // Nothing asked, nothing read.
    QString err;
    // An empty list of codes gives an empty hash and leaves the error text empty.
    QVERIFY(StockLookup::GetStockAmounts(c, depotNames[0], {}, leaveOut, &err).isEmpty());
    QVERIFY(err.isEmpty());
}

void TestStockLookup::batchedReportsErrors()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 0);
    // With the balance table renamed, the batched query can only fail.
    QVERIFY(c.exec(QStringLiteral("alter table StockBalance rename to StockBalanceGone")));
    QString err;
    const QHash<QString, double> got
        = StockLookup::GetStockAmounts(c, QStringLiteral("A"), {QStringLiteral("G1")}, QString(), &err);
    // On failure the result is empty and err is set, not a hash of zeros.
    QVERIFY(got.isEmpty());
    QVERIFY(!err.isEmpty());

    // The checks built on it stop with the error instead of passing.
    Document doc;
    doc.kind = 11;
    doc.depot = QStringLiteral("A");
    DocumentLine l;
    l.goodCode = QStringLiteral("G1");
    l.amount = -2;
    doc.lines << l;
    err.clear();
    // A stocktaking line of −2 needs a stock look-up; in Silent mode the check returns Failed with
    // the error, not a pass.
    QCOMPARE(
        AvailabilityCheck::run(c, doc, QStringLiteral("PDD20240101001"), AvailabilityCheck::Silent, 2, nullptr, &err),
        AvailabilityCheck::Failed);
    QVERIFY(!err.isEmpty());
    // StockChange reads balances through the same look-up, so measureBefore returns false and
    // fills err.
    StockChange change(c);
    change.add(11, QStringLiteral("A"), QString(), {QStringLiteral("G1")});
    err.clear();
    QVERIFY(!change.measureBefore(&err));
    QVERIFY(!err.isEmpty());
}

// Moving average (mode 1) uses F_CBprice, (100 + 300) / 20 = 20. Average cost (mode 2) uses
// F_TotalPrice, (100 + 260) / 20 = 18. Mode 0 and a good without stock fall back to F_EnterPrice
// 7.
void TestStockLookup::costPrice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<double>("expected");
    // opening 10 valued 100; receipt 10 with amount 260 and cost 300; F_enterPrice 7
    QTest::newRow("moving average") << 1 << true << 20.0;
    QTest::newRow("average cost") << 2 << true << 18.0;
    QTest::newRow("fixed price ignores lines") << 0 << true << 7.0;
    QTest::newRow("no stock, moving average") << 1 << false << 7.0;
    QTest::newRow("no stock, average cost") << 2 << false << 7.0;
}

void TestStockLookup::costPrice()
{
    QFETCH(int, mode);
    QFETCH(bool, withLines);
    QFETCH(double, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    good(c, QStringLiteral("G1"), 7, 9);
    if (withLines) {
        opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 100);
        rawDocument(c, QStringLiteral("CGD20240101001"), 1, QStringLiteral("A"), QStringLiteral("S"),
            {{QStringLiteral("G1"), 10, 260, 300}});
    }
    QString err;
    // The empty depot covers every depot; all rows are in A, so the figure matches the next call.
    QCOMPARE(
        StockLookup::GetCostPrice(testContext(), mode, QString(), QStringLiteral("G1"), QString(), &err), expected);
    QVERIFY(err.isEmpty());
    // The shorter overload takes the mode from SysOptions::current(), set here and reset by
    // cleanup().
    SysOptions::current().costingMode = mode;
    QCOMPARE(StockLookup::GetCostPrice(testContext(), QStringLiteral("A"), QStringLiteral("G1")), expected);
    // An unknown good without stock costs nothing.
    QCOMPARE(StockLookup::GetCostPrice(testContext(), QString(), QStringLiteral("none")), 0.0);
}

void TestStockLookup::costPriceOfDepotAndLeaveOut()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    good(c, QStringLiteral("G1"), 7, 9);
    // A good coded "A" in depot A with zero amount and value; none of the figures below take
    // anything from it.
    opening(c, QStringLiteral("A"), QStringLiteral("A"), 0, 0);
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 100);
    opening(c, QStringLiteral("G1"), QStringLiteral("B"), 10, 300);
    rawDocument(c, QStringLiteral("CGD20240101001"), 1, QStringLiteral("B"), QStringLiteral("S"),
        {{QStringLiteral("G1"), 10, 500, 500}});
    // Moving average per depot: A is 100 / 10 = 10; B is (300 + 500) / 20 = 40; every depot is
    // (100 + 300 + 500) / 30 = 30; B without its receipt is 300 / 10 = 30.
    QCOMPARE(StockLookup::GetCostPrice(testContext(), 1, QStringLiteral("A"), QStringLiteral("G1"), QString()), 10.0);
    QCOMPARE(StockLookup::GetCostPrice(testContext(), 1, QStringLiteral("B"), QStringLiteral("G1"), QString()), 40.0);
    QCOMPARE(StockLookup::GetCostPrice(testContext(), 1, QString(), QStringLiteral("G1"), QString()), 30.0);
    QCOMPARE(StockLookup::GetCostPrice(
                 testContext(), 1, QStringLiteral("B"), QStringLiteral("G1"), QStringLiteral("CGD20240101001")),
        30.0);
    // A transfer carries its cost from the sending to the receiving depot.
    rawDocument(c, QStringLiteral("DBD20240101001"), 10, QStringLiteral("A"), QStringLiteral("B"),
        {{QStringLiteral("G1"), 10, 400, 400}});
    // The transfer moves 10 pieces worth 400 from B into A. A becomes (100 + 400) / 20 = 25, and B
    // keeps (800 − 400) / 10 = 40.
    QCOMPARE(StockLookup::GetCostPrice(testContext(), 1, QStringLiteral("A"), QStringLiteral("G1"), QString()), 25.0);
    QCOMPARE(StockLookup::GetCostPrice(testContext(), 1, QStringLiteral("B"), QStringLiteral("G1"), QString()), 40.0);
}

// Sale prices of G1 are 10 then 11 to 甲 and 13 to 乙, and the purchase price is 6.5. The newest
// line wins, even within one document. G2's 99 must never be returned, and kind −1 has no lines.
void TestStockLookup::lastPrice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("client");
    QTest::addColumn<double>("expected");
    QTest::newRow("mode 2: newest of anybody") << -2 << 2 << QString() << 13.0;
    QTest::newRow("mode 3: this client's newest") << -2 << 3 << QStringLiteral("甲") << 11.0;
    QTest::newRow("mode 3: client without lines") << -2 << 3 << QStringLiteral("丙") << 0.0;
    QTest::newRow("purchase kind") << 1 << 2 << QString() << 6.5;
    QTest::newRow("kind without lines") << -1 << 2 << QString() << 0.0;
}

void TestStockLookup::lastPrice()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QString, client);
    QFETCH(double, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    rawDocument(c, QStringLiteral("CGD20240101001"), 1, QStringLiteral("A"), QStringLiteral("S"),
        {{QStringLiteral("G1"), 1, 0, 0, 0, 6.5}});
    rawDocument(c, QStringLiteral("XSD20240101001"), -2, QStringLiteral("A"), QStringLiteral("甲"),
        {{QStringLiteral("G1"), 1, 0, 0, 0, 10}, {QStringLiteral("G1"), 1, 0, 0, 0, 11}});
    rawDocument(c, QStringLiteral("XSD20240101002"), -2, QStringLiteral("A"), QStringLiteral("乙"),
        {{QStringLiteral("G1"), 1, 0, 0, 0, 13}, {QStringLiteral("G2"), 1, 0, 0, 0, 99}});
    QString err;
    QCOMPARE(StockLookup::GetLastPrice(testContext(), QStringLiteral("G1"), client, kind, mode, &err), expected);
    QVERIFY(err.isEmpty());
}

// The cost is (200 + 200) / 20 = 20, and the zero-amount sale line does not change it. Mode 1 sets
// neither last-price option, mode 2 sets lastPrice and mode 3 sets lastPriceClient. Under mode 3 a
// counterpart without earlier lines falls back to cost or sale price.
void TestStockLookup::defaultUnitPrice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("lastPriceMode");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("client");
    QTest::addColumn<double>("expected");
    // G1: cost price 20 (moving average), sale price 30; last purchase 6.5 from S, last sale 13 to 甲
    const int typed = int(LineEditing::Entry::TypedCode);
    // Two kinds of entry: the requisition and transfer rows give cost either way, while "other
    // issue" by barcode gives the last purchase price.
    const int barcode = int(LineEditing::Entry::Barcode);
    QTest::newRow("purchase, mode 1: cost") << 1 << 1 << typed << QStringLiteral("S") << 20.0;
    QTest::newRow("purchase, mode 2: last purchase") << 1 << 2 << typed << QStringLiteral("X") << 6.5;
    QTest::newRow("purchase return, mode 3: supplier's last") << -1 << 3 << typed << QStringLiteral("S") << 6.5;
    QTest::newRow("purchase, mode 3, new supplier: cost") << 1 << 3 << typed << QStringLiteral("X") << 20.0;
    QTest::newRow("sales, mode 1: sale price") << -2 << 1 << typed << QStringLiteral("甲") << 30.0;
    QTest::newRow("sales return, mode 2: last sale") << 2 << 2 << typed << QStringLiteral("X") << 13.0;
    QTest::newRow("sales, mode 3, new client: sale price") << -2 << 3 << typed << QStringLiteral("X") << 30.0;
    QTest::newRow("requisition: cost") << -3 << 2 << typed << QStringLiteral("S") << 20.0;
    QTest::newRow("other receipt typed: cost") << 5 << 2 << typed << QStringLiteral("S") << 20.0;
    QTest::newRow("other issue by barcode: last purchase") << -5 << 2 << barcode << QStringLiteral("S") << 6.5;
    QTest::newRow("transfer: cost") << 10 << 3 << barcode << QStringLiteral("S") << 20.0;
}

void TestStockLookup::defaultUnitPrice()
{
    QFETCH(int, kind);
    QFETCH(int, lastPriceMode);
    QFETCH(int, entry);
    QFETCH(QString, client);
    QFETCH(double, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    good(c, QStringLiteral("G1"), 7, 30);
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 200);
    rawDocument(c, QStringLiteral("CGD20240101001"), 1, QStringLiteral("A"), QStringLiteral("S"),
        {{QStringLiteral("G1"), 10, 65, 200, 0, 6.5}});
    rawDocument(c, QStringLiteral("XSD20240101001"), -2, QStringLiteral("A"), QStringLiteral("甲"),
        {{QStringLiteral("G1"), 0, 0, 0, 0, 13}});
    SysOptions& o = SysOptions::current();
    o.costingMode = 1;
    // Only one of the two switches is set for modes 2 and 3; mode 1 clears both.
    o.lastPrice = lastPriceMode == 2;
    o.lastPriceClient = lastPriceMode == 3;
    Document doc;
    doc.kind = kind;
    doc.depot = QStringLiteral("A");
    doc.client = client;
    // The code uses the kind's prefix and a number no stored document has.
    doc.code = DocumentKinds::find(kind)->prefix + QStringLiteral("20240102001");
    QString err;
    QCOMPARE(
        LineEditing::defaultUnitPrice(testContext(), doc, QStringLiteral("G1"), 30, LineEditing::Entry(entry), &err),
        expected);
    QVERIFY(err.isEmpty());
}

void TestStockLookup::lineCostRules()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    good(c, QStringLiteral("G1"), 7, 30);
    opening(c, QStringLiteral("G1"), QStringLiteral("A"), 10, 200); // cost 20 a unit
    SysOptions::current().costingMode = 1;
    // It must exist before fillByCode, so the message for an unknown code can be read back from
    // it.
    ScriptedMessenger mess;

    Document purchase;
    purchase.kind = 1;
    purchase.depot = QStringLiteral("A");
    DocumentLine l;
    QVERIFY(LineEditing::fillByCode(testContext(), purchase, l, QStringLiteral("G1")));
    l.amount = 3;
    l.price = 4;
    // A purchase line's cost is its total, 3 × 4 = 12, and a new price changes it again, 3 × 5 =
    // 15.
    QVERIFY(LineEditing::amountChanged(testContext(), purchase, l));
    QCOMPARE(l.totalPrice, 12.0);
    QCOMPARE(l.cbPrice, 12.0);
    l.price = 5;
    LineEditing::priceChanged(purchase, l);
    QCOMPARE(l.cbPrice, 15.0);

    // The sale reuses depot A from the purchase but fills a fresh line.
    Document sale = purchase;
    sale.kind = -2;
    DocumentLine s;
    QVERIFY(LineEditing::fillByCode(testContext(), sale, s, QStringLiteral("G1")));
    QCOMPARE(s.goodName, QStringLiteral("货品G1"));
    QCOMPARE(s.price, 30.0); // sale price
    s.amount = 2;
    // A sale line's cost is the amount times the moving-average cost, 2 × 20 = 40; a price change
    // only changes the total, 2 × 31 = 62.
    QVERIFY(LineEditing::amountChanged(testContext(), sale, s));
    QCOMPARE(s.totalPrice, 60.0);
    QCOMPARE(s.cbPrice, 40.0); // 2 x average cost 20
    s.price = 31; // only the price: cost stays
    LineEditing::priceChanged(sale, s);
    QCOMPARE(s.totalPrice, 62.0);
    QCOMPARE(s.cbPrice, 40.0);

    // Unknown code: the message, nothing filled.
    DocumentLine none;
    // fillByCode returns false and sends one message of kind 0.
    QVERIFY(!LineEditing::fillByCode(testContext(), sale, none, QStringLiteral("NOPE")));
    QCOMPARE(mess.lastText(), QStringLiteral("货品\"NOPE\"不存在，请检查输入？"));
    QCOMPARE(mess.lastKind(), 0);

    // Dismantling multiplies by the factor; a line without one counts once.
    Document dis;
    dis.kind = 13;
    dis.depot = QStringLiteral("A");
    DocumentLine comp;
    comp.goodCode = QStringLiteral("G1");
    comp.amount = 2;
    comp.rate = 0.5;
    // Dismantling cost is amount × unit cost × rate, 2 × 20 × 0.5 = 20; with the rate unset, 2 ×
    // 20 = 40.
    QCOMPARE(LineEditing::lineCost(testContext(), dis, comp), 20.0);
    comp.rate.reset();
    QCOMPARE(LineEditing::lineCost(testContext(), dis, comp), 40.0);
}

QTEST_GUILESS_MAIN(TestStockLookup)
#include "tst_stocklookup.moc"
