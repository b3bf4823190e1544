// Dates as the locales write them: "Monday, January 15, 2024", "lundi 15
// janvier 2024", "15. Januar 2024", "2024. 01. 15.", "15.01.24 г.",
// "15/1/2024" with right-to-left marks, "2024年1月15日 星期一" ... The date
// reader turns here when its own rules do not read a text, so every text
// they read keeps its reading.
//
// The words come from Qt's locale data, for every language Qt knows: the
// month names (as part of a date and standing alone, long and short), the
// weekday names, and the words the locales' date formats write around the
// numbers ("de", "г.", "gada", "년" ...). Beside them stand the reader's own
// month words. Weekday names and format words are decoration; a text reads
// when, with them left out, it is a month word and two numbers, or three
// numbers with a date separator between them.
#include "model/DateHelper.h"

#include "model/DateHelperText.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace datetext;

namespace {

// What a word of the table can be (one word can be several things in
// different languages).
struct WordInfo {
    uint16_t months = 0;   // bit m: names month m in some language
    uint8_t ownMonth = 0;  // month of the reader's own word of that spelling, 0 if none
    bool weekday = false;
    bool decoration = false;
    // A format writes it right after a name, or right before one, with no
    // space between (the "ren" of "MMMM'ren'", the "ב" of "בMMMM").
    bool gluedAfter = false, gluedBefore = false;
    // The languages that write it, each with the month it names there (0
    // for a weekday or decoration).
    struct Use {
        uint16_t language;
        uint8_t month;
        bool operator==(const Use&) const = default;
    };
    std::vector<Use> uses;
    bool IsName() const { return months || weekday; }
    // A weekday or format word of `language`.
    bool DecorationIn(uint16_t language) const
    {
        for (const Use& u : uses)
            if (u.language == language && u.month == 0) return true;
        return false;
    }
    void AddUse(QLocale::Language language, int month)
    {
        const Use u{uint16_t(language), uint8_t(month)};
        if (std::find(uses.begin(), uses.end(), u) == uses.end()) uses.push_back(u);
    }
};

// Longest text looked at, and most numbers: a long date of any locale is
// well within both.
constexpr qsizetype kMaxText = 96;
constexpr int kMaxTokens = 16;

void AppendCodePoint(QString& out, char32_t c)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// `s` as the table keeps its words: composed, case-folded, without format
// characters (direction marks, joiners). Each run of spaces and
// punctuation becomes one character: "/" when it holds a "/" or "-", "."
// when it holds a "." (and neither), else a space. With `strict`, false
// for a character no date is written with: a symbol ("$", "+" ...), ASCII
// punctuation other than . , / - ' ( ), or a digit of another script.
bool Fold(const QString& s, QString& out, bool strict)
{
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() >= 128) {
            ascii = false;
            break;
        }
    const QString src = ascii ? s : s.normalized(QString::NormalizationForm_C);
    out.clear();
    out.reserve(src.size());
    QChar run;  // the separator of the run being read, null when none
    auto separate = [&](QChar kind) {
        if (run.isNull() || kind == u'/' || (kind == u'.' && run == u' ')) run = kind;
    };
    auto keep = [&](char32_t c) {
        if (!run.isNull() && !out.isEmpty()) out += run;
        run = QChar();
        AppendCodePoint(out, c);
    };
    for (qsizetype i = 0; i < src.size(); ++i) {
        char32_t c = src[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < src.size() && src[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(src[i].unicode(), src[i + 1].unicode());
            ++i;
        }
        if (c < 128) {
            if (c >= u'0' && c <= u'9')
                keep(c);
            else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
                keep(c | 0x20);
            else if (c == u'/' || c == u'-')
                separate(u'/');
            else if (c == u'.')
                separate(u'.');
            else if (c == u' ' || c == u',' || c == u'\'' || c == u'(' || c == u')' || (c >= 9 && c <= 13))
                separate(u' ');
            else if (strict)
                return false;
            else
                separate(u' ');
            continue;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Format:
            break;  // direction marks, joiners
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_Letter:
            keep(QChar::toCaseFolded(c));
            break;
        case QChar::Punctuation_Dash:
            separate(u'/');
            break;
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
            separate(u' ');
            break;
        default:
            if (strict) return false;
            separate(u' ');
        }
    }
    return true;
}

inline bool IsSeparator(QChar c) { return c == u' ' || c == u'/' || c == u'.'; }

QString FoldWord(const QString& s)
{
    QString f;
    Fold(s, f, false);
    return f;
}

bool HasLetter(const QString& folded)
{
    for (QChar c : folded)
        if (!IsSeparator(c) && !IsAsciiDigit(c)) return true;
    return false;
}

bool IsWordChar(QChar c) { return c.isLetter() || c.isMark() || c.isSurrogate(); }

// A literal text of a date format, and whether it stands against the
// field before or after it with no space or punctuation between (the
// "ren" of "MMMM'ren'", the "日" of "d日dddd").
struct Literal {
    QString text;
    bool gluedAfter = false, gluedBefore = false;
};

// The literal texts of a date format ("dddd, d 'de' MMMM 'de' yyyy" gives
// ", ", " ", " de ", " de ").
std::vector<Literal> FormatLiterals(const QString& format)
{
    std::vector<Literal> out;
    QString literal;
    bool quoted = false, afterField = false;
    auto flush = [&](bool beforeField) {
        if (!literal.isEmpty())
            out.push_back({literal, afterField && IsWordChar(literal.front()),
                           beforeField && IsWordChar(literal.back())});
        literal.clear();
    };
    // Literals stand between fields: each but one at the very start
    // follows a field.
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                literal += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && (c == u'd' || c == u'M' || c == u'y')) {
            flush(true);
            afterField = true;
        } else {
            literal += c;
        }
    }
    flush(false);
    return out;
}

