// Accounts and the account list: labels, types, number/name splitting,
// the date range, balances, and ownership when transactions, accounts and
// loaded lists are freed (run under AddressSanitizer).
#include "model/ParsedTransaction.h"
#include "support/ModelTestState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the account model through its public calls, with each test run between two calls to
// ResetTransactionModelForTests so that shared state such as the ParsedAccounts list and the
// ListID counter starts afresh. Accounts enter ParsedAccounts when constructed. Transactions
// attach to them through their constructor, SwitchAccount, AddTransaction or AssignAccount. Most
// objects are therefore made with new and left for an account, a transaction list or
// FreeAllAccounts to free. The freeing tests have few explicit checks; AddressSanitizer and
// LeakSanitizer report a double free or a leak.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTransactionModelForTests(); }
    void TearDown() override { ResetTransactionModelForTests(); }
};

TEST_F(AccountTest, ListIdCountsFromTenMillionAndOne)
{
    // Each new account takes the next number from a counter that starts at 10000001, so the first
    // two give the prefixes 10000001- and 10000002-. This holds only because SetUp reset the
    // counter.
    auto* a = new TParsedAccount;
    auto* b = new TParsedAccount;
    EXPECT_TRUE(a->ListID().startsWith("10000001-")) << a->ListID().toStdString();
    EXPECT_TRUE(b->ListID().startsWith("10000002-")) << b->ListID().toStdString();
    // A fresh account has no name, id or type, so its label falls back to Default, as in
    // GetAccountLabel's empty case.
    EXPECT_EQ(a->TargetCurrencyMT940(), "EUR");
    EXPECT_EQ(a->ExchangeRate(), 1.0);
    EXPECT_EQ(a->AccountLabel(), "Default");
    // Construction alone lists the account in ParsedAccounts, in creation order.
    EXPECT_EQ(ParsedAccounts().Count(), 2);
    EXPECT_EQ(ParsedAccounts().IndexOf(b), 1);
}

