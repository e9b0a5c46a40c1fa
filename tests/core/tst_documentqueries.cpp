// kelmora-test: pg
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "cli/cliapp.h"
#include "data/dates.h"
#include "documents/documentkinds.h"
#include "reports/documentqueries.h"
#include "reports/reportregistry.h"
#include "support/queryreference.h"
#include "support/reportcompare.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QRandomGenerator>
#include <QtTest>

// Lets ReportFilter be a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(ReportFilter)

namespace {
// March 2024; generated make dates fall on, before and after both edges.
const QDate kDqtFrom(2024, 3, 1);
const QDate kDqtTo(2024, 3, 31);

// A DepotM header plus the goods codes of its lines; the QVariant fields let a null QVariant sit
// beside an empty string, as the generator mixes NULLs and blanks.
struct DqtDoc
{
    QString code;
    QVariant kind, depot, client, employee, oldCode, check;
    QString made; // F_MakeDate as stored
    QString entered; // F_Date
    double total;
    QStringList goods; // line goods codes
};

// Inserts the header and then one line per goods code, each line with amount 1, price 2 and total
// 2; F_OperFlag is -1 for negative kinds and 1 otherwise, including a null kind, whose toInt() is
// 0.
bool dqtInsert(Connection& c, const DqtDoc& d, QString* error)
{
    const bool ok = c.exec(
        QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Maker,F_Date,F_Auditer,F_EmpName,"
                       "F_TotalPrice,F_CheckFlag,F_OldCode,F_Flag,F_OperFlag,F_Mem) values (:code,:depot,:client,:made,"
                       ":maker,:entered,'',:emp,:total,:check,:old,:kind,:oper,:mem)"),
        {{QStringLiteral("code"), d.code}, {QStringLiteral("depot"), d.depot}, {QStringLiteral("client"), d.client},
            {QStringLiteral("made"), d.made}, {QStringLiteral("maker"), u8("制单员")},
            {QStringLiteral("entered"), d.entered}, {QStringLiteral("emp"), d.employee},
            {QStringLiteral("total"), d.total}, {QStringLiteral("check"), d.check}, {QStringLiteral("old"), d.oldCode},
            {QStringLiteral("kind"), d.kind}, {QStringLiteral("oper"), d.kind.toInt() < 0 ? -1 : 1},
            {QStringLiteral("mem"), u8("备注")}});
    // The error names only the step and the document code.
    if (!ok) {
        *error = QStringLiteral("header ") + d.code;
        return false;
    }
    // Name and category path per goods code: G011's category lies below G01's, while G02's "\五金类"
    // merely begins with "\五金", the sibling the category case must leave out.
    static const QHash<QString, QPair<const char*, const char*>> goods {
        {QStringLiteral("G01"), {"螺丝钉", "\\五金\\螺丝"}}, {QStringLiteral("G011"), {"小螺母", "\\五金\\螺丝\\小件"}},
        {QStringLiteral("G02"), {"扳手", "\\五金类"}}, {QStringLiteral("H1"), {"面粉", "\\食品"}}};
    // Goods may repeat within a document, since the generator picks each line independently.
    for (const QString& g : d.goods) {
        if (!c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Amount,F_Price,"
                                   "F_TotalPrice) values (:code,:good,:name,:type,1,2,2)"),
                {{QStringLiteral("code"), d.code}, {QStringLiteral("good"), g},
                    {QStringLiteral("name"), u8(goods.value(g).first)},
                    {QStringLiteral("type"), u8(goods.value(g).second)}})) {
            *error = QStringLiteral("line of ") + d.code;
            return false;
        }
    }
    return true;
}

