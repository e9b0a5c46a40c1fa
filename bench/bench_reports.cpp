// Benchmarks of the stock reports on a generated business, each beside the best
// hand-written single statement for the same rows on the same engine:
//   bench_reports [--backend sqlite|pg] [--pg "host=...;port=...;user=...;password="] [--dir DIR]
//                 [--goods N] [--depots N] [--lines N] [--profile uniform|realistic] [--samples N] [--only TEXT]
//                 [--side ours|hand] [--window]
//                 [--regenerate]
// --window builds as the report windows do: on a worker with a connection of its
// own while this thread's event loop turns, and reports the longest time that
// loop went without turning ("stall", from a 10 ms timer) beside the elapsed time.
// The database is the one bench_documents generates for the same size, kept for later runs.
// Beside each median of elapsed time stands the median processor time of this
// process: on an embedded database that is the whole cost, apart from the waits
// for a core on a shared machine.
#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "benchutil.h"
#include "data/connection.h"
#include "data/databasesetup.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "datagen.h"
#include "reports/reportregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <tuple>

namespace {
using Bench::cpuMs;
using Bench::medianOf;
using Bench::msOf;
using Bench::out;

// Runs a select and reads every value of every row, as a grid being filled would;
// the number of rows, -1 on failure.
qint64 readAll(Connection& c, const QString& sql, const SqlParams& p)
{
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, p)) {
        out() << "hand-written statement failed: " << q.lastError().text() << Qt::endl;
        return -1;
    }
    // The sum of string lengths is read only in the return test below, so the result depends on
    // every value being converted, as a grid being filled would convert it.
    qint64 rows = 0;
    qint64 chars = 0;
    while (q.next()) {
        ++rows;
        const int n = q.record().count();
        for (int i = 0; i < n; ++i)
            chars += q.value(i).toString().size();
    }
    // A sum of sizes is non-negative, so this returns the row count; a failed statement has
    // already returned -1 above.
    return chars >= 0 ? rows : -1;
}

// Lines of classes A, B and C: their depot and sign.
const QString kDepot
    = u8("(case when d.F_flag = 1 then m.F_Depot when m.F_Flag in (12,13) then m.F_Client else m.F_Depot end)");
// Multiplying a quantity by this gives its signed effect on the depot that kDepot picks. A line
// with d.F_flag = 1 takes the opposite of the header's F_OperFlag, so a header with 1 gives -1.
// Any other line, a null F_flag included, keeps the header's sign.
const QString kSign = u8("(case when d.F_flag = 1 then -m.F_OperFlag else m.F_OperFlag end)");

