// kelmora-test: pg
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/operatorservice.h"
#include "app/password.h"
#include "app/session.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/transaction.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QSqlQuery>
#include <QtTest>
#include <future>
#include <thread>

namespace {
using Message = QPair<QString, int>;
using Op = OperatorService::Operator;

// Adds a role with its flag and one PartLimit row per right, the right stored as text; a failing
// QVERIFY here only returns from this helper, and the calling test keeps running.
void addRole(const QString& code, const QString& name, int flag, const QList<int>& rights)
{
    QVERIFY(dm().ExecSql(QStringLiteral("insert into PartList (F_Code, F_Name, F_Mem, F_Flag) values (:c, :n, '', :f)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("f"), flag}}));
    for (int r : rights)
        QVERIFY(dm().ExecSql(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values (:c, :r)"),
            {{QStringLiteral("c"), code}, {QStringLiteral("r"), QString::number(r)}}));
}

// Stores the password through SavePass, so the column holds that stored form, never the typed
// text; the flag columns and the depot text "'A'" are the values that loadNeverReturnsThePassword
// expects to read back.
void addOperator(const QString& code, const QString& name, const QString& password, const QString& part)
{
    QVERIFY(dm().ExecSql(
        QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, F_edit, "
                       "F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, F_ckFlag, F_depot) values "
                       "(:c, :n, :p, :part, 'old', 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, :dep)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("p"), SavePass(password)},
            {QStringLiteral("part"), part}, {QStringLiteral("dep"), QStringLiteral("'A'")}}));
}

// Every operator row as one text, to show that a refused save changed nothing.
QString operatorsDump()
{
    // All 18 selected columns joined with '|', one line per row in F_ID order, so two dumps are
    // equal only when no row or column has changed.
    QSqlQuery q(dm().db());
    if (!q.exec(QStringLiteral("select F_ID, F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, F_edit, "
                               "F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, F_ckFlag, F_depot "
                               "from OperList order by F_ID")))
        return QStringLiteral("error");
    QStringList rows;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < 18; ++i)
            cols << q.value(i).toString();
        rows << cols.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// Role rows first, then every role>right pair sorted by role and right, so a change in either
// table shows up in the text.
QString rolesDump()
{
    QSqlQuery q(dm().db());
    if (!q.exec(QStringLiteral("select F_Code, F_Name, F_Mem, F_Flag from PartList order by F_ID")))
        return QStringLiteral("error");
    QStringList rows;
    while (q.next())
        rows << QStringList {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join(QLatin1Char('|'));
    QSqlQuery r(dm().db());
    if (!r.exec(QStringLiteral("select F_PartCode, F_LmtCode from PartLimit order by F_PartCode, F_LmtCode")))
        return QStringLiteral("error");
    while (r.next())
        rows << r.value(0).toString() + QLatin1Char('>') + r.value(1).toString();
    return rows.join(QLatin1Char('\n'));
}

// Returns the stored form, which tests only compare for equality and never decode.
QString storedPassword(const QString& code)
{
    return dm().GetSqlStr(
        QStringLiteral("select F_PassWord from OperList where F_Code = :c"), {{QStringLiteral("c"), code}});
}

QString roleOf(const QString& code)
{
    return dm().GetSqlStr(
        QStringLiteral("select F_PartCode from OperList where F_Code = :c"), {{QStringLiteral("c"), code}});
}

// Only the value is bound; the table and column names are spliced into the SQL text, so callers
// pass fixed names.
qint64 countOf(const QString& table, const QString& column, const QString& value)
{
    return dm().GetSqlInt(
        QStringLiteral("select count(*) from %1 where %2 = :v").arg(table, column), {{QStringLiteral("v"), value}});
}

// Sets only the code, a fixed name and the role by its name; every other field keeps the Operator
// defaults.
Op newOperator(const QString& code, const QString& role)
{
    Op op;
    op.code = code;
    op.name = QStringLiteral("新人");
    op.roleName = role;
    return op;
}

// A session carrying only code 000; the delete calls accept it, while a session with code 101 is
// refused in deleteNeedsTheAdministrator.
Session adminSession()
{
    Session s;
    s.operCode = QStringLiteral("000");
    return s;
}
} // namespace

// Covers saving, loading and deleting operators and roles, changing passwords, and the quoted
// depot list, each on a freshly seeded database.
class TestOperators : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newOperatorIsStored();
    void badOperatorInput_data();
    void badOperatorInput();
    void editKeepsPasswordUnlessTyped_data();
    void editKeepsPasswordUnlessTyped();
    void loadNeverReturnsThePassword();
    void builtInIsNeverEditedOrDeleted();
    void editOfDeletedOperatorIsRefused();
    void concurrentNewOperatorsWithOneCode();
    void deleteOperator();
    void roleSaveAndRights();
    void badRoleInput_data();
    void badRoleInput();
    void roleSaveIsAllOrNothing();
    void deleteRoleClearsItsOperators();
    void deleteRoleIsAllOrNothing();
    void disabledRoleGrantsNothing();
    void deleteNeedsTheAdministrator();
    void changePassword_data();
    void changePassword();
    void builtInChangesOwnPassword();
    void depotTicksByExactName_data();
    void depotTicksByExactName();
    void depotListRoundTrips_data();
    void depotListRoundTrips();

private:
    // Created anew in init and dropped in cleanup, so no test sees rows that another test wrote.
    std::unique_ptr<TestDatabase> m_db;
};

// Seeds R1 (enabled, rights 203 and 301), R2 (flag 1, right 401), operator 101 in R1 with password
// Abc1, and exactly four depots in insertion order: A, B, AB, O'Neil.
void TestOperators::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    addRole(QStringLiteral("R1"), QStringLiteral("仓管员"), 0, {203, 301});
    addRole(QStringLiteral("R2"), QStringLiteral("停用角色"), 1, {401});
    addOperator(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("Abc1"), QStringLiteral("R1"));
    // Existing depots are removed first so that depotNames returns exactly these four.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from t_code where F_type = 'depot'")));
    for (const char* d : {"A", "B", "AB", "O'Neil"})
        QVERIFY(dm().ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'depot')"),
            {{QStringLiteral("n"), QString::fromUtf8(d)}}));
    // Clears the shared current session so that no test inherits a login from an earlier one.
    Session::current() = Session();
}

