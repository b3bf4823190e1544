// Run-time helpers: see rtl.h.
#include "model/rtl.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rtl {

// ================================================================ text

namespace {

// Codes 0 to 32 count as blank: the control characters and the space, NUL included.
inline bool IsLowCode(QChar c) { return c.unicode() <= 32; }

// Only ASCII letters are folded; every other code unit, accented letters included, passes through
// unchanged.
inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

}  // namespace

// Gives s itself when neither end is blank, and an empty string when s holds only blanks.
QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsLowCode(s[b])) ++b;
    while (e > b && IsLowCode(s[e - 1])) --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && IsLowCode(s[b])) ++b;
    return b == 0 ? s : s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && IsLowCode(s[e - 1])) --e;
    return e == s.size() ? s : s.left(e);
}

// One-based search: gives the position of the first match at or after offset, or 0 when there is
// none or either text is empty. An offset below 1 counts as 1, so sub "b", s "abcb" and offset 3
// search from index 2 and give 4.
static int PosImpl(const QString& sub, const QString& s, int offset, Qt::CaseSensitivity cs)
{
    if (sub.isEmpty() || s.isEmpty()) return 0;
    if (offset < 1) offset = 1;
    if (offset > s.size()) return 0;
    const qsizetype i = s.indexOf(sub, offset - 1, cs);
    return i < 0 ? 0 : int(i + 1);
}

int Pos(const QString& sub, const QString& s, int offset) { return PosImpl(sub, s, offset, Qt::CaseSensitive); }
int PosText(const QString& sub, const QString& s, int offset) { return PosImpl(sub, s, offset, Qt::CaseInsensitive); }

// One-based substring clamped to the text: an index below 1 counts as 1 and a count past the end
// stops there. So Copy("abc", 2, 10) gives "bc" and Copy("abc", 0, 2) gives "ab".
QString Copy(const QString& s, int index, int count)
{
    const qsizetype len = s.size();
    if (index < 1) index = 1;
    if (count <= 0 || index > len) return QString();
    const qsizetype start = index - 1;
    const qsizetype n = std::min<qsizetype>(count, len - start);
    return s.mid(start, n);
}

QString CopyFrom(const QString& s, int index)
{
    if (index < 1) index = 1;
    if (index > s.size()) return QString();
    return s.mid(index - 1);
}

// An index out of range, 0 included, gives the null character rather than failing.
QChar CharAt(const QString& s, int index)
{
    if (index < 1 || index > s.size()) return QChar();
    return s[index - 1];
}

QString UpperCase(const QString& s)
{
    // Writing through data() detaches r, so s stays as it was; only the letters a to z change.
    QString r = s;
    char16_t* p = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < r.size(); ++i) p[i] = AsciiUpper(p[i]);
    return r;
}

QString LowerCase(const QString& s)
{
    QString r = s;
    char16_t* p = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < r.size(); ++i) p[i] = AsciiLower(p[i]);
    return r;
}

// Unlike UpperCase and LowerCase, these map every letter Qt knows, not only ASCII.
QString AnsiUpperCase(const QString& s) { return s.toUpper(); }
QString AnsiLowerCase(const QString& s) { return s.toLower(); }

// Compares code units after folding ASCII letters only. The first difference decides; otherwise
// the shorter text is less. CompareText("abc", "ABD") gives 'C' - 'D' = -1, and "ab" against "abc"
// gives -1.
int CompareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = AsciiUpper(a[i].unicode());
        const int cb = AsciiUpper(b[i].unicode());
        if (ca != cb) return ca - cb;
    }
    return int(a.size() - b.size());
}

// The length test rejects most unequal pairs before the loop runs.
bool SameText(const QString& a, const QString& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }
bool AnsiSameText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }
bool StartsText(const QString& prefix, const QString& s) { return s.startsWith(prefix, Qt::CaseInsensitive); }
bool EndsText(const QString& suffix, const QString& s) { return s.endsWith(suffix, Qt::CaseInsensitive); }
bool ContainsText(const QString& s, const QString& sub) { return s.contains(sub, Qt::CaseInsensitive); }

// Matches never overlap, and the search resumes in s after each one, so a newPattern that holds
// oldPattern is not replaced again. "aaa" with "aa" replaced by "b" under rfReplaceAll gives "ba".
// With no match, s itself comes back.
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, unsigned flags)
{
    if (oldPattern.isEmpty() || s.isEmpty()) return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype from = 0;
    qsizetype i = s.indexOf(oldPattern, 0, cs);
    if (i < 0) return s;
    QString r;
    r.reserve(s.size());
    while (i >= 0) {
        r.append(QStringView(s).mid(from, i - from));
        r.append(newPattern);
        from = i + oldPattern.size();
        if (!(flags & rfReplaceAll)) break;
        i = s.indexOf(oldPattern, from, cs);
    }
    r.append(QStringView(s).mid(from));
    return r;
}

// Optional sign, then one or more decimal digits, within [minV, maxV].
static bool ParseWhole(const QString& s, qint64 minV, qint64 maxV, qint64& out)
{
    const qsizetype n = s.size();
    if (n == 0) return false;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == u'+' || s[0] == u'-') {
        neg = s[0] == u'-';
        i = 1;
    }
    // A lone "+" or "-" has no digits and fails.
    if (i >= n) return false;
    // Magnitude limit: maxV for positive, -minV for negative (as unsigned).
    const quint64 limit = neg ? quint64(-(minV + 1)) + 1 : quint64(maxV);
    quint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        // Any other character, blanks and thousand separators included, makes the whole text fail.
        if (c < u'0' || c > u'9') return false;
        const unsigned d = unsigned(c - u'0');
        // Rejects before acc * 10 + d can pass the limit. For "2147483648" as int, acc 214748364
        // is above (2147483647 - 8) / 10 = 214748363, so it fails, while "-2147483648" passes.
        if (acc > (limit - d) / 10) return false;
        acc = acc * 10 + d;
    }
    out = neg ? qint64(0 - acc) : qint64(acc);
    return true;
}

// On failure, value is left unchanged.
bool TryStrToInt(const QString& s, int& value)
{
    qint64 v = 0;
    if (!ParseWhole(s, INT32_MIN, INT32_MAX, v)) return false;
    value = int(v);
    return true;
}

int StrToIntDef(const QString& s, int def)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(const QString& s, qint64& value)
{
    qint64 v = 0;
    if (!ParseWhole(s, INT64_MIN, INT64_MAX, v)) return false;
    value = v;
    return true;
}

QString IntToStr(qint64 v) { return QString::number(v); }

bool TryStrToFloat(const QString& s, double& value) { return TryStrToFloat(s, value, Settings()); }

