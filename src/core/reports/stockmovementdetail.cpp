/*
 * Builds the stock movement detail report as a single SQL statement and turns its rows into report
 * rows. A grouped subquery takes each matching good's opening and closing figures from
 * StockBalance and subtracts the movements of documents outside the wanted window. Each good's
 * figures are joined to three fixed kinds: -100 opening, 100 closing and 101 separator. The
 * period's document lines, merged per document, price, counterpart and user fields, are unioned
 * with them. The reading loop re-values the balance rows by the costing mode and marks each row as
 * opening, closing, separator, issue or plain.
 */
#include "stockmovementdetail.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "masterdata/likepattern.h"
#include "reportsql.h"
#include "stock/stockbalance.h"
#include "worktables.h"

#include <QSqlError>
#include <QSqlQuery>

namespace { } // namespace

// The fourteen fixed columns come in the order build writes each row, with the session's user
// field columns after them.
QList<ReportColumn> StockMovementDetail::columns(const Session& session)
{
    // Only the price and amount columns pass value as true; every other column defaults to plain
    // text or to the kind given.
    auto col
        = [](const char* f, const char* caption, ReportColumn::Kind kind = ReportColumn::Text, bool value = false) {
              return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption), kind, value);
          };
    return QList<ReportColumn> {col("F_goodcode", "货品编号"), col("F_name", "货品名称"), col("g_type", "类型"),
               col("F_spec", "规格"), col("F_address", "产地"), col("F_unit", "单位"),
               col("F_type", "业务类型", ReportColumn::DocumentKind), col("F_makeDate", "发生日期", ReportColumn::Date),
               col("F_code", "单据编号"), col("F_client", "对方单位及部门"),
               col("F_amount", "数量", ReportColumn::Quantity), col("F_price", "单价", ReportColumn::Price, true),
               col("F_totalPrice", "金额", ReportColumn::Amount, true), col("F_date", "制单日期", ReportColumn::Date)}
    + ReportSql::userFieldColumns(session);
}

