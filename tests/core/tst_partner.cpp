// kelmora-test: pg
#include "app/messenger.h"
#include "masterdata/partnerservice.h"
#include "support/failtrigger.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSqlQuery>
#include <QtTest>

// Test functions for PartnerService: saving, editing and deleting partners, the delete question,
// and the SQL it builds for the list and picker filters. Kind 1 stands for clients and 0 for
// suppliers throughout, matching the seeded F_operFlag values and the wording deleteQuestion gives
// each kind.
class TestPartner : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so each case runs under
    // the admin session from TestSession.
    void init() { Session::current() = TestSession::admin(); }
    // Runs after each case and puts back a default-constructed Session, so no later test inherits
    // the admin.
    void cleanup() { Session::current() = Session(); }
    // Each name_data slot adds the columns and rows for the slot of the same name. Qt Test then
    // runs that slot once per row, and the slot reads the row's values with QFETCH.
    void saveRules_data();
    void saveRules();
    void openingBalanceOutOfRange();
    void saveFailureNamesTheReason();
    void editKeepsCodeAndWritesFields();
    void deleteLeavesDocuments();
    void deleteQuestionNamesKind();
    void listFilter_data();
    void listFilter();
    void pickerFilter_data();
    void pickerFilter();
    void leftListValues();

private:
    // Helpers shared by the database tests: seedPartners fills t_client with five known rows, and
    // codes runs generated SQL and returns each row as "code/name".
    static void seedPartners(TestDatabase& tdb);
    static QStringList codes(TestDatabase& tdb, const QString& sql, const SqlParams& p);
};

void TestPartner::seedPartners(TestDatabase& tdb)
{
    // Rows chosen for the filter and save cases. F_operFlag 1 marks the clients and 0 the supplier
    // S01, while the second K01 has a NULL kind and still lists among the suppliers. K03 has
    // F_UseFlag 1 and lists only when disabled partners are asked for; K02's NULL F_UseFlag lists
    // like 0. S01 existing only as a supplier lets saveRules show that a code taken by the other
    // kind is accepted. A failing QVERIFY here returns only from this helper.
    QVERIFY(tdb.connection().exec(QStringLiteral(
        "insert into t_client (F_Code, F_Name, F_type, F_empName, F_LinkMan, F_Address, F_Phone, F_Mem, F_UseFlag, "
        "F_operFlag) values "
        "('K01', '华联超市', '批发', '王', '张三', '杭州西湖', '0571-1', '', 0, 1), "
        "('K02', '联华便利', '零售', '李', '李四', '上海', '021-2', '老客户', NULL, 1), "
        "('K03', '停用客户', '零售', '王', '', '杭州', '0571-3', '', 1, 1), "
        "('S01', '联合食品厂', '原料', '王', '赵六', '宁波', '0574-9', '', 0, 0), "
        "('K01', '同号供应商', '原料', '李', '', '', '', '', 0, NULL)")));
}

QStringList TestPartner::codes(TestDatabase& tdb, const QString& sql, const SqlParams& p)
{
    QSqlQuery q(tdb.connection().db());
    // A failed query gives the single entry "<error>" rather than an empty list. It therefore
    // cannot pass for a case that expects no rows, such as the picker's literal wildcard.
    if (!tdb.dataModule().OpenQry(q, sql, p))
        return {QStringLiteral("<error>")};
    QStringList out;
    // Rows are kept in the order the generated SQL returns them, so every expected list also
    // checks the ordering; the suppliers, for instance, come as K01 before S01.
    while (q.next())
        out << q.value(QStringLiteral("F_Code")).toString() + QLatin1Char('/')
                + q.value(QStringLiteral("F_Name")).toString();
    return out;
}

