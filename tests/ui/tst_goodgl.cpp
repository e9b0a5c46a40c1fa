// kelmora-test: pg
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "documents/entryhooks.h"
#include "documents/entrywindows.h"
#include "masterdata/dlgeditgoodtype.h"
#include "masterdata/frmgoodedit.h"
#include "masterdata/frmgoodgl.h"
#include "printservices.h"
#include "reportpresenter.h"
#include "reportrenderer.h"
#include "support/preparedpresenter.h"
#include "support/rawvalues.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {
using GoodsRecordingPresenter = PreparedPresenter;
} // namespace

// Each private slot is run by QtTest as one test. Every test builds its own demo database and app
// context. The only state the tests share is the process-wide Session and SysOptions objects,
// which is why init resets both before each test.
class TestGoodGl : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so a session change made by one test
    // (operator, rights, shown fields) never reaches the next.
    void init();
    void opensWithTreeAndEmptyGrid();
    void findByCategoryAndFilter();
    void priceColumnsNeedTheRight();
    void userFieldsShownByKeyValueCaptions();
    void newGoodWithOpeningStockInTwoDepots();
    void editRewritesDocumentLines();
    void validationKeepsWindowOpen();
    void deleteRules();
    void unitAddedOnTheFly();
    void batchCategoryChange();
    void autoCodeProposal();
    void openedByTheMainWindow();
    // Each _data slot feeds the test slot of the same name, which runs once per row added there.
    void printUsesTheRightTemplate_data();
    void printUsesTheRightTemplate();
    void exportWritesTheShownRows();
    void untouchedSaveKeepsEveryNumber_data();
    void untouchedSaveKeepsEveryNumber();
    void typedNumbersReadStrictly_data();
    void typedNumbersReadStrictly();
    void autoCodeWinsOverThePickersCode_data();
    void autoCodeWinsOverThePickersCode();
    void unreadableOpeningStockRefusesTheSave();

private:
    // A good whose numbers no display format shows exactly, with NULLs, and
    // opening lines whose stored amount is not quantity x unit cost; the list
    // stands on it. Display decimals are 0 for quantity, price and amount.
    static void fractionalGood(TestDatabase& tdb, TFrmGoodGl& list);
    // Reads every numeric column of t_goods, ordered by id, as raw rows. A snapshot taken before a
    // save can then be compared to one taken after, value for value, NULLs included.
    static QStringList goodsNumbers(TestDatabase& tdb)
    {
        return rawRows(tdb.connection().db(),
            QStringLiteral("select F_ID, F_EnterPrice, F_SalePrice, F_BegAmount, F_DeptUp, F_DeptDown, F_SZ1, F_SZ2, "
                           "F_SZ3 from t_goods order by F_ID"));
    }
    // Same snapshot for the opening stock lines. It compares quantity, unit cost and the stored
    // amount separately, so a save that recomputes the amount shows up as a difference.
    static QStringList openingNumbers(TestDatabase& tdb)
    {
        return rawRows(tdb.connection().db(),
            QStringLiteral("select F_ID, F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice from t_begDept order "
                           "by F_ID"));
    }
    // Selects a category in the tree. An empty code selects the root, so the next search covers
    // all goods.
    static void chooseNode(TFrmGoodGl& w, const QString& code);
    // Writes through the existing item, so the change goes through the model like a user edit. The
    // amount check in the new-good test relies on the window reacting to it.
    static void setCell(QTableWidget* grid, int row, int col, const QString& text)
    {
        grid->item(row, col)->setText(text);
    }
    // Does nothing unless KELMORA_SHOTS names a folder. The test then still runs hidden and
    // unattended.
    static void shot(QWidget& w, const char* name)
    {
        if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
            // The widget must be shown and given a short wait so that it has painted before grab()
            // copies it.
            w.show();
            QTest::qWait(50);
            w.grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QLatin1Char('/') + QString::fromLatin1(name));
        }
    }
};

void TestGoodGl::init()
{
    // Assigning a default Session drops the operator, rights and captions a previous test may have
    // set.
    Session::current() = Session();
    // Operator "000" with rPrice and rHPedit on is the baseline. Tests that need a restricted
    // operator change these after this point.
    Session::current().operCode = QStringLiteral("000");
    Session::current().rPrice = Session::current().rHPedit = true;
    // Indexes 0 to 10 get the captions 自定义1 to 自定义11. For example, i = 7 gives 自定义8, the name the
    // strict-number messages use for the SZ3 box.
    for (int i = 0; i < 11; ++i)
        Session::current().zfCaptions[i] = QStringLiteral("自定义%1").arg(i + 1);
    // The options go back to defaults, which turns autoGoodsCode off again.
    SysOptions::current() = SysOptions();
}

void TestGoodGl::chooseNode(TFrmGoodGl& w, const QString& code)
{
    // Node 0 is the root. findCode returns a negative value for an unknown code, which fails the
    // check below. A failed QVERIFY only returns from this helper, and the calling test goes on
    // already marked failed.
    const int node = code.isEmpty() ? 0 : w.categories().findCode(code);
    QVERIFY(node >= 0);
    // Changing the current tree item is the selection the next search() reads.
    w.tree()->setCurrentItem(w.itemOf(node));
}

