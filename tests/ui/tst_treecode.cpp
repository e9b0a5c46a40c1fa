// kelmora-test: pg
#include "app/messenger.h"
#include "masterdata/dlgeditgoodtype.h"
#include "masterdata/dlgentercaption.h"
#include "masterdata/frmtreecodeman.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

class TestTreeCode : public QObject
{
    Q_OBJECT
private slots:
    void buildTreeThroughDialogs();
    // Needs no database: the dialog is built directly and accepted, so its own check runs without
    // any window around it.
    void blankNameRefusedByDialog();
    void pickingPreselectsAndReturnsPath();
    void pickingRefusesRoot();
    void cancelReturnsGivenText();
    void deleteRemovesItems();
    void misplacedRowsVisible();
    void batchDialogRefusesBlank();

private:
    // Answers the next modal name dialog with text (empty: cancel).
    static void answerName(const QString& text);
};

// The name dialog is modal, so the action that opens it blocks in the dialog's own event loop. A
// zero-delay single shot queued before the action fires inside that loop, finds the dialog as the
// active modal widget, and fills and accepts it or cancels it. Call this once, just before each
// action that opens one dialog. A QVERIFY failure here returns only from the lambda, not from the
// test.
void TestTreeCode::answerName(const QString& text)
{
    QTimer::singleShot(0, [text] {
        auto* dlg = qobject_cast<TDLGenterCaption*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        if (text.isEmpty()) {
            dlg->reject();
            return;
        }
        // accept() still runs the dialog's own check, so a blank text given here would be refused
        // rather than used (see blankNameRefusedByDialog).
        dlg->edtCurValue()->setText(text);
        dlg->accept();
    });
}

// Builds the root with two children, 食品 and 五金, and gives 食品 two children, 水果 and 蔬菜. Every name
// is typed through the modal dialog. The test then checks the items, the stored path, a rename
// that must reach the stored paths of the children, and a reload in a new window.
void TestTreeCode::buildTreeThroughDialogs()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    TFrmTreeCodeMan w;
    QCOMPARE(w.windowTitle(), QStringLiteral("商品类型资料"));
    // Panel4 stays hidden in the default mode; Picking mode shows it (see
    // pickingPreselectsAndReturnsPath).
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("Panel4"))->isVisibleTo(&w));
    QTreeWidget* tree = w.tree();
    // With an empty table the tree still holds the single root item.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("商品类型"));

    answerName(QStringLiteral("食品"));
    // With nothing selected, the child is added under the root. acAddExecute then adds a sibling
    // of the current item, so 五金 becomes the root's second child.
    w.acAddChildExecute();
    answerName(QStringLiteral("五金"));
    w.acAddExecute();
    // The first child of the root got code 001. Its children get 001001 and 001002 in the order
    // they are added, so 蔬菜 is 001002, as the query below relies on.
    tree->setCurrentItem(w.itemOf(w.categories().findCode(QStringLiteral("001"))));
    answerName(QStringLiteral("水果"));
    w.acAddChildExecute();
    answerName(QStringLiteral("蔬菜"));
    w.acAddExecute();
    // No message at all means no add was refused and no error was reported.
    QCOMPARE(msg.count(), 0);

    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("食品"));
    QCOMPARE(root->child(0)->childCount(), 2);
    QCOMPARE(root->child(0)->child(1)->text(0), QStringLiteral("蔬菜"));
    // F_likecode stores the name path: a double backslash for the root, then one backslash before
    // each name. The C++ literal doubles every backslash, so the stored value reads \\食品\蔬菜.
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_likecode from t_treecode where F_code = '001002'")),
        QStringLiteral("\\\\食品\\蔬菜"));

    // Rename through the dialog; the item follows.
    tree->setCurrentItem(root->child(0));
    answerName(QStringLiteral("粮油"));
    // Renaming 001 must also rewrite the stored path of its child 001002, which the query below
    // checks.
    w.acEditExecute();
    QCOMPARE(root->child(0)->text(0), QStringLiteral("粮油"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_likecode from t_treecode where F_code = '001002'")),
        QStringLiteral("\\\\粮油\\蔬菜"));

    // A fresh window shows the same tree.
    TFrmTreeCodeMan again;
    // The new window reads everything back from the table, so this shows the tree was saved and
    // not only drawn.
    QCOMPARE(again.tree()->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("水果"));
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        again.grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/treecode.png"));
}

