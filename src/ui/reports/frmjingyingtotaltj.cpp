/*
 * Shows the business summary: a tool bar, the filter panel for catalog entry 708, and a scrolling
 * panel of read-only boxes in place of a grid, one box per column of BusinessSummary::columns().
 * tbQueryClick hands the panel's filter to runReportBuild on m_runner. When rows come back, it
 * keeps them in m_result and writes the first row into the boxes by field name through jyText.
 * Printing and design read m_result together with a valueSource() snapshot of the period text, the
 * company title and those figures. An event filter set on every child at construction turns
 * Ctrl+Q, Escape and Enter into query, exit and next field.
 */
#include "frmjingyingtotaltj.h"
#include "app/uiservices.h"
#include "reportbuild.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/taskrunner.h"
#include "data/gridformat.h"
#include "printservices.h"
#include "reportfilterpanel.h"
#include "reportresultdata.h"
#include "reports/businesssummary.h"
#include "reports/reportregistry.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Counts show whole numbers; quantities the quantity format, which shows a whole
// quantity without decimals and never rounds a fractional one away; amounts two
// decimals, the purchase and sales net amounts four.
QString jyText(const ReportColumn& c, double value)
{
    // The format follows the column kind. For example, 12.5 shows as "12.5000" in ceCGhj or ceXShj
    // and as "12.50" in any other amount column; the C locale keeps a dot as the decimal point and
    // adds no group separators, whatever the system locale.
    switch (c.kind) {
    case ReportColumn::Amount:
        return QLocale::c().toString(
            value, 'f', c.field == QLatin1String("ceCGhj") || c.field == QLatin1String("ceXShj") ? 4 : 2);
    case ReportColumn::Quantity:
        return GridFormat::formatNumber(value, AppContext::current().opts().quantityFormat());
    default:
        // Counts and any other kind round to a whole number: 3.6 shows as "4".
        return QLocale::c().toString(value, 'f', 0);
    }
}
} // namespace

// m_entry refers to the catalog's entry 708 for the window's whole life; its class name and
// caption name the window, and its template name picks the print template.
TfrmJingYingTotalTJ::TfrmJingYingTotalTJ(QWidget* parent)
    : QWidget(parent)
    , m_entry(*ReportCatalog::find(708))
{
    setObjectName(m_entry.className);
    setWindowTitle(m_entry.caption);
    // Closing deletes the window, also while a query is waiting; tbQueryClick guards against that
    // with a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    tbQuery = UiServices::textToolButton(bar, "tbQuery", QStringLiteral("查询"));
    tbPrint = UiServices::textToolButton(bar, "tbPrint", QStringLiteral("打印"));
    tbSet = UiServices::textToolButton(bar, "tbSet", QStringLiteral("设置"));
    tbExit = UiServices::textToolButton(bar, "tbExit", QStringLiteral("退出"));
    h->addWidget(tbQuery);
    auto* sep = new QFrame(bar);
    sep->setFrameShape(QFrame::VLine);
    h->addWidget(sep);
    h->addWidget(tbPrint);
    h->addWidget(tbSet);
    auto* sep2 = new QFrame(bar);
    sep2->setFrameShape(QFrame::VLine);
    h->addWidget(sep2);
    h->addWidget(tbExit);
    h->addStretch(1);
    // The build runs on a worker: its bar and 取消 show while it runs.
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumSize(160, 12);
    h->addWidget(ProgressBar1);
    tbCancel = UiServices::textToolButton(bar, "tbCancel", QStringLiteral("取消"));
    h->addWidget(tbCancel);
    m_runner = new TaskRunner(this, ProgressBar1, tbCancel);
    connect(tbQuery, &QToolButton::clicked, this, &TfrmJingYingTotalTJ::tbQueryClick);
    connect(tbPrint, &QToolButton::clicked, this, &TfrmJingYingTotalTJ::printFormatOne);
    connect(tbSet, &QToolButton::clicked, this, &TfrmJingYingTotalTJ::tbSetClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    root->addWidget(bar);

    m_panel = new ReportFilterPanel(m_entry, this);
    root->addWidget(m_panel);
    // Forty-two boxes need more height than a small screen leaves: on a low MDI
    // area the boxes scroll rather than shrink or drop off the bottom.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(buildBoxes());
    root->addWidget(scroll, 1);

    // The period starts as the first of this month through today; setPeriod leaves both date boxes
    // unticked.
    const QDate today = Clock::today();
    m_panel->setPeriod(QDate(today.year(), today.month(), 1), today);

    // The window sees keys before its controls.
    const QList<QWidget*> children = findChildren<QWidget*>();
    // Only widgets that exist at this point get the filter (the tool bar, the filter panel and the
    // number boxes); a widget created later would receive Ctrl+Q, Escape and Enter itself.
    for (QWidget* w : children)
        w->installEventFilter(this);
    resize(820, 600);
}

// Groups follow the order of BusinessSummary::columns(): a new group box opens whenever a column's
// upperTitle differs from the previous column's, so a title that returns after another starts a
// second group with the same title.
QWidget* TfrmJingYingTotalTJ::buildBoxes()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("Panel2"));
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;
    int index = 0, groups = 0;
    const QColor face = palette().color(QPalette::Button);
    for (const ReportColumn& c : BusinessSummary::columns()) {
        if (!group || group->title() != c.upperTitle) {
            group = new QGroupBox(c.upperTitle, area);
            group->setObjectName(QStringLiteral("GroupBox%1").arg(++groups));
            grid = new QGridLayout(group);
            grid->setContentsMargins(8, 2, 8, 4);
            grid->setVerticalSpacing(3);
            // Labels keep their width; the boxes share what is left.
            for (int col : {1, 3, 5, 7})
                grid->setColumnStretch(col, 1);
            v->addWidget(group);
            index = 0;
        }
        auto* box = new QLineEdit(group);
        box->setObjectName(c.field);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, face);
        box->setPalette(p);
        // The net boxes stand in a column of their own on the right.
        const bool net = c.field.endsWith(QLatin1String("hj"));
        // Plain boxes flow three to a row. For example, the fifth plain box of a group (index 4)
        // lands at row 1, col 1, which puts its label in grid column 2 and its box in column 3.
        int row = index / 3, col = index % 3;
        if (net) {
            row = c.kind == ReportColumn::Amount ? 1 : 0;
            col = 3;
        } else {
            // Net boxes do not advance index, so they leave no gap in the three-to-a-row flow; an
            // amount net goes to row 1 and any other net to row 0.
            ++index;
        }
        // Every box of the first group moves down one row so that row 0 is free for the heading;
        // findChild keeps that to a single heading however many boxes pass here.
        if (groups == 1) {
            // The first group carries the heading over the net column.
            ++row;
            if (!group->findChild<QLabel*>(QStringLiteral("LabelNet"))) {
                auto* heading = new QLabel(QStringLiteral("合    计"), group);
                heading->setObjectName(QStringLiteral("LabelNet"));
                heading->setAlignment(Qt::AlignCenter);
                grid->addWidget(heading, 0, 6, 1, 2);
            }
        }
        grid->addWidget(UiServices::boxLabel(c.caption, group), row, col * 2);
        grid->addWidget(box, row, col * 2 + 1);
        // A later column whose field is already in m_boxes replaces the earlier box here, so a
        // query writes only into that later box.
        m_boxes.insert(c.field, box);
    }
    v->addStretch(1);
    return area;
}

