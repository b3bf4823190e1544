#include "model/AmountHelper.h"

#include "model/AmountSigns.h"
#include "model/ReaderText.h"
#include "model/rtl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// A three-letter code A-Z packed into 15 bits.
inline int PackCode(const QChar* p)
{
    return ((p[0].unicode() - u'A') << 10) | ((p[1].unicode() - u'A') << 5) | (p[2].unicode() - u'A');
}
inline bool IsUpperAscii(QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }

// The currency codes packed, in list order.
const std::vector<int>& PackedCodes()
{
    static const std::vector<int> packed = [] {
        std::vector<int> out;
        for (const QString& c : amount_signs::CurrencyCodes()) out.push_back(PackCode(c.constData()));
        return out;
    }();
    return packed;
}

// Every run of three upper-case letters A-Z in s, packed.
void LetterTriples(const QString& s, std::vector<int>& out)
{
    out.clear();
    const QChar* p = s.constData();
    int run = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        run = IsUpperAscii(p[i]) ? run + 1 : 0;
        if (run >= 3) out.push_back(PackCode(p + i - 2));
    }
}

// Removes every occurrence of each currency code, in list order. A code can
// only occur where three capital letters stand together, which lets the
// common all-digit texts skip the list.
bool RemoveCurrencyCodes(QString& s)
{
    std::vector<int> triples;
    LetterTriples(s, triples);
    if (triples.empty()) return false;
    bool changed = false;
    const std::vector<int>& packed = PackedCodes();
    const QStringList& codes = amount_signs::CurrencyCodes();
    for (size_t i = 0; i < packed.size(); ++i) {
        bool present = false;
        for (int w : triples)
            if (w == packed[i]) {
                present = true;
                break;
            }
        if (!present) continue;
        s.remove(codes[int(i)]);
        changed = true;
        LetterTriples(s, triples);
        if (triples.empty()) break;
    }
    return changed;
}

inline QChar LastChar(const QString& s) { return s.isEmpty() ? QChar() : s.back(); }

// Text to double: "." as decimal point, optional sign (any minus sign),
// digits, optional exponent; the whole text must be used and the value
// finite.
bool TextToDouble(QStringView text, double& value)
{
    std::string a;
    a.reserve(size_t(text.size()));
    for (QChar c : text) {
        char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E';
        if (!ok) {
            if (!amount_signs::IsMinusSign(u)) return false;  // also keeps out "nan", "inf" and hex forms
            u = u'-';
        }
        a.push_back(char(u));
    }
    if (a.empty()) return false;
    size_t start = 0;
    if (a[0] == '+') {
        start = 1;
        if (a.size() > 1 && (a[1] == '-' || a[1] == '+')) return false;
    }
    const char* b = a.data() + start;
    const char* e = a.data() + a.size();
    if (b == e) return false;
    double v = 0;
    const auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

namespace {

// First positions (1-based, 0 when absent) of ".", "," and " " in a text.
struct Marks {
    qsizetype n = 0, p = 0, k = 0, b = 0;
    bool secondComma = false;  // another "," after the first
    static Marks Of(const QString& s)
    {
        Marks m;
        m.n = s.size();
        for (qsizetype i = 0; i < m.n; ++i) {
            switch (s[i].unicode()) {
            case u'.':
                if (!m.p) m.p = i + 1;
                break;
            case u',':
                if (!m.k)
                    m.k = i + 1;
                else
                    m.secondComma = true;
                break;
            case u' ':
                if (!m.b) m.b = i + 1;
                break;
            default:
                break;
            }
        }
        return m;
    }
};

enum : unsigned { kDropDots = 1, kDropCommas = 2, kDropSpaces = 4, kCommaToDot = 8 };

// Removes all dots, commas and/or spaces and turns commas into dots, in one
// pass; `m` describes the result afterwards.
void Rewrite(QString& s, Marks& m, unsigned what)
{
    const bool touches = ((what & kDropDots) && m.p) || ((what & (kDropCommas | kCommaToDot)) && m.k) ||
                         ((what & kDropSpaces) && m.b);
    if (!touches) return;
    QString r;
    r.reserve(s.size());
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'.' && (what & kDropDots)) continue;
        if (c == u' ' && (what & kDropSpaces)) continue;
        if (c == u',') {
            if (what & kDropCommas) continue;
            if (what & kCommaToDot) {
                r += u'.';
                continue;
            }
        }
        r += ch;
    }
    s = r;
    m = Marks::Of(s);
}

}  // namespace

