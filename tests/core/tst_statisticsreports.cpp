// kelmora-test: pg
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/dates.h"
#include "data/schema.h"
#include "documents/documentkinds.h"
#include "reports/reportregistry.h"
#include "reports/statisticsreports.h"
#include "support/reportcompare.h"
#include "support/statisticsreference.h"
#include "support/stockreportsdata.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSqlQuery>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {
// Session for the unrestricted side of the tests: with it the price and amount columns appear, as
// averagePrice checks, and it is paired with stRestricted wherever both sides are compared.
Session stAdmin()
{
    return TestSession::reportAdmin();
}

// An operator who sees some depots and no prices.
Session stRestricted(const QStringList& depots)
{
    // Depot names are passed on as given, and callers include names with a quote or with the LIKE
    // characters % and _, so the restriction has to treat them as plain text.
    return TestSession::restrictedTo(depots, false);
}

// The sixteen window actions 601 to 616. Every loop over windows uses this list, and
// buildsMatchTheReference requires each of the sixteen to produce rows at least once.
QList<int> stActions()
{
    QList<int> out;
    for (int a = 601; a <= 616; ++a)
        out << a;
    return out;
}

// The action must be one StatisticsWindow::find knows, since its result is dereferenced directly.
// The key it returns is what ReportRegistry runs and what columnsOfTheWindows checks against the
// registry entry.
QString stKey(int action)
{
    return StatisticsWindow::find(action)->key;
}

// The registered builder with default SysOptions; this is the fast path that the tests compare
// against StatisticsReference::run. It returns false and fills error when the build fails.
bool stBuild(Connection& c, int action, const Session& s, const ReportFilter& f, ReportResult& out, QString* error)
{
    return ReportRegistry::run(stKey(action), c, s, SysOptions(), f, out, error);
}

// A failed build is only logged with the action and the error; the result is still returned, so
// callers notice the failure through their later checks on rows and columns.
ReportResult stRun(Connection& c, int action, const Session& s, const ReportFilter& f)
{
    ReportResult r;
    QString error;
    if (!stBuild(c, action, s, f, r, &error))
        qWarning() << action << error;
    return r;
}

// Empty when both results show the same; else the first difference.
QString stDiff(const ReportResult& got, const ReportResult& want)
{
    // Every fast-against-reference comparison in this file goes through this call, so the options
    // given here apply to all of them.
    return ReportCompare::diff(got, want, {0.0005, true, false});
}

// Named filters over the generated business: every box of every window, texts with
// quotes, wildcards and blanks around them, and the period's edges.
QList<QPair<QString, ReportFilter>> stFilters(const StockReportsData::Business& b)
{
    // Pairs are kept in the order they are added; the name only labels a failure message in
    // buildsMatchTheReference.
    QList<QPair<QString, ReportFilter>> out;
    // Each filter starts from a default ReportFilter, so a setter changes only the boxes it names
    // and every other box stays empty.
    auto add = [&](const char* name, const std::function<void(ReportFilter&)>& set) {
        ReportFilter f;
        set(f);
        out << qMakePair(u8(name), f);
    };
    // All boxes empty, which is the widest result of each window.
    add("none", [](ReportFilter&) {});
    add("period", [&](ReportFilter& f) {
        f.from = b.periodFrom;
        f.to = b.periodTo;
    });
    // From and to set to the same day, so a single day has to be counted whole.
    add("first day", [&](ReportFilter& f) { f.from = f.to = b.periodFrom; });
    add("last day", [&](ReportFilter& f) { f.from = f.to = b.periodTo; });
    add("from only", [&](ReportFilter& f) { f.from = b.periodFrom; });
    add("to only", [&](ReportFilter& f) { f.to = b.periodTo; });
    // An inverted period; the tests only require the fast build to agree with the reference on
    // whatever rows that gives.
    add("from after to", [&](ReportFilter& f) {
        f.from = b.periodTo;
        f.to = b.periodFrom;
    });
    add("depot prefix", [](ReportFilter& f) { f.depot = QStringLiteral("A"); });
    // Blanks around the text and a quote inside it, so trimming and quoting must both hold.
    add("depot with a quote", [](ReportFilter& f) { f.depot = u8(" C' "); });
    add("depot with wildcards", [](ReportFilter& f) { f.depot = QStringLiteral("D_5%"); });
    // A box holding only the LIKE percent sign, which has to match literally and not as
    // "anything".
    add("depot that is a wildcard", [](ReportFilter& f) { f.depot = QStringLiteral("%"); });
    // A character that appears inside depot names such as A仓 rather than at their start, as a
    // contrast to the prefix case above.
    add("depot inside a name", [](ReportFilter& f) { f.depot = u8("仓"); });
    add("whole client", [](ReportFilter& f) { f.client = u8("华联超市"); });
    // Part of the client name in the row above, to show whether the client box matches whole or in
    // part.
    add("part of a client", [](ReportFilter& f) { f.client = u8("联超"); });
    add("client with a quote", [](ReportFilter& f) { f.client = u8("O'Brien商行"); });
    add("other depot", [](ReportFilter& f) { f.outDepot = QStringLiteral("B"); });
    add("other depot with a quote", [](ReportFilter& f) { f.outDepot = QStringLiteral("C'"); });
    add("whole code", [](ReportFilter& f) { f.goodCode = QStringLiteral("G05"); });
    add("code prefix", [](ReportFilter& f) { f.goodCode = QStringLiteral("G1"); });
    add("code with a quote", [](ReportFilter& f) { f.goodCode = QStringLiteral("G'07"); });
    add("name", [](ReportFilter& f) { f.goodName = u8(" 货品1 "); });
    add("name with a wildcard", [](ReportFilter& f) { f.goodName = QStringLiteral("50%"); });
    // In C++ the literal "\\\\食品\\饮料" is the text \\食品\饮料: category paths begin with two
    // backslashes and separate levels with one.
    add("category and below", [](ReportFilter& f) { f.category = u8("\\\\食品\\饮料"); });
    add("upper category", [](ReportFilter& f) { f.category = u8("\\\\五金"); });
    add("employee prefix", [](ReportFilter& f) { f.employee = u8("张三"); });
    add("employee with a quote", [](ReportFilter& f) { f.employee = QStringLiteral("O'"); });
    add("employee with a wildcard", [](ReportFilter& f) { f.employee = u8("李_"); });
    add("source number", [](ReportFilter& f) { f.oldCode = QStringLiteral("PO"); });
    add("source number with a quote", [](ReportFilter& f) { f.oldCode = QStringLiteral("X'1"); });
    // The boxes ending in 1 belong to the product side of the assembly windows, as assemblySummary
    // sets goodCode1 from its product code.
    add("product code", [](ReportFilter& f) { f.goodCode1 = QStringLiteral("G0"); });
    add("product name", [](ReportFilter& f) { f.goodName1 = u8("货品1"); });
    add("product category", [](ReportFilter& f) { f.category1 = u8("\\\\五金"); });
    add("both sides", [](ReportFilter& f) {
        f.goodCode1 = QStringLiteral("G0");
        f.category = u8("\\\\食品");
    });
    // Page 1 is the components page, so here the product-side name box and the component code box
    // act together.
    add("component page, product box", [](ReportFilter& f) {
        f.page = 1;
        f.goodName1 = u8("货品");
        f.goodCode = QStringLiteral("G0");
    });
    // Several boxes at once, to check that their conditions combine.
    add("several boxes", [&](ReportFilter& f) {
        f.from = b.periodFrom;
        f.to = b.periodTo;
        f.depot = QStringLiteral("B");
        f.category = u8("\\\\食品");
        f.employee = u8("张");
    });
    return out;
}

