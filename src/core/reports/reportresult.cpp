/*
 * Holds a report grid's columns, its rows and one mark per row, and turns stored values into what
 * the grid shows. A build fills the columns, appends one row and one mark per record, and ends
 * with finish(). finish() either empties the rows on a read error or drops the price and amount
 * columns for an operator without the price right. text() and footer() then format the finished
 * result with the options' display formats, and isBlank() hides the placeholder cells of balance
 * and separator rows.
 */
#include "reportresult.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "data/gridformat.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

int ReportResult::columnOf(const QString& field) const
{
    // A linear scan where the first matching column wins, so a duplicate field name is never found
    // past its first occurrence.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportResult::value(int row, const QString& field) const
{
    const int c = columnOf(field);
    // An unknown field or a row out of range gives an invalid QVariant rather than failing.
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row].value(c);
}

bool ReportResult::isBlank(int row, int column) const
{
    if (row < 0 || row >= marks.size() || column < 0 || column >= columns.size())
        return false;
    const Mark m = marks[row];
    if (m != Opening && m != Closing && m != Separator)
        return false;
    // Balance and separator rows carry placeholder dates and texts nobody should see.
    static const QStringList balanceBlank {QStringLiteral("f_spec"), QStringLiteral("f_unit"), QStringLiteral("f_code"),
        QStringLiteral("f_makedate"), QStringLiteral("f_client"), QStringLiteral("f_address"), QStringLiteral("f_date"),
        QStringLiteral("g_type"), QStringLiteral("f_rq1"), QStringLiteral("f_rq2"), QStringLiteral("f_rq3")};
    static const QStringList separatorBlank {QStringLiteral("f_goodcode"), QStringLiteral("f_name"),
        QStringLiteral("f_amount"), QStringLiteral("f_price"), QStringLiteral("f_totalprice")};
    const QString f = columns[column].field.toLower();
    // Balance fields show empty on opening, closing and separator rows alike, but goods fields
    // only on separators: f_name shows on an opening row and is blank on a separator row.
    return balanceBlank.contains(f) || (m == Separator && separatorBlank.contains(f));
}

QString ReportResult::text(int row, int column, const SysOptions& options) const
{
    // Blankness is tested before the value is read, so a balance row's placeholder date never
    // reaches the formatter.
    if (row < 0 || row >= rows.size() || column < 0 || column >= columns.size() || isBlank(row, column))
        return QString();
    const QVariant v = rows[row].value(column);
    const ReportColumn& c = columns[column];
    switch (c.kind) {
    case ReportColumn::DocumentKind:
        return v.isNull() ? QString() : kindLabel(v.toInt());
    case ReportColumn::Quantity:
        return GridFormat::displayText(v, options.quantityFormat());
    case ReportColumn::Price:
        return GridFormat::displayText(v, options.priceFormat());
    case ReportColumn::Amount:
        return GridFormat::displayText(v, options.amountFormat());
    case ReportColumn::Number:
    case ReportColumn::Date:
    case ReportColumn::Text:
        break;
    }
    // Numbers, dates and texts reach the formatter with no format string.
    return GridFormat::displayText(v, QString());
}

QString ReportResult::footer(int column, const SysOptions& options) const
{
    if (column < 0 || column >= columns.size())
        return QString();
    const ReportColumn& c = columns[column];
    // A fixed text wins over a sum even when footerSum is set.
    if (!c.footerText.isEmpty())
        return c.footerText;
    if (!c.footerSum)
        return QString();
    double sum = 0;
    for (const QVariantList& r : rows)
        sum += r.value(column).toDouble();
    QString format;
    if (c.kind == ReportColumn::Quantity)
        format = options.quantityFormat();
    else if (c.kind == ReportColumn::Price)
        format = options.priceFormat();
    else if (c.kind == ReportColumn::Amount)
        format = options.amountFormat();
    return GridFormat::formatNumber(sum, format);
}

void ReportResult::removeValueColumns()
{
    // Walks backwards so that removing column c does not shift the indices still to visit, and
    // each row loses the same position so rows stay aligned with columns.
    for (int c = int(columns.size()) - 1; c >= 0; --c) {
        if (!columns[c].value)
            continue;
        columns.removeAt(c);
        for (QVariantList& r : rows)
            r.removeAt(c);
    }
}

QString ReportResult::kindLabel(int kind)
{
    static const QHash<int, QString> labels {
        {-100, QStringLiteral("期初结存")},
        {1, QStringLiteral("采购进货")},
        {-1, QStringLiteral("采购退货")},
        {2, QStringLiteral("销售退货")},
        {-2, QStringLiteral("销售出库")},
        {3, QStringLiteral("生产入库")},
        {4, QStringLiteral("领用退库")},
        {-3, QStringLiteral("部门领用")},
        {5, QStringLiteral("其他入库")},
        {-5, QStringLiteral("其他出库")},
        {10, QStringLiteral("仓库调入")},
        {11, QStringLiteral("仓库盘点")},
        {12, QStringLiteral("货品组装")},
        {13, QStringLiteral("货品拆卸")},
        {100, QStringLiteral("期末结存")},
    };
    return labels.value(kind);
}

void ReportResult::applyPriceRight(const Session& session)
{
    if (!session.maySeePrices())
        removeValueColumns();
}

bool ReportResult::finish(const QSqlQuery& q, const Session& session, QString* error)
{
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        // The columns stay and only rows and marks go, so the two lists keep the same length.
        rows.clear();
        marks.clear();
        return false;
    }
    // Applied only once every row is read, so the dropped columns' cells also leave each row.
    applyPriceRight(session);
    return true;
}
