/*
 * Tests GridPrinter, which turns an item model and a list of print columns into a report template
 * and prepared pages. Some tests read the prepared pages directly through
 * GridPrinter::engine(...).prepare(). titleHeaderAndFooter goes through GridPrinter::print
 * instead, which hands the engine to the ReportPresenter instance; GridRecordingPresenter takes
 * that role and keeps what it prepares. Most checks find printed items by object name prefix
 * ("TitleLine", "Title", "Upper", "Cell", "Footer", "FooterRight"), so the naming scheme
 * GridPrinter gives its objects is part of what is tested. The clock is pinned in initTestCase so
 * the printed-date footer is predictable.
 */
#include "app/clock.h"
#include "print/gridprinter.h"
#include "print/reportfonts.h"
#include "print/reportpresenter.h"

#include "print/reportrenderer.h"

#include <QDir>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Stands in for the interactive presenter so GridPrinter::print can be checked without a window.
// It must stay alive for the whole print call, because it is registered only between its
// constructor and destructor.
class GridRecordingPresenter : public ReportPresenter
{
public:
    GridRecordingPresenter() { ReportPresenter::setInstance(this); }
    ~GridRecordingPresenter() override { ReportPresenter::setInstance(nullptr); }
    // Prepares the engine at the moment preview is asked for and keeps the result, so a test can
    // count previews and inspect the pages.
    void preview(const ReportEngine& engine) override { shown << engine.prepare(); }
    void design(const ReportEngine&, const QString&) override { }
    QList<PreparedReport> shown;
};

// Builds a model of rows by 4 columns that the caller owns; gridColumns prints only model columns
// 0, 2 and 3, so column 1 should never appear.
QStandardItemModel* gridModel(int rows)
{
    auto* m = new QStandardItemModel(rows, 4);
    for (int r = 0; r < rows; ++r) {
        // Zero-pads the number to three digits, so row 0 gives "HP001"; twoTitleRowsInPdf searches
        // for that text to find the first data row.
        m->setItem(r, 0, new QStandardItem(QStringLiteral("HP%1").arg(r + 1, 3, 10, QLatin1Char('0'))));
        m->setItem(r, 1, new QStandardItem(QStringLiteral("隐藏列")));
        // Row 0 holds text shaped like a report field expression, to show that cell text is
        // printed as it is and not evaluated.
        m->setItem(r, 2, new QStandardItem(r == 0 ? QStringLiteral("名称 [frxDM.C0] 原样") : QStringLiteral("货品")));
        // Quantities run "1.00" to "N.00", so the last of 10 rows prints "10.00".
        m->setItem(r, 3, new QStandardItem(QStringLiteral("%1.00").arg(r + 1)));
    }
    return m;
}

// Each entry gives model column, title, width, alignment and the column's footer text; the widths
// add up to 300, which titleHeaderAndFooter uses to check proportions.
QList<GridPrintColumn> gridColumns()
{
    return {{0, QStringLiteral("货品编号"), 80, Qt::AlignLeft, QStringLiteral("合    计")},
        {2, QStringLiteral("货品名称"), 160, Qt::AlignLeft, QString()},
        {3, QStringLiteral("数量"), 60, Qt::AlignRight, QStringLiteral("55.00")}};
}

// Stock movement columns: two over both title rows, a pair under "期初结存" and one
// column alone under "期末结存".
QList<GridPrintColumn> twoRowColumns()
{
    // Builds a column with an upper title; adjacent columns that share the same upper title are
    // expected to sit under one upper cell. Model column 3 is printed three times under different
    // titles.
    auto c = [](int model, const char* title, const char* upper, double width) {
        GridPrintColumn g;
        g.modelColumn = model;
        g.title = QString::fromUtf8(title);
        g.upperTitle = QString::fromUtf8(upper);
        g.width = width;
        return g;
    };
    return {c(0, "货品编号", "", 80), c(3, "数量", "期初结存", 60), c(3, "金额", "期初结存", 80),
        c(3, "数量", "期末结存", 60), c(2, "货品名称", "", 120)};
}

// Returns the rectangle of the first item with exactly this name, or an empty rectangle if none
// matches.
QRectF gridRect(const PreparedPage& page, const QString& name)
{
    for (const auto& it : page.items)
        if (it.object.name == name)
            return it.rect;
    return {};
}

