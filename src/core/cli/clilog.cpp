/*
 * Serves "log" and "log restore ID". Plain "log" reads option and value pairs into an
 * OperationLog::Filter, has OperationLog::browse fetch the matching entries for the logged-in
 * operator, and prints them as CSV by default or as an indented JSON array. "log restore" hands an
 * entry id to DocumentRestore and prints the code of the document brought back. Failed browse or
 * restore results give status 3; the other refusals give 2.
 */
#include "cliapp.h"
#include "data/dates.h"
#include "log/documentrestore.h"
#include "log/operationlog.h"
#include "reportoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The operation log for administrators' scripts: the entries, and a deleted
// document brought back from one.

namespace {
// The kind keys, comma-separated, for the unknown-kind message.
QString logCliKinds()
{
    QStringList keys;
    for (const OperationLog::KindInfo& k : OperationLog::kinds())
        keys << QString::fromLatin1(k.key);
    return keys.join(QStringLiteral(", "));
}

QJsonObject logCliJson(const OperationLog::Entry& e)
{
    QJsonObject o {{QStringLiteral("id"), e.id}, {QStringLiteral("time"), Dates::formatDateTime(e.time)},
        {QStringLiteral("operator"), e.operCode}, {QStringLiteral("name"), e.operName},
        {QStringLiteral("workstation"), e.workstation}, {QStringLiteral("kind"), e.kind},
        {QStringLiteral("object"), e.object}, {QStringLiteral("summary"), e.summary}};
    if (!e.before.isEmpty()) {
        // The state as "show" printed it; text that no longer reads stays text.
        const QJsonDocument before = QJsonDocument::fromJson(e.before.toUtf8());
        // A "before" that parses as a JSON object is nested as an object; anything else, an array
        // or broken text, stays a plain string.
        o.insert(QStringLiteral("before"), before.isObject() ? QJsonValue(before.object()) : QJsonValue(e.before));
    }
    return o;
}
} // namespace

int CliApp::cmdLog(const QStringList& a)
{
    // "restore" is recognised only as the first argument.
    if (!a.isEmpty() && a[0] == QLatin1String("restore"))
        return cmdLogRestore(a.mid(1));
    OperationLog::Filter filter;
    bool json = false;
    // Every option takes a value, so arguments are read in pairs and an odd count is a usage
    // error.
    for (int i = 0; i < a.size(); ++i) {
        const QString& key = a[i];
        if (i + 1 >= a.size())
            return fail(Usage, usage());
        const QString value = a[++i];
        if (key == QLatin1String("--from") || key == QLatin1String("--to")) {
            const QDate d = Dates::parseDate(value);
            if (!d.isValid())
                return fail(Usage, QStringLiteral("not a date (yyyy-MM-dd): %1").arg(value));
            (key == QLatin1String("--from") ? filter.from : filter.to) = d;
        } else if (key == QLatin1String("--operator")) {
            filter.operCode = value;
        } else if (key == QLatin1String("--kind")) {
            // captionOf hands an unknown key back unchanged, so equality means the kind is not one
            // the log knows.
            if (OperationLog::captionOf(value) == value)
                return fail(Usage, QStringLiteral("unknown kind: %1 (one of %2)").arg(value, logCliKinds()));
            filter.kind = value;
        } else if (key == QLatin1String("--code")) {
            filter.object = value;
        } else if (key == QLatin1String("--format")
            && (value == QLatin1String("csv") || value == QLatin1String("json"))) {
            json = value == QLatin1String("json");
        } else {
            // Also reached by --format with a value other than csv or json.
            return fail(Usage, usage());
        }
    }
    QList<OperationLog::Entry> entries;
    QString error;
    switch (OperationLog::browse(m_ctx, filter, entries, &error)) {
    case ServiceResult::Done:
        break;
    case ServiceResult::Failed:
        return fail(DbError, error);
    // Forbidden and Refused alike exit 2 with the service's text.
    default:
        return fail(Refused, error);
    }
    if (json) {
        QJsonArray list;
        for (const OperationLog::Entry& e : entries)
            list.append(logCliJson(e));
        // No endl follows the JSON, hence the explicit flush.
        m_out << QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
        m_out.flush();
        return Ok;
    }
    // CRLF line ends and csvField quoting on every field; times use the same format as the JSON.
    m_out << "id,time,operator,name,workstation,kind,object,summary\r\n";
    for (const OperationLog::Entry& e : entries) {
        QStringList fields {QString::number(e.id), Dates::formatDateTime(e.time), e.operCode, e.operName, e.workstation,
            e.kind, e.object, e.summary};
        for (QString& f : fields)
            f = ReportOutput::csvField(f);
        m_out << fields.join(QLatin1Char(',')) << "\r\n";
    }
    m_out.flush();
    return Ok;
}

int CliApp::cmdLogRestore(const QStringList& a)
{
    bool ok = false;
    // Exactly one argument, a positive whole number: "abc", "0" and "-3" are all usage errors.
    const qint64 id = a.size() == 1 ? a[0].toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        return fail(Usage, usage());
    DocumentRestore::Outcome outcome;
    QString message;
    switch (DocumentRestore::restore(m_ctx, id, &outcome, &message)) {
    case ServiceResult::Done:
        // Any note goes to err, so out carries only the restored code.
        if (!message.isEmpty())
            m_err << message << Qt::endl;
        m_out << outcome.code << Qt::endl;
        return Ok;
    case ServiceResult::Failed:
        return fail(DbError, message);
    default:
        return fail(Refused, message);
    }
}
