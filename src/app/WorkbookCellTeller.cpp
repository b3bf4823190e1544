#include "app/WorkbookCellTeller.h"

#include "model/AmountHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <algorithm>
#include <cmath>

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

// An issue about the cell of `note`.
TIssue About(const TWorkbookCellNote& note, TIssueCheck check, std::initializer_list<QString> values,
             double held = 0, double read = 0)
{
    TIssue issue{0, check, {}, note.Row, note.Column, {held, read}};
    std::copy(values.begin(), values.end(), issue.Values.begin());
    return issue;
}

// `issue` in the place of the reader's note `index` of T, else after T's notes.
void Tell(TParsedTransaction& T, int index, const TIssue& issue)
{
    if (index >= 0)
        T.ReplaceReadNote(size_t(index), issue);
    else
        T.AddReadNote(issue);
}

}  // namespace

TWorkbookCellTeller::TWorkbookCellTeller(TWorkbookNotes& cells, const QStringList& header, const TCSVConfig& conf,
                                         const QString& label, bool consume)
    : FCells(cells), FColumns(header, conf), FMapped(MappedFields(FColumns)), FLabel(label),
      FSheetPlace(label + QStringLiteral(", sheet ") + cells.Sheet), FConsume(consume)
{
    for (const TWorkbookDateRun& run : cells.DateRuns)
        if (IsDate(int(run.Column) - 1))
            FRuns.push_back(run);
}

int TWorkbookCellTeller::ReaderNote(const std::vector<TIssue>& notes, std::initializer_list<TIssueCheck> checks,
                                    int f) const
{
    for (size_t i = 0; i < notes.size(); ++i)
        for (TIssueCheck check : checks)
            if (notes[i].Check == check && (IsDate(f) || notes[i].Values[0] == Caption(f)))
                return int(i);
    return -1;
}

bool TWorkbookCellTeller::Reaches(uint32_t column, const TParsedTransaction& T) const
{
    const int f = int(column) - 1;
    if (f < 0 || size_t(f) >= FMapped.size() || !FMapped[size_t(f)])
        return false;
    // The credit of a row that has a debit too is left out: the journal
    // takes nothing of its cell.
    return !(FColumns.AmountMode == TCSVRowColumns::TAmountMode::Separate && f == FColumns.AmountIn &&
             T.HasReadNotes() && ReaderNote(T.ReadNotes(), {TIssueCheck::AmountOnBothSides}, FColumns.AmountOut) >= 0);
}

void TWorkbookCellTeller::TellAmount(const TNote& note, int f, TParsedTransaction& T)
{
    // The text is copied by the line's note that names it: no copy of its own.
    const QStringView view = FCells.Shown(note);
    const QString shown = QString::fromRawData(view.data(), view.size());
    // The text shown does not read: the reader's note gets what the cell
    // holds. A cell whose value is written as 0.00 ("-   kr", a zero
    // section's "--") is written as it holds: the note would tell of no
    // change, and goes.
    const int notRead = T.HasReadNotes() ? ReaderNote(T.ReadNotes(), {TIssueCheck::AmountNotRead}, f) : -1;
    if (notRead >= 0) {
        if (TAmountHelper::SameToTheCent(note.Held, 0))
            T.DropReadNote(size_t(notRead));
        else
            Tell(T, notRead, About(note, TIssueCheck::ShownAmountNotRead, {Caption(f), shown}, note.Held));
        return;
    }
    // A debit or credit marker of the row gives the sign: only the size counts then.
    const bool markerSigns =
        T.TransactionType() != 0 &&
        (FColumns.AmountMode == TCSVRowColumns::TAmountMode::Single ||
         (FColumns.AmountMode == TCSVRowColumns::TAmountMode::SameColumn && T.TransactionType() == 1));
    if (markerSigns) {
        double read = 0;
        if (!shown.isEmpty())
            TAmountHelper::TryConvertAmount(shown, read, false);
        if (TAmountHelper::SameToTheCent(std::fabs(read), std::fabs(note.Held)))
            return;
    }
    // The reader's note of what its reading left out ("12.50%") goes: this
    // one tells what the cell holds.
    const int leftOut = T.HasReadNotes() ? ReaderNote(T.ReadNotes(), {TIssueCheck::AmountLeftOut}, f) : -1;
    Tell(T, leftOut, About(note, TIssueCheck::ShownAmountDiffers, {Caption(f), shown}, note.Held));
}

