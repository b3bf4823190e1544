// The transaction model: one account (see ParsedTransaction.h).
#include "model/ParsedTransaction.h"

#include "model/MatchHelper.h"
#include "model/ParsedTransactionInternal.h"
#include "model/TextHelper.h"

#include <algorithm>
#include <cmath>

using namespace ptdetail;

// ======================================================================
// TParsedAccount

namespace {

// Creation counter. Each account takes the next value, so accounts are appended in ascending
// sequence; the list's binary search in Remove and its ordered insert in LabelChanged depend on
// that order.
uint64_t gAccountSeq = 0;

}  // namespace

// The label is computed from the name, ID and raw type as they stand before any setter runs; the
// list later files the account under it. FSeq and FLabel must both be set before Append, because
// the list keeps accounts in ascending FSeq and files them by FLabel.
TParsedAccount::TParsedAccount()
    : FTargetCurrencyMT940(QStringLiteral("EUR"))
{
    FLabel = GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
    FSeq = ++gAccountSeq;
    TParsedAccountList& list = ParsedAccounts();
    list.Append(this);
    // The count already includes this account. For example, the third account listed gets
    // "10000003-" followed by the current tick count.
    FListID = QString::number(list.Count() + 10000000) + QLatin1Char('-') +
              QString::number(CurrentTickCount());
}

// Compact first so every entry has its true index. Each pass then takes the last entry off: Unlist
// pops it directly, or the deleted transaction's destructor calls RemoveTransaction, which pops
// it. Either way the loop shrinks until the list is empty.
TParsedAccount::~TParsedAccount()
{
    // Free the transactions still listed, last first. A transaction that a
    // list owns is only detached: its list frees it.
    Compact();
    while (!FTransactions.empty()) {
        TParsedTransaction* T = FTransactions.back();
        if (!T) {
            FTransactions.pop_back();
            --FHoles;
            continue;
        }
        if (T->FOwned) {
            Unlist(T);
            T->FAccount = nullptr;
        } else {
            delete T;  // leaves this list in its destructor
        }
    }
    // An account that ClearAccounts already unlisted is not searched for again.
    if (FListed)
        ParsedAccounts().Remove(this);
    // Notifiers run last, after the account has left the registry and holds no transactions.
    for (const TNotifyEvent& notify : FNotifiers)
        if (notify)
            notify(this);
}

// --- date range

void TParsedAccount::EnsureDates() const
{
    // The range is rebuilt lazily, only when it is marked dirty. A date of 0 counts as none. For
    // dates 0, 7 and 3: the 0 leaves FMinDate at 0, then 7 replaces it because 0 means unset, then
    // 3 replaces 7; FMaxDate ends at 7. If every date is 0, both stay 0.
    if (!FDatesDirty)
        return;
    FDatesDirty = false;
    FMinDate = 0;
    FMaxDate = 0;
    for (const TParsedTransaction* T : FTransactions) {
        if (!T)
            continue;
        const TDate d = T->FDate;
        if (FMinDate > d || FMinDate == 0)
            FMinDate = d;
        if (d > FMaxDate)
            FMaxDate = d;
    }
}

TDate TParsedAccount::MinDate() const
{
    EnsureDates();
    return FMinDate;
}

// Any pending rescan is done first, so it cannot later overwrite the value set here. The value
// holds until the next RemoveTransaction or RefreshMinMaxDate.
void TParsedAccount::SetMinDate(TDate v)
{
    EnsureDates();
    FMinDate = v;
}

TDate TParsedAccount::MaxDate() const
{
    EnsureDates();
    return FMaxDate;
}

void TParsedAccount::SetMaxDate(TDate v)
{
    EnsureDates();
    FMaxDate = v;
}

void TParsedAccount::RefreshMinMaxDate()
{
    FDatesDirty = true;
    EnsureDates();
}

