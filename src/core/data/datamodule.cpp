/*
 * Holds the program's one database connection and its configuration, and wraps query execution so
 * that callers get plain results. connectFromConfig reads the settings and passes them to connect.
 * connect opens the connection; for a server database that fails to open, it tries a PgSwap repair
 * and a second open. It then runs Schema::migrate before marking the module connected. Each query
 * service builds or reuses a QSqlQuery on db() and runs it through Sql::exec with bound
 * parameters; on failure it keeps the driver text in m_lastDbError and shows a fixed message. The
 * global instance pointer is installed from outside and cleared when that module is destroyed.
 */
#include "datamodule.h"

#include "app/inifile.h"
#include "app/messenger.h"
#include "failuretext.h"
#include "pgswap.h"
#include "schema.h"

#include <QSqlError>

namespace {
// Set only through setInstance. The destructor clears it when the installed module goes away, so
// instance() does not point at a destroyed module.
DataModule* g_dm = nullptr;
}

// The Connection exists from construction, so connection(), dialect() and db() can dereference it
// before any connect.
DataModule::DataModule()
    : m_connection(std::make_unique<Connection>())
{ }

DataModule::~DataModule()
{
    // Only the installed module resets the global; destroying any other instance leaves it alone.
    if (g_dm == this)
        g_dm = nullptr;
}

DataModule* DataModule::instance()
{
    return g_dm;
}

void DataModule::setInstance(DataModule* dm)
{
    g_dm = dm;
}

QString DataModule::configPath() const
{
    // Empty until connectFromConfig has created the IniFile.
    return m_config ? m_config->path() : QString();
}

bool DataModule::connectFromConfig(const QString& configPath)
{
    // The IniFile is kept even when unreadable, so configPath() still reports the path that
    // failed.
    m_config = std::make_unique<IniFile>(configPath);
    if (!m_config->readable()) {
        m_error = m_config->errorString();
        return false;
    }
    const ConnectionSettings s = ConnectionSettings::fromIni(*m_config);
    return connect(s);
}

bool DataModule::connect(const ConnectionSettings& settings)
{
    // Closes any earlier connection and resets the per-attempt state first, so a failed connect
    // leaves connected() false with no old notice or refusal flag.
    disconnect();
    m_schemaRefused = false;
    m_notice.clear();
    // Recorded before the checks, so databaseName() reports the requested name even when connect
    // fails.
    m_databaseName = settings.database;
    // A blank database name never reaches the driver.
    if (settings.database.trimmed().isEmpty()) {
        m_error = QStringLiteral("no database name");
        return false;
    }
    QString repaired;
    if (!m_connection->open(settings)) {
        m_error = m_connection->errorString();
        // A restore or setup killed in its swap leaves the server's database
        // missing or shut: finish or undo the swap, then try again.
        if (!settings.isPostgres())
            return false;
        // repair gets the open error and fills repaired with what it did. Busy appends that text
        // to the error; any result other than Repaired gives up with the first open's error.
        const PgSwap::Server::Repair r = PgSwap::repair(settings, m_error, &repaired);
        if (r == PgSwap::Server::Repair::Busy)
            m_error += QLatin1Char('\n') + repaired;
        if (r != PgSwap::Server::Repair::Repaired)
            return false;
        // Second attempt after a repair. The repair text is shown as a warning whether or not this
        // open succeeds.
        if (!m_connection->open(settings)) {
            m_error = m_connection->errorString();
            if (!repaired.isEmpty())
                ShowMess(repaired, Messenger::Warning);
            return false;
        }
        if (!repaired.isEmpty())
            ShowMess(repaired, Messenger::Warning);
    }
    // An older database gains what this release needs (grid layouts and the like);
    // a newer one is refused.
    QString migrateError, notice;
    if (!Schema::migrate(*m_connection, &migrateError, &notice)) {
        m_error = migrateError;
        // Counts as refused when the stored schema is newer than this program or the connection is
        // read-only, so the caller knows setup would not help. The connection is closed either
        // way.
        m_schemaRefused = Schema::storedVersion(*m_connection) > Schema::currentVersion() || m_connection->isReadOnly();
        m_connection->close();
        return false;
    }
    // Connected, but the data keeps part of the upgrade back: the operator must
    // hear what to mend, at every start until it is done.
    m_notice = repaired.isEmpty() ? notice : notice.isEmpty() ? repaired : repaired + QLatin1Char('\n') + notice;
    if (!notice.isEmpty())
        ShowMess(notice, Messenger::Warning);
    m_connected = true;
    return true;
}

