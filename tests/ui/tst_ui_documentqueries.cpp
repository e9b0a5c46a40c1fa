// kelmora-test: pg
#include "app/appcontext.h"
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/datagrid.h"
#include "data/dates.h"
#include "documents/frmassemblygl.h"
#include "documents/frmdeptgl.h"
#include "printservices.h"
#include "reportpresenter.h"
#include "reportrenderer.h"
#include "reports/reportframe.h"
#include "reports/reportregistry.h"
#include "reports/tickdateedit.h"
#include "support/preparedpresenter.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
using DquPresenter = PreparedPresenter;

// QVERIFY2 reports the driver's error together with the statement. On failure it returns from this
// helper only, so the calling setup carries on.
void dquExec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    QVERIFY2(c.exec(sql, p), qPrintable(c.errorString() + QStringLiteral(": ") + sql));
}

// Inserts a document header into DepotM and one DepotD line for good G1, with amount 1 and a price
// equal to the total. F_OperFlag is -1 for negative kinds and 1 otherwise, so kind -5 stores -1
// and kind 12 stores 1. checked goes to F_CheckFlag.
void dquDocument(Connection& c, const QString& code, int kind, const QString& depot, const QString& client,
    const QString& made, const QString& entered, int checked, double total)
{
    dquExec(c,
        QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date,F_CheckFlag,"
                       "F_TotalPrice,F_EmpName) values(:c,:k,:o,:d,:cl,:md,:en,:ch,:t,'')"),
        {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), kind < 0 ? -1 : 1},
            {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client}, {QStringLiteral("md"), made},
            {QStringLiteral("en"), entered}, {QStringLiteral("ch"), checked}, {QStringLiteral("t"), total}});
    dquExec(c,
        QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Unit,F_Amount,F_Price,F_TotalPrice,F_flag) "
                       "values(:c,'G1',:n,:u,1,:t,:t,0)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), u8("螺丝")}, {QStringLiteral("u"), u8("个")},
            {QStringLiteral("t"), total}});
}

// Receipts, issues and other documents; kinds 6 and -6 that no window enters; a
// supplier with a quote in its name; an entry date left empty.
void dquBusiness(Connection& c)
{
    // Two depots and two departments are stored in t_code by F_type. The department list later
    // fills cbbdept with exactly these 2 entries.
    for (const char* d : {"甲仓", "乙仓"})
        dquExec(
            c, QStringLiteral("insert into t_code(F_type,F_Name) values('depot',:n)"), {{QStringLiteral("n"), u8(d)}});
    for (const char* d : {"生产部", "维修部"})
        dquExec(c, QStringLiteral("insert into t_code(F_type,F_Name) values('department',:n)"),
            {{QStringLiteral("n"), u8(d)}});
    dquExec(c, QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_Flag) values('G1',:n,:u,0)"),
        {{QStringLiteral("n"), u8("螺丝")}, {QStringLiteral("u"), u8("个")}});
    const QString d1 = QStringLiteral("2024-03-05 00:00:00"), d2 = QStringLiteral("2024-03-06 00:00:00");
    // none is the value the fixture stores as an entry date left empty. The receipt query must
    // show it as an empty cell.
    const QString none = QStringLiteral("1900-08-14 00:00:00");
    // This is the only document with F_CheckFlag 1, so the audited-only query returns it alone.
    // Its supplier name holds a quote for quoteInAPartnerMatches.
    dquDocument(c, QStringLiteral("CGD20240305001"), 1, u8("甲仓"), u8("O'Brien 供应"), d1, d1, 1, 30);
    dquDocument(c, QStringLiteral("XTD20240305001"), 2, u8("甲仓"), u8("客户甲"), d1, none, 0, 12.5);
    dquDocument(c, QStringLiteral("JHD20240306001"), 5, u8("乙仓"), u8("相关甲"), d2, d2, 0, 7);
    // Kinds 6 and -6 have documents in the data but no entry window, so opensNothing expects them
    // never to open.
    dquDocument(c, QStringLiteral("JCH20240306001"), 6, u8("乙仓"), u8("相关乙"), d2, d2, 0, 8);
    dquDocument(c, QStringLiteral("SCD20240306001"), 3, u8("甲仓"), u8("生产部"), d2, d2, 0, 9);
    dquDocument(c, QStringLiteral("CRD20240305001"), -5, u8("甲仓"), u8("相关甲"), d1, d1, 0, 4);
    dquDocument(c, QStringLiteral("QXX20240305001"), -6, u8("甲仓"), u8("相关乙"), d1, d1, 0, 5);
    // Kind 12 gets a second line with F_flag 1 for the assembled product, besides the component
    // line that dquDocument adds.
    dquDocument(c, QStringLiteral("ZZD20240305001"), 12, u8("甲仓"), u8("乙仓"), d1, d1, 0, 6);
    // The assembled product.
    dquExec(c,
        QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Unit,F_Amount,F_Price,F_TotalPrice,F_flag) "
                       "values('ZZD20240305001','G1',:n,:u,1,6,6,1)"),
        {{QStringLiteral("n"), u8("螺丝")}, {QStringLiteral("u"), u8("个")}});
}