void TestOperators::cleanup()
{
    m_db.reset();
    // The current session is cleared again after the database is gone, so nothing carries over
    // into the next test.
    Session::current() = Session();
}

// Code, name, memo and depot text are all padded with blanks; the stored row must show them
// trimmed, while the quoting inside the depot text is kept.
void TestOperators::newOperatorIsStored()
{
    ScriptedMessenger messenger;
    Op op = newOperator(QStringLiteral("  105 "), QStringLiteral("仓管员"));
    op.name = QStringLiteral(" 李四 ");
    op.password = QStringLiteral("pw9");
    op.mem = QStringLiteral(" 夜班 ");
    op.rDel = false;
    op.rPrice = false;
    op.ckFlag = 1;
    op.depot = QStringLiteral(" 'A','O''Neil' ");
    // The save must also raise no message at all.
    QVERIFY(OperatorService::saveOperator(op));
    QCOMPARE(messenger.count(), 0);
    QSqlQuery q(dm().db());
    QVERIFY(q.exec(QStringLiteral("select F_Code, F_Name, F_PartCode, F_Mem, F_Flag, F_new, F_del, F_price, F_ckFlag, "
                                  "F_depot from OperList where F_Code = '105'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("105"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("李四"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("R1"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("夜班"));
    QCOMPARE(q.value(4).toInt(), 0);
    // rNew was left at its default and is stored as 1; rDel and rPrice were cleared and are stored
    // as 0.
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toInt(), 0);
    QCOMPARE(q.value(7).toInt(), 0);
    QCOMPARE(q.value(8).toInt(), 1);
    QCOMPARE(q.value(9).toString(), QStringLiteral("'A','O''Neil'"));
    QVERIFY(!q.next());
    // Logging in with the plain password proves that it was stored in a form that
    // LoginService::check accepts.
    QCOMPARE(LoginService::check(QStringLiteral("105"), QStringLiteral("pw9")), LoginService::Ok);
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("105"), s));
    // The session parses the stored text "'A','O''Neil'" into A and O'Neil, turning the doubled
    // quote back into one.
    QCOMPARE(s.permittedDepots, QStringList({QStringLiteral("A"), QStringLiteral("O'Neil")}));

    // The depot list is kept only with the restriction.
    Op open = newOperator(QStringLiteral("106"), QStringLiteral("仓管员"));
    open.depot = QStringLiteral("'A'");
    QVERIFY(OperatorService::saveOperator(open));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_depot from OperList where F_Code = '106'")), QString());
}

