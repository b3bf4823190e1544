/*
 * Gives the transaction grid its columns, cell texts, edits, formats and sort order for each
 * output kind. A context picks a caption list; each caption maps to a role; each role maps to a
 * row of kRoleCells that reads its cell and may write an edit back. Header() must run before the
 * column-based calls: it stores the context's captions and roles in file-wide globals and records
 * each role's column in TransactionColumnIndexes. Formats live in one lazily made TFormats. Its
 * working set (date, amount, price, quantity) is copied from the view or output set only by
 * ApplyFormats, so changes to those sets show up after the next SetFormats or ResetFormats.
 */
#include "app/ParsedTransactionView.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/rtl.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

using T_t = TParsedTransaction;

// ------------------------------------------------------------ column lists

constexpr TColumnCaption kQBJColumns[] = {
    ccDate, ccEntry, ccIsAdjustment, ccAccountName, ccAccountNumber, ccAccountType, ccDebit,
    ccCredit, ccMemo, ccPayee, ccNameType, ccBillable, ccClass};
// The QBJ list less the account number and account type columns.
constexpr TColumnCaption kQBJIIFColumns[] = {
    ccDate, ccEntry, ccIsAdjustment, ccAccountName, ccDebit, ccCredit, ccMemo, ccPayee,
    ccNameType, ccBillable, ccClass};
constexpr TColumnCaption kCSVColumns[] = {
    ccDate, ccAmount, ccDeposit, ccWithdrawal, ccPayee, ccMemo, ccCategory, ccTags, ccCheckNum,
    ccCurrency, ccRate, ccReference, ccBalance, ccAddress, ccAddress2, ccCleared, ccReimburse,
    ccInvestmentAction, ccSecurityID, ccSecurityName, ccTicker, ccPrice, ccQuantity,
    ccCommission, ccFees, ccDebitCredit, ccAccountName, ccAccountType, ccUniqueTransID, ccBankID,
    ccAccountNumber, ccInitiated, ccSettleDate, ccTradeDate, ccSplits};
constexpr TColumnCaption kOFXColumns[] = {
    ccDate, ccAmount, ccDeposit, ccWithdrawal, ccPayee, ccMemo, ccCheckNum, ccReference,
    ccUniqueTransID, ccDebitCredit, ccAccountType, ccAccountNumber, ccBalance, ccSplits};
// Shared by the QFX and QBO contexts (see kContexts); unlike the OFX list, it has no reference
// column.
constexpr TColumnCaption kQFXColumns[] = {
    ccDate, ccAmount, ccDeposit, ccWithdrawal, ccPayee, ccMemo, ccCheckNum, ccBalance,
    ccUniqueTransID, ccDebitCredit, ccAccountType, ccAccountNumber, ccSplits};
constexpr TColumnCaption kIIFColumns[] = {
    ccDate, ccTransType, ccAmount, ccDeposit, ccWithdrawal, ccCategory, ccPayee, ccSplitName,
    ccMemo, ccCheckNum, ccAccountName, ccAccountType, ccClass, ccDebitCredit, ccSplits};
constexpr TColumnCaption kQIFColumns[] = {
    ccDate, ccAmount, ccDeposit, ccWithdrawal, ccPayee, ccCategory, ccTags, ccMemo, ccCheckNum,
    ccBalance, ccAddress, ccCleared, ccReimburse, ccInvestmentAction, ccSecurityID,
    ccSecurityName, ccTicker, ccPrice, ccQuantity, ccCommission, ccDebitCredit, ccAccountName,
    ccAccountType, ccSplits};
constexpr TColumnCaption kMT940Columns[] = {
    ccDate, ccAmount, ccDeposit, ccWithdrawal, ccPayee, ccMemo, ccCheckNum, ccBalance,
    ccReference, ccDebitCredit, ccSplits};

// One output context: the grid columns it places and the file extension it writes.
struct TContextInfo {
    TConvertToContext context;
    std::span<const TColumnCaption> columns;  // after "Row #"
    const char* extension;
};

// The toUnknown row comes first and is the fallback of ContextInfo: no columns and an empty
// extension. Two contexts share ".iif", and QFX and QBO share one column list.
constexpr TContextInfo kContexts[] = {
    {toUnknown, {}, ""},
    {toCSV, kCSVColumns, ".csv"},
    {toOFX, kOFXColumns, ".ofx"},
    {toQFX, kQFXColumns, ".qfx"},
    {toQBO, kQFXColumns, ".qbo"},
    {toIIF, kIIFColumns, ".iif"},
    {toQIF, kQIFColumns, ".qif"},
    {toQBJ, kQBJColumns, ".qbj"},
    {toQBJIIF, kQBJIIFColumns, ".iif"},
    {toMT940, kMT940Columns, ".mt940"},
};

