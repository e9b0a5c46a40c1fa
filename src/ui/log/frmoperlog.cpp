/*
 * Operation-log browser: it filters entries by date range, operator, kind and object code, lists
 * them in a grid, and for the current entry shows the document version the entry kept beside the
 * document as it is stored now. tbQueryClick refills m_entries and the id-to-index map m_byId, and
 * currentIndex maps a grid row back to its entry through the row's F_ID value. showEntry loads the
 * kept text on demand, parses it and loads the current document by the entry's object. Restoring
 * is offered only to the administrator and only for document-delete entries, after which the log
 * is queried again and the same entry is selected once more.
 */
#include "frmoperlog.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/messenger.h"
#include "app/operatorservice.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/uiservices.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "log/documentrestore.h"
#include "log/documentsnapshot.h"
#include "reports/tickdateedit.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Field carrying each entry's id: it is passed to setRows as the last value of every row but has
// no column definition, and it is how grid rows are matched to entries.
const QString kIdField = QStringLiteral("F_ID");

// Field names are Latin-1 literals; every column is visible unless stated otherwise.
GridColumnDef olColumn(const char* field, const QString& caption, int width, bool visible = true)
{
    GridColumnDef d;
    d.fieldName = QString::fromLatin1(field);
    d.caption = caption;
    d.width = width;
    d.visible = visible;
    return d;
}

// A document's header in one line of text, as the entry window names its fields.
QString olHeaderText(const Document& doc)
{
    // An unknown kind still gives a header, titled with the generic word for a document.
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    QStringList parts {(k ? k->title : QStringLiteral("单据")) + QStringLiteral("  单号：") + doc.code,
        QStringLiteral("日期：") + doc.makeDate.toString(QStringLiteral("yyyy-MM-dd")),
        QStringLiteral("仓库：") + doc.depot};
    // Client, handler and remark appear only when set, while maker and audit state are always
    // present.
    if (!doc.client.isEmpty())
        parts << QStringLiteral("往来单位：") + doc.client;
    if (!doc.empName.isEmpty())
        parts << QStringLiteral("经手人：") + doc.empName;
    parts << QStringLiteral("制单人：") + doc.maker
          << (doc.checked ? QStringLiteral("已审核（") + doc.auditer + QLatin1Char(')') : QStringLiteral("未审核"));
    if (!doc.mem.isEmpty())
        parts << QStringLiteral("备注：") + doc.mem;
    return parts.join(QStringLiteral("    "));
}
} // namespace

TFrmOperLog::TFrmOperLog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrmOperLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    // The range starts on the first day of the current month and ends today.
    const QDate today = Clock::today();
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    // The month so far: a busy log is not read whole unasked.
    dtpFromDate->setChecked(true);
    dtpToDate->setChecked(true);
    fillOperators();
    // Only the children that exist at this point get the filter, so keys from them reach
    // handleKey.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
    // The window opens with the default query already run.
    tbQueryClick();
}

QString TFrmOperLog::restoredText(const QString& code)
{
    return QStringLiteral("单据已恢复，单号“%1”。").arg(code);
}

// ---- building the window ------------------------------------------------------

