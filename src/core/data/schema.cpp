/*
 * Describes the program's tables, indexes and view in one place and turns that description into
 * SQL for the dialect of the connection. createStatements builds a new database at currentVersion,
 * and workingTableStatements makes the per-connection temporary tables. migrate brings an older
 * database forward one step at a time inside a single schema-change transaction, then records the
 * version it reached. The table and index lists are built into function-local statics on first
 * use, and lookups by name return pointers into them. Money columns get rounding triggers on
 * SQLite only, and PostgreSQL gets extra prefix indexes.
 */
#include "schema.h"

#include "app/actions.h"
#include "connection.h"
#include "documents/entrygridseed.h"
#include "log/operationlog.h"
#include "masterdata/mastergridseed.h"
#include "sqldialect.h"
#include "stock/stockbalance.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Schema {
namespace {
using T = Type;

// A width of 0 is passed unchanged to the dialect's textType; only Text columns use the width at
// all.
Column c(const char* name, Type type, int width = 0)
{
    return Column {QString::fromLatin1(name), type, width};
}

// The eleven user-defined fields shared by goods, document lines and tempBill.
QList<Column> userFields()
{
    QList<Column> out;
    // The fields are appended in this order, so every table that takes them gets F_ZF1 to F_ZF5
    // (text, 255), F_SZ1 to F_SZ3 (float) and F_RQ1 to F_RQ3 (datetime) as one block in its column
    // list.
    for (int i = 1; i <= 5; ++i)
        out << Column {QStringLiteral("F_ZF%1").arg(i), T::Text, 255};
    for (int i = 1; i <= 3; ++i)
        out << Column {QStringLiteral("F_SZ%1").arg(i), T::Float, 0};
    for (int i = 1; i <= 3; ++i)
        out << Column {QStringLiteral("F_RQ%1").arg(i), T::DateTime, 0};
    return out;
}

QList<Table> buildTables()
{
    // The list order is the order in which createStatements issues CREATE TABLE. A Table's third
    // member marks a working table, which only workingTableStatements creates.
    QList<Table> t;
    // The explicit QList<Column> lets the brace list be joined to userFields() with operator+,
    // which a bare initializer list could not do.
    t << Table {QStringLiteral("t_goods"),
        QList<Column> {c("F_ID", T::Identity), c("F_Code", T::Text, 50), c("F_Name", T::Text, 255),
            c("F_Type", T::Text, 255), c("F_Spec", T::Text, 255), c("F_Unit", T::Text, 50), c("F_Barcode", T::Text, 50),
            c("F_EnterPrice", T::Float), c("F_SalePrice", T::Float), c("F_BegAmount", T::Float),
            c("F_DeptUp", T::Float), c("F_DeptDown", T::Float), c("F_Depot", T::Text, 100), c("F_Mem", T::Memo),
            c("F_Flag", T::Bit), c("F_address", T::Text, 255)}
            + userFields()};
    t << Table {QStringLiteral("t_client"),
        {c("F_ID", T::Identity), c("F_Code", T::Text, 50), c("F_Name", T::Text, 255), c("F_type", T::Text, 50),
            c("F_LinkMan", T::Text, 255), c("F_Phone", T::Text, 50), c("F_HandPhone", T::Text, 50),
            c("F_Fax", T::Text, 50), c("F_PostCode", T::Text, 50), c("F_Address", T::Text, 255),
            c("F_BegPrice", T::Float), c("F_Bank", T::Text, 50), c("F_Account", T::Text, 50),
            c("F_Ratecode", T::Text, 50), c("F_Homepage", T::Text, 50), c("F_Email", T::Text, 50),
            c("F_Enrol", T::Text, 50), c("F_Mem", T::Memo), c("F_UseFlag", T::Bit), c("F_operFlag", T::Int),
            c("F_empName", T::Text, 50)}};
    t << Table {QStringLiteral("t_employee"),
        {c("F_ID", T::Identity), c("F_Code", T::Text), c("F_Name", T::Text), c("F_Sex", T::Text), c("F_duty", T::Text),
            c("F_dept", T::Text), c("F_phone", T::Text), c("F_Mem", T::Memo), c("F_Flag", T::Bit),
            c("F_imagePath", T::Text), c("F_EmpImage", T::Blob), c("F_begDate", T::DateTime),
            c("F_birthday", T::DateTime)}};
    t << Table {QStringLiteral("t_code"), {c("F_ID", T::Identity), c("F_Name", T::Text), c("F_type", T::Text)}};
    t << Table {QStringLiteral("t_treecode"),
        {c("F_code", T::Text), c("F_name", T::Text), c("F_likecode", T::Text), c("F_flag", T::Text)}};
    t << Table {QStringLiteral("t_begDept"),
        {c("F_ID", T::Identity), c("F_Depot", T::Text, 50), c("F_GoodCode", T::Text, 50), c("F_Amount", T::Float),
            c("F_Price", T::Float), c("F_totalPrice", T::Float)}};
    // F_Name (contact address) is wider than the 10 characters a real address never fits in.
    t << Table {QStringLiteral("SysInfo"),
        {c("F_ID", T::Identity), c("F_Code", T::Text, 50), c("F_Name", T::Text, 255), c("F_Manager", T::Text, 50),
            c("F_Phone", T::Text, 50), c("F_HandPhone", T::Text, 50), c("F_Email", T::Text, 255),
            c("F_Homepage", T::Text, 255), c("F_Enroler", T::Text, 50), c("F_Mem", T::Text, 255),
            c("F_BakPath", T::Text, 255), c("F_iAmount", T::Int), c("F_iPrice", T::Int), c("F_iTotal", T::Int),
            c("F_b1", T::Bit), c("F_b2", T::Bit), c("F_b3", T::Bit), c("F_b4", T::Bit), c("F_iMode", T::Int)}};
    t << Table {QStringLiteral("OperList"),
        {c("F_ID", T::Identity), c("F_Code", T::Text), c("F_Name", T::Text), c("F_PassWord", T::Text),
            c("F_PartCode", T::Text), c("F_Mem", T::Text), c("F_Flag", T::Bit), c("F_new", T::Bit), c("F_edit", T::Bit),
            c("F_del", T::Bit), c("F_check", T::Bit), c("F_set", T::Bit), c("F_YGedit", T::Bit), c("F_HPedit", T::Bit),
            c("F_KHedit", T::Bit), c("F_price", T::Bit), c("F_ckFlag", T::Int), c("F_depot", T::Text)}};
    t << Table {QStringLiteral("PartList"),
        {c("F_ID", T::Identity), c("F_Code", T::Text), c("F_Name", T::Text), c("F_Mem", T::Text), c("F_Flag", T::Bit)}};
    t << Table {QStringLiteral("Limits"), {c("F_Code", T::Text), c("F_Name", T::Text), c("F_Flag", T::Bit)}};
    t << Table {
        QStringLiteral("PartLimit"), {c("F_ID", T::Identity), c("F_PartCode", T::Text), c("F_LmtCode", T::Text)}};
    t << Table {QStringLiteral("KeyValue"), {c("F_ID", T::Int), c("F_Value", T::Text), c("F_Flag", T::Bit)}};
    t << Table {QStringLiteral("cfg_grid"),
        {c("F_ID", T::Identity), c("F_name", T::Text), c("F_fieldname", T::Text), c("F_Order", T::Int),
            c("F_Caption", T::Text), c("F_Width", T::Int), c("F_Visible", T::Bit), c("F_ReadOnly", T::Bit),
            c("F_DisplayFormat", T::Text), c("F_FooterValue", T::Text), c("F_FooterType", T::Int),
            c("F_Alignment", T::Int)}};
    t << Table {QStringLiteral("cfg_import"),
        {c("F_ID", T::Identity), c("F_tablename", T::Text), c("F_iFlag", T::Int), c("S_Field", T::Text),
            c("F_FieldName", T::Text), c("F_Field", T::Text)}};
    t << Table {QStringLiteral("DepotM"),
        {c("F_ID", T::Identity), c("F_Code", T::Text, 255), c("F_Depot", T::Text, 255), c("F_Client", T::Text, 255),
            c("F_MakeDate", T::DateTime), c("F_Maker", T::Text, 50), c("F_Date", T::DateTime),
            c("F_Auditer", T::Text, 50), c("F_EmpName", T::Text, 50), c("F_TotalPrice", T::Money),
            c("F_CheckFlag", T::Bit), c("F_OldCode", T::Text, 50), c("F_Flag", T::Int), c("F_OperFlag", T::Int),
            c("F_OutDepot", T::Text, 255), c("F_Mem", T::Memo), c("F_amount", T::Float)}};
    // Columns run as follows: the fixed line columns, the eleven user fields, then F_flag and the
    // three after it. F_flag = 1 marks the product line that the chaixiezuzhuang view reads.
    t << Table {QStringLiteral("DepotD"),
        QList<Column> {c("F_ID", T::Identity), c("F_Code", T::Text, 255), c("F_GoodCode", T::Text, 50),
            c("F_GoodName", T::Text, 255), c("F_TMcode", T::Text, 50), c("F_Type", T::Text, 255),
            c("F_Spec", T::Text, 255), c("F_Unit", T::Text, 50), c("F_Amount", T::Float), c("F_Price", T::Money),
            c("F_Rate", T::Float), c("F_TotalPrice", T::Money), c("F_Mem", T::Memo), c("F_CBprice", T::Float),
            c("F_Address", T::Text, 255)}
            + userFields()
            + QList<Column> {
                c("F_flag", T::Int), c("F_curAmount", T::Float), c("F_SJamount", T::Float), c("F_JHcode", T::Text)}};
    // Has one integer column. A new database gets a single row from createStatements, and
    // storedVersion reads MAX(F_Version), so an extra row could not lower the version it sees.
    t << Table {QStringLiteral("kelmora_schema"), {c("F_Version", T::Int)}};
    // The operation log: appended to only (its guard refuses changes and deletes).
    t << Table {QStringLiteral("t_operlog"),
        {c("F_ID", T::Identity), c("F_Time", T::DateTime), c("F_OperCode", T::Text, 50), c("F_OperName", T::Text, 255),
            c("F_Host", T::Text, 255), c("F_Kind", T::Text, 50), c("F_Object", T::Text, 255), c("F_Summary", T::Memo),
            c("F_Before", T::Memo)}};

    // Working tables: TEMPORARY, so builds on different workstations never meet.
    t << Table {QStringLiteral("tempDepot"),
        {c("F_depot", T::Text, 255), c("F_goodcode", T::Text, 50), c("F_goodname", T::Text, 255),
            c("F_type", T::Text, 255), c("F_spec", T::Text, 255), c("F_address", T::Text, 255),
            c("F_unit", T::Text, 50), c("F_begin", T::Float), c("F_begin1", T::Float), c("F_beginPrice", T::Money),
            c("F_enter", T::Float), c("F_enter1", T::Float), c("F_enterPrice", T::Money), c("F_out", T::Float),
            c("F_out1", T::Float), c("F_outPrice", T::Money), c("F_end", T::Float), c("F_end1", T::Float),
            c("F_endPrice", T::Money), c("F_flag", T::Int)},
        true};
    // This working table carries the same eleven user fields as goods and document lines, placed
    // just before F_flag.
    t << Table {QStringLiteral("tempBill"),
        QList<Column> {c("F_goodcode", T::Text, 50), c("F_code", T::Text, 255), c("F_makeDate", T::DateTime),
            c("F_type", T::Int), c("F_amount", T::Float), c("F_price", T::Float), c("F_totalPrice", T::Float),
            c("F_client", T::Text, 255), c("F_address", T::Text, 255), c("F_date", T::DateTime)}
            + userFields() + QList<Column> {c("F_flag", T::Int)},
        true};
    t << Table {QStringLiteral("tempSaleLiRun"),
        {c("F_goodcode", T::Text, 50), c("F_totalprice", T::Money), c("F_CBprice", T::Money), c("F_LRprice", T::Money),
            c("F_rate", T::Float), c("F_tempDate", T::DateTime), c("F_MakeDate", T::DateTime), c("F_Amount", T::Float),
            c("F_flag", T::Int)},
        true};
    t << Table {QStringLiteral("tempGood"),
        {c("F_code", T::Text, 50), c("F_dept", T::Text, 255), c("F_amount", T::Float), c("F_price", T::Float),
            c("F_totalPrice", T::Float), c("F_flag", T::Int)},
        true};
    t << Table {QStringLiteral("tempCode"), {c("F_code", T::Text, 50)}, true};
    return t;
}

QList<Index> buildIndexes()
{
    // unique defaults to false. Columns are listed in index order, so ix_DepotM_Flag_Date serves
    // lookups by F_Flag alone or by F_Flag together with F_Date.
    auto i = [](const char* name, const char* table, QStringList cols, bool unique = false) {
        return Index {QString::fromLatin1(name), QString::fromLatin1(table), cols, unique};
    };
    return {
        i("ux_DepotM_Code", "DepotM", {QStringLiteral("F_Code")}, true),
        i("ix_DepotM_Flag_Date", "DepotM", {QStringLiteral("F_Flag"), QStringLiteral("F_Date")}),
        // Reports of a period read the documents of its dates.
        i("ix_DepotM_MakeDate", "DepotM", {QStringLiteral("F_MakeDate")}),
        i("ix_DepotD_Code", "DepotD", {QStringLiteral("F_Code")}),
        i("ix_DepotD_GoodCode", "DepotD", {QStringLiteral("F_GoodCode")}),
        i("ix_begDept_Good_Depot", "t_begDept", {QStringLiteral("F_GoodCode"), QStringLiteral("F_Depot")}),
        // Documents and opening stock name a good by its code alone.
        i("ux_goods_Code", "t_goods", {QStringLiteral("F_Code")}, true),
        i("ix_goods_BarCode", "t_goods", {QStringLiteral("F_BarCode")}),
        i("ix_client_Name", "t_client", {QStringLiteral("F_Name")}),
        i("ix_cfg_grid_name", "cfg_grid", {QStringLiteral("F_name")}),
        i("ix_operlog_Time", "t_operlog", {QStringLiteral("F_Time")}),
        i("ix_operlog_Object", "t_operlog", {QStringLiteral("F_Object")}),
    };
}
} // namespace