// Linear search; an unlisted context gets kContexts[0], so ColumnsOf yields only the Row column
// and ContextFileExtension an empty string.
const TContextInfo& ContextInfo(TConvertToContext context)
{
    for (const TContextInfo& c : kContexts)
        if (c.context == context)
            return c;
    return kContexts[0];
}

// The role each caption of the column lists shows: the one mapping from a
// caption to its role (a profile field finds its grid column by the role).
struct TCaptionRole {
    TColumnCaption caption;
    TColumnRole role;
};
// Several captions may share one role: debit and withdrawal both show money out, and credit and
// deposit both show money in. The reference caption shows crReference2, while the unique
// transaction ID shows crReference.
constexpr TCaptionRole kCaptionRoles[] = {
    {ccRow, crRow},
    {ccDate, crDate},
    {ccEntry, crEntry},
    {ccIsAdjustment, crAdjustment},
    {ccAccountName, crAccountName},
    {ccAccountNumber, crAccountNumber},
    {ccAccountType, crAccountType},
    {ccDebit, crMoneyOut},
    {ccWithdrawal, crMoneyOut},
    {ccCredit, crMoneyIn},
    {ccDeposit, crMoneyIn},
    {ccMemo, crMemo},
    {ccPayee, crPayee},
    {ccSplitName, crSplitName},
    {ccNameType, crNameType},
    {ccBillable, crBillable},
    {ccClass, crClass},
    {ccAmount, crAmount},
    {ccCategory, crCategory},
    {ccTags, crTags},
    {ccCheckNum, crCheckNum},
    {ccCurrency, crCurrency},
    {ccRate, crRate},
    {ccReference, crReference2},
    {ccUniqueTransID, crReference},
    {ccBalance, crBalance},
    {ccAddress, crAddress},
    {ccAddress2, crAddress2},
    {ccCleared, crCleared},
    {ccReimburse, crReimbursed},
    {ccInvestmentAction, crInvestmentAction},
    {ccSecurityID, crSecurityID},
    {ccSecurityName, crSecurityName},
    {ccTicker, crTicker},
    {ccPrice, crPrice},
    {ccQuantity, crQuantity},
    {ccCommission, crCommission},
    {ccFees, crFees},
    {ccDebitCredit, crDebitCredit},
    {ccBankID, crBankID},
    {ccInitiated, crInitiatedDate},
    {ccSettleDate, crSettleDate},
    {ccTradeDate, crTradeDate},
    {ccTransType, crIIFType},
    {ccSplits, crSplits},
};

// crCount for a caption without a row above.
constexpr TColumnRole RoleOfCaption(TColumnCaption c)
{
    // The first matching row wins. The loop is constexpr so that the static_asserts below can run
    // it at compile time.
    for (const TCaptionRole& r : kCaptionRoles)
        if (r.caption == c)
            return r.role;
    return crCount;
}

// Every caption that a context places shows a role, so that each column's
// position can be stored under its role.
constexpr bool EveryColumnHasARole()
{
    // The Row caption is in no context's list but ColumnsOf always adds it, so it is checked on
    // its own.
    if (RoleOfCaption(ccRow) == crCount)
        return false;
    for (const TContextInfo& info : kContexts)
        for (TColumnCaption c : info.columns)
            if (RoleOfCaption(c) == crCount)
                return false;
    return true;
}
// Adding a caption to a column list without a row in kCaptionRoles fails the build rather than
// giving a column with no role.
static_assert(EveryColumnHasARole(), "a caption of a column list has no row in kCaptionRoles");

// --------------------------------------------------------------- cells

enum class TCellKind : uint8_t {
    Row,        // the row number
    Selected,   // "True" or empty; a bool value
    Date,       // date format, also when 0
    OptDate,    // date format, empty when 0
    Amount,     // amount format
    OptAmount,  // amount format, empty (no value) when 0
    Price,      // price format
    Quantity,   // quantity format
    YesNo,      // "yes" / "no"
    // Read through the text getter; crSplits is formatted separately in CellText.
    Text,
};

using TNumberGet = double (*)(const T_t&);
using TNumberSet = void (*)(T_t&, double);
using TTextGet = QString (*)(const T_t&);
using TTextSet = void (*)(T_t&, const QString&);

// One role: how its cell reads and how an edit writes back. A role
// without a setter is read-only in the grid.
struct TRoleCell {
    TColumnRole role;
    TCellKind kind;
    TNumberGet number = nullptr;  // every kind but Text
    TTextGet text = nullptr;      // Text
    // A null setter makes the role read-only. The exception is crDate, which
    // SetColumnValueFromString writes itself through SetRawDate and SetDate.
    TNumberSet setNumber = nullptr;
    TTextSet setText = nullptr;
};

