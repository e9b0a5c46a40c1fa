// Benchmark of the period-end carry-forward on a generated business:
//   bench_carryforward [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                      [--goods N] [--depots N] [--lines N] [--profile uniform|realistic] [--costing 0|1|2] [--check N]
//                      [--regenerate]
// The carry-forward deletes documents, so it runs on a copy of the generated
// database (a file copy, or a PostgreSQL database made from it as a template),
// dropped afterwards. The date is the middle of the documents' dates. Before and
// after, the stock of --check random depot and good pairs is compared.
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "benchutil.h"
#include "data/connection.h"
#include "data/dates.h"
#include "documents/stocklookup.h"
#include "maintenance/carryforward.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {
using Bench::out;

// Runs one statement on the server's maintenance database (CREATE/DROP DATABASE).
bool cfServerExec(const ConnectionSettings& s, const QString& sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cfbench_admin"));
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                out() << q.lastError().text() << Qt::endl;
        } else {
            out() << db.lastError().text() << Qt::endl;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cfbench_admin"));
    return ok;
}
} // namespace

int main(int argc, char* argv[])
{
    Bench::Program bench(argc, argv);
    if (!bench.open())
        return 1;
    out() << Qt::endl;
    const Bench::Options& opt = bench.opt;
    const bool pg = opt.pg();
    const int checks = opt(QStringLiteral("--check"), QStringLiteral("300")).toInt();
    DataModule& data = bench.data;

    // The copy the carry-forward may destroy.
    ConnectionSettings copy = data.connection().settings();
    const ConnectionSettings original = copy;
    data.disconnect();
    QElapsedTimer t;
    t.start();
    if (pg) {
        copy.database = original.database + QStringLiteral("_cf");
        cfServerExec(copy, QStringLiteral("DROP DATABASE IF EXISTS ") + copy.database);
        if (!cfServerExec(copy, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(copy.database, original.database)))
            return 1;
    } else {
        copy.sqlitePath = original.sqlitePath.left(original.sqlitePath.size() - 3) + QStringLiteral("_cf.db");
        QFile::remove(copy.sqlitePath);
        if (!QFile::copy(original.sqlitePath, copy.sqlitePath)) {
            out() << "cannot copy " << original.sqlitePath << Qt::endl;
            return 1;
        }
    }
    out() << "copied in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
    if (!data.connect(copy)) {
        out() << "cannot connect to the copy: " << data.errorString() << Qt::endl;
        return 1;
    }
    Session& session = Session::current();
    session.operCode = QStringLiteral("000");
    SysOptions& so = SysOptions::current();
    so.costingMode = opt(QStringLiteral("--costing"), QStringLiteral("1")).toInt();

    // The middle of the documents' dates.
    const QDate first = Dates::toDate(data.GetSqlStr(QStringLiteral("select min(F_MakeDate) from DepotM")));
    const QDate last = Dates::toDate(data.GetSqlStr(QStringLiteral("select max(F_MakeDate) from DepotM")));
    const QDate date = first.addDays(first.daysTo(last) / 2);
    const qint64 docsBefore = data.GetSqlInt(QStringLiteral("select count(*) from DepotM"));
    const qint64 linesBefore = data.GetSqlInt(QStringLiteral("select count(*) from DepotD"));
    out() << docsBefore << " documents, " << linesBefore << " lines from " << Dates::formatDate(first) << " to "
          << Dates::formatDate(last) << "; carry-forward to " << Dates::formatDate(date) << ", costing method "
          << so.costingMode << Qt::endl;

    // Random pairs that have stock rows, to compare before and after.
    QList<std::pair<QString, QString>> pairs;
    {
        QSqlQuery q(data.db());
        q.exec(QStringLiteral("select F_Depot, F_GoodCode from t_begDept"));
        QList<std::pair<QString, QString>> all;
        while (q.next())
            all << std::pair(q.value(0).toString(), q.value(1).toString());
        QRandomGenerator rng(11);
        for (int i = 0; i < checks && !all.isEmpty(); ++i)
            pairs << all[rng.bounded(int(all.size()))];
    }
    QList<double> before;
    for (const auto& p : pairs)
        before << StockLookup::GetStockAmount(Bench::context(), p.first, p.second);

    // On a worker, as the window runs it, so the window's stall is measured too.
    ServiceResult r = ServiceResult::Failed;
    QString failure;
    const double cpu0 = Bench::cpuMs();
    QElapsedTimer phase;
    QList<double> stepAt;
    double stall = 0;
    phase.start();
    const double ms = Bench::msOf([&] {
        stall = Bench::onWorker(
            data.connection().settings(), Session::current(), SysOptions::current(), [&](TaskControl& control) {
                CarryForward cf(control.context());
                r = cf.run(date, [&](int) { stepAt << phase.nsecsElapsed() / 1e9; });
                failure = cf.errorString();
            });
    });
    const double cpu = Bench::cpuMs() - cpu0;
    if (r != ServiceResult::Done) {
        out() << "carry-forward failed: " << failure << Qt::endl;
        return 1;
    }
    if (stepAt.size() == 4)
        out() << "phases: lock " << stepAt[0] << " s, new opening stock " << stepAt[1] - stepAt[0]
              << " s, documents deleted " << stepAt[2] - stepAt[1] << " s, commit " << stepAt[3] - stepAt[2] << " s"
              << Qt::endl;
    int mismatches = 0;
    for (int i = 0; i < pairs.size(); ++i)
        if (std::abs(StockLookup::GetStockAmount(Bench::context(), pairs[i].first, pairs[i].second) - before[i]) > 1e-6)
            ++mismatches;
    const double target = pg ? 60000 : 30000;
    out() << "carry-forward: " << ms / 1000.0 << " s (processor " << cpu / 1000.0 << " s), target " << target / 1000.0
          << " s " << (ms <= target ? "met" : "MISSED") << ", stall " << stall << " ms" << Qt::endl;
    out() << "left: " << data.GetSqlInt(QStringLiteral("select count(*) from DepotM")) << " documents, "
          << data.GetSqlInt(QStringLiteral("select count(*) from DepotD")) << " lines, "
          << data.GetSqlInt(QStringLiteral("select count(*) from t_begDept")) << " opening stock rows; " << pairs.size()
          << " pairs checked, " << mismatches << " stock differences" << Qt::endl;

    data.disconnect();
    if (pg)
        cfServerExec(copy, QStringLiteral("DROP DATABASE IF EXISTS ") + copy.database);
    else
        QFile::remove(copy.sqlitePath);
    return mismatches == 0 ? 0 : 2;
}
