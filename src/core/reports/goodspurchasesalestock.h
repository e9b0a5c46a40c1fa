#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The goods purchase-sale-stock report (grid key goodjxcdetailtj): per depot
// and good in use (and the name copied on the lines), four movement totals of
// the period as quantity, summed cost and summed line amount: net purchases,
// net sales, other issues (requisitions, other issues, assembly components from
// their depot, transfers out of the sending depot, dismantled goods) and other
// receipts (production, requisition returns, other receipts, transfers in,
// stocktaking differences, dismantled components into their depot, assembled
// goods). No costing method, no balances. Other depots' rows are left out for a
// restricted operator (rows without a depot name stay).
//
// Filter: from, to, depot (prefix; the sending or components depot for the
// movements booked there), goodName (contains), goodCode (prefix), category.
// Order: goods code, depot, name.
class GoodsPurchaseSaleStock
{
public:
    static QString key() { return QStringLiteral("goodjxcdetailtj"); }
    static QList<ReportColumn> columns();
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
