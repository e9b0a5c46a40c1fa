// kelmora-test: pg
// The operation log window: the entries a filter picks, a document's kept
// version beside the one stored now, and a deleted document brought back.
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "log/documentrestore.h"
#include "log/frmoperlog.h"
#include "log/operationlog.h"
#include "reports/tickdateedit.h"
#include "support/balancecheck.h"
#include "support/docfixture.h"
#include "support/rowsnapshot.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"
#include "support/uicontext.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {
// Save options shared by every save and remove in these tests: a fixed operator name, negative
// stock refused and two quantity decimals, so the administrator's and the clerk's saves differ
// only in the session they run under.
DocumentStore::SaveOptions olOptions()
{
    DocumentStore::SaveOptions o;
    o.operName = QStringLiteral("系统管理员");
    o.negativeStock = false;
    o.quantityDecimals = 2;
    return o;
}

// Returns the stock balance rows sorted by depot and goods code, so two snapshots compare as plain
// lists in a fixed order.
QStringList olStock(DataModule& d)
{
    // Every key of the balance: a restored line must key it as the deleted one did.
    return rowsOf(d,
        QStringLiteral("select F_Depot, F_GoodCode, F_GoodName, F_Type, F_Spec, F_Address, F_Unit, "
                       "F_Amount from StockBalance order by F_Depot, F_GoodCode"));
}

// Turns UTF-8 C strings into a QStringList, so the expected values in the data tables can be
// written as brace lists of literals.
QStringList ol(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// The column of every grid row.
QStringList olColumn(DataGrid* grid, const QString& field)
{
    QStringList out;
    // Reads the grid row by row, so the list keeps the grid's order, which is newest first in the
    // log list.
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, field).toString();
    return out;
}

// Makes the grid row of the first entry with this kind and object current.
bool olChoose(TFrmOperLog& w, const QString& kind, const QString& object)
{
    DataGrid* g = w.grid();
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, QStringLiteral("F_Kind")).toString() == OperationLog::captionOf(kind)
            && g->value(r, QStringLiteral("F_Object")).toString() == object) {
            g->setCurrentRow(r);
            // Succeeds only if the window followed the row change and its current entry has the
            // same kind; a row found but not picked up still gives false.
            return w.currentEntry() && w.currentEntry()->kind == kind;
        }
    // No matching row gives false, so a caller's QVERIFY fails rather than acting on whatever row
    // was current.
    return false;
}
} // namespace

// Each test function and each data row gets a fresh database from init, holding the same five log
// entries.
class TestUiOperLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Created anew in init and cleared at its end; the tests read its count and last message to
    // see what the window told the user.
    std::unique_ptr<ScriptedMessenger> m_messenger;
    QString m_kept; // a purchase that stays, edited once
    QString m_gone; // a purchase deleted
    // Stock balance taken after the clerk's edit and before the deletion; administratorRestores
    // compares against it to show a restore under the old code puts the balance back.
    QStringList m_stockBeforeDelete;

    // The clerk of role R1: the document windows, and the log's right when asked.
    static Session clerk()
    {
        Session s = TestSession::admin();
        s.operCode = QStringLiteral("101");
        s.operName = QStringLiteral("张三");
        s.partCode = QStringLiteral("R1");
        return s;
    }
    // Deletes R1's row for the log's right first, then inserts it only when granted, so repeated
    // calls never leave a duplicate; with granted false it returns true once the delete succeeds,
    // and any failing statement gives false.
    bool grantLog(bool granted)
    {
        Connection& c = m_db->connection();
        if (!c.exec(QStringLiteral("delete from PartLimit where F_PartCode = 'R1' and F_LmtCode = :a"),
                {{QStringLiteral("a"), QString::number(OperationLog::kLogAction)}}))
            return false;
        return !granted
            || c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', :a)"),
                {{QStringLiteral("a"), QString::number(OperationLog::kLogAction)}});
    }
    // Sets the process-wide session, then rebuilds the app context from the test database;
    // operatorWithoutRestore calls it before constructing the window it checks.
    void actAs(const Session& s)
    {
        Session::current() = s;
        buildAppContext(*m_db);
    }

