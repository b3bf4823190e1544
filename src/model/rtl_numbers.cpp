// Run-time helpers, number formatting: see rtl.h.
#include "model/rtl.h"
#include "model/rtl_internal.h"
#include "model/rtl_numberformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace rtl {

using namespace detail;

double RoundTo(double v, int decimals)
{
    if (!std::isfinite(v)) return v;
    Decimal d = ToDecimal(v);
    RoundDecimal(d, decimals);
    if (d.digits.empty()) return 0.0;
    std::string text = std::string(v < 0 ? "-0." : "0.") + d.digits.c_str() + "e" + std::to_string(d.point);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return r;
}

namespace {

void Append(std::u16string& out, const QString& text)
{
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

void AppendDigits(std::u16string& out, const std::string& digits)
{
    for (char c : digits) out.push_back(char16_t(c));
}

// Splits a number pattern into its ";" sections (quotes respected).
QStringList SplitSections(const QString& pattern)
{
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

struct NumSection {
    std::vector<NumToken> tokens;
    bool thousands = false;
    bool placeholders = false;  // holds at least one "0" or "#"
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool scientific = false;
    bool plain = false;  // placeholders and a point only, no text
};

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
        if (c == u'.' && !afterPoint && !ns.scientific) {
            afterPoint = true;
            ns.tokens.push_back({NumToken::Point, {}});
            continue;
        }
        if (c == u',') {
            if (!afterPoint) ns.thousands = true;
            continue;
        }
        literal(QString(c));
    }
    ns.minIntDigits = firstZeroInt < 0 ? 0 : ns.intPlaceholders - firstZeroInt;
    ns.plain = ns.placeholders && !ns.scientific &&
               std::none_of(ns.tokens.begin(), ns.tokens.end(),
                            [](const NumToken& t) { return t.kind == NumToken::Literal; });
    return ns;
}

// A whole pattern, parsed once: the positive section always, the negative
// and zero ones when present and not empty.
struct NumPattern {
    bool general = false;  // the empty pattern
    NumSection sections[3];
    bool present[3] = {true, false, false};
};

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
    int n = ns.maxDecimals;
    while (n > ns.minDecimals && DigitAt(d, (long long)d.point + n - 1) == '0') --n;
    return n;
}

// Writes the magnitude of a value, already rounded to the section's
// decimals, by the section's placeholders and literals.
void ApplyFixed(std::u16string& out, const NumSection& ns, const Decimal& d, const FormatSettings& fs)
{
    // Integer digits: those of the value, padded with zeros to the minimum.
    const int valueInt = (!d.digits.empty() && d.point > 0) ? d.point : 0;
    const int L = std::max(valueInt, ns.minIntDigits);
    const int pad = L - valueInt;
    auto intDigit = [&](int idx) -> char16_t { return idx < pad ? u'0' : char16_t(DigitAt(d, idx - pad)); };
    const int fracCount = FractionDigits(ns, d);

    const int P = ns.intPlaceholders;
    int intSeen = 0;    // integer placeholders met so far
    int nextDigit = 0;  // next integer digit to write
    int fracSeen = 0;
    bool afterPoint = false;
    auto emitDigit = [&](int idx) {
        out.push_back(intDigit(idx));
        const int fromRight = L - 1 - idx;
        if (ns.thousands && fromRight > 0 && fromRight % 3 == 0) out.push_back(fs.ThousandSeparator.unicode());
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
                for (; nextDigit <= target && nextDigit < L; ++nextDigit) emitDigit(nextDigit);
                ++intSeen;
            } else {
                if (fracSeen < fracCount) out.push_back(char16_t(DigitAt(d, (long long)d.point + fracSeen)));
                ++fracSeen;
            }
            break;
        case NumToken::Point:
            afterPoint = true;
            if (fracCount > 0) out.push_back(fs.DecimalSeparator.unicode());
            break;
        case NumToken::Literal:
            Append(out, t.text);
            break;
        case NumToken::Exponent:
            break;
        }
    }
}

