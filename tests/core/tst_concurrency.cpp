// kelmora-test: pg
#include "app/messenger.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "support/balancecheck.h"
#include "support/docfixture.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

// Lets QTest data columns hold Document and QList<Document>.
Q_DECLARE_METATYPE(Document)

namespace {
// Builds a document through DocFixture with operator 甲. product carries the product line that the
// assembly (kind 12) and dismantling (kind 13) rows pass.
Document raceDoc(int kind, const QString& depot, const QString& client, const QList<DocumentLine>& lines,
    const std::optional<DocumentLine>& product = std::nullopt)
{
    Document d = DocFixture::document(kind, depot, client, lines, QStringLiteral("甲"));
    d.product = product;
    return d;
}

// A receipt of kind 1 from 供应商; in the rows below it raises the depot's stock of the goods.
Document receipt(const QString& depot, const QString& goods, double amount)
{
    return raceDoc(1, depot, QStringLiteral("供应商"), {DocFixture::line(goods, amount)});
}

// An issue of kind -2 to 客户, which lowers the depot's stock.
Document issue(const QString& depot, const QString& goods, double amount)
{
    return raceDoc(-2, depot, QStringLiteral("客户"), {DocFixture::line(goods, amount)});
}

// The expected refusal text for goods in a depot, where z is the stock the change would leave,
// such as "-6".
QString shortText(const QString& goods, const QString& depot, const QString& z)
{
    return QStringLiteral("货品 \"%1\" 在仓库 \"%2\" 中已经不足，操作会造成库存为 \"%3\"，当前操作不能继续！")
        .arg(goods, depot, z);
}

// Save options for operator 甲, with negative stock allowed or not, and two decimals for
// quantities.
DocumentStore::SaveOptions negativeStock(bool allowed)
{
    DocumentStore::SaveOptions o;
    o.operName = QStringLiteral("甲");
    o.negativeStock = allowed;
    o.quantityDecimals = 2;
    return o;
}

// Every header and line as text, to show that a refused change left nothing behind.
QStringList documentRows(DataModule& d)
{
    QStringList out;
    QSqlQuery q(d.db());
    // COALESCE prints a null flag as 0. Ordering by code, and by line id for the lines, makes two
    // snapshots comparable line by line.
    q.exec(QStringLiteral("select F_Code, F_Depot, F_Client, COALESCE(F_CheckFlag,0), F_Auditer from DepotM "
                          "order by F_Code"));
    while (q.next())
        out << QStringLiteral("M %1|%2|%3|%4|%5")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString());
    q.exec(QStringLiteral("select F_Code, F_GoodCode, F_Amount, COALESCE(F_flag,0) from DepotD order by F_Code, F_ID"));
    while (q.next())
        out << QStringLiteral("D %1|%2|%3|%4")
                   .arg(q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toDouble()),
                       q.value(3).toString());
    return out;
}

// The other workstation: a data module of its own on the same database.
std::unique_ptr<DataModule> otherWorkstation(const TestDatabase& tdb)
{
    auto d = std::make_unique<DataModule>();
    // Returns nullptr when the connection fails; every caller QVERIFYs the result.
    if (!d->connect(tdb.settings()))
        return nullptr;
    return d;
}

QString raceCli()
{
    return QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli");
}
} // namespace

// Tests how the document store reacts when a second data module on the same database changed a
// document first. It also tests how kelmora-cli processes behave when they run at once.
class TestConcurrency : public DocTestCase
{
    Q_OBJECT
private slots:
    void staleAudit_data();
    void staleAudit();
    void deleteOrEditAfterAnotherWorkstation();
    void changeThatWouldGoNegative_data();
    void changeThatWouldGoNegative();
    void racingDeletesIssuesAndAudits();
};

