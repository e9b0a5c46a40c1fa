// kelmora-test: pg
#include "app/appcontext.h"
#include "app/application.h"
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/gridformat.h"
#include "data/gridservices.h"
#include "documents/dlggoodxz.h"
#include "reportpresenter.h"
#include "reports/frmjingyingtotaltj.h"
#include "reports/reportframe.h"
#include "reports/reportregistry.h"
#include "reports/saleschartview.h"
#include "support/preparedpresenter.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#ifdef KELMORA_HAVE_CHARTS
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#endif

namespace {
// The smallest screen the program supports, less a task bar and the main
// window's title bar: what a maximised main window has inside.
const QSize kSmallScreen(1366, 768);
// Works out to 1366x698; tests that pass no size open the main window at this size, so their
// checks hold on the smallest supported screen.
const QSize kMainClient(1366, 768 - 40 - 30);

// For a person to look at: saved only when KELMORA_SHOTS names a folder.
void fitShot(QWidget* w, const QString& name)
{
    // Nothing is saved and nothing fails when the variable is unset, so ordinary runs never write
    // pictures.
    const QString folder = qEnvironmentVariable("KELMORA_SHOTS");
    if (folder.isEmpty() || !w)
        return;
    // mkpath creates any missing parent folders and does nothing if the folder already exists.
    QDir().mkpath(folder);
    // QVERIFY in a helper returns only from the helper; a failed save is still recorded against
    // the calling test, which then carries on.
    QVERIFY(w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

// The main window at the given size (the small screen's unless told) with one
// report window opened through its action and maximised in the MDI area.
struct FitHost
{
    // Declared first so it is destroyed last; window and sub point into its MDI area and are not
    // owned here.
    TFrmMain main;
    QWidget* window = nullptr;
    QMdiSubWindow* sub = nullptr;

    // Returns false when the window never appears, the action is refused, or no sub-window became
    // active; callers wrap the call in QVERIFY.
    bool open(int action, const QSize& size = kMainClient)
    {
        main.SetLimits();
        main.setGeometry(QRect(QPoint(0, 0), size));
        main.show();
        // Waiting for exposure first means the action runs against a main window that already has
        // its real geometry.
        if (!QTest::qWaitForWindowExposed(&main) || !main.runAction(action))
            return false;
        // Taking the active sub-window relies on the action having just opened and activated its
        // window.
        sub = main.mdiArea()->activeSubWindow();
        if (!sub)
            return false;
        window = sub->widget();
        sub->showMaximized();
        // Lets the maximised layout settle so callers measure final sizes rather than the sizes
        // before maximising.
        QApplication::processEvents();
        return window != nullptr;
    }
};

// The part of a widget that is on screen, its ancestors' edges cutting it, in
// its own coordinates.
QRect fitVisiblePart(const QWidget* w)
{
    // Starts from the widget's full size; each step up moves the rectangle into the parent's
    // coordinates and clips it to the parent.
    QRect r(QPoint(0, 0), w->size());
    // Stops at a top-level window or a parentless widget. Example: a 100x20 widget at x=250 in a
    // 300-wide parent becomes (250,0) 50x20, so only half of it counts as shown.
    for (const QWidget* cur = w; cur->parentWidget() && !cur->isWindow(); cur = cur->parentWidget())
        r = r.translated(cur->pos()) & cur->parentWidget()->rect();
    // Back into the widget's own coordinates: only the size matters to the callers.
    return r;
}

// True only when no ancestor edge cuts the widget. A hidden widget fails even at full size.
bool fitWhollyShown(const QWidget* w)
{
    return w->isVisible() && fitVisiblePart(w).size() == w->size();
}

// The texts the chart's scene shows (axis labels, legend, title), visible ones only.
QStringList fitSceneTexts(QGraphicsItem* root)
{
    QStringList out;
    const QList<QGraphicsItem*> children = root->childItems();
    for (QGraphicsItem* item : children) {
        // Skipping before recursing also drops every child of a hidden item, so texts under a
        // hidden legend marker are not counted.
        if (!item->isVisible())
            continue;
        // Only QGraphicsTextItem texts are collected; QGraphicsSimpleTextItem texts are not. The
        // root's own text is never added, only its descendants'.
        if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(item))
            out << t->toPlainText();
        // Depth-first: each item's text comes before the texts of its children.
        out << fitSceneTexts(item);
    }
    return out;
}

// A sales issue of one line to a client, dated in the demo data's months.
void fitSale(Connection& c, const QString& code, const QString& client, const QDate& day, double amount)
{
    // The header and the line share the same code, and :d is bound once for both date columns. If
    // this insert fails, the helper returns before the line is inserted.
    QVERIFY2(
        c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date,"
                              "F_CheckFlag,F_OldCode) values(:c,-2,-1,'总仓库',:cl,:d,:d,0,:c)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("cl"), client}, {QStringLiteral("d"), Dates::sqlDate(day)}}),
        qPrintable(c.errorString()));
    // Quantity is 1, so price and total are both the amount; cost is 0.6 of it, so 120 gives a
    // cost of 72.
    QVERIFY2(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Unit,F_Amount,F_Price,"
                                   "F_TotalPrice,F_CBprice,F_flag) values(:c,'HP0001','矿泉水','箱',1,:a,:a,:cb,0)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("a"), amount}, {QStringLiteral("cb"), amount * 0.6}}),
        qPrintable(c.errorString()));
}

// A chart result of n buckets, one a day, with amounts that rise and fall.
ReportResult fitChartResult(int n)
{
    // Only the field names are set on each column; the chart is expected to find its data by these
    // names alone.
    ReportResult r;
    for (const char* f : {"F_MakeDate", "F_totalprice", "F_CBprice", "F_LRprice", "F_Rate"}) {
        ReportColumn c;
        c.field = QString::fromLatin1(f);
        r.columns << c;
    }
    // 2024 has 366 days, so even 365 buckets end on 2024-12-30; every date label then starts with
    // "2024-", which is what the date check filters on.
    const QDate first(2024, 1, 1);
    for (int i = 0; i < n; ++i) {
        // Always positive, between 100 and 2150. Example: i=1 gives 1000 + 900*sin(0.7) + 37.5,
        // about 1617.3. The costs are 0.6 of sales, the profit 0.4, and the rate a constant 40.
        const double sales = 1000 + 900 * std::sin(i * 0.7) + (i % 5) * 37.5;
        r.rows << QVariantList {first.addDays(i), sales, sales * 0.6, sales * 0.4, 40.0};
    }
    return r;
}
} // namespace

// Tests that report windows fit the small screen: every group and box shown whole, chart texts
// neither cut nor overlapping, documents placed over their opener, and column widths that suit the
// data and survive a saved layout.
class TestReportFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void businessSummaryShowsEveryGroup_data();
    void businessSummaryShowsEveryGroup();
    void businessSummaryFailureShowsTheDatabasesWords();
    void salesChartTakesAUsableShare();
    void salesChartTextsStayWhole_data();
    void salesChartTextsStayWhole();
    void cancelledGoodsPickerEmptiesTheBox_data();
    void cancelledGoodsPickerEmptiesTheBox();
    void profitFormatTwoTitledByGroupingOneLineRows();
    void documentOpensOverItsQueryWindow_data();
    void documentOpensOverItsQueryWindow();
    void typicalValuesAreShownWhole();
    void savedLayoutKeepsItsWidths();
    void screenshots();

private:
    std::unique_ptr<TestDatabase> m_db;
};

