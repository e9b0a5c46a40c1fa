/*
 * Builds the report engine's data set in two passes: first the field list, then each row. Cells
 * the grid shows blank become NULL, and one label value is appended per document kind column, in
 * the same order as the extra fields.
 */
#include "reportresultdata.h"

#include "reports/reportresult.h"

ReportDataSet reportResultDataSet(const ReportResult& result)
{
    QStringList fields;
    QList<int> kindColumns;
    for (int c = 0; c < result.columns.size(); ++c) {
        fields << result.columns.at(c).field;
        if (result.columns.at(c).kind == ReportColumn::DocumentKind)
            kindColumns << c;
    }
    // The label fields go after every grid column, so the grid columns keep their indices and
    // row.at(c) below still reads the kind code.
    for (int c : kindColumns)
        fields << result.columns.at(c).field + QStringLiteral("Name");
    ReportDataSet out(fields);
    for (int r = 0; r < result.rows.size(); ++r) {
        QVariantList row = result.rows.at(r);
        for (int c = 0; c < row.size(); ++c)
            if (result.isBlank(r, c))
                row[c] = QVariant();
        for (int c : kindColumns)
            row << (row.at(c).isNull() ? QString() : ReportResult::kindLabel(row.at(c).toInt()));
        out.addRow(row);
    }
    return out;
}