// Each row sets up a stale state. This workstation shows the document as auditedFirst says, the
// other runs the listed steps as 乙, and then this one audits or un-audits as 甲. The result, the
// message, and the audit flag and auditor read back are compared.
void TestConcurrency::staleAudit_data()
{
    QTest::addColumn<bool>("auditedFirst"); // the state this workstation shows
    QTest::addColumn<QStringList>("other"); // what the other workstation did meanwhile
    QTest::addColumn<bool>("audit"); // this workstation audits (else un-audits)
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("auditer");
    const QString changed = DocumentStore::changedText();
    const QString deleted = DocumentStore::deletedText();
    const QString a = QStringLiteral("audit"), u = QStringLiteral("unaudit"), x = QStringLiteral("delete");
    // Audited by 乙 in the meantime: this audit gets Changed with its own text, and 乙 stays the
    // auditor.
    QTest::newRow("audit: audited meanwhile") << false << QStringList {a} << true << int(DocumentStore::Changed)
                                              << QStringLiteral("此单据已经审核！") << true << QStringLiteral("乙");
    QTest::newRow("un-audit: un-audited meanwhile")
        << true << QStringList {u} << false << int(DocumentStore::Changed) << changed << false << QStringLiteral("乙");
    // Un-auditing a document that shows as unaudited, after 乙 audited it, is refused with
    // changedText, and 乙's audit stands.
    QTest::newRow("un-audit: audited meanwhile")
        << false << QStringList {a} << false << int(DocumentStore::Changed) << changed << true << QStringLiteral("乙");
    // Only the audit state is compared: audited again, it is the state shown.
    QTest::newRow("un-audit: un-audited and audited again meanwhile")
        << true << QStringList {u, a} << false << int(DocumentStore::Done) << QString() << false
        << QStringLiteral("甲");
    // Deleted in the meantime: the result is NotFound with deletedText. The checked and auditer
    // values go unused, since nothing loads.
    QTest::newRow("audit: deleted meanwhile")
        << false << QStringList {x} << true << int(DocumentStore::NotFound) << deleted << false << QString();
    QTest::newRow("un-audit: deleted meanwhile")
        << false << QStringList {x} << false << int(DocumentStore::NotFound) << deleted << false << QString();
    QTest::newRow("audit: nobody else") << false << QStringList {} << true << int(DocumentStore::Done) << QString()
                                        << true << QStringLiteral("甲");
    // Nobody else acted and the document shows as unaudited: un-auditing it is Done with no
    // message.
    QTest::newRow("un-audit of an unaudited document")
        << false << QStringList {} << false << int(DocumentStore::Done) << QString() << false << QStringLiteral("甲");
}

// Saves a receipt of 5 here and audits it if auditedFirst is set. The other workstation's store
// then acts through its own connection. Finally this workstation audits or un-audits, passing
// auditedFirst as the state it shows.
void TestConcurrency::staleAudit()
{
    QFETCH(bool, auditedFirst);
    QFETCH(QStringList, other);
    QFETCH(bool, audit);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(bool, checked);
    QFETCH(QString, auditer);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    auto b = otherWorkstation(tdb);
    QVERIFY(b);
    ScriptedMessenger mess;
    DocumentStore mine;
    DocumentStore theirs(b.get());
    Document doc = receipt(QStringLiteral("甲仓"), QStringLiteral("G1"), 5);
    QCOMPARE(mine.save(doc, negativeStock(false)), DocumentStore::Done);
    if (auditedFirst)
        QCOMPARE(mine.audit(doc.code, QStringLiteral("甲")), DocumentStore::Done);
    // Shown here with the state auditedFirst; the other workstation acts now.
    for (const QString& step : other) {
        if (step == QLatin1String("audit"))
            QCOMPARE(theirs.audit(doc.code, QStringLiteral("乙"), false), DocumentStore::Done);
        else if (step == QLatin1String("unaudit"))
            QCOMPARE(theirs.unaudit(doc.code, QStringLiteral("乙"), true), DocumentStore::Done);
        else
            QCOMPARE(theirs.remove(doc.code), DocumentStore::Done);
    }
    // Clears the messages so that only those of the checked call are compared.
    mess.clear();
    const DocumentStore::Result r = audit ? mine.audit(doc.code, QStringLiteral("甲"), auditedFirst)
                                          : mine.unaudit(doc.code, QStringLiteral("甲"), auditedFirst);
    QCOMPARE(int(r), result);
    if (message.isEmpty()) {
        QCOMPARE(mess.count(), 0);
    } else {
        QCOMPARE(mess.texts(), QStringList {message});
        QCOMPARE(mess.lastKind(), 2);
    }
    const std::optional<Document> back = mine.load(doc.code);
    // After a delete by the other workstation, no header row is left at all.
    if (other.contains(QStringLiteral("delete"))) {
        QVERIFY(!back);
        QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), qint64(0));
        return;
    }
    QVERIFY(back);
    QCOMPARE(back->checked, checked);
    QCOMPARE(back->auditer, auditer);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

