// kelmora-test: pg
#include "app/clock.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "cli/cliapp.h"
#include "data/datamodule.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupengine.h"
#include "maintenance/backupservice.h"
#include "maintenance/carryforward.h"
#include "maintenance/clearing.h"
#include "stock/stockbalance.h"
#include "support/failtrigger.h"
#include "support/rowsnapshot.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QtTest>

// Who may run the maintenance that can take over or destroy the database:
// the role's action decides (backup and restore 104, clearing, zeroing and the
// balance rebuild 105, carry-forward 108, shrink 111), in the services and on
// the command line alike. The personal settings right opens none of it.
namespace {
// One operator of the test: setUp makes a role R plus its code from it, and every _data function
// derives "allowed" from actions.contains(action), so editing actions changes the expected outcome
// of each row that uses that operator.
struct MrOperator
{
    // Matched by qstrcmp in mrPasswordOf and confirm_data; setUp skips "000", whose row already
    // exists and only gets its password reset.
    const char* code;
    const char* password;
    QList<int> actions; // what the role grants; "000" holds every action
};

// 021 has the personal settings right and a role that grants no maintenance:
// the operator of the take-over (back up, blank 000's password, restore).
const MrOperator kMrOperators[] = {
    {"000", "root pw", {104, 105, 108, 111}},
    {"020", "pw020", {104, 105, 108, 111}},
    {"021", "pw021", {}},
    {"022", "pw022", {104}},
    {"023", "pw023", {105, 108, 111}},
};

// A command or service name with the action code that guards it; the _data functions cross it with
// kMrOperators, so 5 operators by 7 commands give 35 rows.
struct MrCommand
{
    const char* name;
    int action;
};

// check-balances is not listed here; checkBalancesWithoutPrices covers it separately.
const MrCommand kMrCommands[] = {{"backup", 104}, {"restore", 104}, {"clear", 105}, {"zero-stock", 105},
    {"shrink", 111}, {"carry-forward", 108}, {"rebuild-balances", 105}};

// Returns false instead of failing the test so setUp can chain statements with &&, and logs the
// driver's error with the statement so a broken seed shows which one failed.
bool mrExec(Connection& c, const QString& sql, const SqlParams& p = {})
{
    if (c.exec(sql, p))
        return true;
    qWarning() << c.errorString() << sql;
    return false;
}

// Exit status and the trimmed text of both streams from one command-line run.
struct MrRun
{
    int status;
    QString out, err;
};

// The password travels only through KELMORA_PASSWORD, which is set before the run and unset after
// it so the next run never inherits it; each call builds a fresh CliApp on string streams and puts
// --config and --operator before the command's own arguments.
MrRun mrCli(const TestDatabase& tdb, const QString& oper, const QString& password, const QStringList& args)
{
    qputenv("KELMORA_PASSWORD", password.toUtf8());
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status
        = app.run(QStringList {u8("--config"), tdb.configPath(), u8("--operator"), oper} + args, QString());
    // The streams are flushed before the strings are read, since QTextStream buffers what it
    // writes.
    o.flush();
    e.flush();
    qunsetenv("KELMORA_PASSWORD");
    return {status, out.trimmed(), err.trimmed()};
}

// The query's first value, narrowed to int.
int mrCount(DataModule& d, const char* sql)
{
    return int(d.GetSqlInt(QString::fromLatin1(sql)));
}

// Linear search of kMrOperators; an unknown code gives an empty QString.
QString mrPasswordOf(const char* code)
{
    for (const MrOperator& o : kMrOperators)
        if (qstrcmp(o.code, code) == 0)
            return QString::fromUtf8(o.password);
    return {};
}
} // namespace

// Each data-driven test builds its own TestDatabase and runs setUp, so rows never share data; the
// folders and seed path below are reset on every setUp.
class TestMaintRights : public QObject
{
    Q_OBJECT
private slots:
    // The fixed date lets backup checks compute BackupEngine::dayFile for Clock::today() and get
    // the file the command wrote; the global options and session are reset because services read
    // SysOptions::current().
    void init()
    {
        Clock::setFixedDate(QDate(2024, 5, 6));
        qunsetenv("KELMORA_PASSWORD");
        SysOptions::current() = SysOptions();
        Session::current() = Session();
    }
    // Hands Clock an invalid QDateTime and clears the global session after each row.
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        Session::current() = Session();
    }
    void confirm_data();
    void confirm();
    void cliCommands_data();
    void cliCommands();
    void services_data();
    void services();
    void settingsRightCannotTakeOver();
    void checkBalancesWithoutPrices();
    void clearFailureTellsWhy();

