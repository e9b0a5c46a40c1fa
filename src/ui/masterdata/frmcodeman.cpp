/*
 * Runs a modal dialog for editing short code lists, one list per tab as given by
 * CodeListService::kinds. Picking a tab loads that kind into a one-column grid and keeps the
 * loaded entries in m_original. New and Edit switch into an edit state: the grid becomes editable,
 * and the tabs and other actions are locked. Save sends the whole grid together with m_original to
 * CodeListService::saveList, while Cancel reloads. Delete works straight against the database,
 * outside the edit state.
 */
#include "frmcodeman.h"

#include "app/appcontext.h"
#include "app/dispformpos.h"
#include "app/messenger.h"
#include "data/failuretext.h"
#include "gridprinter.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Item data role holding each row's stored id; rows added by New carry 0.
constexpr int CodeIdRole = Qt::UserRole + 1;
} // namespace

TFrmCodeMan::TFrmCodeMan(QWidget* parent)
    : QDialog(parent)
    , m_tabs(new QTabBar(this))
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TFrmCodeMan"));
    setWindowTitle(QStringLiteral("选项设置"));
    resize(520, 460);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action goes both on the toolbar and onto the dialog. Its shortcut works anywhere in the
    // window, and disabling the action also disables the shortcut.
    auto act = [&](const char* name, const char* text, const QKeySequence& key, void (TFrmCodeMan::*slot)()) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        addAction(a);
        return a;
    };
    m_tbNew = act("tbNew", "新增", QKeySequence(QStringLiteral("Ctrl+A")), &TFrmCodeMan::tbNewClick);
    m_tbEdit = act("tbEdit", "修改", QKeySequence(QStringLiteral("Ctrl+E")), &TFrmCodeMan::tbEditClick);
    m_tbDel = act("tbDel", "删除", QKeySequence(Qt::Key_Delete), &TFrmCodeMan::tbDelClick);
    m_tbSave = act("tbSave", "保存", QKeySequence(QStringLiteral("Ctrl+S")), &TFrmCodeMan::tbSaveClick);
    m_tbCancel = act("tbCancel", "取消", QKeySequence(), &TFrmCodeMan::tbCancelClick);
    bar->addSeparator();
    m_tbPrint = act("tbPrint", "打印", QKeySequence(), &TFrmCodeMan::tbPrintClick);
    m_tbRefresh = act("tbRefresh", "刷新", QKeySequence(), &TFrmCodeMan::tbRefreshClick);
    // Exit is built apart from the helper: it has no shortcut and is not added to the dialog, and
    // Escape is handled in keyPressEvent instead.
    m_tbExit = new QAction(QStringLiteral("退出"), this);
    m_tbExit->setObjectName(QStringLiteral("tbExit"));
    connect(m_tbExit, &QAction::triggered, this, &QDialog::reject);
    bar->addAction(m_tbExit);

    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->setExpanding(false);
    m_tabs->setShape(QTabBar::RoundedNorth);
    for (const CodeListKind& k : CodeListService::kinds())
        m_tabs->setTabData(m_tabs->addTab(k.caption), k.tabName);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumnCount(1);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click starts editing only outside the edit state, since Edit is disabled while
    // editing.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_tbEdit->isEnabled())
            tbEditClick();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_grid, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, &TFrmCodeMan::selectTab);
    // The tabs were added before currentChanged was connected, so the first list is loaded here by
    // hand.
    selectTab(0);
    setEditState(false);
}

void TFrmCodeMan::execute(QWidget* parent)
{
    TFrmCodeMan w(parent);
    DispFormPos(&w, 1);
    w.exec();
}

void TFrmCodeMan::selectTab(int index)
{
    const QString tab = m_tabs->tabData(index).toString();
    m_kind = CodeListService::kindOfTab(tab);
    // The tab caption becomes the grid header, the print title and part of the delete question.
    m_caption = m_tabs->tabText(index);
    openList();
}

