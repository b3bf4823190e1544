// The transaction model: one journal line or statement transaction
// (TParsedTransaction), the account it belongs to (TParsedAccount), the
// process-wide account list, the security registry and the small shared
// services around them (output context, load progress, issue lines,
// orderings, sign reversal).
//
// Ownership:
// - A TParsedTransactionList owns its transactions (the loaded journal;
//   the split list of a transaction). Free an owned transaction through its
//   list (Delete, Clear, or the list's destructor).
// - A TTransactionRefs is a plain, non-owning list of lines (what writers
//   and validation get).
// - An account only refers to its transactions. Freeing a transaction
//   removes it from its account; freeing an account frees the transactions
//   still in its list that no list owns and detaches the owned ones.
// - Every account is registered in ParsedAccounts(), which does not own it;
//   TParsedAccount::FreeAllAccounts() frees them all (clearing the loaded
//   data, program exit).
#pragma once

#include "model/Issues.h"
#include "model/rtl.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TParsedTransaction;
class TParsedAccount;

// A non-owning list of transactions (journal lines handed to validation
// and the writers, sorted copies, ...).
using TTransactionRefs = std::vector<TParsedTransaction*>;

// Compares two transactions: negative when A goes first, 0 when equal,
// positive when B goes first.
using TParsedTransactionComparer =
    std::function<int(const TParsedTransaction* A, const TParsedTransaction* B)>;

// Sorts a list of lines by a comparer (stable: equal lines keep their order).
void SortTransactions(TTransactionRefs& list, const TParsedTransactionComparer& compare);

// ------------------------------------------------------------------------
// An owning list of transactions: the loaded journal, the splits of a
// transaction. Freeing the list frees its transactions. Every transaction
// has a split list and nearly all of them stay empty: an empty list is a
// null pointer, and its items are allocated with the first one.
class TParsedTransactionList {
public:
    TParsedTransactionList() = default;
    ~TParsedTransactionList();
    TParsedTransactionList(const TParsedTransactionList&) = delete;
    TParsedTransactionList& operator=(const TParsedTransactionList&) = delete;

    // Takes ownership of T and appends it; answers its index.
    int Add(TParsedTransaction* T);
    // Takes ownership of T and inserts it at `index` (clamped to 0..Count).
    void Insert(int index, TParsedTransaction* T);
    int Count() const { return FItems ? static_cast<int>(FItems->size()) : 0; }
    bool IsEmpty() const { return !FItems || FItems->empty(); }
    // The item at `index`; nullptr outside 0..Count-1.
    TParsedTransaction* Items(int index) const;
    TParsedTransaction* operator[](int index) const { return Items(index); }
    TParsedTransaction* First() const { return IsEmpty() ? nullptr : FItems->front(); }
    TParsedTransaction* Last() const { return IsEmpty() ? nullptr : FItems->back(); }
    // Position of T, -1 when absent (linear search).
    int IndexOf(const TParsedTransaction* T) const;
    // Frees the item at `index` and closes the gap.
    void Delete(int index);
    // Frees T when the list holds it; answers its former index or -1.
    int Remove(TParsedTransaction* T);
    // Takes the item at `index` out of the list without freeing it; the
    // caller owns it from then on. nullptr outside 0..Count-1.
    TParsedTransaction* Extract(int index);
    // Frees every item (last first) and empties the list.
    void Clear();
    // The items as a plain list (valid until the list changes).
    const TTransactionRefs& Refs() const { return FItems ? *FItems : NoItems(); }
    // Sorts the items by a comparer (stable).
    void Sort(const TParsedTransactionComparer& compare);

    TTransactionRefs::const_iterator begin() const { return Refs().begin(); }
    TTransactionRefs::const_iterator end() const { return Refs().end(); }

private:
    static const TTransactionRefs& NoItems();
    TTransactionRefs& Made();  // the items, allocated when there are none
    std::unique_ptr<TTransactionRefs> FItems;  // null while empty
};

// ------------------------------------------------------------------------
// Output context: the output the user is preparing.
enum TConvertToContext : uint8_t {
    toUnknown,
    toCSV,
    toOFX,
    toQFX,
    toQBO,
    toIIF,
    toQIF,
    toQBJ,
    toQBJIIF,
    toMT940,
};

// The current output context (toUnknown at start).
extern TConvertToContext CurrentConvertToContext;

// Progress event of the readers: loadmode 0 before the first transaction,
// 1 after each added one (progress = running count, T = the transaction),
// 2 at the end. An empty function is "not assigned".
using TLoadCallback = std::function<bool(int loadmode, int progress, TParsedTransaction* T)>;
// One imported transaction.
using TImportItemCallback = std::function<void(TParsedTransaction* T)>;
// Watcher told when an account is destroyed (Sender = the account).
using TNotifyEvent = std::function<void(TParsedAccount* Sender)>;

