// Run-time helpers, text: see rtl.h.
#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/rtl_internal.h"
#include "model/WorkSteps.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace rtl {

using namespace detail;

namespace {

// Every code unit up to 32, the space and the control characters, counts as white space for the
// Trim functions.
inline bool IsLowCode(QChar c) { return c.unicode() <= 32; }

// AnsiUpperCase. ASCII text, the common case, is upper-cased here: the
// same result as the full mapping, without its per-character table
// look-ups.
QString UpperCaseAtOnce(const QString& s)
{
    // The first pass checks that all is ASCII and finds the first lower-case letter; any code unit
    // of 128 or more hands the whole text to Qt's full mapping instead.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype firstLower = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 128) return s.toUpper();
        if (firstLower < 0 && c >= u'a' && c <= u'z') firstLower = i;
    }
    // Nothing to change: s itself comes back, sharing its data, which LongUpperCase uses to tell
    // an unchanged piece.
    if (firstLower < 0) return s;
    QString r = NewText(n);
    char16_t* q = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < n; ++i) q[i] = AsciiUpper(p[i]);
    return r;
}

// AnsiUpperCase of a text of many megabytes, a piece at a time, each told
// to the work steps. Upper-casing maps each character on its own (a pair
// of surrogates as one), so the pieces upper-cased one by one give the
// whole upper-cased.
QString LongUpperCase(const QString& s)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    QString r;
    bool changed = false;
    for (qsizetype from = 0; from < n;) {
        const qsizetype to = TextPieceEnd(s, from);
        // The piece is a view on s's own characters, so an all-upper ASCII piece comes back still
        // pointing into s, with no copy.
        const QString piece = QString::fromRawData(reinterpret_cast<const QChar*>(p + from), to - from);
        const QString upper = UpperCaseAtOnce(piece);
        // A result with other data than the piece counts as changed; until then r stays empty, and
        // if no piece changes s is returned as it was.
        if (!changed && upper.constData() != piece.constData()) {
            // The first piece that changes: the ones before stay as they were.
            changed = true;
            r = NewText(n);
            r.truncate(0);
            // from is the count of characters already seen, all unchanged, so they are copied as
            // they stand.
            r.append(QStringView(p, from));
        }
        if (changed)
            r.append(upper);
        // Progress is reported per piece, in characters.
        WorkDone(to - from);
        from = to;
    }
    return changed ? r : s;
}

}  // namespace

// Strips code units up to 32 from both ends; with nothing to strip s itself is returned. Example:
// "\t ab \n" gives "ab".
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

// Positions are 1-based: the result is where the first match at or after offset starts, or 0 for
// none, empty input or an offset past the end. Example: Pos("b", "abcb", 3) searches from index 2
// and returns 4.
static int PosImpl(const QString& sub, const QString& s, int offset, Qt::CaseSensitivity cs)
{
    if (sub.isEmpty() || s.isEmpty()) return 0;
    // An offset below 1 searches from the start.
    if (offset < 1) offset = 1;
    if (offset > s.size()) return 0;
    const qsizetype i = s.indexOf(sub, offset - 1, cs);
    return i < 0 ? 0 : int(i + 1);
}

int Pos(const QString& sub, const QString& s, int offset) { return PosImpl(sub, s, offset, Qt::CaseSensitive); }
int PosText(const QString& sub, const QString& s, int offset) { return PosImpl(sub, s, offset, Qt::CaseInsensitive); }

// index is 1-based and raised to 1 when lower; count is cut at the text's end. Example:
// Copy("hello", 2, 10) starts at 1 and takes min(10, 4) = 4 characters, "ello".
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

QChar CharAt(const QString& s, int index)
{
    // A null QChar for any index outside 1..size.
    if (index < 1 || index > s.size()) return QChar();
    return s[index - 1];
}

QString UpperCase(const QString& s)
{
    // Each code unit is mapped with AsciiUpper; a text longer than kWorkPiece is mapped in the
    // ranges InWorkPieces hands out, straight into a new text.
    if (s.size() > kWorkPiece) {
        // A text of many megabytes, a piece at a time, each told to the
        // work steps.
        QString r = NewText(s.size());
        const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
        char16_t* q = reinterpret_cast<char16_t*>(r.data());
        InWorkPieces(s.size(), [p, q](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) q[i] = AsciiUpper(p[i]);
        });
        return r;
    }
    QString r = s;
    // data() gives r its own copy of the characters, so s is left untouched.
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

QString CaseFolded(const QString& s)
{
    // Three ways: any code unit of 0x80 or more needs Qt's full folding; ASCII with some A..Z goes
    // through LowerCase; otherwise s comes back as it is.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    unsigned high = 0;  // unsigned, so that the scan is widened
    unsigned upper = 0;
    for (qsizetype i = 0; i < n; ++i) {
        high |= unsigned(p[i] >= 0x80);
        upper |= unsigned(p[i] >= u'A' && p[i] <= u'Z');
    }
    if (high) return s.toCaseFolded();
    return upper ? LowerCase(s) : s;
}

