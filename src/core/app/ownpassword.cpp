/*
 * Lets the logged-in operator replace his own password. It checks the action right, reads the
 * stored form, compares it with CheckPass, then runs one guarded update and writes a log entry,
 * both committed together. The answer is Forbidden when the right is refused, Refused when the
 * operator row is missing or the old password does not match, and Failed when a read, write, log
 * entry or commit goes wrong.
 */
#include "ownpassword.h"

#include "data/datamodule.h"
#include "data/failuretext.h"
#include "data/transaction.h"
#include "log/operationlog.h"
#include "messenger.h"
#include "password.h"
#include "rights.h"
#include "session.h"

#include <QSqlError>
#include <QSqlQuery>

namespace OwnPassword {
ServiceResult change(const ServiceContext& ctx, const QString& oldPassword, const QString& newPassword)
{
    const Session& s = ctx.who();
    bool failed = false;
    // An empty operator code is refused with the general text before any rights are read, since
    // there is no OperList row to compare against.
    if (s.operCode.isEmpty()) {
        Rights::refused(ctx, Rights::anyText());
        return ServiceResult::Forbidden;
    }
    // The failed flag separates a rights read that could not be done (Failed) from a plain refusal
    // (Forbidden). Either way, nothing more is shown here.
    if (!Rights::requireAction(ctx, 102, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    DataModule& d = ctx.data();
    QSqlQuery q(d.db());
    if (!d.OpenQry(q, QStringLiteral("Select F_PassWord From OperList Where (F_Code = :code)"),
            {{QStringLiteral("code"), s.operCode}}))
        return ServiceResult::Failed;
    if (!q.next()) {
        ShowMess(QStringLiteral("此操作员并不存在，请重新选择操作员！"), Messenger::Warning);
        return ServiceResult::Refused;
    }
    const QString stored = q.value(0).toString();
    // Releases the select's result so the same query object can run the update inside the
    // transaction.
    q.finish();
    if (!CheckPass(stored, oldPassword)) {
        ShowMess(wrongOldText(), Messenger::Warning);
        return ServiceResult::Refused;
    }
    // SavePass gives the stored form of the new password, and the update below writes that value.
    const QString newStored = SavePass(newPassword);
    // The change and its entry together; the entry says that it changed, never what to.
    QString why;
    {
        Transaction tx(d.connection());
        if (!tx.isActive()) {
            ShowMess(FailureText::withReason(DataModule::execFailText(), tx.errorString()), Messenger::Error);
            return ServiceResult::Failed;
        }
        // The where clause repeats the stored value just read, with COALESCE turning a null column
        // into an empty string to match toString. If another session changed the password in
        // between, no row is touched.
        if (!Sql::exec(q,
                QStringLiteral("update OperList set F_PassWord = :newPass where F_Code = :code and "
                               "COALESCE(F_PassWord,'') = :oldPass"),
                {{QStringLiteral("newPass"), newStored}, {QStringLiteral("code"), s.operCode},
                    {QStringLiteral("oldPass"), stored}})) {
            ShowMess(FailureText::withReason(DataModule::execFailText(), q.lastError().text()), Messenger::Error);
            return ServiceResult::Failed;
        }
        if (q.numRowsAffected() < 1) {
            // Changed (or removed) elsewhere since it was read: the old password no longer holds.
            ShowMess(wrongOldText(), Messenger::Warning);
            return ServiceResult::Refused;
        }
        // The log entry joins the same transaction. If it or the commit fails, why holds the
        // reason and the transaction is left without a commit when tx goes out of scope.
        if (OperationLog::record(ctx, QStringLiteral("operator-password"), s.operCode,
                QStringLiteral("操作员%1更改了自己的密码").arg(s.operCode), {}, &why)) {
            if (tx.commit())
                return ServiceResult::Done;
            why = tx.errorString();
        }
    }
    // Reached after a failed log entry or commit, once tx has gone out of scope, with why holding
    // that reason.
    ShowMess(FailureText::withReason(DataModule::execFailText(), why), Messenger::Error);
    return ServiceResult::Failed;
}
} // namespace OwnPassword
