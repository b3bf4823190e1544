// The grid's column model: columns per output context, cell texts and
// edits, and the sort order.
#include "app/ParsedTransactionView.h"
#include "app/qt_print.h"
#include "model/DateHelper.h"
#include "model/rtl.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// Every test starts from default settings, captions, role indexes and formats, no sort column and
// the QBJ context, and Header() has already filled the role indexes for that context.
class View : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        ResetColumnCaptions();
        ResetColumnIndexes();
        TParsedTransactionView::ResetFormats();
        // A sort column of -1 means no sort, so transactions compare by row alone, as the end of
        // SortOrder shows.
        TParsedTransactionView::SortColumn = -1;
        TParsedTransactionView::SortDescending = false;
        CurrentConvertToContext = toQBJ;
        // Col() reads the indexes that Header() stores, so the header is built before any test
        // asks for a column by role.
        TParsedTransactionView::Header();
    }
    // Leaves the context at toUnknown and the captions and indexes at their defaults, so no other
    // test inherits the QBJ columns.
    void TearDown() override
    {
        ResetColumnCaptions();
        ResetColumnIndexes();
        CurrentConvertToContext = toUnknown;
    }
    // Returns the column the current header gives a role; 255 means the context has no column for
    // it, as HeaderPerContext shows.
    static int Col(TColumnRole r) { return TransactionColumnIndexes[r]; }
    // Finds a cell by its role rather than a fixed position, so the same check works in any
    // context whose header holds that role.
    static QString Cell(const TParsedTransaction& t, TColumnRole r)
    {
        return TParsedTransactionView::ColumnValueString(&t, Col(r));
    }
    // Sends typed text through the string setter, using the overload without a message.
    static void Edit(TParsedTransaction& t, TColumnRole r, const QString& s)
    {
        TParsedTransactionView::SetColumnValueFromString(&t, Col(r), s);
    }
};

} // namespace

TEST_F(View, HeaderPerContext)
{
    // Holds the column count, the columns of four roles and the last caption; 255 marks a role the
    // context lacks.
    struct Case {
        TConvertToContext context;
        int count;
        int payee, memo, name2, memo2;
        const char* last;
    };
    // Outside toUnknown, name2 and memo2 sit just past the captions at count+1 and count+2; for
    // QBJ, with 14 captions, that gives columns 15 and 16.
    const Case cases[] = {
        {toQBJ, 14, 10, 9, 15, 16, "Class"},
        {toQBJIIF, 12, 8, 7, 13, 14, "Class"},
        {toCSV, 36, 5, 6, 37, 38, "Splits"},
        {toQFX, 14, 5, 6, 15, 16, "Splits"},
        {toIIF, 16, 7, 9, 17, 18, "Splits"},
        {toMT940, 12, 5, 6, 13, 14, "Splits"},
        {toUnknown, 1, 255, 255, 255, 255, "Row #"},
    };
    for (const Case& c : cases) {
        // Without this reset, a role set by the previous context would keep its old index, as the
        // end of this test shows.
        ResetColumnIndexes();
        CurrentConvertToContext = c.context;
        const QStringList& h = TParsedTransactionView::Header();
        EXPECT_EQ(h.size(), c.count) << c.context;
        // ColumnCount must agree with the size of the list Header() returns.
        EXPECT_EQ(TParsedTransactionView::ColumnCount(), c.count);
        EXPECT_EQ(h.first(), "Row #");
        EXPECT_EQ(h.last(), c.last) << c.context;
        EXPECT_EQ(Col(crPayee), c.payee) << c.context;
        EXPECT_EQ(Col(crMemo), c.memo) << c.context;
        EXPECT_EQ(Col(crName2), c.name2) << c.context;
        EXPECT_EQ(Col(crMemo2), c.memo2) << c.context;
    }

    CurrentConvertToContext = toQBJ;
    const QStringList qbj = TParsedTransactionView::Header();
    EXPECT_EQ(qbj, (QStringList{"Row #", "Date", "Entry No.", "Is adjustment?", "Account Name",
                                "Account #", "Account Type", "Debit", "Credit", "Memo",
                                "Name (Payee/r)", "Name Type", "Billable?", "Class"}));
    // The Debit and Credit captions at 7 and 8 belong to the MoneyOut and MoneyIn roles.
    EXPECT_EQ(Col(crMoneyOut), 7);
    EXPECT_EQ(Col(crMoneyIn), 8);

    // Another context keeps the indexes of roles it lacks until cleared.
    CurrentConvertToContext = toQBJIIF;
    // After the QBJ list, account number keeps its QBJ index 5 while MoneyOut also takes 5, so two
    // roles point at one column.
    TParsedTransactionView::Header();
    EXPECT_EQ(Col(crAccountNumber), 5);
    EXPECT_EQ(Col(crMoneyOut), 5);
    // Clearing sets every role to 255 except the row role, which stays at column 0.
    TParsedTransactionView::ClearHeader();
    EXPECT_EQ(Col(crAccountNumber), 255);
    EXPECT_EQ(Col(crMoneyOut), 255);
    EXPECT_EQ(Col(crRow), 0);
    // Rebuilding after the clear sets only the roles the IIF list has.
    TParsedTransactionView::Header();
    EXPECT_EQ(Col(crAccountNumber), 255);
    EXPECT_EQ(Col(crMoneyOut), 5);
}

