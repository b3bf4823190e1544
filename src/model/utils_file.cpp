// Output text files: see utils_file.h.
#include "model/utils_file.h"

#include "model/rtl.h"

uint8_t TFileHelper::WesternIndex = 255;
uint8_t TFileHelper::ASCIIIndex = 255;
uint8_t TFileHelper::UTF8Index = 255;
uint8_t TFileHelper::PolishIndex = 255;
uint8_t TFileHelper::HebrewIndex = 255;
uint8_t TFileHelper::JapaneseIndex = 255;

QString SCannotSaveToThisFile = QStringLiteral("Cannot save to this file");
QString SFileDoesNotExist = QStringLiteral("File does not exist");
QString SCannotOpenFile =
    QStringLiteral("Cannot open the file. If you have it opened in Excel, please close there and try again.");

void TFileHelper::ResetForTests()
{
    WesternIndex = ASCIIIndex = UTF8Index = PolishIndex = HebrewIndex = JapaneseIndex = 255;
}

void TFileHelper::FillEncodings(QStringList& list)
{
    list.clear();
    auto add = [&](const char* name) {
        list << QString::fromLatin1(name);
        return uint8_t(list.size() - 1);
    };
    WesternIndex = add("Western");
    ASCIIIndex = add("ASCII");
    UTF8Index = add("UTF8");
    PolishIndex = add("Polish");
    HebrewIndex = add("Hebrew");
    JapaneseIndex = add("Japanese");
}

bool TFileHelper::WriteToFile(const QString& Filename, const QStringList& Output, uint8_t Encoding,
                              QString& ErrorMessage)
{
    int codePage = rtl::SystemAnsiCodePage();
    QByteArray bytes;
    // 255 is never a remembered index: it writes the system ANSI code page.
    if (Encoding != 255) {
        if (Encoding == ASCIIIndex) codePage = rtl::CP_ASCII;
        else if (Encoding == UTF8Index) {
            codePage = rtl::CP_UTF8;
            bytes = QByteArray("\xEF\xBB\xBF", 3);
        }
        else if (Encoding == PolishIndex) codePage = 852;
        else if (Encoding == HebrewIndex) codePage = 1255;
        else if (Encoding == JapaneseIndex) codePage = 932;
    }

    // Every line followed by CR LF, encoded a block of lines at a time so
    // that a long journal never sits in memory as one more full copy.
    qsizetype total = bytes.size();
    for (const QString& line : Output) total += line.size() + 2;
    bytes.reserve(total);
    constexpr qsizetype kBlock = 1 << 20;  // characters
    QString block;
    block.reserve(kBlock + 2);
    for (const QString& line : Output) {
        block += line;
        block += QLatin1String("\r\n");
        if (block.size() >= kBlock) {
            bytes += rtl::EncodeText(block, codePage);
            block.resize(0);  // keeps the capacity
        }
    }
    bytes += rtl::EncodeText(block, codePage);

    const QString err = rtl::WriteFileAtomically(Filename, bytes);
    if (!err.isEmpty()) {
        ErrorMessage = err;
        return false;
    }
    return true;
}
