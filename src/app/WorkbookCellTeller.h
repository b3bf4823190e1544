// The telling of a workbook's notes (TWorkbookNotes) after a parse of its
// sheet: a cell that shows other than it holds is told on the journal line
// made from its row, where its value reaches the journal; the hidden sheet,
// and the hidden rows and columns that reach the journal, as notes of the
// source.
#pragma once

#include "formats/CSVRowReader.h"
#include "formats/workbook/Workbook.h"
#include "model/Issues.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

class TParsedTransaction;
struct TCSVConfig;

class TWorkbookCellTeller {
public:
    // The notes `cells` of the workbook `label`, whose sheet was read under
    // the columns `header` of `conf`. With `consume` each note of a cell
    // goes from `cells` once it is done with (the command line reads its
    // source once: the notes of the cells and those of the lines then do
    // not take room together).
    TWorkbookCellTeller(TWorkbookNotes& cells, const QStringList& header, const TCSVConfig& conf,
                        const QString& label, bool consume);

    // Tells the notes of sheet row `row` on T, the journal line made from
    // it; rows come down the sheet. False once no row after it has anything
    // to tell.
    bool TellRow(uint32_t row, TParsedTransaction& T);
    // Adds to `issues` what is told of the source: its sheet hidden, the
    // hidden rows that became journal lines and the hidden columns that a
    // mapping reads (when a row became one). After the rows.
    void TellSource(TIssueList& issues) const;

private:
    using TNote = TWorkbookCellNote;

    bool IsDate(int f) const { return f >= 0 && f == FColumns.Date; }
    bool IsAmount(int f) const
    {
        return f >= 0 && (f == FColumns.Amount || f == FColumns.AmountIn || f == FColumns.AmountOut);
    }
    QString Caption(int f) const { return FColumns.Captions.value(f); }
    // The note the row reader left of `checks` about column f (the amount
    // notes name their column, a line has one date), as its index in
    // `notes`; -1 when there is none.
    int ReaderNote(const std::vector<TIssue>& notes, std::initializer_list<TIssueCheck> checks, int f) const;
    // True when the cell of `column` reaches T: a column that the mapping
    // reads, and not the side of a row that is left out.
    bool Reaches(uint32_t column, const TParsedTransaction& T) const;

    void TellNote(const TNote& note, TParsedTransaction& T);
    void TellAmount(const TNote& note, int f, TParsedTransaction& T);
    // `day` the day the date cell `note` holds.
    void TellDate(const TNote& note, double day, int f, TParsedTransaction& T);
    void TellError(const TNote& note, int f, TParsedTransaction& T);
    void TellStaleResult(const TNote& note, int f, TParsedTransaction& T);
    // The date cell of sheet row `row` in a run of the date column.
    void TellDateInRun(uint32_t row, TParsedTransaction& T);
    // "=SUM(D2:D5)", or "in the cell" when the file keeps no text.
    QString FormulaText(const TNote& note) const;
    void Next();

    TWorkbookNotes& FCells;
    const TCSVRowColumns FColumns;
    std::vector<bool> FMapped;        // by field (0-based): a mapping reads it
    const QString FLabel;
    const QString FSheetPlace;        // "file.xlsx, sheet Journal"
    const bool FConsume;
    std::size_t FNext = 0;            // the next note of FCells.Cells to tell
    std::vector<TWorkbookDateRun> FRuns;  // the runs of the date column
    std::size_t FRun = 0;             // the first of FRuns not past
    std::size_t FHidden = 0;          // the first of FCells.HiddenRows not past
    std::vector<uint32_t> FHiddenLines;  // the hidden rows that became journal lines
    bool FAnyLine = false;
};
