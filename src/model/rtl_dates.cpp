// Run-time helpers, dates: see rtl.h.
#include "model/rtl.h"
#include "model/rtl_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rtl {

using namespace detail;

namespace {
// A TDate of 0 is 1899-12-30. DaysBeforeYear(1900) is 693595, so 1900-01-01 is day 693596 and
// encodes as 2.
constexpr int kDateDelta = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30

int DaysBeforeYear(int y)  // days from 0001-01-01 to y-01-01
{
    const int i = y - 1;
    // Counts the leap days of the whole years before y. For example, DaysBeforeYear(2) is 365.
    return i * 365 + i / 4 - i / 100 + i / 400;
}

// Row 0 is for common years, row 1 for leap years.
const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Whole days (as in a time stamp: 1 = 0001-01-01) and milliseconds of the day.
void SplitStamp(TDate date, qint64& days, qint64& ms)
{
    // NaN and infinity decode as 1899-12-30 at midnight.
    if (!std::isfinite(date)) {
        days = kDateDelta;
        ms = 0;
        return;
    }
    // The clamp keeps the product in milliseconds inside qint64.
    double clamped = std::clamp(date, -700000.0, 3000000.0);
    const qint64 total = std::llround(clamped * double(kMsPerDay));
    // Rounding to whole milliseconds first lets a value just under a day boundary land on the next
    // day. Division truncates toward zero and the remainder is taken as an absolute value: -1.25
    // gives total -108000000, so days is kDateDelta - 1 and ms is 21600000 (06:00).
    days = kDateDelta + total / kMsPerDay;
    ms = std::llabs(total) % kMsPerDay;
}

void DaysToYmd(qint64 days, int& year, int& month, int& day)
{
    // Stamps before 0001-01-01 decode as year, month and day all 0. IncMonth checks for this.
    if (days <= 0) {
        year = month = day = 0;
        return;
    }
    qint64 t = days - 1;
    int y = 1;
    const qint64 d400 = 146097, d100 = 36524, d4 = 1461;
    y += int(t / d400) * 400;
    t %= d400;
    qint64 i = t / d100;
    qint64 dd = t % d100;
    // A quotient of 4 happens only on the last day of a 400-year cycle, which belongs to the
    // fourth century. Day 146097 is traced this way: i becomes 3 and dd 36524, and the year step
    // below also hits 4, ending at 0400-12-31.
    if (i == 4) {
        --i;
        dd += d100;
    }
    y += int(i) * 100;
    y += int(dd / d4) * 4;
    dd %= d4;
    i = dd / 365;
    dd %= 365;
    // In the same way, the last day of a 4-year cycle stays in its leap year as day 365.
    if (i == 4) {
        --i;
        dd += 365;
    }
    y += int(i);
    const int leap = IsLeapYear(y) ? 1 : 0;
    int m = 0;
    while (dd >= kMonthDays[leap][m]) {
        dd -= kMonthDays[leap][m];
        ++m;
    }
    year = y;
    month = m + 1;
    day = int(dd) + 1;
}
}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month)
{
    // Answers 0 for a month outside 1..12, which makes IsValidDate fail.
    if (month < 1 || month > 12) return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDate& date)
{
    if (!IsValidDate(year, month, day)) return false;
    int n = DaysBeforeYear(year);
    const int leap = IsLeapYear(year) ? 1 : 0;
    // Adds the days of the months before `month`. For 1900-01-01, n is 693596 and the date is 2.
    for (int m = 1; m < month; ++m) n += kMonthDays[leap][m - 1];
    n += day;
    date = double(n - kDateDelta);
    return true;
}

TDate EncodeDate(int year, int month, int day)
{
    TDate d = 0;
    // Invalid input gives 0, which cannot be told apart from a real 1899-12-30.
    return TryEncodeDate(year, month, day, d) ? d : 0;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // Fraction of a day; for example, 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    time = double(((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec) / double(kMsPerDay);
    return true;
}

void DecodeDate(TDate date, int& year, int& month, int& day)
{
    qint64 days = 0, ms = 0;
    SplitStamp(date, days, ms);
    DaysToYmd(days, year, month, day);
}

