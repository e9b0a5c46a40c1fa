/*
 * Builds one SQL statement for the report and runs it through ReportRows::select. Two line selects
 * are joined by union all: the first books movements to the header's depot, the second to the
 * depot in the header's F_Client. gpMeasures gives each line twelve columns m1 to m12, three per
 * movement group. The outer select sums them per depot, code and name, takes the descriptive
 * fields from t_goods, keeps goods with F_Flag 0 and permitted depots, and puts the columns in the
 * order that columns() lists.
 */
#include "goodspurchasesalestock.h"

#include "app/text.h"
#include "reportrows.h"
#include "reportsql.h"
#include "worktables.h"

namespace {
// Quantity, cost and amount of a line under a condition, times factor; NULL
// when no condition holds. conditions and factors pair up. The first select of
// a union names them m1, m2, ... (next counts on).
QString gpMeasures(const QStringList& conditions, const QStringList& factors, int* next = nullptr)
{
    // One case expression each for quantity, cost and line amount, in that order. Example:
    // conditions {purchases}, factors {own}, next 1 gives "case when COALESCE(m.F_Flag,0) in
    // (1,-1) then m.F_OperFlag * d.F_Amount end as m1", then m2 for cost and m3 for amount, and
    // next becomes 4. An empty factor leaves the value unsigned; the first condition that holds
    // wins.
    QStringList out;
    for (const char* col : {"d.F_Amount", "d.F_CBprice", "d.F_TotalPrice"}) {
        QString e = QStringLiteral("case");
        for (int i = 0; i < conditions.size(); ++i)
            e += QStringLiteral(" when ") + conditions[i] + QStringLiteral(" then ") + factors[i] + u8(col);
        e += QStringLiteral(" end");
        if (next)
            e += QStringLiteral(" as m%1").arg((*next)++);
        out << e;
    }
    return out.join(QLatin1Char(','));
}
} // namespace

QList<ReportColumn> GoodsPurchaseSaleStock::columns()
{
    // Shown columns come in quantity-amount pairs under a shared upperTitle, in the same order as
    // the outer select; the five hidden ones follow.
    auto text = [](const char* field, const char* caption) {
        return ReportColumn::make(QString::fromLatin1(field), QString::fromUtf8(caption));
    };
    auto measure = [](const char* field, const char* upper, bool value) {
        ReportColumn c
            = ReportColumn::make(QString::fromLatin1(field), value ? QStringLiteral("金额") : QStringLiteral("数量"),
                value ? ReportColumn::Amount : ReportColumn::Quantity, value);
        c.upperTitle = QString::fromUtf8(upper);
        c.footerSum = true;
        return c;
    };
    // The depot and the costs reach the print template but not the grid; costs
    // are prices, so an operator without the price right gets none.
    auto hidden = [](const char* field, ReportColumn::Kind kind) {
        // The cost columns are Amount, so they carry the value flag that the price right governs.
        ReportColumn c = ReportColumn::make(QString::fromLatin1(field), QString(), kind, kind == ReportColumn::Amount);
        c.shown = false;
        return c;
    };
    return {text("F_goodcode", "货品编号"), text("F_goodName", "货品名称"), text("F_type", "类型"),
        text("F_spec", "规格"), text("F_address", "产地"), text("F_unit", "单位"), measure("F_begin", "采购", false),
        measure("F_beginPrice", "采购", true), measure("F_enter", "销售", false), measure("F_enterPrice", "销售", true),
        measure("F_out", "仓库出库", false), measure("F_outPrice", "仓库出库", true),
        measure("F_end", "仓库入库", false), measure("F_endPrice", "仓库入库", true),
        hidden("F_depot", ReportColumn::Text), hidden("F_begin1", ReportColumn::Amount),
        hidden("F_enter1", ReportColumn::Amount), hidden("F_out1", ReportColumn::Amount),
        hidden("F_end1", ReportColumn::Amount)};
}

