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
#include "documents/dlggoodxz.h"
#include "documents/documentkinds.h"
#include "documents/frmdeptgl.h"
#include "printservices.h"
#include "reportpresenter.h"
#include "reports/reportframe.h"
#include "reports/reportwindows.h"
#include "reports/tickdateedit.h"
#include "support/preparedpresenter.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
using RwRecordingPresenter = PreparedPresenter;

// Fixed "today" for every test. init pins the clock to it, so default date ranges run from
// 2024-03-01 to this day. The fixture's March documents then fall in the current month and the
// February sale does not.
const QDate kRwToday(2024, 3, 20);

// Runs one statement with named parameters. On failure, the running test is marked failed with the
// driver's error and the SQL text. Only this helper returns, so callers go on with their next
// line.
void rwExec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    QVERIFY2(c.exec(sql, p), qPrintable(c.errorString() + QStringLiteral(": ") + sql));
}

// Adds a good with unit 个, enter price 2 and flag 0. down and up are written to F_DeptDown and
// F_DeptUp, the stock limits the alarm report (706) compares against.
void rwGood(Connection& c, const QString& code, const QString& name, double down, double up)
{
    rwExec(c,
        QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_Flag,F_DeptDown,F_DeptUp) "
                       "values(:c,:n,'个',2,0,:d,:u)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("d"), down},
            {QStringLiteral("u"), up}});
}

// One document with one line of a good; the depot and client as the kind uses them.
void rwDocument(Connection& c, const QString& code, int kind, const QString& depot, const QString& client,
    const QDate& day, const QString& good, double amount, double price)
{
    // The kind must be registered, because its operFlag is written into the header row.
    const DocumentKind* k = DocumentKinds::find(kind);
    QVERIFY(k);
    // Header row: the make date and the document date both take the given day, and F_CheckFlag
    // starts at 0.
    rwExec(c,
        QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date,F_CheckFlag) "
                       "values(:c,:k,:o,:d,:cl,:md,:md,0)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
            {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client}, {QStringLiteral("md"), Dates::sqlDate(day)}});
    // The line copies code, name and unit from t_goods by insert-select, so a good code with no
    // t_goods row gives a header with no line. Total and F_CBprice are both amount times price,
    // e.g. 25 × 5 = 125 for the March sale of G1.
    rwExec(c,
        QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Unit,F_Amount,F_Price,F_TotalPrice,"
                       "F_CBprice,F_flag) select :c,F_Code,F_Name,F_Unit,:a,:p,:t,:t,0 from t_goods where F_Code = :g"),
        {{QStringLiteral("c"), code}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
            {QStringLiteral("p"), price}, {QStringLiteral("t"), amount * price}});
}

// A small business. Depots 甲仓 and 乙仓 (and 丙'仓, empty). Today 2024-03-20.
//   G1 螺丝 limits 10..100: opening 20 in 甲仓, sold 25 from 甲仓 on 03-05 -> stock -5.
//   G2 螺母 limits 0..5: bought 10 into 甲仓 on 03-05, 4 moved 乙仓 -> 甲仓 on 03-06.
//   G3 垫片 limits 1..50: opening 5 in 乙仓, all sold on 02-10 -> stock 0.
//   G4 弹簧 limits 0..0: nothing at all.
void rwBusiness(Connection& c)
{
    // 丙'仓 has an apostrophe in its name and gets no stock or documents; it exists only as a depot
    // to choose.
    for (const char* d : {"甲仓", "乙仓", "丙'仓"})
        rwExec(c, QStringLiteral("insert into t_code(F_type,F_Name) values('depot',:n)"),
            {{QStringLiteral("n"), QString::fromUtf8(d)}});
    rwGood(c, QStringLiteral("G1"), QStringLiteral("螺丝"), 10, 100);
    rwGood(c, QStringLiteral("G2"), QStringLiteral("螺母"), 0, 5);
    rwGood(c, QStringLiteral("G3"), QStringLiteral("垫片"), 1, 50);
    rwGood(c, QStringLiteral("G4"), QStringLiteral("弹簧"), 0, 0);
    // Opening stock at a fixed unit price of 2, so each total is the amount times 2: 20 gives 40
    // and 5 gives 10.
    const QString opening = QStringLiteral(
        "insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values(:d,:g,:a,2,:t)");
    rwExec(c, opening,
        {{QStringLiteral("d"), QStringLiteral("甲仓")}, {QStringLiteral("g"), QStringLiteral("G1")},
            {QStringLiteral("a"), 20}, {QStringLiteral("t"), 40}});
    rwExec(c, opening,
        {{QStringLiteral("d"), QStringLiteral("乙仓")}, {QStringLiteral("g"), QStringLiteral("G3")},
            {QStringLiteral("a"), 5}, {QStringLiteral("t"), 10}});
    // The sales use kind -2, the purchase kind 1 and the transfer kind 10. The colour and opener
    // tests below look these codes up again.
    rwDocument(c, QStringLiteral("XSD20240305001"), -2, QStringLiteral("甲仓"), QStringLiteral("客户甲"),
        QDate(2024, 3, 5), QStringLiteral("G1"), 25, 5);
    rwDocument(c, QStringLiteral("CGD20240305001"), 1, QStringLiteral("甲仓"), QStringLiteral("供应商甲"),
        QDate(2024, 3, 5), QStringLiteral("G2"), 10, 3);
    rwDocument(c, QStringLiteral("DBD20240306001"), 10, QStringLiteral("甲仓"), QStringLiteral("乙仓"),
        QDate(2024, 3, 6), QStringLiteral("G2"), 4, 3);
    rwDocument(c, QStringLiteral("XSD20240210001"), -2, QStringLiteral("乙仓"), QStringLiteral("客户甲"),
        QDate(2024, 2, 10), QStringLiteral("G3"), 5, 4);
}

// Builds the operator for a test. With prices and no depot list it is the admin session with only
// the company title added. Otherwise operCode becomes 101 and rPrice follows prices, so
// rwOperator(false) is 101 without prices. A depot list also sets ckFlag to 1 and permits just
// those depots.
Session rwOperator(bool prices, const QStringList& depots = {})
{
    Session s = TestSession::admin();
    if (!prices || !depots.isEmpty()) {
        s.operCode = QStringLiteral("101");
        s.rPrice = prices;
    }
    if (!depots.isEmpty()) {
        s.ckFlag = 1;
        s.permittedDepots = depots;
    }
    // printFormats expects this title on the printed page header.
    s.companyTitle = QStringLiteral("测试公司");
    return s;
}

// Finds a tool bar button by object name; null when the window has none, and callers use the
// result without checking.
QToolButton* rwButton(QWidget* w, const char* name)
{
    return w->findChild<QToolButton*>(QString::fromLatin1(name));
}

// The grid's column of a field, -1 when it has none.
int rwColumn(TFrmReportFrame& w, const char* field)
{
    return w.grid()->columnOf(QString::fromLatin1(field));
}

