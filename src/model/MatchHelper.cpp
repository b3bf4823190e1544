#include "model/MatchHelper.h"

#include "model/KeywordScan.h"
#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/WorkSteps.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// Characters that never count when a value is compared with keywords.
bool IsStripped(char16_t c, bool keepHash)
{
    switch (c) {
    case u'(': case u')': case u':': case u'/': case u'$': case u'\u20AC': case u'\u00A3':
    case u'\u00A5': case u'\u00C2': case u'\u2122': case u'\u00AE': case u'*': case u'&':
    case u'\\': case u'|': case u'.': case u',': case u'=': case u'-':
    case u'\'': case u'_': case u'`': case u'\u201C':
        return true;
    case u'#':
        return !keepHash;
    default:
        return false;
    }
}

// Values longer than this are compared by their start where the start
// decides, and searched only for keywords whose characters they hold.
constexpr qsizetype kLongValue = 256;
// Values longer than this are read once for all the keywords of the
// expected searches.
constexpr qsizetype kScannedValue = 64 * 1024;

// Reads, a character at a time, whether a text is a positive number that
// may follow leading spaces: an optional "+", then decimal digits, at most
// the largest 32-bit integer ("-5", "0" and "12a" are not).
class TPositiveNumber {
public:
    // False once the text can no longer be such a number.
    bool Feed(QChar ch)
    {
        const char16_t c = ch.unicode();
        if (FState == Spaces && c == u' ') return true;
        if (FState == Spaces) {
            FState = Digits;
            if (c == u'+') {
                FDigits = 0;
                return true;
            }
        }
        if (FState == Digits && c >= u'0' && c <= u'9') {
            const unsigned d = unsigned(c - u'0');
            if (FValue > (uint64_t(INT32_MAX) - d) / 10) return Fail();
            FValue = FValue * 10 + d;
            ++FDigits;
            return true;
        }
        return Fail();
    }
    bool Holds() const { return FState == Digits && FDigits > 0 && FValue > 0; }

private:
    bool Fail()
    {
        FState = Failed;
        return false;
    }
    enum { Spaces, Digits, Failed } FState = Spaces;
    uint64_t FValue = 0;
    qsizetype FDigits = 0;
};

// Writes the characters of `s` that `keep` keeps at `out` (which may be
// s itself: nothing is written ahead of what is read), a piece at a time,
// each told to the work steps; the number written.
template <class TKeep>
qsizetype KeepChars(QStringView s, QChar* out, TKeep keep)
{
    qsizetype n = 0;
    InWorkPieces(s.size(), [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (keep(s[i])) out[n++] = s[i];
    });
    return n;
}

// QString::toCaseFolded, with ASCII text (the common case) folded here.
QString CaseFolded(const QString& s)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] >= 128) return s.toCaseFolded();
    QString r(n, Qt::Uninitialized);
    char16_t* q = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < n; ++i) q[i] = (p[i] >= u'A' && p[i] <= u'Z') ? char16_t(p[i] + 32) : p[i];
    return r;
}

// Parsed keyword lists, keyed by their text. The program's keyword lists are
// a fixed set of constants; the cap only guards against callers that pass
// texts of their own.
constexpr qsizetype kMaxCachedLists = 512;
thread_local QHash<QString, QStringList> g_keywordCache;

const QStringList& CachedKeywords(const QString& matches)
{
    auto it = g_keywordCache.constFind(matches);
    if (it != g_keywordCache.constEnd()) return it.value();
    if (g_keywordCache.size() >= kMaxCachedLists) g_keywordCache.clear();
    return g_keywordCache.insert(matches, TMatchHelper::PrepareKeywords(matches)).value();
}

