// What an amount text may carry besides its digits: see AmountSigns.h.
#include "model/AmountSigns.h"

#include "model/AmountHelper.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace amount_signs {

namespace {

// The currency codes, in the order the clean-up removes them.
const char kCurrencyCodes[] =
    "USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,"
    "BIF,BMD,BND,BOB,BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,"
    "DKK,DOP,DZD,EGP,ERN,ETB,EUR,FJD,FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,"
    "HUF,IDR,ILS,IMP,INR,IQD,IRR,ISK,JAD,JEP,JMD,JOD,JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,"
    "LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,MUR,MVR,MWK,MXN,MXP,MYR,"
    "MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PLZ,PYG,QAR,RON,RSD,RUB,RWF,SAR,"
    "SBD,SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,"
    "TWD,TZS,UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD,BTC,ETH";

// Signs that Qt's locale data no longer holds but files still show: older
// abbreviations, the short forms the dash for zero has always taken, the
// letters written before "$" ("NZ$"), and the euro sign read in the wrong
// code page. Each may stand before or after a number.
constexpr std::u16string_view kOlderSigns[] = {
    u"S/.", u"Fr.", u"lei", u"din.", u"\u0440\u0443\u0431.", u"zl", u"Kc", u"\u0433\u0440\u043D", u"\u0434\u0438\u043D",
    u"Lek", u"TL", u"SFr", u"Ls", u"Lt", u"DH", u"B/", u"Bs", u"\u0440.", u"US$", u"AU$", u"NZ$", u"HK$", u"NT$",
    u"S$", u"RD$", u"TT$", u"J$", u"BZ$", u"Mex$", u"CA$", u"Z$", u"R$", u"C$", u"A$", u"GH\u20B5",
    u"\u00E2\u201A\u00AC"};

// The words the clean-up reads as debit and credit markers.
constexpr std::u16string_view kMarkerWords[] = {u"DR", u"CR", u"D", u"C", u"OD", u"DB", u"KT", u"H"};

// Marks of writing direction that right-to-left locales put beside a
// sign or a number, and the zero-width space one locale's data gives as
// its sign: nothing to read.
constexpr char16_t kInvisible[] = {u'\u200E', u'\u200F', u'\u061C', u'\u200B'};
// Thousands separators that Qt's data does not list but files use.
constexpr char16_t kOtherSpaceGroups[] = {u'\u2009', u'\u2007', u'\u202F'};
constexpr char16_t kOtherMarkGroups[] = {u'\u2019', u'\u02BC'};

enum class TKind : uint8_t { Other, SpaceGroup, MarkGroup, Invisible };

enum : uint8_t {
    kKnown = 1,
    kDotted = 2,       // known with a closing "." ("kr.", "Rs.")
    kAfterNumber = 4,  // a single letter that a locale writes after the number
};

enum class TPlace : uint8_t { BeforeNumber, AfterNumber, Alone };

constexpr int kAsciiKeys = 27 * 27 * 27;  // words of 1 to 3 letters A-Z
constexpr qsizetype kLongestKey = 16;

inline bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline char16_t Upper(char16_t c)
{
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return QChar(c).toUpper().unicode();
}

bool IsMarkerWord(std::u16string_view upper)
{
    return std::find(std::begin(kMarkerWords), std::end(kMarkerWords), upper) != std::end(kMarkerWords);
}

struct TKeyHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
};

struct TTable {
    std::array<uint8_t, kAsciiKeys> ascii{};  // flags of words of 1 to 3 letters A-Z, by AsciiIndex
    std::unordered_map<std::u16string, uint8_t, TKeyHash, std::equal_to<>> other;
    std::vector<std::u16string> firstWords;       // first words of signs of two words ("F CFA")
    std::vector<std::u16string> markerSpellings;  // signs that read as a marker in upper case ("Db")
    std::vector<std::pair<char16_t, TKind>> kinds;  // sorted
    QStringList codes;

    TTable();
    void Add(const QString& sign, uint8_t flags);
    void AddKind(char16_t c, TKind kind);
    uint8_t Flags(std::u16string_view upperKey) const;
};

// The index of a word of 1 to 3 letters A-Z, -1 for another.
int AsciiIndex(std::u16string_view upper)
{
    if (upper.empty() || upper.size() > 3) return -1;
    int v = 0;
    for (char16_t c : upper) {
        if (c < u'A' || c > u'Z') return -1;
        v = v * 27 + (c - u'A' + 1);
    }
    return v;
}

