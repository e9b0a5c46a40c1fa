// kelmora-test: pg
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/gridmodel.h"
#include "data/gridservices.h"
#include "data/numbertext.h"
#include "documents/dlggoodxz.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "documents/entrykinds.h"
#include "documents/entrywindows.h"
#include "documents/frmdeptgl.h"
#include "documents/stocklookup.h"
#include "printservices.h"
#include "reportengine.h"
#include "reportpresenter.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// The fixed "today" for every test. Document codes are built from it, for example CGD + 20240115 +
// 001.
const QDate kToday(2024, 1, 15);

// Stands in for the real report presenter. It registers itself as the instance on construction and
// unregisters on destruction. It records how often preview and design are called, plus the last
// engine and file, so a print can be checked without showing anything.
class EntryRecordingPresenter : public ReportPresenter
{
public:
    EntryRecordingPresenter() { ReportPresenter::setInstance(this); }
    ~EntryRecordingPresenter() override { ReportPresenter::setInstance(nullptr); }
    void preview(const ReportEngine& engine) override
    {
        ++previews;
        // Keeps a copy of the engine so that its data sets can be inspected after the call
        // returns.
        last = engine;
    }
    void design(const ReportEngine& engine, const QString& fileName) override
    {
        ++designs;
        last = engine;
        lastFile = fileName;
    }
    int previews = 0, designs = 0;
    ReportEngine last;
    QString lastFile;
};

// A session for operator "000" with every right set, including rPrice and rSet. The tests rely on
// it for price columns and the un-audit button.
void setAdminSession()
{
    Session s;
    s.operCode = QStringLiteral("000");
    s.operName = QStringLiteral("系统管理员");
    s.rNew = s.rEdit = s.rDel = s.rCheck = s.rSet = s.rPrice = true;
    Session::current() = s;
}

// Runs a statement, and on failure fails with the database's last error text. QVERIFY2 returns
// only from this helper, so the calling test continues after a failed statement.
void exec(const QString& sql, const SqlParams& p = {})
{
    QVERIFY2(dm().ExecSql(sql, p), qPrintable(dm().lastDbError()));
}

// Inserts a good with a fixed type, spec, unit and address. stopped is stored as F_Flag 1,
// otherwise 0. init uses this to make G003 a stopped good.
void addGood(const QString& code, const QString& name, const QString& barcode, double enterPrice, double salePrice,
    bool stopped = false)
{
    exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_Barcode,F_EnterPrice,F_SalePrice,"
                        "F_Flag,F_address) values(:c,:n,'\\\\五金\\\\','S1','个',:b,:e,:s,:f,'本地')"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("b"), barcode},
            {QStringLiteral("e"), enterPrice}, {QStringLiteral("s"), salePrice},
            {QStringLiteral("f"), stopped ? 1 : 0}});
}

// Inserts an opening stock row. Its total is amount times price, for example 3 × 2 = 6 in
// salesIssueShortfall. The window's stock checks and average cost read from these rows.
void addOpening(const QString& depot, const QString& good, double amount, double price)
{
    exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                        "values(:d,:g,:a,:p,:t)"),
        {{QStringLiteral("d"), depot}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
            {QStringLiteral("p"), price}, {QStringLiteral("t"), amount * price}});
}

// Finds a child by object name. When none exists it logs the name and returns null, so callers
// must QVERIFY the result or they will dereference null.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qWarning("no component %s", name);
    return c;
}

// Fails the test on a disabled button. Without the check, a click on a disabled button would do
// nothing and the test would go on in the wrong state.
void click(QWidget* w, const char* name)
{
    QToolButton* b = child<QToolButton>(w, name);
    QVERIFY(b);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// A cell edit as the grid's editor posts it.
void setCell(TFrmDeptGl& w, int row, const char* field, const QVariant& v)
{
    // Goes through the view's model with EditRole, the same path an editor commit takes, so the
    // line's recalculation runs. A missing field fails the QVERIFY and returns from the helper.
    const int col = w.lineGrid()->columnOf(QString::fromLatin1(field));
    QVERIFY(col >= 0);
    QAbstractItemModel* m = w.lineGrid()->view()->model();
    QVERIFY(m->setData(m->index(row, col), v, Qt::EditRole));
}

void setCurrentCell(TFrmDeptGl& w, int row, const char* field)
{
    // Moves the grid's current cell. A field the grid lacks gives column -1.
    w.lineGrid()->setCurrentCell(row, w.lineGrid()->columnOf(QString::fromLatin1(field)));
}

QString currentField(DataGrid* grid)
{
    // The field name of the grid's current column, used to check where Enter moved the cursor.
    return grid->column(grid->currentColumn()).fieldName;
}

// Opens the cell editor of a line's field and returns it.
QLineEdit* openEditor(TFrmDeptGl& w, int row, const QString& field)
{
    // Returns null when the field has no column or the view did not start editing. Callers QVERIFY
    // the pointer.
    DataGrid* g = w.lineGrid();
    const int col = g->columnOf(field);
    if (col < 0)
        return nullptr;
    // The cell is made current before edit(), so the editor opens on it rather than on the old
    // current cell.
    const QModelIndex idx = g->view()->model()->index(row, col);
    g->view()->setCurrentIndex(idx);
    g->view()->edit(idx);
    if (!g->isEditing())
        return nullptr;
    // The editor of this cell (one closed before may linger until deleted).
    return qobject_cast<QLineEdit*>(g->view()->indexWidget(idx));
}

// Stores a one-line document of the given kind directly in the database, in depot A仓 and dated
// today in both date fields. Its line has amount 1, price 2 and total 2. F_Maker, F_Auditer and
// F_CheckFlag are left unset. The kind must be known to DocumentKinds, because its operFlag is
// read.
void addDocument(
    const QString& code, int kind, const QString& goods, const QString& client = QStringLiteral("供应商甲"))
{
    const DocumentKind* k = DocumentKinds::find(kind);
    exec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date,F_MakeDate) "
                        "values(:c,'A仓',:cl,:k,:o,:d,:d)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("cl"), client}, {QStringLiteral("k"), kind},
            {QStringLiteral("o"), k->operFlag}, {QStringLiteral("d"), Dates::sqlDate(kToday)}});
    exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice) "
                        "values(:c,:g,'货',1,2,2)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("g"), goods}});
}

int count(const QString& sql, const SqlParams& p = {})
{
    // Runs a scalar count query and narrows the result to int.
    return int(dm().GetSqlInt(sql, p));
}
} // namespace

// Drives the document entry window (TFrmDeptGl) for the various document kinds against the
// database. Each test checks the window's state, the messages raised and the rows written.
class TstEntryWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void purchaseReceiptLifeCycle();
    void salesIssueShortfall();
    void typedCodeAndBarcode();
    void stocktakingDifference();
    void transferSameDepotRefused();
    // Each _data function fills the rows that the test of the same name reads with QFETCH, so the
    // test runs once per row.
    void deleteConfirmation_data();
    void deleteConfirmation();
    void lineRemovedBeforeSave();
    void listByDateAndLocate();
    void priceColumnsHiddenWithoutRight();
    void refusalsComeFromTheCore_data();
    void refusalsComeFromTheCore();
    void badEntryDateRefused();
    void cancelDiscardsLineChanges();
    void keys();
    void printAndDesign();
    void mainWindowOpensTheElevenWindows();
    void untouchedFractionsSurviveSave_data();
    void untouchedFractionsSurviveSave();
    void typedNumbersReadStrictly_data();
    void typedNumbersReadStrictly();
    void barcodeQuantityReadStrictly_data();
    void barcodeQuantityReadStrictly();
    void typedValuesOutOfRangeRefused_data();
    void typedValuesOutOfRangeRefused();
    void cancelAfterNewShowsPreviousDocument_data();
    void cancelAfterNewShowsPreviousDocument();
    void lineGridChooserAndLayout();
    void priceColumnsStayHiddenAndStored();
    void otherWorkstationChangedTheDocument_data();
    void otherWorkstationChangedTheDocument();

private:
    // Recreated in init and released in cleanup, after the messenger.
    std::unique_ptr<TestDatabase> m_db;
    // Takes the window's messages and answers questions from a script, so texts, kinds and counts
    // can be checked.
    std::unique_ptr<ScriptedMessenger> m_msg;
    // Creates a window of the kind and shows it, returning ownership to the caller.
    std::unique_ptr<TFrmDeptGl> open(int kind);
};

