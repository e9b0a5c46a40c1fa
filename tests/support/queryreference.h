#pragma once

#include "reports/reportfilter.h"
#include "reports/reportresult.h"

class Connection;
struct Session;

// The document query windows' statement put together the way the windows write
// it: a fixed select and one piece per filled box, each value pasted between
// single quotes. Only for values a test makes itself (no quote, %, _ or !),
// never for user text. Kept in a portable form (COALESCE for isNull), with the
// choices the builder makes too: the last day of a period counts whole and a
// category means the category and everything below it. The rows are read in
// the builder's columns; documents of one day stay in entry order.
namespace QueryReference {
QString statement(int action, const Session& session, const ReportFilter& filter);
bool run(
    int action, Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error);
} // namespace QueryReference
