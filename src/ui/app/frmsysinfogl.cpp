/*
 * Builds the system-options dialog. One tab holds decimal places, costing mode, check options and
 * print rows; the other holds eleven user-defined field captions, each enabled by its own check
 * box. loadValues copies the current SysOptions and session captions into the widgets. btnOkClick
 * reads them back into a copy of the options and hands that copy, with the captions and shown
 * flags, to SysOptionsService::save, and closes only when the save succeeds. The four whole-number
 * spin boxes go through WholeBox: showWhole records the stored value and widens the range to fit
 * it, and readWhole keeps an untouched stored value even when it lies outside low..high.
 */
#include "frmsysinfogl.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "data/numbertext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Both tables hold eleven entries in the same order. Index i ties together name i, label i,
// m_fieldShown[i], m_fieldCaption[i] and the session's caption i, and the literal 11 in the loops
// must match.
const char* const kSysInfoGlFieldNames[11]
    = {"ZF1", "ZF2", "ZF3", "ZF4", "ZF5", "SZ1", "SZ2", "SZ3", "RQ1", "RQ2", "RQ3"};
const char* const kSysInfoGlFieldLabels[11] = {"字符项一", "字符项二", "字符项三", "字符项四", "字符项五", "数值项一",
    "数值项二", "数值项三", "日期项一", "日期项二", "日期项三"};
} // namespace

