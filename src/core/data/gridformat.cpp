/*
 * Turns column names and cell values into what a grid shows. formatFor picks a number format by a
 * numbered scheme, priceAction decides what happens to a price column, and displayText renders a
 * cell through isNumber and formatNumber, which parses each display format once per thread.
 * typicalText and markDefaultWidths let a column that is still at its designed width grow to fit
 * typical content.
 */
#include "gridformat.h"

#include "app/sysoptions.h"
#include "data/dates.h"
#include "data/gridlayout.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace GridFormat {

Formats Formats::fromOptions(const SysOptions& o)
{
    return {o.quantityFormat(), o.priceFormat(), o.amountFormat()};
}

PriceAction priceAction(const QString& fieldName, int priceHandling, bool operatorSeesPrices)
{
    // The price test is a case-insensitive substring match, and any handling value other than 1 or
    // 3, 0 included, keeps the column.
    if (operatorSeesPrices || !fieldName.toLower().contains(QLatin1String("price")))
        return PriceAction::Keep;
    if (priceHandling == 1)
        return PriceAction::Remove;
    if (priceHandling == 3)
        return PriceAction::Hide;
    return PriceAction::Keep;
}

namespace {
bool gfContainsAny(const QString& lower, std::initializer_list<const char*> parts)
{
    for (const char* p : parts) {
        if (lower.contains(QLatin1String(p)))
            return true;
    }
    return false;
}
} // namespace

ColumnFormat formatFor(const QString& fieldName, int scheme, const Formats& f)
{
    // Each matching test overwrites the previous one, so order decides: under scheme 3
    // "f_beginprice" takes the quantity format through "begin", then the amount format through
    // "beginprice".
    const QString n = fieldName.toLower();
    ColumnFormat r;
    auto set = [&r](const QString& fmt) {
        r.matched = true;
        r.displayFormat = fmt;
    };
    switch (scheme) {
    case 1:
        if (n.contains(QLatin1String("_rate")))
            set(f.quantity);
        if (n.contains(QLatin1String("_price")))
            set(f.price);
        if (gfContainsAny(n, {"totalprice", "cbprice"}))
            set(f.amount);
        // This test runs last, so under scheme 1 any name holding "amount" ends up with the
        // quantity format.
        if (n.contains(QLatin1String("amount")))
            set(f.quantity);
        break;
    case 3:
        if (gfContainsAny(n, {"begin", "enter", "out", "end"}))
            set(f.quantity);
        if (gfContainsAny(n, {"beginprice", "enterpric", "outpric", "endpric"}))
            set(f.amount);
        break;
    case 6:
        if (n.contains(QLatin1String("price")))
            set(f.amount);
        if (n.contains(QLatin1String("rate")))
            set(f.quantity);
        break;
    case 7:
        if (n.contains(QLatin1String("price")))
            set(f.amount);
        if (n.contains(QLatin1String("amount"))) {
            set(f.quantity);
            r.footerSum = true;
        }
        break;
    default:
        break;
    }
    return r;
}

