// kelmora-test: pg
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/dates.h"
#include "documents/documentkinds.h"
#include "reports/businesssummary.h"
#include "reports/goodspurchasesalestock.h"
#include "reports/goodsranking.h"
#include "reports/profitdetail.h"
#include "reports/profitsummary.h"
#include "reports/reportregistry.h"
#include "reports/saleschart.h"
#include "support/profitreference.h"
#include "support/reportcompare.h"
#include "support/stockreportsdata.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSqlQuery>
#include <QtTest>
#include <cmath>

namespace {
// The six report keys that the cross-checks below run through ReportRegistry, and that
// registryAndErrors expects to be registered.
const QStringList kProfitKeys {QStringLiteral("liruntotaltj"), QStringLiteral("lirundetailtj"),
    QStringLiteral("salelirunfx"), QStringLiteral("jingyingtotaltj"), QStringLiteral("goodxsdetailtj"),
    QStringLiteral("goodjxcdetailtj")};

Session ptAdmin()
{
    return TestSession::reportAdmin();
}

// An operator who sees some depots only.
Session ptRestricted(const QStringList& depots, bool prices = true)
{
    // The restricted operator sees only the depots named; with prices false, the money columns are
    // left out (see rankingRows).
    return TestSession::restrictedTo(depots, prices);
}

// Empty when both results show the same; else the first difference.
QString ptDiff(const ReportResult& got, const ReportResult& want)
{
    return ReportCompare::diff(got, want, {0.002, true, true});
}

// A failed run only logs the key and error and hands back the empty result. The caller's
// comparisons then fail on the figures rather than stopping here.
ReportResult ptRun(Connection& c, const QString& key, const Session& s, const ReportFilter& f)
{
    ReportResult r;
    QString error;
    if (!ReportRegistry::run(key, c, s, SysOptions(), f, r, &error))
        qWarning() << key << error;
    return r;
}

double ptSum(const ReportResult& r, const char* field)
{
    double sum = 0;
    for (int i = 0; i < r.rows.size(); ++i)
        sum += r.value(i, QString::fromLatin1(field)).toDouble();
    return sum;
}

double ptBox(const ReportResult& r, const char* box)
{
    // Reads a box of the business summary, whose result is a single row.
    return r.value(0, QString::fromLatin1(box)).toDouble();
}

// Named filters over the generated business.
QList<QPair<QString, ReportFilter>> ptFilters(const StockReportsData::Business& b)
{
    // Each filter starts from a default ReportFilter and sets only the boxes its name says; the
    // names label failures. Among them are open-ended and reversed periods, a single day, and
    // texts holding quotes, LIKE wildcards and backslashes, which both implementations must treat
    // the same way.
    QList<QPair<QString, ReportFilter>> out;
    auto add = [&](const char* name, const std::function<void(ReportFilter&)>& set) {
        ReportFilter f;
        set(f);
        out << qMakePair(u8(name), f);
    };
    add("none", [](ReportFilter&) {});
    add("period", [&](ReportFilter& f) {
        f.from = b.periodFrom;
        f.to = b.periodTo;
    });
    add("from only", [&](ReportFilter& f) { f.from = b.periodFrom; });
    add("to only", [&](ReportFilter& f) { f.to = b.periodTo; });
    // Both ends on the same day, so the period holds that day alone.
    add("one day", [&](ReportFilter& f) { f.from = f.to = b.periodTo; });
    add("from after to", [&](ReportFilter& f) {
        f.from = b.periodTo;
        f.to = b.periodFrom;
    });
    add("depot prefix", [&](ReportFilter& f) {
        f.depot = QStringLiteral("A");
        f.from = b.periodFrom;
    });
    add("depot with a quote", [](ReportFilter& f) { f.depot = QStringLiteral("C'"); });
    add("depot with wildcards", [](ReportFilter& f) { f.depot = QStringLiteral("D_5%"); });
    // A lone % as the depot text.
    add("depot that is a wildcard", [](ReportFilter& f) { f.depot = QStringLiteral("%"); });
    add("code prefix", [](ReportFilter& f) { f.goodCode = QStringLiteral("G0"); });
    add("code with a quote", [](ReportFilter& f) { f.goodCode = QStringLiteral("G'"); });
    add("name", [&](ReportFilter& f) {
        f.goodName = QStringLiteral(" 货品1 ");
        f.to = b.periodTo;
    });
    add("name with a wildcard", [](ReportFilter& f) { f.goodName = QStringLiteral("50%"); });
    add("category and below", [&](ReportFilter& f) {
        // The doubled backslashes of the literal become single: \\食品\饮料, a category below \\食品.
        f.category = QStringLiteral("\\\\食品\\饮料");
        f.from = b.periodFrom;
        f.to = b.periodTo;
    });
    add("upper category", [](ReportFilter& f) { f.category = QStringLiteral("\\\\五金"); });
    add("client", [](ReportFilter& f) { f.client = QStringLiteral("华联"); });
    add("client with a quote", [](ReportFilter& f) { f.client = QStringLiteral("O'B"); });
    add("employee", [](ReportFilter& f) { f.employee = QStringLiteral("张三"); });
    add("employee with a quote", [](ReportFilter& f) { f.employee = QStringLiteral("O'"); });
    add("source number", [](ReportFilter& f) { f.oldCode = QStringLiteral("SO-1"); });
    add("source number with a quote", [](ReportFilter& f) { f.oldCode = QStringLiteral("S'"); });
    // Several boxes at once, so their conditions must combine.
    add("several boxes", [&](ReportFilter& f) {
        f.from = b.periodFrom;
        f.to = b.periodTo;
        f.depot = QStringLiteral("B");
        f.client = QStringLiteral("华联");
        f.category = QStringLiteral("\\\\食品");
        f.employee = QStringLiteral("张");
    });
    return out;
}

// --- a hand-made business ---------------------------------------------------

struct PtLine
{
    // Code of a good already in t_goods; ptDocument copies its name, type, spec, unit and address
    // from there.
    QString goods;
    // F_TotalPrice is written as amount × price, and cost goes to F_CBprice as the line's whole
    // cost: 10 units at price 10 and cost 60 is a line of 100 costing 60.
    double amount, price, cost;
    // Written to F_flag; the assembly in purchaseSaleStockMovements marks its product line with 1.
    int flag = 0;
    // Batch text for F_ZF1; a null string is written as SQL NULL.
    QString zf1 = {};
};

struct PtHeader
{
    QString code;
    // The document kind, stored as F_Flag; ptDocument takes F_OperFlag from the matching
    // DocumentKind.
    int kind;
    // For transfers and assemblies the client field holds the other depot: DBD1 with depot B and
    // client A is a transfer from A to B.
    QString depot, client;
    QDate day;
    QString employee = {};
    // A null string by default, so F_OLDcode is NULL unless given; profitSummaryGroups sets "" on
    // some documents to show that the two count as one.
    QVariant oldCode = QVariant(QMetaType(QMetaType::QString));
};

void ptDocument(Connection& c, const PtHeader& h, const QList<PtLine>& lines)
{
    // An unknown kind fails the test inside this helper, before anything is written.
    const DocumentKind* k = DocumentKinds::find(h.kind);
    QVERIFY(k);
    // F_MakeDate and F_Date get the same day.
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date,"
                                   "F_EmpName,F_OLDcode) values(:c,:k,:o,:d,:cl,:md,:md,:e,:old)"),
                 {{QStringLiteral("c"), h.code}, {QStringLiteral("k"), h.kind}, {QStringLiteral("o"), k->operFlag},
                     {QStringLiteral("d"), h.depot}, {QStringLiteral("cl"), h.client},
                     {QStringLiteral("md"), Dates::sqlDate(h.day)}, {QStringLiteral("e"), h.employee},
                     {QStringLiteral("old"), h.oldCode}}),
        qPrintable(c.errorString()));
    // Each line is an insert … select from t_goods, so a line for a good that was never added
    // inserts no row and raises no error. The tests therefore call ptGood first.
    for (const PtLine& l : lines)
        QVERIFY2(
            c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Unit,F_Address,"
                                  "F_Amount,F_Price,F_TotalPrice,F_CBprice,F_flag,F_ZF1) select :c,F_Code,F_Name,"
                                  "F_Type,F_Spec,F_Unit,F_address,:a,:p,:t,:cb,:f,:z from t_goods where F_Code = :g"),
                {{QStringLiteral("c"), h.code}, {QStringLiteral("g"), l.goods}, {QStringLiteral("a"), l.amount},
                    {QStringLiteral("p"), l.price}, {QStringLiteral("t"), l.amount * l.price},
                    {QStringLiteral("cb"), l.cost}, {QStringLiteral("f"), l.flag},
                    {QStringLiteral("z"), l.zf1.isNull() ? QVariant(QMetaType(QMetaType::QString)) : l.zf1}}),
            qPrintable(c.errorString()));
}

