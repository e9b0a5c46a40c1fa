// kelmora-test: pg
#include "app/application.h"
#include "app/checklistbox.h"
#include "app/dlgconnection.h"
#include "app/dlgselectdepotstr.h"
#include "app/frmlimitgl.h"
#include "app/frmmain.h"
#include "app/frmmodpass.h"
#include "app/frmopergl.h"
#include "app/frmoperlogin.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/operatorservice.h"
#include "app/password.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {
using Message = QPair<QString, int>;

template <class T> T* child(QWidget* w, const char* name)
{
    // Looks a child up by object name, returning null for a null parent. It warns with the name
    // when nothing is found, so a later failure can be traced to the missing widget.
    T* c = w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!c)
        qWarning("no child %s", name);
    return c;
}

void click(QWidget* w, const char* name)
{
    // A missing button leaves only the warning from child; nothing is clicked.
    if (auto* b = child<QAbstractButton>(w, name))
        b->click();
}

// Runs `f` on the next modal window once it is shown (from inside its exec()).
void onModal(const std::function<void(QWidget*)>& f)
{
    // The queued call runs on the first event-loop pass. A modal's exec() runs its own loop, so
    // when a click opens a modal the call fires inside it, with that dialog as the active modal
    // widget. If nothing modal opens, the call fires later with null, or with whatever modal
    // happens to be up, so every caller checks what it receives. Each call arms exactly once.
    QTimer::singleShot(0, [f] { f(QApplication::activeModalWidget()); });
}

void addRole(const QString& code, const QString& name, int flag, const QList<int>& rights)
{
    // Adds one PartList row whose memo is the name followed by 说明, then one PartLimit row for each
    // right. For example, addRole("R1", "仓管员", 0, {203, 301}) writes the role with memo 仓管员说明 and
    // two rights. A failed QVERIFY returns from this helper only.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into PartList (F_Code, F_Name, F_Mem, F_Flag) values (:c, :n, :m, :f)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("m"), name + QStringLiteral("说明")},
            {QStringLiteral("f"), flag}}));
    for (int r : rights)
        QVERIFY(dm().ExecSql(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values (:c, :r)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("r"), QString::number(r)}}));
}

void addOperator(const QString& code, const QString& name, const QString& password, const QString& part, int flag)
{
    // The password is stored in SavePass form. The per-operator rights are fixed: new 1, edit 0,
    // del 1, check 0, set 1, YGedit 0, HPedit 1, KHedit 0, price 1, ckFlag 1. F_depot holds the
    // quoted text 'A', in the same form the depot box shows. editOperatorThroughEditor checks
    // these values as they come back into the editor.
    QVERIFY(dm().ExecSql(
        QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, F_edit, "
                       "F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, F_ckFlag, F_depot) values "
                       "(:c, :n, :p, :part, '白班', :f, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, :dep)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("p"), SavePass(password)},
            {QStringLiteral("part"), part}, {QStringLiteral("f"), flag},
            {QStringLiteral("dep"), QStringLiteral("'A'")}}));
}

QStringList column(QTreeWidget* list, int col)
{
    QStringList out;
    // Reads one column from every top-level row, in display order.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(col);
    return out;
}

void selectCode(QTreeWidget* list, const QString& code)
{
    // Compares column 1, the code column. With several matches the last becomes current; with none
    // the selection is left as it was.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == code)
            list->setCurrentItem(list->topLevelItem(i));
}

QStringList headers(QTreeWidget* list)
{
    QStringList out;
    // Reads the header text of each column, in column order.
    for (int i = 0; i < list->columnCount(); ++i)
        out << list->headerItem()->text(i);
    return out;
}

QStringList tabTitles(QTabWidget* tabs)
{
    QStringList out;
    // Reads each tab's title, in tab order.
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

QString storedPassword(const QString& code)
{
    // Reads the password as stored. editOperatorThroughEditor compares it before and after, to
    // prove that saving with an empty password box writes nothing new.
    return dm().GetSqlStr(
        QStringLiteral("select F_PassWord from OperList where F_Code = :c"), {{QStringLiteral("c"), code}});
}

void shot(QWidget* w, const QString& name)
{
    // Does nothing unless KELMORA_SHOTS is set and a widget is given; otherwise it saves
    // <folder>/<name>.png.
    if (qEnvironmentVariableIsEmpty("KELMORA_SHOTS") || !w)
        return;
    // Item views lay out again a moment after a resize.
    QTest::qWait(150);
    w->grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QLatin1Char('/') + name + QStringLiteral(".png"));
}
} // namespace

class TestOperWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void operatorsWindow_data();
    void operatorsWindow();
    void builtInCannotBeEdited();
    void newOperatorThroughEditor();
    void editOperatorThroughEditor();
    void depotChoiceAndPicker();
    void pickerWithoutDepots();
    void twoEditorsSaveOneCode();
    void roleEditor();
    void deleteFromWindow_data();
    void deleteFromWindow();
    void keysRunTheButtons();
    void changePassword_data();
    void changePassword();
    void loginStopsRemindingOfEmptyPassword();
    void actionsOpenWindows_data();
    void actionsOpenWindows();
    void connectionTest_data();
    void connectionTest();
    void connectionSaveEndsProgram_data();
    void connectionSaveEndsProgram();

