/*
 * Builds a dialog that edits one operator or one role and writes it through OperatorService. The
 * constructor builds either the operator page or the two role pages, then resets the boxes to a
 * blank new record. openOperator() and openRole() read a stored record into the boxes, lock its
 * code box and set m_editId, which turns editUse() on. Saving gathers the boxes into an Operator
 * or Role and hands it to the service; on refusal it focuses the box named by the returned Field,
 * and on success it emits saved and then closes in edit use or empties the boxes in new use.
 */
#include "frmlimitgl.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "checklistbox.h"
#include "dlgselectdepotstr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The nine personal rights: box name and caption, in the order of OperatorService::Operator.
struct LimitGlRightBox
{
    const char* name;
    const char* caption;
};
// Index i here is index i in limitGlRight() and m_rights, so a caption, its check box and its
// Operator flag stay paired; every loop in this file over the rights runs 0..8 against these nine
// entries.
const LimitGlRightBox kLimitGlRights[9] = {{"cbF_new", "新  增"}, {"cbF_edit", "修  改"}, {"cbF_del", "删  除"},
    {"cbF_check", "审  核"}, {"cbF_set", "设  置"}, {"cbF_YGedit", "员工编辑"}, {"cbF_HPedit", "货品编辑"},
    {"cbF_KHedit", "客户和供应商编辑"}, {"cbF_price", "显示单价和金额"}};

// The default limit is 50 characters; the password box passes 100 and the depot list 4000.
QLineEdit* limitGlLine(QWidget* parent, const char* name, int maxLength = 50)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

// Maps 0..8 to the matching flag of op in the order of kLimitGlRights; there is no bound check, so
// callers must keep i below 9. Returning a pointer lets openOperator read and saveOperator write
// through the same table.
bool* limitGlRight(OperatorService::Operator& op, int i)
{
    bool* rights[9]
        = {&op.rNew, &op.rEdit, &op.rDel, &op.rCheck, &op.rSet, &op.rYGedit, &op.rHPedit, &op.rKHedit, &op.rPrice};
    return rights[i];
}
} // namespace

TFrmLimitGl::TFrmLimitGl(Use use, QWidget* parent)
    : QDialog(parent)
    , m_use(use)
{
    setObjectName(QStringLiteral("FrmLimitGl"));
    setWindowTitle(use == OperatorUse ? QStringLiteral("用户权限") : QStringLiteral("角色权限"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(hintText(), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #1f4e8c;"));
    layout->addWidget(hint);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    // The pages are built before the bottom row because buildRolePages sets m_rightsLoadFailed,
    // which the save button reads below.
    if (use == OperatorUse)
        buildOperatorPage();
    else
        buildRolePages();

    auto* bottom = new QHBoxLayout;
    cbFlag = new QCheckBox(use == OperatorUse ? QStringLiteral("用户禁用") : QStringLiteral("角色禁用"), this);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));
    bottom->addWidget(cbFlag);
    bottom->addStretch(1);
    auto* btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    auto* btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnExit);
    layout->addLayout(bottom);
    connect(btnSave, &QPushButton::clicked, this, &TFrmLimitGl::btnSaveClick);
    // Without the offered rights the ticked set would be empty, and saving would
    // take every right from the role.
    btnSave->setEnabled(!m_rightsLoadFailed);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Reset runs only after every widget exists, since resetOperator touches cbFlag, cbeDepot and
    // the depot row created above.
    if (use == OperatorUse)
        resetOperator();
    else
        resetRole();
    resize(use == OperatorUse ? 480 : 560, use == OperatorUse ? 500 : 440);
}

