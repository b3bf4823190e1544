/*
 * Tests the rtl layer against fixed answers and against Qt as a reference. It covers trimming,
 * 1-based indexing and case of texts, whole-text number parsing, FormatFloat patterns and their
 * two ways of rounding, comma and delimited text, format settings read from a Polish system
 * locale, dates as days since 1899-12-30, a clock that can be pinned, code-page conversion, and
 * files replaced only when their new contents are complete. Every test starts and ends with
 * default settings through the fixture, so a test that changes Settings() does not reach the next.
 * File tests work inside a QTemporaryDir and check both the message a step returns and that no
 * temporary file stays behind.
 */
#include "model/rtl.h"
#include "model/rtl_numberformat.h"
#include "model/WorkSteps.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"

#include <climits>
#include <cmath>
#include <iomanip>
#include <random>
#include <cstdlib>
#include <sys/stat.h>

using namespace rtl;

// The system locale of this test process is Polish, set before anything asks
// Qt for it, so that reading the settings from the system is exercised.
static const bool kPolishLocale = [] {
    // The third argument 1 overwrites any LC_ALL the runner already set; the lambda runs when this
    // file's statics are initialised, so before any test here runs.
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    return true;
}();

namespace {

// TearDown also unpins the clock and clears the code page override with 0, so a test that pins or
// overrides them need not undo it, even when an ASSERT ends it early.
class Rtl : public ::testing::Test {
protected:
    // Each test starts from the defaults: "." decimal and "," thousand separators and the M/d/yyyy
    // short date, as the locale test checks after ResetSettingsForTests.
    void SetUp() override { ResetSettingsForTests(); }
    void TearDown() override
    {
        ResetSettingsForTests();
        SetClockForTests(std::nullopt);
        SetSystemAnsiCodePageForTests(0);
    }
};

// Texts with characters outside ASCII are written as u"" literals and turned into QString here,
// and the code-page tables pass their char16_t texts through it too.
QString U(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

// ---------------------------------------------------------------- text

TEST_F(Rtl, TrimRemovesOnlyCodesUpTo32)
{
    // Every code from 0 to 32 goes from both ends, \x01 and \x1F included, while the inner spaces
    // stay: "\t \x01 a b \x1F\r\n" gives "a b".
    EXPECT_EQ(Trim(U(u"\t \x01 a b \x1F\r\n")), "a b");
    EXPECT_EQ(TrimLeft(U(u" \ta ")), "a ");
    EXPECT_EQ(TrimRight(U(u" a\t ")), " a");
    // A no-break space or an ideographic space is not trimmed.
    EXPECT_EQ(Trim(U(u"\u00A0a\u3000")), U(u"\u00A0a\u3000"));
    // A null QString and a text of only spaces both trim to an empty text.
    EXPECT_EQ(Trim(QString()), "");
    EXPECT_EQ(Trim("   "), "");
}

// Copy, CopyFrom, CharAt and Pos all count characters from 1, as Copy(s, 2, 3) giving "bcd" shows.
TEST_F(Rtl, PosAndCopyClampTheirIndexes)
{
    const QString s = "abcdef";
    // An index below 1 counts as 1 ({-5, 2} gives "ab"), a count past the end stops at the end
    // ({5, 100} gives "ef"), and an index past the end or a count of 0 or less gives "". The
    // INT_MAX and INT_MIN rows expect these clamped answers where index plus count would leave the
    // int range.
    struct { int index, count; const char* want; } copies[] = {
        {2, 3, "bcd"}, {0, 2, "ab"}, {-5, 2, "ab"}, {5, 100, "ef"}, {6, 1, "f"}, {7, 1, ""},
        {2, 0, ""},    {2, -1, ""},  {1, INT_MAX, "abcdef"}, {INT_MAX, INT_MAX, ""}, {INT_MIN, 1, "a"},
    };
    for (const auto& c : copies)
        EXPECT_EQ(Copy(s, c.index, c.count), c.want) << c.index << "," << c.count;
    EXPECT_EQ(Copy(QString(), 1, 1), "");
    EXPECT_EQ(CopyFrom(s, 5), "ef");
    // Below 1 CopyFrom returns the whole text; past the end it returns "".
    EXPECT_EQ(CopyFrom(s, -1), s);
    EXPECT_EQ(CopyFrom(s, 7), "");
    // Position 0 and positions past the end give a null QChar rather than failing.
    EXPECT_EQ(CharAt(s, 1), u'a');
    EXPECT_TRUE(CharAt(s, 0).isNull());
    EXPECT_TRUE(CharAt(s, 7).isNull());

    // Pos gives the 1-based place of the first match, 0 when there is none; the third argument is
    // where the search starts: from 3 in "abcb" it finds the b at 4, a negative start counts as 1,
    // and a start past the end finds nothing. An empty needle is never found.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("b", "abcb", 3), 4);
    EXPECT_EQ(Pos("b", "abcb", -3), 2);
    EXPECT_EQ(Pos("b", "abcb", 5), 0);
    EXPECT_EQ(Pos("b", "abcb", INT_MAX), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("x", ""), 0);
    // Pos is case-sensitive; PosText ignores case, also for letters outside ASCII.
    EXPECT_EQ(Pos("B", "abc"), 0);
    EXPECT_EQ(PosText("B", "abc"), 2);
    EXPECT_EQ(PosText(U(u"Ä"), U(u"xä")), 2);
}

TEST_F(Rtl, AsciiAndUnicodeCaseAreKeptApart)
{
    // UpperCase and LowerCase change only the letters a-z and A-Z (ä and Ä stay), while the Ansi
    // forms change every letter by Unicode case.
    EXPECT_EQ(UpperCase(U(u"äbc-z")), U(u"äBC-Z"));
    EXPECT_EQ(LowerCase(U(u"ÄBC")), U(u"Äbc"));
    EXPECT_EQ(AnsiUpperCase(U(u"äbc")), U(u"ÄBC"));
    EXPECT_EQ(AnsiLowerCase(U(u"ÄBC")), U(u"äbc"));
    // Folding gives Qt's answer, plain ASCII or not; every ASCII character
    // is tried.
    QString ascii;
    for (char16_t c = 1; c < 128; ++c) ascii += QChar(c);
    // The list holds a null and an empty text, every ASCII code, letters whose folding is not a
    // one-to-one ASCII map, and a character outside the BMP.
    for (const QString& s : {QString(), QString(""), QString("Acme Supplies #12"), ascii, U(u"ÄBC straße"),
                             U(u"ΣΊΣΥΦΟΣ"), U(u"İstanbul"), U(u"ǅ and ﬀ"), U(u"😀 Ab")})
        EXPECT_EQ(CaseFolded(s), s.toCaseFolded()) << s.toStdString();
    // SameText ignores only ASCII case, so ä and Ä differ; AnsiSameText compares by Unicode case.
    EXPECT_TRUE(SameText("abc", "ABC"));
    EXPECT_FALSE(SameText(U(u"ä"), U(u"Ä")));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_TRUE(AnsiSameText(U(u"ä"), U(u"Ä")));
    // CompareText ignores case, so "a" sorts before "B", and a longer text with the same start
    // ("ab" against "A") sorts after.
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_GT(CompareText("ab", "A"), 0);
    EXPECT_TRUE(StartsText("AB", "abc"));
    EXPECT_TRUE(EndsText("BC", "abc"));
    EXPECT_TRUE(ContainsText(U(u"xÄy"), U(u"ä")));
}

// A text of many megabytes is worked a piece at a time (see WorkSteps.h):
// the answers are those of the whole, also where a character that
// changes length, a pair of surrogates or a UTF-8 sequence stands across
// the end of a piece.
TEST_F(Rtl, LongTextsAreWorkedInPiecesWithTheAnswersOfTheWhole)
{
    // Set right after kWorkPiece - 1 letters, the pair's high half is the last unit of the first
    // piece and its low half the first unit of the next.
    const QString pair = U(u"\U00010428");  // a lower-case letter outside the BMP
    // The "ß" just after the first piece grows to "SS" when upper-cased, so every later piece
    // moves by one unit in the result; the whole text is longer than three pieces.
    QString text = QString(kWorkPiece - 1, QChar(u'a')) + pair + U(u"straße ä") + QString(kWorkPiece, QChar(u'b'));
    text += QString(kWorkPiece, QChar(u'c')) + pair + U(u"z");
    // Qt upper-casing the whole text at once is the reference for the piece-wise work.
    EXPECT_EQ(AnsiUpperCase(text), text.toUpper());
    // The reference for UpperCase moves only a-z down by 32 and leaves ß, ä and the pair as they
    // are.
    QString ascii = text;
    for (QChar& c : ascii)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    EXPECT_EQ(UpperCase(text), ascii);
    const QString upper = QString(3 * kWorkPiece, QChar(u'A'));
    // Equal data pointers mean the returned QString shares the input's buffer, which holds only
    // when no copy was made.
    EXPECT_EQ(AnsiUpperCase(upper).constData(), upper.constData());  // nothing to change: the text itself

    // Turning the "SS" back into "ß" gives the upper-cased text the length of the original, so
    // AnsiSameText compares two texts of equal length that differ in case everywhere, the pair at
    // the piece edge included.
    EXPECT_TRUE(AnsiSameText(text, text.toUpper().replace(U(u"SS"), U(u"ß"))));
    QString other = text;
    // The only difference lies in the last piece, after many pieces that are equal.
    other[other.size() - 1] = u'y';
    EXPECT_FALSE(AnsiSameText(text, other));
    other = text;
    // Two units replace two, so the length stays the same and the only difference sits across the
    // piece edge.
    other.replace(kWorkPiece - 1, 2, U(u"AA"));  // the pair across the end of the piece, in one only
    EXPECT_FALSE(AnsiSameText(text, other));

    // The three-byte sequence starts at index kWorkPiece - 1, so its first byte ends the first
    // piece and its other two bytes open the second.
    QByteArray utf8(kWorkPiece - 1, 'a');
    utf8 += "\xE2\x82\xAC";  // a sequence across the end of the first piece
    utf8 += QByteArray(kWorkPiece, 'b');
    EXPECT_TRUE(IsValidUtf8(utf8));
    // A sequence cut off at the very end of the input is not valid.
    EXPECT_FALSE(IsValidUtf8(utf8 + "\xE2\x82"));
    QByteArray cut = utf8;
    // Index kWorkPiece holds the second byte of the sequence, so the sequence breaks just after
    // the piece edge.
    cut[kWorkPiece] = 'x';  // the sequence broken right after the end of the piece
    EXPECT_FALSE(IsValidUtf8(cut));
}

TEST_F(Rtl, StringReplace)
{
    // rfNone replaces only the first match, case-sensitively; rfReplaceAll replaces every match;
    // rfIgnoreCase lets "x" match "X". "aaa" with "aa" gives "ba" because the search goes on after
    // a replaced match and matches never overlap; "x" to "xx" gives "xx" because inserted text is
    // not searched again. An empty pattern leaves the text as it is.
    struct { const char* s; const char* from; const char* to; unsigned flags; const char* want; } cases[] = {
        {"aXbxc", "x", "-", rfNone, "aXb-c"},
        {"aXbxcx", "x", "-", rfReplaceAll, "aXb-c-"},
        {"aXbxc", "x", "-", rfIgnoreCase, "a-bxc"},
        {"aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase, "a-b-c"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"abc", "abc", "", rfNone, ""},
        {"x", "x", "xx", rfReplaceAll, "xx"},
        {"", "a", "b", rfReplaceAll, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.want) << c.s << " " << c.from;
    // The pattern is in lower case and the text in upper case; with rfIgnoreCase every match is
    // replaced.
    EXPECT_EQ(StringReplace(U(u"SMITH &AMP; SONS"), "&amp;", "and", rfReplaceAll | rfIgnoreCase), "SMITH and SONS");
}

TEST_F(Rtl, TryStrToIntReadsOnlyWholeDecimalNumbers)
{
    // Only an optional sign followed by ASCII digits that fill the whole text is read: no spaces,
    // exponent, hex, currency or separators. INT_MIN is accepted, while INT_MAX + 1 and a 20-digit
    // number are refused rather than wrapped.
    struct { const char* s; bool ok; int v; } cases[] = {
        {"1", true, 1},        {" 1", false, 0},       {"1 ", false, 0},
        {"+1", true, 1},       {"-0", true, 0},        {"-17", true, -17},
        {"007", true, 7},      {"2147483647", true, INT_MAX},
        {"2147483648", false, 0}, {"-2147483648", true, INT_MIN}, {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"1e3", false, 0},     {"", false, 0},         {"-", false, 0},
        {"+", false, 0},       {"0x10", false, 0},     {"$10", false, 0},
        {"1.0", false, 0},     {"1,000", false, 0},    {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // Starting v at 12345 shows that a failed parse leaves the output as it was.
        int v = 12345;
        EXPECT_EQ(TryStrToInt(c.s, v), c.ok) << c.s;
        EXPECT_EQ(v, c.ok ? c.v : 12345) << c.s;
    }
    int wide = 0;
    // A digit outside ASCII is refused even where Unicode counts it as a digit.
    EXPECT_FALSE(TryStrToInt(U(u"\uFF11"), wide));  // a full-width digit is not a digit
    // StrToIntDef gives the default whenever TryStrToInt would fail.
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_EQ(StrToIntDef("42", -1), 42);

    qint64 v64 = 0;
    // The 64-bit reader keeps the same rules at the qint64 limits: both ends are accepted, one
    // past the top is refused, and so is a leading space.
    EXPECT_TRUE(TryStrToInt64("9223372036854775807", v64));
    EXPECT_EQ(v64, LLONG_MAX);
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v64));
    EXPECT_EQ(v64, LLONG_MIN);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", v64));
    EXPECT_FALSE(TryStrToInt64(" 1", v64));
    EXPECT_EQ(IntToStr(-12), "-12");
}

TEST_F(Rtl, TryStrToFloat)
{
    // Unlike the integer reader, spaces around the number are allowed (" -1.5e2 "), though a tab
    // in front is not. A point needs a digit on at least one side, and an exponent needs digits.
    // Under the default settings a comma is not a decimal separator. Overflow (1e400) fails while
    // underflow (1e-400) gives 0, and "INF" is refused.
    struct { const char* s; bool ok; double v; } cases[] = {
        {"1.5", true, 1.5},    {" -1.5e2 ", true, -150}, {"+.5", true, 0.5},  {"5.", true, 5},
        {"1E-2", true, 0.01},  {"", false, 0},           {".", false, 0},     {"-", false, 0},
        {"1e", false, 0},      {"1e+", false, 0},        {"1,5", false, 0},   {"1,000.5", false, 0},
        {"1.2.3", false, 0},   {"0x10", false, 0},       {"1e400", false, 0}, {"1e-400", true, 0},
        {"\t1", false, 0},     {"INF", false, 0},        {"-0", true, 0},
    };
    for (const auto& c : cases) {
        // Starting v at 99 shows that a failed parse leaves the output as it was.
        double v = 99;
        EXPECT_EQ(TryStrToFloat(c.s, v), c.ok) << c.s;
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.v) << c.s;
        else EXPECT_EQ(v, 99) << c.s;
    }
    double v = 0;
    // "-0" gives +0, so a value read this way never has a sign bit to print.
    EXPECT_TRUE(TryStrToFloat("-0", v));
    EXPECT_FALSE(std::signbit(v));

    // The decimal separator comes from Settings(): once it is ",", "1.25" fails; the fixture puts
    // "." back.
    Settings().DecimalSeparator = u',';
    EXPECT_TRUE(TryStrToFloat("1,25", v));
    EXPECT_DOUBLE_EQ(v, 1.25);
    EXPECT_FALSE(TryStrToFloat("1.25", v));
}

TEST_F(Rtl, FloatToStr)
{
    // 0.1 + 0.2 gives "0.3" and the 18-digit value gives 15 significant digits, so FloatToStr
    // keeps 15 significant digits in these cases and drops trailing zeros. The 15-digit integer
    // stays plain while 1e15 and 1e20 take the E form; 0.00001 stays plain while 0.000001 does
    // not. A positive exponent has no "+".
    struct { double v; const char* want; } cases[] = {
        {0, "0"},          {0.1, "0.1"},       {-2.5, "-2.5"},     {0.1 + 0.2, "0.3"},
        {100, "100"},      {1e15, "1E15"},     {123456789012345.0, "123456789012345"},
        {1e20, "1E20"},    {0.00001, "0.00001"}, {0.000001, "1E-6"}, {1.5e-10, "1.5E-10"},
        {123456789012345678.0, "1.23456789012346E17"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.want) << c.want;
    // FloatToStr uses the decimal separator from Settings().
    Settings().DecimalSeparator = u',';
    EXPECT_EQ(FloatToStr(-2.5), "-2,5");
}

TEST_F(Rtl, CommaTextQuotesLikeTheStringList)
{
    // An item is quoted when it holds a space, tab, quote or comma, and an inner quote is doubled.
    // An empty item between others is written as nothing (",,"), but a list holding only "" gives
    // "\"\"", so it differs from an empty list.
    EXPECT_EQ(CommaText({"a", "b c", "", "d\"e", "f,g"}), "a,\"b c\",,\"d\"\"e\",\"f,g\"");
    EXPECT_EQ(CommaText({""}), "\"\"");
    EXPECT_EQ(CommaText({}), "");
    EXPECT_EQ(CommaText({"a\tb"}), "\"a\tb\"");

    // Outside quotes, spaces and tabs also end an item ("a b\tc" gives three). Blanks around a
    // comma count as part of one separator, and a trailing comma adds an empty last item. An
    // unclosed quote takes the rest of the text, and text right after a closing quote starts a new
    // item.
    struct { const char* text; QStringList want; } parses[] = {
        {"a, \"b c\" ,,\"d\"\"e\",", {"a", "b c", "", "d\"e", ""}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a  ", {"a"}},
        {"", {}},
        {"\"\"", {""}},
        {"\"unterminated", {"unterminated"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
    };
    for (const auto& p : parses) EXPECT_EQ(ParseCommaText(p.text), p.want) << p.text;
    // Round trip through the text.
    const QStringList items{"x", "", "with space", "q\"uote", "semi;colon", "comma,"};
    // The round trip holds for an empty item, a space, a quote, a semicolon and a trailing comma.
    EXPECT_EQ(ParseCommaText(CommaText(items)), items);
    // Another delimiter, the same rules (a "," is then text).
    EXPECT_EQ(ParseCommaText(" a,1 / \"b/c\" /", u'/'), QStringList({"a,1", "b/c", ""}));
    // With a space as the delimiter a tab still ends an item.
    EXPECT_EQ(ParseCommaText("12 May\t2024", u' '), QStringList({"12", "May", "2024"}));

    // DelimitedText quotes an item holding the delimiter or a space.
    EXPECT_EQ(DelimitedText({"a;b", "c", "d e"}, u';'), "\"a;b\";c;\"d e\"");
    // Unlike ParseCommaText, only the delimiter ends an item here, so " d" keeps its space; the
    // optional third argument sets the quote character, which is doubled to stand for itself.
    EXPECT_EQ(ParseDelimitedText("\"a;b\";c; d;", u';'), QStringList({"a;b", "c", " d", ""}));
    EXPECT_EQ(ParseDelimitedText("'x''y'|z", u'|', u'\''), QStringList({"x'y", "z"}));
    EXPECT_EQ(ParseDelimitedText("", u';'), QStringList());
}

TEST_F(Rtl, NameValueAccess)
{
    // A name is matched ignoring case ("a" finds "A=1", "ä" finds "Ä=4"), and the value is
    // everything after the first "=".
    const QStringList list{"A=1", "b=2=3", "c", "=empty", U(u"Ä=4")};
    EXPECT_EQ(Values(list, "a"), "1");
    EXPECT_EQ(Values(list, "B"), "2=3");
    EXPECT_EQ(Values(list, "c"), "");
    // "c" has no "=" and so no name: it is not found, and Values gives "" for it.
    EXPECT_EQ(IndexOfName(list, "c"), -1);
    EXPECT_EQ(IndexOfName(list, U(u"ä")), 4);
    // "=empty" has an empty name, which the empty name finds.
    EXPECT_EQ(IndexOfName(list, ""), 3);
    EXPECT_EQ(NameOf("k=v=w"), "k");
    EXPECT_EQ(ValueOf("k=v=w"), "v=w");
    EXPECT_EQ(NameOf("novalue"), "");
    // IndexOfText compares whole items ignoring case, also outside ASCII, and gives -1 when
    // nothing matches.
    EXPECT_EQ(IndexOfText({"one", U(u"ÄBC")}, U(u"äbc")), 1);
    EXPECT_EQ(IndexOfText({"one"}, "two"), -1);
}

// ------------------------------------------------------ format settings

TEST_F(Rtl, SettingsFromThePolishSystemLocale)
{
    // The settings are read from the pl_PL locale set at the top of this file.
    LoadSettingsFromSystem();
    const FormatSettings& fs = Settings();
    EXPECT_EQ(fs.DecimalSeparator, u',');
    EXPECT_EQ(fs.ListSeparator, u';');
    EXPECT_EQ(fs.DateSeparator, u'.');
    // The "/" in the short date format stands for the date separator: DateToStr writes "5.03.2024"
    // with the "." below.
    EXPECT_EQ(fs.ShortDateFormat, "d/mm/yyyy");
    ASSERT_EQ(fs.LongMonthNames.size(), 12);
    ASSERT_EQ(fs.ShortDayNames.size(), 7);
    // Day names are kept Sunday first, so index 0 is Qt's day 7.
    EXPECT_EQ(fs.LongDayNames[0], QLocale(QLocale::Polish).standaloneDayName(7));  // Sunday first
    EXPECT_EQ(fs.LongMonthNames[0], U(u"styczeń"));
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "5.03.2024");
    // The code page is taken from the same system locale.
    EXPECT_EQ(SystemAnsiCodePage(), 1250);

    // ResetSettingsForTests brings back the fixed defaults, not those of the system.
    ResetSettingsForTests();
    EXPECT_EQ(Settings().DecimalSeparator, u'.');
    EXPECT_EQ(Settings().ListSeparator, u',');
    EXPECT_EQ(Settings().ShortDateFormat, "M/d/yyyy");
    EXPECT_EQ(Settings().LongMonthNames.value(0), "January");
}

TEST_F(Rtl, SeparatorGuardRestoresSeparators)
{
    {
        // On leaving its scope the guard puts the decimal and thousand separators back as they
        // were.
        SeparatorGuard guard;
        Settings().DecimalSeparator = u',';
        Settings().ThousandSeparator = u'.';
        // In a pattern "," asks for grouping and "." for the decimal point; the characters written
        // come from Settings().
        EXPECT_EQ(FormatFloat(",0.00", 1234.5), "1.234,50");
    }
    EXPECT_EQ(Settings().DecimalSeparator, u'.');
    EXPECT_EQ(Settings().ThousandSeparator, u',');
}

// ---------------------------------------------------- number formatting

TEST_F(Rtl, FormatFloatPatterns)
{
    // A pattern has up to three sections split by ";": positive, negative and zero. A negative
    // section writes no minus of its own ("(5.00)"), an empty or missing one uses the first with a
    // "-", and a value that rounds to zero in the pattern takes the zero form without a sign
    // (-0.004 gives "0.00", -0.001 gives "zero"). A ";" inside quotes splits nothing.
    struct { const char* pattern; double v; const char* want; } cases[] = {
        {"0.00;-0.00", 1234.5, "1234.50"},
        {"0.00;-0.00", -1234.5, "-1234.50"},
        {"0.00;-0.00", -0.004, "0.00"},
        {"0.00;-0.00", -0.005, "-0.01"},
        {"0.00;-0.00", 0, "0.00"},
        {"0.00;-0.00", -0.0, "0.00"},
        {"0.00", -0.004, "0.00"},
        {"0.00", -3, "-3.00"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 1e15, "1000000000000000.00"},
        {",0.00;-,0.00", 1234567.891, "1,234,567.89"},
        {",0.00;-,0.00", -1234567.891, "-1,234,567.89"},
        {",0.00;-,0.00", 999.995, "1,000.00"},
        {",0.00;-,0.00", 0.5, "0.50"},
        {",0.00;-,0.00", 100, "100.00"},
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 123456789, "123,456,789.00"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", -0.4, "0"},
        {"0", 1e6, "1000000"},
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"#.##", 1.234, "1.23"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1, "1.0"},
        {".00", 1.5, "1.50"},
        {"00000", 42, "00042"},
        {"00-00", 1234, "12-34"},
        {"\"$\"0.00", 5, "$5.00"},
        {"0.00' EUR'", 5, "5.00 EUR"},
        {"0.00;(0.00);\"zero\"", -5, "(5.00)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;(0.00);\"zero\"", -0.001, "zero"},
        {"0.00;;\"zero\"", -5, "-5.00"},
        {"0.00;\"a;b\"0", -5, "a;b5"},
        {"0.0000000000000", 0.1, "0.1000000000000"},
        {"0.0000000000000;-0.0000000000000", -1.5, "-1.5000000000000"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E-00", 1234.5, "1.23E03"},
    };
    // 1.005 and 2.675 lie just below the half in binary, yet give 1.01 and 2.68: rounding goes by
    // the value's decimal text, half away from zero, and 999.995 carries into a new group. "#"
    // digits drop out (0 with "#.##" gives ""), all integer digits are written past the
    // placeholders, "E+" always shows the exponent's sign, and "E-" shows only a minus.
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.v), c.want) << c.pattern << " " << c.v;
}

TEST_F(Rtl, FormatFloatKeepsManyPatternsApart)
{
    // More patterns than are kept parsed, each asked twice in turn.
    for (int round = 0; round < 2; ++round)
        for (int decimals = 0; decimals < 13; ++decimals) {
            // Thirteen patterns, "0" up to twelve decimals, are asked twice; 2.5 rounds to "3"
            // with no decimals and otherwise gets padding zeros after "2.5".
            const QString pattern = decimals == 0 ? QString("0") : "0." + QString(decimals, u'0');
            // An answer from a pattern kept parsed under another pattern's slot would show the
            // wrong count of zeros.
            EXPECT_EQ(FormatFloat(pattern, 2.5), decimals == 0 ? "3" : "2.5" + QString(decimals - 1, u'0'));
        }
}

TEST_F(Rtl, FormatFloatQuickRoundingGivesTheTextOfTheDecimalRounding)
{
    // Many values through both ways of rounding: amounts in cents, values
    // on and next to a half (1.005, 2.675, x.xx5 +- an ulp), long and tiny
    // values, in the patterns the writers and the grid use.
    const QStringList patterns = {"0.00;-0.00", ",0.00;-,0.00", "0.00", "#,##0.00", "0", "0.0",
                                  "0.000", "0.####", "0.00000000", "#.##;(#.##);zero"};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(20261214);
    // The fixed values sit on or next to halves and at the edge of 1e15, where the two ways of
    // rounding are most likely to differ.
    std::vector<double> values = {0.0, 0.005, 0.015, 1.005, 2.675, 1.115, 1e-300, 4.35, 0.125, 1e15, 9.999999999999999e14};
    for (int i = 0; i < 5000; ++i) {
        // A whole number of cents from -1000000000 up to 999999999, so amounts up to about ten
        // million.
        const double cents = double(int64_t(rng() % 2000000000) - 1000000000);
        values.push_back(cents / 100.0);
        // Half a cent, the doubles one step below and above it, and a tenth of the half give
        // values that land on or next to the rounding half.
        const double half = (cents + 0.5) / 100.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 1e300));
        values.push_back((cents + 0.5) / 1000.0);
        // rng() >> 11 keeps 53 random bits, scaled by a power of two from 2^-100 to 2^-21: values
        // from about 4e9 down to far below one.
        values.push_back(std::ldexp(double(rng() >> 11), int(rng() % 80) - 100));
        // Integers below 1e17 divided by 100 reach past 1e14 with more digits than a double holds
        // exactly.
        values.push_back(double(rng() % 100000000000000000ull) / 100.0);
    }
    // The first pass runs before quick rounding is switched off; each value and its negation are
    // pushed in the order the second pass walks, so k indexes quick in step.
    QStringList quick;
    for (const QString& p : patterns)
        for (double v : values) quick << FormatFloat(p, v) << FormatFloat(p, -v);
    // The second pass formats by the decimal rounding, the reference the quick texts must equal.
    SetQuickRoundingForTests(false);
    qsizetype k = 0;
    // Every difference is counted, but only the first nine are reported, to keep the output short.
    int differences = 0;
    for (const QString& p : patterns)
        for (double v : values) {
            for (double w : {v, -v}) {
                const QString text = FormatFloat(p, w);
                if (text != quick[k] && ++differences < 10)
                    ADD_FAILURE() << p.toStdString() << " " << std::setprecision(17) << w << ": " << quick[k].toStdString()
                                  << " instead of " << text.toStdString();
                ++k;
            }
        }
    // Quick rounding is switched back on before the final check, since this test switched it off.
    SetQuickRoundingForTests(true);
    EXPECT_EQ(differences, 0);
}

TEST_F(Rtl, FormatFloatWithCommaDecimalSettings)
{
    // A copy of the settings is changed and passed in, leaving Settings() as it was.
    FormatSettings fs = Settings();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    EXPECT_EQ(FormatFloat(",0.00;-,0.00", 1234567.891, fs), "1.234.567,89");
    EXPECT_EQ(FormatFloat("0.00", -0.5, fs), "-0,50");
    // Any character can group the thousands, a no-break space included.
    fs.ThousandSeparator = QChar(0xA0);
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), U(u"1\u00A0234,50"));
    EXPECT_EQ(FormatFloat("", -1.5, fs), "-1,5");  // an empty pattern gives the general form
    // The process-wide settings were not touched.
    EXPECT_EQ(FormatFloat("0.00", 1.5), "1.50");
}

