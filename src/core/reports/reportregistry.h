#pragma once

#include "reportfilter.h"
#include "reportresult.h"

#include <QList>
#include <QString>

class Connection;
struct Session;
struct SysOptions;

// The report windows' frame parameters, and their builders by grid key, so the
// report windows and the command line run them alike: a filter in, the grid's
// columns and rows out. Every window of the frame has its row, built or not;
// a row without a builder is a window still to come.
class ReportRegistry
{
public:
    // False with *error on a database error.
    using Builder = bool (*)(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error);
    // The window's own result filter, applied on the client while its tick box
    // is cleared: false hides the row. nullptr when the box changes the build.
    using RowShown = bool (*)(const ReportResult& result, int row);

    struct Entry
    {
        int action; // the main window's action
        QString caption; // window caption
        QString className; // window class, the window's objectName
        QString key; // grid key; empty for a window without a grid
        QString exportName; // default file name of an export; empty: no export
        QString templateName; // print and design template
        bool priceSuffix; // "1" is appended to the template without the price right
        bool formatTwo; // the print button drops down 打印格式一 / 打印格式二
        bool formatTwoHeader; // format two prints the date-range text in the page header
        Builder build; // nullptr: not built yet
        RowShown rowShown;
    };

    // The report windows of the frame.
    static const QList<Entry>& all();
    // The document query windows (306, 405, 505): they share the frame and run
    // like reports, but are no report windows of their own table.
    static const QList<Entry>& documentQueries();
    // The rows of both tables that have a builder.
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
    // Keeps the rows rowShown accepts (all rows when it is nullptr).
    static void applyRowFilter(const Entry& entry, ReportResult& result);
};
