#include "frmassemblygl.h"
#include "app/uiservices.h"

#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/gridlayout.h"
#include "data/gridmodel.h"
#include "data/gridservices.h"
#include "data/numbertext.h"
#include "dlggoodxz.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "documents/entrykinds.h"
#include "documents/entrylinefields.h"
#include "documents/lineediting.h"
#include "documents/numbering.h"
#include "documents/stocklookup.h"
#include "masterdata/numberedit.h"
#include "masterdata/storednumber.h"
#include "printservices.h"
#include "reportdataset.h"
#include "reportengine.h"
#include "reportpresenter.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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
// The read-only colour of the header's filled fields (15898019).
const QColor asmReadOnlyBase(0xA3, 0x95, 0xF2);
const QString asmPriceFormat = QStringLiteral("￥,0.00##;-￥,0.00##");

void asmReadOnlyColour(QLineEdit* e, bool readOnly = true)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, asmReadOnlyBase);
    e->setPalette(p);
    e->setReadOnly(readOnly);
}

QVariant asmRecordValue(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QString::fromLatin1(name));
    return i < 0 ? QVariant() : r.value(i);
}

// The display format of a product number box.
QString asmFormatOf(const NumberEdit* e)
{
    if (e->objectName() == QLatin1String("cePrice"))
        return asmPriceFormat;
    if (e->objectName() == QLatin1String("ceTotalPrice"))
        return SysOptions::current().amountFormat();
    return QString();
}

// The number a product box holds: the stored value while its text is as shown,
// else the typed text read strictly (a currency sign may stay in front). An
// emptied box is 0. nullopt for text that is not a number.
std::optional<double> asmBoxValue(const NumberEdit* e)
{
    const QString text = e->text().trimmed();
    const std::optional<double> stored = e->stored();
    if (text == StoredNumber::shownAs(stored, asmFormatOf(e)).shown.trimmed())
        return stored.value_or(0.0);
    QString t = text;
    t.remove(QChar(0xFFE5)).remove(QChar(0x00A5));
    double d = 0;
    switch (NumberText::parse(t, &d)) {
    case NumberText::Parse::Number:
        return d;
    case NumberText::Parse::Empty:
        return 0.0;
    case NumberText::Parse::Invalid:
        break;
    }
    return std::nullopt;
}

// The designed columns of the component grid.
QList<EntryLineColumn> asmColumns(int kind)
{
    auto col = [](const char* field, const QString& caption, int width, bool editable) {
        EntryLineColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.editable = editable;
        return c;
    };
    EntryLineColumn amount = col("F_Amount", QStringLiteral("数量"), 70, true);
    amount.footerFormat = QStringLiteral("0.####");
    return {col("F_GoodCode", QStringLiteral("货品编号"), 80, true),
        col("F_GoodName", QStringLiteral("货品名称"), 140, false), col("F_Type", QStringLiteral("类型"), 100, false),
        col("F_Spec", QStringLiteral("规格"), 80, false),
        col("F_Address", kind == 12 ? QStringLiteral("产  地") : QStringLiteral("产地"), 80, false),
        col("F_Unit", QStringLiteral("单位"), 50, false), amount, col("F_Price", QStringLiteral("单价"), 70, true),
        col("F_TotalPrice", QStringLiteral("金额"), 80, true), col("F_CBprice", QStringLiteral("成本"), 80, true),
        col("F_Mem", QStringLiteral("备注"), 140, true)};
}
} // namespace