// Each row must yield exactly one message of kind 0 and mark one field; " 101" is a duplicate only
// after trimming, 000 counts as a taken code, " , " lists no depot, and a role name that is only a
// prefix of a real one is unknown.
void TestOperators::badOperatorInput_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("ckFlag");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<Message>("message");
    QTest::addColumn<int>("field");
    const QString role = QStringLiteral("仓管员");
    QTest::newRow("empty code") << "" << role << 0 << "" << Message(OperatorService::emptyCodeText(), 0)
                                << int(OperatorService::CodeField);
    QTest::newRow("blank code") << "   " << role << 0 << "" << Message(OperatorService::emptyCodeText(), 0)
                                << int(OperatorService::CodeField);
    QTest::newRow("empty role") << "105"
                                << " " << 0 << "" << Message(OperatorService::emptyRoleText(), 0)
                                << int(OperatorService::RoleField);
    QTest::newRow("duplicate code") << " 101" << role << 0 << "" << Message(OperatorService::duplicateCodeText(), 0)
                                    << int(OperatorService::CodeField);
    QTest::newRow("code of the administrator")
        << "000" << role << 0 << "" << Message(OperatorService::duplicateCodeText(), 0)
        << int(OperatorService::CodeField);
    QTest::newRow("restricted without depots")
        << "105" << role << 1 << "  " << Message(OperatorService::emptyDepotText(), 0)
        << int(OperatorService::DepotField);
    QTest::newRow("restricted, list of nothing")
        << "105" << role << 1 << " , " << Message(OperatorService::emptyDepotText(), 0)
        << int(OperatorService::DepotField);
    QTest::newRow("role name of no role")
        << "105"
        << "仓管" << 0 << "" << Message(OperatorService::unknownRoleText(), 0) << int(OperatorService::RoleField);
}

void TestOperators::badOperatorInput()
{
    QFETCH(QString, code);
    QFETCH(QString, role);
    QFETCH(int, ckFlag);
    QFETCH(QString, depot);
    QFETCH(Message, message);
    QFETCH(int, field);
    // Taken before the save so the dump can prove that a refused save wrote nothing.
    const QString before = operatorsDump();
    ScriptedMessenger messenger;
    Op op = newOperator(code, role);
    op.ckFlag = ckFlag;
    op.depot = depot;
    OperatorService::Field bad = OperatorService::NoField;
    // The save reports the offending field through the pointer argument.
    QVERIFY(!OperatorService::saveOperator(op, &bad));
    QCOMPARE(messenger.messages(), QList<Message>({message}));
    QCOMPARE(int(bad), field);
    QCOMPARE(operatorsDump(), before);

    // The same refusal when a stored operator is edited into it.
    if (code.trimmed() == QLatin1String("101") || code.trimmed() == QLatin1String("000"))
        return;
    Op stored;
    QCOMPARE(OperatorService::loadOperator(QStringLiteral("101"), stored), OperatorService::Loaded);
    // A non-blank code becomes 101 so the save edits the stored row; a blank code is kept so the
    // empty-code check must also fire for an edit.
    if (!code.trimmed().isEmpty())
        stored.code = QStringLiteral("101");
    else
        stored.code = code;
    stored.roleName = role;
    stored.ckFlag = ckFlag;
    stored.depot = depot;
    // The name is changed so that any save that got through would change the dump.
    stored.name = QStringLiteral("改名");
    // Clears the first save's message so that only the edit's message is compared.
    messenger.clear();
    QVERIFY(!OperatorService::saveOperator(stored, &bad));
    QCOMPARE(messenger.messages(), QList<Message>({message}));
    QCOMPARE(operatorsDump(), before);
}

// A password made only of blanks counts as not typed; a typed one is stored trimmed, so " Neu2 "
// logs in as Neu2.
void TestOperators::editKeepsPasswordUnlessTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("loginWith");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("empty box keeps it") << ""
                                        << "Abc1" << true;
    QTest::newRow("blanks keep it") << "   "
                                    << "Abc1" << true;
    QTest::newRow("typed replaces it") << " Neu2 "
                                       << "Neu2" << false;
}

void TestOperators::editKeepsPasswordUnlessTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, loginWith);
    QFETCH(bool, unchanged);
    const QString before = storedPassword(QStringLiteral("101"));
    ScriptedMessenger messenger;
    Op op;
    QCOMPARE(OperatorService::loadOperator(QStringLiteral("101"), op), OperatorService::Loaded);
    op.password = typed;
    op.name = QStringLiteral("张三丰");
    // After the first save the password box is cleared, as the editor holds it, and the same
    // operator is saved again.
    QVERIFY(OperatorService::saveOperator(op));
    // Saved twice: a second save must not hash the stored form again.
    op.password.clear();
    QVERIFY(OperatorService::saveOperator(op));
    QCOMPARE(messenger.count(), 0);
    // The stored form must equal the original exactly when nothing was typed.
    QCOMPARE(storedPassword(QStringLiteral("101")) == before, unchanged);
    QCOMPARE(LoginService::check(QStringLiteral("101"), loginWith), LoginService::Ok);
    QCOMPARE(LoginService::operatorName(QStringLiteral("101")), QStringLiteral("张三丰"));
}

