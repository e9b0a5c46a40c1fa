/*
 * Checks that WorkbookReader refuses hostile and broken spreadsheets, each with the exact error
 * text and status it must give. Helpers in the anonymous namespace build the inputs on the fly.
 * Xlsx packages are written with libzip and then patched byte by byte. Xls files come from
 * Biff8Writer, are unwrapped to their Workbook stream with CompoundFile, edited record by record
 * and wrapped again. LimitsGuard swaps the reader's global limits for one test. readError opens a
 * file and reads sheet 0, folding both steps into one string that the slots compare with the
 * reader's message functions, and some slots also measure memory or time.
 */
#include "data/export/biff8writer.h"
#include "data/export/gridexporter.h"
#include "data/workbook/compoundfile.h"
#include "data/workbook/workbookreader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <zip.h>

// Files made to hurt the reader: each must be refused with its message, quickly,
// without a crash and without a memory spike.
namespace {

using Parts = QList<QPair<QString, QByteArray>>;

// Limits for one test, put back afterwards whatever happens.
class LimitsGuard
{
public:
    // Saves the limits in force before installing the test's own, so the destructor puts back
    // exactly what was there. Because it runs on scope exit, a QVERIFY that returns early still
    // leaves later tests with the normal limits.
    explicit LimitsGuard(const WorkbookReader::Limits& l)
        : m_saved(WorkbookReader::limits())
    {
        WorkbookReader::setLimits(l);
    }
    ~LimitsGuard() { WorkbookReader::setLimits(m_saved); }

private:
    // The limits that were in force before this guard, copied at construction.
    WorkbookReader::Limits m_saved;
};

// Lists `sheets` sheets named S1, S2 and so on, each with sheetId i and relationship id rIdi; the
// default of 1 gives only S1 with rId1.
QByteArray workbookXml(int sheets = 1)
{
    QByteArray x = "<?xml version=\"1.0\"?><workbook "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    for (int i = 1; i <= sheets; ++i)
        x += QByteArray("<sheet name=\"S") + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i)
            + "\" r:id=\"rId" + QByteArray::number(i) + "\"/>";
    return x + "</sheets></workbook>";
}

// A sheet part around the given <row> elements.
QByteArray sheetXml(const QByteArray& rows, const QByteArray& extra = {})
{
    // The optional extra goes just before sheetData, where the tests put a dimension element.
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + extra + "<sheetData>" + rows + "</sheetData></worksheet>";
}

// Makes an inline-string cell, so the tests need no shared strings part; the text is spliced in as
// given.
QByteArray inlineCell(const QByteArray& ref, const QByteArray& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Writes the parts into a new archive at path, replacing any file there, and returns false on any
// libzip failure. The buffers are passed with freep 0, so the parts list must stay alive until
// zip_close. Deflate at level 9 is what shrinks hundreds of KiB of blanks into a few KiB for the
// zip bomb cases.
bool writeZip(const QString& path, const Parts& parts)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& p : parts) {
        zip_source_t* src = zip_source_buffer(z, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        const zip_int64_t idx = src ? zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE) : -1;
        // When zip_file_add fails, the source still belongs to the caller, so it is freed here
        // before the archive is thrown away.
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // Compression is set per entry by the index zip_file_add returned. ZIP_FL_OVERWRITE makes
        // a repeated name replace the earlier part.
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
    }
    return zip_close(z) == 0; // the buffers are read here
}

