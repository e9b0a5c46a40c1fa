// kelmora-test: pg
#include "app/clock.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/dates.h"
#include "data/schema.h"
#include "documents/documentkinds.h"
#include "reports/reportregistry.h"
#include "reports/stockalarm.h"
#include "reports/stockmovementdetail.h"
#include "reports/stockmovementsummary.h"
#include "reports/stockquery.h"
#include "support/reportcompare.h"
#include "support/stockreportsdata.h"
#include "support/stockreportsreference.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSqlQuery>
#include <QtTest>
#include <cmath>

namespace {
// The four report keys that the loops below run: movement summary, movement detail, stock query
// and stock alarm. registryAndErrors checks that each one is among the built reports.
const QStringList kStockKeys {QStringLiteral("depotchangefx"), QStringLiteral("depotdetailfx"),
    QStringLiteral("depotbegtj"), QStringLiteral("depotalarmtj")};

// The session with no depot restriction. Value columns such as F_endPrice appear in its results,
// whereas the restricted session below loses them.
Session srAdmin()
{
    return TestSession::reportAdmin();
}

// An operator who sees two depots and no prices.
Session srRestricted(const QStringList& depots)
{
    // The depots are the caller's. The false second argument is the missing price right:
    // summaryValuesByCostingMethod and detailShowsGoodsWithoutMovement expect the value columns to
    // vanish with it.
    return TestSession::restrictedTo(depots, false);
}

// Only costingMode is set. The tests use 0, 1 and 2, which the data rows of
// summaryValuesByCostingMethod name fixed price, moving average and average cost.
SysOptions srOptions(int mode)
{
    SysOptions o;
    o.costingMode = mode;
    return o;
}

// Empty when both results show the same; else the first difference.
QString srDiff(const ReportResult& got, const ReportResult& want)
{
    // An empty text means the two results show the same, so callers pass the text straight to
    // QVERIFY2 as the failure message.
    return ReportCompare::diff(got, want);
}

QString srRowText(const ReportResult& r, int row)
{
    // Used only to name the offending row when a demo stock-query row turns out negative.
    return ReportCompare::rowText(r, row);
}

// A failed run is only logged. The result, possibly empty, is still returned, so the caller's own
// key, sum or non-empty checks are what report the failure.
ReportResult srRun(Connection& c, const QString& key, const Session& s, int mode, const ReportFilter& f)
{
    ReportResult r;
    QString error;
    const bool ok = ReportRegistry::run(key, c, s, srOptions(mode), f, r, &error);
    if (!ok)
        qWarning() << key << error;
    return r;
}

// Named filters over the generated business.
QList<QPair<QString, ReportFilter>> srFilters(const StockReportsData::Business& b)
{
    // Each entry pairs a name used in failure messages with a ReportFilter. The filter starts from
    // its defaults and is changed only by the setter given to add.
    QList<QPair<QString, ReportFilter>> out;
    // The setters capture b by reference. This holds because add calls them at once and keeps only
    // the filled filter.
    auto add = [&](const char* name, const std::function<void(ReportFilter&)>& set) {
        ReportFilter f;
        set(f);
        out << qMakePair(QString::fromUtf8(name), f);
    };
    add("none", [](ReportFilter&) {});
    // The generated business's own period bounds, so the filtered runs see documents both inside
    // and outside it.
    add("period", [&](ReportFilter& f) {
        f.from = b.periodFrom;
        f.to = b.periodTo;
    });
    add("from only", [&](ReportFilter& f) { f.from = b.periodFrom; });
    add("to only", [&](ReportFilter& f) { f.to = b.periodTo; });
    // Swapped bounds give an empty period. As summaryPeriodEdges shows, the opening then covers
    // all before from and the closing all up to to.
    add("from after to", [&](ReportFilter& f) {
        f.from = b.periodTo;
        f.to = b.periodFrom;
    });
    // Depot text as a prefix together with a start date, so matching and dating combine in one
    // run.
    add("depot prefix", [&](ReportFilter& f) {
        f.depot = QStringLiteral("A");
        f.from = b.periodFrom;
    });
    // Quotes and LIKE wildcards typed into a box must match as literal text.
    // filterTextMatchesAsTyped checks the same rule on a small hand-made business.
    add("depot with a quote", [](ReportFilter& f) { f.depot = QStringLiteral("C'"); });
    add("depot with wildcards", [](ReportFilter& f) { f.depot = QStringLiteral("D_5%"); });
    add("depot that is a wildcard", [](ReportFilter& f) { f.depot = QStringLiteral("%"); });
    // The goods code as a prefix. The quote variant below must neither break the statement nor
    // match unrelated codes.
    add("code prefix", [](ReportFilter& f) { f.goodCode = QStringLiteral("G0"); });
    add("code with a quote", [](ReportFilter& f) { f.goodCode = QStringLiteral("G'"); });
    add("name", [&](ReportFilter& f) {
        // The spaces around the name are kept as typed. Whatever each report does with them must
        // agree with the reference.
        f.goodName = QStringLiteral(" 货品1 ");
        f.to = b.periodTo;
    });
    add("name with a wildcard", [](ReportFilter& f) { f.goodName = QStringLiteral("50%"); });
    add("category and below", [&](ReportFilter& f) {
        // The C++ literal holds two backslashes, 食品, one backslash, then 饮料. The category matches
        // itself and what lies below it, but not a sibling such as 饮料类.
        f.category = QStringLiteral("\\\\食品\\饮料");
        f.from = b.periodFrom;
        f.to = b.periodTo;
    });
    add("upper category", [](ReportFilter& f) { f.category = QStringLiteral("\\\\五金"); });
    add("spec", [](ReportFilter& f) { f.spec = QStringLiteral("ml"); });
    // all is the tick box for rows without quantities. Here it runs with a period, so opening-only
    // rows are included.
    add("rows without anything", [&](ReportFilter& f) {
        f.all = true;
        f.from = b.periodFrom;
        f.to = b.periodTo;
    });
    // group 1 and 2 select the alarm's goods below the lower and above the upper limit. The other
    // reports are run with it too, against the reference.
    add("below the lower limit", [](ReportFilter& f) { f.group = 1; });
    add("above the upper limit", [](ReportFilter& f) { f.group = 2; });
    // Several boxes at once, so their conditions must combine.
    add("several boxes", [&](ReportFilter& f) {
        f.from = b.periodFrom;
        f.to = b.periodTo;
        f.depot = QStringLiteral("B");
        f.category = QStringLiteral("\\\\食品");
        f.all = true;
    });
    return out;
}

// Turns UTF-8 literals into a QStringList so the data rows can list goods tersely.
QStringList srList(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// --- a hand-made business ---------------------------------------------------

struct SrLine
{
    // Code of a t_goods row. srDocument copies that row's master fields into the line.
    QString goods;
    // price sets F_TotalPrice = amount * price. cost goes to F_CBprice unchanged as a line total:
    // 10 units carry a cost of 300 in summaryValuesByCostingMethod.
    double amount, price, cost;
    // Written to F_flag. The assembly and dismantling documents set it to 1 on the product line.
    int flag = 0;
    // A null QString stores SQL NULL in F_ZF1. detailMergesLinesOfOneDocument gives it text to
    // keep lines apart.
    QString zf1 = {};
};

void srDocument(Connection& c, const QString& code, int kind, const QVariant& depot, const QVariant& client,
    const QDate& makeDate, const QList<SrLine>& lines)
{
    // The kind must be known to DocumentKinds, because its operFlag fills F_OperFlag. A failed
    // QVERIFY returns only from this helper, not from the test.
    const DocumentKind* k = DocumentKinds::find(kind);
    QVERIFY(k);
    // F_MakeDate and F_Date both receive the same :md value, the make date turned into its SQL
    // form.
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date) "
                                   "values(:c,:k,:o,:d,:cl,:md,:md)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
                     {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client},
                     {QStringLiteral("md"), Dates::sqlDate(makeDate)}}),
        qPrintable(c.errorString()));
    // Each line is an insert ... select from t_goods. A code missing from the goods master
    // therefore inserts no row and raises no error.
    for (const SrLine& l : lines)
        QVERIFY2(
            c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Unit,F_Address,"
                                  "F_Amount,F_Price,F_TotalPrice,F_CBprice,F_flag,F_ZF1) select :c,F_Code,F_Name,"
                                  "F_Type,F_Spec,F_Unit,F_address,:a,:p,:t,:cb,:f,:z from t_goods where F_Code = :g"),
                {{QStringLiteral("c"), code}, {QStringLiteral("g"), l.goods}, {QStringLiteral("a"), l.amount},
                    {QStringLiteral("p"), l.price}, {QStringLiteral("t"), l.amount * l.price},
                    {QStringLiteral("cb"), l.cost}, {QStringLiteral("f"), l.flag},
                    {QStringLiteral("z"), l.zf1.isNull() ? QVariant(QMetaType(QMetaType::QString)) : l.zf1}}),
            qPrintable(c.errorString()));
}

