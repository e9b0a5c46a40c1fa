#include "stockmovementsummary.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reportsql.h"
#include "sqlitereader.h"
#include "stock/stockbalance.h"
#include "stocklinescan.h"
#include "worktables.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {
// The measures of a line (quantity, and the summed cost or line amount the costing
// method values by), each times factor when the condition holds, NULL otherwise.
// The first statement of a union names them m1, m2, ... (next counts on).
QString smsMeasures(const QString& condition, const QString& factor, const QStringList& columns, int* next = nullptr)
{
    QStringList out;
    for (const QString& col : columns) {
        out << QStringLiteral("case when %1 then %2%3 end").arg(condition, factor, col);
        if (next)
            out.last() += QStringLiteral(" as m%1").arg((*next)++);
    }
    return out.join(QLatin1Char(','));
}

// The goods in use with their reference price, by code.
struct SmsGood
{
    bool inUse = false;
    bool priceNull = true;
    double price = 0;
};

// The summary from one pass over the lines of an embedded database; the same
// rows as the statement, without its sort of every line.
bool smsFromScan(Connection& c, const Session& session, int mode, const ReportFilter& f, const QDate& from,
    const QDate& to, ReportResult& out, QString* error)
{
    StockLineScan scan;
    StockLineScan::Setup setup;
    setup.dated = true;
    setup.from = from;
    setup.to = to;
    setup.descriptive = true;
    setup.valueKind = mode == 0 ? 0 : mode;
    if (!scan.run(c, setup, error))
        return false;
    // Goods in use, by the scan's text id of their code.
    std::vector<SmsGood> inUse(size_t(scan.textCount()));
    {
        SqliteReader r(c);
        if (!r.exec(QStringLiteral("select F_Code,F_EnterPrice from t_goods where F_Flag = 0"))) {
            if (error)
                *error = r.errorString();
            return false;
        }
        while (r.next()) {
            if (r.isNull(0))
                continue;
            const QByteArrayView code = r.text(0);
            const int id = scan.idOf(std::string_view(code.data(), size_t(code.size())));
            if (id > 0)
                inUse[size_t(id)] = SmsGood {true, r.isNull(1), r.real(1)};
        }
        if (!r.errorString().isEmpty()) {
            if (error)
                *error = r.errorString();
            return false;
        }
    }
    QSet<QByteArray> permitted;
    for (const QString& d : session.permittedDepots)
        permitted.insert(d.toUtf8());
    const QList<StockLineScan::Group>& groups = scan.groups();
    QList<int> shown;
    for (int i = 0; i < groups.size(); ++i) {
        const StockLineScan::Group& g = groups[i];
        if (!inUse[size_t(g.good)].inUse)
            continue;
        if (session.restricted() && g.depot != 0 && !scan.bytes(g.depot).isEmpty()
            && !permitted.contains(scan.bytes(g.depot)))
            continue;
        if (!f.all && ReportSql::isZero(g.quantity[0]) && ReportSql::isZero(g.quantity[1])
            && ReportSql::isZero(g.quantity[2]) && ReportSql::isZero(g.quantity[3]))
            continue;
        shown << i;
    }
    // Depot, code, name, category, spec, place of origin, unit.
    scan.sortByDepot(shown);
    out.rows.reserve(shown.size());
    out.marks.reserve(shown.size());
    for (int i : shown) {
        const StockLineScan::Group& g = groups[i];
        const SmsGood& good = inUse[size_t(g.good)];
        QVariantList row;
        row.reserve(15);
        row << scan.text(g.depot) << scan.text(g.good) << scan.text(g.text[0]) << scan.text(g.text[1])
            << scan.text(g.text[2]) << scan.text(g.text[3]) << scan.text(g.text[4]);
        for (int k = 0; k < 4; ++k) {
            row << g.quantity[k];
            if (mode == 0)
                row << (good.priceNull ? QVariant(QMetaType(QMetaType::Double))
                                       : QVariant(ReportSql::money(good.price * g.quantity[k])));
            else
                row << ReportSql::money(g.value[k]);
        }
        out.rows << row;
        out.marks << (g.quantity[3] < 0 && !ReportSql::isZero(g.quantity[3]) ? ReportResult::NegativeStock
                                                                             : ReportResult::Plain);
    }
    out.applyPriceRight(session);
    return true;
}
// One row of a statement whose first seven columns are dp,ad,gc,gn,ty,sp,un:
// the keys in the grid's order, then quantity and value of the four groups
// (fixed prices value the quantities at the reference price).
void smsAppend(const QSqlQuery& q, const QVariant& enterPrice, int mode, const double (&qty)[4],
    const double (&amount)[4], ReportResult& out)
{
    QVariantList row {q.value(0), q.value(2), q.value(3), q.value(4), q.value(5), q.value(1), q.value(6)};
    for (int g = 0; g < 4; ++g) {
        row << qty[g];
        if (mode == 0)
            row << (enterPrice.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                        : QVariant(ReportSql::money(enterPrice.toDouble() * qty[g])));
        else
            row << ReportSql::money(amount[g]);
    }
    out.rows << row;
    out.marks << (qty[3] < 0 && !ReportSql::isZero(qty[3]) ? ReportResult::NegativeStock : ReportResult::Plain);
}

