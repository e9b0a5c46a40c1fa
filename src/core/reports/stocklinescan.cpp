#include "stocklinescan.h"

#include "data/connection.h"
#include "data/dates.h"
#include "sqlitereader.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {
struct ScanHeader
{
    int depot = 0, client = 0;
    int kind = 0; // COALESCE(F_Flag,0)
    bool directionNull = true;
    double direction = 0; // F_OperFlag
    bool opening = false, period = false, closing = false;
};

// The groups and descriptive variants of one good: a handful each.
struct ScanSlot
{
    int depot, variant, group;
};
struct ScanVariant
{
    int text[5];
};
// Most goods have one variant and a few groups: those sit in the good itself.
struct ScanGood
{
    int variants = 0;
    ScanVariant first {};
    quint32 firstKey = 0, firstKeySize = 0; // the variant's texts in one piece, in the key arena
    char firstInline[112]; // the same, kept here when it fits
    std::vector<ScanVariant> moreVariants;
    std::vector<std::pair<quint32, quint32>> moreKeys;
    int groups = 0;
    ScanSlot slot[4] {};
    std::vector<ScanSlot> moreSlots;
};

std::string_view slView(QByteArrayView v)
{
    return std::string_view(v.data(), size_t(v.size()));
}

quint64 slHash(std::string_view text)
{
    quint64 h = 1469598103934665603ULL; // FNV-1a
    for (const char ch : text) {
        h ^= quint8(ch);
        h *= 1099511628211ULL;
    }
    return h | 1; // never 0: an empty slot
}

// The header of each document code: one slot holds the header, its code lies in
// an arena, so a line finds its header with few cache misses.
class ScanHeaders
{
public:
    void insert(QByteArrayView code, const ScanHeader& h)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const std::string_view key(code.data(), size_t(code.size()));
        const quint64 hash = slHash(key);
        Entry e {hash, quint32(m_codes.size()), quint32(key.size()), h};
        m_codes.append(key);
        place(e);
        ++m_used;
    }
    const ScanHeader* find(std::string_view code) const
    {
        if (m_slots.empty())
            return nullptr;
        const quint64 hash = slHash(code);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Entry& e = m_slots[i];
            if (e.hash == 0)
                return nullptr;
            if (e.hash == hash && e.size == code.size() && std::memcmp(m_codes.data() + e.at, code.data(), e.size) == 0)
                return &e.header;
        }
    }

private:
    struct Entry
    {
        quint64 hash = 0;
        quint32 at = 0, size = 0;
        ScanHeader header;
    };
    void place(const Entry& e)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = e.hash & mask;
        while (m_slots[i].hash != 0)
            i = (i + 1) & mask;
        m_slots[i] = e;
    }
    void grow()
    {
        std::vector<Entry> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, Entry());
        for (const Entry& e : old)
            if (e.hash != 0)
                place(e);
    }
    std::vector<Entry> m_slots;
    std::string m_codes;
    size_t m_used = 0;
};
} // namespace

bool StockLineScan::available(Connection& connection)
{
    return SqliteReader::available(connection);
}

const StockLineScan::Slot* StockLineScan::find(std::string_view text, quint64 hash) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.hash == 0)
            return &s;
        if (s.hash == hash && s.size == text.size() && std::memcmp(s.data(), text.data(), text.size()) == 0)
            return &s;
    }
}

int StockLineScan::intern(std::string_view text, bool null)
{
    return null ? 0 : internSlot(text)->id;
}

StockLineScan::Slot* StockLineScan::internSlot(std::string_view text)
{
    const quint64 hash = slHash(text);
    const Slot* found = find(text, hash);
    if (found && found->hash != 0)
        return const_cast<Slot*>(found);
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 4096 : old.size() * 2, Slot());
        for (const Slot& s : old)
            if (s.hash != 0)
                *const_cast<Slot*>(find(std::string_view(s.data(), s.size), s.hash)) = s;
    }
    const int id = int(m_texts.size());
    m_texts << QByteArray(text.data(), qsizetype(text.size()));
    Slot* slot = const_cast<Slot*>(find(text, hash));
    *slot = Slot {hash, m_texts.last().constData(), quint32(text.size()), id, -1, {}};
    if (text.size() <= sizeof slot->inlined)
        std::memcpy(slot->inlined, text.data(), text.size());
    ++m_used;
    return slot;
}

