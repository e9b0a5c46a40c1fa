#pragma once

#include "reports/reportfilter.h"
#include "reports/reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The stock reports built the slow way: the working-table statement lists of the
// report windows, one statement after the other into tempDepot and tempBill,
// then the window's own select and result filter. The builders must give the
// same rows. The statements are kept as they are written for the windows, in a
// portable form, with these choices the builders make too: every value is bound
// (so wildcards and quotes in a box match themselves), a category means the
// category and everything below it, and a restricted operator keeps the rows
// whose depot name is empty as well as those without one. Where the window's
// select leaves the order of rows open, the remaining columns decide it.
namespace StockReportsReference {
bool depotChangeFx(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& filter,
    ReportResult& out, QString* error);
bool depotDetailFx(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& filter,
    ReportResult& out, QString* error);
bool depotBegTj(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& filter,
    ReportResult& out, QString* error);
bool depotAlarmTj(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& filter,
    ReportResult& out, QString* error);
// By grid key; false for an unknown key.
bool run(const QString& key, Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult& out, QString* error);
// Runs the report by key and its reference. Empty when both give the same rows;
// else which of them failed, or the first difference. The report's own result
// goes to *built when that is given.
QString mismatch(const QString& key, Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult* built = nullptr);
} // namespace StockReportsReference