TEST_F(Rtl, NumberFormatGivesTheTextOfTheDecimalRounding)
{
    // A pattern parsed once gives, for every value, the text FormatFloat
    // makes by the value's decimal text (quick rounding off), in both
    // separators; AppendTo adds the same text after what is there.
    const QStringList patterns = {"0.00;-0.00", "0.00", ",0.00;-,0.00", "#,##0.00", "0", "#.##", "0.##", "0.0#",
                                  ".00", "00000.000", "0.00000000", "0.0000000000000", "#,##0.00;(#,##0.00);\"zero\"",
                                  "\"$\"0.00", "00-00", "0.00E+00", ""};
    const std::vector<double> values = {0.0, -0.0, 0.005, -0.005, 0.125, -0.125, 1.005, 2.675, -2.675, 0.5, 1.5,
                                        -2.5, 999.995, -999.995, 1234.5, 1234567.891, -1234567.891, 0.004,
                                        123456789.125, 999999999999.995, 9.999999999999999e14, 1e15, -1e15, 1e20,
                                        1e-300, 4.35, 10.0, 1000000.0, -0.0049999999999999, std::nan(""),
                                        INFINITY, -INFINITY};
    FormatSettings comma = Settings();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    // Each pattern is parsed once per settings into a NumberFormat; NaN, the infinities and -0.0
    // go through it like any value.
    for (const FormatSettings& fs : {Settings(), comma})
        for (const QString& p : patterns) {
            const NumberFormat format(p);
            for (double v : values) {
                // Quick rounding is off only while the reference is made, then on again for both
                // checks, so the reference always comes from the decimal rounding.
                SetQuickRoundingForTests(false);
                const QString want = FormatFloat(p, v, fs);
                SetQuickRoundingForTests(true);
                EXPECT_EQ(format.Format(v, fs), want) << p.toStdString() << " " << std::setprecision(17) << v;
                EXPECT_EQ(FormatFloat(p, v, fs), want) << p.toStdString() << " " << std::setprecision(17) << v;
                // Starting out with "x" shows that AppendTo keeps what the string already held.
                std::u16string out = u"x";
                format.AppendTo(out, v, fs);
                EXPECT_EQ(QString::fromStdU16String(out), "x" + want) << p.toStdString() << " " << v;
            }
        }
}

