// Fuzzes the OFX reader with arbitrary text (UTF-8), split into lines (CDATA
// sections, amounts in other forms); what it gives is written with every
// statement writer and read again.
#include "StatementRoundTrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareStatementFuzzRun();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        TParsedTransactionList read;
        TOFXParser::ParseStrings(text.split(u'\n'), read, {});
        WriteWithEveryWriter(read);
    }
    EndStatementFuzzRun();
    return 0;
}
