// kelmora-test: pg
#include "app/appcontext.h"
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/gridservices.h"
#include "documents/documentkinds.h"
#include "printservices.h"
#include "reportpresenter.h"
#include "reports/frmjingyingtotaltj.h"
#include "reports/reportframe.h"
#include "reports/reportregistry.h"
#include "reports/reportwindows.h"
#include "reports/tickdateedit.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#ifdef KELMORA_HAVE_CHARTS
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#endif

namespace {
// Fixed "today" for the clock; it is the end date the print heading's date range is checked
// against.
const QDate kW2Today(2024, 3, 20);

// Fails the calling test with the driver's error text followed by the statement; QVERIFY2 only
// returns from this helper, so callers go on after a failed statement.
void w2Exec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    QVERIFY2(c.exec(sql, p), qPrintable(c.errorString() + QStringLiteral(": ") + sql));
}

// A document with lines (good, amount, price, line flag); the cost is 60% of the amount.
void w2Document(Connection& c, const QString& code, int kind, const QString& depot, const QString& client,
    const QDate& day, const QList<std::tuple<QString, double, double, int>>& lines)
{
    // The kind must be registered, because its operFlag is copied into the header's F_OperFlag.
    const DocumentKind* k = DocumentKinds::find(kind);
    QVERIFY(k);
    // The header takes the same day as both make date and document date, checked flag 0, and its
    // own code as F_OldCode.
    w2Exec(c,
        QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date,F_CheckFlag,"
                       "F_EmpName,F_OldCode) values(:c,:k,:o,:d,:cl,:md,:md,0,'张三',:c)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
            {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client}, {QStringLiteral("md"), Dates::sqlDate(day)}});
    // Each line is copied from t_goods by insert ... select, so a good code missing from t_goods
    // silently adds no line. Total is amount × price and cost is 60% of it: 10 × 8 gives 80 and
    // 48. F_sjAmount repeats the amount and F_curAmount starts at 0.
    for (const auto& [good, amount, price, flag] : lines)
        w2Exec(c,
            QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Unit,F_Amount,F_Price,F_TotalPrice,"
                           "F_CBprice,F_curAmount,F_sjAmount,F_flag) "
                           "select :c,F_Code,F_Name,F_Unit,:a,:p,:t,:cb,0,:a,:f from t_goods where F_Code = :g"),
            {{QStringLiteral("c"), code}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
                {QStringLiteral("p"), price}, {QStringLiteral("t"), amount * price},
                {QStringLiteral("cb"), amount * price * 0.6}, {QStringLiteral("f"), flag}});
}

