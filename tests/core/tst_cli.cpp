// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "cli/cliapp.h"
#include "data/datamodule.h"
#include "data/schema.h"
#include "support/rowsnapshot.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {
// The outcome of one in-process CLI run: the exit status and the trimmed text written to stdout
// and stderr, which the tests compare directly against bare values such as "15".
struct CliRun
{
    int status;
    QString out, err;
};

// Runs CliApp in this process with string-backed streams, so no executable is needed. "--config
// <path>" is prepended to every call so each command works on this test's own database. The input
// text is passed to the app as well, and "post -" reads its JSON document from it. Trimming drops
// trailing newlines, so callers can compare against "15" or a document code.
CliRun cliRun(const TestDatabase& tdb, QStringList args, const QString& input = {})
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    args.prepend(tdb.configPath());
    args.prepend(QStringLiteral("--config"));
    const int status = app.run(args, QString(), input);
    // The QTextStreams buffer their writes, so both are flushed before out and err are read;
    // otherwise the returned strings could be missing their last text.
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}

// Path of the built kelmora-cli executable, taken from the build-time macro KELMORA_BIN_DIR. Only
// the tests that start real processes use it, and those tests first check that the file exists.
QString cliBinary()
{
    return QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli");
}

// The names the documents of these tests use, as the entry windows offer them,
// and some they do not offer (disabled).
bool cliNames(Connection& c)
{
    // These depots are the names that test documents refer to. If any insert fails, the function
    // returns false right away, and the caller's QVERIFY stops the test.
    for (const char* depot : {"A", "B", "甲仓", "乙仓"})
        if (!c.exec(QStringLiteral("insert into t_code(F_Name,F_type) values(:n,'depot')"),
                {{QStringLiteral("n"), QString::fromUtf8(depot)}}))
            return false;
    // Rows with F_operFlag 0 are treated as suppliers and rows with 1 as clients; strictPost
    // expects a client named in a receipt's client field to be refused. The row with F_UseFlag 1
    // and the employee with F_Flag 1 are the disabled names, and strictPost expects both to be
    // rejected. The && chain stops at the first failed insert.
    return c.exec(QStringLiteral("insert into t_code(F_Name,F_type) values('生产部','department')"))
        && c.exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag,F_UseFlag) values "
                                 "('S1','S',0,0),('S2','供应商甲',0,0),('S3','停用商',0,1),"
                                 "('K1','K',1,0),('K2','某客户',1,0)"))
        && c.exec(
            QStringLiteral("insert into t_employee(F_Code,F_Name,F_Flag) values ('E1','张三',0),('E2','离职者',1)"));
}

// Builds a posting document with a fixed date of 2024-01-10 and an empty handler, oldCode and
// memo. The values are spliced in unescaped, so they must not contain quotes. lines is raw text:
// either nothing or comma-separated line objects. The multi-argument arg fills %2 to %4 in a
// single pass, so a placeholder inside one value is not replaced again.
QString cliJson(int kind, const QString& depot, const QString& client, const QString& lines)
{
    return QStringLiteral("{\"kind\":%1,\"date\":\"2024-01-10\",\"depot\":\"%2\",\"client\":\"%3\",\"handler\":\"\","
                          "\"oldCode\":\"\",\"memo\":\"\",\"lines\":[%4]}")
        .arg(kind)
        .arg(depot, client, lines);
}
} // namespace

// Each test slot builds its own TestDatabase, and KELMORA_REQUIRE_DB skips the slot when no
// database is available. So apart from the process environment and SysOptions, which init and
// cleanup reset, tests share no state.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // KELMORA_TODAY pins "today" to 2024-01-15, which is why generated codes read like
    // CGD20240115001 and why documents with no date are stored on that day. Resetting SysOptions
    // keeps options one test sets in memory from leaking into the next.
    void init()
    {
        qputenv("KELMORA_TODAY", "2024-01-15");
        SysOptions::current() = SysOptions();
    }
    // Undoes init. It removes the variable and passes a null QDateTime to Clock::setFixed, so a
    // clock fixed during a test does not carry over into the next one.
    void cleanup()
    {
        qunsetenv("KELMORA_TODAY");
        Clock::setFixed(QDateTime());
    }
    void usageErrors_data();
    void usageErrors();
    void loginAndRights();
    void endToEnd();
    void stocktakingAndTransfer();
    void racingProcesses();
    void startsOnOlderAndNewerDatabases();
    void moneyWords_data();
    void moneyWords();
    void strictPost_data();
    void strictPost();
    void postAccepted_data();
    void postAccepted();
    void showOutputPostsAgain();
    void unknownGoods_data();
    void unknownGoods();

private:
    // Shared fixture for the post, strictPost and unknownGoods tests. It adds the names plus goods
    // G1 and P1 with opening stock, and returns false if any insert fails.
    bool postFixture(TestDatabase& tdb);
};

// Each row is an invocation that is malformed before any database work: a missing or unknown
// command, a missing argument, a non-numeric or unknown kind, an out-of-range option value, or
// post with no JSON at all. Every row expects status 1.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("no command") << QStringList {} << 1;
    QTest::newRow("unknown command") << QStringList {QStringLiteral("fly")} << 1;
    QTest::newRow("stock without depot") << QStringList {QStringLiteral("stock"), QStringLiteral("G1")} << 1;
    QTest::newRow("kind not a number") << QStringList {QStringLiteral("next-code"), QStringLiteral("x")} << 1;
    QTest::newRow("unknown kind") << QStringList {QStringLiteral("next-code"), QStringLiteral("6")} << 1;
    QTest::newRow("bad option value") << QStringList {QStringLiteral("options"), QStringLiteral("--costing"),
        QStringLiteral("5")} << 1;
    QTest::newRow("post without JSON") << QStringList {QStringLiteral("post")} << 1;
}

