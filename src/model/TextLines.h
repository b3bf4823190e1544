// The lines of a source text, held compactly: the characters of a run of
// lines back to back in one block, each line known by where it ends. A
// line costs its characters and 8 bytes, where a list of texts costs 24
// bytes and a heap block of its own per line; a file of millions of short
// or empty lines then takes a few times its size, not dozens of times.
//
// A reader that is done with the first lines lets their blocks go
// (ReleaseBefore); a pass that changes lines writes a new TTextLines.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

class TTextLines {
public:
    TTextLines() = default;
    // The lines of a list (a list of lines reads as these).
    TTextLines(const QStringList& lines);  // NOLINT(google-explicit-constructor)
    TTextLines(std::initializer_list<QString> lines);
    TTextLines(const TTextLines& other);
    TTextLines& operator=(const TTextLines& other);
    // A list moved from is empty.
    TTextLines(TTextLines&& other) noexcept;
    TTextLines& operator=(TTextLines&& other) noexcept;

    QStringList ToStringList() const;

    qsizetype size() const { return FCount - FSkipped; }
    bool isEmpty() const { return size() == 0; }
    // Line i (0 <= i < size()) as a text of its own: a copy, good for as
    // long as it is kept. Reading line after line reuses a few buffers, so
    // a loop over the lines makes no heap block per line.
    QString at(qsizetype i) const;
    // Line i in place: good until the lines change or its block is let go.
    QStringView view(qsizetype i) const;
    QStringView first() const { return view(0); }

    void append(QStringView line);
    // Room at the end for a line of at most `most` characters: write the
    // line there, then call EndLine with the position after its last one.
    QChar* BeginLine(qsizetype most);
    void EndLine(const QChar* end);

    // Drops the first n lines (all of them when n >= size()).
    void removeFirst(qsizetype n);
    // Lines before i will not be read again: the blocks that hold only such
    // lines are let go (every block, for i >= size()). Indexes stay as they
    // are; reading a line of a block let go gives the empty text, also
    // when lines are appended after it.
    void ReleaseBefore(qsizetype i);
    void clear();

    friend bool operator==(const TTextLines& a, const TTextLines& b);
    friend bool operator!=(const TTextLines& a, const TTextLines& b) { return !(a == b); }

private:
    static constexpr qsizetype kBlockLines = 4096;
    struct TBlock {
        QString Text;                 // its lines' characters, back to back
        std::vector<qsizetype> Ends;  // where each of its lines ends in Text
        bool Released = false;
    };
    TBlock& LastBlockWithRoom();

    std::vector<TBlock> FBlocks;  // every block but the last holds kBlockLines lines
    qsizetype FCount = 0;         // lines appended, counted from the first block's first
    qsizetype FSkipped = 0;       // lines removed from the front
    std::size_t FReleased = 0;    // the blocks let go, all at the front
    // The buffers at() fills in turn (copies of them stay good: a buffer
    // that is still shared is left for a new one).
    static constexpr std::size_t kBuffers = 4;
    mutable std::array<QString, kBuffers> FBuffers;
    mutable std::size_t FNextBuffer = 0;
};
