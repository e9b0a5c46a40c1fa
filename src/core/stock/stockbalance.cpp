#include "stockbalance.h"

#include "app/text.h"
#include "data/connection.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

// How the balance is kept. Every statement below works on "contribution rows",
// all of one shape (dp,gc,gn,ty,sp,ad,un, bq,bv, q,c,v, iq,ic,iv, oq,oc,ov,
// bn,n): a key and what one opening row or one side of one document line adds
// to it. A line adds to its header's depot (classes A and C, receipts and issues
// booked there) and, for transfers, assemblies and dismantlings, to the depot in
// the header's client (classes B and D). A trigger adds the rows of what was
// written and subtracts the rows of what it replaced; the checker sums the rows
// of everything. Both use the same expressions, so they cannot drift apart.
//
// Lines join their header: a line without one counts nowhere, as in every
// figure. Opening stock is described by its good (left join), as the reports
// describe it; a rename of the good therefore moves its opening rows.

namespace {
const char* const kBalanceKeys[] = {"F_Depot", "F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Address", "F_Unit"};
const char* const kBalanceMeasures[]
    = {"F_BegAmount", "F_BegPrice", "F_Amount", "F_CBprice", "F_TotalPrice", "F_InAmount", "F_InCBprice",
        "F_InTotalPrice", "F_OutAmount", "F_OutCBprice", "F_OutTotalPrice", "F_BegLines", "F_Lines"};
const char* const kRowKeys[] = {"dp", "gc", "gn", "ty", "sp", "ad", "un"};
const char* const kRowMeasures[] = {"bq", "bv", "q", "c", "v", "iq", "ic", "iv", "oq", "oc", "ov", "bn", "n"};
constexpr int kKeyCount = 7;
constexpr int kMeasureCount = 13;

// One side of every line of `lines` (alias d) joined to `headers` (alias m).
QString balLineSide(const QString& lines, const QString& headers, bool negate, bool clientSide,
    const QString& where = {}, bool withDate = false)
{
    const QString L = u8("COALESCE(d.F_flag,0)");
    const QString K = u8("COALESCE(m.F_Flag,0)");
    const QString O = u8("COALESCE(m.F_OperFlag,0)");
    QString net, in, out;
    if (!clientSide) {
        net = QStringLiteral("CASE WHEN %1 = 1 THEN -m.F_OperFlag * %x WHEN %2 <> 12 AND %2 <> 13 THEN m.F_OperFlag * "
                             "%x END")
                  .arg(L, K);
        in = QStringLiteral("CASE WHEN (%3 = 1 AND %1 <> 1 AND %2 <> 13) OR (%3 = -1 AND %1 = 1) THEN %x END")
                 .arg(L, K, O);
        out = QStringLiteral("CASE WHEN (%3 = -1 AND %1 <> 1 AND %2 <> 12) OR (%3 = 1 AND %1 = 1) THEN %x END")
                  .arg(L, K, O);
    } else {
        net = QStringLiteral("CASE WHEN %2 = 10 THEN -%x WHEN %1 <> 1 AND (%2 = 12 OR %2 = 13) THEN m.F_OperFlag * "
                             "%x END")
                  .arg(L, K);
        in = QStringLiteral("CASE WHEN %3 = 1 AND %1 <> 1 AND %2 = 13 THEN %x END").arg(L, K, O);
        out = QStringLiteral("CASE WHEN (%3 = -1 AND %1 <> 1 AND %2 = 12) OR %2 = 10 THEN %x END").arg(L, K, O);
    }
    // Whether the side attributes the line at all (an assembly's components
    // count nowhere on its product depot): rows that nothing attributes to go.
    const QString counted = clientSide
        ? QStringLiteral("(CASE WHEN %2 = 10 OR %1 <> 1 THEN 1 ELSE 0 END)").arg(L, K)
        : QStringLiteral("(CASE WHEN %1 = 1 OR (%2 <> 12 AND %2 <> 13) OR (%3 = 1 AND %2 = 12) OR (%3 = -1 AND %2 = "
                         "13) THEN 1 ELSE 0 END)")
              .arg(L, K, O);
    const QString sign = negate ? u8("-") : QString();
    QStringList measures;
    int alias = 2; // after bq, bv
    for (const QString& expr : {net, in, out})
        for (const char* col : {"d.F_Amount", "d.F_CBprice", "d.F_TotalPrice"}) {
            QString e = expr;
            e.replace(u8("%x"), u8(col));
            measures << sign + QStringLiteral("COALESCE(") + e + QStringLiteral(",0) AS ") + u8(kRowMeasures[alias++]);
        }
    return QStringLiteral("SELECT ") + (clientSide ? u8("m.F_Client") : u8("m.F_Depot"))
        + u8(" AS dp, d.F_GoodCode AS gc, d.F_GoodName AS gn, d.F_Type AS ty, d.F_Spec AS sp, d.F_Address AS ad, "
             "d.F_Unit AS un, 0 AS bq, 0 AS bv, ")
        + measures.join(u8(", ")) + u8(", 0 AS bn, ") + (negate ? u8("-") : QString()) + counted + u8(" AS n")
        + (withDate ? u8(", m.F_MakeDate AS md") : QString()) + u8(" FROM ") + lines + u8(" d JOIN ") + headers
        + u8(" m ON d.F_Code = m.F_Code") + (clientSide ? u8(" WHERE COALESCE(m.F_Flag,0) IN (10,12,13)") : QString())
        + (where.isEmpty() ? QString() : (clientSide ? u8(" AND (") : u8(" WHERE (")) + where + QLatin1Char(')'));
}

QString balLines(const QString& lines, const QString& headers, bool negate)
{
    return balLineSide(lines, headers, negate, false) + u8(" UNION ALL ") + balLineSide(lines, headers, negate, true);
}

// Opening rows of `from` (alias b) with the descriptions given.
QString balOpening(const QString& from, const QStringList& descriptions, bool negate, const QString& where = {})
{
    const QString sign = negate ? u8("-") : QString();
    return QStringLiteral("SELECT b.F_Depot AS dp, b.F_GoodCode AS gc, %1 AS gn, %2 AS ty, %3 AS sp, %4 AS ad, %5 AS "
                          "un, ")
               .arg(descriptions[0], descriptions[1], descriptions[2], descriptions[3], descriptions[4])
        + sign + u8("COALESCE(b.F_Amount,0) AS bq, ") + sign
        + u8("COALESCE(b.F_totalPrice,0) AS bv, 0 AS q, 0 AS c, 0 AS v, 0 AS iq, 0 AS ic, 0 AS iv, 0 AS oq, 0 AS "
             "oc, 0 AS ov, ")
        + (negate ? u8("-1") : u8("1")) + u8(" AS bn, 0 AS n FROM ") + from + where;
}

QStringList balGoodDescriptions(const QString& alias)
{
    QStringList out;
    for (const char* c : {"F_Name", "F_Type", "F_Spec", "F_address", "F_Unit"})
        out << alias + QLatin1Char('.') + u8(c);
    return out;
}

QStringList balNullDescriptions()
{
    return QStringList(5, u8("CAST(NULL AS TEXT)"));
}

// Opening rows described by t_goods as it is now.
QString balOpeningJoined(const QString& begSource, bool negate, const QString& where = {})
{
    return balOpening(begSource + u8(" b LEFT JOIN t_goods g ON g.F_Code = b.F_GoodCode"), balGoodDescriptions(u8("g")),
        negate, where);
}

// Measures are summed as floating point (x * 1.0): SQLite's SUM of the integers a
// money column holds would stop the write with an integer overflow; a float sum
// goes to infinity at worst, and SQLite's NULL for the NaN of +inf - inf counts 0.
// The counts stay integers.
QString balGrouped(const QString& rows, const QString& where = {})
{
    QStringList sums;
    for (int i = 0; i < kMeasureCount; ++i)
        sums << (i < kMeasureCount - 2 ? QStringLiteral("COALESCE(SUM(%1 * 1.0),0) AS %1")
                                       : QStringLiteral("SUM(%1) AS %1"))
                    .arg(u8(kRowMeasures[i]));
    return u8("SELECT dp,gc,gn,ty,sp,ad,un,") + sums.join(QLatin1Char(',')) + u8(" FROM (") + rows + u8(") x") + where
        + u8(" GROUP BY dp,gc,gn,ty,sp,ad,un");
}

// Below this size, adding a figure to a row and taking it away again leaves the
// row as it was to far more than four decimals. A figure at or above it (or one
// that is not finite) would swamp the small figures of its row in floating
// point: 1e17 added and subtracted turns a stock of 51 into 48, and +inf - inf
// is no number at all. Rows of goods that such a figure touches are therefore
// summed again from the documents instead of being added to.
const char* const kBalanceExactBelow = "1e9";

// The goods codes among contribution rows that carry such a figure.
QString balLargeGoods(const QString& rows)
{
    QStringList large;
    for (int i = 0; i < kMeasureCount - 2; ++i)
        large << QStringLiteral("ABS(%1) >= %2").arg(u8(kRowMeasures[i]), u8(kBalanceExactBelow));
    return u8("SELECT gc FROM (") + rows + u8(") lg WHERE gc IS NOT NULL AND (") + large.join(u8(" OR ")) + u8(")");
}

// Every row of the goods a select of codes names, as the documents give them.
QString balRecomputeGoods(const QString& goodsCodes)
{
    const QString in = u8(" IN (") + goodsCodes + u8(")");
    return balGrouped(balOpeningJoined(u8("t_begDept"), false, u8(" WHERE b.F_GoodCode") + in) + u8(" UNION ALL ")
        + balLineSide(u8("DepotD"), u8("DepotM"), false, false, u8("d.F_GoodCode") + in) + u8(" UNION ALL ")
        + balLineSide(u8("DepotD"), u8("DepotM"), false, true, u8("d.F_GoodCode") + in));
}

QString balColumnList()
{
    QStringList cols;
    for (const char* k : kBalanceKeys)
        cols << u8(k);
    for (const char* m : kBalanceMeasures)
        cols << u8(m);
    return cols.join(QLatin1Char(','));
}

// Statements that add the contribution rows to the balance and drop the rows
// nothing contributes to any more. SQLite: its unique index sees NULLs as
// distinct, so missing keys are inserted first and matched with IS (writers are
// serialised by the database lock). PostgreSQL: one upsert on the index with
// NULLS NOT DISTINCT.
QStringList balApply(bool postgres, const QString& rows)
{
    QStringList out;
    const QString large = balLargeGoods(rows);
    const QString small = u8(" WHERE (gc IS NULL OR gc NOT IN (") + large + u8("))");
    if (postgres) {
        QStringList set;
        for (const char* m : kBalanceMeasures)
            set << QStringLiteral("%1 = b.%1 + EXCLUDED.%1").arg(u8(m));
        QStringList keys;
        for (const char* k : kBalanceKeys)
            keys << u8(k);
        out << u8("INSERT INTO StockBalance AS b (") + balColumnList() + u8(") ") + balGrouped(rows, small)
                + u8(" ON CONFLICT (F_GoodCode,F_Depot,F_GoodName,F_Type,F_Spec,F_Address,F_Unit) DO UPDATE SET ")
                + set.join(u8(", "));
    } else {
        QStringList match, zeros, set;
        for (int i = 0; i < kKeyCount; ++i)
            match << QStringLiteral("b.%1 IS s.%2").arg(u8(kBalanceKeys[i]), u8(kRowKeys[i]));
        for (int i = 0; i < kMeasureCount; ++i) {
            zeros << u8("0");
            set << QStringLiteral("%1 = %1 + s.%2").arg(u8(kBalanceMeasures[i]), u8(kRowMeasures[i]));
        }
        out << u8("INSERT INTO StockBalance (") + balColumnList() + u8(") SELECT DISTINCT dp,gc,gn,ty,sp,ad,un,")
                + zeros.join(QLatin1Char(',')) + u8(" FROM (") + rows
                + u8(") s WHERE NOT EXISTS (SELECT 1 FROM StockBalance b WHERE ") + match.join(u8(" AND ")) + u8(")");
        QString where = match.join(u8(" AND "));
        where.replace(u8("b."), u8("StockBalance."));
        out << u8("UPDATE StockBalance SET ") + set.join(u8(", ")) + u8(" FROM (") + balGrouped(rows, small)
                + u8(") s WHERE ") + where;
    }
    // Goods with a large figure: their rows again from the documents.
    out << u8("DELETE FROM StockBalance WHERE F_GoodCode IN (") + large + u8(")");
    out << u8("INSERT INTO StockBalance (") + balColumnList() + u8(") ") + balRecomputeGoods(large);
    out << u8("DELETE FROM StockBalance WHERE F_Lines = 0 AND F_BegLines = 0 AND F_GoodCode IN (SELECT gc FROM (")
            + rows + u8(") r)");
    return out;
}

QString balRowSource(const char* alias, const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns)
        out << QStringLiteral("%1.%2 AS %2").arg(u8(alias), c);
    return u8("(SELECT ") + out.join(u8(", ")) + u8(")");
}