// Beyond the status, a usage error must explain itself on stderr and print nothing on stdout, so a
// caller never mistakes partial output for a result.
void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const CliRun r = cliRun(tdb, args);
    QCOMPARE(r.status, status);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(r.out.isEmpty());
}

// Covers login and rights in order: bad credentials, then an operator whose role has no actions,
// then the same operator after one right is granted. Refusals of both kinds exit with status 2.
void TestCli::loginAndRights()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // A wrong password and an operator code that does not exist are both refused with status 2,
    // even for the read-only options command.
    QCOMPARE(cliRun(tdb, {QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("options")}).status, 2);
    QCOMPARE(cliRun(tdb, {QStringLiteral("--operator"), QStringLiteral("999"), QStringLiteral("options")}).status, 2);
    QVERIFY(cliNames(tdb.connection()));
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) values('G1','甲',2,3,0)")));
    // An operator whose role holds no actions may look but not post or set options.
    QVERIFY(tdb.connection().exec(QStringLiteral(
        "insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, F_price, F_ckFlag) "
        "values ('001', 'clerk', '', '01', 0, 1, 0, 0)")));
    // The clerk may read stock (status 0) but is refused cost and option changes (status 2). So
    // reading stock needs no action right here, while cost and options need one.
    const QStringList clerk {QStringLiteral("--operator"), QStringLiteral("001")};
    QCOMPARE(
        cliRun(tdb, clerk + QStringList {QStringLiteral("stock"), QStringLiteral("G1"), QStringLiteral("A")}).status,
        0);
    QCOMPARE(cliRun(tdb, clerk + QStringList {QStringLiteral("cost"), QStringLiteral("G1")}).status, 2);
    QCOMPARE(
        cliRun(tdb, clerk + QStringList {QStringLiteral("options"), QStringLiteral("--costing"), QStringLiteral("0")})
            .status,
        2);
    // Posting a receipt needs action 301. The refusal prints exactly that action's text, and
    // DepotM stays empty, which shows the check runs before anything is written.
    const CliRun post = cliRun(tdb, clerk + QStringList {QStringLiteral("post"), QStringLiteral("-")},
        cliJson(1, QStringLiteral("A"), QStringLiteral("S"), QString()));
    QCOMPARE(post.status, 2);
    QCOMPARE(post.err, Rights::actionText(301));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), 0);
    // With the role's right the clerk posts, and is the maker.
    QVERIFY(
        tdb.connection().exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '301')")));
    // Once PartLimit links role 01 to action 301, the same document posts. The stored maker is the
    // operator's name ("clerk"), not the code.
    const CliRun ok = cliRun(tdb, clerk + QStringList {QStringLiteral("post"), QStringLiteral("-")},
        cliJson(1, QStringLiteral("A"), QStringLiteral("S"), QString()));
    QCOMPARE(ok.status, 0);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Maker from DepotM")), QStringLiteral("clerk"));
    // Only 000 un-audits.
    const CliRun unaudit = cliRun(tdb, clerk + QStringList {QStringLiteral("unaudit"), ok.out});
    QCOMPARE(unaudit.status, 2);
    QCOMPARE(unaudit.err, Rights::unauditText());
}

