#pragma once

#include "reportfilter.h"
#include "reportresult.h"

class Connection;
struct Session;
struct SysOptions;

// The stock query (grid key depotbegtj): the quantity on hand of every good in
// use in every depot over all documents, with a unit value and a value by the
// costing method, and the goods master's user-defined fields. Other depots'
// rows are left out for a restricted operator (rows without a depot name stay).
//
// Filter: depot (prefix, as typed), goodCode (contains), goodName (contains),
// category, spec (contains); all = rows with no stock are shown too.
// Order: goods code, depot.
class StockQuery
{
public:
    static QString key() { return QStringLiteral("depotbegtj"); }
    static QList<ReportColumn> columns(const Session& session);
    static bool build(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