// A two-line receipt is changed here, first after the other workstation audited it, then after it
// un-audited and deleted it. Each attempt here must leave the rows as the other workstation made
// them.
void TestConcurrency::deleteOrEditAfterAnotherWorkstation()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    auto b = otherWorkstation(tdb);
    QVERIFY(b);
    ScriptedMessenger mess;
    DocumentStore mine;
    DocumentStore theirs(b.get());
    Document doc = receipt(QStringLiteral("甲仓"), QStringLiteral("G1"), 5);
    doc.lines << DocFixture::line(QStringLiteral("G2"), 2);
    QCOMPARE(mine.save(doc, negativeStock(false)), DocumentStore::Done);

    // Shown unaudited here, audited there: neither delete nor edit goes through.
    QCOMPARE(theirs.audit(doc.code, QStringLiteral("乙"), false), DocumentStore::Done);
    const QStringList audited = documentRows(tdb.dataModule());
    mess.clear();
    QCOMPARE(mine.remove(doc.code), DocumentStore::Audited);
    QCOMPARE(mess.texts(), QStringList {DocumentStore::auditedText()});
    QCOMPARE(mess.lastKind(), 2);
    // edited is copied from doc after its save, so it carries the stored code and is saved as a
    // change to that document.
    Document edited = doc;
    edited.lines[0].amount = 7;
    mess.clear();
    QCOMPARE(mine.save(edited, negativeStock(false)), DocumentStore::Audited);
    QCOMPARE(mess.texts(), QStringList {DocumentStore::auditedText()});
    QCOMPARE(documentRows(tdb.dataModule()), audited);

    // Un-audited and deleted there: the edit here writes nothing back.
    QCOMPARE(theirs.unaudit(doc.code, QStringLiteral("乙"), true), DocumentStore::Done);
    QCOMPARE(theirs.remove(doc.code), DocumentStore::Done);
    mess.clear();
    // The edit of a deleted document gets NotFound, and no rows are written back.
    QCOMPARE(mine.save(edited, negativeStock(false)), DocumentStore::NotFound);
    QCOMPARE(mess.texts(), QStringList {DocumentStore::deletedText()});
    QCOMPARE(mess.lastKind(), 2);
    QVERIFY(documentRows(tdb.dataModule()).isEmpty());
    QCOMPARE(mine.remove(doc.code), DocumentStore::NotFound);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

