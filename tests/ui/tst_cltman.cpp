// kelmora-test: pg
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "data/datagrid.h"
#include "masterdata/dlgcltxz.h"
#include "masterdata/frmcltedit.h"
#include "masterdata/frmcltman.h"
#include "printservices.h"
#include "reportpresenter.h"
#include "support/preparedpresenter.h"
#include "support/rawvalues.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {
using PartnerRecordingPresenter = PreparedPresenter;
} // namespace

class TestCltMan : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function; it resets the shared option and session
    // singletons so one test's changes never reach the next.
    void init();
    void clientAndSupplierModes();
    void leftListFiltersExactly();
    void searchBoxAndDisabled();
    void addClientsAndSuppliers();
    void editKeepsCode();
    void deleteAsks();
    // Supplies rows to pickerFiltersAndModes: the partner kind, the objectName of the filter line
    // edit to type into (empty for none), the text to type and the names expected in display
    // order.
    void pickerFiltersAndModes_data();
    void pickerFiltersAndModes();
    void pickerReturnsNameOrGivenText();
    void pickerAddsPartner();
    void mainWindowActionsSwitchOneWindow();
    void printPerKind();
    // Supplies rows to openingBalanceKeptExactly; the column comments there give the meaning of
    // invalid, null and empty values.
    void openingBalanceKeptExactly_data();
    void openingBalanceKeptExactly();

private:
    // Saves a screenshot of the widget under the given file name into the folder named by
    // KELMORA_SHOTS; when that variable is unset or empty it does nothing, so normal runs never
    // show a window.
    static void shot(QWidget& w, const char* name)
    {
        if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
            w.show();
            // The short wait lets the shown widget lay out and paint before grab captures it.
            QTest::qWait(50);
            w.grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QLatin1Char('/') + QString::fromLatin1(name));
        }
    }
};

// Logs in as operator "000" with rKHedit set; addClientsAndSuppliers shows that clearing rKHedit
// disables the edit dialog's OK button.
void TestCltMan::init()
{
    SysOptions::current() = SysOptions();
    Session::current() = Session();
    Session::current().operCode = QStringLiteral("000");
    Session::current().rKHedit = true;
}

void TestCltMan::clientAndSupplierModes()
{
    // Tests passing true expect rows already present (here clients > 0 is asserted); tests with no
    // argument insert every row they check.
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    TfrmCltMan w;
    // setKind(1) lists clients and setKind(0) suppliers: the title changes and every listed row
    // must carry the matching F_operFlag.
    w.setKind(1);
    QCOMPARE(w.windowTitle(), QStringLiteral("客户资料管理"));
    const int clients = w.rowCount();
    QVERIFY(clients > 0);
    for (int r = 0; r < clients; ++r)
        QCOMPARE(w.recordAt(r).value(QStringLiteral("F_operFlag")).toInt(), 1);
    QCOMPARE(w.countText(), QStringLiteral("记录数：%1").arg(clients));
    QCOMPARE(w.grid()->column(0).caption, QStringLiteral("编号"));
    shot(w, "cltman.png");
    // Switching kind on the same window reloads the grid, so afterwards every row must be a
    // supplier.
    w.setKind(0);
    QCOMPARE(w.windowTitle(), QStringLiteral("供应商资料管理"));
    QVERIFY(w.rowCount() > 0);
    for (int r = 0; r < w.rowCount(); ++r)
        QCOMPARE(w.recordAt(r).value(QStringLiteral("F_operFlag")).toInt(), 0);
}

