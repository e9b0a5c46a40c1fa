/*
 * Fills document lines from the goods table t_goods and keeps each line's derived values in step.
 * Each entry path finds one goods row through lineFindGood and copies it with copyGoods. The paths
 * are fillByCode for a typed code, lineFromBarcode and lineFromPicker. Each then sets a default
 * price from defaultUnitPrice, seeds the book and counted quantities from StockLookup when the
 * kind is 11, and ends in amountChanged, which sets the total and asks lineCost for the cost.
 * Database failures come back through the QString* error argument. valueRefusal and fieldCaption
 * check a line against the column limits before it is stored.
 */
#include "lineediting.h"

#include "app/messenger.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/valuelimits.h"
#include "documentkinds.h"
#include "stocklookup.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// A column the record lacks yields a null QVariant, so it reads as an empty string or 0.0 instead
// of failing. QSqlRecord::indexOf ignores case, so "F_name" finds the selected f_name.
QVariant lineGoodValue(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QString::fromLatin1(name));
    return i < 0 ? QVariant() : r.value(i);
}

// The caller's condition is appended as given and its values are bound from params; only the first
// matching row is used. False means either a failed statement (*error holds the driver text) or no
// match (*error cleared), and callers tell the two apart by whether the error is empty.
bool lineFindGood(
    const ServiceContext& ctx, const QString& where, const SqlParams& params, QSqlRecord& out, QString* error)
{
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q,
            QStringLiteral("select ") + LineEditing::goodsColumns() + QStringLiteral(" from t_goods where ") + where,
            params)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (error)
        error->clear();
    if (!q.next())
        return false;
    out = q.record();
    return true;
}

// The depot a kind's cost price is looked up in: the product depot for
// assembly and dismantling, else the window's depot field.
QString lineCostDepot(const Document& doc)
{
    return doc.depot.trimmed();
}
} // namespace

// Matching ignores case. The numbered user fields get built captions: "F_ZF3" becomes 字符项三 and
// "F_SZ2" becomes 数字项二. Only F_ZF1–5 and F_SZ1–3 qualify, so "F_SZ4" or the six-character "f_zf10"
// come back unchanged, in their original case.
QString LineEditing::fieldCaption(const QString& field)
{
    static const QHash<QString, QString> captions {
        {QStringLiteral("f_goodcode"), QStringLiteral("货品编号")},
        {QStringLiteral("f_goodname"), QStringLiteral("货品名称")},
        {QStringLiteral("f_tmcode"), QStringLiteral("条码")},
        {QStringLiteral("f_type"), QStringLiteral("类型")},
        {QStringLiteral("f_spec"), QStringLiteral("规格")},
        {QStringLiteral("f_unit"), QStringLiteral("单位")},
        {QStringLiteral("f_address"), QStringLiteral("产地")},
        {QStringLiteral("f_mem"), QStringLiteral("备注")},
        {QStringLiteral("f_amount"), QStringLiteral("数量")},
        {QStringLiteral("f_price"), QStringLiteral("单价")},
        {QStringLiteral("f_totalprice"), QStringLiteral("金额")},
        {QStringLiteral("f_cbprice"), QStringLiteral("成本")},
        {QStringLiteral("f_rate"), QStringLiteral("系数")},
        {QStringLiteral("f_curamount"), QStringLiteral("当前库存量")},
        {QStringLiteral("f_sjamount"), QStringLiteral("实际库存量")},
    };
    const QString f = field.toLower();
    if (const auto it = captions.constFind(f); it != captions.constEnd())
        return *it;
    static const char* const ordinals[] = {"一", "二", "三", "四", "五"};
    const int n = f.size() == 5 ? f.at(4).digitValue() : -1;
    if (n >= 1 && n <= 5 && f.startsWith(QLatin1String("f_zf")))
        return QStringLiteral("字符项") + QString::fromUtf8(ordinals[n - 1]);
    if (n >= 1 && n <= 3 && f.startsWith(QLatin1String("f_sz")))
        return QStringLiteral("数字项") + QString::fromUtf8(ordinals[n - 1]);
    return field;
}

