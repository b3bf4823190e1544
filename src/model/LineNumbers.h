// Where the lines of a load stand in their source. Joining the physical
// lines of a record that runs over a line break, dropping the empty lines
// at the top, or a workbook's export that leaves rows out all move a line
// away from its place in the file; this map gives it back: line i of the
// lines in hand begins on line Of(i) of the source (1-based).
//
// It is kept as runs: a run starts at a line and from there counts on one
// source line per line, so a file whose lines are all where they were
// costs nothing, and each join or gap costs one run.
#pragma once

#include <QtGlobal>

#include <vector>

class TLineNumbers {
public:
    // Line i is line i + 1 of the source.
    TLineNumbers() = default;

    // The 1-based source line of line i (i >= 0).
    qsizetype Of(qsizetype i) const;

    // Building anew, line by line in order: line i (each i greater than
    // the one before) begins on source line `line`; the lines between two
    // such calls count on from the earlier one.
    void Set(qsizetype i, qsizetype line);
    // The first n lines are dropped: line i becomes what line i + n was.
    void RemoveFirst(qsizetype n);

    bool operator==(const TLineNumbers&) const = default;

private:
    struct TRun {
        qsizetype First;  // the first line of the run
        qsizetype Line;   // its source line
        bool operator==(const TRun&) const = default;
    };
    std::vector<TRun> FRuns;  // by First; none: the lines stand where they were
};

// The source lines of the rows a load made into journal lines: row r (the
// 1-based row of a journal line) came from source file File, where its
// record begins on line Line. Rows are added in increasing order; like
// TLineNumbers it is kept as runs of rows whose lines count on together.
class TRowLines {
public:
    void Add(int row, int file, qsizetype line);
    // False (file -1, line 0) for a row no load added.
    bool Find(int row, int& file, qsizetype& line) const;
    void Clear() { FRuns.clear(); }
    bool IsEmpty() const { return FRuns.empty(); }

private:
    struct TRun {
        int FirstRow;
        int LastRow;
        int File;
        qsizetype Line;  // the line of FirstRow
    };
    std::vector<TRun> FRuns;  // by FirstRow
};