void ptGood(Connection& c, const QString& code, const QVariant& flag = 0)
{
    // The name is 货品 followed by the code, and the type is \\食品. A flag of 1 marks a stopped good.
    QVERIFY2(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag,F_Type) values(:c,:n,:f,:t)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), u8("货品") + code}, {QStringLiteral("f"), flag},
                     {QStringLiteral("t"), u8("\\\\食品")}}),
        qPrintable(c.errorString()));
}

// Rows as "field=value" texts of the columns asked for, for compact comparisons.
QStringList ptPick(const ReportResult& r, const QStringList& fields)
{
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i) {
        QStringList cells;
        for (const QString& f : fields) {
            const QVariant v = r.value(i, f);
            // Null cells show as "-", doubles go through QString::number (80.0 becomes "80", while
            // 120.5 stays as it is), dates use ISO form, and anything else its text.
            cells << (v.isNull()
                    ? QStringLiteral("-")
                    : (v.typeId() == QMetaType::Double
                            ? QString::number(v.toDouble())
                            : (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString())));
        }
        // One string per row, with the cells joined by a blank, so an empty key shows as a leading
        // blank, as in " 30".
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

// Makes a field list from Latin-1 names.
QStringList ptFields(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}
} // namespace

class TestProfitReports : public QObject
{
    Q_OBJECT
private slots:
    // The first three compare reports with ProfitReference or with each other over generated
    // business; the rest check figures worked out by hand on small documents.
    void buildsMatchTheStatementLists_data();
    void buildsMatchTheStatementLists();
    void salesFiguresAgree_data();
    void salesFiguresAgree();
    void purchaseSaleStockAgreesWithMovementSummary_data();
    void purchaseSaleStockAgreesWithMovementSummary();

    void profitOfIssuesLessReturns();
    void profitSummaryGroups_data();
    void profitSummaryGroups();
    void chartBuckets_data();
    void chartBuckets();
    void chartKindsAndZeroAmount();
    void businessSummaryBoxes();
    void businessSummaryFilters_data();
    void businessSummaryFilters();
    void businessSummaryRestrictedOperator();
    void rankingRows();
    void purchaseSaleStockMovements_data();
    void purchaseSaleStockMovements();
    void registryAndErrors();
};

void TestProfitReports::buildsMatchTheStatementLists_data()
{
    // Each seed drives StockReportsData to generate the business that the comparisons run over.
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 20240229u;
}

