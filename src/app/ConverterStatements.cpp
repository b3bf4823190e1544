// The converter's loading of statement files (OFX, QIF, MT940) through
// the statement readers.
#include "app/Converter.h"

#include "formats/ParserHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QFileInfo>
#include <vector>

namespace {

// Statement files larger than this are not read: no bank statement comes
// near it, and the whole file is held in memory while it is read.
constexpr qint64 kMaxStatementFileSize = qint64(256) * 1024 * 1024;

// The first `most` characters of the lines' text (a line break counting
// as one), as lines.
QStringList FirstCharacters(const QStringList& lines, qsizetype most)
{
    QStringList out;
    qsizetype left = most;
    for (const QString& line : lines) {
        if (left <= 0)
            break;
        out.append(line.left(left));
        left -= line.size() + 1;
    }
    return out;
}

}  // namespace

bool TConverter::LoadFile(const QString& aFileName, const QString& ext)
{
    return RunBusy(false, [&] { return DoLoadFile(aFileName, ext); });
}

bool TConverter::DoLoadFile(const QString& aFileName, const QString& ext)
{
    if (!rtl::FileExists(aFileName)) {
        Report(SFileDoesNotExist, aFileName);
        return false;
    }
    const qint64 size = QFileInfo(aFileName).size();
    if (size > kMaxStatementFileSize) {
        Report(QStringLiteral("The file is too large to read: %1 (%2 MB; at most %3 MB).")
                   .arg(aFileName)
                   .arg(size / (1024 * 1024))
                   .arg(kMaxStatementFileSize / (1024 * 1024)));
        return false;
    }
    QStringList text;
    bool readNothing = false;
    QString error;
    if (!ReadTextLines(aFileName, InputEncoding, text, readNothing, error)) {
        Report(QStringLiteral("Could not load file ") + aFileName, error);
        return false;
    }
    // The Source view shows the statement's beginning after what it held;
    // the delimited lines that a re-parse reads stay as they are.
    StatementSource += FirstCharacters(text, StatementSourceChars);
    SourceChanged();
    const int fileIndex = GetParsedFileIndex(aFileName);
    TParsedTransactionList result;
    const int count = TParserHelper::GetImportTransactions(
        aFileName, ext, text, result,
        [this](int mode, int progress, TParsedTransaction* T) { return LoadingProgress(mode, progress, T); },
        QIFInputDateFormat);
    // Taken over from the end, so that no list closes a gap per item.
    std::vector<TParsedTransaction*> read;
    read.reserve(size_t(result.Count()));
    for (int i = result.Count() - 1; i >= 0; --i)
        read.push_back(result.Extract(i));
    for (auto it = read.rbegin(); it != read.rend(); ++it) {
        TParsedTransaction* T = *it;
        if (!T)
            continue;
        T->SetParsedFileIndex(fileIndex);
        T->SetRow(transactions.Add(T) + 1);
    }
    PopulateMoreTransactionDetails();
    if (count > 0 && !read.empty())
        PostParse();
    if (OnViewUpdate)
        OnViewUpdate();
    return true;
}

void TConverter::ParseCallback(uint8_t stage, const QString& stext, int progress, bool& cancel)
{
    if (OnParseProgress)
        OnParseProgress(stage, stext, progress, cancel);
}

void TConverter::AddTransactionCallback(TParsedTransaction* T)
{
    if (T)
        transactions.Add(T);
}