// Walks one database through options, code preview, receipt, stock and cost queries, blocked and
// allowed issues, and the audit/delete life cycle. Each step depends on the stock left by the
// steps before it.
void TestCli::endToEnd()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(cliNames(c));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Unit,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values('G001','螺丝','个',8,12.5,0)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('甲仓','G001',10,8,80)")));
    // Options print one key=value pair per line, in this fixed order. Setting one option echoes
    // all three, and the change is written to SysInfo.
    CliRun r = cliRun(tdb, {QStringLiteral("options")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("costing=1\nnegative-stock=0\nlast-price=1"));
    r = cliRun(tdb, {QStringLiteral("options"), QStringLiteral("--last-price"), QStringLiteral("3")});
    QCOMPARE(r.out, QStringLiteral("costing=1\nnegative-stock=0\nlast-price=3"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select F_b4 from SysInfo")), 1);

    // next-code only previews the code. The receipt posted next receives the same CGD20240115001,
    // so asking for the code does not use it up.
    r = cliRun(tdb, {QStringLiteral("next-code"), QStringLiteral("1")});
    QCOMPARE(r.out, QStringLiteral("CGD20240115001"));
    // A receipt of 5 at price 10. The goods name is copied onto the line from t_goods, and
    // F_CBprice holds 5 × 10 = 50.
    r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        cliJson(1, QStringLiteral("甲仓"), QStringLiteral("供应商甲"),
            QStringLiteral("{\"goods\":\"G001\",\"amount\":5,\"price\":10,\"memo\":\"m\"}")));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("CGD20240115001"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_GoodName from DepotD")), QStringLiteral("螺丝"));
    QCOMPARE(tdb.dataModule().GetSqlFloat(QStringLiteral("select F_CBprice from DepotD")), 50.0);
    // The stock is the opening 10 plus the received 5, giving 15. With --leave-out the named
    // document is ignored, which returns the opening 10.
    QCOMPARE(cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G001"), QStringLiteral("甲仓")}).out,
        QStringLiteral("15"));
    QCOMPARE(cliRun(tdb,
                 {QStringLiteral("stock"), QStringLiteral("G001"), QStringLiteral("甲仓"),
                     QStringLiteral("--leave-out"), QStringLiteral("CGD20240115001")})
                 .out,
        QStringLiteral("10"));
    // Weighted cost: (10 × 8 + 5 × 10) / 15 = 130 / 15, printed with 15 significant digits as
    // 8.66666666666667.
    QCOMPARE(cliRun(tdb, {QStringLiteral("cost"), QStringLiteral("G001")}).out, QStringLiteral("8.66666666666667"));

    // Too many: refused with the blocking message, nothing written.
    r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        cliJson(-2, QStringLiteral("甲仓"), QStringLiteral("某客户"),
            QStringLiteral("{\"goods\":\"G001\",\"amount\":20}")));
    QCOMPARE(r.status, 2);
    QCOMPARE(
        r.err, QStringLiteral("货品 \"G001\" 在仓库 \"甲仓\" 中已经不足，操作会造成库存为 \"-5\"，当前操作不能继续！"));
    // No price given: the sale price (no earlier sale to this client).
    r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        cliJson(
            -2, QStringLiteral("甲仓"), QStringLiteral("某客户"), QStringLiteral("{\"goods\":\"G001\",\"amount\":4}")));
    QCOMPARE(r.status, 0);
    const QString sale = r.out;
    QCOMPARE(sale, QStringLiteral("XSD20240115001"));
    QCOMPARE(tdb.dataModule().GetSqlFloat(
                 QStringLiteral("select F_Price from DepotD where F_Code = :c"), {{QStringLiteral("c"), sale}}),
        12.5);
    // last-price is looked up per goods, kind and client: the client just sold to gets 12.5, and a
    // name with no sales gets 0.
    QCOMPARE(cliRun(tdb,
                 {QStringLiteral("last-price"), QStringLiteral("G001"), QStringLiteral("-2"),
                     QStringLiteral("--client"), QStringLiteral("某客户")})
                 .out,
        QStringLiteral("12.5"));
    QCOMPARE(cliRun(tdb,
                 {QStringLiteral("last-price"), QStringLiteral("G001"), QStringLiteral("-2"),
                     QStringLiteral("--client"), QStringLiteral("别人")})
                 .out,
        QStringLiteral("0"));
    QCOMPARE(cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G001"), QStringLiteral("甲仓")}).out,
        QStringLiteral("11"));

    // Negative stock allowed: the question, answered by --yes.
    QCOMPARE(
        cliRun(tdb, {QStringLiteral("options"), QStringLiteral("--negative-stock"), QStringLiteral("1")}).status, 0);
    const QString tooMany = cliJson(-2, QStringLiteral("甲仓"), QStringLiteral("某客户"),
        QStringLiteral("{\"goods\":\"G001\",\"amount\":12,\"price\":13}"));
    r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")}, tooMany);
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.endsWith(QStringLiteral("当前操作继续吗？")));
    r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-"), QStringLiteral("--yes")}, tooMany);
    QCOMPARE(r.status, 0);
    QCOMPARE(cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G001"), QStringLiteral("甲仓")}).out,
        QStringLiteral("-1"));

    // Life cycle.
    QCOMPARE(cliRun(tdb, {QStringLiteral("audit"), sale}).status, 0);
    r = cliRun(tdb, {QStringLiteral("audit"), sale});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QStringLiteral("此单据已经审核！"));
    QCOMPARE(cliRun(tdb, {QStringLiteral("delete"), sale}).status, 2);
    QCOMPARE(cliRun(tdb, {QStringLiteral("unaudit"), sale}).status, 0);
    QCOMPARE(cliRun(tdb, {QStringLiteral("delete"), sale}).status, 0);
    QCOMPARE(cliRun(tdb, {QStringLiteral("delete"), sale}).status, 2);
    QCOMPARE(tdb.dataModule().GetSqlInt(
                 QStringLiteral("select count(*) from DepotD where F_Code = :c"), {{QStringLiteral("c"), sale}}),
        0);
    // Unknown goods: the message, nothing written.
    r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        cliJson(1, QStringLiteral("甲仓"), QStringLiteral("S"), QStringLiteral("{\"goods\":\"NONE\",\"amount\":1}")));
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QStringLiteral("货品\"NONE\"不存在，请检查输入？"));
}

// In a transfer (kind 10), depot is the receiving depot and client names the sending one: moving 3
// takes A from 10 to 7 and B from 0 to 3. Here post gets no "-" or path, yet reads the supplied
// input text.
void TestCli::stocktakingAndTransfer()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(cliNames(c));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values('G1','甲',2,3,0)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('A','G1',10,2,20)")));
    CliRun r = cliRun(tdb, {QStringLiteral("post")},
        cliJson(10, QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("{\"goods\":\"G1\",\"amount\":3}")));
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("DBD20240115")));
    QCOMPARE(
        cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G1"), QStringLiteral("A")}).out, QStringLiteral("7"));
    QCOMPARE(
        cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G1"), QStringLiteral("B")}).out, QStringLiteral("3"));
    // counted 5 against a book quantity of 7
    r = cliRun(tdb, {QStringLiteral("post")},
        cliJson(11, QStringLiteral("A"), QString(), QStringLiteral("{\"goods\":\"G1\",\"counted\":5}")));
    QCOMPARE(r.status, 0);
    QCOMPARE(tdb.dataModule().GetSqlFloat(
                 QStringLiteral("select F_Amount from DepotD where F_Code = :c"), {{QStringLiteral("c"), r.out}}),
        -2.0);
    QCOMPARE(tdb.dataModule().GetSqlFloat(
                 QStringLiteral("select F_curAmount from DepotD where F_Code = :c"), {{QStringLiteral("c"), r.out}}),
        7.0);
    QCOMPARE(
        cliRun(tdb, {QStringLiteral("stock"), QStringLiteral("G1"), QStringLiteral("A")}).out, QStringLiteral("5"));
    // A transfer into the sending depot itself is refused.
    r = cliRun(tdb, {QStringLiteral("post")},
        cliJson(10, QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("{\"goods\":\"G1\",\"amount\":1}")));
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QStringLiteral("调出仓库跟调入仓库相同，请检查！"));
}

