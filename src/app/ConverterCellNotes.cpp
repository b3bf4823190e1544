// The notes of a workbook's cells after a parse: a cell that shows other
// than it holds is told on the journal line made from its row, where its
// value reaches the journal; the hidden rows and columns as a note of the
// source.
#include "app/Converter.h"

#include "formats/CSVFields.h"
#include "formats/CSVRowReader.h"
#include "model/AmountHelper.h"
#include "model/rtl.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using TKind = TWorkbookCellNote::TKind;

// "A", "Z", "AA", ... for a 1-based column.
QString ColumnLetters(uint32_t column)
{
    QString letters;
    while (column > 0) {
        const uint32_t d = (column - 1) % 26;
        letters.prepend(QChar(char16_t(u'A' + d)));
        column = (column - 1) / 26;
    }
    return letters;
}

QString CellName(const TWorkbookCellNote& note)
{
    return ColumnLetters(note.Column) + QString::number(note.Row);
}

QString DayText(TDate date)
{
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(std::floor(date), y, m, d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}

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
    const QString c = runs(columns, QStringLiteral("column"), QStringLiteral("columns"), ColumnLetters);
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
    auto mark = [&](int f) {
        if (f >= 0 && size_t(f) < mapped.size())
            mapped[size_t(f)] = true;
    };
    for (const TCSVFieldInfo& field : CSVFields())
        if (field.RowColumn)
            mark(columns.*field.RowColumn);
    mark(columns.Amount);
    mark(columns.AmountIn);
    mark(columns.AmountOut);
    for (int f : columns.MemoContinuation)
        mark(f);
    for (const TCSVRowColumns::TSplitColumns& split : columns.Splits) {
        mark(split.Amount);
        mark(split.Category);
        mark(split.Memo);
    }
    return mapped;
}

}  // namespace