void TstEntryWindow::init()
{
    // Each test gets a fresh database, messenger and fixed date. The inserts below are the only
    // depots and the clients and goods the tests name.
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    m_msg = std::make_unique<ScriptedMessenger>();
    // With the date fixed, new codes end in 20240115001 and date fields default to 2024-01-15.
    Clock::setFixedDate(kToday);
    setAdminSession();
    SysOptions::current() = SysOptions();
    // Depots are replaced by exactly A仓 and B仓, so depot combos hold only these two.
    exec(QStringLiteral("delete from t_code where F_type = 'depot'"));
    for (const char* d : {"A仓", "B仓"})
        exec(QStringLiteral("insert into t_code(F_Name,F_type) values(:n,'depot')"),
            {{QStringLiteral("n"), QString::fromUtf8(d)}});
    exec(QStringLiteral("insert into t_code(F_Name,F_type) values('生产部','department')"));
    exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('S01','供应商甲',0)"));
    exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('C01','客户乙',1)"));
    addGood(QStringLiteral("G001"), QStringLiteral("螺丝"), QStringLiteral("111"), 2, 3);
    addGood(QStringLiteral("G002"), QStringLiteral("螺母"), QStringLiteral("222"), 1, 1.5);
    // G003 is stopped. The picker does not offer it, yet it can be typed by code.
    addGood(QStringLiteral("G003"), QStringLiteral("旧垫片"), QStringLiteral("333"), 4, 5, true);
}

void TstEntryWindow::cleanup()
{
    // The messenger is released before the database, and the clock is unfixed by passing a null
    // date-time.
    m_msg.reset();
    m_db.reset();
    Clock::setFixed(QDateTime());
}

std::unique_ptr<TFrmDeptGl> TstEntryWindow::open(int kind)
{
    auto w = std::make_unique<TFrmDeptGl>(kind);
    // Without delete-on-close, closing the window (as Escape does in keys) only hides it. The
    // unique_ptr stays its single owner.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is shown before it is returned, and the tests read their first document from it
    // straight away.
    w->show();
    return w;
}

void TstEntryWindow::purchaseReceiptLifeCycle()
{
    auto w = open(1);
    QCOMPARE(w->objectName(), QStringLiteral("TFrmInCaiGouDeptGl"));
    QCOMPARE(w->windowTitle(), QStringLiteral("采购收货入库管理"));
    QVERIFY(w->isBrowsing());
    click(w.get(), "tbNew");
    QVERIFY(!w->isBrowsing());
    // The code comes from the kind's prefix, today's date and a sequence of 001 on an empty table.
    QCOMPARE(child<QLineEdit>(w.get(), "edtCode")->text(), QStringLiteral("CGD20240115001"));
    // A new document starts with one empty line ready for entry.
    QCOMPARE(w->lineCount(), 1); // one empty appended line
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));

    // Pick two goods through the picker.
    {
        // The picker is put in mode 1 with this window as its target, prepared, and set to the
        // first tree node. choose() then adds the current good to the target and drops it from the
        // picker's list.
        TDlgGoodXz dlg(w.get());
        dlg.setMode(1);
        dlg.setTarget(w.get());
        dlg.prepare();
        dlg.selectTreeNode(0);
        // Only G001 and G002 are offered. The stopped G003 is not.
        QCOMPARE(dlg.goodsCount(), 2); // the stopped good is not offered
        QCOMPARE(dlg.currentGoodsCode(), QStringLiteral("G001"));
        dlg.choose();
        QCOMPARE(dlg.goodsCount(), 1);
        QCOMPARE(dlg.currentGoodsCode(), QStringLiteral("G002"));
        dlg.choose();
        QCOMPARE(dlg.goodsCount(), 0);
    }
    // Picking into a document whose only line is empty replaces that line rather than adding after
    // it.
    QCOMPARE(w->lineCount(), 2); // the empty line gave way
    QCOMPARE(w->line(0).goodCode, QStringLiteral("G001"));
    QCOMPARE(w->line(0).amount, 1.0);
    setCell(*w, 0, "F_Amount", 5);
    setCell(*w, 0, "F_Price", 10);
    // The total follows quantity times price: 5 × 10 = 50. For this receipt the cost column
    // carries the same 50.
    QCOMPARE(w->line(0).totalPrice, 50.0);
    QCOMPARE(w->line(0).cbPrice, 50.0);
    setCell(*w, 1, "F_Amount", 2);

    click(w.get(), "tbSave");
    // A clean save raises no message. On failure, every message text joined becomes the failure
    // message.
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QVERIFY(w->isBrowsing());
    QCOMPARE(w->currentCode(), QStringLiteral("CGD20240115001"));
    QSqlQuery q(dm().db());
    QVERIFY(
        q.exec(QStringLiteral("select F_Flag,F_OperFlag,F_TotalPrice,F_Client,F_Depot,F_Maker,F_amount from DepotM")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toDouble(), 50.0 + 2 * w->line(1).price);
    QCOMPARE(q.value(3).toString(), QStringLiteral("供应商甲"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("A仓"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("系统管理员"));
    QCOMPARE(q.value(6).toDouble(), 7.0);
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD where F_Code = 'CGD20240115001'")), 2);
    QCOMPARE(child<QLabel>(w.get(), "lblCheck")->text(), QStringLiteral("未审核"));

    // Audit, then editing and deleting are refused.
    m_msg->setNextAnswer(Messenger::Yes);
    click(w.get(), "tbCheck");
    QCOMPARE(m_msg->lastText(), QStringLiteral("审核记帐以后，单据不能再修改，真的要审核记帐吗？"));
    QCOMPARE(child<QLabel>(w.get(), "lblCheck")->text(), QStringLiteral("已审核"));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where F_CheckFlag = 1")), 1);
    QCOMPARE(child<QLineEdit>(w.get(), "edtAuditer")->text(), QStringLiteral("系统管理员"));
    // Cleared, so that the text read after tbEdit is the edit refusal and not the audit question.
    m_msg->clear();
    click(w.get(), "tbEdit");
    QCOMPARE(m_msg->lastText(), QStringLiteral("此单据已经审核，不能再修改！"));
    QCOMPARE(m_msg->lastKind(), 2);
    QVERIFY(w->isBrowsing());
    // Deleting an audited document gets the same refusal as editing it, and the row stays.
    click(w.get(), "tbDel");
    QCOMPARE(m_msg->lastText(), QStringLiteral("此单据已经审核，不能再修改！"));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 1);
    click(w.get(), "tbCheck");
    QCOMPARE(m_msg->lastText(), QStringLiteral("此单据已经审核！"));

    // The administrator un-audits; editing is possible again.
    QVERIFY(child<QToolButton>(w.get(), "tbFcheck")->isVisibleTo(w.get()));
    m_msg->setNextAnswer(Messenger::Yes);
    click(w.get(), "tbFcheck");
    QCOMPARE(m_msg->lastText(), QStringLiteral("此单据已经经过审核，真的要反审核此单吗？"));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where F_CheckFlag = 0")), 1);
    QCOMPARE(child<QLabel>(w.get(), "lblCheck")->text(), QStringLiteral("未审核"));
    click(w.get(), "tbEdit");
    QVERIFY(!w->isBrowsing());
    QVERIFY(w->isEditingExisting());
    // Cancel leaves edit mode without saving, back to browsing.
    click(w.get(), "tbCancel");

    // The stock the picker shows follows the saved document.
    {
        TDlgGoodXz dlg(w.get());
        dlg.setMode(1);
        dlg.setTarget(w.get());
        dlg.prepare();
        dlg.selectTreeNode(0);
        QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("G001")));
        // The picker's stock list for G001 now holds one depot, A仓, with the 5 received by the
        // saved document.
        QCOMPARE(dlg.stockModel()->rowCount(), 1);
        QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_dept")).toString(), QStringLiteral("A仓"));
        QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_amount")).toDouble(), 5.0);
    }
}

void TstEntryWindow::salesIssueShortfall()
{
    // A仓 starts with 3 of G001 at cost 2. Issuing 5 would leave 3 − 5 = −2.
    addOpening(QStringLiteral("A仓"), QStringLiteral("G001"), 3, 2);
    auto w = open(-2);
    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("客户乙"));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    // A sales issue line takes the good's sale price, 3, not its cost.
    QCOMPARE(w->line(0).price, 3.0); // the sale price
    setCell(*w, 0, "F_Amount", 5);
    // The cost column is quantity times the depot's average cost: 5 × 2 = 10.
    QCOMPARE(w->line(0).cbPrice, 10.0); // 5 x average cost 2

    click(w.get(), "tbSave");
    // With negative stock off, the shortfall is refused with message kind 3. The window stays in
    // edit with its line, and neither table gets a row.
    QCOMPARE(m_msg->lastText(),
        QStringLiteral("货品 \"G001\" 在仓库 \"A仓\" 中已经不足，操作会造成库存为 \"-2\"，当前操作不能继续！"));
    QCOMPARE(m_msg->lastKind(), 3);
    QVERIFY(!w->isBrowsing());
    QCOMPARE(w->lineCount(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD")), 0);

    // Negative stock allowed: asked, and saved on yes.
    SysOptions::current().negativeStock = true;
    m_msg->clear();
    m_msg->setNextAnswer(Messenger::Yes);
    click(w.get(), "tbSave");
    QCOMPARE(m_msg->texts().value(0),
        QStringLiteral("货品 \"G001\" 在仓库 \"A仓\" 中已经不足，操作会造成库存为 \"-2\"，当前操作继续吗？"));
    QVERIFY(w->isBrowsing());
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where F_Flag = -2 and F_OperFlag = -1")), 1);
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("A仓"), QStringLiteral("G001")), -2.0);
}

