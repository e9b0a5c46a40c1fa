// kelmora-test: pg
#include "app/appcontext.h"
#include "app/frmmain.h"
#include "app/frmoperlogin.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "log/operationlog.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
using Message = QPair<QString, int>;

// Inserts one operator row straight into OperList with part code R1, F_new 1 and F_price 0, which
// is why an operator logged in as 101 ends with rNew set and rPrice clear. The flag is written as
// given, so operator 102, made with 1, is the one the "disabled operator" row expects to be
// refused.
void addOperator(const QString& code, const QString& name, const QString& password, int flag = 0)
{
    // The password goes through SavePass, so the window checks against the stored form and not the
    // plain text. A failed insert marks the test failed but returns only from this helper.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, "
                                        "F_price) values (:c, :n, :p, 'R1', :f, 1, 0)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("p"), SavePass(password)},
            {QStringLiteral("f"), flag}}));
}

// Finds a line edit by its object name, so the names passed here must match the window's object
// names; Qt's findChild gives a null pointer when none matches.
QLineEdit* edit(QWidget* w, const char* name)
{
    return w->findChild<QLineEdit*>(QLatin1String(name));
}

// click() runs the button's handlers at once, so when it returns the login check, any message and
// any closing of the dialog have already happened.
void clickOk(QWidget* w)
{
    w->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
}
} // namespace

// Drives the login dialog in start-up and re-login modes against a database seeded with operators
// 101 and 102. Each test checks the messages caught by the scripted messenger, the dialog's result
// and the shared Session.
class TestLoginWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout();
    void cases_data();
    void cases();
    void reloginFailureKeepsSession();
    void unreadableRightsRefuseLogin_data();
    void unreadableRightsRefuseLogin();
    void successLoadsSessionEverywhere();
    void lastOperatorOffered();
    void cancel_data();
    void cancel();
    void closingIsSwallowed();

private:
    // Owns one fresh test database per test function: init makes it and cleanup drops it.
    std::unique_ptr<TestDatabase> m_db;
};

void TestLoginWindow::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    buildAppContext(*m_db);
    // Reconnect through a Config.ini, as the program does, so the login can remember the operator.
    QVERIFY(m_db->dataModule().connectFromConfig(m_db->configPath()));
    // Operator 101 has password Abc1 and flag 0; 102 has password pw and flag 1.
    addOperator(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("Abc1"));
    addOperator(QStringLiteral("102"), QStringLiteral("李四"), QStringLiteral("pw"), 1);
    // The session is shared program-wide, so it is cleared here and again in cleanup, and each
    // test starts with nobody logged in.
    Session::current() = Session();
}

void TestLoginWindow::cleanup()
{
    m_db.reset();
    Session::current() = Session();
}

void TestLoginWindow::layout()
{
    // A new window counts no failures yet.
    TfrmOperLogin w(TfrmOperLogin::StartupMode);
    QCOMPARE(w.windowTitle(), QStringLiteral("登录窗口"));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(edit(&w, "edtOperName")->isReadOnly());
    QCOMPARE(edit(&w, "edtPassWord")->echoMode(), QLineEdit::Password);
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("btnOk"))->text(), QStringLiteral("确定"));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("取消"));
    QCOMPARE(w.failures(), 0);
    // The name follows the code when the code box is left.
    edit(&w, "edtOperCode")->setText(QStringLiteral("101"));
    // setText does not emit editingFinished, so the test emits it to run the lookup that fills the
    // name from the code.
    emit edit(&w, "edtOperCode")->editingFinished();
    QCOMPARE(edit(&w, "edtOperName")->text(), QStringLiteral("张三"));
    // An unknown code clears the name rather than leaving the previous one.
    edit(&w, "edtOperCode")->setText(QStringLiteral("999"));
    emit edit(&w, "edtOperCode")->editingFinished();
    QCOMPARE(edit(&w, "edtOperName")->text(), QString());
}

