/*
 * Reads and writes operators (OperList), roles (PartList) and role rights (PartLimit) for the
 * operators window, and changes an operator's own password. Reads go through DataModule's OpenQry
 * or FillList into lists the caller passes in. Each write opens a Transaction, makes its checks
 * inside it, writes, records an OperationLog entry and only then commits, so a failed log entry
 * leaves the write uncommitted. The helpers in the anonymous namespace show refusals and database
 * errors through ShowMess and report which box to focus. The saves first require action 103
 * through Rights, and the deletes require the administrator.
 */
#include "operatorservice.h"

#include "data/datamodule.h"
#include "data/transaction.h"
#include "log/operationlog.h"
#include "messenger.h"
#include "password.h"
#include "rights.h"
#include "session.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Why a write failed: the statement's error, else the transaction's.
QString operSvcReason(const QSqlQuery& q, const Transaction& tx)
{
    // A statement that ran without error has an invalid lastError, so a failed begin or commit
    // falls back to the transaction's message.
    return q.lastError().isValid() ? q.lastError().text() : tx.errorString();
}
// Flag columns hold 0 or 1; the loaders read any non-zero value back as true.
int operSvcBit(bool b)
{
    return b ? 1 : 0;
}

// Reuses q, so the caller's later q.next() and numRowsAffected() refer to this statement.
bool operSvcExec(QSqlQuery& q, const QString& sql, const SqlParams& params = {})
{
    return Sql::exec(q, sql, params);
}

// Shows the message of a refused save and names the box to focus.
bool operSvcRefuse(const QString& text, int kind, OperatorService::Field field, OperatorService::Field* badField)
{
    if (badField)
        *badField = field;
    ShowMess(text, kind);
    return false;
}

// The same for the guarded saves: a refused check is Refused, a database error Failed.
ServiceResult operSvcRefused(
    const QString& text, int kind, OperatorService::Field field, OperatorService::Field* badField)
{
    operSvcRefuse(text, kind, field, badField);
    // Example: a duplicate code shown as Information returns Refused, and a database failure shown
    // as Error returns Failed. A Warning (row gone, built-in operator) also counts as Refused.
    return kind == Messenger::Error ? ServiceResult::Failed : ServiceResult::Refused;
}

// Operators and roles are written only with the operators window's right.
constexpr int operSvcAction = 103;

// What the log keeps of an operator's rights and depots: the state saved.
QString operSvcRightsText(const OperatorService::Operator& op)
{
    // Pairs each personal right flag with its log label, in the same order as the nine flags
    // loadOperator fills.
    const std::pair<bool, const char*> rights[]
        = {{op.rNew, "新增"}, {op.rEdit, "修改"}, {op.rDel, "删除"}, {op.rCheck, "审核"}, {op.rSet, "设计"},
            {op.rYGedit, "员工"}, {op.rHPedit, "货品"}, {op.rKHedit, "客户"}, {op.rPrice, "单价"}};
    QStringList held;
    for (const auto& [has, name] : rights)
        if (has)
            held << QString::fromUtf8(name);
    // A restricted list is parsed the way the session parses it, so the log shows the depots that
    // will apply; an unrestricted operator gets a fixed label.
    const QString depots
        = op.ckFlag == 1 ? Session::parseDepotList(op.depot.trimmed()).join(QLatin1Char(',')) : QStringLiteral("全部");
    // Example: only rNew and rDel held gives their two labels joined by a comma; no right held
    // gives the fixed none label.
    return QStringLiteral("权限：%1；仓库：%2")
        .arg(held.isEmpty() ? QStringLiteral("无") : held.join(QLatin1Char(',')), depots);
}

bool operSvcLog(
    const ServiceContext& ctx, const QString& kind, const QString& object, const QString& summary, QString* reason)
{
    // OperationLog fills reason only when recording fails; callers test it for emptiness to choose
    // which error to show.
    return OperationLog::record(ctx, kind, object, summary, {}, reason);
}
} // namespace