void TFrmCodeMan::openList()
{
    m_grid->setHorizontalHeaderLabels({m_caption.trimmed()});
    // Old rows are dropped first, so a failed load leaves the grid empty rather than showing the
    // previous kind.
    m_grid->setRowCount(0);
    // m_original keeps the entries exactly as loaded; tbSaveClick hands it to saveList next to the
    // edited rows.
    if (!CodeListService::load(AppContext::current(), m_kind, m_original))
        return; // shown by the data module; the list stays empty
    m_grid->setRowCount(int(m_original.size()));
    for (int r = 0; r < m_original.size(); ++r) {
        auto* item = new QTableWidgetItem(m_original.at(r).name);
        item->setData(CodeIdRole, m_original.at(r).id);
        m_grid->setItem(r, 0, item);
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
}

void TFrmCodeMan::setEditState(bool editing)
{
    m_editing = editing;
    // Exit and Refresh are locked too, so edits can only be left through Save or Cancel, or
    // through Escape, which cancels.
    for (QAction* a : {m_tbNew, m_tbEdit, m_tbDel, m_tbPrint, m_tbRefresh, m_tbExit})
        a->setEnabled(!editing);
    m_tbSave->setEnabled(editing);
    m_tbCancel->setEnabled(editing);
    m_tabs->setEnabled(!editing); // the kind cannot change while changes are pending
    // With all edit triggers on, any cell can be edited in place, but only while editing.
    m_grid->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

void TFrmCodeMan::tbNewClick()
{
    // The edit state comes first, so the grid accepts the editor opened below.
    setEditState(true);
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    auto* item = new QTableWidgetItem(QString());
    // Id 0 marks the row as not yet stored.
    item->setData(CodeIdRole, 0);
    m_grid->setItem(r, 0, item);
    m_grid->setCurrentCell(r, 0);
    m_grid->editItem(item);
}

void TFrmCodeMan::tbEditClick()
{
    if (m_grid->rowCount() == 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), Messenger::Error);
        return;
    }
    // Only unlocks the grid; nothing is read or written until Save.
    setEditState(true);
}

void TFrmCodeMan::tbSaveClick()
{
    // Post the row being typed in.
    if (QWidget* editor = m_grid->focusWidget(); editor && editor != m_grid)
        m_grid->setFocus();
    m_grid->setCurrentItem(m_grid->currentItem());
    QList<CodeEntry> entries;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem* item = m_grid->item(r, 0);
        // A row without an item is sent with id 0 and empty text.
        entries << CodeEntry {item ? item->data(CodeIdRole).toLongLong() : 0, item ? item->text() : QString(), m_kind};
    }
    QString why;
    if (!CodeListService::saveList(AppContext::current(), m_kind, entries, m_original, &why)) {
        // Nothing was written: stay in the edit state with the changes.
        ShowMess(QStringLiteral("保存失败，请检测数据库连接！") + QLatin1Char('\n') + why, Messenger::Error);
        return;
    }
    // After a successful save the list is reloaded, so the grid and m_original match what was
    // stored.
    setEditState(false);
    openList();
}

void TFrmCodeMan::tbCancelClick()
{
    setEditState(false);
    openList();
}

void TFrmCodeMan::tbDelClick()
{
    const int r = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || r < 0) {
        ShowMess(QStringLiteral("此表是空表，不需要删除！"), Messenger::Information);
        return;
    }
    QTableWidgetItem* item = m_grid->item(r, 0);
    // Only an explicit No cancels; any other answer goes ahead.
    if (ShowMess(CodeListService::deleteQuestion(m_caption, item->text()), Messenger::Question) == Messenger::No)
        return;
    QString why;
    // Deletes by stored id at once, without waiting for Save.
    if (!CodeListService::remove(AppContext::current(), item->data(CodeIdRole).toLongLong(), &why)) {
        ShowMess(FailureText::withReason(CodeListService::deleteFailText(), why), Messenger::Error);
        return;
    }
    openList();
    // Keeps the cursor near the deleted row. With 3 rows and row 2 deleted, 2 rows remain and row
    // min(2, 1) = 1 is selected.
    m_grid->setCurrentCell(qMin(r, m_grid->rowCount() - 1), 0);
}

void TFrmCodeMan::tbPrintClick()
{
    // The grid as shown: one column, fitting 1, the print date in the footer.
    GridPrintColumn column;
    column.modelColumn = 0;
    // Header item 0 exists because openList always sets the header label.
    column.title = m_grid->horizontalHeaderItem(0)->text();
    column.width = m_grid->columnWidth(0);
    GridPrinter::print(
        *m_grid->model(), {column}, m_caption.trimmed() + QStringLiteral("设置"), 1, QStringLiteral("date"), QString());
}

void TFrmCodeMan::tbRefreshClick()
{
    openList();
}

void TFrmCodeMan::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape cancels pending edits if there are any, and otherwise closes the dialog.
        if (m_tbCancel->isEnabled())
            tbCancelClick();
        else
            reject();
        return;
    }
    // Enter moves to the next control instead of reaching a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
