// kelmora-test: pg
#include "app/clock.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/operatorservice.h"
#include "app/ownpassword.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "import/importservice.h"
#include "log/documentrestore.h"
#include "log/documentsnapshot.h"
#include "log/operationlog.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupengine.h"
#include "maintenance/backupservice.h"
#include "maintenance/carryforward.h"
#include "maintenance/clearing.h"
#include "masterdata/categoryservice.h"
#include "masterdata/categorytree.h"
#include "masterdata/codelistservice.h"
#include "masterdata/employeeservice.h"
#include "masterdata/goodsservice.h"
#include "masterdata/partnerservice.h"
#include "support/balancecheck.h"
#include "support/docfixture.h"
#include "support/failtrigger.h"
#include "support/rowsnapshot.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>

namespace {
bool slExec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    // On failure the database error and the statement are printed, so a failing fixture step shows
    // which statement broke.
    if (c.exec(sql, p))
        return true;
    qWarning() << c.errorString() << sql;
    return false;
}

// Goods HP0001 (unused) and HP0002 (in purchase CGD1 of January), a supplier and a
// client, an employee, two units, role R1 without rights and its operators
// 101 (password "pw") and 102 (disabled), and the administrator's password "root".
bool slFixture(Connection& c)
{
    // The && chain stops at the first statement that fails. Code lists are emptied first so that
    // the two seeded units are the only ones, which codelist-list below requires.
    return slExec(c, u8("delete from t_code")) && slExec(c, u8("delete from t_treecode"))
        && slExec(
            c, u8("insert into t_code(F_Name,F_type) values('主仓库','depot'),('箱','goodunit'),('个','goodunit')"))
        && slExec(c, u8("insert into t_goods(F_Code,F_Name,F_Flag) values('HP0001','甲',0),('HP0002','乙',0)"))
        && slExec(c, u8("insert into t_client(F_Code,F_Name,F_operFlag) values('S1','供应商甲',0),('K1','客户乙',1)"))
        && slExec(c, u8("insert into t_employee(F_Code,F_Name) values('E1','赵六')"))
        && slExec(c, u8("insert into PartList(F_Code,F_Name,F_Flag) values('R1','业务',0)"))
        && slExec(c,
            u8("insert into OperList(F_Code,F_Name,F_PassWord,F_PartCode,F_Flag) values "
               "('101','张三',:p,'R1',0),('102','李四',:p,'R1',1)"),
            {{u8("p"), SavePass(u8("pw"))}})
        && slExec(c, u8("update OperList set F_PassWord = :p where F_Code = '000'"), {{u8("p"), SavePass(u8("root"))}})
        && slExec(c,
            u8("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_Date,F_MakeDate) "
               "values('CGD1',1,1,'主仓库','供应商甲','2024-01-10 00:00:00','2024-01-10 00:00:00')"))
        && slExec(c,
            u8("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice) "
               "values('CGD1','HP0002','乙',3,2,6)"));
}

qint64 slLastId(DataModule& d)
{
    // COALESCE gives 0 on an empty log, so every entry counts as newer than since.
    return d.GetSqlInt(u8("select COALESCE(max(F_ID),0) from t_operlog"));
}

// The entries written after `since`, oldest first.
QList<OperationLog::Entry> slEntries(const ServiceContext& ctx, qint64 since)
{
    // A failed list gives an empty result, which makes every count or order comparison of the
    // callers fail.
    QList<OperationLog::Entry> all, out;
    if (!OperationLog::list(ctx, {}, all))
        return {};
    for (const OperationLog::Entry& e : all)
        if (e.id > since)
            out.prepend(e);
    return out;
}

qint64 slId(DataModule& d, const QString& table, const QString& code)
{
    // The table name is joined into the SQL text, so callers pass only fixed table names; the code
    // is bound as a parameter.
    return d.GetSqlInt(u8("select F_ID from ") + table + u8(" where F_Code = :c"), {{u8("c"), code}});
}

QString slFolder(TestDatabase& tdb)
{
    // Each call recreates the bak folder under the test database's directory, which mkpath allows
    // when it already exists.
    const QString folder = QDir(tdb.dir()).filePath(u8("bak"));
    QDir().mkpath(folder);
    return folder;
}

