#include "stockbalance.h"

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

QString balQ(const char* s)
{
    return QString::fromLatin1(s);
}

// One side of every line of `lines` (alias d) joined to `headers` (alias m).
QString balLineSide(const QString& lines, const QString& headers, bool negate, bool clientSide,
    const QString& where = {}, bool withDate = false)
{
    const QString L = balQ("COALESCE(d.F_flag,0)");
    const QString K = balQ("COALESCE(m.F_Flag,0)");
    const QString O = balQ("COALESCE(m.F_OperFlag,0)");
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
    const QString sign = negate ? balQ("-") : QString();
    QStringList measures;
    int alias = 2; // after bq, bv
    for (const QString& expr : {net, in, out})
        for (const char* col : {"d.F_Amount", "d.F_CBprice", "d.F_TotalPrice"}) {
            QString e = expr;
            e.replace(balQ("%x"), balQ(col));
            measures << sign + QStringLiteral("COALESCE(") + e + QStringLiteral(",0) AS ")
                    + balQ(kRowMeasures[alias++]);
        }
    return QStringLiteral("SELECT ") + (clientSide ? balQ("m.F_Client") : balQ("m.F_Depot"))
        + balQ(" AS dp, d.F_GoodCode AS gc, d.F_GoodName AS gn, d.F_Type AS ty, d.F_Spec AS sp, d.F_Address AS ad, "
               "d.F_Unit AS un, 0 AS bq, 0 AS bv, ")
        + measures.join(balQ(", ")) + balQ(", 0 AS bn, ") + (negate ? balQ("-") : QString()) + counted + balQ(" AS n")
        + (withDate ? balQ(", m.F_MakeDate AS md") : QString()) + balQ(" FROM ") + lines + balQ(" d JOIN ") + headers
        + balQ(" m ON d.F_Code = m.F_Code")
        + (clientSide ? balQ(" WHERE COALESCE(m.F_Flag,0) IN (10,12,13)") : QString())
        + (where.isEmpty() ? QString() : (clientSide ? balQ(" AND (") : balQ(" WHERE (")) + where + QLatin1Char(')'));
}

QString balLines(const QString& lines, const QString& headers, bool negate)
{
    return balLineSide(lines, headers, negate, false) + balQ(" UNION ALL ") + balLineSide(lines, headers, negate, true);
}

// Opening rows of `from` (alias b) with the descriptions given.
QString balOpening(const QString& from, const QStringList& descriptions, bool negate, const QString& where = {})
{
    const QString sign = negate ? balQ("-") : QString();
    return QStringLiteral("SELECT b.F_Depot AS dp, b.F_GoodCode AS gc, %1 AS gn, %2 AS ty, %3 AS sp, %4 AS ad, %5 AS "
                          "un, ")
               .arg(descriptions[0], descriptions[1], descriptions[2], descriptions[3], descriptions[4])
        + sign + balQ("COALESCE(b.F_Amount,0) AS bq, ") + sign
        + balQ("COALESCE(b.F_totalPrice,0) AS bv, 0 AS q, 0 AS c, 0 AS v, 0 AS iq, 0 AS ic, 0 AS iv, 0 AS oq, 0 AS "
               "oc, 0 AS ov, ")
        + (negate ? balQ("-1") : balQ("1")) + balQ(" AS bn, 0 AS n FROM ") + from + where;
}

QStringList balGoodDescriptions(const QString& alias)
{
    QStringList out;
    for (const char* c : {"F_Name", "F_Type", "F_Spec", "F_address", "F_Unit"})
        out << alias + QLatin1Char('.') + balQ(c);
    return out;
}

QStringList balNullDescriptions()
{
    return QStringList(5, balQ("CAST(NULL AS TEXT)"));
}

