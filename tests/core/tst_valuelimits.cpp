/*
 * Checks ValueLimits and LineEditing::valueRefusal against fixed input rows. Each *_data function
 * lists inputs with the exact text expected back, where an empty string means the value is
 * allowed, and the matching test passes the row to one call and compares the result. The numbers
 * rows cover the bound for each measure and the non-finite values. The column rows cover how table
 * and column names map to a measure. The text rows cover length counting and control characters,
 * and the last two slots check the captioned refusal texts and a whole document line.
 */
#include "data/valuelimits.h"
#include "documents/lineediting.h"

#include <QtTest>
#include <limits>

using ValueLimits::Measure;

class TestValueLimits : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void measuresOfColumns_data();
    void measuresOfColumns();
    void texts_data();
    void texts();
    void refusalNamesFieldAndLimit();
    void lineValues_data();
    void lineValues();
};

// Each row gives a measure, a value and the exact text numberProblem must return for it.
void TestValueLimits::numbers_data()
{
    QTest::addColumn<int>("measure");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("problem"); // empty: allowed
    // Quantities must stay below 10^12 in absolute value and money below 10^15, as these texts
    // state.
    const QString quantityRange = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000");
    const QString moneyRange = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000,000");
    const QString notNumber = QStringLiteral("不是有效的数字");
    // Measures travel as ints because the data column is declared int, and numbers() casts them
    // back to Measure.
    const int q = int(Measure::Quantity), m = int(Measure::Money), n = int(Measure::Number), i = int(Measure::Integer);
    QTest::newRow("ordinary quantity") << q << 51.0 << QString();
    QTest::newRow("largest whole quantity") << q << 999999999999.0 << QString();
    // Near 10^12, doubles are about 0.000122 apart, so 999999999999.9999 rounds to a value below
    // 10^12 and stays allowed.
    QTest::newRow("just below the quantity limit") << q << 999999999999.9999 << QString();
    QTest::newRow("negative quantity") << q << -999999999999.0 << QString();
    QTest::newRow("quantity at the limit") << q << 1e12 << quantityRange;
    QTest::newRow("negative quantity at the limit") << q << -1e12 << quantityRange;
    // A 13-digit barcode such as 6901234567892 is above 10^12, so it is refused as a quantity.
    QTest::newRow("barcode as quantity") << q << 6901234567892.0 << quantityRange;
    QTest::newRow("1e17") << q << 1e17 << quantityRange;
    QTest::newRow("1e308") << q << 1e308 << quantityRange;
    // Infinities and NaN get the not-a-number text rather than the range text, for money as well
    // as quantity.
    QTest::newRow("infinity") << q << std::numeric_limits<double>::infinity() << notNumber;
    QTest::newRow("minus infinity") << m << -std::numeric_limits<double>::infinity() << notNumber;
    QTest::newRow("NaN") << q << std::numeric_limits<double>::quiet_NaN() << notNumber;
    // Doubles near 10^15 are 0.125 apart, so 999999999999999.875 is the largest double below the
    // money limit.
    QTest::newRow("largest money below 10^15") << m << 999999999999999.875 << QString();
    QTest::newRow("money at 10^15") << m << 1e15 << moneyRange;
    QTest::newRow("money with four decimals") << m << 12345.6789 << QString();
    // 10^12 is refused as a quantity but allowed as money, because each measure has its own bound.
    QTest::newRow("quantity-sized money") << m << 1e12 << QString();
    // Number shares the 10^15 bound of money: 10^14 passes, and -10^15 gets the money range text.
    QTest::newRow("other number") << n << 1e14 << QString();
    QTest::newRow("other number too large") << n << -1e15 << moneyRange;
    // Integer accepts the whole 32-bit signed range from -2147483648 to 2147483647, and refuses
    // one past it or any fraction.
    QTest::newRow("integer") << i << 2147483647.0 << QString();
    QTest::newRow("smallest integer") << i << -2147483648.0 << QString();
    QTest::newRow("integer too large") << i << 2147483648.0
                                       << QStringLiteral("超出允许范围，须在-2,147,483,648到2,147,483,647之间");
    QTest::newRow("integer with a fraction") << i << 1.5 << QStringLiteral("必须是整数");
}

void TestValueLimits::numbers()
{
    QFETCH(int, measure);
    QFETCH(double, value);
    QFETCH(QString, problem);
    QCOMPARE(ValueLimits::numberProblem(value, Measure(measure)), problem);
}

