#include "adminconfirm.h"

#include "app/password.h"
#include "app/session.h"
#include "data/datamodule.h"

#include <QSqlError>
#include <QSqlQuery>

namespace AdminConfirm {

QString promptText(Purpose purpose)
{
    return purpose == Purpose::Restore ? QStringLiteral("请输入恢复密码") : QStringLiteral("请输入清零密码：  ");
}

QString refusalText(Purpose purpose)
{
    return purpose == Purpose::Restore ? QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！")
                                       : QStringLiteral("对不起,清零密码错误，你没有清零库存的权限！");
}

bool mayConfirm(const ServiceContext& ctx)
{
    const Session& s = ctx.who();
    return s.isAdmin() || s.has(Session::Right::Design);
}

Answer check(const ServiceContext& ctx, const QString& password, Purpose purpose)
{
    Answer a;
    const Session& s = ctx.who();
    if (s.operCode.trimmed().isEmpty() || !mayConfirm(ctx)) {
        a.result = Result::NotPermitted;
        a.message = refusalText(purpose);
        return a;
    }
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select F_PassWord from OperList where F_Code = :code"));
    q.bindValue(QStringLiteral(":code"), s.operCode.trimmed());
    if (!q.exec()) {
        a.result = Result::Failed;
        a.message = q.lastError().text();
        return a;
    }
    // An operator deleted since the login has no password to match.
    if (!q.next() || !CheckPass(q.value(0).toString(), password)) {
        a.result = Result::WrongPassword;
        a.message = refusalText(purpose);
        return a;
    }
    a.result = Result::Confirmed;
    return a;
}

} // namespace AdminConfirm
