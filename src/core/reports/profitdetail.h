#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The profit detail (grid key lirundetailtj): quantity, amount, cost and profit
// of sales issues less sales returns, one row per client, employee, the goods
// fields copied on the lines and the lines' user-defined fields.
//
// Filter: from, to, client (contains, as typed), goodCode (prefix, as typed),
// goodName (contains), category, depot (prefix, as typed), oldCode (contains),
// employee (prefix).
// Order: the grouping columns.
class ProfitDetail
{
public:
    static QString key() { return QStringLiteral("lirundetailtj"); }
    static QList<ReportColumn> columns(const Session& session);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
