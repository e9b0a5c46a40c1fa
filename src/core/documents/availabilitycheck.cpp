/*
 * Checks stock before a document changes it. AvailabilityCheck::run uses the document kind's check
 * to pick the depot and goods, fetches their amounts in one StockLookup call, and walks the lines
 * in order. At a line that would leave stock negative it stays silent, shows an error or asks, by
 * mode. StockChange instead records depot and goods pairs with add and takes their amounts with
 * measureBefore. After the change, compare refuses a pair whose rounded stock ended negative and
 * lower; measureBefore must come before compare.
 */
#include "availabilitycheck.h"

#include "app/messenger.h"
#include "documentkinds.h"
#include "quantities.h"
#include "stocklookup.h"

#include <QHash>

namespace {
// Both message texts share this head, with remaining formatted to the caller's decimals.
QString availabilityShortfallHead(const AvailabilityCheck::Shortfall& s, int decimals)
{
    return QStringLiteral("货品 \"") + s.goodsCode + QStringLiteral("\" 在仓库 \"") + s.depotText
        + QStringLiteral("\" 中已经不足，操作会造成库存为 \"") + Quantities::format(s.remaining, decimals)
        + QStringLiteral("\"，");
}
} // namespace

QString AvailabilityCheck::refusalText(const Shortfall& s, int decimals)
{
    return availabilityShortfallHead(s, decimals) + QStringLiteral("当前操作不能继续！");
}

QString AvailabilityCheck::questionText(const Shortfall& s, int decimals)
{
    return availabilityShortfallHead(s, decimals) + QStringLiteral("当前操作继续吗？");
}

AvailabilityCheck::Outcome AvailabilityCheck::run(Connection& connection, const Document& doc, const QString& code,
    Mode mode, int decimals, Shortfall* first, QString* error)
{
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    // A kind that is unknown or needs no check passes without a look-up.
    if (!k || k->check == StockCheck::None)
        return Passed;

    struct Item
    {
        QString goods;
        double amount;
    };
    QList<Item> items;
    QString depotText;
    switch (k->check) {
    case StockCheck::HeaderDepot:
    case StockCheck::Counted:
        depotText = doc.depot;
        break;
    case StockCheck::SendingDepot:
    case StockCheck::Components:
        depotText = doc.client;
        break;
    case StockCheck::Product:
        depotText = doc.depot;
        break;
    case StockCheck::None:
        break;
    }
    // A Product check looks only at the document's product; the other checks take every line. Only
    // Components and Product trim the goods codes.
    if (k->check == StockCheck::Product) {
        if (doc.product)
            items.append({doc.product->goodCode.trimmed(), doc.product->amount});
    } else {
        for (const DocumentLine& l : doc.lines)
            items.append({k->check == StockCheck::Components ? l.goodCode.trimmed() : l.goodCode, l.amount});
    }
    // Line-based checks round the stock to the display decimals; Components and Product use it as
    // the look-up returns it.
    const bool rounded = k->check != StockCheck::Components && k->check != StockCheck::Product;
    const QString depot = depotText.trimmed();
    QStringList goods;
    goods.reserve(items.size());
    for (const Item& it : items)
        goods << it.goods;
    QString err;
    const QHash<QString, double> stocks = StockLookup::GetStockAmounts(connection, depot, goods, code.trimmed(), &err);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return Failed;
    }
    QHash<QString, double> earlier; // what the document's earlier lines already took
    for (const Item& it : items) {
        // Goods missing from the look-up count as zero stock.
        double stock = stocks.value(it.goods);
        if (rounded)
            stock = Quantities::round(stock, decimals);
        // taken accumulates per goods code, so lines of the same goods draw on one stock. With
        // stock 5 and two lines of 3, the first leaves 2 and the second -1, a shortfall.
        double& taken = earlier[it.goods];
        double remaining;
        // A Counted check adds the line amounts to the stock instead of subtracting them, so only
        // negative amounts lower it, and the result is rounded.
        if (k->check == StockCheck::Counted) {
            taken -= it.amount;
            remaining = Quantities::round(stock - taken, decimals);
        } else {
            taken += it.amount;
            remaining = stock - taken;
        }
        if (remaining >= 0)
            continue;
        const Shortfall s {it.goods, depotText, remaining};
        // first receives each shortfall as it is found; in Silent mode it is the only report.
        if (first)
            *first = s;
        if (mode == Silent)
            return Refused;
        if (mode == Refuse) {
            ShowMess(refusalText(s, decimals), Messenger::Error);
            return Refused;
        }
        // Any answer other than No lets the check go on to the later lines.
        if (ShowMess(questionText(s, decimals), Messenger::Question) == Messenger::No)
            return Declined;
    }
    return Passed;
}

