#pragma once

#include "workbookreader.h"

#include "sheetcell.h"

#include <QHash>

struct zip;
class QXmlStreamReader;

// Excel 2007 workbooks (.xlsx) through libzip and QXmlStreamReader: shared and
// inline strings, numbers, booleans, and dates recognised by their number format.
// Parts are parsed as they unpack, never whole in memory, and what unpacks is
// counted against the limits so a zip bomb stops early.
class XlsxReader : public WorkbookReader
{
public:
    explicit XlsxReader(const QString& fileName, const Progress& progress = {});
    ~XlsxReader() override;

    QStringList sheetNames() const override { return m_sheets; }

protected:
    bool readCells(int sheet, QList<SheetCell>* cells) override;

private:
    // Parses one part with handle; false with the failure set. A missing part that
    // is not required parses as empty.
    bool parsePart(
        const QString& name, bool required, bool reportsProgress, const std::function<bool(QXmlStreamReader&)>& handle);
    bool readWorkbook();
    bool readSharedStrings();
    bool readStyles();

    zip* m_zip = nullptr;
    qint64 m_budget = 0; // bytes that may still unpack in this open or sheet read
    QStringList m_sheets;
    QStringList m_sheetPaths;
    QStringList m_shared;
    QList<int> m_xfKind; // per cell style: 0 general, 1 date, 2 time
    bool m_date1904 = false;
};
