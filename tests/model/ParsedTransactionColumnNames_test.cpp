// Column captions, attributes and role indexes of the transactions grid.
#include "model/ParsedTransactionColumnNames.h"

#include <gtest/gtest.h>

namespace {

// Checks the column tables of the transactions grid. These cover the caption of each column id,
// the width, type and decimals that GetColumnAttributes derives from a caption, and the
// TransactionColumnIndexes array that maps roles to grid positions. Captions and indexes are
// writable globals, so SetUp resets both, and TearDown calls SetUp to undo any caption a test
// replaced.
class ColumnNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetColumnCaptions();
        ResetColumnIndexes();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ColumnNamesTest, CaptionsInTheirFixedOrder)
{
    EXPECT_EQ(TransactionColumnCaption(ccRow), "Row #");
    // The selection column's caption is the single check mark U+2713.
    EXPECT_EQ(TransactionColumnCaption(ccSelected), QString(QChar(0x2713)));
    EXPECT_EQ(TransactionColumnCaption(ccPayee), "Name (Payee/r)");
    EXPECT_EQ(TransactionColumnCaption(ccSplit), "Split");
    EXPECT_EQ(TransactionColumnCaption(ccSplit2), "Split");
    EXPECT_EQ(TransactionColumnCaption(ccQuantity), "Quantity of Shares");
    EXPECT_EQ(TransactionColumnCaption(ccSplitOut), "Split Out");
    // ccCount is the number of column ids, so adding a column changes it.
    EXPECT_EQ(static_cast<int>(ccCount), 70);
}

TEST_F(ColumnNamesTest, GetColumnAttributes)
{
    struct Case {
        const char* caption;
        int width;
        TParsedColumnType type;
        int decimals;
    };
    // Attributes are found by exact caption. Any caption not found, including price in lower case
    // and the empty text, gets width 10, string type and 2 decimals.
    const Case cases[] = {
        {"Row #", 5, pctInteger, 2},
        {"\u2713", 2, pctCheckbox, 2},
        {"Price", 6, pctCurrency, 6},
        {"price", 10, pctString, 2},  // exact, case-sensitive
        {"Branch ID", 10, pctString, 2},
        {"Quantity of Shares", 10, pctCurrency, 6},
        {"Rate", 6, pctCurrency, 6},
        {"Debit", 7, pctCurrency, 2},
        {"Account #", 12, pctString, 2},
        {"Splits", 30, pctString, 2},
        {"Inv.Tax", 7, pctCurrency, 2},
        {"Due Date", 6, pctString, 2},
        {"Split", 10, pctString, 2},
        {"", 10, pctString, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TParsedColumnAttributes a = GetColumnAttributes(QString::fromUtf8(c.caption));
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.columntype, c.type);
        EXPECT_EQ(a.decimals, c.decimals);
    }
}

TEST_F(ColumnNamesTest, TranslatedCaptionsAreCompared)
{
    // TransactionColumnCaption returns a writable reference, and GetColumnAttributes compares
    // against the current captions. After the rename, Memo falls to the default width 10 and Notiz
    // gets Memo's width 12.
    TransactionColumnCaption(ccMemo) = "Notiz";
    EXPECT_EQ(GetColumnAttributes("Memo").width, 10);
    EXPECT_EQ(GetColumnAttributes("Notiz").width, 12);
    ResetColumnCaptions();
    EXPECT_EQ(GetColumnAttributes("Memo").width, 12);
    EXPECT_EQ(DefaultColumnCaption(ccMemo), "Memo");
}

TEST_F(ColumnNamesTest, IndexesStartAbsent)
{
    for (uint8_t index : TransactionColumnIndexes)
        EXPECT_EQ(index, NoColumn);
    TransactionColumnIndexes[crBalance] = 3;
    ResetColumnIndexes();
    // The two checks together give NoColumn as 255, so every role starts with no grid column.
    EXPECT_EQ(TransactionColumnIndexes[crBalance], 255);

    TParsedColumnAttributes a = MakeColumnAttributes(4, pctDate, 0);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.columntype, pctDate);
    EXPECT_EQ(a.decimals, 0);
}

}  // namespace
