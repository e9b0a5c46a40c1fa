/*
 * Creates a database with the application's tables and first rows, as an embedded SQLite file or
 * on a PostgreSQL server. create() picks the backend; both paths build under a temporary name,
 * fill it through populate() inside one transaction, and only then move it to the real name, so a
 * half-built database never sits under that name. When the server session cannot be opened but the
 * named database can, populateExisting() fills that database in place instead. Failures leave a
 * message in m_error, success a line in m_summary.
 */
#include "databasesetup.h"

#include "app/actions.h"
#include "app/text.h"
#include "connection.h"
#include "demobusiness.h"
#include "documents/entrygridseed.h"
#include "masterdata/mastergridseed.h"
#include "pgswap.h"
#include "privatefiles.h"
#include "runmark.h"
#include "schema.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
bool run(Connection& c, const QString& sql, const SqlParams& p, QString* error)
{
    // error may be null; the connection's message is copied only when the caller asks for it.
    if (!c.exec(sql, p)) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return true;
}
} // namespace

bool DatabaseSetup::populate(Connection& connection, bool demo, QString* error)
{
    // Everything below runs in one transaction: a step that fails returns before commit(), so the
    // build is never committed half done.
    Transaction tx(connection);
    if (!tx.isActive()) {
        if (error)
            *error = tx.errorString();
        return false;
    }
    // Tables first, since every seed below inserts into them; demo data comes last, on top of the
    // required rows.
    for (const QString& sql : Schema::createStatements(connection.dialect()))
        if (!run(connection, sql, {}, error))
            return false;
    if (!seedFirstRows(connection, error))
        return false;
    if (!EntryGridSeed::seed(connection, error))
        return false;
    if (!MasterGridSeed::seed(connection, error))
        return false;
    if (demo && !DemoBusiness::seed(connection, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = tx.errorString();
        return false;
    }
    return true;
}

bool DatabaseSetup::seedFirstRows(Connection& c, QString* error)
{
    // The default backup folder lies in the home directory of the user running setup.
    const QString backupDir = QDir::home().absoluteFilePath(QStringLiteral("kelmora-backup"));
    if (!run(c,
            QStringLiteral("insert into SysInfo (F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Email, F_Homepage, "
                           "F_Enroler, F_Mem, F_BakPath, F_iAmount, F_iPrice, F_iTotal, F_b1, F_b2, F_b3, F_b4, "
                           "F_iMode) values (:code, '', '', '', '', '', '', '', '', :bak, 2, 2, 2, 0, 0, 0, 0, 1)"),
            {{QStringLiteral("code"), u8("我的公司")}, {QStringLiteral("bak"), backupDir}}, error))
        return false;
    // Part 000 and operator 000, linked by F_PartCode, make the built-in administrator, with an
    // empty password.
    if (!run(c, QStringLiteral("insert into PartList (F_Code, F_Name, F_Mem, F_Flag) values ('000', :name, :mem, 0)"),
            {{QStringLiteral("name"), u8("系统管理员")}, {QStringLiteral("mem"), u8("拥有全部权限")}}, error))
        return false;
    if (!run(c,
            QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, "
                           "F_edit, F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, F_ckFlag, F_depot) "
                           "values ('000', :name, '', '000', :mem, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, '')"),
            {{QStringLiteral("name"), u8("系统管理员")}, {QStringLiteral("mem"), u8("系统内置管理员")}}, error))
        return false;
    const char* keyCaptions[11] = {"自定义文本1", "自定义文本2", "自定义文本3", "自定义文本4", "自定义文本5",
        "自定义数值1", "自定义数值2", "自定义数值3", "自定义日期1", "自定义日期2", "自定义日期3"};
    // KeyValue ids run from 1 to 11, one for each caption in the array above.
    for (int i = 0; i < 11; ++i)
        if (!run(c, QStringLiteral("insert into KeyValue (F_ID, F_Value, F_Flag) values (:id, :v, 0)"),
                {{QStringLiteral("id"), i + 1}, {QStringLiteral("v"), u8(keyCaptions[i])}}, error))
            return false;
    // Each action gets a Limits row and is granted to part 000, so the administrator's part holds
    // every permission that Actions::all() lists.
    for (const ActionInfo& a : Actions::all()) {
        if (!run(c, QStringLiteral("insert into Limits (F_Code, F_Name, F_Flag) values (:code, :name, 1)"),
                {{QStringLiteral("code"), QString::number(a.code)}, {QStringLiteral("name"), a.caption}}, error))
            return false;
        if (!run(c, QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('000', :code)"),
                {{QStringLiteral("code"), QString::number(a.code)}}, error))
            return false;
    }
    struct Imp
    {
        const char* table;
        const char* field;
        const char* caption;
        const char* excel;
    };
    // Each entry maps a column of t_client, t_goods or depotD to the caption shown and to the
    // spreadsheet header it is imported from; here the two are the same.
    const Imp imports[] = {
        {"t_client", "F_Code", "编号", "编号"},
        {"t_client", "F_Name", "名称", "名称"},
        {"t_client", "F_type", "类型", "类型"},
        {"t_client", "F_LinkMan", "联系人", "联系人"},
        {"t_client", "F_Phone", "固定电话", "固定电话"},
        {"t_client", "F_HandPhone", "手机", "手机"},
        {"t_client", "F_Fax", "传真", "传真"},
        {"t_client", "F_PostCode", "邮编", "邮编"},
        {"t_client", "F_Address", "地址", "地址"},
        {"t_client", "F_BegPrice", "期初欠款", "期初欠款"},
        {"t_client", "F_Bank", "开户银行", "开户银行"},
        {"t_client", "F_Account", "银行帐号", "银行帐号"},
        {"t_client", "F_Ratecode", "纳税号", "纳税号"},
        {"t_client", "F_Email", "电子邮箱", "电子邮箱"},
        {"t_client", "F_Mem", "备注", "备注"},
        {"t_goods", "F_Code", "货品编码", "货品编码"},
        {"t_goods", "F_Name", "货品名称", "货品名称"},
        {"t_goods", "F_Type", "货品类型", "货品类型"},
        {"t_goods", "F_Spec", "商品规格", "商品规格"},
        {"t_goods", "F_Unit", "计量单位", "计量单位"},
        {"t_goods", "F_Barcode", "货品条码", "货品条码"},
        {"t_goods", "F_EnterPrice", "成本价", "成本价"},
        {"t_goods", "F_SalePrice", "参考售价", "参考售价"},
        {"t_goods", "F_BegAmount", "期初数量", "期初数量"},
        {"t_goods", "F_DeptUp", "库存上限", "库存上限"},
        {"t_goods", "F_DeptDown", "库存下限", "库存下限"},
        {"t_goods", "F_address", "产地", "产地"},
        {"t_goods", "F_Mem", "备注", "备注"},
        {"depotD", "F_GoodCode", "货品编码", "货品编码"},
        {"depotD", "F_GoodName", "货品名称", "货品名称"},
        {"depotD", "F_Spec", "商品规格", "商品规格"},
        {"depotD", "F_Unit", "计量单位", "计量单位"},
        {"depotD", "F_Amount", "数量", "数量"},
        {"depotD", "F_Price", "单价", "单价"},
        {"depotD", "F_SJamount", "实盘数量", "实盘数量"},
        {"depotD", "F_Mem", "备注", "备注"},
    };
    for (const Imp& i : imports)
        if (!run(c,
                QStringLiteral("insert into cfg_import (F_tablename, F_iFlag, S_Field, F_FieldName, F_Field) "
                               "values (:t, 1, :s, :cap, :x)"),
                {{QStringLiteral("t"), u8(i.table)}, {QStringLiteral("s"), u8(i.field)},
                    {QStringLiteral("cap"), u8(i.caption)}, {QStringLiteral("x"), u8(i.excel)}},
                error))
            return false;
    // One row of type depot and five of type goodunit, the type given by the second column.
    const char* codes[][2] = {{"总仓库", "depot"}, {"个", "goodunit"}, {"件", "goodunit"}, {"箱", "goodunit"},
        {"千克", "goodunit"}, {"套", "goodunit"}};
    for (const auto& code : codes)
        if (!run(c, QStringLiteral("insert into t_code (F_Name, F_type) values (:n, :t)"),
                {{QStringLiteral("n"), u8(code[0])}, {QStringLiteral("t"), u8(code[1])}}, error))
            return false;
    return true;
}

