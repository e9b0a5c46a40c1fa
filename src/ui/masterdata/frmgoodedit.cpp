/*
 * A dialog that creates or edits one good together with its opening stock, one grid line per
 * depot. The constructor builds the widgets and applies the session's rights. It then loads either
 * the navigator's current row (moveTo → setRecord + loadOpeningGrid) or a blank record
 * (clearForNew). On OK, takeRecord and takeOpeningLines check every box and cell before
 * GoodsService::save runs; the window then closes or starts the next new good. Number cells keep
 * both their stored value and their shown text, so untouched numbers read back exactly. The
 * m_loadingGrid flag stops the itemChanged handler while the code itself writes to the grid.
 */
#include "frmgoodedit.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/gridformat.h"
#include "data/valuelimits.h"
#include "dlgcodefuhaoxz.h"
#include "frmtreecodeman.h"
#include "masterdata/codelistservice.h"
#include "masterdata/lookupservice.h"
#include "numberedit.h"
#include "recordnavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Grid column indexes in the same order as the four header labels set in buildUi; the itemChanged
// handler, applyRights and takeOpeningLines address columns by these names.
enum GoodEditColumn { ColDepot, ColAmount, ColPrice, ColTotal };
// Set on each depot cell to carry the opening stock line's id; takeOpeningLines reads it with
// toLongLong, so a cell without it gives id 0.
constexpr int GoodLineIdRole = Qt::UserRole + 1;
// Quantity and unit cost cells keep the stored number and the text it was shown as.
constexpr int GoodStoredRole = Qt::UserRole + 2;
// cellNumber rebuilds a StoredNumber from this role and GoodStoredRole, and its read() compares
// them against the cell's current text.
constexpr int GoodShownRole = Qt::UserRole + 3;

// Makes an editable, right-aligned cell whose text is the stored value formatted by displayFormat,
// keeping both the number and that text for cellNumber.
QTableWidgetItem* goodEditNumberCell(double stored, const QString& displayFormat)
{
    const StoredNumber n = StoredNumber::shownAs(stored, displayFormat);
    auto* item = new QTableWidgetItem(n.shown);
    item->setData(GoodStoredRole, stored);
    item->setData(GoodShownRole, n.shown);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// "成 本 价：" -> "成本价": the field's name in messages.
QString goodEditCaption(const QString& label)
{
    QString c = label;
    c.remove(QLatin1Char(' '));
    c.remove(QStringLiteral("："));
    return c;
}

// Line edit with an object name and a length cap, 255 unless the caller passes another limit such
// as 50 for the code and barcode.
QLineEdit* goodEditLine(QWidget* parent, const char* name, int maxLength = 255)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}
} // namespace

