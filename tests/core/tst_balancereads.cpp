// kelmora-test: pg
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/dates.h"
#include "documents/entrystocktable.h"
#include "reports/pickerstocktable.h"
#include "support/balancecheck.h"
#include "support/stockreportsreference.h"
#include "support/tempgoodrows.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QRegularExpression>
#include <QtTest>
#include <cmath>

// The stock reports read the stock balance less the documents dated from the
// period on. These cases put documents where that subtraction is easy to get
// wrong: before the first day a report knows, after its last, without a date,
// on the period's edges, and moved in time after they were posted.
namespace {
// Keys of the four stock reports that are compared against the reference.
const QStringList kBrKeys {QStringLiteral("depotchangefx"), QStringLiteral("depotdetailfx"),
    QStringLiteral("depotbegtj"), QStringLiteral("depotalarmtj")};

// One document line; cost goes to F_CBprice, and flag 1 marks a product line.
struct BrLine
{
    const char* good;
    double amount, total, cost;
    int flag = 0;
};

// Runs the statement and logs the database error together with the SQL when it fails, returning
// the result so that callers can chain with &&.
bool brExec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    if (c.exec(sql, p))
        return true;
    qWarning("%s in %s", qPrintable(c.errorString()), qPrintable(sql));
    return false;
}

// Writes the header with the same day in F_MakeDate and F_Date, then one line per entry; each line
// takes name, type and unit from t_goods through a select, so a good missing from t_goods inserts
// no row. Stops at the first failure.
bool brDocument(Connection& c, const char* code, int kind, int operFlag, const char* depot, const char* client,
    const QVariant& day, const QList<BrLine>& lines)
{
    if (!brExec(c,
            QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate,F_Date) "
                           "values(:c,:k,:o,:d,:cl,:md,:md)"),
            {{QStringLiteral("c"), QString::fromLatin1(code)}, {QStringLiteral("k"), kind},
                {QStringLiteral("o"), operFlag}, {QStringLiteral("d"), QString::fromUtf8(depot)},
                {QStringLiteral("cl"), QString::fromUtf8(client)}, {QStringLiteral("md"), day}}))
        return false;
    for (const BrLine& l : lines)
        if (!brExec(c,
                QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Unit,F_Amount,F_Price,"
                               "F_TotalPrice,F_CBprice,F_flag) select :c,F_Code,F_Name,F_Type,F_Unit,:a,1,:t,:cb,:f "
                               "from t_goods where F_Code = :g"),
                {{QStringLiteral("c"), QString::fromLatin1(code)}, {QStringLiteral("g"), QString::fromLatin1(l.good)},
                    {QStringLiteral("a"), l.amount}, {QStringLiteral("t"), l.total}, {QStringLiteral("cb"), l.cost},
                    {QStringLiteral("f"), l.flag}}))
            return false;
    return true;
}

// Converts a calendar day to the form Dates::sqlDate stores, so documents compare like those the
// application writes.
QVariant brDay(int y, int m, int d)
{
    return Dates::sqlDate(QDate(y, m, d));
}

// Goods, opening stock and documents around February 2024.
bool brBusiness(Connection& c)
{
    // A NULL string value, so CGDX is stored without a date.
    const QVariant noDay(QMetaType(QMetaType::QString));
    // The && chain stops at the first failed insert and returns false.
    return brExec(c,
               QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Unit,F_EnterPrice,F_Flag,F_DeptUp,"
                              "F_DeptDown) values('G1','甲','\\\\食品','箱',2,0,50,5),('G2','乙','\\\\五金','个',3,0,"
                              "0,8),('G3','丙','\\\\食品','箱',4,0,1,0),('P','成品','\\\\五金','台',9,0,10,1)"))
        && brExec(c,
            QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values"
                           "('A','G1',10,2,20),('B','G2',4,3,12),('A','G3',1,4,4)"))
        // Before the first day a report knows: part of every opening.
        && brDocument(c, "CGD0", 1, 1, "A", "S", brDay(1900, 1, 2), {{"G1", 1, 2, 2}})
        && brDocument(c, "CGD1", 1, 1, "A", "S", brDay(2024, 1, 31), {{"G1", 2, 4, 4}, {"G2", 3, 9, 9}})
        // On both edges of February.
        && brDocument(c, "XSD1", -2, -1, "A", "K", brDay(2024, 2, 1), {{"G1", 4, 12, 8}})
        && brDocument(c, "DBD1", 10, 1, "B", "A", brDay(2024, 2, 29), {{"G1", 1, 2, 2}, {"G3", 1, 4, 4}})
        // An assembly the other way round books receipts on its header depot too.
        && brDocument(c, "ZZD1", 12, 1, "B", "A", brDay(2024, 2, 15), {{"P", 1, 5, 5, 1}, {"G3", 1, 4, 4}})
        // After the period, after the last day, and without a date: only current stock sees them.
        && brDocument(c, "XSD2", -2, -1, "B", "K", brDay(2024, 3, 1), {{"G2", 5, 20, 15}})
        && brDocument(c, "CGD9", 1, 1, "A", "S", brDay(3000, 12, 1), {{"G1", 7, 14, 14}})
        && brDocument(c, "CGDX", 1, 1, "B", "S", noDay, {{"G2", 6, 18, 18}, {"G3", 2, 8, 8}});
}

