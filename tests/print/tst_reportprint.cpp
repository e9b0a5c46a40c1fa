// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/gridformat.h"
#include "documents/documentstore.h"
#include "print/printservices.h"
#include "print/reportfonts.h"
#include "print/reportrenderer.h"
#include "print/reportresultdata.h"
#include "reports/reportregistry.h"
#include "reports/stockmovementdetail.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Printed as the company title: initTestCase sets it on the session, rpValueSource returns it for
// sCurKHname, and printsReport expects it among the page texts.
const QString kCompany = QStringLiteral("凯尔莫拉商贸有限公司");
// The report period, March 2024; one seeded document falls before it and three inside it.
const QDate kFrom(2024, 3, 1), kTo(2024, 3, 31);

// Resolved from the test data folder and cleaned of its .. parts; layoutFitsThePage loads name +
// ".fr3" from here.
QString rpQrFolder()
{
    return QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr"));
}

// An admin session, or with priceRight false one without the price right; the registry picks the
// form from this session (see prepare).
Session rpSession(bool priceRight)
{
    Session s = TestSession::admin();
    if (!priceRight) {
        s.operCode = QStringLiteral("101"); // "000" sees prices whatever its rights say
        s.operName = QStringLiteral("仓管员");
        s.rPrice = false;
    }
    return s;
}

// totalPrice and cbPrice both get amount times price, e.g. 20 at 2.65 gives 53 for each.
DocumentLine rpLine(const QString& goods, const QString& name, double amount, double price)
{
    DocumentLine l;
    l.goodCode = goods;
    l.goodName = name;
    l.unit = QStringLiteral("个");
    l.amount = amount;
    l.price = price;
    l.totalPrice = amount * price;
    l.cbPrice = amount * price;
    return l;
}

// Answers the two variables every form declares (layoutFitsThePage checks both) and gives nullopt
// for any other name; memoDate is captured by value, so the function outlives the caller's string.
ReportValueSource rpValueSource(const QString& memoDate)
{
    return [memoDate](const QString& name) -> std::optional<QVariant> {
        if (name == QLatin1String("sCurKHname"))
            return QVariant(kCompany);
        if (name == QLatin1String("memoDate"))
            return QVariant(memoDate);
        return std::nullopt;
    };
}

// The kind codes treated here as balance or separator rows of the detail; rpExpectedTotals leaves
// them out of its sums.
bool rpIsBalanceOrSeparator(int kind)
{
    return kind == -100 || kind == 100 || kind == 101;
}

// The totals a printed report must end with, in column order: the grid's footer
// sums; a detail has no footer, so the sums of its document rows (the balance
// rows would count every good's stock twice).
QStringList rpExpectedTotals(const QString& key, const ReportResult& r, const SysOptions& o)
{
    QStringList out;
    for (int c = 0; c < r.columns.size(); ++c) {
        const ReportColumn& col = r.columns[c];
        // Every report but the detail: one expected text per column with a footer sum, taken from
        // the result's own footer.
        if (key != QLatin1String("depotdetailfx")) {
            if (col.footerSum)
                out << r.footer(c, o);
            continue;
        }
        // In the detail only quantity and amount columns get a total.
        if (col.kind != ReportColumn::Quantity && col.kind != ReportColumn::Amount)
            continue;
        double sum = 0;
        // A row counts unless its F_type converts to one of the three codes.
        for (int row = 0; row < r.rows.size(); ++row)
            if (!rpIsBalanceOrSeparator(r.value(row, QStringLiteral("F_type")).toInt()))
                sum += r.rows[row].value(c).toDouble();
        // Formatted with the same options the report prints with, so the strings compare with the
        // printed totals text for text.
        out << GridFormat::formatNumber(
            sum, col.kind == ReportColumn::Quantity ? o.quantityFormat() : o.amountFormat());
    }
    return out;
}

// Returns whichever of the two goods-name columns the result has, trying F_GoodName first, or an
// empty string if it has neither.
QString rpGoodsNameField(const ReportResult& r)
{
    for (const char* f : {"F_GoodName", "F_name"})
        if (r.columnOf(QString::fromLatin1(f)) >= 0)
            return QString::fromLatin1(f);
    return {};
}

