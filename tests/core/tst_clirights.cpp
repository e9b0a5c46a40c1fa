// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "cli/cliapp.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "support/rowsnapshot.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// kelmora-cli leaves every decision on rights to the core and presents it:
// status 2, the core's reason on standard error, nothing written.
namespace {
// The outcome of one in-process CliApp run: its return status and the trimmed text it wrote to
// standard output and standard error.
struct CliRightsRun
{
    int status;
    QString out, err;
};

// Runs CliApp in this process as operator oper against the test database. The args follow --config
// and --operator, and input goes to run as its third argument, which the "post -" cases fill with
// a JSON body. Output and error are collected in strings, not on the console.
CliRightsRun cliAs(const TestDatabase& tdb, const QString& oper, const QStringList& args, const QString& input = {})
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status
        = app.run(QStringList {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"), oper} + args,
            QString(), input);
    // QTextStream buffers what it writes, so both streams are flushed before the strings are read.
    // Trimming drops trailing newlines, so callers can compare messages and codes exactly.
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}

// Builds the JSON body of a post with one line: goods G1, amount 1, price 5. The first arg fills
// %1 with the kind, and the second call fills the remaining %2 and %3. So postJson(1, "甲仓",
// "供应商甲") yields {"kind":1,"depot":"甲仓","client":"供应商甲",...}.
QString postJson(int kind, const QString& depot, const QString& client)
{
    return QStringLiteral("{\"kind\":%1,\"depot\":\"%2\",\"client\":\"%3\",\"lines\":[{\"goods\":\"G1\","
                          "\"amount\":1,\"price\":5}]}")
        .arg(kind)
        .arg(depot, client);
}
} // namespace

class TestCliRights : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function. It sets KELMORA_TODAY to one fixed date and removes
    // KELMORA_PASSWORD. It also resets the process-wide SysOptions and Session, so an operator or
    // option from one test does not reach the next.
    void init()
    {
        qputenv("KELMORA_TODAY", "2024-01-15");
        qunsetenv("KELMORA_PASSWORD");
        SysOptions::current() = SysOptions();
        Session::current() = Session();
    }
    // Runs after every test function: it removes the date variable init set and resets Clock with
    // a null QDateTime.
    void cleanup()
    {
        qunsetenv("KELMORA_TODAY");
        Clock::setFixed(QDateTime());
    }
    void refused_data();
    void refused();
    void showsWhatTheOperatorMaySee();
    void refusedThroughTheProgram();

private:
    // Seeds the database the CLI runs against. It returns false at the first failing step, so the
    // caller can QVERIFY it.
    bool setUp(TestDatabase& tdb);
    // Maps each fixture document name ("own", "other", "otherAudited") to the code the store gave
    // it on save. setUp fills it, and the tests read it to resolve "@name" arguments.
    QHash<QString, QString> m_codes;
};

