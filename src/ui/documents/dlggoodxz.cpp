/*
 * Runs the goods picker dialog. The operator narrows goods by a category node and by code, name
 * and spec filters, sees the current good's stock per depot, and hands chosen goods to a
 * GoodPickerTarget. start() calls prepare(), which clears the chosen marks and applies the columns
 * and the tree once, then runs exec(). The first goods query after that starts the stock build on
 * the TaskRunner. Every query, cursor move and finished build ends in refreshStock(), which fills
 * the stock grid from memory once m_stockComplete is set, and otherwise from a per-good database
 * cursor. Choosing marks goods, queries again so they leave the list, and puts the cursor on the
 * good that followed.
 */
#include "dlggoodxz.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/taskrunner.h"
#include "data/datagrid.h"
#include "data/gridlayout.h"
#include "data/gridmodel.h"
#include "data/gridservices.h"
#include "documents/entrykinds.h"
#include "documents/entrylinefields.h"
#include "documents/pickerservice.h"
#include "entryhooks.h"
#include "goodpickertarget.h"
#include "masterdata/categorytree.h"
#include "masterdata/goodsservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDlgGoodXz::TDlgGoodXz(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TDlgGoodXz"));
    setWindowTitle(QStringLiteral("货品选择"));
    buildUi();
}

TDlgGoodXz::~TDlgGoodXz() = default;

