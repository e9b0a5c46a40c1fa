// kelmora-test: pg
#include "cli/cliapp.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "support/balancecheck.h"
#include "support/testdatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// The operation log from the command line, and post replacing a stored document.
namespace {
// The outcome of one in-process command: its exit status and what it wrote to standard output and
// standard error, both trimmed so that a printed document code can be compared as it stands.
struct LogRun
{
    int status;
    QString out, err;
};

// Runs CliApp inside the test process against this database by putting "--config" and the
// database's config path in front of the given arguments; args is taken by value, so the caller's
// list is not changed. input is handed to run as the command's input, which is where "post -"
// reads its document in these tests.
LogRun logRun(const TestDatabase& tdb, QStringList args, const QString& input = {})
{
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    args.prepend(tdb.configPath());
    args.prepend(QStringLiteral("--config"));
    const int status = app.run(args, QString(), input);
    // The streams buffer their text, so they are flushed before the strings are read; without it
    // out and err could come back short or empty.
    o.flush();
    e.flush();
    return {status, out.trimmed(), err.trimmed()};
}

// Seeds the names that logPost refers to: depot A, client S and goods G1 and G2. The inserts are
// chained with &&, so the first one that fails stops the rest and the result is false.
bool logNames(Connection& c)
{
    return c.exec(QStringLiteral("insert into t_code(F_Name,F_type) values('A','depot')"))
        && c.exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag,F_UseFlag) values ('S1','S',0,0)"))
        && c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag) values ('G1','甲',0),('G2','乙',0)"));
}

// Builds one document of kind 1 for depot A and client S; lines is raw JSON placed inside the
// lines array. An empty code leaves out the "code" key, which posts a new document, while a code
// names the stored document to replace: logPost("X", "{...}") starts {"code":"X","kind":1,... Both
// placeholders are filled in one arg call, so a %2 inside the code is not filled a second time.
QString logPost(const QString& code, const QString& lines)
{
    return QStringLiteral("{%1\"kind\":1,\"date\":\"2024-01-10\",\"depot\":\"A\",\"client\":\"S\",\"lines\":[%2]}")
        .arg(code.isEmpty() ? QString() : QStringLiteral("\"code\":\"%1\",").arg(code), lines);
}

// Lists the stored lines of one document in F_ID order as "goods=amount"; the amount goes through
// QString::number, so 4.0 prints as "G2=4". A failing query yields a one-element list holding the
// error text, so a comparison against it fails and shows why.
QStringList logLines(DataModule& d, const QString& code)
{
    QStringList out;
    QSqlQuery q(d.db());
    q.prepare(QStringLiteral("select F_GoodCode, F_Amount from DepotD where F_Code = :c order by F_ID"));
    q.bindValue(QStringLiteral(":c"), code);
    if (!q.exec())
        return {q.lastError().text()};
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
    return out;
}
} // namespace

class TestCliLog : public QObject
{
    Q_OBJECT

private slots:
    void postReplacesUnaudited();
    void listsRestoresAndRefuses();
    void badArguments_data();
    void badArguments();
    void killedPostLeavesNeither_data();
    void killedPostLeavesNeither();
};