// Each macro makes a captureless lambda, which converts to the plain function pointers above, so
// kRoleCells can stay constexpr.
#define NUM(expr) [](const T_t& t) -> double { return expr; }
#define TXT(expr) [](const T_t& t) -> QString { return expr; }
#define SETN(stmt) [](T_t& t, double v) { stmt; }
#define SETT(stmt) [](T_t& t, const QString& s) { stmt; }

// Also holds roles that no caption shows (selected, due date, tax and others); RoleValueString
// reaches them by role. Some cells show one value and write others: payee shows MappedPayee, but
// an edit writes Payee, RawName and MappedPayee together.
constexpr TRoleCell kRoleCells[] = {
    {crRow, TCellKind::Row, NUM(t.Row())},
    {crSelected, TCellKind::Selected, NUM(t.Selected() ? 1 : 0)},
    {crDate, TCellKind::Date, NUM(t.Date())},
    {crInitiatedDate, TCellKind::OptDate, NUM(t.InitiatedDate())},
    {crSettleDate, TCellKind::OptDate, NUM(t.SettleDate())},
    {crTradeDate, TCellKind::OptDate, NUM(t.TradeDate())},
    {crDueDate, TCellKind::OptDate, NUM(t.DueDate()), nullptr, SETN(t.SetDueDate(v))},
    {crAmount, TCellKind::Amount, NUM(t.Amount()), nullptr, SETN(t.SetAmount(v))},
    {crMoneyOut, TCellKind::OptAmount, NUM(t.AmountOut()), nullptr, SETN(t.SetAmountOut(v))},
    {crMoneyIn, TCellKind::OptAmount, NUM(t.AmountIn()), nullptr, SETN(t.SetAmountIn(v))},
    {crInvTax, TCellKind::OptAmount, NUM(t.InvTax()), nullptr, SETN(t.SetInvTax(v))},
    {crCommission, TCellKind::Amount, NUM(t.Commission()), nullptr, SETN(t.SetCommission(v))},
    {crFees, TCellKind::Amount, NUM(t.Fees()), nullptr, SETN(t.SetFees(v))},
    {crBalance, TCellKind::Amount, NUM(t.Balance())},
    {crPrice, TCellKind::Price, NUM(t.Price()), nullptr, SETN(t.SetPrice(v))},
    {crRate, TCellKind::Price, NUM(t.Rate()), nullptr, SETN(t.SetRate(v))},
    {crQuantity, TCellKind::Quantity, NUM(t.Quantity()), nullptr, SETN(t.SetQuantity(v))},
    {crAdjustment, TCellKind::YesNo, NUM(t.IsAdjustment() ? 1 : 0)},
    {crBillable, TCellKind::YesNo, NUM(t.Billable() ? 1 : 0)},
    {crEntry, TCellKind::Text, nullptr, TXT(t.Entry()), nullptr, SETT(t.SetEntry(s))},
    {crAccountName, TCellKind::Text, nullptr, TXT(t.AccountName())},
    {crAccountNumber, TCellKind::Text, nullptr, TXT(t.AccountID())},
    {crAccountType, TCellKind::Text, nullptr, TXT(t.AccountRawType())},
    {crParentAccountName, TCellKind::Text, nullptr, TXT(t.ParentAccountName())},
    {crParentAccountID, TCellKind::Text, nullptr, TXT(t.ParentAccountID())},
    {crMemo, TCellKind::Text, nullptr, TXT(t.Memo()), nullptr, SETT(t.SetMemo(s))},
    {crDescription, TCellKind::Text, nullptr, TXT(t.Description())},
    {crNotes, TCellKind::Text, nullptr, TXT(t.Notes())},
    {crPayee, TCellKind::Text, nullptr, TXT(t.MappedPayee()), nullptr,
     SETT(t.SetPayee(s); t.SetRawName(s); t.SetMappedPayee(s))},
    {crSplitName, TCellKind::Text, nullptr, TXT(t.MappedSplitPayee()), nullptr,
     SETT(t.SetRawSplitName(s); t.SetSplitPayee(s); t.SetMappedSplitPayee(s))},
    {crNameType, TCellKind::Text, nullptr, TXT(t.NameType()), nullptr, SETT(t.SetNameType(s))},
    {crCheckNum, TCellKind::Text, nullptr, TXT(t.CheckNum()), nullptr,
     SETT(t.SetRawCheckNum(s))},
    {crReference, TCellKind::Text, nullptr, TXT(t.Reference()), nullptr,
     SETT(t.SetReference(s))},
    {crReference2, TCellKind::Text, nullptr, TXT(t.Reference2()), nullptr,
     SETT(t.SetReference2(s))},
    {crCurrency, TCellKind::Text, nullptr, TXT(t.Currency()), nullptr, SETT(t.SetCurrency(s))},
    {crBankID, TCellKind::Text, nullptr, TXT(t.BankID())},
    {crDebitCredit, TCellKind::Text, nullptr, TXT(t.TransType())},
    {crIIFType, TCellKind::Text, nullptr, TXT(t.IIFType()), nullptr, SETT(t.SetIIFType(s))},
    {crCategory, TCellKind::Text, nullptr, TXT(t.MappedCategory()), nullptr,
     SETT(t.SetMappedCategory(s); t.SetRawJustCategory(s))},
    {crTags, TCellKind::Text, nullptr, TXT(t.RawTag()), nullptr, SETT(t.SetRawTag(s))},
    {crClass, TCellKind::Text, nullptr, TXT(t.RawClass()), nullptr, SETT(t.SetRawClass(s))},
    {crParentClass, TCellKind::Text, nullptr, TXT(t.ParentClass())},
    {crAddress, TCellKind::Text, nullptr, TXT(t.Address()), nullptr, SETT(t.SetAddress(s))},
    {crAddress2, TCellKind::Text, nullptr, TXT(t.Address2()), nullptr, SETT(t.SetAddress2(s))},
    {crCleared, TCellKind::Text, nullptr, TXT(t.Cleared()), nullptr, SETT(t.SetCleared(s))},
    {crReimbursed, TCellKind::Text, nullptr, TXT(t.Reimbursed()), nullptr,
     SETT(t.SetReimbursed(s))},
    {crInvestmentAction, TCellKind::Text, nullptr, TXT(t.MappedInvestmentAction()), nullptr,
     SETT(t.SetInvestmentAction(s); t.SetMappedInvestmentAction(s))},
    {crSecurityID, TCellKind::Text, nullptr, TXT(t.SecurityID()), nullptr,
     SETT(t.SetSecurityID(s))},
    {crSecurityName, TCellKind::Text, nullptr, TXT(t.MappedSecurityName()), nullptr,
     SETT(t.SetSecurityName(s); t.SetMappedSecurityName(s))},
    {crTicker, TCellKind::Text, nullptr, TXT(t.Ticker()), nullptr, SETT(t.SetTicker(s))},
    {crInvItem, TCellKind::Text, nullptr, TXT(t.InvItem()), nullptr, SETT(t.SetInvItem(s))},
    {crTerms, TCellKind::Text, nullptr, TXT(t.InvTerms()), nullptr, SETT(t.SetInvTerms(s))},
    {crSplits, TCellKind::Text, nullptr, TXT(t.SplitsString())},
};