void TFrmOperLog::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    tbQuery = UiServices::textToolButton(bar, "tbQuery", QStringLiteral("查询"));
    tbPrint = UiServices::textToolButton(bar, "tbPrint", QStringLiteral("打印"));
    tbExport = UiServices::textToolButton(bar, "tbExport", QStringLiteral("导出"));
    tbRestore = UiServices::textToolButton(bar, "tbRestore", QStringLiteral("恢复单据"));
    tbExit = UiServices::textToolButton(bar, "tbExit", QStringLiteral("退出"));
    h->addWidget(tbQuery);
    h->addWidget(UiServices::toolBarSeparator(bar));
    h->addWidget(tbPrint);
    h->addWidget(tbExport);
    QFrame* restoreSeparator = UiServices::toolBarSeparator(bar);
    h->addWidget(restoreSeparator);
    h->addWidget(tbRestore);
    h->addWidget(UiServices::toolBarSeparator(bar));
    h->addWidget(tbExit);
    h->addStretch(1);
    // Only the administrator brings documents back.
    const bool admin = AppContext::current().who().isAdmin();
    tbRestore->setVisible(admin);
    restoreSeparator->setVisible(admin);
    // These stay disabled until a query returns rows or a restorable entry is shown.
    tbRestore->setEnabled(false);
    tbPrint->setEnabled(false);
    tbExport->setEnabled(false);
    connect(tbQuery, &QToolButton::clicked, this, &TFrmOperLog::tbQueryClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFrmOperLog::printClick);
    connect(tbExport, &QToolButton::clicked, this, &TFrmOperLog::tbExportClick);
    connect(tbRestore, &QToolButton::clicked, this, &TFrmOperLog::tbRestoreClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    root->addWidget(bar);
    root->addWidget(buildPanel());

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSelect(true);
    m_grid->setEditable(false);
    m_grid->footerView()->hide();
    m_grid->setColumns({olColumn("F_Time", QStringLiteral("时间"), 130),
        olColumn("F_OperCode", QStringLiteral("操作员编号"), 70), olColumn("F_OperName", QStringLiteral("操作员"), 80),
        olColumn("F_Host", QStringLiteral("工作站"), 100), olColumn("F_Kind", QStringLiteral("操作类型"), 80),
        olColumn("F_Object", QStringLiteral("对象"), 110), olColumn("F_Summary", QStringLiteral("摘要"), 380)});
    GridServices::loadLayout(m_grid, objectName());
    GridServices::installGridMenu(m_grid, objectName());
    connect(m_grid, &DataGrid::currentRowChanged, this, &TFrmOperLog::showEntry);

    // The version an entry kept, beside the document as it is now.
    auto* detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("pnlDocument"));
    auto* dh = new QHBoxLayout(detail);
    dh->setContentsMargins(0, 0, 0, 0);
    // Builds one half of the detail area: a titled box holding a wrapping, selectable header label
    // above a line grid. Both halves are added with stretch 1, so they share the width equally.
    auto side = [this, detail, dh](QGroupBox*& box, QLabel*& label, DataGrid*& lines, const char* boxName,
                    const char* labelName, const char* gridName, const QString& title) {
        box = new QGroupBox(title, detail);
        box->setObjectName(QString::fromLatin1(boxName));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(4, 2, 4, 4);
        v->setSpacing(2);
        label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(label);
        lines = makeLineGrid(QString::fromLatin1(gridName));
        v->addWidget(lines, 1);
        dh->addWidget(box, 1);
    };
    side(gbVersion, lblVersion, gridVersion, "gbVersion", "lblVersion", "gridVersion",
        QStringLiteral("记录的单据（变更前）"));
    side(gbCurrent, lblCurrent, gridCurrent, "gbCurrent", "lblCurrent", "gridCurrent", QStringLiteral("当前单据"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(m_grid);
    splitter->addWidget(detail);
    splitter->setChildrenCollapsible(false);
    // The log takes three fifths of the height and the documents two fifths.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    root->addWidget(splitter, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    lblCount = new QLabel(status);
    lblCount->setObjectName(QStringLiteral("StatusPanel1"));
    status->addWidget(lblCount, 1);
    root->addWidget(status);
    resize(920, 600);
}

QWidget* TFrmOperLog::buildPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    auto label = [panel](const QString& text) { return new QLabel(text, panel); };

    dtpFromDate = new TickDateEdit(panel);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new TickDateEdit(panel);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    cbbOperator = new QComboBox(panel);
    cbbOperator->setObjectName(QStringLiteral("cbbOperator"));
    cbbOperator->setMinimumWidth(130);
    cbbKind = new QComboBox(panel);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    cbbKind->setMinimumWidth(110);
    // The empty first item carries empty data, which filter() passes on as "no kind".
    cbbKind->addItem(QString(), QString());
    for (const OperationLog::KindInfo& k : OperationLog::kinds())
        cbbKind->addItem(QString::fromUtf8(k.caption), QString::fromLatin1(k.key));
    // Every kind shows in the dropdown without scrolling.
    cbbKind->setMaxVisibleItems(cbbKind->count());
    edtObject = new QLineEdit(panel);
    edtObject->setObjectName(QStringLiteral("edtObject"));
    edtObject->setMinimumWidth(130);
    connect(edtObject, &QLineEdit::returnPressed, this, &TFrmOperLog::tbQueryClick);

    g->addWidget(label(QStringLiteral("自")), 0, 0);
    g->addWidget(dtpFromDate, 0, 1);
    g->addWidget(label(QStringLiteral("至")), 0, 2);
    g->addWidget(dtpToDate, 0, 3);
    g->addWidget(label(QStringLiteral("操作员")), 0, 4);
    g->addWidget(cbbOperator, 0, 5);
    g->addWidget(label(QStringLiteral("操作类型")), 1, 0);
    g->addWidget(cbbKind, 1, 1);
    g->addWidget(label(QStringLiteral("对象编号")), 1, 2);
    g->addWidget(edtObject, 1, 3);
    g->setColumnStretch(6, 1);
    return panel;
}

