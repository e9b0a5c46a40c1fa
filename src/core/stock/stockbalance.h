#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Connection;
class SqlDialect;

// The stock balance: per depot, goods code and the descriptive columns the
// reports group by (name, category, specification, place of origin, unit), the
// sums of quantity, line cost and line amount of
//   - the opening stock (t_begDept, described by the good as it is now),
//   - every document line, signed by the line classes A to D,
//   - the receipts and the issues among them, as the movement summary sorts them,
// and how many opening rows and line attributions make the row.
//
// It is a cache: stock is defined by the documents. Database triggers on DepotM,
// DepotD, t_begDept and t_goods keep it exact in the transaction of every write,
// whoever writes (document store, import, clearing, carry-forward, plain SQL);
// check() recomputes it from the documents and rebuild() makes it again.
class StockBalance
{
public:
    static QString tableName() { return QStringLiteral("StockBalance"); }
    // The key columns, then the measures, in the table's order.
    static QStringList keyColumns();
    static QStringList measureColumns();

    // Table, unique key index, the triggers (and on PostgreSQL their functions).
    // Leaves the table empty: rebuild() fills it.
    static QStringList createStatements(const SqlDialect& dialect);

    // One row as the documents give it: keys then measures, in column order.
    static QString recomputeSql();

    // What the lines of the documents whose header (alias m) meets the condition
    // add to the balance, a row per line and side: dp, gc, gn, ty, sp, ad, un
    // (the key), bq, bv, q, c, v, iq, ic, iv, oq, oc, ov, bn, n (the measures, in
    // the order of measureColumns()) and md, the document's date. The balance less
    // these rows is the balance without those documents.
    static QString movementSql(const QString& headerCondition);

    struct Difference
    {
        QVariantList key; // depot, code, name, category, spec, origin, unit
        QString column;
        double stored = 0;
        double computed = 0;
        QString text() const;
    };
    // Recomputes the balance from the documents and appends every difference.
    // False (with *error) on a database error.
    static bool check(Connection& connection, QList<Difference>& differences, QString* error = nullptr);
    // Empties and refills the balance from the documents, in one transaction.
    static bool rebuild(Connection& connection, QString* error = nullptr);

    // For a writer that changes most of the documents at once (clearing, zeroing,
    // carry-forward): inside its open transaction, holdTriggers() silences the
    // row triggers and releaseAndRebuild(), before the commit, refills the balance
    // once. Row by row, a million deleted lines cost minutes on SQLite. The hold
    // is a row of the writer's uncommitted transaction: nobody else ever sees it,
    // and a rollback takes it away. PostgreSQL's statement triggers need neither.
    static bool holdTriggers(Connection& connection, QString* error = nullptr);
    static bool releaseAndRebuild(Connection& connection, QString* error = nullptr);
    // Ends the hold without a rebuild: for held writes that add nothing to the
    // balance (lines whose header is not written yet).
    static bool releaseHold(Connection& connection, QString* error = nullptr);
};