QToolButton* dquButton(QWidget* w, const char* name)
{
    return w->findChild<QToolButton*>(QString::fromLatin1(name));
}

// Finds a row by document code with a linear search and returns -1 when there is none. Row order
// follows the query's sort, so the tests look rows up by code instead of by position.
int dquRowOf(TFrmReportFrame& w, const QString& code)
{
    for (int r = 0; r < w.grid()->rowCount(); ++r)
        if (w.grid()->value(r, QStringLiteral("F_Code")).toString() == code)
            return r;
    return -1;
}

// Returns the text the grid displays, after its formatting of kind texts and dates, unlike
// grid()->value(), which returns the raw field.
QString dquCell(TFrmReportFrame& w, int row, const char* field)
{
    const QModelIndex i = w.grid()->model()->index(row, w.grid()->columnOf(QString::fromLatin1(field)));
    return w.grid()->model()->data(i, Qt::DisplayRole).toString();
}
} // namespace

// Each test opens the query windows for actions 306, 405 and 505 on the same fixture data of eight
// documents from init().
class TestUiDocumentQueries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openedThroughTheMainWindow_data();
    void openedThroughTheMainWindow();
    void kindItemSwitchesTheCounterpart();
    void queryShowsTheWindowsKindTexts();
    void quoteInAPartnerMatches();
    void setUpButtonNeedsTheRight();
    void doubleClickOpensTheDocumentModally_data();
    void doubleClickOpensTheDocumentModally();
    void opensNothing_data();
    void opensNothing();
    void printsThroughItsTemplate_data();
    void printsThroughItsTemplate();

private:
    std::unique_ptr<TestDatabase> m_db;
};

// The clock is fixed first, so the From date defaults to 2024-03-01 and the printed end date is
// 2024-03-20. Session and options are set before AppContext::build takes them, and the data goes
// in after the database exists.
void TestUiDocumentQueries::init()
{
    Clock::setFixedDate(QDate(2024, 3, 20));
    SysOptions::current() = SysOptions();
    Session::current() = TestSession::admin();
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    // The windows act for the fixture's operator, on its database.
    AppContext::build(m_db->dataModule(), Session::current(), SysOptions::current());
    dquBusiness(m_db->connection());
}

void TestUiDocumentQueries::cleanup()
{
    m_db.reset();
    Clock::setFixed(QDateTime());
    Session::current() = Session();
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
    // These are exactly the kinds opensNothing gives a document opener.
    for (int kind : {1, 6, -6, 12})
        TFrmReportFrame::setDocumentOpener(kind, {});
}

void TestUiDocumentQueries::openedThroughTheMainWindow_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("depotLabel");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("counterpart");
    // Columns: the main-window action, the class name the window is found by, its caption, the
    // depot label, the items of the kind box, and whether a partner edit exists.
    QTest::newRow("receipts") << 306 << "TFrmInDanjuDeptCX" << u8("库存进货查询") << u8("进货仓库：")
                              << QStringList {u8("==全部=="), u8("采购收货"), u8("销售退货"), u8("生产入库"),
                                     u8("领用退货"), u8("其他入库")}
                              << true;
    QTest::newRow("issues") << 405 << "TFrmOutDanjuDeptCX" << u8("库存出货查询") << u8("出货仓库：")
                            << QStringList {u8("==全部=="), u8("采购退货"), u8("销售出货"), u8("部门领用"),
                                   u8("其他出库")}
                            << true;
    QTest::newRow("other documents") << 505 << "TFrmInOtherDeptCx" << u8("其他单据查询") << u8("相关仓库：")
                                     << QStringList {u8("==全部=="), u8("调 拨 单"), u8("盘 点 单"), u8("组 装 单"),
                                            u8("拆 卸 单")}
                                     << false;
}