TfrmSysInfoGl::TfrmSysInfoGl(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSysInfoGl"));
    setWindowTitle(QStringLiteral("软件当前设置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));

    // Page 1: the options.
    auto* page1 = new QWidget(pages);
    page1->setObjectName(QStringLiteral("TabSheet1"));
    auto* p1 = new QVBoxLayout(page1);
    auto* decimals = new QGroupBox(QStringLiteral("保留小数点位数"), page1);
    decimals->setObjectName(QStringLiteral("gbDecimals"));
    auto* dl = new QHBoxLayout(decimals);
    auto spin = [decimals, dl](const QString& name, const QString& caption) {
        auto* s = new QSpinBox(decimals);
        s->setObjectName(name);
        // A starting range only; showWhole widens it to include the stored value.
        s->setRange(0, 10);
        dl->addWidget(new QLabel(caption, decimals));
        dl->addWidget(s);
        return s;
    };
    rceAmount = spin(QStringLiteral("rceAmount"), QStringLiteral("数量："));
    rcePrice = spin(QStringLiteral("rcePrice"), QStringLiteral("单价："));
    rceTotal = spin(QStringLiteral("rceTotal"), QStringLiteral("金额："));
    // The low and high values repeat the spin range and are used by readWhole and the refusal
    // messages; stored is filled by showWhole.
    m_amount = {rceAmount, QStringLiteral("数量小数位数"), 0, 10, 0};
    m_price = {rcePrice, QStringLiteral("单价小数位数"), 0, 10, 0};
    m_total = {rceTotal, QStringLiteral("金额小数位数"), 0, 10, 0};
    dl->addStretch(1);
    p1->addWidget(decimals);

    auto* modeBox = new QGroupBox(QStringLiteral("商品计价方式"), page1);
    modeBox->setObjectName(QStringLiteral("rgMode"));
    auto* ml = new QHBoxLayout(modeBox);
    m_mode = new QButtonGroup(this);
    const QString modes[3] = {QStringLiteral("固定单价"), QStringLiteral("移动加权平均"), QStringLiteral("平均成本法")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(modes[i], modeBox);
        r->setObjectName(QStringLiteral("rbMode%1").arg(i));
        // The button id is the costingMode number, so mode numbers map to positions in the modes
        // array: id 0 is the first radio button.
        m_mode->addButton(r, i);
        ml->addWidget(r);
    }
    p1->addWidget(modeBox);

    auto check = [page1, p1](const QString& name, const QString& caption) {
        auto* c = new QCheckBox(caption, page1);
        c->setObjectName(name);
        p1->addWidget(c);
        return c;
    };
    // check appends to p1 in call order, which is why the note sits between cbB2 and cbB3.
    cbB1 = check(QStringLiteral("cbB1"), QStringLiteral("是否支持负库存"));
    cbB2 = check(QStringLiteral("cbB2"), QStringLiteral("自动生成货品编码"));
    auto* note
        = new QLabel(QStringLiteral("    * 注意：如果选择自动货品编号，最好在使用些设置前，清空货品资料重新录入，"
                                    "否则有可能造成数据编号的错误！"),
            page1);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #a03030;"));
    p1->addWidget(note);
    cbB3 = check(QStringLiteral("cbB3"), QStringLiteral("显示上次单价"));
    cbB4 = check(QStringLiteral("cbB4"), QStringLiteral("显示上次本客户单价"));
    cbTM = check(QStringLiteral("cbTM"), QStringLiteral("启用条码输入"));
    // The two last-price options exclude each other.
    connect(cbB3, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking one box never touches the other, so both may end up unchecked.
        if (on)
            cbB4->setChecked(false);
    });
    connect(cbB4, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbB3->setChecked(false);
    });
    auto* printRow = new QHBoxLayout;
    rsPrintNum = new QSpinBox(page1);
    rsPrintNum->setObjectName(QStringLiteral("rsPrintNum"));
    // 5..20 is the range the operator may choose; m_printNum repeats it, with 5 as the initial
    // stored value.
    rsPrintNum->setRange(5, 20);
    m_printNum = {rsPrintNum, QStringLiteral("打印固定行数"), 5, 20, 5};
    printRow->addWidget(new QLabel(QStringLiteral("打印固定行数："), page1));
    printRow->addWidget(rsPrintNum);
    printRow->addStretch(1);
    p1->addLayout(printRow);
    p1->addStretch(1);
    pages->addTab(page1, QStringLiteral(" 软件设置 "));

    // Page 2: the user-defined fields.
    auto* page2 = new QWidget(pages);
    page2->setObjectName(QStringLiteral("TabSheet2"));
    auto* p2 = new QVBoxLayout(page2);
    auto* info = new QLabel(QStringLiteral("货品资料中的自定义项目，根据你的需要，可以自定义字段名称 \n"
                                           "字符项1--字符项5为文本型;  数值项1--数值项3为数值型;  \n"
                                           "日期项1--日期项3为日期型"),
        page2);
    info->setObjectName(QStringLiteral("lblFields"));
    p2->addWidget(info);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 11; ++i) {
        const QString n = QString::fromLatin1(kSysInfoGlFieldNames[i]);
        // Labels are UTF-8 literals and names Latin-1; the object names become cb and edt followed
        // by the field name.
        m_fieldShown[i] = new QCheckBox(QString::fromUtf8(kSysInfoGlFieldLabels[i]), page2);
        m_fieldShown[i]->setObjectName(QStringLiteral("cb") + n);
        m_fieldCaption[i] = new QLineEdit(page2);
        m_fieldCaption[i]->setObjectName(QStringLiteral("edt") + n);
        QLineEdit* edit = m_fieldCaption[i];
        // A caption can be typed only while its field is in use.
        connect(m_fieldShown[i], &QCheckBox::toggled, edit, &QWidget::setEnabled);
        grid->addWidget(m_fieldShown[i], i, 0);
        grid->addWidget(edit, i, 1);
    }
    p2->addLayout(grid);
    p2->addStretch(1);
    pages->addTab(page2, QStringLiteral("自定义字段"));
    layout->addWidget(pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSysInfoGl::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after every connection exists, so the toggled handlers also fire while loading.
    loadValues();
    resize(520, 460);
}