// flag and the limits are QVariants so a test can store NULL, as stockAlarmConditions does for
// NULLUP. An empty type is stored as NULL.
void srGood(Connection& c, const QString& code, const QString& name, double enterPrice, const QVariant& flag = 0,
    const QVariant& up = 0, const QVariant& down = 0, const QString& type = {})
{
    QVERIFY2(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_Flag,F_DeptUp,F_DeptDown,F_Type) "
                                   "values(:c,:n,:e,:f,:u,:d,:t)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("e"), enterPrice},
                     {QStringLiteral("f"), flag}, {QStringLiteral("u"), up}, {QStringLiteral("d"), down},
                     {QStringLiteral("t"), type.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : type}}),
        qPrintable(c.errorString()));
}

void srOpening(Connection& c, const QString& depot, const QString& good, double amount, double total)
{
    // F_Price is always 0 and only the quantity and total are given. Reports derive unit values
    // from these: 10 units totalling 50 show a unit of 5 in detailRowsOfAGood.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values(:d,:g,:a,0,:t)"),
        {{QStringLiteral("d"), depot}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
            {QStringLiteral("t"), total}}));
}

// Rows as "field=value" texts of the columns asked for, for compact comparisons.
QStringList srPick(const ReportResult& r, const QStringList& fields)
{
    // Formats each row into one string so whole results compare as short text lists.
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i) {
        QStringList cells;
        for (const QString& f : fields) {
            const QVariant v = r.value(i, f);
            // NULL prints as "-", whereas an empty string prints as nothing, so
            // restrictedOperatorSeesItsDepots can tell the two apart. Doubles use
            // QString::number's default six significant digits, giving 2.33333; dates use ISO
            // form.
            cells << (v.isNull()
                    ? QStringLiteral("-")
                    : (v.typeId() == QMetaType::Double
                            ? QString::number(v.toDouble())
                            : (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString())));
        }
        // Cells are joined by single spaces, so empty cells leave runs of spaces, as in the
        // expected "1900-08-14   10" detail rows.
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}
} // namespace

// Each slot sets up its own TestDatabase and inserts only the goods, openings and documents its
// case needs. Slots with a _data companion run once per data row.
class TestStockReports : public QObject
{
    Q_OBJECT
private slots:
    // Compares every report build with StockReportsReference over generated businesses.
    void buildsMatchTheStatementLists_data();
    void buildsMatchTheStatementLists();
    void reportsAgreeWithEachOther_data();
    void reportsAgreeWithEachOther();

    // The slots from here on use small hand-made businesses whose expected numbers are traced in
    // their comments.
    void summaryPeriodEdges_data();
    void summaryPeriodEdges();
    void summaryTransfersAndAssemblies();
    void summarySplitsARenamedGood();
    void summaryValuesByCostingMethod_data();
    void summaryValuesByCostingMethod();
    void summaryHidesRowsWithoutQuantities();
    void restrictedOperatorSeesItsDepots_data();
    void restrictedOperatorSeesItsDepots();
    void filterTextMatchesAsTyped_data();
    void filterTextMatchesAsTyped();
    void stockQueryUnitValue();
    void stockAlarmConditions_data();
    void stockAlarmConditions();
    void detailRowsOfAGood();
    void detailMergesLinesOfOneDocument();
    void detailTransferSides_data();
    void detailTransferSides();
    void detailShowsGoodsWithoutMovement();
    void cellTexts();
    void registryAndErrors();
    void makeDateIndex();
    void demoDatabaseFillsEveryReport();
};

// Each seed generates a different business through StockReportsData::generate.
void TestStockReports::buildsMatchTheStatementLists_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 20240229u;
}

// For every filter, report, costing mode and session, the report's build must equal the reference.
// Where the window hides rows on the client, the hiding must give the same rows too.
void TestStockReports::buildsMatchTheStatementLists()
{
    QFETCH(quint32, seed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    // generate also fills b with the period that the filters use.
    QVERIFY2(StockReportsData::generate(c, seed, b, &error), qPrintable(error));
    // The restricted session names a depot containing a quote, so the depot restriction meets
    // quoting as well.
    const QList<Session> sessions {srAdmin(), srRestricted({QStringLiteral("A仓"), QStringLiteral("C'仓")})};
    int nonEmpty = 0;
    // 20 filters × 4 keys × 3 modes × 2 sessions give 480 comparisons per seed.
    for (const auto& [name, filter] : srFilters(b)) {
        for (const QString& key : kStockKeys) {
            for (int mode = 0; mode < 3; ++mode) {
                for (int s = 0; s < sessions.size(); ++s) {
                    const QString what
                        = QStringLiteral("%1, filter \"%2\", costing %3, session %4").arg(key, name).arg(mode).arg(s);
                    ReportResult fast;
                    // mismatch leaves the report's own build in fast. An empty return means it
                    // agreed with the reference; otherwise the text says where they differ.
                    const QString diff
                        = StockReportsReference::mismatch(key, c, sessions[s], srOptions(mode), filter, &fast);
                    QVERIFY2(diff.isEmpty(), qPrintable(what + QStringLiteral(": ") + diff));
                    // The window builds with its tick box's rows and hides them on the client.
                    const ReportRegistry::Entry* entry = ReportRegistry::find(key);
                    // Only for entries with rowShown, and only when the filter has not already
                    // ticked all. The result built with all and then thinned by applyRowFilter
                    // must equal fast exactly.
                    if (!filter.all && entry->rowShown) {
                        ReportFilter withAll = filter;
                        withAll.all = true;
                        ReportResult hidden;
                        QVERIFY(ReportRegistry::run(key, c, sessions[s], srOptions(mode), withAll, hidden, &error));
                        ReportRegistry::applyRowFilter(*entry, hidden);
                        QVERIFY2(srDiff(hidden, fast).isEmpty(), qPrintable(what + QStringLiteral(", client filter")));
                    }
                    // Counts non-empty builds. The check after the loops fails the seed if 100 or
                    // fewer of its 480 results had rows.
                    nonEmpty += fast.rows.isEmpty() ? 0 : 1;
                }
            }
        }
    }
    // The data must give the comparisons something to compare.
    QVERIFY(nonEmpty > 100);
}

// One seed per costing mode, so each cross-report agreement is checked under every valuation.
void TestStockReports::reportsAgreeWithEachOther_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("mode");
    QTest::newRow("seed 4, fixed price") << 4u << 0;
    QTest::newRow("seed 5, moving average") << 5u << 1;
    QTest::newRow("seed 6, average cost") << 6u << 2;
}

