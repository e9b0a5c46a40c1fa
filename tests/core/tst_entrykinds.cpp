// kelmora-test: pg
#include "data/datamodule.h"
#include "data/gridformat.h"
#include "data/gridlayout.h"
#include "documents/documentkinds.h"
#include "documents/entrygridseed.h"
#include "documents/entrykinds.h"
#include "documents/entrylinefields.h"
#include "support/testdatabase.h"

#include <QtTest>

// TstEntryKinds checks the entry-kind table, the entry date and number parsers, and the field
// access of a document line. It also checks how a stored grid layout is laid over the designed
// columns. Every slot except gridSeedAndLayout works without a database.
class TstEntryKinds : public QObject
{
    Q_OBJECT
private slots:
    void elevenKinds();
    void entryDate_data();
    void entryDate();
    void numberFormat_data();
    void numberFormat();
    void lineFields();
    void typedLineNumbers_data();
    void typedLineNumbers();
    void lineValuesRoundTrip();
    void gridSeedAndLayout();
    void layoutOverDesignedColumns();
};

// The set of action codes has eleven members and there are eleven kinds, so comparing the set
// shows that the codes are also pairwise distinct. Each kind must resolve to a document kind. Each
// kind must also be found again by its window class as the very same table entry, compared by
// pointer, not merely an equal copy.
void TstEntryKinds::elevenKinds()
{
    QCOMPARE(EntryKinds::all().size(), 11);
    QSet<int> actions;
    for (const EntryKind& k : EntryKinds::all()) {
        QVERIFY(DocumentKinds::find(k.kind));
        actions.insert(k.base().actionCode);
        QCOMPARE(EntryKinds::findByClass(k.windowClass()), &k);
    }
    QCOMPARE(actions, (QSet<int> {301, 302, 303, 304, 305, 401, 402, 403, 404, 501, 502}));
    // The kind numbers include negative ones (-1, -2) as well as 1 and 10, so find() is keyed by
    // these numbers and not by position; 12 has no entry.
    QVERIFY(!EntryKinds::find(12));
    const EntryKind* k = EntryKinds::find(1);
    // Template index 0 gives the bare template name, and index 2 gives the same name with "2"
    // appended.
    QCOMPARE(k->templateName(0), QStringLiteral("frCaigouInDept"));
    QCOMPARE(k->templateName(2), QStringLiteral("frCaigouInDept2"));
    QCOMPARE(k->printCaption(1), QStringLiteral("打印采购入库单(A4)"));
    QCOMPARE(k->designCaption(2), QStringLiteral("设置采购入库单(不含单价和金额)"));
    // Kinds -2 and -1 differ in client picker mode and in whether adding a line opens a picker, so
    // these flags are set per kind rather than shared.
    QCOMPARE(EntryKinds::find(-2)->clientPickerMode(), 1);
    QCOMPARE(EntryKinds::find(-1)->clientPickerMode(), 0);
    QVERIFY(!EntryKinds::find(1)->addLineOpensPicker);
    QVERIFY(EntryKinds::find(-2)->addLineOpensPicker);
    QVERIFY(!EntryKinds::find(10)->doubleClickEdits);
}

// Only a zero-padded year-month-day with dashes is accepted, after surrounding spaces are trimmed.
// A day that does not exist in that year, as in 2023-02-29 against 2024-02-29, fails. A trailing
// time, slashes, single-digit parts and an empty string all fail too.
void TstEntryKinds::entryDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("plain") << QStringLiteral("2024-01-15") << QDate(2024, 1, 15);
    QTest::newRow("spaces") << QStringLiteral(" 2024-02-29 ") << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << QStringLiteral("2023-02-29") << QDate();
    QTest::newRow("month 13") << QStringLiteral("2024-13-01") << QDate();
    QTest::newRow("short parts") << QStringLiteral("2024-1-5") << QDate();
    QTest::newRow("slashes") << QStringLiteral("2024/01/15") << QDate();
    QTest::newRow("with time") << QStringLiteral("2024-01-15 10:00:00") << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TstEntryKinds::entryDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QDate d;
    // The return value must match whether the row expects a date. The output date is checked only
    // on success, so what parseEntryDate leaves in it on failure is not constrained.
    QCOMPARE(EntryKinds::parseEntryDate(text, d), expected.isValid());
    if (expected.isValid())
        QCOMPARE(d, expected);
}