// Starts several real kelmora-cli processes against one database at once. It checks that a stock
// check cannot be passed by two issues together, and that concurrent receipts never share a
// document code.
void TestCli::racingProcesses()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY2(QFile::exists(cliBinary()), "build kelmora-cli first");
    Connection& c = tdb.connection();
    QVERIFY(cliNames(c));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values('G1','甲',2,3,0)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values('A','G1',60,2,120)")));
    const QString config = tdb.configPath();
    // Starts n processes that each post the same file, with KELMORA_TODAY set in their environment
    // so their codes use the pinned day. It returns each process's exit code and trimmed stdout,
    // in start order, and deletes the QProcess objects.
    auto race = [&](const QString& json, int n) {
        QList<QProcess*> procs;
        for (int i = 0; i < n; ++i) {
            auto* p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KELMORA_TODAY"), QStringLiteral("2024-01-15"));
            p->setProcessEnvironment(env);
            procs << p;
        }
        // On the server a barrier lines them up: every process waits on a lock of
        // the goods table (taken before it fills its lines) until all are there.
        std::unique_ptr<Connection> gate = tdb.isPostgres() ? tdb.openAnother() : nullptr;
        if (gate) {
            gate->exec(QStringLiteral("BEGIN"));
            gate->exec(QStringLiteral("LOCK TABLE t_goods IN ACCESS EXCLUSIVE MODE"));
        }
        // The document goes to a file in the test database's directory because each process is
        // given the path as its post argument instead of stdin. Truncate keeps a second race from
        // reading the first race's document.
        QFile file(QDir(tdb.dir()).filePath(QStringLiteral("race.json")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(json.toUtf8());
        file.close();
        for (QProcess* p : procs)
            p->start(cliBinary(), {QStringLiteral("--config"), config, QStringLiteral("post"), file.fileName()});
        if (gate) {
            QElapsedTimer t;
            t.start();
            // Polls pg_locks until n lock requests on t_goods are waiting, or 30 seconds pass,
            // then commits. Committing releases the lock, so every process continues its check at
            // the same moment.
            while (t.elapsed() < 30000
                && tdb.dataModule().GetSqlInt(
                       QStringLiteral("select count(*) from pg_locks l join pg_class c on c.oid = l.relation "
                                      "where c.relname = 't_goods' and not l.granted"))
                    < n)
                QThread::msleep(20);
            gate->exec(QStringLiteral("COMMIT"));
        }
        QList<QPair<int, QString>> out;
        for (QProcess* p : procs) {
            // Each process gets up to 60 seconds. Its exit code and output are collected whether
            // or not it finished in time.
            p->waitForFinished(60000);
            out << qMakePair(p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()).trimmed());
            delete p;
        }
        return out;
    };
    // Four workstations issue the last 60 at once, in 60 lines each (so the checks
    // take long enough to overlap): exactly one succeeds.
    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty << QStringLiteral("{\"goods\":\"G1\",\"amount\":1}");
    const auto issues = race(cliJson(-2, QStringLiteral("A"), QStringLiteral("K"), sixty.join(QLatin1Char(','))), 4);
    QList<int> statuses;
    for (const auto& r : issues)
        statuses << r.first;
    std::sort(statuses.begin(), statuses.end());
    QCOMPARE(statuses, (QList<int> {0, 2, 2, 2}));
    QCOMPARE(tdb.dataModule().GetSqlFloat(QStringLiteral("select sum(F_Amount) from DepotD")), 60.0);
    // Receipts racing for one code: every one saved under a code of its own.
    const auto receipts = race(
        cliJson(1, QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("{\"goods\":\"G1\",\"amount\":1}")), 4);
    QSet<QString> codes;
    for (const auto& r : receipts) {
        QCOMPARE(r.first, 0);
        codes.insert(r.second);
    }
    QCOMPARE(codes.size(), 4);
    QVERIFY(codes.contains(QStringLiteral("CGD20240115001")));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM where F_Flag = 1")), 4);
}

