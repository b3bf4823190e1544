// The numbers of BIFF (.xls) workbooks that the reader and the writer
// share: record ids, option bits, the states of sheets, the kinds of
// formula results, the versions and substreams of a BOF record, and the
// error values of cells.
#pragma once

#include <cstdint>

namespace workbook {

// Record ids: the first two bytes of each record's header.
enum TBiffRecord : uint16_t {
    rtFormula = 0x0006,     // a formula cell with its cached result
    rtBOF2 = 0x0009,        // start of an Excel 2 file
    rtEOF = 0x000A,         // end of the globals or of a sheet
    rtDateMode = 0x0022,    // 1: dates count from 1904
    rtFilePass = 0x002F,    // the workbook is encrypted
    rtFont = 0x0031,
    rtContinue = 0x003C,    // more of the record before
    rtWindow1 = 0x003D,     // the workbook window: the active sheet
    rtCodePage = 0x0042,    // code page of byte strings
    rtColInfo = 0x007D,     // width and options of a run of columns
    rtBoundSheet = 0x0085,  // one sheet: its offset and kind
    rtMulRK = 0x00BD,       // a run of RK numbers in one row
    rtRString = 0x00D6,     // a text cell with rich-text runs
    rtXF = 0x00E0,          // a cell format: its number format
    rtSST = 0x00FC,         // the shared string table
    rtLabelSST = 0x00FD,    // a text cell from the shared string table
    rtDimensions = 0x0200,
    rtNumber = 0x0203,      // a number cell
    rtLabel = 0x0204,       // a text cell
    rtBoolErr = 0x0205,     // a boolean or error cell
    rtRow = 0x0208,         // height and options of a row
    rtString = 0x0207,      // the text result of the formula before it
    rtBOF3 = 0x0209,        // start of an Excel 3 file
    rtArray = 0x0221,       // an array formula
    rtTable = 0x0236,       // a data-table formula
    rtWindow2 = 0x023E,
    rtRK = 0x027E,          // a number cell in compressed form
    rtStyle = 0x0293,
    rtBOF4 = 0x0409,        // start of an Excel 4 file
    rtFormat = 0x041E,      // a number format code
    rtShrFmla = 0x04BC,     // a shared formula
    rtBOF = 0x0809,         // start of the globals or of a sheet (Excel 5 on)
};

// Option bits of ROW and COLINFO records.
enum TBiffRowOption : uint16_t {
    kRowHidden = 0x0020,  // fDyZero: the row is hidden
};
enum TBiffColumnOption : uint16_t {
    kColumnHidden = 0x0001,
};

// The visibility of a sheet: the low bits of the state byte of its
// BOUNDSHEET record.
enum TBiffSheetState : uint8_t {
    ssVisible = 0x00,
    ssHidden = 0x01,
    ssVeryHidden = 0x02,  // shown again only by a macro
    kSheetStateMask = 0x03,
};

// The cached result of a FORMULA record: eight bytes, a number unless its
// last two are kResultNoNumber; then its first byte tells the kind.
enum TBiffFormulaResult : uint8_t {
    frText = 0x00,       // the text follows in a STRING record
    frBoolean = 0x01,    // the third byte: 1 TRUE, 0 FALSE
    frError = 0x02,      // the third byte: the error value (TBiffError)
    frEmptyText = 0x03,  // the empty text; no STRING record follows
};
constexpr uint16_t kResultNoNumber = 0xFFFF;

// The version field of a BOF record.
enum TBiffVersion : uint16_t {
    bvBiff5 = 0x0500,  // Excel 5 and 95
    bvBiff8 = 0x0600,  // Excel 97 and later
};

// The substream type field of a BOF record.
enum TBiffSubstream : uint16_t {
    bsGlobals = 0x0005,    // the workbook globals
    bsWorksheet = 0x0010,
};

// Error values of BOOLERR cells and of cached formula results.
enum TBiffError : uint8_t {
    beNull = 0x00,
    beDiv0 = 0x07,
    beValue = 0x0F,
    beRef = 0x17,
    beName = 0x1D,
    beNum = 0x24,
    beNA = 0x2A,
};

}  // namespace workbook
