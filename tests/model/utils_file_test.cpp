/*
 * Tests how TFileHelper writes lines to disk under each encoding choice, and how it handles
 * failure, by reading the bytes back and comparing them. The fixture gives each test a temporary
 * folder, resets the helper's remembered indexes and pins the system ANSI code page to 1252, so
 * results do not depend on the host. Three write forms are covered: a whole list, a callback that
 * fills blocks of lines, and a callback that fills raw UTF-16 text. The expected bytes show CRLF
 * after every line, the last one included.
 */
#include "model/utils_file.h"

#include "model/rtl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"

namespace {

class FileHelper : public ::testing::Test {
protected:
    // The reset drops the indexes left by an earlier test's FillEncodings. The unknown-index test
    // relies on that unfilled state.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        TFileHelper::ResetForTests();
        rtl::SetSystemAnsiCodePageForTests(1252);
    }
    // Undoes both SetUp overrides so later tests do not inherit this suite's code page or indexes.
    void TearDown() override
    {
        TFileHelper::ResetForTests();
        rtl::SetSystemAnsiCodePageForTests(0);
    }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    static QByteArray Read(const QString& path)
    {
        QByteArray bytes;
        QString error;
        // On a failed read the test is marked failed and the error text is shown, but the bytes
        // are still returned, possibly empty.
        EXPECT_TRUE(rtl::ReadWholeFile(path, bytes, error)) << error.toStdString();
        return bytes;
    }
    // Writes `lines` with the choice `encoding` and answers the bytes on disk.
    QByteArray WriteAndRead(const QStringList& lines, uint8_t encoding)
    {
        // The sentinel proves a successful write leaves the error text alone.
        QString error = "untouched";
        // Every call uses the same path, so a second call overwrites the first file.
        const QString path = Path("out.iif");
        EXPECT_TRUE(TFileHelper::WriteToFile(path, lines, encoding, error));
        EXPECT_EQ(error, "untouched");
        return Read(path);
    }

    QTemporaryDir dir_;
};