// Movement summary valued at summed cost: the opening stock, every line once and
// transfer lines once more, summed per depot and descriptive columns; rows with
// some quantity. :f first day, :t day after the last, :s the later of both.
QString handSummary()
{
    // Emits two columns, named after the name with q and c appended, holding the signed quantity
    // and cost, or null when cond fails. Sum skips the nulls. For example, m3("m.F_MakeDate < :f",
    // kSign + "*", "b") gives "case when m.F_MakeDate < :f then <sign>*d.F_Amount end as bq" and
    // the matching bc.
    auto m3 = [](const QString& cond, const QString& sign, const char* name) {
        return QStringLiteral("case when %1 then %2d.F_Amount end as %3q,case when %1 then %2d.F_CBprice end as "
                              "%3c")
            .arg(cond, sign, QString::fromLatin1(name));
    };
    // Receipts in the period: lines with flag 1 under a header sign of -1, or unflagged lines
    // under a sign of 1, leaving out kind 12. They are summed unsigned into iq and ic.
    const QString rc = u8("m.F_MakeDate >= :f and m.F_MakeDate < :t and (d.F_flag = 1 and m.F_OperFlag = -1 or "
                          "d.F_flag is null and m.F_OperFlag = 1 and m.F_Flag <> 12)");
    // The mirror of rc for issues: flag 1 under sign 1, or unflagged under sign -1, leaving out
    // kind 13. They go unsigned into oq and oc.
    const QString is = u8("m.F_MakeDate >= :f and m.F_MakeDate < :t and (d.F_flag = 1 and m.F_OperFlag = 1 or "
                          "d.F_flag is null and m.F_OperFlag = -1 and m.F_Flag <> 13)");
    // Every line gives one row: signed opening columns (before :f), receipts and issues of the
    // period, and signed closing columns (before :t). Lines dated from :s on carry no value in any
    // of these columns, so the where drops them. Taking the later of :f and :t keeps this true
    // even when the first day falls after the last.
    const QString lines = QStringLiteral("select ") + kDepot
        + u8(" as dp,d.F_GoodCode as gc,d.F_GoodName as gn,d.F_Type as ty,d.F_Spec as sp,d.F_Address as ad,d.F_Unit "
             "as un,")
        + m3(u8("m.F_MakeDate < :f"), kSign + u8("*"), "b") + QLatin1Char(',') + m3(rc, QString(), "i")
        + QLatin1Char(',') + m3(is, QString(), "o") + QLatin1Char(',')
        + m3(u8("m.F_MakeDate < :t"), kSign + u8("*"), "e")
        + u8(" from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_MakeDate < :s");
    // Kind-10 lines a second time, booked to m.F_Client. They subtract quantity and cost in the
    // opening and closing columns and add them in the issue columns for the period, with nulls for
    // receipts. The column order must match the lines select, since union all takes its names from
    // there.
    const QString transfers = u8(
        "select m.F_Client,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Address,d.F_Unit,case when m.F_MakeDate < "
        ":f then -d.F_Amount end,case when m.F_MakeDate < :f then -d.F_CBprice end,null,null,case when m.F_MakeDate >= "
        ":f and m.F_MakeDate < :t then d.F_Amount end,case when m.F_MakeDate >= :f and m.F_MakeDate < :t then "
        "d.F_CBprice end,case when m.F_MakeDate < :t then -d.F_Amount end,case when m.F_MakeDate < :t then "
        "-d.F_CBprice end from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_Flag = 10 and m.F_MakeDate < "
        ":s");
    // Opening stock from t_begDept, with its descriptive columns from t_goods. It puts the same
    // amount and value in both the opening and closing columns and nothing in the period columns.
    const QString stock
        = u8("select b.F_Depot,g.F_Code,g.F_Name,g.F_Type,g.F_Spec,g.F_address,g.F_Unit,b.F_Amount,"
             "b.F_totalPrice,null,null,null,null,b.F_Amount,b.F_totalPrice from t_begDept b join t_goods "
             "g on g.F_Code = b.F_GoodCode");
    // The three legs are summed per depot and descriptive columns. A column that is null in every
    // row of a group sums to null. In the where, null <> 0 is unknown, so a group whose four
    // quantities are all zero or null is dropped. Only goods with F_Flag = 0 are kept.
    return u8("select s.* from (select dp,gc,gn,ty,sp,ad,un,sum(bq) as bq,sum(bc) as bc,sum(iq) as iq,sum(ic) as ic,"
              "sum(oq) as oq,sum(oc) as oc,sum(eq) as eq,sum(ec) as ec from (")
        + lines + u8(" union all ") + transfers + u8(" union all ") + stock
        + u8(") x group by dp,gc,gn,ty,sp,ad,un) s join t_goods g on g.F_Code = s.gc where g.F_Flag = 0 and (s.bq <> 0 "
             "or s.iq <> 0 or s.oq <> 0 or s.eq <> 0) order by s.dp,s.gc,s.gn,s.ty,s.sp,s.ad,s.un");
}

// The eleven user-defined columns of t_goods, appended after the figures in the stock and alarm
// statements.
const QString kUserFields
    = u8("g.F_ZF1,g.F_ZF2,g.F_ZF3,g.F_ZF4,g.F_ZF5,g.F_SZ1,g.F_SZ2,g.F_SZ3,g.F_RQ1,g.F_RQ2,g.F_RQ3");

// Stock on hand per depot and good in use, valued at summed cost.
QString handStock()
{
    // This covers all history, with no date parameter. Each line is signed at kDepot, kind-10
    // lines are taken again at m.F_Client with quantity and cost negated, and t_begDept is added.
    // The inner case keeps the unit-cost division defined when the summed quantity is 0. Rows are
    // ordered by good, then depot.
    return QStringLiteral("select s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.dp,s.q,s.c/(case when s.q "
                          "= 0 then 1 else s.q end),s.c,")
        + kUserFields + u8(" from (select dp,gc,sum(q) as q,sum(c) as c from (select ") + kDepot
        + u8(" as dp,d.F_GoodCode as gc,") + kSign + u8("*d.F_Amount as q,") + kSign
        + u8("*d.F_CBprice as c from DepotD d join DepotM m on m.F_Code = d.F_Code union all select m.F_Client,"
             "d.F_GoodCode,-d.F_Amount,-d.F_CBprice from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_Flag "
             "= 10 union all select F_Depot,F_GoodCode,F_Amount,F_totalPrice from t_begDept) x group by dp,gc) s join "
             "t_goods g on g.F_Code = s.gc where g.F_Flag = 0 and s.q <> 0 order by s.gc,s.dp");
}