// One tagged line of a tag-based statement format (QIF, MT940).
struct TagValue {
    QString Tag;
    QString SubTag;
    QString Value;
    QString FullValue;
};

// The system tick count in milliseconds (32 bits, wrapping).
uint32_t CurrentTickCount();

// Orderings used by the statement writers: account order id, then the
// account key (FinalAccountID / FinalAccountNameQIF, by character codes),
// then date, then row (reversed for accounts listed newest first).
// Transactions without account go first.
TParsedTransactionComparer ParsedTransactionByFinalAccountID();
TParsedTransactionComparer ParsedTransactionByFinalAccountNameQIF();
int CompareByFinalAccountID(const TParsedTransaction* A, const TParsedTransaction* B);
int CompareByFinalAccountNameQIF(const TParsedTransaction* A, const TParsedTransaction* B);

// ------------------------------------------------------------------------
// Security registry.

// One security: identifiers, name and ticker.
class TSecurity {
public:
    QString ID;
    QString TypeID;
    QString Name;
    QString Ticker;
};

// The registry: key texts with their security, unsorted, looked up without
// regard to case; owns its entries. Two kinds of key share it:
// "TYPE:identifier" and the upper-cased, trimmed name.
class TSecurityList {
public:
    TSecurityList() = default;
    ~TSecurityList();
    TSecurityList(const TSecurityList&) = delete;
    TSecurityList& operator=(const TSecurityList&) = delete;

    int Count() const { return static_cast<int>(FKeys.size()); }
    const QString& Keys(int index) const { return FKeys.at(index); }
    TSecurity* Objects(int index) const { return FItems.at(index).get(); }
    // Position of the first entry whose key equals `key` without regard to
    // case; -1 when none.
    int IndexOf(const QString& key) const;
    // The security of the first entry with that key, nullptr when none.
    TSecurity* Find(const QString& key) const;
    // Appends an entry (the list takes ownership); answers its position.
    int AddObject(const QString& key, TSecurity* security);
    void Clear();

private:
    static QString FoldKey(const QString& key);
    QStringList FKeys;
    std::vector<std::unique_ptr<TSecurity>> FItems;
    QHash<QString, int> FIndex;  // folded key -> first position
};

// The registry, created on the first call.
TSecurityList& Securities();
// True once the registry exists (lookups do nothing before).
bool SecuritiesCreated();
// Frees the registry and its entries (program exit; tests).
void FreeSecurities();

// Registers a security by type and identifier (type "INTERNAL" when
// empty); ID = the entry's position; name and ticker always overwritten.
void RegisterSecurity(const QString& identifier, const QString& type, const QString& name,
                      const QString& ticker);
// Registers a security by name; ID = position + 1 for a new entry; the
// ticker is kept when the new one is empty; TypeID always overwritten.
void RegisterNamedSecurity(const QString& name, const QString& ticker, const QString& typeID);

// ------------------------------------------------------------------------
// A category list entry of the QIF reader.
class TParsedCategory {
public:
    TParsedCategory() = default;

    int Row() const { return FRow; }
    void SetRow(int v) { FRow = v; }
    const QString& Name() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    const QString& CategoryType() const { return FCategoryType; }
    void SetCategoryType(const QString& v) { FCategoryType = v; }
    double Budget() const { return FBudget; }
    void SetBudget(double v) { FBudget = v; }
    bool Tax() const { return FTax; }
    void SetTax(bool v) { FTax = v; }
    const QString& TaxSchedule() const { return FTaxSchedule; }
    void SetTaxSchedule(const QString& v) { FTaxSchedule = v; }

private:
    int FRow = 0;
    QString FName;
    QString FDescription;
    QString FCategoryType = QStringLiteral("E");
    double FBudget = 0;
    bool FTax = false;
    QString FTaxSchedule;
};

