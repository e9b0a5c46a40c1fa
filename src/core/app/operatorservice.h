#pragma once

#include "app/servicecontext.h"
#include "data/failuretext.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Session;

// Operators, roles and role rights (OperList, PartList, PartLimit, Limits) and
// the change of an operator's own password. Every write runs in one transaction
// whose checks (duplicate codes, the row still being there) are made inside it,
// so two workstations saving at once never leave a duplicate or half a record.
// Services show their message through ShowMess and return false.
class OperatorService
{
public:
    enum Field { NoField, CodeField, NameField, RoleField, DepotField };

    // One operator as the editor shows it.
    struct Operator
    {
        qint64 id = 0; // 0: a new operator
        QString code, name;
        QString password; // as typed; for a stored operator empty means "unchanged"
        QString roleName;
        QString mem;
        bool disabled = false;
        // The nine personal rights; a new operator starts with all of them.
        bool rNew = true, rEdit = true, rDel = true, rCheck = true, rSet = true;
        bool rYGedit = true, rHPedit = true, rKHedit = true, rPrice = true;
        int ckFlag = 0; // 1: only the depots of `depot`
        QString depot; // 'A','B'
    };
    struct OperatorRow
    {
        QString code, name, roleName, mem;
        bool disabled = false;
    };
    struct Role
    {
        qint64 id = 0; // 0: a new role
        QString code, name, mem;
        bool disabled = false;
        QStringList rightCodes; // Limits.F_Code of the rights it grants
    };
    struct RoleRow
    {
        QString code, name, mem;
        bool disabled = false;
    };
    struct Right
    {
        QString code, name;
    };
    enum LoadResult { Loaded, NotFound, LoadFailed };
    enum PasswordResult { PasswordChanged, NoOperator, WrongOldPassword, NewPasswordsDiffer, PasswordSaveFailed };

    static bool isBuiltIn(const QString& code) { return code.trimmed() == QLatin1String("000"); }

    // The lists of the operators window, in the order rows were added.
    [[nodiscard]] static bool operators(const ServiceContext& ctx, QList<OperatorRow>& rows);
    [[nodiscard]] static bool roles(const ServiceContext& ctx, QList<RoleRow>& rows);
    // Names of the roles an operator may be given (not disabled).
    [[nodiscard]] static bool roleNames(const ServiceContext& ctx, QStringList& names);
    // The rights a role may be granted (Limits rows offered), in code order.
    [[nodiscard]] static bool offeredRights(const ServiceContext& ctx, QList<Right>& rights);
    // Depot names of the code list, in their order.
    [[nodiscard]] static bool depotNames(const ServiceContext& ctx, QStringList& names);

    // The password is never read back: the editor starts with an empty box.
    [[nodiscard]] static LoadResult loadOperator(const ServiceContext& ctx, const QString& code, Operator& op);
    [[nodiscard]] static LoadResult loadRole(const ServiceContext& ctx, const QString& code, Role& role);

    // Checks and writes the operator (insert when id is 0, else update; a stored
    // operator keeps its code). False with the message shown; badField tells
    // which box to focus. The acting operator needs the operators window's
    // right (action 103): Forbidden, with the refusal shown and nothing written;
    // Refused: a check failed; Failed: a database error (shown).
    [[nodiscard]] static ServiceResult saveOperator(
        const ServiceContext& ctx, const Operator& op, Field* badField = nullptr);
    // Checks and writes the role with its rights; the same right and answers.
    [[nodiscard]] static ServiceResult saveRole(const ServiceContext& ctx, const Role& role, Field* badField = nullptr);
    // Only the built-in administrator deletes, and "000" is never deleted.
    [[nodiscard]] static bool deleteOperator(const ServiceContext& ctx, const QString& code);
    // Deletes the role, its rights, and clears the role of its operators, so a
    // later role with the same code does not pick them up.
    [[nodiscard]] static bool deleteRole(const ServiceContext& ctx, const QString& code);

    // Changes the password of the operator; shows the message of the outcome.
    static PasswordResult changePassword(const ServiceContext& ctx, const QString& operCode, const QString& oldPassword,
        const QString& newPassword, const QString& repeated);

    // Which of the depot names are in the stored list: by exact name, as the
    // session reads the list, so 'AB' does not tick a depot named A.
    static QList<bool> depotTicks(const QStringList& names, const QString& current);
    // The stored list of the ticked names (in order, each once).
    static QString depotList(const QStringList& ticked);

    static QString saveFailText() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    // The fixed text and, on the line under it, the database's reason.
    static QString saveFailText(const QString& reason) { return FailureText::withReason(saveFailText(), reason); }
    static QString emptyCodeText() { return QStringLiteral("操作员编号不能为空！"); }
    static QString emptyRoleText() { return QStringLiteral("角色类型不能为空，请选择角色！"); }
    static QString duplicateCodeText() { return QStringLiteral("操作员编号重复!"); }
    static QString emptyDepotText() { return QStringLiteral("所属仓库名称不能为空！"); }
    static QString unknownRoleText() { return QStringLiteral("所选角色不存在，请重新选择角色！"); }
    static QString builtInEditText() { return QStringLiteral("此用户为系统专用用户，不能被编辑！"); }
    static QString builtInDeleteText() { return QStringLiteral("此用户为系统专用用户，不能被删除！"); }
    static QString operatorGoneText() { return QStringLiteral("此用户已被删除，不能保存！"); }
    static QString emptyRoleCodeText() { return QStringLiteral("角色编号不能为空！"); }
    static QString emptyRoleNameText() { return QStringLiteral("角色名称不能为空！"); }
    static QString duplicateRoleCodeText() { return QStringLiteral("角色编号重复!"); }
    static QString duplicateRoleNameText() { return QStringLiteral("角色名称重复!"); }
    static QString roleGoneText() { return QStringLiteral("此角色已被删除，不能保存！"); }
    static QString adminOnlyText() { return QStringLiteral("只有系统管理员才能删除！"); }
    static QString wrongOldPasswordText() { return QStringLiteral("旧口令输入错误，不能更改！"); }
    static QString newPasswordsDifferText() { return QStringLiteral("新口令错误，不能更改！"); }
    static QString passwordChangedText() { return QStringLiteral("更改口令成功！"); }
    static QString noOperatorText() { return QStringLiteral("当前操作员不存在，不能更改口令！"); }
    static QString passwordChangedElsewhereText() { return QStringLiteral("口令已在别处被更改，请重新输入旧口令！"); }
};
