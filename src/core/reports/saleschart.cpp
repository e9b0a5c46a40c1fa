/*
 * Builds the sales chart grid with one statement that groups sales headers and their lines by a
 * date bucket and sums amount, cost and profit. Each row's sums are then rounded to four decimals,
 * and the profit rate is added in code. The result's five columns are the statement's four values
 * followed by the computed rate. finish() checks for read errors and applies the price right.
 */
#include "saleschart.h"

#include "data/connection.h"
#include "reportsql.h"
#include "worktables.h"

#include <QSqlError>
#include <QSqlQuery>

QList<ReportColumn> SalesChart::columns()
{
    auto col = [](const char* field, const char* caption, ReportColumn::Kind kind) {
        return ReportColumn::make(QString::fromLatin1(field), QString::fromUtf8(caption), kind);
    };
    // The order here must match the select: bucket, amount, cost and profit, then the rate
    // computed per row.
    return {col("F_MakeDate", "日    期", ReportColumn::Date), col("F_totalprice", "销售金额", ReportColumn::Amount),
        col("F_CBprice", "成本金额", ReportColumn::Amount), col("F_LRprice", "利润金额", ReportColumn::Amount),
        col("F_Rate", "利润率(%)", ReportColumn::Quantity)};
}

QVariant SalesChart::rate(const QVariant& profit, const QVariant& amount)
{
    if (profit.isNull() || amount.isNull())
        return QVariant(QMetaType(QMetaType::Double));
    // Money keeps four decimals, so the quotient does too before it becomes per cent;
    // computed here rather than in SQL, where whole amounts would divide as integers.
    const double a = ReportSql::money(amount.toDouble());
    // Example: profit 25 and amount 200 give 0.125, so the rate is 12.5; an amount of 0 with
    // profit 3 gives 300.
    return ReportSql::money(ReportSql::money(profit.toDouble()) / (a == 0 ? 1.0 : a)) * 100.0;
}

bool SalesChart::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    // Reset first so that a reused out keeps no rows or columns from an earlier build.
    out = ReportResult();
    out.columns = columns();
    const SqlDialect& dialect = c.dialect();
    const QString day = QStringLiteral("m.F_MakeDate");
    // Any group other than TenDays or Month falls back to the day bucket.
    const QString bucket = f.group == TenDays ? dialect.tenDayBucket(day)
        : f.group == Month                    ? dialect.monthBucket(day)
                                              : dialect.dayBucket(day);
    SqlParams p;
    QString kind;
    // Both adds no condition, because the where clause already limits to kinds 2 and -2.
    if (f.kind == Issues)
        kind = QStringLiteral("and COALESCE(m.F_Flag,0) = -2 ");
    else if (f.kind == Returns)
        kind = QStringLiteral("and COALESCE(m.F_Flag,0) = 2 ");
    // The header leads: a document without lines still makes its bucket.
    const QString sql = QStringLiteral("select ") + bucket
        + QStringLiteral(" as b,sum(-(m.F_OperFlag * d.F_TotalPrice)),sum(-(m.F_OperFlag * d.F_CBprice)),"
                         "sum(-(d.F_TotalPrice - d.F_CBprice) * m.F_OperFlag) from DepotM as m left join DepotD as d "
                         "on m.F_Code = d.F_Code where (COALESCE(m.F_Flag,0) = 2 or COALESCE(m.F_Flag,0) = -2) ")
        + ReportSql::permittedDepot(QStringLiteral("m.F_Depot"), session, p) + WorkTables::dateLimit(f.from, f.to, p)
        + ReportSql::like(
            QStringLiteral("m.F_Client"), QStringLiteral("client"), f.client.trimmed(), ReportSql::Contains, p)
        + ReportSql::like(QStringLiteral("m.F_Depot"), QStringLiteral("depot"), f.depot, ReportSql::Prefix, p) + kind
        + QStringLiteral("group by ") + bucket + QStringLiteral(" order by ") + bucket;

    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    ReportSql::DateReader dates;
    auto money = [](const QVariant& v) {
        return v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(ReportSql::money(v.toDouble()));
    };
    // Amount and profit are rounded before the rate is computed, so the rate works on the values
    // the grid shows.
    while (q.next()) {
        const QVariant amount = money(q.value(1)), profit = money(q.value(3));
        out.rows << QVariantList {dates(q.value(0)), amount, money(q.value(2)), profit, rate(profit, amount)};
        out.marks << ReportResult::Plain;
    }
    return out.finish(q, session, error);
}