void TWorkbookCellTeller::TellDate(const TNote& note, double day, int f, TParsedTransaction& T)
{
    // The text shown does not read: the reader's note gets the day the cell holds.
    if (T.HasReadNotes()) {
        const std::vector<TIssue> notes = T.ReadNotes();
        const int notRead = ReaderNote(notes, {TIssueCheck::DateNotRead}, f);
        if (notRead >= 0) {
            const TIssue& n = notes[size_t(notRead)];
            Tell(T, notRead,
                 About(note, TIssueCheck::ShownDateNotRead, {Caption(f), n.Values[0], QString(), n.Values[1]}, day));
            return;
        }
        const int firstNotRead = ReaderNote(notes, {TIssueCheck::FirstDateNotRead}, f);
        if (firstNotRead >= 0) {
            const QString own = notes[size_t(firstNotRead)].Values[0];
            Tell(T, firstNotRead, About(note, TIssueCheck::ShownFirstDateNotRead, {Caption(f), own}, day));
            return;
        }
    }
    if (T.TransDate() != 0 && std::floor(T.TransDate()) != std::floor(day))
        T.AddReadNote(About(note, TIssueCheck::ShownDateDiffers, {Caption(f), T.RawDate()}, day, T.TransDate()));
}

void TWorkbookCellTeller::TellError(const TNote& note, int f, TParsedTransaction& T)
{
    // An error's text is read as any text of its column: an amount column
    // counts it as 0 (the reader's note of the text is this one), a date
    // column takes the date of the row before, any other takes the text
    // written for the cell.
    const QString error = FCells.Shown(note).toString();
    const std::vector<TIssue> notes = T.ReadNotes();
    if (IsAmount(f)) {
        // "#DIV/0!" reads as 0 with its letters left out: this note tells it.
        const int leftOut = ReaderNote(notes, {TIssueCheck::AmountLeftOut}, f);
        if (leftOut >= 0)
            T.DropReadNote(size_t(leftOut));
        Tell(T, ReaderNote(notes, {TIssueCheck::AmountNotRead}, f),
             About(note, TIssueCheck::CellErrorAsAmount, {Caption(f), QString(), error}));
        return;
    }
    if (IsDate(f)) {
        const int notRead = ReaderNote(notes, {TIssueCheck::DateNotRead}, f);
        if (notRead >= 0) {
            const QString used = notes[size_t(notRead)].Values[1];
            Tell(T, notRead, About(note, TIssueCheck::CellErrorAsDate, {Caption(f), QString(), error, used}));
            return;
        }
        const int firstNotRead = ReaderNote(notes, {TIssueCheck::FirstDateNotRead}, f);
        if (firstNotRead >= 0) {
            Tell(T, firstNotRead, About(note, TIssueCheck::CellErrorAsFirstDate, {Caption(f), QString(), error}));
            return;
        }
    }
    T.AddReadNote(
        About(note, TIssueCheck::CellErrorAsText, {Caption(f), QString(), error, FCells.Written(note).toString()}));
}

void TWorkbookCellTeller::TellStaleResult(const TNote& note, int f, TParsedTransaction& T)
{
    // The cell is told once: a note of the line about it (told above from
    // the cell's own note, which comes before its formula's, or the row
    // reader's of its text) says that the value is a stale result.
    if (T.HasReadNotes()) {
        const std::vector<TIssue> notes = T.ReadNotes();
        int own = -1;
        for (size_t i = 0; i < notes.size() && own < 0; ++i)
            if (notes[i].SheetRow == note.Row && notes[i].SheetColumn == note.Column)
                own = int(i);
        if (own < 0 && IsAmount(f))
            own = ReaderNote(notes, {TIssueCheck::AmountNotRead, TIssueCheck::AmountTooLarge,
                                     TIssueCheck::AmountBelowLimit}, f);
        if (own < 0 && IsDate(f))
            own = ReaderNote(notes, {TIssueCheck::DateNotRead, TIssueCheck::FirstDateNotRead}, f);
        if (own >= 0) {
            TIssue issue = notes[size_t(own)];
            issue.StaleFormula = FormulaText(note);
            T.ReplaceReadNote(size_t(own), issue);
            return;
        }
    }
    T.AddReadNote(About(note, TIssueCheck::FormulaResultStale,
                        {FSheetPlace, QString(), FormulaText(note), FCells.Shown(note).toString()}));
}

