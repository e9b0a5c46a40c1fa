#pragma once

#include "reports/reportfilter.h"
#include "reports/reportresult.h"

class Connection;
struct Session;

// The statistics windows built the slow way: each window's own statements as
// they are written for it, the paired summaries one raw insert per kind into
// tempDepot, then consolidation and the window's select. The builders must give
// the same rows. Kept in a portable form with the choices the builders make too:
// every value is bound and trimmed (quotes and wildcards match themselves), a
// category means the category and everything below it, a restricted operator
// keeps the documents without a depot name, the last day of a period counts
// whole, the transfer kind is compared as a number, the components depot of the
// assembly summary is the header's client, and a box of the assembly summary's
// hidden page keeps the documents with a matching line on that page's side.
// Where a window's select leaves the order of rows open, the remaining columns
// decide it.
namespace StatisticsReference {
// By action (601 to 616); false for another action or on a database error.
bool run(
    int action, Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
} // namespace StatisticsReference