DataGrid* TFrmOperLog::makeLineGrid(const QString& name)
{
    auto* grid = new DataGrid(this);
    grid->setObjectName(name);
    grid->setRowSelect(true);
    grid->setEditable(false);
    grid->footerView()->hide();
    // For an operator without the price right, the price and amount columns are never created, so
    // the later columns move left.
    const bool prices = AppContext::current().who().maySeePrices();
    QList<GridColumnDef> cols {olColumn("F_GoodCode", QStringLiteral("货品编号"), 80),
        olColumn("F_GoodName", QStringLiteral("货品名称"), 110), olColumn("F_Spec", QStringLiteral("规格"), 60),
        olColumn("F_Unit", QStringLiteral("单位"), 40), olColumn("F_Amount", QStringLiteral("数量"), 60)};
    // An operator without the price right sees no prices here either.
    if (prices)
        cols << olColumn("F_Price", QStringLiteral("单价"), 60) << olColumn("F_TotalPrice", QStringLiteral("金额"), 70);
    cols << olColumn("F_Mem", QStringLiteral("备注"), 80);
    grid->setColumns(cols);
    const SysOptions& o = AppContext::current().opts();
    // Formats are matched by field name rather than by position, because positions depend on
    // whether the price columns exist.
    for (int i = 0; i < grid->columnCount(); ++i) {
        const QString f = grid->column(i).fieldName;
        if (f == QLatin1String("F_Amount"))
            grid->setColumnDisplayFormat(i, o.quantityFormat());
        else if (f == QLatin1String("F_Price"))
            grid->setColumnDisplayFormat(i, o.priceFormat());
        else if (f == QLatin1String("F_TotalPrice"))
            grid->setColumnDisplayFormat(i, o.amountFormat());
    }
    return grid;
}

void TFrmOperLog::fillOperators()
{
    cbbOperator->clear();
    // The blank first item means all operators, since its data is empty.
    cbbOperator->addItem(QString(), QString());
    QList<OperatorService::OperatorRow> rows;
    // Without the list the box still takes a code typed in.
    if (!OperatorService::operators(AppContext::current(), rows))
        return;
    for (const OperatorService::OperatorRow& r : rows)
        cbbOperator->addItem(r.code + QLatin1Char(' ') + r.name, r.code);
}

// ---- query ------------------------------------------------------------------

OperationLog::Filter TFrmOperLog::filter() const
{
    OperationLog::Filter f;
    f.from = dtpFromDate->checkedDate();
    f.to = dtpToDate->checkedDate();
    f.operCode = cbbOperator->currentData().toString();
    f.kind = cbbKind->currentData().toString();
    f.object = edtObject->text().trimmed();
    return f;
}

