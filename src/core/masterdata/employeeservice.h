#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include "app/servicecontext.h"
#include "data/sqlparams.h"
#include "mastergridseed.h"

// One employee (t_employee).
struct EmployeeRecord
{
    qint64 id = 0;
    QString code, name, sex, dept, duty, phone, mem;
    bool flag = false; // disabled: the employee has left
    QString imagePath; // the picture's source file; only its file name is stored
    QByteArray image; // the bytes of that file, exactly; empty: no picture
    // False keeps the stored picture of an existing employee as it is; a new
    // employee always gets imagePath and image.
    bool imageChanged = false;

    static EmployeeRecord fromRecord(const QSqlRecord& r);
};

// The employee list, the edit window's save and the delete, with the rights
// checks, for the windows, the command line and the tests alike.
class EmployeeService
{
public:
    enum Field { NoField, CodeField, Forbidden, OtherField };
    // The search types of the list window.
    enum SearchItem { ByCode = 0, ByName, BySex, ByDept, ByDuty, ByMem };

    static int actionCode() { return 201; }
    static QString gridKey() { return QStringLiteral("empman"); }
    static QString templateName() { return QStringLiteral("frEmpMan"); }
    // The designed columns of the list.
    static QList<GridColumnSeed> gridColumns();

    // The list statement: search item (-1 none) with its value; disabled
    // employees only when includeLeft.
    static QString listSql(int item, const QString& text, bool includeLeft, SqlParams& params);
    // Whether a search item takes its value from the drop-down (sex, department, duty).
    static bool usesDropDown(int item) { return item == BySex || item == ByDept || item == ByDuty; }
    // The drop-down values of a search item: the two sexes, or the departments
    // and duties the employees have.
    static QStringList searchChoices(const ServiceContext& ctx, int item);
    static QStringList sexes() { return {QStringLiteral("男"), QStringLiteral("女")}; }
    // The edit window's lists: the code lists "department" and "empduty".
    static QStringList departments(const ServiceContext& ctx);
    static QStringList duties(const ServiceContext& ctx);

    // Validates and writes an employee in one transaction (insert when id is 0,
    // else update; a stored employee keeps its code). Shows the message;
    // badField tells which box to focus. The session needs the employee-editing
    // right (badField Forbidden).
    static bool save(const ServiceContext& ctx, EmployeeRecord& e, Field* badField = nullptr);
    // Deletes an employee; clients and documents that name it keep the name.
    // The session needs the employee list (action 201).
    static ServiceResult remove(const ServiceContext& ctx, qint64 id);
    // "真的要删除员工 "name" 的资料吗？"
    static QString deleteQuestion(const QString& name);
    static QString emptyListText() { return QStringLiteral("此表为空，没有记录需要修改！"); }
};