void TConverter::TellSourceCells(int firstRow, const QStringList& header)
{
    const TWorkbookNotes& cells = SourceCells;
    const QString sheetPlace = LastLabel + QStringLiteral(", sheet ") + cells.Sheet;
    auto formulaText = [](const TWorkbookCellNote& note) {
        return note.Formula.isEmpty() ? QStringLiteral("in the cell") : note.Formula;
    };
    if (!cells.HiddenRows.empty() || !cells.HiddenColumns.empty()) {
        const bool one = cells.HiddenRows.size() + cells.HiddenColumns.size() == 1;
        LoadIssues.append(TIssue{0, one ? TIssueCheck::HiddenCellRead : TIssueCheck::HiddenCellsRead,
                                 {sheetPlace, HiddenText(cells.HiddenRows, cells.HiddenColumns)}});
    }
    if (cells.Cells.empty())
        return;

    // The columns read as dates and as amounts, and every column read (0-based fields).
    const TCSVRowColumns columns(header, conf);
    const std::vector<bool> mapped = MappedFields(columns);
    auto field = [](const TWorkbookCellNote& note) { return int(note.Column) - 1; };
    auto isDate = [&](int f) { return f >= 0 && f == columns.Date; };
    auto isAmount = [&](int f) {
        return f >= 0 && (f == columns.Amount || f == columns.AmountIn || f == columns.AmountOut);
    };
    auto caption = [&](int f) { return columns.Captions.value(f); };

    // The note the row reader left on T of `checks` about column f (the
    // amount notes name their column, a line has one date), as its index
    // in T's notes; -1 when there is none.
    auto readerNote = [&](const TParsedTransaction& T, std::initializer_list<TIssueCheck> checks, int f) {
        const std::vector<TIssue>& notes = T.ReadNotes();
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
               readerNote(T, {TIssueCheck::AmountOnBothSides}, columns.AmountOut) >= 0;
    };
    // `issue` in the place of the reader's note `index`, else after T's notes.
    auto tell = [](TParsedTransaction& T, int index, const TIssue& issue) {
        if (index >= 0)
            T.ReplaceReadNote(size_t(index), issue);
        else
            T.AddReadNote(issue);
    };

    auto tellAmount = [&](const TWorkbookCellNote& note, int f, TParsedTransaction& T) {
        const QString held = QString::number(note.Held, 'g', 15);
        // The text shown does not read: the reader's note gets what the cell holds.
        const int notRead = readerNote(T, {TIssueCheck::AmountNotRead}, f);
        if (notRead >= 0) {
            tell(T, notRead,
                 TIssue{0, TIssueCheck::ShownAmountNotRead, {caption(f), note.Shown, CellName(note), held}});
            return;
        }
        // A debit or credit marker of the row gives the sign: only the size counts then.
        const bool markerSigns =
            T.TransactionType() != 0 && (columns.AmountMode == TCSVRowColumns::TAmountMode::Single ||
                                         (columns.AmountMode == TCSVRowColumns::TAmountMode::SameColumn &&
                                          T.TransactionType() == 1));
        double read = 0;
        if (!note.Shown.isEmpty())
            TAmountHelper::TryConvertAmount(note.Shown, read, false);
        if (markerSigns && std::fabs(std::fabs(read) - std::fabs(note.Held)) < 0.01 - 1e-9)
            return;
        T.AddReadNote(TIssue{0, TIssueCheck::ShownAmountDiffers, {caption(f), note.Shown, CellName(note), held}});
    };
    auto tellDate = [&](const TWorkbookCellNote& note, int f, TParsedTransaction& T) {
        // The text shown does not read: the reader's note gets the day the cell holds.
        const int notRead = readerNote(T, {TIssueCheck::DateNotRead}, f);
        if (notRead >= 0) {
            const TIssue& n = T.ReadNotes()[size_t(notRead)];
            tell(T, notRead, TIssue{0, TIssueCheck::ShownDateNotRead,
                                    {caption(f), n.Values[0], CellName(note), n.Values[1], DayText(note.Held)}});
            return;
        }
        const int firstNotRead = readerNote(T, {TIssueCheck::FirstDateNotRead}, f);
        if (firstNotRead >= 0) {
            const TIssue& n = T.ReadNotes()[size_t(firstNotRead)];
            tell(T, firstNotRead, TIssue{0, TIssueCheck::ShownFirstDateNotRead,
                                         {caption(f), n.Values[0], CellName(note), DayText(note.Held)}});
            return;
        }
        if (T.TransDate() != 0 && std::floor(T.TransDate()) != std::floor(note.Held))
            T.AddReadNote(TIssue{0, TIssueCheck::ShownDateDiffers,
                                 {caption(f), T.RawDate(), CellName(note), DayText(T.TransDate()),
                                  DayText(note.Held)}});
    };
    // An error's text is read as any text of its column: an amount column
    // counts it as 0 (the reader's note of the text is this one), a date
    // column takes the date of the row before, any other takes the text.
    auto tellError = [&](const TWorkbookCellNote& note, int f, TParsedTransaction& T) {
        const QString cell = CellName(note);
        if (isAmount(f)) {
            tell(T, readerNote(T, {TIssueCheck::AmountNotRead}, f),
                 TIssue{0, TIssueCheck::CellErrorAsAmount, {caption(f), cell, note.Shown}});
            return;
        }
        if (isDate(f)) {
            const int notRead = readerNote(T, {TIssueCheck::DateNotRead}, f);
            if (notRead >= 0) {
                const QString used = T.ReadNotes()[size_t(notRead)].Values[1];
                tell(T, notRead, TIssue{0, TIssueCheck::CellErrorAsDate, {caption(f), cell, note.Shown, used}});
                return;
            }
            const int firstNotRead = readerNote(T, {TIssueCheck::FirstDateNotRead}, f);
            if (firstNotRead >= 0) {
                tell(T, firstNotRead, TIssue{0, TIssueCheck::CellErrorAsFirstDate, {caption(f), cell, note.Shown}});
                return;
            }
        }
        T.AddReadNote(TIssue{0, TIssueCheck::CellErrorAsText, {caption(f), cell, note.Shown}});
    };
    // A cell is told only where its value reaches the journal: in a column
    // that the mapping reads, on a row that became a journal line, and not
    // on the side of a row left out.
    auto tellOfLine = [&](const TWorkbookCellNote& note, TParsedTransaction& T) {
        const int f = field(note);
        if (f < 0 || size_t(f) >= mapped.size() || !mapped[size_t(f)] || leftOut(f, T))
            return;
        switch (note.Kind) {
        case TKind::Amount:
            if (isAmount(f))
                tellAmount(note, f, T);
            break;
        case TKind::Date:
            if (isDate(f))
                tellDate(note, f, T);
            break;
        case TKind::Error:
            tellError(note, f, T);
            break;
        case TKind::FormulaNoResult:
            T.AddReadNote(TIssue{0, TIssueCheck::FormulaWithoutResult,
                                 {sheetPlace + QStringLiteral(", cell ") + CellName(note), formulaText(note)}});
            break;
        case TKind::FormulaStale:
            T.AddReadNote(TIssue{0, TIssueCheck::FormulaResultStale,
                                 {sheetPlace + QStringLiteral(", cell ") + CellName(note), formulaText(note),
                                  note.Shown}});
            break;
        }
    };

    // The notes and the rows of this parse both go down the sheet: one
    // walk over the two. A note of a row that made no journal line is not
    // told: the row is told as left out, or holds nothing to read.
    const std::vector<TWorkbookCellNote>& notes = cells.Cells;
    size_t k = 0;
    RowLines.ForEach(firstRow, [&](int row, int, qsizetype line) {
        if (row > transactions.Count())
            return false;
        while (k < notes.size() && qsizetype(notes[k].Row) < line)
            ++k;
        TParsedTransaction& T = *transactions.Items(row - 1);
        while (k < notes.size() && qsizetype(notes[k].Row) == line)
            tellOfLine(notes[k++], T);
        return k < notes.size();
    });
}