private:
    void loginAs(const QString& code);
    std::unique_ptr<TestDatabase> m_db;
};

void TestOperWindows::initTestCase()
{
    // Runs KelmoraApplication::setup on the running QApplication only when screenshots are wanted.
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        KelmoraApplication::setup(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void TestOperWindows::init()
{
    // init runs before every row, so each row gets a fresh database with the seed rows below.
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    QVERIFY(m_db->dataModule().connectFromConfig(m_db->configPath()));
    // R1 is an enabled role holding 203 and 301. R2 has flag 1 and holds 401. Operator 101 (张三) is
    // in R1 with flag 0, and 102 (李四) is in R2 with flag 1.
    addRole(QStringLiteral("R1"), QStringLiteral("仓管员"), 0, {203, 301});
    addRole(QStringLiteral("R2"), QStringLiteral("停用角色"), 1, {401});
    addOperator(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("Abc1"), QStringLiteral("R1"), 0);
    addOperator(QStringLiteral("102"), QStringLiteral("李四"), QStringLiteral("pw"), QStringLiteral("R2"), 1);
    // The depots are replaced by A, B, AB and O'Neil. AB checks that ticking goes by exact name
    // rather than by substring, and O'Neil checks the quoting of a quote.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from t_code where F_type = 'depot'")));
    for (const char* d : {"A", "B", "AB", "O'Neil"})
        QVERIFY(dm().ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'depot')"),
            {{QStringLiteral("n"), QString::fromUtf8(d)}}));
    // Every row starts logged in as 000; a row that needs another operator switches with loginAs.
    loginAs(QStringLiteral("000"));
}

void TestOperWindows::cleanup()
{
    m_db.reset();
    // Clears the login, so the next row does not inherit this row's operator.
    Session::current() = Session();
}

void TestOperWindows::loginAs(const QString& code)
{
    // The session is emptied first, so nothing from an earlier login survives where loadSession
    // leaves a field unset.
    Session::current() = Session();
    QVERIFY(LoginService::loadSession(code, Session::current()));
}

void TestOperWindows::operatorsWindow_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("deleteShown");
    QTest::newRow("administrator") << "000" << true;
    QTest::newRow("other operator") << "101" << false;
}

