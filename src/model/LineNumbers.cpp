/*
 * Maps lines back to source lines. Runs are kept sorted by their first line, and Of counts on from
 * the last run at or before the line it is asked about. Set and Add append a run only when the
 * count breaks.
 */
#include "model/LineNumbers.h"

#include <algorithm>

qsizetype TLineNumbers::Of(qsizetype i) const
{
    // With runs {0,1} and {5,9}, Of(7) uses the run at 5 and gives 9 + 2 = 11.
    const auto after = std::upper_bound(FRuns.begin(), FRuns.end(), i,
                                        [](qsizetype v, const TRun& r) { return v < r.First; });
    if (after == FRuns.begin())
        return i + 1;
    const TRun& run = *(after - 1);
    return run.Line + (i - run.First);
}

void TLineNumbers::Set(qsizetype i, qsizetype line)
{
    // With no runs, Set(3,4) stores nothing, because 3 + 1 already equals 4.
    if (FRuns.empty() ? i + 1 == line : FRuns.back().First < i && FRuns.back().Line + (i - FRuns.back().First) == line)
        return;  // it counts on from the run before
    if (!FRuns.empty() && FRuns.back().First >= i) {
        // Setting a line again (or one before the last set): keep the runs before it.
        while (!FRuns.empty() && FRuns.back().First >= i)
            FRuns.pop_back();
        if (Of(i) == line)
            return;
    }
    FRuns.push_back(TRun{i, line});
}

void TLineNumbers::RemoveFirst(qsizetype n)
{
    if (n <= 0)
        return;
    const qsizetype firstLine = Of(n);
    std::vector<TRun> kept;
    for (const TRun& r : FRuns)
        if (r.First > n)
            kept.push_back(TRun{r.First - n, r.Line});
    FRuns.clear();
    if (firstLine != 1)
        FRuns.push_back(TRun{0, firstLine});
    for (const TRun& r : kept)
        FRuns.push_back(r);
}

void TRowLines::Add(int row, int file, qsizetype line)
{
    if (!FRuns.empty()) {
        TRun& last = FRuns.back();
        // The last run grows only when the row, the file and the line all continue it.
        if (row == last.LastRow + 1 && file == last.File && line == last.Line + (row - last.FirstRow)) {
            last.LastRow = row;
            return;
        }
    }
    FRuns.push_back(TRun{row, row, file, line});
}

bool TRowLines::Find(int row, int& file, qsizetype& line) const
{
    file = -1;
    line = 0;
    const auto after = std::upper_bound(FRuns.begin(), FRuns.end(), row,
                                        [](int v, const TRun& r) { return v < r.FirstRow; });
    if (after == FRuns.begin())
        return false;
    const TRun& run = *(after - 1);
    // A row that falls between two runs belongs to neither, so it is not found.
    if (row > run.LastRow)
        return false;
    file = run.File;
    line = run.Line + (row - run.FirstRow);
    return true;
}
