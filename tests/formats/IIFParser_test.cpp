// The IIF general-journal writer.
#include "formats/IIFParser.h"
#include "formats/QBJParser.h"
#include "JournalTestLines.h"

namespace {

// Journal lines added through the JournalTest fixture are handed by Refs() to TIIFParser, which
// either fills a QStringList (CreateQBJIIF) or writes IIF files (CreateQBJIIFFile). The results
// are checked against exact text, a golden file or rtl::FormatFloat output. Write collects the
// in-memory lines for one date format and fails the test if the writer reports failure. Dir gives
// each test its own temporary directory for written files. Some tests change the process-wide
// separators before writing, and the expected output follows those settings.
class IIFWriter : public JournalTest {
protected:
    QStringList Write(const QString& dateFormat = QStringLiteral("MM/DD/YY"))
    {
        QStringList lines;
        EXPECT_TRUE(TIIFParser::CreateQBJIIF(lines, dateFormat, Refs()));
        return lines;
    }
    QTemporaryDir Dir;
};

// Three header lines: the field names for TRNS and SPL rows, then ENDTRNS. Because of them, the
// first written transaction line is always lines[3].
const QString kHeader =
    "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tCLASS\tAMOUNT\tMEMO\r\n"
    "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tCLASS\tAMOUNT\tMEMO\r\n"
    "!ENDTRNS\r\n";

TEST_F(IIFWriter, SmallJournalMatchesTheGoldenFile)
{
    AddSmallJournal();
    const QString path = Dir.filePath("out.iif");
    QString message;
    ASSERT_TRUE(TIIFParser::CreateQBJIIFFile(path, TFileHelper::ASCIIIndex, "MM/DD/YY", Refs(), false, {}, message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(ReadBytes(path), ReadBytes(DataPath("small_journal.iif")));
}

// Entry "1" spans two dates yet forms one group: its first line is TRNS, later lines are SPL, and
// ENDTRNS closes it. A debit of 100 is written as 100.00 and a credit of 100 as -100.00. Entry "2"
// has neither, yet is still written with 0.00.
TEST_F(IIFWriter, EntriesAreFormedByEntryTextAlone)
{
    Add({"1", Day(2024, 1, 31), 100, 0, "Bank", "1000", "Bank"});
    Add({"1", Day(2024, 2, 1), 0, 100, "Sales", "4000", "Income"});
    Add({"2", Day(2024, 2, 1), 0, 0, "Sales", "4000", "Income"});
    EXPECT_EQ(JoinCrLf(Write()),
              kHeader +
                  "TRNS\t01/31/24\tGENERAL JOURNAL\tBank\t1\t\t\t100.00\t\r\n"
                  "SPL\t02/01/24\tGENERAL JOURNAL\tSales\t1\t\t\t-100.00\t\r\n"
                  "ENDTRNS\r\n"
                  "TRNS\t02/01/24\tGENERAL JOURNAL\tSales\t2\t\t\t0.00\t\r\n"
                  "ENDTRNS\r\n");
}

TEST_F(IIFWriter, NoTransactionsGiveOnlyTheHeader)
{
    EXPECT_EQ(JoinCrLf(Write()), kHeader);
}

// With a '.' date separator, "MM/DD/YY" still yields "01/31/24". The amount 1234.5 comes out as
// "1234,50", with the decimal comma and no thousands separator. Six lines are three header lines,
// TRNS, SPL and ENDTRNS.
TEST_F(IIFWriter, DateFormatsAndCommaDecimalSeparator)
{
    // The system's separators must not leak into the chosen date format.
    rtl::Settings().DateSeparator = u'.';
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    Add({"1", Day(2024, 1, 31), 1234.5, 0, "Bank", "1000", "Bank"});
    Add({"1", Day(2024, 1, 31), 0, 1234.5, "Bank", "1000", "Bank"});
    const std::vector<std::pair<QString, QString>> formats = {
        {"MM/DD/YY", "01/31/24"},     {"MM/DD/YYYY", "01/31/2024"}, {"DD/MM/YYYY", "31/01/2024"},
        {"YYYY-MM-DD", "2024-01-31"}, {"MM/DD'YYYY", "01/31'2024"},
    };
    for (const auto& [format, date] : formats) {
        const QStringList lines = Write(format);
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[3], "TRNS\t" + date + "\tGENERAL JOURNAL\tBank\t1\t\t\t1234,50\t") << format.toStdString();
        EXPECT_EQ(lines[4], "SPL\t" + date + "\tGENERAL JOURNAL\tBank\t1\t\t\t-1234,50\t") << format.toStdString();
    }
}

// The list holds halfway cases (0.005, 0.015), tiny and huge values and 0.1 + 0.2. All share entry
// "1", so transaction i is on lines[3 + i], and its eighth field must equal FormatFloat of the
// negated amount under both separator settings.
TEST_F(IIFWriter, AmountsAreWrittenAsFormatFloatWritesThem)
{
    const std::vector<double> amounts = {100, -100, 0.004, -0.004, 0.005, -0.005, 0.015, -0.015, 1e15, -1e15,
                                         12.345, -12.345, 1e-9, -1e-9, 0.1 + 0.2, -(0.1 + 0.2), 7, -7, -7, 7};
    for (double a : amounts) {
        TParsedTransaction* T = Add({"1", Day(2024, 1, 31), 0, 0, "Bank", "1000", "Bank"});
        T->SetAmount(a);
    }
    for (const QChar decimal : {QChar(u'.'), QChar(u',')}) {
        rtl::Settings().DecimalSeparator = decimal;
        rtl::Settings().ThousandSeparator = decimal == u'.' ? u',' : u'.';
        const QStringList lines = Write();
        for (std::size_t i = 0; i < amounts.size(); ++i)
            EXPECT_EQ(lines[3 + i].split(u'\t').value(7), rtl::FormatFloat("0.00;-0.00", -Lines[int(i)]->Amount()))
                << amounts[i];
    }
}

// Worked rules: a bracket pair removes every bracket, while a lone "]" becomes "-". Quotes become
// spaces. A nonzero limit cuts only the last ':' level, so "Expenses:" plus 50 x keeps 41 x. A
// limit of 0 cuts nothing.
TEST(CleanIIFTextTest, Cases)
{
    const QString l50(50, u'x'), l41(41, u'x');
    struct Case {
        QString In;
        int Limit;
        QString Out;
    };
    const std::vector<Case> cases = {
        {"Utilities [Gas]", 0, "Utilities Gas"},
        {"Room ]3", 0, "Room -3"},
        {"a ] b [ c", 0, "a - b - c"},      // "]" before the first "[" does not count
        {"[x] and [y", 0, "x and y"},       // all brackets go once a pair exists
        {"say \"hi\"", 0, "say  hi "},
        {"Expenses:" + l50, 41, "Expenses:" + l41},
        {l50, 41, l41},
        {l50, 0, l50},
        {":Top:Sub", 41, "Top:Sub"},        // a leading ":" is dropped
        {"Top::Sub:", 41, "Top::Sub:"},     // other empty levels stay
        {"::Sub", 41, ":Sub"},
        {"", 41, ""},
        {"Bank", 2, "Ba"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanIIFText(c.In, c.Limit), c.Out) << c.In.toStdString() << " / " << c.Limit;
}

// The document number 123456789012345 is cut to 11 characters and the name to 41 ("Name " plus 36
// n). The class loses its quote and the memo loses its tab. The IIF target account name replaces
// "Office [Main]". A one-line entry gives five lines: header, TRNS, ENDTRNS.
TEST_F(IIFWriter, FieldsAreCleanedAndCut)
{
    TParsedTransaction* T = Add({"123456789012345", Day(2024, 1, 31), 0, 12.5, "Office [Main]", "1", "Bank",
                                 "Name " + QString(50, u'n'), "Vendor", "Cl\"ass", "a\tmemo \"quoted\""});
    T->Account()->SetTargetAccountNameIIF("Override:Sub");
    const QStringList lines = Write();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], "TRNS\t01/31/24\tGENERAL JOURNAL\tOverride:Sub\t12345678901\tName " + QString(36, u'n') +
                            "\tCl ass\t-12.50\tamemo  quoted ");
}

// With no class given, the tags "a, b" fill the class field as "a /b".
TEST_F(IIFWriter, ClassFallsBackToTags)
{
    TParsedTransaction* T = Add({"1", Day(2024, 1, 31), 1, 0, "Bank", "1000", "Bank"});
    T->SetRawTag("a, b");
    EXPECT_EQ(Write()[3].split(u'\t').value(6), "a /b");
}

// Tabs are dropped and each CR or LF becomes a space. "]" with no "[" becomes "-", so "\r\n]]>"
// ends as "  -->". Every TRNS or SPL line keeps exactly 8 tabs, that is nine fields.
TEST_F(IIFWriter, HostileTextsCannotBreakTheLineStructure)
{
    Add({"A<1\t&", Day(2024, 1, 31), 1, 0, "Acc\tName & <x>", "1", "Bank", "Smith & \"Sons\" ]", "Vendor",
         "C\r\nD", "line one\nline two\r\n]]>"});
    const QStringList lines = Write();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], "TRNS\t01/31/24\tGENERAL JOURNAL\tAccName & <x>\tA<1&\tSmith &  Sons  -\tC  D\t1.00\t"
                        "line one line two  -->");
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains(u'\r') || l.contains(u'\n'));
        if (l.startsWith("TRNS") || l.startsWith("SPL")) {
            EXPECT_EQ(l.count(u'\t'), 8);
        }
    }
}

