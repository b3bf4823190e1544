// Rendering of a value by a parsed number-format section: plain digits,
// scientific notation, fractions, dates and times, text.
#include "formats/workbook/NumberFormatInternal.h"

#include "model/rtl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace workbook {

using namespace number_format;

namespace {

const char* const kEnglishShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishLongMonths[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
const char* const kEnglishShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kEnglishLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

QString MonthName(int month, bool longName)
{
    const rtl::FormatSettings& fs = rtl::Settings();
    const QStringList& names = longName ? fs.LongMonthNames : fs.ShortMonthNames;
    // The settings' names are used only when all twelve are present; otherwise English names are
    // used. The month is 1-based.
    if (names.size() == 12)
        return names[month - 1];
    return QString::fromLatin1(longName ? kEnglishLongMonths[month - 1] : kEnglishShortMonths[month - 1]);
}

QString DayName(int dow, bool longName)  // 0 = Sunday
{
    const rtl::FormatSettings& fs = rtl::Settings();
    const QStringList& names = longName ? fs.LongDayNames : fs.ShortDayNames;
    // Day names likewise need exactly seven entries; index 0 is Sunday.
    if (names.size() == 7)
        return names[dow];
    return QString::fromLatin1(longName ? kEnglishLongDays[dow] : kEnglishShortDays[dow]);
}

void AppendPadded(QString& out, int64_t v, int width)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    int len = int(r.ptr - buf);
    // Zeros go before the digits up to `width` characters, and a longer number is never cut: 7 at
    // width 2 is "07", and 123 stays "123".
    for (int i = len; i < width; ++i)
        out += u'0';
    out += QLatin1StringView(buf, len);
}

// Decimal digits of x >= 0 multiplied by 10^-shift, rounded half away from
// zero to `decimals` places after the value has been taken to 15
// significant digits (the precision the spreadsheet shows).
struct Digits {
    // 400 characters hold the integer digits of any finite double; frac holds up to kMaxDecimals
    // digits.
    char intDigits[400];  // the integer part without leading zeros (none for 0)
    int intLen = 0;
    char frac[64];        // exactly `decimals` digits
    int fracLen = 0;
};

constexpr int kMaxDecimals = 60;

void DecimalDigits(double x, int shift, int decimals, Digits& out)
{
    // Decimals are clamped to 0..60, so frac's 64 bytes are always enough.
    decimals = std::min(std::max(decimals, 0), kMaxDecimals);
    out.intLen = 0;
    out.fracLen = decimals;
    std::memset(out.frac, '0', size_t(decimals));
    // Zero, negatives, NaN and infinities give no integer digits and an all-zero fraction.
    if (!(x > 0) || !std::isfinite(x))
        return;
    char buf[64];
    // Fourteen digits after the point in scientific form give the 15 significant digits.
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    // buf: d.dddddddddddddde[+-]xx
    char digits[420];
    int n = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    int exp10 = 0;
    if (p < r.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp10);
    // The shift only moves the exponent, so the digits never go through a binary division.
    exp10 -= shift;
    // digits[0] has weight 10^exp10; keep those with weight >= 10^-decimals.
    int keep = exp10 + 1 + decimals;
    // keep < 0 means the value is below a tenth of the last place and rounds to zero. For example,
    // 0.004 to one decimal has exp10 -3 and keep -1.
    if (keep < 0 || keep > 400)
        return;
    if (keep < n) {
        bool up = digits[keep] >= '5';
        n = keep;
        // Rounding up turns trailing 9s into 0s; if every digit was 9, a leading 1 is added and
        // the exponent grows. Thus 9.96 to one decimal becomes "100" with exp10 1, written 10.0.
        // Likewise 0.06 to one decimal has keep 0, and the carry gives "1" at exp10 -1, written
        // 0.1.
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                digits[i]++;
            } else {
                std::memmove(digits + 1, digits, size_t(n));
                digits[0] = '1';
                ++n;
                ++exp10;
            }
        }
    } else {
        // When there are fewer digits than places wanted, the rest are padded with zeros.
        while (n < keep)
            digits[n++] = '0';
    }
    int intCount = exp10 + 1;  // digits before the point (may be <= 0)
    if (intCount > 0) {
        int skip = 0;
        while (skip < intCount && digits[skip] == '0')
            ++skip;
        out.intLen = intCount - skip;
        std::memcpy(out.intDigits, digits + skip, size_t(out.intLen));
        for (int i = intCount; i < n && i - intCount < decimals; ++i)
            out.frac[i - intCount] = digits[i];
    } else {
        // Below 1, the first digit lands `lead` places after the point: 0.0123 to three decimals
        // gives frac "012".
        int lead = -intCount;
        for (int i = 0; i < n && lead + i < decimals; ++i)
            out.frac[lead + i] = digits[i];
    }
}

