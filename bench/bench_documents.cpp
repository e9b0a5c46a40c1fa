// Benchmarks of the document core on a generated business:
//   bench_documents [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                   [--goods N] [--depots N] [--lines N] [--profile uniform|realistic] [--samples N] [--regenerate]
// The database is generated once per size and kept for later runs.
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "benchutil.h"
#include "data/connection.h"
#include "data/databasesetup.h"
#include "data/datamodule.h"
#include "data/transaction.h"
#include "datagen.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "reports/pickerstocktable.h"
#include "support/testsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using Bench::medianOf;
using Bench::msOf;
using Bench::out;

// The hand-written statements are prepared once too, as the look-ups are.
QSqlQuery* runPrepared(const QString& sql, const SqlParams& p)
{
    // Takes the statement from the connection's cache of prepared queries and returns it still
    // holding its result set, so the caller reads the rows and must call finish() before the same
    // text is run again. It returns null when preparing or executing fails, after printing the
    // error.
    QSqlQuery* q = dm().connection().prepared(sql);
    if (!q) {
        out() << "prepare failed: " << dm().connection().errorString() << Qt::endl;
        return nullptr;
    }
    // Each key is bound with a leading colon, so the key "g" fills ":g" in the statement text.
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q->exec()) {
        out() << "statement failed: " << q->lastError().text() << Qt::endl;
        return nullptr;
    }
    return q;
}

// Returns the first column of the first row as a double. It returns 0 when the statement fails or
// yields no rows, so those cases look the same as a stock of zero.
double scalarOf(const QString& sql, const SqlParams& p)
{
    QSqlQuery* q = runPrepared(sql, p);
    const double v = q && q->next() ? q->value(0).toDouble() : 0;
    // Releases the result set so the cached statement is free for the next call.
    if (q)
        q->finish();
    return v;
}

// Stock of good :g in depot :d is the opening rows plus every movement line of the good. A normal
// line counts at the document's depot times F_OperFlag, and in flag 12 or 13 documents it counts
// at F_Client instead. A line with F_flag 1 counts negated at the document's depot. Flag 10
// documents also take the amount from F_Client. For example, 5 on a plain line of a document with
// F_OperFlag -1 gives -5. COALESCE turns an empty sum into 0.
const QString kHandStock = QStringLiteral(
    "select COALESCE((select sum(F_Amount) from t_begDept where F_GoodCode = :g and F_Depot = :d),0) + "
    "COALESCE((select sum(case when COALESCE(d.F_flag,0) <> 1 and m.F_Flag <> 12 and m.F_Flag <> 13 and m.F_Depot = "
    ":d then d.F_Amount*m.F_OperFlag else 0 end + case when COALESCE(d.F_flag,0) <> 1 and (m.F_Flag = 12 or m.F_Flag "
    "= 13) and m.F_Client = :d then d.F_Amount*m.F_OperFlag else 0 end + case when d.F_flag = 1 and m.F_Depot = :d "
    "then -d.F_Amount*m.F_OperFlag else 0 end + case when m.F_Flag = 10 and m.F_Client = :d then -d.F_Amount else 0 "
    "end) from DepotD d join DepotM m on m.F_Code = d.F_Code where d.F_GoodCode = :g),0)");

// Cost over all depots: every line of the good counts with its class sign (transfers net to 0).
const QString kHandCost = QStringLiteral(
    "select sum(q), sum(c) from (select F_Amount q, F_totalPrice c from t_begDept b join t_goods g on g.F_code = "
    "b.F_GoodCode where b.F_GoodCode = :g union all select sum(case when m.F_Flag = 10 then 0 when d.F_flag = 1 then "
    "-d.F_Amount*m.F_OperFlag else d.F_Amount*m.F_OperFlag end), sum(case when m.F_Flag = 10 then 0 when d.F_flag = "
    "1 then -d.F_CBprice*m.F_OperFlag else d.F_CBprice*m.F_OperFlag end) from DepotD d join DepotM m on m.F_Code = "
    "d.F_Code where d.F_GoodCode = :g) x");

