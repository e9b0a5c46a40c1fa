#pragma once

#include <QString>

class DataModule;

// Puts a backup file in the place of the data module's database. Nothing is
// destroyed until the file has proved itself: it must be sound, hold the
// Kelmora tables and a schema version this program knows. The restored data is
// built beside the live database and takes its place in one step; the old one
// is kept aside until then. Afterwards the data module is connected again (its
// working tables made anew, an older schema migrated).
//
// The embedded database is replaced by SQLite's online backup in one write
// transaction on the live file: other programs on the file see the old data or
// the new, and a failure leaves the old. The server's database is restored with
// pg_restore into a new database; only then are the other sessions ended and
// the two databases swapped by renaming. A restore killed during the swap is
// finished or undone by the next connection of any program (PgSwap); what
// killed runs left is removed by the next backup, restore or setup.
namespace RestoreEngine {
enum class Outcome {
    Restored,
    InvalidFile, // truncated, damaged, not a backup, or not of this backend: nothing touched
    NewerSchema, // made by a later release: nothing touched
    InUse, // the database could not be taken over: nothing changed
    Failed, // anything else; error says what and whether the old data is kept aside
    Cancelled, // its worker's run was cancelled before the swap: nothing changed
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    QString error;
    // The data module is connected when run() returns (to the restored
    // database after success, to the untouched one otherwise).
    bool connected = false;
};

// On a worker thread, data is the worker's own module; a cancel stops the
// run until the live database is about to be replaced, from there it finishes.
// The window thread's module is connected again by its owner afterwards.
Result run(DataModule& data, const QString& file);

// A file that is not there is no invalid backup: nothing is touched (Failed).
inline QString missingFileText(const QString& path)
{
    return QStringLiteral("备份文件不存在：") + path;
}
} // namespace RestoreEngine
