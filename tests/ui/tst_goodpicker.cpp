// kelmora-test: pg
#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/gridmodel.h"
#include "documents/dlggoodxz.h"
#include "documents/entryhooks.h"
#include "documents/entrystocktable.h"
#include "documents/goodpickertarget.h"
#include "documents/pickerservice.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {
// A window that only records what the picker puts on its document.
class RecordingTarget : public GoodPickerTarget
{
public:
    Document doc;
    QStringList picked;
    QString product;
    // Returns `doc` by value, so the picker sees the lines as they stand at each call, including
    // those appended by `addPickedGood`.
    Document pickerDocument() const override { return doc; }
    // Always reports success, so every test here runs the picker's path for an accepted pick.
    bool addPickedGood(const QString& code) override
    {
        picked << code;
        DocumentLine l;
        l.goodCode = code;
        doc.lines << l;
        return true;
    }
    void setPickedProduct(const QSqlRecord& good) override
    {
        // Stores only the F_code column of the record the picker hands over; the header-mode test
        // compares it with the chosen code.
        product = good.value(good.indexOf(QStringLiteral("F_code"))).toString();
    }
};

// A picker opened as an entry window opens it, on the whole goods list, once
// its stock build (on a worker) is in.
void pickerOpen(TDlgGoodXz& dlg, RecordingTarget& t)
{
    // The target must be set before `prepare()`, because the picker reads the document's lines
    // from it.
    dlg.setTarget(&t);
    dlg.prepare();
    // Node 0 is the whole goods list; choosing a node is what starts the stock build, as
    // nothingBeforeTreeNode shows.
    dlg.selectTreeNode(0);
    // Polls the event loop for up to 20000 ms while the worker finishes. A true `stockInMemory()`
    // then means the full build succeeded rather than falling back.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.stockBuilding(), 20000);
    QVERIFY(dlg.stockInMemory());
}

void pickerExec(const QString& sql, const SqlParams& p = {})
{
    // Fails the current test with the database's own error text, so a broken fixture statement
    // shows its cause.
    QVERIFY2(dm().ExecSql(sql, p), qPrintable(dm().lastDbError()));
}

void addGoodRow(const QString& code, const QString& name, const QString& type, const QString& spec, double enterPrice,
    bool stopped = false)
{
    // The same value goes into both enter and sale price. A stopped good gets F_Flag 1, which the
    // filter tests expect to keep it out of every list.
    pickerExec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_EnterPrice,F_SalePrice,F_Flag) "
                              "values(:c,:n,:t,:s,:e,:e,:f)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("t"), type},
            {QStringLiteral("s"), spec}, {QStringLiteral("e"), enterPrice}, {QStringLiteral("f"), stopped ? 1 : 0}});
}

void addDoc(const QString& code, int kind, int oper, const QString& depot, const QString& client, const QString& good,
    double amount, double cost)
{
    // Writes a document header dated 2024-01-15 with the given kind and operation flag. Callers
    // pass a nonzero amount so the unit price `cost / amount` is finite; for example CGD1 gives 40
    // / 10 = 4.
    pickerExec(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_Flag,F_OperFlag,F_Date) "
                              "values(:c,:d,:cl,:k,:o,'2024-01-15 00:00:00')"),
        {{QStringLiteral("c"), code}, {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client},
            {QStringLiteral("k"), kind}, {QStringLiteral("o"), oper}});
    pickerExec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_Price,F_TotalPrice,F_CBprice) "
                              "values(:c,:g,:a,:p,:t,:cb)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
            {QStringLiteral("p"), cost / amount}, {QStringLiteral("t"), cost}, {QStringLiteral("cb"), cost}});
}

QStringList listedCodes(TDlgGoodXz& dlg)
{
    GridModel* m = dlg.goodsModel();
    // Fetches every row before counting, so goods beyond the model's first batch are not left out
    // of the comparison.
    m->fetchAll();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->value(r, QStringLiteral("F_code")).toString();
    return out;
}
} // namespace

