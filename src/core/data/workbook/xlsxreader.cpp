/*
 * Reads .xlsx workbooks part by part straight from the zip archive with libzip, streaming each
 * part through XrEntryDevice into QXmlStreamReader. The constructor reads the workbook part and
 * its relations to learn sheet names and part paths, then the shared strings and cell styles.
 * readCells later parses one sheet part and turns each cell into display text by its type and
 * style. parsePart is the single way in: it checks the declared size against the budget and
 * per-entry limit, and maps cancellation, overflow, bad data and XML errors to failures. m_budget
 * is shared by the opening parts and reset for each sheet read.
 */
#include "xlsxreader.h"

#include "data/gridformat.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <zip.h>

namespace {
// A sheet's limits in the file format.
constexpr int xrMaxRows = 1048576;
constexpr int xrMaxCols = 16384;
// A workbook has tens of parts, a big one a few thousand.
constexpr zip_int64_t xrMaxEntries = 100000;

// "BC12" -> column 54 (0-based); -1 when there is no letter or the column lies
// past the last one a sheet has.
int xrColumnOf(QStringView ref)
{
    // Reads at most three leading letters, in either case, as a base-26 number with A = 1. "XFD"
    // gives 24*676 + 6*26 + 4 = 16384, the last column, index 16383; a fourth letter or a larger
    // value gives -1.
    int col = 0, n = 0;
    for (QChar ch : ref) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            col = col * 26 + (ch.unicode() - 'A' + 1);
        else if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            col = col * 26 + (ch.unicode() - 'a' + 1);
        else
            break;
        if (++n > 3)
            return -1;
    }
    return n == 0 || col > xrMaxCols ? -1 : col - 1;
}

// "BC12" -> row 11 (0-based); -1 when there is no valid row number.
int xrRowOf(QStringView ref)
{
    // Skips every leading letter; the rest must be a whole number from 1 to 1,048,576, so "A0" and
    // "A12x" both give -1.
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    return ok && r >= 1 && r <= xrMaxRows ? r - 1 : -1;
}

// One part of the archive as it unpacks, counted against a cap so the parser can
// stop a zip bomb after the cap, not after the bomb.
class XrEntryDevice : public QIODevice
{
public:
    // Takes ownership of file, which the destructor closes. declared is the size the archive
    // states and cap the most this part may unpack; progress, when set, gets the share of declared
    // read so far.
    XrEntryDevice(zip_file_t* file, qint64 declared, qint64 cap, std::function<bool(int)> progress)
        : m_file(file)
        , m_declared(declared)
        , m_cap(cap)
        , m_progress(std::move(progress))
    {
        // Opened at once so QXmlStreamReader can read from it without a separate open call.
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~XrEntryDevice() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }
    qint64 unpacked() const { return m_read; }
    bool overflowed() const { return m_overflow; }
    bool broken() const { return m_broken; }
    bool cancelled() const { return m_cancelled; }
    bool stopped() const { return m_overflow || m_broken || m_cancelled; }

protected:
    // Each stop returns 0 and stays in effect, so the XML reader gets no more data. parsePart
    // checks the flags before the XML error, so it reports the real cause.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stopped() || maxSize <= 0)
            return 0;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n < 0) {
            m_broken = true;
            return 0;
        }
        m_read += n;
        // The cap is checked before the declared size, so a part that exceeds both counts as too
        // large rather than damaged.
        if (m_read > m_cap) {
            m_overflow = true;
            return 0;
        }
        // More than the archive said is a lie we do not follow.
        if (m_read > m_declared) {
            m_broken = true;
            return 0;
        }
        // The percentage is of the declared size. A part declaring zero bytes reports nothing,
        // which also avoids dividing by zero.
        if (m_progress && m_declared > 0 && !m_progress(int(m_read * 100 / m_declared))) {
            m_cancelled = true;
            return 0;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_declared;
    qint64 m_cap;
    std::function<bool(int)> m_progress;
    qint64 m_read = 0;
    bool m_overflow = false;
    bool m_broken = false;
    bool m_cancelled = false;
};

// The text of an element holding <t> runs (shared or inline string), without phonetic runs.
QString xrStringItem(QXmlStreamReader& x)
{
    // Called on the start tag of an si or is element. It collects every t outside rPh, including
    // those inside rich-text runs, and stops at the first end tag with the opening element's name.
    // For example, <si><r><t>ab</t></r><rPh><t>x</t></rPh><t>c</t></si> gives "abc".
    QString text;
    const QString end = x.name().toString();
    int depthPh = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++depthPh;
            else if (x.name() == QLatin1String("t") && depthPh == 0)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --depthPh;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}
} // namespace

