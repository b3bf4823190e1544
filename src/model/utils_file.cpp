// Output text files: see utils_file.h.
#include "model/utils_file.h"

#include "model/rtl.h"

#include <algorithm>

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

namespace {

// Encodes lines, each followed by CR LF, into the bytes of one output file,
// a block of about a million characters at a time.
class LineEncoder {
public:
    explicit LineEncoder(uint8_t encoding)
    {
        // 255 is never a remembered index: it writes the system ANSI code page.
        if (encoding != 255) {
            if (encoding == TFileHelper::ASCIIIndex) {
                codePage_ = rtl::CP_ASCII;
            } else if (encoding == TFileHelper::UTF8Index) {
                codePage_ = rtl::CP_UTF8;
                bytes_ = QByteArray("\xEF\xBB\xBF", 3);
            } else if (encoding == TFileHelper::PolishIndex) {
                codePage_ = 852;
            } else if (encoding == TFileHelper::HebrewIndex) {
                codePage_ = 1255;
            } else if (encoding == TFileHelper::JapaneseIndex) {
                codePage_ = 932;
            }
        }
        block_.reserve(kBlock + 2);
    }

    void Add(const QStringList& lines)
    {
        qsizetype more = 0;
        for (const QString& line : lines) more += line.size() + 2;
        if (bytes_.capacity() - bytes_.size() < more) bytes_.reserve(std::max(bytes_.size() + more, bytes_.capacity() * 3 / 2));
        for (const QString& line : lines) {
            block_ += line;
            block_ += QLatin1String("\r\n");
            if (block_.size() >= kBlock) Flush();
        }
    }

    const QByteArray& Finish()
    {
        Flush();
        return bytes_;
    }

private:
    void Flush()
    {
        bytes_ += rtl::EncodeText(block_, codePage_);
        block_.resize(0);  // keeps the capacity
    }

    static constexpr qsizetype kBlock = 1 << 20;  // characters
    int codePage_ = rtl::SystemAnsiCodePage();
    QByteArray bytes_;
    QString block_;
};

bool Save(const QString& filename, const QByteArray& bytes, QString& errorMessage)
{
    const QString err = rtl::WriteFileAtomically(filename, bytes);
    if (!err.isEmpty()) {
        errorMessage = err;
        return false;
    }
    return true;
}

}  // namespace

bool TFileHelper::WriteToFile(const QString& Filename, const QStringList& Output, uint8_t Encoding,
                              QString& ErrorMessage)
{
    LineEncoder encoder(Encoding);
    encoder.Add(Output);
    return Save(Filename, encoder.Finish(), ErrorMessage);
}

bool TFileHelper::WriteToFile(const QString& Filename, const std::function<bool(QStringList& block)>& NextBlock,
                              uint8_t Encoding, QString& ErrorMessage)
{
    LineEncoder encoder(Encoding);
    QStringList block;
    bool more = true;
    while (more) {
        block.clear();
        more = NextBlock && NextBlock(block);
        encoder.Add(block);
    }
    return Save(Filename, encoder.Finish(), ErrorMessage);
}
