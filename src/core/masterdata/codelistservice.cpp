/*
 * Reads and writes the named lists of t_code, one list per F_type kind, and names the options
 * window's tabs. Every write shares one Transaction with an OperationLog record from codeListLog,
 * so an entry change and its log are stored together. saveList compares the edited list with the
 * one load returned to work out inserts, updates and deletes. remove and add each change one entry
 * at once, and the read helpers feed drop-downs and the symbol picker.
 */
#include "codelistservice.h"

#include "app/servicecontext.h"
#include "lookupservice.h"

#include "app/messenger.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "data/failuretext.h"
#include "data/transaction.h"
#include "likepattern.h"
#include "log/operationlog.h"

#include <QSqlError>
#include <QSqlQuery>

const QList<CodeListKind>& CodeListService::kinds()
{
    // The list is built at the first call and shared afterwards. Its captions carry padding spaces
    // that codeListCaption trims for the log.
    static const QList<CodeListKind> k = {
        {QStringLiteral("tempduty"), QStringLiteral(" 员工职务 "), QStringLiteral("empduty")},
        {QStringLiteral("tclttype"), QStringLiteral(" 客户类型 "), QStringLiteral("clttype")},
        {QStringLiteral("tsuptype"), QStringLiteral("供应商类型"), QStringLiteral("suptype")},
        {QStringLiteral("tgoodunit"), QStringLiteral(" 计量单位 "), QStringLiteral("goodunit")},
        {QStringLiteral("tdepot"), QStringLiteral(" 企业仓库 "), QStringLiteral("depot")},
        {QStringLiteral("tdepartment"), QStringLiteral(" 部门资料 "), QStringLiteral("department")},
    };
    return k;
}

bool CodeListService::load(const ServiceContext& ctx, const QString& kind, QList<CodeEntry>& entries)
{
    entries.clear();
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q, QStringLiteral("Select * From t_code where F_type = :kind order by F_ID"),
            {{QStringLiteral("kind"), kind}}))
        return false;
    while (q.next()) {
        CodeEntry e;
        e.id = q.value(QStringLiteral("F_ID")).toLongLong();
        e.name = q.value(QStringLiteral("F_Name")).toString();
        e.type = q.value(QStringLiteral("F_type")).toString();
        entries << e;
    }
    return true;
}

namespace {
// The list's caption for the log: the options window's tab, or the kind itself.
QString codeListCaption(const QString& kind)
{
    for (const CodeListKind& k : CodeListService::kinds())
        if (k.kind == kind)
            return k.caption.trimmed();
    // The symbol list has no tab, so it gets its own caption; any other unknown kind is logged
    // under its own name.
    return kind == QLatin1String("abSheet1") ? QStringLiteral("特殊符号") : kind;
}

bool codeListLog(const ServiceContext& ctx, const char* kind, const char* verb, const QString& list,
    const QString& name, QString* error, const QString* before = nullptr)
{
    // Without before, the text is the verb, the caption and the quoted name. With before it names
    // the old text too, as in a rename from "box" to "crate".
    const QString what = !before
        ? QStringLiteral("%1%2“%3”").arg(QString::fromUtf8(verb), codeListCaption(list), name)
        : QStringLiteral("%1%2“%3”为“%4”").arg(QString::fromUtf8(verb), codeListCaption(list), *before, name);
    return OperationLog::record(ctx, QString::fromLatin1(kind), name, what, {}, error);
}
} // namespace

bool CodeListService::saveList(const ServiceContext& ctx, const QString& kind, QList<CodeEntry>& entries,
    const QList<CodeEntry>& original, QString* errorText)
{
    Connection& c = ctx.data().connection();
    Transaction tx(c);
    auto fail = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return false;
    };
    if (!tx.isActive())
        return fail(tx.errorString());
    QString why;
    QList<qint64> kept;
    for (CodeEntry& e : entries) {
        e.type = kind;
        // An id of 0 marks a new entry. The id the insert returns is written back into the
        // caller's entry, which is why entries is not const.
        if (e.id == 0) {
            const qint64 id
                = c.insertReturningId(QStringLiteral("insert into t_code (F_Name, F_type) values (:name, :kind)"),
                    {{QStringLiteral("name"), e.name}, {QStringLiteral("kind"), kind}});
            if (id < 0)
                return fail(c.errorString());
            e.id = id;
            if (!codeListLog(ctx, "codelist-new", "新增", kind, e.name, &why))
                return fail(why);
            continue;
        }
        kept << e.id;
        // An entry whose id is missing from original counts as changed and is logged with an empty
        // old name.
        bool changed = true;
        QString before;
        for (const CodeEntry& o : original)
            if (o.id == e.id) {
                changed = o.name != e.name || o.type != kind;
                before = o.name;
                break;
            }
        if (changed
            && !c.exec(QStringLiteral("update t_code set F_Name = :name, F_type = :kind where F_ID = :id"),
                {{QStringLiteral("name"), e.name}, {QStringLiteral("kind"), kind}, {QStringLiteral("id"), e.id}}))
            return fail(c.errorString());
        if (changed && !codeListLog(ctx, "codelist-edit", "修改", kind, e.name, &why, &before))
            return fail(why);
    }
    // Originals whose id no longer appears are deleted. With original {1 "A", 2 "B"} and entries
    // {1 "A2", 0 "C"}, row 1 is updated, "C" is inserted and row 2 is deleted.
    for (const CodeEntry& o : original) {
        if (kept.contains(o.id))
            continue;
        if (!c.exec(QStringLiteral("delete from t_code where F_ID = :id"), {{QStringLiteral("id"), o.id}}))
            return fail(c.errorString());
        if (!codeListLog(ctx, "codelist-delete", "删除", kind, o.name, &why))
            return fail(why);
    }
    // Each failure above returns before this commit, with errorText taken from the step that
    // failed.
    if (!tx.commit())
        return fail(tx.errorString());
    return true;
}

