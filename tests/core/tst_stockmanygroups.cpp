// kelmora-test: pg
#include "app/session.h"
#include "app/sysoptions.h"
#include "reports/reportregistry.h"
#include "support/testdatabase.h"

#include <QtTest>
#include <algorithm>

namespace {
// With 3000 goods there are 3000 rows for A, 3000 for B and 1000 for C, 7000 groups in all.
const int kMgGoods = 3000;

// Goods G1 to G3000; a receipt into depot A of i pieces of good i whose lines come in
// two runs with the lines of an issue from depot B (one piece of every good) between
// them; two pieces of every third good as opening stock in depot C. Thousands of
// depot and good pairs, and a document whose lines do not all follow each other.
void mgBusiness(Connection& c)
{
    // A recursive CTE counting 1 to 3000, put in front of each insert that needs a row per good.
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                                           "%1) ")
                                .arg(kMgGoods);
    // Statements run in this order: IN1's lines for goods up to 1500, then all of OUT1, then IN1's
    // remaining lines, so IN1's rows are split in insert order. Codes are "G" plus an unpadded
    // number, so in text order G10 comes before G2.
    const QStringList statements {
        numbers
            + QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag,F_EnterPrice) select 'G' || i,'good ' || i,0,1 "
                             "from n"),
        QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_MakeDate,F_Date) values('IN1',1,1,'A',"
                       "'2024-03-01 00:00:00','2024-03-01 00:00:00')"),
        QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_MakeDate,F_Date) values('OUT1',-2,-1,"
                       "'B','2024-03-02 00:00:00','2024-03-02 00:00:00')"),
        numbers
            + QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_CBprice) select 'IN1','G' || "
                             "i,'good ' || i,i,i from n where i <= %1")
                  .arg(kMgGoods / 2),
        numbers
            + QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_CBprice) select 'OUT1','G' "
                             "|| i,'good ' || i,1,1 from n"),
        numbers
            + QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_CBprice) select 'IN1','G' || "
                             "i,'good ' || i,i,i from n where i > %1")
                  .arg(kMgGoods / 2),
        numbers
            + QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) select 'C','G' "
                             "|| i,2,0,2 from n where i % 3 = 0"),
    };
    for (const QString& sql : statements)
        QVERIFY2(c.exec(sql), qPrintable(c.errorString()));
}

// first and second hold depot and good, or good and depot, as byDepot chooses. The order ignores
// the quantity, and equality compares it fuzzily.
struct MgRow
{
    QByteArray first, second;
    double quantity;
    bool operator<(const MgRow& o) const { return first != o.first ? first < o.first : second < o.second; }
    bool operator==(const MgRow& o) const
    {
        return first == o.first && second == o.second && qFuzzyCompare(quantity, o.quantity);
    }
};
} // namespace

namespace QTest {
// Lets QCOMPARE print a differing row; the copy is made with qstrdup because QTest frees the
// returned string with delete[].
template <> char* toString(const MgRow& r)
{
    return qstrdup(r.first + ' ' + r.second + ' ' + QByteArray::number(r.quantity));
}
} // namespace QTest

class TestStockManyGroups : public QObject
{
    Q_OBJECT
private slots:
    void everyGroupInOrder_data();
    void everyGroupInOrder();
};

void TestStockManyGroups::everyGroupInOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("depotField");
    QTest::addColumn<QString>("goodField");
    QTest::addColumn<QString>("quantityField");
    QTest::addColumn<bool>("byDepot"); // rows by depot then good, else by good then depot
    QTest::newRow("stock query") << QStringLiteral("depotbegtj") << QStringLiteral("F_depot")
                                 << QStringLiteral("F_goodcode") << QStringLiteral("F_end") << false;
    QTest::newRow("summary") << QStringLiteral("depotchangefx") << QStringLiteral("F_Depot")
                             << QStringLiteral("F_GoodCode") << QStringLiteral("F_End") << true;
}

void TestStockManyGroups::everyGroupInOrder()
{
    QFETCH(QString, key);
    QFETCH(QString, depotField);
    QFETCH(QString, goodField);
    QFETCH(QString, quantityField);
    QFETCH(bool, byDepot);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    mgBusiness(tdb.connection());
    if (QTest::currentTestFailed())
        return;

    QList<MgRow> expected;
    // A holds i pieces of good i and B holds −1 of every good from the issue.
    auto expect = [&](const char* depot, int good, double quantity) {
        const QByteArray d(depot), g = "G" + QByteArray::number(good);
        expected << (byDepot ? MgRow {d, g, quantity} : MgRow {g, d, quantity});
    };
    for (int i = 1; i <= kMgGoods; ++i) {
        expect("A", i, i);
        expect("B", i, -1);
        if (i % 3 == 0)
            expect("C", i, 2);
    }
    // Byte order of the codes, the same order that MgRow::operator< gives, is the order the report
    // rows must follow.
    std::sort(expected.begin(), expected.end());

    Session session;
    session.operCode = QStringLiteral("000");
    session.rPrice = true;
    SysOptions options;
    options.costingMode = 1;
    ReportResult r;
    QString error;
    QVERIFY2(
        ReportRegistry::run(key, tdb.connection(), session, options, ReportFilter(), r, &error), qPrintable(error));
    QList<MgRow> got;
    for (int i = 0; i < r.rows.size(); ++i) {
        // The two reports spell their column names in different case, so the names come from the
        // data row.
        const QByteArray d = r.value(i, depotField).toString().toUtf8();
        const QByteArray g = r.value(i, goodField).toString().toUtf8();
        const double q = r.value(i, quantityField).toDouble();
        got << (byDepot ? MgRow {d, g, q} : MgRow {g, d, q});
    }
    // Comparing the counts first reports a missing or extra group plainly before the element-wise
    // comparison.
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestStockManyGroups)
#include "tst_stockmanygroups.moc"