// Simulates an old database by emptying cfg_grid and setting the stored schema version to 1. Four
// processes run options at the same time; all must exit 0, the version must reach
// Schema::currentVersion, and cfg_grid must hold the same row count as before, so concurrent
// upgrades add no duplicate rows.
void TestCli::startsOnOlderAndNewerDatabases()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY2(QFile::exists(cliBinary()), "build kelmora-cli first");
    Connection& c = tdb.connection();
    const qint64 gridRows = tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from cfg_grid"));
    // A database of the first release, opened by four workstations at once.
    QVERIFY(c.exec(QStringLiteral("delete from cfg_grid")));
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = 1")));
    QList<QProcess*> procs;
    for (int i = 0; i < 4; ++i) {
        auto* p = new QProcess(this);
        p->start(cliBinary(), {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("options")});
        procs << p;
    }
    for (QProcess* p : procs) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        delete p;
    }
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from cfg_grid")), gridRows);

    // A later release's database is refused and left as it is.
    const int newer = Schema::currentVersion() + 1;
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = :v"), {{QStringLiteral("v"), newer}}));
    const CliRun r = cliRun(tdb, {QStringLiteral("options")});
    QCOMPARE(r.status, 3);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(Schema::newerDatabaseText(newer)), qPrintable(r.err));
    QCOMPARE(Schema::storedVersion(c), newer);
}

// Generates main() for a test run without a GUI. It can sit here because TestCli is fully declared
// above, and the remaining members are defined after it.
QTEST_GUILESS_MAIN(TestCli)

void TestCli::moneyWords_data()
{
    // money-words prints an amount spelled out in Chinese money words. Non-numeric or missing
    // input exits 1 with an empty stdout, which is also checked for the error rows.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::newRow("amount") << QStringList {QStringLiteral("money-words"), QStringLiteral("1005.50")} << 0
                            << QStringLiteral("壹千零佰零拾伍元伍角零分");
    QTest::newRow("not a number") << QStringList {QStringLiteral("money-words"), QStringLiteral("abc")} << 1
                                  << QString();
    QTest::newRow("missing") << QStringList {QStringLiteral("money-words")} << 1 << QString();
}

void TestCli::moneyWords()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const CliRun r = cliRun(tdb, args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
}

// Besides the names, adds goods G1 and P1 with opening stock: G1 holds 100 in 甲仓 and 100 in 乙仓,
// and P1 holds 10 at price 10 in 甲仓. postAccepted and unknownGoods derive their expected numbers
// from these rows.
bool TestCli::postFixture(TestDatabase& tdb)
{
    Connection& c = tdb.connection();
    return cliNames(c)
        && c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) values "
                                 "('G1','甲',2,3,0),('P1','成品',10,20,0)"))
        && c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values "
                                 "('甲仓','G1',100,2,200),('乙仓','G1',100,2,200),('甲仓','P1',10,10,100)"));
}