private slots:
    void init();
    void cleanup();
    void listsWithFilters_data();
    void listsWithFilters();
    void versionBesideCurrent_data();
    void versionBesideCurrent();
    void damagedEntryCannotBeRestored();
    void administratorRestores_data();
    void administratorRestores();
    void operatorWithoutRestore_data();
    void operatorWithoutRestore();
};

void TestUiOperLog::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    m_messenger = std::make_unique<ScriptedMessenger>();
    // Options are reset to their defaults so no earlier test's options carry over.
    SysOptions::current() = SysOptions();
    actAs(TestSession::admin());
    Connection& c = m_db->connection();
    QVERIFY(c.exec(QStringLiteral("insert into PartList (F_Code, F_Name, F_Flag) values ('R1', '业务', 0)")));
    // R1 gets the action code of every document kind so the clerk can save documents; grantLog
    // later adds or removes only the log's right.
    for (const DocumentKind& k : DocumentKinds::all())
        QVERIFY(c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', :a)"),
            {{QStringLiteral("a"), QString::number(k.actionCode)}}));
    QVERIFY(c.exec(QStringLiteral("insert into OperList (F_Code, F_Name, F_PartCode, F_Flag) values ('101', '张三', "
                                  "'R1', 0)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag) values('G1','甲',0)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag) values('G2','乙',0)")));

    // The administrator buys twice; the clerk edits one purchase; the administrator
    // deletes the other after issuing part of it.
    DocumentStore admin(m_db->context());
    // Each line is goods code, amount and price: here G1 5 at 2 and G2 3 at 4; the deleted one
    // below has G1 7 at 2.5 and G2 2 at 3.
    Document kept = DocFixture::document(1, QStringLiteral("主仓库"), QStringLiteral("供应商"),
        {DocFixture::line(QStringLiteral("G1"), 5, 2), DocFixture::line(QStringLiteral("G2"), 3, 4)});
    QCOMPARE(admin.save(kept, olOptions()), DocumentStore::Done);
    Document gone = DocFixture::document(1, QStringLiteral("主仓库"), QStringLiteral("供应商"),
        {DocFixture::line(QStringLiteral("G1"), 7, 2.5), DocFixture::line(QStringLiteral("G2"), 2, 3)});
    // A memo on the first line lets the restore test check that line memos come back.
    gone.lines[0].mem = QStringLiteral("第一行");
    QCOMPARE(admin.save(gone, olOptions()), DocumentStore::Done);
    m_kept = kept.code;
    m_gone = gone.code;

    // A separate context for the clerk makes the edit and the goods entry be logged under operator
    // 101, which the "operator" filter row expects as goods then document-edit.
    const Session clerkSession = clerk();
    const ServiceContext clerkCtx {&m_db->dataModule(), &clerkSession, &SysOptions::current()};
    DocumentStore byClerk(clerkCtx);
    // G2 goes from 3 to 9, so versionBesideCurrent sees 5, 3 as the kept version and 5, 9 as the
    // current one.
    kept.lines[1].amount = 9;
    QCOMPARE(byClerk.save(kept, olOptions()), DocumentStore::Done);
    // An entry with kind "goods" and object G1, not tied to a document, gives the case whose
    // version grid stays empty; with two new documents, one edit and one deletion the log holds
    // five entries.
    QVERIFY(
        OperationLog::record(clerkCtx, QStringLiteral("goods"), QStringLiteral("G1"), QStringLiteral("修改货品 G1")));

    // The snapshot comes before the remove, and the check below proves the deletion changed the
    // balance, so equality after a restore means something.
    m_stockBeforeDelete = olStock(m_db->dataModule());
    QCOMPARE(admin.remove(m_gone, olOptions()), DocumentStore::Done);
    QVERIFY(olStock(m_db->dataModule()) != m_stockBeforeDelete);
    // Drops any messages from setup so each test counts only its own.
    m_messenger->clear();
}

// Releases the messenger and the database and clears the session, so the next init starts from
// nothing.
void TestUiOperLog::cleanup()
{
    m_messenger.reset();
    m_db.reset();
    Session::current() = Session();
}