bool DatabaseSetup::create(const ConnectionSettings& settings, const Options& options)
{
    // Both are cleared first, so a failed call never shows the summary of an earlier success.
    m_error.clear();
    m_summary.clear();
    // Refused before either backend is touched.
    if (settings.database.trimmed().isEmpty()) {
        m_error = QStringLiteral("no database name given");
        return false;
    }
    return settings.isPostgres() ? createPostgres(settings, options) : createSqlite(settings, options);
}

bool DatabaseSetup::createSqlite(const ConnectionSettings& settings, const Options& options)
{
    const QString path = settings.sqlitePath;
    const QFileInfo fi(path);
    QString err;
    // The folder must exist before it is swept and before the temporary file is made in it.
    if (!PrivateFiles::makeDir(fi.absolutePath(), &err)) {
        m_error = QStringLiteral("cannot create the folder %1: %2").arg(fi.absolutePath(), err);
        return false;
    }
    // What killed setups, backups and restores left here goes first.
    RunMark::sweepFolder(fi.absolutePath());
    // Checked after the sweep and on the real path only; an existing database is replaced only
    // with force.
    if (fi.exists() && !options.force) {
        m_error = QStringLiteral("%1 already exists; use --force to replace it").arg(path);
        return false;
    }
    // Built under a temporary name, owner-only from the start, and moved into
    // place: a failure leaves nothing, and a killed run only a temporary that the
    // next run removes.
    const QString tmp = RunMark::fileBeside(path, QStringLiteral("setup"));
    // The temporary's SQLite side files go with it, whichever journal mode left them.
    auto removeTmp = [&tmp] {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-wal"));
        QFile::remove(tmp + QStringLiteral("-shm"));
        QFile::remove(tmp + QStringLiteral("-journal"));
    };
    if (!RunMark::createFile(tmp, &err)) {
        m_error = QStringLiteral("cannot create %1: %2").arg(path, err);
        removeTmp();
        return false;
    }
    {
        ConnectionSettings s = settings;
        s.sqlitePath = tmp;
        Connection c;
        // true lets the open create the database in the temporary file.
        if (!c.open(s, true)) {
            m_error = QStringLiteral("cannot create %1: %2").arg(path, c.errorString());
            removeTmp();
            return false;
        }
        // DELETE journaling keeps the finished database in one file, so renaming that file alone
        // carries all of it.
        c.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (!populate(c, options.demo, &err)) {
            m_error = QStringLiteral("cannot create the tables: %1").arg(err);
            // Closed before the temporary is removed, so no open handle holds it.
            c.close();
            removeTmp();
            return false;
        }
        // Closed before the rename, so the file is complete when it takes the real name.
        c.close();
    }
    RunMark::crashPoint("setup:filled");
    if (fi.exists()) {
        // The old database's WAL must not be read as the new one's.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
    }
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        // A failed rename leaves the old database under its name; only the temporary and its own
        // side files are removed.
        m_error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        removeTmp();
        return false;
    }
    m_summary = QStringLiteral("created embedded database %1%2")
                    .arg(path, options.demo ? QStringLiteral(" with demo data") : QString());
    return true;
}