// --- a hand-made business ---------------------------------------------------

struct StLine
{
    QString goods;
    // The quantity and the unit price; stDocument derives the line total and the cost from them.
    double amount, price;
    // Written to DepotD.F_flag. stAssemblies sets 1 on the product line of each assembly or
    // dismantling and leaves 0 on the components.
    int flag = 0;
};

// Inserts one good with unit 个 and flag 0. An empty type is bound as a typed null QVariant, so
// F_Type is stored as SQL NULL rather than as empty text. A failing QVERIFY2 returns from this
// helper only, so the calling test goes on and fails later in its own checks.
void stGood(Connection& c, const QString& code, const QString& name, const QString& type = {})
{
    QVERIFY2(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Unit,F_Flag) values(:c,:n,:t,:u,0)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), name},
                     {QStringLiteral("t"), type.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : type},
                     {QStringLiteral("u"), u8("个")}}),
        qPrintable(c.errorString()));
}

// A document header. kind is stored as DepotM.F_Flag and must be known to DocumentKinds, which
// supplies the stock direction.
struct StDoc
{
    QString code;
    int kind;
    // For assemblies the client holds the components depot, such as M or M2, as stAssemblies
    // shows.
    QString depot, client;
    QDate day;
    QList<StLine> lines;
    QString employee = {};
    QString oldCode = {};
    // When time is set, the stored date becomes the date text plus that time, for example
    // "2024-02-29 15:30:00".
    QString time = {}; // a time of day after the date, "" for none
};

// Writes one DepotM header and then one DepotD row per line, all under the document's code.
void stDocument(Connection& c, const StDoc& doc)
{
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    // An unknown kind stops the helper here, before any row has been written.
    QVERIFY(k);
    // With no time, Dates::sqlDate alone is stored; otherwise the date is formatted with a
    // trailing space and the time appended, giving a timestamp later in the day.
    const QString day
        = doc.time.isEmpty() ? Dates::sqlDate(doc.day) : doc.day.toString(QStringLiteral("yyyy-MM-dd ")) + doc.time;
    // F_MakeDate and F_Date both receive :md, so the two dates always agree. F_OperFlag comes from
    // the kind's operFlag, not from the test data.
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date,"
                                   "F_EmpName,F_OldCode) values(:c,:k,:o,:d,:cl,:md,:md,:e,:old)"),
                 {{QStringLiteral("c"), doc.code}, {QStringLiteral("k"), doc.kind}, {QStringLiteral("o"), k->operFlag},
                     {QStringLiteral("d"), doc.depot}, {QStringLiteral("cl"), doc.client}, {QStringLiteral("md"), day},
                     {QStringLiteral("e"), doc.employee}, {QStringLiteral("old"), doc.oldCode}}),
        qPrintable(c.errorString()));
    // Each line is inserted through a select on t_goods, which copies name, type, spec, unit and
    // address from the good. A code missing from t_goods inserts nothing and still succeeds. The
    // total is amount × price and the cost is half of that: 5 at 3 gives 15 and 7.5, as the
    // requisition row in detailSigns expects.
    for (const StLine& l : doc.lines)
        QVERIFY2(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Unit,F_Address,"
                                       "F_Amount,F_Price,F_TotalPrice,F_CBprice,F_flag) select :c,F_Code,F_Name,F_Type,"
                                       "F_Spec,F_Unit,F_address,:a,:p,:t,:cb,:f from t_goods where F_Code = :g"),
                     {{QStringLiteral("c"), doc.code}, {QStringLiteral("g"), l.goods}, {QStringLiteral("a"), l.amount},
                         {QStringLiteral("p"), l.price}, {QStringLiteral("t"), l.amount * l.price},
                         {QStringLiteral("cb"), l.amount * l.price / 2}, {QStringLiteral("f"), l.flag}}),
            qPrintable(c.errorString()));
}

// Rows as "field=value" texts of the fields asked for, then " red" for a red row.
QStringList stPick(const ReportResult& r, const QStringList& fields)
{
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i) {
        QStringList cells;
        for (const QString& f : fields) {
            // Fields are read by name through ReportResult::value.
            const QVariant v = r.value(i, f);
            // A null shows as "-". Doubles go through QString::number, so 2.5 stays "2.5" and 14.0
            // becomes "14". Empty text gives an empty cell, which is why the purchase without a
            // depot name reads " G2 1 0 1 4" with a leading space.
            cells << (v.isNull() ? QStringLiteral("-")
                                 : (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString()));
        }
        // Cells are joined by single spaces, and " red" is appended only when the row's mark is
        // ReportResult::Issue.
        out << cells.join(QLatin1Char(' '))
                + (r.marks.value(i) == ReportResult::Issue ? QStringLiteral(" red") : QString());
    }
    return out;
}

// Latin-1 conversion is enough because every field name used here is ASCII.
QStringList stFields(std::initializer_list<const char*> fields)
{
    QStringList out;
    for (const char* f : fields)
        out << QString::fromLatin1(f);
    return out;
}