// Rows map a table and column name to the measure that measureOf returns, with -1 standing for no
// measure.
void TestValueLimits::measuresOfColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("measure"); // -1: holds no number
    QTest::newRow("line quantity") << QStringLiteral("DepotD") << QStringLiteral("F_Amount") << int(Measure::Quantity);
    // Table and column names are matched in any letter case.
    QTest::newRow("any letter case") << QStringLiteral("depotd") << QStringLiteral("f_amount")
                                     << int(Measure::Quantity);
    QTest::newRow("counted quantity") << QStringLiteral("DepotD") << QStringLiteral("F_SJamount")
                                      << int(Measure::Quantity);
    QTest::newRow("line price") << QStringLiteral("DepotD") << QStringLiteral("F_Price") << int(Measure::Money);
    // The column's storage type does not decide the measure: this float column still counts as
    // money.
    QTest::newRow("line cost in a float column")
        << QStringLiteral("DepotD") << QStringLiteral("F_CBprice") << int(Measure::Money);
    QTest::newRow("factor") << QStringLiteral("DepotD") << QStringLiteral("F_Rate") << int(Measure::Number);
    QTest::newRow("user number") << QStringLiteral("DepotD") << QStringLiteral("F_SZ2") << int(Measure::Number);
    QTest::newRow("header quantity") << QStringLiteral("DepotM") << QStringLiteral("F_amount")
                                     << int(Measure::Quantity);
    QTest::newRow("header total") << QStringLiteral("DepotM") << QStringLiteral("F_TotalPrice") << int(Measure::Money);
    QTest::newRow("goods cost price") << QStringLiteral("t_goods") << QStringLiteral("F_EnterPrice")
                                      << int(Measure::Money);
    QTest::newRow("stock upper limit") << QStringLiteral("t_goods") << QStringLiteral("F_DeptUp")
                                       << int(Measure::Quantity);
    QTest::newRow("opening balance") << QStringLiteral("t_client") << QStringLiteral("F_BegPrice")
                                     << int(Measure::Money);
    QTest::newRow("opening quantity") << QStringLiteral("t_begDept") << QStringLiteral("F_Amount")
                                      << int(Measure::Quantity);
    QTest::newRow("integer column") << QStringLiteral("SysInfo") << QStringLiteral("F_iAmount")
                                    << int(Measure::Integer);
    // A text column, an unknown column and an unknown table all give no measure.
    QTest::newRow("text column") << QStringLiteral("DepotD") << QStringLiteral("F_GoodCode") << -1;
    QTest::newRow("unknown column") << QStringLiteral("DepotD") << QStringLiteral("F_Nothing") << -1;
    QTest::newRow("unknown table") << QStringLiteral("nothing") << QStringLiteral("F_Amount") << -1;
}

void TestValueLimits::measuresOfColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, measure);
    // An empty optional becomes -1 so that it can be compared with the row.
    const std::optional<Measure> m = ValueLimits::measureOf(table, column);
    QCOMPARE(m ? int(*m) : -1, measure);
}

// Rows give the exact text that textProblem returns for a column's text, empty when the text is
// allowed.
void TestValueLimits::texts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    const QString goods = QStringLiteral("t_goods");
    const QString code = QStringLiteral("F_Code"); // 50 characters
    const QString memo = QStringLiteral("F_Mem");
    QTest::newRow("fits") << goods << code << QStringLiteral("HP0001") << QString();
    // Characters are counted, not bytes or UTF-16 units.
    QTest::newRow("50 Chinese characters") << goods << code << QString(50, QChar(0x6C34)) << QString();
    QTest::newRow("51 characters") << goods << code << QString(51, QLatin1Char('9'))
                                   << QStringLiteral("太长，最多50个字符");
    // U+1F600 takes two UTF-16 units, so these 50 characters are 100 units long and still fit.
    QTest::newRow("50 characters outside the BMP")
        << goods << code << QString::fromUcs4(std::u32string(50, U'\U0001F600').c_str()) << QString();
    // The text names the control character by its code point, here U+0000.
    QTest::newRow("NUL") << goods << code << QStringLiteral("HP") + QChar(0) + QStringLiteral("01")
                         << QStringLiteral("含有不允许的控制字符（U+0000）");
    QTest::newRow("bell") << goods << QStringLiteral("F_Name") << QStringLiteral("水\a")
                          << QStringLiteral("含有不允许的控制字符（U+0007）");
    // A tab is refused in a name but allowed in a memo, as the next rows show.
    QTest::newRow("tab in a name") << goods << QStringLiteral("F_Name") << QStringLiteral("a\tb")
                                   << QStringLiteral("含有不允许的控制字符（U+0009）");
    QTest::newRow("line break in a code")
        << goods << code << QStringLiteral("a\nb") << QStringLiteral("含有不允许的控制字符（U+000A）");
    // Memo columns accept tab, CR and LF, but not other controls such as ESC or DEL.
    QTest::newRow("tab and line breaks in a memo") << goods << memo << QStringLiteral("a\tb\r\nc") << QString();
    QTest::newRow("escape in a memo") << goods << memo << QStringLiteral("a\x1b[0m")
                                      << QStringLiteral("含有不允许的控制字符（U+001B）");
    QTest::newRow("DEL") << goods << memo << QStringLiteral("a\x7f")
                         << QStringLiteral("含有不允许的控制字符（U+007F）");
    // C1 controls such as U+0085 are refused as well, here in DepotD's memo column.
    QTest::newRow("C1 control") << QStringLiteral("DepotD") << QStringLiteral("F_Mem") << QString(QChar(0x85))
                                << QStringLiteral("含有不允许的控制字符（U+0085）");
    // A lone high surrogate is reported as an invalid character, not as a control character.
    QTest::newRow("half a character") << goods << QStringLiteral("F_Name") << QString(QChar(0xD800))
                                      << QStringLiteral("含有无效的字符（U+D800）");
    // t_employee.F_Name has no length bound, so 1000 characters pass.
    QTest::newRow("unbounded column") << QStringLiteral("t_employee") << QStringLiteral("F_Name")
                                      << QString(1000, QLatin1Char('x')) << QString();
}