class LocaleWords {
public:
    LocaleWords()
    {
        ForEachOwnMonthWord([this](const QString& w, int m) {
            if (WordInfo* info = Add(w)) {
                info->months |= uint16_t(1u << m);
                if (info->ownMonth == 0) info->ownMonth = uint8_t(m);
            }
        });
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale& l : locales) {
            for (QLocale::FormatType t : {QLocale::LongFormat, QLocale::ShortFormat}) {
                for (int m = 1; m <= 12; ++m)
                    for (const QString& name : {l.monthName(m, t), l.standaloneMonthName(m, t)})
                        if (WordInfo* info = Add(name)) {
                            info->months |= uint16_t(1u << m);
                            info->AddUse(l.language(), m);
                        }
                for (int d = 1; d <= 7; ++d)
                    for (const QString& name : {l.dayName(d, t), l.standaloneDayName(d, t)})
                        if (WordInfo* info = Add(name)) {
                            info->weekday = true;
                            info->AddUse(l.language(), 0);
                        }
                for (const Literal& literal : FormatLiterals(l.dateFormat(t))) {
                    // the literal as a whole ("འི་ཚེས་") and each of its words,
                    // the first and last glued where the literal is
                    const QString folded = FoldWord(literal.text);
                    auto mark = [&](const QString& w, bool first, bool last) {
                        if (WordInfo* info = Add(w)) {
                            info->decoration = true;
                            info->AddUse(l.language(), 0);
                            info->gluedAfter = info->gluedAfter || (first && literal.gluedAfter);
                            info->gluedBefore = info->gluedBefore || (last && literal.gluedBefore);
                        }
                    };
                    mark(folded, true, true);
                    qsizetype from = 0;
                    for (qsizetype i = 0; i <= folded.size(); ++i)
                        if (i == folded.size() || IsSeparator(folded[i])) {
                            mark(folded.mid(from, i - from), from == 0, i == folded.size());
                            from = i + 1;
                        }
                }
            }
        }
        for (auto& [first, lengths] : lengths_) {
            std::sort(lengths.begin(), lengths.end(), std::greater<>());
            lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
        }
    }

    // The lengths of the words that begin with `first`, longest first.
    const std::vector<int>* Lengths(QChar first) const
    {
        const auto at = lengths_.find(first.unicode());
        return at == lengths_.end() ? nullptr : &at->second;
    }

    const WordInfo* Find(QStringView key) const
    {
        const auto w = words_.find(key);
        return w == words_.end() ? nullptr : &w->second;
    }

