/*
 * Rebuilds a document query window's statement as pasted text and reads its rows into the
 * builder's columns. statement picks a base select by action: 306 takes positive kinds below 10,
 * 405 takes negative kinds, and 505 takes kinds 10 to 13. It then appends one condition per filled
 * box in a fixed order and ends with the date ordering. run looks up the window, runs that text
 * and converts each value by its column kind. It then re-sorts the rows by make date and F_ID,
 * because the select fixes only the date order.
 */
#include "queryreference.h"

#include "app/session.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reports/documentqueries.h"
#include "reports/reportsql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
// Used only for the category equality below; the value goes between the quotes exactly as given.
QString qrQuoted(const QString& v)
{
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Blank adds nothing; the issues and receipts windows trim, the other-documents window keeps the text.
QString qrBox(const QString& text, bool trim)
{
    if (text.trimmed().isEmpty())
        return QString();
    return trim ? text.trimmed() : text;
}
} // namespace

QString QueryReference::statement(int action, const Session& session, const ReportFilter& f)
{
    // Any action other than 306 or 405 builds the kinds-10-to-13 statement, since the last branch
    // is a plain else.
    const bool in = action == 306, out = action == 405, other = action == 505;
    const bool trim = !other;
    QString sql;
    if (in)
        sql = QStringLiteral("select * from DepotM Where (COALESCE(F_Flag,0) > 0 and COALESCE(F_Flag,0) < 10) ");
    else if (out)
        sql = QStringLiteral("select * from DepotM Where (COALESCE(F_Flag,0) < 0) ");
    else
        sql = QStringLiteral("select * from DepotM Where (COALESCE(F_flag,0)=10 or COALESCE(F_flag,0) = 11 or "
                             "COALESCE(F_flag,0) = 12 or COALESCE(F_flag,0) = 13) ");
    // A restricted operator keeps documents in a permitted depot and also those whose depot is
    // empty or NULL.
    if (session.restricted())
        sql += QStringLiteral("and ((F_depot in (") + Session::formatDepotList(session.permittedDepots)
            + QStringLiteral("))Or(F_depot = '')or(F_depot is Null)) ");
    // Dates compare as the text from Dates::sqlDate; the lower bound is inclusive.
    if (f.from.isValid())
        sql += QStringLiteral("and F_makedate >= '") + Dates::sqlDate(f.from) + QStringLiteral("' ");
    // The upper bound is the day after f.to with a strict <, so a document made at any time on the
    // last day still counts.
    if (f.to.isValid())
        sql += QStringLiteral("and F_makeDate < '") + Dates::sqlDate(f.to.addDays(1)) + QStringLiteral("' ");
    // The kind items, by the window's list.
    bool partner = false, department = false;
    // For 306, kinds 1 to 5 each add a flag condition, and kind 5 covers flags 5 and 6. partner or
    // department decides how the client box matches further down. Any other kind adds no flag
    // condition and ignores the client box.
    if (in) {
        switch (f.kind) {
        case 1:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = 1 ");
            partner = true;
            break;
        case 2:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = 2 ");
            partner = true;
            break;
        case 3:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = 3 ");
            department = true;
            break;
        case 4:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = 4 ");
            department = true;
            break;
        case 5:
            sql += QStringLiteral("and (COALESCE(F_Flag,0) = 5 or COALESCE(F_Flag,0) = 6) ");
            partner = true;
            break;
        default:
            break;
        }
    } else if (out) {
        // For 405, kind 4 maps to flags -5 and -6.
        switch (f.kind) {
        case 1:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = -1 ");
            partner = true;
            break;
        case 2:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = -2 ");
            partner = true;
            break;
        case 3:
            sql += QStringLiteral("and COALESCE(F_Flag,0) = -3 ");
            department = true;
            break;
        case 4:
            sql += QStringLiteral("and (COALESCE(F_Flag,0) = -5 or COALESCE(F_Flag,0) = -6) ");
            partner = true;
            break;
        default:
            break;
        }
    } else if (f.kind >= 1 && f.kind <= 4) {
        sql += QStringLiteral("and COALESCE(F_flag,0) = ") + QString::number(f.kind + 9) + QStringLiteral(" ");
    }
    // Appended after each LIKE, so every pattern names '!' as its escape character.
    const QString esc = QStringLiteral(" escape '!' ");
    if (const QString v = qrBox(f.oldCode, trim); !v.isEmpty())
        sql += QStringLiteral("and COALESCE(f_oldcode,'') like '") + v + QStringLiteral("%'") + esc;
    // The client box is always trimmed, even in the 505 family where the other boxes keep their
    // text.
    const QString client = qrBox(f.client, true);
    // Department kinds match the client as a prefix; partner kinds match it anywhere in the text.
    if (department && !client.isEmpty())
        sql += QStringLiteral("and COALESCE(F_client,'') like '") + client + QStringLiteral("%'") + esc;
    if (partner && !client.isEmpty())
        sql += QStringLiteral("and COALESCE(F_client,'') like '%") + client + QStringLiteral("%'") + esc;
    if (const QString v = qrBox(f.employee, trim); !v.isEmpty())
        sql += QStringLiteral("And COALESCE(F_EmpName,'') Like '%") + v + QStringLiteral("%'") + esc;
    if (const QString v = qrBox(f.depot, trim); !v.isEmpty())
        sql += QStringLiteral("And COALESCE(F_Depot,'') Like '") + v + QStringLiteral("%'") + esc;
    // Group 1 keeps check flag 1, group 2 keeps check flag 0 or NULL, and any other group adds
    // nothing.
    if (f.group == 1)
        sql += QStringLiteral("And COALESCE(F_CheckFlag,0) = 1 ");
    else if (f.group == 2)
        sql += QStringLiteral("And COALESCE(F_CheckFlag,0) = 0 ");
    // Goods boxes are trimmed in every family. They select documents having at least one depotD
    // line that meets all filled goods conditions at once.
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed(), type = f.category.trimmed();
    if (!code.isEmpty() || !name.isEmpty() || !type.isEmpty()) {
        sql += QStringLiteral("and COALESCE(F_code,'') in (select F_code from depotD where (1=1) ");
        if (!code.isEmpty())
            sql += QStringLiteral("and COALESCE(F_goodcode,'') Like '") + code + QStringLiteral("%'") + esc;
        if (!name.isEmpty())
            sql += QStringLiteral("and COALESCE(F_goodName,'') Like '%") + name + QStringLiteral("%'") + esc;
        // Matches the category itself, or any category that starts with it followed by a
        // backslash. The backslash is literal because the escape character is '!', so
        // subcategories are included.
        if (!type.isEmpty())
            sql += QStringLiteral("and (COALESCE(F_type,'') = ") + qrQuoted(type)
                + QStringLiteral(" or COALESCE(F_type,'') Like '") + type + QStringLiteral("\\%'") + esc
                + QStringLiteral(") ");
        sql += QStringLiteral(")");
    }
    sql += QStringLiteral("Order By F_makedate");
    return sql;
}