// "depot good" of every shown row, in grid order.
QStringList rwKeys(TFrmReportFrame& w, const char* depotField, const char* goodField)
{
    // With no depot column, as in 706, the depot value is empty and trimming drops the leading
    // space. The key is then just the good code, such as "G1".
    QStringList out;
    for (int r = 0; r < w.grid()->rowCount(); ++r)
        out << (w.grid()->value(r, QString::fromLatin1(depotField)).toString() + QLatin1Char(' ')
            + w.grid()->value(r, QString::fromLatin1(goodField)).toString())
                   .trimmed();
    return out;
}

// Index of the first row whose field text equals value, or -1 when none does; later matches are
// ignored.
int rwRowOf(TFrmReportFrame& w, const char* field, const QString& value)
{
    for (int r = 0; r < w.grid()->rowCount(); ++r)
        if (w.grid()->value(r, QString::fromLatin1(field)).toString() == value)
            return r;
    return -1;
}

// Writes <name>.fr3 into folder. It holds a page header showing [sCurKHname] and [memoDate] above
// a master band that prints frxDM.F_GoodCode per row. printFormats reads these texts back from the
// preview.
void rwWriteTemplate(const QString& folder, const QString& name)
{
    QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".fr3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<kelmora-report version=\"1\" name=\"%1\">\n"
                       "  <page width=\"210\" height=\"297\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>\n"
                       "  <band type=\"PageHeader\" name=\"PageHeader1\" height=\"16\">\n"
                       "    <text name=\"Memo1\" x=\"0\" y=\"0\" width=\"190\" height=\"8\">[sCurKHname]</text>\n"
                       "    <text name=\"Memo2\" x=\"0\" y=\"8\" width=\"190\" height=\"8\">[memoDate]</text>\n"
                       "  </band>\n"
                       "  <band type=\"MasterData\" name=\"MasterData1\" height=\"6\" dataset=\"frxDM\">\n"
                       "    <text name=\"Memo3\" x=\"0\" y=\"0\" width=\"60\" height=\"6\">[frxDM.F_GoodCode]</text>\n"
                       "  </band>\n"
                       "</kelmora-report>\n")
            .arg(name)
            .toUtf8());
}
} // namespace

// Each slot drives TFrmReportFrame windows for report actions 703 to 706, and 702 for its employee
// list. They run against the fixture business and check filters, query results, printing, export,
// stored layouts and the operator's rights.
class TestReportWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openedThroughTheMainWindow_data();
    void openedThroughTheMainWindow();
    void queryFillsTheGrid_data();
    void queryFillsTheGrid();
    void tickBoxFiltersWithoutRebuilding_data();
    void tickBoxFiltersWithoutRebuilding();
    void zeroMovementBoxCountsAtTheNextQuery();
    void alarmChoiceCountsAtTheNextQuery();
    void keys_data();
    void keys();
    void navigation();
    void goodsPickerWritesTheCode();
    void printFormats();
    void exportOffersTheWindowsName_data();
    void exportOffersTheWindowsName();
    void savingTheLayoutAsksFirst();
    void layoutSavedWithoutPricesKeepsThemForOthers();
    void sortingMarkers_data();
    void sortingMarkers();
    void rowColours_data();
    void rowColours();
    void operatorWithoutPrices_data();
    void operatorWithoutPrices();
    void restrictedOperatorsDepots();
    void databaseErrorKeepsThePreviousRows_data();
    void databaseErrorKeepsThePreviousRows();
    void unreadableListIsToldAndLeftEmpty();
    void detailOpensItsDocumentModally();
    void detailDoesNotOpenWithoutTheRight_data();
    void detailDoesNotOpenWithoutTheRight();

private:
    // A fresh database per test, made in init and dropped first in cleanup.
    std::unique_ptr<TestDatabase> m_db;
};

void TestReportWindows::init()
{
    // The clock and options are set before the database and context, so every window built in a
    // test sees the fixed date and default options.
    Clock::setFixedDate(kRwToday);
    SysOptions::current() = SysOptions();
    Session::current() = rwOperator(true);
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    // The windows act for the fixture's operator, on its database.
    AppContext::build(m_db->dataModule(), Session::current(), SysOptions::current());
    // The fixture rows are written after the context is built, through the same connection the
    // windows read.
    rwBusiness(m_db->connection());
}

void TestReportWindows::cleanup()
{
    // The database goes first. Then the clock, session, save dialog hook and template folders are
    // reset, so one test's hooks never reach the next.
    m_db.reset();
    Clock::setFixed(QDateTime());
    Session::current() = Session();
    GridServices::setSaveDialog({});
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
}

// One row per report action: window class, caption, filter boxes in expected panel order, and the
// text of tick box CheckBox1 (empty when there is none). Also whether 打印 has a second format menu
// and whether the window has date pickers.
void TestReportWindows::openedThroughTheMainWindow_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("formatTwo");
    QTest::addColumn<bool>("dates");
    // 703 and 704 share these boxes; 705 adds edtSpec, and 706 has no depot box.
    const QStringList summaryBoxes {QStringLiteral("cbbDepot"), QStringLiteral("edtGoodName"),
        QStringLiteral("cbeGoodCode"), QStringLiteral("cbeType")};
    QTest::newRow("703") << 703 << "TFrmDepotChangeFx" << QStringLiteral("仓库本期发生汇总表") << summaryBoxes
                         << QStringLiteral("包含未发生") << true << true;
    QTest::newRow("704") << 704 << "TFrmDepotDetailFx" << QStringLiteral("仓库本期发生明细") << summaryBoxes
                         << QStringLiteral("显示零发生") << true << true;
    QTest::newRow("705") << 705 << "TfrmDepotBegTj" << QStringLiteral("货品当前库存统计")
                         << QStringList {QStringLiteral("cbbDepot"), QStringLiteral("cbeGoodCode"),
                                QStringLiteral("edtGoodName"), QStringLiteral("cbeType"), QStringLiteral("edtSpec")}
                         << QStringLiteral("显示零库存") << true << false;
    QTest::newRow("706") << 706 << "TFrmDepotalarmTj" << QStringLiteral("库存商品报警统计")
                         << QStringList {QStringLiteral("edtGoodName"), QStringLiteral("cbeGoodCode"),
                                QStringLiteral("cbeType")}
                         << QString() << false << false;
}

