/*
 * Answers stock, cost-price and last-price questions from the stock balance, the goods table and
 * document lines, each through a statement the connection keeps prepared. The single-good lookups
 * bind named values through runStockLookup. The batched stock lookup binds positional values
 * through runPositional, in padded chunks, so only a few statement texts ever exist. A left-out
 * document is handled by subtracting its own lines' share, classified the same way in
 * stockAmountSql, leftOutAmountsSql and costTotals, so these three must change together. A
 * successful lookup clears *error; a failed one gives 0 (or an empty hash) with the database's
 * message.
 */
#include "stocklookup.h"

#include "app/rights.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
// A null error pointer is allowed; callers that pass one get it emptied on success, so no message
// from an earlier call is left behind.
void clearLookupError(QString* error)
{
    if (error)
        error->clear();
}

// Runs a look-up on a statement the connection keeps prepared: these run for
// every line typed and every line checked, so they are parsed once.
QSqlQuery* runStockLookup(Connection& c, const QString& sql, const SqlParams& params, QString* error)
{
    // The statement text is the key of the kept statement, so two texts that differ in any way are
    // prepared separately.
    QSqlQuery* q = c.prepared(sql);
    if (!q) {
        if (error)
            *error = c.errorString();
        return nullptr;
    }
    // Keys of params are given without the colon; the colon is added here to match the :name marks
    // in the text.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), it.value());
    // On success the query stays active and the caller reads it and calls finish, as every caller
    // in this file does.
    if (!q->exec()) {
        if (error)
            *error = q->lastError().text();
        // finish releases the result so the kept statement can be run again on the next look-up.
        q->finish();
        return nullptr;
    }
    return q;
}

// Stock on hand from the stock balance (opening stock plus every line, kept
// by the database in the transaction of each write), less the lines of the
// document left out, attributed by the same classes the balance uses.
const QString& stockAmountSql(bool leaveOut)
{
    // The lambda builds both variants once; the function hands out references to static strings,
    // so every call passes the very same text and hits the same kept statement.
    static const auto build = [](bool lo) {
        QString sql = QStringLiteral("select (select sum(F_BegAmount + F_Amount) from StockBalance where F_GoodCode = "
                                     ":goods and F_Depot = :depot)");
        // The second column is the left-out document's net share of the good in this depot. Its
        // lines count on the depot side when the document's depot is the depot, and on the client
        // side when its client is the depot, with the line and document flags choosing the sign or
        // 0.
        if (lo)
            sql += QStringLiteral(
                ", (select sum(case when m.F_Depot = :depot then (case when COALESCE(d.F_flag,0) = 1 then "
                "-m.F_OperFlag * d.F_Amount when COALESCE(m.F_Flag,0) <> 12 and COALESCE(m.F_Flag,0) <> 13 then "
                "m.F_OperFlag * d.F_Amount else 0 end) else 0 end + case when m.F_Client = :depot then (case when "
                "COALESCE(m.F_Flag,0) = 10 then -d.F_Amount when COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_Flag,0) "
                "in (12,13) then m.F_OperFlag * d.F_Amount else 0 end) else 0 end) from DepotD d join DepotM m on "
                "d.F_Code = m.F_Code where m.F_Code = :leaveOut and d.F_GoodCode = :goods)");
        return sql;
    };
    static const QString with = build(true);
    static const QString without = build(false);
    // leaveOut picks the two-column form, which also needs :leaveOut bound; the other form has one
    // column only.
    return leaveOut ? with : without;
}

// The batched look-up sends its codes as a list of bound values. Lists come in
// a few fixed lengths (the last one padded with a repeated code, which changes
// nothing in an IN list) so that each statement is prepared once per connection.
constexpr int kCodeChunk = 512;

// Doubles from 8 up to kCodeChunk: 3 codes left give 8, 20 give 32, 1000 give 512, so the loop in
// GetStockAmounts sends 512 at a time until fewer remain.
int codeChunkLength(qsizetype remaining)
{
    int n = 8;
    while (n < remaining && n < kCodeChunk)
        n *= 2;
    return n;
}

