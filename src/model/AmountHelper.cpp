#include "model/AmountHelper.h"

#include "model/ReaderText.h"
#include "model/rtl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The currency codes, in the order they are removed from amount texts.
const char kCurrencyCodes[] =
    "USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,"
    "BIF,BMD,BND,BOB,BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,"
    "DKK,DOP,DZD,EGP,ERN,ETB,EUR,FJD,FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,"
    "HUF,IDR,ILS,IMP,INR,IQD,IRR,ISK,JAD,JEP,JMD,JOD,JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,"
    "LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,MUR,MVR,MWK,MXN,MXP,MYR,"
    "MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PLZ,PYG,QAR,RON,RSD,RUB,RWF,SAR,"
    "SBD,SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,"
    "TWD,TZS,UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD,BTC,ETH";

// The short signs of currencies, other than the three-letter codes above
// and the currency symbols, that spreadsheets' Accounting formats in
// common locales show beside an amount ("-   kr", "- zł", "Kč -"),
// compared without regard to case and without a closing ".".
constexpr std::u16string_view kCurrencyWords[] = {
    u"kr", u"z\u0142", u"zl", u"K\u010D", u"Kc", u"Ft", u"lei", u"\u043B\u0432", u"\u0440", u"\u0440\u0443\u0431",
    u"\u0433\u0440\u043D", u"Br", u"kn", u"din", u"\u0434\u0438\u043D", u"\u0434\u0435\u043D", u"KM",
    u"\u041A\u041C", u"Lek", u"Lek\u00EB", u"TL", u"Fr", u"SFr", u"R", u"Rp", u"RM", u"Rs", u"S/", u"B/", u"Bs",
    u"Gs", u"Q", u"L", u"Ksh", u"Ls", u"Lt", u"DH"};
// The letters that stand right before a currency symbol in the sign of a
// currency: "US$", "R$", "NZ$", "GH₵".
constexpr std::u16string_view kCurrencySymbolPrefixes[] = {
    u"US", u"R", u"C", u"A", u"AU", u"NZ", u"HK", u"NT", u"S", u"RD", u"TT", u"J", u"BZ", u"Mex", u"CA", u"GH", u"Z"};

// A three-letter code A-Z packed into 15 bits.
inline int PackCode(const QChar* p)
{
    return ((p[0].unicode() - u'A') << 10) | ((p[1].unicode() - u'A') << 5) | (p[2].unicode() - u'A');
}
inline bool IsUpperAscii(QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }

struct CurrencyTable {
    QStringList codes;
    std::vector<int> packed;  // same order as codes
    CurrencyTable()
    {
        codes = QString::fromLatin1(kCurrencyCodes).split(u',');
        for (const QString& c : codes) packed.push_back(PackCode(c.constData()));
    }
};

const CurrencyTable& Table()
{
    static const CurrencyTable table;
    return table;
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
    const CurrencyTable& t = Table();
    for (size_t i = 0; i < t.packed.size(); ++i) {
        bool present = false;
        for (int w : triples)
            if (w == t.packed[i]) {
                present = true;
                break;
            }
        if (!present) continue;
        s.remove(t.codes[int(i)]);
        changed = true;
        LetterTriples(s, triples);
        if (triples.empty()) break;
    }
    return changed;
}

inline QChar LastChar(const QString& s) { return s.isEmpty() ? QChar() : s.back(); }

// The signs read as "-": the minus sign of typesetting, the small and the
// full-width hyphen-minus, and the hyphens and dashes that word processors
// and spreadsheets put in its place (hyphen, non-breaking hyphen, figure
// dash, en dash, em dash, horizontal bar, small em dash).
constexpr char16_t kOtherMinusSigns[] = {u'\u2212', u'\uFE63', u'\uFF0D', u'\u2010', u'\u2011',
                                         u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\uFE58'};
inline bool IsOtherMinus(char16_t c)
{
    return c >= u'\u2010' && std::find(std::begin(kOtherMinusSigns), std::end(kOtherMinusSigns), c) != std::end(kOtherMinusSigns);
}
inline bool IsMinus(char16_t c) { return c == u'-' || IsOtherMinus(c); }

// `s` with each other minus sign written "-" (`s` itself when it holds none).
QString WithPlainMinus(const QString& s)
{
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && !IsOtherMinus(p[i].unicode())) ++i;
    if (i == n) return s;
    QString t = s;
    QChar* q = t.data();
    for (; i < n; ++i)
        if (IsOtherMinus(q[i].unicode())) q[i] = u'-';
    return t;
}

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
            if (!IsOtherMinus(u)) return false;  // also keeps out "nan", "inf" and hex forms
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