// Each migrate step raises reached by one, and the last step ends at 14, the value returned here;
// a new step and this number must change together.
int currentVersion()
{
    return 14;
}

QStringList prefixIndexStatements(const SqlDialect& d)
{
    // PostgreSQL uses an index for "like 'text%'" only under the C collation or
    // with a pattern operator class; SQLite is given index ranges by the readers.
    if (!d.isPostgres())
        return {};
    // IF NOT EXISTS lets migrate's step at version 9 run these on a database that may already hold
    // some of them.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS ix_DepotD_GoodCode_Prefix ON DepotD (F_GoodCode "
                           "varchar_pattern_ops)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_DepotM_Code_Prefix ON DepotM (F_Code varchar_pattern_ops)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_goods_Code_Prefix ON t_goods (F_Code varchar_pattern_ops)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_StockBalance_GoodCode_Prefix ON StockBalance (F_GoodCode "
                       "varchar_pattern_ops)")};
}

// The inner join keeps every component line, meaning F_flag other than 1 with NULL counted as 0.
// The LEFT JOIN picks the product line with the smallest F_ID, so a document without a product
// line still lists its components, with NULL product columns. F_Flag 13 negates the product line's
// amount and total; F_Flag 12 negates the components'. Dropping the view first lets migrate
// redefine an existing one, since SQLite has no CREATE OR REPLACE VIEW.
QStringList viewStatements()
{
    // The assembly detail: one row per component line of an assembly or
    // dismantling beside its document's product line (the first, should a
    // document hold more), the components depot being the header's client.
    // Signed by kind: an assembly brings its product in and consumes its
    // components, a dismantling the reverse.
    return {QStringLiteral("DROP VIEW IF EXISTS chaixiezuzhuang"),
        QStringLiteral(
            "CREATE VIEW chaixiezuzhuang AS SELECT m.F_Code AS F_code, m.F_Depot AS F_depot, m.F_Client AS "
            "F_outDepot, m.F_MakeDate AS F_makeDate, p.F_GoodCode AS F_goodcode1, p.F_GoodName AS F_goodname1, "
            "p.F_Type AS F_type1, p.F_Spec AS F_spec1, p.F_Unit AS F_unit1, CASE WHEN m.F_Flag = 13 THEN -p.F_Amount "
            "ELSE p.F_Amount END AS F_amount1, p.F_Price AS F_price1, CASE WHEN m.F_Flag = 13 THEN -p.F_TotalPrice "
            "ELSE p.F_TotalPrice END AS F_totalprice1, d.F_GoodCode AS F_goodcode, d.F_GoodName AS F_goodname, "
            "d.F_Type AS F_type, d.F_Spec AS F_spec, d.F_Unit AS F_unit, CASE WHEN m.F_Flag = 12 THEN -d.F_Amount "
            "ELSE d.F_Amount END AS F_amount, d.F_Price AS F_price, CASE WHEN m.F_Flag = 12 THEN -d.F_TotalPrice "
            "ELSE d.F_TotalPrice END AS F_totalprice, d.F_Mem AS F_mem, m.F_Flag AS F_flag0 FROM DepotM m JOIN "
            "DepotD d ON d.F_Code = m.F_Code AND COALESCE(d.F_flag, 0) <> 1 LEFT JOIN DepotD p ON p.F_ID = (SELECT "
            "MIN(x.F_ID) FROM DepotD x WHERE x.F_Code = m.F_Code AND x.F_flag = 1) WHERE m.F_Flag IN (12, 13)")};
}