// Does one change through its service; false when the service did not do it,
// with what it said in *detail.
bool slPerform(const QString& op, TestDatabase& tdb, const ServiceContext& ctx, QString* detail)
{
    DataModule& d = tdb.dataModule();
    // Appends text to *detail and returns false, so `call || said(why)` gives false together with
    // the reason.
    auto said = [&](const QString& text) {
        *detail += text + QLatin1Char('\n');
        return false;
    };
    if (op == u8("goods-new") || op == u8("goods-opening")) {
        GoodsRecord g;
        g.code = u8("G0009");
        g.name = u8("新货");
        QList<OpeningStockLine> lines;
        // Only goods-opening adds an opening-stock line, which makes the save write a second entry
        // of its own kind.
        if (op == u8("goods-opening"))
            lines << OpeningStockLine {0, u8("主仓库"), 5, 2};
        return GoodsService::save(ctx, g, lines, QString(), false);
    }
    if (op == u8("goods-edit")) {
        GoodsRecord g;
        g.id = slId(d, u8("t_goods"), u8("HP0001"));
        g.code = u8("HP0001");
        g.name = u8("甲改");
        // The old code passed equals the new one, so the goods row keeps its code and only its
        // name changes.
        return GoodsService::save(ctx, g, {}, u8("HP0001"), false);
    }
    if (op == u8("goods-delete"))
        return GoodsService::remove(ctx, slId(d, u8("t_goods"), u8("HP0001")), u8("HP0001")) == ServiceResult::Done;
    if (op == u8("partner-new") || op == u8("partner-edit")) {
        PartnerRecord p;
        // An id of 0 makes the save insert a new partner; the looked-up id makes it update S1.
        p.id = op == u8("partner-edit") ? slId(d, u8("t_client"), u8("S1")) : 0;
        p.code = op == u8("partner-edit") ? u8("S1") : u8("S9");
        p.name = u8("宏远五金");
        return PartnerService::save(ctx, p, PartnerService::Supplier);
    }
    if (op == u8("partner-delete"))
        return PartnerService::remove(ctx, slId(d, u8("t_client"), u8("K1"))) == ServiceResult::Done;
    if (op == u8("employee-new") || op == u8("employee-edit")) {
        EmployeeRecord e;
        e.id = op == u8("employee-edit") ? slId(d, u8("t_employee"), u8("E1")) : 0;
        e.code = op == u8("employee-edit") ? u8("E1") : u8("E9");
        e.name = u8("钱七");
        return EmployeeService::save(ctx, e);
    }
    if (op == u8("employee-delete"))
        return EmployeeService::remove(ctx, slId(d, u8("t_employee"), u8("E1"))) == ServiceResult::Done;
    if (op == u8("codelist-list")) {
        QList<CodeEntry> original;
        // Exactly two units are seeded; any other count means the fixture did not hold.
        if (!CodeListService::load(ctx, u8("goodunit"), original) || original.size() != 2)
            return said(u8("units not loaded"));
        // Keeping the first unit renamed, adding one with id 0 and leaving out the second gives
        // one edit, one new and one delete against the original list.
        QList<CodeEntry> edited {original[0]};
        edited[0].name = u8("盒");
        edited << CodeEntry {0, u8("件"), QString()};
        QString why;
        return CodeListService::saveList(ctx, u8("goodunit"), edited, original, &why) || said(why);
    }
    if (op == u8("codelist-add"))
        return CodeListService::add(ctx, u8("goodunit"), u8("包"));
    if (op == u8("codelist-remove")) {
        QString why;
        return CodeListService::remove(
                   ctx, d.GetSqlInt(u8("select F_ID from t_code where F_Name = '个' and F_type = 'goodunit'")), &why)
            || said(why);
    }
    if (op == u8("category")) {
        CategoryTree tree;
        if (!tree.load(ctx))
            return said(u8("tree not loaded"));
        // Adds, renames and removes the same category; the && chain reports success only if all
        // three steps succeed.
        const int added = CategoryService::add(ctx, tree, 0, true, u8("食品"));
        return added > 0 && CategoryService::rename(ctx, tree, added, u8("副食")) == CategoryService::Renamed
            && CategoryService::remove(ctx, tree, added);
    }
    if (op == u8("operator-new")) {
        OperatorService::Operator o;
        o.code = u8("103");
        o.name = u8("王五");
        o.password = u8("Secr3t!");
        o.roleName = u8("业务");
        return OperatorService::saveOperator(ctx, o) == ServiceResult::Done;
    }
    if (op == u8("operator-edit")) {
        OperatorService::Operator o;
        if (OperatorService::loadOperator(ctx, u8("101"), o) != OperatorService::Loaded)
            return said(u8("operator not loaded"));
        // Turns on two rights, a check flag and a depot, so the summary has changed fields to
        // report.
        o.rNew = true;
        o.rHPedit = true;
        o.ckFlag = 1;
        o.depot = u8("'主仓库'");
        return OperatorService::saveOperator(ctx, o) == ServiceResult::Done;
    }
    if (op == u8("operator-delete"))
        return OperatorService::deleteOperator(ctx, u8("101"));
    if (op == u8("role-new") || op == u8("role-rights")) {
        OperatorService::Role r;
        if (op == u8("role-rights") && OperatorService::loadRole(ctx, u8("R1"), r) != OperatorService::Loaded)
            return said(u8("role not loaded"));
        if (op == u8("role-new")) {
            r.code = u8("R9");
            r.name = u8("仓管%1"); // a user's text is no placeholder of the summary
        }
        // Both new and loaded roles end up holding action codes 301 and 302.
        r.rightCodes << u8("301") << u8("302");
        return OperatorService::saveRole(ctx, r) == ServiceResult::Done;
    }
    if (op == u8("role-delete"))
        return OperatorService::deleteRole(ctx, u8("R1"));
    if (op == u8("password-other"))
        return OperatorService::changePassword(ctx, u8("101"), u8("pw"), u8("Secr3t!"), u8("Secr3t!"))
            == OperatorService::PasswordChanged;
    if (op == u8("password-own"))
        return OwnPassword::change(ctx, u8("root"), u8("Secr3t!")) == ServiceResult::Done;
    if (op == u8("options"))
        return SysOptionsService::saveStockOptions(ctx, 1, true, 2, ctx.opts()) == ServiceResult::Done;
    if (op == u8("company")) {
        SysOptionsService::Company company;
        company.code = u8("恒达商贸");
        Session s = ctx.who();
        return SysOptionsService::saveCompany(ctx, company, s);
    }
    if (op == u8("import")) {
        ImportPreview preview;
        preview.fields = QStringList {u8("F_Code"), u8("F_Name")};
        preview.captions = QStringList {u8("编号"), u8("名称")};
        preview.rows = {{u8("S7"), u8("甲供应商")}, {u8("S8"), u8("乙供应商")}};
        preview.sheetRows = {2, 3};
        // Two supplier rows with their sheet row numbers; the outcome's message becomes the detail
        // when the import fails.
        const ImportOutcome o = ImportService::importMaster(ctx, 0, preview, QString());
        return o.done() || said(o.message);
    }
    if (op == u8("carry-forward")) {
        CarryForward cf(ctx);
        // The carry-forward date lies after the fixture's purchase CGD1 of January 10.
        return cf.execute(QDate(2024, 1, 31)) == ServiceResult::Done || said(cf.errorString());
    }
    if (op == u8("zero-stock")) {
        DataClearing dc(ctx);
        return dc.zeroStock(u8("root")) == ServiceResult::Done || said(dc.errorString());
    }
    if (op == u8("clearing")) {
        DataClearing dc(ctx);
        // Clears the data groups 0 and 16; the expectations below count one purchase document and
        // two goods removed.
        return dc.clear({0, 16}) == ServiceResult::Done || said(dc.errorString());
    }
    if (op == u8("backup")) {
        QString written, why;
        return BackupService::backupNow(ctx, slFolder(tdb), &written, &why) == ServiceResult::Done || said(why);
    }
    if (op == u8("backup-settings"))
        return BackupService::saveSettings(ctx, slFolder(tdb), 2) == ServiceResult::Done;
    // An unknown name fails the test with the name in the detail, instead of passing silently.
    return said(u8("unknown operation ") + op);
}
} // namespace