// Matches by prefix, so "Title" also picks up the "TitleLine" items on the first page and "Footer"
// also picks up "FooterRight"; callers slice the list with mid() to skip those.
QStringList gridTexts(const PreparedPage& page, const QString& prefix)
{
    QStringList out;
    for (const auto& it : page.items)
        if (it.object.name.startsWith(prefix))
            out << it.text;
    return out;
}
} // namespace

class TestGridPrinter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Font substitutions are installed once so text measurement, and therefore row heights, is
        // the same on every run.
        ReportFonts::installSubstitutions();
        // Fixes the date that the "date" footer key prints, giving "打印日期：2024年03月09日" in the
        // footer checks.
        Clock::setFixedDate(QDate(2024, 3, 9));
    }
    // A null date lifts the fixed date, so later code sees the real clock again.
    void cleanupTestCase() { Clock::setFixedDate(QDate()); }
    void titleHeaderAndFooter();
    void footerKey_data();
    void footerKey();
    void fittingModes();
    void manyRowsRepeatColumnTitles();
    void emptyDatesPrintEmpty();
    void oneTitleRowAsBefore();
    void twoTitleRows_data();
    void twoTitleRows();
    void twoTitleRowsInPdf();
};

void TestGridPrinter::titleHeaderAndFooter()
{
    // The model is owned here because gridModel returns a bare pointer.
    std::unique_ptr<QStandardItemModel> model(gridModel(10));
    // Constructed before the print call so that GridPrinter::print finds it as the current
    // presenter.
    GridRecordingPresenter presenter;
    // Fitting 0, footer key "date" and a header text, so the page gets a title, a page header and
    // a page footer.
    QVERIFY(GridPrinter::print(*model, gridColumns(), QStringLiteral("仓库入库查询列表"), 0, QStringLiteral("date"),
        QStringLiteral("统计日期：自 启用系统 至 记帐最后一天")));
    // One print call must reach the presenter exactly once.
    QCOMPARE(presenter.shown.size(), 1);
    const PreparedReport& r = presenter.shown.first();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(r.pageCount(), 1);
    const PreparedPage& page = r.pages.first();
    // Three title lines: empty, the title, empty.
    QCOMPARE(gridTexts(page, QStringLiteral("TitleLine")),
        (QStringList {QString(), QStringLiteral("仓库入库查询列表"), QString()}));
    // A non-blank header text shows up as a single left-aligned page header item.
    QCOMPARE(gridTexts(page, QStringLiteral("HeaderLeft")),
        QStringList {QStringLiteral("统计日期：自 启用系统 至 记帐最后一天")});
    QCOMPARE(gridTexts(page, QStringLiteral("FooterRight")), QStringList {QStringLiteral("打印日期：2024年03月09日")});
    // The first three "Title" matches on page 1 are the TitleLine items, so mid(3) leaves only the
    // column titles.
    QCOMPARE(gridTexts(page, QStringLiteral("Title")).mid(3),
        (QStringList {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("数量")}));
    const QStringList cells = gridTexts(page, QStringLiteral("Cell"));
    // 10 rows times the 3 printed columns gives 30 cells.
    QCOMPARE(cells.size(), 30); // the hidden column is not printed
    // Cell text is data, never an expression.
    QCOMPARE(cells[1], QStringLiteral("名称 [frxDM.C0] 原样"));
    // The last cell is the last row's quantity column.
    QCOMPARE(cells[29], QStringLiteral("10.00"));
    // The column footers come first among the "Footer" matches, before FooterRight; the middle
    // column has no footer text and prints empty.
    QCOMPARE(gridTexts(page, QStringLiteral("Footer")).mid(0, 3),
        (QStringList {QStringLiteral("合    计"), QString(), QStringLiteral("55.00")}));
    // The columns fill the width between the margins in the grid's proportions.
    double left = 1e9, right = 0, first = 0;
    // Only cells whose top lies above 60 are scanned; their outer edges must reach both margins.
    for (const auto& it : page.items)
        if (it.object.name.startsWith(QLatin1String("Cell")) && it.rect.top() < 60) {
            left = qMin(left, it.rect.left());
            right = qMax(right, it.rect.right());
            if (it.object.name == QLatin1String("Cell1"))
                first = it.rect.width();
        }
    QCOMPARE(left, r.page.marginLeft);
    QVERIFY(qAbs(right - (r.page.width() - r.page.marginRight)) < 0.01);
    // The first column is 80 of the 300 width units, so its printed width is contentWidth * 80 /
    // 300.
    QVERIFY(qAbs(first - r.page.contentWidth() * 80 / 300) < 0.01);
}