void TestCltMan::leftListFiltersExactly()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // The employee names share a prefix, so the employee filter must match exactly: choosing '王'
    // must yield K1 only, not K2 of '王小'.
    QVERIFY(c.exec(QStringLiteral("insert into t_employee (F_Code, F_Name, F_Flag) values ('01', '王', 0), ('02', "
                                  "'王小', 0)")));
    QVERIFY(
        c.exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('批发', 'clttype'), ('零售', 'clttype')")));
    QVERIFY(
        c.exec(QStringLiteral("insert into t_client (F_Code, F_Name, F_empName, F_type, F_operFlag) values "
                              "('K1', 'A', '王', '批发', 1), ('K2', 'B', '王小', '零售', 1), ('K3', 'C', '', '', 1)")));
    TfrmCltMan w;
    w.setKind(1);
    // Row 0 of the left list is the 全部 entry; with the two employees the list has 3 rows, and
    // choosing it shows all three clients.
    QCOMPARE(w.leftList()->item(0, 1)->text(), QStringLiteral("全部"));
    QCOMPARE(w.leftList()->rowCount(), 3);
    QCOMPARE(w.rowCount(), 3);
    w.leftList()->setCurrentCell(1, 1); // 王
    QCOMPARE(w.rowCount(), 1);
    QCOMPARE(w.recordAt(0).value(QStringLiteral("F_Code")).toString(), QStringLiteral("K1"));
    w.leftList()->setCurrentCell(0, 1);
    QCOMPARE(w.rowCount(), 3);
    // Index 1 of leftKind switches the left list to client types; its row 2 is then 零售, which
    // matches only K2.
    w.leftKind()->setCurrentIndex(1);
    QCOMPARE(w.leftList()->horizontalHeaderItem(1)->text(), QStringLiteral("类  型"));
    w.leftList()->setCurrentCell(2, 1); // 零售
    QCOMPARE(w.rowCount(), 1);
    QCOMPARE(w.recordAt(0).value(QStringLiteral("F_Code")).toString(), QStringLiteral("K2"));
    // Switching to suppliers keeps the left list's rows.
    w.setKind(0);
    QCOMPARE(w.leftList()->rowCount(), 3);
}

void TestCltMan::searchBoxAndDisabled()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // K1 has F_UseFlag 0 and K2 has 1; only K1 is listed until includeDisabled is checked.
    QVERIFY(tdb.connection().exec(QStringLiteral(
        "insert into t_client (F_Code, F_Name, F_LinkMan, F_UseFlag, F_operFlag) values ('K1', '华联', '张', 0, 1), "
        "('K2', '联华', '李', 1, 1)")));
    TfrmCltMan w;
    w.setKind(1);
    QCOMPARE(w.rowCount(), 1);
    w.includeDisabled()->setChecked(true);
    QCOMPARE(w.rowCount(), 2);
    // Disabled rows get a red foreground in column 0, while enabled rows return no foreground
    // value at all.
    QCOMPARE(w.grid()->model()->data(w.grid()->model()->index(1, 0), Qt::ForegroundRole).value<QBrush>().color(),
        QColor(Qt::red));
    QVERIFY(!w.grid()->model()->data(w.grid()->model()->index(0, 0), Qt::ForegroundRole).isValid());
    // Search type index 2 searches F_LinkMan: '李' matches K2 only, and it still shows because
    // disabled rows are included.
    w.searchType()->setCurrentIndex(2);
    w.searchText()->setText(QStringLiteral("李"));
    w.search();
    QCOMPARE(w.rowCount(), 1);
    // Changing the search type clears the search box.
    w.searchType()->setCurrentIndex(0);
    QVERIFY(w.searchText()->text().isEmpty());
}