// Documents of every kind (and kinds no window creates: 6, -4, -6, 0 and none),
// on and around the period's edges, one on the last day with a time; depots,
// partners, departments, handlers and source numbers that begin alike or hold
// one another, blanks and NULLs among them; audited, not audited and NULL. All
// values are plain enough to be pasted by the reference.
bool dqtGenerate(Connection& c, quint32 seed, QString* error)
{
    // Seeded, so a given seed always yields the same documents, and the reference and the report
    // read one data set.
    QRandomGenerator rng(seed);
    const QVariant null;
    // Eighteen kinds, the last one NULL.
    const QList<QVariant> kinds {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6, 10, 11, 12, 13, 0, null};
    const QList<QVariant> depots {u8("总仓"), u8("总仓东"), u8("分仓"), QString(), null};
    const QList<QVariant> partners {u8("华联超市"), u8("联华公司"), u8("大华"), u8("生产一部"), QString(), null};
    const QList<QVariant> departments {u8("生产一部"), u8("生产二部"), u8("车间"), u8("华联超市"), null};
    const QList<QVariant> employees {u8("张三"), u8("张三丰"), u8("李四"), QString(), null};
    const QList<QVariant> oldCodes {
        QStringLiteral("YS001"), QStringLiteral("YS0012"), QStringLiteral("XS01"), QString(), null};
    const QList<QVariant> checks {0, 1, null};
    const QStringList made {QStringLiteral("2024-02-29 00:00:00"), QStringLiteral("2024-03-01 00:00:00"),
        QStringLiteral("2024-03-15 00:00:00"), QStringLiteral("2024-03-31 00:00:00"),
        QStringLiteral("2024-03-31 15:30:00"), QStringLiteral("2024-04-01 00:00:00")};
    const QStringList goods {
        QStringLiteral("G01"), QStringLiteral("G011"), QStringLiteral("G02"), QStringLiteral("H1")};
    // Picks an element of any list at a uniformly random index.
    auto pick = [&](const auto& list) { return list.at(int(rng.bounded(quint32(list.size())))); };
    // Counts per prefix and day keep codes unique: prefix P and make date 2024-03-15 give
    // P20240315001, then P20240315002.
    QHash<QString, int> seq;
    // 160 documents per seed.
    for (int i = 0; i < 160; ++i) {
        DqtDoc d;
        // Every kind at least a few times, the rest at random.
        d.kind = i < kinds.size() * 3 ? kinds.at(i % kinds.size()) : pick(kinds);
        // Null kinds and kinds DocumentKinds does not find take the QTD prefix.
        const DocumentKind* k = d.kind.isNull() ? nullptr : DocumentKinds::find(d.kind.toInt());
        const QString prefix = k ? k->prefix : QStringLiteral("QTD");
        d.made = pick(made);
        // First ten characters of the make date without dashes: "2024-03-31 15:30:00" gives
        // 20240331.
        const QString day = d.made.left(10).remove(QLatin1Char('-'));
        d.code = prefix + day + QStringLiteral("%1").arg(++seq[prefix + day], 3, 10, QLatin1Char('0'));
        d.depot = pick(depots);
        // Production and requisition documents keep a department in the client, mostly.
        const int kind = d.kind.toInt();
        // Kinds 3, 4 and -3 take a department as client, all others a partner; the two lists share
        // 生产一部 and 华联超市.
        d.client = kind == 3 || kind == 4 || kind == -3 ? pick(departments) : pick(partners);
        d.employee = pick(employees);
        d.oldCode = pick(oldCodes);
        d.check = pick(checks);
        // One document in four gets the entry date that lastDayCountsWhole expects to be shown
        // empty.
        d.entered = rng.bounded(4) == 0 ? QStringLiteral("1900-08-14 00:00:00") : d.made;
        // A total from 0.00 to 999.99 in steps of 0.01.
        d.total = double(rng.bounded(100000)) / 100.0;
        // Zero to two lines, so some documents have no goods for the goods filters to match.
        const int lines = int(rng.bounded(3));
        for (int l = 0; l < lines; ++l)
            d.goods << pick(goods);
        if (!dqtInsert(c, d, error))
            return false;
    }
    return true;
}