// A blank key drops the page footer, and a header that is empty or only whitespace drops the page
// header.
void TestGridPrinter::footerKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("hasFooter");
    QTest::addColumn<bool>("hasHeader");
    QTest::newRow("date") << "date"
                          << "" << true << false;
    QTest::newRow("own text") << "仓库管理部"
                              << " " << true << false;
    QTest::newRow("blank") << "  "
                           << "页眉" << false << true;
}

// Checks which bands buildTemplate creates for each key and header, and what footerText returns
// for the key.
void TestGridPrinter::footerKey()
{
    QFETCH(QString, key);
    QFETCH(QString, header);
    QFETCH(bool, hasFooter);
    QFETCH(bool, hasHeader);
    // Band presence is checked on the template alone, without any model or prepared pages.
    const ReportTemplate t = GridPrinter::buildTemplate(gridColumns(), QStringLiteral("T"), 0, key, header);
    QCOMPARE(t.findBand(ReportBand::PageFooter) != nullptr, hasFooter);
    QCOMPARE(t.findBand(ReportBand::PageHeader) != nullptr, hasHeader);
    // The "date" key expands to the fixed date; any other non-blank key is printed verbatim, and a
    // blank key gives a null string.
    if (key == QLatin1String("date"))
        QCOMPARE(GridPrinter::footerText(key), QStringLiteral("打印日期：2024年03月09日"));
    else
        QCOMPARE(GridPrinter::footerText(key), key.trimmed().isEmpty() ? QString() : key);
}

// Compares row heights of one long name under the two fitting modes.
void TestGridPrinter::fittingModes()
{
    std::unique_ptr<QStandardItemModel> model(gridModel(1));
    // The name is long enough to wrap onto several lines in the 160-unit name column.
    model->setItem(0, 2,
        new QStandardItem(
            QStringLiteral("一个非常非常长的货品名称，一行放不下，需要在格子里折成好几行才可以完整地显示出来，再长一点"
                           "再长一点，还要更长一些才能折成三行以上的文字内容，这样行高一定会超过十毫米")));
    // Returns the height of the first column's cell on the first page; that cell's height is the
    // row height.
    auto heightOf = [&](int fitting) {
        const PreparedReport r
            = GridPrinter::engine(*model, gridColumns(), QStringLiteral("T"), fitting, QString(), QString()).prepare();
        double h = 0;
        for (const auto& it : r.pages[0].items)
            if (it.object.name == QLatin1String("Cell1"))
                h = it.rect.height();
        return h;
    };
    // Fitting 0 stretches the row to its content; fitting 1 keeps one line.
    QVERIFY(heightOf(0) > 10);
    // With fitting 1 the row keeps the fixed single-line height of 6.
    QCOMPARE(heightOf(1), 6.0);
}

void TestGridPrinter::manyRowsRepeatColumnTitles()
{
    // 100 rows at fitting 1 cannot fit on one page, so the titles must repeat.
    std::unique_ptr<QStandardItemModel> model(gridModel(100));
    const PreparedReport r = GridPrinter::engine(
        *model, gridColumns(), QStringLiteral("T"), 1, QStringLiteral("date"), QStringLiteral("H"))
                                 .prepare();
    QVERIFY(r.pageCount() >= 2);
    int rows = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        // Every page carries the first column title exactly once.
        QCOMPARE(gridTexts(r.pages[p], QStringLiteral("Title1")), QStringList {QStringLiteral("货品编号")});
        // The printed-date footer appears once on each page.
        QCOMPARE(gridTexts(r.pages[p], QStringLiteral("FooterRight")).size(), 1);
        // The three title lines belong to the first page only.
        QCOMPARE(gridTexts(r.pages[p], QStringLiteral("TitleLine")).size(), p == 0 ? 3 : 0);
        // Each row has exactly one Cell1, so summing them over pages counts printed rows.
        rows += int(gridTexts(r.pages[p], QStringLiteral("Cell1")).size());
    }
    // Every model row is printed once, and no row is lost or repeated at a page break.
    QCOMPARE(rows, 100);
}

