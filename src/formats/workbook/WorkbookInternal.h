// Pieces shared by the workbook readers: the writer that turns cells into
// delimited text, and the two readers behind WorkbookExportText.
#pragma once

#include "formats/workbook/NumberFormat.h"
#include "formats/workbook/Workbook.h"
#include "model/WorkSteps.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

// Builds the delimited text of one sheet from its rows, streamed in
// increasing row order. Each row's cells are collected first (they may
// come in any column order), then written as one line up to its last
// cell; rows without a value are only counted. Finish pads the lines: to
// the widest row (the used range counts cells that hold a value), the
// empty rows as lines of separators. When that padding would outgrow the
// text of the cells many times over (a value far off the others, as a
// stray note or a damaged file leaves one), the lines are padded only to
// the widest row the padding allows (a row that holds something keeps its
// first thousand separators), and a wider row ends at its last cell:
// the cost follows the cells, not their rectangle. The limits still count
// the text as the whole range would make it, so a sheet is refused as too
// large alike either way.
class SheetWriter {
public:
    SheetWriter(QChar separator, const WorkbookLimits& limits);

    // Every line padded to the whole used range, however much padding
    // that takes (a file written as the spreadsheet writes it).
    void SetWholeRange(bool whole) { wholeRange_ = whole; }

    // Starts row `row` (1-based); false with an error when rows go back or
    // exceed the limits.
    bool BeginRow(uint32_t row);
    // Buffer for the text of the next cell: append to it, then call
    // EndCell with the cell's column (1-based).
    QString& CellText() { return rowText_; }
    void StartCell() { cellStart_ = rowText_.size(); }
    bool EndCell(uint32_t column);
    bool EndRow();
    // Forgets everything written, to write the sheet again from its start.
    void Restart();
    // Makes room for about `chars` characters of text.
    void Expect(uint64_t chars);
    // Finishes the text; false with an error when a limit was passed.
    bool Finish(QString& text);

    // ---- notes on the cells (TWorkbookNotes); each does nothing when
    // no notes were asked for. Called for the cell being written, after
    // its text and before EndCell.
    void SetNotes(TWorkbookNotes* notes) { notes_ = notes; }
    bool WantsNotes() const { return notes_ != nullptr; }
    // The exported sheet: its name, and whether the workbook hides it.
    void SetSheet(const QString& name, bool hidden)
    {
        if (notes_) {
            notes_->Sheet = name;
            notes_->SheetHidden = hidden;
        }
    }
    // Formula results are marked to be calculated again (stale).
    void SetResultsStale(bool stale) { stale_ = stale; }
    // A number cell written by `shown` (NumberFormat::AppendNumber).
    void NoteNumber(uint32_t column, double v, bool date1904, NumberShown shown);
    // The cell holds the error value `error` ("#DIV/0!"), written as the
    // cell's text.
    void NoteError(uint32_t column, const QString& error);
    // The cell holds a formula (`formula`: its text, may be empty): with a
    // result written for it, or none (then called without a cell).
    void NoteFormula(uint32_t column, const QString& formula, bool hasResult);
    // The row begun is hidden; columns first..last are hidden.
    void NoteRowHidden() { rowHidden_ = true; }
    void NoteColumnsHidden(uint32_t first, uint32_t last);

    const QString& Error() const { return error_; }
    bool Failed() const { return !error_.isEmpty(); }
    bool Fail(const QString& message)
    {
        if (error_.isEmpty())
            error_ = message;
        return false;
    }

private:
    struct Cell {
        uint32_t column;
        qsizetype start;
        qsizetype length;
    };
    void AppendSeparators(uint32_t count);
    // Writes `text` as one field at `p` (quoted when it must be); returns
    // the end of what was written. `breaks` counts on the line breaks in
    // it, as the lines are split later (CR LF, CR or LF).
    QChar* WriteField(QChar* p, QStringView text, uint64_t& breaks) const;
    bool CountEmptyRows(uint32_t count);
    void NoteWidth();
    // The width the lines are padded to (see the class comment).
    uint32_t PaddedWidth() const;
    // Pads the lines written to `width` (a row that holds something keeps
    // the first kPaddingKept separators of its padding to the whole range)
    // and puts in the empty rows, in
    // place from the end.
    void PadLines(uint32_t width);
    void Grow(qsizetype size);
    // `second`: the note's second text (TWorkbookCellNote::TextAt).
    void AddNote(uint32_t column, TWorkbookCellNote::TKind kind, double held, QStringView shown,
                 QStringView second = {});
    // The date cell being written shows its day as three numbers in an
    // order: it joins the run of its column (TWorkbookDateRun).
    bool NoteDateInRun(uint32_t column, QStringView shown, int year, int month, int day);

    QChar sep_;
    const WorkbookLimits& limits_;
    QString out_;
    QString rowText_;
    std::vector<Cell> cells_;
    qsizetype cellStart_ = 0;
    qsizetype prepared_ = 0;  // characters of out_ whose pages are in place
    uint32_t width_ = 0;       // widest row so far
    uint32_t lastRow_ = 0;     // last row written
    uint32_t currentRow_ = 0;  // row being collected
    uint64_t cellCount_ = 0;
    uint64_t linesWritten_ = 0;  // the rows' lines, the empty rows' among them
    // Each row written: where its line break is in out_ (its padding goes
    // before it), its row number and its last column.
    struct RowEnd {
        qsizetype end;
        uint32_t row;
        uint32_t lastColumn;
    };
    std::vector<RowEnd> rowEnds_;
    // The size the text would have with every line padded to the width
    // of the rows before it, as the limits count it.
    uint64_t rangeSize_ = 0;
    bool wholeRange_ = false;
    TWorkTally work_;  // the rows written, told to the work steps
    // (first line, width) each time the written width grew
    std::vector<std::pair<uint64_t, uint32_t>> widthSteps_;
    QString error_;
    TWorkbookNotes* notes_ = nullptr;
    bool stale_ = false;
    bool rowHidden_ = false;
    uint64_t extraLines_ = 0;  // line breaks inside the fields written (counted also without notes)
    std::vector<std::pair<uint32_t, uint32_t>> hiddenColumns_;  // ranges, as the sheet gives them
    std::vector<uint32_t> dateRunOf_;  // by column: 1 + the index of its last date run, 0 for none
};

// Readers. `path` names the file and is empty when the workbook comes from
// memory: a package is inflated straight from its file when there is one,
// else from `bytes`. A BIFF file always comes whole in `bytes`.
bool ReadXlsx(const QByteArray& bytes, const QString& path, SheetWriter& writer, QString& error);
bool ReadXls(const QByteArray& bytes, SheetWriter& writer, QString& error);

// Decodes the "_xHHHH_" escapes that workbooks use for control characters.
QString DecodeEscapes(const QString& s);

// Column number (1-based) of a cell reference such as "AB12"; 0 when the
// reference has no letters. `row` gets the row number, 0 when absent.
uint32_t ParseCellRef(const char* ref, uint32_t& row);

// The messages of the readers.
QString ErrCorrupt(const QString& detail);
QString ErrEncrypted();
QString ErrNotWorkbook();

}  // namespace workbook
