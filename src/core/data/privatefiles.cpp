/*
 * Creates files and folders that only their owner may read or write, calling POSIX directly so the
 * mode is given at creation rather than changed later. Files are opened with mode 0600 and then
 * set to 0600 with fchmod. Folders are made 0700, one missing level at a time. restrict and mode
 * change or read the bits of a path that already exists.
 */
#include "privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads errno at the moment of the call, so it must run right after the call that failed, before
// close or anything else can change errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

bool PrivateFiles::create(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT with 0600: the file never exists with a wider mode, whatever the umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), errnoText());
        return false;
    }
    // An existing file keeps its mode through O_CREAT.
    const bool ok = ::fchmod(fd, 0600) == 0;
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), errnoText());
    ::close(fd);
    return ok;
}

bool PrivateFiles::createIfMissing(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: a file another process made meanwhile is never truncated or narrowed.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), errnoText());
        return false;
    }
    // A umask may have taken the owner's own bits.
    const bool ok = ::fchmod(fd, 0600) == 0;
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), errnoText());
    ::close(fd);
    return ok;
}

bool PrivateFiles::makeDir(const QString& path, QString* error)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Recurses toward the root until it reaches an existing folder, then makes each missing level
    // on the way back: for /a/b/c with only /a present, /a/b and then /a/b/c are made, each 0700.
    // The root's parent is the root itself, which ends the recursion.
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makeDir(parent, error))
        return false;
    // EEXIST is accepted, so a folder that another process made between the isDir check and mkdir
    // does not count as an error.
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(clean), errnoText());
        return false;
    }
    return true;
}

bool PrivateFiles::restrict(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    return ::chmod(QFile::encodeName(path).constData(), info.isDir() ? 0700 : 0600) == 0;
}

int PrivateFiles::mode(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return int(st.st_mode & 07777);
}
