/*
 * Checks an operator's code and password against OperList, writing every refused attempt to the
 * operation log, and records login, relogin and exit events. loadSession() builds a Session from
 * OperList, SysInfo and KeyValue and replaces the caller's session only when every read succeeded.
 * The rights queries read PartLimit, always excluding any role that has a disabled mark.
 */
#include "loginservice.h"

#include "data/datamodule.h"
#include "log/operationlog.h"
#include "password.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// A disabled role grants nothing: its rights count only while no row of that
// role code carries the disabled mark.
QString grantingRoleClause()
{
    // Starts with "and", so it must follow a WHERE clause, and it refers to PartLimit by its table
    // name.
    return QStringLiteral("and not exists (select 1 from PartList P where P.F_Code = PartLimit.F_PartCode "
                          "and COALESCE(P.F_Flag,0) <> 0) ");
}
} // namespace

LoginService::Result LoginService::check(
    const ServiceContext& ctx, const QString& code, const QString& password, QString* logError)
{
    // The trimmed code is used both for the lookup and for the log entry.
    const QString c = code.trimmed();
    if (c.isEmpty())
        return EmptyCode;
    QString name;
    // A lambda, so every early outcome still reaches the logging below. It fills name, so a
    // wrong-password entry carries the operator's name.
    const Result r = [&] {
        QSqlQuery q(ctx.data().db());
        // A query that fails to open is reported as UnknownCode, the same as a missing row.
        if (!ctx.data().OpenQry(q,
                QStringLiteral("select F_Name, F_PassWord, F_Flag from OperList where F_Code = :code"),
                {{QStringLiteral("code"), c}}))
            return UnknownCode;
        if (!q.next() || q.value(0).toString().trimmed().isEmpty())
            return UnknownCode;
        name = q.value(0).toString();
        if (!CheckPass(q.value(1).toString(), password))
            return WrongPassword;
        // The password is checked first, so a disabled operator with a wrong password gets
        // WrongPassword. Operator "000" is never refused as disabled.
        if (q.value(2).toInt() == 1 && c != QLatin1String("000"))
            return Disabled;
        return Ok;
    }();
    if (r == Ok)
        return r;
    // Nothing changes on a refused login, but the attempt is kept: the log is
    // where someone trying passwords shows up.
    const QString why = r == WrongPassword ? QStringLiteral("密码错误")
        : r == Disabled                    ? QStringLiteral("操作员已停用")
                                           : QStringLiteral("操作员不存在");
    QString error;
    // logError is set only when writing the log entry fails and the caller passed a pointer. The
    // login result is returned either way.
    if (!OperationLog::recordAs(
            ctx, c, name, QStringLiteral("login-failed"), c, QStringLiteral("操作员%1登录失败：%2").arg(c, why), &error)
        && logError)
        *logError = error;
    return r;
}

bool LoginService::recordLogin(const ServiceContext& ctx, const QString& previousOperCode, QString* error)
{
    const Session& s = ctx.who();
    const QString previous = previousOperCode.trimmed();
    // An empty or blank previous code means a first login; any other value is logged as a switch
    // from that operator.
    if (previous.isEmpty())
        return OperationLog::record(ctx, QStringLiteral("login"), s.operCode,
            QStringLiteral("操作员%1（%2）登录").arg(s.operCode, s.operName), {}, error);
    return OperationLog::record(ctx, QStringLiteral("relogin"), s.operCode,
        QStringLiteral("由操作员%1更换为%2（%3）").arg(previous, s.operCode, s.operName), {}, error);
}

bool LoginService::recordExit(const ServiceContext& ctx, QString* error)
{
    const Session& s = ctx.who();
    return OperationLog::record(ctx, QStringLiteral("exit"), s.operCode,
        QStringLiteral("操作员%1（%2）退出系统").arg(s.operCode, s.operName), {}, error);
}

QString LoginService::operatorName(const ServiceContext& ctx, const QString& code)
{
    if (code.trimmed().isEmpty())
        return QString();
    return ctx.data().GetSqlStr(
        QStringLiteral("select F_Name from OperList Where F_Code = :code"), {{QStringLiteral("code"), code.trimmed()}});
}

QString LoginService::companyTitle(const ServiceContext& ctx, bool* ok)
{
    QSqlQuery q(ctx.data().db());
    // Only the first SysInfo row is read. ok reports whether the query opened, so a table with no
    // row still counts as read and gives an empty title.
    const bool opened = ctx.data().OpenQry(q, QStringLiteral("select f_code,f_phone from SysInfo"));
    if (ok)
        *ok = opened;
    if (!opened || !q.next())
        return QString();
    QString title = q.value(0).toString();
    const QString phone = q.value(1).toString();
    // For example, a code of "X" with a phone of "123" gives "X(123)". Without a phone, the title
    // is the code alone.
    if (!phone.isEmpty())
        title += QLatin1Char('(') + phone + QLatin1Char(')');
    return title;
}

