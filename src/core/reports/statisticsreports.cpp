/*
 * Builds the result grids of the statistics windows. columns() derives the column list from a
 * StatisticsWindow and the filter. build() resets the result, stores those columns and runs the
 * one builder that matches the window's pattern. Each builder makes one select from shared pieces:
 * the joined line and header source, the depot permission, the date range and one condition per
 * filled box, all with values bound in a single SqlParams. Rows are read by position, either
 * through statRead, which converts field i by out.columns[i].kind and marks each row, or by a
 * builder's own loop. So each select's field order must match the column list.
 */
#include "statisticsreports.h"

#include "app/session.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reportsql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {
using StatW = StatisticsWindow;

ReportColumn statCol(
    const char* field, const QString& caption, ReportColumn::Kind kind = ReportColumn::Text, bool value = false)
{
    // The field name goes through u8 and value is passed on to ReportColumn::make unchanged.
    return ReportColumn::make(u8(field), caption, kind, value);
}

ReportColumn statCol(
    const char* field, const char* caption, ReportColumn::Kind kind = ReportColumn::Text, bool value = false)
{
    return statCol(field, QString::fromUtf8(caption), kind, value);
}

ReportColumn statSummed(ReportColumn c)
{
    c.footerSum = true;
    return c;
}

ReportColumn statHidden(ReportColumn c)
{
    c.shown = false;
    return c;
}

ReportColumn statKey(const char* field, const QString& caption)
{
    ReportColumn c = statCol(field, caption);
    // The grouping column's footer shows the total label instead of a sum.
    c.footerText = QStringLiteral("合    计");
    return c;
}

// The goods columns of the summaries, under the field names of their selects.
QList<ReportColumn> statGoods(
    const char* code, const char* name, const char* type, const char* spec, const char* address, const char* unit)
{
    return {statCol(code, "货品编码"), statCol(name, "货品名称"), statCol(type, "类型"), statCol(spec, "规格"),
        statCol(address, "产地"), statCol(unit, "单位")};
}

QString statText(const ReportFilter& f, StatW::Field field)
{
    // Trimming makes a box holding only spaces count as blank. A field outside the switch gives an
    // empty string and so adds no condition.
    switch (field) {
    case StatW::Field::Client:
        return f.client.trimmed();
    case StatW::Field::Depot:
        return f.depot.trimmed();
    case StatW::Field::OutDepot:
        return f.outDepot.trimmed();
    case StatW::Field::OldCode:
        return f.oldCode.trimmed();
    case StatW::Field::Employee:
        return f.employee.trimmed();
    case StatW::Field::GoodCode:
        return f.goodCode.trimmed();
    case StatW::Field::GoodName:
        return f.goodName.trimmed();
    case StatW::Field::Category:
        return f.category.trimmed();
    case StatW::Field::GoodCode1:
        return f.goodCode1.trimmed();
    case StatW::Field::GoodName1:
        return f.goodName1.trimmed();
    case StatW::Field::Category1:
        return f.category1.trimmed();
    }
    return QString();
}

// One box's condition on column, its text bound under name; empty for a blank box.
QString statCondition(
    const StatW::Box& box, const QString& column, const QString& name, const ReportFilter& f, SqlParams& p)
{
    const QString text = statText(f, box.field);
    if (text.isEmpty())
        return QString();
    switch (box.form) {
    case StatW::Form::Exact:
        p.insert(name, text);
        // COALESCE lets a NULL column compare as ''. Empty text never reaches this point, so a
        // blank box never matches NULLs. The other forms bind their own values under name inside
        // ReportSql.
        return QStringLiteral("and COALESCE(%1,'') = :%2 ").arg(column, name);
    case StatW::Form::Prefix:
        return ReportSql::like(column, name, text, ReportSql::Prefix, p);
    case StatW::Form::Contains:
        return ReportSql::like(column, name, text, ReportSql::Contains, p);
    case StatW::Form::Category:
        return ReportSql::category(column, name, text, p);
    }
    return QString();
}

