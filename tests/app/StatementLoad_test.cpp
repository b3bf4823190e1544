// Statement files read by the converter: the dispatch by extension and
// LoadFile (missing files, encodings, size limit, source indexes).
#include "app/Converter.h"
#include "app/settings_helper.h"
#include "formats/ParserHelper.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/qt_print.h"
#include "app/support/ConverterTestFixture.h"

namespace {

// A statement read as MT940 (see the .sta row below) with two :61: entries: a debit of 25,50 on
// the 2nd and a credit of 100,00 on the 3rd. The lines end in CR LF. Only the first entry's :86:
// line carries a /NAME/ with a two-byte UTF-8 sequence, which the encoding test rewrites into a
// single code-page byte.
const QByteArray kStatement =
    ":20:S1\r\n:25:NL91ABNA0417164300\r\n:61:2401020102D25,50NTRFNONREF\r\n:86:/NAME/CAF\xC3\x89 NOIR\r\n"
    ":61:240103C100,00NTRF\r\n:86:SALARY\r\n:62F:C240103EUR1074,50\r\n";

class StatementLoadTest : public ConverterTestFixture {
protected:
    // Target of the direct GetImportTransactions calls. It is cleared in TearDown, so parsed
    // transactions never carry over from one test to the next.
    TParsedTransactionList list;