int StockLineScan::idOf(std::string_view text) const
{
    const Slot* s = find(text, slHash(text));
    return s && s->hash != 0 ? s->id : -1;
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

bool StockLineScan::textLess(int a, int b) const
{
    if (a == b)
        return false;
    if (a == 0 || b == 0)
        return a == 0;
    return m_texts[a] < m_texts[b];
}

void StockLineScan::rank() const
{
    if (!m_ranks.empty())
        return;
    // Only depots and goods are sorted often; descriptive texts only break ties.
    std::vector<int> ids;
    std::vector<char> seen(m_texts.size(), 0);
    for (const Group& g : m_groups)
        for (int id : {g.depot, g.good})
            if (!seen[id]) {
                seen[id] = 1;
                ids.push_back(id);
            }
    std::sort(ids.begin(), ids.end(), [this](int a, int b) { return textLess(a, b); });
    m_ranks.assign(m_texts.size(), 0);
    for (size_t i = 0; i < ids.size(); ++i)
        m_ranks[ids[i]] = int(i);
}

void StockLineScan::sortByDepot(QList<int>& list) const
{
    rank();
    std::sort(list.begin(), list.end(), [this](int a, int b) {
        const Group& x = m_groups[a];
        const Group& y = m_groups[b];
        if (x.depot != y.depot)
            return m_ranks[x.depot] < m_ranks[y.depot];
        if (x.good != y.good)
            return m_ranks[x.good] < m_ranks[y.good];
        for (int i = 0; i < 5; ++i)
            if (x.text[i] != y.text[i])
                return textLess(x.text[i], y.text[i]);
        return false;
    });
}

void StockLineScan::sortByGood(QList<int>& list) const
{
    rank();
    std::sort(list.begin(), list.end(), [this](int a, int b) {
        const Group& x = m_groups[a];
        const Group& y = m_groups[b];
        if (x.good != y.good)
            return m_ranks[x.good] < m_ranks[y.good];
        return m_ranks[x.depot] < m_ranks[y.depot];
    });
}

bool StockLineScan::run(Connection& c, const Setup& setup, QString* error)
{
    m_groups.clear();
    m_slots.clear();
    m_used = 0;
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

    // Headers by code, with the figure groups their date falls into (the engine
    // compares the dates, as the statements do).
    ScanHeaders headers;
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
            h.depot = intern(slView(r.text(1)), r.isNull(1));
            h.client = intern(slView(r.text(2)), r.isNull(2));
            h.kind = int(r.integer(3));
            h.directionNull = r.isNull(4);
            h.direction = r.real(4);
            h.opening = r.integer(5) != 0;
            h.period = r.integer(6) != 0;
            h.closing = r.integer(7) != 0;
            headers.insert(r.text(0), h);
        }
        if (!r.errorString().isEmpty())
            return fail(r);
    }

    std::deque<ScanGood> goods; // in the order met; texts point at their place
    ScanVariant current {};
    std::string lineKey, keys; // keys: the arena of variant keys
    // The variant of the good's descriptive texts in the row, from column first on.
    auto variantOf = [&](const SqliteReader& r, ScanGood& g, int first) {
        if (!setup.descriptive)
            return 0;
        lineKey.clear();
        for (int i = 0; i < 5; ++i) {
            if (r.isNull(first + i)) {
                lineKey.push_back('\0');
                continue;
            }
            const QByteArrayView t = r.text(first + i);
            const quint32 n = quint32(t.size());
            lineKey.push_back('\1');
            lineKey.append(reinterpret_cast<const char*>(&n), sizeof n);
            lineKey.append(t.data(), size_t(t.size()));
        }
        auto same = [&](quint32 at, quint32 size) {
            return size == lineKey.size() && std::memcmp(keys.data() + at, lineKey.data(), size) == 0;
        };
        if (g.variants > 0
            && (lineKey.size() <= sizeof g.firstInline ? g.firstKeySize == lineKey.size()
                        && std::memcmp(g.firstInline, lineKey.data(), lineKey.size()) == 0
                                                       : same(g.firstKey, g.firstKeySize))) {
            current = g.first;
            return 0;
        }
        for (size_t v = 0; v < g.moreKeys.size(); ++v)
            if (same(g.moreKeys[v].first, g.moreKeys[v].second)) {
                current = g.moreVariants[v];
                return int(v) + 1;
            }
        for (int i = 0; i < 5; ++i)
            current.text[i] = intern(slView(r.text(first + i)), r.isNull(first + i));
        const quint32 at = quint32(keys.size());
        keys += lineKey;
        if (g.variants == 0) {
            g.first = current;
            g.firstKey = at;
            g.firstKeySize = quint32(lineKey.size());
            if (lineKey.size() <= sizeof g.firstInline)
                std::memcpy(g.firstInline, lineKey.data(), lineKey.size());
        } else {
            g.moreVariants.push_back(current);
            g.moreKeys.push_back({at, quint32(lineKey.size())});
        }
        return g.variants++;
    };
    ScanGood nullGood; // lines without a goods code
    auto goodOf = [&](const SqliteReader& r, int column) -> std::pair<int, ScanGood*> {
        if (r.isNull(column))
            return {0, &nullGood};
        Slot* slot = internSlot(slView(r.text(column)));
        if (slot->aux < 0) {
            slot->aux = int(goods.size());
            goods.emplace_back();
        }
        return {slot->id, &goods[size_t(slot->aux)]};
    };
    auto groupOf = [&](int depot, int good, ScanGood& g, int variant) -> Group& {
        for (int i = 0; i < g.groups && i < 4; ++i)
            if (g.slot[i].depot == depot && g.slot[i].variant == variant)
                return m_groups[g.slot[i].group];
        for (const ScanSlot& e : g.moreSlots)
            if (e.depot == depot && e.variant == variant)
                return m_groups[e.group];
        Group n;
        n.depot = depot;
        n.good = good;
        for (int i = 0; i < 5; ++i)
            n.text[i] = setup.descriptive ? current.text[i] : 0;
        m_groups << n;
        const ScanSlot e {depot, variant, int(m_groups.size()) - 1};
        if (g.groups < 4)
            g.slot[g.groups] = e;
        else
            g.moreSlots.push_back(e);
        ++g.groups;
        return m_groups.last();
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
            if (!r.isNull(0))
                h = headers.find(slView(r.text(0)));
            if (!h) {
                if (setup.dated)
                    continue; // a line without a dated header counts nowhere
                h = &none; // without a header every figure of the line is NULL
            }
            const auto [good, goodSlots] = goodOf(r, 1);
            const int variant = variantOf(r, *goodSlots, 5);
            const bool qNull = r.isNull(2), vNull = r.isNull(3);
            const double quantity = r.real(2), value = r.real(3);
            const bool product = !r.isNull(4) && r.real(4) == 1;
            const int kind = h->kind;
            const double dir = h->directionNull ? 0 : h->direction;
            const bool signNull = h->directionNull;
            // Classes A, B and C: the product line against the header depot with the
            // opposite sign, assembly components against the other depot.
            const int depot = product ? h->depot : ((kind == 12 || kind == 13) ? h->client : h->depot);
            const double sign = (product ? -1.0 : 1.0) * h->direction;
            Group& g = groupOf(depot, good, *goodSlots, variant);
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
                Group& d = groupOf(h->client, good, *goodSlots, variant);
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
                Group& o = groupOf(h->depot, good, *goodSlots, variant);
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
            const int depot = intern(slView(r.text(0)), r.isNull(0));
            const auto [good, goodSlots] = goodOf(r, 1);
            const int variant = variantOf(r, *goodSlots, 5);
            Group& g = groupOf(depot, good, *goodSlots, variant);
            const bool qNull = r.isNull(2), vNull = r.isNull(3);
            if (setup.dated)
                add(g, 0, 1, qNull, r.real(2), vNull, r.real(3));
            add(g, 3, 1, qNull, r.real(2), vNull, r.real(3));
        }
        if (!r.errorString().isEmpty())
            return fail(r);
    }
    return true;
}
