#include "stocklinescan.h"

#include "data/connection.h"
#include "data/dates.h"
#include "sqlitereader.h"

#include <algorithm>

namespace {
struct ScanHeader
{
    int depot = 0, client = 0;
    int kind = 0; // COALESCE(F_Flag,0)
    bool directionNull = true;
    double direction = 0; // F_OperFlag
    bool opening = false, period = false, closing = false;
};

struct ScanKey
{
    int depot, good, variant;
    bool operator==(const ScanKey& o) const { return depot == o.depot && good == o.good && variant == o.variant; }
};

size_t qHash(const ScanKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.depot, k.good, k.variant);
}

struct ScanTuple
{
    int text[5];
};
} // namespace

bool StockLineScan::available(Connection& connection)
{
    return SqliteReader::available(connection);
}

int StockLineScan::intern(QByteArrayView text, bool null)
{
    if (null)
        return 0;
    const QByteArray key = QByteArray::fromRawData(text.data(), text.size());
    const auto it = m_ids.constFind(key);
    if (it != m_ids.cend())
        return *it;
    const int id = int(m_texts.size());
    m_texts << QByteArray(text.data(), text.size());
    m_ids.insert(m_texts.last(), id);
    return id;
}

QVariant StockLineScan::text(int id) const
{
    if (id == 0)
        return QVariant(QMetaType(QMetaType::QString));
    if (m_strings.size() < m_texts.size())
        m_strings.resize(m_texts.size());
    QVariant& s = m_strings[id];
    if (!s.isValid())
        s = QString::fromUtf8(m_texts[id]);
    return s;
}