void TestGoodGl::opensWithTreeAndEmptyGrid()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    TFrmGoodGl w;
    QCOMPARE(w.windowTitle(), QStringLiteral("货品资料管理"));
    QCOMPARE(w.tree()->topLevelItem(0)->text(0), QStringLiteral("货品类型"));
    QVERIFY(w.tree()->topLevelItem(0)->isExpanded());
    // The demo data has four categories directly under the root, and the root starts expanded.
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 4);
    QCOMPARE(w.rowCount(), 0);
    // The search-kind list puts 产    地 (spaces included) at index 3. Index 5, the first user text
    // field, carries the session caption.
    QCOMPARE(w.searchType()->itemText(3), QStringLiteral("产    地"));
    QCOMPARE(w.searchType()->itemText(5), QStringLiteral("自定义1"));
    // F_Code is the first grid column.
    QCOMPARE(w.grid()->columnOf(QStringLiteral("F_Code")), 0);
}

void TestGoodGl::findByCategoryAndFilter()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    TFrmGoodGl w;
    chooseNode(w, QString());
    w.search();
    // Searching from the root finds all 30 demo goods, and the count label shows the same number.
    QCOMPARE(w.rowCount(), 30);
    QCOMPARE(w.countText(), QStringLiteral("记录数：30"));
    chooseNode(w, QStringLiteral("001001")); // 饮料
    w.search();
    QCOMPARE(w.rowCount(), 5);
    // A parent category takes its subcategories with it. The text filter then keeps only the two
    // goods whose names contain 牛.
    chooseNode(w, QStringLiteral("001")); // 食品饮料 and below
    w.searchType()->setCurrentIndex(1);
    w.searchText()->setText(QStringLiteral("牛"));
    w.search();
    QCOMPARE(w.rowCount(), 2); // 纯牛奶, 牛肉干
    // Changing the search kind clears the text.
    w.searchType()->setCurrentIndex(0);
    QVERIFY(w.searchText()->text().isEmpty());
    shot(w, "goodgl.png");
}

void TestGoodGl::priceColumnsNeedTheRight()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // Operator "001" without rPrice: the price columns are left out of the grid altogether
    // (columnOf gives -1), not merely hidden.
    Session::current().operCode = QStringLiteral("001");
    Session::current().rPrice = false;
    TFrmGoodGl w;
    QCOMPARE(w.grid()->columnOf(QStringLiteral("F_EnterPrice")), -1);
    QCOMPARE(w.grid()->columnOf(QStringLiteral("F_SalePrice")), -1);
    TFrmGoodEdit e(TFrmGoodEdit::NewFromList, &w);
    // Column 2 of the opening grid is the unit cost. It and the cost price box are hidden from the
    // same operator. isVisibleTo answers without the window being shown.
    QVERIFY(e.openingGrid()->isColumnHidden(2));
    QVERIFY(!e.findChild<QLineEdit*>(QStringLiteral("edtEnterPrice"))->isVisibleTo(&e));
}

void TestGoodGl::userFieldsShownByKeyValueCaptions()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    Connection& c = tdb.connection();
    // KeyValue rows 1 and 9 get captions and F_Flag = 1. Only flagged rows are meant to show,
    // which the hidden F_ZF2 column confirms.
    QVERIFY(c.exec(QStringLiteral("update KeyValue set F_Value = '颜色', F_Flag = 1 where F_ID = 1")));
    QVERIFY(c.exec(QStringLiteral("update KeyValue set F_Value = '保质期', F_Flag = 1 where F_ID = 9")));
    // The captions reach the list only through a fresh session load, so the session is reloaded
    // after the update.
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    TFrmGoodGl w;
    QCOMPARE(w.searchType()->itemText(5), QStringLiteral("颜色"));
    const int zf1 = w.grid()->columnOf(QStringLiteral("F_ZF1"));
    QCOMPARE(w.grid()->column(zf1).caption, QStringLiteral("颜色"));
    QVERIFY(w.grid()->isColumnVisible(zf1));
    QVERIFY(!w.grid()->isColumnVisible(w.grid()->columnOf(QStringLiteral("F_ZF2"))));
    QVERIFY(w.grid()->isColumnVisible(w.grid()->columnOf(QStringLiteral("F_RQ1"))));
    TFrmGoodEdit e(TFrmGoodEdit::NewFromList, &w);
    QVERIFY(e.findChild<QLineEdit*>(QStringLiteral("edtZF1"))->isVisibleTo(&e));
    QVERIFY(!e.findChild<QLineEdit*>(QStringLiteral("edtZF2"))->isVisibleTo(&e));
    bool found = false;
    // Labels carry a full-width colon after the caption. Any one visible label with that text is
    // enough.
    for (QLabel* l : e.findChildren<QLabel*>())
        found = found || (l->text() == QStringLiteral("保质期：") && l->isVisibleTo(&e));
    QVERIFY(found);
    // Searching the first text field by its caption.
    QVERIFY(c.exec(QStringLiteral("update t_goods set F_ZF1 = '红色' where F_Code = 'HP0003'")));
    // Index 5 searches F_ZF1, so typing 红 finds only HP0003, the one good just given 红色.
    w.searchType()->setCurrentIndex(5);
    w.searchText()->setText(QStringLiteral("红"));
    w.search();
    QCOMPARE(w.rowCount(), 1);
}

