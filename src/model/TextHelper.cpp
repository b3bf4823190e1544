// Text normalisation and check numbers: see TextHelper.h.
#include "model/TextHelper.h"

#include "model/rtl.h"

#include <QHash>

#include <algorithm>
#include <cstdint>

using rtl::rfIgnoreCase;
using rtl::rfReplaceAll;
using rtl::StringReplace;

namespace {

// Every occurrence, with exact case.
QString ReplaceAll(const QString& s, const QString& from, const QString& to)
{
    return StringReplace(s, from, to, rfReplaceAll);
}

QString ReplaceAllNoCase(const QString& s, const QString& from, const QString& to)
{
    return StringReplace(s, from, to, rfReplaceAll | rfIgnoreCase);
}

// True only when s reads as an int above zero, so "0" and "-5" never count as check numbers.
bool IsPositiveWhole(const QString& s)
{
    int v = 0;
    return rtl::TryStrToInt(s, v) && v > 0;
}

}  // namespace

QString NormalizeSpecialChars(const QString& s)
{
    // Most texts hold none of the characters the replacements start with,
    // and an "&" alone ("Smith & Sons") is left as it is.
    // The look runs over every character without a branch, so that the
    // compiler can do it many characters at a time.
    // (The flags are unsigned: a bool flag keeps the compiler from it.)
    unsigned special = 0, amp = 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        const char16_t u = p[i];
        special |= (u == 0x00B7) | (u == 0x2022) | (u == 0x2018);
        amp |= u == u'&';
    }
    bool any = special != 0;
    const bool ampersand = amp != 0;
    // An ampersand leads to the replacements only when "&amp;" occurs; with none of the three
    // marks and no "&amp;", s itself is given back.
    if (!any && ampersand) any = s.contains(QStringLiteral("&amp;"), Qt::CaseInsensitive);
    if (!any) return s;
    QString r = ReplaceAllNoCase(s, QStringLiteral(u"\u00B7"), QStringLiteral("-"));
    r = ReplaceAllNoCase(r, QStringLiteral(" &amp; "), QStringLiteral(" and "));
    r = ReplaceAllNoCase(r, QStringLiteral("&amp;"), QStringLiteral("and"));
    r = ReplaceAllNoCase(r, QStringLiteral(u"\u2022"), QStringLiteral("-"));
    r = ReplaceAllNoCase(r, QStringLiteral(u"\u2018"), QStringLiteral("'"));
    return r;
}

QString RemoveDoubleSpaces(const QString& s)
{
    const QStringView v(s);
    const auto pair = std::adjacent_find(v.begin(), v.end(), [](QChar a, QChar b) { return a == u' ' && b == u' '; });
    if (pair == v.end()) return s;  // no two spaces in a row: the text itself
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A space is dropped when the character before it in s was also a space, so "a   b"
        // becomes "a b"; only U+0020 counts, and tabs stay.
        if (s[i] == u' ' && i > 0 && s[i - 1] == u' ') continue;
        r += s[i];
    }
    return r;
}

namespace {

// The characters ReplaceControlChars drops (NUL) or makes a space.
inline bool ReplacedControlChar(char16_t u)
{
    // NUL, 0x9D, 0xA0, 0xC2A0 and every code below 32 except 9 to 13 (tab through carriage
    // return).
    return u == 0 || u == 0x9D || u == 0xC2A0 || u == 0xA0 || (u <= 31 && !(u >= 9 && u <= 13));
}

qsizetype FirstReplacedControlChar(QStringView s)
{
    qsizetype first = 0;
    while (first < s.size() && !ReplacedControlChar(s[first].unicode())) ++first;
    // Equals s.size() when no such character occurs.
    return first;
}

}  // namespace

QStringView TrimmedView(QStringView s)
{
    // An empty or all-blank view gives an empty view.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

bool HasReplacedControlChars(QStringView s)
{
    // A first look without a branch (many characters at a time): most
    // lines hold nothing below a space and none of the three others.
    unsigned maybe = 0;  // unsigned, not bool, for the same reason
    const char16_t* p = s.utf16();
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        const char16_t u = p[i];
        // The flag also catches tabs and line ends, which are kept, so a set flag is confirmed by
        // the exact scan before true is returned.
        maybe |= (u < 32) | (u == 0x9D) | (u == 0xA0) | (u == 0xC2A0);
    }
    return maybe != 0 && FirstReplacedControlChar(s) < s.size();
}