// Applies the same depot rules to all goods at once and groups the rows by good and depot. A flag
// 10 document adds a second, negative row at its client. Price is cost divided by quantity, and a
// zero quantity divides by 1, so a row of 0 pieces costing 12 gets price 12. Rows whose quantity,
// cost and value are all zero are dropped.
const QString kHandPicker = QStringLiteral(
    "insert into tempGood(F_code,F_dept,F_amount,F_price,F_totalPrice,F_flag) select c, dp, q, cost/(case when q = 0 "
    "then 1 else q end), cost, 1 from (select c, dp, sum(q) q, sum(cost) cost, sum(v) v from (select F_GoodCode c, "
    "F_Depot dp, F_Amount q, F_totalPrice cost, F_totalPrice v from t_begDept union all select d.F_GoodCode, case "
    "when d.F_flag = 1 then m.F_Depot when m.F_Flag = 12 or m.F_Flag = 13 then m.F_Client else m.F_Depot end, "
    "(case when d.F_flag = 1 then -1 else 1 end)*m.F_OperFlag*d.F_Amount, (case when d.F_flag = 1 then -1 else 1 "
    "end)*m.F_OperFlag*d.F_CBprice, (case when d.F_flag = 1 then -1 else 1 end)*m.F_OperFlag*d.F_totalPrice from "
    "DepotD d join DepotM m on m.F_Code = d.F_Code union all select d.F_GoodCode, m.F_Client, -d.F_Amount, "
    "-d.F_CBprice, -d.F_totalPrice from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_Flag = 10) s group "
    "by c, dp) t where not (q = 0 and cost = 0 and v = 0)");

// Rows that hold something: both builds drop exact zeros, and sums in another
// order leave different rounding residue such as 1e-13.
const QString kPickerRowsWithStock
    = QStringLiteral("select count(*) from tempGood where abs(F_amount) > 1e-9 or abs(F_totalPrice) > 1e-6");

// One row of the printed table. ours and hand are medians in milliseconds, and a target of 0 is
// printed as it stands.
struct Figure
{
    QString name;
    double ours, hand, target;
    double oursCpu = -1; // processor time of this process, where measured
};

// The sales issue the posting is measured with: one of each good, at 10, cost 8.
Document postedIssue(const QString& depot, const QStringList& goods)
{
    // Kind -2 is the sales issue; the hand-written posting below inserts its header with the same
    // F_Flag -2 and F_OperFlag -1.
    Document doc;
    doc.kind = -2;
    doc.depot = depot;
    doc.client = QStringLiteral("基准客户");
    doc.maker = QStringLiteral("bench");
    for (const QString& g : goods) {
        DocumentLine l;
        l.goodCode = g;
        l.goodName = g;
        l.amount = 1;
        l.price = 10;
        l.totalPrice = 10;
        l.cbPrice = 8;
        doc.lines << l;
    }
    return doc;
}

// Runs f and adds its elapsed and processor milliseconds to the lists.
void timed(QList<double>& elapsed, QList<double>& cpu, const std::function<void()>& f)
{
    // Processor time is taken around the same call, so the elapsed and processor lists stay
    // index-aligned, one entry per run.
    const double c0 = Bench::cpuMs();
    elapsed << msOf(f);
    cpu << Bench::cpuMs() - c0;
}
} // namespace

