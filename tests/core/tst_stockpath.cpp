// kelmora-test: pg
// The stock query and the movement summary read the maintained balance. With
// their tick box's rows (the windows' build), a row without stock shows when a
// line or an opening row names it: these cases are where the balance's own
// counting differs from that and the reports must correct it.
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/dates.h"
#include "reports/reportregistry.h"
#include "support/stockreportsreference.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

namespace {
struct SpLine
{
    QString good;
    double amount;
    int flag = 0;
};

void spHeader(Connection& c, const QString& code, int kind, int operFlag, const QString& depot, const QString& client,
    const QVariant& date)
{
    QVERIFY2(c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date) "
                                   "values(:c,:k,:o,:d,:cl,:md,:md)"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}, {QStringLiteral("o"), operFlag},
                     {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client}, {QStringLiteral("md"), date}}),
        qPrintable(c.errorString()));
}

void spLines(Connection& c, const QString& code, const QList<SpLine>& lines)
{
    for (const SpLine& l : lines)
        QVERIFY2(c.exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,"
                                       "F_CBprice,F_flag) values(:c,:g,:g,:a,2,:t,:t,:f)"),
                     {{QStringLiteral("c"), code}, {QStringLiteral("g"), l.good}, {QStringLiteral("a"), l.amount},
                         {QStringLiteral("t"), 2 * l.amount}, {QStringLiteral("f"), l.flag}}),
            qPrintable(c.errorString()));
}

QVariant spDay(int month, int day)
{
    return Dates::sqlDate(QDate(2024, month, day));
}

// A small business with the cases: an opening row, a line whose document is
// gone, an assembly that books a receipt on its header depot, a document after
// the periods asked for and one without a date.
void spBusiness(Connection& c)
{
    for (const char* g : {"G1", "G2", "G3", "G4", "G5"})
        QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag,F_EnterPrice) values(:g,:g,0,3)"),
            {{QStringLiteral("g"), QString::fromLatin1(g)}}));
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('A仓','G1',10,2,20)")));
    spLines(c, QStringLiteral("GONE1"), {{QStringLiteral("G2"), 3}});
    // Product G3 made in A仓 from G4 taken out of B仓.
    spHeader(c, QStringLiteral("ZZ1"), 12, 1, QStringLiteral("A仓"), QStringLiteral("B仓"), spDay(3, 10));
    spLines(c, QStringLiteral("ZZ1"), {{QStringLiteral("G3"), 1, 1}, {QStringLiteral("G4"), 2}});
    spHeader(c, QStringLiteral("LATE1"), 1, 1, QStringLiteral("A仓"), QStringLiteral("供应商"), spDay(5, 1));
    spLines(c, QStringLiteral("LATE1"), {{QStringLiteral("G5"), 6}});
    spHeader(c, QStringLiteral("NODATE1"), 1, 1, QStringLiteral("A仓"), QStringLiteral("供应商"),
        QVariant(QMetaType(QMetaType::QString)));
    spLines(c, QStringLiteral("NODATE1"), {{QStringLiteral("G2"), 4}});
}

// "depot good" of every row, "-" for no depot.
QStringList spKeys(const ReportResult& r, const char* depotField, const char* goodField)
{
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i) {
        const QVariant d = r.value(i, QString::fromLatin1(depotField));
        out << (d.isNull() ? QStringLiteral("-") : d.toString()) + QLatin1Char(' ')
                + r.value(i, QString::fromLatin1(goodField)).toString();
    }
    return out;
}
} // namespace

class TestStockPath : public QObject
{
    Q_OBJECT
private slots:
    void rowsWithoutStock_data();
    void rowsWithoutStock();
};

void TestStockPath::rowsWithoutStock_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QStringList>("rows");
    const QString stock = QStringLiteral("depotbegtj"), summary = QStringLiteral("depotchangefx");
    // The gone document's line names G2 without a depot; the assembly's
    // component counts in B仓 only.
    QTest::newRow("stock query") << stock << QDate() << QDate() << QString()
                                 << QStringList {QStringLiteral("A仓 G1"), QStringLiteral("- G2"),
                                        QStringLiteral("A仓 G2"), QStringLiteral("A仓 G3"), QStringLiteral("B仓 G4"),
                                        QStringLiteral("A仓 G5")};
    QTest::newRow("stock query, a depot typed") << stock << QDate() << QDate() << QStringLiteral("A")
                                                << QStringList {QStringLiteral("A仓 G1"), QStringLiteral("A仓 G2"),
                                                       QStringLiteral("A仓 G3"), QStringLiteral("A仓 G5")};
    // Within the assembly's month its receipt on A仓 shows; the later document
    // and the one without a date name nothing.
    QTest::newRow("summary, the assembly's month") << summary << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QString()
                                                   << QStringList {QStringLiteral("A仓 G1"), QStringLiteral("A仓 G3"),
                                                          QStringLiteral("A仓 G4"), QStringLiteral("B仓 G4")};
    QTest::newRow("summary, the month after")
        << summary << QDate(2024, 4, 1) << QDate(2024, 4, 30) << QString()
        << QStringList {QStringLiteral("A仓 G1"), QStringLiteral("A仓 G3"), QStringLiteral("B仓 G4")};
    QTest::newRow("summary, the first day after the last")
        << summary << QDate(2024, 5, 2) << QDate(2024, 3, 1) << QString()
        << QStringList {
               QStringLiteral("A仓 G1"), QStringLiteral("A仓 G3"), QStringLiteral("A仓 G5"), QStringLiteral("B仓 G4")};
    QTest::newRow("summary, no dates") << summary << QDate() << QDate() << QString()
                                       << QStringList {QStringLiteral("A仓 G1"), QStringLiteral("A仓 G3"),
                                              QStringLiteral("A仓 G4"), QStringLiteral("A仓 G5"),
                                              QStringLiteral("B仓 G4")};
}

void TestStockPath::rowsWithoutStock()
{
    QFETCH(QString, key);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, depot);
    QFETCH(QStringList, rows);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    spBusiness(c);
    const Session s = TestSession::reportAdmin();
    for (int mode = 0; mode < 3; ++mode) {
        SysOptions o;
        o.costingMode = mode;
        ReportFilter f;
        f.all = true;
        f.from = from;
        f.to = to;
        f.depot = depot;
        ReportResult built;
        const QString diff = StockReportsReference::mismatch(key, c, s, o, f, &built);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const bool stock = key == QLatin1String("depotbegtj");
        // The order is the reference's (NULL depots sort by the engine's rule).
        QStringList keys = spKeys(built, stock ? "F_depot" : "F_Depot", stock ? "F_goodcode" : "F_GoodCode");
        keys.sort();
        rows.sort();
        QCOMPARE(keys, rows);
    }
}

QTEST_GUILESS_MAIN(TestStockPath)
#include "tst_stockpath.moc"
