#pragma once

#include "data/connectionsettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Writing and reading backup files, below any window or message. The embedded
// database is copied with SQLite's online backup, page by page under one read
// transaction, so the copy is one consistent moment while others keep working;
// the server's database with pg_dump in its custom format. Either way the file
// holds exactly one backup.
namespace BackupEngine {
// The backup file of a day: <folder>/dp<yyyyMMdd>.back.
QString dayFile(const QString& folder, const QDate& day);

// What a step stopped by the cancel of its worker's run says.
inline QString cancelledText()
{
    return QStringLiteral("cancelled");
}

// Writes a backup of the database to `target`: first into a new file beside
// it, owner-only from its creation, which is checked (readable, sound, a
// Kelmora database) and only then renamed over the target. On failure false
// with *error; the target, if it existed, is as it was, and no partial file is
// left behind. What killed runs left is removed first (removeLeftovers). On a
// worker a cancel stops it until the rename (false, cancelledText()).
bool write(const ConnectionSettings& settings, const QString& target, QString* error);

// What a backup file holds, read without touching any database.
struct FileInfo
{
    enum Kind { Unknown, SqliteFile, PgCustomDump };
    Kind kind = Unknown;
    int schemaVersion = 0; // SQLite files only; 0 when not known yet
};

// Checks an embedded-database file: its integrity (full, or the quicker
// structural check), the Kelmora tables, the schema version. False with
// *error when it is not a sound Kelmora database.
bool checkSqliteFile(const QString& path, bool full, int* version, QString* error);
// Checks a pg_dump custom-format file by its table of contents: readable and
// listing the Kelmora tables. The data itself is proved only by restoring it.
bool checkPgDump(const ConnectionSettings& settings, const QString& path, QString* error);

// Copies one SQLite database onto another with the online backup, in one
// transaction on each side. standalone: the result is made a plain file (no
// WAL), as a backup file must be. Busy: the destination stayed locked by
// another connection; nothing was changed.
// CopyCancelled: a backup file's copy was cancelled on its worker.
enum CopyResult { Copied, CopyBusy, CopyError, CopyCancelled };
CopyResult sqliteCopy(const QString& from, const QString& into, bool standalone, QString* error);
// A new, unused file name in the folder of target, hidden, marked with this
// run's host and process (RunMark) so that a later run can remove it once this
// one is gone. kind: letters only ("new", "restore").
QString tempBeside(const QString& target, const QString& kind);
// Copies a file byte for byte into a new owner-only file (RunMark::createFile).
bool privateCopy(const QString& from, const QString& to, QString* error);
// Removes what killed backups, restores and setups left: hidden temporaries
// beside target and beside the embedded database, and the server's databases
// of killed runs on this database. Runs still going are left alone. Returns
// what was removed.
QStringList removeLeftovers(const ConnectionSettings& settings, const QString& target);
// A database file with its journal, WAL and shared-memory files.
void removeSqliteFiles(const QString& path);
bool isSqliteFile(const QString& path);
bool isPgDump(const QString& path);

// The tables whose presence makes a database a Kelmora one.
QStringList requiredTables();

// The server's client programs run with the settings' host, port and login;
// the password and the TLS settings (sslmode and its files) reach them through
// the environment, never the command line.
// The program is looked up on the PATH; KELMORA_PG_BIN names another folder.
bool runPgTool(const ConnectionSettings& settings, const QString& tool, const QStringList& arguments, QString* output,
    QString* error, int timeoutMs = -1);

// A database name usable as a plain identifier (letters, digits, _), as the
// setup program creates them.
bool plainIdentifier(const QString& name);
} // namespace BackupEngine