class TestServiceLog : public QObject
{
    Q_OBJECT

    Session m_admin = TestSession::admin();
    // Role R1 holds no action and the operator no personal right.
    Session m_clerk = [] {
        Session s;
        s.operCode = u8("101");
        s.operName = u8("张三");
        s.partCode = u8("R1");
        return s;
    }();
    SysOptions m_options;
    // The context keeps pointers to tdb's data module, to s and to m_options, so s must live as
    // long as the context is used.
    ServiceContext ctx(TestDatabase& tdb, const Session& s)
    {
        return ServiceContext {&tdb.dataModule(), &s, &m_options};
    }

private slots:
    void init();
    void cleanup();
    void changesAreLogged_data();
    void changesAreLogged();
    void failedChangeWritesNothing_data();
    void failedChangeWritesNothing();
    void refusalsAreLogged_data();
    void refusalsAreLogged();
    void failedLoginsAreLogged_data();
    void failedLoginsAreLogged();
    void loginAndExit();
    void deletedDocumentsKeptWhole_data();
    void deletedDocumentsKeptWhole();
    void restoreKeepsTheRestoredLog();
    void cancelledRunLeavesNothing_data();
    void cancelledRunLeavesNothing();
};

void TestServiceLog::init()
{
    // The fixed date shapes the backup's file name, dp20240506.back, expected below.
    Clock::setFixedDate(QDate(2024, 5, 6));
    m_options = SysOptions();
}

void TestServiceLog::cleanup()
{
    // An invalid QDateTime lets the clock run free again, so later tests do not inherit the fixed
    // date.
    Clock::setFixed(QDateTime());
}

