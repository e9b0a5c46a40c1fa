#include "reportregistry.h"

#include "app/session.h"
#include "app/text.h"
#include "businesssummary.h"
#include "documentqueries.h"
#include "goodspurchasesalestock.h"
#include "goodsranking.h"
#include "profitdetail.h"
#include "profitsummary.h"
#include "reportsql.h"
#include "saleschart.h"
#include "statisticsreports.h"
#include "stockalarm.h"
#include "stockmovementdetail.h"
#include "stockmovementsummary.h"
#include "stockquery.h"

namespace {
bool registryNonZero(const ReportResult& r, int row, const QString& field)
{
    return !ReportSql::isZero(r.value(row, field).toDouble());
}

// 包含未发生 cleared: a row whose four quantities are all zero is hidden.
bool registryMovementShown(const ReportResult& r, int row)
{
    return registryNonZero(r, row, QStringLiteral("F_Begin")) || registryNonZero(r, row, QStringLiteral("F_Enter"))
        || registryNonZero(r, row, QStringLiteral("F_Out")) || registryNonZero(r, row, QStringLiteral("F_End"));
}

// 显示零库存 cleared: rows without stock are hidden.
bool registryStockShown(const ReportResult& r, int row)
{
    return registryNonZero(r, row, QStringLiteral("F_end"));
}
} // namespace