bool TryStrToFloat(const QString& s, double& value, const FormatSettings& fs)
{
    // Only spaces at either end are dropped, not tabs or other blanks.
    const qsizetype n = s.size();
    qsizetype i = 0, e = n;
    while (i < e && s[i] == u' ') ++i;
    while (e > i && s[e - 1] == u' ') --e;
    std::string text;
    text.reserve(size_t(e - i));
    // The sign is taken apart because std::from_chars accepts a leading "-" but not a "+".
    if (i < e && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-') text.push_back('-');
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < e; ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            text.push_back(char(c.unicode()));
            ++digits;
        } else if (c == fs.DecimalSeparator && !point) {
            text.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    // At least one mantissa digit is needed, so "." and "e5" fail while "5." and ".5" pass.
    if (digits == 0) return false;
    if (i < e && (s[i] == u'E' || s[i] == u'e')) {
        text.push_back('e');
        ++i;
        if (i < e && (s[i] == u'+' || s[i] == u'-')) text.push_back(char(s[i++].unicode()));
        int expDigits = 0;
        for (; i < e && s[i] >= u'0' && s[i] <= u'9'; ++i) {
            text.push_back(char(s[i].unicode()));
            ++expDigits;
        }
        // An exponent marker with no digits, as in "1e" or "1e+", fails.
        if (expDigits == 0) return false;
    }
    // Anything left over, such as a thousand separator or a unit, fails the whole text.
    if (i != e) return false;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // For example, "1e999" fails while "1e-999" reads as 0.
    if (res.ec == std::errc::result_out_of_range) {
        // an overflow is not a number; an underflow reads as 0
        bool nonzero = false;
        for (char c : text) {
            if (c == 'e') break;
            if (c >= '1' && c <= '9') nonzero = true;
        }
        const auto epos = text.find('e');
        const bool negExp = epos != std::string::npos && epos + 1 < text.size() && text[epos + 1] == '-';
        if (nonzero && !negExp) return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return false;
    }
    if (v == 0) v = 0.0;  // no negative zero
    value = v;
    return true;
}

// ------------------------------------------------ decimal digits of doubles

namespace {

// A finite non-negative value as decimal digits: value = 0.D1D2D3... x 10^point.
// `digits` holds no leading zeros; empty means zero.
// Up to 17 significant digits; kept in place to spare allocations on the
// paths that format every amount of a journal.
class DigitBuf {
public:
    bool empty() const { return n_ == 0; }
    size_t size() const { return size_t(n_); }
    char back() const { return buf_[n_ - 1]; }
    void pop_back() { buf_[--n_] = 0; }
    // Digits past kCap are dropped. ToDecimal writes at most 17, which leaves room for the carry
    // that prepend_one adds.
    void push_back(char c)
    {
        if (n_ < kCap) {
            buf_[n_++] = c;
            buf_[n_] = 0;
        }
    }
    void clear() { resize(0); }
    // Only shrinks: a size above the current one leaves the digits as they are. The terminating
    // zero keeps c_str valid after each change.
    void resize(size_t n)
    {
        if (int(n) < n_) n_ = int(n);
        buf_[n_] = 0;
    }
    void prepend_one()  // after a carry out of the first digit
    {
        // At full capacity, the last digit is given up to make room.
        if (n_ == kCap) --n_;
        std::memmove(buf_ + 1, buf_, size_t(n_));
        buf_[0] = '1';
        buf_[++n_] = 0;
    }
    char& operator[](size_t i) { return buf_[i]; }
    char operator[](size_t i) const { return buf_[i]; }
    const char* c_str() const { return buf_; }

private:
    static constexpr int kCap = 30;
    char buf_[kCap + 1] = {};
    int n_ = 0;
};

struct Decimal {
    DigitBuf digits;
    // Counts the digits before the decimal point and can be zero or negative: 0.00123 is digits
    // "123" with point -2.
    int point = 0;
};

// Keeps the first `k` digits (k < size), rounding half away from zero on
// the next one, and drops trailing zeros.
void KeepDigits(Decimal& d, size_t k)
{
    // For digits "12996" and k 3, the dropped '9' rounds up: "129" becomes "130" and then "13",
    // with point unchanged. For "996" and k 2, the carry runs out of every digit, giving "1" with
    // point one higher.
    const bool up = d.digits[k] >= '5';
    d.digits.resize(k);
    if (up) {
        long long i = (long long)k - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.prepend_one();
            d.point++;
        } else {
            d.digits[size_t(i)]++;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Shortest round-trip digits, capped at 15 significant digits (half away
// from zero), the precision the run-time library keeps for a double.
Decimal ToDecimal(double v)
{
    // For 1234.5, std::to_chars writes "1.2345e+03": the digits "12345" and the exponent 3 give
    // point 4, that is 0.12345 x 10^4.
    Decimal d;
    v = std::fabs(v);
    // The sign is dropped here and written by the callers. Zero and non-finite values give empty
    // digits.
    if (v == 0 || !std::isfinite(v)) return d;
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // One byte is kept back for the terminating zero.
    auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *res.ptr = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    d.point = exp + 1;
    // strip leading zeros (none expected) and trailing zeros
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // A 17-digit text such as 0.30000000000000004 is cut to 15 digits with no round-up, and after
    // its trailing zeros go it leaves "3".
    if (d.digits.size() > 15) KeepDigits(d, 15);
    return d;
}

// Rounds to `decimals` places after the point, half away from zero.
void RoundDecimal(Decimal& d, int decimals)
{
    if (d.digits.empty()) return;
    // k is how many digits the rounded value keeps. 1234.5 (point 4) to 0 decimals keeps 4 and
    // rounds to "1235". 0.6 (point 0) keeps none, and its '6' carries into "1" with point 1.
    const long long k = (long long)d.point + decimals;  // digits kept
    // There are already no more digits than places, so nothing needs rounding.
    if (k >= (long long)d.digits.size()) return;
    // The value lies wholly below the next place kept. 0.0004 (point -3) to 2 decimals gives k -1
    // and becomes zero, as even a 9 there could not carry far enough.
    if (k < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    KeepDigits(d, size_t(k));
    // A value that rounds down to nothing, such as 0.004 to 2 decimals, leaves empty digits; point
    // is reset so that zero has one form.
    if (d.digits.empty()) d.point = 0;
}

// |v| rounded to `decimals` places, exactly as ToDecimal and RoundDecimal
// give it, made with one multiplication: false (leaving `d` alone) when a
// rounding boundary lies too close to the value to decide that way. The
// decimal text of v differs from v by less than 1e-14 of it (15
// significant digits at most, and the shortest text that reads back as
// v), so when the scaled value is farther than that from the nearest
// half, both round it to the same whole number.
std::atomic<bool> g_quickRounding{true};

// With v 2.675 and 2 decimals, x lies within 1e-14 * x of 267.5, so this gives up. The digit path
// then rounds the text "2.675" up to 2.68, where the binary product alone could give 2.67.
bool QuickRoundedDecimal(double v, int decimals, Decimal& d)
{
    // The exact powers of ten run only up to 1e8, so decimals is bounded to 0..8; any other count
    // takes the digit path.
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals < 0 || decimals > 8) return false;
    const double x = std::fabs(v) * kScale[decimals];
    if (!(x < 1e15)) return false;  // beyond exact whole numbers here; NaN too
    const double whole = std::floor(x);
    const double frac = x - whole;  // exact
    if (std::fabs(frac - 0.5) <= 1e-14 * x) return false;
    // 1234.567 with 2 decimals gives x near 123456.7, so whole is 123456, frac is near 0.7, and n
    // is 123457.
    const uint64_t n = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
    d = Decimal();
    // A value that rounds to zero leaves d empty, the same form ToDecimal and RoundDecimal give
    // zero.
    if (n == 0) return true;
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    const int len = int(res.ptr - buf);
    int kept = len;
    while (buf[kept - 1] == '0') --kept;
    for (int i = 0; i < kept; ++i) d.digits.push_back(buf[i]);
    // Trailing zeros are dropped but still count in point: n 1500 with 2 decimals gives digits
    // "15" and point 4 - 2 = 2, which is 15.00.
    d.point = len - decimals;
    return true;
}

// Digit at place `pos` counted from the first digit of the integer part
// (0-based in a layout where the point sits after index point-1).
inline char DigitAt(const Decimal& d, long long idx)
{
    // Places outside the stored digits read as '0', so padded integer places and missing decimals
    // need no bounds checks.
    if (idx < 0 || idx >= (long long)d.digits.size()) return '0';
    return d.digits[size_t(idx)];
}

// For 1234.5 (point 4) this gives "1234"; digits "12" with point 6 give "120000".
std::string IntegerDigits(const Decimal& d)
{
    std::string r;
    for (long long i = 0; i < d.point; ++i) r.push_back(DigitAt(d, i));
    return r;  // empty when the value is below 1
}

}  // namespace

static QString GeneralFloat(double v, QChar dec);

// Uses the current settings' decimal separator.
QString FloatToStr(double v) { return GeneralFloat(v, Settings().DecimalSeparator); }

static QString GeneralFloat(double v, QChar dec)
{
    // NaN and the infinities are written as fixed words instead of digits.
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Decimal d = ToDecimal(v);
    if (d.digits.empty()) return QStringLiteral("0");
    QString r;
    if (v < 0) r += u'-';
    const double a = std::fabs(v);
    // Fixed notation is used while the value has at most 15 integer digits and is at least
    // 0.00001; otherwise scientific notation. So 1e16 (point 17) gives "1E16", and 0.000001 (point
    // -5) gives "1E-6".
    if (d.point <= 15 && a >= 0.00001) {
        // 0.00123 is digits "123" with point -2, so it is written as "0", the separator, two
        // zeros, then the digits.
        if (d.point <= 0) {
            r += u'0';
            r += dec;
            for (int i = d.point; i < 0; ++i) r += u'0';
            r += QString::fromLatin1(d.digits.c_str());
        } else {
            r += QString::fromLatin1(IntegerDigits(d).c_str());
            if ((long long)d.digits.size() > d.point) {
                r += dec;
                r += QString::fromLatin1(d.digits.c_str() + d.point);
            }
        }
    } else {
        // One digit goes before the point, and point - 1 is the exponent, written with no "+" and
        // no padding: 1.5e20 (digits "15", point 21) gives "1.5E20".
        r += QChar(d.digits[0]);
        if (d.digits.size() > 1) {
            r += dec;
            r += QString::fromLatin1(d.digits.c_str() + 1);
        }
        r += u'E';
        r += QString::number(d.point - 1);
    }
    return r;
}

// ---------------------------------------------------------- comma text

namespace {

// Every quote inside is doubled, so a"b becomes "a""b".
QString QuoteItem(const QString& s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (QChar c : s) {
        if (c == quote) r += quote;
        r += c;
    }
    r += quote;
    return r;
}

QString JoinQuoted(const QStringList& items, QChar delimiter, QChar quote)
{
    // A single empty item is written as two quotes, because writing nothing would read back as no
    // items at all. An empty item among others is written as nothing between delimiters.
    if (items.size() == 1 && items[0].isEmpty()) return QString(quote) + quote;
    QString r;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& s = items[i];
        bool needs = false;
        for (QChar c : s) {
            // Blanks and control codes (up to 32), the quote and the delimiter all force quoting,
            // so that ParseCommaText, which splits at blanks, reads the item back as one.
            if (c.unicode() <= 32 || c == quote || c == delimiter) {
                needs = true;
                break;
            }
        }
        if (i > 0) r += delimiter;
        r += needs ? QuoteItem(s, quote) : s;
    }
    return r;
}

// Reads a quoted item starting at text[i] == quote; "" inside is one quote.
// Leaves i after the closing quote (or at the end when it is missing).
QString ExtractQuoted(const QString& text, qsizetype& i, QChar quote)
{
    QString r;
    ++i;
    const qsizetype n = text.size();
    while (i < n) {
        // A doubled quote counts as one quote. A lone quote ends the item, and in the callers
        // whatever follows it, up to the next delimiter, starts another item.
        if (text[i] == quote) {
            if (i + 1 < n && text[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            ++i;
            return r;
        }
        r += text[i++];
    }
    return r;
}

}  // namespace

QString CommaText(const QStringList& items) { return JoinQuoted(items, u',', u'"'); }

// Blanks (codes 1 to 32) around items are skipped, and an unquoted item also ends at a blank, so
// blanks split like the delimiter: "a b,c" gives a, b and c. A delimiter at the very end adds one
// empty item: "a," gives a and an empty one.
QStringList ParseCommaText(const QString& text, QChar delim)
{
    QStringList out;
    const QChar quote = u'"';
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipLow = [&] {
        while (i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32) ++i;
    };
    skipLow();
    while (i < n) {
        QString s;
        if (text[i] == quote) {
            s = ExtractQuoted(text, i, quote);
        } else {
            const qsizetype b = i;
            while (i < n && text[i].unicode() > 32 && text[i] != delim) ++i;
            s = text.mid(b, i - b);
        }
        out << s;
        skipLow();
        // Two delimiters in a row give an empty item, because the next pass meets the delimiter at
        // once and reads nothing before it.
        if (i < n && text[i] == delim) {
            if (i + 1 >= n) out << QString();
            ++i;
            skipLow();
        } else if (i < n && text[i].unicode() == 0) {
            ++i;  // a stray NUL separates like white space
        }
    }
    return out;
}

QString DelimitedText(const QStringList& items, QChar delimiter, QChar quote)
{
    return JoinQuoted(items, delimiter, quote);
}

// Unlike ParseCommaText, nothing is trimmed and blanks belong to the item; only the delimiter and
// quotes split. Text after a closing quote starts a new item, so "a"b,c gives a, b and c. An empty
// text gives an empty list.
QStringList ParseDelimitedText(const QString& text, QChar delimiter, QChar quote)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString s;
        if (text[i] == quote) {
            s = ExtractQuoted(text, i, quote);
        } else {
            const qsizetype b = i;
            while (i < n && text[i] != delimiter) ++i;
            s = text.mid(b, i - b);
        }
        out << s;
        if (i < n && text[i] == delimiter) {
            if (i + 1 >= n) out << QString();
            ++i;
        }
    }
    return out;
}

// Compares case-insensitively through Qt for all letters. Gives the first match when a name
// repeats, and -1 when it is absent.
int IndexOfText(const QStringList& list, const QString& s)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (AnsiSameText(list[i], s)) return int(i);
    return -1;
}

// Splits at the first '=', so "a=b=c" has name "a" and value "b=c"; a line without '=' has
// neither.
QString NameOf(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    return p < 0 ? QString() : line.left(p);
}

QString ValueOf(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    return p < 0 ? QString() : line.mid(p + 1);
}

// Lines without '=' are passed over, names compare case-insensitively, and the first match wins.
int IndexOfName(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& l = list[i];
        const qsizetype p = l.indexOf(u'=');
        if (p >= 0 && QStringView(l).left(p).compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

QString Values(const QStringList& list, const QString& name)
{
    const int i = IndexOfName(list, name);
    return i < 0 ? QString() : ValueOf(list[i]);
}

// ===================================================== format settings

namespace {

QStringList EnglishShortMonths()
{
    return {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}
QStringList EnglishLongMonths()
{
    return {"January", "February", "March",     "April",   "May",      "June",
            "July",    "August",   "September", "October", "November", "December"};
}
QStringList EnglishShortDays() { return {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}; }
QStringList EnglishLongDays()
{
    return {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
}

// Starts from a default FormatSettings and fills in only the English month and day names.
FormatSettings UsDefaults()
{
    FormatSettings fs;
    fs.ShortMonthNames = EnglishShortMonths();
    fs.LongMonthNames = EnglishLongMonths();
    fs.ShortDayNames = EnglishShortDays();
    fs.LongDayNames = EnglishLongDays();
    return fs;
}

// Qt's date pattern (d, M, y letters, quoted literals) to the d/m/y letters
// of our patterns, with "/" standing for the date separator.
void ConvertQtDateFormat(const QString& qt, QString& pattern, QChar& separator)
{
    pattern.clear();
    separator = QChar();
    const qsizetype n = qt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = qt[i];
        if (c == u'\'') {
            // quoted literal; '' is one quote
            qsizetype j = i + 1;
            QString lit;
            while (j < n) {
                if (qt[j] == u'\'') {
                    if (j + 1 < n && qt[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += qt[j++];
            }
            // Quoted text is kept in double quotes, which AppendDateTime writes as it stands. An
            // empty literal adds nothing.
            if (!lit.isEmpty()) pattern += u'"' + lit + u'"';
            i = j;
            continue;
        }
        if (c == u'd' || c == u'M' || c == u'y') {
            pattern += c.toLower();
        } else if (c.isLetter()) {
            // other letters (era, week day in short forms) are left out
        } else if (c == u' ' || c == u',') {
            pattern += c;
        } else {
            if (separator.isNull()) separator = c;
            pattern += (c == separator) ? QChar(u'/') : c;
        }
    }
    pattern = Trim(pattern);
    // When the pattern has no separator, '/' stands in, so DateSeparator is never null after this.
    if (separator.isNull()) separator = u'/';
}

FormatSettings FromSystem()
{
    FormatSettings fs = UsDefaults();
    const QLocale loc = QLocale::system();
    // The C / POSIX locale names no conventions: keep the US English ones.
    if (loc.language() == QLocale::C) return fs;
    const QString dp = loc.decimalPoint();
    const QString gs = loc.groupSeparator();
    if (dp.size() == 1) fs.DecimalSeparator = dp[0];
    if (gs.size() == 1) fs.ThousandSeparator = gs[0];
    // The two marks must differ, so the thousands mark takes whichever of '.' and ',' the decimal
    // mark is not.
    if (fs.ThousandSeparator == fs.DecimalSeparator)
        fs.ThousandSeparator = fs.DecimalSeparator == u',' ? QChar(u'.') : QChar(u',');
    // A ',' decimal mark would clash with a ',' between list items, so lists use ';' in that case.
    fs.ListSeparator = fs.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    QString pattern;
    QChar sep;
    ConvertQtDateFormat(loc.dateFormat(QLocale::ShortFormat), pattern, sep);
    // A pattern that converts to nothing keeps the US defaults for both the pattern and the
    // separator.
    if (!pattern.isEmpty()) {
        fs.ShortDateFormat = pattern;
        fs.DateSeparator = sep;
    }
    QStringList sm, lm, sd, ld;
    // The names as they stand alone (nominative), like the system's own lists.
    for (int m = 1; m <= 12; ++m) {
        sm << loc.standaloneMonthName(m, QLocale::ShortFormat);
        lm << loc.standaloneMonthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Our lists start with Sunday, so d 0 asks Qt for day 7.
        const int qd = d == 0 ? 7 : d;  // Qt: 1 = Monday .. 7 = Sunday
        sd << loc.standaloneDayName(qd, QLocale::ShortFormat);
        ld << loc.standaloneDayName(qd, QLocale::LongFormat);
    }
    fs.ShortMonthNames = sm;
    fs.LongMonthNames = lm;
    fs.ShortDayNames = sd;
    fs.LongDayNames = ld;
    return fs;
}

}  // namespace

// Built from the system locale on the first call only; a later change of locale reaches it only
// through LoadSettingsFromSystem. The reference is shared and writable, so a change made through
// it reaches every later call that uses the defaults.
FormatSettings& Settings()
{
    static FormatSettings settings = FromSystem();
    return settings;
}

void LoadSettingsFromSystem() { Settings() = FromSystem(); }

void ResetSettingsForTests() { Settings() = UsDefaults(); }

// Saves only the two separators; the destructor writes them back when the scope ends, whatever was
// changed in between.
SeparatorGuard::SeparatorGuard()
    : decimal_(Settings().DecimalSeparator), thousands_(Settings().ThousandSeparator)
{
}

SeparatorGuard::~SeparatorGuard()
{
    Settings().DecimalSeparator = decimal_;
    Settings().ThousandSeparator = thousands_;
}

// =================================================== number formatting

double RoundTo(double v, int decimals)
{
    if (!std::isfinite(v)) return v;
    // Rounds the shortest decimal text, not the binary value. 1.005 is stored a little below
    // 1.005, yet its digits "1005" with point 1 round at 2 decimals to "101", so the result is
    // 1.01. The text read back is then "0.101e1", or "-0.101e1" for a negative value.
    Decimal d = ToDecimal(v);
    RoundDecimal(d, decimals);
    // Zero comes back positive, even for a small negative input.
    if (d.digits.empty()) return 0.0;
    std::string text = std::string(v < 0 ? "-0." : "0.") + d.digits.c_str() + "e" + std::to_string(d.point);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return r;
}

namespace {

// Splits a number pattern into its ";" sections (quotes respected).
QStringList SplitSections(const QString& pattern)
{
    // "0.00;(0.00);"zero"" gives three sections, and a ';' inside quotes stays in its section. An
    // unclosed quote keeps the rest of the pattern in the current section.
    QStringList out;
    QString cur;
    QChar inQuote;
    for (QChar c : pattern) {
        if (!inQuote.isNull()) {
            if (c == inQuote) inQuote = QChar();
            cur += c;
        } else if (c == u'"' || c == u'\'') {
            inQuote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

struct NumToken {
    enum Kind { Zero, Hash, Point, Literal, Exponent } kind;
    QString text;  // literal text, or the exponent marker ("E+", "e-", ...)
    int expDigits = 0;
};

// minIntDigits is how many integer digits are always written, counting from the first '0' to the
// point. minDecimals and maxDecimals are the positions of the last '0' and of the last placeholder
// after the point.
struct NumSection {
    std::vector<NumToken> tokens;
    bool thousands = false;
    bool placeholders = false;  // holds at least one "0" or "#"
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool scientific = false;
};

// "#,##0.00" gives three Hash tokens, one Zero, a Point and two Zero, with thousands set.
// intPlaceholders is 4, and the first '0', at integer place 3, gives minIntDigits 4 - 3 = 1; both
// decimal counts are 2. For "0.0#", minDecimals is 1 and maxDecimals 2.
NumSection ParseSection(const QString& sec)
{
    NumSection ns;
    const qsizetype n = sec.size();
    bool afterPoint = false;
    int firstZeroInt = -1;
    int fracIndex = 0;
    auto literal = [&](const QString& text) {
        if (!ns.tokens.empty() && ns.tokens.back().kind == NumToken::Literal) ns.tokens.back().text += text;
        else ns.tokens.push_back({NumToken::Literal, text});
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sec[i];
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && sec[j] != c) ++j;
            literal(sec.mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        // Only an E or e followed by a sign is an exponent; a plain E stays literal. The zeros
        // after the sign set the exponent's least width, capped at 4, and are consumed here.
        if (!ns.scientific && (c == u'E' || c == u'e') && i + 1 < n && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
            qsizetype j = i + 2;
            int zeros = 0;
            while (j < n && sec[j] == u'0') {
                ++zeros;
                ++j;
            }
            NumToken t{NumToken::Exponent, sec.mid(i, 2)};
            t.expDigits = std::min(zeros, 4);
            ns.tokens.push_back(t);
            ns.scientific = true;
            i = j - 1;
            continue;
        }
        if (c == u'0' || c == u'#') {
            // Once an exponent has been met, later digits are text, which keeps any placeholders
            // after it out of the mantissa.
            if (ns.scientific) {
                literal(QString(c));
                continue;
            }
            ns.placeholders = true;
            if (!afterPoint) {
                if (c == u'0' && firstZeroInt < 0) firstZeroInt = ns.intPlaceholders;
                ns.intPlaceholders++;
            } else {
                ++fracIndex;
                if (c == u'0') ns.minDecimals = fracIndex;
                ns.maxDecimals = fracIndex;
            }
            ns.tokens.push_back({c == u'0' ? NumToken::Zero : NumToken::Hash, {}});
            continue;
        }
        // Only the first '.' before any exponent is the point; later ones are literal.
        if (c == u'.' && !afterPoint && !ns.scientific) {
            afterPoint = true;
            ns.tokens.push_back({NumToken::Point, {}});
            continue;
        }
        // A ',' is never written as itself: before the point it turns grouping on, and after the
        // point it is dropped.
        if (c == u',') {
            if (!afterPoint) ns.thousands = true;
            continue;
        }
        literal(QString(c));
    }
    // Integer placeholders from the first '0' on are always written; the '#' ones before it are
    // written only when the value has those digits.
    ns.minIntDigits = firstZeroInt < 0 ? 0 : ns.intPlaceholders - firstZeroInt;
    return ns;
}

// A whole pattern, parsed once: the positive section always, the negative
// and zero ones when present and not empty.
struct NumPattern {
    bool general = false;  // the empty pattern
    NumSection sections[3];
    bool present[3] = {true, false, false};
};

// An empty negative or zero section counts as absent, so "0.00;;" formats like "0.00".
NumPattern ParsePattern(const QString& pattern)
{
    NumPattern p;
    const QStringList sections = SplitSections(pattern);
    if (sections.size() == 1 && sections[0].isEmpty()) {
        p.general = true;
        return p;
    }
    for (int i = 0; i < 3 && i < sections.size(); ++i) {
        if (i > 0 && sections[i].isEmpty()) continue;
        p.sections[i] = ParseSection(sections[i]);
        p.present[i] = true;
    }
    return p;
}

// Writers format the same few patterns for every line: keep the last ones
// parsed, per thread.
const NumPattern& CachedPattern(const QString& pattern)
{
    struct Entry {
        QString text;
        NumPattern parsed;
        bool used = false;
    };
    // Eight slots, replaced in turn. A returned reference stays valid only until eight more misses
    // on the same thread reuse its slot, so callers use it before looking up another pattern.
    static thread_local Entry cache[8];
    static thread_local unsigned next = 0;
    for (const Entry& e : cache)
        if (e.used && e.text == pattern) return e.parsed;
    Entry& e = cache[next++ % 8];
    e.text = pattern;
    e.parsed = ParsePattern(pattern);
    e.used = true;
    return e.parsed;
}

// Decimals to write: the section's maximum less trailing zeros, down to
// its minimum.
int FractionDigits(const NumSection& ns, const Decimal& d)
{
    // For "0.0#" and 2.5, the second decimal place reads '0' and is dropped, giving 2.5. For 2,
    // the first place stays because it is the minimum, giving 2.0.
    int n = ns.maxDecimals;
    while (n > ns.minDecimals && DigitAt(d, (long long)d.point + n - 1) == '0') --n;
    return n;
}

// Writes the magnitude of a value, already rounded to the section's
// decimals, by the section's placeholders and literals.
void ApplyFixed(QString& out, const NumSection& ns, const Decimal& d, const FormatSettings& fs)
{
    // Integer digits: those of the value, padded with zeros to the minimum.
    const int valueInt = (!d.digits.empty() && d.point > 0) ? d.point : 0;
    // L is how many integer digits are written. 0.5 under "#,##0.00" has no integer digits of its
    // own, so L is 1 and pad 1 writes the single "0".
    const int L = std::max(valueInt, ns.minIntDigits);
    const int pad = L - valueInt;
    auto intDigit = [&](int idx) -> QChar { return idx < pad ? QChar(u'0') : QChar(DigitAt(d, idx - pad)); };
    const int fracCount = FractionDigits(ns, d);

    const int P = ns.intPlaceholders;
    int intSeen = 0;    // integer placeholders met so far
    int nextDigit = 0;  // next integer digit to write
    int fracSeen = 0;
    bool afterPoint = false;
    auto emitDigit = [&](int idx) {
        out += intDigit(idx);
        const int fromRight = L - 1 - idx;
        // A thousands separator follows each digit that still has a multiple of three digits to
        // its right.
        if (ns.thousands && fromRight > 0 && fromRight % 3 == 0) out += fs.ThousandSeparator;
    };
    // Digits of a pattern without integer placeholders (".00") go first.
    if (P == 0)
        for (; nextDigit < L; ++nextDigit) emitDigit(nextDigit);
    for (const auto& t : ns.tokens) {
        switch (t.kind) {
        case NumToken::Zero:
        case NumToken::Hash:
            if (!afterPoint) {
                // Placeholder number intSeen stands for digit L - P + intSeen;
                // the first one also writes every extra leading digit.
                const int target = L - P + intSeen;
                // For 1234567.89 under "#,##0.00", L is 7 and P is 4. The first '#' targets digit
                // 3 and writes "1,234,", the next three placeholders write 5, 6 and 7, and the
                // decimals follow as ".89".
                for (; nextDigit <= target && nextDigit < L; ++nextDigit) emitDigit(nextDigit);
                ++intSeen;
            } else {
                // Decimal placeholders past fracCount write nothing, which is how trailing '#'
                // places vanish.
                if (fracSeen < fracCount) out += QChar(DigitAt(d, (long long)d.point + fracSeen));
                ++fracSeen;
            }
            break;
        case NumToken::Point:
            afterPoint = true;
            // The separator is left out when no decimals are written, so "0.##" gives "3" for 3
            // rather than "3.".
            if (fracCount > 0) out += fs.DecimalSeparator;
            break;
        case NumToken::Literal:
            out += t.text;
            break;
        // Never met here, since a section with an exponent goes to ApplyScientific.
        case NumToken::Exponent:
            break;
        }
    }
}

// For 12345 under "0.00E+00", the digits "12345" with one integer place give exponent 4 and
// mantissa 1.2345, which rounds to 1.23 and is written "1.23E+04". Zero keeps exponent 0 and is
// written "0.00E+00".
void ApplyScientific(QString& out, const NumSection& ns, double v, const FormatSettings& fs)
{
    // Digits before the point give the mantissa's integer width.
    const int intW = std::max(1, ns.intPlaceholders);
    Decimal d = ToDecimal(v);
    int exp = 0;
    if (!d.digits.empty()) {
        exp = d.point - intW;
        Decimal m = d;
        m.point = intW;
        RoundDecimal(m, ns.maxDecimals);
        // 9.996 under "0.00E+00" rounds to 10.00, which has two integer digits. The exponent goes
        // up to 1 and the mantissa is rounded again with one integer place, giving "1.00E+01".
        if (m.point > intW) {  // carried into a new digit
            ++exp;
            m.point = intW;
            RoundDecimal(m, ns.maxDecimals);
        }
        d = m;
    }
    std::string intDigits = IntegerDigits(d);
    if (intDigits.empty()) intDigits = "0";
    const int fracCount = FractionDigits(ns, d);
    bool intWritten = false, afterPoint = false;
    int fracSeen = 0;
    for (const auto& t : ns.tokens) {
        switch (t.kind) {
        case NumToken::Zero:
        case NumToken::Hash:
            if (!afterPoint) {
                // All integer digits are written at the first integer placeholder; the
                // placeholders after it add nothing.
                if (!intWritten) out += QString::fromLatin1(intDigits.c_str());
                intWritten = true;
            } else {
                if (fracSeen < fracCount) out += QChar(DigitAt(d, (long long)d.point + fracSeen));
                ++fracSeen;
            }
            break;
        case NumToken::Point:
            afterPoint = true;
            if (!intWritten) {
                out += QString::fromLatin1(intDigits.c_str());
                intWritten = true;
            }
            if (fracCount > 0) out += fs.DecimalSeparator;
            break;
        case NumToken::Literal:
            out += t.text;
            break;
        case NumToken::Exponent: {
            out += t.text[0];
            // '-' is written for any negative exponent and '+' only when the pattern wrote "E+".
            // The letter keeps the case the pattern gave it.
            if (exp < 0) out += u'-';
            else if (t.text[1] == u'+') out += u'+';
            QString e = QString::number(std::abs(exp));
            while (e.size() < t.expDigits) e.prepend(u'0');
            out += e;
            break;
        }
        }
    }
}

// Formats `value` by one section; false when it rounds to zero and
// `zeroFails` asks to let the caller choose the zero section instead.
bool FormatSection(QString& out, const NumSection& ns, double value, bool addMinus, bool zeroFails,
                   const FormatSettings& fs)
{
    out.truncate(0);  // keeps the capacity
    // A section without placeholders, such as a quoted word, writes only its literals, whatever
    // the value.
    if (!ns.placeholders) {
        if (zeroFails && value == 0) return false;
        for (const auto& t : ns.tokens)
            if (t.kind == NumToken::Literal) out += t.text;
        return true;
    }
    if (ns.scientific) {
        if (zeroFails && value == 0) return false;
        if (addMinus && value != 0) out += u'-';
        ApplyScientific(out, ns, value, fs);
        return true;
    }
    Decimal d;
    // The one-multiplication path is tried first; when it declines, the digit path gives the same
    // rounding more slowly.
    if (!g_quickRounding.load(std::memory_order_relaxed) || !QuickRoundedDecimal(value, ns.maxDecimals, d)) {
        d = ToDecimal(value);
        RoundDecimal(d, ns.maxDecimals);
    }
    // A value that rounds to zero hands over to the zero section when the caller asks for that.
    if (zeroFails && d.digits.empty()) return false;
    // The minus goes only on a value that is still nonzero after rounding.
    if (addMinus && !d.digits.empty()) out += u'-';
    ApplyFixed(out, ns, d, fs);
    return true;
}

}  // namespace

void SetQuickRoundingForTests(bool on) { g_quickRounding.store(on); }

QString FormatFloat(const QString& pattern, double v) { return FormatFloat(pattern, v, Settings()); }

QString FormatFloat(const QString& pattern, double v, const FormatSettings& fs)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The parsed pattern comes from the per-thread cache and is used before any other lookup.
    const NumPattern& p = CachedPattern(pattern);
    if (p.general) return GeneralFloat(v, fs.DecimalSeparator);

    QString out;
    out.reserve(24);
    if (v < 0) {
        if (p.present[1]) {
            if (FormatSection(out, p.sections[1], v, false, true, fs)) return out;
        } else if (FormatSection(out, p.sections[0], v, true, true, fs)) {
            return out;
        }
    } else if (v > 0) {
        if (FormatSection(out, p.sections[0], v, false, true, fs)) return out;
    }
    // Zero, or a value that rounds to zero: the zero section, else the
    // positive one, never with a minus sign.
    FormatSection(out, p.sections[p.present[2] ? 2 : 0], 0.0, false, false, fs);
    return out;
}

// =============================================================== dates

namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr int kDateDelta = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30

// A proleptic Gregorian count. DaysBeforeYear(1899) is 1898 x 365 + 474 - 18 + 4 = 693230; adding
// 334 days for January to November and 30 more reaches kDateDelta, 1899-12-30.
int DaysBeforeYear(int y)  // days from 0001-01-01 to y-01-01
{
    const int i = y - 1;
    return i * 365 + i / 4 - i / 100 + i / 400;
}

const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Whole days (as in a time stamp: 1 = 0001-01-01) and milliseconds of the day.
void SplitStamp(TDate date, qint64& days, qint64& ms)
{
    // NaN and the infinities read as the epoch day at midnight.
    if (!std::isfinite(date)) {
        days = kDateDelta;
        ms = 0;
        return;
    }
    // The clamp keeps the product in milliseconds within the range of qint64.
    double clamped = std::clamp(date, -700000.0, 3000000.0);
    const qint64 total = std::llround(clamped * double(kMsPerDay));
    days = kDateDelta + total / kMsPerDay;
    // The fraction is the time of day whatever the sign. -1.25 gives total -108000000 ms, so days
    // is the day before the epoch (division truncates toward zero) and ms is 21600000, six in the
    // morning.
    ms = std::llabs(total) % kMsPerDay;
}

void DaysToYmd(qint64 days, int& year, int& month, int& day)
{
    // Day 0 or earlier lies before 0001-01-01, so all three parts come back 0, which IncMonth
    // takes as no date.
    if (days <= 0) {
        year = month = day = 0;
        return;
    }
    // For kDateDelta (1899-12-30), t 693593 passes four 400-year cycles to 1601, two centuries to
    // 1801, 24 four-year groups to 1897 and two years to 1899. That leaves day 363, which is
    // December 30.
    qint64 t = days - 1;
    int y = 1;
    const qint64 d400 = 146097, d100 = 36524, d4 = 1461;
    y += int(t / d400) * 400;
    t %= d400;
    qint64 i = t / d100;
    qint64 dd = t % d100;
    // The last day of a 400-year cycle would otherwise count as a fifth century; instead it stays
    // day 36524 of the fourth. The same correction applies below to the last day of a leap year.
    if (i == 4) {
        --i;
        dd += d100;
    }
    y += int(i) * 100;
    y += int(dd / d4) * 4;
    dd %= d4;
    i = dd / 365;
    dd %= 365;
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
    if (month < 1 || month > 12) return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Years outside 1 to 9999 are refused, as are days past the end of the month, such as 29 February
// in a year that is not a leap year.
bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDate& date)
{
    if (!IsValidDate(year, month, day)) return false;
    int n = DaysBeforeYear(year);
    const int leap = IsLeapYear(year) ? 1 : 0;
    for (int m = 1; m < month; ++m) n += kMonthDays[leap][m - 1];
    n += day;
    // 1899-12-30 encodes as 0 and 1900-01-01 as 2; earlier dates are negative.
    date = double(n - kDateDelta);
    return true;
}

TDate EncodeDate(int year, int month, int day)
{
    // An invalid date gives 0, the same value as 1899-12-30, so callers that must tell the two
    // apart use TryEncodeDate.
    TDate d = 0;
    return TryEncodeDate(year, month, day, d) ? d : 0;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // Gives the fraction of a day: 12:00 gives 0.5 and 06:00 gives 0.25. A second of 60 is refused
    // above.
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
    // Day 1 (0001-01-01) is a Monday, so days % 7 + 1 counts 1 for Sunday through 7 for Saturday;
    // 1899-12-30, day 693594, gives 7.
    qint64 r = days % 7;
    if (r < 0) r += 7;
    return int(r) + 1;
}

TDate DateOf(TDate date)
{
    qint64 days = 0, ms = 0;
    SplitStamp(date, days, ms);
    // Drops the time. For a date before the epoch it gives the day the time belongs to, so -1.25
    // gives -1, not -2.
    return double(days - kDateDelta);
}

TDate IncMonth(TDate date, int months)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    // A date before year 1 is returned unchanged.
    if (y == 0) return date;
    // Months are counted from year 0. 2024-01-31 plus 1 month gives total 24289, which is year
    // 2024 and month 2, and the day is cut to 29.
    qint64 total = qint64(y) * 12 + (m - 1) + months;
    int ny = int(total / 12);
    int nm = int(total % 12) + 1;
    // A result outside years 1 to 9999 leaves the date as it was.
    if (ny < 1 || ny > 9999) return date;
    const int nd = std::min(d, DaysInMonth(ny, nm));
    TDate base = EncodeDate(ny, nm, nd);
    const double frac = date - std::trunc(date);
    // The time of day is kept: added on or after the epoch and subtracted before it, matching how
    // SplitStamp reads the fraction of a negative date.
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

bool StartsWithNoCase(const QString& p, qsizetype i, const char* what)
{
    const qsizetype n = qsizetype(std::strlen(what));
    if (i + n > p.size()) return false;
    for (qsizetype k = 0; k < n; ++k)
        if (UpperAscii(p[i + k]).unicode() != char16_t(what[k])) return false;
    return true;
}

// Letters are matched without regard to case. depth limits the recursion of "ddddd" and "c" into
// ShortDateFormat to two levels, which stops a format that names itself.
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
            // An "m" right after an hour letter means minutes, so "hh:mm" gives hour and minute
            // while "yyyy-mm" gives the month. lastToken follows every letter, so an "m" after
            // "nn" or "ss" is the month again.
            if (tok == u'M' && lastToken == u'H') tok = u'N';
            lastToken = tok;
        }
        switch (tok.unicode()) {
        case u'Y': {
            const int k = count(UpperAscii(c));
            // One or two y give the last two digits of the year (2024 as "24"); more give four
            // digits.
            out += k <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        }
        case u'M':
        case u'N': {
            const QChar up = UpperAscii(c);
            // One or two letters give the month number, padded to that width; three give the short
            // name and four or more the long one, taken from the settings' lists.
            const int k = count(up);
            if (tok == u'N') {
                out += Pad(minute, k >= 2 ? 2 : 1);
            } else if (k <= 2) {
                out += Pad(month, k);
            } else if (k == 3) {
                out += month >= 1 ? fs.ShortMonthNames.value(month - 1) : QString();
            } else {
                out += month >= 1 ? fs.LongMonthNames.value(month - 1) : QString();
            }
            break;
        }
        case u'D': {
            const int k = count(u'D');
            // One or two d give the day number; three and four give the short and long day names,
            // counted from Sunday; five or more write the short date format, as "c" does.
            if (k <= 2) out += Pad(day, k);
            else if (k == 3) out += fs.ShortDayNames.value(DayOfWeek(date) - 1);
            else if (k == 4) out += fs.LongDayNames.value(DayOfWeek(date) - 1);
            else if (depth < 2) AppendDateTime(out, fs.ShortDateFormat, date, fs, depth + 1);
            break;
        }
        case u'H': {
            const int k = count(u'H');
            int h = hour;
            // In 12-hour mode, hour 0 shows as 12 and hour 13 as 1.
            if (twelve) {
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
            // One or two z give the milliseconds unpadded; three or more pad them to 3 digits.
            out += Pad(msec, k >= 3 ? 3 : 1);
            break;
        }
        case u'T': {
            const int k = count(u'T');
            // The hour is unpadded and the minutes padded, as in 9:05, or 9:05:07 with "tt".
            out += Pad(hour, 1) + u':' + Pad(minute, 2);
            if (k >= 2) out += u':' + Pad(second, 2);
            break;
        }
        // Writes the short date, then the time only when it is not exactly midnight, so a date
        // without a time shows no 0:00:00.
        case u'C': {
            ++i;
            if (depth < 2) AppendDateTime(out, fs.ShortDateFormat, date, fs, depth + 1);
            if (hour || minute || second || msec) out += u' ' + Pad(hour, 1) + u':' + Pad(minute, 2) + u':' + Pad(second, 2);
            break;
        }
        case u'A': {
            if (StartsWithNoCase(p, i, "AM/PM")) {
                // The marker is copied from the pattern itself, so "am/pm" writes "am" or "pm" in
                // the pattern's case, and "a/p" writes just the one letter.
                out += p.mid(hour >= 12 ? i + 3 : i, 2);
                i += 5;
            } else if (StartsWithNoCase(p, i, "A/P")) {
                out += p[hour >= 12 ? i + 2 : i];
                i += 3;
            } else if (StartsWithNoCase(p, i, "AMPM")) {
                out += hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case u'/':
            // '/' stands for the settings' date separator and writes nothing when that is null.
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
            // An unclosed quote takes the rest of the pattern as text.
            i = j < n ? j + 1 : n;
            break;
        }
        default:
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
    // An empty pattern formats as "c": the short date plus any time.
    AppendDateTime(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, date, fs, 0);
    return out;
}

QString DateToStr(TDate date) { return FormatDateTime(Settings().ShortDateFormat, date); }

// =============================================================== clock

namespace {
// Guards the pinned time and the cached offset together.
std::mutex g_clockMutex;
std::optional<TDate> g_pinned;

// Asking Qt for the local time reads the zone data on every call, so the
// offset from UTC is looked up at most once a second and the time itself
// comes from the system clock.
constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 as a TDate
// The lowest value cannot match a real second, so the first call always looks up the offset.
qint64 g_offsetCheckedAt = std::numeric_limits<qint64>::min();  // UTC seconds
qint64 g_offsetSeconds = 0;

// Must run with g_clockMutex held, since it updates the cached offset.
TDate SystemNowLocked()
{
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Floor division, so an instant before 1970 falls in the second it belongs to.
    const qint64 sec = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (sec != g_offsetCheckedAt) {
        g_offsetSeconds = QDateTime::fromSecsSinceEpoch(sec).offsetFromUtc();
        g_offsetCheckedAt = sec;
    }
    // Local time as days: milliseconds since 1970 plus the offset, divided by the length of a day
    // and added to 25569. At 1970-01-01 00:00 UTC with an offset of +3600 s, this gives 25569 +
    // 1/24.
    return kUnixEpoch + double(ms + g_offsetSeconds * 1000) / double(kMsPerDay);
}
}  // namespace

TDate Now()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // A pinned clock answers first, so tests see one fixed time.
    if (g_pinned) return *g_pinned;
    return SystemNowLocked();
}

TDate Today() { return DateOf(Now()); }

int CurrentYear() { return YearOf(Now()); }

void SetClockForTests(std::optional<TDate> now)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_pinned = now;
}

uint32_t GetTickCount()
{
    using namespace std::chrono;
    // Uses the steady clock, which changes of the wall clock do not move. The cut to 32 bits wraps
    // after 2^32 ms, about 49.7 days, so only differences between nearby ticks mean anything.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Written with braces and upper-case hex digits.
QString NewGuidString() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// ========================================================== code pages

namespace {
std::atomic<int> g_ansiOverride{0};

// Maps the language, and for some languages the script or territory, to an ANSI code page number;
// any language not listed gets 1252.
int CodePageOfLocale(const QLocale& loc)
{
    switch (loc.language()) {
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
    case QLocale::Turkmen:
        return 1250;
    case QLocale::Serbian:
        return loc.script() == QLocale::LatinScript ? 1250 : 1251;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
    case QLocale::Bashkir:
    case QLocale::Tajik:
        return 1251;
    case QLocale::Uzbek:
        return loc.script() == QLocale::CyrillicScript ? 1251 : 1254;
    case QLocale::Azerbaijani:
        return loc.script() == QLocale::CyrillicScript ? 1251 : 1254;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
        return 1254;
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
    case QLocale::Pashto:
    case QLocale::Sindhi:
    case QLocale::Uighur:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Thai:
        return 874;
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese:
        // The Traditional script, or the territories Taiwan, Hong Kong and Macau, give 950; any
        // other Chinese locale gives 936.
        if (loc.script() == QLocale::TraditionalChineseScript) return 950;
        switch (loc.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macau:
            return 950;
        default:
            return 936;
        }
    default:
        return 1252;
    }
}

// Gives names as iconv takes them. 28591 to 28599 map to ISO-8859-1 to ISO-8859-9, and any other
// number falls back to "CP" plus the number, which iconv_open then accepts or refuses.
std::string IconvName(int cp)
{
    switch (cp) {
    case CP_UTF8: return "UTF-8";
    case CP_UTF16LE: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case CP_ASCII: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 54936: return "GB18030";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "BIG5";
    default: break;
    }
    if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
    if (cp == 28605) return "ISO-8859-15";
    return "CP" + std::to_string(cp);
}

// RAII over an iconv descriptor.
struct Iconv {
    iconv_t cd;
    // iconv_open signals failure with (iconv_t)-1, which ok() tests before any use or close.
    Iconv(const std::string& to, const std::string& from) : cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd);
    }
    bool ok() const { return cd != (iconv_t)-1; }
};

// Runs iconv over the input; where it meets an input it cannot convert it
// writes `replacement` and skips one input unit of `unitSize` bytes.
// Appends to `out` at `used`; after the last block it also writes out the
// converter's held state. Linear in the input.
// Answers the number of input bytes left unread: an incomplete sequence at
// the end of a block that is not the last (`last` false).
size_t RunIconv(iconv_t cd, const char* in, size_t inLen, size_t unitSize, const QByteArray& replacement,
                QByteArray& out, size_t& used, bool last)
{
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    auto ensure = [&](size_t extra) {
        if (size_t(out.size()) - used < extra)
            out.resize(qsizetype(std::max(size_t(out.size()) * 2, used + extra + 64)));
    };
    // About one and a half times the input is reserved up front, so most blocks need no regrowth.
    ensure(inLen + inLen / 2 + 16);
    while (srcLeft > 0) {
        ensure(16);
        char* dst = out.data() + used;
        size_t dstLeft = size_t(out.size()) - used;
        // iconv advances src, srcLeft, dst and dstLeft itself, so used is re-read from dst
        // whatever the result.
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = size_t(dst - out.data());
        if (r != size_t(-1)) continue;
        // The output is full: grow it and go on from where the conversion stopped.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EINVAL && !last) {
            // An incomplete sequence ends this block, and its bytes are left for the caller to
            // pass again with the next block.
            return srcLeft;
        } else {
            // EILSEQ / EINVAL: an input unit the target cannot take
            const size_t n = std::min(unitSize, srcLeft);
            src += n;
            srcLeft -= n;
            ensure(size_t(replacement.size()));
            std::memcpy(out.data() + used, replacement.constData(), size_t(replacement.size()));
            used += size_t(replacement.size());
        }
    }
    if (last) {
        // write out any state the converter still holds
        for (;;) {
            ensure(64);
            char* dst = out.data() + used;
            size_t dstLeft = size_t(out.size()) - used;
            // A null input asks iconv to write whatever sequence returns a stateful encoding to
            // its initial state.
            const size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            used = size_t(dst - out.data());
            if (r == size_t(-1) && errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            break;
        }
    }
    return 0;
}

}  // namespace

int SystemAnsiCodePage()
{
    const int o = g_ansiOverride.load();
    if (o) return o;
    // The system's page is worked out once; a test override of 0 goes back to it.
    static const int cp = CodePageOfLocale(QLocale::system());
    return cp;
}

void SetSystemAnsiCodePageForTests(int codePage) { g_ansiOverride.store(codePage); }

namespace {

// Code pages whose first 128 codes are ASCII: text below 128 is copied
// byte for byte and only the other runs go through iconv.
bool AsciiCompatible(int cp)
{
    switch (cp) {
    case CP_ASCII: case 437: case 850: case 852: case 855: case 857: case 858: case 860: case 861:
    case 862: case 863: case 864: case 865: case 866: case 869: case 874: case 932: case 936:
    case 949: case 950: case 20866: case 21866: case 28605: case 54936:
        return true;
    default:
        return (cp >= 1250 && cp <= 1258) || (cp >= 28591 && cp <= 28599);
    }
}

// Encodes p[0..n) through `cd` (from "WCHAR_T"), appending at `used` and
// flushing the converter's state at the end. Lone surrogates hold no
// character and become "?".
void EncodeRun(iconv_t cd, const char16_t* p, qsizetype n, const QByteArray& replacement, QByteArray& out,
               size_t& used)
{
    // Code points in blocks, so a long text needs no second full-size copy.
    static_assert(sizeof(wchar_t) == 4, "WCHAR_T is UCS-4");
    constexpr qsizetype kBlock = 4096;
    // 16 KiB on the stack per call.
    wchar_t block[kBlock];
    qsizetype i = 0;
    do {
        qsizetype k = 0;
        while (i < n && k < kBlock) {
            char32_t c = p[i++];
            // A pair is always read whole within one block, because both of its units are taken in
            // the same step.
            if (QChar::isHighSurrogate(c)) {
                if (i < n && QChar::isLowSurrogate(p[i])) c = QChar::surrogateToUcs4(char16_t(c), p[i++]);
                else c = u'?';
            } else if (QChar::isLowSurrogate(c)) {
                c = u'?';
            }
            block[k++] = wchar_t(c);
        }
        // Only the last block passes last as true, so the converter state is written out once,
        // after the final block.
        RunIconv(cd, reinterpret_cast<const char*>(block), size_t(k) * sizeof(wchar_t), sizeof(wchar_t),
                 replacement, out, used, i >= n);
    } while (i < n);
}

// Length of the run of characters below 128 at the start of p[0..n),
// looked at 16 at a time (a loop the compiler makes into vector code).
qsizetype AsciiRun(const char16_t* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
        char16_t bits = 0;
        // The OR of 16 units reaches 128 exactly when one of them does; the scalar loop below then
        // finds where the run ends.
        for (int k = 0; k < 16; ++k) bits |= p[i + k];
        if (bits >= 128) break;
    }
    while (i < n && p[i] < 128) ++i;
    return i;
}

// Copies n characters below 128 as bytes.
void NarrowAscii(const char16_t* p, qsizetype n, char* d)
{
    for (qsizetype k = 0; k < n; ++k) d[k] = char(p[k]);
}

// UTF-8 of p[0..n), appended to `out`. Pairs of surrogates give their
// character; a lone surrogate holds none and becomes "?".
void AppendUtf8(QByteArray& out, const char16_t* p, qsizetype n)
{
    const qsizetype start = out.size();
    // The worst case is 3 bytes per unit, since a pair of two units gives only 4; the buffer is
    // cut to its real length at the end.
    out.resize(start + 3 * n);  // a unit gives at most 3 bytes, a pair 4
    char* const begin = out.data();
    char* d = begin + start;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype ascii = AsciiRun(p + i, n - i);
        NarrowAscii(p + i, ascii, d);
        d += ascii;
        i += ascii;
        // then the characters up to the next one below 128
        while (i < n && p[i] >= 128) {
            const char16_t c = p[i++];
            // Below U+0800 a unit takes two bytes, so U+00E9 gives C3 A9; the rest of the basic
            // plane takes three, so U+20AC gives E2 82 AC.
            if (c < 0x800) {
                *d++ = char(0xC0 | (c >> 6));
                *d++ = char(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(c)) {
                *d++ = char(0xE0 | (c >> 12));
                *d++ = char(0x80 | ((c >> 6) & 0x3F));
                *d++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(p[i])) {
                // A pair gives one code point above U+FFFF, written in four bytes.
                const char32_t u = QChar::surrogateToUcs4(c, p[i++]);
                *d++ = char(0xF0 | (u >> 18));
                *d++ = char(0x80 | ((u >> 12) & 0x3F));
                *d++ = char(0x80 | ((u >> 6) & 0x3F));
                *d++ = char(0x80 | (u & 0x3F));
            } else {
                *d++ = '?';
            }
        }
    }
    out.resize(d - begin);
}

}  // namespace

QByteArray EncodeText(const QString& text, int codePage)
{
    QByteArray out;
    AppendEncodedText(out, text, codePage);
    return out;
}

void AppendEncodedText(QByteArray& out, QStringView text, int codePage)
{
    // An empty text appends nothing and opens no converter.
    if (text.isEmpty()) return;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();

    if (codePage == CP_UTF8) {
        AppendUtf8(out, p, n);
        return;
    }

    // glibc converts from its internal UCS-4 ("WCHAR_T") in one step; from
    // UTF-16 it would take two, and every failing character would then cost
    // a re-conversion of a whole internal buffer.
    Iconv conv(IconvName(codePage), "WCHAR_T");
    if (!conv.ok()) {
        // an unknown code page: keep plain ASCII, everything else "?"
        out.reserve(out.size() + n);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            // A surrogate pair counts as one character and gives one '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) ++i;
            out.append(c < 128 ? char(c) : '?');
        }
        return;
    }
    QByteArray replacement("?");
    // For UTF-16 and UTF-32 targets, the '?' is written in their width and byte order, so the
    // output keeps its alignment.
    if (codePage == CP_UTF16LE) replacement = QByteArray("?\0", 2);
    else if (codePage == 1201) replacement = QByteArray("\0?", 2);
    else if (codePage == 12000) replacement = QByteArray("?\0\0\0", 4);
    else if (codePage == 12001) replacement = QByteArray("\0\0\0?", 4);

    size_t used = size_t(out.size());
    // Pages whose first 128 codes are not ASCII take the whole text through iconv.
    if (!AsciiCompatible(codePage)) {
        EncodeRun(conv.cd, p, n, replacement, out, used);
        out.resize(qsizetype(used));
        return;
    }
    // ASCII needs one byte per character, so n + 16 bytes hold the common case; both kinds of run
    // grow the buffer when more is needed.
    out.resize(qsizetype(used) + n + 16);
    qsizetype i = 0;
    while (i < n) {
        // a run below 128, copied as it is
        const qsizetype ascii = AsciiRun(p + i, n - i);
        if (ascii > 0) {
            if (size_t(out.size()) - used < size_t(ascii))
                out.resize(qsizetype(std::max(size_t(out.size()) * 2, used + size_t(ascii) + 16)));
            NarrowAscii(p + i, ascii, out.data() + used);
            used += size_t(ascii);
            i += ascii;
        }
        // a run of other characters, through iconv
        qsizetype j = i;
        while (j < n && p[j] >= 128) ++j;
        if (j > i) {
            // Each run flushes the converter at its end, so no shift state carries over into the
            // ASCII run that follows.
            EncodeRun(conv.cd, p + i, j - i, replacement, out, used);
            i = j;
        }
    }
    // Cut to the bytes written; out keeps whatever it held before the call.
    out.resize(qsizetype(used));
}

QString DecodeText(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty()) return QString();
    // UTF-8 goes through Qt, which deals with invalid bytes in its own way.
    if (codePage == CP_UTF8) return QString::fromUtf8(bytes);
    // One step from the code page to glibc's internal UCS-4, in blocks.
    Iconv conv("WCHAR_T", IconvName(codePage));
    // For an unknown code page, each byte reads as the character with the same number (Latin-1).
    if (!conv.ok()) return QString::fromLatin1(bytes);
    const wchar_t bad = 0xFFFD;
    // U+FFFD as one wchar_t, written for each byte iconv cannot read.
    const QByteArray replacement(reinterpret_cast<const char*>(&bad), sizeof bad);
    constexpr size_t kBlock = 1 << 16;
    QString result;
    result.reserve(bytes.size());
    QByteArray ucs;
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        size_t take = std::min(kBlock, left);
        const bool last = take == left;
        size_t used = 0;
        // Each block's output starts over at used 0 in the reused buffer and is appended as UCS-4,
        // used / 4 characters.
        const size_t unread = RunIconv(conv.cd, p, take, 1, replacement, ucs, used, last);
        // Unread bytes are not skipped: p moves only over what was read, so the next block starts
        // with them.
        take -= unread;
        if (take == 0) take = std::min(left, size_t(16));  // never stall on a long incomplete run
        p += take;
        left -= take;
        result += QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), qsizetype(used / 4));
    }
    return result;
}

// Empty input is valid. Lead bytes C0, C1 and F5 to FF, stray continuation bytes, cut-off
// sequences, overlong forms, surrogates and code points past U+10FFFF are all refused.
bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t n = size_t(bytes.size());
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + size_t(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const uint8_t cc = p[i + size_t(k)];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // E0 80 80 gives 0 and fails as overlong; F4 90 80 80 gives 0x110000 and fails as too
        // large.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        i += size_t(len);
    }
    return true;
}

// =============================================================== files

bool FileExists(const QString& path)
{
    // A folder does not count as a file.
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString& path)
{
    if (path.isEmpty()) return false;
    return QFileInfo(path).isDir();
}

// A blank path fails at once; mkpath creates every missing parent folder, and it also succeeds
// when the folder already exists.
bool ForceDirectories(const QString& path)
{
    if (Trim(path).isEmpty()) return false;
    return QDir().mkpath(path);
}

// Only '/' splits a path here; a backslash is part of a name.
static qsizetype LastDelimiter(const QString& path) { return path.lastIndexOf(u'/'); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

QString ExtractFilePath(const QString& path) { return path.left(LastDelimiter(path) + 1); }

static qsizetype ExtDot(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot only counts after the last '/': "dir.v1/file" has no extension, while "a/.profile" has
    // ".profile".
    return dot > LastDelimiter(path) ? dot : -1;
}

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = ExtDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype dot = ExtDot(path);
    // ChangeFileExt("a/b.txt", ".csv") gives "a/b.csv"; a path without an extension gets the new
    // one appended.
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    // An empty path gives "/".
    return path.endsWith(u'/') ? path : path + u'/';
}

namespace {
QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString CreateError(const QString& path, int err)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), ErrnoText(err));
}