void TestServiceLog::changesAreLogged_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QStringList>("figures"); // each somewhere in the summaries

    // The row name is the operation itself, so a failing row names the change that went wrong.
    auto row = [](const char* op, const QStringList& kinds, const QStringList& objects, const QStringList& figures) {
        QTest::newRow(op) << QString::fromUtf8(op) << kinds << objects << figures;
    };
    row("goods-new", {u8("goods-new")}, {u8("G0009")}, {u8("新增货品G0009"), u8("新货")});
    row("goods-opening", {u8("goods-new"), u8("opening-stock")}, {u8("G0009"), u8("G0009")},
        {u8("主仓库 5"), u8("合计5")});
    row("goods-edit", {u8("goods-edit")}, {u8("HP0001")}, {u8("甲改")});
    row("goods-delete", {u8("goods-delete")}, {u8("HP0001")}, {u8("删除货品HP0001"), u8("甲")});
    row("partner-new", {u8("partner-new")}, {u8("S9")}, {u8("新增供应商S9"), u8("宏远五金")});
    row("partner-edit", {u8("partner-edit")}, {u8("S1")}, {u8("修改供应商S1")});
    row("partner-delete", {u8("partner-delete")}, {u8("K1")}, {u8("删除客户K1"), u8("客户乙")});
    row("employee-new", {u8("employee-new")}, {u8("E9")}, {u8("钱七")});
    row("employee-edit", {u8("employee-edit")}, {u8("E1")}, {u8("修改员工E1")});
    row("employee-delete", {u8("employee-delete")}, {u8("E1")}, {u8("赵六")});
    // The three kinds, in log order, come from the one list save: the renamed unit, the added one
    // and the dropped one.
    row("codelist-list", {u8("codelist-edit"), u8("codelist-new"), u8("codelist-delete")},
        {u8("盒"), u8("件"), u8("个")}, {u8("计量单位“箱”为“盒”"), u8("新增计量单位“件”"), u8("删除计量单位“个”")});
    row("codelist-add", {u8("codelist-new")}, {u8("包")}, {u8("新增计量单位“包”")});
    row("codelist-remove", {u8("codelist-delete")}, {u8("个")}, {u8("删除计量单位“个”")});
    // The objects list is empty, so only kinds and figures are checked for categories.
    row("category", {u8("category-new"), u8("category-edit"), u8("category-delete")}, {}, {u8("食品"), u8("副食")});
    row("operator-new", {u8("operator-new")}, {u8("103")}, {u8("王五"), u8("业务")});
    row("operator-edit", {u8("operator-edit")}, {u8("101")}, {u8("权限：新增,货品"), u8("仓库：主仓库")});
    row("operator-delete", {u8("operator-delete")}, {u8("101")}, {u8("删除操作员101")});
    row("role-new", {u8("role-new")}, {u8("R9")}, {u8("（仓管%1）"), u8("2项：301,302")});
    row("role-rights", {u8("role-rights")}, {u8("R1")}, {u8("301,302")});
    row("role-delete", {u8("role-delete")}, {u8("R1")}, {u8("2个操作员")});
    row("password-other", {u8("operator-password")}, {u8("101")}, {u8("密码已更改")});
    row("password-own", {u8("operator-password")}, {u8("000")}, {u8("更改了自己的密码")});
    row("options", {u8("options")}, {QString()}, {u8("成本核算方式1"), u8("允许负库存")});
    row("company", {u8("company")}, {QString()}, {u8("恒达商贸")});
    row("import", {u8("import")}, {QString()}, {u8("导入供应商资料2条")});
    row("carry-forward", {u8("carry-forward")}, {QString()},
        {u8("2024-01-31"), u8("期初库存1条"), u8("单据1张"), u8("明细1行")});
    // Zeroing and clearing first log a document-delete for CGD1, then their own entry with an
    // empty object.
    row("zero-stock", {u8("document-delete"), u8("zero-stock")}, {u8("CGD1"), QString()},
        {u8("库存清零删除"), u8("删除单据1张")});
    row("clearing", {u8("document-delete"), u8("clearing")}, {u8("CGD1"), QString()},
        {u8("数据清理删除"), u8("采购进货1张"), u8("货品资料2条")});
    row("backup", {u8("backup")}, {u8("dp20240506.back")}, {u8("dp20240506.back"), u8("字节")});
    row("backup-settings", {u8("backup-settings")}, {QString()}, {u8("自动备份方式2")});
}

void TestServiceLog::changesAreLogged()
{
    QFETCH(QString, op);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, objects);
    QFETCH(QStringList, figures);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    ScriptedMessenger messenger;
    // Every confirmation the services ask is answered Yes, so only real failures stop the change.
    messenger.setDefaultAnswer(Messenger::Yes);
    const qint64 since = slLastId(tdb.dataModule());
    QString detail;
    // On failure the service's own words and every message shown are printed together.
    QVERIFY2(slPerform(op, tdb, ctx(tdb, m_admin), &detail), qPrintable(detail + messenger.texts().join(u8("\n"))));

    const QList<OperationLog::Entry> entries = slEntries(ctx(tdb, m_admin), since);
    QStringList gotKinds, gotObjects, summaries;
    for (const OperationLog::Entry& e : entries) {
        gotKinds << e.kind;
        gotObjects << e.object;
        summaries << e.summary;
        QCOMPARE(e.operCode, u8("000"));
        QCOMPARE(e.operName, u8("系统管理员"));
        QVERIFY(!e.workstation.isEmpty());
        QVERIFY(e.time.isValid());
        // Never a password in the log, whatever the change.
        QVERIFY2(!e.summary.contains(u8("Secr3t")), qPrintable(e.summary));
    }
    QCOMPARE(gotKinds, kinds);
    // An empty objects list skips the object comparison; a list holding one empty string still
    // compares.
    if (!objects.isEmpty())
        QCOMPARE(gotObjects, objects);
    // Figures are searched in all summaries joined, so each may sit in any of the entries.
    const QString all = summaries.join(u8("\n"));
    for (const QString& f : figures)
        QVERIFY2(all.contains(f), qPrintable(f + u8(" not in:\n") + all));
}

