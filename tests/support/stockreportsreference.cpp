/*
 * Recomputes four stock reports with hand-written SQL straight from the document tables, so the
 * program's own report builds can be checked against them: the movement summary, the movement
 * detail, the stock query and the stock alarm. Each build fills a working table (tempDepot or
 * tempBill) in a fixed order: it clears the table, inserts partial sums for each class of document
 * line, adds F_flag 1 rows that total them, deletes the partial rows and applies the costing mode.
 * It then reads the rows and marks into a ReportResult whose columns come from the program's
 * report class. RefRunner carries the bound parameters and one sticky error through all steps of a
 * build, and refFinish turns that error into the result. run picks a build by report key, and
 * mismatch runs the program and the reference on one connection and returns a failure text or the
 * comparison.
 */
#include "stockreportsreference.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "masterdata/goodsservice.h"
#include "masterdata/likepattern.h"
#include "reportcompare.h"
#include "reports/reportregistry.h"
#include "reports/stockalarm.h"
#include "reports/stockmovementdetail.h"
#include "reports/stockmovementsummary.h"
#include "reports/stockquery.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Runs the statements of one build with one set of bound values.
class RefRunner
{
public:
    // The working tables are checked only here; if that fails, m_ok is false from the start, so
    // every exec and select returns false at once and the build ends with this message.
    explicit RefRunner(Connection& c)
        : m_c(c)
    {
        // The working tables are made on first need, as the program's builds make them.
        if (!m_c.ensureWorkingTables()) {
            m_error = m_c.errorString();
            m_ok = false;
        }
    }
    // Named values shared by all statements of one build. like, category and refWorkDepot add to
    // the map as they write clauses, and each statement passes the whole map to Sql::exec. A name
    // inserted twice replaces the first value, which does no harm here: each reuse, such as depot
    // for both m.F_Depot and m.F_client, binds the same text as the same kind of pattern.
    SqlParams params;
    // Stops at the first failure: once m_ok is false no later statement runs. The message keeps
    // the failing SQL so the output shows which step broke.
    bool exec(const QString& sql)
    {
        if (!m_ok)
            return false;
        QSqlQuery q(m_c.db());
        if (!Sql::exec(q, sql, params)) {
            m_error = q.lastError().text() + QStringLiteral(" in: ") + sql;
            m_ok = false;
        }
        return m_ok;
    }
    // q is replaced by a fresh query on the connection, so callers pass a default-built QSqlQuery.
    // A false return makes the caller skip its row loop.
    bool select(QSqlQuery& q, const QString& sql)
    {
        if (!m_ok)
            return false;
        q = QSqlQuery(m_c.db());
        if (!Sql::exec(q, sql, params)) {
            m_error = q.lastError().text() + QStringLiteral(" in: ") + sql;
            m_ok = false;
        }
        return m_ok;
    }
    // "And COALESCE(column,'') like :name escape '!' " when the box is not blank.
    QString like(const char* head, const char* column, const char* name, const QString& text, bool contains)
    {
        // Blank or all-space text adds neither a clause nor a parameter, so an empty filter box
        // matches every row.
        if (text.trimmed().isEmpty())
            return QString();
        // contains and prefix choose the LikePattern form. The same escape clause is appended, so
        // quotes and wildcards in the text match literally as LikePattern escapes them.
        params.insert(u8(name), contains ? LikePattern::contains(text) : LikePattern::prefix(text));
        // COALESCE lets a NULL column compare as empty text instead of making the whole condition
        // unknown. Example: head And, column d.F_goodname and name name give And
        // COALESCE(d.F_goodname,'') like :name, then the escape clause.
        return u8(head) + QStringLiteral(" COALESCE(") + u8(column) + QStringLiteral(",'') like :") + u8(name)
            + LikePattern::escapeClause();
    }
    QString category(const char* column, const QString& path)
    {
        // A blank path adds nothing. Otherwise the trimmed path, the shared params and the name
        // stem cat go to GoodsService::categoryClause, which writes the clause for the given
        // column.
        if (path.trimmed().isEmpty())
            return QString();
        return GoodsService::categoryClause(u8(column), path.trimmed(), params, QStringLiteral("cat"));
    }
    // Dates written into the SQL text rather than bound, as yyyy-MM-dd in single quotes. On
    // PostgreSQL the literal is wrapped as CAST('2024-04-01' AS TIMESTAMP), so it has a timestamp
    // type when it fills date columns.
    QString date(const QDate& d) const
    {
        const QString t = QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        return m_c.isPostgres() ? QStringLiteral("CAST(") + t + QStringLiteral(" AS TIMESTAMP)") : t;
    }
    QString error() const { return m_error; }
    bool ok() const { return m_ok; }

private:
    Connection& m_c;
    QString m_error;
    // Set false by the first failure and never reset, so one RefRunner serves a single build.
    bool m_ok = true;
};

// Every numeric kind is compared as a double, whatever integer or decimal type the driver hands
// back. A NULL stays a typed null instead of becoming 0.
QVariant refNumber(const QVariant& v)
{
    return v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble());
}

// Dates::toDate turns a timestamp or text date from either driver into a QDate. A NULL stays a
// null QDate.
QVariant refDate(const QVariant& v)
{
    return v.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(Dates::toDate(v));
}

// A row of a select, each value as the column's kind wants it.
QVariantList refRow(const QSqlQuery& q, const QList<ReportColumn>& columns)
{
    QVariantList row;
    // Columns are matched by position: value i of the select fills columns[i]. Each select below
    // must therefore list its fields in the order of the report class's columns.
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant v = q.value(i);
        switch (columns[i].kind) {
        case ReportColumn::Quantity:
        case ReportColumn::Price:
        case ReportColumn::Amount:
        case ReportColumn::Number:
            row << refNumber(v);
            break;
        case ReportColumn::Date:
            row << refDate(v);
            break;
        case ReportColumn::DocumentKind:
            // Document kinds are compared as ints, and a NULL kind stays a typed null int.
            row << (v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt()));
            break;
        case ReportColumn::Text:
            // Text is kept exactly as the driver returns it.
            row << v;
            break;
        }
    }
    return row;
}

bool refFinish(RefRunner& r, const Session& session, ReportResult& out, QString* error)
{
    // On failure, rows and marks are cleared so a half-built result is never compared, and the
    // runner's message is handed out only when error is not null.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    // A session with neither the price right nor admin rights gets the value columns taken out
    // after the rows are read.
    if (!(session.rPrice || session.isAdmin()))
        out.removeValueColumns();
    return true;
}

// The working-table depot clause; a row whose depot name is empty stays like one without.
QString refWorkDepot(RefRunner& r, const Session& s)
{
    // An unrestricted session adds no depot condition, so the final delete removes only the
    // partial rows.
    if (!s.restricted())
        return QString();
    // Adds the session's depot list and an or-branch for the final delete: a row goes when its
    // depot is outside the list and not empty. An empty or NULL depot makes one of the two tests
    // false or unknown, so such a row is kept.
    r.params.insert(s.depotParams());
    return QStringLiteral("or (not(F_depot in (:sessionDepots)) and F_depot <> '') ");
}
} // namespace

