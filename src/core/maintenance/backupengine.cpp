#include "backupengine.h"

#include "app/backgroundtask.h"
#include "data/pgswap.h"
#include "data/runmark.h"
#include "maintpause.h"
#include "platform/sqlitelibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

namespace {
// Returns the raw connection behind a Qt SQLite connection, or null when the driver hands out
// anything other than a sqlite3 pointer.
sqlite3* bkHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    // The type name is compared as text; on a mismatch the cast below would read the wrong type,
    // so null is returned instead.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// A QSqlDatabase of its own, removed with its last handle.
class BkSqliteDb
{
public:
    // A random 64-bit number in hexadecimal names the connection, keeping each instance apart from
    // the application's connections and from other instances.
    BkSqliteDb(const QString& path, bool readOnly)
        : m_name(QStringLiteral("kelmora_bk_%1").arg(QRandomGenerator::global()->generate64(), 16, 16))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // The busy timeout lets a locked database be waited on for up to fifteen seconds before a
        // statement reports busy.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        // A failed open is kept as the error, so callers must test ok() before using db().
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~BkSqliteDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    BkSqliteDb(const BkSqliteDb&) = delete;
    BkSqliteDb& operator=(const BkSqliteDb&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
};

// Reads at most n leading bytes; an unreadable or missing file gives an empty array, which no
// signature matches.
QByteArray bkHead(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

bool bkIsSqlite(const QString& path)
{
    // The explicit length of 16 keeps the header's terminating zero byte in the comparison.
    return bkHead(path, 16) == QByteArray("SQLite format 3\0", 16);
}

bool bkIsPgDump(const QString& path)
{
    // Custom-format dumps start with these five bytes.
    return bkHead(path, 5) == QByteArray("PGDMP");
}

// rename(2): replaces the target in one step, so the folder holds the old file
// or the new one, never neither.
bool bkReplace(const QString& from, const QString& to, QString* error)
{
    // Names go through QFile::encodeName so they reach the C library in the file system's
    // encoding; errno gives the reason on failure.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QStringLiteral("cannot replace %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace

namespace BackupEngine {

QString dayFile(const QString& folder, const QDate& day)
{
    // Eight digits, year then month then day, between "dp" and ".back".
    return QDir(folder).filePath(
        QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".back"));
}

QStringList requiredTables()
{
    return {QStringLiteral("kelmora_schema"), QStringLiteral("SysInfo"), QStringLiteral("OperList"),
        QStringLiteral("DepotM"), QStringLiteral("DepotD"), QStringLiteral("t_goods")};
}

bool plainIdentifier(const QString& name)
{
    // Empty names are refused; otherwise every character must be an ASCII letter, digit or
    // underscore, so "stock-db" fails on its dash.
    if (name.isEmpty())
        return false;
    // The >127 test comes first because isLetterOrNumber alone would accept non-ASCII letters.
    for (const QChar ch : name)
        if (ch.unicode() > 127 || !(ch.isLetterOrNumber() || ch == QLatin1Char('_')))
            return false;
    return true;
}

bool checkSqliteFile(const QString& path, bool full, int* version, QString* error)
{
    // The version is reset first so a failing check never leaves an old number behind.
    if (version)
        *version = 0;
    // The header test runs before opening, so a missing file is refused rather than created by the
    // read-write open.
    if (!bkIsSqlite(path)) {
        *error = QStringLiteral("not a Kelmora database file");
        return false;
    }
    BkSqliteDb f(path, false);
    if (!f.ok()) {
        *error = f.errorString();
        return false;
    }
    QSqlQuery q(f.db());
    q.setForwardOnly(true);
    // integrity_check examines everything including index contents; quick_check skips that
    // comparison and is faster.
    if (!q.exec(full ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"))) {
        *error = q.lastError().text();
        return false;
    }
    QStringList problems;
    // A sound file gives exactly one row, "ok"; anything else lists problems, of which the first
    // five go into the error.
    while (q.next())
        problems << q.value(0).toString();
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    if (problems != QStringList {QStringLiteral("ok")}) {
        *error = QStringLiteral("damaged: ") + problems.mid(0, 5).join(QStringLiteral("; "));
        return false;
    }
    // Names are compared in lower case on both sides, and each name is a bound value rather than
    // part of the SQL text.
    for (const QString& t : requiredTables()) {
        QSqlQuery has(f.db());
        has.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) = :n"));
        has.bindValue(QStringLiteral(":n"), t.toLower());
        if (!has.exec() || !has.next()) {
            *error = has.lastError().text();
            return false;
        }
        if (has.value(0).toInt() == 0) {
            *error = QStringLiteral("not a Kelmora database (no table %1)").arg(t);
            return false;
        }
    }
    // MAX over an empty table is NULL, which toInt reads as 0 and which is then refused like a
    // missing version.
    QSqlQuery v(f.db());
    if (!v.exec(QStringLiteral("SELECT MAX(F_Version) FROM kelmora_schema")) || !v.next()) {
        *error = v.lastError().text();
        return false;
    }
    const int n = v.value(0).toInt();
    if (n < 1) {
        *error = QStringLiteral("not a Kelmora database (no schema version)");
        return false;
    }
    if (version)
        *version = n;
    return true;
}

bool runPgTool(const ConnectionSettings& settings, const QString& tool, const QStringList& arguments, QString* output,
    QString* error, int timeoutMs)
{
    // With an empty list findExecutable searches PATH; with KELMORA_PG_BIN set, only that folder
    // is searched.
    QStringList where;
    const QString bin = qEnvironmentVariable("KELMORA_PG_BIN");
    if (!bin.isEmpty())
        where << bin;
    const QString program = QStandardPaths::findExecutable(tool, where);
    if (program.isEmpty()) {
        *error = QStringLiteral("%1 not found (install the PostgreSQL client programs)").arg(tool);
        return false;
    }
    // A missing authority file is named, as the program's own connection names it.
    if (!settings.checkTls(error))
        return false;
    QStringList args;
    if (!settings.host.isEmpty())
        args << QStringLiteral("--host=") + settings.host;
    args << QStringLiteral("--port=") + QString::number(settings.port);
    // --no-password makes the tool fail rather than stop and ask for a password.
    args << QStringLiteral("--username=") + settings.user << QStringLiteral("--no-password");
    args << arguments;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The login of Config.ini and nothing of the desktop account's own files.
    env.insert(QStringLiteral("PGPASSWORD"), settings.password);
    // Pointing PGPASSFILE at /dev/null and dropping the service variables keeps per-user files
    // from supplying another login or target.
    env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/dev/null"));
    // The connection attempt itself gives up after ten seconds.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.remove(QStringLiteral("PGSERVICE"));
    env.remove(QStringLiteral("PGSERVICEFILE"));
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    // The TLS of Config.ini too, so that a dump never goes where the program itself
    // would not connect. Unset keys leave the library's defaults, as before.
    const std::pair<const char*, QString> tls[] = {{"PGSSLMODE", settings.tls.mode},
        {"PGSSLROOTCERT", settings.tls.rootCert}, {"PGSSLCERT", settings.tls.cert}, {"PGSSLKEY", settings.tls.key}};
    for (const auto& [name, value] : tls)
        if (!value.isEmpty())
            env.insert(QLatin1String(name), value);
    QProcess p;
    p.setProcessEnvironment(env);
    // What the tools write (pg_dump's file) is the owner's alone from its first byte.
    p.setChildProcessModifier([] { ::umask(077); });
    p.start(program, args);
    if (!p.waitForStarted()) {
        *error = QStringLiteral("%1: %2").arg(tool, p.errorString());
        return false;
    }
    // Closing stdin gives a tool that reads input an immediate end of file.
    p.closeWriteChannel();
    // Waited for in short slices: a run on a worker that is cancelled stops
    // the tool at once (its file is removed by the caller).
    QElapsedTimer waited;
    waited.start();
    if (tool == QLatin1String("pg_dump"))
        MaintPause::at("backup-copy");
    // waitForFinished(50) returns false every 50 ms while the tool runs; each time the loop checks
    // the cancel and, unless timeoutMs is negative, the elapsed time, so with the default -1 only
    // a cancel ends it early.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(50)) {
        const bool cancelled = TaskControl::cancelRequested();
        if (!cancelled && (timeoutMs < 0 || waited.elapsed() < timeoutMs))
            continue;
        // The tool is killed and reaped before returning, so no child outlives the call.
        p.kill();
        p.waitForFinished();
        *error = cancelled ? cancelledText() : QStringLiteral("%1 did not finish").arg(tool);
        return false;
    }
    // A cancel that arrives just as the tool finishes still counts, so a cancelled run never
    // reports success.
    if (TaskControl::cancelRequested()) {
        *error = cancelledText();
        return false;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = err.isEmpty() ? QStringLiteral("%1 failed (exit %2)").arg(tool).arg(p.exitCode()) : err;
        if (const QString cause = ConnectionSettings::tlsCauseText(err); !cause.isEmpty())
            *error = cause + QStringLiteral("（") + *error + QStringLiteral("）");
        return false;
    }
    return true;
}

bool checkPgDump(const ConnectionSettings& settings, const QString& path, QString* error)
{
    if (!bkIsPgDump(path)) {
        *error = QStringLiteral("not a Kelmora server backup");
        return false;
    }
    QString list;
    // pg_restore --list prints the dump's table of contents to stdout, which is matched below.
    if (!runPgTool(settings, QStringLiteral("pg_restore"), {QStringLiteral("--list"), path}, &list, error))
        return false;
    for (const QString& t : requiredTables()) {
        // Each required table must appear as a TABLE line, some schema and then its lower-cased
        // name, and \b stops "t_goods" from matching "t_goods_old".
        const QRegularExpression line(QStringLiteral("\\bTABLE \\S+ %1\\b").arg(t.toLower()));
        if (!line.match(list).hasMatch()) {
            *error = QStringLiteral("not a Kelmora database (no table %1)").arg(t);
            return false;
        }
    }
    return true;
}

CopyResult sqliteCopy(const QString& from, const QString& into, bool standalone, QString* error)
{
    if (!QFileInfo::exists(from)) {
        *error = QStringLiteral("database file not found: %1").arg(from);
        return CopyError;
    }
    BkSqliteDb src(from, false);
    if (!src.ok()) {
        *error = src.errorString();
        return CopyError;
    }
    // Looked up once the driver, and with it the library, is loaded.
    const SqliteLibrary& api = SqliteLibrary::functions();
    if (!api.backup) {
        *error = QStringLiteral("the SQLite backup functions are not available");
        return CopyError;
    }
    // The destination is opened, and created when missing, through its own connection; the backup
    // overwrites its pages wholesale.
    BkSqliteDb dst(into, false);
    if (!dst.ok()) {
        *error = dst.errorString();
        return CopyError;
    }
    sqlite3* s = bkHandle(src.db());
    sqlite3* d = bkHandle(dst.db());
    if (!s || !d) {
        *error = QStringLiteral("no SQLite handle");
        return CopyError;
    }
    // Copies the main schema of s into that of d; from here on, every path must give the handle
    // back with backupFinish.
    sqlite3_backup* b = api.backupInit(d, "main", s, "main");
    if (!b) {
        *error = QString::fromUtf8(api.errmsg(d));
        return CopyError;
    }
    int rc = SQLITE_OK;
    // A backup file is written in steps, so a cancelled run stops between two
    // of them; the source's read transaction, held across the steps, keeps the
    // copy one moment. Into a live database one step copies every page under
    // one write transaction: all or nothing.
    const bool stepped = standalone;
    bool reading = false;
    // BEGIN alone takes no lock in SQLite; the select reads the schema, so the read lock and its
    // snapshot are in place before the first step.
    if (stepped) {
        QSqlQuery begin(src.db());
        reading
            = begin.exec(QStringLiteral("BEGIN")) && begin.exec(QStringLiteral("select count(*) from sqlite_master"));
        if (!reading) {
            *error = begin.lastError().text();
            api.backupFinish(b);
            return CopyError;
        }
    }
    bool cancelled = false;
    // attempt counts only busy or locked answers: at most 50 retries 100 ms apart, about five
    // seconds. A stepped run copies 256 pages per step and loops on OK; the single -1 step copies
    // everything and ends with DONE, which breaks out.
    for (int attempt = 0; attempt < 50;) {
        if (stepped)
            MaintPause::at("backup-copy");
        // The cancel is tested only on stepped runs; the assignment records it for the result
        // below.
        if (stepped && (cancelled = TaskControl::cancelRequested()))
            break;
        rc = api.backupStep(b, stepped ? 256 : -1);
        if (rc == SQLITE_OK && stepped)
            continue;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        ++attempt;
        QThread::msleep(100);
    }
    // Finishing's code is kept apart from rc, because the step may end DONE while finishing
    // reports an error, and both decide below.
    const int finished = api.backupFinish(b);
    if (reading) {
        QSqlQuery end(src.db());
        end.exec(QStringLiteral("COMMIT")); // a read transaction: nothing to lose
    }
    if (cancelled) {
        *error = cancelledText();
        return CopyCancelled;
    }
    // Still busy or locked after the last retry is reported as CopyBusy rather than an error.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        *error = QString::fromUtf8(api.errstr(rc));
        return CopyBusy;
    }
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        *error = QString::fromUtf8(api.errstr(rc != SQLITE_DONE ? rc : finished)) + QStringLiteral(": ")
            + QString::fromUtf8(api.errmsg(d));
        return CopyError;
    }
    if (standalone) {
        // The copy carries the source's WAL mark; a backup file must stand alone.
        QSqlQuery q(dst.db());
        // Switching to the DELETE journal clears the WAL mode carried in the copied header, so the
        // file opens without companion files.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
            *error = q.lastError().text();
            return CopyError;
        }
    }
    return Copied;
}

