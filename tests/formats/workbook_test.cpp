// Workbook reader: exported text of real workbooks (fixtures written by
// tests/data/workbook/make_fixtures.py), number formats, and hostile files.
#include "formats/workbook/NumberFormat.h"
#include "formats/workbook/Workbook.h"
#include "formats/workbook/WorkbookWriter.h"
#include "model/rtl.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <random>

using workbook::NumberFormat;

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(TALVO_TEST_DATA "/workbook/") + QString::fromLatin1(name);
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Rows joined with CR LF, each row ending with one.
QString Lines(std::initializer_list<const char*> rows)
{
    QString s;
    for (const char* r : rows)
        s += QString::fromUtf8(r) + QStringLiteral("\r\n");
    return s;
}

class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        ResetWorkbookLimitsForTests();
    }
    void TearDown() override
    {
        rtl::ResetSettingsForTests();
        ResetWorkbookLimitsForTests();
        rtl::SetSystemAnsiCodePageForTests(0);
    }
};

QString ExportOk(const QString& path, QChar sep = u',')
{
    QString text, error;
    EXPECT_TRUE(WorkbookExportText(path, sep, text, error)) << path.toStdString() << ": " << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    return text;
}

QString ExportError(const QByteArray& bytes)
{
    QString text, error;
    EXPECT_FALSE(WorkbookExportBytes(bytes, u',', text, error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    return error;
}

// A package built in memory from its parts.
QByteArray MakeZip(const std::vector<std::pair<std::string, std::string>>& parts)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    EXPECT_NE(z, nullptr);
    zip_source_keep(src);
    for (const auto& [name, content] : parts) {
        char* copy = content.empty() ? nullptr : static_cast<char*>(malloc(content.size()));
        if (copy)
            memcpy(copy, content.data(), content.size());
        zip_source_t* s = zip_source_buffer(z, copy, content.size(), 1);
        EXPECT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    QByteArray out;
    zip_stat_t st;
    zip_source_stat(src, &st);
    zip_source_open(src);
    out.resize(qsizetype(st.size));
    zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&ze);
    return out;
}

const char* kWorkbookXml =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">%PR%"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// A one-sheet .xlsx from the sheet's <sheetData> content and optional
// shared strings and styles.
// A styles part whose cell style i (from 1) has the number format codes[i - 1]
// (style 0 is "General").
std::string Styles(std::initializer_list<const char*> codes)
{
    std::string formats, xfs = "<xf numFmtId=\"0\"/>";
    int id = 164;
    for (const char* code : codes) {
        formats += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
        xfs += "<xf numFmtId=\"" + std::to_string(id++) + "\"/>";
    }
    return "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>" + formats +
           "</numFmts><cellXfs>" + xfs + "</cellXfs></styleSheet>";
}

QByteArray MakeXlsx(const std::string& sheetData, const std::string& sharedStrings = std::string(),
                    const std::string& styles = std::string(), const std::string& workbookPr = std::string())
{
    std::string wb = kWorkbookXml;
    wb.replace(wb.find("%PR%"), 4, workbookPr);
    std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"/xl/styles.xml\"/></Relationships>";
    std::vector<std::pair<std::string, std::string>> parts = {
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", wb},
        {"xl/_rels/workbook.xml.rels", rels},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.empty())
        parts.push_back({"xl/sharedStrings.xml", sharedStrings});
    if (!styles.empty())
        parts.push_back({"xl/styles.xml", styles});
    return MakeZip(parts);
}

// The first line where a text differs from the one expected, for the
// message of a failure on a long text.
std::string FirstLineDiffering(const QString& text, const QString& expected)
{
    const QStringList got = text.split(u'\n'), want = expected.split(u'\n');
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
        if (got.value(i) != want.value(i))
            return "line " + std::to_string(i + 1) + ": " + got.value(i).toStdString() + " instead of " +
                   want.value(i).toStdString();
    return "no line differs";
}

QString ExportBytesOk(const QByteArray& bytes, QChar sep = u',')
{
    QString text, error;
    EXPECT_TRUE(WorkbookExportBytes(bytes, sep, text, error)) << error.toStdString();
    return text;
}

const char* kJournalText[] = {
    "Entry,Date,Account,Debit,Credit,Memo",
    "1,1/15/2024,Cash,\"1,234.50\",,\"Line one\nline two\"",
    "1,1/15/2024,\"Sales, retail\",,\"1,234.50\",\"He said \"\"hi\"\"\"",
    ",,,,,",
    "2,29/02/2024,Bank,0.3,TRUE,Rich text",
    "\"1,234.80\",1x,#DIV/0!,TRUE,,",
};

}  // namespace

// ------------------------------------------------------------- fixtures

TEST_F(WorkbookTest, SharedAndInlineStringWorkbooksExportTheSameText)
{
    QString expected;
    for (const char* r : kJournalText)
        expected += QString::fromUtf8(r) + QStringLiteral("\r\n");
    EXPECT_EQ(ExportOk(Fixture("journal_shared.xlsx")), expected);
    EXPECT_EQ(ExportOk(Fixture("journal_inline.xlsx")), expected);
}

TEST_F(WorkbookTest, SeparatorIsTheCallersAndDecidesQuoting)
{
    QString text = ExportOk(Fixture("journal_shared.xlsx"), u';');
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[2], QStringLiteral("1;1/15/2024;Sales, retail;;1,234.50;\"He said \"\"hi\"\"\""));
    EXPECT_EQ(lines[3], QStringLiteral(";;;;;"));
}

TEST_F(WorkbookTest, MacroWorkbookOpenpyxlWorkbookAndSecondActiveSheet)
{
    EXPECT_EQ(ExportOk(Fixture("journal.xlsm")), Lines({"Entry,Account,Amount", "7,Rent,-950.00"}));
    EXPECT_EQ(ExportOk(Fixture("journal_openpyxl.xlsx")),
              Lines({"Entry,Date,Amount", "1,2024-12-31,99.50", "2,,12.5%"}));
    EXPECT_EQ(ExportOk(Fixture("second_active.xlsx")), Lines({"Entry,Amount", "1,10.25"}));
}