namespace StockReportsReference {

bool depotChangeFx(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    // Starts from an empty result so no rows or marks of an earlier call remain.
    out = ReportResult();
    out.columns = StockMovementSummary::columns();
    RefRunner r(c);
    // The goods filters test the copies of name, code and category stored on the line, so a line
    // still matches under the name it was written with. Name is a contains match; code and depot
    // are prefix matches.
    const QString name = f.goodName.trimmed();
    const QString goods = r.like("And", "d.F_goodname", "name", name, true)
        + r.like("and", "d.F_goodcode", "code", f.goodCode, false) + r.category("d.F_type", f.category);
    // line applies the depot text to the header depot for classes A and C. second applies the same
    // text to m.F_client for classes B and D, under the same parameter name.
    const QString line = goods + r.like("And", "m.F_Depot", "depot", f.depot, false);
    const QString second = goods + r.like("And", "m.F_client", "depot", f.depot, false);
    // Opening stock is filtered on the master's name, code and category through the join with
    // t_goods, and on its own depot.
    const QString opening = r.like("And", "g.F_name", "name", name, true)
        + r.like("And", "g.F_code", "code", f.goodCode, false) + r.category("g.F_type", f.category)
        + r.like("And", "d.F_Depot", "depot", f.depot, false);
    // When the filter has no start date, a date far in the past is bound so no line counts as
    // before the period. A missing end date gets one far in the future.
    r.params.insert(QStringLiteral("from"), Dates::sqlDate(f.from.isValid() ? f.from : QDate(1900, 8, 14)));
    r.params.insert(QStringLiteral("to"), Dates::sqlDate(f.to.isValid() ? f.to : QDate(3000, 8, 14)));
    // The opening takes lines strictly before from, the period takes from through to inclusive,
    // and the close takes everything up to to. A line dated on from therefore counts in the
    // period, not the opening.
    const QString openDate = QStringLiteral("and m.F_makeDate < :from ");
    const QString periodDate = QStringLiteral("and m.F_makeDate >= :from and m.F_makeDate <= :to ");
    const QString closeDate = QStringLiteral("and m.F_makeDate <= :to ");
    // Grouping keeps the line's own name, type, spec, unit and address. Lines of a good written
    // before and after a rename stay apart, and the final aggregate groups by the same fields.
    const QString g1 = QStringLiteral("Group by m.F_depot,d.F_address,d.f_goodcode,d.f_goodName,d.f_type, "
                                      "d.f_spec,d.f_unit ");
    const QString g2 = QStringLiteral("Group by m.F_client,d.F_address,d.f_goodcode,d.f_goodName,d.f_type,d.f_spec,"
                                      "d.f_unit ");
    // All class steps group alike; only the depot column differs, m.F_depot for A and C and
    // m.F_client for B and D.
    const QString g3 = g2, g4 = g1, g5 = g1, g6 = g2, g7 = g1, g8 = g2;

    // Each build clears tempDepot first, so rows from another report or run cannot add into the
    // sums.
    r.exec(QStringLiteral("delete from tempDepot"));
    // Opening stock is undated, so it enters both the opening and the closing columns. The left
    // join keeps a good the master lacks, with NULL master fields, until the final aggregate drops
    // it.
    r.exec(QStringLiteral(
               "Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName,F_Type, F_Spec,F_Unit,F_Begin,F_begin1,"
               "f_beginPrice,F_End,f_end1,f_endPrice,F_flag) select d.F_depot,g.F_address,g.F_Code,g.f_Name,g.F_Type,"
               "g.F_Spec,g.F_Unit, Sum(D.F_Amount) As F_Amount1,Sum(D.f_totalprice) As F_CBprice,sum(d.f_totalprice), "
               "Sum(D.F_Amount) As F_Amount3,Sum(D.f_totalprice) As F_Amount4,sum(d.f_totalprice),0 from t_begDept As "
               "D left join t_goods g on d.f_goodcode = g.f_code Where (1=1)")
        + opening + QStringLiteral(" Group by d.F_depot,g.F_address,g.f_code,g.f_name,g.f_type,g.f_spec,g.f_unit "));
    // Opening: classes A, B, D, C before the period.
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName, F_type,F_spec,F_unit,F_begin,"
                          "F_begin1,f_beginPrice,F_flag) select m.F_depot,d.F_address,d.f_goodCode,d.f_goodName,"
                          "d.f_type, d.f_spec,d.f_unit,sum(m.F_OperFlag * d.f_Amount) As f_Amount,sum(m.F_OperFlag * "
                          "d.F_CBprice) As F_CBprice, sum(m.F_OperFlag * d.F_totalprice) As F_totalprice,0 from depotD "
                          "As D Left Join DepotM As M On d.F_Code = m.F_Code Where (COALESCE(d.F_flag,0) <> "
                          "1)and(COALESCE(m.F_flag,0) <> 12 and COALESCE(m.F_flag,0) <> 13) ")
        + openDate + line + g1);
    // Class B before the period: the quantity moves at F_client with the header's sign.
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName,F_type, F_Spec,F_Unit,F_Begin,"
                          "F_begin1,f_beginPrice,F_flag) select m.F_client,d.F_address,d.f_goodCode,d.f_goodName,"
                          "d.f_type,d.f_spec, d.f_unit,sum(m.F_OperFlag * d.f_Amount) As f_Amount, sum(m.F_OperFlag * "
                          "d.F_CBprice) As F_CBprice,sum(m.F_OperFlag * d.f_totalprice) as f_totalprice,0 From depotD "
                          "As D Left Join DepotM As M On d.F_Code = m.F_Code Where (COALESCE(d.F_flag,0) <> "
                          "1)and(COALESCE(m.F_flag,0) = 12 or COALESCE(m.F_flag,0) = 13) ")
        + openDate + second + g2);
    // Class D before the period: the quantity leaves F_client whatever the header direction. This
    // step does not test d.F_flag.
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName, F_type,F_Spec,F_Unit,F_Begin,"
                          "F_begin1,f_beginPrice,F_flag) select m.F_client,d.F_address,d.f_goodCode,d.f_goodName,"
                          "d.f_type,d.f_spec, d.f_unit,sum(-d.f_Amount) As f_Amount1,sum(-d.F_CBprice) As F_CBprice, "
                          "sum(-d.F_totalPrice) As F_totalPrice,0 from depotD As D Left Join DepotM As M On d.F_Code = "
                          "m.F_Code Where (COALESCE(m.f_flag,0) = 10) ")
        + openDate + second + g3);
    // Class C counts against the header direction. Example: F_OperFlag 1 and an amount of 2.5 give
    // -2.5 at m.F_depot.
    r.exec(
        QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName, F_type,F_Spec,F_Unit,F_Begin,"
                       "F_begin1,f_beginPrice,F_flag) select m.F_depot,d.F_address,d.f_goodCode,d.f_goodName,"
                       "d.f_type, d.f_spec,d.f_unit,sum(-d.f_Amount * m.F_OperFlag) As f_Amount, sum(-d.F_CBprice * "
                       "m.F_OperFlag) As F_CBprice,sum(-d.f_totalprice * m.F_OperFlag) as f_totalprice,0 from depotD "
                       "As D Left Join DepotM As M On d.F_Code = m.F_Code Where (COALESCE(d.F_flag,0) = 1) ")
        + openDate + line + g4);
    // Receipts of the period.
    const QString enterHead
        = QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName,F_type, F_spec,F_Unit,F_enter,"
                         "f_enter1,F_enterPrice,F_flag) select ");
    // The select tail shared by receipts and issues sums without signs, since the where clause of
    // each step already decides the direction.
    const QString measures
        = QStringLiteral(",d.F_address,d.f_goodCode,d.f_goodName,d.f_type,d.f_spec, "
                         "d.f_unit,sum(d.f_Amount) As f_Amount,sum(d.F_CBprice) As F_CBprice, "
                         "sum(d.f_totalprice) as f_totalprice,0 From depotD As D Left Join DepotM As "
                         "M On d.F_Code = m.F_Code ");
    // Receipts at the header depot: incoming headers other than m.F_flag 13, whose receipts the
    // next step counts at F_client.
    r.exec(enterHead + QStringLiteral("m.F_depot") + measures
        + QStringLiteral("Where (COALESCE(m.F_OperFlag,0) = 1)and(COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) "
                         "<> 13) ")
        + periodDate + line + g5);
    r.exec(enterHead + QStringLiteral("m.F_client") + measures
        + QStringLiteral("Where (COALESCE(m.F_OperFlag,0) = 1)and(COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) "
                         "= 13) ")
        + periodDate + second + g6);
    // Class C lines on an outgoing header are receipts at the header depot, in line with their
    // reversed sign in the balances.
    r.exec(enterHead + QStringLiteral("m.F_depot") + measures
        + QStringLiteral("Where (COALESCE(m.F_OperFlag,0) = -1 and COALESCE(d.F_flag,0) = 1) ") + periodDate + line
        + g5);
    // Issues of the period.
    const QString outHead
        = QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName, F_type,F_Spec,F_Unit,F_out,"
                         "f_out1,f_outPrice,f_flag) select ");
    // Issues at the header depot: outgoing headers other than m.F_flag 12, which the next step
    // counts at F_client.
    r.exec(outHead + QStringLiteral("m.F_depot") + measures
        + QStringLiteral("Where (COALESCE(m.F_operFlag,0) = -1)and(COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) "
                         "<> 12) ")
        + periodDate + line + g7);
    r.exec(outHead + QStringLiteral("m.F_client") + measures
        + QStringLiteral("Where (COALESCE(m.F_operFlag,0) = -1)and(COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) "
                         "= 12) ")
        + periodDate + second + g8);
    // Class D lines are issues at F_client for either header direction.
    r.exec(outHead + QStringLiteral("m.F_client") + measures + QStringLiteral("where (COALESCE(m.f_flag,0) = 10) ")
        + periodDate + second + g2);
    // Class C lines on an incoming header are issues at the header depot.
    r.exec(outHead + QStringLiteral("m.F_depot") + measures
        + QStringLiteral("Where (COALESCE(m.F_operFlag,0) = 1)and(COALESCE(d.F_flag,0) = 1) ") + periodDate + line
        + g7);
    // Closing: classes A, B, C, D up to the end of the period.
    const QString endHead = QStringLiteral("Insert into tempDepot(F_depot,F_address,F_GoodCode,F_GoodName, F_type,"
                                           "F_Spec,F_Unit,F_end,F_end1,f_endPrice,F_flag) select ");
    const QString cols = QStringLiteral(",d.F_address,d.f_goodCode,d.f_goodName,d.f_type,d.f_spec,d.f_unit,");
    // The closing repeats the opening classes with the end date inclusive. Adding the period
    // movement of a class to its opening gives its closing.
    r.exec(endHead + QStringLiteral("m.F_depot") + cols
        + QStringLiteral("sum(m.F_OperFlag * d.f_Amount) As f_Amount,sum(m.F_OperFlag * d.F_CBprice) As F_CBprice, "
                         "sum(m.F_OperFlag * d.f_totalprice) as f_totalprice,0 From depotD As D Left Join DepotM As M "
                         "On d.F_Code = m.F_Code Where (COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) <> 12 and "
                         "COALESCE(m.F_flag,0) <>13) ")
        + closeDate + line + g4);
    r.exec(endHead + QStringLiteral("m.F_client") + cols
        + QStringLiteral("sum(m.F_OperFlag * d.f_Amount) As f_Amount,sum(m.F_OperFlag * d.F_CBprice) As F_CBprice, "
                         "sum(m.F_OperFlag * d.f_totalprice) as f_totalprice,0 from depotD As D Left Join DepotM As M "
                         "On d.F_Code = m.F_Code Where (COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) = 12 or "
                         "COALESCE(m.F_flag,0) = 13) ")
        + closeDate + second + g2);
    r.exec(endHead + QStringLiteral("m.F_depot") + cols
        + QStringLiteral("sum(-d.f_Amount * m.F_OperFlag) As f_Amount, sum(-d.F_CBprice * m.F_OperFlag) As F_CBprice,"
                         "sum(-d.f_totalprice * m.F_OperFlag) as f_totalprice,0 From depotD As D Left Join DepotM As M "
                         "On d.F_Code = m.F_Code Where (COALESCE(d.F_flag,0) = 1) ")
        + closeDate + line + g4);
    r.exec(endHead + QStringLiteral("m.F_client") + cols
        + QStringLiteral("sum(-d.f_Amount) As f_Amount, sum(-d.F_CBprice) As F_CBprice,sum(-d.f_totalprice) as "
                         "f_totalprice,0 from depotD As D Left Join DepotM As M On d.F_Code = m.F_Code Where "
                         "(COALESCE(m.f_flag,0) = 10) ")
        + closeDate + second + g3);
    // Sums the partial rows into F_flag 1 rows, one for each depot, address and set of line
    // fields. COALESCE turns the columns a step left unset into 0. Only codes found in t_goods
    // with F_flag = 0 pass, so goods the master lacks and goods whose stop flag is NULL or not
    // zero drop out.
    r.exec(QStringLiteral(
        "insert into tempDepot(F_depot,F_address,F_goodcode,F_goodName,F_type,F_spec,F_unit, F_begin,F_begin1,"
        "F_beginPrice,F_enter,F_enter1,F_enterPrice,F_out,F_out1, F_outPrice,F_end,F_end1,F_endPrice,F_flag) select "
        "F_depot,F_address,f_goodcode,f_goodname,f_type,f_spec,f_unit, Sum(COALESCE(F_begin,0)) As F_begin,"
        "Sum(COALESCE(F_begin1,0)) As F_begin1, Sum(COALESCE(F_beginPrice,0)) As "
        "F_beginPrice1,Sum(COALESCE(F_enter,0)) "
        "As F_enter, Sum(COALESCE(F_enter1,0)) As F_enter1,sum(COALESCE(F_enterPrice,0)) as f_enterPrice1, "
        "Sum(COALESCE(F_out,0)) As F_out,Sum(COALESCE(F_out1,0)) As F_out1, sum(COALESCE(F_outPrice,0)) as "
        "F_outPrice1,Sum(COALESCE(F_end,0)) As F_End, Sum(COALESCE(F_end1,0)) As F_End1,Sum(COALESCE(F_endPrice,0)) as "
        "F_endPrice1,1 from TempDepot where (F_goodcode in (select F_code from t_goods where F_flag = 0))  Group by "
        "F_depot,F_address,F_goodCode,F_goodName,F_type,F_spec,F_unit "));
    // One delete removes the partial rows and, for a restricted session, the summed rows of other
    // depots.
    r.exec(
        QStringLiteral("delete from tempDepot where (F_flag = 0 ") + refWorkDepot(r, session) + QStringLiteral(") "));
    // Mode 0 values every quantity at the master's F_enterPrice and stores that unit price in
    // F_begin1. Example: a price of 4 and a closing of 2.5 give F_endPrice 10. Mode 1 copies the
    // cost sums into the value columns. Any other mode keeps the total-price sums as values and
    // copies them into the cost columns.
    if (options.costingMode == 0)
        r.exec(QStringLiteral("update tempDepot set F_begin1 = t_goods.F_enterPrice, F_beginPrice = "
                              "t_goods.F_enterPrice * F_begin, F_enterPrice = t_goods.F_enterPrice * F_enter, "
                              "F_outPrice = t_goods.F_enterPrice * F_out, F_endPrice = t_goods.F_enterPrice * F_end "
                              "from t_goods where tempDepot.F_goodCode = t_goods.F_code "));
    else if (options.costingMode == 1)
        r.exec(QStringLiteral("update tempDepot set F_beginPrice = F_begin1,F_enterPrice = F_enter1, F_outPrice = "
                              "F_out1,F_endPrice = F_end1 "));
    else
        r.exec(QStringLiteral("update tempDepot set F_begin1 = F_beginPrice,F_enter1 = F_enterPrice, F_out1 = "
                              "F_outPrice,F_end1 = F_endPrice "));
    QSqlQuery q;
    // The field order follows StockMovementSummary::columns, which refRow relies on. Sorting by
    // depot and good makes the order of rows fixed.
    if (r.select(q,
            QStringLiteral("select F_Depot,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Address,F_Unit,F_Begin,F_beginPrice,"
                           "F_Enter,F_enterPrice,F_Out,F_outPrice,F_End,F_endPrice from tempDepot order by F_depot,"
                           "F_goodcode,F_goodname,F_type,F_spec,F_address,F_unit"))) {
        while (q.next()) {
            // The result filter of the window: some quantity is not zero.
            if (!f.all && q.value(7).toDouble() == 0 && q.value(9).toDouble() == 0 && q.value(11).toDouble() == 0
                && q.value(13).toDouble() == 0)
                continue;
            out.rows << refRow(q, out.columns);
            // One mark is appended for each kept row, so marks stay in step with rows. A negative
            // closing quantity is marked NegativeStock.
            out.marks << (q.value(13).toDouble() < 0 ? ReportResult::NegativeStock : ReportResult::Plain);
        }
    }
    // Errors and the removal of value columns are handled in refFinish, after all rows are read.
    return refFinish(r, session, out, error);
}

