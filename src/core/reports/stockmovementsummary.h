#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The stock movement summary (grid key depotchangefx): per depot and good the
// opening balance before the period, receipts and issues within it and the
// closing balance at its end, as quantity and value by the costing method.
// Rows are grouped by the descriptive columns too, so a good whose lines carry
// another name than the goods master shows on more than one row. Stopped goods
// and, for a restricted operator, other depots' rows are left out (rows without
// a depot name stay).
//
// Filter: from, to, depot (prefix), goodCode (prefix), goodName (contains),
// category; all = rows whose four quantities are zero are shown too.
// Order: depot, goods code, name, category, spec, place of origin, unit.
class StockMovementSummary
{
public:
    static QString key() { return QStringLiteral("depotchangefx"); }
    static QList<ReportColumn> columns();
    // False with *error on a database error; out then holds no rows.
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
