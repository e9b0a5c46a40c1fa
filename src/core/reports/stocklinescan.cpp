/*
 * Turns the stock documents into per-depot, per-good figures in one pass over DepotM, DepotD and
 * t_begDept, with no statement that groups or joins. run first loads every header into ScanHeaders
 * by document code, then reads each line once. It finds the good's place through ScanGoods and
 * ScanGood, the descriptive variant, and the depot, and adds the line into that group's running
 * sums in ScanGroups. Opening stock follows, and the sums are then copied into m_groups. All texts
 * are interned into m_texts, with id 0 as NULL. Groups hold only ids, which text() turns back into
 * strings and sortByDepot and sortByGood order through lazily computed ranks.
 */
#include "stocklinescan.h"

#include "data/connection.h"
#include "data/dates.h"
#include "sqlitereader.h"

#include <algorithm>
#include <cstring>

namespace {
// What a line needs from its document header, read once per header: the interned depot and client
// ids, the document kind, the stock direction, and which of the opening, period and closing
// windows the header's date falls into.
struct ScanHeader
{
    int depot = 0, client = 0;
    int kind = 0; // COALESCE(F_Flag,0)
    // Kept apart from direction because a NULL F_OperFlag must add nothing to the signed opening
    // and closing sums. direction itself reads as 0 then.
    bool directionNull = true;
    double direction = 0; // F_OperFlag
    // Filled by the header statement: opening is before from, period is from through to, and
    // closing is before the day after to. In the undated scan only closing is set.
    bool opening = false, period = false, closing = false;
};

// Views the reader's bytes without copying them, so they are only valid until the reader moves to
// the next row.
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
    // With the low bit forced on, two texts whose hashes differ only in that bit share a hash.
    // Every lookup therefore also compares size and bytes.
    return h | 1; // never 0: an empty slot
}

// The descriptive variants of one good: most goods have one, which sits in the
// good itself; the rest lie beside.
struct ScanVariant
{
    // Interned ids of the five descriptive columns in select order (name, type, spec, address,
    // unit). 0 stands for NULL.
    int text[5];
};
struct ScanGood
{
    int text = 0; // the code's text id
    // Count of distinct variants seen. The first is variant 0, and the one stored at index v of
    // ScanMore is variant v + 1.
    int variants = 0;
    int more = -1; // where the variants that do not fit here lie
    // The key is the variant's encoded texts (see variantOf). It stays inline, so the common
    // one-variant good needs no second allocation to match a line.
    quint32 firstKey = 0, firstKeySize = 0; // the first variant's texts in one piece, in the key arena
    ScanVariant first {};
};
struct ScanMore
{
    std::vector<ScanVariant> variants;
    // Arena offset and size of the key of variants[i], index for index.
    std::vector<std::pair<quint32, quint32>> keys;
};

