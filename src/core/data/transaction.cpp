/*
 * Runs nested database transactions on one Connection, whose m_depth and m_rollbackOnly fields are
 * shared by every guard on it. Only the outermost guard sends BEGIN, COMMIT and ROLLBACK; inner
 * guards only move the depth, and an inner rollback sets m_rollbackOnly so that the outer commit
 * rolls back instead. Serialized and SchemaChange modes lock at BEGIN on SQLite and through
 * takeAdvisoryLock on PostgreSQL.
 */
#include "transaction.h"

#include "connection.h"

#include <QSqlError>
#include <QSqlQuery>

Transaction::Transaction(Connection& connection, Mode mode)
    : m_connection(connection)
{
    // An inner guard leaves m_outer false, so its commit and rollback only touch the shared depth
    // and flag.
    if (m_connection.m_depth > 0) {
        // Joins the outer transaction; on SQLite that one already decided its locking.
        ++m_connection.m_depth;
        m_active = true;
        // A failed lock here marks the outer transaction rollback-only through rollback().
        if (!takeAdvisoryLock(mode))
            rollback();
        return;
    }
    QSqlQuery q(m_connection.db());
    // PostgreSQL gets a plain BEGIN; its ordering comes from the advisory lock instead.
    const bool immediate = mode != Normal && !m_connection.isPostgres();
    if (!q.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) {
        m_error = Connection::errorText(q.lastError());
        return;
    }
    m_outer = true;
    m_active = true;
    m_connection.m_depth = 1;
    // Clears a flag left by an earlier transaction so it cannot fail this one.
    m_connection.m_rollbackOnly = false;
    if (!takeAdvisoryLock(mode))
        rollback();
}

bool Transaction::takeAdvisoryLock(Mode mode)
{
    if (mode == Normal || !m_connection.isPostgres())
        return true;
    QSqlQuery q(m_connection.db());
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:k)"));
    // The lock is transaction-scoped, so COMMIT or ROLLBACK releases it and no unlock call is
    // needed.
    q.bindValue(QStringLiteral(":k"), mode == SchemaChange ? SchemaLockKey : StockLockKey);
    if (!q.exec()) {
        m_error = Connection::errorText(q.lastError());
        return false;
    }
    return true;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_outer) {
        --m_connection.m_depth;
        m_active = false;
        return true;
    }
    if (m_connection.m_rollbackOnly) {
        m_error = QStringLiteral("an inner step failed");
        rollback();
        return false;
    }
    QSqlQuery q(m_connection.db());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        m_error = Connection::errorText(q.lastError());
        // Rolling back after a failed COMMIT resets the depth to 0 so the connection can begin
        // again.
        rollback();
        return false;
    }
    m_active = false;
    m_connection.m_depth = 0;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    // Cleared first, so a second call or the destructor does nothing.
    m_active = false;
    if (!m_outer) {
        --m_connection.m_depth;
        m_connection.m_rollbackOnly = true;
        return;
    }
    QSqlQuery q(m_connection.db());
    q.exec(QStringLiteral("ROLLBACK"));
    m_connection.m_depth = 0;
    m_connection.m_rollbackOnly = false;
}