void TestPartner::saveRules_data()
{
    // kind is passed to PartnerService::save and must come back as F_operFlag. message is the last
    // text the messenger showed, and is empty when the save succeeds.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    // A code of one blank counts as empty, so the code is trimmed before the emptiness check. The
    // same client-worded message comes for kind 0 with a null code.
    QTest::newRow("blank code") << 1 << QStringLiteral(" ") << QStringLiteral("n") << false
                                << QStringLiteral("当前客户编号不能为空！");
    QTest::newRow("blank code supplier") << 0 << QString() << QStringLiteral("n") << false
                                         << QStringLiteral("当前客户编号不能为空！");
    // " K01 " is refused after trimming, since K01 is already a client code.
    QTest::newRow("duplicate client") << 1 << QStringLiteral(" K01 ") << QStringLiteral("n") << false
                                      << QStringLiteral("客户编号重复，请重新输入！");
    QTest::newRow("duplicate supplier") << 0 << QStringLiteral("S01") << QStringLiteral("n") << false
                                        << QStringLiteral("供应商编号重复，请重新输入！");
    // S01 is taken only by a supplier, yet saving it as a client succeeds: duplicates are looked
    // for among partners of the same kind.
    QTest::newRow("supplier code as client") << 1 << QStringLiteral("S01") << QStringLiteral("n") << true << QString();
    QTest::newRow("blank name") << 1 << QStringLiteral("K09") << QStringLiteral("  ") << false
                                << QStringLiteral("当前客户名称不能为空！");
    // 51 characters is one over the 50 allowed, and the message states the limit.
    QTest::newRow("code too long") << 1 << QString(51, QLatin1Char('9')) << QStringLiteral("n") << false
                                   << QStringLiteral("编号太长，最多50个字符！");
    // The NUL between the two characters is refused and is named by its code point in the message.
    QTest::newRow("control character in the name")
        << 1 << QStringLiteral("K09") << QStringLiteral("甲") + QChar(0) + QStringLiteral("乙") << false
        << QStringLiteral("名称含有不允许的控制字符（U+0000）！");
    // A quote and a backslash in the code and name are saved as given; saveRules then reads the
    // name back unchanged.
    QTest::newRow("quotes kept") << 0 << QStringLiteral("S'02") << QStringLiteral("O'Brien \\ Co") << true << QString();
}

void TestPartner::saveRules()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // A fresh database for each row, so the row count check below always starts from the five
    // seeded rows.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    // Receives what PartnerService shows during save; lastText and lastKind are read after the
    // call.
    ScriptedMessenger msg;
    PartnerRecord p;
    p.code = code;
    p.name = name;
    QCOMPARE(PartnerService::save(p, kind), ok);
    QCOMPARE(msg.lastText(), message);
    const qint64 rows = tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_client"));
    // A refused save writes nothing and a successful one writes exactly one row: 5 or 6 in all.
    QCOMPARE(rows, qint64(ok ? 6 : 5));
    if (ok) {
        // save fills p.id with the new row's key. The stored name is the trimmed input, and
        // F_operFlag is the kind passed in.
        QCOMPARE(tdb.dataModule().GetSqlStr(
                     QStringLiteral("select F_Name from t_client where F_ID = :id"), {{QStringLiteral("id"), p.id}}),
            name.trimmed());
        QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select F_operFlag from t_client where F_ID = :id"),
                     {{QStringLiteral("id"), p.id}}),
            qint64(kind));
    }
}

