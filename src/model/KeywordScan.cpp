/*
 * Finds which of many keywords occur in a text by reading it once. The constructor gives each
 * character used in any keyword a dense symbol number and builds a trie over those symbols. A
 * breadth-first pass then fills every missing move and copies each state's suffix-link keyword
 * ends into it, so the table is complete. Find steps through that table one character at a time
 * and marks the keywords of each state it reaches. It stops early once every state that ends a
 * keyword has been reached.
 */
#include "model/KeywordScan.h"

#include "model/WorkSteps.h"

#include <deque>

// FSymbolOfChar has one slot per UTF-16 code unit, and 0 marks a character that no keyword holds.
TKeywordScan::TKeywordScan(const QStringList& keywords)
    : FKeywords(int(keywords.size())), FSymbolOfChar(size_t(1) << 16, 0)
{
    qsizetype chars = 0;
    for (const QString& k : keywords) {
        chars += k.size();
        for (QChar c : k)
            if (FSymbolOfChar[c.unicode()] == 0)
                FSymbolOfChar[c.unicode()] = uint16_t(FSymbols++);
    }
    // The trie: state 0 is the root; at most one state per character.
    const size_t states = size_t(chars) + 1;
    FNext.assign(states * size_t(FSymbols), -1);
    FEnds.assign(states, {});
    int used = 1;
    for (int i = 0; i < keywords.size(); ++i) {
        const QString& k = keywords[i];
        if (k.isEmpty())
            continue;
        int s = 0;
        for (QChar c : k) {
            int& next = FNext[size_t(s) * size_t(FSymbols) + FSymbolOfChar[c.unicode()]];
            if (next < 0)
                next = used++;
            s = next;
        }
        FEnds[size_t(s)].push_back(i);
    }
    FNext.resize(size_t(used) * size_t(FSymbols));
    FEnds.resize(size_t(used));

    // Breadth first, each state's missing moves become those of its
    // longest proper suffix that is a state, and it ends every keyword
    // that suffix ends.
    std::vector<int> fail(size_t(used), 0);
    std::deque<int> queue;
    // The root's missing moves loop back to the root, and depth-1 states keep the fail value 0
    // they were given.
    for (int a = 0; a < FSymbols; ++a) {
        int& next = FNext[size_t(a)];
        if (next < 0)
            next = 0;
        else
            queue.push_back(next);
    }
    while (!queue.empty()) {
        const int s = queue.front();
        queue.pop_front();
        // A fail state is shallower than s, so the breadth-first order has already completed its
        // ends and moves before s reads them.
        const int f = fail[size_t(s)];
        const std::vector<int>& inherited = FEnds[size_t(f)];
        FEnds[size_t(s)].insert(FEnds[size_t(s)].end(), inherited.begin(), inherited.end());
        for (int a = 0; a < FSymbols; ++a) {
            int& next = FNext[size_t(s) * size_t(FSymbols) + size_t(a)];
            if (next < 0) {
                next = Next(f, a);
            } else {
                fail[size_t(next)] = Next(f, a);
                queue.push_back(next);
            }
        }
    }
}

std::vector<bool> TKeywordScan::Find(QStringView text) const
{
    std::vector<bool> found(size_t(FKeywords), false);

    // A state's keywords are marked the first time it is reached.
    std::vector<uint8_t> pending(FEnds.size());
    size_t left = 0;
    for (size_t s = 0; s < FEnds.size(); ++s)
        if (!FEnds[s].empty()) {
            pending[s] = 1;
            ++left;
        }
    const uint16_t* symbolOf = FSymbolOfChar.data();
    const int* next = FNext.data();
    const size_t width = size_t(FSymbols);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    size_t s = 0;
    // A piece at a time, each told to the work steps.
    while (p != end && left > 0) {
        const char16_t* const pieceEnd = p + std::min<qsizetype>(end - p, kWorkPiece);
        const char16_t* const pieceStart = p;
        for (; p != pieceEnd && left > 0; ++p) {
            // Every move is filled in, so the search never follows fail links.
            s = size_t(next[s * width + symbolOf[*p]]);
            if (pending[s]) {
                pending[s] = 0;
                --left;
                for (int k : FEnds[s])
                    found[size_t(k)] = true;
            }
        }
        // This reports the characters actually read, which is fewer than a full piece when the
        // search stops early.
        WorkDone(p - pieceStart);
    }
    return found;
}
