// Journal order and journal validation.
#include "formats/IIFParser.h"
#include "formats/QBJParser.h"
#include "JournalTestLines.h"

#include "model/WorkSteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

namespace {

class JournalValidation : public JournalTest {};

QStringList Entries(const TTransactionRefs& lines)
{
    QStringList r;
    for (const TParsedTransaction* T : lines) r << QStringLiteral("%1/%2/%3").arg(T->ParsedFileIndex()).arg(T->Entry()).arg(T->Row());
    return r;
}

// ------------------------------------------------------------ order

// The order the sort must give: a stable sort by the comparer.
TTransactionRefs StableSortedByComparer(TTransactionRefs lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const TParsedTransaction* a, const TParsedTransaction* b) {
        return CompareJournalLines(a, b) < 0;
    });
    return lines;
}

TEST_F(JournalValidation, OrderIsFileThenEntryNumberThenTextThenDayThenRow)
{
    Add({"10", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 1, 0});
    Add({"2", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 2, 0});
    Add({"x", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 3, 0});
    Add({"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 4, 1});
    Add({"B1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 5, 0});
    Add({"A7", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 6, 0});
    Add({"2", Day(2023, 12, 31), 1, 0, "A", "1", "Bank", "", "", "", "", 7, 0});
    // Same day, earlier time: the day decides, then the row.
    Add({"2", rtl::EncodeDate(2024, 1, 1) + 0.1, 1, 0, "A", "1", "Bank", "", "", "", "", 8, 0});
    Add({"2", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 1, 0});
    Add({"-3", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 9, 0});
    Add({"x", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 1, 0});

    TTransactionRefs lines = Refs();
    SortJournalLines(lines);
    const QStringList expected = {"0/-3/9", "0/A7/6", "0/B1/5", "0/x/1", "0/x/3",
                                  "0/2/7", "0/2/1", "0/2/2", "0/2/8", "0/10/1", "1/1/4"};
    EXPECT_EQ(Entries(lines), expected);

    // The comparer object agrees with the sort and is a consistent
    // three-way comparison.
    const TParsedTransactionComparer cmp = QBJTransactionComparer();
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const int c = cmp(lines[i], lines[j]);
            const int d = cmp(lines[j], lines[i]);
            EXPECT_EQ(c < 0, d > 0) << i << " " << j;
            if (i < j) {
                EXPECT_LE(c, 0) << i << " " << j;
            }
        }
}

TEST_F(JournalValidation, OrderHandlesExtremeEntryNumbersAndKeepsEqualLinesInPlace)
{
    // Numbers at both ends of the integer range must not overflow a
    // subtraction; a number too large for an integer counts as 0.
    Add({"2147483647", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 1});
    Add({"-2147483648", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 1});
    Add({"99999999999", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "", "", "", "", 1});
    for (int i = 0; i < 50; ++i)
        Add({"7", Day(2024, 1, 1), double(i + 1), 0, "A", "1", "Bank", "", "", "", "", 5});

    TTransactionRefs lines = Refs();
    std::mt19937 rng(7);
    TTransactionRefs shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    // Equal lines keep their input order.
    TTransactionRefs input = shuffled;
    SortJournalLines(shuffled);
    EXPECT_EQ(shuffled[0]->Entry(), "-2147483648");
    EXPECT_EQ(shuffled[1]->Entry(), "99999999999");
    EXPECT_EQ(shuffled.back()->Entry(), "2147483647");
    std::vector<double> amountsInInput, amountsSorted;
    for (auto* T : input) if (T->Entry() == "7") amountsInInput.push_back(T->AmountOut());
    for (auto* T : shuffled) if (T->Entry() == "7") amountsSorted.push_back(T->AmountOut());
    EXPECT_EQ(amountsInInput, amountsSorted);
}

TEST_F(JournalValidation, SortAgreesWithTheComparerOnLongAndOddEntryTexts)
{
    // Entry texts that share long beginnings, prefixes of each other, texts
    // with NUL and high code units, in runs of equal entries and apart.
    const QStringList texts = {"INV-2024-0001", "INV-2024-0002", "INV-2024", "INV-", "INV", "IN", "A",
                               QString("A") + QChar(0), QString("A") + QChar(0) + QChar(0) + QChar(0) + QChar(0),
                               QString(QChar(0xFFFF)), QString(QChar(0xFFFF)) + "x", QString::fromUtf16(u"ÄB"),
                               "007", "7", "0007x", ""};
    std::mt19937 rng(11);
    for (int i = 0; i < 600; ++i) {
        // Equal texts come both shared and as copies of their own.
        const QString& shared = texts[rng() % texts.size()];
        const QString e = rng() % 2 ? shared : QString(shared.constData(), shared.size());
        const int run = 1 + int(rng() % 3);
        for (int k = 0; k < run; ++k)
            Add({e, Day(2024, 1, 1 + int(rng() % 3)), 1, 0, "A", "1", "Bank", "", "", "", "", int(rng() % 5), int(rng() % 2)});
    }
    const TTransactionRefs input = Refs();  // random order, with runs
    const TTransactionRefs expected = StableSortedByComparer(input);
    TTransactionRefs sorted = input;
    SortJournalLines(sorted);
    EXPECT_TRUE(sorted == expected);

    // Sorted as the window sorts, aside while the step in place runs on
    // this thread: the step runs, and the order is the same.
    {
        SetWorkStepIntervalForTests(0);
        int steps = 0;
        TTransactionRefs aside = input;
        {
            const TWorkSteps place([&] { ++steps; });
            SortJournalLines(aside);
        }
        SetWorkStepIntervalForTests(-1);
        EXPECT_GE(steps, 1);
        EXPECT_TRUE(aside == expected);
    }

    // A list already in order is left as it is, and one with a single pair
    // of neighbours out of order is sorted: the look for an ordered list
    // agrees with the comparer.
    TTransactionRefs again = expected;
    SortJournalLines(again);
    EXPECT_TRUE(again == expected);
    for (std::size_t i = 0; i + 1 < expected.size(); i += 37) {
        if (CompareJournalLines(expected[i], expected[i + 1]) == 0) continue;
        TTransactionRefs swapped = expected;
        std::swap(swapped[i], swapped[i + 1]);
        SortJournalLines(swapped);
        EXPECT_TRUE(swapped == expected) << i;
    }
}

TEST_F(JournalValidation, SortAgreesWithTheComparerOnEveryKindOfDate)
{
    // Days far apart, before 1900 and far beyond any calendar, times of
    // day, a negative zero and dates that are no number: the sort ranks
    // the days it meets and must order them as the comparer does, moving
    // each line once however long the cycles of the reordering are.
    const TDate dates[] = {Day(2024, 1, 1), Day(2024, 1, 1) + 0.75, Day(1899, 12, 30) - 400.5, -0.0, 0.0,
                           0.25, -0.25, 1e300, -1e300, 4.0e9, -4.0e9, std::nan(""),
                           std::numeric_limits<double>::infinity(), Day(2023, 12, 31)};
    std::mt19937 rng(5);
    for (int i = 0; i < 900; ++i) {
        const TDate d = dates[rng() % std::size(dates)];
        const int run = 1 + int(rng() % 2);
        const QString e = QString::number(int(rng() % 4));
        for (int k = 0; k < run; ++k)
            Add({e, d, 1, 0, "A", "1", "Bank", "", "", "", "", int(rng() % 7), int(rng() % 2)});
    }
    TTransactionRefs sorted = Refs();
    SortJournalLines(sorted);
    EXPECT_TRUE(sorted == StableSortedByComparer(Refs()));
}

// --------------------------------------------------------- balancing

TEST_F(JournalValidation, EmptyJournalIsValid)
{
    QStringList issues = {"old"};
    EXPECT_EQ(ValidateJournal(toQBJ, {}, &issues, 1), 0);
    EXPECT_TRUE(issues.isEmpty());
    EXPECT_TRUE(JournalIsValid(toQBJ, {}, 9));
}

TEST_F(JournalValidation, BalanceToleratesOneCent)
{
    Add({"7", Day(2024, 1, 1), 10.00, 0, "A", "1", "Bank"});
    Add({"7", Day(2024, 1, 1), 0, 9.99, "B", "2", "Bank"});
    // Two consecutive entries each off by one cent.
    Add({"8", Day(2024, 1, 1), 10.00, 0, "A", "1", "Bank"});
    Add({"8", Day(2024, 1, 1), 0, 10.01, "B", "2", "Bank"});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 0);
    EXPECT_TRUE(issues.isEmpty()) << issues.join("\n").toStdString();
}

TEST_F(JournalValidation, UnbalancedEntryIsReportedWithoutRow)
{
    Add({"7", Day(2024, 1, 1), 10.00, 0, "A", "1", "Bank"});
    Add({"7", Day(2024, 1, 1), 0, 9.98, "B", "2", "Bank"});
    Add({"9", Day(2024, 1, 1), 0, 1234.5, "B", "2", "Bank"});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 2);
    EXPECT_EQ(issues, (QStringList{"Critical - Entry #7 is not balanced (diff:-0.02)",
                                   "Critical - Entry #9 is not balanced (diff:1,234.50)"}));
    // The system's number format.
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    ValidateJournal(toQBJIIF, Refs(), &issues, 1);
    EXPECT_EQ(issues.value(1), "Critical - Entry #9 is not balanced (diff:1.234,50)");
}

TEST_F(JournalValidation, DateChangeWithinEntryIsReportedAndRunsBalanceSeparately)
{
    Add({"3", Day(2024, 1, 1), 10, 0, "A", "1", "Bank", "", "", "", "", 4});
    Add({"3", Day(2024, 1, 2), 0, 10, "B", "2", "Bank", "", "", "", "", 5});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 3);
    EXPECT_EQ(issues, (QStringList{"Row 5: Critical - Dates must be the same within an entry.",
                                   "Critical - Entry #3 is not balanced (diff:-10.00)",
                                   "Critical - Entry #3 is not balanced (diff:10.00)"}));
}

