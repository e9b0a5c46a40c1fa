// kelmora-test: pg
#include "app/frmmain.h"
#include "app/frmsysinfogl.h"
#include "app/frmuserinfo.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "app/uiservices.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {
// Looks up a descendant widget by object name through findChild. On a miss it logs the requested
// name and returns null, so the warning shows which widget was absent when the caller's next call
// on the result fails.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Presses the named push button with QAbstractButton::click(), which emits clicked synchronously,
// so the handler's effects can be checked on the very next line.
void click(QWidget* w, const char* name)
{
    child<QPushButton>(w, name)->click();
}
} // namespace

// Each slot runs against a fresh test database, with Session and SysOptions reset in init and
// cleanup, so no test sees state left by another.
class TestOptionsWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void optionsLoadedWhenMainWindowShown();
    void optionsWindowShowsCurrentValues();
    void lastPriceOptionsExcludeEachOther();
    void captionBoxFollowsCheckBox();
    void saveOptions_data();
    void saveOptions();
    void closeDoesNotSave();
    void untouchedNumbersKeepTheirStoredValue_data();
    void untouchedNumbersKeepTheirStoredValue();
    void typedNumbersAreChecked_data();
    void typedNumbersAreChecked();
    void actionsOpenTheWindows_data();
    void actionsOpenTheWindows();
    void companyLoadAndSave();
    void companyClear();
    void email_data();
    void email();
    void webAddress();
    void fillCombo();

private:
    // Owns the per-test database; created in init and reset in cleanup.
    std::unique_ptr<TestDatabase> m_db;
};

// Order matters here: the database must be connected before the session and options are loaded,
// because both loads read through dm().
void TestOptionsWindows::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    QVERIFY(m_db->dataModule().connectFromConfig(m_db->configPath()));
    Session::current() = Session();
    LoginService::loadSession(QStringLiteral("000"), Session::current());
    SysOptions::current() = SysOptions();
    // Loads the stored options into the global, so every test starts from the database's values
    // rather than the SysOptions defaults.
    QVERIFY(SysOptionsService::load(SysOptions::current(), dm().config()));
}

// Clears the window registry as well as the globals, so a window registered in one test is not
// found by the next.
void TestOptionsWindows::cleanup()
{
    m_db.reset();
    WindowRegistry::clear();
    Session::current() = Session();
    SysOptions::current() = SysOptions();
}

void TestOptionsWindows::optionsLoadedWhenMainWindowShown()
{
    // Discards the values init loaded, so the check below sees the default printNum of 5 until
    // showing the main window loads the options again.
    SysOptions::current() = SysOptions();
    QVERIFY(dm().config()->writeInteger(QStringLiteral("config"), QStringLiteral("iPrintNum"), 8));
    QVERIFY(dm().config()->writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), 2));
    // With F_iPrice = 4 the price format becomes ",0.00##": two fixed decimal places plus two
    // optional ones, four in all. F_b4 = 1 gives last-price mode 3, the same mode saveOptions
    // reaches with only cbB4 left checked.
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_iPrice = 4, F_iMode = 0, F_b4 = 1")));
    TFrmMain main;
    // Constructing the main window does not load options; only show() does, as the next two
    // comparisons prove.
    QCOMPARE(SysOptions::current().printNum, 5); // not before the window is shown
    main.show();
    QCOMPARE(SysOptions::current().printNum, 8);
    QCOMPARE(SysOptions::current().backupSchedule, 2);
    QCOMPARE(SysOptions::current().priceFormat(), QStringLiteral(",0.00##"));
    QCOMPARE(SysOptions::current().costingMode, 0);
    QCOMPARE(SysOptions::current().lastPriceMode(), 3);
}