void TestServiceLog::failedChangeWritesNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("probe"); // what the failed change must leave as it was
    QTest::addColumn<QString>("failing"); // "table event" made to fail; the log's insert by default

    QTest::newRow("goods-opening") << u8("goods-opening")
                                   << u8("select F_Code, F_BegAmount from t_goods union all "
                                         "select F_GoodCode, F_Amount from t_begDept")
                                   << QString();
    QTest::newRow("goods-delete") << u8("goods-delete") << u8("select F_Code from t_goods order by F_Code")
                                  << QString();
    QTest::newRow("partner-edit") << u8("partner-edit") << u8("select F_Code, F_Name from t_client order by F_Code")
                                  << QString();
    QTest::newRow("partner-delete") << u8("partner-delete") << u8("select F_Code from t_client order by F_Code")
                                    << QString();
    QTest::newRow("employee-delete") << u8("employee-delete") << u8("select F_Code from t_employee") << QString();
    QTest::newRow("codelist-list") << u8("codelist-list") << u8("select F_Name from t_code order by F_ID") << QString();
    QTest::newRow("codelist-remove") << u8("codelist-remove") << u8("select F_Name from t_code order by F_ID")
                                     << QString();
    QTest::newRow("category") << u8("category") << u8("select F_Code, F_likeCode from t_treecode") << QString();
    QTest::newRow("operator-edit") << u8("operator-edit")
                                   << u8("select F_new, F_HPedit, F_ckFlag, F_depot from OperList order by F_Code")
                                   << QString();
    QTest::newRow("operator-delete") << u8("operator-delete") << u8("select F_Code from OperList order by F_Code")
                                     << QString();
    QTest::newRow("role-rights") << u8("role-rights") << u8("select F_PartCode, F_LmtCode from PartLimit") << QString();
    QTest::newRow("role-delete") << u8("role-delete") << u8("select F_Code from PartList") << QString();
    QTest::newRow("password-own") << u8("password-own") << u8("select F_PassWord from OperList order by F_Code")
                                  << QString();
    QTest::newRow("options") << u8("options") << u8("select F_iMode, F_b1, F_b3, F_b4 from SysInfo") << QString();
    QTest::newRow("company") << u8("company") << u8("select F_Code from SysInfo") << QString();
    QTest::newRow("import") << u8("import") << u8("select F_Code from t_client order by F_Code") << QString();
    QTest::newRow("carry-forward") << u8("carry-forward")
                                   << u8("select F_Code from DepotM union all select F_GoodCode from t_begDept")
                                   << QString();
    QTest::newRow("zero-stock") << u8("zero-stock")
                                << u8("select F_Code from DepotM union all "
                                      "select F_Code from DepotD")
                                << QString();
    QTest::newRow("clearing") << u8("clearing") << u8("select F_Code from DepotM union all select F_Code from t_goods")
                              << QString();
    QTest::newRow("backup-settings") << u8("backup-settings") << u8("select F_BakPath from SysInfo") << QString();
    QTest::newRow("backup") << u8("backup") << QString() << QString();
    // The folder is written before Config.ini and the schedule in memory, which follow only its commit.
    QTest::newRow("backup-settings, folder not written")
        << u8("backup-settings") << u8("select F_BakPath from SysInfo") << u8("SysInfo UPDATE");
}

void TestServiceLog::failedChangeWritesNothing()
{
    QFETCH(QString, op);
    QFETCH(QString, probe);
    QFETCH(QString, failing);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    DataModule& d = tdb.dataModule();
    // The probe rows are taken before the change so that a rolled-back change reads back identical
    // rows.
    const QStringList before = probe.isEmpty() ? QStringList() : rowsOf(d, probe);
    const QStringList logBefore = rowsOf(d, u8("select F_ID from t_operlog"));
    // -1 stands for no Config.ini or no ibak entry, and the same default is used when reading it
    // afterwards.
    const int ibakBefore = d.config() ? d.config()->readInteger(u8("config"), u8("ibak"), -1) : -1;
    QString error;
    // By default the log's own insert fails, so the change must be undone along with its log
    // entry; a row's "table event" text chooses another statement to fail.
    const QStringList where = failing.isEmpty() ? QStringList {u8("t_operlog"), u8("INSERT")} : failing.split(u8(" "));
    QVERIFY2(FailTrigger::install(tdb.connection(), where[0], where[1], &error), qPrintable(error));
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    QString detail;
    // Every row must fail; a change that ignores the trigger's error would return true here.
    QVERIFY(!slPerform(op, tdb, ctx(tdb, m_admin), &detail));
    // The operator sees the database's own message.
    const QString said = detail + messenger.texts().join(u8("\n"));
    // The trigger's error text must reach the operator, either through the service's words or
    // through a message shown.
    QVERIFY2(said.contains(u8("injected failure")), qPrintable(said));
    if (!probe.isEmpty())
        QCOMPARE(rowsOf(d, probe), before);
    else // a backup that could not be logged is not kept
        QCOMPARE(QDir(slFolder(tdb)).entryList(QDir::Files | QDir::Hidden), QStringList());
    // No log entry survives the failed change.
    QCOMPARE(rowsOf(d, u8("select F_ID from t_operlog")), logBefore);
    // Nor anything outside the database: the backup schedule in memory and in Config.ini.
    QCOMPARE(m_options.backupSchedule, SysOptions().backupSchedule);
    if (const IniFile* ini = d.config())
        QCOMPARE(ini->readInteger(u8("config"), u8("ibak"), -1), ibakBefore);
}

