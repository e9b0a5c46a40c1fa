// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "stock/stockbalance.h"
#include "support/balancecheck.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Builds the three depot names once and returns the same list on every call; callers pick from it
// with bounded(3), so indexes 0 to 2 are the only valid ones.
const QStringList& brDepots()
{
    static const QStringList d {u8("甲仓"), u8("乙仓"), u8("丙仓")};
    return d;
}

// Good codes are "G" plus the index, e.g. brGood(7) gives "G7"; indexes 8 to 10 name goods that
// only the import step may add.
QString brGood(int i)
{
    return QStringLiteral("G%1").arg(i);
}

// Kinds with their stock direction as the entry windows write them.
const int kBrKinds[] = {1, -1, 2, -2, 3, -3, 5, -5, 10, 11, 12, 13};
} // namespace

// Runs a seeded random walk of document, goods, import and carry-forward writes, and checks the
// stock balance against the documents after every step.
class TestBalanceRandom : public QObject
{
    Q_OBJECT
private slots:
    // Every case starts from default options with negativeStock set and an admin session; the
    // fixed date keeps whatever reads Clock the same on each run.
    void init()
    {
        Clock::setFixedDate(QDate(2024, 1, 15));
        SysOptions::current() = SysOptions();
        SysOptions::current().negativeStock = true;
        Session::current() = TestSession::admin();
    }
    // Resets the clock and the session so that later test functions do not inherit this test's
    // state.
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        Session::current() = Session();
    }
    void interleavedWrites_data();
    void interleavedWrites();
};

// A seeded QRandomGenerator yields the same sequence each time, so each row replays exactly the
// same walk.
void TestBalanceRandom::interleavedWrites_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << quint32(1);
    QTest::newRow("seed 20240115") << quint32(20240115);
}

