/*
 * Builds six profit, sales and stock reports directly in SQL, and run picks the build by report
 * key. Each build makes a PrRunner, whose clause helpers (like, category, dates, statisticsDepot)
 * bind parameters while the statement text is assembled; it then runs its statements in order.
 * Some builds stage rows in a working table (tempSaleLiRun, tempDepot) with flag 0, add them into
 * flag 1 rows and delete the staged ones. prSelect turns the final select into report rows under
 * the columns that each report module defines, and it drops value columns for sessions that may
 * not see prices.
 */
#include "profitreference.h"

#include "app/session.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "masterdata/goodsservice.h"
#include "masterdata/likepattern.h"
#include "reports/businesssummary.h"
#include "reports/goodspurchasesalestock.h"
#include "reports/goodsranking.h"
#include "reports/profitdetail.h"
#include "reports/profitsummary.h"
#include "reports/saleschart.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {
// Runs the statements of one build with one set of bound values; after the
// first failure nothing more runs.
class PrRunner
{
public:
    // The working tables are checked at construction; a failure there marks the runner failed, so
    // every later exec, select and number returns false or 0 without touching the database.
    explicit PrRunner(Connection& c)
        : m_c(c)
    {
        // The working tables are made on first need, as the program's builds make them.
        if (!m_c.ensureWorkingTables()) {
            m_error = m_c.errorString();
            m_ok = false;
        }
    }
    // Parameters bound by the clause helpers; each statement is run with the whole set, so a name
    // bound once serves every later statement that mentions it.
    SqlParams params;
    bool exec(const QString& sql)
    {
        QSqlQuery q;
        return select(q, sql);
    }
    bool select(QSqlQuery& q, const QString& sql)
    {
        if (!m_ok)
            return false;
        // A fresh query on the connection's database is made for each statement, replacing
        // whatever result the caller's query held.
        q = QSqlQuery(m_c.db());
        if (!Sql::exec(q, sql, params)) {
            // The error text keeps the failing statement after the driver message, so the broken
            // clause can be read from the test output.
            m_error = q.lastError().text() + QStringLiteral(" in: ") + sql;
            m_ok = false;
        }
        return m_ok;
    }
    // The first value of a select, 0 for no row or NULL (the number look-up).
    double number(const QString& sql)
    {
        QSqlQuery q;
        if (!select(q, sql) || !q.next())
            return 0;
        return q.value(0).toDouble();
    }
    // "<head> COALESCE(column,'') like :name escape '!' " when the box is not blank.
    QString like(const char* head, const char* column, const char* name, const QString& text, bool contains)
    {
        // A blank or whitespace-only box adds no clause and binds nothing, so the caller must not
        // mention that parameter name elsewhere in that case.
        if (text.trimmed().isEmpty())
            return QString();
        // For example, like("and", "d.F_goodCode", "code", "A1", false) binds code to
        // LikePattern::prefix("A1") and returns the clause on COALESCE(d.F_goodCode,''). A NULL
        // column is compared as empty text instead of dropping the row.
        params.insert(u8(name), contains ? LikePattern::contains(text) : LikePattern::prefix(text));
        return u8(head) + QStringLiteral(" COALESCE(") + u8(column) + QStringLiteral(",'') Like :") + u8(name)
            + LikePattern::escapeClause();
    }
    QString category(const char* column, const QString& path)
    {
        if (path.trimmed().isEmpty())
            return QString();
        // The trimmed path and the name "cat" go to GoodsService::categoryClause together with
        // params, which builds the clause text.
        return GoodsService::categoryClause(u8(column), path.trimmed(), params, QStringLiteral("cat"));
    }
    QString dates(const ReportFilter& f)
    {
        QString out;
        // An invalid from or to date leaves that side of the range open and binds nothing for it.
        if (f.from.isValid()) {
            params.insert(QStringLiteral("from"), Dates::sqlDate(f.from));
            out += QStringLiteral("and m.F_makedate >= :from ");
        }
        if (f.to.isValid()) {
            params.insert(QStringLiteral("to"), Dates::sqlDate(f.to));
            out += QStringLiteral("and m.F_makeDate <= :to ");
        }
        return out;
    }
    // The statistics depot clause on the header.
    QString statisticsDepot(const Session& s)
    {
        if (!s.restricted())
            return QString();
        // Only restricted sessions bind their depot list; headers with an empty or NULL depot
        // still pass the clause.
        params.insert(s.depotParams());
        return QStringLiteral("and ((m.F_depot in (:sessionDepots))Or(m.F_depot = '')or(m.F_depot is Null)) ");
    }
    bool isPostgres() const { return m_c.isPostgres(); }
    QString error() const { return m_error; }
    bool ok() const { return m_ok; }

private:
    Connection& m_c;
    QString m_error;
    bool m_ok = true;
};

