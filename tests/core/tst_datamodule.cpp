// kelmora-test: pg
#include "app/messenger.h"
#include "data/datamodule.h"
#include "data/transaction.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

// Each test gets a fresh TestDatabase and ScriptedMessenger from init. Most tests check
// m_msg->count() to show whether the data layer put up a message.
class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void execAndLookups();
    void nullAndEmptyResults_data();
    void nullAndEmptyResults();
    void failuresShowTheirMessage_data();
    void failuresShowTheirMessage();
    void quoteInValueNowWorks();
    void deleteService();
    void openQuery();
    void listFilling();
    void listFillingKeepsItemsOnFailure();
    void boundListRestrictsDepots();
    void transactionRollsBackOnFailure();
    void nestedTransactionFailureFailsOuter();
    void lockedTransactionsExcludeEachOther_data();
    void lockedTransactionsExcludeEachOther();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void TestDataModule::init()
{
    m_msg = std::make_unique<ScriptedMessenger>();
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
}

void TestDataModule::cleanup()
{
    // Resources are released in the reverse of the order init created them.
    m_db.reset();
    m_msg.reset();
}

void TestDataModule::execAndLookups()
{
    DataModule& d = dm();
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'depot')"),
        {{QStringLiteral("n"), QStringLiteral("二号仓")}}));
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_Name from t_code where F_type = 'depot' and F_Name = :n"),
                 {{QStringLiteral("n"), QStringLiteral("二号仓")}}),
        QStringLiteral("二号仓"));
    // The count is 2 rather than 1 because the table already holds one depot row; listFilling
    // shows that row first.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_code where F_type = :t"),
                 {{QStringLiteral("t"), QStringLiteral("depot")}}),
        qint64(2));
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount) values ('a', 'g', 2.5)")));
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount) values ('a', 'g', 1.25)")));
    // 2.5 + 1.25 = 3.75 is exact in binary floating point, so comparing the double directly is
    // dependable.
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select sum(F_Amount) from t_begDept where F_GoodCode = :g"),
                 {{QStringLiteral("g"), QStringLiteral("g")}}),
        3.75);
    QCOMPARE(m_msg->count(), 0);
}

void TestDataModule::nullAndEmptyResults_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("no row") << "select F_Name from t_code where F_type = 'nothing'";
    QTest::newRow("null first value") << "select NULL";
    QTest::newRow("null sum") << "select sum(F_Amount) from t_begDept where F_GoodCode = 'none'";
}

void TestDataModule::nullAndEmptyResults()
{
    // No row, a NULL first column and a sum over no rows must all give an empty string, 0.0 and 0,
    // and none of them may show a message.
    QFETCH(QString, sql);
    QCOMPARE(dm().GetSqlStr(sql), QString());
    QCOMPARE(dm().GetSqlFloat(sql), 0.0);
    QCOMPARE(dm().GetSqlInt(sql), qint64(0));
    QCOMPARE(m_msg->count(), 0);
}

void TestDataModule::failuresShowTheirMessage_data()
{
    // service picks the call made in the switch below: 0 ExecSql, 1 GetSqlStr, 2 GetSqlFloat, 3
    // GetSqlInt, 4 OpenQry, 5 FillList, 6 DelRecord.
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("message");
    const QString exec = QStringLiteral("操作失败，请检查数据连接... ");
    QTest::newRow("execute") << 0 << exec;
    QTest::newRow("text") << 1 << exec;
    QTest::newRow("number") << 2 << exec;
    QTest::newRow("integer") << 3 << exec;
    // Opening and deleting have their own fixed texts, and every other call shares the first one.
    QTest::newRow("open") << 4 << QStringLiteral("打开操作失败，请检查数据连接... ");
    QTest::newRow("list") << 5 << exec;
    QTest::newRow("delete") << 6 << QStringLiteral("删除操作失败，请检查数据连接... ");
}

