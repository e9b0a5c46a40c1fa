/*
 * Exposes the catalog to callers that work by report key. It splits the rows into report windows
 * and document queries, each cached once. built, find and run consider only rows that have a
 * builder. Report windows are searched before document queries, keys match case-insensitively
 * after trimming, and run builds a result then applies the window's client-side row filter when
 * filter.all is false.
 */
#include "reportregistry.h"

#include "app/servicecontext.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "reportsql.h"

namespace {
QList<ReportEntry> registryRows(bool documentQueries)
{
    QList<ReportEntry> out;
    // Rows are copied, so these cached lists hold their own ReportEntry values rather than
    // pointers into the catalog.
    for (const ReportEntry& e : ReportCatalog::all())
        if ((e.family == ReportEntry::Family::DocumentQuery) == documentQueries)
            out << e;
    return out;
}

QString registryFailText(const QString& fixed, const QString& error)
{
    // An empty error yields just the fixed text; otherwise the error follows on a new line.
    return error.isEmpty() ? fixed : fixed + QStringLiteral("\n") + error;
}
} // namespace

const QList<ReportRegistry::Entry>& ReportRegistry::all()
{
    static const QList<Entry> entries = registryRows(false);
    return entries;
}

const QList<ReportRegistry::Entry>& ReportRegistry::documentQueries()
{
    static const QList<Entry> entries = registryRows(true);
    return entries;
}

QList<const ReportRegistry::Entry*> ReportRegistry::built()
{
    // The report windows first, then the document queries.
    QList<const Entry*> out;
    // Two passes put every report window ahead of every document query. Since find returns the
    // first match, a key shared by both resolves to the report window.
    for (const bool queries : {false, true})
        for (const Entry& e : ReportCatalog::all())
            if (e.build && (e.family == ReportEntry::Family::DocumentQuery) == queries)
                out << &e;
    return out;
}

const ReportRegistry::Entry* ReportRegistry::find(const QString& key)
{
    // Surrounding spaces are ignored and case does not matter: " LiRunTotalTJ " finds
    // liruntotaltj. A blank key never matches.
    const QString k = key.trimmed();
    if (k.isEmpty())
        return nullptr;
    for (const Entry* e : built())
        if (e->key.compare(k, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

const ReportRegistry::Entry* ReportRegistry::findAction(int action)
{
    return ReportCatalog::find(action);
}

QString ReportRegistry::templateFor(const Entry& entry, const Session& session)
{
    return entry.priceSuffix ? entry.templateName + session.templateSuffix() : entry.templateName;
}

bool ReportRegistry::run(const QString& key, Connection& connection, const Session& session, const SysOptions& options,
    const ReportFilter& filter, ReportResult& out, QString* error)
{
    const Entry* e = find(key);
    if (!e) {
        out = ReportResult();
        if (error)
            *error = QStringLiteral("unknown report: %1").arg(key);
        return false;
    }
    // On builder failure, the row filter is skipped and out is left as the builder left it.
    if (!e->build(connection, session, options, filter, out, error))
        return false;
    if (!filter.all)
        applyRowFilter(*e, out);
    return true;
}

bool ReportRegistry::run(
    const ServiceContext& ctx, const Entry& entry, const ReportFilter& filter, ReportResult& out, QString* error)
{
    if (!entry.build) {
        out = ReportResult();
        if (error)
            *error = QStringLiteral("unknown report: %1").arg(entry.key);
        return false;
    }
    // Same flow as the key-based overload, with the connection, session and options taken from the
    // service context.
    if (!entry.build(ctx.data().connection(), ctx.who(), ctx.opts(), filter, out, error))
        return false;
    if (!filter.all)
        applyRowFilter(entry, out);
    return true;
}

QString ReportRegistry::openFailText(const QString& error)
{
    return registryFailText(DataModule::openFailText(), error);
}

QString ReportRegistry::execFailText(const QString& error)
{
    return registryFailText(DataModule::execFailText(), error);
}

void ReportRegistry::applyRowFilter(const Entry& entry, ReportResult& result)
{
    if (!entry.rowShown)
        return;
    // Builders mostly leave out such rows already: then nothing is copied.
    int first = 0;
    // Finds the first row to hide. Rows before it are known to be kept, and row first is known to
    // be dropped, so neither is tested again below.
    while (first < result.rows.size() && entry.rowShown(result, first))
        ++first;
    if (first == result.rows.size())
        return;
    ReportResult kept = result;
    kept.rows.clear();
    kept.marks.clear();
    for (int i = 0; i < result.rows.size(); ++i) {
        // With five rows hidden at 2 and 4, first is 2 and rows 0, 1 and 3 are kept.
        if (i < first || (i > first && entry.rowShown(result, i))) {
            kept.rows << result.rows.at(i);
            // value with a default means a result whose marks list is shorter than its rows gives
            // the kept row a Plain mark.
            kept.marks << result.marks.value(i, ReportResult::Plain);
        }
    }
    result = std::move(kept);
}
