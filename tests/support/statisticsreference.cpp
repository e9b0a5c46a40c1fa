/*
 * Rebuilds the statistics windows' reports with bound statements on a Connection. run fetches the
 * window's columns and sends the action to one of four families. These are: paired summaries that
 * stage lines in tempDepot and re-insert grouped sums, single grouped selects, per-line details,
 * and assembly reports. Each family makes one StRefRunner, whose shared params collect the values
 * of every clause as it is built, so clauses are built before the statement using them runs.
 * stRefRead then maps the selected fields onto the grid's columns and marks each row. It also
 * drops the value columns for operators without price right.
 */
#include "statisticsreference.h"

#include "app/session.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "masterdata/goodsservice.h"
#include "masterdata/likepattern.h"
#include "reports/statisticsreports.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {
// The statements of one window with one set of bound values, and its conditions
// in the forms the windows write them.
class StRefRunner
{
public:
    // A failure to make the working tables leaves the runner failed, so every later statement is
    // skipped and that error is reported.
    StRefRunner(Connection& c, const ReportFilter& f)
        : m_c(c)
        , m_f(f)
    {
        // The working tables are made on first need, as the program's builds make them.
        if (!m_c.ensureWorkingTables()) {
            m_error = m_c.errorString();
            m_ok = false;
        }
    }
    // Named values for every clause built so far. All of them are passed with each statement, so
    // one set serves both inserts of a paired summary.
    SqlParams params;

    // Runs a statement that returns no rows. After the first failure it runs nothing more and
    // keeps the first error, so callers can chain calls and check once at the end.
    bool exec(const QString& sql)
    {
        if (!m_ok)
            return false;
        QSqlQuery q(m_c.db());
        if (!Sql::exec(q, sql, params))
            fail(q, sql);
        return m_ok;
    }
    // Replaces q with a fresh query on the connection before running, so a default-constructed q
    // can be passed in.
    bool select(QSqlQuery& q, const QString& sql)
    {
        if (!m_ok)
            return false;
        q = QSqlQuery(m_c.db());
        if (!Sql::exec(q, sql, params))
            fail(q, sql);
        return m_ok;
    }

    // "and m.F_makedate >= :from " and "and m.F_makeDate <= :to " for the ticked dates.
    QString dates(const char* column = "m.F_makeDate")
    {
        QString out;
        if (m_f.from.isValid()) {
            params.insert(QStringLiteral("from"), Dates::sqlDate(m_f.from));
            out += QStringLiteral("and %1 >= :from ").arg(u8(column));
        }
        if (m_f.to.isValid()) {
            params.insert(QStringLiteral("to"), Dates::sqlDate(m_f.to));
            // Both bounds are inclusive. The names from and to are fixed, so a second call rebinds
            // the same values.
            out += QStringLiteral("and %1 <= :to ").arg(u8(column));
        }
        return out;
    }
    // Equality on the trimmed text under a fresh name; blank text adds nothing.
    QString exact(const char* column, const QString& text)
    {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QString();
        const QString name = next();
        params.insert(name, t);
        return QStringLiteral("and COALESCE(%1,'') = :%2 ").arg(u8(column), name);
    }
    QString prefix(const char* column, const QString& text) { return like(column, text, false); }
    QString contains(const char* column, const QString& text) { return like(column, text, true); }
    QString category(const char* column, const QString& text)
    {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QString();
        // params is passed so the clause from GoodsService can bind its values under the fresh
        // name.
        return GoodsService::categoryClause(u8(column), t, params, next());
    }
    // The operator's statistics depot clause.
    QString depotClause(const Session& s)
    {
        // An unrestricted operator sees all depots. A restricted one also sees documents with an
        // empty or NULL depot, with the depot list bound from the session's own parameters.
        if (!s.restricted())
            return QString();
        params.insert(s.depotParams());
        return QStringLiteral("and ((m.F_depot in (:sessionDepots))Or(m.F_depot = '')or(m.F_depot is Null)) ");
    }