void TestServiceLog::refusalsAreLogged_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("asClerk");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("probe"); // unchanged by the refused change

    // The expected refusal text is built by the same Rights and service helpers the services use,
    // so the summary is compared exactly.
    QTest::newRow("goods right") << u8("goods-new") << true << Rights::rightText(Session::Right::Goods)
                                 << u8("select F_Code from t_goods");
    QTest::newRow("partner action") << u8("partner-delete") << true
                                    << Rights::actionText(PartnerService::actionCode(PartnerService::Client))
                                    << u8("select F_Code from t_client");
    QTest::newRow("role action") << u8("role-new") << true << Rights::actionText(103)
                                 << u8("select F_Code from PartList");
    QTest::newRow("clearing action") << u8("clearing") << true << Rights::actionText(105)
                                     << u8("select F_Code from DepotM");
    // The import answers its refusal instead of showing it; it is logged all the same.
    QTest::newRow("import action") << u8("import") << true << Rights::actionText(ImportTarget::find(0)->actionCode)
                                   << u8("select F_Code from t_client");
    QTest::newRow("operators admin only")
        << u8("operator-delete") << true << OperatorService::adminOnlyText() << u8("select F_Code from OperList");
    // The administrator confirming with a wrong password is refused too.
    QTest::newRow("zeroing password") << u8("zero-stock-wrong") << false
                                      << AdminConfirm::refusalText(AdminConfirm::Purpose::ZeroStock)
                                      << u8("select F_Code from DepotM");
}

void TestServiceLog::refusalsAreLogged()
{
    QFETCH(QString, op);
    QFETCH(bool, asClerk);
    QFETCH(QString, refusal);
    QFETCH(QString, probe);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    DataModule& d = tdb.dataModule();
    // The probe proves the refused change left its table as it was.
    const QStringList before = rowsOf(d, probe);
    const qint64 since = slLastId(d);
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    // Only the zeroing row acts as the administrator; every other row acts as the clerk without
    // rights.
    const Session& who = asClerk ? m_clerk : m_admin;
    QString detail;
    if (op == u8("zero-stock-wrong"))
        QCOMPARE(DataClearing(ctx(tdb, who)).zeroStock(u8("wrong")), ServiceResult::Refused);
    else
        QVERIFY(!slPerform(op, tdb, ctx(tdb, who), &detail));
    QCOMPARE(rowsOf(d, probe), before);
    const QList<OperationLog::Entry> entries = slEntries(ctx(tdb, m_admin), since);
    // Exactly one entry, of kind refused, under the operator who tried, with the refusal text as
    // its whole summary.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].kind, u8("refused"));
    QCOMPARE(entries[0].operCode, who.operCode);
    QCOMPARE(entries[0].summary, refusal);
}

void TestServiceLog::failedLoginsAreLogged_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    // An empty name with an empty why means the attempt must write no entry.
    QTest::addColumn<QString>("name"); // logged with the attempt; empty: nothing logged
    QTest::addColumn<QString>("why");

    QTest::newRow("wrong password") << u8("101") << u8("bad") << int(LoginService::WrongPassword) << u8("张三")
                                    << u8("密码错误");
    QTest::newRow("disabled") << u8("102") << u8("pw") << int(LoginService::Disabled) << u8("李四") << u8("已停用");
    // The spaces around 999 are trimmed before the entry is written, as the comparisons below with
    // code.trimmed() show.
    QTest::newRow("unknown code") << u8(" 999 ") << u8("x") << int(LoginService::UnknownCode) << QString()
                                  << u8("不存在");
    QTest::newRow("right password") << u8("101") << u8("pw") << int(LoginService::Ok) << QString() << QString();
    QTest::newRow("no code") << u8("") << u8("x") << int(LoginService::EmptyCode) << QString() << QString();
}

void TestServiceLog::failedLoginsAreLogged()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(int, result);
    QFETCH(QString, name);
    QFETCH(QString, why);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    const qint64 since = slLastId(tdb.dataModule());
    // Nobody is logged in yet.
    const Session nobody;
    QString logError;
    QCOMPARE(int(LoginService::check(ctx(tdb, nobody), code, password, &logError)), result);
    // Writing the entry must not fail for any row, logged or not.
    QVERIFY2(logError.isEmpty(), qPrintable(logError));
    const QList<OperationLog::Entry> entries = slEntries(ctx(tdb, m_admin), since);
    if (why.isEmpty()) {
        QCOMPARE(entries.size(), 0);
        return;
    }
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].kind, u8("login-failed"));
    QCOMPARE(entries[0].operCode, code.trimmed());
    QCOMPARE(entries[0].operName, name);
    QCOMPARE(entries[0].object, code.trimmed());
    QVERIFY2(entries[0].summary.contains(why), qPrintable(entries[0].summary));
    // The password tried never appears in the summary.
    QVERIFY(!entries[0].summary.contains(password));
}