// Opening rows described by t_goods as it is now.
QString balOpeningJoined(const QString& begSource, bool negate, const QString& where = {})
{
    return balOpening(begSource + balQ(" b LEFT JOIN t_goods g ON g.F_Code = b.F_GoodCode"),
        balGoodDescriptions(balQ("g")), negate, where);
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
                    .arg(balQ(kRowMeasures[i]));
    return balQ("SELECT dp,gc,gn,ty,sp,ad,un,") + sums.join(QLatin1Char(',')) + balQ(" FROM (") + rows + balQ(") x")
        + where + balQ(" GROUP BY dp,gc,gn,ty,sp,ad,un");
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
        large << QStringLiteral("ABS(%1) >= %2").arg(balQ(kRowMeasures[i]), balQ(kBalanceExactBelow));
    return balQ("SELECT gc FROM (") + rows + balQ(") lg WHERE gc IS NOT NULL AND (") + large.join(balQ(" OR "))
        + balQ(")");
}

// Every row of the goods a select of codes names, as the documents give them.
QString balRecomputeGoods(const QString& goodsCodes)
{
    const QString in = balQ(" IN (") + goodsCodes + balQ(")");
    return balGrouped(balOpeningJoined(balQ("t_begDept"), false, balQ(" WHERE b.F_GoodCode") + in) + balQ(" UNION ALL ")
        + balLineSide(balQ("DepotD"), balQ("DepotM"), false, false, balQ("d.F_GoodCode") + in) + balQ(" UNION ALL ")
        + balLineSide(balQ("DepotD"), balQ("DepotM"), false, true, balQ("d.F_GoodCode") + in));
}

QString balColumnList()
{
    QStringList cols;
    for (const char* k : kBalanceKeys)
        cols << balQ(k);
    for (const char* m : kBalanceMeasures)
        cols << balQ(m);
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
    const QString small = balQ(" WHERE (gc IS NULL OR gc NOT IN (") + large + balQ("))");
    if (postgres) {
        QStringList set;
        for (const char* m : kBalanceMeasures)
            set << QStringLiteral("%1 = b.%1 + EXCLUDED.%1").arg(balQ(m));
        QStringList keys;
        for (const char* k : kBalanceKeys)
            keys << balQ(k);
        out << balQ("INSERT INTO StockBalance AS b (") + balColumnList() + balQ(") ") + balGrouped(rows, small)
                + balQ(" ON CONFLICT (F_GoodCode,F_Depot,F_GoodName,F_Type,F_Spec,F_Address,F_Unit) DO UPDATE SET ")
                + set.join(balQ(", "));
    } else {
        QStringList match, zeros, set;
        for (int i = 0; i < kKeyCount; ++i)
            match << QStringLiteral("b.%1 IS s.%2").arg(balQ(kBalanceKeys[i]), balQ(kRowKeys[i]));
        for (int i = 0; i < kMeasureCount; ++i) {
            zeros << balQ("0");
            set << QStringLiteral("%1 = %1 + s.%2").arg(balQ(kBalanceMeasures[i]), balQ(kRowMeasures[i]));
        }
        out << balQ("INSERT INTO StockBalance (") + balColumnList() + balQ(") SELECT DISTINCT dp,gc,gn,ty,sp,ad,un,")
                + zeros.join(QLatin1Char(',')) + balQ(" FROM (") + rows
                + balQ(") s WHERE NOT EXISTS (SELECT 1 FROM StockBalance b WHERE ") + match.join(balQ(" AND "))
                + balQ(")");
        QString where = match.join(balQ(" AND "));
        where.replace(balQ("b."), balQ("StockBalance."));
        out << balQ("UPDATE StockBalance SET ") + set.join(balQ(", ")) + balQ(" FROM (") + balGrouped(rows, small)
                + balQ(") s WHERE ") + where;
    }
    // Goods with a large figure: their rows again from the documents.
    out << balQ("DELETE FROM StockBalance WHERE F_GoodCode IN (") + large + balQ(")");
    out << balQ("INSERT INTO StockBalance (") + balColumnList() + balQ(") ") + balRecomputeGoods(large);
    out << balQ("DELETE FROM StockBalance WHERE F_Lines = 0 AND F_BegLines = 0 AND F_GoodCode IN (SELECT gc FROM (")
            + rows + balQ(") r)");
    return out;
}

QString balRowSource(const char* alias, const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns)
        out << QStringLiteral("%1.%2 AS %2").arg(balQ(alias), c);
    return balQ("(SELECT ") + out.join(balQ(", ")) + balQ(")");
}