// Every column of every context is stored under its role.
TEST_F(View, EveryColumnHasItsIndex)
{
    // Walks the context enum from toUnknown to toMT940, taking those as its first and last values.
    for (int c = toUnknown; c <= toMT940; ++c) {
        const auto context = TConvertToContext(c);
        CurrentConvertToContext = context;
        // Clearing first means no index left by the previous context can pass the round-trip check
        // by chance.
        TParsedTransactionView::ClearHeader();
        const int n = int(TParsedTransactionView::Header().size());
        for (int i = 0; i < n; ++i) {
            // Each column maps to a role below crCount, and that role's index must lead back to
            // the same column.
            const TColumnRole role = TParsedTransactionView::ColumnRole(i);
            ASSERT_LT(role, crCount) << context << " column " << i;
            EXPECT_EQ(Col(role), i) << context << " column " << i;
        }
    }
}

TEST_F(View, ColumnsAreKnownByRoleNotByCaption)
{
    TParsedTransaction t;
    t.SetAmountOut(10);
    t.SetEntry("7");
    // A language that words both amount captions alike.
    TransactionColumnCaption(ccDebit) = "Betrag";
    TransactionColumnCaption(ccCredit) = "Betrag";
    const QStringList h = TParsedTransactionView::Header();
    EXPECT_EQ(h[7], "Betrag");
    EXPECT_EQ(h[8], "Betrag");
    EXPECT_EQ(TParsedTransactionView::ColumnValueString(&t, 7), "10.00");
    // A zero credit shows as an empty cell, not "0.00".
    EXPECT_EQ(TParsedTransactionView::ColumnValueString(&t, 8), "");
    TParsedTransactionView::SetColumnValueFromString(&t, 8, "4");
    // Writing the credit leaves the debit at zero: 10 out becomes 4 in and 0 out.
    EXPECT_EQ(t.AmountIn(), 4);
    EXPECT_EQ(t.AmountOut(), 0);

    // After the QBJ list, the IIF list without ClearHeader leaves the
    // account-number index on column 5, which is now the debit column:
    // the column still shows and takes the debit.
    CurrentConvertToContext = toQBJIIF;
    TParsedTransactionView::Header();
    t.SetAmountOut(3);
    EXPECT_EQ(TParsedTransactionView::ColumnValueString(&t, 5), "3.00");
    TParsedTransactionView::SetColumnValueFromString(&t, 5, "8");
    EXPECT_EQ(t.AmountOut(), 8);
}