// The left join keeps an operator whose role code matches no PartList row, with an empty role
// name.
bool OperatorService::operators(const ServiceContext& ctx, QList<OperatorRow>& rows)
{
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q,
            QStringLiteral("Select O.F_Code, O.F_Name, P.F_Name As P_Name, O.F_Mem, O.F_Flag from OperList As O "
                           "Left Join PartList As P On O.F_PartCode = P.F_Code order by O.F_ID")))
        return false;
    // Cleared only after the query opened, so on failure the caller's list keeps its earlier
    // contents.
    rows.clear();
    while (q.next())
        rows << OperatorRow {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toInt() != 0};
    return true;
}

bool OperatorService::roles(const ServiceContext& ctx, QList<RoleRow>& rows)
{
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q, QStringLiteral("Select F_Code, F_Name, F_Mem, F_Flag from PartList order by F_ID")))
        return false;
    rows.clear();
    while (q.next())
        rows << RoleRow {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0};
    return true;
}

// COALESCE counts a NULL flag as enabled, so only roles flagged non-zero are left out.
bool OperatorService::roleNames(const ServiceContext& ctx, QStringList& names)
{
    return ctx.data().FillList(
        QStringLiteral("Select F_Name From PartList Where COALESCE(F_Flag,0) = 0 order by F_ID"), names);
}

bool OperatorService::offeredRights(const ServiceContext& ctx, QList<Right>& rights)
{
    QSqlQuery q(ctx.data().db());
    // Only Limits rows with F_Flag 1 are offered. loadRole filters granted codes by the same flag,
    // so a right no longer offered also drops out of a loaded role.
    if (!ctx.data().OpenQry(
            q, QStringLiteral("Select F_Code, F_Name from Limits where COALESCE(F_Flag,0) = 1 Order by F_Code")))
        return false;
    rights.clear();
    while (q.next())
        rights << Right {q.value(0).toString(), q.value(1).toString()};
    return true;
}

bool OperatorService::depotNames(const ServiceContext& ctx, QStringList& names)
{
    // Depots are the rows of the shared code table whose type is 'depot'.
    return ctx.data().FillList(QStringLiteral("select F_name from T_code where F_type = 'depot' order by F_ID"), names);
}

OperatorService::LoadResult OperatorService::loadOperator(const ServiceContext& ctx, const QString& code, Operator& op)
{
    QSqlQuery q(ctx.data().db());
    // When the join yields several rows for the code, the order puts an enabled role first (NULL
    // flag counting as enabled), then the lowest role ID. Only that first row is read.
    if (!ctx.data().OpenQry(q,
            QStringLiteral("Select O.F_ID, O.F_Code, O.F_Name, P.F_Name As P_Name, O.F_Mem, O.F_Flag, O.F_new, "
                           "O.F_edit, O.F_del, O.F_check, O.F_set, O.F_YGedit, O.F_HPedit, O.F_KHedit, O.F_price, "
                           "O.F_ckFlag, O.F_depot from OperList As O Left Join PartList As P On O.F_PartCode = "
                           "P.F_Code Where O.F_Code = :code order by COALESCE(P.F_Flag,0), P.F_ID"),
            {{QStringLiteral("code"), code}}))
        return LoadFailed;
    if (!q.next())
        return NotFound;
    // Reset only once a row is found, so NotFound and LoadFailed leave the caller's struct as it
    // was; the reset also leaves password empty.
    op = Operator();
    op.id = q.value(0).toLongLong();
    op.code = q.value(1).toString();
    op.name = q.value(2).toString();
    op.roleName = q.value(3).toString();
    op.mem = q.value(4).toString();
    op.disabled = q.value(5).toInt() != 0;
    // Columns 6 to 14 hold the nine right flags in this pointer order; column 15 is ckFlag and 16
    // the depot list.
    bool* rights[9]
        = {&op.rNew, &op.rEdit, &op.rDel, &op.rCheck, &op.rSet, &op.rYGedit, &op.rHPedit, &op.rKHedit, &op.rPrice};
    for (int i = 0; i < 9; ++i)
        *rights[i] = q.value(6 + i).toInt() != 0;
    // Any ckFlag other than 1 counts as unrestricted and the depot list is not loaded, matching
    // saveOperator, which stores an empty list then.
    op.ckFlag = q.value(15).toInt() == 1 ? 1 : 0;
    if (op.ckFlag == 1)
        op.depot = q.value(16).toString();
    return Loaded;
}

