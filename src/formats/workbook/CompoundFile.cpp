// The compound file (OLE2 structured storage) around the streams of an
// .xls workbook: its allocation tables, directory and mini stream.
#include "formats/workbook/CompoundFile.h"

#include "formats/workbook/WorkbookInternal.h"
#include "model/WorkSteps.h"

#include <algorithm>

namespace workbook {

namespace {

// Marks the end of a sector chain in an allocation table; Chain stops when it reaches it.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// Little-endian reads: the bytes 0x34 0x12 give 0x1234.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Sets the message and returns false, so callers can return its result directly.
bool Fail(QString& error, const QString& what)
{
    error = ErrCorrupt(what);
    return false;
}

}  // namespace

bool CompoundFile::Open(const QByteArray& bytes, QString& error)
{
    // Only a pointer into `bytes` is kept, so every later read depends on that array staying alive
    // and unchanged.
    data_ = reinterpret_cast<const uint8_t*>(bytes.constData());
    size_ = size_t(bytes.size());
    if (size_ < 512)
        return Fail(error, QStringLiteral("compound file header"));
    const uint8_t* h = data_;
    // The sector size is 1 << shift: 9 gives 512 and 12 gives 4096. Any other shift is rejected.
    uint16_t shift = U16(h + 0x1E);
    if (shift != 9 && shift != 12)
        return Fail(error, QStringLiteral("sector size"));
    sector_ = 1u << shift;
    uint16_t miniShift = U16(h + 0x20);
    if (miniShift != 6)
        return Fail(error, QStringLiteral("mini sector size"));
    miniSector_ = 1u << miniShift;
    miniCutoff_ = U32(h + 0x38);
    // The file's length in whole sectors, rounded up; for example 1536 bytes with 512-byte sectors
    // gives 3. It serves as the upper bound on sector numbers, so the markers in table slots that
    // are at or above it are skipped.
    const uint32_t sectors = uint32_t(std::min<size_t>((size_ + sector_ - 1) / sector_, 0x7FFFFFFF));

    // The sectors of the allocation table, from the header and the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    // The header holds 109 slots for allocation-table sectors, starting at 0x4C.
    for (int i = 0; i < 109; ++i) {
        uint32_t s = U32(h + 0x4C + 4 * i);
        if (s < sectors)
            fatSectors.push_back(s);
    }
    uint32_t difat = U32(h + 0x44);
    // Each DIFAT sector holds sector_/4 - 1 entries and ends with the number of the next one; with
    // 512-byte sectors that is 127 entries. The count n ends a chain that loops.
    for (uint32_t n = 0; difat < sectors && n < sectors; ++n) {
        const uint8_t* p = Sector(difat);
        if (!p)
            return Fail(error, QStringLiteral("allocation table"));
        const uint32_t per = sector_ / 4 - 1;
        for (uint32_t i = 0; i < per; ++i) {
            uint32_t s = U32(p + 4 * i);
            if (s < sectors)
                fatSectors.push_back(s);
        }
        difat = U32(p + 4 * per);
    }
    if (fatSectors.size() > sectors)
        return Fail(error, QStringLiteral("allocation table"));
    fat_.reserve(fatSectors.size() * (sector_ / 4));
    TWorkTally work;
    for (uint32_t s : fatSectors) {
        const uint8_t* p = Sector(s);
        if (!p)
            return Fail(error, QStringLiteral("allocation table"));
        // Each allocation-table sector adds sector_/4 entries, which is 128 for 512-byte sectors.
        for (uint32_t i = 0; i < sector_ / 4; ++i)
            fat_.push_back(U32(p + 4 * i));
        work.Add(sector_);
    }

    QByteArray dir;
    // The directory chain is capped at the whole file's size.
    if (!Chain(U32(h + 0x30), fat_, false, uint64_t(sectors) * sector_, dir))
        return Fail(error, QStringLiteral("directory"));
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(dir.constData()) + off;
        Entry en;
        // The name length is in bytes and counts the terminating zero. "Workbook" stores 18, which
        // gives 8 characters; the length is capped at 64.
        uint16_t nameLen = std::min<uint16_t>(U16(e + 0x40), 64);
        int chars = nameLen >= 2 ? nameLen / 2 - 1 : 0;
        for (int i = 0; i < chars; ++i)
            en.name += QChar(char16_t(U16(e + 2 * i)));
        en.type = e[0x42];
        en.start = U32(e + 0x74);
        en.size = U32(e + 0x78);
        // Only files with 4096-byte sectors use the upper 32 bits of the size.
        if (shift == 12)
            en.size |= uint64_t(U32(e + 0x7C)) << 32;
        entries_.push_back(en);
    }
    // The first entry must be the root (type 5), whose chain holds the mini stream.
    if (entries_.empty() || entries_[0].type != 5)
        return Fail(error, QStringLiteral("root entry"));

