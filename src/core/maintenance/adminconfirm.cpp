/*
 * Confirms irreversible maintenance in two steps. mayConfirm requires a session operator whose
 * role holds the action chosen by actionCode. check then compares the typed password with that
 * operator's stored one and logs a wrong password as a refusal. The prompt and refusal texts are
 * chosen per purpose here.
 */
#include "adminconfirm.h"

#include "app/password.h"
#include "app/rights.h"
#include "app/session.h"
#include "data/datamodule.h"

#include <QSqlError>
#include <QSqlQuery>

namespace AdminConfirm {

// ZeroStock and Clear share one action; a value outside the enum yields 0.
int actionCode(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Restore:
        return 104;
    case Purpose::ZeroStock:
    case Purpose::Clear:
        return 105;
    case Purpose::Shrink:
        return 111;
    case Purpose::CarryForward:
        return 108;
    }
    return 0;
}

QString promptText(Purpose purpose)
{
    // Only Restore has its own prompt; every other purpose shares one text.
    return purpose == Purpose::Restore ? QStringLiteral("请输入恢复密码") : QStringLiteral("请输入清零密码：  ");
}

QString refusalText(Purpose purpose)
{
    // Clear, Shrink and CarryForward fall through to the generic wrong-password message.
    switch (purpose) {
    case Purpose::Restore:
        return QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！");
    case Purpose::ZeroStock:
        return QStringLiteral("对不起,清零密码错误，你没有清零库存的权限！");
    case Purpose::Clear:
    case Purpose::Shrink:
    case Purpose::CarryForward:
        break;
    }
    return QStringLiteral("对不起,密码错误，未执行此操作！");
}

bool mayConfirm(const ServiceContext& ctx, Purpose purpose, bool* failed)
{
    bool readFailed = false;
    // An empty operator code is refused and, through &&, the rights are then not read at all, so
    // readFailed stays false and the answer becomes NotPermitted.
    const bool granted = !ctx.who().operCode.trimmed().isEmpty()
        && Rights::actionRefusal(ctx, actionCode(purpose), &readFailed).isEmpty();
    if (failed)
        *failed = readFailed;
    // A read failure answers false even when the refusal text came back empty.
    return granted && !readFailed;
}

Answer check(const ServiceContext& ctx, const QString& password, Purpose purpose)
{
    Answer a;
    const Session& s = ctx.who();
    bool readFailed = false;
    // On a failed rights read no message is set, since the data module has shown its own.
    if (!mayConfirm(ctx, purpose, &readFailed)) {
        a.result = readFailed ? Result::Failed : Result::NotPermitted;
        if (!readFailed)
            a.message = Rights::actionText(actionCode(purpose));
        return a;
    }
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select F_PassWord from OperList where F_Code = :code"));
    // The code is trimmed as in mayConfirm, so padding in the session's code does not miss the
    // row.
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
        // The result set is released before the refusal is logged.
        q.finish();
        // A wrong confirmation password is a refused right like any other.
        Rights::logRefusal(ctx, a.message);
        return a;
    }
    // message stays empty on success.
    a.result = Result::Confirmed;
    return a;
}

} // namespace AdminConfirm