void StockChange::add(int kind, const QString& depot, const QString& client, const QStringList& goods)
{
    QStringList depots;
    if (!depot.isEmpty())
        depots << depot;
    // Transfers take from their sending depot, assembly and dismantling move
    // their components in the components depot: both named in F_Client.
    if ((kind == 10 || kind == 12 || kind == 13) && !client.isEmpty() && client != depot)
        depots << client;
    for (const QString& g : goods)
        for (const QString& d : depots) {
            // The separator keeps distinct pairs apart: depot "ab" with goods "c" and depot "a"
            // with goods "bc" give different keys.
            const QString key = d + QChar(0) + g;
            if (m_known.contains(key))
                continue;
            m_known.insert(key);
            // Pairs keep their first-seen order, which measure's output follows.
            m_pairs.append({d, g});
        }
}

QStringList StockChange::goodsOf(const Document& doc)
{
    // Non-empty lines give their codes once each, in line order. An assembly-kind document adds
    // its trimmed product code unless a line already names it.
    QStringList out;
    QSet<QString> seen;
    for (const DocumentLine& l : doc.lines)
        if (!l.isEmpty() && !seen.contains(l.goodCode)) {
            seen.insert(l.goodCode);
            out << l.goodCode;
        }
    if (doc.isAssemblyKind() && doc.product) {
        const QString p = doc.product->goodCode.trimmed();
        if (!seen.contains(p))
            out << p;
    }
    return out;
}

bool StockChange::measure(QList<double>& out, QString* error) const
{
    // One batched look-up per depot (a change touches one or two).
    QStringList depots;
    QHash<QString, QStringList> goodsByDepot;
    // Groups goods by depot in first-seen order, so each depot is looked up once.
    for (const Pair& p : m_pairs) {
        auto it = goodsByDepot.find(p.depot);
        if (it == goodsByDepot.end()) {
            depots << p.depot;
            it = goodsByDepot.insert(p.depot, {});
        }
        it->append(p.goods);
    }
    QHash<QString, QHash<QString, double>> stock;
    for (const QString& depot : depots) {
        QString err;
        QHash<QString, double> amounts
            = StockLookup::GetStockAmounts(m_connection, depot, goodsByDepot.value(depot), QString(), &err);
        if (!err.isEmpty()) {
            if (error)
                *error = err;
            return false;
        }
        stock.insert(depot, std::move(amounts));
    }
    out.clear();
    out.reserve(m_pairs.size());
    for (const Pair& p : m_pairs)
        out << stock.constFind(p.depot)->value(p.goods);
    return true;
}

bool StockChange::measureBefore(QString* error)
{
    return measure(m_before, error);
}

AvailabilityCheck::Outcome StockChange::compare(int decimals, AvailabilityCheck::Shortfall* first, QString* error)
{
    QList<double> after;
    if (!measure(after, error))
        return AvailabilityCheck::Failed;
    // Pairs are compared only as far as the before list reaches. Without an earlier measureBefore,
    // the loop does nothing and the change passes.
    for (int i = 0; i < m_pairs.size() && i < m_before.size(); ++i) {
        // Rounded as the stock is shown, so sums of the same lines in another
        // order never count as a change.
        const double was = Quantities::round(m_before[i], decimals);
        const double now = Quantities::round(after[i], decimals);
        // Only stock that ends negative and lower than before is refused: -2 to -3 is refused, -3
        // to -2 and 1 to 0 pass, and 1 to -0.5 is refused.
        if (now >= 0 || now >= was)
            continue;
        if (first)
            *first = {m_pairs[i].goods, m_pairs[i].depot, now};
        return AvailabilityCheck::Refused;
    }
    return AvailabilityCheck::Passed;
}
