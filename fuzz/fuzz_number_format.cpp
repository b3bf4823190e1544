// Fuzzes number format codes: the first 8 bytes are the value, the rest the
// format code (UTF-8).
#include "formats/workbook/NumberFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    double v;
    std::memcpy(&v, data, 8);
    QString code = QString::fromUtf8(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
    workbook::NumberFormat f(code);
    f.FormatNumber(v, false);
    f.FormatNumber(v, true);
    QString s;
    f.AppendText(QStringLiteral("text"), s);
    return 0;
}
