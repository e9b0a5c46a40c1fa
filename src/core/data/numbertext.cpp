#include "numbertext.h"

#include <QLocale>
#include <QRegularExpression>

namespace NumberText {
Parse parse(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Parse::Empty;
    // Either plain digits or digits grouped by three with commas; a fraction after a point.
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:\\d+|\\d{1,3}(?:,\\d{3})+)?(?:\\.\\d*)?$"));
    if (!re.match(t).hasMatch())
        return Parse::Invalid;
    QString plain = t;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double d = QLocale::c().toDouble(plain, &ok);
    // "+", "-", "." and "-." match the pattern but are not numbers.
    if (!ok)
        return Parse::Invalid;
    if (out)
        *out = d;
    return Parse::Number;
}

QString exact(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c.toString(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace NumberText