void TestGoodGl::newGoodWithOpeningStockInTwoDepots()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    ScriptedMessenger msg;
    TFrmGoodGl list;
    chooseNode(list, QString());
    list.search();
    TFrmGoodEdit e(TFrmGoodEdit::NewFromList, &list);
    QCOMPARE(e.windowTitle(), QStringLiteral("货品信息编辑 - 新增"));
    QVERIFY(e.findChild<QCheckBox*>(QStringLiteral("chkContinue"))->isVisibleTo(&e));
    // The window has no chkAuto proposal here because autoGoodsCode is off after init, so the
    // typed code is kept.
    e.codeBox()->setText(QStringLiteral("SP0001"));
    e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("苏打水"));
    // In C++ this literal reads \\食品饮料\饮料: the full category path. It puts the new good under 饮料,
    // which is why that node later lists 6 goods instead of 5.
    e.findChild<QLineEdit*>(QStringLiteral("edtType"))->setText(QStringLiteral("\\\\食品饮料\\饮料"));
    e.findChild<QLineEdit*>(QStringLiteral("edtEnterPrice"))->setText(QStringLiteral("3"));
    QTableWidget* g = e.openingGrid();
    // Every depot gets a line, including depots the good will have no stock in.
    QCOMPARE(g->rowCount(), 3); // every depot has a line
    setCell(g, 0, 1, QStringLiteral("10"));
    setCell(g, 1, 1, QStringLiteral("5"));
    setCell(g, 1, 2, QStringLiteral("4"));
    // The amount cell follows the edit at once: 5 × 4 = 20.
    QCOMPARE(g->item(1, 3)->text().toDouble(), 20.0);
    QCOMPARE(e.openingQuantity(), 15.0);
    shot(e, "goodedit.png");
    // btnOKClick returns true only when the save went through.
    QVERIFY(e.btnOKClick());
    QCOMPARE(msg.count(), 0);
    // Continuing: the window stays open with cleared boxes.
    QVERIFY(e.codeBox()->text().isEmpty());
    QCOMPARE(e.openingQuantity(), 0.0);
    DataModule& d = tdb.dataModule();
    // F_BegAmount is the sum of the line quantities: 10 + 5 = 15. The third depot's empty line is
    // not written, which leaves two lines. Their amounts total 50 = 10 × 3 + 5 × 4, so the first
    // line's unit cost came from the cost price 3 typed above.
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods where F_Code = 'SP0001'")), 15.0);
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept where F_GoodCode = 'SP0001'")), qint64(2));
    QCOMPARE(
        d.GetSqlFloat(QStringLiteral("select sum(F_totalPrice) from t_begDept where F_GoodCode = 'SP0001'")), 50.0);
    // The list was reopened on the new good.
    QCOMPARE(list.recordAt(list.currentRow()).value(QStringLiteral("F_Code")).toString(), QStringLiteral("SP0001"));
    chooseNode(list, QStringLiteral("001001"));
    list.search();
    QCOMPARE(list.rowCount(), 6);
}

void TestGoodGl::editRewritesDocumentLines()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // A document line that uses HP0001 under its old code and name. Renaming the good must carry
    // it along.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_GoodName) values ('C1', "
                                                 "'HP0001', '矿泉水')")));
    ScriptedMessenger msg;
    TFrmGoodGl list;
    chooseNode(list, QString());
    list.search();
    // Row 0 of the root search is HP0001, which the code box check below confirms.
    list.setCurrentRow(0);
    TFrmGoodEdit e(TFrmGoodEdit::Edit, &list);
    QCOMPARE(e.windowTitle(), QStringLiteral("货品信息编辑 - 修改"));
    QCOMPARE(e.codeBox()->text(), QStringLiteral("HP0001"));
    // Opening quantity loaded from the demo lines of HP0001.
    QCOMPARE(e.openingQuantity(), 150.0);
    e.codeBox()->setText(QStringLiteral("HP0101"));
    e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("天然矿泉水"));
    QVERIFY(e.btnOKClick());
    QCOMPARE(msg.count(), 0);
    DataModule& d = tdb.dataModule();
    // The SQL concatenates code and name, so one string checks that both columns were rewritten.
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_GoodCode || F_GoodName from DepotD where F_Code = 'C1'")),
        QStringLiteral("HP0101天然矿泉水"));
    // The demo documents' lines of the good follow it too.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from DepotD where F_GoodCode = 'HP0001'")), qint64(0));
    // The good's two opening lines move to the new code as well.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept where F_GoodCode = 'HP0101'")), qint64(2));
    // Navigator: moving reloads the boxes.
    TFrmGoodEdit e2(TFrmGoodEdit::Edit, &list);
    // moveTo(1) reloads the boxes from row 1 of the parent list.
    e2.moveTo(1);
    QCOMPARE(e2.codeBox()->text(), list.recordAt(1).value(QStringLiteral("F_Code")).toString());
}

