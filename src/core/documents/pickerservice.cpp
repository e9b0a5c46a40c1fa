/*
 * Serves the goods picker's database reads and writes. Chosen goods are recorded in the tempCode
 * working table, and every goods query built by pickerWhere leaves them out, along with goods
 * whose F_flag is non-zero. buildStock prepares every good's stock at once. buildStockRows then
 * reads tempGood into a StockRows index so the window needs no further queries, while openStock
 * reads one good's rows. Field and sort names must be plain identifiers before they enter the SQL
 * text.
 */
#include "pickerservice.h"

#include "app/backgroundtask.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "entrystocktable.h"
#include "masterdata/goodsservice.h"
#include "masterdata/likepattern.h"
#include "reports/pickerstocktable.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {
bool pickerFail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The marks live in a working table, made on this connection's first use.
bool pickerExec(const ServiceContext& ctx, const QString& sql, const SqlParams& params, QString* error)
{
    if (!ctx.data().connection().ensureWorkingTables())
        return pickerFail(error, ctx.data().connection().errorString());
    QSqlQuery q(ctx.data().db());
    if (Sql::exec(q, sql, params))
        return true;
    return pickerFail(error, q.lastError().text());
}

// Field names come from the stored grid layout and are written into the select:
// only plain column names pass.
bool pickerPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The operator's depots; rows without a depot are always shown.
QString pickerDepotClause(const Session& s)
{
    // The clause is added only for restricted sessions, so an unrestricted operator sees every
    // depot. It needs :sessionDepots from the session's depotParams.
    return s.restricted() ? QStringLiteral("and ((F_dept in (:sessionDepots))Or(F_dept = '')or(F_dept is Null)) ")
                          : QString();
}

QString pickerCancelledText()
{
    return QStringLiteral("已取消");
}

// The clause starts at "from" so the same text serves openGoods' select and countGoods' count,
// which keeps the list and its count in agreement. The code is matched as a prefix, and the name
// and spec as contained text, each with LikePattern's escape clause. Only a null category path
// skips the category clause.
bool pickerWhere(const PickerService::GoodsFilter& f, QString& where, SqlParams& p, QString* error)
{
    where
        = QStringLiteral("from t_goods where not(F_code in (select F_code from tempCode)) and COALESCE(F_flag,0) = 0 ");
    if (!f.code.isEmpty()) {
        where += QStringLiteral("And COALESCE(f_code,'') Like :fCode") + LikePattern::escapeClause();
        p.insert(QStringLiteral("fCode"), LikePattern::prefix(f.code));
    }
    if (!f.name.trimmed().isEmpty()) {
        where += QStringLiteral("And COALESCE(f_name,'') Like :fName") + LikePattern::escapeClause();
        p.insert(QStringLiteral("fName"), LikePattern::contains(f.name));
    }
    if (!f.spec.trimmed().isEmpty()) {
        where += QStringLiteral("And COALESCE(f_spec,'') Like :fSpec") + LikePattern::escapeClause();
        p.insert(QStringLiteral("fSpec"), LikePattern::contains(f.spec.trimmed()));
    }
    if (!f.categoryPath.isNull())
        where += GoodsService::categoryClause(QStringLiteral("F_type"), f.categoryPath, p);
    // The sort field is checked here rather than only in openGoods, so counting with a bad sort
    // field fails too.
    if (!f.sortField.isEmpty() && !pickerPlainName(f.sortField))
        return pickerFail(error, QStringLiteral("invalid sort field: ") + f.sortField);
    return true;
}
} // namespace

