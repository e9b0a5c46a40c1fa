/*
 * Restores a deleted document from an operation-log entry. An administrator check comes first,
 * then the entry is loaded and accepted only if it records a deletion. Its stored snapshot is
 * parsed, and every goods code is checked against t_goods. The parsed document is reset to a new,
 * unaudited one and handed to DocumentStore::save, whose result becomes the ServiceResult. message
 * carries either the refusal or a note that the code changed.
 */
#include "documentrestore.h"
#include "app/rights.h"

#include "app/session.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "documentsnapshot.h"
#include "operationlog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Stores text in message when the caller gave one and returns result, which is Refused unless
// stated, so each refusal below is a single return.
ServiceResult drRefuse(QString* message, const QString& text, ServiceResult result = ServiceResult::Refused)
{
    if (message)
        *message = text;
    return result;
}

// The goods codes of the document that the goods master no longer holds.
bool drMissingGoods(const ServiceContext& ctx, const Document& doc, QStringList& missing, QString* error)
{
    // Codes are collected without duplicates, the product line's code included. For example, lines
    // A, A, B with product A give two queries, for A and B.
    QStringList codes;
    for (const DocumentLine& l : doc.lines)
        if (!l.isEmpty() && !codes.contains(l.goodCode))
            codes << l.goodCode;
    if (doc.product && !doc.product->isEmpty() && !codes.contains(doc.product->goodCode))
        codes << doc.product->goodCode;
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    for (const QString& code : codes) {
        // A failed query or an empty result ends the check with the database error; missing then
        // holds only the codes checked so far.
        if (!Sql::exec(q, QStringLiteral("select count(*) from t_goods where F_Code = :code"),
                {{QStringLiteral("code"), code}})
            || !q.next()) {
            if (error)
                *error = Connection::errorText(q.lastError());
            return false;
        }
        if (q.value(0).toLongLong() == 0)
            missing << code;
        // Releases the result set so the same query object can be executed again for the next
        // code.
        q.finish();
    }
    return true;
}
} // namespace

QString DocumentRestore::notDeletionText()
{
    return QStringLiteral("只有删除单据的记录才能恢复单据！");
}

QString DocumentRestore::missingGoodsText(const QStringList& codes)
{
    QStringList quoted;
    for (const QString& c : codes)
        quoted << QStringLiteral("“%1”").arg(c);
    return QStringLiteral("单据中的货品%1已不存在，不能恢复！请先恢复这些货品资料。")
        .arg(quoted.join(QStringLiteral("、")));
}

QString DocumentRestore::newCodeText(const QString& oldCode, const QString& code)
{
    return QStringLiteral("单号“%1”已被使用，单据已恢复为新单号“%2”。").arg(oldCode, code);
}

ServiceResult DocumentRestore::restore(const ServiceContext& ctx, qint64 entryId, Outcome* outcome, QString* message)
{
    // The administrator check comes before any lookup, and the refusal is logged through Rights.
    if (!ctx.who().isAdmin()) {
        const QString text = QStringLiteral("只有系统管理员才能恢复单据！");
        Rights::logRefusal(ctx, text);
        return drRefuse(message, text, ServiceResult::Forbidden);
    }
    OperationLog::Entry entry;
    QString error;
    if (!OperationLog::find(ctx, entryId, entry, &error))
        return drRefuse(message, error);
    // Only deletion entries qualify, even though other kinds of entry may also carry a stored
    // state.
    if (entry.kind != QLatin1String("document-delete"))
        return drRefuse(message, notDeletionText());
    Document doc;
    // The parse error in error is replaced by a fixed refusal.
    if (!DocumentSnapshot::fromText(entry.before, doc, &error))
        return drRefuse(message, QStringLiteral("该记录保存的单据内容已损坏，不能恢复！"));
    QStringList missing;
    // A database failure while checking the goods is Failed; goods that are missing are only
    // Refused.
    if (!drMissingGoods(ctx, doc, missing, &error))
        return drRefuse(message, error, ServiceResult::Failed);
    if (!missing.isEmpty())
        return drRefuse(message, missingGoodsText(missing));

    // A new document with the old lines: unaudited, made by whoever restores it.
    const QString oldCode = doc.code;
    // The header's, each line's and the product line's stored ids are cleared, and the audit state
    // is reset, so nothing refers to the deleted rows.
    doc.id = 0;
    doc.checked = false;
    doc.auditer.clear();
    for (DocumentLine& l : doc.lines)
        l.id = 0;
    if (doc.product)
        doc.product->id = 0;
    DocumentStore store(ctx);
    DocumentStore::SaveOptions options;
    options.operName = ctx.who().operName;
    options.logKind = QStringLiteral("document-restore");
    options.logVerb = QStringLiteral("恢复");
    // Done continues, Forbidden and Failed pass through, and any other result of the save becomes
    // Refused. Each case carries the store's errorString.
    switch (store.save(doc, options)) {
    case DocumentStore::Done:
        break;
    case DocumentStore::Forbidden:
        return drRefuse(message, store.errorString(), ServiceResult::Forbidden);
    case DocumentStore::Failed:
        return drRefuse(message, store.errorString(), ServiceResult::Failed);
    default:
        return drRefuse(message, store.errorString());
    }
    // outcome is filled only after a successful save. doc.code is read after the save, so it holds
    // whatever code the save settled on.
    if (outcome) {
        outcome->code = doc.code;
        outcome->oldCode = oldCode;
    }
    // A success under the old code leaves message empty; if the save changed the code, message
    // names both codes.
    if (message)
        *message = doc.code == oldCode ? QString() : newCodeText(oldCode, doc.code);
    return ServiceResult::Done;
}
