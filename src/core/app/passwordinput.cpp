/*
 * Picks a command-line password from an option, a file or an environment variable, reading only
 * the first line of a file.
 */
#include "passwordinput.h"

#include <QFile>

namespace PasswordInput {
bool readFile(const QString& path, QString* password, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the password file %1: %2").arg(path, f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    // For the bytes "secret\r\nmore", the cut at the newline leaves "secret\r", and the trailing
    // \r is then dropped, giving "secret".
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    *password = QString::fromUtf8(bytes);
    return true;
}

bool resolve(const std::optional<QString>& option, const std::optional<QString>& file, const char* envName,
    QString* password, QString* error)
{
    // Checked before anything is read, so giving both options is an error even when the file
    // exists.
    if (option && file) {
        *error = QStringLiteral("--password and --password-file cannot be given together");
        return false;
    }
    if (option) {
        *password = *option;
        return true;
    }
    if (file)
        return readFile(*file, password, error);
    *password = qEnvironmentVariable(envName);
    return true;
}
} // namespace PasswordInput
