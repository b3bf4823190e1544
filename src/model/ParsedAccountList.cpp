// The transaction model: the account list (see ParsedTransaction.h).
#include "model/ParsedTransaction.h"

#include "model/MatchHelper.h"
#include "model/TextHelper.h"

#include <algorithm>
#include <cmath>

// ======================================================================
// The account list

TParsedAccount* TParsedAccountList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(index)];
}

int TParsedAccountList::IndexOf(const TParsedAccount* A) const
{
    // Compares pointers only, so a freed account is simply not found.
    for (size_t i = FItems.size(); i > 0; --i)
        if (FItems[i - 1] == A)
            return static_cast<int>(i - 1);
    return -1;
}

void TParsedAccountList::Append(TParsedAccount* A)
{
    ++FChanges;
    FItems.push_back(A);
    A->FListed = true;
    FByLabel[A->FLabel].push_back(A);
}

namespace {

// Takes `A` out of the accounts filed under `label` (searching from the
// back), dropping the entry when it becomes empty.
void EraseFromLabel(QHash<QString, std::vector<TParsedAccount*>>& byLabel, const QString& label,
                    const TParsedAccount* A)
{
    auto entry = byLabel.find(label);
    if (entry == byLabel.end())
        return;
    std::vector<TParsedAccount*>& v = entry.value();
    for (auto it = v.end(); it != v.begin();) {
        --it;
        if (*it == A) {
            v.erase(it);
            break;
        }
    }
    if (v.empty())
        byLabel.erase(entry);
}

}  // namespace

void TParsedAccountList::Remove(TParsedAccount* A)
{
    if (!A->FListed)
        return;
    // The list is in ascending creation number.
    auto pos = std::lower_bound(FItems.begin(), FItems.end(), A->FSeq,
                                [](const TParsedAccount* x, uint64_t seq) { return x->FSeq < seq; });
    if (pos == FItems.end() || *pos != A)
        return;
    FItems.erase(pos);
    ++FChanges;
    EraseFromLabel(FByLabel, A->FLabel, A);
    A->FListed = false;
}

void TParsedAccountList::Clear()
{
    ++FChanges;
    for (TParsedAccount* A : FItems)
        A->FListed = false;
    FItems.clear();
    FByLabel.clear();
}

void TParsedAccountList::LabelChanged(TParsedAccount* A, const QString& oldLabel)
{
    if (!A->FListed)
        return;
    ++FChanges;
    EraseFromLabel(FByLabel, oldLabel, A);
    std::vector<TParsedAccount*>& same = FByLabel[A->FLabel];
    auto pos = std::upper_bound(same.begin(), same.end(), A->FSeq,
                                [](uint64_t seq, const TParsedAccount* x) { return seq < x->FSeq; });
    same.insert(pos, A);
}

TParsedAccount* TParsedAccountList::FindFirstByLabel(const QString& label) const
{
    auto it = FByLabel.constFind(label);
    if (it == FByLabel.constEnd() || it.value().empty())
        return nullptr;
    return it.value().front();
}

namespace {

// Frees the security registry and every account still listed at exit.
struct ModelFinalizer {
    ~ModelFinalizer()
    {
        FreeSecurities();
        TParsedAccount::FreeAllAccounts();
    }
};

}  // namespace

TParsedAccountList& ParsedAccounts()
{
    static TParsedAccountList list;
    // Made after the list, so it runs before the list goes away.
    static ModelFinalizer finalizer;
    return list;
}
