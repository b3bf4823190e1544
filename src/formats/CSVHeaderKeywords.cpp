// Column mapping by header keywords: each transaction field takes the
// column whose header matches one of its keyword lists, in three passes
// from the strictest comparison to the loosest; a column serves one field.
#include "formats/CSVParser.h"
#include "formats/CSVKeywords.h"

#include "model/MatchHelper.h"

#include <vector>

namespace {

using namespace csvparser_keywords;

// Keyword texts of the shorter lists.
const QString kSplit = QStringLiteral("\"SPLIT\"");
const QString kSplitCategory = QStringLiteral("\"SPLITCATEGORY\"");
const QString kSplitMemo = QStringLiteral("\"SPLITMEMO\"");
const QString kNotSplitAmount = QStringLiteral("CAT");
const QString kTime = QStringLiteral("\"TIME\"");
const QString kIn = QStringLiteral("\"IN\"");
const QString kOut = QStringLiteral("\"OUT\"");
const QString kShipping = QStringLiteral("\"SHIPPING\"");  // ten characters, quotes included
const QString kAccountHash = QStringLiteral("\"ACCOUNT#\"");
const QString kMemo = QStringLiteral(R"("DESCRIPTION","STATEMENTDESCRIPTOR","MEMO","NOTES","DETAILS")");
const QString kClass = QStringLiteral("\"CLASS\"");
const QString kTrnsType = QStringLiteral("\"trnstype\"");
const QString kAccountType = QStringLiteral(R"("ACCOUNT TYPE","Тип счета","ACCT TYPE")");
const QString kNameType = QStringLiteral("\"NAMETYPE\"");
const QString kName = QStringLiteral(R"("NAME","PAYEE")");
const QString kEntry = QStringLiteral("\"ENTRY\"");
const QString kAdjustment = QStringLiteral(R"("is Adjustment","Adjustment","adjust","ADJ")");
const QString kBillable = QStringLiteral("\"BILLABLE\"");
const QString kAccount = QStringLiteral(
    R"("APACCOUNT","account name","acct name","acc name","account","Nom du compte","accountname")");
const QString kAccountID = QStringLiteral(
    R"("account","account number","acc","accnumber","acctnumber","accountnumber","acount")");
const QString kAddress = QStringLiteral("\"ADDRESS\"");
const QString kCustomerIP = QStringLiteral("\"CUSTOMERIP\"");
const QString kBankID = QStringLiteral("\"BANKID\"");
const QString kCleared = QStringLiteral(R"("CLEARED","RECONCILED")");
const QString kReimbursed = QStringLiteral("\"reimbursed\"");
const QString kInvestmentAction = QStringLiteral(R"("investmentaction","action")");
const QString kPrice = QStringLiteral(R"("price","COURS","unit value")");
const QString kSecurityName = QStringLiteral(
    R"("securityname","fullsecurityname","symbol","fund","investment option","security")");
const QString kRefund = QStringLiteral("\"REFUND\"");
const QString kQuantity = QStringLiteral(R"("quantity","qty","shares","QUANTITE","UNITS")");
const QString kCommission = QStringLiteral(R"("commission","fees")");
const QString kTransferred = QStringLiteral("\"transferred\"");
const QString kTicker = QStringLiteral(R"("TICKER","SYMBOL")");

// One search over the headers; the index marks the columns already taken
// and hides them from later searches.
struct HeaderSearch {
    TMatchListIndex& Index;

