/*
 * Builds and runs an entry window that pages through a list of stored documents of one kind. It
 * shows the current document's header and lines, and lets the operator create, edit, save, delete,
 * audit, unaudit, print and design print templates. OpenBillList reads the list and picks m_cur.
 * ShowCurrentBill fills the header from m_list and loads that document's lines from DocumentStore
 * into the grid. SetBrowseMode switches the toolbar, header, date picker and grid actions between
 * browse and edit state. Line edits pass through LineEditing, which recomputes a line; updateLine
 * writes back only changed cells, while m_acceptedRow and m_acceptedLine keep the last accepted
 * values of the current line so a refused value can be put back. buildUi must run before the
 * window is shown, because showEvent and every handler use the widgets it creates.
 */
#include "entrywindowbase.h"
#include "app/appcontext.h"
#include "app/uiservices.h"

#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "data/datagrid.h"
#include "data/dates.h"
#include "data/gridlayout.h"
#include "data/gridmodel.h"
#include "data/gridservices.h"
#include "data/querycursor.h"
#include "dlggoodxz.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "documents/entrykinds.h"
#include "documents/entrylinefields.h"
#include "documents/lineediting.h"
#include "documents/numbering.h"
#include "masterdata/lookupservice.h"
#include "printservices.h"
#include "reportdataset.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The read-only colour of code fields (15898019).
const QColor entryBaseReadOnlyColour(0xA3, 0x95, 0xF2);
} // namespace

// Keeps only a pointer to kind, so the DocumentKind must live as long as the window.
// WA_DeleteOnClose deletes the window once it closes, whether by tbExit, by Escape in browse state
// or by the system close.
TEntryWindowBase::TEntryWindowBase(const DocumentKind& kind, const EntryWindowTraits& traits, QWidget* parent)
    : QWidget(parent)
    , m_docKind(&kind)
    , m_traits(traits)
{
    setObjectName(kind.windowClass);
    setWindowTitle(kind.windowCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    // m_listDate starts at today and is the value buildUi puts into the list date picker.
    m_listDate = Clock::today();
}

TEntryWindowBase::~TEntryWindowBase() = default;

int TEntryWindowBase::kind() const
{
    return m_docKind->kind;
}

// Out-of-range indexes are clamped to the three tails. For example, with title T and i = 1 the
// result is 打印T(A4), and i = 7 gives the tail of index 2.
QString TEntryWindowBase::printCaption(int i) const
{
    static const QString tails[3] = {QString(), QStringLiteral("(A4)"), QStringLiteral("(不含单价和金额)")};
    return QStringLiteral("打印") + m_docKind->title + tails[qBound(0, i, 2)];
}

QString TEntryWindowBase::designCaption(int i) const
{
    // mid(2) drops the two characters of 打印 that printCaption always starts with. For example,
    // 打印T(A4) becomes 设置T(A4), so print and design entries share their tails.
    return QStringLiteral("设置") + printCaption(i).mid(2);
}

QString TEntryWindowBase::operName() const
{
    return AppContext::current().who().operName;
}

QStringList TEntryWindowBase::permittedDepots()
{
    // On a failed lookup an empty list is returned rather than a partly filled one.
    QStringList depots;
    if (!LookupService::permittedDepots(AppContext::current(), depots))
        return {}; // shown by the data module
    return depots;
}

ReportDataSet TEntryWindowBase::dataSet(const RowSet& rows)
{
    // Each row of rows is added in order under the column names of rows; an empty RowSet gives a
    // set with columns and no rows.
    ReportDataSet set(rows.columns);
    for (const QVariantList& r : rows.rows)
        set.addRow(r);
    return set;
}

// Sets the base colour on a copy of the palette and then applies it, so other palette roles of e
// stay as they were; the read-only flag is set on its own.
void TEntryWindowBase::setReadOnlyColour(QLineEdit* e, bool readOnly)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, entryBaseReadOnlyColour);
    e->setPalette(p);
    e->setReadOnly(readOnly);
}

// The edit and its button come back through the reference parameters, and the container widget is
// the return value. The edit gets stretch factor 1 so it takes the spare width, and the button is
// named after the edit with a Button suffix.
QWidget* TEntryWindowBase::editWithButton(QWidget* parent, const QString& name, QLineEdit*& edit, QToolButton*& button)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    edit = new QLineEdit(w);
    edit->setObjectName(name);
    button = new QToolButton(w);
    button->setObjectName(name + QStringLiteral("Button"));
    button->setText(QStringLiteral("…"));
    h->addWidget(edit, 1);
    h->addWidget(button);
    return w;
}

// ---- building ---------------------------------------------------------------