// The summary's rows with quantities from the stock balance less the lines of
// the documents dated from the period on (or, without a first day, before it
// and after its last), and of those without a date, which count nowhere here.
bool smsFromBalance(Connection& c, const Session& session, int mode, const ReportFilter& f, const QDate& from,
    const QDate& to, ReportResult& out, QString* error)
{
    SqlParams p;
    const QDate closeBefore = to.addDays(1);
    p.insert(QStringLiteral("openBefore"), Dates::sqlDate(from));
    p.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
    const bool fromSet = f.from.isValid();
    QString documents;
    if (fromSet) {
        p.insert(QStringLiteral("lowBound"), Dates::sqlDate(qMin(from, closeBefore)));
        documents = u8("m.F_MakeDate >= :lowBound or m.F_MakeDate is null");
    } else {
        documents = u8("m.F_MakeDate < :openBefore or m.F_MakeDate >= :closeBefore or m.F_MakeDate is null");
    }
    // Keys in the balance's names and the movement rows' names.
    auto filters = [&](const QString& depot, const QString& code, const QString& name, const QString& type) {
        return ReportSql::like(name, QStringLiteral("name"), f.goodName.trimmed(), ReportSql::Contains, p)
            + ReportSql::like(code, QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
            + ReportSql::category(type, QStringLiteral("cat"), f.category, p)
            + ReportSql::like(depot, QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    };
    // Value columns by costing method: line costs or line amounts (fixed prices
    // value quantities alone; the amounts are read and not used).
    const bool cost = mode == 1;
    const QString bv = cost ? u8("F_CBprice") : u8("F_TotalPrice");
    const QString bi = cost ? u8("F_InCBprice") : u8("F_InTotalPrice");
    const QString bo = cost ? u8("F_OutCBprice") : u8("F_OutTotalPrice");
    const QString mv = cost ? u8("c") : u8("v");
    const QString mi = cost ? u8("ic") : u8("iv");
    const QString mo = cost ? u8("oc") : u8("ov");
    // Balance rows: m1..m8 = opening, receipts, issues, closing (quantity, value).
    QStringList b;
    if (fromSet)
        b << u8("F_BegAmount + F_Amount") << u8("F_BegPrice + ") + bv << u8("0") << u8("0") << u8("0") << u8("0");
    else
        b << u8("F_BegAmount") << u8("F_BegPrice") << u8("F_InAmount") << bi << u8("F_OutAmount") << bo;
    b << u8("F_BegAmount + F_Amount") << u8("F_BegPrice + ") + bv;
    auto when = [](const QString& cond, const QString& col, bool negate) {
        return QStringLiteral("case when %1 then %2%3 else 0 end").arg(cond, negate ? u8("-") : QString(), col);
    };
    const QString after = u8("(md >= :closeBefore or md is null)");
    QStringList m;
    if (fromSet) {
        const QString notBefore = u8("(md >= :openBefore or md is null)");
        const QString period = u8("(md >= :openBefore and md < :closeBefore)");
        m << when(notBefore, u8("q"), true) << when(notBefore, mv, true) << when(period, u8("iq"), false)
          << when(period, mi, false) << when(period, u8("oq"), false) << when(period, mo, false);
    } else {
        const QString before = u8("(md < :openBefore)");
        const QString outside = u8("(md < :openBefore or md >= :closeBefore or md is null)");
        m << when(before, u8("q"), false) << when(before, mv, false) << when(outside, u8("iq"), true)
          << when(outside, mi, true) << when(outside, u8("oq"), true) << when(outside, mo, true);
    }
    m << when(after, u8("q"), true) << when(after, mv, true);
    QStringList bNamed, sums;
    for (int i = 0; i < b.size(); ++i) {
        bNamed << b[i] + QStringLiteral(" as m%1").arg(i + 1);
        sums << QStringLiteral("sum(m%1)").arg(i + 1);
    }
    const QString sql = u8("select s.*, g.F_EnterPrice from (select dp,ad,gc,gn,ty,sp,un,")
        + sums.join(QLatin1Char(','))
        + u8(" from (select F_Depot as dp,F_Address as ad,F_GoodCode as gc,F_GoodName "
             "as gn,F_Type as ty,F_Spec as sp,F_Unit as un,")
        + bNamed.join(QLatin1Char(',')) + u8(" from StockBalance where (1=1) ")
        + filters(u8("F_Depot"), u8("F_GoodCode"), u8("F_GoodName"), u8("F_Type"))
        + u8(" union all select dp,ad,gc,gn,ty,sp,un,") + m.join(QLatin1Char(',')) + u8(" from (")
        + StockBalance::movementSql(documents) + u8(") mv where (1=1) ")
        + filters(u8("dp"), u8("gc"), u8("gn"), u8("ty"))
        + u8(") x group by dp,ad,gc,gn,ty,sp,un) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p)
        + u8("order by s.dp,s.gc,s.gn,s.ty,s.sp,s.ad,s.un");
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    while (q.next()) {
        double qty[4], amount[4];
        for (int g = 0; g < 4; ++g) {
            qty[g] = q.value(7 + 2 * g).toDouble();
            amount[g] = q.value(8 + 2 * g).toDouble();
        }
        if (ReportSql::isZero(qty[0]) && ReportSql::isZero(qty[1]) && ReportSql::isZero(qty[2])
            && ReportSql::isZero(qty[3]))
            continue;
        smsAppend(q, q.value(15), mode, qty, amount, out);
    }
    return out.finish(q, session, error);
}
} // namespace

QList<ReportColumn> StockMovementSummary::columns()
{
    auto text = [](const char* f, const char* caption) {
        return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption));
    };
    auto measure = [](const char* f, const char* upper, bool value) {
        ReportColumn c
            = ReportColumn::make(QString::fromLatin1(f), value ? QStringLiteral("金额") : QStringLiteral("数量"),
                value ? ReportColumn::Amount : ReportColumn::Quantity, value);
        c.upperTitle = QString::fromUtf8(upper);
        c.footerSum = true;
        return c;
    };
    return {text("F_Depot", "仓库名称"), text("F_GoodCode", "货品编号"), text("F_GoodName", "货品名称"),
        text("F_Type", "类型"), text("F_Spec", "规格"), text("F_Address", "产地"), text("F_Unit", "单位"),
        measure("F_Begin", "期初结存", false), measure("F_beginPrice", "期初结存", true),
        measure("F_Enter", "本期入库", false), measure("F_enterPrice", "本期入库", true),
        measure("F_Out", "本期出库", false), measure("F_outPrice", "本期出库", true),
        measure("F_End", "期末结存", false), measure("F_endPrice", "期末结存", true)};
}

