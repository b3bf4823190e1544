// The transaction model: one transaction (see ParsedTransaction.h).
#include "model/ParsedTransaction.h"

#include "model/BlockPool.h"
#include "model/MatchHelper.h"
#include "model/ParsedTransactionInternal.h"
#include "model/ReadNotes.h"
#include "model/TextHelper.h"

#include <algorithm>
#include <cmath>

using namespace ptdetail;

// ======================================================================
// TParsedTransaction

struct TParsedTransaction::TExtra {
    // TExtra holds seldom-set fields in a block made on the first non-default write. Getters
    // return these same defaults while no block exists, so Rate's 1.0 matches its getter.
    double Rate = 1.0;
    double Balance = 0;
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

// TTexts is a second lazy block, for texts. MappedPayee, Memo and CheckNum here are read only
// while the matching FOwn* flag is set.
struct TParsedTransaction::TTexts {
    QString IIFType;
    QString RawJustCategory;
    QString RawTag;
    QString MappedCategory;
    QString Reference;
    QString Reference2;
    QString TransType;
    QString Currency;
    QString MappedPayee;  // while FOwnMappedPayee
    QString Memo;         // while FOwnMemo
    QString CheckNum;     // while FOwnCheckNum
};

namespace {

// Writes a field of the extra block; a default value written while there is
// no block changes nothing, so no block is made for it.
template <class Extra, class V>
void SetExtraField(std::unique_ptr<Extra>& ext, V Extra::*field, const V& value)
{
    if (!ext) {
        // The comparison is with V(), so it is 0, false or an empty text that makes no block.
        if (value == V())
            return;
        ext = std::make_unique<Extra>();
    }
    (*ext).*field = value;
}

QString& SplitsFormatStorage()
{
    // A single format is shared by all transactions. It is made on first use;
    // SetSplitsAmountFormat replaces it.
    static QString format = QStringLiteral(",0.00;-,0.00");
    return format;
}

}  // namespace

// With no block, the getter returns a reference to the shared EmptyText, so the reference stays
// valid.
#define TEXTS_GET(Name) \
    const QString& TParsedTransaction::Name() const { return FTexts ? FTexts->Name : EmptyText(); }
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
// -0 is stored as 0, so setting either zero on a transaction without a block makes no block.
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
// The text passes through NormalizeSpecialChars before it is stored.
#define EXTRA_SET_NORMALIZED(Name)                                        \
    void TParsedTransaction::Set##Name(const QString& v)                  \
    {                                                                     \
        SetExtraField(FExt, &TExtra::Name, NormalizeSpecialChars(v));     \
        Touch();                                                          \
    }

namespace {

TBlockPool& TransactionPool()
{
    // Never destroyed: a transaction may be freed by another static's
    // destructor at exit.
    static TBlockPool* pool =
        new TBlockPool(sizeof(TParsedTransaction), 1024, alignof(TParsedTransaction));
    return *pool;
}

}  // namespace

void* TParsedTransaction::operator new(std::size_t size)
{
    // Only an object of exactly this size comes from the pool; a larger derived object goes to the
    // global heap. Sized delete below makes the same test, so each block goes back where it came
    // from.
    if (size != sizeof(TParsedTransaction)) return ::operator new(size);
    return TransactionPool().Allocate();
}

void TParsedTransaction::operator delete(void* p, std::size_t size) noexcept
{
    if (size != sizeof(TParsedTransaction)) {
        ::operator delete(p);
        return;
    }
    TransactionPool().Free(p);
}

TParsedTransaction::TParsedTransaction(TParsedAccount* owner)
{
    // A transaction created with an owner is appended to that account's list at once.
    if (owner)
        owner->AddTransaction(this);
}

TParsedTransaction::~TParsedTransaction()
{
    // Read notes are dropped and splits cleared before the transaction leaves its account's list.
    Q_ASSERT_X(!FOwned, "TParsedTransaction", "an owned transaction is freed through its list");
    if (FHasReadNotes)
        ReadNoteStore().DropAll(this);
    FSplits.Clear();
    if (FAccount && FAccountIndex >= 0)
        FAccount->RemoveTransaction(this);
}

// The account itself survives. Clearing FAccount, together with the index that RemoveTransaction
// resets, keeps the destructor from reaching the account again.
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
    // The extra block is made on demand; only writers use this.
    if (!FExt)
        FExt = std::make_unique<TExtra>();
    return *FExt;
}