QString tempBeside(const QString& target, const QString& kind)
{
    return RunMark::fileBeside(target, kind);
}

bool privateCopy(const QString& from, const QString& to, QString* error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    // createFile makes the target first, so the data below is appended into a file whose mode is
    // already set.
    if (!RunMark::createFile(to, error))
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    QByteArray chunk;
    // Reads go in 1 MiB chunks; an empty read ends the loop both at end of file and on a read
    // error, which in.error() tells apart afterwards.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        // A cancel returns at once and leaves the partial file in place.
        if (TaskControl::cancelRequested()) {
            *error = cancelledText();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    if (!out.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    return true;
}

QStringList removeLeftovers(const ConnectionSettings& settings, const QString& target)
{
    // Leftovers beside the target are swept first, then the server's or the embedded database's
    // folder, and all removals are collected in one list.
    QStringList removed = RunMark::sweepFolder(QFileInfo(target).absolutePath());
    if (settings.isPostgres()) {
        const QString name = settings.database.trimmed().toLower();
        PgSwap::Server server;
        // Without the maintenance database there is nothing to look at; the
        // backup itself does not need it.
        if (plainIdentifier(name) && server.open(settings))
            server.cleanup(name, &removed);
    } else if (!settings.sqlitePath.isEmpty()) {
        // With an empty sqlitePath there is no second folder to sweep.
        removed += RunMark::sweepFolder(QFileInfo(settings.sqlitePath).absolutePath());
    }
    return removed;
}

void removeSqliteFiles(const QString& path)
{
    // Each removal's result is ignored, since the journal, WAL and shared-memory files are often
    // absent.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

bool isSqliteFile(const QString& path)
{
    return bkIsSqlite(path);
}

bool isPgDump(const QString& path)
{
    return bkIsPgDump(path);
}

bool write(const ConnectionSettings& settings, const QString& target, QString* error)
{
    removeLeftovers(settings, target);
    const QString temp = tempBeside(target, QStringLiteral("new"));
    // Private before the first byte of data: the copy and the dump write into
    // a file that is already owner-only, and the rename keeps its mode.
    bool ok = false;
    // The name is checked before any file is created, so a refused name leaves nothing to clean
    // up.
    if (settings.isPostgres() && !plainIdentifier(settings.database)) {
        *error = QStringLiteral("database name %1: use letters, digits and _ only").arg(settings.database);
        return false;
    }
    if (!RunMark::createFile(temp, error))
        return false;
    if (settings.isPostgres()) {
        // pg_dump writes into the temporary through --file, and the dump is then checked by its
        // listing.
        ok = runPgTool(settings, QStringLiteral("pg_dump"),
                 {QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp,
                     QStringLiteral("--dbname=") + settings.database},
                 nullptr, error)
            && checkPgDump(settings, temp, error);
    } else {
        // standalone true gives a stepped copy with the WAL mode cleared, then the quick
        // structural check.
        ok = sqliteCopy(settings.sqlitePath, temp, true, error) == Copied
            && checkSqliteFile(temp, false, nullptr, error);
    }
    if (ok)
        RunMark::crashPoint("backup:written");
    if (ok)
        MaintPause::at("backup");
    // From the rename on the backup is made, whatever a cancel says.
    if (ok && !TaskControl::mayCommit()) {
        *error = cancelledText();
        ok = false;
    }
    if (ok)
        MaintPause::at("backup-commit");
    // Reached only when every step above succeeded.
    if (ok)
        ok = bkReplace(temp, target, error);
    // Any failure, including a refused commit or a failed rename, removes the temporary with any
    // journal, WAL or shared-memory file beside it; the target is left as it was.
    if (!ok)
        removeSqliteFiles(temp);
    return ok;
}

} // namespace BackupEngine