#undef NUM
#undef TXT
#undef SETN
#undef SETT

// Every role that a context places has its cell.
constexpr bool EveryColumnHasACell()
{
    // Linear search over kRoleCells by role.
    auto hasCell = [](TColumnRole role) {
        for (const TRoleCell& c : kRoleCells)
            if (c.role == role)
                return true;
        return false;
    };
    // Only roles that captions show are checked. Together with EveryColumnHasARole, every column
    // of every context has a cell.
    for (const TCaptionRole& r : kCaptionRoles)
        if (!hasCell(r.role))
            return false;
    return true;
}
// A role given to a caption without a row in kRoleCells fails the build instead of showing a blank
// column.
static_assert(EveryColumnHasACell(), "a role of kCaptionRoles has no row in kRoleCells");

// The pointer array is built at the first call, as a function-local static. If two rows had the
// same role, the later row would win.
const TRoleCell* RoleCell(TColumnRole role)
{
    // Indexed once by role.
    static const auto table = [] {
        // One slot more than crCount; slots of roles without a row stay null.
        std::array<const TRoleCell*, crCount + 1> a{};
        for (const TRoleCell& c : kRoleCells)
            a[c.role] = &c;
        return a;
    }();
    // crCount, which ColumnRole returns for an out-of-range column, and anything past it give
    // null.
    return role < crCount ? table[role] : nullptr;
}

// ------------------------------------------------------------- state

struct TFormats {
    // The view set is for the grid and the output set for the writers. The unprefixed set is the
    // one in force, copied from one of them by ApplyFormats.
    QString viewDate, viewAmount, viewPrice, viewQuantity;
    QString outputDate, outputAmount, outputPrice, outputQuantity;
    QString date, amount, price, quantity;
    // Typed dates are read in this format. It always comes from the output date format, whether
    // the view or the output set is in force.
    QString parseDate;
    // The separators of text output (SetOutputDecimals); the display uses
    // the process-wide ones.
    bool hasOutputSettings = false;
    // Filled only by SetOutputDecimals; until then OutputFormatSettings gives the process-wide
    // settings.
    rtl::FormatSettings outputSettings;
    // Also decides, through FormatSettingsInForce, whether cells use outputSettings.
    bool output = false;  // the output set is in force
};