// A small purchase and sales business, in the depots A and B.
void stTrade(Connection& c)
{
    // G10 sits beside G1 so that a code filter of G1 has to match whole; all three goods are in
    // \\食品\饮料.
    for (const char* g : {"G1", "G10", "G2"})
        stGood(c, QString::fromLatin1(g), u8("货品") + QString::fromLatin1(g), u8("\\\\食品\\饮料"));
    // J1 lies below \\食品\饮料 and must be kept by that category.
    stGood(c, QStringLiteral("J1"), u8("果汁"), u8("\\\\食品\\饮料\\果汁"));
    // L1's category \\食品\饮料类 begins like \\食品\饮料 but is a sibling, so the category row of
    // pairedSummaryFigures must leave it out.
    stGood(c, QStringLiteral("L1"), u8("饮料类品"), u8("\\\\食品\\饮料类"));
    const QDate day(2024, 2, 10);
    // Purchase (kind 1) in A; G1 10 at 2 and G10 4 at 5 give the 14 and 20 of the supplier rows.
    stDocument(c,
        {QStringLiteral("CGD1"), 1, QStringLiteral("A"), u8("供货商甲"), day,
            {{QStringLiteral("G1"), 10, 2}, {QStringLiteral("G10"), 4, 5}, {QStringLiteral("J1"), 1, 3},
                {QStringLiteral("L1"), 1, 3}},
            u8("张三"), QStringLiteral("PO-1")});
    // Purchase return (kind -1) a day later; it returns 3 of G1 and 3 of G2 with no matching G2
    // purchase in A, which gives the red -3 row when grouping by depot.
    stDocument(c,
        {QStringLiteral("CTD1"), -1, QStringLiteral("A"), u8("供货商甲"), day.addDays(1),
            {{QStringLiteral("G1"), 3, 2}, {QStringLiteral("G2"), 3, 4}}, u8("张三"), QStringLiteral("PO-2")});
    // Depot B, with a quote in both the supplier and the employee name.
    stDocument(c,
        {QStringLiteral("CGD2"), 1, QStringLiteral("B"), u8("O'Brien商行"), day, {{QStringLiteral("G1"), 2.5, 2}},
            QStringLiteral("O'Neil"), QString()});
    // Sale (kind -2) of 5 at 3. With the return of 2 below it gives the sales row 5 2 3 9: net 3
    // at 3 is 9.
    stDocument(c,
        {QStringLiteral("XSD1"), -2, QStringLiteral("A"), u8("客户乙"), day, {{QStringLiteral("G1"), 5, 3}},
            u8("李四")});
    stDocument(c,
        {QStringLiteral("XTD1"), 2, QStringLiteral("A"), u8("客户乙"), day.addDays(2), {{QStringLiteral("G1"), 2, 3}},
            u8("李四")});
    // A purchase without a depot name, and one dated late on the last day of February.
    stDocument(c, {QStringLiteral("CGD3"), 1, QStringLiteral(""), u8("供货商甲"), day, {{QStringLiteral("G2"), 1, 4}}});
    // Dated 15:30 on 29 February: a "to" of that day must include it and a "to" of the 28th must
    // not.
    stDocument(c,
        {QStringLiteral("CGD4"), 1, QStringLiteral("B"), u8("供货商甲"), QDate(2024, 2, 29),
            {{QStringLiteral("G2"), 7, 4}}, QString(), QString(), QStringLiteral("15:30:00")});
}

// An assembly in the product depot P from the components depot M, a dismantling
// back into M2, and an assembly of another product.
void stAssemblies(Connection& c)
{
    // Goods starting with P go into \\成品 and the others into \\物料; the first character of the code
    // chooses.
    for (const char* g : {"P1", "P2", "C1", "C2", "C3"})
        stGood(c, QString::fromLatin1(g), u8("品") + QString::fromLatin1(g),
            g[0] == 'P' ? u8("\\\\成品") : u8("\\\\物料"));
    // Assembly (kind 12) of 2 P1 from 4 C1 and 2 C2. The product line is the one flagged 1.
    stDocument(c,
        {QStringLiteral("ZZD1"), 12, QStringLiteral("P"), QStringLiteral("M"), QDate(2024, 2, 1),
            {{QStringLiteral("C1"), 4, 5}, {QStringLiteral("P1"), 2, 50, 1}, {QStringLiteral("C2"), 2, 10}}});
    // Dismantling (kind 13) of 1 P1 into depot M2. Net over both documents, P1 is 2 − 1 = 1 and C1
    // is −4 + 2 = −2, as the "every kind" rows expect.
    stDocument(c,
        {QStringLiteral("CXD1"), 13, QStringLiteral("P"), QStringLiteral("M2"), QDate(2024, 2, 2),
            {{QStringLiteral("P1"), 1, 50, 1}, {QStringLiteral("C1"), 2, 5}, {QStringLiteral("C2"), 1, 10}}});
    // A second assembly, of 1 P2 from 3 C3, so that a box on one side can pick out the documents
    // of the other.
    stDocument(c,
        {QStringLiteral("ZZD2"), 12, QStringLiteral("P"), QStringLiteral("M"), QDate(2024, 2, 3),
            {{QStringLiteral("P2"), 1, 30, 1}, {QStringLiteral("C3"), 3, 10}}});
}
} // namespace

// Each test builds its own TestDatabase, so no data passes from one test to the next.
class TestStatisticsReports : public QObject
{
    Q_OBJECT
private slots:
    void buildsMatchTheReference_data();
    void buildsMatchTheReference();
    void everyGroupingMatchesTheReference();
    void summariesAgreeWithTheirDetails_data();
    void summariesAgreeWithTheirDetails();

    void pairedSummaryFigures_data();
    void pairedSummaryFigures();
    void pairedNetMarks_data();
    void pairedNetMarks();
    void averagePrice_data();
    void averagePrice();
    void stocktakingSummary();
    void detailSigns_data();
    void detailSigns();
    void assemblySummary_data();
    void assemblySummary();
    void assemblyDetail_data();
    void assemblyDetail();
    void restrictedOperator_data();
    void restrictedOperator();
    void columnsOfTheWindows();
    void viewMadeByMigration();
    void databaseErrorReturned();
};

// Two seeds for the generated business, so the comparison runs on two different data sets.
void TestStatisticsReports::buildsMatchTheReference_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 20240229") << 20240229u;
}

