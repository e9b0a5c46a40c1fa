/*
 * Writes the operation log and reads it back. olWrite inserts one row stamped by the server's
 * clock. list and find read rows in a fixed column order through olEntry, and browse adds the
 * right check on top of list. clearBefore is the only path that deletes rows: inside one
 * transaction it sets a mark that the triggers from guardStatements accept, deletes, removes the
 * mark, logs the clearing and commits. The guard statements refuse updates and any delete made
 * without that mark.
 */
#include "operationlog.h"

#include "app/rights.h"
#include "app/session.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/runmark.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// The server's clock, so entries from several workstations sort as they happened.
QString olNow(const Connection& c)
{
    // The expression is spliced into the SQL rather than bound, so the database evaluates it at
    // insert time.
    return c.isPostgres() ? u8("LOCALTIMESTAMP(0)") : u8("datetime('now','localtime')");
}

bool olFail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool olWrite(const ServiceContext& ctx, const QString& operCode, const QString& operName, const QString& kind,
    const QString& object, const QString& summary, const QString& before, QString* error)
{
    Connection& c = ctx.data().connection();
    QSqlQuery q(c.db());
    q.prepare(u8("insert into t_operlog (F_Time,F_OperCode,F_OperName,F_Host,F_Kind,F_Object,F_Summary,F_Before) "
                 "values (")
        + olNow(c) + u8(",:oper,:name,:host,:kind,:object,:summary,:before)"));
    q.bindValue(u8(":oper"), operCode);
    q.bindValue(u8(":name"), operName);
    q.bindValue(u8(":host"), RunMark::hostName());
    q.bindValue(u8(":kind"), kind);
    q.bindValue(u8(":object"), object);
    q.bindValue(u8(":summary"), summary);
    // An empty before is bound as a typed null string, so the column holds NULL rather than ''.
    q.bindValue(u8(":before"), before.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(before));
    if (!q.exec())
        return olFail(error, Connection::errorText(q.lastError()));
    return true;
}

// The indexes follow kOlColumns, and the two must change together.
OperationLog::Entry olEntry(const QSqlQuery& q)
{
    OperationLog::Entry e;
    e.id = q.value(0).toLongLong();
    const QVariant t = q.value(1);
    // A date-time value from the driver is used as it is; any other value is parsed as text.
    e.time = t.metaType().id() == QMetaType::QDateTime ? t.toDateTime() : Dates::parseDateTime(t.toString());
    e.operCode = q.value(2).toString();
    e.operName = q.value(3).toString();
    e.workstation = q.value(4).toString();
    e.kind = q.value(5).toString();
    e.object = q.value(6).toString();
    e.summary = q.value(7).toString();
    e.before = q.value(8).toString();
    return e;
}

// The column order that olEntry reads by index.
const char* const kOlColumns = "F_ID,F_Time,F_OperCode,F_OperName,F_Host,F_Kind,F_Object,F_Summary,F_Before";
} // namespace

const QList<OperationLog::KindInfo>& OperationLog::kinds()
{
    // Built once, on first use. The keys are what F_Kind stores, and the captions are only for
    // display.
    static const QList<KindInfo> list = {
        {"login", "登录"},
        {"login-failed", "登录失败"},
        {"relogin", "重新登录"},
        {"exit", "退出系统"},
        {"document-new", "新增单据"},
        {"document-edit", "修改单据"},
        {"document-delete", "删除单据"},
        {"document-audit", "审核单据"},
        {"document-unaudit", "取消审核"},
        {"document-restore", "恢复单据"},
        {"goods", "货品资料"},
        {"goods-new", "新增货品"},
        {"goods-edit", "修改货品"},
        {"goods-delete", "删除货品"},
        {"opening-stock", "期初库存"},
        {"partner", "往来单位"},
        {"partner-new", "新增往来单位"},
        {"partner-edit", "修改往来单位"},
        {"partner-delete", "删除往来单位"},
        {"employee", "员工档案"},
        {"employee-new", "新增员工"},
        {"employee-edit", "修改员工"},
        {"employee-delete", "删除员工"},
        {"code-list", "基础编码"},
        {"codelist-new", "新增基础编码"},
        {"codelist-edit", "修改基础编码"},
        {"codelist-delete", "删除基础编码"},
        {"category-new", "新增货品类别"},
        {"category-edit", "修改货品类别"},
        {"category-delete", "删除货品类别"},
        {"operator", "操作员"},
        {"operator-new", "新增操作员"},
        {"operator-edit", "修改操作员"},
        {"operator-delete", "删除操作员"},
        {"operator-password", "更改密码"},
        {"role", "角色权限"},
        {"role-new", "新增角色"},
        {"role-rights", "修改角色权限"},
        {"role-delete", "删除角色"},
        {"options", "系统参数"},
        {"company", "单位信息"},
        {"backup", "数据备份"},
        {"backup-settings", "备份设置"},
        {"restore", "数据恢复"},
        {"clearing", "数据清理"},
        {"zero-stock", "库存清零"},
        {"carry-forward", "数据结转"},
        {"import", "数据导入"},
        {"refused", "权限拒绝"},
        {"log-clear", "清除日志"},
    };
    return list;
}