void TestReportWindows::openedThroughTheMainWindow()
{
    QFETCH(int, action);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(QString, check);
    QFETCH(bool, formatTwo);
    QFETCH(bool, dates);
    // Loads operator 000's rights so SetLimits enables the report actions.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(main.action(action)->isEnabled());
    QVERIFY(main.runAction(action));
    auto* w = qobject_cast<TFrmReportFrame*>(main.findWindow(className));
    QVERIFY(w);
    QCOMPARE(w->objectName(), className);
    QCOMPARE(w->windowTitle(), caption);
    // Running the action again must bring back the same window, not make a second one.
    QVERIFY(main.runAction(action));
    QCOMPARE(main.findWindow(className), w); // one instance

    // Filter boxes in panel order, each in its own place.
    QList<QWidget*> found;
    for (const QString& name : boxes) {
        auto* box = w->findChild<QWidget*>(name);
        QVERIFY2(box, qPrintable(name));
        found << box;
    }
    // Reading order: each box is either lower than the one before it, or on the same line further
    // right, in window coordinates.
    for (int i = 1; i < found.size(); ++i) {
        const QPoint a = found[i - 1]->mapTo(w, QPoint());
        const QPoint b = found[i]->mapTo(w, QPoint());
        QVERIFY2(a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()), qPrintable(boxes[i]));
    }
    for (const char* picker : {"cbeGoodCodeButton", "cbeTypeButton"})
        QVERIFY(w->findChild<QToolButton*>(QString::fromLatin1(picker)));
    auto* tick = w->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    // 706 alone has no tick box; the others must show their text unticked.
    QCOMPARE(tick != nullptr, !check.isEmpty());
    if (tick) {
        QCOMPARE(tick->text(), check);
        QVERIFY(!tick->isChecked());
    }
    auto* radio = w->findChild<QGroupBox*>(QStringLiteral("RadioGroup1"));
    // Only 706 has the three-way alarm choice, with 全部 checked by default; the star marks the
    // checked button.
    QCOMPARE(radio != nullptr, action == 706);
    if (radio) {
        QStringList items;
        for (QRadioButton* b : radio->findChildren<QRadioButton*>())
            items << b->text() + (b->isChecked() ? QStringLiteral("*") : QString());
        QCOMPARE(
            items, (QStringList {QStringLiteral("全    部*"), QStringLiteral("低于下限"), QStringLiteral("高于上限")}));
    }

    // Dates: unticked, this month's first day to today.
    auto* from = w->findChild<TickDateEdit*>(QStringLiteral("dtpFromDate"));
    auto* to = w->findChild<TickDateEdit*>(QStringLiteral("dtpToDate"));
    // 705 and 706 have no date pickers; the other two must have both.
    QCOMPARE(from != nullptr, dates);
    QCOMPARE(to != nullptr, dates);
    if (dates) {
        QVERIFY(!from->isChecked() && !to->isChecked());
        QCOMPARE(from->date(), QDate(2024, 3, 1));
        QCOMPARE(to->date(), kRwToday);
    }

    // Tool bar: the groups in order with separators between them; only 查询 and
    // 退出 work before a query.
    QStringList order;
    // Each button in the layout adds "name:text", with "-" when disabled. Any other widget, such
    // as a separator, adds "|".
    QLayout* bar = w->findChild<QWidget*>(QStringLiteral("ToolBar1"))->layout();
    for (int i = 0; i < bar->count(); ++i) {
        QWidget* item = bar->itemAt(i)->widget();
        if (auto* b = qobject_cast<QToolButton*>(item))
            order << b->objectName() + QLatin1Char(':') + b->text()
                    + (b->isEnabled() ? QString() : QStringLiteral("-"));
        else if (item)
            order << QStringLiteral("|");
    }
    QCOMPARE(order.join(QLatin1Char(' ')),
        QStringLiteral(
            "tbQuery:查询 | tbFirst:首项- tbPrior:前项- tbNext:后项- tbLast:末项- | tbPrint:打印- tbSet:设置- "
            "tbExport:导出- | tbExit:退出"));
    QToolButton* print = rwButton(w, "tbPrint");
    // 706 prints in one format only, so its 打印 button has no menu.
    QCOMPARE(print->menu() != nullptr, formatTwo);
    if (formatTwo) {
        QCOMPARE(print->menu()->objectName(), QStringLiteral("PopupMenu2"));
        QStringList entries;
        for (QAction* a : print->menu()->actions())
            entries << a->objectName() + QLatin1Char(':') + a->text();
        QCOMPARE(entries, (QStringList {QStringLiteral("nPrint:打印格式一"), QStringLiteral("nPrint1:打印格式二")}));
    }
    auto* popup = w->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(popup);
    QStringList gridMenu;
    for (QAction* a : popup->actions())
        gridMenu << a->objectName() + QLatin1Char(':') + a->text();
    QCOMPARE(gridMenu, (QStringList {QStringLiteral("N1:显示字段列表"), QStringLiteral("N2:保存当前设置")}));
    QVERIFY(w->findChild<DataGrid*>(QStringLiteral("DBGridEh1")));
    QVERIFY(w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")));
    QVERIFY(w->findChild<QWidget*>(QStringLiteral("StatusBar")));
    // The record count panel stays empty until the first query.
    QCOMPARE(w->statusPanelText(2), QString());
}

// Expected rows per action. Only 703 ticks the from date, which starts on 1 March. G3's February
// sale then falls outside the period and 乙仓 G3 is left out. 706 lists goods without depots.
void TestReportWindows::queryFillsTheGrid_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("fromTicked");
    QTest::addColumn<QStringList>("keys"); // "depot good" per row, in grid order
    QTest::addColumn<QString>("depotField");
    QTest::addColumn<QString>("goodField");
    QTest::newRow("703 this month") << 703 << true
                                    << QStringList {QStringLiteral("甲仓 G1"), QStringLiteral("甲仓 G2"),
                                           QStringLiteral("乙仓 G2")}
                                    << "F_Depot"
                                    << "F_GoodCode";
    QTest::newRow("705") << 705 << false
                         << QStringList {QStringLiteral("甲仓 G1"), QStringLiteral("乙仓 G2"),
                                QStringLiteral("甲仓 G2")}
                         << "F_depot"
                         << "F_goodcode";
    QTest::newRow("706") << 706 << false
                         << QStringList {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")} << "F_Depot"
                         << "F_GoodCode";
}

