#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/rtl.h"

#include <gtest/gtest.h>

#include <iterator>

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

// MatchList as a loop over every cell with a used list searched by text:
// what the index must answer the same as.
int ReferenceMatchList(const QStringList& list, const QString& words, bool exact, bool start,
                       const QString& extra, QStringList& used, const QString& negative,
                       const QString& additional, bool dry, const QString& donotstrip)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString u = list[i].toUpper();
        bool isUsed = false;
        for (const QString& x : used)
            isUsed = isUsed || QString::compare(x, u, Qt::CaseInsensitive) == 0;
        if (isUsed)
            continue;
        if (!additional.isEmpty() && !u.contains(additional))
            continue;
        if (!negative.isEmpty() && TMatchHelper::Match(u, negative, false, false))
            continue;
        QString candidate = u;
        const qsizetype h = u.indexOf(u'#');
        int number = 0;
        if (h >= 0 && rtl::TryStrToInt(u.mid(h + 1), number))
            candidate = rtl::Trim(u.left(h));
        if (TMatchHelper::Match(candidate, words, exact, start, extra, donotstrip)) {
            if (!dry && !u.isEmpty())
                used.append(u);
            return int(i);
        }
    }
    return -1;
}

TEST_F(MatchHelperTest, AnIndexedListAnswersEverySearchAsTheWholeLoop)
{
    // Repeated cells, cells that differ only in case, numbered cells,
    // empty cells, a long cell and plain numbers.
    QStringList cells;
    const char* words[] = {"Date", "Amount", "Memo", "Account", "Debit", "Credit", "date", "Account #2",
                           "Account #x", "", "Posting Date", "Split 1", "Split Category 1", "Σ", "σ",
                           "Withdrawal (USD)", "Check No.", "1234", "Acct # 12"};
    for (int i = 0; i < 600; ++i)
        cells << QString::fromUtf8(words[(i * 7) % std::size(words)]) + (i % 5 == 0 ? QString::number(i) : QString());
    cells << QString(5000, u'x') + QStringLiteral(" Amount");
    // Cells long enough to be read once for every keyword of the searches
    // expected: a keyword in the middle, one at the very end, one split by
    // stripped characters, and none at all.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz AEIOU");
    QString mixed;
    for (int i = 0; mixed.size() < 90000; ++i)
        mixed += letters.at((i * 7919) % letters.size());
    cells << mixed.left(45000) + QStringLiteral("Debit") + mixed.mid(45000);
    cells << mixed + QStringLiteral("mem-o");
    cells << mixed + QStringLiteral("SplitCat");
    cells << QString(70000, u'x');
    // The long cells alone, so that their answers decide.
    const QStringList longCells = cells.mid(cells.size() - 4);
    struct Search {
        const char* words;
        bool exact, start;
        const char* extra;
        const char* negative;
        const char* additional;
        bool dry;
        const char* keep;
    };
    const Search searches[] = {
        {"\"DATE\",\"POSTED\"", true, true, "", "", "", false, ""},
        {"\"DATE\"", false, true, "", "\"AMOUNT\"", "", true, ""},
        {"\"DATE\"", false, false, "", "", "", false, ""},
        {"\"AMOUNT\",\"DEBIT\"", false, false, "", "\"CREDIT\"", "", false, ""},
        {"\"ACCOUNT\"", true, false, "", "", "", false, ""},
        {"\"ACCOUNT\"", true, false, "", "", "", false, "#"},
        {"\"SPLIT\"", false, true, "", "\"SPLITCAT\"", "1", false, ""},
        {"\"DESCRIPTION\"", true, false, "memo", "", "", false, ""},
        {"\"Σ\"", true, false, "", "", "", false, ""},
        {"\"Σ\"", true, false, "", "", "", false, ""},
        {"\"1234\",\"ACCT\"", true, false, "", "", "", false, ""},
        {"\"X\"", false, true, "", "", "", false, ""},
        {"\"AMOUNT\"", false, false, "", "", "", false, ""},
        {"\"CHECKNO\",\"WITHDRAWAL\"", false, true, "", "", "", false, ""},
    };
    // Without expected searches, and with some of them expected (the others
    // are searched as they come).
    for (const QStringList& list : {cells, longCells}) {
        for (const bool expect : {false, true}) {
            TMatchListIndex index(list);
            if (expect)
                index.ExpectSearches({QStringLiteral("\"AMOUNT\",\"DEBIT\""), QStringLiteral("\"CREDIT\""),
                                      QStringLiteral("\"DATE\",\"POSTED\""), QStringLiteral("\"SPLITCAT\"")},
                                     {QStringLiteral("memo")});
            QStringList used;
            // Every search twice: the second finds the next cell, or answers from
            // what the first worked out.
            for (int round = 0; round < 2; ++round)
                for (const Search& f : searches) {
                    const QString w = QString::fromUtf8(f.words), extra = QString::fromUtf8(f.extra),
                                  negative = QString::fromUtf8(f.negative);
                    const int expected = ReferenceMatchList(list, w, f.exact, f.start, extra, used, negative,
                                                            f.additional, f.dry, f.keep);
                    EXPECT_EQ(index.Find(w, f.exact, f.start, extra, negative, false, f.additional, f.dry, f.keep),
                              expected)
                        << f.words << " round " << round << " expect " << expect << " cells " << list.size();
                }
            EXPECT_GT(used.size(), list.size() > 4 ? 10 : 1);
        }
    }
}

}  // namespace

