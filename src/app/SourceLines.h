// The source text of the last delimited load, kept compactly for the
// Source view and a re-parse instead of one UTF-16 string per line: the
// lines in UTF-8, in blocks of about 64 KB that are each compressed (a
// block of one huge line a piece at a time, as it is read back). The
// Source view decodes the beginning of the lines it shows (the block last
// opened stays open; a block that ends in a huge line is read only as far
// as it shows), a copy decodes the lines copied and a re-parse decodes
// them all back, exactly as they went in. Each block keeps its widest
// line, by which the Source view sizes its lines. Copies share their data.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/TextLines.h"

class TSourceLines {
public:
    TSourceLines() = default;
    // The step in place runs along the packing (see model/WorkSteps.h), so
    // that a long source leaves the window room to repaint.
    explicit TSourceLines(const TTextLines& lines);

    qsizetype Count() const { return FCount; }
    bool IsEmpty() const { return FCount == 0; }
    // Line i (0 <= i < Count()).
    QString Line(qsizetype i) const;
    // The beginning of a line and how much of it follows.
    struct THead {
        QString Text;        // at most the characters asked for
        qsizetype More = 0;  // the characters (UTF-16 units) after Text
    };
    // The first `most` characters (UTF-16 units) of line i, one fewer where
    // the last would be half of a pair of surrogates. The rest of the line
    // is neither decoded nor kept: a block too large to keep open (one
    // that ends in a huge line) is read only up to the characters given.
    THead Head(qsizetype i, qsizetype most) const;
    // The same for a line at hand.
    static THead HeadOf(QStringView line, qsizetype most);
    // The width of a line in columns, as a fixed-pitch view sets it out:
    // one a character (a pair of surrogates is one), a tab up to the next
    // multiple of kTabColumns.
    static constexpr qsizetype kTabColumns = 8;
    static qsizetype Columns(QStringView line);
    // The line with the most columns (the first of them), and how many;
    // Line is -1 when there is no line. Each block keeps its widest line,
    // so this reads no line.
    struct TWidest {
        qsizetype Line = -1;
        qsizetype Columns = 0;
    };
    TWidest Widest() const;
    // Every line.
    TTextLines TextLines() const;
    QStringList Lines() const;
    // True when both hold the same data (one is a copy of the other), or
    // both are empty.
    bool SharesWith(const TSourceLines& other) const;

private:
    struct TBlock {
        qsizetype First = 0;  // the index of its first line
        qsizetype Size = 0;   // the size of the ends and the text
        QByteArray Data;      // the ends of its lines, then their UTF-8
        bool Packed = false;  // Data is compressed
        // The length of its last line in UTF-16 units (its UTF-8 may be
        // megabytes that a head need not read).
        qsizetype LastChars = 0;
        // Its line with the most columns (an index in the source), and how
        // many.
        TWidest Widest;
    };
    // The block that holds line i, opened.
    qsizetype BlockOf(qsizetype i) const;
    const QByteArray& Open(qsizetype block) const;
    // The UTF-8 of line k of an opened block of `count` lines.
    static QByteArrayView LineIn(const QByteArray& open, qsizetype count, qsizetype k);
    // Head() of line k of a block, read from its data without opening it.
    THead HeadRead(qsizetype block, qsizetype k, qsizetype most) const;
    qsizetype LinesIn(qsizetype block) const;

    qsizetype FCount = 0;
    QList<TBlock> FBlocks;
    QHash<qsizetype, QString> FOdd;  // lines that UTF-8 would not give back as they were
    mutable qsizetype FOpenBlock = -1;
    mutable QByteArray FOpen;
};