// Order matters: buildUi creates every widget that applyRights and setCaption touch, and
// applyRights fills the depot box before any record is loaded, so setRecord can select the stored
// depot.
TFrmGoodEdit::TFrmGoodEdit(Mode mode, RecordNavigator* navigator, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_navigator(navigator)
{
    setObjectName(QStringLiteral("TFrmGoodEdit"));
    buildUi();
    applyRights();
    setCaption();
    // Continuous add applies only to new goods started from the list; the record navigator bar
    // only to editing.
    m_continue->setVisible(mode == NewFromList);
    m_navBar->setVisible(mode == Edit);
    // An edit without a navigator or current row falls back to a blank new record. When editing,
    // the auto box is disabled so the operator cannot tick it on an existing good.
    if (mode == Edit && m_navigator && m_navigator->currentRow() >= 0) {
        m_auto->setEnabled(false);
        moveTo(m_navigator->currentRow());
    } else {
        clearForNew();
    }
}

void TFrmGoodEdit::buildUi()
{
    const SysOptions& o = AppContext::current().opts();
    m_code = goodEditLine(this, "edtCode", 50);
    m_auto = new QCheckBox(QStringLiteral("自动"), this);
    m_auto->setObjectName(QStringLiteral("chkAuto"));
    connect(m_auto, &QCheckBox::toggled, this, &TFrmGoodEdit::autoToggled);
    m_name = goodEditLine(this, "edtName");
    m_type = goodEditLine(this, "edtType");
    m_type->setReadOnly(true);
    auto* typeButton = new QToolButton(this);
    typeButton->setObjectName(QStringLiteral("btnType"));
    typeButton->setText(QStringLiteral("..."));
    typeButton->setFocusPolicy(Qt::NoFocus);
    connect(typeButton, &QToolButton::clicked, this,
        [this] { m_type->setText(TFrmTreeCodeMan::pickCategory(this, m_type->text())); });
    m_spec = goodEditLine(this, "edtSpec");
    auto* specButton = new QToolButton(this);
    specButton->setObjectName(QStringLiteral("btnSpec"));
    specButton->setText(QStringLiteral("..."));
    specButton->setFocusPolicy(Qt::NoFocus);
    connect(specButton, &QToolButton::clicked, this, [this] {
        // insertSymbol ignores an empty result, so closing the symbol picker without a choice
        // leaves the spec unchanged.
        insertSymbol(TDlgCodeFuHaoXz::pickSymbol(this, CodeListService::symbolKind(), QStringLiteral("特殊符号")));
    });
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("cbbUnit"));
    m_unit->setEditable(true);
    m_unit->setInsertPolicy(QComboBox::NoInsert);
    m_unit->lineEdit()->setMaxLength(50);
    // Both the combo and its line edit are watched. Focus entering either one refreshes the unit
    // list; only the line edit losing focus runs unitLeft.
    m_unit->installEventFilter(this);
    m_unit->lineEdit()->installEventFilter(this);
    m_barcode = goodEditLine(this, "edtBarcode", 50);
    // An emptied price or limit saves 0, as it always has; an emptied user number saves nothing (NULL).
    m_enterPrice = new NumberEdit(
        QStringLiteral("edtEnterPrice"), goodEditCaption(QStringLiteral("成 本 价：")), o.priceFormat(), 0.0, this);
    m_salePrice = new NumberEdit(
        QStringLiteral("edtSalePrice"), goodEditCaption(QStringLiteral("参考售价：")), o.priceFormat(), 0.0, this);
    m_deptUp = new NumberEdit(
        QStringLiteral("edtDeptUp"), goodEditCaption(QStringLiteral("库存上限：")), o.quantityFormat(), 0.0, this);
    m_deptDown = new NumberEdit(
        QStringLiteral("edtDeptDown"), goodEditCaption(QStringLiteral("库存下限：")), o.quantityFormat(), 0.0, this);
    m_depot = new QComboBox(this);
    m_depot->setObjectName(QStringLiteral("cbbDepot"));
    m_address = goodEditLine(this, "edtAddress");
    m_mem = new QPlainTextEdit(this);
    m_mem->setObjectName(QStringLiteral("memMem"));
    m_mem->setMaximumHeight(48);
    m_mem->setTabChangesFocus(true);
    m_flag = new QCheckBox(QStringLiteral("停用"), this);
    m_flag->setObjectName(QStringLiteral("chkFlag"));
    m_continue = new QCheckBox(QStringLiteral("连续新增"), this);
    m_continue->setObjectName(QStringLiteral("chkContinue"));
    m_continue->setChecked(true);

    auto* fields = new QGridLayout;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    auto withButton = [this](QWidget* w, QWidget* b) {
        auto* box = new QWidget(this);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        l->addWidget(w, 1);
        l->addWidget(b);
        return box;
    };
    fields->addWidget(label(QStringLiteral("货品编码：")), 0, 0);
    fields->addWidget(withButton(m_code, m_auto), 0, 1);
    fields->addWidget(label(QStringLiteral("货品名称：")), 0, 2);
    fields->addWidget(m_name, 0, 3);
    fields->addWidget(label(QStringLiteral("货品类型：")), 1, 0);
    fields->addWidget(withButton(m_type, typeButton), 1, 1);
    fields->addWidget(label(QStringLiteral("商品规格：")), 1, 2);
    fields->addWidget(withButton(m_spec, specButton), 1, 3);
    fields->addWidget(label(QStringLiteral("计量单位：")), 2, 0);
    fields->addWidget(m_unit, 2, 1);
    fields->addWidget(label(QStringLiteral("货品条码：")), 2, 2);
    fields->addWidget(m_barcode, 2, 3);
    m_priceLabels[0] = label(QStringLiteral("成 本 价："));
    m_priceLabels[1] = label(QStringLiteral("参考售价："));
    fields->addWidget(m_priceLabels[0], 3, 0);
    fields->addWidget(m_enterPrice, 3, 1);
    fields->addWidget(m_priceLabels[1], 3, 2);
    fields->addWidget(m_salePrice, 3, 3);
    fields->addWidget(label(QStringLiteral("库存上限：")), 4, 0);
    fields->addWidget(m_deptUp, 4, 1);
    fields->addWidget(label(QStringLiteral("库存下限：")), 4, 2);
    fields->addWidget(m_deptDown, 4, 3);
    fields->addWidget(label(QStringLiteral("默认仓库：")), 5, 0);
    fields->addWidget(m_depot, 5, 1);
    fields->addWidget(label(QStringLiteral("产    地：")), 5, 2);
    fields->addWidget(m_address, 5, 3);

    // User-defined fields, in KeyValue order: five texts, three numbers, three dates.
    int row = 6, col = 0;
    // Places label/widget pairs two per row in columns 0–3, wrapping when col reaches 4. With
    // eleven user fields, rows 6–10 take ten pairs and the eleventh lands on row 11, column 0,
    // leaving col at 2.
    auto place = [&](QLabel* l, QWidget* w) {
        fields->addWidget(l, row, col);
        fields->addWidget(w, row, col + 1);
        col += 2;
        if (col == 4) {
            col = 0;
            ++row;
        }
    };
    for (int i = 0; i < 5; ++i) {
        m_zf[i] = goodEditLine(this, QStringLiteral("edtZF%1").arg(i + 1).toLatin1().constData());
        m_userLabels[i] = label(QString());
        place(m_userLabels[i], m_zf[i]);
    }
    for (int i = 0; i < 3; ++i) {
        // User numbers start without caption or format; applyRights gives them a caption, which
        // takeRecord's messages use.
        m_sz[i] = new NumberEdit(QStringLiteral("edtSZ%1").arg(i + 1), QString(), QString(), std::nullopt, this);
        m_userLabels[5 + i] = label(QString());
        place(m_userLabels[5 + i], m_sz[i]);
    }
    for (int i = 0; i < 3; ++i) {
        m_rqOn[i] = new QCheckBox(this);
        m_rqOn[i]->setObjectName(QStringLiteral("chkRQ%1").arg(i + 1));
        m_rq[i] = new QDateEdit(this);
        m_rq[i]->setObjectName(QStringLiteral("edtRQ%1").arg(i + 1));
        m_rq[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_rq[i]->setCalendarPopup(true);
        // Each date starts disabled and follows its tick box; takeRecord saves an unticked date as
        // a null QDate.
        m_rq[i]->setEnabled(false);
        connect(m_rqOn[i], &QCheckBox::toggled, m_rq[i], &QDateEdit::setEnabled);
        m_userLabels[8 + i] = label(QString());
        place(m_userLabels[8 + i], withButton(m_rqOn[i], m_rq[i]));
    }
    // Only a half-filled row is closed off, so the memo starts on a fresh row; with eleven fields
    // it goes to row 12.
    if (col != 0)
        ++row;
    fields->addWidget(label(QStringLiteral("备    注：")), row, 0);
    fields->addWidget(m_mem, row, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("仓    库"), QStringLiteral("期初数量"), QStringLiteral("成本单价"), QStringLiteral("金额")});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setMinimumHeight(120);
    // Editing quantity or price recomputes that line's total and the footer. Changes made while
    // m_loadingGrid is set, including updateLineTotal's own write to the total cell, are ignored.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_loadingGrid || (item->column() != ColAmount && item->column() != ColPrice))
            return;
        updateLineTotal(item->row());
        updateFooter();
    });
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("lblFooter"));
    m_footer->setStyleSheet(QStringLiteral("background: #dcebff; padding: 2px;"));

    // The bar moves the navigator and calls moveTo, which reloads every box and the opening grid.
    m_navBar = new RecordNavigatorBar(
        m_navigator, [this](int row) { moveTo(row); }, this);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    // Auto-default is off so Return does not press either button; keyPressEvent turns Return into
    // a move to the next box.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFrmGoodEdit::btnOKClick);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_flag);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_navBar);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(QStringLiteral("期初库存："), this));
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addLayout(buttons);
    resize(720, 640);
}

