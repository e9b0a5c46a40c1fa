#pragma once

#include "app/servicecontext.h"
#include "data/sqlparams.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class SqlDialect;

// Who did what and when. Each entry is written by the core service that makes
// the change, in the same transaction, so a change and its entry are kept or
// lost together. Entries are never changed; the administrator may clear the
// log up to a date, and that clearing is itself logged.
namespace OperationLog {

// The kinds of operation, stored by their key; the window shows the caption.
struct KindInfo
{
    const char* key;
    const char* caption;
};
const QList<KindInfo>& kinds();
QString captionOf(const QString& key);

struct Entry
{
    qint64 id = 0;
    QDateTime time; // the database server's clock
    QString operCode;
    QString operName;
    QString workstation;
    QString kind;
    QString object; // document, goods or partner code, operator or role
    QString summary;
    QString before; // a document's full state before the change, or empty
};

struct Filter
{
    QDate from; // null: no lower bound
    QDate to; // null: no upper bound
    QString operCode;
    QString kind;
    QString object;
};

// The filter's conditions, to follow "where 1=1", then the log's order (newest
// first); their values go into params.
QString filterSql(const Filter& filter, SqlParams& params);

// Writes one entry for the context's operator. Joins the caller's open
// transaction; false with error when the row cannot be written, and then the
// caller must fail the change it records.
[[nodiscard]] bool record(const ServiceContext& ctx, const QString& kind, const QString& object, const QString& summary,
    const QString& before = {}, QString* error = nullptr);
// The same for an operator who is not (yet) the context's: a failed login.
[[nodiscard]] bool recordAs(const ServiceContext& ctx, const QString& operCode, const QString& operName,
    const QString& kind, const QString& object, const QString& summary, QString* error = nullptr);

// A quantity or amount as a summary shows it: no trailing zeros, no exponent.
QString figure(double value);

// The action that shows the log; its right lets an operator read it.
inline constexpr int kLogAction = 113;
// Entries matching the filter, newest first, for an operator with the log's
// right (Forbidden, with the refusal in error, otherwise).
[[nodiscard]] ServiceResult browse(
    const ServiceContext& ctx, const Filter& filter, QList<Entry>& out, QString* error = nullptr);
// The same without asking for the right, for the services' own use.
[[nodiscard]] bool list(const ServiceContext& ctx, const Filter& filter, QList<Entry>& out, QString* error = nullptr);
[[nodiscard]] bool find(const ServiceContext& ctx, qint64 id, Entry& out, QString* error = nullptr);

// Removes the entries before the given date (administrator only) and logs that
// it did. removed gets the number of entries taken out.
[[nodiscard]] ServiceResult clearBefore(
    const ServiceContext& ctx, const QDate& date, int* removed = nullptr, QString* error = nullptr);

// The statements that make the log's table refuse changes and deletes outside
// clearBefore (created with the schema and by its upgrade).
QStringList guardStatements(const SqlDialect& dialect);
QString forbiddenText(); // the refusal the guard raises

} // namespace OperationLog