XlsxReader::XlsxReader(const QString& fileName, const Progress& progress)
{
    m_progress = progress;
    int err = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err);
    if (!m_zip) {
        fail(Damaged, damagedText());
        return;
    }
    if (zip_get_num_entries(m_zip, 0) > xrMaxEntries) {
        fail(TooLarge, workbookTooLargeText());
        return;
    }
    // The opening parts share one budget: what the relations, workbook, shared strings and styles
    // unpack together may not exceed totalBytes.
    m_budget = limits().totalBytes;
    // Opening may read no part large enough to report on; the caller still gets its say.
    if (!reportProgress(0))
        return;
    // These run in order and stop at the first failure. A failure that left the status Ok is
    // marked as damage, and the name and string lists are emptied so no partial workbook is
    // offered.
    if (!readWorkbook() || !readSharedStrings() || !readStyles()) {
        if (m_status == Ok)
            fail(Damaged, damagedText());
        m_sheets.clear();
        m_shared.clear();
    }
}

XlsxReader::~XlsxReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool XlsxReader::parsePart(
    const QString& name, bool required, bool reportsProgress, const std::function<bool(QXmlStreamReader&)>& handle)
{
    // Part names are case-insensitive in the package format.
    const zip_int64_t idx = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (idx < 0)
        return required ? fail(NotWorkbook, notWorkbookText()) : true;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fail(Damaged, damagedText());
    // The declared size must fit both the per-entry limit and what the budget has left. A larger
    // claim fails before anything unpacks, and the device holds what really unpacks to the same
    // cap.
    const qint64 cap = qMin(limits().entryBytes, m_budget);
    if (st.size > zip_uint64_t(cap))
        return fail(TooLarge, workbookTooLargeText());
    zip_file_t* zf = zip_fopen_index(m_zip, zip_uint64_t(idx), 0);
    if (!zf)
        return fail(Damaged, damagedText());
    std::function<bool(int)> progress;
    if (reportsProgress)
        progress = [this](int percent) { return reportProgress(percent); };
    XrEntryDevice device(zf, qint64(st.size), cap, progress);
    QXmlStreamReader x(&device);
    const bool handled = handle(x);
    // The budget drops by what actually unpacked, even when parsing failed.
    m_budget -= device.unpacked();
    // Cancellation and overflow both cut the stream short, so they are checked before the XML
    // error they cause.
    if (device.cancelled())
        return fail(Cancelled, cancelledText());
    if (device.overflowed())
        return fail(TooLarge, workbookTooLargeText());
    // A handler that returns false has already set its own failure through fail, which is kept.
    if (!handled)
        return false;
    if (device.broken() || x.hasError())
        return fail(Damaged, damagedText());
    return true;
}

bool XlsxReader::readWorkbook()
{
    QHash<QString, QString> target;
    const bool relsOk
        = parsePart(QStringLiteral("xl/_rels/workbook.xml.rels"), false, false, [&](QXmlStreamReader& rx) {
              while (!rx.atEnd()) {
                  if (rx.readNext() == QXmlStreamReader::StartElement && rx.name() == QLatin1String("Relationship")) {
                      QString t = rx.attributes().value(QLatin1String("Target")).toString();
                      // Absolute targets drop their leading slash; relative ones are taken from
                      // xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                      if (t.startsWith(QLatin1Char('/')))
                          t = t.mid(1);
                      else
                          t = QStringLiteral("xl/") + t;
                      target.insert(rx.attributes().value(QLatin1String("Id")).toString(), t);
                  }
              }
              return true;
          });
    if (!relsOk)
        return false;
    const bool wbOk = parsePart(QStringLiteral("xl/workbook.xml"), true, false, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == QLatin1String("workbookPr") && x.attributes().hasAttribute(QLatin1String("date1904"))) {
                // Extension elements of the same name carry other settings; only this attribute decides.
                const QString v = x.attributes().value(QLatin1String("date1904")).toString().toLower();
                // Only "1" or "true", in any case, turns on the 1904 date base; any other value
                // turns it off.
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                QString id;
                // The relationship id is found by local name, whatever prefix the file binds to
                // its namespace.
                for (const QXmlStreamAttribute& a : x.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                }
                m_sheets << x.attributes().value(QLatin1String("name")).toString();
                // Without a matching relationship, the sheet falls back to its 1-based position:
                // the third sheet reads xl/worksheets/sheet3.xml.
                m_sheetPaths << target.value(id, QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_sheets.size()));
            }
        }
        return true;
    });
    if (!wbOk)
        return false;
    if (m_sheets.isEmpty())
        return fail(NotWorkbook, notWorkbookText());
    return true;
}

bool XlsxReader::readSharedStrings()
{
    const qint64 maxStrings = limits().cells;
    // Strings are stored in file order, so a cell's shared index picks the m_shared entry at that
    // position. This part reports progress while it unpacks.
    return parsePart(QStringLiteral("xl/sharedStrings.xml"), false, true, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
                // More strings than a sheet may have cells serve no sheet we read.
                if (m_shared.size() >= maxStrings)
                    return fail(TooLarge, workbookTooLargeText());
                m_shared << xrStringItem(x);
            }
        }
        return true;
    });
}