// Everything here comes from the session: the goods right enables OK, and the eleven user fields
// take captions and visibility from zfCaptions/zfShown, with indexes 0–4 for texts, 5–7 for
// numbers and 8–10 for dates.
void TFrmGoodEdit::applyRights()
{
    const Session& s = AppContext::current().who();
    m_ok->setEnabled(s.has(Session::Right::Goods));
    for (int i = 0; i < 11; ++i) {
        m_userLabels[i]->setText(s.zfCaptions[i] + QStringLiteral("："));
        m_userLabels[i]->setVisible(s.zfShown[i]);
    }
    for (int i = 0; i < 5; ++i)
        m_zf[i]->setVisible(s.zfShown[i]);
    // Number boxes need a name for their error messages, so a blank caption falls back to a fixed
    // one per box.
    static const char* const szNames[] = {"数值项一", "数值项二", "数值项三"};
    for (int i = 0; i < 3; ++i) {
        m_sz[i]->setVisible(s.zfShown[5 + i]);
        const QString caption = s.zfCaptions[5 + i].trimmed();
        m_sz[i]->setCaption(caption.isEmpty() ? QString::fromUtf8(szNames[i]) : caption);
    }
    for (int i = 0; i < 3; ++i) {
        m_rqOn[i]->setVisible(s.zfShown[8 + i]);
        m_rq[i]->setVisible(s.zfShown[8 + i]);
    }
    const bool prices = s.maySeePrices();
    for (QWidget* w : {static_cast<QWidget*>(m_priceLabels[0]), static_cast<QWidget*>(m_priceLabels[1]),
             static_cast<QWidget*>(m_enterPrice), static_cast<QWidget*>(m_salePrice)})
        w->setVisible(prices);
    // Without the price right the opening stock's price and amount columns go.
    m_grid->setColumnHidden(ColPrice, !prices);
    m_grid->setColumnHidden(ColTotal, !prices);
    // Only permitted depots are offered; setRecord may still add a stored depot outside this list.
    m_depot->clear();
    QStringList depots;
    if (LookupService::permittedDepots(AppContext::current(), depots))
        m_depot->addItems(depots);
    else
        m_ok->setEnabled(false); // the failure has been shown; a save would lose the default depot
}

