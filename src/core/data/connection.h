#pragma once

#include "connectionsettings.h"
#include "sqldialect.h"
#include "sqlparams.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <unordered_map>

// One open database connection of the run (or of a test), with its dialect.
// Opening it writes nothing: the per-connection working tables are made when a
// build first needs them (ensureWorkingTables()), so a server whose disk is full
// or a database that may only be read can still be logged into and read.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database; false with errorString() on failure. An SQLite file
    // that is missing is not created unless createIfMissing is set; one that is
    // created is its owner's alone (0600, and so are its WAL and shared-memory
    // files). An SQLite file that this process may not write (its mode, its
    // folder, a read-only medium) or settings.readOnly opens read-only, as does
    // a PostgreSQL session whose transactions are read-only. The settings' TLS
    // keys reach the client library; their files are checked first.
    bool open(const ConnectionSettings& settings, bool createIfMissing = false);
    void close();
    bool isOpen() const;
    // Writes are refused on this connection (with readOnlyText() as the cause).
    bool isReadOnly() const { return m_readOnly; }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString connectionName() const { return m_name; }
    const ConnectionSettings& settings() const { return m_settings; }
    const SqlDialect& dialect() const { return m_dialect; }
    bool isPostgres() const { return m_dialect.isPostgres(); }
    QString errorString() const { return m_error; }

    // The database's error as the operator is to read it: a cause the operator can
    // act on (a full disk, a read-only database) is named first, the database's
    // own text follows.
    static QString errorText(const QSqlError& error);
    // A failed connection as the operator is to read it: a TLS refusal is named
    // first (no TLS on the server, an untrusted certificate, a host name the
    // certificate does not cover), the client library's text follows.
    static QString connectErrorText(const QSqlError& error);
    // The named cause of an error; empty when it is none of these.
    static QString causeText(const QSqlError& error);
    static QString readOnlyText() { return QStringLiteral("数据库是只读的"); }
    static QString diskFullText() { return QStringLiteral("磁盘已满"); }

    QSqlQuery query() const { return QSqlQuery(db()); }
    // Runs one statement; false with errorString() on failure.
    bool exec(const QString& sql, const SqlParams& params = {});
    // Inserts one row and returns its F_ID (or -1 with errorString()).
    qint64 insertReturningId(const QString& sql, const SqlParams& params = {});

    // A statement prepared once on this connection and kept until it closes, for
    // look-ups that run many times; the caller binds its values and executes it.
    // nullptr (with errorString()) when the statement cannot be prepared.
    QSqlQuery* prepared(const QString& sql);

    // Makes the working tables of this connection (TEMPORARY tables) unless they
    // are there; false with errorString() naming the cause. Every user of the
    // working tables calls it first (WorkTables does so for its builds).
    bool ensureWorkingTables();

    // Transaction depth, kept by Transaction so guards can nest.
    int transactionDepth() const { return m_depth; }

private:
    friend class Transaction;
    // Adds the SQLite connection and reads from it; false with m_error, the
    // driver's connection removed again.
    bool openSqliteFile(const QString& path, bool readOnly, bool immutable);

    QString m_name;
    ConnectionSettings m_settings;
    SqlDialect m_dialect;
    QString m_error;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    bool m_readOnly = false;
    bool m_workingTables = false;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
};