// This only widens the range. A pending rescan is resolved first; that rescan already covers T if
// T is listed. A range that should shrink needs a rescan, which RemoveTransaction requests.
void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T)
{
    if (!T)
        return;
    EnsureDates();
    const TDate d = T->FDate;
    if (FMinDate > d || FMinDate == 0)
        FMinDate = d;
    if (d > FMaxDate)
        FMaxDate = d;
}

// --- transaction list

const TTransactionRefs& TParsedAccount::Transactions() const
{
    // The returned vector holds no holes once compacted. It changes with the next Add or Remove.
    Compact();
    return FTransactions;
}

// Order is kept and each transaction learns its new slot. For example, [A, null, B] becomes [A,
// B], and B's FAccountIndex becomes 1.
void TParsedAccount::Compact() const
{
    if (FHoles == 0)
        return;
    size_t j = 0;
    for (size_t i = 0; i < FTransactions.size(); ++i) {
        TParsedTransaction* T = FTransactions[i];
        if (!T)
            continue;
        T->FAccountIndex = static_cast<int>(j);
        FTransactions[j++] = T;
    }
    FTransactions.resize(j);
    FHoles = 0;
}

void TParsedAccount::Unlist(TParsedTransaction* T)
{
    const int index = T->FAccountIndex;
    // The index is cleared before the checks, so T counts as unlisted even when its stored index
    // is stale or points at another transaction.
    T->FAccountIndex = -1;
    if (index < 0 || index >= static_cast<int>(FTransactions.size()) ||
        FTransactions[static_cast<size_t>(index)] != T)
        return;
    // When the last slot is removed, any holes that now trail the list are dropped too, so the
    // back entry is never null after this branch.
    if (index == static_cast<int>(FTransactions.size()) - 1) {
        FTransactions.pop_back();
        while (!FTransactions.empty() && !FTransactions.back()) {
            FTransactions.pop_back();
            --FHoles;
        }
    } else {
        // A middle slot becomes a hole so the other entries keep their indices. For example, with
        // 40 slots, the 21st hole (more than 16 holes and more than half of the slots) triggers
        // Compact.
        FTransactions[static_cast<size_t>(index)] = nullptr;
        ++FHoles;
        // Close the gaps once they make up half of the list: amortised O(1).
        if (FHoles > 16 && static_cast<size_t>(FHoles) * 2 > FTransactions.size())
            Compact();
    }
}

void TParsedAccount::AddTransaction(TParsedTransaction* T)
{
    if (!T)
        return;
    // A listed transaction that already belongs to this account is left alone. One listed in
    // another account is first removed there.
    if (T->FAccountIndex >= 0) {
        if (T->FAccount == this)
            return;  // already listed
        // A transaction is listed in one account at most.
        if (T->FAccount)
            T->FAccount->RemoveTransaction(T);
    }
    // New entries always go to the end, so the index is the size before the push.
    T->FAccountIndex = static_cast<int>(FTransactions.size());
    FTransactions.push_back(T);
    T->FAccount = this;
    // With a refresh pending, the refresh covers T, which is last.
    if (!FDatesDirty)
        UpdateMinMaxDateForTransaction(T);
}

// The range is marked dirty even when T was not in this account.
void TParsedAccount::RemoveTransaction(TParsedTransaction* T)
{
    if (T && T->FAccount == this && T->FAccountIndex >= 0)
        Unlist(T);
    // The range is recomputed when it is next read.
    FDatesDirty = true;
}

// --- names and numbers

void TParsedAccount::UpdateLabel()
{
    // The list is told only about a real change. It then moves the account from the old label's
    // bucket to the new one, keeping creation order within the bucket.
    QString label = GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
    if (label == FLabel)
        return;
    QString old = FLabel;
    FLabel = label;
    ParsedAccounts().LabelChanged(this, old);
}

void TParsedAccount::SetAccountName(const QString& v)
{
    FAccountName = v;
    UpdateLabel();
}

void TParsedAccount::SetAccountID(const QString& v)
{
    FAccountID = v;
    UpdateLabel();
}