void TestProfitReports::buildsMatchTheStatementLists()
{
    QFETCH(quint32, seed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    // Stock documents first, then the sales on top of them.
    QVERIFY2(StockReportsData::generate(c, seed, b, &error), qPrintable(error));
    QVERIFY2(StockReportsData::generateSales(c, seed, b, &error), qPrintable(error));
    // The restricted session sees two depots, one with a quote in its name, and no prices.
    const QList<Session> sessions {ptAdmin(), ptRestricted({u8("A仓"), u8("C'仓")}, false)};
    int nonEmpty = 0;
    for (const auto& [name, base] : ptFilters(b)) {
        for (const QString& key : kProfitKeys) {
            // The grouping of the summary, the period and the documents of the chart.
            QList<ReportFilter> choices;
            // liruntotaltj runs under each of its 4 groupings, and salelirunfx under each of 3
            // periods times 3 document kinds; the other keys run once. That makes 4 + 9 + 4 = 17
            // runs per filter and session, and with 23 filters and 2 sessions, 782 comparisons in
            // all.
            const int groups = key == QLatin1String("liruntotaltj") ? 4 : (key == QLatin1String("salelirunfx") ? 3 : 1);
            for (int g = 0; g < groups; ++g)
                for (int k = 0; k < (key == QLatin1String("salelirunfx") ? 3 : 1); ++k) {
                    ReportFilter f = base;
                    f.group = g;
                    f.kind = k;
                    choices << f;
                }
            for (const ReportFilter& f : choices) {
                for (int s = 0; s < sessions.size(); ++s) {
                    // A label naming the report, filter, grouping, kind and session, for any
                    // failure message.
                    const QString what = QStringLiteral("%1, filter \"%2\", group %3, kind %4, session %5")
                                             .arg(key, name)
                                             .arg(f.group)
                                             .arg(f.kind)
                                             .arg(s);
                    ReportResult fast, slow;
                    QString e1, e2;
                    // fast is the registered report and slow is ProfitReference's run of the same
                    // key; a failure in either stops the test with its error.
                    QVERIFY2(ReportRegistry::run(key, c, sessions[s], SysOptions(), f, fast, &e1),
                        qPrintable(what + QStringLiteral(": ") + e1));
                    QVERIFY2(ProfitReference::run(key, c, sessions[s], SysOptions(), f, slow, &e2),
                        qPrintable(what + QStringLiteral(": ") + e2));
                    const QString diff = ptDiff(fast, slow);
                    QVERIFY2(diff.isEmpty(), qPrintable(what + QStringLiteral(": ") + diff));
                    // The business summary always has its single row, so for it a non-empty result
                    // means a non-zero rceCG2 box.
                    if (key == QLatin1String("jingyingtotaltj"))
                        nonEmpty += ptBox(fast, "rceCG2") != 0 ? 1 : 0;
                    else
                        nonEmpty += fast.rows.isEmpty() ? 0 : 1;
                }
            }
        }
    }
    // The data must give the comparisons something to compare.
    QVERIFY(nonEmpty > 300);
}

void TestProfitReports::salesFiguresAgree_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("restricted");
    QTest::newRow("seed 4") << 4u << false;
    QTest::newRow("seed 5, restricted") << 5u << true;
}

void TestProfitReports::salesFiguresAgree()
{
    QFETCH(quint32, seed);
    QFETCH(bool, restricted);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    QVERIFY2(StockReportsData::generate(c, seed, b, &error), qPrintable(error));
    QVERIFY2(StockReportsData::generateSales(c, seed, b, &error), qPrintable(error));
    // The restricted operator sees B仓 and D_5%仓, a depot name holding LIKE wildcards.
    const Session s = restricted ? ptRestricted({u8("B仓"), u8("D_5%仓")}) : ptAdmin();
    // Once over every depot, and once for the depots whose names begin with B.
    for (const QString& depot : {QString(), QStringLiteral("B")}) {
        ReportFilter f;
        f.from = b.periodFrom;
        f.to = b.periodTo;
        f.depot = depot;
        const ReportResult business = ptRun(c, QStringLiteral("jingyingtotaltj"), s, f);
        const ReportResult ranking = ptRun(c, QStringLiteral("goodxsdetailtj"), s, f);
        const ReportResult chart = ptRun(c, QStringLiteral("salelirunfx"), s, f);
        const double sales = ptBox(business, "ceXS");
        // Returns may outweigh issues; the figure must not be empty.
        QVERIFY2(std::abs(sales) > 1, qPrintable(QStringLiteral("%1: %2").arg(depot).arg(sales)));
        // Sales, cost and profit of the business summary must equal the sums over the ranking's
        // rows, within 0.01 for rounding.
        QVERIFY2(std::abs(sales - ptSum(ranking, "F_totalprice")) < 0.01, qPrintable(depot));
        QVERIFY(std::abs(ptBox(business, "ceCB") - ptSum(ranking, "F_CBprice")) < 0.01);
        QVERIFY(std::abs(ptBox(business, "ceLR") - ptSum(ranking, "F_LRprice")) < 0.01);
        // The same holds for the chart's total over its periods.
        QVERIFY(std::abs(sales - ptSum(chart, "F_totalprice")) < 0.01);
        // Every grouping of the profit summary splits the same sales and profit, so no grouping
        // may lose a document or count it twice.
        for (int group = 0; group < 4; ++group) {
            f.group = group;
            const ReportResult summary = ptRun(c, QStringLiteral("liruntotaltj"), s, f);
            QVERIFY2(std::abs(sales - ptSum(summary, "F_totalPrice")) < 0.01, qPrintable(QString::number(group)));
            QVERIFY(std::abs(ptBox(business, "ceLR") - ptSum(summary, "F_LRprice")) < 0.01);
        }
    }
}

void TestProfitReports::purchaseSaleStockAgreesWithMovementSummary_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("restricted");
    QTest::newRow("seed 7") << 7u << false;
    QTest::newRow("seed 8, restricted") << 8u << true;
}

