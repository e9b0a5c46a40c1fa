// kelmora-test: pg
#include "app/messenger.h"
#include "documents/documentstore.h"
#include "documents/lineediting.h"
#include "support/docfixture.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QtTest>

namespace {
// G1 in use with barcode 690001, G9 stopped with barcode 690009; 7 of each in depot A.
void linesFixture(Connection& c)
{
    // G1 gets every optional column filled so the fill tests can check each copied field. F_Flag 0
    // marks it in use and 1 marks G9 stopped. G9 fills only code, name, barcode, prices and flag.
    QVERIFY(
        c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_Barcode,F_EnterPrice,"
                              "F_SalePrice,F_Flag,F_address,F_Mem,F_ZF1,F_SZ2) values('G1','扳手','\\\\五金','10寸',"
                              "'把','690001',16,25,0,'浙江永康','常用','红',2.5)")));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Barcode,F_EnterPrice,F_SalePrice,F_Flag) "
                                  "values('G9','旧货','690009',3,4,1)")));
    // Both goods start with 7 units at a total of 70 in depot A. The line tests expect a cost
    // price of 70 / 7 = 10, not the F_Price of 0 written here.
    for (const char* g : {"G1", "G9"})
        QVERIFY(c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                                      "values('A',:g,7,0,70)"),
            {{QStringLiteral("g"), QString::fromLatin1(g)}}));
}

// All line tests work on a numbered document in depot A with client K and a fixed code. Copied
// lines can therefore be compared with that code, and only the kind changes between calls.
Document linesDoc(int kind)
{
    return DocFixture::numbered(kind, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("XXX20240115001"));
}
} // namespace

class TestDocLines : public DocTestCase
{
    Q_OBJECT
public:
    TestDocLines()
        : DocTestCase({.fixedDay = false})
    { }

private slots:
    void typedCodeCopiesTheGood();
    void barcode_data();
    void barcode();
    void pickerLines();
    void stocktakingCounts();
    void emptyFirstLineIsDropped();
};

void TestDocLines::typedCodeCopiesTheGood()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    ScriptedMessenger mess;
    DocumentLine l;
    // For kind 1 the price is not F_EnterPrice 16; the line gets the depot cost price worked out
    // from opening stock. The line is also stamped with the document's code.
    QVERIFY(LineEditing::fillByCode(linesDoc(1), l, QStringLiteral("G1")));
    QCOMPARE(l.goodName, QStringLiteral("扳手"));
    // The insert's SQL literal holds two backslashes and the test expects both back, so the text
    // is stored and copied without treating them as escapes.
    QCOMPARE(l.type, QStringLiteral("\\\\五金"));
    QCOMPARE(l.spec, QStringLiteral("10寸"));
    QCOMPARE(l.unit, QStringLiteral("把"));
    QCOMPARE(l.address, QStringLiteral("浙江永康"));
    QCOMPARE(l.tmCode, QStringLiteral("690001"));
    // zf[0] is filled from F_ZF1 and sz[1] from F_SZ2. The arrays count from zero while the column
    // names count from one.
    QCOMPARE(l.zf[0], QStringLiteral("红"));
    QCOMPARE(l.sz[1], std::optional<double>(2.5));
    QCOMPARE(l.code, QStringLiteral("XXX20240115001"));
    QCOMPARE(l.price, 10.0); // cost price: 70 / 7
    // A stopped good can be typed by code.
    DocumentLine s;
    QVERIFY(LineEditing::fillByCode(linesDoc(-2), s, QStringLiteral("G9")));
    QCOMPARE(s.price, 4.0); // its sale price
    // Neither fill raised a message, so typing a stopped good's code is accepted without a
    // warning.
    QCOMPARE(mess.count(), 0);
    // Assembly components: the other wording, no barcode, factor 1.
    DocumentLine comp;
    QVERIFY(LineEditing::fillByCode(linesDoc(12), comp, QStringLiteral("G1")));
    QCOMPARE(comp.tmCode, QString());
    QCOMPARE(comp.rate, std::optional<double>(1.0));
    // An unknown code returns false, leaves the message with the typed code quoted, and needs no
    // exception or empty line to signal it.
    QVERIFY(!LineEditing::fillByCode(linesDoc(12), comp, QStringLiteral("X")));
    QCOMPARE(mess.lastText(), QStringLiteral("商品\"X\"不存在，请检查输入？"));
}

void TestDocLines::barcode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("goods"); // empty: nothing appended
    QTest::addColumn<QString>("message");
    // The surrounding spaces are trimmed before the lookup, so " 690001 " still finds G1.
    QTest::newRow("in use") << 1 << QStringLiteral(" 690001 ") << QStringLiteral("G1") << QString();
    // Outside stocktaking a stopped good's barcode is reported exactly like an unknown one.
    QTest::newRow("stopped: not found") << 1 << QStringLiteral("690009") << QString()
                                        << QStringLiteral("条码\"690009\"不存在，请检查输入？");
    // Kind 11 looks up stopped goods as well, so G9 is found by its barcode there.
    QTest::newRow("stocktaking finds stopped goods")
        << 11 << QStringLiteral("690009") << QStringLiteral("G9") << QString();
    // A barcode of blanks only counts as empty and gets its own prompt rather than the not-found
    // text.
    QTest::newRow("empty") << 1 << QStringLiteral("  ") << QString() << QStringLiteral("请输入条码！");
    QTest::newRow("unknown") << -2 << QStringLiteral("123") << QString()
                             << QStringLiteral("条码\"123\"不存在，请检查输入？");
}

