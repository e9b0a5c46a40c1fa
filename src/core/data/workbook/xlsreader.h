#pragma once

#include "workbookreader.h"

#include "sheetcell.h"

// Excel 97-2003 workbooks (.xls) through FreeXL. Our own bounds-checked reader
// takes the workbook stream out of the compound file first and FreeXL reads it
// repacked into a plain one, in a child process with a memory limit where the
// system allows it, so a file that makes FreeXL crash, loop or swell only gives
// an error. Formula cells, which FreeXL leaves empty, get the results stored with
// them.
class XlsReader : public WorkbookReader
{
public:
    explicit XlsReader(const QString& fileName, const Progress& progress = {});

    QStringList sheetNames() const override { return m_sheets; }

protected:
    bool readCells(int sheet, QList<SheetCell>* cells) override;

private:
    QStringList m_sheets;
    QList<QList<SheetCell>> m_cells;
};
