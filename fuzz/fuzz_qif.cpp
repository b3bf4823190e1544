// Fuzzes the QIF reader: the input is read as UTF-8 lines; what it gives
// is written back as QIF and read again.
#include "formats/QIFParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool init = [] {
        rtl::ResetSettingsForTests();
        rtl::SetClockForTests(rtl::EncodeDate(2026, 12, 14) + 0.5);
        return true;
    }();
    (void)init;
    ResetReaderStateForTests();
    QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    {
        TParsedTransactionList list;
        TQIFParser::ParseStrings(lines, list, {}, QStringLiteral("m/d/y"));
        QStringList out;
        QString message;
        if (TQIFParser::SaveQIF(out, list.Refs(), QStringLiteral("MM/DD/YYYY"), QStringLiteral("."), 2, 4,
                                false, qtQuickenWindows, false, true, 64, 64, 40, message)) {
            TParsedTransactionList again;
            TQIFParser::ParseStrings(out, again, {}, QStringLiteral("m/d/y"));
        }
    }
    TParsedAccount::FreeAllAccounts();
    FreeSecurities();
    return 0;
}
