/*
 * Tests for the text helpers: character normalizing, space and control-character handling,
 * check-number extraction and cleanup, small string routines, a text hash, transliteration, and
 * bounded sharing of equal texts. Each test checks a table of inputs against wanted outputs, or a
 * short sequence of calls, and shares no state with the others, so they can run in any order.
 */
#include "model/TextHelper.h"

#include <gtest/gtest.h>

namespace {
// Converts a UTF-16 literal to QString, so the tables can hold characters such as the middle dot
// or Polish letters as they are written.
QString U(const char16_t* s) { return QString::fromUtf16(s); }
}  // namespace

TEST(TextHelper, NormalizeSpecialChars)
{
    // "&amp;" in any letter case becomes "and", and the middle dot and the bullet become hyphens.
    // A left single quote becomes an apostrophe while the right one is kept.
    struct { const char16_t* in; const char16_t* want; } cases[] = {
        {u"Smith &AMP; Sons", u"Smith and Sons"},
        {u"1000 · Cash", u"1000 - Cash"},
        {u"A&amp;B", u"AandB"},
        {u"•Rent", u"-Rent"},
        {u"‘quoted’", u"'quoted’"},
        {u"a · b · c", u"a - b - c"},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeSpecialChars(U(c.in)), U(c.want)) << U(c.in).toStdString();
}

TEST(TextHelper, SpacesAndControlCharacters)
{
    EXPECT_EQ(RemoveDoubleSpaces("a     b"), "a b");
    EXPECT_EQ(RemoveDoubleSpaces("  a  b  "), " a b ");
    // Only runs of the plain space collapse, not tabs. Leading and trailing runs shrink to one
    // space rather than being trimmed.
    EXPECT_EQ(RemoveDoubleSpaces("a\t\tb"), "a\t\tb");
    EXPECT_EQ(RemoveDoubleSpaces(""), "");
    EXPECT_EQ(RemoveDoubleSpaces(" "), " ");
    EXPECT_EQ(RemoveDoubleSpaces("a b "), "a b ");
    EXPECT_EQ(RemoveDoubleSpaces("ab  "), "ab ");
    const QString single = QString::fromLatin1("Entry 12 memo text");  // shared data, not a literal
    EXPECT_TRUE(RemoveDoubleSpaces(single).isSharedWith(single));  // nothing to change: no copy

    const QString in = QString("a\tb\r\nc\v\f") + QChar(0) + "d" + QChar(0xA0) + QChar(0xC2A0) + QChar(0x9D) +
                       QChar(1) + QChar(0x1F) + QChar(0x7F) + "e";
    // Tab, CR, LF, VT and FF are kept and NUL is dropped. 0xA0, 0xC2A0, 0x9D, 0x01 and 0x1F each
    // become one space, giving the five spaces, while 0x7F stays.
    EXPECT_EQ(ReplaceControlChars(in), QString("a\tb\r\nc\v\fd     ") + QChar(0x7F) + "e");
    EXPECT_EQ(ReplaceControlChars(QString("ab") + QChar(0)), "ab");
    EXPECT_EQ(ReplaceControlChars(QString(1, QChar(1))), " ");
    // A text with nothing to change comes back as it is, without a copy.
    const QString clean = "plain\ttext\r\n";
    EXPECT_EQ(ReplaceControlChars(clean).constData(), clean.constData());
}