    int Find(const QString& words, bool exact, bool start, const QString& negative = QString(),
             const QString& extra = QString(), const QString& additional = QString(),
             bool dry = false, const QString& donotstrip = QString()) const
    {
        return Index.Find(words, exact, start, extra, negative, false, additional, dry, donotstrip);
    }
};

// The column index found for each field (-1: none).
struct FieldIndexes {
    int Date = -1, AmountIn = -1, AmountOut = -1, Amount = -1, Check = -1, AccountID = -1,
        Memo = -1, Class = -1, IIFType = -1, AccountType = -1, NameType = -1, Name = -1,
        Entry = -1, Adjustment = -1, Billable = -1, Account = -1, Address = -1, BankID = -1,
        Cleared = -1, Reimbursed = -1, InvestmentAction = -1, Price = -1, SecurityName = -1,
        Quantity = -1, Commission = -1, AmountTransferred = -1, Ticker = -1;
};

void RunPass(int pass, const HeaderSearch& s, FieldIndexes& x)
{
    const bool exact = pass == 1;
    const bool start = pass <= 2;
    const QString& dateWords = pass == 1 ? DateWordsPass1 : pass == 2 ? DateWordsPass2 : DateWordsPass3;

    s.Find(IgnoredHeaders, exact, start);  // only marks the header used
    if (x.Date < 0)
        x.Date = s.Find(dateWords, exact, start, NotDateWords);
    if (x.Date < 0 && pass <= 2)
        x.Date = s.Find(kTime, exact, start, NotDateWords);
    if (x.AmountIn < 0 && pass == 1)
        x.AmountIn = s.Find(kIn, exact, start);
    if (x.AmountIn < 0)
        x.AmountIn = s.Find(CreditWords, exact, start, NotCreditWords);
    if (x.AmountOut < 0 && pass == 1)
        x.AmountOut = s.Find(kOut, exact, start);
    if (x.AmountOut < 0)
        x.AmountOut = s.Find(DebitWords, exact, start, NotDebitWords);
    if (x.Amount < 0) {
        const int probe = s.Find(AmountWords, exact, start, QString(), QString(), kShipping, true);
        if (probe >= 0 && (x.AmountIn < 0 || x.AmountOut < 0)) {
            // The headers taken by credit and debit stay used.
            x.AmountIn = -1;
            x.AmountOut = -1;
            x.Amount = s.Find(AmountWords, exact, start, QString(), kShipping);
        } else if (x.AmountIn < 0 && x.AmountOut < 0) {
            x.Amount = s.Find(AmountWords, exact, start, QString(), kShipping);
        }
    }
    if (x.Check < 0)
        x.Check = s.Find(CheckWords, exact, start, NotCheckWords);
    if (x.AccountID < 0)
        x.AccountID = s.Find(kAccountHash, exact, start, QString(), QString(), QString(), false,
                             QStringLiteral("#"));
    if (x.Memo < 0)
        x.Memo = s.Find(kMemo, exact, start);
    if (x.Class < 0)
        x.Class = s.Find(kClass, exact, start);
    if (x.IIFType < 0)
        x.IIFType = s.Find(kTrnsType, exact, start);
    if (x.AccountType < 0)
        x.AccountType = s.Find(kAccountType, exact, start);
    if (x.NameType < 0)
        x.NameType = s.Find(kNameType, exact, start);
    if (x.Name < 0)
        x.Name = s.Find(kName, exact, start);
    if (x.Entry < 0)
        x.Entry = s.Find(kEntry, exact, start);
    if (x.Adjustment < 0)
        x.Adjustment = s.Find(kAdjustment, exact, start);
    if (x.Billable < 0)
        x.Billable = s.Find(kBillable, exact, start);
    if (x.Account < 0)
        x.Account = s.Find(kAccount, exact, start);
    if (x.AccountID < 0)  // the "#" search of this pass found nothing
        x.AccountID = s.Find(kAccountID, exact, start);
    if (x.Address < 0)
        x.Address = s.Find(kAddress, exact, start, QString(), kCustomerIP);
    if (x.BankID < 0)
        x.BankID = s.Find(kBankID, exact, start);
    if (x.Cleared < 0)
        x.Cleared = s.Find(kCleared, exact, start);
    if (x.Reimbursed < 0)
        x.Reimbursed = s.Find(kReimbursed, exact, start);
    if (x.InvestmentAction < 0)
        x.InvestmentAction = s.Find(kInvestmentAction, exact, true);
    if (x.Price < 0)
        x.Price = s.Find(kPrice, exact, start);
    if (x.SecurityName < 0)
        x.SecurityName = s.Find(kSecurityName, exact, start, kRefund);
    if (x.Quantity < 0)
        x.Quantity = s.Find(kQuantity, exact, start);
    if (x.Commission < 0)
        x.Commission = s.Find(kCommission, exact, start);
    if (x.AmountTransferred < 0)
        x.AmountTransferred = s.Find(kTransferred, exact, start);
    if (x.Ticker < 0)
        x.Ticker = s.Find(kTicker, exact, start, kRefund);
}

}  // namespace