void TestOperWindows::operatorsWindow()
{
    QFETCH(QString, login);
    QFETCH(bool, deleteShown);
    loginAs(login);
    TFrmOperGl w;
    QCOMPARE(w.windowTitle(), QStringLiteral("操作员管理"));
    // The window is built without a close box in its frame.
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(child<QLabel>(&w, "lblHint")->text(), TFrmOperGl::hintText());
    auto* tabs = child<QTabWidget>(&w, "PageControl1");
    QCOMPARE(tabTitles(tabs), QStringList({QStringLiteral(" 用户列表 "), QStringLiteral(" 角色列表 ")}));
    QCOMPARE(w.currentPage(), TFrmOperGl::OperatorPage);
    auto* opers = child<QTreeWidget>(&w, "lvOperList");
    auto* parts = child<QTreeWidget>(&w, "lvPartList");
    QCOMPARE(headers(opers),
        QStringList({QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("用户名称"), QStringLiteral("角色"),
            QStringLiteral("用户描述")}));
    QCOMPARE(headers(parts),
        QStringList(
            {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("角色名称"), QStringLiteral("角色描述")}));
    // Rows are numbered 1 to 3 in code order: 000, 101, 102.
    QCOMPARE(column(opers, 0), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(column(opers, 1), QStringList({QStringLiteral("000"), QStringLiteral("101"), QStringLiteral("102")}));
    // mid(1) skips the administrator's row, whose role and description are not compared.
    QCOMPARE(column(opers, 3).mid(1), QStringList({QStringLiteral("仓管员"), QStringLiteral("停用角色")}));
    QCOMPARE(column(opers, 4).mid(1), QStringList({QStringLiteral("白班"), QStringLiteral("白班")}));
    QCOMPARE(column(parts, 1), QStringList({QStringLiteral("000"), QStringLiteral("R1"), QStringLiteral("R2")}));
    QCOMPARE(column(parts, 3).mid(1), QStringList({QStringLiteral("仓管员说明"), QStringLiteral("停用角色说明")}));
    // A disabled row carries the second icon.
    QVERIFY(opers->topLevelItem(1)->icon(0).cacheKey() != opers->topLevelItem(2)->icon(0).cacheKey());
    // isVisibleTo checks the button's own visibility without the window being shown. Only the
    // administrator gets 删除.
    QVERIFY(child<QPushButton>(&w, "btnDel")->isVisibleTo(&w) == deleteShown);
    if (deleteShown) {
        w.show();
        shot(&w, QStringLiteral("opergl-operators"));
        w.setCurrentPage(TFrmOperGl::RolePage);
        shot(&w, QStringLiteral("opergl-roles"));
    }
}

void TestOperWindows::builtInCannotBeEdited()
{
    ScriptedMessenger messenger;
    TFrmOperGl w;
    auto* opers = child<QTreeWidget>(&w, "lvOperList");
    // 000 is selected and 编辑 pressed. qWait lets the armed onModal fire with null if no editor
    // opened; the refusal must come as exactly one message, of kind 2.
    selectCode(opers, QStringLiteral("000"));
    bool editorOpened = false;
    onModal([&editorOpened](QWidget* m) {
        if (m) {
            editorOpened = true;
            m->close();
        }
    });
    click(&w, "btnEdit");
    QTest::qWait(10);
    QVERIFY(!editorOpened);
    QCOMPARE(messenger.messages(), QList<Message>({Message(OperatorService::builtInEditText(), 2)}));
}

void TestOperWindows::newOperatorThroughEditor()
{
    ScriptedMessenger messenger;
    TFrmOperGl w;
    w.show();
    QStringList seenRoles;
    bool checked = false;
    // Everything inside the editor is checked from within its exec(), because click(&w, "btnAdd")
    // blocks until the editor closes. A failed check returns from the lambda only, so checked
    // shows that the lambda ran to its end.
    onModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrmLimitGl*>(m);
        if (!e)
            return;
        QCOMPARE(e->windowTitle(), QStringLiteral("用户权限"));
        QCOMPARE(tabTitles(child<QTabWidget>(e, "PageControl1")), QStringList({QStringLiteral(" 操 作 员 ")}));
        QCOMPARE(child<QCheckBox>(e, "cbFlag")->text(), QStringLiteral("用户禁用"));
        QVERIFY(!child<QCheckBox>(e, "cbFlag")->isChecked());
        for (const char* r : {"cbF_new", "cbF_edit", "cbF_del", "cbF_check", "cbF_set", "cbF_YGedit", "cbF_HPedit",
                 "cbF_KHedit", "cbF_price"})
            QVERIFY2(child<QCheckBox>(e, r)->isChecked(), r);
        QVERIFY(child<QRadioButton>(e, "rbCKflag0")->isChecked());
        QVERIFY(!child<QWidget>(e, "cbeDepot")->isVisibleTo(e));
        QVERIFY(child<QLineEdit>(e, "edtCode")->isEnabled());
        QCOMPARE(child<QLineEdit>(e, "edtPassWord")->echoMode(), QLineEdit::Password);
        auto* part = child<QComboBox>(e, "cbbPart");
        for (int i = 0; i < part->count(); ++i)
            seenRoles << part->itemText(i);
        shot(e, QStringLiteral("limitgl-operator"));
        // The code is typed with spaces around it. The later lookups of 105 show that it is stored
        // trimmed.
        child<QLineEdit>(e, "edtCode")->setText(QStringLiteral(" 105 "));
        child<QLineEdit>(e, "edtName")->setText(QStringLiteral("王五"));
        child<QLineEdit>(e, "edtPassWord")->setText(QStringLiteral("w5"));
        part->setCurrentIndex(part->findText(QStringLiteral("仓管员")));
        child<QCheckBox>(e, "cbF_price")->setChecked(false);
        click(e, "btnSave");
        // New use: saved, and the boxes are ready for the next one.
        QVERIFY(e->isVisible());
        QCOMPARE(child<QLineEdit>(e, "edtCode")->text(), QString());
        QVERIFY(child<QCheckBox>(e, "cbF_price")->isChecked());
        QCOMPARE(part->currentIndex(), -1);
        QVERIFY(column(child<QTreeWidget>(&w, "lvOperList"), 1).contains(QStringLiteral("105")));
        checked = true;
        click(e, "btnExit");
    });
    click(&w, "btnAdd");
    QVERIFY(checked);
    QCOMPARE(messenger.count(), 0);
    // The role box offers the enabled 仓管员 but not 停用角色, whose flag is 1.
    QVERIFY(seenRoles.contains(QStringLiteral("仓管员")));
    QVERIFY(!seenRoles.contains(QStringLiteral("停用角色")));
    QCOMPARE(LoginService::check(QStringLiteral("105"), QStringLiteral("w5")), LoginService::Ok);
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_price from OperList where F_Code = '105'")), qint64(0));
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_PartCode from OperList where F_Code = '105'")), QStringLiteral("R1"));
}

