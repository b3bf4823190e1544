// Transactions: defaults, the touched flag, coupled setters, computed
// reads, splits, issue lines, the security registry, orderings.
#include "model/ParsedTransaction.h"
#include "support/ModelTestState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// Tests the transaction model. It covers defaults, which setters mark a transaction touched,
// fields that follow one another (amount sides, dates, raw and mapped texts), values computed on
// read and splits owned by their parent. It also covers issue reporting through IssueLine,
// TIssueSink and TIssueList, the global security registry, and the comparisons used to sort by
// account. SetUp and TearDown reset the shared model state. A transaction on the stack that joins
// an account is taken out of it before the accounts are freed.
class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTransactionModelForTests(); }
    void TearDown() override { ResetTransactionModelForTests(); }
};

TEST_F(TransactionTest, FixedSizeStaysLean)
{
    // RecordProperty writes both sizes into the test report, so growth can be followed even while
    // the limit holds.
    RecordProperty("sizeof_TParsedTransaction", static_cast<int>(sizeof(TParsedTransaction)));
    RecordProperty("sizeof_TParsedAccount", static_cast<int>(sizeof(TParsedAccount)));
    // A journal of a million lines holds a million of these at once.
    EXPECT_LE(sizeof(TParsedTransaction), 272u);
}

TEST_F(TransactionTest, NewTransactionDefaults)
{
    TParsedTransaction t;
    // Without an account, AccountName reads empty and AccountType reads 0.
    EXPECT_TRUE(t.Selected());
    EXPECT_EQ(t.Rate(), 1.0);
    EXPECT_EQ(t.ParsedFileIndex(), -1);
    EXPECT_FALSE(t.isTouched());
    EXPECT_EQ(t.Amount(), 0.0);
    EXPECT_EQ(t.Splits().Count(), 0);
    EXPECT_EQ(t.Account(), nullptr);
    EXPECT_EQ(t.Id(), 0);
    EXPECT_EQ(t.Price(), 0.0);
    EXPECT_TRUE(t.SecurityName().isEmpty());
    EXPECT_EQ(t.AccountName(), QString());
    EXPECT_EQ(t.AccountType(), 0);
}