void TFrmGoodEdit::setCaption()
{
    setWindowTitle(m_mode == Edit ? QStringLiteral("货品信息编辑 - 修改") : QStringLiteral("货品信息编辑 - 新增"));
}

// One grid row per opening line returned for this code. Depot cells are read-only and carry the
// line id, and each line's total is worked out as it is added.
void TFrmGoodEdit::loadOpeningGrid(const QString& code)
{
    QList<OpeningStockLine> lines;
    // The failure has been shown. A save would write the opening stock from an
    // empty grid, so it is refused until the window is opened again.
    if (!GoodsService::openingLines(code, lines, AppContext::current()))
        m_ok->setEnabled(false);
    // The flag stays set for the whole fill. Otherwise each setItem on a quantity or price cell
    // would run updateLineTotal before that row's total cell exists.
    m_loadingGrid = true;
    m_grid->setRowCount(0);
    const SysOptions& o = AppContext::current().opts();
    for (const OpeningStockLine& l : lines) {
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        auto* depot = new QTableWidgetItem(l.depot);
        depot->setFlags(depot->flags() & ~Qt::ItemIsEditable);
        depot->setData(GoodLineIdRole, l.id);
        m_grid->setItem(r, ColDepot, depot);
        m_grid->setItem(r, ColAmount, goodEditNumberCell(l.amount, o.quantityFormat()));
        m_grid->setItem(r, ColPrice, goodEditNumberCell(l.price, o.priceFormat()));
        auto* total = new QTableWidgetItem;
        total->setFlags(total->flags() & ~Qt::ItemIsEditable);
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, ColTotal, total);
        updateLineTotal(r);
    }
    m_loadingGrid = false;
    // The footer is computed once after all rows are in, not per row.
    updateFooter();
}

// read() returns false when the text is not a number. A result with no value counts as 0, so an
// emptied cell is read as zero.
bool TFrmGoodEdit::cellNumber(const QTableWidgetItem* item, double* out)
{
    StoredNumber n;
    n.stored = StoredNumber::fromVariant(item->data(GoodStoredRole));
    n.shown = item->data(GoodShownRole).toString();
    std::optional<double> v;
    if (!n.read(item->text(), &v, 0.0))
        return false;
    *out = v.value_or(0);
    return true;
}

