#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The goods sales ranking (grid key goodxsdetailtj): per good the net quantity,
// amount, cost and profit of sales issues less sales returns. One row per
// combination of the goods fields copied on the lines and the lines'
// user-defined fields. The operator ranks by sorting a column.
//
// Filter: from, to, client (contains), goodCode (prefix, as typed), goodName
// (contains), category, depot (prefix, as typed), oldCode (contains), employee
// (prefix).
// Order: the grouping columns.
class GoodsRanking
{
public:
    static QString key() { return QStringLiteral("goodxsdetailtj"); }
    static QList<ReportColumn> columns(const Session& session);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
