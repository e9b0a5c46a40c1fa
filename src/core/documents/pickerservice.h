#pragma once

#include "app/servicecontext.h"
#include "data/querycursor.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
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