void TestGoodGl::validationKeepsWindowOpen()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    ScriptedMessenger msg;
    TFrmGoodGl list;
    TFrmGoodEdit e(TFrmGoodEdit::NewFromList, &list);
    e.codeBox()->setText(QStringLiteral("HP0001"));
    e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("重复"));
    // A code already in t_goods is refused. The window stays open with the code still typed.
    QVERIFY(!e.btnOKClick());
    QCOMPARE(msg.lastText(), QStringLiteral("货品编号重复，请重新输入！"));
    QCOMPARE(e.codeBox()->text(), QStringLiteral("HP0001"));
    // Operator "002" without rHPedit may open the window but not save from it.
    Session::current().operCode = QStringLiteral("002");
    Session::current().rHPedit = false;
    TFrmGoodEdit readOnly(TFrmGoodEdit::NewFromList, &list);
    QVERIFY(!readOnly.okButton()->isEnabled());
}

void TestGoodGl::deleteRules()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // One document line using HP0001 is enough to mark it as in use.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode) values ('C1', 'HP0001')")));
    ScriptedMessenger msg;
    TFrmGoodGl list;
    chooseNode(list, QString());
    list.search();
    list.setCurrentRow(0);
    list.tbDelClick();
    QCOMPARE(msg.lastText(), QStringLiteral("该货品资料已经被使用，不能被删除！"));
    // A refused delete leaves the list as it was.
    QCOMPARE(list.rowCount(), 30);
    // A good no document line uses can go, with its opening stock.
    Connection& c = tdb.connection();
    QVERIFY(c.exec(QStringLiteral("insert into t_goods (F_Code, F_Name) values ('ZZ0001', '试用饮料')")));
    // The opening stock line for the unused good is removed together with it.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice) "
                                  "values ('总仓库', 'ZZ0001', 2, 1, 2)")));
    list.search();
    QCOMPARE(list.rowCount(), 31);
    int unused = -1;
    // The new good's row depends on the sort order, so the row is looked up by code rather than
    // assumed.
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.recordAt(row).value(QStringLiteral("F_Code")).toString() == QLatin1String("ZZ0001"))
            unused = row;
    QVERIFY(unused >= 0);
    list.setCurrentRow(unused);
    // The confirmation names the good. Answering Yes is what lets the delete go through.
    msg.setNextAnswer(Messenger::Yes);
    list.tbDelClick();
    QCOMPARE(msg.lastText(), QStringLiteral("真的要删除货品试用饮料吗？"));
    QCOMPARE(list.rowCount(), 30);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_begDept where F_GoodCode = 'ZZ0001'")),
        qint64(0));
}

void TestGoodGl::unitAddedOnTheFly()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    ScriptedMessenger msg;
    TFrmGoodGl list;
    TFrmGoodEdit e(TFrmGoodEdit::NewFromList, &list);
    auto* unit = e.findChild<QComboBox*>(QStringLiteral("cbbUnit"));
    // 桶 is not yet in the unit list.
    unit->setCurrentText(QStringLiteral("桶"));
    msg.setNextAnswer(Messenger::No);
    // unitLeft runs the unit box's leave check. Answering No empties the box and adds nothing.
    e.unitLeft();
    QCOMPARE(msg.lastText(), QStringLiteral("此货品计量单位不存在，真的要新增此单位吗？"));
    QVERIFY(unit->currentText().isEmpty());
    unit->setCurrentText(QStringLiteral("桶"));
    msg.setNextAnswer(Messenger::Yes);
    e.unitLeft();
    // Answering Yes stores the unit in t_code under type goodunit, exactly once.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_code where F_type = 'goodunit' and "
                                                       "F_Name = '桶'")),
        qint64(1));
    // A known unit asks nothing.
    msg.clear();
    // 箱 is already known, so leaving the box raises no question.
    unit->setCurrentText(QStringLiteral("箱"));
    e.unitLeft();
    QCOMPARE(msg.count(), 0);
    // Symbols go in at the cursor of the 商品规格 box.
    auto* spec = e.findChild<QLineEdit*>(QStringLiteral("edtSpec"));
    spec->setText(QStringLiteral("500ml24"));
    // Cursor 5 lies right after "500ml", so the symbol lands between ml and 24 instead of at the
    // end.
    spec->setCursorPosition(5);
    e.insertSymbol(QStringLiteral("×"));
    QCOMPARE(spec->text(), QStringLiteral("500ml×24"));
}

