/*
 * Builds and drives the shared master-data list window: buildUi lays out a tool bar of actions, a
 * search bar, an optional left panel in a splitter, the DataGrid and a record-count label, then
 * wires search, navigation and the new, edit, delete, print, design and export handlers. A search
 * asks the subclass's listStatement for SQL and parameters, opens and fully fetches the grid,
 * moves to row 0 and refreshes the navigation actions and the count. The handlers reach
 * window-specific behaviour only through the virtual hooks. buildUi must run before any handler,
 * since every widget pointer starts null and is set only there.
 */
#include "masterlistbase.h"

#include "app/appcontext.h"
#include "app/dispformpos.h"
#include "app/messenger.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "gridrecords.h"
#include "printservices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The widgets are not built here: buildUi calls the virtual build hooks, which would not reach a
// subclass's overrides from inside this base constructor, so the subclass's constructor calls
// buildUi.
TMasterListBase::TMasterListBase(const MasterListTraits& traits, QWidget* parent)
    : QWidget(parent)
    , m_traits(traits)
{
    setObjectName(traits.windowClass);
    // Closing the window, by Esc, the 退出 action or the title bar, also deletes it, together with
    // its child widgets and actions.
    setAttribute(Qt::WA_DeleteOnClose);
}

const ServiceContext& TMasterListBase::context()
{
    // Static, so handlers and hooks reach the program-wide service context without an instance.
    return AppContext::current();
}

// Every action is owned by the window and placed on the tool bar; only one with a key is also
// attached to a widget. WidgetWithChildrenShortcut makes the key fire only while the focus is
// inside that widget. For example, Delete with gridScopedKeys set sits on the grid, so Delete
// typed in the search text edits the text instead of deleting a row.
QAction* TMasterListBase::addToolAction(
    const char* name, const char* text, const QKeySequence& key, bool gridKey, const std::function<void()>& slot)
{
    auto* a = new QAction(QString::fromUtf8(text), this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // m_grid must already exist here; buildUi creates the grid before its first addToolAction
        // call.
        if (gridKey && m_traits.gridScopedKeys)
            m_grid->addAction(a);
        else
            addAction(a);
    }
    connect(a, &QAction::triggered, this, slot);
    // m_toolBar is kept as a QWidget but is always the QToolBar made at the start of buildUi.
    static_cast<QToolBar*>(m_toolBar)->addAction(a);
    return a;
}

// The order matters: the tool bar and the grid must exist before the actions are added, and the
// hooks' widgets are made before the layouts that place them.
void TMasterListBase::buildUi()
{
    auto* bar = new QToolBar(this);
    m_toolBar = bar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each hook may return null; a null widget is simply left out of the layout further down.
    QWidget* left = buildLeftPanel();
    QWidget* lead = buildSearchLead();
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->addItems(m_traits.searchItems);
    // The initial index is set before currentIndexChanged is connected, so choosing it does not
    // call searchTypeChanged and clear the text.
    m_combo->setCurrentIndex(m_traits.searchItem);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    QWidget* choice = buildSearchChoice();
    m_find = new QToolButton(this);
    m_find->setObjectName(QStringLiteral("SpeedButton1"));
    m_find->setText(QStringLiteral("查询"));
    m_disabled = new QCheckBox(m_traits.disabledCaption, this);
    m_disabled->setObjectName(m_traits.disabledName);
    m_grid = new DataGrid(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));

    addToolAction("tbNew", "新增", QKeySequence(QStringLiteral("Ctrl+A")), false, [this] { tbNewClick(); });
    addToolAction("tbEdit", "修改", QKeySequence(QStringLiteral("Ctrl+E")), false, [this] { tbEditClick(); });
    addToolAction("tbDel", "删除", QKeySequence(Qt::Key_Delete), true, [this] { tbDelClick(); });
    bar->addSeparator();
    // Prior on row 0 asks for row -1, Next on the last row asks for rowCount(), and Last on an
    // empty grid asks for -1; setCurrentRow ignores all of these, so the keys never leave the
    // list.
    QAction* first = addToolAction("tbFirst", "首项", QKeySequence(Qt::Key_Home), true, [this] { setCurrentRow(0); });
    QAction* prior = addToolAction(
        "tbPrior", "前项", QKeySequence(Qt::Key_PageUp), true, [this] { setCurrentRow(currentRow() - 1); });
    QAction* next = addToolAction(
        "tbNext", "后项", QKeySequence(Qt::Key_PageDown), true, [this] { setCurrentRow(currentRow() + 1); });
    QAction* last
        = addToolAction("tbLast", "末项", QKeySequence(Qt::Key_End), true, [this] { setCurrentRow(rowCount() - 1); });
    bar->addSeparator();
    QAction* print = addToolAction("tbPrint", "打印", QKeySequence(), false, [this] { tbPrintClick(); });
    addToolAction("tbSet", "设置", QKeySequence(), false, [this] { tbSetClick(); });
    QAction* exportAction = addToolAction("tbExport", "导出", QKeySequence(), false, [this] { tbExportClick(); });
    // Print and export are passed as row actions, so updateNavigation enables them only while the
    // grid has rows.
    setNavigationActions(first, prior, next, last, {print, exportAction});
    bar->addSeparator();
    addToolAction("tbExit", "退出", QKeySequence(), false, [this] { close(); });

    // A search runs on the 查询 button, on Enter in the text, and on each toggle of the
    // disabled-rows box; changing the search type alone does not search.
    connect(m_find, &QToolButton::clicked, this, &TMasterListBase::search);
    connect(m_edit, &QLineEdit::returnPressed, this, &TMasterListBase::search);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int item) { searchTypeChanged(item); });
    connect(m_disabled, &QCheckBox::toggled, this, &TMasterListBase::search);
    auto* searchBar = new QHBoxLayout;
    if (lead)
        searchBar->addWidget(lead);
    searchBar->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    searchBar->addWidget(m_combo);
    searchBar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    searchBar->addWidget(m_edit, 1);
    if (choice)
        searchBar->addWidget(choice, 1);
    searchBar->addWidget(m_find);
    searchBar->addWidget(m_disabled);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSelect(true);
    if (m_traits.multiSelect)
        m_grid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSortPairing(DataGrid::UpIsAscending);
    // A row is drawn red on the button colour when its flag field converts to a non-zero integer;
    // a null or non-numeric value converts to 0 and keeps the normal colours.
    m_grid->setRowColorHook([this](int row, QColor& text, QColor& background) {
        if (m_grid->value(row, m_traits.flagField).toInt() != 0) {
            text = Qt::red;
            background = palette().color(QPalette::Button);
        }
    });
    // A double-click goes through tbEditClick, so it gets the same empty-list check as the 修改
    // action.
    connect(m_grid->view(), &QTableView::doubleClicked, this, &TMasterListBase::tbEditClick);
    // This keeps the actions in step with moves made by clicking or keys in the grid itself, not
    // only with setCurrentRow.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { updateNavigation(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    // With a left panel, the search bar and grid share the right side of a splitter; stretch
    // factor 1 on the right gives extra width to the list, and splitSizes sets the first division.
    if (left) {
        auto* right = new QWidget(this);
        auto* rightLayout = new QVBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        rightLayout->addLayout(searchBar);
        rightLayout->addWidget(m_grid, 1);
        auto* split = new QSplitter(this);
        split->addWidget(left);
        split->addWidget(right);
        split->setStretchFactor(1, 1);
        split->setSizes(m_traits.splitSizes);
        layout->addWidget(split, 1);
    } else {
        layout->addLayout(searchBar);
        layout->addWidget(m_grid, 1);
    }
    layout->addWidget(m_count);
    resize(m_traits.size);
}

