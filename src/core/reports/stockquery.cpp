/*
 * Builds the stock query report from the StockBalance table in a single statement. build() resets
 * the result, sets the columns and hands the costing mode to sqFromBalance. That function writes
 * the SQL and its bound filter values, then sqRead turns each fetched row into a grid row and a
 * mark. The grid row is in column order followed by the goods' user fields. The value columns
 * follow the costing mode: 0 prices the good's F_EnterPrice, 1 sums F_CBprice, and any other mode
 * sums F_TotalPrice.
 */
#include "stockquery.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "reportsql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Reads the rows of a stock query statement: depot, code, the good's five
// texts, quantity, summed value, reference price, the user-defined fields and
// how many lines and opening rows name the row.
bool sqRead(Connection& c, const QString& sql, const SqlParams& p, const Session& session, int mode,
    const ReportFilter& f, ReportResult& out, QString* error)
{
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    ReportSql::DateReader dates;
    while (q.next()) {
        const double qty = q.value(7).toDouble();
        // A zero row is kept only with all and a positive count. Column 21 is the summed line and
        // opening count (s.n), read after the user fields at columns 10 to 20. The filler rows in
        // sqFromBalance lower or raise that count, so it decides which empty groups show.
        if (ReportSql::isZero(qty) && (!f.all || q.value(21).toLongLong() <= 0))
            continue;
        // With no stock the unit value equals the value, so a zero quantity with value 5 shows
        // unit 5 instead of dividing by zero.
        const double divisor = ReportSql::isZero(qty) ? 1.0 : qty;
        QVariant unit, value;
        // Mode 0 prices at the good's entry price. A good without one gets typed NULLs for both
        // figures rather than 0.
        if (mode == 0) {
            const QVariant ep = q.value(9);
            unit = ep.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(ReportSql::money(ep.toDouble()));
            value = ep.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                : QVariant(ReportSql::money(ep.toDouble() * qty));
        } else {
            // The value is rounded before it is divided. With v = 100 and qty = 4 the unit is
            // money(25).
            const double v = ReportSql::money(q.value(8).toDouble());
            unit = ReportSql::money(v / divisor);
            value = v;
        }
        QVariantList row {
            q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(0), qty, unit, value};
        for (int i = 0; i < 11; ++i)
            row << (i < 5 ? q.value(10 + i) : (i < 8 ? ReportSql::number(q.value(10 + i)) : dates(q.value(10 + i))));
        out.rows << row;
        // A quantity that is only a rounding residue below zero is not marked as negative stock.
        out.marks << (qty < 0 && !ReportSql::isZero(qty) ? ReportResult::NegativeStock : ReportResult::Plain);
    }
    return out.finish(q, session, error);
}

