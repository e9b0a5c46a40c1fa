#pragma once

#include "app/servicecontext.h"

#include <QString>
#include <functional>

// Whether the operator who is logged in may run a destructive maintenance step
// (the stock zeroing, the command-line maintenance): the built-in administrator
// "000" or an operator with the settings right, who types his own password again.
//
// The check is a replaceable function so that every destructive step asks the
// same question the same way; the program may install its own.
namespace ClearingConfirm {
// Done when the session may and the password is its operator's; Refused when the
// password is wrong or the operator may not; Failed when the password could not
// be read (database error). Shows nothing.
using Check = std::function<ServiceResult(const ServiceContext& ctx, const QString& password)>;

ServiceResult check(const ServiceContext& ctx, const QString& password);
// Replaces the check (nullptr restores the built-in one).
void setCheck(const Check& check);
// The built-in check: "000" or the settings right, and the stored password matches.
ServiceResult builtinCheck(const ServiceContext& ctx, const QString& password);
} // namespace ClearingConfirm