void TestPartner::openingBalanceOutOfRange()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    ScriptedMessenger msg;
    PartnerRecord p;
    p.code = QStringLiteral("K09");
    p.name = QStringLiteral("新客户");
    p.begPrice = 1e15; // NUMERIC(19,4) on one backend, a float on the other: refused on both
    // Starts at NoField, so the check below proves that save set it; an out-of-range opening
    // balance is reported as OtherField.
    PartnerService::Field bad = PartnerService::NoField;
    QVERIFY(!PartnerService::save(p, PartnerService::Client, &bad));
    QCOMPARE(msg.lastText(), QStringLiteral("期初欠款超出允许范围，绝对值须小于1,000,000,000,000,000！"));
    // The refusal is shown as an error, not as information.
    QCOMPARE(msg.lastKind(), int(Messenger::Error));
    QCOMPARE(int(bad), int(PartnerService::OtherField));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_client")), qint64(5));
    // 999999999999999 has 15 integer digits, the most NUMERIC(19,4) holds (19 − 4), and is exact
    // in a double, so it is saved and read back equal. 1e15 needs 16 digits and was refused above.
    p.begPrice = 999999999999999.0;
    QVERIFY(PartnerService::save(p, PartnerService::Client, &bad));
    QCOMPARE(tdb.dataModule().GetSqlFloat(QStringLiteral("select F_BegPrice from t_client where F_Code = 'K09'")),
        999999999999999.0);
}

void TestPartner::saveFailureNamesTheReason()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    QString error;
    // A trigger on inserts into t_client makes the save reach the database and fail there; error
    // explains a failed install in the test output.
    QVERIFY2(FailTrigger::install(tdb.connection(), QStringLiteral("t_client"), QStringLiteral("INSERT"), &error),
        qPrintable(error));
    ScriptedMessenger msg;
    PartnerRecord p;
    p.code = QStringLiteral("K09");
    p.name = QStringLiteral("新客户");
    QVERIFY(!PartnerService::save(p, PartnerService::Client));
    // The message has a fixed first line and the database's own error text on the second. value()
    // gives an empty string instead of asserting when the message has only one line, so a missing
    // reason fails the check.
    const QStringList said = msg.lastText().split(QLatin1Char('\n'));
    QCOMPARE(said.value(0), QStringLiteral("保存失败，请检测数据库连接！"));
    QVERIFY2(said.value(1).contains(QStringLiteral("injected failure")), qPrintable(msg.lastText()));
    QCOMPARE(msg.lastKind(), int(Messenger::Error));
}

void TestPartner::editKeepsCodeAndWritesFields()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    ScriptedMessenger msg;
    QSqlQuery q(tdb.connection().db());
    // Loads K02 with all its columns so the edit goes through fromRecord like a stored partner.
    QVERIFY(tdb.dataModule().OpenQry(q, QStringLiteral("select * from t_client where F_Code = 'K02'")));
    QVERIFY(q.next());
    PartnerRecord p = PartnerRecord::fromRecord(q.record());
    QCOMPARE(p.name, QStringLiteral("联华便利"));
    QCOMPARE(p.mem, QStringLiteral("老客户"));
    p.code = QStringLiteral("K01"); // the code of a stored partner never changes
    // The name and link man are given with surrounding blanks to show which fields save trims.
    p.name = QStringLiteral(" 联华超市 ");
    p.linkMan = QStringLiteral(" 王五 ");
    p.begPrice = 120.5;
    p.useFlag = true;
    // The edit succeeds even though K01 is already a client code, and the row keeps K02 as its
    // code.
    QVERIFY(PartnerService::save(p, PartnerService::Client));
    QSqlQuery r(tdb.connection().db());
    QVERIFY(tdb.dataModule().OpenQry(
        r, QStringLiteral("select * from t_client where F_ID = :id"), {{QStringLiteral("id"), p.id}}));
    QVERIFY(r.next());
    const PartnerRecord back = PartnerRecord::fromRecord(r.record());
    QCOMPARE(back.code, QStringLiteral("K02"));
    // Only the name comes back trimmed.
    QCOMPARE(back.name, QStringLiteral("联华超市"));
    // The link man keeps its blanks; the opening balance and the use flag are written as set.
    QCOMPARE(back.linkMan, QStringLiteral(" 王五 "));
    QCOMPARE(back.begPrice, 120.5);
    QVERIFY(back.useFlag);
}