void TEntryWindowBase::buildUi()
{
    // Widgets are stacked top to bottom in this order: toolbar, title row, header box, anything
    // buildAboveGrid adds, the line grid with stretch 1, then the footer panel.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);

    m_toolBar = new QFrame(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    buildToolBar(m_toolBar);
    root->addWidget(m_toolBar);

    // Title row: document title, list date, audit state.
    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(m_docKind->title, this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    m_title->setFont(tf);
    m_dtpDate = new QDateEdit(this);
    m_dtpDate->setObjectName(QStringLiteral("dtpDate"));
    m_dtpDate->setDisplayFormat(QString::fromLatin1(Dates::DateFormat));
    m_dtpDate->setCalendarPopup(true);
    m_dtpDate->setDate(m_listDate);
    // The equality check skips a refresh when the date is set to the value already held. Before
    // the first show, or in edit state, only m_listDate changes and the list is not reread.
    connect(m_dtpDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d == m_listDate)
            return;
        m_listDate = d;
        if (m_shown && m_browse) {
            OpenBillList(0);
            ShowCurrentBill();
        }
    });
    m_lblCheck = new QLabel(QStringLiteral("未审核"), this);
    m_lblCheck->setObjectName(QStringLiteral("lblCheck"));
    QFont cf = m_lblCheck->font();
    cf.setPointSize(cf.pointSize() + 4);
    cf.setBold(true);
    m_lblCheck->setFont(cf);
    titleRow->addStretch(1);
    titleRow->addWidget(m_title);
    titleRow->addSpacing(24);
    titleRow->addWidget(new QLabel(QStringLiteral("日期："), this));
    titleRow->addWidget(m_dtpDate);
    titleRow->addStretch(1);
    titleRow->addWidget(m_lblCheck);
    root->addLayout(titleRow);

    m_header = new QGroupBox(this);
    m_header->setObjectName(QStringLiteral("GroupBox1"));
    buildHeader(m_header);
    root->addWidget(m_header);

    buildAboveGrid(root);

    // Line grid: the rows are the lines of the shown document, held here until it is saved.
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // Lines keep the order they were entered in; a title click does not reorder them.
    m_grid->setSortOnTitleClick(false);
    // Field types are set for every line field before setRows, so number and date cells are typed
    // from the start.
    if (!m_traits.gridFooter)
        m_grid->footerView()->hide();
    for (const QString& f : EntryLineFields::fields()) {
        if (EntryLineFields::isNumeric(f))
            m_grid->setFieldType(f, GridModel::FieldType::Number);
        else if (EntryLineFields::isDate(f))
            m_grid->setFieldType(f, GridModel::FieldType::Date);
        else
            m_grid->setFieldType(f, GridModel::FieldType::Text);
    }
    m_grid->setRows(EntryLineFields::fields());
    // Colours each row from its F_Amount. With roundedNegative, an amount of -0.4 rounds to zero
    // and is not marked, while -0.6 rounds to -1 and is; without the trait, both are red.
    m_grid->setRowColorHook([this](int row, QColor& text, QColor& background) {
        // Lines that take goods back stand out in red.
        const double amount = m_grid->value(row, QStringLiteral("F_Amount")).toDouble();
        if ((m_traits.roundedNegative ? std::round(amount) : amount) < 0) {
            text = Qt::red;
            background = QGuiApplication::palette().color(QPalette::Button);
        }
    });
    root->addWidget(m_grid, 1);
    connect(m_grid, &DataGrid::cellEdited, this, &TEntryWindowBase::lineCellEdited);
    connect(m_grid, &DataGrid::currentRowChanged, this, &TEntryWindowBase::rememberLine);
    connect(m_grid, &DataGrid::enterPressed, this, &TEntryWindowBase::gridEnter);
    // The clicked row is made current first, because openGoodPicker and the picked line work on
    // the current row.
    connect(m_grid, &DataGrid::ellipsisClicked, this, [this](int row, const QString&) {
        if (m_grid->currentRow() != row)
            m_grid->setCurrentRow(row);
        openGoodPicker();
    });
    // Editing by double click follows tbEdit's enabled state, which SetBrowseMode ties to the edit
    // right, so it can never do more than the button could.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_browse && m_traits.doubleClickEdits && tbEdit->isEnabled())
            tbEditClick();
    });

    // Grid popup menu (edit state) and its shortcuts.
    m_gridMenu = new QMenu(this);
    // F9 and F10 fire only while focus is inside this window, and SetBrowseMode disables them in
    // browse state.
    addGridAction(QStringLiteral("增行"), Qt::Key_F9, "actAddLine", &TEntryWindowBase::addLine);
    addGridAction(QStringLiteral("删行"), Qt::Key_F10, "actDelLine", &TEntryWindowBase::deleteLine);
    extendGridMenu(m_gridMenu);
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup menu appears only in edit state; in browse state a right click does nothing.
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!m_browse)
            m_gridMenu->popup(m_grid->view()->viewport()->mapToGlobal(p));
    });

    // Footer panel.
    m_footerPanel = new QFrame(this);
    m_footerPanel->setObjectName(QStringLiteral("Panel2"));
    auto* fp = new QHBoxLayout(m_footerPanel);
    fp->setContentsMargins(4, 2, 4, 2);
    buildFooterButtons(m_footerPanel, fp);
    // Maker and auditer are read-only, but edtDate stays editable; its text is parsed by
    // EntryKinds::parseEntryDate in commonHeader and entryDateReadable.
    edtMaker = new QLineEdit(m_footerPanel);
    edtMaker->setObjectName(QStringLiteral("edtMaker"));
    edtMaker->setReadOnly(true);
    edtAuditer = new QLineEdit(m_footerPanel);
    edtAuditer->setObjectName(QStringLiteral("edtAuditer"));
    edtAuditer->setReadOnly(true);
    edtDate = new QLineEdit(m_footerPanel);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setMaximumWidth(110);
    fp->addStretch(1);
    fp->addWidget(new QLabel(QStringLiteral("制 单 人："), m_footerPanel));
    fp->addWidget(edtMaker);
    fp->addWidget(new QLabel(QStringLiteral("审 核 人："), m_footerPanel));
    fp->addWidget(edtAuditer);
    fp->addWidget(new QLabel(QStringLiteral("制单日期："), m_footerPanel));
    fp->addWidget(edtDate);
    root->addWidget(m_footerPanel);

    // The window sees keys before its controls.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
    resize(900, 600);
}

// Registers the action on the window and records it in m_gridActions, which is the list
// SetBrowseMode enables and disables.
QAction* TEntryWindowBase::setUpGridAction(QAction* a, Qt::Key key, const char* name)
{
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    m_gridActions << a;
    return a;
}