class TstGoodPicker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingBeforeTreeNode();
    void filters_data();
    void filters();
    void chosenGoodsLeaveTheList();
    void failedMarkIsShown();
    void componentModesLeaveOutEveryLine();
    void headerModeChoosesProductAndCloses();
    void stockGridPerDepot();
    void stockGridOnlyPermittedDepots();
    void fixedUnitPriceShowsEnterPrice();
    void otherConnectionDoesNotDisturb();
    void stockReadOncePerOpening();
    void failedBuildFallsBackToPerGoodRows();
    void sortingByTitle();
    void newGoodWithCodeNotEndingInDigits();

private:
    // Created afresh in `init()` and released in `cleanup()`, after background stock builds have
    // finished with their own connections.
    std::unique_ptr<TestDatabase> m_db;
    // Most tests here make a local ScriptedMessenger; only newGoodWithCodeNotEndingInDigits reads
    // this one.
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void TstGoodPicker::init()
{
    m_db = std::make_unique<TestDatabase>();
    // Skips the test when no database is available.
    KELMORA_REQUIRE_DB(*m_db);
    buildAppContext(*m_db);
    m_msg = std::make_unique<ScriptedMessenger>();
    Session s;
    s.operCode = QStringLiteral("000");
    s.operName = QStringLiteral("系统管理员");
    // Grants the price right by default; stockGridOnlyPermittedDepots withdraws it to check that
    // value columns are hidden.
    s.rPrice = true;
    Session::current() = s;
    // Resets options that tests change, such as `costingMode` and `autoGoodsCode`, so earlier
    // tests cannot affect later ones.
    SysOptions::current() = SysOptions();
    // Categories: 五金 (001) with 螺丝类 (001001) below it, and 电器 (002).
    pickerExec(QStringLiteral("delete from t_treecode"));
    const char* tree[][3]
        = {{"001", "五金", "\\\\五金"}, {"001001", "螺丝类", "\\\\五金\\螺丝类"}, {"002", "电器", "\\\\电器"}};
    for (auto& t : tree)
        pickerExec(
            QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(:c,:n,:l,'goodtype')"),
            {{QStringLiteral("c"), QString::fromUtf8(t[0])}, {QStringLiteral("n"), QString::fromUtf8(t[1])},
                {QStringLiteral("l"), QString::fromUtf8(t[2])}});
    // Fixture: A001 and A002 fall under 五金 (A001 one level deeper, in 螺丝类), B001 and B002 fall
    // under 电器, and B002 is stopped. Enter prices are 2, 1, 15 and 5.
    addGoodRow(QStringLiteral("A001"), QStringLiteral("十字螺丝"), QStringLiteral("\\\\五金\\螺丝类"),
        QStringLiteral("M3"), 2);
    addGoodRow(QStringLiteral("A002"), QStringLiteral("六角螺母"), QStringLiteral("\\\\五金"), QStringLiteral("M4"), 1);
    addGoodRow(QStringLiteral("B001"), QStringLiteral("插座"), QStringLiteral("\\\\电器"), QStringLiteral("10A"), 15);
    addGoodRow(
        QStringLiteral("B002"), QStringLiteral("旧插头"), QStringLiteral("\\\\电器"), QStringLiteral("5A"), 5, true);
}

void TstGoodPicker::cleanup()
{
    // A stock build still running has its own connection to the database.
    BackgroundTask::waitForAll();
    m_msg.reset();
    m_db.reset();
}

void TstGoodPicker::nothingBeforeTreeNode()
{
    RecordingTarget t;
    TDlgGoodXz dlg;
    dlg.setTarget(&t);
    dlg.prepare();
    // Typing a filter before any category node is picked must neither list goods nor start
    // building the stock table.
    dlg.findChild<QLineEdit*>(QStringLiteral("edtCode"))->setText(QStringLiteral("A"));
    QCOMPARE(dlg.goodsModel()->rowCount(), 0);
    QVERIFY(!dlg.stockTableBuilt());
    dlg.findChild<QLineEdit*>(QStringLiteral("edtCode"))->clear();
    dlg.selectTreeNode(0);
    QVERIFY(dlg.stockTableBuilt());
    // B002 is stopped, so selecting the whole list yields three goods, not four.
    QCOMPARE(listedCodes(dlg), (QStringList {QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("B001")}));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblCount"))->text(), QStringLiteral("当前货品数量： 3 个"));
}