void TestPartner::deleteLeavesDocuments()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    // A document that names the client in F_Client, to show that deleting the partner leaves
    // documents alone.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotM (F_Code, F_Client) values ('XSD1', '华联超市')")));
    // F_operFlag = 1 picks the client K01, not the supplier row sharing its code.
    const qint64 id = tdb.dataModule().GetSqlInt(QStringLiteral("select F_ID from t_client where F_Code = 'K01' and "
                                                                "F_operFlag = 1"));
    QCOMPARE(PartnerService::remove(id), ServiceResult::Done);
    // The supplier K01 remains, so remove deletes by id rather than by code.
    QCOMPARE(
        tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_client where F_Code = 'K01'")), qint64(1));
    // The document still names the deleted client.
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Client from DepotM")), QStringLiteral("华联超市"));
}

void TestPartner::deleteQuestionNamesKind()
{
    // The question names the kind (client for 1, supplier for 0) with the partner's name in
    // quotation marks. No database is needed.
    QCOMPARE(PartnerService::deleteQuestion(1, QStringLiteral("甲")),
        QStringLiteral("真的要删除当前客户名称为：“甲”的资料吗？"));
    QCOMPARE(PartnerService::deleteQuestion(0, QStringLiteral("乙")),
        QStringLiteral("真的要删除当前供应商名称为：“乙”的资料吗？"));
}

void TestPartner::listFilter_data()
{
    // item picks the column searched for text: −1 none, 0 the code from its start, 1 the name
    // anywhere, 2 the link man, 3 the address, 4 the remarks. leftKind 0 filters on salesman and 1
    // on type, both exactly, and an empty leftValue filters nothing. disabled also lists partners
    // with F_UseFlag 1.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("leftKind");
    QTest::addColumn<QString>("leftValue");
    QTest::addColumn<QStringList>("expected");
    const QString k1 = QStringLiteral("K01/华联超市"), k2 = QStringLiteral("K02/联华便利"),
                  k3 = QStringLiteral("K03/停用客户"), s1 = QStringLiteral("S01/联合食品厂"),
                  s2 = QStringLiteral("K01/同号供应商");
    // K02's NULL use flag counts as enabled, and K03 is left out.
    QTest::newRow("clients") << 1 << -1 << QString() << false << 0 << QString() << QStringList {k1, k2};
    QTest::newRow("clients with disabled")
        << 1 << -1 << QString() << true << 0 << QString() << QStringList {k1, k2, k3};
    // Both suppliers are listed, including the one with a NULL F_operFlag, ordered by code.
    QTest::newRow("suppliers, null kind counts as 0")
        << 0 << -1 << QString() << false << 0 << QString() << QStringList {s2, s1};
    QTest::newRow("code from start") << 1 << 0 << QStringLiteral("K0") << true << 0 << QString()
                                     << QStringList {k1, k2, k3};
    // K01 and K02 both have the character in their names; K03 is disabled.
    QTest::newRow("name anywhere") << 1 << 1 << QStringLiteral("联") << false << 0 << QString() << QStringList {k1, k2};
    // Only K02's link man matches; the supplier whose salesman has this character is of the other
    // kind.
    QTest::newRow("linkman") << 1 << 2 << QStringLiteral("李") << false << 0 << QString() << QStringList {k2};
    QTest::newRow("address") << 1 << 3 << QStringLiteral("杭州") << true << 0 << QString() << QStringList {k1, k3};
    QTest::newRow("remarks") << 1 << 4 << QStringLiteral("老") << false << 0 << QString() << QStringList {k2};
    // K01 and K03 have salesman 王; S01 has it too but is a supplier.
    QTest::newRow("salesman exact") << 1 << -1 << QString() << true << 0 << QStringLiteral("王")
                                    << QStringList {k1, k3};
    // Type 零售 belongs to K02 and K03, and disabled is on, so K03 stays.
    QTest::newRow("type exact") << 1 << -1 << QString() << true << 1 << QStringLiteral("零售") << QStringList {k2, k3};
}