// The loaded values mirror the row written by addOperator, except the password, which is always
// returned empty.
void TestOperators::loadNeverReturnsThePassword()
{
    Op op;
    QCOMPARE(OperatorService::loadOperator(QStringLiteral("101"), op), OperatorService::Loaded);
    QVERIFY(op.password.isEmpty());
    QCOMPARE(op.roleName, QStringLiteral("仓管员"));
    QCOMPARE(op.ckFlag, 1);
    QCOMPARE(op.depot, QStringLiteral("'A'"));
    QVERIFY(op.rNew && !op.rEdit && op.rDel && !op.rCheck && op.rSet && !op.rYGedit && op.rHPedit && !op.rKHedit
        && op.rPrice);
    Op none;
    // An unknown code loads as NotFound.
    QCOMPARE(OperatorService::loadOperator(QStringLiteral("999"), none), OperatorService::NotFound);
}

// Operator 000 can be loaded but neither saved nor deleted; each refusal raises its own kind-2
// message in call order, and both leave the table as it was.
void TestOperators::builtInIsNeverEditedOrDeleted()
{
    const QString before = operatorsDump();
    ScriptedMessenger messenger;
    Op admin;
    QCOMPARE(OperatorService::loadOperator(QStringLiteral("000"), admin), OperatorService::Loaded);
    admin.name = QStringLiteral("改");
    admin.roleName = QStringLiteral("仓管员");
    admin.rPrice = false;
    QVERIFY(!OperatorService::saveOperator(admin));
    QVERIFY(!OperatorService::deleteOperator(QStringLiteral("000"), adminSession()));
    QCOMPARE(messenger.messages(),
        QList<Message>(
            {Message(OperatorService::builtInEditText(), 2), Message(OperatorService::builtInDeleteText(), 2)}));
    QCOMPARE(operatorsDump(), before);
}

// The row is deleted behind the loaded copy; the save must refuse with operatorGoneText and must
// not insert the row again, which the zero count shows.
void TestOperators::editOfDeletedOperatorIsRefused()
{
    ScriptedMessenger messenger;
    Op op;
    QCOMPARE(OperatorService::loadOperator(QStringLiteral("101"), op), OperatorService::Loaded);
    // Another workstation deletes it while the editor is open.
    QVERIFY(dm().ExecSql(QStringLiteral("delete from OperList where F_Code = '101'")));
    op.name = QStringLiteral("张三丰");
    QVERIFY(!OperatorService::saveOperator(op));
    QCOMPARE(messenger.messages(), QList<Message>({Message(OperatorService::operatorGoneText(), 2)}));
    QCOMPARE(countOf(QStringLiteral("OperList"), QStringLiteral("F_Code"), QStringLiteral("101")), qint64(0));
}

// The other thread inserts 105 inside a serialized transaction and signals only after the insert,
// then holds the transaction open for 400 ms, so this save starts while the row is still
// uncommitted.
void TestOperators::concurrentNewOperatorsWithOneCode()
{
    // A second workstation adds 105 and holds its transaction a moment; this
    // save waits for it and must then see the code as taken.
    const ConnectionSettings settings = m_db->settings();
    std::promise<bool> locked;
    std::future<bool> lockedFuture = locked.get_future();
    // The promise is set exactly once on each path, including the one where the connection fails,
    // so lockedFuture.get never waits forever.
    std::thread other([&settings, &locked] {
        Connection c;
        if (!c.open(settings)) {
            locked.set_value(false);
            return;
        }
        {
            Transaction tx(c, Transaction::Serialized);
            const bool ok = tx.isActive()
                && c.exec(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode) values "
                                         "('105', 'other', '', 'R1')"));
            locked.set_value(ok);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (ok)
                tx.commit();
        }
        c.close();
    });
    const bool otherInTransaction = lockedFuture.get();
    ScriptedMessenger messenger;
    const bool saved = OperatorService::saveOperator(newOperator(QStringLiteral("105"), QStringLiteral("仓管员")));
    // Joined before any QVERIFY, because a failing check returns early, and destroying a thread
    // that is still joinable would end the process.
    other.join();
    QVERIFY(otherInTransaction);
    QVERIFY(!saved);
    QCOMPARE(messenger.messages(), QList<Message>({Message(OperatorService::duplicateCodeText(), 0)}));
    // Only one 105 row may exist, and its name shows that the other workstation's insert is the
    // one that was kept.
    QCOMPARE(countOf(QStringLiteral("OperList"), QStringLiteral("F_Code"), QStringLiteral("105")), qint64(1));
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_Name from OperList where F_Code = '105'")), QStringLiteral("other"));
}

