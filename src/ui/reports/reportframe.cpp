/*
 * The report window for one catalog entry: a tool bar, the entry's filter panel, a result grid
 * (with a sales chart beside it when the entry asks for one), a progress row and four status
 * labels. 查询 runs the entry's build on a worker through the task runner and keeps the whole result
 * in m_full. applyResult derives m_shown from it and fills the grid, tagging each grid row with
 * its index in m_shown so that colours, printing and opening documents follow the operator's sort.
 * Print, design and export read the grid order and the panel's choices. Keys reach the window
 * first through an event filter on every control built with it.
 */
#include "reportframe.h"
#include "app/uiservices.h"
#include "reportbuild.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/dispformpos.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/taskrunner.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "documents/documentkinds.h"
#include "documents/entrywindows.h"
#include "printservices.h"
#include "reportfilterpanel.h"
#include "reportresultdata.h"
#include "reports/documentqueries.h"
#include "saleschartview.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The field that carries each grid row's index in the shown result, so sorting
// the grid keeps rows, colours and documents together. No column shows it.
const QString kResultRowField = QStringLiteral("__row");

// Holds the document openers by kind for every report frame: a function-local static made on first
// use. setDocumentOpener fills it and openRowDocument reads it.
QHash<int, TFrmReportFrame::DocumentOpener>& frameDocumentOpeners()
{
    static QHash<int, TFrmReportFrame::DocumentOpener> openers;
    return openers;
}

// Gives the number format from the current context's system options for quantity, price and amount
// columns. Every other kind gets an empty string, and setupColumns then sets no format for that
// column.
QString frameFormatFor(ReportColumn::Kind kind)
{
    const SysOptions& o = AppContext::current().opts();
    switch (kind) {
    case ReportColumn::Quantity:
        return o.quantityFormat();
    case ReportColumn::Price:
        return o.priceFormat();
    case ReportColumn::Amount:
        return o.amountFormat();
    case ReportColumn::Text:
    case ReportColumn::Number:
    case ReportColumn::Date:
    case ReportColumn::DocumentKind:
        break;
    }
    return QString();
}

// Picks a default width from the lowercased field name, checking in order. Any field containing
// "name", or exactly f_client or f_code, gets 130; f_unit gets 50; other text columns 90;
// everything else 80. For example, "F_GoodName" becomes "f_goodname", contains "name" and gets 130
// even though it is a text column.
int frameWidthFor(const ReportColumn& c)
{
    const QString f = c.field.toLower();
    if (f.contains(QLatin1String("name")) || f == QLatin1String("f_client") || f == QLatin1String("f_code"))
        return 130;
    if (f == QLatin1String("f_unit"))
        return 50;
    if (c.kind == ReportColumn::Text)
        return 90;
    return 80;
}

// While a document opened from a row is shown: the top-level windows opened
// over the report window are placed over it before they first show, as every
// window opened from another is, instead of at the screen's corner.
class PlaceOpenedWindows : public QObject
{
public:
    // Becomes an application-wide event filter for as long as it lives. openRowDocument keeps it
    // on the stack, so the filter goes when that call returns.
    explicit PlaceOpenedWindows(QWidget* opener)
        : m_opener(opener)
    {
        qApp->installEventFilter(this);
    }
    ~PlaceOpenedWindows() override { qApp->removeEventFilter(this); }

protected:
    // Acts only on the first Show of each top-level window whose parent is the opener. m_placed
    // stops a window that is shown again during the same opening from being moved a second time.
    // It returns false, so every event goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->parentWidget() == m_opener && !m_placed.contains(w)) {
                m_placed.insert(w);
                DispFormPos(w, 1);
            }
        }
        return false;
    }

private:
    QWidget* m_opener;
    QSet<QWidget*> m_placed;
};
} // namespace