OperatorService::LoadResult OperatorService::loadRole(const ServiceContext& ctx, const QString& code, Role& role)
{
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q,
            QStringLiteral("Select F_ID, F_Code, F_Name, F_Mem, F_Flag from PartList Where F_Code = :code "
                           "order by F_ID"),
            {{QStringLiteral("code"), code}}))
        return LoadFailed;
    if (!q.next())
        return NotFound;
    // As in loadOperator, role is overwritten only after its row is found.
    role = Role();
    role.id = q.value(0).toLongLong();
    role.code = q.value(1).toString();
    role.name = q.value(2).toString();
    role.mem = q.value(3).toString();
    role.disabled = q.value(4).toInt() != 0;
    QSqlQuery r(ctx.data().db());
    // A second query reads the granted rights under the stored code. Rights whose Limits row is
    // missing or not offered (flag not 1) are skipped.
    if (!ctx.data().OpenQry(r,
            QStringLiteral("Select P.F_LmtCode, L.F_Name from PartLimit As P Left Join Limits As L on P.F_LmtCode = "
                           "L.F_Code Where (P.F_PartCode = :code) and(COALESCE(L.F_flag,0) = 1) "),
            {{QStringLiteral("code"), role.code}}))
        return LoadFailed;
    // Duplicate PartLimit rows fold into one code each, kept in read order.
    while (r.next()) {
        const QString c = r.value(0).toString();
        if (!role.rightCodes.contains(c))
            role.rightCodes << c;
    }
    return Loaded;
}

