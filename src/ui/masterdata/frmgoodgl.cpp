/*
 * Goods list window on TMasterListBase, with a category tree on the left that narrows the search.
 * The grid stays empty until a search runs. The constructor builds the UI and adds a grid menu
 * action that changes the category of the selected goods. It then loads the tree, columns, saved
 * layout and number formats. listStatement turns the search type, text, selected category and
 * disabled box into GoodsService SQL. Editing opens TFrmGoodEdit with this window as navigator,
 * and the delete hooks check use, ask and remove through GoodsService.
 */
#include "frmgoodgl.h"

#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "categorytreefiller.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "dlgeditgoodtype.h"
#include "frmgoodedit.h"
#include "gridrecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {
MasterListTraits goodGlTraits(const Session& s)
{
    MasterListTraits t;
    t.windowClass = QStringLiteral("TFrmGoodGl");
    t.searchItems = {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("商品规格"),
        QStringLiteral("产    地"), QStringLiteral("备    注")};
    // A blank user caption falls back to a numbered name, so index 0 without a caption lists as
    // 字符项1.
    for (int i = 0; i < 5; ++i)
        t.searchItems << (s.zfCaptions[i].isEmpty() ? QStringLiteral("字符项%1").arg(i + 1) : s.zfCaptions[i]);
    // Index 1 is the goods name item in the list above.
    t.searchItem = 1;
    t.disabledCaption = QStringLiteral("包含已停用");
    t.disabledName = QStringLiteral("CheckBox2");
    t.flagField = QStringLiteral("F_Flag"); // disabled goods
    t.multiSelect = true;
    t.splitSizes = {200, 700};
    t.size = QSize(960, 600);
    return t;
}
} // namespace

TFrmGoodGl::TFrmGoodGl(QWidget* parent)
    : TMasterListBase(goodGlTraits(context().who()), parent)
    , m_categories(QStringLiteral("货品类型"))
{
    setWindowTitle(QStringLiteral("货品资料管理"));
    buildUi();
    setFocusOrder({m_tree, searchType(), searchText(), disabledBox(), grid(), findButton(), m_toggleTree});
    // The shared grid menu gets one extra action after a separator: changing the selected goods'
    // category.
    QMenu* popup = GridServices::installGridMenu(grid(), gridKey());
    popup->addSeparator();
    QAction* n3 = popup->addAction(QStringLiteral("更改当前所选商品类型"), this, &TFrmGoodGl::changeSelectedCategory);
    n3->setObjectName(QStringLiteral("N3"));

    // Showing the window: tree, layout, formats; the grid stays empty until the user searches.
    loadTree();
    grid()->setColumns(GridRecords::designedColumns(gridKey()));
    GridServices::loadLayout(grid(), gridKey());
    applyFormats();
    updateNavigation();
    updateCount();
}

QWidget* TFrmGoodGl::buildLeftPanel()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double-clicking a category runs the search with that category as filter.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TFrmGoodGl::search);
    return m_tree;
}

QWidget* TFrmGoodGl::buildSearchLead()
{
    m_toggleTree = new QToolButton(this);
    m_toggleTree->setObjectName(QStringLiteral("SpeedButton2"));
    m_toggleTree->setText(QStringLiteral("<<"));
    connect(m_toggleTree, &QToolButton::clicked, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        m_toggleTree->setText(m_tree->isVisible() ? QStringLiteral("<<") : QStringLiteral(">>"));
    });
    return m_toggleTree;
}

void TFrmGoodGl::loadTree()
{
    // The tree object is reset before loading, so a failed reload shows an empty tree, not stale
    // categories.
    m_categories = CategoryTree(QStringLiteral("货品类型"));
    (void)m_categories.load(context(), CategoryTree::treeName()); // a failure has been shown; the tree stays empty
    m_items.clear(); // the view deletes its items while refilling
    m_items = CategoryTreeFiller::fill(m_tree, m_categories);
    // Key 0 is the root and gets a drive icon; nodes without children get a file icon and the rest
    // a folder icon.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setIcon(0,
            style()->standardIcon(it.key() == 0                      ? QStyle::SP_DriveHDIcon
                    : m_categories.node(it.key()).children.isEmpty() ? QStyle::SP_FileIcon
                                                                     : QStyle::SP_DirIcon));
    m_tree->setFocus();
}

