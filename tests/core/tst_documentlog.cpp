// kelmora-test: pg
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "log/documentrestore.h"
#include "log/documentsnapshot.h"
#include "log/operationlog.h"
#include "support/balancecheck.h"
#include "support/docfixture.h"
#include "support/failtrigger.h"
#include "support/rowsnapshot.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Save options shared by every save and remove in these tests: quantities kept to 2 decimals, and
// negative stock refused unless asked for, which failedChangeWritesNoEntry relies on.
DocumentStore::SaveOptions dlOptions(bool negative = false)
{
    DocumentStore::SaveOptions o;
    o.operName = u8("系统管理员");
    o.negativeStock = negative;
    o.quantityDecimals = 2;
    return o;
}

// Stock balances as rows ordered by depot and goods, so two calls compare equal only when every
// balance row matches; used to show that a failed or restored change leaves stock as it was.
QStringList dlStock(DataModule& d)
{
    return rowsOf(d, u8("select F_Depot, F_GoodCode, F_Amount from StockBalance order by F_Depot, F_GoodCode"));
}

// Kind and object of every log entry in F_ID order, that is in the order they were written; tests
// compare it with an earlier copy or with the expected sequence of changes.
QStringList dlKinds(DataModule& d)
{
    return rowsOf(d, u8("select F_Kind, F_Object from t_operlog order by F_ID"));
}
} // namespace

class TestDocumentLog : public QObject
{
    Q_OBJECT

    Session m_admin = TestSession::admin();
    // A copy of the admin session with its own operator code, name and part R1; purchase grants R1
    // each document kind's action code, so this session may load, save, audit and remove
    // documents.
    Session m_clerk = [] {
        Session s = TestSession::admin();
        s.operCode = QStringLiteral("101");
        s.operName = QStringLiteral("张三");
        s.partCode = QStringLiteral("R1");
        return s;
    }();
    // Default options, shared by every context built in these tests.
    SysOptions m_options;
    // Builds a context holding the addresses of the data module, the session and m_options, so all
    // three must outlive any store made from it; the members and each test's local database do.
    ServiceContext ctx(TestDatabase& tdb, const Session& s)
    {
        return ServiceContext {&tdb.dataModule(), &s, &m_options};
    }

    // Goods G1 and G2, and a purchase of both into 主仓库, saved; its code in *code.
    bool purchase(TestDatabase& tdb, QString* code)
    {
        // The clerk's role holds every document window.
        if (!tdb.connection().exec(u8("insert into PartList (F_Code, F_Name, F_Flag) values ('R1', '业务', 0)")))
            return false;
        // One grant per document kind; any failed insert returns false so the caller's QVERIFY
        // stops the test.
        for (const DocumentKind& k : DocumentKinds::all())
            if (!tdb.connection().exec(u8("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', :a)"),
                    {{u8("a"), QString::number(k.actionCode)}}))
                return false;
        if (!tdb.connection().exec(u8("insert into t_goods(F_Code,F_Name,F_Flag) values('G1','甲',0);"))
            || !tdb.connection().exec(u8("insert into t_goods(F_Code,F_Name,F_Flag) values('G2','乙',0);")))
            return false;
        // The first line also fills one zf, one sz and one rq slot (a leap day) and the memo, so
        // comparing snapshots and restored lines covers more than goods and amount.
        DocumentLine a = DocFixture::line(u8("G1"), 5, 2.5);
        a.zf[0] = u8("红");
        a.sz[2] = 1.25;
        a.rq[1] = QDate(2024, 2, 29);
        a.mem = u8("第一行");
        // Kind 1 document into 主仓库 from 供应商 with lines for G1 and G2.
        Document doc = DocFixture::document(1, u8("主仓库"), u8("供应商"), {a, DocFixture::line(u8("G2"), 3, 4)});
        DocumentStore store(ctx(tdb, m_admin));
        // Saved as the administrator, so the document-new entry carries the admin operator code;
        // save fills doc.code, which is handed back.
        if (store.save(doc, dlOptions()) != DocumentStore::Done)
            return false;
        *code = doc.code;
        return true;
    }

private slots:
    void everyChangeLogged();
    void failedChangeWritesNoEntry();
    void unwritableEntryFailsTheChange();
    void restoreDeleted_data();
    void restoreDeleted();
};

