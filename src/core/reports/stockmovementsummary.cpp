#include "stockmovementsummary.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reportsql.h"
#include "worktables.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString smsQ(const char* s)
{
    return QString::fromLatin1(s);
}

// The three measures (quantity, summed cost, summed line amount) of a line, each
// times factor, when the condition holds; NULL otherwise. The first statement of a
// union names them m<first>, m<first+1>, m<first+2>.
QString smsMeasures(const QString& condition, const QString& factor, int first = 0)
{
    QStringList out;
    for (const char* col : {"d.F_Amount", "d.F_CBprice", "d.F_totalPrice"}) {
        out << QStringLiteral("case when %1 then %2%3 end").arg(condition, factor, QString::fromLatin1(col));
        if (first > 0)
            out.last() += QStringLiteral(" as m%1").arg(first++);
    }
    return out.join(QLatin1Char(','));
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
    SqlParams p;
    // Opening: before the period; closing: up to its last day, whole. An unticked
    // box stands for a date no document has.
    const QDate from = f.from.isValid() ? f.from : ReportSql::firstDay();
    const QDate to = f.to.isValid() ? f.to : ReportSql::lastDay();
    const QDate closeBefore = to.addDays(1);
    p.insert(QStringLiteral("openBefore"), Dates::sqlDate(from));
    p.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
    p.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(from, closeBefore)));

    // Name and category are trimmed, goods code and depot used as typed.
    const QString name = f.goodName.trimmed();
    QString goods
        = ReportSql::like(QStringLiteral("d.F_goodname"), QStringLiteral("name"), name, ReportSql::Contains, p)
        + ReportSql::like(QStringLiteral("d.F_goodcode"), QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
        + ReportSql::category(QStringLiteral("d.F_type"), QStringLiteral("cat"), f.category, p);
    const QString opening
        = ReportSql::like(QStringLiteral("g.F_name"), QStringLiteral("name"), name, ReportSql::Contains, p)
        + ReportSql::like(QStringLiteral("g.F_code"), QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
        + ReportSql::category(QStringLiteral("g.F_type"), QStringLiteral("cat"), f.category, p)
        + ReportSql::like(QStringLiteral("d.F_Depot"), QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    auto depotOf = [&](const QString& column) {
        return ReportSql::like(column, QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    };

    const WorkTables::ClassSql abc = WorkTables::lineClassesABC();
    const QString opening1 = smsQ("m.F_MakeDate < :openBefore");
    const QString closing1 = smsQ("m.F_MakeDate < :closeBefore");
    const QString period = smsQ("m.F_MakeDate >= :openBefore and m.F_MakeDate < :closeBefore");
    const QString keys = smsQ("d.F_Address,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,");
    const QString namedKeys = smsQ("d.F_Address as ad,d.F_GoodCode as gc,d.F_GoodName as gn,d.F_Type as ty,"
                                   "d.F_Spec as sp,d.F_Unit as un,");
    // Every line once: classes A, B and C share a depot with the receipts and issues
    // of the period, so one row carries all four groups. Receipts: stock direction
    // +1 outside assembly components and dismantled goods; issues the mirror image.
    const QString lines = QStringLiteral("select ") + abc.depot + QStringLiteral(" as dp,") + namedKeys
        + smsMeasures(
            opening1, QStringLiteral("(case when COALESCE(d.F_flag,0) = 1 then -1 else 1 end) * m.F_OperFlag * "), 1)
        + QLatin1Char(',')
        + smsMeasures(period
                + smsQ(" and ((COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_OperFlag,0) = 1 and COALESCE(m.F_flag,0) "
                       "<> 12) or (COALESCE(d.F_flag,0) = 1 and COALESCE(m.F_OperFlag,0) = -1))"),
            QString(), 4)
        + QLatin1Char(',')
        + smsMeasures(period
                + smsQ(" and ((COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_OperFlag,0) = -1 and "
                       "COALESCE(m.F_flag,0) <> 13) or (COALESCE(d.F_flag,0) = 1 and COALESCE(m.F_OperFlag,0) = 1))"),
            QString(), 7)
        + QLatin1Char(',')
        + smsMeasures(
            closing1, QStringLiteral("(case when COALESCE(d.F_flag,0) = 1 then -1 else 1 end) * m.F_OperFlag * "), 10)
        + smsQ(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_MakeDate < :scanBefore ") + goods
        + depotOf(abc.depot);
    // The sending side of transfers, and the receipts and issues that an assembly or
    // dismantling with the other stock direction books on its header depot.
    const QString odd = smsQ("(COALESCE(d.F_flag,0) <> 1 and ((m.F_Flag = 12 and COALESCE(m.F_OperFlag,0) = 1) or "
                             "(m.F_Flag = 13 and COALESCE(m.F_OperFlag,0) = -1)))");
    const QString otherDepot = smsQ("(case when m.F_Flag = 10 then m.F_Client else m.F_Depot end)");
    const QString others = QStringLiteral("select ") + otherDepot + QStringLiteral(" as dp,") + keys
        + smsMeasures(QStringLiteral("m.F_Flag = 10 and ") + opening1, QStringLiteral("-")) + QLatin1Char(',')
        + smsMeasures(QStringLiteral("m.F_Flag <> 10 and COALESCE(m.F_OperFlag,0) = 1 and ") + period, QString())
        + QLatin1Char(',')
        + smsMeasures(QStringLiteral("(m.F_Flag = 10 or COALESCE(m.F_OperFlag,0) = -1) and ") + period, QString())
        + QLatin1Char(',') + smsMeasures(QStringLiteral("m.F_Flag = 10 and ") + closing1, QStringLiteral("-"))
        + smsQ(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag in (10,12,13) and "
               "m.F_MakeDate < :scanBefore and (m.F_Flag = 10 or (")
        + odd + QStringLiteral(" and ") + period + QStringLiteral(")) ") + goods + depotOf(otherDepot);
    const QString stock = smsQ("select d.F_Depot,g.F_address,g.F_Code,g.F_Name,g.F_Type,g.F_Spec,g.F_Unit,"
                               "d.F_Amount,d.F_totalPrice,d.F_totalPrice,null,null,null,null,null,null,"
                               "d.F_Amount,d.F_totalPrice,d.F_totalPrice from t_begDept as d left join t_goods as g "
                               "on d.F_GoodCode = g.F_Code where (1=1) ")
        + opening;
    QStringList sums;
    for (int i = 1; i <= 12; ++i)
        sums << QStringLiteral("sum(m%1)").arg(i);
    const QString sql = smsQ("select s.*, g.F_EnterPrice from (select dp,ad,gc,gn,ty,sp,un,")
        + sums.join(QLatin1Char(',')) + smsQ(" from (") + lines + smsQ(" union all ") + others + smsQ(" union all ")
        + stock + smsQ(") x group by dp,ad,gc,gn,ty,sp,un) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p)
        + smsQ("order by s.dp,s.gc,s.gn,s.ty,s.sp,s.ad,s.un");

    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, p)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    const int mode = options.costingMode;
    while (q.next()) {
        double qty[4], cost[4], value[4];
        for (int g = 0; g < 4; ++g) {
            qty[g] = q.value(7 + 3 * g).toDouble();
            cost[g] = q.value(8 + 3 * g).toDouble();
            value[g] = q.value(9 + 3 * g).toDouble();
        }
        if (!f.all && ReportSql::isZero(qty[0]) && ReportSql::isZero(qty[1]) && ReportSql::isZero(qty[2])
            && ReportSql::isZero(qty[3]))
            continue;
        const QVariant enterPrice = q.value(19);
        // dp,ad,gc,gn,ty,sp,un in the grid's order
        QVariantList row {q.value(0), q.value(2), q.value(3), q.value(4), q.value(5), q.value(1), q.value(6)};
        for (int g = 0; g < 4; ++g) {
            row << qty[g];
            if (mode == 0)
                row << (enterPrice.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                            : QVariant(ReportSql::money(enterPrice.toDouble() * qty[g])));
            else
                row << ReportSql::money(mode == 1 ? cost[g] : value[g]);
        }
        out.rows << row;
        out.marks << (qty[3] < 0 && !ReportSql::isZero(qty[3]) ? ReportResult::NegativeStock : ReportResult::Plain);
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    if (!(session.rPrice || session.isAdmin()))
        out.removeValueColumns();
    return true;
}