// The first mark is the depot; the remaining codes marks fill the IN list, so the value list bound
// to it has codes + 1 entries.
QString stockAmountsSql(int codes)
{
    QStringList marks;
    marks.reserve(codes);
    for (int i = 0; i < codes; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("select F_GoodCode, sum(F_BegAmount + F_Amount) from StockBalance where F_Depot = ? and "
                          "F_GoodCode in (")
        + marks.join(QLatin1Char(',')) + QStringLiteral(") group by F_GoodCode");
}

// The left-out document's share per good, by the same classes as stockAmountSql.
const QString& leftOutAmountsSql()
{
    // Positional values are depot, depot, document code. The good is not filtered here, so rows
    // may come for goods not asked about; addRows skips them.
    static const QString sql = QStringLiteral(
        "select d.F_GoodCode, sum(case when m.F_Depot = ? then (case when COALESCE(d.F_flag,0) = 1 then "
        "-m.F_OperFlag * d.F_Amount when COALESCE(m.F_Flag,0) <> 12 and COALESCE(m.F_Flag,0) <> 13 then "
        "m.F_OperFlag * d.F_Amount else 0 end) else 0 end + case when m.F_Client = ? then (case when "
        "COALESCE(m.F_Flag,0) = 10 then -d.F_Amount when COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_Flag,0) "
        "in (12,13) then m.F_OperFlag * d.F_Amount else 0 end) else 0 end) from DepotD d join DepotM m on "
        "d.F_Code = m.F_Code where m.F_Code = ? group by d.F_GoodCode");
    return sql;
}

// Runs a prepared statement with positional values; nullptr with *error on failure.
QSqlQuery* runPositional(Connection& c, const QString& sql, const QVariantList& values, QString* error)
{
    // Unlike runStockLookup, error is written without a check, so callers pass a string of their
    // own.
    QSqlQuery* q = c.prepared(sql);
    if (!q) {
        *error = c.errorString();
        return nullptr;
    }
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec()) {
        *error = Connection::errorText(q->lastError());
        q->finish();
        return nullptr;
    }
    return q;
}
} // namespace

double StockLookup::GetStockAmount(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
    const QString& leaveOutCode, QString* error)
{
    // Uses the context's own connection, so it sees only what that connection can see.
    return GetStockAmount(ctx.data().connection(), depot, goodsCode, leaveOutCode, error);
}

double StockLookup::GetStockAmount(
    Connection& connection, const QString& depot, const QString& goodsCode, const QString& leaveOutCode, QString* error)
{
    // An empty code means no document is left out and the one-column statement is used.
    const bool leaveOut = !leaveOutCode.isEmpty();
    SqlParams p {{QStringLiteral("goods"), goodsCode}, {QStringLiteral("depot"), depot}};
    if (leaveOut)
        p.insert(QStringLiteral("leaveOut"), leaveOutCode);
    QString err;
    QSqlQuery* q = runStockLookup(connection, stockAmountSql(leaveOut), p, &err);
    if (!q) {
        if (error)
            *error = err;
        return 0.0;
    }
    double total = 0.0;
    if (q->next()) // an empty sum counts 0
        total = q->value(0).toDouble() - (leaveOut ? q->value(1).toDouble() : 0.0);
    q->finish();
    clearLookupError(error);
    return total;
}

QHash<QString, double> StockLookup::GetStockAmounts(Connection& connection, const QString& depot,
    const QStringList& goodsCodes, const QString& leaveOutCode, QString* error)
{
    // Each distinct code is entered at 0 first, so a code with no balance row still appears, and a
    // code given twice is looked up once.
    QHash<QString, double> result;
    QStringList codes;
    codes.reserve(goodsCodes.size());
    for (const QString& g : goodsCodes)
        if (!result.contains(g)) {
            result.insert(g, 0.0);
            codes << g;
        }
    QString err;
    // Adds each (code, amount) row of q to the code's figure, times sign.
    auto addRows = [&result](QSqlQuery* q, double sign) {
        while (q->next()) {
            // The padded repeats of a code sit in one IN list, so the database returns at most one
            // row per code and nothing is counted twice.
            const auto it = result.find(q->value(0).toString());
            if (it != result.end())
                *it += sign * q->value(1).toDouble();
        }
        q->finish();
    };
    // Any failure throws away the figures gathered so far and returns an empty hash.
    auto failed = [&] {
        if (error)
            *error = err;
        return QHash<QString, double>();
    };
    // E.g. 20 distinct codes give one statement of 32 marks; 1000 give 512, 256, 256, where the
    // last one is padded.
    for (qsizetype start = 0; start < codes.size();) {
        const int length = codeChunkLength(codes.size() - start);
        QVariantList values {depot};
        for (int i = 0; i < length; ++i)
            values << codes[qMin(start + i, codes.size() - 1)];
        QSqlQuery* q = runPositional(connection, stockAmountsSql(length), values, &err);
        if (!q)
            return failed();
        addRows(q, 1.0);
        start += length;
    }
    // One statement for the whole left-out document, whatever the number of chunks; with no codes
    // there is nothing to subtract.
    if (!leaveOutCode.isEmpty() && !codes.isEmpty()) {
        QSqlQuery* q = runPositional(connection, leftOutAmountsSql(), {depot, depot, leaveOutCode}, &err);
        if (!q)
            return failed();
        addRows(q, -1.0); // the left-out document's share comes off
    }
    clearLookupError(error);
    return result;
}

