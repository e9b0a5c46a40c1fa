#pragma once

#include "app/session.h"

// Sessions for tests that act as an operator without going through the login.
namespace TestSession {
// The built-in administrator as the login sets it up: every right, every depot.
inline Session admin()
{
    Session s;
    s.operCode = QStringLiteral("000");
    s.operName = QStringLiteral("系统管理员");
    s.rNew = s.rEdit = s.rDel = s.rCheck = s.rSet = s.rYGedit = s.rHPedit = s.rKHedit = s.rPrice = true;
    return s;
}
} // namespace TestSession