// Stock over all depots of goods with a limit.
QString handAlarm()
{
    // The total is over all depots. Each line adds kSign times its amount, and a kind-10 line also
    // subtracts its amount, in a single expression. A null F_Flag counts as 0 here, where
    // handStock needs F_Flag = 0. Goods whose two limits are both 0 are left out.
    return QStringLiteral("select s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.q,g.F_DeptUp,g.F_DeptDown,")
        + kUserFields + u8(" from (select gc,sum(q) as q from (select d.F_GoodCode as gc,") + kSign
        + u8("*d.F_Amount + case when m.F_Flag = 10 then -d.F_Amount else 0 end as q from DepotD d join DepotM m on "
             "m.F_Code = d.F_Code union all select F_GoodCode,F_Amount from t_begDept) x group by gc) s join t_goods g "
             "on g.F_Code = s.gc where COALESCE(g.F_Flag,0) = 0 and not (g.F_DeptUp = 0 and g.F_DeptDown = 0) order "
             "by s.gc");
}

// Movement detail valued at summed cost: balance rows per good, document rows of
// the period grouped per document, good, price and counterpart. :p the goods code
// prefix ("%" for every good).
QString handDetail(Connection& c)
{
    // On PostgreSQL the literal is cast, so the md column of the balance rows is a timestamp like
    // the m.F_MakeDate it is unioned with. SQLite takes the plain quoted string.
    auto day = [&](const char* d) {
        return c.isPostgres() ? QStringLiteral("CAST('%1' AS TIMESTAMP)").arg(QLatin1String(d))
                              : QStringLiteral("'%1'").arg(QLatin1String(d));
    };
    // Per good and over all depots: t_begDept counts fully in both the opening (oq, oc) and
    // closing (cq, cc) columns. Lines are signed before :f and before :t, and kind-10 lines are
    // counted once more negated. Every leg filters on F_GoodCode like :p.
    const QString balance = u8("select F_GoodCode as gc,F_Amount as oq,F_totalPrice as oc,F_Amount as cq,F_totalPrice "
                               "as cc from t_begDept where F_GoodCode like :p union all select d.F_GoodCode,case when "
                               "m.F_MakeDate < :f then ")
        + kSign + u8("*d.F_Amount end,case when m.F_MakeDate < :f then ") + kSign
        + u8("*d.F_CBprice end,case when m.F_MakeDate < :t then ") + kSign
        + u8("*d.F_Amount end,case when m.F_MakeDate < :t then ") + kSign
        + u8("*d.F_CBprice end from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_MakeDate < :s and "
             "d.F_GoodCode like :p union all select d.F_GoodCode,case when m.F_MakeDate < :f then -d.F_Amount end,case "
             "when m.F_MakeDate < :f then -d.F_CBprice end,case when m.F_MakeDate < :t then -d.F_Amount end,case when "
             "m.F_MakeDate < :t then -d.F_CBprice end from DepotD d join DepotM m on m.F_Code = d.F_Code where "
             "m.F_Flag = 10 and m.F_MakeDate < :s and d.F_GoodCode like :p");
    // Bare names serve the outer select list and group by. duf qualifies the same columns for the
    // inner selects.
    const QString uf = u8("F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3");
    const QString duf = u8("d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,d.F_ZF5,d.F_SZ1,d.F_SZ2,d.F_SZ3,d.F_RQ1,d.F_RQ2,d.F_RQ3");
    // Each line of the period gives signed quantity and total, and its counterpart cl. That is
    // m.F_Depot for unflagged lines of kinds 12 and 13, and m.F_Client otherwise. Kind-10 lines
    // come again with the figures negated and m.F_Depot as counterpart.
    const QString docs = u8("select d.F_GoodCode as gc,d.F_Code as code,m.F_MakeDate as md,m.F_Flag as kind,") + kSign
        + u8("*d.F_Amount as q,d.F_Price as pr,") + kSign
        + u8("*d.F_TotalPrice as tp,case when d.F_flag is null and m.F_Flag in (12,13) then m.F_Depot else m.F_Client "
             "end as cl,d.F_Address as ad,m.F_Date as dt,")
        + duf
        + u8(" from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_MakeDate >= :f and m.F_MakeDate < :t and "
             "d.F_GoodCode like :p union all select d.F_GoodCode,d.F_Code,m.F_MakeDate,m.F_Flag,-d.F_Amount,d.F_Price,"
             "-d.F_TotalPrice,m.F_Depot,d.F_Address,m.F_Date,")
        + duf
        + u8(" from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_Flag = 10 and m.F_MakeDate >= :f and "
             "m.F_MakeDate < :t and d.F_GoodCode like :p");
    // Each good's balance is crossed with the kinds -100, 100 and 101, giving an opening row, a
    // closing row and a zero row. They are dated 1900-08-14, 3000-08-14 and 3001-08-14, so
    // ordering by r.md puts them around the documents. Their price is total over quantity, with 1
    // as divisor when the quantity is 0, so 20 over 4 gives 5. The split and join turn
    // "F_ZF1,F_ZF2" into "F_ZF1,r.F_ZF2", and the literal before it supplies the first r.
    return u8("select r.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,r.kind,r.md,r.code,r.cl,r.q,r.pr,r.tp,r.dt,"
              "r.")
        + uf.split(QLatin1Char(',')).join(QStringLiteral(",r."))
        + u8(" from (select b.gc,k.t as kind,case k.t when -100 then ") + day("1900-08-14") + u8(" when 100 then ")
        + day("3000-08-14") + u8(" else ") + day("3001-08-14")
        + u8(" end as md,'' as code,'' as cl,case k.t when -100 then b.oq when 100 then b.cq else 0 end as q,case k.t "
             "when -100 then b.oc/(case when b.oq = 0 then 1 else b.oq end) when 100 then b.cc/(case when b.cq = 0 "
             "then 1 else b.cq end) else 0 end as pr,case k.t when -100 then b.oc when 100 then b.cc else 0 end as tp,"
             "'' as ad,null as dt,'' as F_ZF1,'' as F_ZF2,'' as F_ZF3,'' as F_ZF4,'' as F_ZF5,0 as F_SZ1,0 as F_SZ2,0 "
             "as F_SZ3,null as F_RQ1,null as F_RQ2,null as F_RQ3 from (select gc,COALESCE(sum(oq),0) as oq,"
             "COALESCE(sum(oc),0) as oc,"
             "COALESCE(sum(cq),0) as cq,COALESCE(sum(cc),0) as cc from (")
        + balance
        + u8(") x group by gc) b join (select -100 as t union all select 100 union all select 101) k on 1 = 1 union "
             "all select gc,kind,md,code,cl,sum(q),pr,sum(tp),ad,dt,")
        + uf + u8(" from (") + docs + u8(") y group by gc,code,md,kind,pr,cl,ad,dt,") + uf
        + u8(") r left join t_goods g on g.F_Code = r.gc order by r.gc,r.md,r.code,r.kind,r.pr,r.cl,r.ad,r.dt");
}