// ------------------------------------------------------------------------
// One transaction: a journal line or a statement transaction. Readers
// create it and fill it through its setters; many setters are coupled
// (see each). Every setter marks the transaction touched except
// SetSelected, SetRawAmount, SetRawInvestmentAction and SetParsedFileIndex.
// Texts written to Payee, RawName, MappedPayee, NameType, Memo, RawMemo,
// RawCategory, RawTag, Reference, Reference2, CheckNum, RawCheckNum,
// Currency, Address and Address2 are stored after NormalizeSpecialChars.
// An amount of 0 is always stored as +0.
//
// Fields that only investment and statement rows use live in a block made
// on their first non-default write; their getters answer the defaults
// until then. So do the texts a journal line seldom has (category, tags,
// references, the marker text, own currency, IIF type), in a smaller block
// of their own. Memo, MappedPayee and CheckNum are nearly always equal to
// RawMemo, Payee and RawCheckNum: a text of their own is kept (in that
// block) only while they differ.
class TParsedTransaction {
public:
    // A new transaction: selected, rate 1, source index -1, untouched. With
    // an account as owner it joins that account at once.
    explicit TParsedTransaction(TParsedAccount* owner = nullptr);
    // Frees the splits, then leaves the account. A transaction held by a
    // TParsedTransactionList is freed through that list.
    ~TParsedTransaction();
    TParsedTransaction(const TParsedTransaction&) = delete;
    TParsedTransaction& operator=(const TParsedTransaction&) = delete;
    // Transactions are carved from blocks of one pool (a journal holds a
    // million of them), not from one heap block each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // Frees the transaction without telling its account; the transaction
    // is taken out of the account's list first, so the list never keeps a
    // dangling entry.
    void DestroyButKeepAccount();

    // --- selection, row, ids
    bool Selected() const { return FSelected; }
    void SetSelected(bool v) { FSelected = v; }  // does not mark touched
    int Row() const { return FRow; }
    void SetRow(int v);
    int Id() const { return 0; }  // nothing assigns it
    int TransactionId() const;
    void SetTransactionId(int v);
    int ParsedFileIndex() const { return FParsedFileIndex; }
    void SetParsedFileIndex(int v) { FParsedFileIndex = v; }  // does not mark touched
    int AlreadyAdded() const;
    void SetAlreadyAdded(int v);

    // --- raw texts and contexts of the amount
    const QString& RawAmount() const;
    void SetRawAmount(const QString& v);  // does not mark touched
    bool ContextDebits() const;
    void SetContextDebits(bool v);
    bool ContextCredits() const;
    void SetContextCredits(bool v);
    bool ContextReversed() const;
    void SetContextReversed(bool v);

    // --- dates
    const QString& RawDate() const { return FRawDate; }
    void SetRawDate(const QString& v);
    const QString& RawTime() const;
    void SetRawTime(const QString& v);
    // Also sets InitiatedDate when that is 0 and widens the account's range.
    TDate Date() const { return FDate; }
    void SetDate(TDate v);
    // Also sets Date (only Date) when Date is 0.
    TDate TransDate() const { return FTransDate; }
    void SetTransDate(TDate v);
    // RawDate takes the text too when RawDate is empty.
    const QString& RawPostDate() const;
    void SetRawPostDate(const QString& v);
    // Also sets Date (only Date) when Date is 0.
    TDate PostDate() const;
    void SetPostDate(TDate v);
    TDate SettleDate() const;
    void SetSettleDate(TDate v);
    TDate TradeDate() const;
    void SetTradeDate(TDate v);
    TDate InitiatedDate() const { return FInitiatedDate; }
    void SetInitiatedDate(TDate v);
    TDate DueDate() const;
    void SetDueDate(TDate v);

    // --- amounts
    // 0, or the marker kind of the amount: 1 debit, 2 credit (a value
    // beyond -128..127 is stored as 0).
    int TransactionType() const { return FTransactionType; }
    void SetTransactionType(int v);
    // Money in (credit). A non-zero value clears AmountOut.
    double AmountIn() const { return FAmountIsOut ? 0.0 : FAmount; }
    void SetAmountIn(double v);
    // Money out (debit). A non-zero value clears AmountIn.
    double AmountOut() const { return FAmountIsOut ? FAmount : 0.0; }
    void SetAmountOut(double v);
    // AmountIn - AmountOut. Writing puts a positive value in AmountIn and
    // any other value, negated, in AmountOut.
    double Amount() const { return AmountIn() - AmountOut(); }
    void SetAmount(double v);
    double Rate() const;
    void SetRate(double v);
    double Reward() const;
    void SetReward(double v);
    double InvTax() const;
    void SetInvTax(double v);
    int Category() const;
    void SetCategory(int v);
    // Running balance after this transaction.
    double Balance() const;
    void SetBalance(double value);