bool TestCliRights::setUp(TestDatabase& tdb)
{
    Connection& c = tdb.connection();
    // The steps are joined with &&, so after the first failed statement the rest are skipped and
    // ok stays false. Both depots get 100 of G1 at price 4 as opening stock.
    bool ok = c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) values "
                                    "('G1','螺丝',4,6,0)"))
        && c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values "
                                 "('甲仓','G1',100,4,400),('乙仓','G1',100,4,400)"))
        // The depots and the supplier, as the entry window offers them.
        && c.exec(QStringLiteral("insert into t_code(F_Name,F_type) values ('甲仓','depot'),('乙仓','depot')"))
        && c.exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values ('S1','供应商甲',0)"));
    // Operators restricted to 甲仓, role 01 (purchase receipts and sales issues);
    // each lacks what its name says.
    const struct
    {
        const char* code;
        const char* part;
        // These feed F_new, F_del, F_check and F_price in that order; every other right column in
        // the insert is fixed at 1.
        int newRight, del, check, price;
    } opers[] = {
        {"010", "01", 1, 1, 1, 1}, // everything of role 01
        {"011", "01", 1, 1, 0, 1}, // no audit right
        {"012", "01", 1, 0, 1, 1}, // no delete right
        {"013", "01", 0, 1, 1, 1}, // no new right
        {"014", "01", 1, 1, 1, 0}, // no price right
        {"015", "02", 1, 1, 1, 1}, // a role without actions
    };
    // The SQL literal '''甲仓''' stores the depot name in F_depot wrapped in single quotes. Each
    // operator's name is 操作员 plus its code, which showsWhatTheOperatorMaySee reads back as maker
    // and auditor.
    for (const auto& o : opers)
        ok = ok
            && c.exec(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, "
                                     "F_edit, F_del, F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, "
                                     "F_ckFlag, F_depot) values (:c, :n, '', :p, 0, :new, 1, :del, :check, 1, 1, 1, "
                                     "1, :price, 1, '''甲仓''')"),
                {{QStringLiteral("c"), QString::fromLatin1(o.code)},
                    {QStringLiteral("n"), QStringLiteral("操作员") + QString::fromLatin1(o.code)},
                    {QStringLiteral("p"), QString::fromLatin1(o.part)}, {QStringLiteral("new"), o.newRight},
                    {QStringLiteral("del"), o.del}, {QStringLiteral("check"), o.check},
                    {QStringLiteral("price"), o.price}});
    // Role 01 gets actions 301 and 402. Role 02 gets no row, which is why operator 015 is refused
    // although all four of its flags are set.
    ok = ok
        && c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '301'), ('01', '402')"));
    if (!ok)
        return false;
    const Session admin = TestSession::admin();
    // The fixture documents are saved and audited as the administrator, so the operators' limits
    // play no part in building them.
    const ServiceContext adminCtx {&tdb.dataModule(), &admin, nullptr};
    const struct
    {
        const char* name;
        const char* depot;
        bool audited;
    } docs[] = {{"own", "甲仓", false}, {"other", "乙仓", false}, {"otherAudited", "乙仓", true}};
    m_codes.clear();
    ScriptedMessenger quiet;
    for (const auto& d : docs) {
        Document doc;
        doc.kind = 1;
        doc.depot = QString::fromUtf8(d.depot);
        doc.client = QStringLiteral("供应商甲");
        DocumentLine l;
        l.goodCode = QStringLiteral("G1");
        l.amount = 2;
        l.price = 5;
        // Total and cost are 2 × 5 = 10, the total showsWhatTheOperatorMaySee expects operator 010
        // to see.
        l.totalPrice = l.cbPrice = 10;
        doc.lines = {l};
        DocumentStore store(adminCtx);
        // save fills doc.code, which the audit and m_codes then use.
        if (store.save(doc, {}) != DocumentStore::Done)
            return false;
        if (d.audited && store.audit(doc.code, admin.operName) != DocumentStore::Done)
            return false;
        m_codes.insert(QString::fromLatin1(d.name), doc.code);
    }
    return true;
}