// The entry comes from the catalog by action code, and the assert requires a build, a column
// design and a display other than Boxes. m_query is set before buildUi because buildToolBar reads
// it for the export caption.
TFrmReportFrame::TFrmReportFrame(int action, QWidget* parent)
    : QWidget(parent)
    , m_entry(ReportCatalog::find(action))
{
    Q_ASSERT(m_entry && m_entry->build && m_entry->columns && m_entry->display != ReportEntry::Display::Boxes);
    if (m_entry->family == ReportEntry::Family::DocumentQuery)
        m_query = DocumentQueries::find(action);
    setObjectName(m_entry->className);
    setWindowTitle(m_entry->caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // buildUi must come first: setPeriod needs m_panel, and setupColumns needs both the panel and
    // m_grid.
    buildUi();

    // Show: both dates unticked (no date limit until the operator ticks one),
    // from = the first of this month, to = today.
    const QDate today = Clock::today();
    m_panel->setPeriod(QDate(today.year(), today.month(), 1), today);
    // setupColumns reads the panel through filter(), so it follows setPeriod and sees the starting
    // period.
    setupColumns();
    // The set-up button only for the administrator or an operator with the set-up right.
    if (m_query && !AppContext::current().who().has(Session::Right::Design))
        tbSet->hide();
    // The buttons stay disabled until a build succeeds; tbQueryClick enables them, and closeResult
    // disables them again.
    GridServices::enableButtons(this, false);
    updateCount();
    if (m_chart) {
        QTableView* v = m_grid->view();
        const int gridWidth = v->horizontalHeader()->length()
            + (v->verticalHeader()->isVisible() ? v->verticalHeader()->sizeHint().width() : 0)
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * v->frameWidth() + 4;
        if (auto* splitter = qobject_cast<QSplitter*>(m_chart->parentWidget()))
            splitter->setSizes({gridWidth, qMax(m_chart->minimumSizeHint().width(), 3 * gridWidth)});
    }
}

TFrmReportFrame::~TFrmReportFrame() = default;

void TFrmReportFrame::setDocumentOpener(int kind, const DocumentOpener& opener)
{
    if (opener)
        frameDocumentOpeners().insert(kind, opener);
    else
        frameDocumentOpeners().remove(kind);
}

// ---- building the window ------------------------------------------------------

void TFrmReportFrame::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    root->addWidget(buildToolBar());
    m_panel = new ReportFilterPanel(*m_entry, this);
    // A grouping click or a page change: the result goes and the columns follow the panel.
    connect(m_panel, &ReportFilterPanel::choiceChanged, this, &TFrmReportFrame::closeResult);
    // A client-side result filter follows the tick box at once; otherwise the box
    // changes the build and counts from the next 查询.
    if (m_entry->rowShown)
        connect(m_panel, &ReportFilterPanel::checkToggled, this, [this] {
            // applyResult filters the kept m_full again on this side, so no new build runs; before
            // the first result the tick does nothing here.
            if (m_hasResult)
                applyResult();
        });
    root->addWidget(m_panel);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSelect(true);
    m_grid->setEditable(false);
    // Which way the up arrow sorts comes from the entry's UpIsAscending flag.
    m_grid->setSortPairing(
        m_entry->has(ReportEntry::UpIsAscending) ? DataGrid::UpIsAscending : DataGrid::UpIsDescending);
    // The hook is given the grid row and maps it through the hidden row field, so a mark stays
    // with its row after sorting. A row without a valid index keeps the grid's default colours.
    m_grid->setRowColorHook([this](int row, QColor& text, QColor& background) {
        const int r = resultRow(row);
        if (r < 0)
            return;
        const QColor buttonFace = palette().color(QPalette::Button);
        switch (m_shown.marks.value(r, ReportResult::Plain)) {
        case ReportResult::NegativeStock:
            background = QColor(255, 227, 200);
            break;
        case ReportResult::BelowLowerLimit:
        case ReportResult::Issue:
            text = QColor(255, 0, 0);
            background = buttonFace;
            break;
        case ReportResult::Closing:
            text = QColor(0, 0, 255);
            background = buttonFace;
            break;
        case ReportResult::Separator:
            background = QColor(0, 0, 255);
            break;
        case ReportResult::Plain:
            // The document queries stripe records 2, 4, ... as the grid shows them.
            if (m_query && row % 2 == 1)
                background = QColor(255, 228, 200);
            break;
        case ReportResult::Opening:
            break;
        }
    });
    // Entries flagged NoFooter hide the sum row entirely.
    if (m_entry->has(ReportEntry::NoFooter))
        m_grid->footerView()->hide();
    GridServices::installGridMenu(m_grid, m_entry->key);
    // Double-click opens documents only for entries flagged OpensDocuments; openRowDocument checks
    // the flag again for calls from elsewhere.
    if (m_entry->has(ReportEntry::OpensDocuments))
        connect(m_grid->view(), &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { openRowDocument(index.row()); });
    if (m_entry->display == ReportEntry::Display::GridAndChart) {
        auto* splitter = new QSplitter(Qt::Horizontal, this);
        splitter->setObjectName(QStringLiteral("Splitter1"));
        splitter->addWidget(m_grid);
        m_chart = new SalesChartView(splitter);
        splitter->addWidget(m_chart);
        // The grid keeps the width of its columns; the chart takes the rest, and
        // neither can be pushed out of sight.
        splitter->setChildrenCollapsible(false);
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        root->addWidget(splitter, 1);
    } else {
        root->addWidget(m_grid, 1);
    }

    // The build runs on a worker: its bar and 取消 show while it runs.
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(12);
    progressRow->addWidget(ProgressBar1, 1);
    tbCancel = UiServices::textToolButton(this, "tbCancel", QStringLiteral("取消"));
    progressRow->addWidget(tbCancel);
    root->addLayout(progressRow);
    // The runner gets the bar and the 取消 button; the report build and the grid export both run
    // through it.
    m_runner = new TaskRunner(this, ProgressBar1, tbCancel);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Makes StatusPanel1 to StatusPanel4. The first three are at least 120 wide, and the fourth
    // takes the spare width. updateCount writes the third (index 2), and statusPanelText reads
    // them by index.
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(StatusBar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        l->setMinimumWidth(i == 3 ? 0 : 120);
        StatusBar->addWidget(l, i == 3 ? 1 : 0);
        m_panels << l;
    }
    root->addWidget(StatusBar);

    // The window sees keys before its controls.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
    resize(920, 560);
}