void TEntryWindowBase::buildToolBar(QWidget* bar)
{
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    // Adds a separator widget to the toolbar layout at the current position.
    auto sep = [&] { h->addWidget(UiServices::toolBarSeparator(bar)); };
    tbNew = UiServices::textToolButton(bar, "tbNew", QStringLiteral("新增"));
    tbEdit = UiServices::textToolButton(bar, "tbEdit", QStringLiteral("修改"));
    tbDel = UiServices::textToolButton(bar, "tbDel", QStringLiteral("删除"));
    tbFirst = UiServices::textToolButton(bar, "tbFirst", QStringLiteral("首项"));
    tbPrior = UiServices::textToolButton(bar, "tbPrior", QStringLiteral("前项"));
    tbNext = UiServices::textToolButton(bar, "tbNext", QStringLiteral("后项"));
    tbLast = UiServices::textToolButton(bar, "tbLast", QStringLiteral("末项"));
    tbSave = UiServices::textToolButton(bar, "tbSave", QStringLiteral("保存"));
    tbCancel = UiServices::textToolButton(bar, "tbCancel", QStringLiteral("取消"));
    tbCheck = UiServices::textToolButton(bar, "tbCheck", QStringLiteral("审核"));
    tbFcheck = UiServices::textToolButton(bar, "tbFcheck", QStringLiteral("反审"));
    tbPrint = UiServices::textToolButton(bar, "tbPrint", QStringLiteral("打印"));
    tbSet = UiServices::textToolButton(bar, "tbSet", QStringLiteral("设置"));
    tbExit = UiServices::textToolButton(bar, "tbExit", QStringLiteral("退出"));
    for (QToolButton* b : {tbNew, tbEdit, tbDel})
        h->addWidget(b);
    sep();
    for (QToolButton* b : {tbFirst, tbPrior, tbNext, tbLast})
        h->addWidget(b);
    sep();
    h->addWidget(tbSave);
    h->addWidget(tbCancel);
    sep();
    for (QToolButton* b : {tbCheck, tbFcheck, tbPrint, tbSet})
        h->addWidget(b);
    sep();
    h->addWidget(tbExit);
    h->addStretch(1);

    using Click = void (TEntryWindowBase::*)();
    // Maps each plain toolbar button to its handler. tbExit, tbPrint and tbSet are wired
    // separately below because they close the window or open menus.
    const std::pair<QToolButton*, Click> clicks[] = {{tbNew, &TEntryWindowBase::tbNewClick},
        {tbEdit, &TEntryWindowBase::tbEditClick}, {tbDel, &TEntryWindowBase::tbDelClick},
        {tbFirst, &TEntryWindowBase::tbFirstClick}, {tbPrior, &TEntryWindowBase::tbPriorClick},
        {tbNext, &TEntryWindowBase::tbNextClick}, {tbLast, &TEntryWindowBase::tbLastClick},
        {tbSave, &TEntryWindowBase::tbSaveClick}, {tbCancel, &TEntryWindowBase::tbCancelClick},
        {tbCheck, &TEntryWindowBase::tbCheckClick}, {tbFcheck, &TEntryWindowBase::tbFcheckClick}};
    for (const auto& [button, click] : clicks)
        connect(button, &QToolButton::clicked, this, click);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmPrint"));
    auto* setMenu = new QMenu(this);
    setMenu->setObjectName(QStringLiteral("pmSet"));
    // Builds three print entries and three design entries with indexes 0 to 2. They are kept in
    // m_printEntries and m_designEntries so applyShowSettings can hide the priced ones.
    for (int i = 0; i < 3; ++i) {
        QAction* p = printMenu->addAction(printCaption(i), this, [this, i] { printTemplate(i); });
        p->setObjectName(QStringLiteral("actPrint%1").arg(i));
        m_printEntries << p;
        QAction* d = setMenu->addAction(designCaption(i), this, [this, i] { designTemplate(i); });
        d->setObjectName(QStringLiteral("actDesign%1").arg(i));
        m_designEntries << d;
    }
    tbPrint->setMenu(printMenu);
    // With MenuButtonPopup the arrow opens the menu and the main part of the button runs the
    // default template m_printDefault.
    tbPrint->setPopupMode(QToolButton::MenuButtonPopup);
    tbSet->setMenu(setMenu);
    tbSet->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbPrint, &QToolButton::clicked, this, [this] { printTemplate(m_printDefault); });
    connect(tbSet, &QToolButton::clicked, this, [this] { designTemplate(m_printDefault); });
}

QGridLayout* TEntryWindowBase::buildCommonHeaderFields(QGroupBox* box)
{
    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    // Stretch goes to the odd columns, which hold the fields; the even columns hold the captions
    // from addHeaderRows.
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    // edtCode gets the read-only colour and flag, so the code is shown but never typed.
    edtCode = new QLineEdit(box);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    setReadOnlyColour(edtCode);
    dtpMakeDate = new QDateEdit(box);
    dtpMakeDate->setObjectName(QStringLiteral("dtpMakeDate"));
    dtpMakeDate->setDisplayFormat(QString::fromLatin1(Dates::DateFormat));
    dtpMakeDate->setCalendarPopup(true);
    dtpMakeDate->setDate(Clock::today());
    cbbDepot = new QComboBox(box);
    cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    cbbDepot->setEditable(false);
    return g;
}

// Lays cells out three per row as caption and field pairs. For example, with row = 2, cell 4 lands
// on grid row 3 with its caption in column 2 and its field in column 3.
void TEntryWindowBase::addHeaderRows(QGridLayout* g, int row, const QList<HeaderCell>& cells)
{
    for (int i = 0; i < cells.size(); ++i) {
        const int r = row + i / 3;
        const int col = 2 * (i % 3);
        g->addWidget(UiServices::boxLabel(cells.at(i).caption, g->parentWidget()), r, col);
        g->addWidget(cells.at(i).field, r, col + 1);
    }
}

