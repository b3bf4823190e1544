#include "model/ReadNotes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Records are written one after the other in blocks of this size (none
// spans two; a record is named by its block and offset in 32 bits, which
// holds 4 GB of records); texts in blocks of kTextChunk characters, a
// longer text in a block of its own.
constexpr unsigned kRecordOffsetBits = 16;
constexpr std::size_t kRecordChunk = std::size_t(1) << kRecordOffsetBits;
constexpr unsigned kTextOffsetBits = 14;
constexpr std::size_t kTextChunk = std::size_t(1) << kTextOffsetBits;
// Dropped notes are let go once they take more room than this and than
// the notes kept.
constexpr std::size_t kTidyBytes = std::size_t(1) << 20;
// The entries and slots an empty store keeps room for.
constexpr std::size_t kKeptEntries = 64;

[[noreturn]] void Refuse()
{
    throw std::length_error("The rows read have more notes than a load can hold.");
}

// A block whose bytes are written before they are read: not filled first.
template <class T>
std::unique_ptr<T[]> NewBlock(std::size_t size)
{
    return std::make_unique_for_overwrite<T[]>(size);
}

}  // namespace

// A record: this head, then its numbers (8 bytes each), then its texts
// (a TTextRef each), then the formula of a stale result (a TTextRef) when
// it has one.
struct TReadNoteStore::THead {
    uint32_t Next;       // the line's next note, kNone after its last
    TIssueCheck Check;
    uint8_t Texts;       // the issue's first values; the ones after are empty
    uint8_t Numbers;     // the issue's first numbers; the ones after are 0
    uint8_t Stale;       // 1: the issue names the formula of a stale result (TIssue::StaleFormula)
    uint32_t SheetRow;
    uint32_t SheetColumn;
};

TReadNoteStore& ReadNoteStore()
{
    static TReadNoteStore* store = new TReadNoteStore;
    return *store;
}

bool TReadNoteStore::NamePlace(std::size_t block, std::size_t offset, unsigned offsetBits, uint32_t& place)
{
    if (offsetBits >= 32 || offset >> offsetBits != 0 || block >> (32 - offsetBits) != 0)
        return false;
    place = uint32_t(block) << offsetBits | uint32_t(offset);
    return true;
}

TReadNoteStore::THead& TReadNoteStore::Head(uint32_t at) const
{
    static_assert(sizeof(THead) == 16 && alignof(THead) <= alignof(double));
    return *reinterpret_cast<THead*>(FRecords[at >> kRecordOffsetBits].get() + (at & (kRecordChunk - 1)));
}

std::size_t TReadNoteStore::RecordSize(uint32_t at) const
{
    const THead& h = Head(at);
    return sizeof(THead) + h.Numbers * sizeof(double) + (h.Texts + h.Stale) * sizeof(TTextRef);
}

TReadNoteStore::TTextRef TReadNoteStore::WriteText(std::size_t slot, const QString& text)
{
    if (text.isEmpty())
        return TTextRef{};
    // The captions of a few columns, or the date text of the row before,
    // come again and again: a text equal to one of the last few written
    // of its value is written once.
    TRecentTexts& recent = FRecent[slot];
    for (const TTextRef& ref : recent.Refs)
        if (ref.Length == uint32_t(text.size()) && TextView(ref) == text)
            return ref;
    const std::size_t n = std::size_t(text.size());
    if (n > UINT32_MAX)
        Refuse();
    // A long text goes in a block of its own; a short one after the short
    // ones before it, or at the start of a new block of short ones.
    const bool own = n > kTextChunk;
    const bool full = FTextBlock == kNoBlock || FTextEnd + n > kTextChunk;
    const std::size_t block = own || full ? FTexts.size() : FTextBlock;
    const std::size_t offset = own || full ? 0 : FTextEnd;
    TTextRef ref{0, uint32_t(n)};
    if (!NamePlace(block, offset, kTextOffsetBits, ref.Where))
        Refuse();
    if (block == FTexts.size())
        FTexts.push_back(NewBlock<char16_t>(std::max(n, kTextChunk)));
    if (!own) {
        FTextBlock = block;
        FTextEnd = offset + n;
    }
    std::memcpy(FTexts[block].get() + offset, text.utf16(), n * sizeof(char16_t));
    recent.Refs[recent.Next] = ref;
    recent.Next = (recent.Next + 1) % recent.Refs.size();
    return ref;
}

QStringView TReadNoteStore::TextView(TTextRef ref) const
{
    if (ref.Length == 0)
        return {};
    const char16_t* block = FTexts[ref.Where >> kTextOffsetBits].get();
    return QStringView(block + (ref.Where & (kTextChunk - 1)), qsizetype(ref.Length));
}

