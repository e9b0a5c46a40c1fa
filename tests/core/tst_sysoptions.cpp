// kelmora-test: pg
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "data/datamodule.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QFile>
#include <QtTest>

// Tests SysOptions display formats and last-price mode, SysOptionsService loading and saving
// against a test database and an Options.ini in its folder, the exit-backup schedule, and the
// company details.
class TestSysOptions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void displayFormats_data();
    void displayFormats();
    void lastPriceMode_data();
    void lastPriceMode();
    void loadDefaults();
    void loadFromConfigAndSysInfo();
    void loadWithoutSysInfoRow();
    void saveRoundTrip();
    void saveWithoutKeyValueRows();
    void failedSaveChangesNothing();
    void failedConfigWriteChangesNothing();
    void exitBackupDue_data();
    void exitBackupDue();
    void companyRoundTrip();
    void companyWithoutSysInfoRow();
    void failedCompanySaveKeepsTitle();

private:
    // Recreated by init and released by cleanup, so each test starts from a fresh database and an
    // ini file in that database's dir().
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<IniFile> m_ini;
};

void TestSysOptions::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    m_ini = std::make_unique<IniFile>(m_db->dir() + QStringLiteral("/Options.ini"));
    // Each test runs as the TestSession::admin session; cleanup puts back a default Session so the
    // next test does not inherit it.
    Session::current() = TestSession::admin();
}

void TestSysOptions::cleanup()
{
    // The ini file is released before the database whose dir() holds its path.
    m_ini.reset();
    m_db.reset();
    Session::current() = Session();
}

void TestSysOptions::displayFormats_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("money");
    // Quantity formats take optional # places and no grouping; money formats start with grouping
    // and show up to two fixed places, with # for the rest: 4 decimals gives ",0.00##" while 1
    // gives ",0.0".
    QTest::newRow("0") << 0 << "0."
                       << ",0.";
    QTest::newRow("1") << 1 << "0.#"
                       << ",0.0";
    QTest::newRow("2") << 2 << "0.##"
                       << ",0.00";
    QTest::newRow("4") << 4 << "0.####"
                       << ",0.00##";
}

void TestSysOptions::displayFormats()
{
    QFETCH(int, decimals);
    QFETCH(QString, quantity);
    QFETCH(QString, money);
    SysOptions o;
    // All three decimal counts get the same value so one row checks every format; the load test
    // shows the mapping: iAmount gives the quantity format, iPrice the price format, iTotal the
    // amount format.
    o.iAmount = decimals;
    o.iPrice = decimals;
    o.iTotal = decimals;
    QCOMPARE(o.quantityFormat(), quantity);
    QCOMPARE(o.priceFormat(), money);
    QCOMPARE(o.amountFormat(), money);
}

void TestSysOptions::lastPriceMode_data()
{
    QTest::addColumn<bool>("b3");
    QTest::addColumn<bool>("b4");
    QTest::addColumn<int>("mode");
    // The mode comes from the SysInfo bits F_b3 and F_b4: 1 when neither is set, 2 for F_b3, 3 for
    // F_b4, and F_b3 wins when both are stored.
    QTest::newRow("neither") << false << false << 1;
    QTest::newRow("last price") << true << false << 2;
    QTest::newRow("last price of client") << false << true << 3;
    QTest::newRow("both stored: b3 wins") << true << true << 2;
}

void TestSysOptions::lastPriceMode()
{
    QFETCH(bool, b3);
    QFETCH(bool, b4);
    QFETCH(int, mode);
    // The bits are written as 0 or 1 before load reads them back.
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_b3 = :b3, F_b4 = :b4"),
        {{QStringLiteral("b3"), b3 ? 1 : 0}, {QStringLiteral("b4"), b4 ? 1 : 0}}));
    SysOptions o;
    QVERIFY(SysOptionsService::load(o, m_ini.get()));
    QCOMPARE(o.lastPriceMode(), mode);
}

void TestSysOptions::loadDefaults()
{
    SysOptions o;
    // These values are set beforehand to show that load overwrites them rather than keeping what
    // was in the object.
    o.printNum = 99;
    o.barcodeInput = true;
    o.backupSchedule = 3;
    QVERIFY(SysOptionsService::load(o, m_ini.get()));
    // With a fresh ini file, load gives 5 copies, barcode input off and no backup schedule.
    QCOMPARE(o.printNum, 5);
    QCOMPARE(o.barcodeInput, false);
    QCOMPARE(o.backupSchedule, 0);
    // The first rows of a new database.
    QCOMPARE(o.iAmount, 2);
    QCOMPARE(o.costingMode, 1);
}