ServiceResult OperatorService::saveOperator(const ServiceContext& ctx, const Operator& op, Field* badField)
{
    // Starts at NoField, so a successful save or a rights refusal leaves no stale box to focus.
    if (badField)
        *badField = NoField;
    bool readFailed = false;
    // readFailed separates a database error while reading rights from the acting operator simply
    // lacking the right.
    if (!Rights::requireAction(ctx, operSvcAction, &readFailed))
        return readFailed ? ServiceResult::Failed : ServiceResult::Forbidden;
    const QString code = op.code.trimmed();
    if (code.isEmpty())
        return operSvcRefused(emptyCodeText(), Messenger::Information, CodeField, badField);
    // Only checked for blank here; the name is resolved to a role code inside the transaction.
    if (op.roleName.trimmed().isEmpty())
        return operSvcRefused(emptyRoleText(), Messenger::Information, RoleField, badField);
    // A non-zero id updates the existing row. The update never writes F_Code, so there the trimmed
    // code serves only the duplicate check and the log.
    const bool editUse = op.id != 0;
    // A blank box keeps the stored password: the editor never shows it, and
    // hashing the stored form again would lock the operator out.
    const bool setPassword = !editUse || !op.password.trimmed().isEmpty();
    // Hashed before the transaction: it takes a moment and needs no lock.
    const QString storedPassword = setPassword ? SavePass(op.password) : QString();

    // Serialised with other writers, so the duplicate check below still holds
    // when this write commits.
    Transaction tx(ctx.data().connection(), Transaction::Serialized);
    QSqlQuery q(ctx.data().db());
    if (!tx.isActive())
        return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
    if (editUse) {
        // The stored code is read by ID rather than taken from op.code, so an edit of the built-in
        // operator is refused even when the code box was changed.
        if (!operSvcExec(
                q, QStringLiteral("select F_Code from OperList where F_ID = :id"), {{QStringLiteral("id"), op.id}}))
            return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
        // The row was deleted after the editor loaded it.
        if (!q.next())
            return operSvcRefused(operatorGoneText(), Messenger::Warning, NoField, badField);
        if (isBuiltIn(q.value(0).toString()))
            return operSvcRefused(builtInEditText(), Messenger::Warning, NoField, badField);
    } else if (isBuiltIn(code)) {
        // Whoever holds "000" has every right; it is never made here, even when the row is missing.
        return operSvcRefused(duplicateCodeText(), Messenger::Information, CodeField, badField);
    }
    // For an edit the operator's own row is excluded by its ID; any other row with this code is a
    // duplicate.
    if (!operSvcExec(q, QStringLiteral("Select F_ID from OperList Where F_Code = :code and F_ID <> :id"),
            {{QStringLiteral("code"), code}, {QStringLiteral("id"), op.id}}))
        return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
    if (q.next())
        return operSvcRefused(duplicateCodeText(), Messenger::Information, CodeField, badField);
    const bool restricted = op.ckFlag == 1;
    // The session reads the list with this parser: a list it reads as no depot is refused.
    if (restricted && Session::parseDepotList(op.depot.trimmed()).isEmpty())
        return operSvcRefused(emptyDepotText(), Messenger::Information, DepotField, badField);
    // Roles are chosen by the untrimmed name as roleNames listed it. If several share it, an
    // enabled one (NULL flag counting as enabled) and then the lowest ID wins.
    if (!operSvcExec(q,
            QStringLiteral("select F_Code from PartList Where F_Name = :name order by COALESCE(F_Flag,0), F_ID"),
            {{QStringLiteral("name"), op.roleName}}))
        return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
    if (!q.next())
        return operSvcRefused(unknownRoleText(), Messenger::Information, RoleField, badField);
    const QString partCode = q.value(0).toString();

    // Text fields are stored trimmed. The depot list is kept only for a restricted operator and
    // emptied otherwise, so no old list survives a switch to all depots.
    SqlParams p = {{QStringLiteral("Name"), op.name.trimmed()}, {QStringLiteral("PartCode"), partCode},
        {QStringLiteral("Mem"), op.mem.trimmed()}, {QStringLiteral("Flag"), operSvcBit(op.disabled)},
        {QStringLiteral("new"), operSvcBit(op.rNew)}, {QStringLiteral("edit"), operSvcBit(op.rEdit)},
        {QStringLiteral("del"), operSvcBit(op.rDel)}, {QStringLiteral("check"), operSvcBit(op.rCheck)},
        {QStringLiteral("set"), operSvcBit(op.rSet)}, {QStringLiteral("YGedit"), operSvcBit(op.rYGedit)},
        {QStringLiteral("HPedit"), operSvcBit(op.rHPedit)}, {QStringLiteral("KHedit"), operSvcBit(op.rKHedit)},
        {QStringLiteral("price"), operSvcBit(op.rPrice)}, {QStringLiteral("ckFlag"), restricted ? 1 : 0},
        {QStringLiteral("depot"), restricted ? op.depot.trimmed() : QString()}};
    // Bound only when the statement names it. The update adds the column only with setPassword,
    // and a new operator always has setPassword true, matching the insert.
    if (setPassword)
        p.insert(QStringLiteral("PassWord"), storedPassword);
    QString logReason;
    bool ok;
    if (editUse) {
        p.insert(QStringLiteral("ID"), op.id);
        // A count other than exactly one, for example zero when the row vanished, fails the save.
        ok = operSvcExec(q,
                 QStringLiteral("Update OperList Set F_Name = :Name,")
                     + (setPassword ? QStringLiteral("F_PassWord = :PassWord, ") : QString())
                     + QStringLiteral("F_PartCode = :PartCode,F_Mem = :Mem,F_Flag = :Flag,F_new = :new, F_edit = "
                                      ":edit,F_del = :del,F_check = :check,F_set = :set,F_YGedit = :YGedit, F_HPedit "
                                      "= :HPedit,F_KHedit = :KHedit,F_price = :price,F_ckFlag = :ckFlag, F_depot = "
                                      ":depot Where F_ID = :ID"),
                 p)
            && q.numRowsAffected() == 1;
        // The summary states whether the password changed, never its value. The entry is written
        // before commit, so a failed entry fails the whole save.
        if (ok)
            ok = operSvcLog(ctx, QStringLiteral("operator-edit"), code,
                QStringLiteral("修改操作员%1（%2），角色%3，%4%5")
                    .arg(code, op.name.trimmed(), op.roleName, operSvcRightsText(op),
                        setPassword ? QStringLiteral("，密码已更改") : QString()),
                &logReason);
    } else {
        p.insert(QStringLiteral("Code"), code);
        ok = operSvcExec(q,
            QStringLiteral("Insert Into OperList(F_Code,F_Name,F_PassWord,F_PartCode,F_Mem, "
                           "F_Flag,F_new,F_edit,F_del,F_check,F_set,F_YGedit,F_HPedit,F_KHedit, F_price,F_ckFlag,"
                           "F_depot) Values(:Code,:Name,:PassWord,:PartCode,:Mem,:Flag,:new,:edit,:del, "
                           ":check,:set,:YGedit,:HPedit,:KHedit,:price,:ckFlag,:depot)"),
            p);
        if (ok)
            ok = operSvcLog(ctx, QStringLiteral("operator-new"), code,
                QStringLiteral("新增操作员%1（%2），角色%3，%4")
                    .arg(code, op.name.trimmed(), op.roleName, operSvcRightsText(op)),
                &logReason);
    }
    // commit is tried only when every step succeeded. logReason, when set, is the more specific
    // cause; otherwise the statement's or the transaction's error is shown.
    if (!ok || !tx.commit())
        return operSvcRefused(
            saveFailText(logReason.isEmpty() ? operSvcReason(q, tx) : logReason), Messenger::Error, NoField, badField);
    return ServiceResult::Done;
}