void TestBalanceRandom::interleavedWrites()
{
    QFETCH(quint32, seed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // All random choices come from this one generator, so the order of draws matters: adding or
    // moving a draw anywhere changes every later step for both seeds.
    QRandomGenerator rnd(seed);
    const int goods = 8;
    // Every third good (G0, G3, G6) gets a NULL F_Spec, so lines with and without a spec meet
    // goods rows of both kinds.
    for (int i = 0; i < goods; ++i)
        QVERIFY(c.exec(u8("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_EnterPrice,F_Flag) "
                          "values(:c,:n,'01',:s,'个',2,0)"),
            {{u8("c"), brGood(i)}, {u8("n"), u8("货品%1").arg(i)},
                {u8("s"), i % 3 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(u8("规格"))}}));
    // The scripted answer 1 is set before each save and removal, so any question asked along the
    // way gets an answer.
    ScriptedMessenger mess;
    DocumentStore store;
    // Codes of the documents the walk believes exist; edit, delete and audit pick from this list,
    // and a carry-forward rebuilds it from DepotM.
    QStringList codes;
    int posted = 0;
    // Builds one random line: one time in four its name differs from t_goods, amount is 1 to 20
    // plus 0.125 one time in four, price is 0.5 plus k/7 for k in 0..99; e.g. amount 5.125 and k
    // 14 give price 2.5, total 12.8125 and cbPrice 5.125 × 2.25 = 11.53125.
    auto line = [&](int good, int flag = 0) {
        DocumentLine l;
        l.goodCode = brGood(good);
        l.goodName = rnd.bounded(4) == 0 ? u8("旧名%1").arg(good) : u8("货品%1").arg(good);
        l.spec = rnd.bounded(2) ? u8("规格") : QString();
        l.amount = 1 + rnd.bounded(20) + (rnd.bounded(4) == 0 ? 0.125 : 0.0);
        l.price = 0.5 + rnd.bounded(100) / 7.0;
        l.totalPrice = l.amount * l.price;
        l.cbPrice = l.amount * (l.price - 0.25);
        l.flag = flag;
        return l;
    };
    // Kinds 10, 12 and 13 name a depot as the client; the others name a customer. Days stay within
    // 1 to 28 so that every 2023 month gives a valid QDate.
    auto document = [&]() {
        Document d;
        d.kind = kBrKinds[rnd.bounded(int(std::size(kBrKinds)))];
        d.depot = brDepots()[rnd.bounded(3)];
        d.client = d.kind == 10 || d.kind == 12 || d.kind == 13 ? brDepots()[rnd.bounded(3)] : u8("客户");
        d.makeDate = QDate(2023, 1 + rnd.bounded(12), 1 + rnd.bounded(28));
        d.maker = u8("系统管理员");
        const int n = 1 + rnd.bounded(5);
        for (int i = 0; i < n; ++i)
            d.lines << line(rnd.bounded(goods));
        // Kinds 12 and 13 also get a flag-1 line, and its amount becomes the header amount.
        if (d.kind == 12 || d.kind == 13) {
            d.lines << line(rnd.bounded(goods), 1);
            d.amount = d.lines.last().amount;
        }
        return d;
    };
    // Each of 60 steps draws 0 to 8: 0 to 2 posts (a third of steps), 3 edits, 4 deletes, 5
    // audits, 6 renames, 7 imports, 8 carries forward; with no codes yet, it always posts.
    for (int step = 0; step < 60; ++step) {
        const int what = rnd.bounded(9);
        QString did;
        if (what <= 2 || codes.isEmpty()) {
            mess.setNextAnswer(1);
            Document d = document();
            did = u8("post kind %1").arg(d.kind);
            // Only a save that returns Done counts toward posted and makes its code available to
            // the later steps.
            if (store.save(d, {}) == DocumentStore::Done) {
                codes << d.code;
                ++posted;
            }
        } else if (what == 3) {
            const QString code = codes[rnd.bounded(int(codes.size()))];
            did = u8("edit ") + code;
            // A failed load skips the edit. Dropping the first line and then appending one keeps
            // at least one line on the document.
            if (auto d = store.load(code)) {
                if (!d->lines.isEmpty())
                    d->lines.removeFirst();
                d->lines << line(rnd.bounded(goods));
                if (d->kind == 12 || d->kind == 13)
                    d->lines << line(rnd.bounded(goods), 1);
                mess.setNextAnswer(1);
                // The save result is not checked: whatever it returns, the balance check below
                // must still pass.
                store.save(*d, {});
            }
        } else if (what == 4) {
            const QString code = codes[rnd.bounded(int(codes.size()))];
            did = u8("delete ") + code;
            mess.setNextAnswer(1);
            // The code stays in the list unless the removal succeeded, so a refused delete can be
            // picked again.
            if (store.remove(code) == DocumentStore::Done)
                codes.removeAll(code);
        } else if (what == 5) {
            const QString code = codes[rnd.bounded(int(codes.size()))];
            did = u8("audit ") + code;
            store.audit(code, u8("系统管理员"));
        } else if (what == 6) {
            // A rename as the goods window writes it: the good and its lines.
            const QString code = brGood(rnd.bounded(goods));
            const QString name = u8("新名%1").arg(rnd.bounded(1000));
            did = u8("rename ") + code;
            QVERIFY(c.exec(u8("update t_goods set F_Name = :n, F_Spec = :s where F_Code = :c"),
                {{u8("n"), name}, {u8("s"), rnd.bounded(2) ? QVariant(u8("新规格")) : QVariant()}, {u8("c"), code}}));
            QVERIFY(c.exec(
                u8("update DepotD set F_GoodName = :n where F_GoodCode = :c"), {{u8("n"), name}, {u8("c"), code}}));
        } else if (what == 7) {
            // An import: opening stock rows and a good that was not there.
            did = u8("import");
            // g runs from 8 to 10; the "not exists" guard keeps a second import of the same good
            // from adding a duplicate. Opening rows may name goods 0 to 10.
            const int g = goods + rnd.bounded(3);
            c.exec(u8("insert into t_goods(F_Code,F_Name,F_Flag) select :c, '导入', 0 where not exists (select 1 from "
                      "t_goods where F_Code = :c)"),
                {{u8("c"), brGood(g)}});
            QVERIFY(c.exec(u8("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                              "values(:d,:g,:a,2,:t)"),
                {{u8("d"), brDepots()[rnd.bounded(3)]}, {u8("g"), brGood(rnd.bounded(goods + 3))},
                    {u8("a"), double(rnd.bounded(50))}, {u8("t"), rnd.bounded(500) / 3.0}}));
        } else {
            // A carry-forward up to a date: the stock of the earlier documents joins
            // the opening stock and those documents go, in one transaction.
            did = u8("carry-forward");
            // The month is 2 to 11, zero-padded, e.g. a draw of 7 gives "2023-09-01".
            const QString before = u8("2023-%1-01").arg(2 + rnd.bounded(10), 2, 10, QLatin1Char('0'));
            // The insert and both deletes run in one transaction, so the balance check below never
            // sees stock that is moved but not yet removed.
            QVERIFY(c.db().transaction());
            // Sums each depot and good's F_OperFlag-signed amounts and values from documents made
            // before the date, leaving out kinds 10, 12 and 13 and product lines (a NULL flag
            // counts as 0).
            const QString moved
                = u8("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                     "select dp, gc, sum(q), 0, sum(v) from (select m.F_Depot as dp, d.F_GoodCode as gc, "
                     "m.F_OperFlag * d.F_Amount as q, m.F_OperFlag * d.F_TotalPrice as v from DepotD d join DepotM "
                     "m on d.F_Code = m.F_Code where m.F_MakeDate < :b and m.F_Flag not in (10,12,13) and "
                     "COALESCE(d.F_flag,0) <> 1) x group by dp, gc");
            QVERIFY2(c.exec(moved, {{u8("b"), before}}), qPrintable(c.errorString()));
            // Lines are deleted before their headers because the line selection reads DepotM;
            // deleting the headers first would leave nothing to match.
            QVERIFY(c.exec(u8("delete from DepotD where F_Code in (select F_Code from DepotM where F_MakeDate < :b "
                              "and F_Flag not in (10,12,13))"),
                {{u8("b"), before}}));
            QVERIFY(c.exec(
                u8("delete from DepotM where F_MakeDate < :b and F_Flag not in (10,12,13)"), {{u8("b"), before}}));
            QVERIFY(c.db().commit());
            // The carry-forward deleted documents behind the store's back, so the list is rebuilt
            // from the headers that remain.
            codes.clear();
            QSqlQuery q(c.db());
            QVERIFY(q.exec(u8("select F_Code from DepotM")));
            while (q.next())
                codes << q.value(0).toString();
        }
        QList<StockBalance::Difference> diffs;
        QString error;
        // A failed check fails the test with its error; any difference is reported with the step
        // number, the action taken and the first difference's text.
        QVERIFY2(StockBalance::check(c, diffs, &error), qPrintable(error));
        QVERIFY2(diffs.isEmpty(),
            qPrintable(u8("step %1 (%2): %3").arg(step).arg(did, diffs.isEmpty() ? QString() : diffs[0].text())));
    }
    // The walk must have written: a store that refused everything proves nothing.
    QVERIFY2(posted >= 10, qPrintable(QString::number(posted)));
    // The StockBalance table must end up with rows, so the walk compared something non-empty.
    QVERIFY(tdb.dataModule().GetSqlInt(u8("select count(*) from StockBalance")) > 0);
}

QTEST_GUILESS_MAIN(TestBalanceRandom)
#include "tst_balancerandom.moc"