QString TWorkbookCellTeller::FormulaText(const TNote& note) const
{
    const QStringView formula = FCells.Formula(note);
    return formula.isEmpty() ? QStringLiteral("in the cell") : formula.toString();
}

void TWorkbookCellTeller::TellNote(const TNote& note, TParsedTransaction& T)
{
    const int f = int(note.Column) - 1;
    if (!Reaches(note.Column, T))
        return;
    switch (note.Kind) {
    case TKind::Amount:
        if (IsAmount(f))
            TellAmount(note, f, T);
        break;
    case TKind::Date:
        if (IsDate(f))
            TellDate(note, note.Held, f, T);
        break;
    case TKind::Error:
        TellError(note, f, T);
        break;
    case TKind::FormulaNoResult:
        T.AddReadNote(About(note, TIssueCheck::FormulaWithoutResult, {FSheetPlace, QString(), FormulaText(note)}));
        break;
    case TKind::FormulaStale:
        TellStaleResult(note, f, T);
        break;
    }
}

void TWorkbookCellTeller::TellDateInRun(uint32_t row, TParsedTransaction& T)
{
    // The day the cell holds is the one its text gives in the run's order.
    while (FRun < FRuns.size() && FRuns[FRun].Last < row)
        ++FRun;
    if (FRun == FRuns.size() || FRuns[FRun].First > row || !Reaches(FRuns[FRun].Column, T))
        return;
    double day = 0;
    if (TWorkbookDateRun::DayOfText(T.RawDate(), FRuns[FRun].Order, day)) {
        TNote cell;
        cell.Row = row;
        cell.Column = FRuns[FRun].Column;
        TellDate(cell, day, FColumns.Date, T);
    }
}

void TWorkbookCellTeller::Next()
{
    if (FConsume)
        FCells.Cells.pop_front();
    else
        ++FNext;
}

bool TWorkbookCellTeller::TellRow(uint32_t row, TParsedTransaction& T)
{
    // The notes and the rows both go down the sheet: one walk over the
    // two, the notes of a row in the order of their columns. A note of a
    // row that made no journal line is not told: the row is told as left
    // out, or holds nothing to read.
    FAnyLine = true;
    const std::deque<TNote>& notes = FCells.Cells;
    while (FNext < notes.size() && notes[FNext].Row < row)
        Next();
    const std::vector<uint32_t>& hidden = FCells.HiddenRows;
    while (FHidden < hidden.size() && hidden[FHidden] < row)
        ++FHidden;
    if (FHidden < hidden.size() && hidden[FHidden] == row)
        FHiddenLines.push_back(row);
    const uint32_t dateColumn = uint32_t(FColumns.Date + 1);
    bool dateTold = FRuns.empty();
    while (FNext < notes.size() && notes[FNext].Row == row) {
        if (!dateTold && notes[FNext].Column >= dateColumn) {
            TellDateInRun(row, T);
            dateTold = true;
        }
        TellNote(notes[FNext], T);
        Next();
    }
    if (!dateTold)
        TellDateInRun(row, T);
    return FNext < notes.size() || FRun < FRuns.size() || FHidden < hidden.size();
}

void TWorkbookCellTeller::TellSource(TIssueList& issues) const
{
    if (FCells.SheetHidden)
        issues.append(TIssue{0, TIssueCheck::HiddenSheetRead, {FLabel, FCells.Sheet}});
    std::vector<uint32_t> columns;
    if (FAnyLine)
        for (const uint32_t column : FCells.HiddenColumns)
            if (column >= 1 && column <= FMapped.size() && FMapped[column - 1])
                columns.push_back(column);
    if (FHiddenLines.empty() && columns.empty())
        return;
    const bool one = FHiddenLines.size() + columns.size() == 1;
    issues.append(TIssue{0, one ? TIssueCheck::HiddenCellRead : TIssueCheck::HiddenCellsRead,
                         {FSheetPlace, HiddenText(FHiddenLines, columns)}});
}
