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
    const qsizetype i = s.indexOf(item);
    if (i < 0) return false;
    return !HastoStartWith || i == 0;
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
    const QString s = NormalizeValue(sValue, donotstrip);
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
    int result = -1;
    QString matched;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString u = rtl::AnsiUpperCase(list[i]);
        if (ExcludeList && rtl::IndexOfText(*ExcludeList, u) >= 0) continue;
        if (!AdditionalMatch.isEmpty() && !u.contains(AdditionalMatch)) continue;
        if (!NegativeMatch.isEmpty() && Match(u, NegativeMatch, false, NegativeMatchStart)) continue;

        // "ACCOUNT #2" is tested as "ACCOUNT".
        QString candidate = u;
        const qsizetype h = u.indexOf(u'#');
        if (h >= 0) {
            int n = 0;
            if (rtl::TryStrToInt(u.mid(h + 1), n)) candidate = rtl::Trim(u.left(h));
        }
        if (Match(candidate, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue, donotstrip)) {
            result = int(i);
            matched = u;
            break;  // the first match stands; later items cannot replace it
        }
    }
    if (result >= 0 && ExcludeList && !matched.isEmpty() && !dry) ExcludeList->append(matched);
    return result;
}

void TMatchHelper::ResetForTests() { g_keywordCache.clear(); }
