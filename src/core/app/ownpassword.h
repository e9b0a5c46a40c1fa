#pragma once

#include "servicecontext.h"

#include <QString>

// The logged-in operator changes his own password.
namespace OwnPassword {
// Checks the old password against the stored one, then stores the new one
// (SavePass) in one statement that insists on the stored form it checked, so a
// change made elsewhere in between is not overwritten. Needs the role's right to
// "更改用户密码" (action 102); "000" always may. Refused: the old password is
// wrong (or changed meanwhile); every refusal and failure is shown.
ServiceResult change(const ServiceContext& ctx, const QString& oldPassword, const QString& newPassword);

inline QString doneText()
{
    return QStringLiteral("更改口令成功！");
}
inline QString wrongOldText()
{
    return QStringLiteral("旧口令输入错误，不能更改！");
}
} // namespace OwnPassword