// Runs every filter of stFilters against every window for both sessions: 35 filters × 16 actions ×
// 2 sessions gives 1120 builds, each compared row by row with StatisticsReference.
void TestStatisticsReports::buildsMatchTheReference()
{
    QFETCH(quint32, seed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    QVERIFY2(StockReportsData::generate(c, seed, b, &error), qPrintable(error));
    QVERIFY2(StockReportsData::addStatistics(c, seed, b, &error), qPrintable(error));
    // The restricted operator's depots include one with a quote.
    const QList<Session> sessions {stAdmin(), stRestricted({u8("A仓"), u8("C'仓")})};
    // Collects the actions whose fast build returned any rows, so that a window cannot pass only
    // by always being empty.
    QSet<int> shown;
    for (const auto& [name, filter] : stFilters(b)) {
        for (int action : stActions()) {
            for (int s = 0; s < sessions.size(); ++s) {
                const QString what = QStringLiteral("%1, filter \"%2\", session %3").arg(action).arg(name).arg(s);
                ReportResult fast, slow;
                QString e1, e2;
                QVERIFY2(
                    stBuild(c, action, sessions[s], filter, fast, &e1), qPrintable(what + QStringLiteral(": ") + e1));
                QVERIFY2(StatisticsReference::run(action, c, sessions[s], filter, slow, &e2),
                    qPrintable(what + QStringLiteral(": ") + e2));
                const QString diff = stDiff(fast, slow);
                QVERIFY2(diff.isEmpty(), qPrintable(what + QStringLiteral(": ") + diff));
                if (!fast.rows.isEmpty())
                    shown << action;
            }
        }
    }
    // Every window had rows to compare.
    QCOMPARE(shown.size(), int(stActions().size()));
}

// Runs every grouping choice and every page of each window, under three filters and two sessions,
// against the reference.
void TestStatisticsReports::everyGroupingMatchesTheReference()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    QVERIFY2(StockReportsData::generate(c, 7, b, &error), qPrintable(error));
    QVERIFY2(StockReportsData::addStatistics(c, 7, b, &error), qPrintable(error));
    ReportFilter period;
    period.from = b.periodFrom;
    period.to = b.periodTo;
    ReportFilter client;
    client.client = u8("O'Brien");
    client.outDepot = QStringLiteral("B");
    for (int action : stActions()) {
        const StatisticsWindow* w = StatisticsWindow::find(action);
        // qMax(1, …) still runs page 0 and choice 0 for windows that have no pages or no choices.
        const int pages = qMax(1, int(w->pages.size()));
        for (int item = 0; item < qMax(1, int(w->choices.size())); ++item) {
            for (int page = 0; page < pages; ++page) {
                // f is a copy, so setting group and page does not change the three base filters.
                // The client filter includes a quote, and outDepot B applies to the windows that
                // read it.
                for (ReportFilter f : {ReportFilter(), period, client}) {
                    f.group = item;
                    f.page = page;
                    for (const Session& s : {stAdmin(), stRestricted({u8("B仓")})}) {
                        const QString what = QStringLiteral("%1, item %2, page %3").arg(action).arg(item).arg(page);
                        ReportResult fast, slow;
                        QString e1, e2;
                        QVERIFY2(stBuild(c, action, s, f, fast, &e1), qPrintable(what + QStringLiteral(": ") + e1));
                        QVERIFY2(StatisticsReference::run(action, c, s, f, slow, &e2),
                            qPrintable(what + QStringLiteral(": ") + e2));
                        const QString diff = stDiff(fast, slow);
                        QVERIFY2(diff.isEmpty(), qPrintable(what + QStringLiteral(": ") + diff));
                    }
                }
            }
        }
    }
}

void TestStatisticsReports::summariesAgreeWithTheirDetails_data()
{
    QTest::addColumn<int>("summary");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("quantity"); // of the summary
    QTest::addColumn<QString>("amount");
    QTest::newRow("purchase") << 601 << 602 << "F_end"
                              << "F_endPrice";
    QTest::newRow("sales") << 603 << 604 << "F_end"
                           << "F_endPrice";
    QTest::newRow("production") << 605 << 606 << "F_Amount"
                                << "F_TotalPrice";
    QTest::newRow("requisition") << 607 << 608 << "F_end"
                                 << "F_endPrice";
    QTest::newRow("other") << 609 << 610 << "F_end"
                           << "F_endPrice";
    QTest::newRow("transfer") << 611 << 612 << "F_Amount"
                              << "F_TotalPrice";
}

// For each grouping, the summary's figures summed per key and good must equal the detail's lines
// summed over the same key and good.
void TestStatisticsReports::summariesAgreeWithTheirDetails()
{
    QFETCH(int, summary);
    QFETCH(int, detail);
    QFETCH(QString, quantity);
    QFETCH(QString, amount);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    StockReportsData::Business b;
    QString error;
    QVERIFY2(StockReportsData::generate(c, 11, b, &error), qPrintable(error));
    QVERIFY2(StockReportsData::addStatistics(c, 11, b, &error), qPrintable(error));
    // The summaries sign by kind and the details by stock direction: the same on
    // documents written with their kind's direction.
    for (const DocumentKind& k : DocumentKinds::all())
        QVERIFY(c.exec(QStringLiteral("update DepotM set F_OperFlag = :o where F_Flag = :k"),
            {{QStringLiteral("o"), k.operFlag}, {QStringLiteral("k"), k.kind}}));
    const StatisticsWindow* w = StatisticsWindow::find(summary);
    ReportFilter period;
    period.from = b.periodFrom;
    period.to = b.periodTo;
    for (int item = 0; item < w->choices.size(); ++item) {
        // The grouping column is a header column the detail shows.
        const QString keyField = w->choices[item].expression.mid(2);
        for (ReportFilter f : {ReportFilter(), period}) {
            f.group = item;
            for (const Session& s : {stAdmin(), stRestricted({u8("A仓"), u8("D_5%仓")})}) {
                // The transfer summary leaves the operator's depot restriction aside, its detail not.
                if (s.restricted() && !w->restricted)
                    continue;
                // Both builds go through stRun, so a failed build shows up as empty or unequal
                // maps below.
                const ReportResult sum = stRun(c, summary, s, f);
                const ReportResult det = stRun(c, detail, s, f);
                // The summary's first column is its grouping key.
                const QString keyColumn = sum.columns[0].field;
                QMap<QString, QPair<double, double>> a, d;
                // A null key becomes "<null>" and any other key is bracketed, so empty text ("[]")
                // stays apart from null. For example, an empty depot with G2 gives "[]@G2".
                auto keyOf = [](const QVariant& k, const QVariant& good) {
                    return (k.isNull() ? QStringLiteral("<null>") : QLatin1Char('[') + k.toString() + QLatin1Char(']'))
                        + QLatin1Char('@') + good.toString();
                };
                for (int i = 0; i < sum.rows.size(); ++i) {
                    auto& v = a[keyOf(sum.value(i, keyColumn), sum.value(i, QStringLiteral("F_goodcode")))];
                    v.first += sum.value(i, quantity).toDouble();
                    v.second += sum.value(i, amount).toDouble();
                }
                for (int i = 0; i < det.rows.size(); ++i) {
                    auto& v = d[keyOf(det.value(i, keyField), det.value(i, QStringLiteral("F_GoodCode")))];
                    v.first += det.value(i, QStringLiteral("F_Amount")).toDouble();
                    v.second += det.value(i, QStringLiteral("F_totalPrice")).toDouble();
                }
                // Keeps two empty results from passing as equal.
                QVERIFY(!a.isEmpty());
                // QMap keeps its keys sorted, so this checks that both sides have exactly the same
                // key set.
                QCOMPARE(a.keys(), d.keys());
                for (auto it = a.cbegin(); it != a.cend(); ++it) {
                    // Quantities must agree within 1e-6, amounts within 0.001.
                    QVERIFY2(std::abs(it->first - d[it.key()].first) < 1e-6, qPrintable(it.key()));
                    // Without the price right neither shows amounts.
                    QVERIFY2(std::abs(it->second - d[it.key()].second) < 0.001, qPrintable(it.key()));
                }
            }
        }
    }
}

