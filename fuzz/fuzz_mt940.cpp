// Fuzzes the MT940 reader with arbitrary text (UTF-8), then writes what it
// read and reads that again.
#include "formats/MT940Parser.h"
#include "model/ParsedTransaction.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(QChar(u'\n'));
    {
        TParsedTransactionList list;
        TMT940Parser::ParseStrings(lines, list, {}, QString(), QString());
        TMT940Writer writer;
        if (writer.CreateLines(list.Refs())) {
            const QStringList written = writer.Lines();
            TParsedTransactionList again;
            TMT940Parser::ParseStrings(written, again, {}, QString(), QString());
        }
    }
    TParsedAccount::FreeAllAccounts();
    return 0;
}