bool DatabaseSetup::createPostgres(const ConnectionSettings& settings, const Options& options)
{
    const QString name = settings.database.trimmed();
    // The name becomes an identifier: keep it to what needs no quoting.
    for (const QChar ch : name) {
        // Only ASCII letters, digits and _ pass: isLetterOrNumber() alone would accept other
        // scripts, hence the >127 test; shop-1 is refused.
        if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_')) || ch.unicode() > 127) {
            m_error = QStringLiteral("database name %1: use letters, digits and _ only").arg(name);
            return false;
        }
    }
    // 63 is PostgreSQL's default identifier limit; the server would truncate a longer name.
    if (name.size() > 63) {
        m_error = QStringLiteral("database name %1: at most 63 characters").arg(name);
        return false;
    }
    // The server folds unquoted names to lower case, so Shop_1 is handled as shop_1 throughout.
    const QString target = name.toLower();
    // The session stays open to the end, so that other runs see this one alive.
    PgSwap::Server server;
    if (!server.open(settings)) {
        // The user may not reach the maintenance database but own the target one.
        const QString adminError = server.errorString();
        // Fallback: if the named database itself opens, it is filled where it stands; if not, the
        // server session's error is reported.
        Connection t;
        if (!t.open(settings)) {
            m_error = QStringLiteral("cannot connect to %1: %2").arg(settings.describe(), adminError);
            return false;
        }
        t.close();
        return populateExisting(settings, options);
    }
    // A database that a killed setup or restore left half swapped is put right,
    // and what killed runs left is dropped, before anything is decided.
    QString repaired;
    // Only the text of what was repaired is used, added to the refusal below.
    server.cleanup(target, nullptr, &repaired);
    PgSwap::Scan scan;
    if (!server.scan(target, &scan)) {
        m_error = server.errorString();
        return false;
    }
    // An existing target is replaced only with force; the refusal also reports any repair made
    // above.
    if (scan.targetExists && !options.force) {
        m_error = QStringLiteral("database %1 already exists; use --force to replace it").arg(name);
        if (!repaired.isEmpty())
            m_error += QLatin1Char('\n') + repaired;
        return false;
    }
    // Built under a name of this run and renamed to its own at the end: a run
    // killed before leaves no database of that name, only one the next run drops.
    const QString temp = PgSwap::tempName(target, PgSwap::setupCopy(), server.tag());
    if (!server.createDatabase(temp)) {
        m_error = QStringLiteral("cannot create database %1: %2").arg(name, server.errorString());
        return false;
    }
    // Every failure once the temporary exists tries to drop it before returning false.
    auto fail = [&](const QString& why) {
        m_error = why;
        server.drop(temp);
        return false;
    };
    // Its state is recorded as filling now and complete once populated, for the cleanup of a later
    // run to read.
    if (!server.mark(temp, PgSwap::setupCopy(), QStringLiteral("filling"), target))
        return fail(QStringLiteral("cannot create database %1: %2").arg(name, server.errorString()));
    {
        // A separate connection to the temporary database, scoped to this block so it is gone
        // before the database is marked, dropped or renamed.
        ConnectionSettings s = settings;
        s.database = temp;
        Connection c;
        if (!c.open(s))
            return fail(QStringLiteral("cannot connect to %1: %2").arg(settings.describe(), c.errorString()));
        QString err;
        if (!populate(c, options.demo, &err))
            return fail(QStringLiteral("cannot create the tables: %1").arg(err));
    }
    RunMark::crashPoint("setup:filled");
    if (!server.mark(temp, PgSwap::setupCopy(), QStringLiteral("complete"), target))
        return fail(QStringLiteral("cannot create database %1: %2").arg(name, server.errorString()));
    // The old database is dropped only now, once the new one is complete, just before the rename.
    if (scan.targetExists) {
        if (!server.drop(target))
            return fail(QStringLiteral("cannot drop %1: %2").arg(name, server.errorString()));
        RunMark::crashPoint("setup:dropped");
    }
    if (!server.rename(temp, target))
        return fail(QStringLiteral("cannot create database %1: %2").arg(name, server.errorString()));
    // Made all the same when these fail; a later run clears the record and
    // drops what killed runs left for the new database.
    if (!server.mark(target, QString(), QString(), QString()))
        m_error = server.errorString();
    // A failed record clear above leaves text in m_error even though true is returned; this
    // cleanup runs with the target already in place.
    server.cleanup(target);
    m_summary = QStringLiteral("created database %1 on %2:%3%4")
                    .arg(name, settings.host, QString::number(settings.port),
                        options.demo ? QStringLiteral(" with demo data") : QString());
    return true;
}

