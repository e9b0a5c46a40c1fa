/*
 * Gives an export table its rows and reads them back either as the grid's text or as numbers.
 * Every read goes through cell(), which calls the value function once. cellText answers both the
 * text and the number question from that one read, and the writers use it for each cell.
 * excelNumberFormat maps a column's display format to a spreadsheet number format.
 */
#include "exporttable.h"

#include "data/gridformat.h"

ExportTable ExportTable::fromRows(const QList<Column>& columns, const QList<QVariantList>& rows)
{
    ExportTable t;
    t.columns = columns;
    t.rowCount = rows.size();
    // The rows are copied once into shared storage, and every copy of the table shares them
    // through the lambda's captured pointer.
    auto data = std::make_shared<QList<QVariantList>>(rows);
    t.value = [data](qsizetype r, int c) -> QVariant {
        const QVariantList& row = data->at(r);
        // A row shorter than the column list reads as a null value for its missing columns.
        return c < row.size() ? row.at(c) : QVariant();
    };
    return t;
}

namespace {
QStringList etUpperTitles(const QList<ExportTable::Column>& columns)
{
    QStringList out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out << c.upperTitle;
    return out;
}
} // namespace

bool ExportTable::hasUpperTitles() const
{
    return GridTitles::anyUpper(etUpperTitles(columns));
}

QList<GridTitles::Span> ExportTable::titleSpans() const
{
    return GridTitles::spans(etUpperTitles(columns));
}

QString ExportTable::displayText(qsizetype row, int column) const
{
    return GridFormat::displayText(cell(row, column), columns.at(column).displayFormat);
}

bool ExportTable::numberValue(qsizetype row, int column, double* out) const
{
    const QVariant v = cell(row, column);
    // A null cell is never a number, whatever the column's format.
    if (v.isNull())
        return false;
    return GridFormat::isNumber(v, !columns.at(column).displayFormat.isEmpty(), out);
}

QString ExportTable::cellText(qsizetype row, int column, bool* isNumber, double* number, bool skipNumberText) const
{
    const QVariant v = cell(row, column);
    const QString& fmt = columns.at(column).displayFormat;
    double d = 0;
    // d stays 0 when the cell is not a number, so *number is then 0.
    const bool num = !v.isNull() && GridFormat::isNumber(v, !fmt.isEmpty(), &d);
    if (isNumber)
        *isNumber = num;
    if (number)
        *number = d;
    if (num)
        return skipNumberText ? QString() : GridFormat::formatNumber(d, fmt);
    return GridFormat::displayText(v, fmt);
}

QString ExportTable::excelNumberFormat(const QString& displayFormat)
{
    const QString f = displayFormat.trimmed();
    // A format with sections (';') falls back to the general format.
    if (f.isEmpty() || f.contains(QLatin1Char(';')))
        return QString();
    const int dot = int(f.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? f : f.left(dot);
    const QString decPart = dot < 0 ? QString() : f.mid(dot + 1);
    // Any character other than 0, #, comma or dot also falls back to general.
    for (QChar ch : f) {
        if (ch != QLatin1Char('0') && ch != QLatin1Char('#') && ch != QLatin1Char(',') && ch != QLatin1Char('.'))
            return QString();
    }
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = int(decPart.size());
    // "0.##" would show "12." for a whole number; the general format shows "12".
    if (minDec == 0 && maxDec > 0)
        return QString();
    // The integer part reduces to "0" or "#,##0", so "000" gives "0" and ",0.00" gives "#,##0.00".
    // The decimals are kept as written, so "0.0#" stays "0.0#".
    QString out = intPart.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (maxDec > 0)
        out += QLatin1Char('.') + decPart;
    return out;
}