void DecodeTime(TDate date, int& hour, int& minute, int& second, int& msec)
{
    qint64 days = 0, ms = 0;
    SplitStamp(date, days, ms);
    // ms lies in 0..86399999, so hour lies in 0..23.
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int YearOf(TDate date)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    return y;
}

int MonthOf(TDate date)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    return m;
}

int DayOf(TDate date)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    return d;
}

int DayOfWeek(TDate date)
{
    qint64 days = 0, ms = 0;
    SplitStamp(date, days, ms);
    // Day 693594 (1899-12-30) leaves 6 and answers 7. The remainder is made non-negative for days
    // before 0001-01-01.
    qint64 r = days % 7;
    if (r < 0) r += 7;
    return int(r) + 1;
}

TDate DateOf(TDate date)
{
    qint64 days = 0, ms = 0;
    SplitStamp(date, days, ms);
    // Drops the time. Since days truncate toward zero, -1.25 gives -1.
    return double(days - kDateDelta);
}

TDate IncMonth(TDate date, int months)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    if (y == 0) return date;
    // Works in whole months from year 0: 2024-01 plus 1 month is total 24289, which is 2024-02.
    qint64 total = qint64(y) * 12 + (m - 1) + months;
    int ny = int(total / 12);
    int nm = int(total % 12) + 1;
    // A result outside years 1..9999 returns the date unchanged.
    if (ny < 1 || ny > 9999) return date;
    // The day is clamped to the new month, so 2024-01-31 plus one month is 2024-02-29.
    const int nd = std::min(d, DaysInMonth(ny, nm));
    TDate base = EncodeDate(ny, nm, nd);
    const double frac = date - std::trunc(date);
    // Puts the time fraction back on the same side of zero as the new date.
    return base >= 0 ? base + std::fabs(frac) : base - std::fabs(frac);
}