TFrmAssemblyGl::TFrmAssemblyGl(int kind, QWidget* parent)
    : QWidget(parent)
    , m_kindCode(handles(kind) ? kind : 12)
    , m_kind(DocumentKinds::find(m_kindCode))
{
    Q_ASSERT(handles(kind));
    setObjectName(m_kind->windowClass);
    setWindowTitle(m_kind->windowCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    m_listDate = Clock::today();
    buildUi();
    // Create: both depot lists filled, no depot chosen.
    fillDepots();
    m_editFlag = false;
}

TFrmAssemblyGl::~TFrmAssemblyGl() = default;

QString TFrmAssemblyGl::templateName(int i) const
{
    return m_kind->printStem + (i == 0 ? QString() : QString::number(i)) + QStringLiteral(".frf");
}

QString TFrmAssemblyGl::printCaption(int i) const
{
    static const QString tails[3] = {QString(), QStringLiteral("(A4)"), QStringLiteral("(不含单价和金额)")};
    return QStringLiteral("打印") + m_kind->title + tails[qBound(0, i, 2)];
}

QString TFrmAssemblyGl::designCaption(int i) const
{
    return QStringLiteral("设置") + printCaption(i).mid(2);
}

void TFrmAssemblyGl::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);

    m_toolBar = new QFrame(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    buildToolBar(m_toolBar);
    root->addWidget(m_toolBar);

    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(m_kind->title, this);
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

    // Component grid: the rows are the component lines, held here until the document is saved.
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setSortOnTitleClick(false);
    m_grid->footerView()->hide(); // the component grid has no footer row
    for (const QString& f : EntryLineFields::fields()) {
        if (EntryLineFields::isNumeric(f))
            m_grid->setFieldType(f, GridModel::FieldType::Number);
        else if (EntryLineFields::isDate(f))
            m_grid->setFieldType(f, GridModel::FieldType::Date);
        else
            m_grid->setFieldType(f, GridModel::FieldType::Text);
    }
    m_grid->setRows(EntryLineFields::fields());
    m_grid->setRowColorHook([this](int row, QColor& text, QColor& background) {
        if (m_grid->value(row, QStringLiteral("F_Amount")).toDouble() < 0) {
            text = Qt::red;
            background = QGuiApplication::palette().color(QPalette::Button);
        }
    });
    root->addWidget(m_grid, 1);
    connect(m_grid, &DataGrid::cellEdited, this, &TFrmAssemblyGl::lineCellEdited);
    connect(m_grid, &DataGrid::enterPressed, this, &TFrmAssemblyGl::gridEnter);
    connect(m_grid, &DataGrid::ellipsisClicked, this, [this](int row, const QString&) {
        if (m_grid->currentRow() != row)
            m_grid->setCurrentRow(row);
        openGoodPicker();
    });

    // The grid's popup menu in edit state: only adding and removing lines.
    m_gridMenu = new QMenu(this);
    m_actAddLine = m_gridMenu->addAction(QStringLiteral("增行"), this, &TFrmAssemblyGl::addLine);
    m_actAddLine->setObjectName(QStringLiteral("actAddLine"));
    m_actAddLine->setShortcut(QKeySequence(Qt::Key_F9));
    m_actDelLine = m_gridMenu->addAction(QStringLiteral("删行"), this, &TFrmAssemblyGl::deleteLine);
    m_actDelLine->setObjectName(QStringLiteral("actDelLine"));
    m_actDelLine->setShortcut(QKeySequence(Qt::Key_F10));
    for (QAction* a : {m_actAddLine, m_actDelLine}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!m_browse)
            m_gridMenu->popup(m_grid->view()->viewport()->mapToGlobal(p));
    });

    // Footer: refilled with every document shown, never disabled.
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("Panel2"));
    auto* fp = new QHBoxLayout(footer);
    fp->setContentsMargins(4, 2, 4, 2);
    edtMaker = new QLineEdit(footer);
    edtMaker->setObjectName(QStringLiteral("edtMaker"));
    edtMaker->setReadOnly(true);
    edtAuditer = new QLineEdit(footer);
    edtAuditer->setObjectName(QStringLiteral("edtAuditer"));
    edtAuditer->setReadOnly(true);
    edtDate = new QLineEdit(footer);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setMaximumWidth(110);
    fp->addStretch(1);
    fp->addWidget(new QLabel(QStringLiteral("制 单 人："), footer));
    fp->addWidget(edtMaker);
    fp->addWidget(new QLabel(QStringLiteral("审 核 人："), footer));
    fp->addWidget(edtAuditer);
    fp->addWidget(new QLabel(QStringLiteral("制单日期："), footer));
    fp->addWidget(edtDate);
    root->addWidget(footer);

    // The window sees keys before its controls.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
    resize(900, 600);
}