// Runs the window's query; on failure copies the error when asked and clears the columns, so
// callers treat empty columns as failure.
ReportResult dqtBuild(Connection& c, int action, const Session& s, const ReportFilter& f, QString* error = nullptr)
{
    ReportResult r;
    QString e;
    if (!DocumentQueries::build(action, c, s, f, r, &e)) {
        if (error)
            *error = e;
        r.columns.clear();
    }
    return r;
}

// F_Code of every row, in the order the result holds them.
QStringList dqtCodes(const ReportResult& r)
{
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i)
        out << r.value(i, QStringLiteral("F_Code")).toString();
    return out;
}
} // namespace

class TestDocumentQueries : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data();
    void matchesReference();
    void valuesAreBound_data();
    void valuesAreBound();
    void noFilterListsEveryDocumentByDate();
    void lastDayCountsWhole();
    void kindTextsAndOpenings_data();
    void kindTextsAndOpenings();
    void columnsFollowThePriceRight();
    void errors();
    void cliReport_data();
    void cliReport();
};

// Filter cases for windows 306, 405 and 505, each checked against the reference; someRows is false
// only where an empty result is correct for the generated data.
void TestDocumentQueries::matchesReference_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<bool>("someRows"); // the case must find something, or it tests nothing
    for (int action : {306, 405, 505}) {
        const DocumentQueries::Window* w = DocumentQueries::find(action);
        auto add = [&](const char* name, const ReportFilter& f, bool restricted = false, bool someRows = true) {
            QTest::addRow("%d %s", action, name) << action << f << restricted << someRows;
        };
        ReportFilter f;
        add("no filter", f);
        add("restricted operator", f, true);
        // One case per kind item from 1 up, and for an item that shows a counterpart, one more
        // with counterpart text, which may find nothing.
        for (int item = 1; item < w->items.size(); ++item) {
            ReportFilter k;
            k.kind = item;
            QTest::addRow("%d item %d", action, item) << action << k << false << true;
            // The counterpart the item shows, matched its own way.
            const DocumentQueries::Counterpart cp = w->items.at(item).counterpart;
            if (cp != DocumentQueries::Counterpart::None) {
                // Partners get a bare fragment, departments one with blanks around it.
                k.client = cp == DocumentQueries::Counterpart::Partner ? u8("华") : u8(" 生产 ");
                QTest::addRow("%d item %d with its counterpart", action, item) << action << k << false << false;
            }
        }
        // A counterpart typed while no item shows it is not a condition.
        f.client = u8("华");
        add("counterpart without an item", f);
        f = ReportFilter();
        f.from = kDqtFrom;
        add("from", f);
        f.to = kDqtTo;
        add("period", f);
        // From and to both the last day, which includes the document made at 15:30.
        f.from = kDqtTo;
        add("last day only", f);
        // A start after the end must give no rows.
        f.from = kDqtTo.addDays(1);
        add("from after to", f, false, false);
        f = ReportFilter();
        f.to = kDqtFrom;
        add("to the first day", f);
        f = ReportFilter();
        f.depot = u8("总仓");
        add("depot from the start", f);
        f.depot = u8(" 总仓 ");
        // A depot with blanks around it; window 505 need not find rows.
        add("depot with blanks", f, false, action != 505);
        f = ReportFilter();
        f.employee = u8("张三");
        add("handler anywhere", f);
        f.employee = u8(" 三丰");
        add("handler with a blank", f, false, action != 505);
        f = ReportFilter();
        f.oldCode = QStringLiteral("YS001");
        add("source number from the start", f);
        // A source number of blanks only.
        f.oldCode = QStringLiteral("   ");
        add("blank source number", f);
        f = ReportFilter();
        // 1 asks for audited documents, 2 for unaudited, as cliReport_data maps --audit.
        f.group = 1;
        add("audited", f);
        f.group = 2;
        add("not audited", f);
        f = ReportFilter();
        f.goodCode = QStringLiteral("G01");
        add("goods code", f);
        f = ReportFilter();
        f.goodName = u8("螺");
        add("goods name", f);
        f = ReportFilter();
        // Must match \五金 and the paths below it, not \五金类.
        f.category = u8("\\五金");
        add("category and below, not its sibling", f);
        // Goods code, name and category together may leave nothing.
        f.goodCode = QStringLiteral("G0");
        f.goodName = u8("扳");
        add("all three goods boxes", f, false, false);
        // Every box filled at once; the combination may be empty, with or without a depot
        // restriction.
        ReportFilter all;
        all.from = kDqtFrom;
        all.to = kDqtTo;
        all.kind = 1;
        all.depot = u8("总");
        all.employee = u8("张");
        all.group = 2;
        all.goodCode = QStringLiteral("G");
        add("everything at once", all, false, false);
        add("everything at once, restricted", all, true, false);
        ReportFilter period;
        period.from = kDqtFrom;
        period.to = kDqtTo;
        add("period, restricted", period, true);
    }
}

