#include "statisticswindow.h"

namespace {
using W = StatisticsWindow;
using F = StatisticsWindow::Field;
using Fm = StatisticsWindow::Form;

QString statU(const char* s)
{
    return QString::fromUtf8(s);
}

W::Box statBox(
    F field, const char* column, Fm form, const char* objectName, const char* label, W::Side side = W::Side::Any)
{
    return W::Box {field, QString::fromLatin1(column), form, QString::fromLatin1(objectName), statU(label), side};
}

// The boxes most windows share, by their usual component names.
W::Box statClient(Fm form, const char* objectName, const char* label)
{
    return statBox(F::Client, "m.F_Client", form, objectName, label);
}
W::Box statDepot(const char* label = "仓库名称：", Fm form = Fm::Prefix)
{
    return statBox(F::Depot, "m.F_Depot", form, "cbbDepot", label);
}
W::Box statSending(const char* objectName)
{
    return statBox(F::OutDepot, "m.F_Client", Fm::Prefix, objectName, "调出仓库：");
}
W::Box statOldCode()
{
    return statBox(F::OldCode, "m.F_OldCode", Fm::Contains, "edtOldcode", "原始单号：");
}
W::Box statEmployee(const char* objectName = "cbbempName", const char* label = "经 手 人：")
{
    return statBox(F::Employee, "m.F_EmpName", Fm::Prefix, objectName, label);
}
W::Box statCode(Fm form = Fm::Prefix, const char* label = "货品编号：")
{
    return statBox(F::GoodCode, "d.F_GoodCode", form, "cbeGoodCode", label);
}
W::Box statName(const char* objectName = "edtGoodName")
{
    return statBox(F::GoodName, "d.F_GoodName", Fm::Contains, objectName, "货品名称：");
}
W::Box statCategory()
{
    return statBox(F::Category, "d.F_Type", Fm::Category, "cbeType", "货品类型：");
}

W::Choice statChoice(const char* caption, const char* expression)
{
    return W::Choice {statU(caption), QString::fromLatin1(expression), 0};
}

// The grouping choices of the windows that begin with the source number.
QList<W::Choice> statByOldCode(const char* client, const char* depot)
{
    return {statChoice("原始单号", "m.F_OldCode"), statChoice(client, "m.F_Client"),
        statChoice("经 手 人", "m.F_EmpName"), statChoice(depot, "m.F_Depot")};
}

QList<W::Choice> statByClient(const char* client, const char* depot)
{
    return {statChoice(client, "m.F_Client"), statChoice("业 务 员", "m.F_EmpName"), statChoice(depot, "m.F_Depot"),
        statChoice("原始单号", "m.F_OldCode")};
}

QStringList statTitles(std::initializer_list<const char*> titles)
{
    QStringList out;
    for (const char* t : titles)
        out << statU(t);
    return out;
}

W statWindow(int action, const char* key, W::Pattern pattern)
{
    W w;
    w.action = action;
    w.key = QString::fromLatin1(key);
    w.pattern = pattern;
    w.dateColumn = QStringLiteral("m.F_MakeDate");
    w.dateLabel = statU("日    期：");
    w.restricted = true;
    return w;
}

W statPaired(int action, const char* key, int main, int counter, QList<W::Choice> choices, QList<W::Box> boxes,
    QStringList titles)
{
    W w = statWindow(action, key, W::Pattern::Paired);
    w.kinds = {main, counter};
    w.choices = std::move(choices);
    w.boxes = std::move(boxes);
    w.measureTitles = std::move(titles);
    return w;
}

W statDetail(int action, const char* key, QList<int> kinds, W::Sign sign, const char* clientTitle, QList<W::Box> boxes)
{
    W w = statWindow(action, key, W::Pattern::Detail);
    w.kinds = std::move(kinds);
    w.sign = sign;
    w.clientTitle = statU(clientTitle);
    w.boxes = std::move(boxes);
    w.makeDateTitle = statU("制单日期");
    w.depotTitle = statU("仓库");
    w.kindColumn = true;
    return w;
}

QList<W> statBuild()
{
    QList<W> t;
    // Purchase and sales.
    t << statPaired(601, "caigoutotaltj", 1, -1, statByClient("供 应 商", "采购仓库"),
        {statClient(Fm::Exact, "cbeClient", "供 货 商："), statCode(Fm::Exact), statName(),
            statEmployee("cbbempName", "业 务 员："), statDepot(), statCategory(), statOldCode()},
        statTitles({"采购数量", "采购金额", "退货数量", "退货金额", "实收数量", "实收金额"}));
    t << statDetail(602, "caigoudetailtj", {1, -1}, W::Sign::ByDirection, "供应商",
        {statClient(Fm::Contains, "cbeClient", "供 应 商："), statDepot(), statOldCode(), statEmployee(), statCode(),
            statName(), statCategory()});
    t << statPaired(603, "xiaoshoutotaltj", -2, 2, statByClient("客    户", "出货仓库"),
        {statClient(Fm::Exact, "cbeClient", "客    户："), statCode(Fm::Exact), statName(),
            statEmployee("cbbempName", "业 务 员："), statDepot(), statCategory(), statOldCode()},
        statTitles({"销售数量", "销售金额", "退货数量", "退货金额", "实售数量", "实售金额"}));
    W sales = statDetail(604, "xiaoshoudetailtj", {2, -2}, W::Sign::AgainstDirection, "客户",
        {statClient(Fm::Contains, "cbeClient", "客    户："), statDepot(), statOldCode(), statEmployee(), statCode(),
            statName(), statCategory()});
    sales.kindLabels = true;
    t << sales;

    // Production.
    W production = statWindow(605, "shengchantotaltj", W::Pattern::Single);
    production.kinds = {3};
    production.choices = statByOldCode("生产部门", "仓    库");
    production.boxes = {statClient(Fm::Contains, "ComboBox1", "生产部门："), statDepot(), statCode(), statName(),
        statCategory(), statEmployee("cbbEmpName")};
    production.measureTitles = statTitles({"平均单价"});
    t << production;
    t << statDetail(606, "shengchandetailtj", {3}, W::Sign::AsStored, "生产部门",
        {statClient(Fm::Contains, "ComboBox1", "生产部门："), statCode(), statName(), statCategory(), statDepot(),
            statOldCode(), statEmployee()});

    // Requisitions.
    t << statPaired(607, "lingyongtotaltj", -3, 4, statByOldCode("领用部门", "仓    库"),
        {statClient(Fm::Contains, "cbbClient", "领用部门："), statDepot(), statOldCode(), statCode(), statName(),
            statCategory(), statEmployee()},
        statTitles({"领用数量", "领用金额", "退货数量", "退货金额", "实领数量", "实领金额"}));
    W requisition = statDetail(608, "lingyongdetailtj", {4, -3}, W::Sign::AgainstDirection, "领用部门",
        {statClient(Fm::Contains, "cbbClient", "领用部门："), statDepot(), statCode(), statName(), statCategory(),
            statOldCode(), statEmployee()});
    requisition.lineCost = true;
    t << requisition;

    // Other receipts and issues.
    t << statPaired(609, "jiehuototaltj", 5, -5, statByOldCode("相关单位", "仓    库"),
        {statClient(Fm::Contains, "cbeClient", "相关单位："), statCode(), statName(), statEmployee("cbbEmpName"),
            statDepot(), statCategory()},
        statTitles({"入库数量", "入库金额", "出库数量", "出库金额", "实入数量", "实入金额"}));
    t << statDetail(610, "jiehuodetailtj", {5, -5}, W::Sign::ByDirection, "对方单位",
        {statClient(Fm::Contains, "cbeClient", "相关单位："), statDepot(), statCode(), statName(), statCategory(),
            statOldCode(), statEmployee()});

    // Transfers: the sending depot is the header's client, the receiving one its depot.
    W transfer = statWindow(611, "diaobototaltj", W::Pattern::Single);
    transfer.kinds = {10};
    transfer.choices = statByOldCode("调出仓库", "调入仓库");
    transfer.boxes = {statSending("cbbdept"), statCode(), statName(), statCategory(), statOldCode(),
        statDepot("调入仓库：", Fm::Contains), statEmployee()};
    transfer.measureTitles = statTitles({"单价"});
    transfer.restricted = false;
    t << transfer;
    W transferDetail = statDetail(612, "diaobodetailtj", {10}, W::Sign::ByDirection, "调出仓库",
        {statSending("cbbDept"), statDepot("调入仓库："), statCode(), statName(), statCategory(), statOldCode(),
            statEmployee()});
    transferDetail.depotTitle = statU("调入仓库");
    transferDetail.kindColumn = false;
    t << transferDetail;

    // Stocktaking.
    const QList<W::Box> counting {statDepot("盘点仓库："), statOldCode(), statEmployee(),
        statCode(Fm::Prefix, "货品编码："), statName("edtgoodname"), statCategory()};
    W count = statWindow(613, "pandiantotal", W::Pattern::Single);
    count.kinds = {11};
    count.boxes = counting;
    count.restricted = false;
    t << count;
    W countDetail = statDetail(614, "pandiandetailtj", {11}, W::Sign::AsStored, "", counting);
    countDetail.makeDateTitle = statU("盘点日期");
    countDetail.depotTitle = statU("盘点仓库");
    countDetail.kindColumn = false;
    countDetail.countColumns = true;
    t << countDetail;

    // Assembly and dismantling: the kind choice in place of a grouping; the
    // components depot is the header's client.
    const QList<W::Choice> kinds {W::Choice {statU("全  部"), QString(), 0}, W::Choice {statU("组  装"), QString(), 12},
        W::Choice {statU("拆  卸"), QString(), 13}};
    W assembly = statWindow(615, "zzcxtotaltj", W::Pattern::Assembly);
    assembly.kinds = {12, 13};
    assembly.choices = kinds;
    assembly.restricted = false;
    assembly.dateLabel = statU("制单日期：");
    assembly.pages = statTitles({"  成  品  ", "  物  料  "});
    assembly.boxes = {statBox(F::Depot, "m.F_Depot", Fm::Prefix, "cbbDepot", "成品仓库："),
        statBox(F::OutDepot, "m.F_Client", Fm::Prefix, "cbbOutDepot", "物料仓库："),
        statBox(F::GoodCode, "d.F_GoodCode", Fm::Prefix, "cbeGoodCode", "物料编码：", W::Side::Component),
        statBox(F::GoodName, "d.F_GoodName", Fm::Contains, "edtgoodname", "物料名称：", W::Side::Component),
        statBox(F::Category, "d.F_Type", Fm::Category, "cbeType", "物料类型：", W::Side::Component),
        statBox(F::GoodCode1, "d.F_GoodCode", Fm::Prefix, "cbeGoodCode1", "成品编码：", W::Side::Product),
        statBox(F::GoodName1, "d.F_GoodName", Fm::Contains, "edtGoodName1", "成品名称：", W::Side::Product),
        statBox(F::Category1, "d.F_Type", Fm::Category, "cbeType1", "成品类型：", W::Side::Product)};
    t << assembly;
    W assemblyDetail = assembly;
    assemblyDetail.action = 616;
    assemblyDetail.key = QStringLiteral("zzcxdetailtj");
    assemblyDetail.assemblyDetail = true;
    assemblyDetail.pages.clear();
    assemblyDetail.dateColumn = QStringLiteral("F_makeDate");
    // The view has a row per component line with its product beside it.
    assemblyDetail.boxes = {statBox(F::Depot, "F_depot", Fm::Prefix, "cbbDepot", "成品仓库："),
        statBox(F::OutDepot, "F_outDepot", Fm::Prefix, "cbbOutDepot", "物料仓库："),
        statBox(F::GoodCode, "F_goodcode", Fm::Prefix, "cbeGoodCode", "物料编码："),
        statBox(F::GoodName, "F_goodname", Fm::Contains, "edtgoodname", "物料名称："),
        statBox(F::Category, "F_type", Fm::Category, "cbeType", "物料类型："),
        statBox(F::GoodCode1, "F_goodcode1", Fm::Prefix, "cbeGoodCode1", "成品编码："),
        statBox(F::GoodName1, "F_goodname1", Fm::Contains, "edtGoodName1", "成品名称："),
        statBox(F::Category1, "F_type1", Fm::Category, "cbeType1", "成品类型：")};
    t << assemblyDetail;
    return t;
}
} // namespace

const QList<StatisticsWindow>& StatisticsWindow::all()
{
    static const QList<StatisticsWindow> windows = statBuild();
    return windows;
}

const StatisticsWindow* StatisticsWindow::find(int action)
{
    for (const StatisticsWindow& w : all())
        if (w.action == action)
            return &w;
    return nullptr;
}

const StatisticsWindow::Choice* StatisticsWindow::choice(int item) const
{
    if (choices.isEmpty())
        return nullptr;
    return &choices[item >= 0 && item < choices.size() ? item : 0];
}