int main(int argc, char* argv[])
{
    Bench::Program bench(argc, argv);
    if (!bench.open())
        return 1;
    DataModule& data = bench.data;
    const bool pg = bench.opt.pg();
    const DataGenerator::Size size = bench.opt.size();
    const int samples = bench.opt(QStringLiteral("--samples"), QStringLiteral("500")).toInt();
    out() << data.GetSqlInt(QStringLiteral("select count(*) from DepotD")) << " lines, "
          << data.GetSqlInt(QStringLiteral("select count(*) from DepotM")) << " documents" << Qt::endl;

    // Negative stock is off, so posting a sales issue runs its availability check; the goods
    // picked later all hold at least 1, so the check passes.
    Session::current() = TestSession::admin();
    SysOptions& so = SysOptions::current();
    so.costingMode = 1;
    so.negativeStock = false;
    QStringList depots;
    // Depots are listed in F_ID order, and the posting later takes the second one, or the first
    // when there is only one.
    data.FillList(QStringLiteral("select F_Name from t_code where F_type = 'depot' order by F_ID"), depots);
    QRandomGenerator rng(7);
    QList<Figure> figures;
    // Targets are in milliseconds; PostgreSQL gets looser ones.
    const double stockTarget = pg ? 5 : 2, pickerTarget = pg ? 1000 : 500, postTarget = pg ? 150 : 60;

    // Stock and cost look-ups.
    QList<double> ours, hand, oursCost, handCost;
    int mismatches = 0;
    for (int i = 0; i < samples; ++i) {
        // Goods codes are six-digit zero-padded numbers in 1..goods, because bounded's upper bound
        // is exclusive; 42 becomes "000042".
        const QString g = QStringLiteral("%1").arg(rng.bounded(1, size.goods + 1), 6, 10, QLatin1Char('0'));
        const QString d = depots[rng.bounded(int(depots.size()))];
        double a = 0, b = 0, c1 = 0;
        // Warm the good's pages first, so neither side pays for reading them from disk.
        StockLookup::GetStockAmount(Bench::context(), d, g);
        StockLookup::GetCostPrice(Bench::context(), QString(), g, QString());
        ours << msOf([&] { a = StockLookup::GetStockAmount(Bench::context(), d, g); });
        hand << msOf([&] { b = scalarOf(kHandStock, {{QStringLiteral("g"), g}, {QStringLiteral("d"), d}}); });
        // Only the stock answers are compared; the cost answers are timed but not checked.
        if (std::abs(a - b) > 1e-6)
            ++mismatches;
        oursCost << msOf([&] { c1 = StockLookup::GetCostPrice(Bench::context(), QString(), g, QString()); });
        handCost << msOf([&] {
            QSqlQuery* q = runPrepared(kHandCost, {{QStringLiteral("g"), g}});
            // The union returns an opening row and a movement row, and their sums give total
            // quantity and total cost. For example, 10 pieces at 80 plus -4 at -32 gives 6 and 48,
            // an average of 8. With zero quantity, or a failed statement, the good's enter price
            // is used instead. The result is only timed and then discarded.
            double qq = 0, cc = 0;
            while (q && q->next()) {
                qq += q->value(0).toDouble();
                cc += q->value(1).toDouble();
            }
            if (q)
                q->finish();
            (void)(qq == 0 ? StockLookup::enterPrice(Bench::context(), g) : cc / qq);
        });
    }
    figures << Figure {QStringLiteral("GetStockAmount (median)"), medianOf(ours), medianOf(hand), stockTarget};
    figures << Figure {
        QStringLiteral("GetCostPrice, all depots (median)"), medianOf(oursCost), medianOf(handCost), stockTarget};
    if (mismatches)
        out() << "WARNING: " << mismatches << " stock answers differ from the hand-written statement" << Qt::endl;

    // The goods picker's stock table.
    QList<double> pOurs, pHand, pCpu;
    // Three builds on a new table object each time. The build count is read before the
    // hand-written build replaces the contents of tempGood.
    for (int i = 0; i < 3; ++i) {
        PickerStockTable t(data.connection());
        timed(pOurs, pCpu, [&] {
            if (!t.build(1))
                out() << "build failed: " << t.errorString() << Qt::endl;
        });
        const qint64 rowsOurs = data.GetSqlInt(kPickerRowsWithStock);
        pHand << msOf([&] {
            // The hand-written statement only appends, so the rows from the previous build must be
            // cleared first.
            data.connection().exec(QStringLiteral("delete from tempGood"));
            if (!data.connection().exec(kHandPicker))
                out() << "hand build failed: " << data.connection().errorString() << Qt::endl;
        });
        const qint64 rowsHand = data.GetSqlInt(kPickerRowsWithStock);
        // Row counts are compared on the first run only.
        if (i == 0 && rowsOurs != rowsHand)
            out() << "WARNING: picker rows " << rowsOurs << " vs hand-written " << rowsHand << Qt::endl;
    }
    figures << Figure {QStringLiteral("goods picker stock table build"), medianOf(pOurs), medianOf(pHand), pickerTarget,
        medianOf(pCpu)};

    // Posting a 200-line sales issue with its availability check.
    PickerStockTable(data.connection()).build(1);
    const QString depot = depots[1 % depots.size()];
    QStringList codes;
    {
        QSqlQuery q(data.db());
        Sql::exec(q,
            QStringLiteral("select F_code from tempGood where F_dept = :d and F_amount >= 1 order by F_code LIMIT 200"),
            {{QStringLiteral("d"), depot}});
        while (q.next())
            codes << q.value(0).toString();
    }
    QList<double> postOurs, postHand, postCpu, bareCpu;
    // The posting runs only when 200 goods with stock of at least 1 were found; otherwise the
    // message near the end explains why it was skipped.
    for (int rep = 0; rep < 5 && codes.size() == 200; ++rep) {
        Document doc = postedIssue(depot, codes);
        DocumentStore store(Bench::context());
        DocumentStore::Result r = DocumentStore::Failed;
        timed(postOurs, postCpu, [&] { r = store.save(doc, {}); });
        if (r != DocumentStore::Done)
            out() << "post failed: " << int(r) << " " << store.errorString() << " " << bench.messenger.lastText()
                  << Qt::endl;
        // The document is removed whatever save returned, so each repetition starts from the
        // generated data.
        store.remove(doc.code);

        // Hand-written: one statement for the 200 stocks, one header insert, one 200-row insert.
        const QString code = QStringLiteral("HANDPOST%1").arg(rep);
        // Mirrors the real posting inside one serialized transaction: one grouped stock query for
        // all 200 goods, one header insert and one multi-row line insert.
        postHand << msOf([&] {
            Transaction tx(data.connection(), Transaction::Serialized);
            QSqlQuery q(data.db());
            Sql::exec(q,
                QStringLiteral("select g, sum(q) from (select F_GoodCode g, F_Amount q from t_begDept where F_Depot "
                               "= :d and F_GoodCode in (:list) union all select d.F_GoodCode, case when "
                               "COALESCE(d.F_flag,0) <> 1 and m.F_Flag <> 12 and m.F_Flag <> 13 and m.F_Depot = "
                               ":d then d.F_Amount*m.F_OperFlag else 0 end + case when COALESCE(d.F_flag,0) <> 1 "
                               "and (m.F_Flag = 12 or m.F_Flag = 13) and m.F_Client = :d then "
                               "d.F_Amount*m.F_OperFlag else 0 end + case when d.F_flag = 1 and m.F_Depot = :d "
                               "then -d.F_Amount*m.F_OperFlag else 0 end + case when m.F_Flag = 10 and "
                               "m.F_Client = :d then -d.F_Amount else 0 end from DepotD d join DepotM m on "
                               "m.F_Code = d.F_Code where d.F_GoodCode in (:list)) s group by g"),
                {{QStringLiteral("d"), depot}, {QStringLiteral("list"), codes}});
            int shortCount = 0;
            while (q.next())
                shortCount += q.value(1).toDouble() < 1 ? 1 : 0;
            data.connection().exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client) "
                                                  "values(:c,-2,-1,:d,'x')"),
                {{QStringLiteral("c"), code}, {QStringLiteral("d"), depot}});
            QStringList rows;
            SqlParams p;
            for (int i = 0; i < codes.size(); ++i) {
                // Each row reuses one placeholder for both code and name; for i = 3 the row is
                // "(:c,:g3,:g3,1,10,10,8)", which matches postedIssue's amount, price and cost.
                rows << QStringLiteral("(:c,:g%1,:g%1,1,10,10,8)").arg(i);
                p.insert(QStringLiteral("g%1").arg(i), codes[i]);
            }
            p.insert(QStringLiteral("c"), code);
            data.connection().exec(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,"
                                                  "F_TotalPrice,F_CBprice) values ")
                    + rows.join(QLatin1Char(',')),
                p);
            tx.commit();
        });
        // Lines are deleted before their header.
        data.connection().exec(QStringLiteral("delete from DepotD where F_Code = :c"), {{QStringLiteral("c"), code}});
        data.connection().exec(QStringLiteral("delete from DepotM where F_Code = :c"), {{QStringLiteral("c"), code}});
    }
    // What keeping the balance costs the posting: the same document posted with the
    // balance triggers dropped inside a transaction that is then rolled back.
    QList<double> postBare;
    for (int rep = 0; rep < 5 && codes.size() == 200; ++rep) {
        Document doc = postedIssue(depot, codes);
        Transaction outer(data.connection(), Transaction::Serialized);
        bool dropped = true;
        // Six triggers are dropped, tr_DepotM_balance_ins through tr_DepotD_balance_upd.
        // PostgreSQL needs "ON table" in DROP TRIGGER and SQLite does not. Once one drop fails,
        // the && skips the rest.
        for (const char* table : {"DepotM", "DepotD"})
            for (const char* e : {"ins", "del", "upd"}) {
                const QString name = QStringLiteral("tr_%1_balance_%2").arg(QLatin1String(table), QLatin1String(e));
                dropped = dropped
                    && data.connection().exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name
                        + (pg ? QStringLiteral(" ON ") + QLatin1String(table) : QString()));
            }
        if (!dropped) {
            out() << "cannot drop the balance triggers: " << data.connection().errorString() << Qt::endl;
            break;
        }
        DocumentStore store(Bench::context());
        DocumentStore::Result r = DocumentStore::Failed;
        timed(postBare, bareCpu, [&] { r = store.save(doc, {}); });
        if (r != DocumentStore::Done)
            out() << "post failed: " << int(r) << " " << store.errorString() << Qt::endl;
        // Rolling back removes the posted document and brings the dropped triggers back, so
        // nothing is removed by hand here.
        outer.rollback();
    }
    if (codes.size() == 200) {
        figures << Figure {QStringLiteral("post a 200-line sales issue"), medianOf(postOurs), medianOf(postHand),
            postTarget, medianOf(postCpu)};
        // This row has target 0 and is compared against the same hand-written median as the full
        // posting.
        if (!postBare.isEmpty())
            figures << Figure {QStringLiteral("post a 200-line sales issue, balance triggers dropped"),
                medianOf(postBare), medianOf(postHand), 0, medianOf(bareCpu)};
    } else
        out() << "not enough stocked goods in " << depot << " for the posting benchmark" << Qt::endl;

    // The load average is printed only where /proc/loadavg can be opened.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        out() << "load average: " << QString::fromLatin1(load.readAll()).trimmed() << Qt::endl;
    out() << Qt::endl
          << "| measure | ours (ms) | ours, processor (ms) | hand-written (ms) | ratio | target (ms) |" << Qt::endl;
    out() << "|---|---|---|---|---|---|" << Qt::endl;
    // Ratio is ours over hand-written, 0 when the hand figure is 0; 3.0 against 1.5 prints 2.00. A
    // negative processor time prints "-".
    for (const Figure& f : figures)
        out() << "| " << f.name << " | " << QString::number(f.ours, 'f', 3) << " | "
              << (f.oursCpu >= 0 ? QString::number(f.oursCpu, 'f', 1) : QStringLiteral("-")) << " | "
              << QString::number(f.hand, 'f', 3) << " | " << QString::number(f.hand > 0 ? f.ours / f.hand : 0, 'f', 2)
              << " | " << f.target << " |" << Qt::endl;
    return 0;
}