bool ItemPasses(const QString& item, const QString& s, bool HasToBeExact, bool HastoStartWith,
                const TLongText* known)
{
    if (HasToBeExact) return item == s;
    if (item.isEmpty()) return false;
    if (known && !HastoStartWith) {
        if (!known->Chars.MayContain(item)) return false;
        const auto it = known->Holds.constFind(item);
        if (it != known->Holds.constEnd()) return it.value();
    }
    // Its first occurrence at the start is an occurrence at the start.
    return HastoStartWith ? s.startsWith(item) : s.contains(item);
}

}  // namespace

QString TMatchHelper::NormalizeValue(const QString& sValue, const QString& donotstrip)
{
    const bool keepHash = donotstrip.contains(u'#');
    // Nothing to strip and no space: the value upper-cased (shared when it
    // is upper-case already).
    {
        bool plain = true;
        for (QChar c : sValue)
            if (c == u' ' || IsStripped(c.unicode(), keepHash)) {
                plain = false;
                break;
            }
        if (plain) return rtl::AnsiUpperCase(sValue);
    }
    QString s = rtl::NewText(sValue.size());
    s.truncate(KeepChars(sValue, s.data(), [keepHash](QChar c) { return !IsStripped(c.unicode(), keepHash); }));

    // A trailing positive number after the first space does not count
    // ("STARBUCKS 1234" is "STARBUCKS").
    const qsizetype sp = s.indexOf(u' ');
    if (sp >= 0) {
        TPositiveNumber tail;
        for (QChar c : QStringView(s).mid(sp + 1))
            if (!tail.Feed(c)) break;
        if (tail.Holds()) s.truncate(sp);
        QChar* const chars = s.data();
        s.truncate(KeepChars(QStringView(chars, s.size()), chars, [](QChar c) { return c != u' '; }));
    }
    return rtl::AnsiUpperCase(s);
}

QString TMatchHelper::NormalizedHead(QStringView sValue, const QString& donotstrip, qsizetype length,
                                     bool& complete)
{
    const qsizetype n = sValue.size();
    if (n <= length + kLongValue) {
        complete = true;
        return NormalizeValue(sValue.toString(), donotstrip);
    }
    const bool keepHash = donotstrip.contains(u'#');
    auto kept = [&](QChar c) { return !IsStripped(c.unicode(), keepHash) && c != u' '; };

    // Spaces are never stripped: the first space of the value is the first
    // of its stripped text. A positive number after it cuts the text there.
    const qsizetype space = sValue.indexOf(u' ');
    bool cut = false;
    if (space >= 0) {
        TPositiveNumber tail;
        qsizetype i = space + 1;
        for (; i < n; ++i) {
            const QChar c = sValue.at(i);
            if (!IsStripped(c.unicode(), keepHash) && !tail.Feed(c)) break;
        }
        cut = i == n && tail.Holds();
    }
    const qsizetype end = cut ? space : n;

    // Upper-casing maps each character on its own (a pair of surrogates as
    // one): the upper-cased start of a text is the start of the upper-cased
    // text.
    QString head;
    head.reserve(length + 2);
    qsizetype i = 0;
    for (; i < end && head.size() <= length; ++i)
        if (kept(sValue.at(i))) head += sValue.at(i);
    if (!head.isEmpty() && head.back().isHighSurrogate())
        for (; i < end; ++i)
            if (kept(sValue.at(i))) {
                head += sValue.at(i++);
                break;
            }
    complete = true;
    for (; i < end; ++i)
        if (kept(sValue.at(i))) {
            complete = false;
            break;
        }
    return rtl::AnsiUpperCase(head);
}

TCharPresence::TCharPresence(const QString& s)
{
    for (QChar c : s) {
        const unsigned k = c.unicode() & 4095u;
        FBits[k >> 6] |= uint64_t(1) << (k & 63);
    }
}

bool TCharPresence::MayContain(const QString& item) const
{
    for (QChar c : item) {
        const unsigned k = c.unicode() & 4095u;
        if (!((FBits[k >> 6] >> (k & 63)) & 1)) return false;
    }
    return true;
}

