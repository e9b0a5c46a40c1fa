// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "support/balancecheck.h"
#include "support/docfixture.h"
#include "support/failtrigger.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QtTest>

namespace {
// Opening stock with price and total 0, since only quantities matter to these checks.
void openingStock(Connection& c, const QString& goods, const QString& depot, double amount)
{
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                  "values(:d,:g,:a,0,0)"),
        {{QStringLiteral("d"), depot}, {QStringLiteral("g"), goods}, {QStringLiteral("a"), amount}}));
}

Document storeDoc(int kind, const QString& depot, const QString& client, const QList<DocumentLine>& lines)
{
    return DocFixture::document(kind, depot, client, lines, QStringLiteral("系统管理员"));
}

qint64 countRows(TestDatabase& tdb, const QString& table)
{
    return tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from ") + table);
}

// Current stock of a good in a depot, used to see what a save or delete posted.
double stockNow(const QString& depot, const QString& goods)
{
    return StockLookup::GetStockAmount(depot, goods);
}
} // namespace

class TestDocStore : public DocTestCase
{
    Q_OBJECT
private slots:
    void shortfall_data();
    void shortfall();
    void linesOfOneGoodCountTogether();
    void checkDepotPerKind_data();
    void checkDepotPerKind();
    void headerChecks_data();
    void headerChecks();
    void saveNewWritesHeaderAndLines();
    void editLeavesItselfOutAndRewritesLines();
    void failingLineWriteLeavesNothing();
    void deleteAuditUnaudit();
    void assemblyWritesProductLine();
    void valuesOutOfRangeRefused_data();
    void valuesOutOfRangeRefused();
    void largestQuantityKeepsSmallFiguresExact();
    void deleteFailureNamesTheReason();
};

void TestDocStore::shortfall_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("amount"); // issue quantity, or the stocktaking difference
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("negative");
    // answer is the reply scripted for the shortfall question, with 0 meaning none is set.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // The refusal text ends the operation, while the question asks whether to continue.
    // negativeStock decides which of the two is shown.
    const QString refuse
        = QStringLiteral("货品 \"G1\" 在仓库 \"甲仓\" 中已经不足，操作会造成库存为 \"%1\"，当前操作不能继续！");
    const QString ask
        = QStringLiteral("货品 \"G1\" 在仓库 \"甲仓\" 中已经不足，操作会造成库存为 \"%1\"，当前操作继续吗？");
    // A sale of 5 against 3 in stock would leave 3 - 5 = -2.
    QTest::newRow("refused") << -2 << 3.0 << 5.0 << 2 << false << 0 << int(DocumentStore::Refused)
                             << refuse.arg(QStringLiteral("-2"));
    QTest::newRow("asked, yes") << -2 << 3.0 << 5.0 << 2 << true << 1 << int(DocumentStore::Done)
                                << ask.arg(QStringLiteral("-2"));
    // Answer 2 declines the question, so nothing is written.
    QTest::newRow("asked, no") << -2 << 3.0 << 5.0 << 2 << true << 2 << int(DocumentStore::Declined)
                               << ask.arg(QStringLiteral("-2"));
    // Leaving exactly 0 is not a shortfall.
    QTest::newRow("exactly enough") << -1 << 3.0 << 3.0 << 2 << false << 0 << int(DocumentStore::Done) << QString();
    // 3 - 3.456 = -0.456, shown with the 2 quantity decimals as -0.46.
    QTest::newRow("Z in the quantity format")
        << -3 << 3.0 << 3.456 << 2 << false << 0 << int(DocumentStore::Refused) << refuse.arg(QStringLiteral("-0.46"));
    // 3 - 4.5 = -1.5, shown with no decimals as -2.
    QTest::newRow("Z with no decimals") << -5 << 3.0 << 4.5 << 0 << false << 0 << int(DocumentStore::Refused)
                                        << refuse.arg(QStringLiteral("-2"));
    // Stock of 2.999 is rounded to 3.00 before the comparison, so issuing 3 is allowed and leaves
    // nothing to report.
    QTest::newRow("stock rounded first") << -2 << 2.999 << 3.0 << 2 << false << 0 << int(DocumentStore::Done)
                                         << QString();
    // For stocktaking, amount is the difference between counted and book stock. A count of 0
    // against 4 leaves exactly 0.
    QTest::newRow("stocktaking: counted 0, book 4")
        << 11 << 4.0 << -4.0 << 2 << false << 0 << int(DocumentStore::Done) << QString();
    QTest::newRow("stocktaking: counted 8, book 10")
        << 11 << 10.0 << -2.0 << 2 << false << 0 << int(DocumentStore::Done) << QString();
    // 1 + (-3) = -2, below zero, so the count is refused.
    QTest::newRow("stocktaking below zero")
        << 11 << 1.0 << -3.0 << 2 << false << 0 << int(DocumentStore::Refused) << refuse.arg(QStringLiteral("-2"));
    // A receipt of 5 into an empty depot is not checked at all.
    QTest::newRow("receipts are not checked")
        << 1 << 0.0 << 5.0 << 2 << false << 0 << int(DocumentStore::Done) << QString();
}