// Two depots, three goods and one or two documents of most kinds in March 2024.
// G1 is sold 10 and returned 3 by 客户甲; G2 is only returned (net -2: a red row).
void w2Business(Connection& c)
{
    // Depot names go into t_code under type 'depot'; 乙仓 holds only the other-kind and transfer
    // documents, so the business summary over it shows no sales.
    for (const char* d : {"甲仓", "乙仓"})
        w2Exec(c, QStringLiteral("insert into t_code(F_type,F_Name) values('depot',:n)"),
            {{QStringLiteral("n"), QString::fromUtf8(d)}});
    w2Exec(c, QStringLiteral("insert into t_code(F_type,F_Name) values('department','车间')"));
    for (const char* g : {"G1", "G2", "G3"})
        w2Exec(c, QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_Flag) values(:c,:n,'个',0)"),
            {{QStringLiteral("c"), QString::fromLatin1(g)},
                {QStringLiteral("n"), QStringLiteral("货") + QString::fromLatin1(g)}});
    const QString a = QStringLiteral("甲仓"), b = QStringLiteral("乙仓");
    const QString g1 = QStringLiteral("G1"), g2 = QStringLiteral("G2"), g3 = QStringLiteral("G3");
    // The same code stands for a kind in DocumentKinds and for DepotM.F_Flag, so each call below
    // adds one document of that kind.
    w2Document(c, QStringLiteral("CG1"), 1, a, QStringLiteral("供应商甲"), QDate(2024, 3, 1), {{g1, 20, 5, 0}});
    w2Document(c, QStringLiteral("CT1"), -1, a, QStringLiteral("供应商甲"), QDate(2024, 3, 2), {{g1, 2, 5, 0}});
    // Sales are XS1 (10 × 8 = 80) and XS2 (1 × 9 = 9); the return XT1 takes back 3 × 8 = 24 and 2
    // × 4 = 8, so net sales for March are 80 + 9 − 24 − 8 = 57.
    w2Document(c, QStringLiteral("XS1"), -2, a, QStringLiteral("客户甲"), QDate(2024, 3, 5), {{g1, 10, 8, 0}});
    w2Document(c, QStringLiteral("XS2"), -2, a, QStringLiteral("客户乙"), QDate(2024, 3, 12), {{g3, 1, 9, 0}});
    w2Document(
        c, QStringLiteral("XT1"), 2, a, QStringLiteral("客户甲"), QDate(2024, 3, 6), {{g1, 3, 8, 0}, {g2, 2, 4, 0}});
    w2Document(c, QStringLiteral("SC1"), 3, a, QStringLiteral("车间"), QDate(2024, 3, 3), {{g3, 4, 10, 0}});
    w2Document(c, QStringLiteral("LY1"), -3, a, QStringLiteral("车间"), QDate(2024, 3, 4), {{g3, 1, 10, 0}});
    w2Document(c, QStringLiteral("QT1"), 5, b, QStringLiteral("单位甲"), QDate(2024, 3, 7), {{g2, 6, 4, 0}});
    w2Document(c, QStringLiteral("DB1"), 10, b, a, QDate(2024, 3, 8), {{g1, 4, 5, 0}});
    w2Document(c, QStringLiteral("PD1"), 11, a, QString(), QDate(2024, 3, 9), {{g3, 1, 10, 0}});
    // The assembly document has one line with flag 1 (G3, 2 pieces) and one with flag 0 (G2, 4
    // pieces); the assembly windows show the first on their product page and the second, as −4, on
    // their component page.
    w2Document(c, QStringLiteral("ZZ1"), 12, a, b, QDate(2024, 3, 10), {{g3, 2, 30, 1}, {g2, 4, 4, 0}});
}

// The admin test session with a fixed company title, which the print and summary tests expect
// among the texts.
Session w2Operator()
{
    Session s = TestSession::admin();
    s.companyTitle = QStringLiteral("测试公司");
    return s;
}

// Every window's row: action, class and the boxes of its panel by name.
struct W2Window
{
    int action;
    const char* className;
    // Object names that must be found as children of the window; w2Names puts the two date boxes
    // first.
    QStringList boxes;
};

