/*
 * Holds the table of every report window and answers lookups over it. catalogTable builds the rows
 * once. The statistics and documentQuery templates fill most of a row from that action's
 * StatisticsWindow or DocumentQueries row. The analysis rows are written out in full. all caches
 * the table in a function-local static, so find, menuActions and navigationActions scan the same
 * rows and hand out pointers that stay valid for the program's life. The row-shown helpers hide
 * rows on the client when a window's tick box is cleared.
 */
#include "reportcatalog.h"

#include "businesssummary.h"
#include "documentqueries.h"
#include "goodspurchasesalestock.h"
#include "goodsranking.h"
#include "profitdetail.h"
#include "profitsummary.h"
#include "reportsql.h"
#include "saleschart.h"
#include "statisticsreports.h"
#include "statisticswindow.h"
#include "stockalarm.h"
#include "stockmovementdetail.h"
#include "stockmovementsummary.h"
#include "stockquery.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
using E = ReportEntry;
using B = ReportBox;

const QString kReceiving = u"仓库收货"_s;
const QString kIssuing = u"仓库出货"_s;
const QString kOther = u"其他登记"_s;
const QString kReports = u"报表中心"_s;
const QString kAnalysis = u"经营分析"_s;

bool catalogNonZero(const ReportResult& r, int row, const QString& field)
{
    // The value is read as a double and tested with ReportSql::isZero rather than compared with 0
    // directly.
    return !ReportSql::isZero(r.value(row, field).toDouble());
}

// 包含未发生 cleared: a row whose four quantities are all zero is hidden.
bool catalogMovementShown(const ReportResult& r, int row)
{
    // A row stays if any one of F_Begin, F_Enter, F_Out or F_End is non-zero. For example, opening
    // 0, in 0, out 3 and closing −3 is shown.
    return catalogNonZero(r, row, u"F_Begin"_s) || catalogNonZero(r, row, u"F_Enter"_s)
        || catalogNonZero(r, row, u"F_Out"_s) || catalogNonZero(r, row, u"F_End"_s);
}

// 显示零库存 cleared: rows without stock are hidden.
bool catalogStockShown(const ReportResult& r, int row)
{
    return catalogNonZero(r, row, u"F_end"_s);
}

// ---- statistics windows: the panel is read from the row their builder reads --------

ReportBox catalogStatBox(const StatisticsWindow& w, const StatisticsWindow::Box& b)
{
    using F = StatisticsWindow::Field;
    // Every case of the switch assigns kind; this initial value only covers a field value not
    // listed there.
    B::Kind kind = B::Client;
    switch (b.field) {
    case F::Client:
        // The production and requisition windows pick their department from a list.
        kind = b.objectName == QLatin1String("cbeClient") ? B::Client : B::Department;
        break;
    case F::Depot:
        kind = B::Depot;
        break;
    case F::OutDepot:
        kind = B::OutDepot;
        break;
    case F::OldCode:
        kind = B::OldCode;
        break;
    case F::Employee:
        kind = B::Employee;
        break;
    case F::GoodCode:
        kind = B::GoodCode;
        break;
    case F::GoodName:
        kind = B::GoodName;
        break;
    case F::Category:
        kind = B::Category;
        break;
    case F::GoodCode1:
        kind = B::GoodCode1;
        break;
    case F::GoodName1:
        kind = B::GoodName1;
        break;
    case F::Category1:
        kind = B::Category1;
        break;
    }
    // A box gets a page only when the window has pages and the box is tied to a side. Product goes
    // to page 0 and any other side to page 1; otherwise -1 places it on the panel itself.
    int page = -1;
    if (!w.pages.isEmpty() && b.side != StatisticsWindow::Side::Any)
        page = b.side == StatisticsWindow::Side::Product ? 0 : 1;
    return {kind, b.label, b.objectName, page};
}

// Requires a StatisticsWindow row for Action, since the result of find is dereferenced unchecked.
// As a captureless template instance, it fits the plain function pointer type
// ReportEntry::Columns.
template <int Action> QList<ReportColumn> catalogStatColumns(const Session& session, const ReportFilter& filter)
{
    return StatisticsReports::columns(*StatisticsWindow::find(Action), filter, session);
}

