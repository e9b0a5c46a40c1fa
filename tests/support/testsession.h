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

// The administrator of the report tests: the usual rights, and the user-defined
// fields captioned "字段1".. with every other one shown.
inline Session reportAdmin()
{
    Session s;
    s.operCode = QStringLiteral("000");
    s.rNew = s.rEdit = s.rDel = s.rCheck = s.rSet = s.rPrice = true;
    for (int i = 0; i < 11; ++i) {
        s.zfCaptions[i] = QStringLiteral("字段%1").arg(i + 1);
        s.zfShown[i] = i % 2 == 0;
    }
    return s;
}

// An operator of the report tests who sees the given depots only.
inline Session restrictedTo(const QStringList& depots, bool prices)
{
    Session s = reportAdmin();
    s.operCode = QStringLiteral("101");
    s.rPrice = prices;
    s.ckFlag = 1;
    s.permittedDepots = depots;
    return s;
}
} // namespace TestSession