void TfrmSysInfoGl::loadValues()
{
    const SysOptions& o = AppContext::current().opts();
    const Session& s = AppContext::current().who();
    for (int i = 0; i < 11; ++i) {
        m_fieldCaption[i]->setText(s.zfCaptions[i]);
        m_fieldShown[i]->setChecked(s.zfShown[i]);
        // Set directly because setChecked emits toggled only on a change, so a box that stays
        // unchecked would otherwise leave its caption enabled.
        m_fieldCaption[i]->setEnabled(s.zfShown[i]);
    }
    showWhole(m_amount, o.iAmount);
    showWhole(m_price, o.iPrice);
    showWhole(m_total, o.iTotal);
    cbB1->setChecked(o.negativeStock);
    cbB2->setChecked(o.autoGoodsCode);
    // Set b4 first: if both were stored, the last-price mode says b3 wins, and so does the box.
    cbB4->setChecked(o.lastPriceClient);
    cbB3->setChecked(o.lastPrice);
    cbTM->setChecked(o.barcodeInput);
    // A costingMode that matches no button leaves every radio unchecked, and btnOkClick then keeps
    // the stored mode.
    if (QAbstractButton* b = m_mode->button(o.costingMode))
        b->setChecked(true);
    showWhole(m_printNum, o.printNum);
}

QString TfrmSysInfoGl::notNumberText(const QString& field, int low, int high)
{
    return QStringLiteral("“%1”不是数字，请输入 %2 到 %3 之间的整数！").arg(field).arg(low).arg(high);
}

QString TfrmSysInfoGl::outOfRangeText(const QString& field, int low, int high)
{
    return QStringLiteral("“%1”必须是 %2 到 %3 之间的整数！").arg(field).arg(low).arg(high);
}

void TfrmSysInfoGl::showWhole(WholeBox& w, int stored)
{
    w.stored = stored;
    // A spin box clamps to its range: widen it so a stored value outside is shown, not changed.
    w.box->setRange(qMin(w.low, stored), qMax(w.high, stored));
    w.box->setValue(stored);
}

bool TfrmSysInfoGl::readWhole(const WholeBox& w, int* value)
{
    // With low 0, high 10 and stored 12: text 12 equals the stored value and is kept; 11 is
    // refused as out of range; 2.5 is refused as not whole; text NumberText does not parse as a
    // number gets the not-a-number message.
    double d = 0;
    QString refusal;
    if (NumberText::parse(w.box->cleanText(), &d) != NumberText::Parse::Number)
        refusal = notNumberText(w.field, w.low, w.high);
    else if (d == w.stored)
        *value = w.stored;
    else if (d != std::floor(d) || d < w.low || d > w.high)
        refusal = outOfRangeText(w.field, w.low, w.high);
    else
        *value = int(d);
    // *value is written only on success, so a refusal leaves the caller's field as it was.
    if (refusal.isEmpty())
        return true;
    ShowMess(refusal, Messenger::Warning);
    w.box->setFocus();
    w.box->selectAll();
    return false;
}

bool TfrmSysInfoGl::btnOkClick()
{
    const ServiceContext& ctx = AppContext::current();
    // A copy, so option fields this dialog does not show keep their current values in what is
    // saved.
    SysOptions o = ctx.opts();
    // Read every number first: a refused box stops the save before anything is written.
    if (!readWhole(m_amount, &o.iAmount) || !readWhole(m_price, &o.iPrice) || !readWhole(m_total, &o.iTotal)
        || !readWhole(m_printNum, &o.printNum))
        return false;
    o.negativeStock = cbB1->isChecked();
    o.autoGoodsCode = cbB2->isChecked();
    o.lastPrice = cbB3->isChecked();
    o.lastPriceClient = cbB4->isChecked();
    o.barcodeInput = cbTM->isChecked();
    // checkedId is -1 when no radio is checked, and then the stored mode is kept.
    o.costingMode = m_mode->checkedId() >= 0 ? m_mode->checkedId() : o.costingMode;
    QString captions[11];
    bool shown[11];
    for (int i = 0; i < 11; ++i) {
        captions[i] = m_fieldCaption[i]->text();
        shown[i] = m_fieldShown[i]->isChecked();
    }
    // On false the dialog stays open, and no message is shown here.
    if (!SysOptionsService::save(ctx, o, captions, shown, ctx.config(), ctx.opts(), AppContext::session()))
        return false;
    ShowMess(savedText(), Messenger::Information);
    // The window closes only after the success message has been shown.
    accept();
    return true;
}