QString statBoxName(const StatW::Box& box, const char* prefix)
{
    // Names come from the prefix and the field's number; for example, prefix "box" and field
    // number 3 give "box3". This keeps the parameters of different fields apart.
    return u8(prefix) + QString::number(int(box.field));
}

// The period on the document date; the last day counts whole.
QString statDates(const QString& column, const ReportFilter& f, SqlParams& p)
{
    QString out;
    if (f.from.isValid()) {
        p.insert(QStringLiteral("dateFrom"), Dates::sqlDate(f.from));
        out += QStringLiteral("and %1 >= :dateFrom ").arg(column);
    }
    if (f.to.isValid()) {
        // The bound is the day after the last one, compared with <. A document stamped on the last
        // day at 18:00, such as 31 March, is still below 1 April and counts.
        p.insert(QStringLiteral("dateAfter"), Dates::sqlDate(f.to.addDays(1)));
        out += QStringLiteral("and %1 < :dateAfter ").arg(column);
    }
    return out;
}

// Dates, the operator's depots where the window has them, and every box on its own column.
QString statClause(const StatW& w, const ReportFilter& f, const Session& session, SqlParams& p)
{
    // The permission condition always uses m.F_Depot, whatever the date column. Windows with
    // restricted false leave it out.
    QString out = w.restricted ? ReportSql::permittedDepot(QStringLiteral("m.F_Depot"), session, p) : QString();
    out += statDates(w.dateColumn, f, p);
    for (const StatW::Box& box : w.boxes)
        out += statCondition(box, box.column, statBoxName(box, "box"), f, p);
    return out;
}

QString statKinds(const QList<int>& kinds)
{
    QStringList k;
    for (int kind : kinds)
        k << QString::number(kind);
    // For example, {1, -1} gives "1,-1" for an in (...) list.
    return k.join(QLatin1Char(','));
}

// A value of a result as the column's kind wants it.
QVariant statValue(const QVariant& v, ReportColumn::Kind kind, ReportSql::DateReader& dates)
{
    switch (kind) {
    case ReportColumn::Amount:
        // Only non-NULL amounts are rounded through ReportSql::money. A NULL amount goes through
        // ReportSql::number like the other numeric kinds.
        return v.isNull() ? ReportSql::number(v) : QVariant(ReportSql::money(v.toDouble()));
    case ReportColumn::Quantity:
    case ReportColumn::Price:
    case ReportColumn::Number:
        return ReportSql::number(v);
    case ReportColumn::Date:
        return dates(v);
    case ReportColumn::DocumentKind:
        // A NULL kind stays null but keeps an Int type. Any other value is converted to int.
        return v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt());
    case ReportColumn::Text:
        break;
    }
    return v;
}

// Halves go to the even neighbour, as the grids round.
double statRounded(const QVariant& v)
{
    // std::nearbyint uses the default round-to-nearest-even mode. So 0.5 gives 0, 1.5 gives 2, 2.5
    // gives 2 and -0.5 gives -0.
    return std::nearbyint(v.toDouble());
}

ReportResult::Mark statRed(bool red)
{
    return red ? ReportResult::Issue : ReportResult::Plain;
}

using StatMark = ReportResult::Mark (*)(const ReportResult& out, const QVariantList& row);

// Runs sql and reads a row per record, column i from value i, marked by mark.
bool statRead(Connection& c, const QString& sql, const SqlParams& p, const Session& session, StatMark mark,
    ReportResult& out, QString* error)
{
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    ReportSql::DateReader dates;
    // n comes from the column list, so the select must return at least that many fields in the
    // same order.
    const int n = int(out.columns.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << statValue(q.value(i), out.columns[i].kind, dates);
        // Each mark is taken from the converted row before the row is moved, keeping marks and
        // rows the same length.
        out.marks << mark(out, row);
        out.rows << std::move(row);
    }
    return out.finish(q, session, error);
}

ReportResult::Mark statNetAtMostZero(const ReportResult& out, const QVariantList& row)
{
    // Net quantities of -0.4 and 0.5 both round to zero and are red. A net of 0.6 rounds to 1 and
    // stays plain.
    return statRed(statRounded(row.value(out.columnOf(QStringLiteral("F_end")))) <= 0);
}