void TestUiOperLog::listsWithFilters_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("toDays"); // the upper date from today; 99: not ticked
    QTest::addColumn<QStringList>("kinds"); // newest first
    // toDays 0 puts the upper date at today, so all five entries of init are listed, newest first.
    QTest::newRow("this month") << QString() << QString() << QString() << 0
                                << ol({"document-delete", "goods", "document-edit", "document-new", "document-new"});
    QTest::newRow("operator") << QStringLiteral("101") << QString() << QString() << 99
                              << ol({"goods", "document-edit"});
    QTest::newRow("kind") << QString() << QStringLiteral("document-new") << QString() << 99
                          << ol({"document-new", "document-new"});
    QTest::newRow("object") << QString() << QString() << QStringLiteral("G1") << 99 << ol({"goods"});
    // "000" is the operator the administrator's entries are logged under, as the expected deletion
    // shows; "gone" is replaced by the deleted document's code before querying.
    QTest::newRow("all three") << "000"
                               << "document-delete"
                               << "gone" << 99 << ol({"document-delete"});
    // The upper date is yesterday while every entry was made today, so nothing is listed.
    QTest::newRow("before today") << QString() << QString() << QString() << -1 << QStringList();
}

void TestUiOperLog::listsWithFilters()
{
    QFETCH(QString, oper);
    QFETCH(QString, kind);
    QFETCH(QString, object);
    QFETCH(int, toDays);
    QFETCH(QStringList, kinds);
    TFrmOperLog w;
    // The window opens on the month so far.
    QCOMPARE(w.grid()->rowCount(), 5);
    auto* cbbOperator = w.findChild<QComboBox*>(QStringLiteral("cbbOperator"));
    auto* cbbKind = w.findChild<QComboBox*>(QStringLiteral("cbbKind"));
    auto* edtObject = w.findChild<QLineEdit*>(QStringLiteral("edtObject"));
    auto* dtpFromDate = w.findChild<TickDateEdit*>(QStringLiteral("dtpFromDate"));
    auto* dtpToDate = w.findChild<TickDateEdit*>(QStringLiteral("dtpToDate"));
    QVERIFY(cbbOperator && cbbKind && edtObject && dtpFromDate && dtpToDate);
    // Every kind is offered by its caption.
    QCOMPARE(cbbKind->count(), OperationLog::kinds().size() + 1);
    QCOMPARE(cbbKind->itemText(cbbKind->findData(QStringLiteral("document-restore"))), QStringLiteral("恢复单据"));
    if (!oper.isEmpty()) {
        const int i = cbbOperator->findData(oper);
        // Index 0 is not an operator, so a match must lie above it.
        QVERIFY(i > 0);
        cbbOperator->setCurrentIndex(i);
    }
    if (!kind.isEmpty())
        cbbKind->setCurrentIndex(cbbKind->findData(kind));
    edtObject->setText(object == QLatin1String("gone") ? m_gone : object);
    // 99 unticks both dates so only the other filters apply; otherwise only the upper date moves
    // and the lower one keeps the window's default.
    if (toDays == 99) {
        dtpFromDate->setChecked(false);
        dtpToDate->setChecked(false);
    } else {
        dtpToDate->setDate(QDate::currentDate().addDays(toDays));
    }
    QVERIFY(w.tbQueryClick());
    QStringList captions;
    for (const QString& k : kinds)
        captions << OperationLog::captionOf(k);
    QCOMPARE(olColumn(w.grid(), QStringLiteral("F_Kind")), captions);
    // Each listed row must belong to the chosen operator, not just the kinds matching.
    if (!oper.isEmpty())
        for (const QString& o : olColumn(w.grid(), QStringLiteral("F_OperCode")))
            QCOMPARE(o, oper);
    QCOMPARE(m_messenger->count(), 0);
}

void TestUiOperLog::versionBesideCurrent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted") << QStringLiteral("document-delete") << true;
    QTest::newRow("edited") << QStringLiteral("document-edit") << false;
}

