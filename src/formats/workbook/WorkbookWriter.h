// Workbook writer: one sheet of typed cells saved as an .xlsx workbook
// (through libxlsxwriter) or as a BIFF8 .xls workbook in a compound file
// (our own records, named as the reader names them). The rows come from a
// callback, one at a time, so a caller never holds the whole table twice.
// The file is replaced atomically: on failure an existing file stays as
// it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace workbook {

struct TSheetCell {
    enum class Kind : uint8_t { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    QString text;      // Text
    double value = 0;  // Number; Date: days since 30 December 1899
    int format = 0;    // index into TSheetFormats (0: "General")

    static TSheetCell Text(const QString& s) { return {Kind::Text, s, 0, 0}; }
    static TSheetCell Number(double v, int format) { return {Kind::Number, QString(), v, format}; }
    static TSheetCell Date(double v, int format) { return {Kind::Date, QString(), v, format}; }
};

// Number format codes of the cells, in the spreadsheet's own notation
// ("0.00", "mm/dd/yyyy"); item 0 is "General".
using TSheetFormats = QStringList;

// Fills `row` with the next row's cells (cleared by the writer before the
// call) and answers true, or answers false when there are no more rows.
using TSheetRowSource = std::function<bool(std::vector<TSheetCell>& row)>;

// The largest sheet each file kind can hold.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;

// Writes one sheet named `sheetName`; the kind follows the extension of
// `fileName` (".xls" BIFF8, ".xlsx" and ".xlsm" Office Open XML). False
// with a message naming the file and the reason; an existing file is then
// left untouched.
bool WriteWorkbookFile(const QString& fileName, const QString& sheetName, const TSheetFormats& formats,
                       const TSheetRowSource& rows, QString& error);

// The name of a cell from 0-based indexes: (0, 0) is "A1".
QString SheetCellName(int row, int col);

// The BIFF8 workbook as bytes (the compound file whole).
bool WriteXlsBytes(const QString& sheetName, const TSheetFormats& formats, const TSheetRowSource& rows,
                   QByteArray& bytes, QString& error);

}  // namespace workbook
