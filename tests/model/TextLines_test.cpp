// The compact line store: lines across blocks, lines written in place,
// lines dropped at the front and let go, and the texts it gives out.
#include "model/TextLines.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QString Line(qsizetype i)
{
    return i % 5 == 0 ? QString() : QStringLiteral("line %1 ").arg(i).repeated(int(i % 3) + 1);
}

TTextLines Numbered(qsizetype n)
{
    TTextLines lines;
    for (qsizetype i = 0; i < n; ++i) {
        if (i % 2) {
            lines.append(Line(i));
        } else {
            const QString text = Line(i);
            QChar* out = lines.BeginLine(text.size() + 7);  // room to spare
            std::copy(text.begin(), text.end(), out);
            lines.EndLine(out + text.size());
        }
    }
    return lines;
}

TEST(TextLines, LinesAcrossBlocksComeBackAsTheyWent)
{
    for (qsizetype n : {0, 1, 4095, 4096, 4097, 10000}) {
        const TTextLines lines = Numbered(n);
        ASSERT_EQ(lines.size(), n);
        EXPECT_EQ(lines.isEmpty(), n == 0);
        for (qsizetype i = 0; i < n; ++i) {
            ASSERT_EQ(lines.view(i), Line(i)) << n << " " << i;
            ASSERT_EQ(lines.at(i), Line(i)) << n << " " << i;
        }
        QStringList list;
        for (qsizetype i = 0; i < n; ++i) list.append(Line(i));
        EXPECT_EQ(lines.ToStringList(), list);
        EXPECT_EQ(TTextLines(list), lines);
        EXPECT_TRUE(lines.view(n).isEmpty());  // past the end
    }
}

// A text given out stays as it was while the buffers it came from are
// used again for other lines, and changing it changes no line.
TEST(TextLines, TextsGivenOutStayTheirOwn)
{
    const TTextLines lines = Numbered(50);
    QStringList kept;
    for (qsizetype i = 0; i < 50; ++i) kept.append(lines.at(i));
    for (qsizetype i = 0; i < 50; ++i) EXPECT_EQ(kept.at(i), Line(i)) << i;
    QString changed = lines.at(3);
    changed += u'!';
    EXPECT_EQ(lines.at(3), Line(3));
    EXPECT_EQ(lines.view(3), Line(3));
}

TEST(TextLines, DroppedAndReleasedLines)
{
    TTextLines lines = Numbered(10000);
    lines.removeFirst(3);
    ASSERT_EQ(lines.size(), 9997);
    EXPECT_EQ(lines.at(0), Line(3));
    lines.removeFirst(5000);  // across a block
    ASSERT_EQ(lines.size(), 4997);
    EXPECT_EQ(lines.at(0), Line(5003));
    EXPECT_EQ(lines.at(4996), Line(9999));
    lines.append(u"last");
    EXPECT_EQ(lines.at(4997), "last");

    // Lines before 3000 share their block with later ones: nothing goes
    // yet. Once every line of the block is before the mark, it goes; the
    // indexes stay.
    lines.ReleaseBefore(3000);
    EXPECT_EQ(lines.at(0), Line(5003));
    lines.ReleaseBefore(3189);  // line 3189 is the first of the next block
    EXPECT_EQ(lines.size(), 4998);
    EXPECT_TRUE(lines.view(0).isEmpty());
    EXPECT_TRUE(lines.view(3188).isEmpty());
    EXPECT_EQ(lines.at(3189), Line(8192));
    EXPECT_EQ(lines.at(4997), "last");
    lines.ReleaseBefore(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) ASSERT_TRUE(lines.view(i).isEmpty()) << i;

    TTextLines all = Numbered(10);
    all.removeFirst(20);
    EXPECT_TRUE(all.isEmpty());
    all.append(u"again");
    EXPECT_EQ(all.ToStringList(), QStringList{"again"});
}

// Lines appended after every block was let go, the last one partly or
// wholly filled: the lines let go stay empty, the new ones read back at
// the indexes after them, also across the next blocks, and can be let go
// in their turn.
TEST(TextLines, AppendAfterEveryBlockWasLetGo)
{
    for (qsizetype n : {1, 10, 4095, 4096, 4100, 8192}) {
        TTextLines lines = Numbered(n);
        lines.ReleaseBefore(lines.size());
        const TTextLines more = Numbered(5000);
        for (qsizetype i = 0; i < more.size(); ++i) {
            if (i % 2) {
                lines.append(more.view(i));
            } else {
                const QStringView text = more.view(i);
                QChar* out = lines.BeginLine(text.size());
                std::copy(text.begin(), text.end(), out);
                lines.EndLine(out + text.size());
            }
        }
        ASSERT_EQ(lines.size(), n + 5000) << n;
        for (qsizetype i = 0; i < n; ++i) ASSERT_TRUE(lines.view(i).isEmpty()) << n << " " << i;
        for (qsizetype i = 0; i < 5000; ++i) ASSERT_EQ(lines.at(n + i), Line(i)) << n << " " << i;
        EXPECT_TRUE(lines.view(n + 5000).isEmpty());

        lines.ReleaseBefore(n + 4999);
        EXPECT_EQ(lines.at(n + 4999), Line(4999)) << n;
        lines.ReleaseBefore(lines.size());
        lines.append(u"after");
        EXPECT_EQ(lines.at(n + 5000), "after") << n;
        lines.removeFirst(n + 5000);
        EXPECT_EQ(lines.ToStringList(), QStringList{"after"}) << n;
    }
}

TEST(TextLines, CopiesAndMoves)
{
    TTextLines a = Numbered(5000);
    TTextLines b = a;
    a.removeFirst(1);
    EXPECT_EQ(b.size(), 5000);
    EXPECT_EQ(b.at(0), Line(0));
    TTextLines c = std::move(b);
    EXPECT_EQ(c.size(), 5000);
    EXPECT_TRUE(b.isEmpty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    b.append(u"x");
    EXPECT_EQ(b.ToStringList(), QStringList{"x"});
    EXPECT_NE(a, c);
    c.removeFirst(1);
    EXPECT_EQ(a, c);
}

}  // namespace