void TestUiOperLog::versionBesideCurrent()
{
    QFETCH(QString, kind);
    QFETCH(bool, deleted);
    TFrmOperLog w;
    // The deletion entry refers to the deleted purchase and the edit entry to the kept one.
    const QString code = deleted ? m_gone : m_kept;
    QVERIFY(olChoose(w, kind, code));
    auto* lblVersion = w.findChild<QLabel*>(QStringLiteral("lblVersion"));
    auto* lblCurrent = w.findChild<QLabel*>(QStringLiteral("lblCurrent"));
    auto* gridVersion = w.findChild<DataGrid*>(QStringLiteral("gridVersion"));
    auto* gridCurrent = w.findChild<DataGrid*>(QStringLiteral("gridCurrent"));
    QVERIFY(lblVersion && lblCurrent && gridVersion && gridCurrent);
    QVERIFY2(lblVersion->text().contains(code), qPrintable(lblVersion->text()));
    // The version as it was before the change.
    QCOMPARE(olColumn(gridVersion, QStringLiteral("F_GoodCode")), ol({"G1", "G2"}));
    // The deleted purchase had 7 and 2; the kept one had 5 and 3 before the clerk's edit.
    QCOMPARE(olColumn(gridVersion, QStringLiteral("F_Amount")), deleted ? ol({"7", "2"}) : ol({"5", "3"}));
    if (deleted) {
        QCOMPARE(gridVersion->value(0, QStringLiteral("F_Mem")).toString(), QStringLiteral("第一行"));
        QCOMPARE(lblCurrent->text(), TFrmOperLog::deletedText());
        QCOMPARE(gridCurrent->rowCount(), 0);
    } else {
        QVERIFY2(lblCurrent->text().contains(code), qPrintable(lblCurrent->text()));
        QCOMPARE(olColumn(gridCurrent, QStringLiteral("F_Amount")), ol({"5", "9"}));
    }
    auto* tbRestore = w.findChild<QToolButton*>(QStringLiteral("tbRestore"));
    // Restore is offered only for a deletion, whose document no longer exists.
    QCOMPARE(tbRestore->isEnabled(), deleted);
    // An entry without a document shows none.
    QVERIFY(olChoose(w, QStringLiteral("goods"), QStringLiteral("G1")));
    QCOMPARE(gridVersion->rowCount(), 0);
    QVERIFY(!tbRestore->isEnabled());
    QCOMPARE(m_messenger->count(), 0);
}

