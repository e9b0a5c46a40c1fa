/*
 * Runs ReportRegistry::run on the runner's worker, which fills a result, an error text and an ok
 * flag. These are held in shared pointers so they outlive this call. The finishing callback then
 * maps the task outcome onto done.
 */
#include "reportbuild.h"

#include "app/taskrunner.h"

#include <memory>

bool runReportBuild(TaskRunner& runner, const ReportRegistry::Entry& entry, const ReportFilter& filter,
    const std::function<bool(bool ok, ReportResult& result, const QString& error)>& done)
{
    const ReportRegistry::Entry* e = &entry;
    auto built = std::make_shared<ReportResult>();
    auto error = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    bool shown = false;
    runner.run(
        [e, filter, built, error, ok](
            TaskControl& control) { *ok = ReportRegistry::run(control.context(), *e, filter, *built, error.get()); },
        // Here, not after run() returns: a wait nested under another window's
        // must not hold this window's rows back.
        [&done, built, error, ok, &shown](const TaskOutcome& outcome) {
            // Cancelled returns before done is called, which leaves shown false.
            if (outcome.status == TaskOutcome::Cancelled)
                return;
            // A failed connection reports the runner's error text instead of the worker's.
            if (outcome.status == TaskOutcome::NoConnection)
                shown = done(false, *built, outcome.error);
            else
                shown = done(*ok, *built, *error);
        });
    return shown;
}