// Each row describes one refusal: operator code, command-line arguments, input text and the exact
// error text expected. The expected texts come from Rights, so the test follows the core's
// wording.
void TestCliRights::refused_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QStringList>("args"); // "@name" stands for the code of a fixture document
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    // The depot refusal text for 乙仓, expected by every row that touches a document in that depot
    // or posts into it.
    const QString other = Rights::depotText(QStringLiteral("乙仓"));
    // Builds a QStringList from UTF-8 literals.
    auto a = [](std::initializer_list<const char*> l) {
        QStringList out;
        for (const char* s : l)
            out << QString::fromUtf8(s);
        return out;
    };
    QTest::newRow("audit of another depot's document") << "010" << a({"audit", "@other"}) << "" << other;
    QTest::newRow("unaudit of another depot's document")
        << "010" << a({"unaudit", "@otherAudited"}) << "" << Rights::unauditText();
    QTest::newRow("delete of another depot's document") << "010" << a({"delete", "@other"}) << "" << other;
    QTest::newRow("show of another depot's document") << "010" << a({"show", "@other"}) << "" << other;
    QTest::newRow("post into another depot")
        << "010" << a({"post", "-"}) << postJson(1, QStringLiteral("乙仓"), QStringLiteral("供应商甲")) << other;
    QTest::newRow("audit without the audit right")
        << "011" << a({"audit", "@own"}) << "" << Rights::rightText(Session::Right::Audit);
    QTest::newRow("delete without the delete right")
        << "012" << a({"delete", "@own"}) << "" << Rights::rightText(Session::Right::Delete);
    QTest::newRow("post without the new right")
        << "013" << a({"post", "-"}) << postJson(1, QStringLiteral("甲仓"), QStringLiteral("供应商甲"))
        << Rights::rightText(Session::Right::New);
    // Kind -1 is refused with action 401's text, since role 01 holds only 301 and 402. The next
    // two rows show kind 1 refused with action 301's text for role 02, which holds no action.
    QTest::newRow("post of a kind the role lacks")
        << "010" << a({"post", "-"}) << postJson(-1, QStringLiteral("甲仓"), QStringLiteral("供应商甲"))
        << Rights::actionText(401);
    QTest::newRow("post without any action")
        << "015" << a({"post", "-"}) << postJson(1, QStringLiteral("甲仓"), QStringLiteral("供应商甲"))
        << Rights::actionText(301);
    QTest::newRow("show without the kind's action") << "015" << a({"show", "@own"}) << "" << Rights::actionText(301);
    QTest::newRow("audit without the kind's action") << "015" << a({"audit", "@own"}) << "" << Rights::actionText(301);
    // Operator 014 lacks only F_price, so cost and last-price are both refused with the
    // price-right text.
    QTest::newRow("cost without the price right")
        << "014" << a({"cost", "G1"}) << "" << Rights::rightText(Session::Right::Prices);
    QTest::newRow("last price without the price right")
        << "014" << a({"last-price", "G1", "1"}) << "" << Rights::rightText(Session::Right::Prices);
    // Role 01 has no row for action 109, so options is refused even for the operator with every
    // flag set.
    QTest::newRow("options without the options window")
        << "010" << a({"options", "--costing", "0"}) << "" << Rights::actionText(109);
}

// Runs one refused_data row on a fresh database. It checks for status Refused, an error text equal
// to the row's message, empty output and an unchanged row snapshot.
void TestCliRights::refused()
{
    QFETCH(QString, oper);
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    // setUp must run first because it fills m_codes. A name missing from m_codes would become an
    // empty argument, since QHash::value returns a default QString.
    for (QString& arg : args)
        if (arg.startsWith(QLatin1Char('@')))
            arg = m_codes.value(arg.mid(1));
    // The snapshot is taken before the run and compared after it, so a command that wrote anything
    // before being refused fails the test.
    const QString before = rowSnapshot(tdb.dataModule());
    const CliRightsRun r = cliAs(tdb, oper, args, input);
    QCOMPARE(r.status, int(CliApp::Refused));
    QCOMPARE(r.err, message);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(rowSnapshot(tdb.dataModule()), before);
}