    // --- category, class, tags
    // RawJustCategory + " /" + the trimmed tags (when any). Writing splits
    // at the first "/" into category and tags and sets MappedCategory.
    QString RawCategory() const;
    void SetRawCategory(const QString& v);
    const QString& RawJustCategory() const;
    void SetRawJustCategory(const QString& v);
    // Tag list, items separated by " /".
    const QString& RawTag() const;
    void SetRawTag(const QString& v);
    const QString& MappedCategory() const;
    void SetMappedCategory(const QString& v);
    const QString& RawClass() const { return FRawClass; }
    void SetRawClass(const QString& v);
    const QString& ParentClass() const;
    void SetParentClass(const QString& v);
    const QString& IIFType() const;
    void SetIIFType(const QString& v);
    // RawClass, or RawTag when RawClass is empty.
    const QString& ClassTag() const;

    // --- payee, memo, descriptions
    const QString& Payee() const { return FPayee; }
    void SetPayee(const QString& v);  // also MappedPayee
    const QString& RawName() const { return FRawName; }
    void SetRawName(const QString& v);  // also Payee and MappedPayee
    const QString& MappedPayee() const;
    void SetMappedPayee(const QString& v);
    const QString& SplitPayee() const;
    void SetSplitPayee(const QString& v);
    const QString& RawSplitName() const;
    void SetRawSplitName(const QString& v);
    const QString& MappedSplitPayee() const;
    void SetMappedSplitPayee(const QString& v);
    const QString& NameType() const { return FNameType; }
    void SetNameType(const QString& v);
    const QString& Memo() const;
    void SetMemo(const QString& v);  // sets HasMemo
    const QString& RawMemo() const { return FRawMemo; }
    void SetRawMemo(const QString& v);  // also Memo (HasMemo unchanged)
    // Memo + " " + Reference2, trimmed.
    QString Notes() const;
    // Payee, or Memo when Payee is empty.
    const QString& Description() const;
    const QString& DescriptionOriginal() const { return Description(); }
    // "Payee: Memo", or the one that is present.
    QString NotesWithoutCategory() const;
    const QString& Reference() const;
    void SetReference(const QString& v);
    const QString& Reference2() const;
    void SetReference2(const QString& v);
    const QString& CheckNum() const;
    void SetCheckNum(const QString& v);
    const QString& RawCheckNum() const { return FRawCheckNum; }
    void SetRawCheckNum(const QString& v);  // also CheckNum
    const QString& TransType() const;
    void SetTransType(const QString& v);
    const QString& OptionSellType() const;
    void SetOptionSellType(const QString& v);
    const QString& OptionBuyType() const;
    void SetOptionBuyType(const QString& v);
    const QString& InvItem() const;
    void SetInvItem(const QString& v);
    const QString& InvTerms() const;
    void SetInvTerms(const QString& v);
    const QString& Address() const;
    void SetAddress(const QString& v);
    const QString& Address2() const;
    void SetAddress2(const QString& v);
    const QString& Cleared() const;
    void SetCleared(const QString& v);
    const QString& Reimbursed() const;
    void SetReimbursed(const QString& v);

    // --- journal fields
    const QString& Entry() const { return FEntry; }
    void SetEntry(const QString& v);
    bool IsAdjustment() const { return FIsAdjustment; }
    void SetIsAdjustment(bool v);
    bool Billable() const { return FBillable; }
    void SetBillable(bool v);

    // --- currency and account
    // Own currency, else the account's.
    QString Currency() const;
    void SetCurrency(const QString& v);
    TParsedAccount* Account() const { return FAccount; }
    QString AccountName() const;
    int AccountOrderId() const;
    QString AccountID() const;  // the account's GetAccountID
    QString BankID() const;
    QString BranchID() const;
    QString AccountRawType() const;
    uint8_t AccountType() const;
    QString IntuBID() const;
    QString FinancialOrganization() const;
    QString FinancialOrganizationID() const;
    double AccountBalance() const;
    QString ParentAccountType() const;
    QString ParentAccountName() const;
    QString ParentAccountID() const;

    // --- investments
    const QString& InvestmentAction() const;
    void SetInvestmentAction(const QString& v);
    const QString& RawInvestmentAction() const;
    void SetRawInvestmentAction(const QString& v);  // does not mark touched
    const QString& MappedInvestmentAction() const;
    void SetMappedInvestmentAction(const QString& v);
    const QString& SecurityName() const;
    void SetSecurityName(const QString& v);
    const QString& MappedSecurityName() const;
    void SetMappedSecurityName(const QString& v);
    const QString& SecurityID() const;
    void SetSecurityID(const QString& v);
    const QString& Ticker() const;
    void SetTicker(const QString& v);
    const QString& SecurityType() const;
    void SetSecurityType(const QString& v);
    // The stored price; when 0, computed from amount, commission and
    // quantity (4 decimals) when both amount and quantity are not 0.
    double Price() const;
    void SetPrice(double v);
    double Quantity() const;
    void SetQuantity(double v);
    double Commission() const;
    void SetCommission(double v);
    double AmountTransferred() const;
    void SetAmountTransferred(double v);
    double Fees() const;
    void SetFees(double v);
    double Markup() const;
    void SetMarkup(double v);