void TestLoginWindow::cases_data()
{
    // Each row types one code, tries its passwords in order, and lists the expected messages, each
    // as text with a kind number, and the dialog's final state.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QList<Message>>("messages");
    QTest::addColumn<int>("result"); // -1 still open, else QDialog::Accepted / Rejected
    const int startup = TfrmOperLogin::StartupMode;
    const int relogin = TfrmOperLogin::ReloginMode;
    const Message wrong(LoginService::wrongPasswordText(), 0);
    const QStringList fourWrong = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    QTest::newRow("empty code") << startup << "" << QStringList({QString()})
                                << QList<Message>({Message(QStringLiteral("请选择用户！"), 0)}) << -1;
    QTest::newRow("unknown code") << startup << "999" << QStringList({QString()})
                                  << QList<Message>(
                                         {Message(QStringLiteral("此操作员并不存在，请重新选择操作员！"), 0)})
                                  << -1;
    // Code 000, which addOperator never inserts, logs in with an empty password and no message, so
    // it already exists in the test database.
    QTest::newRow("000, empty password") << startup << "000" << QStringList({QString()}) << QList<Message>()
                                         << int(QDialog::Accepted);
    // Spaces around the password are accepted in re-login mode, so the entered text is trimmed
    // before the comparison.
    QTest::newRow("trimmed password") << relogin << "101" << QStringList({QStringLiteral(" Abc1  ")})
                                      << QList<Message>() << int(QDialog::Accepted);
    // ABC1 in upper case is refused with the wrong-password text while the window stays open:
    // letter case counts.
    QTest::newRow("letter case counts") << startup << "101" << QStringList({QStringLiteral("ABC1")})
                                        << QList<Message>({wrong}) << -1;
    // The flag check gives its own message, of kind 2, instead of the wrong-password text.
    QTest::newRow("disabled operator") << startup << "102" << QStringList({QStringLiteral("pw")})
                                       << QList<Message>({Message(QStringLiteral("此操作员已被停用！"), 2)}) << -1;
    // Three failures leave the window open, and a right fourth try still logs in.
    QTest::newRow("three wrong, then right")
        << startup << "101"
        << QStringList({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("Abc1")})
        << QList<Message>({wrong, wrong, wrong}) << int(QDialog::Accepted);
    // The fourth wrong password ends the dialog as Rejected after three wrong-password messages
    // and one of kind 3, whose text differs between start-up and re-login.
    QTest::newRow("fourth wrong at start-up")
        << startup << "101" << fourWrong
        << QList<Message>({wrong, wrong, wrong, Message(QStringLiteral("非法操作员!"), 3)}) << int(QDialog::Rejected);
    QTest::newRow("fourth wrong at re-login")
        << relogin << "101" << fourWrong
        << QList<Message>({wrong, wrong, wrong, Message(QStringLiteral("更换操作员失败!"), 3)})
        << int(QDialog::Rejected);
}

void TestLoginWindow::cases()
{
    QFETCH(int, mode);
    QFETCH(QString, code);
    QFETCH(QStringList, passwords);
    QFETCH(QList<Message>, messages);
    QFETCH(int, result);
    // The messenger is made before the window so it catches every message the window shows.
    ScriptedMessenger messenger;
    TfrmOperLogin w {TfrmOperLogin::Mode(mode)};
    w.show();
    edit(&w, "edtOperCode")->setText(code);
    for (const QString& p : passwords) {
        // Every password must go into a still-open window: a row that closes the dialog early
        // fails here instead of typing into a hidden one.
        QVERIFY(w.isVisible());
        edit(&w, "edtPassWord")->setText(p);
        clickOk(&w);
    }
    QCOMPARE(messenger.messages(), messages);
    // Still open means nobody is logged in; once closed, Accepted leaves the row's code in the
    // session, and Rejected leaves it empty, as init cleared it.
    if (result < 0) {
        QVERIFY(w.isVisible());
        QVERIFY(Session::current().operCode.isEmpty());
    } else {
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), result);
        QCOMPARE(Session::current().operCode, result == QDialog::Accepted ? code : QString());
    }
}

void TestLoginWindow::reloginFailureKeepsSession()
{
    // 000 logs in first, so a failed change of operator can be seen to keep the old session.
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    ScriptedMessenger messenger;
    TfrmOperLogin w(TfrmOperLogin::ReloginMode);
    w.show();
    edit(&w, "edtOperCode")->setText(QStringLiteral("101"));
    for (int i = 0; i < 4; ++i) {
        edit(&w, "edtPassWord")->setText(QStringLiteral("bad"));
        clickOk(&w);
    }
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // Four bad tries reject the dialog, yet the session still names 000 and keeps its rPrice
    // right.
    QCOMPARE(Session::current().operCode, QStringLiteral("000"));
    QVERIFY(Session::current().rPrice);
    // A new window starts counting again.
    TfrmOperLogin again(TfrmOperLogin::ReloginMode);
    // The failure count belongs to each window.
    QCOMPARE(again.failures(), 0);
}

void TestLoginWindow::unreadableRightsRefuseLogin_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("start-up") << int(TfrmOperLogin::StartupMode);
    QTest::newRow("re-login") << int(TfrmOperLogin::ReloginMode);
}