void TestGoodGl::batchCategoryChange()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    ScriptedMessenger msg;
    // Yes becomes the answer to every question, including any confirmation the batch change asks.
    msg.setDefaultAnswer(Messenger::Yes);
    TFrmGoodGl list;
    chooseNode(list, QStringLiteral("001001"));
    list.search();
    // Two of the five 饮料 rows are selected. Only selected rows are changed.
    list.grid()->view()->selectRow(0);
    list.grid()->view()->selectionModel()->select(
        list.grid()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The category dialog is modal, so its handling is queued before the call. The zero-delay
    // timer fires inside the dialog's own event loop, once it is the active modal widget. A failed
    // QVERIFY there only leaves the lambda.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TDlgEditGoodType*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->edtType()->setText(QStringLiteral("\\\\电子电器"));
        dlg->accept();
    });
    list.changeSelectedCategory();
    // Six goods end up with that type, the two moved ones among them. The list reloads on 饮料 and
    // shows 5 - 2 = 3 rows.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_goods where F_Type = :t"),
                 {{QStringLiteral("t"), QStringLiteral("\\\\电子电器")}}),
        qint64(6));
    QCOMPARE(list.rowCount(), 3);
}

void TestGoodGl::autoCodeProposal()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // With autoGoodsCode on, a new-good window proposes the next code. The demo goods end at
    // HP0030, so it proposes HP0031.
    SysOptions::current().autoGoodsCode = true;
    TFrmGoodGl list;
    TFrmGoodEdit e(TFrmGoodEdit::NewFromList, &list);
    QCOMPARE(e.codeBox()->text(), QStringLiteral("HP0031"));
    auto* autoBox = e.findChild<QCheckBox*>(QStringLiteral("chkAuto"));
    QVERIFY(autoBox->isChecked());
    autoBox->setChecked(false);
    e.codeBox()->setText(QStringLiteral("X"));
    // Checking the box again replaces whatever was typed with the fresh proposal.
    autoBox->setChecked(true);
    QCOMPARE(e.codeBox()->text(), QStringLiteral("HP0031"));
    e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("新品"));
    // Saving with the box unchecked writes the option back to SysInfo as off.
    autoBox->setChecked(false);
    e.codeBox()->setText(QStringLiteral("HP0031"));
    QVERIFY(e.btnOKClick());
    // The option follows the box after an insert.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select F_b2 from SysInfo")), qint64(0));
}

void TestGoodGl::openedByTheMainWindow()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    TFrmMain main;
    // SetLimits applies the loaded session's rights to the main window's actions before any is
    // run.
    main.SetLimits();
    // Running this action opens the goods list.
    QVERIFY(main.runAction(203));
    auto* w = qobject_cast<TFrmGoodGl*>(main.findWindow(QStringLiteral("TFrmGoodGl")));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("货品资料管理"));
    w->search();
    // The list's record count is shown in status panel 2 of the main window.
    QCOMPARE(main.statusPanelText(2), QStringLiteral("记录数：30"));
    // Running the action a second time brings back the same window rather than opening another.
    QVERIFY(main.runAction(203));
    QCOMPARE(main.findWindow(QStringLiteral("TFrmGoodGl")), w);
}

void TestGoodGl::printUsesTheRightTemplate_data()
{
    // The price right picks both the template and whether the cost price column is printed.
    QTest::addColumn<bool>("priceRight");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<bool>("pricesPrinted");
    QTest::newRow("with prices") << true << QStringLiteral("frGoodMan.fr3") << true;
    QTest::newRow("without prices") << false << QStringLiteral("frGoodMan1.fr3") << false;
}

void TestGoodGl::printUsesTheRightTemplate()
{
    QFETCH(bool, priceRight);
    QFETCH(QString, templateFile);
    QFETCH(bool, pricesPrinted);
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // Templates are read from the resources folder next to the test data. The folder is cleared at
    // the end so later tests use the default again.
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));
    Session::current().rPrice = priceRight;
    Session::current().operCode = QStringLiteral("007");
    GoodsRecordingPresenter presenter;
    TFrmGoodGl w;
    // With no rows loaded, printing does nothing, so no preview is recorded.
    w.tbPrintClick(); // empty list: nothing
    QCOMPARE(presenter.previews, 0);
    chooseNode(w, QStringLiteral("002002")); // 紧固件
    w.search();
    w.tbPrintClick();
    QCOMPARE(presenter.previews, 1);
    QVERIFY2(presenter.last.errors.isEmpty(), qPrintable(presenter.last.errors.join(QLatin1Char('|'))));
    const QStringList texts = presenter.last.pageTexts(0);
    QVERIFY(texts.contains(QStringLiteral("货品资料")));
    QVERIFY(texts.contains(QStringLiteral("膨胀螺丝")));
    // 1400 is the opening quantity total printed for the four goods of 紧固件.
    QVERIFY(texts.contains(QStringLiteral("1400"))); // opening quantity total of the four goods
    QCOMPARE(texts.contains(QStringLiteral("成本价")), pricesPrinted);
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        ReportRenderer::pageImage(presenter.last, 0, 96)
            .save(qEnvironmentVariable("KELMORA_SHOTS") + QLatin1Char('/') + QFileInfo(templateFile).baseName()
                + QStringLiteral(".png"));
    // The template designer is opened on the same file the print used.
    w.tbSetClick();
    QVERIFY(presenter.designFile.endsWith(templateFile));
    PrintServices::setTemplateFolder(QString());
}