void TstGoodPicker::filters_data()
{
    // Node indices as the expected lists bear out: 0 is the whole list, 1 is 五金 with its
    // subcategory, 2 is 螺丝类 and 3 is 电器.
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QStringList>("expected");
    auto u = [](const char* t) { return QString::fromUtf8(t); };
    QTest::newRow("code prefix") << 0 << u("A") << u("") << u("") << QStringList {u("A001"), u("A002")};
    // The code box matches only from the start of a code: "001" occurs inside A001 but matches
    // nothing.
    QTest::newRow("code not inside") << 0 << u("001") << u("") << u("") << QStringList {};
    QTest::newRow("name inside") << 0 << u("") << u("螺") << u("") << QStringList {u("A001"), u("A002")};
    QTest::newRow("spec inside") << 0 << u("") << u("") << u("M") << QStringList {u("A001"), u("A002")};
    // A "%" typed into the name box is taken as a literal character, not an SQL wildcard, so no
    // good matches.
    QTest::newRow("wildcard literal") << 0 << u("") << u("%") << u("") << QStringList {};
    QTest::newRow("category and below") << 1 << u("") << u("") << u("") << QStringList {u("A001"), u("A002")};
    QTest::newRow("sub category") << 2 << u("") << u("") << u("") << QStringList {u("A001")};
    QTest::newRow("stopped not listed") << 3 << u("") << u("") << u("") << QStringList {u("B001")};
    // Category and text filters combine: under 五金, only A002's name contains 螺母.
    QTest::newRow("category and name") << 1 << u("") << u("螺母") << u("") << QStringList {u("A002")};
}

void TstGoodPicker::filters()
{
    QFETCH(int, node);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, spec);
    QFETCH(QStringList, expected);
    RecordingTarget t;
    TDlgGoodXz dlg;
    dlg.setTarget(&t);
    dlg.prepare();
    // The node is picked before the text boxes are filled, so each box's change re-filters a list
    // that is already showing.
    dlg.selectTreeNode(node);
    dlg.findChild<QLineEdit*>(QStringLiteral("edtCode"))->setText(code);
    dlg.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(name);
    dlg.findChild<QLineEdit*>(QStringLiteral("edtSpec"))->setText(spec);
    QCOMPARE(listedCodes(dlg), expected);
    // Checks that the count the dialog reports agrees with the rows actually listed.
    QCOMPARE(dlg.goodsCount(), int(expected.size()));
}

void TstGoodPicker::failedMarkIsShown()
{
    RecordingTarget t;
    TDlgGoodXz dlg;
    dlg.setMode(-2);
    pickerOpen(dlg, t);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A002")));
    // The working table is gone: the mark cannot be written.
    QVERIFY(dm().ExecSql(QStringLiteral("drop table tempCode")));
    ScriptedMessenger messenger;
    dlg.choose();
    QCOMPARE(t.picked, QStringList {QStringLiteral("A002")});
    QVERIFY(messenger.count() >= 1);
    // The first message must begin with the service's mark-failure text; later messages, if any,
    // are not checked.
    QVERIFY(messenger.texts().first().startsWith(PickerService::markFailText()));
}

void TstGoodPicker::chosenGoodsLeaveTheList()
{
    RecordingTarget t;
    {
        TDlgGoodXz dlg;
        dlg.setMode(-2);
        pickerOpen(dlg, t);
        QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A002")));
        dlg.choose();
        QCOMPARE(t.picked, QStringList {QStringLiteral("A002")});
        QCOMPARE(listedCodes(dlg), (QStringList {QStringLiteral("A001"), QStringLiteral("B001")}));
        // After a pick, the selection moves to the good that followed the chosen one rather than
        // going back to the top.
        QCOMPARE(dlg.currentGoodsCode(), QStringLiteral("B001")); // the good that followed
        // F2 presses the floating button.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // F2 is only tried once the dialog is exposed and its select button is visible.
        QTRY_VERIFY(dlg.findChild<QPushButton*>(QStringLiteral("btnSelect"))->isVisible());
        QTest::keyClick(&dlg, Qt::Key_F2);
        QCOMPARE(t.picked.size(), 2);
        QCOMPARE(t.picked.last(), QStringLiteral("B001"));
        // A001 is now the only good left, since A002 and B001 have both been picked in this
        // opening.
        QCOMPARE(listedCodes(dlg), QStringList {QStringLiteral("A001")});
    }
    // Reopened, the picker lists them again.
    TDlgGoodXz again;
    pickerOpen(again, t);
    QCOMPARE(again.goodsCount(), 3);
}