ReportResult::Mark statAmountBelowZero(const ReportResult& out, const QVariantList& row)
{
    const QVariant v = row.value(out.columnOf(QStringLiteral("F_Amount")));
    // A NULL quantity is never red. A value of -0.5 rounds to -0, which is not below zero; -0.6
    // rounds to -1, which is.
    return statRed(!v.isNull() && statRounded(v) < 0);
}

ReportResult::Mark statDismantling(const ReportResult& out, const QVariantList& row)
{
    // 13 is the kind that the assembly windows' choices give to dismantling.
    return statRed(row.value(out.columnOf(QStringLiteral("F_flag0"))).toInt() == 13);
}

ReportResult::Mark statPlain(const ReportResult&, const QVariantList&)
{
    return ReportResult::Plain;
}

const QString kStatSource = QStringLiteral("from DepotD as d join DepotM as m on d.F_Code = m.F_Code ");
const QString kStatGoods = QStringLiteral("d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Address,d.F_Unit");

bool statBuildPaired(
    const StatW& w, Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    SqlParams p;
    // choice() falls back to the first grouping for an index out of range and returns null only
    // when there are no choices. Each paired window is given four.
    const QString group = w.choice(f.group)->expression;
    // Kinds are never 0, so a header without one matches none; the plain column keeps its index usable.
    const QString kind = u8("m.F_Flag");
    // kinds[0] is the main kind and kinds[1] the counter kind; purchase, for example, uses 1 and
    // -1.
    const QString main = QString::number(w.kinds[0]), counter = QString::number(w.kinds[1]);
    auto sumOf = [&](const QString& kindValue, const char* column) {
        // For example, sumOf("1", "d.F_Amount") gives sum(case when m.F_Flag = 1 then
        // COALESCE(d.F_Amount,0) else 0 end). NULL quantities count as zero, so a group with no
        // line of that kind sums to 0, not NULL.
        return QStringLiteral("sum(case when %1 = %2 then COALESCE(%3,0) else 0 end)").arg(kind, kindValue, u8(column));
    };
    auto netOf = [&](const char* column) {
        // Main-kind lines add and all others subtract. The where clause admits only the two kinds,
        // so the others are the counter kind. For example, 10 received and 3 returned give a net
        // of 7.
        return QStringLiteral("sum(case when %1 = %2 then COALESCE(%3,0) else -COALESCE(%3,0) end)")
            .arg(kind, main, u8(column));
    };
    // Both kinds in one pass: each line adds to its own kind's columns and to the net.
    const QString sql = QStringLiteral("select ") + group + QStringLiteral(" as F_depot,") + kStatGoods
        + QLatin1Char(',') + sumOf(main, "d.F_Amount") + QLatin1Char(',') + sumOf(main, "d.F_TotalPrice")
        + QLatin1Char(',') + sumOf(counter, "d.F_Amount") + QLatin1Char(',') + sumOf(counter, "d.F_TotalPrice")
        + QLatin1Char(',') + netOf("d.F_Amount") + QLatin1Char(',') + netOf("d.F_TotalPrice") + QLatin1Char(' ')
        + kStatSource + QStringLiteral("where ") + kind + QStringLiteral(" in (") + main + QLatin1Char(',') + counter
        + QStringLiteral(") ") + statClause(w, f, session, p) + QStringLiteral("group by ") + group + QLatin1Char(',')
        + kStatGoods + QStringLiteral(" order by 2,1,3,4,5,6,7");
    // The select yields the grouping value as F_depot, six goods fields and six sums, which
    // matches the 13 paired columns in order. Rows are sorted by goods code (field 2), then
    // grouping value, then the remaining goods fields.
    return statRead(c, sql, p, session, &statNetAtMostZero, out, error);
}

