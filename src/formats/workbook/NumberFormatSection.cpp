// Parsing of a number-format section into tokens, and what the tokens
// tell about the section (digits, grouping, scaling, dates).
#include "formats/workbook/NumberFormatInternal.h"

#include "model/AmountHelper.h"

#include <QStringList>

namespace workbook {

using namespace number_format;

namespace {

// Counts how many characters from position i equal `lower` once lowered, so the caller must pass a
// lower-case letter; for "YYyy-mm" at 0 with 'y' it gives 4, and 0 when s[i] differs or i is at
// the end.
int RunLength(const QString& s, int i, QChar lower)
{
    int n = 0;
    while (i + n < s.size() && s[i + n].toLower() == lower)
        ++n;
    return n;
}

// Joins consecutive literal text into one token, so "\"ab\"\\c" gives a single Literal "abc"; the
// fraction test in Analyse looks at the first character of the literal after a slash, which this
// joining decides.
void AddLiteral(std::vector<Token>& tokens, const QString& text)
{
    if (!tokens.empty() && tokens.back().kind == Tk::Literal)
        tokens.back().text += text;
    else
        tokens.push_back(Token{Tk::Literal, text});
}

}  // namespace

// Walks the section once from left to right; each branch consumes its whole construct and moves i
// past it, appending to the member token list, and Analyse then derives the section's flags from
// the finished list.
void NumberFormat::Section::Parse(const QString& s)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        QChar c = s[i];
        char16_t u = c.unicode();
        // The lowered code is used for the letter codes, so "YYYY" and "yyyy", or "GENERAL" and
        // "General", read alike; the raw code is used for the punctuation.
        char16_t l = c.toLower().unicode();
        if (u == u'"') {
            // Text up to the next quote is shown as written; an unclosed quote takes the rest of
            // the section, and i = j + 1 then passes n and ends the loop.
            int j = i + 1;
            while (j < n && s[j] != u'"')
                ++j;
            AddLiteral(tokens, s.mid(i + 1, j - i - 1));
            i = j + 1;
        } else if (u == u'\\') {
            // A backslash shows the one character after it; a backslash at the very end adds
            // nothing.
            if (i + 1 < n)
                AddLiteral(tokens, s.mid(i + 1, 1));
            i += 2;
        } else if (u == u'_') {
            // "_x" keeps room for the width of x: it is shown as one space and x itself is
            // skipped.
            AddLiteral(tokens, QStringLiteral(" "));
            i += 2;
        } else if (u == u'*') {
            i += 2;  // fill character: nothing in text
        } else if (u == u'[') {
            // Bracketed content is a condition, a currency, an elapsed time or something shown as
            // nothing; an unclosed bracket takes the rest of the section, and "[]" adds nothing.
            int j = i + 1;
            while (j < n && s[j] != u']')
                ++j;
            QString in = s.mid(i + 1, j - i - 1);
            i = j + 1;
            if (in.isEmpty())
                continue;
            QChar f = in[0];
            // The operator sets condOp: 1 for "<", 2 for "<=", 3 for ">", 4 for ">=", 5 for "=", 6
            // for "<>". "[>=100]" gives condOp 4 and condValue 100; a value that does not read as
            // a number sets condOp back to 0 and leaves hasCondition as it was.
            if (f == u'<' || f == u'>' || f == u'=') {
                int k = 1;
                if (f == u'<' && in.size() > 1 && in[1] == u'=') { condOp = 2; k = 2; }
                else if (f == u'<' && in.size() > 1 && in[1] == u'>') { condOp = 6; k = 2; }
                else if (f == u'>' && in.size() > 1 && in[1] == u'=') { condOp = 4; k = 2; }
                else if (f == u'<') condOp = 1;
                else if (f == u'>') condOp = 3;
                else condOp = 5;
                bool ok = false;
                double cv = in.mid(k).trimmed().toDouble(&ok);
                if (ok) {
                    hasCondition = true;
                    condValue = cv;
                } else {
                    condOp = 0;
                }
            } else if (f == u'$') {
                // The text between "$" and the first "-" is shown: "[$abc-x]" adds "abc", while
                // "[$-x]" adds nothing.
                int dash = int(in.indexOf(u'-'));
                QString cur = dash < 0 ? in.mid(1) : in.mid(1, dash - 1);
                if (!cur.isEmpty())
                    AddLiteral(tokens, cur);
            } else {
                QChar e = in[0].toLower();
                // Only a run of one letter filling the whole bracket counts: "[h]", "[mm]" or
                // "[sss]" are elapsed times, the run's length kept in the token, while "[hm]" or a
                // colour name is not.
                bool elapsed = (e == u'h' || e == u'm' || e == u's')
                               && RunLength(in, 0, e) == int(in.size());
                if (elapsed)
                    tokens.push_back(Token{e == u'h' ? Tk::ElapsedH : e == u'm' ? Tk::ElapsedM : Tk::ElapsedS,
                                           QString(), int(in.size())});
                // colours and locale ids show nothing
            }
        } else if (u == u'0') {
            tokens.push_back(Token{Tk::Digit0});
            ++i;
        } else if (u == u'#') {
            tokens.push_back(Token{Tk::DigitHash});
            ++i;
        } else if (u == u'?') {
            tokens.push_back(Token{Tk::DigitQ});
            ++i;
        } else if (u == u'.') {
            tokens.push_back(Token{Tk::Point});
            ++i;
        } else if (u == u',') {
            tokens.push_back(Token{Tk::Comma});
            ++i;
        } else if (u == u'%') {
            tokens.push_back(Token{Tk::Percent});
            ++i;
        } else if (l == u'e' && i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // This branch is tested before the year branch, since "e" alone is also a year letter;
            // the token's number is 1 for "E+" (the exponent's sign always shown) and 0 for "E-".
            tokens.push_back(Token{Tk::Exp, QString(), s[i + 1] == u'+' ? 1 : 0});
            i += 2;
        } else if (u == u'/') {
            tokens.push_back(Token{Tk::Slash});
            ++i;
        } else if (u == u'@') {
            tokens.push_back(Token{Tk::At});
            ++i;
        } else if (l == u'g' && s.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token{Tk::General});
            i += 7;
        } else if (l == u'a' && s.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // The marker keeps the format's own letters and case: "AM/PM" gives "AM|PM", "a/p"
            // gives "a|p".
            tokens.push_back(Token{Tk::AmPm, s.mid(i, 2) + u'|' + s.mid(i + 3, 2)});
            i += 5;
        } else if (l == u'a' && s.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token{Tk::AmPm, s.mid(i, 1) + u'|' + s.mid(i + 2, 1)});
            i += 3;
        } else if (l == u'y' || l == u'e') {
            int r = RunLength(s, i, QChar(l));
            // "e" of any length and "yyy" or longer give a four-digit year; "y" and "yy" give two
            // digits.
            tokens.push_back(Token{(l == u'e' || r > 2) ? Tk::Year4 : Tk::Year2});
            i += r;
        } else if (l == u'm') {
            int r = RunLength(s, i, QChar(l));
            // By run length: "m" 1, "mm" 2, "mmm" short name, "mmmm" long name, five or more a
            // single letter; Analyse may later turn "m" or "mm" into minutes.
            Tk k = r == 1 ? Tk::Month : r == 2 ? Tk::Month2 : r == 3 ? Tk::MonthShort : r == 4 ? Tk::MonthLong : Tk::MonthLetter;
            tokens.push_back(Token{k});
            i += r;
        } else if (l == u'd') {
            int r = RunLength(s, i, QChar(l));
            Tk k = r == 1 ? Tk::Day : r == 2 ? Tk::Day2 : r == 3 ? Tk::DayShort : Tk::DayLong;
            tokens.push_back(Token{k});
            i += r;
        } else if (l == u'h') {
            int r = RunLength(s, i, QChar(l));
            tokens.push_back(Token{r == 1 ? Tk::Hour : Tk::Hour2});
            i += r;
        } else if (l == u's') {
            int r = RunLength(s, i, QChar(l));
            tokens.push_back(Token{r == 1 ? Tk::Second : Tk::Second2});
            i += r;
        } else {
            // Anything else, such as "-", ":" or a space, is shown as written.
            AddLiteral(tokens, QString(c));
            ++i;
        }
    }
    Analyse();
}

