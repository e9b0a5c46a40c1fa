/*
 * Builds the one-row business summary with a single grouped query over the period's document
 * headers joined to their lines, keyed by header kind. The group table drives everything: column
 * boxes and captions, the kinds in the query's in-list, and the order in which build lays per-kind
 * counts and sums into the row, followed by each group's net figures and the financial totals.
 * Employee, depot and restriction conditions sit inside the aggregates rather than the where
 * clause, so counts and sums can weigh them differently for transfers (kind 10).
 */
#include "businesssummary.h"

#include "app/session.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "masterdata/likepattern.h"
#include "reportsql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// One row of boxes: a document kind with its count, quantity and amount boxes.
struct BsRow
{
    // The header's F_Flag value this row reports. A kind with no documents in the period gives 0
    // in all three boxes.
    int kind;
    const char* count;
    const char* quantity;
    const char* amount;
    const char* captions[3];
};

struct BsGroup
{
    const char* title;
    QList<BsRow> rows;
    const char* netQuantity; // nullptr: no net boxes
    const char* netAmount;
};

const QList<BsGroup>& bsGroups()
{
    static const QList<BsGroup> groups {
        {"采购业务统计",
            {{1, "rceCG2", "rceCG12", "ceCG2", {"入库单数：", "入库数量：", "入库金额："}},
                {-1, "rceCG3", "rceCG13", "ceCG3", {"退货单数：", "退货数量：", "退货金额："}}},
            "rceCGhj", "ceCGhj"},
        {"销售业务统计",
            {{-2, "rceXS2", "rceXS12", "ceXS2", {"出库单数：", "出库数量：", "出库金额："}},
                {2, "rceXS3", "rceXS13", "ceXS3", {"退货单数：", "退货数量：", "退货金额："}}},
            "rceXShj", "ceXShj"},
        {"仓库出入库统计",
            {{3, "rceCK1", "rceCK11", "ceCK1", {"生产入库：", "入库数量：", "入库金额："}},
                {-3, "rceCK2", "rceCK12", "ceCK2", {"领用出库：", "出库数量：", "出库金额："}},
                {4, "rceCK3", "rceCK13", "ceCK3", {"领用退货：", "退货数量：", "退货金额："}},
                {-5, "rceCK4", "rceCK14", "ceCK4", {"其他出库：", "出库数量：", "出库金额："}},
                {5, "rceCK5", "rceCK15", "ceCK5", {"其他入库：", "入库数量：", "入库金额："}},
                {10, "rceCK6", "rceCK16", "ceCK6", {"库存调拨：", "调拨数量：", "调拨金额："}},
                {11, "rceCK7", "rceCK17", "ceCK7", {"库存盘点：", "盘点数量：", "盘点金额："}}},
            "rceCKhj", "ceCKhj"},
    };
    return groups;
}

struct BsSums
{
    double count = 0, quantity = 0, amount = 0;
};
} // namespace

QList<ReportColumn> BusinessSummary::columns()
{
    QList<ReportColumn> out;
    // Every column carries its group's title as upperTitle. The order of adds here must match the
    // order in which build appends values to the row.
    auto add = [&](const char* box, const char* caption, const char* title, ReportColumn::Kind kind) {
        ReportColumn c = ReportColumn::make(QString::fromLatin1(box), u8(caption), kind);
        c.upperTitle = u8(title);
        out << c;
    };
    for (const BsGroup& g : bsGroups()) {
        for (const BsRow& r : g.rows) {
            add(r.count, r.captions[0], g.title, ReportColumn::Number);
            add(r.quantity, r.captions[1], g.title, ReportColumn::Quantity);
            add(r.amount, r.captions[2], g.title, ReportColumn::Amount);
        }
        add(g.netQuantity, "合计数量：", g.title, ReportColumn::Quantity);
        add(g.netAmount, "合计金额：", g.title, ReportColumn::Amount);
    }
    add("ceXS", "销售金额：", "财务合计", ReportColumn::Amount);
    add("ceCB", "销售成本：", "财务合计", ReportColumn::Amount);
    add("ceLR", "销售毛利：", "财务合计", ReportColumn::Amount);
    return out;
}