// Reads the good's stored F_enterPrice; a code with no row gives 0 with no error.
double StockLookup::enterPrice(const ServiceContext& ctx, const QString& goodsCode, QString* error)
{
    QString err;
    QSqlQuery* q = runStockLookup(ctx.data().connection(),
        QStringLiteral("select F_enterPrice from t_goods where F_code = :goods "),
        {{QStringLiteral("goods"), goodsCode}}, &err);
    if (!q) {
        if (error)
            *error = err;
        return 0.0;
    }
    const double v = q->next() ? q->value(0).toDouble() : 0.0;
    q->finish();
    clearLookupError(error);
    return v;
}

StockLookup::Totals StockLookup::costTotals(
    const ServiceContext& ctx, const QString& depot0, const QString& goods0, const QString& leaveOut0, QString* error)
{
    // Inputs are trimmed, so a code or depot of blanks counts as not given.
    const QString depot = depot0.trimmed();
    const QString goods = goods0.trimmed();
    const QString leaveOut = leaveOut0.trimmed();
    SqlParams p;
    QString balance, lines, depotSide, clientSide;
    // Opening stock counts for a named good only when the good exists (it is
    // joined to t_goods); every opening row counts when no good is named.
    QString opening = QStringLiteral("1");
    // With a good named, the balance and the left-out lines are both limited to it; without one,
    // every good is summed.
    if (!goods.isEmpty()) {
        balance += QStringLiteral("and b.F_GoodCode = :goods ");
        lines += QStringLiteral("and d.F_GoodCode = :goods ");
        opening = QStringLiteral("(select count(*) from t_goods g where g.F_Code = :goods)");
        p.insert(QStringLiteral("goods"), goods);
    }
    // With no depot, the balance of all depots is summed, and the left-out lines are not limited
    // to one side.
    if (!depot.isEmpty()) {
        balance += QStringLiteral("and b.F_Depot = :depot ");
        depotSide = QStringLiteral("and m.F_Depot = :depot ");
        clientSide = QStringLiteral("and m.F_Client = :depot ");
        p.insert(QStringLiteral("depot"), depot);
    }
    // Columns 0 to 4 are the opening quantity and value, the moved quantity and value, and
    // F_CBprice; column 5 tells whether the opening figures count.
    QString sql = QStringLiteral("select sum(b.F_BegAmount), sum(b.F_BegPrice), sum(b.F_Amount), sum(b.F_TotalPrice), "
                                 "sum(b.F_CBprice), ")
        + opening + QStringLiteral(" from StockBalance b where (1=1) ") + balance;
    // The document left out: its lines' share of the balance, by the balance's classes.
    if (!leaveOut.isEmpty()) {
        p.insert(QStringLiteral("leaveOut"), leaveOut);
        QStringList depotSums, clientSums;
        // The same depot-side and client-side classes as stockAmountSql, built for quantity, value
        // and cost. A case with no else gives null, which sum leaves out.
        for (const char* col : {"d.F_Amount", "d.F_TotalPrice", "d.F_CBprice"}) {
            const QString x = QString::fromLatin1(col);
            depotSums << QStringLiteral("case when COALESCE(d.F_flag,0) = 1 then -m.F_OperFlag * %1 when "
                                        "COALESCE(m.F_Flag,0) <> 12 and COALESCE(m.F_Flag,0) <> 13 then m.F_OperFlag "
                                        "* %1 end")
                             .arg(x);
            clientSums << QStringLiteral("case when COALESCE(m.F_Flag,0) = 10 then -%1 when COALESCE(d.F_flag,0) <> 1 "
                                         "and COALESCE(m.F_Flag,0) in (12,13) then m.F_OperFlag * %1 end")
                              .arg(x);
        }
        const QString from = QStringLiteral(" from DepotD d join DepotM m on d.F_Code = m.F_Code where m.F_Code = "
                                            ":leaveOut ")
            + lines;
        // The aliases let the outer query sum the depot-side and client-side rows, which are
        // stacked by union all, column by column.
        depotSums[0] += QStringLiteral(" as q");
        depotSums[1] += QStringLiteral(" as v");
        depotSums[2] += QStringLiteral(" as c");
        // The balance row x and the one-row leave-out sums y are joined, so the result has nine
        // columns: 0 to 5 from x and 6 to 8 from y.
        sql = QStringLiteral("select x.*, y.* from (") + sql
            + QStringLiteral(") x, (select sum(q), sum(v), sum(c) from (select ") + depotSums.join(QLatin1Char(','))
            + from + depotSide + QStringLiteral(" union all select ") + clientSums.join(QLatin1Char(',')) + from
            + QStringLiteral("and COALESCE(m.F_Flag,0) in (10,12,13) ") + clientSide + QStringLiteral(") z) y");
    }
    Totals t;
    QString err;
    QSqlQuery* q = runStockLookup(ctx.data().connection(), sql, p, &err);
    if (!q) {
        if (error)
            *error = err;
        return t;
    }
    // No row leaves every figure at 0.
    if (q->next()) {
        // The opening value counts as both value and cost.
        const bool withOpening = q->value(5).toLongLong() > 0;
        const double begQ = withOpening ? q->value(0).toDouble() : 0.0;
        const double begV = withOpening ? q->value(1).toDouble() : 0.0;
        t.quantity = begQ + q->value(2).toDouble();
        t.value = begV + q->value(3).toDouble();
        t.cost = begV + q->value(4).toDouble();
        if (!leaveOut.isEmpty()) {
            t.quantity -= q->value(6).toDouble();
            t.value -= q->value(7).toDouble();
            t.cost -= q->value(8).toDouble();
        }
    }
    q->finish();
    clearLookupError(error);
    return t;
}

