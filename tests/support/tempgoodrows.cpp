/*
 * Reads the picker's working table tempGood into a map for tests to compare, each row giving
 * amount, price and total under the key "good|depot".
 */
#include "support/tempgoodrows.h"

#include "data/connection.h"

#include <QSqlError>
#include <QSqlQuery>

QMap<QString, TempGoodRow> tempGoodRows(Connection& c, bool flaggedOnly)
{
    QMap<QString, TempGoodRow> out;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("select F_code,F_dept,F_amount,F_price,F_totalPrice from tempGood")
            + (flaggedOnly ? QStringLiteral(" where F_flag = 1") : QString()))) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return out;
    }
    // A repeated good and depot pair keeps only the last row read, since insert replaces.
    while (q.next())
        out.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString(),
            {q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toDouble()});
    return out;
}
