/*
 * Tests the report engine: template save and load, expression and number formatting, page layout
 * with PageMaxRow, groups, height breaks, stretched rows, export and printing, and preparing on a
 * worker thread. Each test builds a ReportTemplate from small helpers, gives a ReportEngine its
 * data sets through setDataSet (the master and detail names come from the engine) and optionally a
 * value source, then checks the PreparedReport returned by prepare. Items on prepared pages are
 * found by object name with countItems and textsOf. Fonts are substituted in initTestCase so
 * measured heights and page counts do not depend on installed fonts.
 */
#include "app/backgroundtask.h"
#include "print/reportengine.h"
#include "print/reportexpression.h"
#include "print/reportfonts.h"
#include "print/reportformat.h"
#include "print/reportrenderer.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Places a text object at x on the band's top edge; the default size is 60 by 6.
ReportObject textObject(const QString& name, const QString& text, double x = 0, double w = 60, double h = 6)
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.geometry = QRectF(x, 0, w, h);
    return o;
}

// Names the band after its type with "1" appended; dataSet ties data bands to the data set they
// repeat over.
ReportBand band(
    ReportBand::Type type, double height, const QList<ReportObject>& objects, const QString& dataSet = QString())
{
    ReportBand b;
    b.type = type;
    b.name = ReportBand::typeName(type) + QStringLiteral("1");
    b.height = height;
    b.dataSet = dataSet;
    b.objects = objects;
    return b;
}

// Builds n detail rows; F_Amount is i, so the amounts of n rows add up to n(n+1)/2.
ReportDataSet lines(int n)
{
    ReportDataSet ds({QStringLiteral("F_GoodName"), QStringLiteral("F_Amount"), QStringLiteral("F_TotalPrice"),
        QStringLiteral("F_Type")});
    // F_TotalPrice is text with four decimals, i * 10.5; rows 1 and 2 have type "A" and the rest
    // "B".
    for (int i = 1; i <= n; ++i)
        ds.addRow({QStringLiteral("货品%1").arg(i), double(i), QString::number(i * 10.5, 'f', 4),
            i <= 2 ? QStringLiteral("A") : QStringLiteral("B")});
    return ds;
}

// A small document: header in the page header, lines blank-filled to PageMaxRow.
ReportTemplate documentTemplate()
{
    // The paper is 200 wide and 100 high, which sets the PNG width in exportsText and the page
    // capacity.
    ReportTemplate t = ReportTemplate::blank(QStringLiteral("test"));
    t.page.paperWidth = 200;
    t.page.paperHeight = 100;
    // The stored value 5 is used unless a value source overrides PageMaxRow.
    t.setVariable(QStringLiteral("自定义变量"), QStringLiteral("PageMaxRow"), QStringLiteral("5"));
    // The page header prints the master data set's F_Code.
    t.bands << band(
        ReportBand::PageHeader, 10, {textObject(QStringLiteral("Code"), QStringLiteral("单号：[frxDM.F_Code]"))});
    ReportBand detail = band(ReportBand::DetailData, 6,
        {textObject(QStringLiteral("Name"), QStringLiteral("[frxDD.F_GoodName]")),
            textObject(QStringLiteral("Amount"), QStringLiteral("[frxDD.F_Amount]"), 60, 30)},
        QStringLiteral("frxDD"));
    // rowsPerPage names the variable that caps detail rows per page; pages are filled with blank
    // rows up to that count.
    detail.rowsPerPage = QStringLiteral("PageMaxRow");
    t.bands << detail;
    // The page footer sums F_Amount over the rows on its own page and prints the page counter.
    t.bands << band(ReportBand::PageFooter, 8,
        {textObject(QStringLiteral("PageSum"), QStringLiteral("本页：[SUM(frxDD.F_Amount)]")),
            textObject(QStringLiteral("Pages"), QStringLiteral("[Page]/[TotalPages]"), 100, 30)});
    // The summary prints once, after the last detail row.
    t.bands << band(ReportBand::Summary, 6,
        {textObject(QStringLiteral("Total"), QStringLiteral("合计：[SUM(frxDD.F_TotalPrice)]"))});
    return t;
}

// A one-row master data set for [frxDM.F_Code].
ReportDataSet header()
{
    ReportDataSet dm({QStringLiteral("F_Code")});
    dm.addRow({QStringLiteral("CGD20240115001")});
    return dm;
}