void TFrmAssemblyGl::buildToolBar(QWidget* bar)
{
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    auto sep = [&] {
        auto* f = new QFrame(bar);
        f->setFrameShape(QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        h->addWidget(f);
    };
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

    connect(tbNew, &QToolButton::clicked, this, &TFrmAssemblyGl::tbNewClick);
    connect(tbEdit, &QToolButton::clicked, this, &TFrmAssemblyGl::tbEditClick);
    connect(tbDel, &QToolButton::clicked, this, &TFrmAssemblyGl::tbDelClick);
    connect(tbFirst, &QToolButton::clicked, this, &TFrmAssemblyGl::tbFirstClick);
    connect(tbPrior, &QToolButton::clicked, this, &TFrmAssemblyGl::tbPriorClick);
    connect(tbNext, &QToolButton::clicked, this, &TFrmAssemblyGl::tbNextClick);
    connect(tbLast, &QToolButton::clicked, this, &TFrmAssemblyGl::tbLastClick);
    connect(tbSave, &QToolButton::clicked, this, &TFrmAssemblyGl::tbSaveClick);
    connect(tbCancel, &QToolButton::clicked, this, &TFrmAssemblyGl::tbCancelClick);
    connect(tbCheck, &QToolButton::clicked, this, &TFrmAssemblyGl::tbCheckClick);
    connect(tbFcheck, &QToolButton::clicked, this, &TFrmAssemblyGl::tbFcheckClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmPrint"));
    auto* setMenu = new QMenu(this);
    setMenu->setObjectName(QStringLiteral("pmSet"));
    for (int i = 0; i < 3; ++i) {
        QAction* p = printMenu->addAction(printCaption(i), this, [this, i] { printTemplate(i); });
        p->setObjectName(QStringLiteral("actPrint%1").arg(i));
        m_printEntries << p;
        QAction* d = setMenu->addAction(designCaption(i), this, [this, i] { designTemplate(i); });
        d->setObjectName(QStringLiteral("actDesign%1").arg(i));
        m_designEntries << d;
    }
    tbPrint->setMenu(printMenu);
    tbPrint->setPopupMode(QToolButton::MenuButtonPopup);
    tbSet->setMenu(setMenu);
    tbSet->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbPrint, &QToolButton::clicked, this, [this] { printTemplate(m_printDefault); });
    connect(tbSet, &QToolButton::clicked, this, [this] { designTemplate(m_printDefault); });
}

void TFrmAssemblyGl::buildHeader(QGroupBox* box)
{
    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    edtCode = new QLineEdit(box);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    asmReadOnlyColour(edtCode);
    dtpMakeDate = new QDateEdit(box);
    dtpMakeDate->setObjectName(QStringLiteral("dtpMakeDate"));
    dtpMakeDate->setDisplayFormat(QString::fromLatin1(Dates::DateFormat));
    dtpMakeDate->setCalendarPopup(true);
    dtpMakeDate->setDate(Clock::today());
    cbbDepot = new QComboBox(box);
    cbbDepot->setObjectName(QStringLiteral("cbbDepot"));
    cbbDept = new QComboBox(box);
    cbbDept->setObjectName(QStringLiteral("cbbDept"));

    auto* goodBox = new QWidget(box);
    auto* gh = new QHBoxLayout(goodBox);
    gh->setContentsMargins(0, 0, 0, 0);
    gh->setSpacing(0);
    cbeGoodCode = new QLineEdit(goodBox);
    cbeGoodCode->setObjectName(QStringLiteral("cbeGoodCode"));
    m_goodCodeButton = new QToolButton(goodBox);
    m_goodCodeButton->setObjectName(QStringLiteral("cbeGoodCodeButton"));
    m_goodCodeButton->setText(QStringLiteral("…"));
    m_goodCodeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_goodCodeButton, &QToolButton::clicked, this, &TFrmAssemblyGl::openProductPicker);
    gh->addWidget(cbeGoodCode, 1);
    gh->addWidget(m_goodCodeButton);

    auto readOnlyField = [box](const char* name) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        asmReadOnlyColour(e);
        return e;
    };
    edtGoodName = readOnlyField("edtGoodName");
    edtspec = readOnlyField("edtspec");
    edtUnit = readOnlyField("edtUnit");
    edttype = readOnlyField("edttype");

    cePrice = new NumberEdit(QStringLiteral("cePrice"), QStringLiteral("单价"), asmPriceFormat, 0.0, box);
    rceAmount = new NumberEdit(QStringLiteral("rceAmount"), QStringLiteral("数量"), QString(), 0.0, box);
    ceTotalPrice = new NumberEdit(
        QStringLiteral("ceTotalPrice"), QStringLiteral("金额合计"), SysOptions::current().amountFormat(), 0.0, box);
    // The amount follows price and quantity; it can be typed over but Tab passes it by.
    asmReadOnlyColour(ceTotalPrice, false);
    ceTotalPrice->setFocusPolicy(Qt::ClickFocus);
    connect(cePrice, &QLineEdit::textEdited, this, &TFrmAssemblyGl::productNumberEdited);
    connect(rceAmount, &QLineEdit::textEdited, this, &TFrmAssemblyGl::productNumberEdited);

    Mem = new QPlainTextEdit(box);
    Mem->setObjectName(QStringLiteral("Mem"));
    Mem->setTabChangesFocus(true);
    Mem->setMaximumHeight(40);
    m_btnAddLine = new QPushButton(QStringLiteral("增行"), box);
    m_btnAddLine->setObjectName(QStringLiteral("btnAddLine"));
    m_btnDelLine = new QPushButton(QStringLiteral("删行"), box);
    m_btnDelLine->setObjectName(QStringLiteral("btnDelLine"));
    connect(m_btnAddLine, &QPushButton::clicked, this, &TFrmAssemblyGl::addLineButton);
    connect(m_btnDelLine, &QPushButton::clicked, this, &TFrmAssemblyGl::deleteLine);

    auto row
        = [&](int r, const QString& l0, QWidget* w0, const QString& l1, QWidget* w1, const QString& l2, QWidget* w2) {
              g->addWidget(UiServices::boxLabel(l0, box), r, 0);
              g->addWidget(w0, r, 1);
              g->addWidget(UiServices::boxLabel(l1, box), r, 2);
              g->addWidget(w1, r, 3);
              g->addWidget(UiServices::boxLabel(l2, box), r, 4);
              g->addWidget(w2, r, 5);
          };
    row(0, QStringLiteral("单据编号："), edtCode, QStringLiteral("开单日期："), dtpMakeDate,
        QStringLiteral("成品仓库："), cbbDepot);
    row(1, QStringLiteral("物料仓库："), cbbDept, QStringLiteral("货品编号："), goodBox, QStringLiteral("名    称："),
        edtGoodName);
    row(2, QStringLiteral("商品规格："), edtspec, QStringLiteral("计量单位："), edtUnit, QStringLiteral("货品类型："),
        edttype);
    row(3, QStringLiteral("单    价："), cePrice, QStringLiteral("数    量："), rceAmount, QStringLiteral("金额合计："),
        ceTotalPrice);
    g->addWidget(UiServices::boxLabel(QStringLiteral("备    注："), box), 4, 0);
    g->addWidget(Mem, 4, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAddLine);
    buttons->addWidget(m_btnDelLine);
    g->addLayout(buttons, 4, 4, 1, 2);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
}

void TFrmAssemblyGl::fillDepots()
{
    const Session& s = Session::current();
    QStringList depots;
    dm().FillList(QStringLiteral("select f_name from t_code Where (F_type = 'depot') ") + s.depotNameClause(), depots,
        s.depotParams());
    for (QComboBox* box : {cbbDepot, cbbDept}) {
        box->clear();
        box->addItems(depots);
        box->setCurrentIndex(-1);
    }
}

QString TFrmAssemblyGl::operName() const
{
    return Session::current().operName;
}

void TFrmAssemblyGl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    applyShowSettings();
}