// The balance's rows grouped by depot and good. With all, a group shows with no
// stock as soon as a line or an opening row names it: the balance counts those
// (F_Lines, F_BegLines) besides the receipts and issues it books on an
// assembly's header depot, which name nothing here, and without the lines
// whose document is gone, which name their good without a depot.
bool sqFromBalance(
    Connection& c, const Session& session, int mode, const ReportFilter& f, ReportResult& out, QString* error)
{
    SqlParams p;
    // Mode 0 also reads F_TotalPrice here, but sqRead ignores column 8 in that mode.
    const QString value = mode == 1 ? QStringLiteral("F_CBprice") : QStringLiteral("F_TotalPrice");
    // Each call adds its clauses and values to p under the same parameter names. A call with an
    // empty depot column adds no depot clause.
    auto filters = [&](const QString& a, const QString& code, const QString& name, const QString& depot) {
        return ReportSql::like(a + code, QStringLiteral("code"), f.goodCode.trimmed(), ReportSql::Contains, p)
            + ReportSql::like(a + name, QStringLiteral("name"), f.goodName.trimmed(), ReportSql::Contains, p)
            + ReportSql::category(a + QStringLiteral("F_Type"), QStringLiteral("cat"), f.category, p)
            + ReportSql::like(
                a + QStringLiteral("F_Spec"), QStringLiteral("spec"), f.spec.trimmed(), ReportSql::Contains, p)
            + (depot.isEmpty() ? QString()
                               : ReportSql::like(depot, QStringLiteral("depot"), f.depot, ReportSql::Prefix, p));
    };
    // A balance row already holds opening plus movement. It is keyed by the descriptive columns as
    // well, so several rows of one depot and good are summed by the outer group.
    QString rows = QStringLiteral("select F_Depot as dp,F_GoodCode as gc,F_BegAmount + F_Amount as q,F_BegPrice + ")
        + value + QStringLiteral(" as v,F_BegLines + F_Lines as n from StockBalance where (1=1) ")
        + filters(QString(), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QStringLiteral("F_Depot"));
    if (f.all) {
        // The n of -1 offsets the count that the balance gives to assembly and dismantling lines
        // booked on the header depot. Those lines alone then do not make the group show.
        rows += QStringLiteral(" union all select m.F_Depot,d.F_GoodCode,0,0,-1 from DepotM as m join DepotD as d on "
                               "d.F_Code = m.F_Code where COALESCE(m.F_Flag,0) in (12,13) and COALESCE(d.F_flag,0) "
                               "<> 1 and ((m.F_Flag = 12 and COALESCE(m.F_OperFlag,0) = 1) or (m.F_Flag = 13 and "
                               "COALESCE(m.F_OperFlag,0) = -1)) ")
            + filters(QStringLiteral("d."), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"),
                QStringLiteral("m.F_Depot"));
        // Such lines have no depot: a depot typed in the box leaves them out.
        if (f.depot.trimmed().isEmpty())
            rows += QStringLiteral(" union all select null,d.F_GoodCode,0,0,1 from DepotD as d where (d.F_Code is "
                                   "null or d.F_Code in (select x.F_Code from (select distinct F_Code from DepotD) x "
                                   "where not exists (select 1 from DepotM as m where m.F_Code = x.F_Code))) ")
                + filters(QStringLiteral("d."), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QString());
    }
    // The inner join to t_goods with F_Flag = 0 drops stopped goods and codes that no good holds.
    // Names and units come from the goods master, not from the balance.
    const QString sql = QStringLiteral("select s.dp,s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.q,s.v,"
                                       "g.F_EnterPrice,g.")
        + ReportSql::userFieldNames().join(QStringLiteral(",g."))
        + QStringLiteral(",s.n from (select dp,gc,sum(q) as q,sum(v) as v,sum(n) as n from (") + rows
        + QStringLiteral(") x group by dp,gc) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p) + QStringLiteral("order by s.gc,s.dp");
    return sqRead(c, sql, p, session, mode, f, out, error);
}
} // namespace

QList<ReportColumn> StockQuery::columns(const Session& session)
{
    auto col
        = [](const char* f, const char* caption, ReportColumn::Kind kind = ReportColumn::Text, bool value = false) {
              return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption), kind, value);
          };
    QList<ReportColumn> out {col("F_goodcode", "货品编码"), col("F_goodName", "货品名称"), col("F_type", "类    型"),
        col("F_spec", "规格"), col("F_address", "产地"), col("F_unit", "单位"), col("F_depot", "仓库位置"),
        col("F_end", "当前库存", ReportColumn::Quantity), col("F_beginPrice", "成本单价", ReportColumn::Price, true),
        col("F_endPrice", "金额", ReportColumn::Amount, true)};
    out[0].footerText = QStringLiteral("合    计");
    out[7].footerSum = true;
    out[9].footerSum = true;
    return out + ReportSql::userFieldColumns(session);
}

bool StockQuery::build(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    // The result is reset first, so a failed build leaves no rows from an earlier run.
    out = ReportResult();
    out.columns = columns(session);
    return sqFromBalance(c, session, options.costingMode, f, out, error);
}
