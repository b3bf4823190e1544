// The QBJ journal writer; with JournalOrder.h (journal order and
// validation) the whole journal unit.
//
// A journal is a list of journal lines (TParsedTransaction): AmountOut is
// the debit, AmountIn the credit, Entry the entry number, Date the line's
// date, Row its row and ParsedFileIndex its source file. Validation and the
// IIF and QBJ writers read the lines in journal order (SortJournalLines).
//
// The QBJ file is XML text whose root "SGJEChangeList" holds the add
// requests for the accounts, classes and names the journal uses, the
// company settings, the parent-reference dependencies and one journal-entry
// add request per entry. The lines are built by hand, one element or
// element group per line, because the importer's files are grouped that
// way. Every user text in it passes through EscapeXML. The text goes to
// the file in pieces of about a million characters, request by request and
// dependency by dependency, so that neither a long journal nor a long
// chart of accounts is held whole as text (QBJParser.cpp; the lists and
// hierarchies in QBJLists.cpp).
//
// Writing a QBJ file never changes the journal: the account, name and
// class hierarchies are split on working copies (TQBJAccount, TParsedName)
// that live for one CreateQBJ call.
#pragma once

#include "formats/JournalOrder.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
// ------------------------------------------------------------------------
// QBJ writer

// Kind codes of the list entities.
enum : int {
    qbjVendor = 20,
    qbjCustomer = 30,
    qbjEmployee = 40,
    qbjOtherName = 50,
    qbjClass = 60,
    qbjNoKind = 90,
};

// One list entity other than an account (a class or a name) of one QBJ
// file.
class TParsedName {
public:
    // Kind `Prefix`, own name `aName` (stored as is) and the list ID
    // "<Count + Prefix * 1000000 + 1>-<tick count>". `Count` is the number
    // of entities already in the list that receives the new one.
    TParsedName(int Prefix, int Count, const QString& aName);

    int Prefix() const { return FPrefix; }
    const QString& Name() const { return FName; }
    // Trims the text and splits it at the first space into first and last
    // name (no space: the untrimmed text is the first name).
    void SetName(const QString& v);
    const QString& NameType() const { return FNameType; }
    void SetNameType(const QString& v) { FNameType = v; }
    const QString& ListID() const { return FListID; }
    void SetListID(const QString& v) { FListID = v; }
    TParsedName* ParentName() const { return FParentName; }
    void SetParentName(TParsedName* v) { FParentName = v; }
    const QString& FirstName() const { return FFirstName; }
    const QString& LastName() const { return FLastName; }

private:
    int FPrefix = 0;
    QString FName;
    QString FListID;
    QString FNameType;
    QString FFirstName;
    QString FLastName;
    TParsedName* FParentName = nullptr;
};

// One account as a QBJ file lists it: a working copy of a journal account
// (or a parent account made for the hierarchy), which the hierarchy step
// cuts to its last level and links to its parent. The journal's own
// account is never changed.
class TQBJAccount {
public:
    QString AccountName;
    QString AccountID;
    QString AccountRawType;
    QString ListID;
    TQBJAccount* ParentAccount = nullptr;
    // The writer's <AccountRef> line of a journal account: made at its
    // second journal line and repeated (its first is written straight).
    QString RefLine;
    bool Referenced = false;  // its first journal line is written
};

// The hash of a key's text as rtl::CaseFolded gives it (a key of plain
// ASCII is folded as it is read, without a copy); `ascii` tells whether
// every character is below 128. Keys that fold alike have one hash.
uint32_t QBJFoldedHash(QStringView key, bool& ascii);
// Whether two keys fold alike.
bool QBJSameFolded(QStringView a, QStringView b);

