/*
 * The logged-in operator changes their own password in this modal dialog. It shows the operator's
 * name, then three password boxes for the old password, the new one and the repeat. OK passes the
 * three texts and the session's operator code to OperatorService::changePassword, and the outcome
 * decides whether exec() returns Accepted or Rejected. An event filter on each box turns Enter
 * into a move to the next box.
 */
#include "frmmodpass.h"

#include "app/appcontext.h"
#include "app/loginservice.h"
#include "app/operatorservice.h"
#include "app/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModPass::TfrmModPass(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModPass"));
    setWindowTitle(QStringLiteral("更改密码"));
    // Custom hints with only the title and close hints leave a bare title bar with a close button
    // and no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("更改登录密码"), this);
    head->setObjectName(QStringLiteral("lblHead"));
    QFont f = head->font();
    f.setBold(true);
    // The heading is 1.3 times the inherited point size: a 9 pt default becomes 11.7 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    head->setFont(f);
    layout->addWidget(head);
    lblOper = new QLabel(QStringLiteral("当前操作员：")
            + LoginService::operatorName(AppContext::current(), AppContext::current().who().operCode),
        this);
    lblOper->setObjectName(QStringLiteral("lblOper"));
    layout->addWidget(lblOper);

    auto* grid = new QGridLayout;
    // Every box masks its input, takes at most 100 characters and sends its keys through
    // eventFilter below.
    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(100);
        e->installEventFilter(this);
        return e;
    };
    edtOldPass = box("edtOldPass");
    edtNewPass = box("edtNewPass");
    edtAdjustPass = box("edtAdjustPass");
    const QString captions[3] = {QStringLiteral("旧密码："), QStringLiteral("新密码："), QStringLiteral("再输一遍：")};
    QLineEdit* edits[3] = {edtOldPass, edtNewPass, edtAdjustPass};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(captions[i], this);
        l->setBuddy(edits[i]);
        grid->addWidget(l, i, 0);
        grid->addWidget(edits[i], i, 1);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Neither button is auto-default, so Enter typed in a box is left to the event filter rather
    // than pressing a button.
    btnOk->setAutoDefault(false);
    auto* btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmModPass::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
    edtOldPass->setFocus();
}

void TfrmModPass::btnOkClick()
{
    const OperatorService::PasswordResult r = OperatorService::changePassword(AppContext::current(),
        AppContext::current().who().operCode, edtOldPass->text(), edtNewPass->text(), edtAdjustPass->text());
    // After a mismatch both new-password boxes are emptied and the old-password box keeps its
    // text.
    if (r == OperatorService::NewPasswordsDiffer) {
        edtNewPass->clear();
        edtAdjustPass->clear();
    }
    // Only PasswordChanged accepts; every other result rejects, so a caller can read success from
    // exec()'s return value alone.
    if (r == OperatorService::PasswordChanged)
        accept();
    else
        reject();
}

bool TfrmModPass::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter are caught; returning true consumes the
        // key, and all other events go to QDialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves to the next box.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
