/*
 * A dialog for the goods category tree that runs either as maintenance (add a sibling, add a
 * child, rename, delete) or as a picker that returns the chosen node's path. The tree is loaded
 * into m_categories and filled into the QTreeWidget by CategoryTreeFiller, which returns m_items
 * mapping node index to item; index 0 is the root. Edits go through CategoryService with
 * m_categories, and afterwards only the affected items are patched rather than the whole tree
 * reloaded. The static pickCategory and showMaintenance create the dialog, set its mode and run it
 * modally.
 */
#include "frmtreecodeman.h"

#include "app/appcontext.h"
#include "app/dispformpos.h"
#include "app/messenger.h"
#include "categorytreefiller.h"
#include "dlgentercaption.h"
#include "masterdata/categoryservice.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmTreeCodeMan::TFrmTreeCodeMan(QWidget* parent)
    : QDialog(parent)
    , m_categories(QStringLiteral("商品类型"))
    , m_tree(new QTreeWidget(this))
    , m_panel4(new QWidget(this))
{
    setObjectName(QStringLiteral("TFrmTreeCodeMan"));
    resize(420, 520);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers); // in-place editing is refused
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets Enter in the tree confirm a pick before the dialog sees the key.
    m_tree->installEventFilter(this);

    m_acAdd = new QAction(QStringLiteral("添加同类(&A)"), this);
    m_acAdd->setObjectName(QStringLiteral("acAdd"));
    m_acAddChild = new QAction(QStringLiteral("添加子类(&C)"), this);
    m_acAddChild->setObjectName(QStringLiteral("acAddChild"));
    m_acEdit = new QAction(QStringLiteral("修    改"), this);
    m_acEdit->setObjectName(QStringLiteral("acEdit"));
    m_acEdit->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    m_acDelete = new QAction(QStringLiteral("删除(包含子类)"), this);
    m_acDelete->setObjectName(QStringLiteral("acDelete"));
    m_acDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // With this context and the actions added to the dialog, Ctrl+S and Delete work wherever the
    // focus is inside the dialog.
    for (QAction* a : {m_acAdd, m_acAddChild, m_acEdit, m_acDelete}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(m_acAdd, &QAction::triggered, this, &TFrmTreeCodeMan::acAddExecute);
    connect(m_acAddChild, &QAction::triggered, this, &TFrmTreeCodeMan::acAddChildExecute);
    connect(m_acEdit, &QAction::triggered, this, &TFrmTreeCodeMan::acEditExecute);
    connect(m_acDelete, &QAction::triggered, this, &TFrmTreeCodeMan::acDeleteExecute);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(m_acAdd);
    bar->addAction(m_acAddChild);
    bar->addAction(m_acEdit);
    bar->addSeparator();
    bar->addAction(m_acDelete);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(m_acAdd);
    menu->addAction(m_acAddChild);
    menu->addAction(m_acEdit);
    menu->addSeparator();
    menu->addAction(m_acDelete);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
        [this, menu](const QPoint& pos) { menu->popup(m_tree->viewport()->mapToGlobal(pos)); });

    auto* hint = new QLabel(
        QStringLiteral("    增加节点，需先选中左边框里的节点成灰色，然后才能选择增加同级节点或子节点"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: red;"));

    m_panel4->setObjectName(QStringLiteral("Panel4"));
    auto* ok = new QPushButton(QStringLiteral("确定"), m_panel4);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), m_panel4);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { confirm(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* panelLayout = new QHBoxLayout(m_panel4);
    panelLayout->addStretch();
    panelLayout->addWidget(ok);
    panelLayout->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(hint);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_panel4);

    // In picking mode a double-click confirms like OK, so the root is refused with a message. In
    // maintenance mode only leaf nodes open the rename prompt. The root and items with no node are
    // ignored.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int n = nodeOf(item);
        if (n <= 0)
            return;
        if (m_mode == Picking)
            confirm(false);
        else if (m_categories.node(n).children.isEmpty())
            acEditExecute();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateIcons(); });
    // setMode loads the tree, so the database is already read during construction.
    setMode(Maintenance);
}