void TestGoodGl::exportWritesTheShownRows()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    ScriptedMessenger msg;
    QTemporaryDir dir;
    QString offered;
    // The save dialog is replaced by a function that records the default name, picks the fifth
    // filter and names a file without extension.
    GridServices::setSaveDialog(
        [&](QWidget*, const QString& defaultName, const QStringList& filters, QString* chosen, QString* fileName) {
            offered = defaultName;
            *chosen = filters.at(4); // csv
            *fileName = dir.filePath(QStringLiteral("goods"));
            return true;
        });
    TFrmGoodGl w;
    chooseNode(w, QStringLiteral("001001")); // 饮料
    w.search();
    w.tbExportClick();
    // The default dialog is restored right after the export, before any check can end the test.
    GridServices::setSaveDialog({});
    QCOMPARE(offered, QStringLiteral("货品资料"));
    // goods.csv exists, so the export adds the chosen filter's extension to the bare name.
    QFile f(dir.filePath(QStringLiteral("goods.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("货品编码")));
    QVERIFY(text.contains(QStringLiteral("矿泉水")));
    // Only the rows shown (饮料) are exported. 活动扳手 is outside that category.
    QVERIFY(!text.contains(QStringLiteral("活动扳手")));
    QCOMPARE(msg.lastText(), QStringLiteral("导出 “goods.csv” 成功，打开该文件吗？"));
}

void TestGoodGl::fractionalGood(TestDatabase& tdb, TFrmGoodGl& list)
{
    Connection& c = tdb.connection();
    // With 0 decimals for quantity, price and amount, every fractional value below shows rounded.
    QVERIFY(c.exec(QStringLiteral("update SysInfo set F_iAmount = 0, F_iPrice = 0, F_iTotal = 0")));
    // The options are reloaded so the window reads the new decimals. iPrice confirms the reload
    // took effect.
    QVERIFY(SysOptionsService::load(testContext(), SysOptions::current(), nullptr));
    QCOMPARE(SysOptions::current().iPrice, 0);
    // 0.1 + 0.2 and 1.0 / 3 have no short exact decimal form. -0.125 is negative. F_BegAmount 4
    // matches 2.5 + 1.5.
    QVERIFY(c.exec(QStringLiteral("insert into t_goods (F_Code, F_Name, F_EnterPrice, F_SalePrice, F_BegAmount, "
                                  "F_DeptUp, F_DeptDown, F_SZ1, F_SZ2, F_SZ3) values ('FR0001', '散装糖', 3.456, "
                                  ":sale, 4, 2.5, NULL, :third, NULL, -0.125)"),
        {{QStringLiteral("sale"), 0.1 + 0.2}, {QStringLiteral("third"), 1.0 / 3}}));
    // The first line stores 8.6399 rather than 2.5 × 3.456 = 8.64. The second has a NULL unit cost
    // but an amount of 7. A save that recomputed either one would change the snapshot.
    QVERIFY(
        c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice) "
                              "values ('总仓库', 'FR0001', 2.5, 3.456, 8.6399), ('门市仓', 'FR0001', 1.5, NULL, 7)")));
    chooseNode(list, QString());
    list.search();
    // FR0001 is selected so that a window opened in Edit mode loads it.
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.recordAt(r).value(QStringLiteral("F_Code")).toString() == QLatin1String("FR0001"))
            list.setCurrentRow(r);
    QCOMPARE(list.recordAt(list.currentRow()).value(QStringLiteral("F_Code")).toString(), QStringLiteral("FR0001"));
}

void TestGoodGl::untouchedSaveKeepsEveryNumber_data()
{
    QTest::addColumn<bool>("priceRight");
    QTest::newRow("with the price right") << true;
    // The price boxes and columns are hidden; what they hold must still be saved exactly.
    QTest::newRow("without the price right") << false;
}

void TestGoodGl::untouchedSaveKeepsEveryNumber()
{
    QFETCH(bool, priceRight);
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // Without the price right the price boxes stay hidden but keep their values, which a save must
    // write back unchanged.
    if (!priceRight) {
        Session::current().operCode = QStringLiteral("001");
        Session::current().rPrice = false;
    }
    // User fields 5 to 7 are turned on so their boxes take part in the save. Index 7 carries 自定义8,
    // the caption the SZ3 message uses.
    for (int i = 5; i < 8; ++i)
        Session::current().zfShown[i] = true;
    ScriptedMessenger msg;
    TFrmGoodGl list;
    fractionalGood(tdb, list);
    const QStringList goodsBefore = goodsNumbers(tdb);
    const QStringList linesBefore = openingNumbers(tdb);
    TFrmGoodEdit e(TFrmGoodEdit::Edit, &list);
    // Shown with no decimals...
    QCOMPARE(e.findChild<QLineEdit*>(QStringLiteral("edtEnterPrice"))->text(), QStringLiteral("3"));
    QCOMPARE(e.findChild<QLineEdit*>(QStringLiteral("edtDeptUp"))->text(), QStringLiteral("3"));
    QVERIFY(e.findChild<QLineEdit*>(QStringLiteral("edtSZ2"))->text().isEmpty());
    QCOMPARE(e.openingGrid()->item(0, 1)->text(), QStringLiteral("3"));
    // ...the footer from the exact numbers: 2.5 + 1.5.
    QCOMPARE(e.openingQuantity(), 4.0);
    e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("散装白糖"));
    // Only the name changes. Every number must come back exactly as the snapshots hold it.
    QVERIFY(e.btnOKClick());
    QCOMPARE(msg.count(), 0);
    // ...and saved exactly as they were, NULLs included.
    QCOMPARE(goodsNumbers(tdb), goodsBefore);
    QCOMPARE(openingNumbers(tdb), linesBefore);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'FR0001'")),
        QStringLiteral("散装白糖"));
}