void TDlgGoodXz::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtSpec = new QLineEdit(this);
    edtSpec->setObjectName(QStringLiteral("edtSpec"));
    m_btnQuery = new QPushButton(QStringLiteral("查询"), this);
    m_btnQuery->setObjectName(QStringLiteral("btnQuery"));
    // Every push button has autoDefault turned off, so Enter in a filter field presses no button
    // and neither accepts nor closes the dialog.
    m_btnQuery->setAutoDefault(false);
    m_btnTree = new QToolButton(this);
    m_btnTree->setObjectName(QStringLiteral("btnTree"));
    // "<<" means the tree is shown; the lambda connected below swaps it with ">>" when the tree is
    // hidden.
    m_btnTree->setText(QStringLiteral("<<"));
    top->addWidget(new QLabel(QStringLiteral("货品编码："), this));
    top->addWidget(edtCode);
    top->addWidget(new QLabel(QStringLiteral("货品名称："), this));
    top->addWidget(edtName);
    top->addWidget(new QLabel(QStringLiteral("货品规格："), this));
    top->addWidget(edtSpec);
    top->addWidget(m_btnQuery);
    top->addStretch(1);
    top->addWidget(m_btnTree);
    root->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    tvTree = new QTreeWidget(split);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    auto* right = new QWidget(split);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    m_goodsGrid = new DataGrid(right);
    m_goodsGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_goodsGrid->setRowSelect(true);
    m_goodsGrid->setEditable(false);
    // The list is ordered by the database (the order survives a new query); the title only asks for it.
    m_goodsGrid->setSortOnTitleClick(false);
    m_goodsGrid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The goods list has no footer; the stock grid keeps its footer for the caption and sums set
    // in refreshStock().
    m_goodsGrid->footerView()->hide();
    // Each move of the current row shows the new good's stock and moves the floating select button
    // onto that row.
    connect(m_goodsGrid, &DataGrid::currentRowChanged, this, [this] {
        refreshStock();
        placeSelectButton();
    });
    m_stockGrid = new DataGrid(right);
    m_stockGrid->setObjectName(QStringLiteral("DBGridEh2"));
    m_stockGrid->setRowSelect(true);
    m_stockGrid->setEditable(false);
    m_stockGrid->setSortOnTitleClick(false);
    m_stockGrid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The stock grid is capped at 160 pixels of rows plus its footer, so the goods list takes the
    // rest of the height.
    m_stockGrid->setMaximumHeight(160 + m_stockGrid->footerView()->height());
    m_progress = new QProgressBar(right);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_btnCancel = new QToolButton(right);
    m_btnCancel->setObjectName(QStringLiteral("tbCancel"));
    m_btnCancel->setText(QStringLiteral("取消"));
    auto* busy = new QHBoxLayout;
    busy->addWidget(m_progress, 1);
    busy->addWidget(m_btnCancel);
    rv->addWidget(m_goodsGrid, 1);
    rv->addWidget(m_stockGrid);
    rv->addLayout(busy);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The tree starts 180 wide and the grids 620; with stretch factors 0 and 1, only the right
    // pane grows with the dialog.
    split->setSizes({180, 620});
    root->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    m_lblCount = new QLabel(countText(0), this);
    m_lblCount->setObjectName(QStringLiteral("lblCount"));
    m_btnNewGood = new QPushButton(QStringLiteral("新增商品"), this);
    m_btnNewGood->setObjectName(QStringLiteral("btnNewGood"));
    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnClose = new QPushButton(QStringLiteral("关闭"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {m_btnNewGood, m_btnOk, m_btnClose})
        b->setAutoDefault(false);
    bottom->addWidget(m_lblCount);
    bottom->addStretch(1);
    bottom->addWidget(m_btnNewGood);
    bottom->addWidget(m_btnOk);
    bottom->addWidget(m_btnClose);
    root->addLayout(bottom);

    // The floating choice button over the current row.
    m_btnSelect = new QPushButton(QStringLiteral("选择(F2)"), goodsView()->viewport());
    // It is a child of the viewport, so the viewport coordinates from visualRect() place it
    // directly; it stays hidden until placeSelectButton() finds a current row.
    m_btnSelect->setObjectName(QStringLiteral("btnSelect"));
    m_btnSelect->setAutoDefault(false);
    m_btnSelect->hide();

    // The context menu over the goods list holds the column chooser and the confirmed save of the
    // layout under the picker's grid key.
    m_listMenu = new QMenu(this);
    m_listMenu->addAction(
        QStringLiteral("显示字段列表"), this, [this] { GridServices::chooseColumns(m_goodsGrid, this); });
    m_listMenu->addAction(QStringLiteral("保存当前设置"), this, &TDlgGoodXz::saveLayout);
    goodsView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(goodsView(), &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { m_listMenu->popup(goodsView()->viewport()->mapToGlobal(p)); });

    // Each keystroke in a filter runs the query again; queryGoods() does nothing until a tree node
    // is current, and loadTree() leaves none current.
    connect(edtCode, &QLineEdit::textChanged, this, &TDlgGoodXz::queryGoods);
    connect(edtName, &QLineEdit::textChanged, this, &TDlgGoodXz::queryGoods);
    connect(edtSpec, &QLineEdit::textChanged, this, &TDlgGoodXz::queryGoods);
    connect(m_btnQuery, &QPushButton::clicked, this, &TDlgGoodXz::queryGoods);
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, &TDlgGoodXz::queryGoods);
    // The lambda drops the item arguments, because queryGoods() reads the current node itself.
    connect(tvTree, &QTreeWidget::currentItemChanged, this, [this] { queryGoods(); });
    connect(m_btnTree, &QToolButton::clicked, this, [this] {
        tvTree->setVisible(!tvTree->isVisible());
        m_btnTree->setText(tvTree->isVisible() ? QStringLiteral("<<") : QStringLiteral(">>"));
    });
    // A double-click and the floating button choose without closing the dialog; OK chooses the
    // current good and then accepts.
    connect(goodsView(), &QAbstractItemView::doubleClicked, this, &TDlgGoodXz::choose);
    connect(m_btnSelect, &QPushButton::clicked, this, &TDlgGoodXz::choose);
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        choose();
        accept();
    });
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnNewGood, &QPushButton::clicked, this, &TDlgGoodXz::newGood);
    // Title clicks reach sortByColumn(), which orders the list through the database query instead
    // of the grid.
    connect(m_goodsGrid, &DataGrid::titleClicked, this, &TDlgGoodXz::sortByColumn);
    // The filter sees the viewport's paint and resize events, so the select button follows
    // scrolling and resizing.
    goodsView()->viewport()->installEventFilter(this);
    // The stock build runs while the list is in use; closing the picker stops it.
    m_runner = new TaskRunner(this, m_progress, m_btnCancel);
    connect(this, &QDialog::finished, m_runner, &TaskRunner::cancel);
    resize(860, 560);
}