TEST_F(WorkbookTest, DatesInSeveralFormatsAndGeneralDatesStayNumbers)
{
    EXPECT_EQ(ExportOk(Fixture("dates.xlsx")),
              Lines({"m/d/yyyy,3/5/2024", "dd/mm/yyyy,05/03/2024", "yyyy-mm-dd,2024-03-05", "d-mmm-yy,5-Mar-24",
                     "\"mmmm d, yyyy\",\"March 5, 2024\"", "dddd,Tuesday", "h:mm AM/PM,2:07 PM",
                     "hh:mm:ss,14:07:09", "dd.mm.yyyy hh:mm,05.03.2024 14:07", "mmm-yy,Mar-24", "[h]:mm,36:00",
                     "General,45356.5883"}));
    EXPECT_EQ(ExportOk(Fixture("date1904.xlsx")), Lines({"2024-03-05,43894"}));
}

TEST_F(WorkbookTest, BiffWorkbookTakesItsActiveSheet)
{
    EXPECT_EQ(ExportOk(Fixture("journal.xls")),
              Lines({"Entry,Date,Account,Debit,Credit,Memo",
                     "1,1/15/2024,Cash,\"1,234.50\",,\"Line one\nline two\"",
                     "1,2024-01-15,\"Sales, retail\",,\"1,234.50\",\"He said \"\"hi\"\"\"", ",,,,,",
                     "2.5,,Caf\xC3\xA9,TRUE,100000,"}));
}

TEST_F(WorkbookTest, BiffSharedStringsRunOnIntoContinueRecords)
{
    QString expected;
    for (int i = 0; i < 500; ++i)
        expected += QStringLiteral("%1,Memo %1 \u00fc\u20ac\r\n").arg(i);
    expected += QStringLiteral(",") + QString(10000, u'x') + QStringLiteral("\r\n");
    EXPECT_EQ(ExportOk(Fixture("long_strings.xls")), expected);
}

TEST_F(WorkbookTest, KindIsToldByContentNotByExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString zipAsXls = dir.filePath(QStringLiteral("journal.xls"));
    QString biffAsXlsx = dir.filePath(QStringLiteral("journal.xlsx"));
    ASSERT_TRUE(QFile::copy(Fixture("journal_shared.xlsx"), zipAsXls));
    ASSERT_TRUE(QFile::copy(Fixture("journal.xls"), biffAsXlsx));
    EXPECT_EQ(ExportOk(zipAsXls), ExportOk(Fixture("journal_shared.xlsx")));
    EXPECT_EQ(ExportOk(biffAsXlsx), ExportOk(Fixture("journal.xls")));
}

TEST_F(WorkbookTest, ExportFileIsTabSeparatedInTheAnsiCodePage)
{
    rtl::SetSystemAnsiCodePageForTests(1252);
    QTemporaryDir dir;
    QString out = dir.filePath(QStringLiteral("journal.IIF"));
    QString error;
    ASSERT_TRUE(WorkbookExportFile(Fixture("journal.xls"), out, error)) << error.toStdString();
    QByteArray bytes = ReadBytes(out);
    EXPECT_TRUE(bytes.startsWith("Entry\tDate\tAccount\tDebit\tCredit\tMemo\r\n1\t1/15/2024\tCash\t1,234.50\t\t"
                                 "\"Line one\nline two\"\r\n"));
    EXPECT_TRUE(bytes.endsWith("2.5\t\tCaf\xE9\tTRUE\t100000\t\r\n"));

    // A failed export leaves an existing file as it was.
    QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(ReadBytes(Fixture("journal_shared.xlsx")).left(2000));
    b.close();
    EXPECT_FALSE(WorkbookExportFile(broken, out, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(out), bytes);
}

// ---------------------------------------------------------- cell details

TEST_F(WorkbookTest, CellKindsAndLayoutOfASheet)
{
    std::string ss =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><r><t>Ri</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ch </t></r><r><t>run</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
        "<si><t>cr_x000D_lf</t></si><si><t>tab\tand &amp; &lt;x&gt;</t></si></sst>";
    std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/></cellXfs></styleSheet>";
    std::string sheet =
        // row 2 first narrow, later rows wider: earlier lines are widened
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
        // cells without references follow each other; columns out of order
        "<row><c t=\"s\"><v>1</v></c><c t=\"b\"><v>0</v></c><c r=\"E3\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"D3\" t=\"str\"><f>X()</f><v>formula text</v></c></row>"
        // a formatted empty row and an empty value are not used
        "<row r=\"4\" s=\"1\" customFormat=\"1\"><c r=\"A4\" s=\"1\"/><c r=\"B4\"><v></v></c></row>"
        "<row r=\"6\"><c r=\"B6\" s=\"1\"><v>45356</v></c><c r=\"C6\" s=\"1\" t=\"d\"><v>2024-03-05T00:00:00</v></c>"
        "<c r=\"D6\" s=\"2\"><v>-1234.567</v></c><c r=\"F6\" t=\"inlineStr\"><is><t>in\"line</t></is></c>"
        "<c r=\"G6\" t=\"s\"><v>2</v></c></row>";
    EXPECT_EQ(ExportBytesOk(MakeXlsx(sheet, ss, styles)),
              Lines({",,,,,,", "Rich run,,,,,,", "\"cr\rlf\",FALSE,,formula text,#N/A,,", ",,,,,,", ",,,,,,",
                     ",2024-03-05,2024-03-05,\"-1,234.57\",,\"in\"\"line\",tab\tand & <x>"}));
}

TEST_F(WorkbookTest, Date1904AndActiveTabOfTheWorkbookView)
{
    std::string styles =
        "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"d mmm yyyy\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    EXPECT_EQ(ExportBytesOk(MakeXlsx("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\"><v>0</v></c></row>",
                                     std::string(), styles, "<workbookPr date1904=\"1\"/>")),
              Lines({"1 Jan 1904,0"}));
    // An active tab beyond the sheets falls back to the first sheet.
    EXPECT_EQ(ExportBytesOk(MakeXlsx("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>", std::string(), std::string(),
                                     "<bookViews><workbookView activeTab=\"7\"/></bookViews>")),
              Lines({"5"}));
}

TEST_F(WorkbookTest, LargeSheetStreamsThroughInOrder)
{
    // Many more cells than one hand-over between the reading threads holds.
    std::string sheet;
    QString expected;
    for (int r = 1; r <= 30000; ++r) {
        std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"C" + n +
                 "\" t=\"inlineStr\"><is><t>m" + n + "</t></is></c></row>";
        expected += QStringLiteral("%1,,m%1\r\n").arg(r);
    }
    EXPECT_EQ(ExportBytesOk(MakeXlsx(sheet)), expected);
}

TEST_F(WorkbookTest, SheetsInAnyXmlFormExportTheSameText)
{
    // Rows enough for several hand-overs between the reading threads, then
    // XML that only expat reads: the export starts again and writes every
    // line once.
    std::string rows;
    QString expected;
    for (int r = 1; r <= 10000; ++r) {
        std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><t>a&amp;b &#x20AC;" + n + "</t></is></c></row>";
        expected += QStringLiteral("%1,a&b \u20AC%1\r\n").arg(r);
    }
    const std::string tails[] = {"", "<!-- a comment at the end -->"};
    for (const std::string& tail : tails)
        EXPECT_EQ(ExportBytesOk(MakeXlsx(rows + tail)), expected) << tail;

    const QString line = Lines({"<a>&,\"x\ny\",2"});
    const std::string forms[] = {
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<a>&]]></t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>x\r\ny</t></is></c><c r=\"C1\"><v>2</v></c></row>",
        "<row r='1'><c r='A1' t='inlineStr'><is><t>&lt;a&gt;&amp;</t></is></c >"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>x&#10;y</t></is></c><c r = \"C1\"><v>2</v></c></row >",
    };
    for (const std::string& form : forms)
        EXPECT_EQ(ExportBytesOk(MakeXlsx(form)), line) << form;

    // A damaged sheet gets expat's message whichever reader met the fault.
    const std::string damaged[] = {"<row r=\"1\"><c r=\"A1\"><v>1</v></row>",
                                   "<row r=\"1\"><c r=\"A1\"><v>\xFF</v></c></row>"};
    for (const std::string& d : damaged) {
        QString e = ExportError(MakeXlsx(rows + d));
        EXPECT_TRUE(e.contains(QLatin1String("damaged")) && e.contains(QLatin1String("XML error"))) << e.toStdString();
    }
}