void TstEntryWindow::typedCodeAndBarcode()
{
    auto w = open(1);
    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
    DataGrid* grid = w->lineGrid();

    // Unknown code: message, cursor on the first column, line not filled.
    setCell(*w, 0, "F_GoodCode", QStringLiteral("ZZZ"));
    setCurrentCell(*w, 0, "F_GoodCode");
    QTest::keyClick(grid->view(), Qt::Key_Return);
    // An unknown code raises kind 0, and the line stays empty.
    QCOMPARE(m_msg->lastText(), QStringLiteral("货品\"ZZZ\"不存在，请检查输入？"));
    QCOMPARE(m_msg->lastKind(), 0);
    QVERIFY(w->line(0).goodName.isEmpty());

    // A stopped good can be typed by code; Enter jumps to the quantity.
    setCell(*w, 0, "F_GoodCode", QStringLiteral("G003"));
    setCurrentCell(*w, 0, "F_GoodCode");
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(w->line(0).goodName, QStringLiteral("旧垫片"));
    QCOMPARE(w->line(0).tmCode, QStringLiteral("333"));
    QCOMPARE(currentField(grid), QStringLiteral("F_Amount"));

    // Quantity 0 refuses the next line; a quantity adds it.
    m_msg->clear();
    setCell(*w, 0, "F_Amount", 0);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(m_msg->lastText(), QStringLiteral("对不起，货品数量不能为零！"));
    QCOMPARE(w->lineCount(), 1);
    setCell(*w, 0, "F_Amount", 2);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(w->lineCount(), 2);
    QCOMPARE(grid->currentRow(), 1);
    // The cursor lands on the visually first column. logicalIndex(0) covers columns the user may
    // have moved.
    QCOMPARE(grid->currentColumn(), grid->view()->horizontalHeader()->logicalIndex(0));

    // Typed into the cell editor as a user would: Enter posts the code and fills the line.
    w->activateWindow();
    grid->view()->setFocus();
    setCurrentCell(*w, 1, "F_GoodCode");
    // A printable key on a non-editing cell opens the editor with that key as its first character.
    // The editor is then found inside the viewport.
    QTest::keyClicks(grid->view(), QStringLiteral("G")); // the first key opens the cell editor
    QVERIFY(grid->isEditing());
    QLineEdit* editor = grid->view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("002"));
    QCOMPARE(editor->text(), QStringLiteral("G002"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The line fills only after the commit's events are processed, so this check polls with
    // QTRY_COMPARE.
    QTRY_COMPARE(w->line(1).goodName, QStringLiteral("螺母"));
    QCOMPARE(currentField(grid), QStringLiteral("F_Amount"));
    m_msg->setNextAnswer(Messenger::Yes);
    // The deletion question is answered Yes, leaving one line. appendRow then gives the index of a
    // fresh empty line, 1.
    w->deleteLine();
    QCOMPARE(w->lineCount(), 1);
    QVERIFY(grid->appendRow() == 1);
    setCurrentCell(*w, 1, "F_GoodCode");

    // Barcodes: empty, stopped, found; the empty line being entered goes away.
    QToolButton* sbTM = child<QToolButton>(w.get(), "sbTM");
    // Checking sbTM shows the barcode and barcode-quantity boxes.
    sbTM->setChecked(true);
    QLineEdit* tm = child<QLineEdit>(w.get(), "edtTM");
    QVERIFY(tm->isVisibleTo(w.get()));
    m_msg->clear();
    // Enter on an empty barcode asks for one.
    QTest::keyClick(tm, Qt::Key_Return);
    QCOMPARE(m_msg->lastText(), QStringLiteral("请输入条码！"));
    tm->setText(QStringLiteral("333"));
    QTest::keyClick(tm, Qt::Key_Return);
    // A stopped good is not found by barcode, unlike by code. The barcode text is kept so it can
    // be corrected.
    QCOMPARE(m_msg->lastText(), QStringLiteral("条码\"333\"不存在，请检查输入？"));
    QCOMPARE(tm->text(), QStringLiteral("333"));
    // The barcode quantity box sets the amount of the line a scan adds.
    child<QLineEdit>(w.get(), "edtTMAmount")->setText(QStringLiteral("4"));
    tm->setText(QStringLiteral("111"));
    QTest::keyClick(tm, Qt::Key_Return);
    QVERIFY(tm->text().isEmpty());
    QCOMPARE(w->lineCount(), 2);
    QCOMPARE(w->line(1).goodCode, QStringLiteral("G001"));
    QCOMPARE(w->line(1).amount, 4.0);
    tm->setText(QStringLiteral("111"));
    QTest::keyClick(tm, Qt::Key_Return);
    // Scanning the same barcode again adds a separate line instead of raising the first line's
    // quantity.
    QCOMPARE(w->lineCount(), 3); // the same barcode twice gives two lines

    m_msg->clear();
    click(w.get(), "tbSave");
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    // All three lines are saved under the new code.
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD where F_Code = :c"),
                 {{QStringLiteral("c"), w->currentCode()}}),
        3);
}

void TstEntryWindow::stocktakingDifference()
{
    // Book stock of 7 in A仓 for the stocktaking below.
    addOpening(QStringLiteral("A仓"), QStringLiteral("G001"), 7, 2);
    auto w = open(11);
    QComboBox* depot = child<QComboBox>(w.get(), "cbbDepot");
    // A stocktaking has no depot preselected, and the picker refuses to open until one is chosen.
    QCOMPARE(depot->currentIndex(), -1); // no depot preselected
    click(w.get(), "tbNew");
    w->openGoodPicker();
    QCOMPARE(m_msg->lastText(), QStringLiteral("盘点仓库不能为空！"));
    depot->setCurrentIndex(depot->findText(QStringLiteral("A仓")));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    // A picked good's book amount and counted amount both start at the depot's stock, 7. The
    // difference, stored as amount, starts at 0.
    const DocumentLine l = w->line(0);
    QCOMPARE(l.curAmount.value_or(-1), 7.0);
    QCOMPARE(l.sjAmount.value_or(-1), 7.0);
    QCOMPARE(l.amount, 0.0);
    setCell(*w, 0, "F_SJamount", 5);
    // The amount is counted minus book: 5 − 7 = −2.
    QCOMPARE(w->line(0).amount, -2.0);
    QAbstractItemModel* m = w->lineGrid()->view()->model();
    // With a shortfall of −2 the line's first cell is drawn in red.
    QCOMPARE(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // The screenshot is taken only when KELMORA_SHOTS names a folder. The edit is cancelled
    // afterwards so the save below starts from a closed editor.
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
        // How a person looks at the line grid: the goods code being edited, with its button.
        w->resize(1000, 560);
        QVERIFY(openEditor(*w, 0, QStringLiteral("F_GoodCode")));
        w->grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/entrywindow-stocktaking.png"));
        w->lineGrid()->cancelEdit();
    }

    m_msg->clear();
    click(w.get(), "tbSave");
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    // Saving the count brings the book stock to the counted 5. The header's client is stored
    // empty.
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("A仓"), QStringLiteral("G001")), 5.0);
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select COALESCE(F_Client,'') from DepotM")), QString());
}

void TstEntryWindow::transferSameDepotRefused()
{
    auto w = open(10);
    click(w.get(), "tbNew");
    // For a transfer, cbbDepot is the receiving depot and cbbClient the sending one. Neither is
    // preselected.
    QComboBox* in = child<QComboBox>(w.get(), "cbbDepot");
    QComboBox* out = child<QComboBox>(w.get(), "cbbClient");
    QVERIFY(in && out);
    QCOMPARE(in->currentIndex(), -1);
    QCOMPARE(out->currentIndex(), -1);
    // The checks come in order: receiving depot empty, then sending depot empty, then both the
    // same.
    click(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(), QStringLiteral("调入仓库不能为空！"));
    in->setCurrentIndex(in->findText(QStringLiteral("A仓")));
    click(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(), QStringLiteral("调出仓库不能为空！"));
    out->setCurrentIndex(out->findText(QStringLiteral("A仓")));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    click(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(), QStringLiteral("调出仓库跟调入仓库相同，请检查！"));
    QCOMPARE(m_msg->lastKind(), 0);
    // The same-depot refusal keeps the window editing and writes nothing.
    QVERIFY(!w->isBrowsing());
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 0);

    // Different depots: stock moves from B to A.
    addOpening(QStringLiteral("B仓"), QStringLiteral("G001"), 4, 2);
    out->setCurrentIndex(out->findText(QStringLiteral("B仓")));
    m_msg->clear();
    click(w.get(), "tbSave");
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("A仓"), QStringLiteral("G001")), 1.0);
    QCOMPARE(StockLookup::GetStockAmount(QStringLiteral("B仓"), QStringLiteral("G001")), 3.0);
}

