#pragma once

#include "app/servicecontext.h"

#include <QHash>
#include <QString>
#include <QStringList>

class Connection;

// Stock on hand, cost price and last price of a good. Stock and cost come from
// the stock balance, which the database keeps exact in the transaction of every
// write (the balance rule, line classes A to D), so every workstation's saves
// count at once and a writer's own transaction sees its own writes.
//
// On a database error the result is 0 and *error holds the database's message;
// callers stop what they are doing and show it.
class StockLookup
{
public:
    // Stock of a good in one depot over every document of every date and audit
    // state; the lines of leaveOutCode (when not empty) are left out.
    static double GetStockAmount(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
        const QString& leaveOutCode = {}, QString* error = nullptr);
    // The same on a given connection: inside a writer's transaction it sees what
    // that transaction has written so far.
    static double GetStockAmount(Connection& connection, const QString& depot, const QString& goodsCode,
        const QString& leaveOutCode = {}, QString* error = nullptr);
    // The same figure for many goods of one depot in a few statements (codes
    // sent in chunks of bound values): a check over a whole warehouse would
    // otherwise wait for a round trip per good. Every code asked for is in the
    // result, 0 when it has no stock. On a database error the result is empty
    // and *error holds the message.
    static QHash<QString, double> GetStockAmounts(Connection& connection, const QString& depot,
        const QStringList& goodsCodes, const QString& leaveOutCode = {}, QString* error = nullptr);

    // Cost price of one unit under the costing method: in one depot, or over all
    // depots when depot is empty. Fixed unit price, or no stock at all: the good's
    // F_enterPrice.
    static double GetCostPrice(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
        const QString& leaveOutCode = {}, QString* error = nullptr);
    static double GetCostPrice(const ServiceContext& ctx, int costingMode, const QString& depot,
        const QString& goodsCode, const QString& leaveOutCode, QString* error = nullptr);

    // Unit price of the newest line (highest F_ID) of the good in documents of the
    // kind; mode 3 only this client's documents, mode 2 everybody's. 0 when none.
    static double GetLastPrice(const ServiceContext& ctx, const QString& goodsCode, const QString& client, int kind,
        int mode, QString* error = nullptr);

    // The cost price and the last price for a caller that shows them (a look-up
    // of its own, not a line being filled): without the price right the session
    // is refused (Forbidden, refusal shown) and nothing is read. Failed: *error
    // holds the database's message. The costing method is the context's.
    static ServiceResult shownCostPrice(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
        const QString& leaveOutCode, double* price, QString* error = nullptr);
    static ServiceResult shownLastPrice(const ServiceContext& ctx, const QString& goodsCode, const QString& client,
        int kind, int mode, double* price, QString* error = nullptr);

    // The three sums the cost price is made of.
    struct Totals
    {
        double quantity = 0, value = 0, cost = 0;
    };
    static Totals costTotals(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
        const QString& leaveOutCode, QString* error = nullptr);
    // The good's reference purchase price (0 when it has none or is unknown).
    static double enterPrice(const ServiceContext& ctx, const QString& goodsCode, QString* error = nullptr);
};