inline bool IsInvisible(char16_t c)
{
    return c >= u'\u061C' && std::find(std::begin(kInvisible), std::end(kInvisible), c) != std::end(kInvisible);
}

void TTable::AddKind(char16_t c, TKind kind)
{
    if (c < 0x80 || c == u'\u00A0' || IsMinusSign(c)) return;
    for (const auto& k : kinds)
        if (k.first == c) return;
    kinds.emplace_back(c, kind);
}

void TTable::Add(const QString& sign, uint8_t flags)
{
    // The key: upper case, spaces as " ", no marks of direction, no closing ".".
    std::u16string key;
    for (QChar ch : sign) {
        const char16_t c = ch.unicode();
        if (IsInvisible(c)) continue;
        key.push_back(ch.isSpace() ? u' ' : Upper(c));
    }
    while (!key.empty() && key.back() == u' ') key.pop_back();
    while (!key.empty() && key.front() == u' ') key.erase(key.begin());
    if (!key.empty() && key.back() == u'.') flags |= kDotted;
    while (!key.empty() && key.back() == u'.') key.pop_back();
    if (key.empty() || qsizetype(key.size()) > kLongestKey) return;
    flags |= kKnown;
    const size_t space = key.find(u' ');
    if (space != std::u16string::npos) {
        const std::u16string first = key.substr(0, space);
        if (std::find(firstWords.begin(), firstWords.end(), first) == firstWords.end()) firstWords.push_back(first);
    }
    if (IsMarkerWord(key)) {
        std::u16string spelled;
        for (QChar ch : sign)
            if (ch != u'.' && !IsInvisible(ch.unicode())) spelled.push_back(ch.unicode());
        if (spelled != key && std::find(markerSpellings.begin(), markerSpellings.end(), spelled) == markerSpellings.end())
            markerSpellings.push_back(spelled);
    }
    const int index = AsciiIndex(key);
    if (index >= 0)
        ascii[size_t(index)] |= flags;
    else
        other[key] |= flags;
}

TTable::TTable()
{
    codes = QString::fromLatin1(kCurrencyCodes).split(u',');
    for (const QString& code : codes) Add(code, 0);
    for (std::u16string_view sign : kOlderSigns)
        Add(QString::fromUtf16(sign.data(), qsizetype(sign.size())), 0);
    Add(QStringLiteral("\u0440."), kAfterNumber);  // "100 р.": the older ruble, after the number

    for (const QLocale& l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString sign = l.currencySymbol();
        uint8_t flags = 0;
        if (sign.size() == 1 && sign[0].isLetter()) {
            // A single letter counts after a number only where a locale writes it there.
            const QString seven = l.toCurrencyString(7.0);
            const qsizetype digit = seven.indexOf(u'7');
            if (digit >= 0 && seven.indexOf(sign) > digit) flags |= kAfterNumber;
        }
        Add(sign, flags);
        const QString group = l.groupSeparator();
        if (group.size() == 1 && group[0] != u',' && group[0] != u'.' && group[0] != u'\'' && group[0] != u' ')
            AddKind(group[0].unicode(), group[0].isSpace() ? TKind::SpaceGroup : TKind::MarkGroup);
    }
    for (char16_t c : kOtherSpaceGroups) AddKind(c, TKind::SpaceGroup);
    for (char16_t c : kOtherMarkGroups) AddKind(c, TKind::MarkGroup);
    for (char16_t c : kInvisible) AddKind(c, TKind::Invisible);
    std::sort(kinds.begin(), kinds.end());
}

uint8_t TTable::Flags(std::u16string_view upperKey) const
{
    const int index = AsciiIndex(upperKey);
    if (index >= 0) return ascii[size_t(index)];
    const auto it = other.find(upperKey);
    if (it != other.end()) return it->second;
    // Any currency symbol of Unicode.
    if (upperKey.size() == 1 && QChar(upperKey[0]).category() == QChar::Symbol_Currency) return kKnown;
    return 0;
}

const TTable& Table()
{
    static const TTable table;
    return table;
}