void TstEntryWindow::deleteConfirmation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // Each row pairs a kind with the name its delete question must use.
    QTest::newRow("1") << 1 << QStringLiteral("采购入库单");
    QTest::newRow("-1") << -1 << QStringLiteral("采购退货单");
    QTest::newRow("2") << 2 << QStringLiteral("销售退货单");
    QTest::newRow("-2") << -2 << QStringLiteral("销售出库单");
    QTest::newRow("3") << 3 << QStringLiteral("入库单");
    QTest::newRow("4") << 4 << QStringLiteral("领用退货单");
    QTest::newRow("-3") << -3 << QStringLiteral("领用出库单");
    QTest::newRow("5") << 5 << QStringLiteral("借货入库单");
    QTest::newRow("-5") << -5 << QStringLiteral("借入还出单");
    QTest::newRow("10") << 10 << QStringLiteral("库存调拨单");
    QTest::newRow("11") << 11 << QStringLiteral("库存盘点单");
}

void TstEntryWindow::deleteConfirmation()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    const DocumentKind* k = DocumentKinds::find(kind);
    // The code is the kind's prefix plus today's date and 001, which is the code the window opens
    // on.
    const QString code = k->prefix + QStringLiteral("20240115001");
    // The header stores B仓 as client, which fits transfers as well as the other kinds.
    exec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date,F_MakeDate) "
                        "values(:c,'A仓','B仓',:k,:o,:d,:d)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
            {QStringLiteral("d"), Dates::sqlDate(kToday)}});
    exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount) values(:c,'G001',1)"),
        {{QStringLiteral("c"), code}});
    auto w = open(kind);
    QCOMPARE(w->currentCode(), code);
    QCOMPARE(w->lineCount(), 1);
    // No keeps the document. Yes deletes the header and its lines, after which the window shows no
    // document (index −1, no lines).
    m_msg->setNextAnswer(Messenger::No);
    click(w.get(), "tbDel");
    QCOMPARE(
        m_msg->lastText(), QStringLiteral("真的要删除当前") + name + QLatin1Char(' ') + code + QStringLiteral("吗？"));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 1);
    m_msg->setNextAnswer(Messenger::Yes);
    click(w.get(), "tbDel");
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD")), 0);
    QCOMPARE(w->currentIndex(), -1);
    QCOMPARE(w->lineCount(), 0);
}

void TstEntryWindow::lineRemovedBeforeSave()
{
    auto w = open(1);
    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    QVERIFY(w->addPickedGood(QStringLiteral("G002")));
    click(w.get(), "tbSave");
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD")), 2);

    click(w.get(), "tbEdit");
    setCurrentCell(*w, 0, "F_GoodCode");
    m_msg->setNextAnswer(Messenger::No);
    w->deleteLine();
    QCOMPARE(m_msg->lastText(), QStringLiteral("真的要删除当前货品 \"螺丝\" 吗？"));
    QCOMPARE(w->lineCount(), 2);
    m_msg->setNextAnswer(Messenger::Yes);
    w->deleteLine();
    QCOMPARE(w->lineCount(), 1);
    // The removal stays in the window until the save, so both stored lines remain.
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD")), 2); // held until saved
    m_msg->clear();
    click(w.get(), "tbSave");
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotD")), 1);
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_GoodCode from DepotD")), QStringLiteral("G002"));
    // The save leaves only G002, and the header's total quantity is recomputed to its 1.
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_amount from DepotM")), 1.0);
}

void TstEntryWindow::listByDateAndLocate()
{
    auto add = [](const QString& code, const QDate& d) {
        exec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date,F_MakeDate) "
                            "values(:c,'A仓','供应商甲',1,1,:d,:d)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("d"), Dates::sqlDate(d)}});
    };
    add(QStringLiteral("CGD20240115001"), kToday);
    add(QStringLiteral("CGD20240115002"), kToday);
    add(QStringLiteral("CGD20240114001"), kToday.addDays(-1));
    // A sales document on the same day, which the purchase window must not list.
    exec(QStringLiteral(
             "insert into DepotM(F_Code,F_Depot,F_Flag,F_OperFlag,F_Date) values('XSD20240115001','A仓',-2,-1,:d)"),
        {{QStringLiteral("d"), Dates::sqlDate(kToday)}});
    {
        auto w = open(1);
        // The purchase window lists only today's kind-1 documents and opens on the last of them.
        QCOMPARE(w->billList().size(), 2);
        QCOMPARE(w->currentCode(), QStringLiteral("CGD20240115002")); // the last one
        click(w.get(), "tbFirst");
        QCOMPARE(w->currentCode(), QStringLiteral("CGD20240115001"));
        // tbPrior is disabled on the first document.
        QVERIFY(!child<QToolButton>(w.get(), "tbPrior")->isEnabled());
        click(w.get(), "tbNext");
        QCOMPARE(w->currentCode(), QStringLiteral("CGD20240115002"));
        // Changing the list date reloads the list. A day with no documents shows none and clears
        // the code field.
        w->setListDate(kToday.addDays(-1));
        QCOMPARE(w->billList().size(), 1);
        QCOMPARE(w->currentCode(), QStringLiteral("CGD20240114001"));
        w->setListDate(kToday.addDays(-2));
        QCOMPARE(w->currentIndex(), -1);
        QVERIFY(child<QLineEdit>(w.get(), "edtCode")->text().isEmpty());
    }
    // Created directly, so LocateCode can be set before show(). The window then opens at that
    // document instead of the last one.
    auto w = std::make_unique<TFrmDeptGl>(1);
    w->LocateCode = QStringLiteral("CGD20240115001");
    w->show();
    QCOMPARE(w->currentCode(), QStringLiteral("CGD20240115001"));

    // A new document saved with another entry date leaves the list as it was.
    click(w.get(), "tbNew");
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
    // The code was taken at tbNew from today's list, giving sequence 003, while the document
    // itself is dated the 20th.
    child<QLineEdit>(w.get(), "edtDate")->setText(QStringLiteral("2024-01-20"));
    click(w.get(), "tbSave");
    // The saved document is not on the listed day, so the list keeps its two entries and the
    // window shows the last of them.
    QCOMPARE(w->billList().size(), 2);
    QCOMPARE(w->currentCode(), QStringLiteral("CGD20240115002"));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where F_Code = 'CGD20240115003'")), 1);
}

void TstEntryWindow::priceColumnsHiddenWithoutRight()
{
    Session s = Session::current();
    s.operCode = QStringLiteral("001");
    s.operName = QStringLiteral("仓管员");
    s.rPrice = false;
    s.partCode = QStringLiteral("01");
    // Adds the row for role 01 and code 301, without which this operator is refused the window.
    exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '301')"));
    Session::current() = s;
    auto w = open(1);
    DataGrid* g = w->lineGrid();
    // Without rPrice, all three price columns are hidden while the quantity stays visible.
    for (const char* f : {"F_Price", "F_TotalPrice", "F_CBprice"})
        QVERIFY2(g->view()->isColumnHidden(g->columnOf(QString::fromLatin1(f))), f);
    QVERIFY(!g->view()->isColumnHidden(g->columnOf(QStringLiteral("F_Amount"))));
    // The un-audit button and the first two print actions are hidden. actPrint2, whose text
    // excludes prices and amounts, stays available.
    QVERIFY(!child<QToolButton>(w.get(), "tbFcheck")->isVisibleTo(w.get()));
    QVERIFY(!child<QAction>(w.get(), "actPrint0")->isVisible());
    QVERIFY(!child<QAction>(w.get(), "actPrint1")->isVisible());
    QVERIFY(child<QAction>(w.get(), "actPrint2")->isVisible());

    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
    // Prices are still taken and stored while hidden: 3 × 2 = 6 reaches the header total.
    QVERIFY(w->addPickedGood(QStringLiteral("G001"))); // price 2 (cost price)
    setCell(*w, 0, "F_Amount", 3);
    click(w.get(), "tbSave");
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_TotalPrice from DepotM")), 6.0);
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Maker from DepotM")), QStringLiteral("仓管员"));
}

