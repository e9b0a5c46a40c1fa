#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct SheetCell;

// Reads the sheets of a workbook as text, for the import from Excel.
// Numbers come without spurious decimals, dates as yyyy-MM-dd whichever date
// system the file uses. A file that is not a workbook, is encrypted, is damaged
// or would unpack to more than the limits allow gives errorString() instead of
// data; a failed read leaves nothing half filled.
class WorkbookReader
{
public:
    // Called on the caller's thread with the percentage read so far, often enough
    // for a window to stay responsive; returning false cancels the reading.
    using Progress = std::function<bool(int percent)>;

    enum Status {
        Ok,
        NotWorkbook,
        Encrypted,
        Damaged,
        EmptyFile,
        Missing,
        TooLarge,
        Cancelled,
        NoSuchSheet,
        EmptySheet, // readTable: nothing in the sheet
        TitleOnly, // readTable: a title row and no data under it
    };

    // What one workbook may cost. Everything past them is refused as too large.
    struct Limits
    {
        qint64 entryBytes = qint64(256) << 20; // one unpacked part of an .xlsx
        qint64 totalBytes = qint64(512) << 20; // all parts read for one open or one sheet
        qint64 cells = 4'000'000; // a sheet's table, rows x columns, empty cells included
    };
    static Limits limits();
    // For tests and tools; applies to readers opened afterwards.
    static void setLimits(const Limits& limits);

    virtual ~WorkbookReader() = default;

    // The reader for the file, chosen by its content (not its name); nullptr with
    // *errorString (and *status) when the file cannot be read as a workbook or the
    // progress callback cancelled. The callback stays with the reader for readSheet.
    static std::unique_ptr<WorkbookReader> open(const QString& fileName, QString* errorString);
    static std::unique_ptr<WorkbookReader> open(
        const QString& fileName, QString* errorString, const Progress& progress, Status* status = nullptr);

    void setProgress(const Progress& progress) { m_progress = progress; }

    virtual QStringList sheetNames() const = 0;
    // Every row of the sheet from its first row, each cell as text; rows are padded
    // to the same number of cells. An empty sheet gives no rows. False with
    // errorString() on failure, with rows left empty.
    bool readSheet(int sheet, QList<QStringList>* rows);

    // The sheet as a table: the first row that holds anything gives the column
    // names, the rows under it the data. Fails with EmptySheet or TitleOnly (and
    // their texts) when there is no data row to import.
    bool readTable(int sheet, QStringList* columns, QList<QStringList>* rows);

    // The first row that holds anything, as column names.
    QStringList columnNames(int sheet);
    QString errorString() const { return m_error; }
    Status status() const { return m_status; }

    static QString notWorkbookText() { return QStringLiteral("文件不是 Excel 工作簿"); }
    static QString encryptedText() { return QStringLiteral("工作簿有密码保护，请先在 Excel 中取消密码后再导入"); }
    static QString damagedText() { return QStringLiteral("工作簿已损坏或不完整"); }
    static QString emptyFileText() { return QStringLiteral("文件是空的"); }
    static QString emptySheetText() { return QStringLiteral("工作表中没有数据！"); }
    static QString titleOnlyText() { return QStringLiteral("工作表中只有标题行，没有数据！"); }
    static QString cancelledText() { return QStringLiteral("已取消读取工作簿"); }
    static QString workbookTooLargeText() { return QStringLiteral("工作簿的内容过大，无法导入"); }
    static QString sheetTooLargeText(qint64 rows, qint64 columns)
    {
        return QStringLiteral("工作表的数据区域过大（%1 行 × %2 列），请删除多余的行列后再导入").arg(rows).arg(columns);
    }

    // A spreadsheet serial day number as yyyy-MM-dd (with the time when it has one),
    // or only the time.
    static QString dateText(double serial, bool date1904, bool timeOnly = false);
    // Whether a number format shows dates (1), times (2) or numbers (0): built-in
    // ids, or the format code of a custom one.
    static int numberFormatKind(int id, const QString& code);

protected:
    // The sheet's cells that hold anything, in any order; false with fail() called.
    virtual bool readCells(int sheet, QList<SheetCell>* cells) = 0;

    bool fail(Status status, const QString& text);
    // Reports progress; false (and the Cancelled failure) when the caller cancels.
    bool reportProgress(int percent);

    QString m_error;
    Status m_status = Ok;
    Progress m_progress;

private:
    int m_lastPercent = -1;
    qint64 m_lastReportMs = 0;
};
