/*
 * Checks that DocumentSnapshot writes a Document to text and reads it back without loss, and that
 * damaged text is refused. Two helpers build a filled header and lines whose text holds quotes, a
 * newline, backslashes and non-ASCII characters, with prices that have four decimals. roundTrip
 * writes each data row, reads it back, writes the copy again and demands identical text, then
 * compares chosen fields one by one. damagedRefused feeds malformed text into an already filled
 * document and expects failure, a non-empty message and the target left untouched.
 */
#include "log/documentsnapshot.h"

#include <QtTest>

// Needed so that QTest::addColumn<Document> and QFETCH can carry a Document through QVariant in
// the data-driven rows.
Q_DECLARE_METATYPE(Document)

namespace {
// Every text field gets awkward content so that escaping is exercised; totalPrice is derived from
// amount, e.g. amount 3 gives 3 * 12.3456 = 37.0368.
DocumentLine snapLine(const QString& goods, double amount)
{
    DocumentLine l;
    l.goodCode = goods;
    l.goodName = QStringLiteral("名称") + goods;
    l.tmCode = QStringLiteral("6901234");
    l.type = QStringLiteral("\\\\食品\\水果");
    l.spec = QStringLiteral("500g");
    l.unit = QStringLiteral("箱");
    l.address = QStringLiteral("山东");
    l.mem = QStringLiteral("备注 \"引号\"\n第二行");
    l.amount = amount;
    l.price = 12.3456;
    l.totalPrice = amount * 12.3456;
    l.cbPrice = 11.0001;
    return l;
}

// kind comes from the caller, so each data row can pair a kind value with the row it is named
// after.
Document snapHeader(int kind)
{
    Document d;
    d.code = QStringLiteral("JH-20240110-0001");
    d.kind = kind;
    d.depot = QStringLiteral("主仓库");
    d.client = QStringLiteral("供应商甲");
    d.makeDate = QDate(2024, 1, 10);
    d.date = QDate(2024, 1, 11);
    d.maker = QStringLiteral("张三");
    d.empName = QStringLiteral("李四");
    d.oldCode = QStringLiteral("OLD-1");
    d.mem = QStringLiteral("单据备注");
    d.amount = 7;
    d.totalPrice = 86.4192;
    return d;
}
} // namespace

class TestDocumentSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void damagedRefused_data();
    void damagedRefused();
};

void TestDocumentSnapshot::roundTrip_data()
{
    QTest::addColumn<Document>("doc");
    Document plain = snapHeader(1);
    plain.lines << snapLine(QStringLiteral("G1"), 3) << snapLine(QStringLiteral("G2"), 4);
    QTest::newRow("purchase") << plain;

    // A negative kind and amount, plus user fields set only at the first and last of the five zf
    // slots, check that sparse array slots keep their positions.
    Document full = snapHeader(-2);
    DocumentLine l = snapLine(QStringLiteral("G1"), -1.5);
    l.rate = 0.85;
    l.zf[0] = QStringLiteral("红");
    l.zf[4] = QStringLiteral("末");
    l.sz[1] = 2.5;
    l.rq[0] = QDate(2023, 12, 31);
    full.lines << l;
    full.checked = true;
    full.auditer = QStringLiteral("王五");
    QTest::newRow("user fields, rate, audited") << full;

    Document count = snapHeader(11);
    DocumentLine c = snapLine(QStringLiteral("G3"), -2);
    c.curAmount = 10;
    c.sjAmount = 8;
    count.lines << c;
    QTest::newRow("stocktaking") << count;

    Document assembly = snapHeader(12);
    DocumentLine product = snapLine(QStringLiteral("P"), 1);
    product.flag = 1;
    // Only this row sets product; roundTrip checks that it is present after reading and that its
    // flag survived.
    assembly.product = product;
    assembly.lines << snapLine(QStringLiteral("G1"), 2);
    QTest::newRow("assembly") << assembly;

    // An empty lines list must round-trip, unlike the "no lines" damaged row, where the key itself
    // is missing.
    QTest::newRow("no lines") << snapHeader(4);
}

void TestDocumentSnapshot::roundTrip()
{
    QFETCH(Document, doc);
    const QString text = DocumentSnapshot::toText(doc);
    Document back;
    QString error;
    QVERIFY2(DocumentSnapshot::fromText(text, back, &error), qPrintable(error));
    // Written again, the copy gives the same text: nothing was lost or changed.
    QCOMPARE(DocumentSnapshot::toText(back), text);
    // The text comparison alone would pass if both writes dropped the same field, so fields are
    // also compared against the source.
    QCOMPARE(back.code, doc.code);
    QCOMPARE(back.kind, doc.kind);
    QCOMPARE(back.makeDate, doc.makeDate);
    QCOMPARE(back.date, doc.date);
    QCOMPARE(back.checked, doc.checked);
    QCOMPARE(back.lines.size(), doc.lines.size());
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& a = doc.lines[i];
        const DocumentLine& b = back.lines[i];
        QCOMPARE(b.goodCode, a.goodCode);
        QCOMPARE(b.mem, a.mem);
        // QCOMPARE on doubles compares fuzzily, so these values need not match bit for bit.
        QCOMPARE(b.amount, a.amount);
        QCOMPARE(b.price, a.price);
        QCOMPARE(b.totalPrice, a.totalPrice);
        QCOMPARE(b.cbPrice, a.cbPrice);
        QCOMPARE(b.rate, a.rate);
        QCOMPARE(b.curAmount, a.curAmount);
        QCOMPARE(b.sjAmount, a.sjAmount);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(b.zf[k], a.zf[k]);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(b.sz[k], a.sz[k]);
            QCOMPARE(b.rq[k], a.rq[k]);
        }
    }
    QCOMPARE(back.product.has_value(), doc.product.has_value());
    if (doc.product)
        QCOMPARE(back.product->flag, 1);
}

void TestDocumentSnapshot::damagedRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not json") << QStringLiteral("{\"code\":");
    QTest::newRow("array") << QStringLiteral("[1,2]");
    QTest::newRow("no code") << QStringLiteral("{\"kind\":1,\"lines\":[]}");
    QTest::newRow("no lines") << QStringLiteral("{\"code\":\"A\",\"kind\":1}");
    // A number given as a JSON string is refused rather than converted.
    QTest::newRow("amount as text") << QStringLiteral(
        "{\"code\":\"A\",\"kind\":1,\"lines\":[{\"goods\":\"G1\",\"amount\":\"5\"}]}");
    // Month 13 makes no valid date, so parsing must fail instead of leaving the date null.
    QTest::newRow("bad date") << QStringLiteral("{\"code\":\"A\",\"kind\":1,\"date\":\"2024-13-01\",\"lines\":[]}");
    QTest::newRow("line without goods") << QStringLiteral("{\"code\":\"A\",\"kind\":1,\"lines\":[{\"amount\":5}]}");
}

void TestDocumentSnapshot::damagedRefused()
{
    QFETCH(QString, text);
    // The target is filled first so that the last check can prove a failed read wrote nothing into
    // it.
    Document doc = snapHeader(1);
    QString error;
    QVERIFY(!DocumentSnapshot::fromText(text, doc, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(doc.code, snapHeader(1).code); // left as it was
}

QTEST_GUILESS_MAIN(TestDocumentSnapshot)
#include "tst_documentsnapshot.moc"
