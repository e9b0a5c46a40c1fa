// kelmora-test: pg
#include "app/clock.h"
#include "app/frmmain.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/windowregistry.h"
#include "data/dates.h"
#include "maintenance/carryforward.h"
#include "maintenance/clearing.h"
#include "maintenance/frmaccountbeg.h"
#include "maintenance/frmdataclear.h"
#include "support/scriptedmessenger.h"
#include "support/tablesnapshot.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {
// The statement runs with its named parameters on the data module's connection. On failure the
// error and the SQL are logged and false is returned, so the && chain in mtBusiness stops at the
// first failing statement.
bool mtExec(const QString& sql, const SqlParams& p = {})
{
    Connection& c = dm().connection();
    if (c.exec(sql, p))
        return true;
    qWarning() << c.errorString() << sql;
    return false;
}

// Two purchases (one after the carry-forward date), an issue, opening stock, a
// good and an administrator's password.
bool mtBusiness()
{
    // Operator "000" gets a password stored through SavePass. The stock figures are opening 5,
    // purchase 4 in January, issue 3, and purchase 1 on 2024-03-01, after the carry-forward date.
    return mtExec(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
               {{QStringLiteral("p"), SavePass(QStringLiteral("geheim"))}})
        && mtExec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_BegAmount,F_Flag) "
                                 "values('G1','货品',2,5,0)"))
        && mtExec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                 "values('A','G1',5,2,10)"))
        && mtExec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate) values"
                                 "('CGD001',1,1,'A','S','2024-01-10 00:00:00'),('XSD001',-2,-1,'A','K','2024-01-12 "
                                 "00:00:00'),('CGD002',1,1,'A','S','2024-03-01 00:00:00')"))
        && mtExec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_TotalPrice) values"
                                 "('CGD001','G1',4,8),('XSD001','G1',3,9),('CGD002','G1',1,2)"));
}

