/*
 * Maps save-dialog filters and type numbers to extensions, and writes an ExportTable in each
 * format. Text, CSV, HTML and RTF are built whole in memory row by row and handed to a QSaveFile
 * only at the end. The .xls file is built in memory by Biff8Writer, and .xlsx is left to
 * XlsxExport. Each row loop calls geStopped, and geCommit checks TaskControl::mayCommit before
 * writing, so a cancel at any point leaves the target as it was. Text cells pass through
 * inertText, but cells read as numbers do not, so negative numbers get no apostrophe.
 */
#include "gridexporter.h"

#include "app/backgroundtask.h"

#include "biff8writer.h"
#include "xlsxexport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace GridExporter {

QString extension(int fileType)
{
    switch (fileType) {
    case Xls:
        return QStringLiteral("xls");
    case Txt:
        return QStringLiteral("txt");
    case Htm:
        return QStringLiteral("htm");
    case Rtf:
        return QStringLiteral("rtf");
    case Csv:
        return QStringLiteral("csv");
    case Xlsx:
        return QStringLiteral("xlsx");
    default:
        return QString();
    }
}

QStringList filters()
{
    return {QStringLiteral("Excel 文档 (*.xls)"), QStringLiteral("Text files (*.txt)"),
        QStringLiteral("HTML file (*.htm)"), QStringLiteral("Rich Text Format (*.rtf)"),
        QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Excel 2007 工作簿 (*.xlsx)")};
}

int typeOfFilter(const QString& filter)
{
    const int i = int(filters().indexOf(filter));
    // Filters are listed in FileType order starting at 1, so index i maps to type i + 1. An
    // unknown filter gives 0, which extension() and write() treat as an unknown type.
    return i < 0 ? 0 : i + 1;
}

QString withExtension(const QString& fileName, int fileType)
{
    const QString ext = extension(fileType);
    if (ext.isEmpty())
        return fileName;
    // Only the trailing letters are compared, without regard to case. "data" with Csv becomes
    // "data.csv", while "data.CSV" and also "datacsv" are kept as they are.
    if (fileName.right(ext.size()).toUpper() != ext.toUpper())
        return fileName + QLatin1Char('.') + ext;
    return fileName;
}

bool write(const ExportTable& table, const QString& fileName, int fileType, QString* errorString)
{
    switch (fileType) {
    case Xls:
        return writeXls(table, fileName, errorString);
    case Txt:
        return writeTxt(table, fileName, errorString);
    case Htm:
        return writeHtm(table, fileName, errorString);
    case Rtf:
        return writeRtf(table, fileName, errorString);
    case Csv:
        return writeCsv(table, fileName, errorString);
    case Xlsx:
        return writeXlsx(table, fileName, errorString);
    default:
        if (errorString)
            *errorString = QStringLiteral("未知的导出文件类型 %1").arg(fileType);
        return false;
    }
}

bool startsLikeFormula(const QString& text)
{
    // An empty text never starts like a formula.
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QString inertText(const QString& text)
{
    return startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
}

namespace {
// On a worker: every few hundred rows the progress goes out and a cancel is
// heard. Not committing the QSaveFile leaves the old file (or none) in place.
bool geStopped(qsizetype row, qsizetype rows)
{
    // Rows 0, 512, 1024 and so on report progress; row 0 is included, so progress shows at once.
    if (row % 512 != 0)
        return false;
    TaskControl::progress(row, rows);
    return TaskControl::cancelRequested();
}

bool geCancelled(QString* errorString)
{
    if (errorString)
        *errorString = GridExporter::cancelledText();
    return false;
}

// Writes through QSaveFile so a failed export never leaves half a file behind
// in place of an earlier good one.
bool geCommit(QSaveFile& f, const QByteArray& data, QString* errorString)
{
    // This stops a cancel that arrived after the last polled row. cancelWriting discards the
    // temporary file, so the target stays as it was.
    if (!TaskControl::mayCommit()) {
        f.cancelWriting();
        return geCancelled(errorString);
    }
    f.write(data);
    // commit() replaces the target with the temporary file. It fails when writing failed, and
    // f.errorString() then says why.
    if (!f.commit()) {
        if (errorString)
            *errorString = f.errorString();
        return false;
    }
    return true;
}

bool geOpen(QSaveFile& f, QString* errorString)
{
    if (!f.open(QIODevice::WriteOnly)) {
        if (errorString)
            *errorString = f.errorString();
        return false;
    }
    return true;
}

// The UTF-8 byte order mark, written first in .txt and .csv files so readers take them as UTF-8.
const QByteArray geUtf8Bom("\xEF\xBB\xBF");

// Text and CSV carry one line per row: line breaks and tabs inside a cell would
// split it, so they become spaces in the tab-separated file.
QString geFlatten(QString s)
{
    bool plain = true;
    // A text without any of the three characters is returned as it is, with no replacing done.
    for (QChar ch : s)
        plain = plain && ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch != QLatin1Char('\t');
    if (plain)
        return s;
    // The pair is replaced first so a Windows line break becomes one space, not two: "a\r\nb"
    // gives "a b".
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

QString geCsvField(const QString& s)
{
    // A field is quoted when it holds a comma, quote or line break, or when it has leading or
    // trailing spaces a reader could trim. Inner quotes are doubled, so say "hi" becomes "say
    // ""hi""".
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')) || s.startsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(' '))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

QString geHtmlEscape(const QString& s)
{
    QString r = s.toHtmlEscaped();
    // This runs after escaping so the inserted tag is not escaped itself.
    r.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return r;
}

// An HTML table cell. Text that starts like a formula gets the apostrophe, which
// LibreOffice keeps as text, and Excel's text format, which Excel keeps as text
// (both evaluate "=..." in a plain cell of an HTML table).
QByteArray geHtmCell(const char* tag, const QByteArray& attributes, const QString& text)
{
    QByteArray out = QByteArray("<") + tag + attributes;
    if (startsLikeFormula(text)) {
        // The apostrophe goes inside the escaped text. The written attribute reads
        // mso-number-format:'\@' once the C escapes are resolved.
        out += " style=\"mso-number-format:'\\@'\">" + geHtmlEscape(QLatin1Char('\'') + text).toUtf8();
    } else {
        out += '>' + geHtmlEscape(text).toUtf8();
    }
    return out + "</" + tag + '>';
}

void geRtfAppend(QByteArray& out, const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const ushort u = s.at(i).unicode();
        // RTF's control characters are escaped with a backslash; a line break becomes \line, and
        // carriage returns and tabs become spaces.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r' || u == '\t') {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // \uN takes a signed 16-bit value; '?' is the fallback for old readers.
            char buf[16];
            const int n = std::snprintf(buf, sizeof buf, "\\u%d?", int(qint16(u)));
            out.append(buf, n);
        }
    }
}

QByteArray geRtfText(const QString& s)
{
    QByteArray out;
    // Twice the length is only a first guess at the escaped size; the array still grows as needed.
    out.reserve(s.size() * 2);
    geRtfAppend(out, s);
    return out;
}

int geAlignment(const ExportTable& t, int col, bool isNumber)
{
    // An explicit column alignment wins. Otherwise numbers go right (2) and text left (0). The
    // result indexes the three-entry align and ralign tables.
    const int a = t.columns.at(col).alignment;
    if (a >= 0)
        return a;
    return isNumber ? 2 : 0;
}

} // namespace

bool writeTxt(const ExportTable& t, const QString& fileName, QString* errorString)
{
    QSaveFile f(fileName);
    if (!geOpen(f, errorString))
        return false;
    // The file starts with the BOM, and every line ends in CRLF.
    QByteArray out = geUtf8Bom;
    QStringList line;
    for (const auto& c : t.columns)
        line << geFlatten(inertText(c.combinedTitle()));
    out += line.join(QLatin1Char('\t')).toUtf8() + "\r\n";
    for (qsizetype r = 0; r < t.rowCount; ++r) {
        if (geStopped(r, t.rowCount))
            return geCancelled(errorString);
        line.clear();
        for (int c = 0; c < t.columns.size(); ++c) {
            bool isNumber = false;
            const QString s = t.cellText(r, c, &isNumber, nullptr);
            // Before flattening: a leading tab becomes a space, which no longer looks
            // like a formula here but was one in the list.
            line << geFlatten(isNumber ? s : inertText(s));
        }
        out += line.join(QLatin1Char('\t')).toUtf8() + "\r\n";
    }
    return geCommit(f, out, errorString);
}

bool writeCsv(const ExportTable& t, const QString& fileName, QString* errorString)
{
    QSaveFile f(fileName);
    if (!geOpen(f, errorString))
        return false;
    QByteArray out = geUtf8Bom;
    QStringList line;
    for (const auto& c : t.columns)
        line << geCsvField(inertText(c.combinedTitle()));
    out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (qsizetype r = 0; r < t.rowCount; ++r) {
        if (geStopped(r, t.rowCount))
            return geCancelled(errorString);
        line.clear();
        for (int c = 0; c < t.columns.size(); ++c) {
            bool isNumber = false;
            QString s = t.cellText(r, c, &isNumber, nullptr);
            // Spreadsheet programs read CSV back: numbers keep the column's decimals but
            // lose the thousands separators, which would turn them into text.
            if (isNumber)
                s.remove(QLatin1Char(','));
            else
                s = inertText(s);
            line << geCsvField(s);
        }
        out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return geCommit(f, out, errorString);
}

bool writeHtm(const ExportTable& t, const QString& fileName, QString* errorString)
{
    QSaveFile f(fileName);
    if (!geOpen(f, errorString))
        return false;
    // Indexed by geAlignment. Left is the default for td, so index 0 adds no attribute.
    static const char* align[] = {"left", "center", "right"};
    // The page title is the file name up to its last suffix: "sales.q1.htm" gives "sales.q1".
    QString title = QFileInfo(fileName).completeBaseName();
    QByteArray out;
    out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" + geHtmlEscape(title).toUtf8()
        + "</title>\r\n"
        + "<style>table{border-collapse:collapse}th,td{border:1px solid #808080;padding:2px 4px}"
          "th{background:#e0e0e0}</style>\r\n</head>\r\n<body>\r\n<table>\r\n<tr>";
    if (t.hasUpperTitles()) {
        // Two title rows: an upper cell over each group, and titles without one
        // spanning both rows.
        for (const auto& span : t.titleSpans()) {
            // A span without an upper title is written as its first column's title spanning both
            // rows. A grouped span gets colspan only when it covers more than one column.
            if (span.upperTitle.isEmpty())
                out += geHtmCell("th", " rowspan=\"2\"", t.columns.at(span.first).title);
            else if (span.count > 1)
                out += geHtmCell("th", " colspan=\"" + QByteArray::number(span.count) + '"', span.upperTitle);
            else
                out += geHtmCell("th", QByteArray(), span.upperTitle);
        }
        // The second row holds only the titles of columns under an upper title; the others already
        // fill both rows through rowspan.
        out += "</tr>\r\n<tr>";
        for (const auto& c : t.columns) {
            if (!c.upperTitle.isEmpty())
                out += geHtmCell("th", QByteArray(), c.title);
        }
    } else {
        for (const auto& c : t.columns)
            out += geHtmCell("th", QByteArray(), c.title);
    }
    out += "</tr>\r\n";
    for (qsizetype r = 0; r < t.rowCount; ++r) {
        if (geStopped(r, t.rowCount))
            return geCancelled(errorString);
        out += "<tr>";
        for (int c = 0; c < t.columns.size(); ++c) {
            bool isNumber = false;
            const QString s = t.cellText(r, c, &isNumber, nullptr);
            const int a = geAlignment(t, c, isNumber);
            const QByteArray attributes = a == 0 ? QByteArray() : QByteArray(" align=\"") + align[a] + '"';
            // Numbers skip geHtmCell, so their text, a negative one included, is not marked as
            // text.
            if (isNumber)
                out += "<td" + attributes + '>' + geHtmlEscape(s).toUtf8() + "</td>";
            else
                out += geHtmCell("td", attributes, s);
        }
        out += "</tr>\r\n";
    }
    out += "</table>\r\n</body>\r\n</html>\r\n";
    return geCommit(f, out, errorString);
}

bool writeRtf(const ExportTable& t, const QString& fileName, QString* errorString)
{
    QSaveFile f(fileName);
    if (!geOpen(f, errorString))
        return false;
    const int n = int(t.columns.size());
    // Twips: 1440 an inch; a fixed width per column keeps every row's table the same.
    const int cellWidth = n > 0 ? qBound(900, 14000 / n, 2400) : 1800;
    // Every cell draws its bottom and right border; the title row adds the top and the
    // first column the left, so the grid lines are complete without repeating them.
    auto rowDefinition = [n, cellWidth](bool title) {
        QByteArray d = "\\trowd\\trgaph60\\trleft0";
        for (int c = 0; c < n; ++c) {
            if (title)
                d += "\\clbrdrt\\brdrs\\brdrw10";
            if (c == 0)
                d += "\\clbrdrl\\brdrs\\brdrw10";
            // \cellx takes each cell's right edge, so the values add up: 1400, 2800, 4200 and so
            // on for 10 columns.
            d += "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" + QByteArray::number(cellWidth * (c + 1));
        }
        return d + "\r\n";
    };
    // All data rows share one row definition, built once.
    const QByteArray rowDef = rowDefinition(false);
    static const char* ralign[] = {"\\ql", "\\qc", "\\qr"};
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset134 SimSun;}}\r\n"
                     "\\paperw16838\\paperh11906\\landscape\\margl720\\margr720\\margt720\\margb720\\f0\\fs18\r\n";
    // \trhdr marks the title row as a header row, which word processors repeat on each page. The
    // titles are centred and bold, using combinedTitle.
    out += rowDefinition(true) + "\\trhdr";
    for (int c = 0; c < n; ++c)
        out += "\\pard\\intbl\\qc\\b " + geRtfText(t.columns.at(c).combinedTitle()) + "\\b0\\cell";
    out += "\\row\r\n";
    for (qsizetype r = 0; r < t.rowCount; ++r) {
        if (geStopped(r, t.rowCount))
            return geCancelled(errorString);
        out += rowDef;
        for (int c = 0; c < n; ++c) {
            bool isNumber = false;
            const QString s = t.cellText(r, c, &isNumber, nullptr);
            out += "\\pard\\intbl";
            // Numbers default to \qr through geAlignment.
            out += ralign[geAlignment(t, c, isNumber)];
            out += ' ';
            geRtfAppend(out, s);
            out += "\\cell";
        }
        out += "\\row\r\n";
    }
    // An empty paragraph after the last row closes the table before the document ends.
    out += "\\pard\\par\r\n}\r\n";
    return geCommit(f, out, errorString);
}

bool writeXls(const ExportTable& t, const QString& fileName, QString* errorString)
{
    // The limit counts the title rows. 65535 data rows fit with one title row, but with upper
    // titles the same table needs 65537 rows and fails.
    const qsizetype titleRows = t.hasUpperTitles() ? 2 : 1;
    if (t.rowCount + titleRows > XlsMaxRows) {
        if (errorString)
            *errorString = QStringLiteral("Excel 97 工作表最多 %1 行，要导出的有 %2 行（含标题行）。请选择 Excel 2007 "
                                          "工作簿 (*.xlsx) 导出全部行。")
                               .arg(XlsMaxRows)
                               .arg(t.rowCount + titleRows);
        return false;
    }
    QByteArray data;
    // The whole workbook is built in memory before the save file is opened, so a failure here
    // never touches an existing file.
    if (!Biff8Writer::workbook(t, &data, errorString))
        return false;
    QSaveFile f(fileName);
    if (!geOpen(f, errorString))
        return false;
    return geCommit(f, data, errorString);
}

bool writeXlsx(const ExportTable& t, const QString& fileName, QString* errorString)
{
    // XlsxExport handles its own temporary file and replacement instead of using QSaveFile.
    return XlsxExport::write(t, fileName, errorString);
}

} // namespace GridExporter