void TestOperWindows::editOperatorThroughEditor()
{
    ScriptedMessenger messenger;
    const QString before = storedPassword(QStringLiteral("101"));
    TFrmOperGl w;
    w.show();
    auto* opers = child<QTreeWidget>(&w, "lvOperList");
    selectCode(opers, QStringLiteral("101"));
    int result = -1;
    onModal([&](QWidget* m) {
        auto* e = qobject_cast<TFrmLimitGl*>(m);
        if (!e)
            return;
        // In edit use the code is locked, and the password box is empty with a hint that leaving
        // it empty keeps the password. The other fields show what addOperator wrote: new ticked,
        // edit not, depot option 1, depot 'A'.
        QVERIFY(e->editUse());
        auto* code = child<QLineEdit>(e, "edtCode");
        QCOMPARE(code->text(), QStringLiteral("101"));
        QVERIFY(!code->isEnabled());
        auto* pass = child<QLineEdit>(e, "edtPassWord");
        QCOMPARE(pass->text(), QString());
        QCOMPARE(pass->placeholderText(), TFrmLimitGl::passwordUnchangedHint());
        QCOMPARE(child<QComboBox>(e, "cbbPart")->currentText(), QStringLiteral("仓管员"));
        QCOMPARE(child<QPlainTextEdit>(e, "Mem1")->toPlainText(), QStringLiteral("白班"));
        QVERIFY(child<QCheckBox>(e, "cbF_new")->isChecked());
        QVERIFY(!child<QCheckBox>(e, "cbF_edit")->isChecked());
        QVERIFY(child<QRadioButton>(e, "rbCKflag1")->isChecked());
        QVERIFY(child<QWidget>(e, "cbeDepot")->isVisibleTo(e));
        QCOMPARE(child<QLineEdit>(e, "cbeDepot")->text(), QStringLiteral("'A'"));
        child<QLineEdit>(e, "edtName")->setText(QStringLiteral("张三丰"));
        // Saving an edit closes the editor with Accepted and reports the saved code, 101.
        click(e, "btnSave");
        result = e->result();
        QCOMPARE(e->savedCode(), QStringLiteral("101"));
    });
    click(&w, "btnEdit");
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(messenger.count(), 0);
    // The password box was left empty, so the stored password is byte-for-byte unchanged.
    QCOMPARE(storedPassword(QStringLiteral("101")), before);
    QVERIFY(column(opers, 2).contains(QStringLiteral("张三丰")));
    // An operator of a disabled role still shows it, and keeps it when saved.
    TFrmLimitGl e(TFrmLimitGl::OperatorUse);
    QCOMPARE(e.openOperator(QStringLiteral("102")), OperatorService::Loaded);
    QCOMPARE(child<QComboBox>(&e, "cbbPart")->currentText(), QStringLiteral("停用角色"));
    QVERIFY(e.btnSaveClick());
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_PartCode from OperList where F_Code = '102'")), QStringLiteral("R2"));
}

void TestOperWindows::depotChoiceAndPicker()
{
    ScriptedMessenger messenger;
    TFrmLimitGl e(TFrmLimitGl::OperatorUse);
    e.show();
    auto* depot = child<QLineEdit>(&e, "cbeDepot");
    // Choosing depot option 1 shows the depot box.
    click(&e, "rbCKflag1");
    QVERIFY(depot->isVisible());
    QList<bool> firstTicks;
    onModal([&firstTicks](QWidget* m) {
        auto* p = qobject_cast<TDLGselectDepotSTR*>(m);
        if (!p)
            return;
        QCOMPARE(p->windowTitle(), QStringLiteral("仓库选择 "));
        CheckListBox* list = p->itemList();
        for (int i = 0; i < list->count(); ++i)
            firstTicks << list->isChecked(i);
        // Indices 2 and 3 rely on the picker listing depots in the order they were inserted: A, B,
        // AB, O'Neil.
        list->setChecked(2, true); // AB
        list->setChecked(3, true); // O'Neil
        shot(p, QStringLiteral("selectdepot"));
        click(p, "btnOK");
    });
    click(&e, "btnDepot");
    // With the depot box empty, nothing is ticked on the first opening.
    QCOMPARE(firstTicks, QList<bool>({false, false, false, false}));
    // Each name is put in single quotes, an inner quote is doubled, and the names are joined by
    // commas: AB and O'Neil give 'AB','O''Neil'.
    QCOMPARE(depot->text(), QStringLiteral("'AB','O''Neil'"));
    // Pre-ticked by exact name: neither A nor B, and cancelling keeps the list.
    QList<bool> secondTicks;
    onModal([&secondTicks](QWidget* m) {
        auto* p = qobject_cast<TDLGselectDepotSTR*>(m);
        if (!p)
            return;
        for (int i = 0; i < p->itemList()->count(); ++i)
            secondTicks << p->itemList()->isChecked(i);
        p->itemList()->setChecked(0, true);
        click(p, "btnCancel");
    });
    click(&e, "btnDepot");
    // AB and O'Neil come back ticked, while A and B, though contained in AB, do not. Cancelling
    // throws away the extra tick on A.
    QCOMPARE(secondTicks, QList<bool>({false, false, true, true}));
    QCOMPARE(depot->text(), QStringLiteral("'AB','O''Neil'"));
    // Pressing 确定 without touching anything keeps exactly the same rights.
    onModal([](QWidget* m) {
        if (auto* p = qobject_cast<TDLGselectDepotSTR*>(m))
            click(p, "btnOK");
    });
    click(&e, "btnDepot");
    QCOMPARE(depot->text(), QStringLiteral("'AB','O''Neil'"));
    shot(&e, QStringLiteral("limitgl-depots"));
    // Going back to option 0 hides the depot box and empties it.
    click(&e, "rbCKflag0");
    QVERIFY(!depot->isVisible());
    QCOMPARE(depot->text(), QString());
    QCOMPARE(messenger.count(), 0);
}

void TestOperWindows::pickerWithoutDepots()
{
    QVERIFY(dm().ExecSql(QStringLiteral("delete from t_code where F_type = 'depot'")));
    ScriptedMessenger messenger;
    bool opened = false;
    onModal([&opened](QWidget* m) {
        if (m) {
            opened = true;
            m->close();
        }
    });
    // With no depots at all, pick returns its input unchanged and shows noItemsText (kind 0)
    // without opening the picker.
    QCOMPARE(TDLGselectDepotSTR::pick(nullptr, QStringLiteral("'A'")), QStringLiteral("'A'"));
    QTest::qWait(10);
    QVERIFY(!opened);
    QCOMPARE(messenger.messages(), QList<Message>({Message(TDLGselectDepotSTR::noItemsText(), 0)}));
}