int Exponent10(double x)
{
    char buf[64];
    // Takes the exponent as printed to 15 significant digits, so it agrees with DecimalDigits'
    // rounding. For example, 9.999999999999999 prints as 1.00000000000000e+01 and gives 1, not 0.
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(r.ptr - buf)));
    int exp10 = 0;
    if (e)
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exp10);
    return exp10;
}

}  // namespace

void NumberFormat::Section::RenderText(const QString& s, QString& out) const
{
    // Only "@" and literals are written; number and date codes are dropped.
    for (const Token& t : tokens) {
        if (t.kind == Tk::At)
            out += s;
        else if (t.kind == Tk::Literal)
            out += t.text;
    }
}

// Digits of tokens [first, last) (integer and fraction placeholders with the
// literals among them) for x >= 0.
void NumberFormat::Section::RenderPlain(double x, int first, int last, QString& out) const
{
    int point = -1;
    int intPlaces = 0, fracPlaces = 0, zeroPad = 0;
    // The first point separates integer from fraction placeholders; the fraction count is the
    // number of decimals to round to.
    for (int i = first; i < last; ++i) {
        Tk k = tokens[size_t(i)].kind;
        if (k == Tk::Point && point < 0)
            point = i;
        else if (IsDigitToken(k))
            (point < 0 ? intPlaces : fracPlaces)++;
    }
    Digits dg;
    DecimalDigits(x, 0, fracPlaces, dg);
    const char16_t dec = rtl::Settings().DecimalSeparator.unicode();
    const char16_t thou = rtl::Settings().ThousandSeparator.unicode();

    // Integer placeholders take the digits from the right; the leftmost one
    // also takes every digit left over. `total` digits are written.
    const int intEnd = point >= 0 ? point : last;
    {
        int j = intPlaces;
        // zeroPad counts the '0' placeholders to the left of the value's digits. "000" with 7 pads
        // two, so total is 3 and the output is "007".
        for (int i = first; i < intEnd; ++i) {
            Tk k = tokens[size_t(i)].kind;
            if (!IsDigitToken(k))
                continue;
            --j;  // position from the right
            if (j >= dg.intLen && k == Tk::Digit0)
                ++zeroPad;
        }
    }
    const int total = dg.intLen + zeroPad;
    int remaining = total;
    char16_t buf[1024];
    int len = 0;
    auto flush = [&] {
        out.append(reinterpret_cast<const QChar*>(buf), len);
        len = 0;
    };
    auto put = [&](char16_t c) {
        if (len == int(sizeof buf / sizeof buf[0]))
            flush();
        buf[len++] = c;
    };
    auto putDigit = [&](char16_t d) {
        // A separator goes before a digit when the count of digits still to come is a multiple of
        // three and the digit is not the first. So 1234567 gives "1,234,567"; spaces from '?' are
        // not counted.
        if (grouping && remaining < total && remaining % 3 == 0)
            put(thou);
        put(d);
        --remaining;
    };
    // Pending characters are flushed first so the literal keeps its place.
    auto putText = [&](const QString& t) {
        flush();
        out += t;
    };
    int place = 0;  // integer placeholders seen
    int fi = 0;
    int lastSig = dg.fracLen - 1;  // decimals past the limit count as zeros
    while (lastSig >= 0 && dg.frac[lastSig] == '0')
        --lastSig;
    for (int i = first; i < last; ++i) {
        const Token& t = tokens[size_t(i)];
        if (i < intEnd) {
            if (IsDigitToken(t.kind)) {
                int j = intPlaces - 1 - place;
                // The leftmost placeholder also writes the digits that no placeholder covers:
                // 12345 with "00" writes "123", then "4" and "5".
                if (place == 0)
                    for (int d = 0; d < dg.intLen - intPlaces; ++d)
                        putDigit(char16_t(dg.intDigits[d]));
                // A '#' with no digit left writes nothing, so "#.00" with 0.5 gives ".50".
                if (j < dg.intLen)
                    putDigit(char16_t(dg.intDigits[dg.intLen - 1 - j]));
                else if (t.kind == Tk::Digit0)
                    putDigit(u'0');
                else if (t.kind == Tk::DigitQ)
                    put(u' ');
                ++place;
            } else if (t.kind == Tk::Literal) {
                putText(t.text);
            } else if (t.kind == Tk::Percent) {
                put(u'%');
            } else if (t.kind == Tk::General) {
                flush();
                AppendGeneral(x, out);
            }
            continue;
        }
        if (i == point) {
            // Without integer placeholders, the integer digits come before the point without
            // grouping: ".00" with 12.5 gives "12.50".
            if (intPlaces == 0)
                for (int d = 0; d < dg.intLen; ++d)
                    put(char16_t(dg.intDigits[d]));
            put(dec);
        } else if (IsDigitToken(t.kind)) {
            if (fi <= lastSig)
                put(char16_t(dg.frac[fi]));
            else if (t.kind == Tk::Digit0)
                put(u'0');
            else if (t.kind == Tk::DigitQ)
                put(u' ');
            ++fi;
        } else if (t.kind == Tk::Literal) {
            putText(t.text);
        } else if (t.kind == Tk::Percent) {
            put(u'%');
        } else if (t.kind == Tk::Point) {
            put(dec);
        }
    }
    flush();
}

