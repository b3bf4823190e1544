// Month names (English, other languages, the system locale's), times of
// day and dates inside longer texts.
#include "model/DateHelper.h"

#include "model/DateHelperText.h"
#include "model/MatchHelper.h"
#include "model/ReaderText.h"

#include <vector>

using namespace datetext;
using namespace readertext;

namespace {

// English month names indexed by month − 1. MonthNames upper-cases them for LocateMonth, and
// ForEachOwnMonthWord uses them to turn a replacement word back into a month number.
const char16_t* const kEnglishLong[12] = {u"January", u"February", u"March",     u"April",
                                          u"May",     u"June",     u"July",      u"August",
                                          u"September", u"October", u"November", u"December"};
const char16_t* const kEnglishShort[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Month names of other languages (and damaged encodings of French ones)
// and their English replacements, applied in this order, each to its first
// occurrence, without regard to case.
struct ForeignMonth {
    const char16_t* foreign;
    const char16_t* english;
    const char* unlessHolds;  // skip when the ASCII upper-cased text holds this
};
// The order matters because each entry replaces only its first occurrence: a longer word must come
// before any entry that is its prefix ("janvier" before "janv", "Januarie" before "Januar"), or
// the prefix would be replaced first and leave a broken remainder. The "JANUARY" exception keeps
// "Januar" from matching the first six letters of an already translated "JANUARY", which would
// give "JanuaryY".
const ForeignMonth ForeignMonthNames[] = {
    {u"Januarie", u"January", nullptr},   {u"Februarie", u"February", nullptr},
    {u"Maart", u"March", nullptr},        {u"Mei", u"May", nullptr},
    {u"Junie", u"June", nullptr},         {u"Julie", u"July", nullptr},
    {u"Augustus", u"August", nullptr},    {u"Desember", u"December", nullptr},
    {u"Mrt", u"Mar", nullptr},            {u"Oktober", u"October", nullptr},
    {u"Dezember", u"December", nullptr},  {u"janeiro", u"January", nullptr},
    {u"fevereiro", u"February", nullptr}, {u"mar\u00E7o", u"March", nullptr},
    {u"abril", u"April", nullptr},        {u"maio", u"May", nullptr},
    {u"junho", u"June", nullptr},         {u"julho", u"July", nullptr},
    {u"agosto", u"August", nullptr},      {u"setembro", u"September", nullptr},
    {u"outubro", u"October", nullptr},    {u"novembro", u"November", nullptr},
    {u"dezembro", u"December", nullptr},  {u"enero", u"January", nullptr},
    {u"febrero", u"February", nullptr},   {u"marzo", u"March", nullptr},
    {u"abril", u"April", nullptr},        {u"mayo", u"May", nullptr},
    {u"junio", u"June", nullptr},         {u"julio", u"July", nullptr},
    {u"agosto", u"August", nullptr},      {u"septiembre", u"September", nullptr},
    {u"octubre", u"October", nullptr},    {u"noviembre", u"November", nullptr},
    {u"diciembre", u"December", nullptr}, {u"janvier", u"January", nullptr},
    {u"f\u00E9vrier", u"February", nullptr}, {u"mars", u"March", nullptr},
    {u"avril", u"April", nullptr},        {u"mai", u"May", nullptr},
    {u"juin", u"Jun", nullptr},           {u"juillet", u"Jul", nullptr},
    {u"juil", u"Jul", nullptr},           {u"ao\u00FBt", u"August", nullptr},
    {u"septembre", u"September", nullptr}, {u"octobre", u"October", nullptr},
    {u"novembre", u"November", nullptr},  {u"d\u00E9cembre", u"December", nullptr},
    {u"janv", u"Jan", nullptr},           {u"f\u00E9vr", u"Feb", nullptr},
    {u"f\u017Dvr", u"Feb", nullptr},      {u"f\u00E9v", u"Feb", nullptr},
    {u"fev", u"Feb", nullptr},            {u"avr", u"Apr", nullptr},
    {u"ao\u00FB", u"Aug", nullptr},       {u"ao\u017Et", u"Aug", nullptr},
    {u"aou", u"Aug", nullptr},            {u"ago", u"Aug", nullptr},
    {u"ene", u"Jan", nullptr},            {u"d\u00E9c", u"Dec", nullptr},
    {u"d\u017Dc", u"Dec", nullptr},       {u"dic", u"Dec", nullptr},
    {u"juil", u"Jul", nullptr},           {u"abr", u"apr", nullptr},
    {u"marzo", u"mar", nullptr},          {u"Januar", u"January", "JANUARY"},
    {u"Februar", u"February", "FEBRUARY"}, {u"M\u00E4rz", u"March", nullptr},
    {u"MYE", u"May", nullptr},            {u"Juni", u"June", nullptr},
    {u"Juli", u"July", nullptr},
};
// Adding or removing an entry makes this assert fail until the count is changed too.
constexpr int kForeignCount = int(sizeof(ForeignMonthNames) / sizeof(ForeignMonthNames[0]));
static_assert(kForeignCount == 71);

// The letters A-Z a text may hold (bit 0 = A), bit 26 for any other
// character; a pattern can only occur where all its bits are present.
uint32_t LetterBits(const CharSet& cs)
{
    // Per the comment, bit k of cs.hi stands for the character 64 + k. Shifting by one puts 'A' at
    // bit 0, and the 26-bit mask keeps only 'A'..'Z', dropping lower-case letters and the rest of
    // the range.
    const uint32_t upper = uint32_t(cs.hi >> 1) & 0x3FFFFFFu;  // 'A' is 65 = 64 + 1
    return upper | (cs.other ? (1u << 26) : 0u);
}

// Parallel vectors with one slot per ForeignMonthNames entry, at the same index. MonthToEnglish
// walks them in table order.
struct ForeignTable {
    std::vector<Pattern> patterns;
    std::vector<uint32_t> bits;
    std::vector<QString> english;
    std::vector<QString> unlessHolds;
    ForeignTable()
    {
        for (const ForeignMonth& f : ForeignMonthNames) {
            patterns.emplace_back(QString::fromUtf16(f.foreign));
            // the pattern's letters in upper case: the text's set holds both cases
            CharSet up = CharSet::OfPattern(rtl::UpperCase(patterns.back().text));
            bits.push_back(LetterBits(up));
            english.push_back(QString::fromUtf16(f.english));
            // An empty string marks an entry that has no exception.
            unlessHolds.push_back(f.unlessHolds ? QString::fromLatin1(f.unlessHolds) : QString());
        }
    }
};
const ForeignTable& Foreign()
{
    // A function-local static, so the table is built on first use and then shared.
    static const ForeignTable t;
    return t;
}

// The English month words that month texts are matched against, as a
// keyword list, parsed once.
const QStringList& MonthKeywords()
{
    // The keyword text is parsed on first call only. Long and short names are both listed, so
    // "AUGUST" is a keyword even though the date rewrite removes its "ST".
    static const QStringList k = TMatchHelper::PrepareKeywords(QStringLiteral(
        "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\",\"DEC\","
        "\"JANUARY\",\"FEBRUARY\",\"MARCH\",\"APRIL\",\"JUNE\",\"JULY\",\"AUGUST\",\"SEPTEMBER\","
        "\"OCTOBER\",\"NOVEMBER\",\"DECEMBER\""));
    return k;
}

// Upper-cased month names: English, then the locale's (taken again when
// the format settings change).
struct MonthNames {
    // The English arrays are filled once by the constructor. The locale arrays stay empty until
    // Refresh runs.
    QString engShort[12], engLong[12];
    // These copies are kept only so that Refresh can tell whether the settings changed since the
    // last build.
    QStringList srcShort, srcLong;  // the settings' lists they were made from
    QString locShort[12], locLong[12];
    MonthNames()
    {
        for (int i = 0; i < 12; ++i) {
            engShort[i] = rtl::UpperCase(QString::fromUtf16(kEnglishShort[i]));
            engLong[i] = rtl::UpperCase(QString::fromUtf16(kEnglishLong[i]));
        }
    }
    void Refresh()
    {
        const rtl::FormatSettings& fs = rtl::Settings();
        // The lists are compared by value on every call. The names are rebuilt only when the
        // settings differ from the copies.
        if (fs.ShortMonthNames == srcShort && fs.LongMonthNames == srcLong) return;
        srcShort = fs.ShortMonthNames;
        srcLong = fs.LongMonthNames;
        for (int i = 0; i < 12; ++i) {
            // When the settings hold fewer than 12 names, the missing months stay empty, and
            // StartsWithName never matches an empty name.
            locShort[i] = i < srcShort.size() ? rtl::UpperCase(srcShort[i]) : QString();
            locLong[i] = i < srcLong.size() ? rtl::UpperCase(srcLong[i]) : QString();
        }
    }
};
// Each thread keeps its own copy, so Refresh writes to it without any locking.
thread_local MonthNames g_monthNames;

// rtl::UpperCase, sharing the text when it has no lower-case letter.
QString UpperAsciiShared(const QString& s)
{
    // Only 'a'..'z' trigger the call. Any other text is returned as it is, without a new string.
    for (QChar c : s)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') return rtl::UpperCase(s);
    return s;
}

bool StartsWithName(const QString& t, const QString& name)
{
    // An empty name would be a prefix of every text, so every text would match.
    return !name.isEmpty() && t.startsWith(name);
}


}  // namespace

// ------------------------------------------------------------ month names

namespace datetext {

QString EnglishShortMonth(int month)
{
    // A month outside 1..12 gives an empty string.
    return month >= 1 && month <= 12 ? QString::fromUtf16(kEnglishShort[month - 1]) : QString();
}

void ForEachOwnMonthWord(const std::function<void(const QString&, int)>& f)
{
    // The replacement word is matched case-insensitively against the long and short English names,
    // so the lower-case "apr" and "mar" entries also resolve. A word that matches neither gives 0.
    auto monthOf = [](const char16_t* english) {
        const QString e = QString::fromUtf16(english);
        for (int i = 0; i < 12; ++i)
            if (e.compare(QString::fromUtf16(kEnglishLong[i]), Qt::CaseInsensitive) == 0 ||
                e.compare(QString::fromUtf16(kEnglishShort[i]), Qt::CaseInsensitive) == 0)
                return i + 1;
        return 0;
    };
    // The callback first gets 24 English words, long then short for each month, then every foreign
    // entry. Entries listed twice in the table, such as "abril" and "juil", are passed twice.
    for (int i = 0; i < 12; ++i) {
        f(QString::fromUtf16(kEnglishLong[i]), i + 1);
        f(QString::fromUtf16(kEnglishShort[i]), i + 1);
    }
    for (const ForeignMonth& m : ForeignMonthNames) f(QString::fromUtf16(m.foreign), monthOf(m.english));
}

}  // namespace datetext

QString TDateHelper::MonthToEnglish(const QString& s)
{
    TextWork w(s);
    // "have" describes the current text and must match it, because the bit test below skips
    // patterns by it.
    uint32_t have = LetterBits(w.Chars());
    if ((have & 0x3FFFFFFu) == 0 && !(have >> 26)) return s;  // nothing to translate
    const ForeignTable& t = Foreign();
    for (size_t i = 0; i < t.patterns.size(); ++i) {
        // The pattern holds a letter the text lacks, so it cannot occur here.
        if (t.bits[i] & ~have) continue;
        if (!t.unlessHolds[i].isEmpty() && rtl::UpperCase(w.str()).contains(t.unlessHolds[i]))
            continue;
        // A replacement changes which letters the text holds, so the bits are taken again. Later
        // entries are then tested against the translated text, not the original.
        if (w.ReplaceFirstCI(t.patterns[i], t.english[i])) have = LetterBits(w.Chars());
    }
    return w.str();
}

// Example: "Sept. 5" is upper-cased to "SEPT. 5", which starts with "SEP", so the result is 9.
// Months are tried from 1 to 12, with all four names of a month before the next month, and the
// first prefix match wins.
int TDateHelper::LocateMonth(const QString& s)
{
    const QString t = rtl::Trim(UpperAsciiShared(MonthToEnglish(s)));
    // Texts shorter than three characters are never months here, so "MA" gives 0.
    if (t.size() < 3) return 0;
    MonthNames& names = g_monthNames;
    names.Refresh();
    for (int i = 0; i < 12; ++i) {
        if (StartsWithName(t, names.engShort[i]) || StartsWithName(t, names.engLong[i]) ||
            StartsWithName(t, names.locShort[i]) || StartsWithName(t, names.locLong[i]))
            return i + 1;
    }
    return 0;
}

bool TDateHelper::HasMonth(const QString& s)
{
    const int m = LocateMonth(s);
    return m >= 1 && m <= 12;
}

bool TDateHelper::MonthMatch(const QString& sValue, bool HasToBeExact, bool HastoStartWith,
                             const QString& ExtraValue)
{
    // The text is translated first, so foreign month words are matched against the English keyword
    // list. The flags are passed through unchanged.
    return TMatchHelper::MatchPrepared(MonthToEnglish(sValue), MonthKeywords(), HasToBeExact,
                                       HastoStartWith, ExtraValue, QString());
}

// ----------------------------------------------------------------- times

bool TDateHelper::IsTime(const QString& s)
{
    // Examples: "10:30:00" gives true (two-digit minutes and seconds), "10:30 AM" gives true (two
    // digits before "AM"), and "10:30" gives false because it has neither seconds nor AM/PM. Text
    // of any other length before AM/PM is accepted without a number check.
    QString t = rtl::UpperCase(rtl::Trim(s));
    qsizetype c = t.indexOf(u':');
    if (c < 0) return false;
    if (!IsNonNegativeInt(t.left(c))) return false;
    t = t.mid(c + 1);
    c = t.indexOf(u':') + 1;  // 1-based, 0 when absent
    if (c == 3) return IsNonNegativeInt(t.left(2)) && IsNonNegativeInt(t.mid(3, 2));
    if (c == 0) {
        qsizetype a = t.indexOf(QStringLiteral("AM"));
        if (a < 0) a = t.indexOf(QStringLiteral("PM"));
        if (a < 0) return false;
        const QString before = rtl::Trim(t.left(a));
        if (before.size() == 2) return IsNonNegativeInt(before);
        return true;
    }
    return false;
}

// ------------------------------------------------------ dates in a text

bool TDateHelper::FindDate(const QString& s, TDate& d1)
{
    QString t = rtl::Trim(s);
    // YearToUse −1 stays negative in ConvertDate, so a day and month without a year is not
    // completed with a default year here.
    if (ConvertDate(t, d1, -1)) return true;
    // Leading words that neither start with a digit nor match a month are dropped. The first word
    // that does is converted alone, so a date holding spaces is found only when the whole
    // remaining text reads as one.
    for (;;) {
        const qsizetype c = t.indexOf(u' ');
        if (c < 0) return ConvertDate(t, d1, -1);
        const QString w = t.left(c);
        if ((w.isEmpty() || !IsDigit(w[0])) && !MonthMatch(w, true, true, QString())) {
            t = t.mid(c + 1);
            continue;
        }
        return ConvertDate(w, d1, -1);
    }
}

namespace {

bool Found(const QString& text, TDate& d)
{
    // FindDate's result is ignored; success is judged by the date it left in d.
    d = 0;
    TDateHelper::FindDate(text, d);
    return d > 0;
}

bool IsDayNumber(const QString& s)
{
    int v = 0;
    return rtl::TryStrToInt(rtl::Trim(s), v) && v >= 1 && v <= 31;
}

// "<date> WORD <date>" with the word at 1-based position p >= 2.
bool ReadPair(const QString& s, int p, int wordLen, TDate& d1, TDate& d2, bool retryWithYear)
{
    // p is 1-based, so "before" ends just ahead of the word and "after" starts just past it.
    const QString before = s.left(p - 1);
    const QString after = s.mid(p - 1 + wordLen);
    bool f1 = Found(before, d1);
    const bool f2 = Found(after, d2);
    // Example: in "JAN 5 TO FEB 10, 2021" only the right side carries a year. The left side is
    // read again with 2021 as YearToUse.
    if (retryWithYear && !f1 && f2) {
        TDateHelper::ConvertDate(before, d1, rtl::YearOf(d2));
        f1 = d1 > 0;
    }
    // A right side that is only a day number also counts. d2 then stays 0 and is set to d1 at the
    // end of FindDateRange.
    return (f1 && f2) || (f1 && IsDayNumber(after));
}

}  // namespace

bool TDateHelper::FindDateRange(const QString& s0, TDate& d1, TDate& d2)
{
    QString s = rtl::AnsiUpperCase(rtl::UpperCase(s0));
    d1 = 0;
    d2 = 0;
    bool success = false;

    // The English, German and French keyword pairs are tried one after another on the trimmed
    // text. A later pair that is found replaces the earlier result, success included.
    int p = rtl::Pos(QStringLiteral("FROM"), s);
    if (p > 0) s = rtl::Trim(s.mid(p + 3));
    p = rtl::Pos(QStringLiteral("TO "), s);
    if (p >= 2) success = ReadPair(s, p, 3, d1, d2, true);

    p = rtl::Pos(QStringLiteral("VOM"), s);
    if (p > 0) s = rtl::Trim(s.mid(p + 3));
    p = rtl::Pos(QStringLiteral("BIS "), s);
    if (p >= 2) success = ReadPair(s, p, 4, d1, d2, true);

    p = rtl::Pos(QStringLiteral("DU "), s);
    if (p > 0) s = rtl::Trim(s.mid(p + 2));
    p = rtl::Pos(QStringLiteral("AU "), s);
    if (p >= 2) success = ReadPair(s, p, 3, d1, d2, false);

    if (!success) {
        // These words get no year retry. The method returns as soon as both sides read.
        static const char* const words[] = {"THROUGH ", "THRU ", "TOT "};
        for (const char* w : words) {
            const QString word = QString::fromLatin1(w);
            p = rtl::Pos(word, s);
            if (p >= 2) {
                const bool f1 = Found(s.left(p - 1), d1);
                const bool f2 = Found(s.mid(p - 1 + word.size()), d2);
                if (f1 && f2) return true;
            }
        }
    }
    if (!success) {
        p = rtl::Pos(QStringLiteral("-"), s);
        if (p >= 2) {
            const QString before = s.left(p - 1);
            bool f1 = Found(before, d1);
            const bool f2 = Found(s.mid(p), d2);
            // Example: "JAN 5 - FEB 10, 2021" reads the left side again as "JAN 5 , 2021".
            if (!f1 && f2)
                f1 = Found(before + QStringLiteral(", ") + rtl::IntToStr(rtl::YearOf(d2)), d1);
            if (f1 && f2) return true;
        }
    }
    if (!success) {
        p = rtl::Pos(QStringLiteral("AU "), s);
        if (p >= 2) success = ReadPair(s, p, 3, d1, d2, false);
    }
    if (!success) {
        p = rtl::Pos(QStringLiteral("DE "), s);
        if (p > 0) s = rtl::Trim(s.mid(p + 2));
        p = rtl::Pos(QStringLiteral("AT\u00C9"), s);
        if (p == 0) p = rtl::Pos(QStringLiteral(" A "), s);
        // The Portuguese pair starts from zero, so a date left by an earlier attempt that failed
        // cannot stay in d1 or d2.
        d1 = 0;
        d2 = 0;
        if (p >= 2) success = ReadPair(s, p, 3, d1, d2, false);
    }
    // When only one side was kept, the range is a single day.
    if (success) {
        if (d1 == 0) d1 = d2;
        if (d2 == 0) d2 = d1;
    }
    return success;
}

bool TDateHelper::IsDateRange(const QString& s)
{
    TDate d1 = 0, d2 = 0;
    return FindDateRange(s, d1, d2);
}

bool TDateHelper::TwoDatesTogether(const QString& s, QString& d1, QString& d2)
{
    // Example: "5 MAR 12 APR" splits into four words and gives the texts "5 MAR" and "12 APR".
    // IsDate uses YearToUse 0, so each half is completed with the default year.
    const QStringList w = SplitDelimited(s, u' ');
    if (w.size() != 4) return false;
    int a = 0, b = 0;
    if (!rtl::TryStrToInt(w[0], a) || a <= 0 || !rtl::TryStrToInt(w[2], b) || b <= 0) return false;
    const QString first = w[0] + u' ' + w[1];
    const QString second = w[2] + u' ' + w[3];
    if (!IsDate(first) || !IsDate(second)) return false;
    // The outputs are written only on success and hold the texts, not converted dates.
    d1 = first;
    d2 = second;
    return true;
}