TEST_F(View, CellTexts)
{
    TParsedTransaction t;
    t.SetRow(12);
    t.SetAmountOut(1234.5);
    // Adds 13 hours to the day; the date cell shows only the date.
    t.SetDate(rtl::EncodeDate(2024, 3, 5) + 13.0 / 24);
    t.SetEntry("JE-1");
    t.SetIsAdjustment(true);
    t.SetPayee("Acme & Co");
    t.SetMemo("<b>rent</b>");
    EXPECT_EQ(Cell(t, crRow), "12");
    // The default format groups thousands and shows two decimals.
    EXPECT_EQ(Cell(t, crMoneyOut), "1,234.50");
    EXPECT_EQ(Cell(t, crMoneyIn), "");
    EXPECT_EQ(Cell(t, crDate), "03/05/2024");
    EXPECT_EQ(Cell(t, crEntry), "JE-1");
    // Flags show as "yes" or "no"; billable was never set, so it reads "no".
    EXPECT_EQ(Cell(t, crAdjustment), "yes");
    EXPECT_EQ(Cell(t, crBillable), "no");
    // Ampersands and markup come back as they were stored, with no escaping.
    EXPECT_EQ(Cell(t, crPayee), "Acme & Co");
    EXPECT_EQ(Cell(t, crMemo), "<b>rent</b>");
    // A null transaction and a column past any header both give an empty text.
    EXPECT_EQ(TParsedTransactionView::ColumnValueString(nullptr, Col(crEntry)), "");
    EXPECT_EQ(TParsedTransactionView::ColumnValueString(&t, 200), "");

    // Tagged values: no value for a zero credit, texts otherwise.
    EXPECT_FALSE(TParsedTransactionView::ColumnValue(&t, Col(crMoneyIn)).isValid());
    EXPECT_EQ(TParsedTransactionView::ColumnValue(&t, Col(crMoneyOut)).toString(), "1,234.50");
    EXPECT_EQ(TParsedTransactionView::ColumnValue(&t, Col(crRow)).toString(), "12");

    // The output set, and the split texts follow the amount format.
    TParsedTransactionView::SetFormats(true);
    EXPECT_EQ(Cell(t, crMoneyOut), "1234.50");
    EXPECT_EQ(TParsedTransaction::SplitsAmountFormat(), "0.00;-0.00");
    TParsedTransactionView::SetFormats(false);
    EXPECT_EQ(TParsedTransaction::SplitsAmountFormat(), ",0.00;-,0.00");

    // The header is rebuilt so Col() gives the CSV columns.
    CurrentConvertToContext = toCSV;
    TParsedTransactionView::Header();
    // The signed amount shows a debit of 1234.5 as a negative number.
    EXPECT_EQ(Cell(t, crAmount), "-1,234.50");
    EXPECT_EQ(Cell(t, crMoneyOut), "1,234.50");  // "Withdrawal"
    EXPECT_EQ(Cell(t, crInitiatedDate), "03/05/2024");  // set with the date
    EXPECT_EQ(Cell(t, crSettleDate), "");
    // The rate defaults to 1 and shows six decimals.
    EXPECT_EQ(Cell(t, crRate), "1.000000");
}