// ---------------------------------------------------------------- cleanup

namespace {

using amount_signs::IsDigit;
using amount_signs::IsMinusSign;

// The shape of a number: an optional leading minus sign, then digits, "."
// and "," (Plain), or those with spaces, no-break spaces and "'" between
// them (Grouped), with a digit at both ends.
enum class TShape { None, Plain, Grouped };
TShape ShapeOf(QStringView t)
{
    if (!t.isEmpty() && IsMinusSign(t[0].unicode())) t = t.mid(1);
    if (t.isEmpty() || !IsDigit(t.front().unicode()) || !IsDigit(t.back().unicode())) return TShape::None;
    TShape shape = TShape::Plain;
    for (QChar ch : t) {
        const char16_t c = ch.unicode();
        if (IsDigit(c) || c == u'.' || c == u',') continue;
        if (c != u' ' && c != u'\u00A0' && c != u'\'') return TShape::None;
        shape = TShape::Grouped;
    }
    return shape;
}

// A plain number without a comma and with at most one ".".
bool IsPlainDecimal(QStringView t)
{
    return ShapeOf(t) == TShape::Plain && !t.contains(u',') && t.count(u'.') <= 1;
}

// A comma before the last two characters is a decimal comma.
QString DecimalComma(const QString& s)
{
    if (s.size() < 3 || s[s.size() - 3] != u',') return s;
    QString t = s;
    t.remove(u' ');
    t.remove(u'.');
    if (t.size() >= 3) t[t.size() - 3] = u'.';
    return t;
}

// The amount a cleaned-up text reads as, in `d`: false (d = 0) when it
// does not read or goes past MaxAmount (then `pastLimit` is set, when given).
bool ReadCleanAmount(QStringView s, double& d, bool* pastLimit)
{
    double v = 0;
    if (!TextToDouble(s, v) || v > TAmountHelper::MaxAmount) {
        if (pastLimit && v > TAmountHelper::MaxAmount) *pastLimit = true;
        d = 0;
        return false;
    }
    d = v + 0.0;  // -0 becomes 0
    return true;
}

}  // namespace

QString TAmountHelper::AmountCleanup(const QString& sAmount)
{
    return Cleanup(amount_signs::WithoutCurrencySigns(amount_signs::Prepared(sAmount)));
}