TEST_F(AccountTest, GetAccountLabel)
{
    struct Case {
        const char* name;
        const char* id;
        const char* type;
        const char* label;
    };
    // The cases give the label rules. Name and id are joined by a colon when both are set.
    // Otherwise the name wins, then the id, then the type, and Default when all three are empty.
    // Only ASCII letters are upper-cased, so the é in Café stays lower case.
    const Case cases[] = {
        {"Checking", "1234", "", "CHECKING:1234"},
        {"", "", "", "Default"},
        {"", "", "Bank", "BANK"},
        {"", "77a", "Bank", "77A"},
        {"Caf\u00e9", "", "", "CAF\u00e9"},  // ASCII letters only
        {"Savings", "", "x", "SAVINGS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TParsedAccount::GetAccountLabel(QString::fromUtf8(c.name), c.id, c.type),
                  QString::fromUtf8(c.label))
            << c.name;
}

TEST_F(AccountTest, GetAccountIDAndFinals)
{
    struct Case {
        const char* id;
        const char* sub;
        const char* expected;
    };
    // GetAccountID joins AccountID and SubAccountID with a dash. It gives one alone when the other
    // is empty or when both are equal: 12 and 12 give 12, while 12 and 34 give 12-34.
    const Case cases[] = {{"12", "12", "12"}, {"12", "34", "12-34"}, {"", "34", "34"}, {"12", "", "12"}};
    auto* A = new TParsedAccount;
    for (const Case& c : cases) {
        A->SetAccountID(c.id);
        A->SetSubAccountID(c.sub);
        EXPECT_EQ(A->GetAccountID(), c.expected);
    }
    A->SetAccountName("Cash");
    A->SetAccountID("1");
    A->SetAccountRawType("Bank");
    EXPECT_EQ(A->FinalAccountNameIIF(), "Cash");
    EXPECT_EQ(A->FinalAccountID(), "1");
    // The target values replace the final IIF name, the final ID and the IIF type, which is
    // trimmed. The QIF name and QIF type keep the account's own values.
    A->SetTargetAccountNameIIF("Other");
    A->SetTargetAccountID("9");
    A->SetTargetAccountRawTypeIIF("  CCARD ");
    EXPECT_EQ(A->FinalAccountNameIIF(), "Other");
    EXPECT_EQ(A->FinalAccountNameQIF(), "Cash");
    EXPECT_EQ(A->FinalAccountID(), "9");
    EXPECT_EQ(A->FinalAccountRawTypeIIF(), "CCARD");
    EXPECT_EQ(A->FinalAccountRawTypeQIF(), "Bank");
    // QBJAccountName upper-cases the name and appends # and the account's own ID, 1 here, not the
    // target ID 9.
    EXPECT_EQ(A->QBJAccountName(), "CASH#1");
    // GetAccountRawType maps type 2 to CREDITCARD and returns the given text for a type it does
    // not map, such as 9.
    EXPECT_EQ(TParsedAccount::GetAccountRawType(2, "x"), "CREDITCARD");
    EXPECT_EQ(TParsedAccount::GetAccountRawType(9, "x"), "x");
}

TEST_F(AccountTest, GetAccountType)
{
    struct Case {
        const char* text;
        int type;
    };
    // Keywords are matched without regard to case (cheQuing gives 1). Line of Credit and Brokerage
    // fall to 0, while CreditLine gives 7, so the wording and order of the rules matter when one
    // is added.
    const Case cases[] = {
        {"Checking", 1},      {"Bank Account", 1}, {"Credit Card", 2},
        {"Visa 1234", 2},     {"Petty Cash", 3},   {"Savings", 8},
        {"Line of Credit", 0}, {"CreditLine", 7},  {"Brokerage", 0},
        {"Investments", 4},   {"Accounts Payable - Bills", 10}, {"Invoices", 9},
        {"401k plan", 4},     {"cheQuing", 1},     {"", 0},
        {"Mastercard", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.type) << c.text;

    auto* A = new TParsedAccount;
    // SetAccountRawType trims its text, and AccountType is derived from the trimmed raw type.
    A->SetAccountRawType(" credit card ");
    EXPECT_EQ(A->AccountRawType(), "credit card");
    EXPECT_EQ(A->AccountType(), 2);
}

TEST_F(AccountTest, PopulateAccountIDName)
{
    struct Case {
        const char* text;
        const char* name;
        const char* id;
    };
    // A text of colon-separated levels, each written as number · name, yields the names joined by
    // colons and the numbers joined by colons. If any level lacks a number, or a trailing colon
    // leaves an empty level, both fields keep their old values. Text with no number at all becomes
    // the name and leaves the ID alone.
    const Case cases[] = {
        {"1000 \u00B7 Checking:1010 \u00B7 Petty", "Checking:Petty", "1000:1010"},
        {"Checking", "Checking", "keep"},
        {"1000 \u00B7 Checking:Petty", "old", "keep"},  // a level without a number
        {" 1 \u00B7 A ", "A", "1"},
        {"1000 \u00B7 Checking:", "old", "keep"},
    };
    for (const Case& c : cases) {
        // A fresh account per case keeps a value left by one case from making the next one pass.
        auto* A = new TParsedAccount;
        A->SetAccountName("old");
        A->SetAccountID("keep");
        A->PopulateAccountIDName(QString::fromUtf8(c.text));
        EXPECT_EQ(A->AccountName(), c.name) << c.text;
        EXPECT_EQ(A->AccountID(), c.id) << c.text;
    }
}

TEST_F(AccountTest, FindOrCreateFollowsLabels)
{
    // Lookup uses the label each listed account computes now from its name and ID, as the renames
    // below show.
    TParsedAccount* a = TParsedAccount::FindOrCreateAccount("CHECKING:1234");
    a->SetAccountName("Checking");
    a->SetAccountID("1234");
    EXPECT_EQ(TParsedAccount::FindOrCreateAccount("CHECKING:1234"), a);
    TParsedAccount* other = TParsedAccount::FindOrCreateAccount("checking:1234");
    EXPECT_NE(other, a);  // labels compare case-sensitively
    EXPECT_EQ(ParsedAccounts().Count(), 2);

    // The first listed account with the label wins, also after renames.
    other->SetAccountName("Checking");
    other->SetAccountID("1234");
    EXPECT_EQ(TParsedAccount::FindOrCreateAccount("CHECKING:1234"), a);
    // With ID 1, a's label becomes CHECKING:1, so other is the first match. Restoring the ID makes
    // a win again because the search goes in list order.
    a->SetAccountID("1");
    EXPECT_EQ(TParsedAccount::FindOrCreateAccount("CHECKING:1234"), other);
    a->SetAccountID("1234");
    EXPECT_EQ(TParsedAccount::FindOrCreateAccount("CHECKING:1234"), a);
    // Deleting an account takes it out of ParsedAccounts, so the next lookup finds other.
    delete a;
    EXPECT_EQ(TParsedAccount::FindOrCreateAccount("CHECKING:1234"), other);
    // Asking for the label of the account itself returns that same account.
    EXPECT_EQ(other->AssignParentAccount("CHECKING:1234", "file"), other);

    // ClearAccounts empties the list without freeing the accounts: other is still used below and
    // is deleted by hand.
    TParsedAccount::ClearAccounts();
    EXPECT_EQ(ParsedAccounts().Count(), 0);
    // With the list empty, the lookup creates a new account.
    TParsedAccount* fresh = TParsedAccount::FindOrCreateAccount("CHECKING:1234");
    EXPECT_NE(fresh, other);
    delete other;  // no longer listed: leaves nothing behind
    EXPECT_EQ(ParsedAccounts().Count(), 1);
}

TEST_F(AccountTest, AddAndRemoveTransactions)
{
    auto* A = new TParsedAccount;
    auto* B = new TParsedAccount;
    TParsedTransactionList list;
    auto* t = new TParsedTransaction(A);  // joins its owner account, untouched
    list.Add(t);
    EXPECT_EQ(t->Account(), A);
    EXPECT_FALSE(t->isTouched());
    // Adding a transaction the account already holds leaves one entry, not two.
    A->AddTransaction(t);
    EXPECT_EQ(A->Transactions().size(), 1u);

    // Moving: the transaction is listed in one account only.
    t->SwitchAccount(B);
    // SwitchAccount marks the transaction touched, unlike joining through the constructor.
    EXPECT_TRUE(t->isTouched());
    EXPECT_FALSE(A->HasTransactions());
    EXPECT_EQ(B->Transactions(), TTransactionRefs{t});
    // AddTransaction also moves: it takes t out of B and sets its account to A.
    A->AddTransaction(t);
    EXPECT_FALSE(B->HasTransactions());
    EXPECT_EQ(t->Account(), A);
    // Switching to nullptr returns nullptr. As the check after RemoveTransaction shows, it leaves
    // t's account at A.
    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);

    // RemoveTransaction keeps the reference.
    A->RemoveTransaction(t);
    EXPECT_EQ(t->Account(), A);
    EXPECT_FALSE(A->HasTransactions());
    list.Clear();  // t is not listed anywhere: nothing dangles
    EXPECT_FALSE(A->HasTransactions());
}

TEST_F(AccountTest, OrderOfTransactionsSurvivesRemovals)
{
    auto* A = new TParsedAccount;
    TParsedTransactionList list;
    // The transactions are switched into A in row order, so A's list starts as rows 0 to 99.
    for (int i = 0; i < 100; ++i) {
        auto* t = new TParsedTransaction;
        t->SetRow(i);
        t->SwitchAccount(A);
        list.Add(t);
    }
    // Deleting from the back keeps earlier indexes valid, so list index i still holds row i when
    // it is deleted.
    for (int i = 98; i >= 0; i -= 2)  // every even row goes
        list.Delete(i);
    // Each deletion also takes the transaction out of A, and the rest keep their order: position i
    // holds row 2i+1.
    const TTransactionRefs& left = A->Transactions();
    ASSERT_EQ(left.size(), 50u);
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i]->Row(), static_cast<int>(2 * i + 1));
    EXPECT_EQ(A->TransactionCount(), 50);
}