// Five changes are made to one document, and each must leave exactly one log entry, in order,
// holding the state it replaced.
void TestDocumentLog::everyChangeLogged()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString code;
    QVERIFY(purchase(tdb, &code));
    // The clerk edits, audits and removes; only the unaudit is done as the administrator.
    DocumentStore store(ctx(tdb, m_clerk));
    Document doc;
    QCOMPARE(store.load(code, doc), DocumentStore::Done);
    // Text of the state before the edit, later expected as the edit entry's before state.
    const QString original = DocumentSnapshot::toText(doc);
    // The second line's amount goes from 3 to 7, so the deleted state can be told apart from the
    // original.
    doc.lines[1].amount = 7;
    QCOMPARE(store.save(doc, dlOptions()), DocumentStore::Done);
    QCOMPARE(store.audit(code, u8("张三")), DocumentStore::Done);
    DocumentStore admin(ctx(tdb, m_admin));
    QCOMPARE(admin.unaudit(code, u8("系统管理员")), DocumentStore::Done);
    QCOMPARE(store.remove(code, dlOptions()), DocumentStore::Done);
    // Each entry reads kind|object; the first comes from the save inside purchase.
    QCOMPARE(dlKinds(tdb.dataModule()),
        QStringList({u8("document-new|") + code, u8("document-edit|") + code, u8("document-audit|") + code,
            u8("document-unaudit|") + code, u8("document-delete|") + code}));
    QList<OperationLog::Entry> entries;
    // An empty filter lists all entries; with five written, index 0 is the delete, 3 the edit and
    // 4 the creation.
    QVERIFY(OperationLog::list(ctx(tdb, m_admin), {}, entries));
    QCOMPARE(entries.size(), 5);
    // Newest first: the delete keeps the state it removed, the edit the state it replaced.
    QCOMPARE(entries[0].operCode, u8("101"));
    QVERIFY(entries[0].summary.contains(code));
    Document deleted;
    // The delete entry's before state parses back to a document that still has the edited amount
    // 7.
    QVERIFY(DocumentSnapshot::fromText(entries[0].before, deleted));
    QCOMPARE(deleted.lines.size(), 2);
    QCOMPARE(deleted.lines[1].amount, 7.0);
    QCOMPARE(entries[3].kind, u8("document-edit"));
    QCOMPARE(entries[3].before, original);
    // A creation has no earlier state; it was written by the admin session, whose operator code is
    // 000.
    QVERIFY(entries[4].before.isEmpty());
    QCOMPARE(entries[4].operCode, u8("000"));
}

// A refused change must write no log entry.
void TestDocumentLog::failedChangeWritesNoEntry()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString code;
    QVERIFY(purchase(tdb, &code));
    const QStringList before = dlKinds(tdb.dataModule());
    // An issue of more than the stock, negative stock not allowed.
    Document issue = DocFixture::document(-2, u8("主仓库"), u8("客户"), {DocFixture::line(u8("G1"), 50)});
    DocumentStore store(ctx(tdb, m_admin));
    QCOMPARE(store.save(issue, dlOptions()), DocumentStore::Refused);
    QCOMPARE(dlKinds(tdb.dataModule()), before);
}

// When the log entry cannot be written, the change it records must fail and leave documents, audit
// flag and stock untouched.
void TestDocumentLog::unwritableEntryFailsTheChange()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString code;
    QVERIFY(purchase(tdb, &code));
    const QStringList docs
        = rowsOf(tdb.dataModule(), u8("select F_Code, F_GoodCode, F_Amount from DepotD order by F_ID"));
    const QStringList stock = dlStock(tdb.dataModule());
    QString error;
    // A trigger on t_operlog makes every INSERT fail with a message holding "injected failure";
    // the store's error text must pass that message on.
    QVERIFY2(FailTrigger::install(tdb.connection(), u8("t_operlog"), u8("INSERT"), &error), qPrintable(error));
    DocumentStore store(ctx(tdb, m_admin));
    Document more = DocFixture::document(1, u8("主仓库"), u8("供应商"), {DocFixture::line(u8("G1"), 1)});
    // A new save, a remove and an audit each fail because their log entry fails.
    QCOMPARE(store.save(more, dlOptions()), DocumentStore::Failed);
    QVERIFY2(store.errorString().contains(u8("injected failure")), qPrintable(store.errorString()));
    QCOMPARE(store.remove(code, dlOptions()), DocumentStore::Failed);
    QCOMPARE(store.audit(code, u8("系统管理员")), DocumentStore::Failed);
    QCOMPARE(rowsOf(tdb.dataModule(), u8("select F_Code, F_GoodCode, F_Amount from DepotD order by F_ID")), docs);
    // Only the purchase header exists, and its audit flag is still 0 or NULL, so the failed audit
    // was rolled back too.
    QCOMPARE(rowsOf(tdb.dataModule(), u8("select COALESCE(F_CheckFlag,0) from DepotM")), QStringList {u8("0")});
    QCOMPARE(dlStock(tdb.dataModule()), stock);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