// Runs once. Every test then works against the same demo data and the same application context.
void TestReportFit::initTestCase()
{
    // The program's own fonts: the fit depends on them.
    KelmoraApplication::setup(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    // Clears any presenter left from before, so reports here go to whatever the program does
    // without one unless a test installs its own.
    ReportPresenter::setInstance(nullptr);
    // One demo database for all: the tests add to it at most, and put back what they break.
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
    // The windows act for the fixture's operator, on its database.
    AppContext::build(m_db->dataModule(), Session::current(), SysOptions::current());
}

void TestReportFit::cleanupTestCase()
{
    m_db.reset();
}

// Each test starts from default options and a freshly loaded session. The context built in
// initTestCase was given these same current objects, which are refilled here rather than rebuilt.
void TestReportFit::init()
{
    SysOptions::current() = SysOptions();
    // The test fails at once if the operator "000" cannot be loaded from the demo database.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
}

void TestReportFit::cleanup()
{
    Session::current() = Session();
}

// The second row gives the main window 1024x530, too short for every group at once; scrolling to
// each group is then allowed, but no group may be squeezed.
void TestReportFit::businessSummaryShowsEveryGroup_data()
{
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<bool>("withoutScrolling");
    QTest::newRow("1366x768") << kMainClient << true;
    // Smaller still: every group can be scrolled to, none is squeezed.
    QTest::newRow("1024x600") << QSize(1024, 600 - 70) << false;
}

// The same checks run at both sizes; the row only decides whether the scroll area must bring each
// group into view first.
void TestReportFit::businessSummaryShowsEveryGroup()
{
    QFETCH(QSize, mainSize);
    QFETCH(bool, withoutScrolling);
    FitHost host;
    QVERIFY(host.open(708, mainSize));
    auto* w = qobject_cast<TfrmJingYingTotalTJ*>(host.window);
    QVERIFY(w);
    QVERIFY(w->tbQueryClick());
    QApplication::processEvents();
    fitShot(&host.main, QStringLiteral("fit-708-%1").arg(mainSize.width()));
    // findChildren searches recursively, so nested group boxes would also be counted; exactly four
    // are expected.
    const QList<QGroupBox*> groups = w->findChildren<QGroupBox*>();
    QCOMPARE(groups.size(), 4);
    auto* scroll = w->findChild<QScrollArea*>();
    for (QGroupBox* g : groups) {
        if (!withoutScrolling) {
            QVERIFY(scroll);
            // With zero margins the group is scrolled just far enough to be inside the viewport,
            // so the whole-shown check tests fit rather than scroll padding.
            scroll->ensureWidgetVisible(g, 0, 0);
            QApplication::processEvents();
        }
        QVERIFY2(fitWhollyShown(g), qPrintable(g->title()));
        // Each box at its readable height, each label with its whole text.
        for (QLineEdit* box : g->findChildren<QLineEdit*>()) {
            // A line edit below its minimum size hint would cut its figures even when the edit is
            // fully on screen.
            QVERIFY2(box->height() >= box->minimumSizeHint().height(), qPrintable(box->objectName()));
            QVERIFY2(fitWhollyShown(box), qPrintable(box->objectName()));
        }
        for (QLabel* label : g->findChildren<QLabel*>())
            QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
    // Proves the query filled the summary, so the size checks above ran on real figures.
    QCOMPARE(w->box(QStringLiteral("ceLR"))->text().isEmpty(), false);
}

// Uses the window alone, without the main window; the scripted messenger counts and records every
// message the query raises.
void TestReportFit::businessSummaryFailureShowsTheDatabasesWords()
{
    ScriptedMessenger messenger;
    TfrmJingYingTotalTJ w;
    QVERIFY(w.tbQueryClick());
    QCOMPARE(messenger.count(), 0);
    const QString sales = w.box(QStringLiteral("rceXS2"))->text();
    QVERIFY(!sales.isEmpty());
    // The lines' table gone: every statement that reads it fails.
    Connection& c = m_db->connection();
    // Renaming rather than dropping lets the table and its rows come back unchanged for the other
    // tests.
    QVERIFY2(c.exec(QStringLiteral("ALTER TABLE DepotD RENAME TO DepotD_away")), qPrintable(c.errorString()));
    // The result is kept and the table restored before any assertion, so a failed check cannot
    // leave the shared database broken.
    const bool ran = w.tbQueryClick();
    QVERIFY2(c.exec(QStringLiteral("ALTER TABLE DepotD_away RENAME TO DepotD")), qPrintable(c.errorString()));
    QVERIFY(!ran);
    // Several statements read the lines' table, yet exactly one error message is expected.
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    const QStringList lines = messenger.lastText().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2, qPrintable(messenger.lastText()));
    // The first line is the fixed text, trailing space included; the second must carry the
    // database's own error naming the table.
    QCOMPARE(lines.first(), QStringLiteral("操作失败，请检查数据连接... "));
    QVERIFY2(lines.at(1).contains(QStringLiteral("depotd"), Qt::CaseInsensitive), qPrintable(messenger.lastText()));
    // The boxes keep the last figures.
    QCOMPARE(w.box(QStringLiteral("rceXS2"))->text(), sales);
}

// Needs the main window at the small size, so the chart and the grid share a maximised report
// window.
void TestReportFit::salesChartTakesAUsableShare()
{
#ifndef KELMORA_HAVE_CHARTS
    QSKIP("built without Qt Charts");
#else
    FitHost host;
    QVERIFY(host.open(707));
    auto* w = qobject_cast<TFrmReportFrame*>(host.window);
    QVERIFY(w);
    QVERIFY(w->tbQueryClick());
    QApplication::processEvents();
    auto* chart = w->findChild<SalesChartView*>();
    QVERIFY(chart);
    // The chart has most of the window's width; the grid keeps its columns whole.
    QVERIFY2(
        chart->width() * 2 >= w->width(), qPrintable(QStringLiteral("%1 of %2").arg(chart->width()).arg(w->width())));
    // The grid's viewport must be at least as wide as all its columns together, so no column needs
    // horizontal scrolling.
    QTableView* view = w->grid()->view();
    QVERIFY2(view->viewport()->width() >= view->horizontalHeader()->length(),
        qPrintable(QStringLiteral("%1 < %2").arg(view->viewport()->width()).arg(view->horizontalHeader()->length())));
    // The chart must also have at least half of the window's height.
    QVERIFY(chart->height() * 2 >= w->height());
    // Dragged as narrow as it goes, the legend still names every series in full.
    auto* splitter = w->findChild<QSplitter*>(QStringLiteral("Splitter1"));
    QVERIFY(splitter);
    // Asks for all the room to go to the first pane; the splitter then leaves the other pane at
    // whatever it allows.
    splitter->setSizes({10000, 0});
    QApplication::processEvents();
    QVERIFY(chart->isVisible());
    // Whatever the splitter left the chart, it must still be at least as wide as its legend
    // reports needing.
    QVERIFY(chart->width() >= chart->legendWidth());
    // Not null-checked: a SalesChartView is expected to hold a QChartView.
    auto* chartView = chart->findChild<QChartView*>();
    // A further pass lets the chart lay out its legend at the new width before the texts are read.
    QApplication::processEvents();
    // The series names must appear in full; an elided name would not match.
    const QStringList legend = fitSceneTexts(chartView->chart()->legend());
    for (const char* name : {"销售金额", "销售成本", "利润金额"})
        QVERIFY2(legend.contains(QString::fromUtf8(name)), qPrintable(legend.join(QLatin1Char('|'))));
#endif
}

// Three, 24 and 365 daily buckets at 760 pixels, and 24 at 420, test crowding both by count and by
// width.
void TestReportFit::salesChartTextsStayWhole_data()
{
    QTest::addColumn<int>("buckets");
    QTest::addColumn<int>("width");
    QTest::newRow("3 buckets") << 3 << 760;
    QTest::newRow("24 buckets") << 24 << 760;
    QTest::newRow("a year of days") << 365 << 760;
    QTest::newRow("24 buckets, narrow") << 24 << 420;
}

// The chart is tested alone at a fixed size, so its labels depend only on the bucket count and the
// width.
void TestReportFit::salesChartTextsStayWhole()
{
#ifndef KELMORA_HAVE_CHARTS
    QSKIP("built without Qt Charts");
#else
    QFETCH(int, buckets);
    QFETCH(int, width);
    SalesChartView chart;
    // The height stays at 460 in every row; only the width varies.
    chart.resize(width, 460);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const ReportResult result = fitChartResult(buckets);
    chart.setResult(result);
    // Several passes let the chart's deferred layouts run before the scene is measured.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QChart* c = chart.findChild<QChartView*>()->chart();
    const QRectF plot = c->plotArea();
    QVERIFY(!plot.isEmpty());
    // fitShot checks the variable too; this only avoids building the file name when no pictures
    // are wanted.
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        fitShot(&chart, QStringLiteral("fit-chart-%1-%2").arg(buckets).arg(width));

    // Dates: whole, each a bucket's, not on top of each other, spread over the axis.
    QStringList dates;
    // The dates are formatted the same way as the axis is expected to write them, so a match
    // proves a label belongs to a bucket.
    for (int r = 0; r < buckets; ++r)
        dates << result.rows[r][0].toDate().toString(QStringLiteral("yyyy-MM-dd"));
    QList<QRectF> dateBoxes;
    const QList<QGraphicsItem*> items = c->scene()->items();
    for (QGraphicsItem* item : items) {
        auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (!t || !t->isVisible() || t->toPlainText().isEmpty())
            continue;
        // Every visible text in the scene, not only the dates, must be shown whole rather than
        // shortened with "...".
        QVERIFY2(!t->toPlainText().endsWith(QStringLiteral("...")), qPrintable(t->toPlainText()));
        // Only texts starting with "2024-" are taken as date labels; the amount labels are checked
        // separately.
        if (t->toPlainText().startsWith(QStringLiteral("2024-"))) {
            QVERIFY2(dates.contains(t->toPlainText()), qPrintable(t->toPlainText()));
            dateBoxes << t->sceneBoundingRect();
        }
    }
    // Fewer buckets than three must each get a date; with more, at least three dates must still be
    // written.
    QVERIFY2(dateBoxes.size() >= qMin(buckets, 3), qPrintable(QString::number(dateBoxes.size())));
    // Each pair is compared once. For 365 buckets only the dates actually shown are compared, so
    // the cost stays small.
    for (int i = 0; i < dateBoxes.size(); ++i)
        for (int j = i + 1; j < dateBoxes.size(); ++j)
            QVERIFY2(
                !dateBoxes[i].intersects(dateBoxes[j]), qPrintable(QStringLiteral("dates %1 and %2").arg(i).arg(j)));

    // Amounts: each its point's value, inside the plot, none over another, the largest written.
    const QList<QGraphicsSimpleTextItem*> labels = chart.valueLabels();
    QVERIFY(!labels.isEmpty());
    // The strict comparison keeps the earliest row when two amounts are equally large.
    int largest = 0;
    for (int r = 1; r < buckets; ++r)
        if (std::abs(result.rows[r][1].toDouble()) > std::abs(result.rows[largest][1].toDouble()))
            largest = r;
    bool largestWritten = false;
    QList<QRectF> boxes;
    for (QGraphicsSimpleTextItem* l : labels) {
        // data(0) on each label holds the row it stands for; the text must be that row's sales
        // figure in the grid's number format.
        const int row = l->data(0).toInt();
        QCOMPARE(l->text(), GridFormat::formatNumber(result.rows[row][1].toDouble(), QStringLiteral("#,##0.##")));
        // Mapped into the chart's coordinates, the same space as plotArea, so the containment
        // check compares like with like.
        const QRectF box = l->mapRectToItem(c, l->boundingRect());
        QVERIFY2(plot.contains(box), qPrintable(l->text()));
        for (const QRectF& other : std::as_const(boxes))
            QVERIFY2(!other.intersects(box), qPrintable(l->text()));
        boxes << box;
        // Labels may be thinned when crowded, but never so far that the largest amount goes
        // unwritten.
        largestWritten = largestWritten || row == largest;
    }
    QVERIFY(largestWritten);
    // With room for all, all are written.
    if (buckets <= 3)
        QCOMPARE(labels.size(), buckets);
#endif
}

// Each row opens a different report window that has the goods code box.
void TestReportFit::cancelledGoodsPickerEmptiesTheBox_data()
{
    QTest::addColumn<int>("action");
    for (int action : {306, 405, 505, 709})
        QTest::newRow(qPrintable(QString::number(action))) << action;
}

// The picker runs as a modal dialog inside click(), so the test can only answer it from a timer
// that fires in the dialog's own event loop.
void TestReportFit::cancelledGoodsPickerEmptiesTheBox()
{
    QFETCH(int, action);
    TFrmReportFrame w(action);
    auto* code = w.findChild<QLineEdit*>(QStringLiteral("cbeGoodCode"));
    QVERIFY(code);
    // Gives the box a value beforehand, so an empty box afterwards proves that cancelling cleared
    // it rather than leaving it untouched.
    code->setText(QStringLiteral("HP0001"));
    bool closed = false;
    QTimer watcher;
    watcher.setInterval(20);
    // Polls every 20 ms until the modal widget is the goods picker; other modal widgets are
    // ignored.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<TDlgGoodXz*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        watcher.stop();
        // Rejecting closes the picker without a choice, the path that must empty the box.
        picker->reject(); // 关闭: no choice
        closed = true;
    });
    watcher.start();
    w.findChild<QToolButton*>(QStringLiteral("cbeGoodCodeButton"))->click();
    // Stops the timer even when no picker ever appeared, so it cannot fire into the next test.
    watcher.stop();
    // Fails if click() returned without the picker having been shown.
    QVERIFY(closed);
    QCOMPARE(code->text(), QString());
}