TEST_F(JournalValidation, HugeAmountsDoNotOverflowTheTotals)
{
    for (int i = 0; i < 4; ++i) Add({"1", Day(2024, 1, 1), 1e300, 0, "A", "1", "Bank"});
    Add({"1", Day(2024, 1, 1), 0, std::numeric_limits<double>::infinity(), "A", "1", "Bank"});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 1);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_TRUE(issues[0].startsWith("Critical - Entry #1 is not balanced (diff:-")) << issues[0].toStdString();
}

// Debits and credits are summed in whole cents without bound: amounts far
// past any the reader gives still balance to the cent, and a difference is
// shown with every digit.
TEST_F(JournalValidation, TotalsAreExactWhateverTheAmounts)
{
    // Sums past 2^64 cents, in 128 bits.
    for (int i = 0; i < 4; ++i) Add({"1", Day(2024, 1, 1), 9e16, 0, "A", "1", "Bank"});
    Add({"1", Day(2024, 1, 1), 0, 3.6e17, "B", "2", "Bank"});
    // Terms past 2^64 cents, with cents beside them.
    Add({"2", Day(2024, 1, 1), 1e18, 0, "A", "1", "Bank"});
    Add({"2", Day(2024, 1, 1), 0.02, 0, "A", "1", "Bank"});
    Add({"2", Day(2024, 1, 1), 0, 1e18, "B", "2", "Bank"});
    // A debit of 10^20 against the largest credit the reader gives.
    Add({"3", Day(2024, 1, 1), 1e20, 0, "A", "1", "Bank"});
    Add({"3", Day(2024, 1, 1), 0, 999999999999.99, "B", "2", "Bank"});
    // Far past the doubles' whole numbers, and back within them.
    Add({"4", Day(2024, 1, 1), 1e300, 0, "A", "1", "Bank"});
    Add({"4", Day(2024, 1, 1), 0, 1e300, "B", "2", "Bank"});
    Add({"5", Day(2024, 1, 1), 1.5e307, 0, "A", "1", "Bank"});
    Add({"5", Day(2024, 1, 1), 0, 1.5e307, "B", "2", "Bank"});
    Add({"5", Day(2024, 1, 1), 0, 2.5, "B", "2", "Bank"});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 3);
    EXPECT_EQ(issues, (QStringList{"Critical - Entry #2 is not balanced (diff:-0.02)",
                                   "Critical - Entry #3 is not balanced (diff:-99,999,999,000,000,000,000.01)",
                                   "Critical - Entry #5 is not balanced (diff:2.50)"}));
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    ValidateJournal(toQBJIIF, Refs(), &issues, 1);
    EXPECT_EQ(issues.value(1), "Critical - Entry #3 is not balanced (diff:-99.999.999.000.000.000.000,01)");
}