const QList<Table>& tables()
{
    // Built on the first call and kept for the life of the program, so the pointers returned by
    // table() and column() stay valid.
    static const QList<Table> t = buildTables();
    return t;
}

const QList<Index>& indexes()
{
    static const QList<Index> i = buildIndexes();
    return i;
}

const Table* table(const QString& name)
{
    // Matches case-insensitively and returns the first match, so table("depotm") finds DepotM;
    // returns nullptr when no table has that name.
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const Column* column(const QString& tableName, const QString& columnName)
{
    // Returns nullptr both when the table is unknown and when the table has no such column.
    if (const Table* t = table(tableName))
        for (const Column& c : t->columns)
            if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

QString columnType(const SqlDialect& d, Type type, int width)
{
    switch (type) {
    // Returns an empty string for Identity because createTable asks the dialect for the whole
    // identity column definition instead.
    case Type::Identity:
        return QString();
    case Type::Int:
        return d.intType();
    case Type::Text:
        return d.textType(width);
    case Type::Memo:
        return d.memoType();
    case Type::Float:
        return d.floatType();
    case Type::Money:
        return d.moneyType();
    case Type::Bit:
        return d.bitType();
    case Type::DateTime:
        return d.dateTimeType();
    case Type::Blob:
        return d.blobType();
    }
    // Reached only for a value outside the enum.
    return QString();
}

static QString createTable(const SqlDialect& d, const Table& t, bool temporary)
{
    QStringList cols;
    for (const Column& col : t.columns) {
        // For example, c("F_Code", T::Text, 50) becomes "F_Code " followed by d.textType(50).
        if (col.type == Type::Identity)
            cols << d.identityColumn(col.name);
        else
            cols << col.name + QLatin1Char(' ') + columnType(d, col.type, col.width);
    }
    // Permanent tables use plain CREATE TABLE, which fails when the table already exists;
    // migrate's step at version 11 rewrites it to IF NOT EXISTS for t_operlog.
    const QString head
        = temporary ? QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS ") : QStringLiteral("CREATE TABLE ");
    return head + t.name + QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1Char(')');
}

// SQLite has no fixed-point type: a money column would keep every decimal it is
// given, where PostgreSQL's NUMERIC(19,4) keeps four. These triggers round what
// lands in a money column to four decimals, so both backends store the same
// amounts. Text and NULL are left alone; values already at four decimals cost
// only the comparison.
static QStringList moneyTriggers(const SqlDialect& d, const Table& t, bool temporary)
{
    if (d.isPostgres())
        return {};
    QStringList money;
    for (const Column& col : t.columns)
        if (col.type == Type::Money)
            money << col.name;
    if (money.isEmpty())
        return {};
    QStringList when, set;
    for (const QString& m : money) {
        // Only values of type 'real' are tested, so integers, text and NULL pass through
        // unchanged; 1.23456 is stored as 1.2346. Once a value is rounded the WHEN test is false,
        // so a further firing on that row finds nothing to change.
        when << QStringLiteral("(typeof(NEW.%1) = 'real' AND NEW.%1 <> round(NEW.%1, 4))").arg(m);
        set << QStringLiteral("%1 = round(%1, 4)").arg(m);
    }
    const QString head = temporary ? QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ")
                                   : QStringLiteral("CREATE TRIGGER IF NOT EXISTS ");
    const QString body = QStringLiteral(" WHEN ") + when.join(QLatin1String(" OR ")) + QStringLiteral(" BEGIN UPDATE ")
        + t.name + QStringLiteral(" SET ") + set.join(QLatin1String(", "))
        + QStringLiteral(" WHERE rowid = NEW.rowid; END");
    // Makes two triggers per table, named after it. For DepotM these are tr_DepotM_money_ins,
    // after an insert, and tr_DepotM_money_upd, after an update of F_TotalPrice. The update
    // trigger names only the money columns, so updates of other columns do not fire it.
    return {head + QStringLiteral("tr_%1_money_ins AFTER INSERT ON %1").arg(t.name) + body,
        head + QStringLiteral("tr_%1_money_upd AFTER UPDATE OF %2 ON %1").arg(t.name, money.join(QLatin1String(", ")))
            + body};
}

QStringList createStatements(const SqlDialect& d)
{
    // Order matters here. Tables and their triggers come before the indexes and the view that read
    // them. StockBalance's statements come before the prefix index on StockBalance, and the
    // version row comes last.
    QStringList out;
    for (const Table& t : tables())
        if (!t.temporary)
            out << createTable(d, t, false) << moneyTriggers(d, t, false);
    for (const Index& i : indexes())
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, i.table,
                       i.columns.join(QLatin1String(", ")));
    out << viewStatements();
    out << StockBalance::createStatements(d);
    out << prefixIndexStatements(d);
    out << OperationLog::guardStatements(d);
    out << QStringLiteral("INSERT INTO kelmora_schema (F_Version) VALUES (%1)").arg(currentVersion());
    return out;
}

QStringList workingTableStatements(const SqlDialect& d)
{
    QStringList out;
    // Takes only the tables flagged temporary, with IF NOT EXISTS and TEMP triggers, so running
    // the list again on the same connection changes nothing.
    for (const Table& t : tables())
        if (t.temporary)
            out << createTable(d, t, true) << moneyTriggers(d, t, true);
    return out;
}

int storedVersion(Connection& connection)
{
    // Returns -1 when the select fails, as it does where kelmora_schema is absent. An empty table
    // yields a NULL maximum, which reads as 0.
    QSqlQuery q(connection.db());
    if (!q.exec(QStringLiteral("SELECT MAX(F_Version) FROM kelmora_schema")))
        return -1;
    return q.next() ? q.value(0).toInt() : 0;
}

QString newerDatabaseText(int stored)
{
    return QStringLiteral("数据库的版本(%1)比本程序能使用的版本(%2)新，请先升级本程序后再连接此数据库！")
        .arg(stored)
        .arg(currentVersion());
}

QString readOnlyUpgradeText(int stored)
{
    return QStringLiteral(
        "数据库是只读的，而它的版本(%1)须先升级到本程序的版本(%2)才能使用：请在可以写入的位置打开它！")
        .arg(stored)
        .arg(currentVersion());
}

QString duplicateGoodsCodesText(const QStringList& codes)
{
    // Lists at most twenty codes; with 25 duplicates, the first 20 are quoted and the total of 25
    // is added after them.
    const int shown = 20;
    QStringList quoted;
    for (int i = 0; i < codes.size() && i < shown; ++i)
        quoted << QLatin1Char('"') + codes[i] + QLatin1Char('"');
    return QStringLiteral("货品资料中有重复的货品编码：") + quoted.join(QStringLiteral("、"))
        + (codes.size() > shown ? QStringLiteral(" 等 %1 个").arg(codes.size()) : QString())
        + QStringLiteral("。请先在货品资料中修改重复的编码，数据库升级才能完成！");
}

namespace {
bool runStep(Connection& c, const QString& sql, QString* error)
{
    if (c.exec(sql))
        return true;
    if (error)
        *error = c.errorString();
    return false;
}

// Goods codes held by more than one good, in code order.
bool duplicateGoodsCodes(Connection& c, QStringList& codes, QString* error)
{
    // Nobody adds a good while the codes are checked and the index is built.
    if (c.isPostgres() && !runStep(c, QStringLiteral("LOCK TABLE t_goods IN SHARE MODE"), error))
        return false;
    // The lock taken above lasts until the enclosing transaction ends, so it also covers the
    // unique index that migrate builds afterwards.
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    // NULL codes are left out because a unique index accepts any number of NULLs.
    if (!q.exec(QStringLiteral("select F_Code from t_goods where F_Code is not null group by F_Code "
                               "having count(*) > 1 order by F_Code"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        codes << q.value(0).toString();
    return true;
}
} // namespace

bool migrate(Connection& connection, QString* error, QString* notice)
{
    // Read first, outside any transaction, so a database already at currentVersion opens without
    // taking the schema-change lock.
    int v = storedVersion(connection);
    if (v < 0) {
        if (error)
            *error = QStringLiteral("the database has no Kelmora schema");
        return false;
    }
    // A later release may have changed what this one relies on: never touch it.
    if (v > currentVersion()) {
        if (error)
            *error = newerDatabaseText(v);
        return false;
    }
    if (v == currentVersion())
        return true;
    // A database that may only be read is used as it stands or not at all.
    if (connection.isReadOnly()) {
        if (error)
            *error = readOnlyUpgradeText(v);
        return false;
    }
    // Every step below runs in this one transaction, and each early return leaves it uncommitted.
    Transaction tx(connection, Transaction::SchemaChange);
    if (!tx.isActive()) {
        if (error)
            *error = tx.errorString();
        return false;
    }
    // Another workstation may have upgraded it while this one waited for the lock.
    v = storedVersion(connection);
    if (v < 0) {
        if (error)
            *error = connection.errorString();
        return false;
    }
    if (v > currentVersion()) {
        if (error)
            *error = newerDatabaseText(v);
        return false;
    }
    if (v == currentVersion()) {
        // Rolled back rather than committed because nothing was written.
        tx.rollback();
        return true;
    }

    // Steps from one version to the next, in order; a step that cannot be made
    // yet leaves the database at the version before it, whole and usable.
    int reached = v;
    // The first two tests use <, so a database at version 0 or 1 runs both seeds. From version 4
    // on, each test uses == and runs only when the step before it completed, so a step left undone
    // stops every later one.
    if (reached < 2) {
        if (!MasterGridSeed::seed(connection, error))
            return false;
        reached = 2;
    }
    if (reached < 3) {
        if (!EntryGridSeed::seed(connection, error))
            return false;
        reached = 3;
    }
    if (reached < 4) {
        QStringList duplicates;
        if (!duplicateGoodsCodes(connection, duplicates, error))
            return false;
        // With duplicates, reached stays at 3 and the later steps are skipped. The version is
        // written as 3 (left unchanged if v was 3), any seeds already done are committed, and
        // *notice asks the user to fix the codes; the next open tries again.
        if (duplicates.isEmpty()) {
            // The older non-unique ix_goods_Code is dropped before the unique ux_goods_Code
            // replaces it.
            if (!runStep(connection, QStringLiteral("DROP INDEX IF EXISTS ix_goods_Code"), error)
                || !runStep(connection,
                    QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_goods_Code ON t_goods (F_Code)"), error))
                return false;
            reached = 4;
        } else if (notice) {
            *notice = duplicateGoodsCodesText(duplicates);
        }
    }
    if (reached == 4) {
        // Adds the rounding triggers to every existing permanent table; on PostgreSQL the lists
        // are empty.
        for (const Table& t : tables())
            if (!t.temporary)
                for (const QString& sql : moneyTriggers(connection.dialect(), t, false))
                    if (!runStep(connection, sql, error))
                        return false;
        reached = 5;
    }
    // ix_DepotM_MakeDate is also in indexes(), so a new database gets it from createStatements;
    // this step adds it, with IF NOT EXISTS, to older databases.
    if (reached == 5) {
        if (!runStep(connection, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_DepotM_MakeDate ON DepotM (F_MakeDate)"),
                error))
            return false;
        reached = 6;
    }
    // viewStatements drops the view before creating it, so this step also replaces a view that an
    // older version made.
    if (reached == 6) {
        for (const QString& sql : viewStatements())
            if (!runStep(connection, sql, error))
                return false;
        reached = 7;
    }
    // The steps at versions 7, 8, 10 and 13 each run the current StockBalance::createStatements,
    // so all of them apply what that function returns today.
    if (reached == 7) {
        // The stock balance, filled from the documents under the same lock.
        for (const QString& sql : StockBalance::createStatements(connection.dialect()))
            if (!runStep(connection, sql, error))
                return false;
        // Refilled whole, whatever an earlier attempt left.
        if (!runStep(connection, QStringLiteral("DELETE FROM StockBalance"), error)
            || !runStep(connection,
                QStringLiteral("INSERT INTO StockBalance (%1,%2) ")
                        .arg(StockBalance::keyColumns().join(QLatin1Char(',')),
                            StockBalance::measureColumns().join(QLatin1Char(',')))
                    + StockBalance::recomputeSql(),
                error))
            return false;
        reached = 8;
    }
    if (reached == 8) {
        // The bulk writers' hold: its table, and triggers that respect it.
        for (const QString& sql : StockBalance::createStatements(connection.dialect()))
            if (!runStep(connection, sql, error))
                return false;
        reached = 9;
    }
    // On SQLite the list is empty, and this step only raises reached.
    if (reached == 9) {
        for (const QString& sql : prefixIndexStatements(connection.dialect()))
            if (!runStep(connection, sql, error))
                return false;
        reached = 10;
    }
    if (reached == 10) {
        // Balance triggers that sum large figures again from the documents, and
        // the balance made again, mending any drift such figures left.
        for (const QString& sql : StockBalance::createStatements(connection.dialect()))
            if (!runStep(connection, sql, error))
                return false;
        // The DELETE and the INSERT ... SELECT run in the same transaction, so other sessions
        // never see the balance half refilled.
        if (!runStep(connection, QStringLiteral("DELETE FROM StockBalance"), error)
            || !runStep(connection,
                QStringLiteral("INSERT INTO StockBalance (%1,%2) ")
                        .arg(StockBalance::keyColumns().join(QLatin1Char(',')),
                            StockBalance::measureColumns().join(QLatin1Char(',')))
                    + StockBalance::recomputeSql(),
                error))
            return false;
        reached = 11;
    }
    // The CREATE TABLE text is rewritten to IF NOT EXISTS, and the indexes use IF NOT EXISTS as
    // well, so the step can run against a t_operlog that already exists.
    if (reached == 11) {
        // The operation log, its indexes and its guard.
        for (const Table& t : tables())
            if (t.name == QLatin1String("t_operlog")
                && !runStep(connection,
                    createTable(connection.dialect(), t, false)
                        .replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS ")),
                    error))
                return false;
        for (const Index& i : indexes())
            if (i.table == QLatin1String("t_operlog")
                && !runStep(connection,
                    QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(i.name, i.table, i.columns.join(QLatin1String(", "))),
                    error))
                return false;
        for (const QString& sql : OperationLog::guardStatements(connection.dialect()))
            if (!runStep(connection, sql, error))
                return false;
        reached = 12;
    }
    if (reached == 12) {
        // The log window's right, offered to roles like every other action's.
        if (const ActionInfo* a = Actions::find(OperationLog::kLogAction)) {
            const QString code = QString::number(a->code);
            if (!connection.exec(QStringLiteral("INSERT INTO Limits (F_Code, F_Name, F_Flag) SELECT :code, :name, 1 "
                                                "WHERE NOT EXISTS (SELECT 1 FROM Limits WHERE F_Code = :known)"),
                    {{QStringLiteral("code"), code}, {QStringLiteral("name"), a->caption},
                        {QStringLiteral("known"), code}})
                || !connection.exec(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) SELECT '000', :code "
                                                   "WHERE NOT EXISTS (SELECT 1 FROM PartLimit WHERE F_PartCode = '000' "
                                                   "AND F_LmtCode = :known)"),
                    {{QStringLiteral("code"), code}, {QStringLiteral("known"), code}})) {
                if (error)
                    *error = connection.errorString();
                return false;
            }
        }
        reached = 13;
    }
    if (reached == 13) {
        // Balance triggers that skip writes of lines without their header.
        for (const QString& sql : StockBalance::createStatements(connection.dialect()))
            if (!runStep(connection, sql, error))
                return false;
        reached = 14;
    }
    // The version is written only when a step ran. For v = 3 blocked by duplicate codes, reached
    // equals v and nothing is updated; for v = 5, the row becomes 14.
    if (reached != v
        && !connection.exec(
            QStringLiteral("UPDATE kelmora_schema SET F_Version = :v"), {{QStringLiteral("v"), reached}})) {
        if (error)
            *error = connection.errorString();
        return false;
    }
    // Every step above becomes visible only with this commit.
    if (!tx.commit()) {
        if (error)
            *error = tx.errorString();
        return false;
    }
    return true;
}
} // namespace Schema
