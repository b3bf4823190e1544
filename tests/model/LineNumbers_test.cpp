// Where lines stand in their source after joins and drops, and where each
// journal row's record begins.
#include "model/LineNumbers.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LineNumbers, RunsCountOnFromWhereTheyWereSet)
{
    TLineNumbers n;
    EXPECT_EQ(n.Of(0), 1);
    EXPECT_EQ(n.Of(41), 42);
    // Records 0 and 1 are plain, record 2 took in lines 3 to 5, record 3
    // follows on line 6, record 4 begins after a gap on line 20.
    for (const auto& [i, line] : std::vector<std::pair<qsizetype, qsizetype>>{{0, 1}, {1, 2}, {2, 3}, {3, 6},
                                                                                {4, 20}, {5, 21}})
        n.Set(i, line);
    const std::vector<qsizetype> expected{1, 2, 3, 6, 20, 21, 22};
    for (qsizetype i = 0; i < qsizetype(expected.size()); ++i)
        EXPECT_EQ(n.Of(i), expected[size_t(i)]) << i;
    EXPECT_EQ(n, n);

    // Dropping lines at the front keeps every line's place.
    TLineNumbers dropped = n;
    dropped.RemoveFirst(3);
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(dropped.Of(i), expected[size_t(i + 3)]) << i;
    TLineNumbers plain;
    plain.RemoveFirst(2);
    EXPECT_EQ(plain.Of(0), 3);
    plain.RemoveFirst(0);
    EXPECT_EQ(plain.Of(0), 3);

    // A line set again replaces what was set from it on.
    TLineNumbers again;
    again.Set(0, 5);
    again.Set(2, 9);
    again.Set(2, 7);
    EXPECT_EQ(again.Of(1), 6);
    EXPECT_EQ(again.Of(2), 7);
    EXPECT_EQ(again.Of(3), 8);
}

TEST(RowLines, RowsFindTheirFileAndLine)
{
    TRowLines rows;
    int file = 7;
    qsizetype line = 7;
    EXPECT_FALSE(rows.Find(1, file, line));
    EXPECT_EQ(file, -1);
    EXPECT_EQ(line, 0);
    // File 0: rows 1-3 on lines 2-4, row 4 after a left-out line; file 1:
    // rows 5-6 from its line 2.
    rows.Add(1, 0, 2);
    rows.Add(2, 0, 3);
    rows.Add(3, 0, 4);
    rows.Add(4, 0, 6);
    rows.Add(5, 1, 2);
    rows.Add(6, 1, 3);
    // Row 8 after a row no load made (a row added by hand).
    rows.Add(8, 1, 4);
    const std::vector<std::tuple<int, int, qsizetype>> expected{
        {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 6}, {5, 1, 2}, {6, 1, 3}, {8, 1, 4}};
    for (const auto& [row, f, l] : expected) {
        ASSERT_TRUE(rows.Find(row, file, line)) << row;
        EXPECT_EQ(file, f) << row;
        EXPECT_EQ(line, l) << row;
    }
    EXPECT_FALSE(rows.Find(0, file, line));
    EXPECT_FALSE(rows.Find(7, file, line));
    EXPECT_FALSE(rows.Find(9, file, line));
    rows.Clear();
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_FALSE(rows.Find(1, file, line));
}