// The options window copies SysOptions::current and Session::current into its controls when it is
// constructed, so no show() is needed. cbB1 follows negativeStock, cbB3 follows lastPrice, cbTM
// follows barcodeInput, and zfCaptions[5] with zfShown[5] drives edtSZ1 and cbSZ1.
void TestOptionsWindows::optionsWindowShowsCurrentValues()
{
    SysOptions& o = SysOptions::current();
    o.iAmount = 1;
    o.iPrice = 3;
    o.iTotal = 0;
    o.negativeStock = true;
    o.lastPrice = true;
    o.costingMode = 2;
    o.printNum = 12;
    o.barcodeInput = true;
    Session::current().zfCaptions[5] = QStringLiteral("重量");
    Session::current().zfShown[5] = true;
    TfrmSysInfoGl w;
    QCOMPARE(w.windowTitle(), QStringLiteral("软件当前设置"));
    QCOMPARE(child<QSpinBox>(&w, "rceAmount")->value(), 1);
    QCOMPARE(child<QSpinBox>(&w, "rcePrice")->value(), 3);
    QCOMPARE(child<QSpinBox>(&w, "rceTotal")->value(), 0);
    // The decimal boxes allow 0 to 10 and the print-rows box allows 5 to 20. The range tests
    // further down rely on these limits.
    QCOMPARE(child<QSpinBox>(&w, "rceTotal")->maximum(), 10);
    QVERIFY(child<QCheckBox>(&w, "cbB1")->isChecked());
    QVERIFY(!child<QCheckBox>(&w, "cbB2")->isChecked());
    QVERIFY(child<QCheckBox>(&w, "cbB3")->isChecked());
    QVERIFY(child<QCheckBox>(&w, "cbTM")->isChecked());
    QVERIFY(child<QRadioButton>(&w, "rbMode2")->isChecked());
    QCOMPARE(child<QSpinBox>(&w, "rsPrintNum")->value(), 12);
    QCOMPARE(child<QSpinBox>(&w, "rsPrintNum")->minimum(), 5);
    QCOMPARE(child<QSpinBox>(&w, "rsPrintNum")->maximum(), 20);
    QCOMPARE(child<QLineEdit>(&w, "edtSZ1")->text(), QStringLiteral("重量"));
    QVERIFY(child<QLineEdit>(&w, "edtSZ1")->isEnabled());
    QVERIFY(child<QCheckBox>(&w, "cbSZ1")->isChecked());
    // edtZF1's flag was never set, so its caption box stays disabled.
    QVERIFY(!child<QLineEdit>(&w, "edtZF1")->isEnabled());
}

// cbB3 and cbB4 exclude each other like radio buttons. Clicking one clears the other, but both may
// still be left unchecked.
void TestOptionsWindows::lastPriceOptionsExcludeEachOther()
{
    TfrmSysInfoGl w;
    auto* b3 = child<QCheckBox>(&w, "cbB3");
    auto* b4 = child<QCheckBox>(&w, "cbB4");
    b3->click();
    QVERIFY(b3->isChecked());
    b4->click();
    QVERIFY(b4->isChecked());
    QVERIFY(!b3->isChecked());
    b3->click();
    QVERIFY(!b4->isChecked());
}

// A caption edit is enabled only while its check box is ticked, and it follows each click both
// ways.
void TestOptionsWindows::captionBoxFollowsCheckBox()
{
    TfrmSysInfoGl w;
    auto* check = child<QCheckBox>(&w, "cbRQ3");
    auto* caption = child<QLineEdit>(&w, "edtRQ3");
    QVERIFY(!caption->isEnabled());
    check->click();
    QVERIFY(caption->isEnabled());
    check->click();
    QVERIFY(!caption->isEnabled());
}

// For each row, the decimals value goes into all three decimal boxes. With 0 decimals the formats
// have no decimal digits. With 4, the quantity format has four optional places and the money
// formats keep two fixed places plus two optional ones. mode picks the rbMode button.
void TestOptionsWindows::saveOptions_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("quantityFormat");
    QTest::addColumn<QString>("moneyFormat");
    QTest::addColumn<int>("mode");
    QTest::newRow("0 decimals, fixed price") << 0 << "0."
                                             << ",0." << 0;
    QTest::newRow("4 decimals, average cost") << 4 << "0.####"
                                              << ",0.00##" << 2;
}