// Each row saves setup in order with negative stock allowed. The other workstation then deletes or
// edits setup[target], or saves edited as a new document when target equals setup.size(). message
// is the expected stock refusal, or empty when the change must go through.
void TestConcurrency::changeThatWouldGoNegative_data()
{
    QTest::addColumn<QList<Document>>("setup"); // saved first, in this order, negative stock allowed
    QTest::addColumn<int>("target"); // the document the other workstation changes; setup.size(): a new one
    QTest::addColumn<bool>("remove");
    QTest::addColumn<Document>("edited"); // the target's new header and lines
    QTest::addColumn<bool>("negative"); // negative stock allowed during the change
    QTest::addColumn<QString>("message"); // empty: the change goes through

    const QString A = QStringLiteral("甲仓"), B = QStringLiteral("乙仓");
    const QString G1 = QStringLiteral("G1"), G2 = QStringLiteral("G2"), P1 = QStringLiteral("P1");
    // 甲仓 receives 10 and issues 6, holding 4. Deleting the receipt leaves 4 − 10 = −6, lowering it
    // to 4 leaves −2, and lowering it to 6 leaves 0, which passes.
    const QList<Document> receivedAndIssued {receipt(A, G1, 10), issue(A, G1, 6)};
    const Document transfer = raceDoc(10, A, B, {DocFixture::line(G1, 5)});
    // The numbers show the transfer taking G1 from 乙仓 (the client) into 甲仓 (the depot). 甲仓 issues
    // 3 of the 5 moved in, so deleting the transfer leaves −3 there and lowering it to 2 leaves
    // −1.
    const QList<Document> transferred {receipt(B, G1, 5), transfer, issue(A, G1, 3)};
    const Document assembly = raceDoc(12, A, B, {DocFixture::line(G1, 4)}, DocFixture::line(P1, 2));
    // The assembly uses 4 G1 from 乙仓 and puts the product P1 into 甲仓. After 2 P1 are issued,
    // deleting it leaves −2, and lowering the product to 1 leaves −1.
    const QList<Document> assembled {receipt(B, G1, 4), assembly, issue(A, P1, 2)};
    const Document dismantling = raceDoc(13, A, B, {DocFixture::line(G1, 3)}, DocFixture::line(P1, 1));
    // The dismantling takes P1 out of 甲仓 and puts 3 G1 into 乙仓. Once those 3 are issued, deleting
    // the dismantling leaves −3 in 乙仓.
    const QList<Document> dismantled {receipt(A, P1, 1), dismantling, issue(B, G1, 3)};
    // 甲仓 holds 10 − 12 = −2. A remark-only edit passes, and raising the receipt to 11 leaves −1,
    // still below zero but higher than before, so it passes too.
    const QList<Document> overIssued {receipt(A, G1, 10), issue(A, G1, 12)};
    Document twoGoods = receipt(A, G1, 5);
    twoGoods.lines << DocFixture::line(G2, 5);
    const Document none;

    QTest::newRow("delete a receipt whose goods were issued")
        << receivedAndIssued << 0 << true << none << false << shortText(G1, A, QStringLiteral("-6"));
    QTest::newRow("delete a receipt, another receipt covers the issue")
        << (QList<Document> {receipt(A, G1, 10), receipt(A, G1, 10), issue(A, G1, 6)}) << 0 << true << none << false
        << QString();
    QTest::newRow("delete a receipt, negative stock allowed")
        << receivedAndIssued << 0 << true << none << true << QString();
    // An issue of 5 alone leaves −5. Deleting it raises the stock, so the delete passes.
    QTest::newRow("delete an issue while the stock is below zero")
        << (QList<Document> {issue(A, G1, 5)}) << 0 << true << none << false << QString();
    // G2 stands at 5 − 8 = −3. Deleting the receipt would take it to −8, which is refused although
    // the stock was already negative, because it goes lower.
    QTest::newRow("delete a receipt that lowers a good already below zero")
        << (QList<Document> {twoGoods, issue(A, G2, 8)}) << 0 << true << none << false
        << shortText(G2, A, QStringLiteral("-8"));
    QTest::newRow("delete a transfer whose goods left the receiving depot")
        << transferred << 1 << true << none << false << shortText(G1, A, QStringLiteral("-3"));
    QTest::newRow("delete an assembly whose product was issued")
        << assembled << 1 << true << none << false << shortText(P1, A, QStringLiteral("-2"));
    QTest::newRow("delete a dismantling whose components were issued")
        << dismantled << 1 << true << none << false << shortText(G1, B, QStringLiteral("-3"));
    QTest::newRow("delete a stocktaking gain that was issued")
        << (QList<Document> {raceDoc(11, A, QString(), {DocFixture::line(G1, 4)}), issue(A, G1, 4)}) << 0 << true
        << none << false << shortText(G1, A, QStringLiteral("-4"));

    QTest::newRow("receipt lowered below what was issued")
        << receivedAndIssued << 0 << false << receipt(A, G1, 4) << false << shortText(G1, A, QStringLiteral("-2"));
    QTest::newRow("receipt lowered to what was issued")
        << receivedAndIssued << 0 << false << receipt(A, G1, 6) << false << QString();
    QTest::newRow("receipt moved to another depot")
        << receivedAndIssued << 0 << false << receipt(B, G1, 10) << false << shortText(G1, A, QStringLiteral("-6"));
    QTest::newRow("receipt of another good")
        << receivedAndIssued << 0 << false << receipt(A, G2, 10) << false << shortText(G1, A, QStringLiteral("-6"));
    QTest::newRow("receipt lowered, negative stock allowed")
        << receivedAndIssued << 0 << false << receipt(A, G1, 1) << true << QString();
    QTest::newRow("transfer lowered below what left the receiving depot")
        << transferred << 1 << false << raceDoc(10, A, B, {DocFixture::line(G1, 2)}) << false
        << shortText(G1, A, QStringLiteral("-1"));
    QTest::newRow("assembly product lowered below what was issued")
        << assembled << 1 << false << raceDoc(12, A, B, {DocFixture::line(G1, 4)}, DocFixture::line(P1, 1)) << false
        << shortText(P1, A, QStringLiteral("-1"));
    Document memo = receipt(A, G1, 10);
    memo.mem = QStringLiteral("只改备注");
    QTest::newRow("remark of a receipt while the stock is below zero")
        << overIssued << 0 << false << memo << false << QString();
    QTest::newRow("receipt raised while the stock is below zero")
        << overIssued << 0 << false << receipt(A, G1, 11) << false << QString();
    // target 1 equals setup.size(), so edited is saved as a new document: 2 − 3 = −1.
    QTest::newRow("new receipt with a negative quantity")
        << (QList<Document> {receipt(A, G1, 2)}) << 1 << false << receipt(A, G1, -3) << false
        << shortText(G1, A, QStringLiteral("-1"));
}