// The figure groups by good, depot and variant, each with its running sums in the
// same slot: a line then touches one place here, wherever its good and depot lie.
class ScanGroups
{
public:
    // Each entry takes one word for the key, one for the variant and group index as two 32-bit
    // ints, then width doubles. The doubles live in zeroed quint64 storage, so every sum starts at
    // 0.0.
    explicit ScanGroups(int width)
        : m_width(width)
        , m_stride(size_t(2 + width))
    { }
    int width() const { return m_width; }
    // The sums of the group, and its index (new groups get -1 for the caller to set).
    double* find(int place, int depot, int variant, int** group)
    {
        // Growth happens before the probe, so the load stays at most one half and the probe always
        // ends at an empty slot. Pointers returned earlier are invalidated by a grow, so a caller
        // must finish with one group's sums before asking for the next.
        if ((m_used + 1) * 2 > capacity())
            grow();
        // The key is never 0 because place is offset by one into the high word. A zero first word
        // can therefore mark an empty entry.
        const quint64 key = keyOf(place, depot);
        const size_t mask = capacity() - 1;
        for (size_t i = spread(key, variant) & mask;; i = (i + 1) & mask) {
            quint64* e = m_data.data() + i * m_stride;
            auto* meta = reinterpret_cast<qint32*>(e + 1);
            if (e[0] == 0) {
                e[0] = key;
                meta[0] = variant;
                // -1 tells the caller the group is new and its index must still be written through
                // *group.
                meta[1] = -1;
                ++m_used;
                *group = &meta[1];
                return reinterpret_cast<double*>(e + 2);
            }
            if (e[0] == key && meta[0] == variant) {
                *group = &meta[1];
                return reinterpret_cast<double*>(e + 2);
            }
        }
    }
    // Calls f(group index, sums) for every group.
    template <typename F> void each(F f) const
    {
        // Visits entries in table order, not insertion order. Callers that need an order sort the
        // group indices afterwards.
        for (size_t i = 0; i < capacity(); ++i) {
            const quint64* e = m_data.data() + i * m_stride;
            if (e[0] != 0)
                f(reinterpret_cast<const qint32*>(e + 1)[1], reinterpret_cast<const double*>(e + 2));
        }
    }

private:
    static quint64 keyOf(int place, int depot) { return (quint64(quint32(place) + 1) << 32) | quint32(depot); }
    // Every bit of good, depot and variant reaches the low bits the table uses.
    static size_t spread(quint64 key, int variant)
    {
        quint64 x = key ^ (quint64(quint32(variant)) * 0x9E3779B97F4A7C15ULL);
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDULL;
        x ^= x >> 33;
        return size_t(x);
    }
    size_t capacity() const { return m_data.size() / m_stride; }
    void grow()
    {
        std::vector<quint64> old;
        old.swap(m_data);
        const size_t oldCapacity = old.size() / m_stride;
        // Capacity starts at 4096 and doubles, so it stays a power of two and the mask in find
        // covers every slot.
        const size_t n = oldCapacity == 0 ? 4096 : oldCapacity * 2;
        m_data.assign(n * m_stride, 0);
        const size_t mask = n - 1;
        for (size_t j = 0; j < oldCapacity; ++j) {
            const quint64* e = old.data() + j * m_stride;
            if (e[0] == 0)
                continue;
            // The stored key and variant rebuild the same hash, so entries move without their
            // good, depot or variant being looked up again.
            size_t i = spread(e[0], reinterpret_cast<const qint32*>(e + 1)[0]) & mask;
            while (m_data[i * m_stride] != 0)
                i = (i + 1) & mask;
            std::copy(e, e + m_stride, m_data.data() + i * m_stride);
        }
    }
    int m_width;
    size_t m_stride; // in quint64: key, variant and group, then the sums
    std::vector<quint64> m_data;
    size_t m_used = 0;
};

// Goods codes to their place in the scan: the table a line looks into first.
class ScanGoods
{
public:
    // The place of the code, and whether it is new.
    std::pair<int, bool> place(std::string_view code)
    {
        // Places are handed out densely from 0 in first-seen order, and goods in run is indexed by
        // them. Callers must append a ScanGood exactly when the second value is true.
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const quint64 hash = slHash(code);
        Entry* e = slot(code, hash);
        if (e->hash != 0)
            return {e->index, false};
        e->hash = hash;
        e->size = quint32(code.size());
        e->index = int(m_count++);
        // A code of up to 12 bytes is kept inside the entry. A longer one is appended to m_long,
        // and at records its offset.
        if (code.size() <= sizeof e->inlined) {
            std::memcpy(e->inlined, code.data(), code.size());
        } else {
            e->at = quint32(m_long.size());
            m_long.append(code);
        }
        return {e->index, true};
    }

private:
    struct Entry
    {
        quint64 hash = 0;
        quint32 size = 0;
        int index = -1;
        quint32 at = 0;
        char inlined[12];
    };
    Entry* slot(std::string_view code, quint64 hash)
    {
        const size_t mask = m_slots.size() - 1;
        // Linear probing from the hash. A slot matches only when hash, size and bytes all agree,
        // so colliding hashes stay distinct codes.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Entry& e = m_slots[i];
            if (e.hash == 0)
                return &e;
            if (e.hash == hash && e.size == code.size()
                && std::memcmp(e.size <= sizeof e.inlined ? e.inlined : m_long.data() + e.at, code.data(), e.size) == 0)
                return &e;
        }
    }
    void grow()
    {
        std::vector<Entry> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 4096 : old.size() * 2, Entry());
        const size_t mask = m_slots.size() - 1;
        for (const Entry& e : old) {
            if (e.hash == 0)
                continue;
            size_t i = e.hash & mask;
            while (m_slots[i].hash != 0)
                i = (i + 1) & mask;
            m_slots[i] = e;
        }
    }
    std::vector<Entry> m_slots;
    std::string m_long;
    size_t m_count = 0;
};

