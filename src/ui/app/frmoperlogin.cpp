/*
 * Builds and runs the modal login window, which checks an operator code and password and, on
 * success, installs that operator's session for the whole program. The constructor lays out the
 * code, name and password boxes, prefills the last code from the config file and focuses the right
 * box. refreshName keeps the read-only name in step with the code. btnOkClick validates the input
 * and asks LoginService to check it; on Ok it calls loadSession, which replaces the session,
 * rebuilds AppContext, records the login, stores the code and tells the main window. finish sets
 * m_finishing before accept or reject, and closeEvent refuses any close that did not come through
 * it.
 */
#include "frmoperlogin.h"

#include "app/appcontext.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "frmmain.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmOperLogin::TfrmOperLogin(Mode mode, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("frmOperLogin"));
    setWindowTitle(QStringLiteral("登录窗口"));
    // No system buttons: the window closes only through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    // The prompt mentions the empty initial password only when a context is already built and the
    // administrator password is still empty; without a built context the shorter prompt is shown.
    auto* prompt
        = new QLabel(promptText(AppContext::built() && LoginService::adminPasswordEmpty(AppContext::current())), this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    auto* grid = new QGridLayout;
    edtOperCode = new QLineEdit(this);
    edtOperCode->setObjectName(QStringLiteral("edtOperCode"));
    edtOperName = new QLineEdit(this);
    edtOperName->setObjectName(QStringLiteral("edtOperName"));
    // The name box is written only by refreshName, and NoFocus drops it from the tab chain, so Tab
    // moves from the code box straight to the password box.
    edtOperName->setReadOnly(true);
    edtOperName->setFocusPolicy(Qt::NoFocus);
    QPalette pal = edtOperName->palette();
    pal.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xe0));
    edtOperName->setPalette(pal);
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    const QString captions[3] = {QStringLiteral("编  号："), QStringLiteral("姓  名："), QStringLiteral("密  码：")};
    QLineEdit* edits[3] = {edtOperCode, edtOperName, edtPassWord};
    // Row i pairs captions[i] with edits[i], so both arrays must keep the same order and their
    // length of 3.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(captions[i], this);
        l->setBuddy(edits[i]);
        grid->addWidget(l, i, 0);
        grid->addWidget(edits[i], i, 1);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Neither button is auto-default, so Enter does not click a button by itself; eventFilter
    // decides what Enter does in the two editable boxes.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(btnOk, &QPushButton::clicked, this, &TfrmOperLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOperLogin::btnCancelClick);
    // editingFinished also fires when the code box loses focus, so the name follows the code on
    // Tab or a click elsewhere.
    connect(edtOperCode, &QLineEdit::editingFinished, this, &TfrmOperLogin::refreshName);
    // Only the two editable boxes are filtered; eventFilter gives Enter its meaning in them.
    edtOperCode->installEventFilter(this);
    edtPassWord->installEventFilter(this);

    // The last operator who logged in is offered.
    if (IniFile* ini = AppContext::built() ? AppContext::current().config() : nullptr)
        edtOperCode->setText(ini->readString(QStringLiteral("config"), QStringLiteral("CurOperCode")));
    // Called directly because setText does not emit editingFinished, so the prefilled code would
    // otherwise show no name.
    refreshName();
    // With a remembered code, the operator only has to type the password.
    if (edtOperCode->text().trimmed().isEmpty())
        edtOperCode->setFocus();
    else
        edtPassWord->setFocus();

    adjustSize();
    // Centres the window on the primary screen's available area; this step is skipped when there
    // is no primary screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TfrmOperLogin::Run(Mode mode, QWidget* parent)
{
    // A stack object, destroyed when Run returns, whatever the result.
    TfrmOperLogin login(mode, parent);
    return login.exec() == QDialog::Accepted;
}

void TfrmOperLogin::refreshName()
{
    // An unknown code yields an empty name, which btnOkClick then treats as an unknown operator.
    edtOperName->setText(LoginService::operatorName(AppContext::current(), edtOperCode->text()));
}

