/*
 * Clears stored data in three ways: the ticked boxes of the clearing window (document kinds or
 * master tables), the one-step stock zeroing, and the shrink that runs VACUUM. Clearing and
 * zeroing each come as an ask part (right 105, the question, and for zeroing the administrator's
 * password) and a run part that checks the right again and works in one serialized transaction
 * with the stock triggers held. Each document is written whole into the operation log before it is
 * deleted. Then come the summary log entry, the stock rebuild, a last cancel check and the commit,
 * and only after that the message. m_error and m_wasCancelled carry the outcome from goOn,
 * mayCommit, run and logDocuments back to the message.
 */
#include "clearing.h"

#include "adminconfirm.h"
#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/transaction.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "log/documentsnapshot.h"
#include "log/operationlog.h"
#include "maintpause.h"
#include "stock/stockbalance.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// A document box deletes the headers and lines of one document kind (the DepotM F_Flag value), so
// it carries no statements; e.g. number 12 gives the name "CheckBox12".
DataClearing::Box clearingDocumentBox(int number, const char* caption, int kind)
{
    return {QStringLiteral("CheckBox%1").arg(number), QString::fromUtf8(caption), true, kind, {}};
}

// A master box has kind 0 and runs its statements in the order listed, with no date limit.
DataClearing::Box clearingMasterBox(int number, const char* caption, const QStringList& statements)
{
    return {QStringLiteral("CheckBox%1").arg(number), QString::fromUtf8(caption), false, 0, statements};
}
} // namespace

// A position in this list is the index used by boxIndex and by the ticked list of clearAsked, so
// index i is the box "CheckBox<i+1>". Inserting or reordering entries changes which box an index
// means. The list is built once, on the first call.
const QList<DataClearing::Box>& DataClearing::boxes()
{
    // Kinds 6 and -4 are no longer made but may still be in an older database.
    static const QList<Box> list {clearingDocumentBox(1, "采购进货", 1), clearingDocumentBox(2, "销售退货", 2),
        clearingDocumentBox(3, "生产入库", 3), clearingDocumentBox(4, "领用退货", 4),
        clearingDocumentBox(5, "借货入库", 5), clearingDocumentBox(6, "借出还入", 6),
        clearingDocumentBox(7, "采购退货", -1), clearingDocumentBox(8, "销售出库", -2),
        clearingDocumentBox(9, "部门领用", -3), clearingDocumentBox(10, "借入还货", -4),
        clearingDocumentBox(11, "借货出库", -5), clearingDocumentBox(12, "库存调拨", 10),
        clearingDocumentBox(13, "库存盘点", 11),
        clearingMasterBox(14, "员工档案", {QStringLiteral("delete from t_employee")}),
        clearingMasterBox(15, "供应商档案", {QStringLiteral("delete from t_client where F_operFlag = 0")}),
        clearingMasterBox(16, "客户档案", {QStringLiteral("delete from t_client where F_operFlag <> 0")}),
        clearingMasterBox(
            17, "货品资料", {QStringLiteral("delete from t_goods"), QStringLiteral("delete from t_begDept")}),
        clearingMasterBox(18, "选项设置", {QStringLiteral("delete from t_code")}),
        clearingMasterBox(19, "货品类型", {QStringLiteral("delete from t_treecode")})};
    return list;
}

