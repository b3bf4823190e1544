// Column mapping by header keywords: each transaction field takes the
// column whose header matches one of its keyword lists, in three passes
// from the strictest comparison to the loosest; a column serves one field.
#include "formats/CSVParser.h"
#include "formats/CSVKeywords.h"

#include "model/EnumTable.h"
#include "model/MatchHelper.h"
#include "model/WorkSteps.h"

#include <array>
#include <cstdint>
#include <utility>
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
// The entry number of journals that ledgers export: a transaction word
// and a number mark, as "Trans #" of the accounting package's own journal
// report, "Txn No." or "Transaction Number". A keyword loses its "." as it
// is prepared, and so does a header: "NO" stands for "No." too.
constexpr const char16_t* kTransactionWords[] = {u"TRANS", u"TRAN", u"TXN", u"TRANSACTION"};
constexpr const char16_t* kNumberMarks[] = {u"#", u"NO", u"NUM", u"NUMBER"};
const QString kTransNumber = [] {
    QStringList words;
    for (const char16_t* word : kTransactionWords)
        for (const char16_t* mark : kNumberMarks)
            words << QStringLiteral("\"%1 %2\"").arg(QStringView(word), QStringView(mark));
    return words.join(u',');
}();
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

const QString kHash = QStringLiteral("#");

// A header line longer than this runs the step in place between stages.
constexpr qsizetype kStepLineChars = 1024 * 1024;

// The fields a header can fill; kSlotMembers gives each its member of
// the configuration.
enum THeaderSlot : uint8_t {
    hsDate, hsAmountIn, hsAmountOut, hsAmount, hsCheck, hsAccountID, hsMemo, hsClass, hsIIFType,
    hsAccountType, hsNameType, hsName, hsEntry, hsAdjustment, hsBillable, hsAccount, hsAddress, hsBankID,
    hsCleared, hsReimbursed, hsInvestmentAction, hsPrice, hsSecurityName, hsQuantity, hsCommission,
    hsAmountTransferred, hsTicker,
    hsCount
};

// The member of the configuration each field fills with its header.
struct TSlotMember {
    THeaderSlot Slot;
    QString TCSVConfig::*Member;
};

constexpr TSlotMember kSlotMembers[] = {
    {hsDate, &TCSVConfig::DateField},
    {hsAmountIn, &TCSVConfig::AmountInField},
    {hsAmountOut, &TCSVConfig::AmountOutField},
    {hsAmount, &TCSVConfig::AmountField},
    {hsCheck, &TCSVConfig::CheckField},
    {hsAccountID, &TCSVConfig::AccountIDField},
    {hsMemo, &TCSVConfig::MemoField},
    {hsClass, &TCSVConfig::ClassField},
    {hsIIFType, &TCSVConfig::IIFTypeField},
    {hsAccountType, &TCSVConfig::AccountTypeField},
    {hsNameType, &TCSVConfig::NameTypeField},
    {hsName, &TCSVConfig::NameField},
    {hsEntry, &TCSVConfig::EntryField},
    {hsAdjustment, &TCSVConfig::AdjustmentField},
    {hsBillable, &TCSVConfig::BillableField},
    {hsAccount, &TCSVConfig::AccountField},
    {hsAddress, &TCSVConfig::AddressField},
    {hsBankID, &TCSVConfig::BankIDField},
    {hsCleared, &TCSVConfig::ClearedField},
    {hsReimbursed, &TCSVConfig::ReimbursedField},
    {hsInvestmentAction, &TCSVConfig::InvestmentActionField},
    {hsPrice, &TCSVConfig::PriceField},
    {hsSecurityName, &TCSVConfig::SecurityNameField},
    {hsQuantity, &TCSVConfig::QuantityField},
    {hsCommission, &TCSVConfig::CommissionField},
    {hsAmountTransferred, &TCSVConfig::AmountTransferredField},
    {hsTicker, &TCSVConfig::TickerField},
};
static_assert(KeyedByEnum(kSlotMembers, hsCount, [](const TSlotMember& m) { return m.Slot; }),
              "one configuration member per header field, in slot order");

// The column index found for each field (-1: none).
using TSlotIndexes = std::array<int, hsCount>;

enum class TStepKind : uint8_t {
    MarkOnly,  // the header found is only marked used; no field takes it
    Search,    // the field takes the header found
    Amount,    // the signed amount, see RunAmountStep
};

// Which passes a step runs in: bit n-1 for pass n.
constexpr uint8_t kAllPasses = 0b111, kPass1 = 0b001, kPasses12 = 0b011;

