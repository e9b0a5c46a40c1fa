// kelmora-test: pg
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// An operator row; rights given as "new,edit,..." letters are not worth it: all or none.
void addOperator(const QString& code, const QString& name, const QString& password, const QString& part, int flag = 0,
    bool rights = true, int ckFlag = 0, const QString& depots = QString())
{
    // The single value r is bound to all nine right columns from F_new to F_price, so a new row
    // has every right or none; a test that wants a mix updates one column afterwards, as
    // operatorSessionFromRow does with F_edit.
    const int r = rights ? 1 : 0;
    // The password column gets SavePass(password), not the plain text, so check() is tested
    // against what the save routine writes. QVERIFY in this void helper returns only from the
    // helper, so a failed insert marks the test failed but the caller goes on.
    QVERIFY(dm().ExecSql(
        QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, F_edit, "
                       "F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, F_ckFlag, F_depot) values "
                       "(:c, :n, :p, :part, '', :flag, :r, :r, :r, :r, :r, :r, :r, :r, :r, :ck, :dep)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("p"), SavePass(password)},
            {QStringLiteral("part"), part}, {QStringLiteral("flag"), flag}, {QStringLiteral("r"), r},
            {QStringLiteral("ck"), ckFlag}, {QStringLiteral("dep"), depots}}));
}
} // namespace

// Tests LoginService against the database TestDatabase provides: password checks, loading a
// Session for the admin code "000" and for OperList rows, role rights held in PartLimit, and the
// depot filter clauses a session builds with bound values.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void check_data();
    void check();
    void adminSessionHasEveryRight();
    void operatorSessionFromRow();
    void failedLoadLeavesSessionUntouched_data();
    void failedLoadLeavesSessionUntouched();
    void nextOperatorInheritsNothing();
    void companyTitle_data();
    void companyTitle();
    void userFieldCaptions();
    void rolesRights();
    void depotClausesAreBoundLists_data();
    void depotClausesAreBoundLists();

private:
    // Created in init and reset in cleanup, so each test function gets its own TestDatabase
    // holding the three operators init adds.
    std::unique_ptr<TestDatabase> m_db;
};

void TestLogin::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    // 101 is enabled with password Abc1, 102 has flag 1, which check() reports as Disabled, and
    // 103 has an empty password; the check_data rows depend on these three.
    addOperator(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("Abc1"), QStringLiteral("R1"));
    addOperator(QStringLiteral("102"), QStringLiteral("李四"), QStringLiteral("pw"), QStringLiteral("R1"), 1);
    addOperator(QStringLiteral("103"), QStringLiteral("王五"), QString(), QStringLiteral("R1"));
    // Cleared here and again in cleanup, so no test sees a session that another test left in
    // Session::current().
    Session::current() = Session();
}

void TestLogin::cleanup()
{
    m_db.reset();
    Session::current() = Session();
}

void TestLogin::check_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("expected");
    // Code and password are both trimmed before comparison (" 101 " with "  Abc1 " succeeds), but
    // letter case counts. Admin "000" gets Ok only when the password is empty or blank.
    QTest::newRow("empty code") << ""
                                << "x" << int(LoginService::EmptyCode);
    QTest::newRow("blank code") << "   "
                                << "" << int(LoginService::EmptyCode);
    QTest::newRow("unknown code") << "999"
                                  << "" << int(LoginService::UnknownCode);
    QTest::newRow("admin, empty password") << "000"
                                           << "" << int(LoginService::Ok);
    QTest::newRow("admin, blanks only") << "000"
                                        << "   " << int(LoginService::Ok);
    QTest::newRow("admin, some password") << "000"
                                          << "x" << int(LoginService::WrongPassword);
    QTest::newRow("right password") << "101"
                                    << "Abc1" << int(LoginService::Ok);
    QTest::newRow("password trimmed") << "101"
                                      << "  Abc1 " << int(LoginService::Ok);
    QTest::newRow("code trimmed") << " 101 "
                                  << "Abc1" << int(LoginService::Ok);
    QTest::newRow("letter case counts") << "101"
                                        << "abc1" << int(LoginService::WrongPassword);
    QTest::newRow("wrong password") << "101"
                                    << "Abc" << int(LoginService::WrongPassword);
    QTest::newRow("empty password, one stored") << "101"
                                                << "" << int(LoginService::WrongPassword);
    QTest::newRow("operator with empty password") << "103"
                                                  << "" << int(LoginService::Ok);
    // 102 was added with flag 1, so even the right password gives Disabled, not Ok.
    QTest::newRow("disabled, right password") << "102"
                                              << "pw" << int(LoginService::Disabled);
    // A wrong password says nothing about the disabled mark.
    QTest::newRow("disabled, wrong password") << "102"
                                              << "nope" << int(LoginService::WrongPassword);
}

