// The notes of a workbook's cells after a parse: a cell that shows other
// than it holds is told on the journal line made from its row, where its
// value reaches the journal; the hidden rows and columns as a note of the
// source.
#include "app/Converter.h"

#include "formats/CSVRowReader.h"
#include "model/AmountHelper.h"
#include "model/rtl.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using TKind = TWorkbookCellNote::TKind;

// Rows and columns as runs: "rows 3, 5-7 and columns C, E". At most
// kMaxRuns runs of each are listed; the rest are counted.
QString HiddenText(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& columns)
{
    constexpr int kMaxRuns = 20;
    auto runs = [](const std::vector<uint32_t>& items, const QString& one, const QString& many,
                   auto name) -> QString {
        if (items.empty())
            return QString();
        QStringList parts;
        int left = 0;
        for (size_t i = 0; i < items.size();) {
            size_t j = i;
            while (j + 1 < items.size() && items[j + 1] == items[j] + 1)
                ++j;
            if (parts.size() < kMaxRuns)
                parts << (i == j ? name(items[i]) : name(items[i]) + u'-' + name(items[j]));
            else
                left += int(j - i + 1);
            i = j + 1;
        }
        QString text = (items.size() == 1 ? one : many) + u' ' + parts.join(QStringLiteral(", "));
        if (left > 0)
            text += QStringLiteral(" and %1 more").arg(left);
        return text;
    };
    const QString r = runs(rows, QStringLiteral("row"), QStringLiteral("rows"),
                           [](uint32_t v) { return QString::number(v); });
    const QString c = runs(columns, QStringLiteral("column"), QStringLiteral("columns"), SheetColumnName);
    if (r.isEmpty())
        return c;
    if (c.isEmpty())
        return r;
    return r + QStringLiteral(" and ") + c;
}

// The fields (0-based) that a mapping reads, as the row reader resolves
// them: the cells of any other column reach no journal line.
std::vector<bool> MappedFields(const TCSVRowColumns& columns)
{
    std::vector<bool> mapped(size_t(columns.Captions.size()), false);
    columns.ForEachColumnRead([&](int f) {
        if (f >= 0 && size_t(f) < mapped.size())
            mapped[size_t(f)] = true;
    });
    return mapped;
}

}  // namespace