// Texts of every page, one list.
QStringList rpAllTexts(const PreparedReport& p)
{
    QStringList out;
    for (int i = 0; i < p.pageCount(); ++i)
        out += p.pageTexts(i);
    return out;
}

// The non-empty texts that follow "合    计" on the last page, before the page footer.
QStringList rpPrintedTotals(const PreparedReport& p)
{
    // Totals are looked for on the last page only; longReportBreaksPages expects them nowhere
    // else.
    const QStringList texts = p.pageTexts(p.pageCount() - 1);
    const int at = int(texts.indexOf(QStringLiteral("合    计")));
    // A marker instead of an empty list, so a missing totals line never compares equal to a report
    // that expects no totals.
    if (at < 0)
        return {QStringLiteral("<no 合    计>")};
    QStringList out;
    for (int i = at + 1; i < texts.size(); ++i) {
        // The page number text starts with this prefix; the walk stops there so page footer texts
        // are not taken for totals.
        if (texts[i].startsWith(QStringLiteral("第 ")))
            break;
        // Empty texts are skipped, so only printed sums remain, in the order the page lists them.
        if (!texts[i].isEmpty())
            out << texts[i];
    }
    return out;
}

QString rpPdfText(const QString& pdf, QString* error)
{
    // Looked up on PATH; when absent the error says "not installed", which rendersDemoToPdf turns
    // into a skip.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        *error = QStringLiteral("pdftotext is not installed");
        return {};
    }
    QProcess p;
    // "-" as output file makes pdftotext write to standard output, encoded as UTF-8 to match
    // fromUtf8 below.
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A timeout after 30 seconds or a non-zero exit gives an empty result with the tool's error
    // output in error; error must not be null.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The seven forms checked by layoutFitsThePage; the same names are the data tags of
// rendersDemoToPdf.
const char* const kTemplates[] = {"frDeptChangeTotal", "frDeptChangeTotal1", "frDeptChangeDetail",
    "frDeptChangeDetail1", "frDepotBegTJ", "frDepotBegTJ1", "frDepotAlarmTJ"};
} // namespace

class TestReportPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsReport_data();
    void printsReport();
    void detailPrintsKindLabels_data();
    void detailPrintsKindLabels();
    void longReportBreaksPages();
    void layoutFitsThePage_data();
    void layoutFitsThePage();
    void rendersDemoToPdf_data();
    void rendersDemoToPdf();

private:
    // Runs report key against db and prepares it with the template the registry picks for session;
    // fills result, templateName and out, and returns false with a warning at the first failing
    // step.
    bool prepare(const QString& key, const Session& session, TestDatabase& db, const ReportFilter& filter,
        const QString& memoDate, ReportResult& result, QString& templateName, PreparedReport& out);
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestDatabase> m_demo; // made by the first test that needs it
    // Empty temporary folder used as the user template folder for the whole run.
    QTemporaryDir m_userDir;
};