void TestCltMan::addClientsAndSuppliers()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // ScriptedMessenger records each message text and gives scripted answers, so no message box
    // blocks the test.
    ScriptedMessenger msg;
    TfrmCltMan w;
    w.setKind(1);
    // In NewFromList mode a successful OK keeps the dialog in new mode with the code box cleared
    // for the next entry.
    TfrmCltEdit e(1, TfrmCltEdit::NewFromList, &w);
    QCOMPARE(e.windowTitle(), QStringLiteral("客户资料 - 新增"));
    e.codeBox()->setText(QStringLiteral("K001"));
    e.nameBox()->setText(QStringLiteral("华联超市"));
    QVERIFY(e.btnOKClick());
    QVERIFY(e.isVisible() || e.result() != QDialog::Accepted); // continuing: still in new mode
    QVERIFY(e.codeBox()->text().isEmpty());
    // The opening balance left as offered is 0, not NULL.
    QCOMPARE(
        tdb.dataModule().GetSqlFloat(QStringLiteral("select F_BegPrice from t_client where F_Code = 'K001'")), 0.0);
    // No row in t_client may hold a NULL opening balance.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_client where F_BegPrice is null")),
        qint64(0));
    // Reusing K001 for another client is refused with the duplicate-code message; the list keeps
    // one row and stays on K001.
    e.codeBox()->setText(QStringLiteral("K001"));
    e.nameBox()->setText(QStringLiteral("重复"));
    QVERIFY(!e.btnOKClick());
    QCOMPARE(msg.lastText(), QStringLiteral("客户编号重复，请重新输入！"));
    QCOMPARE(w.rowCount(), 1);
    QCOMPARE(w.recordAt(w.currentRow()).value(QStringLiteral("F_Code")).toString(), QStringLiteral("K001"));

    // The same code as a supplier is fine.
    w.setKind(0);
    TfrmCltEdit s(0, TfrmCltEdit::NewFromList, &w);
    QCOMPARE(s.windowTitle(), QStringLiteral("供应商资料 - 新增"));
    s.codeBox()->setText(QStringLiteral("K001"));
    s.nameBox()->setText(QStringLiteral("联合食品厂"));
    QVERIFY(s.btnOKClick());
    QCOMPARE(w.rowCount(), 1);
    // One code may exist twice, once with each F_operFlag.
    QCOMPARE(
        tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_client where F_Code = 'K001'")), qint64(2));
    // Operator 005 without rKHedit opens the dialog with OK disabled.
    Session::current().operCode = QStringLiteral("005");
    Session::current().rKHedit = false;
    TfrmCltEdit noRight(0, TfrmCltEdit::NewFromList, &w);
    QVERIFY(!noRight.okButton()->isEnabled());
}

void TestCltMan::editKeepsCode()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    TfrmCltMan w;
    w.setKind(1);
    w.setCurrentRow(1);
    const QString code = w.recordAt(1).value(QStringLiteral("F_Code")).toString();
    // Edit mode loads the list's current row; the code box is read-only, so the saved record is
    // found again by the same code and F_operFlag = 1.
    TfrmCltEdit e(1, TfrmCltEdit::Edit, &w);
    QCOMPARE(e.windowTitle(), QStringLiteral("客户资料 - 修改"));
    QVERIFY(e.codeBox()->isReadOnly());
    QCOMPARE(e.codeBox()->text(), code);
    e.nameBox()->setText(QStringLiteral("改名超市"));
    QVERIFY(e.btnOKClick());
    QCOMPARE(
        tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_client where F_Code = :c and F_operFlag = 1"),
            {{QStringLiteral("c"), code}}),
        QStringLiteral("改名超市"));
    // After saving, the list's current row is still the edited record.
    QCOMPARE(w.recordAt(w.currentRow()).value(QStringLiteral("F_Code")).toString(), code);
}

void TestCltMan::deleteAsks()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    TfrmCltMan w;
    w.setKind(0);
    const int before = w.rowCount();
    w.setCurrentRow(0);
    const QString name = w.recordAt(0).value(QStringLiteral("F_Name")).toString();
    // Answering No keeps the row; the prompt names the current supplier.
    msg.setNextAnswer(Messenger::No);
    w.tbDelClick();
    QCOMPARE(msg.lastText(), QStringLiteral("真的要删除当前供应商名称为：“%1”的资料吗？").arg(name));
    QCOMPARE(w.rowCount(), before);
    // Answering Yes removes exactly one row.
    msg.setNextAnswer(Messenger::Yes);
    w.tbDelClick();
    QCOMPARE(w.rowCount(), before - 1);
}