void TestUiDocumentQueries::openedThroughTheMainWindow()
{
    QFETCH(int, action);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, depotLabel);
    QFETCH(QStringList, items);
    QFETCH(bool, counterpart);
    // Loads operator 000 from the database so that SetLimits applies stored rights rather than the
    // test session's.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    QVERIFY(main.runAction(action));
    auto* w = qobject_cast<TFrmReportFrame*>(main.findWindow(className));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    // One instance: a second request raises the same window.
    QVERIFY(main.runAction(action));
    QCOMPARE(main.findWindow(className), w);
    bool labelled = false;
    for (QLabel* l : w->findChildren<QLabel*>())
        labelled = labelled || l->text() == depotLabel;
    QVERIFY(labelled);
    auto* type = w->findChild<QComboBox*>(QStringLiteral("cbbtype"));
    QVERIFY(type);
    QStringList shown;
    for (int i = 0; i < type->count(); ++i)
        shown << type->itemText(i);
    QCOMPARE(shown, items);
    // Only the receipt and issue windows have the partner edit; the other-documents window has
    // none.
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("cbeClient")) != nullptr, counterpart);
    QVERIFY(w->findChild<QComboBox*>(QStringLiteral("cbbEmpName")));
    QVERIFY(w->findChild<QLineEdit*>(QStringLiteral("edtoldcode")));
    QCOMPARE(dquButton(w, "tbExport")->text(), u8("输出"));
    // Until the first query only 查询 and 退出 work; dates unticked.
    for (const char* b : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExport"})
        QVERIFY2(!dquButton(w, b)->isEnabled(), b);
    QVERIFY(!w->findChild<TickDateEdit*>(QStringLiteral("dtpFromDate"))->isChecked());
    // The From date defaults to the first of the fixed month but stays unticked, so it sets no
    // lower bound.
    QCOMPARE(w->findChild<TickDateEdit*>(QStringLiteral("dtpFromDate"))->date(), QDate(2024, 3, 1));
    type->setCurrentIndex(1);
    QVERIFY(w->tbQueryClick());
    QVERIFY(dquButton(w, "tbExport")->isEnabled());
    // For a person to look at: the window after a query.
    if (const QString shots = qEnvironmentVariable("KELMORA_SHOTS"); !shots.isEmpty()) {
        w->resize(1000, 560);
        QVERIFY(w->grab().save(QDir(shots).filePath(className + QStringLiteral(".png"))));
    }
    type->setCurrentIndex(0);
    QVERIFY(w->tbQueryClick());
    if (const QString shots = qEnvironmentVariable("KELMORA_SHOTS"); !shots.isEmpty())
        QVERIFY(w->grab().save(QDir(shots).filePath(className + QStringLiteral("-all.png"))));
    // Status panel 2 shows the record count after the text 记录数/.
    QVERIFY(w->statusPanelText(2).startsWith(QStringLiteral("记录数/")));
    QVERIFY(w->grid()->rowCount() > 0);
}