// Builds one generated data set, runs the reference query and the registered report with the same
// session and filter, and requires no difference within 0.00001.
void TestDocumentQueries::matchesReference()
{
    QFETCH(int, action);
    QFETCH(ReportFilter, filter);
    QFETCH(bool, restricted);
    QFETCH(bool, someRows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(dqtGenerate(tdb.connection(), 20240331, &error), qPrintable(error));
    // The restricted session sees depots 总仓 and 分仓 only.
    const Session s
        = restricted ? TestSession::restrictedTo({u8("总仓"), u8("分仓")}, false) : TestSession::reportAdmin();
    ReportResult want;
    QVERIFY2(QueryReference::run(action, tdb.connection(), s, filter, want, &error), qPrintable(error));
    ReportResult got;
    QVERIFY2(ReportRegistry::run(
                 ReportRegistry::findAction(action)->key, tdb.connection(), s, SysOptions(), filter, got, &error),
        qPrintable(error));
    const QString diff = ReportCompare::diff(got, want, {0.00001, true, true});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    if (someRows)
        QVERIFY2(!got.rows.isEmpty(), "the case finds nothing");
    // Restricted rows may have a blank depot, which generated documents include, or one of the two
    // allowed depots.
    if (restricted)
        for (int r = 0; r < got.rows.size(); ++r) {
            const QString depot = got.value(r, QStringLiteral("F_Depot")).toString();
            QVERIFY2(depot.isEmpty() || depot == u8("总仓") || depot == u8("分仓"), qPrintable(depot));
        }
}

// Typed values holding a quote, percent, underscore, escape character or an injection attempt must
// match only themselves, never act as SQL or wildcards.
void TestDocumentQueries::valuesAreBound_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<QStringList>("codes");
    ReportFilter f;
    f.kind = 1;
    f.client = QStringLiteral("O'Brien");
    QTest::newRow("a quote in a partner") << 306 << f << QStringList {QStringLiteral("CGD20240301001")};
    // Must find "50% off" only, not "500 shop".
    f.client = QStringLiteral("50%");
    QTest::newRow("a percent is itself") << 306 << f << QStringList {QStringLiteral("CGD20240301002")};
    // Must find "a_c" only, not "abc".
    f.client = QStringLiteral("a_c");
    QTest::newRow("an underscore is itself") << 306 << f << QStringList {QStringLiteral("CGD20240301004")};
    f.client = QStringLiteral("x' or '1'='1");
    // The text must not widen the condition, so nothing matches.
    QTest::newRow("injection finds nothing") << 306 << f << QStringList();
    f = ReportFilter();
    f.depot = QStringLiteral("D'1");
    QTest::newRow("a quote in a depot") << 306 << f << QStringList {QStringLiteral("CGD20240301001")};
    f = ReportFilter();
    // Must find A_1 only, not AB1.
    f.oldCode = QStringLiteral("A_");
    QTest::newRow("source number with an underscore") << 405 << f << QStringList {QStringLiteral("CTD20240301001")};
    f = ReportFilter();
    // Must find "a!b" only.
    f.employee = QStringLiteral("!");
    QTest::newRow("the escape character is itself") << 405 << f << QStringList {QStringLiteral("CTD20240301002")};
    f = ReportFilter();
    f.kind = 3;
    f.client = QStringLiteral("Dept'");
    QTest::newRow("a quote in a department") << 405 << f << QStringList {QStringLiteral("LYD20240301001")};
    f = ReportFilter();
    // Must find "100% pure" only, not "1000 pure".
    f.goodName = QStringLiteral("100%");
    QTest::newRow("goods name with a percent") << 505 << f << QStringList {QStringLiteral("DBD20240301001")};
    f = ReportFilter();
    // Must match the category \T'x only, not \Tx.
    f.category = QStringLiteral("\\T'x");
    QTest::newRow("category with a quote") << 505 << f << QStringList {QStringLiteral("DBD20240301001")};
}