TEST_F(TransactionTest, TouchedFlagPerWrite)
{
    using Write = std::function<void(TParsedTransaction&)>;
    struct Case {
        const char* name;
        Write write;
        bool touches;
    };
    // Each case writes one field on a fresh transaction. Selection, file index and the raw inputs
    // do not touch it. Every other write touches it, even one that writes zero, empty or false, so
    // touched means written rather than changed.
    const Case cases[] = {
        {"Selected", [](TParsedTransaction& t) { t.SetSelected(false); }, false},
        {"RawAmount", [](TParsedTransaction& t) { t.SetRawAmount("12.00"); }, false},
        {"RawInvestmentAction", [](TParsedTransaction& t) { t.SetRawInvestmentAction("BUY"); }, false},
        {"ParsedFileIndex", [](TParsedTransaction& t) { t.SetParsedFileIndex(3); }, false},
        {"Row", [](TParsedTransaction& t) { t.SetRow(1); }, true},
        {"Date", [](TParsedTransaction& t) { t.SetDate(45000); }, true},
        {"TransDate", [](TParsedTransaction& t) { t.SetTransDate(45000); }, true},
        {"Amount 0", [](TParsedTransaction& t) { t.SetAmount(0); }, true},
        {"AmountIn", [](TParsedTransaction& t) { t.SetAmountIn(1); }, true},
        {"Memo empty", [](TParsedTransaction& t) { t.SetMemo(""); }, true},
        {"Payee", [](TParsedTransaction& t) { t.SetPayee("x"); }, true},
        {"Entry", [](TParsedTransaction& t) { t.SetEntry("7"); }, true},
        {"Billable", [](TParsedTransaction& t) { t.SetBillable(false); }, true},
        {"Price 0 (no extra block)", [](TParsedTransaction& t) { t.SetPrice(0); }, true},
        {"SecurityName", [](TParsedTransaction& t) { t.SetSecurityName("ACME"); }, true},
        {"Address", [](TParsedTransaction& t) { t.SetAddress(""); }, true},
        {"SplitPart", [](TParsedTransaction& t) { t.SetSplitPart(true); }, true},
        {"Balance", [](TParsedTransaction& t) { t.SetBalance(5); }, true},
        {"AssignAccount", [](TParsedTransaction& t) { t.AssignAccount("Default"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        c.write(t);
        EXPECT_EQ(t.isTouched(), c.touches);
        // SetNotTouched must clear the flag whatever set it.
        t.SetNotTouched();
        EXPECT_FALSE(t.isTouched());
    }
    // The AssignAccount case created an account in the global list, and this frees it.
    TParsedAccount::FreeAllAccounts();
}

TEST_F(TransactionTest, AmountWrites)
{
    TParsedTransaction t;
    // A negative amount goes to AmountOut as its magnitude, and AmountIn becomes 0.
    t.SetAmount(-12.5);
    EXPECT_EQ(t.AmountIn(), 0.0);
    EXPECT_EQ(t.AmountOut(), 12.5);
    EXPECT_EQ(t.Amount(), -12.5);
    EXPECT_TRUE(t.HasAmount());

    TParsedTransaction z;
    // Writing zero still counts as having an amount, so HasAmount reflects a write, not a nonzero
    // value.
    z.SetAmount(0);
    EXPECT_TRUE(z.HasAmount());
    EXPECT_EQ(z.AmountIn(), 0.0);
    EXPECT_EQ(z.AmountOut(), 0.0);

    TParsedTransaction io;
    io.SetAmountOut(3);
    // A nonzero write to one side clears the other: 3 out and then 5 in leaves out at 0.
    io.SetAmountIn(5);
    EXPECT_EQ(io.AmountOut(), 0.0);
    EXPECT_EQ(io.AmountIn(), 5.0);
    io.SetAmountIn(0);  // a zero leaves the other side as it was
    io.SetAmountOut(3);
    io.SetAmountIn(0);
    EXPECT_EQ(io.AmountOut(), 3.0);
}

TEST_F(TransactionTest, AmountSidesFollowEveryWriteOrder)
{
    // AmountIn and AmountOut against two plain numbers written by the same
    // rules, over long random runs of writes of both signs, zeros and NaN.
    struct TPlain {
        double in = 0, out = 0;
        // The reference rules: a nonzero write to one side zeroes the other, and a zero write
        // stores +0.0, so -0.0 never shows. Set sends a positive value to in and anything else but
        // zero, NaN included, negated to out.
        void SetIn(double v) { in = v == 0 ? 0.0 : v; if (v != 0) out = 0; }
        void SetOut(double v) { out = v == 0 ? 0.0 : v; if (v != 0) in = 0; }
        void Set(double v) { in = v > 0 ? v : 0.0; out = v > 0 ? 0.0 : (v == 0 ? 0.0 : -v); }
    };
    // Two NaNs count as the same, and +0 is told from -0 by the sign bit, which plain == would not
    // do.
    auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    const double values[] = {0.0, -0.0, 7.25, -7.25, 1e300, -3, std::nan("")};
    unsigned seed = 12345;
    // A fixed-seed linear congruential generator makes every run repeatable, so a failing run and
    // step can be traced.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xFFFF; };
    for (int run = 0; run < 200; ++run) {
        TParsedTransaction t;
        TPlain p;
        for (int step = 0; step < 12; ++step) {
            const double v = values[next() % std::size(values)];
            switch (next() % 3) {
            case 0: t.SetAmountIn(v); p.SetIn(v); break;
            case 1: t.SetAmountOut(v); p.SetOut(v); break;
            default: t.SetAmount(v); p.Set(v); break;
            }
            ASSERT_TRUE(same(t.AmountIn(), p.in)) << run << " " << step;
            ASSERT_TRUE(same(t.AmountOut(), p.out)) << run << " " << step;
            // Amount must always equal in minus out under the reference rules.
            ASSERT_TRUE(same(t.Amount(), p.in - p.out)) << run << " " << step;
        }
    }
}

TEST_F(TransactionTest, EmptyListsAnswerEveryCallAndComeBackAfterClear)
{
    TParsedTransactionList list;
    // Every call must be defined on an empty list. Lookups give nullptr or -1, and Delete, Sort
    // and Clear do nothing.
    auto checkEmpty = [&list] {
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(list.First(), nullptr);
        EXPECT_EQ(list.Last(), nullptr);
        EXPECT_EQ(list.Items(0), nullptr);
        EXPECT_EQ(list.IndexOf(nullptr), -1);
        EXPECT_EQ(list.Extract(0), nullptr);
        EXPECT_EQ(list.Remove(nullptr), -1);
        EXPECT_TRUE(list.Refs().empty());
        EXPECT_TRUE(list.begin() == list.end());
        list.Delete(0);
        list.Sort(CompareByFinalAccountID);
        list.Clear();
    };
    checkEmpty();
    // Two rounds show the list works again after Clear.
    for (int round = 0; round < 2; ++round) {
        auto* a = new TParsedTransaction;
        auto* b = new TParsedTransaction;
        list.Insert(5, b);  // clamped to the end
        // A negative index inserts at the front, so a ends up first.
        list.Insert(-1, a);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.First(), a);
        EXPECT_EQ(list.Last(), b);
        EXPECT_EQ(list.IndexOf(b), 1);
        // Extract takes the item out of the list without freeing it.
        TParsedTransaction* out = list.Extract(0);
        EXPECT_EQ(out, a);
        delete out;  // no longer owned by the list
        list.Clear();
        checkEmpty();
    }
    // A transaction's splits are such a list.
    TParsedTransaction t;
    EXPECT_TRUE(t.Splits().IsEmpty());
    EXPECT_EQ(std::as_const(t).Splits().Count(), 0);
}

TEST_F(TransactionTest, ZeroIsNeverNegative)
{
    TParsedTransaction t;
    for (double v : {0.0, -0.0}) {
        t.SetAmount(v);
        EXPECT_FALSE(std::signbit(t.AmountIn()));
        EXPECT_FALSE(std::signbit(t.AmountOut()));
        EXPECT_FALSE(std::signbit(t.Amount()));
        // The format has its own negative section and would print -0.00 for a negative zero, so
        // this checks that Amount never carries one.
        EXPECT_EQ(rtl::FormatFloat("0.00;-0.00", t.Amount()), "0.00");
    }
    t.SetAmountOut(-0.0);
    t.SetBalance(-0.0);
    t.SetPrice(-0.0);
    EXPECT_FALSE(std::signbit(t.AmountOut()));
    EXPECT_FALSE(std::signbit(t.Balance()));
    EXPECT_FALSE(std::signbit(t.Price()));

    TParsedTransactionList list;
    list.Add(new TParsedTransaction);
    list[0]->SetAmount(0);
    // Reversing the sign of 0 must still give +0.
    TParsedTransactionHelper::ReverseAmountSign(list.Refs());
    EXPECT_FALSE(std::signbit(list[0]->AmountOut()));
    EXPECT_FALSE(std::signbit(list[0]->Amount()));
}

TEST_F(TransactionTest, DateCouplings)
{
    TParsedTransaction t;
    // SetTransDate fills Date only while Date is 0, and it leaves InitiatedDate alone.
    t.SetTransDate(45000);
    EXPECT_EQ(t.Date(), 45000);
    EXPECT_EQ(t.InitiatedDate(), 0);
    t.SetTransDate(45001);  // Date is no longer 0
    EXPECT_EQ(t.Date(), 45000);

    TParsedTransaction d;
    // SetDate fills InitiatedDate only the first time, so 45002 stays after the write of 45003.
    d.SetDate(45002);
    EXPECT_EQ(d.InitiatedDate(), 45002);
    d.SetDate(45003);
    EXPECT_EQ(d.InitiatedDate(), 45002);

    TParsedTransaction p;
    // SetPostDate fills an empty Date. The raw post date likewise fills RawDate only once.
    p.SetPostDate(45004);
    EXPECT_EQ(p.Date(), 45004);
    EXPECT_EQ(p.InitiatedDate(), 0);
    p.SetRawPostDate("1/2/2023");
    EXPECT_EQ(p.RawDate(), "1/2/2023");
    p.SetRawPostDate("1/3/2023");
    EXPECT_EQ(p.RawDate(), "1/2/2023");
    EXPECT_EQ(p.RawPostDate(), "1/3/2023");
}

TEST_F(TransactionTest, TextWrites)
{
    TParsedTransaction t;
    // The raw category splits at the first slash into a category and a tag. RawCategory then reads
    // back as category, " /" and tag.
    t.SetRawCategory("Food/Lunch, Team");
    EXPECT_EQ(t.RawJustCategory(), "Food");
    EXPECT_EQ(t.RawTag(), "Lunch, Team");
    EXPECT_EQ(t.MappedCategory(), "Food");
    EXPECT_EQ(t.RawCategory(), "Food /Lunch, Team");
    EXPECT_TRUE(t.HasCategory());

    t.SetRawCategory("A/B/C");
    EXPECT_EQ(t.RawJustCategory(), "A");
    EXPECT_EQ(t.RawTag(), "B/C");
    t.SetRawCategory("Plain");
    EXPECT_EQ(t.RawTag(), "");
    EXPECT_EQ(t.RawCategory(), "Plain");

    // SetRawTag trims each comma-separated part and joins the parts with " /". A tag taken from
    // SetRawCategory keeps its commas.
    t.SetRawTag("x , y,z");
    EXPECT_EQ(t.RawTag(), "x /y /z");
    t.SetRawTag("a, b ,c");
    EXPECT_EQ(t.RawTag(), "a /b /c");

    TParsedTransaction m;
    // HasMemo is true only for a memo written directly, not for one that follows RawMemo.
    m.SetRawMemo("Ref");
    EXPECT_EQ(m.Memo(), "Ref");
    EXPECT_FALSE(m.HasMemo());
    m.SetMemo("Other");
    EXPECT_TRUE(m.HasMemo());
    EXPECT_EQ(m.RawMemo(), "Ref");

    TParsedTransaction n;
    // The entity &AMP; becomes the word "and", and Payee and MappedPayee follow the raw name.
    n.SetRawName("Smith &AMP; Sons");
    EXPECT_EQ(n.RawName(), "Smith and Sons");
    EXPECT_EQ(n.Payee(), "Smith and Sons");
    EXPECT_EQ(n.MappedPayee(), "Smith and Sons");
    // A middle dot in the payee becomes a dash, and RawName is not affected.
    n.SetPayee(QString::fromUtf8("1000 \u00B7 Cash"));
    EXPECT_EQ(n.Payee(), "1000 - Cash");
    EXPECT_EQ(n.MappedPayee(), "1000 - Cash");
    EXPECT_EQ(n.RawName(), "Smith and Sons");
    // Texts outside the normalised set are stored as they are.
    n.SetRawClass(QString::fromUtf8(" A \u00B7 B "));
    EXPECT_EQ(n.RawClass(), QString::fromUtf8(" A \u00B7 B "));

    TParsedTransaction c;
    // Writing CheckNum does not change the raw check number it followed.
    c.SetRawCheckNum("#12");
    EXPECT_EQ(c.CheckNum(), "#12");
    c.SetCheckNum("13");
    EXPECT_EQ(c.RawCheckNum(), "#12");
}

TEST_F(TransactionTest, ComputedReads)
{
    TParsedTransaction t;
    // Notes joins memo and Reference2 with a space. Description prefers the payee over the memo.
    // NotesWithoutCategory gives "payee: memo". Each part appears only when present.
    t.SetReference2("R1");
    EXPECT_EQ(t.Notes(), "R1");
    EXPECT_EQ(t.Description(), "");
    EXPECT_EQ(t.NotesWithoutCategory(), "");
    t.SetMemo("M");
    EXPECT_EQ(t.Description(), "M");
    EXPECT_EQ(t.NotesWithoutCategory(), "M");
    t.SetPayee("P");
    EXPECT_EQ(t.Description(), "P");
    EXPECT_EQ(t.DescriptionOriginal(), "P");
    EXPECT_EQ(t.NotesWithoutCategory(), "P: M");
    EXPECT_EQ(t.Notes(), "M R1");

    // ClassTag gives the class when one is set, and the tag otherwise.
    t.SetRawTag("tag");
    EXPECT_EQ(t.ClassTag(), "tag");
    t.SetRawClass("cls");
    EXPECT_EQ(t.ClassTag(), "cls");

    TParsedTransaction p;
    // Price is derived from amount, commission and quantity: the amount's magnitude less the
    // commission, 100, over 3 gives 33.333…, which the expected 33.3333 shows is rounded to four
    // decimals.
    p.SetAmount(-100.005);
    p.SetCommission(0.005);
    p.SetQuantity(3);
    EXPECT_DOUBLE_EQ(p.Price(), 33.3333);
    p.SetPrice(12);
    EXPECT_EQ(p.Price(), 12.0);
    TParsedTransaction noQuantity;
    // With no quantity, the derived price is 0.
    noQuantity.SetAmount(5);
    EXPECT_EQ(noQuantity.Price(), 0.0);
}

TEST_F(TransactionTest, AccountDerivedReads)
{
    TParsedTransaction t;
    // Currency reads empty without an account, then the account's currency, then the transaction's
    // own once set.
    EXPECT_EQ(t.Currency(), "");
    TParsedAccount* A = t.AssignAccount("DEFAULT-NEW");
    A->SetCurrency("EUR");
    A->SetAccountName("Checking");
    A->SetAccountID("12");
    A->SetSubAccountID("34");
    A->SetAccountRawType("Bank");
    EXPECT_EQ(t.Currency(), "EUR");
    t.SetCurrency("USD");
    EXPECT_EQ(t.Currency(), "USD");
    EXPECT_EQ(t.AccountName(), "Checking");
    // AccountID reads the account's combined ID, 12-34.
    EXPECT_EQ(t.AccountID(), "12-34");
    EXPECT_EQ(t.AccountType(), 1);
    EXPECT_EQ(t.ParentAccountName(), "");
    auto* parent = new TParsedAccount;
    parent->SetAccountName("Assets");
    A->SetParentAccount(parent);
    EXPECT_EQ(t.ParentAccountName(), "Assets");
    // t lives on the stack: take it out of the accounts before they go.
    A->RemoveTransaction(&t);
    t.SwitchAccount(parent);
    parent->RemoveTransaction(&t);
}

TEST_F(TransactionTest, SplitsOwnershipAndText)
{
    // The format is static and applies to every SplitsString built after it is set.
    TParsedTransaction::SetSplitsAmountFormat("0.00");
    TParsedTransactionList list;
    auto* parent = new TParsedTransaction;
    list.Add(parent);
    auto* s1 = new TParsedTransaction;
    s1->SetRawCategory("Fuel");
    s1->SetAmount(-20);
    s1->SetRawMemo("car");
    auto* s2 = new TParsedTransaction;
    s2->SetRawCategory("Food");
    s2->SetAmount(-5);
    // AddSplitTransaction returns the split's index, or -1 for nullptr, and marks both parent and
    // split.
    EXPECT_EQ(parent->AddSplitTransaction(s1), 0);
    EXPECT_EQ(parent->AddSplitTransaction(s2), 1);
    EXPECT_EQ(parent->AddSplitTransaction(nullptr), -1);
    EXPECT_TRUE(parent->SplitParent());
    EXPECT_TRUE(s1->SplitPart());
    // Each split shows as "category: amount", with the memo in parentheses when present, and the
    // splits are separated by commas.
    EXPECT_EQ(parent->SplitsString(), "Fuel: -20.00 (car), Food: -5.00");
    EXPECT_EQ(parent->GetSplitAmounts(1), -5.0);
    // An index out of range gives 0 or an empty text.
    EXPECT_EQ(parent->GetSplitAmounts(2), 0.0);
    EXPECT_EQ(parent->GetSplitAmounts(-1), 0.0);
    EXPECT_EQ(parent->GetSplitCategory(0), "Fuel");
    EXPECT_EQ(parent->GetSplitCategory(5), "");

    // The splits are reached through their parent, though only the parent is in the list.
    TParsedTransactionHelper::ReverseAmountSign(list.Refs());
    EXPECT_EQ(s1->AmountIn(), 20.0);
    EXPECT_EQ(s2->AmountIn(), 5.0);

    // Folding a split away frees it; the parent frees the rest.
    parent->Splits().Delete(0);
    EXPECT_EQ(parent->Splits().Count(), 1);
    TParsedTransaction::SetSplitsAmountFormat(",0.00;-,0.00");
    EXPECT_EQ(parent->SplitsString(), "Food: 5.00");
}

TEST_F(TransactionTest, ReverseAmountSignWithSplit)
{
    TParsedTransactionList list;
    auto* t = new TParsedTransaction;
    t->SetAmountOut(10);
    auto* s = new TParsedTransaction;
    s->SetAmountIn(4);
    t->AddSplitTransaction(s);
    list.Add(t);
    // Cleared here, so the check below shows that the reversal itself touches t.
    t->SetNotTouched();
    TParsedTransactionHelper::ReverseAmountSign(list.Refs());
    EXPECT_EQ(t->AmountIn(), 10.0);
    EXPECT_EQ(t->AmountOut(), 0.0);
    EXPECT_EQ(s->AmountOut(), 4.0);
    EXPECT_TRUE(t->isTouched());
}

TEST_F(TransactionTest, EnhanceMemoAndPostParse)
{
    struct Case {
        const char* payee;
        const char* memo;
        const char* newPayee;
        const char* newMemo;
    };
    // A payee that is a bank phrase such as POS PURCHASE is replaced by the memo, and any text
    // beyond the bare phrase goes onto the memo. A memo holding the phrase gets the payee in
    // front. Runs of spaces collapse to one in both.
    const Case cases[] = {
        {"POS PURCHASE", "ACME STORE", "ACME STORE", "ACME STORE"},
        {"POS PURCHASE 1234", "ACME STORE", "ACME STORE", "ACME STORE POS PURCHASE 1234"},
        {"ACME", "POS PURCHASE  X", "ACME", "ACME POS PURCHASE X"},
        {"ACME  STORE", "memo", "ACME STORE", "memo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payee);
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        t.SetNotTouched();
        t.EnhanceMemo();
        EXPECT_EQ(t.Payee(), c.newPayee);
        EXPECT_EQ(t.Memo(), c.newMemo);
        // These rewrites leave the transaction untouched.
        EXPECT_FALSE(t.isTouched());
    }

    TParsedTransaction p;
    // PostParse takes a check number from the raw memo or the raw name without leading zeros: CHK
    // 0045 gives 45.
    p.SetRawMemo("CHECK #1234");
    p.PostParse();
    EXPECT_EQ(p.CheckNum(), "1234");
    TParsedTransaction q;
    q.SetRawName("CHK 0045");
    q.PostParse();
    EXPECT_EQ(q.CheckNum(), "45");
}

TEST_F(TransactionTest, PairedTextsFollowTheirBaseUntilSetApart)
{
    // Memo, MappedPayee and CheckNum follow RawMemo, Payee and RawCheckNum
    // until written apart, also to an empty text, and join them again when
    // the base is written.
    TParsedTransaction t;
    t.SetRawMemo("memo");
    // Writing an empty text also sets the memo apart.
    t.SetMemo("");
    EXPECT_EQ(t.Memo(), "");
    EXPECT_EQ(t.RawMemo(), "memo");
    t.SetRawMemo("again");
    EXPECT_EQ(t.Memo(), "again");
    t.SetMemo("again");  // equal to the base: follows it from then on
    t.SetRawMemo("third");
    EXPECT_EQ(t.Memo(), "third");

    t.SetPayee("Acme");
    t.SetMappedPayee("");
    EXPECT_EQ(t.MappedPayee(), "");
    t.SetMappedPayee("Acme Ltd");
    EXPECT_EQ(t.MappedPayee(), "Acme Ltd");
    EXPECT_EQ(t.Payee(), "Acme");
    // Writing the base again rejoins MappedPayee to it, and Acme Ltd is dropped.
    t.SetRawName("Bolt");
    EXPECT_EQ(t.MappedPayee(), "Bolt");

    t.SetRawCheckNum("#12");
    t.SetCheckNum("");
    EXPECT_EQ(t.CheckNum(), "");
    EXPECT_EQ(t.RawCheckNum(), "#12");

    // The bank wording moves out of the payee; the mapped payee and the raw
    // memo stay as they were.
    TParsedTransaction e;
    e.SetPayee("POS PURCHASE 1234");
    e.SetRawMemo("ACME STORE");
    e.EnhanceMemo();
    EXPECT_EQ(e.Payee(), "ACME STORE");
    EXPECT_EQ(e.MappedPayee(), "POS PURCHASE 1234");
    EXPECT_EQ(e.Memo(), "ACME STORE POS PURCHASE 1234");
    EXPECT_EQ(e.RawMemo(), "ACME STORE");
}

TEST_F(TransactionTest, NeedReverse)
{
    TParsedTransaction t;
    // The result is 1, -1 or 0. The size of the amount counts as well as its sign: with the same
    // payee, -5 gives -1 and -500 gives 0.
    t.SetPayee("STARBUCKS 123");
    t.SetAmount(5);
    EXPECT_EQ(t.NeedReverse(), 1);
    t.SetAmount(-5);
    EXPECT_EQ(t.NeedReverse(), -1);
    t.SetAmount(-500);
    EXPECT_EQ(t.NeedReverse(), 0);
    t.SetPayee("PAYMENT THANK YOU");
    EXPECT_EQ(t.NeedReverse(), 1);
}

TEST_F(TransactionTest, IssueLines)
{
    struct Case {
        int row;
        uint8_t level;
        const char* expected;
    };
    // Level 10 is written Critical and 5 Warning, while 7 gives an empty word. A row of 0 or below
    // drops the Row prefix.
    const Case cases[] = {
        {12, 10, "Row 12: Critical - Account Name is missing"},
        {0, 5, "Warning - Account Name is missing"},
        {-3, 10, "Critical - Account Name is missing"},
        {4, 7, "Row 4:  - Account Name is missing"},
        {0, 7, " - Account Name is missing"},
    };
    QStringList list;
    for (const Case& c : cases)
        AddIssue(&list, c.row, c.level, "Account Name is missing");
    ASSERT_EQ(list.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list[i], cases[i].expected);
    AddIssue(nullptr, 1, 5, "ignored");  // no list: nothing happens
}

// The sink is where issues are filtered by level: below MinLevel an issue
// is neither received nor counted; at or above it, it counts even when no
// receiver takes it (a journal only tested). Each issue comes with its
// check, and its text is the check's text with the values put in.
TEST_F(TransactionTest, IssueSinkKeepsTheLevelsFromMinLevelUp)
{
    QStringList got;
    std::vector<TIssueCheck> checks;
    auto receiver = [&](const TIssue& issue) {
        got.append(IssueLine(issue));
        checks.push_back(issue.Check);
    };
    // CriticalOnly drops the warning DateLooksWrong and returns false for it.
    const TIssueSink critical(receiver, IssueLevel::CriticalOnly);
    EXPECT_FALSE(critical.Add(3, TIssueCheck::DateLooksWrong));
    EXPECT_TRUE(critical.Add(3, TIssueCheck::AccountNameMissing));
    EXPECT_EQ(got, QStringList{"Row 3: Critical - Account Name is missing"});

    got.clear();
    checks.clear();
    const TIssueSink every(receiver, IssueLevel::Every);
    EXPECT_TRUE(every.Add(0, TIssueCheck::DateLooksWrong));
    // The values fill the check's text in order. This text ends with a space after its full stop.
    EXPECT_TRUE(every.Add(7, TIssueCheck::SubaccountLevels, QStringLiteral("2"), QStringLiteral("1"),
                          QStringLiteral("Assets:Bank"), QStringLiteral("1000")));
    EXPECT_TRUE(every.AddIssue(TIssue{0, TIssueCheck::EntryNotBalanced, {QStringLiteral("7"), QStringLiteral("-0.02")}}));
    EXPECT_EQ(got, (QStringList{"Warning - Date does not look correct",
                                "Row 7: Critical - Subaccount level (2 vs 1) for the account name (Assets:Bank) "
                                "and the account number (1000) do not match. ",
                                "Critical - Entry #7 is not balanced (diff:-0.02)"}));
    EXPECT_EQ(checks, (std::vector<TIssueCheck>{TIssueCheck::DateLooksWrong, TIssueCheck::SubaccountLevels,
                                                TIssueCheck::EntryNotBalanced}));

    // With no receiver, an issue at or above MinLevel still counts. A MinLevel above Critical
    // takes nothing, and a default sink returns false.
    EXPECT_TRUE(TIssueSink({}, IssueLevel::Every).Add(1, TIssueCheck::AccountNameMissing));
    EXPECT_FALSE(TIssueSink(receiver, IssueLevel::Critical + 1).Add(1, TIssueCheck::AccountNameMissing));
    EXPECT_FALSE(TIssueSink().Add(1, TIssueCheck::AccountNameMissing));
    EXPECT_EQ(got.size(), 3);
}

// A capped list keeps the first issues of each check in the order they
// came and counts the rest; an issue past the cap is never made.
TEST_F(TransactionTest, IssueListKeepsTheFirstOfEachCheckAndCountsTheRest)
{
    auto line = [](int n) { return TIssue{0, TIssueCheck::LineLeftOut, {"f.csv", QString::number(n)}}; };
    // The cap is two issues per check.
    TIssueList list(2);
    int made = 0;
    for (int n = 1; n <= 5; ++n) {
        // The factory is called only while the check is under its cap, so five adds make only two
        // issues.
        list.Add(TIssueCheck::LineLeftOut, [&] {
            ++made;
            return line(n);
        });
        // append and += keep the same cap: f.csv and g.csv are kept, and h.csv is counted as not
        // kept.
        if (n == 2)
            list.append(TIssue{0, TIssueCheck::QuoteNotClosedAtEnd, {"f.csv", "9"}});
    }
    list += QList<TIssue>{TIssue{0, TIssueCheck::QuoteNotClosedAtEnd, {"g.csv", "1"}},
                          TIssue{0, TIssueCheck::QuoteNotClosedAtEnd, {"h.csv", "1"}}};
    EXPECT_EQ(made, 2);
    EXPECT_EQ(list.Kept(), (std::vector<TIssue>{line(1), line(2), TIssue{0, TIssueCheck::QuoteNotClosedAtEnd, {"f.csv", "9"}},
                                                TIssue{0, TIssueCheck::QuoteNotClosedAtEnd, {"g.csv", "1"}}}));
    EXPECT_EQ(list.KeptOf(TIssueCheck::LineLeftOut), 2);
    EXPECT_EQ(list.NotKept(TIssueCheck::LineLeftOut), 3);
    EXPECT_EQ(list.NotKept(TIssueCheck::QuoteNotClosedAtEnd), 1);
    EXPECT_EQ(list.NotKept(TIssueCheck::RowLeftOut), 0);
    EXPECT_EQ(list.NotKeptTotal(), 4);

    // After clear, Keeps shows the check can be kept again.
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.Keeps(TIssueCheck::LineLeftOut));
    TIssueList all;  // no cap: every issue kept
    for (int n = 1; n <= 3000; ++n)
        all.append(line(n));
    EXPECT_EQ(all.Kept().size(), 3000u);
    EXPECT_EQ(all.NotKeptTotal(), 0);
}

// A value is put in as it stands, even one that holds "%1"; cut to a
// length, it keeps its first characters and ends with an ellipsis, never
// parting a pair of surrogates.
TEST_F(TransactionTest, IssueTextsPutValuesInWholeOrCut)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one pair of surrogates
    struct Case {
        QString value;
        qsizetype max;
        QString shown;
    };
    // With max -1 nothing is cut, and 10 characters fit a max of 10. At 6 the result is 5
    // characters plus the ellipsis. A cut that would split the surrogate pair drops the whole
    // pair, while a max of 7 keeps the pair.
    const Case cases[] = {
        {"Acme %1 %2", -1, "Acme %1 %2"},
        {"ABCDEFGHIJ", -1, "ABCDEFGHIJ"},
        {"ABCDEFGHIJ", 10, "ABCDEFGHIJ"},
        {"ABCDEFGHIJ", 6, QStringLiteral("ABCDE") + QChar(0x2026)},
        {"ABCD" + emoji + "XYZ", 6, QStringLiteral("ABCD") + QChar(0x2026)},
        {"ABCD" + emoji + "XYZ", 7, "ABCD" + emoji + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        const TIssue issue{4, TIssueCheck::NameTooLong, {c.value}};
        EXPECT_EQ(IssueText(issue, c.max), "Name (" + c.shown + ") cannot be longer than 41 characters")
            << c.value.toStdString() << " " << c.max;
    }
    EXPECT_EQ(IssueLevel::Word(IssueCheckLevel(TIssueCheck::DateNotRead)), "Warning");
    EXPECT_EQ(IssueLevel::Word(IssueCheckLevel(TIssueCheck::EntryNotBalanced)), "Critical");
}

TEST_F(TransactionTest, SecurityRegistry)
{
    // Populating before any registration leaves the registry uncreated and the transaction
    // untouched.
    TParsedTransaction before;
    before.PopulateSecurityByName();
    before.PopulateSecurityById();
    EXPECT_FALSE(SecuritiesCreated());
    EXPECT_FALSE(before.isTouched());

    // The key is the type, with INTERNAL for an empty one, and the ID. The stored ID is a number,
    // 0 here, not X77.
    RegisterSecurity("X77", "", "ACME", "ACM");
    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Keys(0), "INTERNAL:X77");
    EXPECT_EQ(Securities().Objects(0)->ID, "0");
    EXPECT_EQ(Securities().Objects(0)->TypeID, "INTERNAL");
    // The same key, with internal matched as INTERNAL, updates name and ticker in place, even to
    // an empty ticker.
    RegisterSecurity("X77", "internal", "ACME 2", "");
    EXPECT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Objects(0)->Name, "ACME 2");
    EXPECT_EQ(Securities().Objects(0)->Ticker, "");

    FreeSecurities();
    // Names match trimmed and without regard to case. The repeat keeps the ticker AC but stores
    // its own name as given.
    RegisterNamedSecurity("Acme Corp", "AC", "STOCK");
    RegisterNamedSecurity(" ACME CORP ", "", "");
    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Objects(0)->ID, "1");
    EXPECT_EQ(Securities().Objects(0)->TypeID, "");
    EXPECT_EQ(Securities().Objects(0)->Ticker, "AC");
    EXPECT_EQ(Securities().Objects(0)->Name, " ACME CORP ");

    // The transaction side.
    TParsedTransaction t;
    // Matching the registered name copies its ticker and ID into the transaction.
    t.SetSecurityName("acme corp");
    t.RegisterSecurityByName();
    EXPECT_EQ(t.Ticker(), "AC");
    EXPECT_EQ(t.SecurityID(), "1");
    TParsedTransaction u;
    u.SetSecurityName("Other");
    u.SetTicker("OT");
    // An unknown name is registered with the next ID, 2, and type INTERNAL.
    u.RegisterSecurityByName();
    EXPECT_EQ(u.SecurityID(), "2");
    EXPECT_EQ(u.SecurityType(), "INTERNAL");

    TParsedTransaction byName;
    byName.SetSecurityName("OTHER");
    byName.SetNotTouched();
    // This fills ID and ticker without touching the transaction.
    byName.PopulateSecurityByName();
    EXPECT_EQ(byName.SecurityID(), "2");
    EXPECT_EQ(byName.Ticker(), "OT");
    EXPECT_FALSE(byName.isTouched());

    TParsedTransaction byId;
    byId.SetSecurityType("INTERNAL");
    byId.SetSecurityID("X1");
    RegisterSecurity("X1", "", "Named", "NM");
    // The lookup uses the security type and ID, which match the X1 entry registered after they
    // were set.
    byId.PopulateSecurityById();
    EXPECT_EQ(byId.SecurityName(), "Named");
    EXPECT_EQ(byId.Ticker(), "NM");

    TParsedTransaction empty;
    empty.SetSecurityID("9");
    // A transaction with no security name has its ID cleared.
    empty.PopulateSecurityByName();
    EXPECT_EQ(empty.SecurityID(), "");
}