void TEntryWindowBase::buildRemark(QGridLayout* g, QGroupBox* box, int row, int memoSpan, int memoHeight,
    QBoxLayout* buttons, const QString& addCaption, const QString& delCaption)
{
    // Tab leaves the memo instead of inserting a tab. Enter is left to the memo by eventFilter, so
    // it still starts a new line.
    Mem = new QPlainTextEdit(box);
    Mem->setObjectName(QStringLiteral("Mem"));
    Mem->setTabChangesFocus(true);
    Mem->setMaximumHeight(memoHeight);
    m_btnAddLine = new QPushButton(addCaption, box);
    m_btnAddLine->setObjectName(QStringLiteral("btnAddLine"));
    m_btnDelLine = new QPushButton(delCaption, box);
    m_btnDelLine->setObjectName(QStringLiteral("btnDelLine"));
    connect(m_btnAddLine, &QPushButton::clicked, this, &TEntryWindowBase::addLineButton);
    // The delete button and the F10 action share deleteLine, so both ask before removing a line.
    connect(m_btnDelLine, &QPushButton::clicked, this, &TEntryWindowBase::deleteLine);
    g->addWidget(UiServices::boxLabel(QStringLiteral("备    注："), box), row, 0);
    g->addWidget(Mem, row, 1, 1, memoSpan);
    buttons->addWidget(m_btnAddLine);
    buttons->addWidget(m_btnDelLine);
}

// ---- show, states, list -----------------------------------------------------

void TEntryWindowBase::showEvent(QShowEvent* event)
{
    // Settings are applied only on the first show. m_shown is set before applyShowSettings, so
    // date changes during that call already refresh the list.
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    applyShowSettings();
}

void TEntryWindowBase::applyShowSettings()
{
    // Browse state is set before the list is opened, and the unaudit button is visible only for an
    // administrator; SetBrowseMode later only enables or disables it.
    const Session& s = AppContext::current().who();
    tbFcheck->setVisible(s.isAdmin());
    SetBrowseMode(true);
    // A non-empty LocateCode opens the list positioned on that code (mode 2); otherwise it opens
    // on the last document.
    OpenBillList(LocateCode.isEmpty() ? 0 : 2, LocateCode);
    ShowCurrentBill();

    // The stored layout lies over the designed columns, so a field the store lacks is still there.
    const QList<GridColumnDef> designed = designedColumns();
    QList<GridColumnDef> stored;
    // NoRows means no stored layout applies, so the designed columns are used as they are.
    const GridLayout::LoadResult loaded = GridLayout::load(AppContext::current(), m_docKind->layoutKey, stored);
    // Rows read before an error still count, as for every other grid.
    m_grid->setColumns(
        loaded == GridLayout::LoadResult::NoRows ? designed : EntryLineFields::layoutOver(designed, stored));
    // Hides the price columns from an operator without the price right.
    GridServices::formatGrid(m_grid, 1, 3);
    applyWindowSettings();
    // Hides the print and design entries 0 and 1 and makes index 2 the default, so a plain click
    // on tbPrint or tbSet also uses the template without prices.
    if (!s.maySeePrices()) {
        // Without the price right only the template without prices and amounts is offered.
        for (int i : {0, 1}) {
            m_printEntries.at(i)->setVisible(false);
            m_designEntries.at(i)->setVisible(false);
        }
        m_printDefault = 2;
    }
}

void TEntryWindowBase::SetBrowseMode(bool browse)
{
    m_browse = browse;
    const Session& s = AppContext::current().who();
    tbNew->setEnabled(browse && s.has(Session::Right::New));
    tbEdit->setEnabled(browse && s.has(Session::Right::Edit));
    tbDel->setEnabled(browse && s.has(Session::Right::Delete));
    tbCheck->setEnabled(browse && s.has(Session::Right::Audit));
    tbSet->setEnabled(browse && s.has(Session::Right::Design));
    for (QToolButton* b : {tbFirst, tbPrior, tbNext, tbLast, tbExit, tbPrint, tbFcheck})
        b->setEnabled(browse);
    m_dtpDate->setEnabled(browse);
    tbSave->setEnabled(!browse);
    tbCancel->setEnabled(!browse);
    m_header->setEnabled(!browse);
    if (m_traits.footerFollowsState)
        m_footerPanel->setEnabled(!browse);
    for (QAction* a : std::as_const(m_gridActions))
        a->setEnabled(!browse);
}

// The signal blocker keeps the dateChanged handler from also running, so the list is reread at
// most once here. As in that handler, the refresh happens only after the first show and in browse
// state.
void TEntryWindowBase::setListDate(const QDate& date)
{
    m_listDate = date;
    const QSignalBlocker block(m_dtpDate);
    m_dtpDate->setDate(date);
    if (m_shown && m_browse) {
        OpenBillList(0);
        ShowCurrentBill();
    }
}

// positionMode: 0 last, 1 first, 2 by code, 3 by F_ID.
void TEntryWindowBase::OpenBillList(int positionMode, const QString& code, qint64 id)
{
    // readList fills a fresh list, so a failed read leaves m_list and m_cur as they were.
    QList<Document> list;
    if (!readList(list))
        return; // the previous contents stay
    m_list = list;
    if (m_list.isEmpty()) {
        m_cur = -1;
        edtCode->clear();
        return;
    }
    // Mode 0 starts at the last entry and mode 1 at the first. Modes 2 and 3 start at the first
    // entry when missingCodeShowsFirst is set, otherwise at the last, and move to the matching
    // entry if the search finds one. For example, in a list of five with code not found and the
    // trait off, m_cur ends as 4.
    const bool first = positionMode == 1 || (positionMode != 0 && m_traits.missingCodeShowsFirst);
    m_cur = first ? 0 : int(m_list.size()) - 1;
    for (int i = 0; i < m_list.size(); ++i) {
        if ((positionMode == 2 && m_list.at(i).code == code) || (positionMode == 3 && m_list.at(i).id == id)) {
            m_cur = i;
            break;
        }
    }
}