void TFrmAssemblyGl::applyShowSettings()
{
    const Session& s = Session::current();
    tbFcheck->setVisible(s.isAdmin());
    SetBrowseMode(true);
    OpenBillList(LocateCode.isEmpty() ? 0 : 2, LocateCode);
    ShowCurrentBill();

    const QList<GridColumnDef> designed = EntryLineFields::gridColumns(asmColumns(m_kindCode));
    QList<GridColumnDef> stored;
    const GridLayout::LoadResult loaded = GridLayout::load(m_kind->layoutKey, stored);
    m_grid->setColumns(
        loaded == GridLayout::LoadResult::NoRows ? designed : EntryLineFields::layoutOver(designed, stored));
    // Hides F_Price, F_TotalPrice and F_CBprice from an operator without the price right.
    GridServices::formatGrid(m_grid, 1, 3);
    if (!s.maySeePrices()) {
        // Only the template without prices and amounts is offered.
        for (int i : {0, 1}) {
            m_printEntries.at(i)->setVisible(false);
            m_designEntries.at(i)->setVisible(false);
        }
        m_printDefault = 2;
    }
}

void TFrmAssemblyGl::SetBrowseMode(bool browse)
{
    m_browse = browse;
    const Session& s = Session::current();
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
    for (QAction* a : {m_actAddLine, m_actDelLine})
        a->setEnabled(!browse);
}

void TFrmAssemblyGl::setListDate(const QDate& date)
{
    m_listDate = date;
    const QSignalBlocker block(m_dtpDate);
    m_dtpDate->setDate(date);
    if (m_shown && m_browse) {
        OpenBillList(0);
        ShowCurrentBill();
    }
}

QStringList TFrmAssemblyGl::listCodes() const
{
    QStringList out;
    for (const QSqlRecord& r : m_list)
        out << asmRecordValue(r, "F_Code").toString();
    return out;
}

// The header's own columns and the product line under the names the templates
// use. The header's F_amount is left out: these kinds do not write it, and the
// product's quantity goes by that name.
QString TFrmAssemblyGl::listSql(bool oneDocument) const
{
    return QStringLiteral(
               "select m.F_ID,m.F_Code,m.F_Depot,m.F_Client,m.F_MakeDate,m.F_Maker,m.F_Date,m.F_Auditer,"
               "m.F_EmpName,m.F_TotalPrice,m.F_CheckFlag,m.F_OldCode,m.F_Flag,m.F_OperFlag,m.F_OutDepot,m.F_Mem,"
               "d.F_goodcode,d.F_goodname,d.F_type,d.F_spec,d.F_address,d.F_unit,d.F_price,d.F_amount,"
               "d.F_totalprice as F_totalprice1,d.F_CBprice,d.F_flag as F_flag1 from depotM as m left join depotD as "
               "d on m.F_code = d.F_code where (COALESCE(d.F_flag,0) = 1)and(COALESCE(m.F_Flag,0) = :kind)")
        + Session::current().headerDepotClause()
        + (oneDocument ? QStringLiteral("And m.F_Code = :code ") : QStringLiteral("And m.F_date = :listDate "))
        + QStringLiteral("Order By m.F_Code");
}

// positionMode: 0 last, 1 first, 2 by code, 3 by F_ID. A code or F_ID no longer
// in the list leaves the first document shown.
void TFrmAssemblyGl::OpenBillList(int positionMode, const QString& code, qint64 id)
{
    SqlParams p = Session::current().depotParams();
    p.insert(QStringLiteral("kind"), m_kindCode);
    p.insert(QStringLiteral("listDate"), Dates::sqlDate(m_listDate));
    QSqlQuery q(dm().db());
    q.setForwardOnly(true);
    if (!dm().OpenQry(q, listSql(false), p))
        return; // the previous contents stay
    QList<QSqlRecord> list;
    while (q.next())
        list << q.record();
    m_list = list;
    if (m_list.isEmpty()) {
        m_cur = -1;
        edtCode->clear();
        return;
    }
    m_cur = positionMode == 0 ? int(m_list.size()) - 1 : 0;
    if (positionMode == 2 || positionMode == 3) {
        for (int i = 0; i < m_list.size(); ++i) {
            if ((positionMode == 2 && asmRecordValue(m_list.at(i), "F_Code").toString() == code)
                || (positionMode == 3 && asmRecordValue(m_list.at(i), "F_ID").toLongLong() == id)) {
                m_cur = i;
                break;
            }
        }
    }
}

void TFrmAssemblyGl::setDepotText(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    if (i >= 0 || text.isEmpty()) {
        box->setCurrentIndex(i);
        return;
    }
    // A depot no longer listed (or not permitted) is still shown as stored.
    box->addItem(text);
    box->setCurrentIndex(box->count() - 1);
}

void TFrmAssemblyGl::showBlankProduct()
{
    for (QLineEdit* e : {cbeGoodCode, edtGoodName, edttype, edtspec, edtUnit})
        e->clear();
    cePrice->setStored(0.0);
    rceAmount->setStored(0.0);
    ceTotalPrice->setStored(0.0);
    m_productOrigin.clear();
}