// Sales per month of the period: amount, cost and profit signed so that issues count.
QString handSalesChart(Connection& c)
{
    // The same bucket expression is used in select, group by and order by, so the three agree.
    const QString b = c.dialect().monthBucket(u8("m.F_MakeDate"));
    // Only kinds 2 and -2 count. The left join lets a header without lines through, but its nulls
    // add nothing to the sums.
    return u8("select ") + b
        + u8(" as b,sum(-m.F_OperFlag*d.F_TotalPrice),sum(-m.F_OperFlag*d.F_CBprice),sum(-m.F_OperFlag*(d.F_TotalPrice-"
             "d.F_CBprice)) from DepotM m left join DepotD d on m.F_Code = d.F_Code where m.F_Flag in (2,-2) and "
             "m.F_MakeDate >= :f and m.F_MakeDate < :t group by ")
        + b + u8(" order by ") + b;
}

// Documents, quantities and amounts per kind of the period, and the signed sales cost.
QString handBusiness()
{
    // Count uses distinct because the join repeats a header once per line: a three-line document
    // adds 1 to the count and three rows to each sum.
    return u8("select m.F_Flag,count(distinct m.F_Code),sum(d.F_Amount),sum(d.F_TotalPrice),sum(-m.F_OperFlag*"
              "d.F_CBprice) from DepotM m left join DepotD d on m.F_Code = d.F_Code where m.F_MakeDate >= :f and "
              "m.F_MakeDate < :t group by m.F_Flag");
}