void TestValueLimits::texts()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QCOMPARE(ValueLimits::textProblem(table, column, text), problem);
}

// Refusal texts put the field's caption in front of the problem and end with "！". An allowed value
// gives an empty string.
void TestValueLimits::refusalNamesFieldAndLimit()
{
    QCOMPARE(
        ValueLimits::numberRefusal(QStringLiteral("数量"), QStringLiteral("DepotD"), QStringLiteral("F_Amount"), 1e17),
        QStringLiteral("数量超出允许范围，绝对值须小于1,000,000,000,000！"));
    QCOMPARE(
        ValueLimits::numberRefusal(QStringLiteral("数量"), QStringLiteral("DepotD"), QStringLiteral("F_Amount"), 5),
        QString());
    // 256 characters are one past the 255-character limit of t_goods.F_Name.
    QCOMPARE(ValueLimits::textRefusal(QStringLiteral("货品名称"), QStringLiteral("t_goods"), QStringLiteral("F_Name"),
                 QString(256, QLatin1Char('n'))),
        QStringLiteral("货品名称太长，最多255个字符！"));
    // captionOf drops the spaces and the trailing full-width colon of a form label.
    QCOMPARE(ValueLimits::captionOf(QStringLiteral("成 本 价：")), QStringLiteral("成本价"));
}

// Rows give a line's quantity, price and memo, together with the refusal that valueRefusal
// returns, or empty when the line passes.
void TestValueLimits::lineValues_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("ordinary") << 3.0 << 2.5 << QString() << QString();
    // 999999999999 × 1000 is about 9.99999999999 × 10^14, which is still below the 10^15 money
    // bound.
    QTest::newRow("largest quantity at a price that fits") << 999999999999.0 << 1000.0 << QString() << QString();
    QTest::newRow("quantity too large") << 1e17 << 0.0 << QString()
                                        << QStringLiteral("数量超出允许范围，绝对值须小于1,000,000,000,000！");
    QTest::newRow("price too large") << 1.0 << 1e15 << QString()
                                     << QStringLiteral("单价超出允许范围，绝对值须小于1,000,000,000,000,000！");
    // 10^11 and 10^5 each fit their own bound, but their product 10^16 is above 10^15.
    QTest::newRow("both fit, their product does not")
        << 1e11 << 1e5 << QString()
        << QStringLiteral("金额（数量×单价）超出允许范围，绝对值须小于1,000,000,000,000,000！");
    // 1e308 × 10 overflows to infinity, yet the quantity is checked first, so the refusal names
    // the quantity.
    QTest::newRow("overflow to infinity")
        << 1e308 << 10.0 << QString() << QStringLiteral("数量超出允许范围，绝对值须小于1,000,000,000,000！");
    QTest::newRow("memo with a tab") << 1.0 << 1.0 << QStringLiteral("a\tb") << QString();
    QTest::newRow("memo with NUL") << 1.0 << 1.0 << QStringLiteral("a") + QChar(0)
                                   << QStringLiteral("备注含有不允许的控制字符（U+0000）！");
}

void TestValueLimits::lineValues()
{
    QFETCH(double, amount);
    QFETCH(double, price);
    QFETCH(QString, memo);
    QFETCH(QString, refusal);
    DocumentLine l;
    l.goodCode = QStringLiteral("G1");
    l.amount = amount;
    l.price = price;
    l.mem = memo;
    // The amount column is checked by itself; the product is checked apart from it.
    l.totalPrice = 0;
    // The returned refusal already carries the field's caption, so it is compared with the whole
    // sentence.
    QCOMPARE(LineEditing::valueRefusal(l), refusal);
}

QTEST_GUILESS_MAIN(TestValueLimits)
#include "tst_valuelimits.moc"
