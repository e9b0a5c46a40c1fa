/*
 * Runs the entry window for the ordinary document kinds. Every difference between kinds is read
 * from the EntryKind row found at construction: which counterpart field the header has, whether
 * the depot is preselected, whether Add opens the picker, and which print templates apply. The
 * base class drives the list, browse and edit cycle and calls back here to read a day's list, show
 * a document in the fields, blank them for a new one, and validate and build the document to save.
 * Lines come from the grid, from scanned barcodes through the barcode panel, or from an Excel
 * import hook, and browse mode gates the panel, the import button and printing.
 */
#include "frmdeptgl.h"
#include "app/appcontext.h"
#include "app/uiservices.h"

#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/dates.h"
#include "data/gridlayout.h"
#include "data/gridmodel.h"
#include "data/gridservices.h"
#include "data/numbertext.h"
#include "data/querycursor.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "documents/entrykinds.h"
#include "documents/entrylinefields.h"
#include "documents/lineediting.h"
#include "entryhooks.h"
#include "masterdata/lookupservice.h"
#include "printservices.h"
#include "reportdataset.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Looks up the kind's row. An unknown kind stops a debug build at the assertion, while a release
// build falls back to kind 1's row so the window still has a configuration to dereference.
const EntryKind* deptEntryKind(int kind)
{
    const EntryKind* k = EntryKinds::find(kind);
    Q_ASSERT(k);
    return k ? k : EntryKinds::find(1);
}

EntryWindowTraits deptTraits(const EntryKind& k)
{
    // Copies the per-kind switches the base window needs before any widget exists.
    EntryWindowTraits t;
    t.doubleClickEdits = k.doubleClickEdits;
    // The stocktaking window opens the picker from the goods code too.
    t.codeColumnPicks = k.countedLines;
    // positionAfterAudit is 1 when the kind's firstAfterAudit flag is set and 2 otherwise.
    t.positionAfterAudit = k.firstAfterAudit ? 1 : 2;
    return t;
}
} // namespace

// The kind is looked up twice in the initializer because the base class is built before m_kind is
// set; both calls return the same row.
TFrmDeptGl::TFrmDeptGl(int kind, QWidget* parent)
    : TEntryWindowBase(deptEntryKind(kind)->base(), deptTraits(*deptEntryKind(kind)), parent)
    , m_kind(deptEntryKind(kind))
{
    // Builds the widgets before fillLists, which dereferences cbbDepot and cbbEmpName and would
    // hit null pointers if it ran first.
    buildUi();
    // Create: list date today, the drop-downs filled, the first depot chosen.
    fillLists();
    // With preselectDepot the first permitted depot is chosen. Otherwise, or when the operator is
    // permitted no depot at all, index -1 leaves the depot empty.
    if (m_kind->preselectDepot && cbbDepot->count() > 0)
        cbbDepot->setCurrentIndex(0);
    else
        cbbDepot->setCurrentIndex(-1);
    m_editFlag = false;
}

TFrmDeptGl::~TFrmDeptGl() = default;

// The panel's visibility is set by the sbTM toggle and by SetBrowseMode. Enter in edtTM reaches
// barcodeEnter through enterInControl.
void TFrmDeptGl::buildAboveGrid(QVBoxLayout* root)
{
    // Barcode panel.
    m_barcodePanel = new QFrame(this);
    m_barcodePanel->setObjectName(QStringLiteral("pnlTM"));
    auto* tm = new QHBoxLayout(m_barcodePanel);
    tm->setContentsMargins(4, 0, 4, 0);
    edtTM = new QLineEdit(m_barcodePanel);
    edtTM->setObjectName(QStringLiteral("edtTM"));
    // The quantity starts at 1, so each scan adds one unit unless the user changes it.
    // barcodeEnter clears only the barcode, so a changed quantity stays for the following scans.
    edtTMAmount = new QLineEdit(QStringLiteral("1"), m_barcodePanel);
    edtTMAmount->setObjectName(QStringLiteral("edtTMAmount"));
    edtTMAmount->setMaximumWidth(80);
    edtTMAmount->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    tm->addWidget(new QLabel(QStringLiteral("条    码："), m_barcodePanel));
    tm->addWidget(edtTM, 1);
    tm->addWidget(new QLabel(QStringLiteral("数    量："), m_barcodePanel));
    tm->addWidget(edtTMAmount);
    root->addWidget(m_barcodePanel);
}

