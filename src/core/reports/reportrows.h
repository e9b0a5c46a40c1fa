#pragma once

#include "data/sqlparams.h"

#include "reportresult.h"
#include "reportsql.h"

class Connection;
class QSqlQuery;
struct Session;

// Reading a report select into a result whose columns follow the select's
// columns one to one.
class ReportRows
{
public:
    // The current row of q as the columns want it: numbers as double, dates as
    // QDate, NULL kept as NULL.
    static QVariantList read(const QSqlQuery& q, const QList<ReportColumn>& columns, ReportSql::DateReader& dates);
    // Runs sql and appends every row (unmarked) to out, then finishes it for the
    // session. False with *error on a database error; out then holds no rows.
    static bool select(Connection& connection, const QString& sql, const SqlParams& params, const Session& session,
        ReportResult& out, QString* error);
};