void TestReportWindows::queryFillsTheGrid()
{
    QFETCH(int, action);
    QFETCH(bool, fromTicked);
    QFETCH(QStringList, keys);
    QFETCH(QString, depotField);
    QFETCH(QString, goodField);
    // The window is built straight from its action number, without the main window.
    TFrmReportFrame w(action);
    if (fromTicked)
        w.findChild<TickDateEdit*>(QStringLiteral("dtpFromDate"))->setChecked(true);
    QVERIFY(w.tbQueryClick());
    QStringList got = rwKeys(w, qPrintable(depotField), qPrintable(goodField));
    if (action == 703) { // the summary has no order of its own
        got.sort();
        keys.sort();
    }
    QCOMPARE(got, keys);
    // Panel 2 holds 记录数/ followed by the row count, e.g. 记录数/3 for three rows.
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/%1").arg(keys.size()));
    // After a query with rows, every tool bar button is enabled.
    for (const char* b : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExport", "tbQuery"})
        QVERIFY2(rwButton(&w, b)->isEnabled(), b);
    // The progress bar is hidden again once the query ends.
    QVERIFY(!w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
}

// Each row names the window and the zero row its tick box brings in: 乙仓 G3, whose opening 5 were
// all sold on 10 February.
void TestReportWindows::tickBoxFiltersWithoutRebuilding_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("zeroRow"); // "depot good" of the row the box shows
    QTest::newRow("703 包含未发生") << 703 << QStringLiteral("乙仓 G3");
    QTest::newRow("705 显示零库存") << 705 << QStringLiteral("乙仓 G3");
}

// The tick box filters only the rows already read. Ticking it adds just the zero row. A row
// written to the database after the query stays hidden until the next query.
void TestReportWindows::tickBoxFiltersWithoutRebuilding()
{
    QFETCH(int, action);
    QFETCH(QString, zeroRow);
    TFrmReportFrame w(action);
    if (auto* from = w.findChild<TickDateEdit*>(QStringLiteral("dtpFromDate")))
        from->setChecked(true); // G3 left 乙仓 before this month
    QVERIFY(w.tbQueryClick());
    const QString depotField = action == 703 ? QStringLiteral("F_Depot") : QStringLiteral("F_depot");
    // 703 calls its depot field F_Depot and 705 calls it F_depot; both read the good as F_goodcode
    // here.
    const QStringList cleared = rwKeys(w, qPrintable(depotField), "F_goodcode");
    QVERIFY(!cleared.contains(zeroRow));
    // Written after the query: a rebuild would show it.
    rwExec(m_db->connection(),
        QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                       "values('乙仓','G4',7,2,14)"));
    auto* tick = w.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    tick->setChecked(true);
    const QStringList ticked = rwKeys(w, qPrintable(depotField), "F_goodcode");
    // Exactly one more row: the zero row.
    QCOMPARE(ticked.size(), cleared.size() + 1);
    QVERIFY(ticked.contains(zeroRow));
    // G4's new opening stock of 7 is not shown, so no query ran.
    QVERIFY(!ticked.contains(QStringLiteral("乙仓 G4")));
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/%1").arg(ticked.size()));
    tick->setChecked(false);
    // Unticking restores the same rows in the same order.
    QCOMPARE(rwKeys(w, qPrintable(depotField), "F_goodcode"), cleared);
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/%1").arg(cleared.size()));
    // The next query reads the new opening stock.
    QVERIFY(w.tbQueryClick());
    QVERIFY(rwKeys(w, qPrintable(depotField), "F_goodcode").contains(QStringLiteral("乙仓 G4")));
}

// For 704 the tick works the other way. It changes nothing until the next query reads the goods
// without movement.
void TestReportWindows::zeroMovementBoxCountsAtTheNextQuery()
{
    TFrmReportFrame w(704);
    QVERIFY(w.tbQueryClick());
    const int before = w.grid()->rowCount();
    // G4 never moved, so the first result has no row for it.
    QVERIFY(rwRowOf(w, "F_goodcode", QStringLiteral("G4")) < 0);
    w.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    // Ticking alone leaves the row count unchanged.
    QCOMPARE(w.grid()->rowCount(), before);
    QVERIFY(w.tbQueryClick());
    // The good without movement: its opening and closing rows and the separator.
    QCOMPARE(w.grid()->rowCount(), before + 3);
    const int g4 = rwRowOf(w, "F_goodcode", QStringLiteral("G4"));
    QVERIFY(g4 >= 0);
    // F_type labels the balance rows; the opening row comes directly before the closing row.
    const int type = rwColumn(w, "F_type");
    QCOMPARE(w.grid()->model()->index(g4, type).data().toString(), QStringLiteral("期初结存"));
    QCOMPARE(w.grid()->model()->index(g4 + 1, type).data().toString(), QStringLiteral("期末结存"));
}