// The working set holds copies, so a later Set...Format call changes nothing shown until this runs
// again.
void ApplyFormats(TFormats& f, bool output)
{
    f.output = output;
    f.date = output ? f.outputDate : f.viewDate;
    f.amount = output ? f.outputAmount : f.viewAmount;
    f.price = output ? f.outputPrice : f.viewPrice;
    f.quantity = output ? f.outputQuantity : f.viewQuantity;
    f.parseDate = TDateHelper::NormalizeDateFormat(f.outputDate);
    // The text of splits uses the grid's amount format.
    TParsedTransaction::SetSplitsAmountFormat(f.amount);
}

// Only the view date is normalized here. The view amount, price and quantity formats differ from
// the output ones by a leading comma in each section.
void DefaultFormats(TFormats& f)
{
    f.viewDate = TDateHelper::NormalizeDateFormat(QStringLiteral("MM\"/\"DD\"/\"YYYY"));
    f.viewAmount = QStringLiteral(",0.00;-,0.00");
    f.viewPrice = f.viewQuantity = QStringLiteral(",0.000000;-,0.000000");
    f.outputDate = QStringLiteral("MM\"/\"DD\"/\"YYYY");
    f.outputAmount = QStringLiteral("0.00;-0.00");
    f.outputPrice = f.outputQuantity = QStringLiteral("0.000000;-0.000000");
    f.hasOutputSettings = false;
    ApplyFormats(f, false);
}

// Made with the defaults at first use and shared by every static member of the view; ResetFormats
// puts the defaults back in place.
TFormats& Formats()
{
    static TFormats f = [] {
        TFormats d;
        DefaultFormats(d);
        return d;
    }();
    return f;
}

// gHeader and gColumnRoles are replaced together by Header(): the captions and roles of the same
// columns in the same order. Before the first call there are no columns.
QStringList gHeader;
std::vector<TColumnRole> gColumnRoles;
// A cache that RightColumns fills only when it is empty.
QStringList gRightColumns;
QStringList gDateAmountColumns;

// -1, 0 or 1 by the sign of v; used so a difference of doubles becomes a comparison result.
int Sign(double v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The separators come from FormatSettingsInForce. They are the output ones only while the output
// set is in force and SetOutputDecimals has run.
QString CellText(const T_t& t, const TRoleCell& c)
{
    const TFormats& f = Formats();
    const rtl::FormatSettings& fs = TParsedTransactionView::FormatSettingsInForce();
    switch (c.kind) {
    case TCellKind::Row:
        return QString::number(t.Row());
    case TCellKind::Selected:
        return t.Selected() ? QStringLiteral("True") : QString();
    case TCellKind::Date:
        // A Date cell formats 0 too, unlike OptDate, which leaves it empty.
        return rtl::FormatDateTime(f.date, c.number(t), fs);
    case TCellKind::OptDate: {
        const double d = c.number(t);
        return d == 0 ? QString() : rtl::FormatDateTime(f.date, d, fs);
    }
    case TCellKind::Amount:
        return rtl::FormatFloat(f.amount, c.number(t), fs);
    case TCellKind::OptAmount: {
        const double v = c.number(t);
        return v == 0 ? QString() : rtl::FormatFloat(f.amount, v, fs);
    }
    case TCellKind::Price:
        return rtl::FormatFloat(f.price, c.number(t), fs);
    case TCellKind::Quantity:
        return rtl::FormatFloat(f.quantity, c.number(t), fs);
    case TCellKind::YesNo:
        return c.number(t) != 0 ? QStringLiteral("yes") : QStringLiteral("no");
    case TCellKind::Text:
        // The splits' amounts follow the separators in force, as the
        // amount cells do (an output kind's decimal separator).
        if (c.role == crSplits)
            return t.SplitsString(fs);
        return c.text(t);
    }
    return {};
}

// Column index to role (through gColumnRoles) to cell. Null for a column outside the current
// header.
const TRoleCell* ColumnCell(int N)
{
    return RoleCell(TParsedTransactionView::ColumnRole(N));
}

}  // namespace

// ------------------------------------------------------------- columns

TViewColumns TParsedTransactionView::ColumnsOf(TConvertToContext context)
{
    // Captions and roles are built in parallel, Row first. For toMT940 that gives 12 columns: Row
    // at 0, Date at 1 and Splits at 11.
    TViewColumns cols;
    auto add = [&cols](TColumnCaption c) {
        cols.captions.append(TransactionColumnCaption(c));
        cols.roles.push_back(RoleOfCaption(c));
    };
    add(ccRow);
    for (TColumnCaption c : ContextInfo(context).columns)
        add(c);
    return cols;
}

// The first column with the role, or -1 when the columns lack it.
int TViewColumns::IndexOf(TColumnRole role) const
{
    for (size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == role)
            return static_cast<int>(i);
    return -1;
}