// Counts items with exactly this object name on one page.
int countItems(const PreparedPage& page, const QString& objectName)
{
    int n = 0;
    for (const auto& it : page.items)
        if (it.object.name == objectName)
            ++n;
    return n;
}

// Collects, in page order, the printed text of items with exactly this name.
QStringList textsOf(const PreparedPage& page, const QString& objectName)
{
    QStringList out;
    for (const auto& it : page.items)
        if (it.object.name == objectName)
            out << it.text;
    return out;
}
} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    // Fonts are substituted once, before any layout measures text.
    void initTestCase() { ReportFonts::installSubstitutions(); }
    void roundTrip();
    void loadRejectsBadFiles_data();
    void loadRejectsBadFiles();
    void expressions_data();
    void expressions();
    void numberFormats_data();
    void numberFormats();
    void pageMaxRow_data();
    void pageMaxRow();
    void pageSumsAndTotals();
    void unknownVariableKeepsStoredValue();
    void valueSourceWins();
    void groupsWithSums();
    void heightBreaksRepeatHeaders();
    void stretchGrowsRow();
    void exportsText();
    void printsThroughPrinter();
    void preparedOnWorkerIsTheSame_data();
    void preparedOnWorkerIsTheSame();
    void cancelledPrepareGivesNoPages();
};

// Sets many object, page, shape and picture properties, saves, loads, and compares the whole
// template.
void TestReportEngine::roundTrip()
{
    ReportTemplate t = documentTemplate();
    t.page.landscape = true;
    t.page.marginLeft = 7.5;
    // The Amount object of the detail band, whose properties are all changed below.
    ReportObject& o = t.bands[1].objects[1];
    o.bold = true;
    o.italic = true;
    o.fontFamily = QStringLiteral("黑体");
    o.fontSize = 12.5;
    o.frame = ReportObject::FrameLeft | ReportObject::FrameBottom;
    o.frameWidth = 1.5;
    o.hAlign = Qt::AlignRight;
    o.vAlign = Qt::AlignBottom;
    o.wordWrap = true;
    o.stretch = true;
    o.format = QStringLiteral("#,##0.00");
    o.fill = QColor(QStringLiteral("#00ffff"));
    // The text mixes XML special characters, quotes, an expression and a newline, and must come
    // back unchanged.
    o.text = QStringLiteral("<a & b> \"q\" [frxDD.F_Amount]\n第二行");
    ReportObject line;
    line.type = ReportObject::Line;
    line.name = QStringLiteral("Line1");
    line.geometry = QRectF(0, 5, 100, 0);
    ReportObject box;
    box.type = ReportObject::CheckBox;
    box.name = QStringLiteral("Check1");
    box.geometry = QRectF(1, 1, 4, 4);
    box.text = QStringLiteral("frxDD.F_Amount > 2");
    ReportObject pic;
    pic.type = ReportObject::Picture;
    pic.name = QStringLiteral("Picture1");
    pic.geometry = QRectF(0, 0, 10, 10);
    // A 4 by 3 image; its size is checked after loading.
    pic.picture = QImage(4, 3, QImage::Format_ARGB32);
    pic.picture.fill(Qt::red);
    t.bands[0].objects << line << box << pic;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.fr3"));
    QString error;
    // The .fr3 file lives in the temporary directory and is removed with it.
    QVERIFY2(t.save(file, &error), qPrintable(error));
    ReportTemplate back;
    QVERIFY2(back.load(file, &error), qPrintable(error));
    // The loaded template must equal the saved one field by field.
    QVERIFY(back == t);
    QCOMPARE(back.bands[1].objects[1].text, o.text);
    QCOMPARE(back.bands[0].objects.last().picture.size(), QSize(4, 3));
    // The lookup uses a lower-case name, so variable names are matched without regard to case, and
    // the category survives.
    QCOMPARE(back.variable(QStringLiteral("pagemaxrow"))->category, QStringLiteral("自定义变量"));
    // Saved twice gives the same bytes: nothing drifts.
    QCOMPARE(back.toXml(), t.toXml());
}