void TestGoodGl::typedNumbersReadStrictly_data()
{
    // box: an object name, or "row,column" of the opening stock grid.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack"); // statement reading the changed value
    QTest::addColumn<QVariant>("expected"); // invalid: NULL
    QTest::addColumn<QString>("message"); // empty: saved
    const QString goods = QStringLiteral("select %1 from t_goods where F_Code = 'FR0001'");
    const QString line = QStringLiteral("select %1 from t_begDept where F_GoodCode = 'FR0001' and F_Depot = '%2'");
    // Thousands separators are accepted: "1,234.5" reads as 1234.5.
    QTest::newRow("thousands in a price")
        << "edtEnterPrice"
        << "1,234.5" << goods.arg(QLatin1String("F_EnterPrice")) << QVariant(1234.5) << QString();
    // Spaces are trimmed, and more decimals than the display shows are kept: 7.125.
    QTest::newRow("more decimals than shown")
        << "edtSalePrice"
        << " 7.125 " << goods.arg(QLatin1String("F_SalePrice")) << QVariant(7.125) << QString();
    // A user number box that is emptied saves NULL, while an emptied limit saves 0.
    QTest::newRow("emptied user number stays empty")
        << "edtSZ1"
        << "" << goods.arg(QLatin1String("F_SZ1")) << QVariant() << QString();
    QTest::newRow("emptied limit") << "edtDeptUp"
                                   << " " << goods.arg(QLatin1String("F_DeptUp")) << QVariant(0.0) << QString();
    QTest::newRow("thousands in a quantity cell")
        << "0,1"
        << "1,000" << line.arg(QLatin1String("F_Amount"), QStringLiteral("总仓库")) << QVariant(1000.0) << QString();
    // The amount uses the stored unit cost 3.456, not the "3" shown: 1000 × 3.456 = 3456.
    QTest::newRow("amount from exact numbers")
        << "0,1"
        << "1,000" << line.arg(QLatin1String("F_totalPrice"), QStringLiteral("总仓库")) << QVariant(1000 * 3.456)
        << QString();
    // The total becomes the new 1000 plus the other line's untouched 1.5, so 1001.5.
    QTest::newRow("total opening quantity")
        << "0,1"
        << "1,000" << goods.arg(QLatin1String("F_BegAmount")) << QVariant(1001.5) << QString();
    QTest::newRow("letters in a user number")
        << "edtSZ3"
        << "abc" << QString() << QVariant() << QStringLiteral("自定义8不是有效的数字，请重新输入！");
    // "1,00" has groups of the wrong width, so it is refused rather than read as 100 or 1.
    QTest::newRow("bad grouping in a limit")
        << "edtDeptUp"
        << "1,00" << QString() << QVariant() << QStringLiteral("库存上限不是有效的数字，请重新输入！");
    QTest::newRow("letters in a quantity cell")
        << "1,1"
        << "abc" << QString() << QVariant() << QStringLiteral("门市仓的期初数量不是有效的数字，请重新输入！");
    QTest::newRow("bad grouping in a unit cost")
        << "0,2"
        << "1,00" << QString() << QVariant() << QStringLiteral("总仓库的成本单价不是有效的数字，请重新输入！");
    // Numbers the columns cannot hold: refused in the window by the rule the save applies.
    QTest::newRow("price beyond money") << "edtEnterPrice"
                                        << "1,000,000,000,000,000" << QString() << QVariant()
                                        << QStringLiteral("成本价超出允许范围，绝对值须小于1,000,000,000,000,000！");
    QTest::newRow("barcode in a quantity cell")
        << "0,1"
        << "6901234567892" << QString() << QVariant()
        << QStringLiteral("总仓库的期初数量超出允许范围，绝对值须小于1,000,000,000,000！");
}