void TestUiOperLog::damagedEntryCannotBeRestored()
{
    // A deletion's kept state changed by hand outside the program (the guard
    // refuses updates, so a damaged row is one written so).
    QVERIFY(
        m_db->connection().exec(QStringLiteral("insert into t_operlog (F_Time,F_OperCode,F_Kind,F_Object,F_Before) "
                                               "values (CURRENT_TIMESTAMP,'000','document-delete',:code,'{\"code\":')"),
            {{QStringLiteral("code"), QStringLiteral("XX-DAMAGED")}}));
    // The damaged row was inserted just now, so the window's initial list includes it beside
    // init's entries.
    TFrmOperLog w;
    QVERIFY(olChoose(w, QStringLiteral("document-delete"), QStringLiteral("XX-DAMAGED")));
    auto* lblVersion = w.findChild<QLabel*>(QStringLiteral("lblVersion"));
    QVERIFY2(lblVersion->text().contains(QStringLiteral("损坏")), qPrintable(lblVersion->text()));
    QCOMPARE(w.findChild<DataGrid*>(QStringLiteral("gridVersion"))->rowCount(), 0);
    QVERIFY(!w.findChild<QToolButton*>(QStringLiteral("tbRestore"))->isEnabled());
    // Calling the handler directly is refused too, and no DepotM row appears under the entry's
    // code.
    QVERIFY(!w.tbRestoreClick());
    QCOMPARE(
        m_db->dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM where F_Code = 'XX-DAMAGED'")), 0);
}

void TestUiOperLog::administratorRestores_data()
{
    QTest::addColumn<bool>("codeTaken");
    QTest::newRow("old code free") << false;
    QTest::newRow("old code taken") << true;
}

void TestUiOperLog::administratorRestores()
{
    QFETCH(bool, codeTaken);
    DocumentStore admin(m_db->context());
    // Another purchase saved under the deleted code forces the restore to choose a new one.
    if (codeTaken) {
        Document other = DocFixture::document(
            1, QStringLiteral("主仓库"), QStringLiteral("供应商"), {DocFixture::line(QStringLiteral("G1"), 1)});
        other.code = m_gone;
        QCOMPARE(admin.save(other, olOptions()), DocumentStore::Done);
        // Confirms the save kept the requested code, so the old code is really taken.
        QCOMPARE(other.code, m_gone);
    }
    TFrmOperLog w;
    auto* tbRestore = w.findChild<QToolButton*>(QStringLiteral("tbRestore"));
    QVERIFY(!tbRestore->isHidden());
    QVERIFY(olChoose(w, QStringLiteral("document-delete"), m_gone));
    QVERIFY(tbRestore->isEnabled());
    tbRestore->click();
    QCOMPARE(m_messenger->count(), 1);
    QCOMPARE(m_messenger->lastKind(), int(Messenger::Information));
    // The code it was saved under, and whether it is the old one.
    const QString restored = m_db->dataModule().GetSqlStr(
        QStringLiteral("select F_Object from t_operlog where F_Kind = 'document-restore'"));
    // The code logged for the restoration equals the old one exactly when the old one was free.
    QCOMPARE(restored == m_gone, !codeTaken);
    QCOMPARE(m_messenger->lastText(),
        codeTaken ? DocumentRestore::newCodeText(m_gone, restored) : TFrmOperLog::restoredText(m_gone));
    Document doc;
    QCOMPARE(admin.load(restored, doc), DocumentStore::Done);
    QVERIFY(!doc.checked);
    QCOMPARE(doc.lines.size(), 2);
    QCOMPARE(doc.lines[0].amount, 7.0);
    QCOMPARE(doc.lines[0].price, 2.5);
    QCOMPARE(doc.lines[0].mem, QStringLiteral("第一行"));
    // Only checked when the old code was free: in the other case the extra purchase of one G1 also
    // changes the balance.
    if (!codeTaken)
        QCOMPARE(olStock(m_db->dataModule()), m_stockBeforeDelete);
    KELMORA_CHECK_BALANCE(m_db->connection());
    // The list shows the restoration, and the current document beside the deletion.
    QCOMPARE(w.grid()->value(0, QStringLiteral("F_Kind")).toString(),
        OperationLog::captionOf(QStringLiteral("document-restore")));
    // After the restore the list shows the new entry first, yet the current entry stays the
    // deletion that was restored.
    QCOMPARE(w.currentEntry()->kind, QStringLiteral("document-delete"));
    if (!codeTaken)
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblCurrent"))->text().contains(m_gone));
}

void TestUiOperLog::operatorWithoutRestore_data()
{
    QTest::addColumn<bool>("logRight");
    QTest::newRow("with the log's right") << true;
    QTest::newRow("without it") << false;
}

void TestUiOperLog::operatorWithoutRestore()
{
    QFETCH(bool, logRight);
    // The right is set before actAs so the rebuilt context reads the grant as it now stands.
    QVERIFY(grantLog(logRight));
    actAs(clerk());
    TFrmOperLog w;
    w.show();
    auto* tbRestore = w.findChild<QToolButton*>(QStringLiteral("tbRestore"));
    // The restore button stays hidden for the clerk whether or not the log's right is granted.
    QVERIFY(!tbRestore->isVisible());
    if (!logRight) {
        // The refusal is told, and nothing of the log is shown.
        QCOMPARE(m_messenger->count(), 1);
        QCOMPARE(w.grid()->rowCount(), 0);
        return;
    }
    // With the right, the clerk sees all five entries, not only the two of operator 101.
    QCOMPARE(w.grid()->rowCount(), 5);
    QVERIFY(olChoose(w, QStringLiteral("document-delete"), m_gone));
    // Even a direct call cannot restore for the clerk: it returns false, shows no message and
    // writes no document.
    QVERIFY(!w.tbRestoreClick());
    QCOMPARE(m_db->dataModule().GetSqlInt(
                 QStringLiteral("select count(*) from DepotM where F_Code = :c"), {{QStringLiteral("c"), m_gone}}),
        0);
    QCOMPARE(m_messenger->count(), 0);
}

QTEST_MAIN(TestUiOperLog)
#include "tst_ui_operlog.moc"