void TfrmOperLogin::btnOkClick()
{
    // The name follows the code even when the code box was never left.
    refreshName();
    const QString code = edtOperCode->text().trimmed();
    if (code.isEmpty()) {
        ShowMess(LoginService::emptyCodeText(), Messenger::Information);
        edtOperCode->setFocus();
        return;
    }
    // An empty name after the refresh means no operator has this code, so LoginService::check is
    // not called at all.
    if (edtOperName->text().trimmed().isEmpty()) {
        ShowMess(LoginService::unknownCodeText(), Messenger::Information);
        edtOperCode->setFocus();
        return;
    }
    // The password is passed as typed, untrimmed, unlike the code.
    switch (LoginService::check(AppContext::current(), code, edtPassWord->text())) {
    case LoginService::Ok:
        if (!loadSession()) {
            // Never a login that carries on with the previous operator's rights.
            ShowMess(LoginService::sessionFailedText(), Messenger::Error);
            edtPassWord->setFocus();
            return;
        }
        finish(true);
        return;
    case LoginService::EmptyCode:
        ShowMess(LoginService::emptyCodeText(), Messenger::Information);
        edtOperCode->setFocus();
        return;
    case LoginService::UnknownCode:
        ShowMess(LoginService::unknownCodeText(), Messenger::Information);
        edtOperCode->setFocus();
        return;
    case LoginService::Disabled:
        ShowMess(LoginService::disabledText(), Messenger::Warning);
        edtOperCode->setFocus();
        return;
    case LoginService::WrongPassword:
        break;
    }
    // Only WrongPassword reaches this point, because every other case returns. If maxFailures were
    // 3, the first two wrong passwords would show a message and select the password, and the third
    // would end the dialog with false.
    ++m_failures;
    if (m_failures < LoginService::maxFailures) {
        ShowMess(LoginService::wrongPasswordText(), Messenger::Information);
        edtPassWord->setFocus();
        edtPassWord->selectAll();
        return;
    }
    // In start-up mode this false makes Run report failure, which per the header means the program
    // must end.
    ShowMess(m_mode == ReloginMode ? LoginService::reloginFailedText() : LoginService::startupFailedText(),
        Messenger::Error);
    finish(false);
}

void TfrmOperLogin::btnCancelClick()
{
    finish(false);
}

bool TfrmOperLogin::loadSession()
{
    // Replaces the program's session only when the new one loaded completely;
    // the windows' context is then built anew over it (a composition root: the
    // program's operator and options are named here and nowhere else in the ui).
    const ServiceContext& ctx = AppContext::current();
    Session& session = Session::current();
    // The previous code is captured before LoginService::loadSession overwrites the shared
    // session; in start-up mode an empty string is passed instead.
    const QString previous = m_mode == ReloginMode ? session.operCode : QString();
    if (!LoginService::loadSession(ctx, edtOperCode->text().trimmed(), session))
        return false;
    // AppContext is rebuilt first because recordLogin and config() below both read
    // AppContext::current().
    AppContext::build(ctx.data(), session, SysOptions::current());
    // A failed login record only warns; the login itself still succeeds.
    if (QString e; !LoginService::recordLogin(AppContext::current(), previous, &e))
        ShowMess(e, Messenger::Warning);
    // Writing the code back is what lets the constructor prefill it next time; a failed write only
    // warns.
    if (IniFile* ini = AppContext::current().config();
        ini && !ini->writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), session.operCode))
        ShowMess(QStringLiteral("配置文件写入失败：") + ini->errorString(), Messenger::Warning);
    // Skipped when no main window instance exists.
    if (TFrmMain* main = TFrmMain::instance())
        main->applySession();
    return true;
}

void TfrmOperLogin::finish(bool success)
{
    // Set before accept or reject so that any close event raised while finishing passes the check
    // in closeEvent.
    m_finishing = true;
    if (success)
        accept();
    else
        reject();
}

bool TfrmOperLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on; in the password box it confirms.
            if (watched == edtOperCode) {
                refreshName();
                edtPassWord->setFocus();
                // Returning true consumes the key, so neither the line edit nor the dialog sees
                // it.
                return true;
            }
            if (watched == edtPassWord) {
                // Enter in the password box runs the same checks as clicking 确定.
                btnOkClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmOperLogin::keyPressEvent(QKeyEvent* event)
{
    // Escape does not leave the window: at start-up that would end the program.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmOperLogin::closeEvent(QCloseEvent* event)
{
    // Alt+F4 and the window manager's close are swallowed.
    if (!m_finishing) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