void NumberFormat::Section::RenderScientific(double x, QString& out) const
{
    int intPlaces = 0, fracPlaces = 0, expPlaces = 0;
    bool hash = false, seenPoint = false;
    // Counts the integer and fraction placeholders before the exponent token, and notes whether
    // the integer part has a '#'.
    for (int i = 0; i < expIndex; ++i) {
        Tk k = tokens[size_t(i)].kind;
        if (k == Tk::Point)
            seenPoint = true;
        else if (IsDigitToken(k)) {
            if (seenPoint)
                ++fracPlaces;
            else {
                ++intPlaces;
                if (k == Tk::DigitHash)
                    hash = true;
            }
        }
    }
    // The digit placeholders after the exponent set its minimum width.
    for (size_t i = size_t(expIndex) + 1; i < tokens.size(); ++i)
        if (IsDigitToken(tokens[i].kind))
            ++expPlaces;
    intPlaces = std::max(intPlaces, 1);
    int e = 0;
    if (x > 0) {
        e = Exponent10(x);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int shift;
            // With '#' and several integer places, the exponent is a multiple of their count:
            // "##0.0E+0" with 12345 (e 4) gets shift 3, giving "12.3E+3". Otherwise the mantissa
            // fills every integer place: "0.00E+00" gets shift 4, giving "1.23E+04".
            if (hash && intPlaces > 1)
                shift = int(std::floor(double(e) / intPlaces)) * intPlaces;
            else
                shift = e - (intPlaces - 1);
            Digits dg;
            DecimalDigits(x, shift, fracPlaces, dg);
            // If rounding adds a digit, as 9.996 with "0.00E+00" rounding to 10.00, the loop
            // retries with the next exponent. The second attempt always ends the loop.
            if (dg.intLen > intPlaces && attempt == 0) {
                ++e;  // rounding carried into a new digit
                continue;
            }
            e = shift;
            break;
        }
    }
    // Mantissa x * 10^-e rendered by the placeholders before the exponent.
    double m = x;
    QString mant;
    {
        // Render through RenderPlain on a scaled copy of the digits: scale
        // via the decimal string to avoid binary error.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
        std::string s(buf, r.ptr);
        size_t ep = s.find('e');
        int ex = 0;
        std::from_chars(s.data() + ep + 1 + (s[ep + 1] == '+' ? 1 : 0), s.data() + s.size(), ex);
        // For example, 12345 with e 3 turns "1.23450000000000e+04" into "1.23450000000000e1",
        // which reads as 12.345.
        s = s.substr(0, ep) + "e" + std::to_string(ex - e);
        std::from_chars(s.data(), s.data() + s.size(), m);
    }
    // Zero keeps e at 0 and renders a zero mantissa.
    RenderPlain(x > 0 ? m : 0, 0, expIndex, out);
    const Token& et = tokens[size_t(expIndex)];
    out += u'E';
    // A negative exponent always gets '-'; a positive one gets '+' only when the exponent token
    // has n set.
    if (e < 0)
        out += u'-';
    else if (et.n)
        out += u'+';
    AppendPadded(out, e < 0 ? -e : e, expPlaces);
    // After the exponent digits, only literals are written.
    for (size_t i = size_t(expIndex) + 1; i < tokens.size(); ++i)
        if (tokens[i].kind == Tk::Literal)
            out += tokens[i].text;
}