QStringList balLineColumns()
{
    return {balQ("F_Code"), balQ("F_GoodCode"), balQ("F_GoodName"), balQ("F_Type"), balQ("F_Spec"), balQ("F_Address"),
        balQ("F_Unit"), balQ("F_Amount"), balQ("F_CBprice"), balQ("F_TotalPrice"), balQ("F_flag")};
}

QStringList balHeaderColumns()
{
    return {balQ("F_Code"), balQ("F_Depot"), balQ("F_Client"), balQ("F_Flag"), balQ("F_OperFlag")};
}

QStringList balOpeningColumns()
{
    return {balQ("F_Depot"), balQ("F_GoodCode"), balQ("F_Amount"), balQ("F_totalPrice")};
}

QStringList balGoodColumns()
{
    return {balQ("F_Code"), balQ("F_Name"), balQ("F_Type"), balQ("F_Spec"), balQ("F_address"), balQ("F_Unit")};
}

// "OLD.a IS NOT NEW.a OR ..." (SQLite) or its row form (PostgreSQL).
QString balChanged(const QStringList& columns, const char* o, const char* n, bool postgres)
{
    QStringList a, b;
    for (const QString& c : columns) {
        a << balQ(o) + QLatin1Char('.') + c;
        b << balQ(n) + QLatin1Char('.') + c;
    }
    if (postgres)
        return QStringLiteral("(%1) IS DISTINCT FROM (%2)").arg(a.join(QLatin1Char(',')), b.join(QLatin1Char(',')));
    QStringList out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i] + balQ(" IS NOT ") + b[i];
    return out.join(balQ(" OR "));
}

// What a change of goods rows does to the opening rows: those of the old code
// lose the old description, those of the new code gain the new one. A code no
// good holds describes its opening rows with NULLs, so a code change also moves
// rows between a description and NULLs.
QString balGoodsRows(const char* oldRow, const char* newRow, bool hasOld, bool hasNew)
{
    const QString o = balQ(oldRow), n = balQ(newRow);
    QStringList parts;
    if (hasOld) {
        parts << balOpening(
            balQ("t_begDept b"), balGoodDescriptions(o), true, balQ(" WHERE b.F_GoodCode = ") + o + balQ(".F_Code"));
        parts << balOpening(balQ("t_begDept b"), balNullDescriptions(), false,
            balQ(" WHERE b.F_GoodCode = ") + o + balQ(".F_Code")
                + (hasNew ? balQ(" AND ") + o + balQ(".F_Code <> ") + n + balQ(".F_Code") : QString()));
    }
    if (hasNew) {
        parts << balOpening(
            balQ("t_begDept b"), balGoodDescriptions(n), false, balQ(" WHERE b.F_GoodCode = ") + n + balQ(".F_Code"));
        parts << balOpening(balQ("t_begDept b"), balNullDescriptions(), true,
            balQ(" WHERE b.F_GoodCode = ") + n + balQ(".F_Code")
                + (hasOld ? balQ(" AND ") + o + balQ(".F_Code <> ") + n + balQ(".F_Code") : QString()));
    }
    return parts.join(balQ(" UNION ALL "));
}