TEST_F(Rtl, RoundToHalfAwayFromZero)
{
    // RoundTo rounds a half away from zero, 2.5 to 3 and -2.5 to -3, and 1.005 to 1.01 although
    // its double lies below the half.
    EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 3);
    EXPECT_DOUBLE_EQ(RoundTo(-2.5, 0), -3);
    EXPECT_DOUBLE_EQ(RoundTo(1.005, 2), 1.01);
    // A negative digit count rounds to the left of the point: -2 gives hundreds, so 1234.5 becomes
    // 1200.
    EXPECT_DOUBLE_EQ(RoundTo(1234.5, -2), 1200);
    // A negative value that rounds to zero comes back as +0.
    EXPECT_FALSE(std::signbit(RoundTo(-0.004, 2)));
}

// ------------------------------------------------------------- dates

TEST_F(Rtl, EncodeAndDecodeDatesAgreeWithTheCalendar)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is 2. An invalid date (2023-02-29, year 0 or 10000, month
    // 13) also gives 0, the same as the first day.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(2023, 2, 29), 0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
    EXPECT_EQ(EncodeDate(0, 1, 1), 0);
    EXPECT_EQ(EncodeDate(10000, 1, 1), 0);
    EXPECT_EQ(EncodeDate(2024, 13, 1), 0);
    // 1900 is not a leap year while 2000 is, and month 0 has no days.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2000, 0), 0);

    // Every day from 1600 to 2400 against Qt's calendar.
    const QDate epoch(1899, 12, 30);
    // 800 years take in the leap centuries 1600 and 2000, the non-leap 1700, 1800 and 1900, and
    // every negative date before 1899-12-30.
    for (QDate d(1600, 1, 1); d.year() < 2400; d = d.addDays(1)) {
        const TDate t = EncodeDate(d.year(), d.month(), d.day());
        ASSERT_EQ(qint64(t), epoch.daysTo(d)) << d.toString(Qt::ISODate).toStdString();
        int y, m, dd;
        // The fraction goes away from zero because a negative date carries its time as a negative
        // fraction: -1.75 is day -1 (1899-12-29) at 18:00, as TimesAndNegativeDates shows for
        // -1.25 at 06:00.
        DecodeDate(t >= 0 ? t + 0.75 : t - 0.75, y, m, dd);  // the time never moves the day
        ASSERT_EQ(QDate(y, m, dd), d);
        // DayOfWeek counts Sunday as 1: Qt's Sunday 7 gives 7 % 7 + 1 = 1, and Monday 1 gives 2.
        ASSERT_EQ(DayOfWeek(t), d.dayOfWeek() % 7 + 1);
    }
    // Year 1 and year 9999 both encode and decode.
    EXPECT_EQ(YearOf(EncodeDate(1, 1, 1)), 1);
    EXPECT_EQ(DayOf(EncodeDate(9999, 12, 31)), 31);
}