// Covers input that is not XML, a wrong root element, an unknown band type, an unknown object
// element, and a truncated document.
void TestReportEngine::loadRejectsBadFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("not xml") << QByteArray("hello");
    QTest::newRow("other root") << QByteArray("<report/>");
    QTest::newRow("unknown band") << QByteArray("<kelmora-report><band type=\"Nope\"/></kelmora-report>");
    QTest::newRow("unknown object") << QByteArray(
        "<kelmora-report><band type=\"Summary\"><blob/></band></kelmora-report>");
    QTest::newRow("truncated") << QByteArray("<kelmora-report><band type=\"Summary\">");
}

// Loads into a template that already has content, to check that a failed load changes nothing.
void TestReportEngine::loadRejectsBadFiles()
{
    QFETCH(QByteArray, xml);
    ReportTemplate t = documentTemplate();
    const ReportTemplate before = t;
    QString error;
    // Each load must fail and fill in an error message.
    QVERIFY(!t.loadFromData(xml, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(t == before); // a failed load leaves the template as it was
}

// Each row puts one text into a summary band, with header() as master and lines(3) as detail.
void TestReportEngine::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field and literal") << "单号：[frxDM.F_Code]"
                                       << "单号：CGD20240115001";
    // Data set and field names match regardless of case, and a field name may be quoted.
    QTest::newRow("quoted field, case") << "[FRXDM.\"f_code\"]"
                                        << "CGD20240115001";
    // Angle brackets around the field inside the square brackets give the same value.
    QTest::newRow("angle brackets") << "[<frxDM.\"F_Code\">]"
                                    << "CGD20240115001";
    // Usual precedence: 1 + 6 - 2 = 5.
    QTest::newRow("arithmetic") << "[1 + 2 * 3 - 4 / 2]"
                                << "5";
    // Once text is involved, + joins, and the number 1 is added as text.
    QTest::newRow("text join") << "['a' + 'b' + 1]"
                               << "ab1";
    QTest::newRow("iif") << "[IIF(2 > 1, 'yes', 'no')]"
                         << "yes";
    // 10.5 + 21 + 31.5 = 63 over the three rows, summed from text values.
    QTest::newRow("sum") << "[SUM(frxDD.F_TotalPrice)]"
                         << "63";
    QTest::newRow("count") << "[COUNT(frxDD.F_Amount)]"
                           << "3";
    // Aggregates can be nested inside functions; 63 becomes its money-in-words form.
    QTest::newRow("money words of sum") << "[MoneyMinToBig(SUM(frxDD.F_TotalPrice))]"
                                        << "陆拾叁元整";
    // Function names match regardless of case; 0.5 fills the jiao and fen places.
    QTest::newRow("money words case") << "[moneymintobig(0.5)]"
                                      << "零元伍角零分";
    QTest::newRow("format float") << "[FormatFloat('#,##0.00', 1234.5)]"
                                  << "1,234.50";
    QTest::newRow("variable") << "[PageMaxRow]"
                              << "5";
    // Compares against today's date, so it assumes the day does not change during the test.
    QTest::newRow("date") << "[FormatDateTime('yyyy-mm-dd', Date)]" << QDate::currentDate().toString(Qt::ISODate);
    // Line# prints empty outside a data band, while the text after it is still evaluated.
    QTest::newRow("line number outside a data band") << "[Line#]/[COUNT(frxDD.F_Amount)]"
                                                     << "/3";
    QTest::newRow("two expressions") << "[Page]-[Page]"
                                     << "1-1";
    // An expression that does not parse is printed as written, brackets included.
    QTest::newRow("bad expression stays literal") << "x[1 +]y"
                                                  << "x[1 +]y";
}

// Checks the single summary item's text against the expected value.
void TestReportEngine::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ReportTemplate t = ReportTemplate::blank();
    // The variable row reads this stored value.
    t.setVariable(QStringLiteral("自定义变量"), QStringLiteral("PageMaxRow"), QStringLiteral("5"));
    t.bands << band(ReportBand::Summary, 6, {textObject(QStringLiteral("X"), text, 0, 180)});
    ReportEngine e(t);
    // Master and detail data sets are registered under the engine's own names.
    e.setDataSet(ReportEngine::masterName(), header());
    e.setDataSet(ReportEngine::detailName(), lines(3));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(textsOf(r.pages[0], QStringLiteral("X")), QStringList {expected});
}