void TestLogin::check()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(int, expected);
    // Built before the call and counted after it: check() must raise no message for any row, not
    // even an unknown code or a wrong password, because the result code alone reports them.
    ScriptedMessenger messenger;
    QCOMPARE(int(LoginService::check(code, password)), expected);
    QCOMPARE(messenger.count(), 0);
}

void TestLogin::adminSessionHasEveryRight()
{
    Session s;
    // The admin session has all nine rights, ckFlag 0, an empty depot clause with no parameters
    // and a null template suffix.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), s));
    QCOMPARE(s.operCode, QStringLiteral("000"));
    QCOMPARE(s.operName, QStringLiteral("系统管理员"));
    QCOMPARE(s.partCode, QStringLiteral("000"));
    QVERIFY(s.rNew && s.rEdit && s.rDel && s.rCheck && s.rSet && s.rYGedit && s.rHPedit && s.rKHedit && s.rPrice);
    QCOMPARE(s.ckFlag, 0);
    QVERIFY(s.documentDepotClause().isEmpty());
    QVERIFY(s.depotParams().isEmpty());
    QCOMPARE(s.templateSuffix(), QString());
    // Whatever the PartLimit table says.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from PartLimit")));
    // With PartLimit emptied, sessionHasRight still grants action 703 to the admin, so admin
    // rights do not come from that table.
    QVERIFY(LoginService::sessionHasRight(s, 703));
}

void TestLogin::operatorSessionFromRow()
{
    // rights=false, ckFlag 1 and depots written as a quoted list with a doubled quote; loadSession
    // must unquote it into 主仓库 and O'Neil.
    addOperator(QStringLiteral("201"), QStringLiteral("赵六"), QStringLiteral("p"), QStringLiteral("R2"), 0, false, 1,
        QStringLiteral("'主仓库','O''Neil'"));
    // Gives a mixed row: after this, rEdit is true while rNew and rPrice stay false.
    QVERIFY(dm().ExecSql(QStringLiteral("update OperList set F_edit = 1 where F_Code = '201'")));
    Session s;
    // The code is passed with blanks around it; the session still stores "201".
    QVERIFY(LoginService::loadSession(QStringLiteral(" 201 "), s));
    QCOMPARE(s.operCode, QStringLiteral("201"));
    QCOMPARE(s.operName, QStringLiteral("赵六"));
    QCOMPARE(s.partCode, QStringLiteral("R2"));
    QVERIFY(!s.rNew);
    QVERIFY(s.rEdit);
    QVERIFY(!s.rPrice);
    // With ckFlag 1 this operator's suffix is "1"; the admin session above, with ckFlag 0, had a
    // null one.
    QCOMPARE(s.templateSuffix(), QStringLiteral("1"));
    QCOMPARE(s.ckFlag, 1);
    QCOMPARE(s.permittedDepots, QStringList({QStringLiteral("主仓库"), QStringLiteral("O'Neil")}));
    QVERIFY(!s.isAdmin());
}

void TestLogin::failedLoadLeavesSessionUntouched_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("breakage"); // statement run before the load; empty: none
    // The operator vanished between the password check and the load.
    QTest::newRow("row missing") << "404"
                                 << "";
    // Each breakage makes one of the reads loadSession does fail: dropping F_price breaks the
    // rights read, SysInfo the company title and KeyValue the field captions.
    QTest::newRow("rights unreadable") << "101"
                                       << "alter table OperList drop column F_price";
    QTest::newRow("company unreadable") << "101"
                                        << "drop table SysInfo";
    QTest::newRow("captions unreadable") << "101"
                                         << "drop table KeyValue";
}