void TestStatisticsReports::pairedSummaryFigures_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("goodCode");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows"); // key code enter out end endPrice
    // Shared by the supplier rows. Each expected row reads key, code, entered, out, net, net
    // amount; for example G2 is 1 + 7 entered, 3 returned, 5 net at 4 = 20.
    const QString supplier = u8("供货商甲");
    // Bought 10 and returned 3 gives 10/3/7; returned only gives 0/3/-3 in red; the
    // purchase without a depot name counts like any other.
    QTest::newRow("purchase by supplier")
        << 601 << 0 << QString() << QString() << QString() << QDate()
        << QStringList {u8("O'Brien商行 G1 2.5 0 2.5 5"), supplier + u8(" G1 10 3 7 14"),
               supplier + u8(" G10 4 0 4 20"), supplier + u8(" G2 8 3 5 20"), supplier + u8(" J1 1 0 1 3"),
               supplier + u8(" L1 1 0 1 3")};
    QTest::newRow("purchase by employee") << 601 << 1 << QString() << QStringLiteral("G1") << QString() << QDate()
                                          << QStringList {u8("O'Neil G1 2.5 0 2.5 5"), u8("张三 G1 10 3 7 14")};
    // A depot that is empty text, A with only the return (3 at 4, giving -12), and B with 7 at 4 =
    // 28.
    QTest::newRow("purchase by depot") << 601 << 2 << QString() << QStringLiteral("G2") << QString() << QDate()
                                       << QStringList {
                                              u8(" G2 1 0 1 4"), u8("A G2 0 3 -3 -12 red"), u8("B G2 7 0 7 28")};
    // The supplier and the goods code match whole: G1 is not G10, part of a name is nothing.
    QTest::newRow("whole supplier") << 601 << 0 << supplier << QStringLiteral("G1") << QString() << QDate()
                                    << QStringList {supplier + u8(" G1 10 3 7 14")};
    // Part of a supplier name gives no rows at all.
    QTest::newRow("part of a supplier") << 601 << 0 << u8("供货") << QString() << QString() << QDate()
                                        << QStringList {};
    QTest::newRow("supplier with a quote") << 601 << 0 << u8("O'Brien商行") << QString() << QString() << QDate()
                                           << QStringList {u8("O'Brien商行 G1 2.5 0 2.5 5")};
    // A category is itself and what lies below it, not a sibling that begins alike.
    QTest::newRow("category") << 601 << 0 << supplier << QString() << u8("\\\\食品\\饮料") << QDate()
                              << QStringList {supplier + u8(" G1 10 3 7 14"), supplier + u8(" G10 4 0 4 20"),
                                     supplier + u8(" G2 8 3 5 20"), supplier + u8(" J1 1 0 1 3")};
    // The last day counts whole, a document written at 15:30 on it too.
    QTest::newRow("to the last day") << 601 << 0 << supplier << QStringLiteral("G2") << QString() << QDate(2024, 2, 29)
                                     << QStringList {supplier + u8(" G2 8 3 5 20")};
    QTest::newRow("to the day before") << 601 << 0 << supplier << QStringLiteral("G2") << QString()
                                       << QDate(2024, 2, 28) << QStringList {supplier + u8(" G2 1 3 -2 -8 red")};
    // Only the sale and its return: 5 out, 2 back, net 3 × 3 = 9.
    QTest::newRow("sales by client") << 603 << 0 << QString() << QString() << QString() << QDate()
                                     << QStringList {u8("客户乙 G1 5 2 3 9")};
}

void TestStatisticsReports::pairedSummaryFigures()
{
    QFETCH(int, action);
    QFETCH(int, group);
    QFETCH(QString, client);
    QFETCH(QString, goodCode);
    QFETCH(QString, category);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stTrade(c);
    ReportFilter f;
    f.group = group;
    f.client = client;
    f.goodCode = goodCode;
    f.category = category;
    // Only "to" is set; from stays empty.
    f.to = to;
    const ReportResult r = stRun(c, action, stAdmin(), f);
    // F_depot is read for every grouping, and the rows show the supplier or employee there. The
    // key column keeps that field while its caption follows the choice, as the next check shows.
    QCOMPARE(stPick(r, stFields({"F_depot", "F_goodcode", "F_enter", "F_out", "F_end", "F_endPrice"})), rows);
    // The key column carries the grouping's caption.
    QCOMPARE(r.columns[0].caption, StatisticsWindow::find(action)->choices[group].caption);
}

// The red mark follows the net rounded to a whole number, not the raw net. Halves go to the even
// neighbour in these rows (0.5 to 0, 1.5 to 2), and a rounded net of 0 or below is red.
void TestStatisticsReports::pairedNetMarks_data()
{
    QTest::addColumn<double>("bought");
    QTest::addColumn<double>("returned");
    QTest::addColumn<bool>("red");
    QTest::newRow("net 7") << 10.0 << 3.0 << false;
    QTest::newRow("net 0") << 3.0 << 3.0 << true;
    QTest::newRow("net 0.5 rounds to 0") << 3.5 << 3.0 << true;
    QTest::newRow("net 1.5 rounds to 2") << 4.5 << 3.0 << false;
    QTest::newRow("net 0.6 rounds to 1") << 3.6 << 3.0 << false;
    QTest::newRow("net -0.4 rounds to 0") << 2.6 << 3.0 << true;
}

void TestStatisticsReports::pairedNetMarks()
{
    QFETCH(double, bought);
    QFETCH(double, returned);
    QFETCH(bool, red);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stGood(c, QStringLiteral("G1"), u8("甲"));
    // Purchase and return of the same good on the same day in the same depot, so the summary has
    // exactly one row.
    stDocument(c,
        {QStringLiteral("CGD1"), 1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 2, 1),
            {{QStringLiteral("G1"), bought, 2}}});
    stDocument(c,
        {QStringLiteral("CTD1"), -1, QStringLiteral("A"), QStringLiteral("S"), QDate(2024, 2, 1),
            {{QStringLiteral("G1"), returned, 2}}});
    const ReportResult r = stRun(c, 601, stAdmin(), ReportFilter());
    QCOMPARE(r.rows.size(), 1);
    // QCOMPARE on doubles compares fuzzily, so the raw net such as 0.6 has to come back unrounded.
    QCOMPARE(r.value(0, QStringLiteral("F_end")).toDouble(), bought - returned);
    QCOMPARE(r.marks[0] == ReportResult::Issue, red);
}