void TEntryWindowBase::ShowCurrentBill()
{
    // m_cur out of range, as after tbNewClick or an empty list, fills a blank header, and
    // m_curCode takes whatever code edtCode holds.
    if (m_cur >= 0 && m_cur < m_list.size()) {
        const Document& d = m_list.at(m_cur);
        edtCode->setText(d.code);
        m_curCode = d.code;
        // A missing or blank make date shows as today instead.
        dtpMakeDate->setDate(d.makeDate.isValid() && !Dates::isBlank(d.makeDate) ? d.makeDate : Clock::today());
        showDocumentFields(m_cur);
        Mem->setPlainText(d.mem);
        edtMaker->setText(d.maker);
        edtDate->setText(EntryKinds::entryDateText(d.date));
        m_lblCheck->setText(d.checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
        m_lblCheck->setStyleSheet(d.checked ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    } else {
        m_curCode = edtCode->text().trimmed();
        dtpMakeDate->setDate(Clock::today());
        showBlankFields();
        Mem->clear();
        edtMaker->clear();
        edtAuditer->clear();
        edtDate->setText(Clock::today().toString(QString::fromLatin1(Dates::DateFormat)));
        m_lblCheck->setText(QStringLiteral("未审核"));
        m_lblCheck->setStyleSheet(QStringLiteral("color: black;"));
    }
    // A code no document has (the kind number) leaves the grid empty.
    const QString code = m_curCode.isEmpty() ? QString::number(kind()) : m_curCode;
    DocumentStore store(AppContext::current());
    const std::optional<Document> doc = store.load(code);
    // On a load error the message is shown and the grid keeps the lines it had; setLines is not
    // reached.
    if (!store.errorString().isEmpty()) {
        ShowMess(QueryCursor::openFailText(), Messenger::Error);
        return;
    }
    setLines(doc ? doc->lines : QList<DocumentLine>());
}

// ---- lines ------------------------------------------------------------------

void TEntryWindowBase::setGridEditable(bool editable)
{
    // The grid is prepared for editing by GridServices. The goods name and code columns get
    // ellipsis buttons only when codeColumnPicks is set. Leaving edit state drops any open cell
    // editor first.
    if (editable) {
        GridServices::prepareLineGrid(m_grid);
        if (m_traits.codeColumnPicks)
            m_grid->setEllipsisFields({QStringLiteral("F_GoodName"), QStringLiteral("F_GoodCode")});
    } else {
        m_grid->cancelEdit();
        m_grid->setEditable(false);
        m_grid->setEllipsisFields({});
    }
}

int TEntryWindowBase::lineCount() const
{
    return m_grid->rowCount();
}

// Reads the row's cells in EntryLineFields::fields() order, which is the order lineFromValues
// expects.
DocumentLine TEntryWindowBase::line(int row) const
{
    QVariantList v;
    for (const QString& f : EntryLineFields::fields())
        v << m_grid->value(row, f);
    return EntryLineFields::lineFromValues(v);
}

QList<DocumentLine> TEntryWindowBase::lines() const
{
    QList<DocumentLine> out;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        out << line(r);
    return out;
}

void TEntryWindowBase::setLines(const QList<DocumentLine>& lines)
{
    QList<QVariantList> rows;
    for (const DocumentLine& l : lines)
        rows << EntryLineFields::values(l);
    // The accepted line is taken again after the rows are replaced, so m_acceptedLine never
    // describes a row of the previous document.
    m_grid->setRows(EntryLineFields::fields(), rows);
    rememberLine(m_grid->currentRow());
}

int TEntryWindowBase::appendLine(const DocumentLine& line)
{
    // An empty line holds no values at all, so untouched numbers stay empty.
    return m_grid->appendRow(line.isEmpty() && line.id == 0 ? QVariantList() : EntryLineFields::values(line));
}

// Compares the new and the current value of each field and writes only the cells that differ. If
// the row is the remembered one, m_acceptedLine follows, so a later refusal restores the updated
// values.
void TEntryWindowBase::updateLine(int row, const DocumentLine& l)
{
    const QVariantList now = EntryLineFields::values(l);
    const QVariantList was = EntryLineFields::values(line(row));
    const QStringList& fields = EntryLineFields::fields();
    for (int i = 0; i < fields.size(); ++i) {
        if (now.at(i) != was.at(i))
            m_grid->setValue(row, fields.at(i), now.at(i));
    }
    if (row == m_acceptedRow)
        m_acceptedLine = l;
}

// A row outside the grid, such as -1 on an empty grid, leaves an empty DocumentLine as the
// accepted line.
void TEntryWindowBase::rememberLine(int row)
{
    m_acceptedRow = row;
    m_acceptedLine = row >= 0 && row < m_grid->rowCount() ? line(row) : DocumentLine();
}

void TEntryWindowBase::lineCellEdited(int row, const QString& field)
{
    // Field names are compared in lower case, so F_Amount and f_amount are treated alike. Count
    // cells react only when the countCells trait is set.
    const QString f = field.toLower();
    const bool amount = f == QLatin1String("f_amount");
    const bool price = f == QLatin1String("f_price");
    const bool count = m_traits.countCells && (f == QLatin1String("f_curamount") || f == QLatin1String("f_sjamount"));
    // Only an amount, price or count change is recomputed. The header is read from the fields
    // first, because the recalculation depends on it.
    const Document doc = headerFromFields();
    DocumentLine l = line(row);
    QString err;
    bool ok = true;
    if (amount)
        ok = LineEditing::amountChanged(AppContext::current(), doc, l, &err);
    else if (price)
        LineEditing::priceChanged(doc, l);
    else if (count)
        ok = LineEditing::countChanged(AppContext::current(), doc, l, &err);
    // Refused at the door by the rule the save applies: the cell gets back what
    // it held, and nothing derived from the typed value is kept.
    if (const QString why = LineEditing::valueRefusal(l); !why.isEmpty()) {
        // The typed cell goes back to the accepted value when it is the remembered row, otherwise
        // it is emptied. Recalculated fields were not yet written, so they stay unchanged.
        m_grid->setValue(row, field, row == m_acceptedRow ? EntryLineFields::value(m_acceptedLine, field) : QVariant());
        ShowMess(why, Messenger::Error);
        return;
    }
    if (amount || price || count)
        updateLine(row, l);
    // A successful edit of the current row becomes its new accepted state. A failed recalculation
    // still keeps the typed value and only reports err.
    if (row == m_grid->currentRow())
        rememberLine(row);
    if (!ok && !err.isEmpty())
        ShowMess(err, Messenger::Error);
}

Document TEntryWindowBase::commonHeader() const
{
    Document d;
    d.kind = kind();
    // A new document carries id 0. While editing, it carries the id of the listed document being
    // edited.
    d.id = (m_editFlag && m_cur >= 0) ? m_list.at(m_cur).id : 0;
    // An empty code field falls back to the code last shown.
    d.code = edtCode->text().trimmed().isEmpty() ? m_curCode : edtCode->text().trimmed();
    d.depot = cbbDepot->currentText();
    d.makeDate = dtpMakeDate->date();
    // The parse result is not checked here; entryDateReadable is the check that reports an
    // unreadable entry date.
    EntryKinds::parseEntryDate(edtDate->text(), d.date);
    d.maker = operName();
    return d;
}

bool TEntryWindowBase::depotChosen()
{
    // Only a non-blank depot passes; otherwise the kind's own message is shown and focus moves to
    // the depot box.
    if (!cbbDepot->currentText().trimmed().isEmpty())
        return true;
    ShowMess(m_docKind->depotEmptyText, Messenger::Information);
    cbbDepot->setFocus();
    return false;
}

bool TEntryWindowBase::entryDateReadable()
{
    QDate d;
    if (EntryKinds::parseEntryDate(edtDate->text(), d))
        return true;
    ShowMess(EntryKinds::badEntryDateText(), Messenger::Information);
    edtDate->setFocus();
    return false;
}

// Works only in edit state, and only after any open cell edit is committed; a refused cell stops
// the new line.
void TEntryWindowBase::addLine()
{
    if (m_browse || !m_grid->commitEdit())
        return;
    const int row = appendLine();
    m_grid->setCurrentCell(row, 0);
    m_grid->view()->setFocus();
}

void TEntryWindowBase::deleteLine()
{
    if (m_browse || m_grid->rowCount() == 0 || !m_grid->commitEdit())
        return;
    // With no current row the first row is taken. The question names the goods of that line before
    // it is removed.
    const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
    const QString name = line(row).goodName;
    if (ShowMess(QStringLiteral("真的要删除当前") + m_traits.lineNoun + QStringLiteral(" \"") + name
                + QStringLiteral("\" 吗？"),
            Messenger::Question)
        == Messenger::No)
        return;
    m_grid->removeRow(row);
}

void TEntryWindowBase::openGoodPicker()
{
    // The open cell edit is committed and readyToPick must agree before the dialog opens. The
    // dialog gets this window's kind and this window as its target.
    if (m_browse || !m_grid->commitEdit())
        return;
    if (!readyToPick())
        return;
    TDlgGoodXz dlg(this);
    dlg.setMode(kind());
    dlg.setTarget(this);
    dlg.start();
}

Document TEntryWindowBase::pickerDocument() const
{
    // Combines the header fields with every grid line, in grid order.
    Document d = headerFromFields();
    d.lines = lines();
    return d;
}

bool TEntryWindowBase::addPickedGood(const QString& goodsCode)
{
    QString err;
    std::optional<DocumentLine> picked
        = LineEditing::lineFromPicker(AppContext::current(), headerFromFields(), goodsCode, &err);
    // A failed lookup with an empty err returns false without a message.
    if (!picked) {
        if (!err.isEmpty())
            ShowMess(err, Messenger::Error);
        return false;
    }
    preparePickedLine(*picked);
    // An untouched empty line gives way to the appended one, as a cancelled insert would.
    const int last = m_grid->rowCount() - 1;
    int row;
    // A last row with no values and id 0 is filled in place instead of leaving a blank line above
    // the picked one. For example, after 增行 on three real lines, the picked goods land in row 3
    // rather than row 4.
    if (last >= 0 && line(last).isEmpty() && line(last).id == 0) {
        updateLine(last, *picked);
        row = last;
    } else {
        row = appendLine(*picked);
    }
    m_grid->setCurrentCell(row, 0);
    return true;
}

void TEntryWindowBase::gridEnter()
{
    // Enter does nothing in browse state, off the grid, or on a line without a goods code.
    if (m_browse || !m_grid->commitEdit())
        return;
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < 0)
        return;
    const QString code = line(row).goodCode.trimmed();
    if (code.isEmpty())
        return;
    const QString field = m_grid->column(column).fieldName;
    const int entry = entryColumn();
    // On the code column the line is filled from its code. On failure the cursor goes back to the
    // entry column of that row and no line is written.
    if (field.compare(QLatin1String("F_GoodCode"), Qt::CaseInsensitive) == 0) {
        DocumentLine l = line(row);
        QString err;
        if (!LineEditing::fillByCode(AppContext::current(), headerFromFields(), l, code, &err)) {
            if (!err.isEmpty())
                ShowMess(err, Messenger::Error);
            m_grid->setCurrentCell(row, entry);
            return;
        }
        updateLine(row, l);
    }
    const int amountColumn = m_grid->columnOf(QStringLiteral("F_Amount"));
    // From the entry column Enter jumps to the amount column. From the amount column a non-zero
    // amount appends a fresh line and moves to its entry column, while zero keeps the cursor and
    // shows the zero-count message.
    if (column == entry) {
        if (amountColumn >= 0)
            m_grid->setCurrentCell(row, amountColumn);
    } else if (column == amountColumn) {
        if (line(row).amount != 0) {
            const int next = appendLine();
            m_grid->setCurrentCell(next, entry);
        } else {
            ShowMess(QStringLiteral("对不起，货品数量不能为零！"), Messenger::Information);
        }
    }
}

// ---- life cycle -------------------------------------------------------------

void TEntryWindowBase::tbNewClick()
{
    // The next code is fetched before the state changes, so a numbering failure leaves the window
    // browsing with nothing altered.
    QString err;
    const QString code = Numbering::nextCodeFor(AppContext::current(), *m_docKind, &err);
    if (code.isEmpty())
        return; // the numbering error has been shown
    SetBrowseMode(false);
    m_editFlag = false;
    // The shown document's code is saved, so tbCancelClick can return to it after an abandoned new
    // document.
    m_codeBeforeNew = m_cur >= 0 && m_cur < m_list.size() ? m_list.at(m_cur).code : QString();
    edtCode->setText(code);
    clearForNew();
    m_cur = -1; // blank header; the list is shown again on save or cancel
    // With m_cur at -1 the blank branch runs, m_curCode becomes the new code, and the grid loads
    // that code's lines, normally none. One empty line is then added and made current.
    ShowCurrentBill();
    dtpMakeDate->setFocus();
    setGridEditable(true);
    appendLine();
    m_grid->setCurrentCell(0, 0);
}

void TEntryWindowBase::tbEditClick()
{
    // An empty list, or one with nothing current, cannot be edited. An audited document is refused
    // with the store's message before the state changes.
    if (m_cur < 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), Messenger::Error);
        return;
    }
    if (refusedAsAudited(DocumentStore::auditedText()))
        return;
    SetBrowseMode(false);
    // The current document and its lines are loaded again before m_editFlag is set, so editing
    // starts from the stored lines and commonHeader uses the listed id from then on.
    ShowCurrentBill();
    m_editFlag = true;
    dtpMakeDate->setFocus();
    setGridEditable(true);
}