bool LoginService::loadSession(const ServiceContext& ctx, const QString& code, Session& session)
{
    // Built from nothing and handed over only when complete: a new operator
    // never inherits anything of the previous one, and a failed load leaves the
    // previous session as it was.
    DataModule& d = ctx.data();
    Session s;
    s.operCode = code.trimmed();
    {
        QSqlQuery q(d.db());
        if (!d.OpenQry(q,
                QStringLiteral("select F_Name, F_PartCode, F_new,F_edit,F_del,F_check,F_set,F_YGedit,F_HPedit,"
                               "F_KHedit, F_price,F_CKflag,F_depot from OperList where F_code = :code"),
                {{QStringLiteral("code"), s.operCode}})
            || !q.next())
            return false;
        s.operName = q.value(0).toString();
        s.partCode = q.value(1).toString();
        if (s.operName.isEmpty())
            return false;
        // An administrator gets every right regardless of the columns, and keeps Session's
        // defaults for ckFlag and the permitted depots.
        if (s.isAdmin()) {
            s.rNew = s.rEdit = s.rDel = s.rCheck = s.rSet = s.rYGedit = s.rHPedit = s.rKHedit = s.rPrice = true;
        } else {
            s.rNew = q.value(2).toInt() != 0;
            s.rEdit = q.value(3).toInt() != 0;
            s.rDel = q.value(4).toInt() != 0;
            s.rCheck = q.value(5).toInt() != 0;
            s.rSet = q.value(6).toInt() != 0;
            s.rYGedit = q.value(7).toInt() != 0;
            s.rHPedit = q.value(8).toInt() != 0;
            s.rKHedit = q.value(9).toInt() != 0;
            s.rPrice = q.value(10).toInt() != 0;
            s.ckFlag = q.value(11).toInt();
            s.depotListText = q.value(12).toString();
            s.permittedDepots = Session::parseDepotList(s.depotListText);
        }
    }
    bool titleRead = false;
    s.companyTitle = companyTitle(ctx, &titleRead);
    // A SysInfo query that fails aborts the load, but an empty SysInfo does not.
    if (!titleRead)
        return false;
    {
        QSqlQuery q(d.db());
        if (!d.OpenQry(q, QStringLiteral("select F_Value, F_Flag from KeyValue order by F_ID")))
            return false;
        int n = 0;
        // Takes at most 11 captions, in F_ID order. With fewer rows, the remaining entries keep
        // Session's defaults.
        while (q.next() && n < 11) {
            s.zfCaptions[n] = q.value(0).toString();
            s.zfShown[n] = q.value(1).toInt() != 0;
            ++n;
        }
    }
    session = s;
    return true;
}

bool LoginService::hasRight(const ServiceContext& ctx, const QString& partCode, int actionCode)
{
    // The action code is bound as a string, so F_LmtCode is compared as text. The result is true
    // only when the F_ID that comes back is above zero.
    return ctx.data().GetSqlInt(
               QStringLiteral("Select F_ID from PartLimit Where (F_PartCode = :part)And(F_LmtCode = :code) ")
                   + grantingRoleClause(),
               {{QStringLiteral("part"), partCode}, {QStringLiteral("code"), QString::number(actionCode)}})
        > 0;
}

bool LoginService::sessionHasRight(const ServiceContext& ctx, const Session& session, int actionCode)
{
    // Administrators skip the query entirely.
    return session.isAdmin() || hasRight(ctx, session.partCode, actionCode);
}

QSet<int> LoginService::grantedActions(const ServiceContext& ctx, const QString& partCode, bool* ok)
{
    QSet<int> out;
    QSqlQuery q(ctx.data().db());
    const bool opened = ctx.data().OpenQry(q,
        QStringLiteral("select F_LmtCode from PartLimit where F_PartCode = :part ") + grantingRoleClause(),
        {{QStringLiteral("part"), partCode}});
    if (ok)
        *ok = opened;
    if (!opened)
        return out;
    while (q.next()) {
        bool isNumber = false;
        // Codes are trimmed before parsing, so " 301" counts. Codes that are not numbers are
        // skipped without notice.
        const int code = q.value(0).toString().trimmed().toInt(&isNumber);
        if (isNumber)
            out.insert(code);
    }
    return out;
}

bool LoginService::adminPasswordEmpty(const ServiceContext& ctx)
{
    // Read quietly: the login window asks before anyone logged in, and a failed
    // read must not claim the password is empty.
    QSqlQuery q(ctx.data().db());
    // Uses the same fixed administrator code that check() exempts from the disabled mark. A failed
    // read or a missing row gives false.
    if (!Sql::exec(q, QStringLiteral("select F_PassWord from OperList where F_Code = '000'")) || !q.next())
        return false;
    return q.value(0).toString().trimmed().isEmpty();
}
