#pragma once

#include "reportfilter.h"
#include "reportresult.h"

#include <QList>
#include <QString>

class Connection;
struct Session;
struct SysOptions;

// The report builders by grid key, so the report windows and the command line
// run them alike: a filter in, the grid's columns and rows out.
class ReportRegistry
{
public:
    // False with *error on a database error.
    using Builder = bool (*)(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error);

    struct Entry
    {
        QString key; // grid key
        int action; // the main window's action
        QString caption; // window caption
        QString exportName; // default file name of an export
        Builder build;
    };

    static const QList<Entry>& all();
    // nullptr for an unknown key (letter case ignored).
    static const Entry* find(const QString& key);
    // Runs the builder of key; false with *error for an unknown key or a database error.
    static bool run(const QString& key, Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error = nullptr);
};
