#pragma once

#include "sqlparams.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <memory>

struct ServiceContext;

// A select opened on a context's connection whose rows are read as a caller
// needs them (a grid reads a screenful at a time). The statement is written by
// the core service that opens the cursor; the caller only reads rows.
class QueryCursor
{
public:
    // Runs the select; nullptr with *error (the database's message) on failure.
    static std::unique_ptr<QueryCursor> open(
        const ServiceContext& ctx, const QString& sql, const SqlParams& params, QString* error);

    const QStringList& fields() const { return m_fields; }
    // The next row into row; false at the end or on an error (errorString()).
    bool next(QVariantList& row);
    // The read error, empty at a clean end.
    QString errorString() const { return m_error; }
    // Lets go of the statement (the connection may run others beside it meanwhile).
    void finish();

    // The data module's fixed text for a select that could not be opened.
    static QString openFailText();

private:
    QueryCursor() = default;
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_fields;
    QString m_error;
};