// The header of each document code: one slot holds the header, its code lies in
// an arena, so a line finds its header with few cache misses.
class ScanHeaders
{
public:
    // Appends without looking for an existing entry. Each call adds a slot and copies the code
    // into the m_codes arena, and the entry stores that code's offset and size.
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
    // Returns null when no headers were loaded or the code is absent. The pointer stays valid only
    // while no further insert grows the table.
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
        // Starts at 1024 slots and doubles, keeping a power of two. Entries are re-placed by their
        // stored hash alone.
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

// Returns the slot holding the text or, if it is absent, the empty slot where it would go. It is
// null only before the first intern, so callers tell the two apart by the slot's hash.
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

// NULL always maps to id 0, while an empty but non-NULL text gets an id of its own. The two
// therefore never group together.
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
    // Grows to keep the load at one half, starting at 4096 slots. Old slots are re-placed through
    // find with their stored hash, which returns their empty destination in the new table.
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 4096 : old.size() * 2, Slot());
        for (const Slot& s : old)
            if (s.hash != 0)
                *const_cast<Slot*>(find(std::string_view(s.data(), s.size), s.hash)) = s;
    }
    // Ids are positions in m_texts. Position 0 already holds NULL's entry, so the first text
    // interned gets id 1.
    const int id = int(m_texts.size());
    m_texts << QByteArray(text.data(), qsizetype(text.size()));
    Slot* slot = const_cast<Slot*>(find(text, hash));
    *slot = Slot {hash, m_texts.last().constData(), quint32(text.size()), id, -1, {}};
    // Short texts are also copied into the slot itself; size is what find compares before reading
    // any bytes.
    if (text.size() <= sizeof slot->inlined)
        std::memcpy(slot->inlined, text.data(), text.size());
    ++m_used;
    return slot;
}

// Looks a text up without interning it, giving -1 for one the scan never met.
int StockLineScan::idOf(std::string_view text) const
{
    const Slot* s = find(text, slHash(text));
    return s && s->hash != 0 ? s->id : -1;
}

// Converts each id to a QString on first request and caches it in m_strings, which grows to match
// m_texts. Id 0 gives a null QString variant rather than an invalid one.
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

// NULL sorts before every text. Texts compare bytewise as stored, so for example "B" comes before
// "a".
bool StockLineScan::textLess(int a, int b) const
{
    if (a == b)
        return false;
    if (a == 0 || b == 0)
        return a == 0;
    return m_texts[a] < m_texts[b];
}