// Exercises the second print format: the title follows the grouping, and each row is one line high
// even for a very long client name.
void TestReportFit::profitFormatTwoTitledByGroupingOneLineRows()
{
    // A client whose name needs several lines in its column.
    const QString longName
        = QStringLiteral("浙江省杭州市西湖区文三路某某某某某某某某某某某某贸易有限责任公司第一分公司");
    // Dated today so that the report's default period takes it in. The sale stays in the shared
    // database afterwards.
    fitSale(m_db->connection(), QStringLiteral("XSDFIT0001"), longName, QDate::currentDate(), 120);
    // Captures each prepared report instead of showing a preview; previews counts the reports
    // handed to it.
    PreparedPresenter presenter;
    TFrmReportFrame w(701);
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"))->click(); // 客    户
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.grid()->rowCount() > 1);
    // The print must produce exactly one preview, checked just below.
    QVERIFY(w.printFormatTwo());
    QCOMPARE(presenter.previews, 1);
    const PreparedReport& r = presenter.last;
    QVERIFY(r.pageCount() > 0);
    QString title;
    QList<double> rowHeights;
    bool longNamePrinted = false;
    // Walks every page; the last title item found is the one compared.
    for (int p = 0; p < r.pageCount(); ++p)
        for (const PreparedItem& item : r.pages[p].items) {
            if (item.object.name == QLatin1String("TitleLine2"))
                title = item.text;
            // Each row gives one Cell1 item, so their count must equal the grid's rows and their
            // heights must all be equal.
            if (item.object.name == QLatin1String("Cell1")) {
                rowHeights << item.rect.height();
                longNamePrinted = longNamePrinted || item.text == longName;
            }
        }
    // The grouping caption comes first, then the window's title.
    QCOMPARE(title, QStringLiteral("客    户销售利润汇总统计"));
    // Columns in their screen proportions, one line a row: the long name does not make its row taller.
    QVERIFY(longNamePrinted);
    QCOMPARE(rowHeights.size(), w.grid()->rowCount());
    for (double h : std::as_const(rowHeights))
        QCOMPARE(h, rowHeights.first());
    // Another grouping: its own caption.
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item3"))->click();
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.printFormatTwo());
    // A second print adds a report; presenter.last then holds the newer one, and its first page
    // must show the other grouping's caption.
    QVERIFY(presenter.last.pageTexts(0).contains(QStringLiteral("相关仓库销售利润汇总统计")));
}

