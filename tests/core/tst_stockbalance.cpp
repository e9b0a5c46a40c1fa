// kelmora-test: pg
#include "app/messenger.h"
#include "app/text.h"
#include "cli/cliapp.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "stock/stockbalance.h"
#include "support/balancecheck.h"
#include "support/docfixture.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <cmath>

namespace {
// Runs plain SQL statements separated by ";" (writers that know nothing of the balance).
bool sbRun(Connection& c, const QString& script)
{
    for (const QString& s : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (s.trimmed().isEmpty())
            continue;
        if (!c.exec(s.trimmed())) {
            qWarning() << s << c.errorString();
            return false;
        }
    }
    return true;
}

// Net stock (opening + lines) of a good in a depot as the balance holds it.
double sbStored(TestDatabase& tdb, const QString& depot, const QString& goods)
{
    QSqlQuery q(tdb.connection().db());
    q.prepare(u8("select sum(F_BegAmount + F_Amount) from StockBalance where F_Depot = :d and F_GoodCode = :g"));
    q.bindValue(u8(":d"), depot);
    q.bindValue(u8(":g"), goods);
    if (!q.exec() || !q.next())
        return -99999;
    return q.value(0).toDouble();
}

// Goods, opening stock and documents of every kind that moves stock between depots.
const char* const kSbFixture
    = "insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_address,F_EnterPrice,F_Flag) "
      "values('G1','甲','01','S','个',NULL,2,0);"
      "insert into t_goods(F_Code,F_Name,F_Type,F_Unit,F_EnterPrice,F_Flag) "
      "values('G2','乙','01','个',3,0);"
      "insert into t_goods(F_Code,F_Name,F_Unit,F_Flag) values('P','成品','台',0);"
      "insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
      "values('A','G1',10,2,20);"
      "insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
      "values('A','G2',5,3,15);"
      // purchase receipt of 5 into A, header first
      "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
      "values('R1','A','供应商','2024-01-02',1,1);"
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,"
      "F_CBprice) values('R1','G1','甲',5,2.12345,10.61725,10.6);"
      // transfer of 3 from A to B, lines before their header
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice) "
      "values('T1','G1','甲',3,6,6);"
      "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
      "values('T1','B','A','2024-01-03',10,1);"
      // sales issue of 2 from B
      "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
      "values('S1','B','客户','2024-01-04',-2,-1);"
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice) "
      "values('S1','G1','甲',2,8,4);"
      // assembly of 1 P in A from 2 G2 taken from C
      "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
      "values('Z1','A','C','2024-01-05',12,-1);"
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice,F_flag) "
      "values('Z1','P','成品',1,6,6,1);"
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice) "
      "values('Z1','G2','乙',2,6,6);"
      // two lines whose spec is NULL share one row
      "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
      "values('R2','A','供应商','2024-01-06',1,1);"
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice) "
      "values('R2','G2','乙',1,3,3);"
      "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice) "
      "values('R2','G2','乙',1,3,3)";
} // namespace

class TestStockBalance : public DocTestCase
{
    Q_OBJECT
private slots:
    void keptByPlainWrites_data();
    void keptByPlainWrites();
    void classesAndNullKeys();
    void checkFindsTamperingAndRebuildMends();
    void migrationFillsIt();
    void bulkHold();
    void migrationRunAgainFillsOnce();
    void cliCommands();
    void killedPostLeavesItClean();
    void hugeFigureLeavesSmallFiguresExact();
    void infiniteFigureCanBeDeleted();
    void cliPostRefusesHugeQuantity();
    void upgradeMendsDrift();
};