void NumberFormat::Section::RenderFraction(double x, QString& out) const
{
    // Values of 10^15 and above, and NaN, are shown as General.
    if (!(x < 1e15)) {
        AppendGeneral(x, out);  // no fraction left to show
        return;
    }
    const int n = int(tokens.size());
    // Denominator: placeholders or a fixed number after the slash.
    int denPlaces = 0;
    int64_t fixedDen = 0;
    int j = slashIndex + 1;
    QString fixedText;
    // After the slash, digit placeholders count as denominator places. A literal starting with
    // digits, followed by any '0' placeholders, forms a fixed denominator instead: tokens "1",
    // '0', '0' give 100. j stops at the first other token and marks where the suffix starts.
    while (j < n) {
        const Token& t = tokens[size_t(j)];
        if (IsDigitToken(t.kind) && fixedText.isEmpty()) {
            ++denPlaces;
        } else if (t.kind == Tk::Literal && denPlaces == 0 && !t.text.isEmpty() && t.text[0].isDigit()) {
            int k = 0;
            while (k < t.text.size() && t.text[k].isDigit())
                ++k;
            fixedText += t.text.left(k);
            // A literal with non-digits after its digits ends the denominator there.
            if (k < t.text.size())
                break;
        } else if (t.kind == Tk::Digit0 && !fixedText.isEmpty()) {
            fixedText += u'0';
        } else {
            break;
        }
        ++j;
    }
    if (!fixedText.isEmpty())
        fixedDen = std::max<int64_t>(1, fixedText.left(9).toLongLong());
    // Numerator placeholders just before the slash; integer ones before them.
    int numStart = slashIndex;
    // The numerator placeholders are those directly before the slash. Any placeholder before them
    // makes a mixed fraction whose whole part is floor(x).
    while (numStart > 0 && IsDigitToken(tokens[size_t(numStart - 1)].kind))
        --numStart;
    int numPlaces = slashIndex - numStart;
    bool hasInt = false;
    for (int i = 0; i < numStart; ++i)
        if (IsDigitToken(tokens[size_t(i)].kind))
            hasInt = true;
    double whole = hasInt ? std::floor(x) : 0;
    double frac = x - whole;
    int64_t num = 0, den = 1;
    if (fixedDen > 0) {
        den = fixedDen;
        // With a fixed denominator, the numerator is rounded: 0.3 over 16 gives 4.8, so the result
        // is 5/16.
        num = int64_t(std::llround(frac * double(den)));
    } else {
        // Otherwise every denominator up to 10^places - 1 (at most 9999) is tried. A later one
        // must be better by more than 1e-12, so the smallest denominator wins ties: 0.5 with "?/?"
        // gives 1/2, not 2/4.
        int64_t maxDen = 1;
        for (int i = 0; i < std::min(denPlaces, 4); ++i)
            maxDen *= 10;
        maxDen = std::max<int64_t>(1, maxDen - 1);
        double best = 2;
        for (int64_t d = 1; d <= maxDen; ++d) {
            int64_t nn = int64_t(std::llround(frac * double(d)));
            double err = std::fabs(frac - double(nn) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = nn;
                den = d;
            }
        }
    }
    // A numerator rounded up to the denominator carries into the whole part: 2.999 with "# ?/?"
    // finds 1/1 and shows "3".
    if (hasInt && num >= den) {
        whole += 1;
        num = 0;
    }
    // Literals before the integer part.
    for (int i = 0; i < n; ++i) {
        const Token& t = tokens[size_t(i)];
        if (IsDigitToken(t.kind))
            break;
        if (t.kind == Tk::Literal)
            out += t.text;
    }
    if (hasInt) {
        // The whole part is shown when it is nonzero or when no fraction remains. So 0.5 with "#
        // ?/?" shows "1/2" alone, and a zero numerator skips the fraction.
        if (whole != 0 || num == 0)
            AppendPadded(out, int64_t(whole), 1);
        if (num != 0) {
            if (whole != 0)
                out += u' ';
        } else {
            goto suffix;
        }
    } else if (num == 0 && x == 0) {
        out += u'0';
        goto suffix;
    }
    {
        QString ns = QString::number(hasInt ? num : num + int64_t(whole) * den);
        // The numerator is right-aligned with spaces to its places; the denominator is
        // left-aligned.
        while (ns.size() < numPlaces)
            ns.prepend(u' ');
        out += ns;
        out += u'/';
        QString ds = QString::number(den);
        while (ds.size() < denPlaces)
            ds += u' ';
        out += ds;
    }
suffix:
    for (int i = j; i < n; ++i)
        if (tokens[size_t(i)].kind == Tk::Literal)
            out += tokens[size_t(i)].text;
}