void TFrmTreeCodeMan::setMode(Mode mode)
{
    m_mode = mode;
    setWindowTitle(QStringLiteral("商品类型资料"));
    // The OK/cancel panel is only shown when picking.
    m_panel4->setVisible(mode == Picking);
    loadTree();
}

void TFrmTreeCodeMan::loadTree()
{
    m_categories = CategoryTree(QStringLiteral("商品类型"));
    m_categories.load(AppContext::current(), CategoryTree::treeName());
    m_items.clear(); // the view deletes its items while refilling
    // CategoryTreeFiller::fill rebuilds every item and returns the new index-to-item map.
    m_items = CategoryTreeFiller::fill(m_tree, m_categories);
    updateIcons();
}

QTreeWidgetItem* TFrmTreeCodeMan::addItem(int nodeIndex)
{
    return CategoryTreeFiller::addItem(m_items, m_tree, m_categories, nodeIndex);
}

void TFrmTreeCodeMan::refreshItem(int nodeIndex)
{
    if (QTreeWidgetItem* item = m_items.value(nodeIndex)) {
        item->setText(0, m_categories.node(nodeIndex).name);
        // The tooltip is the node's code, a space and its path.
        item->setToolTip(0, m_categories.node(nodeIndex).code + QLatin1Char(' ') + m_categories.node(nodeIndex).path);
    }
}

// Called whenever the current item changes and after each edit. Example: a level-1 node with
// children keeps the folder icon even when current, the root always has the drive icon, and any
// other current node gets the open-folder icon.
void TFrmTreeCodeMan::updateIcons()
{
    // Root, level-1 with children, other, selected (the tree image list).
    const QIcon icons[] = {style()->standardIcon(QStyle::SP_DriveHDIcon), style()->standardIcon(QStyle::SP_DirIcon),
        style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirOpenIcon)};
    QTreeWidgetItem* current = m_tree->currentItem();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const int n = it.key();
        const bool parentAtLevel1 = m_categories.level(n) == 1 && !m_categories.node(n).children.isEmpty();
        int image = n == 0 ? 0 : (parentAtLevel1 ? 1 : 2);
        if (it.value() == current && n != 0 && !parentAtLevel1)
            image = 3;
        it.value()->setIcon(0, icons[image]);
    }
}

int TFrmTreeCodeMan::nodeOf(QTreeWidgetItem* item) const
{
    return CategoryTreeFiller::nodeOf(item);
}

int TFrmTreeCodeMan::selectedNode() const
{
    return nodeOf(m_tree->currentItem());
}

void TFrmTreeCodeMan::preselect(const QString& path)
{
    // Each node findPath returns is expanded along with its ancestors and made current, so the
    // last one ends up selected. Each of these nodes is expected to have an item in m_items.
    for (int n : m_categories.findPath(path)) {
        QTreeWidgetItem* item = m_items.value(n);
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        item->setExpanded(true);
        m_tree->setCurrentItem(item);
    }
}

QString TFrmTreeCodeMan::pick(const QString& path)
{
    // m_confirmed is set only by confirm, so closing or cancelling returns the path passed in.
    m_result = path;
    m_confirmed = false;
    preselect(path);
    exec();
    return m_confirmed ? m_result : path;
}

QString TFrmTreeCodeMan::pickCategory(QWidget* parent, const QString& path)
{
    TFrmTreeCodeMan w(parent);
    w.setMode(Picking);
    DispFormPos(&w, 1);
    return w.pick(path);
}

void TFrmTreeCodeMan::showMaintenance(QWidget* mainWindow)
{
    TFrmTreeCodeMan w(mainWindow);
    w.setMode(Maintenance);
    if (mainWindow)
        w.move(mainWindow->geometry().center() - QPoint(w.width() / 2, w.height() / 2));
    w.exec();
}

