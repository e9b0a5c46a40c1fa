/*
 * Data-driven tests for StoredNumber. A stored QVariant (invalid stands for NULL) goes through
 * fromVariant and is then formatted by shownAs under a format string. Its shown text, or other
 * typed text, is then given back to read. The read cases check four things: text equal to what is
 * shown keeps the stored value unrounded, other text is parsed with grouping, empty text gives no
 * value, and refused text leaves the output alone. The shownAs cases check the formatted text
 * itself.
 */
#include "masterdata/storednumber.h"

#include <QtTest>

class TestStoredNumber : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void shownAs_data();
    void shownAs();
};

void TestStoredNumber::read_data()
{
    // stored: invalid for NULL; expected: invalid for NULL; ok false: refused.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed"); // null: the text as shown
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");
    const QVariant null;
    // Under ",0." the value 3.456 is shown without decimals, yet reading that shown text back must
    // still give 3.456, not the rounded figure.
    QTest::newRow("unchanged, rounded away") << QVariant(3.456) << ",0." << QString() << true << QVariant(3.456);
    QTest::newRow("unchanged, binary noise")
        << QVariant(0.1 + 0.2) << ",0.00" << QString() << true << QVariant(0.1 + 0.2);
    QTest::newRow("unchanged NULL") << null << ",0.00" << QString() << true << null;
    // 2.5 is shown as "3" under "0."; blanks around the same text do not count as a change, so the
    // stored 2.5 is kept.
    QTest::newRow("blanks added") << QVariant(2.5) << "0."
                                  << " 3 " << true << QVariant(2.5);
    // "3.0" is the shown number written differently, so it counts as typed and is taken as 3.0.
    QTest::newRow("typed what is shown, differently") << QVariant(2.5) << "0."
                                                      << "3.0" << true << QVariant(3.0);
    QTest::newRow("thousands") << QVariant(2.5) << "0."
                               << "1,000" << true << QVariant(1000.0);
    QTest::newRow("emptied") << QVariant(2.5) << "0."
                             << "" << true << null;
    QTest::newRow("letters") << QVariant(2.5) << "0."
                             << "abc" << false << null;
    // A group of two digits after the comma is refused, so read returns false.
    QTest::newRow("bad grouping") << QVariant(2.5) << "0."
                                  << "1,00" << false << null;
    // With NULL stored, the shown text is empty, so any number typed is a change and is taken
    // exactly.
    QTest::newRow("NULL typed into") << null << ""
                                     << "-0.125" << true << QVariant(-0.125);
}

void TestStoredNumber::read()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);
    const StoredNumber n = StoredNumber::shownAs(StoredNumber::fromVariant(stored), format);
    // The -999 marker lets the test tell whether read wrote to out; a refused read must leave it
    // as it was.
    std::optional<double> out = -999.0;
    // A null typed string stands for re-entering n.shown unchanged.
    QCOMPARE(n.read(typed.isNull() ? n.shown : typed, &out), ok);
    if (!ok)
        QCOMPARE(out, std::optional<double>(-999.0)); // untouched
    else if (!expected.isValid())
        QVERIFY(!out.has_value());
    else
        QVERIFY2(
            out.has_value() && *out == expected.toDouble(), qPrintable(QString::number(out.value_or(-1), 'g', 17)));
}

void TestStoredNumber::shownAs_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    // 2.5 under "0." is shown as 3, so a half rounds up here.
    QTest::newRow("no decimals") << QVariant(2.5) << "0."
                                 << "3";
    QTest::newRow("price with grouping") << QVariant(1234.5) << ",0.00"
                                         << "1,234.50";
    // An empty format shows the value in full, 1/8 as 0.125.
    QTest::newRow("exact without a format") << QVariant(1.0 / 8) << ""
                                            << "0.125";
    QTest::newRow("NULL is empty") << QVariant() << ",0.00"
                                   << "";
}

void TestStoredNumber::shownAs()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(StoredNumber::shownAs(StoredNumber::fromVariant(stored), format).shown, shown);
}

// No application object is made, since nothing here needs one.
QTEST_APPLESS_MAIN(TestStoredNumber)
#include "tst_storednumber.moc"