QStringList balLineColumns()
{
    return {u8("F_Code"), u8("F_GoodCode"), u8("F_GoodName"), u8("F_Type"), u8("F_Spec"), u8("F_Address"), u8("F_Unit"),
        u8("F_Amount"), u8("F_CBprice"), u8("F_TotalPrice"), u8("F_flag")};
}

QStringList balHeaderColumns()
{
    return {u8("F_Code"), u8("F_Depot"), u8("F_Client"), u8("F_Flag"), u8("F_OperFlag")};
}

QStringList balOpeningColumns()
{
    return {u8("F_Depot"), u8("F_GoodCode"), u8("F_Amount"), u8("F_totalPrice")};
}

QStringList balGoodColumns()
{
    return {u8("F_Code"), u8("F_Name"), u8("F_Type"), u8("F_Spec"), u8("F_address"), u8("F_Unit")};
}

// "OLD.a IS NOT NEW.a OR ..." (SQLite) or its row form (PostgreSQL).
QString balChanged(const QStringList& columns, const char* o, const char* n, bool postgres)
{
    QStringList a, b;
    for (const QString& c : columns) {
        a << u8(o) + QLatin1Char('.') + c;
        b << u8(n) + QLatin1Char('.') + c;
    }
    if (postgres)
        return QStringLiteral("(%1) IS DISTINCT FROM (%2)").arg(a.join(QLatin1Char(',')), b.join(QLatin1Char(',')));
    QStringList out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i] + u8(" IS NOT ") + b[i];
    return out.join(u8(" OR "));
}

