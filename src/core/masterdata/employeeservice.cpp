/*
 * Backs the employee list and edit windows with SQL on t_employee. fromRecord turns a fetched row
 * into an EmployeeRecord, which save later writes back. listSql and searchChoices build the list's
 * filter and its drop-down values, while departments and duties fill the edit window's lists from
 * t_code. save and remove each check the session's rights first. They then do their reads, writes
 * and operation-log entry inside one transaction on the DataModule connection, and show their own
 * messages through ShowMess.
 */
#include "employeeservice.h"

#include "app/messenger.h"
#include "app/rights.h"
#include "data/datamodule.h"
#include "data/failuretext.h"
#include "data/transaction.h"
#include "data/valuelimits.h"
#include "employeepicture.h"
#include "likepattern.h"
#include "log/operationlog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <tuple>

namespace {
QString employeeRecordText(const QSqlRecord& r, const char* name)
{
    // A column the query did not select yields an empty string, so fromRecord also works on rows
    // from partial selects.
    const int i = r.indexOf(QString::fromLatin1(name));
    return i < 0 ? QString() : r.value(i).toString();
}
} // namespace

EmployeeRecord EmployeeRecord::fromRecord(const QSqlRecord& r)
{
    EmployeeRecord e;
    e.id = r.value(r.indexOf(QStringLiteral("F_ID"))).toLongLong();
    e.code = employeeRecordText(r, "F_Code");
    e.name = employeeRecordText(r, "F_Name");
    e.sex = employeeRecordText(r, "F_Sex");
    e.dept = employeeRecordText(r, "F_dept");
    e.duty = employeeRecordText(r, "F_duty");
    e.phone = employeeRecordText(r, "F_phone");
    e.mem = employeeRecordText(r, "F_Mem");
    // The flag is read through its text, and any value other than zero, such as "1", marks the
    // employee as having left.
    e.flag = employeeRecordText(r, "F_Flag").toInt() != 0;
    e.imagePath = employeeRecordText(r, "F_imagePath");
    // The picture bytes are taken only when the query selected the column; otherwise image stays
    // empty.
    const int image = r.indexOf(QStringLiteral("F_EmpImage"));
    if (image >= 0)
        e.image = r.value(image).toByteArray();
    // A freshly read record counts as unchanged, so saving it as read leaves the stored picture
    // untouched.
    e.imageChanged = false;
    return e;
}

QList<GridColumnSeed> EmployeeService::gridColumns()
{
    // Every column gets the same trailing seed values and differs only in field, caption and
    // width.
    auto col = [](const char* field, const char* caption, int width) {
        return GridColumnSeed {QString::fromLatin1(field), QString::fromUtf8(caption), width, 0, QString(), 0, true};
    };
    return {
        col("F_Code", "编码", 80),
        col("F_Name", "姓名", 90),
        col("F_Sex", "性别", 50),
        col("F_dept", "部门", 100),
        col("F_duty", "职务", 90),
        col("F_phone", "联系电话", 120),
        col("F_Mem", "备注", 200),
    };
}

QString EmployeeService::listSql(int item, const QString& text, bool includeLeft, SqlParams& params)
{
    QString sql = QStringLiteral("select * from t_employee where (1=1) ");
    // Code and the drop-down values match from the start, name and remarks anywhere.
    static const char* const columns[] = {"f_code", "f_name", "f_sex", "f_dept", "f_duty", "F_mem"};
    // The columns array is indexed by SearchItem, so its order must follow the enum from ByCode to
    // ByMem. Any item outside that range, such as -1, adds no filter. For ByDept with " Sales ",
    // the clause is "and COALESCE(f_dept,'') like :v", with v bound to the prefix pattern of
    // "Sales".
    if (item >= ByCode && item <= ByMem) {
        const QString v = text.trimmed();
        // COALESCE lets a row whose column is NULL be compared as empty text rather than dropped
        // by the like test.
        sql += QStringLiteral("and COALESCE(%1,'') like :v").arg(QString::fromLatin1(columns[item]))
            + LikePattern::escapeClause();
        params.insert(
            QStringLiteral("v"), item == ByName || item == ByMem ? LikePattern::contains(v) : LikePattern::prefix(v));
    }
    // Rows whose F_flag is NULL count as active, the same as 0.
    if (!includeLeft)
        sql += QStringLiteral("and COALESCE(F_flag,0) = 0 ");
    sql += QStringLiteral("order by f_code");
    return sql;
}

QStringList EmployeeService::searchChoices(const ServiceContext& ctx, int item)
{
    QStringList out;
    // Only the sex list keeps its fixed order. Items other than sex, department and duty get an
    // empty list.
    if (item == BySex)
        out = sexes();
    else if (item == ByDept)
        ctx.data().FillList(QStringLiteral("select distinct F_dept from t_employee where F_dept <> '' "), out);
    else if (item == ByDuty)
        ctx.data().FillList(QStringLiteral("select distinct f_duty from t_employee where f_duty <> '' "), out);
    // The same order on every backend, whatever its collation.
    if (item != BySex)
        out.sort();
    return out;
}