void TestReportPrint::initTestCase()
{
    ReportFonts::installSubstitutions();
    // Templates are read from rpQrFolder, and the user template folder is the empty temporary one.
    PrintServices::setTemplateFolder(rpQrFolder());
    QVERIFY(m_userDir.isValid());
    PrintServices::setUserTemplateFolder(m_userDir.path());
    // The fixed day is the print date printsReport expects on the page.
    Clock::setFixedDate(QDate(2024, 4, 2));
    // Default options, so the number formats used for expected totals match what the reports
    // print.
    SysOptions::current() = SysOptions();
    Session::current() = TestSession::admin();
    // The company title is set on the current session as well as returned by rpValueSource.
    Session::current().companyTitle = kCompany;
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    Connection& c = m_db->connection();
    struct Good
    {
        const char* code;
        const char* name;
        double enterPrice, up, down;
    };
    // Three goods, each with its entry price and the values stored in F_DeptUp and F_DeptDown;
    // G003 has 0 for the first.
    const Good goods[] = {
        {"G001", "不锈钢螺丝", 2.5, 100, 10},
        {"G002", "铜质合页", 12, 50, 5},
        {"G003", "塑料膨胀管", 0.8, 0, 30},
    };
    for (const Good& g : goods)
        QVERIFY2(
            c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_address,"
                                  "F_EnterPrice,F_Flag,F_DeptUp,F_DeptDown) values(:c,:n,:t,'M6','个','宁波',:e,"
                                  "0,:u,:d)"),
                {{QStringLiteral("c"), QString::fromLatin1(g.code)}, {QStringLiteral("n"), QString::fromUtf8(g.name)},
                    {QStringLiteral("t"), QStringLiteral("五金")}, {QStringLiteral("e"), g.enterPrice},
                    {QStringLiteral("u"), g.up}, {QStringLiteral("d"), g.down}}),
            qPrintable(c.errorString()));
    // Opening stock: 40 of G001 in 一号仓库 at 2.5 (total 100) and 10 of G002 in 二号仓库 at 12 (total
    // 120).
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('一号仓库','G001',40,2.5,100), ('二号仓库','G002',10,12,120)")));

    // Saves one document through DocumentStore with both dates set to day; the ScriptedMessenger's
    // texts are logged with the store's error when the result is not Done, and only Done counts as
    // success.
    auto save = [](int kind, const QString& depot, const QString& client, const QDate& day,
                    const QList<DocumentLine>& lines) {
        Document d;
        d.kind = kind;
        d.depot = depot;
        d.client = client;
        d.makeDate = day;
        d.date = day;
        d.maker = QStringLiteral("系统管理员");
        d.lines = lines;
        ScriptedMessenger quiet;
        DocumentStore store;
        const auto r = store.save(d, {});
        if (r != DocumentStore::Done)
            qWarning() << "save failed" << r << quiet.texts() << store.errorString();
        return r == DocumentStore::Done;
    };
    // Before the period, so the opening balance is more than the opening stock.
    QVERIFY(save(1, QStringLiteral("二号仓库"), QStringLiteral("华南五金供应商"), QDate(2024, 2, 10),
        {rpLine(QStringLiteral("G002"), QStringLiteral("铜质合页"), 5, 11.2)}));
    // Inside the period: two lines in 一号仓库, G001 at 20 × 2.65 and G003 at 100 × 0.75.
    QVERIFY(save(1, QStringLiteral("一号仓库"), QStringLiteral("华南五金供应商"), QDate(2024, 3, 5),
        {rpLine(QStringLiteral("G001"), QStringLiteral("不锈钢螺丝"), 20, 2.65),
            rpLine(QStringLiteral("G003"), QStringLiteral("塑料膨胀管"), 100, 0.75)}));
    // Kind -2 with 15 of G001 in 一号仓库 on 12 March.
    QVERIFY(save(-2, QStringLiteral("一号仓库"), QStringLiteral("东方建材商行"), QDate(2024, 3, 12),
        {rpLine(QStringLiteral("G001"), QStringLiteral("不锈钢螺丝"), 15, 4.1)}));
    // A transfer of 30 from 一号仓库 (the sending depot is the header's client) to 二号仓库.
    QVERIFY(save(10, QStringLiteral("二号仓库"), QStringLiteral("一号仓库"), QDate(2024, 3, 20),
        {rpLine(QStringLiteral("G003"), QStringLiteral("塑料膨胀管"), 30, 0.75)}));
}

// Undoes the global settings made in initTestCase so nothing later in the process inherits them;
// the demo database goes before the main one.
void TestReportPrint::cleanupTestCase()
{
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
    Clock::setFixed(QDateTime());
    Session::current() = Session();
    m_demo.reset();
    m_db.reset();
}

bool TestReportPrint::prepare(const QString& key, const Session& session, TestDatabase& db, const ReportFilter& filter,
    const QString& memoDate, ReportResult& result, QString& templateName, PreparedReport& out)
{
    // An unknown key fails before any query runs.
    const ReportRegistry::Entry* entry = ReportRegistry::find(key);
    if (!entry) {
        qWarning() << "no report" << key;
        return false;
    }
    QString error;
    if (!ReportRegistry::run(key, db.connection(), session, SysOptions::current(), filter, result, &error)) {
        qWarning() << "report failed" << error;
        return false;
    }
    // The name depends on the session, e.g. frDeptChangeTotal1 for depotchangefx when the session
    // lacks the price right (see printsReport_data).
    templateName = ReportRegistry::templateFor(*entry, session);
    // Catches messages raised while loading; they are logged if the template cannot be loaded.
    ScriptedMessenger messenger;
    ReportEngine engine;
    // The result becomes the report's data set, and rpValueSource answers its variables.
    if (!PrintServices::reportEngine(templateName, reportResultDataSet(result), rpValueSource(memoDate), engine)) {
        qWarning() << "cannot load" << templateName << messenger.texts();
        return false;
    }
    // out is written only when every step before it succeeded.
    out = engine.prepare();
    return true;
}

