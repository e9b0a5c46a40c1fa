/*
 * Reads an .xls workbook into per-sheet lists of non-empty cells. The constructor pulls the
 * workbook stream out of the compound file with CompoundFile, rejects password-protected streams
 * and reads stored formula results with BiffFormulas. For BIFF8 it also writes the stream into a
 * fresh temporary file for FreeXL. xlsReadGuarded runs xlsReadAll in a child through IsolatedRun;
 * xlsChild drives it and answers with progress messages and one serialized XlsContent, which
 * xlsRead checks against the limits before use. FreeXL's cells are then merged after the formula
 * results, and readCells hands out the stored list.
 */
#include "xlsreader.h"

#include "biffformulas.h"
#include "compoundfile.h"
#include "data/export/biff8writer.h"
#include "data/gridformat.h"
#include "platform/isolatedrun.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <freexl.h>

namespace {
enum XlsOutcome { XlsOk = 0, XlsEncrypted = 1, XlsDamaged = 3, XlsTooLarge = 5, XlsCancelled = 6 };

// Room the FreeXL child may take beyond what it inherits: a full .xls sheet
// (65,536 x 256 cells) with its text fits well within it.
constexpr qint64 xlsChildMemory = qint64(1536) << 20;

// Carries one read across the process boundary: the outcome as a qint32, plus one name and one
// cell list per sheet at matching indexes. A default-constructed value reads as XlsDamaged, so a
// result that never got filled in reports damage.
struct XlsContent
{
    qint32 outcome = XlsDamaged;
    QStringList sheets;
    QList<QList<SheetCell>> cells;
};

// Layout, which xlsRead expects in the same order: outcome, sheet names, sheet count, then for
// each sheet its cell count followed by the row, column and text of each cell.
void xlsWrite(QDataStream& s, const XlsContent& c)
{
    s << c.outcome << c.sheets << qint64(c.cells.size());
    for (const QList<SheetCell>& sheet : c.cells) {
        s << qint64(sheet.size());
        for (const SheetCell& cell : sheet)
            s << cell.row << cell.col << cell.text;
    }
}

// Rejects a stream error, a sheet count that differs from the number of names, a negative cell
// count, more cells in all than maxCells, or a position outside a BIFF8 sheet. False leaves c
// partly filled, so the caller discards it.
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
        // n cannot exceed maxCells here because total was checked just above, so the reservation
        // stays within the limit whatever count the stream claims.
        sheet.reserve(n);
        for (qint64 k = 0; k < n; ++k) {
            SheetCell cell;
            s >> cell.row >> cell.col >> cell.text;
            // 65,536 rows by 256 columns is the BIFF8 sheet size, the same bound xlsReadAll
            // applies to FreeXL's dimensions.
            if (s.status() != QDataStream::Ok || cell.row < 0 || cell.row >= 65536 || cell.col < 0 || cell.col >= 256)
                return false;
            sheet << std::move(cell);
        }
        c->cells << sheet;
    }
    return true;
}

// Turns a FreeXL value into the cell text the grid shows: integers in decimal, doubles through
// GridFormat::formatNumber with no format string, and strings, dates and times as FreeXL renders
// them in UTF-8.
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
        // A date-time at midnight loses its nine-character time suffix and shows as a plain date.
        if (s.endsWith(QLatin1String(" 00:00:00")))
            s.chop(9);
        return s;
    }
    // Empty and other types give an empty string, which xlsReadAll then skips.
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
    // FreeXL may have set the handle even on failure, so it is closed here. Only an out-of-memory
    // code counts as too large; every other code counts as damage.
    if (rc != FREEXL_OK) {
        if (h)
            freexl_close(h);
        out.outcome = rc == FREEXL_INSUFFICIENT_MEMORY ? XlsTooLarge : XlsDamaged;
        return out;
    }
    // Every exit after a successful open goes through done, so the handle is closed once and a
    // failed read returns no partial sheets; it returns a copy of out.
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
    // More sheets than an unsigned short index can address counts as damage, which keeps the cast
    // below lossless.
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
            // The percentage covers the whole workbook: completed sheets plus the fraction of this
            // one, divided by the sheet count. With 4 sheets, sheet 1 and row 100 of 200 give (100
            // + 50) / 4 = 37. A sheet with no rows, or a workbook with no sheets, never reaches
            // this division.
            if (!progress(int((qint64(i) * 100 + qint64(r) * 100 / nRows) / count)))
                return done(XlsCancelled);
            for (unsigned short c = 0; c < nCols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    return done(XlsDamaged);
                QString text = xlsCellText(v);
                // Empty cells count against neither limit and are not stored.
                if (text.isEmpty())
                    continue;
                // Text is counted as UTF-16, two bytes per QChar, which is the size it takes when
                // serialized for the parent.
                textBytes += text.size() * 2;
                if (++cellCount > limits.cells || textBytes > limits.totalBytes)
                    return done(XlsTooLarge);
                cells << SheetCell {qint32(r), qint32(c), std::move(text)};
            }
        }
        out.cells << cells;
    }
    // Sends a final 100 even when the last row's percentage was lower; its answer no longer
    // matters.
    progress(100);
    return done(XlsOk);
}