// Fields are checked in a fixed order and the first refusal is returned, so the message names the
// first field over its limit. The order is the optional numbers (an unset one is skipped), the
// quantity×price product, F_SZ1–3, the texts, then F_ZF1–5, all against DepotD's limits.
QString LineEditing::valueRefusal(const DocumentLine& l)
{
    const QString table = QStringLiteral("DepotD");
    auto number = [&](const QString& field, std::optional<double> v) {
        return v ? ValueLimits::numberRefusal(fieldCaption(field), table, field, *v) : QString();
    };
    QList<std::pair<const char*, std::optional<double>>> numbers {{"F_Amount", l.amount}, {"F_Price", l.price},
        {"F_TotalPrice", l.totalPrice}, {"F_CBprice", l.cbPrice}, {"F_Rate", l.rate}, {"F_curAmount", l.curAmount},
        {"F_SJamount", l.sjAmount}};
    for (const auto& [field, v] : numbers)
        if (const QString why = number(QString::fromLatin1(field), v); !why.isEmpty())
            return why;
    // The amount a quantity and a price make must fit the amount's column too.
    if (const QString why = ValueLimits::numberRefusal(
            QStringLiteral("金额（数量×单价）"), table, QStringLiteral("F_TotalPrice"), l.amount * l.price);
        !why.isEmpty())
        return why;
    for (int i = 0; i < 3; ++i)
        if (const QString why = number(QStringLiteral("F_SZ%1").arg(i + 1), l.sz[i]); !why.isEmpty())
            return why;
    const QList<std::pair<const char*, QString>> texts {{"F_GoodCode", l.goodCode}, {"F_GoodName", l.goodName},
        {"F_TMcode", l.tmCode}, {"F_Type", l.type}, {"F_Spec", l.spec}, {"F_Unit", l.unit}, {"F_Address", l.address},
        {"F_Mem", l.mem}};
    for (const auto& [field, text] : texts) {
        const QString f = QString::fromLatin1(field);
        if (const QString why = ValueLimits::textRefusal(fieldCaption(f), table, f, text); !why.isEmpty())
            return why;
    }
    for (int i = 0; i < 5; ++i) {
        const QString f = QStringLiteral("F_ZF%1").arg(i + 1);
        if (const QString why = ValueLimits::textRefusal(fieldCaption(f), table, f, l.zf[i]); !why.isEmpty())
            return why;
    }
    return QString();
}

// copyGoods and the entry paths read F_salePrice, F_mem and the user fields by name from this
// list, so a column dropped here reads as empty or null there.
QString LineEditing::goodsColumns()
{
    return QStringLiteral("F_code,f_name,f_type,f_spec,f_address,f_unit,f_Enterprice, F_barCode,F_salePrice,F_mem,"
                          "F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3");
}

// Only the requested groups are overwritten: with userFields false the line keeps its ZF, SZ and
// RQ values, and with barcode false it keeps its barcode. A null SZ column leaves the number unset
// and a null RQ column an invalid QDate, so empty goods values stay apart from zero.
void LineEditing::copyGoods(const QSqlRecord& g, DocumentLine& line, bool userFields, bool barcode)
{
    line.goodCode = lineGoodValue(g, "F_code").toString();
    line.goodName = lineGoodValue(g, "F_name").toString();
    line.type = lineGoodValue(g, "F_type").toString();
    line.spec = lineGoodValue(g, "F_spec").toString();
    line.unit = lineGoodValue(g, "F_unit").toString();
    line.address = lineGoodValue(g, "F_address").toString();
    if (barcode)
        line.tmCode = lineGoodValue(g, "F_barCode").toString();
    if (!userFields)
        return;
    for (int i = 0; i < 5; ++i)
        line.zf[i] = g.value(g.indexOf(QStringLiteral("F_ZF%1").arg(i + 1))).toString();
    for (int i = 0; i < 3; ++i) {
        const QVariant v = g.value(g.indexOf(QStringLiteral("F_SZ%1").arg(i + 1)));
        line.sz[i] = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
        const QVariant d = g.value(g.indexOf(QStringLiteral("F_RQ%1").arg(i + 1)));
        line.rq[i] = d.isNull() ? QDate() : Dates::toDate(d);
    }
}

