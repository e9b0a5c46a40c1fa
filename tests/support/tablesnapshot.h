#pragma once

#include "data/connection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Every row of the given tables, every column, in a fixed order, as one text:
// an operation that failed or was refused must leave it exactly as it was.
inline QString tableSnapshot(Connection& c,
    const QStringList& tables = {QStringLiteral("DepotM"), QStringLiteral("DepotD"), QStringLiteral("t_begDept"),
        QStringLiteral("t_goods"), QStringLiteral("t_client"), QStringLiteral("t_employee"), QStringLiteral("t_code")})
{
    QStringList out;
    for (const QString& t : tables) {
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("select * from ") + t + QStringLiteral(" order by F_ID")))
            return QStringLiteral("error reading ") + t;
        out << QStringLiteral("[") + t + QStringLiteral("]");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
    }
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("select F_code, F_name, F_likecode, F_flag from t_treecode order by F_code, F_name")))
        return QStringLiteral("error reading t_treecode");
    out << QStringLiteral("[t_treecode]");
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                + q.value(2).toString() + QLatin1Char('|') + q.value(3).toString();
    return out.join(QLatin1Char('\n'));
}
