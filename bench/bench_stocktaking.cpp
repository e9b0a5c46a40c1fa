// Posting a whole warehouse's stocktaking on a generated business:
//   bench_stocktaking [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                     [--goods N] [--depots N] [--lines N] [--profile uniform|realistic] [--samples N]
//                     [--count N] [--check] [--regenerate]
// The document counts --count goods (10,000 by default) of the depot holding most
// of them, each line the difference found; every sample is posted and deleted
// again. Beside the save with negative stock refused (the shortfall checks
// run), it is posted with negative stock allowed, and with the balance triggers
// dropped inside a transaction that is rolled back: the three show where the
// time goes, beside one stock look-up per line (what a line-by-line pass of
// the checks would cost) and the batched look-up the checks use. --check
// recomputes the balance afterwards (slow on big data).
#include "app/session.h"
#include "app/sysoptions.h"
#include "benchutil.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/transaction.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "stock/stockbalance.h"
#include "support/testsession.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {
using Bench::medianOf;
using Bench::msOf;
using Bench::out;

// Counted lines: mostly small gains, every third a loss within the stock.
Document stocktaking(const QString& depot, const QList<QPair<QString, double>>& goods)
{
    Document doc;
    doc.kind = 11;
    doc.depot = depot;
    doc.maker = QStringLiteral("bench");
    int i = 0;
    for (const auto& [code, stock] : goods) {
        DocumentLine l;
        l.goodCode = code;
        l.goodName = code;
        l.amount = (i++ % 3 == 0 && stock >= 1) ? -1 : 2;
        l.price = 5;
        l.totalPrice = 5 * l.amount;
        l.cbPrice = 4 * l.amount;
        doc.lines << l;
    }
    return doc;
}
} // namespace