QStringList TMatchHelper::PrepareKeywords(const QString& MatchesAsString)
{
    QString m = rtl::AnsiUpperCase(MatchesAsString);
    m.remove(u' ');
    m.remove(u'.');
    return rtl::ParseCommaText(m);
}

bool TMatchHelper::MatchPrepared(const QString& sValue, const QStringList& preparedKeywords,
                                 bool HasToBeExact, bool HastoStartWith,
                                 const QString& ExtraValue, const QString& donotstrip)
{
    if (sValue.size() > kLongValue && (HasToBeExact || HastoStartWith)) {
        // Only as much of a long value as the longest keyword counts.
        qsizetype longest = ExtraValue.isEmpty() ? 0 : rtl::AnsiUpperCase(ExtraValue).size();
        for (const QString& item : preparedKeywords) longest = std::max(longest, item.size());
        bool complete = false;
        const QString head = NormalizedHead(sValue, donotstrip, longest, complete);
        if (!complete && HasToBeExact) return false;  // longer than every keyword
        return MatchNormalized(head, preparedKeywords, HasToBeExact, HastoStartWith, ExtraValue);
    }
    return MatchNormalized(NormalizeValue(sValue, donotstrip), preparedKeywords, HasToBeExact,
                           HastoStartWith, ExtraValue);
}

bool TMatchHelper::MatchPreparedStart(QStringView sValue, const QStringList& preparedKeywords)
{
    qsizetype longest = 0;
    for (const QString& item : preparedKeywords) longest = std::max(longest, item.size());
    bool complete = false;
    const QString head = NormalizedHead(sValue, QString(), longest, complete);
    return MatchNormalized(head, preparedKeywords, false, true);
}

bool TMatchHelper::MatchNormalized(const QString& s, const QStringList& preparedKeywords,
                                   bool HasToBeExact, bool HastoStartWith, const QString& ExtraValue,
                                   const TLongText* known)
{
    std::unique_ptr<TLongText> own;
    if (!known && !HasToBeExact && !HastoStartWith && s.size() > kLongValue) {
        own = std::make_unique<TLongText>(s);
        known = own.get();
    }
    for (const QString& item : preparedKeywords)
        if (ItemPasses(item, s, HasToBeExact, HastoStartWith, known)) return true;
    if (!ExtraValue.isEmpty()) {
        const QString extra = rtl::AnsiUpperCase(ExtraValue);
        if (!extra.isEmpty() && rtl::IndexOfText(preparedKeywords, extra) < 0 &&
            ItemPasses(extra, s, HasToBeExact, HastoStartWith, known))
            return true;
    }
    return false;
}

bool TMatchHelper::Match(const QString& sValue, const QString& MatchesAsString,
                         bool HasToBeExact, bool HastoStartWith,
                         const QString& ExtraValue, const QString& donotstrip)
{
    return MatchPrepared(sValue, CachedKeywords(MatchesAsString), HasToBeExact, HastoStartWith,
                         ExtraValue, donotstrip);
}

int TMatchHelper::MatchList(const QStringList& list, const QString& MatchesAsString,
                            bool HasToBeExact, bool HastoStartWith,
                            const QString& ExtraValue, QStringList* ExcludeList,
                            const QString& NegativeMatch, bool NegativeMatchStart,
                            const QString& AdditionalMatch, bool dry,
                            const QString& donotstrip)
{
    TMatchListIndex index(list, ExcludeList);
    const int result = index.Find(MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue, NegativeMatch,
                                  NegativeMatchStart, AdditionalMatch, true, donotstrip);
    if (result >= 0 && ExcludeList && !dry && !index.Upper(result).isEmpty())
        ExcludeList->append(index.Upper(result));
    return result;
}

// ------------------------------------------------------------ TMatchListIndex