// A post without a code makes a new document and prints its code; posting again with that code
// replaces its lines in place and prints the same code, while a post to an unknown code, under
// another kind or to an audited document is turned down.
void TestCliLog::postReplacesUnaudited()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(logNames(tdb.connection()));
    const LogRun first = logRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        logPost({}, QStringLiteral("{\"goods\":\"G1\",\"amount\":5,\"price\":2},{\"goods\":\"G2\",\"amount\":1}")));
    QCOMPARE(first.status, 0);
    const QString code = first.out;
    const LogRun edit = logRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        logPost(code, QStringLiteral("{\"goods\":\"G2\",\"amount\":4,\"price\":3}")));
    QVERIFY2(edit.status == 0, qPrintable(edit.err));
    QCOMPARE(edit.out, code);
    // The first post had G1=5 and G2=1; after the edit only the edit's single line is left.
    QCOMPARE(logLines(tdb.dataModule(), code), QStringList {QStringLiteral("G2=4")});
    // One header row shows the edit replaced the document instead of adding a second one.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), 1);
    KELMORA_CHECK_BALANCE(tdb.connection());
    // The edit's entry keeps the lines it replaced.
    const LogRun log = logRun(tdb,
        {QStringLiteral("log"), QStringLiteral("--kind"), QStringLiteral("document-edit"), QStringLiteral("--format"),
            QStringLiteral("json")});
    QCOMPARE(log.status, 0);
    // Output that is not a JSON array parses to an empty array, so the size check below fails
    // rather than reading on.
    const QJsonArray entries = QJsonDocument::fromJson(log.out.toUtf8()).array();
    QCOMPARE(entries.size(), 1);
    // Two lines: the G1 and G2 lines of the first post, as they stood before the edit.
    QCOMPARE(entries[0][QStringLiteral("before")][QStringLiteral("lines")].toArray().size(), 2);

    // Not a stored document, another kind, an audited one.
    QCOMPARE(logRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
                 logPost(QStringLiteral("JH-NONE"), QStringLiteral("{\"goods\":\"G1\",\"amount\":1}")))
                 .status,
        2);
    // Together with the check above: an unknown code such as JH-NONE gives 2, while turning
    // "kind":1 into "kind":4 for this stored kind 1 document gives 1.
    QCOMPARE(logRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
                 logPost(code, QStringLiteral("{\"goods\":\"G1\",\"amount\":1}"))
                     .replace(QStringLiteral("\"kind\":1"), QStringLiteral("\"kind\":4")))
                 .status,
        1);
    // Once audited, posting to the same code must give 2 and leave the edited line G2=4 untouched.
    QCOMPARE(logRun(tdb, {QStringLiteral("audit"), code}).status, 0);
    const LogRun audited = logRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        logPost(code, QStringLiteral("{\"goods\":\"G1\",\"amount\":9}")));
    QCOMPARE(audited.status, 2);
    QCOMPARE(logLines(tdb.dataModule(), code), QStringList {QStringLiteral("G2=4")});
}

