/*
 * Names a run's temporary files after the host and the process, and later reads those names back
 * to remove what killed runs left behind. Each name carries a six-character key derived from the
 * host name, the pid and a random part. sweepFolder parses the key and the pid back out and
 * removes only files of this host whose process no longer exists. crashPoint ends the process at a
 * named point for tests.
 */
#include "runmark.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Capture 1 is the host key and capture 2 the pid: for .shop.db.bak-a1b2c3-4242-x9 they are a1b2c3
// and 4242.
const QRegularExpression& rmFilePattern()
{
    // .<name>.<kind>-<host key>-<pid>-<random>, then maybe SQLite's own files.
    static const QRegularExpression re(
        QStringLiteral("^\\..+\\.[a-z]+-([0-9a-z]{6})-([0-9]+)-[0-9a-z]+(?:-journal|-wal|-shm)?$"));
    return re;
}
} // namespace

namespace RunMark {

QString hostName()
{
    QString h = QSysInfo::machineHostName();
    // Keeps only ASCII letters and digits, '.' and '-', so café-01 becomes caf-01; a name with
    // nothing left falls back to localhost.
    h.removeIf([](QChar c) {
        return !(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-');
    });
    return h.isEmpty() ? QStringLiteral("localhost") : h.left(200);
}

QString hostKey()
{
    static const QString key = [] {
        // Folds the first eight hash bytes, big-endian, into a 64-bit number, takes it modulo
        // 36^6, writes it in base 36 and pads it on the left with zeros, so a remainder of 35
        // gives 00000z. It is computed once per process.
        const QByteArray d = QCryptographicHash::hash(hostName().toUtf8(), QCryptographicHash::Sha256);
        quint64 n = 0;
        for (int i = 0; i < 8; ++i)
            n = n << 8 | quint8(d[i]);
        // 36^6 keys: two hosts on one server or share rarely meet.
        return QString::number(n % 2176782336ULL, 36).rightJustified(6, QLatin1Char('0'));
    }();
    return key;
}

qint64 pid()
{
    return QCoreApplication::applicationPid();
}

bool processAlive(qint64 p)
{
    if (p <= 0)
        return false;
    // Signal 0 only checks the pid. EPERM means the process exists but belongs to another user, so
    // it still counts as alive.
    return ::kill(pid_t(p), 0) == 0 || errno == EPERM;
}

QString fileBeside(const QString& target, const QString& kind)
{
    const QFileInfo fi(target);
    return fi.dir().filePath(QStringLiteral(".%1.%2-%3-%4-%5")
                                 .arg(fi.fileName(), kind, hostKey())
                                 .arg(pid())
                                 .arg(QRandomGenerator::global()->bounded(1679616), 0, 36));
}

bool createFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(
                QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    return true;
}

QStringList sweepFolder(const QString& folder, QStringList* failed)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = rmFilePattern().match(name);
        // Files of other hosts are skipped because their pids cannot be checked from this host.
        if (!m.hasMatch() || m.captured(1) != hostKey())
            continue;
        if (processAlive(m.captured(2).toLongLong()))
            continue;
        if (QFile::remove(dir.filePath(name)))
            removed << name;
        else if (failed)
            *failed << name;
    }
    return removed;
}

void crashPoint(const char* name)
{
    // Read once, at the first call, so a later change to the environment is not seen.
    static const QByteArray at = qgetenv("KELMORA_CRASH_AT");
    if (!at.isEmpty() && at == name)
        ::_exit(86);
}

} // namespace RunMark