void TestDataModule::failuresShowTheirMessage()
{
    QFETCH(int, service);
    QFETCH(QString, message);
    const QString bad = QStringLiteral("select F_Name from no_such_table");
    DataModule& d = dm();
    // The query is bound to the module's connection, and after the failed open it must not be left
    // active.
    QSqlQuery q(d.db());
    QStringList items {QStringLiteral("keep")};
    switch (service) {
    case 0:
        QCOMPARE(d.ExecSql(QStringLiteral("delete from no_such_table")), false);
        break;
    case 1:
        QCOMPARE(d.GetSqlStr(bad), QString());
        break;
    case 2:
        QCOMPARE(d.GetSqlFloat(bad), 0.0);
        break;
    case 3:
        QCOMPARE(d.GetSqlInt(bad), qint64(0));
        break;
    case 4:
        QCOMPARE(d.OpenQry(q, bad), false);
        QVERIFY(!q.isActive());
        break;
    case 5:
        QCOMPARE(d.FillList(bad, items), false);
        break;
    case 6:
        QCOMPARE(d.DelRecord(QStringLiteral("no_such_table"), 1), false);
        break;
    }
    // Each failure shows exactly one message and leaves the database's reason in lastDbError.
    QCOMPARE(m_msg->count(), 1);
    QVERIFY(!d.lastDbError().isEmpty());
    // A failed write names the database's reason under the fixed text; a failed read shows the text alone.
    const bool write = service == 0 || service == 6;
    QCOMPARE(m_msg->lastText(), write ? message + QLatin1Char('\n') + d.lastDbError().trimmed() : message);
    QCOMPARE(m_msg->lastKind(), int(Messenger::Error));
}

void TestDataModule::quoteInValueNowWorks()
{
    // The value mixes an apostrophe, a backslash and non-ASCII text. Bound as :n, it must be
    // stored and matched back unchanged.
    const QString name = QStringLiteral("O'Brien \\ 仓");
    QVERIFY(dm().ExecSql(QStringLiteral("insert into t_client (F_Code, F_Name, F_operFlag) values ('C1', :n, 1)"),
        {{QStringLiteral("n"), name}}));
    QCOMPARE(
        dm().GetSqlStr(QStringLiteral("select F_Code from t_client where F_Name = :n"), {{QStringLiteral("n"), name}}),
        QStringLiteral("C1"));
    QCOMPARE(m_msg->count(), 0);
}

void TestDataModule::deleteService()
{
    // The row is inserted through the connection so that its generated id is known to pass to
    // DelRecord.
    const qint64 id = m_db->connection().insertReturningId(
        QStringLiteral("insert into t_goods (F_Code, F_Name) values ('G1', 'x')"));
    QVERIFY(id > 0);
    QVERIFY(dm().DelRecord(QStringLiteral("t_goods"), id));
    // The count after the delete must be 0, so t_goods starts empty in a fresh database.
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(0));
}