// The administrator may delete an ordinary operator without a message; row 000 stays in place.
void TestOperators::deleteOperator()
{
    ScriptedMessenger messenger;
    QVERIFY(OperatorService::deleteOperator(QStringLiteral("101"), adminSession()));
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(countOf(QStringLiteral("OperList"), QStringLiteral("F_Code"), QStringLiteral("101")), qint64(0));
    QCOMPARE(countOf(QStringLiteral("OperList"), QStringLiteral("F_Code"), QStringLiteral("000")), qint64(1));
}

// Code, name and memo are trimmed, and the repeated right 601 is stored once, so the granted set
// is {203, 601}.
void TestOperators::roleSaveAndRights()
{
    ScriptedMessenger messenger;
    OperatorService::Role role;
    role.code = QStringLiteral(" R3 ");
    role.name = QStringLiteral(" 会计 ");
    role.mem = QStringLiteral(" 月末 ");
    role.rightCodes = {QStringLiteral("601"), QStringLiteral("203"), QStringLiteral("601")};
    QVERIFY(OperatorService::saveRole(role));
    QCOMPARE(dm().GetSqlStr(QStringLiteral("select F_Name from PartList where F_Code = 'R3'")), QStringLiteral("会计"));
    QCOMPARE(LoginService::grantedActions(QStringLiteral("R3")), QSet<int>({203, 601}));

    OperatorService::Role stored;
    QCOMPARE(OperatorService::loadRole(QStringLiteral("R3"), stored), OperatorService::Loaded);
    QCOMPARE(stored.mem, QStringLiteral("月末"));
    QCOMPARE(QSet<QString>(stored.rightCodes.cbegin(), stored.rightCodes.cend()),
        QSet<QString>({QStringLiteral("203"), QStringLiteral("601")}));
    // Editing replaces the rights and keeps the code, whatever the code box says.
    stored.code = QStringLiteral("R9");
    stored.rightCodes = {QStringLiteral("109")};
    stored.disabled = true;
    QVERIFY(OperatorService::saveRole(stored));
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(countOf(QStringLiteral("PartList"), QStringLiteral("F_Code"), QStringLiteral("R9")), qint64(0));
    QCOMPARE(countOf(QStringLiteral("PartLimit"), QStringLiteral("F_PartCode"), QStringLiteral("R3")), qint64(1));
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select F_Flag from PartList where F_Code = 'R3'")), qint64(1));
    QStringList offered;
    // A disabled role is left out of the names offered for operators, while enabled R1 is still
    // offered.
    QVERIFY(OperatorService::roleNames(offered));
    QVERIFY(!offered.contains(QStringLiteral("会计")));
    QVERIFY(offered.contains(QStringLiteral("仓管员")));
}

// "R1 " is a duplicate only after trimming; the name 停用角色 already belongs to R2, and an edit of R1
// may not take that name even with a leading blank.
void TestOperators::badRoleInput_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Message>("message");
    QTest::addColumn<int>("field");
    QTest::newRow("empty code") << false << " "
                                << "新角色" << Message(OperatorService::emptyRoleCodeText(), 0)
                                << int(OperatorService::CodeField);
    QTest::newRow("empty name") << false << "R5"
                                << "  " << Message(OperatorService::emptyRoleNameText(), 0)
                                << int(OperatorService::NameField);
    QTest::newRow("duplicate code") << false << "R1 "
                                    << "新角色" << Message(OperatorService::duplicateRoleCodeText(), 0)
                                    << int(OperatorService::CodeField);
    QTest::newRow("duplicate name") << false << "R5"
                                    << "停用角色" << Message(OperatorService::duplicateRoleNameText(), 0)
                                    << int(OperatorService::NameField);
    QTest::newRow("edit to another's name")
        << true << "R1"
        << " 停用角色" << Message(OperatorService::duplicateRoleNameText(), 0) << int(OperatorService::NameField);
}

