#pragma once

#include "data/connection.h"

#include <QString>

// A trigger that makes every statement of one kind on one table fail, on either
// database: the way to break an operation in its middle.
namespace FailTrigger {
// event: "DELETE", "INSERT" or "UPDATE". False with *error when it cannot be made.
inline bool install(Connection& c, const QString& table, const QString& event, QString* error = nullptr)
{
    const QString name = QStringLiteral("kfail_") + table.toLower() + QLatin1Char('_') + event.toLower();
    bool ok;
    if (c.isPostgres()) {
        ok = c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kfail_raise() RETURNS trigger AS $$ BEGIN RAISE "
                                   "EXCEPTION 'injected failure'; END $$ LANGUAGE plpgsql"))
            && c.exec(
                QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH STATEMENT EXECUTE FUNCTION kfail_raise()")
                    .arg(name, event, table));
    } else {
        ok = c.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'injected failure'); "
                                   "END")
                        .arg(name, event, table));
    }
    if (!ok && error)
        *error = c.errorString();
    return ok;
}

inline bool remove(Connection& c, const QString& table, const QString& event)
{
    const QString name = QStringLiteral("kfail_") + table.toLower() + QLatin1Char('_') + event.toLower();
    return c.exec(c.isPostgres() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)
                                 : QStringLiteral("DROP TRIGGER %1").arg(name));
}
} // namespace FailTrigger
