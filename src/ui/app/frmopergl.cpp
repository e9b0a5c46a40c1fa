/*
 * Operators and roles are managed in this dialog, on two tabs of read-only lists. Each row carries
 * its 1-based position, then the code, name and description columns, and disabled rows get a
 * greyed icon. The buttons, Ctrl+A and Ctrl+E, the shared context menu and double-clicks all lead
 * to btnAddClick, btnEditClick or btnDelClick, which act on the list of the visible tab. Add and
 * edit run a TFrmLimitGl modally in operator or role mode, and its saved signal refills both
 * lists. Refilling keeps the selection on the same code. Deleting is for administrators only: the
 * button is hidden, the Delete shortcut and menu item are not created, and btnDelClick checks the
 * role again.
 */
#include "frmopergl.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/operatorservice.h"
#include "app/session.h"
#include "appicons.h"
#include "dispformpos.h"
#include "frmlimitgl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column of the operator's or role's code in both lists.
constexpr int kOperGlCodeColumn = 1;
// The name column supplies the name shown in the delete confirmation.
constexpr int kOperGlNameColumn = 2;

// Each list is flat and selects whole rows one at a time with no in-place editing. Its context
// menu is custom so that the dialog's pmList can be popped up over it.
QTreeWidget* operGlList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setAlternatingRowColors(true);
    list->header()->setStretchLastSection(true);
    return list;
}

// The first icon for an active row, the second (greyed) for a disabled one.
QIcon operGlIcon(const QString& name, bool disabled)
{
    const QIcon icon = AppIcons::icon(name);
    // The disabled-mode pixmap is taken at 24x24 and wrapped in a new QIcon, so the row looks grey
    // in every state, not only when the view is disabled.
    return disabled ? QIcon(icon.pixmap(QSize(24, 24), QIcon::Disabled)) : icon;
}

void operGlAddRow(QTreeWidget* list, const QStringList& values, const QString& iconName, bool disabled)
{
    // The count is read before the new item joins the list, so the first row is numbered "1" and
    // the third "3".
    auto* item = new QTreeWidgetItem(list, QStringList {QString::number(list->topLevelItemCount() + 1)} + values);
    item->setIcon(0, operGlIcon(iconName, disabled));
}

// The row whose code equals the given one is selected; without a match the first row is selected,
// and an empty list is left with no current row.
void operGlKeepSelection(QTreeWidget* list, const QString& code)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(kOperGlCodeColumn) == code) {
            list->setCurrentItem(list->topLevelItem(i));
            return;
        }
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}
} // namespace

TFrmOperGl::TFrmOperGl(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmOperGl"));
    setWindowTitle(QStringLiteral("操作员管理"));
    // No system buttons: "关闭" closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(hintText(), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #1f4e8c;"));
    layout->addWidget(hint);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lvOperList = operGlList(PageControl1, "lvOperList",
        {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("用户名称"), QStringLiteral("角色"),
            QStringLiteral("用户描述")});
    lvPartList = operGlList(PageControl1, "lvPartList",
        {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("角色名称"), QStringLiteral("角色描述")});
    // Both lists share the widths of the position, code and name columns.
    for (QTreeWidget* list : {lvOperList, lvPartList}) {
        list->setColumnWidth(0, 56);
        list->setColumnWidth(1, 80);
        list->setColumnWidth(2, 120);
    }
    lvOperList->setColumnWidth(3, 110);
    PageControl1->addTab(lvOperList, QStringLiteral(" 用户列表 "));
    PageControl1->addTab(lvPartList, QStringLiteral(" 角色列表 "));
    layout->addWidget(PageControl1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("新增"));
    btnEdit = button("btnEdit", QStringLiteral("修改"));
    btnDel = button("btnDel", QStringLiteral("删除"));
    QPushButton* btnClose = button("btnClose", QStringLiteral("关闭"));
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &TFrmOperGl::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFrmOperGl::btnEditClick);
    connect(btnDel, &QPushButton::clicked, this, &TFrmOperGl::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The administrator check is made once here, so the delete button, shortcut and menu item
    // follow the role that was active when the dialog was built.
    const bool admin = AppContext::current().who().isAdmin();
    btnDel->setVisible(admin);
    auto* scAdd = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    connect(scAdd, &QShortcut::activated, this, &TFrmOperGl::btnAddClick);
    auto* scEdit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(scEdit, &QShortcut::activated, this, &TFrmOperGl::btnEditClick);
    if (admin) {
        auto* scDel = new QShortcut(QKeySequence(Qt::Key_Delete), this);
        connect(scDel, &QShortcut::activated, this, &TFrmOperGl::btnDelClick);
    }

    pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pmList"));
    pmList->addAction(QStringLiteral("新增"), this, &TFrmOperGl::btnAddClick)->setObjectName(QStringLiteral("miAdd"));
    pmList->addAction(QStringLiteral("修改"), this, &TFrmOperGl::btnEditClick)->setObjectName(QStringLiteral("miEdit"));
    if (admin)
        pmList->addAction(QStringLiteral("删除"), this, &TFrmOperGl::btnDelClick)
            ->setObjectName(QStringLiteral("miDel"));
    // The menu position arrives in viewport coordinates and is mapped to global ones before the
    // shared menu pops up.
    for (QTreeWidget* list : {lvOperList, lvPartList}) {
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& pos) { pmList->popup(list->viewport()->mapToGlobal(pos)); });
        connect(list, &QTreeWidget::itemDoubleClicked, this, &TFrmOperGl::btnEditClick);
    }

    // Both lists are filled before the operator tab is made current.
    refresh();
    setCurrentPage(OperatorPage);
    setFixedSize(620, 420);
}