void TFrmDeptGl::extendGridMenu(QMenu* menu)
{
    menu->addSeparator();
    addGridAction(QStringLiteral("显示字段列表"), Qt::Key_F11, "actColumns", [this] { showColumnChooser(); });
    addGridAction(QStringLiteral("保存当前设置"), Qt::Key_F12, "actSaveLayout", [this] { saveGridLayout(); });
}

void TFrmDeptGl::buildFooterButtons(QFrame* footer, QHBoxLayout* layout)
{
    sbTM = new QToolButton(footer);
    sbTM->setObjectName(QStringLiteral("sbTM"));
    sbTM->setText(QStringLiteral("条码输入"));
    sbTM->setCheckable(true);
    // The panel appears only when the toggle is down and the window is editing. In browse mode the
    // toggle keeps its state, so SetBrowseMode can bring the panel back when editing resumes.
    connect(sbTM, &QToolButton::toggled, this, [this](bool down) {
        m_barcodePanel->setVisible(!m_browse && down);
        if (!m_browse && down)
            edtTM->setFocus();
    });
    sbExcel = new QToolButton(footer);
    sbExcel->setObjectName(QStringLiteral("sbExcel"));
    sbExcel->setText(QStringLiteral("Excel导入"));
    // When no import hook is registered the click does nothing. The kind's importType is passed
    // through to the hook.
    connect(sbExcel, &QToolButton::clicked, this, [this] {
        if (const auto& hook = EntryHooks::excelImport())
            hook(this, m_kind->base().importType);
    });
    layout->addWidget(sbTM);
    layout->addWidget(sbExcel);
}

void TFrmDeptGl::buildHeader(QGroupBox* box)
{
    const DocumentKind& k = m_kind->base();
    // The counterpart field takes one of three forms: a line edit with a picker button when the
    // kind has a client picker, a combo box when the kind names another counterpart, or none. In
    // the last case counterpart stays null and row 1 omits that cell.
    QGridLayout* g = buildCommonHeaderFields(box);

    QWidget* counterpart = nullptr;
    if (m_kind->hasClientPicker()) {
        counterpart = editWithButton(box, QStringLiteral("cbeClient"), cbeClient, m_clientButton);
        connect(m_clientButton, &QToolButton::clicked, this, &TFrmDeptGl::pickClient);
    } else if (m_kind->counterpart != EntryKind::Counterpart::None) {
        cbbClient = new QComboBox(box);
        cbbClient->setObjectName(QStringLiteral("cbbClient"));
        counterpart = cbbClient;
    }
    // The employee box is editable, so a name outside the active list can still be typed or shown.
    cbbEmpName = new QComboBox(box);
    cbbEmpName->setObjectName(QStringLiteral("cbbEmpName"));
    cbbEmpName->setEditable(true);
    edtOldCode = new QLineEdit(box);
    edtOldCode->setObjectName(QStringLiteral("edtOldCode"));
    auto* buttons = new QVBoxLayout;
    buildRemark(g, box, 2, 5, 48, buttons, QStringLiteral("增行(&F9)"), QStringLiteral("删行(&F10)"));

    addHeaderRows(
        g, 0, {{QStringLiteral("单据编号："), edtCode}, {k.dateLabel, dtpMakeDate}, {k.depotLabel, cbbDepot}});
    QList<HeaderCell> second;
    if (counterpart)
        second.append({k.clientLabel, counterpart});
    second.append({QStringLiteral("经 手 人："), cbbEmpName});
    second.append({QStringLiteral("原始单号："), edtOldCode});
    addHeaderRows(g, 1, second);
    // The add-line and delete-line buttons sit in column 6, spanning three rows to the right of
    // the header fields.
    g->addLayout(buttons, 0, 6, 3, 1);
}

// Refills every drop-down from the database. A failed lookup leaves that list empty rather than
// half filled.
void TFrmDeptGl::fillLists()
{
    cbbDepot->clear();
    cbbDepot->addItems(permittedDepots());
    QStringList emps;
    // A failed list is shown by the data module and stays empty.
    if (!LookupService::activeEmployees(AppContext::current(), emps))
        emps.clear();
    cbbEmpName->clear();
    cbbEmpName->addItems(emps);
    if (cbbClient) {
        QStringList items;
        // The sending depot of a transfer is not limited to the operator's depots.
        const bool listed = m_kind->counterpart == EntryKind::Counterpart::Depots
            ? LookupService::allDepots(AppContext::current(), items)
            : LookupService::departments(AppContext::current(), items);
        if (!listed)
            items.clear(); // shown by the data module
        cbbClient->clear();
        cbbClient->addItems(items);
        // No counterpart is chosen after a refill.
        cbbClient->setCurrentIndex(-1);
    }
}

