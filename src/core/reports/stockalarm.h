#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The stock alarm (grid key depotalarmtj): every good in use with an upper or a
// lower stock limit, its stock over all depots (the depot restriction does not
// apply) and the goods master's user-defined fields. Goods without opening
// stock or document lines are not listed.
//
// Filter: goodCode, goodName (both prefix), category; group 0 every good with a
// limit, 1 stock below a non-zero lower limit, 2 stock above a non-zero upper
// limit. Order: goods code.
class StockAlarm
{
public:
    static QString key() { return QStringLiteral("depotalarmtj"); }
    static QList<ReportColumn> columns(const Session& session);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