QString NotRegularError(const QString& path)
{
    return QStringLiteral("Cannot create file \"%1\". It exists and is not a regular file.")
        .arg(QDir::toNativeSeparators(path));
}

// Whether something that is not a regular file (a folder, FIFO, device or
// socket, also behind symbolic links) stands under the name.
bool ExistsAndIsNotRegular(const QByteArray& name)
{
    struct stat st;
    return ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode);
}
}  // namespace

// Each step answers the first stored error at once, so after a failure the later calls do nothing;
// the writer's destructor then removes the temporary file.
QString WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter file;
    QString err = file.Open(path);
    if (err.isEmpty()) err = file.Write(bytes.constData(), size_t(bytes.size()));
    if (err.isEmpty()) err = file.Commit();
    return err;
}

// A descriptor still open means the file was never committed: the half-written temporary file is
// closed and removed, and the target stays as it was.
AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempName_.constData());
    }
}

QString AtomicFileWriter::Open(const QString& path)
{
    // Errors are sticky: after a failure, every call answers with the same message.
    if (!error_.isEmpty()) return error_;
    if (fd_ >= 0) return Fail(EALREADY);  // one file per writer
    path_ = path;
    if (path.isEmpty()) return error_ = CreateError(path, ENOENT);
    // Write through a symbolic link to the file it names.
    QString target = path;
    const QFileInfo fi(path);
    if (fi.isSymLink()) {
        const QString t = fi.symLinkTarget();
        if (!t.isEmpty()) target = t;
    }
    // A folder, or a link to one, is refused before any file is made.
    if (QFileInfo(target).isDir()) return error_ = CreateError(path, EISDIR);
    // Only a regular file is ever replaced: renaming over a FIFO or a device
    // node (or a link to one) would not write what its name promises.
    if (ExistsAndIsNotRegular(QFile::encodeName(path)) || ExistsAndIsNotRegular(QFile::encodeName(target)))
        return error_ = NotRegularError(path);
    targetName_ = QFile::encodeName(target);
    dir_ = ExtractFilePath(target);
    // The temporary name must stay within the file-name limit of the folder.
    const QString base = ExtractFileName(target).left(180);

    // The generator is shared across threads, so its draws are serialised by the mutex.
    static std::mutex rngMutex;
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        quint64 r;
        {
            std::lock_guard<std::mutex> lock(rngMutex);
            r = rng();
        }
        // The temporary file sits in the target's folder so that the rename stays on one file
        // system, and its leading dot hides it from plain listings.
        tempName_ = QFile::encodeName(dir_ + u'.' + base + u'.' + QString::number(r, 36) + QStringLiteral(".tmp"));
        // O_EXCL never opens an existing file. A clash with an existing name (EEXIST) draws a new
        // name, up to 100 times, and any other error ends the attempt at once.
        fd_ = ::open(tempName_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) return error_ = CreateError(path, errno);
    }
    if (fd_ < 0) return error_ = CreateError(path, EEXIST);
    // Keep the mode of the file being replaced.
    struct stat st;
    // fchmod is not masked by the umask, so the new file gets exactly the old permission bits; a
    // target that did not exist keeps 0666 less the umask.
    if (::stat(targetName_.constData(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    return QString();
}

QString AtomicFileWriter::Fail(int err)
{
    // Closing and removing the temporary file here leaves the destructor nothing to do.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempName_.constData());
    }
    return error_ = QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path_), ErrnoText(err));
}

