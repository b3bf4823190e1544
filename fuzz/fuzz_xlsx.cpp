// Fuzzes the .xlsx/.xlsm reader with whole packages (seed it with
// tests/data/workbook/*.xlsx).
#include "formats/workbook/Workbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorkbookLimitsForTests().MaxOutputChars = 1 << 24;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith("PK"))
        bytes = QByteArray("PK\x03\x04", 4) + bytes;
    QString text, error;
    TWorkbookNotes notes;  // the notes on the cells are made as a load makes them
    WorkbookExportBytes(bytes, u',', text, error, &notes);
    return 0;
}