void TestPartner::listFilter()
{
    QFETCH(int, kind);
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(bool, disabled);
    QFETCH(int, leftKind);
    QFETCH(QString, leftValue);
    QFETCH(QStringList, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    SqlParams p;
    // listSql returns the SQL and appends its bound values to p, which codes then passes along
    // with it.
    const QString sql = PartnerService::listSql(kind, item, text, disabled, {leftKind, leftValue}, p);
    QCOMPARE(codes(tdb, sql, p), expected);
}

void TestPartner::pickerFilter_data()
{
    // The columns are the picker's boxes. Blank boxes are ignored, and there is no disabled
    // option, so K03 never lists.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("salesman");
    QTest::addColumn<QStringList>("expected");
    const QString k1 = QStringLiteral("K01/华联超市"), k2 = QStringLiteral("K02/联华便利"),
                  s1 = QStringLiteral("S01/联合食品厂"), s2 = QStringLiteral("K01/同号供应商");
    QTest::newRow("clients, never disabled")
        << 1 << QString() << QString() << QString() << QString() << QStringList {k1, k2};
    QTest::newRow("suppliers") << 0 << QString() << QString() << QString() << QString() << QStringList {s2, s1};
    // The code box matches anywhere in the code, unlike the list's code search from the start: 02
    // finds K02.
    QTest::newRow("code inside") << 1 << QStringLiteral("02") << QString() << QString() << QString()
                                 << QStringList {k2};
    // Both boxes apply together: K01 and K02 match the name, but only K01's phone contains 0571.
    QTest::newRow("name and phone") << 1 << QString() << QStringLiteral("联") << QStringLiteral("0571") << QString()
                                    << QStringList {k1};
    // Boxes holding only blanks count as empty after trimming.
    QTest::newRow("blank boxes ignored") << 1 << QStringLiteral("  ") << QStringLiteral(" ") << QString() << QString()
                                         << QStringList {k1, k2};
    // Among the suppliers only S01 has salesman 王; the other has 李.
    QTest::newRow("salesman") << 0 << QString() << QString() << QString() << QStringLiteral("王") << QStringList {s1};
    // No code contains an underscore. Passed on as a LIKE wildcard, it would match every non-empty
    // code.
    QTest::newRow("wildcard typed is literal")
        << 1 << QStringLiteral("_") << QString() << QString() << QString() << QStringList();
}

void TestPartner::pickerFilter()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, salesman);
    QFETCH(QStringList, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedPartners(tdb);
    SqlParams p;
    // The salesman box goes in as a Salesman left filter, and an empty value filters nothing.
    const QString sql = PartnerService::pickerSql(kind, code, name, phone, {PartnerLeftFilter::Salesman, salesman}, p);
    QCOMPARE(codes(tdb, sql, p), expected);
}

void TestPartner::leftListValues()
{
    // No partners are seeded here; the lists come from the database as TestDatabase(true) creates
    // it.
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    const QStringList clientTypes = PartnerService::leftValues(1, PartnerLeftFilter::Type);
    // Type lists are kept per kind: a supplier type is not offered for clients.
    QVERIFY(clientTypes.contains(QStringLiteral("批发客户")));
    QVERIFY(!clientTypes.contains(QStringLiteral("原料供应商")));
    QVERIFY(PartnerService::leftValues(0, PartnerLeftFilter::Type).contains(QStringLiteral("原料供应商")));
    const QStringList salesmen = PartnerService::leftValues(1, PartnerLeftFilter::Salesman);
    QVERIFY(!salesmen.isEmpty());
    // Comparing with the size of a set of the same values shows that no salesman is listed twice.
    QCOMPARE(salesmen.size(), QSet<QString>(salesmen.begin(), salesmen.end()).size());
}

QTEST_GUILESS_MAIN(TestPartner)
#include "tst_partner.moc"