uint32_t TReadNoteStore::Write(const TIssue& note)
{
    uint8_t texts = 0;
    for (std::size_t i = 0; i < note.Values.size(); ++i)
        if (!note.Values[i].isEmpty())
            texts = uint8_t(i + 1);
    const uint8_t numbers = note.Numbers[1] != 0 ? 2 : note.Numbers[0] != 0 ? 1 : 0;
    const uint8_t stale = note.StaleFormula.isEmpty() ? 0 : 1;
    const std::size_t size = sizeof(THead) + numbers * sizeof(double) + (texts + stale) * sizeof(TTextRef);
    std::array<TTextRef, kTextSlots> refs{};
    for (std::size_t i = 0; i < texts; ++i)
        refs[i] = WriteText(i, note.Values[i]);
    if (stale)
        refs[texts] = WriteText(kStaleSlot, note.StaleFormula);
    const bool full = FRecords.empty() || FRecordEnd + size > kRecordChunk;
    uint32_t at = 0;
    if (!NamePlace(full ? FRecords.size() : FRecords.size() - 1, full ? 0 : FRecordEnd, kRecordOffsetBits, at))
        Refuse();
    if (full) {
        FRecords.push_back(NewBlock<std::byte>(kRecordChunk));
        FRecordEnd = 0;
    }
    std::byte* p = FRecords.back().get() + FRecordEnd;
    const THead head{kNone, note.Check, texts, numbers, stale, note.SheetRow, note.SheetColumn};
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + sizeof head, note.Numbers.data(), numbers * sizeof(double));
    std::memcpy(p + sizeof head + numbers * sizeof(double), refs.data(), (texts + stale) * sizeof(TTextRef));
    FRecordEnd += size;
    FLive += size;
    return at;
}

TIssue TReadNoteStore::Read(uint32_t at) const
{
    const THead& h = Head(at);
    const std::byte* p = reinterpret_cast<const std::byte*>(&h) + sizeof(THead);
    TIssue issue;
    issue.Check = h.Check;
    issue.SheetRow = h.SheetRow;
    issue.SheetColumn = h.SheetColumn;
    std::memcpy(issue.Numbers.data(), p, h.Numbers * sizeof(double));
    p += h.Numbers * sizeof(double);
    // The text of a value read last (a column's caption) is not made again.
    auto text = [&](std::size_t i, std::size_t slot) {
        TTextRef ref;
        std::memcpy(&ref, p + i * sizeof(TTextRef), sizeof ref);
        auto& [lastRef, lastText] = FRead[slot];
        if (lastRef.Where != ref.Where || lastRef.Length != ref.Length || lastText.isNull()) {
            lastRef = ref;
            lastText = TextView(ref).toString();
        }
        return lastText;
    };
    for (std::size_t i = 0; i < h.Texts; ++i)
        issue.Values[i] = text(i, i);
    if (h.Stale)
        issue.StaleFormula = text(h.Texts, kStaleSlot);
    return issue;
}