void TEntryWindowBase::tbDelClick()
{
    // Nothing happens with no current document; an audited one is refused before the question is
    // asked.
    if (m_cur < 0)
        return;
    if (refusedAsAudited(DocumentStore::auditedText()))
        return;
    const QString code = m_list.at(m_cur).code;
    if (ShowMess(m_docKind->deleteQuestion(code), Messenger::Question) == Messenger::No)
        return;
    DocumentStore store(AppContext::current());
    const DocumentStore::Result r = store.remove(code);
    // Audited means the store refused the delete, so the list is reread and positioned on the same
    // code to show its present state.
    if (r == DocumentStore::Audited) {
        // Audited on another workstation meanwhile: show it as it is now.
        OpenBillList(2, code);
        ShowCurrentBill();
        return;
    }
    // Done and NotFound both leave the document gone, so the list reopens at its first entry. Any
    // other result keeps the window as it is.
    if (r != DocumentStore::Done && r != DocumentStore::NotFound)
        return;
    OpenBillList(1);
    ShowCurrentBill();
}

void TEntryWindowBase::tbSaveClick()
{
    // Only in edit state. The open cell is committed and validateForSave must pass before anything
    // is written.
    if (m_browse)
        return;
    // Text a number cell refuses stops the save; the line keeps its value.
    if (!m_grid->commitEdit())
        return;
    if (!validateForSave())
        return;
    Document doc = documentToSave();
    // The edit flag and id are taken before the save, because they choose how the list is
    // positioned afterwards.
    const bool editing = m_editFlag;
    const qint64 id = doc.id;
    DocumentStore store(AppContext::current());
    DocumentStore::SaveOptions opt;
    opt.operName = operName();
    opt.validateHeader = false;
    const DocumentStore::Result r = store.save(doc, opt);
    if (r == DocumentStore::NotFound && editing) {
        // Deleted on another workstation (the message has been shown): nothing is left to edit.
        SetBrowseMode(true);
        setGridEditable(false);
        m_editFlag = false;
        OpenBillList(0);
        ShowCurrentBill();
        return;
    }
    if (r != DocumentStore::Done) {
        // Nothing written: the window stays in edit state with its lines as they are.
        return;
    }
    // Shows doc.code as it stands after the save. Then an edited document is found again by F_ID
    // (mode 3), while a new one lands on the last entry (mode 0).
    edtCode->setText(doc.code);
    OpenBillList(editing ? 3 : 0, QString(), id);
    SetBrowseMode(true);
    setGridEditable(false);
    ShowCurrentBill();
    m_editFlag = false;
}