// Columns: setUp is empty, SQL run as is, or one of the keywords take, damage and first; result is
// a ServiceResult as int; sameCode says whether the restored document keeps its old code; message
// is a text the restore's reply must contain.
void TestDocumentLog::restoreDeleted_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("asAdmin");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("sameCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("code free") << QString() << true << int(ServiceResult::Done) << true << QString();
    // Another document now holds the code, so the restore succeeds under a new code and says the
    // old one is in use.
    QTest::newRow("code taken") << u8("take") << true << int(ServiceResult::Done) << false << u8("已被使用");
    // With G2 gone the restore is refused, and the reply names the goods.
    QTest::newRow("goods gone") << u8("delete from t_goods where F_Code = 'G2'") << true << int(ServiceResult::Refused)
                                << false << u8("“G2”");
    QTest::newRow("damaged entry") << u8("damage") << true << int(ServiceResult::Refused) << false << u8("损坏");
    // The first entry is the creation logged by purchase, which no restore accepts.
    QTest::newRow("not a deletion") << u8("first") << true << int(ServiceResult::Refused) << false
                                    << DocumentRestore::notDeletionText();
    // The clerk may not restore; the reply names the administrator.
    QTest::newRow("not the administrator")
        << QString() << false << int(ServiceResult::Forbidden) << false << u8("系统管理员");
}

void TestDocumentLog::restoreDeleted()
{
    QFETCH(QString, setUp);
    QFETCH(bool, asAdmin);
    QFETCH(int, result);
    QFETCH(bool, sameCode);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString code;
    QVERIFY(purchase(tdb, &code));
    DocumentStore store(ctx(tdb, m_admin));
    Document original;
    QCOMPARE(store.load(code, original), DocumentStore::Done);
    const QStringList stockBefore = dlStock(tdb.dataModule());
    QCOMPARE(store.remove(code, dlOptions()), DocumentStore::Done);
    // After the remove, the newest entry is its document-delete entry; the setUp branches below
    // may pick another.
    qint64 entry = tdb.dataModule().GetSqlInt(u8("select max(F_ID) from t_operlog"));
    // Adds a later document-delete entry whose before state is cut-off JSON, and restores from
    // that one.
    if (setUp == QLatin1String("damage")) {
        // Changed by hand outside the program: the state no longer reads.
        QVERIFY(tdb.connection().exec(u8("insert into t_operlog (F_Time,F_Kind,F_Object,F_Before) values "
                                         "(CURRENT_TIMESTAMP,'document-delete',:code,'{\"code\":')"),
            {{u8("code"), code}}));
        entry = tdb.dataModule().GetSqlInt(u8("select max(F_ID) from t_operlog"));
    } else if (setUp == QLatin1String("first")) {
        // Oldest entry, the document-new written by purchase.
        entry = tdb.dataModule().GetSqlInt(u8("select min(F_ID) from t_operlog"));
    } else if (setUp == QLatin1String("take")) {
        // Saves a new purchase under the deleted code and checks save kept that code, so the
        // restore finds it taken.
        Document other = DocFixture::document(1, u8("主仓库"), u8("供应商"), {DocFixture::line(u8("G1"), 1)});
        other.code = code;
        QCOMPARE(store.save(other, dlOptions()), DocumentStore::Done);
        QCOMPARE(other.code, code);
    } else if (!setUp.isEmpty()) {
        QVERIFY(tdb.connection().exec(setUp));
    }
    DocumentRestore::Outcome outcome;
    QString text;
    // Run as the administrator or as the clerk, as the row asks.
    const ServiceResult r = DocumentRestore::restore(ctx(tdb, asAdmin ? m_admin : m_clerk), entry, &outcome, &text);
    QCOMPARE(int(r), result);
    if (!message.isEmpty())
        QVERIFY2(text.contains(message), qPrintable(text));
    KELMORA_CHECK_BALANCE(tdb.connection());
    // Any result other than Done must write no document-restore entry.
    if (r != ServiceResult::Done) {
        QCOMPARE(tdb.dataModule().GetSqlInt(u8("select count(*) from t_operlog where F_Kind = 'document-restore'")), 0);
        return;
    }
    QCOMPARE(outcome.oldCode, code);
    // The new code equals the old one only when it was still free.
    QCOMPARE(outcome.code == code, sameCode);
    Document restored;
    QCOMPARE(store.load(outcome.code, restored), DocumentStore::Done);
    // Restored documents come back unaudited.
    QVERIFY(!restored.checked);
    // Its lines exactly as they were.
    QCOMPARE(DocumentSnapshot::toJson(restored).value(u8("lines")).toArray(),
        DocumentSnapshot::toJson(original).value(u8("lines")).toArray());
    QCOMPARE(restored.makeDate, original.makeDate);
    QCOMPARE(restored.depot, original.depot);
    QCOMPARE(restored.client, original.client);
    // Stock is back to its pre-delete level only when no other purchase took the code; in the take
    // row that purchase added one more G1.
    if (sameCode)
        QCOMPARE(dlStock(tdb.dataModule()), stockBefore);
    // A successful restore logs exactly one entry of its own.
    QCOMPARE(tdb.dataModule().GetSqlInt(u8("select count(*) from t_operlog where F_Kind = 'document-restore'")), 1);
}

QTEST_GUILESS_MAIN(TestDocumentLog)
#include "tst_documentlog.moc"