// Each report runs once with prices and once without; dated is true only for the forms that
// receive the date-range text.
void TestReportPrint::printsReport_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("priceRight");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("dated"); // the window hands over the date-range text
    QTest::newRow("703") << "depotchangefx" << true << "frDeptChangeTotal"
                         << "仓库本期发生汇总表" << true;
    QTest::newRow("703 no prices") << "depotchangefx" << false << "frDeptChangeTotal1"
                                   << "仓库本期发生汇总表" << true;
    QTest::newRow("704") << "depotdetailfx" << true << "frDeptChangeDetail"
                         << "仓库本期发生明细" << true;
    QTest::newRow("704 no prices") << "depotdetailfx" << false << "frDeptChangeDetail1"
                                   << "仓库本期发生明细" << true;
    QTest::newRow("705") << "depotbegtj" << true << "frDepotBegTJ"
                         << "货品当前库存统计" << false;
    QTest::newRow("705 no prices") << "depotbegtj" << false << "frDepotBegTJ1"
                                   << "货品当前库存统计" << false;
    QTest::newRow("706") << "depotalarmtj" << true << "frDepotAlarmTJ"
                         << "库存商品报警统计" << false;
    // The alarm report keeps the same form when prices are hidden.
    QTest::newRow("706 no prices") << "depotalarmtj" << false << "frDepotAlarmTJ"
                                   << "库存商品报警统计" << false;
}

void TestReportPrint::printsReport()
{
    QFETCH(QString, key);
    QFETCH(bool, priceRight);
    QFETCH(QString, templateName);
    QFETCH(QString, heading);
    QFETCH(bool, dated);
    ReportFilter filter;
    filter.from = kFrom;
    filter.to = kTo;
    // Range text for the whole period, built the way the window builds it.
    const QString memoDate = PrintServices::dateRangeText(true, kFrom, true, kTo);
    const SysOptions& options = SysOptions::current();

    ReportResult result;
    QString name;
    PreparedReport printed;
    // Only dated reports get the range text; for the others memoDate is empty, and the check below
    // expects the text absent.
    QVERIFY(prepare(key, rpSession(priceRight), *m_db, filter, dated ? memoDate : QString(), result, name, printed));
    QCOMPARE(name, templateName);
    QVERIFY(!result.rows.isEmpty());
    QVERIFY2(printed.errors.isEmpty(), qPrintable(printed.errors.join(QLatin1Char('\n'))));
    // The seeded data fits on one page.
    QCOMPARE(printed.pageCount(), 1);

    const QStringList texts = rpAllTexts(printed);
    QVERIFY(texts.contains(kCompany));
    QVERIFY(texts.contains(heading));
    // The print date comes from the fixed clock set in initTestCase.
    QVERIFY(texts.contains(QStringLiteral("打印日期：2024-04-02")));
    QCOMPARE(texts.contains(memoDate), dated);
    QVERIFY(texts.contains(QStringLiteral("第 1 页 / 共 1 页")));

    // Every goods name of the result prints, once for every row that shows it.
    const QString nameField = rpGoodsNameField(result);
    const int nameColumn = result.columnOf(nameField);
    QVERIFY(nameColumn >= 0);
    // Counts, per name, how many rows show it; blank cells and empty names are left out.
    QHash<QString, int> shown;
    for (int r = 0; r < result.rows.size(); ++r)
        if (!result.isBlank(r, nameColumn) && !result.value(r, nameField).toString().isEmpty())
            ++shown[result.value(r, nameField).toString()];
    int named = 0;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        // A name printed more or fewer times than it appears in the rows fails, e.g. a name on two
        // rows must occur exactly twice among the page texts.
        QVERIFY2(texts.count(it.key()) == it.value(), qPrintable(it.key()));
        named += it.value();
    }
    QVERIFY(named > 0);

    // Totals are compared in column order with what the result itself yields.
    QCOMPARE(rpPrintedTotals(printed), rpExpectedTotals(key, result, options));

    if (!priceRight) {
        // The form without prices shows no price or amount: neither titles nor values.
        for (const char* title : {"单价", "金额", "成本单价"})
            QVERIFY2(!texts.contains(QString::fromUtf8(title)), title);
        // The same report with prices gives the texts that only price columns hold.
        ReportResult full;
        QString fullName;
        PreparedReport fullPrinted;
        QVERIFY(prepare(key, rpSession(true), *m_db, filter, memoDate, full, fullName, fullPrinted));
        QSet<QString> quantities, values;
        for (int c = 0; c < full.columns.size(); ++c)
            for (int r = 0; r < full.rows.size(); ++r) {
                const QString t = full.text(r, c, options);
                if (full.columns[c].value)
                    values << t;
                else
                    quantities << t;
            }
        // Texts that also occur in non-price columns may print, e.g. a value equal to a quantity,
        // so they are removed, along with the empty text.
        values -= quantities;
        values.remove(QString());
        // Only the alarm report is left with nothing to look for; for the others an empty set
        // would let the check below pass without testing anything.
        QCOMPARE(values.isEmpty(), key == QLatin1String("depotalarmtj"));
        for (const QString& t : texts)
            QVERIFY2(!values.contains(t), qPrintable(t));
    }
}

