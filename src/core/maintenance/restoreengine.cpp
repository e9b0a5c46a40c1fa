#include "restoreengine.h"

#include "app/backgroundtask.h"
#include "backupengine.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/pgswap.h"
#include "data/runmark.h"
#include "data/schema.h"
#include "maintpause.h"

#include <QFile>
#include <QFileInfo>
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

RestoreEngine::Result rsCancelled(DataModule& data)
{
    RestoreEngine::Result r = rsResult(RestoreEngine::Outcome::Cancelled, QString());
    r.connected = data.connected();
    return r;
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
    // What killed restores and backups left beside the database goes first.
    RunMark::sweepFolder(QFileInfo(live).absolutePath());
    // The file is checked as the copy that will be used, so what was checked
    // cannot change before it is read.
    const QString copy = RunMark::fileBeside(live, QStringLiteral("restore"));
    struct Cleanup
    {
        QString path;
        ~Cleanup() { BackupEngine::removeSqliteFiles(path); }
    } cleanup {copy};
    if (!BackupEngine::isSqliteFile(file))
        return rsResult(RestoreEngine::Outcome::InvalidFile, QStringLiteral("not a Kelmora database file"));
    QString error;
    if (!BackupEngine::privateCopy(file, copy, &error))
        return TaskControl::cancelRequested() ? rsCancelled(data) : rsResult(RestoreEngine::Outcome::Failed, error);
    RunMark::crashPoint("restore:copied");
    TaskControl::progress(1, 4);
    int version = 0;
    if (!BackupEngine::checkSqliteFile(copy, true, &version, &error))
        return rsResult(RestoreEngine::Outcome::InvalidFile, error);
    RestoreEngine::Result r;
    if (rsVersionRefused(version, r)) {
        r.connected = data.connected();
        return r;
    }
    RunMark::crashPoint("restore:checked");
    TaskControl::progress(2, 4);
    MaintPause::at("restore");
    // From here the restore finishes whatever a cancel says.
    if (!TaskControl::mayCommit())
        return rsCancelled(data);
    // Our own connection lets go, so that its statements hold no lock.
    data.disconnect();
    // The copy goes into the live file in one write transaction rather than by
    // renaming a file over it: other programs keep their handles on the file and
    // see the restored data, and a run killed meanwhile is rolled back by SQLite.
    switch (BackupEngine::sqliteCopy(copy, live, false, &error)) {
    case BackupEngine::Copied:
        r = rsResult(RestoreEngine::Outcome::Restored, QString());
        break;
    case BackupEngine::CopyBusy:
        r = rsResult(RestoreEngine::Outcome::InUse, error);
        break;
    case BackupEngine::CopyError:
    case BackupEngine::CopyCancelled: // a single step into the live file is never cancelled
        r = rsResult(RestoreEngine::Outcome::Failed, error);
        break;
    }
    RunMark::crashPoint("restore:replaced");
    TaskControl::progress(3, 4);
    rsReconnect(data, settings, r);
    return r;
}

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