void TestServiceLog::loginAndExit()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    const qint64 since = slLastId(tdb.dataModule());
    QString error;
    // An empty previous operator is logged as a first login; naming '000' as previous makes the
    // clerk's entry a relogin that mentions it.
    QVERIFY2(LoginService::recordLogin(ctx(tdb, m_admin), QString(), &error), qPrintable(error));
    QVERIFY2(LoginService::recordLogin(ctx(tdb, m_clerk), u8("000"), &error), qPrintable(error));
    QVERIFY2(LoginService::recordExit(ctx(tdb, m_clerk), &error), qPrintable(error));
    const QList<OperationLog::Entry> entries = slEntries(ctx(tdb, m_admin), since);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].kind, u8("login"));
    QCOMPARE(entries[0].operCode, u8("000"));
    QCOMPARE(entries[1].kind, u8("relogin"));
    QCOMPARE(entries[1].operCode, u8("101"));
    QVERIFY(entries[1].summary.contains(u8("000")));
    QCOMPARE(entries[2].kind, u8("exit"));
    QCOMPARE(entries[2].operCode, u8("101"));
    // An entry that cannot be written is said so.
    QVERIFY(FailTrigger::install(tdb.connection(), u8("t_operlog"), u8("INSERT")));
    error.clear();
    QVERIFY(!LoginService::recordExit(ctx(tdb, m_admin), &error));
    QVERIFY2(error.contains(u8("injected failure")), qPrintable(error));
}

void TestServiceLog::deletedDocumentsKeptWhole_data()
{
    QTest::addColumn<bool>("zeroing");
    QTest::newRow("clearing") << false;
    QTest::newRow("stock zeroing") << true;
}

void TestServiceLog::deletedDocumentsKeptWhole()
{
    QFETCH(bool, zeroing);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    // A purchase saved as the entry window saves it, with the fields a snapshot must keep.
    DocumentLine a = DocFixture::line(u8("HP0001"), 5, 2.5);
    a.zf[0] = u8("红");
    a.sz[1] = 1.25;
    a.rq[0] = QDate(2024, 2, 29);
    a.mem = u8("第一行");
    Document doc = DocFixture::document(1, u8("主仓库"), u8("供应商甲"), {a, DocFixture::line(u8("HP0002"), 3, 4)});
    DocumentStore::SaveOptions options;
    options.operName = u8("系统管理员");
    options.negativeStock = true;
    options.quantityDecimals = 2;
    DocumentStore store(ctx(tdb, m_admin));
    // A negative stock allowance and two quantity decimals are set in the save options.
    QCOMPARE(store.save(doc, options), DocumentStore::Done);
    Document stored;
    QCOMPARE(store.load(doc.code, stored), DocumentStore::Done);
    // The text of the document as loaded back is what the delete entry must hold verbatim.
    const QString storedText = DocumentSnapshot::toText(stored);
    const qint64 since = slLastId(tdb.dataModule());

    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    DataClearing dc(ctx(tdb, m_admin));
    // Clearing only group 0 or zeroing the stock both remove every document, as the count of
    // DepotM rows checks.
    QCOMPARE(zeroing ? dc.zeroStock(u8("root")) : dc.clear({0}), ServiceResult::Done);
    QCOMPARE(tdb.dataModule().GetSqlInt(u8("select count(*) from DepotM")), 0);

    // The earlier entries are kept; each document removed is there whole.
    QList<OperationLog::Entry> all;
    QVERIFY(OperationLog::list(ctx(tdb, m_admin), {}, all));
    // The document's own creation entry, written before since, survives the clearing.
    QVERIFY(std::any_of(all.cbegin(), all.cend(),
        [&](const OperationLog::Entry& e) { return e.kind == u8("document-new") && e.object == doc.code; }));
    const QList<OperationLog::Entry> entries = slEntries(ctx(tdb, m_admin), since);
    QStringList deleted;
    qint64 entryOfDoc = 0;
    for (const OperationLog::Entry& e : entries)
        if (e.kind == u8("document-delete")) {
            deleted << e.object;
            Document back;
            // Every document-delete entry must parse back into a Document, not only the one saved
            // here.
            QVERIFY2(DocumentSnapshot::fromText(e.before, back), qPrintable(e.object));
            if (e.object == doc.code) {
                QCOMPARE(e.before, storedText);
                entryOfDoc = e.id;
            }
        }
    // Sorting both lists makes the check blind to the order in which the documents were removed.
    QStringList expected {u8("CGD1"), doc.code};
    deleted.sort();
    expected.sort();
    QCOMPARE(deleted, expected);

    // And it can be brought back from there, lines and stock as they were.
    if (!zeroing) {
        DocumentRestore::Outcome outcome;
        QString message;
        QCOMPARE(DocumentRestore::restore(ctx(tdb, m_admin), entryOfDoc, &outcome, &message), ServiceResult::Done);
        Document again;
        // The restored document is loaded under the code the restore reports.
        QCOMPARE(store.load(outcome.code, again), DocumentStore::Done);
        QCOMPARE(again.lines.size(), stored.lines.size());
        for (int i = 0; i < again.lines.size(); ++i) {
            QCOMPARE(again.lines[i].goodCode, stored.lines[i].goodCode);
            QCOMPARE(again.lines[i].amount, stored.lines[i].amount);
            QCOMPARE(again.lines[i].zf[0], stored.lines[i].zf[0]);
            QCOMPARE(again.lines[i].rq[0], stored.lines[i].rq[0]);
        }
        KELMORA_CHECK_BALANCE(tdb.connection());
    }
}