    // --- state flags
    bool isTouched() const { return FTouched; }
    void SetTouched() { FTouched = true; }
    void SetNotTouched() { FTouched = false; }
    bool HasCategory() const { return FHasCategory; }
    bool HasMemo() const { return FHasMemo; }
    bool HasAmount() const { return FHasAmount; }
    bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }

    // --- what the reading of the line's row could not take as it stood
    // (a date or an amount cell that does not read, a workbook cell that
    // shows other than it holds): kept beside the line (TReadNoteStore,
    // model/ReadNotes.h) for the journal check, which gives each note as an
    // issue of the line (its Row is taken from the line then). Most lines
    // have none.
    bool HasReadNotes() const { return FHasReadNotes; }
    // The notes in the order added, each made into an issue.
    std::vector<TIssue> ReadNotes() const;
    template <class TTake>
    void ForEachReadNote(TTake&& take) const
    {
        if (FHasReadNotes)
            HandReadNotes(take);
    }
    void AddReadNote(const TIssue& note);
    // Puts `note` in the place of note `index` of ReadNotes(): a note that
    // says more of the same cell.
    void ReplaceReadNote(std::size_t index, const TIssue& note);
    // True when a note is of one of `checks` (no note is made into an
    // issue for it).
    bool HasReadNoteOf(std::initializer_list<TIssueCheck> checks) const;
    // Drops the notes about `cell` (the cell was edited).
    void DropReadNotes(TIssueCell cell);
    // Drops note `index` of ReadNotes(): a note that says nothing changed.
    void DropReadNote(std::size_t index);

    // --- splits
    // The split lines; the list owns them.
    TParsedTransactionList& Splits() { return FSplits; }
    const TParsedTransactionList& Splits() const { return FSplits; }
    bool SplitPart() const { return FSplitPart; }
    void SetSplitPart(bool v);
    bool SplitParent() const { return FSplitParent; }
    void SetSplitParent(bool v);
    // Amount / MappedCategory of split `part` (0-based); 0 or "" outside.
    double GetSplitAmounts(int part) const;
    QString GetSplitCategory(int part) const;
    // Takes ownership of T as a split (marks both sides); answers its
    // index, -1 for nullptr.
    int AddSplitTransaction(TParsedTransaction* T);
    // "Category: amount (memo), ..." with the splits' amounts in
    // SplitsAmountFormat(), with the process-wide separators or with `fs`.
    QString SplitsString() const;
    QString SplitsString(const rtl::FormatSettings& fs) const;

    // The amount format of the text of splits: the grid's amount format,
    // which the grid view model keeps in step (",0.00;-,0.00" at start).
    static const QString& SplitsAmountFormat();
    static void SetSplitsAmountFormat(const QString& format);

    // --- account assignment
    // Finds or creates the account of that label and moves the
    // transaction there; marks touched.
    TParsedAccount* AssignAccount(const QString& anAccountLabel);
    // As AssignAccount with a given account; nullptr does nothing.
    TParsedAccount* SwitchAccount(TParsedAccount* A);

    // --- other operations
    // Fills the check number from the memo or the name when it is empty.
    void PostParse();
    // Moves generic bank wording ("POS PURCHASE", ...) out of the payee.
    void EnhanceMemo();
    // 1 / -1 when the sign looks reversed, 0 otherwise.
    int NeedReverse() const;

    // Security registry side of the transaction.
    void PopulateSecurityById();
    void PopulateSecurityByName();
    void RegisterSecurityByName();