void NumberFormat::Section::RenderNumber(double x, QString& out) const
{
    if (!hasDigits) {
        // Only literals (and perhaps "General").
        for (const Token& t : tokens) {
            if (t.kind == Tk::Literal)
                out += t.text;
            else if (t.kind == Tk::General)
                AppendGeneral(x, out);
            else if (t.kind == Tk::Percent)
                out += u'%';
        }
        return;
    }
    const double unscaled = x;
    // Each '%' multiplies by 100, and each scaling comma divides by 1000.
    for (int i = 0; i < percent; ++i)
        x *= 100;
    for (int i = 0; i < scale; ++i)
        x /= 1000;
    // If the percent factors overflow, the unscaled value is shown as General.
    if (!std::isfinite(x)) {
        AppendGeneral(unscaled, out);
        return;
    }
    // An exponent takes precedence over a slash; with neither, plain digits are used.
    if (expIndex >= 0)
        RenderScientific(x, out);
    else if (slashIndex >= 0)
        RenderFraction(x, out);
    else
        RenderPlain(x, 0, int(tokens.size()), out);
}

void NumberFormat::Section::RenderDate(double v, bool date1904, QString& out) const
{
    int64_t unitsPerSecond = 1;
    for (int i = 0; i < subSecDigits; ++i)
        unitsPerSecond *= 10;
    const int64_t unitsPerDay = 86400 * unitsPerSecond;
    // The value is rounded once to units of 10^subSecDigits per second, so rounding carries
    // upward. For example, 0.99999999 with no sub-second code is 86399.999 seconds, which rounds
    // to 86400: day 1 at 0:00:00.
    int64_t units = int64_t(std::llround(v * double(unitsPerDay)));
    int64_t days = units / unitsPerDay;
    int64_t rem = units % unitsPerDay;
    int64_t secOfDay = rem / unitsPerSecond;
    int64_t sub = rem % unitsPerSecond;
    int hour = int(secOfDay / 3600), minute = int(secOfDay / 60 % 60), second = int(secOfDay % 60);

    int year = 0, month = 0, day = 0, dow = 0;
    // In the 1904 system, the day is shifted by 1462 before DecodeDate, and serial 0 falls on
    // weekday 5.
    if (date1904) {
        rtl::DecodeDate(TDate(days + 1462), year, month, day);
        dow = int((days + 5) % 7);
    } else {
        // In the 1900 system, serial 0 is shown as day 0 of January 1900, and serial 60 as 29
        // February 1900, a day the Gregorian calendar lacks. Serials below 60 are shifted up by
        // one so the later ones line up, and serial 1 gets weekday 0, Sunday.
        if (days == 0) {
            year = 1900, month = 1, day = 0;
        } else if (days == 60) {
            year = 1900, month = 2, day = 29;
        } else {
            rtl::DecodeDate(TDate(days < 60 ? days + 1 : days), year, month, day);
        }
        dow = int((days + 6) % 7);
    }
    // Elapsed codes count from serial 0 and ignore sub-seconds, so 1.5 days gives [h] 36.
    const int64_t totalSeconds = days * 86400 + secOfDay;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Tk::Literal: out += t.text; break;
        case Tk::Year2: AppendPadded(out, year % 100, 2); break;
        case Tk::Year4: AppendPadded(out, year, 4); break;
        case Tk::Month: AppendPadded(out, month, 1); break;
        case Tk::Month2: AppendPadded(out, month, 2); break;
        case Tk::MonthShort: out += MonthName(month, false); break;
        case Tk::MonthLong: out += MonthName(month, true); break;
        // The first letter of the long month name.
        case Tk::MonthLetter: out += MonthName(month, true).left(1); break;
        case Tk::Day: AppendPadded(out, day, 1); break;
        case Tk::Day2: AppendPadded(out, day, 2); break;
        case Tk::DayShort: out += DayName(dow, false); break;
        case Tk::DayLong: out += DayName(dow, true); break;
        case Tk::Hour:
        case Tk::Hour2: {
            int h = hour;
            // With AM/PM, hours run from 1 to 12: hour 0 gives 12 and hour 13 gives 1.
            if (hasAmPm) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            AppendPadded(out, h, t.kind == Tk::Hour2 ? 2 : 1);
            break;
        }
        case Tk::Minute: AppendPadded(out, minute, 1); break;
        case Tk::Minute2: AppendPadded(out, minute, 2); break;
        case Tk::Second: AppendPadded(out, second, 1); break;
        case Tk::Second2: AppendPadded(out, second, 2); break;
        case Tk::SubSec: {
            out += rtl::Settings().DecimalSeparator;
            int64_t s = sub;
            // Sub-second units are cut, not rounded, to the token's digits: with three digits
            // kept, 456 shown to one digit is 4.
            for (int i = t.n; i < subSecDigits; ++i)
                s /= 10;
            AppendPadded(out, s, t.n);
            break;
        }
        case Tk::AmPm: {
            // The text before '|' is used before noon, and the rest from noon on.
            int bar = int(t.text.indexOf(u'|'));
            out += hour < 12 ? t.text.left(bar) : t.text.mid(bar + 1);
            break;
        }
        case Tk::ElapsedH: AppendPadded(out, totalSeconds / 3600, t.n); break;
        case Tk::ElapsedM: AppendPadded(out, totalSeconds / 60, t.n); break;
        case Tk::ElapsedS: AppendPadded(out, totalSeconds, t.n); break;
        default: break;
        }
    }
}

}  // namespace workbook