void TestStockReports::reportsAgreeWithEachOther()
{
    QFETCH(quint32, seed);
    QFETCH(int, mode);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    QVERIFY2(StockReportsData::generate(c, seed, b, &error), qPrintable(error));
    // The summary counts the lines of dated documents only; the stock query every line.
    QVERIFY(c.exec(QStringLiteral("delete from DepotM where F_MakeDate is null")));
    QVERIFY(c.exec(QStringLiteral("delete from DepotD where F_Code not in (select F_Code from DepotM)")));
    // Goods with F_Flag 0. Stopped goods are left out of the detail and alarm comparisons, because
    // the detail lists them while the summary drops them.
    QSet<QString> inUse;
    {
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("select F_Code from t_goods where F_Flag = 0")));
        while (q.next())
            inUse << q.value(0).toString();
    }
    // The second session, restricted to B仓, has no price right, so the value comparisons below are
    // skipped for it.
    for (const Session& s : {srAdmin(), srRestricted({QStringLiteral("B仓")})}) {
        ReportFilter all;
        all.all = true;
        // The summary without dates closes on what the stock query shows, per depot and good.
        const ReportResult summary = srRun(c, QStringLiteral("depotchangefx"), s, mode, all);
        const ReportResult stock = srRun(c, QStringLiteral("depotbegtj"), s, mode, all);
        // The key is "depot@good". Values are summed, since one pair can fill several rows, for
        // example when the summary splits a renamed good by name.
        QMap<QString, QPair<double, double>> closing, onHand;
        for (int i = 0; i < summary.rows.size(); ++i) {
            auto& v = closing[summary.value(i, QStringLiteral("F_Depot")).toString() + QLatin1Char('@')
                + summary.value(i, QStringLiteral("F_GoodCode")).toString()];
            v.first += summary.value(i, QStringLiteral("F_End")).toDouble();
            v.second += summary.value(i, QStringLiteral("F_endPrice")).toDouble();
        }
        for (int i = 0; i < stock.rows.size(); ++i) {
            auto& v = onHand[stock.value(i, QStringLiteral("F_depot")).toString() + QLatin1Char('@')
                + stock.value(i, QStringLiteral("F_goodcode")).toString()];
            v.first += stock.value(i, QStringLiteral("F_end")).toDouble();
            v.second += stock.value(i, QStringLiteral("F_endPrice")).toDouble();
        }
        // QMap keys come sorted, so both reports must show exactly the same depot and good pairs.
        QCOMPARE(closing.keys(), onHand.keys());
        for (auto it = closing.cbegin(); it != closing.cend(); ++it) {
            // Quantities must agree within 1e-6 and values within 0.01.
            QVERIFY2(std::abs(it->first - onHand[it.key()].first) < 1e-6, qPrintable(it.key()));
            QVERIFY2(std::abs(it->second - onHand[it.key()].second) < 0.01, qPrintable(it.key()));
        }
        // Keeps the check from passing on two empty reports.
        QVERIFY(!closing.isEmpty());

        // The detail's closing rows close like the summary, for the same filters.
        ReportFilter f;
        f.from = b.periodFrom;
        f.to = b.periodTo;
        f.all = true;
        // Once over the whole business and once with the depot prefix "A".
        for (const QString& depot : {QString(), QStringLiteral("A")}) {
            f.depot = depot;
            // Rows without quantities in the summary; no balances of goods without movement in the detail.
            ReportFilter g = f;
            g.all = false;
            // The summary runs with all and the detail without it, as the comment above explains.
            // Both use the same period and depot.
            const ReportResult sum = srRun(c, QStringLiteral("depotchangefx"), s, mode, f);
            const ReportResult det = srRun(c, QStringLiteral("depotdetailfx"), s, mode, g);
            QMap<QString, double> a, d;
            for (int i = 0; i < sum.rows.size(); ++i)
                a[sum.value(i, QStringLiteral("F_GoodCode")).toString()]
                    += sum.value(i, QStringLiteral("F_End")).toDouble();
            for (int i = 0; i < det.rows.size(); ++i) {
                const QString good = det.value(i, QStringLiteral("F_goodcode")).toString();
                // Only rows marked Closing carry the detail's end quantity per good; opening,
                // movement and separator rows are skipped.
                if (det.marks[i] == ReportResult::Closing && inUse.contains(good))
                    d[good] += det.value(i, QStringLiteral("F_amount")).toDouble();
            }
            QCOMPARE(a.keys(), d.keys());
            for (auto it = a.cbegin(); it != a.cend(); ++it)
                QVERIFY2(std::abs(*it - d[it.key()]) < 1e-6, qPrintable(it.key()));
            if (depot.isEmpty())
                QVERIFY(!a.isEmpty());
            // Values exist only when the session has the price right; the restricted session skips
            // this part.
            if (s.rPrice) {
                QMap<QString, double> av, dv;
                for (int i = 0; i < sum.rows.size(); ++i)
                    av[sum.value(i, QStringLiteral("F_GoodCode")).toString()]
                        += sum.value(i, QStringLiteral("F_endPrice")).toDouble();
                for (int i = 0; i < det.rows.size(); ++i) {
                    const QString good = det.value(i, QStringLiteral("F_goodcode")).toString();
                    if (det.marks[i] == ReportResult::Closing && inUse.contains(good))
                        dv[good] += det.value(i, QStringLiteral("F_totalPrice")).toDouble();
                }
                // Iterates the summary's goods only. The quantity check already proved that both
                // sides have the same keys.
                for (auto it = av.cbegin(); it != av.cend(); ++it)
                    QVERIFY2(std::abs(*it - dv[it.key()]) < 0.01, qPrintable(it.key()));
            }
        }
    }

    // The alarm's stock is the stock query's summed over the depots.
    ReportFilter all;
    all.all = true;
    // The stock query runs with all so zero-stock rows count. The alarm's default group 0 lists
    // every good with a limit, per stockAlarmConditions.
    const ReportResult stock = srRun(c, QStringLiteral("depotbegtj"), srAdmin(), mode, all);
    const ReportResult alarm = srRun(c, QStringLiteral("depotalarmtj"), srAdmin(), mode, ReportFilter());
    QMap<QString, double> total;
    for (int i = 0; i < stock.rows.size(); ++i)
        total[stock.value(i, QStringLiteral("F_goodcode")).toString()]
            += stock.value(i, QStringLiteral("F_end")).toDouble();
    int compared = 0;
    for (int i = 0; i < alarm.rows.size(); ++i) {
        const QString good = alarm.value(i, QStringLiteral("F_GoodCode")).toString();
        // Stopped goods are skipped; stockAlarmConditions shows the alarm leaves out such a good.
        if (!inUse.contains(good))
            continue;
        QVERIFY2(total.contains(good), qPrintable(good));
        QVERIFY2(std::abs(alarm.value(i, QStringLiteral("F_End")).toDouble() - total[good]) < 1e-6, qPrintable(good));
        ++compared;
    }
    // At least four in-use goods must be compared, or the check proves nothing.
    QVERIFY(compared > 3);
}