bool statBuildSingle(
    const StatW& w, Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    SqlParams p;
    // Only the first kind is used. Single windows are each given exactly one.
    const QString where = QStringLiteral("where m.F_Flag = ") + QString::number(w.kinds[0]) + QLatin1Char(' ')
        + statClause(w, f, session, p);
    // Only the stocktaking window is built with no choices, which sends it down this path.
    if (w.choices.isEmpty()) {
        // Stocktaking: unsigned book, counted and difference quantities.
        const QString keys = QStringLiteral("m.F_Depot,m.F_OldCode,m.F_EmpName,") + kStatGoods;
        const QString sql = QStringLiteral("select ") + keys
            + QStringLiteral(",sum(d.F_curAmount),sum(d.F_SJamount),sum(d.F_Amount),d.F_Price,sum(d.F_TotalPrice) ")
            + kStatSource + where + QStringLiteral("group by ") + keys
            + QStringLiteral(",d.F_Price order by 4,1,2,3,5,6,7,8,9,13");
        return statRead(c, sql, p, session, &statAmountBelowZero, out, error);
    }
    const QString group = w.choice(f.group)->expression;
    // Fields: 0 is the grouping value, 1 to 6 the goods, 7 the signed quantity, 8 the signed
    // amount, and 9 the signed sum of quantity × price.
    const QString sql = QStringLiteral("select ") + group + QStringLiteral(" as F_client,") + kStatGoods
        + QStringLiteral(",sum(d.F_Amount * m.F_OperFlag),sum(d.F_TotalPrice * m.F_OperFlag),sum(d.F_Amount * "
                         "d.F_Price * m.F_OperFlag) ")
        + kStatSource + where + QStringLiteral("group by ") + group + QLatin1Char(',') + kStatGoods
        + QStringLiteral(" order by 2,1,3,4,5,6,7");
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    ReportSql::DateReader dates;
    while (q.next()) {
        QVariantList row;
        // The key and goods fields are stored as read, without conversion by kind.
        for (int i = 0; i < 7; ++i)
            row << q.value(i);
        // Dividing field 9 by the signed quantity gives the weighted price. For example, 10 at
        // 2.00 and 30 at 3.00 give (20 + 90) / 40 = 2.75.
        const QVariant amount = ReportSql::number(q.value(7)), weighted = ReportSql::number(q.value(9));
        row << amount;
        // The quantity-weighted average price, divided here in floating point: the
        // engine may hold whole sums as integers and divide them as such.
        if (amount.isNull() || weighted.isNull()) {
            row << QVariant(QMetaType(QMetaType::Double));
        } else {
            const double a = amount.toDouble();
            // When ReportSql::isZero treats the total quantity as zero, the division is by 1, so
            // the weighted sum itself is shown. For example, +5 at 2 and -5 at 3 give -5.
            row << weighted.toDouble() / (ReportSql::isZero(a) ? 1.0 : a);
        }
        // Field 8, the signed amount, fills the amount column after the price.
        row << statValue(q.value(8), ReportColumn::Amount, dates);
        out.rows << row;
        out.marks << ReportResult::Plain;
    }
    return out.finish(q, session, error);
}

QString statSigned(StatW::Sign sign, const char* column)
{
    switch (sign) {
    case StatW::Sign::ByDirection:
        // ByDirection multiplies by the header's stock direction, AgainstDirection by its
        // negation, and AsStored leaves the column as it is.
        return QStringLiteral("%1 * m.F_OperFlag").arg(u8(column));
    case StatW::Sign::AgainstDirection:
        return QStringLiteral("%1 * -m.F_OperFlag").arg(u8(column));
    case StatW::Sign::AsStored:
        break;
    }
    return u8(column);
}

