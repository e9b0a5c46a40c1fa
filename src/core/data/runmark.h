#pragma once

#include <QString>
#include <QStringList>

// Temporaries of a run (a backup, restore or setup in progress) carry the host
// and the process that made them, so that a later run can tell those of a run
// that was killed from those of one still going, and remove only the former.
namespace RunMark {
// Six letters and digits standing for this host; the same in every run on it.
QString hostKey();
// The host name as it may stand in a record (letters, digits, '.', '-').
QString hostName();
qint64 pid();
// The process exists on this host (a process of another user counts).
bool processAlive(qint64 pid);

// A new hidden file name beside target for this run:
// .<file name>.<kind>-<host key>-<pid>-<random>. kind: letters only.
QString fileBeside(const QString& target, const QString& kind);
// Creates the new, empty temporary owner-only (0600 whatever the umask). It
// must not exist yet; its mode is never changed afterwards, so a folder that
// cannot change modes (a FAT stick) takes it as well. False with *error.
bool createFile(const QString& path, QString* error);
// Removes, in the folder, the temporaries (and their journal, WAL and
// shared-memory files) that runs on this host left when they were killed. A
// run still going, one of another host, and any other file are left alone.
// Returns the names removed; the ones that could not be removed are in *failed.
QStringList sweepFolder(const QString& folder, QStringList* failed = nullptr);

// Tests end the run at a named point with _exit, to show what a killed run
// leaves: the point is named by KELMORA_CRASH_AT (e.g. "restore:aside").
void crashPoint(const char* name);
} // namespace RunMark