// Checks how one document looks to a full-rights operator and to one without the price right. It
// also checks that actions by a restricted operator are recorded under that operator's own name.
void TestCliRights::showsWhatTheOperatorMaySee()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const QString own = m_codes.value(QStringLiteral("own"));
    CliRightsRun r = cliAs(tdb, QStringLiteral("010"), {QStringLiteral("show"), own});
    QCOMPARE(r.status, 0);
    // show prints the document as a JSON object. Operator 010 sees the code, the depot, the total
    // of 10, and the line's goods, amount and price.
    QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value(QStringLiteral("code")).toString(), own);
    QCOMPARE(o.value(QStringLiteral("depot")).toString(), QStringLiteral("甲仓"));
    QCOMPARE(o.value(QStringLiteral("total")).toDouble(), 10.0);
    QJsonObject line = o.value(QStringLiteral("lines")).toArray().at(0).toObject();
    QCOMPARE(line.value(QStringLiteral("goods")).toString(), QStringLiteral("G1"));
    QCOMPARE(line.value(QStringLiteral("amount")).toDouble(), 2.0);
    QCOMPARE(line.value(QStringLiteral("price")).toDouble(), 5.0);
    // Without the price right the same document comes without prices, amounts and costs.
    r = cliAs(tdb, QStringLiteral("014"), {QStringLiteral("show"), own});
    QCOMPARE(r.status, 0);
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The line keeps its amount of 2. Only the price, total and cost keys are gone from it, and
    // total is gone from the header.
    QVERIFY(!o.contains(QStringLiteral("total")));
    line = o.value(QStringLiteral("lines")).toArray().at(0).toObject();
    QCOMPARE(line.value(QStringLiteral("amount")).toDouble(), 2.0);
    for (const char* key : {"price", "total", "cost"})
        QVERIFY2(!line.contains(QLatin1String(key)), key);
    // The restricted operator acts on what is his, and the maker and auditor are his name.
    QCOMPARE(cliAs(tdb, QStringLiteral("010"), {QStringLiteral("audit"), own}).status, 0);
    QCOMPARE(tdb.dataModule().GetSqlStr(
                 QStringLiteral("select F_Auditer from DepotM where F_Code = :c"), {{QStringLiteral("c"), own}}),
        QStringLiteral("操作员010"));
    // post prints the new document's code, so r.out serves directly as the key of the next query.
    r = cliAs(tdb, QStringLiteral("010"), {QStringLiteral("post"), QStringLiteral("-")},
        postJson(1, QStringLiteral("甲仓"), QStringLiteral("供应商甲")));
    QCOMPARE(r.status, 0);
    QCOMPARE(tdb.dataModule().GetSqlStr(
                 QStringLiteral("select F_Maker from DepotM where F_Code = :c"), {{QStringLiteral("c"), r.out}}),
        QStringLiteral("操作员010"));
    // A code that no fixture document has is also answered with status Refused.
    QCOMPARE(cliAs(tdb, QStringLiteral("010"), {QStringLiteral("show"), QStringLiteral("CGD20991231001")}).status,
        int(CliApp::Refused));
}

void TestCliRights::refusedThroughTheProgram()
{
    // The program itself: exit status and message, standard input for "post -".
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    // Path of the built program. The test fails, rather than skips, when the program is absent.
    const QString program = QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli");
    QVERIFY2(QFile::exists(program), "build kelmora-cli first");
    const QString before = rowSnapshot(tdb.dataModule());
    QProcess p;
    p.start(program,
        {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"), QStringLiteral("010"),
            QStringLiteral("delete"), m_codes.value(QStringLiteral("other"))});
    QVERIFY(p.waitForFinished(60000));
    // The refused delete exits with 2, prints the core's depot text on standard error and removes
    // nothing.
    QCOMPARE(p.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), Rights::depotText(QStringLiteral("乙仓")));
    QCOMPARE(rowSnapshot(tdb.dataModule()), before);
    p.start(program,
        {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"), QStringLiteral("010"),
            QStringLiteral("post"), QStringLiteral("-")});
    // Waits until the program runs before writing its input. closeWriteChannel then ends standard
    // input so that "post -" stops reading.
    QVERIFY(p.waitForStarted(60000));
    p.write(postJson(1, QStringLiteral("甲仓"), QStringLiteral("供应商甲")).toUtf8());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).trimmed().startsWith(QStringLiteral("CGD")));
    // Four headers remain: the three fixture documents plus the one just posted, since the refused
    // delete removed none.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), qint64(4));
}

QTEST_GUILESS_MAIN(TestCliRights)
#include "tst_clirights.moc"