void TestSysOptions::loadFromConfigAndSysInfo()
{
    // Keys written in other letter cases than they are read.
    QVERIFY(m_ini->writeInteger(QStringLiteral("Config"), QStringLiteral("iprintNum"), 12));
    QVERIFY(m_ini->writeBool(QStringLiteral("CONFIG"), QStringLiteral("btm"), true));
    QVERIFY(m_ini->writeInteger(QStringLiteral("config"), QStringLiteral("IBAK"), 2));
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_iAmount = 0, F_iPrice = 4, F_iTotal = 3, F_b1 = 1, "
                                        "F_b2 = NULL, F_iMode = 2")));
    SysOptions o;
    QVERIFY(SysOptionsService::load(o, m_ini.get()));
    // The ini keys iprintNum, btm and IBAK land in printNum, barcodeInput and backupSchedule, and
    // SysInfo's decimal counts 0, 4 and 3 come out as the three formats below.
    QCOMPARE(o.printNum, 12);
    QCOMPARE(o.barcodeInput, true);
    QCOMPARE(o.backupSchedule, 2);
    QCOMPARE(o.quantityFormat(), QStringLiteral("0."));
    QCOMPARE(o.priceFormat(), QStringLiteral(",0.00##"));
    QCOMPARE(o.amountFormat(), QStringLiteral(",0.00#"));
    QVERIFY(o.negativeStock);
    QVERIFY(!o.autoGoodsCode); // NULL bit means off
    QCOMPARE(o.costingMode, 2);
}

void TestSysOptions::loadWithoutSysInfoRow()
{
    // With no SysInfo row, load still succeeds but gives zeros and false rather than a new
    // database's values: iPrice 7 becomes 0, not 2, and costingMode is 0, not 1.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from SysInfo")));
    SysOptions o;
    o.iPrice = 7;
    o.negativeStock = true;
    QVERIFY(SysOptionsService::load(o, m_ini.get()));
    QCOMPARE(o.iPrice, 0);
    QCOMPARE(o.negativeStock, false);
    QCOMPARE(o.costingMode, 0);
}

void TestSysOptions::saveRoundTrip()
{
    // Messages given while messenger exists are counted; a successful save must give none.
    ScriptedMessenger messenger;
    SysOptions current;
    current.backupSchedule = 3;
    Session session;
    SysOptions o = current;
    o.iAmount = 0;
    o.iPrice = 4;
    o.iTotal = 1;
    o.negativeStock = true;
    o.lastPriceClient = true;
    o.costingMode = 2;
    o.printNum = 9;
    o.barcodeInput = true;
    o.backupSchedule = 0; // not this window's to change
    // Eleven caption and shown pairs are passed, with only the first and last filled; the fresh
    // login below checks both ends and that an unfilled one stays empty and hidden.
    QString captions[11];
    bool shown[11] = {};
    captions[0] = QStringLiteral("颜色");
    shown[0] = true;
    captions[10] = QStringLiteral("生产日期");
    shown[10] = true;
    // On success, save updates current and session as well as storing o; current.backupSchedule
    // stays 3 because save does not take that field from o.
    QVERIFY(SysOptionsService::save(o, captions, shown, m_ini.get(), current, session));
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(current.priceFormat(), QStringLiteral(",0.00##"));
    QCOMPARE(current.lastPriceMode(), 3);
    QCOMPARE(current.backupSchedule, 3);
    QCOMPARE(session.zfCaptions[0], QStringLiteral("颜色"));

    // Loading into a new object shows that the values reached the database and the ini, not just
    // current.
    SysOptions back;
    QVERIFY(SysOptionsService::load(back, m_ini.get()));
    QCOMPARE(back.iAmount, 0);
    QCOMPARE(back.iPrice, 4);
    QCOMPARE(back.iTotal, 1);
    QVERIFY(back.negativeStock);
    // Only lastPriceClient was set, so lastPrice reads back false and the mode is 3.
    QVERIFY(!back.lastPrice);
    QVERIFY(back.lastPriceClient);
    QCOMPARE(back.costingMode, 2);
    QCOMPARE(back.printNum, 9);
    QVERIFY(back.barcodeInput);
    // The print count is written under config/iPrintNum, the key that the failure tests expect to
    // be absent.
    QVERIFY(m_ini->hasKey(QStringLiteral("config"), QStringLiteral("iPrintNum")));

    Session fresh;
    // The captions are read back through a new login of operator 000, apart from the session that
    // save changed.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), fresh));
    QCOMPARE(fresh.zfCaptions[0], QStringLiteral("颜色"));
    QVERIFY(fresh.zfShown[0]);
    QCOMPARE(fresh.zfCaptions[1], QString());
    QVERIFY(!fresh.zfShown[1]);
    QCOMPARE(fresh.zfCaptions[10], QStringLiteral("生产日期"));
}