// The keyword list a step searches in each pass.
struct TPassWords {
    const QString* ByPass[3];
};
constexpr TPassWords Words(const QString& w) { return {{&w, &w, &w}}; }

// The parameters of a search besides its keywords; a null text is empty.
struct TStepOptions {
    const QString* Negative = nullptr;
    const QString* Extra = nullptr;
    const QString* DoNotStrip = nullptr;
    uint8_t Passes = kAllPasses;
    bool AlwaysStart = false;  // starts-with comparison in the contains pass too
};

// One search of a pass. It runs while its field has no column yet (a
// MarkOnly search always runs).
struct TSearchStep {
    TStepKind Kind;
    THeaderSlot Slot;
    TPassWords Keywords;
    TStepOptions Options = {};
};

using enum TStepKind;

// The searches of every pass, in the order they run. The order decides:
// a header taken by one search is hidden from all later ones.
constexpr TSearchStep kSteps[] = {
    {MarkOnly, hsCount, Words(IgnoredHeaders)},
    // A "#" names a number: "Trans #" is no date.
    {Search, hsDate, {{&DateWordsPass1, &DateWordsPass2, &DateWordsPass3}},
     {.Negative = &NotDateWords, .DoNotStrip = &kHash}},
    {Search, hsDate, Words(kTime), {.Negative = &NotDateWords, .Passes = kPasses12}},
    {Search, hsAmountIn, Words(kIn), {.Passes = kPass1}},
    {Search, hsAmountIn, Words(CreditWords), {.Negative = &NotCreditWords}},
    {Search, hsAmountOut, Words(kOut), {.Passes = kPass1}},
    {Search, hsAmountOut, Words(DebitWords), {.Negative = &NotDebitWords}},
    {Amount, hsAmount, Words(AmountWords)},
    {Search, hsCheck, Words(CheckWords), {.Negative = &NotCheckWords}},
    {Search, hsAccountID, Words(kAccountHash), {.DoNotStrip = &kHash}},
    {Search, hsMemo, Words(kMemo)},
    {Search, hsClass, Words(kClass)},
    {Search, hsIIFType, Words(kTrnsType)},
    {Search, hsAccountType, Words(kAccountType)},
    {Search, hsNameType, Words(kNameType)},
    {Search, hsName, Words(kName)},
    {Search, hsEntry, Words(kEntry)},
    {Search, hsEntry, Words(kTransNumber), {.DoNotStrip = &kHash, .Passes = kPass1}},
    {Search, hsAdjustment, Words(kAdjustment)},
    {Search, hsBillable, Words(kBillable)},
    {Search, hsAccount, Words(kAccount)},
    {Search, hsAccountID, Words(kAccountID)},  // when the "#" search above found nothing
    {Search, hsAddress, Words(kAddress), {.Extra = &kCustomerIP}},
    {Search, hsBankID, Words(kBankID)},
    {Search, hsCleared, Words(kCleared)},
    {Search, hsReimbursed, Words(kReimbursed)},
    {Search, hsInvestmentAction, Words(kInvestmentAction), {.AlwaysStart = true}},
    {Search, hsPrice, Words(kPrice)},
    {Search, hsSecurityName, Words(kSecurityName), {.Negative = &kRefund}},
    {Search, hsQuantity, Words(kQuantity)},
    {Search, hsCommission, Words(kCommission)},
    {Search, hsAmountTransferred, Words(kTransferred)},
    {Search, hsTicker, Words(kTicker), {.Negative = &kRefund}},
};

// Only a MarkOnly search leaves the header to no field, and every field
// has a search.
constexpr bool StepsCoverSlots()
{
    bool searched[hsCount] = {};
    for (const TSearchStep& step : kSteps) {
        if ((step.Kind == MarkOnly) != (step.Slot == hsCount))
            return false;
        if (step.Slot < hsCount)
            searched[step.Slot] = true;
    }
    for (bool b : searched)
        if (!b)
            return false;
    return true;
}
static_assert(StepsCoverSlots(), "each search fills one field, and each field is searched");

const QString& OrEmpty(const QString* text)
{
    static const QString none;
    return text ? *text : none;
}

// The signed amount: a dry probe first; a match undoes a credit/debit pair
// still incomplete (their headers stay used), and the amount is searched
// only when neither credit nor debit holds a column.
void RunAmountStep(TMatchListIndex& index, const QString& words, bool exact, bool start, TSlotIndexes& x)
{
    const int probe = index.Find(words, exact, start, QString(), QString(), false, kShipping, true, QString());
    if (probe >= 0 && (x[hsAmountIn] < 0 || x[hsAmountOut] < 0)) {
        x[hsAmountIn] = -1;
        x[hsAmountOut] = -1;
    } else if (x[hsAmountIn] >= 0 || x[hsAmountOut] >= 0) {
        return;  // not searched in this pass
    }
    x[hsAmount] = index.Find(words, exact, start, kShipping, QString(), false, QString(), false, QString());
}