// Calls ReportFormat::display directly with a value and a format.
void TestReportEngine::numberFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QVariant(12.5) << ""
                           << "12.5";
    QTest::newRow("fixed") << QVariant(12.5) << "0.00"
                           << "12.50";
    QTest::newRow("grouping") << QVariant(1234567.891) << ",0.00"
                              << "1,234,567.89";
    // "#" places drop zeros, so 3.0 prints as "3".
    QTest::newRow("optional decimals") << QVariant(3.0) << "0.##"
                                       << "3";
    // Rounds half away from zero, also for negative numbers.
    QTest::newRow("half away") << QVariant(-2.345) << "0.00"
                               << "-2.35";
    QTest::newRow("numeric text") << QVariant(QStringLiteral("10.5000")) << "0.00"
                                  << "10.50";
    // A format with no decimal places rounds 2.5 up to 3.
    QTest::newRow("no decimals") << QVariant(2.5) << "0."
                                 << "3";
    // Date text with a midnight time prints as the date only.
    QTest::newRow("date text") << QVariant(QStringLiteral("2024-01-15 00:00:00")) << ""
                               << "2024-01-15";
    // In this format "mm" is the month.
    QTest::newRow("date format") << QVariant(QDate(2024, 1, 15)) << "yyyy年mm月dd日"
                                 << "2024年01月15日";
    // This value prints empty because the engine treats it as an empty date, the same rule
    // emptyDatesPrintEmpty checks through the grid printer.
    QTest::newRow("empty date") << QVariant(QStringLiteral("1900-08-14 00:00:00")) << ""
                                << "";
    // A null value prints empty even with a numeric format.
    QTest::newRow("null") << QVariant() << "0.00"
                          << "";
}

void TestReportEngine::numberFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(ReportFormat::display(value, format), expected);
}

// Each full page holds maxRow rows; the last page is filled with blank rows to maxRow.
void TestReportEngine::pageMaxRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maxRow");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("linesOnLastPage");
    // Fewer rows than the limit still give one page filled to 5.
    QTest::newRow("3 of 5") << 3 << 5 << 1 << 5;
    QTest::newRow("5 of 5") << 5 << 5 << 1 << 5;
    // 7 rows over 5 per page: 5 on page 1, 2 real and 3 blank on page 2.
    QTest::newRow("7 of 5") << 7 << 5 << 2 << 5;
    QTest::newRow("11 of 5") << 11 << 5 << 3 << 5;
    // No data at all still gives one page of 5 blank rows.
    QTest::newRow("no lines") << 0 << 5 << 1 << 5;
    // A value source limit of 8 takes the place of the stored 5.
    QTest::newRow("7 of 8") << 7 << 8 << 1 << 8;
}

// Runs documentTemplate with rows detail lines and PageMaxRow taken from the value source.
void TestReportEngine::pageMaxRow()
{
    QFETCH(int, rows);
    QFETCH(int, maxRow);
    QFETCH(int, pages);
    QFETCH(int, linesOnLastPage);
    ReportEngine e(documentTemplate());
    e.setDataSet(ReportEngine::masterName(), header());
    e.setDataSet(ReportEngine::detailName(), lines(rows));
    // The source answers only PageMaxRow; nullopt for any other name leaves that name to the
    // template.
    e.setValueSource([maxRow](const QString& name) -> std::optional<QVariant> {
        if (name == QLatin1String("PageMaxRow"))
            return maxRow;
        return std::nullopt;
    });
    const PreparedReport r = e.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(r.pageCount(), pages);
    // Every page but the last is full.
    for (int p = 0; p < pages - 1; ++p)
        QCOMPARE(countItems(r.pages[p], QStringLiteral("Name")), maxRow);
    QCOMPARE(countItems(r.pages.last(), QStringLiteral("Name")), linesOnLastPage);
    // Blank lines print empty; the real ones keep their order across pages.
    QStringList names;
    for (const auto& page : r.pages)
        names += textsOf(page, QStringLiteral("Name"));
    // The first rows entries are the real names in order, and every entry after them is blank.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(names[i], i < rows ? QStringLiteral("货品%1").arg(i + 1) : QString());
    // The page header repeats on every page.
    for (const auto& page : r.pages)
        QCOMPARE(textsOf(page, QStringLiteral("Code")), QStringList {QStringLiteral("单号：CGD20240115001")});
}

