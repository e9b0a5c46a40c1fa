/*
 * Writes an ExportTable as an .xlsx workbook through libxlsxwriter in constant-memory mode, which
 * takes cells row by row in order. XlsxExport::write checks the sheet limits and builds one shared
 * format per distinct number format and alignment. It then writes the title row or rows (grouped
 * titles through xeTwoTitleRows) and the data rows, polling for cancel every 512 rows. The
 * workbook goes to fileName plus ".part" and replaces the target only after a clean close and a
 * last mayCommit check. Every failure or cancel after the workbook is created removes the part
 * file.
 */
#include "xlsxexport.h"

#include "app/backgroundtask.h"
#include "gridexporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <xlsxwriter.h>

namespace {
QString xeError(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// The upper titles merged over their groups and the titles without one merged over
// both rows. The workbook is written row by row (constant memory), so every cell of
// the first row goes in before any of the second; merging a title over both rows
// then only adds the blank cell below it, and the area.
lxw_error xeTwoTitleRows(lxw_workbook* wb, lxw_worksheet* ws, const ExportTable& t)
{
    // This is separate from write's title format because it also centres vertically, for the
    // titles merged over both rows.
    lxw_format* f = workbook_add_format(wb);
    format_set_bold(f);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    const QList<GridTitles::Span> spans = t.titleSpans();
    lxw_error err = LXW_NO_ERROR;
    // First pass: every cell of row 0, so row 0 is complete before anything touches row 1.
    for (const auto& span : spans) {
        const lxw_col_t first = lxw_col_t(span.first);
        if (span.upperTitle.isEmpty())
            err = worksheet_write_string(ws, 0, first, t.columns.at(span.first).title.toUtf8().constData(), f);
        else if (span.count > 1)
            err = worksheet_merge_range(
                ws, 0, first, 0, lxw_col_t(span.first + span.count - 1), span.upperTitle.toUtf8().constData(), f);
        else
            err = worksheet_write_string(ws, 0, first, span.upperTitle.toUtf8().constData(), f);
        if (err != LXW_NO_ERROR)
            return err;
    }
    // Second pass: each title without a group becomes a merge over rows 0 and 1 in its column.
    for (const auto& span : spans) {
        if (!span.upperTitle.isEmpty())
            continue;
        // Writes the first row's cell again, which the first row, once left, ignores.
        const lxw_col_t c = lxw_col_t(span.first);
        err = worksheet_merge_range(ws, 0, c, 1, c, t.columns.at(span.first).title.toUtf8().constData(), f);
        if (err != LXW_NO_ERROR)
            return err;
    }
    // Third pass: row 1 gets the titles of the grouped columns, from left to right.
    for (int c = 0; c < t.columns.size(); ++c) {
        if (t.columns.at(c).upperTitle.isEmpty())
            continue;
        err = worksheet_write_string(ws, 1, lxw_col_t(c), t.columns.at(c).title.toUtf8().constData(), f);
        if (err != LXW_NO_ERROR)
            return err;
    }
    return LXW_NO_ERROR;
}
} // namespace

bool XlsxExport::write(const ExportTable& t, const QString& fileName, QString* errorString)
{
    // Excel's sheet limits: 1,048,576 rows, title rows included, and 16,384 columns.
    constexpr qsizetype maxRows = 1048576;
    const bool twoTitleRows = t.hasUpperTitles();
    const int titleRows = twoTitleRows ? 2 : 1;
    if (t.rowCount + titleRows > maxRows || t.columns.size() > 16384) {
        if (errorString)
            *errorString = QStringLiteral("表格超出 Excel 工作表的大小");
        return false;
    }
    // Written beside the target first, so a failure leaves an earlier file intact.
    const QString partName = fileName + QStringLiteral(".part");
    const QByteArray partPath = QFile::encodeName(partName);
    // opt.tmpdir only points into tmpDir's bytes, so tmpDir has to stay alive for as long as the
    // workbook does. Constant-memory mode keeps its row data in temporary files there.
    QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opt {};
    opt.constant_memory = 1;
    opt.tmpdir = tmpDir.data();
    lxw_workbook* wb = workbook_new_opt(partPath.constData(), &opt);
    if (!wb) {
        if (errorString)
            *errorString = QStringLiteral("无法创建文件 %1").arg(fileName);
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);

    // One format for each distinct pair of number format and alignment, keyed like "#,##0.00|2".
    // Columns with the general format and default alignment keep nullptr, which is the library's
    // default format.
    QHash<QString, lxw_format*> formatOf;
    QList<lxw_format*> colFormat(t.columns.size(), nullptr);
    for (int c = 0; c < t.columns.size(); ++c) {
        const QString nf = ExportTable::excelNumberFormat(t.columns.at(c).displayFormat);
        const int a = t.columns.at(c).alignment;
        const QString key = nf + QLatin1Char('|') + QString::number(a);
        if (nf.isEmpty() && a < 0)
            continue;
        lxw_format* f = formatOf.value(key);
        if (!f) {
            f = workbook_add_format(wb);
            if (!nf.isEmpty())
                format_set_num_format(f, nf.toUtf8().constData());
            if (a == 0)
                format_set_align(f, LXW_ALIGN_LEFT);
            else if (a == 1)
                format_set_align(f, LXW_ALIGN_CENTER);
            else if (a == 2)
                format_set_align(f, LXW_ALIGN_RIGHT);
            formatOf.insert(key, f);
        }
        colFormat[c] = f;
    }
    // Every column gets width 14 and no column format; the formats are applied cell by cell.
    for (int c = 0; c < t.columns.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 14, nullptr);

    lxw_error err = LXW_NO_ERROR;
    if (twoTitleRows)
        err = xeTwoTitleRows(wb, ws, t);
    // Skipped when xeTwoTitleRows has already written the titles.
    for (int c = 0; c < t.columns.size() && err == LXW_NO_ERROR && !twoTitleRows; ++c)
        err = worksheet_write_string(ws, 0, lxw_col_t(c), t.columns.at(c).title.toUtf8().constData(), title);
    bool cancelled = false;
    for (qsizetype r = 0; r < t.rowCount && err == LXW_NO_ERROR; ++r) {
        // On a worker: progress now and then, and a cancel is heard.
        if (r % 512 == 0) {
            TaskControl::progress(r, t.rowCount);
            if ((cancelled = TaskControl::cancelRequested()))
                break;
        }
        // Data rows start below the one or two title rows.
        const lxw_row_t row = lxw_row_t(r + titleRows);
        for (int c = 0; c < t.columns.size(); ++c) {
            double d = 0;
            bool isNumber = false;
            // With skipNumberText set, a number goes in as a value and its text is never built.
            const QString s = t.cellText(r, c, &isNumber, &d, true);
            if (isNumber) {
                err = worksheet_write_number(ws, row, lxw_col_t(c), d, colFormat.at(c));
            } else {
                // Empty text writes no cell, leaving it blank. Longer text is cut to Excel's limit
                // of 32,767 characters per cell.
                if (!s.isEmpty())
                    err = worksheet_write_string(
                        ws, row, lxw_col_t(c), s.left(32767).toUtf8().constData(), colFormat.at(c));
            }
            if (err != LXW_NO_ERROR)
                break;
        }
    }
    // Closed in every case so the library finishes the part file and frees the workbook. A close
    // error counts only when nothing failed before it.
    const lxw_error closeErr = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closeErr;
    // A cancel that came after the last poll still stops the export here, through mayCommit.
    if (cancelled || (err == LXW_NO_ERROR && !TaskControl::mayCommit())) {
        QFile::remove(partName);
        if (errorString)
            *errorString = GridExporter::cancelledText();
        return false;
    }
    if (err != LXW_NO_ERROR) {
        QFile::remove(partName);
        if (errorString)
            *errorString = xeError(err);
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old one is removed first.
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(partName);
        if (errorString)
            *errorString = QStringLiteral("无法替换文件 %1").arg(fileName);
        return false;
    }
    if (!QFile::rename(partName, fileName)) {
        QFile::remove(partName);
        if (errorString)
            *errorString = QStringLiteral("无法写入文件 %1").arg(fileName);
        return false;
    }
    return true;
}