void TFrmLimitGl::buildOperatorPage()
{
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tsOper"));
    auto* v = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    edtCode = limitGlLine(page, "edtCode");
    edtName = limitGlLine(page, "edtName");
    edtPassWord = limitGlLine(page, "edtPassWord", 100);
    edtPassWord->setEchoMode(QLineEdit::Password);
    cbbPart = new QComboBox(page);
    cbbPart->setObjectName(QStringLiteral("cbbPart"));
    Mem1 = new QPlainTextEdit(page);
    Mem1->setObjectName(QStringLiteral("Mem1"));
    Mem1->setTabChangesFocus(true);
    Mem1->setMaximumHeight(60);
    const QString captions[5] = {QStringLiteral("用户编号："), QStringLiteral("用户名称："),
        QStringLiteral("初始密码："), QStringLiteral("所属角色："), QStringLiteral("详细描述：")};
    QWidget* boxes[5] = {edtCode, edtName, edtPassWord, cbbPart, Mem1};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(captions[i], page);
        l->setBuddy(boxes[i]);
        // Only the description row (i == 4) puts its label at the top, because the memo box is
        // taller than one line.
        grid->addWidget(l, i, 0, i == 4 ? Qt::AlignTop : Qt::Alignment());
        grid->addWidget(boxes[i], i, 1);
    }
    v->addLayout(grid);

    auto* rights = new QGroupBox(QStringLiteral("操作权限"), page);
    rights->setObjectName(QStringLiteral("gbRights"));
    auto* rg = new QGridLayout(rights);
    // Five boxes go in row 0 and four in row 1; for example i = 7 lands at row 1, column 2.
    for (int i = 0; i < 9; ++i) {
        m_rights[i] = new QCheckBox(QString::fromUtf8(kLimitGlRights[i].caption), rights);
        m_rights[i]->setObjectName(QLatin1String(kLimitGlRights[i].name));
        // The first five in one row, the editing rights and prices in the next.
        if (i < 5)
            rg->addWidget(m_rights[i], 0, i);
        else
            rg->addWidget(m_rights[i], 1, i - 5);
    }
    v->addWidget(rights);

    auto* ck = new QGroupBox(page);
    ck->setObjectName(QStringLiteral("rgCKflag"));
    auto* cl = new QVBoxLayout(ck);
    auto* row = new QHBoxLayout;
    // The ids 0 and 1 given below are the values saveOperator stores in ckFlag and openOperator
    // passes back to setDepotChoice.
    rgCKflag = new QButtonGroup(this);
    const QString choices[2] = {QStringLiteral("全部显示所有仓库"), QStringLiteral("只看自己所属仓库")};
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(choices[i], ck);
        r->setObjectName(QStringLiteral("rbCKflag%1").arg(i));
        rgCKflag->addButton(r, i);
        row->addWidget(r);
    }
    row->addStretch(1);
    cl->addLayout(row);
    m_depotRow = new QWidget(ck);
    m_depotRow->setObjectName(QStringLiteral("pnlDepot"));
    auto* dl = new QHBoxLayout(m_depotRow);
    dl->setContentsMargins(0, 0, 0, 0);
    cbeDepot = limitGlLine(m_depotRow, "cbeDepot", 4000);
    // Filled by the picker only, so the stored list is always one the session reads as meant.
    cbeDepot->setReadOnly(true);
    auto* btnDepot = new QToolButton(m_depotRow);
    btnDepot->setObjectName(QStringLiteral("btnDepot"));
    btnDepot->setText(QStringLiteral("..."));
    dl->addWidget(cbeDepot, 1);
    dl->addWidget(btnDepot);
    cl->addWidget(m_depotRow);
    v->addWidget(ck);
    v->addStretch(1);
    connect(btnDepot, &QToolButton::clicked, this, &TFrmLimitGl::pickDepots);
    // idClicked passes the button id, so the second choice calls setDepotChoice(1), which shows
    // the depot row; the first hides and empties it.
    connect(rgCKflag, &QButtonGroup::idClicked, this, &TFrmLimitGl::setDepotChoice);
    PageControl1->addTab(page, QStringLiteral(" 操 作 员 "));

    // Only the single-line boxes and the role combo are filtered; Mem1 is left out, so Enter there
    // still breaks a line.
    for (QLineEdit* e : {edtCode, edtName, edtPassWord})
        e->installEventFilter(this);
    cbbPart->installEventFilter(this);
}