private:
    friend class TParsedAccount;
    friend class TParsedTransactionList;

    struct TExtra;  // investment and statement fields
    struct TTexts;  // texts a journal line seldom has
    TExtra& Ext();
    // Stores a text that is usually equal to `base`: a text of its own is
    // kept only when it differs; answers whether it does.
    bool SetPairedText(const QString& base, QString TTexts::*field, const QString& value);
    void Touch() { FTouched = true; }
    // Hands each read note to `take` (the line has some).
    void HandReadNotes(const std::function<void(const TIssue&)>& take) const;
    // Resolves a pending date-range refresh of the account before this
    // transaction's Date changes.
    void BeforeDateChange();

    // Core fields (every journal line uses them). A million journal lines
    // are held at once: keep this small.
    TParsedAccount* FAccount = nullptr;
    std::unique_ptr<TExtra> FExt;
    std::unique_ptr<TTexts> FTexts;
    TParsedTransactionList FSplits;
    TDate FDate = 0;
    TDate FTransDate = 0;
    TDate FInitiatedDate = 0;
    // AmountIn and AmountOut: at most one of them is not 0, and this is
    // its value (FAmountIsOut says which).
    double FAmount = 0;
    int FRow = 0;
    int FParsedFileIndex = -1;
    int FAccountIndex = -1;  // position in FAccount's list, -1 when not listed
    int8_t FTransactionType = 0;
    bool FAmountIsOut : 1 = false;
    bool FSelected : 1 = true;
    bool FTouched : 1 = false;
    bool FSplitPart : 1 = false;
    bool FSplitParent : 1 = false;
    bool FIsAdjustment : 1 = false;
    bool FBillable : 1 = false;
    bool FHasCategory : 1 = false;
    bool FHasMemo : 1 = false;
    bool FHasAmount : 1 = false;
    bool FOwned : 1 = false;  // held by a TParsedTransactionList
    bool FOwnMappedPayee : 1 = false;  // MappedPayee differs from Payee
    bool FOwnMemo : 1 = false;         // Memo differs from RawMemo
    bool FOwnCheckNum : 1 = false;     // CheckNum differs from RawCheckNum
    bool FHasReadNotes : 1 = false;    // ReadNoteStore() holds notes of this line
    QString FRawDate;
    QString FRawClass;
    QString FRawMemo;
    QString FPayee;
    QString FRawName;
    QString FNameType;
    QString FRawCheckNum;
    QString FEntry;
};

// ------------------------------------------------------------------------
// Class operations on lists of transactions.
class TParsedTransactionHelper {
public:
    TParsedTransactionHelper() = delete;
    // Negates the amount of every transaction and of each of its splits.
    static void ReverseAmountSign(const TTransactionRefs& transactions);
    // Fills the sorted lists of payees and of categories (nullptr lists
    // are skipped).
    static void FillPayeesCategories(const TTransactionRefs& transactions, QStringList* payees,
                                     QStringList* categories);
};

// ------------------------------------------------------------------------
// The process-wide account list: every listed account in creation order.
// It does not own the accounts; an account joins it when created and
// leaves it when freed.
class TParsedAccountList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TParsedAccount* Items(int index) const;  // nullptr outside 0..Count-1
    TParsedAccount* operator[](int index) const { return Items(index); }
    int IndexOf(const TParsedAccount* A) const;
    std::vector<TParsedAccount*>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TParsedAccount*>::const_iterator end() const { return FItems.end(); }
    // Grows with every change of the list or of a listed account's label:
    // while it stays the same, a search by label finds the same account.
    uint64_t ChangeCount() const { return FChanges; }

private:
    friend class TParsedAccount;
    void Append(TParsedAccount* A);
    void Remove(TParsedAccount* A);
    void Clear();
    // Keeps the label index in step with an account's label.
    void LabelChanged(TParsedAccount* A, const QString& oldLabel);
    TParsedAccount* FindFirstByLabel(const QString& label) const;

    std::vector<TParsedAccount*> FItems;  // ascending creation number
    // label -> listed accounts with that label, ascending creation number
    QHash<QString, std::vector<TParsedAccount*>> FByLabel;
    uint64_t FChanges = 0;
};

// The process-wide account list.
TParsedAccountList& ParsedAccounts();

// ------------------------------------------------------------------------
// One account: name, numbers, type, per-format overrides, balance, date
// range of its transactions, and its (non-owning) transaction list.
class TParsedAccount {
public:
    // A new account, listed in ParsedAccounts() with a new ListID.
    TParsedAccount();
    // Frees its unowned transactions (last first) and detaches the owned
    // ones, leaves the account list, then tells the watchers.
    ~TParsedAccount();
    TParsedAccount(const TParsedAccount&) = delete;
    TParsedAccount& operator=(const TParsedAccount&) = delete;

    // Earliest / latest transaction date (0 = none).
    TDate MinDate() const;
    void SetMinDate(TDate v);
    TDate MaxDate() const;
    void SetMaxDate(TDate v);