// Every kind code the detail is checked with; each becomes a row named by its number.
void TestReportPrint::detailPrintsKindLabels_data()
{
    QTest::addColumn<int>("kind");
    for (int kind : {-100, 1, -1, 2, -2, 3, 4, -3, 5, -5, 10, 11, 12, 13, 100, 101, 6, -6})
        QTest::newRow(qPrintable(QString::number(kind))) << kind;
}

void TestReportPrint::detailPrintsKindLabels()
{
    QFETCH(int, kind);
    // One row of the detail's columns: the form prints the label the grid shows.
    ReportResult r;
    // Columns come from the detail report itself, so the data set has the fields the detail forms
    // read.
    r.columns = StockMovementDetail::columns(TestSession::admin());
    QVariantList row(r.columns.size());
    row[r.columnOf(QStringLiteral("F_goodcode"))] = QStringLiteral("G001");
    row[r.columnOf(QStringLiteral("F_name"))] = QStringLiteral("不锈钢螺丝");
    row[r.columnOf(QStringLiteral("F_type"))] = kind;
    row[r.columnOf(QStringLiteral("F_amount"))] = 3.0;
    r.rows << row;
    // A mark goes with every row, as in longReportBreaksPages.
    r.marks << ReportResult::Plain;
    QStringList allLabels;
    // Every non-empty label for codes -200 to 200, so a wrong label printed for this row is caught
    // too.
    for (int k = -200; k <= 200; ++k)
        if (!ReportResult::kindLabel(k).isEmpty())
            allLabels << ReportResult::kindLabel(k);
    // Both detail forms, with and without prices, must print the same label.
    for (const char* name : {"frDeptChangeDetail", "frDeptChangeDetail1"}) {
        ReportEngine engine;
        ScriptedMessenger messenger;
        QVERIFY(PrintServices::reportEngine(
            QString::fromLatin1(name), reportResultDataSet(r), rpValueSource(QString()), engine));
        const PreparedReport p = engine.prepare();
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join(QLatin1Char('\n'))));
        QStringList printedLabels;
        for (const QString& t : p.pageTexts(0))
            if (allLabels.contains(t))
                printedLabels << t;
        const QString label = ReportResult::kindLabel(kind);
        // Exactly one label, the row's own, or none when its code has no label.
        QCOMPARE(printedLabels, label.isEmpty() ? QStringList() : QStringList {label});
    }
}