double StockLookup::GetCostPrice(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
    const QString& leaveOutCode, QString* error)
{
    return GetCostPrice(ctx, ctx.opts().costingMode, depot, goodsCode, leaveOutCode, error);
}

double StockLookup::GetCostPrice(const ServiceContext& ctx, int costingMode, const QString& depot,
    const QString& goodsCode, const QString& leaveOutCode, QString* error)
{
    // Costing mode 0 never reads the balance; the good's reference price is the answer.
    if (costingMode == 0)
        return enterPrice(ctx, goodsCode, error);
    QString err;
    const Totals t = costTotals(ctx, depot, goodsCode, leaveOutCode, &err);
    // Failure is read from the message, since costTotals returns zero totals both on failure and
    // for a good with no stock.
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return 0.0;
    }
    // No quantity, including one that the left-out document brings exactly to 0, falls back to the
    // reference price rather than dividing by zero.
    if (t.quantity == 0.0)
        return enterPrice(ctx, goodsCode, error);
    clearLookupError(error);
    // Mode 2 divides the value, any other non-zero mode the cost; e.g. quantity 10, value 250 and
    // cost 230 give 25 under mode 2 and 23 otherwise.
    return costingMode == 2 ? t.value / t.quantity : t.cost / t.quantity;
}

double StockLookup::GetLastPrice(
    const ServiceContext& ctx, const QString& goodsCode, const QString& client, int kind, int mode, QString* error)
{
    // The kind is matched against the document's F_flag.
    SqlParams p {{QStringLiteral("kind"), kind}, {QStringLiteral("goods"), goodsCode}};
    QString sql = QStringLiteral("select d.F_price from depotM as m Left join depotD as d on m.F_code = d.F_code "
                                 "where m.F_flag = :kind ");
    // Only mode 3 adds the client filter; any other mode reads every client's documents. Each mode
    // therefore has its own statement text.
    if (mode == 3) {
        sql += QStringLiteral("and m.F_client = :client ");
        p.insert(QStringLiteral("client"), client);
    }
    // The where test on d.F_goodcode drops the unmatched rows of the left join, and the highest
    // F_ID decides which line is newest.
    sql += QStringLiteral("and d.F_goodcode = :goods order by d.F_ID desc LIMIT 1");
    QString err;
    QSqlQuery* q = runStockLookup(ctx.data().connection(), sql, p, &err);
    if (!q) {
        if (error)
            *error = err;
        return 0.0;
    }
    const double v = q->next() ? q->value(0).toDouble() : 0.0;
    q->finish();
    clearLookupError(error);
    return v;
}

ServiceResult StockLookup::shownCostPrice(const ServiceContext& ctx, const QString& depot, const QString& goodsCode,
    const QString& leaveOutCode, double* price, QString* error)
{
    *price = 0.0;
    // The price is zeroed before the check, so a refused caller reads 0 and no statement is run.
    if (!Rights::require(ctx, Session::Right::Prices))
        return ServiceResult::Forbidden;
    QString err;
    *price = GetCostPrice(ctx, ctx.opts().costingMode, depot, goodsCode, leaveOutCode, &err);
    // The message, empty on success, is always passed on, so an earlier message in *error is
    // overwritten.
    if (error)
        *error = err;
    return err.isEmpty() ? ServiceResult::Done : ServiceResult::Failed;
}

ServiceResult StockLookup::shownLastPrice(const ServiceContext& ctx, const QString& goodsCode, const QString& client,
    int kind, int mode, double* price, QString* error)
{
    *price = 0.0;
    // The same right and the same order as shownCostPrice: zero, check, then read.
    if (!Rights::require(ctx, Session::Right::Prices))
        return ServiceResult::Forbidden;
    QString err;
    *price = GetLastPrice(ctx, goodsCode, client, kind, mode, &err);
    if (error)
        *error = err;
    return err.isEmpty() ? ServiceResult::Done : ServiceResult::Failed;
}