void RunPass(int pass, TMatchListIndex& index, TSlotIndexes& x)
{
    const bool exact = pass == 1;
    for (const TSearchStep& step : kSteps) {
        if (!(step.Options.Passes & (1u << (pass - 1))) || (step.Kind != MarkOnly && x[step.Slot] >= 0))
            continue;
        const bool start = pass <= 2 || step.Options.AlwaysStart;
        const QString& words = *step.Keywords.ByPass[pass - 1];
        if (step.Kind == Amount) {
            RunAmountStep(index, words, exact, start, x);
            continue;
        }
        const TStepOptions& o = step.Options;
        const int found = index.Find(words, exact, start, OrEmpty(o.Extra), OrEmpty(o.Negative), false, QString(),
                                     false, OrEmpty(o.DoNotStrip));
        if (step.Kind == Search)
            x[step.Slot] = found;
    }
}

// Every keyword list and extra value the searches above use.
const std::pair<QStringList, QStringList>& SearchedWords()
{
    static const std::pair<QStringList, QStringList> words = [] {
        QStringList lists{kSplit, kSplitCategory, kSplitMemo, kNotSplitAmount};
        QStringList extras{kShipping};
        for (const TSearchStep& step : kSteps) {
            for (const QString* list : step.Keywords.ByPass)
                lists.append(*list);
            if (step.Options.Negative)
                lists.append(*step.Options.Negative);
            if (step.Options.Extra)
                extras.append(*step.Options.Extra);
        }
        lists.removeDuplicates();
        extras.removeDuplicates();
        return std::pair{lists, extras};
    }();
    return words;
}

}  // namespace

void MapColumnsByHeader(const TTextLines& Lines, TConvertToContext Context, TCSVConfig& Config)
{
    Config = ResetCSVConfigMapping(Config);
    if (Lines.isEmpty())
        return;
    // A header line of many megabytes takes a moment at each stage.
    const bool longHeader = Config.StartLine > 0 && Config.StartLine <= Lines.size()
                            && Lines.view(Config.StartLine - 1).size() > kStepLineChars;
    auto step = [&] {
        if (longHeader)
            StepNow();
    };

    QStringList headers;
    BuildColumnHeaders(Lines, headers, Config);
    step();
    TMatchListIndex index(headers);
    index.ExpectSearches(SearchedWords().first, SearchedWords().second);
    step();

    // Split groups: "Split<n>" (without CAT), "SplitCategory<n>", "SplitMemo<n>".
    std::vector<TSplitColumn> splits;
    for (int n = 1;; ++n) {
        const QString num = QString::number(n);
        const auto find = [&](const QString& words, const QString& negative) {
            return index.Find(words, false, true, QString(), negative, false, num, false, QString());
        };
        TSplitColumn group;
        group.AmountColumn = find(kSplit, kNotSplitAmount);
        if (group.AmountColumn < 0)
            break;
        group.CategoryColumn = find(kSplitCategory, QString());
        group.MemoColumn = find(kSplitMemo, QString());
        splits.push_back(group);
    }

    TSlotIndexes x;
    x.fill(-1);
    for (int pass = 1; pass <= 3; ++pass) {
        RunPass(pass, index, x);
        step();
    }

    // A lone credit or debit column is a signed amount column.
    if (x[hsAmount] < 0 && ((x[hsAmountIn] >= 0) != (x[hsAmountOut] >= 0))) {
        x[hsAmount] = x[hsAmountIn] >= 0 ? x[hsAmountIn] : x[hsAmountOut];
        x[hsAmountIn] = -1;
        x[hsAmountOut] = -1;
    }

    auto header = [&](int index) { return index >= 0 && index < headers.size() ? headers.at(index) : QString(); };
    for (const TSlotMember& m : kSlotMembers)
        Config.*m.Member = header(x[m.Slot]);

    Config.SetSplitCount(static_cast<int>(splits.size()));
    for (size_t i = 0; i < splits.size(); ++i) {
        TSplitField& f = Config.SplitFields[static_cast<qsizetype>(i)];
        f.AmountField = header(splits[i].AmountColumn);
        f.CategoryField = header(splits[i].CategoryColumn);
        f.MemoField = header(splits[i].MemoColumn);
    }
}