private:
    // Returns false rather than failing, so callers wrap it in QVERIFY; seed is asked for only
    // when the row restores.
    bool setUp(TestDatabase& tdb, bool seed = false);
    QString m_backupFolder; // SysInfo's backup folder
    QString m_outFolder; // where a "backup" command is pointed
    // The path is set on every setUp, but the file is written only when seed is true.
    QString m_seed; // a backup taken before the change below
};

// Every operator of kMrOperators with its role and password; a purchase dated
// before the carry-forward date, opening stock, and (with seed) a backup taken
// before a client is added: a restore takes the client away again.
bool TestMaintRights::setUp(TestDatabase& tdb, bool seed)
{
    Connection& c = tdb.connection();
    // 000 is updated rather than inserted, so its role stays as the database has it and the loop
    // below skips it.
    bool ok = mrExec(
        c, u8("update OperList set F_PassWord = :p where F_Code = '000'"), {{u8("p"), SavePass(u8("root pw"))}});
    for (const MrOperator& o : kMrOperators) {
        const QString code = QString::fromLatin1(o.code);
        if (code == QLatin1String("000"))
            continue;
        // For example 022 gets role R022 holding 301 and 104.
        const QString role = QStringLiteral("R") + code;
        ok = ok
            && mrExec(c, u8("insert into PartList(F_Code,F_Name,F_Flag) values(:c,:n,0)"),
                {{u8("c"), role}, {u8("n"), QStringLiteral("角色") + code}});
        // Every role grants a document window; none of them is maintenance.
        ok = ok && mrExec(c, u8("insert into PartLimit(F_PartCode,F_LmtCode) values(:p,'301')"), {{u8("p"), role}});
        // Each granted action becomes one PartLimit row with its number as text; 023 ends with
        // 301, 105, 108 and 111 and, lacking 104, the settings flag rather than the price flag.
        for (int action : o.actions)
            ok = ok
                && mrExec(c, u8("insert into PartLimit(F_PartCode,F_LmtCode) values(:p,:a)"),
                    {{u8("p"), role}, {u8("a"), QString::number(action)}});
        // The settings right where the role lacks 104, the price right where it has it.
        ok = ok
            && mrExec(c,
                u8("insert into OperList(F_Code,F_Name,F_PassWord,F_PartCode,F_Flag,F_set,F_price,F_ckFlag) "
                   "values(:c,:n,:p,:r,0,:set,:price,0)"),
                {{u8("c"), code}, {u8("n"), QStringLiteral("操作员") + code},
                    {u8("p"), SavePass(QString::fromUtf8(o.password))}, {u8("r"), role},
                    {u8("set"), o.actions.contains(104) ? 0 : 1}, {u8("price"), o.actions.contains(104) ? 1 : 0}});
    }
    // Goods G1 opens with 10 at 4 (40 in all) in one depot, and purchase CGD001 of 2 at 5 is dated
    // 2024-01-10, before the carry-forward date 2024-02-01, so carrying forward folds it into an
    // opening amount of 10 + 2 = 12.
    ok = ok
        && mrExec(
            c, u8("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_BegAmount,F_Flag) values('G1','螺丝',4,10,0)"))
        && mrExec(c,
            u8("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values('甲仓','G1',10,4,40)"))
        && mrExec(c,
            u8("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client,F_MakeDate) "
               "values('CGD001',1,1,'甲仓','供应商甲','2024-01-10')"))
        && mrExec(
            c, u8("insert into DepotD(F_Code,F_GoodCode,F_Amount,F_Price,F_TotalPrice) values('CGD001','G1',2,5,10)"));
    // SysInfo's backup path points at m_backupFolder, so a refused saveSettings can be shown to
    // leave backupFolder(ctx) where it was.
    m_backupFolder = QDir(tdb.dir()).filePath(u8("backups"));
    m_outFolder = QDir(tdb.dir()).filePath(u8("out"));
    ok = ok && QDir().mkpath(m_backupFolder) && QDir().mkpath(m_outFolder)
        && mrExec(c, u8("update SysInfo set F_BakPath = :p"), {{u8("p"), m_backupFolder}});
    m_seed = QDir(tdb.dir()).filePath(u8("seed.back"));
    QString error;
    // The seed is written before client K9 is added, so a restore that really happened leaves no
    // K9.
    if (ok && seed && !BackupEngine::write(tdb.settings(), m_seed, &error)) {
        qWarning() << error;
        return false;
    }
    // K9 is added on every setUp, with or without a seed.
    return ok && mrExec(c, u8("insert into t_client(F_Code,F_Name,F_operFlag) values('K9','备份之后',1)"));
}