QStringList EmployeeService::departments(const ServiceContext& ctx)
{
    QStringList out;
    ctx.data().FillList(
        QStringLiteral("select distinct F_name from t_code where F_name <> '' and F_type = 'department' "), out);
    // Sorted here rather than in SQL, the same as searchChoices.
    out.sort();
    return out;
}

QStringList EmployeeService::duties(const ServiceContext& ctx)
{
    QStringList out;
    // Unlike departments, this list is ordered by the database, so its order follows the backend's
    // collation.
    ctx.data().FillList(
        QStringLiteral(
            "select distinct F_name from t_code where f_name <> ('') and F_type = 'empduty' order by F_name"),
        out);
    return out;
}

bool EmployeeService::save(const ServiceContext& ctx, EmployeeRecord& e, Field* badField)
{
    // Cleared first, so a save that fails on a database step rather than a check reports NoField.
    if (badField)
        *badField = NoField;
    if (!Rights::require(ctx, Session::Right::Employees)) {
        if (badField)
            *badField = Forbidden;
        return false;
    }
    // Every refusal that goes through here is shown as information and points the focus at the
    // code box.
    auto refuse = [&](const QString& text) {
        ShowMess(text, Messenger::Information);
        if (badField)
            *badField = CodeField;
        return false;
    };
    DataModule& d = ctx.data();
    // A stored employee keeps its code: the edit window shows it read-only.
    QString code = e.code.trimmed();
    // For a stored employee the code comes from the database, not from e.code, so whatever the
    // window holds, the row keeps its code.
    if (e.id > 0) {
        QSqlQuery q(d.db());
        if (!d.OpenQry(
                q, QStringLiteral("select F_Code from t_employee where F_ID = :id"), {{QStringLiteral("id"), e.id}}))
            return false;
        if (!q.next()) {
            // Deleted at another workstation meanwhile: an update would write nothing.
            ShowMess(QStringLiteral("该员工资料已被删除，无法保存！"), Messenger::Warning);
            return false;
        }
        code = q.value(0).toString().trimmed();
    }
    if (code.isEmpty())
        return refuse(QStringLiteral("当前员工编号不能为空！"));
    QSqlQuery dup(d.db());
    if (!d.OpenQry(
            dup, QStringLiteral("Select F_ID From t_employee Where F_Code = :code "), {{QStringLiteral("code"), code}}))
        return false;
    // A new employee has id 0, so any row with the code refuses it. An existing employee is
    // refused only by a row other than itself.
    while (dup.next())
        if (dup.value(0).toLongLong() != e.id)
            return refuse(QStringLiteral("员工编号重复，请重新输入！"));
    dup.finish();

    // Text the columns cannot hold is refused before anything is written.
    const QList<std::tuple<const char*, const char*, QString>> texts = {
        {"编码", "F_Code", code},
        {"姓名", "F_Name", e.name.trimmed()},
        {"性别", "F_Sex", e.sex.trimmed()},
        {"部门", "F_dept", e.dept.trimmed()},
        {"联系电话", "F_phone", e.phone.trimmed()},
        {"职务", "F_duty", e.duty.trimmed()},
        {"备注", "F_Mem", e.mem},
    };
    // Each entry pairs the caption shown in a refusal with its column and the value as it will be
    // written: trimmed, except for the remarks. The first value refused ends the save.
    for (const auto& [caption, column, text] : texts)
        if (const QString why = ValueLimits::textRefusal(
                QString::fromUtf8(caption), QStringLiteral("t_employee"), QString::fromLatin1(column), text);
            !why.isEmpty()) {
            ShowMess(why, Messenger::Error);
            // Only a refusal of the code points the focus at the code box; every other column
            // reports OtherField.
            if (badField)
                *badField = QByteArray(column) == "F_Code" ? CodeField : OtherField;
            return false;
        }

    // A new employee always writes its picture columns, because the insert below binds imagePath
    // and EmpImage. An existing employee writes them only when the picture was changed.
    const bool writePicture = e.id <= 0 || e.imageChanged;
    SqlParams v = {{QStringLiteral("code"), code}, {QStringLiteral("name"), e.name.trimmed()},
        {QStringLiteral("sex"), e.sex.trimmed()}, {QStringLiteral("dept"), e.dept.trimmed()},
        {QStringLiteral("phone"), e.phone.trimmed()}, {QStringLiteral("duty"), e.duty.trimmed()},
        {QStringLiteral("Mem"), e.mem}, {QStringLiteral("Flag"), e.flag ? 1 : 0}};
    if (writePicture) {
        // The bytes of the chosen file go in unchanged, whatever its format, so
        // nothing is lost or re-encoded; no picture is NULL.
        const bool none = e.image.isEmpty();
        // Only the file name is kept, so "D:\photos\li.jpg" is stored as "li.jpg".
        v.insert(QStringLiteral("imagePath"), none ? QString() : EmployeePicture::fileNamePart(e.imagePath));
        v.insert(QStringLiteral("EmpImage"), none ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(e.image));
    }
    Connection& c = d.connection();
    // When the transaction cannot start, ok is false, nothing is written and the reason is taken
    // from the transaction.
    Transaction tx(c);
    bool ok = tx.isActive();
    qint64 id = e.id;
    if (ok && e.id > 0) {
        v.insert(QStringLiteral("ID"), e.id);
        // The two statements differ only in the picture columns, so an unchanged picture is left
        // out of the update.
        ok = c.exec(writePicture
                ? QStringLiteral("Update t_employee set F_code = :code,F_name = :name, F_sex = :sex,F_dept = :dept,"
                                 "F_phone = :phone,F_duty = :duty, F_Mem = :Mem,F_Flag = :Flag,F_imagePath = "
                                 ":imagePath,F_EmpImage = :EmpImage  Where F_ID = :ID")
                : QStringLiteral("Update t_employee set F_code = :code,F_name = :name, F_sex = :sex,F_dept = :dept,"
                                 "F_phone = :phone,F_duty = :duty, F_Mem = :Mem,F_Flag = :Flag  Where F_ID = :ID"),
            v);
    } else if (ok) {
        // The new row's id comes back from the connection, and a result that is not above zero
        // counts as a failure.
        id = c.insertReturningId(
            QStringLiteral("Insert into t_employee(F_Code,F_Name,F_Sex,F_duty, F_dept,F_phone,F_Mem,F_Flag,"
                           "F_imagePath,F_EmpImage) Values(:code,:name,:sex,:duty,:dept,:phone,:Mem,:Flag,:imagePath,"
                           ":EmpImage) "),
            v);
        ok = id > 0;
    }
    // The reason comes from the connection when the transaction did start, and from the
    // transaction itself otherwise.
    QString why = ok ? QString() : (tx.isActive() ? c.errorString() : tx.errorString());
    // The log entry is written inside the same transaction before the commit. If it cannot be
    // recorded, the save fails with the log's reason in why.
    if (ok)
        ok = OperationLog::record(ctx, e.id > 0 ? QStringLiteral("employee-edit") : QStringLiteral("employee-new"),
            code,
            QStringLiteral("%1员工%2：%3")
                .arg(e.id > 0 ? QStringLiteral("修改") : QStringLiteral("新增"), code, e.name.trimmed()),
            {}, &why);
    if (ok && !tx.commit()) {
        ok = false;
        why = tx.errorString();
    }
    if (!ok) {
        ShowMess(FailureText::withReason(QStringLiteral("保存失败，请检测数据库连接！"), why), Messenger::Error);
        return false;
    }
    // The caller's record changes only after a successful commit, taking the new id and the code
    // actually stored.
    e.id = id;
    e.code = code;
    // A removed picture also clears its path, so the record matches the columns just written.
    if (writePicture && e.image.isEmpty())
        e.imagePath.clear();
    e.imageChanged = false;
    return true;
}