void TParsedAccount::SetAccountRawType(const QString& v)
{
    // The type code is derived from the trimmed text. The raw type also enters the label, but only
    // when both name and ID are empty.
    FAccountRawType = rtl::Trim(v);
    FAccountType = GetAccountType(FAccountRawType);
    UpdateLabel();
}

void TParsedAccount::SetTargetAccountRawTypeQIF(const QString& v)
{
    FTargetAccountRawTypeQIF = rtl::Trim(v);
}

void TParsedAccount::SetTargetAccountRawTypeOFX(const QString& v)
{
    FTargetAccountRawTypeOFX = rtl::Trim(v);
}

void TParsedAccount::SetTargetAccountRawTypeIIF(const QString& v)
{
    FTargetAccountRawTypeIIF = rtl::Trim(v);
}

// With ID "123" and sub-ID "45" the result is "123-45". A sub-ID equal to the ID gives "123". An
// empty ID gives the sub-ID alone.
QString TParsedAccount::GetAccountID() const
{
    if (FAccountID.isEmpty())
        return FSubAccountID;
    if (!FSubAccountID.isEmpty() && FSubAccountID != FAccountID)
        return FAccountID + QLatin1Char('-') + FSubAccountID;
    return FAccountID;
}

// Each Final* getter prefers its target override and falls back to the account's own value when
// the override is empty.
QString TParsedAccount::FinalAccountRawTypeQIF() const
{
    return FTargetAccountRawTypeQIF.isEmpty() ? FAccountRawType : FTargetAccountRawTypeQIF;
}

QString TParsedAccount::FinalAccountRawTypeOFX() const
{
    return FTargetAccountRawTypeOFX.isEmpty() ? FAccountRawType : FTargetAccountRawTypeOFX;
}

QString TParsedAccount::FinalAccountRawTypeIIF() const
{
    return FTargetAccountRawTypeIIF.isEmpty() ? FAccountRawType : FTargetAccountRawTypeIIF;
}

QString TParsedAccount::FinalAccountNameQIF() const
{
    return FTargetAccountNameQIF.isEmpty() ? FAccountName : FTargetAccountNameQIF;
}

QString TParsedAccount::FinalAccountNameIIF() const
{
    return FTargetAccountNameIIF.isEmpty() ? FAccountName : FTargetAccountNameIIF;
}

QString TParsedAccount::FinalAccountID() const
{
    return FTargetAccountID.isEmpty() ? FAccountID : FTargetAccountID;
}

QString TParsedAccount::QBJAccountName() const
{
    QString s;
    // For example, name "Checking" and ID "12" give "CHECKING#12". Either part alone is used as it
    // is.
    if (!FAccountName.isEmpty() && !FAccountID.isEmpty())
        s = FAccountName + QLatin1Char('#') + FAccountID;
    else if (!FAccountName.isEmpty())
        s = FAccountName;
    else
        s = FAccountID;
    return rtl::UpperCase(s);
}

// Each colon-separated level must hold the 0x00B7 character, with the number before it and the
// name after it. For example, "10 · Assets:11 · Bank" gives names "Assets:Bank" and numbers
// "10:11". If any level lacks the character, the method returns false and neither output is
// written.
bool TParsedAccount::SplitAccountIDName(QStringView s, QString& names, QString& numbers)
{
    const QChar dot(0x00B7);
    QStringList nameLevels;
    QStringList numberLevels;
    for (QStringView level : s.split(QLatin1Char(':'))) {
        const qsizetype p = level.indexOf(dot);
        if (p < 0)
            return false;  // a level without a number
        numberLevels.append(rtl::Trim(level.left(p).toString()));
        nameLevels.append(rtl::Trim(level.mid(p + 1).toString()));
    }
    names = nameLevels.join(QLatin1Char(':'));
    numbers = numberLevels.join(QLatin1Char(':'));
    return true;
}

