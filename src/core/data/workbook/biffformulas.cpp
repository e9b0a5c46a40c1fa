/*
 * Pulls the cached results of formula cells out of a BIFF8 workbook stream by walking its
 * length-prefixed records. A first pass over the globals, up to the first EOF record, collects
 * four things: the date system, the custom number formats, the format id of each XF in order, and
 * the offset and name of each worksheet. A second pass starts at each worksheet's offset and reads
 * its formula records. Numbers become plain text or dates, chosen by the format kind of the cell's
 * XF. A text result is held until the STRING record that follows it. Reads that would run past the
 * data give zero or stop the loop.
 */
#include "biffformulas.h"

#include "data/gridformat.h"
#include "workbookreader.h"

#include <QtEndian>
#include <cstring>

namespace BiffFormulas {

namespace {
// Reads a little-endian 16-bit value; 0 when the two bytes would run past the data, so a truncated
// record reads as zeros instead of outside the buffer.
quint16 bfU16(const QByteArray& d, qsizetype pos)
{
    return pos + 2 <= d.size() ? qFromLittleEndian<quint16>(d.constData() + pos) : 0;
}

// Same for 32 bits: 0 when fewer than four bytes remain.
quint32 bfU32(const QByteArray& d, qsizetype pos)
{
    return pos + 4 <= d.size() ? qFromLittleEndian<quint32>(d.constData() + pos) : 0;
}

// XLUnicodeString: length, flags (bit 0: two bytes a character), characters.
QString bfString(const QByteArray& d, qsizetype pos, qsizetype lengthBytes)
{
    // Only the length field and the flags byte must be in range; the character loop stops at the
    // end of the data, so a claimed length longer than what is there gives a shorter string.
    if (pos + lengthBytes + 1 > d.size())
        return {};
    const int n = lengthBytes == 2 ? bfU16(d, pos) : quint8(d.at(pos));
    pos += lengthBytes;
    const quint8 flags = quint8(d.at(pos++));
    if (flags & 0x08)
        pos += 2; // rich-text run count
    if (flags & 0x04)
        pos += 4; // phonetic size
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (flags & 1) {
            if (pos + 2 > d.size())
                break;
            s += QChar(bfU16(d, pos));
            pos += 2;
        } else {
            if (pos >= d.size())
                break;
            s += QChar(char16_t(quint8(d.at(pos++))));
        }
    }
    return s;
}

struct BfRecord
{
    quint16 type;
    qsizetype pos; // start of the record's data
    quint16 size;
};

// Reads the 4-byte header at at (type, then size) and moves at past the record's data; false at
// the end or when the data would run past the stream, which is what ends every record loop here.
bool bfNext(const QByteArray& s, qsizetype& at, BfRecord* r)
{
    if (at + 4 > s.size())
        return false;
    r->type = bfU16(s, at);
    r->size = bfU16(s, at + 2);
    r->pos = at + 4;
    if (r->pos + r->size > s.size())
        return false;
    at = r->pos + r->size;
    return true;
}
} // namespace

bool hasPassword(const QByteArray& s)
{
    qsizetype at = 0;
    BfRecord r;
    // Only the globals are searched: the scan stops at the first EOF record.
    while (bfNext(s, at, &r) && r.type != 0x000A) {
        if (r.type == 0x002F)
            return true;
    }
    return false;
}

