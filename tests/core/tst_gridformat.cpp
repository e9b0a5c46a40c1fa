/*
 * Checks GridFormat's pure helpers with data-driven QtTest cases. formatFor picks a display format
 * and a footer-sum flag for a column name under a numbered scheme. priceAction decides whether a
 * price column is kept, hidden or removed. formatNumber renders a double through a pattern, and
 * displayText turns a cell QVariant into display text. Each _data slot fills a table, and its
 * paired slot fetches one row at a time and compares it with GridFormat's result. optionsFormats
 * then checks the patterns Formats::fromOptions builds from SysOptions decimal counts.
 */
#include "app/sysoptions.h"
#include "data/gridformat.h"

#include <QDate>
#include <QtTest>

// Column-name rules for display formats and price columns, and number formatting.
class TestGridFormat : public QObject
{
    Q_OBJECT

private:
    // Three distinct one-letter patterns, in the order the Formats aggregate takes them, so each
    // case's expected format shows which member formatFor returned.
    static GridFormat::Formats formats() { return {QStringLiteral("Q"), QStringLiteral("P"), QStringLiteral("A")}; }

private slots:
    // An expected format of "" means no rule matched: schemes() derives the expected matched flag
    // from format.isEmpty(), so an unmatched name is checked both for matched == false and for an
    // empty displayFormat.
    void schemes_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format"); // empty: no test matches, the column keeps its own
        QTest::addColumn<bool>("footerSum");
        // Scheme 1 (entry windows): the later test wins.
        QTest::newRow("1 rate") << 1 << "F_Rate"
                                << "Q" << false;
        // Without the underscore before "rate" no rule matches, so a name merely containing the
        // letters is not enough.
        QTest::newRow("1 rate needs underscore") << 1 << "Frate"
                                                 << "" << false;
        // In scheme 1 a plain price column takes the second (P) pattern.
        QTest::newRow("1 price") << 1 << "F_Price"
                                 << "P" << false;
        // F_TotalPrice also contains "Price" but expects A, not P, so the total-price test must
        // run after the plain price test for its result to win.
        QTest::newRow("1 totalprice") << 1 << "F_TotalPrice"
                                      << "A" << false;
        // The lower-case "price" in F_CBprice still expects A, the same result as the total-price
        // case.
        QTest::newRow("1 cbprice") << 1 << "F_CBprice"
                                   << "A" << false;
        QTest::newRow("1 amount") << 1 << "F_Amount"
                                  << "Q" << false;
        // The name contains both "price" and "amount"; Q wins, so the amount test follows the
        // price test in scheme 1.
        QTest::newRow("1 amount after price") << 1 << "F_price_amount"
                                              << "Q" << false;
        // A name column matches nothing and keeps its own format.
        QTest::newRow("1 name") << 1 << "F_GoodName"
                                << "" << false;
        // Scheme 3 (movement reports)
        QTest::newRow("3 begin") << 3 << "F_BeginAmount"
                                 << "Q" << false;
        // Within scheme 3 the same prefix gives Q for an amount column but A for a price column.
        QTest::newRow("3 beginprice") << 3 << "F_BeginPrice"
                                      << "A" << false;
        QTest::newRow("3 enterprice") << 3 << "F_EnterPrice"
                                      << "A" << false;
        QTest::newRow("3 out") << 3 << "F_OutAmount"
                               << "Q" << false;
        // The all-lower-case spelling still matches, so scheme 3 compares names without regard to
        // case.
        QTest::newRow("3 outprice") << 3 << "f_outprice"
                                    << "A" << false;
        QTest::newRow("3 end") << 3 << "F_EndAmount"
                               << "Q" << false;
        // A depot column is not numeric and stays unmatched.
        QTest::newRow("3 depot") << 3 << "F_Depot"
                                 << "" << false;
        // Scheme 6 (profit)
        QTest::newRow("6 price") << 6 << "F_Price"
                                 << "A" << false;
        // Scheme 6 maps a price column to A, unlike scheme 1 where the same name gives P.
        QTest::newRow("6 rate") << 6 << "F_LirunRate"
                                << "Q" << false;
        // A name holding both "Price" and "Rate" ends on Q, so the rate test runs after the price
        // test here.
        QTest::newRow("6 price and rate") << 6 << "F_PriceRate"
                                          << "Q" << false;
        // Scheme 7 (queries): amount columns get a sum footer.
        QTest::newRow("7 price") << 7 << "F_TotalPrice"
                                 << "A" << false;
        // Only the amount column turns on footerSum; price and unmatched columns in scheme 7 keep
        // it false.
        QTest::newRow("7 amount") << 7 << "F_Amount"
                                  << "Q" << true;
        QTest::newRow("7 other") << 7 << "F_Code"
                                 << "" << false;
        // Scheme 2 has no rules at all: a name that matches in schemes 1 and 6 stays unmatched.
        QTest::newRow("unknown scheme") << 2 << "F_Price"
                                        << "" << false;
    }

    // Runs one row of schemes_data; the three fields of ColumnFormat are checked separately so a
    // wrong footer flag is reported apart from a wrong pattern.
    void schemes()
    {
        QFETCH(int, scheme);
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(bool, footerSum);
        // formats() is passed fresh each time; formatFor only reads it.
        const GridFormat::ColumnFormat f = GridFormat::formatFor(field, scheme, formats());
        QCOMPARE(f.matched, !format.isEmpty());
        QCOMPARE(f.displayFormat, format);
        QCOMPARE(f.footerSum, footerSum);
    }

    // The columns are the field name, the handling mode, whether the user may see prices, and the
    // PriceAction expected, stored as int.
    void priceHandling_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("handling");
        QTest::addColumn<bool>("sees");
        QTest::addColumn<int>("action");
        using A = GridFormat::PriceAction;
        // Handling 1 removes a total-price column from a user who may not see prices.
        QTest::newRow("remove") << "F_TotalPrice" << 1 << false << int(A::Remove);
        // Handling 3 hides rather than removes, and the lower-case "f_price" still counts as a
        // price column.
        QTest::newRow("hide") << "f_price" << 3 << false << int(A::Hide);
        // Handling 0 keeps the column even when prices may not be seen.
        QTest::newRow("handling 0") << "F_Price" << 0 << false << int(A::Keep);
        // A user allowed to see prices keeps the column whatever the handling.
        QTest::newRow("price right") << "F_Price" << 1 << true << int(A::Keep);
        // A non-price column is kept under handling 1 even without the right.
        QTest::newRow("not a price") << "F_Amount" << 1 << false << int(A::Keep);
        // An all-capitals F_CBPRICE still counts as a price column.
        QTest::newRow("cbprice") << "F_CBPRICE" << 3 << false << int(A::Hide);
    }

    void priceHandling()
    {
        QFETCH(QString, field);
        QFETCH(int, handling);
        QFETCH(bool, sees);
        QFETCH(int, action);
        // PriceAction is cast to int on both sides because the data table stores the expected
        // action as an int.
        QCOMPARE(int(GridFormat::priceAction(field, handling, sees)), action);
    }

    // Patterns in these rows: "0.##" has up to two optional decimals, "0." has none, ",0.00"
    // groups thousands and fixes two decimals, and ",0.00##" fixes two and allows two more.
    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("qty 2") << 12.5 << "0.##"
                               << "12.5";
        QTest::newRow("qty whole") << 12.0 << "0.##"
                                   << "12";
        // The double nearest 1.005 lies slightly below it, so a plain binary round would give 1.0;
        // expecting 1.01 requires rounding on the decimal value.
        QTest::newRow("qty round") << 1.005 << "0.##"
                                   << "1.01";
        // A pattern ending in the point rounds to a whole number: 12.6 becomes 13, and the point
        // itself is not printed.
        QTest::newRow("qty 0 dec") << 12.6 << "0."
                                   << "13";
        QTest::newRow("money") << 1234567.891 << ",0.00"
                               << "1,234,567.89";
        // The leading 0 forces "0" before the point for values under one.
        QTest::newRow("money small") << 0.5 << ",0.00"
                                     << "0.50";
        QTest::newRow("money negative") << -1234.5 << ",0.00"
                                        << "-1,234.50";
        // Four decimals at most: 2.12345 rounds to 2.1235, and the last two places are shown
        // because they are not zero.
        QTest::newRow("money 4") << 2.12345 << ",0.00##"
                                 << "2.1235";
        // The two optional places are dropped when they are zero, while the two fixed ones stay,
        // giving 2.10.
        QTest::newRow("money 4 short") << 2.1 << ",0.00##"
                                       << "2.10";
        // The spreadsheet-style grouping pattern gives the same text as ",0.00".
        QTest::newRow("excel style") << 1234.5 << "#,##0.00"
                                     << "1,234.50";
        // 2.675 is also stored just below its decimal value, yet the expected text is 2.68, the
        // decimal half-up result.
        QTest::newRow("binary noise") << 2.675 << ",0.00"
                                      << "2.68";
        // A negative value that rounds to zero prints as "0", with no minus sign.
        QTest::newRow("negative rounds to zero") << -0.001 << "0.##"
                                                 << "0";
        // The % sign is copied as a literal suffix and the value is not multiplied by 100.
        QTest::newRow("literal suffix") << 12.0 << "0.0%"
                                        << "12.0%";
        // With an empty format the shortest round-trip text is used: 0.1 + 0.2 is
        // 0.30000000000000004 as a double, yet prints as 0.3.
        QTest::newRow("plain") << 0.1 + 0.2 << ""
                               << "0.3";
        // The plain form of a large whole value has no exponent and no group separators.
        QTest::newRow("plain big") << 123456789012.0 << ""
                                   << "123456789012";
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(GridFormat::formatNumber(value, format), text);
    }

    // Each row gives the cell value, the column's format and the text expected on screen.
    void displayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        // A null value shows nothing even in a formatted column.
        QTest::newRow("null") << QVariant() << ",0.00"
                              << "";
        QTest::newRow("number") << QVariant(3.5) << ",0.00"
                                << "3.50";
        // A string that parses as a number is formatted like a number when the column has a
        // format.
        QTest::newRow("numeric text with format") << QVariant(QStringLiteral("3.5")) << ",0.00"
                                                  << "3.50";
        // Without a format, text stays as it is, so leading zeros survive.
        QTest::newRow("text without format") << QVariant(QStringLiteral("007")) << ""
                                             << "007";
        // A timestamp string at midnight shows as the date alone; one with a time of day keeps the
        // full text, as the next row shows.
        QTest::newRow("sqlite date") << QVariant(QStringLiteral("2024-01-02 00:00:00")) << ""
                                     << "2024-01-02";
        QTest::newRow("sqlite stamp") << QVariant(QStringLiteral("2024-01-02 10:11:12")) << ""
                                      << "2024-01-02 10:11:12";
        // A QDateTime at midnight is shortened to the date in the same way as the string form.
        QTest::newRow("pg date") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))) << ""
                                 << "2024-01-02";
        // The empty date, however the backend returns it, and every date before 1901-08-14.
        QTest::newRow("pg empty date") << QVariant(QDateTime(QDate(1900, 8, 14), QTime(0, 0))) << ""
                                       << "";
        // The empty date as a string gives the same blank result as the QDateTime form.
        QTest::newRow("sqlite empty date") << QVariant(QStringLiteral("1900-08-14 00:00:00")) << ""
                                           << "";
        QTest::newRow("empty date as date") << QVariant(QDate(1900, 8, 14)) << ""
                                            << "";
        // One day before the limit, given as a date-only string, is blanked too.
        QTest::newRow("day before the limit") << QVariant(QStringLiteral("1901-08-13")) << ""
                                              << "";
        // The limit itself is shown, so the cut-off is strictly before it.
        QTest::newRow("the limit") << QVariant(QDate(1901, 8, 14)) << ""
                                   << "1901-08-14";
        // The empty-date rule applies before the number format is tried.
        QTest::newRow("empty date in a formatted column") << QVariant(QStringLiteral("1900-08-14 00:00:00")) << ",0.00"
                                                          << "";
        // A string that only begins with a date is not treated as a date and is shown unchanged.
        QTest::newRow("text beginning with a date") << QVariant(QStringLiteral("1900-08-14 到货")) << ""
                                                    << "1900-08-14 到货";
    }

    void displayText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(GridFormat::displayText(value, format), text);
    }

    // Builds Formats from SysOptions decimal counts and checks each of the three patterns by
    // formatting a value through it.
    void optionsFormats()
    {
        SysOptions o;
        // iAmount 3 gives the quantity pattern three decimals: 1.23456 rounds to 1.235.
        o.iAmount = 3;
        // iPrice 4 still prints 1234.5 as 1,234.50: grouped, with at least two decimals and
        // trailing zeros beyond those dropped.
        o.iPrice = 4;
        // iTotal 2 rounds 1234.567 to 1,234.57 with grouping.
        o.iTotal = 2;
        const GridFormat::Formats f = GridFormat::Formats::fromOptions(o);
        QCOMPARE(GridFormat::formatNumber(1.23456, f.quantity), QStringLiteral("1.235"));
        QCOMPARE(GridFormat::formatNumber(1234.5, f.price), QStringLiteral("1,234.50"));
        QCOMPARE(GridFormat::formatNumber(1234.567, f.amount), QStringLiteral("1,234.57"));
    }
};

// Runs the tests under a core application without a GUI, since the helpers need no widgets.
QTEST_GUILESS_MAIN(TestGridFormat)
#include "tst_gridformat.moc"