// ------------------------------------------------------- line checks

TEST_F(JournalValidation, MinLevelChoosesTheChecks)
{
    Add({"1", rtl::EncodeDate(1899, 12, 31) + 0.5, 0, 0, "", "", "", "", "", "", "", 3});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 1);
    EXPECT_EQ(issues, (QStringList{"Row 3: Warning - Date does not look correct",
                                   "Row 3: Critical - Account Name is missing"}));
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 9), 1);
    EXPECT_EQ(issues, QStringList{"Row 3: Critical - Account Name is missing"});
    issues = QStringList{"old"};
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 11), 0);
    EXPECT_TRUE(issues.isEmpty());

    // A zero date is a warning only.
    Lines.Clear();
    Add({"1", 0, 0, 0, "A", "1", "Bank", "", "", "", "", 2});
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 5), 1);
    EXPECT_EQ(issues, QStringList{"Row 2: Warning - Date does not look correct"});
    EXPECT_TRUE(JournalIsValid(toQBJIIF, Refs(), 9));
    EXPECT_FALSE(JournalIsValid(toQBJIIF, Refs(), 1));
}

TEST_F(JournalValidation, QBJChecksRunOnlyForTheQBJContext)
{
    Add({"1", Day(2024, 1, 1), 10, 0, "Cash", "", "", "Bob", "", "", "", 2});
    Add({"1", Day(2024, 1, 1), 0, 10, "Cash", "", "", "Bob", "", "", "", 3});
    QStringList issues;
    EXPECT_EQ(ValidateJournal(toQBJIIF, Refs(), &issues, 1), 0);
    EXPECT_EQ(ValidateJournal(toUnknown, Refs(), &issues, 1), 0);
    EXPECT_EQ(ValidateJournal(toQBJ, Refs(), &issues, 1), 2);
    EXPECT_EQ(issues,
              (QStringList{
                  "Row 2: Critical - Account Number is missing",
                  "Row 2: Critical - Account Type (Bank, Income, Expense, etc.) is missing",
                  "Row 2: Critical - Name Type for \"Bob\" is missing (is it Vendor, Customer, Employee, Other?)",
                  "Row 3: Critical - Account Number is missing",
                  "Row 3: Critical - Account Type (Bank, Income, Expense, etc.) is missing",
                  "Row 3: Critical - Name Type for \"Bob\" is missing (is it Vendor, Customer, Employee, Other?)"}));
    EXPECT_FALSE(JournalIsValid(toQBJ, Refs(), 9));
}