void TestDocStore::shortfall()
{
    QFETCH(int, kind);
    QFETCH(double, stock);
    QFETCH(double, amount);
    QFETCH(int, decimals);
    QFETCH(bool, negative);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    openingStock(tdb.connection(), QStringLiteral("G1"), QStringLiteral("甲仓"), stock);
    SysOptions::current().iAmount = decimals;
    SysOptions::current().negativeStock = negative;
    ScriptedMessenger mess;
    if (answer)
        mess.setNextAnswer(answer);
    Document doc = storeDoc(
        kind, QStringLiteral("甲仓"), QStringLiteral("某客户"), {DocFixture::line(QStringLiteral("G1"), amount)});
    DocumentStore store;
    QCOMPARE(int(store.save(doc, {})), result);
    if (message.isEmpty()) {
        QCOMPARE(mess.count(), 0);
    } else {
        QCOMPARE(mess.count(), 1);
        QCOMPARE(mess.lastText(), message);
        // The question comes as message kind 1 and the refusal as kind 3.
        QCOMPARE(mess.lastKind(), negative ? 1 : 3);
    }
    const bool saved = result == DocumentStore::Done;
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), saved ? 1 : 0);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), saved ? 1 : 0);
    // Kinds 1 and 11 add their amount to stock and the others here subtract. The stocktaking
    // amount already carries its sign.
    const int sign = kind == 11 || kind == 1 ? 1 : -1;
    QCOMPARE(stockNow(QStringLiteral("甲仓"), QStringLiteral("G1")), saved ? stock + sign * amount : stock);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestDocStore::linesOfOneGoodCountTogether()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    openingStock(tdb.connection(), QStringLiteral("G1"), QStringLiteral("A"), 5);
    ScriptedMessenger mess;
    // Two G1 lines of 3 are checked together against the 5 in stock, giving 5 - 6 = -1, although
    // each line alone would fit. The G2 line of 0 causes nothing.
    Document doc = storeDoc(-2, QStringLiteral("A"), QStringLiteral("K"),
        {DocFixture::line(QStringLiteral("G1"), 3), DocFixture::line(QStringLiteral("G2"), 0),
            DocFixture::line(QStringLiteral("G1"), 3)});
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Refused);
    QCOMPARE(mess.lastText(),
        QStringLiteral("货品 \"G1\" 在仓库 \"A\" 中已经不足，操作会造成库存为 \"-1\"，当前操作不能继续！"));
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), 0);
}

void TestDocStore::checkDepotPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shortDepot"); // the depot that lacks stock, named in the message
    // Each case gets A as depot and B as client. The named depot is the one whose stock falls
    // short for that kind.
    QTest::newRow("transfer: sending depot") << 10 << QStringLiteral("B");
    QTest::newRow("assembly: components depot") << 12 << QStringLiteral("B");
    QTest::newRow("dismantling: product depot") << 13 << QStringLiteral("A");
}

