/*
 * Builds the character sets that let TextWork skip a replacement step without searching, and
 * applies those steps. OfText marks each ASCII character of a text, both cases of each ASCII
 * letter, and the ASCII character a non-ASCII one folds to. OfPattern marks only the exact
 * characters of a search text. Each edit first checks that the text's set covers the pattern's
 * set, searches only after that, and rebuilds the set after a change.
 */
#include "model/ReaderText.h"

namespace readertext {

namespace {
// Bits of lo stand for codes 0..63 and bits of hi for codes 64..127; callers pass only codes below
// 128.
inline void Add(CharSet& cs, char16_t c)
{
    if (c < 64)
        cs.lo |= uint64_t(1) << c;
    else
        cs.hi |= uint64_t(1) << (c - 64);
}
inline bool IsAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
}  // namespace

CharSet CharSet::OfText(const QString& s)
{
    CharSet cs;
    for (QChar ch : s) {
        char16_t c = ch.unicode();
        // A non-ASCII character sets other and also marks the ASCII character it folds or
        // uppercases to, so a case-insensitive "k" is not skipped for a text holding the Kelvin
        // sign.
        if (c >= 128) {
            cs.other = true;
            c = char16_t(QChar::toCaseFolded(char32_t(c)));
            if (c >= 128) c = char16_t(QChar::toUpper(char32_t(ch.unicode())));
            if (c >= 128) continue;
        }
        Add(cs, c);
        // Both cases are marked so that the exact pattern set of "abc" is covered by the set of
        // "ABC", as ReplaceFirstCI needs.
        if (IsAsciiLetter(c)) {
            Add(cs, char16_t(c | 0x20));
            Add(cs, char16_t(c & ~0x20));
        }
    }
    return cs;
}

CharSet CharSet::OfPattern(const QString& p)
{
    CharSet cs;
    for (QChar ch : p) {
        const char16_t c = ch.unicode();
        if (c >= 128)
            cs.other = true;
        else
            Add(cs, c);
    }
    return cs;
}

bool TextWork::ReplaceFirst(const Pattern& p, const QString& to)
{
    // An empty pattern is refused, since indexOf would find it at 0 and `to` would be inserted.
    if (!MayHold(p) || p.text.isEmpty()) return false;
    const qsizetype i = s_.indexOf(p.text);
    if (i < 0) return false;
    s_.replace(i, p.text.size(), to);
    // The set is rebuilt from the whole text because the replacement can both add and remove
    // characters.
    set_ = CharSet::OfText(s_);
    return true;
}

bool TextWork::ReplaceAll(const Pattern& p, const QString& to)
{
    if (!MayHold(p) || p.text.isEmpty() || !s_.contains(p.text)) return false;
    s_.replace(p.text, to);
    set_ = CharSet::OfText(s_);
    return true;
}

bool TextWork::ReplaceFirstCI(const Pattern& p, const QString& to)
{
    if (!MayHold(p) || p.text.isEmpty()) return false;
    if (s_.indexOf(p.text, 0, Qt::CaseInsensitive) < 0) return false;
    s_ = rtl::StringReplace(s_, p.text, to, rtl::rfIgnoreCase);
    set_ = CharSet::OfText(s_);
    return true;
}

bool TextWork::RemoveChar(QChar c)
{
    if (!Contains(c)) return false;
    s_.remove(c);
    set_ = CharSet::OfText(s_);
    return true;
}

bool TextWork::ReplaceChar(QChar from, QChar to)
{
    if (!Contains(from)) return false;
    s_.replace(from, to);
    set_ = CharSet::OfText(s_);
    return true;
}

QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    // Everything from the first NUL on is dropped before splitting.
    const qsizetype nul = text.indexOf(QChar(0));
    return rtl::ParseCommaText(nul < 0 ? text : text.left(nul), delimiter);
}

}  // namespace readertext
