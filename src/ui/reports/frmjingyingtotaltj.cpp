#include "frmjingyingtotaltj.h"
#include "app/uiservices.h"

#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "data/gridformat.h"
#include "printservices.h"
#include "reportresultdata.h"
#include "reports/businesssummary.h"
#include "reports/reportregistry.h"
#include "tickdateedit.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Counts show whole numbers; quantities the quantity format, which shows a whole
// quantity without decimals and never rounds a fractional one away; amounts two
// decimals, the purchase and sales net amounts four.
QString jyText(const ReportColumn& c, double value)
{
    switch (c.kind) {
    case ReportColumn::Amount:
        return QLocale::c().toString(
            value, 'f', c.field == QLatin1String("ceCGhj") || c.field == QLatin1String("ceXShj") ? 4 : 2);
    case ReportColumn::Quantity:
        return GridFormat::formatNumber(value, SysOptions::current().quantityFormat());
    default:
        return QLocale::c().toString(value, 'f', 0);
    }
}
} // namespace

TfrmJingYingTotalTJ::TfrmJingYingTotalTJ(QWidget* parent)
    : QWidget(parent)
{
    const ReportRegistry::Entry* e = ReportRegistry::findAction(708);
    setObjectName(e->className);
    setWindowTitle(e->caption);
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
    connect(tbQuery, &QToolButton::clicked, this, &TfrmJingYingTotalTJ::tbQueryClick);
    connect(tbPrint, &QToolButton::clicked, this, &TfrmJingYingTotalTJ::printFormatOne);
    connect(tbSet, &QToolButton::clicked, this, &TfrmJingYingTotalTJ::tbSetClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    root->addWidget(bar);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(4);
    dtpFromDate = new TickDateEdit(panel);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new TickDateEdit(panel);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    cbbDepot = new QComboBox(panel);
    cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    cbbEmpName = new QComboBox(panel);
    cbbEmpName->setObjectName(QStringLiteral("cbbEmpName"));
    for (QComboBox* c : {cbbDepot, cbbEmpName}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    g->addWidget(UiServices::boxLabel(QStringLiteral("日    期："), panel), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("自"), panel), 0, 1);
    g->addWidget(dtpFromDate, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("至"), panel), 0, 3);
    g->addWidget(dtpToDate, 0, 4);
    g->addWidget(UiServices::boxLabel(QStringLiteral("仓库名称："), panel), 1, 0);
    g->addWidget(cbbDepot, 1, 2);
    g->addWidget(UiServices::boxLabel(QStringLiteral("经 手 人："), panel), 1, 3);
    g->addWidget(cbbEmpName, 1, 4);
    g->setColumnStretch(5, 1);
    root->addWidget(panel);
    // Forty-two boxes need more height than a small screen leaves: on a low MDI
    // area the boxes scroll rather than shrink or drop off the bottom.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(buildBoxes());
    root->addWidget(scroll, 1);

    const QDate today = Clock::today();
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpFromDate->setChecked(false);
    dtpToDate->setDate(today);
    dtpToDate->setChecked(false);
    const Session& s = Session::current();
    QStringList depots;
    dm().FillList(QStringLiteral("select f_name from t_code Where (f_type = 'depot') ") + s.depotNameClause(), depots,
        s.depotParams());
    cbbDepot->addItems(depots);
    cbbDepot->setCurrentIndex(-1);
    fillEmployees();

    // The window sees keys before its controls.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
    resize(820, 600);
}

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
        int row = index / 3, col = index % 3;
        if (net) {
            row = c.kind == ReportColumn::Amount ? 1 : 0;
            col = 3;
        } else {
            ++index;
        }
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
        m_boxes.insert(c.field, box);
    }
    v->addStretch(1);
    return area;
}

void TfrmJingYingTotalTJ::fillEmployees()
{
    QStringList names;
    dm().FillList(QStringLiteral("select f_name from t_employee where (COALESCE(F_flag,0) = 0)"), names);
    const QString typed = cbbEmpName->currentText();
    cbbEmpName->clear();
    cbbEmpName->addItems(names);
    cbbEmpName->setCurrentIndex(-1);
    cbbEmpName->setEditText(typed);
}

ReportFilter TfrmJingYingTotalTJ::filter() const
{
    ReportFilter f;
    f.from = dtpFromDate->checkedDate();
    f.to = dtpToDate->checkedDate();
    f.depot = cbbDepot->currentText();
    f.employee = cbbEmpName->currentText();
    return f;
}

bool TfrmJingYingTotalTJ::tbQueryClick()
{
    if (!tbQuery->isEnabled())
        return false;
    ReportResult built;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok
        = BusinessSummary::build(dm().connection(), Session::current(), SysOptions::current(), filter(), built, &error);
    QApplication::restoreOverrideCursor();
    if (!ok || built.rows.isEmpty()) {
        // The boxes keep the last figures; the database's own words go under the fixed text.
        ShowMess(DataModule::execFailText() + (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
            Messenger::Error);
        return false;
    }
    m_result = std::move(built);
    for (int c = 0; c < m_result.columns.size(); ++c) {
        const ReportColumn& col = m_result.columns.at(c);
        if (QLineEdit* box = m_boxes.value(col.field))
            box->setText(jyText(col, m_result.rows.at(0).at(c).toDouble()));
    }
    return true;
}

ReportValueSource TfrmJingYingTotalTJ::valueSource() const
{
    const QString memoDate = PrintServices::dateRangeText(
        dtpFromDate->isChecked(), dtpFromDate->date(), dtpToDate->isChecked(), dtpToDate->date());
    const QString company = Session::current().companyTitle;
    QHash<QString, QVariant> values;
    for (int c = 0; c < m_result.columns.size(); ++c)
        values.insert(m_result.columns.at(c).field.toLower(), m_result.rows.value(0).value(c, 0.0));
    // Before a query the boxes hold nothing: their variables are 0.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (!values.contains(it.key().toLower()))
            values.insert(it.key().toLower(), 0.0);
    return [memoDate, company, values](const QString& name) -> std::optional<QVariant> {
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

bool TfrmJingYingTotalTJ::printFormatOne()
{
    const ReportRegistry::Entry* e = ReportRegistry::findAction(708);
    return PrintServices::reportPrint(e->templateName, reportResultDataSet(m_result), valueSource());
}

bool TfrmJingYingTotalTJ::tbSetClick()
{
    const ReportRegistry::Entry* e = ReportRegistry::findAction(708);
    return PrintServices::reportDesign(e->templateName, reportResultDataSet(m_result), valueSource());
}

bool TfrmJingYingTotalTJ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == cbbEmpName)
        fillEmployees();
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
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