    void SetUp() override
    {
        ConverterTestFixture::SetUp();
        // The code page is fixed to 1252 so that the single-byte file in
        // LoadFileEncodingsAndSourceIndexes decodes the same way on every machine. TearDown sets
        // it back to 0 after each test.
        rtl::SetSystemAnsiCodePageForTests(1252);
    }
    void TearDown() override
    {
        list.Clear();
        rtl::SetSystemAnsiCodePageForTests(0);
        ConverterTestFixture::TearDown();
    }
    // Expected lines are built with the converter's own splitter, so StatementSource is compared
    // against the same line breaking rather than against a hand-made list.
    static QStringList Lines(const QByteArray& bytes) { return TConverter::SplitTextLines(QString::fromUtf8(bytes)); }
};

TEST_F(StatementLoadTest, ReaderByExactExtension)
{
    // Matching ignores case, and the leading dot is optional ("OFC" still gives OFX). A compound
    // or near-miss extension (".OFX.BAK", ".T940", ".FX"), a lone dot and an empty text all give
    // None.
    struct Case {
        const char* ext;
        TStatementReader reader;
    } const cases[] = {
        {".OFX", TStatementReader::OFX},   {".qfx", TStatementReader::OFX},   {"OFC", TStatementReader::OFX},
        {".Qbo", TStatementReader::OFX},   {".ASO", TStatementReader::OFX},   {".sta", TStatementReader::MT940},
        {".940", TStatementReader::MT940}, {".mt940", TStatementReader::MT940}, {".QIF", TStatementReader::QIF},
        {".qmtf", TStatementReader::QIF},  {".FX", TStatementReader::None},   {".", TStatementReader::None},
        {"", TStatementReader::None},      {".TXT", TStatementReader::None},  {".OFX.BAK", TStatementReader::None},
        {".T940", TStatementReader::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TParserHelper::ReaderForExtension(QString::fromLatin1(c.ext)), c.reader) << c.ext;
}

TEST_F(StatementLoadTest, DispatchReadsWithTheChosenReader)
{
    QStringList lines = Lines(kStatement);
    // ".sta" picks MT940 and both :61: entries are read. The first is D 25,50, which becomes
    // -25.50: the comma is the decimal mark and D makes the amount negative.
    EXPECT_EQ(TParserHelper::GetImportTransactions({}, ".sta", lines, list, {}, {}), 2);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -25.50);

    // An unknown extension reads nothing.
    list.Clear();
    // With no reader for ".txt", the call returns 0 and leaves the list as it was.
    EXPECT_EQ(TParserHelper::GetImportTransactions({}, ".txt", lines, list, {}, {}), 0);
    EXPECT_EQ(list.Count(), 0);

    QStringList qif = {"!Type:Bank", "D01/02/2024", "T-5.00", "PCoffee", "^"};
    // The last argument is the QIF date order. "M/D/Y" makes 01/02/2024 the second of January.
    EXPECT_EQ(TParserHelper::GetImportTransactions({}, ".qif", qif, list, {}, "M/D/Y"), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -5.0);
    EXPECT_EQ(list[0]->Payee(), "Coffee");

    list.Clear();
    // One OFX line whose leaf tags are left unclosed. The mixed-case ".Ofx" still selects the OFX
    // reader.
    QStringList ofx = {"<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>22"
                       "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102"
                       "<TRNAMT>-7.25<FITID>A1<NAME>Bakery</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>"
                       "</BANKMSGSRSV1></OFX>"};
    EXPECT_EQ(TParserHelper::GetImportTransactions({}, ".Ofx", ofx, list, {}, {}), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -7.25);
}

// Three files with two entries each. Row numbers run across all loaded files, and ParsedFileIndex
// counts the files. For i = 0..5 that gives rows 1..6 and indexes 0,0,1,1,2,2.
TEST_F(StatementLoadTest, LoadFileEncodingsAndSourceIndexes)
{
    TConverter c;
    QStringList messages;
    // Every message is collected, so a decoding complaint fails the test with its text shown.
    c.OnMessage = [&](const QString& text, const QString& detail) { messages << text + " | " + detail; };
    // UTF-8 with and without a byte-order mark, and the same text in the
    // Western code page.
    QByteArray western = kStatement;
    // The UTF-8 pair is replaced by the one byte that code page 1252, set in SetUp, decodes to the
    // same character.
    western.replace("\xC3\x89", "\xC9");
    // The three files differ in their byte-order mark, the case of their extension (".STA") and
    // the extension itself (".940").
    const QString files[] = {Write("a.sta", "\xEF\xBB\xBF" + kStatement), Write("b.STA", kStatement),
                             Write("c.940", western)};
    for (const QString& f : files)
        EXPECT_TRUE(c.LoadFile(f, rtl::ExtractFileExt(f))) << f.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(c.transactions.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TParsedTransaction* T = c.transactions[i];
        EXPECT_EQ(T->Row(), i + 1);
        EXPECT_EQ(T->ParsedFileIndex(), i / 2);
        // Even indexes are the first entry of each file, the only one whose :86: line holds a
        // name. All three files must yield the same payee.
        if (i % 2 == 0) {
            EXPECT_EQ(T->Payee(), QString::fromUtf8("CAF\xC3\x89 NOIR")) << i;
        }
    }
    // One parsedfiles entry per loaded file.
    EXPECT_EQ(c.parsedfiles.size(), 3);
}

TEST_F(StatementLoadTest, LoadFileShowsTheStatementBesideTheDelimitedLines)
{
    TConverter c;
    int sourceChanges = 0;
    c.OnSourceChanged = [&] { ++sourceChanges; };
    // These lines stand for a delimited file already on show. The statement must not replace them.
    c.Source = TSourceLines({"Date,Amount", "01/02/2024,5"});
    c.SourceHasText = true;
    const QString sta = Write("a.sta", kStatement);
    ASSERT_TRUE(c.LoadFile(sta, ".sta"));
    EXPECT_EQ(c.StatementSource, Lines(kStatement));
    // OnSourceChanged must fire at least once so the view refreshes. The exact count is left open.
    EXPECT_GT(sourceChanges, 0);
    // What a re-parse reads is left alone.
    EXPECT_EQ(c.Source.Lines(), (QStringList{"Date,Amount", "01/02/2024,5"}));
    // A second statement is added after the first.
    ASSERT_TRUE(c.LoadFile(sta, ".sta"));
    // A second load appends its lines, so the length exactly doubles.
    EXPECT_EQ(c.StatementSource.size(), 2 * Lines(kStatement).size());

    // Only the first 100,000 characters of a long file are shown; the whole
    // file is read.
    QByteArray qif = "!Type:Bank\n";
    int n = 0;
    // Each record adds about 30 bytes, and n counts the records written until the text passes
    // 150,000 bytes. That is well past the shown limit, so the cut falls inside the file.
    while (qif.size() < 150000) {
        qif += "D01/02/2024\nT-1.00\nPShop " + QByteArray::number(n++) + "\n^\n";
    }
    // The view is emptied and the transactions are cleared. The checks below then see the QIF
    // alone, and its count must equal n.
    c.ClearSourceView();
    EXPECT_TRUE(c.StatementSource.isEmpty());
    c.transactions.Clear();
    ASSERT_TRUE(c.LoadFile(Write("long.qif", qif), ".qif"));
    EXPECT_EQ(c.transactions.Count(), n);
    // (A line break that ends the part shown is not a line of its own.)
    const QString shown = c.StatementSource.join(u'\n');
    // The file is all ASCII, so its first StatementSourceChars bytes read as Latin-1 are exactly
    // the first that many characters.
    const QString first = QString::fromLatin1(qif.left(TConverter::StatementSourceChars));
    // If the cut lands just after a line break, the joined view lacks that trailing newline. Both
    // forms are therefore accepted.
    EXPECT_TRUE(first == shown || first == shown + u'\n') << shown.size();
}

TEST_F(StatementLoadTest, AQIFStatementIsReadInTheQIFDateOrder)
{
    // The date 03/04/2024 is ambiguous: M/D/Y reads it as March 4, and D/M/Y as April 3.
    const QString qif = Write("dates.qif", "!Type:Bank\nD03/04/2024\nT-5.00\nPCoffee\n^\n");
    struct Case {
        const char* order;
        int month, day;
    } const cases[] = {{"M/D/Y", 3, 4}, {"D/M/Y", 4, 3}};
    for (const Case& k : cases) {
        TConverter c;
        c.InputDateFormat = "Y/M/D";  // the delimited files' order is not used
        c.QIFInputDateFormat = k.order;
        ASSERT_TRUE(c.LoadFile(qif, ".QIF"));
        ASSERT_EQ(c.transactions.Count(), 1);
        // DateOf drops any time part, so only the calendar day is compared.
        EXPECT_EQ(rtl::DateOf(c.transactions[0]->Date()), rtl::EncodeDate(2024, k.month, k.day)) << k.order;
    }
}

TEST_F(StatementLoadTest, LoadFileRefusesMissingAndOversizeFiles)
{
    TConverter c;
    QStringList messages;
    c.OnMessage = [&](const QString& text, const QString&) { messages << text; };
    // A missing file gives false and exactly one message. Nothing is added to transactions or
    // parsedfiles.
    EXPECT_FALSE(c.LoadFile(dir.path() + "/missing.sta", ".sta"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "File does not exist");
    EXPECT_EQ(c.transactions.Count(), 0);
    EXPECT_TRUE(c.parsedfiles.isEmpty());

    // A sparse file just over the limit: refused before any byte is read.
    const QString big = Write("big.sta", kStatement);
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // resize grows the file to 268,435,457 bytes, one past 256 MiB, without writing the new
        // bytes. Only the size check can then refuse it.
        ASSERT_TRUE(f.resize(qint64(256) * 1024 * 1024 + 1));
    }
    messages.clear();
    EXPECT_FALSE(c.LoadFile(big, ".sta"));
    ASSERT_EQ(messages.size(), 1);
    // Only the words "too large" are checked, so the rest of the message may change.
    EXPECT_TRUE(messages[0].contains("too large")) << messages[0].toStdString();
    EXPECT_EQ(c.transactions.Count(), 0);
}

}  // namespace