TEST_F(View, Edits)
{
    struct Case {
        TColumnRole role;
        const char* text;
        double out, in;
    };
    // Start: debit 25.
    const Case amounts[] = {
        {crMoneyOut, "1,234.56", 1234.56, 0},
        {crMoneyOut, "USD 12.50", 12.5, 0},
        {crMoneyIn, "7.5", 0, 7.5},
        {crMoneyOut, "", 0, 0},           // emptied: 0
        {crMoneyOut, "   ", 0, 0},
        {crMoneyOut, "abc", 25, 0},       // not an amount: unchanged
        {crMoneyIn, "12..5", 25, 0},
        {crMoneyIn, "1 two 3", 25, 0},
        {crMoneyOut, "1.2.3", 25, 0},
        {crMoneyIn, "1e3", 25, 0},
    };
    // A fresh transaction holding a debit of 25 for each case shows whether an unreadable text
    // leaves the value alone.
    for (const Case& c : amounts) {
        TParsedTransaction t;
        t.SetAmountOut(25);
        Edit(t, c.role, c.text);
        EXPECT_EQ(t.AmountOut(), c.out) << c.text;
        EXPECT_EQ(t.AmountIn(), c.in) << c.text;
    }

    TParsedTransaction t;
    t.SetDate(rtl::EncodeDate(2024, 3, 5));
    const TDate before = t.Date();
    // A date that does not read, including one with month 31, leaves the stored date unchanged.
    for (const char* bad : {"", "not a date", "31/31/2024"}) {
        Edit(t, crDate, bad);
        EXPECT_EQ(t.Date(), before) << bad;
    }
    Edit(t, crDate, "04/07/2024");
    EXPECT_EQ(rtl::DateOf(t.Date()), rtl::EncodeDate(2024, 4, 7));
    // The typed text is also kept as the raw date.
    EXPECT_EQ(t.RawDate(), "04/07/2024");

    // A typed payee goes to Payee, RawName and MappedPayee alike.
    Edit(t, crPayee, "New payee");
    EXPECT_EQ(t.Payee(), "New payee");
    EXPECT_EQ(t.RawName(), "New payee");
    EXPECT_EQ(t.MappedPayee(), "New payee");
    Edit(t, crEntry, "42");
    EXPECT_EQ(t.Entry(), "42");
    // A class edit goes to RawClass.
    Edit(t, crClass, "East");
    EXPECT_EQ(t.RawClass(), "East");

    // Read-only columns take nothing.
    t.SetRow(3);
    // Row and adjustment cells are read-only, so these edits change nothing.
    Edit(t, crRow, "99");
    Edit(t, crAdjustment, "yes");
    EXPECT_EQ(t.Row(), 3);
    EXPECT_FALSE(t.IsAdjustment());
    // A null transaction is ignored.
    TParsedTransactionView::SetColumnValueFromString(nullptr, Col(crEntry), "x");
}

// A typed text that does not read keeps the cell's value, date or
// amount alike, and the message names the row, the text typed and the
// value kept; a text that reads gives no message.
TEST_F(View, EditsThatDoNotReadSaySoAndKeepTheValue)
{
    struct Case {
        TColumnRole role;
        const char* text;
        const char* message;  // nullptr: the edit is taken
    };
    // Each message names row 7, the typed text and the cell's text as kept; a zero credit is
    // called "empty".
    const Case cases[] = {
        {crMoneyOut, "abc", "Row 7: \"abc\" does not read as an amount, so Debit stays 1,234.50."},
        {crMoneyOut, "1.2.3", "Row 7: \"1.2.3\" does not read as an amount, so Debit stays 1,234.50."},
        {crMoneyOut, "1e3", "Row 7: \"1e3\" does not read as an amount, so Debit stays 1,234.50."},
        {crMoneyIn, "1e3", "Row 7: \"1e3\" does not read as an amount, so Credit stays empty."},
        {crDate, "13/45/2024", "Row 7: \"13/45/2024\" does not read as a date, so Date stays 03/05/2024."},
        {crDate, "", "Row 7: \"\" does not read as a date, so Date stays 03/05/2024."},
        {crMoneyIn, "12.00", nullptr},
        {crMoneyOut, "", nullptr},
        {crDate, "04/07/2024", nullptr},
        {crMemo, "1e3", nullptr},
    };
    for (const Case& c : cases) {
        TParsedTransaction t;
        t.SetRow(7);
        t.SetAmountOut(1234.5);
        t.SetDate(rtl::EncodeDate(2024, 3, 5));
        const QString before = Cell(t, c.role);
        // Starts as "stale" so the test can see that a taken edit clears the message rather than
        // leaving old text.
        QString message = "stale";
        const bool taken = TParsedTransactionView::SetColumnValueFromString(&t, Col(c.role), c.text, message);
        EXPECT_EQ(taken, c.message == nullptr) << c.text;
        if (c.message) {
            EXPECT_EQ(message, QString(c.message));
            EXPECT_EQ(Cell(t, c.role), before) << c.text;
            // Both the amount and the date are checked, so a refused edit must leave every field
            // as it was.
            EXPECT_EQ(t.AmountOut(), 1234.5) << c.text;
            EXPECT_EQ(rtl::DateOf(t.Date()), rtl::EncodeDate(2024, 3, 5)) << c.text;
        } else {
            EXPECT_TRUE(message.isEmpty()) << c.text;
            // For a taken edit the cell shows the typed text: a cleared debit shows empty, and
            // "1e3" is plain text in the memo.
            EXPECT_EQ(Cell(t, c.role), c.text) << c.text;
        }
    }
}

