/*
 * Edits one client or supplier record in a dialog with three modes. Edit walks the records of a
 * RecordNavigator with the code locked, NewFromList can keep adding with 连续新增, and NewFromPicker
 * adds one record for the picker. setRecord copies a PartnerRecord into the widgets, and
 * takeRecord reads them back and checks the opening balance. btnOKClick hands the result to
 * PartnerService::save and, on success, asks the navigator to reopen at the saved code. The type
 * and salesman combos reload their choices each time they gain focus.
 */
#include "frmcltedit.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/valuelimits.h"
#include "masterdata/lookupservice.h"
#include "numberedit.h"
#include "recordnavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Default limit of 50 characters; name, contact and address pass 255.
QLineEdit* cltEditLine(QWidget* parent, const char* name, int maxLength = 50)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* cltEditCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // Editable but NoInsert, so typed text is kept without being added to the choices, which
    // eventFilter reloads anyway.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(50);
    return c;
}
} // namespace

TfrmCltEdit::TfrmCltEdit(int kind, Mode mode, RecordNavigator* navigator, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_mode(mode)
    , m_navigator(navigator)
{
    setObjectName(QStringLiteral("TfrmCltEdit"));
    const QString who = kind == PartnerService::Client ? QStringLiteral("客户资料") : QStringLiteral("供应商资料");
    setWindowTitle(who + (mode == Edit ? QStringLiteral(" - 修改") : QStringLiteral(" - 新增")));

    m_code = cltEditLine(this, "edtCode");
    m_name = cltEditLine(this, "edtName", 255);
    m_type = cltEditCombo(this, "cbbType");
    // Both combos are filtered for FocusIn so eventFilter can reload their lists.
    m_type->installEventFilter(this);
    m_empName = cltEditCombo(this, "cbbEmpName");
    m_empName->installEventFilter(this);
    m_linkMan = cltEditLine(this, "edtLinkMan", 255);
    m_address = cltEditLine(this, "edtAddress", 255);
    m_postCode = cltEditLine(this, "edtPostCode");
    m_handPhone = cltEditLine(this, "edtHandPhone");
    m_phone = cltEditLine(this, "edtPhone");
    m_fax = cltEditLine(this, "edtFax");
    // An emptied opening balance saves 0.
    m_begPrice = new NumberEdit(QStringLiteral("edtBegPrice"), QStringLiteral("期初欠款"),
        AppContext::current().opts().amountFormat(), 0.0, this);
    m_bank = cltEditLine(this, "edtBank");
    m_account = cltEditLine(this, "edtAccount");
    m_rateCode = cltEditLine(this, "edtRatecode");
    m_homepage = cltEditLine(this, "edtHomepage");
    m_email = cltEditLine(this, "edtEmail");
    m_enrol = cltEditLine(this, "edtEnrol");
    m_mem = new QPlainTextEdit(this);
    m_mem->setObjectName(QStringLiteral("memMem"));
    m_mem->setMaximumHeight(60);
    m_mem->setTabChangesFocus(true);
    m_useFlag = new QCheckBox(QStringLiteral("停用"), this);
    m_useFlag->setObjectName(QStringLiteral("chkUseFlag"));
    m_continue = new QCheckBox(QStringLiteral("连续新增"), this);
    m_continue->setObjectName(QStringLiteral("chkContinue"));
    m_continue->setChecked(true);
    // Continue-adding applies only from the list; the picker and Edit modes close after a save.
    m_continue->setVisible(mode == NewFromList);

    auto* grid = new QGridLayout;
    const QPair<const char*, QWidget*> fields[] = {
        {"编    号：", m_code},
        {"名    称：", m_name},
        {"类    型：", m_type},
        {"业 务 员：", m_empName},
        {"联 系 人：", m_linkMan},
        {"地    址：", m_address},
        {"邮    编：", m_postCode},
        {"手    机：", m_handPhone},
        {"固定电话：", m_phone},
        {"传    真：", m_fax},
        {"期初欠款：", m_begPrice},
        {"开户银行：", m_bank},
        {"银行帐号：", m_account},
        {"纳 税 号：", m_rateCode},
        {"公司主页：", m_homepage},
        {"电子邮箱：", m_email},
        {"公司法人：", m_enrol},
    };
    int i = 0;
    for (const auto& f : fields) {
        // Two fields per row, label then widget: i 3 (业 务 员) goes to row 1, label column 2, widget
        // column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(f.first), this), i / 2, (i % 2) * 2);
        grid->addWidget(f.second, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    // Rounds up to the row after the last field: 17 fields use rows 0 to 8, so the memo goes on
    // row 9.
    const int memRow = (i + 1) / 2;
    grid->addWidget(new QLabel(QStringLiteral("备    注："), this), memRow, 0);
    grid->addWidget(m_mem, memRow, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_navBar = new RecordNavigatorBar(
        m_navigator, [this](int row) { moveTo(row); }, this);
    m_navBar->setVisible(mode == Edit);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setAutoDefault(false);
    // Without the Clients right the button is disabled for good.
    m_ok->setEnabled(AppContext::current().who().has(Session::Right::Clients));
    connect(m_ok, &QPushButton::clicked, this, &TfrmCltEdit::btnOKClick);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_useFlag);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_navBar);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(620, 440);

    if (mode == Edit) {
        // The code of a stored partner is fixed: read-only, skipped by Tab, shaded.
        m_code->setReadOnly(true);
        m_code->setFocusPolicy(Qt::ClickFocus);
        m_code->setStyleSheet(QStringLiteral("background-color: rgb(163, 149, 242);"));
        // Loads the navigator's current row, if there is one; otherwise the fields stay empty.
        if (m_navigator && m_navigator->currentRow() >= 0)
            moveTo(m_navigator->currentRow());
    } else {
        setRecord(PartnerRecord()); // a new partner starts owing 0
    }
}

bool TfrmCltEdit::takeRecord(PartnerRecord& p)
{
    // Reset first so no field keeps a value from a previous call.
    p = PartnerRecord();
    // New records carry id 0; only Edit sends the id that setRecord stored.
    p.id = m_mode == Edit ? m_id : 0;
    p.code = m_code->text();
    p.name = m_name->text();
    p.type = m_type->currentText();
    p.empName = m_empName->currentText();
    p.linkMan = m_linkMan->text();
    p.address = m_address->text();
    p.postCode = m_postCode->text();
    p.handPhone = m_handPhone->text();
    p.phone = m_phone->text();
    p.fax = m_fax->text();
    // A false take stops the save with nothing sent.
    if (!m_begPrice->take(&p.begPrice))
        return false;
    // A number the column cannot hold is refused here by the rule the save applies.
    if (const QString why = p.begPrice ? ValueLimits::numberRefusal(m_begPrice->caption(), QStringLiteral("t_client"),
                                QStringLiteral("F_BegPrice"), *p.begPrice)
                                       : QString();
        !why.isEmpty()) {
        ShowMess(why, Messenger::Error);
        m_begPrice->setFocus();
        m_begPrice->selectAll();
        return false;
    }
    p.bank = m_bank->text();
    p.account = m_account->text();
    p.rateCode = m_rateCode->text();
    p.homepage = m_homepage->text();
    p.email = m_email->text();
    p.enrol = m_enrol->text();
    p.mem = m_mem->toPlainText();
    p.useFlag = m_useFlag->isChecked();
    return true;
}

void TfrmCltEdit::setRecord(const PartnerRecord& p)
{
    // Kept for takeRecord, which sends it only in Edit mode.
    m_id = p.id;
    m_code->setText(p.code);
    m_name->setText(p.name);
    m_type->setCurrentText(p.type);
    m_empName->setCurrentText(p.empName);
    m_linkMan->setText(p.linkMan);
    m_address->setText(p.address);
    m_postCode->setText(p.postCode);
    m_handPhone->setText(p.handPhone);
    m_phone->setText(p.phone);
    m_fax->setText(p.fax);
    m_begPrice->setStored(p.begPrice);
    m_bank->setText(p.bank);
    m_account->setText(p.account);
    m_rateCode->setText(p.rateCode);
    m_homepage->setText(p.homepage);
    m_email->setText(p.email);
    m_enrol->setText(p.enrol);
    m_mem->setPlainText(p.mem);
    m_useFlag->setChecked(p.useFlag);
}

void TfrmCltEdit::moveTo(int row)
{
    // Without a navigator there is nothing to move through, so the form is left as it is.
    if (!m_navigator)
        return;
    // The navigator's row moves first, so its position and the shown record stay in step.
    m_navigator->setCurrentRow(row);
    setRecord(PartnerRecord::fromRecord(m_navigator->recordAt(row)));
}

bool TfrmCltEdit::btnOKClick()
{
    // Guards the Ctrl+S path, which reaches here even when the button is disabled.
    if (!m_ok->isEnabled())
        return false;
    PartnerRecord p;
    if (!takeRecord(p))
        return false;
    PartnerService::Field bad = PartnerService::NoField;
    // On failure, bad names the field that save objected to and focus goes there; any other field
    // leaves focus where it is.
    if (!PartnerService::save(p, m_kind, &bad, AppContext::current())) {
        if (bad == PartnerService::CodeField)
            m_code->setFocus();
        else if (bad == PartnerService::NameField)
            m_name->setFocus();
        return false;
    }
    if (m_navigator)
        m_navigator->reopenAt(p.code);
    // Closes unless adding from the list with 连续新增 ticked; in that case the form clears for the
    // next partner with focus on the code.
    if (m_mode != NewFromList || !m_continue->isChecked()) {
        accept();
        return true;
    }
    setRecord(PartnerRecord());
    m_code->setFocus();
    return true;
}

bool TfrmCltEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_type || watched == m_empName)) {
        auto* box = static_cast<QComboBox*>(watched);
        QStringList values;
        // The type list depends on the kind, while the salesman list is the active employees
        // either way.
        const bool read = watched == m_type
            ? LookupService::sortedCodeNames(AppContext::current(), PartnerService::typeListKind(m_kind), values)
            : LookupService::sortedActiveEmployees(AppContext::current(), values);
        if (!read) // the failure has been shown; the box keeps what it offered
            return QDialog::eventFilter(watched, event);
        // The typed text is kept across the reload, and the blocker stops clear and addItems from
        // emitting change signals.
        const QString text = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(values);
        box->setCurrentText(text);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCltEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        // Saves from any field; the return value is ignored, and the dialog stays open on failure.
        btnOKClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter moves to the next field like Tab, except in the memo, where it is left to default
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != m_mem) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
