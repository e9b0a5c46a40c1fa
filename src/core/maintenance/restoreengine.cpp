#include "restoreengine.h"

#include "backupengine.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/schema.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {
RestoreEngine::Result rsResult(RestoreEngine::Outcome outcome, const QString& error)
{
    RestoreEngine::Result r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

// The refusal of a file that proved sound but comes from a later release.
bool rsVersionRefused(int version, RestoreEngine::Result& r)
{
    if (version <= Schema::currentVersion())
        return false;
    r = rsResult(RestoreEngine::Outcome::NewerSchema, Schema::newerDatabaseText(version));
    return true;
}

// Connects the data module again; the result says whether it is.
void rsReconnect(DataModule& data, const ConnectionSettings& settings, RestoreEngine::Result& r)
{
    r.connected = data.connect(settings);
    if (!r.connected) {
        const QString why = QStringLiteral("cannot connect again: ") + data.errorString();
        r.error = r.error.isEmpty() ? why : r.error + QStringLiteral("; ") + why;
        if (r.outcome == RestoreEngine::Outcome::Restored)
            r.outcome = RestoreEngine::Outcome::Failed;
    }
}

RestoreEngine::Result rsSqlite(DataModule& data, const ConnectionSettings& settings, const QString& file)
{
    const QString live = settings.sqlitePath;
    // The file is checked as the copy that will be used, so what was checked
    // cannot change before it is read.
    const QString copy = BackupEngine::tempBeside(live, QStringLiteral(".restore-"));
    struct Cleanup
    {
        QString path;
        ~Cleanup() { BackupEngine::removeSqliteFiles(path); }
    } cleanup {copy};
    if (!BackupEngine::isSqliteFile(file))
        return rsResult(RestoreEngine::Outcome::InvalidFile, QStringLiteral("not a Kelmora database file"));
    if (!QFile::copy(file, copy))
        return rsResult(RestoreEngine::Outcome::Failed, QStringLiteral("cannot copy %1 beside the database").arg(file));
    int version = 0;
    QString error;
    if (!BackupEngine::checkSqliteFile(copy, true, &version, &error))
        return rsResult(RestoreEngine::Outcome::InvalidFile, error);
    RestoreEngine::Result r;
    if (rsVersionRefused(version, r)) {
        r.connected = data.connected();
        return r;
    }
    // Our own connection lets go, so that its statements hold no lock.
    data.disconnect();
    switch (BackupEngine::sqliteCopy(copy, live, false, &error)) {
    case BackupEngine::Copied:
        r = rsResult(RestoreEngine::Outcome::Restored, QString());
        break;
    case BackupEngine::CopyBusy:
        r = rsResult(RestoreEngine::Outcome::InUse, error);
        break;
    case BackupEngine::CopyError:
        r = rsResult(RestoreEngine::Outcome::Failed, error);
        break;
    }
    rsReconnect(data, settings, r);
    return r;
}

// Statements on the maintenance database; database names are checked plain
// identifiers, the only text that is not a bound value.
struct RsServer
{
    Connection admin;
    QString error;

    bool exec(const QString& sql, const SqlParams& params = {})
    {
        if (admin.exec(sql, params))
            return true;
        error = admin.errorString();
        return false;
    }
    int sessions(const QString& name)
    {
        QSqlQuery q(admin.db());
        q.prepare(
            QStringLiteral("select count(*) from pg_stat_activity where datname = :n and pid <> pg_backend_pid()"));
        q.bindValue(QStringLiteral(":n"), name);
        if (!q.exec() || !q.next()) {
            error = q.lastError().text();
            return -1;
        }
        return q.value(0).toInt();
    }
    void drop(const QString& name) { admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
};

// Reads the restored database: the Kelmora tables and their schema version.
bool rsCheckRestored(const ConnectionSettings& settings, int* version, QString* error)
{
    Connection c;
    if (!c.open(settings)) {
        *error = c.errorString();
        return false;
    }
    for (const QString& t : BackupEngine::requiredTables()) {
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                 "current_schema() and table_name = :t"));
        q.bindValue(QStringLiteral(":t"), t.toLower());
        if (!q.exec() || !q.next()) {
            *error = q.lastError().text();
            return false;
        }
        if (q.value(0).toInt() == 0) {
            *error = QStringLiteral("not a Kelmora database (no table %1)").arg(t);
            return false;
        }
    }
    *version = Schema::storedVersion(c);
    if (*version < 1) {
        *error = QStringLiteral("not a Kelmora database (no schema version)");
        return false;
    }
    return true;
}