void TestLoginWindow::unreadableRightsRefuseLogin()
{
    QFETCH(int, mode);
    TFrmMain main;
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    // The administrator's limits make action 301 visible before the attempt, so a half-loaded
    // session would show in the main window.
    main.SetLimits();
    // The password check still works; reading the operator's rights does not.
    QVERIFY(dm().ExecSql(QStringLiteral("alter table OperList drop column F_price")));
    ScriptedMessenger messenger;
    TfrmOperLogin w(TfrmOperLogin::Mode(mode), &main);
    w.show();
    edit(&w, "edtOperCode")->setText(QStringLiteral("101"));
    edit(&w, "edtPassWord")->setText(QStringLiteral("Abc1"));
    clickOk(&w);
    QVERIFY(w.isVisible());
    QCOMPARE(messenger.lastText(), LoginService::sessionFailedText());
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    // A failed load is not counted as a wrong password.
    QCOMPARE(w.failures(), 0);
    // Nothing of operator 101 reached the session, the main window's actions or Config.ini.
    const Session& s = Session::current();
    QCOMPARE(s.operCode, QStringLiteral("000"));
    QVERIFY(s.rPrice);
    QVERIFY(main.isActionVisible(301));
    IniFile ini(m_db->configPath());
    QVERIFY(ini.readString(QStringLiteral("config"), QStringLiteral("CurOperCode")) != QStringLiteral("101"));
    // Cancel still works after the failure and rejects the dialog.
    w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void TestLoginWindow::successLoadsSessionEverywhere()
{
    TFrmMain main;
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    main.SetLimits();
    QVERIFY(main.isActionVisible(301));
    ScriptedMessenger messenger;
    // With main as parent, a re-login also updates the main window's status panel and visible
    // actions.
    TfrmOperLogin w(TfrmOperLogin::ReloginMode, &main);
    edit(&w, "edtOperCode")->setText(QStringLiteral("101"));
    edit(&w, "edtPassWord")->setText(QStringLiteral("Abc1"));
    clickOk(&w);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(messenger.count(), 0);
    const Session& s = Session::current();
    QCOMPARE(s.operCode, QStringLiteral("101"));
    QCOMPARE(s.operName, QStringLiteral("张三"));
    // rNew and rPrice come from the F_new and F_price values addOperator wrote.
    QVERIFY(s.rNew);
    QVERIFY(!s.rPrice); // nothing of the administrator's is left
    QCOMPARE(s.templateSuffix(), QStringLiteral("1"));
    QCOMPARE(main.statusPanelText(1), QStringLiteral(" 张三"));
    QVERIFY(!main.isActionVisible(301)); // role R1 has no rights
    // The config now remembers 101 as the current operator, which the next start-up window offers.
    IniFile ini(m_db->configPath());
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("CurOperCode")), QStringLiteral("101"));

    // The change of operator is logged for the new one, naming the old; so is leaving the program.
    QList<OperationLog::Entry> log;
    QVERIFY(OperationLog::list(AppContext::current(), {}, log));
    QVERIFY(!log.isEmpty());
    // The entry the test reads first is the newest one: relogin here, exit after the close.
    QCOMPARE(log.first().kind, QStringLiteral("relogin"));
    QCOMPARE(log.first().operCode, QStringLiteral("101"));
    QVERIFY2(log.first().summary.contains(QStringLiteral("000")), qPrintable(log.first().summary));
    // Scripts Yes as the answer to the question main's close can ask, so close() returns true and
    // the exit entry is written.
    messenger.setNextAnswer(Messenger::Yes);
    QVERIFY(main.close());
    QVERIFY(OperationLog::list(AppContext::current(), {}, log));
    QCOMPARE(log.first().kind, QStringLiteral("exit"));
    QCOMPARE(log.first().operCode, QStringLiteral("101"));
}

void TestLoginWindow::lastOperatorOffered()
{
    {
        ScriptedMessenger messenger;
        // The first window lives in its own block, so it is destroyed before the next one is
        // built.
        TfrmOperLogin w(TfrmOperLogin::StartupMode);
        edit(&w, "edtOperCode")->setText(QStringLiteral("101"));
        edit(&w, "edtPassWord")->setText(QStringLiteral("Abc1"));
        clickOk(&w);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // The new start-up window takes the remembered code from Config.ini, which init connected
    // through, and fills the name from it.
    TfrmOperLogin next(TfrmOperLogin::StartupMode);
    QCOMPARE(edit(&next, "edtOperCode")->text(), QStringLiteral("101"));
    QCOMPARE(edit(&next, "edtOperName")->text(), QStringLiteral("张三"));
}

void TestLoginWindow::cancel_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("start-up") << int(TfrmOperLogin::StartupMode);
    QTest::newRow("re-login") << int(TfrmOperLogin::ReloginMode);
}

void TestLoginWindow::cancel()
{
    QFETCH(int, mode);
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    ScriptedMessenger messenger;
    TfrmOperLogin w {TfrmOperLogin::Mode(mode)};
    w.show();
    edit(&w, "edtOperCode")->setText(QStringLiteral("101"));
    edit(&w, "edtPassWord")->setText(QStringLiteral("Abc1"));
    // Cancel after a right password rejects without checking it: the session stays 000 and no
    // message appears, in both modes.
    w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(Session::current().operCode, QStringLiteral("000"));
    QCOMPARE(messenger.count(), 0);
}

void TestLoginWindow::closingIsSwallowed()
{
    TfrmOperLogin w(TfrmOperLogin::StartupMode);
    w.show();
    // Waiting until the window is exposed makes close() and the key go to a window that is really
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The dialog refuses the close event, so close() returns false. Escape, which QDialog would
    // turn into reject, is swallowed too.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
}

QTEST_MAIN(TestLoginWindow)
#include "tst_login.moc"
