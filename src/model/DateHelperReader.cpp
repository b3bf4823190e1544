// The date reader: rewrites a date text step by step into three parts
// separated by "/", then reads the parts under the preferred order and,
// when they do not form a date, under the other orders.
#include "model/DateHelper.h"

#include "model/AmountHelper.h"
#include "model/DateHelperText.h"
#include "model/ReaderText.h"

#include <QVarLengthArray>
#include <cmath>

using namespace datetext;
using namespace readertext;

namespace {

// The search texts of the reader, made once.
struct ReaderTables {
    Pattern weekdayLong[7], weekdayShort[7];  // Monday first
    Pattern timeTemplates[3];
    Pattern timeZones[17];
    Pattern twoStars{u"**"}, balance{u"BALANCE"}, utc{u"UTC"};
    Pattern yearMark{u"\u5E74"}, monthMark{u"\u6708"}, dayMark{u"\u65E5"};
    Pattern spacedDash{u" - "}, dotDash{u".-"}, slashSpace{u"/ "}, st{u"ST"}, deC{u"DE C"},
        de{u"DE "}, nd{u"ND"}, rd{u"RD"}, thursday{u"THURSDAY"}, thur{u"THUR"}, thu{u"THU"},
        th{u"TH"}, paren{u")"}, quoteSpace{u"' "}, quote{u"'"}, commaSpace{u", "};
    ReaderTables()
    {
        static const char16_t* const longNames[] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                                                    u"FRIDAY", u"SATURDAY", u"SUNDAY"};
        static const char16_t* const shortNames[] = {u"MON", u"TUE", u"WED", u"THU",
                                                     u"FRI", u"SAT", u"SUN"};
        for (int i = 0; i < 7; ++i) {
            weekdayLong[i] = Pattern(longNames[i]);
            weekdayShort[i] = Pattern(shortNames[i]);
        }
        timeTemplates[0] = Pattern(u"Txx:xx:xx.xxxZ");
        timeTemplates[1] = Pattern(u"Txx:xx:xx.xxx");
        timeTemplates[2] = Pattern(u"Txx:xx:xx");
        static const char16_t* const zones[] = {u"AST",  u"EST",  u"EDT",  u"CST", u"CDT", u"MST",
                                                u"MDT",  u"PST",  u"PDT",  u"AKST", u"AKDT", u"HST",
                                                u"HAST", u"HADT", u"SST",  u"SDT", u"CHST"};
        for (int i = 0; i < 17; ++i) timeZones[i] = Pattern(zones[i]);
    }
};

const ReaderTables& Tables()
{
    static const ReaderTables t;
    return t;
}

inline int Pos1(const QString& s, QChar c) { return int(s.indexOf(c)) + 1; }
inline int Pos1(const QString& s, const QString& sub) { return int(s.indexOf(sub)) + 1; }
inline int IntDef(const QString& s, int def) { return rtl::StrToIntDef(s, def); }
inline bool NoSlashNoComma(const QString& s) { return !s.contains(u'/') && !s.contains(u','); }

bool MonthWord(const QString& s) { return TDateHelper::MonthMatch(s, true, true, QString()); }
// A month name, or a number up to 12 of at most two characters.
bool MonthLike(const QString& s) { return MonthWord(s) || (IntDef(s, 99) <= 12 && s.size() < 3); }
// A number up to 31 of at most two characters.
bool DayLike(const QString& s) { return IntDef(s, 99) <= 31 && s.size() < 3; }

// Cuts a time that follows the date ("... 10:30 AM", "...T10:30:00").
// Boundaries are spaces, "T"s, and "-" once a "." or "/" was seen. The text
// is cut where the run of boundaries just before the time starts (but not
// before the first boundary of the text), so that a date holding spaces of
// its own ("Jan 15, 2021 10:30 AM") keeps them; when all boundaries stand
// together this is the first boundary.
void CutTrailingTime(TextWork& W)
{
    const QString& S = W.str();
    if (!S.contains(u':')) return;
    QVarLengthArray<bool, 64> isBoundary(S.size() + 1);
    bool sepSeen = false;
    int first = 0, last = 0, colon = 0;
    QChar remembered;
    for (int i = 1; i <= S.size(); ++i) {
        const QChar ch = S[i - 1];
        isBoundary[i] = false;
        if (ch == u':') {
            colon = i;
            break;
        }
        if (ch == u'.' || ch == u'/') {
            sepSeen = true;
            continue;
        }
        if (ch == u' ' || ch == u'T' || (ch == u'-' && sepSeen)) {
            isBoundary[i] = true;
            last = i;
            if (ch != remembered && remembered == u' ') first = 0;
            if (first == 0) {
                first = i;
                remembered = ch;
            }
        }
    }
    if (colon > 0 && last < colon && colon - last <= 3 &&
        TDateHelper::IsTime(rtl::CopyFrom(S, last + 1))) {
        int cut = last;
        while (cut > first && cut - 1 >= 1 && isBoundary[cut - 1]) --cut;
        W.Set(rtl::Copy(S, 1, cut - 1));
    }
}