QString TAmountHelper::Cleanup(const QString& amount)
{
    // Shortcut for plain numbers and plain numbers in parentheses: every
    // step below leaves them as they are except the sign of the
    // parentheses, the no-break spaces and "'" that go, and the decimal
    // comma (tests compare both ways).
    if (FUseFastPaths) {
        auto quick = [](const QString& number, TShape shape) {
            if (shape == TShape::Plain) return DecimalComma(number);
            QString t = number;
            t.remove(QChar(u'\u00A0'));
            t.remove(u'\'');
            return DecimalComma(t);
        };
        const TShape shape = ShapeOf(amount);
        if (shape != TShape::None) return quick(amount, shape);
        const qsizetype n = amount.size();
        if (n >= 3 && amount[0] == u'(' && amount[n - 1] == u')' && amount[1] != u'-') {
            const QString inner = amount.mid(1, n - 2);
            const TShape innerShape = ShapeOf(inner);
            if (innerShape != TShape::None) {
                // The full rules test the inner text with its ")" (one longer).
                const bool negative = inner.size() < MaxAmountLength && isThisAmount(inner);
                return quick(negative ? u'-' + inner : inner, innerShape);
            }
        }
    }

    using readertext::Pattern;
    struct Patterns {
        Pattern macronDollar{u"\u00AF$"}, underscoreDollar{u"_$"}, twoDashes{u"--"}, usDollar{u"US$"},
            ttDollar{u"TT$"}, rsDot{u"RS."}, rs{u"RS"}, rd{u"RD"}, badEuro{u"\u00E2\u201A\u00AC"},
            pos{u"POS"}, spaceDR{u" DR"}, dr{u"DR"}, od{u"OD"}, spaceD{u" D"}, spaceCR{u" CR"},
            spaceKT{u" KT"}, crSpace{u"CR "}, cr{u"CR"}, kt{u"KT"}, h{u"H"}, db{u"DB"};
    };
    static const Patterns P;

    readertext::TextWork w(rtl::UpperCase(rtl::Trim(amount)));
    const QString& s = w.str();

    // Parentheses make the amount negative.
    if (w.Contains(u'(') && w.Contains(u')')) {
        const int p1 = rtl::Pos(QStringLiteral("("), s);
        const int p2 = rtl::Pos(QStringLiteral(")"), s);
        if (isThisAmount(rtl::Copy(s, p1 + 1, p2 - 1))) {
            QString t = s;
            t.remove(t.indexOf(u')'), 1);
            t.remove(t.indexOf(u'('), 1);
            w.Set(u'-' + t);
        }
    }

    w.ReplaceAll(P.macronDollar, QStringLiteral("-"));
    w.ReplaceAll(P.underscoreDollar, QStringLiteral("-"));
    w.ReplaceChar(QChar(0x00AD), u'-');
    w.ReplaceChar(QChar(0x0096), u'-');
    w.RemoveAll(P.twoDashes);
    w.RemoveChar(u'+');
    if (s.startsWith(u'#')) w.RemoveChar(u'#');
    w.RemoveChar(u'=');
    w.RemoveChar(u'(');
    w.RemoveChar(u')');
    w.RemoveChar(u'[');
    w.RemoveChar(u']');
    w.RemoveAll(P.usDollar);
    w.RemoveAll(P.ttDollar);
    w.RemoveAll(P.rsDot);
    w.RemoveAll(P.rs);

    {
        QString t = s;
        if (RemoveCurrencyCodes(t)) w.Set(t);
    }

    w.RemoveAll(P.rd);
    w.RemoveAll(P.badEuro);  // the euro sign read in the wrong code page
    w.RemoveChar(u'$');
    w.RemoveChar(QChar(0x20AC));
    w.RemoveChar(QChar(0x00A3));
    w.RemoveChar(QChar(0x00A5));
    w.RemoveChar(QChar(0x00C2));
    w.RemoveChar(QChar(0x00A8));
    w.RemoveChar(QChar(0x00A4));
    w.RemoveAll(P.pos);

    // Debit and credit suffixes.
    if (s.size() >= 3 && s.endsWith(P.spaceDR.text)) {
        if (s.startsWith(u'-'))
            w.RemoveAll(P.spaceDR);
        else
            w.ReplaceAll(P.spaceDR, QStringLiteral("-"));
    }
    if (s.size() >= 2 && s.endsWith(P.dr.text)) {
        if (s.startsWith(u'-'))
            w.RemoveAll(P.dr);
        else
            w.ReplaceAll(P.dr, QStringLiteral("-"));
    }
    if (s.size() >= 2 && s.endsWith(P.od.text)) w.ReplaceAll(P.od, QStringLiteral("-"));
    if (s.size() >= 2 && s.endsWith(P.spaceD.text)) {
        if (s.startsWith(u'-'))
            w.RemoveAll(P.spaceD);
        else
            w.ReplaceAll(P.spaceD, QStringLiteral("-"));
    }
    if (LastChar(s) == u'D') {
        // An amount that already carries its minus keeps it: "-100D" is -100.
        const QString t = s.left(s.size() - 1);
        w.Set(t.startsWith(u'-') ? t : u'-' + t);
    }
    if (LastChar(s) == u'C') w.Set(s.left(s.size() - 1));
    if (FDRCRMode == 1) {
        w.ReplaceFirst(P.spaceCR, QStringLiteral("-"));
        w.ReplaceFirst(P.spaceKT, QStringLiteral("-"));
        w.ReplaceFirst(P.crSpace, QStringLiteral("-"));
        if (s.endsWith(P.cr.text)) w.ReplaceFirst(P.cr, QStringLiteral("-"));
        if (s.endsWith(P.kt.text)) w.ReplaceFirst(P.kt, QStringLiteral("-"));
        if (s.size() >= 2 && s.endsWith(u'-')) w.Set(u'-' + s.left(s.size() - 1));
    } else {
        w.RemoveFirst(P.cr);
        w.RemoveFirst(P.kt);
        w.RemoveFirst(P.h);
    }
    if (s.size() >= 2 && s.endsWith(P.db.text)) {
        if (s.startsWith(u'-')) {
            w.RemoveAll(P.db);
        } else {
            QString t = s;
            t.remove(P.db.text);
            w.Set(u'-' + t);
        }
    }

    w.RemoveChar(u'R');
    w.RemoveChar(QChar(0x00A0));
    w.RemoveChar(u'\'');

    if (s.size() >= 3 && s[s.size() - 3] == u',') w.Set(DecimalComma(s));

    // "\1,000": a yen sign written as a backslash.
    if (s.size() >= 2 && s.startsWith(u'\\')) {
        const QString rest = s.mid(1);
        if (isThisAmount(rest)) {
            QString t = rest;
            t.remove(u',');
            w.Set(t);
        }
    }
    return s;
}