const QStringList& TParsedTransactionView::Header()
{
    // Only the roles this context places get an index here; the indexes of other roles keep what
    // they held, and ClearHeader resets them.
    TViewColumns cols = ColumnsOf(CurrentConvertToContext);
    for (size_t i = 0; i < cols.roles.size(); ++i)
        if (cols.roles[i] < crCount)  // always: see EveryColumnHasARole
            TransactionColumnIndexes[cols.roles[i]] = static_cast<uint8_t>(i);
    gHeader = std::move(cols.captions);
    gColumnRoles = std::move(cols.roles);
    // Name2 and Memo2 get indexes past the captions, counted from the caption count with a
    // pre-increment. With 12 captions and both payee and memo present, Name2 gets 13 and Memo2
    // gets 14.
    int n = static_cast<int>(gHeader.size());
    if (TransactionColumnIndexes[crPayee] != NoColumn)
        TransactionColumnIndexes[crName2] = static_cast<uint8_t>(++n);
    if (TransactionColumnIndexes[crMemo] != NoColumn)
        TransactionColumnIndexes[crMemo2] = static_cast<uint8_t>(++n);
    return gHeader;
}

void TParsedTransactionView::ClearHeader()
{
    // Resets the index of every role that any context places, plus the two extra roles set by
    // Header.
    for (const TContextInfo& info : kContexts)
        for (TColumnCaption c : info.columns)
            if (RoleOfCaption(c) < crCount)  // always: see EveryColumnHasARole
                TransactionColumnIndexes[RoleOfCaption(c)] = NoColumn;
    TransactionColumnIndexes[crName2] = NoColumn;
    TransactionColumnIndexes[crMemo2] = NoColumn;
}

int TParsedTransactionView::ColumnCount()
{
    return static_cast<int>(gHeader.size());
}

// crCount for a column outside the header; RoleCell turns it into null, so cell calls give empty
// values.
TColumnRole TParsedTransactionView::ColumnRole(int N)
{
    if (N < 0 || N >= static_cast<int>(gColumnRoles.size()))
        return crCount;
    return gColumnRoles[N];
}

// --------------------------------------------------------------- cells

QString TParsedTransactionView::ColumnValueString(const TParsedTransaction* T, int N)
{
    const TRoleCell* c = ColumnCell(N);
    return T && c ? CellText(*T, *c) : QString();
}

QString TParsedTransactionView::RoleValueString(const TParsedTransaction* T, TColumnRole role)
{
    // By role rather than column, so roles that the current header does not place can still be
    // read.
    const TRoleCell* c = RoleCell(role);
    return T && c ? CellText(*T, *c) : QString();
}

// Selected gives a bool and a zero OptAmount gives a null QVariant; every other cell gives its
// text. A missing transaction or column gives an empty string.
QVariant TParsedTransactionView::ColumnValue(const TParsedTransaction* T, int N)
{
    const TRoleCell* c = ColumnCell(N);
    if (!T || !c)
        return QString();
    if (c->kind == TCellKind::Selected)
        return T->Selected();
    if (c->kind == TCellKind::OptAmount && c->number(*T) == 0)
        return QVariant();
    return CellText(*T, *c);
}

// Selected and the main date are always editable; any other cell needs a setter, so Row and YesNo
// cells never are.
bool TParsedTransactionView::ColumnEditable(int N)
{
    const TRoleCell* c = ColumnCell(N);
    return c && (c->kind == TCellKind::Selected || c->role == crDate || c->setNumber || c->setText);
}

// For callers that do not want the refusal message.
void TParsedTransactionView::SetColumnValueFromString(TParsedTransaction* T, int N,
                                                      const QString& sValue)
{
    QString message;
    SetColumnValueFromString(T, N, sValue, message);
}