void TestOperWindows::twoEditorsSaveOneCode()
{
    ScriptedMessenger messenger;
    TFrmLimitGl first(TFrmLimitGl::OperatorUse);
    TFrmLimitGl second(TFrmLimitGl::OperatorUse);
    for (TFrmLimitGl* e : {&first, &second}) {
        child<QLineEdit>(e, "edtCode")->setText(QStringLiteral("105"));
        child<QLineEdit>(e, "edtName")->setText(e == &first ? QStringLiteral("甲") : QStringLiteral("乙"));
        auto* part = child<QComboBox>(e, "cbbPart");
        part->setCurrentIndex(part->findText(QStringLiteral("仓管员")));
    }
    // Both editors hold code 105 and neither has saved yet. The first save wins; the second is
    // refused with duplicateCodeText and returns false.
    QVERIFY(first.btnSaveClick());
    QVERIFY(!second.btnSaveClick());
    QCOMPARE(messenger.messages(), QList<Message>({Message(OperatorService::duplicateCodeText(), 0)}));
    // The refused editor keeps what was typed.
    QCOMPARE(child<QLineEdit>(&second, "edtName")->text(), QStringLiteral("乙"));
    // Exactly one row with code 105 exists, and it carries the first editor's name 甲.
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from OperList where F_Code = '105'")), qint64(1));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Name from OperList where F_Code = '105'")), QStringLiteral("甲"));
    // A role that is gone is refused by name, with nothing written.
    child<QLineEdit>(&second, "edtCode")->setText(QStringLiteral("106"));
    // R1 is deleted after the second editor has chosen it. Saving as 106 is then refused with
    // unknownRoleText, and no row is written.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from PartList where F_Code = 'R1'")));
    messenger.clear();
    QVERIFY(!second.btnSaveClick());
    QCOMPARE(messenger.messages(), QList<Message>({Message(OperatorService::unknownRoleText(), 0)}));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from OperList where F_Code = '106'")), qint64(0));
}

void TestOperWindows::roleEditor()
{
    // Rights not offered are not listed.
    QVERIFY(dm().ExecSql(QStringLiteral("update Limits set F_Flag = 0 where F_Code = '111'")));
    ScriptedMessenger messenger;
    TFrmLimitGl e(TFrmLimitGl::RoleUse);
    e.show();
    QCOMPARE(e.windowTitle(), QStringLiteral("角色权限"));
    QCOMPARE(tabTitles(child<QTabWidget>(&e, "PageControl1")),
        QStringList({QStringLiteral(" 角    色 "), QStringLiteral(" 权限设置 ")}));
    QCOMPARE(child<QCheckBox>(&e, "cbFlag")->text(), QStringLiteral("角色禁用"));
    auto* list = child<CheckListBox>(&e, "clbPartLimit");
    QStringList codes;
    for (int i = 0; i < list->count(); ++i)
        codes << list->item(i)->data(Qt::UserRole).toString();
    // The rights list reads each code from Qt::UserRole. It starts at 101 and is sorted as
    // strings.
    QVERIFY(!codes.contains(QStringLiteral("111")));
    QCOMPARE(codes.first(), QStringLiteral("101"));
    QStringList sorted = codes;
    sorted.sort();
    QCOMPARE(codes, sorted);
    click(&e, "btnSelAll");
    // 全选 ticks every listed code, and 清除 unticks them all.
    QCOMPARE(list->checkedData(), codes);
    click(&e, "btnClear");
    QVERIFY(list->checkedData().isEmpty());
    child<QLineEdit>(&e, "edtPartCode")->setText(QStringLiteral("R3"));
    child<QLineEdit>(&e, "edtPartName")->setText(QStringLiteral("会计"));
    list->setChecked(int(codes.indexOf(QStringLiteral("601"))), true);
    list->setChecked(int(codes.indexOf(QStringLiteral("203"))), true);
    child<QTabWidget>(&e, "PageControl1")->setCurrentIndex(1);
    shot(&e, QStringLiteral("limitgl-role"));
    // Ticking 601 and 203 and saving grants the new role R3 exactly those two actions. Afterwards,
    // in new use, the code box and the ticks are cleared.
    QVERIFY(e.btnSaveClick());
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(LoginService::grantedActions(QStringLiteral("R3")), QSet<int>({203, 601}));
    QCOMPARE(child<QLineEdit>(&e, "edtPartCode")->text(), QString());
    QVERIFY(list->checkedData().isEmpty());

    TFrmLimitGl edit(TFrmLimitGl::RoleUse);
    // Opened for edit, R1 has its code locked and shows its rights 203 and 301 ticked.
    QCOMPARE(edit.openRole(QStringLiteral("R1")), OperatorService::Loaded);
    QVERIFY(!child<QLineEdit>(&edit, "edtPartCode")->isEnabled());
    QCOMPARE(child<QLineEdit>(&edit, "edtPartName")->text(), QStringLiteral("仓管员"));
    auto* held = child<CheckListBox>(&edit, "clbPartLimit");
    QCOMPARE(held->checkedData(), QStringList({QStringLiteral("203"), QStringLiteral("301")}));
    // Disabling R1 and saving closes the editor with Accepted. From then on the role grants no
    // actions at all.
    child<QCheckBox>(&edit, "cbFlag")->setChecked(true);
    QVERIFY(edit.btnSaveClick());
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    QVERIFY(LoginService::grantedActions(QStringLiteral("R1")).isEmpty());
}

