/*
 * Base of the workbook readers. open() picks the .xlsx or .xls reader by the file's first bytes.
 * Subclasses deliver a sheet's non-empty cells through readCells(), which readSheet() lays out
 * into a rectangular table of text; readTable() and columnNames() build on readSheet(). Failures
 * go through fail(), which records the status and text that status() and errorString() return.
 * reportProgress() throttles the caller's callback and turns a false answer into a Cancelled
 * failure. All readers share one static Limits object.
 */
#include "workbookreader.h"

#include "data/workbook/sheetcell.h"
#include "data/workbook/xlsreader.h"
#include "data/workbook/xlsxreader.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
// One process-wide Limits, made on first use; setLimits() overwrites it, and limits() reads it at
// each call.
WorkbookReader::Limits& wrLimits()
{
    static WorkbookReader::Limits limits;
    return limits;
}

// A monotonic clock, so the throttling is not upset when the wall clock changes.
qint64 wrNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

WorkbookReader::Limits WorkbookReader::limits()
{
    return wrLimits();
}

void WorkbookReader::setLimits(const Limits& limits)
{
    wrLimits() = limits;
}

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& fileName, QString* errorString)
{
    return open(fileName, errorString, Progress());
}

std::unique_ptr<WorkbookReader> WorkbookReader::open(
    const QString& fileName, QString* errorString, const Progress& progress, Status* status)
{
    // Each early return sets both out-parameters, when given, and yields no reader.
    auto fail = [errorString, status](Status st, const QString& text) -> std::unique_ptr<WorkbookReader> {
        if (errorString)
            *errorString = text;
        if (status)
            *status = st;
        return nullptr;
    };
    QFile f(fileName);
    if (!f.exists())
        return fail(Missing, QStringLiteral("找不到文件 %1").arg(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return fail(Missing, QStringLiteral("无法打开文件 %1：%2").arg(fileName, f.errorString()));
    if (f.size() == 0)
        return fail(EmptyFile, emptyFileText());
    const QByteArray head = f.read(8);
    std::unique_ptr<WorkbookReader> r;
    // Both zip signatures mean .xlsx; an empty zip begins with the second.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        f.close();
        r = std::make_unique<XlsxReader>(fileName, progress);
    } else if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) {
        // An encrypted .xlsx is a compound file holding an "EncryptedPackage" stream.
        f.seek(0);
        // At most the first 8 MiB is read to look for the UTF-16 stream name.
        const QByteArray all = f.read(qMin<qint64>(f.size(), 8 * 1024 * 1024));
        static const QByteArray encName
            = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        if (all.contains(encName))
            return fail(Encrypted, encryptedText());
        f.close();
        r = std::make_unique<XlsReader>(fileName, progress);
    } else {
        return fail(NotWorkbook, notWorkbookText());
    }
    // A subclass reports the result of opening through status() right after construction; a failed
    // reader is dropped, and its status and text are passed on.
    if (r->status() != Ok)
        return fail(r->status(), r->errorString());
    if (status)
        *status = Ok;
    return r;
}

bool WorkbookReader::fail(Status status, const QString& text)
{
    m_status = status;
    m_error = text;
    return false;
}

bool WorkbookReader::reportProgress(int percent)
{
    if (!m_progress)
        return true;
    // A report is skipped only when the percentage is unchanged and less than 100 ms have passed;
    // a new percentage always goes through. Example: 40 at 0 ms, 40 at 50 ms (skipped), 41 at 60
    // ms (reported).
    percent = qBound(0, percent, 100);
    const qint64 now = wrNowMs();
    // Often enough to keep a window responsive, not so often that it slows the reading.
    if (percent == m_lastPercent && now - m_lastReportMs < 100)
        return true;
    m_lastPercent = percent;
    m_lastReportMs = now;
    if (m_progress(percent))
        return true;
    return fail(Cancelled, cancelledText());
}