void TestServiceLog::restoreKeepsTheRestoredLog()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    DataModule& d = tdb.dataModule();
    const qint64 since = slLastId(d);
    QString detail;
    // The log gets goods-new, then backup, then partner-new, in that order, as checked below.
    QVERIFY2(slPerform(u8("goods-new"), tdb, ctx(tdb, m_admin), &detail), qPrintable(detail));
    QString file, why;
    QCOMPARE(BackupService::backupNow(ctx(tdb, m_admin), slFolder(tdb), &file, &why), ServiceResult::Done);
    QVERIFY2(slPerform(u8("partner-new"), tdb, ctx(tdb, m_admin), &detail), qPrintable(detail));
    QStringList kinds;
    for (const OperationLog::Entry& e : slEntries(ctx(tdb, m_admin), since))
        kinds << e.kind;
    QCOMPARE(kinds, QStringList({u8("goods-new"), u8("backup"), u8("partner-new")}));

    RestoreEngine::Result result;
    // Restoring the file replaces the database, log included, with its state when the backup was
    // written.
    QCOMPARE(BackupService::restore(ctx(tdb, m_admin), file, &result), ServiceResult::Done);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // The restored database's own log (written before the file was), and the restore on top.
    const QList<OperationLog::Entry> entries = slEntries(ctx(tdb, m_admin), since);
    kinds.clear();
    for (const OperationLog::Entry& e : entries)
        kinds << e.kind;
    // The backup's own entry and partner-new are gone, being written after the file; only
    // goods-new from the file and the new restore entry remain.
    QCOMPARE(kinds, QStringList({u8("goods-new"), u8("restore")}));
    QCOMPARE(entries[1].operCode, u8("000"));
    // The restore entry names the file without its folder, and its summary counts the one document
    // held by the fixture.
    QCOMPARE(entries[1].object, QFileInfo(file).fileName());
    QVERIFY2(entries[1].summary.contains(u8("单据1张")), qPrintable(entries[1].summary));
    // Partner S9, added after the backup, is gone.
    QCOMPARE(d.GetSqlInt(u8("select count(*) from t_client where F_Code = 'S9'")), 0);
}

void TestServiceLog::cancelledRunLeavesNothing_data()
{
    QTest::addColumn<QString>("op");
    // The cancel check answers true at its call number cancelAt and false before it.
    QTest::addColumn<int>("cancelAt"); // the check that says cancel, from 0
    QTest::newRow("clearing, at once") << u8("clearing") << 0;
    QTest::newRow("clearing, before the commit") << u8("clearing") << 2;
    QTest::newRow("zeroing, before the commit") << u8("zero-stock") << 4;
    QTest::newRow("carry-forward, at once") << u8("carry-forward") << 0;
    QTest::newRow("carry-forward, before the commit") << u8("carry-forward") << 2;
}

void TestServiceLog::cancelledRunLeavesNothing()
{
    QFETCH(QString, op);
    QFETCH(int, cancelAt);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(slFixture(tdb.connection()));
    DataModule& d = tdb.dataModule();
    // Documents, lines, opening stock, goods and log kinds together; a cancelled run must leave
    // every one of them as it was, not even a log entry.
    const QString probe = u8("select F_Code from DepotM union all select F_GoodCode from DepotD union all "
                             "select F_GoodCode from t_begDept union all select F_Code from t_goods union all "
                             "select F_Kind from t_operlog");
    const QStringList before = rowsOf(d, probe);
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);
    int calls = 0;
    // Example: with cancelAt 2 the calls see 0 and 1 and answer false, the third sees 2 and
    // answers true, leaving calls at 3.
    const auto cancel = [&] { return calls++ >= cancelAt; };
    ServiceResult r;
    QString expected;
    if (op == u8("carry-forward")) {
        CarryForward cf(ctx(tdb, m_admin));
        cf.setCancelCheck(cancel);
        r = cf.execute(QDate(2024, 1, 31));
        expected = CarryForward::cancelledText();
    } else {
        DataClearing dc(ctx(tdb, m_admin));
        dc.setCancelCheck(cancel);
        r = op == u8("clearing") ? dc.clear({0, 16}) : dc.zeroStock(u8("root"));
        expected = DataClearing::cancelledText();
    }
    QCOMPARE(r, ServiceResult::Refused);
    // calls equal to cancelAt + 1 proves the run stopped at the first true answer and asked no
    // more.
    QCOMPARE(calls, cancelAt + 1);
    // The operator is told the run was cancelled with the service's own text.
    QCOMPARE(messenger.lastText(), expected);
    QCOMPARE(rowsOf(d, probe), before);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

QTEST_GUILESS_MAIN(TestServiceLog)
#include "tst_servicelog.moc"