// A one-sheet .xlsx with this sheet part.
bool writeXlsx(const QString& path, const QByteArray& sheet)
{
    // Only the workbook part and sheet1 go in; no content types or relationships parts are added.
    return writeZip(path,
        {{QStringLiteral("xl/workbook.xml"), workbookXml()}, {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure, like failing to open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the unpacked size a zip claims for one part, in its local and central headers.
void claimSize(QByteArray* zip, const QByteArray& name, quint32 size)
{
    // Walks each central directory header of the archive. In that header the name length sits at
    // offset 28, the name at 46, the uncompressed size at 24 and the local header's offset at 42.
    // On a name match, the central size and the local header's uncompressed size at offset 22 are
    // both overwritten, so the claim agrees in both places while the compressed data is untouched.
    for (qsizetype at = zip->indexOf("PK\x01\x02"); at >= 0; at = zip->indexOf("PK\x01\x02", at + 4)) {
        const quint16 nameLen = qFromLittleEndian<quint16>(zip->constData() + at + 28);
        if (zip->mid(at + 46, nameLen) != name)
            continue;
        qToLittleEndian<quint32>(size, zip->data() + at + 24);
        const quint32 local = qFromLittleEndian<quint32>(zip->constData() + at + 42);
        qToLittleEndian<quint32>(size, zip->data() + local + 22);
    }
}

// An .xls from our own writer: a title row and `rows` rows of three columns.
QByteArray xlsBytes(int rows, int firstEmptyColumnRow = -1)
{
    // Data row r holds G<r>, r * 2.5 and a name with r; for example, r = 2 gives G2 and 5. The row
    // given as firstEmptyColumnRow gets a null in its middle column instead.
    QList<QVariantList> data;
    for (int r = 0; r < rows; ++r)
        data << QVariantList {QStringLiteral("G%1").arg(r), r == firstEmptyColumnRow ? QVariant() : QVariant(r * 2.5),
            QStringLiteral("货品%1").arg(r)};
    const ExportTable t
        = ExportTable::fromRows({{QStringLiteral("编号"), QString(), -1}, {QStringLiteral("数量"), QString(), -1},
                                    {QStringLiteral("名称"), QString(), -1}},
            data);
    // The writer's error text is dropped; callers get whatever bytes it left in out.
    QByteArray out;
    QString err;
    Biff8Writer::workbook(t, &out, &err);
    return out;
}

QByteArray workbookStream(const QByteArray& xls)
{
    // Returns the raw BIFF record stream named Workbook, or an empty array when the compound file
    // does not parse.
    CompoundFile cf;
    QByteArray s;
    if (cf.parse(xls))
        cf.stream(QStringLiteral("Workbook"), &s);
    return s;
}

QByteArray record(quint16 type, const QByteArray& data)
{
    // A BIFF record is a 4-byte header, holding the type and then the data length as little-endian
    // 16-bit values, followed by the data. The length is cut to 16 bits, so data must stay under
    // 64 KiB.
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    return r + data;
}

// The start of every record of this type, walking the stream record by record.
QList<qsizetype> recordsOf(const QByteArray& s, quint16 type)
{
    QList<qsizetype> at;
    // Each step skips the 4-byte header plus the declared length. The walk ends once fewer than 4
    // bytes remain, so a length running past the end simply stops it.
    for (qsizetype p = 0; p + 4 <= s.size();) {
        const quint16 t = qFromLittleEndian<quint16>(s.constData() + p);
        const quint16 n = qFromLittleEndian<quint16>(s.constData() + p + 2);
        if (t == 0 && n == 0)
            break; // the padding after the last record
        if (t == type)
            at << p;
        p += 4 + n;
    }
    return at;
}

// A FORMULA record whose stored result is the number value.
QByteArray formulaRecord(quint16 row, quint16 col, double value)
{
    // The data is 25 bytes. Row, column and format take 6 bytes, the 8-byte cached result starts
    // at 6, and 2 option bytes and 4 more bytes stay zero. The formula length sits at 20 and the
    // 3-byte formula at 22.
    QByteArray d(6 + 8 + 2 + 4 + 2 + 3, '\0');
    qToLittleEndian<quint16>(row, d.data());
    qToLittleEndian<quint16>(col, d.data() + 2);
    qToLittleEndian<quint16>(15, d.data() + 4); // the default cell format
    std::memcpy(d.data() + 6, &value, 8);
    qToLittleEndian<quint16>(3, d.data() + 20); // formula length: ptgInt and its value
    d[22] = char(0x1E);
    // The ptgInt operand is the value cut to 16 bits, so for 42 the cached result and the formula
    // agree.
    qToLittleEndian<quint16>(quint16(value), d.data() + 23);
    return record(0x0006, d);
}

// The .xls with a record put in before the sheet's closing EOF.
QByteArray xlsWithSheetRecord(const QByteArray& rec)
{
    // In xlsBytes(3, 1) the title sits on row 0 and data row r on row r + 1, so row 2, column 1 is
    // the empty cell that the formula tests fill. The record goes before the last record of type
    // 0x000A found, and the edited stream is wrapped again as a compound file.
    QByteArray s = workbookStream(xlsBytes(3, 1));
    s.insert(recordsOf(s, 0x000A).last(), rec);
    return Biff8Writer::compoundFile(s);
}

// Sets FAT entry `sector` of a compound file made by our writer.
QByteArray withFatEntry(QByteArray cf, quint32 sector, quint32 next)
{
    // Takes the first FAT sector's number from header offset 76 and overwrites entry `sector`
    // inside it. Sector n starts at byte 512 + n * 512, after the 512-byte header.
    const quint32 fatSector = qFromLittleEndian<quint32>(cf.constData() + 76);
    qToLittleEndian<quint32>(next, cf.data() + 512 + qint64(fatSector) * 512 + sector * 4);
    return cf;
}

// The peak resident memory since the last reset, in bytes; -1 where the system
// cannot tell.
qint64 peakSinceReset()
{
    // Reads VmHWM from the Linux process status file, given in kB and turned into bytes; where
    // that file is missing, -1 comes back.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Same parse for VmRSS, the resident size at this moment, used as the baseline before a read.
qint64 residentNow()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeak()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size, so VmHWM afterwards covers
    // only what follows. False means the peak cannot be measured here.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

// All slots share one temporary directory, removed with the object. Files are named per test and
// rewritten on each data row, so each write replaces the file the earlier row left.
class TestWorkbookHostile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Opens and reads the first sheet; the error text, empty when both worked.
    static QString readError(const QString& file, WorkbookReader::Status* status = nullptr)
    {
        QString err;
        // st starts as Ok, so a successful open and read report Ok; when open fails, err and st
        // are the ones open set.
        WorkbookReader::Status st = WorkbookReader::Ok;
        auto r = WorkbookReader::open(file, &err, {}, &st);
        if (r) {
            QList<QStringList> rows;
            if (r->readSheet(0, &rows)) {
                // Clearing err makes success always return an empty string.
                err.clear();
            } else {
                err = r->errorString();
                st = r->status();
                // A failed read leaves nothing behind.
                if (!rows.isEmpty())
                    err = QStringLiteral("rows left after a failure");
            }
        }
        if (status)
            *status = st;
        return err;
    }

private slots:
    // Without a valid directory every later file write would fail, so it is checked once up front.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The far cell makes a table of millions of cells: refused from its few real cells.
    void farCellIsRefusedWithoutMemory()
    {
        // The sheet holds only A1 and XFD1048576, so its used range is 1048576 rows by 16384
        // columns, about 17 billion cells.
        const QString file = path(QStringLiteral("far.xlsx"));
        QVERIFY(writeXlsx(file,
            sheetXml("<row r=\"1\">" + inlineCell("A1", "名称") + "</row><row r=\"1048576\">"
                + inlineCell("XFD1048576", "x") + "</row>")));
        // The peak is reset just before the read and sampled right after it, so peak minus before
        // is the growth this read caused.
        const bool measured = resetPeak();
        const qint64 before = residentNow();
        WorkbookReader::Status st;
        const QString err = readError(file, &st);
        const qint64 peak = peakSinceReset();
        QCOMPARE(err, WorkbookReader::sheetTooLargeText(1048576, 16384));
        QCOMPARE(st, WorkbookReader::TooLarge);
        // The error and status are checked first, so they are still tested where memory cannot be
        // measured.
        if (!measured || before < 0 || peak < 0)
            QSKIP("this system does not report peak memory");
        // Padding the table would take hundreds of gigabytes; reading two cells, nothing.
        QVERIFY2(peak - before < qint64(64) << 20, qPrintable(QStringLiteral("%1 bytes").arg(peak - before)));
    }

    // Each row gives a sheet, the table size expected and the text expected in its bottom-right
    // cell. In the first row the dimension claims the whole grid, but only A1:B1 hold cells, so
    // the table is 1 by 2.
    void usedRange_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("farText");
        // The declared range is a claim; only the cells there are count.
        QTest::newRow("declared huge dimension")
            << sheetXml("<row r=\"1\">" + inlineCell("A1", "a") + inlineCell("B1", "b") + "</row>",
                   "<dimension ref=\"A1:XFD1048576\"/>")
            << 1 << 2 << QStringLiteral("b");
        QTest::newRow("last column") << sheetXml("<row r=\"1\">" + inlineCell("A1", "a") + inlineCell("XFD1", "z")
            + "</row>") << 1 << 16384 << QStringLiteral("z");
        QTest::newRow("last row") << sheetXml("<row r=\"1\">" + inlineCell("A1", "a") + "</row><row r=\"1048576\">"
            + inlineCell("A1048576", "z") + "</row>")
                                  << 1048576 << 1 << QStringLiteral("z");
    }

    // Far cells that still make a table within the limits are read, in place.
    void usedRange()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QString, farText);
        const QString file = path(QStringLiteral("range.xlsx"));
        QVERIFY(writeXlsx(file, sheet));
        QString err;
        auto r = WorkbookReader::open(file, &err);
        QVERIFY2(r, qPrintable(err));
        QList<QStringList> table;
        QVERIFY2(r->readSheet(0, &table), qPrintable(r->errorString()));
        // The first and last rows must both be padded to the full width; in "last column" that
        // means 16384 entries.
        QCOMPARE(table.size(), rows);
        QCOMPARE(table.first().size(), cols);
        QCOMPARE(table.last().size(), cols);
        QCOMPARE(table.first().first(), QStringLiteral("a"));
        QCOMPARE(table.last().last(), farText);
    }

    // With a limit of 1000 cells, 10 by 100 is exactly 1000 and fits, while 11 by 100 (1100) and
    // 10 by 101 (1010) are refused.
    void cellLimit_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<bool>("fits");
        QTest::newRow("exactly the limit") << 10 << 100 << true;
        QTest::newRow("one row more") << 11 << 100 << false;
        QTest::newRow("one column more") << 10 << 101 << false;
    }

    // The limit counts the table with its empty cells, for .xlsx and for .xls alike.
    void cellLimit()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(bool, fits);
        // Keeps both byte limits and sets only the cell limit, to 1000.
        LimitsGuard limits({WorkbookReader::limits().entryBytes, WorkbookReader::limits().totalBytes, 1000});
        // Only the two corners hold anything.
        QString far;
        // Turns the 1-based column number into letters, most significant first. For 100: (99 % 26)
        // = 21 gives V, then 99 / 26 = 3 gives C, so CV; 101 gives CW.
        for (int c = cols; c > 0; c = (c - 1) / 26)
            far.prepend(QChar(u'A' + (c - 1) % 26));
        // The far corner, for example CV10 for 10 rows by 100 columns.
        const QByteArray ref = far.toLatin1() + QByteArray::number(rows);
        const QString file = path(QStringLiteral("limit.xlsx"));
        QVERIFY(writeXlsx(file,
            sheetXml("<row r=\"1\">" + inlineCell("A1", "a") + "</row><row r=\"" + QByteArray::number(rows) + "\">"
                + inlineCell(ref, "z") + "</row>")));
        WorkbookReader::Status st;
        const QString err = readError(file, &st);
        if (fits) {
            QCOMPARE(err, QString());
        } else {
            QCOMPARE(err, WorkbookReader::sheetTooLargeText(rows, cols));
            QCOMPARE(st, WorkbookReader::TooLarge);
        }
    }

    // A full sheet past the limit is refused in the FreeXL child, before it is sent over.
    void xlsCellLimit()
    {
        // Under the default limits the title plus 40 rows must read, which shows that the later
        // refusal comes from the lowered limit alone.
        const QString file = path(QStringLiteral("many.xls"));
        QVERIFY(writeBytes(file, xlsBytes(40)));
        QCOMPARE(readError(file), QString());
        // 41 rows by 3 columns is 123 cells, over the limit of 100. The expected message is the
        // workbook text, not the sheet text.
        LimitsGuard limits({WorkbookReader::limits().entryBytes, WorkbookReader::limits().totalBytes, 100});
        WorkbookReader::Status st;
        QCOMPARE(readError(file, &st), WorkbookReader::workbookTooLargeText());
        QCOMPARE(st, WorkbookReader::TooLarge);
    }

    void zipBombs_data()
    {
        // atOpen says whether open itself must fail, or whether open succeeds and readSheet
        // refuses.
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<bool>("atOpen");
        const QByteArray wb = workbookXml();
        const QByteArray small = sheetXml("<row r=\"1\">" + inlineCell("A1", "a") + "</row>");
        // Each part below unpacks to about 800 KiB of blanks from a few KiB.
        const QByteArray pad(800 * 1024, ' ');
        // The sheet unpacks to about 2400 KiB, over the 1 MiB part limit. It is expected to pass
        // open and fail only in readSheet.
        QTest::newRow("one huge sheet") << Parts {{QStringLiteral("xl/workbook.xml"), wb},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(pad + pad + pad)}}
                                        << false;
        // Three parts of about 800 KiB each stay under 1 MiB apiece but add up to about 2400 KiB,
        // over the 2 MiB total. Open is expected to fail here.
        QTest::newRow("parts each under the part limit, over the total") << Parts {
            {QStringLiteral("xl/workbook.xml"), workbookXml().replace("<sheets>", pad + "<sheets>")},
            {QStringLiteral("xl/sharedStrings.xml"), "<sst>" + pad + "</sst>"},
            {QStringLiteral("xl/styles.xml"), "<styleSheet>" + pad + "</styleSheet>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"), small}} << true;
        // One shared string of about 1600 KiB passes the 1 MiB part limit on its own.
        QTest::newRow("shared strings") << Parts {{QStringLiteral("xl/workbook.xml"), wb},
            {QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>" + pad + pad + "</t></si></sst>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"), small}}
                                        << true;
    }

    // Unpacking stops at the limits: one part's, and the total over all parts read.
    void zipBombs()
    {
        QFETCH(Parts, parts);
        QFETCH(bool, atOpen);
        // Allows 1 MiB per part and 2 MiB in all; the cell limit stays as it was.
        LimitsGuard limits({1 << 20, 2 << 20, WorkbookReader::limits().cells});
        const QString file = path(QStringLiteral("bomb.xlsx"));
        QVERIFY(writeZip(file, parts));
        // The archive must really be small, so the refusal comes from the unpacked size and not
        // the file size.
        QVERIFY(QFileInfo(file).size() < 100 * 1024);
        QString err;
        WorkbookReader::Status st;
        auto r = WorkbookReader::open(file, &err, {}, &st);
        if (!atOpen) {
            QVERIFY2(r, qPrintable(err));
            QList<QStringList> rows;
            QVERIFY(!r->readSheet(0, &rows));
            QVERIFY(rows.isEmpty());
            err = r->errorString();
            st = r->status();
        }
        // When atOpen is set, open must have returned no reader.
        QVERIFY(!atOpen || !r);
        QCOMPARE(err, WorkbookReader::workbookTooLargeText());
        QCOMPARE(st, WorkbookReader::TooLarge);
    }

    void lyingSizes_data()
    {
        QTest::addColumn<quint32>("claimed");
        QTest::addColumn<QString>("error");
        // Refused from the claim, before anything unpacks.
        QTest::newRow("claims 4 GiB") << quint32(0xFFFFFFF0) << WorkbookReader::workbookTooLargeText();
        // Unpacking more than claimed is not followed.
        QTest::newRow("claims less than it holds") << quint32(100) << WorkbookReader::damagedText();
    }

    void lyingSizes()
    {
        QFETCH(quint32, claimed);
        QFETCH(QString, error);
        const QString file = path(QStringLiteral("lying.xlsx"));
        // With 200 one-cell rows, the sheet unpacks to far more than the 100 bytes claimed in the
        // second case.
        QByteArray rows;
        for (int i = 1; i <= 200; ++i)
            rows += "<row r=\"" + QByteArray::number(i) + "\">" + inlineCell("A" + QByteArray::number(i), "x")
                + "</row>";
        QVERIFY(writeXlsx(file, sheetXml(rows)));
        QByteArray zip = readBytes(file);
        // Only the size fields change; the compressed data stays as libzip wrote it.
        claimSize(&zip, "xl/worksheets/sheet1.xml", claimed);
        QVERIFY(writeBytes(file, zip));
        QCOMPARE(readError(file), error);
    }

    void badReferences_data()
    {
        // Each case steps past column XFD or row 1048576, overflows the number, or uses row 0. The
        // last two give cells with no reference of their own.
        QTest::addColumn<QByteArray>("sheet");
        QTest::newRow("column past XFD") << sheetXml("<row r=\"1\">" + inlineCell("XFE1", "x") + "</row>");
        QTest::newRow("column letters overflowing")
            << sheetXml("<row r=\"1\">" + inlineCell("ZZZZZZZZZZZZZZZ1", "x") + "</row>");
        QTest::newRow("row past the last") << sheetXml("<row r=\"1048577\">" + inlineCell("A1048577", "x") + "</row>");
        QTest::newRow("row number overflowing") << sheetXml("<row r=\"99999999999\"><c><v>1</v></c></row>");
        QTest::newRow("row zero") << sheetXml("<row r=\"0\"><c><v>1</v></c></row>");
    }

    // References outside a sheet are damage, not a reason to allocate.
    void badReferences()
    {
        QFETCH(QByteArray, sheet);
        const QString file = path(QStringLiteral("badref.xlsx"));
        QVERIFY(writeXlsx(file, sheet));
        WorkbookReader::Status st;
        // Each must come back as damage with the Damaged status.
        QCOMPARE(readError(file, &st), WorkbookReader::damagedText());
        QCOMPARE(st, WorkbookReader::Damaged);
    }

    // A FORMULA record is read in place; one past column IV makes the file damaged.
    void xlsFormulaRange()
    {
        const QString file = path(QStringLiteral("formula.xls"));
        QVERIFY(writeBytes(file, xlsWithSheetRecord(formulaRecord(2, 1, 42))));
        QString err;
        auto r = WorkbookReader::open(file, &err);
        QVERIFY2(r, qPrintable(err));
        QList<QStringList> rows;
        QVERIFY(r->readSheet(0, &rows));
        QVERIFY(rows.size() > 2);
        // Row 2, column 1 is the cell left empty in the base file, so the 42 there can only come
        // from the inserted formula record.
        QCOMPARE(rows.at(2).at(1), QStringLiteral("42"));

        // Column 256 is one past IV, index 255; 300 and 0xFFFF go further.
        for (quint16 col : {quint16(256), quint16(300), quint16(0xFFFF)}) {
            QVERIFY(writeBytes(file, xlsWithSheetRecord(formulaRecord(2, col, 42))));
            WorkbookReader::Status st;
            QCOMPARE(readError(file, &st), WorkbookReader::damagedText());
            QCOMPARE(st, WorkbookReader::Damaged);
        }
    }

    void encryptedXls()
    {
        QByteArray s = workbookStream(xlsBytes(3));
        // FILEPASS follows the globals' BOF: RC4 encryption and its 52-byte header.
        QByteArray filepass(54, '\x11');
        // The first two bytes select the encryption type, 1 here; the other bytes are filler.
        qToLittleEndian<quint16>(1, filepass.data());
        // The first record is the globals' BOF, which ends at 4 plus the length stored at offset
        // 2, so FILEPASS goes right after it.
        s.insert(4 + qFromLittleEndian<quint16>(s.constData() + 2), record(0x002F, filepass));
        const QString file = path(QStringLiteral("enc.xls"));
        QVERIFY(writeBytes(file, Biff8Writer::compoundFile(s)));
        WorkbookReader::Status st;
        QCOMPARE(readError(file, &st), WorkbookReader::encryptedText());
        QCOMPARE(st, WorkbookReader::Encrypted);
    }

    // These cases take the Workbook stream to fill sectors 0 to streamSectors - 1 of the writer's
    // output, with the directory starting at sector streamSectors.
    void compoundLoops_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray good = xlsBytes(300);
        // Sectors are 512 bytes, so a stream of 1300 bytes takes (1300 + 511) / 512 = 3 sectors.
        const quint32 streamSectors = quint32(workbookStream(good).size() + 511) / 512;
        // More than three sectors keeps sector 2 inside the Workbook chain, so it can point back
        // to 0.
        QVERIFY(streamSectors > 3);
        QTest::newRow("workbook chain back to its start") << withFatEntry(good, 2, 0);
        QTest::newRow("workbook chain on itself") << withFatEntry(good, 1, 1);
        QTest::newRow("directory chain on itself") << withFatEntry(good, streamSectors, streamSectors);
        // The directory's first sector now leads to sector 0, and the stream's last sector leads
        // to the directory, so the two chains run into each other without end.
        QTest::newRow("directory chain looping through the workbook")
            << withFatEntry(withFatEntry(good, streamSectors, 0), streamSectors - 1, streamSectors);
        // Sends the chain to a sector far past the end of the file.
        QTest::newRow("chain past the file") << withFatEntry(good, 1, 0x00FFFFFF);
        QByteArray fats = good;
        // Claims a huge number of FAT sectors while the file holds far fewer.
        qToLittleEndian<quint32>(0x7FFFFFFF, fats.data() + 44); // FAT sector count
        QTest::newRow("more FAT sectors than the file has") << fats;
        QByteArray longStream = good;
        // The Workbook entry (second in the directory) claims 2 GiB.
        const qint64 dirAt = 512 + qint64(streamSectors) * 512 + 128;
        // Directory entries are 128 bytes, so the second entry starts 128 bytes into the
        // directory, and its 32-bit stream size sits at offset 120 of that entry.
        qToLittleEndian<quint32>(0x7FFFFFFF, longStream.data() + dirAt + 120);
        QTest::newRow("stream longer than the file") << longStream;
    }

    void compoundLoops()
    {
        QFETCH(QByteArray, file);
        const QString name = path(QStringLiteral("loop.xls"));
        QVERIFY(writeBytes(name, file));
        // A reader that followed a looping chain would not stop; the elapsed check also fails a
        // read that ends but takes 20 seconds or more.
        QElapsedTimer t;
        t.start();
        WorkbookReader::Status st;
        QCOMPARE(readError(name, &st), WorkbookReader::damagedText());
        QCOMPARE(st, WorkbookReader::Damaged);
        QVERIFY(t.elapsed() < 20000);
    }

    void truncated_data()
    {
        // Each kind is cut at 2%, half, 90% and 99.9% of its length.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("fraction");
        for (const char* kind : {"xls", "xlsx"}) {
            for (double f : {0.02, 0.5, 0.9, 0.999})
                QTest::addRow("%s at %g", kind, f) << QString::fromLatin1(kind) << f;
        }
    }

    void truncated()
    {
        QFETCH(QString, kind);
        QFETCH(double, fraction);
        const QString whole = path(QStringLiteral("whole.") + kind);
        // 2000 rows of one column, plus the title, for each format.
        const ExportTable t = ExportTable::fromRows({{QStringLiteral("编号"), QString(), -1}},
            QList<QVariantList>(2000, QVariantList {QStringLiteral("G-0001")}));
        QString err;
        QVERIFY(
            GridExporter::write(t, whole, kind == QLatin1String("xls") ? GridExporter::Xls : GridExporter::Xlsx, &err));
        const QByteArray bytes = readBytes(whole);
        const QString file = path(QStringLiteral("cut.") + kind);
        // The product is truncated to whole bytes, so the file is cut short by at least part of
        // its tail.
        QVERIFY(writeBytes(file, bytes.left(qsizetype(bytes.size() * fraction))));
        QCOMPARE(readError(file), WorkbookReader::damagedText());
    }

    void randomBytes_data()
    {
        // head is written over the start of the random bytes. Without one, the bytes must read as
        // not a workbook; behind a format's signature, as damage.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << QByteArray() << WorkbookReader::notWorkbookText();
        QTest::newRow("compound file magic")
            << QByteArray::fromHex("D0CF11E0A1B11AE1") << WorkbookReader::damagedText();
        QTest::newRow("zip magic") << QByteArray("PK\x03\x04") << WorkbookReader::damagedText();
    }

    void randomBytes()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, error);
        // A fixed seed makes the random files the same on every run.
        QRandomGenerator gen(20240611);
        for (int round = 0; round < 20; ++round) {
            // Round n writes 512 * (n + 1) bytes, from 512 up to 10240.
            QByteArray bytes(512 * (1 + round), '\0');
            for (char& c : bytes)
                c = char(gen.bounded(256));
            // Without a head, bytes that happen to start like a zip or a compound file would be
            // read as damage, so their first byte is changed.
            if (head.isEmpty() && (bytes.startsWith("PK") || bytes.startsWith("\xD0\xCF")))
                bytes[0] = 'x';
            // With an empty head nothing is replaced.
            bytes.replace(0, head.size(), head);
            const QString file = path(QStringLiteral("random.bin"));
            QVERIFY(writeBytes(file, bytes));
            QCOMPARE(readError(file), error);
        }
    }

    void noData_data()
    {
        // Each row names one of the files noData writes, with the status, carried as an int, and
        // the message it must give.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty xlsx sheet")
            << QStringLiteral("empty.xlsx") << int(WorkbookReader::EmptySheet) << WorkbookReader::emptySheetText();
        QTest::newRow("xlsx title only") << QStringLiteral("title.xlsx") << int(WorkbookReader::TitleOnly)
                                         << WorkbookReader::titleOnlyText();
        QTest::newRow("xlsx title below blank rows")
            << QStringLiteral("lowtitle.xlsx") << int(WorkbookReader::TitleOnly) << WorkbookReader::titleOnlyText();
        QTest::newRow("xls title only") << QStringLiteral("title.xls") << int(WorkbookReader::TitleOnly)
                                        << WorkbookReader::titleOnlyText();
    }

    // Sheets with nothing to import say so, each with its own message.
    void noData()
    {
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, error);
        // All four files are written on every data row, so whichever one the row names exists.
        QVERIFY(writeXlsx(path(QStringLiteral("empty.xlsx")), sheetXml(QByteArray())));
        // A title row followed by an empty row 2 still counts as title only.
        QVERIFY(writeXlsx(path(QStringLiteral("title.xlsx")),
            sheetXml("<row r=\"1\">" + inlineCell("A1", "编号") + inlineCell("B1", "名称") + "</row><row r=\"2\"/>")));
        // A lone title on row 3, in column B below blank rows, is still found and treated as title
        // only.
        QVERIFY(writeXlsx(
            path(QStringLiteral("lowtitle.xlsx")), sheetXml("<row r=\"3\">" + inlineCell("B3", "编号") + "</row>")));
        // With zero data rows the xls holds only its title row.
        QVERIFY(writeBytes(path(QStringLiteral("title.xls")), xlsBytes(0)));
        QString err;
        auto r = WorkbookReader::open(path(file), &err);
        QVERIFY2(r, qPrintable(err));
        // Both outputs start with stale content, so the checks show that a failed readTable clears
        // them.
        QStringList columns {QStringLiteral("stale")};
        QList<QStringList> rows {{QStringLiteral("stale")}};
        QVERIFY(!r->readTable(0, &columns, &rows));
        QCOMPARE(int(r->status()), status);
        QCOMPARE(r->errorString(), error);
        QVERIFY(columns.isEmpty());
        QVERIFY(rows.isEmpty());
    }

    void tableWithData()
    {
        // The title sits on row 2, so rows 3, 4 and 5 follow it. Row 4 has no cells and comes back
        // as two empty strings, and each row is as wide as the title.
        const QString file = path(QStringLiteral("table.xlsx"));
        QVERIFY(writeXlsx(file,
            sheetXml("<row r=\"2\">" + inlineCell("A2", "编号") + inlineCell("B2", "名称") + "</row><row r=\"3\">"
                + inlineCell("A3", "G1") + "</row><row r=\"5\">" + inlineCell("B5", "螺丝") + "</row>")));
        QString err;
        auto r = WorkbookReader::open(file, &err);
        QVERIFY2(r, qPrintable(err));
        QStringList columns;
        QList<QStringList> rows;
        QVERIFY2(r->readTable(0, &columns, &rows), qPrintable(r->errorString()));
        QCOMPARE(columns, QStringList({QStringLiteral("编号"), QStringLiteral("名称")}));
        // Rows under the title keep their places, blank ones included.
        QCOMPARE(rows,
            QList<QStringList>(
                {{QStringLiteral("G1"), QString()}, {QString(), QString()}, {QString(), QStringLiteral("螺丝")}}));
    }

    void progressAndCancel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xls") << QStringLiteral("xls");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
    }

    // Progress climbs to 100; a cancel stops the reading and leaves the reader as it was.
    void progressAndCancel()
    {
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("big.") + kind);
        QList<QVariantList> data;
        // 20000 data rows plus the title make the 20001 rows checked below.
        for (int i = 0; i < 20000; ++i)
            data << QVariantList {QStringLiteral("G%1").arg(i), i};
        const ExportTable t = ExportTable::fromRows(
            {{QStringLiteral("编号"), QString(), -1}, {QStringLiteral("数量"), QString(), -1}}, data);
        QString err;
        QVERIFY(
            GridExporter::write(t, file, kind == QLatin1String("xls") ? GridExporter::Xls : GridExporter::Xlsx, &err));

        QList<int> seen;
        // Keeps every progress value and always returns true, so nothing is cancelled.
        auto record = [&seen](int p) {
            seen << p;
            return true;
        };
        auto r = WorkbookReader::open(file, &err, record);
        QVERIFY2(r, qPrintable(err));
        QList<QStringList> rows;
        QVERIFY(r->readSheet(0, &rows));
        QCOMPARE(rows.size(), 20001);
        QVERIFY(!seen.isEmpty());
        for (int p : std::as_const(seen))
            QVERIFY(p >= 0 && p <= 100);
        // An .xls is read whole while opening, in one climb.
        if (kind == QLatin1String("xls"))
            QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        // However the values climbed, the last report must be 100.
        QCOMPARE(seen.last(), 100);

        // Cancelled while opening: no reader.
        int calls = 0;
        WorkbookReader::Status st;
        // The callback returns false on its first call, so open stops right there and calls must
        // be exactly 1.
        auto cancelled = WorkbookReader::open(
            file, &err,
            [&calls](int) {
                ++calls;
                return false;
            },
            &st);
        QVERIFY(!cancelled);
        QCOMPARE(st, WorkbookReader::Cancelled);
        QCOMPARE(err, WorkbookReader::cancelledText());
        QCOMPARE(calls, 1);

        // Cancelled while reading a sheet: nothing read, and the reader still works.
        r->setProgress([](int p) { return p < 10; });
        // The stale content shows that a cancelled read clears rows. The callback lets progress
        // run until it reaches 10 and then cancels; the cancel is checked only for xlsx.
        rows = {{QStringLiteral("stale")}};
        if (kind == QLatin1String("xlsx")) {
            QVERIFY(!r->readSheet(0, &rows));
            QCOMPARE(r->status(), WorkbookReader::Cancelled);
            QCOMPARE(r->errorString(), WorkbookReader::cancelledText());
            QVERIFY(rows.isEmpty());
        }
        // Clearing the callback lets the same reader read the sheet in full; a last row of G19999
        // shows every row arrived.
        r->setProgress({});
        QVERIFY(r->readSheet(0, &rows));
        QCOMPARE(rows.size(), 20001);
        QCOMPARE(rows.last().first(), QStringLiteral("G19999"));
    }
};

// Runs the tests with no GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestWorkbookHostile)
#include "tst_workbookhostile.moc"
