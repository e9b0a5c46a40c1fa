/*
 * Reads an OLE2 compound file held in memory. parse() clears the previous state and checks the
 * header. It gathers the FAT sector list from the header's 109 slots and the DIFAT chain, reads
 * the directory entries in order, and loads the mini FAT and the mini stream from the root entry's
 * chain. stream() then finds a stream entry by name, case-insensitively, and copies its bytes
 * through chain(). Streams below the cutoff come from the mini stream in 64-byte sectors, larger
 * ones from the file. Before a successful parse() there are no entries, so stream() and
 * streamNames() give nothing.
 */
#include "compoundfile.h"

#include <QtEndian>

namespace {
// Ends a chain in both the FAT and the mini FAT.
constexpr quint32 cfEndOfChain = 0xFFFFFFFE;

// No bounds check here: every caller first makes sure pos leaves four bytes in d.
quint32 cfU32(const QByteArray& d, qint64 pos)
{
    return qFromLittleEndian<quint32>(d.constData() + pos);
}

quint16 cfU16(const QByteArray& d, qint64 pos)
{
    return qFromLittleEndian<quint16>(d.constData() + pos);
}
} // namespace

// Follows fat from start, copying one sectorSize block per link from source, where sector s lies
// at base + s·sectorSize. Example: with 512-byte sectors and size 1300, three sectors (1536 bytes)
// are copied and cut to 1300; a chain that ends after two, points past the sectors or loops fails.
bool CompoundFile::chain(const QList<quint32>& fat, quint32 start, int sectorSize, const QByteArray& source,
    qint64 base, quint64 size, QByteArray* out) const
{
    out->clear();
    // A chain visits each sector at most once, so no stream outgrows the sectors
    // there are; a longer claim or a chain that comes back on itself is damage.
    if (size == 0)
        return true;
    // Only sectors that are both listed in the FAT and wholly inside source count, and the size
    // check keeps reserve() from asking for more than they hold.
    const qint64 sectors = qMin<qint64>(fat.size(), (source.size() - base) / sectorSize);
    if (sectors <= 0 || size > quint64(sectors) * quint64(sectorSize))
        return false;
    out->reserve(qsizetype(size));
    quint32 s = start;
    qint64 steps = 0;
    while (s != cfEndOfChain && quint64(out->size()) < size) {
        // steps caps the walk at the sector count, so a chain that loops ends in failure.
        if (s >= quint64(sectors) || ++steps > sectors)
            return false;
        out->append(source.constData() + base + qint64(s) * sectorSize, sectorSize);
        s = fat.at(s);
    }
    if (quint64(out->size()) < size)
        return false;
    out->truncate(qsizetype(size));
    return true;
}

