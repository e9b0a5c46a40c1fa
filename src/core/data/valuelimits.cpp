/*
 * Checks numbers and text against the limits the schema allows, and turns a problem into a refusal
 * message. measureOf picks a Measure from a column's Schema type, splitting Float columns by name
 * into quantities, money and plain numbers. numberProblem and textProblem return an empty string
 * when the value fits and a problem text otherwise, which refusal prefixes with a caption. Unknown
 * columns fall back to Number and to unbounded, non-memo text.
 */
#include "valuelimits.h"

#include "schema.h"

#include <QSet>
#include <cmath>

namespace {
// "1000000000000" -> "1,000,000,000,000"
QString limitsGrouped(double v)
{
    QString digits = QString::number(v, 'f', 0);
    // Inserts from the right so earlier positions stay valid: for "1234567" i runs 4 then 1,
    // giving "1234,567" then "1,234,567".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

bool limitsAllowedControl(char32_t c, bool memo)
{
    // Only tab, LF and CR are let through, and only in memo columns.
    return memo && (c == U'\t' || c == U'\n' || c == U'\r');
}
} // namespace

namespace ValueLimits {
double limit(Measure m)
{
    switch (m) {
    case Measure::Quantity:
        return quantityLimit;
    case Measure::Money:
        return moneyLimit;
    case Measure::Number:
        return numberLimit;
    case Measure::Integer:
        return integerLimit;
    }
    // Reached only for a Measure value outside the listed ones.
    return numberLimit;
}

std::optional<Measure> measureOf(const QString& table, const QString& column)
{
    const Schema::Column* c = Schema::column(table, column);
    if (!c)
        return std::nullopt;
    // Identity, Text, Memo, DateTime and Blob columns get no measure.
    switch (c->type) {
    case Schema::Type::Int:
    case Schema::Type::Bit:
        return Measure::Integer;
    case Schema::Type::Money:
        return Measure::Money;
    case Schema::Type::Float:
        break;
    default:
        return std::nullopt;
    }
    // Float columns by what they hold: quantities, or prices and amounts kept as floats.
    static const QSet<QString> quantities {QStringLiteral("f_amount"), QStringLiteral("f_curamount"),
        QStringLiteral("f_sjamount"), QStringLiteral("f_begamount"), QStringLiteral("f_deptup"),
        QStringLiteral("f_deptdown")};
    static const QSet<QString> money {QStringLiteral("f_price"), QStringLiteral("f_totalprice"),
        QStringLiteral("f_cbprice"), QStringLiteral("f_enterprice"), QStringLiteral("f_saleprice"),
        QStringLiteral("f_begprice")};
    // Lowercased because Schema::column matches names without regard to case while the sets hold
    // lower-case names.
    const QString name = c->name.toLower();
    if (quantities.contains(name))
        return Measure::Quantity;
    if (money.contains(name))
        return Measure::Money;
    return Measure::Number;
}

QString numberProblem(double value, Measure m)
{
    if (!std::isfinite(value))
        return QStringLiteral("不是有效的数字");
    const double lim = limit(m);
    if (m == Measure::Integer) {
        if (value != std::trunc(value))
            return QStringLiteral("必须是整数");
        // Integers keep the range from -lim to lim-1; with a limit of 100, -100 and 99 pass while
        // 100 is refused.
        if (value >= lim || value < -lim)
            return QStringLiteral("超出允许范围，须在%1到%2之间")
                .arg(QStringLiteral("-") + limitsGrouped(lim), limitsGrouped(lim - 1));
        return QString();
    }
    // Other measures compare the absolute value, which must stay strictly below the limit.
    if (std::fabs(value) >= lim)
        return QStringLiteral("超出允许范围，绝对值须小于%1").arg(limitsGrouped(lim));
    return QString();
}

QString textProblem(const QString& text, int width, bool memo)
{
    // Counts code points, so a surrogate pair such as an emoji is one character against the width.
    int length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(ch, text.at(i + 1));
            ++i;
        } else if (ch.isSurrogate()) {
            // Half a character: the backends would store it differently, or not at all.
            return QStringLiteral("含有无效的字符（U+%1）").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        }
        ++length;
        // Covers the C0 range, DEL and the C1 range.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (control && !limitsAllowedControl(c, memo))
            return QStringLiteral("含有不允许的控制字符（U+%1）").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    if (width > 0 && length > width)
        return QStringLiteral("太长，最多%1个字符").arg(width);
    return QString();
}

QString numberProblem(const QString& table, const QString& column, double value)
{
    // A column without a measure is checked as Number.
    return numberProblem(value, measureOf(table, column).value_or(Measure::Number));
}

QString textProblem(const QString& table, const QString& column, const QString& text)
{
    const Schema::Column* c = Schema::column(table, column);
    // An unknown column gets width 0 and non-memo rules: no length limit, but control characters
    // are refused.
    return textProblem(text, c ? c->width : 0, c && c->type == Schema::Type::Memo);
}

QString refusal(const QString& caption, const QString& problem)
{
    // No problem yields an empty refusal, so callers can test isEmpty().
    return problem.isEmpty() ? QString() : caption + problem + QStringLiteral("！");
}

QString numberRefusal(const QString& caption, double value, Measure m)
{
    return refusal(caption, numberProblem(value, m));
}

QString numberRefusal(const QString& caption, const QString& table, const QString& column, double value)
{
    return refusal(caption, numberProblem(table, column, value));
}

QString textRefusal(const QString& caption, const QString& table, const QString& column, const QString& text)
{
    return refusal(caption, textProblem(table, column, text));
}

QString captionOf(const QString& label)
{
    QString c = label;
    // Strips ASCII and ideographic spaces and both colon forms, so a label "Price :" becomes
    // "Price".
    c.remove(QLatin1Char(' '));
    c.remove(QChar(0x3000));
    c.remove(QStringLiteral("："));
    c.remove(QLatin1Char(':'));
    return c;
}
} // namespace ValueLimits