void TestStockBalance::keptByPlainWrites_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<double>("stock");
    QTest::newRow("fixture only") << QString() << u8("A") << u8("G1") << 12.0;
    QTest::newRow("line amount edited") << u8("update DepotD set F_Amount = 7 where F_Code = 'R1'") << u8("A")
                                        << u8("G1") << 14.0;
    QTest::newRow("line moved to another good")
        << u8("update DepotD set F_GoodCode = 'G2' where F_Code = 'R1'") << u8("A") << u8("G1") << 7.0;
    QTest::newRow("line deleted") << u8("delete from DepotD where F_Code = 'T1'") << u8("B") << u8("G1") << -2.0;
    QTest::newRow("header depot changed")
        << u8("update DepotM set F_Client = 'C' where F_Code = 'T1'") << u8("A") << u8("G1") << 15.0;
    QTest::newRow("header kind changed") << u8("update DepotM set F_Flag = -1, F_OperFlag = -1 where F_Code = 'R1'")
                                         << u8("A") << u8("G1") << 2.0;
    QTest::newRow("audit changes nothing")
        << u8("update DepotM set F_CheckFlag = 1, F_Auditer = 'x' where F_Code = 'R1'") << u8("A") << u8("G1") << 12.0;
    QTest::newRow("header deleted, lines kept")
        << u8("delete from DepotM where F_Code = 'S1'") << u8("B") << u8("G1") << 3.0;
    QTest::newRow("header deleted, then its lines")
        << u8("delete from DepotM where F_Code = 'S1'; delete from DepotD where F_Code = 'S1'") << u8("B") << u8("G1")
        << 3.0;
    QTest::newRow("lines with and without a header deleted together")
        << u8("delete from DepotM where F_Code = 'S1'; delete from DepotD where F_Code in ('S1','R1')") << u8("A")
        << u8("G1") << 7.0;
    QTest::newRow("lines with and without a header added together")
        << u8("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_TotalPrice,F_CBprice) "
              "values('R1','G1','甲',4,8,8),('X9','G1','甲',50,0,0)")
        << u8("A") << u8("G1") << 16.0;
    QTest::newRow("assembly product depot changed")
        << u8("update DepotM set F_Depot = 'B' where F_Code = 'Z1'") << u8("B") << u8("P") << 1.0;
    QTest::newRow("opening edited") << u8("update t_begDept set F_Amount = 4 where F_GoodCode = 'G1'") << u8("A")
                                    << u8("G1") << 6.0;
    QTest::newRow("opening deleted") << u8("delete from t_begDept where F_GoodCode = 'G1'") << u8("A") << u8("G1")
                                     << 2.0;
    QTest::newRow("good renamed") << u8("update t_goods set F_Name = '甲二', F_Spec = NULL where F_Code = 'G1'")
                                  << u8("A") << u8("G1") << 12.0;
    QTest::newRow("good code changed") << u8("update t_goods set F_Code = 'G9' where F_Code = 'G1'") << u8("A")
                                       << u8("G1") << 12.0;
    QTest::newRow("good deleted then added again") << u8(
        "delete from t_goods where F_Code = 'G2'; insert into t_goods(F_Code,F_Name,F_Flag) values('G2','新乙',0)")
                                                   << u8("A") << u8("G2") << 7.0;
    QTest::newRow("another good takes the code of the opening stock") << u8(
        "update t_goods set F_Code = 'G3' where F_Code = 'G2'; update t_goods set F_Code = 'G2' where F_Code = "
        "'P'") << u8("A") << u8("G2") << 7.0;
    QTest::newRow("clearing") << u8("delete from DepotD; delete from DepotM") << u8("A") << u8("G1") << 10.0;
    QTest::newRow("zeroing opening stock")
        << u8("update t_begDept set F_Amount = 0, F_totalPrice = 0") << u8("A") << u8("G1") << 2.0;
    // Carry-forward: the stock becomes opening stock and the documents go.
    QTest::newRow("carry-forward") << u8(
        "delete from t_begDept; insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
        "values('A','G1',12,2,24); insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
        "values('B','G1',1,2,2); delete from DepotD; delete from DepotM")
                                   << u8("B") << u8("G1") << 1.0;
    QTest::newRow("rolled-back write") << u8("rollback") << u8("A") << u8("G1") << 12.0;
}