bool StockMovementDetail::build(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    // The result is reset first, so a failed query leaves the columns and no rows.
    out = ReportResult();
    out.columns = columns(session);
    SqlParams p;
    const QDate from = f.from.isValid() ? f.from : ReportSql::firstDay();
    const QDate to = f.to.isValid() ? f.to : ReportSql::lastDay();
    // Dates are compared with "<", so closeBefore, the day after the last day, keeps that last day
    // whole.
    const QDate closeBefore = to.addDays(1);
    p.insert(QStringLiteral("openBefore"), Dates::sqlDate(from));
    p.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
    // scanBefore is the later of the first day and closeBefore. If the period ends before it
    // begins, for example from the 10th to the 5th, closeBefore is the 6th and the scan still runs
    // up to the 10th.
    p.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(from, closeBefore)));
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed(), depot = f.depot.trimmed();
    // Called once per column set (lines, master, balance, movement rows), each time rebinding the
    // same code, name and cat parameters; the code filter adds a prefix range beside the LIKE.
    auto goodsOf = [&](const char* codeCol, const char* nameCol, const char* typeCol) {
        return ReportSql::like(QString::fromLatin1(codeCol), QStringLiteral("code"), code, ReportSql::Prefix, p)
            + ReportSql::prefixRange(c, QString::fromLatin1(codeCol), QStringLiteral("code"), code, p)
            + ReportSql::like(QString::fromLatin1(nameCol), QStringLiteral("name"), name, ReportSql::Contains, p)
            + ReportSql::category(QString::fromLatin1(typeCol), QStringLiteral("cat"), f.category, p);
    };
    // Adds the depot prefix filter and the session's permitted depots.
    auto depotOf = [&](const QString& column) {
        return ReportSql::like(column, QStringLiteral("depot"), depot, ReportSql::Prefix, p)
            + ReportSql::permittedDepot(column, session, p);
    };
    const QString lineGoods = goodsOf("d.F_goodCode", "d.F_goodName", "d.F_type");
    const QString masterGoods = goodsOf("g.F_code", "g.F_Name", "g.F_type");
    // abc covers the ordinary line classes with their own depot column. cd covers class D lines,
    // which the union below counts only in flag 10 documents, filtered on the header's client.
    const WorkTables::ClassSql abc = WorkTables::lineClassesABC();
    const WorkTables::ClassSql cd = WorkTables::lineClass(WorkTables::LineClass::D);
    // The period as a half-open range, from the first day up to but not including closeBefore.
    const QString period = u8("m.F_MakeDate >= :openBefore and m.F_MakeDate < :closeBefore ");

    // Balances per good from the stock balance, less the lines of the documents
    // dated from the period on (or, without a first day, before it and after its
    // last) and of those without a date, which count nowhere here. hc marks a good
    // with a closing row: some opening stock or line up to the period's end (a
    // period that ends before it begins may leave one without). Goods whose
    // figures are all zero are looked up in their lines, found by code.
    const bool fromSet = f.from.isValid();
    QString documents;
    if (fromSet) {
        // With a first day, the movements read are those of documents dated from the earlier of
        // the first day and closeBefore, plus undated ones.
        p.insert(QStringLiteral("lowBound"), Dates::sqlDate(qMin(from, closeBefore)));
        documents = u8("(m.F_MakeDate >= :lowBound or m.F_MakeDate is null)");
    } else {
        // Without a first day, only documents outside the period or undated are read, since the
        // balance already holds the rest.
        documents = u8("(m.F_MakeDate < :openBefore or m.F_MakeDate >= :closeBefore or m.F_MakeDate is null)");
    }
    // Builds a CASE term that adds the column, or subtracts it when negate is set, only for rows
    // meeting the condition.
    auto when = [](const QString& cond, const QString& col, bool negate) {
        return QStringLiteral("case when %1 then %2%3 else 0 end").arg(cond, negate ? u8("-") : QString(), col);
    };
    // Balance rows and movement rows: oq, oc, ov, cq, cc, cv, bn, forced.
    QStringList b;
    // With a first day, the opening starts from the whole balance and the movements from the first
    // day on are subtracted. Without one, it starts from the beginning stock and the lines before
    // openBefore are added, since negate follows fromSet.
    if (fromSet)
        b << u8("F_BegAmount + F_Amount") << u8("F_BegPrice + F_CBprice") << u8("F_BegPrice + F_TotalPrice");
    else
        b << u8("F_BegAmount") << u8("F_BegPrice") << u8("F_BegPrice");
    // The closing is the whole balance less the movements dated from closeBefore on or undated. bn
    // carries the opening-row line count, and forced is 0 on balance rows.
    b << u8("F_BegAmount + F_Amount") << u8("F_BegPrice + F_CBprice") << u8("F_BegPrice + F_TotalPrice")
      << u8("F_BegLines") << u8("0");
    const QString after = u8("(md >= :closeBefore or md is null)");
    const QString openingRows = fromSet ? u8("(md >= :openBefore or md is null)") : u8("(md < :openBefore)");
    QStringList mv;
    for (const char* col : {"q", "c", "v"})
        mv << when(openingRows, u8(col), fromSet);
    for (const char* col : {"q", "c", "v"})
        mv << when(after, u8(col), true);
    // Movement rows add nothing to bn or forced.
    mv << u8("0") << u8("0");
    const QString names[] = {u8("oq"), u8("oc"), u8("ov"), u8("cq"), u8("cc"), u8("cv"), u8("bn"), u8("forced")};
    QStringList bNamed, sums;
    // forced is taken with max so that one master row from all is enough. The other figures are
    // summed, and COALESCE turns an all-NULL sum into 0.
    for (int i = 0; i < 8; ++i) {
        bNamed << b[i] + QStringLiteral(" as ") + names[i];
        sums << (i == 7 ? QStringLiteral("max(%1) as %1") : QStringLiteral("COALESCE(sum(%1),0) as %1")).arg(names[i]);
    }
    // A good named by code: its lines are found by code rather than by date.
    const QString byGood = code.isEmpty()
        ? QString()
        : u8(" and d.F_GoodCode in (select F_GoodCode from StockBalance where F_GoodCode like :code ")
            + LikePattern::escapeClause() + QLatin1Char(' ')
            + ReportSql::prefixRange(c, QStringLiteral("F_GoodCode"), QStringLiteral("code"), code, p)
            + QLatin1Char(')');
    // The union of balance rows, movement rows (restricted by the document window and the code
    // lookup) and, with all, master rows, all keyed by good code.
    QString rows = u8("select F_GoodCode as gc,") + bNamed.join(QLatin1Char(','))
        + u8(" from StockBalance where (1=1) ") + goodsOf("F_GoodCode", "F_GoodName", "F_Type")
        + depotOf(QStringLiteral("F_Depot")) + u8(" union all select gc,") + mv.join(QLatin1Char(',')) + u8(" from (")
        + StockBalance::movementSql(documents + byGood) + u8(") mv where (1=1) ") + goodsOf("gc", "gn", "ty")
        + depotOf(QStringLiteral("dp"));
    // With all, each matching master good gets a zero row with forced 1, so it passes the filter
    // below and gets a closing row.
    if (f.all)
        rows += QStringLiteral(" union all select g.F_Code,0,0,0,0,0,0,0,1 from t_goods as g where (1=1) ")
            + masterGoods;
    // Whether a line of the good counts before the day given (a bound parameter).
    auto anyLine = [&](const char* before) {
        // True when the good has a line dated before the given bound, either as an ordinary line
        // in a matching depot or as a flag 10 line whose client depot matches.
        return u8("exists (select 1 from DepotD as d join DepotM as m on d.F_Code = m.F_Code where d.F_GoodCode = "
                  "b.gc and m.F_MakeDate < ")
            + u8(before) + u8(" and (((1=1) ") + lineGoods + depotOf(abc.depot) + u8(") or (m.F_Flag = 10 ") + lineGoods
            + depotOf(QStringLiteral("m.F_Client")) + u8(")))");
    };
    // Figures within these tolerances count as zero: 1e-9 for quantity and 1e-6 for cost and
    // value.
    const QString nonZero = u8("(abs(%1) > 1e-9 or abs(%2) > 1e-6 or abs(%3) > 1e-6)");
    const QString closingKnown = u8("b.forced = 1 or b.bn > 0 or ") + nonZero.arg(u8("b.cq"), u8("b.cc"), u8("b.cv"));
    // hc is 1 when the closing is known or a line precedes closeBefore. A good is kept when its
    // closing is known, its opening is non-zero, or a line precedes scanBefore. For example, a
    // good with all-zero figures but a line before the period still gets opening and separator
    // rows.
    const QString grouped = u8("select b.gc,b.oq,b.oc,b.ov,b.cq,b.cc,b.cv,case when ") + closingKnown
        + u8(" then 1 when ") + anyLine(":closeBefore") + u8(" then 1 else 0 end as hc from (select gc,")
        + sums.join(QLatin1Char(',')) + u8(" from (") + rows + u8(") x group by gc) b where ") + closingKnown
        + u8(" or ") + nonZero.arg(u8("b.oq"), u8("b.oc"), u8("b.ov")) + u8(" or ") + anyLine(":scanBefore");

    // Document rows of the period: lines of one document with the same good, price,
    // counterpart and user-defined fields are one row.
    const QStringList uf = ReportSql::userFieldNames();
    // The user fields qualified with the line alias, in the same order as uf.
    const QString ufd = QStringLiteral("d.") + uf.join(QStringLiteral(",d."));
    // For documents of flag 12 or 13, the header depot is the counterpart unless the line flag is
    // 1; otherwise the header client is. NULL flags count as 0.
    const QString counterpart = u8("(case when COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_flag,0) in (12,13) then "
                                   "m.F_Depot else m.F_Client end)");
    const QString docs = QStringLiteral("select d.F_GoodCode as gc,d.F_Code as code,m.F_MakeDate as md,m.F_Flag as "
                                        "kind,")
        + abc.signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(" as q,d.F_Price as pr,")
        + abc.signedColumn(QStringLiteral("d.F_totalPrice")) + QStringLiteral(" as t,") + counterpart
        + QStringLiteral(" as cl,d.F_Address as ad,m.F_Date as dt,") + ufd
        + QStringLiteral(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where ") + period + byGood
        + lineGoods + depotOf(abc.depot)
        + QStringLiteral(" union all select d.F_GoodCode,d.F_Code,m.F_MakeDate,m.F_Flag,")
        + cd.signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(",d.F_Price,")
        + cd.signedColumn(QStringLiteral("d.F_totalPrice")) + QStringLiteral(",m.F_Depot,d.F_Address,m.F_Date,") + ufd
        + QStringLiteral(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag = 10 and ") + period
        + byGood + lineGoods + depotOf(QStringLiteral("m.F_Client"));

    // Balance rows fill the eleven user fields as five empty texts, three zeros and three NULLs,
    // the same text, number and date split the reading loop applies.
    QStringList empties;
    for (int i = 0; i < 11; ++i)
        empties << (i < 5 ? u8("''") : (i < 8 ? u8("0") : u8("null"))) + QStringLiteral(" as ") + uf[i];
    // Three rows per good; the join condition drops the closing kind when hc is 0.
    const QString kinds = u8("(select -100 as t union all select 100 union all select 101)");
    // Balance rows carry an empty code and fixed dates; document rows sum quantity and amount per
    // merged group. The left join keeps goods missing from t_goods, with NULL master columns.
    // Sorting by date places the balance rows where their fixed dates fall among the document
    // dates.
    const QString sql = QStringLiteral("select r.gc,r.md,r.code,r.kind,r.q,r.pr,r.t,r.cl,r.ad,r.dt,r.")
        + uf.join(QStringLiteral(",r."))
        + QStringLiteral(",g.F_Code,g.F_EnterPrice,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit from (select "
                         "b.gc,case k.t when -100 then ")
        + ReportSql::dateConstant(c, ReportSql::firstDay()) + QStringLiteral(" when 100 then ")
        + ReportSql::dateConstant(c, ReportSql::lastDay()) + QStringLiteral(" else ")
        + ReportSql::dateConstant(c, QDate(3001, 8, 14))
        + QStringLiteral(
            " end as md,'' as code,k.t as kind,case k.t when -100 then b.oq when 100 then b.cq else 0 end "
            "as q,case k.t when -100 then b.oc when 100 then b.cc else 0 end as pr,case k.t when -100 then "
            "b.ov when 100 then b.cv else 0 end as t,'' as cl,'' as ad,null as dt,")
        + empties.join(QLatin1Char(',')) + QStringLiteral(" from (") + grouped + QStringLiteral(") b join ") + kinds
        + QStringLiteral(" k on (k.t <> 100 or b.hc = 1) union all select gc,md,code,kind,sum(q),pr,sum(t),cl,ad,dt,")
        + uf.join(QLatin1Char(',')) + QStringLiteral(" from (") + docs
        + QStringLiteral(") y group by gc,code,md,kind,pr,cl,ad,dt,") + uf.join(QLatin1Char(','))
        + QStringLiteral(
            ") r left join t_goods as g on r.gc = g.F_Code order by r.gc,r.md,r.code,r.kind,r.pr,r.cl,r.ad,"
            "r.dt,r.")
        + uf.join(QStringLiteral(",r."));

    QSqlQuery q(c.db());
    // On failure, error is filled by open and no rows are read.
    if (!ReportSql::open(q, sql, p, error))
        return false;
    const int mode = options.costingMode;
    // A NULL double, shown when the reference price is missing.
    const QVariant noNumber(QMetaType(QMetaType::Double));
    ReportSql::DateReader dates;
    while (q.next()) {
        // A NULL kind makes the row untyped, and its kind column becomes a NULL integer.
        const int kind = q.value(3).isNull() ? 0 : q.value(3).toInt();
        const bool typed = !q.value(3).isNull();
        QVariant amount = ReportSql::number(q.value(4)), price = ReportSql::number(q.value(5)),
                 total = ReportSql::number(q.value(6));
        QVariant date = dates(q.value(9));
        QVariantList user;
        // The user values are split the same way: text kept as is, then numbers, then dates.
        for (int i = 0; i < 11; ++i)
            user << (i < 5 ? q.value(10 + i) : (i < 8 ? ReportSql::number(q.value(10 + i)) : dates(q.value(10 + i))));
        ReportResult::Mark mark = ReportResult::Plain;
        if (typed && (kind == -100 || kind == 100 || kind == 101)) {
            // Balance and separator rows carry fixed dates where documents have theirs.
            const QDate stamp = kind == -100 ? ReportSql::firstDay() : ReportSql::lastDay();
            // The separator gets its own fixed date. The user date fields get the stamp, so the
            // separator shares the closing's last day there.
            date = kind == 101 ? QDate(3001, 8, 14) : stamp;
            for (int i = 8; i < 11; ++i)
                user[i] = stamp;
            mark = kind == -100 ? ReportResult::Opening
                                : (kind == 100 ? ReportResult::Closing : ReportResult::Separator);
            // Separator rows keep their zero figures and are not re-valued.
            if (kind != 101) {
                // Until now the price holds the summed cost and the amount the summed line amounts.
                const double qty = amount.toDouble(), cost = price.toDouble(), value = total.toDouble();
                // A zero quantity divides by 1, so the price then equals the summed figure.
                const double divisor = ReportSql::isZero(qty) ? 1.0 : qty;
                // With mode 0, goods found in the master are valued at F_EnterPrice times the
                // quantity. Goods missing from the master keep the summed cost and value.
                if (mode == 0) {
                    if (!q.value(21).isNull()) { // a good of the master: its reference price
                        const QVariant ep = q.value(22);
                        price = ep.isNull() ? noNumber : QVariant(ep.toDouble());
                        total = ep.isNull() ? noNumber : QVariant(ep.toDouble() * qty);
                    }
                } else if (mode == 1) {
                    // Average cost: for example, quantity 4 and summed cost 10 give price 2.5 and
                    // total 10.
                    price = cost / divisor;
                    total = cost;
                } else {
                    // Other modes divide the summed line amounts by the quantity and keep those
                    // amounts as the total.
                    price = value / divisor;
                }
            }
        } else if (typed && (kind == -1 || kind == -2 || kind == -3 || kind == -5 || kind == -6)) {
            // Document kinds -1, -2, -3, -5 and -6 are marked as issues.
            mark = ReportResult::Issue;
        }
        // The code comes from the report row rather than from the master, so goods missing from
        // t_goods still show their code, while their descriptive columns are NULL.
        QVariantList row {q.value(0), q.value(23), q.value(24), q.value(25), q.value(26), q.value(27),
            typed ? QVariant(kind) : QVariant(QMetaType(QMetaType::Int)), dates(q.value(1)), q.value(2), q.value(7),
            amount, price, total, date};
        out.rows << row + user;
        out.marks << mark;
    }
    // The query and session are handed to finish, which completes the result.
    return out.finish(q, session, error);
}