TFrmOperGl::Page TFrmOperGl::currentPage() const
{
    // Tab index 1 is the role list; any other index counts as the operator page.
    return PageControl1->currentIndex() == 1 ? RolePage : OperatorPage;
}

void TFrmOperGl::setCurrentPage(Page page)
{
    PageControl1->setCurrentIndex(page == RolePage ? 1 : 0);
}

void TFrmOperGl::refresh()
{
    fillOperators();
    fillRoles();
}

void TFrmOperGl::fillOperators()
{
    // The current code is remembered before clearing. When the service call fails the method
    // returns before clear(), so the old rows stay.
    const QTreeWidgetItem* cur = lvOperList->currentItem();
    const QString keep = cur ? cur->text(kOperGlCodeColumn) : QString();
    QList<OperatorService::OperatorRow> rows;
    if (!OperatorService::operators(AppContext::current(), rows))
        return;
    lvOperList->clear();
    for (const OperatorService::OperatorRow& r : rows)
        operGlAddRow(lvOperList, {r.code, r.name, r.roleName, r.mem}, QStringLiteral("user-info"), r.disabled);
    operGlKeepSelection(lvOperList, keep);
}

void TFrmOperGl::fillRoles()
{
    const QTreeWidgetItem* cur = lvPartList->currentItem();
    const QString keep = cur ? cur->text(kOperGlCodeColumn) : QString();
    QList<OperatorService::RoleRow> rows;
    if (!OperatorService::roles(AppContext::current(), rows))
        return;
    lvPartList->clear();
    for (const OperatorService::RoleRow& r : rows)
        operGlAddRow(lvPartList, {r.code, r.name, r.mem}, QStringLiteral("system-users"), r.disabled);
    operGlKeepSelection(lvPartList, keep);
}

QTreeWidget* TFrmOperGl::currentList() const
{
    return currentPage() == RolePage ? lvPartList : lvOperList;
}

void TFrmOperGl::runEditor(TFrmLimitGl* editor)
{
    // A save in the editor refills both lists, because an operator's role name and a role's list
    // share data.
    connect(editor, &TFrmLimitGl::saved, this, &TFrmOperGl::refresh);
    DispFormPos(editor, 1);
    editor->exec();
}

void TFrmOperGl::btnAddClick()
{
    // The editor lives on the stack and exists only for the length of exec().
    TFrmLimitGl editor(currentPage() == RolePage ? TFrmLimitGl::RoleUse : TFrmLimitGl::OperatorUse, this);
    runEditor(&editor);
}

void TFrmOperGl::btnEditClick()
{
    const QTreeWidgetItem* item = currentList()->currentItem();
    // With no current row in the visible list, an error message is shown and no editor opens.
    if (!item) {
        ShowMess(selectRowText(), Messenger::Error);
        return;
    }
    const QString code = item->text(kOperGlCodeColumn);
    const bool roles = currentPage() == RolePage;
    // Built-in operators cannot be edited here; roles have no such check.
    if (!roles && OperatorService::isBuiltIn(code)) {
        ShowMess(OperatorService::builtInEditText(), Messenger::Warning);
        return;
    }
    TFrmLimitGl editor(roles ? TFrmLimitGl::RoleUse : TFrmLimitGl::OperatorUse, this);
    const OperatorService::LoadResult r = roles ? editor.openRole(code) : editor.openOperator(code);
    if (r == OperatorService::NotFound) {
        // Deleted from another workstation since the list was filled.
        refresh();
        ShowMess(rowGoneText(), Messenger::Warning);
        return;
    }
    // Any result other than Loaded or NotFound leaves without opening the editor.
    if (r != OperatorService::Loaded)
        return;
    runEditor(&editor);
}

void TFrmOperGl::btnDelClick()
{
    // The administrator check is repeated because the slot is public and can be reached without
    // the hidden button.
    if (!AppContext::current().who().isAdmin())
        return;
    const QTreeWidgetItem* item = currentList()->currentItem();
    if (!item)
        return;
    const QString code = item->text(kOperGlCodeColumn);
    const QString name = item->text(kOperGlNameColumn);
    if (currentPage() == OperatorPage) {
        if (OperatorService::isBuiltIn(code)) {
            ShowMess(OperatorService::builtInDeleteText(), Messenger::Warning);
            return;
        }
        // Only the No answer cancels; any other answer goes on to delete.
        if (ShowMess(deleteOperatorQuestion(name), Messenger::Question) == Messenger::No)
            return;
        // A deleted operator changes only the operator list, so only that list is refilled, and
        // only when the delete succeeded.
        if (OperatorService::deleteOperator(AppContext::current(), code))
            fillOperators();
        return;
    }
    if (ShowMess(deleteRoleQuestion(name), Messenger::Question) == Messenger::No)
        return;
    // The role's operators lose it: both lists change.
    if (OperatorService::deleteRole(AppContext::current(), code))
        refresh();
}
