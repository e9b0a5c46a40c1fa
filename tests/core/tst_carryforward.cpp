// kelmora-test: pg
#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/dates.h"
#include "documents/documentkinds.h"
#include "documents/stocklookup.h"
#include "maintenance/carryforward.h"
#include "support/balancecheck.h"
#include "support/failtrigger.h"
#include "support/scriptedmessenger.h"
#include "support/stockreportsdata.h"
#include "support/tablesnapshot.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>
#include <cmath>
#include <map>

namespace {
// One line of a test document; flag 1 marks the product line of an assembly or dismantling.
struct CfLine
{
    QString goods;
    double amount;
    double total;
    int flag = 0;
};

// The operation flag comes from the kind's DocumentKinds entry; a failing QVERIFY here returns
// only from this helper, which is why callers test currentTestFailed. The cost is the total, and
// flag 0 is stored as NULL.
void cfDocument(Connection& c, const QString& code, int kind, const QString& depot, const QString& client,
    const QDate& date, const QList<CfLine>& lines)
{
    const DocumentKind* k = DocumentKinds::find(kind);
    QVERIFY(k);
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate) "
                                   "values(:c,:k,:o,:d,:cl,:md)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
                     {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client},
                     {QStringLiteral("md"), Dates::sqlDate(date)}}),
        qPrintable(c.errorString()));
    for (const CfLine& l : lines)
        QVERIFY2(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_TotalPrice,F_CBprice,F_flag) "
                                       "values(:c,:g,:a,:t,:t,:f)"),
                     {{QStringLiteral("c"), code}, {QStringLiteral("g"), l.goods}, {QStringLiteral("a"), l.amount},
                         {QStringLiteral("t"), l.total},
                         {QStringLiteral("f"), l.flag ? QVariant(l.flag) : QVariant(QMetaType(QMetaType::Int))}}),
            qPrintable(c.errorString()));
}

// Adds a good whose name equals its code; F_EnterPrice is what the fixed-price method values it
// at.
void cfGood(Connection& c, const QString& code, double enterPrice, int flag)
{
    QVERIFY2(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_Flag) values(:c,:n,:e,:f)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), code}, {QStringLiteral("e"), enterPrice},
                     {QStringLiteral("f"), flag}}),
        qPrintable(c.errorString()));
}

// Adds an opening stock row with price 0; only amount and total carry meaning.
void cfOpening(Connection& c, const QString& depot, const QString& goods, double amount, double total)
{
    QVERIFY2(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                   "values(:d,:g,:a,0,:t)"),
                 {{QStringLiteral("d"), depot}, {QStringLiteral("g"), goods}, {QStringLiteral("a"), amount},
                     {QStringLiteral("t"), total}}),
        qPrintable(c.errorString()));
}

using Pair = std::pair<QString, QString>; // depot, goods

// Every depot and good that any opening stock or line could name.
QList<Pair> cfPairs(Connection& c)
{
    // Collects depots from opening stock, header depots and header clients, and goods from opening
    // stock, lines and the master; union drops duplicates and NULLs are skipped. The result is
    // every depot crossed with every good, so client names such as "supplier" become pairs too.
    QStringList depots, goods;
    QSqlQuery q(c.db());
    if (q.exec(QStringLiteral("select F_Depot from t_begDept union select F_Depot from DepotM union select "
                              "F_Client from DepotM")))
        while (q.next())
            if (!q.isNull(0))
                depots << q.value(0).toString();
    if (q.exec(QStringLiteral("select F_GoodCode from t_begDept union select F_GoodCode from DepotD union select "
                              "F_Code from t_goods")))
        while (q.next())
            if (!q.isNull(0))
                goods << q.value(0).toString();
    QList<Pair> out;
    for (const QString& d : depots)
        for (const QString& g : goods)
            out << Pair(d, g);
    return out;
}

// Stock of every pair by the stock look-up; value (summed line amounts) of goods in the master.
struct CfMeasure
{
    // Stock is measured for every pair; value only for master goods whose codes have no
    // surrounding blanks.
    std::map<Pair, double> stock, value;
};

