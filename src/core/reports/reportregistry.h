#pragma once

#include "reportcatalog.h"
#include "reportfilter.h"
#include "reportresult.h"

#include <QList>
#include <QString>

class Connection;
struct ServiceContext;
struct Session;
struct SysOptions;

// The report windows' rows of the ReportCatalog by grid key, and their builds, so
// the report windows and the command line run them alike: a filter in, the
// grid's columns and rows out.
class ReportRegistry
{
public:
    using Entry = ReportEntry;
    using Builder = ReportEntry::Builder;
    using RowShown = ReportEntry::RowShown;

    // The report windows (the statistics and analysis families).
    static const QList<Entry>& all();
    // The document query windows (306, 405, 505): they share the frame and run
    // like reports, but are listed apart.
    static const QList<Entry>& documentQueries();
    // The rows of both that have a builder.
    static QList<const Entry*> built();
    // nullptr for an unknown key or one not built yet (letter case ignored); both tables.
    static const Entry* find(const QString& key);
    static const Entry* findAction(int action);
    // The template the operator prints with: the "1" form for a price-suffixed
    // template when the session may not see prices.
    static QString templateFor(const Entry& entry, const Session& session);
    // Runs the builder of key and its result filter unless filter.all; false
    // with *error for an unknown key or a database error.
    static bool run(const QString& key, Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
    // The same for the context's operator, on its connection and options: what a
    // window runs.
    [[nodiscard]] static bool run(const ServiceContext& ctx, const Entry& entry, const ReportFilter& filter,
        ReportResult& out, QString* error = nullptr);
    // Keeps the rows rowShown accepts (all rows when it is nullptr).
    static void applyRowFilter(const Entry& entry, ReportResult& result);
    // What a window shows when a build failed: the fixed text of a failed read (or
    // of a failed operation, for the business summary) and the database's words.
    static QString openFailText(const QString& error);
    static QString execFailText(const QString& error);
};