// What a change of goods rows does to the opening rows: those of the old code
// lose the old description, those of the new code gain the new one. A code no
// good holds describes its opening rows with NULLs, so a code change also moves
// rows between a description and NULLs.
QString balGoodsRows(const char* oldRow, const char* newRow, bool hasOld, bool hasNew)
{
    const QString o = u8(oldRow), n = u8(newRow);
    QStringList parts;
    if (hasOld) {
        parts << balOpening(
            u8("t_begDept b"), balGoodDescriptions(o), true, u8(" WHERE b.F_GoodCode = ") + o + u8(".F_Code"));
        parts << balOpening(u8("t_begDept b"), balNullDescriptions(), false,
            u8(" WHERE b.F_GoodCode = ") + o + u8(".F_Code")
                + (hasNew ? u8(" AND ") + o + u8(".F_Code <> ") + n + u8(".F_Code") : QString()));
    }
    if (hasNew) {
        parts << balOpening(
            u8("t_begDept b"), balGoodDescriptions(n), false, u8(" WHERE b.F_GoodCode = ") + n + u8(".F_Code"));
        parts << balOpening(u8("t_begDept b"), balNullDescriptions(), true,
            u8(" WHERE b.F_GoodCode = ") + n + u8(".F_Code")
                + (hasOld ? u8(" AND ") + o + u8(".F_Code <> ") + n + u8(".F_Code") : QString()));
    }
    return parts.join(u8(" UNION ALL "));
}