void MapColumnsByHeader(const QStringList& Lines, TConvertToContext Context, TCSVConfig& Config)
{
    Config = ResetCSVConfigMapping(Config);
    if (Lines.isEmpty())
        return;

    QStringList headers;
    BuildColumnHeaders(Lines, headers, Config);
    TMatchListIndex index(headers);
    const HeaderSearch s{index};

    // Split groups: "Split<n>" (without CAT), "SplitCategory<n>", "SplitMemo<n>".
    std::vector<TSplitColumn> splits;
    for (int n = 1;; ++n) {
        const QString num = QString::number(n);
        TSplitColumn group;
        group.AmountColumn = s.Find(kSplit, false, true, kNotSplitAmount, QString(), num);
        if (group.AmountColumn < 0)
            break;
        group.CategoryColumn = s.Find(kSplitCategory, false, true, QString(), QString(), num);
        group.MemoColumn = s.Find(kSplitMemo, false, true, QString(), QString(), num);
        splits.push_back(group);
    }

    FieldIndexes x;
    for (int pass = 1; pass <= 3; ++pass)
        RunPass(pass, s, x);

    // A lone credit or debit column is a signed amount column.
    if (x.Amount < 0 && ((x.AmountIn >= 0) != (x.AmountOut >= 0))) {
        x.Amount = x.AmountIn >= 0 ? x.AmountIn : x.AmountOut;
        x.AmountIn = -1;
        x.AmountOut = -1;
    }

    auto header = [&](int index) { return index >= 0 && index < headers.size() ? headers.at(index) : QString(); };
    Config.DateField = header(x.Date);
    Config.AmountInField = header(x.AmountIn);
    Config.AmountOutField = header(x.AmountOut);
    Config.AmountField = header(x.Amount);
    Config.CheckField = header(x.Check);
    Config.AccountIDField = header(x.AccountID);
    Config.MemoField = header(x.Memo);
    Config.ClassField = header(x.Class);
    Config.IIFTypeField = header(x.IIFType);
    Config.AccountTypeField = header(x.AccountType);
    Config.NameTypeField = header(x.NameType);
    Config.NameField = header(x.Name);
    Config.EntryField = header(x.Entry);
    Config.AdjustmentField = header(x.Adjustment);
    Config.BillableField = header(x.Billable);
    Config.AccountField = header(x.Account);
    Config.AddressField = header(x.Address);
    Config.BankIDField = header(x.BankID);
    Config.ClearedField = header(x.Cleared);
    Config.ReimbursedField = header(x.Reimbursed);
    Config.InvestmentActionField = header(x.InvestmentAction);
    Config.PriceField = header(x.Price);
    Config.SecurityNameField = header(x.SecurityName);
    Config.QuantityField = header(x.Quantity);
    Config.CommissionField = header(x.Commission);
    Config.AmountTransferredField = header(x.AmountTransferred);
    Config.TickerField = header(x.Ticker);

    Config.SetSplitCount(static_cast<int>(splits.size()));
    for (size_t i = 0; i < splits.size(); ++i) {
        TSplitField& f = Config.SplitFields[static_cast<qsizetype>(i)];
        f.AmountField = header(splits[i].AmountColumn);
        f.CategoryField = header(splits[i].CategoryColumn);
        f.MemoField = header(splits[i].MemoColumn);
    }
}
