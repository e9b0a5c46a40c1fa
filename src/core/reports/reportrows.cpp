/*
 * Reads a select's rows into a ReportResult whose columns match the select's columns by position.
 * Each cell is converted according to its column's kind, and the read ends through
 * ReportResult::finish.
 */
#include "reportrows.h"

#include "data/connection.h"

#include <QSqlError>
#include <QSqlQuery>

QVariantList ReportRows::read(const QSqlQuery& q, const QList<ReportColumn>& columns, ReportSql::DateReader& dates)
{
    QVariantList row;
    row.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        // Column i takes the select's i-th value, so the statement must list its columns in the
        // result's order.
        const QVariant v = q.value(i);
        switch (columns[i].kind) {
        case ReportColumn::Quantity:
        case ReportColumn::Price:
        case ReportColumn::Amount:
        case ReportColumn::Number:
            row << ReportSql::number(v);
            break;
        case ReportColumn::Date:
            row << dates(v);
            break;
        case ReportColumn::DocumentKind:
            row << (v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt()));
            break;
        case ReportColumn::Text:
            row << (v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : v);
            break;
        }
    }
    return row;
}

bool ReportRows::select(Connection& c, const QString& sql, const SqlParams& params, const Session& session,
    ReportResult& out, QString* error)
{
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    // A failed statement clears rows and marks but keeps the columns, as finish() does.
    if (!Sql::exec(q, sql, params)) {
        if (error)
            *error = q.lastError().text();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    ReportSql::DateReader dates;
    while (q.next()) {
        out.rows << read(q, out.columns, dates);
        // One Plain mark per row keeps marks as long as rows.
        out.marks << ReportResult::Plain;
    }
    // finish() also catches an error raised while stepping through the rows.
    return out.finish(q, session, error);
}