// Whatever a model hands over for the empty date, the printed cell is empty; a text
// that only begins with a date is printed as it is.
void TestGridPrinter::emptyDatesPrintEmpty()
{
    // The second column holds a string form and a QDateTime form of the same empty date, a real
    // date, and text that only begins with the empty date.
    QStandardItemModel model(4, 2);
    const QVariant dates[] = {QStringLiteral("1900-08-14 00:00:00"), QDateTime(QDate(1900, 8, 14), QTime(0, 0)),
        QStringLiteral("2024-05-01"), QStringLiteral("1900-08-14 到货")};
    for (int r = 0; r < 4; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("HP%1").arg(r + 1)));
        auto* item = new QStandardItem;
        // The value is stored under DisplayRole, as a QVariant of its own type, so the printer
        // sees the raw string or QDateTime.
        item->setData(dates[r], Qt::DisplayRole);
        model.setItem(r, 1, item);
    }
    const QList<GridPrintColumn> columns {{0, QStringLiteral("货品编号"), 80, Qt::AlignLeft, QString()},
        {1, QStringLiteral("日期"), 80, Qt::AlignLeft, QString()}};
    const PreparedReport r
        = GridPrinter::engine(model, columns, QStringLiteral("T"), 0, QString(), QString()).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // Cell2 is the date column: the first two print empty, the last two print unchanged.
    QCOMPARE(gridTexts(r.pages[0], QStringLiteral("Cell2")),
        (QStringList {QString(), QString(), QStringLiteral("2024-05-01"), QStringLiteral("1900-08-14 到货")}));
}

// Columns without upper titles keep the one title row they always had.
void TestGridPrinter::oneTitleRowAsBefore()
{
    // None of gridColumns has an upper title.
    const ReportTemplate t = GridPrinter::buildTemplate(gridColumns(), QStringLiteral("T"), 0, QString(), QString());
    const ReportBand* head = t.findBand(ReportBand::DataHeader);
    QVERIFY(head);
    // A single title row is 7 high, and each title fills it from the top.
    QCOMPARE(head->height, 7.0);
    // There is one title object per printed column and no Upper objects.
    QCOMPARE(head->objects.size(), 3);
    for (const auto& o : head->objects) {
        QVERIFY(o.name.startsWith(QLatin1String("Title")));
        QCOMPARE(o.geometry.top(), 0.0);
        QCOMPARE(o.geometry.height(), 7.0);
    }
}

// Covers both fitting modes and a long value title that forces the lower title row to wrap.
void TestGridPrinter::twoTitleRows_data()
{
    QTest::addColumn<int>("fitting");
    QTest::addColumn<QString>("valueTitle");
    // "金额" is two characters and fits on one line.
    QTest::newRow("fit, rows grow") << 0 << QStringLiteral("金额");
    QTest::newRow("fit by widths") << 1 << QStringLiteral("金额");
    // The title row grows under the upper cell; the upper cell keeps its height.
    QTest::newRow("long title grows") << 0 << QStringLiteral("按移动加权平均成本计算的期初结存金额（含税）");
}