// The patterns cover several cases: "0.##" shows up to two decimals and drops trailing zeros, with
// 1.006 rounding to 1.01. "," turns on thousands grouping. A ";" gives negatives their own
// section. "0." rounds to a whole number, so 7.6 gives 8. A value that rounds to zero, such as
// -0.001, must show "0" and not "-0".
void TstEntryKinds::numberFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quantity") << 2.5 << QStringLiteral("0.##") << QStringLiteral("2.5");
    QTest::newRow("quantity whole") << 2.0 << QStringLiteral("0.##") << QStringLiteral("2");
    QTest::newRow("quantity rounds") << 1.006 << QStringLiteral("0.##") << QStringLiteral("1.01");
    QTest::newRow("negative") << -2.0 << QStringLiteral("0.##") << QStringLiteral("-2");
    QTest::newRow("tiny negative") << -0.001 << QStringLiteral("0.##") << QStringLiteral("0");
    QTest::newRow("money") << 1234567.5 << QStringLiteral(",0.00") << QStringLiteral("1,234,567.50");
    QTest::newRow("money 4") << 1.23456 << QStringLiteral(",0.00##") << QStringLiteral("1.2346");
    QTest::newRow("yuan") << 1234.5 << QStringLiteral("￥,0.00;-￥,0.00") << QStringLiteral("￥1,234.50");
    QTest::newRow("yuan negative") << -3.0 << QStringLiteral("￥,0.00;-￥,0.00") << QStringLiteral("-￥3.00");
    QTest::newRow("no decimals") << 7.6 << QStringLiteral("0.") << QStringLiteral("8");
}

void TstEntryKinds::numberFormat()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(GridFormat::formatNumber(value, format), expected);
}

// Field names match case-insensitively ("f_amount", "F_Amount"), and grouped text such as
// "1,234.5" is accepted. A refused value leaves the field unchanged. Empty text clears an optional
// number. Numbered names count from 1 while the arrays count from 0, so F_RQ2 lands in rq[1] and
// F_ZF5 in zf[4]. F_ZF6 and F_Code are refused.
void TstEntryKinds::lineFields()
{
    DocumentLine l;
    QVERIFY(EntryLineFields::setValue(l, QStringLiteral("f_amount"), QStringLiteral("1,234.5")));
    QCOMPARE(l.amount, 1234.5);
    QVERIFY(!EntryLineFields::setValue(l, QStringLiteral("F_Amount"), QStringLiteral("abc")));
    QCOMPARE(l.amount, 1234.5);
    QVERIFY(EntryLineFields::setValue(l, QStringLiteral("F_SJamount"), QStringLiteral("")));
    QVERIFY(!l.sjAmount.has_value());
    // setValue also takes a non-text value; here a plain number 4 is stored and read back through
    // value().
    QVERIFY(EntryLineFields::setValue(l, QStringLiteral("F_SZ3"), 4));
    QCOMPARE(EntryLineFields::value(l, QStringLiteral("F_SZ3")).toDouble(), 4.0);
    QVERIFY(EntryLineFields::setValue(l, QStringLiteral("F_RQ2"), QStringLiteral("2024-03-01")));
    QCOMPARE(l.rq[1], QDate(2024, 3, 1));
    QVERIFY(!EntryLineFields::setValue(l, QStringLiteral("F_RQ2"), QStringLiteral("tomorrow")));
    QVERIFY(EntryLineFields::setValue(l, QStringLiteral("F_ZF5"), QStringLiteral("x")));
    QCOMPARE(l.zf[4], QStringLiteral("x"));
    QVERIFY(!EntryLineFields::setValue(l, QStringLiteral("F_ZF6"), QStringLiteral("x")));
    QVERIFY(!EntryLineFields::setValue(l, QStringLiteral("F_Code"), QStringLiteral("x"))); // stamped at save only
    QVERIFY(EntryLineFields::isGoodsDescriptive(QStringLiteral("f_unit")));
    QVERIFY(!EntryLineFields::isGoodsDescriptive(QStringLiteral("F_TMcode")));
}