void TestStockBalance::keptByPlainWrites()
{
    QFETCH(QString, script);
    QFETCH(QString, depot);
    QFETCH(QString, goods);
    QFETCH(double, stock);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    KELMORA_CHECK_BALANCE(c);
    if (script == QLatin1String("rollback")) {
        // A writer that fails half-way leaves nothing in the balance either.
        QVERIFY(c.db().transaction());
        QVERIFY(sbRun(c, u8("update DepotD set F_Amount = 100 where F_Code = 'R1'; delete from t_begDept")));
        QVERIFY(c.db().rollback());
    } else {
        QVERIFY(sbRun(c, script));
    }
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, depot, goods), stock);
    QCOMPARE(StockLookup::GetStockAmount(testContext(), depot, goods), stock);
}

void TestStockBalance::classesAndNullKeys()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    // A = 10 + 5 - 3 = 12, B = 3 - 2 = 1; the assembly takes 2 G2 from C and
    // brings 1 P into A.
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 12.0);
    QCOMPARE(sbStored(tdb, u8("B"), u8("G1")), 1.0);
    QCOMPARE(sbStored(tdb, u8("C"), u8("G2")), -2.0);
    QCOMPARE(sbStored(tdb, u8("A"), u8("P")), 1.0);
    QCOMPARE(tdb.dataModule().GetSqlInt(u8("select count(*) from StockBalance where F_Depot = 'A' and F_GoodCode = "
                                           "'G2' and F_Lines = 2 and F_InAmount = 2")),
        1);
    // Receipts and issues as the movement summary sorts them.
    QCOMPARE(tdb.dataModule().GetSqlFloat(u8("select sum(F_OutAmount) from StockBalance where F_Depot = 'A' and "
                                             "F_GoodCode = 'G1'")),
        3.0);
    QCOMPARE(tdb.dataModule().GetSqlFloat(u8("select sum(F_InAmount) from StockBalance where F_Depot = 'B' and "
                                             "F_GoodCode = 'G1'")),
        3.0);
    QCOMPARE(tdb.dataModule().GetSqlFloat(u8("select sum(F_OutAmount) from StockBalance where F_Depot = 'C'")), 2.0);
    // Money columns are held at four decimals on both backends; the balance
    // holds what is stored.
    QCOMPARE(tdb.dataModule().GetSqlFloat(
                 u8("select F_InTotalPrice from StockBalance where F_Depot = 'A' and F_GoodCode = 'G1' and "
                    "F_GoodName = '甲' and F_InAmount > 0")),
        10.6173);
    // Opening stock is described by its good.
    QCOMPARE(tdb.dataModule().GetSqlInt(u8("select count(*) from StockBalance where F_GoodCode = 'G1' and F_Spec = 'S' "
                                           "and F_BegLines = 1")),
        1);
    KELMORA_CHECK_BALANCE(c);
}

void TestStockBalance::checkFindsTamperingAndRebuildMends()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    QVERIFY(c.exec(u8("update StockBalance set F_Amount = F_Amount + 1 where F_Depot = 'B'")));
    QVERIFY(c.exec(u8("delete from StockBalance where F_Depot = 'C'")));
    QList<StockBalance::Difference> diffs;
    QString error;
    QVERIFY(StockBalance::check(c, diffs, &error));
    QStringList texts;
    for (const auto& d : diffs)
        texts << d.text();
    // B: its net quantity; C: net and issued quantity, cost and amount, and its line count.
    QVERIFY2(diffs.size() == 1 + 7, qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY2(texts.join(QLatin1Char('\n'))
                 .contains(u8("\"B\"|\"G1\"|\"甲\"|NULL|NULL|NULL|NULL F_Amount: stored 2, "
                              "documents 1")),
        qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY2(StockBalance::rebuild(c, &error), qPrintable(error));
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, u8("C"), u8("G2")), -2.0);
}