// Builds the stock query: the current quantity and value for each depot and good over all
// documents, with no date bounds. It uses the summary's classes A, B, D and C. Each step writes
// only F_end and two value sums, the cost sum in F_endPrice and the total-price sum in F_outPrice,
// and the costing step turns these into a unit price and a value.
bool depotBegTj(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = StockQuery::columns(session);
    RefRunner r(c);
    // Here code, name and spec are contains matches; depot stays a prefix match.
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed(), spec = f.spec.trimmed();
    const QString opening = r.like("And", "d.F_depot", "depot", f.depot, false)
        + r.like("And", "g.F_Code", "code", code, true) + r.like("And", "g.F_Name", "name", name, true)
        + r.category("g.F_type", f.category) + r.like("And", "g.F_spec", "spec", spec, true);
    const QString goods = r.like("And", "d.F_goodCode", "code", code, true)
        + r.like("And", "d.F_goodName", "name", name, true) + r.category("d.F_type", f.category)
        + r.like("And", "d.F_spec", "spec", spec, true);
    const QString line = r.like("And", "M.F_Depot", "depot", f.depot, false) + goods;
    const QString second = r.like("And", "M.F_client", "depot", f.depot, false) + goods;
    r.exec(QStringLiteral("delete from tempDepot"));
    // COALESCE lets opening stock of a good with a NULL stop flag through this step. The final
    // aggregate's F_flag = 0 test still drops that good.
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_goodCode,F_end,f_endprice,F_outPrice,F_flag) Select "
                          "d.F_Depot,d.F_goodCode,sum(d.F_Amount) As F_Amount1, sum(d.F_totalPrice) as F_totalPrice1,"
                          "sum(d.F_totalPrice) as F_totalPrice2,0 from t_begDept As D Left Join t_goods As g On "
                          "d.F_goodCode = g.F_code Where (COALESCE(g.F_flag,0) = 0) ")
        + opening + QStringLiteral(" Group by d.F_Depot,d.F_goodCode "));
    // Classes A and C count at the header depot and B and D at F_client, with the same signs as in
    // the summary.
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_goodCode,f_end,F_endprice,F_outPrice,F_flag) select "
                          "m.F_Depot,d.F_goodCode,sum(m.F_OperFlag * d.F_Amount) As F_Amount1, sum(m.F_OperFlag * "
                          "d.F_CBprice) as F_totalPrice,sum(m.F_OperFlag * d.F_totalPrice) as F_totalPrice1,0 from "
                          "DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code Where (COALESCE(d.F_flag,0) <> "
                          "1)and(COALESCE(m.F_flag,0) <> 12 and COALESCE(m.F_flag,0) <> 13) ")
        + line + QStringLiteral("Group by M.F_depot,d.F_goodCode "));
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_goodCode,f_end,F_endprice,F_outPrice,F_flag) select "
                          "m.F_client,d.F_goodCode,sum(m.F_OperFlag * d.F_Amount) As F_Amount1, sum(m.F_OperFlag * "
                          "d.F_CBprice) as F_totalPrice, sum(m.F_OperFlag * d.F_totalPrice) as F_totalPrice1,0 from "
                          "DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code Where (COALESCE(d.F_flag,0) <> "
                          "1)and(COALESCE(m.F_flag,0) = 12 or COALESCE(m.F_flag,0) = 13) ")
        + second + QStringLiteral("Group by M.F_client,d.F_goodCode "));
    r.exec(
        QStringLiteral("Insert into tempDepot(F_depot,F_goodCode,f_end,F_endprice,f_outPrice,F_flag) select "
                       "m.F_client,d.F_goodCode,sum(-d.F_Amount) As F_Amount,sum(-d.F_CBprice) as F_totalPrice, "
                       "sum(-d.F_totalPrice) as F_totalPrice1,0 from DepotD As D Left Join DepotM As M On D.F_Code = "
                       "M.F_Code Where (COALESCE(m.F_flag,0)=10) ")
        + second + QStringLiteral("Group by m.F_client,d.F_goodCode "));
    r.exec(QStringLiteral("Insert into tempDepot(F_depot,F_goodCode,f_end,F_endprice,f_outPrice,F_flag) select "
                          "m.F_Depot,d.F_goodCode,sum(-d.F_Amount * m.F_OperFlag) As F_Amount1, sum(-d.F_CBprice * "
                          "m.F_OperFlag) as F_totalPrice1, sum(-d.F_totalPrice * m.F_OperFlag) as F_totalPrice2,0 from "
                          "DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code Where (COALESCE(d.F_flag,0) = 1) ")
        + line + QStringLiteral("Group by M.F_depot,d.F_goodCode "));
    // Name, type, spec, address and unit come from the master, not the lines. A renamed good
    // therefore sums into one row per depot under its current name.
    r.exec(QStringLiteral(
        "Insert into tempDepot(F_depot,F_goodcode,F_goodname,F_type,F_spec, F_Address,F_unit,F_end,F_endPrice,"
        "F_outPrice,F_flag)select d.F_depot,d.F_goodcode,g.F_name,g.F_type,g.F_spec,g.F_Address, g.F_unit,"
        "sum(COALESCE(F_end,0)) as F_end,sum(COALESCE(f_endprice,0)) as f_endPrice, sum(COALESCE(f_outprice,0)) as "
        "f_outPrice,1 from tempDepot as d left join t_goods as g on d.F_goodcode = g.F_code where (F_goodcode in "
        "(select F_code from t_goods where F_flag = 0)) group by d.F_depot,d.F_goodcode,g.F_name,g.F_type,g.F_spec,"
        "g.F_Address, g.F_unit "));
    r.exec(
        QStringLiteral("delete from tempDepot where (F_flag = 0 ") + refWorkDepot(r, session) + QStringLiteral(") "));
    // Mode 0 stores the master price as the unit price in F_beginPrice and values the stock at it.
    // Mode 1 derives the unit price from the cost sum. Other modes derive it from the total-price
    // sum, which also becomes the value. Example: 10 over 2.5 gives 4; with a quantity of 0 the
    // divisor is 1, so the whole sum becomes the unit price.
    if (options.costingMode == 0)
        r.exec(
            QStringLiteral("update tempDepot set F_beginPrice = t_goods.F_enterPrice, F_endPrice = "
                           "t_goods.F_enterPrice * F_end from t_goods where tempDepot.F_goodCode = t_goods.F_code "));
    else if (options.costingMode == 1)
        r.exec(QStringLiteral("update tempDepot set F_beginPrice = (F_endPrice/(case when f_end=0 then 1 else f_end "
                              "end)) "));
    else
        r.exec(QStringLiteral("update tempDepot set F_beginPrice = (F_outPrice/(case when f_end=0 then 1 else f_end "
                              "end)), F_endPrice = F_outPrice "));
    QSqlQuery q;
    if (r.select(q,
            QStringLiteral("select td.F_goodcode,td.F_goodName,td.F_type,td.F_spec, td.F_address,td.F_unit,td.F_depot,"
                           "td.F_end,td.F_beginPrice,td.F_endPrice, g.F_ZF1,g.F_ZF2,g.F_ZF3,g.F_ZF4,g.F_ZF5,g.F_SZ1,"
                           "g.F_SZ2,g.F_SZ3,g.F_RQ1, g.F_RQ2,g.F_RQ3 from tempDepot as td Left join t_goods as g on "
                           "td.F_goodcode = g.F_code Order by td.F_goodcode,td.F_Depot"))) {
        while (q.next()) {
            // Unless all is set, a row with a current quantity of 0 is skipped.
            if (!f.all && q.value(7).toDouble() == 0)
                continue;
            out.rows << refRow(q, out.columns);
            // A negative current quantity is marked NegativeStock.
            out.marks << (q.value(7).toDouble() < 0 ? ReportResult::NegativeStock : ReportResult::Plain);
        }
    }
    return refFinish(r, session, out, error);
}