struct LineCase {
    TLineSpec Line;
    bool Qbj;
    QStringList Issues;
};

TEST_F(JournalValidation, LineIssueTexts)
{
    const QString l32(32, u'a'), l31(31, u'a'), n42(42, u'n');
    // Paths of 100 and of 101 levels.
    QStringList levels100, numbers100;
    for (int i = 0; i < 100; ++i) {
        levels100 << "L" + QString::number(i);
        numbers100 << QString::number(i);
    }
    const QString deep100 = levels100.join(u':'), deep101 = deep100 + ":x";
    const QString num100 = numbers100.join(u':'), num101 = num100 + ":1";
    const std::vector<LineCase> cases = {
        {{"1", Day(2024, 1, 1), 1, 0, deep100, num100, "Bank", deep100, "Vendor"}, true, {}},
        {{"1", Day(2024, 1, 1), 1, 0, deep101, num101, "Bank"}, true,
         {"Row 2: Critical - Account Name (" + deep101 + ") cannot have more than 100 levels",
          "Row 2: Critical - Account Number (" + num101 + ") cannot have more than 100 levels"}},
        {{"1", Day(2024, 1, 1), 1, 0, deep101, num101, "Bank"}, false, {}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", deep101}, false,
         {"Row 2: Critical - Name (" + deep101 + ") cannot have more than 100 levels"}},
        {{"1", Day(2024, 1, 1), 1, 0, "Assets:Bank", "1000", "Bank"}, true,
         {"Row 2: Critical - Subaccount level (2 vs 1) for the account name (Assets:Bank) and the account number (1000) do not match. "}},
        {{"1", Day(2024, 1, 1), 1, 0, "Assets:Bank", "1000:10", "Bank"}, true, {}},
        // A trailing ":" makes an empty last level.
        {{"1", Day(2024, 1, 1), 1, 0, "Assets:", "1000", "Bank"}, true,
         {"Row 2: Critical - Subaccount level (2 vs 1) for the account name (Assets:) and the account number (1000) do not match. "}},
        {{"1", Day(2024, 1, 1), 1, 0, "X:" + l32, "1:2", "Bank"}, true,
         {"Row 2: Critical - Account Name (" + l32 + ") cannot be longer than 31 characters"}},
        {{"1", Day(2024, 1, 1), 1, 0, "X:" + l32, "1:2", "Bank"}, false, {}},
        {{"1", Day(2024, 1, 1), 1, 0, l31, "12345678", "Bank"}, true,
         {"Row 2: Critical - Account Number (12345678) cannot be longer than 7 characters"}},
        {{"123456789012", Day(2024, 1, 1), 1, 0, "A", "1", "Bank"}, false,
         {"Row 2: Critical - Entry number (123456789012) cannot be longer than 11 characters"}},
        {{"12345678901", Day(2024, 1, 1), 1, 0, "A", "1", "Bank"}, true, {}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "credit card"}, true, {}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Checking"}, true,
         {"Row 2: Critical - Account Type \"Checking\" is not recognized"}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "Top:" + n42}, false,
         {"Row 2: Critical - Name (" + n42 + ") cannot be longer than 41 characters"}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "Bob", "Vendor"}, true, {}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "Bob", "vendors"}, true, {}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "Bob", "Supplier"}, true,
         {"Row 2: Critical - Invalid Name Type for \"Bob\" (allowed types are Vendor, Customer, Employee, Other)"}},
        {{"1", Day(2024, 1, 1), 1, 0, "A", "1", "Bank", "Bob", "Supplier"}, false, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Lines.Clear();
        TParsedAccount::FreeAllAccounts();
        TLineSpec spec = cases[i].Line;
        spec.Row = 2;
        TParsedTransaction* T = Add(spec);
        QStringList issues;
        const bool found = ValidateJournalLine(cases[i].Qbj ? toQBJ : toQBJIIF, T, &issues, 1);
        EXPECT_EQ(issues, cases[i].Issues) << "case " << i << ": " << issues.join(" | ").toStdString();
        EXPECT_EQ(found, !cases[i].Issues.isEmpty()) << "case " << i;
        // Without a list the answer is the same.
        EXPECT_EQ(ValidateJournalLine(cases[i].Qbj ? toQBJ : toQBJIIF, T, nullptr, 1), found);
    }

    // In one journal, its lines' accounts met again and again in turn, each
    // line has the issues it has alone.
    Lines.Clear();
    TParsedAccount::FreeAllAccounts();
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < cases.size(); ++i) {
            TLineSpec spec = cases[round % 2 ? cases.size() - 1 - i : i].Line;
            spec.Row = int(Lines.Count()) + 2;
            Add(spec);
        }
    for (TConvertToContext context : {toQBJ, toQBJIIF}) {
        QStringList alone;
        for (const TParsedTransaction* T : Refs()) ValidateJournalLine(context, T, &alone, 1);
        QStringList whole;
        ValidateJournal(context, Refs(), &whole, 1);
        // less the entries' balance, which no line has alone
        whole.erase(std::remove_if(whole.begin(), whole.end(), [](const QString& l) { return !l.startsWith("Row "); }),
                    whole.end());
        EXPECT_EQ(whole, alone) << int(context);
    }
}