void TestDocStore::checkDepotPerKind()
{
    QFETCH(int, kind);
    QFETCH(QString, shortDepot);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // 5 of everything in the other depot, 1 in the one that is tested
    for (const QString& g : {QStringLiteral("G1"), QStringLiteral("PR")}) {
        openingStock(
            tdb.connection(), g, shortDepot == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"), 5);
        // Issuing 2 against the 1 here gives the -1 that the message quotes.
        openingStock(tdb.connection(), g, shortDepot, 1);
    }
    ScriptedMessenger mess;
    Document doc
        = storeDoc(kind, QStringLiteral("A"), QStringLiteral("B"), {DocFixture::line(QStringLiteral("G1"), 2)});
    // Assembly and dismantling also carry a product line of 2 PR, checked alongside the
    // components.
    if (kind == 12 || kind == 13)
        doc.product = DocFixture::line(QStringLiteral("PR"), 2);
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Refused);
    // Dismantling takes the product out of depot A, so PR is the short good. The other kinds fall
    // short on G1.
    const QString goods = kind == 13 ? QStringLiteral("PR") : QStringLiteral("G1");
    QCOMPARE(mess.lastText(),
        QStringLiteral("货品 \"%1\" 在仓库 \"%2\" 中已经不足，操作会造成库存为 \"-1\"，当前操作不能继续！")
            .arg(goods, shortDepot));
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), 0);
}

void TestDocStore::headerChecks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("message");
    // A depot of one blank counts as empty after trimming.
    QTest::newRow("sales without depot") << -2 << QStringLiteral(" ") << QStringLiteral("K")
                                         << QStringLiteral("销售仓库不能为空！");
    QTest::newRow("sales without client")
        << -2 << QStringLiteral("A") << QString() << QStringLiteral("销售客户不能为空！");
    // Production accepts an empty counterpart, while requisition requires one.
    QTest::newRow("production without department") << 3 << QStringLiteral("A") << QString() << QString();
    QTest::newRow("requisition without department")
        << -3 << QStringLiteral("A") << QString() << QStringLiteral("领用部门不能为空！");
    QTest::newRow("transfer to itself") << 10 << QStringLiteral("A") << QStringLiteral("A")
                                        << QStringLiteral("调出仓库跟调入仓库相同，请检查！");
    QTest::newRow("stocktaking needs no counterpart") << 11 << QStringLiteral("A") << QString() << QString();
}

void TestDocStore::headerChecks()
{
    QFETCH(int, kind);
    QFETCH(QString, depot);
    QFETCH(QString, client);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger mess;
    // With no lines only the header checks decide, and a document without lines still saves.
    Document doc = storeDoc(kind, depot, client, {});
    const auto r = DocumentStore().save(doc, {});
    if (message.isEmpty()) {
        QCOMPARE(r, DocumentStore::Done);
        QCOMPARE(mess.count(), 0);
    } else {
        QCOMPARE(r, DocumentStore::Invalid);
        QCOMPARE(mess.lastText(), message);
        QCOMPARE(mess.lastKind(), 0);
        QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), 0);
    }
}

