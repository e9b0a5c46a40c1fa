// kelmora-test: pg
// A whole warehouse counted: a stocktaking of ten thousand lines is posted in
// one piece, books exactly its lines on the balance, and a post that fails
// after its lines are written leaves nothing behind.
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "support/balancecheck.h"
#include "support/failtrigger.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

namespace {
const QString kDepot = QStringLiteral("主仓");

// Goods S0000.. in turn, so each good has several lines; every seventh line
// a loss the opening stock covers.
Document stPosting(int lines)
{
    Document doc;
    doc.kind = 11;
    doc.depot = kDepot;
    doc.maker = QStringLiteral("test");
    for (int i = 0; i < lines; ++i) {
        DocumentLine l;
        l.goodCode = QStringLiteral("S%1").arg(i % 2500, 4, 10, QLatin1Char('0'));
        l.goodName = l.goodCode;
        l.amount = i % 7 == 0 ? -1 : (i % 3) + 1;
        l.price = 2;
        l.totalPrice = 2 * l.amount;
        l.cbPrice = 2 * l.amount;
        doc.lines << l;
    }
    return doc;
}

// What the opening stock and the document leave of a good in the depot.
double stExpected(const Document& doc, const QString& good, double opening)
{
    double sum = opening;
    for (const DocumentLine& l : doc.lines)
        if (l.goodCode == good)
            sum += l.amount;
    return sum;
}

int stCount(Connection& c, const QString& sql)
{
    QSqlQuery q(c.db());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

class TestStocktakingPost : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SysOptions::current() = SysOptions();
        Session::current() = TestSession::admin();
    }
    void cleanup() { Session::current() = Session(); }
    void postedWhole_data();
    void postedWhole();
    void failedPostLeavesNothing();
};

void TestStocktakingPost::postedWhole_data()
{
    QTest::addColumn<bool>("negative");
    QTest::newRow("negative stock refused") << false;
    QTest::newRow("negative stock allowed") << true;
}

void TestStocktakingPost::postedWhole()
{
    QFETCH(bool, negative);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ScriptedMessenger messenger;
    // Every good starts with 5 in the depot, two of them also elsewhere.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('其他仓','S0001',9,1,9),('其他仓','S2499',4,1,4)")));
    for (int first = 0; first < 2500; first += 500) {
        QStringList values;
        for (int i = first; i < first + 500; ++i)
            values << QStringLiteral("('主仓','S%1',5,1,5)").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY2(
            c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values ")
                + values.join(QLatin1Char(','))),
            qPrintable(c.errorString()));
    }
    Document doc = stPosting(10000);
    DocumentStore::SaveOptions o;
    o.negativeStock = negative;
    DocumentStore store(tdb.context());
    QCOMPARE(store.save(doc, o), DocumentStore::Done);
    QCOMPARE(stCount(c, QStringLiteral("select count(*) from DepotD where F_Code = '") + doc.code + QLatin1Char('\'')),
        10000);
    for (const QString& g :
        {QStringLiteral("S0000"), QStringLiteral("S0001"), QStringLiteral("S1234"), QStringLiteral("S2499")}) {
        QCOMPARE(StockLookup::GetStockAmount(tdb.context(), kDepot, g), stExpected(doc, g, 5));
    }
    QCOMPARE(StockLookup::GetStockAmount(tdb.context(), QStringLiteral("其他仓"), QStringLiteral("S0001")), 9.0);
    KELMORA_CHECK_BALANCE(c);
    // An edit takes lines away and changes others; the balance follows.
    doc.lines.remove(0, 4000);
    doc.lines[0].amount = 40;
    QCOMPARE(store.save(doc, o), DocumentStore::Done);
    QCOMPARE(StockLookup::GetStockAmount(tdb.context(), kDepot, doc.lines[0].goodCode),
        stExpected(doc, doc.lines[0].goodCode, 5));
    KELMORA_CHECK_BALANCE(c);
}

void TestStocktakingPost::failedPostLeavesNothing()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes); // losses of goods without stock are let through
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('主仓','S0003',5,1,5)")));
    const int balanceRows = stCount(c, QStringLiteral("select count(*) from StockBalance"));
    // The header is written after the lines: its failure comes when they are in.
    QString error;
    QVERIFY2(FailTrigger::install(c, QStringLiteral("DepotM"), QStringLiteral("INSERT"), &error), qPrintable(error));
    Document doc = stPosting(3000);
    DocumentStore::SaveOptions o;
    o.negativeStock = true;
    DocumentStore store(tdb.context());
    QCOMPARE(store.save(doc, o), DocumentStore::Failed);
    QCOMPARE(stCount(c, QStringLiteral("select count(*) from DepotD")), 0);
    QCOMPARE(stCount(c, QStringLiteral("select count(*) from StockBalanceHold")), 0);
    QCOMPARE(stCount(c, QStringLiteral("select count(*) from StockBalance")), balanceRows);
    KELMORA_CHECK_BALANCE(c);
    // The next post books its lines as usual.
    QVERIFY(FailTrigger::remove(c, QStringLiteral("DepotM"), QStringLiteral("INSERT")));
    Document again = stPosting(30);
    QCOMPARE(store.save(again, o), DocumentStore::Done);
    QCOMPARE(StockLookup::GetStockAmount(tdb.context(), kDepot, QStringLiteral("S0003")),
        stExpected(again, QStringLiteral("S0003"), 5));
    KELMORA_CHECK_BALANCE(c);
}

QTEST_GUILESS_MAIN(TestStocktakingPost)
#include "tst_stocktakingpost.moc"
