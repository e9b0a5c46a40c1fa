#include "reportregistry.h"

#include "stockalarm.h"
#include "stockmovementdetail.h"
#include "stockmovementsummary.h"
#include "stockquery.h"

const QList<ReportRegistry::Entry>& ReportRegistry::all()
{
    static const QList<Entry> entries {
        {StockMovementSummary::key(), 703, QStringLiteral("仓库本期发生汇总表"), QStringLiteral("仓库本期发生汇总统计"),
            &StockMovementSummary::build},
        {StockMovementDetail::key(), 704, QStringLiteral("仓库本期发生明细"), QStringLiteral("仓库本期货品发生明细"),
            &StockMovementDetail::build},
        {StockQuery::key(), 705, QStringLiteral("货品当前库存统计"), QStringLiteral("货品当前库存统计"),
            &StockQuery::build},
        {StockAlarm::key(), 706, QStringLiteral("库存商品报警统计"), QStringLiteral("仓库本期货品发生明细"),
            &StockAlarm::build},
    };
    return entries;
}

const ReportRegistry::Entry* ReportRegistry::find(const QString& key)
{
    for (const Entry& e : all())
        if (e.key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool ReportRegistry::run(const QString& key, Connection& connection, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult& out, QString* error)
{
    const Entry* e = find(key);
    if (!e) {
        out = ReportResult();
        if (error)
            *error = QStringLiteral("unknown report: %1").arg(key);
        return false;
    }
    return e->build(connection, session, options, filter, out, error);
}