private:
    WordInfo* Add(const QString& raw)
    {
        const QString key = FoldWord(raw);
        if (key.isEmpty() || !HasLetter(key)) return nullptr;
        auto [it, added] = words_.try_emplace(key);
        if (added) lengths_[key[0].unicode()].push_back(int(key.size()));
        return &it->second;
    }

    // Looked up by a piece of the text, with no copy made.
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView s) const { return qHash(s); }
    };
    std::unordered_map<QString, WordInfo, Hash, std::equal_to<>> words_;
    std::unordered_map<char16_t, std::vector<int>> lengths_;  // word lengths by first unit
};

const LocaleWords& Words()
{
    static const LocaleWords w;
    return w;
}

// The month of a word that names several: the reader's own word, else
// the system's month names.
int MonthOf(const QString& key, const WordInfo& info)
{
    if (info.ownMonth) return info.ownMonth;
    const uint16_t m = info.months;
    if ((m & (m - 1)) == 0) {
        for (int i = 1; i <= 12; ++i)
            if (m == (1u << i)) return i;
        return 0;
    }
    const rtl::FormatSettings& fs = rtl::Settings();
    for (int i = 1; i <= 12; ++i) {
        if (!(m & (1u << i))) continue;
        if ((i - 1 < fs.LongMonthNames.size() && FoldWord(fs.LongMonthNames[i - 1]) == key) ||
            (i - 1 < fs.ShortMonthNames.size() && FoldWord(fs.ShortMonthNames[i - 1]) == key))
            return i;
    }
    return 0;
}

// A first look that most texts fail: two or three runs of at most four
// digits, and with no letter at all, three runs and a digit in front (so
// "-1,234.56" and "(12.50)" are passed over at once).
bool MayBeLocaleDate(const QString& s)
{
    int runs = 0, run = 0;
    bool letters = false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (run == 0 && ++runs > 3) return false;
            if (++run > 4) return false;
            continue;
        }
        run = 0;
        letters = letters || u >= 128 || (u | 0x20) - u'a' < 26u;
    }
    if (letters) return runs >= 2;
    return runs == 3 && IsAsciiDigit(s[0]);
}

}  // namespace

namespace {

// A number or a word of the table in a folded text.
struct Piece {
    qsizetype at = 0, length = 0;
    const WordInfo* word = nullptr;  // null for a number
};
using Pieces = QVarLengthArray<Piece, kMaxTokens>;

// Cuts the folded text from `i` on into numbers and words of the table,
// the longer word first, and tries the shorter ones when the rest does not
// follow. Two words meet inside a run of letters only where a format
// writes a word against the name beside it ("urtarrilak" + "ren",
// "วันจันทร์" + "ที่", "ב" + "ינואר"); a word that ends in a digit does not
// end inside a number. `budget` bounds the tries.
bool Cut(const LocaleWords* words, const QString& t, qsizetype i, Pieces& out, int& budget)
{
    const WordInfo* before = nullptr;  // the word just before, when it ends against a letter
    if (!out.isEmpty() && out.back().word && out.back().at + out.back().length == i && i < t.size() &&
        IsWordChar(t[i]) && IsWordChar(t[i - 1]))
        before = out.back().word;
    while (i < t.size() && IsSeparator(t[i])) ++i;
    if (i == t.size()) return true;
    if (--budget < 0 || out.size() == kMaxTokens) return false;
    if (words) {
        if (const std::vector<int>* lengths = words->Lengths(t[i])) {
            for (int n : *lengths) {
                if (i + n > t.size()) continue;
                if (IsAsciiDigit(t[i + n - 1]) && i + n < t.size() && IsAsciiDigit(t[i + n])) continue;
                const WordInfo* w = words->Find(QStringView(t).mid(i, n));
                if (!w || (before && !((w->gluedAfter && before->IsName()) ||
                                       (before->gluedBefore && w->IsName()))))
                    continue;
                out.push_back({i, n, w});
                if (Cut(words, t, i + n, out, budget)) return true;
                out.pop_back();
            }
        }
    }
    if (!IsAsciiDigit(t[i])) return false;
    qsizetype j = i;
    while (j < t.size() && IsAsciiDigit(t[j])) ++j;
    out.push_back({i, j - i, nullptr});
    if (Cut(words, t, j, out, budget)) return true;
    out.pop_back();
    return false;
}

}  // namespace