// A statistics window: its key, panel and build come from its StatisticsWindow row.
template <int Action> ReportEntry statistics(ReportEntry e)
{
    // Same precondition as catalogStatColumns: Action must have a StatisticsWindow row.
    const StatisticsWindow& w = *StatisticsWindow::find(Action);
    e.action = Action;
    // The category is always the reports centre here, so the table's statistics rows do not pass
    // one.
    e.category = kReports;
    e.family = E::Family::Statistics;
    e.key = w.key;
    // The period box always comes first, ahead of the window's own boxes, with the window's date
    // label.
    e.boxes << ReportBox {B::Period, w.dateLabel, QString(), -1};
    for (const StatisticsWindow::Box& b : w.boxes)
        e.boxes << catalogStatBox(w, b);
    for (const StatisticsWindow::Choice& c : w.choices)
        e.radioItems << c.caption;
    e.pages = w.pages;
    const bool assembly = w.pattern == StatisticsWindow::Pattern::Assembly;
    // Assembly windows use their choices as a kind choice, not a grouping (see
    // ReportFilter::group), so they never get GroupingChoice.
    if (!assembly && !w.choices.isEmpty())
        e.traits |= E::GroupingChoice;
    if (assembly)
        e.traits |= E::PrintSetsTexts;
    if (w.pattern == StatisticsWindow::Pattern::Detail)
        e.traits |= E::NoFooter;
    // Totals and details alternate.
    e.icon = Action % 2 ? u"applications-office"_s : u"document-properties"_s;
    e.columns = &catalogStatColumns<Action>;
    e.build = &StatisticsReports::buildWindow<Action>;
    return e;
}

// ---- document queries: the panel is read from their DocumentQueries row ------------

template <int Action> QList<ReportColumn> catalogQueryColumns(const Session& session, const ReportFilter&)
{
    // Requires a DocumentQueries row for Action; the result of find is dereferenced unchecked.
    return DocumentQueries::columns(*DocumentQueries::find(Action), session);
}

template <int Action> ReportEntry documentQuery(ReportEntry e)
{
    const DocumentQueries::Window& w = *DocumentQueries::find(Action);
    e.action = Action;
    e.family = E::Family::DocumentQuery;
    e.key = w.key;
    // Set unconditionally, so every document query appends the session's template suffix.
    e.priceSuffix = true;
    e.traits |= E::OpensDocuments;
    // Assigned rather than appended, so any boxes a caller passed in are replaced by this fixed
    // panel.
    e.boxes = {{B::Period, u"发生日期："_s}, {B::Depot, w.depotLabel}, {B::KindItem, u"查询类型："_s}};
    // The counterpart box is added only when at least one kind item names a counterpart. A query
    // whose items all have Counterpart::None shows no counterpart box.
    if (std::any_of(w.items.cbegin(), w.items.cend(),
            [](const DocumentQueries::KindItem& i) { return i.counterpart != DocumentQueries::Counterpart::None; }))
        e.boxes << ReportBox {B::Counterpart};
    e.boxes << ReportBox {B::Employee, u"经 手 人："_s, u"cbbEmpName"_s}
            << ReportBox {B::OldCode, u"原始单号："_s, u"edtoldcode"_s} << ReportBox {B::GoodCode, u"货品编号："_s}
            << ReportBox {B::GoodName, u"货品名称："_s} << ReportBox {B::Category, u"货品类型："_s};
    // Three audit states offered as RadioGroup1 items.
    e.radioItems = {u"全部"_s, u"已审核"_s, u"未审核"_s};
    e.columns = &catalogQueryColumns<Action>;
    e.build = &DocumentQueries::buildWindow<Action>;
    return e;
}

// The goods boxes most analysis windows end with.
QList<ReportBox> catalogPeriodDepotGoods()
{
    // Builds a new list on each call, so each row gets its own copy.
    return {{B::Period, u"发生日期："_s}, {B::Depot, u"仓库名称："_s}, {B::GoodName, u"货品名称："_s},
        {B::GoodCode, u"货品编号："_s}, {B::Category, u"货品类型："_s}};
}