// Net sales per good and user-defined fields of the lines.
QString handRanking()
{
    // The same 17 line columns serve as select keys, group by and order by. Negating F_OperFlag
    // nets kinds 2 and -2 against each other.
    const QString keys = u8("d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,d.F_Address,d.F_ZF1,d.F_ZF2,d.F_ZF3,"
                            "d.F_ZF4,d.F_ZF5,d.F_SZ1,d.F_SZ2,d.F_SZ3,d.F_RQ1,d.F_RQ2,d.F_RQ3");
    return u8("select ") + keys
        + u8(",sum(-m.F_OperFlag*d.F_Amount),sum(-m.F_OperFlag*d.F_TotalPrice),sum(-m.F_OperFlag*d.F_CBprice),sum(-m."
             "F_OperFlag*(d.F_TotalPrice-d.F_CBprice)) from DepotD d join DepotM m on m.F_Code = d.F_Code where "
             "m.F_Flag in (2,-2) and m.F_MakeDate >= :f and m.F_MakeDate < :t group by ")
        + keys + u8(" order by ") + keys;
}

// Net purchases, net sales, other issues and other receipts per depot and good in use.
QString handPurchaseSaleStock()
{
    // Shared by every call of three, so the four calls number their columns x1 to x12 in order.
    // The sums built below rely on that numbering.
    int n = 0;
    // For one condition, emits amount, cost and total, each prefixed by sign and null when the
    // condition fails. The first call yields x1, x2 and x3.
    auto three = [&n](const QString& cond, const QString& sign) {
        QStringList out;
        for (const char* col : {"d.F_Amount", "d.F_CBprice", "d.F_TotalPrice"})
            out << QStringLiteral("case when %1 then %2%3 end as x%4").arg(cond, sign, QLatin1String(col)).arg(++n);
        return out.join(QLatin1Char(','));
    };
    // Lines whose flag is not 1, with a null flag counted as 0.
    const QString part = u8("COALESCE(d.F_flag,0) <> 1");
    // All four groups are booked at m.F_Depot: purchases signed by F_OperFlag, sales by its
    // opposite, other issues and other receipts unsigned. The where repeats the union of the four
    // conditions, so no all-null row is read.
    const QString lines = u8("select m.F_Depot as dp,d.F_GoodCode as gc,d.F_GoodName as gn,")
        + three(u8("m.F_Flag in (1,-1)"), u8("m.F_OperFlag*")) + QLatin1Char(',')
        + three(u8("m.F_Flag in (2,-2)"), u8("-m.F_OperFlag*")) + QLatin1Char(',')
        + three(u8("m.F_Flag in (-3,-5) or m.F_Flag = 13 and d.F_flag = 1"), QString()) + QLatin1Char(',')
        + three(u8("m.F_Flag in (3,4,5,10,11) or m.F_Flag = 12 and d.F_flag = 1"), QString())
        + u8(" from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_MakeDate >= :f and m.F_MakeDate < :t and "
             "(m.F_Flag in (1,-1,2,-2,-3,-5,3,4,5,10,11) or m.F_Flag in (12,13) and d.F_flag = 1)");
    // The second leg, booked at m.F_Client. It takes kind 10 with any line flag, and kinds 12 and
    // 13 only on lines that part keeps. Kind 13 fills the receipt columns x10 to x12, the other
    // two kinds fill the issue columns x7 to x9, and six nulls cover x1 to x6.
    const QString others = u8("select m.F_Client,d.F_GoodCode,d.F_GoodName,null,null,null,null,null,null,case when "
                              "m.F_Flag <> 13 then d.F_Amount end,case when m.F_Flag <> 13 then d.F_CBprice end,case "
                              "when m.F_Flag <> 13 then d.F_TotalPrice end,case when m.F_Flag = 13 then d.F_Amount "
                              "end,case when m.F_Flag = 13 then d.F_CBprice end,case when m.F_Flag = 13 then "
                              "d.F_TotalPrice end from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_Flag in "
                              "(10,12,13) and (m.F_Flag = 10 or ")
        + part + u8(") and m.F_MakeDate >= :f and m.F_MakeDate < :t");
    // COALESCE makes a column with no matching line read 0 instead of null.
    QStringList sums;
    for (int i = 1; i <= 12; ++i)
        sums << QStringLiteral("COALESCE(sum(x%1),0)").arg(i);
    // The descriptive columns follow the twelve sums. No test on zero is made, so any depot and
    // good pair with a matching line appears.
    return u8("select s.*,g.F_Spec,g.F_Type,g.F_Address,g.F_Unit from (select dp,gc,gn,") + sums.join(QLatin1Char(','))
        + u8(" from (") + lines + u8(" union all ") + others
        + u8(") x group by dp,gc,gn) s join t_goods g on g.F_Code = s.gc where g.F_Flag = 0 order by s.gc,s.dp,s.gn");
}