// Rows fall into two groups: bad lines and bad document fields. Each pairs a document with the
// exact stderr message, which names the JSON path of the offending value and how it was seen.
void TestCli::strictPost_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("message");
    // A receipt whose third line is given as $: the first two are good.
    const QString third = QStringLiteral(R"({"kind":1,"date":"2024-01-10","depot":"甲仓","client":"供应商甲","lines":[)"
                                         R"({"goods":"G1","amount":1},{"goods":"G1","amount":2,"price":3},$]})");
    // Each bad line is put in place of $ as the third element, after two good lines. That is why
    // every message names lines[2], and it shows that valid earlier lines do not let the document
    // through.
    const struct
    {
        const char* tag;
        const char* line;
        const char* message;
    } lines[] = {
        {"amount as text of a number", R"({"goods":"G1","amount":"1e5"})",
            R"(lines[2].amount: not a number: text "1e5")"},
        {"amount as text", R"({"goods":"G1","amount":"abc"})", R"(lines[2].amount: not a number: text "abc")"},
        {"amount as NaN text", R"({"goods":"G1","amount":"NaN"})", R"(lines[2].amount: not a number: text "NaN")"},
        {"amount true", R"({"goods":"G1","amount":true})", "lines[2].amount: not a number: true"},
        {"amount null", R"({"goods":"G1","amount":null})", "lines[2].amount: not a number: null"},
        {"amount array", R"({"goods":"G1","amount":[5]})", "lines[2].amount: not a number: an array"},
        {"price as text", R"({"goods":"G1","amount":1,"price":"12.5"})",
            R"(lines[2].price: not a number: text "12.5")"},
        {"price false", R"({"goods":"G1","amount":1,"price":false})", "lines[2].price: not a number: false"},
        {"goods as number", R"({"goods":123,"amount":1})", "lines[2].goods: not a text: 123"},
        {"goods missing", R"({"amount":1})", "lines[2].goods: missing (the goods code)"},
        {"memo as object", R"({"goods":"G1","amount":1,"memo":{}})", "lines[2].memo: not a text: an object"},
        {"line not an object", "5", "lines[2]: not an object: 5"},
        {"amount times price beyond any number", R"({"goods":"G1","amount":1e200,"price":1e200})",
            "lines[2]: the amount times the price is too large"},
    };
    // QString::replace changes the string in place, so each row works on a fresh copy of third.
    for (const auto& l : lines)
        QTest::newRow(l.tag) << QString(third).replace(QLatin1Char('$'), QString::fromUtf8(l.line))
                             << QString::fromUtf8(l.message);

    // The kind list exactly as the error messages spell it out, in this order. The rows that
    // mention kinds fill it in through arg.
    const QString kinds = QStringLiteral("1, -1, 2, -2, 3, 4, -3, 5, -5, 10, 11, 12, 13");
    // Document-level cases: field types, the date format, kind values, the top-level JSON shape,
    // and names that do not resolve. message is a QString because several rows build it with arg.
    const struct
    {
        const char* tag;
        const char* json;
        QString message;
    } docs[] = {
        {"date as number", R"({"kind":1,"date":20240601,"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral("date: not a date (yyyy-mm-dd): 20240601")},
        {"date not a day", R"({"kind":1,"date":"2024-02-30","depot":"甲仓","client":"供应商甲"})",
            QStringLiteral(R"(date: not a date (yyyy-mm-dd): text "2024-02-30")")},
        {"date short form", R"({"kind":1,"date":"2024-6-1","depot":"甲仓","client":"供应商甲"})",
            QStringLiteral(R"(date: not a date (yyyy-mm-dd): text "2024-6-1")")},
        {"date empty", R"({"kind":1,"date":"","depot":"甲仓","client":"供应商甲"})",
            QStringLiteral(R"(date: not a date (yyyy-mm-dd): text "")")},
        {"date null", R"({"kind":1,"date":null,"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral("date: not a date (yyyy-mm-dd): null")},
        {"kind as text", R"({"kind":"1","depot":"甲仓","client":"供应商甲"})",
            QStringLiteral(R"(kind: not a document kind (a number, one of %1): text "1")").arg(kinds)},
        {"kind unknown", R"({"kind":6,"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral("kind: not a document kind (a number, one of %1): 6").arg(kinds)},
        {"kind fraction", R"({"kind":1.5,"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral("kind: not a document kind (a number, one of %1): 1.5").arg(kinds)},
        {"kind missing", R"({"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral("kind: missing (the document kind, one of %1)").arg(kinds)},
        {"depot as number", R"({"kind":1,"depot":1,"client":"供应商甲"})", QStringLiteral("depot: not a text: 1")},
        {"client as bool", R"({"kind":1,"depot":"甲仓","client":true})", QStringLiteral("client: not a text: true")},
        {"handler null", R"({"kind":1,"depot":"甲仓","client":"供应商甲","handler":null})",
            QStringLiteral("handler: not a text: null")},
        {"oldCode as array", R"({"kind":1,"depot":"甲仓","client":"供应商甲","oldCode":[]})",
            QStringLiteral("oldCode: not a text: an array")},
        {"memo as number", R"({"kind":1,"depot":"甲仓","client":"供应商甲","memo":7})",
            QStringLiteral("memo: not a text: 7")},
        {"lines as object", R"({"kind":1,"depot":"甲仓","client":"供应商甲","lines":{}})",
            QStringLiteral("lines: not an array: an object")},
        {"counted as text", R"({"kind":11,"depot":"甲仓","lines":[{"goods":"G1","counted":"5"}]})",
            QStringLiteral(R"(lines[0].counted: not a number: text "5")")},
        {"counted missing", R"({"kind":11,"depot":"甲仓","lines":[{"goods":"G1","amount":5}]})",
            QStringLiteral("lines[0].counted: missing (a stocktaking line gives the quantity counted)")},
        {"product amount as text",
            R"({"kind":12,"depot":"甲仓","client":"乙仓","product":{"goods":"P1","amount":"2"},"lines":[]})",
            QStringLiteral(R"(product.amount: not a number: text "2")")},
        {"product beyond any number",
            R"({"kind":12,"depot":"甲仓","client":"乙仓","product":{"goods":"P1","amount":1e200,"price":1e200}})",
            QStringLiteral("product: the amount times the price is too large")},
        {"product not an object", R"({"kind":13,"depot":"甲仓","client":"乙仓","product":"P1"})",
            QStringLiteral(R"(product: not an object: text "P1")")},
        {"array document", R"([{"kind":1,"depot":"甲仓","client":"供应商甲"}])",
            QStringLiteral("not a document: the JSON is an array; post takes one document, a JSON object {...}")},
        {"number document", "5",
            QStringLiteral("not a document: the JSON is 5; post takes one document, a JSON object {...}")},
        {"broken document", R"({"kind":1,)", QStringLiteral("not a JSON document: unterminated object at offset 10")},
        {"unknown depot", R"({"kind":1,"depot":"无此仓","client":"供应商甲"})",
            QStringLiteral(R"(depot: no depot "无此仓")")},
        {"unknown supplier", R"({"kind":1,"depot":"甲仓","client":"无此商"})",
            QStringLiteral(R"(client: no supplier in use named "无此商")")},
        {"disabled supplier", R"({"kind":-1,"depot":"甲仓","client":"停用商"})",
            QStringLiteral(R"(client: no supplier in use named "停用商")")},
        {"client where a supplier belongs", R"({"kind":1,"depot":"甲仓","client":"某客户"})",
            QStringLiteral(R"(client: no supplier in use named "某客户")")},
        {"unknown client", R"({"kind":-2,"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral(R"(client: no client in use named "供应商甲")")},
        {"unknown department", R"({"kind":3,"depot":"甲仓","client":"无此部门"})",
            QStringLiteral(R"(client: no department "无此部门")")},
        {"unknown employee", R"({"kind":1,"depot":"甲仓","client":"供应商甲","handler":"无此人"})",
            QStringLiteral(R"(handler: no employee in use named "无此人")")},
        {"employee who left", R"({"kind":-2,"depot":"甲仓","client":"某客户","handler":"离职者"})",
            QStringLiteral(R"(handler: no employee in use named "离职者")")},
        {"unknown sending depot", R"({"kind":10,"depot":"甲仓","client":"无此仓"})",
            QStringLiteral(R"(client: no depot "无此仓")")},
        {"unknown components depot", R"({"kind":12,"depot":"甲仓","client":"无此仓","product":{"goods":"P1"}})",
            QStringLiteral(R"(client: no depot "无此仓")")},
        {"counterpart of a stocktaking", R"({"kind":11,"depot":"甲仓","client":"供应商甲"})",
            QStringLiteral(R"(client: this kind has no such field, given "供应商甲")")},
    };
    // For the broken document, the reported offset of 10 equals the length of the text, that is,
    // the point where the object ends unterminated.
    for (const auto& d : docs)
        QTest::newRow(d.tag) << QString::fromUtf8(d.json) << d.message;
}