// A plain number: an optional leading minus sign, then digits, "." and
// ",", with a digit at both ends.
bool IsPlainNumber(QStringView t)
{
    if (!t.isEmpty() && IsMinus(t[0].unicode())) t = t.mid(1);
    if (t.isEmpty()) return false;
    for (QChar ch : t) {
        const char16_t c = ch.unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u',')) return false;
    }
    auto digit = [](QChar ch) { return ch.unicode() >= u'0' && ch.unicode() <= u'9'; };
    return digit(t.front()) && digit(t.back());
}

// A plain number without a comma and with at most one ".".
bool IsPlainDecimal(QStringView t)
{
    return IsPlainNumber(t) && !t.contains(u',') && t.count(u'.') <= 1;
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
    // The other minus signs are "-" for every rule below.
    return Cleanup(WithPlainMinus(sAmount));
}

QString TAmountHelper::Cleanup(const QString& amount)
{
    // Shortcut for plain numbers and plain numbers in parentheses: every
    // step below leaves them as they are except the sign of the parentheses
    // and the decimal comma (tests compare both ways).
    if (FUseFastPaths) {
        if (IsPlainNumber(amount)) return DecimalComma(amount);
        const qsizetype n = amount.size();
        if (n >= 3 && amount[0] == u'(' && amount[n - 1] == u')' && amount[1] != u'-') {
            const QString inner = amount.mid(1, n - 2);
            if (IsPlainNumber(inner)) {
                // The full rules test the inner text with its ")" (one longer).
                const bool negative = inner.size() < MaxAmountLength && isThisAmount(inner);
                return DecimalComma(negative ? u'-' + inner : inner);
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

bool TAmountHelper::TryConvertAmount(const QString& sValue, double& d, bool keepalphas, bool* pastLimit)
{
    if (pastLimit) *pastLimit = false;
    // The conversion reads "." as the decimal point on its own (TextToDouble)
    // and so never depends on the process-wide separators.
    if (sValue.size() > MaxAmountLength) return false;  // d untouched

    // Shortcut for the common plain amount (a minus sign once at the front,
    // digits, at most one "." between digits): every rule below leaves it
    // as it is, any minus sign read as "-".
    if (FUseFastPaths && IsPlainDecimal(sValue)) return ReadCleanAmount(sValue, d, pastLimit);

    // Every rule below reads the other minus signs as "-".
    const QString value = WithPlainMinus(sValue);

    {
        const int h = int(value.indexOf(u'#')) + 1;
        const int a = int(value.indexOf(u'$')) + 1;
        const int p = int(value.indexOf(u'.')) + 1;
        const int k = int(value.indexOf(u',')) + 1;
        if (h > 0 && a > 0 && (p > 0 || k > 0)) {
            d = 0;
            return false;
        }
        // A number in front of a dollar sign: "1 $2.00".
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
        if (m.k > 0) Rewrite(s, m, kDropDots | kDropSpaces | kCommaToDot);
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
    return ReadCleanAmount(s, d, pastLimit);
}

namespace {

bool InWords(QStringView word, const std::u16string_view* words, size_t n)
{
    return std::any_of(words, words + n, [word](std::u16string_view w) {
        return word.compare(QStringView(w.data(), qsizetype(w.size())), Qt::CaseInsensitive) == 0;
    });
}

// True for a word that stands for a currency beside a dash for zero: a
// currency code, a short sign of a currency, or (`beforeSymbol`: a
// currency symbol follows at once) the letters of a sign such as "US$".
bool IsCurrencyWord(QStringView word, bool beforeSymbol)
{
    while (word.endsWith(u'.')) word.chop(1);
    if (word.isEmpty()) return false;
    if (word.size() == 3) {
        for (const QString& code : TAmountHelper::Currencies())
            if (word.compare(code, Qt::CaseInsensitive) == 0) return true;
    }
    return InWords(word, kCurrencyWords, std::size(kCurrencyWords)) ||
           (beforeSymbol && InWords(word, kCurrencySymbolPrefixes, std::size(kCurrencySymbolPrefixes)));
}

}  // namespace

bool TAmountHelper::IsDashForZero(QStringView s)
{
    // One dash; most texts fail here.
    int dashes = 0;
    for (QChar c : s)
        if (IsMinus(c.unicode()) && ++dashes > 1) return false;
    if (dashes != 1) return false;
    // Around it only spaces, currency symbols and the words of currencies.
    qsizetype wordStart = -1;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const QChar c = i < s.size() ? s[i] : QChar(u' ');
        const bool symbol = c.category() == QChar::Symbol_Currency;
        if (!symbol && !c.isSpace() && !IsMinus(c.unicode())) {
            if (wordStart < 0) wordStart = i;
            continue;
        }
        if (wordStart >= 0 && !IsCurrencyWord(s.mid(wordStart, i - wordStart), symbol)) return false;
        wordStart = -1;
    }
    return true;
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

const QStringList& TAmountHelper::Currencies() { return Table().codes; }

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