// Enters setup through this workstation and changes one document through the other. It then checks
// either the refusal (Refused, the one expected message, unchanged rows) or the change as read
// back through this workstation.
void TestConcurrency::changeThatWouldGoNegative()
{
    QFETCH(QList<Document>, setup);
    QFETCH(int, target);
    QFETCH(bool, remove);
    QFETCH(Document, edited);
    QFETCH(bool, negative);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    auto b = otherWorkstation(tdb);
    QVERIFY(b);
    ScriptedMessenger mess;
    // Every question is answered Yes, so a declined question plays no part in the outcome.
    mess.setDefaultAnswer(Messenger::Yes);
    // This workstation enters the documents...
    DocumentStore mine;
    for (Document& d : setup)
        QCOMPARE(mine.save(d, negativeStock(true)), DocumentStore::Done);
    const QStringList before = documentRows(tdb.dataModule());
    mess.clear();
    // ...the other one changes one of them.
    DocumentStore theirs(b.get());
    DocumentStore::Result r;
    if (remove) {
        r = theirs.remove(setup[target].code, negativeStock(negative));
    } else {
        // An edit of a saved document takes its id and code. It also takes its line ids, paired by
        // position up to the shorter list, so the save refers to the stored document and its
        // lines.
        if (target < setup.size()) {
            const Document& was = setup[target];
            edited.id = was.id;
            edited.code = was.code;
            for (int i = 0; i < edited.lines.size() && i < was.lines.size(); ++i)
                edited.lines[i].id = was.lines[i].id;
        }
        r = theirs.save(edited, negativeStock(negative));
    }
    if (!message.isEmpty()) {
        QCOMPARE(r, DocumentStore::Refused);
        QCOMPARE(mess.texts(), QStringList {message});
        QCOMPARE(mess.lastKind(), 3);
        QCOMPARE(documentRows(tdb.dataModule()), before);
        return;
    }
    QCOMPARE(r, DocumentStore::Done);
    QCOMPARE(mess.count(), 0);
    if (remove) {
        QVERIFY(!mine.load(setup[target].code));
        return;
    }
    const std::optional<Document> back = mine.load(edited.code);
    QVERIFY(back);
    QCOMPARE(back->depot, edited.depot);
    QCOMPARE(back->mem, edited.mem);
    QCOMPARE(back->lines.size(), edited.lines.size());
    for (int i = 0; i < edited.lines.size(); ++i) {
        QCOMPARE(back->lines[i].goodCode, edited.lines[i].goodCode);
        QCOMPARE(back->lines[i].amount, edited.lines[i].amount);
    }
    KELMORA_CHECK_BALANCE(tdb.connection());
}