// Builds the stock alarm: the total quantity of each good over all depots and documents, set
// against the master's F_deptUp and F_deptDown. The aggregate stores these in F_enter and F_out.
bool depotAlarmTj(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = StockAlarm::columns(session);
    RefRunner r(c);
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed();
    // Code and name are prefix matches, and there is no depot filter. The partial rows carry no
    // depot, so the quantities of all depots add up.
    const QString opening = r.like("And", "g.F_code", "code", code, false)
        + r.like("And", "g.F_name", "name", name, false) + r.category("g.F_type", f.category);
    const QString line = r.like("And", "d.F_GoodCode", "code", code, false)
        + r.like("And", "d.F_goodName", "name", name, false) + r.category("d.F_type", f.category);
    r.exec(QStringLiteral("delete from tempDepot"));
    r.exec(QStringLiteral("Insert into tempDepot(F_goodCode,F_end,F_flag) Select d.F_goodCode,sum(d.F_Amount) As "
                          "F_Amount,0 from t_begDept As D Left Join t_goods As g On d.F_goodCode = g.F_code Where "
                          "(COALESCE(g.F_flag,0) = 0) ")
        + opening + QStringLiteral(" Group by d.F_goodCode "));
    // Every line other than d.F_flag 1 counts with the header's sign here, m.F_flag 12 and 13
    // included.
    r.exec(QStringLiteral("Insert into tempDepot(F_goodCode,f_end,F_flag) select d.F_goodCode,"
                          "sum(d.F_Amount*m.F_operFlag) As F_Amount,0 from DepotD As D Left Join DepotM As M On "
                          "D.F_Code = M.F_Code Where (COALESCE(d.F_flag,0) <> 1) ")
        + line + QStringLiteral("Group by d.F_goodCode "));
    // Class D lines are subtracted once more, on top of the step above.
    r.exec(QStringLiteral("Insert into tempDepot(F_goodCode,f_end,F_flag) select d.F_goodCode,sum(-d.F_Amount) As "
                          "F_Amount,0 from DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code Where "
                          "(COALESCE(m.F_flag,0)=10) ")
        + line + QStringLiteral("Group by d.F_goodCode "));
    r.exec(QStringLiteral("Insert into tempDepot(F_goodCode,f_end,F_flag) select d.F_goodCode,sum(-d.F_Amount * "
                          "m.F_OperFlag) As F_Amount,0 from DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code "
                          "Where (COALESCE(d.F_flag,0)=1) ")
        + line + QStringLiteral("Group by d.F_goodCode "));
    // Grouping by d.F_depot still yields one row per good, since the partial rows leave the depot
    // NULL. COALESCE keeps a good whose stop flag is NULL, while a good the master lacks drops
    // out.
    r.exec(QStringLiteral(
        "Insert into tempDepot(F_goodcode,F_goodname,F_type,F_spec, F_unit,F_end,F_enter,F_out,F_flag)select "
        "d.F_goodcode,g.F_name,g.F_type,g.F_spec,g.F_unit, sum(F_end) as F_end,g.F_deptUp,g.F_deptDown,1 from "
        "tempDepot "
        "as d left join t_goods as g on d.F_goodcode = g.F_code where (F_goodcode in (select F_code from t_goods where "
        "COALESCE(F_flag,0) = 0)) group by d.F_depot,d.F_goodcode,g.F_name,g.F_type, g.F_spec,g.F_unit,g.F_deptUp,"
        "g.F_deptDown "));
    r.exec(QStringLiteral("delete from tempDepot where F_flag = 0"));
    // A good with both limits 0 is dropped. A NULL limit makes the test unknown, so such a good
    // stays.
    r.exec(QStringLiteral("delete from tempDepot where F_enter = 0 and F_out = 0"));
    QString condition;
    // Group 1 keeps goods under a lower limit that is not 0, group 2 goods over an upper limit
    // that is not 0, and any other value keeps all. Example: a quantity of 3 with lower limit 5
    // passes group 1; with lower limit 0 it does not.
    if (f.group == 1)
        condition = QStringLiteral("and (COALESCE(td.F_end,0) < COALESCE(td.F_out,0) and COALESCE(td.F_out,0) <> 0) ");
    else if (f.group == 2)
        condition
            = QStringLiteral("and (COALESCE(td.F_end,0) > COALESCE(td.F_enter,0) and COALESCE(td.F_enter,0) <> 0) ");
    QSqlQuery q;
    if (r.select(q,
            QStringLiteral("select td.F_goodcode,td.F_goodName,td.F_type,td.F_spec, g.F_address,td.F_unit,td.F_end,"
                           "td.F_enter,td.F_out, g.F_ZF1,g.F_ZF2,g.F_ZF3,g.F_ZF4,g.F_ZF5,g.F_SZ1,g.F_SZ2,g.F_SZ3,"
                           "g.F_RQ1, g.F_RQ2,g.F_RQ3 from tempDepot as td Left join t_goods as g on td.F_goodcode = "
                           "g.F_code where (1=1)")
                + condition + QStringLiteral("Order by td.F_goodcode"))) {
        while (q.next()) {
            out.rows << refRow(q, out.columns);
            out.marks << (q.value(8).toDouble() > q.value(6).toDouble() ? ReportResult::BelowLowerLimit
                                                                        : ReportResult::Plain);
        }
    }
    return refFinish(r, session, out, error);
}

