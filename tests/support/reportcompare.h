#pragma once

#include "reports/reportresult.h"

#include <QString>
#include <QVariant>

// Comparing two report results cell by cell, for tests that hold a fast build
// against its reference.
namespace ReportCompare {

struct Options
{
    double tolerance = 0.002; // numbers: money is kept to four decimals at different steps
    bool captions = false; // columns must also carry the same captions
    bool kinds = false; // and the same kinds
};

bool sameValue(const QVariant& a, const QVariant& b, ReportColumn::Kind kind, double tolerance);
// A row's values joined by "|", NULL as "NULL".
QString rowText(const ReportResult& r, int row);
// Empty when both results hold the same columns, rows and marks; else the first difference.
QString diff(const ReportResult& got, const ReportResult& want, const Options& options = {});

} // namespace ReportCompare