// The caption must match exactly, but the name matches in any case; e.g. "checkbox13" gives 12,
// and a text matching nothing gives -1.
int DataClearing::boxIndex(const QString& captionOrName)
{
    const QList<Box>& b = boxes();
    for (int i = 0; i < b.size(); ++i)
        if (b[i].caption == captionOrName || b[i].name.compare(captionOrName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DataClearing::confirmText()
{
    return QStringLiteral("数据清理，将删除所有列表框所选中的所有数据表的数据，") + QLatin1Char('\n')
        + QStringLiteral("建议您在清理之前，备份当前数据，真的要清除当前数据吗？");
}

QString DataClearing::zeroTitle()
{
    return AdminConfirm::promptTitle();
}

QString DataClearing::zeroPrompt()
{
    return AdminConfirm::promptText(AdminConfirm::Purpose::ZeroStock);
}

QString DataClearing::zeroRefusedText()
{
    return AdminConfirm::refusalText(AdminConfirm::Purpose::ZeroStock);
}

QString DataClearing::zeroConfirmText()
{
    return QStringLiteral("一键库存清零，将清空所有的单据，所有的收付款记录，所有") + QLatin1Char('\n')
        + QStringLiteral("的期初库存，仅保存员工资料，客户资料，仓库资料，货品资料。") + QLatin1Char('\n')
        + QStringLiteral("建议您在清理之前，备份当前数据，真的要清零当前库存吗？");
}

// The reason is trimmed: a blank reason leaves the fixed text alone, and any other goes on its own
// line after it.
QString DataClearing::withReason(const QString& fixed, const QString& reason)
{
    return reason.trimmed().isEmpty() ? fixed : fixed + QLatin1Char('\n') + reason.trimmed();
}

DataClearing::DataClearing(const ServiceContext& ctx)
    : m_ctx(ctx)
{ }

// The affected-row count is written only on success, so a caller's zero stays after a failure;
// m_error takes the connection's text of the query error.
bool DataClearing::run(const QString& sql, const QVariantMap& params, int* rows)
{
    QSqlQuery q(m_ctx.data().db());
    if (!Sql::exec(q, sql, params)) {
        m_error = Connection::errorText(q.lastError());
        return false;
    }
    if (rows)
        *rows = q.numRowsAffected();
    return true;
}

// With a check set through m_cancelled that check decides; otherwise the running task's cancel
// request does. m_wasCancelled makes the callers report a cancel instead of a failure.
bool DataClearing::goOn()
{
    if (m_cancelled ? !m_cancelled() : !TaskControl::cancelRequested())
        return true;
    m_wasCancelled = true;
    m_error = cancelledText();
    return false;
}

// The last gate before the commit: the maintenance pause point, then the same cancel check, then
// TaskControl::mayCommit. Any refusal there counts as a cancel too.
bool DataClearing::mayCommit()
{
    MaintPause::at("clearing");
    if (!goOn())
        return false;
    if (TaskControl::mayCommit())
        return true;
    m_wasCancelled = true;
    m_error = cancelledText();
    return false;
}

// Every code is read first, in F_ID order, and that query is closed before any document is loaded.
// A document that cannot be loaded or logged stops the whole run with m_error set. *count tells
// how many documents were logged before the stop.
bool DataClearing::logDocuments(const QString& which, const QVariantMap& params, const QString& how, int* count)
{
    *count = 0;
    QStringList codes;
    {
        QSqlQuery q(m_ctx.data().db());
        q.setForwardOnly(true);
        if (!Sql::exec(q, QStringLiteral("select F_Code from DepotM where ") + which + QStringLiteral(" order by F_ID"),
                params)) {
            m_error = Connection::errorText(q.lastError());
            return false;
        }
        while (q.next())
            codes << q.value(0).toString();
    }
    // The clearing's own right covers every document it removes, whatever the
    // windows of their kinds: they are read whole as the administrator reads them.
    Session reader = m_ctx.who();
    // A copy of the session, so m_ctx's own operator is unchanged; only the store reads through
    // this copy, and the log entries still name the real operator.
    reader.operCode = QStringLiteral("000");
    reader.ckFlag = 0;
    const ServiceContext readCtx {m_ctx.dataModule, &reader, m_ctx.options};
    DocumentStore store(readCtx);
    for (const QString& code : codes) {
        // The cancel check runs once per 200 documents: before the 200th, the 400th and so on,
        // when 199, 399… have been logged.
        if (*count % 200 == 199 && !goOn())
            return false;
        Document doc;
        if (store.load(code, doc) != DocumentStore::Done) {
            m_error = store.errorString().isEmpty() ? QStringLiteral("document %1 cannot be read").arg(code)
                                                    : store.errorString();
            return false;
        }
        const DocumentKind* k = DocumentKinds::find(doc.kind);
        if (!OperationLog::record(m_ctx, QStringLiteral("document-delete"), code,
                how + (k ? k->title : QStringLiteral("单据")) + QLatin1Char(' ') + code, DocumentSnapshot::toText(doc),
                &m_error))
            return false;
        ++*count;
    }
    return true;
}

// Any answer other than Done from the question is returned as it is, and nothing is run.
ServiceResult DataClearing::clear(const QList<int>& ticked, const QDate& before)
{
    const ServiceResult asked = askClear();
    return asked == ServiceResult::Done ? clearAsked(ticked, before) : asked;
}

ServiceResult DataClearing::askClear()
{
    m_error.clear();
    bool failed = false;
    // failed marks a right check that could not be made at all (Failed); a plain lack of the right
    // is Forbidden.
    if (!Rights::requireAction(m_ctx, 105, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    if (ShowMess(confirmText(), Messenger::Question) != Messenger::Yes)
        return ServiceResult::Refused;
    return ServiceResult::Done;
}

ServiceResult DataClearing::clearAsked(const QList<int>& ticked, const QDate& before)
{
    m_error.clear();
    m_wasCancelled = false;
    // Asked again without a question: the run part may be called on its own.
    bool failed = false;
    if (!Rights::requireAction(m_ctx, 105, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    const QList<Box>& all = boxes();
    bool ok = true;
    bool documents = false;
    QStringList figures; // what each ticked box took, for the log
    {
        // The stock lock: a document being saved meanwhile is either wholly
        // before the clearing (and cleared) or wholly after it (and kept).
        Transaction tx(m_ctx.data().connection(), Transaction::Serialized);
        // The transaction lives in this block, so it is over before any message is shown.
        ok = tx.isActive();
        if (!ok)
            m_error = tx.errorString();
        if (ok)
            ok = StockBalance::holdTriggers(m_ctx.data().connection(), &m_error);
        // Boxes are handled in list order, whatever the order of ticked; an index outside the list
        // or given twice adds nothing. The loop stops at the first failure or cancel.
        for (int i = 0; ok && i < all.size(); ++i) {
            if (!ticked.contains(i))
                continue;
            if (!(ok = goOn()))
                break;
            const Box& b = all[i];
            if (b.document) {
                documents = true;
                // The lines of exactly the headers deleted next: a line belongs to
                // its header by code, whatever the code looks like.
                QVariantMap p {{QStringLiteral("kind"), b.kind}};
                QString which = QStringLiteral("F_Flag = :kind");
                // The date is exclusive: only documents made before that day go. An invalid date
                // clears the whole kind.
                if (before.isValid()) {
                    which += QStringLiteral(" and F_MakeDate < :before");
                    p.insert(QStringLiteral("before"), Dates::sqlDate(before));
                }
                // Each document goes into the log whole first, so the clearing loses none for good.
                int n = 0;
                // The order matters: the lines are found through their headers, so they must be
                // deleted while the headers still exist. The log comes first, so nothing is
                // deleted that was not recorded.
                ok = logDocuments(which, p, QStringLiteral("数据清理删除"), &n)
                    && run(QStringLiteral("delete from DepotD where F_Code in (select F_Code from DepotM where ")
                            + which + QStringLiteral(")"),
                        p)
                    && run(QStringLiteral("delete from DepotM where ") + which, p);
                // n counts the logged documents, which are exactly the headers that the delete
                // removes.
                figures << QStringLiteral("%1%2张").arg(b.caption).arg(n);
            } else {
                int rows = 0;
                // After one failing statement the rest are skipped, and rows adds up only the
                // counts of the statements that succeeded; e.g. for 货品资料, goods and then opening
                // stock.
                for (const QString& sql : b.statements) {
                    int n = 0;
                    if (ok)
                        ok = run(sql, {}, &n);
                    rows += n;
                }
                figures << QStringLiteral("%1%2条").arg(b.caption).arg(rows);
            }
        }
        // Lines without a header belong to no kind; they go whenever documents are cleared.
        int orphans = 0;
        // Orphan lines are deleted only when at least one document box was ticked; master boxes
        // alone leave them.
        if (ok && documents)
            ok = run(QStringLiteral("delete from DepotD where not exists (select 1 from DepotM as m where m.F_Code = "
                                    "DepotD.F_Code)"),
                {}, &orphans);
        if (orphans > 0)
            figures << QStringLiteral("无单头的明细%1行").arg(orphans);
        if (ok)
            ok = OperationLog::record(m_ctx, QStringLiteral("clearing"), QString(),
                QStringLiteral("数据清理")
                    + (before.isValid() ? QStringLiteral("（%1以前）").arg(Dates::formatDate(before)) : QString())
                    + QStringLiteral("：")
                    + (figures.isEmpty() ? QStringLiteral("未选择数据") : figures.join(QStringLiteral("，"))),
                {}, &m_error);
        if (ok)
            ok = StockBalance::releaseAndRebuild(m_ctx.data().connection(), &m_error);
        if (ok)
            ok = mayCommit();
        if (ok && !tx.commit()) {
            ok = false;
            m_error = tx.errorString();
        }
    }
    // A cancel is reported first, since goOn or mayCommit has put the cancel text into m_error as
    // well.
    if (m_wasCancelled) {
        ShowMess(cancelledText(), Messenger::Information);
        return ServiceResult::Refused;
    }
    if (!ok) {
        ShowMess(withReason(failText(), m_error), Messenger::Error);
        return ServiceResult::Failed;
    }
    ShowMess(successText(), Messenger::Information);
    return ServiceResult::Done;
}

ServiceResult DataClearing::zeroStock(const QString& password, const std::function<void(int)>& progress)
{
    const ServiceResult asked = askZeroStock(password);
    return asked == ServiceResult::Done ? zeroStockAsked(progress) : asked;
}

ServiceResult DataClearing::askZeroStock(const QString& password)
{
    m_error.clear();
    bool failed = false;
    if (!Rights::requireAction(m_ctx, 105, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    // A refused confirmation shows its message, if it has one, as a warning when not permitted and
    // as an error otherwise. Only Failed becomes Failed; every other refusal is Refused.
    const AdminConfirm::Answer allowed = AdminConfirm::check(m_ctx, password, AdminConfirm::Purpose::ZeroStock);
    if (!allowed.confirmed()) {
        m_error = allowed.message;
        if (!allowed.message.isEmpty())
            ShowMess(allowed.message,
                allowed.result == AdminConfirm::Result::NotPermitted ? Messenger::Warning : Messenger::Error);
        return allowed.result == AdminConfirm::Result::Failed ? ServiceResult::Failed : ServiceResult::Refused;
    }
    if (ShowMess(zeroConfirmText(), Messenger::Question) != Messenger::Yes)
        return ServiceResult::Refused;
    return ServiceResult::Done;
}

ServiceResult DataClearing::zeroStockAsked(const std::function<void(int)>& progress)
{
    m_error.clear();
    m_wasCancelled = false;
    bool failed = false;
    if (!Rights::requireAction(m_ctx, 105, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    auto step = [&](int position) {
        if (progress)
            progress(position);
    };
    // The progress positions passed are 1, then 2, 6, 8 and 10 after each statement succeeds, so
    // 10 means that every statement has run.
    step(1);
    bool ok = false;
    {
        Transaction tx(m_ctx.data().connection(), Transaction::Serialized);
        ok = tx.isActive();
        if (!ok)
            m_error = tx.errorString();
        if (ok)
            ok = StockBalance::holdTriggers(m_ctx.data().connection(), &m_error);
        // Every document is in the log whole before it goes, as with the clearing.
        int documents = 0;
        // "1=1" selects every document of every kind, so the whole of DepotM is logged before the
        // deletes below.
        if (ok)
            ok = logDocuments(QStringLiteral("1=1"), {}, QStringLiteral("库存清零删除"), &documents);
        const struct
        {
            const char* sql;
            int position;
        } statements[] = {{"delete from t_begDept", 2}, {"delete from DepotM", 6}, {"delete from DepotD", 8},
            {"update t_goods set F_begAmount = 0 ", 10}};
        // rows[0] is the opening-stock rows and rows[2] the lines. The document count in the entry
        // comes from the log, not from rows[1].
        int rows[4] = {};
        for (int i = 0; i < 4; ++i) {
            // The cancel check runs before each statement, and a failure also ends the loop.
            if (!ok || !(ok = goOn()))
                break;
            ok = run(QString::fromLatin1(statements[i].sql), {}, &rows[i]);
            if (ok)
                step(statements[i].position);
        }
        if (ok)
            ok = OperationLog::record(m_ctx, QStringLiteral("zero-stock"), QString(),
                QStringLiteral("库存清零：删除单据%1张（明细%2行）、期初库存%3条")
                    .arg(documents)
                    .arg(rows[2])
                    .arg(rows[0]),
                {}, &m_error);
        if (ok)
            ok = StockBalance::releaseAndRebuild(m_ctx.data().connection(), &m_error);
        if (ok)
            ok = mayCommit();
        if (ok && !tx.commit()) {
            ok = false;
            m_error = tx.errorString();
        }
    }
    if (m_wasCancelled) {
        ShowMess(cancelledText(), Messenger::Information);
        return ServiceResult::Refused;
    }
    if (!ok) {
        ShowMess(m_error, Messenger::Error);
        return ServiceResult::Failed;
    }
    // Success shows no message here, unlike clearAsked.
    return ServiceResult::Done;
}

// Needs action 111, not the 105 of clearing and zeroing.
ServiceResult DataClearing::shrink()
{
    m_error.clear();
    bool failed = false;
    if (!Rights::requireAction(m_ctx, 111, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    Connection& c = m_ctx.data().connection();
    // VACUUM cannot run inside a transaction, on either database.
    if (c.transactionDepth() > 0) {
        m_error = QStringLiteral("VACUUM cannot run inside a transaction");
        ShowMess(withReason(shrinkFailText(), m_error), Messenger::Error);
        return ServiceResult::Failed;
    }
    if (!run(QStringLiteral("VACUUM"))) {
        ShowMess(withReason(shrinkFailText(), m_error), Messenger::Error);
        return ServiceResult::Failed;
    }
    ShowMess(shrinkDoneText(), Messenger::Information);
    return ServiceResult::Done;
}
