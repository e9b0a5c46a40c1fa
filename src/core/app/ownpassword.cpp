#include "ownpassword.h"

#include "data/datamodule.h"
#include "messenger.h"
#include "password.h"
#include "rights.h"
#include "session.h"

#include <QSqlQuery>

namespace OwnPassword {
ServiceResult change(const ServiceContext& ctx, const QString& oldPassword, const QString& newPassword)
{
    const Session& s = ctx.who();
    bool failed = false;
    if (s.operCode.isEmpty()) {
        ShowMess(Rights::anyText(), Messenger::Warning);
        return ServiceResult::Forbidden;
    }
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
    q.finish();
    if (!CheckPass(stored, oldPassword)) {
        ShowMess(wrongOldText(), Messenger::Warning);
        return ServiceResult::Refused;
    }
    if (!Sql::exec(q,
            QStringLiteral("update OperList set F_PassWord = :newPass where F_Code = :code and "
                           "COALESCE(F_PassWord,'') = :oldPass"),
            {{QStringLiteral("newPass"), SavePass(newPassword)}, {QStringLiteral("code"), s.operCode},
                {QStringLiteral("oldPass"), stored}})) {
        ShowMess(DataModule::execFailText(), Messenger::Error);
        return ServiceResult::Failed;
    }
    if (q.numRowsAffected() < 1) {
        // Changed (or removed) elsewhere since it was read: the old password no longer holds.
        ShowMess(wrongOldText(), Messenger::Warning);
        return ServiceResult::Refused;
    }
    return ServiceResult::Done;
}
} // namespace OwnPassword