void TEntryWindowBase::tbCancelClick()
{
    if (m_browse)
        return;
    // The open cell editor is dropped first, so its text is not committed.
    m_grid->cancelEdit();
    // Back to the document shown before: the edited one, or the one "新增" left.
    const QString shown = m_cur >= 0 && m_cur < m_list.size() ? m_list.at(m_cur).code : m_codeBeforeNew;
    m_codeBeforeNew.clear();
    SetBrowseMode(true);
    // If the list cannot be reread and nothing is current, ShowCurrentBill then finds an empty
    // code field and loads no lines for the abandoned new code.
    edtCode->clear();
    OpenBillList(shown.isEmpty() ? 0 : 2, shown);
    setGridEditable(false);
    ShowCurrentBill();
    m_editFlag = false;
}

void TEntryWindowBase::tbCheckClick()
{
    // Nothing happens with no current document; an audited one gets the already-audited warning
    // before the question.
    if (m_cur < 0)
        return;
    if (refusedAsAudited(DocumentStore::alreadyAuditedText()))
        return;
    if (ShowMess(QStringLiteral("审核记帐以后，单据不能再修改，真的要审核记帐吗？"), Messenger::Question)
        == Messenger::No)
        return;
    const QString code = m_list.at(m_cur).code;
    DocumentStore store(AppContext::current());
    // The state shown goes with the request: another workstation may have changed it.
    refreshAfterAudit(store.audit(code, operName(), m_list.at(m_cur).checked), code);
}