TEST_F(AccountTest, DateRangeWidening)
{
    auto* A = new TParsedAccount;
    TParsedTransactionList list;
    auto add = [&](TDate d) {
        auto* t = new TParsedTransaction;
        t->SetDate(d);
        t->SwitchAccount(A);
        list.Add(t);
        return t;
    };
    // Adding widens the range step by step: 100 and then 90 give min 90 and max 100.
    add(100);
    add(90);
    TParsedTransaction* undated = add(0);
    EXPECT_EQ(A->MinDate(), 0);  // a 0 date resets MinDate
    EXPECT_EQ(A->MaxDate(), 100);
    TParsedTransaction* late = add(120);
    EXPECT_EQ(A->MinDate(), 120);
    EXPECT_EQ(A->MaxDate(), 120);

    // Removal recomputes in list order: 100, 90, 0 -> min 0.
    list.Remove(late);
    EXPECT_EQ(A->MinDate(), 0);
    EXPECT_EQ(A->MaxDate(), 100);
    // Without the 0 date, the recompute over 100 and 90 gives min 90.
    list.Remove(undated);
    EXPECT_EQ(A->MinDate(), 90);
    // A date write widens after the pending refresh.
    list.Remove(list[0]);  // refresh pending: only 90 is left
    // With only 90 left and a refresh pending, writing 95 widens MaxDate but keeps the stale
    // MinDate of 90 until RefreshMinMaxDate recomputes it.
    list[0]->SetDate(95);
    EXPECT_EQ(A->MinDate(), 90);
    EXPECT_EQ(A->MaxDate(), 95);
    A->RefreshMinMaxDate();
    EXPECT_EQ(A->MinDate(), 95);
    // SetMinDate stores its value directly, even one below every transaction date.
    A->SetMinDate(1);
    EXPECT_EQ(A->MinDate(), 1);
}

