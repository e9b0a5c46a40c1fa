/*
 * Builds one grouped select over the sales lines that SalesLines supplies: goods fields and user
 * fields as keys, SalesLines::sums(true) as measures, and filters from the enabled boxes.
 */
#include "goodsranking.h"

#include "reportrows.h"
#include "reportsql.h"
#include "saleslines.h"

QList<ReportColumn> GoodsRanking::columns(const Session& session)
{
    auto col = [](const char* field, const char* caption, ReportColumn::Kind kind = ReportColumn::Text) {
        // The money columns go without the price right.
        ReportColumn c = ReportColumn::make(
            QString::fromLatin1(field), QString::fromUtf8(caption), kind, kind == ReportColumn::Amount);
        // Quantity and the three money columns are summed in the footer.
        c.footerSum = kind != ReportColumn::Text;
        return c;
    };
    return QList<ReportColumn> {col("F_goodcode", "货品编号"), col("F_goodName", "货品名称"), col("F_type", "类型"),
               col("F_spec", "规格"), col("F_unit", "单位"), col("F_Address", "产地"),
               col("F_amount", "数量", ReportColumn::Quantity), col("F_totalprice", "金额", ReportColumn::Amount),
               col("F_CBprice", "成本", ReportColumn::Amount), col("F_LRprice", "利润", ReportColumn::Amount)}
    + ReportSql::userFieldColumns(session);
}

bool GoodsRanking::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns(session);
    const QString goods = QStringLiteral("d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,d.F_Address");
    // The leading "d." prefixes the first user field name and the join prefixes the rest.
    const QString user = QStringLiteral("d.") + ReportSql::userFieldNames().join(QStringLiteral(",d."));
    SqlParams p;
    SalesLines::Boxes boxes;
    // Only these three boxes are switched on here; the others keep their defaults.
    boxes.client = boxes.oldCode = boxes.employee = true;
    // Group by and order by repeat the selected keys, so each row is one distinct combination of
    // them.
    const QString sql = QStringLiteral("select ") + goods + QLatin1Char(',') + SalesLines::sums(true) + QLatin1Char(',')
        + user + QLatin1Char(' ') + SalesLines::source(session, p) + SalesLines::conditions(f, boxes, p)
        + QStringLiteral("group by ") + goods + QLatin1Char(',') + user + QStringLiteral(" order by ") + goods
        + QLatin1Char(',') + user;
    return ReportRows::select(c, sql, p, session, out, error);
}