// Checks that the average price is the total divided by the quantity, computed on fractions, on
// the production and transfer summaries.
void TestStatisticsReports::averagePrice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<double>>("lines"); // amount, price pairs
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("row"); // F_client F_Amount F_Price F_TotalPrice
    // 4 × 10 + 6 × 15 = 130 over 10 pieces gives 13. Group 2 keys the row by the employee.
    QTest::newRow("production, 4 at 10 and 6 at 15") << 3 << QList<double> {4, 10, 6, 15} << 2 << u8("王五 10 13 130");
    // Whole sums divided as fractions: 5 / 4, not 1.
    QTest::newRow("production, whole amounts") << 3 << QList<double> {3, 1, 1, 2} << 1 << u8("车间 4 1.25 5");
    // Quantities cancel to 0. The expected price is 0, with no division error and no red mark.
    QTest::newRow("production, quantities that cancel") << 3 << QList<double> {2, 10, -2, 10} << 3 << u8("A 0 0 0");
    QTest::newRow("transfer by sending depot, whole amounts")
        << 10 << QList<double> {3, 1, 1, 2} << 1 << u8("B 4 1.25 5");
    // 1 × 3 + 2 × 6 = 15 over 3 gives 5. Group 3 keys by the document's depot A, while group 1
    // above keys by the sending depot B.
    QTest::newRow("transfer by receiving depot") << 10 << QList<double> {1, 3, 2, 6} << 3 << u8("A 3 5 15");
}

void TestStatisticsReports::averagePrice()
{
    QFETCH(int, kind);
    QFETCH(QList<double>, lines);
    QFETCH(int, group);
    QFETCH(QString, row);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stGood(c, QStringLiteral("G1"), u8("甲"));
    QList<StLine> l;
    // Values are taken in pairs; an odd trailing value is ignored.
    for (int i = 0; i + 1 < lines.size(); i += 2)
        l << StLine {QStringLiteral("G1"), lines[i], lines[i + 1]};
    // Transfers get B as their other depot and every other kind gets 车间; only kinds 3 and 10 are
    // used here.
    stDocument(c,
        {QStringLiteral("DOC1"), kind, QStringLiteral("A"), kind == 10 ? QStringLiteral("B") : u8("车间"),
            QDate(2024, 2, 1), l, u8("王五"), QStringLiteral("SO-1")});
    ReportFilter f;
    f.group = group;
    // 605 is the production summary and 611 the transfer summary.
    const ReportResult r = stRun(c, kind == 3 ? 605 : 611, stAdmin(), f);
    QCOMPARE(stPick(r, stFields({"F_client", "F_Amount", "F_Price", "F_TotalPrice"})), QStringList {row});
    QVERIFY(r.marks[0] == ReportResult::Plain);
    // Without the price right neither price nor amount is there.
    const ReportResult hidden = stRun(c, kind == 3 ? 605 : 611, stRestricted({QStringLiteral("A")}), f);
    QCOMPARE(hidden.columnOf(QStringLiteral("F_Price")), -1);
    QCOMPARE(hidden.columnOf(QStringLiteral("F_TotalPrice")), -1);
    QCOMPARE(hidden.rows.size(), 1);
}

void TestStatisticsReports::stocktakingSummary()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stGood(c, QStringLiteral("G1"), u8("甲"));
    // Three lines of G1 in one stocktaking document: two losses at 3 and one gain at 5.
    stDocument(c,
        {QStringLiteral("PDD1"), 11, QStringLiteral("A"), QString(), QDate(2024, 2, 1),
            {{QStringLiteral("G1"), -2, 3}, {QStringLiteral("G1"), -1, 3}, {QStringLiteral("G1"), 4, 5}}, u8("赵六"),
            QStringLiteral("PD-1")});
    // The book amount becomes 10 and the counted amount 10 plus the difference on every DepotD
    // row; this database holds only the document above.
    QVERIFY(c.exec(QStringLiteral("update DepotD set F_curAmount = 10, F_SJamount = 10 + F_Amount")));
    const ReportResult r = stRun(c, 613, stAdmin(), ReportFilter());
    // The two loss lines merge into one red row (book 20, counted 17, −3 at 3 = −9). The gain
    // line, which differs in both sign and price, stays apart.
    QCOMPARE(stPick(r,
                 stFields({"F_depot", "F_oldcode", "F_empName", "F_GoodCode", "F_curAmount", "F_sjAmount", "F_Amount",
                     "F_Price", "F_totalPrice"})),
        (QStringList {u8("A PD-1 赵六 G1 20 17 -3 3 -9 red"), u8("A PD-1 赵六 G1 10 14 4 5 20")}));
    // The detail keeps each line as its own row, and the lines with a negative difference are red.
    const ReportResult d = stRun(c, 614, stAdmin(), ReportFilter());
    QCOMPARE(stPick(d, stFields({"F_Code", "F_Amount", "F_curAmount", "F_sjAmount"})),
        (QStringList {
            QStringLiteral("PDD1 -2 10 8 red"), QStringLiteral("PDD1 -1 10 9 red"), QStringLiteral("PDD1 4 10 14")}));
}

void TestStatisticsReports::detailSigns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("action");
    // Each expected row shows the windows' differing columns: sales shows the kind as text,
    // purchase and production as its number, and requisition and other kinds show the cost (7.5
    // being half of 15). Transfer and stocktaking show neither.
    QTest::addColumn<QString>("row"); // F_Amount F_totalPrice [F_cbprice] and the kind's text
    QTest::newRow("sales issue") << -2 << 604 << u8("5 15 销售出库");
    QTest::newRow("sales return") << 2 << 604 << u8("-5 -15 销售退货 red");
    QTest::newRow("purchase receipt") << 1 << 602 << u8("5 15 1");
    QTest::newRow("purchase return") << -1 << 602 << u8("-5 -15 -1 red");
    QTest::newRow("production") << 3 << 606 << u8("5 15 3");
    // A requisition issue counts as +5 and its return as −5 in red, so the detail signs by the
    // window's own direction.
    QTest::newRow("requisition") << -3 << 608 << u8("5 15 7.5 -3");
    QTest::newRow("requisition return") << 4 << 608 << u8("-5 -15 -7.5 4 red");
    QTest::newRow("other receipt") << 5 << 610 << u8("5 15 5");
    QTest::newRow("other issue") << -5 << 610 << u8("-5 -15 -5 red");
    QTest::newRow("transfer") << 10 << 612 << u8("5 15");
    QTest::newRow("stocktaking") << 11 << 614 << u8("5 15");
}