// Typed text goes into a number field only when it is a number; refused text
// leaves the field as it was.
void TstEntryKinds::typedLineNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("quantity") << QStringLiteral("F_Amount") << QStringLiteral("2.75") << true << 2.75;
    QTest::newRow("grouped price") << QStringLiteral("F_Price") << QStringLiteral("1,000") << true << 1000.0;
    QTest::newRow("negative amount") << QStringLiteral("F_TotalPrice") << QStringLiteral("-0.5") << true << -0.5;
    QTest::newRow("counted") << QStringLiteral("F_SJamount") << QStringLiteral("12") << true << 12.0;
    QTest::newRow("user number") << QStringLiteral("F_SZ2") << QStringLiteral(".25") << true << 0.25;
    QTest::newRow("letters") << QStringLiteral("F_Amount") << QStringLiteral("abc") << false << 0.0;
    QTest::newRow("bad grouping") << QStringLiteral("F_Price") << QStringLiteral("1,00") << false << 0.0;
    QTest::newRow("decimal comma") << QStringLiteral("F_CBprice") << QStringLiteral("3,5") << false << 0.0;
    QTest::newRow("exponent") << QStringLiteral("F_curAmount") << QStringLiteral("1e2") << false << 0.0;
    QTest::newRow("trailing text") << QStringLiteral("F_SZ1") << QStringLiteral("4kg") << false << 0.0;
}

void TstEntryKinds::typedLineNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    DocumentLine l;
    // The field is first set to 9.5 so that a refused text is seen to leave 9.5 in place. A zero
    // default could match an expected zero by accident.
    QVERIFY(EntryLineFields::setValue(l, field, 9.5));
    QCOMPARE(EntryLineFields::setValue(l, field, text), accepted);
    QCOMPARE(EntryLineFields::value(l, field).toDouble(), accepted ? value : 9.5);
}

// The values of a line and the line made from them again are the same line,
// empty optional numbers and dates included.
void TstEntryKinds::lineValuesRoundTrip()
{
    // The numbers are chosen so that none has a short exact decimal form: 1/3, 0.1+0.2, 1e-7, and
    // a large value with a binary fraction. Only a lossless path through values() and
    // lineFromValues() passes the exact comparisons that follow.
    DocumentLine l;
    l.id = 42;
    l.code = QStringLiteral("PDD20240115001");
    l.goodCode = QStringLiteral("G001");
    l.goodName = QStringLiteral("螺丝");
    l.amount = 1.0 / 3.0;
    l.price = 0.1 + 0.2;
    l.totalPrice = 1e-7;
    l.cbPrice = 123456789.125;
    l.curAmount = 7;
    l.zf[4] = QStringLiteral("z");
    l.sz[1] = 2.5;
    l.rq[2] = QDate(2024, 2, 29);
    l.flag = 1;
    const QVariantList v = EntryLineFields::values(l);
    // values() yields exactly one entry per field in EntryLineFields::fields().
    QCOMPARE(v.size(), EntryLineFields::fields().size());
    const DocumentLine back = EntryLineFields::lineFromValues(v);
    QCOMPARE(back.id, l.id);
    QCOMPARE(back.code, l.code);
    QCOMPARE(back.goodName, l.goodName);
    QVERIFY(back.amount == l.amount); // exactly, not nearly
    QVERIFY(back.price == l.price);
    QVERIFY(back.totalPrice == l.totalPrice);
    QVERIFY(back.cbPrice == l.cbPrice);
    QCOMPARE(back.curAmount, l.curAmount);
    QVERIFY(!back.sjAmount.has_value());
    QVERIFY(!back.rate.has_value());
    QCOMPARE(back.zf[4], l.zf[4]);
    QCOMPARE(back.sz[1], l.sz[1]);
    QVERIFY(!back.sz[0].has_value());
    QCOMPARE(back.rq[2], l.rq[2]);
    QVERIFY(!back.rq[0].isValid());
    QCOMPARE(back.flag, 1);
}

