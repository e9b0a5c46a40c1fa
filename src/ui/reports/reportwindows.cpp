/*
 * Registers a window factory for each catalog row that has a builder, choosing the kind of window
 * by the row's display.
 */
#include "reportwindows.h"

#include "app/windowregistry.h"
#include "frmjingyingtotaltj.h"
#include "reportframe.h"
#include "reports/reportcatalog.h"

void ReportWindows::registerAll()
{
    for (const ReportEntry& e : ReportCatalog::all()) {
        if (!e.build)
            continue;
        // Captured by value, so each factory keeps its own row's action when it runs later.
        const int action = e.action;
        if (e.display == ReportEntry::Display::Boxes)
            WindowRegistry::registerWindow(action, e.className, [] { return new TfrmJingYingTotalTJ; });
        else
            WindowRegistry::registerWindow(action, e.className, [action] { return new TFrmReportFrame(action); });
    }
}
