// The transaction model: transactions, accounts, the account list, the
// security registry and the shared services around them.
#include "model/ParsedTransaction.h"

#include "model/MatchHelper.h"
#include "model/TextHelper.h"

#include <algorithm>
#include <cmath>

namespace {

const QString& EmptyText()
{
    static const QString empty;
    return empty;
}

// Amounts and other numbers are stored without a negative zero.
inline double NoNegativeZero(double v)
{
    return v == 0 ? 0.0 : v;
}

}  // namespace

// ======================================================================
// Lists of transactions

void SortTransactions(TTransactionRefs& list, const TParsedTransactionComparer& compare)
{
    std::stable_sort(list.begin(), list.end(),
                     [&compare](const TParsedTransaction* a, const TParsedTransaction* b) {
                         return compare(a, b) < 0;
                     });
}

TParsedTransactionList::~TParsedTransactionList()
{
    Clear();
}

int TParsedTransactionList::Add(TParsedTransaction* T)
{
    if (T)
        T->FOwned = true;
    FItems.push_back(T);
    return Count() - 1;
}

void TParsedTransactionList::Insert(int index, TParsedTransaction* T)
{
    index = std::clamp(index, 0, Count());
    if (T)
        T->FOwned = true;
    FItems.insert(FItems.begin() + index, T);
}

TParsedTransaction* TParsedTransactionList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(index)];
}

int TParsedTransactionList::IndexOf(const TParsedTransaction* T) const
{
    auto it = std::find(FItems.begin(), FItems.end(), T);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TParsedTransactionList::Delete(int index)
{
    TParsedTransaction* T = Extract(index);
    delete T;
}

int TParsedTransactionList::Remove(TParsedTransaction* T)
{
    int index = IndexOf(T);
    if (index >= 0)
        Delete(index);
    return index;
}

TParsedTransaction* TParsedTransactionList::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    TParsedTransaction* T = FItems[static_cast<size_t>(index)];
    FItems.erase(FItems.begin() + index);
    if (T)
        T->FOwned = false;
    return T;
}

void TParsedTransactionList::Clear()
{
    // Take the items out first, so that the list is consistent while the
    // transactions are freed.
    TTransactionRefs items;
    items.swap(FItems);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TParsedTransaction* T = *it;
        if (!T)
            continue;
        T->FOwned = false;
        delete T;
    }
}

void TParsedTransactionList::Sort(const TParsedTransactionComparer& compare)
{
    SortTransactions(FItems, compare);
}

// ======================================================================
// Services

TConvertToContext CurrentConvertToContext = toUnknown;

void AddIssue(QStringList* list, int row, uint8_t level, const QString& text)
{
    if (!list)
        return;
    QString word;
    if (level == 5)
        word = QStringLiteral("Warning");
    else if (level == 10)
        word = QStringLiteral("Critical");
    if (row > 0)
        list->append(QStringLiteral("Row ") + QString::number(row) + QStringLiteral(": ") + word +
                     QStringLiteral(" - ") + text);
    else
        list->append(word + QStringLiteral(" - ") + text);
}

uint32_t CurrentTickCount()
{
    return rtl::GetTickCount();
}

namespace {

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
        if (payees && !T->Payee().isEmpty())
            payees->append(T->Payee());
        if (categories && !T->RawJustCategory().isEmpty())
            categories->append(T->RawJustCategory());
    }
    auto byText = [](const QString& a, const QString& b) { return rtl::AnsiCompareText(a, b) < 0; };
    if (payees)
        std::sort(payees->begin(), payees->end(), byText);
    if (categories)
        std::sort(categories->begin(), categories->end(), byText);
}

// ======================================================================
// Security registry

namespace {
TSecurityList* gSecurities = nullptr;
}

TSecurityList::~TSecurityList() = default;

QString TSecurityList::FoldKey(const QString& key)
{
    return key.toCaseFolded();
}

int TSecurityList::IndexOf(const QString& key) const
{
    return FIndex.value(FoldKey(key), -1);
}