TEST_F(Rtl, TimesAndNegativeDates)
{
    double t = 0;
    // TryEncodeTime gives the fraction of a day; hour 24 and minute 60 are refused.
    ASSERT_TRUE(TryEncodeTime(14, 7, 9, 45, t));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
    ASSERT_TRUE(TryEncodeTime(14, 7, 9, 45, t));
    int h, n, s, ms;
    // A date plus a time decodes to the same hour, minute, second and millisecond.
    DecodeTime(EncodeDate(2024, 3, 5) + t, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{14, 7, 9, 45}));
    // Before 1899-12-30 the fraction still counts forward from midnight.
    int y, m, d;
    // -1.25 is day -1, 1899-12-29, and the 0.25 of a day counts forward from midnight to 06:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
    // A time a hair before midnight rounds to the next day.
    DecodeDate(EncodeDate(2024, 3, 5) + 0.9999999999, y, m, d);
    EXPECT_EQ(d, 6);
    // DateOf drops the time.
    EXPECT_EQ(DateOf(EncodeDate(2024, 3, 5) + 0.5), EncodeDate(2024, 3, 5));
    // Values far outside the calendar neither crash nor hang.
    DecodeDate(1e300, y, m, d);
    DecodeDate(std::nan(""), y, m, d);
    FormatDateTime("yyyymmdd", -1e300);
}