// The price source comes from the kind's entry, or Cost when the kind is unknown, and becomes
// Purchase for kinds 5 and -5 entered by barcode. The cost lookup waits in a lambda and runs only
// when it is needed. With lastPriceMode 1 no last price is looked up. Otherwise a zero last price
// falls back to the cost (Purchase) or to salePrice (Sales): last 0 and sale 12.5 give 12.5.
double LineEditing::defaultUnitPrice(const ServiceContext& ctx, const Document& doc, const QString& goodsCode,
    double salePrice, Entry entry, QString* error)
{
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    const int mode = ctx.opts().lastPriceMode();
    const QString client = doc.client.trimmed();
    auto cost = [&] { return StockLookup::GetCostPrice(ctx, lineCostDepot(doc), goodsCode, doc.code, error); };
    PriceSource src = k ? k->price : PriceSource::Cost;
    if ((doc.kind == 5 || doc.kind == -5) && entry == Entry::Barcode)
        src = PriceSource::Purchase;
    switch (src) {
    case PriceSource::Purchase: {
        if (mode == 1)
            return cost();
        const double last = StockLookup::GetLastPrice(ctx, goodsCode, client, 1, mode, error);
        // A failed last-price lookup returns 0 with the error set instead of falling back, so the
        // caller sees the failure rather than a substitute price.
        if (error && !error->isEmpty())
            return 0.0;
        return last != 0.0 ? last : cost();
    }
    case PriceSource::Sales: {
        if (mode == 1)
            return salePrice;
        const double last = StockLookup::GetLastPrice(ctx, goodsCode, client, -2, mode, error);
        if (error && !error->isEmpty())
            return 0.0;
        return last != 0.0 ? last : salePrice;
    }
    case PriceSource::Cost:
    case PriceSource::ProductDepotCost:
        return cost();
    }
    return 0.0;
}

// Kinds with costFromPrice cost quantity×price. Kinds 12 and 13 cost the quantity at the document
// depot's cost price, and kind 13 is also scaled by the rate: 4 at 2.5 with rate 3 gives 30. Any
// other kind looks the cost price up with an empty depot. After a failed lookup the caller must
// check *error.
double LineEditing::lineCost(const ServiceContext& ctx, const Document& doc, const DocumentLine& line, QString* error)
{
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    if (k && k->costFromPrice)
        return line.amount * line.price;
    if (doc.kind == 12 || doc.kind == 13) {
        double c = line.amount
            * StockLookup::GetCostPrice(ctx, doc.depot.trimmed(), line.goodCode, doc.code.trimmed(), error);
        // A component without a factor counts once: a missing factor must not zero the cost.
        if (doc.kind == 13)
            c *= line.rate.value_or(1.0);
        return c;
    }
    return line.amount * StockLookup::GetCostPrice(ctx, QString(), line.goodCode, doc.code, error);
}

// The total is set before the cost lookup, so it follows the new quantity even when the lookup
// fails; the old cost then stays. *error is always overwritten and is empty on success.
bool LineEditing::amountChanged(const ServiceContext& ctx, const Document& doc, DocumentLine& line, QString* error)
{
    line.totalPrice = line.amount * line.price;
    QString err;
    const double c = lineCost(ctx, doc, line, &err);
    if (error)
        *error = err;
    if (!err.isEmpty())
        return false;
    line.cbPrice = c;
    return true;
}

// No database is needed here: only kinds with costFromPrice tie the cost to the price, and for the
// rest the cost is left as it is.
void LineEditing::priceChanged(const Document& doc, DocumentLine& line)
{
    line.totalPrice = line.amount * line.price;
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    if (k && k->costFromPrice)
        line.cbPrice = line.amount * line.price;
}

// An unset book or counted quantity counts as 0: counted 12 and book 10 give quantity 2, and then
// the total and the cost follow through amountChanged.
bool LineEditing::countChanged(const ServiceContext& ctx, const Document& doc, DocumentLine& line, QString* error)
{
    line.amount = line.sjAmount.value_or(0.0) - line.curAmount.value_or(0.0);
    return amountChanged(ctx, doc, line, error);
}

bool LineEditing::fillByCode(
    const ServiceContext& ctx, const Document& doc, DocumentLine& line, const QString& goodsCode, QString* error)
{
    QSqlRecord g;
    QString err;
    if (!lineFindGood(ctx, QStringLiteral("f_code = :code "), {{QStringLiteral("code"), goodsCode}}, g, &err)) {
        if (error)
            *error = err;
        // An empty error after a failed lookup means no such good rather than a database failure;
        // only then is the message shown.
        if (err.isEmpty()) {
            const QString word = doc.isAssemblyKind() ? QStringLiteral("商品") : QStringLiteral("货品");
            ShowMess(
                word + QLatin1Char('"') + goodsCode + QStringLiteral("\"不存在，请检查输入？"), Messenger::Information);
        }
        return false;
    }
    const bool assembly = doc.isAssemblyKind();
    copyGoods(g, line, !assembly, !assembly);
    line.code = doc.code;
    const double sale = lineGoodValue(g, "F_salePrice").toDouble();
    line.price = defaultUnitPrice(ctx, doc, line.goodCode, sale, Entry::TypedCode, &err);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return false;
    }
    if (assembly)
        line.rate = 1.0;
    // Counted starts equal to book stock, so the quantity is 0 until a count is entered.
    if (doc.kind == 11) {
        line.curAmount = StockLookup::GetStockAmount(ctx, doc.depot, line.goodCode, doc.code, &err);
        line.sjAmount = line.curAmount;
        line.amount = 0;
    }
    // err may still hold a failed stock lookup, and it is tested first because amountChanged would
    // overwrite it.
    if (!err.isEmpty() || !amountChanged(ctx, doc, line, &err)) {
        if (error)
            *error = err;
        return false;
    }
    return true;
}

