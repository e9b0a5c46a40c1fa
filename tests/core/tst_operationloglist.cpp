// kelmora-test: pg
// The log as the window lists it: the same entries, times and order as the full
// read, without the kept states, and under the same right.
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "log/operationlog.h"
#include "log/operationloglist.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

// Checks that the window's listing and the full log read agree entry for entry under one filter,
// and that the listing is refused until the operator's role holds the needed right.
class TestOperationLogList : public QObject
{
    Q_OBJECT

    Session m_admin = TestSession::admin();
    // Default options, shared by every context that ctx builds in this test.
    SysOptions m_options;
    // The returned context keeps the addresses of the test database's data module, of the session
    // and of m_options, so all three must outlive every call that uses it.
    ServiceContext ctx(TestDatabase& tdb, const Session& s)
    {
        return ServiceContext {&tdb.dataModule(), &s, &m_options};
    }

private slots:
    void sameAsTheFullRead_data();
    void sameAsTheFullRead();
    void refusedWithoutTheRight();
};

// Three filters: both fields left empty for the "everything" row, only a kind, and only an object;
// each one matches at least one seeded row.
void TestOperationLogList::sameAsTheFullRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("object");
    QTest::newRow("everything") << QString() << QString();
    QTest::newRow("a kind") << QStringLiteral("document-delete") << QString();
    QTest::newRow("an object") << QString() << QStringLiteral("G1");
}

void TestOperationLogList::sameAsTheFullRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, object);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Times written by hand too: across a day's end, at the second, and two at once.
    Connection& c = tdb.connection();
    // Each row is time, kind, object and before-state text; an empty fourth text means the row has
    // no before state.
    const char* rows[][4] = {{"2025-03-01 23:59:59", "document-delete", "XS-1", "{\"code\":\"XS-1\"}"},
        {"2025-03-02 00:00:00", "goods", "G1", ""}, {"2025-03-02 00:00:00", "document-edit", "XS-2", "{}"},
        {"2025-12-31 08:07:06", "login", "000", ""}};
    // Rows go straight into the table under operator 000 so that exact times can be set, including
    // two at the same second and one at 23:59:59 just before a day's end.
    for (const auto& r : rows)
        QVERIFY2(
            c.exec(QStringLiteral("insert into t_operlog (F_Time,F_OperCode,F_OperName,F_Host,F_Kind,F_Object,"
                                  "F_Summary,F_Before) values (:t,'000','系统管理员','ws',:k,:o,'s',:b)"),
                {{QStringLiteral("t"), QString::fromLatin1(r[0])}, {QStringLiteral("k"), QString::fromLatin1(r[1])},
                    {QStringLiteral("o"), QString::fromLatin1(r[2])},
                    {QStringLiteral("b"),
                        *r[3] ? QVariant(QString::fromLatin1(r[3])) : QVariant(QMetaType(QMetaType::QString))}}),
            qPrintable(c.errorString()));
    // One more entry through the service's own recording path, so the read must handle a row the
    // service wrote next to hand-written ones; with the "an object" filter, G1 then matches two
    // rows.
    QVERIFY(OperationLog::record(
        ctx(tdb, m_admin), QStringLiteral("goods"), QStringLiteral("G1"), QStringLiteral("新增货品")));
    OperationLog::Filter f;
    f.kind = kind;
    f.object = object;
    QList<OperationLog::Entry> full;
    QList<OperationLogList::Row> listed;
    QString error;
    // Both reads use the same filter and the same session; each must report Done before any field
    // is compared.
    QCOMPARE(OperationLog::browse(ctx(tdb, m_admin), f, full, &error), ServiceResult::Done);
    QCOMPARE(OperationLogList::browse(ctx(tdb, m_admin), f, listed, &error), ServiceResult::Done);
    // Guards against an empty filter result, where the loop below would prove nothing.
    QVERIFY(!full.isEmpty());
    QCOMPARE(listed.size(), full.size());
    // Compared at each index, so the listing must return entries in the same order as the full
    // read, not merely the same set.
    for (int i = 0; i < full.size(); ++i) {
        const OperationLog::Entry& a = full.at(i);
        const OperationLogList::Row& b = listed.at(i);
        QCOMPARE(b.entry.id, a.id);
        QVERIFY(a.time.isValid());
        QCOMPARE(b.entry.time, a.time);
        QCOMPARE(b.entry.kind, a.kind);
        QCOMPARE(b.entry.object, a.object);
        QCOMPARE(b.entry.operName, a.operName);
        QCOMPARE(b.entry.workstation, a.workstation);
        // The listing only flags whether a before state exists; the flag must be true exactly when
        // the full read carries a non-empty before text, while the listed entry itself leaves
        // before empty.
        QCOMPARE(b.hasBefore, !a.before.isEmpty());
        QVERIFY(b.entry.before.isEmpty());
    }
    // Unfiltered, the earliest hand-written time must come last, which pins the order to newest
    // first and shows that 23:59:59 on 1 March is not rounded into the next day.
    if (kind.isEmpty() && object.isEmpty())
        QCOMPARE(full.last().time, QDateTime(QDate(2025, 3, 1), QTime(23, 59, 59)));
}

// The operator starts in a role without the needed right and gets it afterwards, so the same call
// first fails and then succeeds.
void TestOperationLogList::refusedWithoutTheRight()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(OperationLog::record(
        ctx(tdb, m_admin), QStringLiteral("goods"), QStringLiteral("G1"), QStringLiteral("新增货品")));
    // Built from the admin session but given operator 101 and role R1, so it no longer passes as
    // the administrator.
    Session clerk = TestSession::admin();
    clerk.operCode = QStringLiteral("101");
    clerk.partCode = QStringLiteral("R1");
    // R1 is inserted with flag 0 and no rights rows at all.
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into PartList (F_Code, F_Name, F_Flag) values ('R1', '业务', 0)")));
    QList<OperationLogList::Row> listed;
    QString error;
    // A refused listing must leave the output list empty and fill the error text.
    QCOMPARE(OperationLogList::browse(ctx(tdb, clerk), {}, listed, &error), ServiceResult::Forbidden);
    QVERIFY(listed.isEmpty());
    QVERIFY(!error.isEmpty());
    // Granting right 113 to R1 is enough for the same clerk session to be allowed.
    QVERIFY(
        tdb.connection().exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', '113')")));
    QCOMPARE(OperationLogList::browse(ctx(tdb, clerk), {}, listed, &error), ServiceResult::Done);
    // The refusal itself was logged, as every refused right is.
    QCOMPARE(listed.size(), 2);
    // The refusal is the newest entry, so it comes first and carries the clerk's code, not the
    // administrator's.
    QCOMPARE(listed.first().entry.kind, QStringLiteral("refused"));
    QCOMPARE(listed.first().entry.operCode, QStringLiteral("101"));
}

QTEST_MAIN(TestOperationLogList)
#include "tst_operationloglist.moc"
