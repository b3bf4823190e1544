// Fuzzes the OFX reader with arbitrary text (UTF-8), split into lines.
#include "formats/OFXParser.h"
#include "model/ParsedTransaction.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TParsedTransactionList read;
    TOFXParser::ParseStrings(text.split(u'\n'), read, {});
    read.Clear();
    TParsedAccount::FreeAllAccounts();
    FreeSecurities();
    return 0;
}