void TestTreeCode::blankNameRefusedByDialog()
{
    ScriptedMessenger msg;
    TDLGenterCaption dlg;
    dlg.edtCurValue()->setText(QStringLiteral("   "));
    dlg.accept();
    // Whitespace-only text counts as empty: a message is shown and accept() leaves the result at
    // Rejected.
    QCOMPARE(msg.lastText(), QStringLiteral("节点名称不能为空！"));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TestTreeCode::pickingPreselectsAndReturnsPath()
{
    // The true argument gives a database that already holds categories, such as 五金工具\紧固件 and the
    // node with code 003001 that the test picks.
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    TFrmTreeCodeMan w;
    // Picking mode turns the manager into a chooser that shows Panel4 and is run modally by
    // pick().
    w.setMode(TFrmTreeCodeMan::Picking);
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("Panel4"))->isVisibleTo(&w));
    QString got;
    // pick() blocks in the window's loop, so the checks and the clicks are queued first and run
    // inside that loop.
    QTimer::singleShot(0, [&w] {
        QCOMPARE(w.categories().node(w.selectedNode()).name, QStringLiteral("紧固件"));
        // Choose another node and confirm with the button.
        w.tree()->setCurrentItem(w.itemOf(w.categories().findCode(QStringLiteral("003001"))));
        w.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    // pick() preselects the node whose path matches the given text and returns the path of the
    // node that is confirmed. Here the confirmed node is 003001, not the preselected one.
    got = w.pick(QStringLiteral("\\\\五金工具\\紧固件"));
    QCOMPARE(got, QStringLiteral("\\\\办公用品\\纸张本册"));
}

void TestTreeCode::pickingRefusesRoot()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    TFrmTreeCodeMan w;
    w.setMode(TFrmTreeCodeMan::Picking);
    QTimer::singleShot(0, [&w] {
        // No node matches the given text, so the root is current. confirm(false) on the root shows
        // the refusal and keeps the window open.
        w.confirm(false);
        QVERIFY(w.isVisible());
        // Enter in the tree confirms even on the root.
        QTest::keyClick(w.tree(), Qt::Key_Return);
    });
    // The result is the root's own path, which is a double backslash in the stored form.
    QCOMPARE(w.pick(QStringLiteral("nothing matches")), QStringLiteral("\\\\"));
    QCOMPARE(msg.lastText(), QStringLiteral("不能选择根节点！"));
}

void TestTreeCode::cancelReturnsGivenText()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    TFrmTreeCodeMan w;
    w.setMode(TFrmTreeCodeMan::Picking);
    QTimer::singleShot(0, [&w] { w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    // Cancelling returns the text that was passed in unchanged.
    QCOMPARE(w.pick(QStringLiteral("given")), QStringLiteral("given"));
}

void TestTreeCode::deleteRemovesItems()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    // The default answer Yes accepts every confirmation question the delete asks.
    msg.setDefaultAnswer(Messenger::Yes);
    TFrmTreeCodeMan w;
    QTreeWidgetItem* root = w.tree()->topLevelItem(0);
    const int before = root->childCount();
    w.tree()->setCurrentItem(w.itemOf(w.categories().findCode(QStringLiteral("002"))));
    // The delete removes the item and every row whose code starts with 002, so the children of 002
    // go too, as the count query shows.
    w.acDeleteExecute();
    QCOMPARE(root->childCount(), before - 1);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_treecode where F_code like '002%'")),
        qint64(0));
}

void TestTreeCode::misplacedRowsVisible()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // The row's path names a parent "x" that does not exist, and the table holds nothing else.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_treecode (F_code,F_name,F_likecode,F_flag) values "
                                                 "('009001','孤儿','\\\\x\\孤儿','goodtype')")));
    TFrmTreeCodeMan w;
    QTreeWidgetItem* root = w.tree()->topLevelItem(0);
    // A row that cannot be placed under its parent still appears, directly under the root. Its
    // text starts with the name and contains the code, so it can be found and corrected.
    QCOMPARE(root->childCount(), 1);
    QVERIFY(root->child(0)->text(0).startsWith(QStringLiteral("孤儿")));
    QVERIFY(root->child(0)->text(0).contains(QStringLiteral("009001")));
}

void TestTreeCode::batchDialogRefusesBlank()
{
    ScriptedMessenger msg;
    TDlgEditGoodType dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("批量修改货品类型"));
    // The type field cannot be typed into, so accepting right away leaves it empty and is refused
    // with a message.
    QVERIFY(dlg.edtType()->isReadOnly());
    dlg.accept();
    QCOMPARE(msg.lastText(), QStringLiteral("商品类型名称不能为空！"));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestTreeCode)
#include "tst_treecode.moc"