// Sets the flags from the tokens, then takes one of two paths: a date section has its tokens
// rewritten for dates and times and returns early; any other section has its commas, exponent,
// fraction slash and plain decimal count worked out.
void NumberFormat::Section::Analyse()
{
    for (const Token& t : tokens) {
        if (IsDateToken(t.kind))
            isDate = true;
        if (IsDigitToken(t.kind))
            hasDigits = true;
        if (t.kind == Tk::At)
            hasAt = true;
        if (t.kind == Tk::General)
            hasGeneral = true;
        if (t.kind == Tk::AmPm)
            hasAmPm = true;
    }
    const int n = int(tokens.size());
    if (isDate) {
        // "m" after an hour or before a second is minutes.
        for (int i = 0; i < n; ++i) {
            Tk k = tokens[size_t(i)].kind;
            if (k != Tk::Month && k != Tk::Month2)
                continue;
            // Only the nearest date token on each side decides: "h:mm" and "mm:ss" give minutes,
            // "mm/dd" stays a month, and in "h dd mm" the "dd" stands between, so "mm" stays a
            // month; "mmm" and longer are never minutes.
            bool minute = false;
            for (int j = i - 1; j >= 0; --j) {
                Tk p = tokens[size_t(j)].kind;
                if (IsDateToken(p)) {
                    minute = p == Tk::Hour || p == Tk::Hour2 || p == Tk::ElapsedH;
                    break;
                }
            }
            for (int j = i + 1; !minute && j < n; ++j) {
                Tk p = tokens[size_t(j)].kind;
                if (IsDateToken(p)) {
                    minute = p == Tk::Second || p == Tk::Second2 || p == Tk::ElapsedS;
                    break;
                }
            }
            if (minute)
                tokens[size_t(i)].kind = k == Tk::Month ? Tk::Minute : Tk::Minute2;
        }
        // "." followed by zeros after seconds: fractions of a second.
        std::vector<Token> out;
        for (int i = 0; i < n; ++i) {
            Token t = tokens[size_t(i)];
            // Any point directly followed by zeros becomes one SubSec token of at most three
            // digits: "ss.0000" gives SubSec 3, and subSecDigits keeps the largest count of the
            // section.
            if (t.kind == Tk::Point && i + 1 < n && tokens[size_t(i + 1)].kind == Tk::Digit0) {
                int d = 0;
                while (i + 1 < n && tokens[size_t(i + 1)].kind == Tk::Digit0) {
                    ++d;
                    ++i;
                }
                d = std::min(d, 3);
                subSecDigits = std::max(subSecDigits, d);
                out.push_back(Token{Tk::SubSec, QString(), d});
                continue;
            }
            // The remaining number tokens are shown as plain text in a date, "#" and "?" as
            // nothing; these literals are pushed as tokens of their own, not joined to their
            // neighbours.
            if (t.kind == Tk::Point)
                t = Token{Tk::Literal, QStringLiteral(".")};
            else if (t.kind == Tk::Slash)
                t = Token{Tk::Literal, QStringLiteral("/")};
            else if (t.kind == Tk::Comma)
                t = Token{Tk::Literal, QStringLiteral(",")};
            else if (t.kind == Tk::Percent)
                t = Token{Tk::Literal, QStringLiteral("%")};
            else if (IsDigitToken(t.kind))
                t = Token{Tk::Literal, t.kind == Tk::Digit0 ? QStringLiteral("0") : QString()};
            out.push_back(t);
        }
        tokens = std::move(out);
        return;
    }
    // Numbers: classify commas, find the exponent and the fraction slash.
    int pointIndex = -1;
    // pointIndex is the first point before any exponent and expIndex the first exponent; percent
    // counts every "%".
    for (int i = 0; i < n; ++i) {
        Tk k = tokens[size_t(i)].kind;
        if (k == Tk::Point && pointIndex < 0 && expIndex < 0)
            pointIndex = i;
        if (k == Tk::Exp && expIndex < 0)
            expIndex = i;
        if (k == Tk::Percent)
            ++percent;
    }
    for (int i = 0; i < n; ++i) {
        Token& t = tokens[size_t(i)];
        if (t.kind != Tk::Comma)
            continue;
        // A comma after a digit groups thousands when, still in the integer part, only commas
        // stand between it and the next digit; otherwise it divides by a thousand and adds to
        // scale. "#,##0" groups, "0," has scale 1, "0,," scale 2, "0.0," scale 1 as its comma
        // follows the point; a comma with no digit before it is neither.
        bool digitBefore = false, digitAfterInt = false;
        for (int j = i - 1; j >= 0; --j)
            if (IsDigitToken(tokens[size_t(j)].kind)) {
                digitBefore = true;
                break;
            }
        int intEnd = pointIndex >= 0 ? pointIndex : expIndex >= 0 ? expIndex : n;
        for (int j = i + 1; j < intEnd && j < n; ++j) {
            Tk k = tokens[size_t(j)].kind;
            if (IsDigitToken(k)) {
                digitAfterInt = true;
                break;
            }
            if (k != Tk::Comma)
                break;
        }
        if (digitBefore && digitAfterInt && i < intEnd) {
            t.grouping = true;
            grouping = true;
        } else if (digitBefore) {
            t.scaling = true;
            ++scale;
        }
    }
    // A slash is the fraction bar when a digit token stands just before it and, just after, a
    // digit token or a literal starting with a digit: "# ?/?" and "# ?/8" (a fixed denominator)
    // both count; only the first such slash is kept.
    if (expIndex < 0 && hasDigits) {
        for (int i = 0; i < n; ++i)
            if (tokens[size_t(i)].kind == Tk::Slash) {
                bool before = i > 0 && IsDigitToken(tokens[size_t(i - 1)].kind);
                bool after = i + 1 < n && (IsDigitToken(tokens[size_t(i + 1)].kind)
                                           || (tokens[size_t(i + 1)].kind == Tk::Literal
                                               && !tokens[size_t(i + 1)].text.isEmpty()
                                               && tokens[size_t(i + 1)].text[0].isDigit()));
                if (before && after) {
                    slashIndex = i;
                    break;
                }
            }
    }
    // plainDecimals is set only for a simple number: digits, optional grouping and point, and
    // literals without digits, letters, signs, parentheses, points or commas. "#,##0.00" gives 2,
    // "0" gives 0, and "0.0 \"kg\"" leaves it as it was.
    if (expIndex < 0 && slashIndex < 0 && percent == 0 && scale == 0 && hasDigits && !hasGeneral && !hasAt) {
        int decimals = 0;
        bool plain = true;
        for (int i = 0; i < n && plain; ++i) {
            const Token& t = tokens[size_t(i)];
            if (IsDigitToken(t.kind) && pointIndex >= 0 && i > pointIndex)
                ++decimals;
            else if (t.kind == Tk::Literal)
                for (QChar c : t.text)
                    if (c.isDigit() || c.isLetter() || TAmountHelper::IsMinusSign(c) || c == u'+' || c == u'(' ||
                        c == u')' || c == u'.' || c == u',') {
                        plain = false;
                        break;
                    }
        }
        if (plain)
            plainDecimals = decimals;
    }
}

}  // namespace workbook
