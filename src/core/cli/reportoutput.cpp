/*
 * Turns a ReportResult into CSV, a JSON array of objects, or name=value lines. outputCell is the
 * single place that decides a cell's text and whether it is a bare number. Each format then
 * applies only its own quoting or escaping, so every format gives the same value the same text.
 * Blank and NULL cells come back without text, and each format shows that in its own way.
 */
#include "reportoutput.h"

#include "cliapp.h"
#include "data/dates.h"

#include <QStringList>
#include <cmath>
#include <optional>

namespace {
struct OutputCell
{
    // Empty optional and empty text differ: JSON writes null for the first and "" for the second.
    std::optional<QString> text; // nullopt: blank or NULL
    bool number = false; // written bare in json
};

bool outputIsNumberKind(ReportColumn::Kind kind)
{
    return kind == ReportColumn::Quantity || kind == ReportColumn::Price || kind == ReportColumn::Amount
        || kind == ReportColumn::Number;
}

OutputCell outputCell(const ReportResult& r, int row, int column)
{
    // A cell the result marks blank is treated exactly like NULL.
    if (r.isBlank(row, column))
        return {};
    const QVariant v = r.rows[row].value(column);
    if (v.isNull() || !v.isValid())
        return {};
    const ReportColumn::Kind kind = r.columns[column].kind;
    if (outputIsNumberKind(kind)) {
        bool ok = false;
        // A number kind whose value converts is written through CliApp::number and marked bare for
        // JSON.
        const double d = v.toDouble(&ok);
        if (ok) {
            // NaN and infinity have no decimal form; they mean there is no figure.
            if (!std::isfinite(d))
                return {};
            return {CliApp::number(d), true};
        }
        // A number field that holds text: keep it as text rather than turn it into 0.
        return {v.toString(), false};
    }
    if (kind == ReportColumn::DocumentKind) {
        bool ok = false;
        // A document kind that converts to an int is written as its number, for example 3, bare in
        // JSON.
        const int k = v.toInt(&ok);
        if (ok)
            return {QString::number(k), true};
        return {v.toString(), false};
    }
    if (kind == ReportColumn::Date) {
        // The stored "no date" (and anything before 1901-08-14) is shown empty.
        if (Dates::isBlankValue(v))
            return {};
        // A value Dates::toDate cannot read falls back to its raw text.
        const QDate d = Dates::toDate(v);
        if (d.isValid())
            return {d.toString(QStringLiteral("yyyy-MM-dd")), false};
        return {v.toString(), false};
    }
    return {v.toString(), false};
}

QString outputCsvField(const QString& s)
{
    // A field is quoted only if it holds a comma, quote, CR or LF. Inner quotes are doubled, so
    // a"b becomes "a""b".
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : s)
        if (special.contains(c)) {
            quote = true;
            break;
        }
    if (!quote)
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString outputJsonString(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}
} // namespace

QString ReportOutput::csvField(const QString& text)
{
    return outputCsvField(text);
}

QString ReportOutput::csv(const ReportResult& result)
{
    // The header line is written even when there are no rows.
    static const QLatin1String crlf("\r\n");
    QString out;
    QStringList fields;
    for (const ReportColumn& c : result.columns)
        fields << outputCsvField(c.field);
    out += fields.join(QLatin1Char(',')) + crlf;
    for (int row = 0; row < result.rows.size(); ++row) {
        fields.clear();
        for (int col = 0; col < result.columns.size(); ++col)
            fields << outputCsvField(outputCell(result, row, col).text.value_or(QString()));
        out += fields.join(QLatin1Char(',')) + crlf;
    }
    return out;
}

QString ReportOutput::json(const ReportResult& result)
{
    // No rows gives "[]" at once, before any key is built.
    if (result.rows.isEmpty())
        return QStringLiteral("[]\n");
    QStringList keys;
    // Each key is escaped once, with its colon, and reused for every row.
    for (const ReportColumn& c : result.columns)
        keys << outputJsonString(c.field) + QLatin1Char(':');
    QString out = QStringLiteral("[\n");
    for (int row = 0; row < result.rows.size(); ++row) {
        out += QLatin1Char('{');
        for (int col = 0; col < result.columns.size(); ++col) {
            if (col > 0)
                out += QLatin1Char(',');
            out += keys[col];
            const OutputCell cell = outputCell(result, row, col);
            if (!cell.text)
                out += QLatin1String("null");
            else if (cell.number)
                out += *cell.text;
            else
                out += outputJsonString(*cell.text);
        }
        // Every object but the last is followed by a comma, so the array stays valid JSON.
        out += row + 1 < result.rows.size() ? QLatin1String("},\n") : QLatin1String("}\n");
    }
    out += QStringLiteral("]\n");
    return out;
}

QString ReportOutput::boxes(const ReportResult& result)
{
    QString out;
    for (int col = 0; col < result.columns.size(); ++col) {
        // Only the first row is read; with no rows every box is written with an empty value.
        const std::optional<QString> text
            = result.rows.isEmpty() ? std::optional<QString>() : outputCell(result, 0, col).text;
        // One line per box: a line break in a value would start a false one.
        QString value = text.value_or(QString());
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += result.columns.at(col).field + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return out;
}