// Inserts fixed documents all made on the same day, runs the window and compares codes exactly,
// then checks the statement text itself.
void TestDocumentQueries::valuesAreBound()
{
    QFETCH(int, action);
    QFETCH(ReportFilter, filter);
    QFETCH(QStringList, codes);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    const QString day = QStringLiteral("2024-03-01 00:00:00");
    // Fields in DqtDoc order: code, kind, depot, client, employee, source number, check, made,
    // entered, total, goods.
    const QList<DqtDoc> docs {
        {QStringLiteral("CGD20240301001"), 1, QStringLiteral("D'1"), QStringLiteral("O'Brien Ltd"), QString(),
            QString(), 0, day, day, 1, {}},
        {QStringLiteral("CGD20240301002"), 1, QStringLiteral("D2"), QStringLiteral("50% off"), QString(), QString(), 0,
            day, day, 1, {}},
        {QStringLiteral("CGD20240301003"), 1, QStringLiteral("D3"), QStringLiteral("500 shop"), QString(), QString(), 0,
            day, day, 1, {}},
        {QStringLiteral("CGD20240301004"), 1, QStringLiteral("D4"), QStringLiteral("a_c"), QString(), QString(), 0, day,
            day, 1, {}},
        {QStringLiteral("CGD20240301005"), 1, QStringLiteral("D5"), QStringLiteral("abc"), QString(), QString(), 0, day,
            day, 1, {}},
        {QStringLiteral("CTD20240301001"), -1, QString(), QString(), QString(), QStringLiteral("A_1"), 0, day, day, 1,
            {}},
        {QStringLiteral("CTD20240301003"), -1, QString(), QString(), QStringLiteral("x"), QStringLiteral("AB1"), 0, day,
            day, 1, {}},
        {QStringLiteral("CTD20240301002"), -1, QString(), QString(), QStringLiteral("a!b"), QString(), 0, day, day, 1,
            {}},
        {QStringLiteral("LYD20240301001"), -3, QString(), QStringLiteral("Dept'A"), QString(), QString(), 0, day, day,
            1, {}},
        {QStringLiteral("DBD20240301001"), 10, QString(), QString(), QString(), QString(), 0, day, day, 1, {}},
        {QStringLiteral("DBD20240301002"), 10, QString(), QString(), QString(), QString(), 0, day, day, 1, {}},
    };
    QString error;
    for (const DqtDoc& d : docs)
        QVERIFY2(dqtInsert(c, d, &error), qPrintable(error));
    // Lines inserted with raw SQL; the doubled quote stores \T'x.
    QVERIFY(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type) values "
                                  "('DBD20240301001','G1','100% pure','\\T''x'),"
                                  "('DBD20240301002','G2','1000 pure','\\Tx')")));
    const ReportResult r = dqtBuild(c, action, TestSession::reportAdmin(), filter, &error);
    QVERIFY2(!r.columns.isEmpty(), qPrintable(error));
    QCOMPARE(dqtCodes(r), codes);
    // The typed text never becomes statement text.
    SqlParams p;
    const QString sql
        = DocumentQueries::statement(*DocumentQueries::find(action), TestSession::reportAdmin(), filter, p);
    // Single-character values are skipped, as "!" and the like could appear in any statement.
    for (const QString& typed : {filter.client, filter.depot, filter.oldCode, filter.employee, filter.goodName})
        if (typed.size() > 1)
            QVERIFY2(!sql.contains(typed), qPrintable(sql));
}