TSecurity* TSecurityList::Find(const QString& key) const
{
    int i = IndexOf(key);
    return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

int TSecurityList::AddObject(const QString& key, TSecurity* security)
{
    int index = Count();
    FKeys.append(key);
    FItems.emplace_back(security);
    QString folded = FoldKey(key);
    if (!FIndex.contains(folded))
        FIndex.insert(folded, index);
    return index;
}

void TSecurityList::Clear()
{
    FKeys.clear();
    FItems.clear();
    FIndex.clear();
}

TSecurityList& Securities()
{
    if (!gSecurities)
        gSecurities = new TSecurityList;
    return *gSecurities;
}

bool SecuritiesCreated()
{
    return gSecurities != nullptr;
}

void FreeSecurities()
{
    delete gSecurities;
    gSecurities = nullptr;
}

void RegisterSecurity(const QString& identifier, const QString& type, const QString& name,
                      const QString& ticker)
{
    QString typeText = type.isEmpty() ? QStringLiteral("INTERNAL") : type;
    QString key = rtl::UpperCase(typeText) + QLatin1Char(':') + identifier;
    TSecurityList& registry = Securities();
    TSecurity* security = registry.Find(key);
    if (!security) {
        security = new TSecurity;
        security->TypeID = typeText;
        security->ID = QString::number(registry.Count());
        registry.AddObject(key, security);
    }
    security->Name = name;
    security->Ticker = ticker;
}

void RegisterNamedSecurity(const QString& name, const QString& ticker, const QString& typeID)
{
    QString key = rtl::Trim(rtl::UpperCase(name));
    TSecurityList& registry = Securities();
    TSecurity* security = registry.Find(key);
    if (!security) {
        security = new TSecurity;
        security->ID = QString::number(registry.Count() + 1);
        security->TypeID = QStringLiteral("INTERNAL");
        registry.AddObject(key, security);
    }
    security->Name = name;
    if (!ticker.isEmpty())
        security->Ticker = ticker;
    security->TypeID = typeID;
}

// ======================================================================
// TParsedTransaction

struct TParsedTransaction::TExtra {
    int TransactionId = 0;
    int AlreadyAdded = 0;
    int Category = 0;
    bool ContextDebits = false;
    bool ContextCredits = false;
    bool ContextReversed = false;
    TDate PostDate = 0;
    TDate SettleDate = 0;
    TDate TradeDate = 0;
    TDate DueDate = 0;
    double Reward = 0;
    double InvTax = 0;
    double Price = 0;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;
    double Fees = 0;
    double Markup = 0;
    QString RawAmount;
    QString RawTime;
    QString RawPostDate;
    QString ParentClass;
    QString SplitPayee;
    QString RawSplitName;
    QString MappedSplitPayee;
    QString OptionSellType;
    QString OptionBuyType;
    QString InvItem;
    QString InvTerms;
    QString Address;
    QString Address2;
    QString Cleared;
    QString Reimbursed;
    QString InvestmentAction;
    QString RawInvestmentAction;
    QString MappedInvestmentAction;
    QString SecurityName;
    QString MappedSecurityName;
    QString SecurityID;
    QString Ticker;
    QString SecurityType;
};

namespace {

// Writes a field of the extra block; a default value written while there is
// no block changes nothing, so no block is made for it.
template <class Extra, class V>
void SetExtraField(std::unique_ptr<Extra>& ext, V Extra::*field, const V& value)
{
    if (!ext) {
        if (value == V())
            return;
        ext = std::make_unique<Extra>();
    }
    (*ext).*field = value;
}

QString& SplitsFormatStorage()
{
    static QString format = QStringLiteral(",0.00;-,0.00");
    return format;
}

}  // namespace

#define EXTRA_GET(Type, Name, Default) \
    Type TParsedTransaction::Name() const { return FExt ? FExt->Name : Default; }
#define EXTRA_GET_TEXT(Name) \
    const QString& TParsedTransaction::Name() const { return FExt ? FExt->Name : EmptyText(); }
// A plain setter of the extra block that marks the transaction touched.
#define EXTRA_SET(Type, Name)                             \
    void TParsedTransaction::Set##Name(Type v)            \
    {                                                     \
        SetExtraField(FExt, &TExtra::Name, v);            \
        Touch();                                          \
    }
#define EXTRA_SET_NUMBER(Name)                                     \
    void TParsedTransaction::Set##Name(double v)                   \
    {                                                              \
        SetExtraField(FExt, &TExtra::Name, NoNegativeZero(v));     \
        Touch();                                                   \
    }
#define EXTRA_SET_TEXT(Name)                                  \
    void TParsedTransaction::Set##Name(const QString& v)      \
    {                                                         \
        SetExtraField(FExt, &TExtra::Name, v);                \
        Touch();                                              \
    }
#define EXTRA_SET_NORMALIZED(Name)                                        \
    void TParsedTransaction::Set##Name(const QString& v)                  \
    {                                                                     \
        SetExtraField(FExt, &TExtra::Name, NormalizeSpecialChars(v));     \
        Touch();                                                          \
    }

TParsedTransaction::TParsedTransaction(TParsedAccount* owner)
{
    if (owner)
        owner->AddTransaction(this);
}

TParsedTransaction::~TParsedTransaction()
{
    Q_ASSERT_X(!FOwned, "TParsedTransaction", "an owned transaction is freed through its list");
    FSplits.Clear();
    if (FAccount && FAccountIndex >= 0)
        FAccount->RemoveTransaction(this);
}

void TParsedTransaction::DestroyButKeepAccount()
{
    // The account must not keep an entry for a freed transaction.
    if (FAccount && FAccountIndex >= 0)
        FAccount->RemoveTransaction(this);
    FAccount = nullptr;
    delete this;
}

TParsedTransaction::TExtra& TParsedTransaction::Ext()
{
    if (!FExt)
        FExt = std::make_unique<TExtra>();
    return *FExt;
}

void TParsedTransaction::BeforeDateChange()
{
    if (FAccount && FAccount->FDatesDirty)
        FAccount->EnsureDates();
}

// --- selection, row, ids

void TParsedTransaction::SetRow(int v)
{
    FRow = v;
    Touch();
}

EXTRA_GET(int, TransactionId, 0)
EXTRA_SET(int, TransactionId)
EXTRA_GET(int, AlreadyAdded, 0)
EXTRA_SET(int, AlreadyAdded)

EXTRA_GET_TEXT(RawAmount)
void TParsedTransaction::SetRawAmount(const QString& v)
{
    SetExtraField(FExt, &TExtra::RawAmount, v);
}

EXTRA_GET(bool, ContextDebits, false)
EXTRA_SET(bool, ContextDebits)
EXTRA_GET(bool, ContextCredits, false)
EXTRA_SET(bool, ContextCredits)
EXTRA_GET(bool, ContextReversed, false)
EXTRA_SET(bool, ContextReversed)

// --- dates

void TParsedTransaction::SetRawDate(const QString& v)
{
    FRawDate = v;
    Touch();
}

EXTRA_GET_TEXT(RawTime)
EXTRA_SET_TEXT(RawTime)

void TParsedTransaction::SetDate(TDate v)
{
    BeforeDateChange();
    FDate = v;
    if (FInitiatedDate == 0)
        FInitiatedDate = v;
    if (FAccount)
        FAccount->UpdateMinMaxDateForTransaction(this);
    Touch();
}

void TParsedTransaction::SetTransDate(TDate v)
{
    FTransDate = v;
    if (FDate == 0) {
        if (FAccountIndex >= 0)
            BeforeDateChange();
        FDate = v;
    }
    Touch();
}

EXTRA_GET_TEXT(RawPostDate)
void TParsedTransaction::SetRawPostDate(const QString& v)
{
    if (FRawDate.isEmpty())
        FRawDate = v;
    SetExtraField(FExt, &TExtra::RawPostDate, v);
    Touch();
}

EXTRA_GET(TDate, PostDate, 0)
void TParsedTransaction::SetPostDate(TDate v)
{
    SetExtraField(FExt, &TExtra::PostDate, v);
    if (FDate == 0) {
        if (FAccountIndex >= 0)
            BeforeDateChange();
        FDate = v;
    }
    Touch();
}

EXTRA_GET(TDate, SettleDate, 0)
EXTRA_SET(TDate, SettleDate)
EXTRA_GET(TDate, TradeDate, 0)
EXTRA_SET(TDate, TradeDate)
EXTRA_GET(TDate, DueDate, 0)
EXTRA_SET(TDate, DueDate)

void TParsedTransaction::SetInitiatedDate(TDate v)
{
    FInitiatedDate = v;
    Touch();
}

// --- amounts

void TParsedTransaction::SetTransactionType(int v)
{
    FTransactionType = v;
    Touch();
}

void TParsedTransaction::SetAmountIn(double v)
{
    FAmountIn = NoNegativeZero(v);
    if (v != 0)
        FAmountOut = 0;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmountOut(double v)
{
    FAmountOut = NoNegativeZero(v);
    if (v != 0)
        FAmountIn = 0;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmount(double v)
{
    FAmountIn = 0;
    FAmountOut = 0;
    if (v > 0)
        FAmountIn = v;
    else
        FAmountOut = NoNegativeZero(-v);
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetRate(double v)
{
    FRate = NoNegativeZero(v);
    Touch();
}

EXTRA_GET(double, Reward, 0.0)
EXTRA_SET_NUMBER(Reward)
EXTRA_GET(double, InvTax, 0.0)
EXTRA_SET_NUMBER(InvTax)
EXTRA_GET(int, Category, 0)
EXTRA_SET(int, Category)

void TParsedTransaction::SetBalance(double value)
{
    FBalance = NoNegativeZero(value);
    Touch();
}

// --- category, class, tags

QString TParsedTransaction::RawCategory() const
{
    if (FRawTag.isEmpty())
        return FRawJustCategory;
    return FRawJustCategory + QStringLiteral(" /") + rtl::Trim(FRawTag);
}

void TParsedTransaction::SetRawCategory(const QString& v)
{
    QString s = NormalizeSpecialChars(v);
    int p = s.indexOf(QLatin1Char('/'));
    if (p >= 0) {
        FRawJustCategory = s.left(p);
        FRawTag = s.mid(p + 1);
    } else {
        FRawJustCategory = s;
        FRawTag.clear();
    }
    FMappedCategory = FRawJustCategory;
    FHasCategory = true;
    Touch();
}

void TParsedTransaction::SetRawJustCategory(const QString& v)
{
    FRawJustCategory = v;
    Touch();
}

void TParsedTransaction::SetRawTag(const QString& v)
{
    QString s = NormalizeSpecialChars(v);
    s = rtl::StringReplace(s, QStringLiteral(" , "), QStringLiteral(","), rtl::rfReplaceAll);
    s = rtl::StringReplace(s, QStringLiteral(", "), QStringLiteral(","), rtl::rfReplaceAll);
    s = rtl::StringReplace(s, QStringLiteral(" ,"), QStringLiteral(","), rtl::rfReplaceAll);
    s = rtl::StringReplace(s, QStringLiteral(","), QStringLiteral(" /"), rtl::rfReplaceAll);
    FRawTag = s;
    Touch();
}

void TParsedTransaction::SetMappedCategory(const QString& v)
{
    FMappedCategory = v;
    Touch();
}

void TParsedTransaction::SetRawClass(const QString& v)
{
    FRawClass = v;
    Touch();
}

EXTRA_GET_TEXT(ParentClass)
EXTRA_SET_TEXT(ParentClass)

void TParsedTransaction::SetIIFType(const QString& v)
{
    FIIFType = v;
    Touch();
}

const QString& TParsedTransaction::ClassTag() const
{
    return FRawClass.isEmpty() ? FRawTag : FRawClass;
}

// --- payee, memo, descriptions

void TParsedTransaction::SetPayee(const QString& v)
{
    FPayee = NormalizeSpecialChars(v);
    FMappedPayee = FPayee;
    Touch();
}

void TParsedTransaction::SetRawName(const QString& v)
{
    FRawName = NormalizeSpecialChars(v);
    FPayee = FRawName;
    FMappedPayee = FRawName;
    Touch();
}

void TParsedTransaction::SetMappedPayee(const QString& v)
{
    FMappedPayee = NormalizeSpecialChars(v);
    Touch();
}

EXTRA_GET_TEXT(SplitPayee)
EXTRA_SET_TEXT(SplitPayee)
EXTRA_GET_TEXT(RawSplitName)
EXTRA_SET_TEXT(RawSplitName)
EXTRA_GET_TEXT(MappedSplitPayee)
EXTRA_SET_TEXT(MappedSplitPayee)

void TParsedTransaction::SetNameType(const QString& v)
{
    FNameType = NormalizeSpecialChars(v);
    Touch();
}

void TParsedTransaction::SetMemo(const QString& v)
{
    FMemo = NormalizeSpecialChars(v);
    FHasMemo = true;
    Touch();
}

void TParsedTransaction::SetRawMemo(const QString& v)
{
    FRawMemo = NormalizeSpecialChars(v);
    FMemo = FRawMemo;
    Touch();
}

QString TParsedTransaction::Notes() const
{
    return rtl::Trim(FMemo + QLatin1Char(' ') + FReference2);
}

const QString& TParsedTransaction::Description() const
{
    return FPayee.isEmpty() ? FMemo : FPayee;
}

QString TParsedTransaction::NotesWithoutCategory() const
{
    if (!FPayee.isEmpty() && !FMemo.isEmpty())
        return FPayee + QStringLiteral(": ") + FMemo;
    return FPayee.isEmpty() ? FMemo : FPayee;
}

void TParsedTransaction::SetReference(const QString& v)
{
    FReference = NormalizeSpecialChars(v);
    Touch();
}

void TParsedTransaction::SetReference2(const QString& v)
{
    FReference2 = NormalizeSpecialChars(v);
    Touch();
}

void TParsedTransaction::SetCheckNum(const QString& v)
{
    FCheckNum = NormalizeSpecialChars(v);
    Touch();
}

void TParsedTransaction::SetRawCheckNum(const QString& v)
{
    FRawCheckNum = NormalizeSpecialChars(v);
    FCheckNum = FRawCheckNum;
    Touch();
}

void TParsedTransaction::SetTransType(const QString& v)
{
    FTransType = v;
    Touch();
}

EXTRA_GET_TEXT(OptionSellType)
EXTRA_SET_TEXT(OptionSellType)
EXTRA_GET_TEXT(OptionBuyType)
EXTRA_SET_TEXT(OptionBuyType)
EXTRA_GET_TEXT(InvItem)
EXTRA_SET_TEXT(InvItem)
EXTRA_GET_TEXT(InvTerms)
EXTRA_SET_TEXT(InvTerms)
EXTRA_GET_TEXT(Address)
EXTRA_SET_NORMALIZED(Address)
EXTRA_GET_TEXT(Address2)
EXTRA_SET_NORMALIZED(Address2)
EXTRA_GET_TEXT(Cleared)
EXTRA_SET_TEXT(Cleared)
EXTRA_GET_TEXT(Reimbursed)
EXTRA_SET_TEXT(Reimbursed)

// --- journal fields

void TParsedTransaction::SetEntry(const QString& v)
{
    FEntry = v;
    Touch();
}

void TParsedTransaction::SetIsAdjustment(bool v)
{
    FIsAdjustment = v;
    Touch();
}

void TParsedTransaction::SetBillable(bool v)
{
    FBillable = v;
    Touch();
}

// --- currency and account

QString TParsedTransaction::Currency() const
{
    if (!FCurrency.isEmpty())
        return FCurrency;
    return FAccount ? FAccount->Currency() : QString();
}

void TParsedTransaction::SetCurrency(const QString& v)
{
    FCurrency = NormalizeSpecialChars(v);
    Touch();
}

QString TParsedTransaction::AccountName() const
{
    return FAccount ? FAccount->AccountName() : QString();
}

int TParsedTransaction::AccountOrderId() const
{
    return FAccount ? FAccount->OrderID() : 0;
}

QString TParsedTransaction::AccountID() const
{
    return FAccount ? FAccount->GetAccountID() : QString();
}

QString TParsedTransaction::BankID() const
{
    return FAccount ? FAccount->BankID() : QString();
}

QString TParsedTransaction::BranchID() const
{
    return FAccount ? FAccount->BranchID() : QString();
}

QString TParsedTransaction::AccountRawType() const
{
    return FAccount ? FAccount->AccountRawType() : QString();
}

uint8_t TParsedTransaction::AccountType() const
{
    return FAccount ? FAccount->AccountType() : 0;
}

QString TParsedTransaction::IntuBID() const
{
    return FAccount ? FAccount->IntuBID() : QString();
}

QString TParsedTransaction::FinancialOrganization() const
{
    return FAccount ? FAccount->FinancialOrganization() : QString();
}

QString TParsedTransaction::FinancialOrganizationID() const
{
    return FAccount ? FAccount->FinancialOrganizationID() : QString();
}

double TParsedTransaction::AccountBalance() const
{
    return FAccount ? FAccount->Balance() : 0.0;
}

QString TParsedTransaction::ParentAccountType() const
{
    if (!FAccount || !FAccount->ParentAccount())
        return QString();
    return FAccount->ParentAccount()->AccountRawType();
}

QString TParsedTransaction::ParentAccountName() const
{
    if (!FAccount || !FAccount->ParentAccount())
        return QString();
    return FAccount->ParentAccount()->AccountName();
}

QString TParsedTransaction::ParentAccountID() const
{
    if (!FAccount || !FAccount->ParentAccount())
        return QString();
    return FAccount->ParentAccount()->AccountID();
}

// --- investments

EXTRA_GET_TEXT(InvestmentAction)
EXTRA_SET_TEXT(InvestmentAction)
EXTRA_GET_TEXT(RawInvestmentAction)
void TParsedTransaction::SetRawInvestmentAction(const QString& v)
{
    SetExtraField(FExt, &TExtra::RawInvestmentAction, v);
}
EXTRA_GET_TEXT(MappedInvestmentAction)
EXTRA_SET_TEXT(MappedInvestmentAction)
EXTRA_GET_TEXT(SecurityName)
EXTRA_SET_TEXT(SecurityName)
EXTRA_GET_TEXT(MappedSecurityName)
EXTRA_SET_TEXT(MappedSecurityName)
EXTRA_GET_TEXT(SecurityID)
EXTRA_SET_TEXT(SecurityID)
EXTRA_GET_TEXT(Ticker)
EXTRA_SET_TEXT(Ticker)
EXTRA_GET_TEXT(SecurityType)
EXTRA_SET_TEXT(SecurityType)

double TParsedTransaction::Price() const
{
    double stored = FExt ? FExt->Price : 0.0;
    if (stored != 0)
        return stored;
    double quantity = Quantity();
    double amount = Amount();
    if (quantity == 0 || amount == 0)
        return 0;
    double price = (std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity);
    // Four decimals, halves to even.
    return NoNegativeZero(std::nearbyint(price * 10000) / 10000);
}

EXTRA_SET_NUMBER(Price)
EXTRA_GET(double, Quantity, 0.0)
EXTRA_SET_NUMBER(Quantity)
EXTRA_GET(double, Commission, 0.0)
EXTRA_SET_NUMBER(Commission)
EXTRA_GET(double, AmountTransferred, 0.0)
EXTRA_SET_NUMBER(AmountTransferred)
EXTRA_GET(double, Fees, 0.0)
EXTRA_SET_NUMBER(Fees)
EXTRA_GET(double, Markup, 0.0)
EXTRA_SET_NUMBER(Markup)

// --- splits

void TParsedTransaction::SetSplitPart(bool v)
{
    FSplitPart = v;
    Touch();
}

void TParsedTransaction::SetSplitParent(bool v)
{
    FSplitParent = v;
    Touch();
}

double TParsedTransaction::GetSplitAmounts(int part) const
{
    const TParsedTransaction* S = FSplits.Items(part);
    return S ? S->Amount() : 0.0;
}

QString TParsedTransaction::GetSplitCategory(int part) const
{
    const TParsedTransaction* S = FSplits.Items(part);
    return S ? S->MappedCategory() : QString();
}

int TParsedTransaction::AddSplitTransaction(TParsedTransaction* T)
{
    if (!T)
        return -1;
    SetSplitParent(true);
    T->SetSplitPart(true);
    return FSplits.Add(T);
}

QString TParsedTransaction::SplitsString() const
{
    QString result;
    bool first = true;
    for (const TParsedTransaction* S : FSplits) {
        if (!S)
            continue;
        if (!first)
            result += QStringLiteral(", ");
        first = false;
        result += S->MappedCategory() + QStringLiteral(": ") +
                  rtl::FormatFloat(SplitsAmountFormat(), S->Amount());
        if (!S->RawMemo().isEmpty())
            result += QStringLiteral(" (") + S->RawMemo() + QLatin1Char(')');
    }
    return result;
}

const QString& TParsedTransaction::SplitsAmountFormat()
{
    return SplitsFormatStorage();
}

void TParsedTransaction::SetSplitsAmountFormat(const QString& format)
{
    SplitsFormatStorage() = format;
}

// --- account assignment

TParsedAccount* TParsedTransaction::AssignAccount(const QString& anAccountLabel)
{
    TParsedAccount* A = TParsedAccount::FindOrCreateAccount(anAccountLabel);
    return SwitchAccount(A);
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A)
{
    if (!A)
        return nullptr;
    if (A != FAccount) {
        if (FAccount && FAccountIndex >= 0)
            FAccount->RemoveTransaction(this);
        A->AddTransaction(this);
    }
    Touch();
    return A;
}

// --- other operations

void TParsedTransaction::PostParse()
{
    if (FCheckNum.isEmpty() && !FRawMemo.isEmpty())
        SetRawCheckNum(ExtractCheckNumber(FRawMemo));
    if (FCheckNum.isEmpty() && !FRawName.isEmpty())
        SetRawCheckNum(ExtractCheckNumber(FRawName));
}

void TParsedTransaction::EnhanceMemo()
{
    static const QStringList keywords = TMatchHelper::PrepareKeywords(QStringLiteral(
        "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
        "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
        "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\""));
    const QString payee = FPayee;
    const QString memo = FMemo;
    if (TMatchHelper::MatchPrepared(payee, keywords, true, true)) {
        FPayee = memo;
    } else if (TMatchHelper::MatchPrepared(payee, keywords, false, true) && !memo.isEmpty() &&
               payee != memo) {
        FPayee = memo;
        FMemo = memo + QLatin1Char(' ') + payee;
    } else if (payee != memo && TMatchHelper::MatchPrepared(memo, keywords, false, true)) {
        FMemo = payee + QLatin1Char(' ') + memo;
    }
    FPayee = RemoveDoubleSpaces(FPayee);
    FMemo = RemoveDoubleSpaces(FMemo);
}

int TParsedTransaction::NeedReverse() const
{
    static const QStringList shops = TMatchHelper::PrepareKeywords(
        QStringLiteral("\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\""));
    static const QStringList thanks = TMatchHelper::PrepareKeywords(QStringLiteral("\"PAYMENTTHANK\""));
    const QString s = rtl::UpperCase(FMemo + FPayee);
    const double amount = Amount();
    int result = 0;
    if (amount != 0 && std::fabs(amount) < 200 && TMatchHelper::MatchPrepared(s, shops, false, false))
        result = amount > 0 ? 1 : -1;
    if (TMatchHelper::MatchPrepared(s, thanks, false, false))
        result = amount < 0 ? 1 : -1;
    return result;
}

void TParsedTransaction::PopulateSecurityById()
{
    if (!SecuritiesCreated() || SecurityID().isEmpty())
        return;
    const TSecurity* security = Securities().Find(SecurityType() + QLatin1Char(':') + SecurityID());
    if (!security)
        return;
    SetExtraField(FExt, &TExtra::SecurityName, security->Name);
    SetExtraField(FExt, &TExtra::Ticker, security->Ticker);
}

void TParsedTransaction::PopulateSecurityByName()
{
    if (!SecuritiesCreated())
        return;
    if (SecurityName().isEmpty()) {
        SetExtraField(FExt, &TExtra::SecurityID, QString());
        SetExtraField(FExt, &TExtra::SecurityType, QString());
        return;
    }
    const TSecurity* security = Securities().Find(rtl::Trim(rtl::UpperCase(SecurityName())));
    if (!security)
        return;
    SetExtraField(FExt, &TExtra::SecurityID, security->ID);
    SetExtraField(FExt, &TExtra::SecurityType, security->TypeID);
    SetExtraField(FExt, &TExtra::Ticker, security->Ticker);
}

void TParsedTransaction::RegisterSecurityByName()
{
    const QString key = rtl::Trim(rtl::UpperCase(SecurityName()));
    if (key.isEmpty())
        return;
    TSecurityList& registry = Securities();
    TSecurity* security = registry.Find(key);
    if (!security) {
        security = new TSecurity;
        security->ID = QString::number(registry.Count() + 1);
        security->TypeID = QStringLiteral("INTERNAL");
        security->Name = SecurityName();
        if (!Ticker().isEmpty())
            security->Ticker = Ticker();
        registry.AddObject(key, security);
    } else if (!Ticker().isEmpty()) {
        security->Ticker = Ticker();
    } else {
        SetTicker(security->Ticker);
    }
    SetSecurityID(security->ID);
    SetSecurityType(security->TypeID);
}

// ======================================================================
// The account list

namespace {

uint64_t gAccountSeq = 0;

}  // namespace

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

// ======================================================================
// TParsedAccount

TParsedAccount::TParsedAccount()
    : FTargetCurrencyMT940(QStringLiteral("EUR"))
{
    FLabel = GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
    FSeq = ++gAccountSeq;
    TParsedAccountList& list = ParsedAccounts();
    list.Append(this);
    FListID = QString::number(list.Count() + 10000000) + QLatin1Char('-') +
              QString::number(CurrentTickCount());
}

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
    if (FListed)
        ParsedAccounts().Remove(this);
    for (const TNotifyEvent& notify : FNotifiers)
        if (notify)
            notify(this);
}

// --- date range

void TParsedAccount::EnsureDates() const
{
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
    Compact();
    return FTransactions;
}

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
    T->FAccountIndex = -1;
    if (index < 0 || index >= static_cast<int>(FTransactions.size()) ||
        FTransactions[static_cast<size_t>(index)] != T)
        return;
    if (index == static_cast<int>(FTransactions.size()) - 1) {
        FTransactions.pop_back();
        while (!FTransactions.empty() && !FTransactions.back()) {
            FTransactions.pop_back();
            --FHoles;
        }
    } else {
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
    if (T->FAccountIndex >= 0) {
        if (T->FAccount == this)
            return;  // already listed
        // A transaction is listed in one account at most.
        if (T->FAccount)
            T->FAccount->RemoveTransaction(T);
    }
    T->FAccountIndex = static_cast<int>(FTransactions.size());
    FTransactions.push_back(T);
    T->FAccount = this;
    // With a refresh pending, the refresh covers T, which is last.
    if (!FDatesDirty)
        UpdateMinMaxDateForTransaction(T);
}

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

QString TParsedAccount::GetAccountID() const
{
    if (FAccountID.isEmpty())
        return FSubAccountID;
    if (!FSubAccountID.isEmpty() && FSubAccountID != FAccountID)
        return FAccountID + QLatin1Char('-') + FSubAccountID;
    return FAccountID;
}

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
    if (!FAccountName.isEmpty() && !FAccountID.isEmpty())
        s = FAccountName + QLatin1Char('#') + FAccountID;
    else if (!FAccountName.isEmpty())
        s = FAccountName;
    else
        s = FAccountID;
    return rtl::UpperCase(s);
}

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
    FParentAccount = FindOrCreateAccount(anAccountLabel);
    return FParentAccount;
}

// --- balances

double TParsedAccount::StartingBalance() const
{
    double converted = 0;
    return rtl::TryStrToFloat(FRawBalance, converted) ? NoNegativeZero(converted) : FBalance;
}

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
    if (!SecuritiesCreated())
        return;
    for (TParsedTransaction* T : Transactions())
        if (T)
            T->PopulateSecurityById();
}

void TParsedAccount::AddViewNotify(const TNotifyEvent& NotifyProc)
{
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
    ParsedAccounts().Clear();
}

void TParsedAccount::FreeAllAccounts()
{
    TParsedAccountList& list = ParsedAccounts();
    while (!list.IsEmpty())
        delete list.Items(list.Count() - 1);
}