void TestStatisticsReports::detailSigns()
{
    QFETCH(int, kind);
    QFETCH(int, action);
    QFETCH(QString, row);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stGood(c, QStringLiteral("G1"), u8("甲"));
    // One line of 5 at 3, so every total is 15 or −15 and every cost 7.5 or −7.5.
    stDocument(c,
        {QStringLiteral("DOC1"), kind, QStringLiteral("A"), QStringLiteral("K"), QDate(2024, 2, 1),
            {{QStringLiteral("G1"), 5, 3}}});
    const ReportResult r = stRun(c, action, stAdmin(), ReportFilter());
    QCOMPARE(r.rows.size(), 1);
    QStringList cells {QString::number(r.value(0, QStringLiteral("F_Amount")).toDouble()),
        QString::number(r.value(0, QStringLiteral("F_totalPrice")).toDouble())};
    // The cost column appears only in some windows, so it is added only when present.
    if (r.columnOf(QStringLiteral("F_cbprice")) >= 0)
        cells << QString::number(r.value(0, QStringLiteral("F_cbprice")).toDouble());
    // m_flag is the kind column; r.text renders it with default SysOptions, which gives either a
    // name or a number.
    const int kindColumn = r.columnOf(QStringLiteral("m_flag"));
    if (kindColumn >= 0)
        cells << r.text(0, kindColumn, SysOptions());
    QCOMPARE(
        cells.join(QLatin1Char(' ')) + (r.marks[0] == ReportResult::Issue ? QStringLiteral(" red") : QString()), row);
}

void TestStatisticsReports::assemblySummary_data()
{
    QTest::addColumn<int>("page");
    // Grouping choice 0 counts every kind, 1 only assemblies and 2 only dismantlings.
    QTest::addColumn<int>("kind"); // the kind choice
    QTest::addColumn<QString>("outDepot");
    QTest::addColumn<QString>("componentCode");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QStringList>("rows"); // code amount price total
    // P1 is 2 assembled minus 1 dismantled = 1 at 50.
    QTest::newRow("products, every kind") << 0 << 0 << QString() << QString() << QString()
                                          << QStringList {QStringLiteral("P1 1 50 50"), QStringLiteral("P2 1 30 30")};
    QTest::newRow("products, assembled") << 0 << 1 << QString() << QString() << QString()
                                         << QStringList {QStringLiteral("P1 2 50 100"), QStringLiteral("P2 1 30 30")};
    QTest::newRow("products, dismantled")
        << 0 << 2 << QString() << QString() << QString() << QStringList {QStringLiteral("P1 -1 50 -50")};
    // Components count against the assembly: C1 −4 + 2 = −2, C2 −2 + 1 = −1, C3 −3.
    QTest::newRow("components, every kind")
        << 1 << 0 << QString() << QString() << QString()
        << QStringList {QStringLiteral("C1 -2 5 -10"), QStringLiteral("C2 -1 10 -10"), QStringLiteral("C3 -3 10 -30")};
    // The components depot is the header's client.
    QTest::newRow("components depot") << 0 << 0 << QStringLiteral("M2") << QString() << QString()
                                      << QStringList {QStringLiteral("P1 -1 50 -50")};
    // A box of the other page keeps the documents with such a line on the other side.
    QTest::newRow("products of a component")
        << 0 << 0 << QString() << QStringLiteral("C3") << QString() << QStringList {QStringLiteral("P2 1 30 30")};
    QTest::newRow("components of a product")
        << 1 << 0 << QString() << QString() << QStringLiteral("P2") << QStringList {QStringLiteral("C3 -3 10 -30")};
    QTest::newRow("products, own box") << 0 << 0 << QString() << QString() << QStringLiteral("P2")
                                       << QStringList {QStringLiteral("P2 1 30 30")};
    // Assemblies only, and only C1: −4 at 5 = −20.
    QTest::newRow("components, own box") << 1 << 1 << QString() << QStringLiteral("C1") << QString()
                                         << QStringList {QStringLiteral("C1 -4 5 -20")};
}

void TestStatisticsReports::assemblySummary()
{
    QFETCH(int, page);
    QFETCH(int, kind);
    QFETCH(QString, outDepot);
    QFETCH(QString, componentCode);
    QFETCH(QString, productCode);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stAssemblies(c);
    ReportFilter f;
    f.page = page;
    f.group = kind;
    f.outDepot = outDepot;
    f.goodCode = componentCode;
    f.goodCode1 = productCode;
    // The assembly windows show prices to everyone.
    const ReportResult r = stRun(c, 615, stRestricted({QStringLiteral("X")}), f);
    QCOMPARE(stPick(r, stFields({"f_goodcode", "F_amount", "F_price", "F_totalprice"})), rows);
    // The first column's caption follows the page: components on page 1, products on page 0.
    QCOMPARE(r.columns[0].caption, page ? u8("物料编号") : u8("成品编号"));
}

void TestStatisticsReports::assemblyDetail_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("outDepot");
    QTest::addColumn<QStringList>("rows");
    // Each detail row pairs a document's product line with one of its component lines, so ZZD1
    // with two components gives two rows.
    const QString assembled = u8("货品组装"), dismantled = u8("货品拆卸");
    QTest::newRow("every kind") << 0 << QString() << QString()
                                << QStringList {QStringLiteral("ZZD1 P M P1 2 100 C1 -4 -20 ") + assembled,
                                       QStringLiteral("ZZD1 P M P1 2 100 C2 -2 -20 ") + assembled,
                                       QStringLiteral("CXD1 P M2 P1 -1 -50 C1 2 10 ") + dismantled + u8(" red"),
                                       QStringLiteral("CXD1 P M2 P1 -1 -50 C2 1 10 ") + dismantled + u8(" red"),
                                       QStringLiteral("ZZD2 P M P2 1 30 C3 -3 -30 ") + assembled};
    QTest::newRow("dismantled") << 2 << QString() << QString()
                                << QStringList {
                                       QStringLiteral("CXD1 P M2 P1 -1 -50 C1 2 10 ") + dismantled + u8(" red"),
                                       QStringLiteral("CXD1 P M2 P1 -1 -50 C2 1 10 ") + dismantled + u8(" red")};
    QTest::newRow("product box") << 0 << QStringLiteral("P2") << QString()
                                 << QStringList {QStringLiteral("ZZD2 P M P2 1 30 C3 -3 -30 ") + assembled};
    // M2 appears only on the dismantling, so asking for assemblies there gives no rows.
    QTest::newRow("components depot") << 1 << QString() << QStringLiteral("M2") << QStringList {};
}