RestoreEngine::Result rsPostgres(DataModule& data, const ConnectionSettings& settings, const QString& file)
{
    const QString name = settings.database.toLower();
    if (!BackupEngine::plainIdentifier(name))
        return rsResult(RestoreEngine::Outcome::Failed,
            QStringLiteral("database name %1: use letters, digits and _ only").arg(name));
    QString error;
    if (!BackupEngine::checkPgDump(settings, file, &error))
        return rsResult(RestoreEngine::Outcome::InvalidFile, error);

    RsServer server;
    ConnectionSettings adminSettings = settings;
    adminSettings.database = QStringLiteral("postgres");
    if (!server.admin.open(adminSettings))
        return rsResult(RestoreEngine::Outcome::Failed, server.admin.errorString());
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch(), 36)
        + QString::number(QRandomGenerator::global()->bounded(1296), 36);
    const QString fresh = name.left(40) + QStringLiteral("_rs_") + stamp;
    const QString aside = name.left(40) + QStringLiteral("_old_") + stamp;

    // 1. The backup is restored into a new database; nothing else is touched.
    if (!server.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(fresh)))
        return rsResult(RestoreEngine::Outcome::Failed, server.error);
    if (!BackupEngine::runPgTool(settings, QStringLiteral("pg_restore"),
            {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + fresh, file},
            nullptr, &error)) {
        server.drop(fresh);
        return rsResult(RestoreEngine::Outcome::InvalidFile, error);
    }
    ConnectionSettings freshSettings = settings;
    freshSettings.database = fresh;
    int version = 0;
    if (!rsCheckRestored(freshSettings, &version, &error)) {
        server.drop(fresh);
        return rsResult(RestoreEngine::Outcome::InvalidFile, error);
    }
    RestoreEngine::Result r;
    if (rsVersionRefused(version, r)) {
        server.drop(fresh);
        r.connected = data.connected();
        return r;
    }

    // 2. Only now are the other sessions ended, and none may come back before
    //    the swap.
    data.disconnect();
    auto giveUp = [&](RestoreEngine::Outcome outcome) {
        server.drop(fresh);
        RestoreEngine::Result g = rsResult(outcome, server.error);
        rsReconnect(data, settings, g);
        return g;
    };
    if (!server.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(name)))
        return giveUp(RestoreEngine::Outcome::InUse);
    auto allowAgain = [&](const QString& db) {
        server.admin.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(db));
    };
    int left = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!server.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = :n "
                                        "and pid <> pg_backend_pid()"),
                {{QStringLiteral("n"), name}}))
            break;
        left = server.sessions(name);
        if (left <= 0)
            break;
        QThread::msleep(100);
    }
    if (left != 0) {
        if (left > 0)
            server.error = QStringLiteral("%1 other sessions could not be ended").arg(left);
        allowAgain(name);
        return giveUp(RestoreEngine::Outcome::InUse);
    }
    // 3. The swap: the old database is kept aside until the new one is in place.
    if (!server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(name, aside))) {
        allowAgain(name);
        return giveUp(RestoreEngine::Outcome::InUse);
    }
    if (!server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(fresh, name))) {
        const QString why = server.error;
        if (!server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(aside, name))) {
            RestoreEngine::Result lost = rsResult(RestoreEngine::Outcome::Failed,
                QStringLiteral("%1; the previous data is kept in the database %2").arg(why, aside));
            rsReconnect(data, settings, lost);
            return lost;
        }
        allowAgain(name);
        server.error = why;
        return giveUp(RestoreEngine::Outcome::Failed);
    }
    r = rsResult(RestoreEngine::Outcome::Restored, QString());
    rsReconnect(data, settings, r);
    if (!r.connected) {
        allowAgain(aside);
        r.error += QStringLiteral("; the previous data is kept in the database %1").arg(aside);
        return r;
    }
    server.drop(aside);
    return r;
}
} // namespace

namespace RestoreEngine {

Result run(DataModule& data, const QString& file)
{
    const ConnectionSettings settings = data.connection().settings();
    // Without a database of its own the data module has nothing to restore into.
    if (settings.database.trimmed().isEmpty() || (!settings.isPostgres() && settings.sqlitePath.isEmpty()))
        return rsResult(Outcome::Failed, QStringLiteral("no database to restore into"));
    if (settings.isPostgres())
        return rsPostgres(data, settings, file);
    return rsSqlite(data, settings, file);
}

} // namespace RestoreEngine