// Pressing OK shows one success message, hides the dialog as Accepted and updates the in-memory
// options for windows opened later. It also persists them, which is checked by reloading into a
// separate SysOptions and by reading Config.ini and KeyValue directly.
void TestOptionsWindows::saveOptions()
{
    QFETCH(int, decimals);
    QFETCH(QString, quantityFormat);
    QFETCH(QString, moneyFormat);
    QFETCH(int, mode);
    ScriptedMessenger messenger;
    TfrmSysInfoGl w;
    w.show();
    for (const char* name : {"rceAmount", "rcePrice", "rceTotal"})
        child<QSpinBox>(&w, name)->setValue(decimals);
    // Builds the radio button name from the row, e.g. mode 2 gives "rbMode2".
    child<QRadioButton>(&w, QStringLiteral("rbMode%1").arg(mode).toLatin1().constData())->click();
    // Whatever cbB3 started as, clicking cbB3 and then cbB4 leaves only cbB4 checked because of
    // the exclusion. That is why lastPrice is false and lastPriceClient is true after the save.
    child<QCheckBox>(&w, "cbB3")->click();
    child<QCheckBox>(&w, "cbB4")->click();
    child<QCheckBox>(&w, "cbTM")->click();
    child<QSpinBox>(&w, "rsPrintNum")->setValue(15);
    // Ticking cbZF2 first enables edtZF2 so its text can be set. Its caption ends up in
    // zfCaptions[1] and in the KeyValue row with F_ID 2, with F_Flag 1.
    child<QCheckBox>(&w, "cbZF2")->click();
    child<QLineEdit>(&w, "edtZF2")->setText(QStringLiteral("颜色"));
    click(&w, "btnOk");

    QCOMPARE(messenger.texts(), QStringList({QStringLiteral("当前软件设置更改成功！")}));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // In memory, for the windows opened from now on.
    const SysOptions& o = SysOptions::current();
    QCOMPARE(o.quantityFormat(), quantityFormat);
    QCOMPARE(o.priceFormat(), moneyFormat);
    QCOMPARE(o.amountFormat(), moneyFormat);
    QCOMPARE(o.costingMode, mode);
    QCOMPARE(o.lastPriceMode(), 3);
    QVERIFY(o.barcodeInput);
    QCOMPARE(Session::current().zfCaptions[1], QStringLiteral("颜色"));
    // And stored: a fresh load gives the same.
    SysOptions back;
    QVERIFY(SysOptionsService::load(back, dm().config()));
    QCOMPARE(back.iPrice, decimals);
    QCOMPARE(back.costingMode, mode);
    QVERIFY(!back.lastPrice);
    QVERIFY(back.lastPriceClient);
    QCOMPARE(back.printNum, 15);
    QVERIFY(back.barcodeInput);
    IniFile ini(m_db->configPath());
    QCOMPARE(ini.readInteger(QStringLiteral("Config"), QStringLiteral("IPRINTNUM"), 0), 15);
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("bTM")), QStringLiteral("1"));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Value from KeyValue where F_ID = 2")), QStringLiteral("颜色"));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Flag from KeyValue where F_ID = 2")), qint64(1));
}

// Closing the window discards edits: the dialog hides, and neither memory nor SysInfo changes and
// no message appears.
void TestOptionsWindows::closeDoesNotSave()
{
    ScriptedMessenger messenger;
    TfrmSysInfoGl w;
    w.show();
    child<QSpinBox>(&w, "rcePrice")->setValue(6);
    click(&w, "btnClose");
    QVERIFY(!w.isVisible());
    // 2 is the price-decimals value the test database holds, as loaded by init.
    QCOMPARE(SysOptions::current().iPrice, 2);
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_iPrice from SysInfo")), qint64(2));
    QCOMPARE(messenger.count(), 0);
}