void TestCltMan::pickerFiltersAndModes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // The unfiltered rows check both kinds: K3 (F_UseFlag 1) is never listed, K2 with a NULL
    // F_UseFlag is listed like 0, and S1 shows only for suppliers.
    QTest::newRow("clients") << 1 << QString() << QString()
                             << QStringList {QStringLiteral("华联"), QStringLiteral("联华")};
    QTest::newRow("suppliers") << 0 << QString() << QString() << QStringList {QStringLiteral("食品厂")};
    QTest::newRow("name") << 1 << QStringLiteral("edtName") << QStringLiteral("华联")
                          << QStringList {QStringLiteral("华联")};
    // The code filter matches text inside the code: '2' finds only K2.
    QTest::newRow("code inside") << 1 << QStringLiteral("edtCode") << QStringLiteral("2")
                                 << QStringList {QStringLiteral("联华")};
    // "0571" appears in the phones of K1, K3 and S1, but K3 is disabled and S1 is a supplier, so
    // only 华联 remains.
    QTest::newRow("phone") << 1 << QStringLiteral("edtPhone") << QStringLiteral("0571")
                           << QStringList {QStringLiteral("华联")};
}

void TestCltMan::pickerFiltersAndModes()
{
    QFETCH(int, kind);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.connection().exec(QStringLiteral(
        "insert into t_client (F_Code, F_Name, F_Phone, F_UseFlag, F_operFlag) values ('K1', '华联', '0571-1', 0, 1), "
        "('K2', '联华', '021-2', NULL, 1), ('K3', '停用的', '0571-3', 1, 1), ('S1', '食品厂', '0571-9', 0, 0)")));
    TDlgCltXz dlg;
    dlg.setKind(kind);
    QCOMPARE(dlg.windowTitle(), kind == 1 ? QStringLiteral("客户资料选择") : QStringLiteral("供应商资料选择"));
    // The dialog filters again on every text change, so no explicit search call is needed.
    if (!box.isEmpty())
        dlg.findChild<QLineEdit*>(box)->setText(text); // searches on every change
    QStringList got;
    for (int r = 0; r < dlg.rowCount(); ++r)
        got << dlg.recordAt(r).value(QStringLiteral("F_Name")).toString();
    QCOMPARE(got, names);
}

void TestCltMan::pickerReturnsNameOrGivenText()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    TDlgCltXz dlg;
    dlg.setKind(1);
    QVERIFY(dlg.rowCount() > 1);
    const QString second = dlg.recordAt(1).value(QStringLiteral("F_Name")).toString();
    // pick runs a modal loop, so the zero timer acts inside that loop; selecting row 1 and
    // pressing F2 chooses it, and pick returns that row's name instead of the given text.
    QTimer::singleShot(0, [&dlg] {
        dlg.setCurrentRow(1);
        QVERIFY(dlg.chooseButton()->isVisible());
        QTest::keyClick(&dlg, Qt::Key_F2);
    });
    QCOMPARE(dlg.pick(QStringLiteral("旧名")), second);
    shot(dlg, "cltxz.png");

    TDlgCltXz cancel;
    cancel.setKind(0);
    // Cancelling makes pick return the text it was given.
    QTimer::singleShot(0, [&cancel] { cancel.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    QCOMPARE(cancel.pick(QStringLiteral("旧名")), QStringLiteral("旧名"));

    // An empty list returns the given text even on 确定.
    TDlgCltXz empty;
    empty.setKind(1);
    // A name that matches nothing empties the list; choose then does not end the loop, so reject
    // does, and pick returns the given text.
    empty.nameBox()->setText(QStringLiteral("没有这样的名字"));
    QCOMPARE(empty.rowCount(), 0);
    QTimer::singleShot(0, [&empty] {
        empty.choose();
        empty.reject();
    });
    QCOMPARE(empty.pick(QStringLiteral("旧名")), QStringLiteral("旧名"));
}

void TestCltMan::pickerAddsPartner()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    TDlgCltXz dlg;
    dlg.setKind(0);
    QCOMPARE(dlg.rowCount(), 0);
    // addPartner opens TfrmCltEdit modally in NewFromPicker mode, and the timer fills it from
    // inside that modal loop; a successful OK closes it, and the picker then lists the new
    // supplier as its current row.
    QTimer::singleShot(0, [] {
        auto* e = qobject_cast<TfrmCltEdit*>(QApplication::activeModalWidget());
        QVERIFY(e);
        QCOMPARE(e->mode(), TfrmCltEdit::NewFromPicker);
        QVERIFY(e->typeBox()->isEnabled());
        e->codeBox()->setText(QStringLiteral("S9"));
        e->nameBox()->setText(QStringLiteral("新供应商"));
        QVERIFY(e->btnOKClick()); // closes: opened from the picker
    });
    dlg.addPartner();
    QCOMPARE(dlg.rowCount(), 1);
    QCOMPARE(dlg.recordAt(dlg.currentRow()).value(QStringLiteral("F_Name")).toString(), QStringLiteral("新供应商"));
}