QStringList balSqliteTriggers()
{
    QStringList out;
    // A bulk writer's hold (see holdTriggers) silences every trigger in its own transaction.
    const QString held = u8("NOT EXISTS (SELECT 1 FROM StockBalanceHold)");
    auto trigger = [&](const QString& name, const QString& event, const QString& when, const QString& rows) {
        const QString condition
            = when.isEmpty() ? u8(" WHEN ") + held : u8(" WHEN (") + when.mid(6) + u8(") AND ") + held;
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER %2%3 BEGIN ").arg(name, event, condition)
                + balApply(false, rows).join(u8("; ")) + u8("; END");
    };
    const QStringList lineCols = balLineColumns(), headerCols = balHeaderColumns(), begCols = balOpeningColumns();
    const QString newLine = balRowSource("NEW", lineCols), oldLine = balRowSource("OLD", lineCols);
    trigger(u8("tr_DepotD_balance_ins"), u8("INSERT ON DepotD"), {}, balLines(newLine, u8("DepotM"), false));
    trigger(u8("tr_DepotD_balance_del"), u8("DELETE ON DepotD"), {}, balLines(oldLine, u8("DepotM"), true));
    trigger(u8("tr_DepotD_balance_upd"), u8("UPDATE OF ") + lineCols.join(QLatin1Char(',')) + u8(" ON DepotD"),
        u8(" WHEN ") + balChanged(lineCols, "OLD", "NEW", false),
        balLines(oldLine, u8("DepotM"), true) + u8(" UNION ALL ") + balLines(newLine, u8("DepotM"), false));
    const QString newHead = balRowSource("NEW", headerCols), oldHead = balRowSource("OLD", headerCols);
    trigger(u8("tr_DepotM_balance_ins"), u8("INSERT ON DepotM"), {}, balLines(u8("DepotD"), newHead, false));
    trigger(u8("tr_DepotM_balance_del"), u8("DELETE ON DepotM"), {}, balLines(u8("DepotD"), oldHead, true));
    trigger(u8("tr_DepotM_balance_upd"), u8("UPDATE OF ") + headerCols.join(QLatin1Char(',')) + u8(" ON DepotM"),
        u8(" WHEN ") + balChanged(headerCols, "OLD", "NEW", false),
        balLines(u8("DepotD"), oldHead, true) + u8(" UNION ALL ") + balLines(u8("DepotD"), newHead, false));
    const QString newBeg = balRowSource("NEW", begCols), oldBeg = balRowSource("OLD", begCols);
    trigger(u8("tr_begDept_balance_ins"), u8("INSERT ON t_begDept"), {}, balOpeningJoined(newBeg, false));
    trigger(u8("tr_begDept_balance_del"), u8("DELETE ON t_begDept"), {}, balOpeningJoined(oldBeg, true));
    trigger(u8("tr_begDept_balance_upd"), u8("UPDATE OF ") + begCols.join(QLatin1Char(',')) + u8(" ON t_begDept"),
        u8(" WHEN ") + balChanged(begCols, "OLD", "NEW", false),
        balOpeningJoined(oldBeg, true) + u8(" UNION ALL ") + balOpeningJoined(newBeg, false));
    const QStringList goodCols = balGoodColumns();
    trigger(u8("tr_goods_balance_ins"), u8("INSERT ON t_goods"), {}, balGoodsRows("OLD", "NEW", false, true));
    trigger(u8("tr_goods_balance_del"), u8("DELETE ON t_goods"), {}, balGoodsRows("OLD", "NEW", true, false));
    trigger(u8("tr_goods_balance_upd"), u8("UPDATE OF ") + goodCols.join(QLatin1Char(',')) + u8(" ON t_goods"),
        u8(" WHEN ") + balChanged(goodCols, "OLD", "NEW", false), balGoodsRows("OLD", "NEW", true, true));
    return out;
}