void TestProfitReports::purchaseSaleStockAgreesWithMovementSummary()
{
    QFETCH(quint32, seed);
    QFETCH(bool, restricted);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    QVERIFY2(StockReportsData::generate(c, seed, b, &error), qPrintable(error));
    QVERIFY2(StockReportsData::generateSales(c, seed, b, &error), qPrintable(error));
    // Only documents written with their kind's own stock direction: the two reports
    // read the odd ones differently on purpose.
    for (const DocumentKind& k : DocumentKinds::all())
        QVERIFY(c.exec(QStringLiteral("delete from DepotM where F_Flag = :k and (F_OperFlag is null or F_OperFlag <> "
                                      ":o)"),
            {{QStringLiteral("k"), k.kind}, {QStringLiteral("o"), k.operFlag}}));
    QVERIFY(c.exec(QStringLiteral("delete from DepotM where F_Flag in (6,-6)")));
    const Session s = restricted ? ptRestricted({u8("A仓"), u8("C'仓")}) : ptAdmin();
    for (const QString& depot : {QString(), QStringLiteral("A")}) {
        ReportFilter f;
        f.from = b.periodFrom;
        f.to = b.periodTo;
        f.depot = depot;
        f.all = true;
        // Costing by summed line amounts: the summary's values are the lines' amounts too.
        SysOptions amounts;
        amounts.costingMode = 2;
        ReportResult movement, jxc;
        // depotchangefx gives the movement summary and goodjxcdetailtj the purchase-sale-stock
        // report, over the same filter and costing.
        QVERIFY(ReportRegistry::run(QStringLiteral("depotchangefx"), c, s, amounts, f, movement, &error));
        QVERIFY(ReportRegistry::run(QStringLiteral("goodjxcdetailtj"), c, s, amounts, f, jxc, &error));
        // Receipts less issues per depot and good.
        QMap<QString, QPair<double, double>> net703, net711;
        // Net receipts less issues per depot@good key, as quantity and as money.
        for (int i = 0; i < movement.rows.size(); ++i) {
            auto& v = net703[movement.value(i, QStringLiteral("F_Depot")).toString() + QLatin1Char('@')
                + movement.value(i, QStringLiteral("F_GoodCode")).toString()];
            v.first += movement.value(i, QStringLiteral("F_Enter")).toDouble()
                - movement.value(i, QStringLiteral("F_Out")).toDouble();
            v.second += movement.value(i, QStringLiteral("F_enterPrice")).toDouble()
                - movement.value(i, QStringLiteral("F_outPrice")).toDouble();
        }
        // goodjxcdetailtj's begin, enter, out and end columns hold purchases, sales, depot issues
        // and depot receipts (as listed in purchaseSaleStockMovements_data), so purchases − sales
        // + receipts − issues is the net movement. For G1 in X there, that is 10 − (−3) + 0 − 4 =
        // 9.
        for (int i = 0; i < jxc.rows.size(); ++i) {
            auto& v = net711[jxc.value(i, QStringLiteral("F_depot")).toString() + QLatin1Char('@')
                + jxc.value(i, QStringLiteral("F_goodcode")).toString()];
            v.first += jxc.value(i, QStringLiteral("F_begin")).toDouble()
                - jxc.value(i, QStringLiteral("F_enter")).toDouble() + jxc.value(i, QStringLiteral("F_end")).toDouble()
                - jxc.value(i, QStringLiteral("F_out")).toDouble();
            v.second += jxc.value(i, QStringLiteral("F_beginPrice")).toDouble()
                - jxc.value(i, QStringLiteral("F_enterPrice")).toDouble()
                + jxc.value(i, QStringLiteral("F_endPrice")).toDouble()
                - jxc.value(i, QStringLiteral("F_outPrice")).toDouble();
        }
        // Keys of both maps, so a pair that only one report lists is compared with the other's
        // default zeros.
        QStringList keys = net703.keys() + net711.keys();
        keys.removeDuplicates();
        int moved = 0;
        for (const QString& k : keys) {
            const auto a = net703.value(k), z = net711.value(k);
            // Quantities must match to 1e-6 and money to a cent.
            QVERIFY2(std::abs(a.first - z.first) < 1e-6,
                qPrintable(QStringLiteral("%1: %2 vs %3").arg(k).arg(a.first).arg(z.first)));
            QVERIFY2(std::abs(a.second - z.second) < 0.01,
                qPrintable(QStringLiteral("%1: %2 vs %3").arg(k).arg(a.second).arg(z.second)));
            // Counts the pairs with a non-zero net; more than 3 shows that the check ran over
            // stock that actually moved.
            moved += z.first != 0 ? 1 : 0;
        }
        QVERIFY(moved > 3);
    }
}

void TestProfitReports::profitOfIssuesLessReturns()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    const QString client = QStringLiteral("O'Brien");
    // An issue of 10 at price 10 costing 60, then a return of 2 at price 10 costing 12, to a
    // client whose name holds a quote.
    ptDocument(c, {QStringLiteral("XSD1"), -2, QStringLiteral("A"), client, QDate(2024, 3, 4)},
        {{QStringLiteral("G1"), 10, 10, 60}});
    ptDocument(c, {QStringLiteral("XTD1"), 2, QStringLiteral("A"), client, QDate(2024, 3, 5)},
        {{QStringLiteral("G1"), 2, 10, 12}});
    ReportFilter f;
    f.client = QStringLiteral("O'B");
    const QStringList measures = ptFields({"F_amount", "F_totalprice", "F_CBprice", "F_LRprice"});
    // Returns count against issues: amount 10 − 2 = 8, sales 100 − 20 = 80, cost 60 − 12 = 48,
    // profit 80 − 48 = 32.
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("lirundetailtj"), ptAdmin(), f), ptFields({"F_client"}) + measures),
        QStringList {QStringLiteral("O'Brien 8 80 48 32")});
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("goodxsdetailtj"), ptAdmin(), f), measures),
        QStringList {QStringLiteral("8 80 48 32")});
    f.group = 1;
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("liruntotaltj"), ptAdmin(), f),
                 ptFields({"F_client", "F_totalPrice", "F_CBprice", "F_LRprice"})),
        QStringList {QStringLiteral("O'Brien 80 48 32")});
    const ReportResult business = ptRun(c, QStringLiteral("jingyingtotaltj"), ptAdmin(), ReportFilter());
    // The unfiltered business summary gives the same 80, 48 and 32.
    QCOMPARE(ptPick(business, ptFields({"ceXS", "ceCB", "ceLR", "ceXShj", "rceXShj"})),
        QStringList {QStringLiteral("80 48 32 80 8")});
    // A client that is not there.
    f.client = QStringLiteral("O'C");
    QVERIFY(ptRun(c, QStringLiteral("liruntotaltj"), ptAdmin(), f).rows.isEmpty());
}