void TestDataModule::openQuery()
{
    QSqlQuery q(dm().db());
    // The test relies on OperList holding a row with code 000 in a fresh database, since q.next()
    // must succeed.
    QVERIFY(dm().OpenQry(q, QStringLiteral("select F_Code, F_Name from OperList where F_Code = :c"),
        {{QStringLiteral("c"), QStringLiteral("000")}}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("000"));
}

void TestDataModule::listFilling()
{
    DataModule& d = dm();
    // One real name, one of blanks only, one with surrounding blanks and an empty string; a NULL
    // row is added next.
    for (const QString& n : {QStringLiteral("甲仓"), QStringLiteral("  "), QStringLiteral(" 乙仓 "), QString()})
        QVERIFY(d.ExecSql(
            QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'depot')"), {{QStringLiteral("n"), n}}));
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values (NULL, 'depot')")));
    QStringList items {QStringLiteral("old")};
    // "old" is absent from the result, so FillList replaces the list rather than appending to it.
    // The first item is the depot already present, which comes first by F_ID.
    QVERIFY(d.FillList(QStringLiteral("select F_Name from t_code where F_type = 'depot' order by F_ID"), items));
    // Blank and null rows are skipped; the untrimmed value is what is added.
    QCOMPARE(items, (QStringList {QStringLiteral("总仓库"), QStringLiteral("甲仓"), QStringLiteral(" 乙仓 ")}));
}

void TestDataModule::listFillingKeepsItemsOnFailure()
{
    QStringList items {QStringLiteral("old")};
    QVERIFY(!dm().FillList(QStringLiteral("select nothing from nowhere"), items));
    // A failed query leaves the list exactly as it was.
    QCOMPARE(items, QStringList {QStringLiteral("old")});
}

void TestDataModule::boundListRestrictsDepots()
{
    DataModule& d = dm();
    for (const QString& n : {QStringLiteral("A'1"), QStringLiteral("B"), QStringLiteral("C")})
        QVERIFY(d.ExecSql(
            QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'depot')"), {{QStringLiteral("n"), n}}));
    QStringList items;
    // A QStringList bound to :depots is expanded into the IN list, so A'1 needs no quoting and B
    // is filtered out.
    QVERIFY(d.FillList(QStringLiteral("select F_Name from t_code where F_type = 'depot' and (F_Name in (:depots)) "
                                      "order by F_Name"),
        items, {{QStringLiteral("depots"), QStringList {QStringLiteral("A'1"), QStringLiteral("C")}}}));
    QCOMPARE(items, (QStringList {QStringLiteral("A'1"), QStringLiteral("C")}));
    // An empty list matches nothing instead of failing.
    QVERIFY(d.FillList(QStringLiteral("select F_Name from t_code where F_Name in (:depots)"), items,
        {{QStringLiteral("depots"), QStringList {}}}));
    QVERIFY(items.isEmpty());
}

void TestDataModule::transactionRollsBackOnFailure()
{
    Connection& c = m_db->connection();
    {
        // Transaction is a scope guard: leaving the scope without commit rolls back, so X1
        // disappears even though its insert succeeded.
        Transaction tx(c);
        QVERIFY(tx.isActive());
        QVERIFY(c.exec(QStringLiteral("insert into DepotM (F_Code, F_Flag) values ('X1', 1)")));
        QVERIFY(!c.exec(QStringLiteral("insert into no_such_table values (1)")));
        // The guard goes out of scope without commit.
    }
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from DepotM")), qint64(0));
    {
        Transaction tx(c);
        QVERIFY(c.exec(QStringLiteral("insert into DepotM (F_Code, F_Flag) values ('X2', 1)")));
        QVERIFY(tx.commit());
    }
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from DepotM")), qint64(1));
}

void TestDataModule::nestedTransactionFailureFailsOuter()
{
    Connection& c = m_db->connection();
    {
        Transaction outer(c);
        QVERIFY(c.exec(QStringLiteral("insert into DepotM (F_Code, F_Flag) values ('N1', 1)")));
        {
            Transaction inner(c);
            QVERIFY(inner.isActive());
            // no commit: the inner step failed
        }
        // Because the inner guard ended without commit, the outer commit reports failure and N1 is
        // rolled back, giving a count of 0 below.
        QVERIFY(!outer.commit());
    }
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from DepotM")), qint64(0));
}

void TestDataModule::lockedTransactionsExcludeEachOther_data()
{
    // held and tried carry Transaction::Mode values as int. waits means the second transaction
    // cannot start while the first is held.
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("tried");
    QTest::addColumn<bool>("waits");
    QTest::newRow("stock lock against stock lock")
        << int(Transaction::Serialized) << int(Transaction::Serialized) << true;
    QTest::newRow("schema lock against schema lock")
        << int(Transaction::SchemaChange) << int(Transaction::SchemaChange) << true;
    // A Normal transaction is not blocked by a held Serialized one.
    QTest::newRow("stock lock against a plain transaction")
        << int(Transaction::Serialized) << int(Transaction::Normal) << false;
}

void TestDataModule::lockedTransactionsExcludeEachOther()
{
    QFETCH(int, held);
    QFETCH(int, tried);
    QFETCH(bool, waits);
    // A second connection to the same database, so the two transactions compete as separate
    // sessions.
    auto other = m_db->openAnother();
    QVERIFY(other);
    // The other workstation gives up after a moment instead of waiting.
    QVERIFY(other->exec(m_db->isPostgres() ? QStringLiteral("SET lock_timeout = '200ms'")
                                           : QStringLiteral("PRAGMA busy_timeout = 200")));
    // The first transaction is on the heap so that it can be committed and destroyed before the
    // retry below.
    auto tx = std::make_unique<Transaction>(m_db->connection(), Transaction::Mode(held));
    QVERIFY(tx->isActive());
    {
        Transaction second(*other, Transaction::Mode(tried));
        // When the modes conflict, the second guard fails to start within the 200 ms limit and
        // reports why in errorString.
        QCOMPARE(second.isActive(), !waits);
        if (waits)
            QVERIFY(!second.errorString().isEmpty());
    }
    QVERIFY(tx->commit());
    tx.reset();
    // Once the first transaction is committed and destroyed, the same mode starts on the other
    // connection.
    Transaction after(*other, Transaction::Mode(tried));
    QVERIFY2(after.isActive(), qPrintable(after.errorString()));
    QVERIFY(after.commit());
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
