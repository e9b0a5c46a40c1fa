#pragma once

#include <QString>
#include <optional>

// How the command-line programs are given a password. An argument shows in
// process lists, so the password may also come from a file or from an
// environment variable; the argument is kept for existing scripts.
namespace PasswordInput {
// The password, taken from the first of: the --password value, the content of
// the --password-file file, the environment variable envName; empty when none
// is given. Giving both options, or a file that cannot be read, is an error
// (false, with the reason in error).
bool resolve(const std::optional<QString>& option, const std::optional<QString>& file, const char* envName,
    QString* password, QString* error);
// A password file: its first line without the line end; every other character,
// blanks included, belongs to the password. UTF-8.
bool readFile(const QString& path, QString* password, QString* error);
} // namespace PasswordInput