void TestProfitReports::profitSummaryGroups_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows"); // key and amount
    // A missing source number and an empty one are one group.
    QTest::newRow("source number") << 0 << u8("原始单号")
                                   << QStringList {QStringLiteral(" 30"), QStringLiteral("P1 4")};
    // Every document has price 1, so totals equal amounts: K1 has 4 + 3 = 7, and K2 has 20 + 10 −
    // 3 = 27, the return counting negative.
    QTest::newRow("client") << 1 << u8("客    户") << QStringList {QStringLiteral("K1 7"), QStringLiteral("K2 27")};
    // E1 has 4 + 10 = 14; the rest have no employee and give 20 − 3 + 3 = 20.
    QTest::newRow("employee") << 2 << u8("经 手 人") << QStringList {QStringLiteral(" 20"), QStringLiteral("E1 14")};
    // A has 4 + 20 = 24; B has 10 − 3 + 3 = 10.
    QTest::newRow("depot") << 3 << u8("相关仓库") << QStringList {QStringLiteral("A 24"), QStringLiteral("B 10")};
}

void TestProfitReports::profitSummaryGroups()
{
    QFETCH(int, group);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    // A NULL string for F_OLDcode, where other documents pass "". In the source-number grouping
    // both land in one row of 20 + 10 − 3 + 3 = 30, beside P1's 4.
    const QVariant none(QMetaType(QMetaType::QString));
    ptDocument(c,
        {QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K1"), QDate(2024, 3, 4), QStringLiteral("E1"),
            QStringLiteral("P1")},
        {{QStringLiteral("G1"), 4, 1, 1}});
    ptDocument(c,
        {QStringLiteral("XSD2"), -2, QStringLiteral("A"), QStringLiteral("K2"), QDate(2024, 3, 4), QString(), none},
        {{QStringLiteral("G1"), 20, 1, 1}});
    ptDocument(c,
        {QStringLiteral("XSD3"), -2, QStringLiteral("B"), QStringLiteral("K2"), QDate(2024, 3, 4), QStringLiteral("E1"),
            QStringLiteral("")},
        {{QStringLiteral("G1"), 10, 1, 1}});
    ptDocument(c,
        {QStringLiteral("XTD1"), 2, QStringLiteral("B"), QStringLiteral("K2"), QDate(2024, 3, 4), QString(),
            QStringLiteral("")},
        {{QStringLiteral("G1"), 3, 1, 1}});
    ptDocument(c,
        {QStringLiteral("XSD4"), -2, QStringLiteral("B"), QStringLiteral("K1"), QDate(2024, 3, 4), QString(), none},
        {{QStringLiteral("G1"), 3, 1, 1}});
    ReportFilter f;
    f.group = group;
    const ReportResult r = ptRun(c, QStringLiteral("liruntotaltj"), ptAdmin(), f);
    // The first column's caption follows the grouping.
    QCOMPARE(r.columns.first().caption, caption);
    QCOMPARE(ptPick(r, ptFields({"F_client", "F_totalPrice"})), rows);
}

void TestProfitReports::chartBuckets_data()
{
    // Sales of 80 at cost 48 on the 5th, 10th, 11th and 31st of January, and on 1 February.
    QTest::addColumn<int>("period");
    QTest::addColumn<QStringList>("rows"); // date, amount, cost, profit, rate
    // Each day holds one sale of 8 at 10 costing 48: sales 80, cost 48, profit 32, and rate 32 /
    // 80 × 100 = 40.
    QTest::newRow("day") << int(SalesChart::Day)
                         << QStringList {QStringLiteral("2024-01-05 80 48 32 40"),
                                QStringLiteral("2024-01-10 80 48 32 40"), QStringLiteral("2024-01-11 80 48 32 40"),
                                QStringLiteral("2024-01-31 80 48 32 40"), QStringLiteral("2024-02-01 80 48 32 40")};
    // Ten-day buckets begin on the 1st, 11th and 21st. The 5th and 10th add up to 160, and the
    // 31st falls in the bucket of the 21st.
    QTest::newRow("ten days") << int(SalesChart::TenDays)
                              << QStringList {QStringLiteral("2024-01-01 160 96 64 40"),
                                     QStringLiteral("2024-01-11 80 48 32 40"), QStringLiteral("2024-01-21 80 48 32 40"),
                                     QStringLiteral("2024-02-01 80 48 32 40")};
    // January's four sales add up to 320, cost 192 and profit 128; the rate stays 40.
    QTest::newRow("month") << int(SalesChart::Month)
                           << QStringList {QStringLiteral("2024-01-01 320 192 128 40"),
                                  QStringLiteral("2024-02-01 80 48 32 40")};
}

void TestProfitReports::chartBuckets()
{
    QFETCH(int, period);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    int n = 0;
    // Documents XSD1 to XSD5, one per day.
    for (const QDate& day :
        {QDate(2024, 1, 5), QDate(2024, 1, 10), QDate(2024, 1, 11), QDate(2024, 1, 31), QDate(2024, 2, 1)})
        ptDocument(c, {QStringLiteral("XSD%1").arg(++n), -2, QStringLiteral("A"), QStringLiteral("K"), day},
            {{QStringLiteral("G1"), 8, 10, 48}});
    ReportFilter f;
    // For the chart, the grouping field holds the period.
    f.group = period;
    // Whole amounts: 32 / 80 is 0.4, not the 0 of integer division.
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("salelirunfx"), ptAdmin(), f),
                 ptFields({"F_MakeDate", "F_totalprice", "F_CBprice", "F_LRprice", "F_Rate"})),
        rows);
}