void TFrmGoodEdit::updateLineTotal(int row)
{
    // Quantity × unit cost from the exact numbers, whenever either changes;
    // empty while either cell holds something that is not a number.
    double amount = 0, price = 0;
    const bool ok
        = cellNumber(m_grid->item(row, ColAmount), &amount) && cellNumber(m_grid->item(row, ColPrice), &price);
    // The flag is saved and restored rather than cleared, so a call made during loadOpeningGrid
    // leaves the fill's suppression on.
    const bool loading = m_loadingGrid;
    m_loadingGrid = true;
    m_grid->item(row, ColTotal)
        ->setText(
            ok ? GridFormat::formatNumber(amount * price, AppContext::current().opts().amountFormat()) : QString());
    m_loadingGrid = loading;
}

// Rows whose quantity does not read as a number add nothing, so the footer still shows a sum while
// one cell is being corrected.
double TFrmGoodEdit::openingQuantity() const
{
    double sum = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        double amount = 0;
        if (cellNumber(m_grid->item(r, ColAmount), &amount))
            sum += amount;
    }
    return sum;
}

// Sums quantity × unit cost per row and skips any row where either cell is not a number; for
// example, rows 3 × 2.5 and 4 × 1 give 11.5.
double TFrmGoodEdit::openingAmount() const
{
    double sum = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        double amount = 0, price = 0;
        if (cellNumber(m_grid->item(r, ColAmount), &amount) && cellNumber(m_grid->item(r, ColPrice), &price))
            sum += amount * price;
    }
    return sum;
}

void TFrmGoodEdit::updateFooter()
{
    const SysOptions& o = AppContext::current().opts();
    QString text
        = QStringLiteral("合    计    期初数量：") + GridFormat::formatNumber(openingQuantity(), o.quantityFormat());
    // The total column is hidden exactly when the session may not see prices, so the amount shows
    // only to those who may.
    if (!m_grid->isColumnHidden(ColTotal))
        text += QStringLiteral("    金额：") + GridFormat::formatNumber(openingAmount(), o.amountFormat());
    m_footer->setText(text);
}

// Stops at the first bad cell, row by row and quantity before price. A non-number gets the
// invalid-number text as information; a number that the t_begDept column refuses gets the refusal
// as an error. That cell is then made current.
bool TFrmGoodEdit::takeOpeningLines(QList<OpeningStockLine>& lines)
{
    lines.clear();
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        OpeningStockLine l;
        l.id = m_grid->item(r, ColDepot)->data(GoodLineIdRole).toLongLong();
        l.depot = m_grid->item(r, ColDepot)->text();
        for (const int col : {int(ColAmount), int(ColPrice)}) {
            double* target = col == ColAmount ? &l.amount : &l.price;
            const QString what = col == ColAmount ? QStringLiteral("期初数量") : QStringLiteral("成本单价");
            const bool number = cellNumber(m_grid->item(r, col), target);
            const QString why = number
                ? ValueLimits::numberRefusal(l.depot + QStringLiteral("的") + what, QStringLiteral("t_begDept"),
                    col == ColAmount ? QStringLiteral("F_Amount") : QStringLiteral("F_Price"), *target)
                : StoredNumber::invalidText(l.depot + QStringLiteral("的") + what);
            if (!why.isEmpty()) {
                ShowMess(why, number ? Messenger::Error : Messenger::Information);
                m_grid->setFocus();
                m_grid->setCurrentCell(r, col);
                return false;
            }
        }
        lines << l;
    }
    return true;
}

