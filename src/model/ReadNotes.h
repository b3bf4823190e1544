// The notes of journal lines: what the reading of a line's row could not
// take as it stood (a date or an amount cell that does not read), and the
// workbook cells that show other than they hold. Most lines have none, so a
// line keeps no room for them: they are kept here, by line, each as a few
// numbers with its texts in a shared block of text, and made into an issue
// only when one is asked for. A workbook that shows every amount rounded
// has a note on every line: each costs some tens of bytes.
//
// TParsedTransaction's AddReadNote, ReadNotes, ... use the one store of the
// process (ReadNoteStore), on the thread that reads and checks the lines.
//
// A record and a text are named in 32 bits, by their block and the place
// in it: a store holds 4 GB of records and 262,144 blocks of text. A note
// past that is refused with std::length_error, which stops the load (as
// running out of memory would), rather than being named wrongly.
#pragma once

#include "model/Issues.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TParsedTransaction;

class TReadNoteStore {
public:
    using TLine = const TParsedTransaction*;

    // Adds `note` after the notes of `line` (its Row is not kept); `first`:
    // the line has none yet. Throws std::length_error when the store cannot
    // name it (nothing changes then).
    void Add(TLine line, const TIssue& note, bool first);
    // Hands each note of `line` over in the order added, made into an issue.
    void ForEach(TLine line, const std::function<void(const TIssue&)>& take) const;
    // Puts `note` in the place of note `index` of `line` (nothing when it
    // has no such note).
    void Replace(TLine line, std::size_t index, const TIssue& note);
    // True when `line` has a note of one of `checks` (no text is read).
    bool Holds(TLine line, std::initializer_list<TIssueCheck> checks) const;
    // Drops the notes of `line` about `cell`; true when the line keeps
    // some.
    bool Drop(TLine line, TIssueCell cell);
    // Drops note `index` of `line`; true when the line keeps some.
    bool DropAt(TLine line, std::size_t index);
    // Drops every note of `line`.
    void DropAll(TLine line);

    // The name of place `offset` in block `block` of a list of blocks of
    // 2^`offsetBits` units, in 32 bits: the block above the place. False
    // when the block's number does not fit in the bits left.
    static bool NamePlace(std::size_t block, std::size_t offset, unsigned offsetBits, uint32_t& place);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // The texts of a note: its values, then the formula of a stale result.
    static constexpr std::size_t kStaleSlot = kMaxIssueValues;
    static constexpr std::size_t kTextSlots = kMaxIssueValues + 1;
    static constexpr std::size_t kNoBlock = SIZE_MAX;
    struct THead;
    struct TTextRef {
        uint32_t Where;   // chunk and offset in the texts
        uint32_t Length;  // 0 for an empty text
    };
    using TChunk = std::unique_ptr<std::byte[]>;

    // A line's notes: its first and last record.
    struct TEntry {
        TLine Line;
        uint32_t First;  // kNone once its notes all went
        uint32_t Last;
    };

    uint32_t Write(const TIssue& note);
    TIssue Read(uint32_t at) const;
    THead& Head(uint32_t at) const;
    std::size_t RecordSize(uint32_t at) const;
    TTextRef WriteText(std::size_t slot, const QString& text);
    QStringView TextView(TTextRef ref) const;
    // The entry of a line that has notes, null for another.
    TEntry* Find(TLine line) const;
    // Puts entry `index` in the table of FIndex's entries by line.
    void Place(uint32_t index);
    // Makes the table anew for FIndex, with room for twice its entries.
    void Rebuild();
    void Forget(uint32_t at);
    // Drops the notes of `line` for which drop(check, index) holds; true
    // when the line keeps some.
    bool DropIf(TLine line, const std::function<bool(TIssueCheck, std::size_t)>& drop);
    // Starts again when no line has notes; lets the entries of lines
    // without notes go once they are the most, and copies the notes kept
    // to new blocks once the dropped ones take more room than they do.
    void Tidy();
    // Forgets every note, keeping a block of records and one of texts for
    // the notes to come.
    void Empty();

    // In the order added; FSlots finds a line's entry (open addressing:
    // each slot holds an index into FIndex or kNone, and at most half of
    // them are taken). The lines are mostly asked for in the order their
    // notes were added: the entry after the one found last (FCursor) is
    // looked at first.
    std::vector<TEntry> FIndex;
    std::vector<uint32_t> FSlots;
    mutable std::size_t FCursor = 0;
    std::size_t FLines = 0;         // entries of lines with notes
    std::vector<TChunk> FRecords;   // records of kRecordChunk bytes
    std::size_t FRecordEnd = 0;     // bytes used in the last record chunk
    std::vector<std::unique_ptr<char16_t[]>> FTexts;  // texts of kTextChunk characters, or a long one each
    std::size_t FTextBlock = kNoBlock;  // the block of FTexts that short texts go in
    std::size_t FTextEnd = 0;       // characters used in it
    struct TRecentTexts {
        std::array<TTextRef, 4> Refs{};
        std::size_t Next = 0;
    };
    std::array<TRecentTexts, kTextSlots> FRecent{};  // the texts last written of each slot
    mutable std::array<std::pair<TTextRef, QString>, kTextSlots> FRead;  // the text last read of each slot
    std::size_t FLive = 0;          // bytes of the records kept
    std::size_t FDropped = 0;       // bytes of the records dropped (their texts go with them)
};

// The store of the process (never destroyed: a line may be freed by
// another static's destructor at exit).
TReadNoteStore& ReadNoteStore();