bool WorkbookReader::readSheet(int sheet, QList<QStringList>* rows)
{
    rows->clear();
    if (sheet < 0 || sheet >= sheetNames().size()) {
        // A reader whose opening failed keeps that failure's text.
        if (m_status == Ok || !sheetNames().isEmpty())
            fail(NoSuchSheet, QStringLiteral("工作表 %1 不存在").arg(sheet + 1));
        return false;
    }
    // Clearing the earlier failure lets the same reader read another sheet. Resetting
    // m_lastPercent means the first report of this read is never skipped.
    m_status = Ok;
    m_error.clear();
    m_lastPercent = -1;
    QList<SheetCell> cells;
    if (!readCells(sheet, &cells))
        return false;
    // Only cells with text count, so stored empty cells do not widen the table.
    qint64 lastRow = -1, lastCol = -1;
    for (const SheetCell& c : std::as_const(cells)) {
        if (c.text.isEmpty())
            continue;
        lastRow = qMax<qint64>(lastRow, c.row);
        lastCol = qMax<qint64>(lastCol, c.col);
    }
    if (lastRow < 0)
        return true;
    // The table is as large as its farthest cells: one cell far out must not make
    // a table of millions of empty ones.
    const qint64 height = lastRow + 1, width = lastCol + 1;
    // Example: a single cell at row 99,999, column 49 gives 100,000 × 50 = 5,000,000 cells, above
    // the default 4,000,000, so the read fails with TooLarge.
    if (height * width > limits().cells)
        return fail(TooLarge, sheetTooLargeText(height, width));
    rows->resize(height);
    for (QStringList& r : *rows)
        r.resize(width);
    // Two cells at the same position: the later one in the list wins.
    for (SheetCell& c : cells) {
        if (!c.text.isEmpty())
            (*rows)[c.row][c.col] = std::move(c.text);
    }
    return true;
}

bool WorkbookReader::readTable(int sheet, QStringList* columns, QList<QStringList>* rows)
{
    columns->clear();
    QList<QStringList> all;
    if (!readSheet(sheet, &all)) {
        rows->clear();
        return false;
    }
    auto blank = [](const QStringList& r) {
        return std::all_of(r.cbegin(), r.cend(), [](const QString& s) { return s.isEmpty(); });
    };
    // title is the first row that holds anything; rows above it are dropped.
    qsizetype title = 0;
    while (title < all.size() && blank(all.at(title)))
        ++title;
    rows->clear();
    if (title == all.size())
        return fail(EmptySheet, emptySheetText());
    // Trailing empty rows are already gone: anything under the title is data.
    if (title + 1 == all.size())
        return fail(TitleOnly, titleOnlyText());
    *columns = all.at(title);
    *rows = all.mid(title + 1);
    return true;
}

QStringList WorkbookReader::columnNames(int sheet)
{
    QList<QStringList> rows;
    if (!readSheet(sheet, &rows))
        return {};
    // readSheet keeps leading blank rows, so they are skipped here.
    for (const QStringList& row : rows) {
        for (const QString& s : row) {
            if (!s.isEmpty())
                return row;
        }
    }
    return {};
}

QString WorkbookReader::dateText(double serial, bool date1904, bool timeOnly)
{
    // Whole days and the fraction of a day are handled apart; the fraction becomes seconds,
    // rounded to the nearest one.
    double days = std::floor(serial);
    double frac = serial - days;
    QDate base;
    if (date1904) {
        base = QDate(1904, 1, 1);
    } else {
        // The 1900 system counts a 29 February 1900 that never was.
        base = days >= 61 ? QDate(1899, 12, 30) : QDate(1899, 12, 31);
        if (days == 60)
            days = 59;
    }
    qint64 secs = qint64(std::llround(frac * 86400.0));
    // Rounding can reach a whole day, e.g. a fraction of 0.999999 gives 86400 s; that day is
    // carried into the date so the time stays below 24:00.
    if (secs >= 86400) {
        days += 1;
        secs -= 86400;
    }
    const QTime t = QTime(0, 0).addSecs(int(secs));
    if (timeOnly)
        return t.toString(QStringLiteral("hh:mm:ss"));
    const QDate d = base.addDays(qint64(days));
    // A value with no time of day gives the date alone.
    if (secs == 0)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("hh:mm:ss"));
}

int WorkbookReader::numberFormatKind(int id, const QString& code)
{
    if (code.isEmpty()) {
        // Without a code, fixed ranges of built-in ids decide; any other id is a number.
        if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
            return 1;
        if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
            return 2;
        return 0;
    }
    // Date letters count outside quoted text, brackets (colours, elapsed time) and escapes.
    QString c = code;
    c.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.|_.|\\*.")));
    const QString lower = c.toLower();
    if (lower.contains(QLatin1Char('y')) || lower.contains(QLatin1Char('d')))
        return 1;
    if (lower.contains(QLatin1Char('h')) || lower.contains(QLatin1Char('s')))
        return 2;
    // A lone m may mean month or minute; with no h or s it counts as a date, unless a 0 or # shows
    // a numeric format. Example: "mmm" gives 1, "0.0m" gives 0.
    if (lower.contains(QLatin1Char('m')) && !lower.contains(QLatin1Char('0')) && !lower.contains(QLatin1Char('#')))
        return 1;
    return 0;
}