// ------------------------------------------------------------- conversion

bool TAmountHelper::TryConvertAmount(const QString& sValue, double& d, bool keepalphas, TAmountReading* how)
{
    if (how) *how = TAmountReading{};
    bool* pastLimit = how ? &how->PastLimit : nullptr;
    // The conversion reads "." as the decimal point on its own (TextToDouble)
    // and so never depends on the process-wide separators.
    if (sValue.size() > MaxAmountLength) return false;  // d untouched

    // Shortcut for the common plain amount (a minus sign once at the front,
    // digits, at most one "." between digits): every rule below leaves it
    // as it is, any minus sign read as "-".
    if (FUseFastPaths && IsPlainDecimal(sValue)) return ReadCleanAmount(sValue, d, pastLimit);

    // Every rule below reads the minus signs as "-" and the thousands
    // separators of every locale as the no-break space or "'".
    const QString prepared = amount_signs::Prepared(sValue);
    {
        const int h = int(prepared.indexOf(u'#')) + 1;
        const int a = int(prepared.indexOf(u'$')) + 1;
        const int p = int(prepared.indexOf(u'.')) + 1;
        const int k = int(prepared.indexOf(u',')) + 1;
        if (h > 0 && a > 0 && (p > 0 || k > 0)) {
            d = 0;
            return false;
        }
    }
    // The currency signs before and after the number are no part of it.
    const QString value = amount_signs::WithoutCurrencySigns(prepared);
    {
        // A number in front of a dollar sign: "1 $2.00".
        const int a = int(value.indexOf(u'$')) + 1;
        int before = 0;
        if (a > 0 && rtl::TryStrToInt(rtl::Trim(rtl::Copy(value, 1, a - 1)), before) && before != 0) {
            d = 0;
            return false;
        }
    }

    QString s = Cleanup(value);

    // Dots used as thousands separators: 1.234.567.89 and 234.567.89.
    {
        const qsizetype n = s.size();
        if (n >= 11 && s.at(n - 3) == u'.' && s.at(n - 7) == u'.' && s.at(n - 11) == u'.') {
            s.remove(n - 7, 1);
            s.remove(n - 11, 1);
        }
    }
    {
        const qsizetype n = s.size();
        if (n >= 8 && s.at(n - 3) == u'.' && s.at(n - 7) == u'.') s.remove(n - 7, 1);
    }

    // A decimal point before the last two characters while both a "." and a
    // "," stand earlier: not an amount (d untouched).
    {
        const int n = int(s.size());
        const int p = rtl::Pos(QStringLiteral("."), s);
        const int k = rtl::Pos(QStringLiteral(","), s);
        if (rtl::CharAt(s, n - 2) == u'.' && p > 0 && p < n - 2 && k > 0 && k < n - 2) return false;
    }

    if (!s.isEmpty() && s.size() <= MaxAmountLength - 1 && s.endsWith(u'-')) {
        s.chop(1);
        s.prepend(u'-');
    }

    if (!keepalphas) {
        qsizetype i = 0;
        while (i < s.size()) {
            const char16_t c = s.at(i).unicode();
            if (c == u'+' || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9')) break;
            ++i;
        }
        if (i) s.remove(0, i);
    }
    s = rtl::Trim(s);

    // Which of "." and "," is the decimal separator.
    const QString& fixedSep = FDecimalSeparator;
    Marks m = Marks::Of(s);
    if (fixedSep == QStringLiteral(",")) {
        // Without a comma, dots before three digits group thousands ("1.235"
        // is 1235); the clean-up has made a decimal comma a dot already.
        if (m.k > 0 || (m.p > 0 && m.n - s.lastIndexOf(u'.') == 4))
            Rewrite(s, m, kDropDots | kDropSpaces | kCommaToDot);
    } else if (fixedSep == QStringLiteral(".")) {
        if (m.p > 0) Rewrite(s, m, kDropCommas | kDropSpaces);
    } else if (fixedSep.isEmpty()) {
        const qsizetype n = m.n, p = m.p, k = m.k, b = m.b;
        if (p > 0 && k > 0 && k < p)
            Rewrite(s, m, kDropCommas);
        else if (p > 0 && k > 0 && p < k)
            Rewrite(s, m, kDropDots | kCommaToDot);
        else if (b > 0 && k > 0 && b < k)
            Rewrite(s, m, kDropSpaces | kCommaToDot);
        else if (k > 0 && p == 0 && (n - k == 1 || n - k == 2))
            Rewrite(s, m, kDropSpaces | kDropDots | kCommaToDot);
    }
    {
        const qsizetype n = m.n, p = m.p, k = m.k, b = m.b;
        if (k > 0 && (p == 0 || p < k) && (b == 0 || b < k) && !m.secondComma &&
            (n - k == 1 || n - k == 2))
            Rewrite(s, m, kDropDots | kDropSpaces | kCommaToDot);
        else
            Rewrite(s, m, kDropCommas | kDropSpaces);
    }

    if (!keepalphas) {
        qsizetype n = s.size();
        while (n > 0) {
            const char16_t c = s.at(n - 1).unicode();
            if (c == u'-' || c == u'.' || c == u'e' || c == u'E' || (c >= u'0' && c <= u'9')) break;
            --n;
        }
        s.truncate(n);
    }

    if (s.isEmpty() || s == QStringLiteral(".") || s.contains(u'e') || s.contains(u'E')) {
        d = 0;
        return false;
    }
    if (!ReadCleanAmount(s, d, pastLimit)) return false;
    if (how) how->LeftOut = amount_signs::HoldsMoreThanAnAmount(value);
    return true;
}

bool TAmountHelper::IsDashForZero(QStringView s) { return amount_signs::IsDashForZero(s); }

bool TAmountHelper::SameToTheCent(double a, double b)
{
    if (a == b) return true;
    if (std::fabs(a - b) > 0.011) return false;
    return rtl::RoundTo(a, 2) == rtl::RoundTo(b, 2);
}

double TAmountHelper::ConvertAmount(const QString& s)
{
    double d = 0;
    TryConvertAmount(s, d, false);
    return d;
}

bool TAmountHelper::isThisAmount(const QString& s)
{
    if (s.isEmpty()) return false;
    double d = 0;
    return TryConvertAmount(s, d, true);
}

bool TAmountHelper::isThisEAmount(const QString& s)
{
    if (!s.contains(u'E', Qt::CaseInsensitive)) return false;
    // The system's own number format: its decimal separator, no thousands.
    const QChar dec = rtl::Settings().DecimalSeparator;
    QString t = rtl::Trim(s);
    if (dec != u'.') {
        if (t.contains(u'.')) return false;
        t.replace(dec, u'.');
    }
    double v = 0;
    return TextToDouble(t, v) && v > MaxAmount;
}

// ---------------------------------------------------------------- formats

QString TAmountHelper::PrepareAmountFormat(uint8_t Decimals, bool Thousands)
{
    QString f = QStringLiteral("0000000000000").left(Decimals);
    f = QStringLiteral("0.") + f;
    if (Thousands) f = u',' + f;
    return f + QStringLiteral(";-") + f;
}

QString TAmountHelper::NormalizeAmountFormat(const QString& s)
{
    if (s.contains(u';')) return s;
    return s + QStringLiteral(";-") + s;
}

// ------------------------------------------------------------- currencies

const QStringList& TAmountHelper::Currencies() { return amount_signs::CurrencyCodes(); }

void TAmountHelper::FillCurrencies(QStringList& list) { list = Currencies(); }

// --------------------------------------------------------------- settings

void TAmountHelper::SetDecimalSeparator(const QString& decimal) { FDecimalSeparator = decimal; }
void TAmountHelper::SetDRCRTogether(uint8_t value) { FDRCRMode = value; }
void TAmountHelper::SetCROnly() { FDRCRMode |= 1; }
void TAmountHelper::SetDROnly() { FDRCRMode |= 2; }

void TAmountHelper::UseFastPathsForTests(bool on) { FUseFastPaths = on; }

void TAmountHelper::ResetForTests()
{
    FUseFastPaths = true;
    FDecimalSeparator.clear();
    FDRCRMode = 0;
}