// Designated initializers must name members in their declaration order in ReportEntry. A field
// added out of order fails to compile. Rows are appended in action order, which navigationActions
// relies on.
QList<ReportEntry> catalogTable()
{
    // The export and template names are the program's documented ones, odd as
    // some look (608 exports as "采购进货明细"); tst_reportcatalog pins them.
    QList<ReportEntry> t;

    // Document queries: the last item of their document menus.
    t << documentQuery<306>({.category = kReceiving,
        .actionCaption = u"库存进货查询"_s,
        .menuPlace = 1,
        .icon = u"edit-find"_s,
        .caption = u"库存进货查询"_s,
        .className = u"TFrmInDanjuDeptCX"_s,
        .exportName = u"仓库入库查询列表"_s,
        .templateName = u"frInDanjuDeptCX"_s});
    // menuPlace 1 in each of three different categories, so each query leads its own menu's report
    // actions.
    t << documentQuery<405>({.category = kIssuing,
        .actionCaption = u"库存出货查询"_s,
        .menuPlace = 1,
        .icon = u"system-search"_s,
        .caption = u"库存出货查询"_s,
        .className = u"TFrmOutDanjuDeptCX"_s,
        .exportName = u"仓库出库查询列表"_s,
        .templateName = u"frOutDanjuDeptCX"_s});
    // Like 306 and 405, this row only sets what DocumentQueries does not supply; key, boxes,
    // columns and build come from documentQuery.
    t << documentQuery<505>({.category = kOther,
        .actionCaption = u"其他单据查询"_s,
        .menuPlace = 1,
        .icon = u"edit-find-replace"_s,
        .caption = u"其他单据查询"_s,
        .className = u"TFrmInOtherDeptCx"_s,
        .exportName = u"其他单据查询列表"_s,
        .templateName = u"frInOtherDeptCX"_s});

    // Statistics of the document families.
    t << statistics<601>({.actionCaption = u"采购进货汇总"_s,
        .menuPlace = 1,
        .caption = u"采购进货汇总统计"_s,
        .className = u"TFrmCaigouTotalTj"_s,
        .exportName = u"供应商供货汇总统计"_s,
        .templateName = u"frCaigouTotalTJ"_s,
        .priceSuffix = true,
        .traits = E::SupplierPicker});
    // menuPlace values of the statistics rows count up within kReports, so menu order and action
    // order agree.
    t << statistics<602>({.actionCaption = u"采购进货明细"_s,
        .menuPlace = 2,
        .caption = u"采购进货明细统计"_s,
        .className = u"TfrmCaigouDetailTJ"_s,
        .exportName = u"供应商供货明细统计"_s,
        .templateName = u"frCaigouDetailTJ"_s,
        .priceSuffix = true,
        .traits = E::SupplierPicker});
    t << statistics<603>({.actionCaption = u"销售出货汇总"_s,
        .menuPlace = 3,
        .caption = u"销售出库汇总统计"_s,
        .className = u"TFrmXiaoshouTotalTJ"_s,
        .exportName = u"销售出库汇总统计"_s,
        .templateName = u"frXiaoShouTotalTJ"_s,
        .priceSuffix = true});
    t << statistics<604>({.actionCaption = u"销售出货明细"_s,
        .menuPlace = 4,
        .caption = u"销售出库明细统计"_s,
        .className = u"TfrmXiaoshouDetailTJ"_s,
        .exportName = u"销售出库明细统计"_s,
        .templateName = u"frXiaoshouDetailTJ"_s,
        .priceSuffix = true});
    t << statistics<605>({.actionCaption = u"生产入库汇总"_s,
        .menuPlace = 5,
        .caption = u"生产入库汇总统计"_s,
        .className = u"TFrmShengChanTotalTj"_s,
        .exportName = u"生产入库汇总统计"_s,
        .templateName = u"frShengchanInTotal"_s,
        .priceSuffix = true});
    t << statistics<606>({.actionCaption = u"生产入库明细"_s,
        .menuPlace = 6,
        .caption = u"生产入库明细统计"_s,
        .className = u"TFrmShengChanDetailTj"_s,
        .exportName = u"生产入库明细统计"_s,
        .templateName = u"frShengchanDetailTJ"_s,
        .priceSuffix = true});
    t << statistics<607>({.actionCaption = u"部门领用汇总"_s,
        .menuPlace = 7,
        .caption = u"部门领用汇总统计"_s,
        .className = u"TfrmLingyongTotalTJ"_s,
        .exportName = u"库存领用汇总统计"_s,
        .templateName = u"frLingYongTotalTJ"_s,
        .priceSuffix = true});
    // Besides what statistics derives, the trait set here adds AllEmployees.
    t << statistics<608>({.actionCaption = u"部门领用明细"_s,
        .menuPlace = 8,
        .caption = u"部门领用明细统计"_s,
        .className = u"TFrmLingyongDetailTj"_s,
        .exportName = u"采购进货明细"_s,
        .templateName = u"frLingyongDetailTJ"_s,
        .priceSuffix = true,
        .traits = E::AllEmployees});
    // ExportAfterGrouping prefixes this export name with the chosen grouping's caption.
    t << statistics<609>({.actionCaption = u"其他出入库汇总"_s,
        .menuPlace = 9,
        .caption = u"其他出入库汇总统计"_s,
        .className = u"TFrmJieHuoTotalTj"_s,
        .exportName = u"其他出入库汇总统计"_s,
        .templateName = u"frJieHuoInTotal"_s,
        .priceSuffix = true,
        .traits = E::ExportAfterGrouping});
    t << statistics<610>({.actionCaption = u"其他出入库明细"_s,
        .menuPlace = 10,
        .caption = u"其他出入库明细统计"_s,
        .className = u"TFrmJieHuoDetailTJ"_s,
        .exportName = u"其他出入库明细统计"_s,
        .templateName = u"frJieHuoDetailTJ"_s,
        .priceSuffix = true});
    // Transfers, stocktaking and assembly list every depot.
    t << statistics<611>({.actionCaption = u"库存调拨汇总"_s,
        .menuPlace = 11,
        .caption = u"库存调拨汇总统计"_s,
        .className = u"TfrmDiaoboTotalTJ"_s,
        .exportName = u"库存调拨汇总统计"_s,
        .templateName = u"frDiaoboInTotal"_s,
        .priceSuffix = true,
        .traits = E::AllDepots | E::ExportAfterGrouping});
    t << statistics<612>({.actionCaption = u"库存调拨明细"_s,
        .menuPlace = 12,
        .caption = u"库存调拨明细统计"_s,
        .className = u"TfrmDiaoboDetailTJ"_s,
        .exportName = u"采购进货明细统计"_s,
        .templateName = u"frDiaoboDetailTJ"_s,
        .priceSuffix = true,
        .traits = E::AllDepots});
    // Combines AllDepots and AllEmployees for both lists.
    t << statistics<613>({.actionCaption = u"库盘盘点汇总"_s,
        .menuPlace = 13,
        .caption = u"库存盘点汇总统计"_s,
        .className = u"TfrmPandianTotalTJ"_s,
        .exportName = u"库存盘点汇总统计"_s,
        .templateName = u"frPandianTotal"_s,
        .priceSuffix = true,
        .traits = E::AllDepots | E::AllEmployees});
    t << statistics<614>({.actionCaption = u"库存盘点明细"_s,
        .menuPlace = 14,
        .caption = u"库存盘点明细统计"_s,
        .className = u"TfrmPandianDetailTJ"_s,
        .exportName = u"库存盘点明细统计"_s,
        .templateName = u"frPandianDetailTJ"_s,
        .priceSuffix = true,
        .traits = E::AllDepots});
    // The assembly pair has no menu entry; they print through their own templates' text objects.
    t << statistics<615>({.actionCaption = u"组装拆卸汇总"_s,
        .caption = u"组装拆卸汇总统计"_s,
        .className = u"TfrmZzcxTotalTJ"_s,
        .exportName = u"组装拆卸汇总统计"_s,
        .templateName = u"frZzcxTotal.frf"_s,
        .traits = E::AllDepots,
        .printCaptions = {u"成品拆卸组装汇总统计"_s, u"成品拆卸组装明细统计"_s}});
    t << statistics<616>({.actionCaption = u"组装拆卸明细"_s,
        .caption = u"组装拆卸明细统计"_s,
        .className = u"TfrmZzcxDetailTJ"_s,
        .exportName = u"销售订货汇总统计"_s,
        .templateName = u"frZzcxDetail.frf"_s,
        .traits = E::AllDepots});

    // Business analysis. The menu begins with the chart, the summary and the ranking.
    t << E {.action = 701,
        .category = kAnalysis,
        .actionCaption = u"销售利润汇总"_s,
        .menuPlace = 4,
        .icon = u"starred"_s,
        .caption = u"销售利润汇总统计"_s,
        .className = u"TFrmLirunTotalTj"_s,
        .key = ProfitSummary::key(),
        .exportName = u"销售利润汇总统计"_s,
        .templateName = u"frLirunTotalTJ"_s,
        .formatTwo = true,
        .formatTwoHeader = true,
        .traits = E::GroupingChoice | E::FormatTwoByGrouping,
        .boxes = {{B::Period, u"日    期："_s}, {B::Client, u"客    户："_s}, {B::Depot, u"仓库名称："_s},
            {B::GoodCode, u"货品编号："_s}, {B::GoodName, u"货品名称："_s}, {B::Category, u"货品类型："_s}},
        .radioItems = {u"原始单号"_s, u"客    户"_s, u"经 手 人"_s, u"相关仓库"_s},
        .columns = [](const Session&, const ReportFilter& f) { return ProfitSummary::columns(f.group); },
        .build = &ProfitSummary::build};
    // Without GroupingChoice, this window's columns depend only on the session.
    t << E {.action = 702,
        .category = kAnalysis,
        .actionCaption = u"销售利润明细"_s,
        .menuPlace = 5,
        .icon = u"semi-starred"_s,
        .caption = u"销售利润明细统计"_s,
        .className = u"TFrmLirunDetailTj"_s,
        .key = ProfitDetail::key(),
        .exportName = u"销售利润明细统计"_s,
        .templateName = u"frLirunDetailTJ"_s,
        .formatTwo = true,
        .formatTwoHeader = true,
        .traits = E::LayoutSavedOnly,
        .boxes = {{B::Period, u"发生日期："_s}, {B::Depot, u"仓库名称："_s}, {B::OldCode, u"原始单号："_s},
            {B::Employee, u"经 手 人："_s}, {B::GoodCode, u"货品编号："_s}, {B::GoodName, u"货品名称："_s},
            {B::Client, u"客    户："_s}, {B::Category, u"货品类型："_s}},
        .columns = [](const Session& s, const ReportFilter&) { return ProfitDetail::columns(s); },
        .build = &ProfitDetail::build};
    // With rowShown set, the 包含未发生 box only filters on the client. The build runs the same either
    // way, and catalogMovementShown drops all-zero rows when the box is cleared.
    t << E {.action = 703,
        .category = kAnalysis,
        .actionCaption = u"库存发生汇总"_s,
        .menuPlace = 6,
        .icon = u"emblem-documents"_s,
        .caption = u"仓库本期发生汇总表"_s,
        .className = u"TFrmDepotChangeFx"_s,
        .key = StockMovementSummary::key(),
        .exportName = u"仓库本期发生汇总统计"_s,
        .templateName = u"frDeptChangeTotal"_s,
        .priceSuffix = true,
        .formatTwo = true,
        .formatTwoHeader = true,
        .boxes = catalogPeriodDepotGoods(),
        .checkCaption = u"包含未发生"_s,
        .columns = [](const Session&, const ReportFilter&) { return StockMovementSummary::columns(); },
        .build = &StockMovementSummary::build,
        .rowShown = &catalogMovementShown};
    // This row has a check caption but no rowShown, so the 显示零发生 box has to be handled by
    // StockMovementDetail::build through filter.all.
    t << E {.action = 704,
        .category = kAnalysis,
        .actionCaption = u"库存发生明细"_s,
        .menuPlace = 7,
        .icon = u"document-open-recent"_s,
        .caption = u"仓库本期发生明细"_s,
        .className = u"TFrmDepotDetailFx"_s,
        .key = StockMovementDetail::key(),
        .exportName = u"仓库本期货品发生明细"_s,
        .templateName = u"frDeptChangeDetail"_s,
        .priceSuffix = true,
        .formatTwo = true,
        .formatTwoHeader = true,
        .traits = E::NoFooter | E::UpIsAscending | E::OpensDocuments,
        .boxes = catalogPeriodDepotGoods(),
        .checkCaption = u"显示零发生"_s,
        .columns = [](const Session& s, const ReportFilter&) { return StockMovementDetail::columns(s); },
        .build = &StockMovementDetail::build};
    // No Period box: this report has no date range. catalogStockShown hides rows whose F_end is
    // zero unless 显示零库存 is ticked.
    t << E {.action = 705,
        .category = kAnalysis,
        .actionCaption = u"库存货品查询"_s,
        .menuPlace = 8,
        .icon = u"zoom-in"_s,
        .caption = u"货品当前库存统计"_s,
        .className = u"TfrmDepotBegTj"_s,
        .key = StockQuery::key(),
        .exportName = u"货品当前库存统计"_s,
        .templateName = u"frDepotBegTJ"_s,
        .priceSuffix = true,
        .formatTwo = true,
        .boxes = {{B::Depot, u"仓库名称："_s}, {B::GoodCode, u"货品编号："_s}, {B::GoodName, u"货品名称："_s},
            {B::Category, u"货品类型："_s}, {B::Spec, u"货品规格："_s}},
        .checkCaption = u"显示零库存"_s,
        .columns = [](const Session& s, const ReportFilter&) { return StockQuery::columns(s); },
        .build = &StockQuery::build,
        .rowShown = &catalogStockShown};
    // Three radio items go to filter.group, from 0 for all to 2 for above the upper limit.
    t << E {.action = 706,
        .category = kAnalysis,
        .actionCaption = u"商品库存报警"_s,
        .menuPlace = 9,
        .icon = u"dialog-warning"_s,
        .caption = u"库存商品报警统计"_s,
        .className = u"TFrmDepotalarmTj"_s,
        .key = StockAlarm::key(),
        .exportName = u"仓库本期货品发生明细"_s,
        .templateName = u"frDepotAlarmTJ"_s,
        .boxes = {{B::GoodName, u"货品名称："_s}, {B::GoodCode, u"货品编号："_s}, {B::Category, u"货品类型："_s}},
        .radioItems = {u"全    部"_s, u"低于下限"_s, u"高于上限"_s},
        .columns = [](const Session& s, const ReportFilter&) { return StockAlarm::columns(s); },
        .build = &StockAlarm::build};
    // menuPlace 1 puts the chart first in the analysis menu despite its later action number. It
    // has no exportName, so no export.
    t << E {.action = 707,
        .category = kAnalysis,
        .actionCaption = u"日旬月销售图表"_s,
        .menuPlace = 1,
        .icon = u"applications-science"_s,
        .display = E::Display::GridAndChart,
        .caption = u"商品销售毛利润分析"_s,
        .className = u"TFrmSaleLiRunFx"_s,
        .key = SalesChart::key(),
        .templateName = u"frSaleLiRunFx"_s,
        .boxes = {{B::Period, u"日    期："_s}, {B::Depot, u"仓库名称："_s}, {B::Client, u"销售客户："_s}},
        .radioItems = {u"日"_s, u"旬"_s, u"月"_s},
        .radio2Items = {u"全部"_s, u"销售"_s, u"退货"_s},
        .columns = [](const Session&, const ReportFilter&) { return SalesChart::columns(); },
        .build = &SalesChart::build};
    // No grid: the key only names the build for the command line.
    t << E {.action = 708,
        .category = kAnalysis,
        .actionCaption = u"营业综合详单"_s,
        .menuPlace = 2,
        .icon = u"accessories-dictionary"_s,
        .display = E::Display::Boxes,
        .caption = u"营业综合统计详单"_s,
        .className = u"TfrmJingYingTotalTJ"_s,
        .key = BusinessSummary::key(),
        .templateName = u"frJingYingTotalTJ"_s,
        .traits = E::EmployeesOnFocus,
        .boxes
        = {{B::Period, u"日    期："_s}, {B::Depot, u"仓库名称："_s}, {B::Employee, u"经 手 人："_s, u"cbbEmpName"_s}},
        .columns = [](const Session&, const ReportFilter&) { return BusinessSummary::columns(); },
        .build = &BusinessSummary::build};
    // Its period box is labelled by document date (制单日期), unlike the other analysis windows.
    t << E {.action = 709,
        .category = kAnalysis,
        .actionCaption = u"货品销售排行"_s,
        .menuPlace = 3,
        .icon = u"view-sort-descending"_s,
        .caption = u"货品销售排行统计"_s,
        .className = u"TfrmGoodXSdetailTJ"_s,
        .key = GoodsRanking::key(),
        .exportName = u"应付帐款本期发生明细"_s,
        .templateName = u"frGoodXSdetailTJ"_s,
        .priceSuffix = true,
        .formatTwo = true,
        .formatTwoHeader = true,
        .boxes = {{B::Period, u"制单日期："_s}, {B::Depot, u"仓库名称："_s}, {B::OldCode, u"原始单号："_s},
            {B::Employee, u"经 手 人："_s}, {B::GoodCode, u"货品编号："_s}, {B::Client, u"客    户："_s},
            {B::Category, u"货品类型："_s}, {B::GoodName, u"货品名称："_s}},
        .columns = [](const Session& s, const ReportFilter&) { return GoodsRanking::columns(s); },
        .build = &GoodsRanking::build};
    // There is no row for 710, so find(710) returns nullptr.
    t << E {.action = 711,
        .category = kAnalysis,
        .actionCaption = u"货品进销存综合"_s,
        .menuPlace = 10,
        .icon = u"accessories-character-map"_s,
        .caption = u"货品进销存发生汇总统计"_s,
        .className = u"TfrmGoodJXCdetailTJ"_s,
        .key = GoodsPurchaseSaleStock::key(),
        .exportName = u"仓库本期发生汇总"_s,
        .templateName = u"frGoodJXCdetailTJ"_s,
        .priceSuffix = true,
        .formatTwo = true,
        .formatTwoHeader = true,
        .boxes = catalogPeriodDepotGoods(),
        .columns = [](const Session&, const ReportFilter&) { return GoodsPurchaseSaleStock::columns(); },
        .build = &GoodsPurchaseSaleStock::build};
    return t;
}
} // namespace