// Returns false only when the typed text does not read; ignored edits of read-only cells return
// true with an empty message.
bool TParsedTransactionView::SetColumnValueFromString(TParsedTransaction* T, int N, const QString& sValue,
                                                      QString& message)
{
    message.clear();
    const TRoleCell* c = ColumnCell(N);
    if (!T || !c)
        return true;
    // What the user typed did not read: the cell keeps its value, and the
    // message names both.
    auto refuse = [&](const QString& what) {
        const QString kept = CellText(*T, *c);
        const QString caption = N < gHeader.size() ? gHeader.at(N) : QString();
        message = QStringLiteral("Row %1: \"%2\" does not read as %3, so %4 %5.")
                      .arg(QString::number(T->Row()), sValue, what, caption,
                           kept.isEmpty() ? QStringLiteral("stays empty") : QStringLiteral("stays ") + kept);
        return false;
    };
    switch (c->kind) {
    case TCellKind::Selected:
        // Compared in upper case, so "true" and "True" select; any other text clears the
        // selection.
        T->SetSelected(sValue.toUpper() == QStringLiteral("TRUE"));
        return true;
    case TCellKind::Date:
    case TCellKind::OptDate: {
        TDate d = 0;
        // Option dates without a setter (initiated, settle, trade) ignore the edit without a
        // message.
        if (c->role != crDate && !c->setNumber)
            return true;
        // Read in the normalized output date format, also while the view set is in force.
        if (!TDateHelper::ConvertDate(sValue, d, Formats().parseDate, 0))
            return refuse(QStringLiteral("a date"));
        if (c->role == crDate) {
            T->SetRawDate(sValue);
            T->SetDate(d);
            T->DropReadNotes(TIssueCell::Date);  // the cell now holds a date of its own
        } else {
            // Of the option dates, only the due date has a setter.
            c->setNumber(*T, d);
        }
        return true;
    }
    case TCellKind::Amount:
    case TCellKind::OptAmount:
    case TCellKind::Price:
    case TCellKind::Quantity: {
        // Balance has no setter, so an edit of it is dropped.
        if (!c->setNumber)
            return true;
        double v = 0;
        // An emptied cell is 0; a text that is no amount keeps the value:
        // a typing slip must not become a zero amount.
        if (!sValue.trimmed().isEmpty() && !TAmountHelper::TryConvertAmount(sValue, v, false))
            return refuse(QStringLiteral("an amount"));
        c->setNumber(*T, v);
        // The amount is the user's now: what the row's amount cells held is
        // no longer what the line writes.
        if (c->role == crAmount || c->role == crMoneyOut || c->role == crMoneyIn) {
            T->DropReadNotes(TIssueCell::Amount);
        }
        return true;
    }
    case TCellKind::Text:
        if (c->setText)
            c->setText(*T, sValue);
        return true;
    case TCellKind::Row:
    // No setter exists for these kinds; the edit is dropped.
    case TCellKind::YesNo:
        return true;
    }
    return true;
}

// ------------------------------------------------------------- formats

void TParsedTransactionView::SetViewDateFormat(const QString& s)
{
    // Only the view date is normalized on the way in; the output date is kept as given.
    Formats().viewDate = TDateHelper::NormalizeDateFormat(s);
}

const QString& TParsedTransactionView::ViewDateFormat()
{
    return Formats().viewDate;
}

void TParsedTransactionView::SetViewAmountFormat(const QString& s)
{
    Formats().viewAmount = s;
}

void TParsedTransactionView::SetViewPriceFormat(const QString& s)
{
    Formats().viewPrice = s;
}

void TParsedTransactionView::SetViewQuantityFormat(const QString& s)
{
    Formats().viewQuantity = s;
}

void TParsedTransactionView::SetOutputDateFormat(const QString& s)
{
    Formats().outputDate = s;
}

void TParsedTransactionView::SetOutputAmountFormat(const QString& s)
{
    Formats().outputAmount = s;
}

void TParsedTransactionView::SetOutputPriceFormat(const QString& s)
{
    Formats().outputPrice = s;
}

void TParsedTransactionView::SetOutputQuantityFormat(const QString& s)
{
    Formats().outputQuantity = s;
}

// Also sets the amount format used in the splits text, through ApplyFormats.
void TParsedTransactionView::SetFormats(bool output)
{
    ApplyFormats(Formats(), output);
}

const QString& TParsedTransactionView::AmountFormat()
{
    return Formats().amount;
}

// Starts from the process-wide settings and overrides the decimal and list separators. It rebuilds
// the output and view amount and price formats, but not the quantity formats. The working set
// changes only at the next SetFormats.
void TParsedTransactionView::SetOutputDecimals(const QString& DecimalsSeparator, const QString& ListSeparator,
                                               int DecimalsAmount, int DecimalsPrice)
{
    TFormats& f = Formats();
    f.outputSettings = rtl::Settings();
    f.outputSettings.DecimalSeparator = DecimalsSeparator.isEmpty() ? QChar(u'.') : DecimalsSeparator.at(0);
    // The word "tab" selects a tab character; otherwise the first character is used, or a comma
    // when the text is empty.
    if (ListSeparator == QLatin1String("tab"))
        f.outputSettings.ListSeparator = u'\t';
    else
        f.outputSettings.ListSeparator = ListSeparator.isEmpty() ? QChar(u',') : ListSeparator.at(0);
    // A thousands separator equal to the decimal one would make amounts
    // unreadable.
    if (f.outputSettings.ThousandSeparator == f.outputSettings.DecimalSeparator)
        f.outputSettings.ThousandSeparator = f.outputSettings.DecimalSeparator == u',' ? u'.' : u',';
    f.hasOutputSettings = true;
    // Decimals are clamped to 0..18: 25 gives 18 and -1 gives 0.
    const auto decimals = [](int d) { return uint8_t(std::clamp(d, 0, 18)); };
    f.outputAmount = TAmountHelper::PrepareAmountFormat(decimals(DecimalsAmount), false);
    f.outputPrice = TAmountHelper::PrepareAmountFormat(decimals(DecimalsPrice), false);
    f.viewAmount = TAmountHelper::PrepareAmountFormat(decimals(DecimalsAmount), true);
    f.viewPrice = TAmountHelper::PrepareAmountFormat(decimals(DecimalsPrice), true);
}