// Uses the stored PageMaxRow of 5 with 7 detail rows.
void TestReportEngine::pageSumsAndTotals()
{
    ReportEngine e(documentTemplate());
    e.setDataSet(ReportEngine::masterName(), header());
    e.setDataSet(ReportEngine::detailName(), lines(7));
    const PreparedReport r = e.prepare();
    // 7 rows at 5 per page give 2 pages.
    QCOMPARE(r.pageCount(), 2);
    // Page 1 sums amounts 1 to 5: 15.
    QCOMPARE(textsOf(r.pages[0], QStringLiteral("PageSum")), QStringList {QStringLiteral("本页：15")});
    // Page 2 sums 6 + 7 = 13; blank rows add nothing.
    QCOMPARE(textsOf(r.pages[1], QStringLiteral("PageSum")), QStringList {QStringLiteral("本页：13")});
    // TotalPages is known on page 1, so the total page count is worked out before the pages are
    // printed.
    QCOMPARE(textsOf(r.pages[0], QStringLiteral("Pages")), QStringList {QStringLiteral("1/2")});
    QCOMPARE(textsOf(r.pages[1], QStringLiteral("Pages")), QStringList {QStringLiteral("2/2")});
    // 10.5 * (1 + ... + 7), from NUMERIC text as PostgreSQL hands it over.
    QCOMPARE(textsOf(r.pages[1], QStringLiteral("Total")), QStringList {QStringLiteral("合计：294")});
    // The summary appears only after the last detail row, so not on page 1.
    QCOMPARE(countItems(r.pages[0], QStringLiteral("Total")), 0);
}

// Checks what happens when the value source knows neither variable.
void TestReportEngine::unknownVariableKeepsStoredValue()
{
    ReportTemplate t = ReportTemplate::blank();
    // Stored template variable used below by object A.
    t.setVariable(QStringLiteral("自定义变量"), QStringLiteral("memoCaption"), QStringLiteral("按货品"));
    t.bands << band(ReportBand::Summary, 6,
        {textObject(QStringLiteral("A"), QStringLiteral("[memoCaption]")),
            textObject(QStringLiteral("B"), QStringLiteral("<[NoSuchVar]>"), 60)});
    ReportEngine e(t);
    // A value source that answers nothing for any name.
    e.setValueSource([](const QString&) -> std::optional<QVariant> { return std::nullopt; });
    const PreparedReport r = e.prepare();
    // With no answer from the source, the template's stored value is printed.
    QCOMPARE(textsOf(r.pages[0], QStringLiteral("A")), QStringList {QStringLiteral("按货品")});
    // An unknown name prints empty; the angle brackets outside the expression stay as text.
    QCOMPARE(textsOf(r.pages[0], QStringLiteral("B")), QStringList {QStringLiteral("<>")});
    // The unknown name is reported in the errors, which are collected instead of stopping the
    // layout.
    QVERIFY(r.errors.join(QLatin1Char(' ')).contains(QStringLiteral("NoSuchVar")));
}

// A value source answer takes the place of the stored value.
void TestReportEngine::valueSourceWins()
{
    ReportTemplate t = ReportTemplate::blank();
    t.setVariable(QStringLiteral("自定义变量"), QStringLiteral("sCurKHname"), QStringLiteral("stored"));
    t.bands << band(ReportBand::ReportTitle, 6, {textObject(QStringLiteral("A"), QStringLiteral("[sCurKHname]"))});
    ReportEngine e(t);
    // The source compares without regard to case, so it matches "sCurKHname" as the engine asks
    // for it.
    e.setValueSource([](const QString& n) -> std::optional<QVariant> {
        if (n.compare(QLatin1String("scurkhname"), Qt::CaseInsensitive) == 0)
            return QVariant(QStringLiteral("凯尔莫拉商贸"));
        return std::nullopt;
    });
    QCOMPARE(textsOf(e.prepare().pages[0], QStringLiteral("A")), QStringList {QStringLiteral("凯尔莫拉商贸")});
}