TEST_F(View, TaggedValuesAreWrittenBackWithTheirOwnSetters)
{
    CurrentConvertToContext = toIIF;
    // Clearing before building gives only the IIF roles, which include category, split name and
    // IIF type.
    TParsedTransactionView::ClearHeader();
    TParsedTransactionView::Header();
    // Writes a QVariant through SetColumnValue into the cell for a role.
    auto set = [](TParsedTransaction& t, TColumnRole r, const QVariant& v) {
        TParsedTransactionView::SetColumnValue(&t, Col(r), v);
    };
    TParsedTransaction t;
    t.SetRawName("Raw");
    // Texts are trimmed. Payee: Payee, then MappedPayee (the raw name stays,
    // unlike a typed edit).
    set(t, crPayee, QVariant(QStringLiteral("  Acme  ")));
    EXPECT_EQ(t.Payee(), "Acme");
    EXPECT_EQ(t.MappedPayee(), "Acme");
    EXPECT_EQ(t.RawName(), "Raw");
    // Memo: Memo, then RawMemo.
    set(t, crMemo, QVariant(QStringLiteral(" Lunch ")));
    EXPECT_EQ(t.Memo(), "Lunch");
    EXPECT_EQ(t.RawMemo(), "Lunch");
    // Category: RawJustCategory, then MappedCategory.
    set(t, crCategory, QVariant(QStringLiteral("Meals ")));
    EXPECT_EQ(t.RawJustCategory(), "Meals");
    EXPECT_EQ(t.MappedCategory(), "Meals");
    // Split name: SplitPayee, then MappedSplitPayee (not the raw split name).
    set(t, crSplitName, QVariant(QStringLiteral("Bob")));
    EXPECT_EQ(t.SplitPayee(), "Bob");
    EXPECT_EQ(t.MappedSplitPayee(), "Bob");
    EXPECT_EQ(t.RawSplitName(), "");

    // Numbers as they are; texts read as amounts; a date from its text.
    set(t, crAmount, QVariant(12.345));
    // A double is stored as it is, with no rounding to two decimals.
    EXPECT_EQ(t.Amount(), 12.345);
    set(t, crMoneyOut, QVariant(7));
    EXPECT_EQ(t.AmountOut(), 7);
    set(t, crMoneyIn, QVariant(QStringLiteral(" 1,234.50 ")));
    // A string value is trimmed and read like a typed amount, thousands separator included.
    EXPECT_EQ(t.AmountIn(), 1234.5);
    set(t, crDate, QVariant(QStringLiteral(" 04/07/2024 ")));
    EXPECT_EQ(rtl::DateOf(t.Date()), rtl::EncodeDate(2024, 4, 7));
    EXPECT_EQ(t.RawDate(), "04/07/2024");
    set(t, crIIFType, QVariant(QStringLiteral("CHECK")));
    EXPECT_EQ(t.IIFType(), "CHECK");

    // Read-only columns and nullptr take nothing.
    t.SetRow(3);
    set(t, crRow, QVariant(99));
    // Row is read-only here too.
    EXPECT_EQ(t.Row(), 3);
    TParsedTransactionView::SetColumnValue(nullptr, Col(crMemo), QVariant(QStringLiteral("x")));
    // The reserved column descriptors stay empty.
    EXPECT_TRUE(TParsedTransactionView::FColumns.empty());
}

