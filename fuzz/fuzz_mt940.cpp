// Fuzzes the MT940 reader with arbitrary text (UTF-8; lines kept with their
// spaces and carriage returns, as continuation lines are read); what it
// gives is written with every statement writer and read again.
#include "StatementRoundTrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareStatementFuzzRun();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        TParsedTransactionList list;
        TMT940Parser::ParseStrings(text.split(QChar(u'\n')), list, {}, QString(), QString());
        WriteWithEveryWriter(list);
    }
    EndStatementFuzzRun();
    return 0;
}
