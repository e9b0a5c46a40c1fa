#pragma once

#include "app/servicecontext.h"
#include "data/querycursor.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// What the goods picker (TDlgGoodXz) reads and marks: the goods list and its
// count, the stock rows of one good in the operator's depots, the working
// stock table, and the tempCode marks that keep the goods already chosen out of
// the list. Every function reports its database error through *error and its
// answer; nothing is shown here.
namespace PickerService {
// The list's filter: code prefix, name and specification parts, the category
// path (empty: every category), the fields to select in order, and the sort.
struct GoodsFilter
{
    QString code, name, spec;
    QString categoryPath;
    QStringList fields;
    QString sortField;
    bool sortDescending = false;
};

// Steps of buildStock, for a progress bar.
int stockSteps();
// The data module's fixed text for a mark that could not be written.
QString markFailText();

// Forgets the chosen goods of the last opening.
[[nodiscard]] bool clearMarks(const ServiceContext& ctx, QString* error);
// Marks a good as chosen: it leaves the list.
[[nodiscard]] bool mark(const ServiceContext& ctx, const QString& goodsCode, QString* error);

// Builds every good's stock per depot at once (progress gets the step, up to
// PickerStockTable::Steps), valued by the context's costing method.
[[nodiscard]] bool buildStock(const ServiceContext& ctx, const std::function<void(int)>& progress, QString* error);
// Fills one good's stock rows (after a failed full build, as each good is shown).
[[nodiscard]] bool fillStock(const ServiceContext& ctx, const QString& goodsCode, QString* error);

// Every good's stock rows in the operator's depots, held in memory: built on a
// worker's connection (its tempGood is its own) and read on the window's thread,
// row for row what openStock gives for each good.
class StockRows
{
public:
    // The names of a row's values, in order.
    static QStringList fields();
    // The good's rows (F_dept, F_amount, F_price, F_totalPrice) by depot; none
    // when it has no stock in the operator's depots.
    QList<QVariantList> rows(const QString& goodsCode) const;
    int goodsCount() const { return int(m_index.size()); }
    int rowCount() const { return int(m_rows.size()); }

private:
    friend bool buildStockRows(const ServiceContext& ctx, StockRows* out, QString* error);
    struct Row
    {
        QVariant dept, amount, price, totalPrice;
    };
    QList<Row> m_rows; // grouped by good, in the database's order
    QHash<QString, QPair<int, int>> m_index; // good -> first row, row count
};

// Builds every good's stock (as buildStock does, on ctx's own connection) and
// reads it into *out. Polls the worker's cancel flag and reports its progress;
// false with *error when it failed or was cancelled (*out is then left empty).
[[nodiscard]] bool buildStockRows(const ServiceContext& ctx, StockRows* out, QString* error);

// The goods not yet chosen and in use, matching the filter; nullptr with *error
// on failure (a field name that is not a plain column name is refused).
std::unique_ptr<QueryCursor> openGoods(const ServiceContext& ctx, const GoodsFilter& filter, QString* error);
[[nodiscard]] bool countGoods(const ServiceContext& ctx, const GoodsFilter& filter, int* count, QString* error);
// One good's stock rows (F_dept, F_amount, F_price, F_totalPrice) in the depots
// the operator may see, by depot.
std::unique_ptr<QueryCursor> openStock(const ServiceContext& ctx, const QString& goodsCode, QString* error);
// The good's whole row; *found false when there is none.
[[nodiscard]] bool goodsRecord(
    const ServiceContext& ctx, const QString& goodsCode, QSqlRecord* record, bool* found, QString* error);
} // namespace PickerService