// What the buttons cannot show (the role's right to the kind, the depots of the
// document as stored) the core refuses; the window shows the refusal and stays
// as it was, and nothing is written.
void TstEntryWindow::refusalsComeFromTheCore_data()
{
    // The action taken, the depot list given to the operator, and the refusal expected.
    QTest::addColumn<QString>("action"); // new, edit (then save) or audit
    QTest::addColumn<QString>("depots"); // the operator's depot list; empty: no restriction
    QTest::addColumn<QString>("message");
    QTest::newRow("new without the kind's action") << "new"
                                                   << "" << Rights::actionText(301);
    QTest::newRow("edit of a document moved to another depot meanwhile")
        << "edit"
        << "'A仓'" << Rights::depotText(QStringLiteral("门市仓"));
    QTest::newRow("audit of a document moved to another depot meanwhile")
        << "audit"
        << "'A仓'" << Rights::depotText(QStringLiteral("门市仓"));
}

void TstEntryWindow::refusalsComeFromTheCore()
{
    QFETCH(QString, action);
    QFETCH(QString, depots);
    QFETCH(QString, message);
    const QString code = QStringLiteral("CGD20240115001");
    // One stored purchase document in A仓. The operator below is a non-admin in role 01.
    addDocument(code, 1, QStringLiteral("G001"));
    Session s = Session::current();
    s.operCode = QStringLiteral("001");
    s.operName = QStringLiteral("仓管员");
    s.partCode = QStringLiteral("01");
    if (!depots.isEmpty()) {
        // The role may use the window; the document leaves the operator's depots after it was shown.
        exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '301')"));
        // ckFlag 1 with the parsed list restricts the operator to A仓.
        s.ckFlag = 1;
        s.depotListText = depots;
        s.permittedDepots = Session::parseDepotList(depots);
    }
    Session::current() = s;
    auto w = open(1);
    if (action == QLatin1String("new")) {
        click(w.get(), "tbNew");
        child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
        QVERIFY(w->addPickedGood(QStringLiteral("G001")));
        setCell(*w, 0, "F_Amount", 3);
    } else {
        // The document is shown before it is moved, so the window holds stale depot data when it
        // acts.
        QCOMPARE(w->currentCode(), code);
        if (action == QLatin1String("edit")) {
            click(w.get(), "tbEdit");
            setCell(*w, 0, "F_Amount", 7);
        }
        // Moves the stored document to 门市仓, outside the operator's depots. The edit case is
        // already in edit mode by this point.
        exec(QStringLiteral("update DepotM set F_Depot = '门市仓' where F_Code = :c"), {{QStringLiteral("c"), code}});
    }
    m_msg->clear();
    m_msg->setNextAnswer(Messenger::Yes);
    // The question's Yes lets an audit reach the depot check. A save raises no question.
    click(w.get(), action == QLatin1String("audit") ? "tbCheck" : "tbSave");
    QCOMPARE(m_msg->lastText(), message);
    QCOMPARE(m_msg->lastKind(), int(Messenger::Warning));
    // An audit raises its question and then the refusal, two messages. A save raises only the
    // refusal.
    QCOMPARE(m_msg->count(), action == QLatin1String("audit") ? 2 : 1); // the audit asks first
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 1);
    // Nothing was written. The single document is still unaudited, with no auditer and no maker,
    // and its line still totals the quantity 1 that addDocument stored.
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where COALESCE(F_CheckFlag,0) = 0 and "
                                  "COALESCE(F_Auditer,'') = '' and COALESCE(F_Maker,'') = ''")),
        1);
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select sum(F_Amount) from DepotD")), 1.0);
    // A refused save keeps the window editing with what was typed; a refused audit stays browsing.
    QCOMPARE(w->isBrowsing(), action == QLatin1String("audit"));
}

void TstEntryWindow::badEntryDateRefused()
{
    // Kind 3 is saved below with an empty client, so no header party is required.
    auto w = open(3); // production receipt: may stay without department
    click(w.get(), "tbNew");
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    QLineEdit* date = child<QLineEdit>(w.get(), "edtDate");
    QCOMPARE(date->text(), QStringLiteral("2024-01-15"));
    // Month 13 fails the yyyy-mm-dd check. The refusal is kind 0, and the window stays editing
    // with nothing written.
    date->setText(QStringLiteral("2024-13-01"));
    click(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(), QStringLiteral("制单日期格式不正确，请输入 yyyy-mm-dd 格式的日期！"));
    QCOMPARE(m_msg->lastKind(), 0);
    QVERIFY(!w->isBrowsing());
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 0);
    date->setText(QStringLiteral("2024-01-15"));
    m_msg->clear();
    click(w.get(), "tbSave");
    QVERIFY2(m_msg->count() == 0, qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where F_Flag = 3 and COALESCE(F_Client,'') = ''")), 1);
}

void TstEntryWindow::cancelDiscardsLineChanges()
{
    auto w = open(-3);
    click(w.get(), "tbNew");
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    // The opening stock is added after picking but before saving, so the issue of 1 has stock to
    // draw from.
    addOpening(QStringLiteral("A仓"), QStringLiteral("G001"), 10, 2);
    click(w.get(), "tbSave");
    // A consumption issue needs a department. Index 0 picks the first entry of the department
    // combo.
    QCOMPARE(m_msg->lastText(), QStringLiteral("领用部门不能为空！"));
    child<QComboBox>(w.get(), "cbbClient")->setCurrentIndex(0);
    click(w.get(), "tbSave");
    QVERIFY(w->isBrowsing());
    click(w.get(), "tbEdit");
    // A changed quantity, not yet saved.
    setCell(*w, 0, "F_Amount", 9);
    // Escape cancels the edit; the saved quantity is shown again.
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Escape);
    QVERIFY(w->isBrowsing());
    QCOMPARE(w->line(0).amount, 1.0);
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_Amount from DepotD")), 1.0);
}

void TstEntryWindow::keys()
{
    auto w = open(2);
    QLineEdit* code = child<QLineEdit>(w.get(), "edtCode");
    // Ctrl+A starts a new document even from the code field. Kind 2's code gets the XTD prefix.
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!w->isBrowsing());
    QCOMPARE(code->text(), QStringLiteral("XTD20240115001"));
    // Enter in a header field moves on; Escape cancels.
    QLineEdit* client = child<QLineEdit>(w.get(), "cbeClient");
    client->setFocus();
    QTest::keyClick(client, Qt::Key_Return);
    // Enter on the client field only moves on. Escape then cancels the new document without
    // saving.
    QTest::keyClick(client, Qt::Key_Escape);
    QVERIFY(w->isBrowsing());
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 0);

    // Ctrl+A on the grid starts the next new document. Ctrl+S saves it as kind 2, and Ctrl+E then
    // edits the saved document.
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_A, Qt::ControlModifier);
    client->setText(QStringLiteral("客户乙"));
    QVERIFY(w->addPickedGood(QStringLiteral("G002")));
    QCOMPARE(w->line(0).price, 1.5); // a sales return takes the sale price
    QTest::keyClick(client, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(w->isBrowsing());
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM where F_Flag = 2")), 1);
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(w->isEditingExisting());
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Escape);
    QVERIFY(w->isBrowsing());
    m_msg->setNextAnswer(Messenger::No);
    // Delete on the grid asks to delete the document, and No keeps it.
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Delete);
    QCOMPARE(m_msg->lastText(), QStringLiteral("真的要删除当前销售退货单 XTD20240115001吗？"));
    // Escape in browse state closes the window.
    QTest::keyClick(w->lineGrid()->view(), Qt::Key_Escape);
    // Escape while browsing closes the window. With delete-on-close off it is only hidden.
    QVERIFY(!w->isVisible());
}