void TestProfitReports::chartKindsAndZeroAmount()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    // 2 March: an issue of 100 at cost 60 and a return of 100 at cost 50 cancel.
    ptDocument(c, {QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 2)},
        {{QStringLiteral("G1"), 10, 10, 60}});
    ptDocument(c, {QStringLiteral("XTD1"), 2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 2)},
        {{QStringLiteral("G1"), 10, 10, 50}});
    // 3 March: a return of 30 at cost 20; 4 March: an issue of 3 at cost 2 (1 / 3 of the amount).
    ptDocument(c, {QStringLiteral("XTD2"), 2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 3)},
        {{QStringLiteral("G1"), 3, 10, 20}});
    ptDocument(c, {QStringLiteral("XSD2"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 4)},
        {{QStringLiteral("G1"), 1, 3, 2}});
    // A sales document without lines makes its day with nothing in it.
    ptDocument(c, {QStringLiteral("XSD3"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 5)}, {});
    // On 3 March the rate is −10 / −30 = 33.33; the empty day, 5 March, lists with null figures.
    const QStringList fields = ptFields({"F_MakeDate", "F_totalprice", "F_CBprice", "F_LRprice", "F_Rate"});
    ReportFilter f;
    // The zero amount divides by 1: the rate is the profit times 100.
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("salelirunfx"), ptAdmin(), f), fields),
        (QStringList {QStringLiteral("2024-03-02 0 10 -10 -1000"), QStringLiteral("2024-03-03 -30 -20 -10 33.33"),
            QStringLiteral("2024-03-04 3 2 1 33.33"), QStringLiteral("2024-03-05 - - - -")}));
    // Returns alone: on 2 March −100 at cost −50, giving profit −50 and rate −50 / −100 = 50. Days
    // without returns drop out.
    f.kind = SalesChart::Returns;
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("salelirunfx"), ptAdmin(), f), fields),
        (QStringList {QStringLiteral("2024-03-02 -100 -50 -50 50"), QStringLiteral("2024-03-03 -30 -20 -10 33.33")}));
    // Issues alone, by month: 100 + 3 = 103, cost 60 + 2 = 62, profit 41, rate 41 / 103 = 39.81.
    f.kind = SalesChart::Issues;
    f.group = SalesChart::Month;
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("salelirunfx"), ptAdmin(), f), fields),
        (QStringList {QStringLiteral("2024-03-01 103 62 41 39.81")}));
}

void TestProfitReports::businessSummaryBoxes()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // Without documents every box holds 0.
    const ReportResult empty = ptRun(c, QStringLiteral("jingyingtotaltj"), ptAdmin(), ReportFilter());
    // Without documents the summary still has one row, with every box 0 rather than NULL.
    QCOMPARE(empty.rows.size(), 1);
    for (int i = 0; i < empty.columns.size(); ++i)
        QVERIFY2(empty.rows[0][i].toDouble() == 0 && !empty.rows[0][i].isNull(), qPrintable(empty.columns[i].field));

    ptGood(c, QStringLiteral("G1"));
    ptDocument(c, {QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 3, 1)},
        {{QStringLiteral("G1"), 10, 10, 100}});
    ptDocument(c, {QStringLiteral("CTD1"), -1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 3, 2)},
        {{QStringLiteral("G1"), 2, 10, 20}});
    // Production of 6 costing 30. With the other issue costing 7 and the stocktaking costing −20,
    // the money net is 30 − 7 − 20 = 3, as is the quantity 6 − 1 − 2.
    ptDocument(c, {QStringLiteral("SCD1"), 3, QStringLiteral("A"), QString(), QDate(2024, 3, 3)},
        {{QStringLiteral("G1"), 6, 5, 30}});
    ptDocument(c, {QStringLiteral("DBD1"), 10, QStringLiteral("B"), QStringLiteral("A"), QDate(2024, 3, 4)},
        {{QStringLiteral("G1"), 5, 10, 50}});
    ptDocument(c, {QStringLiteral("PDD1"), 11, QStringLiteral("A"), QString(), QDate(2024, 3, 5)},
        {{QStringLiteral("G1"), -2, 10, -20}});
    // The oldest date there is: unticked boxes take it in.
    ptDocument(c, {QStringLiteral("QTD1"), -5, QStringLiteral("A"), QString(), QDate(1900, 8, 14)},
        {{QStringLiteral("G1"), 1, 7, 7}});
    const ReportResult r = ptRun(c, QStringLiteral("jingyingtotaltj"), ptAdmin(), ReportFilter());
    // One purchase of 10 costing 100 and one return of 2 costing 20 give nets of 10 − 2 = 8 and
    // 100 − 20 = 80.
    QCOMPARE(ptPick(r, ptFields({"rceCG2", "rceCG12", "ceCG2", "rceCG3", "rceCG13", "ceCG3", "rceCGhj", "ceCGhj"})),
        QStringList {QStringLiteral("1 10 100 1 2 20 8 80")});
    // Production 6, other issue 1, stocktaking -2; the transfer stays out of the net.
    QCOMPARE(ptPick(r,
                 ptFields({"rceCK1", "rceCK11", "rceCK4", "rceCK14", "ceCK4", "rceCK6", "rceCK16", "ceCK6", "rceCK7",
                     "rceCK17", "ceCK7", "rceCKhj", "ceCKhj"})),
        QStringList {QStringLiteral("1 6 1 1 7 1 5 50 1 -2 -20 3 3")});
    // Within March the 1900 other issue is left out: its box is 0 and the net is 6 − 2 = 4.
    ReportFilter march;
    march.from = QDate(2024, 3, 1);
    march.to = QDate(2024, 3, 31);
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("jingyingtotaltj"), ptAdmin(), march), ptFields({"rceCK4", "rceCKhj"})),
        QStringList {QStringLiteral("0 4")});
}

void TestProfitReports::businessSummaryFilters_data()
{
    // Transfers: A to B by E1 (3 units), B to C by E2 (4 units), C to D by E1 (5 units).
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QString>("row"); // rceCK6 rceCK16 rceCG2
    // All three transfers, 3 + 4 + 5 = 12 units, and both purchases.
    QTest::newRow("none") << QString() << QString() << "3 12 2";
    // The transfer count takes the dates alone.
    QTest::newRow("employee") << "E1" << QString() << "3 8 1";
    // No employee matches E', so only the transfer count remains.
    QTest::newRow("employee with a quote") << "E'" << QString() << "3 0 0";
    // Either depot of a transfer may match.
    QTest::newRow("depot B") << QString() << "B"
                             << "3 7 1";
    // Depot B takes DBD1 into B and DBD2 out of it, 3 + 4 = 7, plus CGD2. " A " is trimmed,
    // leaving DBD1's 3 and CGD1.
    QTest::newRow("depot A") << QString() << " A "
                             << "3 3 1";
    // Only DBD2 is both E2's and touches C, with 4 units; E2's purchase is into B and fails the
    // depot.
    QTest::newRow("depot and employee") << "E2"
                                        << "C"
                                        << "3 4 0";
}