TMatchListIndex::TMatchListIndex(const QStringList& list, const QStringList* Used)
{
    QHash<QString, int> itemOfUpper;
    itemOfUpper.reserve(list.size());
    FItemOfIndex.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString u = rtl::AnsiUpperCase(list[i]);
        const bool lone = list.size() == 1;  // nothing to compare it with
        if (!lone) {
            auto it = itemOfUpper.constFind(u);
            if (it != itemOfUpper.constEnd()) {
                FItemOfIndex.push_back(it.value());
                continue;
            }
            itemOfUpper.insert(u, int(FItems.size()));
        }
        const int n = int(FItems.size());
        FItemOfIndex.push_back(n);
        TItem item;
        item.First = int(i);
        // The exclude list is searched without regard to case: items that
        // compare equal so share one class. A lone item is its own class.
        const QString folded = lone && !Used ? QString() : CaseFolded(u);
        auto k = FKeys.constFind(folded);
        if (k == FKeys.constEnd()) {
            k = FKeys.insert(folded, int(FUsedKey.size()));
            FUsedKey.push_back(false);
        }
        item.Key = k.value();
        // "ACCOUNT #2" is tested as "ACCOUNT".
        item.Candidate = u;
        const qsizetype h = u.indexOf(u'#');
        if (h >= 0) {
            int number = 0;
            if (rtl::TryStrToInt(u.mid(h + 1), number))
                item.Candidate = rtl::Trim(u.left(h));
        }
        item.Upper = std::move(u);
        FItems.push_back(std::move(item));
    }
    if (Used)
        for (const QString& text : *Used) {
            auto k = FKeys.constFind(CaseFolded(text));
            if (k != FKeys.constEnd())
                FUsedKey[size_t(k.value())] = true;
        }
}

const QString& TMatchListIndex::Upper(int index) const
{
    return FItems[size_t(FItemOfIndex[size_t(index)])].Upper;
}

int TMatchListIndex::SearchId(const QString& key)
{
    auto it = FSearches.constFind(key);
    if (it == FSearches.constEnd())
        it = FSearches.insert(key, int(FSearches.size()));
    return it.value();
}

const QString& TMatchListIndex::NormalizedCandidate(TItem& item, bool keepHash)
{
    if (!item.NormalizedMade[keepHash]) {
        // Keeping "#" changes nothing in a text without one.
        if (item.NormalizedMade[!keepHash] && !item.Candidate.contains(u'#'))
            item.Normalized[keepHash] = item.Normalized[!keepHash];
        else
            item.Normalized[keepHash] =
                TMatchHelper::NormalizeValue(item.Candidate, keepHash ? QStringLiteral("#") : QString());
        item.NormalizedMade[keepHash] = true;
    }
    return item.Normalized[keepHash];
}

void TMatchListIndex::ExpectSearches(const QStringList& keywordLists, const QStringList& extraValues)
{
    QSet<QString> seen(FExpected.cbegin(), FExpected.cend());
    auto add = [&](const QString& keyword) {
        if (!keyword.isEmpty() && !seen.contains(keyword)) {
            seen.insert(keyword);
            FExpected.append(keyword);
        }
    };
    for (const QString& list : keywordLists)
        for (const QString& keyword : CachedKeywords(list))
            add(keyword);
    for (const QString& extra : extraValues)
        add(rtl::AnsiUpperCase(extra));
}

const TLongText* TMatchListIndex::LongTextOf(TItem& item, int which, const QString& normalized, bool contains)
{
    if (normalized.size() <= kLongValue) return nullptr;
    std::shared_ptr<TLongText>& known = item.Long[which];
    if (!known) {
        // Texts shared above share what is known of them too.
        for (int other = 0; other < 3 && !known; ++other) {
            const QString& text = other == 2 ? item.NormalizedUpper : item.Normalized[other];
            if (other != which && item.Long[other] && text.constData() == normalized.constData()
                && text.size() == normalized.size())
                known = item.Long[other];
        }
        if (!known)
            known = std::make_shared<TLongText>(normalized);
    }
    if (contains && !known->Scanned && normalized.size() > kScannedValue) {
        // Only keywords made of characters the text holds can be in it.
        QStringList candidates;
        for (const QString& keyword : FExpected)
            if (known->Chars.MayContain(keyword))
                candidates.append(keyword);
        if (!candidates.isEmpty()) {
            const std::vector<bool> found = TKeywordScan(candidates).Find(normalized);
            known->Holds.reserve(candidates.size());
            for (qsizetype i = 0; i < candidates.size(); ++i)
                known->Holds.insert(candidates[i], found[size_t(i)]);
        }
        known->Scanned = true;
    }
    return known.get();
}