bool statBuildDetail(
    const StatW& w, Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    SqlParams p;
    // Field order follows columns() for the Detail pattern. The client field appears only with a
    // client title and cost only with lineCost. Then come the user fields, the kind, the two count
    // fields, and finally F_ID.
    QString sql = QStringLiteral("select d.F_Code,m.F_MakeDate,");
    if (!w.clientTitle.isEmpty())
        sql += QStringLiteral("m.F_Client,");
    sql += QStringLiteral("m.F_OldCode,m.F_Depot,m.F_EmpName,d.F_GoodCode,d.F_GoodName,d.F_Type,d.F_Spec,d.F_Unit,"
                          "d.F_Address,d.F_Price,")
        + statSigned(w.sign, "d.F_Amount") + QLatin1Char(',');
    if (w.lineCost)
        sql += statSigned(w.sign, "d.F_CBprice") + QLatin1Char(',');
    // For example, user fields X and Y extend the list with ",d.F_Mem,d.X,d.Y".
    sql += statSigned(w.sign, "d.F_TotalPrice") + QStringLiteral(",d.F_Mem,d.")
        + ReportSql::userFieldNames().join(QStringLiteral(",d."));
    if (w.kindColumn)
        sql += QStringLiteral(",m.F_Flag");
    if (w.countColumns)
        sql += QStringLiteral(",d.F_curAmount,d.F_SJamount");
    // Rows come out in document order and, within a document, in line-id order.
    sql += QStringLiteral(",d.F_ID ") + kStatSource + QStringLiteral("where m.F_Flag in (") + statKinds(w.kinds)
        + QStringLiteral(") ") + statClause(w, f, session, p) + QStringLiteral("order by d.F_Code,d.F_ID");
    return statRead(c, sql, p, session, &statAmountBelowZero, out, error);
}

// The kind choice of the assembly windows.
QString statAssemblyKind(const StatW& w, const ReportFilter& f, const QString& column)
{
    // The first choice, for all documents, has kind 0 and adds nothing. Choosing 12 or 13 limits
    // the rows to that kind, with NULL read as 0.
    const int kind = w.choice(f.group)->kind;
    return kind ? QStringLiteral("and COALESCE(%1,0) = %2 ").arg(column).arg(kind) : QString();
}

bool statBuildAssembly(
    const StatW& w, Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    SqlParams p;
    if (w.assemblyDetail) {
        QString sql = QStringLiteral(
            "select F_code,F_depot,F_outDepot,F_makeDate,F_goodcode1,F_goodname1,F_type1,F_spec1,F_unit1,F_amount1,"
            "F_price1,F_totalprice1,F_goodcode,F_goodname,F_type,F_spec,F_unit,F_price,F_totalprice,F_amount,F_mem,"
            "F_flag0 from chaixiezuzhuang where (1=1) ");
        // "(1=1)" gives the following conditions, each of which starts with "and", a where clause
        // to attach to. Rows sort by date (field 4), document, and component code (field 13)
        // before the rest.
        sql += statClause(w, f, session, p) + statAssemblyKind(w, f, QStringLiteral("F_flag0"))
            + QStringLiteral("order by 4,1,13,2,3,5,6,7,8,9,10,11,12,14,15,16,17,18,19,20,21");
        return statRead(c, sql, p, session, &statDismantling, out, error);
    }
    // Product lines carry line flag 1; assemblies take the product into stock
    // against their stock direction, components go with it.
    const bool productPage = f.page != 1;
    const StatW::Side shown = productPage ? StatW::Side::Product : StatW::Side::Component;
    const QString sign = productPage ? QStringLiteral(" * -m.F_OperFlag") : QStringLiteral(" * m.F_OperFlag");
    const QString lines = productPage ? QStringLiteral("= 1") : QStringLiteral("<> 1");
    const QString otherLines = productPage ? QStringLiteral("<> 1") : QStringLiteral("= 1");
    QString same, other;
    same += statDates(w.dateColumn, f, p);
    for (const StatW::Box& box : w.boxes) {
        // Boxes marked Any or for the shown page filter the lines that are summed directly.
        if (box.side == StatW::Side::Any || box.side == shown) {
            same += statCondition(box, box.column, statBoxName(box, "box"), f, p);
        } else {
            // A box of the hidden page asks for a matching line on the other side.
            QString column = box.column;
            // Replacing "d." with "x." points the column at the subquery's line alias; for
            // example, d.F_GoodCode becomes x.F_GoodCode.
            column.replace(QStringLiteral("d."), QStringLiteral("x."));
            // The "other" prefix keeps these parameters apart from a box on the same field bound
            // under "box".
            other += statCondition(box, column, statBoxName(box, "other"), f, p);
        }
    }
    if (!other.isEmpty())
        same += QStringLiteral("and exists (select 1 from DepotD as x where x.F_Code = m.F_Code and "
                               "COALESCE(x.F_flag,0) ")
            + otherLines + QLatin1Char(' ') + other + QStringLiteral(") ");
    // The fields are six goods columns, then quantity, price, amount and cost, matching the ten
    // assembly columns. Price is a grouping key, and the sort ends with it (field 8).
    const QString sql = QStringLiteral("select ") + kStatGoods + QStringLiteral(",sum(d.F_Amount") + sign
        + QStringLiteral("),d.F_Price,sum(d.F_TotalPrice") + sign + QStringLiteral("),sum(d.F_CBprice") + sign
        + QStringLiteral(") ") + kStatSource + QStringLiteral("where m.F_Flag in (12,13) and COALESCE(d.F_flag,0) ")
        + lines + QLatin1Char(' ') + same + statAssemblyKind(w, f, QStringLiteral("m.F_Flag"))
        + QStringLiteral("group by ") + kStatGoods + QStringLiteral(",d.F_Price order by 1,2,3,4,5,6,8");
    return statRead(c, sql, p, session, &statPlain, out, error);
}
} // namespace