// Each row stores a value outside its box's range (0 to 10 for decimals, 5 to 20 for print rows).
// An empty column means the value lives in Config.ini under iPrintNum instead of SysInfo.
void TestOptionsWindows::untouchedNumbersKeepTheirStoredValue_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column"); // SysInfo column, empty for Config.ini iPrintNum
    QTest::addColumn<int>("stored");
    QTest::newRow("price decimals above the range") << "rcePrice"
                                                    << "F_iPrice" << 12;
    QTest::newRow("quantity decimals below the range") << "rceAmount"
                                                       << "F_iAmount" << -1;
    QTest::newRow("print rows below the range") << "rsPrintNum"
                                                << "" << 3;
    QTest::newRow("print rows above the range") << "rsPrintNum"
                                                << "" << 25;
}

// A spin box would clamp a stored value into its range and the save would then
// write the clamped one: the window shows the stored value and keeps it.
void TestOptionsWindows::untouchedNumbersKeepTheirStoredValue()
{
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(int, stored);
    // The stored value is written first and then reloaded into the global options, because the
    // window only reads SysOptions::current.
    if (column.isEmpty())
        QVERIFY(dm().config()->writeInteger(QStringLiteral("config"), QStringLiteral("iPrintNum"), stored));
    else
        QVERIFY(
            dm().ExecSql(QStringLiteral("update SysInfo set %1 = :v").arg(column), {{QStringLiteral("v"), stored}}));
    QVERIFY(SysOptionsService::load(SysOptions::current(), dm().config()));
    ScriptedMessenger messenger;
    TfrmSysInfoGl w;
    w.show();
    // The box must show the out-of-range value unclamped, e.g. 25 while the maximum is 20.
    QCOMPARE(child<QSpinBox>(&w, box.toLatin1().constData())->value(), stored);
    child<QCheckBox>(&w, "cbB1")->click(); // something else changes
    click(&w, "btnOk");
    QCOMPARE(messenger.texts(), QStringList({TfrmSysInfoGl::savedText()}));
    SysOptions back;
    QVERIFY(SysOptionsService::load(back, dm().config()));
    // Confirms the save really ran, so the check that follows shows the untouched number was
    // rewritten unchanged rather than skipped.
    QVERIFY(back.negativeStock);
    // Maps the row back to the option field that holds the value for that box.
    const int kept = column.isEmpty()         ? back.printNum
        : column == QLatin1String("F_iPrice") ? back.iPrice
                                              : back.iAmount;
    QCOMPARE(kept, stored);
}

// The expected warnings come from the window's own message builders, given the field label and
// range. Text that is not a number gets notNumberText, while a number outside the range gets
// outOfRangeText. By these rows, "2.5" counts as out of range, and surrounding blanks as in " 3 "
// are accepted.
void TestOptionsWindows::typedNumbersAreChecked_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString amount = QStringLiteral("数量小数位数");
    const QString price = QStringLiteral("单价小数位数");
    const QString total = QStringLiteral("金额小数位数");
    const QString rows = QStringLiteral("打印固定行数");
    QTest::newRow("emptied") << "rceAmount"
                             << "" << TfrmSysInfoGl::notNumberText(amount, 0, 10);
    QTest::newRow("letters") << "rcePrice"
                             << "abc" << TfrmSysInfoGl::notNumberText(price, 0, 10);
    QTest::newRow("a fraction is not a count") << "rceTotal"
                                               << "2.5" << TfrmSysInfoGl::outOfRangeText(total, 0, 10);
    QTest::newRow("above ten") << "rcePrice"
                               << "11" << TfrmSysInfoGl::outOfRangeText(price, 0, 10);
    QTest::newRow("print rows emptied") << "rsPrintNum"
                                        << "" << TfrmSysInfoGl::notNumberText(rows, 5, 20);
    QTest::newRow("print rows too few") << "rsPrintNum"
                                        << "4" << TfrmSysInfoGl::outOfRangeText(rows, 5, 20);
    // An empty message marks the one row where the save is expected to succeed.
    QTest::newRow("typed and taken") << "rcePrice"
                                     << " 3 " << QString();
}