void TEntryWindowBase::tbFcheckClick()
{
    // No current document means nothing to unaudit. The shown audit state goes with the request,
    // as for auditing.
    if (m_cur < 0)
        return;
    if (ShowMess(QStringLiteral("此单据已经经过审核，真的要反审核此单吗？"), Messenger::Question) == Messenger::No)
        return;
    const QString code = m_list.at(m_cur).code;
    DocumentStore store(AppContext::current());
    refreshAfterAudit(store.unaudit(code, operName(), m_list.at(m_cur).checked), code);
}

// m_cur must index m_list; every caller checks m_cur < 0 first. An unaudited document is never
// refused.
bool TEntryWindowBase::refusedAsAudited(const QString& text) const
{
    if (!m_list.at(m_cur).checked)
        return false;
    ShowMess(text, Messenger::Warning);
    return true;
}

void TEntryWindowBase::refreshAfterAudit(int result, const QString& code)
{
    // Changed or NotFound means the document differs from what was shown. The list is reread on
    // the same code; if that code is gone, mode 2 falls back to the first or last entry.
    if (result == DocumentStore::Changed || result == DocumentStore::NotFound) {
        OpenBillList(2, code);
        ShowCurrentBill();
        return;
    }
    if (result != DocumentStore::Done)
        return;
    // After a successful audit or unaudit the list is positioned by the positionAfterAudit trait,
    // with code used when that mode searches by code.
    OpenBillList(m_traits.positionAfterAudit, code);
    ShowCurrentBill();
}

// The navigation buttons enable and disable each other at the ends of the list:
// "首项" goes with "前项", "末项" with "后项".
void TEntryWindowBase::enableBack(bool enabled)
{
    tbFirst->setEnabled(enabled);
    tbPrior->setEnabled(enabled);
}

void TEntryWindowBase::enableOn(bool enabled)
{
    tbNext->setEnabled(enabled);
    tbLast->setEnabled(enabled);
}

// Goes to the first entry and then updates the buttons: back disabled, forward enabled.
void TEntryWindowBase::tbFirstClick()
{
    if (m_list.isEmpty())
        return;
    m_cur = 0;
    ShowCurrentBill();
    enableBack(false);
    enableOn(true);
}

void TEntryWindowBase::tbPriorClick()
{
    if (m_list.isEmpty())
        return;
    // At the first entry m_cur stays and the back buttons are disabled; the document is shown
    // again either way. For example, with m_cur = 0, clicking 前项 reloads document 0 and greys 首项
    // and 前项.
    if (m_cur <= 0)
        enableBack(false);
    else
        --m_cur;
    enableOn(true);
    ShowCurrentBill();
}

void TEntryWindowBase::tbNextClick()
{
    if (m_list.isEmpty())
        return;
    // At the last entry m_cur stays and the forward buttons are disabled. For example, in a list
    // of four with m_cur = 3, clicking 后项 reloads document 3.
    if (m_cur >= m_list.size() - 1)
        enableOn(false);
    else
        ++m_cur;
    enableBack(true);
    ShowCurrentBill();
}

void TEntryWindowBase::tbLastClick()
{
    if (m_list.isEmpty())
        return;
    // Goes to the last entry and then updates the buttons: back enabled, forward disabled.
    m_cur = int(m_list.size()) - 1;
    ShowCurrentBill();
    enableBack(true);
    enableOn(false);
}

void TEntryWindowBase::designTemplate(int index)
{
    // Design works only in browse state. With a current document the designer gets its data, and a
    // failed printData stops it; with none it opens on empty data sets.
    if (!m_browse)
        return;
    ReportDataSet header, lines;
    if (m_cur >= 0 && !printData(header, lines))
        return;
    PrintServices::documentDesign(AppContext::current(), templateName(index), header, lines);
}

// ---- keys -------------------------------------------------------------------

void TEntryWindowBase::keyPressEvent(QKeyEvent* event)
{
    // Keys reaching the window itself go through the same handling as those from its children.
    // Only keys the filter does not consume go on to QWidget.
    if (!eventFilter(this, event))
        QWidget::keyPressEvent(event);
}

bool TEntryWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled here; every other event passes to the default filter.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    const bool ctrl = ke->modifiers() & Qt::ControlModifier;
    // Each shortcut checks its button's enabled state, so the state and rights set by
    // SetBrowseMode apply to the keys too.
    if (ctrl && key == Qt::Key_A && tbNew->isEnabled()) {
        tbNewClick();
        return true;
    }
    if (ctrl && key == Qt::Key_E && tbEdit->isEnabled()) {
        tbEditClick();
        return true;
    }
    if (ctrl && key == Qt::Key_S && tbSave->isEnabled()) {
        tbSaveClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // An open cell editor takes its own Escape first.
        if (m_grid->isEditing() && watched != m_grid && watched != this)
            return false;
        // In edit state Escape cancels as 取消 does. In browse state tbCancel is disabled, so Escape
        // closes the window.
        if (tbCancel->isEnabled())
            tbCancelClick();
        else
            close();
        return true;
    }
    // Delete removes the document only in browse state. In edit state the key passes on, so it
    // still deletes text in a field.
    if (key == Qt::Key_Delete && !ctrl && tbDel->isEnabled() && m_browse) {
        tbDelClick();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The memo and the grid keep Enter: the memo for new lines, the grid for its own Enter
        // handling in gridEnter.
        if (w == Mem || (w && (w == m_grid || m_grid->isAncestorOf(w))))
            return false;
        // A control that handles Enter itself through enterInControl consumes it. Otherwise focus
        // moves on as with Tab, and Enter is consumed even when it was pressed on the window
        // itself.
        if (enterInControl(w))
            return true;
        if (w && w != this)
            focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