void TestDocStore::saveNewWritesHeaderAndLines()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger mess;
    DocumentLine filled = DocFixture::line(QStringLiteral("G2"), 4, 2.5);
    filled.sz[1] = 3.5;
    filled.rq[0] = QDate(2024, 2, 1);
    filled.zf[4] = QStringLiteral("备注五");
    Document doc = storeDoc(1, QStringLiteral(" A "), QStringLiteral("供应商"),
        {DocumentLine(), filled, DocFixture::line(QStringLiteral("G3"), 1, 7)});
    doc.makeDate = QDate(2024, 1, 10);
    doc.oldCode = QStringLiteral(" X-1 ");
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Done);
    // The code is numbered from the clock's day, not from makeDate.
    QCOMPARE(doc.code, QStringLiteral("CGD20240115001"));
    QCOMPARE(doc.lines.size(), 2); // the empty line is gone
    QVERIFY(doc.id > 0);
    // Ids are assigned in line order.
    QVERIFY(doc.lines[0].id > 0 && doc.lines[1].id > doc.lines[0].id);

    const std::optional<Document> back = DocumentStore().load(doc.code);
    QVERIFY(back);
    QCOMPARE(back->kind, 1);
    QCOMPARE(back->depot, QStringLiteral("A"));
    QCOMPARE(back->oldCode, QStringLiteral("X-1"));
    QCOMPARE(back->makeDate, QDate(2024, 1, 10));
    QCOMPARE(back->date, QDate(2024, 1, 15));
    // The amount is 4 + 1 = 5 and the total is 4 * 2.5 + 1 * 7 = 17.
    QCOMPARE(back->amount, 5.0);
    QCOMPARE(back->totalPrice, 17.0);
    QCOMPARE(back->checked, false);
    QCOMPARE(back->lines.size(), 2);
    QCOMPARE(back->lines[0].code, doc.code);
    QCOMPARE(back->lines[0].goodCode, QStringLiteral("G2"));
    QCOMPARE(back->lines[0].sz[1], std::optional<double>(3.5));
    // An unset sz slot loads back as an empty optional, not as 0.
    QVERIFY(!back->lines[0].sz[0]);
    QCOMPARE(back->lines[0].rq[0], QDate(2024, 2, 1));
    QCOMPARE(back->lines[0].zf[4], QStringLiteral("备注五"));
    // Receipt headers get F_OperFlag 1.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select F_OperFlag from DepotM")), 1);
    // Ordinary lines keep F_flag null, unlike the assembly product line stored with flag 1.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotD where F_flag is null")), 2);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestDocStore::editLeavesItselfOutAndRewritesLines()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    openingStock(tdb.connection(), QStringLiteral("G1"), QStringLiteral("A"), 5);
    ScriptedMessenger mess;
    Document doc = storeDoc(-2, QStringLiteral("A"), QStringLiteral("K"),
        {DocFixture::line(QStringLiteral("G1"), 4), DocFixture::line(QStringLiteral("G2"), 0)});
    DocumentStore store;
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    // 5 - 4 = 1 after the first save.
    QCOMPARE(stockNow(QStringLiteral("A"), QStringLiteral("G1")), 1.0);
    const qint64 firstId = doc.lines[0].id;
    // Raise the quantity to 5: its own 4 are left out, so 5 are available.
    doc.lines[0].amount = 5;
    doc.lines.removeAt(1);
    // The edit drops the G2 line and adds G3 while G1 stays in place.
    doc.lines.append(DocFixture::line(QStringLiteral("G3"), 0));
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    QCOMPARE(mess.count(), 0);
    // 5 - 5 = 0: the old 4 are returned before the new 5 are checked and posted.
    QCOMPARE(stockNow(QStringLiteral("A"), QStringLiteral("G1")), 0.0);
    const std::optional<Document> back = store.load(doc.code);
    QCOMPARE(back->lines.size(), 2);
    // The kept line keeps its id, so it is updated rather than reinserted.
    QCOMPARE(back->lines[0].id, firstId);
    QCOMPARE(back->lines[1].goodCode, QStringLiteral("G3"));
    QCOMPARE(back->amount, 5.0);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), 1);
    // Six is one too many.
    doc.lines[0].amount = 6;
    QCOMPARE(store.save(doc, {}), DocumentStore::Refused);
    // The refused edit leaves the earlier posting in place.
    QCOMPARE(stockNow(QStringLiteral("A"), QStringLiteral("G1")), 0.0);
    // Audited meanwhile: the edit is refused.
    QCOMPARE(store.audit(doc.code, QStringLiteral("审核人")), DocumentStore::Done);
    doc.lines[0].amount = 1;
    // Save of an audited document returns Audited and shows the no-edit text.
    QCOMPARE(store.save(doc, {}), DocumentStore::Audited);
    QCOMPARE(mess.lastText(), QStringLiteral("此单据已经审核，不能再修改！"));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestDocStore::failingLineWriteLeavesNothing()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // Trigger syntax differs between the backends, but both reject goods BAD with the text "line
    // refused" on insert.
    if (tdb.isPostgres()) {
        QVERIFY2(c.exec(QStringLiteral("CREATE FUNCTION refuse_bad_line() RETURNS trigger AS $$ BEGIN IF "
                                       "NEW.F_GoodCode = 'BAD' THEN RAISE EXCEPTION 'line refused'; END IF; RETURN "
                                       "NEW; END $$ LANGUAGE plpgsql")),
            qPrintable(c.errorString()));
        QVERIFY2(c.exec(QStringLiteral("CREATE TRIGGER refuse_bad_line BEFORE INSERT OR UPDATE ON DepotD FOR EACH ROW "
                                       "EXECUTE FUNCTION refuse_bad_line()")),
            qPrintable(c.errorString()));
    } else {
        QVERIFY2(c.exec(QStringLiteral("CREATE TRIGGER refuse_bad_line BEFORE INSERT ON DepotD WHEN NEW.F_GoodCode = "
                                       "'BAD' BEGIN SELECT RAISE(ABORT, 'line refused'); END")),
            qPrintable(c.errorString()));
    }
    ScriptedMessenger mess;
    Document doc = storeDoc(1, QStringLiteral("A"), QStringLiteral("S"),
        {DocFixture::line(QStringLiteral("G1"), 1), DocFixture::line(QStringLiteral("BAD"), 1)});
    DocumentStore store;
    // The header and the G1 line come before BAD, and the counts below show none of them kept.
    QCOMPARE(store.save(doc, {}), DocumentStore::Failed);
    // The fixed text, and under it what the database said.
    const QStringList said = mess.lastText().split(QLatin1Char('\n'));
    QCOMPARE(said.value(0), QStringLiteral("保存失败，请检测数据库连接！"));
    QVERIFY2(said.value(1).contains(QStringLiteral("line refused")), qPrintable(mess.lastText()));
    // Kind 3, the same as for refusals.
    QCOMPARE(mess.lastKind(), 3);
    QVERIFY(store.errorString().contains(QStringLiteral("line refused")));
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), 0);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), 0);
    QCOMPARE(doc.id, 0); // the caller's document is untouched
    // The connection is usable again afterwards.
    doc.lines.removeLast();
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), 1);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestDocStore::deleteAuditUnaudit()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger mess;
    DocumentStore store;
    Document doc = storeDoc(1, QStringLiteral("A"), QStringLiteral("S"),
        {DocFixture::line(QStringLiteral("G1"), 1), DocFixture::line(QStringLiteral("G2"), 1)});
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    QCOMPARE(store.unaudit(doc.code, QStringLiteral("管理员")), DocumentStore::Done); // need not be audited
    // Unaudit records the given name in F_Auditer even on a document that was never audited.
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Auditer from DepotM")), QStringLiteral("管理员"));
    QCOMPARE(store.audit(doc.code, QStringLiteral("张三")), DocumentStore::Done);
    QCOMPARE(store.load(doc.code)->checked, true);
    // A second audit is reported with kind 2 and changes nothing.
    QCOMPARE(store.audit(doc.code, QStringLiteral("张三")), DocumentStore::Audited);
    QCOMPARE(mess.lastText(), QStringLiteral("此单据已经审核！"));
    QCOMPARE(mess.lastKind(), 2);
    // Delete is refused while the document is audited, and both lines remain.
    QCOMPARE(store.remove(doc.code), DocumentStore::Audited);
    QCOMPARE(mess.lastText(), QStringLiteral("此单据已经审核，不能再修改！"));
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), 2);
    QCOMPARE(store.unaudit(doc.code, QStringLiteral("管理员")), DocumentStore::Done);
    QCOMPARE(store.load(doc.code)->checked, false);
    QCOMPARE(store.remove(doc.code), DocumentStore::Done);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), 0);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), 0);
    // After the delete the code is unknown, and so is an invented code for audit.
    QCOMPARE(store.remove(doc.code), DocumentStore::NotFound);
    QCOMPARE(store.audit(QStringLiteral("NOPE"), QStringLiteral("x")), DocumentStore::NotFound);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestDocStore::assemblyWritesProductLine()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Components come out of the client depot and the product goes into the header depot: 10 - 6 =
    // 4 G1 and 0 + 2 = 2 PR.
    openingStock(tdb.connection(), QStringLiteral("G1"), QStringLiteral("物料库"), 10);
    ScriptedMessenger mess;
    DocumentStore store;
    Document doc = storeDoc(
        12, QStringLiteral("成品库"), QStringLiteral("物料库"), {DocFixture::line(QStringLiteral("G1"), 6, 2)});
    // empName is set on purpose. The load below shows it is not stored for this kind.
    doc.empName = QStringLiteral("不写");
    DocumentLine product = DocFixture::line(QStringLiteral("PR"), 2, 9);
    doc.product = product;
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    QCOMPARE(doc.code, QStringLiteral("ZZD20240115001"));
    QCOMPARE(stockNow(QStringLiteral("物料库"), QStringLiteral("G1")), 4.0);
    QCOMPARE(stockNow(QStringLiteral("成品库"), QStringLiteral("PR")), 2.0);
    std::optional<Document> back = store.load(doc.code);
    QVERIFY(back->product);
    QCOMPARE(back->product->amount, 2.0);
    // The product is stored as a separate line with flag 1, not among the component lines.
    QCOMPARE(back->product->flag, 1);
    QCOMPARE(back->lines.size(), 1);
    QCOMPARE(back->totalPrice, 12.0); // the components' total
    QCOMPARE(back->empName, QString());
    // The assembly header gets F_OperFlag -1.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select F_OperFlag from DepotM")), -1);
    // Editing updates the one product line.
    back->product->amount = 3;
    QCOMPARE(store.save(*back, {}), DocumentStore::Done);
    QCOMPARE(stockNow(QStringLiteral("成品库"), QStringLiteral("PR")), 3.0);
    // Still two rows: the one component and the one product, updated in place.
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), 2);
    // Audit moves it to the list of the day it is audited on.
    Clock::setFixedDate(QDate(2024, 1, 20));
    QCOMPARE(store.audit(doc.code, QStringLiteral("张三")), DocumentStore::Done);
    QCOMPARE(store.load(doc.code)->date, QDate(2024, 1, 20));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestDocStore::valuesOutOfRangeRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message"); // empty: saved
    // Quantities must stay below 1e12 and money below 1e15 in absolute value.
    const QString quantity = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000！");
    const QString money = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000,000！");
    QTest::newRow("quantity 1e17") << QStringLiteral("1e17") << QStringLiteral("第1行：数量") + quantity;
    // The quantity 1e308 already exceeds the limit and is reported before its infinite money value
    // of 1e308 * 10.
    QTest::newRow("1e308 at a price") << QStringLiteral("1e308") << QStringLiteral("第1行：数量") + quantity;
    // NaN gets its own message rather than the range text.
    QTest::newRow("quantity not a number") << QStringLiteral("nan") << QStringLiteral("第1行：数量不是有效的数字！");
    // A price of exactly 1e15 is refused, so the bound is exclusive.
    QTest::newRow("price 1e15") << QStringLiteral("price") << QStringLiteral("第1行：单价") + money;
    // Quantity 1e11 and price 1e5 are each in range, but their product 1e16 is not.
    QTest::newRow("quantity times price") << QStringLiteral("product") << QStringLiteral("第1行：金额") + money;
    QTest::newRow("a later line") << QStringLiteral("second") << QStringLiteral("第3行：数量") + quantity;
    // Each line is 6e5 * 1e9 = 6e14, under the bound, but together they make 1.2e15.
    QTest::newRow("document total") << QStringLiteral("total") << QStringLiteral("单据合计金额") + money;
    QTest::newRow("NUL in a goods name") << QStringLiteral("nul")
                                         << QStringLiteral("第1行：货品名称含有不允许的控制字符（U+0000）！");
    QTest::newRow("tab in the original code")
        << QStringLiteral("oldCode") << QStringLiteral("原始单号含有不允许的控制字符（U+0009）！");
    // 256 characters is one over the limit.
    QTest::newRow("supplier too long") << QStringLiteral("client") << QStringLiteral("供应商太长，最多255个字符！");
    // Line breaks and tabs are allowed in the memo and must load back unchanged.
    QTest::newRow("line breaks in the memo") << QStringLiteral("memo") << QString();
    // 999999999999 is the largest whole quantity below 1e12, and it saves.
    QTest::newRow("largest quantity") << QStringLiteral("largest") << QString();
}