void TstEntryWindow::printAndDesign()
{
    // Installed first and destroyed last, so every print in this test goes to it.
    EntryRecordingPresenter presenter;
    PrintServices::setTemplateFolder(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr"));
    auto w = open(-5);
    // Printing with an empty list does nothing and calls no preview.
    click(w.get(), "tbPrint"); // empty list: nothing
    QCOMPARE(presenter.previews, 0);
    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("客户乙"));
    addOpening(QStringLiteral("A仓"), QStringLiteral("G001"), 5, 2);
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    QVERIFY(w->addPickedGood(QStringLiteral("G002")));
    // G002 has no stock, so negative stock is allowed and every question is answered Yes.
    SysOptions::current().negativeStock = true;
    m_msg->setDefaultAnswer(Messenger::Yes);
    click(w.get(), "tbSave");
    QVERIFY(w->isBrowsing());
    click(w.get(), "tbPrint");
    QCOMPARE(presenter.previews, 1);
    // The preview's engine carries the header data set with the one saved document and the detail
    // data set with its two lines.
    const ReportDataSet* header = presenter.last.dataSet(ReportEngine::masterName());
    const ReportDataSet* lines = presenter.last.dataSet(ReportEngine::detailName());
    QVERIFY(header && lines);
    QCOMPARE(header->rowCount(), 1);
    QCOMPARE(header->value(0, QStringLiteral("F_Code")).toString(), QStringLiteral("CRD20240115001"));
    QCOMPARE(lines->rowCount(), 2);
    // Design entry 1 opens the kind's template file of form 1.
    child<QAction>(w.get(), "actDesign1")->trigger();
    QCOMPARE(presenter.designs, 1);
    QVERIFY(presenter.lastFile.endsWith(QStringLiteral("frJieHuoOutDept1.fr3")));
    QCOMPARE(child<QAction>(w.get(), "actPrint2")->text(), QStringLiteral("打印其他出库单(不含单价和金额)"));
    QCOMPARE(child<QAction>(w.get(), "actDesign0")->text(), QStringLiteral("设置其他出库单"));
    // The template folder is cleared so later tests do not read this one.
    PrintServices::setTemplateFolder(QString());
}

void TstEntryWindow::mainWindowOpensTheElevenWindows()
{
    TFrmMain main;
    main.applySession();
    // The eleven action codes, each expected to open one entry window.
    const QList<int> codes {301, 302, 303, 304, 305, 401, 402, 403, 404, 501, 502};
    for (int code : codes) {
        QVERIFY2(main.runAction(code), qPrintable(QString::number(code)));
        // Finds the entry kind whose base action code matches. If several matched, the last would
        // win.
        const EntryKind* k = nullptr;
        for (const EntryKind& e : EntryKinds::all())
            if (e.base().actionCode == code)
                k = &e;
        QVERIFY(k);
        // The opened window is found by the kind's window class and must run that kind.
        auto* w = qobject_cast<TFrmDeptGl*>(main.findWindow(k->windowClass()));
        QVERIFY2(w, qPrintable(k->windowClass()));
        QCOMPARE(w->kind(), k->kind);
    }
    QCOMPARE(main.childWindows().size(), 11);
    // Running an action whose window is open raises it instead of opening a second one.
    QVERIFY(main.runAction(301)); // open-or-raise: still one
    QCOMPARE(main.childWindows().size(), 11);
    // Closing all child windows must succeed, leaving none behind after the test.
    QVERIFY(main.closeAllChildren());
}

// A display format only formats: with no decimals a stored fraction is shown
// rounded, yet opening its editor and leaving it, and saving, keep it exactly.
void TstEntryWindow::untouchedFractionsSurviveSave_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    // With 0 decimals the stored values show rounded: 1.25 as 1, 2.25 as 2, 9.875 as 10, 7.625 as
    // 8, 3.25 as 3 and 4.25 as 4. F_SZ1 shows 0.3, because these options do not change it.
    QTest::newRow("quantity") << 1 << QStringLiteral("F_Amount") << QStringLiteral("1");
    QTest::newRow("price") << 1 << QStringLiteral("F_Price") << QStringLiteral("2");
    QTest::newRow("amount") << 1 << QStringLiteral("F_TotalPrice") << QStringLiteral("10");
    QTest::newRow("cost of an issue") << -2 << QStringLiteral("F_CBprice") << QStringLiteral("8");
    QTest::newRow("user number") << 1 << QStringLiteral("F_SZ1") << QStringLiteral("0.3");
    QTest::newRow("counted quantity") << 11 << QStringLiteral("F_SJamount") << QStringLiteral("4");
    QTest::newRow("book quantity") << 11 << QStringLiteral("F_curAmount") << QStringLiteral("3");
}

void TstEntryWindow::untouchedFractionsSurviveSave()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    // Quantity, price and amount formats all go to 0 decimals.
    SysOptions::current().iAmount = 0;
    SysOptions::current().iPrice = 0;
    SysOptions::current().iTotal = 0;
    // Makes the user number column F_SZ1 visible.
    Session::current().zfShown[5] = true; // F_SZ1
    addOpening(QStringLiteral("A仓"), QStringLiteral("G001"), 10, 2);
    const DocumentKind* k = DocumentKinds::find(kind);
    const QString code = k->prefix + QStringLiteral("20240115001");
    exec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date,F_MakeDate) "
                        "values(:c,'A仓','客户乙',:k,:o,:d,:d)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), k->operFlag},
            {QStringLiteral("d"), Dates::sqlDate(kToday)}});
    // Amount and cost do not follow quantity x price here, so a recalculation would show.
    exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,F_CBprice,"
                        "F_SZ1,F_curAmount,F_SJamount) values(:c,'G001','螺丝',1.25,2.25,9.875,7.625,0.3,3.25,4.25)"),
        {{QStringLiteral("c"), code}});
    auto w = open(kind);
    QCOMPARE(w->currentCode(), code);
    click(w.get(), "tbEdit");
    QVERIFY(w->isEditingExisting());
    DataGrid* g = w->lineGrid();
    const int col = g->columnOf(field);
    QVERIFY(col >= 0);
    QCOMPARE(g->view()->model()->index(0, col).data().toString(), shown);
    // The stored value, read past the display format.
    const QVariant before = g->value(0, field);
    QLineEdit* editor = openEditor(*w, 0, field);
    QVERIFY(editor);
    // The editor opens on the full stored value, not the rounded display. Enter without a change
    // must then leave the value as it was.
    QCOMPARE(editor->text(), NumberText::exact(before.toDouble())); // the value in full, not as shown
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!g->isEditing());
    m_msg->clear();
    m_msg->setDefaultAnswer(Messenger::Yes);
    click(w.get(), "tbSave");
    QVERIFY2(w->isBrowsing(), qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QSqlQuery q(dm().db());
    q.prepare(QStringLiteral("select F_Amount,F_Price,F_TotalPrice,F_CBprice,F_SZ1,F_curAmount,F_SJamount from DepotD "
                             "where F_GoodCode = 'G001'"));
    QVERIFY(q.exec());
    QVERIFY(q.next());
    // Every stored number comes back exactly, including the fields that were never edited.
    QCOMPARE(q.value(0).toDouble(), 1.25);
    QCOMPARE(q.value(1).toDouble(), 2.25);
    QCOMPARE(q.value(2).toDouble(), 9.875);
    QCOMPARE(q.value(3).toDouble(), 7.625);
    QCOMPARE(q.value(4).toDouble(), 0.3);
    QCOMPARE(q.value(5).toDouble(), 3.25);
    QCOMPARE(q.value(6).toDouble(), 4.25);
    QVERIFY(!q.next());
}

// A quantity typed into its cell is read strictly: text that is not a number is
// refused with a message naming the column and the line keeps its values, both
// when Enter posts it and when "保存" does.
void TstEntryWindow::typedNumbersReadStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("amount");
    // Spaces around a number and correct thousands grouping are accepted. Letters, a misplaced
    // group, two points, an exponent and a trailing unit are refused.
    QTest::newRow("plain") << QStringLiteral(" 7.5 ") << true << 7.5;
    QTest::newRow("grouped") << QStringLiteral("1,000") << true << 1000.0;
    QTest::newRow("letters") << QStringLiteral("abc") << false << 0.0;
    QTest::newRow("bad grouping") << QStringLiteral("1,00") << false << 0.0;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << false << 0.0;
    QTest::newRow("number and unit") << QStringLiteral("5个") << false << 0.0;
}