void TestProfitReports::businessSummaryFilters()
{
    QFETCH(QString, employee);
    QFETCH(QString, depot);
    QFETCH(QString, row);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    const QDate day(2024, 3, 1);
    ptDocument(c, {QStringLiteral("DBD1"), 10, QStringLiteral("B"), QStringLiteral("A"), day, QStringLiteral("E1")},
        {{QStringLiteral("G1"), 3, 1, 3}});
    ptDocument(c, {QStringLiteral("DBD2"), 10, QStringLiteral("C"), QStringLiteral("B"), day, QStringLiteral("E2")},
        {{QStringLiteral("G1"), 4, 1, 4}});
    ptDocument(c, {QStringLiteral("DBD3"), 10, QStringLiteral("D"), QStringLiteral("C"), day, QStringLiteral("E1")},
        {{QStringLiteral("G1"), 5, 1, 5}});
    ptDocument(c, {QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), day, QStringLiteral("E1")},
        {{QStringLiteral("G1"), 1, 1, 1}});
    ptDocument(c, {QStringLiteral("CGD2"), 1, QStringLiteral("B"), QStringLiteral("S"), day, QStringLiteral("E2")},
        {{QStringLiteral("G1"), 1, 1, 1}});
    ReportFilter f;
    f.employee = employee;
    f.depot = depot;
    QCOMPARE(
        ptPick(ptRun(c, QStringLiteral("jingyingtotaltj"), ptAdmin(), f), ptFields({"rceCK6", "rceCK16", "rceCG2"})),
        QStringList {row});
}

void TestProfitReports::businessSummaryRestrictedOperator()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    const QDate day(2024, 3, 1);
    ptDocument(c, {QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), day},
        {{QStringLiteral("G1"), 1, 10, 4}});
    ptDocument(c, {QStringLiteral("XSD2"), -2, QStringLiteral("B"), QStringLiteral("K"), day},
        {{QStringLiteral("G1"), 1, 100, 40}});
    ptDocument(
        c, {QStringLiteral("XSD3"), -2, QString(), QStringLiteral("K"), day}, {{QStringLiteral("G1"), 1, 1000, 400}});
    ptDocument(c, {QStringLiteral("DBD1"), 10, QStringLiteral("B"), QStringLiteral("A"), day},
        {{QStringLiteral("G1"), 2, 1, 2}});
    ptDocument(c, {QStringLiteral("DBD2"), 10, QStringLiteral("A"), QStringLiteral("B"), day},
        {{QStringLiteral("G1"), 3, 1, 3}});
    ptDocument(c, {QStringLiteral("DBD3"), 10, QStringLiteral("B"), QStringLiteral("C"), day},
        {{QStringLiteral("G1"), 4, 1, 4}});
    // Admin sees three sales, 10 + 100 + 1000 = 1110 with profit 6 + 60 + 600 = 666, and three
    // transfers of 2 + 3 + 4 = 9 units. Restricted to A, the operator sees two sales, 1010 with
    // profit 606, and DBD1 and DBD2, 2 + 3 = 5 units.
    const QStringList fields = ptFields({"rceXS2", "ceXS2", "ceXS", "ceLR", "rceCK6", "rceCK16"});
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("jingyingtotaltj"), ptAdmin(), ReportFilter()), fields),
        QStringList {QStringLiteral("3 1110 1110 666 3 9")});
    // Depot A and documents without a depot; transfers with A on either side.
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("jingyingtotaltj"), ptRestricted({QStringLiteral("A")}), ReportFilter()),
                 fields),
        QStringList {QStringLiteral("2 1010 1010 606 2 5")});
    // The same figures as the profit summary for the same operator.
    ReportFilter byDepot;
    byDepot.group = 3;
    // The document without a depot forms the row with an empty key, 1000, beside A's 10; depot B's
    // sale is not shown.
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("liruntotaltj"), ptRestricted({QStringLiteral("A")}), byDepot),
                 ptFields({"F_client", "F_totalPrice"})),
        (QStringList {QStringLiteral(" 1000"), QStringLiteral("A 10")}));
}

void TestProfitReports::rankingRows()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ptGood(c, QStringLiteral("G1"));
    ptGood(c, QStringLiteral("G2"));
    // G1 is issued 10 at 2 costing 10, and G2 twice, on lines with different batches in F_ZF1.
    ptDocument(c, {QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 1)},
        {{QStringLiteral("G1"), 10, 2, 10}, {QStringLiteral("G2"), 1, 5, 1, 0, u8("批次1")},
            {QStringLiteral("G2"), 2, 5, 2, 0, u8("批次2")}});
    ptDocument(c, {QStringLiteral("XTD1"), 2, QStringLiteral("B"), QStringLiteral("K"), QDate(2024, 3, 2)},
        {{QStringLiteral("G1"), 3, 2, 3}});
    // Lines of other kinds are no sales.
    ptDocument(c, {QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 3, 2)},
        {{QStringLiteral("G1"), 50, 2, 100}});
    const QStringList fields = ptFields({"F_goodcode", "F_ZF1", "F_amount", "F_totalprice", "F_LRprice"});
    // G1 nets the return made in B: 7 units, 20 − 6 = 14, profit (20 − 10) − (6 − 3) = 7. G2's
    // batches stay separate rows with profits 5 − 1 = 4 and 10 − 2 = 8. The purchase gives no row.
    QCOMPARE(ptPick(ptRun(c, QStringLiteral("goodxsdetailtj"), ptAdmin(), ReportFilter()), fields),
        (QStringList {QStringLiteral("G1 - 7 14 7"), u8("G2 批次1 1 5 4"), u8("G2 批次2 2 10 8")}));
    // Without the price right the money columns are gone.
    const ReportResult noPrices
        = ptRun(c, QStringLiteral("goodxsdetailtj"), ptRestricted({QStringLiteral("A")}, false), ReportFilter());
    // columnOf gives −1 for a column that is not in the result.
    QCOMPARE(noPrices.columnOf(QStringLiteral("F_totalprice")), -1);
    QCOMPARE(noPrices.columnOf(QStringLiteral("F_LRprice")), -1);
    // Restricted to A, the return in B is not seen, so G1 shows the full 10 issued.
    QCOMPARE(ptPick(noPrices, ptFields({"F_goodcode", "F_amount"})),
        (QStringList {QStringLiteral("G1 10"), QStringLiteral("G2 1"), QStringLiteral("G2 2")}));
}