// Building from a UTF-16 literal keeps non-ASCII characters independent of how narrow literals are
// encoded.
QString U(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

TEST_F(FileHelper, FillEncodingsReplacesTheListAndRemembersIndexes)
{
    QStringList list{"old1", "old2"};
    TFileHelper::FillEncodings(list);
    EXPECT_EQ(list, QStringList({"Western", "ASCII", "UTF8", "Polish", "Hebrew", "Japanese"}));
    EXPECT_EQ(TFileHelper::WesternIndex, 0);
    EXPECT_EQ(TFileHelper::UTF8Index, 2);
    EXPECT_EQ(TFileHelper::JapaneseIndex, 5);
}

TEST_F(FileHelper, EveryChoiceAsBytesOnDisk)
{
    QStringList list;
    TFileHelper::FillEncodings(list);
    // A UTF8 file starts with a byte-order mark even with no lines, while an empty Western file is
    // empty. A character the chosen code page lacks becomes '?'.
    struct { const char* choice; QStringList lines; QByteArray want; } cases[] = {
        {"UTF8", {"line1", "line2", "line3"}, "\xEF\xBB\xBFline1\r\nline2\r\nline3\r\n"},
        {"UTF8", {U(u"zł€")}, "\xEF\xBB\xBFz\xC5\x82\xE2\x82\xAC\r\n"},
        {"UTF8", {}, "\xEF\xBB\xBF"},
        {"Western", {}, ""},
        {"Western", {U(u"café €"), ""}, "caf\xE9 \x80\r\n\r\n"},
        {"Western", {U(u"zł")}, "z?\r\n"},
        {"ASCII", {U(u"café €1")}, "caf? ?1\r\n"},
        {"Polish", {U(u"Zażółć €")}, "Za\xBE\xA2\x88\x86 ?\r\n"},
        {"Hebrew", {U(u"שלום 5"), U(u"日")}, "\xF9\xEC\xE5\xED 5\r\n?\r\n"},
        {"Japanese", {U(u"日本"), U(u"ą")}, "\x93\xFA\x96\x7B\r\n?\r\n"},
    };
    for (const auto& c : cases) {
        // Each choice is looked up by its name in the filled list rather than by a fixed number.
        const int index = list.indexOf(c.choice);
        ASSERT_GE(index, 0);
        // Comparing hex strings makes a failure print readable bytes.
        EXPECT_EQ(WriteAndRead(c.lines, uint8_t(index)).toHex(' '), c.want.toHex(' '))
            << c.choice << " " << c.lines.join('|').toStdString();
    }
}

TEST_F(FileHelper, UnknownIndexesWriteTheSystemAnsiCodePage)
{
    const QStringList lines{U(u"zł")};
    // Before FillEncodings every index, UTF8's future one included, is Western.
    EXPECT_EQ(WriteAndRead(lines, 2), "z?\r\n");
    QStringList list;
    TFileHelper::FillEncodings(list);
    // Indexes 255 and 6 are past the six filled entries, so they fall back to code page 1252,
    // which has no byte for ł.
    EXPECT_EQ(WriteAndRead(lines, 255), "z?\r\n");
    EXPECT_EQ(WriteAndRead(lines, 6), "z?\r\n");
    // With 1250 as the system page, ł gets a single byte. This shows that both the Western index
    // and an unknown index follow the system page.
    rtl::SetSystemAnsiCodePageForTests(1250);
    EXPECT_EQ(WriteAndRead(lines, TFileHelper::WesternIndex), "z\xB3\r\n");
    EXPECT_EQ(WriteAndRead(lines, 77), "z\xB3\r\n");
}

TEST_F(FileHelper, ReplacesAnExistingFile)
{
    QStringList list;
    TFileHelper::FillEncodings(list);
    // The second, shorter write must leave no tail of the first, so the file is replaced rather
    // than overwritten in place.
    EXPECT_EQ(WriteAndRead({"a much longer first version"}, TFileHelper::ASCIIIndex),
              "a much longer first version\r\n");
    EXPECT_EQ(WriteAndRead({"short"}, TFileHelper::ASCIIIndex), "short\r\n");
}

TEST_F(FileHelper, LongOutputIsWrittenWhole)
{
    QStringList list;
    TFileHelper::FillEncodings(list);
    // Far more text than one encoding block, with lines of every length.
    QStringList lines;
    QByteArray want;
    // i % 17 gives tail lengths 0 to 16. A tail holds only 'x', so toLatin1 yields its exact
    // bytes.
    for (int i = 0; i < 200000; ++i) {
        const QString tail = QString(i % 17, u'x');
        lines << U(u"Zażółć;") + QString::number(i) + tail;
        want += QByteArray("Za\xBE\xA2\x88\x86;") + QByteArray::number(i) + tail.toLatin1() + "\r\n";
    }
    const QByteArray got = WriteAndRead(lines, TFileHelper::PolishIndex);
    // The sizes are checked on their own so a mismatch reports two lengths before the large arrays
    // are compared.
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

TEST_F(FileHelper, BlockFormWritesWhatTheListFormWrites)
{
    QStringList list;
    TFileHelper::FillEncodings(list);
    QStringList lines;
    for (int i = 0; i < 1000; ++i) lines << U(u"שלום ") + QString::number(i);
    const QByteArray whole = WriteAndRead(lines, TFileHelper::HebrewIndex);

    // Blocks of 300 lines; the last call answers false with the last lines.
    int next = 0, calls = 0;
    // 1000 lines in blocks of 300: calls 1 to 3 hand over 900 lines and answer true, and call 4
    // hands over the last 100 and answers false, so there are 4 calls.
    auto blocks = [&](QStringList& block) {
        ++calls;
        EXPECT_TRUE(block.isEmpty());
        for (int k = 0; k < 300 && next < lines.size(); ++k) block << lines[next++];
        return next < lines.size();
    };
    QString error = "untouched";
    ASSERT_TRUE(TFileHelper::WriteToFile(Path("blocks.iif"), blocks, TFileHelper::HebrewIndex, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(Read(Path("blocks.iif")) == whole);

    // No lines at all: only the byte-order mark of UTF8.
    auto none = [](QStringList&) { return false; };
    ASSERT_TRUE(TFileHelper::WriteToFile(Path("none.iif"), none, TFileHelper::UTF8Index, error));
    EXPECT_EQ(Read(Path("none.iif")), "\xEF\xBB\xBF");

    auto one = [](QStringList& block) {
        block << "x";
        return false;
    };
    // With the folder missing the write fails. Index 0 is Western after FillEncodings.
    EXPECT_FALSE(TFileHelper::WriteToFile(Path("missing/out.iif"), one, 0, error));
    EXPECT_NE(error, "untouched");
}

TEST_F(FileHelper, TextFormWritesWhatTheListFormWrites)
{
    QStringList list;
    TFileHelper::FillEncodings(list);
    // Pieces of several hundred and of many thousand lines in turn (a long
    // piece is written beside the making of the next), past the size of
    // one encoding block, with Polish letters and a character outside code
    // page 852.
    QStringList lines;
    for (int i = 0; i < 150000; ++i) lines << U(u"Zażółć € ") + QString::number(i);
    for (uint8_t encoding : {TFileHelper::UTF8Index, TFileHelper::PolishIndex}) {
        const QByteArray whole = WriteAndRead(lines, encoding);
        qsizetype next = 0;
        int calls = 0;
        auto pieces = [&](std::u16string& text) {
            EXPECT_TRUE(text.empty());
            // Odd calls take 700 lines and even calls take 9000, so call 1 gives 700 and call 2
            // gives 9000.
            const int count = ++calls % 2 ? 700 : 9000;
            for (int k = 0; k < count && next < lines.size(); ++k) {
                const QString& line = lines[next++];
                // The callback appends LineBreak itself after each line, since raw text gets no
                // line breaks added, and this keeps the output equal to the list form.
                text.append(reinterpret_cast<const char16_t*>(line.constData()), std::size_t(line.size()));
                text.append(TFileHelper::LineBreak.utf16(), std::size_t(TFileHelper::LineBreak.size()));
            }
            return next < lines.size();
        };
        QString error = "untouched";
        ASSERT_TRUE(TFileHelper::WriteTextToFile(Path("text.iif"), pieces, encoding, error));
        EXPECT_EQ(error, "untouched");
        EXPECT_TRUE(Read(Path("text.iif")) == whole) << int(encoding);
    }
    QString error;
    // Even a callback with no text at all fails when the folder is missing.
    EXPECT_FALSE(TFileHelper::WriteTextToFile(Path("missing/out.iif"), [](std::u16string&) { return false; },
                                              TFileHelper::UTF8Index, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileHelper, AWriteFailingHalfWayStopsTheTextAndKeepsTheOldFile)
{
    const QString path = Path("out.qbj");
    QString error;
    ASSERT_TRUE(TFileHelper::WriteToFile(path, {"old"}, 0, error));

    // Cap the file size: a long piece fails on the disk while the next one
    // is being made; that failure is answered, and no piece after it is asked.
    int calls = 0;
    bool ok = true;
    {
        // 200000 one-byte characters per piece already pass the 100000-byte cap on the first
        // piece. With SIGXFSZ ignored, the write fails with an error instead of ending the
        // process. The block closes so the cap is lifted before the file is read back.
        TFileSizeLimit cap(100000);
        ASSERT_TRUE(cap.Ok());
        ok = TFileHelper::WriteTextToFile(
            path,
            [&](std::u16string& text) {
                text.assign(200000, u'x');
                // Left alone, the callback would run 1000 times. Three calls at most shows the
                // writer stops asking soon after the disk fails.
                return ++calls < 1000;
            },
            0, error);
    }

    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains("out.qbj")) << error.toStdString();
    EXPECT_LE(calls, 3);
    // The earlier content survives the failed write.
    EXPECT_EQ(Read(path), "old\r\n");
    // Hidden entries are listed too, so any extra file left beside the target would show up.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.qbj"});
}

TEST_F(FileHelper, FailureAnswersFalseWithAMessage)
{
    QString error;
    EXPECT_FALSE(TFileHelper::WriteToFile(Path("missing/out.iif"), {"x"}, 0, error));
    EXPECT_FALSE(error.isEmpty());
    // A failed write creates no file at the missing path.
    EXPECT_FALSE(QFile::exists(Path("missing/out.iif")));

    // A folder in the file's place stays as it is.
    ASSERT_TRUE(rtl::ForceDirectories(Path("taken")));
    error.clear();
    // The target path is a folder, so the write must fail without replacing it.
    EXPECT_FALSE(TFileHelper::WriteToFile(Path("taken"), {"x"}, 0, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(rtl::DirectoryExists(Path("taken")));
}

TEST(FileHelperMessages, InitialTexts)
{
    // These pins are the exact texts the constants start with.
    EXPECT_EQ(SCannotSaveToThisFile, "Cannot save to this file");
    EXPECT_EQ(SFileDoesNotExist, "File does not exist");
    EXPECT_EQ(SCannotOpenFile,
              "Cannot open the file. If you have it opened in Excel, please close there and try again.");
}