void TestOperWindows::deleteFromWindow_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("gone");
    // Each row names the page, the code, the scripted answer, the exact question with the row's
    // name in it, and whether the row must disappear.
    QTest::newRow("operator, yes") << int(TFrmOperGl::OperatorPage) << "101" << int(Messenger::Yes)
                                   << "真的要删除当前用户张三吗？" << true;
    QTest::newRow("operator, no") << int(TFrmOperGl::OperatorPage) << "101" << int(Messenger::No)
                                  << "真的要删除当前用户张三吗？" << false;
    QTest::newRow("role, yes") << int(TFrmOperGl::RolePage) << "R1" << int(Messenger::Yes)
                               << "真的要删除当前角色仓管员吗？" << true;
    QTest::newRow("role, no") << int(TFrmOperGl::RolePage) << "R1" << int(Messenger::No)
                              << "真的要删除当前角色仓管员吗？" << false;
}

void TestOperWindows::deleteFromWindow()
{
    QFETCH(int, page);
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, gone);
    ScriptedMessenger messenger;
    // Scripted before the window is built; the single delete question uses up this answer.
    messenger.setNextAnswer(answer);
    TFrmOperGl w;
    w.setCurrentPage(TFrmOperGl::Page(page));
    auto* list = child<QTreeWidget>(&w, page == TFrmOperGl::RolePage ? "lvPartList" : "lvOperList");
    selectCode(list, code);
    click(&w, "btnDel");
    // Exactly one message, of kind 1, carrying the named question.
    QCOMPARE(messenger.messages(), QList<Message>({Message(question, 1)}));
    QCOMPARE(column(list, 1).contains(code), !gone);
    const bool role = page == TFrmOperGl::RolePage;
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from %1 where F_Code = :c")
                                .arg(role ? QStringLiteral("PartList") : QStringLiteral("OperList")),
                 {{QStringLiteral("c"), code}}),
        qint64(gone ? 0 : 1));
    if (role) {
        // The operator list follows: 张三 has no role any more.
        auto* opers = child<QTreeWidget>(&w, "lvOperList");
        // Row 1 is 张三 (101). Deleting R1 empties his role column; answering No leaves it as 仓管员.
        QCOMPARE(opers->topLevelItem(1)->text(3), gone ? QString() : QStringLiteral("仓管员"));
    }
    // The administrator's row is never deleted.
    messenger.clear();
    w.setCurrentPage(TFrmOperGl::OperatorPage);
    selectCode(child<QTreeWidget>(&w, "lvOperList"), QStringLiteral("000"));
    click(&w, "btnDel");
    QCOMPARE(messenger.messages(), QList<Message>({Message(OperatorService::builtInDeleteText(), 2)}));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from OperList where F_Code = '000'")), qint64(1));
}

void TestOperWindows::keysRunTheButtons()
{
    ScriptedMessenger messenger;
    TFrmOperGl w;
    w.show();
    QStringList opened;
    // Window shortcuts act in the active window; a closed editor may leave it inactive.
    auto press = [&w, &opened](QWidget* list, Qt::Key key, Qt::KeyboardModifiers mods) {
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("window not active");
        list->setFocus();
        // Any window the key opens is recorded and closed again.
        onModal([&opened](QWidget* m) {
            if (auto* e = qobject_cast<TFrmLimitGl*>(m)) {
                opened << (e->editUse() ? QStringLiteral("edit ") : QStringLiteral("new "))
                        + (e->use() == TFrmLimitGl::RoleUse ? QStringLiteral("role") : QStringLiteral("operator"));
                // reject() closes the editor without saving. Each opening is recorded as new or
                // edit, followed by role or operator.
                e->reject();
            } else if (m) {
                m->close();
            }
        });
        QTest::keyClick(list, key, mods);
        // If the key opened nothing, this wait lets the armed onModal fire with null.
        QTest::qWait(10);
    };
    auto* opers = child<QTreeWidget>(&w, "lvOperList");
    selectCode(opers, QStringLiteral("101"));
    // Ctrl+A opens a new operator. Ctrl+E, with 101 selected, edits that operator. Ctrl+A on the
    // roles page opens a new role.
    press(opers, Qt::Key_A, Qt::ControlModifier);
    press(opers, Qt::Key_E, Qt::ControlModifier);
    w.setCurrentPage(TFrmOperGl::RolePage);
    auto* roles = child<QTreeWidget>(&w, "lvPartList");
    press(roles, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(opened,
        QStringList({QStringLiteral("new operator"), QStringLiteral("edit operator"), QStringLiteral("new role")}));
    QCOMPARE(messenger.count(), 0);
    // Delete asks before anything goes.
    selectCode(roles, QStringLiteral("R2"));
    // No answer is scripted here. The Delete key must raise exactly the role question, and R2 must
    // still exist afterwards.
    press(roles, Qt::Key_Delete, Qt::NoModifier);
    QCOMPARE(
        messenger.messages(), QList<Message>({Message(TFrmOperGl::deleteRoleQuestion(QStringLiteral("停用角色")), 1)}));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from PartList where F_Code = 'R2'")), qint64(1));
}

void TestOperWindows::changePassword_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("loginWith");
    QTest::addColumn<bool>("boxesEmptied");
    // In the "changed" row, the new password and its repetition differ only by spaces at either
    // end, yet the change succeeds. The login is then checked with the trimmed Neu1. In "wrong
    // old" the old password differs only in case and is refused (kind 2), and the old password
    // still logs in. In "repetition differs" the refusal is kind 0, and both new-password boxes
    // are emptied.
    QTest::newRow("changed") << "Abc1"
                             << "Neu1 "
                             << " Neu1" << Message(OperatorService::passwordChangedText(), 0) << "Neu1" << false;
    QTest::newRow("wrong old") << "abc1"
                               << "Neu1"
                               << "Neu1" << Message(OperatorService::wrongOldPasswordText(), 2) << "Abc1" << false;
    QTest::newRow("repetition differs") << "Abc1"
                                        << "Neu1"
                                        << "Neu2" << Message(OperatorService::newPasswordsDifferText(), 0) << "Abc1"
                                        << true;
}