bool BusinessSummary::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns();
    SqlParams p;
    p.insert(QStringLiteral("from"), Dates::sqlDate(f.from.isValid() ? f.from : ReportSql::firstDay()));
    p.insert(QStringLiteral("to"), Dates::sqlDate(f.to.isValid() ? f.to : ReportSql::lastDay()));
    const QString dates = QStringLiteral("and (m.F_MakeDate >= :from and m.F_MakeDate <= :to) ");
    const QString employee = ReportSql::like(
        QStringLiteral("m.F_EmpName"), QStringLiteral("emp"), f.employee.trimmed(), ReportSql::Prefix, p);
    const QString depot = f.depot.trimmed();
    QString ordinaryDepot, transferDepot;
    if (!depot.isEmpty()) {
        // The depot prefix is matched against F_Depot for ordinary documents. For a transfer,
        // F_Client is matched too, as its other depot.
        p.insert(QStringLiteral("depot"), LikePattern::prefix(depot));
        ordinaryDepot = QStringLiteral("and COALESCE(m.F_Depot,'') like :depot") + LikePattern::escapeClause();
        transferDepot = QStringLiteral("and (COALESCE(m.F_Depot,'') like :depot") + LikePattern::escapeClause()
            + QStringLiteral("or COALESCE(m.F_Client,'') like :depot") + LikePattern::escapeClause()
            + QStringLiteral(") ");
    }
    // A restricted operator sees permitted depots and documents without one; a
    // transfer also when only its sending depot is permitted.
    const QString ordinaryRight = ReportSql::permittedDepot(QStringLiteral("m.F_Depot"), session, p);
    const QString transferRight = session.restricted()
        ? QStringLiteral("and ((m.F_Depot in (:sessionDepots)) or COALESCE(m.F_Depot,'') = '' or m.F_Client in "
                         "(:sessionDepots)) ")
        : QString();
    QStringList kinds;
    for (const BsGroup& g : bsGroups())
        for (const BsRow& r : g.rows)
            kinds << QString::number(r.kind);
    // One pass over the headers of the period and their lines. A document counts
    // under its kind's conditions, transfers over the period alone; its lines are
    // summed under the same conditions, a transfer's when either depot matches.
    const QString kindSql = QStringLiteral("COALESCE(m.F_Flag,0)");
    const QString ordinary = QStringLiteral("(") + kindSql + QStringLiteral(" <> 10 and (1=1 ") + employee
        + ordinaryDepot + ordinaryRight + QStringLiteral("))");
    // counted differs from summed only for transfers: a transfer counts on the restriction alone,
    // while its lines also need the employee and depot conditions.
    const QString counted = QStringLiteral("(") + ordinary + QStringLiteral(" or (") + kindSql
        + QStringLiteral(" = 10 and (1=1 ") + transferRight + QStringLiteral(")))");
    const QString summed = QStringLiteral("(") + ordinary + QStringLiteral(" or (") + kindSql
        + QStringLiteral(" = 10 and (1=1 ") + employee + transferDepot + transferRight + QStringLiteral(")))");
    // Without an employee, a depot or a restriction every row counts: no conditions to weigh.
    const bool everything = employee.isEmpty() && depot.isEmpty() && !session.restricted();
    auto sumOf = [&](const char* column) {
        if (everything)
            return QStringLiteral("sum(") + QString::fromLatin1(column) + QLatin1Char(')');
        return QStringLiteral("sum(case when ") + summed + QStringLiteral(" then ") + QString::fromLatin1(column)
            + QStringLiteral(" end)");
    };
    // Counts distinct header ids, since the left join repeats a header once per line; a header
    // without lines still counts once.
    const QString count = everything
        ? QStringLiteral("count(distinct m.F_ID)")
        : QStringLiteral("count(distinct case when ") + counted + QStringLiteral(" then m.F_ID end)");
    // Per kind; the sales figures are signed by the stock direction, issues positive.
    // A kind of NULL is none of these: the plain column lets the index on it serve.
    const QString sql = QStringLiteral("select m.F_Flag,") + count + QLatin1Char(',') + sumOf("d.F_Amount")
        + QLatin1Char(',') + sumOf("d.F_TotalPrice") + QLatin1Char(',') + sumOf("-m.F_OperFlag * d.F_TotalPrice")
        + QLatin1Char(',') + sumOf("-m.F_OperFlag * d.F_CBprice")
        + QStringLiteral(" from DepotM as m left join DepotD as d on d.F_Code = m.F_Code where m.F_Flag in (")
        + kinds.join(QLatin1Char(',')) + QStringLiteral(") ") + dates + QStringLiteral("group by m.F_Flag");

    QHash<int, BsSums> byKind;
    double sales = 0, cost = 0;
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    // Only kinds with documents in the period come back; the rest stay out of byKind and read as
    // zero-filled BsSums.
    while (q.next()) {
        const int k = q.value(0).toInt();
        byKind.insert(k, {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
        // A line without a stock direction counts nothing.
        if (k == -2 || k == 2) {
            sales += q.value(4).toDouble();
            cost += q.value(5).toDouble();
        }
    }
    // next() also returns false on a fetch error, so lastError tells a finished result from a
    // failed one.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }

    QVariantList row;
    auto amountOf = [&](int kind) { return ReportSql::money(byKind.value(kind).amount); };
    auto quantityOf = [&](int kind) { return byKind.value(kind).quantity; };
    for (const BsGroup& g : bsGroups()) {
        for (const BsRow& r : g.rows)
            row << byKind.value(r.kind).count << quantityOf(r.kind) << amountOf(r.kind);
        // The group's first kind picks its net formula. Purchases are receipts less returns, sales
        // are issues less returns, and the warehouse adds kinds 3, 4, 5 and 11 and subtracts -3
        // and -5.
        if (g.rows.first().kind == 1)
            row << quantityOf(1) - quantityOf(-1) << ReportSql::money(amountOf(1) - amountOf(-1));
        else if (g.rows.first().kind == -2)
            row << quantityOf(-2) - quantityOf(2) << ReportSql::money(amountOf(-2) - amountOf(2));
        else // transfers are left out of the warehouse net
            row << quantityOf(3) - quantityOf(-3) + quantityOf(4) - quantityOf(-5) + quantityOf(5) + quantityOf(11)
                << ReportSql::money(
                       amountOf(3) - amountOf(-3) + amountOf(4) - amountOf(-5) + amountOf(5) + amountOf(11));
    }
    // Profit is taken from the rounded sales and cost, so it equals the difference of the two
    // figures beside it.
    sales = ReportSql::money(sales);
    cost = ReportSql::money(cost);
    row << sales << cost << ReportSql::money(sales - cost);
    out.rows << row;
    out.marks << ReportResult::Plain;
    return true;
}
