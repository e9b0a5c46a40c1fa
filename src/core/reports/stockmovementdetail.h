#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The stock movement detail (grid key depotdetailfx): good by good over the
// depots that match the filter, the opening balance before the period, every
// document line of the period (lines of one document with the same good, price
// and user-defined fields merged) with its counterpart, the closing balance and
// a separator row. Balances are valued by the costing method; document rows
// carry the line's price and the signed quantity and amount (positive into
// stock). Stopped goods are listed too.
//
// Filter: from, to, depot (prefix), goodCode (prefix), goodName (contains),
// category; all = goods without any movement get their zero balance rows too.
// Order: goods code, document date, document code.
class StockMovementDetail
{
public:
    static QString key() { return QStringLiteral("depotdetailfx"); }
    static QList<ReportColumn> columns(const Session& session);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