// Groups the master rows by F_Type, with a subtotal after each group and a grand total.
void TestReportEngine::groupsWithSums()
{
    ReportTemplate t = ReportTemplate::blank();
    ReportBand gh
        = band(ReportBand::GroupHeader, 6, {textObject(QStringLiteral("GH"), QStringLiteral("类别 [frxDM.F_Type]"))});
    // The condition is the expression whose change starts a new group.
    gh.condition = QStringLiteral("frxDM.F_Type");
    t.bands << gh;
    t.bands << band(ReportBand::MasterData, 6,
        {textObject(QStringLiteral("Row"), QStringLiteral("[frxDM.F_GoodName]"))}, QStringLiteral("frxDM"));
    // SUM and COUNT in the group footer cover the current group only.
    t.bands << band(ReportBand::GroupFooter, 6,
        {textObject(QStringLiteral("GF"), QStringLiteral("小计 [SUM(frxDM.F_Amount)] / [COUNT(frxDM.F_Amount)]"))});
    t.bands << band(
        ReportBand::Summary, 6, {textObject(QStringLiteral("S"), QStringLiteral("总计 [SUM(frxDM.F_Amount)]"))});
    ReportEngine e(t);
    e.setDataSet(ReportEngine::masterName(), lines(5));
    const PreparedReport r = e.prepare();
    // A: 1+2 = 3 over 2 rows; B: 3+4+5 = 12 over 3 rows; the total is 15.
    QCOMPARE(r.pageTexts(0),
        (QStringList {QStringLiteral("类别 A"), QStringLiteral("货品1"), QStringLiteral("货品2"),
            QStringLiteral("小计 3 / 2"), QStringLiteral("类别 B"), QStringLiteral("货品3"), QStringLiteral("货品4"),
            QStringLiteral("货品5"), QStringLiteral("小计 12 / 3"), QStringLiteral("总计 15")}));
}

void TestReportEngine::heightBreaksRepeatHeaders()
{
    ReportTemplate t = ReportTemplate::blank();
    // The 20 left over goes to the top and bottom margins.
    t.page.paperHeight = 60; // 40 mm of content
    t.bands << band(ReportBand::ReportTitle, 10, {textObject(QStringLiteral("T"), QStringLiteral("标题"))});
    // The data header is tied to frxDM, so it repeats at the top of each page the data continues
    // on.
    t.bands << band(ReportBand::DataHeader, 5, {textObject(QStringLiteral("H"), QStringLiteral("名称"), 0, 60, 5)},
        QStringLiteral("frxDM"));
    // 10 rows of 5 high each.
    t.bands << band(ReportBand::MasterData, 5,
        {textObject(QStringLiteral("Row"), QStringLiteral("[frxDM.F_GoodName]"), 0, 60, 5)}, QStringLiteral("frxDM"));
    ReportEngine e(t);
    e.setDataSet(ReportEngine::masterName(), lines(10));
    // Page 1 fits 10 + 5 + 5 * 5 = 40; the 5 rows left go to page 2.
    const PreparedReport r = e.prepare();
    // Page 1: title 10 + header 5 + 5 rows; later pages: header 5 + 7 rows.
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(countItems(r.pages[0], QStringLiteral("T")), 1);
    // The report title prints only on the first page.
    QCOMPARE(countItems(r.pages[1], QStringLiteral("T")), 0);
    QCOMPARE(countItems(r.pages[0], QStringLiteral("H")), 1);
    // The data header is repeated on page 2.
    QCOMPARE(countItems(r.pages[1], QStringLiteral("H")), 1);
    QCOMPARE(countItems(r.pages[0], QStringLiteral("Row")), 5);
    QCOMPARE(countItems(r.pages[1], QStringLiteral("Row")), 5);
    // No item may end below the bottom margin; 0.001 allows for rounding.
    for (const auto& page : r.pages)
        for (const auto& it : page.items)
            QVERIFY(it.rect.bottom() <= t.page.height() - t.page.marginBottom + 0.001);
}