QString ReplaceControlChars(const QString& s)
{
    // Most lines hold nothing to change: give back the text itself.
    const auto changes = ReplacedControlChar;
    // The part before the first changed character is copied in one piece, and with no change the
    // shared text is returned.
    const qsizetype first = FirstReplacedControlChar(s);
    if (first == s.size()) return s;
    QString r;
    r.reserve(s.size());
    r.append(QStringView(s).left(first));
    for (qsizetype i = first; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        // NUL is dropped outright and the others become one space each, so the result can be
        // shorter than s.
        if (u == 0) continue;
        r += changes(u) ? QChar(u' ') : s[i];
    }
    return r;
}

QString ControlCharsToSpaces(const QString& s)
{
    // Unlike ReplaceControlChars, each changed character becomes exactly one space, so the length
    // stays the same; U+0085 is the next-line control.
    auto changes = [](char16_t u) { return u < 32 || u == 127 || u == 0x85 || u == 0x2028 || u == 0x2029; };
    qsizetype first = 0;
    while (first < s.size() && !changes(s[first].unicode())) ++first;
    if (first == s.size()) return s;
    // The copy is made only once a change is known, and the loop starts at the first change.
    QString r = s;
    for (qsizetype i = first; i < r.size(); ++i)
        if (changes(r[i].unicode())) r[i] = u' ';
    return r;
}

QString MintCleanup(const QString& s)
{
    // Letter by letter: character i of the first text becomes character i
    // of the second.
    static const QHash<char16_t, char16_t> single = [] {
        // Built once, on the first call. from and to must line up character by character, and each
        // entry is a single UTF-16 unit.
        const QString from = QStringLiteral(
            u"âêîôûŵŷäëïöüẅÿàèìòùẁỳáéíóúẃýÂÊÎÔÛŴŶÄËÏÖÜẄŸÀÈÌÒÙẀỲÁÉÍÓÚẂÝ€øØñÑÁšŠŁłÃã˜Žž›‹ˆ");
        const QString to =
            QStringLiteral("aeiouwyaeiouwyaeiouwyaeiouwyAEIOUWYAEIOUWYAEIOUWYAEIOUWYEoOnNAsSLlAa~Zz><^");
        QHash<char16_t, char16_t> map;
        for (qsizetype i = 0; i < from.size(); ++i)
            if (!map.contains(from[i].unicode())) map.insert(from[i].unicode(), to[i].unicode());
        return map;
    }();
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Codes below 127 pass unchanged; 127 and above go through the table, then the two-letter
        // cases, and otherwise become a space.
        if (u < 127) {
            r += c;
            continue;
        }
        const auto it = single.constFind(u);
        if (it != single.constEnd()) {
            r += QChar(it.value());
            continue;
        }
        switch (u) {
        case u'æ': r += QStringLiteral("ae"); break;
        case u'Æ': r += QStringLiteral("AE"); break;
        case u'Œ': r += QStringLiteral("OE"); break;
        case u'œ': r += QStringLiteral("oe"); break;
        case u'ß': r += QStringLiteral("ss"); break;
        default: r += u' '; break;  // "™", "‰" and everything else
        }
    }
    // Trimming removes spaces made at either end ("™ Co" gives "Co"), while inner ones stay ("A™B"
    // gives "A B").
    return rtl::Trim(r);
}