// The alarm choice is also read only by the query. With 全部, the three goods outside their limits
// show. G1 at -5 and G3 at 0 are below their lower limits of 10 and 1, and G2 is above its upper
// limit of 5. G4 at 0, inside 0..0, is not listed.
void TestReportWindows::alarmChoiceCountsAtTheNextQuery()
{
    TFrmReportFrame w(706);
    QVERIFY(w.tbQueryClick());
    // 706 has no depot column, so the keys are good codes alone.
    QCOMPARE(rwKeys(w, "F_Depot", "F_GoodCode"),
        (QStringList {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item1"))->setChecked(true);
    // Choosing 低于下限 leaves the three rows in place until the next query.
    QCOMPARE(w.grid()->rowCount(), 3);
    QVERIFY(w.tbQueryClick());
    QCOMPARE(rwKeys(w, "F_Depot", "F_GoodCode"), (QStringList {QStringLiteral("G1"), QStringLiteral("G3")}));
    w.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item2"))->setChecked(true);
    QVERIFY(w.tbQueryClick());
    // 高于上限 leaves only G2.
    QCOMPARE(rwKeys(w, "F_Depot", "F_GoodCode"), QStringList {QStringLiteral("G2")});
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/1"));
}

void TestReportWindows::keys_data()
{
    QTest::addColumn<bool>("queryEnabled");
    QTest::addColumn<bool>("queried");
    QTest::newRow("Ctrl+Q queries") << true << true;
    QTest::newRow("Ctrl+Q with 查询 disabled does nothing") << false << false;
}

// Keyboard handling on 705 with focus in the good name box. The data rows switch 查询 on or off to
// see whether Ctrl+Q follows it.
void TestReportWindows::keys()
{
    QFETCH(bool, queryEnabled);
    QFETCH(bool, queried);
    TFrmReportFrame w(705);
    // The window lives on the stack, so it must not delete itself when Esc closes it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    rwButton(&w, "tbQuery")->setEnabled(queryEnabled);
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("edtGoodName"));
    name->setFocus();
    // Before a query the navigation buttons are disabled: their keys stay with the box.
    QTest::keyClick(name, Qt::Key_PageDown);
    // PageDown must not move the grid, which has no current row yet.
    QCOMPARE(w.grid()->currentRow(), -1);
    QTest::keyClick(name, Qt::Key_Q, Qt::ControlModifier);
    // With 查询 enabled, the query reads 705's three rows. With it disabled, the window holds no
    // result and the count panel stays empty.
    QCOMPARE(w.hasResult(), queried);
    QCOMPARE(w.statusPanelText(2), queried ? QStringLiteral("记录数/3") : QString());
    if (!queried)
        return;
    // Enter moves on; End and Home press 末项 and 首项.
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!name->hasFocus());
    // End jumps to the last of the three rows, row 2, and 末项 turns off there; Home does the same
    // at the top with 首项.
    QTest::keyClick(w.grid()->view(), Qt::Key_End);
    QCOMPARE(w.grid()->currentRow(), 2);
    QVERIFY(!rwButton(&w, "tbLast")->isEnabled());
    QTest::keyClick(w.grid()->view(), Qt::Key_Home);
    QCOMPARE(w.grid()->currentRow(), 0);
    QVERIFY(!rwButton(&w, "tbFirst")->isEnabled());
    // Esc closes the window.
    QTest::keyClick(w.grid()->view(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestReportWindows::navigation()
{
    TFrmReportFrame w(705);
    QVERIFY(w.tbQueryClick());
    // Encodes the state as "row:" followed by 1 or 0 for whether 首项, 前项, 后项 and 末项 are enabled.
    // For example, "1:1111" is the middle row, "0:0011" the first row and "2:1100" the last.
    auto state = [&] {
        QString s = QString::number(w.grid()->currentRow()) + QLatin1Char(':');
        for (const char* b : {"tbFirst", "tbPrior", "tbNext", "tbLast"})
            s += rwButton(&w, b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    w.tbLastClick();
    QCOMPARE(state(), QStringLiteral("2:1100"));
    w.tbPriorClick();
    QCOMPARE(state(), QStringLiteral("1:1111"));
    w.tbPriorClick();
    QCOMPARE(state(), QStringLiteral("0:1111"));
    w.tbPriorClick(); // already on the first row
    // On the first row 前项 does nothing, and it turns off together with 首项.
    QCOMPARE(state(), QStringLiteral("0:0011"));
    w.tbNextClick();
    QCOMPARE(state(), QStringLiteral("1:1111"));
    w.tbNextClick();
    w.tbNextClick(); // already on the last row
    QCOMPARE(state(), QStringLiteral("2:1100"));
    w.tbFirstClick();
    QCOMPARE(state(), QStringLiteral("0:0011"));
}

// The code box's picker button opens TDlgGoodXz modally. The chosen good's code is written into
// the box and used by the next query.
void TestReportWindows::goodsPickerWritesTheCode()
{
    TFrmReportFrame w(705);
    auto* code = w.findChild<QLineEdit*>(QStringLiteral("cbeGoodCode"));
    // A partial code typed before the picker opens.
    code->setText(QStringLiteral("G"));
    // The picker is modal: choose G2 in it once it shows.
    bool chosen = false;
    QTimer watcher;
    watcher.setInterval(20);
    // click() blocks until the modal dialog closes. The choice is therefore made from this timer,
    // which fires every 20 ms inside the dialog's event loop.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<TDlgGoodXz*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        watcher.stop();
        // Selects the first tree node and lists the goods, so that G2 can then be made current.
        picker->selectTreeNode(0);
        picker->queryGoods();
        chosen = picker->setCurrentGoodsCode(QStringLiteral("G2"));
        picker->choose();
        if (picker->isVisible()) // a picker that stayed open would hang the test
            picker->reject();
    });
    watcher.start();
    w.findChild<QToolButton*>(QStringLiteral("cbeGoodCodeButton"))->click();
    // Stops the timer in case the picker never showed, so no later tick fires.
    watcher.stop();
    QVERIFY(chosen);
    QCOMPARE(code->text(), QStringLiteral("G2"));
    QVERIFY(w.tbQueryClick());
    // G2 has stock in two depots, listed in the same order as 705's full result.
    QCOMPARE(rwKeys(w, "F_depot", "F_goodcode"), (QStringList {QStringLiteral("乙仓 G2"), QStringLiteral("甲仓 G2")}));
}

// Templates come from a temporary folder holding only frDeptChangeTotal, so 703's format one finds
// its template and 705's does not. The presenter counts previews instead of showing them.
void TestReportWindows::printFormats()
{
    QTemporaryDir dir;
    PrintServices::setTemplateFolder(dir.path());
    PrintServices::setUserTemplateFolder(dir.path());
    rwWriteTemplate(dir.path(), QStringLiteral("frDeptChangeTotal"));
    ScriptedMessenger messenger;
    RwRecordingPresenter presenter;
    TFrmReportFrame w(703);
    // Nothing to print before a query, nor on an empty result.
    QVERIFY(!w.printFormatOne());
    // A code that no good has gives an empty result.
    w.findChild<QLineEdit*>(QStringLiteral("cbeGoodCode"))->setText(QStringLiteral("NOSUCH"));
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/0"));
    QVERIFY(!w.printFormatOne());
    // Clicking 打印 on an empty result neither previews nor shows a message.
    rwButton(&w, "tbPrint")->click();
    QCOMPARE(presenter.previews, 0);
    QCOMPARE(messenger.count(), 0);

    // Format one: the template with the window's variables.
    w.findChild<QLineEdit*>(QStringLiteral("cbeGoodCode"))->clear();
    auto* to = w.findChild<TickDateEdit*>(QStringLiteral("dtpToDate"));
    // Only the to date is ticked, so the period reads from 启用系统 to today.
    to->setChecked(true);
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.printFormatOne());
    QCOMPARE(presenter.previews, 1);
    const QString page = presenter.last.pageTexts(0).join(QLatin1Char('|'));
    QVERIFY2(page.contains(QStringLiteral("测试公司")), qPrintable(page));
    // [memoDate] is filled with the period text built from the ticked dates.
    QVERIFY2(page.contains(QStringLiteral("统计日期：自 启用系统 至 2024年03月20日")), qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("G1")) && page.contains(QStringLiteral("G2")), qPrintable(page));

    // Format two: the grid, titled with the caption, the date range in the header.
    QAction* two = nullptr;
    for (QAction* a : w.findChild<QMenu*>(QStringLiteral("PopupMenu2"))->actions())
        if (a->objectName() == QLatin1String("nPrint1"))
            two = a;
    QVERIFY(two);
    two->trigger();
    QCOMPARE(presenter.previews, 2);
    const QString grid = presenter.last.pageTexts(0).join(QLatin1Char('|'));
    QVERIFY2(grid.contains(QStringLiteral("仓库本期发生汇总表")), qPrintable(grid));
    QVERIFY2(grid.contains(QStringLiteral("统计日期：自 启用系统 至 2024年03月20日")), qPrintable(grid));
    QVERIFY2(grid.contains(QStringLiteral("打印日期：")), qPrintable(grid));
    QVERIFY2(grid.contains(QStringLiteral("期初结存")), qPrintable(grid));

    // A template that is not there is reported, not printed.
    TFrmReportFrame stock(705);
    QVERIFY(stock.tbQueryClick());
    QVERIFY(!stock.printFormatOne());
    QCOMPARE(presenter.previews, 2);
    // The missing template is reported by name, and no preview is added.
    QVERIFY(messenger.count() > 0);
    QVERIFY2(messenger.lastText().contains(QStringLiteral("frDepotBegTJ")), qPrintable(messenger.lastText()));
    // Its format two prints no date range: the stock query has no period.
    QVERIFY(stock.printFormatTwo());
    QCOMPARE(presenter.previews, 3);
    const QString stockGrid = presenter.last.pageTexts(0).join(QLatin1Char('|'));
    QVERIFY2(stockGrid.contains(QStringLiteral("货品当前库存统计")), qPrintable(stockGrid));
    QVERIFY2(!stockGrid.contains(QStringLiteral("统计日期")), qPrintable(stockGrid));

    // Design: the same template name.
    QVERIFY(w.tbSetClick());
    QVERIFY2(presenter.designFile.endsWith(QStringLiteral("frDeptChangeTotal.fr3")), qPrintable(presenter.designFile));
}

void TestReportWindows::exportOffersTheWindowsName_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("exportName");
    // The name offered for saving; for 706 it differs from the window caption.
    QTest::newRow("703") << 703 << QStringLiteral("仓库本期发生汇总统计");
    QTest::newRow("705") << 705 << QStringLiteral("货品当前库存统计");
    QTest::newRow("706") << 706 << QStringLiteral("仓库本期货品发生明细");
}

// The save dialog is replaced by a hook that records what the window offers and answers with a
// path. The export then writes an xls file there.
void TestReportWindows::exportOffersTheWindowsName()
{
    QFETCH(int, action);
    QFETCH(QString, exportName);
    QTemporaryDir dir;
    ScriptedMessenger messenger; // "open the file?" is answered no
    QString offered, preselected;
    QStringList filters;
    GridServices::setSaveDialog(
        [&](QWidget*, const QString& defaultName, const QStringList& f, QString* chosen, QString* fileName) {
            offered = defaultName;
            filters = f;
            preselected = *chosen;
            *fileName = dir.filePath(QStringLiteral("out"));
            return true;
        });
    TFrmReportFrame w(action);
    QVERIFY(w.tbQueryClick());
    const QString written = w.tbExportClick();
    QCOMPARE(offered, exportName);
    QVERIFY(!filters.isEmpty());
    QCOMPARE(preselected, filters.first());
    QVERIFY(preselected.contains(QStringLiteral("xls"), Qt::CaseInsensitive));
    QCOMPARE(written, dir.filePath(QStringLiteral("out.xls")));
    // A non-empty file shows that rows were written.
    QVERIFY(QFileInfo(written).size() > 0);
}

// A stored cfg_grid layout under depotbegtj holds one column: F_goodcode at order 0 with caption
// 编号. 705 must show it first, with its designed columns after it. Saving asks first, and a Yes
// stores one row per grid column.
void TestReportWindows::savingTheLayoutAsksFirst()
{
    rwExec(m_db->connection(),
        QStringLiteral("insert into cfg_grid(F_name,F_fieldname,F_Order,F_Caption,F_Width,F_Visible,F_ReadOnly,"
                       "F_FooterType,F_Alignment) values('depotbegtj','F_goodcode',0,'编号',60,1,1,0,0)"));
    auto stored = [&] {
        return m_db->dataModule().GetSqlStr(QStringLiteral(
            "select F_Caption from cfg_grid where F_name = 'depotbegtj' and F_fieldname = 'F_goodcode'"));
    };
    ScriptedMessenger messenger;
    TFrmReportFrame w(705);
    // The stored column first, the columns it lacks after it as designed.
    QCOMPARE(w.grid()->column(0).fieldName, QStringLiteral("F_goodcode"));
    QCOMPARE(w.grid()->column(0).caption, QStringLiteral("编号"));
    QVERIFY(w.grid()->columnOf(QStringLiteral("F_endPrice")) > 0);
    // Only the grid changes; the stored caption stays 编号 until a save.
    w.grid()->setColumnCaption(0, QStringLiteral("货品编码"));
    QAction* save = nullptr;
    for (QAction* a : w.findChild<QMenu*>(QStringLiteral("PopupMenu1"))->actions())
        if (a->objectName() == QLatin1String("N2"))
            save = a;
    QVERIFY(save);
    // Answering No leaves the stored caption as it was.
    messenger.setNextAnswer(Messenger::No);
    save->trigger();
    QCOMPARE(messenger.lastText(), QStringLiteral("真的要保存当前网格设置吗？"));
    QCOMPARE(messenger.lastKind(), int(Messenger::Question));
    QCOMPARE(stored(), QStringLiteral("编号"));
    messenger.setNextAnswer(Messenger::Yes);
    save->trigger();
    QCOMPARE(stored(), QStringLiteral("货品编码"));
    // The columns that had no stored row got one.
    const int columns = w.grid()->columnCount();
    QCOMPARE(m_db->dataModule().GetSqlInt(QStringLiteral("select count(*) from cfg_grid where F_name = 'depotbegtj'")),
        qint64(columns));
}

// An operator without prices saves 703's layout while its price columns are hidden. The admin who
// opens 703 afterwards still gets all four value columns.
void TestReportWindows::layoutSavedWithoutPricesKeepsThemForOthers()
{
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes);
    Session::current() = rwOperator(false);
    {
        TFrmReportFrame w(703);
        QVERIFY(w.grid()->columnOf(QStringLiteral("F_endPrice")) < 0);
        // saveLayoutAsked asks through the messenger, which answers Yes as set above.
        QVERIFY(GridServices::saveLayoutAsked(w.grid(), QStringLiteral("depotchangefx")));
    }
    // Back to operator 000's session, which has prices.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmReportFrame w(703);
    for (const char* f : {"F_beginPrice", "F_enterPrice", "F_outPrice", "F_endPrice"})
        QVERIFY2(w.grid()->columnOf(QString::fromLatin1(f)) >= 0, f);
}

