#include "reportresultdata.h"

#include "reports/reportresult.h"

ReportDataSet reportResultDataSet(const ReportResult& result)
{
    QStringList fields;
    fields.reserve(result.columns.size());
    for (const ReportColumn& c : result.columns)
        fields << c.field;
    ReportDataSet out(fields);
    for (int r = 0; r < result.rows.size(); ++r) {
        QVariantList row = result.rows.at(r);
        for (int c = 0; c < row.size(); ++c)
            if (result.isBlank(r, c))
                row[c] = QVariant();
        out.addRow(row);
    }
    return out;
}