void TestStockReports::summaryPeriodEdges_data()
{
    // G1: opening stock 10; receipts of 1 on 01-31, 2 on 02-01, 4 on 02-29, 8 on 03-01.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("row"); // F_Begin F_Enter F_End
    // For "from after to": opening 10+1+2+4=17 before 03-01, closing 10+1+2=13 up to 02-01, and no
    // receipts.
    QTest::newRow("no dates") << QDate() << QDate() << "10 15 25";
    QTest::newRow("the month") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << "11 6 17";
    QTest::newRow("first day only") << QDate(2024, 2, 1) << QDate(2024, 2, 1) << "11 2 13";
    QTest::newRow("from only") << QDate(2024, 2, 1) << QDate() << "11 14 25";
    QTest::newRow("to only") << QDate() << QDate(2024, 2, 29) << "10 7 17";
    // An empty period: the opening is what lies before from, the closing what lies up to to.
    QTest::newRow("from after to") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << "17 0 13";
}

void TestStockReports::summaryPeriodEdges()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, row);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // One good at enter price 2 with an opening of 10 units worth 20 in depot A.
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 2);
    srOpening(c, QStringLiteral("A"), QStringLiteral("G1"), 10, 20);
    int n = 0;
    // Four receipts of kind 1 (CGD1 to CGD4), each at price 2 and cost amount*2, on dates around
    // the February boundaries.
    for (const auto& [day, amount] : {std::pair {QDate(2024, 1, 31), 1.0}, std::pair {QDate(2024, 2, 1), 2.0},
             std::pair {QDate(2024, 2, 29), 4.0}, std::pair {QDate(2024, 3, 1), 8.0}})
        srDocument(c, QStringLiteral("CGD%1").arg(++n), 1, QStringLiteral("A"), QStringLiteral("S"), day,
            {{QStringLiteral("G1"), amount, 2, amount * 2}});
    ReportFilter f;
    f.from = from;
    f.to = to;
    ReportResult r;
    QString error;
    // The moving-average mode. The quantities checked do not depend on the costing mode.
    QVERIFY2(StockMovementSummary::build(c, srAdmin(), srOptions(1), f, r, &error), qPrintable(error));
    QCOMPARE(
        srPick(r, {QStringLiteral("F_Begin"), QStringLiteral("F_Enter"), QStringLiteral("F_End")}), QStringList {row});
    // No document issues anything, so the single row's F_Out is 0.
    QCOMPARE(r.value(0, QStringLiteral("F_Out")).toDouble(), 0.0);
}

void TestStockReports::summaryTransfersAndAssemblies()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // The product P and material M, with 20 M opened in X.
    srGood(c, QStringLiteral("P"), QStringLiteral("成品"), 10);
    srGood(c, QStringLiteral("M"), QStringLiteral("物料"), 1);
    srOpening(c, QStringLiteral("X"), QStringLiteral("M"), 20, 20);
    const QDate day(2024, 2, 10);
    // 5 M from X to Y; 1 P assembled in Y from 2 M of X; 1 P taken apart in Y into 3 M of Y.
    srDocument(
        c, QStringLiteral("DBD1"), 10, QStringLiteral("Y"), QStringLiteral("X"), day, {{QStringLiteral("M"), 5, 1, 5}});
    // Kind 12 assembles one P in Y. The flagged P line is the product and the M line is taken from
    // X.
    srDocument(c, QStringLiteral("ZZD1"), 12, QStringLiteral("Y"), QStringLiteral("X"), day,
        {{QStringLiteral("M"), 2, 1, 2}, {QStringLiteral("P"), 1, 2, 2, 1}});
    // Kind 13 takes one P apart in Y into three M of Y; both header depots are Y.
    srDocument(c, QStringLiteral("CXD1"), 13, QStringLiteral("Y"), QStringLiteral("Y"), day,
        {{QStringLiteral("M"), 3, 1, 2}, {QStringLiteral("P"), 1, 2, 2, 1}});
    ReportFilter f;
    f.from = day;
    f.to = day;
    ReportResult r;
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(1), f, r));
    const QStringList fields {QStringLiteral("F_Depot"), QStringLiteral("F_GoodCode"), QStringLiteral("F_Begin"),
        QStringLiteral("F_Enter"), QStringLiteral("F_Out"), QStringLiteral("F_End")};
    // X M: 20 opening, 5+2=7 out, 13 left. Y M: 5+3=8 in. Y P: 1 in from the assembly and 1 out
    // from dismantling.
    QCOMPARE(srPick(r, fields),
        (QStringList {QStringLiteral("X M 20 0 7 13"), QStringLiteral("Y M 0 8 0 8"), QStringLiteral("Y P 0 1 1 0")}));
    // Filtered to X: the receiving side of the transfer is not there.
    f.depot = QStringLiteral("X");
    // build reuses r. The one-row expectation holds only if build replaces what r held before.
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(1), f, r));
    QCOMPARE(srPick(r, fields), QStringList {QStringLiteral("X M 20 0 7 13")});
}

void TestStockReports::summarySplitsARenamedGood()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // G1 has an opening of 3. A receipt of 2 is written under the old name before the rename.
    srGood(c, QStringLiteral("G1"), QStringLiteral("旧名"), 1);
    srOpening(c, QStringLiteral("A"), QStringLiteral("G1"), 3, 3);
    srDocument(c, QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 1, 5),
        {{QStringLiteral("G1"), 2, 1, 2}});
    // The update has no where clause; G1 is the only good here.
    QVERIFY(c.exec(QStringLiteral("update t_goods set F_Name = :n"), {{QStringLiteral("n"), QStringLiteral("新名")}}));
    // The sale of 4 is written after the rename, so its line carries the new name.
    srDocument(c, QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 1, 6),
        {{QStringLiteral("G1"), 4, 1, 4}});
    ReportResult r;
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(1), ReportFilter(), r));
    // The opening stock takes the master's name, each line keeps the name it was written with.
    QStringList rows = srPick(r,
        {QStringLiteral("F_GoodName"), QStringLiteral("F_Begin"), QStringLiteral("F_Enter"), QStringLiteral("F_Out"),
            QStringLiteral("F_End")});
    for (int i = 0; i < rows.size(); ++i)
        rows[i] += r.marks[i] == ReportResult::NegativeStock ? QStringLiteral(" negative") : QString();
    rows.sort();
    // New name: opening 3 (the master's name now) minus sale 4 gives -1, marked negative. Old
    // name: only the receipt of 2.
    QCOMPARE(rows, (QStringList {QStringLiteral("新名 3 0 4 -1 negative"), QStringLiteral("旧名 0 2 0 2")}));
}

void TestStockReports::summaryValuesByCostingMethod_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("values"); // begin enter out end
    // Opening 10 valued 100; received 10 at 26 (cost 30 each); issued 5 at 40 (cost 20 each).
    QTest::newRow("fixed price 7") << 0 << "70 70 35 105";
    // Moving average uses line costs: opening 100, receipt cost 300, issue cost 100, end
    // 100+300-100=300.
    QTest::newRow("moving average") << 1 << "100 300 100 300";
    // Average cost uses line totals: receipt 10×26=260, issue 5×40=200, end 100+260-200=160.
    QTest::newRow("average cost") << 2 << "100 260 200 160";
}