QString OperationLog::captionOf(const QString& key)
{
    // A linear search; a key that is not in the table is returned unchanged as its own caption.
    for (const KindInfo& k : kinds())
        if (key == QLatin1String(k.key))
            return QString::fromUtf8(k.caption);
    return key;
}

QString OperationLog::figure(double value)
{
    // Rounds to four decimals, then trims. For example, 12.5 becomes "12.5000" and then "12.5",
    // and 3 becomes "3.0000", "3." and then "3".
    QString t = QString::number(value, 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A tiny negative such as -0.00001 rounds to "-0.0000" and trims to "-0", which is shown as
    // "0".
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

bool OperationLog::record(const ServiceContext& ctx, const QString& kind, const QString& object, const QString& summary,
    const QString& before, QString* error)
{
    const Session& s = ctx.who();
    return olWrite(ctx, s.operCode, s.operName, kind, object, summary, before, error);
}

bool OperationLog::recordAs(const ServiceContext& ctx, const QString& operCode, const QString& operName,
    const QString& kind, const QString& object, const QString& summary, QString* error)
{
    // An entry written this way never carries a before state.
    return olWrite(ctx, operCode, operName, kind, object, summary, {}, error);
}

QString OperationLog::filterSql(const Filter& filter, SqlParams& p)
{
    QString sql;
    if (filter.from.isValid()) {
        // The bounds are whole days: from is inclusive, and to becomes "earlier than the next
        // day", so every entry on the to day is included.
        sql += u8(" and F_Time >= :from");
        p.insert(u8("from"), Dates::sqlDate(filter.from));
    }
    if (filter.to.isValid()) {
        sql += u8(" and F_Time < :to");
        p.insert(u8("to"), Dates::sqlDate(filter.to.addDays(1)));
    }
    if (!filter.operCode.isEmpty()) {
        sql += u8(" and F_OperCode = :oper");
        p.insert(u8("oper"), filter.operCode);
    }
    if (!filter.kind.isEmpty()) {
        sql += u8(" and F_Kind = :kind");
        p.insert(u8("kind"), filter.kind);
    }
    if (!filter.object.isEmpty()) {
        sql += u8(" and F_Object = :object");
        p.insert(u8("object"), filter.object);
    }
    // F_ID breaks ties between entries that share a second, keeping the order stable.
    sql += u8(" order by F_Time desc, F_ID desc");
    return sql;
}

bool OperationLog::list(const ServiceContext& ctx, const Filter& filter, QList<Entry>& out, QString* error)
{
    // out is emptied first, so a failure never leaves stale entries in it.
    out.clear();
    SqlParams p;
    const QString sql = u8("select ") + u8(kOlColumns) + u8(" from t_operlog where 1=1") + filterSql(filter, p);
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, p))
        return olFail(error, Connection::errorText(q.lastError()));
    while (q.next())
        out << olEntry(q);
    // Catches an error that happens while fetching rows, after exec has succeeded.
    if (q.lastError().isValid())
        return olFail(error, Connection::errorText(q.lastError()));
    return true;
}

ServiceResult OperationLog::browse(const ServiceContext& ctx, const Filter& filter, QList<Entry>& out, QString* error)
{
    out.clear();
    bool failed = false;
    // failed separates a database error during the right check from a genuine refusal. Only
    // refusals are logged and returned as Forbidden.
    if (const QString refusal = Rights::actionRefusal(ctx, kLogAction, &failed); !refusal.isEmpty()) {
        if (!failed)
            Rights::logRefusal(ctx, refusal);
        if (error)
            *error = failed ? ctx.data().lastDbError() : refusal;
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    }
    return list(ctx, filter, out, error) ? ServiceResult::Done : ServiceResult::Failed;
}

bool OperationLog::find(const ServiceContext& ctx, qint64 id, Entry& out, QString* error)
{
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, u8("select ") + u8(kOlColumns) + u8(" from t_operlog where F_ID = :id"), {{u8("id"), id}}))
        return olFail(error, Connection::errorText(q.lastError()));
    // A missing id is reported with the id in the message.
    if (!q.next())
        return olFail(error, u8("操作日志中没有第%1条记录！").arg(id));
    out = olEntry(q);
    return true;
}

