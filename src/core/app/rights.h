#pragma once

#include "servicecontext.h"
#include "session.h"

#include <QString>

// The checks a core service makes for the session it acts for, before it reads
// or writes anything. The *Refusal functions answer the refusal the session
// meets (empty when it may) without showing it, for a caller that first lets go
// of a lock; the require* functions show it (kind 2) and answer false.
namespace Rights {
// The operator's personal right.
QString refusal(const ServiceContext& ctx, Session::Right right);
bool require(const ServiceContext& ctx, Session::Right right);
// The role's right to a main window action (the action code is the right);
// "000" holds every one. When the rights cannot be read, the data module's
// message has been shown, *failed is set and the answer is a refusal.
QString actionRefusal(const ServiceContext& ctx, int actionCode, bool* failed = nullptr);
bool requireAction(const ServiceContext& ctx, int actionCode, bool* failed = nullptr);
// The depot restriction lets the operator work with the depot.
QString depotRefusal(const ServiceContext& ctx, const QString& depot);
bool requireDepot(const ServiceContext& ctx, const QString& depot);
// Only the built-in administrator; text is the refusal.
bool requireAdmin(const ServiceContext& ctx, const QString& text);

// A refusal goes into the operation log as such, whoever shows it: the require*
// functions do so themselves; a caller that answers a *Refusal text calls
// refused() (shows and logs) or logRefusal() (logs only) once it has let go of
// its lock. The entry is its own small write (it joins a transaction still
// open, so refuse after the rollback). False with error when it cannot be
// written; the refusal stands either way.
bool logRefusal(const ServiceContext& ctx, const QString& text, QString* error = nullptr);
// Shows the refusal (kind 2), logs it and answers false.
bool refused(const ServiceContext& ctx, const QString& text);

QString rightText(Session::Right right);
// "您没有使用“<action caption>”的权限！"
QString actionText(int actionCode);
// "您没有操作仓库“<depot>”的权限！"
QString depotText(const QString& depot);
QString unauditText();
QString anyText();
} // namespace Rights