// On every page: the upper cells over their groups in the first title row, the
// titles under them in the second, the others over both; the data below.
void TestGridPrinter::twoTitleRows()
{
    QFETCH(int, fitting);
    QFETCH(QString, valueTitle);
    // 100 rows make sure the title rows are checked on a second page as well.
    std::unique_ptr<QStandardItemModel> model(gridModel(100));
    QList<GridPrintColumn> columns = twoRowColumns();
    // Only the title of the column under "期初结存" changes between rows.
    columns[2].title = valueTitle;
    const PreparedReport r = GridPrinter::engine(
        *model, columns, QStringLiteral("仓库本期发生汇总表"), fitting, QStringLiteral("date"), QString())
                                 .prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // At least two pages, so the repeated two-row header is checked after a page break.
    QVERIFY(r.pageCount() >= 2);
    for (int p = 0; p < r.pageCount(); ++p) {
        const PreparedPage& page = r.pages[p];
        // Both upper titles appear once on each page, in column order.
        QCOMPARE(gridTexts(page, QStringLiteral("Upper")),
            (QStringList {QStringLiteral("期初结存"), QStringLiteral("期末结存")}));
        // The three TitleLine items match "Title" only on the first page, hence the offset there.
        QCOMPARE(gridTexts(page, QStringLiteral("Title")).mid(p == 0 ? 3 : 0),
            (QStringList {QStringLiteral("货品编号"), QStringLiteral("数量"), valueTitle, QStringLiteral("数量"),
                QStringLiteral("货品名称")}));
        // Title1 to Title5 follow the column order of twoRowColumns.
        const QRectF t1 = gridRect(page, QStringLiteral("Title1")), t2 = gridRect(page, QStringLiteral("Title2")),
                     t3 = gridRect(page, QStringLiteral("Title3")), t4 = gridRect(page, QStringLiteral("Title4")),
                     t5 = gridRect(page, QStringLiteral("Title5"));
        const QRectF u1 = gridRect(page, QStringLiteral("Upper1")), u2 = gridRect(page, QStringLiteral("Upper2"));
        // 期初结存 over 数量 and 金额, 期末结存 over its one column.
        QCOMPARE(u1.left(), t2.left());
        QVERIFY(qAbs(u1.right() - t3.right()) < 0.001);
        QCOMPARE(u2.left(), t4.left());
        QVERIFY(qAbs(u2.right() - t4.right()) < 0.001);
        // Both upper cells start at the top of the header and keep a fixed height of 6.
        for (const QRectF& u : {u1, u2}) {
            QCOMPARE(u.top(), t1.top());
            QCOMPARE(u.height(), 6.0);
        }
        // Titles under an upper cell start where it ends and end with the full header.
        for (const QRectF& t : {t2, t3, t4}) {
            QCOMPARE(t.top(), u1.bottom());
            QCOMPARE(t.bottom(), t1.bottom());
        }
        // Titles without an upper one take both rows.
        QCOMPARE(t5.top(), t1.top());
        QCOMPARE(t5.bottom(), t1.bottom());
        // Only the long title is longer than two characters; there the header grows past 13,
        // otherwise it is 6 upper plus 7 lower.
        if (valueTitle.size() > 2)
            QVERIFY(t1.height() > 13.0);
        else
            QCOMPARE(t1.height(), 13.0);
        // The first row starts under the titles.
        for (const auto& it : page.items)
            if (it.object.name.startsWith(QLatin1String("Cell")))
                QVERIFY(it.rect.top() >= t1.bottom() - 0.001);
    }
}

// The same in a PDF, as a person reads it: each upper title above the titles under it.
void TestGridPrinter::twoTitleRowsInPdf()
{
    // pdftotext with -layout keeps text positions, so a title printed higher on the page comes out
    // on an earlier line.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        QSKIP("pdftotext is not installed");
    std::unique_ptr<QStandardItemModel> model(gridModel(3));
    // Fitting 1 with three rows, so everything lands on one page.
    const PreparedReport r
        = GridPrinter::engine(*model, twoRowColumns(), QStringLiteral("仓库本期发生汇总表"), 1, QString(), QString())
              .prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QString error;
    // Writes the prepared report to a PDF in the temporary directory, which is removed when the
    // test ends.
    QVERIFY2(ReportRenderer::exportPdf(r, pdf, &error), qPrintable(error));
    // When the environment variable names a directory, a copy of the PDF is kept there to look at.
    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("grid-two-title-rows.pdf")));
    QProcess p;
    // "-" sends the extracted text to standard output, read back below.
    p.start(
        tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waits at most 30 seconds for the tool.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Returns the index of the first line containing the text, or -1.
    auto lineOf = [&lines](const QString& text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    };
    const int upper = lineOf(QStringLiteral("期初结存"));
    const int lower = lineOf(QStringLiteral("金额"));
    // Prints the whole extracted text if the upper title is missing or not above the value title.
    QVERIFY2(upper >= 0 && lower > upper, qPrintable(lines.join(QLatin1Char('\n'))));
    // Both upper titles share one line.
    QVERIFY(lines[upper].contains(QStringLiteral("期末结存")));
    // Both "数量" columns sit on the lower title line, and none on the upper line.
    QCOMPARE(lines[lower].count(QStringLiteral("数量")), 2);
    QVERIFY(!lines[upper].contains(QStringLiteral("数量")));
    // The first data row comes after both title rows.
    QVERIFY(lineOf(QStringLiteral("HP001")) > lower);
}

// Generates main(), which creates the application object the tests need.
QTEST_MAIN(TestGridPrinter)
#include "tst_gridprinter.moc"