void TFrmLimitGl::buildRolePages()
{
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("tsPart"));
    auto* grid = new QGridLayout(page);
    edtPartCode = limitGlLine(page, "edtPartCode");
    edtPartName = limitGlLine(page, "edtPartName");
    Mem2 = new QPlainTextEdit(page);
    Mem2->setObjectName(QStringLiteral("Mem2"));
    Mem2->setTabChangesFocus(true);
    const QString captions[3]
        = {QStringLiteral("角色编号："), QStringLiteral("角色名称："), QStringLiteral("详细描述：")};
    QWidget* boxes[3] = {edtPartCode, edtPartName, Mem2};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(captions[i], page);
        l->setBuddy(boxes[i]);
        grid->addWidget(l, i, 0, i == 2 ? Qt::AlignTop : Qt::Alignment());
        grid->addWidget(boxes[i], i, 1);
    }
    // The description row takes the spare height of the page.
    grid->setRowStretch(2, 1);
    PageControl1->addTab(page, QStringLiteral(" 角    色 "));
    edtPartCode->installEventFilter(this);
    edtPartName->installEventFilter(this);

    auto* rights = new QWidget(PageControl1);
    rights->setObjectName(QStringLiteral("tsLimit"));
    auto* rv = new QVBoxLayout(rights);
    clbPartLimit = new CheckListBox(4, rights);
    clbPartLimit->setObjectName(QStringLiteral("clbPartLimit"));
    rv->addWidget(clbPartLimit, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* all = new QPushButton(QStringLiteral("全选"), rights);
    all->setObjectName(QStringLiteral("btnSelAll"));
    all->setAutoDefault(false);
    auto* none = new QPushButton(QStringLiteral("清除"), rights);
    none->setObjectName(QStringLiteral("btnClear"));
    none->setAutoDefault(false);
    row->addWidget(all);
    row->addWidget(none);
    rv->addLayout(row);
    // Both buttons change every item of the rights list at once.
    connect(all, &QPushButton::clicked, this, [this] { clbPartLimit->setAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { clbPartLimit->setAllChecked(false); });
    PageControl1->addTab(rights, QStringLiteral(" 权限设置 "));

    // When the read fails, offered is used as it stands and the list may be empty; the flag kept
    // here blocks the save button and saveRole.
    QList<OperatorService::Right> offered;
    // A failed read has been shown by the data module.
    m_rightsLoadFailed = !OperatorService::offeredRights(AppContext::current(), offered);
    QStringList names, codes;
    // names and codes are filled in step, so item i shows names[i]; openRole later compares each
    // item's Qt::UserRole data with the stored right codes.
    for (const OperatorService::Right& r : offered) {
        names << r.name;
        codes << r.code;
    }
    clbPartLimit->setItems(names, codes);
}

// Refills the role combo and selects keep. If keep is not offered it is appended and selected:
// with offered roles A and B and keep C, the list becomes A, B, C and index 2 is current. An empty
// keep leaves no selection (index -1), as does a keep of only blanks, which is not appended and so
// is not found.
void TFrmLimitGl::fillRoles(const QString& keep)
{
    QStringList names;
    if (!OperatorService::roleNames(AppContext::current(), names))
        names.clear(); // shown by the data module; an operator without a role is refused on saving
    // A stored operator's role is shown even when it is no longer offered (disabled).
    if (!keep.trimmed().isEmpty() && !names.contains(keep))
        names << keep;
    cbbPart->clear();
    cbbPart->addItems(names);
    cbbPart->setCurrentIndex(keep.isEmpty() ? -1 : int(names.indexOf(keep)));
}

// A new operator starts with all nine rights ticked, not disabled, and with the first depot
// choice, which hides and empties the depot list.
void TFrmLimitGl::resetOperator()
{
    for (QLineEdit* e : {edtCode, edtName, edtPassWord, cbeDepot})
        e->clear();
    Mem1->clear();
    fillRoles(QString());
    for (QCheckBox* c : m_rights)
        c->setChecked(true);
    cbFlag->setChecked(false);
    setDepotChoice(0);
    edtCode->setFocus();
}

void TFrmLimitGl::resetRole()
{
    edtPartCode->clear();
    edtPartName->clear();
    Mem2->clear();
    cbFlag->setChecked(false);
    // A new role starts with no right ticked, on its first page.
    clbPartLimit->setAllChecked(false);
    PageControl1->setCurrentIndex(0);
    edtPartCode->setFocus();
}

// Any choice other than 1 is taken as 0: a stored ckFlag of 2, for example, checks the first
// button, clears the list and hides the row. Clearing here keeps a hidden list from being saved.
void TFrmLimitGl::setDepotChoice(int choice)
{
    if (QAbstractButton* b = rgCKflag->button(choice == 1 ? 1 : 0))
        b->setChecked(true);
    if (choice != 1)
        cbeDepot->clear();
    m_depotRow->setVisible(choice == 1);
}

// Disabling the code box keeps the key of a stored record from being changed; the palette gives
// the disabled box its own base and text colours.
void TFrmLimitGl::lockCode(QLineEdit* code)
{
    code->setEnabled(false);
    QPalette pal = code->palette();
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xe8, 0xe8, 0xd8));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x40, 0x40, 0x40));
    code->setPalette(pal);
}

// On any result but Loaded the boxes are left untouched and m_editId stays as it was, so the
// dialog keeps its previous use.
OperatorService::LoadResult TFrmLimitGl::openOperator(const QString& code)
{
    OperatorService::Operator op;
    const OperatorService::LoadResult r = OperatorService::loadOperator(AppContext::current(), code, op);
    if (r != OperatorService::Loaded)
        return r;
    m_editId = op.id;
    edtCode->setText(op.code);
    lockCode(edtCode);
    edtName->setText(op.name);
    // The stored password cannot be shown: an empty box keeps it.
    edtPassWord->clear();
    edtPassWord->setPlaceholderText(passwordUnchangedHint());
    fillRoles(op.roleName);
    Mem1->setPlainText(op.mem);
    cbFlag->setChecked(op.disabled);
    for (int i = 0; i < 9; ++i)
        m_rights[i]->setChecked(*limitGlRight(op, i));
    // setDepotChoice clears the depot box unless ckFlag is 1, so the stored list is written only
    // after it, and only for 1.
    setDepotChoice(op.ckFlag);
    if (op.ckFlag == 1)
        cbeDepot->setText(op.depot);
    edtName->setFocus();
    return r;
}

