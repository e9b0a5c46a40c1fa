#include "connection.h"

#include "privatefiles.h"
#include "schema.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <unistd.h>

namespace {
QAtomicInt g_counter;

// SQLite writes the database file and makes its journal (or its WAL and
// shared-memory files) beside it: without both, the file can only be read.
bool sqliteWritable(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0;
}

// PostgreSQL's SQLSTATEs and SQLite's primary result codes of the causes named.
const char* const PgDiskFull = "53100";
const char* const PgReadOnlyTransaction = "25006";
constexpr int SqliteReadOnly = 8;
constexpr int SqliteFull = 13;
} // namespace

Connection::~Connection()
{
    close();
}

bool Connection::open(const ConnectionSettings& settings, bool createIfMissing)
{
    close();
    m_settings = settings;
    m_error.clear();
    m_name = QStringLiteral("kelmora_%1").arg(g_counter.fetchAndAddRelaxed(1));
    if (settings.isPostgres()) {
        m_dialect = SqlDialect(SqlDialect::PostgreSQL);
        // A missing authority file is named before any byte goes to the server.
        if (!settings.checkTls(&m_error)) {
            close();
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setDatabaseName(settings.database);
        QString options = QStringLiteral("connect_timeout=10");
        if (const QString tls = settings.tlsConnectOptions(); !tls.isEmpty())
            options += QLatin1Char(';') + tls;
        db.setConnectOptions(options);
        if (!db.open()) {
            m_error = connectErrorText(db.lastError());
            db = QSqlDatabase(); // no handle may outlive the removal
            close();
            return false;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // The stock reports' statements are long but quick; compiling them took
        // seconds longer than running them. Servers without JIT refuse nothing here.
        q.exec(QStringLiteral("SET jit TO off"));
        if (settings.readOnly && !q.exec(QStringLiteral("SET default_transaction_read_only TO on"))) {
            m_error = errorText(q.lastError());
            q = QSqlQuery();
            db = QSqlDatabase();
            close();
            return false;
        }
        // A standby server, or a database or role set to read-only transactions.
        m_readOnly = q.exec(QStringLiteral("SHOW transaction_read_only")) && q.next()
            && q.value(0).toString() == QLatin1String("on");
    } else {
        m_dialect = SqlDialect(SqlDialect::SQLite);
        const QString path = settings.sqlitePath;
        if (path.isEmpty()) {
            m_error = QStringLiteral("no database file");
            close();
            return false;
        }
        const bool exists = QFileInfo::exists(path);
        if (!createIfMissing && !exists) {
            m_error = QStringLiteral("database file not found: %1").arg(path);
            close();
            return false;
        }
        if (!exists) {
            // Made owner-only before SQLite writes to it: the journal, WAL and
            // shared-memory files SQLite makes later take the database file's mode.
            QString why;
            if (!PrivateFiles::makeDir(QFileInfo(path).absolutePath(), &why)
                || !PrivateFiles::createIfMissing(path, &why)) {
                m_error = why;
                close();
                return false;
            }
        }
        m_readOnly = settings.readOnly || !sqliteWritable(path);
        if (!openSqliteFile(path, m_readOnly, false)) {
            // Where the folder cannot be written, the shared-memory file of a WAL
            // database cannot be made; with nothing waiting in the WAL the file
            // holds every committed change and can be read as it stands.
            const QString first = m_error;
            const bool walEmpty = QFileInfo(path + QStringLiteral("-wal")).size() == 0;
            if (!m_readOnly || !walEmpty || !openSqliteFile(path, true, true)) {
                m_error = first;
                close();
                return false;
            }
        }
        QSqlQuery q(db());
        // The journal mode is the file's: a database that may only be read keeps its own.
        // Without WAL readers wait for writers, which is slower but sound: the
        // connection goes on, and the failed switch is logged.
        if (!m_readOnly
            && !(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next()
                && q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0))
            qWarning("Connection: the database could not switch to WAL journal mode: %s",
                qPrintable(q.lastError().isValid() ? q.lastError().text() : q.value(0).toString()));
        q.finish();
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
        q.exec(QStringLiteral("PRAGMA cache_size=-65536"));
        // Reads through the mapping rather than a copy per page: a report over a
        // million lines reads the file many times over.
        q.exec(QStringLiteral("PRAGMA mmap_size=1073741824"));
    }
    m_settings.readOnly = m_readOnly;
    return true;
}

bool Connection::openSqliteFile(const QString& path, bool readOnly, bool immutable)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000");
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (immutable) {
            options += QStringLiteral(";QSQLITE_OPEN_URI");
            db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        } else {
            db.setDatabaseName(path);
        }
        db.setConnectOptions(options);
        if (db.open()) {
            // A file that is not a database fails on the first read, not on open.
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA schema_version")))
                return true;
            m_error = errorText(q.lastError());
        } else {
            m_error = errorText(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    return false;
}

void Connection::close()
{
    if (m_name.isEmpty())
        return;
    m_prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_depth = 0;
    m_rollbackOnly = false;
    m_readOnly = false;
    m_workingTables = false;
}

QSqlQuery* Connection::prepared(const QString& sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end())
        return it->second.get();
    auto q = std::make_unique<QSqlQuery>(db());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        m_error = errorText(q->lastError());
        return nullptr;
    }
    return m_prepared.emplace(sql, std::move(q)).first->second.get();
}

bool Connection::isOpen() const
{
    return !m_name.isEmpty() && db().isOpen();
}

bool Connection::exec(const QString& sql, const SqlParams& params)
{
    QSqlQuery q(db());
    if (!Sql::exec(q, sql, params)) {
        m_error = errorText(q.lastError());
        return false;
    }
    return true;
}

qint64 Connection::insertReturningId(const QString& sql, const SqlParams& params)
{
    QSqlQuery q(db());
    const QString text = isPostgres() ? sql + QLatin1String(" RETURNING F_ID") : sql;
    if (!Sql::exec(q, text, params)) {
        m_error = errorText(q.lastError());
        return -1;
    }
    if (isPostgres()) {
        if (!q.next()) {
            m_error = errorText(q.lastError());
            return -1;
        }
        return q.value(0).toLongLong();
    }
    return q.lastInsertId().toLongLong();
}

bool Connection::ensureWorkingTables()
{
    if (m_workingTables)
        return true;
    // Made together in a transaction of their own where none is open. A read-only
    // PostgreSQL session may still make temporary tables in a transaction that
    // asks to write; a read-only SQLite database keeps them in memory.
    const bool own = m_depth == 0;
    QSqlQuery q(db());
    auto fail = [&] {
        m_error = QStringLiteral("无法建立报表的工作表：") + errorText(q.lastError());
        if (own) {
            q = QSqlQuery(db());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        return false;
    };
    if (own && !q.exec(isPostgres() ? QStringLiteral("BEGIN READ WRITE") : QStringLiteral("BEGIN")))
        return fail();
    for (const QString& sql : Schema::workingTableStatements(m_dialect))
        if (!q.exec(sql))
            return fail();
    if (own && !q.exec(QStringLiteral("COMMIT")))
        return fail();
    // Made inside the caller's transaction they go if it is rolled back: checked
    // again next time (IF NOT EXISTS makes that cheap).
    m_workingTables = own;
    return true;
}

QString Connection::causeText(const QSqlError& error)
{
    if (error.type() == QSqlError::NoError)
        return QString();
    const QString code = error.nativeErrorCode();
    // A SQLSTATE has five characters; SQLite's extended result codes, never more
    // than four digits, keep the primary code in the low byte.
    bool numeric = false;
    const int primary = code.size() < 5 ? code.toInt(&numeric) & 0xff : -1;
    if (code == QLatin1String(PgDiskFull) || (numeric && primary == SqliteFull)
        || error.databaseText().contains(QLatin1String("No space left on device")))
        return diskFullText();
    if (code == QLatin1String(PgReadOnlyTransaction) || (numeric && primary == SqliteReadOnly))
        return readOnlyText();
    return QString();
}

QString Connection::connectErrorText(const QSqlError& error)
{
    const QString cause = ConnectionSettings::tlsCauseText(error.text());
    return cause.isEmpty() ? error.text()
                           : cause + QStringLiteral("（") + error.text().trimmed() + QStringLiteral("）");
}

QString Connection::errorText(const QSqlError& error)
{
    const QString detail = error.text().trimmed();
    const QString cause = causeText(error);
    if (cause.isEmpty())
        return detail;
    return detail.isEmpty() ? cause : cause + QStringLiteral("（") + detail + QStringLiteral("）");
}