// The first pair whose stock differs between the two measures, as
// "depot/good: before -> after"; empty when none does.
QString cfStockMoved(const CfMeasure& before, const CfMeasure& after, const QList<Pair>& pairs)
{
    // Stops at the first pair whose stock changed by 1e-9 or more; at() is safe because both
    // measures were built from the same pair list.
    for (const Pair& p : pairs)
        if (std::abs(before.stock.at(p) - after.stock.at(p)) >= 1e-9)
            return QStringLiteral("%1/%2: %3 -> %4")
                .arg(p.first, p.second)
                .arg(before.stock.at(p))
                .arg(after.stock.at(p));
    return QString();
}

// Reads stock for every pair through StockLookup. A look-up error is logged, but the amount is
// still stored, so the comparison goes on.
CfMeasure cfMeasure(Connection& c, const QList<Pair>& pairs)
{
    QSet<QString> master;
    QSqlQuery q(c.db());
    if (q.exec(QStringLiteral("select F_Code from t_goods")))
        while (q.next())
            master.insert(q.value(0).toString());
    CfMeasure m;
    for (const Pair& p : pairs) {
        QString err;
        m.stock[p] = StockLookup::GetStockAmount(c, p.first, p.second, {}, &err);
        if (!err.isEmpty())
            qWarning() << err;
        // Value is measured only for master goods and for codes and depots without leading or
        // trailing blanks.
        if (master.contains(p.second) && p.first.trimmed() == p.first && p.second.trimmed() == p.second)
            m.value[p] = StockLookup::costTotals(p.first, p.second, {}, &err).value;
    }
    return m;
}

// Renders the opening stock sorted by depot and good, with amounts to 12 significant digits, price
// and total to 4 decimals, and NULL as "-"; e.g. "B|C1|18|10.9091|196.3636". A failed query gives
// "error", which matches no expected text.
QString cfOpeningRows(Connection& c)
{
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("select F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice from t_begDept order by "
                               "F_Depot,F_GoodCode")))
        return QStringLiteral("error");
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toDouble(), 'g', 12),
                        q.value(3).isNull() ? QStringLiteral("-") : QString::number(q.value(3).toDouble(), 'f', 4),
                        q.value(4).isNull() ? QStringLiteral("-") : QString::number(q.value(4).toDouble(), 'f', 4));
    return rows.join(QLatin1Char('\n'));
}

// The new opening stock the rule gives, worked out here from the raw rows:
// quantity and value of every pair, and the quantity and value of the opening
// stock and the receipts up to the date.
struct CfExpected
{
    // q and v are the quantity and value of all movements; qr and vr count only opening stock and
    // receipts, which the moving-average check prices from.
    double q = 0, v = 0, qr = 0, vr = 0;
};

// Recomputes the expected new opening stock from the raw rows, independently of CarryForward, for
// the documents dated on or before the date.
std::map<Pair, CfExpected> cfReference(Connection& c, const QDate& date)
{
    std::map<Pair, CfExpected> out;
    QSqlQuery q(c.db());
    // Opening rows count as both stock and receipts.
    if (q.exec(QStringLiteral("select F_Depot,F_GoodCode,F_Amount,F_totalPrice from t_begDept")))
        while (q.next()) {
            CfExpected& e = out[Pair(q.value(0).toString(), q.value(1).toString())];
            e.q += q.value(2).toDouble();
            e.v += q.value(3).toDouble();
            e.qr += q.value(2).toDouble();
            e.vr += q.value(3).toDouble();
        }
    if (!q.exec(QStringLiteral("select m.F_Flag,m.F_OperFlag,m.F_Depot,m.F_Client,m.F_MakeDate,d.F_GoodCode,"
                               "d.F_Amount,d.F_totalPrice,d.F_flag from DepotD as d join DepotM as m on d.F_Code = "
                               "m.F_Code")))
        return out;
    while (q.next()) {
        const QDate made = Dates::toDate(q.value(4));
        // Undated documents and those after the date stay out; a document made on the date itself
        // is included.
        if (!made.isValid() || made > date)
            continue;
        const int kind = q.value(0).toInt(), oper = q.value(1).toInt();
        const QString depot = q.value(2).toString(), client = q.value(3).toString(), good = q.value(5).toString();
        const double a = q.value(6).toDouble(), t = q.value(7).toDouble();
        const bool product = q.value(8).toInt() == 1;
        auto add = [&](const QString& d, double sign, bool receipt) {
            CfExpected& e = out[Pair(d, good)];
            e.q += sign * a;
            e.v += sign * t;
            if (receipt) {
                e.qr += sign * a;
                e.vr += sign * t;
            }
        };
        // Product lines go to the header depot with the sign reversed and always count as
        // receipts; components of kinds 12 and 13 go to the client; everything else goes to the
        // header depot; a transfer (kind 10) also takes the amount out of its client. For C1 in B:
        // 10 opening + 10 bought − 4 to the assembly + 2 back gives the expected 18.
        if (product)
            add(depot, -oper, true); // class C
        else if (kind == 12 || kind == 13)
            add(client, oper, oper == 1); // class B
        else
            add(depot, oper, oper == 1); // class A
        if (kind == 10)
            add(client, -1, false); // class D
    }
    return out;
}