void TFrmGoodGl::applyFormats()
{
    const Session& s = context().who();
    const SysOptions& o = context().opts();
    for (const char* f : {"F_BegAmount", "F_DeptUp", "F_DeptDown"})
        if (const int c = grid()->columnOf(QString::fromLatin1(f)); c >= 0)
            grid()->setColumnDisplayFormat(c, o.quantityFormat());
    // Price columns are removed, not just hidden, when the session may not see prices; a column
    // absent from the grid is skipped.
    for (const char* f : {"F_EnterPrice", "F_SalePrice"}) {
        const int c = grid()->columnOf(QString::fromLatin1(f));
        if (c < 0)
            continue;
        if (s.maySeePrices())
            grid()->setColumnDisplayFormat(c, o.priceFormat());
        else
            grid()->removeColumn(c);
    }
    GridServices::applyUserFields(grid());
}

GoodsFilter TFrmGoodGl::filter() const
{
    GoodsFilter f;
    f.item = searchType()->currentIndex();
    f.text = searchText()->text();
    const int node = CategoryTreeFiller::nodeOf(m_tree->currentItem());
    // Only a node above 0 narrows the search by category path; the root, key 0, searches all
    // categories.
    f.categoryPath = node > 0 ? m_categories.node(node).path : QString();
    f.includeDisabled = disabledBox()->isChecked();
    return f;
}

bool TFrmGoodGl::listStatement(QString& sql, SqlParams& params) const
{
    // With no tree item current, no statement is built and the list is not queried.
    if (!m_tree->currentItem())
        return false;
    sql = GoodsService::searchSql(filter(), params);
    return true;
}

std::unique_ptr<QDialog> TFrmGoodGl::makeEditor(bool editCurrent)
{
    // This list is the editor's navigator, so the editor can move through its rows and reopen it
    // at the saved code.
    return std::make_unique<TFrmGoodEdit>(editCurrent ? TFrmGoodEdit::Edit : TFrmGoodEdit::NewFromList, this, this);
}

bool TFrmGoodGl::mayDelete(const QSqlRecord& row)
{
    // A good already in use cannot be deleted; the warning is shown and removal stops here.
    if (GoodsService::isUsed(context(), row.value(QStringLiteral("F_Code")).toString())) {
        ShowMess(QStringLiteral("该货品资料已经被使用，不能被删除！"), Messenger::Warning);
        return false;
    }
    return true;
}

QString TFrmGoodGl::deleteQuestion(const QSqlRecord& row) const
{
    return QStringLiteral("真的要删除货品") + row.value(QStringLiteral("F_Name")).toString() + QStringLiteral("吗？");
}

ServiceResult TFrmGoodGl::removeRecord(const QSqlRecord& row)
{
    return GoodsService::remove(
        context(), row.value(QStringLiteral("F_ID")).toLongLong(), row.value(QStringLiteral("F_Code")).toString());
}

// Order: confirm, pick the new category (a blank path cancels), require a selection, collect the
// selected ids, change them, then reopen the list at the current row's code.
void TFrmGoodGl::changeSelectedCategory()
{
    if (ShowMess(QStringLiteral("真的要改变当前所选货品的类型吗？"), Messenger::Question) == Messenger::No)
        return;
    const QString path = TDlgEditGoodType::ask(this);
    if (path.trimmed().isEmpty())
        return;
    const QModelIndexList rows = grid()->view()->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMess(QStringLiteral("请选择需要更改类型的货品资料！"), Messenger::Information);
        return;
    }
    QList<qint64> ids;
    for (const QModelIndex& i : rows)
        ids << recordAt(i.row()).value(QStringLiteral("F_ID")).toLongLong();
    // The code is taken from the current row, which need not be among the selected rows, so the
    // list comes back where the cursor was.
    const QString code = recordAt(currentRow()).value(QStringLiteral("F_Code")).toString();
    if (GoodsService::changeCategory(context(), ids, path) == ServiceResult::Done)
        reopenAt(code);
}

QString TFrmGoodGl::templateName() const
{
    return QStringLiteral("frGoodMan") + context().who().templateSuffix();
}