bool StockLineScan::run(Connection& c, const Setup& setup, QString* error)
{
    m_groups.clear();
    m_ids.clear();
    m_texts = {QByteArray()}; // id 0: NULL
    m_strings.clear();
    m_ranks.clear();
    auto fail = [&](const SqliteReader& r) {
        if (error)
            *error = r.errorString();
        m_groups.clear();
        return false;
    };
    SqlParams params;
    const QDate closeBefore = setup.to.addDays(1);
    if (setup.dated) {
        params.insert(QStringLiteral("openBefore"), Dates::sqlDate(setup.from));
        params.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
        params.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(setup.from, closeBefore)));
    }

    // Headers by code, with the figure groups their date falls into.
    QHash<QByteArray, ScanHeader> headers;
    {
        SqliteReader r(c);
        const QString sql = setup.dated
            ? QStringLiteral("select F_Code,F_Depot,F_Client,COALESCE(F_Flag,0),F_OperFlag,case when F_MakeDate < "
                             ":openBefore then 1 else 0 end,case when F_MakeDate >= :openBefore and F_MakeDate < "
                             ":closeBefore then 1 else 0 end,case when F_MakeDate < :closeBefore then 1 else 0 end "
                             "from DepotM where F_MakeDate < :scanBefore")
            : QStringLiteral("select F_Code,F_Depot,F_Client,COALESCE(F_Flag,0),F_OperFlag,0,0,1 from DepotM");
        if (!r.exec(sql, params))
            return fail(r);
        while (r.next()) {
            if (r.isNull(0))
                continue; // joins no line
            ScanHeader h;
            h.depot = intern(r.text(1), r.isNull(1));
            h.client = intern(r.text(2), r.isNull(2));
            h.kind = int(r.integer(3));
            h.directionNull = r.isNull(4);
            h.direction = r.real(4);
            h.opening = r.integer(5) != 0;
            h.period = r.integer(6) != 0;
            h.closing = r.integer(7) != 0;
            const QByteArrayView code = r.text(0);
            headers.insert(QByteArray(code.data(), code.size()), h);
        }
        if (!r.errorString().isEmpty())
            return fail(r);
    }

    QHash<ScanKey, int> index;
    QList<QList<ScanTuple>> variants; // by good id
    auto groupOf = [&](int depot, int good, int variant, const ScanTuple& tuple) -> Group& {
        const ScanKey key {depot, good, variant};
        auto it = index.constFind(key);
        if (it == index.cend()) {
            Group g;
            g.depot = depot;
            g.good = good;
            for (int i = 0; i < 5; ++i)
                g.text[i] = tuple.text[i];
            m_groups << g;
            it = index.insert(key, int(m_groups.size()) - 1);
        }
        return m_groups[*it];
    };
    // The variant of the good's descriptive texts in the row, from column first on.
    ScanTuple tuple {};
    auto variantOf = [&](const SqliteReader& r, int good, int first) {
        if (!setup.descriptive)
            return 0;
        if (variants.size() <= good)
            variants.resize(good + 1);
        QList<ScanTuple>& list = variants[good];
        for (int v = 0; v < list.size(); ++v) {
            bool same = true;
            for (int i = 0; i < 5 && same; ++i) {
                const int id = list[v].text[i];
                same = r.isNull(first + i) ? id == 0 : (id != 0 && r.text(first + i) == QByteArrayView(m_texts[id]));
            }
            if (same) {
                tuple = list[v];
                return v;
            }
        }
        for (int i = 0; i < 5; ++i)
            tuple.text[i] = intern(r.text(first + i), r.isNull(first + i));
        list << tuple;
        return int(list.size()) - 1;
    };
    auto add = [](Group& g, int slot, double factor, bool quantityNull, double quantity, bool valueNull, double value) {
        if (!quantityNull)
            g.quantity[slot] += factor * quantity;
        if (!valueNull)
            g.value[slot] += factor * value;
    };

    // Every line once.
    {
        SqliteReader r(c);
        QString sql = QStringLiteral("select F_Code,F_GoodCode,F_Amount,");
        sql += setup.valueKind == 1 ? QStringLiteral("F_CBprice")
                                    : (setup.valueKind == 2 ? QStringLiteral("F_totalPrice") : QStringLiteral("null"));
        sql += QStringLiteral(",F_flag");
        if (setup.descriptive)
            sql += QStringLiteral(",F_GoodName,F_Type,F_Spec,F_Address,F_Unit");
        sql += QStringLiteral(" from DepotD");
        if (!r.exec(sql))
            return fail(r);
        const ScanHeader none;
        while (r.next()) {
            const ScanHeader* h = nullptr;
            if (!r.isNull(0)) {
                const QByteArrayView code = r.text(0);
                const auto it = headers.constFind(QByteArray::fromRawData(code.data(), code.size()));
                if (it != headers.cend())
                    h = &*it;
            }
            if (!h) {
                if (setup.dated)
                    continue; // a line without a dated header counts nowhere
                h = &none; // without a header every figure of the line is NULL
            }
            const int good = intern(r.text(1), r.isNull(1));
            const int variant = variantOf(r, good, 5);
            const bool qNull = r.isNull(2), vNull = r.isNull(3);
            const double quantity = r.real(2), value = r.real(3);
            const bool product = !r.isNull(4) && r.real(4) == 1;
            const int kind = h->kind;
            const double dir = h->directionNull ? 0 : h->direction;
            const bool signNull = h->directionNull || (h == &none);
            // Classes A, B and C: the product line against the header depot with the
            // opposite sign, assembly components against the other depot.
            const int depot = product ? h->depot : ((kind == 12 || kind == 13) ? h->client : h->depot);
            const double sign = (product ? -1.0 : 1.0) * h->direction;
            Group& g = groupOf(depot, good, variant, tuple);
            if (!setup.dated) {
                if (!signNull)
                    add(g, 3, sign, qNull, quantity, vNull, value);
            } else {
                if (h->opening && !signNull)
                    add(g, 0, sign, qNull, quantity, vNull, value);
                if (h->period) {
                    if ((!product && dir == 1 && kind != 12) || (product && dir == -1))
                        add(g, 1, 1, qNull, quantity, vNull, value);
                    if ((!product && dir == -1 && kind != 13) || (product && dir == 1))
                        add(g, 2, 1, qNull, quantity, vNull, value);
                }
                if (h->closing && !signNull)
                    add(g, 3, sign, qNull, quantity, vNull, value);
            }
            // Class D: a transfer line leaves its sending depot.
            if (kind == 10 && h != &none) {
                Group& d = groupOf(h->client, good, variant, tuple);
                if (!setup.dated) {
                    add(d, 3, -1, qNull, quantity, vNull, value);
                } else {
                    if (h->opening)
                        add(d, 0, -1, qNull, quantity, vNull, value);
                    if (h->period)
                        add(d, 2, 1, qNull, quantity, vNull, value);
                    if (h->closing)
                        add(d, 3, -1, qNull, quantity, vNull, value);
                }
            }
            // An assembly or dismantling with the other stock direction books its
            // receipts and issues of the period on its header depot.
            if (setup.dated && h->period && !product && ((kind == 12 && dir == 1) || (kind == 13 && dir == -1))) {
                Group& o = groupOf(h->depot, good, variant, tuple);
                add(o, dir == 1 ? 1 : 2, 1, qNull, quantity, vNull, value);
            }
        }
        if (!r.errorString().isEmpty())
            return fail(r);
    }

    // Opening stock, into the opening and the closing groups; its amount is both
    // its cost and its value. The dated summary names it by the goods master.
    {
        SqliteReader r(c);
        const QString sql = setup.descriptive
            ? QStringLiteral("select d.F_Depot,g.F_Code,d.F_Amount,d.F_totalPrice,null,g.F_Name,g.F_Type,g.F_Spec,"
                             "g.F_address,g.F_Unit from t_begDept as d join t_goods as g on d.F_GoodCode = g.F_Code")
            : QStringLiteral("select F_Depot,F_GoodCode,F_Amount,F_totalPrice from t_begDept");
        if (!r.exec(sql))
            return fail(r);
        while (r.next()) {
            const int depot = intern(r.text(0), r.isNull(0));
            const int good = intern(r.text(1), r.isNull(1));
            const int variant = variantOf(r, good, 5);
            Group& g = groupOf(depot, good, variant, tuple);
            const bool qNull = r.isNull(2), vNull = r.isNull(3);
            if (setup.dated)
                add(g, 0, 1, qNull, r.real(2), vNull, r.real(3));
            add(g, 3, 1, qNull, r.real(2), vNull, r.real(3));
        }
        if (!r.errorString().isEmpty())
            return fail(r);
    }
    QList<int> order(m_texts.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin() + 1, order.end(), [&](int a, int b) { return m_texts[a] < m_texts[b]; });
    m_ranks.resize(m_texts.size());
    for (int i = 0; i < order.size(); ++i)
        m_ranks[order[i]] = i;
    return true;
}