void TestStockBalance::migrationFillsIt()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // A database of the version before the balance: no table, no triggers.
    QStringList drop {u8("DROP TABLE StockBalance")};
    if (tdb.isPostgres())
        drop << u8("DROP FUNCTION kelmora_balance_depotd CASCADE") << u8("DROP FUNCTION kelmora_balance_depotm CASCADE")
             << u8("DROP FUNCTION kelmora_balance_begdept CASCADE") << u8("DROP FUNCTION kelmora_balance_goods CASCADE")
             << u8("DROP FUNCTION kelmora_balance_rebuild CASCADE");
    for (const char* t : {"DepotD", "DepotM", "begDept", "goods"})
        for (const char* e : {"ins", "upd", "del"})
            if (!tdb.isPostgres())
                drop << u8("DROP TRIGGER tr_%1_balance_%2").arg(u8(t), u8(e));
    for (const QString& s : drop)
        QVERIFY2(c.exec(s), qPrintable(s + c.errorString()));
    QVERIFY(sbRun(c, u8(kSbFixture)));
    QVERIFY(c.exec(u8("update kelmora_schema set F_Version = 7")));
    QString error;
    QVERIFY2(Schema::migrate(c, &error), qPrintable(error));
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 12.0);
    KELMORA_CHECK_BALANCE(c);
    // And the triggers keep it from now on.
    QVERIFY(c.exec(u8("delete from DepotM where F_Code = 'R1'")));
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 7.0);
}

void TestStockBalance::bulkHold()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    QString error;
    {
        // A bulk writer that fails: the hold goes with its rollback, the triggers count again.
        Transaction tx(c, Transaction::Serialized);
        QVERIFY(tx.isActive());
        QVERIFY2(StockBalance::holdTriggers(c, &error), qPrintable(error));
        QVERIFY(c.exec(u8("delete from DepotD")));
    }
    KELMORA_CHECK_BALANCE(c);
    QVERIFY(c.exec(u8("delete from t_begDept where F_GoodCode = 'G2'")));
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 12.0);
    {
        // One that commits refills the balance once.
        Transaction tx(c, Transaction::Serialized);
        QVERIFY(tx.isActive());
        QVERIFY2(StockBalance::holdTriggers(c, &error), qPrintable(error));
        QVERIFY(c.exec(u8("delete from DepotD where F_GoodCode = 'G1'")));
        QVERIFY(c.exec(u8("update t_begDept set F_Amount = 4 where F_GoodCode = 'G1'")));
        QVERIFY2(StockBalance::releaseAndRebuild(c, &error), qPrintable(error));
        QVERIFY(tx.commit());
    }
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 4.0);
    // Nothing is held afterwards: a plain write is counted by the triggers.
    QVERIFY(c.exec(u8("update t_begDept set F_Amount = 6 where F_GoodCode = 'G1'")));
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 6.0);
}

// A database that records an older version but already holds the balance (an
// upgrade run again) is filled once, not on top of what it holds.
void TestStockBalance::migrationRunAgainFillsOnce()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    const double before = sbStored(tdb, u8("A"), u8("G1"));
    QVERIFY(before != 0);
    QVERIFY(c.exec(u8("update kelmora_schema set F_Version = 7")));
    QString error;
    QVERIFY2(Schema::migrate(c, &error), qPrintable(error));
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), before);
    KELMORA_CHECK_BALANCE(c);
}

void TestStockBalance::cliCommands()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    auto cli = [&](const QString& command, QString* printed = nullptr) {
        QString out, err;
        QTextStream o(&out), e(&err);
        CliApp app(o, e);
        const int status = app.run({u8("--config"), tdb.configPath(), command}, {});
        o.flush();
        if (printed)
            *printed = out;
        return status;
    };
    QCOMPARE(cli(u8("check-balances")), 0);
    QVERIFY(c.exec(u8("update StockBalance set F_BegAmount = 3 where F_Depot = 'A' and F_GoodCode = 'G1' and "
                      "F_BegLines = 1")));
    QString printed;
    QCOMPARE(cli(u8("check-balances"), &printed), 2);
    QVERIFY2(printed.contains(u8("F_BegAmount: stored 3, documents 10")), qPrintable(printed));
    QCOMPARE(printed.count(QLatin1Char('\n')), 1);
    QCOMPARE(cli(u8("rebuild-balances")), 0);
    QCOMPARE(cli(u8("check-balances")), 0);
}