// Expected results are computed from kMrOperators and AdminConfirm::actionCode rather than written
// out; the right is judged before the password, so {"021", false, Restore} expects NotPermitted
// with actionText(104), not the wrong-password text.
void TestMaintRights::confirm_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    using P = AdminConfirm::Purpose;
    using R = AdminConfirm::Result;
    const struct
    {
        const char* oper;
        bool rightPassword;
        P purpose;
    } rows[] = {{"000", true, P::Restore}, {"000", false, P::Restore}, {"020", true, P::Restore},
        {"021", true, P::Restore}, {"021", false, P::Restore}, {"022", true, P::Restore}, {"023", true, P::Restore},
        {"023", true, P::ZeroStock}, {"020", false, P::ZeroStock}, {"022", true, P::ZeroStock}, {"021", true, P::Clear},
        {"023", true, P::CarryForward}, {"022", true, P::CarryForward}, {"022", true, P::Shrink},
        {"020", false, P::Shrink}};
    for (const auto& r : rows) {
        const int action = AdminConfirm::actionCode(r.purpose);
        bool granted = false;
        for (const MrOperator& o : kMrOperators)
            if (qstrcmp(o.code, r.oper) == 0)
                granted = o.actions.contains(action);
        // The missing right is told first and whatever was typed; only then the password.
        const R result = !granted ? R::NotPermitted : r.rightPassword ? R::Confirmed : R::WrongPassword;
        const QString message = result == R::NotPermitted ? Rights::actionText(action)
            : result == R::WrongPassword                  ? AdminConfirm::refusalText(r.purpose)
                                                          : QString();
        // Rows are named like "022 right password, action 105".
        QTest::addRow("%s %s password, action %d", r.oper, r.rightPassword ? "right" : "wrong", action)
            << QString::fromLatin1(r.oper) << r.rightPassword << int(r.purpose) << int(result) << message;
    }
}

// Checks the answer of AdminConfirm::check and that mayConfirm agrees with it on the right alone,
// whatever password was typed.
void TestMaintRights::confirm()
{
    QFETCH(QString, oper);
    QFETCH(bool, rightPassword);
    QFETCH(int, purpose);
    QFETCH(int, result);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    Session s;
    QVERIFY(LoginService::loadSession(oper, s));
    const ServiceContext ctx {&tdb.dataModule(), &s, nullptr};
    // "pw999" belongs to no operator in kMrOperators, so it is always a wrong password here.
    const QString typed = rightPassword ? mrPasswordOf(qPrintable(oper)) : QStringLiteral("pw999");
    const AdminConfirm::Answer a = AdminConfirm::check(ctx, typed, AdminConfirm::Purpose(purpose));
    QCOMPARE(int(a.result), result);
    QCOMPARE(a.message, message);
    QCOMPARE(AdminConfirm::mayConfirm(ctx, AdminConfirm::Purpose(purpose)),
        result != int(AdminConfirm::Result::NotPermitted));
}

// 35 rows; "allowed" is true only when the operator's role holds the command's action.
void TestMaintRights::cliCommands_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("allowed");
    for (const MrOperator& o : kMrOperators)
        for (const MrCommand& m : kMrCommands)
            QTest::addRow("%s %s", o.code, m.name) << QString::fromLatin1(o.code) << QString::fromLatin1(m.name)
                                                   << m.action << o.actions.contains(m.action);
}