void TestReportWindows::sortingMarkers_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("upIsAscending");
    QTest::newRow("703: up sorts descending") << 703 << false;
    QTest::newRow("704: up sorts ascending") << 704 << true;
}

// Clicking the F_goodcode title twice sets the up marker, then the down marker. Each click must
// order the codes as that marker means for this window. Separator rows, which have no code, go
// first when ascending and last when descending.
void TestReportWindows::sortingMarkers()
{
    QFETCH(int, action);
    QFETCH(bool, upIsAscending);
    TFrmReportFrame w(action);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.tbQueryClick());
    const int col = rwColumn(w, "F_goodcode");
    QVERIFY(col >= 0);
    auto codes = [&] {
        QStringList out;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            out << w.grid()->value(r, QStringLiteral("F_goodcode")).toString();
        return out;
    };
    auto clickTitle = [&] {
        QHeaderView* h = w.grid()->view()->horizontalHeader();
        // The middle of the section, near the bottom edge of the header, so the click lands on the
        // title.
        const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() - 4);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };
    // Stable-sorts a copy of the list; comparing the copy with the grid's codes shows whether the
    // grid is in that order.
    auto sorted = [](QStringList l, bool ascending) {
        std::stable_sort(l.begin(), l.end(), [&](const QString& a, const QString& b) {
            if (a.isEmpty() != b.isEmpty()) // separators hold no code
                return ascending ? a.isEmpty() : b.isEmpty();
            return ascending ? a < b : b < a;
        });
        return l;
    };
    clickTitle();
    QCOMPARE(w.grid()->sortMarker(col), DataGrid::UpMarker);
    QCOMPARE(codes(), sorted(codes(), upIsAscending));
    // Makes sure at least two different codes exist, so the two orders cannot both hold.
    QVERIFY(codes().first() != codes().last());
    clickTitle();
    QCOMPARE(w.grid()->sortMarker(col), DataGrid::DownMarker);
    QCOMPARE(codes(), sorted(codes(), !upIsAscending));
    // Rows keep their colours and contents when sorted: the result follows the grid.
    const ReportResult ordered = w.resultInGridOrder();
    QCOMPARE(ordered.rows.size(), w.grid()->rowCount());
    const int field = ordered.columnOf(QStringLiteral("F_goodcode"));
    for (int r = 0; r < ordered.rows.size(); ++r) {
        QCOMPARE(ordered.text(r, field, SysOptions::current()), w.grid()->model()->index(r, col).data().toString());
        QCOMPARE(
            ordered.marks[r] == ReportResult::Separator, w.grid()->value(r, QStringLiteral("F_goodcode")).isNull());
    }
}

