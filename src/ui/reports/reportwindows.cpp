#include "reportwindows.h"

#include "app/windowregistry.h"
#include "frmjingyingtotaltj.h"
#include "reportframe.h"
#include "reports/documentqueries.h"
#include "reports/goodspurchasesalestock.h"
#include "reports/goodsranking.h"
#include "reports/profitdetail.h"
#include "reports/profitsummary.h"
#include "reports/reportregistry.h"
#include "reports/saleschart.h"
#include "reports/statisticsreports.h"
#include "reports/statisticswindow.h"
#include "reports/stockalarm.h"
#include "reports/stockmovementdetail.h"
#include "reports/stockmovementsummary.h"
#include "reports/stockquery.h"

namespace {
ReportBoxDef windowsBox(ReportBoxDef::Kind kind, const char* label)
{
    return {kind, QString::fromUtf8(label), QString(), -1};
}

QStringList windowsItems(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// A statistics window's panel, read from the same row its builder reads.
ReportBoxDef windowsStatBox(const StatisticsWindow& w, const StatisticsWindow::Box& b)
{
    using F = StatisticsWindow::Field;
    using B = ReportBoxDef;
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
    int page = -1;
    if (!w.pages.isEmpty() && b.side != StatisticsWindow::Side::Any)
        page = b.side == StatisticsWindow::Side::Product ? 0 : 1;
    return {kind, b.label, b.objectName, page};
}

template <int Action> QList<ReportColumn> windowsStatColumns(const Session& session, const ReportFilter& filter)
{
    return StatisticsReports::columns(*StatisticsWindow::find(Action), filter, session);
}

template <int Action> ReportWindowDef windowsStatistics()
{
    const StatisticsWindow& w = *StatisticsWindow::find(Action);
    ReportWindowDef d;
    d.action = Action;
    d.boxes << ReportBoxDef {ReportBoxDef::Period, w.dateLabel, QString(), -1};
    for (const StatisticsWindow::Box& b : w.boxes)
        d.boxes << windowsStatBox(w, b);
    for (const StatisticsWindow::Choice& c : w.choices)
        d.radioItems << c.caption;
    d.radioIsGrouping = w.pattern != StatisticsWindow::Pattern::Assembly && !w.choices.isEmpty();
    d.pages = w.pages;
    d.printSetsTexts = w.pattern == StatisticsWindow::Pattern::Assembly;
    if (Action == 615)
        d.printCaptions = {QStringLiteral("成品拆卸组装汇总统计"), QStringLiteral("成品拆卸组装明细统计")};
    // Transfers, stocktaking and assembly list every depot.
    d.allDepots = Action >= 611;
    d.allEmployees = Action == 608 || Action == 613;
    d.exportPrefixedWithGrouping = Action == 609 || Action == 611;
    d.partnerKind = Action == 601 || Action == 602 ? 0 : 1;
    d.footer = w.pattern != StatisticsWindow::Pattern::Detail;
    d.columns = &windowsStatColumns<Action>;
    return d;
}

template <int Action> QList<ReportColumn> windowsQueryColumns(const Session& session, const ReportFilter&)
{
    return DocumentQueries::columns(*DocumentQueries::find(Action), session);
}

// A document query window, from its row of the core table.
template <int Action> ReportWindowDef windowsDocumentQuery()
{
    const DocumentQueries::Window& w = *DocumentQueries::find(Action);
    using B = ReportBoxDef;
    ReportWindowDef d;
    d.action = w.action;
    d.boxes = {windowsBox(B::Period, "发生日期："), {B::Depot, w.depotLabel, QString(), -1},
        windowsBox(B::KindItem, "查询类型：")};
    bool counterpart = false;
    for (const DocumentQueries::KindItem& item : w.items) {
        ReportWindowDef::KindChoice c;
        c.caption = item.caption;
        c.label = item.label;
        c.partnerKind = item.partnerKind;
        switch (item.counterpart) {
        case DocumentQueries::Counterpart::None:
            break;
        case DocumentQueries::Counterpart::Partner:
            c.box = ReportWindowDef::KindChoice::PartnerBox;
            counterpart = true;
            break;
        case DocumentQueries::Counterpart::Department:
            c.box = ReportWindowDef::KindChoice::DepartmentBox;
            counterpart = true;
            break;
        }
        d.kindChoices << c;
    }
    if (counterpart)
        d.boxes << ReportBoxDef {B::Counterpart, QString(), QString(), -1};
    d.boxes << ReportBoxDef {B::Employee, QString::fromUtf8("经 手 人："), QStringLiteral("cbbEmpName"), -1}
            << ReportBoxDef {B::OldCode, QString::fromUtf8("原始单号："), QStringLiteral("edtoldcode"), -1}
            << windowsBox(B::GoodCode, "货品编号：") << windowsBox(B::GoodName, "货品名称：")
            << windowsBox(B::Category, "货品类型：");
    d.radioItems = windowsItems({"全部", "已审核", "未审核"});
    d.departmentSql = w.departmentSql;
    d.departmentsAtShow = w.departmentsAtShow;
    d.evenRowColor = QColor(255, 228, 200);
    d.exportCaption = QStringLiteral("输出");
    d.designNeedsSetRight = true;
    d.opensDocuments = true;
    d.documentKindField = QStringLiteral("F_Flag");
    const int action = w.action;
    d.kindText = [action](int kind) { return DocumentQueries::kindText(*DocumentQueries::find(action), kind); };
    d.openingAction
        = [action](int kind) { return DocumentQueries::openingAction(*DocumentQueries::find(action), kind); };
    d.columns = &windowsQueryColumns<Action>;
    return d;
}

QList<ReportWindowDef> windowsTable()
{
    using B = ReportBoxDef;
    QList<ReportWindowDef> out;

    ReportWindowDef summary;
    summary.action = 703;
    summary.boxes = {windowsBox(B::Period, "发生日期："), windowsBox(B::Depot, "仓库名称："),
        windowsBox(B::GoodName, "货品名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::Category, "货品类型：")};
    summary.checkCaption = QStringLiteral("包含未发生");
    summary.columns = [](const Session&, const ReportFilter&) { return StockMovementSummary::columns(); };
    out << summary;

    ReportWindowDef detail;
    detail.action = 704;
    detail.boxes = summary.boxes;
    detail.checkCaption = QStringLiteral("显示零发生");
    detail.footer = false;
    detail.pairing = DataGrid::UpIsAscending;
    detail.opensDocuments = true;
    detail.columns = [](const Session& s, const ReportFilter&) { return StockMovementDetail::columns(s); };
    out << detail;

    ReportWindowDef stock;
    stock.action = 705;
    stock.boxes = {windowsBox(B::Depot, "仓库名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::GoodName, "货品名称："), windowsBox(B::Category, "货品类型："),
        windowsBox(B::Spec, "货品规格：")};
    stock.checkCaption = QStringLiteral("显示零库存");
    stock.columns = [](const Session& s, const ReportFilter&) { return StockQuery::columns(s); };
    out << stock;

    ReportWindowDef alarm;
    alarm.action = 706;
    alarm.boxes = {windowsBox(B::GoodName, "货品名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::Category, "货品类型：")};
    alarm.radioItems = {QStringLiteral("全    部"), QStringLiteral("低于下限"), QStringLiteral("高于上限")};
    alarm.columns = [](const Session& s, const ReportFilter&) { return StockAlarm::columns(s); };
    out << alarm;

    out << windowsStatistics<601>() << windowsStatistics<602>() << windowsStatistics<603>() << windowsStatistics<604>()
        << windowsStatistics<605>() << windowsStatistics<606>() << windowsStatistics<607>() << windowsStatistics<608>()
        << windowsStatistics<609>() << windowsStatistics<610>() << windowsStatistics<611>() << windowsStatistics<612>()
        << windowsStatistics<613>() << windowsStatistics<614>() << windowsStatistics<615>() << windowsStatistics<616>();

    ReportWindowDef profit;
    profit.action = 701;
    profit.boxes = {windowsBox(B::Period, "日    期："), windowsBox(B::Client, "客    户："),
        windowsBox(B::Depot, "仓库名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::GoodName, "货品名称："), windowsBox(B::Category, "货品类型：")};
    profit.radioItems = windowsItems({"原始单号", "客    户", "经 手 人", "相关仓库"});
    profit.radioIsGrouping = true;
    profit.formatTwoTitledByGrouping = true;
    profit.formatTwoByColumnWidths = true;
    profit.columns = [](const Session&, const ReportFilter& f) { return ProfitSummary::columns(f.group); };
    out << profit;

    ReportWindowDef profitDetail;
    profitDetail.action = 702;
    profitDetail.boxes = {windowsBox(B::Period, "发生日期："), windowsBox(B::Depot, "仓库名称："),
        windowsBox(B::OldCode, "原始单号："), windowsBox(B::Employee, "经 手 人："),
        windowsBox(B::GoodCode, "货品编号："), windowsBox(B::GoodName, "货品名称："),
        windowsBox(B::Client, "客    户："), windowsBox(B::Category, "货品类型：")};
    // Saved under its key, but not applied at show.
    profitDetail.loadLayout = false;
    profitDetail.columns = [](const Session& s, const ReportFilter&) { return ProfitDetail::columns(s); };
    out << profitDetail;

    ReportWindowDef chart;
    chart.action = 707;
    chart.boxes = {
        windowsBox(B::Period, "日    期："), windowsBox(B::Depot, "仓库名称："), windowsBox(B::Client, "销售客户：")};
    chart.radioItems = windowsItems({"日", "旬", "月"});
    chart.radio2Items = windowsItems({"全部", "销售", "退货"});
    chart.hasExport = false;
    chart.chart = true;
    chart.columns = [](const Session&, const ReportFilter&) { return SalesChart::columns(); };
    out << chart;

    ReportWindowDef ranking;
    ranking.action = 709;
    ranking.boxes = {windowsBox(B::Period, "制单日期："), windowsBox(B::Depot, "仓库名称："),
        windowsBox(B::OldCode, "原始单号："), windowsBox(B::Employee, "经 手 人："),
        windowsBox(B::GoodCode, "货品编号："), windowsBox(B::Client, "客    户："),
        windowsBox(B::Category, "货品类型："), windowsBox(B::GoodName, "货品名称：")};
    ranking.columns = [](const Session& s, const ReportFilter&) { return GoodsRanking::columns(s); };
    out << ranking;

    ReportWindowDef jxc;
    jxc.action = 711;
    jxc.boxes = {windowsBox(B::Period, "发生日期："), windowsBox(B::Depot, "仓库名称："),
        windowsBox(B::GoodName, "货品名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::Category, "货品类型：")};
    jxc.columns = [](const Session&, const ReportFilter&) { return GoodsPurchaseSaleStock::columns(); };
    out << jxc;

    out << windowsDocumentQuery<306>() << windowsDocumentQuery<405>() << windowsDocumentQuery<505>();
    return out;
}
} // namespace

const QList<ReportWindowDef>& ReportWindows::all()
{
    static const QList<ReportWindowDef> table = windowsTable();
    return table;
}

const ReportWindowDef* ReportWindows::find(int action)
{
    for (const ReportWindowDef& d : all())
        if (d.action == action)
            return &d;
    return nullptr;
}

void ReportWindows::registerAll()
{
    for (const ReportWindowDef& d : all()) {
        const ReportRegistry::Entry* e = ReportRegistry::findAction(d.action);
        if (!e || !e->build || !d.columns || DocumentQueries::find(d.action))
            continue;
        const int action = d.action;
        WindowRegistry::registerWindow(action, e->className, [action] { return new TFrmReportFrame(action); });
    }
    // The business summary has no grid: a window of its own.
    if (const ReportRegistry::Entry* e = ReportRegistry::findAction(708); e && e->build)
        WindowRegistry::registerWindow(708, e->className, [] { return new TfrmJingYingTotalTJ; });
}

void ReportWindows::registerDocumentQueries()
{
    for (const DocumentQueries::Window& w : DocumentQueries::all()) {
        const int action = w.action;
        WindowRegistry::registerWindow(action, w.className, [action] { return new TFrmReportFrame(action); });
    }
}
