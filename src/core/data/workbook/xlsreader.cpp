#include "xlsreader.h"

#include "biffformulas.h"
#include "compoundfile.h"
#include "data/export/biff8writer.h"
#include "data/gridformat.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <freexl.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {
enum XlsOutcome { XlsOk = 0, XlsEncrypted = 1, XlsDamaged = 3, XlsTooLarge = 5, XlsCancelled = 6 };

#if defined(__SANITIZE_ADDRESS__)
#define KELMORA_XLS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELMORA_XLS_ASAN 1
#endif
#endif

// Room the FreeXL child may take beyond what it inherits: a full .xls sheet
// (65,536 x 256 cells) with its text fits well within it.
constexpr qint64 xlsChildMemory = qint64(1536) << 20;

struct XlsContent
{
    qint32 outcome = XlsDamaged;
    QStringList sheets;
    QList<QList<SheetCell>> cells;
};

void xlsWrite(QDataStream& s, const XlsContent& c)
{
    s << c.outcome << c.sheets << qint64(c.cells.size());
    for (const QList<SheetCell>& sheet : c.cells) {
        s << qint64(sheet.size());
        for (const SheetCell& cell : sheet)
            s << cell.row << cell.col << cell.text;
    }
}

bool xlsRead(QDataStream& s, XlsContent* c, qint64 maxCells)
{
    qint64 sheets = 0;
    s >> c->outcome >> c->sheets >> sheets;
    if (s.status() != QDataStream::Ok || sheets != c->sheets.size())
        return false;
    qint64 total = 0;
    for (qint64 i = 0; i < sheets; ++i) {
        qint64 n = 0;
        s >> n;
        total += n;
        if (s.status() != QDataStream::Ok || n < 0 || total > maxCells)
            return false;
        QList<SheetCell> sheet;
        sheet.reserve(n);
        for (qint64 k = 0; k < n; ++k) {
            SheetCell cell;
            s >> cell.row >> cell.col >> cell.text;
            if (s.status() != QDataStream::Ok || cell.row < 0 || cell.row >= 65536 || cell.col < 0 || cell.col >= 256)
                return false;
            sheet << std::move(cell);
        }
        c->cells << sheet;
    }
    return true;
}

QString xlsCellText(const FreeXL_CellValue& v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return GridFormat::formatNumber(v.value.double_value, QString());
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATETIME: {
        QString s = QString::fromUtf8(v.value.text_value);
        if (s.endsWith(QLatin1String(" 00:00:00")))
            s.chop(9);
        return s;
    }
    default:
        return {};
    }
}

// Reads every sheet; progress gets the percentage done.
XlsContent xlsReadAll(
    const QByteArray& path, const WorkbookReader::Limits& limits, const std::function<bool(int)>& progress)
{
    XlsContent out;
    const void* h = nullptr;
    const int rc = freexl_open(path.constData(), &h);
    if (rc != FREEXL_OK) {
        if (h)
            freexl_close(h);
        out.outcome = rc == FREEXL_INSUFFICIENT_MEMORY ? XlsTooLarge : XlsDamaged;
        return out;
    }
    auto done = [h, &out](XlsOutcome outcome) {
        freexl_close(h);
        out.outcome = outcome;
        if (outcome != XlsOk) {
            out.sheets.clear();
            out.cells.clear();
        }
        return out;
    };
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return done(XlsEncrypted);
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count > 0xFFFF)
        return done(XlsDamaged);
    qint64 cellCount = 0, textBytes = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const auto si = static_cast<unsigned short>(i);
        const char* name = nullptr;
        unsigned int nRows = 0;
        unsigned short nCols = 0;
        if (freexl_get_worksheet_name(h, si, &name) != FREEXL_OK || !name
            || freexl_select_active_worksheet(h, si) != FREEXL_OK
            || freexl_worksheet_dimensions(h, &nRows, &nCols) != FREEXL_OK || nRows > 65536 || nCols > 256)
            return done(XlsDamaged);
        out.sheets << QString::fromUtf8(name);
        QList<SheetCell> cells;
        for (unsigned int r = 0; r < nRows; ++r) {
            if (!progress(int((qint64(i) * 100 + qint64(r) * 100 / nRows) / count)))
                return done(XlsCancelled);
            for (unsigned short c = 0; c < nCols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    return done(XlsDamaged);
                QString text = xlsCellText(v);
                if (text.isEmpty())
                    continue;
                textBytes += text.size() * 2;
                if (++cellCount > limits.cells || textBytes > limits.totalBytes)
                    return done(XlsTooLarge);
                cells << SheetCell {qint32(r), qint32(c), std::move(text)};
            }
        }
        out.cells << cells;
    }
    progress(100);
    return done(XlsOk);
}