namespace {

std::size_t LineHash(const void* line)
{
    // Lines are blocks of one size carved one after another: their low bits
    // say little, a multiplication spreads them over the high ones.
    return std::size_t((uint64_t(reinterpret_cast<uintptr_t>(line)) * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

TReadNoteStore::TEntry* TReadNoteStore::Find(TLine line) const
{
    // The journal check goes down the lines as they were read: the entry
    // found last and the one after it come first.
    for (const std::size_t i : {FCursor, FCursor + 1})
        if (i < FIndex.size() && FIndex[i].Line == line && FIndex[i].First != kNone) {
            FCursor = i;
            return const_cast<TEntry*>(&FIndex[i]);
        }
    if (FSlots.empty())
        return nullptr;
    // A line freed and another made at its address may both have an
    // entry: only one with notes is the line's.
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t s = LineHash(line) & mask; FSlots[s] != kNone; s = (s + 1) & mask) {
        const TEntry& e = FIndex[FSlots[s]];
        if (e.Line == line && e.First != kNone) {
            FCursor = FSlots[s];
            return const_cast<TEntry*>(&e);
        }
    }
    return nullptr;
}

void TReadNoteStore::Place(uint32_t index)
{
    const std::size_t mask = FSlots.size() - 1;
    std::size_t s = LineHash(FIndex[index].Line) & mask;
    while (FSlots[s] != kNone)
        s = (s + 1) & mask;
    FSlots[s] = index;
}

void TReadNoteStore::Rebuild()
{
    std::size_t size = 16;
    while (size < 2 * (FIndex.size() + 1))
        size *= 2;
    FSlots.assign(size, kNone);
    for (std::size_t i = 0; i < FIndex.size(); ++i)
        Place(uint32_t(i));
}

void TReadNoteStore::Add(TLine line, const TIssue& note, bool first)
{
    const uint32_t at = Write(note);
    TEntry* e = first ? nullptr : Find(line);
    if (e) {
        Head(e->Last).Next = at;
        e->Last = at;
        return;
    }
    FIndex.push_back(TEntry{line, at, at});
    if (2 * FIndex.size() > FSlots.size())
        Rebuild();
    else
        Place(uint32_t(FIndex.size() - 1));
    FCursor = FIndex.size() - 1;
    ++FLines;
}

void TReadNoteStore::ForEach(TLine line, const std::function<void(const TIssue&)>& take) const
{
    if (const TEntry* e = Find(line))
        for (uint32_t at = e->First; at != kNone; at = Head(at).Next)
            take(Read(at));
}

void TReadNoteStore::Forget(uint32_t at)
{
    const std::size_t size = RecordSize(at);
    FLive -= size;
    FDropped += size;
}

void TReadNoteStore::Replace(TLine line, std::size_t index, const TIssue& note)
{
    TEntry* e = Find(line);
    uint32_t* link = e ? &e->First : nullptr;
    for (; link && *link != kNone && index > 0; --index)
        link = &Head(*link).Next;
    if (!link || *link == kNone)
        return;
    const uint32_t at = Write(note);  // the records written stay where they are
    const uint32_t old = *link;
    Head(at).Next = Head(old).Next;
    *link = at;
    if (e->Last == old)
        e->Last = at;
    Forget(old);
    Tidy();
}

bool TReadNoteStore::Holds(TLine line, std::initializer_list<TIssueCheck> checks) const
{
    if (const TEntry* e = Find(line))
        for (uint32_t at = e->First; at != kNone;) {
            const THead& head = Head(at);
            for (const TIssueCheck check : checks)
                if (head.Check == check)
                    return true;
            at = head.Next;
        }
    return false;
}

bool TReadNoteStore::Drop(TLine line, TIssueCell cell)
{
    return DropIf(line, [cell](TIssueCheck check, std::size_t) { return IssueCheckCell(check) == cell; });
}

bool TReadNoteStore::DropAt(TLine line, std::size_t index)
{
    return DropIf(line, [index](TIssueCheck, std::size_t i) { return i == index; });
}

bool TReadNoteStore::DropIf(TLine line, const std::function<bool(TIssueCheck, std::size_t)>& drop)
{
    TEntry* e = Find(line);
    if (!e)
        return false;
    uint32_t* link = &e->First;
    e->Last = kNone;
    for (std::size_t index = 0; *link != kNone; ++index) {
        const uint32_t at = *link;
        if (drop(Head(at).Check, index)) {
            *link = Head(at).Next;
            Forget(at);
        } else {
            e->Last = at;
            link = &Head(at).Next;
        }
    }
    const bool kept = e->First != kNone;
    if (!kept)
        --FLines;
    Tidy();
    return kept;
}

void TReadNoteStore::DropAll(TLine line)
{
    TEntry* e = Find(line);
    if (!e)
        return;
    for (uint32_t at = e->First; at != kNone; at = Head(at).Next)
        Forget(at);
    e->First = e->Last = kNone;
    --FLines;
    Tidy();
}

void TReadNoteStore::Empty()
{
    // A load that leaves out its rows adds a note and drops it row after
    // row: a block of records and one of texts stay for the next.
    FRecords.resize(std::min<std::size_t>(FRecords.size(), 1));
    FRecordEnd = 0;
    // Texts that all fit in the one block of short ones stay where they
    // are (no note names them, but a caption or a value that comes again
    // on the next row is found there and not written or read again).
    // Else the block of short texts is filled again from its start, and
    // the texts last written and read name places that are free now.
    if (FTexts.size() != 1 || FTextBlock != 0) {
        if (FTextBlock != kNoBlock) {
            std::swap(FTexts.front(), FTexts[FTextBlock]);
            FTexts.resize(1);
            FTextBlock = 0;
        } else {
            FTexts.clear();
        }
        FTextEnd = 0;
        FRecent = {};
        FRead = {};
    }
    FIndex.clear();
    if (FIndex.capacity() > kKeptEntries)
        FIndex.shrink_to_fit();
    if (FSlots.size() > 2 * kKeptEntries)
        FSlots = {};
    else
        std::fill(FSlots.begin(), FSlots.end(), kNone);
    FCursor = 0;
    FLines = 0;
    FLive = 0;
    FDropped = 0;
}

void TReadNoteStore::Tidy()
{
    if (FLines == 0) {
        Empty();
        return;
    }
    // The entries of lines whose notes all went, once they are the most.
    if (FIndex.size() > 2 * FLines) {
        std::erase_if(FIndex, [](const TEntry& e) { return e.First == kNone; });
        FCursor = 0;
        Rebuild();
    }
    if (FDropped < kTidyBytes || FDropped < FLive)
        return;
    TReadNoteStore kept;
    try {
        for (const TEntry& e : FIndex)
            for (uint32_t at = e.First; at != kNone; at = Head(at).Next)
                kept.Add(e.Line, Read(at), at == e.First);
    } catch (const std::length_error&) {
        // The copy would not fit (a line's destructor may have come here):
        // the notes stay where they are.
        return;
    }
    *this = std::move(kept);
}
