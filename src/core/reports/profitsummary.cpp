/*
 * Builds the sales profit summary report: one row per grouping value with summed sales amount,
 * cost and gross profit. columns and groupCaption choose the key column's title from filter.group,
 * and build writes one SQL statement that groups and orders by the same key expression before
 * ReportRows::select fills the result.
 */
#include "profitsummary.h"

#include "reportrows.h"
#include "saleslines.h"

namespace {
int psGroup(int group)
{
    // Any group outside 0 to 3 falls back to 0: group 7 gets the 原始单号 caption and the m.F_OLDcode
    // key.
    return group >= 0 && group <= 3 ? group : 0;
}
} // namespace

QString ProfitSummary::groupCaption(int group)
{
    static const char* const captions[] = {"原始单号", "客    户", "经 手 人", "相关仓库"};
    return QString::fromUtf8(captions[psGroup(group)]);
}

QList<ReportColumn> ProfitSummary::columns(int group)
{
    auto money = [](const char* field, const char* caption) {
        ReportColumn c
            = ReportColumn::make(QString::fromLatin1(field), QString::fromUtf8(caption), ReportColumn::Amount);
        c.footerSum = true;
        return c;
    };
    return {ReportColumn::make(QStringLiteral("F_client"), groupCaption(group)), money("F_totalPrice", "销售金额"),
        money("F_CBprice", "销售成本"), money("F_LRprice", "销售毛利")};
}

bool ProfitSummary::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns(f.group);
    static const char* const keys[] = {"m.F_OLDcode", "m.F_Client", "m.F_EmpName", "m.F_Depot"};
    const QString key = QStringLiteral("COALESCE(%1,'')").arg(QString::fromLatin1(keys[psGroup(f.group)]));
    SqlParams p;
    SalesLines::Boxes boxes;
    boxes.client = true;
    // The key expression is repeated verbatim in group by and order by, so rows come out sorted by
    // the grouping value. SalesLines::source and SalesLines::conditions share p, so their bound
    // values go with the statement.
    const QString sql = QStringLiteral("select ") + key + QStringLiteral(" as F_client,") + SalesLines::sums(false)
        + SalesLines::source(session, p) + SalesLines::conditions(f, boxes, p) + QStringLiteral("group by ") + key
        + QStringLiteral(" order by ") + key;
    return ReportRows::select(c, sql, p, session, out, error);
}