bool CodeListService::remove(const ServiceContext& ctx, qint64 id, QString* errorText)
{
    Connection& c = ctx.data().connection();
    QString why;
    const bool ok = [&] {
        QSqlQuery q(c.db()); // freed after the rollback
        Transaction tx(c);
        if (!tx.isActive()) {
            why = tx.errorString();
            return false;
        }
        if (!Sql::exec(q, QStringLiteral("select F_Name, F_type from t_code where F_ID = :id"),
                {{QStringLiteral("id"), id}})) {
            why = q.lastError().text();
            return false;
        }
        // A missing row leaves nothing to delete and counts as success, with no log record.
        if (!q.next())
            return true; // already gone
        const QString name = q.value(0).toString();
        const QString kind = q.value(1).toString();
        // The select is finished before the delete runs on the same connection.
        q.finish();
        if (!c.exec(QStringLiteral("delete from t_code where F_ID = :id"), {{QStringLiteral("id"), id}})) {
            why = c.errorString();
            return false;
        }
        if (!codeListLog(ctx, "codelist-delete", "删除", kind, name, &why))
            return false;
        if (!tx.commit()) {
            why = tx.errorString();
            return false;
        }
        return true;
    }();
    if (!ok && errorText)
        *errorText = why;
    return ok;
}

bool CodeListService::contains(const ServiceContext& ctx, const QString& kind, const QString& name, bool* ok)
{
    QSqlQuery q(ctx.data().db());
    const bool ran = Sql::exec(q, QStringLiteral("select count(*) from t_code where f_name= :name and f_type = :kind"),
        {{QStringLiteral("name"), name}, {QStringLiteral("kind"), kind}});
    // ok tells a failed query from an absent name, since both return false.
    if (ok)
        *ok = ran;
    if (!ran) {
        ShowMess(DataModule::execFailText(), 3);
        return false;
    }
    return q.next() && q.value(0).toLongLong() > 0;
}

bool CodeListService::add(const ServiceContext& ctx, const QString& kind, const QString& name)
{
    Transaction tx(ctx.data().connection());
    if (!tx.isActive()) {
        ShowMess(FailureText::withReason(DataModule::execFailText(), tx.errorString()), Messenger::Error);
        return false;
    }
    // The insert and its log record share the transaction; a failed ExecSql returns without a
    // message here.
    if (!ctx.data().ExecSql(QStringLiteral("insert into t_code(f_name,f_type)values(:name,:kind) "),
            {{QStringLiteral("name"), name}, {QStringLiteral("kind"), kind}}))
        return false;
    QString why;
    if (!codeListLog(ctx, "codelist-new", "新增", kind, name, &why) || !tx.commit()) {
        ShowMess(FailureText::withReason(DataModule::execFailText(), why.isEmpty() ? tx.errorString() : why),
            Messenger::Error);
        return false;
    }
    return true;
}

QStringList CodeListService::names(const ServiceContext& ctx, const QString& kind)
{
    QStringList out;
    // An empty list comes back both on failure and for a list with no names.
    if (!LookupService::codeList(ctx, kind, out))
        return {}; // the data module has shown the failure
    return out;
}

QStringList CodeListService::permittedDepots(const ServiceContext& ctx)
{
    QStringList out;
    if (!LookupService::permittedDepots(ctx, out))
        return {}; // the data module has shown the failure
    return out;
}

bool CodeListService::pickerNames(
    const ServiceContext& ctx, const QString& kind, const QString& contains, bool skipBlank, QStringList& out)
{
    out.clear();
    QString sql = QStringLiteral("select F_name from t_code where F_type = :kind ");
    SqlParams p {{QStringLiteral("kind"), kind}};
    // Each fragment ends in a space so the next can be appended directly.
    if (skipBlank)
        sql += QStringLiteral("and (F_name <> '') ");
    // A blank filter adds no clause. Otherwise the trimmed text, such as "ab" from " ab ", goes
    // through the pattern LikePattern::contains builds.
    if (const QString text = contains.trimmed(); !text.isEmpty()) {
        sql += QStringLiteral("and F_name like :name") + LikePattern::escapeClause();
        p.insert(QStringLiteral("name"), LikePattern::contains(text));
    }
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q, sql + QStringLiteral("order by F_name"), p))
        return false;
    while (q.next())
        out << q.value(0).toString();
    return true;
}

QString CodeListService::deleteFailText()
{
    return DataModule::deleteFailText();
}

QString CodeListService::deleteQuestion(const QString& caption, const QString& name)
{
    return QStringLiteral("真的要删除 \"") + caption + QStringLiteral("\"") + name + QStringLiteral("吗？");
}