// AddIIFLine strips tabs inside each field, joins the fields with tabs and inserts the line at the
// given index, or appends it when no index is given.
TEST_F(IIFWriter, AddIIFLineInsertsAtAnIndex)
{
    QStringList lines = {"a", "b"};
    AddIIFLine({"x\ty", "z"}, lines, 1);
    AddIIFLine({"end"}, lines);
    EXPECT_EQ(lines, (QStringList{"a", "xy\tz", "b", "end"}));
    EXPECT_EQ(RemoveTabs("\ta\t\tb\t"), "ab");
}

// The last argument picks the row kind: false writes SPL and true writes TRNS. The tab inside
// "MM\tDD/YYYY" is removed from the formatted date, giving "1205/2024".
TEST_F(IIFWriter, QBJAddTransactionWritesOneLine)
{
    TParsedTransaction* T = Add({"9", Day(2024, 12, 5), 0, 3, "Bank", "1000", "Bank"});
    QStringList lines;
    TIIFParser::QBJAddTransaction(lines, "YYYY-MM-DD", *T, false);
    // A tab in the date format cannot shift the fields either.
    TIIFParser::QBJAddTransaction(lines, "MM\tDD/YYYY", *T, true);
    EXPECT_EQ(lines, (QStringList{"SPL\t2024-12-05\tGENERAL JOURNAL\tBank\t9\t\t\t-3.00\t",
                                  "TRNS\t1205/2024\tGENERAL JOURNAL\tBank\t9\t\t\t-3.00\t"}));
}

