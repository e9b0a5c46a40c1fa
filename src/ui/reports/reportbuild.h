#pragma once

#include "reports/reportregistry.h"

#include <functional>

class TaskRunner;

// Builds a report on the runner's worker while the window keeps turning; a
// second build replaces the first, whose result never arrives. done gets the
// rows, or ok false with the database's words (also when the worker's
// connection did not open); a cancelled build calls nothing. Returns what done
// returned, false when it was not called.
bool runReportBuild(TaskRunner& runner, const ReportRegistry::Entry& entry, const ReportFilter& filter,
    const std::function<bool(bool ok, ReportResult& result, const QString& error)>& done);