// Chains neighbouring pairs: for [a, b, c] it sets a then b and b then c; a list of fewer than two
// widgets sets nothing.
void TMasterListBase::setFocusOrder(const QList<QWidget*>& order)
{
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TMasterListBase::searchTypeChanged(int)
{
    // Text typed for the previous search type is cleared so it is not searched under the new type.
    m_edit->clear();
}

void TMasterListBase::search()
{
    QString sql;
    SqlParams p;
    // When the hook returns false the grid keeps whatever rows it already shows.
    if (!listStatement(sql, p))
        return;
    m_grid->openQuery(sql, p);
    m_grid->fetchAll(); // the count is shown at once
    // Row 0 is set only when there are rows; for an empty result no current row is set.
    if (rowCount() > 0)
        setCurrentRow(0);
    // Called here as well because setCurrentRow, which also updates the actions, is skipped for an
    // empty result; this disables every navigation and row action.
    updateNavigation();
    updateCount();
}

QString TMasterListBase::countText() const
{
    return QStringLiteral("记录数：") + QString::number(m_grid->rowCount());
}

void TMasterListBase::updateCount()
{
    // The signal carries the same text as the label, so another view can show the count.
    m_count->setText(countText());
    emit countChanged(countText());
}

void TMasterListBase::tbNewClick()
{
    // The dialog is owned here and deleted when this method returns, after the modal exec ends.
    const std::unique_ptr<QDialog> w = makeEditor(false);
    DispFormPos(w.get(), 1);
    w->exec();
}

void TMasterListBase::tbEditClick()
{
    // currentRow() is negative when the grid has no current row, which is treated like an empty
    // list.
    if (rowCount() == 0 || currentRow() < 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), Messenger::Error);
        return;
    }
    const std::unique_ptr<QDialog> w = makeEditor(true);
    DispFormPos(w.get(), 1);
    w->exec();
}

void TMasterListBase::tbDelClick()
{
    // The row index is kept before the list is reloaded so the selection can return to the same
    // position.
    const int row = currentRow();
    if (rowCount() == 0 || row < 0)
        return;
    // The record is read once, so mayDelete, the question and removeRecord all see the same
    // values.
    const QSqlRecord r = recordAt(row);
    if (!mayDelete(r))
        return;
    if (ShowMess(deleteQuestion(r), Messenger::Question) != Messenger::Yes)
        return;
    if (removeRecord(r) != ServiceResult::Done)
        return; // the refusal or failure has been shown
    search();
    // Reselects the same position, clamped to the new last row: deleting index 4 of 5 rows leaves
    // 4 rows and qMin(4, 3) selects index 3; an emptied list gives -1, which setCurrentRow
    // ignores.
    setCurrentRow(qMin(row, rowCount() - 1));
}

void TMasterListBase::saveLayout()
{
    GridServices::saveLayoutAsked(m_grid, listGridKey());
}

void TMasterListBase::tbPrintClick()
{
    // Printing needs rows, but tbSetClick below opens the template designer even for an empty
    // grid.
    if (rowCount() > 0)
        PrintServices::reportPrint(
            templateName(), GridRecords::dataSet(m_grid), PrintServices::dataModuleValueSource());
}

void TMasterListBase::tbSetClick()
{
    PrintServices::reportDesign(templateName(), GridRecords::dataSet(m_grid), PrintServices::dataModuleValueSource());
}

void TMasterListBase::tbExportClick()
{
    if (rowCount() > 0)
        GridServices::exportGrid(m_grid, exportName(), 1, this);
}

void TMasterListBase::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the window, and with WA_DeleteOnClose that also deletes it; every other key gets
    // the default handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
