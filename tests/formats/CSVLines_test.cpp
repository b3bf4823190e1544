// Splitting delimited lines, separator detection, quoting helpers, joining
// records that span lines and dropping leading empty lines.
#include "formats/CSVParser.h"

#include "model/DateHelper.h"
#include "model/rtl.h"

#include "CSVTestState.h"

#include <gtest/gtest.h>


namespace {

class CSVLines : public ::testing::Test {
protected:
    void SetUp() override { ResetCSVTestState(rtl::EncodeDate(2024, 6, 15)); }
    void TearDown() override { rtl::SetClockForTests(std::nullopt); }

    static QStringList Split(const QString& line, QChar sep = u',')
    {
        QStringList fields{QStringLiteral("stale")};
        SplitDelimitedLine(line, fields, sep);
        return fields;
    }
};

struct SplitCase {
    const char16_t* line;
    QStringList fields;
};

TEST_F(CSVLines, SplitsUnderTheQuotingRules)
{
    const QString bom = QString(QChar(0xEF)) + QChar(0xBB) + QChar(0xBF);
    const SplitCase cases[] = {
        {u"", {}},
        {u"   ", {""}},
        {u"a,b,", {"a", "b", ""}},
        {u"a,b,,", {"a", "b", "", ""}},
        {u"a,b, ", {"a", "b", ""}},
        {u" a , b ", {"a", "b"}},
        {u"\"a\",\"b \"\"x\"\"\",c", {"a", "b \"x\"", "c"}},
        {u"a,\"\",b", {"a", "", "b"}},
        {u"\"a,b,c\"", {"a", "b", "c"}},
        {u"\"a,\"\"b\"\",c\"", {"a", "b", "c"}},
        {u"\"a\",\"b\"", {"a", "b"}},
        {u"\"Name\",\"He said \"\"hi\"\"\"", {"Name", "He said \"hi\""}},
        {u"5\" x,10", {"5\" x,10"}},
        {u"\"\"\"word\"\"\",x", {"word", "x"}},
        {u"a,\"b,c\",d", {"a", "b,c", "d"}},
        {u"a, \"b,c\"", {"a", "b,c"}},        // blanks before the opening quote
        {u"a,\"b\"\"\"", {"a", "b\""}},       // escaped quote before the closing one
        {u"a,\"b\"\"", {"a", "b\""}},         // escaped quote at the very end
        {u"a,\"b,c", {"a", "b,c"}},           // unclosed quote runs to the end
        {u"a,\"b,", {"a", "b,", ""}},         // ... and a last separator inside it
        {u"x,\"\"", {"x", ""}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(Split(QString::fromUtf16(c.line)), c.fields) << QString::fromUtf16(c.line).toStdString();

    EXPECT_EQ(Split(bom + QStringLiteral("a,b")), (QStringList{"a", "b"}));
    EXPECT_EQ(Split(bom), QStringList{bom});  // three characters only: kept
    EXPECT_EQ(Split(QStringLiteral("a;b,c"), u';'), (QStringList{"a", "b,c"}));
    // Tabs that separate are not trimmed away: empty first and last cells
    // keep their columns.
    EXPECT_EQ(Split(QStringLiteral("a\tb c\t"), u'\t'), (QStringList{"a", "b c", ""}));
    EXPECT_EQ(Split(QStringLiteral("\ta\tb"), u'\t'), (QStringList{"", "a", "b"}));
    EXPECT_EQ(Split(QStringLiteral(" \t a \t"), u'\t'), (QStringList{"", "a", ""}));

    // Unquoted lines are searched several characters at a time: a separator
    // at every offset, and characters that share the separator's low byte
    // (U+012C, U+FF0C) or stand next to it, split only at the separator.
    const QString others = QString(QChar(0x012C)) + QChar(0xFF0C) + QChar(0x2C00) + u'-';
    for (int at = 0; at < 12; ++at) {
        QString left;
        for (int k = 0; k < at; ++k) left += others.at(k % others.size());
        const QString line = left + u',' + others + u',' + left;
        EXPECT_EQ(Split(line), (QStringList{left, others, left})) << at;
    }
}

TEST_F(CSVLines, SplittingADateWithSlashOrDashStopsDotsCountingAsDateSeparators)
{
    TDateHelper::ConsiderDotAsSeparator(true);
    Split(QStringLiteral("01.02.2024,x"));
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    Split(QStringLiteral("x,01/02/2024"));
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());

    TDateHelper::ConsiderDotAsSeparator(true);
    Split(QStringLiteral("2024-02-01"));
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
}

TEST_F(CSVLines, DetectsTheSeparatorByCountingFields)
{
    struct Case {
        QStringList lines;
        QChar preferred;
        QChar expected;
    };
    QStringList twentyCommaThenSemicolons;
    for (int i = 0; i < 20; ++i)
        twentyCommaThenSemicolons << QStringLiteral("a,b");
    for (int i = 0; i < 30; ++i)
        twentyCommaThenSemicolons << QStringLiteral("a;b;c;d");

    const Case cases[] = {
        {{}, u';', u';'},
        {{"a;b;c", "d;e;f"}, u',', u';'},
        {{"a\tb\tc", "d\te"}, u',', u'\t'},
        {{"a|b|c"}, u',', u'|'},
        {{"a,b;c"}, u';', u';'},  // a tie goes to the preferred separator
        {{"a,b;c"}, u',', u','},
        {{"no separator here"}, u';', u';'},
        {twentyCommaThenSemicolons, u';', u','},  // only the first 20 lines count
        {{"1; ; ; ; ,2"}, u';', u','},         // padding of semicolons before a comma
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectFieldSeparator(c.lines, c.preferred), c.expected) << c.lines.join(u'|').toStdString();
}

TEST_F(CSVLines, ALineWiderThanASheetIsRefused)
{
    auto line = [](qsizetype fields, QChar sep) { return QString(fields - 1, sep).prepend(u'x'); };
    const QString widest = line(kMaxFieldsPerLine, u',');
    const QString tooWide = line(kMaxFieldsPerLine + 1, u',');
    // Separators inside quotes are text: the line is one field wider only
    // when the quote closes before them.
    const QString quoted = u'"' + QString(kMaxFieldsPerLine + 5, u',') + QStringLiteral("\",x");
    struct Case {
        const char* what;
        QStringList lines;
        QChar sep;
        QString message;  // empty: accepted
    };
    const Case cases[] = {
        {"the widest table", {"a,b", widest, widest}, u',', {}},
        {"wider", {"Date,Amount", "1,2", tooWide}, u',',
         "Line 3 has 16385 fields, more than the 16384 columns a table can have; nothing was read. "
         "Check that the field separator is right, or split the table into parts of at most 16384 columns."},
        {"one line of many numbers", {line(100000, u',')}, u',',
         "Line 1 has 100000 fields, more than the 16384 columns a table can have; nothing was read. "
         "Check that the field separator is right, or split the table into parts of at most 16384 columns."},
        {"counted at the separator in use", {tooWide}, u';', {}},
        {"separators inside quotes", {quoted}, u',', {}},
        {"no lines", {}, u',', {}},
    };
    for (const Case& c : cases) {
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(CheckLineWidths(c.lines, c.sep, message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message) << c.what;
    }
}

TEST_F(CSVLines, APreferredSeparatorMovesToTheFrontAndStaysACandidate)
{
    EXPECT_EQ(DefaultSeparators(), (QStringList{",", "\t", ";", "|"}));
    EXPECT_EQ(DetectFieldSeparator({QStringLiteral("a:b:c")}, u':'), u':');
    EXPECT_EQ(DefaultSeparators(), (QStringList{":", ",", "\t", ";", "|"}));
    EXPECT_EQ(SeparatorCandidates(u';'), (QStringList{";", ":", ",", "\t", "|"}));
    // A later detection without ":" as preferred still finds it.
    EXPECT_EQ(DetectFieldSeparator({QStringLiteral("a:b:c")}, u','), u':');
}

TEST_F(CSVLines, ThePreferredSeparatorIsTheOverrideElseTheListSeparator)
{
    EXPECT_EQ(PreferredSeparator(), u',');
    rtl::Settings().ListSeparator = u';';
    EXPECT_EQ(PreferredSeparator(), u';');
    SetSeparatorOverride(QStringLiteral("\t"));
    EXPECT_EQ(PreferredSeparator(), u'\t');
    SetSeparatorOverride(QString());
    EXPECT_EQ(PreferredSeparator(), u';');
}

TEST_F(CSVLines, UnquoteRecordAndHasOpenQuote)
{
    const std::pair<const char16_t*, const char16_t*> unquote[] = {
        {u"\"abc\"", u"\"abc\""},                 // ends with one quote only
        {u"\"x \"\"y\"\"\"", u"x \"y\""},
        {u"\"a,b,\"\"c\"\"\"", u"a,b,\"c\""},
        {u"\"\"\"\"", u"\""},
        {u"\"\"\"", u"\"\"\""},                   // fewer than 4 characters
        {u"abc\"\"\"", u"abc\"\"\""},
    };
    for (const auto& [in, out] : unquote)
        EXPECT_EQ(UnquoteRecord(QString::fromUtf16(in)), QString::fromUtf16(out));

    const std::pair<const char16_t*, bool> open[] = {
        {u"a,\"b,c\"", false}, {u"a,\"b,c", true}, {u"ab\"c", false}, {u"abc", false},
        {u"\"a", true},        {u"a, \"b", true},  {u"a,\t\"b", true}, {u"a,\"b\"\"c", true},
        {u"a,\"b\"\"c\"", false}, {u"a,\"\",b", false},    {u"a,\"\"", false},
        {u"\"x \"\"y\"\"\"", false},
    };
    for (const auto& [line, expected] : open)
        EXPECT_EQ(HasOpenQuote(QString::fromUtf16(line), u','), expected) << QString::fromUtf16(line).toStdString();
}

TEST_F(CSVLines, JoinsRecordsThatSpanLines)
{
    // A record still open where the text ends is told: the line it began
    // on and the lines joined into it.
    struct Case {
        QStringList in, out;
        qsizetype openLine = -1, taken = 0;
    };
    const Case cases[] = {
        {{"1,\"a", "b\",3"}, {"1,\"a b\",3"}},
        {{"h1,h2", "1,\"a", "b", "c\",3", "x,y"}, {"h1,h2", "1,\"a b c\",3", "x,y"}},
        {{"x,\"abc"}, {"x,\"abc"}, 0, 0},                  // last line stays open
        {{"x,\"a", "b"}, {"x,\"a b"}, 0, 1},
        {{"h", "1,2", "3,\"6 ft cable", "4,5", "6,7"}, {"h", "1,2", "3,\"6 ft cable 4,5 6,7"}, 2, 2},
        // An escaped quote does not close the field that runs on.
        {{"1,\"He said \"\"hi\"\"", "and left\",3", "x"}, {"1,\"He said \"\"hi\"\" and left\",3", "x"}},
        {{"a\x01" "b,c"}, {"a b,c"}},                      // control characters cleaned
        {{"\"a,b,\"\"c\"\"\""}, {"a,b,\"c\""}},            // wrapped as a whole: unwrapped
        // A valid record that merely ends in escaped quotes is left alone.
        {{"\"Name\",\"He said \"\"hi\"\"\""}, {"\"Name\",\"He said \"\"hi\"\"\""}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        QStringList lines = c.in;
        TUnclosedRecord open{7, 7};
        JoinMultilineRecords(lines, u',', &open);
        EXPECT_EQ(lines, c.out) << c.in.join(u'|').toStdString();
        EXPECT_EQ(open.Line, c.openLine) << c.in.join(u'|').toStdString();
        EXPECT_EQ(open.LinesTaken, c.taken) << c.in.join(u'|').toStdString();
    }

    // NUL characters vanish from joined parts too.
    QStringList withNul{QStringLiteral("1,\"a") + QChar(0), QStringLiteral("b") + QChar(0) + QStringLiteral("\",3")};
    JoinMultilineRecords(withNul, u',');
    EXPECT_EQ(withNul, QStringList{"1,\"a b\",3"});
    // A joined record wrapped as a whole is unwrapped once complete.
    QStringList wrapped{QStringLiteral("\"x,\"\"a"), QStringLiteral("b\"\"\"")};
    JoinMultilineRecords(wrapped, u',');
    EXPECT_EQ(wrapped, QStringList{"x,\"a b\""});

    QStringList record{QStringLiteral("\"Name\",\"He said \"\"hi\"\"\"")};
    JoinMultilineRecords(record, u',');
    EXPECT_EQ(Split(record.at(0)), (QStringList{"Name", "He said \"hi\""}));
}

TEST_F(CSVLines, AnUnclosedQuoteEarlyInAHugeFileCostsOneReading)
{
    QStringList lines{QStringLiteral("a,b"), QStringLiteral("x,\"open")};
    const int n = 200000;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("1,2");
    // A quadratic join takes hours here and runs into the test's time-out.
    TUnclosedRecord open;
    JoinMultilineRecords(lines, u',', &open);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(open.Line, 1);
    EXPECT_EQ(open.LinesTaken, n);
    EXPECT_EQ(lines.at(1).size(), QStringLiteral("x,\"open").size() + n * 4);
}

// Each record keeps the line of the file it began on, through the joins
// and the empty lines dropped at the top, and through a second joining of
// lines that stood elsewhere already (a sheet exported from its row 3).
TEST_F(CSVLines, RecordsKeepTheFileLineTheyBeganOn)
{
    TTextLines lines{"", "  ", "Date,Memo", "1,\"a", "b", "c\"", "2,plain", "3,\"x", "y\"", "4,last"};
    TLineNumbers numbers;
    JoinMultilineRecords(lines, u',', nullptr, &numbers);
    RemoveLeadingEmptyLines(lines, &numbers);
    ASSERT_EQ(lines.size(), 5);
    const qsizetype expected[] = {3, 4, 7, 8, 10};
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(numbers.Of(i), expected[i]) << lines.at(i).toStdString();

    TTextLines sheet{"h,m", "1,\"a", "b\"", "2,c"};
    TLineNumbers rows;
    rows.Set(0, 3);  // the first line exported is row 3 of the sheet
    JoinMultilineRecords(sheet, u',', nullptr, &rows);
    ASSERT_EQ(sheet.size(), 3);
    EXPECT_EQ(rows.Of(0), 3);
    EXPECT_EQ(rows.Of(1), 4);
    EXPECT_EQ(rows.Of(2), 6);
}

TEST_F(CSVLines, RemovesLeadingEmptyLines)
{
    QStringList lines{QString(), QStringLiteral("   "), QStringLiteral("a,b"), QString()};
    RemoveLeadingEmptyLines(lines);
    EXPECT_EQ(lines, (QStringList{"a,b", ""}));
    QStringList blank{QString(), QStringLiteral("\t ")};
    RemoveLeadingEmptyLines(blank);
    EXPECT_TRUE(blank.isEmpty());
}

}  // namespace