// Returns the first column of the first row, or -1 when the query fails or yields no row, which no
// real count can equal.
int cfCount(Connection& c, const QString& sql)
{
    QSqlQuery q(c.db());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class TestCarryForward : public QObject
{
    Q_OBJECT

private:
    // ctx hands the service pointers to these members, so a costingMode set in a test is what the
    // CarryForward built afterwards sees.
    Session m_session = TestSession::admin();
    SysOptions m_options;
    ServiceContext ctx(TestDatabase& db) { return ServiceContext {&db.dataModule(), &m_session, &m_options}; }

    // Two depots; an assembly and a dismantling take their components from B and
    // put the product in A; a stopped good; a transfer; an orphan line; one
    // document after the date.
    void smallBusiness(Connection& c)
    {
        cfGood(c, QStringLiteral("P"), 25, 0);
        cfGood(c, QStringLiteral("C1"), 11, 0);
        cfGood(c, QStringLiteral("C2"), 9, 0);
        // S is the only good created with flag 1.
        cfGood(c, QStringLiteral("S"), 7, 1);
        cfOpening(c, QStringLiteral("B"), QStringLiteral("C1"), 10, 100);
        cfOpening(c, QStringLiteral("B"), QStringLiteral("C2"), 5, 50);
        cfOpening(c, QStringLiteral("A"), QStringLiteral("S"), 4, 40);
        const QDate in(2024, 3, 10);
        cfDocument(c, QStringLiteral("CGD001"), 1, QStringLiteral("B"), QStringLiteral("supplier"), in,
            {{QStringLiteral("C1"), 10, 120}});
        cfDocument(c, QStringLiteral("ZZD001"), 12, QStringLiteral("A"), QStringLiteral("B"), in,
            {{QStringLiteral("P"), 2, 60, 1}, {QStringLiteral("C1"), 4, 40}, {QStringLiteral("C2"), 2, 20}});
        // The dismantling is dated exactly on the carry-forward date, so it is carried.
        cfDocument(c, QStringLiteral("CXD001"), 13, QStringLiteral("A"), QStringLiteral("B"), QDate(2024, 3, 31),
            {{QStringLiteral("P"), 1, 30, 1}, {QStringLiteral("C1"), 2, 20}, {QStringLiteral("C2"), 1, 10}});
        cfDocument(c, QStringLiteral("XSD001"), -2, QStringLiteral("A"), QStringLiteral("client"), in,
            {{QStringLiteral("S"), 1, 15}});
        cfDocument(c, QStringLiteral("DBD001"), 10, QStringLiteral("B"), QStringLiteral("A"), in,
            {{QStringLiteral("P"), 1, 30}});
        // Dated after 31 March, so CGD002 is the only document left by the runs on that date.
        cfDocument(c, QStringLiteral("CGD002"), 1, QStringLiteral("B"), QStringLiteral("supplier"), QDate(2024, 4, 1),
            {{QStringLiteral("C2"), 3, 36}});
        // A line whose code has no header; the carry-forward must remove it too.
        QVERIFY(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_TotalPrice) "
                                      "values('XSD-GONE','C1',7,70)")));
    }