void TstGoodPicker::componentModesLeaveOutEveryLine()
{
    RecordingTarget t;
    DocumentLine l;
    l.goodCode = QStringLiteral("B001");
    t.doc.lines << l;
    TDlgGoodXz dlg;
    // In mode 12 the goods already on the document are listed until the first choice. After it,
    // every document line is left out, so B001 and the newly chosen A001 both disappear, leaving
    // A002.
    dlg.setMode(12);
    pickerOpen(dlg, t);
    QCOMPARE(dlg.goodsCount(), 3); // before the first choice the document's goods are still listed
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
    dlg.choose();
    QCOMPARE(listedCodes(dlg), QStringList {QStringLiteral("A002")});
}

void TstGoodPicker::headerModeChoosesProductAndCloses()
{
    RecordingTarget t;
    TDlgGoodXz dlg;
    // In mode 121 a choice goes to `setPickedProduct`, adds no line, accepts the dialog and leaves
    // no rows behind in tempCode.
    dlg.setMode(121);
    pickerOpen(dlg, t);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("B001")));
    dlg.choose();
    QCOMPARE(t.product, QStringLiteral("B001"));
    QVERIFY(t.picked.isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from tempCode")), 0);
}

void TstGoodPicker::stockGridPerDepot()
{
    pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                              "values('A仓','A001',10,2,20)"));
    addDoc(QStringLiteral("CGD1"), 1, 1, QStringLiteral("A仓"), QStringLiteral("S"), QStringLiteral("A001"), 10, 40);
    // A kind-10 document from A仓 into B仓 moves 5 units, so A仓 ends at 10 (opening) + 10 (purchase)
    // − 5 = 15 and B仓 at 5.
    addDoc(QStringLiteral("DBD1"), 10, 1, QStringLiteral("B仓"), QStringLiteral("A仓"), QStringLiteral("A001"), 5, 15);
    // A good that came in and went out again has no row.
    addDoc(QStringLiteral("CGD2"), 1, 1, QStringLiteral("A仓"), QStringLiteral("S"), QStringLiteral("A002"), 3, 3);
    // A002 receives 3 and sells 3, so its balance is zero and it gets no stock row.
    addDoc(QStringLiteral("XSD1"), -2, -1, QStringLiteral("A仓"), QStringLiteral("C"), QStringLiteral("A002"), 3, 3);
    RecordingTarget t;
    TDlgGoodXz dlg;
    pickerOpen(dlg, t);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
    GridModel* s = dlg.stockModel();
    QCOMPARE(s->rowCount(), 2);
    QCOMPARE(s->value(0, QStringLiteral("F_dept")).toString(), QStringLiteral("A仓"));
    QCOMPARE(s->value(0, QStringLiteral("F_amount")).toDouble(), 15.0); // 10 + 10 - 5
    QCOMPARE(s->value(1, QStringLiteral("F_dept")).toString(), QStringLiteral("B仓"));
    QCOMPARE(s->value(1, QStringLiteral("F_amount")).toDouble(), 5.0);
    QCOMPARE(dlg.stockFooterText(0), QStringLiteral("合  计"));
    // The footer sums the amount column: 15 + 5 = 20.
    QCOMPARE(dlg.stockFooterText(1), QStringLiteral("20"));
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A002")));
    QCOMPARE(dlg.stockModel()->rowCount(), 0);
    // With no rows the footer shows 0 rather than staying blank or keeping A001's total.
    QCOMPARE(dlg.stockFooterText(1), QStringLiteral("0"));
}