void TestOperators::badRoleInput()
{
    QFETCH(bool, edit);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(Message, message);
    QFETCH(int, field);
    const QString before = rolesDump();
    ScriptedMessenger messenger;
    OperatorService::Role role;
    // Edit rows load the stored role first so that the save runs as an edit, not as a new role.
    if (edit)
        QCOMPARE(OperatorService::loadRole(code, role), OperatorService::Loaded);
    role.code = code;
    role.name = name;
    // Each row gets a right, so the refusals below come from the code or the name.
    role.rightCodes = {QStringLiteral("101")};
    OperatorService::Field bad = OperatorService::NoField;
    QVERIFY(!OperatorService::saveRole(role, &bad));
    QCOMPARE(messenger.messages(), QList<Message>({message}));
    QCOMPARE(int(bad), field);
    // Comparing the dump shows that a refused role save left both PartList and PartLimit
    // unchanged.
    QCOMPARE(rolesDump(), before);
}

// With PartLimit renamed away, writing rights fails for an edit and for a new role; each must then
// undo its role row too, so R1 keeps its name and rights and R7 never appears.
void TestOperators::roleSaveIsAllOrNothing()
{
    OperatorService::Role role;
    QCOMPARE(OperatorService::loadRole(QStringLiteral("R1"), role), OperatorService::Loaded);
    // The rights cannot be written: neither the role's new values nor the removal of its old rights may stay.
    QVERIFY(dm().ExecSql(QStringLiteral("alter table PartLimit rename to PartLimit_gone")));
    ScriptedMessenger messenger;
    role.name = QStringLiteral("改名");
    role.rightCodes = {QStringLiteral("101")};
    QVERIFY(!OperatorService::saveRole(role));
    OperatorService::Role fresh;
    fresh.code = QStringLiteral("R7");
    fresh.name = QStringLiteral("新");
    QVERIFY(!OperatorService::saveRole(fresh));
    // The fixed text, and under it what the database said: the table is gone.
    QCOMPARE(messenger.count(), 2);
    for (const Message& m : messenger.messages()) {
        QCOMPARE(m.second, 3);
        const QStringList said = m.first.split(QLatin1Char('\n'));
        QCOMPARE(said.value(0), OperatorService::saveFailText());
        QVERIFY2(said.value(1).contains(QStringLiteral("PartLimit"), Qt::CaseInsensitive), qPrintable(m.first));
    }
    QVERIFY(dm().ExecSql(QStringLiteral("alter table PartLimit_gone rename to PartLimit")));
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_Name from PartList where F_Code = 'R1'")), QStringLiteral("仓管员"));
    QCOMPARE(countOf(QStringLiteral("PartList"), QStringLiteral("F_Code"), QStringLiteral("R7")), qint64(0));
    QCOMPARE(LoginService::grantedActions(QStringLiteral("R1")), QSet<int>({203, 301}));
}

// Deleting R1 removes its row and rights and clears the role of operator 101; operator 000 keeps
// R1, and R2 is untouched.
void TestOperators::deleteRoleClearsItsOperators()
{
    ScriptedMessenger messenger;
    // The administrator's row keeps its role: it is never edited.
    QVERIFY(dm().ExecSql(QStringLiteral("update OperList set F_PartCode = 'R1' where F_Code = '000'")));
    QVERIFY(OperatorService::deleteRole(QStringLiteral("R1"), adminSession()));
    QCOMPARE(messenger.count(), 0);
    QCOMPARE(countOf(QStringLiteral("PartList"), QStringLiteral("F_Code"), QStringLiteral("R1")), qint64(0));
    QCOMPARE(countOf(QStringLiteral("PartLimit"), QStringLiteral("F_PartCode"), QStringLiteral("R1")), qint64(0));
    QCOMPARE(roleOf(QStringLiteral("101")), QString());
    QCOMPARE(roleOf(QStringLiteral("000")), QStringLiteral("R1"));
    QCOMPARE(countOf(QStringLiteral("PartList"), QStringLiteral("F_Code"), QStringLiteral("R2")), qint64(1));

    // A new role with the old code gives nothing to the former operators.
    OperatorService::Role again;
    again.code = QStringLiteral("R1");
    again.name = QStringLiteral("新仓管员");
    again.rightCodes = {QStringLiteral("105")};
    QVERIFY(OperatorService::saveRole(again));
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("101"), s));
    QVERIFY(!LoginService::sessionHasRight(s, 105));
    QVERIFY(LoginService::grantedActions(s.partCode).isEmpty());
}