void TestDocLines::barcode()
{
    QFETCH(int, kind);
    QFETCH(QString, barcode);
    QFETCH(QString, goods);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    ScriptedMessenger mess;
    // The last argument becomes the line's quantity, which the amount check of 2.0 below confirms.
    const std::optional<DocumentLine> l = LineEditing::lineFromBarcode(linesDoc(kind), barcode, 2);
    QCOMPARE(l.has_value(), !goods.isEmpty());
    if (l) {
        QCOMPARE(l->goodCode, goods);
        QCOMPARE(l->amount, 2.0);
    }
    if (message.isEmpty()) {
        QCOMPARE(mess.count(), 0);
    } else {
        QCOMPARE(mess.lastText(), message);
        // Every failure of this lookup is reported with message kind 0.
        QCOMPARE(mess.lastKind(), 0);
    }
    // For stocktaking the line carries the book stock 7 as curAmount. Its sjAmount is the book
    // stock plus the scanned quantity: 7 + 2 = 9.
    if (kind == 11 && l) {
        QCOMPARE(l->curAmount, std::optional<double>(7.0));
        QCOMPARE(l->sjAmount, std::optional<double>(9.0));
    }
}

void TestDocLines::pickerLines()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    // A picked sales line starts at quantity 1 with the sale price 25 as price and total, keeps
    // the cost 10 in cbPrice, and copies F_Mem.
    std::optional<DocumentLine> l = LineEditing::lineFromPicker(linesDoc(-2), QStringLiteral("G1"));
    QVERIFY(l);
    QCOMPARE(l->amount, 1.0);
    QCOMPARE(l->price, 25.0);
    QCOMPARE(l->totalPrice, 25.0);
    QCOMPARE(l->cbPrice, 10.0);
    QCOMPARE(l->mem, QStringLiteral("常用"));
    QCOMPARE(l->tmCode, QString()); // the picker does not copy the barcode
    // Component lines start without a quantity.
    l = LineEditing::lineFromPicker(linesDoc(13), QStringLiteral("G1"));
    QCOMPARE(l->amount, 0.0);
    // Component lines also leave the goods' F_ZF1 uncopied.
    QCOMPARE(l->zf[0], QString());
}

void TestDocLines::stocktakingCounts()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    ScriptedMessenger mess;
    Document doc = linesDoc(11);
    // With the code cleared, save numbers the document itself as it would a new one.
    doc.code.clear();
    // On a stocktaking document the picker sets the counted sjAmount equal to the book curAmount
    // of 7, so the difference in amount starts at 0.
    std::optional<DocumentLine> l = LineEditing::lineFromPicker(doc, QStringLiteral("G1"));
    QCOMPARE(l->curAmount, std::optional<double>(7.0));
    QCOMPARE(l->sjAmount, std::optional<double>(7.0));
    QCOMPARE(l->amount, 0.0);
    l->sjAmount = 5;
    // countChanged turns the count into a difference of 5 - 7 = -2. cbPrice becomes -2 times the
    // cost 10, which is -20.
    QVERIFY(LineEditing::countChanged(doc, *l));
    QCOMPARE(l->amount, -2.0);
    QCOMPARE(l->cbPrice, -20.0);
    doc.lines << *l;
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Done);
    // The depot now holds the counted quantity.
    DocumentLine again;
    // A fresh lookup now sees 7 + (-2) = 5 as book stock, so saving posted the difference to depot
    // A.
    QVERIFY(LineEditing::fillByCode(linesDoc(11), again, QStringLiteral("G1")));
    QCOMPARE(again.curAmount, std::optional<double>(5.0));
}

void TestDocLines::emptyFirstLineIsDropped()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    linesFixture(tdb.connection());
    ScriptedMessenger mess;
    Document doc = linesDoc(-2);
    doc.code.clear();
    DocumentLine filled;
    QVERIFY(LineEditing::fillByCode(doc, filled, QStringLiteral("G1")));
    filled.amount = 2;
    // amountChanged recalculates the line for the new quantity of 2 before it is added to the
    // document.
    QVERIFY(LineEditing::amountChanged(doc, filled));
    // A default line is placed before the filled one. Save drops it, stores only G1, and stamps
    // that line with the code save assigned.
    doc.lines = {DocumentLine(), filled};
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Done);
    const std::optional<Document> back = DocumentStore().load(doc.code);
    QCOMPARE(back->lines.size(), 1);
    QCOMPARE(back->lines[0].code, doc.code);
    QCOMPARE(back->lines[0].goodCode, QStringLiteral("G1"));
    // Removing the only line leaves a document without lines, which still saves.
    Document edited = *back;
    edited.lines.clear();
    QCOMPARE(DocumentStore().save(edited, {}), DocumentStore::Done);
    QCOMPARE(DocumentStore().load(doc.code)->lines.size(), 0);
    // The header amount follows the lines, so it falls to 0 once none are left.
    QCOMPARE(DocumentStore().load(doc.code)->amount, 0.0);
}

QTEST_GUILESS_MAIN(TestDocLines)
#include "tst_doclines.moc"