QString AnsiUpperCase(const QString& s)
{
    // Texts longer than kWorkPiece go piece by piece, so that progress is reported.
    return s.size() > kWorkPiece ? LongUpperCase(s) : UpperCaseAtOnce(s);
}
QString AnsiLowerCase(const QString& s) { return s.toLower(); }

int CompareText(const QString& a, const QString& b)
{
    // Compares code unit by code unit after AsciiUpper; the first difference decides, else the
    // shorter text is less. Example: "abc" against "ABD" gives 'C' - 'D' = -1; "ab" against "abc"
    // gives -1.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = AsciiUpper(a[i].unicode());
        const int cb = AsciiUpper(b[i].unicode());
        if (ca != cb) return ca - cb;
    }
    return int(a.size() - b.size());
}

// The length check first spares the scan when the sizes differ.
bool SameText(const QString& a, const QString& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }
bool AnsiSameText(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    // Short texts, and texts of different lengths, go to a single Qt comparison.
    if (n <= kWorkPiece || b.size() != n) return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    // Two texts of many megabytes, compared a piece at a time, each told
    // to the work steps. The comparison folds each character on its own (a
    // pair of surrogates as one), so texts of one length are the same
    // exactly when their pieces are, cut at the same places and never
    // inside a pair of either.
    for (qsizetype from = 0; from < n;) {
        qsizetype to = std::min(n, from + kWorkPiece);
        // The cut moves on while the unit before it is a high surrogate in either text, so no pair
        // is split: with a[to - 1] a high surrogate, to grows by one and the low surrogate joins
        // this piece.
        while (to < n && (a.at(to - 1).isHighSurrogate() || b.at(to - 1).isHighSurrogate()))
            ++to;
        if (QStringView(a).mid(from, to - from).compare(QStringView(b).mid(from, to - from), Qt::CaseInsensitive) != 0)
            return false;
        WorkDone(to - from);
        from = to;
    }
    return true;
}
bool StartsText(const QString& prefix, const QString& s) { return s.startsWith(prefix, Qt::CaseInsensitive); }
bool EndsText(const QString& suffix, const QString& s) { return s.endsWith(suffix, Qt::CaseInsensitive); }
bool ContainsText(const QString& s, const QString& sub) { return s.contains(sub, Qt::CaseInsensitive); }

// Without rfReplaceAll only the first match is replaced. The search resumes after each
// replacement, so inserted text is never searched again: "a" to "aa" in "aa" gives "aaaa".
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
    if (i >= n) return false;
    // Magnitude limit: maxV for positive, -minV for negative (as unsigned).
    const quint64 limit = neg ? quint64(-(minV + 1)) + 1 : quint64(maxV);
    quint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        // Only ASCII digits are taken; spaces, a lone sign or a second sign make the text fail.
        if (c < u'0' || c > u'9') return false;
        const unsigned d = unsigned(c - u'0');
        // Checks that acc * 10 + d stays within limit before computing it, so acc never wraps.
        // Example: "2147483648" against limit 2147483647 fails at the last digit, as acc =
        // 214748364 > (2147483647 - 8) / 10 = 214748363; with a minus sign the limit is 2147483648
        // and it passes.
        if (acc > (limit - d) / 10) return false;
        acc = acc * 10 + d;
    }
    out = neg ? qint64(0 - acc) : qint64(acc);
    return true;
}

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
    // def for any text TryStrToInt rejects, values out of range included.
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
    // Spaces (only U+0020) are cut at both ends and the rest is rebuilt as ASCII for
    // std::from_chars: a '+' is dropped and fs.DecimalSeparator becomes '.'. Example: with
    // DecimalSeparator ',' "-1,5e3" becomes "-1.5e3", while "1.000" fails, as no thousands
    // separator is taken.
    const qsizetype n = s.size();
    qsizetype i = 0, e = n;
    while (i < e && s[i] == u' ') ++i;
    while (e > i && s[e - 1] == u' ') --e;
    std::string text;
    text.reserve(size_t(e - i));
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
    // A separator or sign without digits, such as "," or "-", is no number.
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
        if (expDigits == 0) return false;
    }
    // Anything left after the number and its exponent, as in "12abc", fails.
    if (i != e) return false;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // an overflow is not a number; an underflow reads as 0
        bool nonzero = false;
        // Scans the mantissa for a non-zero digit: with one and a positive exponent the value
        // overflowed, so "1e400" fails while "1e-400" reads as 0.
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

}  // namespace rtl