QStringList w2Names(std::initializer_list<const char*> names)
{
    // Every window is expected to have both date boxes, so they lead every list.
    QStringList out {QStringLiteral("dtpFromDate"), QStringLiteral("dtpToDate")};
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

QList<W2Window> w2Windows()
{
    // The three good boxes shared by most windows; the inventory and assembly rows spell their
    // name box differently and list their own instead.
    const QStringList goods = {QStringLiteral("cbeGoodCode"), QStringLiteral("edtGoodName"), QStringLiteral("cbeType")};
    return {
        {601, "TFrmCaigouTotalTj", w2Names({"cbeClient", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {602, "TfrmCaigouDetailTJ", w2Names({"cbeClient", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {603, "TFrmXiaoshouTotalTJ", w2Names({"cbeClient", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {604, "TfrmXiaoshouDetailTJ", w2Names({"cbeClient", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {605, "TFrmShengChanTotalTj", w2Names({"ComboBox1", "cbbDepot", "cbbEmpName"}) + goods},
        {606, "TFrmShengChanDetailTj", w2Names({"ComboBox1", "cbbDepot", "cbbempName", "edtOldcode"}) + goods},
        {607, "TfrmLingyongTotalTJ", w2Names({"cbbClient", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {608, "TFrmLingyongDetailTj", w2Names({"cbbClient", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {609, "TFrmJieHuoTotalTj", w2Names({"cbeClient", "cbbDepot", "cbbEmpName"}) + goods},
        {610, "TFrmJieHuoDetailTJ", w2Names({"cbeClient", "cbbDepot", "cbbempName", "edtOldcode"}) + goods},
        {611, "TfrmDiaoboTotalTJ", w2Names({"cbbdept", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {612, "TfrmDiaoboDetailTJ", w2Names({"cbbDept", "cbbDepot", "edtOldcode", "cbbempName"}) + goods},
        {613, "TfrmPandianTotalTJ",
            w2Names({"cbbDepot", "edtOldcode", "cbbempName", "cbeGoodCode", "edtgoodname", "cbeType"})},
        {614, "TfrmPandianDetailTJ",
            w2Names({"cbbDepot", "edtOldcode", "cbbempName", "cbeGoodCode", "edtgoodname", "cbeType"})},
        {615, "TfrmZzcxTotalTJ",
            w2Names({"cbbDepot", "cbbOutDepot", "cbeGoodCode1", "edtGoodName1", "cbeType1", "cbeGoodCode",
                "edtgoodname", "cbeType"})},
        {616, "TfrmZzcxDetailTJ",
            w2Names({"cbbDepot", "cbbOutDepot", "cbeGoodCode1", "edtGoodName1", "cbeType1", "cbeGoodCode",
                "edtgoodname", "cbeType"})},
        {701, "TFrmLirunTotalTj", w2Names({"cbeClient", "cbbDepot"}) + goods},
        {702, "TFrmLirunDetailTj", w2Names({"cbbDepot", "edtOldcode", "cbbempName", "cbeClient"}) + goods},
        {707, "TFrmSaleLiRunFx", w2Names({"cbbDepot", "cbeClient"})},
        {708, "TfrmJingYingTotalTJ", w2Names({"cbbDepot", "cbbEmpName"})},
        {709, "TfrmGoodXSdetailTJ", w2Names({"cbbDepot", "edtOldcode", "cbbempName", "cbeClient"}) + goods},
        {711, "TfrmGoodJXCdetailTJ", w2Names({"cbbDepot"}) + goods},
    };
}

// For a person to look at: saved only when KELMORA_SHOTS names a folder.
void w2Shot(QWidget& w, const QString& name)
{
    // An empty variable, or a folder that cannot be created, turns the call into a no-op, so
    // normal runs never show windows.
    const QString folder = qEnvironmentVariable("KELMORA_SHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    // The window is sized and shown and waited for before grab(), so the picture has a real
    // layout.
    w.resize(1100, 640);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}
} // namespace

namespace {
// Records the preview the print services would show.
class W2Presenter : public ReportPresenter
{
public:
    // The presenter registers itself as the global instance for its whole lifetime; the print call
    // must happen while the object lives, and the destructor clears the pointer so no later test
    // reaches a destroyed object.
    W2Presenter() { ReportPresenter::setInstance(this); }
    ~W2Presenter() override { ReportPresenter::setInstance(nullptr); }
    void preview(const ReportEngine& engine) override
    {
        // Counts previews and keeps the prepared pages of the last one, so a test can read the
        // texts that were laid out.
        ++previews;
        last = engine.prepare();
    }
    // Designing is ignored; only previews are recorded.
    void design(const ReportEngine&, const QString&) override { }
    int previews = 0;
    PreparedReport last;
};
} // namespace

class TestReportWindows2 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyActionOpensItsWindow_data();
    void everyActionOpensItsWindow();
    void queryShowsTheBuildersRows_data();
    void queryShowsTheBuildersRows();
    void groupingRetitlesAndClosesTheResult();
    void assemblyPagesChooseTheLines();
    void assemblyPrintSetsItsTexts_data();
    void assemblyPrintSetsItsTexts();
    void salesChartFollowsTheGrid();
    void businessSummaryBoxes();
    void pairedSummaryMarksNetLossRed();
    void exportNameFollowsTheGrouping();
    void screenshots();

private:
    // A new database per test, created in init and dropped in cleanup, so a test's inserted
    // documents never reach the next one.
    std::unique_ptr<TestDatabase> m_db;
};

void TestReportWindows2::init()
{
    // The clock is fixed and the options and session reset before the database and context are
    // built from them.
    Clock::setFixedDate(kW2Today);
    SysOptions::current() = SysOptions();
    Session::current() = w2Operator();
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    // The windows act for the fixture's operator, on its database.
    AppContext::build(m_db->dataModule(), Session::current(), SysOptions::current());
    w2Business(m_db->connection());
}

void TestReportWindows2::cleanup()
{
    // Dropping the database first, then restoring the clock and session, undoes init; the save
    // dialog hook is cleared because exportNameFollowsTheGrouping installs a lambda that refers to
    // its own locals.
    m_db.reset();
    Clock::setFixed(QDateTime());
    Session::current() = Session();
    GridServices::setSaveDialog({});
}

void TestReportWindows2::everyActionOpensItsWindow_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("boxes");
    for (const W2Window& w : w2Windows())
        QTest::newRow(qPrintable(QString::number(w.action))) << w.action << QString::fromLatin1(w.className) << w.boxes;
}

void TestReportWindows2::everyActionOpensItsWindow()
{
    QFETCH(int, action);
    QFETCH(QString, className);
    QFETCH(QStringList, boxes);
    // Operator "000" is loaded so SetLimits can enable the menu actions the test runs.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Running the action a second time must bring back the same window rather than open a new one.
    QVERIFY(main.runAction(action));
    QWidget* w = main.findWindow(className);
    QVERIFY(w);
    QCOMPARE(w->objectName(), className);
    QCOMPARE(w->windowTitle(), ReportRegistry::findAction(action)->caption);
    QVERIFY(main.runAction(action));
    QCOMPARE(main.findWindow(className), w); // one instance
    for (const QString& name : boxes)
        QVERIFY2(w->findChild<QWidget*>(name), qPrintable(name));
    QVERIFY(w->findChild<QToolButton*>(QStringLiteral("tbQuery")));
    // Windows without an export have no export button to show.
    auto* exportButton = w->findChild<QToolButton*>(QStringLiteral("tbExport"));
    // The export button counts only when it exists and is not hidden, and this must agree with the
    // action having an export name.
    QCOMPARE(exportButton && !exportButton->isHidden(), !ReportRegistry::findAction(action)->exportName.isEmpty());
}

void TestReportWindows2::queryShowsTheBuildersRows_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("group");
    for (const W2Window& w : w2Windows()) {
        // Action 708 uses its own window class without a grid; businessSummaryBoxes covers it.
        if (w.action == 708)
            continue;
        QTest::newRow(qPrintable(QString::number(w.action))) << w.action << 0;
        // The last grouping or kind choice too, where there is one.
        if (const ReportEntry* d = ReportCatalog::find(w.action); d && d->radioItems.size() > 1)
            QTest::newRow(qPrintable(QStringLiteral("%1 last choice").arg(w.action)))
                << w.action << int(d->radioItems.size() - 1);
    }
}

void TestReportWindows2::queryShowsTheBuildersRows()
{
    QFETCH(int, action);
    QFETCH(int, group);
    // Group 0 keeps the window's default choice; otherwise the radio button "RadioGroup1Item<n>"
    // is clicked.
    TFrmReportFrame w(action);
    if (group > 0) {
        auto* b = w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item%1").arg(group));
        QVERIFY(b);
        b->click();
    }
    // The filter is read before the query, and the same filter is handed to the registry, so both
    // builds see identical input.
    const ReportFilter f = w.filter();
    QCOMPARE(f.group, group);
    QVERIFY(w.tbQueryClick());
    ReportResult expected;
    QString error;
    // The expected rows come straight from the report builder, so the window must show exactly the
    // builder's rows.
    QVERIFY2(ReportRegistry::run(
                 w.entry().key, m_db->connection(), Session::current(), SysOptions::current(), f, expected, &error),
        qPrintable(error));
    QCOMPARE(w.result().rows, expected.rows);
    QCOMPARE(w.grid()->rowCount(), int(expected.rows.size()));
    // The third status panel shows "记录数/" followed by the row count.
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/%1").arg(expected.rows.size()));
    // Each shown column's header is the builder's title for the chosen grouping.
    for (const ReportColumn& c : expected.columns) {
        // Columns the grid does not show have no index (negative) and are skipped.
        const int col = w.grid()->columnOf(c.field);
        if (col >= 0)
            QCOMPARE(w.grid()->column(col).caption, c.caption);
    }
    // The small database gives rows in every window (the dismantling choice has none).
    if (group == 0)
        QVERIFY(!expected.rows.isEmpty());
}

void TestReportWindows2::groupingRetitlesAndClosesTheResult()
{
    // Action 603 is queried once so the print button is enabled before the grouping changes.
    TFrmReportFrame w(603);
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.hasResult());
    QVERIFY(w.findChild<QToolButton*>(QStringLiteral("tbPrint"))->isEnabled());
    // Changing the grouping discards the result: the grid empties and printing is disabled until
    // the next query.
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item2"))->click();
    QVERIFY(!w.hasResult());
    QCOMPARE(w.grid()->rowCount(), 0);
    QVERIFY(!w.findChild<QToolButton*>(QStringLiteral("tbPrint"))->isEnabled());
    // The depot column is retitled for the new grouping, and the print value source offers the
    // same caption as memoCaption.
    QCOMPARE(w.grid()->column(w.grid()->columnOf(QStringLiteral("F_depot"))).caption, QStringLiteral("出货仓库"));
    QCOMPARE(w.valueSource()(QStringLiteral("memoCaption"))->toString(), QStringLiteral("出货仓库"));
    QVERIFY(w.tbQueryClick());
    // Every business document but the other-kind and transfer ones lies in 甲仓, so the first row of
    // the new grouping is 甲仓.
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_depot")).toString(), QStringLiteral("甲仓"));
}

void TestReportWindows2::assemblyPagesChooseTheLines()
{
    // Action 615 has two tab pages instead of a grouping radio group.
    TFrmReportFrame w(615);
    auto* pages = w.findChild<QTabWidget*>();
    QVERIFY(pages);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("  成  品  "));
    // The product boxes live on the first page, the component boxes on the second.
    QVERIFY(pages->widget(0)->findChild<QLineEdit*>(QStringLiteral("cbeGoodCode1")));
    QVERIFY(pages->widget(1)->findChild<QLineEdit*>(QStringLiteral("cbeGoodCode")));
    // On the product page only ZZ1's flag-1 line is shown: G3 with amount 2.
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.grid()->value(0, QStringLiteral("f_goodcode")).toString(), QStringLiteral("G3"));
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_amount")).toDouble(), 2.0);
    // Switching page discards the result, sets filter().page to 1 and retitles the good code
    // column.
    pages->setCurrentIndex(1);
    QVERIFY(!w.hasResult());
    QCOMPARE(w.filter().page, 1);
    QCOMPARE(w.grid()->column(w.grid()->columnOf(QStringLiteral("f_goodcode"))).caption, QStringLiteral("物料编号"));
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.grid()->value(0, QStringLiteral("f_goodcode")).toString(), QStringLiteral("G2"));
    // On the component page ZZ1's flag-0 line G2 is shown with its amount negated: 4 becomes −4.
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_amount")).toDouble(), -4.0);
    // A product box on the hidden page still limits the documents.
    w.findChild<QLineEdit*>(QStringLiteral("cbeGoodCode1"))->setText(QStringLiteral("G1"));
    QCOMPARE(w.filter().goodCode1, QStringLiteral("G1"));
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.grid()->rowCount(), 0);
}

void TestReportWindows2::assemblyPrintSetsItsTexts_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("heading");
    // Each row gives the window, the page to pick, the company title set on the session, and the
    // heading the template must print.
    QTest::newRow("615 products") << 615 << 0 << QStringLiteral("测试公司") << QStringLiteral("成品拆卸组装汇总统计");
    QTest::newRow("615 components") << 615 << 1 << QStringLiteral("测试公司") << QStringLiteral("成品拆卸组装明细统计");
    // A title with brackets is a text, not an expression.
    QTest::newRow("616 bracketed title") << 616 << 0 << QStringLiteral("[总店]公司's")
                                         << QStringLiteral("组装拆卸明细统计");
}

void TestReportWindows2::assemblyPrintSetsItsTexts()
{
    QFETCH(int, action);
    QFETCH(int, page);
    QFETCH(QString, company);
    QFETCH(QString, heading);
    // An empty temporary user folder, so only the shipped templates in resources/Qr can be found.
    QTemporaryDir userDir;
    PrintServices::setUserTemplateFolder(userDir.path());
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));
    Session::current().companyTitle = company;
    W2Presenter presenter;
    TFrmReportFrame w(action);
    if (auto* pages = w.findChild<QTabWidget*>())
        pages->setCurrentIndex(page);
    // Checking only the end date makes the heading's range open at the start and closed at
    // kW2Today, as dateRangeText(false, QDate(), true, kW2Today) builds it.
    w.findChild<TickDateEdit*>(QStringLiteral("dtpToDate"))->setChecked(true);
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.grid()->rowCount() > 0);
    // The template folders are reset before the result is checked, because a failing QVERIFY
    // returns at once and would leave them set for later tests.
    const bool printed = w.printFormatOne();
    PrintServices::setUserTemplateFolder(QString());
    PrintServices::setTemplateFolder(QString());
    QVERIFY(printed);
    // Exactly one preview is expected, and the prepared report must carry no errors.
    QCOMPARE(presenter.previews, 1);
    QVERIFY2(presenter.last.errors.isEmpty(), qPrintable(presenter.last.errors.join(QLatin1Char('\n'))));
    const QStringList texts = presenter.last.pageTexts(0);
    QVERIFY2(texts.contains(company), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(texts.contains(heading), qPrintable(texts.join(QLatin1Char('|'))));
    // Texts are matched as whole strings on the first page; the failure message lists them all,
    // joined by '|'.
    QVERIFY2(texts.contains(PrintServices::dateRangeText(false, QDate(), true, kW2Today)),
        qPrintable(texts.join(QLatin1Char('|'))));
}

void TestReportWindows2::salesChartFollowsTheGrid()
{
    // Action 707 has a second radio group that picks the kind of sales rows.
    TFrmReportFrame w(707);
    auto* kinds = w.findChild<QGroupBox*>(QStringLiteral("RadioGroup2"));
    QVERIFY(kinds);
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item2"))->click(); // 月
    QVERIFY(w.tbQueryClick());
    // With monthly buckets all March documents fall into one row, whose total is the net 57.
    QCOMPARE(w.grid()->rowCount(), 1); // all of March in one bucket
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_totalprice")).toDouble(), 80.0 + 9 - 24 - 8);
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item0"))->click(); // 日
    // Back to daily buckets with only returns: XT1 alone gives one day with −(24 + 8) = −32.
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup2Item2"))->click(); // 退货
    QCOMPARE(w.filter().kind, 2);
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_totalprice")).toDouble(), -32.0);
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup2Item0"))->click();
    QVERIFY(w.tbQueryClick());
    // All kinds by day give three rows: 5, 6 and 12 March.
    QCOMPARE(w.grid()->rowCount(), 3);
#ifdef KELMORA_HAVE_CHARTS
    auto* view = w.findChild<QChartView*>();
    QVERIFY(view);
    const QList<QAbstractSeries*> series = view->chart()->series();
    // One line series each for amount, cost and profit, in that order, each point's y equal to the
    // result value of its row.
    QCOMPARE(series.size(), 3);
    const char* fields[] = {"F_totalprice", "F_CBprice", "F_LRprice"};
    const char* names[] = {"销售金额", "销售成本", "利润金额"};
    for (int i = 0; i < 3; ++i) {
        auto* line = qobject_cast<QLineSeries*>(series[i]);
        QVERIFY(line);
        QCOMPARE(line->name(), QString::fromUtf8(names[i]));
        QCOMPARE(line->count(), w.grid()->rowCount());
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            QCOMPARE(line->at(r).y(), w.result().value(r, QString::fromLatin1(fields[i])).toDouble());
    }
    // Closing the result empties the chart too.
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"))->click();
    // After a regrouping and a new query the first series is checked against the grid's row count
    // again.
    QVERIFY(w.tbQueryClick());
    QCOMPARE(qobject_cast<QLineSeries*>(series[0])->count(), w.grid()->rowCount());
#endif
}

void TestReportWindows2::businessSummaryBoxes()
{
    TfrmJingYingTotalTJ w;
    QVERIFY(w.box(QStringLiteral("rceXS2")));
    // The boxes start empty; they are filled only by a query.
    QCOMPARE(w.box(QStringLiteral("rceXS2"))->text(), QString()); // only the query writes
    QVERIFY(w.tbQueryClick());
    ReportResult expected;
    // The report key "jingyingtotaltj" is run with the window's own filter to get the expected
    // single row.
    QVERIFY(ReportRegistry::run(QStringLiteral("jingyingtotaltj"), m_db->connection(), Session::current(),
        SysOptions::current(), w.filter(), expected));
    QCOMPARE(w.result().rows, expected.rows);
    QCOMPARE(w.result().columns.size(), expected.columns.size());
    // Each result column maps to a read-only box of the same name, whose text, value source entry
    // and group title match the builder's value and upper title.
    for (int c = 0; c < expected.columns.size(); ++c) {
        const QString name = expected.columns[c].field;
        QLineEdit* box = w.box(name);
        QVERIFY2(box, qPrintable(name));
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->text().toDouble(), expected.rows[0][c].toDouble());
        QCOMPARE(w.valueSource()(name)->toDouble(), expected.rows[0][c].toDouble());
        // Each box sits in the group of its upper title.
        auto* group = qobject_cast<QGroupBox*>(box->parentWidget());
        QVERIFY(group);
        QCOMPARE(group->title(), expected.columns[c].upperTitle);
    }
    QCOMPARE(w.box(QStringLiteral("rceXS2"))->text(), QStringLiteral("2")); // two sales issues
    // rceXS12 is the sold quantity, 10 + 1 = 11, and ceXShj the net amount 57 shown with four
    // decimals.
    QCOMPARE(w.box(QStringLiteral("rceXS12"))->text(), QStringLiteral("11"));
    QCOMPARE(w.box(QStringLiteral("ceXShj"))->text(), QStringLiteral("57.0000"));
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("LabelNet")));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LabelNet"))->text(), QStringLiteral("合    计"));
    // A fractional quantity is shown, not rounded to a whole number.
    w2Document(m_db->connection(), QStringLiteral("XS3"), -2, QStringLiteral("甲仓"), QStringLiteral("客户乙"),
        QDate(2024, 3, 13), {{QStringLiteral("G3"), 0.25, 8, 0}});
    QVERIFY(w.tbQueryClick());
    // The new 0.25 sale must show as 11.25 rather than be rounded to 11.
    QCOMPARE(w.box(QStringLiteral("rceXS12"))->text(), QStringLiteral("11.25"));
    QCOMPARE(w.box(QStringLiteral("rceXShj"))->text(), QStringLiteral("6.25"));
    QCOMPARE(w.valueSource()(QStringLiteral("sCurKHname"))->toString(), QStringLiteral("测试公司"));
    // The depot box limits the build.
    w.findChild<QComboBox*>(QStringLiteral("cbbDepot"))->setEditText(QStringLiteral("乙仓"));
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.box(QStringLiteral("rceXS2"))->text(), QStringLiteral("0"));
    QCOMPARE(w.box(QStringLiteral("rceXS12"))->text(), QStringLiteral("0"));
}

void TestReportWindows2::pairedSummaryMarksNetLossRed()
{
    // The search keeps the last row per good, since the rows are matched by good code rather than
    // by position.
    TFrmReportFrame w(603);
    QVERIFY(w.tbQueryClick());
    int returned = -1, sold = -1;
    for (int r = 0; r < w.grid()->rowCount(); ++r) {
        const QString good = w.grid()->value(r, QStringLiteral("F_goodcode")).toString();
        if (good == QLatin1String("G2"))
            returned = r;
        else if (good == QLatin1String("G1"))
            sold = r;
    }
    QVERIFY(returned >= 0 && sold >= 0);
    // G1 ends at 10 − 3 = 7 and G2 at 0 − 2 = −2; only the negative row's first cell must have a
    // pure red foreground.
    QCOMPARE(w.grid()->value(returned, QStringLiteral("F_end")).toDouble(), -2.0);
    QCOMPARE(w.grid()->value(sold, QStringLiteral("F_end")).toDouble(), 7.0);
    const QModelIndex red = w.grid()->model()->index(returned, 0);
    QCOMPARE(red.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    const QModelIndex plain = w.grid()->model()->index(sold, 0);
    QVERIFY(plain.data(Qt::ForegroundRole).value<QColor>() != QColor(255, 0, 0));
}

void TestReportWindows2::exportNameFollowsTheGrouping()
{
    QTemporaryDir dir;
    ScriptedMessenger messenger;
    QString offered;
    // The save dialog is replaced so no dialog opens: it records the default name it is offered
    // and answers with a file in the temporary folder.
    GridServices::setSaveDialog([&](QWidget*, const QString& defaultName, const QStringList&, QString*, QString* file) {
        offered = defaultName;
        *file = dir.filePath(QStringLiteral("out"));
        return true;
    });
    TFrmReportFrame w(611);
    // Grouping choice 1 of action 611 puts "调出仓库" in front of the export name.
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"))->click();
    QVERIFY(w.tbQueryClick());
    QVERIFY(!w.tbExportClick().isEmpty());
    QCOMPARE(offered, QStringLiteral("调出仓库库存调拨汇总统计"));
    // A window without a grouping choice made offers its plain export name; offered is overwritten
    // by this second export.
    TFrmReportFrame plain(603);
    QVERIFY(plain.tbQueryClick());
    QVERIFY(!plain.tbExportClick().isEmpty());
    QCOMPARE(offered, QStringLiteral("销售出库汇总统计"));
}

void TestReportWindows2::screenshots()
{
    if (qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        QSKIP("pictures only when asked for");
    // Skipped on PostgreSQL so the pictures are written by one database run only.
    if (m_db->isPostgres())
        QSKIP("pictures once");
    // Three report windows and the business summary are queried and saved as <action>.png.
    for (int action : {603, 611, 707}) {
        TFrmReportFrame w(action);
        QVERIFY(w.tbQueryClick());
        w2Shot(w, QString::number(action));
    }
    TfrmJingYingTotalTJ summary;
    QVERIFY(summary.tbQueryClick());
    w2Shot(summary, QStringLiteral("708"));
}

QTEST_MAIN(TestReportWindows2)
#include "tst_reportwindows2.moc"
