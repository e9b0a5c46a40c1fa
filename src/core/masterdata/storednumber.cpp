/*
 * Turns a stored number into the text an editor shows and back again. Reading a box the operator
 * left alone returns the stored value itself, not a reparse of its formatted text. NumberText and
 * GridFormat do the formatting and parsing.
 */
#include "storednumber.h"

#include "data/gridformat.h"
#include "data/numbertext.h"

StoredNumber StoredNumber::shownAs(std::optional<double> stored, const QString& displayFormat)
{
    StoredNumber n;
    n.stored = stored;
    if (stored)
        n.shown
            = displayFormat.isEmpty() ? NumberText::exact(*stored) : GridFormat::formatNumber(*stored, displayFormat);
    return n;
}

bool StoredNumber::read(const QString& text, std::optional<double>* out, std::optional<double> whenEmpty) const
{
    // Comparing with the shown text first keeps a rounded display lossless: stored 1.23456 shown
    // as "1.23" under "0.##" reads back as 1.23456, not 1.23.
    if (text.trimmed() == shown.trimmed()) {
        *out = stored;
        return true;
    }
    double d = 0;
    switch (NumberText::parse(text, &d)) {
    case NumberText::Parse::Number:
        *out = d;
        return true;
    case NumberText::Parse::Empty:
        *out = whenEmpty;
        return true;
    case NumberText::Parse::Invalid:
        break;
    }
    return false;
}

QString StoredNumber::invalidText(const QString& caption)
{
    return caption + QStringLiteral("不是有效的数字，请重新输入！");
}

QVariant StoredNumber::param(std::optional<double> value)
{
    // An invalid QVariant binds as NULL on both drivers; a typed one would bind 0.
    return value ? QVariant(*value) : QVariant();
}

std::optional<double> StoredNumber::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}