// An ordered list of key texts with their objects, looked up without
// regard to case (first entry with the key wins). Owning or not.
template <class T>
class TQBJKeyedList {
public:
    explicit TQBJKeyedList(bool ownsObjects) : FOwns(ownsObjects) {}
    ~TQBJKeyedList() { Clear(); }
    TQBJKeyedList(const TQBJKeyedList&) = delete;
    TQBJKeyedList& operator=(const TQBJKeyedList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    const QString& Keys(int index) const { return FItems.at(index).first; }
    T* Objects(int index) const { return FItems.at(index).second; }
    // Position of the first entry with that key, -1 when none.
    int IndexOf(const QString& key) const
    {
        bool ascii = true;
        const uint32_t hash = QBJFoldedHash(key, ascii);
        return Lookup(key, hash, ascii);
    }
    T* Find(const QString& key) const
    {
        const int i = IndexOf(key);
        return i < 0 ? nullptr : FItems[i].second;
    }
    // Position of the first entry with that key; without one, the object
    // that `make()` gives is appended under the key (make may read the list
    // but not change it). `added` tells which.
    template <class TMake>
    int FindOrAdd(const QString& key, TMake&& make, bool* added = nullptr)
    {
        if (added) *added = false;
        bool ascii = true;
        const uint32_t hash = QBJFoldedHash(key, ascii);
        if (!ascii) {
            const int i = Lookup(key, hash, false);
            if (i >= 0) return i;
        }
        MakeRoom(Count() + 1);
        TSlot& slot = FSlots[SlotOf(key, hash)];
        if (slot.Position >= 0) return slot.Position;
        T* obj = make();
        slot = {hash, Count()};
        FItems.emplace_back(key, obj);
        FHashes.push_back(hash);
        if (added) *added = true;
        return Count() - 1;
    }
    // Appends an entry (taking ownership of obj in an owning list).
    int AddObject(const QString& key, T* obj)
    {
        bool ascii = true;
        const uint32_t hash = QBJFoldedHash(key, ascii);
        MakeRoom(Count() + 1);
        FItems.emplace_back(key, obj);
        FHashes.push_back(hash);
        KeepFirst(Count() - 1);
        return Count() - 1;
    }
    // Puts the entries into a new order: `order` holds each position of
    // the list once. The positions by key are found again when a key is
    // next looked up.
    void Reorder(const std::vector<int>& order)
    {
        // In place, cycle by cycle: position j takes the entry at order[j].
        std::vector<bool> placed(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (placed[k]) continue;
            std::pair<QString, T*> first = std::move(FItems[k]);
            const uint32_t firstHash = FHashes[k];
            for (std::size_t j = k;;) {
                placed[j] = true;
                const std::size_t from = std::size_t(order[j]);
                if (from == k) {
                    FItems[j] = std::move(first);
                    FHashes[j] = firstHash;
                    break;
                }
                FItems[j] = std::move(FItems[from]);
                FHashes[j] = FHashes[from];
                j = from;
            }
        }
        FSlots.clear();
        FKnown.clear();
        FIndexStale = true;
    }
    // Room for `n` entries in all, so that a long list and its index do
    // not grow step by step.
    void Reserve(int n)
    {
        FItems.reserve(std::size_t(n));
        FHashes.reserve(std::size_t(n));
        MakeRoom(n);
    }
    void Clear()
    {
        if (FOwns)
            for (auto& it : FItems) delete it.second;
        FItems.clear();
        FHashes.clear();
        FSlots.clear();
        FKnown.clear();
        FIndexStale = false;
    }

private:
    // A place of the index: the position of an entry (-1: empty) and the
    // hash of its key.
    struct TSlot {
        uint32_t Hash = 0;
        int Position = -1;
    };

    // The position of the first entry with the key, -1 when none. A key
    // with characters past ASCII is mostly asked for again in the same
    // spelling: the answers found for those are kept by the key's own
    // text, which spares the case folding. (An entry found never moves,
    // except by Reorder.)
    int Lookup(const QString& key, uint32_t hash, bool ascii) const
    {
        if (!ascii) {
            const auto known = FKnown.constFind(key);
            if (known != FKnown.constEnd()) return *known;
        }
        if (FItems.empty()) return -1;
        MakeRoom(Count());
        const int i = FSlots[SlotOf(key, hash)].Position;
        if (i >= 0 && !ascii) FKnown.insert(key, i);
        return i;
    }
    // The place of the key in the index, or the empty one where it goes.
    // The key's text is read only to tell keys of one hash apart.
    std::size_t SlotOf(QStringView key, uint32_t hash) const
    {
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
            const TSlot& slot = FSlots[s];
            if (slot.Position < 0 ||
                (slot.Hash == hash && QBJSameFolded(FItems[std::size_t(slot.Position)].first, key)))
                return s;
        }
    }
    // Position `i` for its key, unless the key has one already.
    void KeepFirst(int i) const
    {
        TSlot& slot = FSlots[SlotOf(FItems[std::size_t(i)].first, FHashes[std::size_t(i)])];
        if (slot.Position < 0) slot = {FHashes[std::size_t(i)], i};
    }
    // Makes the index again after a Reorder, and keeps it at most half
    // full for `n` entries (a larger index is made from the hashes alone).
    void MakeRoom(int n) const
    {
        std::size_t size = FSlots.empty() ? 16 : FSlots.size();
        while (size < 2 * std::size_t(n)) size *= 2;
        if (FIndexStale) {
            FIndexStale = false;
            FSlots.assign(size, TSlot());
            for (int i = 0; i < Count(); ++i) KeepFirst(i);
            return;
        }
        if (size == FSlots.size()) return;
        std::vector<TSlot> old(size, TSlot());
        old.swap(FSlots);
        const std::size_t mask = size - 1;
        for (const TSlot& slot : old) {
            if (slot.Position < 0) continue;
            std::size_t s = slot.Hash & mask;
            while (FSlots[s].Position >= 0) s = (s + 1) & mask;
            FSlots[s] = slot;
        }
    }