// Runs kelmora-cli processes at once against one database, three rounds each. First a delete races
// three issues of the same receipt's goods, then an audit races a delete.
void TestConcurrency::racingDeletesIssuesAndAudits()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY2(QFile::exists(raceCli()), "build kelmora-cli first");
    Connection& c = tdb.connection();
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values('G1','甲',2,3,0)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_code(F_Name,F_type) values('A','depot')")));
    QVERIFY(c.exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_operFlag) values('K1','K',1)")));
    const QString config = tdb.configPath();
    QFile json(QDir(tdb.dir()).filePath(QStringLiteral("issue.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    // An issue of 5 G1 from depot A to client K, posted by each racing issue command.
    json.write(R"({"kind":-2,"depot":"A","client":"K","lines":[{"goods":"G1","amount":5}]})");
    json.close();

    // Commands started together; on the server a lock on the document table holds
    // them until every one is waiting for it.
    auto race = [&](const QList<QStringList>& commands) {
        // On PostgreSQL a second connection holds an exclusive lock on DepotM in an open
        // transaction while the processes start. Elsewhere gate is null and the commands simply
        // start together.
        std::unique_ptr<Connection> gate = tdb.isPostgres() ? tdb.openAnother() : nullptr;
        if (gate) {
            gate->exec(QStringLiteral("BEGIN"));
            gate->exec(QStringLiteral("LOCK TABLE DepotM IN ACCESS EXCLUSIVE MODE"));
        }
        QList<QProcess*> procs;
        for (const QStringList& args : commands) {
            auto* p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KELMORA_TODAY"), QStringLiteral("2024-01-15"));
            p->setProcessEnvironment(env);
            p->start(raceCli(), QStringList {QStringLiteral("--config"), config} + args);
            procs << p;
        }
        if (gate) {
            QElapsedTimer t;
            t.start();
            // Polls pg_locks for at most 30 seconds, until as many lock requests on depotm are
            // waiting as there are commands. The name is lower case because PostgreSQL folds
            // unquoted identifiers. COMMIT then releases all the waiting commands together.
            while (t.elapsed() < 30000
                && tdb.dataModule().GetSqlInt(
                       QStringLiteral("select count(*) from pg_locks l join pg_class r on r.oid = l.relation "
                                      "where r.relname = 'depotm' and not l.granted"))
                    < commands.size())
                QThread::msleep(20);
            gate->exec(QStringLiteral("COMMIT"));
        }
        // Exit codes come back in the order the commands were given.
        QList<int> statuses;
        for (QProcess* p : procs) {
            p->waitForFinished(60000);
            statuses << p->exitCode();
            delete p;
        }
        return statuses;
    };
    auto stock = [&] { return StockLookup::GetStockAmount(QStringLiteral("A"), QStringLiteral("G1")); };
    ScriptedMessenger mess;
    for (int round = 0; round < 3; ++round) {
        // A receipt of 10 deleted while three issues of 5 want its goods.
        Document r = receipt(QStringLiteral("A"), QStringLiteral("G1"), 10);
        QCOMPARE(DocumentStore().save(r, negativeStock(false)), DocumentStore::Done);
        // The stock is read after this round's receipt is saved. Each round takes the receipt's 10
        // back out, whether by the delete or by two issues, so every round starts from the same
        // level.
        const double start = stock();
        const QString issueFile = json.fileName();
        const QList<int> st = race({{QStringLiteral("delete"), r.code}, {QStringLiteral("post"), issueFile},
            {QStringLiteral("post"), issueFile}, {QStringLiteral("post"), issueFile}});
        // st[0] is the delete; the rest are the three issues, and those with status 0 went
        // through.
        const int issued = int(st.mid(1).count(0));
        const bool deleted = st[0] == 0;
        for (int s : st)
            QVERIFY2(s == 0 || s == 2, qPrintable(QString::number(s)));
        // Either the receipt went and nothing was issued from it, or it stayed and
        // issued what it held; never both.
        QVERIFY2(deleted ? issued == 0 : issued == 2,
            qPrintable(QStringLiteral("deleted %1, issued %2").arg(deleted).arg(issued)));
        // If the receipt was deleted, its 10 leave again. If it was kept, each issue takes 5, and
        // with negative stock not allowed two issues use up the 10, for start − 10.
        QCOMPARE(stock(), start - (deleted ? 10 : 5 * issued));
        QVERIFY(stock() >= 0);
        QCOMPARE(tdb.dataModule().GetSqlInt(
                     QStringLiteral("select count(*) from DepotM where F_Code = :c"), {{QStringLiteral("c"), r.code}}),
            qint64(deleted ? 0 : 1));
    }
    // Clears all documents before the second race.
    QVERIFY(c.exec(QStringLiteral("delete from DepotD")));
    QVERIFY(c.exec(QStringLiteral("delete from DepotM")));

    for (int round = 0; round < 3; ++round) {
        // Audited and deleted at once: an audited document is never deleted.
        Document r = receipt(QStringLiteral("A"), QStringLiteral("G1"), 1);
        QCOMPARE(DocumentStore().save(r, negativeStock(false)), DocumentStore::Done);
        const QList<int> st = race({{QStringLiteral("audit"), r.code}, {QStringLiteral("delete"), r.code}});
        // Exactly one of the two commands succeeds; the other is refused with status 2.
        QCOMPARE(st.count(0), 1);
        QCOMPARE(st.count(2), 1);
        const qint64 left = tdb.dataModule().GetSqlInt(
            QStringLiteral("select count(*) from DepotM where F_Code = :c"), {{QStringLiteral("c"), r.code}});
        // st[0] is the audit. When it won, the document stays with its one line; when the delete
        // won, both header and line are gone.
        QCOMPARE(left, qint64(st[0] == 0 ? 1 : 0));
        QCOMPARE(tdb.dataModule().GetSqlInt(
                     QStringLiteral("select count(*) from DepotD where F_Code = :c"), {{QStringLiteral("c"), r.code}}),
            left);
    }
    KELMORA_CHECK_BALANCE(tdb.connection());
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
