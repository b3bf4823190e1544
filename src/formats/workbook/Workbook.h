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
//   each row ends with CR LF;
// - a field is quoted with '"' when it holds the separator, a quote or a
//   line break, inner quotes doubled.
// A truncated, corrupt or encrypted file, or one that is no workbook,
// fails with a message in `error`; hostile files (zip bombs, entity
// expansion, oversized sheets) fail the same way within fixed limits.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>

// The active sheet as delimited text in memory, fields separated by
// `separator` (the caller passes the system list separator).
bool WorkbookExportText(const QString& path, QChar separator, QString& text, QString& error);

// The active sheet written to `outPath`, tab-separated, in the system ANSI
// code page. The file is replaced atomically: on failure an existing file
// at `outPath` is left as it was.
bool WorkbookExportFile(const QString& path, const QString& outPath, QString& error);

// The same export from bytes already in memory (used by the fuzz targets).
bool WorkbookExportBytes(const QByteArray& bytes, QChar separator, QString& text, QString& error);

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
