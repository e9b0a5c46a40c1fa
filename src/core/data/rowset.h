#pragma once

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// The rows of a select as plain values (column names as the database gives
// them), for a caller that prints or exports them.
struct RowSet
{
    QStringList columns;
    QList<QVariantList> rows;

    // Every row of an active select from its first; false on a read error.
    static bool fromQuery(QSqlQuery& q, RowSet& out)
    {
        out = RowSet();
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            out.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(out.columns.size());
            for (int i = 0; i < out.columns.size(); ++i)
                row << q.value(i);
            out.rows << row;
        }
        return !q.lastError().isValid();
    }
};