void TFrmAssemblyGl::ShowCurrentBill()
{
    if (m_cur >= 0 && m_cur < m_list.size()) {
        const QSqlRecord& r = m_list.at(m_cur);
        const Document d = DocumentStore::headerFromRecord(r);
        edtCode->setText(d.code);
        m_curCode = d.code;
        dtpMakeDate->setDate(d.makeDate.isValid() && !Dates::isBlank(d.makeDate) ? d.makeDate : Clock::today());
        setDepotText(cbbDepot, d.depot);
        setDepotText(cbbDept, d.client);
        Mem->setPlainText(d.mem);
        edtMaker->setText(d.maker);
        edtDate->setText(EntryKinds::entryDateText(d.date));
        m_lblCheck->setText(d.checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
        m_lblCheck->setStyleSheet(d.checked ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
        edtAuditer->setText(d.checked ? d.auditer : QString());
        cbeGoodCode->setText(asmRecordValue(r, "F_goodcode").toString());
        edtGoodName->setText(asmRecordValue(r, "F_goodname").toString());
        edttype->setText(asmRecordValue(r, "F_type").toString());
        edtspec->setText(asmRecordValue(r, "F_spec").toString());
        edtUnit->setText(asmRecordValue(r, "F_unit").toString());
        m_productOrigin = asmRecordValue(r, "F_address").toString();
        cePrice->setStored(asmRecordValue(r, "F_price").toDouble());
        rceAmount->setStored(asmRecordValue(r, "F_amount").toDouble());
        ceTotalPrice->setStored(asmRecordValue(r, "F_totalprice1").toDouble());
    } else {
        m_curCode = edtCode->text().trimmed();
        dtpMakeDate->setDate(Clock::today());
        cbbDepot->setCurrentIndex(-1);
        cbbDept->setCurrentIndex(-1);
        Mem->clear();
        edtMaker->clear();
        edtAuditer->clear();
        edtDate->setText(Clock::today().toString(QString::fromLatin1(Dates::DateFormat)));
        m_lblCheck->setText(QStringLiteral("未审核"));
        m_lblCheck->setStyleSheet(QStringLiteral("color: black;"));
        showBlankProduct();
    }
    loadLines(m_curCode.isEmpty() ? QString::number(m_kindCode) : m_curCode);
    const bool atStart = m_cur <= 0;
    const bool atEnd = m_cur < 0 || m_cur >= m_list.size() - 1;
    if (m_browse) {
        tbFirst->setEnabled(!atStart);
        tbPrior->setEnabled(!atStart);
        tbNext->setEnabled(!atEnd);
        tbLast->setEnabled(!atEnd);
    }
}

void TFrmAssemblyGl::loadLines(const QString& code)
{
    DocumentStore store;
    const std::optional<Document> doc = store.load(code);
    if (!store.errorString().isEmpty()) {
        ShowMess(DataModule::openFailText(), Messenger::Error);
        return;
    }
    QList<QVariantList> rows;
    if (doc) {
        for (const DocumentLine& l : doc->lines)
            rows << EntryLineFields::values(l);
    }
    m_grid->setRows(EntryLineFields::fields(), rows);
}

void TFrmAssemblyGl::setGridEditable(bool editable)
{
    if (editable) {
        GridServices::prepareLineGrid(m_grid);
        m_grid->setEllipsisFields({QStringLiteral("F_GoodName"), QStringLiteral("F_GoodCode")});
    } else {
        m_grid->cancelEdit();
        m_grid->setEditable(false);
        m_grid->setEllipsisFields({});
    }
}

int TFrmAssemblyGl::lineCount() const
{
    return m_grid->rowCount();
}

DocumentLine TFrmAssemblyGl::line(int row) const
{
    QVariantList v;
    for (const QString& f : EntryLineFields::fields())
        v << m_grid->value(row, f);
    return EntryLineFields::lineFromValues(v);
}

QList<DocumentLine> TFrmAssemblyGl::lines() const
{
    QList<DocumentLine> out;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        out << line(r);
    return out;
}

int TFrmAssemblyGl::appendLine(const DocumentLine& l)
{
    DocumentLine copy = l;
    // Every new line carries a factor: a missing one would make a dismantled component cost nothing.
    if (!copy.rate)
        copy.rate = 1.0;
    const int row = m_grid->appendRow(l.isEmpty() && l.id == 0 ? QVariantList() : EntryLineFields::values(copy));
    if (l.isEmpty() && l.id == 0)
        m_grid->setValue(row, QStringLiteral("F_Rate"), 1.0);
    return row;
}

void TFrmAssemblyGl::updateLine(int row, const DocumentLine& l)
{
    const QVariantList now = EntryLineFields::values(l);
    const QVariantList was = EntryLineFields::values(line(row));
    const QStringList& fields = EntryLineFields::fields();
    for (int i = 0; i < fields.size(); ++i) {
        if (now.at(i) != was.at(i))
            m_grid->setValue(row, fields.at(i), now.at(i));
    }
}

void TFrmAssemblyGl::lineCellEdited(int row, const QString& field)
{
    const QString f = field.toLower();
    const bool amount = f == QLatin1String("f_amount");
    const bool price = f == QLatin1String("f_price");
    if (!amount && !price)
        return;
    const Document doc = headerFromFields();
    DocumentLine l = line(row);
    QString err;
    bool ok = true;
    if (amount)
        ok = LineEditing::amountChanged(doc, l, &err);
    else
        LineEditing::priceChanged(doc, l);
    updateLine(row, l);
    if (!ok && !err.isEmpty())
        ShowMess(err, Messenger::Error);
}

void TFrmAssemblyGl::productNumberEdited()
{
    const std::optional<double> price = asmBoxValue(cePrice);
    const std::optional<double> amount = asmBoxValue(rceAmount);
    // Text that is not (yet) a number leaves the amount as it was; saving refuses it.
    if (price && amount)
        ceTotalPrice->setStored(*price * *amount);
}

std::optional<DocumentLine> TFrmAssemblyGl::headerProduct() const
{
    const std::optional<double> price = asmBoxValue(cePrice);
    const std::optional<double> amount = asmBoxValue(rceAmount);
    const std::optional<double> total = asmBoxValue(ceTotalPrice);
    if (!price || !amount || !total)
        return std::nullopt;
    DocumentLine p;
    p.flag = 1;
    p.code = edtCode->text().trimmed();
    p.goodCode = cbeGoodCode->text().trimmed();
    p.goodName = edtGoodName->text().trimmed();
    p.type = edttype->text().trimmed();
    p.spec = edtspec->text().trimmed();
    p.unit = edtUnit->text().trimmed();
    p.address = m_productOrigin;
    p.price = *price;
    p.amount = *amount;
    // The product's cost is its amount: nothing derives it from the components.
    p.totalPrice = *total;
    p.cbPrice = *total;
    return p;
}

Document TFrmAssemblyGl::headerFromFields() const
{
    Document d;
    d.kind = m_kindCode;
    d.id = (m_editFlag && m_cur >= 0) ? asmRecordValue(m_list.at(m_cur), "F_ID").toLongLong() : 0;
    d.code = edtCode->text().trimmed().isEmpty() ? m_curCode : edtCode->text().trimmed();
    d.depot = cbbDepot->currentText();
    d.client = cbbDept->currentText();
    d.makeDate = dtpMakeDate->date();
    EntryKinds::parseEntryDate(edtDate->text(), d.date);
    d.maker = operName();
    // Nothing typed is no value, as the command line posts it.
    const auto orNull = [](const QString& t) { return t.isEmpty() ? QString() : t; };
    d.auditer = orNull(edtAuditer->text());
    d.mem = orNull(Mem->toPlainText());
    return d;
}

// ---- life cycle -------------------------------------------------------------

void TFrmAssemblyGl::tbNewClick()
{
    QString err;
    const QString code = Numbering::nextCodeFor(*m_kind, &err);
    if (code.isEmpty())
        return; // the numbering error has been shown
    SetBrowseMode(false);
    m_editFlag = false;
    m_codeBeforeNew
        = m_cur >= 0 && m_cur < m_list.size() ? asmRecordValue(m_list.at(m_cur), "F_Code").toString() : QString();
    edtCode->setText(code);
    m_cur = -1; // blank header; the list is shown again on save or cancel
    ShowCurrentBill();
    dtpMakeDate->setFocus();
    setGridEditable(true);
    appendLine();
    m_grid->setCurrentCell(0, 0);
}

void TFrmAssemblyGl::tbEditClick()
{
    if (m_cur < 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), Messenger::Error);
        return;
    }
    if (asmRecordValue(m_list.at(m_cur), "F_CheckFlag").toInt() == 1) {
        ShowMess(DocumentStore::auditedText(), Messenger::Warning);
        return;
    }
    SetBrowseMode(false);
    ShowCurrentBill();
    m_editFlag = true;
    dtpMakeDate->setFocus();
    setGridEditable(true);
}