void TestReportWindows::rowColours_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    // none is an invalid QColor: the role must hold no colour for that row.
    const QColor none;
    // The button colour of the application palette, expected behind the red and blue text rows.
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Negative stock shades the row 255,227,200; G1 ends at -5.
    QTest::newRow("705 negative stock") << 705 << "F_goodcode"
                                        << "G1" << none << QColor(255, 227, 200);
    // "甲仓|G2" gives depot and good, because G2 has a row in each of two depots.
    QTest::newRow("705 positive stock") << 705 << "F_depot"
                                        << "甲仓|G2" << none << none;
    QTest::newRow("703 negative closing") << 703 << "F_GoodCode"
                                          << "G1" << none << QColor(255, 227, 200);
    // G1 at -5 is below its lower limit of 10 and gets red text; G2, above its upper limit, gets
    // no colours.
    QTest::newRow("706 below the lower limit") << 706 << "F_GoodCode"
                                               << "G1" << QColor(255, 0, 0) << face;
    QTest::newRow("706 above the upper limit") << 706 << "F_GoodCode"
                                               << "G2" << none << none;
    // In 704 the sale XSD20240305001 is red, the purchase has no colours and closing rows are
    // blue.
    QTest::newRow("704 sales issue") << 704 << "F_code"
                                     << "XSD20240305001" << QColor(255, 0, 0) << face;
    QTest::newRow("704 purchase") << 704 << "F_code"
                                  << "CGD20240305001" << none << none;
    QTest::newRow("704 closing") << 704 << "F_type"
                                 << "期末结存" << QColor(0, 0, 255) << face;
}

// Finds the row by one field, or by depot and F_goodcode when value holds "depot|good". Then reads
// the colour roles of the row's first cell.
void TestReportWindows::rowColours()
{
    QFETCH(int, action);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    TFrmReportFrame w(action);
    QVERIFY(w.tbQueryClick());
    int row = -1;
    // The first matching row wins.
    if (value.contains(QLatin1Char('|'))) {
        const QStringList parts = value.split(QLatin1Char('|'));
        for (int r = 0; r < w.grid()->rowCount() && row < 0; ++r)
            if (w.grid()->value(r, field).toString() == parts[0]
                && w.grid()->value(r, QStringLiteral("F_goodcode")).toString() == parts[1])
                row = r;
    } else {
        row = rwRowOf(w, qPrintable(field), value);
    }
    QVERIFY(row >= 0);
    const QModelIndex cell = w.grid()->model()->index(row, 0);
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), text);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), background);
}

void TestReportWindows::operatorWithoutPrices_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QStringList>("valueFields");
    QTest::newRow("703") << 703 << "frDeptChangeTotal1"
                         << QStringList {QStringLiteral("F_beginPrice"), QStringLiteral("F_enterPrice"),
                                QStringLiteral("F_outPrice"), QStringLiteral("F_endPrice")};
    QTest::newRow("704") << 704 << "frDeptChangeDetail1"
                         << QStringList {QStringLiteral("F_price"), QStringLiteral("F_totalPrice")};
    QTest::newRow("705") << 705 << "frDepotBegTJ1"
                         << QStringList {QStringLiteral("F_beginPrice"), QStringLiteral("F_endPrice")};
    QTest::newRow("706 has no price suffix") << 706 << "frDepotAlarmTJ" << QStringList();
}

// An operator without prices must not see value columns, even when a stored layout lists them.
// Design must open the price-free template.
void TestReportWindows::operatorWithoutPrices()
{
    QFETCH(int, action);
    QFETCH(QString, templateName);
    QFETCH(QStringList, valueFields);
    // A stored layout that still lists the value columns does not bring them back.
    const QString key = ReportRegistry::findAction(action)->key;
    // Each value field is stored at order 0 and visible, as a layout with prices would hold it.
    for (const QString& f : valueFields)
        rwExec(m_db->connection(),
            QStringLiteral("insert into cfg_grid(F_name,F_fieldname,F_Order,F_Caption,F_Width,F_Visible,F_ReadOnly,"
                           "F_FooterType,F_Alignment) values(:k,:f,0,'x',50,1,1,0,0)"),
            {{QStringLiteral("k"), key}, {QStringLiteral("f"), f}});
    // F_GoodCode at order 1 must still appear.
    rwExec(m_db->connection(),
        QStringLiteral("insert into cfg_grid(F_name,F_fieldname,F_Order,F_Caption,F_Width,F_Visible,F_ReadOnly,"
                       "F_FooterType,F_Alignment) values(:k,'F_GoodCode',1,'编号',50,1,1,0,0)"),
        {{QStringLiteral("k"), key}});
    Session::current() = rwOperator(false);
    QTemporaryDir dir;
    PrintServices::setTemplateFolder(dir.path());
    PrintServices::setUserTemplateFolder(dir.path());
    RwRecordingPresenter presenter;
    TFrmReportFrame w(action);
    // Price-free templates carry the suffix 1, except 706.
    QCOMPARE(w.templateName(), templateName);
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.grid()->rowCount() > 0);
    for (const QString& f : valueFields)
        QVERIFY2(w.grid()->columnOf(f) < 0, qPrintable(f));
    // No column of the result is marked as a value column either.
    for (const ReportColumn& c : w.result().columns)
        QVERIFY2(!c.value, qPrintable(c.field));
    QVERIFY(w.grid()->columnOf(QStringLiteral("F_GoodCode")) >= 0);
    QVERIFY(w.tbSetClick());
    QVERIFY2(presenter.designFile.endsWith(templateName + QStringLiteral(".fr3")), qPrintable(presenter.designFile));
}

// An operator limited to 丙'仓 and 乙仓 sees only those depots in the list, with none preselected, and
// only their rows.
void TestReportWindows::restrictedOperatorsDepots()
{
    Session::current() = rwOperator(true, {QStringLiteral("丙'仓"), QStringLiteral("乙仓")});
    TFrmReportFrame w(705);
    auto* depots = w.findChild<QComboBox*>(QStringLiteral("cbbDepot"));
    QStringList items;
    for (int i = 0; i < depots->count(); ++i)
        items << depots->itemText(i);
    items.sort();
    QStringList want {QStringLiteral("丙'仓"), QStringLiteral("乙仓")};
    want.sort();
    QCOMPARE(items, want);
    QCOMPARE(depots->currentText(), QString());
    // Rows of other depots are not shown either.
    QVERIFY(w.tbQueryClick());
    // 乙仓 G3 has zero stock and 丙'仓 is empty, so 乙仓 G2 is the only row left.
    QCOMPARE(rwKeys(w, "F_depot", "F_goodcode"), QStringList {QStringLiteral("乙仓 G2")});
}

void TestReportWindows::databaseErrorKeepsThePreviousRows_data()
{
    QTest::addColumn<int>("action");
    for (int a : {703, 704, 705, 706})
        QTest::newRow(qPrintable(QString::number(a))) << a;
}