// ------------------------------------------------- what the writers change

// The issues of one check as "row value value ...".
QStringList Told(const TTransactionRefs& lines, TConvertToContext context, TIssueCheck check, int encoding,
                 uint8_t MinLevel = IssueLevel::Every)
{
    QStringList told;
    ValidateJournal(context, lines, TIssueSink([&](const TIssue& i) {
        if (i.Check != check) return;
        QString t = QString::number(i.Row);
        for (const QString& v : i.Values)
            if (!v.isEmpty()) t += u'|' + v;
        told << t;
    }, MinLevel), encoding);
    return told;
}

// Each text a writer writes that the output encoding cannot hold whole is
// told, with the field's caption and the encoding's name; an account's
// texts on each of its lines. The encoder of the writers answers.
TEST_F(JournalValidation, TextsTheOutputEncodingCannotWriteAreTold)
{
    rtl::SetSystemAnsiCodePageForTests(1252);
    const QString han = QString::fromUtf8("Ventes \xE4\xB8\xAD"), emoji = QString::fromUtf8("Bob \xF0\x9F\x98\x80");
    Add({"1", Day(2024, 1, 2), 5, 0, QString::fromUtf8("Caf\xC3\xA9"), "1000", "Bank", QString::fromUtf8("Zo\xC3\xAB"),
         "Vendor", "East", "plain", 1});
    Add({"1", Day(2024, 1, 2), 0, 5, han, "4000", "Income", emoji, "Vendor", QString::fromUtf8("\xCE\xA3"),
         QString::fromUtf8("memo \xE4\xB8\xAD"), 2});
    Add({"1", Day(2024, 1, 2), 0, 0, han, "4000", "Income", "", "", "", "", 3});
    const QString western = "|Western", ascii = "|ASCII";
    const QStringList lineTwo = {"2|Account Name|" + han, "2|Name (Payee/r)|" + emoji, QString::fromUtf8("2|Class|\xCE\xA3"),
                                 QString::fromUtf8("2|Memo|memo \xE4\xB8\xAD")};
    auto with = [](QStringList l, const QString& suffix) {
        for (QString& s : l) s += suffix;
        return l;
    };
    const QStringList westernTold = with(lineTwo + QStringList{"3|Account Name|" + han}, western);
    for (TConvertToContext context : {toQBJIIF, toQBJ}) {
        EXPECT_EQ(Told(Refs(), context, TIssueCheck::TextNotEncodable, TFileHelper::WesternIndex), westernTold)
            << int(context);
        // Latin letters beyond ASCII too, in ASCII.
        EXPECT_EQ(Told(Refs(), context, TIssueCheck::TextNotEncodable, TFileHelper::ASCIIIndex),
                  with(QStringList{QString::fromUtf8("1|Account Name|Caf\xC3\xA9"),
                                   QString::fromUtf8("1|Name (Payee/r)|Zo\xC3\xAB")} +
                           lineTwo + QStringList{"3|Account Name|" + han},
                       ascii))
            << int(context);
        EXPECT_TRUE(Told(Refs(), context, TIssueCheck::TextNotEncodable, TFileHelper::UTF8Index).isEmpty());
        EXPECT_TRUE(Told(Refs(), context, TIssueCheck::TextNotEncodable, NoOutputEncoding).isEmpty());
        // Warnings only: the gate before a QBJ file does not look.
        EXPECT_TRUE(Told(Refs(), context, TIssueCheck::TextNotEncodable, TFileHelper::WesternIndex,
                         IssueLevel::CriticalOnly)
                        .isEmpty());
    }
    // The answers agree with what the writer's encoder puts out.
    const QString texts[] = {"plain ?", QString::fromUtf8("Caf\xC3\xA9"), han, emoji, QString::fromUtf8("\xCE\xA3"),
                             QString::fromUtf8("\xC5\x81\xC3\xB3""d\xC5\xBA"), QString::fromUtf8("\xD7\xA9\xD7\x9C"),
                             QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), QString(QChar(0xD800))};
    for (int cp : {1252, rtl::CP_ASCII, 852, 1255, 932, rtl::CP_UTF8})
        for (const QString& t : texts) {
            const QByteArray bytes = rtl::EncodeText(t, cp);
            EXPECT_EQ(rtl::CanEncodeText(t, cp), bytes.count('?') == t.count(u'?')) << cp << " " << t.toStdString();
        }
    rtl::SetSystemAnsiCodePageForTests(0);
}