// Barcode entry copies the user fields and the barcode for every kind. Nothing is returned for a
// blank barcode, a quantity over F_Amount's limit, a missing good or a failed lookup.
std::optional<DocumentLine> LineEditing::lineFromBarcode(
    const ServiceContext& ctx, const Document& doc, const QString& barcode0, double quantity, QString* error)
{
    const QString barcode = barcode0.trimmed();
    if (barcode.isEmpty()) {
        ShowMess(QStringLiteral("请输入条码！"), Messenger::Information);
        return std::nullopt;
    }
    // A barcode typed into the quantity box is no quantity.
    if (const QString why = ValueLimits::numberRefusal(
            fieldCaption(QStringLiteral("F_Amount")), QStringLiteral("DepotD"), QStringLiteral("F_Amount"), quantity);
        !why.isEmpty()) {
        ShowMess(why, Messenger::Error);
        return std::nullopt;
    }
    QSqlRecord g;
    QString err;
    // Stocktaking counts stopped goods too; every other kind scans only goods in use.
    const QString where = doc.kind == 11 ? QStringLiteral("F_barCode = :code ")
                                         : QStringLiteral("COALESCE(F_flag,0) = 0 and F_barCode = :code ");
    if (!lineFindGood(ctx, where, {{QStringLiteral("code"), barcode}}, g, &err)) {
        if (error)
            *error = err;
        if (err.isEmpty())
            ShowMess(
                QStringLiteral("条码\"") + barcode + QStringLiteral("\"不存在，请检查输入？"), Messenger::Information);
        return std::nullopt;
    }
    DocumentLine line;
    copyGoods(g, line, true, true);
    line.code = doc.code;
    line.price
        = defaultUnitPrice(ctx, doc, line.goodCode, lineGoodValue(g, "F_salePrice").toDouble(), Entry::Barcode, &err);
    line.amount = quantity;
    // The scanned quantity adds to book stock: book 10 and 3 scanned give counted 13 and quantity
    // 3. The err test skips the stock lookup after a failed price lookup.
    if (err.isEmpty() && doc.kind == 11) {
        line.curAmount = StockLookup::GetStockAmount(ctx, doc.depot, line.goodCode, doc.code, &err);
        line.sjAmount = *line.curAmount + quantity;
    }
    if (!err.isEmpty() || !amountChanged(ctx, doc, line, &err)) {
        if (error)
            *error = err;
        return std::nullopt;
    }
    return line;
}

// A missing good shows no message here and gives nullopt with an empty error. The goods remark is
// copied into the line, but the barcode is not.
std::optional<DocumentLine> LineEditing::lineFromPicker(
    const ServiceContext& ctx, const Document& doc, const QString& goodsCode, QString* error)
{
    QSqlRecord g;
    QString err;
    if (!lineFindGood(ctx, QStringLiteral("f_code = :code "), {{QStringLiteral("code"), goodsCode}}, g, &err)) {
        if (error)
            *error = err;
        return std::nullopt;
    }
    const bool assembly = doc.isAssemblyKind();
    DocumentLine line;
    copyGoods(g, line, !assembly, false);
    line.mem = lineGoodValue(g, "F_mem").toString();
    line.code = doc.code;
    line.price
        = defaultUnitPrice(ctx, doc, line.goodCode, lineGoodValue(g, "F_salePrice").toDouble(), Entry::Picker, &err);
    if (err.isEmpty()) {
        if (doc.kind == 11) {
            line.curAmount = StockLookup::GetStockAmount(ctx, doc.depot, line.goodCode, doc.code, &err);
            line.sjAmount = line.curAmount;
            line.amount = 0;
        } else if (!assembly) {
            line.amount = 1;
        }
    }
    if (!err.isEmpty() || !amountChanged(ctx, doc, line, &err)) {
        if (error)
            *error = err;
        return std::nullopt;
    }
    return line;
}