void TParsedAccount::PopulateAccountIDName(const QString& s)
{
    const QChar dot(0x00B7);
    // Text without the separator character is taken as the whole name; the ID is left untouched.
    if (!s.contains(dot)) {
        SetAccountName(s);
        return;
    }
    QString names, numbers;
    if (!SplitAccountIDName(s, names, numbers))
        return;  // a level without a number: leave everything as it is
    SetAccountName(names);
    SetAccountID(numbers);
}

TParsedAccount* TParsedAccount::AssignParentAccount(const QString& anAccountLabel,
                                                    const QString& AFileName)
{
    (void)AFileName;
    // The first account filed under that label is used; if there is none, a new account is
    // created, which registers itself.
    FParentAccount = FindOrCreateAccount(anAccountLabel);
    return FParentAccount;
}

// --- balances

double TParsedAccount::StartingBalance() const
{
    double converted = 0;
    // A parsable raw balance wins, with -0 stored as 0. Otherwise the stored FBalance is used.
    return rtl::TryStrToFloat(FRawBalance, converted) ? NoNegativeZero(converted) : FBalance;
}

// Each slot receives the running value before its own transaction is applied in the walk
// direction. Forward steps use Amount times Rate; backward steps use Amount alone. For example,
// walking back from the end over amounts [10, -5] with start 100: slot 1 gets 100 and the running
// value becomes 105, then slot 0 gets 105.
std::vector<double> TParsedAccount::RunningBalances(bool FromBeginning, bool Backwards, double start) const
{
    const TTransactionRefs& list = Transactions();
    std::vector<double> result(list.size(), 0.0);
    double running = start;
    if (FromBeginning) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TParsedTransaction* T = list[i];
            if (!T)
                continue;
            result[i] = running;
            const double step = T->Amount() * T->Rate();
            running = Backwards ? running - step : running + step;
        }
    } else {
        for (std::size_t i = list.size(); i-- > 0;) {
            const TParsedTransaction* T = list[i];
            if (!T)
                continue;
            result[i] = running;
            running = Backwards ? running + T->Amount() : running - T->Amount();
        }
    }
    return result;
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards)
{
    // FBalance is reset to the starting balance before the balances derived from it are written to
    // each transaction.
    FBalance = StartingBalance();
    const std::vector<double> balances = RunningBalances(FromBeginning, Backwards, FBalance);
    const TTransactionRefs& list = Transactions();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i])
            list[i]->SetBalance(balances[i]);
}

void TParsedAccount::ApplyEndBalanceToTransactions()
{
    const TTransactionRefs& list = Transactions();
    if (list.empty())
        return;
    // The account balance is treated as the end balance. If the list is newest first, the walk
    // starts at the front and subtracts; otherwise it starts at the back. Either way the newest
    // transaction gets the starting value.
    if (list.front()->Date() > list.back()->Date())
        ApplyBalance(true, true);
    else
        ApplyBalance(false, false);
}

QHash<const TParsedTransaction*, double> TParsedAccount::EndBalances() const
{
    QHash<const TParsedTransaction*, double> result;
    const TTransactionRefs& list = Transactions();
    if (list.empty())
        return result;
    // The same walk as ApplyEndBalanceToTransactions, but nothing is written to FBalance or the
    // transactions. The answers are keyed by transaction pointer.
    const bool newestFirst = list.front()->Date() > list.back()->Date();
    const std::vector<double> balances = RunningBalances(newestFirst, newestFirst, StartingBalance());
    result.reserve(qsizetype(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i])
            result.insert(list[i], balances[i]);
    return result;
}

void TParsedAccount::PopulateSecurities()
{
    // This does nothing until the security registry exists.
    if (!SecuritiesCreated())
        return;
    for (TParsedTransaction* T : Transactions())
        if (T)
            T->PopulateSecurityById();
}

