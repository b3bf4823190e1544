// The notes of a workbook's cells after a parse, told by
// TWorkbookCellTeller on the journal lines the parse made.
#include "app/Converter.h"

#include "app/WorkbookCellTeller.h"

void TConverter::TellSourceCells(int firstRow, const QStringList& header)
{
    TWorkbookCellTeller teller(SourceCells, header, conf, LastLabel, outputmode);
    RowLines.ForEach(firstRow, [&](int row, int, qsizetype line) {
        return row <= transactions.Count() && teller.TellRow(uint32_t(line), *transactions.Items(row - 1));
    });
    teller.TellSource(LoadIssues);
    if (outputmode)
        SourceCells = TWorkbookNotes();
}
