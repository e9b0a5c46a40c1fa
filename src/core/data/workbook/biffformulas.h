#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// The results Excel stored with the formula cells of a BIFF8 workbook stream.
// FreeXL gives formula cells no value; these cached results fill them in.
namespace BiffFormulas {

struct Sheet
{
    QString name;
    QHash<QPair<int, int>, QString> cells; // (row, column) -> result as text
};

// Per worksheet in workbook order. Numbers without spurious decimals, dates as
// yyyy-MM-dd by the cell's number format and the workbook's date system. *ok is
// false when a formula record lies outside a sheet (65,536 rows x 256 columns).
QList<Sheet> read(const QByteArray& workbookStream, bool* ok = nullptr);

// Whether the workbook globals hold a FILEPASS record: the sheets are encrypted.
bool hasPassword(const QByteArray& workbookStream);

} // namespace BiffFormulas