QWidget* TFrmReportFrame::buildToolBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    // The lambda captures the layout by reference and adds one separator at the point where it is
    // called.
    auto sep = [&] { h->addWidget(UiServices::toolBarSeparator(bar)); };
    tbQuery = UiServices::textToolButton(bar, "tbQuery", QStringLiteral("查询"));
    tbFirst = UiServices::textToolButton(bar, "tbFirst", QStringLiteral("首项"));
    tbPrior = UiServices::textToolButton(bar, "tbPrior", QStringLiteral("前项"));
    tbNext = UiServices::textToolButton(bar, "tbNext", QStringLiteral("后项"));
    tbLast = UiServices::textToolButton(bar, "tbLast", QStringLiteral("末项"));
    tbPrint = UiServices::textToolButton(bar, "tbPrint", QStringLiteral("打印"));
    tbSet = UiServices::textToolButton(bar, "tbSet", QStringLiteral("设置"));
    // Query windows caption this button 输出, the others 导出.
    tbExport = UiServices::textToolButton(bar, "tbExport", m_query ? QStringLiteral("输出") : QStringLiteral("导出"));
    tbExit = UiServices::textToolButton(bar, "tbExit", QStringLiteral("退出"));
    h->addWidget(tbQuery);
    sep();
    for (QToolButton* b : {tbFirst, tbPrior, tbNext, tbLast})
        h->addWidget(b);
    sep();
    for (QToolButton* b : {tbPrint, tbSet, tbExport})
        h->addWidget(b);
    // An entry with no export name has no export button.
    if (m_entry->exportName.isEmpty())
        tbExport->hide();
    sep();
    h->addWidget(tbExit);
    h->addStretch(1);

    connect(tbQuery, &QToolButton::clicked, this, &TFrmReportFrame::tbQueryClick);
    connect(tbFirst, &QToolButton::clicked, this, &TFrmReportFrame::tbFirstClick);
    connect(tbPrior, &QToolButton::clicked, this, &TFrmReportFrame::tbPriorClick);
    connect(tbNext, &QToolButton::clicked, this, &TFrmReportFrame::tbNextClick);
    connect(tbLast, &QToolButton::clicked, this, &TFrmReportFrame::tbLastClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFrmReportFrame::printFormatOne);
    connect(tbSet, &QToolButton::clicked, this, &TFrmReportFrame::tbSetClick);
    connect(tbExport, &QToolButton::clicked, this, &TFrmReportFrame::tbExportClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    // With a second print format the print button gains a menu. MenuButtonPopup keeps a plain
    // click on the button as format one, and the arrow opens the choice.
    if (m_entry->formatTwo) {
        m_printMenu = new QMenu(this);
        m_printMenu->setObjectName(QStringLiteral("PopupMenu2"));
        QAction* one = m_printMenu->addAction(QStringLiteral("打印格式一"), this, &TFrmReportFrame::printFormatOne);
        one->setObjectName(QStringLiteral("nPrint"));
        QAction* two = m_printMenu->addAction(QStringLiteral("打印格式二"), this, &TFrmReportFrame::printFormatTwo);
        two->setObjectName(QStringLiteral("nPrint1"));
        tbPrint->setMenu(m_printMenu);
        tbPrint->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return bar;
}

// Builds the grid columns from the entry's design for the current operator and filter, then
// reconciles them with a saved layout. Columns the layout names but the design lacks are dropped,
// designed columns it lacks are appended, and captions that vary by grouping or page are taken
// from the design. m_valueFields records every designed field, including the price columns this
// operator cannot see.
void TFrmReportFrame::setupColumns()
{
    const Session& s = AppContext::current().who();
    const QList<ReportColumn> designed = m_entry->columns(s, filter());
    QList<GridColumnDef> defs;
    QHash<QString, const ReportColumn*> byField;
    for (const ReportColumn& c : designed) {
        m_valueFields.insert(c.field.toLower(), c.value);
        // Value columns are left out for an operator who may not see prices; they were already
        // recorded in m_valueFields.
        if (c.value && !s.maySeePrices())
            continue;
        // byField points into designed, so these pointers hold only during this call.
        byField.insert(c.field.toLower(), &c);
        GridColumnDef d;
        d.fieldName = c.field;
        d.caption = c.caption;
        d.upperTitle = c.upperTitle;
        d.width = frameWidthFor(c);
        d.visible = c.shown;
        // The query windows centre the kind they name themselves.
        if (c.kind == ReportColumn::DocumentKind && m_query)
            d.alignment = GridColumnDef::AlignCenter;
        // A footer text wins over a sum; a column with neither has no footer.
        d.footerType = !c.footerText.isEmpty() ? GridColumnDef::FooterText
            : c.footerSum                      ? GridColumnDef::FooterSum
                                               : GridColumnDef::NoFooter;
        d.footerValue = c.footerText;
        defs << d;
    }
    m_grid->setColumns(defs);
    // Entries flagged LayoutSavedOnly do not load the stored layout here.
    if (!m_entry->has(ReportEntry::LayoutSavedOnly))
        GridServices::loadLayout(m_grid, m_entry->key);
    // A stored layout may name columns this operator may not see, or that the
    // report no longer has: they go.
    for (int i = m_grid->columnCount() - 1; i >= 0; --i)
        if (!byField.contains(m_grid->column(i).fieldName.toLower()))
            m_grid->removeColumn(i);
    // And it may lack columns, saved by an operator who did not see them: they
    // come at the end as designed.
    QSet<QString> present;
    for (int i = 0; i < m_grid->columnCount(); ++i)
        present.insert(m_grid->column(i).fieldName.toLower());
    // After the removal every present field is a designed one, so fewer present than designed
    // means some are missing. For example, with 10 designed and 8 in the layout, the other 2 are
    // appended in design order.
    if (present.size() < defs.size()) {
        QList<GridColumnDef> all = m_grid->columns();
        for (const GridColumnDef& d : defs)
            if (!present.contains(d.fieldName.toLower()))
                all << d;
        m_grid->setColumns(all);
    }
    // The titles that follow the grouping or the page win over a saved layout's.
    QSet<QString> chosenTitles;
    const bool grouping = m_entry->has(ReportEntry::GroupingChoice);
    if (grouping || !m_entry->pages.isEmpty()) {
        ReportFilter probe = filter();
        const qsizetype choices = grouping ? m_entry->radioItems.size() : m_entry->pages.size();
        // Asks for the design once for each grouping item or page, with only that choice changed.
        // Any field whose caption differs from the current one under some choice is collected, so
        // the current caption replaces whatever the saved layout holds.
        for (int i = 0; i < choices; ++i) {
            (grouping ? probe.group : probe.page) = i;
            for (const ReportColumn& other : m_entry->columns(s, probe))
                if (const ReportColumn* c = byField.value(other.field.toLower()); c && c->caption != other.caption)
                    chosenTitles.insert(other.field.toLower());
        }
    }
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        // Only fields in byField are left after the reconciliation, so c is never null here.
        const ReportColumn* c = byField.value(m_grid->column(i).fieldName.toLower());
        if (chosenTitles.contains(c->field.toLower()))
            m_grid->setColumnCaption(i, c->caption);
        const QString format = frameFormatFor(c->kind);
        if (!format.isEmpty())
            m_grid->setColumnDisplayFormat(i, format);
    }
    GridServices::applyUserFields(m_grid);
}