ServiceResult EmployeeService::remove(const ServiceContext& ctx, qint64 id)
{
    bool failed = false;
    // failed tells a rights check that could not run apart from one that refused.
    if (!Rights::requireAction(ctx, actionCode(), &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    // The delete and its entry together; the row's own code and name go into the entry.
    Connection& c = ctx.data().connection();
    QString why;
    {
        QSqlQuery q(c.db()); // freed after the rollback
        Transaction tx(c);
        bool ok = tx.isActive();
        if (!ok)
            why = tx.errorString();
        QString code, name;
        // The row is read inside the transaction, so the log entry names the code and name the row
        // had when it was deleted.
        if (ok
            && !(ok = Sql::exec(q, QStringLiteral("select F_Code, F_Name from t_employee where F_ID = :id"),
                     {{QStringLiteral("id"), id}})))
            why = q.lastError().text();
        // A missing row counts as done, and no entry is logged for it.
        if (ok && !q.next())
            return ServiceResult::Done; // already gone
        if (ok) {
            code = q.value(0).toString();
            name = q.value(1).toString();
            // The select is finished so that q can run the delete.
            q.finish();
            if (!(ok = Sql::exec(
                      q, QStringLiteral("delete from t_employee where F_ID = :id"), {{QStringLiteral("id"), id}})))
                why = q.lastError().text();
        }
        if (ok)
            ok = OperationLog::record(ctx, QStringLiteral("employee-delete"), code,
                QStringLiteral("删除员工%1：%2").arg(code, name), {}, &why);
        if (ok && !(ok = tx.commit()))
            why = tx.errorString();
        if (ok)
            return ServiceResult::Done;
    }
    // Reached for every failure: the transaction start, either statement, the log entry or the
    // commit.
    ShowMess(FailureText::withReason(DataModule::deleteFailText(), why), Messenger::Error);
    return ServiceResult::Failed;
}

QString EmployeeService::deleteQuestion(const QString& name)
{
    return QStringLiteral("真的要删除员工 \"") + name + QStringLiteral("\" 的资料吗？");
}