// The current row of q, each column found by its field name.
QVariantList prRow(const QSqlQuery& q, const QList<ReportColumn>& columns)
{
    const QSqlRecord rec = q.record();
    QVariantList row;
    for (const ReportColumn& c : columns) {
        // A column whose field the result lacks gets a null value instead of failing the report.
        const int i = rec.indexOf(c.field);
        const QVariant v = i < 0 ? QVariant() : q.value(i);
        switch (c.kind) {
        case ReportColumn::Quantity:
        case ReportColumn::Price:
        case ReportColumn::Amount:
        case ReportColumn::Number:
            // Numeric kinds become doubles, and a NULL stays a typed double null, so the column
            // keeps one type.
            row << (v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble()));
            break;
        case ReportColumn::Date:
            row << (v.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(Dates::toDate(v)));
            break;
        case ReportColumn::DocumentKind:
            // Document kinds are read as integers; a NULL gives 0.
            row << v.toInt();
            break;
        case ReportColumn::Text:
            row << v;
            break;
        }
    }
    return row;
}

bool prSelect(PrRunner& r, const QString& sql, const Session& session, ReportResult& out, QString* error)
{
    QSqlQuery q;
    // Each row gets a Plain mark, so marks stay as long as rows.
    if (r.select(q, sql)) {
        while (q.next()) {
            out.rows << prRow(q, out.columns);
            out.marks << ReportResult::Plain;
        }
    }
    // On failure the rows and marks read so far are cleared, so out never holds a partial result.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    // Value columns are removed only after all rows are read, for sessions that may not see
    // prices.
    if (!session.maySeePrices())
        out.removeValueColumns();
    return true;
}

const char* const kPrUserFields = "d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,d.F_ZF5,d.F_SZ1,d.F_SZ2,d.F_SZ3,d.F_RQ1,d.F_RQ2,"
                                  "d.F_RQ3";

// Rounds to four decimals: 1.23456 becomes 12345.6, rounds to 12346 and is divided back to 1.2346.
double prMoney(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}
} // namespace