QStringList balSqliteTriggers()
{
    QStringList out;
    // A bulk writer's hold (see holdTriggers) silences every trigger in its own transaction.
    const QString held = balQ("NOT EXISTS (SELECT 1 FROM StockBalanceHold)");
    auto trigger = [&](const QString& name, const QString& event, const QString& when, const QString& rows) {
        const QString condition
            = when.isEmpty() ? balQ(" WHEN ") + held : balQ(" WHEN (") + when.mid(6) + balQ(") AND ") + held;
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER %2%3 BEGIN ").arg(name, event, condition)
                + balApply(false, rows).join(balQ("; ")) + balQ("; END");
    };
    const QStringList lineCols = balLineColumns(), headerCols = balHeaderColumns(), begCols = balOpeningColumns();
    const QString newLine = balRowSource("NEW", lineCols), oldLine = balRowSource("OLD", lineCols);
    trigger(balQ("tr_DepotD_balance_ins"), balQ("INSERT ON DepotD"), {}, balLines(newLine, balQ("DepotM"), false));
    trigger(balQ("tr_DepotD_balance_del"), balQ("DELETE ON DepotD"), {}, balLines(oldLine, balQ("DepotM"), true));
    trigger(balQ("tr_DepotD_balance_upd"), balQ("UPDATE OF ") + lineCols.join(QLatin1Char(',')) + balQ(" ON DepotD"),
        balQ(" WHEN ") + balChanged(lineCols, "OLD", "NEW", false),
        balLines(oldLine, balQ("DepotM"), true) + balQ(" UNION ALL ") + balLines(newLine, balQ("DepotM"), false));
    const QString newHead = balRowSource("NEW", headerCols), oldHead = balRowSource("OLD", headerCols);
    trigger(balQ("tr_DepotM_balance_ins"), balQ("INSERT ON DepotM"), {}, balLines(balQ("DepotD"), newHead, false));
    trigger(balQ("tr_DepotM_balance_del"), balQ("DELETE ON DepotM"), {}, balLines(balQ("DepotD"), oldHead, true));
    trigger(balQ("tr_DepotM_balance_upd"), balQ("UPDATE OF ") + headerCols.join(QLatin1Char(',')) + balQ(" ON DepotM"),
        balQ(" WHEN ") + balChanged(headerCols, "OLD", "NEW", false),
        balLines(balQ("DepotD"), oldHead, true) + balQ(" UNION ALL ") + balLines(balQ("DepotD"), newHead, false));
    const QString newBeg = balRowSource("NEW", begCols), oldBeg = balRowSource("OLD", begCols);
    trigger(balQ("tr_begDept_balance_ins"), balQ("INSERT ON t_begDept"), {}, balOpeningJoined(newBeg, false));
    trigger(balQ("tr_begDept_balance_del"), balQ("DELETE ON t_begDept"), {}, balOpeningJoined(oldBeg, true));
    trigger(balQ("tr_begDept_balance_upd"), balQ("UPDATE OF ") + begCols.join(QLatin1Char(',')) + balQ(" ON t_begDept"),
        balQ(" WHEN ") + balChanged(begCols, "OLD", "NEW", false),
        balOpeningJoined(oldBeg, true) + balQ(" UNION ALL ") + balOpeningJoined(newBeg, false));
    const QStringList goodCols = balGoodColumns();
    trigger(balQ("tr_goods_balance_ins"), balQ("INSERT ON t_goods"), {}, balGoodsRows("OLD", "NEW", false, true));
    trigger(balQ("tr_goods_balance_del"), balQ("DELETE ON t_goods"), {}, balGoodsRows("OLD", "NEW", true, false));
    trigger(balQ("tr_goods_balance_upd"), balQ("UPDATE OF ") + goodCols.join(QLatin1Char(',')) + balQ(" ON t_goods"),
        balQ(" WHEN ") + balChanged(goodCols, "OLD", "NEW", false), balGoodsRows("OLD", "NEW", true, true));
    return out;
}

QString balPgBody(const QString& rows)
{
    return balApply(true, rows).join(balQ("; ")) + balQ("; ");
}