void TestStockReports::summaryValuesByCostingMethod()
{
    QFETCH(int, mode);
    QFETCH(QString, values);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 7);
    srOpening(c, QStringLiteral("A"), QStringLiteral("G1"), 10, 100);
    srDocument(c, QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 2, 1),
        {{QStringLiteral("G1"), 10, 26, 300}});
    srDocument(c, QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 2, 2),
        {{QStringLiteral("G1"), 5, 40, 100}});
    ReportFilter f;
    f.from = QDate(2024, 2, 1);
    ReportResult r;
    // Only from is set; both documents fall on or after it.
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(mode), f, r));
    QCOMPARE(srPick(r,
                 {QStringLiteral("F_beginPrice"), QStringLiteral("F_enterPrice"), QStringLiteral("F_outPrice"),
                     QStringLiteral("F_endPrice")}),
        QStringList {values});
    // Without the price right the value columns are gone.
    QVERIFY(StockMovementSummary::build(c, srRestricted({QStringLiteral("A")}), srOptions(mode), f, r));
    // The restricted session loses F_endPrice. The test expects 11 columns left, and quantities 10
    // at the start and 15 at the end.
    QCOMPARE(r.columnOf(QStringLiteral("F_endPrice")), -1);
    QCOMPARE(r.columns.size(), 11);
    QCOMPARE(srPick(r, {QStringLiteral("F_Begin"), QStringLiteral("F_End")}), QStringList {QStringLiteral("10 15")});
}

void TestStockReports::summaryHidesRowsWithoutQuantities()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 7);
    srGood(c, QStringLiteral("G2"), QStringLiteral("乙"), 7);
    // G3 is stopped (flag 1). It never appears below, not even with all ticked.
    srGood(c, QStringLiteral("G3"), QStringLiteral("停用"), 7, 1);
    // G1 comes and goes before the period; its values do not cancel out.
    srDocument(c, QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 1, 1),
        {{QStringLiteral("G1"), 2, 5, 10}, {QStringLiteral("G2"), 1, 1, 1}, {QStringLiteral("G3"), 1, 1, 1}});
    srDocument(c, QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 1, 2),
        {{QStringLiteral("G1"), 2, 9, 12}});
    ReportFilter f;
    f.from = QDate(2024, 2, 1);
    ReportResult r;
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(1), f, r));
    // G1's quantity nets to 0 before the period, so without all it is hidden. G2 holds 1.
    QCOMPARE(srPick(r, {QStringLiteral("F_GoodCode")}), QStringList {QStringLiteral("G2")});
    f.all = true;
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(1), f, r));
    // With all, G1 shows quantity 0 but value 10-12=-2 under moving average. G2 shows 1 unit worth
    // 1.
    QCOMPARE(srPick(r, {QStringLiteral("F_GoodCode"), QStringLiteral("F_End"), QStringLiteral("F_endPrice")}),
        (QStringList {QStringLiteral("G1 0 -2"), QStringLiteral("G2 1 1")}));
}

void TestStockReports::restrictedOperatorSeesItsDepots_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("depotField");
    QTest::newRow("summary") << "depotchangefx"
                             << "F_Depot";
    QTest::newRow("stock query") << "depotbegtj"
                                 << "F_depot";
}

void TestStockReports::restrictedOperatorSeesItsDepots()
{
    QFETCH(QString, key);
    QFETCH(QString, depotField);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 1);
    // The empty string is a depot name too; it differs from NULL.
    for (const char* d : {"A", "B", "O'K", ""})
        srOpening(c, QString::fromUtf8(d), QStringLiteral("G1"), 1, 1);
    // A NULL depot on a receipt of 2, giving a row whose depot srPick prints as "-".
    srDocument(c, QStringLiteral("CGD1"), 1, QVariant(QMetaType(QMetaType::QString)), QStringLiteral("S"),
        QDate(2024, 1, 1), {{QStringLiteral("G1"), 2, 1, 2}});
    ReportResult r;
    QVERIFY(ReportRegistry::run(key, c, srRestricted({QStringLiteral("O'K")}), srOptions(1), ReportFilter(), r));
    // Rows of other depots go; those without a depot name stay.
    QStringList depots = srPick(r, {depotField});
    depots.sort();
    // Sorted: the empty-name depot, the NULL depot and O'K. A and B are filtered away.
    QCOMPARE(depots, (QStringList {QString(), QStringLiteral("-"), QStringLiteral("O'K")}));
    QVERIFY(ReportRegistry::run(key, c, srAdmin(), srOptions(1), ReportFilter(), r));
    // The admin sees all five rows: A, B, O'K, the empty name and the NULL depot.
    QCOMPARE(r.rows.size(), 5);
}

void TestStockReports::filterTextMatchesAsTyped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("goods");
    // "O'" is a depot prefix, so only O'K's G1 matches.
    QTest::newRow("summary, depot with a quote") << "depotchangefx"
                                                 << "depot"
                                                 << "O'" << srList({"G1"});
    // "_" is literal, and no depot name contains it.
    QTest::newRow("summary, depot that is a wildcard") << "depotchangefx"
                                                       << "depot"
                                                       << "_" << QStringList();
    // "%" is literal; only 50%装 contains it.
    QTest::newRow("summary, name wildcard") << "depotchangefx"
                                            << "name"
                                            << "%" << srList({"G2"});
    // 饮料 and its child 饮料\茶 match; the sibling 饮料类 does not.
    QTest::newRow("summary, category and below") << "depotchangefx"
                                                 << "category"
                                                 << "\\\\食品\\饮料" << srList({"G1", "G3"});
    // The code box matches anywhere in the code, so "1" finds G1.
    QTest::newRow("stock query, code contains") << "depotbegtj"
                                                << "code"
                                                << "1" << srList({"G1"});
    // A sibling's exact category finds only itself, not 饮料.
    QTest::newRow("stock query, category of a sibling") << "depotbegtj"
                                                        << "category"
                                                        << "\\\\食品\\饮料类" << srList({"G2"});
    // The alarm matches the name from its start: "50" finds 50%装, while "%" is not at the start of
    // any name.
    QTest::newRow("alarm, name from the start") << "depotalarmtj"
                                                << "name"
                                                << "50" << srList({"G2"});
    QTest::newRow("alarm, name not from the start") << "depotalarmtj"
                                                    << "name"
                                                    << "%" << QStringList();
    QTest::newRow("detail, code with a quote") << "depotdetailfx"
                                               << "code"
                                               << "G'" << QStringList();
    // The detail takes the top category and everything below it, so all three goods match.
    QTest::newRow("detail, category") << "depotdetailfx"
                                      << "category"
                                      << "\\\\食品" << srList({"G1", "G2", "G3"});
}

void TestStockReports::filterTextMatchesAsTyped()
{
    QFETCH(QString, key);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, goods);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // Upper limit 5 and lower 1 give every good a limit, so the alarm lists them for the default
    // group.
    srGood(c, QStringLiteral("G1"), QStringLiteral("水"), 1, 0, 5, 1, QStringLiteral("\\\\食品\\饮料"));
    srGood(c, QStringLiteral("G2"), QStringLiteral("50%装"), 1, 0, 5, 1, QStringLiteral("\\\\食品\\饮料类"));
    srGood(c, QStringLiteral("G3"), QStringLiteral("茶"), 1, 0, 5, 1, QStringLiteral("\\\\食品\\饮料\\茶"));
    // Openings put G1 in O'K and G2, G3 in B, giving each report rows to filter.
    srOpening(c, QStringLiteral("O'K"), QStringLiteral("G1"), 1, 1);
    srOpening(c, QStringLiteral("B"), QStringLiteral("G2"), 1, 1);
    srOpening(c, QStringLiteral("B"), QStringLiteral("G3"), 1, 1);
    ReportFilter f;
    // box chooses which filter field receives text.
    if (box == QLatin1String("depot"))
        f.depot = text;
    else if (box == QLatin1String("name"))
        f.goodName = text;
    else if (box == QLatin1String("code"))
        f.goodCode = text;
    else
        f.category = text;
    ReportResult r;
    QString error;
    QVERIFY2(ReportRegistry::run(key, c, srAdmin(), srOptions(1), f, r, &error), qPrintable(error));
    QStringList got;
    // Separator rows are skipped. The alarm names its code column F_GoodCode, while the other
    // reports use F_goodcode.
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.marks[i] != ReportResult::Separator)
            got << r.rows[i]
                       .value(r.columnOf(key == QLatin1String("depotalarmtj") ? QStringLiteral("F_GoodCode")
                                                                              : QStringLiteral("F_goodcode")))
                       .toString();
    // The detail gives several rows per good, so duplicates are removed before comparing.
    got.removeDuplicates();
    got.sort();
    QCOMPARE(got, goods);
}

