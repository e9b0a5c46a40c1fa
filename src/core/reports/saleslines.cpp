/*
 * Supplies the from clause, signed sums and filter conditions that the sales reports join into one
 * statement. source() limits to sales kinds and permitted depots, and sums() builds the aggregate
 * columns through signedColumn(). conditions() appends the filter boxes a window has.
 */
#include "saleslines.h"

#include "reportsql.h"
#include "worktables.h"

QString SalesLines::source(const Session& session, SqlParams& params)
{
    // A line without a header has no kind and is no sale.
    return QStringLiteral("from DepotD as d join DepotM as m on d.F_Code = m.F_Code where (COALESCE(m.F_Flag,0) = 2 "
                          "or COALESCE(m.F_Flag,0) = -2) ")
        + ReportSql::permittedDepot(QStringLiteral("m.F_Depot"), session, params);
}

QString SalesLines::signedColumn(const QString& column)
{
    // The column is pasted in bare, so a compound expression must come in parentheses, as sums()
    // does for the profit difference.
    return column + QStringLiteral(" * -m.F_OperFlag");
}

QString SalesLines::sums(bool withQuantity)
{
    QString out;
    if (withQuantity)
        out = QStringLiteral("sum(") + signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(") as F_amount,");
    return out + QStringLiteral("sum(") + signedColumn(QStringLiteral("d.F_TotalPrice"))
        + QStringLiteral(") as F_totalPrice,sum(") + signedColumn(QStringLiteral("d.F_CBprice"))
        + QStringLiteral(") as F_CBprice,sum(") + signedColumn(QStringLiteral("(d.F_TotalPrice - d.F_CBprice)"))
        + QStringLiteral(") as F_LRprice ");
}

QString SalesLines::conditions(const ReportFilter& f, const Boxes& boxes, SqlParams& p)
{
    // The date limit and the depot prefix are always added; the other boxes are added only when
    // the window has them.
    QString out = WorkTables::dateLimit(f.from, f.to, p);
    if (boxes.client)
        out += ReportSql::like(QStringLiteral("m.F_Client"), QStringLiteral("client"),
            boxes.clientAsTyped ? f.client : f.client.trimmed(), ReportSql::Contains, p);
    // The goods code is matched as typed while the name is trimmed; a blank box adds nothing.
    if (boxes.goods)
        out += ReportSql::like(QStringLiteral("d.F_GoodCode"), QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
            + ReportSql::like(
                QStringLiteral("d.F_GoodName"), QStringLiteral("name"), f.goodName.trimmed(), ReportSql::Contains, p)
            + ReportSql::category(QStringLiteral("d.F_Type"), QStringLiteral("cat"), f.category, p);
    out += ReportSql::like(QStringLiteral("m.F_Depot"), QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    if (boxes.oldCode)
        out += ReportSql::like(
            QStringLiteral("m.F_OLDcode"), QStringLiteral("oldCode"), f.oldCode.trimmed(), ReportSql::Contains, p);
    if (boxes.employee)
        out += ReportSql::like(
            QStringLiteral("m.F_EmpName"), QStringLiteral("emp"), f.employee.trimmed(), ReportSql::Prefix, p);
    return out;
}