// What an export tells beyond its text: cells that show other than they
// hold, formulas without a result or with results to be calculated again,
// error values, hidden rows and columns, and the sheet row of each line
// after a cell's line break. The text itself is the same as without notes.
TEST_F(WorkbookTest, NotesTellCellsThatShowOtherThanTheyHold)
{
    using K = TWorkbookCellNote::TKind;
    const std::string styles = Styles({"#,##0", "dd/mm/yyyy", "#,##0.00"});
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Amount</t>"
        "</is></c></row>"
        "<row r=\"2\" hidden=\"1\"><c r=\"A2\" s=\"2\"><v>45296</v></c><c r=\"B2\" s=\"1\"><v>1234.5</v></c>"
        "<c r=\"C2\"><f>B2*2</f></c><c r=\"D2\" t=\"e\"><v>#DIV/0!</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"2\"><v>45306</v></c><c r=\"B3\" s=\"3\"><v>1234.5</v></c>"
        "<c r=\"C3\"><f>SUM(B2:B3)</f><v>2469</v></c><c r=\"D3\" t=\"inlineStr\"><is><t>x\ny</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\"><v>1</v></c></row>"
        "</sheetData><cols><col min=\"2\" max=\"2\" hidden=\"1\"/><col min=\"7\" max=\"9\" hidden=\"1\"/></cols>"
        "<sheetData>";
    const QString expected = Lines({"Date,Amount,,", "05/01/2024,\"1,235\",,#DIV/0!", "15/01/2024,\"1,234.50\",2469,\"x\ny\"",
                                    "1,,,"});
    for (const bool stale : {false, true}) {
        const QByteArray xlsx =
            MakeXlsx(rows, std::string(), styles, stale ? "<calcPr fullCalcOnLoad=\"1\"/>" : "");
        QString text, error;
        TWorkbookNotes notes;
        ASSERT_TRUE(WorkbookExportBytes(xlsx, u',', text, error, &notes)) << error.toStdString();
        EXPECT_EQ(text, expected);
        EXPECT_EQ(ExportBytesOk(xlsx), expected);
        EXPECT_EQ(notes.Sheet, QStringLiteral("S"));
        ASSERT_EQ(notes.Cells.size(), stale ? 4u : 3u);
        const auto& c = notes.Cells;
        EXPECT_TRUE(c[0].Row == 2 && c[0].Column == 2 && c[0].Kind == K::Amount && c[0].Held == 1234.5 &&
                    notes.Shown(c[0]) == QStringLiteral("1,235"));
        EXPECT_TRUE(c[1].Row == 2 && c[1].Column == 3 && c[1].Kind == K::FormulaNoResult &&
                    notes.Formula(c[1]) == QStringLiteral("=B2*2"));
        EXPECT_TRUE(c[2].Row == 2 && c[2].Column == 4 && c[2].Kind == K::Error &&
                    notes.Shown(c[2]) == QStringLiteral("#DIV/0!"));
        if (stale) {
            EXPECT_TRUE(c[3].Row == 3 && c[3].Column == 3 && c[3].Kind == K::FormulaStale &&
                        notes.Formula(c[3]) == QStringLiteral("=SUM(B2:B3)") && notes.Shown(c[3]) == QStringLiteral("2469"));
        }
        // The dates, shown day first with the year whole, are one run of
        // their column: no note each.
        ASSERT_EQ(notes.DateRuns.size(), 1u);
        const TWorkbookDateRun& run = notes.DateRuns[0];
        EXPECT_TRUE(run.Column == 1 && run.First == 2 && run.Last == 3 &&
                    run.Order == TWorkbookDateRun::TOrder::DayMonthYear);
        EXPECT_EQ(notes.HiddenRows, std::vector<uint32_t>{2});
        EXPECT_EQ(notes.HiddenColumns, std::vector<uint32_t>{2});  // G to I hold nothing
        // Line 3 (0-based) is the second half of row 3; row 4 is line 4.
        EXPECT_EQ(notes.Lines.Of(2), 3);
        EXPECT_EQ(notes.Lines.Of(4), 4);
    }

    // The BIFF reader tells the same of its number cells.
    using workbook::TSheetCell;
    QByteArray xls;
    QString error;
    int row = 0;
    const std::vector<std::vector<TSheetCell>> sheet = {
        {TSheetCell::Text("Date"), TSheetCell::Text("Amount"), TSheetCell::Text("Rate"), TSheetCell::Text("Total"),
         TSheetCell::Number(0, 0), TSheetCell::Number(0, 0)},
        {TSheetCell::Date(45296, 2), TSheetCell::Number(1234.5, 1), TSheetCell::Number(0.125, 4),
         TSheetCell::Number(-1234.5, 5)},
        {TSheetCell::Date(45306, 2), TSheetCell::Number(1234.5, 3), TSheetCell::Number(0.25, 3),
         TSheetCell::Number(-12, 5)},
        {TSheetCell::Number(0, 0), TSheetCell::Number(0, 0)},
    };
    ASSERT_TRUE(workbook::WriteXlsBytes(
        QStringLiteral("Book"), {"General", "#,##0", "dd/mm/yyyy", "#,##0.00", "0.00%", "#,##0.00;[Red]#,##0.00"},
        [&](std::vector<TSheetCell>& cells) {
            if (row >= int(sheet.size()))
                return false;
            cells = sheet[size_t(row++)];
            return true;
        },
        xls, error))
        << error.toStdString();
    // Our writer writes no errors, formulas or hidden rows and columns: the
    // NUMBER records of the zeros above (14 bytes each) become a ROW record
    // hiding row 3, a COLINFO record hiding column B, an error cell and a
    // formula whose text result has no STRING record.
    auto patch = [&xls](uint8_t row, uint8_t col, uint16_t type, std::vector<uint8_t> data) {
        const char number[] = {0x03, 0x02, 0x0E, 0x00, char(row), 0, char(col), 0};
        const qsizetype at = xls.indexOf(QByteArray(number, 8));
        ASSERT_GE(at, 0);
        data.resize(14, 0);
        xls[at] = char(type & 0xFF);
        xls[at + 1] = char(type >> 8);
        for (size_t i = 0; i < data.size(); ++i)
            xls[at + 4 + qsizetype(i)] = char(data[i]);
    };
    patch(0, 4, 0x0208, {2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0x20, 0});  // ROW: row 3 hidden
    patch(0, 5, 0x007D, {1, 0, 1, 0, 0, 0, 0, 0, 1, 0});                 // COLINFO: column B hidden
    patch(3, 0, 0x0205, {3, 0, 0, 0, 0, 0, 0x07, 1});                     // BOOLERR: #DIV/0!
    patch(3, 1, 0x0006, {3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}); // FORMULA: a text result
    QString text;
    TWorkbookNotes notes;
    ASSERT_TRUE(WorkbookExportBytes(xls, u';', text, error, &notes)) << error.toStdString();
    EXPECT_EQ(text, Lines({"Date;Amount;Rate;Total", "05/01/2024;1,235;12.50%;1,234.50", "15/01/2024;1,234.50;0.25;12.00",
                           "#DIV/0!;;;"}));
    EXPECT_EQ(notes.Sheet, QStringLiteral("Book"));
    EXPECT_EQ(notes.HiddenRows, std::vector<uint32_t>{3});
    EXPECT_EQ(notes.HiddenColumns, std::vector<uint32_t>{2});
    ASSERT_EQ(notes.Cells.size(), 6u);
    const K kinds[] = {K::Amount, K::Amount, K::Amount, K::Amount, K::Error, K::FormulaNoResult};
    const uint32_t places[][2] = {{2, 2}, {2, 3}, {2, 4}, {3, 4}, {4, 1}, {4, 2}};
    for (size_t i = 0; i < notes.Cells.size(); ++i)
        EXPECT_TRUE(notes.Cells[i].Kind == kinds[i] && notes.Cells[i].Row == places[i][0] &&
                    notes.Cells[i].Column == places[i][1])
            << i;
    EXPECT_EQ(notes.Cells[2].Held, -1234.5);
    EXPECT_EQ(notes.Shown(notes.Cells[2]), QStringLiteral("1,234.50"));
    ASSERT_EQ(notes.DateRuns.size(), 1u);
    EXPECT_TRUE(notes.DateRuns[0].First == 2 && notes.DateRuns[0].Last == 3);
}

