// The vocabulary of the transactions grid: the column captions (texts that
// a language may replace), the display attributes of each caption, and the
// grid-column index of each column role (255 when the grid lacks it).
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Kind of a grid column.
enum TParsedColumnType : uint8_t {
    pctString,
    pctInteger,
    pctCurrency,
    pctCheckbox,
    pctDate,
};

// Display attributes of a caption: type, relative width (scaled by the
// grid font's text height) and decimal places.
struct TParsedColumnAttributes {
    TParsedColumnType columntype = pctString;
    int width = 10;
    int decimals = 2;
};

// The transaction column captions, in their fixed order. Two captions
// share the text "Split" (ccSplit and ccSplit2).
enum TColumnCaption : uint8_t {
    ccRow,                  // "Row #"
    ccSelected,             // "✓"
    ccAccountType,          // "Account Type"
    ccAccountName,          // "Account Name"
    ccAccountNumber,        // "Account #"
    ccParentAccountName,    // "Parent Acc. Name"
    ccParentAccountNumber,  // "Parent Acc. #"
    ccDate,                 // "Date"
    ccSettleDate,           // "Settle Date"
    ccTradeDate,            // "Trade Date"
    ccSellType,             // "Sell Type"
    ccBuyType,              // "Buy Type"
    ccInitiated,            // "Initiated"
    ccPayee,                // "Name (Payee/r)"
    ccSplitName,            // "Split Name"
    ccNameType,             // "Name Type"
    ccMemo,                 // "Memo"
    ccDescription,          // "Description"
    ccOriginalDescription,  // "Original Description"
    ccEntry,                // "Entry No."
    ccIsAdjustment,         // "Is adjustment?"
    ccBillable,             // "Billable?"
    ccSplit,                // "Split"
    ccIn,                   // "In"
    ccOut,                  // "Out"
    ccDebit,                // "Debit"
    ccCredit,               // "Credit"
    ccAmount,               // "Amount"
    ccWithdrawal,           // "Withdrawal"
    ccDeposit,              // "Deposit"
    ccNotes,                // "Notes"
    ccBalance,              // "Balance"
    ccCurrency,             // "Currency"
    ccCheckNum,             // "Doc/Check #"
    ccUniqueTransID,        // "Unique Trans. ID"
    ccReference,            // "Reference"
    ccDebitCredit,          // "DEBIT/CREDIT"
    ccBankID,               // "Bank ID"
    ccBranchID,             // "Branch ID"
    ccFileName,             // "FileName"
    ccCleared,              // "Cleared"
    ccAddress,              // "Address"
    ccAddress2,             // "Address2"
    ccCategory,             // "Category"
    ccTags,                 // "Tags"
    ccClass,                // "Class"
    ccParentClass,          // "Parent Class"
    ccTransType,            // "TransType"
    ccReimburse,            // "Reimburse"
    ccInvestmentAction,     // "Investment Action"
    ccSecurityName,         // "Security Name"
    ccPrice,                // "Price"
    ccQuantity,             // "Quantity of Shares"
    ccCommission,           // "Commission"
    ccFees,                 // "Fees"
    ccTransferred,          // "Transferred"
    ccFIOrg,                // "FI_ORG"
    ccFIID,                 // "FI_ID"
    ccIntuBID,              // "Intu_BID"
    ccInvItem,              // "Inv.Item"
    ccInvTax,               // "Inv.Tax"
    ccTicker,               // "Ticker"
    ccSecurityID,           // "Security ID"
    ccTerms,                // "Terms"
    ccDueDate,              // "Due Date"
    ccRate,                 // "Rate"
    ccSplits,               // "Splits"
    ccSplit2,               // "Split"
    ccSplitIn,              // "Split In"
    ccSplitOut,             // "Split Out"
    ccCount
};

// The current text of a caption (a language may replace it; every
// comparison uses the current text).
QString& TransactionColumnCaption(TColumnCaption c);
// The initial (English) text of a caption.
QString DefaultColumnCaption(TColumnCaption c);
// Restores every caption to its initial text (tests; switching back).
void ResetColumnCaptions();

// Column roles: what a grid column shows. TransactionColumnIndexes holds
// the role's 0-based column in the current grid, or 255 when absent.
enum TColumnRole : uint8_t {
    // roles that the output contexts place
    crPayee,              // "Name (Payee/r)"
    crSplitName,          // "Split Name"
    crNameType,           // "Name Type"
    crRate,               // "Rate"
    crSplits,             // "Splits"
    crRow,                // "Row #"
    crAccountType,        // "Account Type"
    crAccountName,        // "Account Name"
    crAccountNumber,      // "Account #"
    crDate,               // "Date"
    crSettleDate,         // "Settle Date"
    crTradeDate,          // "Trade Date"
    crInitiatedDate,      // "Initiated"
    crMemo,               // "Memo"
    crMoneyOut,           // "Debit" (journal contexts) or "Withdrawal"
    crMoneyIn,            // "Credit" (journal contexts) or "Deposit"
    crAmount,             // "Amount"
    crBalance,            // "Balance"
    crCurrency,           // "Currency"
    crCheckNum,           // "Doc/Check #"
    crReference,          // "Unique Trans. ID"
    crReference2,         // "Reference"
    crDebitCredit,        // "DEBIT/CREDIT"
    crBankID,             // "Bank ID"
    crCleared,            // "Cleared"
    crAddress,            // "Address"
    crAddress2,           // "Address2"
    crCategory,           // "Category"
    crTags,               // "Tags"
    crClass,              // "Class"
    crIIFType,            // "TransType"
    crReimbursed,         // "Reimburse"
    crInvestmentAction,   // "Investment Action"
    crSecurityName,       // "Security Name"
    crPrice,              // "Price"
    crQuantity,           // "Quantity of Shares"
    crCommission,         // "Commission"
    crFees,               // "Fees"
    crTicker,             // "Ticker"
    crSecurityID,         // "Security ID"
    crEntry,              // "Entry No."
    crAdjustment,         // "Is adjustment?"
    crBillable,           // "Billable?"
    // roles without a caption, numbered after the visible columns
    crName2,              // second name
    crMemo2,              // second memo
    // roles that no output context places (their index stays 255)
    crInvItem,            // "Inv.Item"
    crInvTax,             // "Inv.Tax"
    crSelected,           // "✓"
    crParentAccountName,  // "Parent Acc. Name"
    crParentAccountID,    // "Parent Acc. #"
    crNotes,              // "Notes"
    crDescription,        // "Description"
    crParentClass,        // "Parent Class"
    crAmountTransferred,  // "Transferred"
    crTerms,              // "Terms"
    crDueDate,            // "Due Date"
    crSplitIn,            // split amount in, CSV output rows only
    crSplitOut,           // split amount out, CSV output rows only
    crCount
};

// "Not present" for a column index.
constexpr uint8_t NoColumn = 255;

// The column index of every role in the current grid; the grid view model
// is the only writer. Every index starts at 255.
extern std::array<uint8_t, crCount> TransactionColumnIndexes;
// Sets every index to 255.
void ResetColumnIndexes();

// The record with the three given values.
TParsedColumnAttributes MakeColumnAttributes(int width, TParsedColumnType columntype, int decimals);
// The attributes of a caption text (compared exactly with the current
// caption texts); the default (pctString, 10, 2) when none is equal.
TParsedColumnAttributes GetColumnAttributes(const QString& caption);
