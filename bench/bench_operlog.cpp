// What the operation log costs, on a generated business:
//   bench_operlog [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                 [--goods N] [--depots N] [--lines N] [--profile uniform|realistic] [--reps N] [--same]
// 1. Posting a 200-line sales issue, and editing it, with their log entries and
//    with the log's writes dropped: inside a transaction that is rolled back,
//    t_operlog is renamed away and a view that discards inserts takes its name.
//    The program has no such switch; only this measurement makes one.
// 2. OperationLog::browse over the last year of the business, with the log
//    filled as the program would have written it: an entry for every document,
//    an edit keeping the state it replaced for one document in ten, a deletion
//    for one in fifty, and the day's logins.
#include "app/session.h"
#include "app/sysoptions.h"
#include "benchutil.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/transaction.h"
#include "documents/documentstore.h"
#include "log/documentsnapshot.h"
#include "log/operationlog.h"
#include "log/operationloglist.h"
#include "reports/pickerstocktable.h"
#include "support/testsession.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {
using Bench::medianOf;
using Bench::msOf;
using Bench::out;

const QString kFillHost = QStringLiteral("bench-fill");

Document olIssue(const QString& depot, const QStringList& goods)
{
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

// Inside the caller's transaction: t_operlog becomes a view that drops what is
// inserted into it. Without drop, the same view is made under another name and
// the log stays: both sides then pay alike for the catalogue changes (and for
// the plans the server makes again after their rollback).
bool olDropWrites(Connection& c, bool pg, bool drop)
{
    const QString table = drop ? QStringLiteral("t_operlog_bench") : QStringLiteral("t_operlog");
    const QString view = drop ? QStringLiteral("t_operlog") : QStringLiteral("t_operlog_twin");
    QStringList sql;
    if (drop)
        sql << QStringLiteral("ALTER TABLE t_operlog RENAME TO t_operlog_bench");
    else
        sql << QStringLiteral("CREATE TABLE t_operlog_twin_base (F_ID INTEGER)")
            << QStringLiteral("ALTER TABLE t_operlog_twin_base RENAME TO t_operlog_twin_base2");
    if (pg)
        sql << QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2 WHERE false").arg(view, table)
            << QStringLiteral("CREATE RULE r_operlog_bench AS ON INSERT TO %1 DO INSTEAD NOTHING").arg(view);
    else
        sql << QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2 WHERE 0").arg(view, table)
            << QStringLiteral("CREATE TRIGGER tr_operlog_bench INSTEAD OF INSERT ON %1 BEGIN SELECT 1; END").arg(view);
    for (const QString& s : sql)
        if (!c.exec(s)) {
            out() << "cannot drop the log's writes: " << c.errorString() << Qt::endl;
            return false;
        }
    return true;
}

// The log of the last year as the program would have written it; filled once.
bool olFill(DataModule& data, const QDate& from, const QDate& to)
{
    if (data.GetSqlInt(
            QStringLiteral("select count(*) from t_operlog where F_Host = :h"), {{QStringLiteral("h"), kFillHost}})
        > 0)
        return true;
    out() << "filling the log from " << Dates::formatDate(from) << " to " << Dates::formatDate(to) << " ..."
          << Qt::endl;
    QList<QPair<QString, QDate>> docs;
    {
        QSqlQuery q(data.db());
        q.setForwardOnly(true);
        if (!Sql::exec(q,
                QStringLiteral("select F_Code, F_MakeDate from DepotM where F_MakeDate >= :f and F_MakeDate < :t "
                               "order by F_MakeDate, F_Code"),
                {{QStringLiteral("f"), Dates::sqlDate(from)}, {QStringLiteral("t"), Dates::sqlDate(to.addDays(1))}})) {
            out() << q.lastError().text() << Qt::endl;
            return false;
        }
        while (q.next()) {
            const QVariant d = q.value(1);
            docs << qMakePair(q.value(0).toString(),
                d.metaType().id() == QMetaType::QDateTime ? d.toDateTime().date()
                                                          : Dates::parseDate(d.toString().left(10)));
        }
    }
    Transaction tx(data.connection());
    QSqlQuery ins(data.db());
    if (!ins.prepare(QStringLiteral("insert into t_operlog (F_Time,F_OperCode,F_OperName,F_Host,F_Kind,F_Object,"
                                    "F_Summary,F_Before) values (:t,:o,:n,:h,:k,:obj,:s,:b)"))) {
        out() << ins.lastError().text() << Qt::endl;
        return false;
    }
    DocumentStore store(Bench::context());
    qint64 n = 0, withState = 0;
    auto add = [&](const QDateTime& t, const QString& kind, const QString& object, const QString& summary,
                   const QString& before) {
        ins.bindValue(QStringLiteral(":t"), t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        ins.bindValue(QStringLiteral(":o"), QStringLiteral("000"));
        ins.bindValue(QStringLiteral(":n"), QStringLiteral("系统管理员"));
        ins.bindValue(QStringLiteral(":h"), kFillHost);
        ins.bindValue(QStringLiteral(":k"), kind);
        ins.bindValue(QStringLiteral(":obj"), object);
        ins.bindValue(QStringLiteral(":s"), summary);
        ins.bindValue(
            QStringLiteral(":b"), before.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(before));
        if (!ins.exec()) {
            out() << "log fill failed: " << ins.lastError().text() << Qt::endl;
            return false;
        }
        ++n;
        withState += before.isEmpty() ? 0 : 1;
        return true;
    };
    QDate day;
    for (int i = 0; i < docs.size(); ++i) {
        const auto& [code, date] = docs.at(i);
        if (date != day) {
            day = date;
            for (int k = 0; k < 3; ++k)
                if (!add(QDateTime(day, QTime(8 + k, 0)), QStringLiteral("login"), QStringLiteral("000"),
                        QStringLiteral("登录"), {}))
                    return false;
        }
        const QDateTime t(date, QTime(9, 0).addSecs(i % 30000));
        if (!add(t, QStringLiteral("document-new"), code, QStringLiteral("新增单据 ") + code, {}))
            return false;
        if (i % 10 == 0 || i % 50 == 1) {
            Document doc;
            if (store.load(code, doc) != DocumentStore::Done) {
                out() << "cannot load " << code << ": " << store.errorString() << Qt::endl;
                return false;
            }
            const bool deletion = i % 50 == 1;
            if (!add(t.addSecs(60), deletion ? QStringLiteral("document-delete") : QStringLiteral("document-edit"),
                    code, (deletion ? QStringLiteral("删除单据 ") : QStringLiteral("修改单据 ")) + code,
                    DocumentSnapshot::toText(doc)))
                return false;
        }
    }
    if (!tx.commit()) {
        out() << tx.errorString() << Qt::endl;
        return false;
    }
    out() << n << " entries, " << withState << " with a document's state" << Qt::endl;
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    Bench::Program bench(argc, argv);
    if (!bench.open())
        return 1;
    DataModule& data = bench.data;
    const bool pg = bench.opt.pg();
    const int reps = bench.opt(QStringLiteral("--reps"), QStringLiteral("9")).toInt();
    out() << data.GetSqlInt(QStringLiteral("select count(*) from DepotD")) << " lines, "
          << data.GetSqlInt(QStringLiteral("select count(*) from DepotM")) << " documents" << Qt::endl;

    Session::current() = TestSession::admin();
    SysOptions& so = SysOptions::current();
    so.costingMode = 1;
    so.negativeStock = false;

    // Posting and editing, with the log and with its writes dropped, in turns.
    QStringList depots;
    data.FillList(QStringLiteral("select F_Name from t_code where F_type = 'depot' order by F_ID"), depots);
    PickerStockTable(data.connection()).build(1);
    const QString depot = depots[1 % depots.size()];
    QStringList codes;
    {
        QSqlQuery q(data.db());
        Sql::exec(q,
            QStringLiteral("select F_code from tempGood where F_dept = :d and F_amount >= 2 order by F_code LIMIT 200"),
            {{QStringLiteral("d"), depot}});
        while (q.next())
            codes << q.value(0).toString();
    }
    QList<double> post[2], edit[2], snapshot;
    // The order turns each time, so neither side always runs after the other's rollback.
    for (int rep = 0; rep < reps && codes.size() == 200; ++rep)
        for (int turn = 0; turn < 2; ++turn) {
            const int off = (rep + turn) % 2;
            Transaction outer(data.connection(), Transaction::Serialized);
            // --same: both sides keep the log, to see how far the figures scatter.
            if (!olDropWrites(data.connection(), pg, off && !bench.opt.has(QStringLiteral("--same"))))
                return 1;
            Document doc = olIssue(depot, codes);
            DocumentStore store(Bench::context());
            DocumentStore::Result r = DocumentStore::Failed;
            post[off] << msOf([&] { r = store.save(doc, {}); });
            if (r != DocumentStore::Done) {
                out() << "post failed: " << int(r) << " " << store.errorString() << " " << bench.messenger.lastText()
                      << Qt::endl;
                return 1;
            }
            for (DocumentLine& l : doc.lines)
                l.amount = 2;
            edit[off] << msOf([&] { r = store.save(doc, {}); });
            if (r != DocumentStore::Done) {
                out() << "edit failed: " << int(r) << " " << store.errorString() << Qt::endl;
                return 1;
            }
            // What an edit adds beyond the entry's insert: the state it replaces, read and written out.
            if (!off)
                snapshot << msOf([&] {
                    Document stored;
                    if (store.load(doc.code, stored) == DocumentStore::Done)
                        (void)DocumentSnapshot::toText(stored);
                });
            outer.rollback();
        }

    // Browsing a year of a busy log.
    QDate last;
    {
        QSqlQuery q(data.db());
        if (!q.exec(QStringLiteral("select max(F_MakeDate) from DepotM")) || !q.next()) {
            out() << q.lastError().text() << Qt::endl;
            return 1;
        }
        const QVariant v = q.value(0);
        last = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date()
                                                         : Dates::parseDateTime(v.toString()).date();
        if (!last.isValid())
            last = Dates::parseDate(v.toString().left(10));
    }
    OperationLog::Filter year;
    year.from = last.addYears(-1).addDays(1);
    year.to = last;
    if (!olFill(data, year.from, year.to))
        return 1;
    QList<double> browse, listed;
    qsizetype shown = 0, shownList = 0;
    for (int i = 0; i < 5; ++i) {
        QList<OperationLog::Entry> entries;
        QString error;
        browse << msOf([&] {
            if (OperationLog::browse(Bench::context(), year, entries, &error) != ServiceResult::Done)
                out() << "browse failed: " << error << Qt::endl;
        });
        shown = entries.size();
        QList<OperationLogList::Row> rows;
        listed << msOf([&] {
            if (OperationLogList::browse(Bench::context(), year, rows, &error) != ServiceResult::Done)
                out() << "list failed: " << error << Qt::endl;
        });
        shownList = rows.size();
    }
    // One entry's write alone, as a save makes it.
    QList<double> record;
    for (int i = 0; i < 20; ++i) {
        Transaction tx(data.connection());
        record << msOf([&] {
            if (!OperationLog::record(Bench::context(), QStringLiteral("document-new"), QStringLiteral("BENCH"),
                    QStringLiteral("新增销售出库单 BENCH")))
                out() << "record failed" << Qt::endl;
        });
        tx.rollback();
    }

    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        out() << "load average: " << QString::fromLatin1(load.readAll()).trimmed() << Qt::endl;
    out() << Qt::endl << "| measure | with the log (ms) | log writes dropped (ms) | extra |" << Qt::endl;
    out() << "|---|---|---|---|" << Qt::endl;
    auto row = [](const char* name, const QList<double>& with, const QList<double>& without) {
        const double a = medianOf(with), b = medianOf(without);
        out() << "| " << name << " | " << QString::number(a, 'f', 1) << " | " << QString::number(b, 'f', 1) << " | "
              << QString::number(b > 0 ? 100 * (a - b) / b : 0, 'f', 1) << "% |" << Qt::endl;
    };
    if (codes.size() == 200) {
        row("post a 200-line sales issue", post[0], post[1]);
        row("edit it (all 200 lines)", edit[0], edit[1]);
        out() << "| its stored state read and written out (part of both edit figures) | "
              << QString::number(medianOf(snapshot), 'f', 1) << " | | |" << Qt::endl;
    } else {
        out() << "not enough stocked goods in " << depot << " for the posting benchmark" << Qt::endl;
    }
    out() << "| OperationLog::browse, " << Dates::formatDate(year.from) << " to " << Dates::formatDate(year.to) << ", "
          << shown << " entries | " << QString::number(medianOf(browse), 'f', 1) << " | | |" << Qt::endl;
    out() << "| the window's list (OperationLogList::browse, no kept states), " << shownList << " entries | "
          << QString::number(medianOf(listed), 'f', 1) << " | | |" << Qt::endl;
    out() << "| one entry written (OperationLog::record) | " << QString::number(medianOf(record), 'f', 2) << " | | |"
          << Qt::endl;
    return 0;
}