bool TDateHelper::ReadLocaleDate(const QString& s, const QString& aDateFormat, int Y0, TDate& aDate,
                                 int* confirmed)
{
    if (s.size() > kMaxText || !MayBeLocaleDate(s)) return false;
    QString t;
    if (!Fold(s, t, true)) return false;

    // Numbers alone need no table (made on first use); month words may
    // begin with a digit ("1月").
    const LocaleWords* words = HasLetter(t) ? &Words() : nullptr;
    Pieces pieces;
    int budget = 256;
    if (!Cut(words, t, 0, pieces, budget)) return false;

    // The month. First the reading in which one language writes every
    // word: a month word of that language, the others its weekdays and
    // format words ("wtorek, 15 listopada" is Polish, November; "subota,
    // 5. listopada" Croatian, October).
    int monthAt = -1, month = 0;
    bool ambiguous = false;
    for (int k = 0; k < pieces.size() && !ambiguous; ++k) {
        const WordInfo* c = pieces[k].word;
        if (!c || !c->months) continue;
        for (const WordInfo::Use& u : c->uses) {
            if (u.month == 0) continue;
            bool oneLanguage = true;
            for (int j = 0; j < pieces.size() && oneLanguage; ++j)
                if (j != k && pieces[j].word) oneLanguage = pieces[j].word->DecorationIn(u.language);
            if (!oneLanguage) continue;
            if (month != 0 && month != u.month) {
                ambiguous = true;
                break;
            }
            month = u.month;
            monthAt = k;  // the same month named twice ("Meurzh 5 Meurzh"): the last
        }
    }
    if (ambiguous || month == 0) {
        // Else the one word that can only be a month, or the one word that
        // can be a month besides a weekday or format word, read as the
        // reader's own word, else as the one month it names, else as the
        // system's month names name it.
        int pure = 0, mixed = 0, pureAt = -1, mixedAt = -1;
        for (int k = 0; k < pieces.size(); ++k) {
            const WordInfo* w = pieces[k].word;
            if (!w || !w->months) continue;
            if (w->weekday || w->decoration) {
                ++mixed;
                mixedAt = k;
            } else {
                ++pure;
                pureAt = k;
            }
        }
        if (pure > 1 || (pure == 0 && mixed > 1)) return false;
        monthAt = pure == 1 ? pureAt : mixedAt;
        if (monthAt >= 0) {
            const Piece& p = pieces[monthAt];
            month = MonthOf(t.mid(p.at, p.length), *p.word);
            if (month == 0) return false;  // names different months in different languages
        }
    }

    QStringList numbers;
    int monthPlace = -1;  // among the month and the numbers
    bool slash = false, dot = false;  // between two numbers
    const Piece* last = nullptr;
    for (int k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (k == monthAt) monthPlace = int(numbers.size());
        if (p.word) continue;
        if (last) {
            const QStringView gap = QStringView(t).mid(last->at + last->length, p.at - last->at - last->length);
            slash = slash || gap.contains(u'/');
            dot = dot || gap.contains(u'.');
        }
        numbers << t.mid(p.at, p.length);
        last = &p;
    }

    QStringList parts;
    if (monthAt >= 0) {
        if (numbers.size() != 2) return false;
        const QString m = EnglishShortMonth(month).toUpper();
        // month first: month, day, year; else the month between the numbers
        parts = monthPlace == 0 ? QStringList{m, numbers[0], numbers[1]}
                                : QStringList{numbers[0], m, numbers[1]};
    } else {
        // Three numbers need a date separator between them; dots alone
        // only where dots separate dates.
        if (numbers.size() != 3 || !(slash || (dot && IsDotConsideredAsSeparator()))) return false;
        parts = numbers;
    }
    return ReadDateParts(s, false, parts, aDateFormat, Y0, aDate, confirmed);
}