void TestDocStore::valuesOutOfRangeRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger mess;
    Document doc = storeDoc(1, QStringLiteral("A"), QStringLiteral("S"), {DocFixture::line(QStringLiteral("G1"), 5)});
    DocumentLine& l = doc.lines[0];
    // Keeps total and cost at quantity times price, so only the value a case targets is out of
    // range.
    auto quantity = [&](double q) {
        l.amount = q;
        l.totalPrice = l.cbPrice = l.amount * l.price;
    };
    if (what == QLatin1String("1e17"))
        quantity(1e17);
    else if (what == QLatin1String("1e308")) {
        l.price = 10;
        quantity(1e308); // infinity as an amount
    } else if (what == QLatin1String("nan"))
        quantity(qQNaN());
    else if (what == QLatin1String("price")) {
        l.price = 1e15;
        quantity(1);
    } else if (what == QLatin1String("product")) {
        l.price = 1e5;
        quantity(1e11);
    } else if (what == QLatin1String("second"))
        doc.lines << DocumentLine() << DocFixture::line(QStringLiteral("G2"), 1e12);
    else if (what == QLatin1String("total"))
        doc.lines
            = {DocFixture::line(QStringLiteral("G1"), 6e5, 1e9), DocFixture::line(QStringLiteral("G2"), 6e5, 1e9)};
    else if (what == QLatin1String("nul"))
        l.goodName = QStringLiteral("G") + QChar(0);
    else if (what == QLatin1String("oldCode"))
        doc.oldCode = QStringLiteral("A\tB");
    else if (what == QLatin1String("client"))
        doc.client = QString(256, QLatin1Char('S'));
    else if (what == QLatin1String("memo"))
        doc.mem = QStringLiteral("第一行\r\n\t第二行");
    else if (what == QLatin1String("largest"))
        quantity(999999999999.0);
    DocumentStore store;
    const int result = store.save(doc, {});
    if (message.isEmpty()) {
        QCOMPARE(result, int(DocumentStore::Done));
        QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), qint64(1));
        if (what == QLatin1String("memo"))
            QCOMPARE(store.load(doc.code)->mem, doc.mem);
        KELMORA_CHECK_BALANCE(tdb.connection());
        return;
    }
    // Refused before anything was asked or written, the same on both backends.
    QCOMPARE(result, int(DocumentStore::Invalid));
    // Exactly one message, so nothing was asked before the refusal.
    QCOMPARE(mess.texts(), QStringList {message});
    QCOMPARE(mess.lastKind(), int(Messenger::Error));
    QCOMPARE(store.errorString(), message);
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), qint64(0));
    QCOMPARE(countRows(tdb, QStringLiteral("DepotD")), qint64(0));
    // No stock balance row was written either.
    QCOMPARE(countRows(tdb, QStringLiteral("StockBalance")), qint64(0));
}