// What a character other than ASCII is to the reader.
TKind KindOf(char16_t c)
{
    const auto& kinds = Table().kinds;
    const auto it = std::lower_bound(kinds.begin(), kinds.end(), c,
                                     [](const std::pair<char16_t, TKind>& k, char16_t v) { return k.first < v; });
    return it != kinds.end() && it->first == c ? it->second : TKind::Other;
}

inline bool IsSpaceLike(char16_t c)
{
    if (c <= u' ' || c == u'\u00A0') return true;
    return c >= 0x80 && QChar(c).isSpace();
}

// A character of a word that may be a currency sign: none of the spaces,
// digits, signs, separators and invisible marks.
bool IsWordChar(char16_t c)
{
    if (c <= u' ' || IsDigit(c)) return false;
    switch (c) {
    case u'-':
    case u'+':
    case u'(':
    case u')':
    case u',':
    case u'\'':
    case u'\u00A0':
        return false;
    default:
        break;
    }
    if (c < 0x80) return true;
    return !IsMinusSign(c) && !IsInvisible(c) && !QChar(c).isSpace() && KindOf(c) != TKind::MarkGroup;
}

// The upper-case key of s[from, to) in `key`; false when it is too long.
bool KeyOf(QStringView s, qsizetype from, qsizetype to, std::u16string& key)
{
    if (to - from > kLongestKey) return false;
    key.clear();
    for (qsizetype i = from; i < to; ++i) key.push_back(Upper(s[i].unicode()));
    return true;
}

// The length of the currency sign that starts at `i` of `s` (which is a
// word character other than "."), the word ending by `end`; 0 for none.
qsizetype SignAt(QStringView s, qsizetype i, qsizetype end, TPlace place)
{
    const TTable& t = Table();
    qsizetype j = i;
    while (j < end && IsWordChar(s[j].unicode())) ++j;
    qsizetype k = j;
    while (k > i && s[k - 1] == u'.') --k;
    std::u16string key;
    if (k == i || !KeyOf(s, i, k, key)) return 0;
    uint8_t flags = t.Flags(key);
    if (!flags && j < end && IsSpaceLike(s[j].unicode()) &&
        std::find(t.firstWords.begin(), t.firstWords.end(), key) != t.firstWords.end()) {
        // A sign of two words: "F CFA".
        qsizetype j2 = j + 1;
        while (j2 < end && IsWordChar(s[j2].unicode())) ++j2;
        qsizetype k2 = j2;
        while (k2 > j + 1 && s[k2 - 1] == u'.') --k2;
        std::u16string second;
        if (k2 > j + 1 && KeyOf(s, j + 1, k2, second)) {
            const uint8_t both = t.Flags(key + u' ' + second);
            if (both) {
                flags = both;
                j = j2;
                k = k2;
                key += u' ' + second;
            }
        }
    }
    if (!flags) return 0;
    if (place == TPlace::AfterNumber) {
        if (IsMarkerWord(key)) {
            // After the number a marker keeps its meaning; a sign spelled
            // otherwise ("Db") is the sign.
            const std::u16string_view spelled(reinterpret_cast<const char16_t*>(s.data() + i), size_t(k - i));
            if (std::find(t.markerSpellings.begin(), t.markerSpellings.end(), spelled) == t.markerSpellings.end())
                return 0;
        } else if (key.size() == 1 && QChar(key[0]).isLetter() && !(flags & kAfterNumber)) {
            return 0;
        }
    }
    // "$.50": a point right before the digits is the number's, unless the
    // sign is written with it ("kr.100").
    if (j > k && place == TPlace::BeforeNumber && j == end && !(flags & kDotted)) return k - i;
    return j - i;
}

// Whether a whole-unit dash stands at `i`: a minus sign right after a "."
// or "," that follows a digit, with no digit after it ("12.–", "5,-").
inline bool WholeUnitDash(const QChar* p, qsizetype n, qsizetype i)
{
    return i >= 2 && (p[i - 1] == u'.' || p[i - 1] == u',') && IsDigit(p[i - 2].unicode()) &&
           !(i + 1 < n && IsDigit(p[i + 1].unicode()));
}

}  // namespace