void TestCltMan::mainWindowActionsSwitchOneWindow()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    // Loads operator 000's session from the database so SetLimits enables actions by that
    // operator's rights.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    main.SetLimits();
    // Action 202 opens the partner window in supplier mode; status panel 2 of the main window
    // mirrors the window's count text.
    QVERIFY(main.runAction(202));
    auto* w = qobject_cast<TfrmCltMan*>(main.findWindow(QStringLiteral("TfrmCltMan")));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("供应商资料管理"));
    QCOMPARE(main.statusPanelText(2), w->countText());
    // Action 206 reuses that one window and switches it to clients instead of opening a second
    // subwindow.
    QVERIFY(main.runAction(206));
    QCOMPARE(main.findWindow(QStringLiteral("TfrmCltMan")), w);
    QCOMPARE(w->windowTitle(), QStringLiteral("客户资料管理"));
    QCOMPARE(w->kind(), 1);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
}

void TestCltMan::printPerKind()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    // Report templates are read from the resources folder beside the test data; the folder is
    // reset at the end.
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));
    // The presenter exposes the last prepared report and the last design file, which the checks
    // below read.
    PartnerRecordingPresenter presenter;
    TfrmCltMan w;
    w.setKind(1);
    w.tbPrintClick();
    QVERIFY(presenter.last.errors.isEmpty());
    QVERIFY(presenter.last.pageTexts(0).contains(QStringLiteral("客户资料")));
    QVERIFY(presenter.last.pageTexts(0).contains(w.recordAt(0).value(QStringLiteral("F_Name")).toString()));
    // tbSetClick designs the template of the current kind: frcltMan.fr3 for clients, frSupMan.fr3
    // for suppliers.
    w.tbSetClick();
    QVERIFY(presenter.designFile.endsWith(QStringLiteral("frcltMan.fr3")));
    w.setKind(0);
    w.tbPrintClick();
    QVERIFY(presenter.last.pageTexts(0).contains(QStringLiteral("供应商资料")));
    w.tbSetClick();
    QVERIFY(presenter.designFile.endsWith(QStringLiteral("frSupMan.fr3")));
    PrintServices::setTemplateFolder(QString());
}

void TestCltMan::openingBalanceKeptExactly_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: NULL
    QTest::addColumn<QString>("shown"); // in the amount format with no decimals
    QTest::addColumn<QString>("typed"); // null: the box is left alone
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("message"); // empty: saved
    const QString bad = QStringLiteral("期初欠款不是有效的数字，请重新输入！");
    // 1234.5678 shows as "1,235" with no decimals, and 0.1 + 0.2 shows as "0"; when the box is
    // left alone the stored value, NULL included, must be saved unchanged.
    QTest::newRow("untouched fraction") << QVariant(1234.5678) << "1,235" << QString() << QVariant() << QString();
    QTest::newRow("untouched tiny difference") << QVariant(0.1 + 0.2) << "0" << QString() << QVariant() << QString();
    QTest::newRow("untouched NULL") << QVariant() << "" << QString() << QVariant() << QString();
    // Typed text may carry thousands separators ("1,000" saves 1000) and more decimals than shown
    // ("-12.345"); an emptied box saves 0.
    QTest::newRow("thousands typed") << QVariant(5.5) << "6"
                                     << "1,000" << QVariant(1000.0) << QString();
    QTest::newRow("decimals typed") << QVariant(5.5) << "6"
                                    << "-12.345" << QVariant(-12.345) << QString();
    QTest::newRow("emptied") << QVariant(5.5) << "6"
                             << "" << QVariant(0.0) << QString();
    // Letters and misplaced grouping such as "1,00" get the same not-a-number message.
    QTest::newRow("letters") << QVariant(5.5) << "6"
                             << "abc" << QVariant() << bad;
    QTest::newRow("bad grouping") << QVariant(5.5) << "6"
                                  << "1,00" << QVariant() << bad;
    // More than money holds: refused in the window by the rule the save applies.
    QTest::newRow("beyond money") << QVariant(5.5) << "6"
                                  << "1,000,000,000,000,000" << QVariant()
                                  << QStringLiteral("期初欠款超出允许范围，绝对值须小于1,000,000,000,000,000！");
}