    QString error() const { return m_error; }
    bool ok() const { return m_ok; }

private:
    // prefix and contains differ only in the pattern LikePattern builds from the trimmed text.
    // Every LIKE gets LikePattern's escape clause, and blank text adds nothing.
    QString like(const char* column, const QString& text, bool anywhere)
    {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QString();
        const QString name = next();
        params.insert(name, anywhere ? LikePattern::contains(t) : LikePattern::prefix(t));
        return QStringLiteral("And COALESCE(%1,'') Like :%2").arg(u8(column), name) + LikePattern::escapeClause();
    }
    // Names run v1, v2, ... in call order, so no two clauses share a parameter.
    QString next() { return QStringLiteral("v%1").arg(++m_n); }
    void fail(const QSqlQuery& q, const QString& sql)
    {
        // The error keeps the driver's text together with the statement that failed.
        m_error = q.lastError().text() + QStringLiteral(" in: ") + sql;
        m_ok = false;
    }

    Connection& m_c;
    const ReportFilter& m_f;
    QString m_error;
    bool m_ok = true;
    int m_n = 0;
};

// The rows of a select into the grid's columns, each found by its field name.
bool stRefRead(StRefRunner& r, const QString& sql, const Session& session, ReportResult& out,
    const std::function<ReportResult::Mark(const ReportResult&, const QVariantList&)>& mark, QString* error)
{
    // q starts unattached and select binds it to the connection. If the select fails, reading is
    // skipped and the runner's error is reported below.
    QSqlQuery q;
    if (r.select(q, sql)) {
        QList<int> at;
        const QSqlRecord rec = q.record();
        // Every grid column must appear in the select by field name. A missing one stops with an
        // error naming the field, before any row is read.
        for (const ReportColumn& c : out.columns) {
            at << rec.indexOf(c.field);
            if (at.last() < 0) {
                if (error)
                    *error = QStringLiteral("no field %1 in: %2").arg(c.field, sql);
                return false;
            }
        }
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < out.columns.size(); ++i) {
                const QVariant v = q.value(at[i]);
                switch (out.columns[i].kind) {
                case ReportColumn::Quantity:
                case ReportColumn::Price:
                case ReportColumn::Amount:
                case ReportColumn::Number:
                    // Numbers become doubles and a NULL stays a typed NULL of the column's kind,
                    // so a NULL is never read as 0.
                    row << (v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble()));
                    break;
                case ReportColumn::Date:
                    row << (v.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(Dates::toDate(v)));
                    break;
                case ReportColumn::DocumentKind:
                    row << (v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt()));
                    break;
                case ReportColumn::Text:
                    // Text is passed through as the driver gives it.
                    row << v;
                    break;
                }
            }
            // The mark is worked out from the finished row before it is appended; out is passed so
            // the mark can find columns by name.
            out.marks << mark(out, row);
            out.rows << row;
        }
        // A stepping error counts only while the runner is still ok; otherwise the runner's own
        // error is reported below.
        if (q.lastError().isValid() && r.ok()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    // Any runner failure empties rows and marks and reports the first error. That covers failures
    // in the working tables, in an earlier exec or in the select.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    // Once all rows are read, operators with neither rPrice nor admin rights lose the value
    // columns.
    if (!(session.rPrice || session.isAdmin()))
        out.removeValueColumns();
    return true;
}

ReportResult::Mark stRefRedIf(bool red)
{
    return red ? ReportResult::Issue : ReportResult::Plain;
}

// Rounds F_Amount to the nearest whole before testing. -0.4 rounds to -0 and stays Plain, while
// -0.6 rounds to -1 and is marked Issue. A NULL amount is never marked.
auto stRefQuantityBelowZero = [](const ReportResult& out, const QVariantList& row) {
    const QVariant v = row.value(out.columnOf(QStringLiteral("F_Amount")));
    return stRefRedIf(!v.isNull() && std::rint(v.toDouble()) < 0);
};

// --- the paired summaries ----------------------------------------------------