// The swap on the server. Each step leaves a state the next connection of any
// program can finish or undo (PgSwap): the restored copy is recorded complete
// before anything of the live database is touched, the live one is set aside
// under a name that pairs it with the copy, and the copy is renamed in.
RestoreEngine::Result rsPostgres(DataModule& data, const ConnectionSettings& settings, const QString& file)
{
    const QString name = settings.database.trimmed().toLower();
    if (!BackupEngine::plainIdentifier(name) || name.size() > 63)
        return rsResult(RestoreEngine::Outcome::Failed,
            QStringLiteral("database name %1: use letters, digits and _ only").arg(name));
    QString error;
    if (!BackupEngine::checkPgDump(settings, file, &error))
        return TaskControl::cancelRequested() ? rsCancelled(data)
                                              : rsResult(RestoreEngine::Outcome::InvalidFile, error);

    // The session stays open to the end: while it is there, other runs know
    // this restore is alive and leave its databases alone.
    PgSwap::Server server;
    if (!server.open(settings))
        return rsResult(RestoreEngine::Outcome::Failed, server.errorString());
    // A leftover that cannot be dropped now is dropped by a later run.
    server.cleanup(name);
    const QString fresh = PgSwap::tempName(name, PgSwap::restoreCopy(), server.tag());
    const QString aside = PgSwap::tempName(name, PgSwap::aside(), server.tag());
    auto failed = [&](RestoreEngine::Outcome outcome) { return rsResult(outcome, server.errorString()); };

    // 1. The backup is restored into a new database; nothing else is touched.
    if (!server.createDatabase(fresh))
        return failed(RestoreEngine::Outcome::Failed);
    if (!server.mark(fresh, PgSwap::restoreCopy(), QStringLiteral("filling"), name)) {
        RestoreEngine::Result f = failed(RestoreEngine::Outcome::Failed);
        server.drop(fresh);
        return f;
    }
    RunMark::crashPoint("restore:created");
    TaskControl::progress(1, 4);
    if (!BackupEngine::runPgTool(settings, QStringLiteral("pg_restore"),
            {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + fresh, file},
            nullptr, &error)) {
        server.drop(fresh);
        if (TaskControl::cancelRequested())
            return rsCancelled(data);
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
    RunMark::crashPoint("restore:filled");
    TaskControl::progress(2, 4);
    // Only a copy recorded complete is ever put in the live database's place.
    if (!server.mark(fresh, PgSwap::restoreCopy(), QStringLiteral("complete"), name)) {
        RestoreEngine::Result f = failed(RestoreEngine::Outcome::Failed);
        server.drop(fresh);
        return f;
    }
    RunMark::crashPoint("restore:marked");
    MaintPause::at("restore");
    // A cancel stops the restore up to here; from the swap on it finishes.
    if (!TaskControl::mayCommit()) {
        server.drop(fresh);
        return rsCancelled(data);
    }

    // 2. Only now are the other sessions ended, and none may come back before
    //    the swap.
    data.disconnect();
    auto giveUp = [&](RestoreEngine::Outcome outcome, const QString& why) {
        RestoreEngine::Result g = rsResult(outcome, why);
        server.drop(fresh);
        rsReconnect(data, settings, g);
        return g;
    };
    // A database left closed to connections would lock every workstation out:
    // a failed re-opening is part of the reason the operator reads.
    auto reopened = [&](const QString& db, const QString& why) {
        if (server.allowConnections(db, true))
            return why;
        return QStringLiteral("%1; connections to the database %2 could not be allowed again: %3")
            .arg(why, db, server.errorString());
    };
    if (!server.allowConnections(name, false))
        return giveUp(RestoreEngine::Outcome::InUse, server.errorString());
    RunMark::crashPoint("restore:closed");
    int left = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!server.endSessions(name))
            break;
        left = server.sessions(name);
        if (left <= 0)
            break;
        QThread::msleep(100);
    }
    if (left != 0) {
        const QString why
            = left > 0 ? QStringLiteral("%1 other sessions could not be ended").arg(left) : server.errorString();
        return giveUp(RestoreEngine::Outcome::InUse, reopened(name, why));
    }
    RunMark::crashPoint("restore:ended");
    // 3. The swap: the old database is kept aside until the new one is in place.
    if (!server.rename(name, aside)) {
        const QString why = server.errorString();
        return giveUp(RestoreEngine::Outcome::InUse, reopened(name, why));
    }
    RunMark::crashPoint("restore:aside");
    // The aside's own record lets a later run find it once the copy is renamed.
    const bool asideMarked = server.mark(aside, PgSwap::aside(), QStringLiteral("aside"), name);
    if (asideMarked)
        RunMark::crashPoint("restore:asidemarked");
    if (!asideMarked || !server.rename(fresh, name)) {
        const QString why = server.errorString();
        if (!server.rename(aside, name)) {
            RestoreEngine::Result lost = rsResult(RestoreEngine::Outcome::Failed,
                QStringLiteral("%1; the previous data is kept in the database %2").arg(why, aside));
            rsReconnect(data, settings, lost);
            return lost;
        }
        // The record only marks the database for a later run's clean-up.
        const QString marked = server.mark(name, QString(), QString(), QString())
            ? why
            : QStringLiteral("%1; %2").arg(why, server.errorString());
        return giveUp(RestoreEngine::Outcome::Failed, reopened(name, marked));
    }
    RunMark::crashPoint("restore:swapped");
    TaskControl::progress(3, 4);
    r = rsResult(RestoreEngine::Outcome::Restored, QString());
    rsReconnect(data, settings, r);
    if (!r.connected) {
        r.error
            = reopened(aside, r.error + QStringLiteral("; the previous data is kept in the database %1").arg(aside));
        return r;
    }
    RunMark::crashPoint("restore:connected");
    // The restored database no longer needs its record; the old one goes. When
    // either fails the data is restored all the same and a later run cleans up.
    if (!server.mark(name, QString(), QString(), QString()))
        r.error = server.errorString();
    RunMark::crashPoint("restore:unmarked");
    if (!server.drop(aside))
        r.error = server.errorString();
    return r;
}
} // namespace

namespace RestoreEngine {

Result run(DataModule& data, const QString& file)
{
    // A window shows four steps: the file read, checked, put in place, connected.
    const ConnectionSettings settings = data.connection().settings();
    if (!QFileInfo::exists(file))
        return rsResult(Outcome::Failed, missingFileText(file));
    // Without a database of its own the data module has nothing to restore into.
    if (settings.database.trimmed().isEmpty() || (!settings.isPostgres() && settings.sqlitePath.isEmpty()))
        return rsResult(Outcome::Failed, QStringLiteral("no database to restore into"));
    const Result r = settings.isPostgres() ? rsPostgres(data, settings, file) : rsSqlite(data, settings, file);
    TaskControl::progress(4, 4);
    return r;
}

} // namespace RestoreEngine