void TestMaintRights::cliCommands()
{
    QFETCH(QString, oper);
    QFETCH(QString, command);
    QFETCH(int, action);
    QFETCH(bool, allowed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Only restore needs a seed file to restore from.
    QVERIFY(setUp(tdb, command == QLatin1String("restore")));
    DataModule& d = tdb.dataModule();
    // backup takes the output folder, restore the seed file, carry-forward its date; shrink and
    // rebuild-balances get no --yes, every other command does.
    QStringList args {command};
    if (command == QLatin1String("backup"))
        args << m_outFolder;
    else if (command == QLatin1String("restore"))
        args << m_seed << u8("--yes");
    else if (command == QLatin1String("carry-forward"))
        args << u8("2024-02-01") << u8("--yes");
    else if (command != QLatin1String("shrink") && command != QLatin1String("rebuild-balances"))
        args << u8("--yes");
    // The rebuild has something to mend: a balance row that disagrees with the documents.
    if (command == QLatin1String("rebuild-balances"))
        QVERIFY(mrExec(tdb.connection(), u8("update StockBalance set F_BegAmount = 4242 where F_GoodCode = 'G1'")));
    // Balance differences are counted before the run so a refused run can be shown to leave them
    // as they were; for rebuild-balances the update above makes this count non-zero.
    QList<StockBalance::Difference> differences;
    QVERIFY(StockBalance::check(tdb.connection(), differences));
    const qsizetype dirty = differences.size();
    const QString before = rowSnapshot(d);

    const MrRun r = mrCli(tdb, oper, mrPasswordOf(qPrintable(oper)), args);

    // A refused run must print exactly the action's refusal, write nothing to stdout, change no
    // row, leave the output folder empty and keep the same balance differences.
    if (!allowed) {
        QCOMPARE(r.status, int(CliApp::Refused));
        QCOMPARE(r.err, Rights::actionText(action));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(rowSnapshot(d), before);
        QVERIFY(QDir(m_outFolder).isEmpty());
        differences.clear();
        QVERIFY(StockBalance::check(tdb.connection(), differences));
        QCOMPARE(differences.size(), dirty);
        return;
    }
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    if (command == QLatin1String("backup")) {
        // The path printed on stdout must be the day file for the date fixed in init.
        QCOMPARE(r.out, BackupEngine::dayFile(m_outFolder, Clock::today()));
        QVERIFY(QFileInfo::exists(r.out));
    } else if (command == QLatin1String("restore")) {
        // The data module's connection was replaced underneath: connect again to look.
        QVERIFY(d.connect(tdb.settings()));
        // No K9 means the seed taken before K9 was added is what the database now holds.
        QCOMPARE(mrCount(d, "select count(*) from t_client where F_Code = 'K9'"), 0);
    } else if (command == QLatin1String("clear")) {
        QCOMPARE(mrCount(d, "select count(*) from DepotM"), 0);
    } else if (command == QLatin1String("zero-stock")) {
        QCOMPARE(mrCount(d, "select count(*) from t_begDept"), 0);
    } else if (command == QLatin1String("shrink")) {
        QVERIFY(r.err.contains(DataClearing::shrinkDoneText()));
    } else if (command == QLatin1String("carry-forward")) {
        QCOMPARE(mrCount(d, "select count(*) from DepotM"), 0);
        // The purchase is gone from DepotM and the opening amount is 10 + 2.
        QCOMPARE(mrCount(d, "select sum(F_Amount) from t_begDept"), 12);
    } else if (command == QLatin1String("rebuild-balances")) {
        QVERIFY(dirty > 0);
        differences.clear();
        QVERIFY(StockBalance::check(tdb.connection(), differences));
        QCOMPARE(differences.size(), 0);
    }
}

// saveSettings is guarded by 104 like the backup services, although no command on the command line
// matches it.
void TestMaintRights::services_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("allowed");
    const MrCommand services[] = {{"backupNow", 104}, {"saveSettings", 104}, {"restore", 104}, {"clear", 105},
        {"zeroStock", 105}, {"shrink", 111}, {"carryForward", 108}};
    for (const MrOperator& o : kMrOperators)
        for (const MrCommand& m : services)
            QTest::addRow("%s %s", o.code, m.name) << QString::fromLatin1(o.code) << QString::fromLatin1(m.name)
                                                   << m.action << o.actions.contains(m.action);
}