// ---- the panel --------------------------------------------------------------

ReportFilter TFrmReportFrame::filter() const
{
    // filter() feeds the build and the column design. applyResult reads the panel directly, so
    // there the tick box keeps its own meaning.
    ReportFilter f = m_panel->filter();
    // A client-side result filter needs every row from the build.
    if (m_entry->rowShown)
        f.all = true;
    return f;
}

QString TFrmReportFrame::kindText(int kind) const
{
    // Query windows name kinds through their own query row; the others use the generic labels.
    return m_query ? DocumentQueries::kindText(*m_query, kind) : ReportResult::kindLabel(kind);
}

// ---- query and result --------------------------------------------------------

bool TFrmReportFrame::tbQueryClick()
{
    // A disabled 查询 does nothing and returns false, whether it is reached by a call or a key.
    if (!tbQuery->isEnabled())
        return false;
    // The build runs on a worker with a connection of its own; the window keeps
    // turning. A second 查询 replaces the first, whose rows are never shown.
    QPointer<TFrmReportFrame> self(this);
    const bool shown
        = runReportBuild(*m_runner, *m_entry, filter(), [this](bool ok, ReportResult& built, const QString& error) {
              // The previous result stays on screen when the build failed.
              if (!ok) {
                  ShowMess(ReportRegistry::openFailText(error), Messenger::Error);
                  return false;
              }
              // The build's result is moved, not copied; m_full keeps every row and applyResult
              // derives what is shown.
              m_full = std::move(built);
              m_hasResult = true;
              GridServices::enableButtons(this, true);
              applyResult();
              return true;
          });
    return self && shown;
}

