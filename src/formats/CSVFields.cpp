// The vocabulary of a mapping: see CSVFields.h.
#include "formats/CSVFields.h"

#include "formats/CSVRowReader.h"

#include <cstddef>
#include <iterator>

namespace {

// In profile file order. The grid lookup leaves out the description,
// notes, terms, due date and ticker columns; the row reader does not read
// the security id, description, notes, parent account (name, number,
// type), item, tax, terms and due date columns.
constexpr TCSVFieldInfo kFields[] = {
    {&TCSVConfig::DateField, u"DATE", TProfileKeyPlace::BeforeSplits, true, crDate, true, &TCSVRowColumns::Date},
    {&TCSVConfig::MemoField, u"MEMO", TProfileKeyPlace::BeforeSplits, true, crMemo, true, &TCSVRowColumns::Memo},
    {&TCSVConfig::Memo2Field, u"MEMO2", TProfileKeyPlace::BeforeSplits, true, crMemo2, true, &TCSVRowColumns::Memo2},
    {&TCSVConfig::NameField, u"NAME", TProfileKeyPlace::BeforeSplits, true, crPayee, true, &TCSVRowColumns::Name},
    {&TCSVConfig::SplitNameField, u"SPLITNAME", TProfileKeyPlace::BeforeSplits, true, crSplitName, true, &TCSVRowColumns::SplitName},
    {&TCSVConfig::Name2Field, u"NAME2", TProfileKeyPlace::BeforeSplits, true, crName2, true, &TCSVRowColumns::Name2},
    {&TCSVConfig::CheckField, u"CHECK", TProfileKeyPlace::BeforeSplits, true, crCheckNum, true, &TCSVRowColumns::Check},
    {&TCSVConfig::AmountField, u"AMOUNT", TProfileKeyPlace::BeforeSplits, true, crAmount, true, nullptr},
    {&TCSVConfig::AmountInField, u"IN", TProfileKeyPlace::BeforeSplits, true, crMoneyIn, true, nullptr},
    {&TCSVConfig::AmountOutField, u"OUT", TProfileKeyPlace::BeforeSplits, true, crMoneyOut, true, nullptr},
    {&TCSVConfig::ReferenceField, u"REFERENCE", TProfileKeyPlace::BeforeSplits, true, crReference, true, &TCSVRowColumns::Reference},
    {&TCSVConfig::Reference2Field, u"REFERENCE2", TProfileKeyPlace::BeforeSplits, true, crReference2, true, &TCSVRowColumns::Reference2},
    {&TCSVConfig::AccountField, u"ACCOUNT", TProfileKeyPlace::BeforeSplits, true, crAccountName, true, &TCSVRowColumns::Account},
    {&TCSVConfig::AccountIDField, u"ACCOUNTID", TProfileKeyPlace::BeforeSplits, true, crAccountNumber, true, &TCSVRowColumns::AccountID},
    {&TCSVConfig::AccountTypeField, u"ACCOUNTTYPE", TProfileKeyPlace::BeforeSplits, true, crAccountType, true, &TCSVRowColumns::AccountType},
    {&TCSVConfig::AddressField, u"ADDRESS", TProfileKeyPlace::BeforeSplits, true, crAddress, true, &TCSVRowColumns::Address},
    {&TCSVConfig::CategoryField, u"CATEGORY", TProfileKeyPlace::BeforeSplits, true, crCategory, true, &TCSVRowColumns::Category},
    {&TCSVConfig::TagField, u"TAGS", TProfileKeyPlace::BeforeSplits, true, crTags, true, &TCSVRowColumns::Tag},
    {&TCSVConfig::ClassField, u"CLASS", TProfileKeyPlace::BeforeSplits, true, crClass, true, &TCSVRowColumns::Class},
    {&TCSVConfig::IIFTypeField, u"IIFTYPE", TProfileKeyPlace::BeforeSplits, true, crIIFType, true, &TCSVRowColumns::IIFType},
    {&TCSVConfig::ClearedField, u"CLEAR", TProfileKeyPlace::BeforeSplits, true, crCleared, true, &TCSVRowColumns::Cleared},
    {&TCSVConfig::ReimbursedField, u"REIMBURSE", TProfileKeyPlace::BeforeSplits, true, crReimbursed, true, &TCSVRowColumns::Reimbursed},
    {&TCSVConfig::InvestmentActionField, u"INVESTMENTACTION", TProfileKeyPlace::BeforeSplits, true, crInvestmentAction, true, &TCSVRowColumns::InvestmentAction},
    {&TCSVConfig::SecurityNameField, u"SECURITYNAME", TProfileKeyPlace::BeforeSplits, true, crSecurityName, true, &TCSVRowColumns::SecurityName},
    {&TCSVConfig::SecurityIdField, u"SECURITYID", TProfileKeyPlace::BeforeSplits, true, crSecurityID, true, nullptr},
    {&TCSVConfig::PriceField, u"PRICE", TProfileKeyPlace::BeforeSplits, true, crPrice, true, &TCSVRowColumns::Price},
    {&TCSVConfig::QuantityField, u"QUANTITY", TProfileKeyPlace::BeforeSplits, true, crQuantity, true, &TCSVRowColumns::Quantity},
    {&TCSVConfig::CommissionField, u"COMMISSION", TProfileKeyPlace::BeforeSplits, true, crCommission, true, &TCSVRowColumns::Commission},
    {&TCSVConfig::AmountTransferredField, u"AMOUNTTRANSFERRED", TProfileKeyPlace::BeforeSplits, true, crAmountTransferred, true, &TCSVRowColumns::AmountTransferred},
    {&TCSVConfig::CurrencyField, u"CURRENCY", TProfileKeyPlace::BeforeSplits, true, crCurrency, true, &TCSVRowColumns::Currency},
    {&TCSVConfig::BankIDField, u"BANKID", TProfileKeyPlace::BeforeSplits, true, crBankID, true, &TCSVRowColumns::BankID},
    {&TCSVConfig::ColumnTypeField, u"COLUMNTYPE", TProfileKeyPlace::BeforeSplits, true, crDebitCredit, true, &TCSVRowColumns::ColumnType},
    {&TCSVConfig::BalanceField, u"BALANCE", TProfileKeyPlace::AfterSplits, true, crBalance, true, &TCSVRowColumns::Balance},
    {&TCSVConfig::OutputAccountQIFType, u"OUTPUTACCOUNTQIFTYPE", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputAccountIIFType, u"OUTPUTACCOUNTIIFTYPE", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputAccountOFXType, u"OUTPUTACCOUNTOFXTYPE", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputAccountName, u"OUTPUTACCOUNTNAME", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputAccountID, u"OUTPUTACCOUNTID", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputBankID, u"OUTPUTBANKID", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::ChangeAmountSign, u"CHANGEAMOUNTSIGN", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::Multiaccount, u"MULTIACCOUNT", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputBranchID, u"OUTPUTBRANCHID", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::OutputCurrency, u"OUTPUTCURRENCY", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::NameTypeField, u"NAMETYPE", TProfileKeyPlace::AfterLayout, true, crNameType, true, &TCSVRowColumns::NameType},
    {&TCSVConfig::EntryField, u"ENTRY", TProfileKeyPlace::AfterLayout, true, crEntry, true, &TCSVRowColumns::Entry},
    {&TCSVConfig::BillableField, u"BILLABLE", TProfileKeyPlace::AfterLayout, true, crBillable, true, &TCSVRowColumns::Billable},
    {&TCSVConfig::DescriptionField, u"DESCRIPTION", TProfileKeyPlace::AfterLayout, true, crDescription, false, nullptr},
    {&TCSVConfig::NotesField, u"NOTES", TProfileKeyPlace::AfterLayout, true, crNotes, false, nullptr},
    {&TCSVConfig::AdjustmentField, u"ADJUSTMENT", TProfileKeyPlace::AfterLayout, true, crAdjustment, true, &TCSVRowColumns::Adjustment},
    {&TCSVConfig::ParentAccountNameField, u"PARENTACCOUNTNAME", TProfileKeyPlace::AfterLayout, true, crParentAccountName, true, nullptr},
    {&TCSVConfig::ParentAccountIDField, u"PARENTACCOUNTID", TProfileKeyPlace::AfterLayout, true, crParentAccountID, true, nullptr},
    {&TCSVConfig::ParentAccountTypeField, u"PARENTACCOUNTTYPE", TProfileKeyPlace::AfterLayout, true, crCount, false, nullptr},
    {&TCSVConfig::ParentClassField, u"PARENTCLASS", TProfileKeyPlace::AfterLayout, true, crParentClass, true, &TCSVRowColumns::ParentClass},
    {&TCSVConfig::InvItemFIeld, u"INVITEM", TProfileKeyPlace::AfterLayout, true, crInvItem, true, nullptr},
    {&TCSVConfig::InvTaxField, u"INVTAX", TProfileKeyPlace::AfterLayout, true, crInvTax, true, nullptr},
    {&TCSVConfig::InvTermsFIeld, u"INVTERMS", TProfileKeyPlace::AfterLayout, true, crTerms, false, nullptr},
    {&TCSVConfig::InvTaxAccountName, u"INVTAXACCOUNTNAME", TProfileKeyPlace::AfterLayout, false, crCount, false, nullptr},
    {&TCSVConfig::DueDateFIeld, u"DUEDATE", TProfileKeyPlace::AfterLayout, true, crDueDate, false, nullptr},
    {&TCSVConfig::TickerField, u"TICKER", TProfileKeyPlace::AfterLayout, true, crTicker, false, &TCSVRowColumns::Ticker},
};

// The grid lookup indexes the column indexes by role: a field it reaches
// has one.
constexpr bool GridFieldsHaveRoles()
{
    // Each entry of kFields is checked: only one with GridLookup set and a Role at or past crCount
    // fails. Entries with GridLookup false pass whatever their Role, so the output settings
    // (crCount) and ParentAccountTypeField (a column with crCount) are accepted. So are the
    // description, notes, terms, due date and ticker rows, which have roles but are not reached by
    // the lookup.
    for (const TCSVFieldInfo& f : kFields)
        if (f.GridLookup && f.Role >= crCount)
            return false;
    // Reached only when no entry failed; the function is constexpr and used in a static_assert, so
    // the table is judged once at compile time.
    return true;
}
// A row added with GridLookup true and Role crCount stops the build here, rather than leaving a
// field the grid lookup would index by a role that has no column.
static_assert(GridFieldsHaveRoles(), "a field of the grid lookup has no role");

// A role names one field: the grid lookup takes the first field of a role,
// so a second one would never be reached from its mapping row.
constexpr bool NoRoleTwice()
{
    // Each unordered pair is compared once, j starting past i. A pair is reported only when the
    // first Role is below crCount and both match, so the many settings that share crCount never
    // clash. The OutputAccountQIFType and OutputAccountIIFType rows, for example, are both crCount
    // and pass. The test ignores GridLookup: DescriptionField's crDescription, though not reached
    // by the lookup, still may not appear on a second row.
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        for (std::size_t j = i + 1; j < std::size(kFields); ++j)
            if (kFields[i].Role < crCount && kFields[i].Role == kFields[j].Role)
                return false;
    // True means every role below crCount names at most one entry in the whole table, which is the
    // rule that TCSVFieldInfo::Role states.
    return true;
}
// Checked at compile time; giving a new row a role already taken, even by a field outside the grid
// lookup, stops the build.
static_assert(NoRoleTwice(), "two fields have the same grid role");

}  // namespace

// The span views the static constexpr array itself, so it stays valid for the whole program and
// every call yields the same entries in declaration order, which is profile file order. Callers
// pick the rows they need by Column, Place, Role, GridLookup or a non-null RowColumn.
std::span<const TCSVFieldInfo> CSVFields() { return {std::begin(kFields), std::end(kFields)}; }