void TestSysOptions::saveWithoutKeyValueRows()
{
    // With KeyValue emptied, save must still succeed, and the SysInfo and ini values must come
    // back.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from KeyValue")));
    SysOptions current;
    Session session;
    SysOptions o;
    o.iTotal = 3;
    o.printNum = 20;
    QString captions[11];
    bool shown[11] = {};
    QVERIFY(SysOptionsService::save(o, captions, shown, m_ini.get(), current, session));
    SysOptions back;
    QVERIFY(SysOptionsService::load(back, m_ini.get()));
    QCOMPARE(back.iTotal, 3);
    QCOMPARE(back.printNum, 20);
}

void TestSysOptions::failedSaveChangesNothing()
{
    // SysInfo gone: the KeyValue rows written before must not stay, nor the values in memory change.
    QVERIFY(dm().ExecSql(QStringLiteral("drop table SysInfo")));
    ScriptedMessenger messenger;
    SysOptions current;
    current.iPrice = 2;
    Session session;
    session.zfCaptions[0] = QStringLiteral("旧");
    SysOptions o = current;
    o.iPrice = 5;
    o.printNum = 17;
    QString captions[11];
    bool shown[11] = {};
    captions[0] = QStringLiteral("新");
    // Save fails once SysInfo is gone, so everything it did before that point must be undone.
    QVERIFY(!SysOptionsService::save(o, captions, shown, m_ini.get(), current, session));
    // The fixed text, and under it what the database said: the table is gone.
    const QStringList said = messenger.lastText().split(QLatin1Char('\n'));
    QCOMPARE(said.value(0), SysOptionsService::saveFailText());
    QVERIFY2(said.value(1).contains(QStringLiteral("SysInfo"), Qt::CaseInsensitive), qPrintable(messenger.lastText()));
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    // current and session keep their old values and the ini gains no iPrintNum, so nothing reaches
    // the ini when the database part fails.
    QCOMPARE(current.iPrice, 2);
    QCOMPARE(session.zfCaptions[0], QStringLiteral("旧"));
    QVERIFY(!m_ini->hasKey(QStringLiteral("config"), QStringLiteral("iPrintNum")));
    // KeyValue row 1 still holds the text the test database starts with, so the caption write was
    // rolled back.
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_Value from KeyValue where F_ID = 1")), QStringLiteral("自定义文本1"));
}