QString TDlgGoodXz::countText(int n)
{
    // For n = 12 the label reads "当前货品数量： 12 个".
    return QStringLiteral("当前货品数量： ") + QString::number(n) + QStringLiteral(" 个");
}

void TDlgGoodXz::prepare()
{
    QString error;
    // A failure is reported, but preparation goes on.
    if (!PickerService::clearMarks(AppContext::current(), &error))
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + error, Messenger::Error);
    // The flag is reset so the first query of this opening starts a fresh stock build.
    m_stockBuilt = false;
    // The settings are applied once per dialog; showEvent() applies them too when the dialog is
    // shown without prepare().
    if (!m_showSettingsDone)
        applyShowSettings();
}

int TDlgGoodXz::start()
{
    prepare();
    return exec();
}

void TDlgGoodXz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_showSettingsDone)
        applyShowSettings();
}

void TDlgGoodXz::applyShowSettings()
{
    m_showSettingsDone = true;
    // The list selects the goods fields by its columns: a stored field the goods
    // table does not have is left out.
    const QList<GridColumnDef> designed = EntryLineFields::gridColumns(EntryLineFields::pickerColumns());
    QList<GridColumnDef> stored;
    const GridLayout::LoadResult r = GridLayout::load(AppContext::current(), EntryKinds::pickerGridKey(), stored);
    // The designed columns are used unchanged only when nothing is stored (NoRows); any other
    // result lays the stored columns over them.
    m_goodsGrid->setColumns(
        r == GridLayout::LoadResult::NoRows ? designed : EntryLineFields::layoutOver(designed, stored));
    GridServices::applyUserFields(m_goodsGrid);
    // Without the price right the price columns are not selected at all.
    GridServices::formatGrid(m_goodsGrid, 6, 1);
    // m_fields holds the grid's final field names; goodsFilter() hands them to every goods query
    // as its field list.
    QStringList fields;
    for (const GridColumnDef& c : m_goodsGrid->columns())
        fields << c.fieldName;
    m_fields = fields;
    // The button works only when a goods editor hook is registered.
    m_btnNewGood->setEnabled(bool(EntryHooks::goodsEditor()));
    loadTree();
}

void TDlgGoodXz::loadTree()
{
    m_tree = std::make_unique<CategoryTree>(QStringLiteral("商品类别"));
    if (!m_tree->load(AppContext::current(), CategoryTree::treeName()))
        return; // the data module has shown the failure; the tree stays empty
    // The blocker stops clearing and refilling the tree from firing currentItemChanged, which
    // would run a query.
    const QSignalBlocker block(tvTree);
    tvTree->clear();
    QHash<int, QTreeWidgetItem*> items;
    for (int i = 0; i < m_tree->size(); ++i) {
        const CategoryNode& n = m_tree->node(i);
        if (n.removed)
            continue;
        // A node's parent must come earlier and must not be removed; otherwise items.value() gives
        // null and the node becomes a top-level item.
        QTreeWidgetItem* parent = n.parent >= 0 ? items.value(n.parent) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvTree);
        item->setText(0, n.name);
        // UserRole keeps the node's index in m_tree; goodsFilter() and selectTreeNode() read it.
        item->setData(0, Qt::UserRole, i);
        items.insert(i, item);
    }
    if (QTreeWidgetItem* root = items.value(0))
        root->setExpanded(true);
    // With no current item, no query runs until the operator picks a node.
    tvTree->setCurrentItem(nullptr);
    tvTree->setFocus();
}

void TDlgGoodXz::selectTreeNode(int categoryIndex)
{
    // The search is depth-first over an item and its children, and the first match wins;
    // std::function lets the lambda call itself.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* it) -> QTreeWidgetItem* {
        if (it->data(0, Qt::UserRole).toInt() == categoryIndex)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            if (QTreeWidgetItem* f = find(it->child(i)))
                return f;
        return nullptr;
    };
    // An index that matches no item leaves the tree and the list unchanged.
    for (int i = 0; i < tvTree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* f = find(tvTree->topLevelItem(i))) {
            tvTree->setCurrentItem(f); // runs the query
            return;
        }
}

bool TDlgGoodXz::stockBuilding() const
{
    return m_runner->busy();
}