// Choosing a kind swaps the partner label and box. Kind 1 shows the supplier edit, and kind item 3
// shows the department box. filter().client follows whichever box is in use, and going back to 全部
// clears it.
void TestUiDocumentQueries::kindItemSwitchesTheCounterpart()
{
    TFrmReportFrame w(306);
    w.show();
    auto* type = w.findChild<QComboBox*>(QStringLiteral("cbbtype"));
    auto* client = w.findChild<QLineEdit*>(QStringLiteral("cbeClient"));
    auto* dept = w.findChild<QComboBox*>(QStringLiteral("cbbdept"));
    QVERIFY(type && client && dept);
    // Returns the first visible partner label, or an empty string when none is shown.
    auto label = [&] {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->isVisible()
                && (l->text() == u8("供 应 商：") || l->text() == u8("客    户：") || l->text() == u8("生产部门：")
                    || l->text() == u8("领用部门：") || l->text() == u8("相关单位：")))
                return l->text();
        return QString();
    };
    // 全部: neither box, and a stray text is no condition.
    QVERIFY(!client->isVisible() && !dept->isVisible());
    QCOMPARE(label(), QString());
    type->setCurrentIndex(1);
    QCOMPARE(label(), u8("供 应 商："));
    QVERIFY(client->isVisible() && !dept->isVisible());
    client->setText(u8("O'Brien"));
    QCOMPARE(w.filter().client, u8("O'Brien"));
    QCOMPARE(w.filter().kind, 1);
    // A department item empties the partner and lists the departments.
    type->setCurrentIndex(3);
    QCOMPARE(label(), u8("生产部门："));
    QVERIFY(!client->isVisible() && dept->isVisible());
    // Switching to a department item clears the text typed in the partner edit.
    QCOMPARE(client->text(), QString());
    QCOMPARE(dept->count(), 2);
    dept->setCurrentIndex(dept->findText(u8("生产部")));
    QCOMPARE(w.filter().client, u8("生产部"));
    QVERIFY(w.tbQueryClick());
    // Only SCD20240306001 is of kind 3 with department 生产部.
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("SCD20240306001"));
    type->setCurrentIndex(0);
    QCOMPARE(dept->currentText(), QString());
    QCOMPARE(w.filter().client, QString());
}

void TestUiDocumentQueries::queryShowsTheWindowsKindTexts()
{
    TFrmReportFrame w(306);
    // Item 5 of the receipts box covers kinds 5 and 6, so the count is 2: JHD (kind 5) and JCH
    // (kind 6), each shown with its own kind text.
    w.findChild<QComboBox*>(QStringLiteral("cbbtype"))->setCurrentIndex(5);
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.statusPanelText(2), QStringLiteral("记录数/2"));
    const int five = dquRowOf(w, QStringLiteral("JHD20240306001"));
    const int six = dquRowOf(w, QStringLiteral("JCH20240306001"));
    QVERIFY(five >= 0 && six >= 0);
    QCOMPARE(dquCell(w, five, "F_Flag"), u8("借入入库"));
    QCOMPARE(dquCell(w, six, "F_Flag"), u8("借出还入"));
    // Every receipt, by date; an empty entry date shows empty.
    w.findChild<QComboBox*>(QStringLiteral("cbbtype"))->setCurrentIndex(0);
    QVERIFY(w.tbQueryClick());
    // With 全部, the five receipt documents show: CGD, XTD, JHD, JCH and SCD. The documents of kinds
    // 12, -5 and -6 do not.
    QCOMPARE(w.grid()->rowCount(), 5);
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("CGD20240305001"));
    const int empty = dquRowOf(w, QStringLiteral("XTD20240305001"));
    QCOMPARE(dquCell(w, empty, "F_Date"), QString());
    // The make date is shown as a date alone, in yyyy-MM-dd form.
    QCOMPARE(dquCell(w, empty, "F_MakeDate"), QStringLiteral("2024-03-05"));
    // Records 2, 4, ... on the peach colour, the others not.
    const QColor peach(255, 228, 200);
    auto background = [&](int row) {
        return w.grid()->model()->data(w.grid()->model()->index(row, 0), Qt::BackgroundRole).value<QColor>();
    };
    // Rows are counted from zero, so rows 1 and 3 are records 2 and 4.
    QCOMPARE(background(1), peach);
    QCOMPARE(background(3), peach);
    QVERIFY(background(0) != peach);
    QVERIFY(background(2) != peach);
    // The audit state: only the audited receipt.
    w.findChild<QWidget*>(QStringLiteral("RadioGroup1Item1"))->setProperty("checked", true);
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("CGD20240305001"));
}