namespace PickerService {
int stockSteps()
{
    return PickerStockTable::Steps;
}

QString markFailText()
{
    return DataModule::execFailText();
}

bool clearMarks(const ServiceContext& ctx, QString* error)
{
    return pickerExec(ctx, QStringLiteral("delete from tempCode"), {}, error);
}

bool mark(const ServiceContext& ctx, const QString& goodsCode, QString* error)
{
    return pickerExec(ctx, QStringLiteral("insert into tempCode(F_code) values(:code)"),
        {{QStringLiteral("code"), goodsCode}}, error);
}

bool buildStock(const ServiceContext& ctx, const std::function<void(int)>& progress, QString* error)
{
    PickerStockTable table(ctx.data().connection());
    if (table.build(ctx.opts().costingMode, progress))
        return true;
    return pickerFail(error, table.errorString());
}

bool fillStock(const ServiceContext& ctx, const QString& goodsCode, QString* error)
{
    EntryStockTable table(ctx.data().connection());
    if (table.fill(goodsCode, ctx.opts().costingMode))
        return true;
    return pickerFail(error, table.errorString());
}

std::unique_ptr<QueryCursor> openGoods(const ServiceContext& ctx, const GoodsFilter& filter, QString* error)
{
    // The names are written into the statement text, not bound, so each is checked before any SQL
    // is built.
    for (const QString& f : filter.fields) {
        if (!pickerPlainName(f)) {
            pickerFail(error, QStringLiteral("invalid field: ") + f);
            return nullptr;
        }
    }
    if (filter.fields.isEmpty()) {
        pickerFail(error, QStringLiteral("no fields to select"));
        return nullptr;
    }
    QString where;
    SqlParams p;
    if (!pickerWhere(filter, where, p, error))
        return nullptr;
    // F_code closes every ordering so ties keep a stable order: sortField f_name descending gives
    // "order by f_name desc, F_code".
    QString order = QStringLiteral("F_code");
    if (!filter.sortField.isEmpty())
        order = filter.sortField + (filter.sortDescending ? QStringLiteral(" desc") : QStringLiteral(" asc"))
            + QStringLiteral(", F_code");
    return QueryCursor::open(ctx,
        QStringLiteral("select ") + filter.fields.join(QLatin1Char(',')) + QLatin1Char(' ') + where
            + QStringLiteral("order by ") + order,
        p, error);
}

bool countGoods(const ServiceContext& ctx, const GoodsFilter& filter, int* count, QString* error)
{
    QString where;
    SqlParams p;
    if (!pickerWhere(filter, where, p, error))
        return false;
    QSqlQuery q(ctx.data().db());
    if (!Sql::exec(q, QStringLiteral("select count(*) ") + where, p))
        return pickerFail(error, q.lastError().text());
    *count = q.next() ? q.value(0).toInt() : 0;
    return true;
}

std::unique_ptr<QueryCursor> openStock(const ServiceContext& ctx, const QString& goodsCode, QString* error)
{
    const Session& s = ctx.who();
    SqlParams p = s.depotParams();
    p.insert(QStringLiteral("F_code"), goodsCode);
    const QString sql
        = QStringLiteral("select F_dept,F_amount,F_price,F_totalPrice from tempGood where F_code = :F_code ")
        + pickerDepotClause(s) + QStringLiteral("order by F_dept");
    return QueryCursor::open(ctx, sql, p, error);
}

QStringList StockRows::fields()
{
    return {QStringLiteral("F_dept"), QStringLiteral("F_amount"), QStringLiteral("F_price"),
        QStringLiteral("F_totalPrice")};
}

// m_index holds each good's first row and row count: an entry of (40, 3) returns rows 40, 41 and
// 42 in fields() order.
QList<QVariantList> StockRows::rows(const QString& goodsCode) const
{
    QList<QVariantList> out;
    const auto it = m_index.constFind(goodsCode);
    if (it == m_index.cend())
        return out;
    out.reserve(it->second);
    for (int i = it->first; i < it->first + it->second; ++i) {
        const Row& r = m_rows.at(i);
        out << QVariantList {r.dept, r.amount, r.price, r.totalPrice};
    }
    return out;
}

// *out is cleared first so a failure leaves it empty. tempGood is read with openStock's depot
// filter, ordered by good so each good's rows are contiguous. Progress runs on past the build with
// one step per row: 5 build steps and 3000 rows give a total of 3005.
bool buildStockRows(const ServiceContext& ctx, StockRows* out, QString* error)
{
    *out = StockRows();
    const int steps = stockSteps();
    TaskControl::progress(0, steps);
    if (!buildStock(
            ctx, [steps](int step) { TaskControl::progress(step, steps); }, error))
        return false;
    if (TaskControl::cancelRequested())
        return pickerFail(error, pickerCancelledText());
    // The rows openStock reads for one good, for every good at once: ordered by
    // the good and then as openStock orders them.
    const Session& s = ctx.who();
    const SqlParams p = s.depotParams();
    const QString where = QStringLiteral("from tempGood where F_code is not null ") + pickerDepotClause(s);
    QSqlQuery count(ctx.data().db());
    if (!Sql::exec(count, QStringLiteral("select count(*) ") + where, p))
        return pickerFail(error, count.lastError().text());
    const qint64 total = steps + (count.next() ? count.value(0).toLongLong() : 0);
    count.finish();
    std::unique_ptr<QueryCursor> cursor = QueryCursor::open(ctx,
        QStringLiteral("select F_code,F_dept,F_amount,F_price,F_totalPrice ") + where
            + QStringLiteral("order by F_code,F_dept"),
        p, error);
    if (!cursor)
        return false;
    StockRows built;
    built.m_rows.reserve(total - steps);
    QHash<QString, QVariant> depots; // one copy of each depot name
    QString code;
    int first = 0;
    // A finished good is recorded only when it has rows. Because rows arrive ordered by F_code,
    // each code gets exactly one entry.
    auto closeGood = [&] {
        if (built.m_rows.size() > first)
            built.m_index.insert(code, {first, int(built.m_rows.size()) - first});
    };
    QVariantList row;
    while (cursor->next(row)) {
        // Cancellation and progress are checked every 1024 rows, starting with the first, rather
        // than on every row.
        if ((built.m_rows.size() & 1023) == 0) {
            if (TaskControl::cancelRequested())
                return pickerFail(error, pickerCancelledText());
            TaskControl::progress(steps + built.m_rows.size(), total);
        }
        const QString rowCode = row.at(0).toString();
        // An empty list makes the first row open a group even when its code equals the initial
        // empty code.
        if (built.m_rows.isEmpty() || rowCode != code) {
            closeGood();
            code = rowCode;
            first = int(built.m_rows.size());
        }
        QVariant dept = row.at(1);
        // A repeated depot name reuses the first stored QVariant instead of keeping its own copy.
        if (dept.typeId() == QMetaType::QString) {
            const QString name = dept.toString();
            const auto d = depots.constFind(name);
            if (d != depots.cend())
                dept = d.value();
            else
                depots.insert(name, dept);
        }
        built.m_rows.append({dept, row.at(2), row.at(3), row.at(4)});
    }
    closeGood();
    // The cursor stops on an error as well as at the end, so only an empty error string means
    // every row was read.
    if (!cursor->errorString().isEmpty())
        return pickerFail(error, cursor->errorString());
    *out = std::move(built);
    return true;
}

// Not found is a success with *found false. *found is cleared first, so it is also false after a
// failure.
bool goodsRecord(const ServiceContext& ctx, const QString& goodsCode, QSqlRecord* record, bool* found, QString* error)
{
    *found = false;
    QSqlQuery q(ctx.data().db());
    if (!Sql::exec(
            q, QStringLiteral("select * from t_goods where F_code = :code"), {{QStringLiteral("code"), goodsCode}}))
        return pickerFail(error, q.lastError().text());
    if (q.next()) {
        *found = true;
        *record = q.record();
    }
    return true;
}
} // namespace PickerService
