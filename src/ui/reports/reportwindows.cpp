#include "reportwindows.h"

#include "app/windowregistry.h"
#include "reportframe.h"
#include "reports/reportregistry.h"
#include "reports/stockalarm.h"
#include "reports/stockmovementdetail.h"
#include "reports/stockmovementsummary.h"
#include "reports/stockquery.h"

namespace {
ReportBoxDef windowsBox(ReportBoxDef::Kind kind, const char* label)
{
    return {kind, QString::fromUtf8(label)};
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
    summary.columns = [](const Session&) { return StockMovementSummary::columns(); };
    out << summary;

    ReportWindowDef detail;
    detail.action = 704;
    detail.boxes = summary.boxes;
    detail.checkCaption = QStringLiteral("显示零发生");
    detail.footer = false;
    detail.pairing = DataGrid::UpIsAscending;
    detail.opensDocuments = true;
    detail.columns = &StockMovementDetail::columns;
    out << detail;

    ReportWindowDef stock;
    stock.action = 705;
    stock.boxes = {windowsBox(B::Depot, "仓库名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::GoodName, "货品名称："), windowsBox(B::Category, "货品类型："),
        windowsBox(B::Spec, "货品规格：")};
    stock.checkCaption = QStringLiteral("显示零库存");
    stock.columns = &StockQuery::columns;
    out << stock;

    ReportWindowDef alarm;
    alarm.action = 706;
    alarm.boxes = {windowsBox(B::GoodName, "货品名称："), windowsBox(B::GoodCode, "货品编号："),
        windowsBox(B::Category, "货品类型：")};
    alarm.radioItems = {QStringLiteral("全    部"), QStringLiteral("低于下限"), QStringLiteral("高于上限")};
    alarm.columns = &StockAlarm::columns;
    out << alarm;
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
        if (!e || !e->build || !d.columns)
            continue;
        const int action = d.action;
        WindowRegistry::registerWindow(action, e->className, [action] { return new TFrmReportFrame(action); });
    }
}
