// Journal order and journal validation.
//
// A journal is a list of journal lines (TParsedTransaction): AmountOut is
// the debit, AmountIn the credit, Entry the entry number, Date the line's
// date, Row its row and ParsedFileIndex its source file. Validation and the
// IIF and QBJ writers read the lines in journal order (SortJournalLines).
#pragma once

#include "model/ParsedTransaction.h"

#include <QHashSeed>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

// ------------------------------------------------------------------------
// Journal order

// Three-way comparison of two journal lines: source file, entry number read
// as an integer (0 when it is not one), entry text (ordinal), whole day of
// Date, Row. Negative when A goes first.
int CompareJournalLines(const TParsedTransaction* A, const TParsedTransaction* B);
// The journal order as a comparer object (CompareJournalLines).
TParsedTransactionComparer QBJTransactionComparer();
// Sorts lines into journal order. The sort keys are taken once per line
// before sorting; lines with equal keys keep their order. A list that is
// not in order yet is sorted aside while the step in place runs (RunAside,
// model/WorkSteps.h), in the same order.
void SortJournalLines(TTransactionRefs& lines);

// The journal routines read a few fields and texts of every line, and in
// a journal sorted from a shuffled grid the lines lie all over memory.
// Called at position i of a walk over `lines`, this asks the processor to
// start loading the fields of the line 16 places ahead and the characters
// of the texts (entry, name, class, memo) of the line 8 places ahead, whose
// fields have arrived by then, so that the walk seldom waits for memory.
inline void PrefetchJournalLines(const TTransactionRefs& lines, std::size_t i)
{
    if (i + 16 < lines.size()) {
        if (const TParsedTransaction* T = lines[i + 16]) {
            __builtin_prefetch(T);
            __builtin_prefetch(reinterpret_cast<const char*>(T) + 64);
            __builtin_prefetch(&T->Entry());
            __builtin_prefetch(&T->MappedPayee());
            __builtin_prefetch(&T->RawClass());
            __builtin_prefetch(&T->RawTag());
            __builtin_prefetch(&T->Memo());
        }
    }
    if (i + 8 < lines.size()) {
        if (const TParsedTransaction* T = lines[i + 8]) {
            __builtin_prefetch(T->Entry().constData());
            __builtin_prefetch(T->MappedPayee().constData());
            __builtin_prefetch(T->ClassTag().constData());
            __builtin_prefetch(T->Memo().constData());
        }
    }
}

// A value for each journal account met, found by the account: open
// addressing over one table of accounts and values, at most half full, so
// that a chart of many accounts is looked up in about one step.
template <class V>
class TAccountTable {
public:
    // Room for `n` accounts.
    void Reserve(std::size_t n) { MakeRoom(n); }
    // The place of the value of `account` (not null); `added` when it is
    // met for the first time (its value is then V()).
    V& Place(const TParsedAccount* account, bool& added)
    {
        MakeRoom(FCount + 1);
        TSlot& slot = FSlots[SlotOf(account)];
        added = !slot.Account;
        if (added) {
            slot.Account = account;
            ++FCount;
        }
        return slot.Value;
    }
    // The value of `account`, V() when it has none.
    V Find(const TParsedAccount* account) const
    {
        return FSlots.empty() ? V() : FSlots[SlotOf(account)].Value;
    }
    void Clear()
    {
        FSlots = {};
        FCount = 0;
    }

private:
    struct TSlot {
        const TParsedAccount* Account = nullptr;
        V Value{};
    };
    std::size_t SlotOf(const TParsedAccount* account) const
    {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t s = qHash(account, QHashSeed::globalSeed()) & mask;
        while (FSlots[s].Account && FSlots[s].Account != account) s = (s + 1) & mask;
        return s;
    }
    void MakeRoom(std::size_t n)
    {
        std::size_t size = FSlots.empty() ? 16 : FSlots.size();
        while (size < 2 * n) size *= 2;
        if (size == FSlots.size()) return;
        std::vector<TSlot> old(size);
        old.swap(FSlots);
        for (TSlot& slot : old)
            if (slot.Account) FSlots[SlotOf(slot.Account)] = std::move(slot);
    }

    std::vector<TSlot> FSlots;
    std::size_t FCount = 0;
};

// The most levels an account, customer or class path is split into; the
// levels past the 99th stay in the last level's name.
constexpr int MaxPathLevels = 100;

// ------------------------------------------------------------------------
// Validation
//
// Every check has an issue level (IssueLevel); the issue sink keeps the
// issues of MinLevel or above (IssueLevel::Every: all of them,
// IssueLevel::CriticalOnly: the critical ones) and only a kept issue counts
// as a problem. Checks of the QBJ format run only for the context toQBJ.

// The output encoding a journal is checked for: a list index of
// TFileHelper::FillEncodings, or none (no texts are checked for it).
inline constexpr int NoOutputEncoding = -1;

// Validates lines in journal order. `issues` (may be null) is cleared, then
// receives the issue lines. Answers the number of problems: one per line
// with at least one issue, one per date change within an entry, one per
// unbalanced run of lines (same entry text and date; one cent tolerance).
// With an output encoding, each text the writer of the context writes
// that the encoding cannot hold whole is told.
int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    QStringList* issues, uint8_t MinLevel, int OutputEncoding = NoOutputEncoding);
// The same, each issue handed to `sink`, which filters them by level.
int ValidateJournal(TConvertToContext context, const TTransactionRefs& transactions,
                    const TIssueSink& sink, int OutputEncoding = NoOutputEncoding);
// True when ValidateJournal finds no problem (nothing is written anywhere).
bool JournalIsValid(TConvertToContext context, const TTransactionRefs& transactions,
                    uint8_t MinLevel);
// Checks one line; true when the line has at least one issue (added to
// `issues` when that is not null).
bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         QStringList* issues, uint8_t MinLevel, int OutputEncoding = NoOutputEncoding);
bool ValidateJournalLine(TConvertToContext context, const TParsedTransaction* T,
                         const TIssueSink& sink, int OutputEncoding = NoOutputEncoding);
// The QBJ account type ("AccountsPayable", "CreditCard", ...) that a type
// text names, spaces and case ignored; `aDefault` when it names none.
QString QBJAccountType(const QString& aType, const QString& aDefault);