const QString& TMatchListIndex::NormalizedUpper(TItem& item)
{
    if (!item.NormalizedUpperMade) {
        // The candidate is the upper-cased item itself unless it lost a
        // "#<number>" ending.
        if (item.Candidate.size() == item.Upper.size())
            item.NormalizedUpper = NormalizedCandidate(item, false);
        else
            item.NormalizedUpper = TMatchHelper::NormalizeValue(item.Upper, QString());
        item.NormalizedUpperMade = true;
    }
    return item.NormalizedUpper;
}

int TMatchListIndex::Find(const QString& MatchesAsString, bool HasToBeExact, bool HastoStartWith,
                          const QString& ExtraValue, const QString& NegativeMatch, bool NegativeMatchStart,
                          const QString& AdditionalMatch, bool dry, const QString& donotstrip)
{
    const bool keepHash = donotstrip.contains(u'#');
    // A search is known by what its answer for one item depends on; the
    // negative match is a search of its own.
    const QChar flags[] = {QChar(u'0' + HasToBeExact), QChar(u'0' + HastoStartWith),
                           QChar(u'0' + keepHash)};
    const int search = SearchId(QString(flags, 3) + ExtraValue + QChar(0) + MatchesAsString);
    int negative = -1;
    if (!NegativeMatch.isEmpty())
        negative = SearchId(QStringLiteral("-") + QChar(u'0' + NegativeMatchStart) + NegativeMatch);
    // Copies (shared, not deep): a second look-up may rehash the cache.
    const QStringList words = CachedKeywords(MatchesAsString);
    const QStringList negativeWords = negative >= 0 ? CachedKeywords(NegativeMatch) : QStringList();

    auto answer = [](TItem& item, int id, auto ask) {
        if (item.Answers.size() <= size_t(id))
            item.Answers.resize(size_t(id) + 1, -1);
        signed char& a = item.Answers[size_t(id)];
        if (a < 0) {
            a = ask() ? 1 : 0;
            WorkDone(item.Upper.size());  // a table of many long headers takes a while
        }
        return a == 1;
    };

    for (TItem& item : FItems) {
        if (FUsedKey[size_t(item.Key)])
            continue;
        if (!AdditionalMatch.isEmpty() && !item.Upper.contains(AdditionalMatch))
            continue;
        if (negative >= 0 && answer(item, negative, [&] {
                const QString& text = NormalizedUpper(item);
                return TMatchHelper::MatchNormalized(text, negativeWords, false, NegativeMatchStart, QString(),
                                                     LongTextOf(item, 2, text, !NegativeMatchStart));
            }))
            continue;
        if (answer(item, search, [&] {
                const QString& text = NormalizedCandidate(item, keepHash);
                return TMatchHelper::MatchNormalized(text, words, HasToBeExact, HastoStartWith, ExtraValue,
                                                     LongTextOf(item, keepHash ? 1 : 0, text,
                                                                !HasToBeExact && !HastoStartWith));
            })) {
            // The first match stands; later items cannot replace it.
            if (!dry && !item.Upper.isEmpty())
                FUsedKey[size_t(item.Key)] = true;
            return item.First;
        }
    }
    return -1;
}

void TMatchHelper::ResetForTests() { g_keywordCache.clear(); }
