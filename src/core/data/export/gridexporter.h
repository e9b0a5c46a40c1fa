#pragma once

#include "exporttable.h"

#include <QString>

// Writes an export table to a file in one of the export formats.
namespace GridExporter {

// The file types of the save dialog, in its filter order.
enum FileType { Xls = 1, Txt = 2, Htm = 3, Rtf = 4, Csv = 5, Xlsx = 6 };

// The last row an Excel 97 worksheet can hold, headers included.
inline constexpr qsizetype XlsMaxRows = 65536;

// "xls", "txt", "htm", "rtf", "csv", "xlsx"; empty for an unknown type.
QString extension(int fileType);
// The save dialog's filter entries, one per file type in order.
QStringList filters();
// The type whose filter entry this is (1..6), 0 when none.
int typeOfFilter(const QString& filter);
// Appends "." + extension unless the name already ends in it (any letter case,
// dot or not, as users type it).
QString withExtension(const QString& fileName, int fileType);

// What errorString says when a worker's export was cancelled: nothing was written.
inline QString cancelledText()
{
    return QStringLiteral("已取消");
}

// Writes the table; false with errorString set when the file cannot be written
// or the worker writing it was cancelled (the file is then left as it was).
// A table with more rows than an .xls sheet holds fails for Xls with a message
// that says to use .xlsx.
bool write(const ExportTable& table, const QString& fileName, int fileType, QString* errorString);

// A spreadsheet opening a csv, txt or htm file reads a cell that begins with '=', '+',
// '-' or '@' as a formula, and some strip a leading tab or carriage return first, so
// such a text could run (=HYPERLINK, DDE). The leading apostrophe makes the reader
// show the text as it is. Only for text: numbers are written as numbers.
bool startsLikeFormula(const QString& text);
// The text with an apostrophe before it when it starts like a formula, else unchanged.
QString inertText(const QString& text);

bool writeTxt(const ExportTable& table, const QString& fileName, QString* errorString);
bool writeCsv(const ExportTable& table, const QString& fileName, QString* errorString);
bool writeHtm(const ExportTable& table, const QString& fileName, QString* errorString);
bool writeRtf(const ExportTable& table, const QString& fileName, QString* errorString);
bool writeXls(const ExportTable& table, const QString& fileName, QString* errorString);
bool writeXlsx(const ExportTable& table, const QString& fileName, QString* errorString);

} // namespace GridExporter