bool XlsxReader::readStyles()
{
    QHash<int, int> customKind;
    // Custom formats are classified by their code, built-in ones by id alone. Each xf inside
    // cellXfs appends one entry, so an index into m_xfKind is the style index a cell's s attribute
    // names. A custom format listed after cellXfs would be classified as built-in.
    return parsePart(QStringLiteral("xl/styles.xml"), false, false, [&](QXmlStreamReader& x) {
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt")) {
                    customKind.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                        numberFormatKind(0, x.attributes().value(QLatin1String("formatCode")).toString()));
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    m_xfKind << (customKind.contains(id) ? customKind.value(id) : numberFormatKind(id, QString()));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        return true;
    });
}

bool XlsxReader::readCells(int sheet, QList<SheetCell>* cells)
{
    cells->clear();
    // Each sheet read gets the full byte budget again, independent of the opening and of other
    // sheets.
    m_budget = limits().totalBytes;
    const qint64 maxCells = limits().cells;
    int rowIndex = -1;
    int colIndex = -1;
    // Cells far beyond a sheet's end are damage; refusing them also keeps a
    // malformed row or column count from wrapping around.
    auto put = [&](int r, int c, QString&& v) {
        if (r < 0 || c < 0 || r >= xrMaxRows || c >= xrMaxCols)
            return fail(Damaged, damagedText());
        if (v.isEmpty())
            return true;
        if (cells->size() >= maxCells)
            return fail(TooLarge, sheetTooLargeText(qint64(r) + 1, qint64(c) + 1));
        cells->append(SheetCell {r, c, std::move(v)});
        return true;
    };
    const bool ok = parsePart(m_sheetPaths.at(sheet), true, true, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("row")) {
                const QStringView r = x.attributes().value(QLatin1String("r"));
                // A row without r follows the previous one; the first such row is row 0.
                if (r.isEmpty()) {
                    ++rowIndex;
                } else {
                    bool rowOk = false;
                    rowIndex = r.toInt(&rowOk) - 1;
                    if (!rowOk || rowIndex < 0 || rowIndex >= xrMaxRows)
                        return fail(Damaged, damagedText());
                }
                // The column restarts so that the row's first cell without r lands in column 0.
                colIndex = -1;
            } else if (x.name() == QLatin1String("c")) {
                const QXmlStreamAttributes a = x.attributes();
                const QStringView ref = a.value(QLatin1String("r"));
                if (!ref.isEmpty()) {
                    // A reference sets both row and column, so the cell's row overrides its row
                    // element's.
                    colIndex = xrColumnOf(ref);
                    const int rr = xrRowOf(ref);
                    if (colIndex < 0 || rr < 0)
                        return fail(Damaged, damagedText());
                    rowIndex = rr;
                } else if (colIndex < xrMaxCols) {
                    ++colIndex;
                }
                const QString type = a.value(QLatin1String("t")).toString();
                // A missing s parses as 0, the first style.
                const int style = a.value(QLatin1String("s")).toInt();
                QString raw;
                bool haveInline = false;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement()) {
                        if (x.name() == QLatin1String("v")) {
                            raw = x.readElementText();
                        } else if (x.name() == QLatin1String("is")) {
                            raw = xrStringItem(x);
                            haveInline = true;
                        }
                    } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                        break;
                    }
                }
                QString text;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int i = raw.toInt(&ok);
                    // A shared-string index that does not parse or is out of range gives an empty
                    // text, which put drops.
                    text = ok && i >= 0 && i < m_shared.size() ? m_shared.at(i) : QString();
                } else if (type == QLatin1String("inlineStr") || haveInline || type == QLatin1String("str")
                    || type == QLatin1String("e")) {
                    text = raw;
                } else if (type == QLatin1String("b")) {
                    // Anything other than "1" reads as FALSE.
                    text = raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == QLatin1String("d")) {
                    // Keeps the first ten characters, the date part of an ISO 8601 value.
                    text = raw.left(10);
                } else if (!raw.isEmpty()) {
                    bool ok = false;
                    const double d = raw.trimmed().toDouble(&ok);
                    // The style's kind decides how a number reads: kind 1 as a date and kind 2 as
                    // a time, both through dateText with the workbook's date base; otherwise
                    // GridFormat::formatNumber is used. A value that is not a number is kept as
                    // written.
                    const int kind = style >= 0 && style < m_xfKind.size() ? m_xfKind.at(style) : 0;
                    if (!ok)
                        text = raw;
                    else if (kind == 1)
                        text = dateText(d, m_date1904);
                    else if (kind == 2)
                        text = dateText(d, m_date1904, true);
                    else
                        text = GridFormat::formatNumber(d, QString());
                }
                if (!put(rowIndex, colIndex, std::move(text)))
                    return false;
            }
        }
        return true;
    });
    if (!ok) {
        // On failure the sheet yields no cells at all.
        cells->clear();
        // The workbook names this sheet's part, so its absence is damage.
        if (m_status == NotWorkbook)
            fail(Damaged, damagedText());
        return false;
    }
    return true;
}