void TestOperWindows::changePassword()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, repeated);
    QFETCH(Message, message);
    QFETCH(QString, loginWith);
    QFETCH(bool, boxesEmptied);
    loginAs(QStringLiteral("101"));
    ScriptedMessenger messenger;
    TfrmModPass w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("更改密码"));
    QCOMPARE(child<QLabel>(&w, "lblHead")->text(), QStringLiteral("更改登录密码"));
    QCOMPARE(child<QLabel>(&w, "lblOper")->text(), QStringLiteral("当前操作员：张三"));
    QCOMPARE(child<QPushButton>(&w, "btnOk")->text(), QStringLiteral("确定(&O)"));
    QCOMPARE(child<QPushButton>(&w, "btnCancel")->text(), QStringLiteral("取消(&C)"));
    for (const char* b : {"edtOldPass", "edtNewPass", "edtAdjustPass"})
        QCOMPARE(child<QLineEdit>(&w, b)->echoMode(), QLineEdit::Password);
    child<QLineEdit>(&w, "edtOldPass")->setText(oldPass);
    child<QLineEdit>(&w, "edtNewPass")->setText(newPass);
    child<QLineEdit>(&w, "edtAdjustPass")->setText(repeated);
    shot(&w, QStringLiteral("modpass"));
    click(&w, "btnOk");
    QCOMPARE(messenger.messages(), QList<Message>({message}));
    // In all three rows the window is no longer visible after 确定.
    QVERIFY(!w.isVisible());
    QCOMPARE(child<QLineEdit>(&w, "edtNewPass")->text().isEmpty(), boxesEmptied);
    QCOMPARE(child<QLineEdit>(&w, "edtAdjustPass")->text().isEmpty(), boxesEmptied);
    QCOMPARE(LoginService::check(QStringLiteral("101"), loginWith), LoginService::Ok);
}

void TestOperWindows::loginStopsRemindingOfEmptyPassword()
{
    {
        // Built in its own scope so it is destroyed before the password is changed. Its prompt
        // must mention the empty initial password.
        TfrmOperLogin login(TfrmOperLogin::StartupMode);
        QVERIFY(child<QLabel>(&login, "lblPrompt")->text().contains(QStringLiteral("系统初始密码为空")));
    }
    ScriptedMessenger messenger;
    TfrmModPass w;
    QCOMPARE(child<QLabel>(&w, "lblOper")->text(), QStringLiteral("当前操作员：系统管理员"));
    // The old-password box is left untouched; only the new password and its repetition are typed.
    child<QLineEdit>(&w, "edtNewPass")->setText(QStringLiteral("root!"));
    child<QLineEdit>(&w, "edtAdjustPass")->setText(QStringLiteral("root!"));
    click(&w, "btnOk");
    QCOMPARE(messenger.lastText(), OperatorService::passwordChangedText());
    TfrmOperLogin login(TfrmOperLogin::StartupMode);
    // Once a password is set, a fresh startup login no longer mentions it, and 000 logs in with
    // root!.
    QVERIFY(!child<QLabel>(&login, "lblPrompt")->text().contains(QStringLiteral("密码为空")));
    QCOMPARE(LoginService::check(QStringLiteral("000"), QStringLiteral("root!")), LoginService::Ok);
}

void TestOperWindows::actionsOpenWindows_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("window");
    // The column holds the object name the opened modal must carry.
    QTest::newRow("102 password") << 102 << "frmModPass";
    QTest::newRow("103 operators") << 103 << "FrmOperGl";
}

void TestOperWindows::actionsOpenWindows()
{
    QFETCH(int, code);
    QFETCH(QString, window);
    TFrmMain main;
    // Applies the session's rights to the actions. For 000 both actions are enabled.
    main.SetLimits();
    main.show();
    QVERIFY(main.action(code)->isEnabled());
    QString seen;
    onModal([&seen](QWidget* m) {
        if (m) {
            seen = m->objectName();
            m->close();
        }
    });
    // runAction blocks while the modal is up; the armed onModal records its object name and closes
    // it.
    QVERIFY(main.runAction(code));
    QCOMPARE(seen, window);
    // An operator whose role does not hold the right does not get the action.
    loginAs(QStringLiteral("101"));
    main.SetLimits();
    QVERIFY(!main.isActionVisible(code));
}

