#pragma once

#include "app/servicecontext.h"
#include "documents/document.h"
#include "importmapping.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// What one target type imports: its table, its sample workbook beside the
// program and the main window action that opens it (0 for document lines).
struct ImportTarget
{
    int type;
    QString table;
    QString sampleFile;
    int actionCode;

    bool isDocumentLines() const { return type >= 10; }
    static const ImportTarget* find(int type);
};

// The data rows of one sheet: the first row that holds anything gives the
// column titles, the rows under it are the data.
struct ImportSheet
{
    QStringList columns;
    QList<QStringList> rows;
    int firstDataRow = 2; // sheet row number (from 1) of rows[0], for messages

    // Splits what the workbook reader gave. False with *error for a sheet with
    // nothing on it or with only its title row.
    static bool fromCells(const QList<QStringList>& cells, ImportSheet* out, QString* error);
    static QString emptySheetText() { return QStringLiteral("工作表是空的，没有可导入的数据！"); }
    static QString titleOnlyText() { return QStringLiteral("工作表只有标题行，没有可导入的数据！"); }
};

// Rows mapped onto the target's columns, as texts the operator may still
// correct; nothing of it is in the database.
struct ImportPreview
{
    QStringList fields; // target columns, in mapping order
    QStringList captions;
    QList<QStringList> rows;
    QList<int> sheetRows; // the sheet row each preview row came from

    int indexOf(const QString& field) const; // case-insensitive; -1 when absent
    QString text(int row, const QString& field) const;
    void removeRow(int row);
};

struct ImportRefusal
{
    int sheetRow;
    QString reason;
};

struct ImportOutcome
{
    ServiceResult result = ServiceResult::Failed;
    int imported = 0; // rows written (or that would be, on a dry run)
    QList<ImportRefusal> refusals; // every row that cannot be imported, with why
    bool cancelled = false;
    QString message; // the reason as one text for the operator

    bool done() const { return result == ServiceResult::Done; }
};

// How importMaster runs.
struct ImportOptions
{
    bool dryRun = false; // everything is checked and written, then rolled back
    // Called every few rows with the rows done and the total; false cancels.
    std::function<bool(int done, int total)> progress;
};

// Reading workbooks for the import and writing what they hold: suppliers,
// clients, goods with their opening stock, or document lines handed to an
// entry window. Decides the rights (the same answer for the window and the
// command line) and shows nothing itself.
class ImportService
{
public:
    // Called every few rows with the rows done and the total; false cancels.
    using Progress = std::function<bool(int done, int total)>;

    // The sheets of a workbook; false with *error (the reader's reason).
    static bool sheetNames(const QString& path, QStringList* sheets, QString* error);
    // One sheet of a workbook; false with *error.
    static bool readSheet(const QString& path, int sheet, ImportSheet* out, QString* error);

    enum class PreviewResult { Done, Failed, Cancelled };
    // Maps the sheet's rows. A row where no mapping applies is left out. A mapped
    // column the sheet lacks, or a cell its target column cannot take, stops it:
    // Failed with *badColumn the sheet column named. Reads no database, so it may
    // run on a worker of its own, where it reports progress and stops at a cancel.
    static PreviewResult buildPreview(const ImportSheet& sheet, const ImportMapping& mapping, ImportPreview* out,
        QString* badColumn, const Progress& progress = {});
    static QString previewFailText(const QString& excelColumn)
    {
        return QStringLiteral("字段“") + excelColumn + QStringLiteral("”出错，导入失败！");
    }

    // A cell's text as the value its target column stores: trimmed text (memo
    // as it stands), a number read strictly, a yyyy-MM-dd date; an empty cell
    // is NULL (the empty date for dates). False with *reason when it cannot be.
    static bool columnValue(
        const QString& table, const QString& field, const QString& text, QVariant* out, QString* reason = nullptr);

    using Options = ImportOptions;
    // Target types 0 (suppliers), 1 (clients) and 2 (goods with one opening
    // stock line each in openingDepot). All rows land in one transaction or none
    // does: any refused row (empty or repeated code, a code already stored, a
    // value the column cannot take) refuses the whole import and every such row
    // is named. Rows without code and name are skipped. On a worker it reports
    // its progress, and a cancel that comes before the commit leaves nothing
    // written (cancelled); once the commit has begun, it finishes.
    static ImportOutcome importMaster(const ServiceContext& ctx, int targetType, const ImportPreview& preview,
        const QString& openingDepot, const Options& options = Options());

    // Target types 10 to 31: lines for the document, each filled from the goods
    // master and priced and costed as a typed code would be; the sheet's
    // quantity, unit price and memo are then applied with the line rules. For
    // stocktaking the book quantity is the stock on hand in the document's
    // depot, and the sheet gives either the counted quantity or the difference.
    // Any row that cannot be made into a line refuses all of them. On a worker
    // it reports its progress and stops at a cancel (cancelled, no lines).
    static ImportOutcome documentLines(
        const ServiceContext& ctx, const Document& doc, const ImportPreview& preview, QList<DocumentLine>* lines);

    // The depots offered for the opening stock: those of the session.
    static bool openingDepots(const ServiceContext& ctx, QStringList* depots);

    static QString successText() { return QStringLiteral("导入非常成功，请检查资料表核对！"); }
    static QString failText() { return QStringLiteral("导入失败，请联系管理人员....."); }
    static QString refusedHeadText() { return QStringLiteral("以下行不能导入，本次没有导入任何数据："); }
    static QString nothingText() { return QStringLiteral("没有可导入的数据！"); }
    static QString cancelledText() { return QStringLiteral("导入已取消，没有导入任何数据。"); }
    // "第N行：reason"
    static QString refusalLine(const ImportRefusal& r);
};
