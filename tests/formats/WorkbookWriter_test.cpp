// Workbook writer: .xls and .xlsx files read back by our own reader and by
// independent readers (python3-xlrd, python3-openpyxl), the record and
// sector splits of large files, and failures that leave an old file as it
// was.
#include "formats/workbook/Workbook.h"
#include "formats/workbook/WorkbookWriter.h"
#include "model/rtl.h"

#include <freexl.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace workbook;

namespace {

using Row = std::vector<TSheetCell>;

// A row source over rows held by the test.
TSheetRowSource Source(const std::vector<Row>& rows)
{
    // The position sits behind a shared pointer because a lambda that is not mutable cannot change
    // a counter captured by value; every copy of the returned source also shares it, so each row
    // is handed out only once.
    auto next = std::make_shared<size_t>(0);
    // The rows are captured by reference, so they must outlive every call of the source. A
    // temporary, as in Source(SmallSheet()), lasts only while the full expression that calls the
    // writer runs.
    return [&rows, next](Row& row) {
        // Returning false ends the sheet. Each true return first copies the next row over the
        // caller's row.
        if (*next >= rows.size())
            return false;
        row = rows[(*next)++];
        return true;
    };
}

// The second argument of TSheetCell::Number and Date picks one of these codes by position.
// Number(-12.5, 1) uses "0.00" and reads back as -12.50, and Date(45306, 2) uses "mm/dd/yyyy" and
// reads back as 01/15/2024.
const TSheetFormats kFormats{QStringLiteral("General"), QStringLiteral("0.00"), QStringLiteral("mm/dd/yyyy")};

// 45306 is 15 January 2024.
std::vector<Row> SmallSheet()
{
    // The payee holds a quote, a comma and a line break, so a separated export must quote it and
    // double its quotes. The fifteen-digit Ref must stay text with its leading zeros. The empty
    // TSheetCell and the empty text both read back as empty fields.
    return {
        {TSheetCell::Text("Date"), TSheetCell::Text("Payee"), TSheetCell::Text("Amount"), TSheetCell::Text("Ref")},
        {TSheetCell::Date(45306, 2), TSheetCell::Text(QString::fromUtf8("Caf\u00e9 \"Z\u00fcrich\", line\nbreak")),
         TSheetCell::Number(-12.5, 1), TSheetCell::Text("000123456789012")},
        {TSheetCell::Date(45307, 2), TSheetCell(), TSheetCell::Number(1234.567, 1), TSheetCell::Text(QString())},
    };
}

// Runs the helper script with python3 on the file and returns its non-empty output lines. A run
// longer than two minutes or a nonzero exit fails the test, but what was printed is still
// returned.
QStringList Dump(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALVO_TEST_DATA "/workbook/dump_workbook.py"), path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Our own reader's text with ';' between fields; a failed read fails the test and returns whatever
// text was set.
QString Export(const QString& path)
{
    QString text, error;
    EXPECT_TRUE(WorkbookExportText(path, u';', text, error)) << error.toStdString();
    return text;
}

// GetParam is the file extension, so every test here runs once for the .xls writer and once for
// the .xlsx writer. Settings are reset on both sides so that separators or date formats changed by
// another test cannot change the expected text.
class WorkbookWriterTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { rtl::ResetSettingsForTests(); }
    void TearDown() override { rtl::ResetSettingsForTests(); }
    QTemporaryDir dir;
    // Joins the stem and the extension inside the temporary folder, e.g. "book" and ".xls" give
    // <dir>/book.xls. The extension chooses the kind the writer writes.
    QString Path(const char* stem) const { return dir.filePath(QString::fromLatin1(stem) + QString::fromLatin1(GetParam())); }
};

