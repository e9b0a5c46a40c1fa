#pragma once

#include "reportfilter.h"
#include "reportresult.h"
#include "statisticswindow.h"

class Connection;
struct Session;
struct SysOptions;

// The statistics windows of the document families (actions 601 to 616): one
// builder per pattern, driven by the window's StatisticsWindow row.
//
// Every build is one select over the document lines joined to their headers.
// Box texts are trimmed and bound; a quote or a wildcard in one matches itself, a
// category means the category and everything below it. Dates limit the header's
// document date, the last day whole.
//
// - Paired summaries: per grouping value and good (with its descriptive columns
//   as the lines carry them), the quantity and amount of the main kind, of the
//   counter kind, both unsigned, and the net; red when the net quantity, rounded,
//   is zero or below. Order: goods code, then the other columns.
// - Single summaries: production and transfers signed by the stock direction with
//   the quantity-weighted average price; stocktaking per depot, source number,
//   employee, good and price with the book, counted and difference quantities
//   (red when the difference, rounded, is below zero).
// - Details: one row per line, signed as the family's row says; red when the
//   quantity, rounded, is below zero. Order: document code, line.
// - Assembly summary: the product lines (page 0, assembled goods positive) or the
//   component lines (page 1, consumed components negative) per good and price.
//   A box of the other page keeps the documents that have a matching line on the
//   other side. Assembly detail: the component lines of chaixiezuzhuang beside
//   their product line; dismantlings red.
class StatisticsReports
{
public:
    // The grid's columns for the filter's grouping or page.
    static QList<ReportColumn> columns(
        const StatisticsWindow& window, const ReportFilter& filter, const Session& session);
    // False with *error on a database error; out then holds no rows.
    static bool build(const StatisticsWindow& window, Connection& connection, const Session& session,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);

    // The builder of one window, in the registry's form.
    template <int Action>
    static bool buildWindow(Connection& connection, const Session& session, const SysOptions&,
        const ReportFilter& filter, ReportResult& out, QString* error)
    {
        const StatisticsWindow* window = StatisticsWindow::find(Action);
        if (!window) {
            out = ReportResult();
            if (error)
                *error = QStringLiteral("no statistics window %1").arg(Action);
            return false;
        }
        return build(*window, connection, session, filter, out, error);
    }
};
