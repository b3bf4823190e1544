// The vocabulary of a mapping: see CSVFields.h.
#include "formats/CSVFields.h"

#include "formats/CSVRowReader.h"

#include <iterator>

namespace {

// In profile file order. The grid lookup leaves out the description,
// notes, terms, due date and ticker columns; the row reader does not read
// the security id, description, notes, parent account (name, number,
// type), item, tax, terms and due date columns.
const TCSVFieldInfo kFields[] = {
    {&TCSVConfig::DateField, u"DATE", TProfileKeyPlace::BeforeSplits, true, crDate, ccDate, true, &TCSVRowColumns::Date},
    {&TCSVConfig::MemoField, u"MEMO", TProfileKeyPlace::BeforeSplits, true, crMemo, ccMemo, true, &TCSVRowColumns::Memo},
    {&TCSVConfig::Memo2Field, u"MEMO2", TProfileKeyPlace::BeforeSplits, true, crMemo2, ccCount, true, &TCSVRowColumns::Memo2},
    {&TCSVConfig::NameField, u"NAME", TProfileKeyPlace::BeforeSplits, true, crPayee, ccPayee, true, &TCSVRowColumns::Name},
    {&TCSVConfig::SplitNameField, u"SPLITNAME", TProfileKeyPlace::BeforeSplits, true, crSplitName, ccSplitName, true, &TCSVRowColumns::SplitName},
    {&TCSVConfig::Name2Field, u"NAME2", TProfileKeyPlace::BeforeSplits, true, crName2, ccCount, true, &TCSVRowColumns::Name2},
    {&TCSVConfig::CheckField, u"CHECK", TProfileKeyPlace::BeforeSplits, true, crCheckNum, ccCheckNum, true, &TCSVRowColumns::Check},
    {&TCSVConfig::AmountField, u"AMOUNT", TProfileKeyPlace::BeforeSplits, true, crAmount, ccAmount, true, nullptr},
    {&TCSVConfig::AmountInField, u"IN", TProfileKeyPlace::BeforeSplits, true, crMoneyIn, ccCredit, true, nullptr},
    {&TCSVConfig::AmountOutField, u"OUT", TProfileKeyPlace::BeforeSplits, true, crMoneyOut, ccDebit, true, nullptr},
    {&TCSVConfig::ReferenceField, u"REFERENCE", TProfileKeyPlace::BeforeSplits, true, crReference, ccUniqueTransID, true, &TCSVRowColumns::Reference},
    {&TCSVConfig::Reference2Field, u"REFERENCE2", TProfileKeyPlace::BeforeSplits, true, crReference2, ccReference, true, &TCSVRowColumns::Reference2},
    {&TCSVConfig::AccountField, u"ACCOUNT", TProfileKeyPlace::BeforeSplits, true, crAccountName, ccAccountName, true, &TCSVRowColumns::Account},
    {&TCSVConfig::AccountIDField, u"ACCOUNTID", TProfileKeyPlace::BeforeSplits, true, crAccountNumber, ccAccountNumber, true, &TCSVRowColumns::AccountID},
    {&TCSVConfig::AccountTypeField, u"ACCOUNTTYPE", TProfileKeyPlace::BeforeSplits, true, crAccountType, ccAccountType, true, &TCSVRowColumns::AccountType},
    {&TCSVConfig::AddressField, u"ADDRESS", TProfileKeyPlace::BeforeSplits, true, crAddress, ccAddress, true, &TCSVRowColumns::Address},
    {&TCSVConfig::CategoryField, u"CATEGORY", TProfileKeyPlace::BeforeSplits, true, crCategory, ccCategory, true, &TCSVRowColumns::Category},
    {&TCSVConfig::TagField, u"TAGS", TProfileKeyPlace::BeforeSplits, true, crTags, ccTags, true, &TCSVRowColumns::Tag},
    {&TCSVConfig::ClassField, u"CLASS", TProfileKeyPlace::BeforeSplits, true, crClass, ccClass, true, &TCSVRowColumns::Class},
    {&TCSVConfig::IIFTypeField, u"IIFTYPE", TProfileKeyPlace::BeforeSplits, true, crIIFType, ccTransType, true, &TCSVRowColumns::IIFType},
    {&TCSVConfig::ClearedField, u"CLEAR", TProfileKeyPlace::BeforeSplits, true, crCleared, ccCleared, true, &TCSVRowColumns::Cleared},
    {&TCSVConfig::ReimbursedField, u"REIMBURSE", TProfileKeyPlace::BeforeSplits, true, crReimbursed, ccReimburse, true, &TCSVRowColumns::Reimbursed},
    {&TCSVConfig::InvestmentActionField, u"INVESTMENTACTION", TProfileKeyPlace::BeforeSplits, true, crInvestmentAction, ccInvestmentAction, true, &TCSVRowColumns::InvestmentAction},
    {&TCSVConfig::SecurityNameField, u"SECURITYNAME", TProfileKeyPlace::BeforeSplits, true, crSecurityName, ccSecurityName, true, &TCSVRowColumns::SecurityName},
    {&TCSVConfig::SecurityIdField, u"SECURITYID", TProfileKeyPlace::BeforeSplits, true, crSecurityID, ccSecurityID, true, nullptr},
    {&TCSVConfig::PriceField, u"PRICE", TProfileKeyPlace::BeforeSplits, true, crPrice, ccPrice, true, &TCSVRowColumns::Price},
    {&TCSVConfig::QuantityField, u"QUANTITY", TProfileKeyPlace::BeforeSplits, true, crQuantity, ccQuantity, true, &TCSVRowColumns::Quantity},
    {&TCSVConfig::CommissionField, u"COMMISSION", TProfileKeyPlace::BeforeSplits, true, crCommission, ccCommission, true, &TCSVRowColumns::Commission},
    {&TCSVConfig::AmountTransferredField, u"AMOUNTTRANSFERRED", TProfileKeyPlace::BeforeSplits, true, crAmountTransferred, ccTransferred, true, &TCSVRowColumns::AmountTransferred},
    {&TCSVConfig::CurrencyField, u"CURRENCY", TProfileKeyPlace::BeforeSplits, true, crCurrency, ccCurrency, true, &TCSVRowColumns::Currency},
    {&TCSVConfig::BankIDField, u"BANKID", TProfileKeyPlace::BeforeSplits, true, crBankID, ccBankID, true, &TCSVRowColumns::BankID},
    {&TCSVConfig::ColumnTypeField, u"COLUMNTYPE", TProfileKeyPlace::BeforeSplits, true, crDebitCredit, ccDebitCredit, true, &TCSVRowColumns::ColumnType},
    {&TCSVConfig::BalanceField, u"BALANCE", TProfileKeyPlace::AfterSplits, true, crBalance, ccBalance, true, &TCSVRowColumns::Balance},
    {&TCSVConfig::OutputAccountQIFType, u"OUTPUTACCOUNTQIFTYPE", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputAccountIIFType, u"OUTPUTACCOUNTIIFTYPE", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputAccountOFXType, u"OUTPUTACCOUNTOFXTYPE", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputAccountName, u"OUTPUTACCOUNTNAME", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputAccountID, u"OUTPUTACCOUNTID", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputBankID, u"OUTPUTBANKID", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::ChangeAmountSign, u"CHANGEAMOUNTSIGN", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::Multiaccount, u"MULTIACCOUNT", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputBranchID, u"OUTPUTBRANCHID", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::OutputCurrency, u"OUTPUTCURRENCY", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::NameTypeField, u"NAMETYPE", TProfileKeyPlace::AfterLayout, true, crNameType, ccNameType, true, &TCSVRowColumns::NameType},
    {&TCSVConfig::EntryField, u"ENTRY", TProfileKeyPlace::AfterLayout, true, crEntry, ccEntry, true, &TCSVRowColumns::Entry},
    {&TCSVConfig::BillableField, u"BILLABLE", TProfileKeyPlace::AfterLayout, true, crBillable, ccBillable, true, &TCSVRowColumns::Billable},
    {&TCSVConfig::DescriptionField, u"DESCRIPTION", TProfileKeyPlace::AfterLayout, true, crDescription, ccDescription, false, nullptr},
    {&TCSVConfig::NotesField, u"NOTES", TProfileKeyPlace::AfterLayout, true, crNotes, ccNotes, false, nullptr},
    {&TCSVConfig::AdjustmentField, u"ADJUSTMENT", TProfileKeyPlace::AfterLayout, true, crAdjustment, ccIsAdjustment, true, &TCSVRowColumns::Adjustment},
    {&TCSVConfig::ParentAccountNameField, u"PARENTACCOUNTNAME", TProfileKeyPlace::AfterLayout, true, crParentAccountName, ccParentAccountName, true, nullptr},
    {&TCSVConfig::ParentAccountIDField, u"PARENTACCOUNTID", TProfileKeyPlace::AfterLayout, true, crParentAccountID, ccParentAccountNumber, true, nullptr},
    {&TCSVConfig::ParentAccountTypeField, u"PARENTACCOUNTTYPE", TProfileKeyPlace::AfterLayout, true, crCount, ccCount, false, nullptr},
    {&TCSVConfig::ParentClassField, u"PARENTCLASS", TProfileKeyPlace::AfterLayout, true, crParentClass, ccParentClass, true, &TCSVRowColumns::ParentClass},
    {&TCSVConfig::InvItemFIeld, u"INVITEM", TProfileKeyPlace::AfterLayout, true, crInvItem, ccInvItem, true, nullptr},
    {&TCSVConfig::InvTaxField, u"INVTAX", TProfileKeyPlace::AfterLayout, true, crInvTax, ccInvTax, true, nullptr},
    {&TCSVConfig::InvTermsFIeld, u"INVTERMS", TProfileKeyPlace::AfterLayout, true, crTerms, ccTerms, false, nullptr},
    {&TCSVConfig::InvTaxAccountName, u"INVTAXACCOUNTNAME", TProfileKeyPlace::AfterLayout, false, crCount, ccCount, false, nullptr},
    {&TCSVConfig::DueDateFIeld, u"DUEDATE", TProfileKeyPlace::AfterLayout, true, crDueDate, ccDueDate, false, nullptr},
    {&TCSVConfig::TickerField, u"TICKER", TProfileKeyPlace::AfterLayout, true, crTicker, ccTicker, false, &TCSVRowColumns::Ticker},
};

}  // namespace

std::span<const TCSVFieldInfo> CSVFields() { return {std::begin(kFields), std::end(kFields)}; }
