#pragma once

#include <QList>
#include <QMap>
#include <QString>

class Connection;

// A stock row of the picker's working table tempGood.
struct TempGoodRow
{
    double amount = 0, price = 0, total = 0;

    QList<double> values() const { return {amount, price, total}; }
};

// The rows of tempGood on this connection, keyed "good|depot"; with flaggedOnly
// only those whose F_flag is 1. A failed read is warned about and gives no rows.
QMap<QString, TempGoodRow> tempGoodRows(Connection& c, bool flaggedOnly = false);
