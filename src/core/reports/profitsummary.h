#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The profit summary (grid key liruntotaltj): sales amount, cost and gross
// profit of sales issues less sales returns, per source number, client,
// employee or depot (filter.group 0 to 3). A missing key and an empty one are
// one group with an empty key.
//
// Filter: from, to, client (contains), goodCode (prefix, as typed), goodName
// (contains), category, depot (prefix, as typed), group.
// Order: the grouping key.
class ProfitSummary
{
public:
    static QString key() { return QStringLiteral("liruntotaltj"); }
    // The title of the key column for a grouping choice.
    static QString groupCaption(int group);
    static QList<ReportColumn> columns(int group);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