// ApplyFixed for a plain section, from the value rounded to a whole
// number of its last decimal place (n = 0 for zero): with no text in the
// section, the integer digits come first, then the point and the decimals.
void ApplyPlainFixed(std::u16string& out, const NumSection& ns, uint64_t n, const FormatSettings& fs)
{
    char digits[24];
    const int len = n == 0 ? 0 : int(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    const int point = len - ns.maxDecimals;  // digits before the decimal point
    auto digitAt = [&](int idx) { return idx >= 0 && idx < len ? char16_t(digits[idx]) : u'0'; };
    const int valueInt = std::max(point, 0);
    const int L = std::max(valueInt, ns.minIntDigits);
    const int pad = L - valueInt;
    int fracCount = ns.maxDecimals;
    while (fracCount > ns.minDecimals && digitAt(point + fracCount - 1) == u'0') --fracCount;

    // Written in place: the text's length is known but for the separators.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(L + (ns.thousands ? L / 3 : 0) + 1 + fracCount));
    char16_t* p = out.data() + start;
    for (int idx = 0; idx < L; ++idx) {
        *p++ = idx < pad ? u'0' : digitAt(idx - pad);
        const int fromRight = L - 1 - idx;
        if (ns.thousands && fromRight > 0 && fromRight % 3 == 0) *p++ = fs.ThousandSeparator.unicode();
    }
    if (fracCount > 0) {
        *p++ = fs.DecimalSeparator.unicode();
        for (int k = 0; k < fracCount; ++k) *p++ = digitAt(point + k);
    }
    out.resize(std::size_t(p - out.data()));
}

void ApplyScientific(std::u16string& out, const NumSection& ns, double v, const FormatSettings& fs)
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
        if (m.point > intW) {  // carried into a new digit
            ++exp;
            m.point = intW;
            RoundDecimal(m, ns.maxDecimals);
        }
        d = m;
    }
    std::string intDigits = IntegerDigits(d);
    if (intDigits.empty()) intDigits.push_back('0');
    const int fracCount = FractionDigits(ns, d);
    bool intWritten = false, afterPoint = false;
    int fracSeen = 0;
    for (const auto& t : ns.tokens) {
        switch (t.kind) {
        case NumToken::Zero:
        case NumToken::Hash:
            if (!afterPoint) {
                if (!intWritten) AppendDigits(out, intDigits);
                intWritten = true;
            } else {
                if (fracSeen < fracCount) out.push_back(char16_t(DigitAt(d, (long long)d.point + fracSeen)));
                ++fracSeen;
            }
            break;
        case NumToken::Point:
            afterPoint = true;
            if (!intWritten) {
                AppendDigits(out, intDigits);
                intWritten = true;
            }
            if (fracCount > 0) out.push_back(fs.DecimalSeparator.unicode());
            break;
        case NumToken::Literal:
            Append(out, t.text);
            break;
        case NumToken::Exponent: {
            out.push_back(t.text[0].unicode());
            if (exp < 0) out.push_back(u'-');
            else if (t.text[1] == u'+') out.push_back(u'+');
            const std::string e = std::to_string(std::abs(exp));
            for (int i = int(e.size()); i < t.expDigits; ++i) out.push_back(u'0');
            AppendDigits(out, e);
            break;
        }
        }
    }
}

// Formats `value` by one section after the first `start` characters of
// `out`; false when it rounds to zero and `zeroFails` asks to let the
// caller choose the zero section instead.
bool FormatSection(std::u16string& out, std::size_t start, const NumSection& ns, double value, bool addMinus,
                   bool zeroFails, const FormatSettings& fs)
{
    out.resize(start);  // keeps the capacity
    if (!ns.placeholders) {
        if (zeroFails && value == 0) return false;
        for (const auto& t : ns.tokens)
            if (t.kind == NumToken::Literal) Append(out, t.text);
        return true;
    }
    if (ns.scientific) {
        if (zeroFails && value == 0) return false;
        if (addMinus && value != 0) out.push_back(u'-');
        ApplyScientific(out, ns, value, fs);
        return true;
    }
    const bool quick = g_quickRounding.load(std::memory_order_relaxed);
    uint64_t whole = 0;
    if (quick && ns.plain && QuickRoundedWhole(value, ns.maxDecimals, whole)) {
        if (zeroFails && whole == 0) return false;
        if (addMinus && whole != 0) out.push_back(u'-');
        ApplyPlainFixed(out, ns, whole, fs);
        return true;
    }
    Decimal d;
    if (!quick || !QuickRoundedDecimal(value, ns.maxDecimals, d)) {
        d = ToDecimal(value);
        RoundDecimal(d, ns.maxDecimals);
    }
    if (zeroFails && d.digits.empty()) return false;
    if (addMinus && !d.digits.empty()) out.push_back(u'-');
    ApplyFixed(out, ns, d, fs);
    return true;
}

// Appends the text of `v` by a parsed pattern.
void FormatTo(std::u16string& out, const NumPattern& p, double v, const FormatSettings& fs)
{
    if (std::isnan(v)) {
        out.append(u"NAN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? u"-INF" : u"INF");
        return;
    }
    if (p.general) {
        Append(out, GeneralFloat(v, fs.DecimalSeparator));
        return;
    }

    const std::size_t start = out.size();
    if (v < 0) {
        if (p.present[1]) {
            if (FormatSection(out, start, p.sections[1], v, false, true, fs)) return;
        } else if (FormatSection(out, start, p.sections[0], v, true, true, fs)) {
            return;
        }
    } else if (v > 0) {
        if (FormatSection(out, start, p.sections[0], v, false, true, fs)) return;
    }
    // Zero, or a value that rounds to zero: the zero section, else the
    // positive one, never with a minus sign.
    FormatSection(out, start, p.sections[p.present[2] ? 2 : 0], 0.0, false, false, fs);
}

QString FormatToString(const NumPattern& p, double v, const FormatSettings& fs)
{
    // One buffer per thread keeps its capacity from call to call.
    static thread_local std::u16string buffer;
    buffer.clear();
    FormatTo(buffer, p, v, fs);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), qsizetype(buffer.size()));
}

}  // namespace

void SetQuickRoundingForTests(bool on) { g_quickRounding.store(on); }

QString FormatFloat(const QString& pattern, double v) { return FormatFloat(pattern, v, Settings()); }

QString FormatFloat(const QString& pattern, double v, const FormatSettings& fs)
{
    return FormatToString(CachedPattern(pattern), v, fs);
}

struct NumberFormat::Parsed : NumPattern {
    explicit Parsed(const QString& pattern) : NumPattern(ParsePattern(pattern)) {}
};

NumberFormat::NumberFormat(const QString& pattern) : parsed_(std::make_shared<const Parsed>(pattern)) {}

QString NumberFormat::Format(double v, const FormatSettings& fs) const { return FormatToString(*parsed_, v, fs); }

void NumberFormat::AppendTo(std::u16string& out, double v, const FormatSettings& fs) const
{
    FormatTo(out, *parsed_, v, fs);
}

}  // namespace rtl