namespace ProfitReference {

bool lirunTotalTj(Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    // out is reset first so its columns and rows are fresh even when the build fails.
    out = ReportResult();
    out.columns = ProfitSummary::columns(f.group);
    PrRunner r(c);
    // f.group picks the grouping column; any value outside 0 to 3 falls back to m.F_OLDcode, so
    // group 2 groups by m.F_empname and group 7 by m.F_OLDcode.
    static const char* const keys[] = {"m.F_OLDcode", "m.F_client", "m.F_empname", "m.F_depot"};
    const QString key = QStringLiteral("COALESCE(%1,'')").arg(u8(keys[f.group >= 0 && f.group <= 3 ? f.group : 0]));
    // Each sum is multiplied by -m.F_operFlag, so a line under operFlag -1 adds and one under
    // operFlag 1 subtracts. Only headers with flag 2 or -2 enter, and lines without a header fall
    // out through COALESCE to 0. Profit is total price less cost, under the same sign.
    const QString sql = QStringLiteral("select ") + key
        + QStringLiteral(" as F_client,sum(d.F_totalPrice * -m.F_operFlag) as F_totalPrice, sum(d.F_CBprice * "
                         "-m.F_operFlag) as F_CBprice, sum((d.F_totalPrice - d.F_CBprice)* -m.F_operFlag) as "
                         "F_LRprice from (DepotD as d Left join depotM as m on d.F_code = m.F_code) Where "
                         "((COALESCE(m.F_flag,0) = 2)or(COALESCE(m.F_flag,0) = -2)) ")
        + r.statisticsDepot(session) + r.dates(f) + r.like("and", "d.F_goodCode", "code", f.goodCode, false)
        + r.like("and", "d.F_goodname", "name", f.goodName.trimmed(), true) + r.category("d.F_type", f.category)
        + r.like("And", "m.F_client", "client", f.client.trimmed(), true)
        + r.like("And", "m.F_Depot", "depot", f.depot, false) + QStringLiteral("group by ") + key
        + QStringLiteral(" Order by ") + key + QLatin1Char(' ');
    return prSelect(r, sql, session, out, error);
}

bool lirunDetailTj(Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = ProfitDetail::columns(session);
    PrRunner r(c);
    // The grouping list repeats each non-aggregate column of the select, and the same list orders
    // the rows.
    const QString group = QStringLiteral("m.F_client,m.F_EmpName,d.F_goodcode,d.F_goodName, d.F_type,d.F_spec,"
                                         "d.F_unit,d.F_Address,d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,d.F_ZF5, d.F_SZ1,"
                                         "d.F_SZ2,d.F_SZ3,d.F_RQ1,d.F_RQ2,d.F_RQ3 ");
    const QString sql
        = QStringLiteral("select m.F_client,m.F_EmpName,d.F_goodcode,d.F_goodName, d.F_type,d.F_spec,d.F_unit,"
                         "d.F_Address,d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,d.F_ZF5,d.F_SZ1,d.F_SZ2, d.F_SZ3,d.F_RQ1,"
                         "d.F_RQ2,d.F_RQ3,sum(d.F_amount * -m.F_operFlag) as F_amount, sum(d.F_totalPrice * "
                         "-m.F_operFlag) as F_totalprice,sum(d.F_CBprice * -m.F_operFlag) as F_CBprice, "
                         "(sum((d.F_totalPrice - d.F_CBprice) * -m.F_operFlag)) as F_LRprice FROM (DepotD AS d LEFT "
                         "JOIN DepotM AS m ON d.F_Code = m.F_Code) Where (COALESCE(m.F_Flag,0) = 2 or "
                         "COALESCE(m.F_flag,0) = -2) ")
        + r.statisticsDepot(session) + r.dates(f) + r.like("And", "M.F_client", "client", f.client, true)
        + r.like("and", "d.F_goodCode", "code", f.goodCode, false)
        + r.like("and", "d.F_goodname", "name", f.goodName.trimmed(), true) + r.category("d.F_type", f.category)
        + r.like("And", "M.F_Depot", "depot", f.depot, false)
        + r.like("And", "M.F_oldcode", "oldCode", f.oldCode.trimmed(), true)
        + r.like("And", "M.F_empName", "emp", f.employee.trimmed(), false) + QStringLiteral("group by ") + group
        + QStringLiteral("order by ") + group;
    return prSelect(r, sql, session, out, error);
}

bool goodXSdetailTj(Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = GoodsRanking::columns(session);
    PrRunner r(c);
    // Grouping by goods and their user fields alone gives one row per goods across all clients and
    // employees, unlike the detail build.
    const QString group = QStringLiteral("d.F_goodcode,d.F_goodName,d.F_type, d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,"
                                         "d.F_ZF5,d.F_SZ1,d.F_SZ2,d.F_SZ3,d.F_RQ1,d.F_RQ2,d.F_RQ3, d.F_spec,d.F_unit,"
                                         "d.F_Address ");
    const QString sql = QStringLiteral("select d.F_goodcode,d.F_goodName,d.F_type,d.F_spec,d.F_unit,d.F_Address, ")
        + u8(kPrUserFields)
        + QStringLiteral(", sum(d.F_amount * -m.F_operFlag) as F_amount,sum(d.F_totalPrice * -m.F_operFlag) as "
                         "F_totalprice, sum(d.F_CBprice * -m.F_operFlag) as F_CBprice, (sum((d.F_totalPrice - "
                         "d.F_CBprice) * -m.F_operFlag)) as F_LRprice FROM (DepotD AS d LEFT JOIN DepotM AS m ON "
                         "d.F_Code = m.F_Code) Where (COALESCE(m.F_Flag,0) = 2 or COALESCE(m.F_flag,0) = -2) ")
        + r.statisticsDepot(session) + r.dates(f) + r.like("And", "M.F_client", "client", f.client.trimmed(), true)
        + r.like("and", "d.F_goodCode", "code", f.goodCode, false)
        + r.like("and", "d.F_goodname", "name", f.goodName.trimmed(), true) + r.category("d.F_type", f.category)
        + r.like("And", "M.F_Depot", "depot", f.depot, false)
        + r.like("And", "M.F_oldcode", "oldCode", f.oldCode.trimmed(), true)
        + r.like("And", "M.F_empName", "emp", f.employee.trimmed(), false) + QStringLiteral("group by ") + group
        + QStringLiteral("order by d.F_goodcode,d.F_goodName,d.F_type,d.F_spec,d.F_unit,d.F_Address,")
        + u8(kPrUserFields);
    return prSelect(r, sql, session, out, error);
}

bool saleLiRunFx(Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = SalesChart::columns();
    PrRunner r(c);
    QString kind;
    // f.kind 1 keeps flag -2 headers only and 2 keeps flag 2 only; any other value keeps both.
    if (f.kind == 1)
        kind = QStringLiteral("And COALESCE(m.F_Flag,0) = -2 ");
    else if (f.kind == 2)
        kind = QStringLiteral("And COALESCE(m.F_Flag,0) = 2 ");
    // The working table is emptied, then each line of the chosen headers is staged as a flag 0 row
    // with its signed total, cost and profit and the header's make date.
    r.exec(QStringLiteral("Delete from tempSaleLiRun"));
    r.exec(QStringLiteral("Insert into tempSaleLiRun(f_goodcode,F_totalprice,F_CBprice,F_LRprice, F_rate,F_tempDate,"
                          "F_flag) Select d.F_goodcode,-(m.F_operFlag *d.F_totalprice),-(m.F_operFlag * d.F_cbPrice), "
                          "-(d.F_totalprice - d.F_cbPrice)* m.F_operFlag,0,m.F_MakeDate,0 from depotM as M left join "
                          "depotD as D on m.f_code = d.f_code Where (COALESCE(m.F_flag,0) = 2 or COALESCE(m.F_flag,0) "
                          "= -2) ")
        + r.statisticsDepot(session) + r.dates(f) + r.like("And", "m.F_Client", "client", f.client.trimmed(), true)
        + r.like("And", "m.F_Depot", "depot", f.depot, false) + kind + QStringLiteral(" order by m.F_makeDate"));
    // Moves a day of the month back to the first day of its bucket.
    auto toFirst = [&](int first, int lo, int hi) {
        // For example, with first 11, lo 11 and hi 20, a date on day 17 moves by 11 - 17 = -6 days
        // to day 11, and dates outside 11..20 stay. Postgres adds a day interval, while SQLite
        // passes a "-6 days" modifier to datetime.
        if (r.isPostgres())
            return QStringLiteral("update tempSaleLiRun set f_tempdate = f_tempdate + (%1 - extract(day from "
                                  "f_tempdate)) * interval '1 day' where (extract(day from f_tempdate) >= %2)and"
                                  "(extract(day from f_tempdate) <= %3)")
                .arg(first)
                .arg(lo)
                .arg(hi);
        return QStringLiteral("update tempSaleLiRun set f_tempdate = datetime(f_tempdate, (%1 - "
                              "cast(strftime('%d', f_tempdate) as integer)) || ' days') where "
                              "(cast(strftime('%d', f_tempdate) as integer) >= %2)and(cast(strftime('%d', "
                              "f_tempdate) as integer) <= %3)")
            .arg(first)
            .arg(lo)
            .arg(hi);
    };
    // Group 1 folds each month into buckets starting on days 1, 11 and 21, and group 2 into one
    // bucket per month; any other group keeps each day. This runs before the totals so that rows
    // of one bucket share a date.
    if (f.group == 1) {
        r.exec(toFirst(1, 1, 10));
        r.exec(toFirst(11, 11, 20));
        r.exec(toFirst(21, 21, 31));
    } else if (f.group == 2) {
        r.exec(toFirst(1, 1, 31));
    }
    // The money columns keep four decimals.
    r.exec(QStringLiteral("Insert into tempSaleLiRun(F_tempDate,F_totalprice,F_CBprice, F_LRprice,F_rate,F_flag)"
                          "select F_tempDate,round(sum(F_totalprice),4) as F_totalprice,round(sum(F_CBprice),4) as "
                          "F_CBprice, round(sum(F_LRprice),4) as F_LRprice,0,1 from tempSaleLiRun group by "
                          "F_tempDate"));
    // The totals were inserted into the same table with flag 1, so only the flag 0 staging rows
    // are deleted here; swapping the two steps would leave nothing to total.
    r.exec(QStringLiteral("delete from tempSaleLiRun where F_flag = 0 "));
    // Money divided by money in four decimals.
    const QString profit = r.isPostgres() ? QStringLiteral("F_LRprice") : QStringLiteral("CAST(F_LRprice AS REAL)");
    // The rate is profit over total price, rounded to four decimals, then times 100: profit 25 on
    // 200 gives 0.125 and a rate of 12.5. A zero total divides by 1 instead. On SQLite the cast
    // keeps two integers from dividing as integers, and f_makedate takes the bucket date.
    r.exec(QStringLiteral("update tempSaleLiRun set f_makedate = f_tempdate,f_Rate = round(") + profit
        + QStringLiteral("/(case when F_totalPrice = 0 then 1 else F_totalPrice end),4)*100 "));
    // Rows come back sorted by bucket date.
    return prSelect(r, QStringLiteral("select * from tempSaleLiRun order by F_tempDate"), session, out, error);
}

bool jingYingTotalTj(Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = BusinessSummary::columns();
    PrRunner r(c);
    // Missing dates are replaced by fixed far-past and far-future bounds, so :from and :to are
    // always bound and the date clause below always applies.
    r.params.insert(QStringLiteral("from"), Dates::sqlDate(f.from.isValid() ? f.from : QDate(1900, 8, 14)));
    r.params.insert(QStringLiteral("to"), Dates::sqlDate(f.to.isValid() ? f.to : QDate(3000, 8, 14)));
    const QString dates = QStringLiteral("and (m.F_makedate >= :from and m.F_makeDate <= :to) ");
    const QString employee = r.like("and", "m.F_empName", "emp", f.employee.trimmed(), false);
    const QString depot = f.depot.trimmed();
    QString restriction, transferRestriction;
    if (session.restricted()) {
        r.params.insert(session.depotParams());
        // The transfer variant also admits headers whose client is one of the session's depots.
        restriction = QStringLiteral("and ((m.F_depot in (:sessionDepots))Or(m.F_depot = '')or(m.F_depot is Null)) ");
        transferRestriction = QStringLiteral("and ((m.F_depot in (:sessionDepots))Or(m.F_depot = '')or(m.F_depot is "
                                             "Null)or(m.F_client in (:sessionDepots))) ");
    }
    // like binds :depot here, and the transfer clause below reuses that same :depot; both appear
    // only when the depot box is not blank.
    const QString general = dates + employee + r.like("and", "m.F_depot", "depot", depot, false) + restriction;
    QString transfer = dates + employee;
    // For transfers the depot box matches either the header's depot or its client.
    if (!depot.isEmpty())
        transfer += QStringLiteral("and (COALESCE(m.F_depot,'') Like :depot") + LikePattern::escapeClause()
            + QStringLiteral("Or COALESCE(m.F_client,'') Like :depot") + LikePattern::escapeClause()
            + QStringLiteral(") ");
    transfer += transferRestriction;
    QHash<QString, double> box;
    static const struct
    {
        int kind;
        const char *count, *quantity, *amount;
    } kinds[] = {{1, "rceCG2", "rceCG12", "ceCG2"}, {-1, "rceCG3", "rceCG13", "ceCG3"},
        {-2, "rceXS2", "rceXS12", "ceXS2"}, {2, "rceXS3", "rceXS13", "ceXS3"}, {3, "rceCK1", "rceCK11", "ceCK1"},
        {-3, "rceCK2", "rceCK12", "ceCK2"}, {4, "rceCK3", "rceCK13", "ceCK3"}, {-5, "rceCK4", "rceCK14", "ceCK4"},
        {5, "rceCK5", "rceCK15", "ceCK5"}, {10, "rceCK6", "rceCK16", "ceCK6"}, {11, "rceCK7", "rceCK17", "ceCK7"}};
    // Each kind (a header flag value) fills three boxes: its header count, its summed quantity,
    // and its summed total price rounded by prMoney. Flag 10 counts are filtered only by dates and
    // the transfer restriction, and its sums use the transfer clause; the other kinds use general.
    for (const auto& k : kinds) {
        const QString count = k.kind == 1
            ? QStringLiteral("select count(*) as num from depotM as m where m.F_flag = 1 ") + general
            : k.kind == 10
            ? QStringLiteral("select count(*) as num from depotM as m where COALESCE(m.F_flag,0) = 10 ") + dates
                + transferRestriction
            : QStringLiteral("select count(*) as num from depotM as m where COALESCE(m.F_flag,0) = %1 ").arg(k.kind)
                + general;
        box[u8(k.count)] = r.number(count);
        QSqlQuery q;
        // An aggregate select returns one row even when nothing matches, and NULL sums read as 0.
        // When the select fails, both boxes stay unset here and later read as 0.
        if (r.select(q,
                QStringLiteral("select sum(d.F_amount) as F_amount,sum(d.F_totalPrice) as F_totalPrice from depotD as "
                               "d Left join depotM as m on d.F_code = m.F_code where COALESCE(m.F_flag,0) = %1 ")
                        .arg(k.kind)
                    + (k.kind == 10 ? transfer : general))
            && q.next()) {
            box[u8(k.quantity)] = q.value(0).toDouble();
            box[u8(k.amount)] = prMoney(q.value(1).toDouble());
        }
    }
    // The CG net is kind 1 less kind -1 and the XS net is kind -2 less kind 2; quantities stay
    // unrounded, and money goes through prMoney again.
    box[QStringLiteral("rceCGhj")] = box[QStringLiteral("rceCG12")] - box[QStringLiteral("rceCG13")];
    box[QStringLiteral("ceCGhj")] = prMoney(box[QStringLiteral("ceCG2")] - box[QStringLiteral("ceCG3")]);
    box[QStringLiteral("rceXShj")] = box[QStringLiteral("rceXS12")] - box[QStringLiteral("rceXS13")];
    box[QStringLiteral("ceXShj")] = prMoney(box[QStringLiteral("ceXS2")] - box[QStringLiteral("ceXS3")]);
    // b reads through operator[], so a name never filled is inserted as 0 instead of being
    // missing.
    auto b = [&](const char* name) { return box[u8(name)]; };
    // The CK quantity net adds kinds 3, 4, 5 and 11, subtracts kinds -3 and -5, and leaves kind 10
    // out; the money net below uses the same signs.
    box[QStringLiteral("rceCKhj")]
        = b("rceCK11") - b("rceCK12") + b("rceCK13") - b("rceCK14") + b("rceCK15") + b("rceCK17");
    box[QStringLiteral("ceCKhj")]
        = prMoney(b("ceCK1") - b("ceCK2") + b("ceCK3") - b("ceCK4") + b("ceCK5") + b("ceCK7"));
    // ceXS and ceCB sum total price and cost over flag 2 and -2 headers with the sign
    // -m.F_OperFlag, as the profit builds do, under the general filter; ceLR is their difference.
    box[QStringLiteral("ceXS")]
        = prMoney(r.number(QStringLiteral("select -sum(d.F_totalPrice * m.F_OperFlag) as F_totalPrice from depotD as d "
                                          "Left join depotM as m on d.F_code = m.F_code where (COALESCE(m.F_flag,0) = "
                                          "-2 or COALESCE(M.F_flag,0) = 2) ")
            + general));
    box[QStringLiteral("ceCB")]
        = prMoney(r.number(QStringLiteral("select -sum(d.F_CBprice * m.F_OperFlag) as F_totalPrice from depotD as d "
                                          "Left join depotM as m on d.F_code = m.F_code where (COALESCE(m.F_flag,0) = "
                                          "-2 or COALESCE(M.F_flag,0) = 2) ")
            + general));
    box[QStringLiteral("ceLR")] = prMoney(b("ceXS") - b("ceCB"));
    // One check covers every query above, because after the first failure the runner skips the
    // rest and number gives 0.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return false;
    }
    QVariantList row;
    // The single row follows out.columns in order; a column whose field has no box fails the build
    // with that field named in the error.
    for (const ReportColumn& col : out.columns) {
        if (!box.contains(col.field)) {
            if (error)
                *error = QStringLiteral("no box ") + col.field;
            return false;
        }
        row << box.value(col.field);
    }
    out.rows << row;
    out.marks << ReportResult::Plain;
    return true;
}

