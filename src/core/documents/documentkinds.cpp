/*
 * Holds the fixed table of document kinds, built once on first use, and the look-ups over it: by
 * kind number, by three-letter code prefix (case-insensitive), and by a document code whose first
 * three characters after trimming name the kind. Each entry pairs a kind number and code prefix
 * with window texts, a stock-check rule and a price source. Callers get pointers into one static
 * list that is never changed, so those pointers stay valid for the program's run. Each kind also
 * builds the statement that finds the highest stored code for a prefix pattern, and the question
 * shown before a delete.
 */
#include "documentkinds.h"

#include "app/text.h"

namespace {
// find() and findByPrefix() return the first match in this order, but all 13 kind numbers and
// prefixes here are distinct, so the order decides nothing.
QList<DocumentKind> buildDocumentKinds()
{
    using C = StockCheck;
    using P = PriceSource;
    QList<DocumentKind> k;
    // The third value is 1 for the receipt kinds and -1 for the issue kinds, with -1 for assembly
    // and 1 for dismantling. Receipts carry StockCheck None, so nothing is tested against stock
    // before they are saved.
    k << DocumentKind {1, u8("purchase receipt"), 1, u8("CGD"), u8("采购入库单"), u8("TFrmInCaiGouDeptGl"),
        u8("采购收货入库管理"), 301, u8("收货日期："), u8("进货仓库："), u8("供 应 商："), u8("进货仓库不能为空！"),
        u8("采购供应商不能为空！"), u8("采购入库单"), u8("incaigoudeptgl"), 1, 10, u8("frCaigouInDept"), C::None,
        P::Purchase, true};
    // Each plain issue kind tests its lines against the header depot (StockCheck HeaderDepot), the
    // depot the goods leave from.
    k << DocumentKind {-1, u8("purchase return"), -1, u8("CTD"), u8("采购退货单"), u8("TFrmOutCaigouDeptGl"),
        u8("采购退货出库管理"), 401, u8("退货日期："), u8("退货仓库："), u8("供 应 商："), u8("进货仓库不能为空！"),
        u8("采购供应商不能为空！"), u8("采购退货单"), u8("outcaigoudeptgl"), -1, 20, u8("frCaigouOutDept"),
        C::HeaderDepot, P::Purchase, true};
    k << DocumentKind {2, u8("sales return"), 1, u8("XTD"), u8("销售退货单"), u8("TFrmInXiaoShouDeptGl"),
        u8("销售退货入库管理"), 302, u8("退货日期："), u8("退货仓库："), u8("客    户："), u8("进货仓库不能为空！"),
        u8("销售客户不能为空！"), u8("销售退货单"), u8("inxiaoshoudeptgl"), 2, 11, u8("frXiaoshouInDept"), C::None,
        P::Sales, false};
    k << DocumentKind {-2, u8("sales issue"), -1, u8("XSD"), u8("销售出库单"), u8("TFrmOutXiaoshouDeptGl"),
        u8("货品销售出库管理"), 402, u8("销售日期："), u8("出货仓库："), u8("客    户："), u8("销售仓库不能为空！"),
        u8("销售客户不能为空！"), u8("销售出库单"), u8("outxiaoshoudeptgl"), -2, 21, u8("frXiaoshouOutDept"),
        C::HeaderDepot, P::Sales, false};
    // The empty text where the other kinds have their blank-counterpart message makes
    // validateHeader accept a production receipt with no counterpart.
    k << DocumentKind {3, u8("production receipt"), 1, u8("SCD"), u8("生产入库单"), u8("TFrmInShenChanDeptGl"),
        u8("仓库生产入库管理"), 303, u8("入库日期："), u8("进货仓库："), u8("生产部门："), u8("进货仓库不能为空！"),
        QString(), u8("入库单"), u8("inshenchandeptgl"), 3, 12, u8("frShenchanInDept"), C::None, P::Cost, false};
    k << DocumentKind {4, u8("requisition return"), 1, u8("LTD"), u8("领用退货单"), u8("TFrmInLinyongDeptGl"),
        u8("领用退货入库管理"), 304, u8("退货日期："), u8("退入仓库："), u8("领用部门："), u8("进货仓库不能为空！"),
        u8("领用部门不能为空！"), u8("领用退货单"), u8("inlinyongdeptgl"), 4, 13, u8("frLingyongInDept"), C::None,
        P::Cost, false};
    k << DocumentKind {-3, u8("requisition issue"), -1, u8("LCD"), u8("领用出库单"), u8("TFrmOutLinyongDeptGl"),
        u8("部门领用管理"), 403, u8("领用日期："), u8("领出仓库："), u8("领用部门："), u8("领出仓库不能为空！"),
        u8("领用部门不能为空！"), u8("领用出库单"), u8("outlinyongdeptgl"), -3, 22, u8("frLingyongOutDept"),
        C::HeaderDepot, P::Cost, false};
    k << DocumentKind {5, u8("other receipt"), 1, u8("JHD"), u8("其他入库单"), u8("TFrmInJiehuoDeptGl"),
        u8("其他入库管理"), 305, u8("入库日期："), u8("进货仓库："), u8("对方单位："), u8("进货仓库不能为空！"),
        u8("供应商不能为空！"), u8("借货入库单"), u8("injiehuodeptgl"), 5, 14, u8("frJiehuoInDept"), C::None, P::Cost,
        false};
    k << DocumentKind {-5, u8("other issue"), -1, u8("CRD"), u8("其他出库单"), u8("TFrmOutJieHuoDeptGl"),
        u8("其他出库管理"), 404, u8("出库日期："), u8("出货仓库："), u8("对方单位："), u8("进货仓库不能为空！"),
        u8("供应商不能为空！"), u8("借入还出单"), u8("outjiehuodeptgl"), -5, 23, u8("frJieHuoOutDept"), C::HeaderDepot,
        P::Cost, false};
    // A transfer tests stock in the sending depot, which is held in the counterpart field;
    // validateHeader also refuses a transfer whose two depots are the same.
    k << DocumentKind {10, u8("stock transfer"), 1, u8("DBD"), u8("库存调拨单"), u8("TFrmInDiaoboDeptGl"),
        u8("库存调拨管理"), 501, u8("开单日期："), u8("调入仓库："), u8("调出仓库："), u8("调入仓库不能为空！"),
        u8("调出仓库不能为空！"), u8("库存调拨单"), u8("indiaobodeptgl"), 10, 30, u8("frDiaoboInDept"), C::SendingDepot,
        P::Cost, false};
    // A stocktaking has neither a counterpart label nor a message for it; save() clears its
    // counterpart before writing.
    k << DocumentKind {11, u8("stocktaking"), 1, u8("PDD"), u8("库存盘点单"), u8("TFrmInPandianDeptGl"),
        u8("库存盘点管理"), 502, u8("盘点日期："), u8("盘点仓库："), QString(), u8("盘点仓库不能为空！"), QString(),
        u8("库存盘点单"), u8("inpandiandeptgl"), 11, 31, u8("frPandianInDept"), C::Counted, P::Cost, false};
    // Assembly tests its components and dismantling tests its product. For both, DocumentRefs
    // takes the counterpart from the depot list.
    k << DocumentKind {12, u8("assembly"), -1, u8("ZZD"), u8("货品组装单"), u8("TfrmInZuZhuangDeptGL"),
        u8("货品组装管理"), 503, u8("开单日期："), u8("成品仓库："), u8("物料仓库："), u8("成品仓库不能为空！"),
        u8("物料仓库不能为空！"), u8("货品组装单"), u8("inzuzhuangdeptgl"), 12, 0, u8("frZuZhuangInDept"),
        C::Components, P::ProductDepotCost, false};
    k << DocumentKind {13, u8("dismantling"), 1, u8("CXD"), u8("货品拆卸单"), u8("TfrmOutChaiXieDeptGL"),
        u8("货品拆卸管理"), 504, u8("开单日期："), u8("成品仓库："), u8("物料仓库："), u8("成品仓库不能为空！"),
        u8("物料仓库不能为空！"), u8("货品拆卸单"), u8("outchaixiedeptgl"), 13, 0, u8("frChaiXieOutDept"), C::Product,
        P::ProductDepotCost, false};
    return k;
}
} // namespace