// Each row is a report window whose rows open a document.
void TestReportFit::documentOpensOverItsQueryWindow_data()
{
    QTest::addColumn<int>("action");
    for (int action : {306, 405, 505, 704})
        QTest::newRow(qPrintable(QString::number(action))) << action;
}

// The document is opened from a maximised report window at the small size, so a misplaced dialog
// would show up off centre or off screen.
void TestReportFit::documentOpensOverItsQueryWindow()
{
    QFETCH(int, action);
    FitHost host;
    QVERIFY(host.open(action));
    auto* w = qobject_cast<TFrmReportFrame*>(host.window);
    QVERIFY(w);
    QVERIFY(w->tbQueryClick());
    QVERIFY(w->grid()->rowCount() > 0);
    QRect placed;
    QTimer watcher;
    watcher.setInterval(20);
    // Polls until a modal widget other than the main window appears, records where it was placed,
    // and closes it so the open call can return.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* entry = QApplication::activeModalWidget();
        if (!entry || entry == &host.main)
            return;
        watcher.stop();
        placed = entry->frameGeometry();
        entry->close();
    });
    watcher.start();
    bool opened = false;
    // Tries rows in turn, since not every row need open a document; stops at the first that does.
    for (int row = 0; row < w->grid()->rowCount() && !opened; ++row)
        opened = w->openRowDocument(row);
    watcher.stop();
    QVERIFY(opened);
    // An invalid rectangle means no dialog was ever caught by the timer.
    QVERIFY(placed.isValid());
    // Whole on the screen, and centred over the window it was opened from, not in a corner.
    const QRect screen = host.main.screen()->availableGeometry();
    // Compared with the screen's available geometry, so a dialog under a task bar would fail.
    QVERIFY2(screen.contains(placed),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    // The opener's rectangle in global coordinates, the same space as the dialog's frame geometry.
    const QRect opener(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QPoint offset = placed.center() - opener.center();
    // Allows an eighth of the opener's size either way; for a 1366-wide window that is 170 pixels
    // sideways.
    QVERIFY2(std::abs(offset.x()) <= opener.width() / 8 && std::abs(offset.y()) <= opener.height() / 8,
        qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

// Checks that the query widens columns to show the demo values whole, within a limit that keeps
// the grid inside the window.
void TestReportFit::typicalValuesAreShownWhole()
{
    FitHost host;
    QVERIFY(host.open(705));
    auto* frame = qobject_cast<TFrmReportFrame*>(host.window);
    QVERIFY(frame);
    QTableView* view = frame->grid()->view();
    // Read before the query, so the later check can show that the query itself widened the column.
    const int before = view->columnWidth(frame->grid()->columnOf(QStringLiteral("F_type")));
    QVERIFY(frame->tbQueryClick());
    QApplication::processEvents();
    // The view's own font, so the measured widths match what the grid draws.
    const QFontMetrics fm = view->fontMetrics();
    // No column may take more than half of the visible grid width.
    const int limit = view->viewport()->width() / 2;
    int total = 0;
    for (const char* field : {"F_type", "F_spec", "F_address", "F_goodName"}) {
        const int col = frame->grid()->columnOf(QString::fromLatin1(field));
        QVERIFY2(col >= 0, field);
        const int width = view->columnWidth(col);
        // The demo's values, as the grid shows them, are not cut.
        for (int r = 0; r < qMin(20, frame->grid()->rowCount()); ++r) {
            // Only the first 20 rows are measured; the text is the display text, formatting
            // included.
            const QString text = frame->grid()->model()->index(r, col).data(Qt::DisplayRole).toString();
            // Strictly less than the width, leaving room for the cell's margins.
            QVERIFY2(fm.horizontalAdvance(text) < width,
                qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(field), text)));
        }
        // One long value does not push the others out of the window.
        QVERIFY2(width <= limit, field);
        total += width;
    }
    // Widened, and the grid still fits the window.
    QVERIFY(view->columnWidth(frame->grid()->columnOf(QStringLiteral("F_type"))) > before);
    // The sum of all column widths must not exceed the report window's width.
    QVERIFY(view->horizontalHeader()->length() <= frame->width());
    // The running total is kept but not checked.
    Q_UNUSED(total);
}

// A width saved by the operator must survive reopening the window and running the query.
void TestReportFit::savedLayoutKeepsItsWidths()
{
    // Looked up in the registry, so the key is the one the window itself saves under.
    const QString key = ReportRegistry::findAction(705)->key;
    {
        FitHost host;
        QVERIFY(host.open(705));
        auto* frame = qobject_cast<TFrmReportFrame*>(host.window);
        QVERIFY(frame);
        // The operator narrows the category column and saves the layout.
        frame->grid()->view()->setColumnWidth(frame->grid()->columnOf(QStringLiteral("F_type")), 60);
        // The test expects zero from a successful save.
        QCOMPARE(GridServices::saveLayout(frame->grid(), key), 0);
    }
    // The first host and its window are destroyed at the end of the block, so this is a fresh
    // window that must read the saved layout.
    FitHost host;
    QVERIFY(host.open(705));
    auto* frame = qobject_cast<TFrmReportFrame*>(host.window);
    QVERIFY(frame);
    // Run before the check so that a query which widens columns must still leave the saved width
    // alone.
    QVERIFY(frame->tbQueryClick());
    QCOMPARE(frame->grid()->view()->columnWidth(frame->grid()->columnOf(QStringLiteral("F_type"))), 60);
    // Put back the demo's layout for the other tests.
    QVERIFY(m_db->connection().exec(
        QStringLiteral("delete from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key.toLower()}}));
}

void TestReportFit::screenshots()
{
    // Pictures are only taken when KELMORA_SHOTS names a folder.
    if (qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        QSKIP("pictures only when asked for");
    // Skipped on PostgreSQL, so pictures come only from runs on the other database.
    if (m_db->isPostgres())
        QSKIP("pictures once");
    for (int action : {306, 405, 505, 601, 603, 611, 615, 701, 702, 703, 704, 705, 706, 707, 708, 709, 711}) {
        FitHost host;
        QVERIFY(host.open(action));
        // Only the two window kinds with a query button are queried; any other window is captured
        // as it opens.
        if (auto* frame = qobject_cast<TFrmReportFrame*>(host.window))
            QVERIFY(frame->tbQueryClick());
        else if (auto* summary = qobject_cast<TfrmJingYingTotalTJ*>(host.window))
            QVERIFY(summary->tbQueryClick());
        QApplication::processEvents();
        fitShot(&host.main, QStringLiteral("fit-%1").arg(action));
    }
}

// A screen of the small size for the offscreen platform, set before the
// application starts.
int main(int argc, char** argv)
{
    // Declared before the application so the config file it holds outlasts it.
    QTemporaryDir screenDir;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Left alone when another platform is asked for; only the default or offscreen platform gets
    // the small screen.
    if (screenDir.isValid() && (platform.isEmpty() || platform == QLatin1String("offscreen"))) {
        QFile config(screenDir.filePath(QStringLiteral("screen.json")));
        if (config.open(QIODevice::WriteOnly)) {
            // One 1366x768 screen at 96 dpi, the size kSmallScreen names.
            config.write(QStringLiteral("{\"screens\":[{\"name\":\"small\",\"x\":0,\"y\":0,\"width\":%1,"
                                        "\"height\":%2,\"logicalDpi\":96}]}")
                             .arg(kSmallScreen.width())
                             .arg(kSmallScreen.height())
                             .toUtf8());
            config.close();
            // Set before QApplication is created, since the platform plugin reads this variable
            // when the application starts.
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
        }
    }
    // A main of its own instead of QTEST_MAIN, so the environment is set before the application
    // exists.
    QApplication app(argc, argv);
    // Keeps the logical DPI at 96 so font sizes, and with them the fit checks, match the
    // configured screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestReportFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportfit.moc"
