// kelmora-test: pg
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "cli/cliapp.h"
#include "data/dates.h"
#include "data/transaction.h"
#include "maintenance/clearing.h"
#include "support/balancecheck.h"
#include "support/failtrigger.h"
#include "support/scriptedmessenger.h"
#include "support/tablesnapshot.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

namespace {
// Runs one statement and logs the database's error text together with the SQL when it fails. It
// returns a bool so the setup helpers can chain calls with && and stop at the first failure.
bool clExec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    if (c.exec(sql, p))
        return true;
    qWarning() << c.errorString() << sql;
    return false;
}

bool clDocument(Connection& c, const QString& code, int kind, int operFlag, const QDate& date, int lines)
{
    if (!clExec(c,
            QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate) "
                           "values(:c,:k,:o,'A','B',:d)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), operFlag},
                {QStringLiteral("d"), Dates::sqlDate(date)}}))
        return false;
    // Each line row repeats the header's code; no line number is stored, so only F_ID tells the
    // lines apart.
    for (int i = 0; i < lines; ++i)
        if (!clExec(c, QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount) values(:c,'G1',1)"),
                {{QStringLiteral("c"), code}}))
            return false;
    return true;
}

// Documents of every kind the window offers (two of them only in old databases),
// an assembly, a document whose code does not carry its kind's prefix, a line
// without a header, and one row of every kind of master data.
bool clBusiness(Connection& c)
{
    // The two dates lie on either side of 2024-02-01, the cutoff used by the date-limited tests,
    // and CGD002 is the only document dated in March.
    const QDate jan(2024, 1, 10), mar(2024, 3, 10);
    // Each entry gives the code, the kind stored in F_Flag, the F_OperFlag value, the date and the
    // number of line rows.
    const struct
    {
        const char* code;
        int kind, oper;
        QDate date;
        int lines;
    } docs[] = {{"CGD001", 1, 1, jan, 2}, {"CGD002", 1, 1, mar, 1}, {"XTD001", 2, 1, jan, 1}, {"SCD001", 3, 1, jan, 1},
        {"LTD001", 4, 1, jan, 1}, {"JHD001", 5, 1, jan, 1}, {"CCD001", 6, 1, jan, 1}, {"CTD001", -1, -1, jan, 1},
        {"XSD001", -2, -1, jan, 2}, {"LCD001", -3, -1, jan, 1}, {"JCD001", -4, -1, jan, 1}, {"CRD001", -5, -1, jan, 1},
        {"DBD001", 10, 1, jan, 1}, {"PDD001", 11, 1, jan, 1}, {"ZZD001", 12, -1, jan, 2}, {"CXD001", 13, 1, jan, 2},
        // An other receipt whose code looks like a purchase (imported from elsewhere).
        {"CGD-IMPORT", 5, 1, jan, 1}};
    // Documents are inserted in table order, so line rows get increasing F_ID values in that
    // order.
    for (const auto& d : docs)
        if (!clDocument(c, QString::fromLatin1(d.code), d.kind, d.oper, d.date, d.lines))
            return false;
    // XSD-GONE is a line row with no DepotM header. t_code and t_treecode are emptied before their
    // single rows go in, so every master table holds exactly one row and clLeft reports 1 for
    // each.
    return clExec(c, QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_Amount) values('XSD-GONE','G1',1)"))
        && clExec(c, QStringLiteral("insert into t_employee(F_Code,F_Name) values('E1','张三')"))
        && clExec(c, QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('S1','供应商甲',0)"))
        && clExec(c, QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('K1','客户乙',1)"))
        && clExec(c, QStringLiteral("insert into t_goods(F_Code,F_Name,F_BegAmount,F_Flag) values('G1','货品',5,0)"))
        && clExec(c,
            QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                           "values('A','G1',5,2,10)"))
        && clExec(c, QStringLiteral("delete from t_code")) && clExec(c, QStringLiteral("delete from t_treecode"))
        && clExec(c, QStringLiteral("insert into t_code(F_Name,F_type) values('A','depot')"))
        && clExec(
            c, QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values('01','食品','01','')"));
}

// Joins the first column of every result row with single spaces. An empty result gives an empty
// string, which is why a fully cleared database reads " /  / ". A failed query returns "error",
// which then fails any comparison.
QString clCodes(Connection& c, const QString& sql)
{
    QSqlQuery q(c.db());
    if (!q.exec(sql))
        return QStringLiteral("error");
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out.join(QLatin1Char(' '));
}

// The table argument is appended after "from", so callers can pass a where clause with it. Returns
// -1 when the query fails or yields no row.
int clCount(Connection& c, const QString& table)
{
    QSqlQuery q(c.db());
    return q.exec(QStringLiteral("select count(*) from ") + table) && q.next() ? q.value(0).toInt() : -1;
}

// What is left: header codes, line codes, and the number of rows of each master table.
QString clLeft(Connection& c)
{
    // Lines are ordered by code and then F_ID, so the result is the same on every run. Suppliers
    // and clients share t_client and are told apart by F_operFlag 0 against any other value.
    return clCodes(c, QStringLiteral("select F_Code from DepotM order by F_Code")) + QStringLiteral(" / ")
        + clCodes(c, QStringLiteral("select F_Code from DepotD order by F_Code, F_ID")) + QStringLiteral(" / ")
        + QStringLiteral("emp %1 sup %2 cli %3 goods %4 beg %5 code %6 tree %7")
              .arg(clCount(c, QStringLiteral("t_employee")))
              .arg(clCount(c, QStringLiteral("t_client where F_operFlag = 0")))
              .arg(clCount(c, QStringLiteral("t_client where F_operFlag <> 0")))
              .arg(clCount(c, QStringLiteral("t_goods")))
              .arg(clCount(c, QStringLiteral("t_begDept")))
              .arg(clCount(c, QStringLiteral("t_code")))
              .arg(clCount(c, QStringLiteral("t_treecode")));
}

// Holds the exit status of one command-line run and its standard output and error text, both
// trimmed.
struct ClCli
{
    int status;
    QString out, err;
};

// The password reaches CliApp through the KELMORA_PASSWORD environment variable. The config path
// and operator are placed before the command's own arguments.
ClCli clCli(const TestDatabase& db, const QString& oper, const QString& password, const QStringList& args)
{
    qputenv("KELMORA_PASSWORD", password.toUtf8());
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status
        = app.run(QStringList {QStringLiteral("--config"), db.configPath(), QStringLiteral("--operator"), oper} + args,
            QString());
    // Unsetting the variable after the run keeps the next data row from inheriting this row's
    // password.
    qunsetenv("KELMORA_PASSWORD");
    // Both streams are flushed before the strings are read, so no buffered text is lost.
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}

// The header part of clLeft when no document has been cleared: every header code from clBusiness,
// sorted. XSD-GONE is missing because it exists only as a line row.
const char* const kAll = "CCD001 CGD-IMPORT CGD001 CGD002 CRD001 CTD001 CXD001 DBD001 JCD001 JHD001 LCD001 LTD001 "
                         "PDD001 SCD001 XSD001 XTD001 ZZD001";
} // namespace

class TestClearing : public QObject
{
    Q_OBJECT

private:
    // The session used by ctx when the caller does not pass one.
    Session m_admin = TestSession::admin();
    SysOptions m_options;
    // The context holds pointers to the database's data module, the session and the shared
    // options. The database and the session must therefore outlive the DataClearing built from it.
    ServiceContext ctx(TestDatabase& db, const Session* s = nullptr)
    {
        return ServiceContext {&db.dataModule(), s ? s : &m_admin, &m_options};
    }
    // Passwords: "000" has "geheim". Operator 201's role holds 105, 108 and 111; 202 has the
    // personal settings right and a role without them.
    void operators(Connection& c)
    {
        // The stored password goes through SavePass, so the service compares the typed password
        // against the same stored form.
        QVERIFY(clExec(c, QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
            {{QStringLiteral("p"), SavePass(QStringLiteral("geheim"))}}));
        // 201's role holds the maintenance actions; 202 has the personal settings
        // right, which opens none of them, and a role without them.
        QVERIFY(clExec(
            c, QStringLiteral("insert into PartList(F_Code,F_Name,F_Flag) values('R1','keeper',0),('R2','clerk',0)")));
        // Each right code becomes one PartLimit row for role R1.
        for (const char* right : {"105", "108", "111"})
            QVERIFY(clExec(c, QStringLiteral("insert into PartLimit(F_PartCode,F_LmtCode) values('R1',:r)"),
                {{QStringLiteral("r"), QString::fromLatin1(right)}}));
        // R2's only right is 301.
        QVERIFY(clExec(c, QStringLiteral("insert into PartLimit(F_PartCode,F_LmtCode) values('R2','301')")));
        // Both operators are stored with SavePass-encoded passwords. They differ in role and in
        // the F_set value, 0 for 201 and 1 for 202.
        QVERIFY(clExec(c,
            QStringLiteral("insert into OperList(F_Code,F_Name,F_PassWord,F_PartCode,F_Flag,F_set) values"
                           "('201','主管',:p,'R1',0,0),('202','库管',:q,'R2',0,1)"),
            {{QStringLiteral("p"), SavePass(QStringLiteral("boss"))},
                {QStringLiteral("q"), SavePass(QStringLiteral("clerk"))}}));
    }

private slots:
    // Sets the process-wide current session to the administrator before any test runs.
    void initTestCase() { Session::current() = TestSession::admin(); }

    // Checks the box list the window shows: 19 entries, specific kinds at indices 5 and 9, and the
    // widget name CheckBox17 mapping to index 16.
    void boxes()
    {
        const QList<DataClearing::Box>& b = DataClearing::boxes();
        QCOMPARE(b.size(), 19);
        QCOMPARE(b[5].caption, QStringLiteral("借出还入"));
        QCOMPARE(b[5].kind, 6);
        QCOMPARE(b[9].kind, -4);
        // Kinds 12 and 13 are ZZD001 and CXD001 in clBusiness, so no combination of boxes removes
        // them.
        for (const DataClearing::Box& box : b)
            QVERIFY(box.kind != 12 && box.kind != 13);
        QCOMPARE(DataClearing::boxIndex(QStringLiteral("CheckBox17")), 16);
    }

    // Each row gives the captions of the ticked boxes and the clLeft string expected afterwards.
    void clearBox_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("left");
        // Rows that clear only documents expect every master table to keep its single row.
        const QString allMaster = QStringLiteral("emp 1 sup 1 cli 1 goods 1 beg 1 code 1 tree 1");
        // The purchase box keeps the other receipt whose code merely looks like a
        // purchase, and its line; the line without a header goes.
        QTest::newRow("purchases") << QStringList {QStringLiteral("采购进货")}
                                   << QStringLiteral(
                                          "CCD001 CGD-IMPORT CRD001 CTD001 CXD001 DBD001 JCD001 JHD001 "
                                          "LCD001 LTD001 PDD001 SCD001 XSD001 XTD001 ZZD001 / CCD001 "
                                          "CGD-IMPORT CRD001 CTD001 CXD001 CXD001 DBD001 JCD001 JHD001 "
                                          "LCD001 LTD001 PDD001 SCD001 XSD001 XSD001 XTD001 ZZD001 ZZD001 / ")
                + allMaster;
        // The old kinds remove CCD001 (kind 6) and JCD001 (kind -4) with their lines. The
        // header-less XSD-GONE line also goes, as it does whenever a document box is ticked.
        QTest::newRow("old kinds 6 and -4")
            << QStringList {QStringLiteral("借出还入"), QStringLiteral("借入还货")}
            << QStringLiteral("CGD-IMPORT CGD001 CGD002 CRD001 CTD001 CXD001 DBD001 JHD001 LCD001 LTD001 PDD001 "
                              "SCD001 XSD001 XTD001 ZZD001 / CGD-IMPORT CGD001 CGD001 CGD002 CRD001 CTD001 CXD001 "
                              "CXD001 DBD001 JHD001 LCD001 LTD001 PDD001 SCD001 XSD001 XSD001 XTD001 ZZD001 ZZD001 / ")
                + allMaster;
        // Master data alone leaves every document and line, even the one without a header.
        QTest::newRow("suppliers only") << QStringList {QStringLiteral("供应商档案")}
                                        << QString::fromLatin1(kAll)
                + QStringLiteral(" / CCD001 CGD-IMPORT CGD001 CGD001 CGD002 CRD001 CTD001 CXD001 CXD001 DBD001 "
                                 "JCD001 JHD001 LCD001 LTD001 PDD001 SCD001 XSD-GONE XSD001 XSD001 XTD001 ZZD001 "
                                 "ZZD001 / emp 1 sup 0 cli 1 goods 1 beg 1 code 1 tree 1");
        QTest::newRow("clients only") << QStringList {QStringLiteral("客户档案")}
                                      << QString::fromLatin1(kAll)
                + QStringLiteral(" / CCD001 CGD-IMPORT CGD001 CGD001 CGD002 CRD001 CTD001 CXD001 CXD001 DBD001 "
                                 "JCD001 JHD001 LCD001 LTD001 PDD001 SCD001 XSD-GONE XSD001 XSD001 XTD001 ZZD001 "
                                 "ZZD001 / emp 1 sup 1 cli 0 goods 1 beg 1 code 1 tree 1");
        // Goods take the opening stock with them; the documents naming them stay.
        QTest::newRow("goods") << QStringList {QStringLiteral("货品资料")}
                               << QString::fromLatin1(kAll)
                + QStringLiteral(" / CCD001 CGD-IMPORT CGD001 CGD001 CGD002 CRD001 CTD001 CXD001 CXD001 DBD001 "
                                 "JCD001 JHD001 LCD001 LTD001 PDD001 SCD001 XSD-GONE XSD001 XSD001 XTD001 ZZD001 "
                                 "ZZD001 / emp 1 sup 1 cli 1 goods 0 beg 0 code 1 tree 1");
        // Every box: assembly and dismantling are not offered and stay.
        QStringList all;
        for (const DataClearing::Box& b : DataClearing::boxes())
            all << b.caption;
        // With every box ticked, only the two documents of kinds 12 and 13 remain, each with its
        // two lines, and every master table is empty.
        QTest::newRow("all nineteen") << all
                                      << QStringLiteral("CXD001 ZZD001 / CXD001 CXD001 ZZD001 ZZD001 / emp 0 sup 0 "
                                                        "cli 0 goods 0 beg 0 code 0 tree 0");
    }
    // Turns captions into indices with boxIndex, answers the confirmation with Yes, and expects
    // exactly the confirm and success messages in that order, the last one shown as Information.
    // It also checks the remaining data and the balance check.
    void clearBox()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, left);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        QVERIFY(clBusiness(db.connection()));
        QList<int> ticked;
        for (const QString& b : boxes)
            ticked << DataClearing::boxIndex(b);
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        DataClearing dc(ctx(db));
        QCOMPARE(dc.clear(ticked), ServiceResult::Done);
        QCOMPARE(messenger.texts(), QStringList({DataClearing::confirmText(), DataClearing::successText()}));
        QCOMPARE(messenger.lastKind(), int(Messenger::Information));
        QCOMPARE(clLeft(db.connection()), left);
        // Clearing must leave the balance check satisfied.
        KELMORA_CHECK_BALANCE(db.connection());
    }

    // Clears box 0 with a 2024-02-01 cutoff. Among headers with F_Flag 1, CGD001 (January 10) goes
    // and CGD002 (March 10) stays.
    void clearBeforeADate()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        QVERIFY(clBusiness(db.connection()));
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        QCOMPARE(DataClearing(ctx(db)).clear({0}, QDate(2024, 2, 1)), ServiceResult::Done);
        const QString headers = clCodes(db.connection(), QStringLiteral("select F_Code from DepotM where F_Flag = 1"));
        QCOMPARE(headers, QStringLiteral("CGD002"));
    }

    // Checks two cases that must leave the tables as they were: a confirmation that is not
    // answered Yes, and a clear with no boxes ticked.
    void noAnswerOrNoBox()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        QVERIFY(clBusiness(db.connection()));
        const QString before = tableSnapshot(db.connection());
        ScriptedMessenger messenger;
        DataClearing dc(ctx(db));
        // No answer was scripted, so the clear returns Refused after showing only the
        // confirmation, and no table changes.
        QCOMPARE(dc.clear({0, 13, 16}), ServiceResult::Refused);
        QCOMPARE(messenger.texts(), QStringList({DataClearing::confirmText()}));
        QCOMPARE(tableSnapshot(db.connection()), before);
        // Nothing ticked: an empty transaction, and the success message.
        messenger.clear();
        // The messenger is cleared first so lastText reflects only this call.
        messenger.setNextAnswer(Messenger::Yes);
        QCOMPARE(dc.clear({}), ServiceResult::Done);
        QCOMPARE(messenger.lastText(), DataClearing::successText());
        QCOMPARE(tableSnapshot(db.connection()), before);
    }

    // Each row names a table whose DELETE trigger raises an error. This puts the failure in the
    // supplier deletes, in the document headers, or in the opening stock that goes with the goods.
    void failureInTheMiddleOfClearing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("suppliers") << QStringLiteral("t_client") << QStringLiteral("DELETE");
        QTest::newRow("headers") << QStringLiteral("DepotM") << QStringLiteral("DELETE");
        QTest::newRow("opening stock") << QStringLiteral("t_begDept") << QStringLiteral("DELETE");
    }
    // The trigger is installed before the snapshot, so the snapshot includes it. The clear must
    // return Failed, and the failing statement must undo every delete made before it. After the
    // clear the tables must match the snapshot, the balance check must hold, and no transaction
    // may remain open.
    void failureInTheMiddleOfClearing()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        QVERIFY(clBusiness(c));
        QString err;
        QVERIFY2(FailTrigger::install(c, table, event, &err), qPrintable(err));
        const QString before = tableSnapshot(c);
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        // Several boxes: documents first, then employees, suppliers and goods.
        DataClearing dc(ctx(db));
        QCOMPARE(dc.clear({0, 7, 13, 14, 16}), ServiceResult::Failed);
        // The fixed text, and under it the database's reason.
        QCOMPARE(messenger.lastText().section(QLatin1Char('\n'), 0, 0), DataClearing::failText());
        QVERIFY2(messenger.lastText().section(QLatin1Char('\n'), 1).contains(QStringLiteral("injected failure")),
            qPrintable(messenger.lastText()));
        QCOMPARE(messenger.lastKind(), int(Messenger::Error));
        QCOMPARE(tableSnapshot(c), before);
        KELMORA_CHECK_BALANCE(c);
        // A depth of 0 shows the failed clear closed its transaction instead of leaving it open on
        // the shared connection.
        QCOMPARE(c.transactionDepth(), 0);
    }

    // Each row gives the operator, the typed password, the expected result as an int, and the
    // single message a refused operator sees.
    void zeroStock_data()
    {
        QTest::addColumn<QString>("oper");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("refusal"); // what the refused operator is told
        const int done = int(ServiceResult::Done), refused = int(ServiceResult::Refused),
                  forbidden = int(ServiceResult::Forbidden);
        const QString wrong = DataClearing::zeroRefusedText();
        QTest::newRow("administrator") << QStringLiteral("000") << QStringLiteral("geheim") << done << QString();
        // The password is accepted with blanks around it.
        QTest::newRow("administrator, blanks around")
            << QStringLiteral("000") << QStringLiteral(" geheim ") << done << QString();
        QTest::newRow("role with action 105") << QStringLiteral("201") << QStringLiteral("boss") << done << QString();
        // The old fixed code opens nothing any more.
        QTest::newRow("the old fixed code") << QStringLiteral("000") << QStringLiteral("639514") << refused << wrong;
        // Differs from the stored password only in letter case, and is refused.
        QTest::newRow("wrong password") << QStringLiteral("000") << QStringLiteral("Geheim") << refused << wrong;
        // The password is checked against the session's own operator, so the administrator's
        // password does not open operator 201's session.
        QTest::newRow("another operator's password")
            << QStringLiteral("201") << QStringLiteral("geheim") << refused << wrong;
        // The settings right is no maintenance right; told so, not that the password was wrong.
        QTest::newRow("settings right, role without 105")
            << QStringLiteral("202") << QStringLiteral("clerk") << forbidden << Rights::actionText(105);
        // An empty password is refused with the same text as a wrong one.
        QTest::newRow("empty") << QStringLiteral("000") << QString() << refused << wrong;
    }
    // Operators other than 000 get their session from LoginService. The administrator uses
    // TestSession::admin, and the progress values are collected in bar.
    void zeroStock()
    {
        QFETCH(QString, oper);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QString, refusal);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        QVERIFY(clBusiness(c));
        operators(c);
        Session s = TestSession::admin();
        if (oper != QLatin1String("000"))
            QVERIFY(LoginService::loadSession(oper, s));
        const QString before = tableSnapshot(c);
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        QList<int> bar;
        DataClearing dc(ctx(db, &s));
        const ServiceResult r = dc.zeroStock(password, [&](int p) { bar << p; });
        QCOMPARE(int(r), result);
        // A refused or forbidden run must show exactly one message, with Warning for Forbidden and
        // Error otherwise. It must change no table and report no progress.
        if (r != ServiceResult::Done) {
            QCOMPARE(messenger.texts(), QStringList({refusal}));
            QCOMPARE(messenger.lastKind(), int(r == ServiceResult::Forbidden ? Messenger::Warning : Messenger::Error));
            QCOMPARE(tableSnapshot(c), before);
            QVERIFY(bar.isEmpty());
            return;
        }
        QCOMPARE(r, ServiceResult::Done);
        // On success the confirmation is the only message; no separate done message follows.
        QCOMPARE(messenger.texts(), QStringList({DataClearing::zeroConfirmText()}));
        // The callback receives these values in this order, one call per value.
        QCOMPARE(bar, QList<int>({1, 2, 6, 8, 10}));
        // Every header and line is gone and the opening stock is removed, while every other master
        // table keeps its row.
        QCOMPARE(clLeft(c), QStringLiteral(" /  / emp 1 sup 1 cli 1 goods 1 beg 0 code 1 tree 1"));
        // t_goods holds one row, so clCodes yields a single number, and it must read as zero.
        QCOMPARE(clCodes(c, QStringLiteral("select F_BegAmount from t_goods")).toDouble(), 0.0);
        KELMORA_CHECK_BALANCE(c);
    }

    // The first call has no scripted answer, so it is refused and leaves the tables unchanged. The
    // second installs a DELETE trigger on DepotD and answers Yes.
    void zeroStockAnsweredNoOrFailing()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        QVERIFY(clBusiness(c));
        operators(c);
        const QString before = tableSnapshot(c);
        ScriptedMessenger messenger;
        DataClearing dc(ctx(db));
        QCOMPARE(dc.zeroStock(QStringLiteral("geheim")), ServiceResult::Refused);
        QCOMPARE(tableSnapshot(c), before);
        // The third statement fails: the first two are undone with it.
        QString err;
        QVERIFY2(FailTrigger::install(c, QStringLiteral("DepotD"), QStringLiteral("DELETE"), &err), qPrintable(err));
        // The messenger is cleared so the checks below see only the second call's messages.
        messenger.clear();
        messenger.setNextAnswer(Messenger::Yes);
        QCOMPARE(dc.zeroStock(QStringLiteral("geheim")), ServiceResult::Failed);
        QCOMPARE(messenger.lastKind(), int(Messenger::Error));
        QVERIFY(messenger.lastText().contains(QStringLiteral("injected failure")));
        QCOMPARE(tableSnapshot(c), before);
        // The failed zeroStock must not leave a transaction open on the connection.
        QCOMPARE(c.transactionDepth(), 0);
    }

    // Clears several boxes first, then shrinks with no transaction open and expects Done with only
    // shrinkDoneText. It then shrinks again inside an open transaction.
    void shrink()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        QVERIFY(clBusiness(db.connection()));
        ScriptedMessenger messenger;
        messenger.setNextAnswer(Messenger::Yes);
        DataClearing dc(ctx(db));
        QCOMPARE(dc.clear({0, 1, 2, 7, 8}), ServiceResult::Done);
        messenger.clear();
        QCOMPARE(dc.shrink(), ServiceResult::Done);
        QCOMPARE(messenger.texts(), QStringList({DataClearing::shrinkDoneText()}));
        // Inside a transaction the database refuses; that is a failure, never success.
        messenger.clear();
        {
            // The Transaction lives only inside this block, so it is open during the shrink call
            // and ends at the closing brace.
            Transaction tx(db.connection());
            QVERIFY(tx.isActive());
            QCOMPARE(dc.shrink(), ServiceResult::Failed);
        }
        // Exactly one message is shown for the failed shrink. Its first line is the fixed failure
        // text and the rest is a non-empty database reason.
        QCOMPARE(messenger.texts().size(), 1);
        QCOMPARE(messenger.lastText().section(QLatin1Char('\n'), 0, 0), DataClearing::shrinkFailText());
        QVERIFY2(
            !messenger.lastText().section(QLatin1Char('\n'), 1).trimmed().isEmpty(), qPrintable(messenger.lastText()));
        QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    }

    // Each row gives the operator, password, command arguments, expected exit status and expected
    // clLeft string. Successful runs end with 0. The refusal rows (no --yes, a wrong password,
    // missing rights) end with 2, and the rows with unusable arguments end with 1.
    void cliCommands_data()
    {
        QTest::addColumn<QString>("oper");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("left"); // empty: nothing changed
        // --kinds takes a comma-separated list that mixes kind numbers with master-data names.
        // Kinds 1 and -1 remove CGD001, CGD002 and CTD001 with their lines, and suppliers go too.
        // CGD-IMPORT stays because its stored kind is 5.
        QTest::newRow("clear purchases and returns")
            << QStringLiteral("000") << QStringLiteral("geheim")
            << QStringList {QStringLiteral("clear"), QStringLiteral("--kinds"), QStringLiteral("1,-1,suppliers"),
                   QStringLiteral("--yes")}
            << 0
            << QStringLiteral("CCD001 CGD-IMPORT CRD001 CXD001 DBD001 JCD001 JHD001 LCD001 LTD001 PDD001 SCD001 "
                              "XSD001 XTD001 ZZD001 / CCD001 CGD-IMPORT CRD001 CXD001 CXD001 DBD001 JCD001 JHD001 "
                              "LCD001 LTD001 PDD001 SCD001 XSD001 XSD001 XTD001 ZZD001 ZZD001 / emp 1 sup 0 cli 1 "
                              "goods 1 beg 1 code 1 tree 1");
        // Without --kinds every offered kind is cleared before the date. CGD002 survives through
        // its date, CXD001 and ZZD001 through their kinds, and master data is untouched.
        QTest::newRow("clear every kind before a date")
            << QStringLiteral("201") << QStringLiteral("boss")
            << QStringList {QStringLiteral("clear"), QStringLiteral("--before"), QStringLiteral("2024-02-01"),
                   QStringLiteral("--yes")}
            << 0
            << QStringLiteral("CGD002 CXD001 ZZD001 / CGD002 CXD001 CXD001 ZZD001 ZZD001 / emp 1 sup 1 cli 1 goods 1 "
                              "beg 1 code 1 tree 1");
        // Without --yes the command ends with status 2 and nothing changes.
        QTest::newRow("clear without --yes") << QStringLiteral("000") << QStringLiteral("geheim")
                                             << QStringList {QStringLiteral("clear")} << 2 << QString();
        QTest::newRow("clear, wrong password")
            << QStringLiteral("000") << QStringLiteral("wrong")
            << QStringList {QStringLiteral("clear"), QStringLiteral("--yes")} << 2 << QString();
        QTest::newRow("clear, settings right only")
            << QStringLiteral("202") << QStringLiteral("clerk")
            << QStringList {QStringLiteral("clear"), QStringLiteral("--yes")} << 2 << QString();
        // Asking for master data together with --before ends with status 1 and changes nothing.
        QTest::newRow("clear, master data before a date")
            << QStringLiteral("000") << QStringLiteral("geheim")
            << QStringList {QStringLiteral("clear"), QStringLiteral("--kinds"), QStringLiteral("goods"),
                   QStringLiteral("--before"), QStringLiteral("2024-02-01"), QStringLiteral("--yes")}
            << 1 << QString();
        // 12 is not a kind any box offers, so it is rejected with status 1.
        QTest::newRow("clear, unknown kind") << QStringLiteral("000") << QStringLiteral("geheim")
                                             << QStringList {QStringLiteral("clear"), QStringLiteral("--kinds"),
                                                    QStringLiteral("12"), QStringLiteral("--yes")}
                                             << 1 << QString();
        // The result matches the zeroStock test: every document and line gone and the opening
        // stock removed.
        QTest::newRow("zero-stock") << QStringLiteral("000") << QStringLiteral("geheim")
                                    << QStringList {QStringLiteral("zero-stock"), QStringLiteral("--yes")} << 0
                                    << QStringLiteral(" /  / emp 1 sup 1 cli 1 goods 1 beg 0 code 1 tree 1");
        QTest::newRow("zero-stock, wrong password")
            << QStringLiteral("000") << QStringLiteral("639514")
            << QStringList {QStringLiteral("zero-stock"), QStringLiteral("--yes")} << 2 << QString();
        QTest::newRow("zero-stock, settings right only")
            << QStringLiteral("202") << QStringLiteral("clerk")
            << QStringList {QStringLiteral("zero-stock"), QStringLiteral("--yes")} << 2 << QString();
        // Carry-forward to 2024-02-01 leaves only CGD002 and its line, including removing CXD001
        // and ZZD001, and ends with two opening-stock rows.
        QTest::newRow("carry-forward") << QStringLiteral("000") << QStringLiteral("geheim")
                                       << QStringList {QStringLiteral("carry-forward"), QStringLiteral("2024-02-01"),
                                              QStringLiteral("--yes")}
                                       << 0
                                       << QStringLiteral("CGD002 / CGD002 / emp 1 sup 1 cli 1 goods 1 beg 2 code 1 "
                                                         "tree 1");
        // An empty password ends with status 2.
        QTest::newRow("carry-forward, wrong password")
            << QStringLiteral("000") << QStringLiteral("")
            << QStringList {QStringLiteral("carry-forward"), QStringLiteral("2024-02-01"), QStringLiteral("--yes")} << 2
            << QString();
        // The date must be written with zero-padded month and day; "2024-2-1" ends with status 1.
        QTest::newRow("carry-forward, not a date")
            << QStringLiteral("000") << QStringLiteral("geheim")
            << QStringList {QStringLiteral("carry-forward"), QStringLiteral("2024-2-1"), QStringLiteral("--yes")} << 1
            << QString();
        // Shrinking without the needed right ends with status 2.
        QTest::newRow("shrink, settings right only") << QStringLiteral("202") << QStringLiteral("clerk")
                                                     << QStringList {QStringLiteral("shrink")} << 2 << QString();
    }
    // Compares the exit status and shows the error output when it differs. An empty expected
    // string means the tables must match the snapshot taken before the run.
    void cliCommands()
    {
        QFETCH(QString, oper);
        QFETCH(QString, password);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, left);
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        Connection& c = db.connection();
        QVERIFY(clBusiness(c));
        operators(c);
        const QString before = tableSnapshot(c);
        const ClCli r = clCli(db, oper, password, args);
        QVERIFY2(r.status == status, qPrintable(r.err));
        if (left.isEmpty())
            QCOMPARE(tableSnapshot(c), before);
        else
            QCOMPARE(clLeft(c), left);
    }

    // Runs shrink as operator 201 on a database without business data. It expects status 0 and the
    // done text on the error stream, not on standard output.
    void cliShrink()
    {
        TestDatabase db;
        KELMORA_REQUIRE_DB(db);
        operators(db.connection());
        const ClCli r = clCli(db, QStringLiteral("201"), QStringLiteral("boss"), {QStringLiteral("shrink")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.err.contains(DataClearing::shrinkDoneText()));
    }
};

// Builds a main function that runs TestClearing without a GUI application object.
QTEST_GUILESS_MAIN(TestClearing)
#include "tst_clearing.moc"
