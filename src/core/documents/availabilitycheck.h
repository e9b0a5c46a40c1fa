#pragma once

#include "document.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Connection;

// The stock test an issuing document passes before it is saved: every line (or,
// for a dismantling, the product) against the stock on hand in its issuing
// depot, the document itself left out. Lines of the same good count together,
// so two lines of 3 against a stock of 5 are one shortfall of 1.
class AvailabilityCheck
{
public:
    enum Outcome { Passed, Refused, Declined, Failed };
    enum Mode {
        Ask, // negative stock allowed: ask about each shortfall (no stops)
        Refuse, // negative stock not allowed: the first shortfall refuses
        Silent, // find the first shortfall without showing anything
    };

    struct Shortfall
    {
        QString goodsCode;
        QString depotText; // as shown in the window
        double remaining = 0;
    };

    // Runs the kind's check over the document's lines with leave-out code `code`,
    // reading stock on `connection`. Refuse shows the blocking message; Ask asks
    // and returns Declined on "no".
    static Outcome run(Connection& connection, const Document& doc, const QString& code, Mode mode,
        int quantityDecimals, Shortfall* first = nullptr, QString* error = nullptr);

    static QString refusalText(const Shortfall& s, int quantityDecimals);
    static QString questionText(const Shortfall& s, int quantityDecimals);
};

// What a change to the stored documents (a save, an edit, a delete) does to stock
// on hand, for the rule that stock never goes below zero while negative stock is
// not allowed. The stock of every (depot, goods) pair the change can move is
// measured before and after the writes, inside the writer's transaction, by the
// same look-up as every stock figure, so each line class counts as it always
// does. A pair the change lowers and leaves below zero is a shortfall; pairs
// the change does not lower never refuse it, whatever their stock.
class StockChange
{
public:
    explicit StockChange(Connection& connection)
        : m_connection(connection)
    { }

    // The pairs a document's lines can move: the goods in its depot and, where
    // the line classes use the counterpart (transfers, assembly, dismantling),
    // in that depot too. Values as stored.
    void add(int kind, const QString& depot, const QString& client, const QStringList& goods);
    // The goods of a document as its lines are stored (product line included).
    static QStringList goodsOf(const Document& doc);

    bool measureBefore(QString* error);
    // After the writes: Refused with the first shortfall (remaining rounded to
    // the quantity decimals), Passed, or Failed on a database error.
    AvailabilityCheck::Outcome compare(int quantityDecimals, AvailabilityCheck::Shortfall* first, QString* error);

private:
    struct Pair
    {
        QString depot, goods;
    };
    bool measure(QList<double>& out, QString* error) const;

    Connection& m_connection;
    QList<Pair> m_pairs;
    QSet<QString> m_known;
    QList<double> m_before;
};
