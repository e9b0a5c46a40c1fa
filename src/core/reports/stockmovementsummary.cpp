#include "stockmovementsummary.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reportsql.h"
#include "stock/stockbalance.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// One row of a statement whose first seven columns are dp,ad,gc,gn,ty,sp,un:
// the keys in the grid's order, then quantity and value of the four groups
// (fixed prices value the quantities at the reference price).
void smsAppend(const QSqlQuery& q, const QVariant& enterPrice, int mode, const double (&qty)[4],
    const double (&amount)[4], ReportResult& out)
{
    QVariantList row {q.value(0), q.value(2), q.value(3), q.value(4), q.value(5), q.value(1), q.value(6)};
    for (int g = 0; g < 4; ++g) {
        row << qty[g];
        if (mode == 0)
            row << (enterPrice.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                        : QVariant(ReportSql::money(enterPrice.toDouble() * qty[g])));
        else
            row << ReportSql::money(amount[g]);
    }
    out.rows << row;
    out.marks << (qty[3] < 0 && !ReportSql::isZero(qty[3]) ? ReportResult::NegativeStock : ReportResult::Plain);
}

// The summary's rows with quantities from the stock balance less the lines of
// the documents dated from the period on (or, without a first day, before it
// and after its last), and of those without a date, which count nowhere here.
// With all, a row without quantities shows when a line dated before the end of
// the scan (the later of the period's first day and the day after its last) or
// an opening row names it. The balance counts every line that names a row
// (F_Lines): those of later documents and those without a date are taken off,
// and so are the receipts and issues an assembly books on its header depot
// outside the period, which name nothing here.
bool smsFromBalance(Connection& c, const Session& session, int mode, const ReportFilter& f, const QDate& from,
    const QDate& to, ReportResult& out, QString* error)
{
    SqlParams p;
    const QDate closeBefore = to.addDays(1);
    p.insert(QStringLiteral("openBefore"), Dates::sqlDate(from));
    p.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
    p.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(from, closeBefore)));
    const bool fromSet = f.from.isValid();
    QString documents;
    if (fromSet) {
        p.insert(QStringLiteral("lowBound"), Dates::sqlDate(qMin(from, closeBefore)));
        documents = u8("m.F_MakeDate >= :lowBound or m.F_MakeDate is null");
    } else {
        documents = u8("m.F_MakeDate < :openBefore or m.F_MakeDate >= :closeBefore or m.F_MakeDate is null");
    }
    // Keys in the balance's names and the movement rows' names.
    auto filters = [&](const QString& depot, const QString& code, const QString& name, const QString& type) {
        return ReportSql::like(name, QStringLiteral("name"), f.goodName.trimmed(), ReportSql::Contains, p)
            + ReportSql::like(code, QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
            + ReportSql::category(type, QStringLiteral("cat"), f.category, p)
            + ReportSql::like(depot, QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    };
    // Value columns by costing method: line costs or line amounts (fixed prices
    // value quantities alone; the amounts are read and not used).
    const bool cost = mode == 1;
    const QString bv = cost ? u8("F_CBprice") : u8("F_TotalPrice");
    const QString bi = cost ? u8("F_InCBprice") : u8("F_InTotalPrice");
    const QString bo = cost ? u8("F_OutCBprice") : u8("F_OutTotalPrice");
    const QString mv = cost ? u8("c") : u8("v");
    const QString mi = cost ? u8("ic") : u8("iv");
    const QString mo = cost ? u8("oc") : u8("ov");
    // Balance rows: m1..m8 = opening, receipts, issues, closing (quantity, value).
    QStringList b;
    if (fromSet)
        b << u8("F_BegAmount + F_Amount") << u8("F_BegPrice + ") + bv << u8("0") << u8("0") << u8("0") << u8("0");
    else
        b << u8("F_BegAmount") << u8("F_BegPrice") << u8("F_InAmount") << bi << u8("F_OutAmount") << bo;
    b << u8("F_BegAmount + F_Amount") << u8("F_BegPrice + ") + bv;
    auto when = [](const QString& cond, const QString& col, bool negate) {
        return QStringLiteral("case when %1 then %2%3 else 0 end").arg(cond, negate ? u8("-") : QString(), col);
    };
    const QString after = u8("(md >= :closeBefore or md is null)");
    QStringList m;
    if (fromSet) {
        const QString notBefore = u8("(md >= :openBefore or md is null)");
        const QString period = u8("(md >= :openBefore and md < :closeBefore)");
        m << when(notBefore, u8("q"), true) << when(notBefore, mv, true) << when(period, u8("iq"), false)
          << when(period, mi, false) << when(period, u8("oq"), false) << when(period, mo, false);
    } else {
        const QString before = u8("(md < :openBefore)");
        const QString outside = u8("(md < :openBefore or md >= :closeBefore or md is null)");
        m << when(before, u8("q"), false) << when(before, mv, false) << when(outside, u8("iq"), true)
          << when(outside, mi, true) << when(outside, u8("oq"), true) << when(outside, mo, true);
    }
    m << when(after, u8("q"), true) << when(after, mv, true);
    // m9: the lines and opening rows that name the row.
    b << u8("F_BegLines + F_Lines");
    m << u8("case when md >= :scanBefore or md is null then -n else 0 end");
    QStringList bNamed, sums;
    for (int i = 0; i < b.size(); ++i) {
        bNamed << b[i] + QStringLiteral(" as m%1").arg(i + 1);
        sums << QStringLiteral("sum(m%1)").arg(i + 1);
    }
    QString rows = u8("select F_Depot as dp,F_Address as ad,F_GoodCode as gc,F_GoodName as gn,F_Type as ty,F_Spec as "
                      "sp,F_Unit as un,")
        + bNamed.join(QLatin1Char(',')) + u8(" from StockBalance where (1=1) ")
        + filters(u8("F_Depot"), u8("F_GoodCode"), u8("F_GoodName"), u8("F_Type"))
        + u8(" union all select dp,ad,gc,gn,ty,sp,un,") + m.join(QLatin1Char(',')) + u8(" from (")
        + StockBalance::movementSql(documents) + u8(") mv where (1=1) ")
        + filters(u8("dp"), u8("gc"), u8("gn"), u8("ty"));
    if (f.all)
        rows += u8(" union all select m.F_Depot,d.F_Address,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,0,0,0,"
                   "0,0,0,0,0,-1 from DepotM as m join DepotD as d on d.F_Code = m.F_Code where COALESCE(m.F_Flag,0) "
                   "in (12,13) and COALESCE(d.F_flag,0) <> 1 and ((m.F_Flag = 12 and COALESCE(m.F_OperFlag,0) = 1) "
                   "or (m.F_Flag = 13 and COALESCE(m.F_OperFlag,0) = -1)) and m.F_MakeDate < :scanBefore and not "
                   "(m.F_MakeDate >= :openBefore and m.F_MakeDate < :closeBefore) ")
            + filters(u8("m.F_Depot"), u8("d.F_GoodCode"), u8("d.F_GoodName"), u8("d.F_Type"));
    const QString sql = u8("select s.*, g.F_EnterPrice from (select dp,ad,gc,gn,ty,sp,un,")
        + sums.join(QLatin1Char(',')) + u8(" from (") + rows
        + u8(") x group by dp,ad,gc,gn,ty,sp,un) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p)
        + u8("order by s.dp,s.gc,s.gn,s.ty,s.sp,s.ad,s.un");
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    while (q.next()) {
        double qty[4], amount[4];
        for (int g = 0; g < 4; ++g) {
            qty[g] = q.value(7 + 2 * g).toDouble();
            amount[g] = q.value(8 + 2 * g).toDouble();
        }
        if (ReportSql::isZero(qty[0]) && ReportSql::isZero(qty[1]) && ReportSql::isZero(qty[2])
            && ReportSql::isZero(qty[3]) && (!f.all || q.value(15).toLongLong() <= 0))
            continue;
        smsAppend(q, q.value(16), mode, qty, amount, out);
    }
    return out.finish(q, session, error);
}
} // namespace

QList<ReportColumn> StockMovementSummary::columns()
{
    auto text = [](const char* f, const char* caption) {
        return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption));
    };
    auto measure = [](const char* f, const char* upper, bool value) {
        ReportColumn c
            = ReportColumn::make(QString::fromLatin1(f), value ? QStringLiteral("金额") : QStringLiteral("数量"),
                value ? ReportColumn::Amount : ReportColumn::Quantity, value);
        c.upperTitle = QString::fromUtf8(upper);
        c.footerSum = true;
        return c;
    };
    return {text("F_Depot", "仓库名称"), text("F_GoodCode", "货品编号"), text("F_GoodName", "货品名称"),
        text("F_Type", "类型"), text("F_Spec", "规格"), text("F_Address", "产地"), text("F_Unit", "单位"),
        measure("F_Begin", "期初结存", false), measure("F_beginPrice", "期初结存", true),
        measure("F_Enter", "本期入库", false), measure("F_enterPrice", "本期入库", true),
        measure("F_Out", "本期出库", false), measure("F_outPrice", "本期出库", true),
        measure("F_End", "期末结存", false), measure("F_endPrice", "期末结存", true)};
}

bool StockMovementSummary::build(Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns();
    // Opening: before the period; closing: up to its last day, whole. An unticked
    // box stands for a date no document has.
    const QDate from = f.from.isValid() ? f.from : ReportSql::firstDay();
    const QDate to = f.to.isValid() ? f.to : ReportSql::lastDay();
    return smsFromBalance(c, session, options.costingMode, f, from, to, out, error);
}