// Every refusal must exit with CliApp::Usage, print the exact message, and leave stdout empty. The
// row snapshot taken before must match the one after, so not just DepotM and DepotD but no table
// at all was changed.
void TestCli::strictPost()
{
    QFETCH(QString, json);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(postFixture(tdb));
    const QString before = rowSnapshot(tdb.dataModule());
    const CliRun r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")}, json);
    QCOMPARE(r.err, message);
    QCOMPARE(r.status, int(CliApp::Usage));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), qint64(0));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotD")), qint64(0));
    QCOMPARE(rowSnapshot(tdb.dataModule()), before);
}

// header holds the stored DepotM kind, date, depot, client and handler joined by '|'. quantity is
// the expected sum of F_Amount over the document's lines.
void TestCli::postAccepted_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("header"); // kind|date|depot|client|handler of the stored document
    QTest::addColumn<double>("quantity"); // the lines' sum
    // The amounts 2.5 and 1e2 add up to 102.5. Exponent notation is accepted wherever a JSON
    // number is expected.
    QTest::newRow("receipt, every field")
        << QStringLiteral(R"({"kind":1,"date":"2024-01-10","depot":"甲仓","client":"供应商甲","handler":"张三",)"
                          R"("oldCode":"PO-1","memo":"m","lines":[{"goods":"G1","amount":2.5,"price":4,"memo":"x"},)"
                          R"({"goods":"G1","amount":1e2}]})")
        << QStringLiteral("1|2024-01-10|甲仓|供应商甲|张三") << 102.5;
    // A missing date becomes the pinned day, 2024-01-15. A line with no amount is stored with
    // quantity 0, and an absent handler is stored empty.
    QTest::newRow("optional fields absent: today, no handler, quantity 0")
        << QStringLiteral(R"({"kind":1,"depot":"甲仓","client":"供应商甲","lines":[{"goods":"G1"}]})")
        << QStringLiteral("1|2024-01-15|甲仓|供应商甲|") << 0.0;
    QTest::newRow("issue to a client") << QStringLiteral(
        R"({"kind":-2,"depot":"甲仓","client":"某客户","lines":[{"goods":"G1","amount":3}]})")
                                       << QStringLiteral("-2|2024-01-15|甲仓|某客户|") << 3.0;
    QTest::newRow("department") << QStringLiteral(
        R"({"kind":3,"depot":"甲仓","client":"生产部","lines":[{"goods":"G1","amount":1}]})")
                                << QStringLiteral("3|2024-01-15|甲仓|生产部|") << 1.0;
    QTest::newRow("transfer") << QStringLiteral(
        R"({"kind":10,"depot":"乙仓","client":"甲仓","lines":[{"goods":"G1","amount":4}]})")
                              << QStringLiteral("10|2024-01-15|乙仓|甲仓|") << 4.0;
    // Counting 98 against the 100 of G1 in 甲仓 stores a difference of −2. An empty client is
    // accepted for this kind.
    QTest::newRow("stocktaking, no counterpart")
        << QStringLiteral(R"({"kind":11,"depot":"甲仓","client":"","lines":[{"goods":"G1","counted":98}]})")
        << QStringLiteral("11|2024-01-15|甲仓||") << -2.0;
    // In an assembly, the summed DepotD amounts include the product line as well as the component:
    // 2 + 3 = 5.
    QTest::newRow("assembly") << QStringLiteral(
        R"({"kind":12,"depot":"甲仓","client":"乙仓","product":{"goods":"P1","amount":2},)"
        R"("lines":[{"goods":"G1","amount":3}]})")
                              << QStringLiteral("12|2024-01-15|甲仓|乙仓|") << 5.0;
}

// Reads the stored header back and joins it in the same order as the data column, turning the date
// into ISO text, so a single string comparison checks all five fields.
void TestCli::postAccepted()
{
    QFETCH(QString, json);
    QFETCH(QString, header);
    QFETCH(double, quantity);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(postFixture(tdb));
    const CliRun r = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")}, json);
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    DataModule& d = tdb.dataModule();
    const SqlParams code {{QStringLiteral("c"), r.out}};
    QSqlQuery q(d.db());
    QVERIFY(d.OpenQry(q,
        QStringLiteral("select F_Flag, F_MakeDate, F_Depot, F_Client, F_EmpName from DepotM where F_Code = :c"), code));
    QVERIFY(q.next());
    const QStringList stored {q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate), q.value(2).toString(),
        q.value(3).toString(), q.value(4).toString()};
    QCOMPARE(stored.join(QLatin1Char('|')), header);
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select sum(F_Amount) from DepotD where F_Code = :c"), code), quantity);
}