private slots:
    void initTestCase() { Session::current() = TestSession::admin(); }

    void assemblyComponentsStayInTheirDepot_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected"); // depot|good|quantity|price|value, by depot and good
        // Fixed unit price: the reference price.
        QTest::newRow("fixed price") << 0
                                     << QStringLiteral("A|P|0|25.0000|0.0000\nA|S|3|7.0000|21.0000\n"
                                                       "B|C1|18|11.0000|198.0000\nB|C2|4|9.0000|36.0000\n"
                                                       "B|P|1|25.0000|25.0000");
        // Moving average: opening stock and receipts up to the date. C1 in B:
        // 10 for 100, bought 10 for 120, 2 back from the dismantling for 20.
        QTest::newRow("moving average") << 1
                                        << QStringLiteral("A|P|0|0.0000|0.0000\nA|S|3|10.0000|30.0000\n"
                                                          "B|C1|18|10.9091|196.3636\nB|C2|4|10.0000|40.0000\n"
                                                          "B|P|1|30.0000|30.0000");
        // Average cost: the summed value stays.
        QTest::newRow("average cost") << 2
                                      << QStringLiteral("A|P|0|0.0000|0.0000\nA|S|3|8.3333|25.0000\n"
                                                        "B|C1|18|11.1111|200.0000\nB|C2|4|10.0000|40.0000\n"
                                                        "B|P|1|30.0000|30.0000");
    }
    void assemblyComponentsStayInTheirDepot()
    {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        smallBusiness(c);
        if (QTest::currentTestFailed())
            return;
        m_options.costingMode = mode;
        const QList<Pair> pairs = cfPairs(c);
        const CfMeasure before = cfMeasure(c, pairs);

        ScriptedMessenger messenger;
        CarryForward cf(ctx(db));
        QList<int> steps;
        // The callback records each progress step; all four must be reported, in order.
        QCOMPARE(cf.run(QDate(2024, 3, 31), [&](int s) { steps << s; }), ServiceResult::Done);
        QCOMPARE(steps, QList<int>({1, 2, 3, 4}));
        QCOMPARE(cfOpeningRows(c), expected);
        KELMORA_CHECK_BALANCE(c);

        // Moving documents into the opening stock must leave the current stock of every pair
        // unchanged.
        const CfMeasure after = cfMeasure(c, pairs);
        const QString moved = cfStockMoved(before, after, pairs);
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        // Only the later document is left; the line without a header is gone.
        QCOMPARE(cfCount(c, QStringLiteral("select count(*) from DepotM")), 1);
        QCOMPARE(cfCount(c, QStringLiteral("select count(*) from DepotD")), 1);
        QCOMPARE(cfCount(c, QStringLiteral("select count(*) from DepotD where F_Code = 'CGD002'")), 1);
        // run shows no message at all in this case, neither question nor notice.
        QVERIFY(messenger.texts().isEmpty());
    }

    void generatedBusiness_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("fixed price") << 0;
        QTest::newRow("moving average") << 1;
        QTest::newRow("average cost") << 2;
    }
    void generatedBusiness()
    {
        QFETCH(int, mode);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        StockReportsData::Business b;
        QString err;
        // Seed 7 generates the business; the checks below make sure it has later documents,
        // assemblies across depots and lines of flag-1 goods, so those cases are really exercised.
        QVERIFY2(StockReportsData::generate(c, 7, b, &err), qPrintable(err));
        QVERIFY2(StockReportsData::addStatistics(c, 7, b, &err), qPrintable(err));
        m_options.costingMode = mode;
        const QDate date(2024, 2, 15);
        QSqlQuery lq(c.db());
        // Comparing with the start of the next day counts every document made on the 15th, at any
        // time, as up to the date.
        QVERIFY(Sql::exec(lq, QStringLiteral("select count(*) from DepotM where F_MakeDate >= :d"),
            {{QStringLiteral("d"), Dates::sqlDate(date.addDays(1))}}));
        QVERIFY(lq.next());
        const int laterDocs = lq.value(0).toInt();
        QVERIFY(laterDocs > 0);
        QVERIFY(cfCount(c,
                    QStringLiteral("select count(*) from DepotM where F_Flag in (12,13) and F_Depot <> "
                                   "F_Client"))
            > 0);
        QVERIFY(cfCount(c,
                    QStringLiteral("select count(*) from DepotD d join t_goods g on g.F_Code = d.F_GoodCode "
                                   "where g.F_Flag = 1"))
            > 0);

        const QList<Pair> pairs = cfPairs(c);
        const CfMeasure before = cfMeasure(c, pairs);
        const std::map<Pair, CfExpected> reference = cfReference(c, date);
        // A NULL enter price is recorded as "no price", for which the fixed-price row must hold a
        // NULL value.
        std::map<QString, std::pair<bool, double>> prices; // good -> has a price, price
        {
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("select F_Code,F_EnterPrice from t_goods")));
            while (q.next())
                prices[q.value(0).toString()] = {!q.isNull(1), q.value(1).toDouble()};
        }

        ScriptedMessenger messenger;
        CarryForward cf(ctx(db));
        QCOMPARE(cf.run(date), ServiceResult::Done);
        KELMORA_CHECK_BALANCE(c);

        const CfMeasure after = cfMeasure(c, pairs);
        const QString moved = cfStockMoved(before, after, pairs);
        QVERIFY2(moved.isEmpty(), qPrintable(QStringLiteral("stock ") + moved));
        // Under average cost the value of every measured pair must also survive the carry-forward.
        if (mode == 2)
            for (const auto& [p, v] : before.value)
                QVERIFY2(std::abs(v - after.value.at(p)) < 1e-6,
                    qPrintable(
                        QStringLiteral("value %1/%2: %3 -> %4").arg(p.first, p.second).arg(v).arg(after.value.at(p))));

        // Every pair of the reference is one row of the new opening stock, valued by the method.
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("select F_Depot,F_GoodCode,F_Amount,F_totalPrice from t_begDept")));
        int rows = 0;
        while (q.next()) {
            ++rows;
            const Pair p(q.value(0).toString(), q.value(1).toString());
            // Each new opening row must name a pair the reference knows.
            QVERIFY2(reference.count(p), qPrintable(p.first + QLatin1Char('/') + p.second));
            const CfExpected& e = reference.at(p);
            QVERIFY(std::abs(q.value(2).toDouble() - e.q) < 1e-9);
            double want = e.v;
            bool wantNull = false;
            if (mode == 1)
                want = e.vr / (std::abs(e.qr) < 1e-12 ? 1.0 : e.qr) * e.q;
            else if (mode == 0 && prices.count(p.second)) {
                wantNull = !prices.at(p.second).first;
                want = prices.at(p.second).second * e.q;
            }
            const QString what = QStringLiteral("value %1/%2").arg(p.first, p.second);
            QVERIFY2(q.isNull(3) == wantNull, qPrintable(what));
            if (!wantNull)
                QVERIFY2(std::abs(q.value(3).toDouble() - want) < 0.00051,
                    qPrintable(what + QStringLiteral(": %1, want %2").arg(q.value(3).toDouble()).arg(want)));
        }
        // The same count in both directions means no pair of the reference lacks its row.
        QCOMPARE(rows, int(reference.size()));

        // Documents up to the date are gone, later ones stay with their lines; no line lacks its header.
        QSqlQuery left(c.db());
        QVERIFY(Sql::exec(left, QStringLiteral("select count(*) from DepotM where F_MakeDate < :d"),
            {{QStringLiteral("d"), Dates::sqlDate(date.addDays(1))}}));
        QVERIFY(left.next());
        QCOMPARE(left.value(0).toInt(), 0);
        // Every dated document left is one counted as later, so none up to the date survived.
        QCOMPARE(cfCount(c, QStringLiteral("select count(*) from DepotM where F_MakeDate is not null")), laterDocs);
        QCOMPARE(cfCount(c,
                     QStringLiteral("select count(*) from DepotD d where not exists (select 1 from DepotM m "
                                    "where m.F_Code = d.F_Code)")),
            0);

        // A second run on the same date finds nothing more to carry.
        const QString once = tableSnapshot(c, {QStringLiteral("DepotM"), QStringLiteral("DepotD")});
        const QString openingOnce = cfOpeningRows(c);
        QCOMPARE(cf.run(date), ServiceResult::Done);
        QCOMPARE(cfOpeningRows(c), openingOnce);
        QCOMPARE(tableSnapshot(c, {QStringLiteral("DepotM"), QStringLiteral("DepotD")}), once);
        QVERIFY(messenger.texts().isEmpty());
    }

    // Each row makes an installed trigger fail one of the carry-forward's writes: the opening
    // stock insert, the line delete or the header delete.
    void failureInTheMiddleChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("opening stock written") << QStringLiteral("t_begDept") << QStringLiteral("INSERT");
        QTest::newRow("lines deleted") << QStringLiteral("DepotD") << QStringLiteral("DELETE");
        QTest::newRow("headers deleted") << QStringLiteral("DepotM") << QStringLiteral("DELETE");
    }
    void failureInTheMiddleChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        smallBusiness(c);
        if (QTest::currentTestFailed())
            return;
        QString err;
        QVERIFY2(FailTrigger::install(c, table, event, &err), qPrintable(err));
        const QString before = tableSnapshot(c);
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        CarryForward cf(ctx(db));
        QList<int> steps;
        // execute asks for confirmation first, answered Yes here, then must report Failed with the
        // trigger's message.
        QCOMPARE(cf.execute(QDate(2024, 3, 31), [&](int s) { steps << s; }), ServiceResult::Failed);
        QVERIFY(cf.errorString().contains(QStringLiteral("injected failure")));
        // The whole database matches the snapshot, so no earlier write of the failed run survived.
        QCOMPARE(tableSnapshot(c), before);
        KELMORA_CHECK_BALANCE(c);
        // The last step is never reported for a failed run.
        QVERIFY(!steps.contains(4));
        // The database's message, never the success message.
        QCOMPARE(messenger.lastKind(), int(Messenger::Error));
        QVERIFY(!messenger.texts().contains(CarryForward::doneText()));
        // The failure did not leave the connection inside a transaction.
        QCOMPARE(c.transactionDepth(), 0);
        QVERIFY(FailTrigger::remove(c, table, event));
        // With the trigger gone, the same data carries forward, so the failure left nothing that
        // blocks a retry.
        QCOMPARE(cf.run(QDate(2024, 3, 31)), ServiceResult::Done);
    }

    void successShownOnlyAfterTheCommit()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        smallBusiness(c);
        if (QTest::currentTestFailed())
            return;
        const QString before = tableSnapshot(c);
        ScriptedMessenger messenger;
        CarryForward cf(ctx(db));
        // Answered no: nothing happens.
        QCOMPARE(cf.execute(QDate(2024, 3, 31)), ServiceResult::Refused);
        QCOMPARE(messenger.texts(), QStringList({CarryForward::confirmText()}));
        QCOMPARE(tableSnapshot(c), before);
        messenger.clear();
        messenger.setNextAnswer(Messenger::Yes);
        int committedAtMessage = -1;
        // Records the transaction depth at the moment the success message appears and answers Yes
        // to any question; a depth of 0 means the commit came first.
        class Probe : public Messenger
        {
        public:
            Probe(Connection& c, int& seen)
                : m_c(c)
                , m_seen(seen)
            { }
            int showMess(const QString& text, int kind) override
            {
                if (text == CarryForward::doneText())
                    m_seen = m_c.transactionDepth();
                return kind == Messenger::Question ? Messenger::Yes : 0;
            }
            Connection& m_c;
            int& m_seen;
        } probe(c, committedAtMessage);
        // The probe replaces the scripted messenger only for this call and is swapped back before
        // the check.
        Messenger::setInstance(&probe);
        QCOMPARE(cf.execute(QDate(2024, 3, 31)), ServiceResult::Done);
        Messenger::setInstance(&messenger);
        QCOMPARE(committedAtMessage, 0);
    }

    void withoutTheRightNothingRuns()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        smallBusiness(c);
        if (QTest::currentTestFailed())
            return;
        // An operator whose role lacks action 108.
        QVERIFY(c.exec(QStringLiteral("insert into PartList(F_Code,F_Name,F_Flag) values('R9','clerk',0)")));
        QVERIFY(c.exec(QStringLiteral("insert into PartLimit(F_PartCode,F_LmtCode) values('R9','105')")));
        Session clerk;
        clerk.operCode = QStringLiteral("101");
        clerk.partCode = QStringLiteral("R9");
        clerk.rSet = true;
        const QString before = tableSnapshot(c);
        ScriptedMessenger messenger;
        CarryForward cf(ServiceContext {&db.dataModule(), &clerk, &m_options});
        // run refuses with a warning naming action 108 and writes nothing.
        QCOMPARE(cf.run(QDate(2024, 3, 31)), ServiceResult::Forbidden);
        QCOMPARE(messenger.texts(), QStringList {Rights::actionText(108)});
        QCOMPARE(messenger.lastKind(), int(Messenger::Warning));
        QCOMPARE(tableSnapshot(c), before);
        // "确定" is refused before its question: nobody confirms what he may not do.
        messenger.clear();
        messenger.setNextAnswer(Messenger::Yes);
        // execute is refused too, and the rights text is the only message, so the confirmation
        // question is never shown.
        QCOMPARE(cf.execute(QDate(2024, 3, 31)), ServiceResult::Forbidden);
        QCOMPARE(messenger.texts(), QStringList {Rights::actionText(108)});
        QCOMPARE(tableSnapshot(c), before);
    }
};

QTEST_GUILESS_MAIN(TestCarryForward)
#include "tst_carryforward.moc"
