/*
 * Checks the Dates helpers that turn text and database values into QDate, recognise the blank-date
 * marker and format dates for binding, along with the Clock override of today's date. The static
 * functions are called directly with values shaped the way PostgreSQL returns them (QDateTime or
 * QDate) and the way SQLite returns them (text), so one set of rules is checked for both backends.
 */
#include "app/clock.h"
#include "data/dates.h"

#include <QtTest>

class TestDates : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void blankDates();
    void blankValues_data();
    void blankValues();
    void boundFormHasOneShape();
    void clockCanBeFixed();
    void databaseValues();
};

void TestDates::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // parseDate accepts only yyyy-MM-dd with two-digit month and day, optionally followed by a
    // time after a blank or a T, with a fraction; surrounding blanks are trimmed.
    QTest::newRow("date") << "2024-01-15" << QDate(2024, 1, 15);
    QTest::newRow("with time") << "2024-01-15 13:45:10" << QDate(2024, 1, 15);
    QTest::newRow("iso T") << "2024-01-15T13:45:10" << QDate(2024, 1, 15);
    QTest::newRow("fraction") << "2024-01-15 13:45:10.123" << QDate(2024, 1, 15);
    QTest::newRow("blanks") << "  2024-02-29 " << QDate(2024, 2, 29);
    // Well-formed text naming a day that does not exist gives a null QDate, the same as malformed
    // text.
    QTest::newRow("not a leap day") << "2023-02-29" << QDate();
    QTest::newRow("slashes") << "2024/01/15" << QDate();
    QTest::newRow("short") << "2024-1-5" << QDate();
    QTest::newRow("garbage time") << "2024-01-15 xx" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestDates::parse()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(Dates::parseDate(text), date);
}

void TestDates::blankDates()
{
    // isBlank counts every date before 1901-08-14 as blank, so 1901-08-13 is blank and 1901-08-14
    // is not. A null QDate is blank too.
    QCOMPARE(Dates::emptyDate(), QDate(1900, 8, 14));
    QVERIFY(Dates::isBlank(Dates::emptyDate()));
    QVERIFY(Dates::isBlank(QDate(1901, 8, 13)));
    QVERIFY(!Dates::isBlank(QDate(1901, 8, 14)));
    QVERIFY(Dates::isBlank(QDate()));
}

void TestDates::blankValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("blank");
    // As the backends return a date column: PostgreSQL QDateTime, SQLite text.
    QTest::newRow("pg empty date") << QVariant(QDateTime(QDate(1900, 8, 14), QTime(0, 0))) << true;
    QTest::newRow("pg real date") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))) << false;
    QTest::newRow("date value") << QVariant(QDate(1900, 8, 14)) << true;
    QTest::newRow("sqlite empty date") << QVariant(QStringLiteral("1900-08-14 00:00:00")) << true;
    QTest::newRow("sqlite date only") << QVariant(QStringLiteral("1900-08-14")) << true;
    QTest::newRow("iso T and fraction") << QVariant(QStringLiteral("1900-08-14T00:00:00.000")) << true;
    // The limit is compared on the full timestamp, so one second before it still counts as blank.
    QTest::newRow("day before the limit") << QVariant(QStringLiteral("1901-08-13 23:59:59")) << true;
    QTest::newRow("the limit itself") << QVariant(QStringLiteral("1901-08-14 00:00:00")) << false;
    QTest::newRow("limit as date") << QVariant(QDate(1901, 8, 14)) << false;
    QTest::newRow("year one") << QVariant(QStringLiteral("0001-01-01")) << true;
    QTest::newRow("closing rows") << QVariant(QStringLiteral("3000-08-14 00:00:00")) << false;
    // Text that is not exactly a date stays text, whatever it starts with.
    QTest::newRow("date then words") << QVariant(QStringLiteral("1900-08-14 到货")) << false;
    QTest::newRow("no leading zeros") << QVariant(QStringLiteral("1900-8-14")) << false;
    QTest::newRow("no such day") << QVariant(QStringLiteral("1900-02-30")) << false;
    QTest::newRow("slashes") << QVariant(QStringLiteral("1900/08/14")) << false;
    // Empty text, a number and a null QVariant are not dates at all, so isBlankValue returns false
    // here, unlike isBlank on a null QDate.
    QTest::newRow("empty text") << QVariant(QString()) << false;
    QTest::newRow("number") << QVariant(19000814.0) << false;
    QTest::newRow("null") << QVariant() << false;
}

void TestDates::blankValues()
{
    QFETCH(QVariant, value);
    QFETCH(bool, blank);
    QCOMPARE(Dates::isBlankValue(value), blank);
}

void TestDates::boundFormHasOneShape()
{
    // sqlDate writes a 00:00:00 time, giving it the same fixed-width shape as sqlDateTime.
    QCOMPARE(Dates::sqlDate(QDate(2024, 3, 9)), QStringLiteral("2024-03-09 00:00:00"));
    QCOMPARE(Dates::sqlDateTime(QDateTime(QDate(2024, 3, 9), QTime(8, 5, 1))), QStringLiteral("2024-03-09 08:05:01"));
    // Text order equals date order, which is what SQLite compares.
    QVERIFY(Dates::sqlDate(QDate(2024, 3, 9)) < Dates::sqlDateTime(QDateTime(QDate(2024, 3, 9), QTime(0, 0, 1))));
    QVERIFY(Dates::sqlDate(QDate(2024, 3, 9)) < Dates::sqlDate(QDate(2024, 3, 10)));
}

void TestDates::clockCanBeFixed()
{
    // setFixedDate overrides today, and setFixed with a null QDateTime clears it. After that,
    // KELMORA_TODAY is read, and it is unset at the end so later tests see the real date.
    Clock::setFixedDate(QDate(2030, 5, 6));
    QCOMPARE(Clock::today(), QDate(2030, 5, 6));
    Clock::setFixed(QDateTime());
    QCOMPARE(Clock::today(), QDate::currentDate());
    qputenv("KELMORA_TODAY", "2029-12-31");
    QCOMPARE(Clock::today(), QDate(2029, 12, 31));
    qunsetenv("KELMORA_TODAY");
}

void TestDates::databaseValues()
{
    // toDate drops the time from both text and QDateTime values, and an empty QVariant gives a
    // null QDate.
    QCOMPARE(Dates::toDate(QVariant(QStringLiteral("2024-05-01 00:00:00"))), QDate(2024, 5, 1));
    QCOMPARE(Dates::toDate(QVariant(QDateTime(QDate(2024, 5, 1), QTime(10, 0)))), QDate(2024, 5, 1));
    QCOMPARE(Dates::toDate(QVariant(QDate(2024, 5, 1))), QDate(2024, 5, 1));
    QCOMPARE(Dates::toDate(QVariant()), QDate());
}

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