// Ranks are computed once per run, over the depot and good ids that occur in groups, by sorting
// those ids once. Comparisons then take two array reads. Ids outside that set keep rank 0.
void StockLineScan::rank() const
{
    if (!m_ranks.empty())
        return;
    // Only depots and goods are sorted often; descriptive texts only break ties.
    std::vector<int> ids;
    // Marks each id the first time it is met, so a depot shared by many groups is sorted once.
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

// Orders group indices by depot, then good, then the five descriptive texts. Groups differing only
// in texts therefore follow one another within a depot and good.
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

// Orders by good, then depot only. Groups of the same good and depot in different variants keep no
// defined order among themselves, because std::sort is not stable.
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

// Every call starts from empty state, and any failure leaves m_groups empty. The order is fixed:
// headers must be loaded before lines, and lines before opening stock, which adds into the groups
// the lines created.
bool StockLineScan::run(Connection& c, const Setup& setup, QString* error)
{
    m_groups.clear();
    m_slots.clear();
    m_used = 0;
    // Re-creates the NULL entry at id 0 before anything is interned, so ids from an earlier run
    // never carry over.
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
    // Closing takes documents dated before the day after to, which includes the whole of the to
    // day even when F_MakeDate carries a time.
    const QDate closeBefore = setup.to.addDays(1);
    if (setup.dated) {
        params.insert(QStringLiteral("openBefore"), Dates::sqlDate(setup.from));
        params.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
        // No header dated on or after the later of from and the day after to can fall into any
        // window, so the engine does not return such headers. With to before from the bound is
        // from, which still covers every opening header.
        params.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(setup.from, closeBefore)));
    }

    // Headers by code, with the figure groups their date falls into (the engine
    // compares the dates, as the statements do).
    ScanHeaders headers;
    {
        SqliteReader r(c);
        // The window flags are computed by the engine from the same comparisons the report
        // statements use. The undated scan marks every header as closing only.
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
            // Depot and client are interned here, so every line of the header reuses the ids
            // without touching the text again.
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

    ScanGoods codes;
    std::vector<ScanGood> goods; // by place
    std::vector<ScanMore> mores; // of goods with more variants or groups than fit
    // Creates a good's overflow record on first need, and returns it by index because the vector
    // of overflow records may reallocate.
    auto more = [&](ScanGood& g) -> ScanMore& {
        if (g.more < 0) {
            g.more = int(mores.size());
            mores.emplace_back();
        }
        return mores[size_t(g.more)];
    };
    ScanVariant current {};
    std::string lineKey, keys; // keys: the arena of variant keys
    // The variant of the good's descriptive texts in the row, from column first on.
    auto variantOf = [&](const SqliteReader& r, int place, int first) {
        // Without descriptive texts every good has a single variant, 0, and current is left as it
        // was. groupOf then writes no texts.
        if (!setup.descriptive)
            return 0;
        ScanGood& g = goods[size_t(place)];
        // Compares the row's texts with a stored key (per text: 0 for NULL, or 1,
        // the length and the bytes) without copying them.
        auto matches = [&](quint32 at, quint32 size) {
            // The key encodes each text as a zero byte for NULL, or a one byte, the 4-byte length
            // and the bytes. For example ("Bolt", NULL, "", NULL, "pc") gives 9 + 1 + 5 + 1 + 7 =
            // 23 bytes, and NULL and empty stay different.
            const char* p = keys.data() + at;
            const char* end = p + size;
            for (int i = 0; i < 5; ++i) {
                if (p >= end)
                    return false;
                const bool null = r.isNull(first + i);
                if (*p == '\0') {
                    if (!null)
                        return false;
                    ++p;
                    continue;
                }
                // Guards against reading past the key before the length field is copied out.
                if (null || end - p < 5)
                    return false;
                quint32 n;
                std::memcpy(&n, p + 1, sizeof n);
                const QByteArrayView t = r.text(first + i);
                if (quint32(t.size()) != n || quint32(end - p - 5) < n || std::memcmp(p + 5, t.data(), n) != 0)
                    return false;
                p += 5 + n;
            }
            return p == end;
        };
        // The first variant is tried before the overflow list, since most lines of a good repeat
        // its first texts.
        if (g.variants > 0 && matches(g.firstKey, g.firstKeySize)) {
            current = g.first;
            return 0;
        }
        // The overflow list is looked up only when the good has more than one variant. Asking
        // earlier would create an empty overflow record.
        if (g.variants > 1) {
            const ScanMore& m = more(g);
            for (size_t v = 0; v < m.keys.size(); ++v)
                if (matches(m.keys[v].first, m.keys[v].second)) {
                    current = m.variants[v];
                    return int(v) + 1;
                }
        }
        // A new variant: its key is encoded once and appended to the shared arena, and the five
        // texts are interned. current then holds its ids for groupOf.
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
        for (int i = 0; i < 5; ++i)
            current.text[i] = intern(slView(r.text(first + i)), r.isNull(first + i));
        const quint32 at = quint32(keys.size());
        keys += lineKey;
        if (g.variants == 0) {
            g.first = current;
            g.firstKey = at;
            g.firstKeySize = quint32(lineKey.size());
        } else {
            ScanMore& m = more(g);
            m.variants.push_back(current);
            m.keys.push_back({at, quint32(lineKey.size())});
        }
        // Returns the count before the increment, which is 0 for the first variant and v + 1 for
        // overflow index v, the same numbers the lookups above return.
        return g.variants++;
    };
    // The NULL goods code gets a place of its own in goods but no ScanGoods entry. Its code text
    // stays id 0.
    int nullPlace = -1; // lines without a goods code group together too
    auto goodOf = [&](const SqliteReader& r, int column) {
        if (r.isNull(column)) {
            if (nullPlace < 0) {
                nullPlace = int(goods.size());
                goods.emplace_back();
            }
            return nullPlace;
        }
        const QByteArrayView code = r.text(column);
        const auto [place, added] = codes.place(slView(code));
        // A code seen for the first time gets its ScanGood here. This keeps goods indexed by the
        // place ScanGoods just handed out.
        if (added) {
            goods.emplace_back();
            goods.back().text = intern(slView(code), false);
        }
        return place;
    };
    // Sums of a group: dated, quantities 0 to 3 then values 0 to 3; otherwise the
    // closing quantity and value alone.
    ScanGroups table(setup.dated ? 8 : 2);
    // Must follow variantOf for the same row. A new group copies its texts from current, which
    // variantOf has just set for that row.
    auto groupOf = [&](int depot, int place, int variant) {
        int* index = nullptr;
        double* sums = table.find(place, depot, variant, &index);
        if (*index < 0) {
            Group n;
            n.depot = depot;
            n.good = goods[size_t(place)].text;
            for (int i = 0; i < 5; ++i)
                n.text[i] = setup.descriptive ? current.text[i] : 0;
            *index = int(m_groups.size());
            m_groups << n;
        }
        return sums;
    };
    // Values start half-way along the sums: at 4 when dated and at 1 otherwise.
    const int half = table.width() / 2;
    auto add
        = [&](double* sums, int slot, double factor, bool quantityNull, double quantity, bool valueNull, double value) {
              // The undated table keeps one quantity and one value, so any slot maps to 0. A NULL
              // quantity or value adds nothing, leaving the sum at 0.
              const int at = setup.dated ? slot : 0;
              if (!quantityNull)
                  sums[at] += factor * quantity;
              if (!valueNull)
                  sums[half + at] += factor * value;
          };

    // Every line once.
    {
        SqliteReader r(c);
        QString sql = QStringLiteral("select F_Code,F_GoodCode,F_Amount,");
        // valueKind 1 sums F_CBprice and 2 sums F_totalPrice. Any other value selects NULL, so
        // every value sum stays 0.
        sql += setup.valueKind == 1 ? QStringLiteral("F_CBprice")
                                    : (setup.valueKind == 2 ? QStringLiteral("F_totalPrice") : QStringLiteral("null"));
        sql += QStringLiteral(",F_flag");
        if (setup.descriptive)
            sql += QStringLiteral(",F_GoodName,F_Type,F_Spec,F_Address,F_Unit");
        sql += QStringLiteral(" from DepotD");
        if (!r.exec(sql))
            return fail(r);
        // A line with a header code that DepotM lacks, or with no code, still creates its group in
        // the undated scan, even though nothing is added to it.
        const ScanHeader none;
        // The lines of a document mostly follow each other: their header is found once.
        std::string lastCode;
        const ScanHeader* lastHeader = nullptr;
        bool haveLast = false;
        while (r.next()) {
            const ScanHeader* h = nullptr;
            if (!r.isNull(0)) {
                const std::string_view code = slView(r.text(0));
                // A header lookup that found nothing is cached too, so a run of orphan lines costs
                // one lookup.
                if (haveLast && code == lastCode) {
                    h = lastHeader;
                } else {
                    h = headers.find(code);
                    lastCode.assign(code);
                    lastHeader = h;
                    haveLast = true;
                }
            }
            if (!h) {
                if (setup.dated)
                    continue; // a line without a dated header counts nowhere
                h = &none; // without a header every figure of the line is NULL
            }
            // goodOf must come first, because variantOf indexes goods by the place it returns.
            const int place = goodOf(r, 1);
            const int variant = variantOf(r, place, 5);
            const bool qNull = r.isNull(2), vNull = r.isNull(3);
            const double quantity = r.real(2), value = r.real(3);
            // F_flag 1 marks the product line of an assembly or dismantling. Any other value,
            // including NULL, marks a component or an ordinary line.
            const bool product = !r.isNull(4) && r.real(4) == 1;
            const int kind = h->kind;
            const double dir = h->directionNull ? 0 : h->direction;
            const bool signNull = h->directionNull;
            // Classes A, B and C: the product line against the header depot with the
            // opposite sign, assembly components against the other depot.
            const int depot = product ? h->depot : ((kind == 12 || kind == 13) ? h->client : h->depot);
            // Signed by direction, and reversed for the product line. For example, a product line
            // of 2 on a header with direction -1 adds +2 to the header depot's opening and closing
            // sums.
            const double sign = (product ? -1.0 : 1.0) * h->direction;
            double* g = groupOf(depot, place, variant);
            if (!setup.dated) {
                if (!signNull)
                    add(g, 3, sign, qNull, quantity, vNull, value);
            } else {
                if (h->opening && !signNull)
                    add(g, 0, sign, qNull, quantity, vNull, value);
                if (h->period) {
                    // Period receipts and issues are unsigned. A receipt is a non-product line
                    // with direction 1, or a product line with direction -1. Kind 12 with
                    // direction 1 is left out here and booked on the header depot below.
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
                // A transfer also books on the client depot, the sender. Opening and closing fall
                // by the amount and the period counts an issue, whatever the header's direction.
                double* d = groupOf(h->client, place, variant);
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
                // Only component lines reach this point. Kind 12 with direction 1 books a receipt
                // on the header depot, and kind 13 with direction -1 an issue, not on the client
                // depot used for the signed sums.
                double* o = groupOf(h->depot, place, variant);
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
        // The descriptive query takes its texts from the goods master and places a NULL in column
        // 4. This keeps the texts at column 5, where variantOf reads them for lines. Its inner
        // join drops opening rows whose good is not in the master.
        const QString sql = setup.descriptive
            ? QStringLiteral("select d.F_Depot,g.F_Code,d.F_Amount,d.F_totalPrice,null,g.F_Name,g.F_Type,g.F_Spec,"
                             "g.F_address,g.F_Unit from t_begDept as d join t_goods as g on d.F_GoodCode = g.F_Code")
            : QStringLiteral("select F_Depot,F_GoodCode,F_Amount,F_totalPrice from t_begDept");
        if (!r.exec(sql))
            return fail(r);
        while (r.next()) {
            const int depot = intern(slView(r.text(0)), r.isNull(0));
            const int place = goodOf(r, 1);
            const int variant = variantOf(r, place, 5);
            double* g = groupOf(depot, place, variant);
            const bool qNull = r.isNull(2), vNull = r.isNull(3);
            // Opening stock always counts positive, whatever its depot, and never enters the
            // period receipts or issues.
            if (setup.dated)
                add(g, 0, 1, qNull, r.real(2), vNull, r.real(3));
            add(g, 3, 1, qNull, r.real(2), vNull, r.real(3));
        }
        if (!r.errorString().isEmpty())
            return fail(r);
    }
    // Copies the finished sums into the groups by their stored index. The undated scan fills only
    // the closing quantity and value, at index 3.
    table.each([&](int index, const double* sums) {
        Group& g = m_groups[index];
        if (setup.dated) {
            std::copy(sums, sums + 4, g.quantity);
            std::copy(sums + 4, sums + 8, g.value);
        } else {
            g.quantity[3] = sums[0];
            g.value[3] = sums[1];
        }
    });
    return true;
}