QString AtomicFileWriter::Write(const char* data, size_t size)
{
    if (!error_.isEmpty()) return error_;
    if (fd_ < 0) return Fail(EBADF);  // not open
    while (size > 0) {
        // write may take less than it was asked to; the loop goes on from where it stopped, and
        // retries after a signal (EINTR).
        const ssize_t w = ::write(fd_, data, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        data += w;
        size -= size_t(w);
    }
    return QString();
}

QString AtomicFileWriter::Commit()
{
    if (!error_.isEmpty()) return error_;
    if (fd_ < 0) return Fail(EBADF);  // not open, or committed already
    // The data reach the disk before the rename, so after a crash the name holds either the old
    // content or the whole new content.
    if (::fsync(fd_) != 0) return Fail(errno);
    const int fd = fd_;
    // fd_ is cleared before close, so neither Fail nor the destructor closes the descriptor a
    // second time, even when close fails.
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName_.constData());
        return error_ = QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path_), ErrnoText(err));
    }
    // Something else may have taken the name while the file was written.
    if (ExistsAndIsNotRegular(targetName_)) {
        ::unlink(tempName_.constData());
        return error_ = NotRegularError(path_);
    }
    // rename replaces an existing target in one step, so readers see either the old file or the
    // new one, never a mix.
    if (::rename(tempName_.constData(), targetName_.constData()) != 0) {
        const int err = errno;
        ::unlink(tempName_.constData());
        return error_ = CreateError(path_, err);
    }
    // Make the rename itself durable.
    const QByteArray dirName = QFile::encodeName(dir_.isEmpty() ? QStringLiteral(".") : dir_);
    // A target without a '/' lives in the current folder, hence "."; a folder that cannot be
    // opened only skips this last sync.
    const int dfd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return QString();
}

// error may be null when the caller wants no message.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* error)
{
    // Opened without waiting (a FIFO would block a plain open until a
    // writer comes) and read only when it is a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), ErrnoText(errno));
        return false;
    }
    struct stat st;
    // Anything but a regular file, such as a FIFO, a device or a folder, is refused before any
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile f;
    // From here on QFile owns the descriptor and closes it itself; when taking it over fails, the
    // code closes it instead.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error) *error = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    // bytes is assigned before the error check, so after a read error it holds whatever readAll
    // returned.
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

}  // namespace rtl
