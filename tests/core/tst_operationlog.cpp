// kelmora-test: pg
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "log/operationlog.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Counts every row, including entries the log writes for refusals and clearings.
qint64 olCount(TestDatabase& tdb)
{
    return tdb.dataModule().GetSqlInt(u8("select count(*) from t_operlog"));
}
} // namespace

// m_clerk differs from m_admin only in operator code and name, so the refusal in
// clearingByAdministratorOnly rests on those fields.
class TestOperationLog : public QObject
{
    Q_OBJECT

    Session m_admin = TestSession::admin();
    Session m_clerk = [] {
        Session s = TestSession::admin();
        s.operCode = QStringLiteral("101");
        s.operName = QStringLiteral("张三");
        return s;
    }();
    SysOptions m_options;
    // The context holds addresses of the data module, the session and m_options, so the session
    // passed must outlive its use; the member sessions do.
    ServiceContext ctx(TestDatabase& tdb, const Session& s)
    {
        return ServiceContext {&tdb.dataModule(), &s, &m_options};
    }

private slots:
    void recordsAndLists();
    void filters_data();
    void filters();
    void entryGoesWithItsTransaction();
    void plainChangesRefused_data();
    void plainChangesRefused();
    void clearingByAdministratorOnly();
    void upgradeAddsTheLog();
};

void TestOperationLog::recordsAndLists()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(OperationLog::record(ctx(tdb, m_clerk), u8("document-delete"), u8("JH-0001"), u8("删除进货单"),
                 u8("{\"code\":\"JH-0001\"}"), &error),
        qPrintable(error));
    QList<OperationLog::Entry> out;
    QVERIFY2(OperationLog::list(ctx(tdb, m_admin), {}, out, &error), qPrintable(error));
    QCOMPARE(out.size(), 1);
    const OperationLog::Entry& e = out.first();
    QCOMPARE(e.operCode, u8("101"));
    QCOMPARE(e.operName, u8("张三"));
    QCOMPARE(e.kind, u8("document-delete"));
    QCOMPARE(e.object, u8("JH-0001"));
    QCOMPARE(e.summary, u8("删除进货单"));
    QCOMPARE(e.before, u8("{\"code\":\"JH-0001\"}"));
    // Neither the workstation nor the time is passed to record; it fills them itself.
    QVERIFY(!e.workstation.isEmpty());
    // The server's clock, to the second.
    QVERIFY2(qAbs(e.time.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(e.time.toString()));
    OperationLog::Entry again;
    QVERIFY(OperationLog::find(ctx(tdb, m_admin), e.id, again, &error));
    QCOMPARE(again.summary, e.summary);
    // An id with no entry makes find return false.
    QVERIFY(!OperationLog::find(ctx(tdb, m_admin), e.id + 1000, again, &error));
}

// Three entries: 101 logs G1 and K1, 000 logs G1; so G1 matches 2, and 000 with G1 matches 1.
void TestOperationLog::filters_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("fromTomorrow");
    QTest::addColumn<int>("expected");
    QTest::newRow("everything") << QString() << QString() << QString() << false << 3;
    QTest::newRow("operator") << u8("101") << QString() << QString() << false << 2;
    QTest::newRow("kind") << QString() << u8("goods") << QString() << false << 1;
    QTest::newRow("object") << QString() << QString() << u8("G1") << false << 2;
    QTest::newRow("operator and object") << u8("000") << QString() << u8("G1") << false << 1;
    QTest::newRow("after today") << QString() << QString() << QString() << true << 0;
    // Typed text is a value, never part of the statement.
    QTest::newRow("quote in the code") << QString() << QString() << u8("G1' or '1'='1") << false << 0;
}

void TestOperationLog::filters()
{
    QFETCH(QString, oper);
    QFETCH(QString, kind);
    QFETCH(QString, object);
    QFETCH(bool, fromTomorrow);
    QFETCH(int, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(OperationLog::record(ctx(tdb, m_clerk), u8("goods"), u8("G1"), u8("修改货品")));
    QVERIFY(OperationLog::record(ctx(tdb, m_clerk), u8("partner"), u8("K1"), u8("新增客户")));
    QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("opening-stock"), u8("G1"), u8("期初库存")));
    OperationLog::Filter f;
    f.operCode = oper;
    f.kind = kind;
    f.object = object;
    // The window from yesterday to tomorrow holds entries made now; moving its start to tomorrow
    // leaves none.
    f.from = QDate::currentDate().addDays(-1);
    f.to = QDate::currentDate().addDays(1);
    if (fromTomorrow)
        f.from = QDate::currentDate().addDays(1);
    QList<OperationLog::Entry> out;
    QString error;
    QVERIFY2(OperationLog::list(ctx(tdb, m_admin), f, out, &error), qPrintable(error));
    QCOMPARE(out.size(), expected);
}

