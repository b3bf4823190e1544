#include "model/DateHelper.h"
#include "model/MatchHelper.h"

#include <gtest/gtest.h>

namespace {

class MatchHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        ResetReaderStateForTests();
    }
};

struct MatchCase {
    const char* value;
    const char* keywords;
    bool exact;
    bool startWith;
    const char* extra;
    const char* keep;
    bool expected;
};

TEST_F(MatchHelperTest, MatchTable)
{
    const MatchCase cases[] = {
        // punctuation on both sides does not count
        {"Check No.", "\"CHECK NO.\"", true, false, "", "", true},
        {"Withdrawal (USD)", "\"WITHDRAWAL\"", false, true, "", "", true},
        {"Withdrawal (USD)", "\"WITHDRAWAL\"", true, false, "", "", false},
        // a trailing positive number after the first space is cut
        {"Acct # 12", "\"ACCT\"", true, false, "", "", true},
        {"Acct # 12", "\"ACCT\"", true, false, "", "#", false},
        {"STARBUCKS 1234", "\"STARBUCKS\"", true, false, "", "", true},
        {"POS 0000", "\"POS\"", true, false, "", "", false},
        {"POS -5", "\"POS\"", true, false, "", "", true},  // "-" is punctuation
        {"POS    7", "\"POS\"", true, false, "", "", true},
        {"DEBIT PURCHASE 1234", "\"DEBIT PURCHASE\"", true, false, "", "", false},
        {"DEBIT PURCHASE 1234", "\"DEBIT PURCHASE\"", false, true, "", "", true},
        // the extra value is one more keyword
        {"Memo", "\"DESCRIPTION\"", true, false, "memo", "", true},
        {"Memo", "\"DESCRIPTION\"", true, false, "", "", false},
        // containment, and at the start only when asked
        {"Posting Date", "\"DATE\"", false, false, "", "", true},
        {"Posting Date", "\"DATE\"", false, true, "", "", false},
        // list order, several items, full Unicode upper-casing
        {"Café", "\"BAR\",\"CAFÉ\"", true, false, "", "", true},
        {"Amount €", "\"AMOUNT\"", true, false, "", "", true},
        // an empty item never matches by containment; a quoted quote is one
        {"ABC", "\"\",\"X\"", false, false, "", "", false},
        {"A\"B", "\"A\"\"B\"", true, false, "", "", true},
        {"", "\"X\"", false, false, "", "", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(TMatchHelper::Match(QString::fromUtf8(c.value), QString::fromUtf8(c.keywords),
                                      c.exact, c.startWith, QString::fromUtf8(c.extra),
                                      QString::fromUtf8(c.keep)),
                  c.expected)
            << c.value << " vs " << c.keywords;
    }
}

TEST_F(MatchHelperTest, MatchListMarksTheMatchedCellUsed)
{
    const QStringList cells = {"Date", "Posting Date", "Description"};
    QStringList used;
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"DATE\"", false, true, "", &used, "", false, "",
                                      false, ""),
              0);
    EXPECT_EQ(used, QStringList{"DATE"});
    // DATE is used now, and POSTINGDATE does not start with DATE
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"DATE\"", false, true, "", &used, "", false, "",
                                      false, ""),
              -1);
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"DATE\"", false, false, "", &used, "", false, "",
                                      false, ""),
              1);
    EXPECT_EQ(used, (QStringList{"DATE", "POSTING DATE"}));
}

TEST_F(MatchHelperTest, MatchListDryRunLeavesTheExcludeListAlone)
{
    const QStringList cells = {"Date", "Amount"};
    QStringList used;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(TMatchHelper::MatchList(cells, "\"AMOUNT\"", true, false, "", &used, "", false, "",
                                          true, ""),
                  1);
    EXPECT_TRUE(used.isEmpty());
    // no exclude list at all
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"AMOUNT\"", true, false, "", nullptr, "", false, "",
                                      false, ""),
              1);
}

TEST_F(MatchHelperTest, MatchListFilters)
{
    // "#<number>" is cut before the test; "#<text>" is not
    EXPECT_EQ(TMatchHelper::MatchList({"Account #2"}, "\"ACCOUNT\"", true, false, "", nullptr, "",
                                      false, "", false, ""),
              0);
    EXPECT_EQ(TMatchHelper::MatchList({"Account #x"}, "\"ACCOUNT\"", true, false, "", nullptr, "",
                                      false, "", false, ""),
              -1);
    EXPECT_EQ(TMatchHelper::MatchList({"Account #x"}, "\"ACCOUNTX\"", true, false, "", nullptr, "",
                                      false, "", false, ""),
              0);
    // the negative match refuses a cell; the additional match requires text
    const QStringList cells = {"Split Category 1", "Split Amount 1", "Split Amount 2"};
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"SPLIT\"", false, true, "", nullptr, "CAT", false,
                                      "2", false, ""),
              2);
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"SPLIT\"", false, true, "", nullptr, "CAT", false,
                                      "", false, ""),
              1);
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"SPLIT\"", false, true, "", nullptr, "", false, "",
                                      false, ""),
              0);
    // the exclude list is searched without regard to case
    QStringList used = {"split amount 1"};
    EXPECT_EQ(TMatchHelper::MatchList(cells, "\"SPLITAMOUNT\"", false, true, "", &used, "", false,
                                      "", false, ""),
              2);
}

}  // namespace