// With no filter, window 306 returns every header with F_Flag 1 to 9, in ascending make date.
void TestDocumentQueries::noFilterListsEveryDocumentByDate()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(dqtGenerate(tdb.connection(), 7, &error), qPrintable(error));
    QSqlQuery q(tdb.connection().db());
    QVERIFY(q.exec(QStringLiteral("select count(*) from DepotM where F_Flag between 1 and 9")));
    QVERIFY(q.next());
    const int receipts = q.value(0).toInt();
    // More than ten rows, so the ordering check has something to check.
    QVERIFY(receipts > 10);
    const ReportResult r = dqtBuild(tdb.connection(), 306, TestSession::reportAdmin(), ReportFilter(), &error);
    QCOMPARE(r.rows.size(), receipts);
    for (int i = 1; i < r.rows.size(); ++i) {
        const QDate a = r.value(i - 1, QStringLiteral("F_MakeDate")).toDate();
        const QDate b = r.value(i, QStringLiteral("F_MakeDate")).toDate();
        QVERIFY(a <= b);
        QVERIFY(r.value(i, QStringLiteral("F_Flag")).toInt() >= 1 && r.value(i, QStringLiteral("F_Flag")).toInt() <= 9);
    }
}

// A to date covers its whole day: a document made at 15:30 on the last day counts, and it is gone
// when the end moves a day earlier.
void TestDocumentQueries::lastDayCountsWhole()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(dqtInsert(tdb.connection(),
                 {QStringLiteral("CGD20240331001"), 1, QString(), QString(), QString(), QString(), 1,
                     QStringLiteral("2024-03-31 15:30:00"), QStringLiteral("1900-08-14 00:00:00"), 3, {}},
                 &error),
        qPrintable(error));
    ReportFilter f;
    f.to = kDqtTo;
    ReportResult r = dqtBuild(tdb.connection(), 306, TestSession::reportAdmin(), f);
    QCOMPARE(dqtCodes(r), QStringList {QStringLiteral("CGD20240331001")});
    // The entry date left empty is shown empty.
    QCOMPARE(r.text(0, r.columnOf(QStringLiteral("F_Date")), SysOptions()), QString());
    // The make date is shown without its time.
    QCOMPARE(r.text(0, r.columnOf(QStringLiteral("F_MakeDate")), SysOptions()), QStringLiteral("2024-03-31"));
    f.to = kDqtTo.addDays(-1);
    QVERIFY(dqtBuild(tdb.connection(), 306, TestSession::reportAdmin(), f).rows.isEmpty());
}

// Opens is the entry window's action code, 0 where the kind opens none; a kind with no text is
// shown as its number.
void TestDocumentQueries::kindTextsAndOpenings_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("opens");
    QTest::newRow("receipt 1") << 306 << 1 << u8("采购收货") << 301;
    QTest::newRow("receipt 4") << 306 << 4 << u8("领用退回") << 304;
    QTest::newRow("receipt 5") << 306 << 5 << u8("借入入库") << 305;
    QTest::newRow("receipt 6 opens nothing") << 306 << 6 << u8("借出还入") << 0;
    QTest::newRow("receipt 7 as the number") << 306 << 7 << QStringLiteral("7") << 0;
    QTest::newRow("issue -2") << 405 << -2 << u8("销售出货") << 402;
    QTest::newRow("issue -4 opens nothing") << 405 << -4 << u8("借货出库") << 0;
    QTest::newRow("issue -5") << 405 << -5 << u8("借入归还") << 404;
    QTest::newRow("issue -6 opens nothing") << 405 << -6 << QStringLiteral("-6") << 0;
    QTest::newRow("transfer") << 505 << 10 << u8("库存调拨") << 501;
    QTest::newRow("assembly") << 505 << 12 << u8("货品组装") << 503;
    QTest::newRow("dismantling") << 505 << 13 << u8("货品拆卸") << 504;
}