// record writes on the same connection as the open transaction: the rollback removes the entry,
// the commit keeps it.
void TestOperationLog::entryGoesWithItsTransaction()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    {
        Transaction tx(tdb.connection());
        QVERIFY(tx.isActive());
        QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("goods"), u8("G1"), u8("新增货品")));
        tx.rollback();
    }
    QCOMPARE(olCount(tdb), 0);
    {
        Transaction tx(tdb.connection());
        QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("goods"), u8("G1"), u8("新增货品")));
        QVERIFY(tx.commit());
    }
    QCOMPARE(olCount(tdb), 1);
}

void TestOperationLog::plainChangesRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << u8("delete from t_operlog");
    QTest::newRow("update") << u8("update t_operlog set F_Summary = 'x'");
    QTest::newRow("update of the time") << u8("update t_operlog set F_OperCode = '999'");
}

// Plain SQL that deletes or updates the log must fail with OperationLog::forbiddenText in the
// driver's error, leaving the entry as recorded.
void TestOperationLog::plainChangesRefused()
{
    QFETCH(QString, sql);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("goods"), u8("G1"), u8("新增货品")));
    QVERIFY(!tdb.connection().exec(sql));
    QVERIFY2(tdb.connection().errorString().contains(OperationLog::forbiddenText()),
        qPrintable(tdb.connection().errorString()));
    QList<OperationLog::Entry> out;
    QVERIFY(OperationLog::list(ctx(tdb, m_admin), {}, out));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().summary, u8("新增货品"));
    QCOMPARE(out.first().operCode, u8("000"));
}

// Counts: two entries; the clerk's refusal logs one (3); clearing before today removes none but
// logs itself (4); clearing before tomorrow removes those 4 and leaves only its own log-clear
// entry.
void TestOperationLog::clearingByAdministratorOnly()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("goods"), u8("G1"), u8("新增货品")));
    QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("goods"), u8("G2"), u8("新增货品")));
    int removed = -1;
    QString error;
    QCOMPARE(OperationLog::clearBefore(ctx(tdb, m_clerk), QDate::currentDate().addDays(1), &removed, &error),
        ServiceResult::Forbidden);
    // The refusal is logged, and nothing is removed.
    QCOMPARE(olCount(tdb), 3);
    // Entries of today stay when clearing before today.
    QCOMPARE(OperationLog::clearBefore(ctx(tdb, m_admin), QDate::currentDate(), &removed, &error), ServiceResult::Done);
    QCOMPARE(removed, 0);
    QCOMPARE(olCount(tdb), 4);
    QCOMPARE(OperationLog::clearBefore(ctx(tdb, m_admin), QDate::currentDate().addDays(1), &removed, &error),
        ServiceResult::Done);
    QCOMPARE(removed, 4);
    // Only the clearing's own entry remains, and the guard is back.
    QList<OperationLog::Entry> out;
    QVERIFY(OperationLog::list(ctx(tdb, m_admin), {}, out));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().kind, u8("log-clear"));
    QVERIFY(out.first().summary.contains(u8("共4条")));
    QVERIFY(!tdb.connection().exec(u8("delete from t_operlog")));
    QCOMPARE(olCount(tdb), 1);
}

// Drops the table (and on PostgreSQL the guard function with CASCADE) and sets the stored version
// to 11; migrate must recreate both, so recording works and a plain delete is refused again.
void TestOperationLog::upgradeAddsTheLog()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // A database of the version before the log.
    if (c.isPostgres())
        QVERIFY(c.exec(u8("DROP FUNCTION kelmora_operlog_guard() CASCADE")));
    QVERIFY(c.exec(u8("DROP TABLE t_operlog")));
    QVERIFY(c.exec(u8("update kelmora_schema set F_Version = 11")));
    QString error;
    QVERIFY2(Schema::migrate(c, &error), qPrintable(error));
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    QVERIFY(OperationLog::record(ctx(tdb, m_admin), u8("goods"), u8("G1"), u8("新增货品")));
    QVERIFY(!c.exec(u8("delete from t_operlog")));
    QCOMPARE(olCount(tdb), 1);
}

QTEST_GUILESS_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