bool QueryReference::run(
    int action, Connection& c, const Session& session, const ReportFilter& filter, ReportResult& out, QString* error)
{
    const DocumentQueries::Window* w = DocumentQueries::find(action);
    // out is reset before the lookup, so an unknown action leaves an empty result and returns
    // false without setting error.
    out = ReportResult();
    if (!w)
        return false;
    // Columns come from DocumentQueries::columns for the window and session. The select uses *, so
    // each column is found by its field name.
    out.columns = DocumentQueries::columns(*w, session);
    const QString sql = statement(action, session, filter);
    QSqlQuery q(c.db());
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text() + QStringLiteral(" in: ") + sql;
        return false;
    }
    const QSqlRecord rec = q.record();
    struct Read
    {
        QDateTime made;
        int id;
        QVariantList row;
    };
    QList<Read> read;
    while (q.next()) {
        QVariantList row;
        for (const ReportColumn& col : out.columns) {
            const QVariant v = q.value(rec.indexOf(col.field));
            switch (col.kind) {
            case ReportColumn::Date:
                row << ReportSql::date(v);
                break;
            case ReportColumn::Amount:
            case ReportColumn::Quantity:
            case ReportColumn::Price:
                row << ReportSql::number(v);
                break;
            case ReportColumn::Number:
            case ReportColumn::DocumentKind:
                // Numbers and kinds keep NULL as a typed null Int rather than 0, so a comparison
                // can tell them apart.
                row << (v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt()));
                break;
            case ReportColumn::Text:
                row << (v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString()));
                break;
            }
        }
        // Depending on the driver, the make date arrives as text or as a date-time. Text is parsed
        // with Dates::parseDateTime so the sort compares real times.
        const QVariant made = q.value(rec.indexOf(QStringLiteral("F_MakeDate")));
        read << Read {made.typeId() == QMetaType::QString ? Dates::parseDateTime(made.toString()) : made.toDateTime(),
            q.value(rec.indexOf(QStringLiteral("F_ID"))).toInt(), row};
    }
    // An error while stepping reports only the driver's text, without the statement.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // The statement orders by date only; among equal dates, entry order.
    std::stable_sort(read.begin(), read.end(),
        [](const Read& a, const Read& b) { return a.made != b.made ? a.made < b.made : a.id < b.id; });
    // Every row gets exactly one Plain mark, keeping marks the same length as rows.
    for (const Read& r : read) {
        out.rows << r.row;
        out.marks << ReportResult::Plain;
    }
    // Last step: applyPriceRight, given the session, on the complete result.
    out.applyPriceRight(session);
    return true;
}