void TestStatisticsReports::assemblyDetail()
{
    QFETCH(int, kind);
    QFETCH(QString, productCode);
    QFETCH(QString, outDepot);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stAssemblies(c);
    ReportFilter f;
    f.group = kind;
    f.goodCode1 = productCode;
    f.outDepot = outDepot;
    const ReportResult r = stRun(c, 616, stAdmin(), f);
    QStringList got;
    // F_flag0 holds the kind; its text is placed before the red marker.
    const int kindColumn = r.columnOf(QStringLiteral("F_flag0"));
    QVERIFY(kindColumn >= 0);
    const QStringList picked = stPick(r,
        stFields({"F_code", "F_depot", "F_outDepot", "F_goodcode1", "F_amount1", "F_totalprice1", "F_goodcode",
            "F_amount", "F_totalprice"}));
    // stPick puts " red" last, so it is cut off and added back after the kind text to match the
    // expected layout.
    for (int i = 0; i < r.rows.size(); ++i) {
        QString line = picked[i];
        const bool red = line.endsWith(QStringLiteral(" red"));
        if (red)
            line.chop(4);
        got << line + QLatin1Char(' ') + r.text(i, kindColumn, SysOptions())
                + (red ? QStringLiteral(" red") : QString());
    }
    QCOMPARE(got, rows);
}

void TestStatisticsReports::restrictedOperator_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("depots"); // the depots of the rows shown
    // Documents without a depot name stay with the operator's own depots.
    QTest::newRow("purchase summary") << 601 << QStringList {QStringLiteral("B"), QString()};
    // CGD2 in B, CGD3 without a depot and CGD4 in B, in the order the detail returns them.
    QTest::newRow("purchase detail") << 602 << QStringList {QStringLiteral("B"), QString(), QStringLiteral("B")};
    // Sales exist only in A, so an operator limited to B sees none.
    QTest::newRow("sales detail") << 604 << QStringList {};
}

void TestStatisticsReports::restrictedOperator()
{
    QFETCH(int, action);
    QFETCH(QStringList, depots);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stTrade(c);
    ReportFilter f;
    f.group = 2; // by depot where the window groups
    const ReportResult r = stRun(c, action, stRestricted({QStringLiteral("B")}), f);
    QStringList got;
    for (int i = 0; i < r.rows.size(); ++i)
        got << r.value(i, QStringLiteral("F_depot")).toString();
    if (action == 601)
        got.removeDuplicates();
    QCOMPARE(got, depots);
    // No prices, amounts or costs without the price right.
    for (const ReportColumn& col : r.columns)
        QVERIFY2(!col.value, qPrintable(col.field));
    // Guards against the loop above passing because every column was dropped: the quantity column
    // has to remain.
    QVERIFY(r.columnOf(QStringLiteral("F_Amount")) >= 0 || r.columnOf(QStringLiteral("F_enter")) >= 0);
}

void TestStatisticsReports::columnsOfTheWindows()
{
    // Every statistics window is registered under its grid key with a builder.
    for (int action : stActions()) {
        // Each action must have a registry entry with a builder, and looking that key up again
        // must give the same entry.
        const ReportRegistry::Entry* e = ReportRegistry::findAction(action);
        QVERIFY(e);
        QVERIFY2(e->build, qPrintable(e->key));
        QCOMPARE(e->key, stKey(action));
        QCOMPARE(ReportRegistry::find(e->key), e);
    }
    const Session admin = stAdmin();
    ReportFilter f;
    // Group 1 of the sales window keys by the employee, which is the first caption below.
    f.group = 1;
    const StatisticsWindow* sales = StatisticsWindow::find(603);
    const QList<ReportColumn> paired = StatisticsReports::columns(*sales, f, admin);
    QStringList captions;
    for (const ReportColumn& col : paired)
        captions << col.caption;
    QCOMPARE(captions,
        QStringList({u8("业 务 员"), u8("货品编码"), u8("货品名称"), u8("类型"), u8("规格"), u8("产地"), u8("单位"),
            u8("销售数量"), u8("销售金额"), u8("退货数量"), u8("退货金额"), u8("实售数量"), u8("实售金额")}));
    QCOMPARE(paired[0].footerText, u8("合    计"));
    // From column 7 on, every column has a footer sum, and the even-indexed ones (amounts) are
    // value columns hidden without the price right.
    for (int i = 7; i < paired.size(); ++i) {
        QVERIFY(paired[i].footerSum);
        QCOMPARE(paired[i].value, i % 2 == 0);
    }
    // The requisition detail shows the line cost after the quantity; the user fields follow the note.
    const QList<ReportColumn> detail = StatisticsReports::columns(*StatisticsWindow::find(608), f, admin);
    // Hidden user fields starting with F_ZF are dropped, so the first 17 fields are checked
    // without them.
    QStringList fields;
    for (const ReportColumn& col : detail)
        if (col.shown || !col.field.startsWith(QStringLiteral("F_ZF")))
            fields << col.field;
    QCOMPARE(fields.mid(0, 17),
        stFields({"F_Code", "F_makeDate", "F_client", "F_Oldcode", "F_depot", "F_empName", "F_GoodCode", "F_GoodName",
            "F_Type", "F_Spec", "F_Unit", "F_address", "F_Price", "F_Amount", "F_cbprice", "F_totalPrice", "F_Mem"}));
    QCOMPARE(detail[2].caption, u8("领用部门"));
    // Stocktaking: no counterpart, its own date and depot titles.
    const QList<ReportColumn> count = StatisticsReports::columns(*StatisticsWindow::find(614), f, admin);
    // The stocktaking detail has no counterpart column: column 2 is already the source number.
    QCOMPARE(count[1].caption, u8("盘点日期"));
    QCOMPARE(count[2].field, QStringLiteral("F_Oldcode"));
    QCOMPARE(count[3].caption, u8("盘点仓库"));
}

void TestStatisticsReports::viewMadeByMigration()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // A database of the release before the view.
    QVERIFY(c.exec(QStringLiteral("DROP VIEW chaixiezuzhuang")));
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = 6")));
    stAssemblies(c);
    // A fresh DataModule on the same settings; the test expects connecting to raise the stored
    // version to the current one and recreate the view.
    DataModule again;
    QVERIFY2(again.connect(tdb.settings()), qPrintable(again.errorString()));
    QCOMPARE(Schema::storedVersion(again.connection()), Schema::currentVersion());
    const ReportResult r = stRun(again.connection(), 616, stAdmin(), ReportFilter());
    // Five rows, the same as the "every kind" row of assemblyDetail.
    QCOMPARE(r.rows.size(), 5);
}

void TestStatisticsReports::databaseErrorReturned()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    stAssemblies(c);
    // Without the view the assembly detail cannot be built.
    QVERIFY(c.exec(QStringLiteral("DROP VIEW chaixiezuzhuang")));
    ReportResult r;
    QString error;
    // The failure has to come back as false with an error text and no rows, not as an empty
    // success.
    QVERIFY(!stBuild(c, 616, stAdmin(), ReportFilter(), r, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(r.rows.isEmpty());
}

// Provides main() without a GUI application; the moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStatisticsReports)
#include "tst_statisticsreports.moc"