bool stRefPaired(int action, Connection& c, const Session& s, const ReportFilter& f, ReportResult& out, QString* error)
{
    // One runner per report: its params gather every value bound by the clause below, and those
    // values reach both inserts.
    StRefRunner r(c, f);
    // Main lines fill the entry columns and counter lines the exit columns. 601 uses kinds 1 and
    // -1, 603 uses -2 and 2, 607 uses -3 and 4, and 609 uses 5 and -5.
    int main = 0, counter = 0;
    QString clause;
    QStringList groups;
    const QString client = u8("m.F_client"), emp = u8("m.F_empName"), depot = u8("m.F_depot"), old = u8("m.F_OLDcode");
    switch (action) {
    case 601:
    case 603:
        main = action == 601 ? 1 : -2;
        counter = action == 601 ? -1 : 2;
        // groups lists what the first grid column is grouped by for f.group 0 to 3; for these two
        // actions, client comes first.
        groups = {client, emp, depot, old};
        clause = QStringLiteral("and(1=1) ") + r.depotClause(s) + r.dates() + r.exact("m.F_client", f.client)
            + r.exact("d.F_goodCode", f.goodCode) + r.contains("d.F_goodName", f.goodName)
            + r.prefix("M.F_empName", f.employee) + r.prefix("M.F_Depot", f.depot) + r.category("d.F_type", f.category)
            + r.contains("m.F_OLDcode", f.oldCode);
        break;
    case 607:
        main = -3;
        counter = 4;
        // 607 and 609 group by old code first.
        groups = {old, client, emp, depot};
        // 607's base clause also restricts to kinds 4 and -3, the same two kinds as main and
        // counter.
        clause = QStringLiteral("and(isNull(m.F_flag,0) = 4 or isNull(m.F_flag,0) = -3) ") + r.depotClause(s)
            + r.dates() + r.contains("M.F_client", f.client) + r.prefix("M.F_Depot", f.depot)
            + r.contains("m.F_OLDcode", f.oldCode) + r.prefix("d.F_goodCode", f.goodCode)
            + r.contains("d.F_goodName", f.goodName) + r.category("d.F_type", f.category)
            + r.prefix("M.F_empName", f.employee);
        break;
    case 609:
        main = 5;
        counter = -5;
        groups = {old, client, emp, depot};
        clause = QStringLiteral("and(1=1) ") + r.depotClause(s) + r.dates() + r.contains("M.F_client", f.client)
            + r.prefix("d.F_goodCode", f.goodCode) + r.contains("d.F_goodName", f.goodName)
            + r.prefix("M.F_empName", f.employee) + r.prefix("M.F_Depot", f.depot) + r.category("d.F_type", f.category);
        break;
    default:
        return false;
    }
    // The window's isNull is rewritten to COALESCE so the clause runs on any engine.
    clause.replace(QStringLiteral("isNull("), QStringLiteral("COALESCE("));
    // An out-of-range f.group falls back to the first grouping; for example, group 7 for 601
    // groups by client.
    const QString group = groups.value(f.group, groups[0]);
    const QString head
        = QStringLiteral("insert into tempDepot(F_depot,F_goodcode,F_goodname,F_type,F_spec,F_address, "
                         "F_unit,F_enter,F_enterPrice,F_out,F_outPrice,F_end,F_endPrice,F_flag) select ");
    // tempDepot is emptied first so rows from an earlier run cannot join the sums.
    r.exec(QStringLiteral("delete from tempDepot"));
    // First pass: main lines put amount and total into F_enter and F_enterPrice, with the rest 0
    // and F_flag 0. The grouping value is stored in F_depot.
    r.exec(head + group
        + QStringLiteral(",d.F_goodCode,d.F_goodname,d.F_type,d.F_spec,F_address,d.F_unit, d.F_amount,d.F_totalPrice,"
                         "0,0,0,0,0 from DepotD as d Left join DepotM as M on d.F_code = m.F_code where "
                         "COALESCE(m.F_flag,0) = %1 ")
              .arg(main)
        + clause + QStringLiteral(" "));
    // Second pass: counter lines go into F_out and F_outPrice, under the same clause and the same
    // bound values.
    r.exec(head + group
        + QStringLiteral(",d.F_goodCode,d.F_goodname,d.F_type,d.F_spec,F_address,d.F_unit, 0,0,d.F_amount,"
                         "d.F_totalPrice,0,0,0 from DepotD as d Left join DepotM as M on d.F_code = m.F_code where "
                         "COALESCE(m.F_flag,0) = %1 ")
              .arg(counter)
        + clause + QStringLiteral(" "));
    // Third pass re-inserts one summed row per goods item and group value with F_flag 1, where
    // F_end is entries less exits; for example, 5 in and 2 out give 3. For 607 every NULL counts
    // as 0 inside the sums and differences, while the others sum the raw columns.
    if (action == 607)
        r.exec(head
            + QStringLiteral(
                "F_depot,F_goodcode,F_goodname,F_type,F_spec,F_address,F_unit, sum(COALESCE(F_enter,0)) as F_enter1,"
                "sum(COALESCE(F_enterPrice,0)) as F_enterPrice1, sum(COALESCE(F_out,0)) as F_out1,"
                "sum(COALESCE(F_outPrice,0)) as F_outPrice1, sum(COALESCE(F_enter,0) - COALESCE(F_out,0)) as F_end1,"
                "sum(COALESCE(F_enterPrice,0) - COALESCE(F_outPrice,0)) as F_endPrice1,1 from tempDepot group by "
                "F_depot,F_goodcode,F_goodname,F_type,F_spec,F_address, F_unit "));
    else
        r.exec(head
            + QStringLiteral("F_depot,F_goodcode,F_goodname,F_type,F_spec,F_address,F_unit, sum(F_enter) as F_enter1,"
                             "sum(F_enterPrice) as F_enterPrice1, sum(F_out) as F_out1,sum(F_outPrice) as "
                             "F_outPrice1, sum(F_enter - F_out) as F_end1,sum(F_enterPrice - F_outPrice) as "
                             "F_endPrice1,1 from tempDepot group by F_depot,F_goodcode,F_goodname,F_type,F_spec,"
                             "F_address, F_unit "));
    // Dropping the staged F_flag 0 rows leaves only the summed rows to read.
    r.exec(QStringLiteral("delete from tempDepot where (F_flag = 0)"));
    return stRefRead(
        r,
        QStringLiteral("select * from tempDepot order by F_goodcode,F_depot,F_goodname,F_type,F_spec,F_address,F_unit"),
        s, out,
        [](const ReportResult& o, const QVariantList& row) {
            // A row is marked when its rounded balance is zero or below; for example, 5 in and 5
            // out give F_end 0 and an Issue mark.
            return stRefRedIf(std::rint(row.value(o.columnOf(QStringLiteral("F_end"))).toDouble()) <= 0);
        },
        error);
}