    const QString& AccountName() const { return FAccountName; }
    void SetAccountName(const QString& v);
    const QString& BankID() const { return FBankID; }
    void SetBankID(const QString& v) { FBankID = v; }
    const QString& BranchID() const { return FBranchID; }
    void SetBranchID(const QString& v) { FBranchID = v; }
    const QString& AccountID() const { return FAccountID; }
    void SetAccountID(const QString& v);
    const QString& SubAccountID() const { return FSubAccountID; }
    void SetSubAccountID(const QString& v) { FSubAccountID = v; }
    // Writing trims the text and derives AccountType from it.
    const QString& AccountRawType() const { return FAccountRawType; }
    void SetAccountRawType(const QString& v);
    uint8_t AccountType() const { return FAccountType; }
    void SetAccountType(uint8_t v) { FAccountType = v; }
    const QString& Currency() const { return FCurrency; }
    void SetCurrency(const QString& v) { FCurrency = v; }
    const QString& RawBalance() const { return FRawBalance; }
    void SetRawBalance(const QString& v) { FRawBalance = v; }
    double Balance() const { return FBalance; }
    void SetBalance(double v) { FBalance = v == 0 ? 0.0 : v; }
    // The account's transactions in the order they joined.
    const TTransactionRefs& Transactions() const;
    int TransactionCount() const { return static_cast<int>(FTransactions.size()) - FHoles; }
    const QString& IntuBID() const { return FIntuBID; }
    void SetIntuBID(const QString& v) { FIntuBID = v; }
    const QString& FinancialOrganization() const { return FFinancialOrganization; }
    void SetFinancialOrganization(const QString& v) { FFinancialOrganization = v; }
    const QString& FinancialOrganizationID() const { return FFinancialOrganizationID; }
    void SetFinancialOrganizationID(const QString& v) { FFinancialOrganizationID = v; }
    const QString& TargetAccountNameQIF() const { return FTargetAccountNameQIF; }
    void SetTargetAccountNameQIF(const QString& v) { FTargetAccountNameQIF = v; }
    const QString& TargetAccountNameIIF() const { return FTargetAccountNameIIF; }
    void SetTargetAccountNameIIF(const QString& v) { FTargetAccountNameIIF = v; }
    const QString& TargetAccountID() const { return FTargetAccountID; }
    void SetTargetAccountID(const QString& v) { FTargetAccountID = v; }
    const QString& TargetAccountIDMT940() const { return FTargetAccountIDMT940; }
    void SetTargetAccountIDMT940(const QString& v) { FTargetAccountIDMT940 = v; }
    const QString& TargetAccountRawTypeQIF() const { return FTargetAccountRawTypeQIF; }
    void SetTargetAccountRawTypeQIF(const QString& v);  // trims
    const QString& TargetAccountRawTypeOFX() const { return FTargetAccountRawTypeOFX; }
    void SetTargetAccountRawTypeOFX(const QString& v);  // trims
    const QString& TargetAccountRawTypeIIF() const { return FTargetAccountRawTypeIIF; }
    void SetTargetAccountRawTypeIIF(const QString& v);  // trims
    const QString& TargetCurrencyMT940() const { return FTargetCurrencyMT940; }
    void SetTargetCurrencyMT940(const QString& v) { FTargetCurrencyMT940 = v; }
    // Identifier in QBJ output: "<list count + 10000000>-<tick count>".
    const QString& ListID() const { return FListID; }
    int OrderID() const { return FOrderID; }
    void SetOrderID(int v) { FOrderID = v; }
    TParsedAccount* ParentAccount() const { return FParentAccount; }
    void SetParentAccount(TParsedAccount* v) { FParentAccount = v; }
    const QString& TargetAccountKey() const { return FTargetAccountKey; }
    void SetTargetAccountKey(const QString& v) { FTargetAccountKey = v; }
    bool BackwardDateOrder() const { return FBackwardDateOrder; }
    void SetBackwardDateOrder(bool v) { FBackwardDateOrder = v; }
    bool IsAccountNameDefault() const { return FIsAccountNameDefault; }
    void SetIsAccountNameDefault(bool v) { FIsAccountNameDefault = v; }
    double ExchangeRate() const { return FExchangeRate; }
    void SetExchangeRate(double v) { FExchangeRate = v; }

    // Adds T at the end of the list (nothing when already there) and
    // widens the date range by it. A transaction listed in another account
    // leaves that one first.
    void AddTransaction(TParsedTransaction* T);
    // Takes T out of the list and recomputes the range (lazily). T's
    // Account still names this account afterwards; a caller that frees the
    // account before T must move T elsewhere first.
    void RemoveTransaction(TParsedTransaction* T);
    // Recomputes the date range from the transactions in list order.
    void RefreshMinMaxDate();
    // Widens the date range by T's date (a 0 date resets MinDate).
    void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
    bool HasTransactions() const { return TransactionCount() > 0; }