void TestLogin::failedLoadLeavesSessionUntouched()
{
    QFETCH(QString, code);
    QFETCH(QString, breakage);
    // Sets a known company before the first load, so companyTitle can be compared after the failed
    // one.
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_Code = :c, F_Phone = ''"),
        {{QStringLiteral("c"), QStringLiteral("杭州商贸")}}));
    Session s;
    // s is first filled by a load that succeeds; the breakage runs only after it, so this load is
    // never affected.
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), s));
    if (!breakage.isEmpty())
        QVERIFY(dm().ExecSql(breakage));
    ScriptedMessenger messenger;
    // The failing load must return false and write nothing into s, not even the fields it read
    // before the failing query.
    QVERIFY(!LoginService::loadSession(code, s));
    // Nothing of the new operator, everything of the previous one.
    QCOMPARE(s.operCode, QStringLiteral("000"));
    QCOMPARE(s.operName, QStringLiteral("系统管理员"));
    QCOMPARE(s.partCode, QStringLiteral("000"));
    QVERIFY(s.rNew && s.rPrice);
    QCOMPARE(s.companyTitle, QStringLiteral("杭州商贸"));
    // A query that failed said so; a missing row is no database error.
    QCOMPARE(messenger.count(), breakage.isEmpty() ? 0 : 1);
}

void TestLogin::nextOperatorInheritsNothing()
{
    addOperator(QStringLiteral("201"), QStringLiteral("赵六"), QStringLiteral("p"), QStringLiteral("R2"), 0, true, 1,
        QStringLiteral("'主仓库'"));
    // KeyValue F_ID 1 maps to zfCaptions[0]; it is set and shown for the first login only.
    QVERIFY(dm().ExecSql(QStringLiteral("update KeyValue set F_Value = :v, F_Flag = 1 where F_ID = 1"),
        {{QStringLiteral("v"), QStringLiteral("产地")}}));
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("201"), s));
    QCOMPARE(s.permittedDepots, QStringList({QStringLiteral("主仓库")}));
    // The captions change between the two logins: the second session reads them anew.
    QVERIFY(dm().ExecSql(QStringLiteral("update KeyValue set F_Value = '', F_Flag = 0 where F_ID = 1")));
    // Loads 101 into the same Session that held 201: ckFlag, depot text, permitted depots, the
    // depot clause and caption 0 must all come back empty, not carried over.
    QVERIFY(LoginService::loadSession(QStringLiteral("101"), s));
    QCOMPARE(s.operCode, QStringLiteral("101"));
    QCOMPARE(s.ckFlag, 0);
    QVERIFY(s.depotListText.isEmpty());
    QVERIFY(s.permittedDepots.isEmpty());
    QVERIFY(s.documentDepotClause().isEmpty());
    QVERIFY(s.zfCaptions[0].isEmpty());
    QVERIFY(!s.zfShown[0]);
}

void TestLogin::companyTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("title");
    // With a phone the title is the name followed by the phone in parentheses; with an empty phone
    // it is the name alone.
    QTest::newRow("with telephone") << "杭州商贸"
                                    << "0571-1234"
                                    << "杭州商贸(0571-1234)";
    QTest::newRow("without telephone") << "杭州商贸"
                                       << ""
                                       << "杭州商贸";
}

void TestLogin::companyTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, title);
    QVERIFY(dm().ExecSql(QStringLiteral("update SysInfo set F_Code = :c, F_Phone = :p"),
        {{QStringLiteral("c"), name}, {QStringLiteral("p"), phone}}));
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("101"), s));
    QCOMPARE(s.companyTitle, title);
}

void TestLogin::userFieldCaptions()
{
    // F_ID n maps to index n-1: F_ID 2 fills zfCaptions[1] and F_ID 11 fills zfCaptions[10].
    // F_Flag 1 sets zfShown, and index 0, left untouched, stays hidden.
    QVERIFY(dm().ExecSql(QStringLiteral("update KeyValue set F_Value = :v, F_Flag = 1 where F_ID = 2"),
        {{QStringLiteral("v"), QStringLiteral("产地")}}));
    QVERIFY(dm().ExecSql(QStringLiteral("update KeyValue set F_Value = :v, F_Flag = 1 where F_ID = 11"),
        {{QStringLiteral("v"), QStringLiteral("保质期")}}));
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("101"), s));
    QCOMPARE(s.zfCaptions[1], QStringLiteral("产地"));
    QVERIFY(s.zfShown[1]);
    QVERIFY(!s.zfShown[0]);
    QCOMPARE(s.zfCaptions[10], QStringLiteral("保质期"));
    QVERIFY(s.zfShown[10]);
}