void TParsedAccount::AddViewNotify(const TNotifyEvent& NotifyProc)
{
    // Notifiers are called once, when the account is destroyed.
    FNotifiers.push_back(NotifyProc);
}

// --- class operations

uint8_t TParsedAccount::GetAccountType(const QString& s)
{
    static const QStringList bank = TMatchHelper::PrepareKeywords(
        QStringLiteral("\"BANK\",\"CHECKING\",\"CHEQUING\",\"CREDITUNION\""));
    static const QStringList investment =
        TMatchHelper::PrepareKeywords(QStringLiteral("\"INVST\",\"INVESTMENT\",\"401k\""));
    static const QStringList card = TMatchHelper::PrepareKeywords(QStringLiteral(
        "\"CREDITCARD\",\"CCARD\",\"VISA\",\"MASTER\",\"AMERICANEXPRESS\""));
    // The order of the tests decides overlapping texts. A bank, investment or card keyword must
    // start the value (see TMatchHelper::Match), while the other words may occur anywhere. For
    // example, "SAVINGS CASH" gives 3 because CASH is tested before SAVING.
    const QString u = rtl::UpperCase(s);
    if (TMatchHelper::MatchPrepared(u, bank, false, true))
        return 1;
    if (u.contains(QLatin1String("CASH")))
        return 3;
    if (u.contains(QLatin1String("INVOICE")))
        return 9;
    if (u.contains(QLatin1String("BILL")))
        return 10;
    if (u.contains(QLatin1String("CREDITLINE")))
        return 7;
    if (u.contains(QLatin1String("SAVING")))
        return 8;
    if (TMatchHelper::MatchPrepared(u, investment, false, true))
        return 4;
    if (TMatchHelper::MatchPrepared(u, card, false, true))
        return 2;
    return 0;
}

QString TParsedAccount::GetAccountRawType(uint8_t a, const QString& defaultRawType)
{
    // Only codes 1 to 8 map back to a text. Codes 0, 9, 10 and any others return defaultRawType.
    switch (a) {
    case 1: return QStringLiteral("CHECKING");
    case 2: return QStringLiteral("CREDITCARD");
    case 3: return QStringLiteral("CASH");
    case 4: return QStringLiteral("INVESTMENT");
    case 5: return QStringLiteral("ASSET");
    case 6: return QStringLiteral("LIABILITY");
    case 7: return QStringLiteral("CREDITLINE");
    case 8: return QStringLiteral("SAVING");
    default: return defaultRawType;
    }
}

QString TParsedAccount::GetAccountLabel(const QString& AName, const QString& AId,
                                        const QString& ARawType)
{
    // For example, "Visa" and "1234" give "VISA:1234", and raw type "bank" alone gives "BANK".
    // With everything empty the result is "Default", which is not upper-cased.
    QString s;
    if (!AName.isEmpty() && !AId.isEmpty())
        s = AName + QLatin1Char(':') + AId;
    else if (!AId.isEmpty())
        s = AId;
    else if (!AName.isEmpty())
        s = AName;
    else if (!ARawType.isEmpty())
        s = ARawType;
    else
        return QStringLiteral("Default");
    return rtl::UpperCase(s);
}

TParsedAccount* TParsedAccount::FindOrCreateAccount(const QString& aLabel)
{
    TParsedAccount* A = ParsedAccounts().FindFirstByLabel(aLabel);
    return A ? A : new TParsedAccount;
}

TParsedAccount* TParsedAccount::FindAccount(const QString& aLabel)
{
    return ParsedAccounts().FindFirstByLabel(aLabel);
}

void TParsedAccount::ClearAccounts()
{
    // Accounts are only unlisted, not freed.
    ParsedAccounts().Clear();
}

void TParsedAccount::FreeAllAccounts()
{
    TParsedAccountList& list = ParsedAccounts();
    // Each destructor takes its account out of the list, so the loop ends once every account has
    // been deleted.
    while (!list.IsEmpty())
        delete list.Items(list.Count() - 1);
}
