// The notes of a workbook's cells after a parse: a cell that shows other
// than it holds is told on the journal line made from its row, or as a note
// of the source when no line was made from it.
#include "app/Converter.h"

#include "formats/CSVRowReader.h"
#include "model/AmountHelper.h"
#include "model/rtl.h"

#include <cmath>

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

}  // namespace

void TConverter::TellSourceCells(int firstRow, const QStringList& header)
{
    const TWorkbookNotes& cells = SourceCells;
    const QString sheetPlace = LastLabel + QStringLiteral(", sheet ") + cells.Sheet;
    auto place = [&](const TWorkbookCellNote& note) {
        return sheetPlace + QStringLiteral(", cell ") + CellName(note);
    };
    auto formulaText = [](const TWorkbookCellNote& note) {
        return note.Formula.isEmpty() ? QStringLiteral("in the cell") : note.Formula;
    };
    if (cells.SheetHidden)
        LoadIssues.append(TIssue{0, TIssueCheck::HiddenSheetRead, {LastLabel, cells.Sheet}});
    if (!cells.HiddenRows.empty() || !cells.HiddenColumns.empty())
        LoadIssues.append(TIssue{0, TIssueCheck::HiddenCellsRead,
                                 {sheetPlace, HiddenText(cells.HiddenRows, cells.HiddenColumns)}});
    if (cells.Cells.empty())
        return;

    // The columns read as dates and as amounts (0-based fields).
    const TCSVRowColumns columns(header, conf);
    auto field = [](const TWorkbookCellNote& note) { return int(note.Column) - 1; };
    auto isDate = [&](int f) { return f >= 0 && f == columns.Date; };
    auto isAmount = [&](int f) {
        return f >= 0 && (f == columns.Amount || f == columns.AmountIn || f == columns.AmountOut);
    };
    auto caption = [&](int f) { return columns.Captions.value(f); };

    // A formula's note reads the same on a journal line and on the source.
    auto formulaIssue = [&](const TWorkbookCellNote& note) {
        if (note.Kind == TKind::FormulaNoResult)
            return TIssue{0, TIssueCheck::FormulaWithoutResult, {place(note), formulaText(note)}};
        return TIssue{0, TIssueCheck::FormulaResultStale, {place(note), formulaText(note), note.Shown}};
    };
    // A note on a cell of no journal line: formulas, and errors where a
    // line would have read them; what else a cell shows reached no line.
    auto tellOfSource = [&](const TWorkbookCellNote& note) {
        switch (note.Kind) {
        case TKind::FormulaNoResult:
        case TKind::FormulaStale:
            LoadIssues.append(formulaIssue(note));
            break;
        case TKind::Error:
            if (isDate(field(note)) || isAmount(field(note)))
                LoadIssues.append(TIssue{0, TIssueCheck::CellError, {caption(field(note)), place(note), note.Shown}});
            break;
        case TKind::Amount:
        case TKind::Date:
            break;
        }
    };
    auto tellOfLine = [&](const TWorkbookCellNote& note, TParsedTransaction& T) {
        const int f = field(note);
        switch (note.Kind) {
        case TKind::Amount: {
            if (!isAmount(f))
                break;
            // A debit or credit marker of the row gives the sign: only the size counts then.
            const bool markerSigns =
                T.TransactionType() != 0 && (columns.AmountMode == TCSVRowColumns::TAmountMode::Single ||
                                             (columns.AmountMode == TCSVRowColumns::TAmountMode::SameColumn &&
                                              T.TransactionType() == 1));
            double read = 0;
            if (!note.Shown.isEmpty())
                TAmountHelper::TryConvertAmount(note.Shown, read, false);
            if (markerSigns && std::fabs(std::fabs(read) - std::fabs(note.Held)) < 0.01 - 1e-9)
                break;
            T.AddReadNote(TIssue{0, TIssueCheck::ShownAmountDiffers,
                                 {caption(f), note.Shown, CellName(note), QString::number(note.Held, 'g', 15)}});
            break;
        }
        case TKind::Date:
            if (isDate(f) && T.TransDate() != 0 && std::floor(T.TransDate()) != std::floor(note.Held))
                T.AddReadNote(TIssue{0, TIssueCheck::ShownDateDiffers,
                                     {caption(f), T.RawDate(), CellName(note), DayText(T.TransDate()),
                                      DayText(note.Held)}});
            break;
        case TKind::Error:
            if (isDate(f) || isAmount(f))
                T.AddReadNote(TIssue{0, TIssueCheck::CellError, {caption(f), CellName(note), note.Shown}});
            break;
        case TKind::FormulaNoResult:
        case TKind::FormulaStale:
            T.AddReadNote(formulaIssue(note));
            break;
        }
    };

    // The notes and the rows of this parse both go down the sheet: one
    // walk over the two.
    const std::vector<TWorkbookCellNote>& notes = cells.Cells;
    size_t k = 0;
    RowLines.ForEach(firstRow, [&](int row, int, qsizetype line) {
        if (row > transactions.Count())
            return false;
        while (k < notes.size() && qsizetype(notes[k].Row) < line)
            tellOfSource(notes[k++]);
        TParsedTransaction& T = *transactions.Items(row - 1);
        while (k < notes.size() && qsizetype(notes[k].Row) == line)
            tellOfLine(notes[k++], T);
        return k < notes.size();
    });
    while (k < notes.size())
        tellOfSource(notes[k++]);
}
