#pragma once

#include "app/servicecontext.h"

#include <QString>

// The confirmation asked before maintenance that cannot be undone (restoring a
// backup, zeroing the stock, and the maintenance commands of kelmora-cli): the
// logged-in operator's role must hold the maintenance's action ("000" holds
// every one), and he types his own password again. A fixed code printed in a
// manual would be known to everyone who read it; the personal settings right
// (template design) opens none of this.
namespace AdminConfirm {
enum class Purpose { Restore, ZeroStock, Clear, Shrink, CarryForward };
enum class Result { Confirmed, NotPermitted, WrongPassword, Failed };

struct Answer
{
    Result result = Result::Failed;
    // Empty when confirmed, and when the rights could not be read (the data
    // module's message has been shown); otherwise what the operator is told.
    QString message;
    bool confirmed() const { return result == Result::Confirmed; }
};

// The action whose right decides: 104 restore, 105 clearing and zeroing,
// 111 shrink, 108 carry-forward.
int actionCode(Purpose purpose);

// First the right: without it NotPermitted, told with the action's refusal
// (Rights::actionText). Then the typed password against the stored one of the
// session's operator (compared trimmed, letter case counting, as the login
// does): WrongPassword with refusalText(). Writes nothing and shows nothing but
// the data module's message of a failed read; the caller shows the message. A
// database error is Failed.
Answer check(const ServiceContext& ctx, const QString& password, Purpose purpose);

// The session may confirm for the purpose: its role holds the action. A failed
// read of the rights sets *failed (its message shown) and answers false.
bool mayConfirm(const ServiceContext& ctx, Purpose purpose, bool* failed = nullptr);

// The input box that asks for the password.
inline QString promptTitle()
{
    return QStringLiteral("密码提示");
}
QString promptText(Purpose purpose);
// The refusal of a wrong password. A missing right is told with the action's
// own refusal instead, so an operator who typed his password right is not
// told it was wrong.
QString refusalText(Purpose purpose);
} // namespace AdminConfirm