QList<GridColumnDef> TFrmDeptGl::designedColumns() const
{
    return EntryLineFields::gridColumns(EntryLineFields::defaultColumns(kind()));
}

void TFrmDeptGl::applyWindowSettings()
{
    // setChecked emits toggled only when the state changes. The toggle handler then shows or hides
    // the barcode panel to match the saved option.
    sbTM->setChecked(AppContext::current().opts().barcodeInput);
    // User-defined captions.
    GridServices::applyUserFields(m_grid);
}

void TFrmDeptGl::SetBrowseMode(bool browse)
{
    TEntryWindowBase::SetBrowseMode(browse);
    // Import is offered only while editing and only when a hook is registered. The client button
    // here depends only on whether a picker hook exists.
    sbExcel->setEnabled(!browse && bool(EntryHooks::excelImport()));
    if (m_clientButton)
        m_clientButton->setEnabled(bool(EntryHooks::clientPicker()));
    m_barcodePanel->setVisible(!browse && sbTM->isChecked());
}

// Reads the kind's documents dated m_listDate into header-only Documents, one per record. Only
// Failed is reported here; any other result that is not Done returns false without a message.
bool TFrmDeptGl::readList(QList<Document>& list)
{
    DocumentStore store(AppContext::current());
    QList<QSqlRecord> records;
    const DocumentStore::Result r = store.dayList(kind(), m_listDate, records);
    if (r == DocumentStore::Failed)
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + store.errorString(), Messenger::Error);
    if (r != DocumentStore::Done)
        return false; // a refusal has been shown
    for (const QSqlRecord& rec : records)
        list << DocumentStore::headerFromRecord(rec);
    return true;
}

// A depot missing from a non-editable list is appended and selected. Reopening the same document
// then finds it by text instead of adding it again. For example, a stored depot "X" that is not
// among the permitted depots becomes the last item the first time and is found by findText
// afterwards.
void TFrmDeptGl::showDocumentFields(int index)
{
    const Document& d = m_list.at(index);
    const int di = cbbDepot->findText(d.depot);
    if (di >= 0)
        cbbDepot->setCurrentIndex(di);
    else if (cbbDepot->isEditable())
        cbbDepot->setEditText(d.depot);
    else {
        // A depot no longer listed (or not permitted) is still shown as stored.
        cbbDepot->addItem(d.depot);
        cbbDepot->setCurrentIndex(cbbDepot->count() - 1);
    }
    setCounterpartText(d.client);
    cbbEmpName->setEditText(d.empName);
    edtOldCode->setText(d.oldCode);
    edtAuditer->setText(d.auditer);
}

// Blanking the employee needs both calls: setEditText empties the edit text, and index -1 drops
// any selected item.
void TFrmDeptGl::showBlankFields()
{
    // The depot keeps its current value.
    setCounterpartText(QString());
    cbbEmpName->setEditText(QString());
    cbbEmpName->setCurrentIndex(-1);
    edtOldCode->clear();
}

// With preselectDepot the depot and the counterpart combo carry over to the new document;
// otherwise both are cleared. A line-edit counterpart is not touched here.
void TFrmDeptGl::clearForNew()
{
    if (!m_kind->preselectDepot) {
        cbbDepot->setCurrentIndex(-1);
        if (cbbClient)
            cbbClient->setCurrentIndex(-1);
    }
}

// Builds the header from the widgets as they are, unsaved edits included, on top of the base
// class's common fields.
Document TFrmDeptGl::headerFromFields() const
{
    Document d = commonHeader();
    d.client = counterpartText();
    d.auditer = edtAuditer->text();
    d.empName = cbbEmpName->currentText();
    d.oldCode = edtOldCode->text();
    d.mem = Mem->toPlainText();
    return d;
}

