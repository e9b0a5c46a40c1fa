/*
 * Decides whether the logged-in operator may run a destructive step: check() calls the Check
 * installed by setCheck() when one is set, otherwise builtinCheck(), which requires isAdmin() or
 * rSet and matches the typed password against the operator's stored one.
 */
#include "clearingconfirm.h"

#include "app/password.h"
#include "app/session.h"
#include "data/datamodule.h"

#include <QSqlQuery>

namespace ClearingConfirm {
namespace {
Check& clearingConfirmCheck()
{
    static Check c;
    return c;
}
} // namespace

ServiceResult builtinCheck(const ServiceContext& ctx, const QString& password)
{
    const Session& who = ctx.who();
    if (!who.isAdmin() && !who.rSet)
        return ServiceResult::Refused;
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q, QStringLiteral("select F_PassWord from OperList where F_Code = :code"),
            {{QStringLiteral("code"), who.operCode.trimmed()}}))
        return ServiceResult::Failed;
    // An operator code with no OperList row is refused, not failed.
    if (!q.next())
        return ServiceResult::Refused;
    return CheckPass(q.value(0).toString(), password) ? ServiceResult::Done : ServiceResult::Refused;
}

ServiceResult check(const ServiceContext& ctx, const QString& password)
{
    if (const Check& c = clearingConfirmCheck())
        return c(ctx, password);
    return builtinCheck(ctx, password);
}

void setCheck(const Check& check)
{
    clearingConfirmCheck() = check;
}
} // namespace ClearingConfirm