// Deletes a posted document, finds the deletion in the log as JSON and as CSV, restores it from
// the entry's id, and checks that the restore is logged and that restoring an entry that is no
// deletion, or an id with no entry, is refused with status 2.
void TestCliLog::listsRestoresAndRefuses()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(logNames(tdb.connection()));
    const LogRun posted = logRun(tdb, {QStringLiteral("post"), QStringLiteral("-")},
        logPost({}, QStringLiteral("{\"goods\":\"G1\",\"amount\":5,\"price\":2},{\"goods\":\"G2\",\"amount\":2}")));
    QCOMPARE(posted.status, 0);
    const QString code = posted.out;
    // The lines are read before the deletion so that the restored document can be compared with
    // them line by line.
    const QStringList lines = logLines(tdb.dataModule(), code);
    // "--yes" goes in front of the command; with no input given, the deletion must still go
    // through and the header row must be gone.
    QCOMPARE(logRun(tdb, {QStringLiteral("--yes"), QStringLiteral("delete"), code}).status, 0);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), 0);

    const LogRun json = logRun(tdb,
        {QStringLiteral("log"), QStringLiteral("--code"), code, QStringLiteral("--kind"),
            QStringLiteral("document-delete"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.status, 0);
    const QJsonArray entries = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(entries.size(), 1);
    const QJsonObject e = entries[0].toObject();
    // Each of these keys must be present in the deletion entry; "id" is read further down as well.
    for (const char* key : {"time", "operator", "workstation", "kind", "object", "summary", "before"})
        QVERIFY2(e.contains(QLatin1String(key)), key);
    // The runs here pass no --operator, and the entry names operator 000.
    QCOMPARE(e[QStringLiteral("operator")].toString(), QStringLiteral("000"));
    QCOMPARE(e[QStringLiteral("object")].toString(), code);

    // Without --format the log prints CSV, with a header line whose fields start as below.
    const LogRun csv = logRun(tdb, {QStringLiteral("log")});
    QCOMPARE(csv.status, 0);
    QVERIFY(csv.out.startsWith(QStringLiteral("id,time,operator,name,workstation,kind,object,summary")));
    QVERIFY(csv.out.contains(QStringLiteral("document-delete")));

    // The id comes from the JSON entry as an integer and is passed back as text, as a user would
    // type it.
    const QString id = QString::number(e[QStringLiteral("id")].toInteger());
    const LogRun restored = logRun(tdb, {QStringLiteral("log"), QStringLiteral("restore"), id});
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    QCOMPARE(restored.out, code);
    // Restoring brings back the same goods and amounts in the same F_ID order as before the
    // deletion.
    QCOMPARE(logLines(tdb.dataModule(), code), lines);
    KELMORA_CHECK_BALANCE(tdb.connection());
    // The restoration itself is in the log; an entry that is no deletion is refused.
    const LogRun again = logRun(tdb,
        {QStringLiteral("log"), QStringLiteral("--kind"), QStringLiteral("document-restore"),
            QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(QJsonDocument::fromJson(again.out.toUtf8()).array().size(), 1);
    // By now the log also holds the restore entry, so the highest id is not the deletion's and
    // restore must refuse it.
    const qint64 newest = tdb.dataModule().GetSqlInt(QStringLiteral("select max(F_ID) from t_operlog"));
    QCOMPARE(logRun(tdb, {QStringLiteral("log"), QStringLiteral("restore"), QString::number(newest)}).status, 2);
    // An id with no entry at all is refused with the same status 2.
    QCOMPARE(logRun(tdb, {QStringLiteral("log"), QStringLiteral("restore"), QStringLiteral("999999")}).status, 2);
}

// Each row is a log command line that must be rejected as bad arguments: a month of 13, an unknown
// kind, an unknown format, --code without its value, a restore id that is not a number, and
// restore with no id.
void TestCliLog::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("date") << QStringList {
        QStringLiteral("log"), QStringLiteral("--from"), QStringLiteral("2024-13-01")};
    QTest::newRow("kind") << QStringList {QStringLiteral("log"), QStringLiteral("--kind"), QStringLiteral("nonsense")};
    QTest::newRow("format") << QStringList {QStringLiteral("log"), QStringLiteral("--format"), QStringLiteral("xml")};
    QTest::newRow("missing value") << QStringList {QStringLiteral("log"), QStringLiteral("--code")};
    QTest::newRow("restore id") << QStringList {QStringLiteral("log"), QStringLiteral("restore"), QStringLiteral("x1")};
    QTest::newRow("restore nothing") << QStringList {QStringLiteral("log"), QStringLiteral("restore")};
}

// No names are seeded: each row must fail with status 1 on its arguments alone and print nothing
// to standard output.
void TestCliLog::badArguments()
{
    QFETCH(QStringList, args);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const LogRun r = logRun(tdb, args);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
}

// The crash points handed to the program through KELMORA_CRASH_AT: one when the lines are written,
// one when the log entry is written.
void TestCliLog::killedPostLeavesNeither_data()
{
    QTest::addColumn<QString>("point");
    QTest::newRow("lines written") << QStringLiteral("save:written");
    QTest::newRow("entry written") << QStringLiteral("save:logged");
}

// Runs the built kelmora-cli as a child process, since the crash point ends the process it runs
// in; the test expects exit code 86 and then finds no header, no lines and no log entry, so a post
// stopped at either point leaves none of them behind.
void TestCliLog::killedPostLeavesNeither()
{
    QFETCH(QString, point);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(logNames(tdb.connection()));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child starts from the test's own environment, with the login password variable set and
    // the crash point added.
    env.insert(QStringLiteral("KELMORA_PASSWORD"), QString());
    env.insert(QStringLiteral("KELMORA_CRASH_AT"), point);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli"),
        {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("post"), QStringLiteral("-")});
    QVERIFY(p.waitForStarted());
    // The document goes to the child's standard input, and closing the write channel gives it the
    // end of input so that "-" can be read to the end.
    p.write(logPost({}, QStringLiteral("{\"goods\":\"G1\",\"amount\":5,\"price\":2}")).toUtf8());
    p.closeWriteChannel();
    // Waits up to 120 seconds; a child that hangs fails the test here instead of blocking it.
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 86);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), 0);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotD")), 0);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_operlog")), 0);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

QTEST_GUILESS_MAIN(TestCliLog)
#include "tst_clilog.moc"