// Document codes come back sorted, so comparisons do not depend on row order. A failed query also
// gives an empty list.
QStringList mtCodes()
{
    QStringList out;
    QSqlQuery q(dm().db());
    if (q.exec(QStringLiteral("select F_Code from DepotM order by F_Code")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

void mtShot(QWidget* w, const QString& name)
{
    // Screenshots are saved only when KELMORA_SHOTS names a folder, which is created if needed.
    const QString dir = qEnvironmentVariable("KELMORA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name));
}
} // namespace

// Each test gets a fresh database in init, the admin session, default options and the mtBusiness
// rows. cleanup resets the static password prompt and the fixed clock.
class TestUiMaintenance : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        KELMORA_REQUIRE_DB(*m_db);
        // Session and options are process-wide and are reset here, so a clerk session set by an
        // earlier test does not carry over.
        Session::current() = TestSession::admin();
        SysOptions::current() = SysOptions();
        QVERIFY(mtBusiness());
    }
    void cleanup()
    {
        TFrmDataClear::setPasswordPrompt({});
        Clock::setFixed(QDateTime());
        m_db.reset();
    }

    void dataClearWindow()
    {
        TFrmDataClear w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TFrmDataClear"));
        QCOMPARE(w.windowTitle(), QStringLiteral("数据清理"));
        // The 19 boxes are named CheckBox1 to CheckBox19 and must match DataClearing::boxes() by
        // index: box i+1 shows caption i.
        QCOMPARE(w.boxes().size(), 19);
        for (int i = 0; i < 19; ++i) {
            QCheckBox* b = w.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(i + 1));
            QVERIFY(b);
            QCOMPARE(b->text(), DataClearing::boxes()[i].caption);
            QVERIFY(!b->isChecked());
        }
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("btnQL"))->isVisible());
        QVERIFY(!w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
        mtShot(&w, QStringLiteral("TFrmDataClear.png"));

        w.findChild<QPushButton*>(QStringLiteral("btnAll"))->click();
        for (QCheckBox* b : w.boxes())
            QVERIFY(b->isChecked());
        w.findChild<QPushButton*>(QStringLiteral("btnNone"))->click();
        for (QCheckBox* b : w.boxes())
            QVERIFY(!b->isChecked());

        // Purchases only: the issue and the goods stay.
        w.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        // The single scripted Yes answers the confirmation. The success message must follow it, in
        // that order.
        w.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(messenger.texts(), QStringList({DataClearing::confirmText(), DataClearing::successText()}));
        // Both purchases are removed whatever their date, and only the issue XSD001 remains.
        QCOMPARE(mtCodes(), QStringList({QStringLiteral("XSD001")}));
    }

    void zeroingButtonOnlyForTheAdministrator()
    {
        // The clerk is a copy of the admin session with only the operator code changed, so the
        // button's visibility depends on that code alone.
        Session clerk = TestSession::admin();
        clerk.operCode = QStringLiteral("201");
        Session::current() = clerk;
        TFrmDataClear w;
        w.show();
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("btnQL"))->isVisible());
    }

    void zeroingFromTheWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("zeroed");
        // Cancelling shows no message and changes nothing. Any password other than the
        // administrator's gets the refusal. Only the administrator's password leads to the
        // confirmation and the zeroing.
        QTest::newRow("cancelled") << true << QString() << QStringList() << false;
        QTest::newRow("the old fixed code")
            << false << QStringLiteral("639514") << QStringList {DataClearing::zeroRefusedText()} << false;
        QTest::newRow("wrong password") << false << QStringLiteral("secret")
                                        << QStringList {DataClearing::zeroRefusedText()} << false;
        QTest::newRow("the administrator's password")
            << false << QStringLiteral("geheim") << QStringList {DataClearing::zeroConfirmText()} << true;
    }
    void zeroingFromTheWindow()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        QFETCH(bool, zeroed);
        QString title, prompt;
        // The hook records the title and prompt it was given and returns nullopt for a cancel, or
        // the row's password otherwise.
        TFrmDataClear::setPasswordPrompt([&](QWidget*, const QString& t, const QString& p) -> std::optional<QString> {
            title = t;
            prompt = p;
            if (cancel)
                return std::nullopt;
            return password;
        });
        // The snapshot of every table is taken before anything runs. It is compared afterwards to
        // prove that the rejected cases left the data unchanged.
        const QString before = tableSnapshot(dm().connection());
        TFrmDataClear w;
        w.show();
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        w.findChild<QPushButton*>(QStringLiteral("btnQL"))->click();
        QCOMPARE(title, QStringLiteral("密码提示"));
        // The prompt text is compared exactly, trailing spaces included.
        QCOMPARE(prompt, QStringLiteral("请输入清零密码：  "));
        QCOMPARE(messenger.texts(), messages);
        QVERIFY(!w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isVisible());
        if (!zeroed) {
            QCOMPARE(tableSnapshot(dm().connection()), before);
            return;
        }
        // After zeroing there are no documents and no opening stock rows. The good remains, but
        // its opening amount is 0.
        QVERIFY(mtCodes().isEmpty());
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from t_begDept")), 0);
        QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods")), 0.0);
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from t_goods")), 1);
    }

    void carryForwardWindow()
    {
        // The fixed clock makes the date editor's starting value predictable down to the minute.
        Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(15, 20)));
        TFrmAccountBeg w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TFrmAccountBeg"));
        QCOMPARE(w.windowTitle(), QStringLiteral("本期数据结转"));
        auto* date = w.findChild<QDateTimeEdit*>(QStringLiteral("dtpDate"));
        QCOMPARE(date->dateTime(), QDateTime(QDate(2024, 1, 31), QTime(15, 20)));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(!w.tick(i)->isVisible());
        mtShot(&w, QStringLiteral("TFrmAccountBeg.png"));
        auto* ok = w.findChild<QPushButton*>(QStringLiteral("btnOK"));

        // Answered no: nothing happens and the button stays.
        ScriptedMessenger messenger;
        ok->click();
        QCOMPARE(messenger.texts(), QStringList({CarryForward::confirmText()}));
        QVERIFY(ok->isEnabled());
        // All three documents are still present, so nothing was carried forward.
        QCOMPARE(mtCodes().size(), 3);

        messenger.clear();
        messenger.setNextAnswer(Messenger::Yes);
        ok->click();
        QCOMPARE(messenger.texts(), QStringList({CarryForward::confirmText(), CarryForward::doneText()}));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(w.tick(i)->isVisible());
        QVERIFY(!ok->isEnabled());
        // Only the purchase dated after 2024-01-31 remains.
        QCOMPARE(mtCodes(), QStringList({QStringLiteral("CGD002")}));
        // 5 + 4 - 3, the later purchase still to come.
        QCOMPARE(dm().GetSqlFloat(QStringLiteral("select F_Amount from t_begDept")), 6.0);
        mtShot(&w, QStringLiteral("TFrmAccountBeg-done.png"));
    }

    void mainWindowActions()
    {
        // The registry is cleared at both ends, so this test starts with and leaves an empty
        // registry.
        WindowRegistry::clear();
        TFrmMain main;
        main.applySession();
        main.show();
        QVERIFY(main.action(105)->isEnabled());
        QVERIFY(main.action(108)->isEnabled());
        QVERIFY(main.action(111)->isEnabled());

        // 105: the clearing window, modal.
        bool sawClear = false;
        // The zero timer fires inside the modal window's own event loop. It sees that window as
        // the active modal widget and rejects it, so runAction can return.
        QTimer::singleShot(0, this, [&] {
            auto* w = qobject_cast<TFrmDataClear*>(QApplication::activeModalWidget());
            sawClear = w != nullptr;
            if (w) {
                mtShot(w, QStringLiteral("action105.png"));
                w->reject();
            }
        });
        QVERIFY(main.runAction(105));
        QVERIFY(sawClear);

        // 108: every child window is closed before the carry-forward window opens.
        QList<QString> closed;
        main.registerWindow(203, QStringLiteral("FakeGoods"), [&closed] {
            auto* w = new QWidget;
            // "goods" is recorded only when the widget is actually destroyed, not merely hidden.
            QObject::connect(w, &QObject::destroyed, [&closed] { closed << QStringLiteral("goods"); });
            return w;
        });
        QVERIFY(main.runAction(203));
        QCOMPARE(main.childWindows().size(), 1);
        int visibleChildren = -1;
        bool sawCarry = false;
        QTimer::singleShot(0, this, [&] {
            auto* w = qobject_cast<TFrmAccountBeg*>(QApplication::activeModalWidget());
            sawCarry = w != nullptr;
            visibleChildren = 0;
            for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
                if (s->isVisible())
                    ++visibleChildren;
            if (w) {
                mtShot(&main, QStringLiteral("action108-main.png"));
                w->reject();
            }
        });
        QVERIFY(main.runAction(108));
        QVERIFY(sawCarry);
        QCOMPARE(visibleChildren, 0);
        // Pending deletions run here, so the child's destroyed signal has fired before it is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(closed, QList<QString>({QStringLiteral("goods")}));

        // 111: shrink, with its message.
        ScriptedMessenger messenger;
        QVERIFY(main.runAction(111));
        QCOMPARE(messenger.texts(), QStringList({DataClearing::shrinkDoneText()}));
        WindowRegistry::clear();
    }

    void childThatStaysOpenKeepsTheCarryForwardShut()
    {
        WindowRegistry::clear();
        TFrmMain main;
        main.applySession();
        main.show();
        // A window with unsaved work that refuses to close.
        class Stubborn : public QWidget
        {
        protected:
            // Ignoring the close event keeps this child open when the main window tries to close
            // its children.
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        };
        main.registerWindow(203, QStringLiteral("Stubborn"), [] { return new Stubborn; });
        QVERIFY(main.runAction(203));
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            if (auto* w = qobject_cast<TFrmAccountBeg*>(QApplication::activeModalWidget())) {
                opened = true;
                w->reject();
            }
        });
        main.runAction(108);
        // processEvents lets the zero timer fire now if no modal window ran. It then finds no
        // carry-forward window, and opened stays false.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        WindowRegistry::clear();
    }
};

QTEST_MAIN(TestUiMaintenance)
#include "tst_ui_maintenance.moc"