void TFrmReportFrame::tbCancelClick()
{
    m_runner->cancel();
}

bool TFrmReportFrame::building() const
{
    return m_runner->busy();
}

void TFrmReportFrame::applyResult()
{
    // m_shown always starts again from m_full, so ticking the box on and off never filters rows
    // that were already filtered.
    m_shown = m_full;
    // Uses the panel's own tick, not filter(), which forces all on for these entries.
    if (m_entry->rowShown && !m_panel->filter().all)
        ReportRegistry::applyRowFilter(*m_entry, m_shown);
    QStringList fields;
    for (const ReportColumn& c : m_shown.columns)
        fields << c.field;
    // The hidden index field goes last, and each row carries its position r in m_shown.
    fields << kResultRowField;
    QList<QVariantList> rows;
    rows.reserve(m_shown.rows.size());
    for (int r = 0; r < m_shown.rows.size(); ++r) {
        QVariantList values = m_shown.rows.at(r);
        for (int c = 0; c < m_shown.columns.size(); ++c) {
            // Blank cells are shown empty, and non-null kind numbers are shown as kindText of
            // their value.
            if (m_shown.isBlank(r, c))
                values[c] = QVariant();
            else if (m_shown.columns.at(c).kind == ReportColumn::DocumentKind && !values.at(c).isNull())
                values[c] = kindText(values.at(c).toInt());
        }
        values << r;
        rows << values;
    }
    m_grid->setRows(fields, rows);
    // The rows arrive in result order, so any sort marker from an earlier result is cleared.
    m_grid->setSortMarker(-1, DataGrid::NoMarker);
    if (!rows.isEmpty())
        m_grid->setCurrentRow(0);
    if (m_chart)
        m_chart->setResult(m_shown);
    updateCount();
}