void TstGoodPicker::stockGridOnlyPermittedDepots()
{
    for (const char* d : {"A仓", "B仓"})
        pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values(:d,'A001',4,2,8)"),
            {{QStringLiteral("d"), QString::fromUtf8(d)}});
    Session s = Session::current();
    s.operCode = QStringLiteral("001");
    s.ckFlag = 1;
    // With `ckFlag` set, only the depots in `permittedDepots` appear in the stock grid, so A仓's 4
    // units are hidden.
    s.permittedDepots = {QStringLiteral("B仓")};
    s.rPrice = false;
    Session::current() = s;
    RecordingTarget t;
    TDlgGoodXz dlg;
    pickerOpen(dlg, t);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
    QCOMPARE(dlg.stockModel()->rowCount(), 1);
    QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_dept")).toString(), QStringLiteral("B仓"));
    // Without the price right the value columns are not shown.
    QVERIFY(dlg.stockView()->isColumnHidden(2));
    QVERIFY(dlg.stockView()->isColumnHidden(3));
    // Without the price right the enter-price field is not queried at all, not just hidden.
    QCOMPARE(dlg.goodsModel()->fieldIndex(QStringLiteral("F_enterPrice")), -1);
}

void TstGoodPicker::fixedUnitPriceShowsEnterPrice()
{
    pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                              "values('A仓','B001',2,9,18)"));
    // With costing mode 0 the grid values stock at the good's enter price rather than the stored
    // opening price: B001 shows 15 instead of 9, and 2 × 15 = 30 instead of 18.
    SysOptions::current().costingMode = 0;
    RecordingTarget t;
    TDlgGoodXz dlg;
    pickerOpen(dlg, t);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("B001")));
    QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_price")).toDouble(), 15.0);
    QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_totalPrice")).toDouble(), 30.0);
}

void TstGoodPicker::otherConnectionDoesNotDisturb()
{
    pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                              "values('A仓','A001',6,2,12)"));
    RecordingTarget t;
    TDlgGoodXz dlg;
    pickerOpen(dlg, t);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
    QCOMPARE(dlg.stockModel()->rowCount(), 1);
    // Another workstation opens its own picker: its table and marks stay on its connection.
    std::unique_ptr<Connection> other = m_db->openAnother();
    QVERIFY(other);
    EntryStockTable table(*other);
    // Fills that connection's own entry stock table for A001; the dialog's grid must still show
    // its own 6 units afterwards.
    QVERIFY2(table.clear() && table.fill(QStringLiteral("A001"), 1), qPrintable(table.errorString()));
    QVERIFY(other->exec(QStringLiteral("delete from tempGood")));
    QVERIFY(other->exec(QStringLiteral("insert into tempCode(F_code) values('A001')")));
    // Moving to A002 and back forces the grid to read A001's stock again after the other
    // connection's writes.
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A002")));
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
    QCOMPARE(dlg.stockModel()->rowCount(), 1);
    QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_amount")).toDouble(), 6.0);
    // The other connection marked A001 in its own tempCode; querying again must still list all
    // three goods here.
    dlg.queryGoods();
    QCOMPARE(dlg.goodsCount(), 3);
}

// The stock of every good is read when the picker opens; moving through the
// list later reads that table, and the next opening reads again.
void TstGoodPicker::stockReadOncePerOpening()
{
    pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                              "values('A仓','A001',6,2,12)"));
    RecordingTarget t;
    {
        TDlgGoodXz dlg;
        pickerOpen(dlg, t);
        // Inserted after the build finished, so this opening must not see A002's 4 units; the grid
        // reads the table built at opening.
        pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('A仓','A002',4,1,4)"));
        QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A002")));
        QCOMPARE(dlg.stockModel()->rowCount(), 0);
        QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
        QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_amount")).toDouble(), 6.0);
    }
    TDlgGoodXz again;
    pickerOpen(again, t);
    QVERIFY(again.setCurrentGoodsCode(QStringLiteral("A002")));
    // The next opening builds its table again and now finds A002's row.
    QCOMPARE(again.stockModel()->rowCount(), 1);
    QCOMPARE(again.stockModel()->value(0, QStringLiteral("F_amount")).toDouble(), 4.0);
    // Setting KELMORA_SHOTS to a folder saves a picture of the open picker there; when it is
    // unset, no file is written.
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
        again.resize(900, 600);
        again.grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/goodpicker.png"));
    }
}