// The pattern is bound as :pattern. The ordinary form counts a null F_Flag as 0. No kind in the
// table has number 0, so for every listed kind both forms pick the same rows and differ only in
// text.
QString DocumentKind::maxCodeSql() const
{
    // The assembly and dismantling windows test the kind without isNull.
    if (isAssembly())
        return QStringLiteral("Select Max(F_Code) As F_Code From DepotM Where (F_Code Like :pattern) And F_Flag = ")
            + QString::number(kind);
    return QStringLiteral("Select Max(F_Code) As F_Code From DepotM Where (F_Code Like :pattern) And "
                          "COALESCE(F_Flag,0) = ")
        + QString::number(kind);
}

// The kind's delete name and the code are put between the fixed question texts, with a space
// before the code, e.g. code XSD0001 follows the name.
QString DocumentKind::deleteQuestion(const QString& code) const
{
    return QStringLiteral("真的要删除当前") + deleteName + QLatin1Char(' ') + code + QStringLiteral("吗？");
}

namespace DocumentKinds {
// A function-local static is initialised once, on the first call, and C++11 makes that
// initialisation thread-safe.
const QList<DocumentKind>& all()
{
    static const QList<DocumentKind> kinds = buildDocumentKinds();
    return kinds;
}

// A linear scan over 13 entries. An unknown number gives nullptr, which DocumentStore turns into
// an invalid-kind error.
const DocumentKind* find(int kind)
{
    for (const DocumentKind& k : all())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The comparison ignores case, so "xsd" finds the sales issue kind.
const DocumentKind* findByPrefix(const QString& prefix)
{
    for (const DocumentKind& k : all())
        if (k.prefix.compare(prefix, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// The code is trimmed first, so "  XSD0001" finds sales issue. A code shorter than three
// characters is compared whole, e.g. "XS", and matches no prefix.
const DocumentKind* forCode(const QString& code)
{
    return findByPrefix(code.trimmed().left(3));
}
} // namespace DocumentKinds
