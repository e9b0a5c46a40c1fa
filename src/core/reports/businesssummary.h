#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The business summary (key jingyingtotaltj): for a period, how many documents
// of each kind were made and the plain sums of their lines' quantities and
// amounts, the net figures of purchases, sales and the warehouse, and the sales
// amount, cost and profit. One row whose columns are the window's number boxes,
// named like them; a sum without lines is 0.
//
// A restricted operator counts the documents of permitted depots and those
// without a depot; a transfer counts when either its receiving or its sending
// depot is permitted.
//
// Filter: from, to (unticked: no limit), employee (prefix), depot (prefix; a
// transfer's sums count when either depot matches). The transfer count takes
// the dates alone.
class BusinessSummary
{
public:
    static QString key() { return QStringLiteral("jingyingtotaltj"); }
    static QList<ReportColumn> columns();
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