const QList<ReportEntry>& ReportCatalog::all()
{
    // Function-local static: built on the first call, initialised once even with concurrent first
    // calls, and never rebuilt. Pointers into it from find stay valid.
    static const QList<ReportEntry> table = catalogTable();
    return table;
}

const ReportEntry* ReportCatalog::find(int action)
{
    // Linear scan; the first row with the action wins, and the result is nullptr when none
    // matches.
    for (const ReportEntry& e : all())
        if (e.action == action)
            return &e;
    return nullptr;
}

QList<int> ReportCatalog::menuActions(const QString& category)
{
    // Only rows with a positive menuPlace in the given category take part.
    QList<const ReportEntry*> placed;
    for (const ReportEntry& e : all())
        if (e.menuPlace > 0 && e.category == category)
            placed << &e;
    // stable_sort keeps table order for equal places. For the analysis menu it gives 707, 708,
    // 709, 701, 702, 703, 704, 705, 706, 711.
    std::stable_sort(placed.begin(), placed.end(),
        [](const ReportEntry* a, const ReportEntry* b) { return a->menuPlace < b->menuPlace; });
    QList<int> out;
    for (const ReportEntry* e : placed)
        out << e->action;
    return out;
}

QList<int> ReportCatalog::navigationActions(const QString& category)
{
    // Same selection as menuActions but unsorted, so the table's action order holds: 701, 702, …,
    // 709, 711 for analysis.
    QList<int> out;
    for (const ReportEntry& e : all())
        if (e.menuPlace > 0 && e.category == category)
            out << e.action;
    return out;
}
