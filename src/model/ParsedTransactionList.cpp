// The transaction model: lists of transactions and the shared services
// around them (see ParsedTransaction.h).
#include "model/ParsedTransaction.h"

#include "model/MatchHelper.h"
#include "model/TextHelper.h"

#include <algorithm>
#include <cmath>

// ======================================================================
// Lists of transactions

void SortTransactions(TTransactionRefs& list, const TParsedTransactionComparer& compare)
{
    // The comparer answers like a three-way compare (negative, zero, positive) and only a negative
    // answer counts as "less"; the stable sort keeps transactions that compare equal in the order
    // they already had.
    std::stable_sort(list.begin(), list.end(),
                     [&compare](const TParsedTransaction* a, const TParsedTransaction* b) {
                         return compare(a, b) < 0;
                     });
}

// Every transaction still in the list is freed here through Clear.
TParsedTransactionList::~TParsedTransactionList()
{
    Clear();
}

const TTransactionRefs& TParsedTransactionList::NoItems()
{
    static const TTransactionRefs none;
    return none;
}

// The vector is made only on the first insertion, so a list that never received an item holds
// none.
TTransactionRefs& TParsedTransactionList::Made()
{
    if (!FItems)
        FItems = std::make_unique<TTransactionRefs>();
    return *FItems;
}

// The transaction is marked as owned by a list; a null pointer is stored as an item too. The
// result is its index, e.g. 2 when the list held two items before.
int TParsedTransactionList::Add(TParsedTransaction* T)
{
    if (T)
        T->FOwned = true;
    Made().push_back(T);
    return Count() - 1;
}

void TParsedTransactionList::Insert(int index, TParsedTransaction* T)
{
    // An index out of range is clamped: -3 inserts at the front, one past Count or more appends at
    // the end.
    index = std::clamp(index, 0, Count());
    if (T)
        T->FOwned = true;
    TTransactionRefs& items = Made();
    items.insert(items.begin() + index, T);
}

TParsedTransaction* TParsedTransactionList::Items(int index) const
{
    // An index out of range gives null rather than failing.
    if (index < 0 || index >= Count())
        return nullptr;
    return (*FItems)[static_cast<size_t>(index)];
}

int TParsedTransactionList::IndexOf(const TParsedTransaction* T) const
{
    const TTransactionRefs& items = Refs();
    auto it = std::find(items.begin(), items.end(), T);
    // Pointers are compared, so the first slot holding this very object wins; -1 when it is
    // absent.
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TParsedTransactionList::Delete(int index)
{
    // Extract has already cleared FOwned; for an index out of range it gives null, and deleting
    // null does nothing.
    TParsedTransaction* T = Extract(index);
    delete T;
}

int TParsedTransactionList::Remove(TParsedTransaction* T)
{
    // The result is the index the transaction had before it was freed, or -1 when the list did not
    // hold it and nothing was freed.
    int index = IndexOf(T);
    if (index >= 0)
        Delete(index);
    return index;
}

// Ownership passes to the caller: the item leaves the list, FOwned is cleared, and nothing is
// freed.
TParsedTransaction* TParsedTransactionList::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    TParsedTransaction* T = (*FItems)[static_cast<size_t>(index)];
    FItems->erase(FItems->begin() + index);
    if (T)
        T->FOwned = false;
    return T;
}

void TParsedTransactionList::Clear()
{
    // Take the items out first, so that the list is consistent while the
    // transactions are freed.
    const std::unique_ptr<TTransactionRefs> items = std::move(FItems);
    if (!items)
        return;
    // Items are freed from last to first, and each is marked as no longer owned before it is
    // deleted.
    for (auto it = items->rbegin(); it != items->rend(); ++it) {
        TParsedTransaction* T = *it;
        if (!T)
            continue;
        T->FOwned = false;
        delete T;
    }
}

void TParsedTransactionList::Sort(const TParsedTransactionComparer& compare)
{
    if (FItems)
        SortTransactions(*FItems, compare);
}

// ======================================================================
// Services

TConvertToContext CurrentConvertToContext = toUnknown;

uint32_t CurrentTickCount()
{
    return rtl::GetTickCount();
}

namespace {

// Transactions without an account come first; then the order goes by AccountOrderId, by the
// account key (case-sensitive), by date, and last by row. For rows 5 and 3 of one account on one
// date, r is 2, so A comes after B unless the account reads its dates backward.
template <class KeyFn>
int CompareByAccountKey(const TParsedTransaction* A, const TParsedTransaction* B, KeyFn key)
{
    const TParsedAccount* a = A->Account();
    const TParsedAccount* b = B->Account();
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    int d = A->AccountOrderId() - B->AccountOrderId();
    if (d != 0)
        return d;
    int c = QString::compare(key(a), key(b), Qt::CaseSensitive);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (A->Date() < B->Date())
        return -1;
    if (A->Date() > B->Date())
        return 1;
    int r = A->Row() - B->Row();
    return a->BackwardDateOrder() ? -r : r;
}

}  // namespace

int CompareByFinalAccountID(const TParsedTransaction* A, const TParsedTransaction* B)
{
    return CompareByAccountKey(A, B, [](const TParsedAccount* acc) { return acc->FinalAccountID(); });
}

int CompareByFinalAccountNameQIF(const TParsedTransaction* A, const TParsedTransaction* B)
{
    return CompareByAccountKey(A, B,
                               [](const TParsedAccount* acc) { return acc->FinalAccountNameQIF(); });
}

TParsedTransactionComparer ParsedTransactionByFinalAccountID()
{
    return &CompareByFinalAccountID;
}

TParsedTransactionComparer ParsedTransactionByFinalAccountNameQIF()
{
    return &CompareByFinalAccountNameQIF;
}

// Each transaction's amount and each of its splits' amounts change sign; null entries are skipped.
void TParsedTransactionHelper::ReverseAmountSign(const TTransactionRefs& transactions)
{
    for (TParsedTransaction* T : transactions) {
        if (!T)
            continue;
        T->SetAmount(-T->Amount());
        for (TParsedTransaction* S : T->Splits())
            if (S)
                S->SetAmount(-S->Amount());
    }
}

// Either list may be null and is then left out; both lists are emptied first.
void TParsedTransactionHelper::FillPayeesCategories(const TTransactionRefs& transactions,
                                                    QStringList* payees, QStringList* categories)
{
    if (payees)
        payees->clear();
    if (categories)
        categories->clear();
    for (const TParsedTransaction* T : transactions) {
        if (!T)
            continue;
        // Empty texts are skipped, but duplicates are kept.
        if (payees && !T->Payee().isEmpty())
            payees->append(T->Payee());
        if (categories && !T->RawJustCategory().isEmpty())
            categories->append(T->RawJustCategory());
    }
    // Both lists are put in the order given by rtl::AnsiCompareText.
    auto byText = [](const QString& a, const QString& b) { return rtl::AnsiCompareText(a, b) < 0; };
    if (payees)
        std::sort(payees->begin(), payees->end(), byText);
    if (categories)
        std::sort(categories->begin(), categories->end(), byText);
}