void TestLogin::rolesRights()
{
    // Role R1 gets actions 203, 301 and 710; R9 has no PartLimit rows at all.
    for (const char* code : {"203", "301", "710"})
        QVERIFY(dm().ExecSql(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', :c)"),
            {{QStringLiteral("c"), QString::fromLatin1(code)}}));
    QVERIFY(LoginService::hasRight(QStringLiteral("R1"), 203));
    QVERIFY(!LoginService::hasRight(QStringLiteral("R1"), 204));
    QVERIFY(!LoginService::hasRight(QStringLiteral("R9"), 203));
    bool ok = false;
    QCOMPARE(LoginService::grantedActions(QStringLiteral("R1"), &ok), QSet<int>({203, 301, 710}));
    QVERIFY(ok);
    QVERIFY(LoginService::grantedActions(QStringLiteral("R9"), &ok).isEmpty());
    // An unknown role yields an empty set with ok still true: an empty result is not a failed
    // query.
    QVERIFY(ok);
    // A role code that would break a pasted statement is only a value.
    QVERIFY(LoginService::grantedActions(QStringLiteral("R1' or '1'='1"), &ok).isEmpty());
    // ok stays true because the quoted text is bound as a value: the query runs and simply matches
    // no role.
    QVERIFY(ok);
}

void TestLogin::depotClausesAreBoundLists_data()
{
    QTest::addColumn<int>("ckFlag");
    QTest::addColumn<QString>("depots");
    QTest::addColumn<QStringList>("seen");
    // Four documents, one with no depot. The empty name appears in every expected list, so
    // documents without a depot pass every filter.
    const QStringList all = {QString(), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("O'Neil")};
    // ckFlag 0 ignores the depot list, so all four documents are seen.
    QTest::newRow("not restricted") << 0 << "'A'" << all;
    QTest::newRow("restricted to A") << 1 << "'A'" << QStringList({QString(), QStringLiteral("A")});
    QTest::newRow("quote in a name") << 1 << "'A','O''Neil'"
                                     << QStringList({QString(), QStringLiteral("A"), QStringLiteral("O'Neil")});
    // An empty permitted list would have made "in ()" fail; it matches no depot instead.
    QTest::newRow("restricted, empty list") << 1 << "" << QStringList({QString()});
}

void TestLogin::depotClausesAreBoundLists()
{
    QFETCH(int, ckFlag);
    QFETCH(QString, depots);
    QFETCH(QStringList, seen);
    // Numbers the documents CGD1 to CGD4 in insertion order.
    int n = 0;
    for (const QString& depot : {QString(), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("O'Neil")})
        QVERIFY(dm().ExecSql(
            QStringLiteral("insert into DepotM (F_Code, F_Depot, F_Flag, F_OperFlag) values (:c, :d, 1, 1)"),
            {{QStringLiteral("c"), QStringLiteral("CGD%1").arg(++n)}, {QStringLiteral("d"), depot}}));
    addOperator(
        QStringLiteral("301"), QStringLiteral("仓管"), QString(), QStringLiteral("R1"), 0, true, ckFlag, depots);
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("301"), s));
    ScriptedMessenger messenger;
    QSqlQuery q(dm().db());
    // The clause is pasted between the where condition and order by, and depot names reach the
    // query only through depotParams, so O'Neil needs no quoting in the text.
    QVERIFY(dm().OpenQry(q,
        QStringLiteral("select COALESCE(F_Depot, '') from DepotM where (1=1) ") + s.documentDepotClause()
            + QStringLiteral("order by F_Code"),
        s.depotParams()));
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    // Both lists are sorted before comparing, so the database's row order does not matter.
    got.sort();
    QStringList want = seen;
    want.sort();
    QCOMPARE(got, want);
    // No message means the query opened without error, including the empty-list case, where an "in
    // ()" clause would have failed.
    QCOMPARE(messenger.count(), 0);
    QSqlQuery m(dm().db());
    // headerDepotClause is written for the alias m; it must count the same rows the document
    // clause returned, e.g. 2 when the operator is restricted to A (the empty depot and A).
    QVERIFY(dm().OpenQry(
        m, QStringLiteral("select count(*) from DepotM m where (1=1) ") + s.headerDepotClause(), s.depotParams()));
    QVERIFY(m.next());
    QCOMPARE(m.value(0).toInt(), int(seen.size()));
}

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
