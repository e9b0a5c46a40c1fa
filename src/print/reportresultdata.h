#pragma once

#include "reportdataset.h"

struct ReportResult;

// A report window's result as the report engine reads it: one column per grid
// column under its field name, the values the data set holds, and NULL for
// the cells the grid shows empty (balance and separator rows of a detail).
// A document kind column also gets its business label, under the field name
// followed by "Name" (F_type -> F_typeName), so templates print what the grid shows.
ReportDataSet reportResultDataSet(const ReportResult& result);