// Builds the movement detail in tempBill: for each good an opening row, the lines of the period, a
// closing row and a separator. F_type tells them apart: -100 is opening, 100 closing, 101
// separator, and any other value is the header's m.F_flag. Rows sort by F_makeDate, so balance
// rows carry stamp dates before and after any document, and the separator a stamp one year later
// still.
bool depotDetailFx(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = StockMovementDetail::columns(session);
    RefRunner r(c);
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed(), depot = f.depot.trimmed();
    // Code is a prefix match and name a contains match, both on the master for opening stock and
    // on the line otherwise.
    const QString goodsFilter = r.like("and", "g.F_code", "code", code, false)
        + r.like("and", "g.F_Name", "name", name, true) + r.category("g.F_type", f.category);
    QString openingDepot = r.like("and", "d.F_depot", "depot", depot, false);
    const QString lineGoods = r.like("and", "d.F_goodCode", "code", code, false)
        + r.like("and", "d.F_goodName", "name", name, true) + r.category("d.F_type", f.category);
    QString line = lineGoods + r.like("and", "m.F_depot", "depot", depot, false);
    QString second = lineGoods + r.like("and", "m.F_client", "depot", depot, false);
    // A restricted session is filtered inside each statement rather than by a later delete. A line
    // whose depot, or whose F_client in classes B and D, is empty or NULL passes as well.
    if (session.restricted()) {
        r.params.insert(session.depotParams());
        openingDepot += QStringLiteral(" and ((d.F_depot in (:sessionDepots))Or(COALESCE(d.F_depot,'') = '')) ");
        line += QStringLiteral(" and ((m.F_depot in (:sessionDepots))Or(m.F_depot = '')or(m.F_depot is Null)) ");
        second += QStringLiteral(" and ((m.F_client in (:sessionDepots))Or(COALESCE(m.F_client,'') = '')) ");
    }
    r.params.insert(QStringLiteral("from"), Dates::sqlDate(f.from.isValid() ? f.from : QDate(1900, 8, 14)));
    r.params.insert(QStringLiteral("to"), Dates::sqlDate(f.to.isValid() ? f.to : QDate(3000, 8, 14)));
    const QString openDate = QStringLiteral("and m.F_makeDate < :from ");
    const QString periodDate = QStringLiteral("and m.F_makeDate >= :from and m.F_makeDate <= :to ");
    const QString closeDate = QStringLiteral("and m.F_makeDate <= :to ");
    // The column list shared by every insert. Each select below must follow its order, with the ZF
    // text, SZ number and RQ date fields in the middle.
    const QString C = QStringLiteral("Insert into tempBill(F_goodCode,F_Code,f_makeDate,F_type,F_amount, F_ZF1,F_ZF2,"
                                     "F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3, F_price,F_totalPrice,"
                                     "F_flag,F_client,F_address,F_date)");
    const QString from = QStringLiteral(" from DepotD As D Left Join DepotM As M On D.F_Code = M.F_Code Where ");
    // The same classes as in the summary: A and B count with the header's sign, D is subtracted,
    // and C counts against the header.
    const QString condA = QStringLiteral("(COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) <> 12 and "
                                         "COALESCE(m.F_flag,0) <> 13) ");
    const QString condB = QStringLiteral("(COALESCE(d.F_flag,0) <> 1)and(COALESCE(m.F_flag,0) = 12 or "
                                         "COALESCE(m.F_flag,0) = 13) ");
    const QString condD = QStringLiteral("(COALESCE(m.F_flag,0) =10) ");
    const QString condC = QStringLiteral("(COALESCE(d.F_flag,0) = 1) ");
    // Balance rows: the opening stock and classes A, B, D, C before (opening) or up to (closing) the period.
    auto balance = [&](const QDate& stamp, int kind, const QString& date) {
        // Writes unsummed balance rows for one stamp. Each row gets an empty F_code, the stamp as
        // make date, date and RQ dates, and kind as F_type, so a later group-by on these fields
        // sums them into one row per good.
        const QString s = r.date(stamp);
        const QString k = QString::number(kind);
        const QString fixed = QStringLiteral("'','','','','',0,0,0,") + s + QLatin1Char(',') + s + QLatin1Char(',') + s;
        // Opening stock puts the total price in both F_price and F_totalPrice. It is undated, so
        // it counts in the opening and the closing balance alike.
        r.exec(C + QStringLiteral(" select d.F_goodcode,'',") + s + QStringLiteral(",") + k
            + QStringLiteral(",d.F_Amount, ") + fixed + QStringLiteral(", d.F_totalPrice,d.F_totalPrice,0,'','',") + s
            + QStringLiteral(" from t_begDept as d Left join t_goods as g on d.F_goodcode = g.F_code where "
                             "(1=1) ")
            + goodsFilter + openingDepot);
        const QString head
            = C + QStringLiteral(" select d.F_goodcode,'',") + s + QStringLiteral(",") + k + QLatin1Char(',');
        const QString tail = QStringLiteral(",0,'','',") + s;
        // Document lines carry the signed cost sum in F_price and the signed total price in
        // F_totalPrice, for the costing modes to choose from.
        r.exec(head + QStringLiteral("(m.F_OperFlag * d.F_Amount) As F_Amount, ") + fixed
            + QStringLiteral(", (m.F_OperFlag * d.F_CBprice) As F_CBprice,(m.F_OperFlag * d.F_totalPrice) as "
                             "F_totalPrice")
            + tail + from + condA + date + line);
        r.exec(head + QStringLiteral("(m.F_OperFlag * d.F_Amount) As F_Amount, ") + fixed
            + QStringLiteral(", (m.F_OperFlag * d.F_CBprice) As F_CBprice,(m.F_OperFlag * d.F_totalPrice) as "
                             "F_totalPrice")
            + tail + from + condB + date + second);
        r.exec(head + QStringLiteral("(-d.F_Amount) As F_Amount, ") + fixed
            + QStringLiteral(", (-d.F_CBprice) as F_CBprice,(-d.F_totalPrice) as F_totalPrice") + tail + from + condD
            + date + second);
        r.exec(head + QStringLiteral("(-d.F_Amount * m.F_OperFlag) As F_Amount, ") + fixed
            + QStringLiteral(", (-d.F_CBprice * m.F_OperFlag) As F_CBprice, (-d.F_totalPrice * m.F_OperFlag) as "
                             "F_totalPrice")
            + tail + from + condC + date + line);
    };
    // Clears rows left by an earlier build before any insert.
    r.exec(QStringLiteral("delete from tempBill"));
    // Opening balance: everything before from, with a far past stamp and kind -100.
    balance(QDate(1900, 8, 14), -100, openDate);
    // Document lines of the period.
    const QString zf = QStringLiteral(", d.F_ZF1,d.F_ZF2,d.F_ZF3,d.F_ZF4,d.F_ZF5,d.F_SZ1,d.F_SZ2,d.F_SZ3,d.F_RQ1,"
                                      "d.F_RQ2,d.F_RQ3, d.F_price,");
    // Class A lines show the header's F_client as counterparty and sign quantity and total by the
    // header direction. F_type is m.F_flag, and F_price is the line's unit price, which has no
    // sign.
    r.exec(C + QStringLiteral(" select d.F_goodcode,d.F_code,m.F_makeDate,m.F_flag,(d.F_Amount*F_operFlag) As F_Amount")
        + zf + QStringLiteral("(d.F_totalPrice*F_operFlag) As F_totalPrice,0,m.F_client,d.F_address,m.F_date") + from
        + condA + periodDate + line);
    // Class B lines show m.F_depot as counterparty.
    r.exec(C + QStringLiteral(" select d.F_goodcode,d.F_code,m.F_makeDate,m.F_flag,(d.F_Amount*F_operFlag) As F_Amount")
        + zf + QStringLiteral("(d.F_totalPrice*F_operFlag) As F_totalPrice,0,m.F_depot,d.F_address,m.F_date") + from
        + condB + periodDate + second);
    // Class C lines take the opposite sign of the header direction.
    r.exec(C
        + QStringLiteral(" select d.F_goodcode,d.F_code,m.F_makeDate,m.F_flag,(d.F_Amount* -F_operFlag) As F_Amount")
        + zf + QStringLiteral("(d.F_totalPrice* -F_operFlag) As F_totalPrice,0,m.F_client,d.F_address,m.F_date") + from
        + condC + periodDate + line);
    // Class D lines are always negative, with m.F_depot as counterparty.
    r.exec(C + QStringLiteral(" select d.F_goodcode,d.F_code,m.F_makeDate,m.F_flag,(-d.F_Amount) As F_Amount") + zf
        + QStringLiteral("(-d.F_totalPrice) As F_totalPrice,0,m.F_depot,d.F_address,m.F_date") + from + condD
        + periodDate + second);
    // Closing balance: everything up to to, with a far future stamp and kind 100.
    balance(QDate(3000, 8, 14), 100, closeDate);
    const QString d1900 = r.date(QDate(1900, 8, 14)), d3000 = r.date(QDate(3000, 8, 14));
    // Adds a zero opening row for every good that has any row so far, so a good that only moves in
    // the period still gets an opening line. distinct folds the groups into one row per good.
    r.exec(C + QStringLiteral(" select distinct F_goodcode,'',") + d1900
        + QStringLiteral(",-100,0, '','','','','',0,0,0,") + d1900 + QLatin1Char(',') + d1900 + QLatin1Char(',') + d1900
        + QStringLiteral(", 0,0,0,'','',") + d1900
        + QStringLiteral(" from tempBill group by F_goodcode, F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,"
                         "F_RQ2,F_RQ3 "));
    // With all set, every good the goods filter matches gets zero opening and closing rows, so
    // goods without stock or movement are listed too.
    if (f.all) {
        for (const auto& [stamp, kind] : {std::pair {d1900, -100}, std::pair {d3000, 100}})
            r.exec(C + QStringLiteral(" select distinct g.F_code,'',") + stamp + QLatin1Char(',')
                + QString::number(kind) + QStringLiteral(",0, '','','','','',0,0,0,") + stamp + QLatin1Char(',') + stamp
                + QLatin1Char(',') + stamp + QStringLiteral(", 0,0,0,'','',") + stamp
                + QStringLiteral(" from t_goods as g where (1=1)") + goodsFilter
                + QStringLiteral(" group by g.F_code,g.f_name "));
    }
    const QString uf = QStringLiteral("F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3");
    // Sums the balance rows into one opening and one closing row per good with F_flag 1. F_price
    // here holds the summed cost or total price of the parts.
    r.exec(C + QStringLiteral("select F_goodcode,F_code,F_makeDate,F_type,sum(COALESCE(F_amount,0)) as F_amount, ") + uf
        + QStringLiteral(", sum(COALESCE(F_price,0)) as F_price,sum(COALESCE(F_totalPrice,0)),1,F_client,F_address,"
                         "F_date from tempBill where (COALESCE(F_type,0) = 100 or COALESCE(F_type,0) = -100) group by "
                         "F_goodCode,F_code,F_makeDate,F_type,F_client,F_address,F_date, ")
        + uf + QStringLiteral(" order by F_goodcode,F_makeDate "));
    // In mode 1 both assignments read the row's old values, so F_totalPrice gets the summed cost
    // and F_price that sum divided by the quantity; 10 over 4 gives 2.5. Other modes divide the
    // total price by the quantity. A quantity of 0 divides by 1.
    if (options.costingMode == 0)
        r.exec(
            QStringLiteral("update tempBill set F_price = t_goods.F_enterPrice, F_totalPrice = t_goods.F_enterPrice "
                           "* F_amount from t_goods where ((tempBill.F_goodcode = t_goods.F_code)and(tempBill.F_type "
                           "= 100 or tempBill.F_type = -100)) "));
    else if (options.costingMode == 1)
        r.exec(QStringLiteral("update tempBill set F_price = (F_price/(case when F_amount = 0 then 1 else F_amount "
                              "end)), F_totalPrice = F_price where ((F_type = 100 or F_type = -100)and F_flag = 1)"));
    else
        r.exec(
            QStringLiteral("update tempBill set F_price = (F_totalprice/(case when F_amount = 0 then 1 else F_amount "
                           "end)) where ((F_type = 100 or F_type = -100)and F_flag = 1)"));
    // Sums period lines that agree on document, date, kind, unit price, counterparty, address and
    // the extra fields into F_flag 1 rows.
    r.exec(C + QStringLiteral("select F_goodcode,F_code,F_makeDate,F_type,sum(F_amount) as F_amount, ") + uf
        + QStringLiteral(", F_price,sum(F_totalPrice),1,F_client,F_address,F_date from tempBill where "
                         "(COALESCE(F_type,0) <> 100 and COALESCE(F_type,0) <> -100) group by F_goodCode,F_code,"
                         "F_makeDate,F_type,F_price,F_client,F_address,F_date, ")
        + uf + QStringLiteral(" order by F_goodcode,F_makeDate "));
    // Drops the partial rows, keeping only the F_flag 1 rows written above.
    r.exec(QStringLiteral("delete from tempBill where (F_flag = 0)"));
    const QString d3001 = r.date(QDate(3001, 8, 14));
    // One separator row per good, kind 101, with a make date a year after the closing stamp so it
    // sorts last in the good's block.
    r.exec(C + QStringLiteral("select F_goodcode,'',") + d3001 + QStringLiteral(",101,0, '','','','','',0,0,0,") + d3000
        + QLatin1Char(',') + d3000 + QLatin1Char(',') + d3000 + QStringLiteral(", 0,0,1,'','',") + d3001
        + QStringLiteral(" from tempBill group by F_goodCode "));
    QSqlQuery q;
    // Ordering by good and then make date puts each good's opening, period lines, closing and
    // separator in that order. Name and master fields come from t_goods under the current name.
    if (r.select(q,
            QStringLiteral("select tb.F_goodcode,g.F_name,g.F_type as g_type,g.F_spec,g.F_Address, g.F_unit,tb.F_type,"
                           "tb.F_makeDate,tb.F_code,tb.F_client,tb.F_amount,tb.F_price, tb.F_totalPrice,tb.F_date, "
                           "tb.F_ZF1,tb.F_ZF2,tb.F_ZF3,tb.F_ZF4,tb.F_ZF5,tb.F_SZ1,tb.F_SZ2,tb.F_SZ3,tb.F_RQ1,tb.F_RQ2,"
                           "tb.F_RQ3 from tempBill as tb Left join t_goods g on tb.F_goodcode = g.F_code order by "
                           "tb.F_goodcode,tb.F_makeDate,tb.F_code ,tb.F_type,tb.F_price,tb.F_client,tb.F_address,"
                           "tb.F_date,tb.F_ZF1,tb.F_ZF2,tb.F_ZF3,tb.F_ZF4,tb.F_ZF5,tb.F_SZ1,tb.F_SZ2,tb.F_SZ3,tb.F_RQ1,"
                           "tb.F_RQ2,tb.F_RQ3"))) {
        while (q.next()) {
            out.rows << refRow(q, out.columns);
            // Column 6 is tb.F_type. Opening, closing and separator kinds get their own marks, the
            // header kinds -1, -2, -3, -5 and -6 are marked as issues, and any other value or NULL
            // stays Plain.
            const QVariant k = q.value(6);
            ReportResult::Mark m = ReportResult::Plain;
            if (!k.isNull()) {
                const int kind = k.toInt();
                if (kind == -100)
                    m = ReportResult::Opening;
                else if (kind == 100)
                    m = ReportResult::Closing;
                else if (kind == 101)
                    m = ReportResult::Separator;
                else if (kind == -1 || kind == -2 || kind == -3 || kind == -5 || kind == -6)
                    m = ReportResult::Issue;
            }
            out.marks << m;
        }
    }
    return refFinish(r, session, out, error);
}