// Building QBJ output from the same lines between two writes must not change what the IIF writer
// produces.
TEST_F(IIFWriter, WritingLeavesTheJournalAsItWas)
{
    AddSmallJournal();
    const QStringList first = Write();
    QStringList qbj;
    CreateQBJ(Refs(), qbj, "", "");
    EXPECT_EQ(Write(), first);
}

// Each even i is a Bank debit and the following odd i is the matching Sales credit, with entry
// number i / 2 + 1. That gives 25000 two-line entries, each closed by ENDTRNS: 3 + 50000 + 25000
// lines. The date moves one day per 1000 lines.
TEST_F(IIFWriter, LargeJournalFileHoldsExactlyTheLinesOfTheText)
{
    // More lines than the writer keeps in memory at once.
    for (int i = 0; i < 50000; ++i) {
        const QString e = QString::number(i / 2 + 1);
        if (i % 2 == 0)
            Add({e, Day(2024, 1, 1) + i / 1000, double(1 + i % 97), 0, "Bank", "1000", "Bank", "Name " + e, "Vendor"});
        else
            Add({e, Day(2024, 1, 1) + i / 1000, 0, double(1 + (i - 1) % 97), "Sales", "4000", "Income"});
    }
    QStringList lines;
    TIIFParser::CreateQBJIIF(lines, "MM/DD/YYYY", Refs());
    ASSERT_EQ(lines.size(), 3 + 50000 + 25000);
    const QString path = Dir.filePath("big.iif");
    QString message;
    ASSERT_TRUE(TIIFParser::CreateQBJIIFFile(path, TFileHelper::ASCIIIndex, "MM/DD/YYYY", Refs(), false, {}, message));
    // The file must hold the same lines, CRLF-terminated, as Latin-1 bytes.
    EXPECT_EQ(ReadBytes(path), JoinCrLf(lines).toLatin1());
}

// ---------------------------------------------------------- per file

