/*
 * Builds and enforces permission checks for a service context. The *Refusal functions compute a
 * refusal text that is empty when allowed, and the require* functions pass that text through
 * shownIfAny, which shows and logs it via refused. Personal rights come from the Session flags,
 * action rights from the role's list read through LoginService, and depot rights from the
 * session's depot restriction. A refusal that cannot be logged is only warned about and never
 * changes the answer.
 */
#include "rights.h"

#include "actions.h"
#include "log/operationlog.h"
#include "loginservice.h"
#include "messenger.h"

namespace Rights {
namespace {
// An empty text means allowed and answers true; any other text goes to refused, which shows and
// logs it and answers false.
bool shownIfAny(const ServiceContext& ctx, const QString& text)
{
    return text.isEmpty() || refused(ctx, text);
}
} // namespace

bool logRefusal(const ServiceContext& ctx, const QString& text, QString* error)
{
    QString why;
    // The entry is recorded under "refused" with an empty key, and the refusal text is its
    // description.
    if (OperationLog::record(ctx, QStringLiteral("refused"), QString(), text, {}, &why))
        return true;
    // Nothing was to be written: the refusal is answered all the same.
    qWarning("operation log: refusal not recorded: %s", qPrintable(why));
    if (error)
        *error = why;
    return false;
}

bool refused(const ServiceContext& ctx, const QString& text)
{
    // The log result is ignored, so the refusal is shown whether or not the entry was written.
    logRefusal(ctx, text);
    ShowMess(text, Messenger::Warning);
    return false;
}

QString anyText()
{
    return QStringLiteral("您没有此操作的权限！");
}

QString rightText(Session::Right right)
{
    switch (right) {
    case Session::Right::New:
        return QStringLiteral("您没有新增单据的权限！");
    case Session::Right::Edit:
        return QStringLiteral("您没有修改单据的权限！");
    case Session::Right::Delete:
        return QStringLiteral("您没有删除单据的权限！");
    case Session::Right::Audit:
        return QStringLiteral("您没有审核单据的权限！");
    case Session::Right::Design:
        return QStringLiteral("您没有设置打印模板的权限！");
    case Session::Right::Employees:
        return QStringLiteral("您没有编辑员工资料的权限！");
    case Session::Right::Goods:
        return QStringLiteral("您没有编辑货品资料的权限！");
    case Session::Right::Clients:
        return QStringLiteral("您没有编辑客户和供应商资料的权限！");
    case Session::Right::Prices:
        return QStringLiteral("您没有查看单价和金额的权限！");
    }
    // Reached only for a value outside the listed enumerators.
    return anyText();
}

QString actionText(int actionCode)
{
    const ActionInfo* a = Actions::find(actionCode);
    // An action code that Actions::find does not know falls back to the general text instead of an
    // empty caption.
    return a ? QStringLiteral("您没有使用“%1”的权限！").arg(a->caption) : anyText();
}

QString depotText(const QString& depot)
{
    return QStringLiteral("您没有操作仓库“%1”的权限！").arg(depot);
}

QString unauditText()
{
    return QStringLiteral("只有系统管理员才能反审核单据！");
}

QString refusal(const ServiceContext& ctx, Session::Right right)
{
    return ctx.who().has(right) ? QString() : rightText(right);
}

bool require(const ServiceContext& ctx, Session::Right right)
{
    return shownIfAny(ctx, refusal(ctx, right));
}

QString actionRefusal(const ServiceContext& ctx, int actionCode, bool* failed)
{
    if (failed)
        *failed = false;
    const Session& s = ctx.who();
    // The administrator skips the rights read entirely, so no database access happens and failed
    // stays false.
    if (s.isAdmin())
        return QString();
    // The role's rights as the login reads them (a disabled role grants nothing).
    bool ok = false;
    // When the read fails (ok false), failed is set; the answer still depends only on whether the
    // returned list contains the code.
    const bool granted = LoginService::grantedActions(ctx, s.partCode, &ok).contains(actionCode);
    if (!ok && failed)
        *failed = true;
    return granted ? QString() : actionText(actionCode);
}

bool requireAction(const ServiceContext& ctx, int actionCode, bool* failed)
{
    bool readFailed = false;
    const QString text = actionRefusal(ctx, actionCode, &readFailed);
    if (failed)
        *failed = readFailed;
    // A failed read has shown its own message.
    return readFailed ? false : shownIfAny(ctx, text);
}

QString depotRefusal(const ServiceContext& ctx, const QString& depot)
{
    return ctx.who().mayUseDepot(depot) ? QString() : depotText(depot);
}

bool requireDepot(const ServiceContext& ctx, const QString& depot)
{
    return shownIfAny(ctx, depotRefusal(ctx, depot));
}

bool requireAdmin(const ServiceContext& ctx, const QString& text)
{
    return shownIfAny(ctx, ctx.who().isAdmin() ? QString() : text);
}
} // namespace Rights