void TestUiDocumentQueries::quoteInAPartnerMatches()
{
    ScriptedMessenger messenger;
    TFrmReportFrame w(306);
    w.findChild<QComboBox*>(QStringLiteral("cbbtype"))->setCurrentIndex(1);
    // The surrounding spaces are trimmed, and the quote is matched as ordinary text with no error
    // message.
    w.findChild<QLineEdit*>(QStringLiteral("cbeClient"))->setText(QStringLiteral(" O'Brien "));
    QVERIFY(w.tbQueryClick());
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("CGD20240305001"));
    w.findChild<QLineEdit*>(QStringLiteral("cbeClient"))->setText(QStringLiteral("%"));
    // A percent sign is matched literally, not as a wildcard, so nothing matches.
    QVERIFY(w.tbQueryClick());
    QCOMPARE(w.grid()->rowCount(), 0);
}

void TestUiDocumentQueries::setUpButtonNeedsTheRight()
{
    // Operator code 101 with rSet false is used for the first window. The inner scope destroys
    // that window before the session changes.
    Session s = TestSession::admin();
    s.operCode = QStringLiteral("101");
    s.rSet = false;
    Session::current() = s;
    {
        TFrmReportFrame w(405);
        QVERIFY(dquButton(&w, "tbSet")->isHidden());
    }
    s.rSet = true;
    Session::current() = s;
    TFrmReportFrame w(405);
    QVERIFY(!dquButton(&w, "tbSet")->isHidden());
}

void TestUiDocumentQueries::doubleClickOpensTheDocumentModally_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::newRow("purchase receipt") << 306 << "CGD20240305001" << 1;
    QTest::newRow("other issue") << 405 << "CRD20240305001" << -5;
    QTest::newRow("assembly") << 505 << "ZZD20240305001" << 12;
}

// A double click opens the document's entry window modally, with the row's code and kind. The
// entry window blocks in its own loop, so a timer polls the top-level widgets, records what it
// finds and closes the window, which lets mouseDClick return.
void TestUiDocumentQueries::doubleClickOpensTheDocumentModally()
{
    QFETCH(int, action);
    QFETCH(QString, code);
    QFETCH(int, kind);
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    main.show();
    QVERIFY(main.runAction(action));
    auto* w = qobject_cast<TFrmReportFrame*>(main.findWindow(ReportRegistry::findAction(action)->className));
    QVERIFY(w);
    QVERIFY(w->tbQueryClick());
    const int rows = w->grid()->rowCount();
    const int row = dquRowOf(*w, code);
    QVERIFY(row >= 0);
    // The entry window runs its own loop: look for it until it shows, then close it.
    QString shownCode;
    int shownKind = 0;
    bool modal = false;
    QTimer watcher;
    // The timer polls every 20 ms until an entry window is visible.
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (auto* d = qobject_cast<TFrmDeptGl*>(top)) {
                shownCode = d->currentCode();
                shownKind = d->kind();
            } else if (auto* a = qobject_cast<TFrmAssemblyGl*>(top)) {
                shownCode = a->currentCode();
                shownKind = a->kind();
            } else {
                continue;
            }
            // Modality is read before close(), while the window is still shown.
            modal = top->windowModality() == Qt::ApplicationModal;
            watcher.stop();
            top->close();
        }
    });
    watcher.start();
    const QModelIndex cell = w->grid()->model()->index(row, w->grid()->columnOf(QStringLiteral("F_Code")));
    // Scrolling first keeps the cell's visual rectangle inside the viewport, so the clicks land on
    // it.
    w->grid()->view()->scrollTo(cell);
    const QPoint at = w->grid()->view()->visualRect(cell).center();
    // The single click selects the cell, and the double click then opens its document.
    QTest::mouseClick(w->grid()->view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->grid()->view()->viewport(), Qt::LeftButton, {}, at);
    watcher.stop();
    QCOMPARE(shownCode, code);
    QCOMPARE(shownKind, kind);
    QVERIFY(modal);
    // The query window keeps its result.
    QCOMPARE(w->grid()->rowCount(), rows);
    QCOMPARE(main.findWindow(ReportRegistry::findAction(action)->className), w);
}