bool TFrmGoodEdit::takeRecord(GoodsRecord& g)
{
    // Starts from a default record so fields not read here keep their defaults; a new good always
    // carries id 0.
    g = GoodsRecord();
    g.id = m_mode == Edit ? m_id : 0;
    g.code = m_code->text();
    g.name = m_name->text();
    g.type = m_type->text();
    g.spec = m_spec->text();
    g.unit = m_unit->currentText();
    g.barcode = m_barcode->text();
    // In the order of the boxes, so the first bad one is named; a number the
    // columns cannot hold is refused here by the rule the save applies.
    auto take = [](NumberEdit* box, std::optional<double>* out, const char* column) {
        if (!box->take(out))
            return false;
        // A box left empty yields no value and skips the column range check.
        const QString why = *out
            ? ValueLimits::numberRefusal(box->caption(), QStringLiteral("t_goods"), QString::fromLatin1(column), **out)
            : QString();
        if (why.isEmpty())
            return true;
        ShowMess(why, Messenger::Error);
        box->setFocus();
        box->selectAll();
        return false;
    };
    // The || chain stops at the first failing box, so only one message is shown and that box keeps
    // the focus.
    if (!take(m_enterPrice, &g.enterPrice, "F_EnterPrice") || !take(m_salePrice, &g.salePrice, "F_SalePrice")
        || !take(m_deptUp, &g.deptUp, "F_DeptUp") || !take(m_deptDown, &g.deptDown, "F_DeptDown"))
        return false;
    g.depot = m_depot->currentText();
    g.mem = m_mem->toPlainText();
    g.flag = m_flag->isChecked();
    g.address = m_address->text();
    for (int i = 0; i < 5; ++i)
        g.zf[i] = m_zf[i]->text();
    for (int i = 0; i < 3; ++i)
        if (!take(m_sz[i], &g.sz[i], QStringLiteral("F_SZ%1").arg(i + 1).toLatin1().constData()))
            return false;
    for (int i = 0; i < 3; ++i)
        g.rq[i] = m_rqOn[i]->isChecked() ? m_rq[i]->date() : QDate();
    return true;
}

void TFrmGoodEdit::setRecord(const GoodsRecord& g)
{
    m_id = g.id;
    m_code->setText(g.code);
    m_name->setText(g.name);
    m_type->setText(g.type);
    m_spec->setText(g.spec);
    m_unit->setCurrentText(g.unit);
    m_barcode->setText(g.barcode);
    m_enterPrice->setStored(g.enterPrice);
    m_salePrice->setStored(g.salePrice);
    m_deptUp->setStored(g.deptUp);
    m_deptDown->setStored(g.deptDown);
    // A stored depot outside the permitted list is added so it still shows and saves back
    // unchanged. An empty depot selects the first permitted one when there is any.
    if (m_depot->findText(g.depot) < 0 && !g.depot.isEmpty())
        m_depot->addItem(g.depot);
    if (g.depot.isEmpty() && m_depot->count() > 0)
        m_depot->setCurrentIndex(0);
    else
        m_depot->setCurrentText(g.depot);
    m_address->setText(g.address);
    m_mem->setPlainText(g.mem);
    m_flag->setChecked(g.flag);
    for (int i = 0; i < 5; ++i)
        m_zf[i]->setText(g.zf[i]);
    for (int i = 0; i < 3; ++i)
        m_sz[i]->setStored(g.sz[i]);
    for (int i = 0; i < 3; ++i) {
        m_rqOn[i]->setChecked(g.rq[i].isValid());
        // An unticked date still shows today in its disabled editor, so ticking it starts from
        // today.
        m_rq[i]->setDate(g.rq[i].isValid() ? g.rq[i] : QDate::currentDate());
    }
}

// The code loaded here is kept in m_previousCode and passed to GoodsService::save on an edit; the
// opening grid is then reloaded for the same code.
void TFrmGoodEdit::moveTo(int row)
{
    if (!m_navigator)
        return;
    m_navigator->setCurrentRow(row);
    const GoodsRecord g = GoodsRecord::fromRecord(m_navigator->recordAt(row));
    setRecord(g);
    m_previousCode = g.code;
    loadOpeningGrid(g.code);
}

void TFrmGoodEdit::clearForNew()
{
    setRecord(GoodsRecord());
    m_previousCode.clear();
    {
        // Blocked so autoToggled does not propose a code as well; the check below proposes exactly
        // one.
        const QSignalBlocker block(m_auto);
        m_auto->setChecked(AppContext::current().opts().autoGoodsCode);
    }
    if (m_auto->isChecked())
        m_code->setText(GoodsService::proposeCode());
    // A proposed code is skipped by Tab.
    m_code->setFocusPolicy(m_auto->isChecked() ? Qt::ClickFocus : Qt::StrongFocus);
    // A code that matches no opening stock line: every depot gets a zero line.
    loadOpeningGrid(QString());
}

void TFrmGoodEdit::autoToggled(bool on)
{
    // In Edit mode ticking only changes the focus policy, and the current code stays.
    if (on && m_mode != Edit)
        m_code->setText(GoodsService::proposeCode());
    m_code->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
}

void TFrmGoodEdit::insertSymbol(const QString& symbol)
{
    if (!symbol.isEmpty())
        m_spec->insert(symbol);
}

