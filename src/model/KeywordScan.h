// Which of many keywords occur in a long text, found in one pass over it
// (an Aho-Corasick automaton), where searching the text once per keyword
// would read it as many times as there are keywords.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

class TKeywordScan {
public:
    // The keywords to look for; empty ones are never found.
    explicit TKeywordScan(const QStringList& keywords);
    // found[i]: whether keyword i occurs in `text`, compared character by
    // character (UTF-16 code units), as QString::contains does.
    std::vector<bool> Find(QStringView text) const;

private:
    int Next(int state, int symbol) const { return FNext[size_t(state) * size_t(FSymbols) + size_t(symbol)]; }

    int FKeywords = 0;
    int FSymbols = 1;                    // symbol 0: a character no keyword holds
    std::vector<uint16_t> FSymbolOfChar;  // by UTF-16 code unit
    std::vector<int> FNext;               // state x symbol -> state, complete
    std::vector<std::vector<int>> FEnds;  // keywords ending at a state, suffixes included
};