bool TFrmOperLog::tbQueryClick()
{
    QList<OperationLogList::Row> entries;
    QString error;
    // The wait cursor is restored before any message box, so the message is not shown under a busy
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServiceResult r = OperationLogList::browse(AppContext::current(), filter(), entries, &error);
    QApplication::restoreOverrideCursor();
    if (r != ServiceResult::Done) {
        // What was shown stays.
        ShowMess(error, r == ServiceResult::Forbidden ? Messenger::Warning : Messenger::Error);
        return false;
    }
    // A failed query returns early, so the old entries, map and grid stay consistent with each
    // other.
    m_entries = std::move(entries);
    // m_byId maps an entry id to its index in m_entries and is rebuilt from scratch on every
    // query.
    m_byId.clear();
    QList<QVariantList> rows;
    rows.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const OperationLog::Entry& e = m_entries.at(i).entry;
        m_byId.insert(e.id, i);
        // The values follow the field list passed to setRows below, with e.id last under kIdField.
        rows << QVariantList {e.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), e.operCode, e.operName,
            e.workstation, OperationLog::captionOf(e.kind), e.object, e.summary, e.id};
    }
    m_grid->setRows(
        {QStringLiteral("F_Time"), QStringLiteral("F_OperCode"), QStringLiteral("F_OperName"), QStringLiteral("F_Host"),
            QStringLiteral("F_Kind"), QStringLiteral("F_Object"), QStringLiteral("F_Summary"), kIdField},
        rows);
    tbPrint->setEnabled(!rows.isEmpty());
    tbExport->setEnabled(!rows.isEmpty());
    lblCount->setText(QStringLiteral("记录数/") + QString::number(rows.size()));
    // showEntry is called directly as well, so the detail panes and the restore button also reset
    // when the result is empty.
    if (!rows.isEmpty())
        m_grid->setCurrentRow(0);
    showEntry();
    return true;
}

int TFrmOperLog::currentIndex() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_grid->rowCount())
        return -1;
    // The row's id is looked up instead of trusting the row number, so the result does not depend
    // on row order in the grid; an id missing from m_byId gives -1.
    return m_byId.value(m_grid->value(row, kIdField).toLongLong(), -1);
}

const OperationLog::Entry* TFrmOperLog::currentEntry() const
{
    const int i = currentIndex();
    return i < 0 ? nullptr : &m_entries.at(i).entry;
}

// ---- the document of an entry -------------------------------------------------

void TFrmOperLog::showDocument(QLabel* header, DataGrid* lines, const Document* doc, const QString& text)
{
    // With no document, the given text stands in as the header, and any non-empty text is shown in
    // red.
    header->setText(doc ? olHeaderText(*doc) : text);
    // A deletion or a damaged state is what the operator is looking for: it stands out.
    header->setStyleSheet(doc || text.isEmpty() ? QString() : QStringLiteral("color: #c00000; font-weight: bold;"));
    QList<QVariantList> rows;
    if (doc)
        for (const DocumentLine& l : doc->lines)
            rows << QVariantList {l.goodCode, l.goodName, l.spec, l.unit, l.amount, l.price, l.totalPrice, l.mem};
    lines->setRows({QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QStringLiteral("F_Spec"),
                       QStringLiteral("F_Unit"), QStringLiteral("F_Amount"), QStringLiteral("F_Price"),
                       QStringLiteral("F_TotalPrice"), QStringLiteral("F_Mem")},
        rows);
}

void TFrmOperLog::showEntry()
{
    const int index = currentIndex();
    // The button is disabled first, so every early return leaves restoring off, and only the last
    // line can enable it.
    tbRestore->setEnabled(false);
    // An entry known to have a kept document but listed without its text is read in full once and
    // cached in m_entries, so selecting it again needs no second read.
    if (index >= 0 && m_entries.at(index).hasBefore && m_entries.at(index).entry.before.isEmpty()) {
        OperationLog::Entry full;
        QString error;
        if (!OperationLog::find(AppContext::current(), m_entries.at(index).entry.id, full, &error)) {
            // A failed read shows its error in red on the version side and clears the current
            // side.
            showDocument(lblVersion, gridVersion, nullptr, error);
            showDocument(lblCurrent, gridCurrent, nullptr, QString());
            return;
        }
        m_entries[index].entry.before = full.before;
    }
    const OperationLog::Entry* e = currentEntry();
    if (!e || e->before.isEmpty()) {
        showDocument(lblVersion, gridVersion, nullptr, QString());
        // This replaces the empty header text, so the "no content saved" note shows without the
        // red style.
        lblVersion->setText(e ? QStringLiteral("该记录没有保存单据内容。") : QString());
        showDocument(lblCurrent, gridCurrent, nullptr, QString());
        return;
    }
    Document kept;
    QString error;
    // Kept text that does not parse shows the parser's error and returns before the restore button
    // can be enabled.
    if (!DocumentSnapshot::fromText(e->before, kept, &error)) {
        // Damaged by hand: said so, and nothing to restore from.
        showDocument(lblVersion, gridVersion, nullptr, error);
        showDocument(lblCurrent, gridCurrent, nullptr, QString());
        return;
    }
    showDocument(lblVersion, gridVersion, &kept, {});
    DocumentStore store(AppContext::current());
    Document now;
    // The entry's object is used as the document code to load the stored copy.
    switch (store.load(e->object, now)) {
    case DocumentStore::Done:
        showDocument(lblCurrent, gridCurrent, &now, {});
        break;
    case DocumentStore::NotFound:
        showDocument(lblCurrent, gridCurrent, nullptr, deletedText());
        break;
    default:
        // The refusal has been shown; a read error is told here.
        showDocument(lblCurrent, gridCurrent, nullptr, store.errorString());
        break;
    }
    // Only a document-delete entry whose kept version parsed can be restored.
    tbRestore->setEnabled(e->kind == QLatin1String("document-delete"));
}