// The check reads each text as its writer writes it: a character the IIF
// writer cuts away (past 41 characters of an account or name level, past
// 11 of an entry number) is no "?" in the file and is not told; a QBJ file
// writes every text whole, and each is told there.
TEST_F(JournalValidation, TheEncodingCheckReadsTheTextsAsTheWriterWritesThem)
{
    rtl::SetSystemAnsiCodePageForTests(1252);
    const QString omega = QString::fromUtf8("\xCE\xA9"), emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString p40(40, u'P'), p41(41, u'P');
    const QString account = "Account Name", name = "Name (Payee/r)", entry = "Entry No.";
    struct Case {
        QString Account, Entry, Name;
        QStringList IIFTold;  // the captions told for an IIF file
    };
    const Case cases[] = {
        {"Bank", "1", p41 + omega, {}},
        {"Bank", "2", p40 + omega, {name}},
        {"Bank", "3", "Job:" + p41 + omega + ":Sub", {}},
        {"Bank", "4", p40 + emoji, {name}},  // the cut parts the pair: its first half is written "?"
        {"Expenses:" + p41 + omega, "5", "", {}},
        {"Expenses:" + p40 + omega, "6", "", {account}},
        {"Bank", "12345678901" + omega, "", {}},
        {"Bank", "1234567890" + omega, "", {entry}},
    };
    QStringList iif, qbj;
    int row = 0;
    for (const Case& c : cases) {
        Add({c.Entry, Day(2024, 1, 2), 0, 0, c.Account, "1000", "Bank", c.Name, "Vendor", "", "", ++row});
        const std::pair<QString, QString> fields[] = {{account, c.Account}, {entry, c.Entry}, {name, c.Name}};
        for (const auto& [caption, text] : fields) {
            if (!text.contains(omega) && !text.contains(emoji)) continue;
            const QString told = QString::number(row) + u'|' + caption + u'|' + text + "|Western";
            qbj << told;
            if (c.IIFTold.contains(caption)) iif << told;
        }
    }
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(Told(Refs(), toQBJIIF, TIssueCheck::TextNotEncodable, TFileHelper::WesternIndex)), sorted(iif));
    EXPECT_EQ(sorted(Told(Refs(), toQBJ, TIssueCheck::TextNotEncodable, TFileHelper::WesternIndex)), sorted(qbj));
    // Each text told puts exactly one "?" in the IIF file, and no other
    // text puts one there.
    QStringList lines;
    TIIFParser::CreateQBJIIF(lines, "MM/DD/YY", Refs());
    EXPECT_EQ(rtl::EncodeText(lines.join(u'\n'), 1252).count('?'), iif.size());
    rtl::SetSystemAnsiCodePageForTests(0);
}