QString Prepared(const QString& s)
{
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            if (c == u'-' && WholeUnitDash(p, n, i)) break;
        } else if (IsMinusSign(c) || KindOf(c) != TKind::Other) {
            break;
        }
    }
    if (i == n) return s;
    QString out;
    out.reserve(n + 2);
    out.append(p, i);
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (IsMinusSign(c)) {
            out += WholeUnitDash(p, n, i) ? QStringLiteral("00") : QStringLiteral("-");
            continue;
        }
        if (c >= 0x80) {
            switch (KindOf(c)) {
            case TKind::SpaceGroup:
                out += QChar(u'\u00A0');
                continue;
            case TKind::MarkGroup:
                out += QChar(u'\'');
                continue;
            case TKind::Invisible:
                continue;
            case TKind::Other:
                break;
            }
        }
        out += QChar(c);
    }
    return out;
}

QString WithoutCurrencySigns(const QString& s)
{
    const qsizetype n = s.size();
    qsizetype first = 0;
    while (first < n && !IsDigit(s[first].unicode())) ++first;
    if (first == n) return s;
    qsizetype last = n - 1;
    while (!IsDigit(s[last].unicode())) --last;
    if (first == 0 && last == n - 1) return s;

    QString out;
    bool changed = false;
    qsizetype kept = 0;  // s[kept, i) is still to be copied
    auto drop = [&](qsizetype from, qsizetype to) {
        if (!changed) out.reserve(n);
        changed = true;
        out.append(s.constData() + kept, from - kept);
        kept = to;
    };
    auto scan = [&](qsizetype from, qsizetype to, TPlace place) {
        for (qsizetype i = from; i < to;) {
            const char16_t c = s[i].unicode();
            if (c == u'.' || !IsWordChar(c)) {
                ++i;
                continue;
            }
            const qsizetype len = SignAt(s, i, to, place);
            if (len > 0) {
                drop(i, i + len);
                i += len;
                continue;
            }
            while (i < to && IsWordChar(s[i].unicode())) ++i;
        }
    };
    scan(0, first, TPlace::BeforeNumber);
    scan(last + 1, n, TPlace::AfterNumber);
    if (!changed) return s;
    out.append(s.constData() + kept, n - kept);
    qsizetype b = 0, e = out.size();
    while (b < e && IsSpaceLike(out[b].unicode())) ++b;
    while (e > b && IsSpaceLike(out[e - 1].unicode())) --e;
    return b == 0 && e == out.size() ? out : out.mid(b, e - b);
}

bool HoldsMoreThanAnAmount(QStringView s)
{
    int signs = 0, opening = 0, closing = 0;
    bool any = false;  // a character other than a space seen
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i].unicode();
        if (IsDigit(c) || IsSpaceLike(c) || c == u'.' || c == u',' || c == u'\'') {
            any = any || !IsSpaceLike(c);
            ++i;
            continue;
        }
        if (c == u'-' || c == u'+')
            ++signs;
        else if (c == u'(')
            ++opening;
        else if (c == u')')
            ++closing;
        else if (c == u'\\' && !any) {
            // "\1,000": the yen sign written as a backslash.
        } else if (QChar(c).isLetter()) {
            qsizetype j = i;
            std::u16string word;
            while (j < n && QChar(s[j]).isLetter()) word.push_back(Upper(s[j++].unicode()));
            if (!IsMarkerWord(word)) return true;
            any = true;
            i = j;
            continue;
        } else {
            return true;
        }
        any = true;
        ++i;
    }
    if (opening || closing) {
        if (opening != 1 || closing != 1) return true;
        ++signs;
    }
    return signs > 1;
}

bool IsDashForZero(QStringView s)
{
    if (s.size() > TAmountHelper::MaxAmountLength) return false;
    // One dash; most texts fail here.
    int dashes = 0;
    for (QChar c : s)
        if (IsMinusSign(c.unicode()) && ++dashes > 1) return false;
    if (dashes != 1) return false;
    // Around it only spaces and at most one currency sign or code.
    int signs = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i].unicode();
        if (IsMinusSign(c) || IsSpaceLike(c) || (c >= 0x80 && IsInvisible(c))) {
            ++i;
            continue;
        }
        if (c == u'.' || !IsWordChar(c)) return false;
        const qsizetype len = SignAt(s, i, n, TPlace::Alone);
        if (len == 0 || ++signs > 1) return false;
        i += len;
    }
    return true;
}

const QStringList& CurrencyCodes() { return Table().codes; }

}  // namespace amount_signs