void TConverter::TellSourceCells(int firstRow, const QStringList& header)
{
    const TWorkbookNotes& cells = SourceCells;
    const QString sheetPlace = LastLabel + QStringLiteral(", sheet ") + cells.Sheet;
    if (cells.SheetHidden)
        LoadIssues.append(TIssue{0, TIssueCheck::HiddenSheetRead, {LastLabel, cells.Sheet}});
    if (!cells.HiddenRows.empty() || !cells.HiddenColumns.empty()) {
        const bool one = cells.HiddenRows.size() + cells.HiddenColumns.size() == 1;
        LoadIssues.append(TIssue{0, one ? TIssueCheck::HiddenCellRead : TIssueCheck::HiddenCellsRead,
                                 {sheetPlace, HiddenText(cells.HiddenRows, cells.HiddenColumns)}});
    }
    if (cells.Cells.empty() && cells.DateRuns.empty())
        return;

    // The columns read as dates and as amounts, and every column read (0-based fields).
    const TCSVRowColumns columns(header, conf);
    const std::vector<bool> mapped = MappedFields(columns);
    auto isDate = [&](int f) { return f >= 0 && f == columns.Date; };
    auto isAmount = [&](int f) {
        return f >= 0 && (f == columns.Amount || f == columns.AmountIn || f == columns.AmountOut);
    };
    auto caption = [&](int f) { return columns.Captions.value(f); };
    // An issue about the cell of `note`.
    auto about = [](const TWorkbookCellNote& note, TIssueCheck check, std::initializer_list<QString> values,
                    double held = 0, double read = 0) {
        TIssue issue{0, check, {}, note.Row, note.Column, {held, read}};
        std::copy(values.begin(), values.end(), issue.Values.begin());
        return issue;
    };

    // The note the row reader left on T of `checks` about column f (the
    // amount notes name their column, a line has one date), as its index
    // in T's notes; -1 when there is none.
    auto readerNote = [&](const std::vector<TIssue>& notes, std::initializer_list<TIssueCheck> checks, int f) {
        for (size_t i = 0; i < notes.size(); ++i)
            for (TIssueCheck check : checks)
                if (notes[i].Check == check && (isDate(f) || notes[i].Values[0] == caption(f)))
                    return int(i);
        return -1;
    };
    // The credit of a row that has a debit too is left out: the journal
    // takes nothing of its cell.
    auto leftOut = [&](int f, const TParsedTransaction& T) {
        return columns.AmountMode == TCSVRowColumns::TAmountMode::Separate && f == columns.AmountIn &&
               T.HasReadNotes() &&
               readerNote(T.ReadNotes(), {TIssueCheck::AmountOnBothSides}, columns.AmountOut) >= 0;
    };
    // `issue` in the place of the reader's note `index`, else after T's notes.
    auto tell = [](TParsedTransaction& T, int index, const TIssue& issue) {
        if (index >= 0)
            T.ReplaceReadNote(size_t(index), issue);
        else
            T.AddReadNote(issue);
    };

    auto tellAmount = [&](const TWorkbookCellNote& note, int f, TParsedTransaction& T) {
        // The text is copied by the line's note that names it: no copy of its own.
        const QStringView view = cells.Shown(note);
        const QString shown = QString::fromRawData(view.data(), view.size());
        // The text shown does not read: the reader's note gets what the cell holds.
        const int notRead =
            T.HasReadNotes() ? readerNote(T.ReadNotes(), {TIssueCheck::AmountNotRead}, f) : -1;
        if (notRead >= 0) {
            tell(T, notRead, about(note, TIssueCheck::ShownAmountNotRead, {caption(f), shown}, note.Held));
            return;
        }
        // A debit or credit marker of the row gives the sign: only the size counts then.
        const bool markerSigns =
            T.TransactionType() != 0 && (columns.AmountMode == TCSVRowColumns::TAmountMode::Single ||
                                         (columns.AmountMode == TCSVRowColumns::TAmountMode::SameColumn &&
                                          T.TransactionType() == 1));
        if (markerSigns) {
            double read = 0;
            if (!shown.isEmpty())
                TAmountHelper::TryConvertAmount(shown, read, false);
            if (std::fabs(std::fabs(read) - std::fabs(note.Held)) < 0.01 - 1e-9)
                return;
        }
        T.AddReadNote(about(note, TIssueCheck::ShownAmountDiffers, {caption(f), shown}, note.Held));
    };
    // `day` the day the date cell `note` holds.
    auto tellDate = [&](const TWorkbookCellNote& note, double day, int f, TParsedTransaction& T) {
        // The text shown does not read: the reader's note gets the day the cell holds.
        if (T.HasReadNotes()) {
            const std::vector<TIssue> notes = T.ReadNotes();
            const int notRead = readerNote(notes, {TIssueCheck::DateNotRead}, f);
            if (notRead >= 0) {
                const TIssue& n = notes[size_t(notRead)];
                tell(T, notRead,
                     about(note, TIssueCheck::ShownDateNotRead, {caption(f), n.Values[0], QString(), n.Values[1]},
                           day));
                return;
            }
            const int firstNotRead = readerNote(notes, {TIssueCheck::FirstDateNotRead}, f);
            if (firstNotRead >= 0) {
                const QString own = notes[size_t(firstNotRead)].Values[0];
                tell(T, firstNotRead, about(note, TIssueCheck::ShownFirstDateNotRead, {caption(f), own}, day));
                return;
            }
        }
        if (T.TransDate() != 0 && std::floor(T.TransDate()) != std::floor(day))
            T.AddReadNote(about(note, TIssueCheck::ShownDateDiffers, {caption(f), T.RawDate()}, day, T.TransDate()));
    };
    // An error's text is read as any text of its column: an amount column
    // counts it as 0 (the reader's note of the text is this one), a date
    // column takes the date of the row before, any other takes the text.
    auto tellError = [&](const TWorkbookCellNote& note, int f, TParsedTransaction& T) {
        const QString error = cells.Shown(note).toString();
        const std::vector<TIssue> notes = T.ReadNotes();
        if (isAmount(f)) {
            tell(T, readerNote(notes, {TIssueCheck::AmountNotRead}, f),
                 about(note, TIssueCheck::CellErrorAsAmount, {caption(f), QString(), error}));
            return;
        }
        if (isDate(f)) {
            const int notRead = readerNote(notes, {TIssueCheck::DateNotRead}, f);
            if (notRead >= 0) {
                const QString used = notes[size_t(notRead)].Values[1];
                tell(T, notRead, about(note, TIssueCheck::CellErrorAsDate, {caption(f), QString(), error, used}));
                return;
            }
            const int firstNotRead = readerNote(notes, {TIssueCheck::FirstDateNotRead}, f);
            if (firstNotRead >= 0) {
                tell(T, firstNotRead, about(note, TIssueCheck::CellErrorAsFirstDate, {caption(f), QString(), error}));
                return;
            }
        }
        T.AddReadNote(about(note, TIssueCheck::CellErrorAsText, {caption(f), QString(), error}));
    };
    auto formulaText = [&](const TWorkbookCellNote& note) {
        const QStringView formula = cells.Formula(note);
        return formula.isEmpty() ? QStringLiteral("in the cell") : formula.toString();
    };
    // A cell is told only where its value reaches the journal: in a column
    // that the mapping reads, on a row that became a journal line, and not
    // on the side of a row left out.
    auto reaches = [&](uint32_t column, const TParsedTransaction& T) {
        const int f = int(column) - 1;
        return f >= 0 && size_t(f) < mapped.size() && mapped[size_t(f)] && !leftOut(f, T);
    };
    auto tellOfLine = [&](const TWorkbookCellNote& note, TParsedTransaction& T) {
        const int f = int(note.Column) - 1;
        if (!reaches(note.Column, T))
            return;
        switch (note.Kind) {
        case TKind::Amount:
            if (isAmount(f))
                tellAmount(note, f, T);
            break;
        case TKind::Date:
            if (isDate(f))
                tellDate(note, note.Held, f, T);
            break;
        case TKind::Error:
            tellError(note, f, T);
            break;
        case TKind::FormulaNoResult:
            T.AddReadNote(about(note, TIssueCheck::FormulaWithoutResult, {sheetPlace, QString(), formulaText(note)}));
            break;
        case TKind::FormulaStale:
            T.AddReadNote(about(note, TIssueCheck::FormulaResultStale,
                                {sheetPlace, QString(), formulaText(note), cells.Shown(note).toString()}));
            break;
        }
    };
    // The date cell of a sheet row in a run of the date column: the day it
    // holds is the one its text gives in the run's order.
    std::vector<TWorkbookDateRun> runs;
    for (const TWorkbookDateRun& run : cells.DateRuns)
        if (isDate(int(run.Column) - 1))
            runs.push_back(run);
    size_t r = 0;
    auto tellDateInRun = [&](uint32_t sheetRow, TParsedTransaction& T) {
        while (r < runs.size() && runs[r].Last < sheetRow)
            ++r;
        if (r == runs.size() || runs[r].First > sheetRow || !reaches(runs[r].Column, T))
            return;
        double day = 0;
        if (TWorkbookDateRun::DayOfText(T.RawDate(), runs[r].Order, day)) {
            TWorkbookCellNote cell;
            cell.Row = sheetRow;
            cell.Column = runs[r].Column;
            tellDate(cell, day, columns.Date, T);
        }
    };

    // The notes and the rows of this parse both go down the sheet: one
    // walk over the two, the notes of a row in the order of their columns.
    // A note of a row that made no journal line is not told: the row is
    // told as left out, or holds nothing to read. The command line reads
    // its source once: there each note goes once it is done with, so that
    // the notes of the cells and those of the lines do not take room
    // together.
    std::deque<TWorkbookCellNote>& notes = SourceCells.Cells;
    size_t k = 0;
    auto next = [&] {
        if (outputmode)
            notes.pop_front();
        else
            ++k;
    };
    const uint32_t dateColumn = uint32_t(columns.Date + 1);
    RowLines.ForEach(firstRow, [&](int row, int, qsizetype line) {
        if (row > transactions.Count())
            return false;
        while (k < notes.size() && qsizetype(notes[k].Row) < line)
            next();
        TParsedTransaction& T = *transactions.Items(row - 1);
        bool dateTold = runs.empty();
        while (k < notes.size() && qsizetype(notes[k].Row) == line) {
            if (!dateTold && notes[k].Column >= dateColumn) {
                tellDateInRun(uint32_t(line), T);
                dateTold = true;
            }
            tellOfLine(notes[k], T);
            next();
        }
        if (!dateTold)
            tellDateInRun(uint32_t(line), T);
        return k < notes.size() || r < runs.size();
    });
    if (outputmode)
        SourceCells = TWorkbookNotes();
}