    // Mini stream and its allocation table, for small streams.
    QByteArray miniFat;
    // The mini allocation table is read through the main table. A start value that is not a sector
    // means there is none.
    if (U32(h + 0x3C) < sectors && !Chain(U32(h + 0x3C), fat_, false, uint64_t(sectors) * sector_, miniFat))
        return Fail(error, QStringLiteral("mini allocation table"));
    for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
        miniFat_.push_back(U32(reinterpret_cast<const uint8_t*>(miniFat.constData()) + i));
    // The mini stream must be loaded before Read serves any small stream from it.
    if (entries_[0].start < sectors &&
        !Chain(entries_[0].start, fat_, false, entries_[0].size, ministream_))
        return Fail(error, QStringLiteral("mini stream"));
    return true;
}

const CompoundFile::Entry* CompoundFile::Find(const QString& name) const
{
    // Only stream entries (type 2) match, and the first match wins.
    for (const Entry& e : entries_)
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool CompoundFile::Read(const Entry& e, QByteArray& out) const
{
    // A stream smaller than the cutoff lives in the mini stream. Whole units are read and the
    // result is then cut to size: 100 bytes take two 64-byte units, 128 bytes, which are cut to
    // 100.
    bool mini = e.size < miniCutoff_;
    if (!Chain(e.start, mini ? miniFat_ : fat_, mini, e.size, out))
        return false;
    if (uint64_t(out.size()) < e.size)
        return false;  // truncated
    out.truncate(qsizetype(e.size));
    return true;
}

const uint8_t* CompoundFile::Sector(uint32_t s, uint32_t* avail) const
{
    // Sector s starts at (s + 1) * sector_, because the header takes the room of the first sector.
    // With `avail` a short last sector is accepted; without it, the whole sector must fit in the
    // file.
    uint64_t off = (uint64_t(s) + 1) * sector_;
    if (off >= size_)
        return nullptr;
    if (avail)
        *avail = uint32_t(std::min<uint64_t>(sector_, size_ - off));
    else if (off + sector_ > size_)
        return nullptr;
    return data_ + off;
}

bool CompoundFile::Chain(uint32_t start, const std::vector<uint32_t>& table, bool mini, uint64_t maxBytes, QByteArray& out) const
{
    out.clear();
    const uint32_t unit = mini ? miniSector_ : sector_;
    uint32_t s = start;
    size_t steps = 0;
    TWorkTally work;
    // The output can pass maxBytes by less than one unit; Read trims the excess.
    while (s != kEndOfChain && uint64_t(out.size()) < maxBytes) {
        // The step count is bounded by the table size, so a chain that loops fails instead of
        // running forever.
        if (s >= table.size() || ++steps > table.size())
            return false;
        if (mini) {
            uint64_t off = uint64_t(s) * unit;
            if (off + unit > uint64_t(ministream_.size()))
                return false;
            out.append(ministream_.constData() + off, unit);
            work.Add(unit);
        } else {
            uint32_t avail = 0;
            const uint8_t* p = Sector(s, &avail);
            if (!p)
                return false;
            out.append(reinterpret_cast<const char*>(p), avail);
            work.Add(avail);
            if (avail < unit)
                break;  // a short last sector
        }
        s = table[s];
    }
    return true;
}

}  // namespace workbook