    bool FOwns;
    std::vector<std::pair<QString, T*>> FItems;
    std::vector<uint32_t> FHashes;  // of each entry's key
    mutable std::vector<TSlot> FSlots;  // the index: each key's first position
    mutable bool FIndexStale = false;  // FSlots is to be made again from FItems
    mutable QHash<QString, int> FKnown;  // key past ASCII as asked for and found -> first position
};

using TQBJAccountList = TQBJKeyedList<TQBJAccount>;
using TParsedNameList = TQBJKeyedList<TParsedName>;

// Class operations for the account and name hierarchies of a QBJ file.
class TQBJParser {
public:
    TQBJParser() = delete;

    // Splits every account of `AccList` at its last ":" (name and number):
    // the account keeps the last level; its parent (found in the list by
    // "parent name#parent number", or made and placed right after it) is
    // split in turn. A number with ":" under a name without ":" is only
    // cut. Made parents get a list ID after the process-wide account list.
    static void ProcessAccountList(TQBJAccountList& AccList);
    // The same for the entities of `NameList`: the parent is looked up in
    // `EntityList` (any kind) or made with `prefix` and added there, and
    // placed right after the child in `NameList`.
    static void ProcessNameList(TParsedNameList& NameList, TParsedNameList& EntityList,
                                int prefix);
};

// Writes the lines as one QBJ file, or in per-file mode one file per
// source (named after ParsedFiles[ParsedFileIndex] with the extension
// ".QBJ"; `filename` unused). False when a file could not be written or a
// group of lines could not be given a file of its own; ErrorMessage then
// holds every message, one per line.
bool CreateQBJFile(const QString& filename, const TTransactionRefs& transactions,
                   const QString& companyName, const QString& companyID, uint8_t encoding,
                   bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                   QString& ErrorMessage);
// The QBJ file writer hands its text to the file about a million
// characters at a time; a test makes the pieces small (0: the usual size
// again).
void SetQBJPieceCharsForTests(qsizetype chars);
// Appends the whole QBJ text of the lines (in journal order) to `lines`.
// Always true.
bool CreateQBJ(const TTransactionRefs& transactions, QStringList& lines,
               const QString& companyName, const QString& companyID);
// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;". Characters that XML 1.0
// cannot hold (control characters other than tab, line feed and carriage
// return; unpaired surrogates; U+FFFE, U+FFFF) become a space.
QString EscapeXML(const QString& s);

// ------------------------------------------------------------------------
// Per-file output of the journal writers (IIF and QBJ)

// Writes one file from a group of lines; false with a message on failure.
using TJournalFileWriter =
    std::function<bool(const QString& filename, const TTransactionRefs& group, QString& message)>;
// Writes each run of consecutive lines of one source (ParsedFileIndex) to
// that source's name in ParsedFiles with `extension` in place of its own.
// A run whose index names no source, or whose output file another run of
// this call already gave, is not written and gets a message. False when
// anything was not written; ErrorMessage then holds every message, one per
// line.
bool WriteJournalFilesPerSource(const TTransactionRefs& transactions, const QStringList& ParsedFiles,
                                const QString& extension, const TJournalFileWriter& write,
                                QString& ErrorMessage);
