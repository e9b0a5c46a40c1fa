/*
 * Builds one grouped select over SalesLines' sales lines: client, employee, goods fields and user
 * fields as keys, with SalesLines::sums(true) between the goods and user fields, in the column
 * order that columns() lists. ReportRows::select runs it into out.
 */
#include "profitdetail.h"

#include "reportrows.h"
#include "reportsql.h"
#include "saleslines.h"

QList<ReportColumn> ProfitDetail::columns(const Session& session)
{
    auto col = [](const char* field, const char* caption, ReportColumn::Kind kind = ReportColumn::Text) {
        ReportColumn c = ReportColumn::make(QString::fromLatin1(field), QString::fromUtf8(caption), kind);
        // Only the money columns are summed in the footer; quantity is not.
        c.footerSum = kind == ReportColumn::Amount;
        return c;
    };
    return QList<ReportColumn> {col("F_client", "客户"), col("F_EmpName", "经手人"), col("F_goodcode", "货品编号"),
               col("F_goodName", "货品名称"), col("F_type", "类型"), col("F_spec", "规格"), col("F_unit", "单位"),
               col("F_Address", "产地"), col("F_amount", "数量", ReportColumn::Quantity),
               col("F_totalprice", "金额", ReportColumn::Amount), col("F_CBprice", "成本", ReportColumn::Amount),
               col("F_LRprice", "利润", ReportColumn::Amount)}
    + ReportSql::userFieldColumns(session);
}

bool ProfitDetail::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns(session);
    // The same key list serves group by and order by; the select lists the same fields in
    // columns() order, with the sums placed before the user fields.
    const QString keys = QStringLiteral("m.F_Client,m.F_EmpName,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,"
                                        "d.F_Address,d.")
        + ReportSql::userFieldNames().join(QStringLiteral(",d."));
    SqlParams p;
    SalesLines::Boxes boxes;
    // Unlike the goods ranking, the client box is also set to match as typed.
    boxes.client = boxes.clientAsTyped = boxes.oldCode = boxes.employee = true;
    const QString sql = QStringLiteral("select m.F_Client,m.F_EmpName,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,"
                                       "d.F_Unit,d.F_Address,")
        + SalesLines::sums(true) + QStringLiteral(",d.") + ReportSql::userFieldNames().join(QStringLiteral(",d."))
        + QLatin1Char(' ') + SalesLines::source(session, p) + SalesLines::conditions(f, boxes, p)
        + QStringLiteral("group by ") + keys + QStringLiteral(" order by ") + keys;
    return ReportRows::select(c, sql, p, session, out, error);
}