// In browse mode with a valid current index, the header is the stored list entry rather than the
// fields. In edit mode, or with no current document, it comes from the fields. The lines always
// come from the grid.
Document TFrmDeptGl::shownDocument() const
{
    Document d = headerFromFields();
    if (m_cur >= 0 && m_cur < m_list.size() && m_browse) {
        d = m_list.at(m_cur);
    }
    d.lines = lines();
    return d;
}

// The line edit wins when both fields exist. With neither, the counterpart is empty.
QString TFrmDeptGl::counterpartText() const
{
    if (cbeClient)
        return cbeClient->text();
    if (cbbClient)
        return cbbClient->currentText();
    return QString();
}

void TFrmDeptGl::setCounterpartText(const QString& text)
{
    if (cbeClient) {
        cbeClient->setText(text);
    } else if (cbbClient) {
        const int i = cbbClient->findText(text);
        // Empty text selects index -1 unless an empty item exists, which clears the choice. A name
        // not in the list is appended and selected, as for the depot, so a stored counterpart that
        // is no longer listed still shows.
        if (i >= 0 || text.isEmpty()) {
            cbbClient->setCurrentIndex(i);
        } else {
            cbbClient->addItem(text);
            cbbClient->setCurrentIndex(cbbClient->count() - 1);
        }
    }
}

void TFrmDeptGl::focusCounterpart()
{
    if (cbeClient)
        cbeClient->setFocus();
    else if (cbbClient)
        cbbClient->setFocus();
}

void TFrmDeptGl::pickClient()
{
    const auto& hook = EntryHooks::clientPicker();
    if (!hook)
        return;
    // The picker gets the field's current text. A nullopt result leaves the field unchanged.
    if (const std::optional<QString> name = hook(this, m_kind->clientPickerMode(), cbeClient->text()))
        cbeClient->setText(*name);
}

// Checks run in a fixed order and stop at the first failure, each focusing the field at fault. The
// order is: depot chosen, counterpart filled when the kind sets clientEmptyText, kind 10's depot
// and counterpart differing, then a readable entry date.
bool TFrmDeptGl::validateForSave()
{
    const DocumentKind& k = m_kind->base();
    if (!depotChosen())
        return false;
    if (!k.clientEmptyText.isEmpty() && counterpartText().trimmed().isEmpty()) {
        ShowMess(k.clientEmptyText, Messenger::Information);
        focusCounterpart();
        return false;
    }
    // The comparison uses trimmed text, so depot "A " and counterpart "A" count as the same and
    // the save is refused.
    if (kind() == 10 && cbbDepot->currentText().trimmed() == counterpartText().trimmed()) {
        ShowMess(QStringLiteral("调出仓库跟调入仓库相同，请检查！"), Messenger::Information);
        cbbDepot->setFocus();
        return false;
    }
    return entryDateReadable();
}

Document TFrmDeptGl::documentToSave() const
{
    Document doc = headerFromFields();
    // Kind 11 never saves a counterpart, whatever the field holds.
    if (kind() == 11)
        doc.client.clear();
    doc.lines = lines();
    return doc;
}

QString TFrmDeptGl::templateName(int index) const
{
    return m_kind->templateName(index);
}

// Reads the print data of m_curCode. NotFound still returns true, with the data sets built from h
// and l as the store left them. Failed is reported, and any other result returns false.
bool TFrmDeptGl::printData(ReportDataSet& header, ReportDataSet& lines) const
{
    DocumentStore store(AppContext::current());
    RowSet h, l;
    const DocumentStore::Result r = store.printData(m_curCode, m_kind->orderedLines, h, l);
    if (r == DocumentStore::Failed)
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + store.errorString(), Messenger::Error);
    if (r != DocumentStore::Done && r != DocumentStore::NotFound)
        return false; // a refusal has been shown
    header = dataSet(h);
    lines = dataSet(l);
    return true;
}

void TFrmDeptGl::printTemplate(int index)
{
    // Printing works only on a stored document shown in browse mode; m_cur below 0 means none is
    // shown.
    if (m_cur < 0 || !m_browse)
        return;
    ReportDataSet header, lines;
    if (printData(header, lines))
        PrintServices::documentPrint(AppContext::current(), m_kind->templateName(index), header, lines);
}

// ---- lines ------------------------------------------------------------------

void TFrmDeptGl::addLineButton()
{
    // Kinds with addLineOpensPicker open the goods picker instead of adding an empty line.
    if (m_kind->addLineOpensPicker)
        openGoodPicker();
    else
        addLine();
}