void TDlgGoodXz::buildStockTable()
{
    // Every good's stock per depot once per opening, read from the maintained
    // stock balance on a worker. Until it is here each good shown is filled on
    // its own; moving through the list then only reads memory.
    m_stockComplete = false;
    // Clearing these first makes refreshStock() fill each good on its own while the worker runs;
    // emptying m_filled lets each good be filled again at this opening.
    m_stockRows = PickerService::StockRows();
    m_filled.clear();
    // The worker and the completion callback share the result, the error and the flag through
    // shared_ptr; the callback reads them only after the work has ended.
    auto built = std::make_shared<PickerService::StockRows>();
    auto error = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    m_runner->start(
        [built, error, ok](
            TaskControl& control) { *ok = PickerService::buildStockRows(control.context(), built.get(), error.get()); },
        [this, built, error, ok](const TaskOutcome& outcome) {
            // Cancelled (or the picker is going): the goods go on being filled one by one.
            if (outcome.status == TaskOutcome::Cancelled)
                return;
            // For NoConnection the runner's error is shown, otherwise the build's error;
            // m_stockComplete stays false, so goods go on being filled one by one.
            if (outcome.status == TaskOutcome::NoConnection || !*ok) {
                ShowMess(outcome.status == TaskOutcome::NoConnection ? outcome.error : *error, Messenger::Error);
                return;
            }
            m_stockRows = std::move(*built);
            m_stockComplete = true;
            // The refresh shows the current good from memory right away.
            refreshStock();
        });
}

PickerService::GoodsFilter TDlgGoodXz::goodsFilter() const
{
    PickerService::GoodsFilter f;
    f.code = edtCode->text();
    f.name = edtName->text();
    f.spec = edtSpec->text();
    // Index 0 is the root. With it, or with no current item, no category path is set and no
    // category restricts the query.
    const int node = tvTree->currentItem() ? tvTree->currentItem()->data(0, Qt::UserRole).toInt() : 0;
    if (node > 0 && m_tree)
        f.categoryPath = m_tree->node(node).path;
    f.fields = m_fields;
    f.sortField = m_sortField;
    f.sortDescending = m_sortDesc;
    return f;
}

void TDlgGoodXz::queryGoods()
{
    // Without a current tree node there is no query, so filter typing before a node is picked does
    // nothing.
    if (!tvTree->currentItem())
        return;
    // Only the first query of an opening clears the marks again and starts the build; later
    // queries skip this.
    if (!m_stockBuilt) {
        m_stockBuilt = true;
        QString error;
        if (!PickerService::clearMarks(AppContext::current(), &error))
            ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + error, Messenger::Error);
        buildStockTable();
    }
    const PickerService::GoodsFilter filter = goodsFilter();
    // Widths the operator dragged survive the new query.
    m_goodsGrid->setColumns(m_goodsGrid->columns());
    QString error;
    if (!m_goodsGrid->openCursor(PickerService::openGoods(AppContext::current(), filter, &error), error))
        return; // reported by the grid
    // When m_sortField is empty or is not one of the grid's columns, no sort marker is drawn.
    const int sortColumn = m_sortField.isEmpty() ? -1 : m_goodsGrid->columnOf(m_sortField);
    if (sortColumn >= 0)
        m_goodsGrid->setSortMarker(sortColumn, m_sortDesc ? DataGrid::DownMarker : DataGrid::UpMarker);
    // When counting fails, the label shows 0 and the error is reported.
    if (!PickerService::countGoods(AppContext::current(), filter, &m_count, &error)) {
        m_count = 0;
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + error, Messenger::Error);
    }
    m_lblCount->setText(countText(m_count));
    refreshStock();
    placeSelectButton();
}

GridModel* TDlgGoodXz::goodsModel() const
{
    return m_goodsGrid->model();
}

GridModel* TDlgGoodXz::stockModel() const
{
    return m_stockGrid->model();
}

QTableView* TDlgGoodXz::goodsView() const
{
    return m_goodsGrid->view();
}

QTableView* TDlgGoodXz::stockView() const
{
    return m_stockGrid->view();
}