// Checks that a stretched, wrapping object grows its row and takes its neighbour with it.
void TestReportEngine::stretchGrowsRow()
{
    ReportTemplate t = ReportTemplate::blank();
    // Only 20 wide, so the long name wraps over several lines.
    ReportObject wrap = textObject(QStringLiteral("W"), QStringLiteral("[frxDM.F_GoodName]"), 0, 20);
    wrap.wordWrap = true;
    wrap.stretch = true;
    // Does not wrap, but stretch lets it follow the row's height.
    ReportObject side = textObject(QStringLiteral("S"), QStringLiteral("x"), 20, 20);
    side.stretch = true;
    // Two rows times two objects give four items, in row order W, S, W, S.
    t.bands << band(ReportBand::MasterData, 6, {wrap, side}, QStringLiteral("frxDM"));
    ReportDataSet ds({QStringLiteral("F_GoodName")});
    ds.addRow({QStringLiteral("短")});
    ds.addRow({QStringLiteral("一个很长很长很长很长很长很长很长很长的货品名称")});
    ReportEngine e(t);
    e.setDataSet(ReportEngine::masterName(), ds);
    const PreparedReport r = e.prepare();
    const auto& items = r.pages[0].items;
    QCOMPARE(items.size(), 4);
    // The short name keeps the band height of 6.
    QCOMPARE(items[0].rect.height(), 6.0);
    // The long name needs more than two lines.
    QVERIFY(items[2].rect.height() > 12);
    // The neighbour stretches with the row so frames line up.
    QCOMPARE(items[3].rect.height(), items[2].rect.height());
}

// Two detail rows fit on one page, so exactly one PNG file is written.
void TestReportEngine::exportsText()
{
    ReportEngine e(documentTemplate());
    e.setDataSet(ReportEngine::masterName(), header());
    e.setDataSet(ReportEngine::detailName(), lines(2));
    const PreparedReport r = e.prepare();
    const QString csv = ReportRenderer::toCsv(r);
    // CSV uses semicolons and CRLF line ends; the amount 1.0 prints as "1".
    QVERIFY(csv.contains(QStringLiteral("货品1;1\r\n")));
    const QString html = ReportRenderer::toHtml(r);
    QVERIFY(html.contains(QStringLiteral("单号：CGD20240115001")));
    const QString text = ReportRenderer::toText(r);
    // Plain text starts with the page header line.
    QVERIFY(text.startsWith(QStringLiteral("单号：CGD20240115001\n")));
    QTemporaryDir dir;
    QStringList files;
    // Writes one file per page at 72 dpi and returns the file names.
    QVERIFY(ReportRenderer::exportPng(r, dir.filePath(QStringLiteral("p.png")), 72, &files));
    QCOMPARE(files.size(), 1);
    QImage img(files.first());
    // 200 mm at 72 dpi is 200 * 72 / 25.4 pixels, rounded.
    QCOMPARE(img.width(), qRound(200 * 72 / 25.4));
}

// Prints 7 lines, which makes 2 pages, to a PDF through QPrinter.
void TestReportEngine::printsThroughPrinter()
{
    ReportEngine e(documentTemplate());
    e.setDataSet(ReportEngine::masterName(), header());
    e.setDataSet(ReportEngine::detailName(), lines(7));
    const PreparedReport r = e.prepare();
    QTemporaryDir dir;
    // The PDF output format writes to a file and needs no physical printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QString error;
    // The error text is shown if printing fails.
    QVERIFY2(ReportRenderer::print(r, printer, &error), qPrintable(error));
    QFile f(printer.outputFileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // "/Type /Pages" contains "/Type /Page", so its count is taken off to leave only the page
    // objects.
    QCOMPARE(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), qsizetype(2));
}

// Covers one page, a page count across several pages, and rows whose height must be measured.
void TestReportEngine::preparedOnWorkerIsTheSame_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<bool>("stretch");
    QTest::newRow("one page") << 3 << false;
    QTest::newRow("pages and page count") << 23 << false;
    QTest::newRow("wrapped lines measured") << 23 << true;
}