// Fixed-width split of a text without separators; false when the length
// is not one of the known ones.
bool SplitFixed(const QString& S, const QString& aDateFormat, QStringList& parts)
{
    const int n = int(S.size());
    if (n == 6) {
        parts = {S.mid(0, 2), S.mid(2, 2), S.mid(4, 2)};
    } else if (n == 8) {
        if (aDateFormat.startsWith(u'Y'))
            parts = {S.mid(0, 4), S.mid(4, 2), S.mid(6, 2)};
        else
            parts = {S.mid(0, 2), S.mid(2, 2), S.mid(4, 4)};
    } else {
        // Five digits and nothing else are not taken for a date: too easily
        // a number of another column.
        return false;
    }
    return parts.size() == 3;
}

// Positions (0..2) of day, month and year in an order text such as "d/m/y".
bool OrderPositions(const QString& order, int& dPos, int& mPos, int& yPos)
{
    dPos = mPos = yPos = -1;
    int part = 0;
    bool atStart = true;
    for (QChar ch : order) {
        if (ch == u'/') {
            ++part;
            atStart = true;
            continue;
        }
        if (atStart && part < 3) {
            const QChar c = ch.toLower();
            if (c == u'd') dPos = part;
            else if (c == u'm') mPos = part;
            else if (c == u'y') yPos = part;
        }
        atStart = false;
    }
    return part == 2 && dPos >= 0 && mPos >= 0 && yPos >= 0;
}

}  // namespace

// A common shape followed by a time ("2024-01-15 00:00:00", "1/15/2024
// 12:00:00 AM", "2024-01-15T10:30:00Z"). For an ASCII text that none of the
// first checks refuses, the full rewrite cuts the time first and then
// treats the rest exactly as it treats that rest alone.
int TDateHelper::CommonShapeWithTime(const QString& s, QStringList& parts)
{
    if (!s.contains(u':') || s.size() > 40) return kNoShape;
    for (QChar c : s)
        if (c.unicode() >= 128) return kNoShape;
    const ReaderTables& tb = Tables();
    TextWork W(rtl::AnsiUpperCase(s));
    const QString& S = W.str();
    if (W.Contains(tb.twoStars) || S.startsWith(u'#') || W.Contains(tb.balance)) return kNoShape;
    const qsizetype before = S.size();
    CutTrailingTime(W);
    if (S.size() == before) return kNoShape;
    return CommonShape(S, parts);
}

bool TDateHelper::IsDate(const QString& s)
{
    TDate d = 0;
    return ConvertDate(s, d, 0);
}

bool TDateHelper::isFullDate(const QString& s)
{
    TDate d = 0;
    return ConvertDate(s, d, GetCurrentDateFormat(), -1000);
}

