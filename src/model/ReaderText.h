// Text work shared by the amount and date readers (not for other units).
//
// The readers apply long fixed sequences of "replace first/all" steps to a
// short text, and most steps find nothing. A TextWork keeps the set of
// characters its text holds, so that a step whose pattern needs a
// character that is not there is skipped without searching. The set holds
// both cases of every ASCII letter and the ASCII letters that other
// characters fold to, so it answers correctly for replacements with and
// without regard to case. Every change goes through TextWork, which keeps
// the set up to date.
#pragma once

#include "model/rtl.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace readertext {

// Which ASCII characters (and whether any others) a text may hold.
struct CharSet {
    uint64_t lo = 0, hi = 0;
    bool other = false;
    static CharSet OfText(const QString& s);     // for texts searched in
    static CharSet OfPattern(const QString& p);  // for patterns searched for
    // Could the character occur (exactly)?
    bool MayHold(QChar ch) const
    {
        const char16_t c = ch.unicode();
        if (c >= 128) return other;
        return c < 64 ? (lo >> c) & 1 : (hi >> (c - 64)) & 1;
    }
    bool Covers(const CharSet& pattern) const
    {
        return (pattern.lo & ~lo) == 0 && (pattern.hi & ~hi) == 0 && (!pattern.other || other);
    }
};

// A constant search text with its character set.
struct Pattern {
    QString text;
    CharSet set;
    Pattern() = default;
    explicit Pattern(const QString& t) : text(t), set(CharSet::OfPattern(t)) {}
    explicit Pattern(const char16_t* t) : Pattern(QString::fromUtf16(t)) {}
};

class TextWork {
public:
    explicit TextWork(const QString& s) : s_(s), set_(CharSet::OfText(s)) {}
    const QString& str() const { return s_; }
    const CharSet& Chars() const { return set_; }
    qsizetype size() const { return s_.size(); }
    void Set(const QString& s)
    {
        s_ = s;
        set_ = CharSet::OfText(s_);
    }
    // Could `p` occur (exactly or without regard to case)?
    bool MayHold(const Pattern& p) const { return set_.Covers(p.set); }
    bool Contains(const Pattern& p) const { return MayHold(p) && s_.contains(p.text); }
    bool Contains(QChar c) const { return set_.MayHold(c) && s_.contains(c); }
    // Exact replacement; true when something changed.
    bool ReplaceFirst(const Pattern& p, const QString& to);
    bool ReplaceAll(const Pattern& p, const QString& to);
    bool RemoveFirst(const Pattern& p) { return ReplaceFirst(p, QString()); }
    bool RemoveAll(const Pattern& p) { return ReplaceAll(p, QString()); }
    // Replacement without regard to case (rtl::StringReplace rules).
    bool ReplaceFirstCI(const Pattern& p, const QString& to);
    bool RemoveFirstCI(const Pattern& p) { return ReplaceFirstCI(p, QString()); }
    bool RemoveChar(QChar c);
    bool ReplaceChar(QChar from, QChar to);

private:
    QString s_;
    CharSet set_;
};

// Splits `text` at `delimiter` by the comma-text rules of
// rtl::ParseCommaText (codes 1..32 also separate items, "..." quotes an
// item), the text ending at its first NUL.
QStringList SplitDelimited(const QString& text, QChar delimiter);

}  // namespace readertext