void TParsedTransaction::BeforeDateChange()
{
    // A pending rescan of the account's range is resolved while FDate still holds its old value.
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
    // The first date set becomes the initiated date and stays. For example, SetDate(5) then
    // SetDate(8) leaves FInitiatedDate at 5. The account range is widened incrementally with the
    // new date.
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
    // The transaction date fills FDate only while FDate is still 0; an existing date is kept.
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
    // The raw post date stands in for the raw date only when none is set.
    if (FRawDate.isEmpty())
        FRawDate = v;
    SetExtraField(FExt, &TExtra::RawPostDate, v);
    Touch();
}

EXTRA_GET(TDate, PostDate, 0)
void TParsedTransaction::SetPostDate(TDate v)
{
    SetExtraField(FExt, &TExtra::PostDate, v);
    // As with SetTransDate, the post date becomes the date only when no date is set yet.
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
    // Held in a byte: a kind beyond it is no kind (never cut into another).
    Q_ASSERT(v >= INT8_MIN && v <= INT8_MAX);
    // For example, 200 does not fit the byte and is stored as 0.
    FTransactionType = v >= INT8_MIN && v <= INT8_MAX ? static_cast<int8_t>(v) : 0;
    Touch();
}

// FAmount holds a magnitude and FAmountIsOut its direction. SetAmountOut(5) followed by
// SetAmountIn(0) keeps the 5 out, because a 0 clears only an amount of the same direction.
// FHasAmount is set even for 0.
void TParsedTransaction::SetAmountIn(double v)
{
    // A 0 leaves AmountOut as it is.
    if (v != 0) {
        FAmount = v;
        FAmountIsOut = false;
    } else if (!FAmountIsOut) {
        FAmount = 0;
    }
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmountOut(double v)
{
    // A 0 leaves AmountIn as it is.
    if (v != 0) {
        FAmount = v;
        FAmountIsOut = true;
    } else if (FAmountIsOut) {
        FAmount = 0;
    }
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmount(double v)
{
    // Positive means in. Zero and negative values are out, with the magnitude stored: -12.5
    // becomes out 12.5, and 0 becomes out 0.
    FAmountIsOut = !(v > 0);
    FAmount = FAmountIsOut ? NoNegativeZero(-v) : v;
    FHasAmount = true;
    Touch();
}

double TParsedTransaction::Rate() const
{
    return FExt ? FExt->Rate : 1.0;
}

void TParsedTransaction::SetRate(double v)
{
    // Rate 1 is the default of a transaction without the extra block.
    if (FExt || v != 1.0) Ext().Rate = NoNegativeZero(v);
    Touch();
}

EXTRA_GET(double, Reward, 0.0)
EXTRA_SET_NUMBER(Reward)
EXTRA_GET(double, InvTax, 0.0)
EXTRA_SET_NUMBER(InvTax)
EXTRA_GET(int, Category, 0)
EXTRA_SET(int, Category)

EXTRA_GET(double, Balance, 0.0)
void TParsedTransaction::SetBalance(double value)
{
    SetExtraField(FExt, &TExtra::Balance, NoNegativeZero(value));
    Touch();
}

// --- category, class, tags

TEXTS_GET(RawJustCategory)
TEXTS_GET(RawTag)
TEXTS_GET(MappedCategory)
TEXTS_GET(IIFType)

QString TParsedTransaction::RawCategory() const
{
    if (RawTag().isEmpty())
        return RawJustCategory();
    // For example, category "Food" with tag " Lunch" gives "Food /Lunch".
    return RawJustCategory() + QStringLiteral(" /") + rtl::Trim(RawTag());
}

void TParsedTransaction::SetRawCategory(const QString& v)
{
    QString s = NormalizeSpecialChars(v);
    // The text is split at the first '/': "Food/Lunch" gives category "Food" and tag "Lunch". The
    // mapped category is then reset to the category part.
    int p = s.indexOf(QLatin1Char('/'));
    if (p >= 0) {
        SetExtraField(FTexts, &TTexts::RawJustCategory, s.left(p));
        SetExtraField(FTexts, &TTexts::RawTag, s.mid(p + 1));
    } else {
        SetExtraField(FTexts, &TTexts::RawJustCategory, s);
        SetExtraField(FTexts, &TTexts::RawTag, QString());
    }
    SetExtraField(FTexts, &TTexts::MappedCategory, RawJustCategory());
    FHasCategory = true;
    Touch();
}

void TParsedTransaction::SetRawJustCategory(const QString& v)
{
    SetExtraField(FTexts, &TTexts::RawJustCategory, v);
    Touch();
}

void TParsedTransaction::SetRawTag(const QString& v)
{
    QString s = NormalizeSpecialChars(v);
    // Commas with surrounding spaces are reduced to a bare comma, and each comma then becomes "
    // /". For example, "a, b ,c" becomes "a,b,c" and then "a /b /c".
    s = rtl::StringReplace(s, QStringLiteral(" , "), QStringLiteral(","), rtl::rfReplaceAll);
    s = rtl::StringReplace(s, QStringLiteral(", "), QStringLiteral(","), rtl::rfReplaceAll);
    s = rtl::StringReplace(s, QStringLiteral(" ,"), QStringLiteral(","), rtl::rfReplaceAll);
    s = rtl::StringReplace(s, QStringLiteral(","), QStringLiteral(" /"), rtl::rfReplaceAll);
    SetExtraField(FTexts, &TTexts::RawTag, s);
    Touch();
}

void TParsedTransaction::SetMappedCategory(const QString& v)
{
    SetExtraField(FTexts, &TTexts::MappedCategory, v);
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
    SetExtraField(FTexts, &TTexts::IIFType, v);
    Touch();
}

const QString& TParsedTransaction::ClassTag() const
{
    // The raw class is used when set; otherwise the tag is.
    return FRawClass.isEmpty() ? RawTag() : FRawClass;
}

// --- payee, memo, descriptions

bool TParsedTransaction::SetPairedText(const QString& base, QString TTexts::*field, const QString& value)
{
    // An override is stored only when it differs from its base. An equal value empties any stored
    // copy and returns false, so the getter reads the base instead. For example, a mapped payee
    // equal to the payee makes no TTexts block.
    const bool own = value != base;
    if (own && !FTexts)
        FTexts = std::make_unique<TTexts>();
    if (FTexts)
        (*FTexts).*field = own ? value : QString();
    return own;
}

const QString& TParsedTransaction::MappedPayee() const
{
    // The flag is true only after SetPairedText has made FTexts, so the dereference has a block.
    return FOwnMappedPayee ? FTexts->MappedPayee : FPayee;
}

void TParsedTransaction::SetPayee(const QString& v)
{
    FPayee = NormalizeSpecialChars(v);
    // The value equals its base, so the mapped payee goes back to following the payee.
    FOwnMappedPayee = SetPairedText(FPayee, &TTexts::MappedPayee, FPayee);
    Touch();
}

void TParsedTransaction::SetRawName(const QString& v)
{
    FRawName = NormalizeSpecialChars(v);
    // The raw name also becomes the payee, and the mapped payee follows it.
    FPayee = FRawName;
    FOwnMappedPayee = SetPairedText(FPayee, &TTexts::MappedPayee, FPayee);
    Touch();
}

void TParsedTransaction::SetMappedPayee(const QString& v)
{
    FOwnMappedPayee = SetPairedText(FPayee, &TTexts::MappedPayee, NormalizeSpecialChars(v));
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

const QString& TParsedTransaction::Memo() const
{
    return FOwnMemo ? FTexts->Memo : FRawMemo;
}

void TParsedTransaction::SetMemo(const QString& v)
{
    // The memo override is kept separately from RawMemo. SetRawMemo drops the override again.
    FOwnMemo = SetPairedText(FRawMemo, &TTexts::Memo, NormalizeSpecialChars(v));
    FHasMemo = true;
    Touch();
}

void TParsedTransaction::SetRawMemo(const QString& v)
{
    FRawMemo = NormalizeSpecialChars(v);
    FOwnMemo = SetPairedText(FRawMemo, &TTexts::Memo, FRawMemo);
    Touch();
}

QString TParsedTransaction::Notes() const
{
    // For example, memo "Rent" with an empty Reference2 gives "Rent"; the trim removes the joining
    // space.
    return rtl::Trim(Memo() + QLatin1Char(' ') + Reference2());
}

const QString& TParsedTransaction::Description() const
{
    return FPayee.isEmpty() ? Memo() : FPayee;
}

QString TParsedTransaction::NotesWithoutCategory() const
{
    // For example, payee "ACME" with memo "invoice" gives "ACME: invoice"; otherwise whichever
    // part is non-empty is returned.
    const QString& memo = Memo();
    if (!FPayee.isEmpty() && !memo.isEmpty())
        return FPayee + QStringLiteral(": ") + memo;
    return FPayee.isEmpty() ? memo : FPayee;
}

TEXTS_GET(Reference)
TEXTS_GET(Reference2)

void TParsedTransaction::SetReference(const QString& v)
{
    SetExtraField(FTexts, &TTexts::Reference, NormalizeSpecialChars(v));
    Touch();
}

void TParsedTransaction::SetReference2(const QString& v)
{
    SetExtraField(FTexts, &TTexts::Reference2, NormalizeSpecialChars(v));
    Touch();
}

const QString& TParsedTransaction::CheckNum() const
{
    return FOwnCheckNum ? FTexts->CheckNum : FRawCheckNum;
}

void TParsedTransaction::SetCheckNum(const QString& v)
{
    // The check number follows the same override pattern as the memo, with FRawCheckNum as its
    // base.
    FOwnCheckNum = SetPairedText(FRawCheckNum, &TTexts::CheckNum, NormalizeSpecialChars(v));
    Touch();
}

void TParsedTransaction::SetRawCheckNum(const QString& v)
{
    FRawCheckNum = NormalizeSpecialChars(v);
    FOwnCheckNum = SetPairedText(FRawCheckNum, &TTexts::CheckNum, FRawCheckNum);
    Touch();
}

TEXTS_GET(TransType)

std::vector<TIssue> TParsedTransaction::ReadNotes() const
{
    std::vector<TIssue> notes;
    ForEachReadNote([&notes](const TIssue& note) { notes.push_back(note); });
    return notes;
}

void TParsedTransaction::HandReadNotes(const std::function<void(const TIssue&)>& take) const
{
    ReadNoteStore().ForEach(this, take);
}

void TParsedTransaction::AddReadNote(const TIssue& note)
{
    // The store is told whether this is the transaction's first note, and the flag then records
    // that notes exist.
    ReadNoteStore().Add(this, note, !FHasReadNotes);
    FHasReadNotes = true;
}

void TParsedTransaction::ReplaceReadNote(std::size_t index, const TIssue& note)
{
    if (FHasReadNotes)
        ReadNoteStore().Replace(this, index, note);
}

bool TParsedTransaction::HasReadNoteOf(std::initializer_list<TIssueCheck> checks) const
{
    return FHasReadNotes && ReadNoteStore().Holds(this, checks);
}

void TParsedTransaction::DropReadNotes(TIssueCell cell)
{
    // The flag takes the store's answer, so later calls skip the store when it reports nothing
    // left.
    if (FHasReadNotes)
        FHasReadNotes = ReadNoteStore().Drop(this, cell);
}

void TParsedTransaction::DropReadNote(std::size_t index)
{
    if (FHasReadNotes)
        FHasReadNotes = ReadNoteStore().DropAt(this, index);
}

void TParsedTransaction::SetTransType(const QString& v)
{
    SetExtraField(FTexts, &TTexts::TransType, v);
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
    // The transaction's own currency wins; otherwise the account's is used, or an empty text
    // without an account.
    if (FTexts && !FTexts->Currency.isEmpty())
        return FTexts->Currency;
    return FAccount ? FAccount->Currency() : QString();
}

void TParsedTransaction::SetCurrency(const QString& v)
{
    SetExtraField(FTexts, &TTexts::Currency, NormalizeSpecialChars(v));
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
    // A transaction without an account, or whose account has no parent, gives empty texts.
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
    // A stored non-zero price wins. Otherwise the price is derived from amount less commission,
    // divided by quantity. For example, amount 10, commission 0 and quantity 3 give 3.33333, which
    // rounds to 3.3333. A zero quantity or amount gives 0.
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
    // A null part gives 0.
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
    // Both sides are marked before the part is added to the list.
    SetSplitParent(true);
    T->SetSplitPart(true);
    return FSplits.Add(T);
}

QString TParsedTransaction::SplitsString() const
{
    return SplitsString(rtl::Settings());
}

QString TParsedTransaction::SplitsString(const rtl::FormatSettings& fs) const
{
    QString result;
    bool first = true;
    // Uses each part's RawMemo, not its Memo. For example, two parts give "Food: <amount> (memo),
    // Fuel: <amount>".
    for (const TParsedTransaction* S : FSplits) {
        if (!S)
            continue;
        if (!first)
            result += QStringLiteral(", ");
        first = false;
        result += S->MappedCategory() + QStringLiteral(": ") +
                  rtl::FormatFloat(SplitsAmountFormat(), S->Amount(), fs);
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
    // The change applies to every transaction's SplitsString from then on.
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
    // A null account changes nothing and returns null. The same account only touches the
    // transaction.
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
    // The memo is searched first and the raw name second, each only while the check number is
    // still empty.
    if (CheckNum().isEmpty() && !FRawMemo.isEmpty())
        SetRawCheckNum(ExtractCheckNumber(FRawMemo));
    if (CheckNum().isEmpty() && !FRawName.isEmpty())
        SetRawCheckNum(ExtractCheckNumber(FRawName));
}

void TParsedTransaction::EnhanceMemo()
{
    static const QStringList keywords = TMatchHelper::PrepareKeywords(QStringLiteral(
        "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
        "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
        "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\""));
    // Payees that are generic bank wording give way to the memo. A payee that exactly counts as a
    // keyword is replaced by the memo. A payee that starts with one, such as "BILL PAYMENT ACME"
    // with memo "Electric", becomes "Electric", and the memo becomes "Electric BILL PAYMENT ACME".
    // A memo starting with a keyword gets the payee put in front of it.
    const QString payee = FPayee;
    const QString memo = Memo();
    // Payee and Memo change here; MappedPayee and RawMemo stay.
    const QString mapped = MappedPayee();
    QString newPayee = payee, newMemo = memo;
    if (TMatchHelper::MatchPrepared(payee, keywords, true, true)) {
        newPayee = memo;
    } else if (TMatchHelper::MatchPrepared(payee, keywords, false, true) && !memo.isEmpty() &&
               payee != memo) {
        newPayee = memo;
        newMemo = memo + QLatin1Char(' ') + payee;
    } else if (payee != memo && TMatchHelper::MatchPrepared(memo, keywords, false, true)) {
        newMemo = payee + QLatin1Char(' ') + memo;
    }
    FPayee = RemoveDoubleSpaces(newPayee);
    FOwnMappedPayee = SetPairedText(FPayee, &TTexts::MappedPayee, mapped);
    // The new memo is stored as an override against RawMemo, which stays as it was.
    FOwnMemo = SetPairedText(FRawMemo, &TTexts::Memo, RemoveDoubleSpaces(newMemo));
}

int TParsedTransaction::NeedReverse() const
{
    static const QStringList shops = TMatchHelper::PrepareKeywords(
        QStringLiteral("\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\""));
    static const QStringList thanks = TMatchHelper::PrepareKeywords(QStringLiteral("\"PAYMENTTHANK\""));
    // Memo and payee are joined without a separator and upper-cased. A non-zero amount under 200
    // at a listed shop gives 1 for positive and -1 for negative. "PAYMENTTHANK" overrides that: 1
    // for a negative amount, otherwise -1, including for 0.
    const QString s = rtl::UpperCase(Memo() + FPayee);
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
    // The registry key is "type:id".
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
    // An empty name clears the ID and type; the ticker is kept.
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
    // The registry key is the trimmed, upper-cased name.
    const QString key = rtl::Trim(rtl::UpperCase(SecurityName()));
    if (key.isEmpty())
        return;
    TSecurityList& registry = Securities();
    TSecurity* security = registry.Find(key);
    if (!security) {
        security = new TSecurity;
        // A new entry gets the next count as its ID (the first is "1") and type "INTERNAL".
        security->ID = QString::number(registry.Count() + 1);
        security->TypeID = QStringLiteral("INTERNAL");
        security->Name = SecurityName();
        if (!Ticker().isEmpty())
            security->Ticker = Ticker();
        registry.AddObject(key, security);
    } else if (!Ticker().isEmpty()) {
        // For an existing entry, the transaction's ticker overwrites the registry's; when the
        // transaction has none, it takes the registry's.
        security->Ticker = Ticker();
    } else {
        SetTicker(security->Ticker);
    }
    // Both branches end with the transaction carrying the entry's ID and type.
    SetSecurityID(security->ID);
    SetSecurityType(security->TypeID);
}