void TFrmTreeCodeMan::confirm(bool fromEnter)
{
    const int n = selectedNode();
    // No current item: nothing happens.
    if (n < 0)
        return;
    // The root is refused from OK and double-click, but Enter (fromEnter) accepts it and returns
    // the root's path.
    if (n == 0 && !fromEnter) {
        ShowMess(QStringLiteral("不能选择根节点！"), Messenger::Information);
        return;
    }
    m_result = m_categories.node(n).path;
    m_confirmed = true;
    accept();
}

void TFrmTreeCodeMan::acAddExecute()
{
    const int sel = selectedNode();
    if (sel < 0)
        return;
    // The root cannot have siblings, only children.
    if (sel == 0) {
        ShowMess(QStringLiteral("不能增加根节点的同类节点，该节点只能增加子节点！"), Messenger::Information);
        return;
    }
    const CategoryNode& n = m_categories.node(sel);
    const QString name = TDLGenterCaption::ask(
        this, QStringLiteral("添加 ") + n.code + QLatin1Char(' ') + n.name + QStringLiteral(" 同类"));
    // A blank or whitespace-only name cancels; otherwise the name is passed on untrimmed.
    if (name.trimmed().isEmpty())
        return;
    // The service returns the new node's index, which is greater than 0 on success; false asks for
    // a sibling of sel, true for a child.
    const int added = CategoryService::add(AppContext::current(), m_categories, sel, false, name);
    if (added > 0) {
        m_tree->setCurrentItem(addItem(added));
        updateIcons();
    }
}

void TFrmTreeCodeMan::acAddChildExecute()
{
    const int sel = selectedNode();
    if (sel < 0)
        return;
    const CategoryNode& n = m_categories.node(sel);
    const QString name = TDLGenterCaption::ask(
        this, QStringLiteral("添加 ") + n.code + QLatin1Char(' ') + n.name + QStringLiteral(" 子类"));
    if (name.trimmed().isEmpty())
        return;
    const int added = CategoryService::add(AppContext::current(), m_categories, sel, true, name);
    if (added > 0) {
        // The parent is expanded so that the new child is visible when it becomes current.
        m_items.value(sel)->setExpanded(true);
        m_tree->setCurrentItem(addItem(added));
        updateIcons();
    }
}

void TFrmTreeCodeMan::acEditExecute()
{
    const int sel = selectedNode();
    // The root is not renamed.
    if (sel <= 0)
        return;
    const CategoryNode& n = m_categories.node(sel);
    const QString name = TDLGenterCaption::ask(
        this, QStringLiteral("修改类别 ") + n.code + QLatin1Char(' ') + n.name + QStringLiteral(" 子类"), n.name);
    if (name.trimmed().isEmpty())
        return;
    if (CategoryService::rename(AppContext::current(), m_categories, sel, name) == CategoryService::Renamed)
        refreshItem(sel);
}

void TFrmTreeCodeMan::acDeleteExecute()
{
    const int sel = selectedNode();
    // Only a missing selection is refused here; the root is passed to CategoryService::remove like
    // any other node.
    if (sel < 0)
        return;
    QTreeWidgetItem* item = m_items.value(sel);
    if (!CategoryService::remove(AppContext::current(), m_categories, sel))
        return;
    // Every node the service marked removed, descendants included, is dropped from m_items.
    // Deleting the item also deletes its child items, and updateIcons must not then reach those
    // deleted items through the map.
    QList<int> gone;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (m_categories.node(it.key()).removed)
            gone << it.key();
    for (int g : gone)
        m_items.remove(g);
    delete item;
    updateIcons();
}

bool TFrmTreeCodeMan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Outside picking mode, Enter in the tree is left to the normal handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_mode == Picking) {
            confirm(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmTreeCodeMan::keyPressEvent(QKeyEvent* event)
{
    // Escape always rejects, so a pick returns the original path.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter confirms only from the tree (picking mode); the default button must not.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