TEST_F(AccountTest, Balances)
{
    auto* A = new TParsedAccount;
    TParsedTransactionList list;
    for (double amount : {10.0, -4.0, 2.5}) {
        auto* t = new TParsedTransaction;
        t->SetAmount(amount);
        t->SwitchAccount(A);
        list.Add(t);
    }
    // ApplyBalance(true, false) parses the raw text into Balance and walks forward. The first row
    // gets 100, and each later row adds the amount before it: 100+10=110, then 110-4=106.
    A->SetRawBalance("100");
    A->ApplyBalance(true, false);
    EXPECT_EQ(A->Balance(), 100.0);
    EXPECT_EQ(list[0]->Balance(), 100.0);
    EXPECT_EQ(list[1]->Balance(), 110.0);
    EXPECT_EQ(list[2]->Balance(), 106.0);

    // This raw text does not parse, and the run below works from the Balance of 50 set directly.
    A->SetRawBalance("not a number");
    A->SetBalance(50);
    A->ApplyBalance(false, false);  // from the end, without rates
    // Walking back from the end, the last row holds 50, and each earlier row is the later balance
    // minus the later row's amount: 50-2.5=47.5, then 47.5+4=51.5.
    EXPECT_EQ(list[2]->Balance(), 50.0);
    EXPECT_EQ(list[1]->Balance(), 47.5);
    EXPECT_EQ(list[0]->Balance(), 51.5);

    // Oldest first: walks from the end. EndBalances gives the same figures
    // without setting them.
    list[0]->SetDate(1);
    list[2]->SetDate(3);
    // A marker value shows that EndBalances computes its figures without writing them.
    list[2]->SetBalance(-1);
    auto ends = A->EndBalances();
    EXPECT_EQ(list[2]->Balance(), -1.0);
    A->ApplyEndBalanceToTransactions();
    EXPECT_EQ(list[2]->Balance(), 50.0);
    for (TParsedTransaction* t : list)
        EXPECT_EQ(ends.value(t), t->Balance());
    // Newest first: walks from the start, backwards.
    list[0]->SetDate(5);
    // The dates are now 5, none and 3, so the first row is newest. It gets 50, and the next row is
    // 50 minus the first amount: 50-10=40.
    ends = A->EndBalances();
    A->ApplyEndBalanceToTransactions();
    EXPECT_EQ(list[0]->Balance(), 50.0);
    EXPECT_EQ(list[1]->Balance(), 40.0);
    for (TParsedTransaction* t : list)
        EXPECT_EQ(ends.value(t), t->Balance());

    // An account with no transactions keeps its own balance.
    auto* empty = new TParsedAccount;
    empty->SetBalance(7);
    empty->ApplyEndBalanceToTransactions();  // nothing to do, no crash
    EXPECT_EQ(empty->Balance(), 7.0);
}