namespace {
// One ';' section of a display format, reduced to counts; valid is false when the section holds no
// '0', '#', ',' or '.'.
struct GfNumberPattern
{
    QString prefix, suffix;
    bool thousands = false;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool valid = false;
};

GfNumberPattern gfParseNumberPattern(const QString& section)
{
    GfNumberPattern p;
    int first = -1, last = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return p;
    p.valid = true;
    p.prefix = section.left(first).remove(QLatin1Char('"'));
    p.suffix = section.mid(last + 1).remove(QLatin1Char('"'));
    // Example ",0.00": the integer part ",0" gives thousands and minInt 1, and the fraction "00"
    // gives minDec 2 and maxDec 2. "#,##0.00##" gives minInt 1, minDec 2 and maxDec 4.
    const QString body = section.mid(first, last - first + 1);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString decPart = dot < 0 ? QString() : body.mid(dot + 1);
    p.thousands = intPart.contains(QLatin1Char(','));
    p.minInt = int(intPart.count(QLatin1Char('0')));
    for (QChar c : decPart) {
        if (c == QLatin1Char('0')) {
            ++p.minDec;
            ++p.maxDec;
        } else if (c == QLatin1Char('#')) {
            ++p.maxDec;
        }
    }
    return p;
}

QString gfPlainNumber(double v)
{
    // Up to 15 significant digits: what was stored, without binary noise or an exponent.
    QString s = QString::number(v, 'g', 15);
    // Example 0.00001: 'g' gives "1e-05", fixed notation gives "0.0000100000", and trimming leaves
    // "0.00001". Values of 1e15 or more, values below 1e-10, and values that are not finite keep
    // the 'g' text.
    if (s.contains(QLatin1Char('e')) && std::isfinite(v) && std::fabs(v) < 1e15 && std::fabs(v) >= 1e-10) {
        s = QString::number(v, 'f', 10);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}
} // namespace

QString formatNumber(double value, const QString& displayFormat)
{
    if (displayFormat.trimmed().isEmpty())
        return gfPlainNumber(value);
    if (!std::isfinite(value))
        return QString::number(value);
    // Grids and exports format the same few formats millions of times: parse each once.
    struct Parsed
    {
        GfNumberPattern positive, negative;
        QString positiveText, negativeText;
        bool hasNegative = false;
    };
    thread_local QHash<QString, Parsed> cache;
    auto it = cache.constFind(displayFormat);
    if (it == cache.constEnd()) {
        Parsed parsed;
        // Only the first two sections count; an empty second one, as in "0.00;", leaves negatives
        // to the positive pattern with a leading minus.
        const QStringList sections = displayFormat.split(QLatin1Char(';'));
        parsed.positiveText = sections.first();
        parsed.positive = gfParseNumberPattern(parsed.positiveText);
        if (sections.size() > 1 && !sections.at(1).isEmpty()) {
            parsed.hasNegative = true;
            parsed.negativeText = sections.at(1);
            parsed.negative = gfParseNumberPattern(parsed.negativeText);
        }
        // Once it holds more than 256 formats, the whole per-thread cache is dropped before the
        // new one goes in.
        if (cache.size() > 256)
            cache.clear();
        it = cache.insert(displayFormat, parsed);
    }
    // A negative section replaces the minus sign: "0.00;(0.00)" shows -3 as "(3.00)".
    const bool negSection = value < 0 && it->hasNegative;
    const GfNumberPattern& p = negSection ? it->negative : it->positive;
    if (!p.valid)
        return negSection ? it->negativeText : it->positiveText;
    const double a = std::fabs(value);
    // Round half away from zero; the tiny nudge absorbs binary noise like 2.675.
    const double scale = std::pow(10.0, p.maxDec);
    // Example 2.675 at two decimals: times 100 it is just under 267.5 in binary, the 1 + 4 epsilon
    // factor lifts it past, so floor gives 268 and the result is 2.68.
    const double rounded = std::floor(a * scale * (1 + 4 * std::numeric_limits<double>::epsilon()) + 0.5) / scale;
    QString digits = QString::number(rounded, 'f', p.maxDec);
    QString intDigits = digits, decDigits;
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        intDigits = digits.left(dot);
        decDigits = digits.mid(dot + 1);
    }
    // Zeros beyond the '0' places are dropped: "#,##0.00##" prints 1.5 as "1.5000" and keeps
    // "1.50".
    while (decDigits.size() > p.minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    // Without a '0' before the point a lone zero is dropped, so "#.##" shows 0.5 as ".5"; 0 itself
    // still shows as "0" through the empty check below.
    if (intDigits == QLatin1String("0") && p.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < p.minInt)
        intDigits.prepend(QLatin1Char('0'));
    // Separators go in from the right every three digits: "1234567" becomes "1,234,567".
    if (p.thousands) {
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    QString out = intDigits;
    if (!decDigits.isEmpty())
        out += QLatin1Char('.') + decDigits;
    if (out.isEmpty())
        out = QStringLiteral("0");
    const bool isZero = rounded == 0;
    out = p.prefix + out + p.suffix;
    // A value that rounds to zero gets no minus, so -0.001 under "0.00" shows "0.00"; otherwise
    // the minus goes before the prefix.
    if (value < 0 && !negSection && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

bool isNumber(const QVariant& value, bool textCounts, double* out)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (out)
            *out = value.toDouble();
        return true;
    case QMetaType::QString:
        // Text counts only when the caller asks for it; it is trimmed first, and on failure *out
        // keeps its old value.
        if (textCounts) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            if (ok && out)
                *out = d;
            return ok;
        }
        return false;
    default:
        return false;
    }
}

QString displayText(const QVariant& value, const QString& displayFormat)
{
    if (value.isNull())
        return QString();
    double d = 0;
    // Numeric text is formatted only when the column has a format.
    if (isNumber(value, !displayFormat.isEmpty(), &d))
        return formatNumber(d, displayFormat);
    // 1900-08-14 stands for "no date"; every date before 1901-08-14 is shown empty.
    if (Dates::isBlankValue(value))
        return QString();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    const QString s = value.toString();
    // SQLite keeps dates as text; a midnight stamp is shown as the date alone.
    if (s.size() == 19 && s.endsWith(QLatin1String(" 00:00:00")) && s.at(4) == QLatin1Char('-')
        && s.at(7) == QLatin1Char('-'))
        return s.left(10);
    return s;
}

QString typicalText(const QString& fieldName, const QString& caption)
{
    // Lengths a shop's own data commonly reaches, not the longest possible.
    static const QHash<QString, QString> typical = {
        {QStringLiteral("f_type"), QStringLiteral("\\办公用品\\纸张本册")},
        {QStringLiteral("f_spec"), QStringLiteral("PH2×150mm")},
        {QStringLiteral("f_tmcode"), QStringLiteral("6901000142001")},
        {QStringLiteral("f_barcode"), QStringLiteral("6901000142001")},
        {QStringLiteral("f_address"), QStringLiteral("内蒙古呼和浩特")}, // a place of origin
        {QStringLiteral("f_phone"), QStringLiteral("0571-88001234")},
        {QStringLiteral("f_handphone"), QStringLiteral("13800138000")},
        {QStringLiteral("f_fax"), QStringLiteral("0571-88001234")},
        {QStringLiteral("f_bank"), QStringLiteral("中国工商银行杭州分行")},
        {QStringLiteral("f_account"), QStringLiteral("6222021001012345678")},
        {QStringLiteral("f_ratecode"), QStringLiteral("91330100MA2H123456")},
        {QStringLiteral("f_email"), QStringLiteral("sales@example.com")},
        {QStringLiteral("f_homepage"), QStringLiteral("www.example.com.cn")},
    };
    // A partner's address shares the field name of a good's place of origin.
    if (caption.contains(QStringLiteral("地址")))
        return QStringLiteral("石家庄市裕华区槐安路200号");
    // The caption test runs first, so it wins over any field name. Field names are trimmed and
    // lower-cased before the lookup, and an unknown one gives empty text.
    return typical.value(fieldName.trimmed().toLower());
}

// Each stored column takes the first designed column with the same field name, compared
// case-insensitively after trimming. A stored width of 0 or less also counts as default, and a
// stored column with no designed match keeps its flag.
void markDefaultWidths(QList<GridColumnDef>& stored, const QList<GridColumnDef>& designed)
{
    for (GridColumnDef& s : stored) {
        for (const GridColumnDef& d : designed) {
            if (d.fieldName.compare(s.fieldName.trimmed(), Qt::CaseInsensitive) == 0) {
                // Example: with a designed width of 120, a stored 120 or 0 is default, while a
                // stored 150 keeps the operator's width.
                s.widthIsDefault = s.width <= 0 || s.width == d.width;
                break;
            }
        }
    }
}

} // namespace GridFormat