const QList<ReportRegistry::Entry>& ReportRegistry::all()
{
    // action, caption, class, grid key, export name, template, "+1", format two, header text of format two,
    // builder, result filter
    static const QList<Entry> entries {
        {601, u8("采购进货汇总统计"), QStringLiteral("TFrmCaigouTotalTj"), QStringLiteral("caigoutotaltj"),
            u8("供应商供货汇总统计"), QStringLiteral("frCaigouTotalTJ"), true, false, false,
            &StatisticsReports::buildWindow<601>, nullptr},
        {602, u8("采购进货明细统计"), QStringLiteral("TfrmCaigouDetailTJ"), QStringLiteral("caigoudetailtj"),
            u8("供应商供货明细统计"), QStringLiteral("frCaigouDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<602>, nullptr},
        {603, u8("销售出库汇总统计"), QStringLiteral("TFrmXiaoshouTotalTJ"), QStringLiteral("xiaoshoutotaltj"),
            u8("销售出库汇总统计"), QStringLiteral("frXiaoShouTotalTJ"), true, false, false,
            &StatisticsReports::buildWindow<603>, nullptr},
        {604, u8("销售出库明细统计"), QStringLiteral("TfrmXiaoshouDetailTJ"), QStringLiteral("xiaoshoudetailtj"),
            u8("销售出库明细统计"), QStringLiteral("frXiaoshouDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<604>, nullptr},
        {605, u8("生产入库汇总统计"), QStringLiteral("TFrmShengChanTotalTj"), QStringLiteral("shengchantotaltj"),
            u8("生产入库汇总统计"), QStringLiteral("frShengchanInTotal"), true, false, false,
            &StatisticsReports::buildWindow<605>, nullptr},
        {606, u8("生产入库明细统计"), QStringLiteral("TFrmShengChanDetailTj"), QStringLiteral("shengchandetailtj"),
            u8("生产入库明细统计"), QStringLiteral("frShengchanDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<606>, nullptr},
        {607, u8("部门领用汇总统计"), QStringLiteral("TfrmLingyongTotalTJ"), QStringLiteral("lingyongtotaltj"),
            u8("库存领用汇总统计"), QStringLiteral("frLingYongTotalTJ"), true, false, false,
            &StatisticsReports::buildWindow<607>, nullptr},
        {608, u8("部门领用明细统计"), QStringLiteral("TFrmLingyongDetailTj"), QStringLiteral("lingyongdetailtj"),
            u8("采购进货明细"), QStringLiteral("frLingyongDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<608>, nullptr},
        // The export name of 609 and 611 is prefixed with the grouping caption by the window.
        {609, u8("其他出入库汇总统计"), QStringLiteral("TFrmJieHuoTotalTj"), QStringLiteral("jiehuototaltj"),
            u8("其他出入库汇总统计"), QStringLiteral("frJieHuoInTotal"), true, false, false,
            &StatisticsReports::buildWindow<609>, nullptr},
        {610, u8("其他出入库明细统计"), QStringLiteral("TFrmJieHuoDetailTJ"), QStringLiteral("jiehuodetailtj"),
            u8("其他出入库明细统计"), QStringLiteral("frJieHuoDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<610>, nullptr},
        {611, u8("库存调拨汇总统计"), QStringLiteral("TfrmDiaoboTotalTJ"), QStringLiteral("diaobototaltj"),
            u8("库存调拨汇总统计"), QStringLiteral("frDiaoboInTotal"), true, false, false,
            &StatisticsReports::buildWindow<611>, nullptr},
        {612, u8("库存调拨明细统计"), QStringLiteral("TfrmDiaoboDetailTJ"), QStringLiteral("diaobodetailtj"),
            u8("采购进货明细统计"), QStringLiteral("frDiaoboDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<612>, nullptr},
        {613, u8("库存盘点汇总统计"), QStringLiteral("TfrmPandianTotalTJ"), QStringLiteral("pandiantotal"),
            u8("库存盘点汇总统计"), QStringLiteral("frPandianTotal"), true, false, false,
            &StatisticsReports::buildWindow<613>, nullptr},
        {614, u8("库存盘点明细统计"), QStringLiteral("TfrmPandianDetailTJ"), QStringLiteral("pandiandetailtj"),
            u8("库存盘点明细统计"), QStringLiteral("frPandianDetailTJ"), true, false, false,
            &StatisticsReports::buildWindow<614>, nullptr},
        {615, u8("组装拆卸汇总统计"), QStringLiteral("TfrmZzcxTotalTJ"), QStringLiteral("zzcxtotaltj"),
            u8("组装拆卸汇总统计"), QStringLiteral("frZzcxTotal.frf"), false, false, false,
            &StatisticsReports::buildWindow<615>, nullptr},
        {616, u8("组装拆卸明细统计"), QStringLiteral("TfrmZzcxDetailTJ"), QStringLiteral("zzcxdetailtj"),
            u8("销售订货汇总统计"), QStringLiteral("frZzcxDetail.frf"), false, false, false,
            &StatisticsReports::buildWindow<616>, nullptr},
        {701, u8("销售利润汇总统计"), QStringLiteral("TFrmLirunTotalTj"), ProfitSummary::key(), u8("销售利润汇总统计"),
            QStringLiteral("frLirunTotalTJ"), false, true, true, &ProfitSummary::build, nullptr},
        {702, u8("销售利润明细统计"), QStringLiteral("TFrmLirunDetailTj"), ProfitDetail::key(), u8("销售利润明细统计"),
            QStringLiteral("frLirunDetailTJ"), false, true, true, &ProfitDetail::build, nullptr},
        {703, u8("仓库本期发生汇总表"), QStringLiteral("TFrmDepotChangeFx"), StockMovementSummary::key(),
            u8("仓库本期发生汇总统计"), QStringLiteral("frDeptChangeTotal"), true, true, true,
            &StockMovementSummary::build, &registryMovementShown},
        {704, u8("仓库本期发生明细"), QStringLiteral("TFrmDepotDetailFx"), StockMovementDetail::key(),
            u8("仓库本期货品发生明细"), QStringLiteral("frDeptChangeDetail"), true, true, true,
            &StockMovementDetail::build, nullptr},
        {705, u8("货品当前库存统计"), QStringLiteral("TfrmDepotBegTj"), StockQuery::key(), u8("货品当前库存统计"),
            QStringLiteral("frDepotBegTJ"), true, true, false, &StockQuery::build, &registryStockShown},
        {706, u8("库存商品报警统计"), QStringLiteral("TFrmDepotalarmTj"), StockAlarm::key(), u8("仓库本期货品发生明细"),
            QStringLiteral("frDepotAlarmTJ"), false, false, false, &StockAlarm::build, nullptr},
        {707, u8("商品销售毛利润分析"), QStringLiteral("TFrmSaleLiRunFx"), SalesChart::key(), QString(),
            QStringLiteral("frSaleLiRunFx"), false, false, false, &SalesChart::build, nullptr},
        // No grid: the key only names the build for the command line.
        {708, u8("营业综合统计详单"), QStringLiteral("TfrmJingYingTotalTJ"), BusinessSummary::key(), QString(),
            QStringLiteral("frJingYingTotalTJ"), false, false, false, &BusinessSummary::build, nullptr},
        {709, u8("货品销售排行统计"), QStringLiteral("TfrmGoodXSdetailTJ"), GoodsRanking::key(),
            u8("应付帐款本期发生明细"), QStringLiteral("frGoodXSdetailTJ"), true, true, true, &GoodsRanking::build,
            nullptr},
        {711, u8("货品进销存发生汇总统计"), QStringLiteral("TfrmGoodJXCdetailTJ"), GoodsPurchaseSaleStock::key(),
            u8("仓库本期发生汇总"), QStringLiteral("frGoodJXCdetailTJ"), true, true, true,
            &GoodsPurchaseSaleStock::build, nullptr},
    };
    return entries;
}

const QList<ReportRegistry::Entry>& ReportRegistry::documentQueries()
{
    static const QList<Entry> entries {
        {306, u8("库存进货查询"), QStringLiteral("TFrmInDanjuDeptCX"), QStringLiteral("indanjudeptcx"),
            u8("仓库入库查询列表"), QStringLiteral("frInDanjuDeptCX"), true, false, false,
            &DocumentQueries::buildWindow<306>, nullptr},
        {405, u8("库存出货查询"), QStringLiteral("TFrmOutDanjuDeptCX"), QStringLiteral("outdanjudeptcx"),
            u8("仓库出库查询列表"), QStringLiteral("frOutDanjuDeptCX"), true, false, false,
            &DocumentQueries::buildWindow<405>, nullptr},
        {505, u8("其他单据查询"), QStringLiteral("TFrmInOtherDeptCx"), QStringLiteral("inotherdeptcx"),
            u8("其他单据查询列表"), QStringLiteral("frInOtherDeptCX"), true, false, false,
            &DocumentQueries::buildWindow<505>, nullptr},
    };
    return entries;
}

QList<const ReportRegistry::Entry*> ReportRegistry::built()
{
    QList<const Entry*> out;
    for (const QList<Entry>* table : {&all(), &documentQueries()})
        for (const Entry& e : *table)
            if (e.build)
                out << &e;
    return out;
}

const ReportRegistry::Entry* ReportRegistry::find(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return nullptr;
    for (const Entry* e : built())
        if (e->key.compare(k, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

const ReportRegistry::Entry* ReportRegistry::findAction(int action)
{
    for (const QList<Entry>* table : {&all(), &documentQueries()})
        for (const Entry& e : *table)
            if (e.action == action)
                return &e;
    return nullptr;
}

QString ReportRegistry::templateFor(const Entry& entry, const Session& session)
{
    return entry.priceSuffix ? entry.templateName + session.templateSuffix() : entry.templateName;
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
    if (!e->build(connection, session, options, filter, out, error))
        return false;
    if (!filter.all)
        applyRowFilter(*e, out);
    return true;
}

void ReportRegistry::applyRowFilter(const Entry& entry, ReportResult& result)
{
    if (!entry.rowShown)
        return;
    // Builders mostly leave out such rows already: then nothing is copied.
    int first = 0;
    while (first < result.rows.size() && entry.rowShown(result, first))
        ++first;
    if (first == result.rows.size())
        return;
    ReportResult kept = result;
    kept.rows.clear();
    kept.marks.clear();
    for (int i = 0; i < result.rows.size(); ++i) {
        if (i < first || (i > first && entry.rowShown(result, i))) {
            kept.rows << result.rows.at(i);
            kept.marks << result.marks.value(i, ReportResult::Plain);
        }
    }
    result = std::move(kept);
}
