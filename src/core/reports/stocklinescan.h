#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <string_view>
#include <vector>

class Connection;

// Stock figures per depot and good summed in one pass over the document lines
// of an embedded database, by the line classes of the balance rule: what the
// stock summary and the stock query compute with a grouping statement, for
// the case without text filters. Every line is read once; headers and opening
// stock once each. Values keep the statements' meaning exactly: a group exists
// as soon as a line or an opening-stock row names it, NULL figures count as
// nothing, and text keys compare byte for byte with NULL apart from the empty
// text.
class StockLineScan
{
public:
    struct Setup
    {
        // Dated: lines count by their document date into the opening (before
        // from), the period's receipts and issues, and the closing (up to to);
        // lines of documents without a date count nowhere. Otherwise every line
        // counts into the closing group, lines without a header included.
        bool dated = false;
        QDate from, to; // both valid when dated
        // Also group by the descriptive columns (name, category, spec, place of
        // origin, unit) as the lines carry them.
        bool descriptive = false;
        // The value summed beside the quantity: 0 none, 1 line cost, 2 line amount.
        int valueKind = 0;
    };

    // Figure groups: 0 opening, 1 receipts, 2 issues, 3 closing.
    struct Group
    {
        int depot = 0; // text ids; 0 is NULL
        int good = 0;
        int text[5] = {}; // name, category, spec, place of origin, unit (descriptive only)
        double quantity[4] = {};
        double value[4] = {};
    };

    static bool available(Connection& connection);

    // False with *error on a database error.
    bool run(Connection& connection, const Setup& setup, QString* error);

    const QList<Group>& groups() const { return m_groups; }
    // The text of an id as a result value: NULL for 0.
    QVariant text(int id) const;
    const QByteArray& bytes(int id) const { return m_texts[id]; }
    // Text ids run from 0 to below this.
    int textCount() const { return int(m_texts.size()); }
    // The id of a text, -1 when no line or stock row holds it.
    int idOf(std::string_view text) const;
    // Group indexes in the engine's order of text (NULL first, then byte by byte)
    // by depot then good, or by good then depot; descriptive texts decide ties.
    void sortByDepot(QList<int>& groups) const;
    void sortByGood(QList<int>& groups) const;

private:
    // Open addressing over the texts' bytes: a million look-ups want few cache misses.
    struct Slot
    {
        quint64 hash = 0;
        const char* bytes = nullptr;
        quint32 size = 0;
        int id = -1;
        int aux = -1; // the caller's own index for the text (goods: their place in the scan)
        char inlined[16]; // the text itself when it fits, so a look-up touches one place
        const char* data() const { return size <= sizeof inlined ? inlined : bytes; }
    };
    int intern(std::string_view text, bool null);
    Slot* internSlot(std::string_view text); // never NULL text
    const Slot* find(std::string_view text, quint64 hash) const;
    void rank() const;
    bool textLess(int a, int b) const;

    QList<Group> m_groups;
    QList<QByteArray> m_texts; // id -> text
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    mutable std::vector<int> m_ranks; // depots and goods only
    mutable QList<QVariant> m_strings;
};