bool goodJXCdetailTj(Connection& c, const Session& session, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = GoodsPurchaseSaleStock::columns();
    PrRunner r(c);
    // dates binds :from and :to once, and both fragments below reuse them.
    const QString dates = r.dates(f);
    const QString goods = r.like("And", "d.F_goodname", "name", f.goodName.trimmed(), true)
        + r.like("And", "d.F_goodcode", "code", f.goodCode.trimmed(), false) + r.category("d.F_type", f.category);
    // Both fragments bind :depot with the same trimmed text, one filtering the header's depot and
    // one its client, so the second binding only repeats the first.
    const QString depotFragment = dates + r.like("And", "m.F_Depot", "depot", f.depot.trimmed(), false) + goods;
    const QString counterFragment = dates + r.like("And", "m.F_client", "depot", f.depot.trimmed(), false) + goods;
    struct Step
    {
        const char* group; // the three columns
        const char* depot;
        const char* measures;
        const char* condition;
        bool counterpart;
        const char* grouping;
    };
    const char* own = "sum(d.f_Amount * m.F_operFlag) As f_Amount, sum(d.F_CBprice * m.F_operFlag) As F_CBprice, "
                      "sum(d.f_totalprice * m.F_operFlag) as f_totalprice";
    const char* negated = "sum(d.f_Amount * -m.F_operFlag) As f_Amount, sum(d.F_CBprice * -m.F_operFlag) As "
                          "F_CBprice, sum(d.f_totalprice * -m.F_operFlag) as f_totalprice";
    const char* plain = "sum(d.f_Amount) As f_Amount, sum(d.F_CBprice) As F_CBprice, sum(d.f_totalprice) as "
                        "f_totalprice";
    const char* byDepot = "group by m.F_depot,d.f_goodcode,d.f_goodName ";
    const char* byClient = "group by m.F_client,d.f_goodcode,d.f_goodName ";
    // Each step stages flag 0 rows into one column triple, with amount, cost and total price in
    // that order. For example, the first step writes f_Amount to F_begin, F_CBprice to F_begin1
    // and f_totalprice to F_beginPrice. Counterpart steps use the client as the depot and filter
    // the depot box on the client.
    const Step steps[] = {
        {"F_begin,F_begin1,F_beginPrice", "m.F_depot", own, "(COALESCE(m.F_flag,0) = 1 or COALESCE(m.F_Flag,0) = -1) ",
            false, byDepot},
        {"F_enter,F_enter1,F_enterPrice", "m.F_depot", negated,
            "(COALESCE(m.F_flag,0) = 2 or COALESCE(m.F_Flag,0) = -2) ", false, byDepot},
        {"F_out,F_out1,F_outPrice", "m.F_depot", negated,
            "(COALESCE(m.F_operFlag,0) = -1 and (COALESCE(m.F_flag,0) <> -1 and COALESCE(m.F_Flag,0) <> -2 and "
            "COALESCE(m.F_flag,0) <> 12))and(COALESCE(d.F_flag,0) <> 1) ",
            false, byDepot},
        {"F_out,F_out1,F_outPrice", "m.F_client", plain, "(COALESCE(m.F_flag,0) = 12)and(COALESCE(d.F_flag,0) <> 1) ",
            true, byClient},
        {"F_out,F_out1,F_outPrice", "m.F_client", plain, "COALESCE(m.F_flag,0) = 10 ", true, byClient},
        {"F_out,F_out1,F_outPrice", "m.F_depot", plain, "COALESCE(m.F_flag,0) = 13 and (COALESCE(d.F_flag,0) = 1) ",
            false, byDepot},
        {"F_end,F_end1,F_endPrice", "m.F_depot", plain,
            "(COALESCE(m.F_operFlag,0) = 1 and (COALESCE(m.F_flag,0) <> 1 and COALESCE(m.F_Flag,0) <> 2 and "
            "COALESCE(m.F_flag,0) <> 13))and(COALESCE(d.F_flag,0) <> 1) ",
            false, byDepot},
        {"F_end,F_end1,F_endPrice", "m.F_client", plain, "(COALESCE(m.F_flag,0) = 13)and(COALESCE(d.F_flag,0) <> 1) ",
            true, byClient},
        {"F_end,F_end1,F_endPrice", "m.F_depot", plain, "COALESCE(m.F_flag,0) = 12 and (COALESCE(d.F_flag,0) = 1) ",
            false, byDepot},
    };
    // The table is emptied first so rows left from an earlier run do not add in.
    r.exec(QStringLiteral("delete from tempDepot"));
    for (const Step& s : steps)
        r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_GoodCode,F_GoodName,") + u8(s.group)
            + QStringLiteral(",F_flag) select ") + u8(s.depot) + QStringLiteral(",d.f_goodCode,d.f_goodName, ")
            + u8(s.measures) + QStringLiteral(",0 From depotD As D Left Join DepotM As M On d.F_Code = m.F_Code Where ")
            + u8(s.condition) + (s.counterpart ? counterFragment : depotFragment) + u8(s.grouping));
    // One flag 1 row per depot and goods sums the staged triples, with missing ones counting 0, so
    // the several out and end steps add up. Goods absent from t_goods, or with a nonzero F_flag
    // there, get no total row.
    r.exec(QStringLiteral(
        "insert into tempDepot(F_depot,F_goodcode,F_goodName, F_begin,F_begin1,F_beginPrice,F_enter,F_enter1,"
        "F_enterPrice,F_out,F_out1, F_outPrice,F_end,F_end1,F_endPrice,F_flag) select F_depot,f_goodcode,f_goodname, "
        "Sum(COALESCE(F_begin,0)) As F_begin,Sum(COALESCE(F_begin1,0)) As F_begin1, Sum(COALESCE(F_beginPrice,0)) As "
        "F_beginPrice1,Sum(COALESCE(F_enter,0)) As F_enter, Sum(COALESCE(F_enter1,0)) As F_enter1,"
        "sum(COALESCE(f_enterPrice,0)) as f_enterPrice1, Sum(COALESCE(F_out,0)) As F_out,Sum(COALESCE(F_out1,0)) As "
        "F_out1,sum(COALESCE(F_outPrice,0)) as F_outPrice1, Sum(COALESCE(F_end,0)) As F_End,Sum(COALESCE(F_end1,0)) "
        "As F_End1,Sum(COALESCE(F_endPrice,0)) as F_endPrice1,1 from tempDepot where (F_goodcode in (select F_code "
        "from t_goods where F_flag = 0))  Group by F_depot,F_goodCode,F_goodName "));
    // The working-table depot clause; a row whose depot name is empty stays like one without.
    QString workDepot;
    if (session.restricted()) {
        r.params.insert(session.depotParams());
        workDepot = QStringLiteral("or (not(F_depot in (:sessionDepots)) and F_depot <> '') ");
    }
    // Deleting the flag 0 rows leaves only the totals; for restricted sessions the same statement
    // also drops total rows whose non-empty depot is outside the session's depots.
    r.exec(QStringLiteral("delete from tempDepot where (F_flag = 0 ") + workDepot + QStringLiteral(") "));
    // Spec, type, address and unit come from t_Goods, and rows are ordered by goods code, then
    // depot.
    return prSelect(r,
        QStringLiteral("select td.F_depot,td.F_goodcode,td.F_goodName,td.F_begin, td.F_begin1,td.F_beginPrice,"
                       "td.F_enter,td.F_enter1,td.F_enterPrice,td.F_out, td.F_out1,td.F_outPrice,td.F_end,td.F_end1,"
                       "td.F_endPrice, g.F_spec,g.F_type,g.F_address,g.F_unit from tempDepot as td Left join t_Goods "
                       "as g on td.F_goodcode = g.F_code order by td.F_goodcode,td.F_depot,td.F_goodName "),
        session, out, error);
}

bool run(const QString& key, Connection& c, const Session& session, const SysOptions&, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    // Each report module's key selects its build; an unknown key fails with the key in the error
    // and leaves out untouched.
    if (key == ProfitSummary::key())
        return lirunTotalTj(c, session, f, out, error);
    if (key == ProfitDetail::key())
        return lirunDetailTj(c, session, f, out, error);
    if (key == SalesChart::key())
        return saleLiRunFx(c, session, f, out, error);
    if (key == BusinessSummary::key())
        return jingYingTotalTj(c, session, f, out, error);
    if (key == GoodsRanking::key())
        return goodXSdetailTj(c, session, f, out, error);
    if (key == GoodsPurchaseSaleStock::key())
        return goodJXCdetailTj(c, session, f, out, error);
    if (error)
        *error = QStringLiteral("unknown report: ") + key;
    return false;
}
} // namespace ProfitReference