void TestUiDocumentQueries::opensNothing_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    // hiddenAction is the main-window action hidden to take the right away. The rows of kinds 6
    // and -6 hide nothing, because those kinds have no window to open.
    QTest::addColumn<int>("hiddenAction"); // 0: every right
    QTest::newRow("kind 6") << 306 << "JCH20240306001" << 6 << 0;
    QTest::newRow("kind -6") << 405 << "QXX20240305001" << -6 << 0;
    QTest::newRow("receipt without 301") << 306 << "CGD20240305001" << 1 << 301;
    QTest::newRow("assembly without 503") << 505 << "ZZD20240305001" << 12 << 503;
}

void TestUiDocumentQueries::opensNothing()
{
    QFETCH(int, action);
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(int, hiddenAction);
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    // Hiding the action in the main window removes the right to open that kind of document.
    if (hiddenAction)
        main.action(hiddenAction)->setVisible(false);
    TFrmReportFrame w(action);
    QVERIFY(w.tbQueryClick());
    int opened = 0;
    // This stub counts calls instead of opening a window. It is registered after the query and
    // cleared in cleanup().
    TFrmReportFrame::setDocumentOpener(kind, [&opened](const QString&, QWidget*) {
        ++opened;
        return true;
    });
    const int row = dquRowOf(w, code);
    QVERIFY(row >= 0);
    // openRowDocument returns false without calling the opener.
    QVERIFY(!w.openRowDocument(row));
    QCOMPARE(opened, 0);
    // With the right the same row opens; the kinds without a window never do.
    if (hiddenAction) {
        main.action(hiddenAction)->setVisible(true);
        QVERIFY(w.openRowDocument(row));
        QCOMPARE(opened, 1);
    }
}

// Without the price right, the template name gets the suffix 1 and the page shows no total amount.
void TestUiDocumentQueries::printsThroughItsTemplate_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("prices");
    QTest::addColumn<QString>("kindText");
    QTest::newRow("receipts") << 306 << true << u8("采购收货");
    QTest::newRow("receipts without prices") << 306 << false << u8("销售退货");
    QTest::newRow("issues") << 405 << true << u8("借入归还");
    QTest::newRow("other documents without prices") << 505 << false << u8("货品组装");
}

void TestUiDocumentQueries::printsThroughItsTemplate()
{
    QFETCH(int, action);
    QFETCH(bool, prices);
    QFETCH(QString, kindText);
    Session s = TestSession::admin();
    s.companyTitle = u8("测试公司");
    // A non-admin operator code with rPrice false.
    if (!prices) {
        s.operCode = QStringLiteral("101");
        s.rPrice = false;
    }
    Session::current() = s;
    // Templates are read from the Qr folder of the source resources, found relative to the test
    // data folder.
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));
    // The presenter records each preview page instead of showing it, so the page texts can be
    // checked.
    DquPresenter presenter;
    TFrmReportFrame w(action);
    QCOMPARE(w.templateName(),
        ReportRegistry::findAction(action)->templateName + (prices ? QString() : QStringLiteral("1")));
    // The To date is ticked and the From date stays unticked, so the page shows the open start
    // text and ends at the fixed date, 2024年03月20日.
    w.findChild<TickDateEdit*>(QStringLiteral("dtpToDate"))->setChecked(true);
    QVERIFY(w.tbQueryClick());
    QVERIFY(w.printFormatOne());
    QCOMPARE(presenter.previews, 1);
    const QString page = presenter.last.pageTexts(0).join(QLatin1Char('|'));
    QVERIFY2(page.contains(u8("测试公司")), qPrintable(page));
    QVERIFY2(page.contains(u8("统计日期：自 启用系统 至 2024年03月20日")), qPrintable(page));
    QVERIFY2(page.contains(kindText), qPrintable(page));
    QVERIFY2(page.contains(ReportRegistry::findAction(action)->caption), qPrintable(page));
    QCOMPARE(page.contains(u8("总金额")), prices);
    // When KELMORA_KEEP_OUTPUT names a folder, the preview is also exported there as a PDF named
    // after the template.
    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty()) {
        QString error;
        QVERIFY(ReportRenderer::exportPdf(
            presenter.last, QDir(keep).filePath(w.templateName() + QStringLiteral(".pdf")), &error));
    }
}

QTEST_MAIN(TestUiDocumentQueries)
#include "tst_ui_documentqueries.moc"