void TestReportPrint::longReportBreaksPages()
{
    // Enough rows for several pages: column titles on every page, totals once at the end.
    ReportResult r;
    QString error;
    QVERIFY2(ReportRegistry::run(QStringLiteral("depotbegtj"), m_db->connection(), rpSession(true),
                 SysOptions::current(), ReportFilter(), r, &error),
        qPrintable(error));
    QVERIFY(!r.rows.isEmpty());
    // The first real row is the model, so every other column keeps a value the report produced.
    const QVariantList model = r.rows.first();
    r.rows.clear();
    r.marks.clear();
    // 75 rows must fill at least three pages.
    const int n = 75;
    for (int i = 0; i < n; ++i) {
        QVariantList row = model;
        // Names are zero-padded to three digits, 1 giving 货品001, so each is five characters long.
        row[r.columnOf(QStringLiteral("F_goodName"))] = QStringLiteral("货品%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        row[r.columnOf(QStringLiteral("F_end"))] = 1.5;
        row[r.columnOf(QStringLiteral("F_endPrice"))] = 2.25;
        r.rows << row;
        r.marks << ReportResult::Plain;
    }
    ReportEngine engine;
    QVERIFY(PrintServices::reportEngine(
        QStringLiteral("frDepotBegTJ"), reportResultDataSet(r), rpValueSource(QString()), engine));
    const PreparedReport p = engine.prepare();
    QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join(QLatin1Char('\n'))));
    QVERIFY(p.pageCount() >= 3);
    int rows = 0;
    for (int page = 0; page < p.pageCount(); ++page) {
        const QStringList texts = p.pageTexts(page);
        QVERIFY(texts.contains(QStringLiteral("货品当前库存统计")));
        QVERIFY(texts.contains(QStringLiteral("货品编码")));
        QVERIFY(texts.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(p.pageCount())));
        // Totals print once, on the last page only.
        QCOMPARE(texts.contains(QStringLiteral("合    计")), page == p.pageCount() - 1);
        // Counts the generated names: five characters with a digit third; the column title 货品编码
        // has four and the heading eight, so neither counts.
        for (const QString& t : texts)
            if (t.startsWith(QStringLiteral("货品")) && t.size() == 5 && t.at(2).isDigit())
                ++rows;
        // Nothing is printed below the page footer's top.
        for (const PreparedItem& it : p.pages[page].items)
            QVERIFY(it.rect.bottom() <= p.page.height() - p.page.marginBottom + 0.01);
    }
    QCOMPARE(rows, n);
    const SysOptions& o = SysOptions::current();
    // Totals are 75 × 1.5 = 112.5 and 75 × 2.25 = 168.75, formatted with the option formats.
    QCOMPARE(rpPrintedTotals(p),
        (QStringList {GridFormat::formatNumber(1.5 * n, o.quantityFormat()),
            GridFormat::formatNumber(2.25 * n, o.amountFormat())}));
}

// One row per name in kTemplates.
void TestReportPrint::layoutFitsThePage_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : kTemplates)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestReportPrint::layoutFitsThePage()
{
    QFETCH(QString, name);
    ReportTemplate t;
    QString error;
    // Loads the template file directly, without PrintServices.
    QVERIFY2(t.load(QDir(rpQrFolder()).filePath(name + QStringLiteral(".fr3")), &error), qPrintable(error));
    // The name stored in the file must match its file name.
    QCOMPARE(t.name, name);
    QStringList vars;
    for (const ReportVariable& v : t.variables)
        vars << v.name;
    QVERIFY(vars.contains(QStringLiteral("sCurKHname")));
    QVERIFY(vars.contains(QStringLiteral("memoDate")));
    const double width = t.page.contentWidth();
    const ReportBand* data = t.findBand(ReportBand::MasterData);
    const ReportBand* summary = t.findBand(ReportBand::Summary);
    // Every form needs data, data header, summary and page footer bands.
    QVERIFY(data && summary && t.findBand(ReportBand::DataHeader) && t.findBand(ReportBand::PageFooter));
    for (const ReportBand& b : t.bands) {
        for (int i = 0; i < b.objects.size(); ++i) {
            const QRectF g = b.objects[i].geometry;
            // Each object lies inside the content width and its band's height, with 0.01 of
            // tolerance.
            QVERIFY2(g.left() >= 0 && g.right() <= width + 0.01 && g.bottom() <= b.height + 0.01,
                qPrintable(b.objects[i].name));
            for (int j = i + 1; j < b.objects.size(); ++j) {
                const QRectF o = g.intersected(b.objects[j].geometry);
                // Objects may touch but not overlap: a shared edge gives an intersection thinner
                // than 0.01.
                QVERIFY2(o.width() < 0.01 || o.height() < 0.01,
                    qPrintable(b.objects[i].name + QStringLiteral(" overlaps ") + b.objects[j].name));
            }
        }
    }
    // The data row spans the page width, and every total stands under its column.
    double right = 0;
    for (const ReportObject& o : data->objects)
        right = qMax(right, o.geometry.right());
    // The rightmost data object ends at the content width.
    QVERIFY(qAbs(right - width) < 0.01);
    for (const ReportObject& s : summary->objects) {
        // Only summary objects computing a SUM are checked; labels may stand anywhere.
        if (!s.text.contains(QStringLiteral("SUM(")))
            continue;
        // A total counts as under its column when a data object has the same left edge, the same
        // width and the same format.
        const bool under = std::any_of(data->objects.cbegin(), data->objects.cend(), [&](const ReportObject& o) {
            return qAbs(o.geometry.left() - s.geometry.left()) < 0.01
                && qAbs(o.geometry.width() - s.geometry.width()) < 0.01 && o.format == s.format;
        });
        QVERIFY2(under, qPrintable(s.name));
    }
}