void TestCltMan::openingBalanceKeptExactly()
{
    const QString bad = QStringLiteral("期初欠款不是有效的数字，请重新输入！");
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QVariant, expected);
    QFETCH(QString, message);
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // The amount display shows no decimals; what is stored must not follow it.
    QVERIFY(c.exec(QStringLiteral("update SysInfo set F_iAmount = 0, F_iPrice = 0, F_iTotal = 0")));
    QVERIFY(SysOptionsService::load(SysOptions::current(), nullptr));
    // An invalid stored QVariant binds as NULL.
    QVERIFY(c.exec(QStringLiteral("insert into t_client (F_Code, F_Name, F_BegPrice, F_operFlag) values ('KFR', "
                                  "'零头客户', :b, 1)"),
        {{QStringLiteral("b"), stored}}));
    const QString rowSql = QStringLiteral("select F_ID, F_BegPrice from t_client where F_Code = 'KFR'");
    // rawRows captures the exact stored row so untouched saves can be compared bit for bit.
    const QStringList before = rawRows(c.db(), rowSql);
    ScriptedMessenger msg;
    TfrmCltMan w;
    w.setKind(1);
    // Makes the KFR row current so the Edit-mode dialog loads it.
    for (int r = 0; r < w.rowCount(); ++r)
        if (w.recordAt(r).value(QStringLiteral("F_Code")).toString() == QLatin1String("KFR"))
            w.setCurrentRow(r);
    TfrmCltEdit e(1, TfrmCltEdit::Edit, &w);
    auto* box = e.findChild<QLineEdit*>(QStringLiteral("edtBegPrice"));
    QVERIFY(box);
    QCOMPARE(box->text(), shown);
    // The name always changes, so each successful OK really writes the row.
    e.nameBox()->setText(QStringLiteral("零头客户二"));
    if (!typed.isNull())
        box->setText(typed);
    // A refused save shows exactly one message, moves focus back to the balance box and leaves
    // both balance and name unchanged in the database.
    if (!message.isEmpty()) {
        QVERIFY(!e.btnOKClick());
        QCOMPARE(msg.texts(), QStringList {message});
        // Text that is no number informs; a number out of range is an error.
        QCOMPARE(msg.lastKind(), message == bad ? 0 : 3);
        QCOMPARE(e.focusWidget(), box);
        QCOMPARE(rawRows(c.db(), rowSql), before);
        QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_client where F_Code = 'KFR'")),
            QStringLiteral("零头客户"));
        return;
    }
    QVERIFY(e.btnOKClick());
    QCOMPARE(msg.count(), 0);
    // An untouched box must keep the raw row; a typed value is compared as a double.
    if (typed.isNull()) {
        QCOMPARE(rawRows(c.db(), rowSql), before); // bit for bit, NULL included
    } else {
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("select F_BegPrice from t_client where F_Code = 'KFR'")) && q.next());
        QCOMPARE(q.value(0).toDouble(), expected.toDouble());
    }
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_client where F_Code = 'KFR'")),
        QStringLiteral("零头客户二"));
}

QTEST_MAIN(TestCltMan)
#include "tst_cltman.moc"
