/*
 * Edits one employee, including a picture held as raw bytes. The employee list opens the dialog
 * either for a new record or on the navigator's current row. setRecord fills the controls, and
 * setPicture keeps the bytes, path and changed flag that record() hands back with the typed
 * fields. OK saves through EmployeeService::save, reopens the navigator at the saved code, then
 * either closes or resets for the next new employee. The department and duty lists are reloaded
 * each time those boxes get focus.
 */
#include "frmempedit.h"

#include "app/appcontext.h"
#include "app/session.h"
#include "frmimagedisp.h"
#include "recordnavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Editable combo that never adds typed text to its list, so a new value can be typed without
// growing the choices.
QComboBox* empEditCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QLineEdit* empEditLine(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TfrmEmpEdit::TfrmEmpEdit(Mode mode, RecordNavigator* navigator, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_navigator(navigator)
{
    setObjectName(QStringLiteral("TfrmEmpEdit"));
    m_code = empEditLine(this, "edtCode");
    m_name = empEditLine(this, "edtName");
    m_sex = empEditCombo(this, "cbbSex");
    m_sex->addItems(EmployeeService::sexes());
    m_dept = empEditCombo(this, "cbbDept");
    // Watched so eventFilter can reload the items on focus-in.
    m_dept->installEventFilter(this);
    m_duty = empEditCombo(this, "cbbDuty");
    m_duty->installEventFilter(this);
    m_phone = empEditLine(this, "edtPhone");
    m_mem = new QPlainTextEdit(this);
    m_mem->setObjectName(QStringLiteral("memMem"));
    // Tab leaves the memo instead of inserting a tab character.
    m_mem->setTabChangesFocus(true);
    m_mem->setMaximumHeight(70);
    m_flag = new QCheckBox(QStringLiteral("停用"), this);
    m_flag->setObjectName(QStringLiteral("chkFlag"));
    m_continue = new QCheckBox(QStringLiteral("连续新增"), this);
    m_continue->setObjectName(QStringLiteral("chkContinue"));
    // Checked by default: after a new employee is saved, the form clears and stays open.
    m_continue->setChecked(true);

    auto* fields = new QGridLayout;
    const QPair<const char*, QWidget*> rows[] = {
        {"员工编号：", m_code},
        {"员工姓名：", m_name},
        {"性    别：", m_sex},
        {"部    门：", m_dept},
        {"职    务：", m_duty},
        {"电    话：", m_phone},
    };
    int r = 0;
    for (const auto& row : rows) {
        fields->addWidget(new QLabel(QString::fromUtf8(row.first), this), r, 0);
        fields->addWidget(row.second, r, 1);
        ++r;
    }
    fields->setColumnStretch(1, 1);

    // The picture: stretched into its frame; double-click or the pop-up loads one.
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setScaledContents(true);
    // The picture is stretched to this fixed 136×133 frame whatever its own size.
    m_picture->setFixedSize(136, 133);
    m_picture->setToolTip(QStringLiteral("最佳大小：(102*100)"));
    // Watched for double-click and the context menu, which a plain label does not act on.
    m_picture->installEventFilter(this);
    auto* load = new QPushButton(QStringLiteral("载入图片"), this);
    load->setObjectName(QStringLiteral("btnLoadImage"));
    // Not an auto-default button, so Enter is left to keyPressEvent's focus move.
    load->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &TfrmEmpEdit::loadImageClick);
    auto* clear = new QPushButton(QStringLiteral("清空显示"), this);
    clear->setObjectName(QStringLiteral("btnClearImage"));
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &TfrmEmpEdit::clearImageClick);
    m_pictureMenu = new QMenu(this);
    m_pictureMenu->setObjectName(QStringLiteral("PopupMenu1"));
    auto* loadItem = new QAction(QStringLiteral("载入图片"), m_pictureMenu);
    loadItem->setObjectName(QStringLiteral("N1"));
    connect(loadItem, &QAction::triggered, this, &TfrmEmpEdit::loadImageClick);
    auto* clearItem = new QAction(QStringLiteral("清空显示"), m_pictureMenu);
    clearItem->setObjectName(QStringLiteral("N2"));
    connect(clearItem, &QAction::triggered, this, &TfrmEmpEdit::clearImageClick);
    m_pictureMenu->addActions({loadItem, clearItem});
    auto* pictureColumn = new QVBoxLayout;
    auto* pictureTitle = new QHBoxLayout;
    pictureTitle->addWidget(new QLabel(QStringLiteral("相    片："), this));
    pictureTitle->addStretch();
    pictureColumn->addLayout(pictureTitle);
    pictureColumn->addWidget(m_picture, 0, Qt::AlignHCenter);
    auto* pictureButtons = new QHBoxLayout;
    pictureButtons->addWidget(load);
    pictureButtons->addWidget(clear);
    pictureColumn->addLayout(pictureButtons);
    pictureColumn->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(8);
    top->addLayout(pictureColumn);
    auto* memRow = new QHBoxLayout;
    auto* memLabel = new QLabel(QStringLiteral("备注信息："), this);
    memLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    memRow->addWidget(memLabel);
    memRow->addWidget(m_mem, 1);

    m_navBar = new RecordNavigatorBar(
        m_navigator, [this](int row) { moveTo(row); }, this);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setAutoDefault(false);
    // Without the Employees right the OK button is disabled, and btnOKClick then refuses to save.
    m_ok->setEnabled(AppContext::current().who().has(Session::Right::Employees));
    connect(m_ok, &QPushButton::clicked, this, &TfrmEmpEdit::btnOKClick);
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
    layout->addLayout(top);
    layout->addLayout(memRow);
    layout->addLayout(buttons);
    resize(560, 360);

    setMode(mode);
    // Edit mode with a navigator that has a current row loads that row. Every other case,
    // including Edit with no navigator, starts with a blank form.
    if (mode == Edit && m_navigator && m_navigator->currentRow() >= 0)
        moveTo(m_navigator->currentRow());
    else
        setRecord(EmployeeRecord());
}

