/*
 * Builds the filter clauses, bound parameters, date constants and value conversions that report
 * builders paste into their statements. The clause functions return a fragment to append to a
 * where clause and put their values into the caller's SqlParams. A blank box gives an empty
 * fragment, so fragments concatenate freely. The conversion helpers normalise numbers and dates
 * read back from a query and keep NULL typed.
 */
#include "reportsql.h"

#include "app/session.h"
#include "data/connection.h"
#include "data/dates.h"
#include "masterdata/goodsservice.h"
#include "masterdata/likepattern.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

QString ReportSql::like(const QString& column, const QString& name, const QString& text, Match match, SqlParams& params)
{
    // Blankness is judged on the trimmed text, but the pattern is built from the text as passed,
    // so callers choose whether to trim.
    if (text.trimmed().isEmpty())
        return QString();
    params.insert(name, match == Prefix ? LikePattern::prefix(text) : LikePattern::contains(text));
    // A prefix that is not blank never matches an empty text, so NULL needs no
    // stand-in there, and the bare column can use an index.
    if (match == Prefix)
        return QStringLiteral("and ") + column + QStringLiteral(" like :") + name + LikePattern::escapeClause();
    return QStringLiteral("and COALESCE(") + column + QStringLiteral(",'') like :") + name
        + LikePattern::escapeClause();
}

QString ReportSql::prefixRange(
    const Connection& connection, const QString& column, const QString& name, const QString& text, SqlParams& params)
{
    if (connection.isPostgres() || text.trimmed().isEmpty())
        return QString();
    // SQLite's like folds ASCII letters only; its texts compare as UTF-8 bytes,
    // which is code point order. The lowest match has every letter upper case,
    // the highest lower case; all lie below the lower-case text with its last
    // code point raised by one.
    QList<uint> low = text.toUcs4(), high = low;
    for (uint& u : low)
        if (u >= 'a' && u <= 'z')
            u -= 'a' - 'A';
    for (uint& u : high)
        if (u >= 'A' && u <= 'Z')
            u += 'a' - 'A';
    uint& last = high.last();
    // Raising 0xD7FF would land in the surrogate range, so it steps to 0xE000, the next code point
    // valid in UTF-8.
    last = last == 0xD7FF ? 0xE000 : last + 1;
    // Past the last code point no upper bound exists, so no range is added.
    if (last > 0x10FFFF)
        return QString();
    params.insert(name + QStringLiteral("_lo"),
        QString::fromUcs4(reinterpret_cast<const char32_t*>(low.constData()), low.size()));
    params.insert(name + QStringLiteral("_hi"),
        QString::fromUcs4(reinterpret_cast<const char32_t*>(high.constData()), high.size()));
    return QStringLiteral("and %1 >= :%2_lo and %1 < :%2_hi ").arg(column, name);
}

QString ReportSql::category(const QString& column, const QString& name, const QString& path, SqlParams& params)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return QString();
    return GoodsService::categoryClause(column, p, params, name);
}

QString ReportSql::permittedDepot(const QString& column, const Session& session, SqlParams& params)
{
    if (!session.restricted())
        return QString();
    params.insert(session.depotParams());
    return QStringLiteral("and ((%1 in (:sessionDepots)) or COALESCE(%1,'') = '') ").arg(column);
}

QString ReportSql::dateConstant(const Connection& connection, const QDate& day)
{
    const QString text = QLatin1Char('\'') + Dates::sqlDate(day) + QLatin1Char('\'');
    // On PostgreSQL the quoted text is cast to TIMESTAMP to match the document dates; on SQLite it
    // is used as it is.
    return connection.isPostgres() ? QStringLiteral("CAST(") + text + QStringLiteral(" AS TIMESTAMP)") : text;
}

QStringList ReportSql::userFieldNames()
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << QStringLiteral("F_ZF%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        out << QStringLiteral("F_SZ%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        out << QStringLiteral("F_RQ%1").arg(i);
    return out;
}

QList<ReportColumn> ReportSql::userFieldColumns(const Session& session)
{
    QList<ReportColumn> out;
    const QStringList names = userFieldNames();
    // The 11 names come in userFieldNames order, and the session's caption and shown arrays use
    // the same indices: 0 to 4 are text, 5 to 7 are numbers and 8 to 10 are dates.
    for (int i = 0; i < 11; ++i) {
        ReportColumn c = ReportColumn::make(names[i], session.zfCaptions[i],
            i < 5 ? ReportColumn::Text : (i < 8 ? ReportColumn::Number : ReportColumn::Date));
        c.shown = session.zfShown[i];
        out << c;
    }
    return out;
}

double ReportSql::money(double value)
{
    // Example: 1.23456 becomes 12345.6, rounds to 12346 and returns 1.2346; halves round away from
    // zero.
    return std::round(value * 10000.0) / 10000.0;
}

QVariant ReportSql::number(const QVariant& v)
{
    // A null Double, so a NULL cell stays NULL but keeps a numeric type.
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::Double));
    return v.toDouble();
}

QVariant ReportSql::date(const QVariant& v)
{
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::QDate));
    const QDate d = Dates::toDate(v);
    // A value that does not convert to a valid date is returned unchanged.
    return d.isValid() ? QVariant(d) : v;
}

QVariant ReportSql::DateReader::operator()(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return date(v);
    const QString text = v.toString();
    auto it = m_read.constFind(text);
    // Only string values are cached. The first read of a text stores its converted value, and
    // later rows with the same text reuse it.
    if (it == m_read.cend())
        it = m_read.insert(text, date(v));
    return *it;
}

bool ReportSql::open(QSqlQuery& query, const QString& sql, const SqlParams& params, QString* error)
{
    // Set before exec, because forward-only mode must be chosen before the query runs.
    query.setForwardOnly(true);
    if (Sql::exec(query, sql, params))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

bool ReportSql::isZero(double quantity)
{
    return std::abs(quantity) < 1e-9;
}
