// The QIF reader.
#include "QIFTestState.h"

#include <functional>

namespace {

using QIFReader = QIFTest;

TEST_F(QIFReader, TwoAccountsWithSplitsAndRunningBalances)
{
    // The fixture is read with the "m/d/y" date order, so 01/05/2024 reads as January 5.
    lines = ReadLinesOf(QIFDataPath("two_accounts.qif"));
    std::vector<int> events;
    const int n = TQIFParser::ParseStrings(lines, list,
                                           [&](int mode, int progress, TParsedTransaction*) {
                                               // Each event is packed as mode*100+progress. Mode 0
                                               // is the start, mode 1 fires after each record with
                                               // its 1-based count (103 is the third), and mode 2
                                               // is the end carrying the total (206).
                                               events.push_back(mode * 100 + progress);
                                               return true;
                                           },
                                           "m/d/y");
    // The returned count is the number of transactions appended across both accounts together,
    // which is also the list size.
    ASSERT_EQ(n, 6);
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(events, (std::vector<int>{0, 101, 102, 103, 104, 105, 106, 206}));
    ASSERT_EQ(ParsedAccounts().Count(), 2);

    // Accounts are listed in the order their headers appear in the file.
    TParsedAccount* checking = ParsedAccounts()[0];
    TParsedAccount* visa = ParsedAccounts()[1];
    EXPECT_EQ(checking->AccountName(), "Checking");
    // The type numbers follow the header table checked in TypeHeaderNamesAndTypesANewAccount: 1 is
    // Bank and 2 is CCard.
    EXPECT_EQ(checking->AccountType(), 1);
    EXPECT_EQ(visa->AccountName(), "Visa");
    EXPECT_EQ(visa->AccountType(), 2);
    // Split parts belong to their transaction, not to the account.
    EXPECT_EQ(checking->TransactionCount(), 4);
    EXPECT_EQ(visa->TransactionCount(), 2);
    // The balance is the sum of the account's own amounts: -45 + 1500 - 120 - 10 = 1325 for
    // Checking, and -30 - 20 = -50 for Visa.
    EXPECT_DOUBLE_EQ(checking->Balance(), 1325);
    EXPECT_DOUBLE_EQ(visa->Balance(), -50);

    struct Want {
        TDate date;
        double amount, balance;
        const char* payee;
        const char* category;
        TParsedAccount* account;
    };
    // The running balance restarts for each account, so Bookshop shows -30 rather than 1295. The
    // bad-date row still counts: 1335 - 10 = 1325.
    const Want want[] = {
        {Day(2024, 1, 5), -45, -45, "Corner Store", "Food:Groceries", checking},
        {Day(2024, 1, 10), 1500, 1455, "Employer Inc", "Salary", checking},
        {Day(2024, 1, 15), -120, 1335, "Utility Co", "", checking},
        {0, -10, 1325, "Bad date row", "", checking},  // kept, without date
        {Day(2024, 2, 1), -30, -30, "Bookshop", "Books", visa},
        {Day(2024, 2, 3), -20, -50, "Cafe", "", visa},
    };
    for (int i = 0; i < 6; ++i) {
        const TParsedTransaction* T = list[i];
        SCOPED_TRACE(i);
        // Row is the 1-based position in the parsed list, not a line number in the file.
        EXPECT_EQ(T->Row(), i + 1);
        EXPECT_DOUBLE_EQ(T->Date(), want[i].date);
        EXPECT_DOUBLE_EQ(T->Amount(), want[i].amount);
        EXPECT_DOUBLE_EQ(T->Balance(), want[i].balance);
        EXPECT_EQ(T->Payee(), want[i].payee);
        EXPECT_EQ(T->MappedCategory(), want[i].category);
        EXPECT_EQ(T->Account(), want[i].account);
    }
    EXPECT_EQ(list[0]->CheckNum(), "101");
    EXPECT_EQ(list[0]->Memo(), "Groceries");
    EXPECT_EQ(list[0]->Cleared(), "X");
    // When the date cannot be read, Date() is 0 but the text as written stays in RawDate().
    EXPECT_EQ(list[3]->RawDate(), "45/45/2024");

    // The third transaction's -120 is exactly its two split amounts, -70 + -50.
    const TParsedTransaction* U = list[2];
    EXPECT_TRUE(U->SplitParent());
    ASSERT_EQ(U->Splits().Count(), 2);
    EXPECT_EQ(U->Splits()[0]->MappedCategory(), "Utilities:Gas");
    EXPECT_EQ(U->Splits()[0]->Memo(), "Gas bill");
    EXPECT_DOUBLE_EQ(U->Splits()[0]->Amount(), -70);
    EXPECT_EQ(U->Splits()[1]->MappedCategory(), "Utilities:Water");
    EXPECT_EQ(U->Splits()[1]->Memo(), "Water bill");
    EXPECT_DOUBLE_EQ(U->Splits()[1]->Amount(), -50);
    // A split part takes its date and payee from its parent transaction.
    EXPECT_TRUE(U->Splits()[1]->SplitPart());
    EXPECT_DOUBLE_EQ(U->Splits()[1]->TransDate(), Day(2024, 1, 15));
    EXPECT_EQ(U->Splits()[1]->Payee(), "Utility Co");
}

// A second reader is run over the same fixture as a cross-check. The salary date is stored as
// 01/10'24, the apostrophe-year form, which the first test reads as January 10, 2024.
TEST_F(QIFReader, TheFixtureReadsTheSameInFinanceQIF)
{
    EXPECT_EQ(FinanceQIFDump(QIFDataPath("two_accounts.qif")),
              "Account|name=Checking|type=Bank\n"
              "Type:Bank|category=Food:Groceries|date=01/05/2024|memo=Groceries|number=101|payee=Corner Store|status=X|transaction=-45.00\n"
              "Type:Bank|category=Salary|date=01/10'24|payee=Employer Inc|transaction=1,500.00\n"
              "Type:Bank|date=01/15/2024|payee=Utility Co|transaction=-120.00"
              "|split=amount=-70.00,category=Utilities:Gas,memo=Gas bill"
              "|split=amount=-50.00,category=Utilities:Water,memo=Water bill\n"
              "Type:Bank|date=45/45/2024|payee=Bad date row|transaction=-10.00\n"
              "Account|name=Visa|type=CCard\n"
              "Type:CCard|category=Books|date=02/01/2024|payee=Bookshop|transaction=-30.00\n"
              "Type:CCard|date=02/03/2024|payee=Cafe|transaction=-20.00\n");
}

// Empty input still raises the start and end events, and creates no account.
TEST_F(QIFReader, EmptyInputRaisesOnlyStartAndEnd)
{
    QStringList empty;
    std::vector<int> modes;
    const int n = TQIFParser::ParseStrings(empty, list,
                                           [&](int mode, int, TParsedTransaction*) {
                                               modes.push_back(mode);
                                               return true;
                                           },
                                           "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(modes, (std::vector<int>{0, 2}));
    EXPECT_EQ(ParsedAccounts().Count(), 0);
}

TEST_F(QIFReader, LinesWithoutHeaderFormOneUnnamedAccount)
{
    // The two records under no header both go into one account.
    EXPECT_EQ(Read("D01/02/2024\nT5\n^\nD01/03/2024\nT6\n^"), 2);
    ASSERT_EQ(ParsedAccounts().Count(), 1);
    EXPECT_EQ(ParsedAccounts()[0]->AccountName(), "");
    EXPECT_EQ(ParsedAccounts()[0]->AccountType(), 0);
}

// Header matching ignores case, as "!type:oth l" shows. The account name is the text after the
// colon, kept exactly as written.
TEST_F(QIFReader, TypeHeaderNamesAndTypesANewAccount)
{
    struct Case {
        const char* header;
        uint8_t type;
        const char* name;
    } cases[] = {
        {"!Type:Bank", 1, "Bank"}, {"!Type:CCard", 2, "CCard"}, {"!Type:Cash", 3, "Cash"},
        {"!Type:Invst", 4, "Invst"}, {"!Type:Oth A", 5, "Oth A"}, {"!type:oth l", 6, "oth l"},
        {"!Type:Invoice", 9, "Invoice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The list and every account are cleared before each case, so each case sees exactly one
        // account.
        list.Clear();
        TParsedAccount::FreeAllAccounts();
        Read(QString(c.header) + "\nD01/02/2024\nT1\n^");
        ASSERT_EQ(ParsedAccounts().Count(), 1);
        EXPECT_EQ(ParsedAccounts()[0]->AccountType(), c.type);
        EXPECT_EQ(ParsedAccounts()[0]->AccountName(), c.name);
    }
}

// One record per case; the check looks at the one transaction it gives.
TEST_F(QIFReader, TransactionCodes)
{
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const TParsedTransaction&)> check;
    };
    // Each text is wrapped in a Bank header and a closing caret by the loop below.
    const Case cases[] = {
        {"date with % and spaces", "D1/ 2/%2024", [](auto& T) { EXPECT_DOUBLE_EQ(T.Date(), Day(2024, 1, 2)); }},
        {"quicken year", "D12/31'99",
         [](auto& T) { EXPECT_DOUBLE_EQ(T.Date(), Day(1999, 12, 31)); }},
        {"unreadable date stays empty", "Dsoon\nT1",
         [](auto& T) {
             // Dsoon cannot be read as a date, so Date() is 0 while RawDate() keeps "soon".
             EXPECT_EQ(T.Date(), 0);
             EXPECT_EQ(T.RawDate(), "soon");
         }},
        {"memo keeps its colon", "MNote: call back", [](auto& T) { EXPECT_EQ(T.Memo(), "Note: call back"); }},
        {"payee", "PAcme", [](auto& T) { EXPECT_EQ(T.Payee(), "Acme"); }},
        {"check number", "N1234", [](auto& T) { EXPECT_EQ(T.CheckNum(), "1234"); }},
        {"N/A is no check number", "NN/A\nT1", [](auto& T) { EXPECT_EQ(T.CheckNum(), ""); }},
        {"second T replaces", "T10\nT-20", [](auto& T) { EXPECT_DOUBLE_EQ(T.Amount(), -20); }},
        {"U after T changes nothing", "T10\nU99", [](auto& T) { EXPECT_DOUBLE_EQ(T.Amount(), 10); }},
        {"U alone", "U-7.5", [](auto& T) { EXPECT_DOUBLE_EQ(T.Amount(), -7.5); }},
        {"$ without split: amount, then transferred", "$12\n$3",
         [](auto& T) {
             // With no S line open, the first $ sets the amount and the second sets the amount
             // transferred.
             EXPECT_DOUBLE_EQ(T.Amount(), 12);
             EXPECT_DOUBLE_EQ(T.AmountTransferred(), 3);
         }},
        {"address lines join", "A1 Main St\nASpringfield\nXAFloor 2\nXAUnit 5",
         [](auto& T) {
             // Several A lines are joined with a space into Address. XA lines are joined the same
             // way into Address2.
             EXPECT_EQ(T.Address(), "1 Main St Springfield");
             EXPECT_EQ(T.Address2(), "Floor 2 Unit 5");
         }},
        {"category with tags", "LFood/Trip", [](auto& T) {
             // The L text is cut at "/": the part before is the category and the part after is the
             // tag.
             EXPECT_EQ(T.MappedCategory(), "Food");
             EXPECT_EQ(T.RawTag(), "Trip");
         }},
        {"cleared and reimbursed", "C*\nF1", [](auto& T) {
             EXPECT_EQ(T.Cleared(), "*");
             EXPECT_EQ(T.Reimbursed(), "1");
         }},
        {"investment fields", "YAcme Corp\nI12.5\nQ10\nO1.25", [](auto& T) {
             EXPECT_EQ(T.SecurityName(), "Acme Corp");
             EXPECT_DOUBLE_EQ(T.Price(), 12.5);
             EXPECT_DOUBLE_EQ(T.Quantity(), 10);
             EXPECT_DOUBLE_EQ(T.Commission(), 1.25);
         }},
        {"memorized kinds", "KD\nT1", [](auto& T) { EXPECT_EQ(T.TransType(), "Deposit transaction"); }},
        {"quoted line", "\"PQuoted\"", [](auto& T) { EXPECT_EQ(T.Payee(), "Quoted"); }},
        {"splits in writer order S E $", "T-3\nSA\nEa\n$-1\nSB\nEb\n$-2",
         [](auto& T) {
             // Each S opens a new split, and the E and $ lines after it fill that split. The
             // parent's T-3 equals -1 + -2.
             ASSERT_EQ(T.Splits().Count(), 2);
             EXPECT_EQ(T.Splits()[1]->MappedCategory(), "B");
             EXPECT_EQ(T.Splits()[1]->Memo(), "b");
             EXPECT_DOUBLE_EQ(T.Splits()[1]->Amount(), -2);
         }},
        {"zero splits are dropped", "T5\nSA\n$0\nSB\n$0", [](auto& T) {
             // Splits whose amount is zero are removed. Once none remain, the transaction is no
             // longer marked as a split parent.
             EXPECT_FALSE(T.SplitParent());
             EXPECT_EQ(T.Splits().Count(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        TParsedAccount::FreeAllAccounts();
        // The test requires that each case produce exactly one transaction.
        ASSERT_EQ(Read(QString("!Type:Bank\n") + c.text + "\n^"), 1);
        ASSERT_EQ(list.Count(), 1);
        c.check(*list[0]);
    }
}

TEST_F(QIFReader, InvestmentAccountReadsNAsAction)
{
    // In an investment account the N line is read as the action. "N/A" is therefore kept here,
    // while a Bank account turns it into an empty check number.
    Read("!Type:Invst\nD01/02/2024\nNN/A\n^\nD01/03/2024\nNBuy\n^");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->InvestmentAction(), "N/A");
    EXPECT_EQ(list[1]->InvestmentAction(), "Buy");
    EXPECT_EQ(list[1]->RawInvestmentAction(), "Buy");
    EXPECT_EQ(list[1]->CheckNum(), "");
}

TEST_F(QIFReader, CaretWithTextIsSplitIntoTwoLines)
{
    lines = QStringList{"!Type:Bank", "D01/02/2024", "T1", "^D01/03/2024", "T2", "^"};
    // An empty callback is accepted. The caret line with text after it is split in place in the
    // caller's list.
    EXPECT_EQ(TQIFParser::ParseStrings(lines, list, {}, "m/d/y"), 2);
    EXPECT_EQ(lines, (QStringList{"!Type:Bank", "D01/02/2024", "T1", "^", "D01/03/2024", "T2", "^"}));
    EXPECT_DOUBLE_EQ(list[1]->Date(), Day(2024, 1, 3));
}

TEST_F(QIFReader, RecordBoundaries)
{
    // An empty line ahead of a cleared line closes the open record.
    EXPECT_EQ(Read("!Type:Bank\nD01/02/2024\nT1\n\nCX\nT2\n^"), 2);
    ASSERT_EQ(list.Count(), 2);
    // The blank line closed the first record before CX was read, so the X belongs to the second
    // record.
    EXPECT_EQ(list[0]->Cleared(), "");
    EXPECT_EQ(list[1]->Cleared(), "X");
    EXPECT_DOUBLE_EQ(list[1]->Amount(), 2);

    // A record of unknown codes only gives nothing; a last record without
    // "^" is kept (without a progress event).
    list.Clear();
    // Zzz and #1 are unknown codes, so their record yields no transaction. The last record has no
    // caret after it.
    lines = QString("!Type:Bank\nZzz\n#1\n^\nD01/02/2024\nT4").split(u'\n');
    int events = 0;
    EXPECT_EQ(TQIFParser::ParseStrings(lines, list,
                                       [&](int mode, int, TParsedTransaction*) {
                                           events += mode == 1;
                                           return true;
                                       },
                                       "m/d/y"),
              1);
    // No mode-1 event fires here. The first record yields nothing, and the kept last record is not
    // followed by a caret.
    EXPECT_EQ(events, 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 4);
}

TEST_F(QIFReader, FalseFromTheProgressEventStops)
{
    lines = QString("!Type:Bank\nT1\n^\nT2\n^\nT3\n^").split(u'\n');
    int ends = 0;
    const int n = TQIFParser::ParseStrings(lines, list,
                                           [&](int mode, int, TParsedTransaction*) {
                                               ends += mode == 2;
                                               // Returning false for the first progress event stops
                                               // the parse after one transaction. The end event is
                                               // still raised exactly once.
                                               return mode != 1;
                                           },
                                           "");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(QIFReader, MemorizedRecordsAreCountedNotAppended)
{
    // The memorized record counts toward the returned 2 but is not added to the list.
    EXPECT_EQ(Read("!Type:Bank\nT5\n^\n!Type:Memorized\nKC\nPRent\nT-900\n^"), 2);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 5);
    // A pattern is not a line of the account: the balance is the real one.
    EXPECT_DOUBLE_EQ(ParsedAccounts()[0]->Balance(), 5);
}

TEST_F(QIFReader, ListsWithoutTransactions)
{
    // This input mixes category, class, security and account lists with AutoSwitch options. Only
    // the Invst record yields a transaction.
    Read("!Type:Cat\nNFood\nDGroceries\nE\n^\n!Type:Class\nNEast\n^\n"
         "!Type:Security\nNAcme Corp\nSACME\nTStock\n^\nNNo Symbol Inc\n^\n"
         "!Option:AutoSwitch\n!Account\nNSavings\nTBank\n^\n!Clear:AutoSwitch\n"
         "!Account\nNBroker\nTInvst\n^\n!Type:Invst\nD01/02/2024\nNBuy\nYAcme Corp\nT100\n^");
    ASSERT_EQ(list.Count(), 1);
    // Accounts that nothing joined are dropped.
    ASSERT_EQ(ParsedAccounts().Count(), 1);
    EXPECT_EQ(ParsedAccounts()[0]->AccountName(), "Broker");
    // The second security record does not inherit the first one's symbol.
    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Objects(0)->Name, "Acme Corp");
    EXPECT_EQ(Securities().Objects(0)->Ticker, "ACME");
    EXPECT_EQ(Securities().Objects(0)->TypeID, "Stock");
}

TEST_F(QIFReader, QuickenDatesSettingReachesTheDateReaderOnlyWhileReading)
{
    // With Quicken dates on, the parser reads '75 as 2075. The same text given directly to
    // ConvertDate afterwards reads as 1975, so the setting reaches the date reader only during the
    // parse.
    TQIFParser::ProcessQuickenDates(true);
    Read("!Type:Bank\nD1/2'75\nT1\n^");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(rtl::YearOf(list[0]->Date()), 2075);
    TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("1/2'75", d, "m/d/y", 0));
    EXPECT_EQ(rtl::YearOf(d), 1975);
}

}  // namespace