bool CompoundFile::parse(const QByteArray& data)
{
    m_data = data;
    m_entries.clear();
    m_fat.clear();
    m_miniFat.clear();
    m_miniStream.clear();
    if (data.size() < 512 || !data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return false;
    // The header's sector shift allows 512- or 4096-byte sectors only.
    const int shift = cfU16(data, 30);
    if (shift != 9 && shift != 12)
        return false;
    m_sectorSize = 1 << shift;
    const quint32 fatSectors = cfU32(data, 44);
    const quint32 dirStart = cfU32(data, 48);
    m_miniCutoff = cfU32(data, 56);
    const quint32 miniFatStart = cfU32(data, 60);
    const quint32 miniFatCount = cfU32(data, 64);
    quint32 difatStart = cfU32(data, 68);
    const quint32 difatCount = cfU32(data, 72);
    const qint64 base = m_sectorSize; // sector 0 follows the header (padded to a sector)
    // Every chain below is bounded by this: the sectors the file really has.
    const qint64 sectorCount = (data.size() - base) / m_sectorSize;
    if (sectorCount <= 0 || fatSectors > quint64(sectorCount) || difatCount > quint64(sectorCount))
        return false;
    auto inFile = [&](quint32 s) { return qint64(s) < sectorCount; };

    QList<quint32> fatSectorList;
    // The header holds the first 109 FAT sector numbers. Each DIFAT sector adds m_sectorSize/4 − 1
    // more (127 with 512-byte sectors) and names the next DIFAT sector in its last slot.
    for (int i = 0; i < 109 && quint32(fatSectorList.size()) < fatSectors; ++i)
        fatSectorList << cfU32(data, 76 + i * 4);
    for (quint32 d = 0; d < difatCount && quint32(fatSectorList.size()) < fatSectors; ++d) {
        if (!inFile(difatStart))
            return false;
        const qint64 pos = base + qint64(difatStart) * m_sectorSize;
        const int per = m_sectorSize / 4 - 1;
        for (int k = 0; k < per && quint32(fatSectorList.size()) < fatSectors; ++k)
            fatSectorList << cfU32(data, pos + k * 4);
        difatStart = cfU32(data, pos + per * 4);
    }
    if (quint32(fatSectorList.size()) < fatSectors)
        return false;
    for (quint32 s : fatSectorList) {
        if (!inFile(s))
            return false;
        const qint64 pos = base + qint64(s) * m_sectorSize;
        // m_fat is cut at sectorCount entries, so every index it can hold names a sector inside
        // the file.
        for (int k = 0; k < m_sectorSize / 4 && m_fat.size() < sectorCount; ++k)
            m_fat << cfU32(data, pos + k * 4);
    }

    // The directory chain's length is not stored; read it to its end.
    QByteArray dir;
    {
        quint32 s = dirStart;
        qint64 steps = 0;
        // steps bounds a looping directory chain just as in chain().
        while (s != cfEndOfChain) {
            if (s >= quint32(m_fat.size()) || ++steps > sectorCount)
                return false;
            dir.append(data.constData() + base + qint64(s) * m_sectorSize, m_sectorSize);
            s = m_fat.at(s);
        }
    }
    // Entries are scanned in order; the tree links between them are never followed.
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        Entry e;
        // The length counts bytes including the terminating zero, capped at the 64-byte name
        // field; the loop stops before that zero. Example: 10 bytes gives four characters; 0 or 2
        // gives an empty name.
        const int nameBytes = qMin<int>(cfU16(dir, off + 64), 64);
        for (int i = 0; i + 1 < nameBytes - 1; i += 2)
            e.name += QChar(cfU16(dir, off + i));
        e.type = quint8(dir.at(off + 66));
        e.start = cfU32(dir, off + 116);
        e.size = cfU32(dir, off + 120);
        // Only files with 4096-byte sectors use the size's high 32 bits.
        if (m_sectorSize == 4096)
            e.size |= quint64(cfU32(dir, off + 124)) << 32;
        m_entries << e;
    }
    // The first entry must be the root, whose chain holds the mini stream.
    if (m_entries.isEmpty() || m_entries.first().type != 5)
        return false;

    // The mini stream lives in the root entry's chain; the mini FAT in its own.
    if (miniFatCount > 0 && miniFatStart != cfEndOfChain) {
        if (miniFatCount > quint64(sectorCount))
            return false;
        QByteArray mf;
        if (!chain(m_fat, miniFatStart, m_sectorSize, data, base, quint64(miniFatCount) * m_sectorSize, &mf))
            return false;
        const Entry& root = m_entries.first();
        if (!chain(m_fat, root.start, m_sectorSize, data, base, root.size, &m_miniStream))
            return false;
        // The mini FAT is cut to the 64-byte sectors the mini stream really has, so chain() bounds
        // mini chains the same way.
        const qsizetype miniSectors = m_miniStream.size() / 64;
        for (qsizetype k = 0; k + 4 <= mf.size() && m_miniFat.size() < miniSectors; k += 4)
            m_miniFat << cfU32(mf, k);
    }
    return true;
}

QStringList CompoundFile::streamNames() const
{
    QStringList names;
    for (const Entry& e : m_entries) {
        if (e.type == 2)
            names << e.name;
    }
    return names;
}

bool CompoundFile::stream(const QString& name, QByteArray* out) const
{
    for (const Entry& e : m_entries) {
        if (e.type != 2 || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Small streams are addressed from offset 0 of the mini stream, in 64-byte sectors.
        if (e.size < m_miniCutoff)
            return chain(m_miniFat, e.start, 64, m_miniStream, 0, e.size, out);
        return chain(m_fat, e.start, m_sectorSize, m_data, m_sectorSize, e.size, out);
    }
    return false;
}