TEST_F(AccountTest, FreeingAnAccountFreesItsTransactions)
{
    auto* A = new TParsedAccount;
    std::vector<TParsedAccount*> told;
    // The deletion below must call this callback exactly once, passing the account being deleted.
    A->AddViewNotify([&told](TParsedAccount* sender) { told.push_back(sender); });
    new TParsedTransaction(A);
    new TParsedTransaction(A);
    auto* withSplit = new TParsedTransaction(A);
    // The split was created with A as owner, so TransactionCount includes it and comes to 4.
    withSplit->AddSplitTransaction(new TParsedTransaction(A));  // a split in the same account
    EXPECT_EQ(A->TransactionCount(), 4);
    delete A;  // frees all of them (ASan/LSan check the rest)
    // After the delete, A is only compared as a pointer.
    EXPECT_EQ(ParsedAccounts().IndexOf(A), -1);
    EXPECT_EQ(ParsedAccounts().Count(), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], A);
}

TEST_F(AccountTest, FreeingAnAccountDetachesListedTransactions)
{
    TParsedTransactionList list;
    auto* A = new TParsedAccount;
    auto* owned = new TParsedTransaction(A);
    list.Add(owned);
    auto* loose = new TParsedTransaction(A);
    (void)loose;
    delete A;  // frees the loose one, detaches the one the list owns
    ASSERT_EQ(list.Count(), 1);
    // A detached transaction has no account, and AccountName, which reads from the account, gives
    // an empty text.
    EXPECT_EQ(owned->Account(), nullptr);
    EXPECT_EQ(owned->AccountName(), "");
    // The list still owns owned and frees it here.
    list.Clear();
}

TEST_F(AccountTest, DestroyButKeepAccountLeavesNoEntry)
{
    auto* A = new TParsedAccount;
    auto* t = new TParsedTransaction(A);
    auto* u = new TParsedTransaction(A);
    u->SetDate(10);
    // t leaves A's list, and the date range is recomputed from u alone.
    t->DestroyButKeepAccount();
    EXPECT_EQ(A->Transactions(), TTransactionRefs{u});
    EXPECT_EQ(A->MinDate(), 10);
    delete A;  // frees u; t is not touched again
}

TEST_F(AccountTest, ClearingLoadedDataEmptiesEverything)
{
    TParsedTransactionList list;
    for (int i = 0; i < 1000; ++i) {
        auto* t = new TParsedTransaction;
        // AssignAccount finds or creates an account by label, so the labels 0 to 6 give seven
        // accounts shared by 1000 transactions.
        t->AssignAccount(QString::number(i % 7))->SetAccountName(QString::number(i % 7));
        if (i % 10 == 0)
            t->AddSplitTransaction(new TParsedTransaction);
        list.Add(t);
    }
    EXPECT_EQ(ParsedAccounts().Count(), 7);
    // Clearing the list frees the transactions and their splits and empties every account, but the
    // accounts stay listed until FreeAllAccounts.
    list.Clear();
    for (TParsedAccount* A : ParsedAccounts())
        EXPECT_FALSE(A->HasTransactions());
    TParsedAccount::FreeAllAccounts();
    EXPECT_EQ(ParsedAccounts().Count(), 0);
}

// Loading and freeing a large journal stays linear: one account per row
// (rows whose account text carries numbers) and one shared account.
TEST_F(AccountTest, LargeJournalIsLinear)
{
    // The count is large enough that a cost growing with the number of rows, paid on each row,
    // would make the loop and the frees slow.
    const int n = 200000;
    TTransactionRefs all;
    all.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto* t = new TParsedTransaction;
        t->SetDate(40000 + i % 300);
        if (i % 2 == 0) {
            const QString text = QString::fromUtf8("1000 \u00B7 Checking");
            // The label of "1000 · Checking" is the text upper-cased. PopulateAccountIDName then
            // sets the name Checking and the ID 1000, so the account's label becomes CHECKING:1000
            // and never matches again. Each even row therefore creates its own account, which
            // gives the n/2 + 1 below.
            TParsedAccount* A = t->AssignAccount(TParsedAccount::GetAccountLabel(text, "", ""));
            A->SetAccountName(text);
            A->PopulateAccountIDName(text);
        } else {
            // The name Shared with no ID keeps the label SHARED, so every odd row finds the same
            // account.
            t->AssignAccount("SHARED")->SetAccountName("Shared");
        }
        all.push_back(t);
    }
    EXPECT_EQ(ParsedAccounts().Count(), n / 2 + 1);
    // Free in load order: the shared account loses its first entries first.
    for (TParsedTransaction* t : all)
        delete t;
    TParsedAccount::FreeAllAccounts();
    EXPECT_EQ(ParsedAccounts().Count(), 0);
}

}  // namespace