void TFrmReportFrame::closeResult()
{
    // A build for the old grouping or page would not fit the new columns.
    if (m_runner)
        m_runner->cancel();
    m_full = ReportResult();
    m_shown = ReportResult();
    m_hasResult = false;
    setupColumns();
    QStringList fields;
    for (int i = 0; i < m_grid->columnCount(); ++i)
        fields << m_grid->column(i).fieldName;
    m_grid->setRows(fields);
    if (m_chart)
        m_chart->setResult(m_shown);
    GridServices::enableButtons(this, false);
    updateCount();
}

int TFrmReportFrame::resultRow(int gridRow) const
{
    // Returns -1 when the row has no index, or when the index is outside m_shown, for example when
    // the grid still holds rows from before the result changed.
    const QVariant v = m_grid->value(gridRow, kResultRowField);
    if (v.isNull())
        return -1;
    const int r = v.toInt();
    return r >= 0 && r < m_shown.rows.size() ? r : -1;
}

ReportResult TFrmReportFrame::resultInGridOrder() const
{
    // Keeps the columns but rebuilds the rows and marks in the grid's current order, skipping rows
    // without a valid index, so printing follows the operator's sort.
    ReportResult out = m_shown;
    out.rows.clear();
    out.marks.clear();
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        const int r = resultRow(i);
        if (r < 0)
            continue;
        out.rows << m_shown.rows.at(r);
        out.marks << m_shown.marks.value(r, ReportResult::Plain);
    }
    return out;
}

void TFrmReportFrame::updateCount()
{
    // For example, 42 shown rows read "记录数/42"; the label is empty when there is no result.
    m_panels[2]->setText(m_hasResult ? QStringLiteral("记录数/") + QString::number(m_shown.rows.size()) : QString());
}

QString TFrmReportFrame::statusPanelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index)->text() : QString();
}

// ---- navigation --------------------------------------------------------------

void TFrmReportFrame::setNavigation(bool first, bool prior, bool next, bool last)
{
    tbFirst->setEnabled(first);
    tbPrior->setEnabled(prior);
    tbNext->setEnabled(next);
    tbLast->setEnabled(last);
}

void TFrmReportFrame::tbFirstClick()
{
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentRow(0);
    // Going to the first row leaves only 后项 and 末项 enabled.
    setNavigation(false, false, true, true);
}

void TFrmReportFrame::tbLastClick()
{
    // Fetches every row before going to the last one, so it is the true last row rather than the
    // last one loaded.
    m_grid->fetchAll();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentRow(m_grid->rowCount() - 1);
    setNavigation(true, true, false, false);
}

void TFrmReportFrame::tbPriorClick()
{
    const int row = m_grid->currentRow();
    // On the first row, or with no current row, 首项 and 前项 are disabled. Either way a step back
    // leaves 后项 and 末项 enabled.
    if (row <= 0)
        setNavigation(false, false, tbNext->isEnabled(), tbLast->isEnabled());
    else
        m_grid->setCurrentRow(row - 1);
    tbNext->setEnabled(true);
    tbLast->setEnabled(true);
}

void TFrmReportFrame::tbNextClick()
{
    const int row = m_grid->currentRow();
    // On the last row, or with no current row, 后项 and 末项 are disabled. Either way 首项 and 前项 are
    // then enabled.
    if (row < 0 || row >= m_grid->rowCount() - 1)
        setNavigation(tbFirst->isEnabled(), tbPrior->isEnabled(), false, false);
    else
        m_grid->setCurrentRow(row + 1);
    tbFirst->setEnabled(true);
    tbPrior->setEnabled(true);
}

// ---- print, design, export ----------------------------------------------------

QString TFrmReportFrame::templateName() const
{
    return ReportRegistry::templateFor(*m_entry, AppContext::current().who());
}