ServiceResult OperationLog::clearBefore(const ServiceContext& ctx, const QDate& date, int* removed, QString* error)
{
    // removed is zeroed up front and set only on full success.
    if (removed)
        *removed = 0;
    const QString refusal = u8("只有系统管理员才能清除操作日志！");
    if (!ctx.who().isAdmin()) {
        Rights::logRefusal(ctx, refusal);
        if (error)
            *error = refusal;
        return ServiceResult::Forbidden;
    }
    // An invalid date is refused before any transaction is opened.
    if (!date.isValid()) {
        if (error)
            *error = u8("请输入有效的日期！");
        return ServiceResult::Refused;
    }
    Connection& c = ctx.data().connection();
    Transaction tx(c);
    if (!tx.isActive()) {
        if (error)
            *error = tx.errorString();
        return ServiceResult::Failed;
    }
    // The guard lets deletes through only while this transaction holds the mark.
    const QString mark = c.isPostgres() ? u8("SELECT set_config('kelmora.log_clear', 'on', true)")
                                        : u8("INSERT INTO t_operlog_clear (F_Flag) VALUES (1)");
    QSqlQuery q(c.db());
    if (!q.exec(mark)) {
        if (error)
            *error = Connection::errorText(q.lastError());
        return ServiceResult::Failed;
    }
    // Only entries strictly before the date are removed; entries made on the date itself are kept.
    if (!Sql::exec(q, u8("delete from t_operlog where F_Time < :before"), {{u8("before"), Dates::sqlDate(date)}})) {
        if (error)
            *error = Connection::errorText(q.lastError());
        return ServiceResult::Failed;
    }
    // Read before q is reused for the unmark statement.
    const int n = q.numRowsAffected();
    // The mark has to go before commit. On SQLite a committed row would otherwise let every later
    // delete through the guard.
    const QString unmark = c.isPostgres() ? u8("SELECT set_config('kelmora.log_clear', 'off', true)")
                                          : u8("DELETE FROM t_operlog_clear");
    if (!q.exec(unmark)) {
        if (error)
            *error = Connection::errorText(q.lastError());
        return ServiceResult::Failed;
    }
    // The clearing's own entry is written in the same transaction, so if it fails nothing is
    // deleted and Failed is returned.
    if (!record(ctx, u8("log-clear"), QString(), u8("清除%1以前的操作日志，共%2条").arg(Dates::formatDate(date)).arg(n),
            {}, error))
        return ServiceResult::Failed;
    if (!tx.commit()) {
        if (error)
            *error = tx.errorString();
        return ServiceResult::Failed;
    }
    if (removed)
        *removed = n;
    return ServiceResult::Done;
}

QString OperationLog::forbiddenText()
{
    // This text is spliced into the guard SQL inside single quotes, so it must not contain a
    // single quote.
    return u8("操作日志不能修改或删除");
}

QStringList OperationLog::guardStatements(const SqlDialect& dialect)
{
    if (dialect.isPostgres()) {
        // current_setting with missing_ok true gives null when the setting is unset, so the check
        // is simply false. Updates and truncates always raise; a delete passes only while the mark
        // is on.
        return {u8("CREATE OR REPLACE FUNCTION kelmora_operlog_guard() RETURNS trigger AS $$ BEGIN "
                   "IF TG_OP = 'DELETE' AND current_setting('kelmora.log_clear', true) = 'on' THEN RETURN OLD; "
                   "END IF; RAISE EXCEPTION '")
                + forbiddenText() + u8("'; END $$ LANGUAGE plpgsql"),
            u8("DROP TRIGGER IF EXISTS tr_operlog_guard ON t_operlog"),
            u8("CREATE TRIGGER tr_operlog_guard BEFORE UPDATE OR DELETE ON t_operlog FOR EACH ROW "
               "EXECUTE FUNCTION kelmora_operlog_guard()"),
            u8("DROP TRIGGER IF EXISTS tr_operlog_truncate ON t_operlog"),
            u8("CREATE TRIGGER tr_operlog_truncate BEFORE TRUNCATE ON t_operlog FOR EACH STATEMENT "
               "EXECUTE FUNCTION kelmora_operlog_guard()")};
    }
    // SQLite has no session settings: the clearing marks its transaction with a
    // row of its own table, which no other connection can see before commit.
    return {u8("CREATE TABLE IF NOT EXISTS t_operlog_clear (F_Flag INTEGER)"),
        u8("CREATE TRIGGER IF NOT EXISTS tr_operlog_noupdate BEFORE UPDATE ON t_operlog BEGIN SELECT RAISE(ABORT, '")
            + forbiddenText() + u8("'); END"),
        u8("CREATE TRIGGER IF NOT EXISTS tr_operlog_nodelete BEFORE DELETE ON t_operlog "
           "WHEN NOT EXISTS (SELECT 1 FROM t_operlog_clear) BEGIN SELECT RAISE(ABORT, '")
            + forbiddenText() + u8("'); END")};
}