QString ExtractCheckNumber(const QString& s)
{
    // Everything runs on the uppercased text, and any " FOR CHE" (as in "FOR CHECK") means no
    // check number.
    QString u = rtl::UpperCase(s);
    if (u.contains(QStringLiteral(" FOR CHE"))) return QString();

    static const char* const kFirst[] = {"FROM CHK", "TO CHK", "ACH", "PAID", "CLEARED", "NUMBER",
                                         "NBR",      "NUM",    "NO",  ".",    ","};
    // Order matters: "FROM CHK" goes before "CHK" is rewritten, and "NUMBER" before "NUM" and
    // "NO", otherwise "NUMBER" would leave " BER". Words are removed wherever they occur, also
    // inside longer words.
    for (const char* w : kFirst) u = ReplaceAll(u, QString::fromLatin1(w), QStringLiteral(" "));

    u = ReplaceAll(u, QStringLiteral("CH "), QStringLiteral("CHECK "));
    // "CK#" is rewritten before "#" is spaced out below, so "CK#12" becomes "CHECK 12".
    u = ReplaceAll(u, QStringLiteral("CK#"), QStringLiteral("CHECK "));

    static const char16_t* const kMarks1[] = {u"#", u"%", u"*", u":", u"-", u"/"};
    for (const char16_t* w : kMarks1) u = ReplaceAll(u, QString::fromUtf16(w), QStringLiteral(" "));
    u = ReplaceAllNoCase(u, QStringLiteral(" T"), QStringLiteral(" "));
    static const char16_t* const kMarks2[] = {u"^", u"<", u">", u"|", u"\u2022", u"\u201C", u" A",
                                              u"~", u" n", u"+", u"\u00BB"};
    for (const char16_t* w : kMarks2) u = ReplaceAll(u, QString::fromUtf16(w), QStringLiteral(" "));

    // Each spelling becomes CHECK, the only word the search below looks for.
    u = ReplaceAll(u, QStringLiteral("CHEQUE"), QStringLiteral("CHECK"));
    u = ReplaceAll(u, QStringLiteral("CHQ"), QStringLiteral("CHECK"));
    u = ReplaceAll(u, QStringLiteral("CHK"), QStringLiteral("CHECK"));

    QStringList words;
    // Split at spaces with '"' quoting; the empty pieces left by runs of spaces are dropped.
    for (const QString& w : rtl::ParseDelimitedText(u, u' ', u'"'))
        if (!w.isEmpty()) words << w;

    QString found;
    // For each CHECK the word after it is tried first, then the word before. "PAID CHECK # 1234"
    // becomes " CHECK   1234" and gives "1234", and "1234 CHQ" gives "1234". The first CHECK with
    // a number wins.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] != QLatin1String("CHECK")) continue;
        if (i + 1 < words.size() && IsPositiveWhole(words[i + 1])) {
            found = words[i + 1];
            break;
        }
        if (i > 0 && IsPositiveWhole(words[i - 1])) {
            found = words[i - 1];
            break;
        }
    }
    // When nothing matched, found stays empty and the result is empty.
    return CleanCheckNumber(found);
}

QString CleanCheckNumber(const QString& s)
{
    QString r = rtl::Trim(s);
    static const char16_t* const kRemove[] = {u"*", u"%"};
    for (const char16_t* w : kRemove) r = ReplaceAll(r, QString::fromUtf16(w), QString());
    r = ReplaceAllNoCase(r, QStringLiteral(" T"), QString());
    static const char16_t* const kRemove2[] = {u"^",      u"#", u"<", u">",      u"|", u"\u2022",
                                               u"\u201C", u"~", u"+", u"\u00BB", u"\u00A9", u"/",
                                               u"\u00A2", u"Ref:"};
    for (const char16_t* w : kRemove2) r = ReplaceAll(r, QString::fromUtf16(w), QString());
    // A leading A, N or n is dropped only when the rest reads as a positive number: "A123" becomes
    // "123", while "ABC" stays.
    if (!r.isEmpty() && (r[0] == u'A' || r[0] == u'N' || r[0] == u'n') && IsPositiveWhole(r.mid(1)))
        r = r.mid(1);
    // Leading zeros are removed last, after trimming.
    return TrimLeadingChar(rtl::Trim(r), u'0');
}

QString TrimLeadingChar(const QString& s, QChar c)
{
    // "0001" gives "1", a text made only of c gives an empty text, and with no leading c, s itself
    // is returned.
    qsizetype i = 0;
    while (i < s.size() && s[i] == c) ++i;
    return i == 0 ? s : s.mid(i);
}