void TstEntryWindow::typedNumbersReadStrictly()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, amount);
    auto w = open(1);
    w->activateWindow();
    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    // With the picked quantity of 1 and price 4, the total starts at 4.
    setCell(*w, 0, "F_Price", 4);
    const DocumentLine before = w->line(0);
    QCOMPARE(before.totalPrice, 4.0);
    DataGrid* g = w->lineGrid();

    QLineEdit* editor = openEditor(*w, 0, QStringLiteral("F_Amount"));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("1"));
    editor->selectAll();
    // insert() places the text as if typed, including non-Latin-1 characters that keyClicks cannot
    // send.
    editor->insert(text); // as typed (keyClicks takes Latin-1 only)
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!g->isEditing());
    // Lets the Enter handling that follows the commit run before the checks.
    QCoreApplication::processEvents(); // the Enter that follows the post
    if (accepted) {
        QCOMPARE(m_msg->count(), 0);
        QCOMPARE(w->line(0).amount, amount);
        // An accepted quantity recomputes the total, for example 7.5 × 4 = 30, and Enter goes on
        // to a new line.
        QCOMPARE(w->line(0).totalPrice, amount * 4);
        QCOMPARE(w->lineCount(), 2); // Enter on the quantity went on to a new line
        return;
    }
    // A refused quantity raises one kind-2 message naming the column and quoting the text. The
    // line's quantity, total and cost stay as before, and the cursor stays on F_Amount.
    QCOMPARE(m_msg->lastText(), QStringLiteral("“数量”只能输入数字，“") + text + QStringLiteral("”不是数字！"));
    QCOMPARE(m_msg->lastKind(), 2);
    QCOMPARE(m_msg->count(), 1);
    QCOMPARE(w->line(0).amount, before.amount);
    QCOMPARE(w->line(0).totalPrice, before.totalPrice);
    QCOMPARE(w->line(0).cbPrice, before.cbPrice);
    QCOMPARE(w->lineCount(), 1); // Enter did not go on
    QCOMPARE(currentField(g), QStringLiteral("F_Amount"));

    // Left in the editor when "保存" is pressed: refused, nothing written.
    m_msg->clear();
    editor = openEditor(*w, 0, QStringLiteral("F_Amount"));
    QVERIFY(editor);
    // The bad text is left uncommitted in an open editor.
    editor->setText(text);
    // Pressing save with the bad text still in the editor is refused too. Nothing is written and
    // the window stays editing.
    click(w.get(), "tbSave");
    QCOMPARE(m_msg->lastText(), QStringLiteral("“数量”只能输入数字，“") + text + QStringLiteral("”不是数字！"));
    QVERIFY(!w->isBrowsing());
    QCOMPARE(w->line(0).amount, before.amount);
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), 0);
    // The line as it stands still saves.
    m_msg->clear();
    // A second save stores the line as it stood, quantity 1.
    click(w.get(), "tbSave");
    QVERIFY2(w->isBrowsing(), qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_Amount from DepotD")), before.amount);
}

void TstEntryWindow::barcodeQuantityReadStrictly_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<double>("amount");
    // Fractions and grouping are accepted. A comma used as a decimal point is refused, and blank
    // input asks for a quantity.
    QTest::newRow("fraction") << QStringLiteral("2.5") << QString() << 2.5;
    QTest::newRow("grouped") << QStringLiteral("1,000") << QString() << 1000.0;
    QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("“数量”只能输入数字，“abc”不是数字！") << 0.0;
    QTest::newRow("comma as point") << QStringLiteral("1,5") << QStringLiteral("“数量”只能输入数字，“1,5”不是数字！")
                                    << 0.0;
    QTest::newRow("empty") << QStringLiteral(" ") << QStringLiteral("请输入数量！") << 0.0;
    // A barcode scanned into the quantity box is no quantity.
    QTest::newRow("barcode as quantity") << QStringLiteral("6901234567892")
                                         << QStringLiteral("数量超出允许范围，绝对值须小于1,000,000,000,000！") << 0.0;
}

void TstEntryWindow::barcodeQuantityReadStrictly()
{
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QFETCH(double, amount);
    auto w = open(1);
    click(w.get(), "tbNew");
    child<QToolButton>(w.get(), "sbTM")->setChecked(true);
    // The quantity is set before the scan, because the scan reads it.
    child<QLineEdit>(w.get(), "edtTMAmount")->setText(quantity);
    QLineEdit* tm = child<QLineEdit>(w.get(), "edtTM");
    tm->setText(QStringLiteral("111"));
    QTest::keyClick(tm, Qt::Key_Return);
    if (message.isEmpty()) {
        QCOMPARE(m_msg->count(), 0);
        // An accepted scan replaces the empty line, takes the quantity and clears the barcode box.
        QCOMPARE(w->lineCount(), 1); // the empty line gave way
        QCOMPARE(w->line(0).goodCode, QStringLiteral("G001"));
        QCOMPARE(w->line(0).amount, amount);
        QVERIFY(tm->text().isEmpty());
        return;
    }
    QCOMPARE(m_msg->lastText(), message);
    // Nothing appended; a quantity refused by the line's rule comes after the
    // empty line being entered gave way to the scan.
    const bool lineRule = message.contains(QStringLiteral("超出允许范围"));
    QCOMPARE(w->lineCount(), lineRule ? 0 : 1);
    if (!lineRule)
        QVERIFY(w->line(0).isEmpty());
    // Every refusal keeps the barcode so it can be scanned again.
    QCOMPARE(tm->text(), QStringLiteral("111"));
}

// A number typed into a cell that the line could not store is refused at once,
// by the rule the save applies: the message names the field and the limit, and
// the cell and what follows from it keep their values.
void TstEntryWindow::typedValuesOutOfRangeRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted
    // The quantity limit is 10^12 and the money limit is 10^15, in absolute value.
    const QString quantity = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000！");
    const QString money = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000,000！");
    QTest::newRow("1e17 as quantity") << QStringLiteral("F_Amount") << QStringLiteral("100000000000000000")
                                      << QStringLiteral("数量") + quantity;
    QTest::newRow("largest quantity") << QStringLiteral("F_Amount") << QStringLiteral("999,999,999,999") << QString();
    // 10^15 as a price reaches the money limit and is refused.
    QTest::newRow("price beyond money") << QStringLiteral("F_Price") << QStringLiteral("1000000000000000")
                                        << QStringLiteral("单价") + money;
    // The price fits; the amount it makes with the quantity of 200 does not.
    QTest::newRow("amount beyond money") << QStringLiteral("F_Price") << QStringLiteral("10000000000000")
                                         << QStringLiteral("金额") + money;
}

void TstEntryWindow::typedValuesOutOfRangeRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    auto w = open(1);
    w->activateWindow();
    click(w.get(), "tbNew");
    child<QLineEdit>(w.get(), "cbeClient")->setText(QStringLiteral("供应商甲"));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    // Quantity 200 and price 4 give a total of 800 before the edit.
    setCell(*w, 0, "F_Amount", 200);
    setCell(*w, 0, "F_Price", 4);
    const DocumentLine before = w->line(0);
    QCOMPARE(before.totalPrice, 800.0);
    m_msg->clear();
    QLineEdit* editor = openEditor(*w, 0, field);
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!w->lineGrid()->isEditing());
    QCoreApplication::processEvents();
    if (message.isEmpty()) {
        QCOMPARE(m_msg->count(), 0);
        QCOMPARE(w->line(0).amount, 999999999999.0);
        // The largest quantity is accepted: 999999999999 × 4 ≈ 4 × 10^12 stays under the money
        // limit.
        QCOMPARE(w->line(0).totalPrice, 999999999999.0 * 4);
    } else {
        // Exactly one Error message, and quantity, price, total and cost all keep their earlier
        // values.
        QCOMPARE(m_msg->texts(), QStringList {message});
        QCOMPARE(m_msg->lastKind(), int(Messenger::Error));
        QCOMPARE(w->line(0).amount, before.amount);
        QCOMPARE(w->line(0).price, before.price);
        QCOMPARE(w->line(0).totalPrice, before.totalPrice);
        QCOMPARE(w->line(0).cbPrice, before.cbPrice);
    }
    // What the window holds saves.
    m_msg->clear();
    // Whichever way the edit went, what the window holds saves.
    click(w.get(), "tbSave");
    QVERIFY2(w->isBrowsing(), qPrintable(m_msg->texts().join(QLatin1Char('|'))));
    QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_Amount from DepotD")), w->line(0).amount);
}

// "取消" after "新增" shows the document that was shown before, not the day's last.
void TstEntryWindow::cancelAfterNewShowsPreviousDocument_data()
{
    QTest::addColumn<int>("documents");
    QTest::addColumn<bool>("toFirst");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("goods");
    // Each row gives the number of seeded documents, whether to go to the first one, the code
    // expected after cancel and the good on its line.
    QTest::newRow("first of two") << 2 << true << QStringLiteral("CGD20240115001") << QStringLiteral("G001");
    QTest::newRow("last of two") << 2 << false << QStringLiteral("CGD20240115002") << QStringLiteral("G002");
    QTest::newRow("empty list") << 0 << false << QString() << QString();
}