bool StockMovementSummary::build(Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns();
    SqlParams p;
    // Opening: before the period; closing: up to its last day, whole. An unticked
    // box stands for a date no document has.
    const QDate from = f.from.isValid() ? f.from : ReportSql::firstDay();
    const QDate to = f.to.isValid() ? f.to : ReportSql::lastDay();
    const QDate closeBefore = to.addDays(1);
    p.insert(QStringLiteral("openBefore"), Dates::sqlDate(from));
    p.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
    p.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(from, closeBefore)));
    // Rows with quantities come from the stock balance. Which rows without any
    // exist depends on lines that add nothing, so those are summed from the lines.
    if (!f.all)
        return smsFromBalance(c, session, options.costingMode, f, from, to, out, error);
    // Without text filters the embedded database sums the lines in one pass.
    if (f.depot.trimmed().isEmpty() && f.goodCode.trimmed().isEmpty() && f.goodName.trimmed().isEmpty()
        && f.category.trimmed().isEmpty() && StockLineScan::available(c))
        return smsFromScan(c, session, options.costingMode, f, from, to, out, error);

    // Name and category are trimmed, goods code and depot used as typed.
    const QString name = f.goodName.trimmed();
    QString goods
        = ReportSql::like(QStringLiteral("d.F_goodname"), QStringLiteral("name"), name, ReportSql::Contains, p)
        + ReportSql::like(QStringLiteral("d.F_goodcode"), QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
        + ReportSql::category(QStringLiteral("d.F_type"), QStringLiteral("cat"), f.category, p);
    const QString opening
        = ReportSql::like(QStringLiteral("g.F_name"), QStringLiteral("name"), name, ReportSql::Contains, p)
        + ReportSql::like(QStringLiteral("g.F_code"), QStringLiteral("code"), f.goodCode, ReportSql::Prefix, p)
        + ReportSql::category(QStringLiteral("g.F_type"), QStringLiteral("cat"), f.category, p)
        + ReportSql::like(QStringLiteral("d.F_Depot"), QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    auto depotOf = [&](const QString& column) {
        return ReportSql::like(column, QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    };

    const WorkTables::ClassSql abc = WorkTables::lineClassesABC();
    const int mode = options.costingMode;
    // Fixed prices value quantities alone; the other methods need the summed line
    // costs or the summed line amounts as well.
    QStringList cols {QStringLiteral("d.F_Amount")};
    if (mode == 1)
        cols << QStringLiteral("d.F_CBprice");
    else if (mode == 2)
        cols << QStringLiteral("d.F_totalPrice");
    const int per = int(cols.size());
    const QString opening1 = u8("m.F_MakeDate < :openBefore");
    const QString closing1 = u8("m.F_MakeDate < :closeBefore");
    const QString period = u8("m.F_MakeDate >= :openBefore and m.F_MakeDate < :closeBefore");
    const QString keys = u8("d.F_Address,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,");
    const QString namedKeys = u8("d.F_Address as ad,d.F_GoodCode as gc,d.F_GoodName as gn,d.F_Type as ty,"
                                 "d.F_Spec as sp,d.F_Unit as un,");
    const QString sign = u8("(case when COALESCE(d.F_flag,0) = 1 then -1 else 1 end) * m.F_OperFlag * ");
    // Every line once: classes A, B and C share a depot with the receipts and issues
    // of the period, so one row carries all four groups. Receipts: stock direction
    // +1 outside assembly components and dismantled goods; issues the mirror image.
    int next = 1; // aliases in column order: each piece is made before the next
    const QString begins = smsMeasures(opening1, sign, cols, &next);
    const QString receipts = smsMeasures(period
            + u8(" and ((COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_OperFlag,0) = 1 and COALESCE(m.F_flag,0) "
                 "<> 12) or (COALESCE(d.F_flag,0) = 1 and COALESCE(m.F_OperFlag,0) = -1))"),
        QString(), cols, &next);
    const QString issues = smsMeasures(period
            + u8(" and ((COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_OperFlag,0) = -1 and "
                 "COALESCE(m.F_flag,0) <> 13) or (COALESCE(d.F_flag,0) = 1 and COALESCE(m.F_OperFlag,0) = 1))"),
        QString(), cols, &next);
    const QString ends = smsMeasures(closing1, sign, cols, &next);
    const QString lines = QStringLiteral("select ") + abc.depot + QStringLiteral(" as dp,") + namedKeys + begins
        + QLatin1Char(',') + receipts + QLatin1Char(',') + issues + QLatin1Char(',') + ends
        + u8(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_MakeDate < :scanBefore ") + goods
        + depotOf(abc.depot);
    // The sending side of transfers, and the receipts and issues that an assembly or
    // dismantling with the other stock direction books on its header depot.
    const QString odd = u8("(COALESCE(d.F_flag,0) <> 1 and ((m.F_Flag = 12 and COALESCE(m.F_OperFlag,0) = 1) or "
                           "(m.F_Flag = 13 and COALESCE(m.F_OperFlag,0) = -1)))");
    const QString otherDepot = u8("(case when m.F_Flag = 10 then m.F_Client else m.F_Depot end)");
    const QString others = QStringLiteral("select ") + otherDepot + QStringLiteral(" as dp,") + keys
        + smsMeasures(QStringLiteral("m.F_Flag = 10 and ") + opening1, QStringLiteral("-"), cols) + QLatin1Char(',')
        + smsMeasures(QStringLiteral("m.F_Flag <> 10 and COALESCE(m.F_OperFlag,0) = 1 and ") + period, QString(), cols)
        + QLatin1Char(',')
        + smsMeasures(QStringLiteral("(m.F_Flag = 10 or COALESCE(m.F_OperFlag,0) = -1) and ") + period, QString(), cols)
        + QLatin1Char(',') + smsMeasures(QStringLiteral("m.F_Flag = 10 and ") + closing1, QStringLiteral("-"), cols)
        + u8(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag in (10,12,13) and "
             "m.F_MakeDate < :scanBefore and (m.F_Flag = 10 or (")
        + odd + QStringLiteral(" and ") + period + QStringLiteral(")) ") + goods + depotOf(otherDepot);
    // Opening stock: its amount serves as both cost and value.
    const QString stockMeasures = per == 1 ? u8("d.F_Amount") : u8("d.F_Amount,d.F_totalPrice");
    const QString none = per == 1 ? u8("null") : u8("null,null");
    const QString stock = u8("select d.F_Depot,g.F_address,g.F_Code,g.F_Name,g.F_Type,g.F_Spec,g.F_Unit,")
        + stockMeasures + QLatin1Char(',') + none + QLatin1Char(',') + none + QLatin1Char(',') + stockMeasures
        + u8(" from t_begDept as d left join t_goods as g on d.F_GoodCode = g.F_Code where (1=1) ") + opening;
    QStringList sums;
    for (int i = 1; i < next; ++i)
        sums << QStringLiteral("sum(m%1)").arg(i);
    const QString sql = u8("select s.*, g.F_EnterPrice from (select dp,ad,gc,gn,ty,sp,un,")
        + sums.join(QLatin1Char(',')) + u8(" from (") + lines + u8(" union all ") + others + u8(" union all ") + stock
        + u8(") x group by dp,ad,gc,gn,ty,sp,un) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p)
        + u8("order by s.dp,s.gc,s.gn,s.ty,s.sp,s.ad,s.un");

    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    const int enterPriceAt = 7 + 4 * per;
    while (q.next()) {
        double qty[4], amount[4];
        for (int g = 0; g < 4; ++g) {
            qty[g] = q.value(7 + per * g).toDouble();
            amount[g] = per > 1 ? q.value(8 + per * g).toDouble() : 0.0;
        }
        if (!f.all && ReportSql::isZero(qty[0]) && ReportSql::isZero(qty[1]) && ReportSql::isZero(qty[2])
            && ReportSql::isZero(qty[3]))
            continue;
        smsAppend(q, q.value(enterPriceAt), mode, qty, amount, out);
    }
    return out.finish(q, session, error);
}