// Data tags are the template names the registry must pick, checked through currentDataTag; the
// alarm report has no row without prices since its form is the same.
void TestReportPrint::rendersDemoToPdf_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("priceRight");
    QTest::addColumn<QString>("heading");
    QTest::newRow("frDeptChangeTotal") << "depotchangefx" << true << "仓库本期发生汇总表";
    QTest::newRow("frDeptChangeTotal1") << "depotchangefx" << false << "仓库本期发生汇总表";
    QTest::newRow("frDeptChangeDetail") << "depotdetailfx" << true << "仓库本期发生明细";
    QTest::newRow("frDeptChangeDetail1") << "depotdetailfx" << false << "仓库本期发生明细";
    QTest::newRow("frDepotBegTJ") << "depotbegtj" << true << "货品当前库存统计";
    QTest::newRow("frDepotBegTJ1") << "depotbegtj" << false << "货品当前库存统计";
    QTest::newRow("frDepotAlarmTJ") << "depotalarmtj" << true << "库存商品报警统计";
}

void TestReportPrint::rendersDemoToPdf()
{
    QFETCH(QString, key);
    QFETCH(bool, priceRight);
    QFETCH(QString, heading);
    // The demo database is built by the first row that runs and shared by the rest;
    // cleanupTestCase destroys it.
    if (!m_demo)
        m_demo = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_demo);
    ReportResult result;
    QString name;
    PreparedReport printed;
    // Range text with neither date given, matching the unfiltered ReportFilter.
    const QString memoDate = PrintServices::dateRangeText(false, {}, false, {});
    QVERIFY(prepare(key, rpSession(priceRight), *m_demo, ReportFilter(), memoDate, result, name, printed));
    QCOMPARE(name, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!result.rows.isEmpty());
    QVERIFY2(printed.errors.isEmpty(), qPrintable(printed.errors.join(QLatin1Char('\n'))));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    QString error;
    QVERIFY2(ReportRenderer::exportPdf(printed, pdf, &error), qPrintable(error));
    // KELMORA_KEEP_OUTPUT=<folder> keeps the PDFs for a person to look at.
    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(QDir(keep).filePath(name + QStringLiteral(".pdf")));
        QFile::copy(pdf, QDir(keep).filePath(name + QStringLiteral(".pdf")));
    }
    const QString text = rpPdfText(pdf, &error);
    // Without pdftotext the row is skipped rather than failed; any other empty result fails with
    // the tool's error.
    if (text.isEmpty() && error.contains(QStringLiteral("not installed")))
        QSKIP("pdftotext is not installed");
    QVERIFY2(!text.isEmpty(), qPrintable(error));
    // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after the
    // last one.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), printed.pageCount());
    // The Chinese texts come back from the file as they were printed.
    QVERIFY(pages.first().contains(heading));
    // The first result row's goods name must be on the first page too.
    const QString firstGoods = result.value(0, rpGoodsNameField(result)).toString();
    QVERIFY(!firstGoods.isEmpty());
    QVERIFY2(pages.first().contains(firstGoods), qPrintable(firstGoods));
}

QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