void TestStockReports::stockQueryUnitValue()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 3);
    // Opening of 2 units worth 10 in A.
    srOpening(c, QStringLiteral("A"), QStringLiteral("G1"), 2, 10);
    // All issued, at a cost that leaves 4 behind.
    srDocument(c, QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 1, 2),
        {{QStringLiteral("G1"), 2, 9, 6}});
    // B issues 1.5 units at price 4 and cost 6 with no stock, so it goes negative.
    srDocument(c, QStringLiteral("XSD2"), -2, QStringLiteral("B"), QStringLiteral("K"), QDate(2024, 1, 2),
        {{QStringLiteral("G1"), 1.5, 4, 6}});
    ReportFilter f;
    ReportResult r;
    QVERIFY(StockQuery::build(c, srAdmin(), srOptions(1), f, r));
    // Without all, A's zero stock is hidden. B shows -1.5 units valued -6, and unit value
    // -6/-1.5=4.
    QCOMPARE(srPick(r,
                 {QStringLiteral("F_depot"), QStringLiteral("F_end"), QStringLiteral("F_beginPrice"),
                     QStringLiteral("F_endPrice")}),
        QStringList {QStringLiteral("B -1.5 4 -6")});
    // The single row carries the NegativeStock mark.
    QCOMPARE(r.marks, QList<ReportResult::Mark> {ReportResult::NegativeStock});
    f.all = true;
    QVERIFY(StockQuery::build(c, srAdmin(), srOptions(1), f, r));
    // No stock but a cost: the unit value is the cost itself (divisor 1).
    QCOMPARE(srPick(r,
                 {QStringLiteral("F_depot"), QStringLiteral("F_end"), QStringLiteral("F_beginPrice"),
                     QStringLiteral("F_endPrice")}),
        (QStringList {QStringLiteral("A 0 4 4"), QStringLiteral("B -1.5 4 -6")}));
    QVERIFY(StockQuery::build(c, srAdmin(), srOptions(2), f, r));
    // Average cost values issues at price: A 10-2×9=-8 with unit -8/1; B -1.5×4=-6 with unit 4.
    QCOMPARE(srPick(r, {QStringLiteral("F_beginPrice"), QStringLiteral("F_endPrice")}),
        (QStringList {QStringLiteral("-8 -8"), QStringLiteral("4 -6")}));
    QVERIFY(StockQuery::build(c, srAdmin(), srOptions(0), f, r));
    // Fixed price 3: A shows unit 3 and value 0; B shows unit 3 and value -1.5×3=-4.5.
    QCOMPARE(srPick(r, {QStringLiteral("F_beginPrice"), QStringLiteral("F_endPrice")}),
        (QStringList {QStringLiteral("3 0"), QStringLiteral("3 -4.5")}));
    // User-defined fields come from the goods master, with the session's captions.
    QCOMPARE(r.columns.last().field, QStringLiteral("F_RQ3"));
    QCOMPARE(r.columns.last().caption, QStringLiteral("字段11"));
}

void TestStockReports::stockAlarmConditions_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("goods");
    // NOLIMIT (both limits 0), STOP (stopped) and NONE (no stock) are left out even in the widest
    // group.
    QTest::newRow("every good with a limit") << 0 << srList({"LOW", "NODOWN", "NULLUP", "UP"});
    // LOW holds 4, below its lower limit of 10.
    QTest::newRow("below the lower limit") << 1 << srList({"LOW"});
    // UP holds 8, above its upper limit of 5.
    QTest::newRow("above the upper limit") << 2 << srList({"UP"});
}

void TestStockReports::stockAlarmConditions()
{
    QFETCH(int, group);
    QFETCH(QStringList, goods);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("LOW"), QStringLiteral("低"), 1, 0, 100, 10);
    srGood(c, QStringLiteral("NODOWN"), QStringLiteral("零下限"), 1, 0, 100, 0);
    // NULLUP has a NULL flag and a NULL upper limit, yet still counts as a good with a limit.
    srGood(c, QStringLiteral("NULLUP"), QStringLiteral("空上限"), 1, QVariant(QMetaType(QMetaType::Int)),
        QVariant(QMetaType(QMetaType::Double)), 0);
    srGood(c, QStringLiteral("UP"), QStringLiteral("高"), 1, 0, 5, 1);
    srGood(c, QStringLiteral("NOLIMIT"), QStringLiteral("无限"), 1, 0, 0, 0);
    srGood(c, QStringLiteral("STOP"), QStringLiteral("停"), 1, 1, 100, 10);
    srGood(c, QStringLiteral("NONE"), QStringLiteral("无货"), 1, 0, 100, 10);
    // LOW: 4 over two depots, a transfer between them changing nothing.
    srOpening(c, QStringLiteral("A"), QStringLiteral("LOW"), 3, 3);
    srOpening(c, QStringLiteral("B"), QStringLiteral("LOW"), 1, 1);
    // Moves 2 units of LOW from A to B; the total over both depots stays 4.
    srDocument(c, QStringLiteral("DBD1"), 10, QStringLiteral("B"), QStringLiteral("A"), QDate(2024, 1, 2),
        {{QStringLiteral("LOW"), 2, 1, 2}});
    for (const char* g : {"NODOWN", "NULLUP", "NOLIMIT", "STOP"})
        srOpening(c, QStringLiteral("A"), QString::fromLatin1(g), 1, 1);
    srDocument(c, QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 1, 2),
        {{QStringLiteral("UP"), 8, 1, 8}});
    ReportFilter f;
    f.group = group;
    ReportResult r;
    // Restricted to B, yet the alarm's stock counts every depot.
    QVERIFY(StockAlarm::build(c, srRestricted({QStringLiteral("B")}), srOptions(1), f, r));
    QCOMPARE(srPick(r, {QStringLiteral("F_GoodCode")}), goods);
    for (int i = 0; i < r.rows.size(); ++i) {
        const bool low = r.value(i, QStringLiteral("F_GoodCode")).toString() == QLatin1String("LOW");
        // Only LOW is marked. UP, though above its upper limit, stays Plain.
        QCOMPARE(r.marks[i], low ? ReportResult::BelowLowerLimit : ReportResult::Plain);
        if (low)
            QCOMPARE(r.value(i, QStringLiteral("F_End")).toDouble(), 4.0); // every depot, restriction or not
    }
}