// Kinds with counted lines need a depot before goods are picked. The refusal message comes from
// the kind.
bool TFrmDeptGl::readyToPick()
{
    if (m_kind->countedLines && cbbDepot->currentText().trimmed().isEmpty()) {
        ShowMess(m_kind->base().depotEmptyText, Messenger::Information);
        cbbDepot->setFocus();
        return false;
    }
    return true;
}

void TFrmDeptGl::appendImportedLines(const QList<DocumentLine>& imported)
{
    for (DocumentLine l : imported) {
        // Each imported line takes the document's code: the saved code when one is current,
        // otherwise the trimmed code typed in the header. For example, a new document with " D001"
        // in edtCode stamps "D001".
        l.code = m_curCode.isEmpty() ? edtCode->text().trimmed() : m_curCode;
        appendLine(l);
    }
}

// logicalIndex(0) maps the leftmost visual column back to its model column. If the user dragged
// model column 3 to the front, entry starts in column 3.
int TFrmDeptGl::entryColumn() const
{
    // The first column as shown.
    return m_grid->view()->horizontalHeader()->logicalIndex(0);
}

// Returns true only for a parsed number, which is written to *quantity. On failure the box keeps
// focus with its text selected, ready to be retyped.
bool TFrmDeptGl::readBarcodeQuantity(double* quantity)
{
    const QString text = edtTMAmount->text();
    const NumberText::Parse p = NumberText::parse(text, quantity);
    if (p == NumberText::Parse::Number)
        return true;
    // Neither an empty box nor text that is not a number is read as some quantity.
    if (p == NumberText::Parse::Empty)
        ShowMess(QStringLiteral("请输入数量！"), Messenger::Information);
    else
        ShowMess(DataGrid::refusedText(QStringLiteral("数量"), text.trimmed(), GridModel::FieldType::Number),
            Messenger::Warning);
    edtTMAmount->setFocus();
    edtTMAmount->selectAll();
    return false;
}

// Turns the scanned barcode and the quantity into one new line. The call is ignored in browse
// mode, and an empty barcode or unreadable quantity stops it before the grid is touched.
void TFrmDeptGl::barcodeEnter()
{
    if (m_browse)
        return;
    const QString barcode = edtTM->text().trimmed();
    if (barcode.isEmpty()) {
        ShowMess(QStringLiteral("请输入条码！"), Messenger::Information);
        edtTM->setFocus();
        return;
    }
    double qty = 0;
    if (!readBarcodeQuantity(&qty))
        return;
    // A line being entered is dropped: an empty appended line goes away.
    m_grid->cancelEdit();
    // Without a current row, the last row is checked. An empty line that was never saved (id 0) is
    // removed so the scan leaves no blank row. For example, with rows 0 to 2 and no current row,
    // an empty unsaved row 2 is dropped before the new line is appended.
    const int cur = m_grid->currentRow() >= 0 ? m_grid->currentRow() : m_grid->rowCount() - 1;
    if (cur >= 0 && cur < m_grid->rowCount() && line(cur).isEmpty() && line(cur).id == 0)
        m_grid->removeRow(cur);
    QString err;
    // The lookup uses the header as the fields hold it now. A failure with no error text shows
    // nothing and only returns focus to the barcode field.
    const std::optional<DocumentLine> scanned
        = LineEditing::lineFromBarcode(AppContext::current(), headerFromFields(), barcode, qty, &err);
    if (!scanned) {
        if (!err.isEmpty())
            ShowMess(err, Messenger::Error);
        edtTM->setFocus();
        return;
    }
    // After a successful scan the new line becomes current, and the barcode field is cleared and
    // refocused for the next scan.
    const int row = appendLine(*scanned);
    m_grid->setCurrentCell(row, 0);
    edtTM->clear();
    edtTM->setFocus();
}

void TFrmDeptGl::saveGridLayout()
{
    GridServices::saveLayoutAsked(m_grid, m_kind->base().layoutKey);
}

void TFrmDeptGl::showColumnChooser()
{
    GridServices::chooseColumns(m_grid, this);
}

// Claims Enter only in the barcode field; returning false leaves Enter in any other control to the
// caller.
bool TFrmDeptGl::enterInControl(QWidget* w)
{
    if (w != edtTM)
        return false;
    barcodeEnter();
    return true;
}