QList<ReportColumn> StatisticsReports::columns(const StatW& w, const ReportFilter& f, const Session& session)
{
    using K = ReportColumn;
    switch (w.pattern) {
    case StatW::Pattern::Paired: {
        // The key caption comes from the chosen grouping. Measure titles come from the window, and
        // value(i) gives an empty caption when a title is missing.
        QList<ReportColumn> out {statKey("F_depot", w.choice(f.group)->caption)};
        out += statGoods("F_goodcode", "F_goodname", "F_type", "F_spec", "F_address", "F_unit");
        const char* fields[] = {"F_enter", "F_enterPrice", "F_out", "F_outPrice", "F_end", "F_endPrice"};
        for (int i = 0; i < 6; ++i) {
            // Odd positions are amounts and even ones quantities. For example, i = 0 gives
            // quantity F_enter and i = 1 gives amount F_enterPrice. All six are summed in the
            // footer.
            const bool amount = i % 2 == 1;
            out << statSummed(statCol(fields[i], w.measureTitles.value(i), amount ? K::Amount : K::Quantity, amount));
        }
        return out;
    }
    case StatW::Pattern::Single: {
        if (w.choices.isEmpty())
            return QList<ReportColumn> {
                       statCol("F_depot", "盘点仓库"), statCol("F_oldcode", "原始单号"), statCol("F_empName", "经手人")}
            + statGoods("F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Address", "F_Unit")
                + QList<ReportColumn> {statCol("F_curAmount", "当前库存量", K::Quantity),
                    statCol("F_sjAmount", "实际库存量", K::Quantity),
                    statSummed(statCol("F_Amount", "数量", K::Quantity)), statCol("F_Price", "单价", K::Price, true),
                    statSummed(statCol("F_totalPrice", "金额", K::Amount, true))};
        // These ten columns line up with the ten values that statBuildSingle appends per row, with
        // the price caption taken from the window's first measure title.
        return QList<ReportColumn> {statKey("F_client", w.choice(f.group)->caption)}
        + statGoods("F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Address", "F_Unit")
            + QList<ReportColumn> {statSummed(statCol("F_Amount", "数量", K::Quantity)),
                statCol("F_Price", w.measureTitles.value(0), K::Price, true),
                statSummed(statCol("F_TotalPrice", "金额", K::Amount, true))};
    }
    case StatW::Pattern::Detail: {
        QList<ReportColumn> out {statCol("F_Code", "单据编号"), statCol("F_makeDate", w.makeDateTitle, K::Date)};
        if (!w.clientTitle.isEmpty())
            out << statCol("F_client", w.clientTitle);
        out << statCol("F_Oldcode", "原始单号") << statCol("F_depot", w.depotTitle) << statCol("F_empName", "经手人")
            << statCol("F_GoodCode", "货品编号") << statCol("F_GoodName", "货品名称") << statCol("F_Type", "类型")
            << statCol("F_Spec", "规格") << statCol("F_Unit", "单位") << statCol("F_address", "产地")
            << statCol("F_Price", "单价", K::Price, true) << statCol("F_Amount", "数量", K::Quantity);
        if (w.lineCost)
            out << statCol("F_cbprice", "成本", K::Amount, true);
        out << statCol("F_totalPrice", "金额", K::Amount, true) << statCol("F_Mem", "备注");
        out += ReportSql::userFieldColumns(session);
        // In the data set for the templates and the column chooser, not shown at first.
        if (w.kindColumn)
            out << statHidden(statCol("m_flag", "单据类型", w.kindLabels ? K::DocumentKind : K::Number));
        if (w.countColumns)
            out << statHidden(statCol("F_curAmount", "当前库存量", K::Quantity))
                << statHidden(statCol("F_sjAmount", "实际库存量", K::Quantity));
        // F_ID is always last and hidden, matching the select's final field.
        out << statHidden(statCol("F_ID", "序号", K::Number));
        return out;
    }
    case StatW::Pattern::Assembly:
        break;
    }
    if (w.assemblyDetail)
        return {statCol("F_code", "单据编号"), statCol("F_depot", "成品仓库"), statCol("F_outDepot", "物料仓库"),
            statCol("F_makeDate", "制单日期", K::Date), statCol("F_goodcode1", "成品编号"),
            statCol("F_goodname1", "成品名称"), statCol("F_type1", "类  型"), statCol("F_spec1", "规  格"),
            statCol("F_unit1", "单位"), statCol("F_amount1", "数  量", K::Quantity),
            statCol("F_price1", "单价", K::Price), statCol("F_totalprice1", "金额", K::Amount),
            statCol("F_goodcode", "物料编号"), statCol("F_goodname", "物料名称"), statCol("F_type", "类型"),
            statCol("F_spec", "规格"), statCol("F_unit", "单位"), statCol("F_price", "单价", K::Price),
            statCol("F_totalprice", "金额", K::Amount), statCol("F_amount", "数  量", K::Quantity),
            statCol("F_mem", "备  注"), statHidden(statCol("F_flag0", "单据类型", K::DocumentKind))};
    // The same page rule as statBuildAssembly applies, so the captions follow the lines being
    // summed.
    const bool productPage = f.page != 1;
    return {statCol("f_goodcode", productPage ? "成品编号" : "物料编号"),
        statCol("f_goodname", productPage ? "成品名称" : "物料名称"), statCol("F_type", "类型"),
        statCol("f_spec", "规格"), statCol("F_address", "产地"), statCol("f_unit", "单位"),
        statCol("F_amount", "数  量", K::Quantity), statCol("F_price", "单价", K::Price),
        statCol("F_totalprice", "金额", K::Amount), statHidden(statCol("F_CBprice", "成本", K::Amount))};
}

bool StatisticsReports::build(
    const StatW& w, Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    // The result is reset first so that an earlier build leaves nothing behind. The columns are
    // set before the builder runs because statRead and the mark functions look them up.
    out = ReportResult();
    out.columns = columns(w, f, session);
    bool ok = false;
    switch (w.pattern) {
    case StatW::Pattern::Paired:
        ok = statBuildPaired(w, c, session, f, out, error);
        break;
    case StatW::Pattern::Single:
        ok = statBuildSingle(w, c, session, f, out, error);
        break;
    case StatW::Pattern::Detail:
        ok = statBuildDetail(w, c, session, f, out, error);
        break;
    case StatW::Pattern::Assembly:
        ok = statBuildAssembly(w, c, session, f, out, error);
        break;
    }
    // On failure the rows and marks are dropped together but the columns stay.
    if (!ok) {
        out.rows.clear();
        out.marks.clear();
    }
    return ok;
}