void TFrmAssemblyGl::tbDelClick()
{
    if (m_cur < 0)
        return;
    const QSqlRecord r = m_list.at(m_cur);
    if (asmRecordValue(r, "F_CheckFlag").toInt() == 1) {
        ShowMess(DocumentStore::auditedText(), Messenger::Warning);
        return;
    }
    const QString code = asmRecordValue(r, "F_Code").toString();
    if (ShowMess(m_kind->deleteQuestion(code), Messenger::Question) == Messenger::No)
        return;
    DocumentStore store;
    const DocumentStore::Result res = store.remove(code);
    if (res == DocumentStore::Audited) {
        OpenBillList(2, code);
        ShowCurrentBill();
        return;
    }
    if (res != DocumentStore::Done && res != DocumentStore::NotFound)
        return;
    OpenBillList(1);
    ShowCurrentBill();
}

void TFrmAssemblyGl::tbSaveClick()
{
    if (m_browse)
        return;
    // Text a number cell refuses stops the save; the line keeps its value.
    if (!m_grid->commitEdit())
        return;
    if (cbbDepot->currentText().trimmed().isEmpty()) {
        ShowMess(m_kind->depotEmptyText, Messenger::Information);
        cbbDepot->setFocus();
        return;
    }
    if (cbbDept->currentText().trimmed().isEmpty()) {
        ShowMess(m_kind->clientEmptyText, Messenger::Information);
        cbbDept->setFocus();
        return;
    }
    for (NumberEdit* e : {cePrice, rceAmount, ceTotalPrice}) {
        if (!asmBoxValue(e)) {
            ShowMess(StoredNumber::invalidText(e->caption()), Messenger::Information);
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    QDate entryDate;
    if (!EntryKinds::parseEntryDate(edtDate->text(), entryDate)) {
        ShowMess(EntryKinds::badEntryDateText(), Messenger::Information);
        edtDate->setFocus();
        return;
    }
    Document doc = headerFromFields();
    doc.lines = lines();
    doc.product = headerProduct();
    const bool editing = m_editFlag;
    const qint64 id = doc.id;
    DocumentStore store;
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
    if (r != DocumentStore::Done)
        return; // nothing written: the window stays in edit state
    edtCode->setText(doc.code);
    OpenBillList(editing ? 3 : 0, QString(), id);
    SetBrowseMode(true);
    setGridEditable(false);
    ShowCurrentBill();
    m_editFlag = false;
}

void TFrmAssemblyGl::tbCancelClick()
{
    if (m_browse)
        return;
    m_grid->cancelEdit();
    const QString shown
        = m_cur >= 0 && m_cur < m_list.size() ? asmRecordValue(m_list.at(m_cur), "F_Code").toString() : m_codeBeforeNew;
    m_codeBeforeNew.clear();
    SetBrowseMode(true);
    edtCode->clear();
    OpenBillList(shown.isEmpty() ? 0 : 2, shown);
    setGridEditable(false);
    ShowCurrentBill();
    m_editFlag = false;
}

void TFrmAssemblyGl::tbCheckClick()
{
    if (m_cur < 0)
        return;
    const QSqlRecord r = m_list.at(m_cur);
    const bool checked = asmRecordValue(r, "F_CheckFlag").toInt() == 1;
    if (checked) {
        ShowMess(DocumentStore::alreadyAuditedText(), Messenger::Warning);
        return;
    }
    if (ShowMess(QStringLiteral("审核记帐以后，单据不能再修改，真的要审核记帐吗？"), Messenger::Question)
        == Messenger::No)
        return;
    const QString code = asmRecordValue(r, "F_Code").toString();
    DocumentStore store;
    // The document moves to the list of the audit day: the list date stays, and
    // a document no longer in it leaves the first one shown.
    const DocumentStore::Result res = store.audit(code, operName(), checked);
    if (res != DocumentStore::Done && res != DocumentStore::Changed && res != DocumentStore::NotFound)
        return;
    OpenBillList(2, code);
    ShowCurrentBill();
}

void TFrmAssemblyGl::tbFcheckClick()
{
    if (m_cur < 0)
        return;
    if (ShowMess(QStringLiteral("此单据已经经过审核，真的要反审核此单吗？"), Messenger::Question) == Messenger::No)
        return;
    const QSqlRecord r = m_list.at(m_cur);
    const QString code = asmRecordValue(r, "F_Code").toString();
    DocumentStore store;
    const DocumentStore::Result res = store.unaudit(code, operName(), asmRecordValue(r, "F_CheckFlag").toInt() == 1);
    if (res != DocumentStore::Done && res != DocumentStore::Changed && res != DocumentStore::NotFound)
        return;
    OpenBillList(2, code);
    ShowCurrentBill();
}

void TFrmAssemblyGl::tbFirstClick()
{
    if (m_list.isEmpty())
        return;
    m_cur = 0;
    ShowCurrentBill();
}

void TFrmAssemblyGl::tbPriorClick()
{
    if (m_list.isEmpty())
        return;
    if (m_cur > 0)
        --m_cur;
    ShowCurrentBill();
}

void TFrmAssemblyGl::tbNextClick()
{
    if (m_list.isEmpty())
        return;
    if (m_cur < m_list.size() - 1)
        ++m_cur;
    ShowCurrentBill();
}

void TFrmAssemblyGl::tbLastClick()
{
    if (m_list.isEmpty())
        return;
    m_cur = int(m_list.size()) - 1;
    ShowCurrentBill();
}

// ---- printing ---------------------------------------------------------------

bool TFrmAssemblyGl::printData(ReportDataSet& header, ReportDataSet& lines) const
{
    SqlParams p = Session::current().depotParams();
    p.insert(QStringLiteral("kind"), m_kindCode);
    p.insert(QStringLiteral("code"), m_curCode);
    QSqlQuery q(dm().db());
    if (!dm().OpenQry(q, listSql(true), p))
        return false;
    header = ReportDataSet::fromQuery(q);
    QSqlQuery d(dm().db());
    if (!dm().OpenQry(d,
            QStringLiteral("select * from DepotD where (COALESCE(F_flag,0) <> 1)and(F_code = :code) order by F_ID"),
            {{QStringLiteral("code"), m_curCode}}))
        return false;
    lines = ReportDataSet::fromQuery(d);
    return true;
}

bool TFrmAssemblyGl::printEngine(int index, ReportEngine& engine)
{
    if (m_cur < 0)
        return false;
    ReportDataSet header, lines;
    if (!printData(header, lines) || header.isEmpty())
        return false;
    ReportTemplate tpl;
    if (!PrintServices::loadTemplate(templateName(index), tpl))
        return false;
    // The company title goes into the form's title object; a form without one prints without it.
    PrintServices::setTextObjects(tpl, {{QStringLiteral("Memo34"), Session::current().companyTitle}});
    engine = ReportEngine(tpl);
    engine.setDataSet(ReportEngine::masterName(), header);
    engine.setDataSet(ReportEngine::detailName(), lines);
    // These forms answer no variables: each template's stored values count.
    engine.setValueSource([](const QString&) -> std::optional<QVariant> { return std::nullopt; });
    return true;
}

void TFrmAssemblyGl::printTemplate(int index)
{
    if (!m_browse)
        return;
    ReportEngine engine;
    if (!printEngine(index, engine))
        return;
    if (ReportPresenter* p = ReportPresenter::instance())
        p->preview(engine);
}

void TFrmAssemblyGl::designTemplate(int index)
{
    if (!m_browse)
        return;
    ReportDataSet header, lines;
    if (m_cur >= 0 && !printData(header, lines))
        return;
    PrintServices::documentDesign(templateName(index), header, lines);
}

// ---- lines ------------------------------------------------------------------

void TFrmAssemblyGl::addLine()
{
    if (m_browse || !m_grid->commitEdit())
        return;
    const int row = appendLine();
    m_grid->setCurrentCell(row, 0);
    m_grid->view()->setFocus();
}

void TFrmAssemblyGl::addLineButton()
{
    // Both windows pick components from the goods picker with this button.
    openGoodPicker();
}

void TFrmAssemblyGl::deleteLine()
{
    if (m_browse || m_grid->rowCount() == 0 || !m_grid->commitEdit())
        return;
    const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
    const QString name = line(row).goodName;
    if (ShowMess(QStringLiteral("真的要删除当前商品 \"") + name + QStringLiteral("\" 吗？"), Messenger::Question)
        == Messenger::No)
        return;
    m_grid->removeRow(row);
}

void TFrmAssemblyGl::openGoodPicker()
{
    if (m_browse || !m_grid->commitEdit())
        return;
    TDlgGoodXz dlg(this);
    dlg.setMode(m_kindCode);
    dlg.setTarget(this);
    dlg.start();
}

void TFrmAssemblyGl::openProductPicker()
{
    if (m_browse)
        return;
    TDlgGoodXz dlg(this);
    dlg.setMode(m_kindCode * 10 + 1);
    dlg.setTarget(this);
    dlg.start();
}

Document TFrmAssemblyGl::pickerDocument() const
{
    Document d = headerFromFields();
    d.lines = lines();
    d.product = headerProduct();
    return d;
}

bool TFrmAssemblyGl::addPickedGood(const QString& goodsCode)
{
    QString err;
    std::optional<DocumentLine> picked = LineEditing::lineFromPicker(headerFromFields(), goodsCode, &err);
    if (!picked) {
        if (!err.isEmpty())
            ShowMess(err, Messenger::Error);
        return false;
    }
    picked->rate = 1.0;
    // An untouched empty line gives way to the appended one.
    const int last = m_grid->rowCount() - 1;
    int row;
    if (last >= 0 && line(last).isEmpty() && line(last).id == 0) {
        updateLine(last, *picked);
        row = last;
    } else {
        row = appendLine(*picked);
    }
    m_grid->setCurrentCell(row, 0);
    return true;
}

void TFrmAssemblyGl::setPickedProduct(const QSqlRecord& good)
{
    if (m_browse)
        return;
    cbeGoodCode->setText(asmRecordValue(good, "F_code").toString());
    edtGoodName->setText(asmRecordValue(good, "F_name").toString());
    edttype->setText(asmRecordValue(good, "F_type").toString());
    edtUnit->setText(asmRecordValue(good, "F_unit").toString());
    edtspec->setText(asmRecordValue(good, "F_spec").toString());
    // The chosen product's origin goes with it, as it does for every line filled from a good.
    m_productOrigin = asmRecordValue(good, "F_address").toString();
    QString err;
    const double price = StockLookup::GetCostPrice(
        cbbDepot->currentText().trimmed(), cbeGoodCode->text(), edtCode->text().trimmed(), &err);
    if (!err.isEmpty()) {
        ShowMess(err, Messenger::Error);
        return;
    }
    cePrice->setStored(price);
    const std::optional<double> amount = asmBoxValue(rceAmount);
    if (!amount || *amount == 0)
        rceAmount->setStored(1.0);
    productNumberEdited();
}

void TFrmAssemblyGl::gridEnter()
{
    if (m_browse || !m_grid->commitEdit())
        return;
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < 0)
        return;
    const QString code = line(row).goodCode.trimmed();
    if (code.isEmpty())
        return;
    const int codeColumn = m_grid->columnOf(QStringLiteral("F_GoodCode"));
    const int amountColumn = m_grid->columnOf(QStringLiteral("F_Amount"));
    if (column == codeColumn) {
        DocumentLine l = line(row);
        QString err;
        if (!LineEditing::fillByCode(headerFromFields(), l, code, &err)) {
            if (!err.isEmpty())
                ShowMess(err, Messenger::Error);
            m_grid->setCurrentCell(row, codeColumn);
            return;
        }
        updateLine(row, l);
        if (amountColumn >= 0)
            m_grid->setCurrentCell(row, amountColumn);
    } else if (column == amountColumn) {
        if (line(row).amount != 0) {
            const int next = appendLine();
            m_grid->setCurrentCell(next, codeColumn >= 0 ? codeColumn : 0);
        } else {
            ShowMess(QStringLiteral("对不起，货品数量不能为零！"), Messenger::Information);
        }
    }
}

// ---- keys -------------------------------------------------------------------

void TFrmAssemblyGl::keyPressEvent(QKeyEvent* event)
{
    if (!eventFilter(this, event))
        QWidget::keyPressEvent(event);
}

bool TFrmAssemblyGl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    const bool ctrl = ke->modifiers() & Qt::ControlModifier;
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
        if (m_grid->isEditing() && watched != m_grid && watched != this)
            return false;
        if (tbCancel->isEnabled())
            tbCancelClick();
        else
            close();
        return true;
    }
    if (key == Qt::Key_Delete && !ctrl && tbDel->isEnabled() && m_browse) {
        tbDelClick();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w == Mem || (w && (w == m_grid || m_grid->isAncestorOf(w))))
            return false;
        if (w && w != this)
            focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