TEST_F(TransactionTest, Orderings)
{
    TParsedTransactionList list;
    auto make = [&list](const char* label, const char* id, int row, TDate date) {
        auto* t = new TParsedTransaction;
        if (label) {
            TParsedAccount* A = t->AssignAccount(label);
            A->SetAccountName(label);
            A->SetAccountID(id);
        }
        t->SetRow(row);
        t->SetDate(date);
        list.Add(t);
        return t;
    };
    TParsedTransaction* a = make("B", "B", 2, 1);
    TParsedTransaction* b = make("a", "a", 1, 1);
    TParsedTransaction* none = make(nullptr, nullptr, 9, 1);
    EXPECT_LT(CompareByFinalAccountID(a, b), 0);  // "B" before "a"
    EXPECT_GT(CompareByFinalAccountID(b, a), 0);
    // A transaction without an account sorts before any with one, and two without compare equal.
    EXPECT_LT(CompareByFinalAccountID(none, a), 0);
    EXPECT_GT(CompareByFinalAccountNameQIF(a, none), 0);
    EXPECT_EQ(CompareByFinalAccountID(none, none), 0);

    // a2 is moved into a's account, so the key ties and the row decides: row 1 comes before row 2.
    TParsedTransaction* a2 = make("B:B", "B", 1, 1);  // same key, earlier row
    a2->SwitchAccount(a->Account());
    EXPECT_GT(CompareByFinalAccountID(a, a2), 0);
    // A backward date order puts the higher row first at equal dates. After that, a2's earlier
    // date of 0.5 puts it ahead of a.
    a->Account()->SetBackwardDateOrder(true);
    EXPECT_LT(CompareByFinalAccountID(a, a2), 0);
    a2->SetDate(0.5);
    EXPECT_GT(CompareByFinalAccountID(a, a2), 0);

    TTransactionRefs refs = list.Refs();
    // The QIF-name ordering puts the transaction without an account first and b, whose account is
    // named a, last.
    SortTransactions(refs, ParsedTransactionByFinalAccountNameQIF());
    EXPECT_EQ(refs.front(), none);
    EXPECT_EQ(refs.back(), b);
}

}  // namespace