// The output separators apply only while the output set is in force; otherwise the process-wide
// ones apply.
const rtl::FormatSettings& TParsedTransactionView::FormatSettingsInForce()
{
    const TFormats& f = Formats();
    return f.output ? OutputFormatSettings() : rtl::Settings();
}

const rtl::FormatSettings& TParsedTransactionView::OutputFormatSettings()
{
    const TFormats& f = Formats();
    return f.hasOutputSettings ? f.outputSettings : rtl::Settings();
}

const QString& TParsedTransactionView::OutputDateFormat()
{
    return Formats().outputDate;
}

const QString& TParsedTransactionView::OutputAmountFormat()
{
    return Formats().outputAmount;
}

void TParsedTransactionView::ResetFormats()
{
    DefaultFormats(Formats());
}

// Built once, from the captions as TransactionColumnCaption gives them at that time.
const QStringList& TParsedTransactionView::RightColumns()
{
    if (gRightColumns.isEmpty()) {
        for (TColumnCaption c : {ccRow, ccDebit, ccCredit, ccAmount, ccPrice, ccInvTax, ccRate,
                                 ccQuantity, ccCommission, ccFees, ccWithdrawal, ccDeposit,
                                 ccBalance})
            gRightColumns.append(TransactionColumnCaption(c));
    }
    return gRightColumns;
}

// Empties the cache so that RightColumns rebuilds the captions, then keeps a copy of them in
// gDateAmountColumns.
const QStringList& TParsedTransactionView::DateAmountColumns()
{
    gRightColumns.clear();
    gDateAmountColumns = RightColumns();
    return gDateAmountColumns;
}

// Empty for a context that kContexts does not list.
QString ContextFileExtension(TConvertToContext context)
{
    return QString::fromLatin1(ContextInfo(context).extension);
}

// ------------------------------------------------------------- sorting

void ToggleSortColumn(int Column)
{
    // A click on the current sort column flips the direction, and a click on another column sorts
    // it ascending. Example: two clicks on column 3 sort it ascending, then descending.
    if (Column == TParsedTransactionView::SortColumn) {
        TParsedTransactionView::SortDescending = !TParsedTransactionView::SortDescending;
    } else {
        TParsedTransactionView::SortDescending = false;
        TParsedTransactionView::SortColumn = Column;
    }
}

// Returns negative, zero or positive, like a three-way comparison. A null transaction sorts after
// any other when ascending and first when descending, since the result is negated at the end.
int CompareTransactions(const TParsedTransaction* A, const TParsedTransaction* B)
{
    if (!A || !B)
        return !A && !B ? 0 : (!A ? 1 : -1);
    int result = 0;
    const TRoleCell* c = ColumnCell(TParsedTransactionView::SortColumn);
    if (c) {
        switch (c->kind) {
        case TCellKind::Row:
            break;  // the tie rule below orders by row
        case TCellKind::Selected:
            break;  // not a sort key
        case TCellKind::Date:
            // For equal dates in an account with a backward date order, the higher row comes
            // first: rows 4 and 9 on one date sort 9 before 4.
            result = Sign(c->number(*A) - c->number(*B));
            if (result == 0 && A->Account() && A->Account()->BackwardDateOrder())
                result = Sign(B->Row() - A->Row());
            break;
        case TCellKind::YesNo:
            // Yes sorts after no, as 1 - 0 is positive.
            result = static_cast<int>(c->number(*A)) - static_cast<int>(c->number(*B));
            break;
        case TCellKind::OptDate:
        case TCellKind::Amount:
        case TCellKind::OptAmount:
        case TCellKind::Price:
        case TCellKind::Quantity:
            result = Sign(c->number(*A) - c->number(*B));
            break;
        case TCellKind::Text:
            // Case-sensitive, so "Z" sorts before "a".
            result = c->text(*A).compare(c->text(*B), Qt::CaseSensitive);
            break;
        }
    }
    // Equal keys, and columns that are no sort key, fall back to the row number, so rows that
    // differ never compare equal.
    if (result == 0)
        result = Sign(static_cast<double>(A->Row()) - B->Row());
    // The tie rule is negated too, so a descending sort also lists equal keys by row from high to
    // low.
    return TParsedTransactionView::SortDescending ? -result : result;
}

// Wraps CompareTransactions, which reads the sort column and direction at each call, not when the
// comparer is made.
TParsedTransactionComparer TransactionViewComparer()
{
    return [](const TParsedTransaction* A, const TParsedTransaction* B) {
        return CompareTransactions(A, B);
    };
}