// The messenger records every text shown and answers Yes to any question, so an allowed service
// runs to the end and a refused one can be checked for the one warning it showed.
void TestMaintRights::services()
{
    QFETCH(QString, oper);
    QFETCH(QString, service);
    QFETCH(int, action);
    QFETCH(bool, allowed);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb, service == QLatin1String("restore")));
    DataModule& d = tdb.dataModule();
    Session s;
    QVERIFY(LoginService::loadSession(oper, s));
    const ServiceContext ctx {&d, &s, &SysOptions::current()};
    const QString before = rowSnapshot(d);
    const QString otherFolder = QDir(tdb.dir()).filePath(u8("elsewhere"));
    ScriptedMessenger messenger;
    messenger.setDefaultAnswer(Messenger::Yes);

    // Starts as Failed, so a service name with no branch below fails the Done comparison.
    ServiceResult r = ServiceResult::Failed;
    if (service == QLatin1String("backupNow"))
        r = BackupService::backupNow(m_outFolder, ctx);
    else if (service == QLatin1String("saveSettings"))
        r = BackupService::saveSettings(otherFolder, 2, ctx);
    else if (service == QLatin1String("restore"))
        r = BackupService::restore(m_seed, nullptr, ctx);
    else if (service == QLatin1String("clear"))
        r = DataClearing(ctx).clear({0, 7, 13});
    else if (service == QLatin1String("zeroStock"))
        r = DataClearing(ctx).zeroStock(mrPasswordOf(qPrintable(oper)));
    else if (service == QLatin1String("shrink"))
        r = DataClearing(ctx).shrink();
    else if (service == QLatin1String("carryForward"))
        r = CarryForward(ctx).execute(QDate(2024, 2, 1));

    if (!allowed) {
        // Refused before any question, with the action's own refusal.
        QCOMPARE(r, ServiceResult::Forbidden);
        QCOMPARE(messenger.texts(), QStringList {Rights::actionText(action)});
        QCOMPARE(messenger.lastKind(), int(Messenger::Warning));
        QCOMPARE(rowSnapshot(d), before);
        QVERIFY(QDir(m_outFolder).isEmpty());
        QVERIFY(!QFileInfo::exists(otherFolder));
        // A refused saveSettings must leave the backup folder at SysInfo's path.
        QCOMPARE(BackupService::backupFolder(ctx), m_backupFolder);
        return;
    }
    QCOMPARE(r, ServiceResult::Done);
    if (service == QLatin1String("restore")) {
        QVERIFY(d.connected());
        QCOMPARE(mrCount(d, "select count(*) from t_client where F_Code = 'K9'"), 0);
    } else if (service == QLatin1String("backupNow")) {
        QVERIFY(QFileInfo::exists(BackupEngine::dayFile(m_outFolder, Clock::today())));
    } else if (service == QLatin1String("saveSettings")) {
        QCOMPARE(BackupService::backupFolder(ctx), otherFolder);
    }
}

// Sets up the copy as 000 directly, then runs both steps as 021 on the command line; each must be
// refused on the right, and 000's real password must still be the one that works.
void TestMaintRights::settingsRightCannotTakeOver()
{
    // The take-over: with the settings right alone, back up, blank 000's
    // password in the copy, restore it. Neither step is open to him, and he is
    // told it is the right he lacks, not his password.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    DataModule& d = tdb.dataModule();
    Connection& c = tdb.connection();
    // The copy he wants to restore: the database with 000's password blank.
    const QString blanked = QDir(tdb.dir()).filePath(u8("blanked.back"));
    // The password is blanked, the copy written, then the real password restored, so only
    // blanked.back holds the blank one.
    QVERIFY(mrExec(c, u8("update OperList set F_PassWord = '' where F_Code = '000'")));
    QString error;
    QVERIFY2(BackupEngine::write(tdb.settings(), blanked, &error), qPrintable(error));
    QVERIFY(mrExec(
        c, u8("update OperList set F_PassWord = :p where F_Code = '000'"), {{u8("p"), SavePass(u8("root pw"))}}));
    const QString before = rowSnapshot(d);
    Session s;
    QVERIFY(LoginService::loadSession(u8("021"), s));
    // 021 does hold the personal settings right, so the refusals below cannot come from missing
    // it.
    QVERIFY(s.has(Session::Right::Design));

    MrRun r = mrCli(tdb, u8("021"), u8("pw021"), {u8("backup"), m_outFolder});
    QCOMPARE(r.status, int(CliApp::Refused));
    QCOMPARE(r.err, Rights::actionText(104));
    QVERIFY(QDir(m_outFolder).isEmpty());

    r = mrCli(tdb, u8("021"), u8("pw021"), {u8("restore"), blanked, u8("--yes")});
    QCOMPARE(r.status, int(CliApp::Refused));
    QCOMPARE(r.err, Rights::actionText(104));
    QVERIFY(!r.err.contains(AdminConfirm::refusalText(AdminConfirm::Purpose::Restore)));
    QCOMPARE(rowSnapshot(d), before);
    // An empty password still fails for 000 and the real one passes, so the blanked copy was not
    // restored.
    QCOMPARE(LoginService::check(u8("000"), QString()), LoginService::WrongPassword);
    QCOMPARE(LoginService::check(u8("000"), u8("root pw")), LoginService::Ok);
}