void TestProfitReports::purchaseSaleStockMovements_data()
{
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QStringList>("rows"); // good depot 采购 销售 仓库出库 仓库入库 (quantities)
    // G1 in X: a purchase of 10, a return of 3 (sales −3) and 4 moved out to Y, which takes the 4
    // in. X gives 2 G2 to the assembly, Y takes in its one G3, and YY sells 1 G3.
    const QStringList all {QStringLiteral("G1 X 10 -3 4 0"), QStringLiteral("G1 Y 0 0 0 4"),
        QStringLiteral("G2 X 0 0 2 0"), QStringLiteral("G3 Y 0 0 0 1"), QStringLiteral("G3 YY 0 1 0 0")};
    QTest::newRow("every depot") << QString() << all;
    // The chosen depot lists every depot whose name begins with it.
    QTest::newRow("depot prefix") << QStringLiteral("Y") << QStringList {all[1], all[3], all[4]};
    // X as the depot lists X's own rows only, not Y's receipts from it.
    QTest::newRow("sending depot") << QStringLiteral("X") << QStringList {all[0], all[2]};
}

void TestProfitReports::purchaseSaleStockMovements()
{
    QFETCH(QString, depot);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    for (const char* g : {"G1", "G2", "G3"})
        ptGood(c, QString::fromLatin1(g));
    // G9 has a purchase and a return but appears in no expected row.
    ptGood(c, QStringLiteral("G9"), 1); // stopped
    const QDate day(2024, 3, 1);
    ptDocument(c, {QStringLiteral("CGD1"), 1, QStringLiteral("X"), QStringLiteral("S"), day},
        {{QStringLiteral("G1"), 10, 2, 20}, {QStringLiteral("G9"), 5, 1, 5}});
    // A sales return of 3 and no issue: 销售 -3.
    ptDocument(c, {QStringLiteral("XTD1"), 2, QStringLiteral("X"), QStringLiteral("K"), day},
        {{QStringLiteral("G1"), 3, 2, 6}, {QStringLiteral("G9"), 1, 1, 1}});
    // 4 units from X to Y.
    ptDocument(c, {QStringLiteral("DBD1"), 10, QStringLiteral("Y"), QStringLiteral("X"), day},
        {{QStringLiteral("G1"), 4, 2, 8}});
    // Assembly into Y of one G3 from two G2 taken from X.
    ptDocument(c, {QStringLiteral("ZZD1"), 12, QStringLiteral("Y"), QStringLiteral("X"), day},
        {{QStringLiteral("G3"), 1, 9, 9, 1}, {QStringLiteral("G2"), 2, 4, 8}});
    ptDocument(c, {QStringLiteral("XSD1"), -2, QStringLiteral("YY"), QStringLiteral("K"), day},
        {{QStringLiteral("G3"), 1, 20, 9}});
    ReportFilter f;
    f.depot = depot;
    const ReportResult r = ptRun(c, QStringLiteral("goodjxcdetailtj"), ptAdmin(), f);
    QCOMPARE(ptPick(r, ptFields({"F_goodcode", "F_depot", "F_begin", "F_enter", "F_out", "F_end"})), rows);
    if (depot.isEmpty()) {
        // Amounts are the lines' amounts, costs their costs.
        QCOMPARE(ptPick(r, ptFields({"F_beginPrice", "F_begin1", "F_enterPrice", "F_enter1", "F_outPrice"})).first(),
            QStringLiteral("20 20 -6 -6 8"));
    }
}

void TestProfitReports::registryAndErrors()
{
    for (const QString& key : kProfitKeys)
        QVERIFY2(ReportRegistry::find(key), qPrintable(key));
    // Registered reports carry action numbers, and findAction looks a report up by one.
    QCOMPARE(ReportRegistry::find(QStringLiteral("jingyingtotaltj"))->action, 708);
    QCOMPARE(ReportRegistry::findAction(711)->key, QStringLiteral("goodjxcdetailtj"));
    QStringList boxes;
    for (const ReportColumn& col : BusinessSummary::columns())
        boxes << col.field;
    // The business summary's boxes, which must come in exactly this order.
    QCOMPARE(boxes,
        ptFields({"rceCG2", "rceCG12", "ceCG2", "rceCG3", "rceCG13", "ceCG3", "rceCGhj", "ceCGhj", "rceXS2", "rceXS12",
            "ceXS2", "rceXS3", "rceXS13", "ceXS3", "rceXShj", "ceXShj", "rceCK1", "rceCK11", "ceCK1", "rceCK2",
            "rceCK12", "ceCK2", "rceCK3", "rceCK13", "ceCK3", "rceCK4", "rceCK14", "ceCK4", "rceCK5", "rceCK15",
            "ceCK5", "rceCK6", "rceCK16", "ceCK6", "rceCK7", "rceCK17", "ceCK7", "rceCKhj", "ceCKhj", "ceXS", "ceCB",
            "ceLR"}));
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ReportResult r;
    QString error;
    for (const QString& key : kProfitKeys) {
        QVERIFY2(ReportRegistry::run(key, c, ptAdmin(), SysOptions(), ReportFilter(), r, &error), qPrintable(key));
        // On an empty database only the business summary has a row, of zeros.
        QCOMPARE(r.rows.size(), key == QLatin1String("jingyingtotaltj") ? 1 : 0);
    }
    // A database error is handed back, with nothing shown.
    QVERIFY(c.exec(QStringLiteral("drop view chaixiezuzhuang")));
    // Without DepotD every report's query fails.
    QVERIFY(c.exec(QStringLiteral("drop table DepotD")));
    for (const QString& key : kProfitKeys) {
        error.clear();
        // Each run returns false with an error text and no rows.
        QVERIFY2(!ReportRegistry::run(key, c, ptAdmin(), SysOptions(), ReportFilter(), r, &error), qPrintable(key));
        QVERIFY(!error.isEmpty());
        QCOMPARE(r.rows.size(), 0);
    }
}

QTEST_GUILESS_MAIN(TestProfitReports)
#include "tst_profitreports.moc"
