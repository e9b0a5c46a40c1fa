#pragma once

#include "app/servicecontext.h"

#include <QString>

// The confirmation asked before maintenance that cannot be undone (restoring a
// backup, zeroing the stock): the logged-in operator types his own password
// again, and must be the administrator "000" or hold the settings right. A
// fixed code printed in a manual would be known to everyone who read it.
namespace AdminConfirm {
enum class Purpose { Restore, ZeroStock };
enum class Result { Confirmed, NotPermitted, WrongPassword, Failed };

struct Answer
{
    Result result = Result::Failed;
    // Empty when confirmed; otherwise what the operator is told (kind 3).
    QString message;
    bool confirmed() const { return result == Result::Confirmed; }
};

// Checks the typed password against the stored one of the session's operator
// (compared trimmed, letter case counting, as the login does). Reads nothing
// else and writes nothing; shows nothing, the caller shows the message. A
// database error is Failed, with the data module's error text.
Answer check(const ServiceContext& ctx, const QString& password, Purpose purpose);

// The session may confirm at all: "000" or the settings right.
bool mayConfirm(const ServiceContext& ctx);

// The input box that asks for the password.
inline QString promptTitle()
{
    return QStringLiteral("密码提示");
}
QString promptText(Purpose purpose);
// The refusal: a wrong password and a missing right read the same, so the
// box tells a stranger nothing about who may confirm.
QString refusalText(Purpose purpose);
} // namespace AdminConfirm