// An account with a level past 41 characters goes into an IIF file cut,
// as another account: told on each of its lines, naming what the writer
// writes. A QBJ file refuses such a level instead (31 characters).
TEST_F(JournalValidation, AccountLevelsTheIIFWriterCutsAreTold)
{
    const QString l42(42, u'L'), l41(41, u'A');
    Add({"1", Day(2024, 1, 2), 5, 0, "Expenses:" + l42, "", "", "", "", "", "", 1});
    Add({"1", Day(2024, 1, 2), 0, 5, l41, "", "", "", "", "", "", 2});
    Add({"2", Day(2024, 1, 2), 5, 0, "Expenses:" + l42, "", "", "", "", "", "", 3});
    Add({"2", Day(2024, 1, 2), 0, 5, "[" + l41 + "]", "", "", "", "", "", "", 4});  // 41 once cleaned
    Add({"2", Day(2024, 1, 2), 0, 0, l42 + ":Sub", "", "", "", "", "", "", 5});
    const QString cut = "Expenses:" + l42.left(41);
    EXPECT_EQ(Told(Refs(), toQBJIIF, TIssueCheck::AccountCutForIIF, NoOutputEncoding),
              (QStringList{"1|Expenses:" + l42 + "|" + cut, "3|Expenses:" + l42 + "|" + cut,
                           "5|" + l42 + ":Sub|" + l42.left(41) + ":Sub"}));
    EXPECT_TRUE(Told(Refs(), toQBJ, TIssueCheck::AccountCutForIIF, NoOutputEncoding).isEmpty());
    // The name told is the one the writer writes.
    QStringList lines;
    TIIFParser::CreateQBJIIF(lines, "MM/DD/YY", Refs());
    EXPECT_EQ(lines.value(3).split(u'\t').value(3), cut);
}