QString TFrmReportFrame::periodText() const
{
    return m_panel->periodText();
}

ReportValueSource TFrmReportFrame::valueSource() const
{
    // The values of the moment the print starts.
    const QString memoDate = periodText();
    // All three values are captured by value when the print starts, so later changes to the panel
    // do not alter a print or design already opened.
    const QString company = AppContext::current().who().companyTitle;
    const QString caption = m_entry->has(ReportEntry::GroupingChoice) ? m_panel->choiceCaption() : QString();
    // Matches the three names without regard to case; any other name gets no value.
    return [memoDate, company, caption](const QString& name) -> std::optional<QVariant> {
        if (name.compare(QLatin1String("memoDate"), Qt::CaseInsensitive) == 0)
            return QVariant(memoDate);
        if (name.compare(QLatin1String("sCurKHname"), Qt::CaseInsensitive) == 0)
            return QVariant(company);
        if (name.compare(QLatin1String("memoCaption"), Qt::CaseInsensitive) == 0)
            return QVariant(caption);
        return std::nullopt;
    };
}

ReportDataSet TFrmReportFrame::printData() const
{
    const ReportResult shown = resultInGridOrder();
    ReportDataSet data = reportResultDataSet(shown);
    // Only query windows rename kinds; other reports print the data set as built.
    if (!m_query)
        return data;
    // The kinds as this window names them.
    ReportDataSet named(data.columns());
    QList<QPair<int, int>> kindColumns; // kind column -> its name column
    for (int c = 0; c < shown.columns.size(); ++c)
        if (shown.columns.at(c).kind == ReportColumn::DocumentKind)
            kindColumns << qMakePair(c, data.columnIndex(shown.columns.at(c).field + QStringLiteral("Name")));
    for (int r = 0; r < data.rowCount(); ++r) {
        QVariantList row = data.row(r);
        for (const auto& k : kindColumns)
            if (k.second >= 0)
                row[k.second] = row.at(k.first).isNull() ? QString() : kindText(row.at(k.first).toInt());
        named.addRow(row);
    }
    return named;
}

bool TFrmReportFrame::printFormatOne()
{
    // Format one needs at least one shown row.
    if (!m_hasResult || m_shown.rows.isEmpty())
        return false;
    // Entries flagged PrintSetsTexts fill the template's text objects instead of answering through
    // the value source. MemCaption takes the print caption of the panel's current page.
    if (m_entry->has(ReportEntry::PrintSetsTexts)) {
        PrintServices::TextObjects texts {{QStringLiteral("Memo34"), AppContext::current().who().companyTitle},
            {QStringLiteral("memoDate"), periodText()}};
        if (!m_entry->printCaptions.isEmpty())
            texts.append({QStringLiteral("MemCaption"), m_entry->printCaptions.value(m_panel->page())});
        return PrintServices::reportPrintTexts(templateName(), printData(), texts);
    }
    return PrintServices::reportPrint(templateName(), printData(), valueSource());
}

bool TFrmReportFrame::printFormatTwo()
{
    if (!m_hasResult)
        return false;
    // Format two prints the grid itself. The period header appears only when the entry asks for
    // it, and with FormatTwoByGrouping the title is prefixed with the chosen grouping's caption.
    const QString header = m_entry->formatTwoHeader ? periodText() : QString();
    QString title = m_entry->caption;
    const bool byGrouping = m_entry->has(ReportEntry::FormatTwoByGrouping);
    if (byGrouping)
        title.prepend(m_panel->choiceCaption());
    return m_grid->print(title, byGrouping ? 1 : 0, QStringLiteral("date"), header);
}

bool TFrmReportFrame::tbSetClick()
{
    // Design does not need a result; with none, the data set has no rows.
    return PrintServices::reportDesign(templateName(), printData(), valueSource());
}

QString TFrmReportFrame::tbExportClick()
{
    if (!m_hasResult)
        return QString();
    QString name = m_entry->exportName;
    // With ExportAfterGrouping the file name starts with the chosen grouping's caption.
    if (m_entry->has(ReportEntry::ExportAfterGrouping))
        name.prepend(m_panel->choiceCaption());
    return GridServices::exportGrid(m_grid, name, 1, this, m_runner);
}

