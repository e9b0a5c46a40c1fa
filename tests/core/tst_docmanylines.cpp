// kelmora-test: pg
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "support/balancecheck.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

// Documents with more lines than one insert statement takes: every line stored
// once, in order, under the id the document then holds, and editable afterwards.
class TestDocManyLines : public QObject
{
    Q_OBJECT

private slots:
    // Each case starts from default options and an admin session, because storedInOrder changes
    // negativeStock on the shared options.
    void init()
    {
        SysOptions::current() = SysOptions();
        Session::current() = TestSession::admin();
    }
    // Clearing the session keeps a later test from inheriting the admin login.
    void cleanup() { Session::current() = Session(); }
    void storedInOrder_data();
    void storedInOrder();
};

namespace {
// Line i gets quantity i + 1 and a memo naming i + 1, so stored rows can be matched back to their
// position. The memo contains single quotes that must survive the insert, and goods cycle through
// G0 to G6 so codes repeat across lines.
DocumentLine manyLine(int i)
{
    DocumentLine l;
    l.goodCode = QStringLiteral("G%1").arg(i % 7);
    l.goodName = QStringLiteral("货品%1").arg(i % 7);
    l.amount = i + 1;
    l.price = 2.5;
    l.totalPrice = (i + 1) * 2.5;
    l.cbPrice = (i + 1) * 2;
    l.mem = QStringLiteral("第%1行 'x'").arg(i + 1);
    return l;
}
} // namespace

void TestDocManyLines::storedInOrder_data()
{
    QTest::addColumn<int>("lines");
    // The sizes assume 50 lines per statement: 50 fills one batch exactly, 51 spills one line, 137
    // = 2 * 50 + 37, 1000 = 20 * 50 and 1001 spills one more.
    QTest::newRow("one") << 1;
    QTest::newRow("one batch exactly") << 50;
    QTest::newRow("one over a batch") << 51;
    QTest::newRow("several batches") << 137;
    QTest::newRow("twenty batches") << 1000;
    QTest::newRow("twenty batches and a line") << 1001;
}

void TestDocManyLines::storedInOrder()
{
    QFETCH(int, lines);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    SysOptions::current().negativeStock = true;
    ScriptedMessenger mess;
    Document doc;
    doc.kind = 1;
    doc.depot = QStringLiteral("甲仓");
    doc.client = QStringLiteral("某供应商");
    doc.maker = QStringLiteral("系统管理员");
    for (int i = 0; i < lines; ++i)
        doc.lines << manyLine(i);
    DocumentStore store(testContext());
    // Save writes each stored row's id back into doc.lines, which the row check below relies on.
    QCOMPARE(int(store.save(doc, {})), int(DocumentStore::Done));
    QCOMPARE(doc.lines.size(), lines);

    // Each line once, its id the stored row's, in the order typed.
    QSqlQuery q(c.db());
    // Rows are ordered by F_ID and compared with line i in turn, so ids must rise in the order the
    // lines were typed.
    QVERIFY(Sql::exec(q, QStringLiteral("select F_ID, F_Amount, F_Mem, F_Code from DepotD order by F_ID"), {}));
    int i = 0;
    while (q.next()) {
        QVERIFY(i < lines);
        QCOMPARE(q.value(0).toLongLong(), doc.lines[i].id);
        QCOMPARE(q.value(1).toDouble(), double(i + 1));
        QCOMPARE(q.value(2).toString(), QStringLiteral("第%1行 'x'").arg(i + 1));
        QCOMPARE(q.value(3).toString(), doc.code);
        ++i;
    }
    QCOMPARE(i, lines);
    KELMORA_CHECK_BALANCE(c);

    // An edit that changes the last line, drops the first and adds one keeps the rest.
    doc.lines.last().amount = 1000;
    // The edit removes one line and adds one, so the row count stays equal to lines. With a single
    // line, the changed last line is also the one removed.
    doc.lines.removeFirst();
    doc.lines << manyLine(lines);
    QCOMPARE(int(store.save(doc, {})), int(DocumentStore::Done));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotD")), qint64(lines));
    // Distinct ids equal the row count, so no line was stored twice by the rewrite.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(distinct F_ID) from DepotD")), qint64(lines));
    double expected = 0;
    for (const DocumentLine& l : doc.lines)
        expected += l.amount;
    // The sum includes the last line's new 1000, so an update that missed it would show here.
    QCOMPARE(tdb.dataModule().GetSqlFloat(QStringLiteral("select sum(F_Amount) from DepotD")), expected);
    KELMORA_CHECK_BALANCE(c);
}

QTEST_MAIN(TestDocManyLines)
#include "tst_docmanylines.moc"