void TstEntryWindow::cancelAfterNewShowsPreviousDocument()
{
    QFETCH(int, documents);
    QFETCH(bool, toFirst);
    QFETCH(QString, expected);
    QFETCH(QString, goods);
    if (documents > 0) {
        addDocument(QStringLiteral("CGD20240115001"), 1, QStringLiteral("G001"));
        addDocument(QStringLiteral("CGD20240115002"), 1, QStringLiteral("G002"));
    }
    auto w = open(1);
    // Without this the window stays on the last document, CGD20240115002.
    if (toFirst)
        click(w.get(), "tbFirst");
    QCOMPARE(w->currentCode(), expected);
    click(w.get(), "tbNew");
    QVERIFY(w->addPickedGood(QStringLiteral("G002")));
    QVERIFY(w->addPickedGood(QStringLiteral("G001")));
    // Cancelling the new document returns to the document shown before tbNew, not to the day's
    // last.
    click(w.get(), "tbCancel");
    QVERIFY(w->isBrowsing());
    QCOMPARE(w->currentCode(), expected);
    QCOMPARE(child<QLineEdit>(w.get(), "edtCode")->text(), expected);
    if (expected.isEmpty()) {
        // With an empty list, cancel leaves no document shown, with index −1 and no lines.
        QCOMPARE(w->currentIndex(), -1);
        QCOMPARE(w->lineCount(), 0);
    } else {
        QCOMPARE(w->billList().at(w->currentIndex()).code, expected);
        QCOMPARE(w->lineCount(), 1);
        QCOMPARE(w->line(0).goodCode, goods);
    }
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), documents);
}

// F11 is the column chooser every list uses ("字段列表"); F12 saves the layout
// under the window's key, and the next window opens with it.
void TstEntryWindow::lineGridChooserAndLayout()
{
    // The layout key under which this window's grid settings are stored. The seed must already
    // hold rows for it.
    const QString key = QStringLiteral("incaigoudeptgl");
    QVERIFY(count(QStringLiteral("select count(*) from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key}}) > 0);
    {
        auto w = open(1);
        QCOMPARE(w->lineGrid()->objectName(), QStringLiteral("DBGridEh1"));
        click(w.get(), "tbNew");
        QString title;
        // Replaces the dialog's exec. The runner unticks the barcode column and presses OK, and
        // returns the dialog's result as exec would.
        GridServices::setDialogRunner([&title](QDialog* d) {
            title = d->windowTitle();
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CheckListBox1"));
            for (int i = 0; list && i < list->count(); ++i) {
                if (list->item(i)->text() == QStringLiteral("条码"))
                    list->item(i)->setCheckState(Qt::Unchecked);
            }
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d->result();
        });
        child<QAction>(w.get(), "actColumns")->trigger();
        // The runner is cleared so no other dialog is scripted.
        GridServices::setDialogRunner({});
        QCOMPARE(title, QStringLiteral("字段列表"));
        DataGrid* g = w->lineGrid();
        QVERIFY(!g->isColumnVisible(g->columnOf(QStringLiteral("F_TMcode"))));
        m_msg->setNextAnswer(Messenger::Yes);
        // Saving the layout asks first, and Yes stores it under the window's key.
        child<QAction>(w.get(), "actSaveLayout")->trigger();
        QCOMPARE(m_msg->lastText(), QStringLiteral("真的要保存当前网格设置吗？"));
        click(w.get(), "tbCancel");
    }
    // The stored barcode column is now invisible. A fresh window opens with it hidden, while other
    // columns stay visible.
    QCOMPARE(count(QStringLiteral("select COALESCE(F_Visible,0) from cfg_grid where F_name = :k and "
                                  "F_fieldname = 'F_TMcode'"),
                 {{QStringLiteral("k"), key}}),
        0);
    auto w = open(1);
    DataGrid* g = w->lineGrid();
    QVERIFY(g->view()->isColumnHidden(g->columnOf(QStringLiteral("F_TMcode"))));
    QVERIFY(!g->view()->isColumnHidden(g->columnOf(QStringLiteral("F_GoodCode"))));
}

// Without the price right the price columns are hidden for good: the chooser
// cannot tick them, and a layout saved by that operator keeps them visible for others.
void TstEntryWindow::priceColumnsStayHiddenAndStored()
{
    // A non-admin without rPrice.
    Session s = Session::current();
    s.operCode = QStringLiteral("001");
    s.rPrice = false;
    Session::current() = s;
    {
        auto w = open(1);
        click(w.get(), "tbNew");
        DataGrid* g = w->lineGrid();
        const int price = g->columnOf(QStringLiteral("F_Price"));
        bool listedLocked = false;
        GridServices::setDialogRunner([&listedLocked](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CheckListBox1"));
            for (int i = 0; list && i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                if (item->text() == QStringLiteral("单价")) {
                    // The price entry is listed unticked and disabled. It is ticked anyway to show
                    // the grid still hides it.
                    listedLocked = item->checkState() == Qt::Unchecked && !(item->flags() & Qt::ItemIsEnabled);
                    item->setCheckState(Qt::Checked); // even forced, it stays hidden
                }
            }
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d->result();
        });
        child<QAction>(w.get(), "actColumns")->trigger();
        GridServices::setDialogRunner({});
        QVERIFY(listedLocked);
        QVERIFY(g->view()->isColumnHidden(price));
        m_msg->setNextAnswer(Messenger::Yes);
        child<QAction>(w.get(), "actSaveLayout")->trigger();
        click(w.get(), "tbCancel");
    }
    // The saved layout keeps F_Price visible, so the operator's missing right is not written into
    // the shared layout.
    QCOMPARE(count(QStringLiteral("select COALESCE(F_Visible,0) from cfg_grid where F_name = 'incaigoudeptgl' and "
                                  "F_fieldname = 'F_Price'")),
        1);
    // An administrator opening the window afterwards sees the price column.
    setAdminSession();
    auto w = open(1);
    QVERIFY(!w->lineGrid()->view()->isColumnHidden(w->lineGrid()->columnOf(QStringLiteral("F_Price"))));
}

void TstEntryWindow::otherWorkstationChangedTheDocument_data()
{
    // What another workstation does to the shown document, then what this window tries.
    QTest::addColumn<QString>("other");
    // For each row, documentsAfter is the DepotM count after the action and checkedShown is the
    // audit flag the window shows afterwards.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("documentsAfter");
    QTest::addColumn<int>("checkedShown"); // -1: no document shown
    QTest::newRow("audit after audited") << "audit"
                                         << "tbCheck" << DocumentStore::alreadyAuditedText() << 1 << 1;
    QTest::newRow("unaudit after unaudited") << "unaudit"
                                             << "tbFcheck" << DocumentStore::changedText() << 1 << 0;
    QTest::newRow("delete after audited") << "audit"
                                          << "tbDel" << DocumentStore::auditedText() << 1 << 1;
    QTest::newRow("audit after deleted") << "delete"
                                         << "tbCheck" << DocumentStore::deletedText() << 0 << -1;
    QTest::newRow("save after deleted") << "delete"
                                        << "tbSave" << DocumentStore::deletedText() << 0 << -1;
}

void TstEntryWindow::otherWorkstationChangedTheDocument()
{
    QFETCH(QString, other);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(int, documentsAfter);
    QFETCH(int, checkedShown);
    const QString code = QStringLiteral("CGD20240115001");
    addDocument(code, 1, QStringLiteral("G001"));
    // For the unaudit case the document starts audited, so the window shows it audited.
    if (other == QLatin1String("unaudit"))
        exec(QStringLiteral("update DepotM set F_CheckFlag = 1 where F_Code = :c"), {{QStringLiteral("c"), code}});
    auto w = open(1);
    QCOMPARE(w->currentCode(), code);
    // A save needs edit mode, which is entered while the document is still unchanged.
    if (action == QLatin1String("tbSave"))
        click(w.get(), "tbEdit");
    // The other workstation acts on the database behind the window's back.
    const SqlParams p {{QStringLiteral("c"), code}};
    if (other == QLatin1String("audit"))
        exec(QStringLiteral("update DepotM set F_CheckFlag = 1 where F_Code = :c"), p);
    else if (other == QLatin1String("unaudit"))
        exec(QStringLiteral("update DepotM set F_CheckFlag = 0 where F_Code = :c"), p);
    else {
        // Lines go first and then the header, deleting the document entirely.
        exec(QStringLiteral("delete from DepotD where F_Code = :c"), p);
        exec(QStringLiteral("delete from DepotM where F_Code = :c"), p);
    }
    // Any question the action asks is answered Yes, so the action reaches the check against the
    // stored document.
    m_msg->setNextAnswer(Messenger::Yes);
    click(w.get(), qPrintable(action));
    QCOMPARE(m_msg->lastText(), message);
    QCOMPARE(count(QStringLiteral("select count(*) from DepotM")), documentsAfter);
    // The window shows the document as it now is, and is back to browsing.
    QVERIFY(w->isBrowsing());
    if (checkedShown < 0) {
        // A deleted document leaves no current document.
        QCOMPARE(w->currentIndex(), -1);
    } else {
        QCOMPARE(w->currentCode(), code);
        // The audit flag shown now matches the stored one, not the flag loaded before the change.
        QCOMPARE(int(w->billList().at(w->currentIndex()).checked), checkedShown);
    }
}

QTEST_MAIN(TstEntryWindow)
#include "tst_entrywindow.moc"
