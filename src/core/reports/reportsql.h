#pragma once

#include "data/sqlparams.h"

#include "reportresult.h"

#include <QDate>
#include <QHash>
#include <QString>

class Connection;
class QSqlQuery;
struct Session;

// Pieces the report builders share: filter clauses with bound values, the date
// limits of a period and how a result is read. A blank box adds nothing; the
// text of a box matches as typed (wildcards and quotes included).
class ReportSql
{
public:
    enum Match { Prefix, Contains };

    // "and COALESCE(column,'') like :name escape '!' " (the bare column for a
    // prefix), the pattern bound as name;
    // empty when text is blank.
    static QString like(
        const QString& column, const QString& name, const QString& text, Match match, SqlParams& params);
    // On SQLite, "and column >= :name_lo and column < :name_hi " around every
    // text that starts with text in any ASCII case: with like() beside it the
    // same rows, found through an index on the column. Empty on PostgreSQL, whose
    // collations need not order a prefix's texts together, and for a blank text.
    static QString prefixRange(const Connection& connection, const QString& column, const QString& name,
        const QString& text, SqlParams& params);
    // The category and everything below it; empty when path is blank.
    static QString category(const QString& column, const QString& name, const QString& path, SqlParams& params);
    // For an operator restricted to some depots: "and ((column in (:sessionDepots)) or
    // COALESCE(column,'') = '') " - rows without a depot name stay. Empty otherwise.
    static QString permittedDepot(const QString& column, const Session& session, SqlParams& params);

    // The dates that stand in for an unticked box: no document is dated before the
    // first or after the second.
    static QDate firstDay() { return QDate(1900, 8, 14); }
    static QDate lastDay() { return QDate(3000, 8, 14); }
    // A date constant typed as the document dates, for statements that mix both.
    static QString dateConstant(const Connection& connection, const QDate& day);

    // F_ZF1 to F_ZF5, F_SZ1 to F_SZ3, F_RQ1 to F_RQ3 with the session's captions and shown flags.
    static QList<ReportColumn> userFieldColumns(const Session& session);
    static QStringList userFieldNames();

    // A money column keeps four decimals.
    static double money(double value);
    // A number of a result: NULL stays NULL.
    static QVariant number(const QVariant& v);
    // A date of a result as a date; NULL stays NULL.
    static QVariant date(const QVariant& v);
    // The same for many rows: the engine's date texts repeat, each is read once.
    class DateReader
    {
    public:
        QVariant operator()(const QVariant& v);

    private:
        QHash<QString, QVariant> m_read;
    };
    // Stock figures that cancel out may leave a rounding residue: that is zero.
    static bool isZero(double quantity);
    // Runs a report's select forward-only; false with the database's message.
    static bool open(QSqlQuery& query, const QString& sql, const SqlParams& params, QString* error);
};
