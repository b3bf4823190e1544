// Column captions, their attributes and the role indexes of the grid.
#include "model/ParsedTransactionColumnNames.h"

#include <iterator>

namespace {

// One text per TColumnCaption, in its order.
constexpr const char16_t* kInitialCaptions[] = {
    u"Row #",
    u"\u2713",
    u"Account Type",
    u"Account Name",
    u"Account #",
    u"Parent Acc. Name",
    u"Parent Acc. #",
    u"Date",
    u"Settle Date",
    u"Trade Date",
    u"Sell Type",
    u"Buy Type",
    u"Initiated",
    u"Name (Payee/r)",
    u"Split Name",
    u"Name Type",
    u"Memo",
    u"Description",
    u"Original Description",
    u"Entry No.",
    u"Is adjustment?",
    u"Billable?",
    u"Split",
    u"In",
    u"Out",
    u"Debit",
    u"Credit",
    u"Amount",
    u"Withdrawal",
    u"Deposit",
    u"Notes",
    u"Balance",
    u"Currency",
    u"Doc/Check #",
    u"Unique Trans. ID",
    u"Reference",
    u"DEBIT/CREDIT",
    u"Bank ID",
    u"Branch ID",
    u"FileName",
    u"Cleared",
    u"Address",
    u"Address2",
    u"Category",
    u"Tags",
    u"Class",
    u"Parent Class",
    u"TransType",
    u"Reimburse",
    u"Investment Action",
    u"Security Name",
    u"Price",
    u"Quantity of Shares",
    u"Commission",
    u"Fees",
    u"Transferred",
    u"FI_ORG",
    u"FI_ID",
    u"Intu_BID",
    u"Inv.Item",
    u"Inv.Tax",
    u"Ticker",
    u"Security ID",
    u"Terms",
    u"Due Date",
    u"Rate",
    u"Splits",
    u"Split",
    u"Split In",
    u"Split Out",
};
// Adding a value to TColumnCaption without adding its text here stops the build, because the
// lookups below index this table by the caption value.
static_assert(std::size(kInitialCaptions) == ccCount, "one initial text per caption");

// Holds the editable caption texts, starting from kInitialCaptions; renames made through
// TransactionColumnCaption stay until Reset copies the initial texts back.
struct Captions {
    QString texts[ccCount];
    Captions() { Reset(); }
    void Reset()
    {
        for (int i = 0; i < ccCount; ++i)
            texts[i] = QString::fromUtf16(kInitialCaptions[i]);
    }
};

// The function-local static is built on first use, so callers in other translation units never see
// it before its constructor has run; all callers share the one instance.
Captions& AllCaptions()
{
    static Captions captions;
    return captions;
}

// Builds a role table with every entry set to NoColumn, so a role reads as having no column until
// an index is assigned; constexpr lets it initialise the global below.
constexpr std::array<uint8_t, crCount> AllAbsent()
{
    std::array<uint8_t, crCount> a{};
    for (auto& v : a)
        v = NoColumn;
    return a;
}

// Captions with attributes of their own, in the order they are compared.
struct CaptionAttributes {
    TColumnCaption caption;
    int width;
    TParsedColumnType type;
    int decimals;
};

// Searched top to bottom, so if two captions are renamed to the same text, the earlier entry's
// attributes win; captions not listed here, such as Tags, get default attributes.
const CaptionAttributes kAttributes[] = {
    {ccRow, 5, pctInteger, 2},
    {ccSelected, 2, pctCheckbox, 2},
    {ccDate, 8, pctString, 2},
    {ccAmount, 7, pctCurrency, 2},
    {ccDebit, 7, pctCurrency, 2},
    {ccCredit, 7, pctCurrency, 2},
    {ccWithdrawal, 7, pctCurrency, 2},
    {ccDeposit, 7, pctCurrency, 2},
    {ccPayee, 11, pctString, 2},
    {ccSplitName, 11, pctString, 2},
    {ccNameType, 11, pctString, 2},
    {ccMemo, 12, pctString, 2},
    {ccNotes, 12, pctString, 2},
    {ccDescription, 12, pctString, 2},
    {ccCheckNum, 4, pctString, 2},
    {ccBalance, 8, pctCurrency, 2},
    {ccUniqueTransID, 8, pctString, 2},
    {ccAddress, 10, pctString, 2},
    {ccAddress2, 10, pctString, 2},
    {ccCategory, 6, pctString, 2},
    {ccCleared, 4, pctString, 2},
    {ccReimburse, 4, pctString, 2},
    {ccInvestmentAction, 4, pctString, 2},
    {ccSecurityID, 4, pctString, 2},
    {ccSecurityName, 4, pctString, 2},
    {ccTicker, 4, pctString, 2},
    {ccPrice, 6, pctCurrency, 6},
    {ccRate, 6, pctCurrency, 6},
    {ccQuantity, 10, pctCurrency, 6},
    {ccCommission, 10, pctCurrency, 2},
    {ccFees, 10, pctCurrency, 2},
    {ccInitiated, 6, pctString, 2},
    {ccSettleDate, 6, pctString, 2},
    {ccTradeDate, 6, pctString, 2},
    {ccDueDate, 6, pctString, 2},
    {ccCurrency, 7, pctString, 2},
    {ccBankID, 6, pctString, 2},
    {ccDebitCredit, 5, pctString, 2},
    {ccAccountName, 12, pctString, 2},
    {ccAccountType, 12, pctString, 2},
    {ccAccountNumber, 12, pctString, 2},
    {ccSplits, 30, pctString, 2},
    {ccInvTax, 7, pctCurrency, 2},
};

}  // namespace

// One entry per role, each holding a column position in a uint8_t; it starts all absent and is
// cleared again by ResetColumnIndexes.
std::array<uint8_t, crCount> TransactionColumnIndexes = AllAbsent();

QString& TransactionColumnCaption(TColumnCaption c)
{
    // An out-of-range value falls back to slot 0, the Row # caption, so writing through the
    // returned reference would rename that column.
    return AllCaptions().texts[c < ccCount ? c : 0];
}

QString DefaultColumnCaption(TColumnCaption c)
{
    // Always gives the built-in text, even after the shared copy has been renamed, with the same
    // slot-0 fallback.
    return QString::fromUtf16(kInitialCaptions[c < ccCount ? c : 0]);
}

void ResetColumnCaptions()
{
    AllCaptions().Reset();
}

void ResetColumnIndexes()
{
    TransactionColumnIndexes = AllAbsent();
}

TParsedColumnAttributes MakeColumnAttributes(int width, TParsedColumnType columntype, int decimals)
{
    TParsedColumnAttributes a;
    a.columntype = columntype;
    a.width = width;
    a.decimals = decimals;
    return a;
}

// Matches against the current, possibly renamed, texts, so a renamed Memo column found under its
// new text still gets width 12, string type and 2 decimals.
TParsedColumnAttributes GetColumnAttributes(const QString& caption)
{
    for (const CaptionAttributes& entry : kAttributes) {
        if (caption == TransactionColumnCaption(entry.caption))
            return MakeColumnAttributes(entry.width, entry.type, entry.decimals);
    }
    // No match returns whatever TParsedColumnAttributes' default constructor gives.
    return TParsedColumnAttributes();
}