#ifdef Q_OS_UNIX
bool xlsWriteAll(int fd, const char* p, qsizetype left)
{
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Caps the child's address space at what it has now plus its allowance. Under
// AddressSanitizer the shadow memory alone exceeds any sensible cap, so there the
// child runs without one.
void xlsLimitMemory()
{
#ifndef KELMORA_XLS_ASAN
    QFile statm(QStringLiteral("/proc/self/statm"));
    qint64 pages = 0;
    if (statm.open(QIODevice::ReadOnly))
        pages = statm.readLine().split(' ').value(0).toLongLong();
    const qint64 now = pages * sysconf(_SC_PAGESIZE);
    if (now <= 0)
        return;
    rlimit lim;
    lim.rlim_cur = lim.rlim_max = rlim_t(now + xlsChildMemory);
    setrlimit(RLIMIT_AS, &lim);
#endif
}

// The child's messages on the pipe: 'P' and a percentage byte, then once 'R' and
// the result.
[[noreturn]] void xlsChild(int fd, const QByteArray& path, const WorkbookReader::Limits& limits)
{
    xlsLimitMemory();
    int last = -1;
    auto progress = [fd, &last](int percent) {
        if (percent != last) {
            last = percent;
            const char msg[2] = {'P', char(percent)};
            if (!xlsWriteAll(fd, msg, 2))
                return false; // the parent is gone
        }
        return true;
    };
    QByteArray buf("R");
    try {
        const XlsContent c = xlsReadAll(path, limits, progress);
        QDataStream s(&buf, QIODevice::WriteOnly | QIODevice::Append);
        xlsWrite(s, c);
    } catch (const std::bad_alloc&) {
        buf = "R";
        QDataStream s(&buf, QIODevice::WriteOnly | QIODevice::Append);
        XlsContent c;
        c.outcome = XlsTooLarge;
        xlsWrite(s, c);
    }
    xlsWriteAll(fd, buf.constData(), buf.size());
    close(fd);
    _exit(0);
}
#endif

// Runs the reading in a child process and takes its result through a pipe.
// progress is asked between messages and at least every tenth of a second.
XlsContent xlsReadGuarded(
    const QByteArray& path, const WorkbookReader::Limits& limits, const std::function<bool(int)>& progress)
{
#ifdef Q_OS_UNIX
    int fds[2];
    if (pipe(fds) != 0)
        return xlsReadAll(path, limits, progress);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return xlsReadAll(path, limits, progress);
    }
    if (pid == 0) {
        close(fds[0]);
        xlsChild(fds[1], path, limits);
    }
    close(fds[1]);
    XlsContent out;
    QByteArray result;
    bool inResult = false;
    int percent = 0;
    char pendingP = 0; // a 'P' whose percentage has not arrived yet
    // The result holds at most the cells and text the limits allow.
    const qint64 maxResult = limits.totalBytes + limits.cells * 16 + (1 << 20);
    // A workbook that keeps FreeXL busy this long is not one we can import.
    QDeadlineTimer deadline(120 * 1000);
    enum { Reading, Done, TimedOut, Cancelled, Overflow } state = Reading;
    char chunk[65536];
    while (state == Reading) {
        if (!progress(percent)) {
            state = Cancelled;
            break;
        }
        if (deadline.hasExpired()) {
            state = TimedOut;
            break;
        }
        pollfd pfd {fds[0], POLLIN, 0};
        const int pr = poll(&pfd, 1, int(qMin<qint64>(100, qMax<qint64>(0, deadline.remainingTime()))));
        if (pr == 0)
            continue;
        if (pr < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            state = Done;
            break;
        }
        qsizetype i = 0;
        while (!inResult && i < n) {
            if (pendingP) {
                percent = quint8(chunk[i++]);
                pendingP = 0;
            } else if (chunk[i] == 'P') {
                pendingP = 1;
                ++i;
            } else if (chunk[i] == 'R') {
                inResult = true;
                ++i;
            } else {
                break; // not our protocol
            }
        }
        if (!inResult && i < n)
            break;
        result.append(chunk + i, n - i);
        if (result.size() > maxResult)
            state = Overflow;
    }
    close(fds[0]);
    if (state != Done)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (state == Cancelled) {
        out.outcome = XlsCancelled;
        return out;
    }
    if (state == Overflow) {
        out.outcome = XlsTooLarge;
        return out;
    }
    if (state != Done || !inResult || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return out; // crashed or hung: damaged
    QDataStream s(result);
    if (!xlsRead(s, &out, limits.cells))
        return XlsContent {};
    return out;
#else
    return xlsReadAll(path, limits, progress);
#endif
}
} // namespace

