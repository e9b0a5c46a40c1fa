#pragma once

#include "reports/reportfilter.h"
#include "reports/reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The profit reports, the sales chart, the business summary, the goods ranking
// and the goods purchase-sale-stock report built the slow way: the windows'
// statements one after the other (the chart into tempSaleLiRun, the
// purchase-sale-stock report into tempDepot, the business summary one count and
// one sum per document kind), then the window's own select. The builders must
// give the same rows.
//
// The statements keep their written form in a portable dress, with the choices
// the builders make too: every value is bound (wildcards and quotes match
// themselves), a category means the category and everything below it, a
// restricted operator keeps rows whose depot name is empty, the profit summary
// puts a missing key with the empty one, the chart's money keeps four decimals
// and divides as money (never as integers), and the business summary applies
// the operator's depot restriction (a transfer counts when either depot is
// permitted). Where a select leaves the order of rows open, its grouping
// columns decide it.
namespace ProfitReference {
bool lirunTotalTj(Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
bool lirunDetailTj(
    Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
bool saleLiRunFx(Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
bool jingYingTotalTj(
    Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
bool goodXSdetailTj(
    Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
bool goodJXCdetailTj(
    Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
// By grid key (jingyingtotaltj for the business summary); false for an unknown key.
bool run(const QString& key, Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult& out, QString* error);
} // namespace ProfitReference