// What the box shows is what is saved: text that is not a whole number in range is
// refused, naming the field, and nothing is written.
void TestOptionsWindows::typedNumbersAreChecked()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ScriptedMessenger messenger;
    TfrmSysInfoGl w;
    w.show();
    auto* spin = child<QSpinBox>(&w, box.toLatin1().constData());
    // QLineEdit::setText is not filtered by the spin box's validator, so the edit can hold text
    // the user could not type. This is what lets the save-time check be exercised.
    spin->findChild<QLineEdit*>()->setText(text);
    child<QCheckBox>(&w, "cbB1")->click();
    click(&w, "btnOk");
    // In the accepted case, " 3 " is stored as 3 both in SysInfo and in memory.
    if (message.isEmpty()) {
        QCOMPARE(messenger.texts(), QStringList({TfrmSysInfoGl::savedText()}));
        QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_iPrice from SysInfo")), qint64(3));
        QCOMPARE(SysOptions::current().iPrice, 3);
        return;
    }
    // On refusal there is exactly one warning and the window stays open. None of the edits,
    // including the cbB1 click, reach memory, SysInfo or Config.ini, so a failed check writes
    // nothing partial.
    QCOMPARE(messenger.texts(), QStringList({message}));
    QCOMPARE(messenger.lastKind(), int(Messenger::Warning));
    QVERIFY(w.isVisible());
    QVERIFY(!SysOptions::current().negativeStock);
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_b1 from SysInfo")), qint64(0));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_iPrice from SysInfo")), qint64(2));
    QVERIFY(!dm().config()->hasKey(QStringLiteral("config"), QStringLiteral("iPrintNum")));
}

// Maps each action code to the object name of the modal window it should open.
void TestOptionsWindows::actionsOpenTheWindows_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("window");
    QTest::newRow("101 company") << 101 << "FrmUserInfo";
    QTest::newRow("109 options") << 109 << "frmSysInfoGl";
}

// runAction blocks in the modal window's loop. The zero-delay timer fires inside that loop,
// records the active modal widget's name and closes it, which lets runAction return.
void TestOptionsWindows::actionsOpenTheWindows()
{
    QFETCH(int, code);
    QFETCH(QString, window);
    TFrmMain main;
    main.SetLimits();
    main.show();
    QString seen;
    QTimer::singleShot(0, this, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal) {
            seen = modal->objectName();
            modal->close();
        }
    });
    QVERIFY(main.runAction(code));
    QCOMPARE(seen, window);
}

// The company name and telephone are trimmed on save, while the embedded quote is kept intact.
void TestOptionsWindows::companyLoadAndSave()
{
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_Code = :c, F_Phone = :p, F_Mem = :m"),
        {{QStringLiteral("c"), QStringLiteral("老公司")}, {QStringLiteral("p"), QStringLiteral("123")},
            {QStringLiteral("m"), QStringLiteral("简介")}}));
    ScriptedMessenger messenger;
    TFrmUserInfo w;
    QCOMPARE(w.windowTitle(), QStringLiteral("公司信息"));
    QCOMPARE(child<QLineEdit>(&w, "edtCode")->text(), QStringLiteral("老公司"));
    QCOMPARE(child<QPlainTextEdit>(&w, "Mem")->toPlainText(), QStringLiteral("简介"));
    child<QLineEdit>(&w, "edtCode")->setText(QStringLiteral("  新公司'有限 "));
    child<QLineEdit>(&w, "edtPhone")->setText(QStringLiteral(" 0571-8888 "));
    child<QLineEdit>(&w, "edtEmail")->setText(QStringLiteral("info@kelmora.com"));
    click(&w, "btnSave");
    QCOMPARE(messenger.texts(), QStringList({QStringLiteral("当前更改成功！")}));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Code from SysInfo")), QStringLiteral("新公司'有限"));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Email from SysInfo")), QStringLiteral("info@kelmora.com"));
    // The company name alone until the next login, which adds the telephone.
    QCOMPARE(Session::current().companyTitle, QStringLiteral("新公司'有限"));
    // Reloading the session rebuilds companyTitle as name followed by the telephone in
    // parentheses.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    QCOMPARE(Session::current().companyTitle, QStringLiteral("新公司'有限(0571-8888)"));
    // "修改" reads the stored row again.
    child<QLineEdit>(&w, "edtCode")->setText(QStringLiteral("未保存"));
    // The edit button discards the unsaved text and shows the stored row again.
    click(&w, "btnEdit");
    QCOMPARE(child<QLineEdit>(&w, "edtCode")->text(), QStringLiteral("新公司'有限"));
}

