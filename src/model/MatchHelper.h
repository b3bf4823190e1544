// Tolerant keyword-list matching: decides whether a text (a header cell, a
// payee, a month word...) counts as one of a list of keywords, ignoring
// punctuation, currency signs, spaces, letter case and a trailing number.
#pragma once

#include <QString>
#include <QStringList>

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

private:
    // The normalised form of a value that the keywords are compared with.
    static QString NormalizeValue(const QString& sValue, const QString& donotstrip);
};