ServiceResult OperatorService::saveRole(const ServiceContext& ctx, const Role& role, Field* badField)
{
    // Cleared first, as in saveOperator.
    if (badField)
        *badField = NoField;
    bool readFailed = false;
    if (!Rights::requireAction(ctx, operSvcAction, &readFailed))
        return readFailed ? ServiceResult::Failed : ServiceResult::Forbidden;
    // A non-zero id updates the existing role; 0 inserts a new one.
    const bool editUse = role.id != 0;
    QString code = role.code.trimmed();
    if (code.isEmpty())
        return operSvcRefused(emptyRoleCodeText(), Messenger::Information, CodeField, badField);
    // Operators are given a role by its name: a role without one, or with the
    // name of another, could not be told apart in the operator editor.
    const QString name = role.name.trimmed();
    if (name.isEmpty())
        return operSvcRefused(emptyRoleNameText(), Messenger::Information, NameField, badField);

    Transaction tx(ctx.data().connection(), Transaction::Serialized);
    QSqlQuery q(ctx.data().db());
    if (!tx.isActive())
        return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
    if (editUse) {
        if (!operSvcExec(
                q, QStringLiteral("select F_Code from PartList where F_ID = :id"), {{QStringLiteral("id"), role.id}}))
            return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
        if (!q.next())
            return operSvcRefused(roleGoneText(), Messenger::Warning, NoField, badField);
        // The code of a stored role does not change; its rights stay under the code its operators refer to.
        code = q.value(0).toString();
    }
    // Code and name are checked apart so the refusal can point at the right box. The own row is
    // excluded by ID on an edit.
    if (!operSvcExec(q, QStringLiteral("Select F_ID from PartList Where F_Code = :code and F_ID <> :id"),
            {{QStringLiteral("code"), code}, {QStringLiteral("id"), role.id}}))
        return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
    if (q.next())
        return operSvcRefused(duplicateRoleCodeText(), Messenger::Information, CodeField, badField);
    if (!operSvcExec(q, QStringLiteral("Select F_ID from PartList Where F_Name = :name and F_ID <> :id"),
            {{QStringLiteral("name"), name}, {QStringLiteral("id"), role.id}}))
        return operSvcRefused(saveFailText(operSvcReason(q, tx)), Messenger::Error, NoField, badField);
    if (q.next())
        return operSvcRefused(duplicateRoleNameText(), Messenger::Information, NameField, badField);

    const SqlParams p = {{QStringLiteral("Name"), name}, {QStringLiteral("Mem"), role.mem.trimmed()},
        {QStringLiteral("Flag"), operSvcBit(role.disabled)}, {QStringLiteral("Code"), code},
        {QStringLiteral("ID"), role.id}};
    // An update must touch exactly one row; an insert only needs its statement to succeed.
    bool ok = editUse
        ? operSvcExec(
              q, QStringLiteral("Update PartList Set F_Name = :Name, F_Mem = :Mem,F_Flag = :Flag Where F_ID = :ID"), p)
            && q.numRowsAffected() == 1
        : operSvcExec(
            q, QStringLiteral("Insert Into PartList(F_Code,F_Name,F_Mem,F_Flag) Values(:Code,:Name,:Mem,:Flag)"), p);
    // Rights are replaced wholesale: every PartLimit row of the code is deleted, then the listed
    // rights are inserted, all before the single commit.
    ok = ok
        && operSvcExec(
            q, QStringLiteral("Delete From PartLimit Where F_PartCode = :code"), {{QStringLiteral("code"), code}});
    QStringList written;
    // Each code is written once even if listed twice, and written counts the inserted rows.
    // Example: rightCodes A, B, A inserts A and B and logs 2.
    for (const QString& right : role.rightCodes) {
        // After any failed statement the loop runs nothing more; the save then fails below.
        if (!ok)
            break;
        if (written.contains(right))
            continue;
        written << right;
        ok = operSvcExec(q, QStringLiteral("Insert into PartLimit(F_PartCode,F_LmtCode)Values(:PartCode, :LmtCode)"),
            {{QStringLiteral("PartCode"), code}, {QStringLiteral("LmtCode"), right}});
    }
    QString logReason;
    // An edit is logged as role-rights and a new role as role-new, both with the disabled mark and
    // the rights written.
    if (ok)
        ok = operSvcLog(ctx, editUse ? QStringLiteral("role-rights") : QStringLiteral("role-new"), code,
            QStringLiteral("%1角色%2（%3）%4，权限%5项：%6")
                .arg(editUse ? QStringLiteral("修改") : QStringLiteral("新增"), code, name,
                    role.disabled ? QStringLiteral("，已停用") : QString(), QString::number(written.size()),
                    written.join(QLatin1Char(','))),
            &logReason);
    if (!ok || !tx.commit())
        return operSvcRefused(
            saveFailText(logReason.isEmpty() ? operSvcReason(q, tx) : logReason), Messenger::Error, NoField, badField);
    return ServiceResult::Done;
}