OperatorService::LoadResult TFrmLimitGl::openRole(const QString& code)
{
    OperatorService::Role role;
    const OperatorService::LoadResult r = OperatorService::loadRole(AppContext::current(), code, role);
    if (r != OperatorService::Loaded)
        return r;
    m_editId = role.id;
    edtPartCode->setText(role.code);
    lockCode(edtPartCode);
    edtPartName->setText(role.name);
    Mem2->setPlainText(role.mem);
    cbFlag->setChecked(role.disabled);
    // Each offered right is ticked when its code is among the role's stored codes; a stored code
    // missing from the offered list has no item and shows nowhere.
    for (int i = 0; i < clbPartLimit->count(); ++i)
        clbPartLimit->setChecked(i, role.rightCodes.contains(clbPartLimit->item(i)->data(Qt::UserRole).toString()));
    edtPartName->setFocus();
    return r;
}

void TFrmLimitGl::pickDepots()
{
    // The picker gets the current list and its result becomes the box text, the only way the
    // read-only box is filled.
    cbeDepot->setText(TDLGselectDepotSTR::pick(this, cbeDepot->text()));
}

bool TFrmLimitGl::btnSaveClick()
{
    // The use fixed at construction picks the save path.
    return m_use == OperatorUse ? saveOperator() : saveRole();
}

// The boxes are passed as typed; the service decides what is valid and names the offending box in
// bad. In edit use an empty password box keeps the stored one, as openOperator notes.
bool TFrmLimitGl::saveOperator()
{
    OperatorService::Operator op;
    op.id = m_editId;
    op.code = edtCode->text();
    op.name = edtName->text();
    op.password = edtPassWord->text();
    op.roleName = cbbPart->currentText();
    op.mem = Mem1->toPlainText();
    op.disabled = cbFlag->isChecked();
    for (int i = 0; i < 9; ++i)
        *limitGlRight(op, i) = m_rights[i]->isChecked();
    // Any id other than 1, including -1 when no button is checked, is saved as 0.
    op.ckFlag = rgCKflag->checkedId() == 1 ? 1 : 0;
    op.depot = cbeDepot->text();
    // bad starts as NoField, so a refusal that names no box leaves the focus where it is.
    OperatorService::Field bad = OperatorService::NoField;
    if (OperatorService::saveOperator(AppContext::current(), op, &bad) != ServiceResult::Done) {
        switch (bad) {
        case OperatorService::CodeField:
            edtCode->setFocus();
            break;
        case OperatorService::RoleField:
            cbbPart->setFocus();
            break;
        case OperatorService::DepotField:
            cbeDepot->setFocus();
            break;
        default:
            break;
        }
        return false;
    }
    const QString code = op.code.trimmed();
    // In edit use the trimmed code is kept for savedCode() before the signal and the dialog is
    // accepted; in new use the boxes are emptied first, so a listener of saved already sees a
    // blank dialog.
    if (editUse()) {
        m_savedCode = code;
        emit saved(code);
        accept();
    } else {
        resetOperator();
        emit saved(code);
    }
    return true;
}

bool TFrmLimitGl::saveRole()
{
    OperatorService::Role role;
    role.id = m_editId;
    role.code = edtPartCode->text();
    role.name = edtPartName->text();
    role.mem = Mem2->toPlainText();
    role.disabled = cbFlag->isChecked();
    // This check comes before the service call, so nothing is written while the list does not
    // reflect the stored rights; no message is shown here.
    if (m_rightsLoadFailed)
        return false; // the ticks do not show the role's rights
    role.rightCodes = clbPartLimit->checkedData();
    OperatorService::Field bad = OperatorService::NoField;
    if (OperatorService::saveRole(AppContext::current(), role, &bad) != ServiceResult::Done) {
        // The code and name boxes live on the first page, so it is brought forward before one of
        // them takes focus.
        PageControl1->setCurrentIndex(0);
        if (bad == OperatorService::CodeField)
            edtPartCode->setFocus();
        else if (bad == OperatorService::NameField)
            edtPartName->setFocus();
        return false;
    }
    const QString code = role.code.trimmed();
    if (editUse()) {
        m_savedCode = code;
        emit saved(code);
        accept();
    } else {
        resetRole();
        emit saved(code);
    }
    return true;
}

// Return and keypad Enter are both caught in the filtered boxes; returning true consumes the key,
// so it never reaches the dialog itself.
bool TFrmLimitGl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves to the next box.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
