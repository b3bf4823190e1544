// The compact store of the source text, and the converter reading it back
// for a re-parse.
#include "app/SourceLines.h"

#include "app/Converter.h"
#include "model/ParsedTransaction.h"
#include "model/WorkSteps.h"

#include <QFile>
#include <gtest/gtest.h>

#include "app/qt_print.h"
#include "app/support/ConverterTestFixture.h"

namespace {

const QChar kMark(0xFEFF);
const QChar kHighSurrogate(0xD83D);
const QChar kLowSurrogate(0xDE00);

TEST(SourceLines, GivesEveryLineBackExactly)
{
    struct Case {
        const char* what;
        QStringList lines;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one empty line", {""}},
        {"empty lines around the text", {"", "Date,Amount", "", "", "01/02/2024,5", ""}},
        {"non-ASCII text",
         {QString::fromUtf8("Caf\xC3\xA9,M\xC3\xBCller,\xE2\x82\xAC" "5"),
          QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC,\xF0\x9F\x98\x80 smile"), QString::fromUtf8("\xC2\xA0")}},
        {"text UTF-8 does not carry as it is",
         {kMark + QString("Date,Amount"), QString("a") + kHighSurrogate + "b", QString("c") + kLowSurrogate,
          QString(kHighSurrogate), "plain", QString(kMark)}},
        {"control characters, a mark inside, joined records",
         {QString::fromLatin1("a\0b", 3), QString("x") + kMark, "in \"a\nfield\r\nacross\" lines", "\t", QString(QChar(0xFFFF))}},
        // Packed a piece at a time: a pair of surrogates where a piece ends,
        // text past a piece's worth of UTF-8.
        {"a line of megabytes",
         {"before", QString(kWorkPiece - 1, QChar(u'x')) + kHighSurrogate + kLowSurrogate +
                        QString::fromUtf8("\xC3\xA9\xE2\x82\xAC").repeated(kWorkPiece / 2) + "end",
          "after"}},
    };
    for (const Case& c : cases) {
        const TSourceLines s(c.lines);
        EXPECT_EQ(s.Count(), c.lines.size()) << c.what;
        EXPECT_EQ(s.IsEmpty(), c.lines.isEmpty()) << c.what;
        EXPECT_EQ(s.Lines(), c.lines) << c.what;
        for (qsizetype i = c.lines.size() - 1; i >= 0; --i)
            EXPECT_EQ(s.Line(i), c.lines.at(i)) << c.what << " line " << i;
    }
}

TEST(SourceLines, ManyBlocksReadInAnyOrder)
{
    // Lines of every length, long ones bigger than a block, and odd lines
    // here and there, read whole and one by one out of order.
    QStringList lines;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
    for (int i = 0; i < 30000; ++i) {
        const uint32_t r = next();
        QString line = QString::number(i) + u',';
        if (r < 2)
            line += QString(70000 + int(r), QChar(u'x'));
        else if (r < 400)
            line += QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale ") + QString::number(r);
        else if (r < 410)
            line += kHighSurrogate;
        else if (r < 500)
            line.clear();
        else
            line += QString(int(r % 90), QChar(u'a' + char(r % 26)));
        lines.append(line);
    }
    const TSourceLines s(lines);
    ASSERT_EQ(s.Count(), lines.size());
    ASSERT_EQ(s.Lines(), lines);
    for (int k = 0; k < 3000; ++k) {
        const qsizetype i = qsizetype((next() * 1000 + next()) % uint32_t(lines.size()));
        ASSERT_EQ(s.Line(i), lines.at(i)) << "line " << i;
    }
    ASSERT_EQ(s.Line(0), lines.first());
    ASSERT_EQ(s.Line(lines.size() - 1), lines.last());
}

TEST(SourceLines, TheHeadOfALineAndHowMuchFollows)
{
    // The first kMost characters of each line, one fewer where a pair of
    // surrogates would be cut, and the count of the rest; each line alone,
    // among short lines, and ahead of a huge line in its block (read
    // without opening the block), then again with its block opened.
    constexpr qsizetype kMost = 100;
    const QString pair = QString(kHighSurrogate) + kLowSurrogate;
    const QString e = QString::fromUtf8("\xC3\xA9");
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    struct Case {
        const char* what;
        QString line;
        qsizetype shown;  // the characters given
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"short", "Date,Amount,Memo", 16},
        {"exactly at the cut", QString(kMost, QChar(u'x')), kMost},
        {"one past", QString(kMost + 1, QChar(u'x')), kMost},
        {"a long ASCII line", QString(3 * kWorkPiece, QChar(u'x')), kMost},
        {"non-ASCII, a pair ending at the cut", e.repeated(kMost - 2) + pair + euro.repeated(50), kMost},
        {"non-ASCII, a pair across the cut", e.repeated(kMost - 1) + pair + euro.repeated(50), kMost - 1},
        {"a long non-ASCII line, a pair across the cut",
         euro.repeated(kMost - 1) + pair.repeated(kWorkPiece / 2) + e.repeated(kWorkPiece), kMost - 1},
        {"kept aside: a mark in front", kMark + QString(kMost, QChar(u'x')), kMost},
        {"kept aside: a lone surrogate, a pair across the cut",
         QString(kHighSurrogate) + e.repeated(kMost - 2) + pair + "end", kMost - 1},
    };
    const QString huge(2 * kWorkPiece, QChar(u'y'));
    for (const Case& c : cases) {
        struct Store {
            const char* where;
            QStringList lines;
            qsizetype at;
        };
        const Store stores[] = {
            {"alone", {c.line}, 0},
            {"among short lines", {"a", c.line, "b"}, 1},
            {"ahead of a huge line", {"a", c.line, huge}, 1},
        };
        for (const Store& st : stores) {
            const TSourceLines s(st.lines);
            for (const char* opened : {"", " (opened)"}) {
                const TSourceLines::THead head = s.Head(st.at, kMost);
                EXPECT_EQ(head.Text, c.line.left(c.shown)) << c.what << ", " << st.where << opened;
                EXPECT_EQ(head.More, c.line.size() - c.shown) << c.what << ", " << st.where << opened;
                // The whole line, for a copy; its block stays open.
                ASSERT_EQ(s.Line(st.at), c.line) << c.what << ", " << st.where;
            }
            if (st.lines.last() == huge)
                EXPECT_EQ(s.Head(2, kMost).More, huge.size() - kMost) << c.what;
        }
    }
    // Nothing asked for: the whole line follows.
    EXPECT_EQ(TSourceLines({"abc"}).Head(0, 0).More, 3);
    EXPECT_EQ(TSourceLines::HeadOf(pair, 1).Text, QString());
}

TEST(SourceLines, TheWidestLineByItsColumns)
{
    // A character is a column, a pair of surrogates too; a tab goes on to
    // the next multiple of eight.
    const QString pair = QString(kHighSurrogate) + kLowSurrogate;
    struct Case {
        QString line;
        qsizetype columns;
    };
    const Case cases[] = {
        {"", 0},
        {"Date,Amount", 11},
        {"\t", 8},
        {"ab\tc", 9},
        {"12345678\t", 16},
        {"1234567\t\t", 16},
        {QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC") + pair, 7},
        {kMark + QString("a") + kHighSurrogate, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSourceLines::Columns(c.line), c.columns) << c.line.toStdString();

    EXPECT_EQ(TSourceLines().Widest().Line, -1);
    // Many blocks: the widest is found in whichever block holds it, by its
    // columns rather than its characters, also when UTF-8 would not carry
    // it; the first of equal ones.
    struct Store {
        const char* what;
        qsizetype at;       // where the widest line goes among 20,000 lines
        QString widest;     // 200 columns
        QString narrower;  // put elsewhere, with more characters or bytes
    };
    const Store stores[] = {
        {"in the first block", 3, QString(200, u'w'), QString(199, u'x')},
        {"in the last block", 19990, QString(200, u'w'), QString::fromUtf8("\xE2\x82\xAC").repeated(199)},
        {"by its tabs", 12000, QString(24, u'\t') + QString(8, u'w'), QString(199, u'x')},
        {"a lone surrogate", 7000, QString(199, u'w') + kHighSurrogate, QString(199, u'x')},
        {"the first of equal ones", 5000, QString(200, u'w'), QString(200, u'x')},
    };
    for (const Store& st : stores) {
        QStringList lines;
        for (int i = 0; i < 20000; ++i)
            lines << QString::number(i) + ",01/15/2024,Checking,10.00";
        lines[st.at] = st.widest;
        lines[st.at + 5] = st.narrower;
        const TSourceLines s(lines);
        const TSourceLines::TWidest widest = s.Widest();
        EXPECT_EQ(widest.Line, st.at) << st.what;
        EXPECT_EQ(widest.Columns, 200) << st.what;
    }
}

TEST(SourceLines, CopiesShareTheirData)
{
    const TSourceLines a({"x", "y"});
    const TSourceLines copy = a;
    EXPECT_TRUE(a.SharesWith(copy));
    EXPECT_FALSE(a.SharesWith(TSourceLines({"x", "y"})));
    EXPECT_FALSE(a.SharesWith(TSourceLines()));
    EXPECT_TRUE(TSourceLines().SharesWith(TSourceLines(QStringList())));
}

class SourceLinesConverter : public ConverterTestFixture {
protected:
    // The IIF file the converter writes for its lines now.
    QByteArray Written(TConverter& c)
    {
        TTransactionRefs list;
        EXPECT_TRUE(c.PrepareConversion(list));
        const QString out = dir.path() + "/out.iif";
        EXPECT_TRUE(c.WriteConversion(out, list, false));
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(SourceLinesConverter, AReparseReadsWhatTheLoadRead)
{
    // Non-ASCII names, empty lines at the top and among the rows, a memo
    // over two lines (joined); pasted text with a surrogate that has lost its pair.
    const QByteArray file = "\r\n\r\nEntry,Date,Account,Debit,Credit,Memo,Name\r\n"
                            "1,01/15/2024,Caf\xC3\xA9 Expense,10.00,,\"two\r\nlines\",M\xC3\xBCller GmbH\r\n"
                            "\r\n"
                            "1,01/15/2024,Checking,,10.00,\xE2\x82\xAC rent,\xE6\x9D\xB1\xE4\xBA\xAC\r\n";
    const QString pasted = QString("Entry,Date,Account,Debit,Credit,Memo\n1,01/15/2024,Cash,5.00,,a") +
                           kHighSurrogate + "b\n1,01/15/2024,Sales,,5.00,x\n";
    struct Case {
        const char* what;
        bool pastedText;
        QStringList source;
        int count;
    };
    const Case cases[] = {
        {"file", false,
         {"Entry,Date,Account,Debit,Credit,Memo,Name",
          QString::fromUtf8("1,01/15/2024,Caf\xC3\xA9 Expense,10.00,,\"two lines\",M\xC3\xBCller GmbH"), "",
          QString::fromUtf8("1,01/15/2024,Checking,,10.00,\xE2\x82\xAC rent,\xE6\x9D\xB1\xE4\xBA\xAC")},
         2},
        {"pasted text", true, TConverter::SplitTextLines(pasted), 2},
    };
    for (const Case& k : cases) {
        TConverter c;
        c.UpdateMappingsList(QString());
        if (k.pastedText)
            ASSERT_TRUE(c.LoadFileFromSource(pasted)) << k.what;
        else
            ASSERT_EQ(c.LoadSelectedFile(Write("j.csv", file)), TLoadResult::Read) << k.what;
        ASSERT_EQ(c.transactions.Count(), k.count) << k.what;
        // The parse's own copy of the lines is gone; the text is kept.
        EXPECT_TRUE(c.lines.isEmpty()) << k.what;
        EXPECT_EQ(c.Source.Lines(), k.source) << k.what;
        const QByteArray first = Written(c);
        ASSERT_FALSE(first.isEmpty());

        ASSERT_TRUE(c.ReloadLoadedCSVFile()) << k.what;
        EXPECT_EQ(c.transactions.Count(), k.count) << k.what;
        EXPECT_TRUE(c.lines.isEmpty()) << k.what;
        EXPECT_EQ(c.Source.Lines(), k.source) << k.what;
        EXPECT_EQ(Written(c), first) << k.what;
    }
}

TEST_F(SourceLinesConverter, ACommandLineThatWritesKeepsNoSource)
{
    TConverter c;
    c.UpdateMappingsList(QString());
    c.outputmode = true;
    ASSERT_EQ(c.LoadSelectedFile(Write("j.csv", "Date,Amount,Memo\n01/15/2024,10.00,rent\n")), TLoadResult::Read);
    EXPECT_EQ(c.transactions.Count(), 1);
    EXPECT_TRUE(c.Source.IsEmpty());
    EXPECT_TRUE(c.lines.isEmpty());
}

}  // namespace