bool TDateHelper::ConvertDate(const QString& s, TDate& aDate, int YearToUse)
{
    return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::ConvertDate(const QString& written, TDate& aDateOut, const QString& aDateFormatIn,
                              int YearToUse, int* confirmed)
{
    EnsureInit();
    // "2024–01–05": the dashes of word processors are "-" here as well (no
    // copy of the text when it holds none).
    QString dashless;
    const bool dashed = HasDateDash(written);
    if (dashed) dashless = WithPlainDashes(written);
    const QString& s = dashed ? dashless : written;
    aDateOut = 0;
    if (confirmed) *confirmed = -1;
    if (YearToUse == 0) YearToUse = FDefaultYear;
    const QString aDateFormat = aDateFormatIn.isEmpty() ? FPreferredFormat : aDateFormatIn;
    const int Y0 = YearOfNow();

    QStringList parts;
    bool wholeTextIsInteger = false;
    int shape = kNoShape;
    if (FUseFastPaths) {
        shape = CommonShape(s, parts);
        if (shape == kNoShape) shape = CommonShapeWithTime(s, parts);
    }
    if (shape == kNoShape) {
        QString S;
        if (RewriteDate(s, aDateFormat, YearToUse, Y0, S, parts)) {
            int v = 0;
            wholeTextIsInteger = rtl::TryStrToInt(S, v);
            if (ReadDateParts(s, wholeTextIsInteger, parts, aDateFormat, Y0, aDateOut, confirmed))
                return true;
        }
        // What the rules above do not read may still be a date as some
        // locale writes it.
        return ReadLocaleDate(s, aDateFormat, Y0, aDateOut, confirmed);
    }
    return ReadDateParts(s, wholeTextIsInteger, parts, aDateFormat, Y0, aDateOut, confirmed);
}

// Rewrites a date text into its canonical form S (three parts separated by
// "/") and its parts; false when the text is not a date.
bool TDateHelper::RewriteDate(const QString& O, const QString& aDateFormat, int YearToUse, int Y0,
                              QString& outS, QStringList& parts)
{
    const ReaderTables& tb = Tables();
    TextWork W(rtl::AnsiUpperCase(O));
    const QString& S = W.str();  // always the current text

    // Not dates at all.
    if (W.Contains(tb.twoStars)) return false;
    if (S.startsWith(u'#') && !S.contains(u'.') && !S.contains(u'/')) return false;
    if (W.Contains(tb.balance)) return false;

    // Chinese and Japanese year, month and day marks.
    W.ReplaceFirst(tb.yearMark, QStringLiteral("/"));
    W.ReplaceFirst(tb.monthMark, QStringLiteral("/"));
    W.RemoveFirst(tb.dayMark);

    const QStringList& separators = GetDateSeparators();

    // ---- times, zones and noise

    CutTrailingTime(W);

    // A time in front: "10:30 01/15/2021".
    if (Pos1(S, u' ') == 6 && Pos1(S, u':') == 3) W.Set(S.mid(6));

    // 1.234,56 is an amount, not a date.
    {
        const int k = Pos1(S, u',');
        if (S.size() == k + 2) {
            if (S.size() < 6) return false;
            const int d = Pos1(S, u'.');
            if (d >= 2 && k - d == 4 && TAmountHelper::isThisAmount(rtl::Copy(S, d + 1, 4)))
                return false;
        }
    }

    // "15.01." (day and month, no year).
    if (S.size() == 6 && S[2] == u'.' && S[5] == u'.') {
        int dd = 0, mm = 0;
        if (rtl::TryStrToInt(S.left(2), dd) && InRangeInt(dd, 1, 31) &&
            rtl::TryStrToInt(S.mid(3, 2), mm) && InRangeInt(mm, 1, 12))
            W.Set(S.left(2) + u'/' + S.mid(3, 2));
    }

    // "... (UTC...)".
    if (W.MayHold(tb.utc)) {
        const int sp = Pos1(S, u' ');
        const int par = Pos1(S, u'(');
        const int utc = Pos1(S, tb.utc.text);
        if (sp > 0 && par > 0 && utc > 0 && sp < par && par < utc) W.Set(S.left(sp - 1));
    }

    for (int i = 0; i < 7; ++i) {
        W.RemoveFirstCI(tb.weekdayLong[i]);
        W.RemoveFirstCI(tb.weekdayShort[i]);
    }
    W.Set(rtl::Trim(S));

    // A time inside the text.
    {
        const int c = Pos1(S, u':');
        if (c > 0) {
            if (Pos1(S.mid(c), u':') == 3) {
                // hh:mm:ss
                if (c >= 3 && IsNonNegativeInt(rtl::Copy(S, c - 2, 2)) &&
                    IsNonNegativeInt(rtl::Copy(S, c + 1, 2)) && IsNonNegativeInt(rtl::Copy(S, c + 4, 2)))
                    W.Set(rtl::Copy(S, 1, c - 3) + u' ' + rtl::CopyFrom(S, c + 6));
            } else if (IsDigit(rtl::CharAt(S, c - 1))) {
                const QChar before2 = rtl::CharAt(S, c - 2);
                if (IsDigit(before2))
                    W.Set(rtl::Copy(S, 1, c - 4));
                else if (before2 == u' ' || before2 == u'T')
                    W.Set(rtl::Copy(S, 1, c - 3));
            }
        }
    }

    for (const Pattern& t : tb.timeTemplates) W.RemoveFirstCI(t);
    for (const Pattern& z : tb.timeZones) W.ReplaceFirst(z, QStringLiteral(" "));

    W.RemoveChar(u'#');
    W.ReplaceAll(tb.spacedDash, QStringLiteral("/"));
    W.ReplaceAll(tb.dotDash, QStringLiteral("/"));
    W.ReplaceChar(u'-', u'/');
    W.ReplaceFirst(tb.slashSpace, QStringLiteral("/"));
    W.RemoveFirst(tb.st);
    W.ReplaceAll(tb.deC, QStringLiteral("DEC"));
    W.RemoveFirst(tb.de);
    W.RemoveFirst(tb.nd);
    W.RemoveFirstCI(tb.rd);
    W.RemoveFirst(tb.thursday);
    W.RemoveFirst(tb.thur);
    W.RemoveFirst(tb.thu);
    W.RemoveFirst(tb.th);
    W.RemoveFirst(tb.paren);
    W.ReplaceFirst(tb.quoteSpace, QStringLiteral("/"));
    W.ReplaceFirst(tb.quote, QStringLiteral("/"));
    W.ReplaceFirst(tb.quote, QStringLiteral("/"));
    W.RemoveChar(QChar(0x00C2));
    W.RemoveChar(QChar(0x00A0));
    W.RemoveChar(u'*');
    W.ReplaceAll(tb.commaSpace, QStringLiteral(","));

    // "12/15A": a letter after a short date.
    if (S.size() == 6 && IsAsciiLetter(S[5]) && IsDigit(S[4]) && IsDate(S.left(5)))
        W.Set(S.left(5));

    // ---- dots and spaces

    {
        const int p = Pos1(S, QStringLiteral(". "));
        if (p >= 2 && NoSlashNoComma(S)) {
            const QString H = S.left(p - 1);
            if (MonthWord(H) || (IntDef(H, 99) <= 12 && IsDotConsideredAsSeparator())) {
                if (IntDef(rtl::Trim(S.mid(p + 1)), 0) < 32) {
                    W.Set(QString(S).replace(QStringLiteral(". "), QStringLiteral("/")));
                } else {
                    const QString R = S.mid(p + 1);
                    const int q = Pos1(R, u' ');
                    if (q > 0) {
                        QString t = S;
                        if (MonthWord(R.left(q - 1)) && InRangeInt(IntDef(R.mid(q), 0), 2000, Y0 + 5))
                            t.replace(QStringLiteral(". "), QStringLiteral("/"));
                        const qsizetype sp = t.indexOf(u' ');
                        if (sp >= 0) t[sp] = u'/';
                        W.Set(t);
                    }
                }
            }
        }
    }
    {
        const int p = Pos1(S, u'.');
        if (p >= 2 && NoSlashNoComma(S)) {
            const QString H = S.left(p - 1);
            if ((MonthWord(H) || (IntDef(H, 99) <= 12 && IsDotConsideredAsSeparator())) &&
                IntDef(rtl::Trim(S.mid(p)), 0) <= 31)
                W.ReplaceChar(u'.', u'/');
        }
    }
    {
        const int p = Pos1(S, u'.');
        if (p >= 2 && MonthWord(S.left(p - 1))) W.ReplaceChar(u'.', u'/');
    }
    {
        const int p = Pos1(S, u'.');
        if (((p == 3 && rtl::CharAt(S, 6) == u'.') || (p == 5 && rtl::CharAt(S, 8) == u'.')) &&
            NoSlashNoComma(S) && (S.size() == 10 || S.size() == 8))
            W.ReplaceChar(u'.', u'/');
    }
    {
        const int p = Pos1(S, u' ');
        if (p >= 2 && NoSlashNoComma(S)) {
            const QString T = S.mid(p);
            const int q = Pos1(T, u' ');
            if (MonthLike(T) && (q > 1 || (IntDef(S.left(p - 1), 99) <= 31 && p <= 2)))
                W.ReplaceChar(u' ', u'/');
        }
    }
    {
        const int p = Pos1(S, u' ');
        if (p >= 2) {
            const QString H = S.left(p - 1);
            const QString T = S.mid(p);
            const int q = Pos1(T, u' ');
            if (q > 0 && MonthLike(H) && IntDef(T.mid(q), 0) > 0 && T.size() - q <= 2)
                W.ReplaceChar(u' ', u'/');
        }
    }
    {
        const int p = Pos1(S, u' ');
        if (p >= 2) {
            const QString H = S.left(p - 1);
            const QString T = S.mid(p);
            if ((MonthLike(H) && DayLike(T)) || (MonthLike(T) && DayLike(H))) W.ReplaceChar(u' ', u'/');
        }
    }
    {
        const int p = Pos1(S, u' ');
        if (p >= 2) {
            if (IntDef(S.left(p - 1), 0) > Y0 + 100) return false;
            if (IntDef(S.mid(p), 0) > Y0 + 100) return false;
        }
    }
    {
        const int p = Pos1(S, u' ');
        if (p >= 2) {
            const QString H = S.left(p - 1);
            const QString T = S.mid(p);
            const int q = Pos1(T, u' ');
            if (q > 0) {
                const QString M = T.left(q - 1);
                const QString L = T.mid(q);
                if (M.size() == 2 &&
                    ((L.size() == 2 && H.size() == 4) || (H.size() == 2 && L.size() == 4)))
                    W.ReplaceChar(u' ', u'/');
            } else {
                if (H.size() >= 3 && IntDef(H, 0) > 0) return false;
                if (T.size() >= 3 && IntDef(T, 0) > 0) return false;
            }
        }
    }
    W.RemoveChar(u' ');

    // A month written twice: "JAN/JAN 15 2021".
    {
        const int p = Pos1(S, u'/');
        if (p >= 5 && p <= 7 && S.mid(p, 3) == S.left(3) && MonthWord(S.left(3))) W.Set(S.left(p - 1));
    }

    // ---- month names and letters

    // A currency sign before the first digit, or no digit at all.
    {
        bool digit = false;
        for (QChar ch : S) {
            const char16_t c = ch.unicode();
            if (c >= u'1' && c <= u'9') {
                digit = true;
                break;
            }
            if (c == u'$' || c == u'+' || c == 0x0080 || c == 0x20AC || c == 0x00A3 ||
                c == 0x00A4 || c == 0x00A5)
                return false;
        }
        if (!digit) return false;
    }

    W.Set(MonthToEnglish(S));

    // "/" between a run of digits and a run of letters: 15JAN2021.
    {
        auto kind = [](QChar ch) {
            const char16_t c = ch.unicode();
            if (c >= u'0' && c <= u'9') return 1;
            if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 0;
            return 2;
        };
        QString r;
        bool changed = false;
        int prev = 0;
        for (qsizetype i = 0; i < S.size(); ++i) {
            const int k = kind(S[i]);
            if (i > 0 && k != 0 && prev != 0 && k != prev) {
                if (!changed) {
                    r.reserve(S.size() + 4);
                    r = S.left(i);
                    changed = true;
                }
                r += u'/';
            }
            if (changed) r += S[i];
            prev = k;
        }
        if (changed) W.Set(r);
    }

    {
        int p = Pos1(S, u'.');
        if (p > 0) {
            if (!IsDotConsideredAsSeparator()) return false;
            if (LocateMonth(S.left(p - 1)) > 0) {
                QString t = S;
                t[p - 1] = u'/';
                W.Set(t);
            }
            p = Pos1(S, u'.');
            if (p == 3) W.ReplaceChar(u'.', u'/');
        }
    }
    W.ReplaceAll(tb.commaSpace, QStringLiteral("/"));
    W.ReplaceChar(u',', u'/');

    if (S.size() == 5 && !S.contains(u'/')) {
        const QString A = rtl::UpperCase(S.left(3));
        const QChar c = S[3];
        if (c.unicode() >= u'0' && c.unicode() <= u'3' && MonthWord(A)) W.Set(A + u'/' + S.mid(3, 2));
    }
    {
        // JAN/152021 -> JAN/15/2021
        const int p = Pos1(S, u'/');
        if (p > 0) {
            const QString R = S.mid(p);
            if (!R.contains(u'/') && R.size() == 6 && LocateMonth(S.left(p - 1)) > 0 &&
                IntDef(R.mid(2, 4), 0) >= 1951)
                W.Set(S.left(p) + R.left(2) + u'/' + R.mid(2, 4));
        }
    }

    // ---- separators and parts

    for (const QString& sep : separators)
        if (sep != QStringLiteral("/") && S.contains(sep)) W.Set(QString(S).replace(sep, QStringLiteral("/")));

    if (!S.contains(u'/') && S.size() == 8 && IntDef(S.left(4), -1) >= 1901)
        W.Set(S.left(4) + u'/' + S.mid(4, 2) + u'/' + S.mid(6, 2));

    parts = SplitDelimited(S, u'/');
    if (parts.size() == 2) {
        if (YearToUse > 0)
            parts << rtl::IntToStr(YearToUse);
        else
            return false;
    }
    if (parts.size() != 3 && !SplitFixed(S, aDateFormat, parts)) return false;
    outS = S;
    return true;
}

// Reads the three parts under the order `aDateFormat` names and, when they
// do not form a date, under the other orders in turn.
bool TDateHelper::ReadDateParts(const QString& O, bool wholeTextIsInteger, const QStringList& parts,
                                const QString& aDateFormat, int Y0, TDate& aDateOut, int* confirmed)
{
    const QStringList& formats = GetDefaultDateFormats();
    int i0 = rtl::IndexOfText(formats, aDateFormat);
    if (i0 < 0) i0 = 0;
    const int nFormats = int(formats.size());
    for (int tried = 0; tried < nFormats; ++tried) {
        const int fi = (i0 + tried) % nFormats;
        int dPos, mPos, yPos;
        if (!OrderPositions(formats[fi], dPos, mPos, yPos)) continue;

        const QString dayText = rtl::Trim(parts[dPos]);
        if (dayText.size() >= 3) continue;
        const int day = IntDef(dayText, 0);
        if (day <= 0) continue;

        const QString yearText = rtl::Trim(parts[yPos]);
        int y = (!yearText.isEmpty() && parts[yPos].size() < 5) ? IntDef(yearText, -1) : -1;
        const int yWritten = y;
        if (y > 9998 || y < 0) continue;
        // Two-digit years (and years up to 1901) within a window around now.
        if (y <= 69) {
            if (!(2000 + y < FCurrentYear + 30)) continue;
        } else if (y <= 1901) {
            if (!(1900 + y < FCurrentYear + 30)) continue;
        }
        if (y <= 99) {
            if (FQuickenDates && y >= 70) {
                const int apos = Pos1(O, u'\'');
                const int slash = Pos1(O, u'/');
                y += (apos > 0 && slash > 0 && apos > slash) ? 2000 : 1900;
            } else {
                y += y < 70 ? 2000 : 1900;
            }
        }

        const QString monthText = rtl::Trim(parts[mPos]);
        int month = -2;
        if (!monthText.isEmpty() && !rtl::TryStrToInt(monthText, month)) month = LocateMonth(monthText);

        if (!(month > 0 && day >= 1 && day <= 31 && month <= 12 && y <= 9998)) continue;
        TDate date = 0;
        if (!rtl::TryEncodeDate(y, month, day, date)) {
            if (day == 29 && month == 2) return false;  // 29 February of a year without it
            continue;
        }

        // A day of 13 or more can only be read one way: evidence for the order.
        if (day >= 13 && !wholeTextIsInteger) {
            bool confirm = true;
            if (!O.contains(u'/') && !O.contains(u'.') && !O.contains(u'-'))
                confirm = yWritten >= 2001 && yWritten < Y0 + 100;
            if (confirm && yWritten >= 0 && yWritten <= 2000)
                confirm = yWritten > (Y0 % 100) - 5 && yWritten <= Y0 % 100;
            // the order list is DateFormatNames in lower case
            if (confirm) {
                SetConfirmedDateFormat(DateFormatNames[size_t(fi)]);
                if (confirmed) *confirmed = fi;
            }
        }
        if (date > 0) date = std::trunc(date) + 13.0 / 24.0;
        aDateOut = date;
        return true;
    }
    return false;
}