bool TFrmOperLog::tbRestoreClick()
{
    const OperationLog::Entry* e = currentEntry();
    // The hidden and enabled checks repeat the button's own state, so a direct call cannot restore
    // for a non-administrator or for an entry showEntry did not allow.
    if (!e || tbRestore->isHidden() || !tbRestore->isEnabled())
        return false;
    DocumentRestore::Outcome outcome;
    QString message;
    const ServiceResult r = DocumentRestore::restore(AppContext::current(), e->id, &outcome, &message);
    if (r != ServiceResult::Done) {
        // A save that refused has shown its own message.
        if (!message.isEmpty())
            ShowMess(message, r == ServiceResult::Failed ? Messenger::Error : Messenger::Warning);
        return false;
    }
    // When the restore changed the document code, the service's message is shown; otherwise the
    // standard text names the code.
    ShowMess(outcome.codeChanged() ? message : restoredText(outcome.code), Messenger::Information);
    // The restoration is in the log now, and the document is back.
    const qint64 id = e->id;
    if (tbQueryClick()) {
        const auto it = m_byId.constFind(id);
        // Rows are scanned only if the id is still in the reloaded log; the row with the same F_ID
        // becomes current.
        for (int row = 0; it != m_byId.cend() && row < m_grid->rowCount(); ++row)
            if (m_grid->value(row, kIdField).toLongLong() == id) {
                m_grid->setCurrentRow(row);
                break;
            }
        // showEntry runs again so the panes reflect the restored document, whether or not the
        // selection moved.
        showEntry();
    }
    return true;
}

// ---- print and export ---------------------------------------------------------

bool TFrmOperLog::printClick()
{
    // An empty grid prints nothing and returns false.
    if (m_grid->rowCount() == 0)
        return false;
    const OperationLog::Filter f = filter();
    QString period;
    // The period line appears only when at least one end is set; a missing end prints as blank.
    if (f.from.isValid() || f.to.isValid())
        period = QStringLiteral("统计日期：自 %1 至 %2")
                     .arg(f.from.isValid() ? f.from.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                         f.to.isValid() ? f.to.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    return m_grid->print(windowTitle(), 1, QStringLiteral("date"), period);
}

QString TFrmOperLog::tbExportClick()
{
    // An empty grid exports nothing and returns an empty string.
    if (m_grid->rowCount() == 0)
        return QString();
    return GridServices::exportGrid(m_grid, QStringLiteral("操作日志"), 1, this);
}

// ---- keys --------------------------------------------------------------------

void TFrmOperLog::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool TFrmOperLog::eventFilter(QObject* watched, QEvent* event)
{
    // The window's keys work from every control of it, not from a list's open popup.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == window() && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TFrmOperLog::handleKey(QKeyEvent* event)
{
    // Esc counts only with no modifier held, while Ctrl+Q also works with other modifiers added;
    // each one clicks its toolbar button, so both go through the button's own connection.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        tbExit->click();
        return true;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Q) {
        tbQuery->click();
        return true;
    }
    return false;
}