int main(int argc, char* argv[])
{
    Bench::Program bench(argc, argv);
    if (!bench.open())
        return 1;
    DataModule& data = bench.data;
    Connection& c = data.connection();
    const bool pg = bench.opt.pg();
    const int samples = qMax(1, bench.opt(QStringLiteral("--samples"), QStringLiteral("3")).toInt());
    const int count = bench.opt(QStringLiteral("--count"), QStringLiteral("10000")).toInt();
    out() << data.GetSqlInt(QStringLiteral("select count(*) from DepotD")) << " lines" << Qt::endl;

    Session::current() = TestSession::admin();
    SysOptions::current().costingMode = 1;

    // The depot with the most stocked goods, and its goods with their stock.
    const QString depot = data.GetSqlStr(QStringLiteral("select F_Depot from StockBalance where F_Depot is not null "
                                                        "group by F_Depot order by count(*) desc, F_Depot")
        + c.dialect().limit(1));
    QList<QPair<QString, double>> goods;
    {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        if (!Sql::exec(q,
                QStringLiteral("select F_GoodCode, sum(F_BegAmount + F_Amount) from StockBalance where F_Depot = :d "
                               "and F_GoodCode in (select F_Code from t_goods where F_Flag = 0) group by F_GoodCode "
                               "order by F_GoodCode"),
                {{QStringLiteral("d"), depot}})) {
            out() << "cannot read the depot's goods: " << q.lastError().text() << Qt::endl;
            return 1;
        }
        while (q.next() && goods.size() < count)
            goods << qMakePair(q.value(0).toString(), q.value(1).toDouble());
    }
    // A smaller depot is topped up with goods it has none of.
    if (goods.size() < count) {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select F_Code from t_goods where F_Flag = 0 order by F_Code"));
        QSet<QString> have;
        for (const auto& g : goods)
            have.insert(g.first);
        while (q.next() && goods.size() < count)
            if (!have.contains(q.value(0).toString()))
                goods << qMakePair(q.value(0).toString(), 0.0);
    }
    out() << "depot " << depot << ", " << goods.size() << " lines" << Qt::endl;

    // Elapsed and processor time of this process: on an embedded database the
    // latter is the whole cost, apart from the waits for a core on a shared machine.
    QHash<const QList<double>*, QList<double>> cpu;
    auto timed = [&](QList<double>& times, const std::function<void()>& f) {
        const double c0 = Bench::cpuMs();
        times << msOf(f);
        cpu[&times] << Bench::cpuMs() - c0;
    };
    auto post = [&](bool negative, QList<double>& times) {
        Document doc = stocktaking(depot, goods);
        DocumentStore store(Bench::context());
        DocumentStore::SaveOptions o;
        o.negativeStock = negative;
        DocumentStore::Result r = DocumentStore::Failed;
        timed(times, [&] { r = store.save(doc, o); });
        if (r != DocumentStore::Done) {
            out() << "post failed: " << int(r) << " " << store.errorString() << " " << bench.messenger.lastText()
                  << Qt::endl;
            return false;
        }
        DocumentStore::SaveOptions d;
        d.negativeStock = true;
        if (store.remove(doc.code, d) != DocumentStore::Done) {
            out() << "delete failed: " << store.errorString() << Qt::endl;
            return false;
        }
        return true;
    };
    QList<double> checked, allowed, bare;
    for (int i = 0; i < samples; ++i)
        if (!post(false, checked) || !post(true, allowed))
            return 1;
    // The balance's share: the same save without its triggers, rolled back.
    for (int i = 0; i < samples; ++i) {
        Transaction outer(c, Transaction::Serialized);
        bool dropped = true;
        for (const char* table : {"DepotM", "DepotD"})
            for (const char* e : {"ins", "del", "upd"})
                dropped = dropped
                    && c.exec(QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_balance_%2")
                                  .arg(QLatin1String(table), QLatin1String(e))
                        + (pg ? QStringLiteral(" ON ") + QLatin1String(table) : QString()));
        if (!dropped) {
            out() << "cannot drop the balance triggers: " << c.errorString() << Qt::endl;
            break;
        }
        Document doc = stocktaking(depot, goods);
        DocumentStore store(Bench::context());
        DocumentStore::SaveOptions o;
        o.negativeStock = false;
        timed(bare, [&] { store.save(doc, o); });
        outer.rollback();
    }
    // What one pass of the line-by-line checks costs: a stock look-up per line.
    QList<double> lookups;
    for (int i = 0; i < samples; ++i)
        timed(lookups, [&] {
            for (const auto& g : goods)
                StockLookup::GetStockAmount(c, depot, g.first, QStringLiteral("PDD-NONE"));
        });
    // What the checks cost now: the same figures in one batched look-up.
    QList<double> batched;
    QStringList codes;
    for (const auto& g : goods)
        codes << g.first;
    for (int i = 0; i < samples; ++i)
        timed(batched, [&] {
            QString error;
            if (StockLookup::GetStockAmounts(c, depot, codes, QStringLiteral("PDD-NONE"), &error).size()
                != codes.size())
                out() << "batched look-up failed: " << error << Qt::endl;
        });
    if (bench.opt.has(QStringLiteral("--check"))) {
        QList<StockBalance::Difference> diffs;
        QString error;
        if (!StockBalance::check(c, diffs, &error))
            out() << "check failed: " << error << Qt::endl;
        else
            out() << "balance differences: " << diffs.size() << Qt::endl;
    }
    out() << Qt::endl
          << "| " << (pg ? "PostgreSQL" : "SQLite") << ", " << goods.size()
          << "-line stocktaking | median (ms) | processor (ms) | target (ms) |" << Qt::endl;
    out() << "|---|---|---|---|" << Qt::endl;
    auto row = [&](const char* name, const QList<double>& times, const QString& target) {
        out() << "| " << name << " | " << QString::number(medianOf(times), 'f', 1) << " | "
              << QString::number(medianOf(cpu.value(&times)), 'f', 1) << " | " << target << " |" << Qt::endl;
    };
    row("posted, negative stock refused", checked, QString::number(pg ? 2000 : 1000));
    row("posted, negative stock allowed", allowed, QStringLiteral("-"));
    row("posted without the balance triggers", bare, QStringLiteral("-"));
    row("one stock look-up per line, no posting", lookups, QStringLiteral("-"));
    row("every line's stock in one batched look-up, no posting", batched, QStringLiteral("-"));
    return 0;
}
