// Output text files: see utils_file.h.
#include "model/utils_file.h"

#include "model/rtl.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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

namespace {

// The output encodings, in the order of the choice list, with what each
// writes (0: the system ANSI code page).
struct TEncodingChoice {
    const char* Name;
    uint8_t* Index;
    int CodePage;
};
constexpr TEncodingChoice kEncodingChoices[] = {
    {"Western", &TFileHelper::WesternIndex, 0},
    {"ASCII", &TFileHelper::ASCIIIndex, rtl::CP_ASCII},
    {"UTF8", &TFileHelper::UTF8Index, rtl::CP_UTF8},
    {"Polish", &TFileHelper::PolishIndex, 852},
    {"Hebrew", &TFileHelper::HebrewIndex, 1255},
    {"Japanese", &TFileHelper::JapaneseIndex, 932},
};

// The choice that the list index `encoding` names; "Western" for an index
// that names none (255 is never a remembered index).
const TEncodingChoice& ChoiceOf(uint8_t encoding)
{
    if (encoding != 255)
        for (const TEncodingChoice& c : kEncodingChoices)
            if (encoding == *c.Index) return c;
    return kEncodingChoices[0];
}

}  // namespace

void TFileHelper::FillEncodings(QStringList& list)
{
    list.clear();
    for (const TEncodingChoice& c : kEncodingChoices) {
        list << QString::fromLatin1(c.Name);
        *c.Index = uint8_t(list.size() - 1);
    }
}

int TFileHelper::CodePage(uint8_t Encoding)
{
    const int cp = ChoiceOf(Encoding).CodePage;
    return cp != 0 ? cp : rtl::SystemAnsiCodePage();
}

QString TFileHelper::EncodingName(uint8_t Encoding)
{
    return QString::fromLatin1(ChoiceOf(Encoding).Name);
}

bool TFileHelper::CanWrite(QStringView text, uint8_t Encoding)
{
    return rtl::CanEncodeText(text, CodePage(Encoding));
}

namespace {

// Writes an output file piece by piece: text, encoded in the code page of
// an output-encoding index, goes to the file as it comes, so that a long
// journal is never held whole in memory. A large piece is encoded and
// written on a second thread while the caller makes the next one; a small
// one (a whole short file, the tail of a long one) is written at once.
class TEncodedFile {
public:
    explicit TEncodedFile(uint8_t encoding)
        : codePage_(TFileHelper::CodePage(encoding)), bom_(codePage_ == rtl::CP_UTF8)
    {
    }

    ~TEncodedFile()
    {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    TEncodedFile(const TEncodedFile&) = delete;
    TEncodedFile& operator=(const TEncodedFile&) = delete;

    // Opens the file; false with the reason in `message` when it cannot be made.
    bool Open(const QString& filename, QString& message)
    {
        if (!file_.Open(filename, message)) return false;
        return !bom_ || file_.Write("\xEF\xBB\xBF", 3, message);
    }

    // Encodes and writes a piece of text (lines with their CR LF already;
    // it may end within a line, never inside a surrogate pair). `text`
    // may come back holding other characters (a spent piece, its capacity
    // kept): the caller empties it before filling it again. A failure of an
    // earlier piece is answered here.
    bool Write(std::u16string& text, QString& message)
    {
        if (!WaitForWorker(message)) return false;
        if (text.size() < kPipelinedPiece || noWorker_) return WritePiece(text, message);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                noWorker_ = true;  // no thread to be had: every piece is written at once
                return WritePiece(text, message);
            }
            piece_.reserve(text.capacity());  // the caller's next text
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            piece_.swap(text);
            busy_ = true;
        }
        wake_.notify_all();
        return true;
    }

    // Puts the finished file in place, once every piece is written.
    bool Commit(QString& message) { return WaitForWorker(message) && file_.Commit(message); }

private:
    // Characters from which a piece goes to the second thread.
    static constexpr std::size_t kPipelinedPiece = std::size_t(1) << 16;

    bool WritePiece(const std::u16string& text, QString& message)
    {
        bytes_.resize(0);  // keeps the capacity
        rtl::AppendEncodedText(bytes_, QStringView(text.data(), qsizetype(text.size())), codePage_);
        return file_.Write(bytes_.constData(), size_t(bytes_.size()), message);
    }

    // Waits until the second thread has written its piece; false with its
    // message when that failed.
    bool WaitForWorker(QString& message)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
        if (workerError_.isEmpty()) return true;
        message = workerError_;
        return false;
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return busy_ || stop_; });
            if (!busy_) return;
            lock.unlock();
            QString error;
            const bool ok = WritePiece(piece_, error);
            if (ok) file_.StartWriteback();
            lock.lock();
            if (!ok) workerError_ = error;
            busy_ = false;
            done_.notify_all();
        }
    }

    const int codePage_;
    const bool bom_;
    rtl::AtomicFileWriter file_;
    QByteArray bytes_;

    // The piece in the second thread's hands while busy_ is set; file_ and
    // bytes_ are then its own too.
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::u16string piece_;
    bool busy_ = false;
    bool stop_ = false;
    bool noWorker_ = false;
    QString workerError_;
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
    // The writers' pieces are about kTextBlock characters: room for one
    // from the start spares the regrowth of the text.
    std::u16string text;
    text.reserve(std::size_t(kTextBlock + kTextBlock / 16));
    bool more = true;
    while (more) {
        text.clear();  // keeps the capacity
        more = NextText && NextText(text);
        if (!file.Write(text, ErrorMessage)) return false;
    }
    return file.Commit(ErrorMessage);
}