void TestSysOptions::failedConfigWriteChangesNothing()
{
    // Config.ini cannot be written (its folder is a file): the database keeps what it had.
    QFile blocker(m_db->dir() + QStringLiteral("/notAFolder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniFile ini(blocker.fileName() + QStringLiteral("/Config.ini"));
    ScriptedMessenger messenger;
    SysOptions current;
    current.iPrice = 2;
    current.printNum = 5;
    Session session;
    session.zfCaptions[0] = QStringLiteral("旧");
    SysOptions o = current;
    o.iPrice = 5;
    o.printNum = 17;
    QString captions[11];
    bool shown[11] = {};
    captions[0] = QStringLiteral("新");
    // Here the ini write alone fails: save must give exactly one error and leave memory, SysInfo's
    // F_iPrice and KeyValue row 1 as they were.
    QVERIFY(!SysOptionsService::save(o, captions, shown, &ini, current, session));
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    QCOMPARE(current.iPrice, 2);
    QCOMPARE(current.printNum, 5);
    QCOMPARE(session.zfCaptions[0], QStringLiteral("旧"));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_iPrice from SysInfo")), qint64(2));
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_Value from KeyValue where F_ID = 1")), QStringLiteral("自定义文本1"));
    QVERIFY(!ini.hasKey(QStringLiteral("config"), QStringLiteral("iPrintNum")));
}

void TestSysOptions::exitBackupDue_data()
{
    QTest::addColumn<int>("schedule");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("due");
    const QDate monday(2026, 12, 7);
    const QDate first(2026, 12, 1); // a Tuesday
    const QDate other(2026, 12, 10);
    // Schedules: 0 never, 1 on every exit, 2 on Mondays, 3 on the first of a month; any other
    // value, such as 7, is never due.
    QTest::newRow("never") << 0 << monday << false;
    QTest::newRow("always") << 1 << other << true;
    QTest::newRow("weekly on Monday") << 2 << monday << true;
    QTest::newRow("weekly otherwise") << 2 << first << false;
    QTest::newRow("monthly on the 1st") << 3 << first << true;
    QTest::newRow("monthly otherwise") << 3 << monday << false;
    QTest::newRow("unknown schedule") << 7 << first << false;
}

void TestSysOptions::exitBackupDue()
{
    QFETCH(int, schedule);
    QFETCH(QDate, day);
    QFETCH(bool, due);
    QCOMPARE(SysOptionsService::exitBackupDue(schedule, day), due);
}

void TestSysOptions::companyRoundTrip()
{
    SysOptionsService::Company c;
    // Code, phone and memo carry surrounding blanks, a quote and SQL-like text; all must come back
    // trimmed with the quote and semicolons kept as plain text.
    c.code = QStringLiteral("  O'Brien 商贸 ");
    c.name = QStringLiteral("滨江路1号");
    c.phone = QStringLiteral(" 0571-1 ");
    c.email = QStringLiteral("a@b.com");
    c.mem = QStringLiteral("简介'; drop table SysInfo; --");
    Session session;
    session.companyTitle = QStringLiteral("旧公司(123)");
    // saveCompany sets session.companyTitle to the trimmed code alone.
    QVERIFY(SysOptionsService::saveCompany(c, session));
    SysOptionsService::Company back;
    QVERIFY(SysOptionsService::loadCompany(back));
    QCOMPARE(back.code, QStringLiteral("O'Brien 商贸"));
    QCOMPARE(back.phone, QStringLiteral("0571-1"));
    QCOMPARE(back.mem, c.mem.trimmed());
    // The title is the name alone until the next login, which adds the telephone again.
    QCOMPARE(session.companyTitle, QStringLiteral("O'Brien 商贸"));
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), session));
    QCOMPARE(session.companyTitle, QStringLiteral("O'Brien 商贸(0571-1)"));
    // The options in the same row are untouched.
    SysOptions o;
    QVERIFY(SysOptionsService::load(o, m_ini.get()));
    // costingMode is still 1, the new-database value, so saving the company changed only its own
    // columns of the shared row.
    QCOMPARE(o.costingMode, 1);
}

void TestSysOptions::companyWithoutSysInfoRow()
{
    // With SysInfo empty, saveCompany inserts a row, since an update would match none.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from SysInfo")));
    SysOptionsService::Company c;
    c.code = QStringLiteral("新公司");
    c.phone = QStringLiteral("0571-2");
    Session session;
    QVERIFY(SysOptionsService::saveCompany(c, session));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from SysInfo")), qint64(1));
    QCOMPARE(session.companyTitle, QStringLiteral("新公司"));
    // LoginService::companyTitle joins code and phone as code(phone), the form a login uses.
    QCOMPARE(LoginService::companyTitle(), QStringLiteral("新公司(0571-2)"));
}

void TestSysOptions::failedCompanySaveKeepsTitle()
{
    // Dropping SysInfo makes saveCompany fail; it must give one error and keep the old session
    // title.
    QVERIFY(dm().ExecSql(QStringLiteral("drop table SysInfo")));
    ScriptedMessenger messenger;
    SysOptionsService::Company c;
    c.code = QStringLiteral("新公司");
    Session session;
    session.companyTitle = QStringLiteral("旧公司(123)");
    QVERIFY(!SysOptionsService::saveCompany(c, session));
    QCOMPARE(messenger.count(), 1);
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    QCOMPARE(session.companyTitle, QStringLiteral("旧公司(123)"));
}

// A QCoreApplication is made but no GUI.
QTEST_GUILESS_MAIN(TestSysOptions)
#include "tst_sysoptions.moc"
