// Tolerant keyword-list matching: decides whether a text (a header cell, a
// payee, a month word...) counts as one of a list of keywords, ignoring
// punctuation, currency signs, spaces, letter case and a trailing number.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Groups class operations only; never instantiated.
//
// A keyword list is one text of comma-separated items, each normally in
// double quotes ("" inside a quoted item is one quote), e.g.
// "\"DATE\",\"POSTED\",\"TRANS DATE\"".
class TMatchHelper {
public:
    TMatchHelper() = delete;

    // True when `sValue`, normalised, counts as one of the keywords of
    // `MatchesAsString` (or as `ExtraValue` when that is not empty).
    // HasToBeExact: the normalised value must equal an item; otherwise an
    // item must occur in it, at its start when HastoStartWith is set.
    // `donotstrip` holding "#" keeps "#" characters in the value.
    static bool Match(const QString& sValue, const QString& MatchesAsString,
                      bool HasToBeExact, bool HastoStartWith,
                      const QString& ExtraValue = QString(),
                      const QString& donotstrip = QString());

    // Index of the first item of `list` that matches (see Match), -1 when
    // none does. Items already in `ExcludeList` (case-insensitive; may be
    // null) are skipped, as are items that do not contain `AdditionalMatch`
    // (when not empty) and items that match `NegativeMatch` (when not
    // empty). A cell "Account #2" is tested as "ACCOUNT". Unless `dry`,
    // the matched item (upper-cased) is appended to `ExcludeList`.
    static int MatchList(const QStringList& list, const QString& MatchesAsString,
                         bool HasToBeExact, bool HastoStartWith,
                         const QString& ExtraValue, QStringList* ExcludeList,
                         const QString& NegativeMatch, bool NegativeMatchStart,
                         const QString& AdditionalMatch, bool dry,
                         const QString& donotstrip);

    // Match against keywords already prepared by PrepareKeywords (for
    // constant keyword tables that are parsed once).
    static bool MatchPrepared(const QString& sValue, const QStringList& preparedKeywords,
                              bool HasToBeExact, bool HastoStartWith,
                              const QString& ExtraValue = QString(),
                              const QString& donotstrip = QString());
    // Upper-cases a keyword list, removes spaces and "." and splits it into
    // its items: the form MatchPrepared expects.
    static QStringList PrepareKeywords(const QString& MatchesAsString);
    // Forgets the cache of parsed keyword lists (tests).
    static void ResetForTests();

    friend class TMatchListIndex;
    // Match of a value already normalised (see NormalizeValue) against
    // prepared keywords.
    // `known` (may be null): what is known of `s` already.
    static bool MatchNormalized(const QString& s, const QStringList& preparedKeywords,
                                bool HasToBeExact, bool HastoStartWith,
                                const QString& ExtraValue = QString(),
                                const struct TLongText* known = nullptr);
    // The normalised form of a value that the keywords are compared with.
    static QString NormalizeValue(const QString& sValue, const QString& donotstrip);
    // The start of NormalizeValue(sValue, donotstrip), at least `length`
    // characters of it; `complete` tells whether it is the whole of it.
    // Costs in proportion to `length`, not to the value, as long as the
    // value has no space or what follows its first space is soon seen not
    // to be a number.
    static QString NormalizedHead(QStringView sValue, const QString& donotstrip, qsizetype length,
                                  bool& complete);
    // MatchPrepared (sValue, preparedKeywords, False, True): whether the
    // value starts with a keyword, read from its start only.
    static bool MatchPreparedStart(QStringView sValue, const QStringList& preparedKeywords);
};

// Which characters a text holds (each 16-bit code reduced to 12 bits, so
// "may hold"): a keyword with a character the text lacks cannot occur in
// it, and a long text is then not searched for it.
class TCharPresence {
public:
    TCharPresence() = default;
    explicit TCharPresence(const QString& s);
    bool MayContain(const QString& item) const;

private:
    uint64_t FBits[64] = {};
};

// What is known of a long normalised text: the characters it holds and,
// once looked for all at once, whether it holds each of a set of keywords.
struct TLongText {
    explicit TLongText(const QString& s) : Chars(s) {}
    TCharPresence Chars;
    QHash<QString, bool> Holds;  // keyword -> whether the text holds it
    bool Scanned = false;
};

// MatchList over one list searched many times, as the header cells of a
// table are searched for every field: each distinct item is upper-cased
// and normalised once, a used item is marked rather than looked up in a
// list, and the answer of an item to the same search is remembered. A
// search costs one look at each distinct item, so a table of many columns
// costs in proportion to its columns. The answers are those of
// TMatchHelper::MatchList with an exclude list that only this index fills.
class TMatchListIndex {
public:
    // `Used` (may be null): texts that count as used from the start.
    explicit TMatchListIndex(const QStringList& list, const QStringList* Used = nullptr);
    // TMatchHelper::MatchList over the list; unless `dry`, the matched item
    // counts as used from now on.
    int Find(const QString& MatchesAsString, bool HasToBeExact, bool HastoStartWith,
             const QString& ExtraValue, const QString& NegativeMatch, bool NegativeMatchStart,
             const QString& AdditionalMatch, bool dry, const QString& donotstrip);
    // The upper-cased text of item `index`.
    const QString& Upper(int index) const;
    // The keyword lists (and extra values) the coming searches use. A very
    // long item is then read once for all their keywords, rather than once
    // for each keyword of each search; the answers stay the same.
    void ExpectSearches(const QStringList& keywordLists, const QStringList& extraValues);

private:
    struct TItem {
        QString Upper;       // the item upper-cased
        QString Candidate;   // what the keywords are tested with ("ACCOUNT #2" -> "ACCOUNT")
        QString Normalized[2];  // the candidate normalised, without and with "#" kept
        bool NormalizedMade[2] = {false, false};
        QString NormalizedUpper;  // the upper-cased item normalised (negative matches)
        bool NormalizedUpperMade = false;
        // What is known of the normalised texts above, for long items.
        std::shared_ptr<TLongText> Long[3];
        int First = 0;        // index of its first occurrence in the list
        int Key = 0;          // its class under case-insensitive comparison
        std::vector<signed char> Answers;  // by search: -1 not asked, 0 no, 1 yes
    };
    int SearchId(const QString& key);
    const QString& NormalizedCandidate(TItem& item, bool keepHash);
    const QString& NormalizedUpper(TItem& item);
    // Null for a short text; `contains`: a search for keywords anywhere in
    // it is to come.
    const TLongText* LongTextOf(TItem& item, int which, const QString& normalized, bool contains);

    std::vector<TItem> FItems;                // distinct items, in order of first occurrence
    std::vector<int> FItemOfIndex;            // list index -> distinct item
    std::vector<bool> FUsedKey;               // by case-insensitive class: used
    QHash<QString, int> FKeys;                // case-folded text -> class
    QHash<QString, int> FSearches;            // search parameters -> search id
    QStringList FExpected;                    // keywords of the expected searches
};