QString balPgBody(const QString& rows)
{
    return balApply(true, rows).join(u8("; ")) + u8("; ");
}

QStringList balPgTriggers()
{
    QStringList out;
    // Statement triggers with transition tables: a statement that writes many rows
    // (import, clearing, a whole document's lines) updates the balance once.
    // insAny and delAny (when given) find whether the written rows contribute at
    // all; when they do not, the statements that would add nothing are skipped.
    auto statementFunction = [&](const QString& fn, const QString& insRows, const QString& delRows,
                                 const QString& updRows, const QString& updChanged, const QString& insAny = {},
                                 const QString& delAny = {}) {
        auto skipUnless = [](const QString& any) {
            return any.isEmpty() ? QString() : u8("IF NOT EXISTS (") + any + u8(") THEN RETURN NULL; END IF; ");
        };
        out << u8("CREATE OR REPLACE FUNCTION ") + fn
                + u8("() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN IF TG_OP = 'INSERT' THEN ")
                + skipUnless(insAny) + balPgBody(insRows) + u8("ELSIF TG_OP = 'DELETE' THEN ") + skipUnless(delAny)
                + balPgBody(delRows)
                + u8(
                    "ELSE IF NOT EXISTS (SELECT 1 FROM old_rows o FULL JOIN new_rows n ON o.F_ID = n.F_ID WHERE o.F_ID "
                    "IS NULL OR n.F_ID IS NULL OR ")
                + updChanged + u8(") THEN RETURN NULL; END IF; ") + balPgBody(updRows)
                + u8("END IF; RETURN NULL; END $body$");
    };
    auto statementTriggers = [&](const QString& table, const QString& fn) {
        const QString base = u8("tr_") + table + u8("_balance_");
        for (const char* e : {"ins", "del", "upd", "trunc"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1%2 ON %3").arg(base, u8(e), table);
        out << base + u8("ins AFTER INSERT ON ") + table
                + u8(" REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT "
                     "EXECUTE FUNCTION ")
                + fn + u8("()");
        out << base + u8("del AFTER DELETE ON ") + table
                + u8(" REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT "
                     "EXECUTE FUNCTION ")
                + fn + u8("()");
        out << base + u8("upd AFTER UPDATE ON ") + table
                + u8(" REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION ")
                + fn + u8("()");
        // TRUNCATE fires no row or delete triggers: start again from the documents.
        out << base + u8("trunc AFTER TRUNCATE ON ") + table
                + u8(" FOR EACH STATEMENT EXECUTE FUNCTION kelmora_balance_rebuild()");
        for (QString& s : out)
            if (s.startsWith(base))
                s.prepend(u8("CREATE TRIGGER "));
    };
    out << u8("CREATE OR REPLACE FUNCTION kelmora_balance_rebuild() RETURNS trigger LANGUAGE plpgsql AS $body$ "
              "BEGIN DELETE FROM StockBalance; INSERT INTO StockBalance (")
            + balColumnList() + u8(") ") + StockBalance::recomputeSql() + u8("; RETURN NULL; END $body$");
    const QStringList lineCols = balLineColumns(), headerCols = balHeaderColumns(), begCols = balOpeningColumns();
    // Lines count only with their header: a document's lines written before its
    // header, or deleted after it, add nothing, and a batch of them would
    // otherwise run every statement of the balance for nothing.
    const auto joined = [](const char* lines, const char* headers) {
        return QStringLiteral("SELECT 1 FROM %1 d JOIN %2 m ON d.F_Code = m.F_Code").arg(u8(lines), u8(headers));
    };
    statementFunction(u8("kelmora_balance_depotd"), balLines(u8("new_rows"), u8("DepotM"), false),
        balLines(u8("old_rows"), u8("DepotM"), true),
        balLines(u8("old_rows"), u8("DepotM"), true) + u8(" UNION ALL ")
            + balLines(u8("new_rows"), u8("DepotM"), false),
        balChanged(lineCols, "o", "n", true), joined("new_rows", "DepotM"), joined("old_rows", "DepotM"));
    statementTriggers(u8("DepotD"), u8("kelmora_balance_depotd"));
    statementFunction(u8("kelmora_balance_depotm"), balLines(u8("DepotD"), u8("new_rows"), false),
        balLines(u8("DepotD"), u8("old_rows"), true),
        balLines(u8("DepotD"), u8("old_rows"), true) + u8(" UNION ALL ")
            + balLines(u8("DepotD"), u8("new_rows"), false),
        balChanged(headerCols, "o", "n", true), joined("DepotD", "new_rows"), joined("DepotD", "old_rows"));
    statementTriggers(u8("DepotM"), u8("kelmora_balance_depotm"));
    statementFunction(u8("kelmora_balance_begdept"), balOpeningJoined(u8("new_rows"), false),
        balOpeningJoined(u8("old_rows"), true),
        balOpeningJoined(u8("old_rows"), true) + u8(" UNION ALL ") + balOpeningJoined(u8("new_rows"), false),
        balChanged(begCols, "o", "n", true));
    statementTriggers(u8("t_begDept"), u8("kelmora_balance_begdept"));
    // Goods: row triggers, since a code's description before the statement is the
    // old row's; a statement that swaps codes between goods stays exact.
    out << u8("CREATE OR REPLACE FUNCTION kelmora_balance_goods() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
              "IF TG_OP = 'INSERT' THEN ")
            + balPgBody(balGoodsRows("OLD", "NEW", false, true)) + u8("ELSIF TG_OP = 'DELETE' THEN ")
            + balPgBody(balGoodsRows("OLD", "NEW", true, false)) + u8("ELSIF ")
            + balChanged(balGoodColumns(), "OLD", "NEW", true) + u8(" THEN ")
            + balPgBody(balGoodsRows("OLD", "NEW", true, true)) + u8("END IF; RETURN NULL; END $body$");
    for (const char* e : {"ins", "del", "upd", "trunc"})
        out << QStringLiteral("DROP TRIGGER IF EXISTS tr_goods_balance_%1 ON t_goods").arg(u8(e));
    out << u8("CREATE TRIGGER tr_goods_balance_ins AFTER INSERT ON t_goods FOR EACH ROW EXECUTE FUNCTION "
              "kelmora_balance_goods()");
    out << u8("CREATE TRIGGER tr_goods_balance_del AFTER DELETE ON t_goods FOR EACH ROW EXECUTE FUNCTION "
              "kelmora_balance_goods()");
    out << u8("CREATE TRIGGER tr_goods_balance_upd AFTER UPDATE ON t_goods FOR EACH ROW EXECUTE FUNCTION "
              "kelmora_balance_goods()");
    out << u8("CREATE TRIGGER tr_goods_balance_trunc AFTER TRUNCATE ON t_goods FOR EACH STATEMENT EXECUTE FUNCTION "
              "kelmora_balance_rebuild()");
    return out;
}

QString balKeyText(const QVariantList& key)
{
    QStringList parts;
    for (const QVariant& v : key)
        parts << (v.isNull() ? u8("NULL") : QLatin1Char('"') + v.toString() + QLatin1Char('"'));
    return parts.join(QLatin1Char('|'));
}

// Read every row of a balance-shaped select, by key.
bool balRead(Connection& c, const QString& sql, QHash<QString, QPair<QVariantList, QList<double>>>& out, QString* error)
{
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        QVariantList key;
        for (int i = 0; i < kKeyCount; ++i) {
            const QVariant v = q.value(i);
            key << (v.isNull() ? QVariant() : QVariant(v.toString()));
        }
        QList<double> m;
        for (int i = 0; i < kMeasureCount; ++i)
            m << q.value(kKeyCount + i).toDouble();
        // Rows nothing contributes to are absent.
        if (m[11] == 0 && m[12] == 0) {
            bool zero = true;
            for (int i = 0; i < 11 && zero; ++i)
                zero = std::fabs(m[i]) < 1e-9;
            if (zero)
                continue;
        }
        out.insert(balKeyText(key), {key, m});
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool balSame(double a, double b)
{
    // Infinities equal themselves, and a NaN the documents give is what the balance holds.
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return true;
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}
} // namespace

QStringList StockBalance::keyColumns()
{
    QStringList out;
    for (const char* k : kBalanceKeys)
        out << u8(k);
    return out;
}

QStringList StockBalance::measureColumns()
{
    QStringList out;
    for (const char* m : kBalanceMeasures)
        out << u8(m);
    return out;
}

QString StockBalance::recomputeSql()
{
    return balGrouped(
        balOpeningJoined(u8("t_begDept"), false) + u8(" UNION ALL ") + balLines(u8("DepotD"), u8("DepotM"), false));
}

QString StockBalance::movementSql(const QString& headerCondition)
{
    return balLineSide(u8("DepotD"), u8("DepotM"), false, false, headerCondition, true) + u8(" UNION ALL ")
        + balLineSide(u8("DepotD"), u8("DepotM"), false, true, headerCondition, true);
}

QStringList StockBalance::createStatements(const SqlDialect& d)
{
    QStringList cols;
    for (const char* k : kBalanceKeys)
        cols << u8(k) + QLatin1Char(' ')
                + d.textType(QByteArray(k) == "F_GoodCode" || QByteArray(k) == "F_Unit" ? 50 : 255);
    for (int i = 0; i < kMeasureCount; ++i)
        cols << u8(kBalanceMeasures[i]) + QLatin1Char(' ') + (i >= 11 ? d.intType() : d.floatType())
                + u8(" NOT NULL DEFAULT 0");
    QStringList out;
    out << u8("CREATE TABLE IF NOT EXISTS StockBalance (") + cols.join(u8(", ")) + u8(")");
    // The code leads: current stock is read by good, and the triggers drop empty
    // rows by good.
    out << u8("CREATE UNIQUE INDEX IF NOT EXISTS ux_StockBalance_Key ON StockBalance "
              "(F_GoodCode,F_Depot,F_GoodName,F_Type,F_Spec,F_Address,F_Unit)")
            + (d.isPostgres() ? u8(" NULLS NOT DISTINCT") : QString());
    out << u8("CREATE INDEX IF NOT EXISTS ix_StockBalance_Depot ON StockBalance (F_Depot)");
    out << u8("CREATE TABLE IF NOT EXISTS StockBalanceHold (F_Hold ") + d.intType() + u8(")");
    out << (d.isPostgres() ? balPgTriggers() : balSqliteTriggers());
    return out;
}

QString StockBalance::Difference::text() const
{
    return QStringLiteral("%1 %2: stored %3, documents %4")
        .arg(balKeyText(key), column, QString::number(stored, 'g', 17), QString::number(computed, 'g', 17));
}

bool StockBalance::check(Connection& c, QList<Difference>& differences, QString* error)
{
    QHash<QString, QPair<QVariantList, QList<double>>> stored, computed;
    if (!balRead(c, u8("SELECT ") + balColumnList() + u8(" FROM StockBalance"), stored, error)
        || !balRead(c, recomputeSql(), computed, error))
        return false;
    const QList<double> zero(kMeasureCount, 0.0);
    QStringList keys = stored.keys() + computed.keys();
    keys.sort();
    keys.removeDuplicates();
    for (const QString& k : keys) {
        const auto s = stored.value(k), m = computed.value(k);
        const QVariantList& key = stored.contains(k) ? s.first : m.first;
        const QList<double>& sv = stored.contains(k) ? s.second : zero;
        const QList<double>& mv = computed.contains(k) ? m.second : zero;
        for (int i = 0; i < kMeasureCount; ++i)
            if (!balSame(sv[i], mv[i]))
                differences << Difference {key, u8(kBalanceMeasures[i]), sv[i], mv[i]};
    }
    return true;
}

namespace {
bool balRefill(Connection& c, QString* error)
{
    if (!c.exec(u8("DELETE FROM StockBalance"))
        || !c.exec(u8("INSERT INTO StockBalance (") + balColumnList() + u8(") ") + StockBalance::recomputeSql())) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return true;
}
} // namespace

bool StockBalance::holdTriggers(Connection& c, QString* error)
{
    // PostgreSQL's statement triggers already take a bulk statement in one pass.
    if (c.isPostgres())
        return true;
    if (!c.exec(u8("INSERT INTO StockBalanceHold (F_Hold) VALUES (1)"))) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return true;
}

bool StockBalance::releaseAndRebuild(Connection& c, QString* error)
{
    if (c.isPostgres())
        return true;
    if (!c.exec(u8("DELETE FROM StockBalanceHold"))) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return balRefill(c, error);
}

bool StockBalance::releaseHold(Connection& c, QString* error)
{
    if (c.isPostgres())
        return true;
    if (!c.exec(u8("DELETE FROM StockBalanceHold"))) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return true;
}

bool StockBalance::rebuild(Connection& c, QString* error)
{
    Transaction tx(c, Transaction::Serialized);
    if (!tx.isActive()) {
        if (error)
            *error = tx.errorString();
        return false;
    }
    if (!balRefill(c, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = tx.errorString();
        return false;
    }
    return true;
}
