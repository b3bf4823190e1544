// Fuzzes the BIFF .xls reader with whole compound files (seed it with
// tests/data/workbook/*.xls).
#include "formats/workbook/Workbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorkbookLimitsForTests().MaxOutputChars = 1 << 24;
    static const char kOle[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith(QByteArray(kOle, 8)))
        bytes = QByteArray(kOle, 8) + bytes;
    QString text, error;
    TWorkbookNotes notes;  // the notes on the cells are made as a load makes them
    WorkbookExportBytes(bytes, u',', text, error, &notes);
    return 0;
}