QString TDlgGoodXz::currentGoodsCode() const
{
    // Without a current row the code is empty, and refreshStock() then fills nothing.
    if (m_goodsGrid->currentRow() < 0)
        return QString();
    return m_goodsGrid->fieldValue(QStringLiteral("F_code")).toString();
}

bool TDlgGoodXz::setCurrentGoodsCode(const QString& code)
{
    GridModel* m = m_goodsGrid->model();
    // Without an F_code column no row can match.
    if (m->fieldIndex(QStringLiteral("F_code")) < 0)
        return false;
    // Rows are fetched 256 at a time, only as far as needed. For a code in row 300 the fetching
    // stops once rowCount passes 300. The method returns false when every row is fetched without a
    // match.
    for (int row = 0;; ++row) {
        while (row >= m->rowCount() && !m->allFetched())
            m->fetchRows(256);
        if (row >= m->rowCount())
            return false;
        if (m->value(row, QStringLiteral("F_code")).toString() == code) {
            m_goodsGrid->setCurrentRow(row);
            refreshStock();
            placeSelectButton();
            return true;
        }
    }
}

void TDlgGoodXz::refreshStock()
{
    const QString code = currentGoodsCode();
    // Until the full build is here (or after it failed) each good is filled as it is shown.
    if (!m_stockComplete && !code.isEmpty() && !m_filled.contains(code)) {
        QString error;
        if (!PickerService::fillStock(AppContext::current(), code, &error))
            ShowMess(error, Messenger::Error); // the grid shows what the table holds
        // The code is recorded even on failure, so a failing good is tried once per opening and
        // not on every move.
        m_filled.insert(code);
    }
    auto column = [](const char* field, const char* caption, int width) {
        GridColumnDef c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        return c;
    };
    // The depot column's footer shows "合  计", and the quantity and amount footers sum their
    // columns.
    QList<GridColumnDef> cols {column("F_dept", "仓    库", 100), column("F_amount", "当前库存", 80),
        column("F_price", "平均单价", 80), column("F_totalPrice", "库存金额", 90)};
    cols[0].footerType = GridColumnDef::FooterText;
    cols[0].footerValue = QStringLiteral("合  计");
    cols[1].footerType = GridColumnDef::FooterSum;
    cols[3].footerType = GridColumnDef::FooterSum;
    m_stockGrid->setColumns(cols);
    // Quantity, price and amount formats; the value columns hidden without the price right.
    GridServices::formatGrid(m_stockGrid, 1, 3);
    if (m_stockComplete) {
        // m_stockRows.rows(code) gives this good's depot rows from the finished build, so no
        // database read happens here.
        m_stockGrid->setRows(PickerService::StockRows::fields(), m_stockRows.rows(code));
        return;
    }
    QString error;
    if (!m_stockGrid->openCursor(PickerService::openStock(AppContext::current(), code, &error), error))
        return;
    // All rows are fetched, so the grid holds every depot row of the good at once.
    m_stockGrid->fetchAll();
}

QString TDlgGoodXz::stockFooterText(int column) const
{
    return m_stockGrid->footerText(column);
}

void TDlgGoodXz::markChosen(const QString& code)
{
    // A mark that is not written leaves the good in the list (it could be chosen
    // twice): the operator is told so.
    QString error;
    if (!PickerService::mark(AppContext::current(), code, &error))
        ShowMess(PickerService::markFailText() + QLatin1Char('\n') + error, Messenger::Error);
}

