#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <bit>
#include <cstdint>

// The rows a statement selects, one text per row with every value as the
// driver gives it: NULL as NULL and a double by its bits, so a test tells a
// number rewritten in its last bit, or a NULL made 0, from one left alone.
inline QStringList rawRows(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {QStringLiteral("<error> ") + sql};
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            QString text;
            if (v.isNull())
                text = QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::Double)
                text = QString::number(v.toDouble(), 'g', 17) + QLatin1Char('#')
                    + QString::number(std::bit_cast<std::uint64_t>(v.toDouble()), 16);
            else
                text = v.toString();
            values << q.record().fieldName(i) + QLatin1Char('=') + text;
        }
        rows << values.join(QLatin1Char(' '));
    }
    return rows;
}