void TfrmEmpEdit::setMode(Mode mode)
{
    m_mode = mode;
    setWindowTitle(mode == Edit ? QStringLiteral("员工档案信息 - 修改") : QStringLiteral("员工档案信息 - 新增"));
    // The continue box shows only for New and the navigator bar only for Edit.
    m_continue->setVisible(mode == New);
    m_navBar->setVisible(mode == Edit);
    // The code of a stored employee is fixed: read-only, skipped by Tab, shaded.
    m_code->setReadOnly(mode == Edit);
    m_code->setFocusPolicy(mode == Edit ? Qt::ClickFocus : Qt::StrongFocus);
    m_code->setStyleSheet(mode == Edit ? QStringLiteral("background-color: rgb(163, 149, 242);") : QString());
}

EmployeeRecord TfrmEmpEdit::record() const
{
    EmployeeRecord e;
    // The id is sent only in Edit mode; in New mode it is 0, even if setRecord stored one.
    e.id = m_mode == Edit ? m_id : 0;
    e.code = m_code->text();
    e.name = m_name->text();
    e.sex = m_sex->currentText();
    e.dept = m_dept->currentText();
    e.duty = m_duty->currentText();
    e.phone = m_phone->text();
    e.mem = m_mem->toPlainText();
    e.flag = m_flag->isChecked();
    e.imagePath = m_imagePath;
    e.image = m_image;
    e.imageChanged = m_imageChanged;
    return e;
}

void TfrmEmpEdit::setRecord(const EmployeeRecord& e)
{
    m_id = e.id;
    m_code->setText(e.code);
    m_name->setText(e.name);
    m_sex->setCurrentText(e.sex);
    m_dept->setCurrentText(e.dept);
    m_duty->setCurrentText(e.duty);
    m_phone->setText(e.phone);
    m_mem->setPlainText(e.mem);
    m_flag->setChecked(e.flag);
    // Loaded pictures are marked unchanged; only loading or clearing through the dialog marks them
    // changed.
    setPicture(e.image, e.imagePath, false);
}

void TfrmEmpEdit::setPicture(const QByteArray& bytes, const QString& path, bool changed)
{
    // Bytes and path are kept even when the bytes do not decode; the label is then just cleared.
    m_image = bytes;
    m_imagePath = path;
    m_imageChanged = changed;
    // Shown by what the bytes are, whatever the stored name's extension says.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(QPixmap::fromImage(image));
}

void TfrmEmpEdit::moveTo(int row)
{
    // With no navigator nothing moves and the form keeps its contents.
    if (!m_navigator)
        return;
    m_navigator->setCurrentRow(row);
    setRecord(EmployeeRecord::fromRecord(m_navigator->recordAt(row)));
}

void TfrmEmpEdit::loadImageClick()
{
    QByteArray bytes;
    const QString path = TfrmImageDisp::execute(this, m_image, m_imagePath, &bytes);
    // The returned path decides the outcome. The same path means no change, an empty path clears
    // the picture, and any other path takes the returned bytes.
    if (path == m_imagePath)
        return;
    if (path.isEmpty())
        setPicture(QByteArray(), QString(), true);
    else
        setPicture(bytes, path, true);
}

void TfrmEmpEdit::clearImageClick()
{
    setPicture(QByteArray(), QString(), true);
}

bool TfrmEmpEdit::btnOKClick()
{
    // Checked again here because btnOKClick is public and can be called while the button is
    // disabled.
    if (!m_ok->isEnabled())
        return false;
    EmployeeRecord e = record();
    EmployeeService::Field bad = EmployeeService::NoField;
    // On failure the service names the bad field; only the code field gets focus back.
    if (!EmployeeService::save(e, &bad, AppContext::current())) {
        if (bad == EmployeeService::CodeField)
            m_code->setFocus();
        return false;
    }
    if (m_navigator)
        m_navigator->reopenAt(e.code);
    // Decided before setMode(New) overwrites m_mode. Edit always closes, while New closes only
    // when 连续新增 is unchecked.
    const bool close = m_mode == Edit || !m_continue->isChecked();
    // The form is reset to a blank new record in every case, so a continued entry starts empty.
    setMode(New);
    setRecord(EmployeeRecord());
    m_name->setFocus();
    if (close)
        accept();
    return true;
}

bool TfrmEmpEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_dept || watched == m_duty)) {
        // Refilled on every focus-in with the current values from EmployeeService; the typed text
        // is put back after clearing.
        auto* box = static_cast<QComboBox*>(watched);
        const QStringList values = watched == m_dept ? EmployeeService::departments() : EmployeeService::duties();
        const QString text = box->currentText();
        // The box's signals are blocked while it is cleared and refilled, so listeners see no
        // passing changes.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(values);
        box->setCurrentText(text);
    } else if (watched == m_picture) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            loadImageClick();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            m_pictureMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    // Focus-in is not consumed, so the box still takes focus.
    return QDialog::eventFilter(watched, event);
}

void TfrmEmpEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter moves focus, except when the memo has focus.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != m_mem) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