// Picks the reference build by report key. An unknown key fails with a message that names it.
bool run(const QString& key, Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult& out, QString* error)
{
    if (key == StockMovementSummary::key())
        return depotChangeFx(c, session, options, filter, out, error);
    if (key == StockMovementDetail::key())
        return depotDetailFx(c, session, options, filter, out, error);
    if (key == StockQuery::key())
        return depotBegTj(c, session, options, filter, out, error);
    if (key == StockAlarm::key())
        return depotAlarmTj(c, session, options, filter, out, error);
    if (error)
        *error = QStringLiteral("unknown report ") + key;
    return false;
}

// Runs the program's report first and the reference second on one connection. Each reference build
// clears its working table first, so it never reads rows the program's build left there. A failure
// of either is returned as text. Otherwise the text of ReportCompare::diff between program and
// reference is returned, with the program's result copied to built when that is not null.
QString mismatch(const QString& key, Connection& c, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult* built)
{
    ReportResult got, want;
    QString error;
    if (!ReportRegistry::run(key, c, session, options, filter, got, &error))
        return QStringLiteral("the report failed: ") + error;
    if (!run(key, c, session, options, filter, want, &error))
        return QStringLiteral("the reference failed: ") + error;
    const QString diff = ReportCompare::diff(got, want);
    if (built)
        *built = got;
    return diff;
}
} // namespace StockReportsReference