// --- the single-statement summaries ------------------------------------------

bool stRefSingle(int action, Connection& c, const Session& s, const ReportFilter& f, ReportResult& out, QString* error)
{
    StRefRunner r(c, f);
    // 613 sums kind 11 lines in one grouped select with no depot restriction. Each row holds
    // quantity, total, F_curAmount and F_sjAmount per depot, old code, employee, goods and price.
    if (action == 613) {
        const QString conditions = r.dates() + r.prefix("M.F_Depot", f.depot) + r.contains("m.F_OLDcode", f.oldCode)
            + r.prefix("M.F_empName", f.employee) + r.prefix("d.F_goodCode", f.goodCode)
            + r.contains("d.F_goodName", f.goodName) + r.category("d.F_type", f.category);
        return stRefRead(r,
            QStringLiteral("Select m.F_depot,m.F_oldcode,m.F_empName,D.F_GoodCode,D.F_GoodName, "
                           "D.F_Type,D.F_Spec,d.F_Address,D.F_Unit,D.F_Price,sum(D.F_Amount) as F_Amount, "
                           "sum(D.F_TotalPrice) as F_totalPrice,sum(d.F_curAmount) as F_curAmount, sum(d.F_sjAmount) "
                           "as F_sjAmount From DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code Where "
                           "(COALESCE(m.F_flag,0) = 11) ")
                + conditions
                + QStringLiteral("group by m.F_depot,m.F_oldcode,m.F_empName,D.F_goodcode, "
                                 "d.F_goodname,d.F_type,d.F_spec,d.F_address,d.F_unit,d.F_price Order By D.F_goodcode,"
                                 "m.F_depot,m.F_oldcode,m.F_empName,d.F_goodname,d.F_type,d.F_spec,d.F_address,"
                                 "d.F_unit,d.F_price"),
            s, out, stRefQuantityBelowZero, error);
    }
    QString where, conditions;
    QStringList select, groupBy;
    // 605 takes kind 3 documents under the operator's depot restriction.
    if (action == 605) {
        where = QStringLiteral("Where (COALESCE(m.F_flag,0) = 3) ") + r.depotClause(s);
        conditions = r.dates() + r.contains("M.F_client", f.client) + r.prefix("M.F_Depot", f.depot)
            + r.prefix("d.F_goodCode", f.goodCode) + r.contains("d.F_goodName", f.goodName)
            + r.category("d.F_type", f.category) + r.prefix("M.F_empName", f.employee);
    } else if (action == 611) {
        // The kind compared as a number on every engine.
        where = QStringLiteral("Where (COALESCE(m.F_flag,0) = 10) ");
        // 611 has no depot restriction. Its client column matches the outDepot box as a prefix,
        // and the depot box matches anywhere.
        conditions = r.dates() + r.prefix("M.F_client", f.outDepot) + r.prefix("d.F_goodCode", f.goodCode)
            + r.contains("d.F_goodName", f.goodName) + r.category("d.F_type", f.category)
            + r.contains("m.F_OLDcode", f.oldCode) + r.contains("M.F_Depot", f.depot)
            + r.prefix("M.F_empName", f.employee);
    } else {
        return false;
    }
    // The first column is named F_client whatever it holds: the old code, client, employee or
    // depot for f.group 0 to 3. Any other group uses 0.
    select = QStringList {QStringLiteral("select m.F_OLDcode as F_client, "), QStringLiteral("select m.F_client, "),
        QStringLiteral("select m.F_empname as F_client, "), QStringLiteral("select m.F_depot as F_client, ")};
    groupBy = QStringList {QStringLiteral("group by m.F_OLDcode, "), QStringLiteral("group by M.F_client, "),
        QStringLiteral("group by M.F_empname, "), QStringLiteral("group by M.F_Depot, ")};
    const int g = f.group >= 0 && f.group < 4 ? f.group : 0;
    // The money sum is turned to a fraction before it is divided.
    const QString sql = select[g] + QStringLiteral("D.F_GoodCode,D.F_GoodName,D.F_Type,D.F_Spec,d.F_Address,d.F_Unit, ")
        + QStringLiteral("Sum(D.F_Amount * M.F_Operflag) As F_Amount,(Sum(D.F_Amount * D.F_Price * M.F_Operflag) * "
                         "1.0")
        + QStringLiteral("/(case when Sum(d.F_Amount * m.F_operFlag)=0 then 1 else Sum(D.F_Amount * M.F_Operflag) "
                         "end)) As F_Price, ")
        + QStringLiteral("sum(D.F_TotalPrice * M.F_Operflag) As F_TotalPrice ")
        + QStringLiteral("from depotD As D Left Join depotM As M On D.F_Code = M.F_Code ") + where + conditions
        + groupBy[g] + QStringLiteral("D.F_GoodCode,D.F_GoodName,D.F_Type,D.F_Spec,d.F_Address,D.F_Unit ")
        + QStringLiteral("order by 2,1,3,4,5,6,7");
    // Rows of these two summaries are never marked.
    return stRefRead(
        r, sql, s, out, [](const ReportResult&, const QVariantList&) { return ReportResult::Plain; }, error);
}