// Date cells shown as three numbers with the year whole keep no note each:
// consecutive rows of a column shown in one order are one run, and the
// day of each is the day its text gives in that order. A run ends at a
// row whose cell is no such date; any other date shown that could read
// otherwise keeps its note.
TEST_F(WorkbookTest, DatesShownAsThreeNumbersAreRunsOfTheirColumn)
{
    using TOrder = TWorkbookDateRun::TOrder;
    const std::string styles = Styles({"dd/mm/yyyy", "mm/dd/yy", "yyyy-mm-dd", "mm/dd/yyyy"});
    auto date = [](int row, int style, int serial) {
        const std::string r = std::to_string(row);
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + std::to_string(style) + "\"><v>" +
               std::to_string(serial) + "</v></c></row>";
    };
    // 45296 is 2024-01-05, 45306 2024-01-15, 45292 2024-01-01.
    const std::string rows = date(2, 1, 45296) + date(3, 1, 45306) + date(4, 4, 45292) +
                             "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>01/05/2024</t></is></c></row>" +
                             date(6, 4, 45296) + date(7, 2, 45296) + date(8, 3, 45296);
    QString text, error;
    TWorkbookNotes notes;
    ASSERT_TRUE(WorkbookExportBytes(MakeXlsx(rows, std::string(), styles), u',', text, error, &notes))
        << error.toStdString();
    EXPECT_EQ(text, Lines({"", "05/01/2024", "15/01/2024", "01/01/2024", "01/05/2024", "01/05/2024", "01/05/24",
                           "2024-01-05"}));
    struct Run {
        uint32_t first, last;
        TOrder order;
    };
    const Run expected[] = {{2, 4, TOrder::DayMonthYear}, {6, 6, TOrder::MonthDayYear}, {8, 8, TOrder::YearMonthDay}};
    ASSERT_EQ(notes.DateRuns.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(notes.DateRuns[i].Column == 1 && notes.DateRuns[i].First == expected[i].first &&
                    notes.DateRuns[i].Last == expected[i].last && notes.DateRuns[i].Order == expected[i].order)
            << i;
    // The year of two digits could read as another: a note of its own.
    ASSERT_EQ(notes.Cells.size(), 1u);
    EXPECT_TRUE(notes.Cells[0].Row == 7 && notes.Cells[0].Kind == TWorkbookCellNote::TKind::Date &&
                notes.Cells[0].Held == rtl::EncodeDate(2024, 1, 5));

    const double day = rtl::EncodeDate(2024, 1, 5);
    struct Read {
        const char* text;
        TOrder order;
        bool reads;
    };
    const Read reads[] = {{"05/01/2024", TOrder::DayMonthYear, true}, {" 1/5/2024 ", TOrder::MonthDayYear, true},
                          {"2024-01-05", TOrder::YearMonthDay, true}, {"05.01.2024", TOrder::DayMonthYear, true},
                          {"05/01/24", TOrder::DayMonthYear, false},  {"13/13/2024", TOrder::DayMonthYear, false},
                          {"Jan 5, 2024", TOrder::MonthDayYear, false}, {"05/01/2024 10:00", TOrder::DayMonthYear, false}};
    for (const Read& r : reads) {
        double got = 0;
        EXPECT_EQ(TWorkbookDateRun::DayOfText(QString::fromLatin1(r.text), r.order, got), r.reads) << r.text;
        if (r.reads) {
            EXPECT_EQ(got, day) << r.text;
        }
    }
}

// A cell may hold its value before its formula (<c><v>75</v><f>D2</f></c>:
// not the schema's order, but other readers take it). The reader hands the
// cells from its parsing thread to its formatting thread in batches; where
// the hand-over falls, on the formula of such a cell too, the cell keeps
// its value and its formula: the text is that of the usual order, for
// either XML reader, no formula is told as one without a result, and in a
// workbook whose results are stale each formula is named.
TEST_F(WorkbookTest, ValueBeforeFormulaIsKeptWhereverTheCellsAreHandedOver)
{
    // Each data row makes seven events on the parsing side (its start, a
    // cell, a formula and its cell twice, its end); each leading row of one
    // cell makes three, so 0 to 6 leading rows put a hand-over on each
    // event of a data row in turn.
    constexpr int kRows = 5000;
    for (int lead = 0; lead < 7; ++lead) {
        std::string valueFirst, formulaFirst;
        QString expected;
        for (int r = 1; r <= lead; ++r) {
            const std::string row = "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                                    "\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
            valueFirst += row;
            formulaFirst += row;
            expected += QStringLiteral("x,,\r\n");
        }
        for (int r = lead + 1; r <= lead + kRows; ++r) {
            const std::string n = std::to_string(r);
            const std::string b[] = {"<v>" + std::to_string(2 * r) + "</v>", "<f>A" + n + "*2</f>"};
            const std::string c[] = {"<v>m " + n + "</v>", "<f>\"m \"&amp;A" + n + "</f>"};
            const std::string head = "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\">";
            const std::string middle = "</c><c r=\"C" + n + "\" t=\"str\">";
            valueFirst += head + b[0] + b[1] + middle + c[0] + c[1] + "</c></row>";
            formulaFirst += head + b[1] + b[0] + middle + c[1] + c[0] + "</c></row>";
            expected += QStringLiteral("%1,%2,m %1\r\n").arg(r).arg(2 * r);
        }
        for (const std::string* sheet : {&valueFirst, &formulaFirst})
            for (const std::string tail : {"", "<!-- read by expat -->"})
                for (const bool stale : {false, true}) {
                    QString text, error;
                    TWorkbookNotes notes;
                    const std::string calc = stale ? "<calcPr fullCalcOnLoad=\"1\"/>" : "";
                    const QByteArray xlsx = MakeXlsx(*sheet + tail, std::string(), std::string(), calc);
                    ASSERT_TRUE(WorkbookExportBytes(xlsx, u',', text, error, &notes)) << error.toStdString();
                    // Stale: a note of each formula, in B and C of each data row.
                    size_t wrong = 0;
                    for (size_t i = 0; i < notes.Cells.size(); ++i) {
                        const TWorkbookCellNote& n = notes.Cells[i];
                        const QString row = QString::number(lead + 1 + int(i / 2));
                        const QString formula = i % 2 == 0 ? QStringLiteral("=A%1*2").arg(row)
                                                           : QStringLiteral("=\"m \"&A%1").arg(row);
                        if (n.Kind != TWorkbookCellNote::TKind::FormulaStale || n.Row != row.toUInt() ||
                            n.Column != 2 + i % 2 || notes.Formula(n) != formula)
                            ++wrong;
                    }
                    EXPECT_TRUE(text == expected && notes.Cells.size() == (stale ? 2u * kRows : 0u) && wrong == 0)
                        << "lead " << lead << (sheet == &valueFirst ? ", value first" : ", formula first") << tail
                        << (stale ? ", stale" : "") << ": " << notes.Cells.size() << " notes, " << wrong
                        << " wrong; " << FirstLineDiffering(text, expected);
                }
    }
}

// Workbooks that other programs write in forms of their own (written by
// tests/data/workbook/reader_cases.py, which tells each case) read as
// their twins in the usual form, and tell what their form hides: a hidden
// sheet, errors and formulas without results. The rows of an .xls whose
// records do not go down the sheet are read in sheet order, with their
// notes and lines as the twin's; a damaged one is still refused.
TEST_F(WorkbookTest, WorkbooksInOtherProgramsFormsReadAsTheirTwins)
{
    using K = TWorkbookCellNote::TKind;
    QTemporaryDir dir;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALVO_TEST_DATA "/workbook/reader_cases.py"), dir.path()});
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    struct Note {
        uint32_t row, column;
        K kind;
        const char* shown;
        const char* formula = "";
        const char* written = nullptr;  // null: the text shown
    };
    struct Case {
        const char* name;
        const char* twin;
        bool sheetHidden;
        std::vector<Note> notes;
    };
    const Case cases[] = {
        {"late_value.xlsx", "late_value-twin.xlsx", false, {}},
        {"late_value-expat.xlsx", "late_value-twin.xlsx", false, {}},
        // Shown through the first cell format's text section ("<#DIV/0!>"),
        // noted as the error it is, with that text; an .xlsx shows its
        // errors as they are.
        {"error_format.xls", "error_format-twin.xls", false,
         {{3, 5, K::Error, "#DIV/0!", "", "<#DIV/0!>"}, {3, 6, K::Error, "#DIV/0!", "", "<#DIV/0!>"}}},
        {"error_format.xlsx", "error_format-twin.xlsx", false,
         {{3, 5, K::Error, "#DIV/0!"}, {3, 6, K::Error, "#DIV/0!"}}},
        // An empty text section writes the error as the empty text.
        {"error_empty.xls", "error_empty-twin.xls", false, {{3, 6, K::Error, "#DIV/0!", "", ""}}},
        {"no_result.xls", "no_result-twin.xls", false, {{3, 5, K::FormulaNoResult, ""}}},
        {"results.xls", "results-twin.xls", false, {}},
        {"stale_late.xlsx", "stale_late-twin.xlsx", false,
         {{2, 4, K::FormulaStale, "100.25", "=100+0.25"}, {3, 5, K::FormulaStale, "100.25", "=D2"}}},
        {"stale_late-expat.xlsx", "stale_late-twin.xlsx", false,
         {{2, 4, K::FormulaStale, "100.25", "=100+0.25"}, {3, 5, K::FormulaStale, "100.25", "=D2"}}},
        {"hidden_sheet.xls", "hidden_sheet-twin.xls", true, {}},
        {"very_hidden.xls", "very_hidden-twin.xls", true, {}},
        {"hidden_sheet.xlsx", "hidden_sheet-twin.xlsx", true, {}},
        {"very_hidden.xlsx", "very_hidden-twin.xlsx", true, {}},
        {"rows_reversed.xls", "rows_reversed-twin.xls", false, {{3, 5, K::Error, "#DIV/0!"}, {4, 4, K::FormulaNoResult, ""}}},
    };
    for (const Case& c : cases) {
        QString text, twinText, error;
        TWorkbookNotes notes, twinNotes;
        ASSERT_TRUE(WorkbookExportText(dir.filePath(QString::fromLatin1(c.name)), u',', text, error, &notes))
            << c.name << ": " << error.toStdString();
        ASSERT_TRUE(WorkbookExportText(dir.filePath(QString::fromLatin1(c.twin)), u',', twinText, error, &twinNotes))
            << c.twin << ": " << error.toStdString();
        EXPECT_EQ(text, twinText) << c.name << ": " << FirstLineDiffering(text, twinText);
        EXPECT_EQ(notes.Sheet, QStringLiteral("Journal")) << c.name;
        EXPECT_EQ(notes.SheetHidden, c.sheetHidden) << c.name;
        EXPECT_FALSE(twinNotes.SheetHidden) << c.twin;
        ASSERT_EQ(notes.Cells.size(), c.notes.size()) << c.name;
        for (size_t i = 0; i < c.notes.size(); ++i) {
            const TWorkbookCellNote& n = notes.Cells[i];
            const Note& want = c.notes[i];
            EXPECT_TRUE(n.Row == want.row && n.Column == want.column && n.Kind == want.kind &&
                        notes.Shown(n) == QString::fromUtf8(want.shown) &&
                        notes.Formula(n) == QString::fromUtf8(want.formula) &&
                        notes.Written(n) == QString::fromUtf8(want.written ? want.written : want.shown))
                << c.name << ": note " << i;
        }
        // What the twin's form tells too is told alike, row by row.
        EXPECT_EQ(notes.HiddenRows, twinNotes.HiddenRows) << c.name;
        for (qsizetype line = 0; line < text.count(u'\n'); ++line)
            EXPECT_EQ(notes.Lines.Of(line), twinNotes.Lines.Of(line)) << c.name << ": line " << line;
    }

    // The rows out of order come in sheet order however the records are
    // damaged: an error or a text, never a crash; without the sheet's end
    // record, the workbook is refused.
    const QByteArray reversed = ReadBytes(dir.filePath(QStringLiteral("rows_reversed.xls")));
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        QByteArray b = reversed;
        b[qsizetype(rng() % b.size())] = char(rng());
        QString t, e;
        TWorkbookNotes n;
        EXPECT_TRUE(WorkbookExportBytes(b, u',', t, e, &n) || !e.isEmpty());
    }
    QByteArray cut = reversed;
    const qsizetype window2 = cut.lastIndexOf(QByteArray("\x3E\x02\x0A\x00", 4));
    ASSERT_GT(window2, 0);
    ASSERT_EQ(cut.mid(window2 + 14, 4), QByteArray("\x0A\x00\x00\x00", 4));
    cut[window2 + 14] = 0;  // the sheet's EOF record becomes an unknown one
    EXPECT_TRUE(ExportError(cut).contains(QLatin1String("the sheet ends early")));
}

