#pragma once

#include "reports/reportresult.h"

#include <QString>

// A report result as a script reads it: the result's columns in their order,
// headed by their field names, one record per row. Numbers are plain decimals,
// dates yyyy-MM-dd, a document kind its number; what the window shows blank
// (and NULL) is an empty field in csv and null in json.
namespace ReportOutput {
// RFC 4180: CRLF line ends, a field quoted when it holds a comma, a quote, CR or
// LF, quotes inside doubled. The header line is always there.
QString csv(const ReportResult& result);
// One field of such a line.
QString csvField(const QString& text);
// An array of objects, keys in column order, one object a line.
QString json(const ReportResult& result);
// A window of boxes without a grid (the first row holds them): one name=value
// line per box, in column order, named by the field.
QString boxes(const ReportResult& result);
} // namespace ReportOutput