TEST_F(IIFWriter, PerFileModeWritesOneFilePerSource)
{
    // The last field selects the source by index: 0 is a.csv and 1 is b. Each source gets its own
    // file named after it with the extension .IIF, and the path passed in is not written.
    Add({"1", Day(2024, 1, 31), 5, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 0});
    Add({"1", Day(2024, 1, 31), 0, 5, "Sales", "4000", "Income", "", "", "", "", 3, 0});
    Add({"1", Day(2024, 2, 1), 7, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 1});
    Add({"1", Day(2024, 2, 1), 0, 7, "Sales", "4000", "Income", "", "", "", "", 3, 1});
    const QStringList sources = {Dir.filePath("a.csv"), Dir.filePath("b")};
    QString message;
    ASSERT_TRUE(TIIFParser::CreateQBJIIFFile(Dir.filePath("ignored.iif"), 0, "MM/DD/YY", Refs(), true, sources, message));
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.filePath("ignored.iif")));
    const QString a = QString::fromLatin1(ReadBytes(Dir.filePath("a.IIF")));
    const QString b = QString::fromLatin1(ReadBytes(Dir.filePath("b.IIF")));
    EXPECT_EQ(a, kHeader + "TRNS\t01/31/24\tGENERAL JOURNAL\tBank\t1\t\t\t5.00\t\r\n"
                           "SPL\t01/31/24\tGENERAL JOURNAL\tSales\t1\t\t\t-5.00\t\r\nENDTRNS\r\n");
    EXPECT_EQ(b, kHeader + "TRNS\t02/01/24\tGENERAL JOURNAL\tBank\t1\t\t\t7.00\t\r\n"
                           "SPL\t02/01/24\tGENERAL JOURNAL\tSales\t1\t\t\t-7.00\t\r\nENDTRNS\r\n");
}

// a.csv and a.txt both map to a.IIF. The call returns false, and the first message names a.IIF and
// a.txt. The row with source index 5 has no source in the list of two.
TEST_F(IIFWriter, PerFileModeNeverOverwritesOneSourceWithAnother)
{
    Add({"1", Day(2024, 1, 31), 5, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 0});
    Add({"2", Day(2024, 1, 31), 7, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 1});
    Add({"3", Day(2024, 1, 31), 9, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 5});
    const QStringList sources = {Dir.filePath("a.csv"), Dir.filePath("a.txt")};
    QString message;
    EXPECT_FALSE(TIIFParser::CreateQBJIIFFile("", 0, "MM/DD/YY", Refs(), true, sources, message));
    const QStringList messages = message.split(u'\n');
    ASSERT_EQ(messages.size(), 2) << message.toStdString();
    EXPECT_TRUE(messages[0].contains(Dir.filePath("a.IIF")) && messages[0].contains("a.txt")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("not written")) << messages[1].toStdString();
    // The first source's file is whole.
    EXPECT_TRUE(ReadBytes(Dir.filePath("a.IIF")).contains("\t5.00\t"));
    EXPECT_FALSE(ReadBytes(Dir.filePath("a.IIF")).contains("\t7.00\t"));
}

// Sources in missing directories fail to write, giving two message lines, while b.IIF between them
// is still written.
TEST_F(IIFWriter, FailedWritesMakeTheResultFalseAndKeepEveryMessage)
{
    Add({"1", Day(2024, 1, 31), 5, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 0});
    Add({"2", Day(2024, 1, 31), 7, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 1});
    Add({"3", Day(2024, 1, 31), 9, 0, "Bank", "1000", "Bank", "", "", "", "", 2, 2});
    const QStringList sources = {Dir.filePath("missing1/a.csv"), Dir.filePath("b.csv"),
                                 Dir.filePath("missing2/c.csv")};
    QString message;
    EXPECT_FALSE(TIIFParser::CreateQBJIIFFile("", 0, "MM/DD/YY", Refs(), true, sources, message));
    EXPECT_EQ(message.split(u'\n').size(), 2) << message.toStdString();
    EXPECT_TRUE(QFile::exists(Dir.filePath("b.IIF")));

    // One file: the writer's answer and message are passed on.
    message.clear();
    // Single-file mode into a missing directory must also return false and leave a message.
    EXPECT_FALSE(TIIFParser::CreateQBJIIFFile(Dir.filePath("missing/x.iif"), 0, "MM/DD/YY", Refs(), false, {}, message));
    EXPECT_FALSE(message.isEmpty());
}

}  // namespace