// With OperList renamed away, clearing the operators fails, so the role delete must undo its other
// steps: R1, its rights and operator 101's role all stay.
void TestOperators::deleteRoleIsAllOrNothing()
{
    // Operators cannot be updated: the role and its rights must stay.
    QVERIFY(dm().ExecSql(QStringLiteral("alter table OperList rename to OperList_gone")));
    ScriptedMessenger messenger;
    QVERIFY(!OperatorService::deleteRole(QStringLiteral("R1"), adminSession()));
    QCOMPARE(messenger.lastKind(), int(Messenger::Error));
    QVERIFY(dm().ExecSql(QStringLiteral("alter table OperList_gone rename to OperList")));
    QCOMPARE(countOf(QStringLiteral("PartList"), QStringLiteral("F_Code"), QStringLiteral("R1")), qint64(1));
    QCOMPARE(LoginService::grantedActions(QStringLiteral("R1")), QSet<int>({203, 301}));
    QCOMPARE(roleOf(QStringLiteral("101")), QStringLiteral("R1"));
}

// R2 has flag 1 and grants none of its rights; saving R1 as disabled takes its rights away from a
// session loaded afterwards, and enabling it again restores them.
void TestOperators::disabledRoleGrantsNothing()
{
    QVERIFY(LoginService::hasRight(QStringLiteral("R1"), 203));
    QVERIFY(!LoginService::hasRight(QStringLiteral("R2"), 401));
    QVERIFY(LoginService::grantedActions(QStringLiteral("R2")).isEmpty());
    // Disabling a role through its editor takes its rights away at the next login.
    OperatorService::Role role;
    QCOMPARE(OperatorService::loadRole(QStringLiteral("R1"), role), OperatorService::Loaded);
    role.disabled = true;
    ScriptedMessenger messenger;
    QVERIFY(OperatorService::saveRole(role));
    Session s;
    QVERIFY(LoginService::loadSession(QStringLiteral("101"), s));
    QVERIFY(!LoginService::sessionHasRight(s, 203));
    QVERIFY(LoginService::grantedActions(s.partCode).isEmpty());
    // Enabled again, the role grants its rights again.
    role.disabled = false;
    QVERIFY(OperatorService::saveRole(role));
    QVERIFY(LoginService::hasRight(QStringLiteral("R1"), 203));
    QCOMPARE(LoginService::grantedActions(QStringLiteral("R1")), QSet<int>({203, 301}));
    // The administrator keeps everything.
    QVERIFY(LoginService::sessionHasRight(adminSession(), 203));
}

// A session with code 101 may delete neither an operator nor a role; each attempt raises
// adminOnlyText with kind 2, and neither table changes.
void TestOperators::deleteNeedsTheAdministrator()
{
    const QString operators = operatorsDump();
    const QString roles = rolesDump();
    ScriptedMessenger messenger;
    Session clerk;
    clerk.operCode = QStringLiteral("101");
    QVERIFY(!OperatorService::deleteOperator(QStringLiteral("101"), clerk));
    QVERIFY(!OperatorService::deleteRole(QStringLiteral("R1"), clerk));
    QCOMPARE(messenger.messages(),
        QList<Message>({Message(OperatorService::adminOnlyText(), 2), Message(OperatorService::adminOnlyText(), 2)}));
    QCOMPARE(operatorsDump(), operators);
    QCOMPARE(rolesDump(), roles);
}

// The old password is compared case by case, since "abc1" fails; the new one and its repetition
// are compared trimmed and stored trimmed; an empty new password is allowed; loginWith is the
// password that must work afterwards.
void TestOperators::changePassword_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<int>("result");
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("loginWith"); // the password that logs in afterwards
    const QString old = QStringLiteral("Abc1");
    QTest::newRow("changed") << "101"
                             << "Abc1"
                             << "Xyz9"
                             << "Xyz9" << int(OperatorService::PasswordChanged)
                             << Message(OperatorService::passwordChangedText(), 0) << "Xyz9";
    QTest::newRow("repetition compared trimmed") << "101"
                                                 << "Abc1"
                                                 << " Xyz9"
                                                 << "Xyz9  " << int(OperatorService::PasswordChanged)
                                                 << Message(OperatorService::passwordChangedText(), 0) << "Xyz9";
    QTest::newRow("wrong old password") << "101"
                                        << "abc1"
                                        << "Xyz9"
                                        << "Xyz9" << int(OperatorService::WrongOldPassword)
                                        << Message(OperatorService::wrongOldPasswordText(), 2) << old;
    QTest::newRow("repetition differs") << "101"
                                        << "Abc1"
                                        << "Xyz9"
                                        << "Xyz8" << int(OperatorService::NewPasswordsDiffer)
                                        << Message(OperatorService::newPasswordsDifferText(), 0) << old;
    QTest::newRow("to the empty password")
        << "101"
        << "Abc1"
        << ""
        << "" << int(OperatorService::PasswordChanged) << Message(OperatorService::passwordChangedText(), 0) << "";
    QTest::newRow("no such operator") << "999"
                                      << ""
                                      << "a"
                                      << "a" << int(OperatorService::NoOperator)
                                      << Message(OperatorService::noOperatorText(), 2) << QString();
}