// A paired statistics summary grouped by partner: the main kind's and the counter
// kind's quantities and amounts and the net per partner and good, in one pass.
QString handPaired(int main, int counter)
{
    // Each line counts in the main pair when it has the main kind, and otherwise in the counter
    // pair. The net is main minus counter, so for 601 it is kind 1 minus kind -1. "order by 2,1"
    // sorts by good, then partner. Each arg fills the lowest marker left, so %2 and %3 take main
    // and counter.
    const QString k = QStringLiteral("m.F_Flag = %1").arg(main);
    return QStringLiteral(
        "select m.F_Client,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Address,d.F_Unit,sum(case "
        "when %1 then d.F_Amount else 0 end),sum(case when %1 then d.F_TotalPrice else 0 end),sum(case "
        "when %1 then 0 else d.F_Amount end),sum(case when %1 then 0 else d.F_TotalPrice end),sum(case "
        "when %1 then d.F_Amount else -d.F_Amount end),sum(case when %1 then d.F_TotalPrice else "
        "-d.F_TotalPrice end) from DepotD d join DepotM m on m.F_Code = d.F_Code where m.F_Flag in "
        "(%2,%3) and m.F_MakeDate >= :f and m.F_MakeDate < :t group by m.F_Client,d.F_GoodCode,"
        "d.F_GoodName,d.F_Type,d.F_Spec,d.F_Address,d.F_Unit order by 2,1,3,4,5,6,7")
        .arg(k)
        .arg(main)
        .arg(counter);
}

// One table row, holding the medians of the measured samples.
struct Figure
{
    QString name;
    double ours, hand;
    double oursCpu, handCpu; // processor time of this process
    // Both counts come from the last sample. handRows stays -1 when --side ours skips the hand
    // side, and oursRows is 0 under --side hand because r stays empty.
    qint64 oursRows, handRows;
    double target; // ms; 0 when there is none
    double stall = -1; // ms; the window's longest blocked stretch, --window only
};

} // namespace