// Runs one typed value from the table through the edit window. It either saves and reads the value
// back, or is refused with exactly one message while the database stays untouched.
void TestGoodGl::typedNumbersReadStrictly()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    QFETCH(QVariant, expected);
    QFETCH(QString, message);
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    for (int i = 5; i < 8; ++i)
        Session::current().zfShown[i] = true;
    ScriptedMessenger msg;
    TFrmGoodGl list;
    fractionalGood(tdb, list);
    const QStringList goodsBefore = goodsNumbers(tdb);
    const QStringList linesBefore = openingNumbers(tdb);
    TFrmGoodEdit e(TFrmGoodEdit::Edit, &list);
    // The window is shown so that focus can be moved and checked after a refusal.
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QWidget* target = nullptr;
    // "row,column" names a cell of the opening grid. Anything else is taken as the object name of
    // a line edit.
    if (box.contains(QLatin1Char(','))) {
        const int row = box.section(QLatin1Char(','), 0, 0).toInt();
        const int col = box.section(QLatin1Char(','), 1, 1).toInt();
        setCell(e.openingGrid(), row, col, typed);
        target = e.openingGrid();
    } else {
        auto* edit = e.findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->setText(typed);
        target = edit;
    }
    if (message.isEmpty()) {
        QVERIFY(e.btnOKClick());
        QCOMPARE(msg.count(), 0);
        QSqlQuery q(tdb.connection().db());
        QVERIFY(q.exec(readBack) && q.next());
        // An invalid expected value stands for NULL. The read value is printed if it isn't one.
        if (!expected.isValid())
            QVERIFY2(q.value(0).isNull(), qPrintable(q.value(0).toString()));
        else
            QCOMPARE(q.value(0).toDouble(), expected.toDouble());
        return;
    }
    QVERIFY(!e.btnOKClick());
    QCOMPARE(msg.texts(), QStringList {message});
    // Text that is no number informs; a number out of range is an error.
    QCOMPARE(msg.lastKind(), message.contains(QStringLiteral("超出允许范围")) ? 3 : 0);
    // Focus returns to the offending box, or to a child of the grid such as its cell editor.
    QCOMPARE(e.focusWidget() == target || target->isAncestorOf(e.focusWidget()), true);
    QVERIFY(e.isVisible()); // the window stays open with what was typed
    QCOMPARE(goodsNumbers(tdb), goodsBefore);
    QCOMPARE(openingNumbers(tdb), linesBefore);
}

void TestGoodGl::autoCodeWinsOverThePickersCode_data()
{
    QTest::addColumn<QString>("lastCode"); // the most recently added good; empty: the demo goods' HP0030
    QTest::addColumn<QString>("expected");
    QTest::newRow("counting on") << QString() << QStringLiteral("HP0031");
    // When the last code doesn't end in four digits, the proposal appends 0001 to the whole code.
    QTest::newRow("last four not digits") << QStringLiteral("TANGXY") << QStringLiteral("TANGXY0001");
}

void TestGoodGl::autoCodeWinsOverThePickersCode()
{
    QFETCH(QString, lastCode);
    QFETCH(QString, expected);
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    // A good inserted here becomes the latest one, so the proposal counts on from its code.
    if (!lastCode.isEmpty())
        QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_goods (F_Code, F_Name) values (:c, 'x')"),
            {{QStringLiteral("c"), lastCode}}));
    SysOptions::current().autoGoodsCode = true;
    ScriptedMessenger msg;
    // Registering the entry windows connects the picker's hook to the goods edit window.
    registerEntryWindows();
    QString shown;
    bool readOnly = false;
    // The edit window runs modally from the hook. The queued lambda reads it and rejects it, which
    // lets the hook call return.
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<TFrmGoodEdit*>(QApplication::activeModalWidget());
        QVERIFY(e);
        QCOMPARE(e->mode(), TFrmGoodEdit::NewFromPicker);
        shown = e->codeBox()->text();
        readOnly = e->codeBox()->isReadOnly();
        e->reject();
    });
    // "新增商品" of the goods picker hands its own code to the window.
    EntryHooks::goodsEditor()(nullptr, QStringLiteral("PICK000001"));
    QCOMPARE(shown, expected);
    QVERIFY(readOnly);
    QCOMPARE(msg.count(), 0);
}

void TestGoodGl::unreadableOpeningStockRefusesTheSave()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    buildAppContext(tdb);
    ScriptedMessenger msg;
    TFrmGoodGl list;
    chooseNode(list, QString());
    list.search();
    list.setCurrentRow(0);
    const QStringList before = goodsNumbers(tdb);
    // The opening stock cannot be read: saving would write it from an empty grid.
    QVERIFY(tdb.connection().exec(QStringLiteral("alter table t_begDept rename to t_begDept_away")));
    TFrmGoodEdit e(TFrmGoodEdit::Edit, &list);
    QVERIFY(tdb.connection().exec(QStringLiteral("alter table t_begDept_away rename to t_begDept")));
    QVERIFY(msg.count() >= 1); // the failure was shown
    // After a failed load the save is disabled, so an empty grid is never written over the stored
    // lines.
    QVERIFY(!e.okButton()->isEnabled());
    QVERIFY(!e.btnOKClick());
    QCOMPARE(goodsNumbers(tdb), before);
}

QTEST_MAIN(TestGoodGl)
#include "tst_goodgl.moc"