void TestStockBalance::killedPostLeavesItClean()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const QString cli = u8(KELMORA_BIN_DIR "/kelmora-cli");
    QVERIFY2(QFile::exists(cli), "build kelmora-cli first");
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    QVERIFY(c.exec(u8("insert into t_code(F_Name,F_type) values('A','depot')")));
    QVERIFY(c.exec(u8("insert into t_client(F_Code,F_Name,F_operFlag) values('S1','S',0)")));
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << u8("{\"goods\":\"G2\",\"amount\":1,\"price\":2}");
    const QString json = u8("{\"kind\":1,\"date\":\"2024-01-10\",\"depot\":\"A\",\"client\":\"S\",\"handler\":\"\","
                            "\"oldCode\":\"\",\"memo\":\"\",\"lines\":[")
        + lines.join(QLatin1Char(',')) + u8("]}");
    QFile file(QDir(tdb.dir()).filePath(u8("big.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json.toUtf8());
    file.close();
    // Kill it at different moments of its write: whatever committed is whole.
    for (int delay : {30, 80, 150, 300}) {
        QProcess p;
        p.start(cli, {u8("--config"), tdb.configPath(), u8("post"), file.fileName()});
        QVERIFY(p.waitForStarted());
        QThread::msleep(delay);
        p.kill();
        p.waitForFinished();
        KELMORA_CHECK_BALANCE(c);
    }
    // A post that runs to its end is counted too.
    QProcess p;
    p.start(cli, {u8("--config"), tdb.configPath(), u8("post"), file.fileName()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    KELMORA_CHECK_BALANCE(c);
    QVERIFY(sbStored(tdb, u8("A"), u8("G2")) >= 407.0);
}

// A figure the store now refuses, written around it (an older program, plain
// SQL): once it is gone again the small figures are what the documents give.
// Adding 1e17 to a stock of 51 and taking it away in floating point left 48,
// and a sale of 51 then took the real stock below zero.
void TestStockBalance::hugeFigureLeavesSmallFiguresExact()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c,
        u8("insert into t_goods(F_Code,F_Name,F_Flag) values('G1','甲',0);"
           "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
           "values('R1','A','S','2024-01-01',1,1);"
           "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,F_CBprice) "
           "values('R1','G1','甲',51,2,102,102);"
           "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
           "values('H1','A','S','2024-01-02',1,1);"
           "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,F_CBprice) "
           "values('H1','G1','甲',1e17,0,0,0)")));
    KELMORA_CHECK_BALANCE(c);
    ScriptedMessenger mess;
    DocumentStore store(testContext());
    QCOMPARE(store.remove(u8("H1")), DocumentStore::Done);
    QVERIFY2(sbStored(tdb, u8("A"), u8("G1")) == 51.0, qPrintable(QString::number(sbStored(tdb, u8("A"), u8("G1")))));
    QVERIFY(StockLookup::GetStockAmount(testContext(), u8("A"), u8("G1")) == 51.0);
    KELMORA_CHECK_BALANCE(c);
    // The same written by an edit of a line, and edited back.
    QVERIFY(sbRun(c,
        u8("insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
           "values('H2','A','S','2024-01-03',1,1);"
           "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,F_CBprice) "
           "values('H2','G1','甲',3,0,0,0);"
           "update DepotD set F_Amount = 1e17 where F_Code = 'H2';"
           "update DepotD set F_Amount = 3 where F_Code = 'H2'")));
    QVERIFY(sbStored(tdb, u8("A"), u8("G1")) == 54.0);
    KELMORA_CHECK_BALANCE(c);
    // Negative stock stays impossible.
    Document sale = DocFixture::document(-2, u8("A"), u8("K"), {DocFixture::line(u8("G1"), 55)}, u8("x"));
    QCOMPARE(store.save(sale, {}), DocumentStore::Refused);
    sale.lines[0] = DocFixture::line(u8("G1"), 54);
    QCOMPARE(store.save(sale, {}), DocumentStore::Done);
    QVERIFY(sbStored(tdb, u8("A"), u8("G1")) == 0.0);
    KELMORA_CHECK_BALANCE(c);
}

// An infinite figure in a column that can hold one: the balance shows it,
// check-balances agrees with the documents (infinity equals itself), and the
// document can be deleted (+inf - inf is no number: on SQLite a NULL the
// balance's NOT NULL columns refused, so the delete failed for ever).
void TestStockBalance::infiniteFigureCanBeDeleted()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // SQLite reads 9e999 as infinity; PostgreSQL's NUMERIC(19,4) holds none, its DOUBLE PRECISION does.
    const QString inf = tdb.isPostgres() ? u8("CAST('Infinity' AS DOUBLE PRECISION)") : u8("9e999");
    const QString total = tdb.isPostgres() ? u8("0") : inf;
    QVERIFY(sbRun(c,
        u8("insert into t_goods(F_Code,F_Name,F_Flag) values('G1','甲',0);"
           "insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values('A','G1',7,2,14);"
           "insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Flag,F_OperFlag) "
           "values('H1','A','S','2024-01-02',1,1);"
           "insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,F_CBprice) "
           "values('H1','G1','甲',1,0,%1,%2)")
            .arg(total, inf)));
    QVERIFY(std::isinf(tdb.dataModule().GetSqlFloat(u8("select F_CBprice from StockBalance where F_Lines > 0"))));
    KELMORA_CHECK_BALANCE(c);
    QString error;
    QVERIFY2(StockBalance::rebuild(c, &error), qPrintable(error));
    KELMORA_CHECK_BALANCE(c);
    ScriptedMessenger mess;
    DocumentStore store(testContext());
    QCOMPARE(store.remove(u8("H1")), DocumentStore::Done);
    QVERIFY(sbStored(tdb, u8("A"), u8("G1")) == 7.0);
    QCOMPARE(tdb.dataModule().GetSqlFloat(u8("select F_BegPrice from StockBalance where F_GoodCode = 'G1'")), 14.0);
    KELMORA_CHECK_BALANCE(c);
}