// Checks a kind's text in a window and the window it opens, with no database.
void TestDocumentQueries::kindTextsAndOpenings()
{
    QFETCH(int, action);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, opens);
    const DocumentQueries::Window* w = DocumentQueries::find(action);
    QVERIFY(w);
    QCOMPARE(DocumentQueries::kindText(*w, kind), text);
    QCOMPARE(DocumentQueries::openingAction(*w, kind), opens);
    // The entry window opened is the one of that kind.
    if (opens)
        QCOMPARE(DocumentKinds::find(kind)->actionCode, opens);
}

// For each window, the session from restrictedTo with false gets no F_TotalPrice column, rows as
// wide as the remaining columns, and the window's template name with "1" appended.
void TestDocumentQueries::columnsFollowThePriceRight()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(dqtGenerate(tdb.connection(), 3, &error), qPrintable(error));
    for (int action : {306, 405, 505}) {
        const ReportResult with = dqtBuild(tdb.connection(), action, TestSession::reportAdmin(), ReportFilter());
        const ReportResult without
            = dqtBuild(tdb.connection(), action, TestSession::restrictedTo({u8("总仓")}, false), ReportFilter());
        QVERIFY(with.columnOf(QStringLiteral("F_TotalPrice")) >= 0);
        QCOMPARE(without.columnOf(QStringLiteral("F_TotalPrice")), -1);
        // Rows must exist, or the width check below proves nothing.
        QVERIFY(!without.rows.isEmpty());
        QCOMPARE(without.rows.first().size(), without.columns.size());
        QCOMPARE(ReportRegistry::templateFor(
                     *ReportRegistry::findAction(action), TestSession::restrictedTo({u8("总仓")}, false)),
            ReportRegistry::findAction(action)->templateName + QStringLiteral("1"));
    }
}