TEST_F(Rtl, IncMonthClampsTheDay)
{
    // The day stays unless the month reached is shorter: 2024-01-31 plus one month is 2024-02-29.
    // Thirteen months back and fourteen forward cross year ends.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2023, 11, 30), 14), EncodeDate(2025, 1, 30));
    // The time of day is carried over unchanged.
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 31) + 0.5, 1), EncodeDate(2024, 2, 29) + 0.5);
}

TEST_F(Rtl, FormatDateTimePatterns)
{
    double t = 0;
    TryEncodeTime(14, 7, 9, 45, t);
    const TDate dt = EncodeDate(2024, 3, 5) + t;
    // Letters work in either case (YYYY-MM-DD). "m" after "h" means minutes ("h:mm" gives
    // "14:07"). "y" and "yy" give two digits, "zzz" gives milliseconds, and "ddddd" gives the
    // short date from the settings. An am/pm marker switches to the 12-hour clock and copies its
    // letters' case ("Am/pM" gives "pM"); text in quotes is written as it stands, an unclosed
    // quote included.
    struct { const char* pattern; const char* want; } cases[] = {
        {"yyyymmdd", "20240305"},
        {"mm/dd/yyyy", "03/05/2024"},
        {"m/d/yy", "3/5/24"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"y", "24"},
        {"d-mmm-yyyy", "5-Mar-2024"},
        {"dddd, mmmm d", "Tuesday, March 5"},
        {"ddd", "Tue"},
        {"hh:nn:ss", "14:07:09"},
        {"h:mm", "14:07"},
        {"hh:mm:ss.zzz", "14:07:09.045"},
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T14:07:09"},
        {"'Q' yyyy", "Q 2024"},
        {"\"dd/mm\" dd", "dd/mm 05"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 PM"},
        {"h:nn Am/pM", "2:07 pM"},
        {"hh \"at\" nn", "14 at 07"},  // an "a" that starts no marker: 24-hour clock
        {"ddddd", "3/5/2024"},
        {"\"unterminated", "unterminated"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, dt), c.want) << c.pattern;
    EXPECT_EQ(FormatDateTime("yyyymmdd", 0), "18991230");
    // Midnight on the 12-hour clock is "12 AM", not 0.
    EXPECT_EQ(FormatDateTime("hh AM/PM", EncodeDate(2024, 3, 5)), "12 AM");

    // A "/" in a pattern writes the date separator, except inside quotes.
    Settings().DateSeparator = u'.';
    EXPECT_EQ(FormatDateTime("mm/dd/yyyy", dt), "03.05.2024");
    EXPECT_EQ(FormatDateTime("\"a/b\" yyyy", dt), "a/b 2024");
    FormatSettings fs = Settings();
    fs.DateSeparator = u'-';
    // ShortMonthNames counts from 0, so index 2 is March; the settings passed in are used instead
    // of Settings().
    fs.ShortMonthNames[2] = "mar";
    EXPECT_EQ(FormatDateTime("dd/mmm/yyyy", dt, fs), "05-mar-2024");
}

// ------------------------------------------------------------- clock

TEST_F(Rtl, ClockCanBePinned)
{
    // A pinned clock makes Now give exactly the pinned value and Today its date.
    const TDate pinned = EncodeDate(2021, 6, 15) + 0.5;
    SetClockForTests(pinned);
    EXPECT_EQ(Now(), pinned);
    EXPECT_EQ(Today(), EncodeDate(2021, 6, 15));
    EXPECT_EQ(CurrentYear(), 2021);
    SetClockForTests(std::nullopt);
    EXPECT_EQ(CurrentYear(), QDate::currentDate().year());
    // Unpinned, Now is the local wall clock as days since 1899-12-30 plus the fraction of the day,
    // within five seconds.
    const QDateTime local = QDateTime::currentDateTime();
    EXPECT_NEAR(Now(), QDate(1899, 12, 30).daysTo(local.date()) + local.time().msecsSinceStartOfDay() / 86400000.0,
                5.0 / 86400);

    // The difference is taken in uint32_t, so it stays right even when the counter wraps between
    // the two calls.
    const uint32_t a = GetTickCount();
    const uint32_t b = GetTickCount();
    EXPECT_LE(uint32_t(b - a), 1000u);
}

TEST_F(Rtl, GuidsInRegistryForm)
{
    // The pattern asks for braces, upper-case hex and groups of 8-4-4-4-12 digits.
    const QRegularExpression re("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    const QString a = NewGuidString(), b = NewGuidString();
    EXPECT_TRUE(re.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

// ------------------------------------------------------- code pages

TEST_F(Rtl, EncodeTextInCodePages)
{
    // What a code page cannot hold becomes one "?", and a surrogate pair counts as one character
    // ("x😀y" gives "x?y"); an unknown code page still writes ASCII.
    struct { const char16_t* text; int cp; QByteArray want; } cases[] = {
        {u"Zażółć", 852, QByteArray("Za\xBE\xA2\x88\x86")},
        {u"Zażółć", 1250, QByteArray("Za\xBF\xF3\xB3\xE6")},
        {u"שלום", 1255, QByteArray("\xF9\xEC\xE5\xED")},
        {u"日本", 932, QByteArray("\x93\xFA\x96\x7B")},
        {u"€é", 1252, QByteArray("\x80\xE9")},
        {u"é", CP_UTF8, QByteArray("\xC3\xA9")},
        {u"aé", CP_UTF16LE, QByteArray("a\0\xE9\0", 4)},
        // What a code page cannot hold becomes one "?" per character.
        {u"a€b", 852, QByteArray("a?b")},
        {u"é€ü", CP_ASCII, QByteArray("???")},
        {u"x😀y", 1252, QByteArray("x?y")},
        {u"日€本", 1255, QByteArray("?\x80?")},
        {u"x", 99999, QByteArray("x")},  // an unknown code page keeps ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeText(U(c.text), c.cp), c.want) << c.cp << " " << U(c.text).toStdString();
    // With an unknown code page every character outside ASCII becomes "?".
    EXPECT_EQ(EncodeText(U(u"é€"), 99999), "??");
    // Lone surrogates.
    const QChar high(char16_t(0xD800)), low(char16_t(0xDC00));
    // A lone surrogate becomes "?" in UTF-8 as in 1252, in the middle or at the end, high or low.
    EXPECT_EQ(EncodeText(QString("a") + high + "b", CP_UTF8), "a?b");
    EXPECT_EQ(EncodeText(QString("ab") + low, 1252), "ab?");
    EXPECT_EQ(EncodeText(QString("a") + high, 1252), "a?");
    EXPECT_EQ(EncodeText(QString(), 1252), "");
}

TEST_F(Rtl, EncodeTextUtf8MatchesQtOnMixedText)
{
    // Random runs of ASCII, two- and three-byte characters, surrogate pairs
    // and lone surrogates; Qt's UTF-8 of the text with lone surrogates made
    // "?" is the reference.
    std::mt19937 rng(7);
    // 200 rounds of up to 299 pieces each.
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int n = int(rng() % 300);
        for (int i = 0; i < n; ++i) {
            switch (rng() % 6) {
            // Runs of up to 39 printable ASCII characters, characters of two UTF-8 bytes (0x80 to
            // 0x7FF) and of three bytes (0x800 up to the surrogates), a valid pair, or a lone half
            // anywhere in 0xD800 to 0xDFFF.
            case 0: case 1: text += QString(int(rng() % 40), QChar(char16_t(32 + rng() % 95))); break;
            case 2: text += QChar(char16_t(0x80 + rng() % 0x780)); break;
            case 3: text += QChar(char16_t(0x800 + rng() % (0xD800 - 0x800))); break;
            case 4: text += QChar(char16_t(0xD800 + rng() % 0x400)); text += QChar(char16_t(0xDC00 + rng() % 0x400)); break;
            default: text += QChar(char16_t(0xD800 + rng() % 0x800)); break;  // lone, high or low
            }
        }
        // Two lone halves drawn side by side can make a valid pair, so the reference is found by
        // scanning the text, not by remembering what was drawn.
        QString fixed = text;
        for (qsizetype i = 0; i < fixed.size(); ++i) {
            if (fixed[i].isHighSurrogate() && i + 1 < fixed.size() && fixed[i + 1].isLowSurrogate()) ++i;
            else if (fixed[i].isSurrogate()) fixed[i] = u'?';
        }
        ASSERT_EQ(EncodeText(text, CP_UTF8), fixed.toUtf8()) << round;
        // Appending keeps what the bytes held.
        QByteArray bytes("head");
        // AppendEncodedText adds after the bytes already there and gives what EncodeText gives, in
        // UTF-8 as in a code page.
        AppendEncodedText(bytes, text, CP_UTF8);
        ASSERT_EQ(bytes, "head" + fixed.toUtf8());
        bytes = "head";
        AppendEncodedText(bytes, text, 1250);
        ASSERT_EQ(bytes, "head" + EncodeText(text, 1250));
    }
}

TEST_F(Rtl, EncodeTextIsLinearOnUnrepresentableText)
{
    // Every character fails the conversion: a quadratic retry would not end
    // within the test's time.
    const QString text(400000, QChar(0x20AC));
    // Each of the 400000 characters gives exactly one "?", so the output has the text's length.
    const QByteArray out = EncodeText(text, CP_ASCII);
    ASSERT_EQ(out.size(), text.size());
    EXPECT_EQ(out.count('?'), text.size());
}

TEST_F(Rtl, DecodeText)
{
    EXPECT_EQ(DecodeText(QByteArray("Za\xBE\xA2\x88\x86"), 852), U(u"Zażółć"));
    EXPECT_EQ(DecodeText(QByteArray("\x93\xFA\x96\x7B"), 932), U(u"日本"));
    // A byte the code page does not map gives U+FFFD, and so does a lead byte or a UTF-8 sequence
    // cut off at the end.
    EXPECT_EQ(DecodeText(QByteArray("a\x81" "b"), 1252), U(u"a\uFFFDb"));
    EXPECT_EQ(DecodeText(QByteArray("a\x93"), 932), U(u"a\uFFFD"));  // truncated double byte
    EXPECT_EQ(DecodeText(QByteArray("a\xC3"), CP_UTF8), U(u"a\uFFFD"));
    EXPECT_EQ(DecodeText(QByteArray(), 1252), "");

    // Long inputs are decoded in blocks: double-byte characters and bad bytes
    // that straddle a block edge come through whole.
    const QString kanji = QString(1, u'a') + QString(100000, QChar(0x65E5));
    // The leading "a" moves every double-byte character to an odd byte offset.
    EXPECT_EQ(DecodeText(EncodeText(kanji, 932), 932), kanji);
    // Each of the 300000 bad bytes gives one U+FFFD, with none lost or doubled at a block edge.
    const QByteArray bad(300000, '\x81');
    EXPECT_EQ(DecodeText(bad, 1252), QString(bad.size(), QChar(0xFFFD)));
    // The Hebrew carries vowel points; both sides are compared in NFC, so only the characters must
    // agree, not how the marks are composed.
    const QString hebrew = U(u"שָׁלוֹם ").repeated(20000);
    EXPECT_EQ(DecodeText(EncodeText(hebrew, 1255), 1255).normalized(QString::NormalizationForm_C),
              hebrew.normalized(QString::NormalizationForm_C));

    struct { QByteArray bytes; bool valid; } utf8[] = {
        {"abc", true},           {"\xC3\xA9", true},         {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},         {"\xC0\xAF", false},        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xFF", false},
        {"\xE2\x82", false},
    };
    for (const auto& c : utf8) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
}

TEST_F(Rtl, SystemAnsiCodePageCanBeOverridden)
{
    // The override wins until set back to 0, when the locale's code page returns.
    SetSystemAnsiCodePageForTests(1255);
    EXPECT_EQ(SystemAnsiCodePage(), 1255);
    SetSystemAnsiCodePageForTests(0);
    EXPECT_EQ(SystemAnsiCodePage(), 1250);  // the Polish locale of this process
}

// ------------------------------------------------------------- files

TEST_F(Rtl, PathParts)
{
    // ExtractFilePath keeps the trailing "/", and a file with no folder has the path "". The
    // extension is taken from the last name only, so a dot in a folder name gives none.
    EXPECT_EQ(ExtractFileName("/a/b.c.txt"), "b.c.txt");
    EXPECT_EQ(ExtractFilePath("/a/b.c.txt"), "/a/");
    EXPECT_EQ(ExtractFilePath("b.txt"), "");
    EXPECT_EQ(ExtractFileExt("/a/b.c.txt"), ".txt");
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    // With no extension ChangeFileExt appends the new one; the new extension keeps its case.
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".iif"), "/a.b/c.iif");
    EXPECT_EQ(ChangeFileExt("x.csv", ".IIF"), "x.IIF");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST_F(Rtl, FilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sub = dir.path() + "/x/y/z";
    EXPECT_FALSE(DirectoryExists(sub));
    // ForceDirectories makes every missing level at once; a folder is not a file for FileExists,
    // and an empty path fails.
    EXPECT_TRUE(ForceDirectories(sub));
    EXPECT_TRUE(DirectoryExists(sub));
    EXPECT_FALSE(FileExists(sub));
    EXPECT_FALSE(ForceDirectories(""));

    QByteArray bytes;
    QString error;
    // A missing file makes ReadWholeFile return false with a message.
    EXPECT_FALSE(ReadWholeFile(dir.path() + "/missing", bytes, error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
// Hidden entries are listed too, so a temporary file with a hidden name left behind would show.
QStringList EntriesOf(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The message a step gives, "" when it succeeded; its answer must agree.
template <typename Step>
QString MessageOf(Step step)
{
    // The step gets a QString to fill and returns whether it succeeded; the two answers must
    // agree.
    QString error;
    const bool ok = step(error);
    EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
    return error;
}

// "" when the write succeeded, otherwise its message.
QString Written(const QString& path, const QByteArray& bytes)
{
    return MessageOf([&](QString& e) { return WriteFileAtomically(path, bytes, e); });
}

// Reads a file and drops the message.
bool ReadAll(const QString& path, QByteArray& bytes)
{
    QString error;
    return ReadWholeFile(path, bytes, error);
}
}  // namespace

TEST_F(Rtl, WriteFileAtomically)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/out.iif";

    EXPECT_EQ(Written(path, "first"), "");
    QByteArray bytes;
    ASSERT_TRUE(ReadAll(path, bytes));
    EXPECT_EQ(bytes, "first");

    // Replacing keeps the file's permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // The mode was set to 0640 before the replacing write, and afterwards the file still has 0640.
    EXPECT_EQ(Written(path, "second"), "");
    ASSERT_TRUE(ReadAll(path, bytes));
    EXPECT_EQ(bytes, "second");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"out.iif"});  // no temporary left

    // A name at the file-name limit still gets its temporary file.
    const QString longName = dir.path() + "/" + QString(250, u'n') + ".iif";
    // The name is 250 "n"s plus ".iif", 254 characters.
    EXPECT_EQ(Written(longName, "long"), "");
    EXPECT_TRUE(FileExists(longName));
    ASSERT_TRUE(QFile::remove(longName));

    // A missing folder and a folder in the file's place fail with a message.
    EXPECT_NE(Written(dir.path() + "/nofolder/out.iif", "x"), "");
    // A write into a missing folder fails and leaves no file behind.
    EXPECT_FALSE(FileExists(dir.path() + "/nofolder/out.iif"));
    ASSERT_TRUE(ForceDirectories(dir.path() + "/adir"));
    // When the target is a folder the write fails and the folder stays; an empty path fails too.
    EXPECT_NE(Written(dir.path() + "/adir", "x"), "");
    EXPECT_TRUE(DirectoryExists(dir.path() + "/adir"));
    EXPECT_NE(Written("", "x"), "");
}

TEST_F(Rtl, FilesThatAreNotRegularAreNeitherReadNorReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three entries with .iif names are not regular files: a FIFO, a link to /dev/null and a link
    // to the temporary folder; the folder itself is tried as well.
    const QString fifo = dir.path() + "/fifo.iif";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toDevice = dir.path() + "/null.iif";
    // QFile::link makes symbolic links, so the name is a link and not the device itself.
    ASSERT_TRUE(QFile::link("/dev/null", toDevice));
    const QString toFolder = dir.path() + "/folder.iif";
    ASSERT_TRUE(QFile::link(dir.path(), toFolder));
    for (const QString& name : {fifo, toDevice, toFolder, dir.path()}) {
        QByteArray bytes;
        QString error;
        // A FIFO without a writer answers at once instead of blocking.
        EXPECT_FALSE(ReadWholeFile(name, bytes, error)) << name.toStdString();
        // Reading each of these names fails with "not a regular file".
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
        error = Written(name, "x");
        // A write may be refused as not a regular file or as a directory.
        EXPECT_TRUE(error.contains("not a regular file") || error.contains("directory")) << error.toStdString();
    }
    // The FIFO is still a FIFO and the link still a link, so neither was replaced by a regular
    // file.
    const QFileInfo fifoInfo(fifo), linkInfo(toDevice);
    EXPECT_FALSE(fifoInfo.isFile());
    EXPECT_TRUE(linkInfo.isSymLink());
    // Nothing replaced and no temporary file left (a FIFO is a "system" entry).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"fifo.iif", "folder.iif", "null.iif"}));
}

TEST_F(Rtl, AtomicFileWriterWritesInPieces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/out.iif";
    ASSERT_EQ(Written(path, "old"), "");
    QByteArray bytes;
    {
        // Open, then any number of Writes, then Commit; the target keeps its old contents until
        // Commit, and after Commit every Write fails.
        AtomicFileWriter file;
        ASSERT_EQ(MessageOf([&](QString& e) { return file.Open(path, e); }), "");
        EXPECT_EQ(MessageOf([&](QString& e) { return file.Write("new ", 4, e); }), "");
        EXPECT_EQ(MessageOf([&](QString& e) { return file.Write("text", 4, e); }), "");
        // Nothing is replaced before Commit.
        ASSERT_TRUE(ReadAll(path, bytes));
        EXPECT_EQ(bytes, "old");
        EXPECT_EQ(MessageOf([&](QString& e) { return file.Commit(e); }), "");
        // A Write after Commit fails, and the text already committed stays.
        EXPECT_NE(MessageOf([&](QString& e) { return file.Write("x", 1, e); }), "");  // committed: nothing more goes in
    }
    ASSERT_TRUE(ReadAll(path, bytes));
    EXPECT_EQ(bytes, "new text");
    {
        // Dropped before Commit: the file stays, the temporary file goes.
        AtomicFileWriter file;
        // The writer goes out of scope without Commit, so the old file stays and its temporary
        // file is removed.
        ASSERT_EQ(MessageOf([&](QString& e) { return file.Open(path, e); }), "");
        EXPECT_EQ(MessageOf([&](QString& e) { return file.Write("lost", 4, e); }), "");
    }
    ASSERT_TRUE(ReadAll(path, bytes));
    EXPECT_EQ(bytes, "new text");
    // Only the target remains in the folder after both writers.
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"out.iif"});

    // A failed Open is answered again by every later step.
    AtomicFileWriter bad;
    // Open fails because the folder is missing.
    const QString error = MessageOf([&](QString& e) { return bad.Open(dir.path() + "/nofolder/out.iif", e); });
    EXPECT_NE(error, "");
    // Write and Commit after the failed Open return its same message.
    EXPECT_EQ(MessageOf([&](QString& e) { return bad.Write("x", 1, e); }), error);
    EXPECT_EQ(MessageOf([&](QString& e) { return bad.Commit(e); }), error);
}

TEST_F(Rtl, FailedWriteLeavesTheOldFileUntouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/out.iif";
    ASSERT_EQ(Written(path, "old contents"), "");

    // Cap the file size so that the write fails half way.
    QString message;
    {
        // TFileSizeLimit caps the size of files written for its scope; Ok tells whether the cap
        // took effect.
        TFileSizeLimit cap(4096);
        ASSERT_TRUE(cap.Ok());
        // 100000 bytes pass the 4096-byte cap, so the write fails part way.
        message = Written(path, QByteArray(100000, 'x'));
    }

    EXPECT_NE(message, "");
    // The message names the file being replaced.
    EXPECT_TRUE(message.contains("out.iif")) << message.toStdString();
    QByteArray bytes;
    ASSERT_TRUE(ReadAll(path, bytes));
    EXPECT_EQ(bytes, "old contents");
    // The old contents stay and no temporary file is left.
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"out.iif"});
}