// The command line's post goes through the store: a quantity of 1e17 is
// refused with the field and the limit named, and nothing is written.
void TestStockBalance::cliPostRefusesHugeQuantity()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    // A depot and a supplier the post accepts, so only the quantity is refused.
    QVERIFY(sbRun(c,
        u8("insert into t_code(F_Name,F_type) values('A','depot');"
           "insert into t_client(F_Code,F_Name,F_operFlag) values('S','S',0)")));
    const qint64 before = tdb.dataModule().GetSqlInt(u8("select count(*) from DepotM"));
    QFile file(QDir(tdb.dir()).filePath(u8("huge.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"kind":1,"date":"2024-01-10","depot":"A","client":"S","lines":[{"goods":"G1","amount":1e17,"price":2}]})");
    file.close();
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status = app.run({u8("--config"), tdb.configPath(), u8("post"), file.fileName()}, {});
    e.flush();
    QVERIFY2(status != 0, qPrintable(out));
    QVERIFY2(err.contains(u8("数量超出允许范围，绝对值须小于1,000,000,000,000")), qPrintable(err));
    QCOMPARE(tdb.dataModule().GetSqlInt(u8("select count(*) from DepotM")), before);
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 12.0);
    KELMORA_CHECK_BALANCE(c);
}

// A database of the version before: its balance may have drifted under large
// figures. The upgrade gives it the new triggers and makes the balance again.
void TestStockBalance::upgradeMendsDrift()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(sbRun(c, u8(kSbFixture)));
    QVERIFY(c.exec(u8("update StockBalance set F_Amount = F_Amount - 3 where F_Depot = 'A' and F_GoodCode = 'G1'")));
    QVERIFY(c.exec(u8("update kelmora_schema set F_Version = 10")));
    QString error;
    QVERIFY2(Schema::migrate(c, &error), qPrintable(error));
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(sbStored(tdb, u8("A"), u8("G1")), 12.0);
    // The triggers it now has sum a large figure again from the documents.
    QVERIFY(sbRun(c,
        u8("update DepotD set F_Amount = 1e17 where F_Code = 'R1'; "
           "update DepotD set F_Amount = 5 where F_Code = 'R1'")));
    QVERIFY(sbStored(tdb, u8("A"), u8("G1")) == 12.0);
    KELMORA_CHECK_BALANCE(c);
}

QTEST_GUILESS_MAIN(TestStockBalance)
#include "tst_stockbalance.moc"