void TestOperators::changePassword()
{
    QFETCH(QString, code);
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, repeated);
    QFETCH(int, result);
    QFETCH(Message, message);
    QFETCH(QString, loginWith);
    const QString before = operatorsDump();
    ScriptedMessenger messenger;
    // Every outcome, success included, raises exactly one message.
    QCOMPARE(int(OperatorService::changePassword(code, oldPass, newPass, repeated)), result);
    QCOMPARE(messenger.messages(), QList<Message>({message}));
    // Only failed changes must leave the operator table unchanged.
    if (result != OperatorService::PasswordChanged)
        QCOMPARE(operatorsDump(), before);
    // The login check is made only for 101, the one operator that exists among these rows.
    if (code == QLatin1String("101"))
        QCOMPARE(LoginService::check(code, loginWith), LoginService::Ok);
}

// The administrator starts with an empty password here, so the empty text is its old password;
// after the change, an empty login is refused.
void TestOperators::builtInChangesOwnPassword()
{
    QVERIFY(LoginService::adminPasswordEmpty());
    ScriptedMessenger messenger;
    QCOMPARE(OperatorService::changePassword(
                 QStringLiteral("000"), QString(), QStringLiteral("root!"), QStringLiteral("root!")),
        OperatorService::PasswordChanged);
    QVERIFY(!LoginService::adminPasswordEmpty());
    QCOMPARE(LoginService::check(QStringLiteral("000"), QString()), LoginService::WrongPassword);
    QCOMPARE(LoginService::check(QStringLiteral("000"), QStringLiteral("root!")), LoginService::Ok);
}

// The flags follow the order of depotNames; names match whole, so 'AB' ticks neither A nor B,
// blanks between items are ignored, and a name with no depot ticks nothing.
void TestOperators::depotTicksByExactName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<bool>>("ticks"); // of A, B, AB, O'Neil
    QTest::newRow("AB alone") << "'AB'" << QList<bool>({false, false, true, false});
    QTest::newRow("A and B") << "'A','B'" << QList<bool>({true, true, false, false});
    QTest::newRow("quote in a name") << "'O''Neil'" << QList<bool>({false, false, false, true});
    QTest::newRow("blanks between") << " 'B' , 'AB' " << QList<bool>({false, true, true, false});
    QTest::newRow("nothing") << "" << QList<bool>({false, false, false, false});
    QTest::newRow("depot no longer there") << "'C'" << QList<bool>({false, false, false, false});
}

void TestOperators::depotTicksByExactName()
{
    QFETCH(QString, stored);
    QFETCH(QList<bool>, ticks);
    QStringList names;
    // depotNames returns the four seeded depots in the order they were inserted.
    QVERIFY(OperatorService::depotNames(names));
    QCOMPARE(
        names, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB"), QStringLiteral("O'Neil")}));
    QCOMPARE(OperatorService::depotTicks(names, stored), ticks);
}

// depotList puts each name in single quotes, doubles any quote inside it, and joins them with
// commas and no blanks; commas and blanks inside a name are kept, a repeated name is written once,
// and no names give the empty text.
void TestOperators::depotListRoundTrips_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("stored");
    QTest::newRow("two") << QStringList({QStringLiteral("A"), QStringLiteral("B")}) << "'A','B'";
    QTest::newRow("none") << QStringList() << "";
    QTest::newRow("quote") << QStringList({QStringLiteral("O'Neil")}) << "'O''Neil'";
    QTest::newRow("comma and blanks") << QStringList({QStringLiteral(" 北, 库 "), QStringLiteral("南库")})
                                      << "' 北, 库 ','南库'";
    QTest::newRow("each once") << QStringList({QStringLiteral("A"), QStringLiteral("A")}) << "'A'";
}

void TestOperators::depotListRoundTrips()
{
    QFETCH(QStringList, names);
    QFETCH(QString, stored);
    QCOMPARE(OperatorService::depotList(names), stored);
    // The expected parse is the input with repeats dropped in first-seen order, so parseDepotList
    // must undo depotList exactly, including commas inside quotes.
    QStringList once;
    for (const QString& n : names)
        if (!once.contains(n))
            once << n;
    QCOMPARE(Session::parseDepotList(stored), once);
}

QTEST_GUILESS_MAIN(TestOperators)
#include "tst_operators.moc"