// Kind item 6 is out of range for 306; item 5 is refused by 505 but accepted by 306.
void TestDocumentQueries::errors()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ReportResult r;
    QString error;
    ReportFilter f;
    f.kind = 6;
    QVERIFY(!DocumentQueries::build(306, tdb.connection(), TestSession::reportAdmin(), f, r, &error));
    QVERIFY(error.contains(QStringLiteral("kind item")));
    f.kind = 5;
    QVERIFY(!DocumentQueries::build(505, tdb.connection(), TestSession::reportAdmin(), f, r, &error));
    QVERIFY(DocumentQueries::build(306, tdb.connection(), TestSession::reportAdmin(), f, r, &error));
    // A database error is handed back, with no rows.
    QVERIFY(tdb.connection().exec(QStringLiteral("drop view chaixiezuzhuang")));
    QVERIFY(tdb.connection().exec(QStringLiteral("drop table DepotD")));
    error.clear();
    f = ReportFilter();
    f.goodCode = QStringLiteral("G");
    QVERIFY(!DocumentQueries::build(405, tdb.connection(), TestSession::reportAdmin(), f, r, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(r.rows.isEmpty());
}

// Each row gives the arguments after "report", the expected exit status and, for successes, the
// same query as a window filter; --department fills client as --client does, audited maps to group
// 1 and unaudited to 2.
void TestDocumentQueries::cliReport_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<ReportFilter>("filter"); // the same query in the window's terms
    ReportFilter f;
    f.kind = 1;
    f.client = u8("华");
    f.group = 1;
    QTest::newRow("partner and audit") << QStringList {QStringLiteral("indanjudeptcx"), QStringLiteral("--kind"),
        QStringLiteral("1"), QStringLiteral("--client"), u8("华"), QStringLiteral("--audit"), QStringLiteral("audited")}
                                       << 0 << f;
    f = ReportFilter();
    f.kind = 3;
    f.client = u8("生产");
    f.group = 2;
    QTest::newRow("department and audit") << QStringList {QStringLiteral("OutDanjuDeptCX"), QStringLiteral("--kind"),
        QStringLiteral("3"), QStringLiteral("--department"), u8("生产"), QStringLiteral("--audit"),
        QStringLiteral("unaudited")} << 0 << f;
    f = ReportFilter();
    f.employee = u8("张");
    f.oldCode = QStringLiteral("YS");
    QTest::newRow("handler and source number") << QStringList {QStringLiteral("outdanjudeptcx"),
        QStringLiteral("--employee"), u8("张"), QStringLiteral("--oldcode"), QStringLiteral("YS")}
                                               << 0 << f;
    f = ReportFilter();
    f.from = kDqtFrom;
    f.to = kDqtTo;
    f.kind = 3;
    QTest::newRow("other documents of a kind") << QStringList {QStringLiteral("inotherdeptcx"),
        QStringLiteral("--kind"), QStringLiteral("3"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
        QStringLiteral("--to"), QStringLiteral("2024-03-31")}
                                               << 0 << f;
    // Each following row must fail: a department for a partner item, a partner with no kind, both
    // boxes, item 5 of inotherdeptcx, an audit state for a report, and an unknown audit value.
    QTest::newRow("department of a partner item") << QStringList {QStringLiteral("indanjudeptcx"),
        QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("--department"), u8("生产")}
                                                  << 1 << ReportFilter();
    QTest::newRow("partner without a kind item")
        << QStringList {QStringLiteral("indanjudeptcx"), QStringLiteral("--client"), u8("华")} << 1 << ReportFilter();
    QTest::newRow("both boxes") << QStringList {QStringLiteral("indanjudeptcx"), QStringLiteral("--kind"),
        QStringLiteral("1"), QStringLiteral("--client"), u8("华"), QStringLiteral("--department"), u8("生产")}
                                << 1 << ReportFilter();
    QTest::newRow("kind item out of range") << QStringList {QStringLiteral("inotherdeptcx"), QStringLiteral("--kind"),
        QStringLiteral("5")} << 1 << ReportFilter();
    QTest::newRow("audit state of a report") << QStringList {QStringLiteral("depotbegtj"), QStringLiteral("--audit"),
        QStringLiteral("audited")} << 1 << ReportFilter();
    QTest::newRow("unknown audit state") << QStringList {QStringLiteral("indanjudeptcx"), QStringLiteral("--audit"),
        QStringLiteral("1")} << 1 << ReportFilter();
}

// Runs the command line as operator 000 on the test database; a failure must write nothing to out
// and something to err.
void TestDocumentQueries::cliReport()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(ReportFilter, filter);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(dqtGenerate(tdb.connection(), 11, &error), qPrintable(error));
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int got = app.run(QStringList {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"),
                                QStringLiteral("000"), QStringLiteral("report")}
            + args,
        QString());
    o.flush();
    e.flush();
    QVERIFY2(got == status, qPrintable(err));
    if (status != 0) {
        QVERIFY(out.isEmpty());
        QVERIFY(!err.isEmpty());
        return;
    }
    // The rows the window shows: one csv record each, in its order.
    ReportResult want;
    // The rows are built again through the registry with the row's key and filter for comparison.
    QVERIFY(ReportRegistry::run(args.first(), tdb.connection(), TestSession::admin(), SysOptions(), filter, want));
    QVERIFY(!want.rows.isEmpty());
    // CSV records end in CRLF; one header line precedes one record per row.
    const QStringList lines = out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), want.rows.size() + 1);
    QVERIFY(lines.first().startsWith(QStringLiteral("F_CheckFlag,F_OldCode,F_Code,F_MakeDate")));
    const int codeAt = want.columnOf(QStringLiteral("F_Code"));
    // Splitting on commas works because the generated values hold none; each record's code field
    // must match the window's row at the same place.
    for (int r = 0; r < want.rows.size(); ++r)
        QCOMPARE(lines.at(r + 1).split(QLatin1Char(',')).at(codeAt), want.rows.at(r).at(codeAt).toString());
}

QTEST_GUILESS_MAIN(TestDocumentQueries)
#include "tst_documentqueries.moc"