// The child's messages: 'P' and a percentage byte, then once 'R' and the result.
void xlsChild(const IsolatedRun::Send& send, const QByteArray& path, const WorkbookReader::Limits& limits)
{
    int last = -1;
    // The percentage only rises, so the whole read sends at most 101 'P' messages. A failed send
    // makes this return false, and xlsReadAll then ends as cancelled.
    auto progress = [&send, &last](int percent) {
        if (percent != last) {
            last = percent;
            // Percentages run from 0 to 100, so one byte holds them; the parent reads it back as
            // unsigned.
            const char msg[2] = {'P', char(percent)};
            if (!send(msg, 2))
                return false; // the parent is gone
        }
        return true;
    };
    // The result message is 'R' followed directly by the serialized content; Append keeps the
    // marker in front.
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
    // The result goes out in a single send; the parent treats every byte after the 'R' as result.
    send(buf.constData(), buf.size());
}

// Runs the reading in a child process and takes its result as it comes.
// progress is asked between messages and at least every tenth of a second.
XlsContent xlsReadGuarded(
    const QByteArray& path, const WorkbookReader::Limits& limits, const std::function<bool(int)>& progress)
{
    XlsContent out;
    QByteArray result;
    bool inResult = false;
    int percent = 0;
    char pendingP = 0; // a 'P' whose percentage has not arrived yet
    // The result holds at most the cells and text the limits allow.
    const qint64 maxResult = limits.totalBytes + limits.cells * 16 + (1 << 20);
    bool overflow = false;
    // Parses the child's stream as it arrives: any number of 'P' pairs, then 'R' and the result,
    // split across chunks at any byte. Returns false on a byte outside this protocol or once the
    // result exceeds maxResult.
    auto receive = [&](QByteArrayView chunk) {
        const qsizetype n = chunk.size();
        qsizetype i = 0;
        while (!inResult && i < n) {
            // A 'P' that ended the previous chunk takes its percentage from the first byte of this
            // one.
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
            return false;
        // Once inResult is set, the loop above no longer runs, so every later chunk is appended
        // whole.
        result.append(chunk.sliced(i));
        overflow = result.size() > maxResult;
        return !overflow;
    };
    IsolatedRun::Options options;
    options.extraMemory = xlsChildMemory;
    // A workbook that keeps FreeXL busy this long is not one we can import.
    options.timeoutMs = 120 * 1000;
    const IsolatedRun::Outcome outcome
        = IsolatedRun::run([&](const IsolatedRun::Send& send) { xlsChild(send, path, limits); }, receive,
            [&] { return progress(percent); }, options);
    switch (outcome) {
    case IsolatedRun::NotStarted:
        // When no child can be started, the same reading runs in this process without the
        // isolation.
        return xlsReadAll(path, limits, progress);
    case IsolatedRun::Cancelled:
        out.outcome = XlsCancelled;
        return out;
    // A stop caused by an oversized result is reported as too large; any other stop leaves out as
    // damaged.
    case IsolatedRun::Stopped:
        if (overflow)
            out.outcome = XlsTooLarge;
        return out;
    default:
        break;
    }
    // Only a finished child that reached its 'R' has a result to decode.
    if (outcome != IsolatedRun::Finished || !inResult)
        return out; // crashed or hung: damaged
    QDataStream s(result);
    // A result that fails the checks is replaced whole, so no partly decoded sheet survives.
    if (!xlsRead(s, &out, limits.cells))
        return XlsContent {};
    return out;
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
    // The whole file is read into memory for CompoundFile and closed once the container is parsed.
    if (!cf.parse(f.readAll())) {
        fail(Damaged, damagedText());
        return;
    }
    f.close();
    // A Workbook stream marks BIFF8. An older file stores its stream as Book; that stream gets no
    // formula results, and FreeXL reads the original file.
    const bool biff8 = cf.stream(QStringLiteral("Workbook"), &stream);
    if (!biff8 && !cf.stream(QStringLiteral("Book"), &stream)) {
        fail(Damaged, damagedText());
        return;
    }
    if (BiffFormulas::hasPassword(stream)) {
        fail(Encrypted, encryptedText());
        return;
    }
    // formulasOk turns false when BiffFormulas::read cannot read the stream, and the whole import
    // then fails as damaged.
    bool formulasOk = true;
    const QList<BiffFormulas::Sheet> formulas
        = biff8 ? BiffFormulas::read(stream, &formulasOk) : QList<BiffFormulas::Sheet>();
    if (!formulasOk) {
        fail(Damaged, damagedText());
        return;
    }
    QByteArray freexlPath = QFile::encodeName(fileName);
    // The temporary directory lives until the constructor returns, which is after FreeXL has read
    // the repacked file from it.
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
    // The stream is no longer needed; freeing it keeps its size out of memory while the child
    // runs.
    stream.clear();
    XlsContent c = xlsReadGuarded(freexlPath, limits(), [this](int percent) { return reportProgress(percent); });
    // Any outcome other than the four named ones, including the default XlsDamaged, is damage.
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
        // The formula sheet at the same index is tried first, then the first one anywhere with the
        // same name. With no match, the FreeXL cells stay as they are.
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

// Expects an index below sheetNames().size(). Every cell was read in the constructor, so this only
// copies them and cannot fail.
bool XlsReader::readCells(int sheet, QList<SheetCell>* cells)
{
    *cells = m_cells.at(sheet);
    return true;
}