bool OperatorService::deleteOperator(const ServiceContext& ctx, const QString& code)
{
    // requireAdmin shows adminOnlyText itself on refusal.
    if (!Rights::requireAdmin(ctx, adminOnlyText()))
        return false;
    if (isBuiltIn(code)) {
        ShowMess(builtInDeleteText(), Messenger::Warning);
        return false;
    }
    // Unlike the saves, this transaction is opened without Serialized.
    Transaction tx(ctx.data().connection());
    QSqlQuery q(ctx.data().db());
    QString logReason;
    // Deleting a code that no longer exists counts as success and writes no log entry. Otherwise
    // the entry must be written before commit.
    const bool ok = tx.isActive()
        && operSvcExec(
            q, QStringLiteral("Delete from OperList Where F_Code = :code "), {{QStringLiteral("code"), code}})
        && (q.numRowsAffected() == 0
            || operSvcLog(
                ctx, QStringLiteral("operator-delete"), code, QStringLiteral("删除操作员%1").arg(code), &logReason))
        && tx.commit();
    if (!ok) {
        // logReason, when set, replaces the statement's or the transaction's error.
        ShowMess(
            FailureText::withReason(DataModule::execFailText(), logReason.isEmpty() ? operSvcReason(q, tx) : logReason),
            Messenger::Error);
        return false;
    }
    return true;
}

bool OperatorService::deleteRole(const ServiceContext& ctx, const QString& code)
{
    if (!Rights::requireAdmin(ctx, adminOnlyText()))
        return false;
    // One parameter set serves all three statements, each binding :code.
    const SqlParams p = {{QStringLiteral("code"), code}};
    QString logReason;
    Transaction tx(ctx.data().connection(), Transaction::Serialized);
    QSqlQuery q(ctx.data().db());
    // The log summary reads numRowsAffected after the operator update, so it counts the operators
    // left without a role. The built-in operator keeps its role code.
    const bool ok = tx.isActive() && operSvcExec(q, QStringLiteral("Delete from PartList Where F_Code = :code "), p)
        && operSvcExec(q, QStringLiteral("Delete From PartLimit where F_PartCode = :code "), p)
        && operSvcExec(
            q, QStringLiteral("Update OperList Set F_PartCode = '' Where F_PartCode = :code and F_Code <> '000'"), p)
        && operSvcLog(ctx, QStringLiteral("role-delete"), code,
            QStringLiteral("删除角色%1，%2个操作员不再有角色").arg(code, QString::number(q.numRowsAffected())),
            &logReason)
        && tx.commit();
    if (!ok) {
        // Without a log reason only the fixed text is shown, unlike deleteOperator, which appends
        // the statement's error.
        ShowMess(logReason.isEmpty() ? DataModule::execFailText()
                                     : FailureText::withReason(DataModule::execFailText(), logReason),
            Messenger::Error);
        return false;
    }
    return true;
}

