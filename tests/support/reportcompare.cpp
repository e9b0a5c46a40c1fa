/*
 * Compares two report results and returns the first mismatch as text, or an empty string when they
 * agree. diff first requires the same column list. It then walks the rows up to the shorter
 * length, comparing cells with sameValue and then marks. After that it reports a row-count
 * difference together with the first extra row. Finally it checks that got's marks cover its rows.
 */
#include "reportcompare.h"

#include <QDate>
#include <QStringList>

#include <cmath>

namespace ReportCompare {

bool sameValue(const QVariant& a, const QVariant& b, ReportColumn::Kind kind, double tolerance)
{
    // A NULL equals only another NULL, and two NULLs are equal whatever the kind.
    if (a.isNull() != b.isNull())
        return false;
    if (a.isNull())
        return true;
    switch (kind) {
    case ReportColumn::Quantity:
    case ReportColumn::Price:
    case ReportColumn::Amount:
    case ReportColumn::Number: {
        // Numbers pass within the tolerance plus a relative 1e-9 of x. With tolerance 0.002, 10.0
        // and 10.0015 differ by 0.0015 and count as equal.
        const double x = a.toDouble(), y = b.toDouble();
        return std::abs(x - y) <= tolerance + 1e-9 * std::abs(x);
    }
    case ReportColumn::Date:
        return a.toDate() == b.toDate();
    case ReportColumn::DocumentKind:
        return a.toInt() == b.toInt();
    // Text falls through to the string comparison after the switch.
    case ReportColumn::Text:
        break;
    }
    return a.toString() == b.toString();
}

QString rowText(const ReportResult& r, int row)
{
    QStringList cells;
    for (const QVariant& v : r.rows[row])
        cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return cells.join(QLatin1Char('|'));
}

QString diff(const ReportResult& got, const ReportResult& want, const Options& options)
{
    // Names carry the caption and kind only when the options ask, so by default only the field
    // names must agree.
    auto names = [&options](const ReportResult& r) {
        QStringList out;
        for (const ReportColumn& c : r.columns) {
            QString name = c.field;
            if (options.captions)
                name += QLatin1Char('/') + c.caption;
            if (options.kinds)
                name += QLatin1Char('/') + QString::number(c.kind);
            out << name;
        }
        return out;
    };
    const QStringList gf = names(got), wf = names(want);
    if (gf != wf)
        return QStringLiteral("columns %1 vs %2").arg(gf.join(QLatin1Char(',')), wf.join(QLatin1Char(',')));
    for (int i = 0; i < qMin(got.rows.size(), want.rows.size()); ++i) {
        // Cells are compared by got's column kinds, since the column lists already match by name.
        // value(c) yields a null QVariant for a row shorter than the columns.
        for (int c = 0; c < gf.size(); ++c)
            if (!sameValue(got.rows[i].value(c), want.rows[i].value(c), got.columns[c].kind, options.tolerance))
                return QStringLiteral("row %1 column %2:\n  got  %3\n  want %4")
                    .arg(i)
                    .arg(gf[c], rowText(got, i), rowText(want, i));
        // marks.value(i) gives a default-constructed mark when a list is short, so a missing mark
        // is compared as that default.
        if (got.marks.value(i) != want.marks.value(i))
            return QStringLiteral("row %1 mark %2 vs %3: %4")
                .arg(i)
                .arg(got.marks.value(i))
                .arg(want.marks.value(i))
                .arg(rowText(got, i));
    }
    // Rows beyond the common length are reported by the first one, taken from whichever result is
    // longer.
    if (got.rows.size() != want.rows.size()) {
        const ReportResult& longer = got.rows.size() > want.rows.size() ? got : want;
        const int i = int(qMin(got.rows.size(), want.rows.size()));
        return QStringLiteral("%1 rows vs %2; first extra (%3): %4")
            .arg(got.rows.size())
            .arg(want.rows.size())
            .arg(&longer == &got ? QStringLiteral("got") : QStringLiteral("want"), rowText(longer, i));
    }
    // Only got's marks are checked against its own row count.
    if (got.marks.size() != got.rows.size())
        return QStringLiteral("marks do not match the rows");
    return QString();
}

} // namespace ReportCompare