// This slot needs a test database. Seeding must give every grid key more than ten cfg_grid rows. A
// second seed must keep a stored caption and order. Loading the stored layout and laying it over
// the designed columns must put the edited column first, with its edited caption. Saving must
// persist order and visibility.
void TstEntryKinds::gridSeedAndLayout()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QString err;
    QVERIFY2(EntryGridSeed::seed(tdb.connection(), &err), qPrintable(err));
    for (const QString& key : EntryKinds::gridKeys())
        QVERIFY2(dm().GetSqlInt(
                     QStringLiteral("select count(*) from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key}})
                > 10,
            qPrintable(key));
    // A stored change survives a second seed and wins over the designed column.
    QVERIFY(dm().ExecSql(QStringLiteral("update cfg_grid set F_Caption = '数量X', F_Order = -1 where "
                                        "F_name = 'inpandiandeptgl' and F_fieldname = 'F_Amount'")));
    QVERIFY2(EntryGridSeed::seed(tdb.connection(), &err), qPrintable(err));
    // The row count after the second seed equals the number of designed columns for kind 11, so
    // reseeding adds no duplicate rows.
    QCOMPARE(dm().GetSqlInt(QStringLiteral("select count(*) from cfg_grid where F_name = 'inpandiandeptgl'")),
        qint64(EntryLineFields::defaultColumns(11).size()));
    const QList<GridColumnDef> designed = EntryLineFields::gridColumns(EntryLineFields::defaultColumns(11));
    QList<GridColumnDef> stored;
    QCOMPARE(
        GridLayout::load(testContext(), QStringLiteral("inpandiandeptgl"), stored), GridLayout::LoadResult::Loaded);
    // F_Order -1 sorts the edited F_Amount row before every other stored row, which is why it
    // comes out first.
    QList<GridColumnDef> cols = EntryLineFields::layoutOver(designed, stored);
    QCOMPARE(cols.first().fieldName, QStringLiteral("F_Amount"));
    QCOMPARE(cols.first().caption, QStringLiteral("数量X"));
    QCOMPARE(cols.size(), designed.size());
    // Saving writes order and visibility back.
    cols.move(0, 3);
    cols[0].visible = false;
    QCOMPARE(GridLayout::save(testContext(), QStringLiteral("inpandiandeptgl"), cols), 0);
    QVERIFY(
        GridLayout::load(testContext(), QStringLiteral("inpandiandeptgl"), stored) == GridLayout::LoadResult::Loaded);
    const QList<GridColumnDef> again = EntryLineFields::layoutOver(designed, stored);
    QCOMPARE(again.at(3).fieldName, QStringLiteral("F_Amount"));
    QCOMPARE(again.at(0).fieldName, cols.at(0).fieldName);
    QVERIFY(!again.at(0).visible);
}

// Stored columns are matched to designed ones by field name, trimmed and case-insensitive. Stored
// order comes first, and designed columns without a stored row follow in designed order. A stored
// name with no designed column is dropped. An empty caption or zero width falls back to the
// designed value. Visibility and cfgId come from the stored row.
void TstEntryKinds::layoutOverDesignedColumns()
{
    auto def = [](const char* field, const char* caption, int width) {
        GridColumnDef c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        return c;
    };
    const QList<GridColumnDef> designed {def("F_A", "甲", 50), def("F_B", "乙", 60), def("F_C", "丙", 70)};
    GridColumnDef c = def(" f_c ", "", 0);
    c.visible = false;
    c.cfgId = 7;
    const QList<GridColumnDef> stored {c, def("F_Gone", "X", 40), def("f_a", "甲甲", 90)};
    const QList<GridColumnDef> out = EntryLineFields::layoutOver(designed, stored);
    QCOMPARE(out.size(), 3); // the unknown stored field is left out
    QCOMPARE(out.at(0).fieldName, QStringLiteral("F_C")); // spelled as designed
    QCOMPARE(out.at(0).caption, QStringLiteral("丙")); // empty stored caption and width keep the designed ones
    QCOMPARE(out.at(0).width, 70);
    QVERIFY(!out.at(0).visible);
    QCOMPARE(out.at(0).cfgId, qint64(7));
    QCOMPARE(out.at(1).fieldName, QStringLiteral("F_A"));
    QCOMPARE(out.at(1).caption, QStringLiteral("甲甲"));
    QCOMPARE(out.at(1).width, 90);
    QCOMPARE(out.at(2).fieldName, QStringLiteral("F_B")); // not stored: last, as designed
    QCOMPARE(out.at(2).caption, QStringLiteral("乙"));
}

QTEST_GUILESS_MAIN(TstEntryKinds)
#include "tst_entrykinds.moc"