OperatorService::PasswordResult OperatorService::changePassword(const ServiceContext& ctx, const QString& operCode,
    const QString& oldPassword, const QString& newPassword, const QString& repeated)
{
    QSqlQuery q(ctx.data().db());
    // A failed query returns PasswordSaveFailed without showing a message here.
    if (!ctx.data().OpenQry(q, QStringLiteral("Select F_ID,F_PassWord From OperList Where (F_Code = :code)"),
            {{QStringLiteral("code"), operCode}}))
        return PasswordSaveFailed;
    // A blank code is refused even when a row with such a code exists.
    if (operCode.trimmed().isEmpty() || !q.next()) {
        ShowMess(noOperatorText(), Messenger::Warning);
        return NoOperator;
    }
    const qint64 id = q.value(0).toLongLong();
    const QString seen = q.value(1).toString();
    // Releases the result set before q runs the update.
    q.finish();
    // The stored form is read into seen and kept for the guarded update below.
    if (!CheckPass(seen, oldPassword)) {
        ShowMess(wrongOldPasswordText(), Messenger::Warning);
        return WrongOldPassword;
    }
    // Only the trimmed entries are compared, but SavePass receives newPassword as typed.
    if (newPassword.trimmed() != repeated.trimmed()) {
        ShowMess(newPasswordsDifferText(), Messenger::Information);
        return NewPasswordsDiffer;
    }
    // Hashed before the transaction opens, as in saveOperator.
    const QString stored = SavePass(newPassword);
    // Written only over the password the old one was checked against: a change
    // made elsewhere in between is not overwritten unseen.
    Transaction tx(ctx.data().connection());
    const bool ok = tx.isActive()
        && operSvcExec(q,
            QStringLiteral("Update OperList Set F_PassWord = :pass Where F_ID = :id and COALESCE(F_PassWord,'') = "
                           ":seen"),
            {{QStringLiteral("pass"), stored}, {QStringLiteral("id"), id}, {QStringLiteral("seen"), seen}});
    if (!ok) {
        ShowMess(saveFailText(operSvcReason(q, tx)), Messenger::Error);
        return PasswordSaveFailed;
    }
    // Zero rows means the stored password no longer equals seen, or the row is gone. The
    // transaction is then left uncommitted.
    if (q.numRowsAffected() != 1) {
        ShowMess(passwordChangedElsewhereText(), Messenger::Warning);
        return PasswordSaveFailed;
    }
    // That it changed, never what it became.
    QString logReason;
    // The log uses the trimmed code, while the reads above used operCode as given.
    if (!operSvcLog(ctx, QStringLiteral("operator-password"), operCode.trimmed(),
            QStringLiteral("操作员%1的密码已更改").arg(operCode.trimmed()), &logReason)) {
        ShowMess(saveFailText(logReason), Messenger::Error);
        return PasswordSaveFailed;
    }
    if (!tx.commit()) {
        ShowMess(saveFailText(operSvcReason(q, tx)), Messenger::Error);
        return PasswordSaveFailed;
    }
    // Shown only after the commit succeeded.
    ShowMess(passwordChangedText(), Messenger::Information);
    return PasswordChanged;
}

QList<bool> OperatorService::depotTicks(const QStringList& names, const QString& current)
{
    // One flag per name, in the order of names. Example: names A, B, C with a stored list holding
    // B gives false, true, false.
    const QStringList held = Session::parseDepotList(current);
    QList<bool> ticks;
    ticks.reserve(names.size());
    for (const QString& n : names)
        ticks << held.contains(n);
    return ticks;
}

QString OperatorService::depotList(const QStringList& ticked)
{
    QStringList once;
    // The first occurrence of each name fixes its place. Example: ticked B, A, B gives a list of B
    // then A.
    for (const QString& n : ticked)
        if (!once.contains(n))
            once << n;
    return Session::formatDepotList(once);
}