// A failed query must keep the previous rows, count and buttons, and leave no busy cursor or
// progress bar. The error shown must begin with the data module's open failure text.
void TestReportWindows::databaseErrorKeepsThePreviousRows()
{
    QFETCH(int, action);
    ScriptedMessenger messenger;
    TFrmReportFrame w(action);
    QVERIFY(w.tbQueryClick());
    const int rows = w.grid()->rowCount();
    QVERIFY(rows > 0);
    const QString count = w.statusPanelText(2);
    const QString first = w.grid()->model()->index(0, 0).data().toString();
    // With DepotD gone, the next query fails.
    rwExec(m_db->connection(), QStringLiteral("drop view chaixiezuzhuang"));
    rwExec(m_db->connection(), QStringLiteral("drop table DepotD"));
    // The query reports the error by returning false.
    QVERIFY(!w.tbQueryClick());
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    QVERIFY2(messenger.lastText().startsWith(DataModule::openFailText()), qPrintable(messenger.lastText()));
    // The same rows and the same first cell as before.
    QCOMPARE(w.grid()->rowCount(), rows);
    QCOMPARE(w.grid()->model()->index(0, 0).data().toString(), first);
    QCOMPARE(w.statusPanelText(2), count);
    QVERIFY(rwButton(&w, "tbPrint")->isEnabled());
    QVERIFY(!w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
    // No override cursor is left set.
    QVERIFY(!QApplication::overrideCursor());
}

void TestReportWindows::unreadableListIsToldAndLeftEmpty()
{
    ScriptedMessenger messenger;
    rwExec(m_db->connection(), QStringLiteral("drop table t_employee"));
    // The lists are read while the window is built, so the message is already there once the
    // constructor returns.
    TFrmReportFrame w(702);
    // The employee list could not be read: the operator is told, the box stays
    // empty and can still be typed in; the depot list is read as usual.
    QVERIFY(!messenger.messages().isEmpty());
    auto* employees = w.findChild<QComboBox*>(QStringLiteral("cbbempName"));
    QVERIFY(employees);
    QCOMPARE(employees->count(), 0);
    QVERIFY(employees->isEditable());
    QVERIFY(w.findChild<QComboBox*>(QStringLiteral("cbbDepot"))->findText(QStringLiteral("甲仓")) >= 0);
}

// A document opened from a 704 detail row runs modally. It leaves the MDI entry window's unsaved
// document untouched.
void TestReportWindows::detailOpensItsDocumentModally()
{
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    main.show();
    // An entry window in the middle of a new document.
    QVERIFY(main.runAction(301));
    auto* entry = qobject_cast<TFrmDeptGl*>(main.findWindow(QStringLiteral("TFrmInCaiGouDeptGl")));
    QVERIFY(entry);
    entry->tbNewClick();
    QVERIFY(!entry->isBrowsing());
    // Kept to check later that the new document's code survives.
    const QString newCode = entry->currentCode();
    auto* oldCode = entry->findChild<QLineEdit*>(QStringLiteral("edtOldCode"));
    oldCode->setText(QStringLiteral("未保存的单号"));

    QVERIFY(main.runAction(704));
    auto* w = qobject_cast<TFrmReportFrame*>(main.findWindow(QStringLiteral("TFrmDepotDetailFx")));
    QVERIFY(w);
    QVERIFY(w->tbQueryClick());
    // The purchase's row in the detail result.
    const int row = rwRowOf(*w, "F_code", QStringLiteral("CGD20240305001"));
    QVERIFY(row >= 0);

    // The document window runs its own loop: look for it until it shows, then close it.
    QString shownCode;
    bool modal = false;
    QTimer watcher;
    watcher.setInterval(20);
    // Every 20 ms, a visible top-level TFrmDeptGl is taken as the opened document. Its code and
    // modality are recorded, and closing it lets the double click return.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<TFrmDeptGl*>(top);
            if (!d || !d->isVisible())
                continue;
            shownCode = d->currentCode();
            modal = d->windowModality() == Qt::ApplicationModal;
            watcher.stop();
            d->close();
        }
    });
    watcher.start();
    const QModelIndex cell = w->grid()->model()->index(row, rwColumn(*w, "F_code"));
    w->grid()->view()->scrollTo(cell);
    const QPoint at = w->grid()->view()->visualRect(cell).center();
    // The single click selects the cell before the double click opens it.
    QTest::mouseClick(w->grid()->view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->grid()->view()->viewport(), Qt::LeftButton, {}, at);
    watcher.stop();
    QCOMPARE(shownCode, QStringLiteral("CGD20240305001"));
    QVERIFY(modal);
    // The MDI entry window still holds its unsaved document.
    QCOMPARE(main.findWindow(QStringLiteral("TFrmInCaiGouDeptGl")), entry);
    QVERIFY(!entry->isBrowsing());
    QCOMPARE(entry->currentCode(), newCode);
    QCOMPARE(oldCode->text(), QStringLiteral("未保存的单号"));

    // Balance and separator rows open nothing.
    const int opening = rwRowOf(*w, "F_type", QStringLiteral("期初结存"));
    QVERIFY(opening >= 0);
    // openRowDocument returns false for a balance row.
    QVERIFY(!w->openRowDocument(opening));
    int separator = -1;
    // A separator is the first row without a good code.
    for (int r = 0; r < w->grid()->rowCount() && separator < 0; ++r)
        if (w->grid()->value(r, QStringLiteral("F_goodcode")).isNull())
            separator = r;
    QVERIFY(separator >= 0);
    QVERIFY(!w->openRowDocument(separator));
}

void TestReportWindows::detailDoesNotOpenWithoutTheRight_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("hiddenAction");
    QTest::newRow("purchase without 301") << "CGD20240305001" << 301;
    QTest::newRow("transfer without 501") << "DBD20240306001" << 501;
}

// While the entry action is hidden in the main window, the operator lacks the right.
// openRowDocument then refuses that document's rows and no opener runs. Once the action is
// visible, every row of the document opens.
void TestReportWindows::detailDoesNotOpenWithoutTheRight()
{
    QFETCH(QString, code);
    QFETCH(int, hiddenAction);
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    // A hidden action counts as a missing right.
    main.action(hiddenAction)->setVisible(false);
    TFrmReportFrame w(704);
    QVERIFY(w.tbQueryClick());
    int opened = 0;
    // Openers for kinds 10 and 1 replace the real document windows and count their calls.
    TFrmReportFrame::setDocumentOpener(10, [&opened](const QString&, QWidget*) {
        ++opened;
        return true;
    });
    TFrmReportFrame::setDocumentOpener(1, [&opened](const QString&, QWidget*) {
        ++opened;
        return true;
    });
    // Every row carrying the code must be refused.
    for (int r = 0; r < w.grid()->rowCount(); ++r)
        if (w.grid()->value(r, QStringLiteral("F_code")).toString() == code)
            QVERIFY(!w.openRowDocument(r));
    QCOMPARE(opened, 0);
    // With the right the same rows open (both sides of a transfer).
    main.action(hiddenAction)->setVisible(true);
    int rows = 0;
    for (int r = 0; r < w.grid()->rowCount(); ++r)
        if (w.grid()->value(r, QStringLiteral("F_code")).toString() == code) {
            QVERIFY(w.openRowDocument(r));
            ++rows;
        }
    QVERIFY(rows > 0);
    QCOMPARE(opened, rows);
    // Clearing both openers restores the default for later tests.
    TFrmReportFrame::setDocumentOpener(10, {});
    TFrmReportFrame::setDocumentOpener(1, {});
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