XlsReader::XlsReader(const QString& fileName, const Progress& progress)
{
    m_progress = progress;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(Missing, QStringLiteral("无法打开文件 %1：%2").arg(fileName, f.errorString()));
        return;
    }
    // The workbook stream, read by our own bounds-checked code: the only part of
    // the file FreeXL gets to see, and the source of the formula results.
    CompoundFile cf;
    QByteArray stream;
    if (!cf.parse(f.readAll())) {
        fail(Damaged, damagedText());
        return;
    }
    f.close();
    const bool biff8 = cf.stream(QStringLiteral("Workbook"), &stream);
    if (!biff8 && !cf.stream(QStringLiteral("Book"), &stream)) {
        fail(Damaged, damagedText());
        return;
    }
    if (BiffFormulas::hasPassword(stream)) {
        fail(Encrypted, encryptedText());
        return;
    }
    bool formulasOk = true;
    const QList<BiffFormulas::Sheet> formulas
        = biff8 ? BiffFormulas::read(stream, &formulasOk) : QList<BiffFormulas::Sheet>();
    if (!formulasOk) {
        fail(Damaged, damagedText());
        return;
    }
    QByteArray freexlPath = QFile::encodeName(fileName);
    QTemporaryDir dir;
    if (biff8) {
        // Repacked, FreeXL follows no chain of the original container.
        QFile tmp(dir.filePath(QStringLiteral("repacked.xls")));
        if (!dir.isValid() || !tmp.open(QIODevice::WriteOnly) || tmp.write(Biff8Writer::compoundFile(stream)) < 0
            || !tmp.flush()) {
            fail(Damaged, QStringLiteral("无法写入临时文件：%1").arg(tmp.errorString()));
            return;
        }
        tmp.close();
        freexlPath = QFile::encodeName(tmp.fileName());
    }
    stream.clear();
    XlsContent c = xlsReadGuarded(freexlPath, limits(), [this](int percent) { return reportProgress(percent); });
    switch (c.outcome) {
    case XlsOk:
        break;
    case XlsEncrypted:
        fail(Encrypted, encryptedText());
        return;
    case XlsTooLarge:
        fail(TooLarge, workbookTooLargeText());
        return;
    case XlsCancelled:
        fail(Cancelled, cancelledText());
        return;
    default:
        fail(Damaged, damagedText());
        return;
    }
    m_sheets = c.sheets;
    m_cells = c.cells;
    // Formula results go first: a value FreeXL did give comes later and wins.
    for (int i = 0; i < m_sheets.size(); ++i) {
        const BiffFormulas::Sheet* fs = nullptr;
        if (i < formulas.size() && formulas.at(i).name == m_sheets.at(i))
            fs = &formulas.at(i);
        for (int k = 0; !fs && k < formulas.size(); ++k) {
            if (formulas.at(k).name == m_sheets.at(i))
                fs = &formulas.at(k);
        }
        if (!fs || fs->cells.isEmpty())
            continue;
        QList<SheetCell> merged;
        merged.reserve(fs->cells.size() + m_cells.at(i).size());
        for (auto it = fs->cells.constBegin(); it != fs->cells.constEnd(); ++it)
            merged << SheetCell {it.key().first, it.key().second, it.value()};
        merged << m_cells.at(i);
        m_cells[i] = merged;
    }
}

bool XlsReader::readCells(int sheet, QList<SheetCell>* cells)
{
    *cells = m_cells.at(sheet);
    return true;
}
