#pragma once

#include <QString>

// One cell of a sheet that holds something, 0-based. Sheets are kept as lists of
// these until they are read, so a far-off cell costs one entry, not a padded table.
struct SheetCell
{
    qint32 row = 0;
    qint32 col = 0;
    QString text;
};
