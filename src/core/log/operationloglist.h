#pragma once

#include "operationlog.h"

// The log as a window lists it: the entries of OperationLog::browse without
// the documents' states, which can be large and are read one at a time with
// OperationLog::find when an entry is chosen. A year of a busy log then loads
// without carrying every kept document along.
namespace OperationLogList {
struct Row
{
    OperationLog::Entry entry; // before left empty
    bool hasBefore = false; // the entry kept a document's state
};

// Entries matching the filter, newest first, for an operator with the log's
// right (Forbidden, with the refusal in error, otherwise).
[[nodiscard]] ServiceResult browse(
    const ServiceContext& ctx, const OperationLog::Filter& filter, QList<Row>& out, QString* error = nullptr);
} // namespace OperationLogList
