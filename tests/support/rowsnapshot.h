#pragma once

#include "data/datamodule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// The rows of one statement, each as its values joined by '|'; a failed
// statement gives one row naming the error.
inline QStringList rowsOf(DataModule& d, const QString& sql)
{
    QStringList out;
    QSqlQuery q(d.db());
    if (!q.exec(sql))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Everything an operation on documents, master data, options or operators
// could change, as one text: a refused operation must leave it as it was.
inline QString rowSnapshot(DataModule& d)
{
    static const char* const statements[] = {
        "select F_Code, F_Depot, F_Client, COALESCE(F_CheckFlag,0), F_Auditer, F_Maker, F_Date, F_TotalPrice "
        "from DepotM order by F_Code",
        "select F_Code, F_GoodCode, F_Amount, F_Price from DepotD order by F_ID",
        "select F_Code, F_Name, F_Type, F_EnterPrice, F_BegAmount from t_goods order by F_Code",
        "select F_Depot, F_GoodCode, F_Amount from t_begDept order by F_ID",
        "select F_Code, F_Name, F_Phone from t_client order by F_Code",
        "select F_Code, F_iMode, F_b1, F_b3, F_b4, F_iAmount from SysInfo",
        "select F_Value, F_Flag from KeyValue order by F_ID",
        "select F_Code, F_PassWord from OperList order by F_Code",
    };
    QStringList out;
    for (const char* sql : statements) {
        QSqlQuery q(d.db());
        if (!d.OpenQry(q, QString::fromLatin1(sql)))
            return QStringLiteral("error: ") + QString::fromLatin1(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}