// The full build reads the stock balance: without it the build fails, the
// operator is told once, and each good shown is filled on its own.
void TstGoodPicker::failedBuildFallsBackToPerGoodRows()
{
    pickerExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                              "values('A仓','A001',6,2,12)"));
    // On Postgres, dropping with cascade also removes the objects that depend on the balance
    // table, which a plain drop would refuse to do.
    pickerExec(m_db->isPostgres() ? QStringLiteral("drop table StockBalance cascade")
                                  : QStringLiteral("drop table StockBalance"));
    ScriptedMessenger messenger;
    RecordingTarget t;
    TDlgGoodXz dlg;
    dlg.setTarget(&t);
    dlg.prepare();
    dlg.selectTreeNode(0);
    // The build is reported as started right away, even though it is going to fail.
    QVERIFY(dlg.stockTableBuilt());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.stockBuilding(), 20000);
    QVERIFY(!dlg.stockInMemory());
    QCOMPARE(messenger.count(), 1);
    // Exactly one error is shown for the failed build.
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A002")));
    QCOMPARE(dlg.stockModel()->rowCount(), 0);
    QVERIFY(dlg.setCurrentGoodsCode(QStringLiteral("A001")));
    QCOMPARE(dlg.stockModel()->rowCount(), 1);
    QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_amount")).toDouble(), 6.0);
    // Without the in-memory table, each good is read on its own from the opening balance, giving 6
    // units valued 12.
    QCOMPARE(dlg.stockModel()->value(0, QStringLiteral("F_totalPrice")).toDouble(), 12.0);
    // Moving between goods in fallback mode shows no further messages.
    QCOMPARE(messenger.count(), 1);
}

void TstGoodPicker::sortingByTitle()
{
    RecordingTarget t;
    TDlgGoodXz dlg;
    pickerOpen(dlg, t);
    // Despite its name, this variable holds the enter-price column. Prices A002 1, A001 2 and B001
    // 15 give the expected orders.
    const int nameColumn = dlg.goodsGrid()->columnOf(QStringLiteral("F_enterPrice"));
    QVERIFY(nameColumn >= 0);
    dlg.sortByColumn(nameColumn); // ascending first
    QCOMPARE(listedCodes(dlg), (QStringList {QStringLiteral("A002"), QStringLiteral("A001"), QStringLiteral("B001")}));
    // Clicking the same column title again reverses the order to descending.
    dlg.sortByColumn(nameColumn);
    QCOMPARE(listedCodes(dlg), (QStringList {QStringLiteral("B001"), QStringLiteral("A001"), QStringLiteral("A002")}));
}

void TstGoodPicker::newGoodWithCodeNotEndingInDigits()
{
    // The highest code ends in letters: "新增商品" still opens the edit window,
    // with no conversion error on the way.
    addGoodRow(QStringLiteral("ZZZ-XL"), QStringLiteral("工作服"), QStringLiteral("\\电器"), QString(), 30);
    SysOptions::current().autoGoodsCode = true;
    int opened = 0;
    // Replaces the goods editor with a counter, so no real edit window opens during the test.
    EntryHooks::setGoodsEditor([&](QWidget*, const QString&) { ++opened; });
    RecordingTarget target;
    TDlgGoodXz dlg;
    dlg.setMode(1);
    dlg.setTarget(&target);
    dlg.newGood();
    // The hook is cleared before the checks, because a failing QCOMPARE returns early and would
    // otherwise leave the counter in place for later tests.
    EntryHooks::setGoodsEditor({});
    QCOMPARE(opened, 1);
    // No message at all may appear, for example a number-conversion error raised while generating
    // the code.
    QCOMPARE(m_msg->count(), 0);
}

QTEST_MAIN(TstGoodPicker)
#include "tst_goodpicker.moc"