TEST_F(JournalValidation, NegativeAmountsAreCritical)
{
    TParsedTransaction* T = Add({"1", Day(2024, 1, 1), 0, 0, "A", "1", "Bank", "", "", "", "", 2});
    // Negative amounts cannot come through the amount setters' coupling in
    // one line, so write them one after the other.
    T->SetAmountIn(-1);
    QStringList issues;
    EXPECT_TRUE(ValidateJournalLine(toQBJIIF, T, &issues, 1));
    EXPECT_EQ(issues, QStringList{"Row 2: Critical - Credit amount cannot be negative."});
    T->SetAmountOut(-2);
    issues.clear();
    ValidateJournalLine(toQBJIIF, T, &issues, 1);
    EXPECT_EQ(issues, QStringList{"Row 2: Critical - Debit amount cannot be negative."});
}

// A negative amount is judged as the writers write it, rounded to cents:
// one written 0.00 has no sign and is not told, nor does it stop the QBJ
// conversion (which takes only a journal without critical issues).
TEST_F(JournalValidation, AmountsWrittenAsZeroAreNotNegative)
{
    for (const double v : {-0.004, -0.00499999999999999, -0.005, -0.006, -2.0}) {
        for (const bool debit : {true, false}) {
            Lines.Clear();
            TParsedTransaction* T = Add({"1", Day(2024, 1, 1), 0, 0, "Bank", "1000", "Bank", "", "", "", "", 2});
            if (debit)
                T->SetAmountOut(v);
            else
                T->SetAmountIn(v);
            QStringList iif;
            TIIFParser::CreateQBJIIF(iif, "MM/DD/YY", Refs());
            const bool written = iif.value(3).split(u'\t').value(7) != "0.00";
            EXPECT_EQ(written, v <= -0.005) << v;
            QStringList issues;
            ValidateJournalLine(toQBJIIF, T, &issues, IssueLevel::Every);
            const QString told = QStringLiteral("Row 2: Critical - %1 amount cannot be negative.")
                                     .arg(debit ? QStringLiteral("Debit") : QStringLiteral("Credit"));
            EXPECT_EQ(issues, written ? QStringList{told} : QStringList()) << v << " debit: " << debit;
            EXPECT_EQ(JournalIsValid(toQBJ, Refs(), IssueLevel::CriticalOnly), !written) << v << " debit: " << debit;
        }
    }
}

TEST(QBJAccountTypeTest, NamesAreRecognisedWithoutSpacesAndCase)
{
    EXPECT_EQ(QBJAccountType("accounts payable", ""), "AccountsPayable");
    EXPECT_EQ(QBJAccountType("Credit Card", ""), "CreditCard");
    EXPECT_EQ(QBJAccountType(" other current liability ", ""), "OtherCurrentLiability");
    EXPECT_EQ(QBJAccountType("COSTOFGOODSSOLD", ""), "CostOfGoodsSold");
    EXPECT_EQ(QBJAccountType("Checking", "Bank"), "Bank");
    EXPECT_EQ(QBJAccountType("", "x"), "x");
    EXPECT_EQ(QBJAccountType("Bank Account", ""), "");
}

}  // namespace