QString LeftPart(const QString& s, int n)
{
    // n of zero or below means no limit, and s.left gives all of s when n exceeds its length.
    if (n <= 0) return s;
    return s.left(n);
}

QString TextHash(const QString& s)
{
    // The 32-bit FNV offset basis and prime are used in a 64-bit value, so the product wraps
    // modulo 2^64 and the cast to qint64 can make the text negative.
    uint64_t h = 2166136261u;
    const QByteArray bytes = s.toUtf8();
    for (char b : bytes) h = (h ^ uint8_t(b)) * 16777619u;
    return QString::number(static_cast<qint64>(h));
}

int MinInt(int a, int b) { return b < a ? b : a; }

QString IfThenStr(bool condition, const QString& whenTrue, const QString& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

QChar IfThenChar(bool condition, QChar whenTrue, QChar whenFalse) { return condition ? whenTrue : whenFalse; }

QString JoinStrings(const QString& separator, const QStringList& list,
                    const std::function<QString(const QString&)>& conversion)
{
    QString r;
    // The separator goes only between items, and an empty list gives an empty text.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) r += separator;
        r += conversion ? conversion(list[i]) : list[i];
    }
    return r;
}

QString TSharedTexts::Text(QStringView v)
{
    // Empty views get a null text and are never stored, so a stored slot is never null and null
    // can mark a free slot.
    if (v.isEmpty())
        return QString();
    // Neighbouring rows repeat the value most often.
    if (FLast == v)
        return FLast;
    // Once closed, the table stays closed and every later call copies.
    if (!FOpen)
        return FLast = v.toString();
    const std::size_t h = qHash(v);
    std::size_t i = 0;
    // Find needs at least one slot, because on an empty table its mask would be all ones.
    if (!FSlots.empty() && Find(v, h, i))
        return FLast = FSlots[i];
    // With the default limit of 8192, the 8193rd distinct text drops the table.
    if (FCount >= FLimit) {
        // A column of (mostly) distinct values: sharing would only cost.
        // Dropped before the table would grow once more for nothing.
        FSlots = {};
        FHashes = {};
        FOpen = false;
        return FLast = v.toString();
    }
    // The table is kept at most half full: 64 slots take 32 texts, and the 33rd (2*33 > 64)
    // doubles it to 128. Growth moves the slots, so the free slot is looked up again.
    if (FSlots.empty() || 2 * (FCount + 1) > FSlots.size()) {
        Grow();
        Find(v, h, i);
    }
    FSlots[i] = v.toString();
    FHashes[i] = h;
    ++FCount;
    // The returned text shares its characters with the stored one.
    return FLast = FSlots[i];
}

bool TSharedTexts::Find(QStringView v, std::size_t h, std::size_t& i) const
{
    // The size is a power of two, so the mask wraps the index; the loop ends because at least half
    // the slots are free.
    const std::size_t mask = FSlots.size() - 1;
    i = h & mask;
    while (!FSlots[i].isNull()) {
        // The stored hash is compared first, which skips most string comparisons.
        if (FHashes[i] == h && FSlots[i] == v)
            return true;
        i = (i + 1) & mask;
    }
    return false;
}

void TSharedTexts::Grow()
{
    // Starts at 64 slots and doubles, so the size stays a power of two.
    std::vector<QString> table(FSlots.empty() ? 64 : 2 * FSlots.size());
    std::vector<std::size_t> hashes(table.size());
    const std::size_t mask = table.size() - 1;
    for (std::size_t k = 0; k < FSlots.size(); ++k) {
        if (FSlots[k].isNull())
            continue;
        // Entries are distinct, so each goes to the first free slot from its hash without
        // comparing texts, and strings are moved rather than copied.
        std::size_t i = FHashes[k] & mask;
        while (!table[i].isNull())
            i = (i + 1) & mask;
        table[i] = std::move(FSlots[k]);
        hashes[i] = FHashes[k];
    }
    FSlots.swap(table);
    FHashes.swap(hashes);
}