// Default options differing only in costing mode; brCompareAll tries modes 0 to 2.
SysOptions brOptions(int mode)
{
    SysOptions o;
    o.costingMode = mode;
    return o;
}

// Six filters, each once without and once with empty rows, giving 12; "from after to" is an empty
// range and "one good" also restricts to G2.
QList<QPair<QString, ReportFilter>> brFilters()
{
    QList<QPair<QString, ReportFilter>> out;
    // An empty code leaves the filter on all goods.
    auto add = [&](const char* name, const QDate& from, const QDate& to, bool all, const char* code = "") {
        ReportFilter f;
        f.from = from;
        f.to = to;
        f.all = all;
        f.goodCode = QString::fromLatin1(code);
        out << qMakePair(QString::fromLatin1(name), f);
    };
    for (bool all : {false, true}) {
        add("no dates", {}, {}, all);
        add("february", QDate(2024, 2, 1), QDate(2024, 2, 29), all);
        add("from only", QDate(2024, 2, 2), {}, all);
        add("to only", {}, QDate(2024, 2, 28), all);
        add("from after to", QDate(2024, 3, 1), QDate(2024, 1, 31), all);
        add("one good", QDate(2024, 1, 1), QDate(2024, 12, 31), all, "G2");
    }
    return out;
}

// Every report, filter, costing method and session against the reference.
void brCompareAll(Connection& c, const QString& step)
{
    // An unrestricted report session and one restricted to depot B, so rows of other depots must
    // be hidden the same way the reference hides them.
    const QList<Session> sessions {TestSession::reportAdmin(), TestSession::restrictedTo({QStringLiteral("B")}, true)};
    // 12 filters × 4 reports × 3 costing modes × 2 sessions gives 288 comparisons per call; each
    // failure message names all five so that the failing case can be found.
    for (const auto& [name, filter] : brFilters())
        for (const QString& key : kBrKeys)
            for (int mode = 0; mode < 3; ++mode)
                for (int s = 0; s < sessions.size(); ++s) {
                    const QString what
                        = QStringLiteral("%1: %2, \"%3\"%4, costing %5, session %6")
                              .arg(step, key, name, filter.all ? QStringLiteral(" with empty rows") : QString())
                              .arg(mode)
                              .arg(s);
                    // An empty string means the report matched the reference.
                    const QString diff = StockReportsReference::mismatch(key, c, sessions[s], brOptions(mode), filter);
                    QVERIFY2(diff.isEmpty(), qPrintable(what + QStringLiteral(": ") + diff));
                }
}

} // namespace

class TstBalanceReads : public QObject
{
    Q_OBJECT
private slots:
    void reportsMatchTheDocuments_data();
    void reportsMatchTheDocuments();
    void pickerTableFollowsEdits();
};