bool TFrmGoodEdit::btnOKClick()
{
    // keyPressEvent calls this for Ctrl+S even while the button is disabled, so the check is
    // repeated here.
    if (!m_ok->isEnabled())
        return false;
    // Post the line being typed in: the editor commits when it loses the focus.
    if (QWidget* f = focusWidget(); f && f != m_grid && m_grid->isAncestorOf(f))
        m_grid->setFocus();
    GoodsRecord g;
    QList<OpeningStockLine> lines;
    // Record boxes are checked before the grid; each check shows its own message and focuses the
    // offending box.
    if (!takeRecord(g) || !takeOpeningLines(lines))
        return false;
    GoodsService::Field bad = GoodsService::NoField;
    if (!GoodsService::save(
            g, lines, m_mode == Edit ? m_previousCode : QString(), m_auto->isChecked(), &bad, AppContext::current())) {
        // When the save names a bad field, that box gets the focus; any other failure leaves focus
        // where it was.
        switch (bad) {
        case GoodsService::CodeField:
            m_code->setFocus();
            break;
        case GoodsService::NameField:
            m_name->setFocus();
            break;
        case GoodsService::OpeningField:
            m_grid->setFocus();
            break;
        default:
            break;
        }
        return false;
    }
    // The list reloads and moves to the saved good's code, which may differ from the code it held
    // before.
    if (m_navigator)
        m_navigator->reopenAt(g.code);
    // Only a new good from the list with continuous add ticked keeps the window open, cleared,
    // with the name focused; every other save closes it with accept.
    if (m_mode != NewFromList || !m_continue->isChecked()) {
        accept();
        return true;
    }
    clearForNew();
    m_name->setFocus();
    return true;
}

void TFrmGoodEdit::unitLeft()
{
    // Nothing is asked for an empty unit or one already in the goodunit list. When the lookup
    // itself fails (ok false), nothing is asked either.
    const QString unit = m_unit->currentText().trimmed();
    if (unit.isEmpty())
        return;
    bool ok = false;
    if (CodeListService::contains(QStringLiteral("goodunit"), unit, &ok) || !ok)
        return;
    // Declining clears the unit and keeps the focus there. A successful add moves on to the
    // barcode.
    if (ShowMess(QStringLiteral("此货品计量单位不存在，真的要新增此单位吗？"), Messenger::Question) == Messenger::No) {
        m_unit->setCurrentText(QString());
        m_unit->setFocus();
        return;
    }
    if (CodeListService::add(QStringLiteral("goodunit"), unit)) {
        m_barcode->setFocus();
        m_barcode->selectAll();
    }
}

bool TFrmGoodEdit::eventFilter(QObject* watched, QEvent* event)
{
    // On focus-in the unit list is refetched. The blocker keeps clear and addItems from emitting
    // signals, and the typed text is put back afterwards.
    if (watched == m_unit || watched == m_unit->lineEdit()) {
        if (event->type() == QEvent::FocusIn) {
            const QString text = m_unit->currentText();
            QStringList units;
            // On a failure (shown) the box keeps what it offered.
            if (LookupService::codeList(AppContext::current(), QStringLiteral("goodunit"), units)) {
                const QSignalBlocker block(m_unit);
                m_unit->clear();
                m_unit->addItems(units);
                m_unit->setCurrentText(text);
            }
        } else if (event->type() == QEvent::FocusOut && watched == m_unit->lineEdit()) {
            // Losing focus to the combo's own drop-down or to another window is not leaving the
            // box, so opening the list does not prompt.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                unitLeft();
        }
    }
    // Every event is still passed on, so the boxes keep their normal behaviour.
    return QDialog::eventFilter(watched, event);
}

void TFrmGoodEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show acts; showing the dialog again changes nothing.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Opened from the goods picker with automatic codes on: the window's own
    // proposal replaces whatever code the picker put in the box.
    if (m_mode == NewFromPicker && m_auto->isChecked())
        m_code->setText(GoodsService::proposeCode());
}

void TFrmGoodEdit::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+S is matched both as the platform Save key and directly, then goes through the same
    // path as the OK button.
    if (event->matches(QKeySequence::Save) || (event->key() == Qt::Key_S && event->modifiers() & Qt::ControlModifier)) {
        btnOKClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Return moves to the next box, except in the memo and the grid, where it keeps its usual
    // effect.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != m_mem
        && focusWidget() != m_grid) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