ReportFilter TfrmJingYingTotalTJ::filter() const
{
    return m_panel->filter();
}

bool TfrmJingYingTotalTJ::tbQueryClick()
{
    // A disabled tbQuery means no build, whether the call comes from a click or from code.
    if (!tbQuery->isEnabled())
        return false;
    // On a worker, the window turning; a second 查询 replaces the first.
    QPointer<TfrmJingYingTotalTJ> self(this);
    const bool shown
        = runReportBuild(*m_runner, m_entry, filter(), [this](bool ok, ReportResult& built, const QString& error) {
              // The boxes keep the last figures; the database's own words go under the fixed text.
              if (!ok || built.rows.isEmpty()) {
                  // The emptiness check also ensures that row 0 exists for the loop below.
                  ShowMess(ReportRegistry::execFailText(error), Messenger::Error);
                  return false;
              }
              // m_result takes the rows so that printing and design see the same figures the boxes
              // show.
              m_result = std::move(built);
              for (int c = 0; c < m_result.columns.size(); ++c) {
                  const ReportColumn& col = m_result.columns.at(c);
                  // Columns without a box of the same field are skipped, and only row 0 is ever
                  // shown.
                  if (QLineEdit* box = m_boxes.value(col.field))
                      box->setText(jyText(col, m_result.rows.at(0).at(c).toDouble()));
              }
              return true;
          });
    return self && shown;
}

bool TfrmJingYingTotalTJ::building() const
{
    return m_runner->busy();
}

// The values are copied into the returned function at call time, so it does not follow a later
// query or the window's deletion. Names match case-insensitively because both the stored keys and
// the requested name are lowered.
ReportValueSource TfrmJingYingTotalTJ::valueSource() const
{
    const QString memoDate = m_panel->periodText();
    const QString company = AppContext::current().who().companyTitle;
    QHash<QString, QVariant> values;
    // With no rows yet, value(0).value(c, 0.0) gives 0.0 for every column.
    for (int c = 0; c < m_result.columns.size(); ++c)
        values.insert(m_result.columns.at(c).field.toLower(), m_result.rows.value(0).value(c, 0.0));
    // Before a query the boxes hold nothing: their variables are 0.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (!values.contains(it.key().toLower()))
            values.insert(it.key().toLower(), 0.0);
    return [memoDate, company, values](const QString& name) -> std::optional<QVariant> {
        // memoDate and sCurKHname are checked first, so a column with either name is never
        // reached.
        if (name.compare(QLatin1String("memoDate"), Qt::CaseInsensitive) == 0)
            return QVariant(memoDate);
        if (name.compare(QLatin1String("sCurKHname"), Qt::CaseInsensitive) == 0)
            return QVariant(company);
        const auto it = values.constFind(name.toLower());
        if (it != values.cend())
            return it.value();
        return std::nullopt;
    };
}

// Prints through the entry's template with m_result as data; before any query m_result holds no
// rows and every box variable is 0. tbSetClick opens the same template for design with the same
// data.
bool TfrmJingYingTotalTJ::printFormatOne()
{
    return PrintServices::reportPrint(m_entry.templateName, reportResultDataSet(m_result), valueSource());
}

bool TfrmJingYingTotalTJ::tbSetClick()
{
    return PrintServices::reportDesign(m_entry.templateName, reportResultDataSet(m_result), valueSource());
}

bool TfrmJingYingTotalTJ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl+Q fires even with further modifiers held, and Escape fires with any modifiers;
        // Return and Enter act only with no modifier and move focus like Tab. Returning true keeps
        // the key from the control that had it.
        if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_Q) {
            tbQuery->click();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            tbExit->click();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
