#include "model/MatchHelper.h"

#include "model/rtl.h"

#include <QHash>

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

// An integer with optional leading spaces and sign; anything else reads as 0.
int LeadingSpacesIntDef0(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    int v = 0;
    return rtl::TryStrToInt(i ? s.mid(i) : s, v) ? v : 0;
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

bool ItemPasses(const QString& item, const QString& s, bool HasToBeExact, bool HastoStartWith)
{
    if (HasToBeExact) return item == s;
    if (item.isEmpty()) return false;
    // Its first occurrence at the start is an occurrence at the start.
    return HastoStartWith ? s.startsWith(item) : s.contains(item);
}

}  // namespace

QString TMatchHelper::NormalizeValue(const QString& sValue, const QString& donotstrip)
{
    const bool keepHash = donotstrip.contains(u'#');
    QString s;
    s.reserve(sValue.size());
    for (QChar c : sValue)
        if (!IsStripped(c.unicode(), keepHash)) s.append(c);

    // A trailing positive number after the first space does not count
    // ("STARBUCKS 1234" is "STARBUCKS").
    const qsizetype sp = s.indexOf(u' ');
    if (sp >= 0) {
        if (LeadingSpacesIntDef0(s.mid(sp + 1)) > 0) s.truncate(sp);
        s.remove(u' ');
    }
    return rtl::AnsiUpperCase(s);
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
    return MatchNormalized(NormalizeValue(sValue, donotstrip), preparedKeywords, HasToBeExact,
                           HastoStartWith, ExtraValue);
}

bool TMatchHelper::MatchNormalized(const QString& s, const QStringList& preparedKeywords,
                                   bool HasToBeExact, bool HastoStartWith, const QString& ExtraValue)
{
    for (const QString& item : preparedKeywords)
        if (ItemPasses(item, s, HasToBeExact, HastoStartWith)) return true;
    if (!ExtraValue.isEmpty()) {
        const QString extra = rtl::AnsiUpperCase(ExtraValue);
        if (!extra.isEmpty() && rtl::IndexOfText(preparedKeywords, extra) < 0 &&
            ItemPasses(extra, s, HasToBeExact, HastoStartWith))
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
        auto it = itemOfUpper.constFind(u);
        if (it != itemOfUpper.constEnd()) {
            FItemOfIndex.push_back(it.value());
            continue;
        }
        const int n = int(FItems.size());
        itemOfUpper.insert(u, n);
        FItemOfIndex.push_back(n);
        TItem item;
        item.First = int(i);
        // The exclude list is searched without regard to case: items that
        // compare equal so share one class.
        const QString folded = u.toCaseFolded();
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
            auto k = FKeys.constFind(text.toCaseFolded());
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
        item.Normalized[keepHash] =
            TMatchHelper::NormalizeValue(item.Candidate, keepHash ? QStringLiteral("#") : QString());
        item.NormalizedMade[keepHash] = true;
    }
    return item.Normalized[keepHash];
}

const QString& TMatchListIndex::NormalizedUpper(TItem& item)
{
    if (!item.NormalizedUpperMade) {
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
        if (a < 0)
            a = ask() ? 1 : 0;
        return a == 1;
    };

    for (TItem& item : FItems) {
        if (FUsedKey[size_t(item.Key)])
            continue;
        if (!AdditionalMatch.isEmpty() && !item.Upper.contains(AdditionalMatch))
            continue;
        if (negative >= 0 && answer(item, negative, [&] {
                return TMatchHelper::MatchNormalized(NormalizedUpper(item), negativeWords, false,
                                                     NegativeMatchStart);
            }))
            continue;
        if (answer(item, search, [&] {
                return TMatchHelper::MatchNormalized(NormalizedCandidate(item, keepHash), words,
                                                     HasToBeExact, HastoStartWith, ExtraValue);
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