TEST_F(View, SortOrder)
{
    auto account = std::make_unique<TParsedAccount>();
    // owned holds the transactions; list holds only raw pointers into them for sorting.
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    auto make = [&](int row, double out, const char* payee, int day) {
        owned.push_back(std::make_unique<TParsedTransaction>());
        TParsedTransaction* t = owned.back().get();
        t->SetRow(row);
        t->SetAmountOut(out);
        t->SetPayee(payee);
        t->SetDate(rtl::EncodeDate(2024, 1, day));
        return t;
    };
    // The rows as (row, debit, payee, day) are (1, 5, b, 2), (2, 1, B, 1), (3, 5, a, 2) and (4, 2,
    // b, 1).
    TTransactionRefs list = {make(1, 5, "b", 2), make(2, 1, "B", 1), make(3, 5, "a", 2),
                             make(4, 2, "b", 1)};
    // Sorts with TransactionViewComparer, which follows the static sort column and direction, and
    // returns the row numbers in their new order.
    auto rows = [&] {
        SortTransactions(list, TransactionViewComparer());
        std::vector<int> r;
        for (auto* t : list)
            r.push_back(t->Row());
        return r;
    };

    ToggleSortColumn(Col(crMoneyOut));
    // Debits ascending are 1, 2, 5, 5; the tied rows 1 and 3 stay in row order.
    EXPECT_EQ(rows(), (std::vector<int>{2, 4, 1, 3}));
    ToggleSortColumn(Col(crMoneyOut));  // the same header again
    EXPECT_TRUE(TParsedTransactionView::SortDescending);
    // Descending reverses the whole order, ties included, so row 3 comes before row 1.
    EXPECT_EQ(rows(), (std::vector<int>{3, 1, 4, 2}));
    ToggleSortColumn(Col(crPayee));  // another header: ascending
    EXPECT_FALSE(TParsedTransactionView::SortDescending);
    // Rows 1 and 4 share "b" and stay in row order.
    EXPECT_EQ(rows(), (std::vector<int>{2, 3, 1, 4}));  // "B" < "a" < "b"
    ToggleSortColumn(Col(crDate));
    // Day 1 holds rows 2 and 4, day 2 holds rows 1 and 3, each pair in row order.
    EXPECT_EQ(rows(), (std::vector<int>{2, 4, 1, 3}));

    // An account read newest first keeps equal dates in reverse rows.
    for (auto* t : list)
        t->SwitchAccount(account.get());
    account->SetBackwardDateOrder(true);
    // With backward date order, rows of the same day come in reverse: 4 before 2 and 3 before 1.
    EXPECT_EQ(rows(), (std::vector<int>{4, 2, 3, 1}));

    ToggleSortColumn(-1);
    // With no sort column, rows come back in row order.
    EXPECT_EQ(rows(), (std::vector<int>{1, 2, 3, 4}));
    // A null transaction sorts after any other, and two nulls compare equal.
    EXPECT_EQ(CompareTransactions(nullptr, list[0]), 1);
    EXPECT_EQ(CompareTransactions(list[0], nullptr), -1);
    EXPECT_EQ(CompareTransactions(nullptr, nullptr), 0);
    for (auto* t : list)
        t->DestroyButKeepAccount();
    for (auto& p : owned)
        p.release();
}

TEST(ViewFiles, ContextFileExtension)
{
    // Each context gives its file extension with a leading dot, and toUnknown gives none.
    EXPECT_EQ(ContextFileExtension(toQBJIIF), ".iif");
    EXPECT_EQ(ContextFileExtension(toQBJ), ".qbj");
    EXPECT_EQ(ContextFileExtension(toMT940), ".mt940");
    EXPECT_EQ(ContextFileExtension(toUnknown), "");
}
