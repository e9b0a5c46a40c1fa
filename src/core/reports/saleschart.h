#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The sales chart's data (grid key salelirunfx): sales amount, cost, profit and
// profit rate of sales issues less sales returns per period bucket. filter.group
// chooses the bucket: 0 the day, 1 the ten-day period (starting the 1st, 11th
// and 21st), 2 the month (starting the 1st); filter.kind the documents: 0 both,
// 1 issues only, 2 returns only. A sales document without lines gives its bucket
// NULL sums.
//
// The rate is profit / amount in four decimals, times 100; a bucket whose amount
// is zero divides by 1, so its rate is its profit times 100.
//
// Filter: from, to, client (contains), depot (prefix, as typed), group, kind.
// Order: bucket date.
class SalesChart
{
public:
    enum Period { Day, TenDays, Month };
    enum Kind { Both, Issues, Returns };
    static QString key() { return QStringLiteral("salelirunfx"); }
    static QList<ReportColumn> columns();
    // The rate of a bucket; NULL when either sum is NULL.
    static QVariant rate(const QVariant& profit, const QVariant& amount);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