QStringList balPgTriggers()
{
    QStringList out;
    // Statement triggers with transition tables: a statement that writes many rows
    // (import, clearing, a whole document's lines) updates the balance once.
    auto statementFunction = [&](const QString& fn, const QString& insRows, const QString& delRows,
                                 const QString& updRows, const QString& updChanged) {
        out << balQ("CREATE OR REPLACE FUNCTION ") + fn
                + balQ("() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN IF TG_OP = 'INSERT' THEN ")
                + balPgBody(insRows) + balQ("ELSIF TG_OP = 'DELETE' THEN ") + balPgBody(delRows)
                + balQ(
                    "ELSE IF NOT EXISTS (SELECT 1 FROM old_rows o FULL JOIN new_rows n ON o.F_ID = n.F_ID WHERE o.F_ID "
                    "IS NULL OR n.F_ID IS NULL OR ")
                + updChanged + balQ(") THEN RETURN NULL; END IF; ") + balPgBody(updRows)
                + balQ("END IF; RETURN NULL; END $body$");
    };
    auto statementTriggers = [&](const QString& table, const QString& fn) {
        const QString base = balQ("tr_") + table + balQ("_balance_");
        for (const char* e : {"ins", "del", "upd", "trunc"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1%2 ON %3").arg(base, balQ(e), table);
        out << base + balQ("ins AFTER INSERT ON ") + table
                + balQ(" REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT "
                       "EXECUTE FUNCTION ")
                + fn + balQ("()");
        out << base + balQ("del AFTER DELETE ON ") + table
                + balQ(" REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT "
                       "EXECUTE FUNCTION ")
                + fn + balQ("()");
        out << base + balQ("upd AFTER UPDATE ON ") + table
                + balQ(" REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION ")
                + fn + balQ("()");
        // TRUNCATE fires no row or delete triggers: start again from the documents.
        out << base + balQ("trunc AFTER TRUNCATE ON ") + table
                + balQ(" FOR EACH STATEMENT EXECUTE FUNCTION kelmora_balance_rebuild()");
        for (QString& s : out)
            if (s.startsWith(base))
                s.prepend(balQ("CREATE TRIGGER "));
    };
    out << balQ("CREATE OR REPLACE FUNCTION kelmora_balance_rebuild() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                "BEGIN DELETE FROM StockBalance; INSERT INTO StockBalance (")
            + balColumnList() + balQ(") ") + StockBalance::recomputeSql() + balQ("; RETURN NULL; END $body$");
    const QStringList lineCols = balLineColumns(), headerCols = balHeaderColumns(), begCols = balOpeningColumns();
    statementFunction(balQ("kelmora_balance_depotd"), balLines(balQ("new_rows"), balQ("DepotM"), false),
        balLines(balQ("old_rows"), balQ("DepotM"), true),
        balLines(balQ("old_rows"), balQ("DepotM"), true) + balQ(" UNION ALL ")
            + balLines(balQ("new_rows"), balQ("DepotM"), false),
        balChanged(lineCols, "o", "n", true));
    statementTriggers(balQ("DepotD"), balQ("kelmora_balance_depotd"));
    statementFunction(balQ("kelmora_balance_depotm"), balLines(balQ("DepotD"), balQ("new_rows"), false),
        balLines(balQ("DepotD"), balQ("old_rows"), true),
        balLines(balQ("DepotD"), balQ("old_rows"), true) + balQ(" UNION ALL ")
            + balLines(balQ("DepotD"), balQ("new_rows"), false),
        balChanged(headerCols, "o", "n", true));
    statementTriggers(balQ("DepotM"), balQ("kelmora_balance_depotm"));
    statementFunction(balQ("kelmora_balance_begdept"), balOpeningJoined(balQ("new_rows"), false),
        balOpeningJoined(balQ("old_rows"), true),
        balOpeningJoined(balQ("old_rows"), true) + balQ(" UNION ALL ") + balOpeningJoined(balQ("new_rows"), false),
        balChanged(begCols, "o", "n", true));
    statementTriggers(balQ("t_begDept"), balQ("kelmora_balance_begdept"));
    // Goods: row triggers, since a code's description before the statement is the
    // old row's; a statement that swaps codes between goods stays exact.
    out << balQ("CREATE OR REPLACE FUNCTION kelmora_balance_goods() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                "IF TG_OP = 'INSERT' THEN ")
            + balPgBody(balGoodsRows("OLD", "NEW", false, true)) + balQ("ELSIF TG_OP = 'DELETE' THEN ")
            + balPgBody(balGoodsRows("OLD", "NEW", true, false)) + balQ("ELSIF ")
            + balChanged(balGoodColumns(), "OLD", "NEW", true) + balQ(" THEN ")
            + balPgBody(balGoodsRows("OLD", "NEW", true, true)) + balQ("END IF; RETURN NULL; END $body$");
    for (const char* e : {"ins", "del", "upd", "trunc"})
        out << QStringLiteral("DROP TRIGGER IF EXISTS tr_goods_balance_%1 ON t_goods").arg(balQ(e));
    out << balQ("CREATE TRIGGER tr_goods_balance_ins AFTER INSERT ON t_goods FOR EACH ROW EXECUTE FUNCTION "
                "kelmora_balance_goods()");
    out << balQ("CREATE TRIGGER tr_goods_balance_del AFTER DELETE ON t_goods FOR EACH ROW EXECUTE FUNCTION "
                "kelmora_balance_goods()");
    out << balQ("CREATE TRIGGER tr_goods_balance_upd AFTER UPDATE ON t_goods FOR EACH ROW EXECUTE FUNCTION "
                "kelmora_balance_goods()");
    out << balQ("CREATE TRIGGER tr_goods_balance_trunc AFTER TRUNCATE ON t_goods FOR EACH STATEMENT EXECUTE FUNCTION "
                "kelmora_balance_rebuild()");
    return out;
}

QString balKeyText(const QVariantList& key)
{
    QStringList parts;
    for (const QVariant& v : key)
        parts << (v.isNull() ? balQ("NULL") : QLatin1Char('"') + v.toString() + QLatin1Char('"'));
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
        out << balQ(k);
    return out;
}

QStringList StockBalance::measureColumns()
{
    QStringList out;
    for (const char* m : kBalanceMeasures)
        out << balQ(m);
    return out;
}

QString StockBalance::recomputeSql()
{
    return balGrouped(balOpeningJoined(balQ("t_begDept"), false) + balQ(" UNION ALL ")
        + balLines(balQ("DepotD"), balQ("DepotM"), false));
}

QString StockBalance::movementSql(const QString& headerCondition)
{
    return balLineSide(balQ("DepotD"), balQ("DepotM"), false, false, headerCondition, true) + balQ(" UNION ALL ")
        + balLineSide(balQ("DepotD"), balQ("DepotM"), false, true, headerCondition, true);
}

QStringList StockBalance::createStatements(const SqlDialect& d)
{
    QStringList cols;
    for (const char* k : kBalanceKeys)
        cols << balQ(k) + QLatin1Char(' ')
                + d.textType(QByteArray(k) == "F_GoodCode" || QByteArray(k) == "F_Unit" ? 50 : 255);
    for (int i = 0; i < kMeasureCount; ++i)
        cols << balQ(kBalanceMeasures[i]) + QLatin1Char(' ') + (i >= 11 ? d.intType() : d.floatType())
                + balQ(" NOT NULL DEFAULT 0");
    QStringList out;
    out << balQ("CREATE TABLE IF NOT EXISTS StockBalance (") + cols.join(balQ(", ")) + balQ(")");
    // The code leads: current stock is read by good, and the triggers drop empty
    // rows by good.
    out << balQ("CREATE UNIQUE INDEX IF NOT EXISTS ux_StockBalance_Key ON StockBalance "
                "(F_GoodCode,F_Depot,F_GoodName,F_Type,F_Spec,F_Address,F_Unit)")
            + (d.isPostgres() ? balQ(" NULLS NOT DISTINCT") : QString());
    out << balQ("CREATE INDEX IF NOT EXISTS ix_StockBalance_Depot ON StockBalance (F_Depot)");
    out << balQ("CREATE TABLE IF NOT EXISTS StockBalanceHold (F_Hold ") + d.intType() + balQ(")");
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
    if (!balRead(c, balQ("SELECT ") + balColumnList() + balQ(" FROM StockBalance"), stored, error)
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
                differences << Difference {key, balQ(kBalanceMeasures[i]), sv[i], mv[i]};
    }
    return true;
}

namespace {
bool balRefill(Connection& c, QString* error)
{
    if (!c.exec(balQ("DELETE FROM StockBalance"))
        || !c.exec(balQ("INSERT INTO StockBalance (") + balColumnList() + balQ(") ") + StockBalance::recomputeSql())) {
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
    if (!c.exec(balQ("INSERT INTO StockBalanceHold (F_Hold) VALUES (1)"))) {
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
    if (!c.exec(balQ("DELETE FROM StockBalanceHold"))) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return balRefill(c, error);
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