void TestStockReports::detailRowsOfAGood()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 3);
    srGood(c, QStringLiteral("G2"), QStringLiteral("乙"), 3, 1); // stopped goods are listed here
    // 10 units worth 50 for G1; 0 units worth 7 for the stopped G2.
    srOpening(c, QStringLiteral("A"), QStringLiteral("G1"), 10, 50);
    srOpening(c, QStringLiteral("A"), QStringLiteral("G2"), 0, 7);
    // The March issue falls outside the February period.
    srDocument(c, QStringLiteral("XSD1"), -2, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 3, 2),
        {{QStringLiteral("G1"), 4, 9, 20}});
    ReportFilter f;
    f.from = QDate(2024, 2, 1);
    f.to = QDate(2024, 2, 29);
    ReportResult r;
    QVERIFY(StockMovementDetail::build(c, srAdmin(), srOptions(1), f, r));
    const QStringList fields {QStringLiteral("F_goodcode"), QStringLiteral("F_type"), QStringLiteral("F_amount"),
        QStringLiteral("F_price"), QStringLiteral("F_totalPrice")};
    // Opening 10 units costing 50: unit 5; a zero quantity shows the summed cost itself.
    QCOMPARE(srPick(r, fields),
        (QStringList {QStringLiteral("G1 -100 10 5 50"), QStringLiteral("G1 100 10 5 50"),
            QStringLiteral("G1 101 0 0 0"), QStringLiteral("G2 -100 0 7 7"), QStringLiteral("G2 100 0 7 7"),
            QStringLiteral("G2 101 0 0 0")}));
    // The first good's rows come as opening, closing and separator.
    QCOMPARE(r.marks.mid(0, 3),
        (QList<ReportResult::Mark> {ReportResult::Opening, ReportResult::Closing, ReportResult::Separator}));
    // The issue of March falls in a wider period.
    f.to = QDate(2024, 3, 2);
    // Average cost values the issue at 4×9=36. The closing is 50-36=14 over 6 units, a unit of
    // 2.33333.
    QVERIFY(StockMovementDetail::build(c, srAdmin(), srOptions(2), f, r));
    QCOMPARE(srPick(r,
                 {QStringLiteral("F_type"), QStringLiteral("F_makeDate"), QStringLiteral("F_code"),
                     QStringLiteral("F_client"), QStringLiteral("F_amount"), QStringLiteral("F_price"),
                     QStringLiteral("F_totalPrice")})
                 .mid(0, 4),
        (QStringList {QStringLiteral("-100 1900-08-14   10 5 50"), QStringLiteral("-2 2024-03-02 XSD1 K -4 9 -36"),
            QStringLiteral("100 3000-08-14   6 2.33333 14"), QStringLiteral("101 3001-08-14   0 0 0")}));
    // The sale row is marked Issue.
    QCOMPARE(r.marks[1], ReportResult::Issue);
}

void TestStockReports::detailMergesLinesOfOneDocument()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 3);
    // Three lines share ZF1 "a"; two of them share price 2 as well.
    srDocument(c, QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 2, 2),
        {{QStringLiteral("G1"), 1, 2, 2, 0, QStringLiteral("a")},
            {QStringLiteral("G1"), 3, 2, 6, 0, QStringLiteral("a")},
            {QStringLiteral("G1"), 5, 4, 20, 0, QStringLiteral("a")},
            {QStringLiteral("G1"), 7, 2, 14, 0, QStringLiteral("b")}});
    ReportResult r;
    QVERIFY(StockMovementDetail::build(c, srAdmin(), srOptions(1), ReportFilter(), r));
    // The lines at price 2 with "a" merge into 4 units; the others stay apart. The closing is 16
    // units worth 2+6+20+14=42, a unit of 2.625.
    QCOMPARE(
        srPick(r,
            {QStringLiteral("F_type"), QStringLiteral("F_amount"), QStringLiteral("F_price"), QStringLiteral("F_ZF1")}),
        (QStringList {QStringLiteral("-100 0 0 "), QStringLiteral("1 4 2 a"), QStringLiteral("1 7 2 b"),
            QStringLiteral("1 5 4 a"), QStringLiteral("100 16 2.625 "), QStringLiteral("101 0 0 ")}));
}

void TestStockReports::detailTransferSides_data()
{
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QStringList>("rows");
    // The sending depot shows the transfer as -5 against Y.
    QTest::newRow("sending depot") << "X" << srList({"10 -5 Y"});
    QTest::newRow("receiving depot") << "Y" << srList({"10 5 X"});
    // Without a depot, both sides show, the receiving side first.
    QTest::newRow("both") << "" << srList({"10 5 X", "10 -5 Y"});
}

void TestStockReports::detailTransferSides()
{
    QFETCH(QString, depot);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 3);
    srOpening(c, QStringLiteral("X"), QStringLiteral("G1"), 5, 15);
    srDocument(c, QStringLiteral("DBD1"), 10, QStringLiteral("Y"), QStringLiteral("X"), QDate(2024, 2, 2),
        {{QStringLiteral("G1"), 5, 3, 15}});
    ReportFilter f;
    f.depot = depot;
    f.from = QDate(2024, 2, 1);
    ReportResult r;
    QVERIFY(StockMovementDetail::build(c, srAdmin(), srOptions(1), f, r));
    QStringList got;
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.marks[i] == ReportResult::Plain)
            got << srPick(r, {QStringLiteral("F_type"), QStringLiteral("F_amount"), QStringLiteral("F_client")})[i];
    QCOMPARE(got, rows);
}

void TestStockReports::detailShowsGoodsWithoutMovement()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    srGood(c, QStringLiteral("G1"), QStringLiteral("甲"), 3);
    srGood(c, QStringLiteral("G2"), QStringLiteral("乙"), 3);
    srOpening(c, QStringLiteral("A"), QStringLiteral("G1"), 1, 3);
    ReportFilter f;
    ReportResult r;
    QVERIFY(StockMovementDetail::build(c, srAdmin(), srOptions(0), f, r));
    // Without all, G2, which has no stock and no movement, is left out.
    QCOMPARE(srPick(r, {QStringLiteral("F_goodcode"), QStringLiteral("F_type")}),
        (QStringList {QStringLiteral("G1 -100"), QStringLiteral("G1 100"), QStringLiteral("G1 101")}));
    f.all = true;
    QVERIFY(StockMovementDetail::build(c, srAdmin(), srOptions(0), f, r));
    // With all, G2 gets its opening, closing and separator rows filled with zeros.
    QCOMPARE(srPick(r,
                 {QStringLiteral("F_goodcode"), QStringLiteral("F_type"), QStringLiteral("F_amount"),
                     QStringLiteral("F_totalPrice")}),
        (QStringList {QStringLiteral("G1 -100 1 3"), QStringLiteral("G1 100 1 3"), QStringLiteral("G1 101 0 0"),
            QStringLiteral("G2 -100 0 0"), QStringLiteral("G2 100 0 0"), QStringLiteral("G2 101 0 0")}));
    // Without the price right the unit price and amount are gone.
    QVERIFY(StockMovementDetail::build(c, srRestricted({QStringLiteral("A")}), srOptions(0), f, r));
    QCOMPARE(r.columnOf(QStringLiteral("F_price")), -1);
    QCOMPARE(r.columnOf(QStringLiteral("F_totalPrice")), -1);
    // Rows lose the hidden cells too, so each row's size still equals the column count.
    QCOMPARE(r.rows.first().size(), r.columns.size());
}

