/*
 * Builds the program's single table of actions once: a fixed list of rows (code, category,
 * caption, window class name and a flag), plus one row for each report catalog entry, sorted by
 * code. all() hands out that shared list, and find() looks a code up in it. Some fixed rows have
 * an empty class name.
 */
#include "actions.h"

#include "reports/reportcatalog.h"

#include <algorithm>

namespace {
// The report windows' actions come from their rows in the report catalog.
QList<ActionInfo> actionsWithReports(QList<ActionInfo> l)
{
    // Every report row gets true as its last field, whatever that field means for the fixed rows.
    for (const ReportEntry& e : ReportCatalog::all())
        l << ActionInfo {e.action, e.category, e.actionCaption, e.className, true};
    // Sorted by ascending code, so find() and any caller walking all() see codes in order.
    // std::sort is not stable: if a report used a code already in the fixed list, the order of the
    // two rows would be unspecified.
    std::sort(l.begin(), l.end(), [](const ActionInfo& a, const ActionInfo& b) { return a.code < b.code; });
    return l;
}
} // namespace

namespace Actions {
const QList<ActionInfo>& all()
{
    // A function-local static is built on the first call only, and C++ makes that first build
    // thread-safe. It lives until the program ends, so the references and pointers that all() and
    // find() return stay valid.
    static const QList<ActionInfo> list = actionsWithReports({
        {101, QStringLiteral("系统管理"), QStringLiteral("公司信息资料"), QStringLiteral("TFrmUserInfo"), false},
        {102, QStringLiteral("系统管理"), QStringLiteral("更改用户密码"), QStringLiteral("TfrmModPass"), false},
        {103, QStringLiteral("系统管理"), QStringLiteral("角色权限管理"), QStringLiteral("TFrmOperGl"), false},
        {104, QStringLiteral("系统管理"), QStringLiteral("数据备份恢复"), QStringLiteral("TFrmDataBack"), false},
        {105, QStringLiteral("系统管理"), QStringLiteral("系统数据清理"), QStringLiteral("TFrmDataClear"), false},
        {106, QStringLiteral("系统管理"), QStringLiteral("导入货品资料"), QStringLiteral("TfrmExcelImport"), false},
        {107, QStringLiteral("系统管理"), QStringLiteral("导入客户资料"), QStringLiteral("TfrmExcelImport"), false},
        {108, QStringLiteral("系统管理"), QStringLiteral("期末库存结转"), QStringLiteral("TFrmAccountBeg"), false},
        {109, QStringLiteral("系统管理"), QStringLiteral("系统当前配置"), QStringLiteral("TfrmSysInfoGl"), false},
        {110, QStringLiteral("系统管理"), QStringLiteral("导供应商资料"), QStringLiteral("TfrmExcelImport"), false},
        {111, QStringLiteral("系统管理"), QStringLiteral("压缩修复数据"), QStringLiteral(""), false},
        {112, QStringLiteral("系统管理"), QStringLiteral("连接网络数据"), QStringLiteral(""), false},
        {113, QStringLiteral("系统管理"), QStringLiteral("操作日志"), QStringLiteral("TFrmOperLog"), true},
        {201, QStringLiteral("基本资料"), QStringLiteral("员工档案管理"), QStringLiteral("TfrmEmpMan"), true},
        {202, QStringLiteral("基本资料"), QStringLiteral("供应厂商管理"), QStringLiteral("TfrmCltMan"), true},
        {203, QStringLiteral("基本资料"), QStringLiteral("货品资料管理"), QStringLiteral("TFrmGoodGl"), true},
        {204, QStringLiteral("基本资料"), QStringLiteral("选项..."), QStringLiteral("TFrmCodeMan"), false},
        {205, QStringLiteral("基本资料"), QStringLiteral("货品类别设置"), QStringLiteral("TFrmTreeCodeMan"), false},
        {206, QStringLiteral("基本资料"), QStringLiteral("客户档案管理"), QStringLiteral("TfrmCltMan"), true},
        {301, QStringLiteral("仓库收货"), QStringLiteral("采购进货管理"), QStringLiteral("TFrmInCaiGouDeptGl"), true},
        {302, QStringLiteral("仓库收货"), QStringLiteral("销售退货管理"), QStringLiteral("TFrmInXiaoShouDeptGl"), true},
        {303, QStringLiteral("仓库收货"), QStringLiteral("生产入库管理"), QStringLiteral("TFrmInShenChanDeptGl"), true},
        {304, QStringLiteral("仓库收货"), QStringLiteral("领用退货管理"), QStringLiteral("TFrmInLinyongDeptGl"), true},
        {305, QStringLiteral("仓库收货"), QStringLiteral("其他入库管理"), QStringLiteral("TFrmInJiehuoDeptGl"), true},
        {401, QStringLiteral("仓库出货"), QStringLiteral("采购退货管理"), QStringLiteral("TFrmOutCaigouDeptGl"), true},
        {402, QStringLiteral("仓库出货"), QStringLiteral("销售出货管理"), QStringLiteral("TFrmOutXiaoshouDeptGl"),
            true},
        {403, QStringLiteral("仓库出货"), QStringLiteral("部门领用管理"), QStringLiteral("TFrmOutLinyongDeptGl"), true},
        {404, QStringLiteral("仓库出货"), QStringLiteral("其他出库管理"), QStringLiteral("TFrmOutJieHuoDeptGl"), true},
        {501, QStringLiteral("其他登记"), QStringLiteral("库存调拨管理"), QStringLiteral("TFrmInDiaoboDeptGl"), true},
        {502, QStringLiteral("其他登记"), QStringLiteral("库存盘点管理"), QStringLiteral("TFrmInPandianDeptGl"), true},
        {503, QStringLiteral("其他登记"), QStringLiteral("货品组装管理"), QStringLiteral("TfrmInZuZhuangDeptGL"), true},
        {504, QStringLiteral("其他登记"), QStringLiteral("货品拆卸管理"), QStringLiteral("TfrmOutChaiXieDeptGL"), true},
        {710, QStringLiteral("经营分析"), QStringLiteral("来往单位对帐单"), QStringLiteral(""), false},
    });
    return list;
}

// A linear scan of the sorted list. It returns a pointer into the static list, so the caller must
// not delete it. It returns nullptr for an unknown code, and the first row in sorted order when a
// code appears twice.
const ActionInfo* find(int code)
{
    for (const ActionInfo& a : all())
        if (a.code == code)
            return &a;
    return nullptr;
}
} // namespace Actions