// ---- documents ---------------------------------------------------------------

bool TFrmReportFrame::openRowDocument(int gridRow)
{
    // Opens the document behind a row in several steps: the row must have a result index; opening,
    // closing and separator rows are skipped; the kind and a trimmed F_code must both be present.
    // The kind must also be known and map to an action the main window shows the operator. Each
    // failed check returns false without opening anything.
    if (!m_entry->has(ReportEntry::OpensDocuments) || !m_hasResult)
        return false;
    const int r = resultRow(gridRow);
    if (r < 0)
        return false;
    const ReportResult::Mark mark = m_shown.marks.value(r, ReportResult::Plain);
    if (mark == ReportResult::Opening || mark == ReportResult::Closing || mark == ReportResult::Separator)
        return false;
    // The query windows keep the kind in the header's F_Flag.
    const QVariant kindValue = m_shown.value(r, m_query ? QStringLiteral("F_Flag") : QStringLiteral("F_type"));
    const QString code = m_shown.value(r, QStringLiteral("F_code")).toString().trimmed();
    if (kindValue.isNull() || code.isEmpty())
        return false;
    const int kind = kindValue.toInt();
    const DocumentKind* k = DocumentKinds::find(kind);
    if (!k)
        return false;
    // Query windows map a kind to its action through their query row, and 0 means that kind does
    // not open. The others use the kind's own action code.
    const int action = m_query ? DocumentQueries::openingAction(*m_query, kind) : k->actionCode;
    if (action == 0)
        return false;
    // The entry window goes by the code's prefix: a code of another kind would open
    // the wrong window.
    const DocumentKind* byCode = DocumentKinds::forCode(code);
    // The prefix check applies only to query windows; other reports go by F_type alone.
    if (m_query && (!byCode || byCode->kind != kind))
        return false;
    // The operator's right to the kind's main action decides.
    TFrmMain* main = TFrmMain::instance();
    if (!main || !main->isActionVisible(action))
        return false;
    // Opened modally on its own, so an entry window that is editing a document
    // elsewhere keeps its unsaved work.
    PlaceOpenedWindows placing(this);
    // A registered opener for the kind wins; without one the entry window opens modally.
    if (const DocumentOpener opener = frameDocumentOpeners().value(kind))
        return opener(code, this);
    return showEntryDocumentModal(code, this);
}

// ---- keys --------------------------------------------------------------------

void TFrmReportFrame::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the window itself go through the same mapping as its controls' keys.
    if (!handleKey(this, event))
        QWidget::keyPressEvent(event);
}

bool TFrmReportFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A mapped key is consumed here, so the control never sees it; any other event goes on as
    // usual.
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TFrmReportFrame::handleKey(QObject* watched, QKeyEvent* event)
{
    const int key = event->key();
    // Ctrl+Q means 查询 and Escape means 退出 whatever the other modifiers. Any other combination with
    // Ctrl or Alt stays with the control.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // A key presses its button only while the button is enabled; otherwise the
    // control keeps the key.
    auto press = [](QToolButton* b) {
        if (!b->isEnabled())
            return false;
        b->click();
        return true;
    };
    if (ctrl && key == Qt::Key_Q)
        return press(tbQuery);
    if (key == Qt::Key_Escape)
        return press(tbExit);
    if (ctrl || (event->modifiers() & Qt::AltModifier))
        return false;
    switch (key) {
    // Page Up, Page Down, Home and End press the navigation buttons, so while a button is enabled
    // these keys move the grid even in a line edit.
    case Qt::Key_PageUp:
        return press(tbPrior);
    case Qt::Key_PageDown:
        return press(tbNext);
    case Qt::Key_Home:
        return press(tbFirst);
    case Qt::Key_End:
        return press(tbLast);
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* w = qobject_cast<QWidget*>(watched);
        // Multi-line text editors keep Enter for a new line; in other controls it moves focus to
        // the next control.
        if (!w || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            return false;
        focusNextChild();
        return true;
    }
    default:
        break;
    }
    return false;
}