int main(int argc, char* argv[])
{
    Bench::Program bench(argc, argv);
    // If the database cannot be opened, the program exits with status 1.
    if (!bench.open())
        return 1;
    const Bench::Options& opt = bench.opt;
    const bool pg = opt.pg();
    // At least one sample. A value that is not a number converts to 0 and so becomes 1.
    const int samples = qMax(1, opt(QStringLiteral("--samples"), QStringLiteral("3")).toInt());
    DataModule& data = bench.data;
    Connection& c = data.connection();
    out() << data.GetSqlInt(QStringLiteral("select count(*) from DepotD")) << " lines, "
          << data.GetSqlInt(QStringLiteral("select count(*) from DepotM")) << " documents" << Qt::endl;

    // "This month" is the month of the newest document; "a year" the twelve months up to it.
    const QDate last = Dates::toDate(data.GetSqlStr(QStringLiteral("select max(F_MakeDate) from DepotM")));
    // A month is the first day of last's month through last. A year starts the day after the same
    // date a year earlier, so with last included it spans one year.
    const QDate monthStart(last.year(), last.month(), 1);
    const QDate yearStart = last.addYears(-1).addDays(1);
    // The good with the most lines, as the one an operator looks into.
    const QString busyGood = data.GetSqlStr(
        QStringLiteral("select F_GoodCode from DepotD group by F_GoodCode order by count(*) desc, F_GoodCode")
        + c.dialect().limit(1));
    // Ordering by count, then code breaks ties, so every run picks the same good.
    out() << "month " << monthStart.toString(Qt::ISODate) << " to " << last.toString(Qt::ISODate) << ", good "
          << busyGood << Qt::endl;

    // The same session and options serve every case, whether the report is built here or on the
    // worker.
    Session session;
    session.operCode = QStringLiteral("000");
    session.rPrice = true;
    SysOptions options;
    options.costingMode = 1;

    // key selects the report in ReportRegistry, hand is the statement it is compared with, and a
    // target of 0 prints as "-".
    struct Case
    {
        QString name, key;
        ReportFilter filter;
        QString hand;
        double target;
    };
    // A missing first day becomes 1900-08-14 and a missing last day 3000-08-14. :t is the day
    // after the last day, so "< :t" includes it. With neither date set, :s equals :t.
    auto periodParams = [](const QDate& from, const QDate& to) {
        const QDate f = from.isValid() ? from : QDate(1900, 8, 14);
        const QDate t = (to.isValid() ? to : QDate(3000, 8, 14)).addDays(1);
        return SqlParams {{QStringLiteral("f"), Dates::sqlDate(f)}, {QStringLiteral("t"), Dates::sqlDate(t)},
            {QStringLiteral("s"), Dates::sqlDate(qMax(f, t))}};
    };
    QList<Case> cases;
    {
        Case k {QStringLiteral("703 summary, no dates"), QStringLiteral("depotchangefx"), {}, handSummary(),
            pg ? 2000.0 : 1000.0};
        // The list stores a copy, so changing k afterwards leaves the stored case as it was.
        cases << k;
        k.name = QStringLiteral("703 summary, this month");
        k.filter.from = monthStart;
        k.filter.to = last;
        k.target = pg ? 600 : 300;
        cases << k;
        Case d {QStringLiteral("704 detail, one good over a year"), QStringLiteral("depotdetailfx"), {}, handDetail(c),
            pg ? 100.0 : 50.0};
        d.filter.from = yearStart;
        d.filter.to = last;
        // At the loop below this becomes busyGood followed by %, a prefix match, so codes that
        // start with busyGood are read too.
        d.filter.goodCode = busyGood;
        cases << d;
        d.name = QStringLiteral("704 detail, every good over a month");
        d.filter.from = monthStart;
        // The goods code cleared, :p becomes "%" and every good matches.
        d.filter.goodCode.clear();
        d.target = 0;
        cases << d;
        cases << Case {
            QStringLiteral("705 stock query"), QStringLiteral("depotbegtj"), {}, handStock(), pg ? 1000.0 : 500.0};
        cases << Case {QStringLiteral("706 stock alarm"), QStringLiteral("depotalarmtj"), {}, handAlarm(), 0};
        // Each tuple is the action number, report key, main kind and counter kind, and each gives
        // two cases: no dates and this month.
        for (const auto& [action, key, main, counter] :
            {std::tuple {601, "caigoutotaltj", 1, -1}, std::tuple {603, "xiaoshoutotaltj", -2, 2}}) {
            Case p {QStringLiteral("%1 summary, no dates").arg(action), QString::fromLatin1(key), {},
                handPaired(main, counter), 0};
            cases << p;
            p.name = QStringLiteral("%1 summary, this month").arg(action);
            p.filter.from = monthStart;
            p.filter.to = last;
            cases << p;
        }
    }
    {
        Case k {QStringLiteral("707 sales chart by month, a year"), QStringLiteral("salelirunfx"), {},
            handSalesChart(c), 0};
        k.filter.from = yearStart;
        k.filter.to = last;
        k.filter.group = 2;
        cases << k;
        Case b {QStringLiteral("708 business summary, this month"), QStringLiteral("jingyingtotaltj"), {},
            handBusiness(), 0};
        b.filter.from = monthStart;
        b.filter.to = last;
        cases << b;
        b.name = QStringLiteral("708 business summary, all dates");
        // A fresh filter clears the dates, so periodParams falls back to its defaults.
        b.filter = ReportFilter();
        cases << b;
        Case r {
            QStringLiteral("709 goods ranking, this month"), QStringLiteral("goodxsdetailtj"), {}, handRanking(), 0};
        r.filter.from = monthStart;
        r.filter.to = last;
        cases << r;
        r.name = QStringLiteral("709 goods ranking, all dates");
        r.filter = ReportFilter();
        cases << r;
        Case j {QStringLiteral("711 purchase-sale-stock, this month"), QStringLiteral("goodjxcdetailtj"), {},
            handPurchaseSaleStock(), 0};
        j.filter.from = monthStart;
        j.filter.to = last;
        cases << j;
        j.name = QStringLiteral("711 purchase-sale-stock, all dates");
        j.filter = ReportFilter();
        cases << j;
    }

    const QString only = opt(QStringLiteral("--only"), QString());
    const QString side = opt(QStringLiteral("--side"), QString()); // "ours" or "hand" alone, for profiling
    // As a window whose tick box filters client-side builds: every row, those
    // without anything to show included.
    const bool window = opt.has(QStringLiteral("--window"));
    QList<Figure> figures;
    for (const Case& k : cases) {
        // --only keeps the cases whose name contains the text.
        if (!only.isEmpty() && !k.name.contains(only))
            continue;
        // The parameters depend only on the case, so they are built once for all its samples.
        SqlParams p = periodParams(k.filter.from, k.filter.to);
        p.insert(QStringLiteral("p"),
            k.filter.goodCode.isEmpty() ? QStringLiteral("%") : k.filter.goodCode + QLatin1Char('%'));
        QList<double> ours, hand, oursCpu, handCpu, stalls;
        qint64 oursRows = -1, handRows = -1;
        // One unmeasured run of each warms the caches alike.
        for (int i = 0; i <= samples; ++i) {
            // Declared inside the loop, so every sample builds into an empty result.
            ReportResult r;
            QString error;
            const double cpu0 = cpuMs();
            double stall = -1;
            // With --side hand the report is not built and 0 ms is recorded.
            const double a = side == QLatin1String("hand") ? 0.0 : msOf([&] {
                // A copy, so forcing all in window mode leaves the case's filter untouched.
                ReportFilter f = k.filter;
                f.all = f.all || window;
                // Builds with the task's own connection, session and options, taken from its
                // context.
                auto build = [&](TaskControl& t) {
                    Connection& on = t.context().data().connection();
                    if (!ReportRegistry::run(k.key, on, t.context().who(), t.context().opts(), f, r, &error))
                        out() << k.name << " failed: " << error << Qt::endl;
                };
                if (window) {
                    // The returned stall is kept only for this sample.
                    stall = Bench::onWorker(c.settings(), session, options, build);
                } else if (!ReportRegistry::run(k.key, c, session, options, f, r, &error)) {
                    out() << k.name << " failed: " << error << Qt::endl;
                }
            });
            oursRows = r.rows.size();
            const double cpu1 = cpuMs();
            // With --side ours the hand statement is skipped, 0 ms is recorded and handRows keeps
            // its last value.
            const double b = side == QLatin1String("ours") ? 0.0 : msOf([&] { handRows = readAll(c, k.hand, p); });
            const double cpu2 = cpuMs();
            // Processor time is taken as the difference between readings around each side.
            if (i > 0) {
                if (stall >= 0)
                    stalls << stall;
                ours << a;
                hand << b;
                oursCpu << cpu1 - cpu0;
                handCpu << cpu2 - cpu1;
            }
        }
        // The stall column holds the worst sample, not the median.
        figures << Figure {k.name, medianOf(ours), medianOf(hand), medianOf(oursCpu), medianOf(handCpu), oursRows,
            handRows, k.target, stalls.isEmpty() ? -1.0 : *std::max_element(stalls.begin(), stalls.end())};
        out() << k.name << ": " << medianOf(ours) << " ms vs " << medianOf(hand) << " ms (processor "
              << medianOf(oursCpu) << " ms vs " << medianOf(handCpu) << " ms)";
        if (!stalls.isEmpty())
            out() << ", stall " << figures.last().stall << " ms";
        out() << Qt::endl;
    }

    // The file exists only on Linux; when it cannot be opened, no load line is printed.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        out() << "load average: " << QString::fromLatin1(load.readAll()).trimmed() << Qt::endl;
    // A table with seven columns, and an eighth for the stall when --window is set.
    out() << Qt::endl
          << "| " << (pg ? "PostgreSQL" : "SQLite")
          << " | ours (ms) | hand-written (ms) | ratio | processor, ours / hand (ms) | rows (ours / hand) | target "
             "(ms) |"
          << (window ? " stall, worst (ms) |" : "") << Qt::endl;
    out() << "|---|---|---|---|---|---|---|" << (window ? "---|" : "") << Qt::endl;
    for (const Figure& f : figures) {
        // The ratio prints 0 when the hand median is 0, as under --side ours.
        out() << "| " << f.name << " | " << QString::number(f.ours, 'f', 1) << " | " << QString::number(f.hand, 'f', 1)
              << " | " << QString::number(f.hand > 0 ? f.ours / f.hand : 0, 'f', 2) << " | "
              << QString::number(f.oursCpu, 'f', 1) << " / " << QString::number(f.handCpu, 'f', 1) << " | "
              << f.oursRows << " / " << f.handRows << " | "
              << (f.target > 0 ? QString::number(f.target) : QStringLiteral("-")) << " |";
        if (window)
            out() << " " << (f.stall >= 0 ? QString::number(f.stall, 'f', 0) : QStringLiteral("-")) << " |";
        out() << Qt::endl;
    }
    return 0;
}