// --- the details ---------------------------------------------------------------

bool stRefDetail(int action, Connection& c, const Session& s, const ReportFilter& f, ReportResult& out, QString* error)
{
    StRefRunner r(c, f);
    // By default extra adds the document's kind as m_flag; 612 drops it, and 608 and 614 change
    // it.
    QString kinds, amount, total, extra = QStringLiteral(",m.F_flag as m_flag"), conditions;
    const QString byDirection = QStringLiteral("(D.F_Amount * M.F_OperFlag) as F_Amount");
    const QString totalByDirection = QStringLiteral("(D.F_TotalPrice * m.F_operFlag) as F_totalPrice");
    // Dates, then the family's boxes in its order.
    const QString dates = r.dates();
    switch (action) {
    case 602:
    case 604:
        // 602 and 604 take both directions of one pair of kinds. 602 signs amount and total by
        // F_OperFlag, and 604 negates that.
        kinds = action == 602 ? QStringLiteral("(isNull(m.F_Flag,0) = 1 or isNull(m.F_flag,0) = -1) ")
                              : QStringLiteral("(isNull(m.F_Flag,0) = 2 or isNull(m.F_flag,0) = -2) ");
        amount = action == 602 ? byDirection : QStringLiteral("(-D.F_Amount * M.F_OperFlag) as F_Amount");
        total = action == 602 ? totalByDirection : QStringLiteral("(-D.F_TotalPrice * M.F_OperFlag) as F_totalPrice");
        conditions = dates + r.contains("M.F_client", f.client) + r.prefix("M.F_Depot", f.depot)
            + r.contains("m.F_OLDcode", f.oldCode) + r.prefix("M.F_empName", f.employee)
            + r.prefix("d.F_goodCode", f.goodCode) + r.contains("d.F_goodName", f.goodName)
            + r.category("d.F_type", f.category);
        break;
    case 606:
        // 606 shows each line's own amount and total, unsigned.
        kinds = QStringLiteral("(isNull(m.F_Flag,0) = 3) ");
        amount = QStringLiteral("D.F_Amount");
        total = QStringLiteral("D.F_TotalPrice");
        conditions = dates + r.contains("M.F_client", f.client) + r.prefix("d.F_goodCode", f.goodCode)
            + r.contains("d.F_goodName", f.goodName) + r.category("d.F_type", f.category)
            + r.prefix("M.F_Depot", f.depot) + r.contains("m.F_OLDcode", f.oldCode)
            + r.prefix("M.F_empName", f.employee);
        break;
    case 608:
    case 610:
    case 612:
        // 608 takes kinds 4 and -3, with amount, total and cost price all multiplied by minus
        // F_OperFlag.
        if (action == 608) {
            kinds = QStringLiteral("(isNull(m.F_Flag,0) = 4 or isNull(m.F_flag,0) = -3) ");
            amount = QStringLiteral("(D.F_Amount * -m.F_OperFlag) as F_Amount");
            total = QStringLiteral("(D.F_TotalPrice * -m.F_OperFlag) as F_totalPrice");
            extra += QStringLiteral(",(d.F_cbPrice * -m.F_operFlag) as F_cbPrice");
        } else {
            // 610 takes kinds 5 and -5, and 612 takes kind 10; both are signed by F_OperFlag, and
            // 612 selects no m_flag.
            kinds = action == 610 ? QStringLiteral("(isNull(m.F_Flag,0) = 5 or isNull(m.F_flag,0) = -5) ")
                                  : QStringLiteral("(isNull(m.F_Flag,0) = 10) ");
            amount = byDirection;
            total = totalByDirection;
            if (action == 612)
                extra.clear();
        }
        // Only 612 matches the client column against the outDepot box, as a prefix; the others
        // search the client box anywhere in the text.
        conditions = dates + (action == 612 ? r.prefix("M.F_client", f.outDepot) : r.contains("M.F_client", f.client))
            + r.prefix("M.F_Depot", f.depot) + r.prefix("d.F_goodCode", f.goodCode)
            + r.contains("d.F_goodName", f.goodName) + r.category("d.F_type", f.category)
            + r.contains("m.F_OLDcode", f.oldCode) + r.prefix("M.F_empName", f.employee);
        break;
    case 614:
        // 614 takes kind 11 and selects the line's F_curAmount and F_sjAmount in place of m_flag.
        kinds = QStringLiteral("(isNull(m.F_Flag,0) = 11) ");
        amount = QStringLiteral("D.F_Amount");
        total = QStringLiteral("D.F_TotalPrice");
        extra = QStringLiteral(",d.F_curAmount,d.F_sjAmount");
        conditions = dates + r.prefix("M.F_Depot", f.depot) + r.contains("m.F_OLDcode", f.oldCode)
            + r.prefix("M.F_empName", f.employee) + r.prefix("d.F_goodCode", f.goodCode)
            + r.contains("d.F_goodName", f.goodName) + r.category("d.F_type", f.category);
        break;
    default:
        return false;
    }
    // The depot restriction comes right after the kinds and before the boxes. Rows are ordered by
    // document code and line id, so each document keeps its line order.
    const QString sql = QStringLiteral("Select D.F_ID,D.F_Code,D.F_GoodCode,D.F_GoodName,D.F_Type,D.F_Spec,D.F_Unit, "
                                       "d.F_address,D.F_Price,D.F_Mem, d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,d.F_ZF5,d.F_SZ1,"
                                       "d.F_SZ2,d.F_SZ3,d.F_RQ1,d.F_RQ2,d.F_RQ3, ")
        + amount + QLatin1Char(',') + total
        + QStringLiteral(", m.F_makeDate,M.F_client,M.F_Oldcode,m.F_depot,M.F_empName") + extra
        + QStringLiteral(" From depotD As D Left Join depotM As M On D.F_Code = M.F_Code Where ") + kinds
        + r.depotClause(s) + conditions + QStringLiteral("Order By D.F_Code,D.F_ID");
    QString portable = sql;
    // This also turns the kinds' isNull into COALESCE; the box clauses already use COALESCE.
    portable.replace(QStringLiteral("isNull("), QStringLiteral("COALESCE("));
    // Detail rows are marked when the rounded signed amount is below zero.
    return stRefRead(r, portable, s, out, stRefQuantityBelowZero, error);
}