// Corrupts G1's balance row with two wrong figures; the documents give 10 at a value of 40, which
// 020, holding the price right, sees beside the stored figures, while 021 sees only where each
// difference is.
void TestMaintRights::checkBalancesWithoutPrices()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    QVERIFY(mrExec(tdb.connection(),
        u8("update StockBalance set F_BegAmount = 4242, F_BegPrice = 98765.5 where F_GoodCode = 'G1' and "
           "F_BegLines = 1")));
    // 020 sees prices: every difference with its two figures.
    MrRun r = mrCli(tdb, u8("020"), u8("pw020"), {u8("check-balances")});
    // The test expects Refused from check-balances whenever differences are found, for either
    // operator.
    QCOMPARE(r.status, int(CliApp::Refused));
    QVERIFY2(r.out.contains(u8("F_BegPrice: stored 98765.5, documents 40")), qPrintable(r.out));
    QVERIFY2(r.out.contains(u8("F_BegAmount: stored 4242, documents 10")), qPrintable(r.out));
    // 021 does not: the depot, goods and column of each difference, and no figure.
    r = mrCli(tdb, u8("021"), u8("pw021"), {u8("check-balances")});
    QCOMPARE(r.status, int(CliApp::Refused));
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // One line per differing column: F_BegAmount and F_BegPrice.
    QCOMPARE(lines.size(), 2);
    QStringList columns;
    for (const QString& line : lines) {
        QVERIFY2(line.startsWith(u8("\"甲仓\"|\"G1\"|\"螺丝\"")), qPrintable(line));
        // The column name is the last blank-separated field of each line.
        columns << line.section(QLatin1Char(' '), -1);
    }
    columns.sort();
    QCOMPARE(columns, QStringList({u8("F_BegAmount"), u8("F_BegPrice")}));
    // Neither figure nor the words framing them may appear anywhere in 021's output.
    for (const char* figure : {"98765", "4242", "40", "stored", "documents"})
        QVERIFY2(!r.out.contains(QLatin1String(figure)), figure);
    QVERIFY(r.err.contains(u8("2 differences")));
}

// FailTrigger makes every DELETE on DepotM fail; the command must exit with DbError, print
// DataClearing::failText with the database's reason on a later line, and leave every row as it
// was.
void TestMaintRights::clearFailureTellsWhy()
{
    // A failed clearing prints the fixed text and, under it, the database's reason.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    QString error;
    QVERIFY2(FailTrigger::install(tdb.connection(), u8("DepotM"), u8("DELETE"), &error), qPrintable(error));
    const QString before = rowSnapshot(tdb.dataModule());
    const MrRun r = mrCli(tdb, u8("020"), u8("pw020"), {u8("clear"), u8("--yes")});
    QCOMPARE(r.status, int(CliApp::DbError));
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(DataClearing::failText());
    QVERIFY2(at >= 0 && at + 1 < lines.size(), qPrintable(r.err));
    QVERIFY2(lines.mid(at + 1).join(QLatin1Char('\n')).contains(u8("injected failure")), qPrintable(r.err));
    QCOMPARE(rowSnapshot(tdb.dataModule()), before);
}

QTEST_GUILESS_MAIN(TestMaintRights)
#include "tst_maintrights.moc"