void TDlgGoodXz::choose()
{
    const int cur = m_goodsGrid->currentRow();
    // Nothing happens without a current row, without rows or without a target.
    if (cur < 0 || m_goodsGrid->rowCount() == 0 || !m_target)
        return;
    const QString code = currentGoodsCode();
    // In modes 121 and 131 one product record goes to the target, and the dialog closes whether
    // the good was found, missing or failed to load.
    if (m_mode == 121 || m_mode == 131) {
        QSqlRecord record;
        bool found = false;
        QString error;
        if (!PickerService::goodsRecord(AppContext::current(), code, &record, &found, &error))
            ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + error, Messenger::Error);
        else if (found)
            m_target->setPickedProduct(record);
        accept();
        return;
    }
    // When the target refuses the good, nothing is marked and the list stays as it is.
    if (!m_target->addPickedGood(code))
        return;
    // In modes 12 and 13 every line of the target's document with a non-blank good code is marked,
    // not only the chosen good.
    if (m_mode == 12 || m_mode == 13) {
        for (const DocumentLine& l : m_target->pickerDocument().lines)
            if (!l.goodCode.trimmed().isEmpty())
                markChosen(l.goodCode);
    } else {
        markChosen(code);
    }
    // The chosen good leaves the list; the cursor stands on the one that followed it.
    GridModel* m = m_goodsGrid->model();
    // The next row's code is taken before the new query. Choosing row 4 remembers row 5. When the
    // chosen good was the last row, the code is empty and the cursor stays where the query puts
    // it.
    const int next = cur + 1;
    // Further rows are fetched when the next row is not loaded yet.
    while (next >= m->rowCount() && !m->allFetched())
        m->fetchRows(256);
    const QString remembered = next < m->rowCount() ? m->value(next, QStringLiteral("F_code")).toString() : QString();
    queryGoods();
    if (!remembered.isEmpty())
        setCurrentGoodsCode(remembered);
}

void TDlgGoodXz::newGood()
{
    // Without a hook nothing happens; applyShowSettings() has also disabled the button.
    const auto& hook = EntryHooks::goodsEditor();
    if (!hook)
        return;
    // With automatic codes the edit window proposes the code itself (and its
    // proposal wins), so the picker computes none: a highest code that does not
    // end in digits must not stop the operator with a conversion error here.
    hook(this, QString());
}

void TDlgGoodXz::sortByColumn(int column)
{
    // Out-of-range columns, such as -1 from a click outside the titles, are ignored.
    if (column < 0 || column >= m_goodsGrid->columnCount())
        return;
    const QString field = m_goodsGrid->column(column).fieldName;
    // Fields whose name contains "mem" in any case never sort the list.
    if (field.contains(QLatin1String("mem"), Qt::CaseInsensitive))
        return;
    // A new field starts ascending, and clicking the same field again reverses the order. F_name
    // gives ascending, F_name again gives descending, and F_code then gives ascending.
    if (m_sortField.compare(field, Qt::CaseInsensitive) != 0) {
        m_sortField = field;
        m_sortDesc = false;
    } else {
        m_sortDesc = !m_sortDesc;
    }
    // The current good is kept across the new query and found again afterwards.
    const QString keep = currentGoodsCode();
    queryGoods();
    if (!keep.isEmpty())
        setCurrentGoodsCode(keep);
}

void TDlgGoodXz::saveLayout()
{
    GridServices::saveLayoutAsked(m_goodsGrid, EntryKinds::pickerGridKey());
}

void TDlgGoodXz::placeSelectButton()
{
    QTableView* view = goodsView();
    const QModelIndex cur = view->currentIndex();
    if (!cur.isValid()) {
        m_btnSelect->hide();
        return;
    }
    // The rectangle of the current row's first cell gives the button its top and height.
    const QRect row = view->visualRect(view->model()->index(cur.row(), 0));
    const int w = view->viewport()->width();
    // The button takes a third of the viewport, at least 72 pixels: 600 gives 200, and 180 gives
    // 72. It sits against the right edge.
    const int bw = qMax(72, w / 3);
    // The height is at least the size hint minus 4, so a short row does not squash the caption.
    m_btnSelect->setGeometry(w - bw, row.top(), bw, qMax(row.height(), m_btnSelect->sizeHint().height() - 4));
    // The button is shown only while the row is on screen; a row scrolled above the top (bottom <
    // 0) or below the bottom hides it.
    m_btnSelect->setVisible(row.isValid() && row.bottom() >= 0 && row.top() < view->viewport()->height());
}

bool TDlgGoodXz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == goodsView()->viewport() && (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &TDlgGoodXz::placeSelectButton, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TDlgGoodXz::keyPressEvent(QKeyEvent* event)
{
    // F2 clicks the select button only while it is visible; otherwise the key is swallowed and
    // does not reach QDialog.
    if (event->key() == Qt::Key_F2) {
        if (m_btnSelect->isVisible())
            m_btnSelect->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