TEST_P(WorkbookWriterTest, CellsReadBackTyped)
{
    const std::vector<Row> rows = SmallSheet();
    const QString path = Path("book");
    QString error;
    ASSERT_TRUE(WriteWorkbookFile(path, QStringLiteral("Transactions"), kFormats, Source(rows), error))
        << error.toStdString();

    // Our reader shows the cells as a spreadsheet does.
    EXPECT_EQ(Export(path), QString::fromUtf8("Date;Payee;Amount;Ref\r\n"
                                              "01/15/2024;\"Caf\u00e9 \"\"Z\u00fcrich\"\", line\nbreak\";-12.50;000123456789012\r\n"
                                              "01/16/2024;;1234.57;\r\n"));
    // An independent reader sees numbers, dates and texts.
    const QStringList dumped = Dump(path);
    // One line per row written.
    ASSERT_EQ(dumped.size(), 3);
    EXPECT_EQ(dumped.at(0), QStringLiteral("[\"Date\", \"Payee\", \"Amount\", \"Ref\"]"));
    EXPECT_EQ(dumped.at(1), QString::fromUtf8("[\"date:2024-01-15\", \"Caf\u00e9 \\\"Z\u00fcrich\\\", line\\nbreak\", -12.5, "
                                              "\"000123456789012\"]"));
    // Row three is checked only for its date and for 1234.567. This shows the cell holds the full
    // number, while our export shows 1234.57 through "0.00".
    EXPECT_TRUE(dumped.at(2).startsWith(QStringLiteral("[\"date:2024-01-16\", "))) << dumped.at(2).toStdString();
    EXPECT_TRUE(dumped.at(2).contains(QStringLiteral("1234.567"))) << dumped.at(2).toStdString();
}

TEST_P(WorkbookWriterTest, AFailedWriteKeepsTheOldFile)
{
    const QString path = Path("old");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
    }
    // A text longer than a cell can hold fails the whole write.
    std::vector<Row> rows{{TSheetCell::Text("a"), TSheetCell::Text(QString(40000, u'x'))}};
    QString error;
    EXPECT_FALSE(WriteWorkbookFile(path, QString(), kFormats, Source(rows), error));
    EXPECT_TRUE(error.contains(QStringLiteral("B1"))) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old bytes"));

    // A folder that does not exist.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/book") + QString::fromLatin1(GetParam()));
    EXPECT_FALSE(WriteWorkbookFile(missing, QString(), kFormats, Source(SmallSheet()), error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkbookWriterTest, ::testing::Values(".xls", ".xlsx"));

// Shared strings that overflow one record continue in CONTINUE records,
// also in the middle of a string; both readers put them together again.
TEST(XlsWriter, LongSharedStringsSpanRecords)
{
    std::vector<Row> rows;
    QStringList expected;
    // Text i has 300 + 97 * i copies of one letter cycling a..z. At i = 39 that is 4083 letters of
    // 'a' + 13, plus "row 39 " and the euro sign: 4091 characters. All forty together far exceed
    // one record.
    for (int i = 0; i < 40; ++i) {
        const QString s = QStringLiteral("row %1 ").arg(i) + QString(300 + 97 * i, QChar(u'a' + i % 26)) +
                          QString::fromUtf8("\u20ac");
        rows.push_back({TSheetCell::Text(s), TSheetCell::Number(i, 0)});
        expected << s + QStringLiteral(";") + QString::number(i);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    QString error;
    ASSERT_TRUE(WriteWorkbookFile(path, QString(), kFormats, Source(rows), error)) << error.toStdString();
    // Every line, the last one too, ends with CR LF.
    EXPECT_EQ(Export(path), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QStringList dumped = Dump(path);
    ASSERT_EQ(dumped.size(), 40);
    EXPECT_TRUE(dumped.at(39).contains(QString(300 + 97 * 39, QChar(u'a' + 39 % 26)) + QString::fromUtf8("\u20ac")));
}

// A workbook whose allocation table needs more sectors than the header
// lists (more than about 7 MB) chains DIFAT sectors; it still reads whole.
TEST(XlsWriter, LargeWorkbookReadsWhole)
{
    // Eight numbers per row, cell c of row r holding r * 10 + c. The last row, 65535, gives 655350
    // to 655357, which fixes kXlsMaxRows at 65536.
    const int n = kXlsMaxRows;
    int next = 0;
    auto source = [&](Row& row) {
        if (next >= n)
            return false;
        for (int c = 0; c < 8; ++c)
            row.push_back(TSheetCell::Number(next * 10 + c, 0));
        ++next;
        return true;
    };
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(QString(), kFormats, source, bytes, error)) << error.toStdString();
    // The compound file header lists 109 allocation sectors, and each 512-byte sector indexes 128
    // sectors of 512 bytes. Those 109 cover 109 * 128 * 512 = 7,143,424 bytes, so a larger file
    // needs DIFAT sectors.
    ASSERT_GT(bytes.size(), 109 * 128 * 512);
    QString text;
    ASSERT_TRUE(WorkbookExportBytes(bytes, u',', text, error)) << error.toStdString();
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), n);
    EXPECT_EQ(lines.last(), QStringLiteral("655350,655351,655352,655353,655354,655355,655356,655357"));

    // One row more than the kind holds is refused, not cut.
    next = 0;
    // The post-decrement lets 65537 rows through before returning false: one more than the limit.
    int rowsLeft = n + 1;
    auto tooMany = [&](Row& row) {
        if (rowsLeft-- == 0)
            return false;
        row.push_back(TSheetCell::Number(1, 0));
        return true;
    };
    EXPECT_FALSE(WriteXlsBytes(QString(), kFormats, tooMany, bytes, error));
    // The refusal names the limit of 65536 rows.
    EXPECT_TRUE(error.contains(QStringLiteral("65536"))) << error.toStdString();
}