// Each row is one change applied to the posted documents before the balance and the reports are
// checked again; an empty change compares them as posted.
void TstBalanceReads::reportsMatchTheDocuments_data()
{
    // What happens after the documents are in, before the reports are compared again.
    QTest::addColumn<QString>("change");
    QTest::newRow("as posted") << QString();
    QTest::newRow("a document moved into the period")
        << QStringLiteral("update DepotM set F_MakeDate = '2024-02-10 00:00:00' where F_Code = 'XSD2'");
    QTest::newRow("a document moved out of it")
        << QStringLiteral("update DepotM set F_MakeDate = '2024-03-02 00:00:00' where F_Code = 'XSD1'");
    QTest::newRow("a dated document loses its date")
        << QStringLiteral("update DepotM set F_MakeDate = NULL where F_Code = 'DBD1'");
    QTest::newRow("an undated document gets one")
        << QStringLiteral("update DepotM set F_MakeDate = '2024-02-29 00:00:00' where F_Code = 'CGDX'");
    QTest::newRow("a line of the period deleted")
        << QStringLiteral("delete from DepotD where F_Code = 'DBD1' and F_GoodCode = 'G3'");
    QTest::newRow("a whole period emptied") << QStringLiteral(
        "delete from DepotD where F_Code in (select F_Code from DepotM where F_MakeDate >= '2024-02-01 00:00:00' and "
        "F_MakeDate < '2024-03-01 00:00:00')");
    QTest::newRow("a good's issues cancel its receipts")
        << QStringLiteral("update DepotD set F_Amount = 3, F_TotalPrice = 9, F_CBprice = 9 where F_Code = 'XSD2'");
}

void TstBalanceReads::reportsMatchTheDocuments()
{
    QFETCH(QString, change);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(brBusiness(c));
    if (!change.isEmpty()) {
        // On PostgreSQL each quoted midnight literal is wrapped, e.g. '2024-02-10 00:00:00'
        // becomes CAST('2024-02-10 00:00:00' AS TIMESTAMP); other databases get the SQL unchanged.
        QString sql = change;
        // Dates in the stored form; PostgreSQL compares its timestamps with typed values only.
        if (c.isPostgres())
            sql.replace(QRegularExpression(QStringLiteral("'(\\d{4}-\\d{2}-\\d{2} 00:00:00)'")),
                QStringLiteral("CAST('\\1' AS TIMESTAMP)"));
        QVERIFY(brExec(c, sql));
    }
    // The balance is checked against the raw rows first, so a report mismatch is not confused with
    // a balance already wrong.
    KELMORA_CHECK_BALANCE(c);
    // The data tag labels each failure with the change that was applied.
    brCompareAll(c, QString::fromUtf8(QTest::currentDataTag()));
}

// The picker's table built from the balance equals the per-good rows built from
// the lines, after documents are edited and deleted.
void TstBalanceReads::pickerTableFollowsEdits()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(brBusiness(c));
    // XSD1 now issues 9 of G1 at a cost of 30.
    QVERIFY(brExec(c, QStringLiteral("update DepotD set F_Amount = 9, F_CBprice = 30 where F_Code = 'XSD1'")));
    // Only the header of CGD1 is deleted here.
    QVERIFY(brExec(c, QStringLiteral("delete from DepotM where F_Code = 'CGD1'")));
    // Issued to zero in A: the row goes.
    QVERIFY(brExec(c,
        QStringLiteral("update DepotD set F_Amount = 0, F_CBprice = 0, F_TotalPrice = 0 where F_Code "
                       "= 'CGD9'")));
    // For each costing mode, the picker's table built from the balance is compared with the entry
    // table filled good by good from the lines.
    for (int mode = 0; mode < 3; ++mode) {
        // Both tables write the same per-good rows, so the expected rows are read right after the
        // build and before the entry table clears them.
        PickerStockTable full(c);
        QVERIFY2(full.build(mode), qPrintable(full.errorString()));
        const QMap<QString, TempGoodRow> expected = tempGoodRows(c, true);
        // Keys read good|depot; G1 in A must exist, so the comparison is not made over an empty
        // map.
        QVERIFY(expected.contains(QStringLiteral("G1|A")));
        EntryStockTable mine(c);
        // Clearing first leaves only the rows that the four fills write.
        QVERIFY(mine.clear());
        for (const char* g : {"G1", "G2", "G3", "P"})
            QVERIFY2(mine.fill(QString::fromLatin1(g), mode), qPrintable(mine.errorString()));
        const QMap<QString, TempGoodRow> got = tempGoodRows(c, true);
        // Same keys first, then the first three values of each row must agree within 1e-9.
        QCOMPARE(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            for (int i = 0; i < 3; ++i)
                QVERIFY2(std::fabs(got.value(it.key()).values().at(i) - it.value().values().at(i)) < 1e-9,
                    qPrintable(QStringLiteral("costing %1, %2 column %3").arg(mode).arg(it.key()).arg(i)));
    }
}

QTEST_GUILESS_MAIN(TstBalanceReads)
#include "tst_balancereads.moc"
