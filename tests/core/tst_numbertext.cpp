/*
 * Checks NumberText::parse and NumberText::exact. parse reports Number, Empty or Invalid and
 * writes its output only on Number: the test seeds -999 and expects it untouched otherwise. It
 * accepts a sign, a leading or trailing point, comma groups of three and surrounding blanks; it
 * rejects a decimal comma, an exponent, inner blanks and short groups. exact must give the listed
 * text, and parsing that text must return the identical double.
 */
#include "data/numbertext.h"

#include <QtTest>

class TestNumberText : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void exactRoundTrips_data();
    void exactRoundTrips();
};

void TestNumberText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("value");
    const int num = int(NumberText::Parse::Number);
    const int bad = int(NumberText::Parse::Invalid);
    const int empty = int(NumberText::Parse::Empty);
    QTest::newRow("integer") << "12" << num << 12.0;
    QTest::newRow("fraction") << "3.456" << num << 3.456;
    QTest::newRow("negative") << "-2.5" << num << -2.5;
    QTest::newRow("plus") << "+7" << num << 7.0;
    QTest::newRow("leading point") << ".5" << num << 0.5;
    QTest::newRow("trailing point") << "5." << num << 5.0;
    QTest::newRow("thousands") << "1,000" << num << 1000.0;
    QTest::newRow("thousands fraction") << "1,234,567.25" << num << 1234567.25;
    QTest::newRow("blanks") << "  42 " << num << 42.0;
    QTest::newRow("empty") << "" << empty << 0.0;
    QTest::newRow("only blanks") << "   " << empty << 0.0;
    QTest::newRow("letters") << "abc" << bad << 0.0;
    QTest::newRow("trailing letters") << "12kg" << bad << 0.0;
    // A group of two after the comma is rejected, though "1,000" is accepted.
    QTest::newRow("bad grouping") << "1,00" << bad << 0.0;
    QTest::newRow("decimal comma") << "1,5" << bad << 0.0;
    QTest::newRow("two points") << "1.2.3" << bad << 0.0;
    QTest::newRow("sign only") << "-" << bad << 0.0;
    QTest::newRow("point only") << "." << bad << 0.0;
    QTest::newRow("exponent") << "1e3" << bad << 0.0;
    QTest::newRow("inner blank") << "1 000" << bad << 0.0;
}

void TestNumberText::parse()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(double, value);
    // The sentinel shows whether parse wrote to out at all.
    double out = -999;
    QCOMPARE(int(NumberText::parse(text, &out)), result);
    QCOMPARE(out, result == int(NumberText::Parse::Number) ? value : -999.0);
}

void TestNumberText::exactRoundTrips_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("half") << 2.5 << "2.5";
    QTest::newRow("three places") << 3.456 << "3.456";
    QTest::newRow("four places") << 0.0001 << "0.0001";
    QTest::newRow("million") << 1e6 << "1000000";
    QTest::newRow("negative") << -12.75 << "-12.75";
    // 0.1 has no exact binary form, yet exact must print "0.1" and parse must return the same
    // double.
    QTest::newRow("tenth") << 0.1 << "0.1";
}

void TestNumberText::exactRoundTrips()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::exact(value), text);
    double back = 0;
    QCOMPARE(NumberText::parse(text, &back), NumberText::Parse::Number);
    QCOMPARE(back, value);
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