// Relies on the test database holding a non-empty company name before the clear.
void TestOptionsWindows::companyClear()
{
    TFrmUserInfo w;
    QVERIFY(!child<QLineEdit>(&w, "edtCode")->text().isEmpty());
    click(&w, "btnClear");
    // The clear empties every edit listed here and the Mem box, but only on screen.
    for (const char* name :
        {"edtCode", "edtName", "edtManager", "edtPhone", "edtHomepage", "edtEmail", "edtMovePhone", "edtEnroler"})
        QVERIFY2(child<QLineEdit>(&w, name)->text().isEmpty(), name);
    QVERIFY(child<QPlainTextEdit>(&w, "Mem")->toPlainText().isEmpty());
    // Nothing is written until "保存".
    QVERIFY(!dm().GetSqlStr(QStringLiteral("select F_Code from SysInfo")).isEmpty());
}

void TestOptionsWindows::email_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "info@kelmora.com" << true;
    QTest::newRow("dots and dashes") << "a.b-c_d@mail.example.org" << true;
    QTest::newRow("two after the dot") << "a@ab.cn" << false;
    QTest::newRow("three after the dot") << "a@abc.com" << true;
    QTest::newRow("blank inside") << "a b@kelmora.com" << false;
    QTest::newRow("no at sign") << "kelmora.com" << false;
    QTest::newRow("nothing before at") << "@kelmora.com" << false;
    QTest::newRow("double dot") << "a..b@kelmora.com" << false;
    QTest::newRow("no dot after at") << "a@kelmoracom" << false;
    QTest::newRow("short domain") << "a@b.c" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOptionsWindows::email()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(TFrmUserInfo::CheckEmail(address), valid);
}

void TestOptionsWindows::webAddress()
{
    QCOMPARE(TFrmUserInfo::webAddress(QStringLiteral(" www.kelmora.com ")), QStringLiteral("http://www.kelmora.com"));
    QCOMPARE(TFrmUserInfo::webAddress(QStringLiteral("https://kelmora.com")), QStringLiteral("https://kelmora.com"));
    QCOMPARE(TFrmUserInfo::webAddress(QStringLiteral("  ")), QString());
}

// fillCombo runs the query with bound parameters and adds only non-blank values, so the
// whitespace-only name of row '102' is dropped. It keeps the combo's typed edit text.
void TestOptionsWindows::fillCombo()
{
    QVERIFY(dm().ExecSql(QStringLiteral("insert into OperList (F_Code, F_Name, F_PartCode) values ('101', :n, 'R1')"),
        {{QStringLiteral("n"), QStringLiteral("张三")}}));
    QVERIFY(
        dm().ExecSql(QStringLiteral("insert into OperList (F_Code, F_Name, F_PartCode) values ('102', '  ', 'R1')")));
    QComboBox box;
    box.setEditable(true);
    box.setEditText(QStringLiteral("正在输入"));
    QVERIFY(
        UiServices::fillCombo(&box, QStringLiteral("select F_Name from OperList where F_PartCode = :p order by F_Code"),
            {{QStringLiteral("p"), QStringLiteral("R1")}}));
    QCOMPARE(box.count(), 1); // blank names are left out
    QCOMPARE(box.itemText(0), QStringLiteral("张三"));
    QCOMPARE(box.currentText(), QStringLiteral("正在输入"));
    // A failing statement is reported and leaves the items as they were.
    ScriptedMessenger messenger;
    // A failing statement returns false, leaves the existing items untouched and reports exactly
    // one message through the messenger.
    QVERIFY(!UiServices::fillCombo(&box, QStringLiteral("select F_Nope from OperList")));
    QCOMPARE(box.count(), 1);
    QCOMPARE(messenger.count(), 1);
}

QTEST_MAIN(TestOptionsWindows)
#include "tst_mainwindow_options.moc"