void DataModule::disconnect()
{
    m_connection->close();
    m_connected = false;
}

// Unlike the scalar and list services, this shows the driver's reason appended to the fixed
// message.
bool DataModule::ExecSql(const QString& sql, const SqlParams& params)
{
    QSqlQuery q(db());
    if (!Sql::exec(q, sql, params)) {
        m_lastDbError = Connection::errorText(q.lastError());
        ShowMess(FailureText::withReason(execFailText(), m_lastDbError), Messenger::Error);
        return false;
    }
    return true;
}

bool DataModule::DelRecord(const QString& table, qint64 id)
{
    // Only the program's own table names reach this text; the identifier is bound.
    QSqlQuery q(db());
    if (!Sql::exec(q, QLatin1String("delete from ") + table + QLatin1String(" where F_ID = :id"),
            {{QStringLiteral("id"), id}})) {
        m_lastDbError = Connection::errorText(q.lastError());
        ShowMess(FailureText::withReason(deleteFailText(), m_lastDbError), Messenger::Error);
        return false;
    }
    return true;
}

// out is reset first, so a failure and an empty result both leave it null. A statement that runs
// but returns no row still returns true.
bool DataModule::scalar(const QString& sql, const SqlParams& params, QVariant& out)
{
    out = QVariant();
    QSqlQuery q(db());
    // Forward-only, since only the first row is read.
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, params)) {
        m_lastDbError = Connection::errorText(q.lastError());
        ShowMess(execFailText(), Messenger::Error);
        return false;
    }
    if (q.next())
        out = q.value(0);
    return true;
}

QString DataModule::GetSqlStr(const QString& sql, const SqlParams& params)
{
    QVariant v;
    if (!scalar(sql, params, v) || v.isNull())
        return QString();
    return v.toString();
}

double DataModule::GetSqlFloat(const QString& sql, const SqlParams& params)
{
    QVariant v;
    if (!scalar(sql, params, v) || v.isNull())
        return 0.0;
    return v.toDouble();
}

qint64 DataModule::GetSqlInt(const QString& sql, const SqlParams& params)
{
    QVariant v;
    if (!scalar(sql, params, v) || v.isNull())
        return 0;
    // Integer conversion is tried first. A value that converts only as a double, such as the text
    // "12.7", is truncated toward zero, giving 12.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    return qint64(v.toDouble());
}

bool DataModule::OpenQry(QSqlQuery& query, const QString& sql, const SqlParams& params)
{
    // Releases any earlier result on the caller's query before it runs again, and again on
    // failure, so the query holds no half-open result.
    query.finish();
    if (!Sql::exec(query, sql, params)) {
        m_lastDbError = Connection::errorText(query.lastError());
        query.finish();
        ShowMess(openFailText(), Messenger::Error);
        return false;
    }
    return true;
}

bool DataModule::FillList(const QString& sql, QStringList& items, const SqlParams& params)
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, params)) {
        m_lastDbError = Connection::errorText(q.lastError());
        ShowMess(execFailText(), Messenger::Error);
        return false;
    }
    // Cleared only after the statement ran, so a failed exec leaves the caller's items as they
    // were.
    items.clear();
    while (q.next()) {
        const QString v = q.value(0).toString();
        if (!v.trimmed().isEmpty())
            items << v;
    }
    // Checked after the loop, because next() returning false can mean an error as well as the end
    // of the rows.
    if (q.lastError().isValid()) {
        m_lastDbError = Connection::errorText(q.lastError());
        ShowMess(execFailText(), Messenger::Error);
        return false;
    }
    return true;
}