TEST(TextHelper, ExtractCheckNumber)
{
    // The number is taken from the word after a check keyword, which may carry "NO.", "#" or ":",
    // or from the word before it. Leading zeros go, and the value must be above 0 and fit in 32
    // bits. The first keyword decides, and a number stops at a non-digit, as in "1-2".
    struct { const char16_t* in; const char* want; } cases[] = {
        {u"CHECK #1234", "1234"},
        {u"CHK 0045", "45"},
        {u"1234 CHQ", "1234"},
        {u"CHECK NO. 567", "567"},
        {u"PAYMENT FOR CHECK 12", ""},
        {u"DEPOSIT", ""},
        {u"Check #88 paid", "88"},
        {u"CK#55", "55"},
        {u"CHEQUE:0077", "77"},
        {u"12 CHECK 34", "34"},          // the next word wins over the previous
        {u"CHECK ABC 5", ""},            // a word after CHECK that is no number
        {u"CHECK 000", ""},              // not greater than 0
        {u"CHECK 12345678901", ""},      // beyond a 32-bit number
        {u"CHECK", ""},
        {u"", ""},
        {u"CHECK NOVEMBER 9", ""},       // "NO" goes from inside "NOVEMBER"
        {u"CHECK  \"7 8\"", ""},         // a quoted run stays one word
        {u"ACH CHECK 77 CHECK 88", "77"},
        {u"CHECK 1-2", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractCheckNumber(U(c.in)), c.want) << U(c.in).toStdString();
}

TEST(TextHelper, CleanCheckNumber)
{
    // A leading '#', "N" or "Ref:" and leading zeros are removed, but other letters stay, as in
    // "NA456" and "B12". A lone "0" becomes empty.
    struct { const char16_t* in; const char* want; } cases[] = {
        {u" #000123 ", "123"},
        {u"N456", "456"},
        {u"n456", "456"},
        {u"NA456", "NA456"},
        {u"A0", "A0"},
        {u"Ref:77", "77"},
        {u"*12%", "12"},
        {u"12 t", "12"},
        {u"«©12/3¢»", "«123"},
        {u"0", ""},
        {u"", ""},
        {u"B12", "B12"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanCheckNumber(U(c.in)), c.want) << U(c.in).toStdString();
}

TEST(TextHelper, SmallStringRoutines)
{
    EXPECT_EQ(TrimLeadingChar("000", u'0'), "");
    EXPECT_EQ(TrimLeadingChar("00102", u'0'), "102");
    EXPECT_EQ(TrimLeadingChar("", u'0'), "");
    EXPECT_EQ(LeftPart("ABCDEF", 3), "ABC");
    // A count of zero or below gives back the whole text, not an empty one.
    EXPECT_EQ(LeftPart("ABCDEF", 0), "ABCDEF");
    EXPECT_EQ(LeftPart("ABCDEF", -1), "ABCDEF");
    EXPECT_EQ(LeftPart("ABCDEF", 10), "ABCDEF");
    EXPECT_EQ(MinInt(3, 2), 2);
    EXPECT_EQ(MinInt(-1, 2), -1);
    EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
    EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
    EXPECT_EQ(IfThenChar(false, u'a', u'b'), u'b');
    EXPECT_EQ(JoinStrings(", ", {"a", "b", "c"}), "a, b, c");
    EXPECT_EQ(JoinStrings(";", {"a", "b"}, [](const QString& s) { return s.toUpper(); }), "A;B");
    EXPECT_EQ(JoinStrings(";", {}), "");
    // A single empty item joins to an empty text.
    EXPECT_EQ(JoinStrings(";", {""}), "");
}

TEST(TextHelper, TextHashUsesA64BitAccumulator)
{
    // The hash runs over the text's UTF-8 bytes and comes back as signed decimal text, so large
    // values show as negative. The empty text gives the starting value unchanged.
    struct { const char16_t* in; const char* want; } cases[] = {
        {u"", "2166136261"},
        {u"a", "36342608335481132"},
        {u"foobar", "2997188912924653928"},
        {u"Zażółć 2024-01-01 100.00", "-4744711153505952826"},  // UTF-8 bytes; negative
    };
    for (const auto& c : cases) EXPECT_EQ(TextHash(U(c.in)), c.want) << U(c.in).toStdString();
}

TEST(TextHelper, ControlCharsToSpaces)
{
    // Unlike ReplaceControlChars, tab, CR and LF become spaces too, as do 0x7F and U+2028. Each
    // character gives its own space, so "\r\n" becomes two spaces.
    EXPECT_EQ(ControlCharsToSpaces(QString("a\tb\r\nc") + QChar(0) + QChar(0x7F) + QChar(0x2028) + "d"),
              "a b  c   d");
    EXPECT_EQ(ControlCharsToSpaces("plain"), "plain");
}

TEST(TextHelper, MintCleanup)
{
    // Letters in the table map to plain letters, some to two letters (ß, Æ, œ), and € maps to E. ™
    // is dropped, other characters become spaces, and the result is trimmed, so "日本" ends up
    // empty.
    struct { const char16_t* in; const char16_t* want; } cases[] = {
        {u"crème brûlée™", u"creme brulee"},
        {u"straße", u"strasse"},
        {u"Æsop œuvre Œil", u"AEsop oeuvre OEil"},
        {u"€12 Ñandú Łódź", u"E12 Nandu Lod"},  // "ź" is not in the table: a space, trimmed
        {u"a☺b", u"a b"},
        {u"‹a› ˆ˜", u"<a> ^~"},
        {u"  x  ", u"x"},
        {u"日本", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(MintCleanup(U(c.in)), U(c.want)) << U(c.in).toStdString();
}

TEST(TextHelper, SharedTextsShareEqualValuesWithinTheirBound)
{
    // The bound is three distinct values. An empty view returns empty and does not take a place in
    // the set.
    TSharedTexts shared(3);
    const QString line = QStringLiteral("Acme,Bolt,Acme,Cog,Bolt");
    const QStringView v(line);
    const QString a1 = shared.Text(v.mid(0, 4));
    const QString b1 = shared.Text(v.mid(5, 4));
    const QString a2 = shared.Text(v.mid(10, 4));
    EXPECT_EQ(a2, "Acme");
    EXPECT_EQ(a1.constData(), a2.constData());  // one copy for both
    EXPECT_TRUE(shared.Text(QStringView()).isEmpty());
    EXPECT_EQ(shared.Text(v.mid(15, 3)), "Cog");  // the third text: the set is full
    EXPECT_EQ(shared.Text(u"Dart"), "Dart");      // past the bound: a text of its own
    // Past the bound every text is still right, only no longer shared
    // beyond the value just before.
    const QString b2 = shared.Text(v.mid(19, 4));
    EXPECT_EQ(b2, "Bolt");
    // Past the bound, a value stored earlier is not looked up again. Only a repeat of the value
    // just given reuses its copy, as the next line checks.
    EXPECT_NE(b1.constData(), b2.constData());
    EXPECT_EQ(shared.Text(v.mid(19, 4)).constData(), b2.constData());
}
