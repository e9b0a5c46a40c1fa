#pragma once

#include <QString>

// Files that hold the business data or the operators' password hashes are the
// owner's alone: created 0600 from their first byte, in folders made 0700.
// Files written to a folder the user chose are not these: they keep the user's
// usual mode.
namespace PrivateFiles {
// Creates (or truncates) the file owner-only and leaves it empty and closed;
// an existing file is made owner-only too. False with *error on failure.
bool create(const QString& path, QString* error = nullptr);
// Creates the file owner-only and empty when it does not exist; an existing file
// is left exactly as it is (its content and its mode). False with *error on failure.
bool createIfMissing(const QString& path, QString* error = nullptr);
// Makes the folder and its missing parents; the folders it makes are 0700.
bool makeDir(const QString& path, QString* error = nullptr);
// Makes an existing file (or folder, 0700) owner-only; true when it is absent.
bool restrict(const QString& path);
// The mode bits of a path (0 when it does not exist), for checks and tests.
int mode(const QString& path);
} // namespace PrivateFiles