namespace {

// A value of `n` characters: `head`, then `fill` repeated, then `tail`.
QString LongValue(const QString& head, const QString& fill, qsizetype n, const QString& tail)
{
    QString s = head;
    while (s.size() < n)
        s += fill;
    return s + tail;
}

}  // namespace

// A long value is compared by its start where only the start counts; every
// answer must be the one the whole normalised value gives.
TEST_F(MatchHelperTest, ALongValueMatchesAsItsWholeNormalisedText)
{
    const QString sharpS = QString::fromUtf8("Straße ");
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString values[] = {
        LongValue("Date ", "x", 5000, ""),
        LongValue("Date", " ", 5000, "12"),             // a trailing number after the first space is cut
        LongValue("Date", " ", 5000, "+12"),
        LongValue("Date", " ", 5000, "0"),              // not positive: not cut
        LongValue("Date", " ", 5000, "99999999999"),    // too large: not cut
        LongValue("Date", "-", 5000, ""),               // stripped characters only after the word
        LongValue("D-a.t(e)", "#", 5000, "1"),
        LongValue("ACCOUNT#", "#", 5000, "2"),
        LongValue("", "-", 5000, "DATE"),               // the word after many stripped characters
        LongValue(sharpS, "ß", 5000, ""),                // upper-casing makes it longer
        LongValue("", smile, 5000, "DATE"),
        LongValue("Datum", "é", 5000, ""),
        LongValue("x", "Date ", 5000, ""),
    };
    const QString lists[] = {
        QStringLiteral("\"DATE\",\"TRANS DATE\""),
        QStringLiteral("\"STRASSESS\",\"STRASSE\""),
        QStringLiteral("\"ACCOUNT#\""),
        QStringLiteral("\"DATUMÉÉ\",\"XDATE\""),
    };
    for (const QString& value : values)
        for (const QString& list : lists)
            for (const QString& keep : {QString(), QStringLiteral("#")})
                for (int mode = 0; mode < 3; ++mode) {
                    const bool exact = mode == 0, start = mode == 1;
                    const QStringList prepared = TMatchHelper::PrepareKeywords(list);
                    const bool whole = TMatchHelper::MatchNormalized(TMatchHelper::NormalizeValue(value, keep), prepared,
                                                                     exact, start, QStringLiteral("\"SHIPPING\""));
                    EXPECT_EQ(TMatchHelper::MatchPrepared(value, prepared, exact, start, QStringLiteral("\"SHIPPING\""),
                                                          keep),
                              whole)
                        << value.left(12).toStdString() << " " << list.toStdString() << " mode " << mode;
                    if (keep.isEmpty() && start) {
                        EXPECT_EQ(TMatchHelper::MatchPreparedStart(value, prepared), whole)
                            << value.left(12).toStdString() << " " << list.toStdString();
                    }
                }
    // The start of the normalised text, and whether it is all of it.
    bool complete = true;
    EXPECT_EQ(TMatchHelper::NormalizedHead(LongValue("Date", " ", 5000, "12"), QString(), 8, complete),
              QStringLiteral("DATE"));
    EXPECT_TRUE(complete);
    EXPECT_EQ(TMatchHelper::NormalizedHead(LongValue("Da-te ", "x", 5000, ""), QString(), 8, complete),
              QStringLiteral("DATEXXXXX"));
    EXPECT_FALSE(complete);
}