TEST_F(WorkbookTest, EmptySheetExportsNoLines)
{
    EXPECT_EQ(ExportBytesOk(MakeXlsx("")), QString());
}

// A value far off a journal, as a stray note leaves one: the empty rows
// below the journal are lines of its separators, its rows keep the first
// 1,001 separators of their padding (what a message quotes of a row reads
// alike), and only the far row reaches the value's column; every row is a
// line all the same. A value near the journal widens every line to its
// column, and so does the file written for the IIF layout, far or near.
TEST_F(WorkbookTest, AValueFarOffWidensOnlyItsOwnLine)
{
    using workbook::TSheetCell;
    using K = TSheetCell::Kind;
    const std::vector<std::vector<TSheetCell>> journal = {
        {TSheetCell::Text("Date"), TSheetCell::Text("Account"), TSheetCell::Text("Debit"),
         TSheetCell::Text("Credit"), TSheetCell::Text("Memo")},
        {TSheetCell::Text("1/15/2024"), TSheetCell::Text("Cash"), TSheetCell::Number(100.5, 0), {},
         TSheetCell::Text("Rent, January")},
        {TSheetCell::Text("1/15/2024"), TSheetCell::Text("Rent"), {}, TSheetCell::Number(100.5, 0),
         TSheetCell::Text("Rent, January")},
    };
    const std::vector<QStringList> journalFields = {{"Date", "Account", "Debit", "Credit", "Memo"},
                                                   {"1/15/2024", "Cash", "100.5", "", "Rent, January"},
                                                   {"1/15/2024", "Rent", "", "100.5", "Rent, January"}};
    struct Case {
        const char* extension;
        int row, column;  // of the value, 1-based
        bool far;
    };
    const Case cases[] = {
        {".xlsx", 53784, 7064, true},
        {".xls", 65536, 256, true},  // the last cell an .xls sheet holds
        {".xlsx", 40, 9, false},
        {".xls", 40, 9, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const std::string name = std::string(c.extension) + " " + std::to_string(c.row) + ":" + std::to_string(c.column);
        const QString path = dir.filePath(QStringLiteral("far_%1_%2%3").arg(c.row).arg(c.column).arg(c.extension));
        int r = 0;
        QString error;
        ASSERT_TRUE(workbook::WriteWorkbookFile(
            path, QStringLiteral("Journal"), {QStringLiteral("General")},
            [&](std::vector<TSheetCell>& row) {
                if (r == c.row)
                    return false;
                if (r < int(journal.size()))
                    row = journal[size_t(r)];
                else if (r == c.row - 1) {
                    row.assign(size_t(c.column - 1), TSheetCell{});
                    row.push_back(TSheetCell::Text("see note"));
                }
                ++r;
                return true;
            },
            error))
            << name << ": " << error.toStdString();
        ASSERT_EQ(journal[1][3].kind, K::Empty);

        // The lines as wide as `width`, with `sep` between the fields.
        auto expected = [&](int width, QChar sep) {
            QString text;
            for (const QStringList& fields : journalFields) {
                QStringList quoted;
                for (const QString& field : fields)
                    quoted += field.contains(sep) ? u'"' + field + u'"' : field;
                text += quoted.join(sep) + QString(std::max(width - 5, std::min(c.column - 5, 1001)), sep) +
                        QStringLiteral("\r\n");
            }
            const QString empty = QString(width - 1, sep) + QStringLiteral("\r\n");
            for (int i = int(journalFields.size()) + 1; i < c.row; ++i)
                text += empty;
            return text + QString(c.column - 1, sep) + QStringLiteral("see note\r\n");
        };
        const QString text = ExportOk(path);
        EXPECT_EQ(text.count(u'\n'), c.row) << name;
        const QString want = expected(c.far ? 5 : c.column, u',');
        EXPECT_TRUE(text == want) << name << ": " << FirstLineDiffering(text, want);

        if (c.far && std::string(c.extension) == ".xlsx")
            continue;  // hundreds of megabytes
        const QString out = dir.filePath(QStringLiteral("layout.IIF"));
        ASSERT_TRUE(WorkbookExportFile(path, out, error)) << name << ": " << error.toStdString();
        EXPECT_TRUE(ReadBytes(out) == expected(c.column, u'\t').toLatin1()) << name;
    }
}

// --------------------------------------------------------- number formats

struct FormatCase {
    const char* code;
    double value;
    const char* text;
};

TEST_F(WorkbookTest, NumberFormatsRenderAsTheSpreadsheetShowsThem)
{
    const FormatCase cases[] = {
        {"General", 1234.5, "1234.5"},
        {"General", 0.1 + 0.2, "0.3"},
        {"General", -1234.5, "-1234.5"},
        {"General", 12345678901, "12345678901"},
        {"General", 123456789012, "1.23457E+11"},
        {"General", 0.123456789012, "0.123456789"},
        {"General", 0.000012345, "0.000012345"},
        {"General", 0.0000123456789, "1.23457E-05"},
        {"General", 12345678901.5, "12345678901"},
        {"General", 1e-10, "1E-10"},
        {"General", 0, "0"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 1234.5, "1234.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -5, "-5.00"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0", 999.5, "1,000"},
        {"#.##", 0.5, ".5"},
        {".00", 5.5, "5.50"},
        {"0%", 0.256, "26%"},
        {"0.00%", 0.5, "50.00%"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.00012, "1.20E-04"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"\"$\"#,##0.00;(\"$\"#,##0.00)", -1234.5, "($1,234.50)"},
        {"$#,##0.00;($#,##0.00)", 1234.5, "$1,234.50"},
        {"0.00;-0.00;\"zero\"", 0, "zero"},
        {"0.00;;", 0, ""},
        {"#,##0,\"K\"", 1234567, "1,235K"},
        {"0.0,,\"M\"", 1234567, "1.2M"},
        {"# ?/?", 1.5, "1 1/2"},
        {"# ?/8", 2.375, "2 3/8"},
        {"000-00-0000", 123456789, "123-45-6789"},
        {"@", 12.5, "12.5"},
        {"[<1000]0.00;#,##0", 500, "500.00"},
        {"[<1000]0.00;#,##0", 5000, "5,000"},
        {"[Red]0.00", 1, "1.00"},
        {"[$\xE2\x82\xAC-407] #,##0.00", 1234.5, "\xE2\x82\xAC 1,234.50"},
        {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", 1234.5, " 1,234.50 "},
        {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", -1234.5, " (1,234.50)"},
        {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", 0, " -   "},
        {"yyyy-mm-dd hh:mm:ss", 45356.5882986111, "2024-03-05 14:07:09"},
        {"dddd, mmmm d", 45356, "Tuesday, March 5"},
        {"ddd mmm yy", 45356, "Tue Mar 24"},
        {"mmmmm", 45356, "M"},
        {"hh:mm:ss", 0.99999999, "00:00:00"},
        {"[h]:mm:ss", 0.99999999, "24:00:00"},
        {"[mm]:ss", 0.0625, "90:00"},
        {"mm:ss.0", 1.2 / 86400, "00:01.2"},
        {"h:mm AM/PM", 0, "12:00 AM"},
        {"h:mm a/p", 0.75, "6:00 p"},
        {"yyyy-mm-dd", 1, "1900-01-01"},
        {"yyyy-mm-dd", 59, "1900-02-28"},
        {"yyyy-mm-dd", 60, "1900-02-29"},
        {"yyyy-mm-dd", 61, "1900-03-01"},
        {"yyyy-mm-dd", -1, "-1"},
        {"m/d/yyyy;@", 45356, "3/5/2024"},
        {"\"Total: \"0.00", 3, "Total: 3.00"},
        {"0.00\\ \"USD\"", 3, "3.00 USD"},
    };
    for (const FormatCase& c : cases) {
        NumberFormat f(QString::fromUtf8(c.code));
        EXPECT_EQ(f.FormatNumber(c.value), QString::fromUtf8(c.text)) << c.code << " " << c.value;
    }
    EXPECT_EQ(NumberFormat(QStringLiteral("yyyy-mm-dd")).FormatNumber(0, true), QStringLiteral("1904-01-01"));
    QString s;
    NumberFormat(QStringLiteral("0;-0;0;\"Text: \"@")).AppendText(QStringLiteral("x"), s);
    EXPECT_EQ(s, QStringLiteral("Text: x"));
}

TEST_F(WorkbookTest, FormatsFollowTheSystemSeparatorsAndShortDate)
{
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    rtl::Settings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    rtl::Settings().DateSeparator = u'.';
    EXPECT_EQ(NumberFormat(QStringLiteral("#,##0.00")).FormatNumber(1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(workbook::FormatGeneral(0.5), QStringLiteral("0,5"));
    EXPECT_EQ(NumberFormat(workbook::BuiltinFormatCode(14)).FormatNumber(45356), QStringLiteral("05.03.2024"));
    EXPECT_EQ(NumberFormat(workbook::BuiltinFormatCode(22)).FormatNumber(45356.5), QStringLiteral("05.03.2024 12:00"));
}

// ---------------------------------------------------------------- hostile

TEST_F(WorkbookTest, NonWorkbooksEncryptedAndTruncatedFilesFailClearly)
{
    EXPECT_TRUE(ExportError(QByteArray()).contains(QLatin1String("empty")));
    EXPECT_TRUE(ExportError("Date,Amount\r\n1/2/2024,5\r\n").contains(QLatin1String("not an Excel workbook")));
    EXPECT_TRUE(ExportError(MakeZip({{"word/document.xml", "<w/>"}})).contains(QLatin1String("not an Excel workbook")));
    EXPECT_TRUE(ExportError(ReadBytes(Fixture("encrypted.xlsx"))).contains(QLatin1String("password")));
    EXPECT_TRUE(ExportError(ReadBytes(Fixture("encrypted.xls"))).contains(QLatin1String("password")));

    QString text, error;
    EXPECT_FALSE(WorkbookExportText(Fixture("no-such-file.xlsx"), u',', text, error));
    EXPECT_FALSE(error.isEmpty());
    // A damaged .xls found by fuzzing (it crashed libfreexl).
    EXPECT_FALSE(WorkbookExportText(Fixture("fuzz_freexl_crash.xls"), u',', text, error) && error.isEmpty() &&
                 text.isEmpty());

    // Every cut of each fixture fails cleanly (or, for a cut in the padding
    // after the data, still reads).
    for (const char* name : {"journal_shared.xlsx", "journal.xls"}) {
        QByteArray whole = ReadBytes(Fixture(name));
        for (qsizetype n = 0; n < whole.size(); n += 97) {
            QString t, e;
            bool ok = WorkbookExportBytes(whole.left(n), u',', t, e);
            EXPECT_TRUE(ok || !e.isEmpty()) << name << " cut at " << n;
        }
    }
    EXPECT_TRUE(ExportError(ReadBytes(Fixture("journal_shared.xlsx")).left(3000)).contains(QLatin1String("damaged")));
}

TEST_F(WorkbookTest, RandomBytesNeverCrash)
{
    std::mt19937 rng(7);
    const QByteArray zipHead("PK\x03\x04", 4);
    const QByteArray oleHead("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    for (int i = 0; i < 60; ++i) {
        QByteArray b(qsizetype(rng() % 5000), '\0');
        for (char& c : b)
            c = char(rng());
        if (i % 3 == 1)
            b.prepend(zipHead);
        if (i % 3 == 2)
            b.prepend(oleHead);
        ExportError(b);
    }
    // Flipped bytes in real workbooks: an error or a text, never a crash.
    for (const char* name : {"journal_shared.xlsx", "journal.xls"}) {
        QByteArray whole = ReadBytes(Fixture(name));
        for (int i = 0; i < 200; ++i) {
            QByteArray b = whole;
            b[qsizetype(rng() % b.size())] = char(rng());
            QString t, e;
            WorkbookExportBytes(b, u',', t, e);
        }
    }
}

TEST_F(WorkbookTest, EntityDeclarationsAreRefused)
{
    std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol9 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>"
        "<sst><si><t>&lol9;</t></si></sst>";
    auto start = std::chrono::steady_clock::now();
    QString e = ExportError(MakeXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", laughs));
    EXPECT_TRUE(e.contains(QLatin1String("document type"))) << e.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // An external entity in the sheet is refused the same way.
    std::string xxe = "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><row r=\"1\"><c><v>&e;</v></c></row>";
    EXPECT_FALSE(ExportError(MakeXlsx(xxe)).isEmpty());
}

TEST_F(WorkbookTest, ZipBombsAndHugeSheetsStopAtTheLimits)
{
    // A part that inflates beyond its limit.
    WorkbookLimitsForTests().MaxPartSize = 1 << 20;
    std::string big;
    big.reserve(3 << 20);
    for (int r = 1; big.size() < (3u << 20); ++r)
        big += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c></row>";
    QByteArray bomb = MakeXlsx(big);
    EXPECT_LT(bomb.size(), 1 << 20);
    EXPECT_TRUE(ExportError(bomb).contains(QLatin1String("too large"))) << ExportError(bomb).toStdString();
    ResetWorkbookLimitsForTests();

    // Too many cells.
    WorkbookLimitsForTests().MaxCells = 100;
    EXPECT_TRUE(ExportError(bomb).contains(QLatin1String("too many cells")));
    ResetWorkbookLimitsForTests();

    // Rows and columns beyond a workbook's size.
    EXPECT_FALSE(ExportError(MakeXlsx("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>")).isEmpty());
    EXPECT_FALSE(ExportError(MakeXlsx("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")).isEmpty());
    EXPECT_FALSE(ExportError(MakeXlsx("<row r=\"2\"><c><v>1</v></c></row><row r=\"1\"><c><v>1</v></c></row>"))
                     .isEmpty());

    // Two cells at opposite corners would need billions of separators.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ExportError(MakeXlsx("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>"
                                     "<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row>"))
                    .contains(QLatin1String("too large")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