    // GetAccountLabel of name, number and type text.
    const QString& AccountLabel() const { return FLabel; }
    // AccountID, SubAccountID, or "AccountID-SubAccountID" when they differ.
    QString GetAccountID() const;
    QString FinalAccountRawTypeQIF() const;
    QString FinalAccountRawTypeOFX() const;
    QString FinalAccountRawTypeIIF() const;
    QString FinalAccountNameQIF() const;
    QString FinalAccountNameIIF() const;
    QString FinalAccountID() const;
    // "NAME#ID" (or the one present), upper-cased.
    QString QBJAccountName() const;
    // Splits "1000 · Checking:1010 · Petty" into name and number.
    void PopulateAccountIDName(const QString& s);
    // The split of PopulateAccountIDName: false (names and numbers left
    // as they are) when some level has no middle dot.
    static bool SplitAccountIDName(QStringView s, QString& names, QString& numbers);
    // Finds or creates the account of that label and makes it the parent.
    TParsedAccount* AssignParentAccount(const QString& anAccountLabel, const QString& AFileName);
    // Spreads the balance over the transactions as running balances.
    void ApplyBalance(bool FromBeginning, bool Backwards);
    // ApplyBalance in the direction of the list (newest first or not);
    // nothing for an account without transactions.
    void ApplyEndBalanceToTransactions();
    // The running balance ApplyEndBalanceToTransactions would give each of
    // the transactions, worked out without changing anything (writers that
    // must leave the caller's data as it was).
    QHash<const TParsedTransaction*, double> EndBalances() const;
    // The balance after the newest transaction, from which EndBalances
    // works back: RawBalance when it reads as a number, else Balance.
    double EndBalance() const { return StartingBalance(); }
    // Fills the security names of the transactions from the registry.
    void PopulateSecurities();
    // Registers a watcher told when the account is destroyed.
    void AddViewNotify(const TNotifyEvent& NotifyProc);

    // Account type code of a type text: 0 other, 1 bank/checking, 2 credit
    // card, 3 cash, 4 investment, 7 credit line, 8 saving, 9 invoice,
    // 10 bill (5 asset and 6 liability are never derived).
    static uint8_t GetAccountType(const QString& s);
    static QString GetAccountRawType(uint8_t a, const QString& defaultRawType);
    // "NAME:ID", "ID", "NAME", "TYPE" (upper-cased), or "Default".
    static QString GetAccountLabel(const QString& AName, const QString& AId,
                                   const QString& ARawType);
    // First listed account with exactly that label, else a new account.
    static TParsedAccount* FindOrCreateAccount(const QString& aLabel);
    // First listed account with exactly that label, nullptr when none.
    static TParsedAccount* FindAccount(const QString& aLabel);
    // Empties the account list without freeing the accounts.
    static void ClearAccounts();
    // Frees every listed account, last first (clearing the loaded data;
    // program exit).
    static void FreeAllAccounts();

private:
    friend class TParsedTransaction;
    friend class TParsedAccountList;

    // The running balance of each listed transaction, in list order (0 for
    // a hole), as ApplyBalance gives them from the balance `start`.
    std::vector<double> RunningBalances(bool FromBeginning, bool Backwards, double start) const;
    // RawBalance when it reads as a number, else Balance.
    double StartingBalance() const;
    void UpdateLabel();
    void EnsureDates() const;
    void Compact() const;
    // Takes T out of the list without touching the date range.
    void Unlist(TParsedTransaction* T);

    mutable TTransactionRefs FTransactions;  // may hold nullptr holes
    mutable int FHoles = 0;
    mutable bool FDatesDirty = false;
    mutable TDate FMinDate = 0;
    mutable TDate FMaxDate = 0;
    QString FAccountName;
    QString FBankID;
    QString FBranchID;
    QString FAccountID;
    QString FSubAccountID;
    QString FAccountRawType;
    uint8_t FAccountType = 0;
    bool FBackwardDateOrder = false;
    bool FIsAccountNameDefault = false;
    bool FListed = false;
    int FOrderID = 0;
    QString FCurrency;
    QString FRawBalance;
    double FBalance = 0;
    double FExchangeRate = 1.0;
    QString FIntuBID;
    QString FFinancialOrganization;
    QString FFinancialOrganizationID;
    QString FTargetAccountNameQIF;
    QString FTargetAccountNameIIF;
    QString FTargetAccountID;
    QString FTargetAccountIDMT940;
    QString FTargetAccountRawTypeQIF;
    QString FTargetAccountRawTypeOFX;
    QString FTargetAccountRawTypeIIF;
    QString FTargetCurrencyMT940;
    std::vector<TNotifyEvent> FNotifiers;
    QString FListID;
    TParsedAccount* FParentAccount = nullptr;
    QString FTargetAccountKey;
    QString FLabel;       // AccountLabel, kept in step with its three parts
    uint64_t FSeq = 0;    // creation number: the order of the account list
};