void TestCli::showOutputPostsAgain()
{
    // What "show" prints is what "post" reads: without its code the other fields
    // only a stored document has are passed over and the rest posts the same
    // document again; with its code it replaces the stored document by itself.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(postFixture(tdb));
    // Three kinds: an assembly with a product, a receipt with every optional field set, and a
    // stocktaking whose stored amount depends on the stock at posting time.
    for (const QString& json :
        {QStringLiteral(R"({"kind":12,"depot":"甲仓","client":"乙仓","product":{"goods":"P1","amount":2},)"
                        R"("lines":[{"goods":"G1","amount":3}]})"),
            QStringLiteral(
                R"({"kind":1,"date":"2024-01-10","depot":"甲仓","client":"供应商甲","handler":"张三",)"
                R"("oldCode":"PO-1","memo":"m","lines":[{"goods":"G1","amount":2.5,"price":4,"memo":"x"}]})"),
            QStringLiteral(R"({"kind":11,"depot":"甲仓","lines":[{"goods":"G1","counted":90}]})")}) {
        const CliRun first = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")}, json);
        QVERIFY2(first.status == CliApp::Ok, qPrintable(first.err));
        // show prints the stored document as JSON. a keeps that first view to compare against
        // later views.
        const CliRun shown = cliRun(tdb, {QStringLiteral("show"), first.out});
        QCOMPARE(shown.status, 0);
        QJsonObject a = QJsonDocument::fromJson(shown.out.toUtf8()).object();
        // Posting the shown JSON, which still carries its code, must return the same code: the
        // stored document is replaced, not added.
        const CliRun replaced = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")}, shown.out);
        QVERIFY2(replaced.status == CliApp::Ok, qPrintable(replaced.err));
        QCOMPARE(replaced.out, first.out);
        const QJsonObject r
            = QJsonDocument::fromJson(cliRun(tdb, {QStringLiteral("show"), first.out}).out.toUtf8()).object();
        if (a.value(QStringLiteral("kind")).toInt() == 11) {
            // The book quantity leaves the document itself out: the same count, the same difference
            // (its cost is taken at the stored, rounded price).
            QCOMPARE(r.value(QStringLiteral("lines")).toArray().at(0).toObject().value(QStringLiteral("amount")),
                a.value(QStringLiteral("lines")).toArray().at(0).toObject().value(QStringLiteral("amount")));
        } else {
            QCOMPARE(r, a);
        }
        // Removing the code turns the same content into a new document. It must receive a
        // different code, and apart from that code it must show the same content.
        QJsonObject withoutCode = a;
        withoutCode.remove(QStringLiteral("code"));
        const CliRun again = cliRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
            QString::fromUtf8(QJsonDocument(withoutCode).toJson(QJsonDocument::Compact)));
        QVERIFY2(again.status == CliApp::Ok, qPrintable(again.err));
        QVERIFY(again.out != first.out);
        QJsonObject b = QJsonDocument::fromJson(cliRun(tdb, {QStringLiteral("show"), again.out}).out.toUtf8()).object();
        QVERIFY(!a.isEmpty());
        // Both date and entryDate in show's output are yyyy-MM-dd text. The failure message prints
        // the whole JSON.
        for (const char* key : {"date", "entryDate"})
            QVERIFY2(QDate::fromString(a.value(QLatin1String(key)).toString(), QStringLiteral("yyyy-MM-dd")).isValid(),
                qPrintable(shown.out));
        // The codes differ by design, so both views drop them before the objects are compared.
        for (QJsonObject* o : {&a, &b})
            o->remove(QStringLiteral("code"));
        if (a.value(QStringLiteral("kind")).toInt() == 11) {
            // The book quantity counts the first count now: the same count is no difference.
            QCOMPARE(
                b.value(QStringLiteral("lines")).toArray().at(0).toObject().value(QStringLiteral("amount")).toDouble(),
                0.0);
            continue;
        }
        QCOMPARE(b, a);
    }
}

// stock and cost of unknown goods exit 2 with the goods message and empty stdout, including when
// cost is limited to a depot. The rows for known goods give their values with empty stderr.
void TestCli::unknownGoods_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString unknown = QStringLiteral("货品不存在");
    QTest::newRow("stock") << QStringList {QStringLiteral("stock"), QStringLiteral("NONE"), QStringLiteral("甲仓")} << 2
                           << QString() << unknown;
    QTest::newRow("cost") << QStringList {QStringLiteral("cost"), QStringLiteral("NONE")} << 2 << QString() << unknown;
    QTest::newRow("cost in a depot") << QStringList {QStringLiteral("cost"), QStringLiteral("NONE"),
        QStringLiteral("--depot"), QStringLiteral("甲仓")}
                                     << 2 << QString() << unknown;
    QTest::newRow("stock of a known good")
        << QStringList {QStringLiteral("stock"), QStringLiteral("G1"), QStringLiteral("甲仓")} << 0
        << QStringLiteral("100") << QString();
    // P1 has no opening row in 乙仓, so its stock there prints 0 rather than an error. Its cost of
    // 10 comes from its opening price.
    QTest::newRow("a known good without stock")
        << QStringList {QStringLiteral("stock"), QStringLiteral("P1"), QStringLiteral("乙仓")} << 0
        << QStringLiteral("0") << QString();
    QTest::newRow("cost of a known good")
        << QStringList {QStringLiteral("cost"), QStringLiteral("P1")} << 0 << QStringLiteral("10") << QString();
}

// All three outputs are compared for every row, so known goods must leave stderr empty and unknown
// goods must leave stdout empty.
void TestCli::unknownGoods()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(postFixture(tdb));
    const CliRun r = cliRun(tdb, args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, err);
}

#include "tst_cli.moc"