// --- assembly and dismantling ------------------------------------------------

bool stRefAssembly(
    int action, Connection& c, const Session& s, const ReportFilter& f, ReportResult& out, QString* error)
{
    StRefRunner r(c, f);
    // f.group 1 keeps kind 12, group 2 keeps kind 13, and anything else keeps both.
    const QString kind = f.group == 1 ? QStringLiteral("12") : (f.group == 2 ? QStringLiteral("13") : QString());
    if (action == 616) {
        // 616 reads chaixiezuzhuang directly. The boxes ending in 1 test the columns ending in 1;
        // the others test the unnumbered columns.
        QString sql = QStringLiteral("select * from chaixiezuzhuang Where (1=1) ") + r.dates("F_makedate")
            + r.prefix("F_depot", f.depot) + r.prefix("F_outDepot", f.outDepot) + r.prefix("F_goodCode", f.goodCode)
            + r.contains("F_goodname", f.goodName) + r.category("F_type", f.category)
            + r.prefix("F_goodCode1", f.goodCode1) + r.contains("F_goodname1", f.goodName1)
            + r.category("F_type1", f.category1);
        if (!kind.isEmpty())
            sql += QStringLiteral("and COALESCE(F_flag0,0) = ") + kind + QLatin1Char(' ');
        // Ordering by nearly every column fixes the row order even among equal dates and codes.
        sql += QStringLiteral("order by F_makeDate,F_code,F_goodCode,F_depot,F_outDepot,F_goodcode1,F_goodname1,"
                              "F_type1,F_spec1,F_unit1,F_amount1,F_price1,F_totalprice1,F_goodname,F_type,F_spec,"
                              "F_unit,F_price,F_totalprice,F_amount,F_mem");
        return stRefRead(
            r, sql, s, out,
            [](const ReportResult& o, const QVariantList& row) {
                // Rows whose F_flag0 is 13 are marked Issue.
                return stRefRedIf(row.value(o.columnOf(QStringLiteral("F_flag0"))).toInt() == 13);
            },
            error);
    }
    if (action != 615)
        return false;
    // Page 1 sums the lines whose F_flag is not 1. Every other page sums the lines with F_flag 1,
    // their signs reversed by -F_operFlag.
    const bool product = f.page != 1;
    QString sql = product
        ? QStringLiteral("select d.f_goodcode,d.f_goodname,d.f_spec,d.F_type,d.F_address,d.f_unit, sum(d.F_amount * "
                         "-m.F_operFlag) as F_amount,d.F_price,sum(d.F_CBprice * -m.F_operFlag) as F_CBprice, "
                         "sum(d.F_totalprice * -m.F_operFlag) as F_totalprice from depotD as d left join depotM as m "
                         "on d.F_code = m.F_code where (COALESCE(m.F_flag,0) = 12 or COALESCE(m.F_flag,0) = "
                         "13)and(COALESCE(d.F_flag,0) = 1) ")
        : QStringLiteral("select d.f_goodcode,d.f_goodname,d.f_spec,d.F_type,d.F_address,d.f_unit, sum(d.F_amount * "
                         "m.F_operFlag) as F_amount,d.F_price,sum(d.F_CBprice * m.F_operFlag) as F_CBprice, "
                         "sum(d.F_totalprice * m.F_operFlag) as F_totalprice from depotD as d left join depotM as m "
                         "on d.F_code = m.F_code where (COALESCE(m.F_flag,0) = 12 or COALESCE(m.F_flag,0) = "
                         "13)and(COALESCE(d.F_flag,0) <> 1) ");
    // Dates, the depot prefix and the outDepot box apply to both pages; the outDepot box is
    // matched against the document's client column.
    sql += r.dates() + r.prefix("m.F_depot", f.depot) + r.prefix("m.F_client", f.outDepot);
    // The boxes of the page showing test the lines summed; those of the other page
    // ask for a line of the other side that matches them all.
    const QString components = r.prefix(product ? "x.F_goodCode" : "d.F_goodCode", f.goodCode)
        + r.contains(product ? "x.F_goodname" : "d.F_goodname", f.goodName)
        + r.category(product ? "x.F_type" : "d.F_type", f.category);
    const QString products = r.prefix(product ? "d.F_goodCode" : "x.F_goodCode", f.goodCode1)
        + r.contains(product ? "d.F_goodname" : "x.F_goodname", f.goodName1)
        + r.category(product ? "d.F_type" : "x.F_type", f.category1);
    // Example: on a page other than 1 with the goodCode box filled, the F_flag 1 lines are summed
    // without that box. A document counts only if it has a line with another F_flag whose goods
    // code starts with that text.
    const QString other = product ? components : products;
    sql += product ? products : components;
    if (!other.isEmpty())
        sql += QStringLiteral("and exists (select * from depotD as x where x.F_code = m.F_code and "
                              "COALESCE(x.F_flag,0) ")
            + (product ? QStringLiteral("<> 1 ") : QStringLiteral("= 1 ")) + other + QStringLiteral(") ");
    if (!kind.isEmpty())
        sql += QStringLiteral("and COALESCE(m.F_flag,0) = ") + kind + QLatin1Char(' ');
    // Lines group by goods and price, so one goods item at two prices gives two rows.
    sql += QStringLiteral("group by d.f_goodcode,d.f_goodname,d.F_spec,d.F_type, d.F_address,d.F_unit,d.F_price "
                          "order by d.f_goodcode,d.f_goodname,d.F_type,d.f_spec,d.F_address,d.f_unit,d.F_price");
    return stRefRead(
        r, sql, s, out, [](const ReportResult&, const QVariantList&) { return ReportResult::Plain; }, error);
}
} // namespace

namespace StatisticsReference {
bool run(
    int action, Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error)
{
    // out is reset first, so a failure never leaves rows from an earlier call.
    out = ReportResult();
    const StatisticsWindow* w = StatisticsWindow::find(action);
    if (!w) {
        if (error)
            *error = QStringLiteral("no statistics window %1").arg(action);
        return false;
    }
    // The columns depend on the filter as well as the session, and they decide which fields
    // stRefRead requires from each select.
    out.columns = StatisticsReports::columns(*w, filter, session);
    switch (action) {
    case 601:
    case 603:
    case 607:
    case 609:
        return stRefPaired(action, c, session, filter, out, error);
    case 605:
    case 611:
    case 613:
        return stRefSingle(action, c, session, filter, out, error);
    case 615:
    case 616:
        return stRefAssembly(action, c, session, filter, out, error);
    // Every other action with a window goes to the details. The details return false without an
    // error text for an action they do not handle.
    default:
        return stRefDetail(action, c, session, filter, out, error);
    }
}
} // namespace StatisticsReference