bool GoodsPurchaseSaleStock::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns();
    SqlParams p;
    // Used in both selects; the parameter names are the same each time, so one set of values
    // serves both.
    const QString goods = WorkTables::dateLimit(f.from, f.to, p)
        + ReportSql::like(
            QStringLiteral("d.F_GoodName"), QStringLiteral("name"), f.goodName.trimmed(), ReportSql::Contains, p)
        + ReportSql::like(
            QStringLiteral("d.F_GoodCode"), QStringLiteral("code"), f.goodCode.trimmed(), ReportSql::Prefix, p)
        + ReportSql::category(QStringLiteral("d.F_Type"), QStringLiteral("cat"), f.category, p);
    auto depotOf = [&](const QString& column) {
        return ReportSql::like(column, QStringLiteral("depot"), f.depot.trimmed(), ReportSql::Prefix, p);
    };
    const QString kind = u8("COALESCE(m.F_Flag,0)"), product = u8("COALESCE(d.F_flag,0) = 1"),
                  part = u8("COALESCE(d.F_flag,0) <> 1"), oper = u8("COALESCE(m.F_OperFlag,0)");
    // The movements booked on the header's depot.
    const QString purchases = kind + QStringLiteral(" in (1,-1)");
    const QString sales = kind + QStringLiteral(" in (2,-2)");
    // Issues take F_OperFlag -1 documents other than purchase and sales returns and assembly, and
    // only their component lines; with the negated factor a line of quantity 5 counts -(-1) * 5 =
    // 5.
    const QString issues = QLatin1Char('(') + oper + QStringLiteral(" = -1 and ") + kind
        + QStringLiteral(" not in (-1,-2,12) and ") + part + QLatin1Char(')');
    const QString dismantled = QLatin1Char('(') + kind + QStringLiteral(" = 13 and ") + product + QLatin1Char(')');
    const QString receipts = QLatin1Char('(') + oper + QStringLiteral(" = 1 and ") + kind
        + QStringLiteral(" not in (1,2,13) and ") + part + QLatin1Char(')');
    const QString assembled = QLatin1Char('(') + kind + QStringLiteral(" = 12 and ") + product + QLatin1Char(')');
    // The movements booked on the other depot: assembly components, transfers out,
    // dismantled components.
    const QString components = QLatin1Char('(') + kind + QStringLiteral(" = 12 and ") + part + QLatin1Char(')');
    const QString transfers = kind + QStringLiteral(" = 10");
    const QString parts = QLatin1Char('(') + kind + QStringLiteral(" = 13 and ") + part + QLatin1Char(')');
    const QString none = u8("null,null,null");
    const QString own = u8("m.F_OperFlag * "), negated = u8("-m.F_OperFlag * ");

    // Groups are numbered in the order they are made: purchases m1-m3, sales m4-m6, issues m7-m9,
    // receipts m10-m12; reordering these calls renumbers them.
    int next = 1; // each piece is made before the next
    const QString g1 = gpMeasures({purchases}, {own}, &next);
    const QString g2 = gpMeasures({sales}, {negated}, &next);
    // Dismantled products count unsigned, beside signed issues.
    const QString g3 = gpMeasures({issues, dismantled}, {negated, QString()}, &next);
    const QString g4 = gpMeasures({receipts, assembled}, {QString(), QString()}, &next);
    const QString lines = u8("select m.F_Depot as dp,d.F_GoodCode as gc,d.F_GoodName as gn,") + g1 + QLatin1Char(',')
        + g2 + QLatin1Char(',') + g3 + QLatin1Char(',') + g4
        + u8(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where (") + purchases + u8(" or ") + sales
        + u8(" or ") + issues + u8(" or ") + dismantled + u8(" or ") + receipts + u8(" or ") + assembled + u8(") ")
        + goods + depotOf(QStringLiteral("m.F_Depot"));
    // Its columns line up with the first select by position: F_Client fills dp, purchases and
    // sales stay null, components and transfers fill issues (m7-m9), and dismantled components
    // fill receipts (m10-m12).
    const QString others = u8("select m.F_Client,d.F_GoodCode,d.F_GoodName,") + none + QLatin1Char(',') + none
        + QLatin1Char(',') + gpMeasures({components, transfers}, {QString(), QString()}) + QLatin1Char(',')
        + gpMeasures({parts}, {QString()}) + u8(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where (")
        + components + u8(" or ") + transfers + u8(" or ") + parts + u8(") ") + goods
        + depotOf(QStringLiteral("m.F_Client"));
    // sum skips the nulls of lines outside a group, and COALESCE turns a group with none into 0.
    QStringList sums;
    for (int i = 1; i <= 12; ++i)
        sums << QStringLiteral("COALESCE(sum(m%1),0) as m%1").arg(i);
    // Grid order: quantity and amount of each group, then the depot and the costs.
    const QString sql
        = u8("select s.gc,s.gn,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.m1,s.m3,s.m4,s.m6,s.m7,s.m9,s.m10,s.m12,"
             "s.dp,s.m2,s.m5,s.m8,s.m11 from (select dp,gc,gn,")
        + sums.join(QLatin1Char(',')) + u8(" from (") + lines + u8(" union all ") + others
        + u8(") x group by dp,gc,gn) s left join t_goods as g on g.F_Code = s.gc where s.gc in (select F_Code from "
             "t_goods where F_Flag = 0) ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p) + u8("order by s.gc,s.dp,s.gn");
    // Runs the statement and fills out in the order of columns().
    return ReportRows::select(c, sql, p, session, out, error);
}