void TestOperWindows::connectionTest_data()
{
    QTest::addColumn<QString>("database"); // "" = the test's own database
    QTest::addColumn<Message>("message");
    QTest::newRow("this database") << "" << Message(TDlgConnection::testOkText(), 0);
    QTest::newRow("missing file") << "nowhere" << Message(QString(), 3);
    QTest::newRow("not a Kelmora database") << "foreign.db" << Message(QString(), 3);
}

void TestOperWindows::connectionTest()
{
    QFETCH(QString, database);
    QFETCH(Message, message);
    {
        // An SQLite file of some other program.
        const QString foreign = QDir(m_db->dir()).absoluteFilePath(QStringLiteral("foreign.db"));
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        f.setDatabaseName(foreign);
        QVERIFY(f.open());
        QSqlQuery q(f);
        QVERIFY(q.exec(QStringLiteral("create table other (x int)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    ScriptedMessenger messenger;
    TDlgConnection dlg(m_db->configPath());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("连接网络数据"));
    auto* server = child<QRadioButton>(&dlg, "rbServer");
    // Server mode, and the enabled server box, follow the backend the test database runs on.
    QCOMPARE(server->isChecked(), m_db->isPostgres());
    QVERIFY(child<QLineEdit>(&dlg, "edtServer")->isEnabled() == m_db->isPostgres());
    // Rows with a name switch to the embedded file and type it.
    if (!database.isEmpty()) {
        click(&dlg, "rbEmbedded");
        child<QLineEdit>(&dlg, "edtDatabase")->setText(database);
    }
    shot(&dlg, QStringLiteral("connection"));
    // btnTestClick returns true only for the kind-0 row. Every row shows exactly one message; its
    // text is compared only where the row gives one.
    QCOMPARE(dlg.btnTestClick(), message.second == 0);
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastKind(), message.second);
    if (!message.first.isEmpty())
        QCOMPARE(messenger.lastText(), message.first);
    // Blank input is refused before anything is tried.
    messenger.clear();
    // A database name that is only blanks is refused with emptyDatabaseText (kind 2) before any
    // connection is tried.
    child<QLineEdit>(&dlg, "edtDatabase")->setText(QStringLiteral("  "));
    QVERIFY(!dlg.btnTestClick());
    QCOMPARE(messenger.messages(), QList<Message>({Message(TDlgConnection::emptyDatabaseText(), 2)}));
}

void TestOperWindows::connectionSaveEndsProgram_data()
{
    QTest::addColumn<int>("answer"); // to "save although it cannot connect?"
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << int(Messenger::Yes) << true;
    QTest::newRow("not saved") << int(Messenger::No) << false;
}

void TestOperWindows::connectionSaveEndsProgram()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    const QString config = m_db->configPath();
    // Group and others are first given read access, so the final permission check proves that
    // saving takes it away.
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString before = IniFile(config).readString(QStringLiteral("DBconn"), QStringLiteral("Database"));
    ScriptedMessenger messenger;
    // Answers the question about saving although the connection cannot be made.
    messenger.setNextAnswer(answer);
    TFrmMain main;
    main.SetLimits();
    main.show();
    QVERIFY(main.action(112)->isEnabled());
    bool filled = false;
    onModal([&filled](QWidget* m) {
        auto* dlg = qobject_cast<TDlgConnection*>(m);
        if (!dlg)
            return;
        click(dlg, "rbEmbedded");
        child<QLineEdit>(dlg, "edtDatabase")->setText(QStringLiteral("elsewhere"));
        filled = true;
        // When the answer is No the dialog stays open, so it is cancelled to let runAction return.
        click(dlg, "btnSave");
        if (dlg->isVisible())
            click(dlg, "btnCancel");
    });
    QVERIFY(main.runAction(112));
    QVERIFY(filled);
    // Only the first line of the first message is compared with saveAnywayText.
    QCOMPARE(messenger.texts().first().section(QLatin1Char('\n'), 0, 0), TDlgConnection::saveAnywayText());
    const IniFile ini(config);
    QCOMPARE(ini.readString(QStringLiteral("DBconn"), QStringLiteral("Database")),
        saved ? QStringLiteral("elsewhere") : before);
    // The main window is hidden exactly when the settings were saved.
    QCOMPARE(main.isVisible(), !saved);
    if (!saved)
        return;
    QCOMPARE(messenger.lastText(), TDlgConnection::savedText());
    // No exit question: the program simply ends.
    QVERIFY(!messenger.texts().contains(TFrmMain::closeQuestion()));
    // Saving also sets server to (Local) and empties password.
    QCOMPARE(ini.readString(QStringLiteral("DBconn"), QStringLiteral("server")), QStringLiteral("(Local)"));
    QCOMPARE(ini.readString(QStringLiteral("DBconn"), QStringLiteral("password")), QString());
    // No group or other bits may remain on the saved file.
    QCOMPARE(QFile::permissions(config) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    // The program's own file object writes later keys without bringing the old connection back.
    QVERIFY(dm().config()->writeString(QStringLiteral("config"), QStringLiteral("CurOperCode"), QStringLiteral("000")));
    QCOMPARE(
        IniFile(config).readString(QStringLiteral("DBconn"), QStringLiteral("Database")), QStringLiteral("elsewhere"));
}

QTEST_MAIN(TestOperWindows)
#include "tst_operwindows.moc"
