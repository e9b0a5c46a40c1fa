/*
 * Loads the operation log's entries for a list view. The caller's right to the log action is
 * checked first. Then one forward-only query, built from the filter's SQL, fills a Row per entry
 * with every column except the kept state, of which only a 0/1 flag is selected. Times go through
 * ollTime, which reads the fixed nineteen-character text form by hand and falls back to the
 * general date parser for anything else.
 */
#include "operationloglist.h"

#include "app/rights.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/sqlparams.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// SQLite keeps the time as "yyyy-MM-dd hh:mm:ss"; read directly, a year of
// entries does not spend seconds in the general date parser.
QDateTime ollTime(const QVariant& v)
{
    // A driver that already hands back a date-time needs no parsing.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString t = v.toString();
    // Reads count decimal digits starting at from into out, and any non-digit makes the whole fast
    // path fail; for example the digits "0915" from 0 with count 4 build 0, 9, 91, 915.
    auto num = [&t](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    // The length test comes first so every t.at() below stays inside the string; the separators
    // fix the positions, and && stops at the first digit run that fails.
    if (t.size() == 19 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-') && t.at(13) == QLatin1Char(':')
        && t.at(16) == QLatin1Char(':') && num(0, 4, y) && num(5, 2, mo) && num(8, 2, d) && num(11, 2, h)
        && num(14, 2, mi) && num(17, 2, se)) {
        const QDate date(y, mo, d);
        const QTime time(h, mi, se);
        // Digits that form an impossible date or time, such as month 13, drop to the general
        // parser instead of giving an invalid value.
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    // Any other length or layout is left to Dates::parseDateTime.
    return Dates::parseDateTime(t);
}
} // namespace

ServiceResult OperationLogList::browse(
    const ServiceContext& ctx, const OperationLog::Filter& filter, QList<Row>& out, QString* error)
{
    // out is emptied before any check, so a refusal or failure never leaves stale rows.
    out.clear();
    bool failed = false;
    // failed tells a refusal apart from rights that could not be read: only a real refusal is
    // logged, and on a read failure the error carries the data module's last message.
    if (const QString refusal = Rights::actionRefusal(ctx, OperationLog::kLogAction, &failed); !refusal.isEmpty()) {
        if (!failed)
            Rights::logRefusal(ctx, refusal);
        if (error)
            *error = failed ? ctx.data().lastDbError() : refusal;
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    }
    SqlParams p;
    // The CASE yields 1 when a before-state was kept, so the possibly large column itself is never
    // transferred; where 1=1 lets filterSql's text be appended after it, its values bound into p.
    const QString sql = u8("select F_ID,F_Time,F_OperCode,F_OperName,F_Host,F_Kind,F_Object,F_Summary,"
                           "case when F_Before is null then 0 else 1 end from t_operlog where 1=1")
        + OperationLog::filterSql(filter, p);
    QSqlQuery q(ctx.data().db());
    // Rows are read once in order, so forward-only spares the driver from keeping them.
    q.setForwardOnly(true);
    auto fail = [&q, error] {
        if (error)
            *error = Connection::errorText(q.lastError());
        return ServiceResult::Failed;
    };
    if (!Sql::exec(q, sql, p))
        return fail();
    while (q.next()) {
        Row r;
        OperationLog::Entry& e = r.entry;
        e.id = q.value(0).toLongLong();
        e.time = ollTime(q.value(1));
        e.operCode = q.value(2).toString();
        e.operName = q.value(3).toString();
        e.workstation = q.value(4).toString();
        e.kind = q.value(5).toString();
        e.object = q.value(6).toString();
        e.summary = q.value(7).toString();
        r.hasBefore = q.value(8).toInt() != 0;
        out << r;
    }
    // An error during next() ends the loop like the end of the rows; checking here keeps a partial
    // list from being returned as Done.
    if (q.lastError().isValid()) {
        out.clear();
        return fail();
    }
    return ServiceResult::Done;
}