bool DatabaseSetup::populateExisting(const ConnectionSettings& settings, const Options& options)
{
    const QString name = settings.database.trimmed();
    Connection c;
    if (!c.open(settings)) {
        m_error = QStringLiteral("cannot connect to %1: %2").arg(settings.describe(), c.errorString());
        return false;
    }
    // An existing database we could not recreate: it must be empty of our tables.
    if (Schema::storedVersion(c) >= 0 && !options.force) {
        // storedVersion() of 0 or more means the schema is already present, so the fill is refused
        // unless force is given.
        m_error = QStringLiteral("database %1 already holds Kelmora tables; use --force").arg(name);
        return false;
    }
    if (options.force) {
        // Temporary tables are skipped, being per-connection; CASCADE also drops what depends on
        // each table.
        for (const Schema::Table& t : Schema::tables())
            if (!t.temporary)
                c.exec(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(t.name));
    }
    QString err;
    // No copy is built aside here: only populate()'s transaction limits a failed fill, and the
    // drops above ran outside it.
    if (!populate(c, options.demo, &err)) {
        m_error = QStringLiteral("cannot create the tables: %1").arg(err);
        return false;
    }
    m_summary = QStringLiteral("created database %1 on %2:%3%4")
                    .arg(name, settings.host, QString::number(settings.port),
                        options.demo ? QStringLiteral(" with demo data") : QString());
    return true;
}