// Laid out on a worker (fonts measured off the window's thread), the pages are
// those of the window's thread, and the progress ends at the rows gone through.
void TestReportEngine::preparedOnWorkerIsTheSame()
{
    // A stretched, narrow name makes the layout measure fonts, which the worker has to do the same
    // way.
    QFETCH(int, lineCount);
    QFETCH(bool, stretch);
    ReportTemplate t = documentTemplate();
    if (stretch) {
        ReportObject& name = t.bands[1].objects[0];
        // 8 wide forces the longer names to wrap.
        name.geometry.setWidth(8);
        name.wordWrap = true;
        name.stretch = true;
    }
    ReportEngine e(t);
    e.setDataSet(ReportEngine::masterName(), header());
    ReportDataSet ds = lines(lineCount);
    e.setDataSet(ReportEngine::detailName(), ds);
    // layoutRows is the number of rows the layout goes through once: the detail lines.
    QCOMPARE(e.layoutRows(), qint64(lineCount));
    // The reference result, prepared on this thread.
    const PreparedReport here = e.prepare();

    // startLocal runs the callable away from this thread and reports progress and the result
    // through signals.
    BackgroundTask task;
    PreparedReport there;
    // Starts as true so the test can see prepare reset it to false when it finishes without being
    // cancelled.
    bool cancelled = true;
    qint64 lastDone = -1, lastTotal = -1;
    TaskOutcome::Status status = TaskOutcome::Cancelled;
    bool over = false;
    // Keeps the latest progress values, which must end at the total.
    connect(&task, &BackgroundTask::progress, this, [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
    });
    connect(&task, &BackgroundTask::finished, this, [&](const TaskOutcome& o) {
        status = o.status;
        over = true;
    });
    // Captures by reference, so e and there must outlive the task; the test waits for it to finish
    // below.
    task.startLocal([&e, &there, &cancelled](TaskControl&) { there = e.prepare(&cancelled); });
    // Runs the event loop until finished arrives, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(over, 30000);
    QCOMPARE(int(status), int(TaskOutcome::Finished));
    // prepare left the flag false.
    QVERIFY(!cancelled);
    // The template prints the page count: two runs over every line.
    QCOMPARE(lastTotal, 2 * e.layoutRows());
    QCOMPARE(lastDone, lastTotal);
    // The worker's pages must match this thread's exactly, down to item rectangles.
    QCOMPARE(there.pageCount(), here.pageCount());
    QCOMPARE(there.errors, here.errors);
    for (int p = 0; p < here.pageCount(); ++p) {
        QCOMPARE(there.pageTexts(p), here.pageTexts(p));
        QCOMPARE(there.pages[p].items.size(), here.pages[p].items.size());
        for (int i = 0; i < here.pages[p].items.size(); ++i)
            QCOMPARE(there.pages[p].items[i].rect, here.pages[p].items[i].rect);
    }
    // In the stretch case at least one name row must be taller than the band's 6.
    if (stretch) {
        bool grew = false;
        for (const auto& page : there.pages)
            for (const auto& it : page.items)
                grew = grew || (it.object.name == QLatin1String("Name") && it.rect.height() > 6.5);
        QVERIFY(grew);
    }
}

// Cancels a long layout on its first progress report and checks that it returns no pages.
void TestReportEngine::cancelledPrepareGivesNoPages()
{
    ReportEngine e(documentTemplate());
    e.setDataSet(ReportEngine::masterName(), header());
    // 100000 lines keep the layout busy long enough to be cancelled before it ends.
    e.setDataSet(ReportEngine::detailName(), lines(100000));
    BackgroundTask task;
    PreparedReport there;
    // Starts with one page, so a result with no pages shows prepare replaced it.
    there.pages.append(PreparedPage());
    bool cancelled = false;
    TaskOutcome::Status status = TaskOutcome::Finished;
    bool over = false;
    // Cancelled as soon as the layout reports that it has begun.
    connect(&task, &BackgroundTask::progress, &task, &BackgroundTask::cancel);
    // Records the outcome; status should be Cancelled.
    connect(&task, &BackgroundTask::finished, this, [&](const TaskOutcome& o) {
        status = o.status;
        over = true;
    });
    // prepare writes there and cancelled on the worker.
    task.startLocal([&e, &there, &cancelled](TaskControl&) { there = e.prepare(&cancelled); });
    // Runs the event loop until finished arrives, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(over, 30000);
    QCOMPARE(int(status), int(TaskOutcome::Cancelled));
    // Waits until the worker has fully stopped before its results are read.
    BackgroundTask::waitForAll();
    // prepare reports that it was cancelled.
    QVERIFY(cancelled);
    QCOMPARE(there.pageCount(), 0);
    // Off a worker nothing cancels it: the whole report.
    e.setDataSet(ReportEngine::detailName(), lines(50));
    // Starts as true, to see prepare clear it.
    bool onHere = true;
    // 50 lines at PageMaxRow 5 give 10 pages.
    QCOMPARE(e.prepare(&onHere).pageCount(), 10);
    QVERIFY(!onHere);
}

// Generates main(); QGuiApplication and QPrinter need the application object it creates.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