namespace {

QString Pad(int v, int width)
{
    QString s = QString::number(v);
    while (s.size() < width) s.prepend(u'0');
    return s;
}

inline QChar UpperAscii(QChar c) { return QChar(AsciiUpper(c.unicode())); }

// `what` must be upper-case ASCII; the pattern is upper-cased one character at a time.
bool StartsWithNoCase(const QString& p, qsizetype i, const char* what)
{
    const qsizetype n = qsizetype(std::strlen(what));
    if (i + n > p.size()) return false;
    for (qsizetype k = 0; k < n; ++k)
        if (UpperAscii(p[i + k]).unicode() != char16_t(what[k])) return false;
    return true;
}

void AppendDateTime(QString& out, const QString& p, TDate date, const FormatSettings& fs, int depth)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(date, year, month, day);
    DecodeTime(date, hour, minute, second, msec);
    // 12-hour clock when the pattern holds an am/pm marker. Each marker
    // starts with an "a": a pattern without one (most date patterns) holds
    // none of them.
    const bool maybeTwelve = std::any_of(p.cbegin(), p.cend(), [](QChar c) { return c == u'a' || c == u'A'; });
    const bool twelve = maybeTwelve && (p.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                                        p.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                                        p.contains(QLatin1String("ampm"), Qt::CaseInsensitive));
    QChar lastToken;
    const qsizetype n = p.size();
    qsizetype i = 0;
    // Consumes the run of one letter in either case and answers its length.
    auto count = [&](QChar up) {
        qsizetype j = i;
        while (j < n && UpperAscii(p[j]) == up) ++j;
        const int c = int(j - i);
        i = j;
        return c;
    };
    while (i < n) {
        const QChar c = p[i];
        QChar tok = UpperAscii(c);
        if (tok >= u'A' && tok <= u'Z') {
            // An M right after an H, counting letters only, means minutes: in "hh:mm" the mm
            // becomes N.
            if (tok == u'M' && lastToken == u'H') tok = u'N';
            lastToken = tok;
        }
        switch (tok.unicode()) {
        case u'Y': {
            const int k = count(UpperAscii(c));
            // One or two Y give the last two digits; three or more give four digits.
            out += k <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        }
        case u'M':
        case u'N': {
            const QChar up = UpperAscii(c);
            const int k = count(up);
            if (tok == u'N') {
                out += Pad(minute, k >= 2 ? 2 : 1);
            } else if (k <= 2) {
                out += Pad(month, k);
            } else if (k == 3) {
                // QStringList::value answers an empty string when a name list is too short.
                out += month >= 1 ? fs.ShortMonthNames.value(month - 1) : QString();
            } else {
                out += month >= 1 ? fs.LongMonthNames.value(month - 1) : QString();
            }
            break;
        }
        case u'D': {
            const int k = count(u'D');
            if (k <= 2) out += Pad(day, k);
            else if (k == 3) out += fs.ShortDayNames.value(DayOfWeek(date) - 1);
            else if (k == 4) out += fs.LongDayNames.value(DayOfWeek(date) - 1);
            else if (depth < 2) AppendDateTime(out, fs.ShortDateFormat, date, fs, depth + 1);
            break;
        }
        case u'H': {
            const int k = count(u'H');
            int h = hour;
            if (twelve) {
                // On the 12-hour clock, 0 shows as 12 and 13 as 1.
                h = hour % 12;
                if (h == 0) h = 12;
            }
            out += Pad(h, k >= 2 ? 2 : 1);
            break;
        }
        case u'S': {
            const int k = count(u'S');
            out += Pad(second, k >= 2 ? 2 : 1);
            break;
        }
        case u'Z': {
            const int k = count(u'Z');
            // One Z gives the milliseconds unpadded; three or more give three digits.
            out += Pad(msec, k >= 3 ? 3 : 1);
            break;
        }
        case u'T': {
            const int k = count(u'T');
            // A single T gives h:nn; two or more add :ss.
            out += Pad(hour, 1) + u':' + Pad(minute, 2);
            if (k >= 2) out += u':' + Pad(second, 2);
            break;
        }
        case u'C': {
            // A C inserts the short date, followed by the time only when it is not midnight.
            ++i;
            if (depth < 2) AppendDateTime(out, fs.ShortDateFormat, date, fs, depth + 1);
            if (hour || minute || second || msec) out += u' ' + Pad(hour, 1) + u':' + Pad(minute, 2) + u':' + Pad(second, 2);
            break;
        }
        case u'A': {
            if (StartsWithNoCase(p, i, "AM/PM")) {
                // Copies the pattern's own letters, so "am/pm" writes "am" or "pm" in the case the
                // pattern uses.
                out += p.mid(hour >= 12 ? i + 3 : i, 2);
                i += 5;
            } else if (StartsWithNoCase(p, i, "A/P")) {
                out += p[hour >= 12 ? i + 2 : i];
                i += 3;
            } else if (StartsWithNoCase(p, i, "AMPM")) {
                // AMPM always writes upper-case AM or PM.
                out += hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                // A lone A that starts no marker is copied as it stands.
                out += c;
                ++i;
            }
            break;
        }
        case u'/':
            // A '/' becomes the date separator, or nothing when that separator is null.
            if (!fs.DateSeparator.isNull()) out += fs.DateSeparator;
            ++i;
            break;
        case u':':
            out += u':';
            ++i;
            break;
        case u'"':
        case u'\'': {
            qsizetype j = i + 1;
            while (j < n && p[j] != c) ++j;
            out += p.mid(i + 1, j - i - 1);
            i = j < n ? j + 1 : n;
            break;
        }
        default:
            // Every other character, including letters with no meaning here, is copied.
            out += c;
            ++i;
            break;
        }
    }
}

}  // namespace

QString FormatDateTime(const QString& pattern, TDate date) { return FormatDateTime(pattern, date, Settings()); }

QString FormatDateTime(const QString& pattern, TDate date, const FormatSettings& fs)
{
    QString out;
    // An empty pattern formats like "c".
    AppendDateTime(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, date, fs, 0);
    return out;
}

QString DateToStr(TDate date) { return FormatDateTime(Settings().ShortDateFormat, date); }

}  // namespace rtl