void TestStockReports::cellTexts()
{
    ReportResult r;
    // Columns are taken from the admin session. The rows below are built by hand, with no database
    // involved.
    r.columns = StockMovementDetail::columns(srAdmin());
    QVariantList opening(r.columns.size());
    opening[r.columnOf(QStringLiteral("F_goodcode"))] = QStringLiteral("G1");
    opening[r.columnOf(QStringLiteral("F_type"))] = -100;
    opening[r.columnOf(QStringLiteral("F_makeDate"))] = QDate(1900, 8, 14);
    opening[r.columnOf(QStringLiteral("F_amount"))] = 2.5;
    opening[r.columnOf(QStringLiteral("F_price"))] = 3.14159;
    opening[r.columnOf(QStringLiteral("F_spec"))] = QStringLiteral("1L");
    QVariantList line = opening;
    line[r.columnOf(QStringLiteral("F_type"))] = -2;
    line[r.columnOf(QStringLiteral("F_makeDate"))] = QDate(2024, 2, 3);
    QVariantList separator = opening;
    separator[r.columnOf(QStringLiteral("F_type"))] = 101;
    r.rows = {opening, line, separator};
    r.marks = {ReportResult::Opening, ReportResult::Issue, ReportResult::Separator};
    SysOptions o;
    // The amount and price settings give 2.5 and 3.14159→"3.1416" below.
    o.iAmount = 1;
    o.iPrice = 4;
    auto text = [&](int row, const char* field) { return r.text(row, r.columnOf(QString::fromLatin1(field)), o); };
    // Type -100 shows a label and -2 shows a document kind's label; the separator's 101 shows
    // nothing.
    QCOMPARE(text(0, "F_type"), QStringLiteral("期初结存"));
    QCOMPARE(text(1, "F_type"), QStringLiteral("销售出库"));
    QCOMPARE(text(2, "F_type"), QString());
    // Opening rows hide their date and spec; separator rows hide the good code and the amounts.
    QCOMPARE(text(0, "F_makeDate"), QString());
    QCOMPARE(text(1, "F_makeDate"), QStringLiteral("2024-02-03"));
    QCOMPARE(text(0, "F_spec"), QString());
    QCOMPARE(text(1, "F_spec"), QStringLiteral("1L"));
    QCOMPARE(text(0, "F_goodcode"), QStringLiteral("G1"));
    QCOMPARE(text(2, "F_goodcode"), QString());
    QCOMPARE(text(1, "F_amount"), QStringLiteral("2.5"));
    QCOMPARE(text(1, "F_price"), QStringLiteral("3.1416"));
    QCOMPARE(text(2, "F_amount"), QString());

    ReportResult s;
    s.columns = StockQuery::columns(srAdmin());
    // Column 0's footer is fixed text. F_end's footer sums 1.5+2.0=3.5, and F_spec has no footer.
    QCOMPARE(s.columns[0].footerText, QStringLiteral("合    计"));
    s.rows = {QVariantList(s.columns.size(), 1.5), QVariantList(s.columns.size(), 2.0)};
    s.marks = {ReportResult::Plain, ReportResult::Plain};
    QCOMPARE(s.footer(0, o), QStringLiteral("合    计"));
    QCOMPARE(s.footer(s.columnOf(QStringLiteral("F_end")), o), QStringLiteral("3.5"));
    QCOMPARE(s.footer(s.columnOf(QStringLiteral("F_spec")), o), QString());
    // A kind without a label gives an empty text.
    QCOMPARE(ReportResult::kindLabel(6), QString());
}

void TestStockReports::registryAndErrors()
{
    QStringList keys;
    for (const ReportRegistry::Entry* e : ReportRegistry::built())
        keys << e->key;
    for (const QString& key : kStockKeys)
        QVERIFY2(keys.contains(key), qPrintable(key));
    // The registry holds 26 entries in all; built() is a subset of them.
    QCOMPARE(ReportRegistry::all().size(), 26);
    QVERIFY(!ReportRegistry::find(QString()));
    QCOMPARE(ReportRegistry::findAction(601)->className, QStringLiteral("TFrmCaigouTotalTj"));
    // find accepts this other letter case of depotbegtj, whose action is 705.
    QCOMPARE(ReportRegistry::find(QStringLiteral("DepotBegTj"))->action, 705);
    QVERIFY(!ReportRegistry::find(QStringLiteral("nothing")));
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ReportResult r;
    QString error;
    // An unknown key fails and names itself in the error text.
    QVERIFY(!ReportRegistry::run(QStringLiteral("nothing"), c, srAdmin(), srOptions(1), ReportFilter(), r, &error));
    QVERIFY(error.contains(QStringLiteral("nothing")));
    // Empty document tables: every report is empty, not an error.
    for (const QString& key : kStockKeys) {
        // Empty document tables give zero rows but keep the columns.
        QVERIFY2(ReportRegistry::run(key, c, srAdmin(), srOptions(1), ReportFilter(), r, &error), qPrintable(key));
        QCOMPARE(r.rows.size(), 0);
        QVERIFY(!r.columns.isEmpty());
    }
    // A database error is handed back, with nothing shown.
    QVERIFY(c.exec(QStringLiteral("drop view chaixiezuzhuang")));
    QVERIFY(c.exec(QStringLiteral("drop table DepotD")));
    // Current stock reads the stock balance alone.
    QVERIFY(c.exec(QStringLiteral("drop table StockBalance")));
    for (const QString& key : kStockKeys) {
        error.clear();
        // The error is cleared first, so the non-empty check proves this key set it.
        QVERIFY2(!ReportRegistry::run(key, c, srAdmin(), srOptions(1), ReportFilter(), r, &error), qPrintable(key));
        QVERIFY(!error.isEmpty());
        QCOMPARE(r.rows.size(), 0);
    }
}

void TestStockReports::makeDateIndex()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // PostgreSQL folds unquoted identifiers to lower case, hence the lower-case index name in its
    // catalogue query.
    const QString sql = tdb.isPostgres()
        ? QStringLiteral("select count(*) from pg_indexes where indexname = 'ix_depotm_makedate'")
        : QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = 'ix_DepotM_MakeDate'");
    QCOMPARE(tdb.dataModule().GetSqlInt(sql), qint64(1));
    // A database of the release before gets it when it is opened.
    QVERIFY(c.exec(QStringLiteral("drop index ix_DepotM_MakeDate")));
    // Marks the schema as version 5, without the index.
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = 5")));
    QCOMPARE(tdb.dataModule().GetSqlInt(sql), qint64(0));
    DataModule again;
    // Connecting again must bring the stored schema version up to the current one and recreate the
    // index.
    QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
    QCOMPARE(Schema::storedVersion(again.connection()), Schema::currentVersion());
    QCOMPARE(again.GetSqlInt(sql), qint64(1));
}

void TestStockReports::demoDatabaseFillsEveryReport()
{
    // The true argument gives the database whose data the rest of the test expects to fill every
    // report.
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    const QDate today = Clock::today();
    for (const QString& key : kStockKeys) {
        ReportFilter f;
        // Only the detail is given a period, the last 30 days; the other reports use the default
        // filter.
        if (key == QLatin1String("depotdetailfx")) {
            f.from = today.addDays(-30);
            f.to = today;
        }
        ReportResult r;
        QString error;
        QVERIFY2(ReportRegistry::run(key, c, srAdmin(), srOptions(1), f, r, &error), qPrintable(error));
        // Each report needs more than three rows. The stock query must have no end quantity below
        // -1e-9.
        QVERIFY2(r.rows.size() > 3, qPrintable(key));
        if (key == QLatin1String("depotbegtj"))
            for (int i = 0; i < r.rows.size(); ++i)
                QVERIFY2(r.value(i, QStringLiteral("F_end")).toDouble() > -1e-9, qPrintable(srRowText(r, i)));
    }
    // The last month's summary has receipts and issues too.
    ReportFilter month;
    month.from = today.addDays(-30);
    month.to = today;
    ReportResult r;
    // The last month's summary under moving average must show at least one receipt and one issue.
    QVERIFY(StockMovementSummary::build(c, srAdmin(), srOptions(1), month, r));
    bool entered = false, issued = false;
    for (int i = 0; i < r.rows.size(); ++i) {
        entered = entered || r.value(i, QStringLiteral("F_Enter")).toDouble() != 0;
        issued = issued || r.value(i, QStringLiteral("F_Out")).toDouble() != 0;
    }
    QVERIFY(entered);
    QVERIFY(issued);
}

// Runs the slots with a console application; no GUI is needed.
QTEST_GUILESS_MAIN(TestStockReports)
#include "tst_stockreports.moc"