QList<Sheet> read(const QByteArray& s, bool* ok)
{
    if (ok)
        *ok = true;
    QList<Sheet> sheets;
    QList<quint32> sheetPos;
    QHash<int, int> formatKind; // custom number format id -> 0/1 date/2 time
    QList<int> xfFormat;
    bool date1904 = false;

    qsizetype at = 0;
    BfRecord r;
    // Globals: up to the first EOF.
    while (bfNext(s, at, &r)) {
        if (r.type == 0x000A)
            break;
        switch (r.type) {
        case 0x0022:
            date1904 = bfU16(s, r.pos) == 1;
            break;
        case 0x041E: {
            const int id = bfU16(s, r.pos);
            formatKind.insert(id, WorkbookReader::numberFormatKind(id, bfString(s, r.pos + 2, 2)));
            break;
        }
        case 0x00E0:
            xfFormat << bfU16(s, r.pos + 2);
            break;
        case 0x0085:
            // Worksheets only (type byte 0); charts and macros carry no cells.
            if (r.size >= 8 && quint8(s.at(r.pos + 5)) == 0) {
                sheetPos << bfU32(s, r.pos);
                sheets << Sheet {bfString(s, r.pos + 6, 1), {}};
            }
            break;
        default:
            break;
        }
    }
    // Maps an XF index to its format's kind: an unknown XF gives 0 (number); a custom format seen
    // in the globals wins, otherwise the built-in id is judged without a code.
    auto kindOfXf = [&](int xf) {
        if (xf < 0 || xf >= xfFormat.size())
            return 0;
        const int id = xfFormat.at(xf);
        return formatKind.contains(id) ? formatKind.value(id) : WorkbookReader::numberFormatKind(id, QString());
    };

    for (int i = 0; i < sheets.size(); ++i) {
        // sheetPos holds absolute offsets into the stream; 0 is the globals' own start, so it and
        // offsets past the data are skipped, leaving that sheet without cells.
        qsizetype p = sheetPos.at(i);
        if (p <= 0 || p >= s.size())
            continue;
        // depth rises with each 0x0809 record and falls with each EOF; only records at depth 1
        // belong to the sheet itself, so embedded substreams add no cells, and the sheet ends at
        // the EOF that brings depth back to 0.
        int depth = 0;
        QPair<int, int> pendingString(-1, -1);
        while (bfNext(s, p, &r)) {
            if (r.type == 0x0809) {
                ++depth;
            } else if (r.type == 0x000A) {
                if (--depth <= 0)
                    break;
            } else if (depth == 1 && r.type == 0x0006 && r.size >= 14) {
                const int row = bfU16(s, r.pos), col = bfU16(s, r.pos + 2), xf = bfU16(s, r.pos + 4);
                // Rows fit 16 bits by construction; columns end at IV.
                if (col >= 256) {
                    // One such record fails the whole read, returning no sheets at all.
                    if (ok)
                        *ok = false;
                    return {};
                }
                // When the result's last two bytes are both 0xFF it is a tagged value whose first
                // byte gives its kind; otherwise the eight bytes are a little-endian double.
                const QByteArray val = s.mid(r.pos + 6, 8);
                // A new formula drops any text result still waiting, so a STRING record is paired
                // only with the formula right before it.
                pendingString = {-1, -1};
                if (quint8(val.at(6)) == 0xFF && quint8(val.at(7)) == 0xFF) {
                    switch (quint8(val.at(0))) {
                    case 0: // text: in the STRING record that follows
                        pendingString = {row, col};
                        break;
                    case 1:
                        sheets[i].cells.insert(
                            {row, col}, val.at(2) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                        break;
                    default: // error or empty
                        break;
                    }
                } else {
                    const quint64 bits = qFromLittleEndian<quint64>(val.constData());
                    double d;
                    std::memcpy(&d, &bits, 8);
                    // Kind 1 or 2 sends the serial through dateText (time only for 2); kind 0
                    // keeps it a number formatted by GridFormat.
                    const int kind = kindOfXf(xf);
                    sheets[i].cells.insert({row, col},
                        kind == 0 ? GridFormat::formatNumber(d, QString())
                                  : WorkbookReader::dateText(d, date1904, kind == 2));
                }
            } else if (depth == 1 && r.type == 0x0207 && pendingString.first >= 0) {
                sheets[i].cells.insert(pendingString, bfString(s, r.pos, 2));
                pendingString = {-1, -1};
            }
        }
    }
    return sheets;
}

} // namespace BiffFormulas
