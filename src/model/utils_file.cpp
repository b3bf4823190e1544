// Output text files: see utils_file.h.
#include "model/utils_file.h"

#include "model/rtl.h"

#include <string>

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

// Writes an output file piece by piece: text, encoded in the code page of
// an output-encoding index, goes to the file as it comes, so that a long
// journal is never held whole in memory.
class TEncodedFile {
public:
    explicit TEncodedFile(uint8_t encoding)
    {
        // 255 is never a remembered index: it writes the system ANSI code page.
        if (encoding == 255) return;
        if (encoding == TFileHelper::ASCIIIndex) {
            codePage_ = rtl::CP_ASCII;
        } else if (encoding == TFileHelper::UTF8Index) {
            codePage_ = rtl::CP_UTF8;
            bom_ = true;
        } else if (encoding == TFileHelper::PolishIndex) {
            codePage_ = 852;
        } else if (encoding == TFileHelper::HebrewIndex) {
            codePage_ = 1255;
        } else if (encoding == TFileHelper::JapaneseIndex) {
            codePage_ = 932;
        }
    }

    // Opens the file; false with the reason in `message` when it cannot be made.
    bool Open(const QString& filename, QString& message)
    {
        if (!file_.Open(filename, message)) return false;
        return !bom_ || file_.Write("\xEF\xBB\xBF", 3, message);
    }

    // Encodes and writes whole lines (each with its CR LF already).
    bool Write(QStringView text, QString& message)
    {
        bytes_.resize(0);  // keeps the capacity
        rtl::AppendEncodedText(bytes_, text, codePage_);
        return file_.Write(bytes_.constData(), size_t(bytes_.size()), message);
    }

    // Puts the finished file in place.
    bool Commit(QString& message) { return file_.Commit(message); }

private:
    int codePage_ = rtl::SystemAnsiCodePage();
    bool bom_ = false;
    rtl::AtomicFileWriter file_;
    QByteArray bytes_;
};

// Characters of text encoded and written at a time.
constexpr qsizetype kTextBlock = 1 << 20;

}  // namespace

bool TFileHelper::WriteToFile(const QString& Filename, const QStringList& Output, uint8_t Encoding,
                              QString& ErrorMessage)
{
    return WriteToFile(
        Filename, [&](QStringList& block) { block = Output; return false; }, Encoding, ErrorMessage);
}

bool TFileHelper::WriteToFile(const QString& Filename, const std::function<bool(QStringList& block)>& NextBlock,
                              uint8_t Encoding, QString& ErrorMessage)
{
    TEncodedFile file(Encoding);
    if (!file.Open(Filename, ErrorMessage)) return false;
    // Lines, each followed by CR LF, are encoded about kTextBlock characters
    // at a time.
    std::u16string text;
    QStringList block;
    bool more = true;
    while (more) {
        block.clear();
        more = NextBlock && NextBlock(block);
        for (const QString& line : block) {
            text.append(reinterpret_cast<const char16_t*>(line.constData()), std::size_t(line.size()));
            text.append(LineBreak.utf16(), std::size_t(LineBreak.size()));
            if (qsizetype(text.size()) >= kTextBlock) {
                if (!file.Write(text, ErrorMessage)) return false;
                text.clear();  // keeps the capacity
            }
        }
    }
    return file.Write(text, ErrorMessage) && file.Commit(ErrorMessage);
}

bool TFileHelper::WriteTextToFile(const QString& Filename, const std::function<bool(std::u16string& text)>& NextText,
                                  uint8_t Encoding, QString& ErrorMessage)
{
    TEncodedFile file(Encoding);
    if (!file.Open(Filename, ErrorMessage)) return false;
    std::u16string text;
    bool more = true;
    while (more) {
        text.clear();  // keeps the capacity
        more = NextText && NextText(text);
        if (!file.Write(text, ErrorMessage)) return false;
    }
    return file.Commit(ErrorMessage);
}
