// Small text routines shared by the readers and writers: special-character
// normalisation, space and control-character clean-up, check numbers found
// in payee or memo texts, and a few general string helpers.
#pragma once

#include <QChar>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <vector>

// Replaces the middle dot and bullet by "-", "&amp;" by "and" and the left
// single quotation mark by "'" (every occurrence, letter case ignored).
QString NormalizeSpecialChars(const QString& s);
// Collapses every run of spaces into one space.
QString RemoveDoubleSpaces(const QString& s);
// Turns control characters of an input line into spaces (tab, line feed,
// vertical tab, form feed and carriage return stay) and removes NULs.
QString ReplaceControlChars(const QString& s);
// True when ReplaceControlChars would change s.
bool HasReplacedControlChars(QStringView s);
// rtl::Trim on a view: the codes <= 32 at both ends dropped, no copy made.
QStringView TrimmedView(QStringView s);
// Turns control characters (codes below 32 and 127) and the Unicode line
// and paragraph separators into spaces: what a line-based output format
// must never hold inside a value.
QString ControlCharsToSpaces(const QString& s);
// Reduces a text to plain ASCII: accented letters lose their accents
// ("crème" -> "creme"), "æ", "Œ", "ß" ... become two letters, "€" "E",
// every other character from code 127 on a space; the result is trimmed.
QString MintCleanup(const QString& s);
// The check number named in a payee or memo text ("CHECK #1234",
// "1234 CHQ", ...), cleaned; empty when there is none.
QString ExtractCheckNumber(const QString& s);
// Removes decoration and leading zeros from a check-number text.
QString CleanCheckNumber(const QString& s);
// Removes every `c` at the start of `s`.
QString TrimLeadingChar(const QString& s, QChar c);
// The first `n` characters of `s`; the whole of `s` when n <= 0.
QString LeftPart(const QString& s, int n);
// A 64-bit FNV-1a style hash of the UTF-8 form of `s`, as signed decimal text.
QString TextHash(const QString& s);
int MinInt(int a, int b);
QString IfThenStr(bool condition, const QString& whenTrue, const QString& whenFalse);
QChar IfThenChar(bool condition, QChar whenTrue, QChar whenFalse);
// The items joined by `separator`, each passed through `conversion` when
// one is given.
QString JoinStrings(const QString& separator, const QStringList& list,
                    const std::function<QString(const QString&)>& conversion = {});

// Hash and equality of texts that also take views, for standard containers
// of QString that are searched with a QStringView (no text made for it).
struct TTextViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView v) const { return qHash(v); }
};
struct TTextViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// Hands out one text for every equal view, so that the many equal values of
// a long table (names, dates, classes) share one copy. The set is bounded:
// once it would hold more than `limit` texts it is dropped and every call
// answers a new text, so a column of distinct values costs no more than a
// few thousand entries. The texts handed out are always equal to the view.
class TSharedTexts {
public:
    explicit TSharedTexts(std::size_t limit = 8192) : FLimit(limit) {}
    QString Text(QStringView v);

private:
    void Grow();
    // The slot of `v` (hash h) when the table holds it (true), else the
    // free slot where it would go (false).
    bool Find(QStringView v, std::size_t h, std::size_t& i) const;
    // Open addressing: a power-of-two table of texts (null = free slot)
    // with the hash of each beside it, probed linearly.
    std::vector<QString> FSlots;
    std::vector<std::size_t> FHashes;
    std::size_t FCount = 0;
    QString FLast;
    std::size_t FLimit;
    bool FOpen = true;
};
