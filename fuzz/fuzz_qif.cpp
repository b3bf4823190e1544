// Fuzzes the QIF reader: the input is read as UTF-8 lines; what it gives is
// written with every statement writer and read again.
#include "StatementRoundTrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareStatementFuzzRun();
    QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    {
        TParsedTransactionList list;
        TQIFParser::ParseStrings(lines, list, {}, QStringLiteral("m/d/y"));
        WriteWithEveryWriter(list);
    }
    EndStatementFuzzRun();
    return 0;
}
