#pragma once

#include "servicecontext.h"
#include "session.h"

#include <QSet>
#include <QString>

// Operator login without any window: password check and loading the session.
class LoginService
{
public:
    enum Result { Ok, EmptyCode, UnknownCode, WrongPassword, Disabled };

    // Checks code and password (code trimmed; passwords compared trimmed, letter
    // case counting). The password is checked before the disabled mark, so a
    // stranger learns nothing about an operator he cannot log in as. "000" is
    // never refused as disabled: nothing in the program can disable it, and
    // locking out the only administrator could not be undone.
    // A refused attempt (unknown code, wrong password, disabled operator) is
    // written to the operation log as a failed login under the code typed;
    // logError gets the database's message when that entry cannot be written
    // (the attempt stays refused).
    static Result check(
        const ServiceContext& ctx, const QString& code, const QString& password, QString* logError = nullptr);
    // Logs the login of the context's operator once its session is loaded: a
    // re-login when it replaces previousOperCode's session. False with error
    // when the entry cannot be written.
    [[nodiscard]] static bool recordLogin(
        const ServiceContext& ctx, const QString& previousOperCode = {}, QString* error = nullptr);
    // Logs that the context's operator leaves the program.
    [[nodiscard]] static bool recordExit(const ServiceContext& ctx, QString* error = nullptr);
    // Loads the session values of the operator: name, role, rights, depot
    // restriction, company title, user-defined field captions. The session is
    // built anew and replaces `session` only when everything could be read;
    // false (and `session` untouched) when the operator's row is missing or a
    // query fails.
    [[nodiscard]] static bool loadSession(const ServiceContext& ctx, const QString& code, Session& session);
    // True when the built-in administrator "000" still has the empty password; false
    // once one is set, or when it cannot be read.
    static bool adminPasswordEmpty(const ServiceContext& ctx);
    // True when the role holds the right of the action (a PartLimit row) and the
    // role is not disabled.
    static bool hasRight(const ServiceContext& ctx, const QString& partCode, int actionCode);
    // The operator's role may use the action ("000" may use every one).
    static bool sessionHasRight(const ServiceContext& ctx, const Session& session, int actionCode);
    // Every action code the role grants (none while it is disabled), read at once (the main window asks for
    // all of them at each login). ok is false on a database error.
    static QSet<int> grantedActions(const ServiceContext& ctx, const QString& partCode, bool* ok = nullptr);
    // The operator's name; empty for an unknown code.
    static QString operatorName(const ServiceContext& ctx, const QString& code);
    // The company title: SysInfo's company name, then "(" telephone ")" when there is one.
    // ok is false on a database error.
    static QString companyTitle(const ServiceContext& ctx, bool* ok = nullptr);

    static QString emptyCodeText() { return QStringLiteral("请选择用户！"); }
    static QString unknownCodeText() { return QStringLiteral("此操作员并不存在，请重新选择操作员！"); }
    static QString wrongPasswordText() { return QStringLiteral("用户名或密码不正确，请重新输入！"); }
    static QString reloginFailedText() { return QStringLiteral("更换操作员失败!"); }
    static QString startupFailedText() { return QStringLiteral("非法操作员!"); }
    static QString disabledText() { return QStringLiteral("此操作员已被停用！"); }
    static QString sessionFailedText() { return QStringLiteral("无法读取操作员的权限，登录未完成！"); }
    // Wrong passwords allowed before the fourth ends the attempt.
    static constexpr int maxFailures = 4;
};