// libfreexl, a third reader, sees the same cells in our .xls.
TEST(XlsWriter, FreeXLReadsTheCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    const std::vector<Row> rows = SmallSheet();
    QString error;
    ASSERT_TRUE(WriteWorkbookFile(path, QString(), kFormats, Source(rows), error)) << error.toStdString();
    const void* handle = nullptr;
    // The path goes in the local 8-bit encoding. The handle must be given back with freexl_close.
    ASSERT_EQ(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int nrows = 0;
    unsigned short ncols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &nrows, &ncols), FREEXL_OK);
    EXPECT_EQ(nrows, 3u);
    EXPECT_EQ(ncols, 4);
    FreeXL_CellValue v;
    // Rows and columns are 0-based here: (0, 1) is the Payee header and (1, 0) the first date.
    ASSERT_EQ(freexl_get_cell_value(handle, 0, 1, &v), FREEXL_OK);
    ASSERT_EQ(v.type, FREEXL_CELL_SST_TEXT);
    EXPECT_STREQ(v.value.text_value, "Payee");
    ASSERT_EQ(freexl_get_cell_value(handle, 1, 0, &v), FREEXL_OK);
    ASSERT_EQ(v.type, FREEXL_CELL_DATE);
    // FreeXL reports a date cell as ISO text, not as a number.
    EXPECT_STREQ(v.value.text_value, "2024-01-15");
    ASSERT_EQ(freexl_get_cell_value(handle, 1, 2, &v), FREEXL_OK);
    ASSERT_EQ(v.type, FREEXL_CELL_DOUBLE);
    EXPECT_DOUBLE_EQ(v.value.double_value, -12.5);
    ASSERT_EQ(freexl_get_cell_value(handle, 1, 1, &v), FREEXL_OK);
    // The same text as UTF-8 bytes: C3 A9 and C3 BC are é and ü.
    EXPECT_STREQ(v.value.text_value, "Caf\xc3\xa9 \"Z\xc3\xbcrich\", line\nbreak");
    freexl_close(handle);
}

TEST(WorkbookWriter, UnknownExtensionIsRefused)
{
    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("book.ods"));
    // .ods is neither kind the writer knows, so it fails before any file is created, and the error
    // names the path.
    EXPECT_FALSE(WriteWorkbookFile(path, QString(), kFormats, Source(SmallSheet()), error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(error.contains(path));
}

TEST(WorkbookWriter, CellNames)
{
    // Row first, then column, both 0-based. Column 26 rolls over to AA, and 255 is IV, the last of
    // the 256 columns an .xls sheet holds.
    EXPECT_EQ(SheetCellName(0, 0), QStringLiteral("A1"));
    EXPECT_EQ(SheetCellName(9, 25), QStringLiteral("Z10"));
    EXPECT_EQ(SheetCellName(0, 26), QStringLiteral("AA1"));
    EXPECT_EQ(SheetCellName(0, 255), QStringLiteral("IV1"));
}

}  // namespace
