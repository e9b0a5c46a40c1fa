/*
 * Builds the fixed table of statistics windows, one StatisticsWindow for each action from 601 to
 * 616, and looks windows up in it. statWindow sets the defaults all of them share: the header's
 * make date as the date column, its label, and depot restriction on. statPaired and statDetail
 * then add their pattern's kinds, groupings, boxes and titles, and the other windows are filled
 * field by field. all() builds the list once, on first use, in a function-local static. So
 * pointers returned by find() and choice() stay valid for as long as the program runs.
 */
#include "statisticswindow.h"

#include "app/text.h"

namespace {
using StatW = StatisticsWindow;
using StatField = StatisticsWindow::Field;
using StatForm = StatisticsWindow::Form;

StatW::Box statBox(StatField field, const char* column, StatForm form, const char* objectName, const char* label,
    StatW::Side side = StatW::Side::Any)
{
    // Column and object names are taken as Latin-1 and labels through u8. The side defaults to
    // Any, so such a box applies on both assembly pages.
    return StatW::Box {field, QString::fromLatin1(column), form, QString::fromLatin1(objectName), u8(label), side};
}

// The boxes most windows share, by their usual component names.
StatW::Box statClient(StatForm form, const char* objectName, const char* label)
{
    return statBox(StatField::Client, "m.F_Client", form, objectName, label);
}
StatW::Box statDepot(const char* label = "仓库名称：", StatForm form = StatForm::Prefix)
{
    return statBox(StatField::Depot, "m.F_Depot", form, "cbbDepot", label);
}
StatW::Box statSending(const char* objectName)
{
    // In transfers the sending depot is stored in the header's client column, so this is a prefix
    // box on m.F_Client.
    return statBox(StatField::OutDepot, "m.F_Client", StatForm::Prefix, objectName, "调出仓库：");
}
StatW::Box statOldCode()
{
    return statBox(StatField::OldCode, "m.F_OldCode", StatForm::Contains, "edtOldcode", "原始单号：");
}
StatW::Box statEmployee(const char* objectName = "cbbempName", const char* label = "经 手 人：")
{
    return statBox(StatField::Employee, "m.F_EmpName", StatForm::Prefix, objectName, label);
}
StatW::Box statCode(StatForm form = StatForm::Prefix, const char* label = "货品编号：")
{
    return statBox(StatField::GoodCode, "d.F_GoodCode", form, "cbeGoodCode", label);
}
StatW::Box statName(const char* objectName = "edtGoodName")
{
    return statBox(StatField::GoodName, "d.F_GoodName", StatForm::Contains, objectName, "货品名称：");
}
StatW::Box statCategory()
{
    return statBox(StatField::Category, "d.F_Type", StatForm::Category, "cbeType", "货品类型：");
}

StatW::Choice statChoice(const char* caption, const char* expression)
{
    // Groupings carry kind 0, which statAssemblyKind treats as no kind limit.
    return StatW::Choice {u8(caption), QString::fromLatin1(expression), 0};
}

// The grouping choices of the windows that begin with the source number.
QList<StatW::Choice> statByOldCode(const char* client, const char* depot)
{
    // Order matters: the first entry is the default whenever the filter's group index is out of
    // range.
    return {statChoice("原始单号", "m.F_OldCode"), statChoice(client, "m.F_Client"),
        statChoice("经 手 人", "m.F_EmpName"), statChoice(depot, "m.F_Depot")};
}

QList<StatW::Choice> statByClient(const char* client, const char* depot)
{
    return {statChoice(client, "m.F_Client"), statChoice("业 务 员", "m.F_EmpName"), statChoice(depot, "m.F_Depot"),
        statChoice("原始单号", "m.F_OldCode")};
}

QStringList statTitles(std::initializer_list<const char*> titles)
{
    QStringList out;
    for (const char* t : titles)
        out << u8(t);
    return out;
}

StatW statWindow(int action, const char* key, StatW::Pattern pattern)
{
    StatW w;
    w.action = action;
    w.key = QString::fromLatin1(key);
    w.pattern = pattern;
    // Every window starts filtered on the header's make date and limited to the operator's depots.
    // A window sets restricted to false to drop that limit.
    w.dateColumn = QStringLiteral("m.F_MakeDate");
    w.dateLabel = u8("日    期：");
    w.restricted = true;
    return w;
}

StatW statPaired(int action, const char* key, int main, int counter, QList<StatW::Choice> choices,
    QList<StatW::Box> boxes, QStringList titles)
{
    StatW w = statWindow(action, key, StatW::Pattern::Paired);
    // The main kind comes first; statBuildPaired adds main-kind lines to the net and subtracts the
    // others.
    w.kinds = {main, counter};
    w.choices = std::move(choices);
    w.boxes = std::move(boxes);
    w.measureTitles = std::move(titles);
    return w;
}

StatW statDetail(
    int action, const char* key, QList<int> kinds, StatW::Sign sign, const char* clientTitle, QList<StatW::Box> boxes)
{
    StatW w = statWindow(action, key, StatW::Pattern::Detail);
    w.kinds = std::move(kinds);
    w.sign = sign;
    w.clientTitle = u8(clientTitle);
    w.boxes = std::move(boxes);
    w.makeDateTitle = u8("制单日期");
    w.depotTitle = u8("仓库");
    w.kindColumn = true;
    return w;
}

QList<StatW> statBuild()
{
    QList<StatW> t;
    // Purchase and sales.
    t << statPaired(601, "caigoutotaltj", 1, -1, statByClient("供 应 商", "采购仓库"),
        {statClient(StatForm::Exact, "cbeClient", "供 货 商："), statCode(StatForm::Exact), statName(),
            statEmployee("cbbempName", "业 务 员："), statDepot(), statCategory(), statOldCode()},
        statTitles({"采购数量", "采购金额", "退货数量", "退货金额", "实收数量", "实收金额"}));
    t << statDetail(602, "caigoudetailtj", {1, -1}, StatW::Sign::ByDirection, "供应商",
        {statClient(StatForm::Contains, "cbeClient", "供 应 商："), statDepot(), statOldCode(), statEmployee(),
            statCode(), statName(), statCategory()});
    t << statPaired(603, "xiaoshoutotaltj", -2, 2, statByClient("客    户", "出货仓库"),
        {statClient(StatForm::Exact, "cbeClient", "客    户："), statCode(StatForm::Exact), statName(),
            statEmployee("cbbempName", "业 务 员："), statDepot(), statCategory(), statOldCode()},
        statTitles({"销售数量", "销售金额", "退货数量", "退货金额", "实售数量", "实售金额"}));
    StatW sales = statDetail(604, "xiaoshoudetailtj", {2, -2}, StatW::Sign::AgainstDirection, "客户",
        {statClient(StatForm::Contains, "cbeClient", "客    户："), statDepot(), statOldCode(), statEmployee(),
            statCode(), statName(), statCategory()});
    // Only the sales detail shows its kind column as document-kind labels.
    sales.kindLabels = true;
    t << sales;

    // Production.
    StatW production = statWindow(605, "shengchantotaltj", StatW::Pattern::Single);
    production.kinds = {3};
    production.choices = statByOldCode("生产部门", "仓    库");
    production.boxes = {statClient(StatForm::Contains, "ComboBox1", "生产部门："), statDepot(), statCode(), statName(),
        statCategory(), statEmployee("cbbEmpName")};
    production.measureTitles = statTitles({"平均单价"});
    t << production;
    t << statDetail(606, "shengchandetailtj", {3}, StatW::Sign::AsStored, "生产部门",
        {statClient(StatForm::Contains, "ComboBox1", "生产部门："), statCode(), statName(), statCategory(), statDepot(),
            statOldCode(), statEmployee()});

    // Requisitions.
    t << statPaired(607, "lingyongtotaltj", -3, 4, statByOldCode("领用部门", "仓    库"),
        {statClient(StatForm::Contains, "cbbClient", "领用部门："), statDepot(), statOldCode(), statCode(), statName(),
            statCategory(), statEmployee()},
        statTitles({"领用数量", "领用金额", "退货数量", "退货金额", "实领数量", "实领金额"}));
    StatW requisition = statDetail(608, "lingyongdetailtj", {4, -3}, StatW::Sign::AgainstDirection, "领用部门",
        {statClient(StatForm::Contains, "cbbClient", "领用部门："), statDepot(), statCode(), statName(), statCategory(),
            statOldCode(), statEmployee()});
    // lineCost adds the cost field to both the select and the columns of this detail.
    requisition.lineCost = true;
    t << requisition;

    // Other receipts and issues.
    t << statPaired(609, "jiehuototaltj", 5, -5, statByOldCode("相关单位", "仓    库"),
        {statClient(StatForm::Contains, "cbeClient", "相关单位："), statCode(), statName(), statEmployee("cbbEmpName"),
            statDepot(), statCategory()},
        statTitles({"入库数量", "入库金额", "出库数量", "出库金额", "实入数量", "实入金额"}));
    t << statDetail(610, "jiehuodetailtj", {5, -5}, StatW::Sign::ByDirection, "对方单位",
        {statClient(StatForm::Contains, "cbeClient", "相关单位："), statDepot(), statCode(), statName(), statCategory(),
            statOldCode(), statEmployee()});

    // Transfers: the sending depot is the header's client, the receiving one its depot.
    StatW transfer = statWindow(611, "diaobototaltj", StatW::Pattern::Single);
    transfer.kinds = {10};
    transfer.choices = statByOldCode("调出仓库", "调入仓库");
    transfer.boxes = {statSending("cbbdept"), statCode(), statName(), statCategory(), statOldCode(),
        statDepot("调入仓库：", StatForm::Contains), statEmployee()};
    transfer.measureTitles = statTitles({"单价"});
    // Transfers span two depots, so no single permitted-depot limit applies.
    transfer.restricted = false;
    t << transfer;
    StatW transferDetail = statDetail(612, "diaobodetailtj", {10}, StatW::Sign::ByDirection, "调出仓库",
        {statSending("cbbDept"), statDepot("调入仓库："), statCode(), statName(), statCategory(), statOldCode(),
            statEmployee()});
    transferDetail.depotTitle = u8("调入仓库");
    // Both kinds are the same here, so no kind column is added.
    transferDetail.kindColumn = false;
    t << transferDetail;

    // Stocktaking.
    const QList<StatW::Box> counting {statDepot("盘点仓库："), statOldCode(), statEmployee(),
        statCode(StatForm::Prefix, "货品编码："), statName("edtgoodname"), statCategory()};
    // Without choices, this window takes the stocktaking form in statBuildSingle.
    StatW count = statWindow(613, "pandiantotal", StatW::Pattern::Single);
    count.kinds = {11};
    count.boxes = counting;
    count.restricted = false;
    t << count;
    // An empty client title leaves the client field and column out.
    StatW countDetail = statDetail(614, "pandiandetailtj", {11}, StatW::Sign::AsStored, "", counting);
    countDetail.makeDateTitle = u8("盘点日期");
    countDetail.depotTitle = u8("盘点仓库");
    countDetail.kindColumn = false;
    countDetail.countColumns = true;
    t << countDetail;

    // Assembly and dismantling: the kind choice in place of a grouping; the
    // components depot is the header's client.
    const QList<StatW::Choice> kinds {StatW::Choice {u8("全  部"), QString(), 0},
        StatW::Choice {u8("组  装"), QString(), 12}, StatW::Choice {u8("拆  卸"), QString(), 13}};
    StatW assembly = statWindow(615, "zzcxtotaltj", StatW::Pattern::Assembly);
    assembly.kinds = {12, 13};
    assembly.choices = kinds;
    assembly.restricted = false;
    assembly.dateLabel = u8("制单日期：");
    assembly.pages = statTitles({"  成  品  ", "  物  料  "});
    // Product-side and component-side boxes filter the same line columns and differ only in their
    // fields and sides. The page shown decides which side filters directly and which one moves
    // into the exists subquery.
    assembly.boxes = {statBox(StatField::Depot, "m.F_Depot", StatForm::Prefix, "cbbDepot", "成品仓库："),
        statBox(StatField::OutDepot, "m.F_Client", StatForm::Prefix, "cbbOutDepot", "物料仓库："),
        statBox(
            StatField::GoodCode, "d.F_GoodCode", StatForm::Prefix, "cbeGoodCode", "物料编码：", StatW::Side::Component),
        statBox(StatField::GoodName, "d.F_GoodName", StatForm::Contains, "edtgoodname", "物料名称：",
            StatW::Side::Component),
        statBox(StatField::Category, "d.F_Type", StatForm::Category, "cbeType", "物料类型：", StatW::Side::Component),
        statBox(
            StatField::GoodCode1, "d.F_GoodCode", StatForm::Prefix, "cbeGoodCode1", "成品编码：", StatW::Side::Product),
        statBox(StatField::GoodName1, "d.F_GoodName", StatForm::Contains, "edtGoodName1", "成品名称：",
            StatW::Side::Product),
        statBox(StatField::Category1, "d.F_Type", StatForm::Category, "cbeType1", "成品类型：", StatW::Side::Product)};
    t << assembly;
    // The detail window is copied from the summary and keeps its kinds, choices and restriction,
    // then overrides what differs.
    StatW assemblyDetail = assembly;
    assemblyDetail.action = 616;
    assemblyDetail.key = QStringLiteral("zzcxdetailtj");
    assemblyDetail.assemblyDetail = true;
    assemblyDetail.pages.clear();
    // The view has its own make-date field, with no header alias.
    assemblyDetail.dateColumn = QStringLiteral("F_makeDate");
    // The view has a row per component line with its product beside it.
    assemblyDetail.boxes = {statBox(StatField::Depot, "F_depot", StatForm::Prefix, "cbbDepot", "成品仓库："),
        statBox(StatField::OutDepot, "F_outDepot", StatForm::Prefix, "cbbOutDepot", "物料仓库："),
        statBox(StatField::GoodCode, "F_goodcode", StatForm::Prefix, "cbeGoodCode", "物料编码："),
        statBox(StatField::GoodName, "F_goodname", StatForm::Contains, "edtgoodname", "物料名称："),
        statBox(StatField::Category, "F_type", StatForm::Category, "cbeType", "物料类型："),
        statBox(StatField::GoodCode1, "F_goodcode1", StatForm::Prefix, "cbeGoodCode1", "成品编码："),
        statBox(StatField::GoodName1, "F_goodname1", StatForm::Contains, "edtGoodName1", "成品名称："),
        statBox(StatField::Category1, "F_type1", StatForm::Category, "cbeType1", "成品类型：")};
    t << assemblyDetail;
    return t;
}
} // namespace

const QList<StatisticsWindow>& StatisticsWindow::all()
{
    // The list is built only once, even with concurrent first calls, as the language guarantees
    // for local statics.
    static const QList<StatisticsWindow> windows = statBuild();
    return windows;
}

const StatisticsWindow* StatisticsWindow::find(int action)
{
    // This is a linear search that returns the first window with the action, or null when none has
    // it.
    for (const StatisticsWindow& w : all())
        if (w.action == action)
            return &w;
    return nullptr;
}

const StatisticsWindow::Choice* StatisticsWindow::choice(int item) const
{
    if (choices.isEmpty())
        return nullptr;
    // An index below zero or past the end falls back to the first choice; with four choices, for
    // example, item -1 and item 4 both give index 0.
    return &choices[item >= 0 && item < choices.size() ? item : 0];
}
