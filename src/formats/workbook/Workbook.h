// Workbook reader: opens an .xls (BIFF), .xlsx or .xlsm workbook, the kind
// being told by the file's content rather than its extension, and exports
// its active sheet as delimited text the way a spreadsheet's own text
// export writes it:
// - every cell as the text the spreadsheet shows (strings, numbers in their
//   number format, dates by their date format, booleans, cached formula
//   results, error values such as "#N/A");
// - every row as wide as the sheet's used range (from column A to the last
//   column holding a value), empty cells as empty fields, empty rows as
//   lines of separators, from row 1 up to the last row holding a value;
//   each row ends with CR LF. When padding the rows so would outgrow the
//   cells' own text many times over (a value far off the others, as a
//   stray note or a damaged file leaves one), the rows are padded only as
//   far as the widest row that padding allows, and a wider row ends at
//   its last cell;
// - a field is quoted with '"' when it holds the separator, a quote or a
//   line break, inner quotes doubled.
// A truncated, corrupt or encrypted file, or one that is no workbook,
// fails with a message in `error`; hostile files (zip bombs, entity
// expansion, oversized sheets) fail the same way within fixed limits.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/LineNumbers.h"

// A cell of the exported sheet whose text may say other than the cell
// holds. The export keeps the text shown; these notes let the reader of
// the text tell where it differs. A note is a few numbers: its texts are
// kept together in TWorkbookNotes::Texts.
struct TWorkbookCellNote {
    enum class TKind : uint8_t {
        Amount,          // a number shown as a text that reads as another amount, or not at all (Shown, Held)
        Date,            // a date shown as a text that may read as another day, or not at all (Held: its day)
        FormulaNoResult, // a formula without a stored result (Formula)
        FormulaStale,    // a formula whose stored result the workbook marks to be calculated again (Formula, Shown)
        Error,           // an error value ("#DIV/0!", "#N/A", ...) in Shown, and the text written (Written)
    };
    uint32_t Row = 0;     // the sheet row (1-based)
    uint32_t Column = 0;  // the sheet column (1-based); field Column - 1 of the exported line
    double Held = 0;      // Amount: the value; Date: the day (a TDate without time)
    // Its texts in TWorkbookNotes::Texts, from TextAt: the text written for
    // the cell (Shown; an error's value), then a second one: a formula's
    // ("=SUM(B2:B6)"; none when the file keeps none), or the text an error
    // is written as (mostly the error itself; "<#DIV/0!>" or none through
    // a format's text section).
    uint32_t TextAt = 0;
    uint32_t ShownLength = 0;
    uint32_t SecondLength = 0;
    TKind Kind = TKind::Amount;
};

// Date cells of one column, in rows First to Last one after the other,
// that show their dates as three numbers in one order with the year whole
// ("01/05/2024" month first, "05.01.2024", "2024-01-05"): the day each
// holds is the day its text gives in that order, so no note is kept for
// each of them.
struct TWorkbookDateRun {
    enum class TOrder : uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };
    uint32_t Column = 0;
    uint32_t First = 0;
    uint32_t Last = 0;
    TOrder Order = TOrder::MonthDayYear;

    // The day (a TDate without time) that `text` gives read in `order`: a
    // text of three numbers apart, the year whole; false for another text.
    static bool DayOfText(QStringView text, TOrder order, double& day);
};

// What an export tells beyond the text: the cells above, in row order,
// and the sheet, rows and columns hidden that were read with the rest.
struct TWorkbookNotes {
    QString Sheet;                        // the name of the exported sheet
    bool SheetHidden = false;             // the workbook hides that sheet
    std::deque<TWorkbookCellNote> Cells;  // (a deque: a long list grows without being copied)
    QString Texts;                        // the texts of the cells' notes
    std::vector<TWorkbookDateRun> DateRuns;  // in the order of their first rows
    std::vector<uint32_t> HiddenRows;     // 1-based, increasing, rows that hold a value
    std::vector<uint32_t> HiddenColumns;  // 1-based, increasing, within the exported width
    // Where each line of the exported text begins: the sheet row of line
    // i; differs from i + 1 only after a cell whose text holds a line break.
    TLineNumbers Lines;

    // True when there is something to tell: a hidden sheet, a cell, a
    // run of dates, a hidden row or column.
    bool TellsAnything() const
    {
        return SheetHidden || !Cells.empty() || !DateRuns.empty() || !HiddenRows.empty() || !HiddenColumns.empty();
    }
    QStringView Shown(const TWorkbookCellNote& note) const
    {
        return QStringView(Texts).mid(note.TextAt, note.ShownLength);
    }
    QStringView Formula(const TWorkbookCellNote& note) const
    {
        return note.Kind == TWorkbookCellNote::TKind::Error ? QStringView() : Second(note);
    }
    // The text written for the cell: Shown, but for an error the text it
    // is written as, which may be empty.
    QStringView Written(const TWorkbookCellNote& note) const
    {
        return note.Kind == TWorkbookCellNote::TKind::Error ? Second(note) : Shown(note);
    }

private:
    QStringView Second(const TWorkbookCellNote& note) const
    {
        return QStringView(Texts).mid(qsizetype(note.TextAt) + note.ShownLength, note.SecondLength);
    }
};

// The active sheet as delimited text in memory, fields separated by
// `separator` (the caller passes the system list separator). `notes`
// (may be null) gets what the export tells beyond the text.
bool WorkbookExportText(const QString& path, QChar separator, QString& text, QString& error,
                        TWorkbookNotes* notes = nullptr);

// The active sheet written to `outPath`, tab-separated, in the system ANSI
// code page, every row as wide as the used range whatever that takes. The file is replaced atomically: on failure an existing file
// at `outPath` is left as it was.
bool WorkbookExportFile(const QString& path, const QString& outPath, QString& error);

// The same export from bytes already in memory (used by the fuzz targets).
bool WorkbookExportBytes(const QByteArray& bytes, QChar separator, QString& text, QString& error,
                         TWorkbookNotes* notes = nullptr);

// Limits that bound the work a hostile workbook can cause. The defaults
// fit the largest sheets a spreadsheet can hold; tests lower them.
struct WorkbookLimits {
    uint64_t MaxPartSize = uint64_t(2) << 30;         // inflated bytes of one sheet part
    uint64_t MaxSmallPartSize = uint64_t(256) << 20;  // inflated bytes of any other part
    uint64_t MaxSharedStringChars = uint64_t(256) << 20;  // all shared strings together
    uint32_t MaxRows = 1048576;                        // highest row number
    uint32_t MaxColumns = 16384;                       // highest column number
    uint64_t MaxCells = 100000000;                     // cells with a value
    uint64_t MaxOutputChars = uint64_t(1) << 30;      // exported text
};
WorkbookLimits& WorkbookLimitsForTests();
void ResetWorkbookLimitsForTests();