// A receipt of the largest quantity allowed, posted and deleted again, leaves
// the small figures of its goods as the documents give them, to the last bit.
void TestDocStore::largestQuantityKeepsSmallFiguresExact()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // 51 and 0.3 are the small figures that must come back exact after the large receipt is posted
    // and deleted.
    openingStock(c, QStringLiteral("G1"), QStringLiteral("A"), 51);
    openingStock(c, QStringLiteral("G2"), QStringLiteral("A"), 0.3);
    ScriptedMessenger mess;
    DocumentStore store;
    Document doc = storeDoc(1, QStringLiteral("A"), QStringLiteral("S"),
        {DocFixture::line(QStringLiteral("G1"), 999999999999.0, 1000),
            DocFixture::line(QStringLiteral("G2"), 999999999999.9999, 0)});
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    // 51 + 999999999999 = 1000000000050, compared exactly.
    QVERIFY(stockNow(QStringLiteral("A"), QStringLiteral("G1")) == 1000000000050.0);
    KELMORA_CHECK_BALANCE(c);
    QCOMPARE(store.remove(doc.code), DocumentStore::Done);
    const double g1 = stockNow(QStringLiteral("A"), QStringLiteral("G1"));
    const double g2 = stockNow(QStringLiteral("A"), QStringLiteral("G2"));
    // The comparison is == rather than QCOMPARE, which tolerates tiny differences for doubles. On
    // failure all 17 digits are printed.
    QVERIFY2(g1 == 51.0, qPrintable(QString::number(g1, 'g', 17)));
    QVERIFY2(g2 == 0.3, qPrintable(QString::number(g2, 'g', 17)));
    KELMORA_CHECK_BALANCE(c);
    // Negative stock stays impossible: 52 cannot leave, 51 can.
    Document sale
        = storeDoc(-2, QStringLiteral("A"), QStringLiteral("K"), {DocFixture::line(QStringLiteral("G1"), 52)});
    // 52 against the 51 in stock is refused, and 51 leaves exactly 0.
    QCOMPARE(store.save(sale, {}), DocumentStore::Refused);
    sale.lines[0] = DocFixture::line(QStringLiteral("G1"), 51);
    QCOMPARE(store.save(sale, {}), DocumentStore::Done);
    QVERIFY(stockNow(QStringLiteral("A"), QStringLiteral("G1")) == 0.0);
    KELMORA_CHECK_BALANCE(c);
}

void TestDocStore::deleteFailureNamesTheReason()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger mess;
    DocumentStore store;
    Document doc = storeDoc(1, QStringLiteral("A"), QStringLiteral("S"), {DocFixture::line(QStringLiteral("G1"), 1)});
    QCOMPARE(store.save(doc, {}), DocumentStore::Done);
    QString error;
    // The installed trigger makes deletes from DepotD fail with a text containing "injected
    // failure".
    QVERIFY2(FailTrigger::install(tdb.connection(), QStringLiteral("DepotD"), QStringLiteral("DELETE"), &error),
        qPrintable(error));
    // The failed delete keeps the header row, so nothing of the document is removed.
    QCOMPARE(store.remove(doc.code), DocumentStore::Failed);
    const QStringList said = mess.lastText().split(QLatin1Char('\n'));
    // The first line is the same fixed text that a failed save shows.
    QCOMPARE(said.value(0), DocumentStore::saveFailText());
    QVERIFY2(said.value(1).contains(QStringLiteral("injected failure")), qPrintable(mess.lastText()));
    QCOMPARE(countRows(tdb, QStringLiteral("DepotM")), qint64(1));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

QTEST_GUILESS_MAIN(TestDocStore)
#include "tst_docstore.moc"
