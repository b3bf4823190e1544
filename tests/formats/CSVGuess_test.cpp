// The configuration guess: header-line search, header test, row
// classification, column headers, column mapping by header keywords and by
// data, and the guess as a whole.
#include "formats/CSVFields.h"
#include "formats/CSVParser.h"

#include "model/DateHelper.h"
#include "model/rtl.h"

#include "CSVTestState.h"

#include <gtest/gtest.h>

#include <functional>


namespace {

class CSVGuess : public ::testing::Test {
protected:
    // The argument to ResetCSVTestState pins the date to 15 June 2024, and TearDown passes
    // std::nullopt to SetClockForTests, so each test starts from the same state and leaves no
    // clock setting behind.
    void SetUp() override { ResetCSVTestState(rtl::EncodeDate(2024, 6, 15)); }
    void TearDown() override { rtl::SetClockForTests(std::nullopt); }

    // Builds a config that is cleared first and then has only the header flag, the start line and
    // the separator set. StartLine counts from 1: with StartLine 3, the third line ("Date,Amount"
    // in the preamble case) is the header.
    static TCSVConfig Config(bool hasHeader, int startLine = 1, QChar sep = u',')
    {
        TCSVConfig c;
        ClearCSVConfig(c);
        c.CHasHeader = hasHeader;
        c.StartLine = startLine;
        c.CFieldSeparator = sep;
        return c;
    }

    // The output list is seeded with "stale" before BuildColumnHeaders runs. That entry never
    // appears in an expected list, and failed builds are expected to come back empty, so the cases
    // show the list is replaced rather than appended to. The optional ok receives the return
    // value.
    static QStringList Headers(const QStringList& lines, const TCSVConfig& c, bool* ok = nullptr)
    {
        QStringList headers{QStringLiteral("stale")};
        const bool result = BuildColumnHeaders(lines, headers, c);
        if (ok)
            *ok = result;
        return headers;
    }

    static TCSVConfig ByHeader(const QString& headerLine)
    {
        TCSVConfig c = Config(true);
        MapColumnsByHeader({headerLine}, toQBJ, c);
        return c;
    }
};

// ------------------------------------------------------------ headers

TEST_F(CSVGuess, BuildsColumnHeaders)
{
    struct Case {
        QStringList lines;
        bool hasHeader;
        int startLine;
        QStringList headers;
    };
    // An empty header cell is named Field plus its 1-based position ("Field2"). Without a header,
    // every column gets such a name. Repeated names get a counter, and the match ignores case:
    // "Memo,memo" gives memo1. In "A,A,A1" the second A becomes A1, which makes the third cell
    // clash, so the third becomes A12.
    const Case cases[] = {
        {{"Date,,Amount", "1,2,3"}, true, 1, {"Date", "Field2", "Amount"}},
        {{"Date,,Amount"}, false, 1, {"Field1", "Field2", "Field3"}},
        // A wider first data row adds names, but only when a line follows it.
        {{"a,b,c", "1,2,3,4,5", "x"}, true, 1, {"a", "b", "c", "Field4", "Field5"}},
        {{"a,b,c", "1,2,3,4,5"}, true, 1, {"a", "b", "c"}},
        {{"Memo,memo"}, true, 1, {"Memo", "memo1"}},
        {{"A,A,A"}, true, 1, {"A", "A1", "A2"}},
        {{"A,A,A1"}, true, 1, {"A", "A1", "A12"}},    // a renamed name can meet another
        {{"A, a ,B"}, true, 1, {"A", "a1", "B"}},     // blanks trimmed by the splitter
        {{"Bank X", "", "Date,Amount", "1,2"}, true, 3, {"Date", "Amount"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Headers(c.lines, Config(c.hasHeader, c.startLine)), c.headers) << c.lines.join(u'|').toStdString();

    // A start line of 0, one past the last line, or the largest int value makes BuildColumnHeaders
    // return false and leaves the list empty, with the seeded "stale" entry gone.
    bool ok = true;
    EXPECT_TRUE(Headers({"a"}, Config(true, 0), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Headers({"a"}, Config(true, 2), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Headers({"a", "b"}, Config(true, 2147483647), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST_F(CSVGuess, MakingManyHeadersUniqueIsNotQuadratic)
{
    // 100001 cells that all read "x". The first keeps its name and each later one carries its
    // repeat count: the cell at index 3 becomes x3, and the cell at index n becomes x100000.
    const int n = 100000;
    QString line;
    for (int i = 0; i < n; ++i)
        line += QStringLiteral("x,");
    line += u'x';
    // A quadratic renaming would run into the test's time-out here.
    const QStringList h = Headers({line}, Config(true));
    ASSERT_EQ(h.size(), n + 1);
    EXPECT_EQ(h.at(0), QStringLiteral("x"));
    EXPECT_EQ(h.at(n), QStringLiteral("x") + QString::number(n));
}

TEST_F(CSVGuess, ClassifiesFields)
{
    // One letter per field, in field order. The dates shown give D, "Coffee" gives S, "3.00" gives
    // F, and whole numbers with or without a sign give N. Empty and blank cells get the marker
    // passed as the second argument. An empty list gives an empty string.
    const std::pair<QStringList, const char*> cases[] = {
        {{"01/02/2024", "Coffee", "3.50"}, "DSF"},
        {{"3.00"}, "F"},
        {{"12"}, "N"},
        {{"-12"}, "N"},
        {{"", " "}, "EE"},
        {{"Jan 5, 2024", "x"}, "DS"},
        {{}, ""},
    };
    for (const auto& [fields, expected] : cases)
        EXPECT_EQ(ClassifyFields(fields, QStringLiteral("E")), QString::fromLatin1(expected))
            << fields.join(u'|').toStdString();
    // The empty-cell marker comes from the caller, so "-" is returned for an empty cell here.
    EXPECT_EQ(ClassifyFields({""}, QStringLiteral("-")), QStringLiteral("-"));
}

// -------------------------------------------------------- header line

TEST_F(CSVGuess, FindsTheHeaderLine)
{
    // A data row that starts with a date and also holds text and an amount. It follows each
    // candidate header so the detector can confirm what comes after.
    const QString data = QStringLiteral("01/02/2024,Coffee,3.50");
    struct Case {
        const char* name;
        QStringList lines;
        int expected;
    };
    // The header sits at index 1050 in longPreamble and at index 999 in shortPreamble. Only the
    // second is found, so index 999 is still searched and index 1050 is not.
    QStringList longPreamble, shortPreamble;
    for (int i = 0; i < 1050; ++i)
        longPreamble << QStringLiteral("x,y,z");
    longPreamble << QStringLiteral("Date,Description,Amount") << data;
    for (int i = 0; i < 999; ++i)
        shortPreamble << QStringLiteral("x,y,z");
    shortPreamble << QStringLiteral("Date,Description,Amount") << data;

    // DetectHeaderLine returns a 0-based index, and 0 also means nothing better was found. A line
    // needs more than one keyword, ties go to the earlier line, and more keywords win
    // ("Debit,Credit" adds a keyword). A date cell or a value after a colon rules a line out. So
    // do opening-balance lines, "Total " lines, and two account-detail lines in a row.
    const Case cases[] = {
        {"empty", {}, 0},
        {"first line", {"Date,Description,Amount", data}, 0},
        {"after a title", {"My Bank statement", "Date,Description,Amount", data}, 1},
        {"one keyword is no header", {"Date,Notes,Value", data}, 0},
        {"earlier line wins a tie", {"Date,Memo,Amount", "Date,Description,Amount", data}, 0},
        {"higher score wins", {"Date,Memo,Amount", "Date,Description,Debit,Credit", data}, 1},
        {"a date cell disqualifies", {"Date,Description,Amount,01/01/2024", "Date,Payee,Amount", data}, 1},
        {"a value after a colon disqualifies", {"Date,Description,Balance: 12.00", "Date,Payee,Amount", data}, 1},
        // Two account-detail lines in a row are skipped; one alone is scored.
        {"account details skipped",
         {"AccountName,Date,Posted,Amount", "Account Number,Date,Posted,Amount", "Date,Description,Amount", data},
         2},
        {"single account detail scored", {"AccountName,Date,Posted,Amount", "Date,Description,Amount", data}, 0},
        {"opening balance skipped", {"Opening Balance,Date,Description,Amount", "Date,Description,Amount", data}, 1},
        {"total with a blank skipped", {"Total Date,Description,Amount", "Date,Description,Amount", data}, 1},
        {"totals scored", {"Totals,Date,Description,Amount", "Date,Description,Amount", data}, 0},
        // A summary line with a date second, then a line that begins with a date.
        {"two-line check", {"Summary,01/31/2024,x", data, data}, 1},
        {"two-line check, fourth cell", {"a,b,c,01/31/2024", data}, 1},
        {"two-line check needs a leading date", {"Summary,01/31/2024,x", "Coffee,01/02/2024,3.50"}, 0},
        {"search stops after line 1000", longPreamble, 0},
        {"line 999 is still searched", shortPreamble, 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectHeaderLine(c.lines, u','), c.expected) << c.name;

    // With the no-header switch on, detection returns 0 even though the header is at index 1.
    SetNoHeaderLine(true);
    EXPECT_EQ(DetectHeaderLine({"Title", "Date,Description,Amount", data}, u','), 0);
}

TEST_F(CSVGuess, TestsWhetherTheStartLineIsAHeader)
{
    struct Case {
        QStringList lines;
        int startLine;
        bool expected;
    };
    // startLine is 1-based. The line counts as a header unless it holds both a date and an amount,
    // or is blank once separators are removed. A start line of 0 or one past the end gives false.
    const Case cases[] = {
        {{"Date,Amount"}, 1, true},
        {{"01/02/2024,3.50"}, 1, false},     // a date and an amount
        {{"01/02/2024,x"}, 1, true},         // only a date
        {{"3.50,4.00"}, 1, true},            // only amounts
        {{",,,"}, 1, false},                 // blank once separators are gone
        {{" "}, 1, false},
        {{"Date,Amount"}, 2, false},         // no such line
        {{"x", "Date,Amount"}, 2, true},
        {{"Date,Amount"}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderLineIsHeader(c.lines, u',', c.startLine), c.expected) << c.lines.join(u'|').toStdString();
}

// ------------------------------------------------ mapping by headers

TEST_F(CSVGuess, MapsColumnsByHeaderKeywords)
{
    // Pairs a pointer to a string member of TCSVConfig with the column name it must hold. An empty
    // name means the field must stay unset.
    struct Expect {
        QString TCSVConfig::*field;
        const char* header;
    };
    struct Case {
        const char* headers;
        std::vector<Expect> fields;
    };
    // Notes on the expected mappings. Withdrawal and Deposit fill the out and in fields and leave
    // Amount and Balance empty. The first date header wins, so Value Date is ignored. "Debit Card
    // No." is not taken as the debit column. "Symbol" maps to the security name, not the ticker,
    // and "Refund Symbol" maps to neither. Time only becomes the date column when no Date header
    // exists. A Category header leaves CategoryField empty.
    const Case cases[] = {
        {"Date,Description,Amount",
         {{&TCSVConfig::DateField, "Date"}, {&TCSVConfig::MemoField, "Description"},
          {&TCSVConfig::AmountField, "Amount"}}},
        {"Date,Withdrawal,Deposit,Balance",
         {{&TCSVConfig::DateField, "Date"}, {&TCSVConfig::AmountOutField, "Withdrawal"},
          {&TCSVConfig::AmountInField, "Deposit"}, {&TCSVConfig::AmountField, ""},
          {&TCSVConfig::BalanceField, ""}}},
        // A lone credit column becomes the signed amount column.
        {"Date,In,Amount",
         {{&TCSVConfig::AmountField, "In"}, {&TCSVConfig::AmountInField, ""},
          {&TCSVConfig::AmountOutField, ""}}},
        {"Posting Date,Value Date", {{&TCSVConfig::DateField, "Posting Date"}}},
        {"Debit Card No.,Debit,Credit",
         {{&TCSVConfig::AmountOutField, "Debit"}, {&TCSVConfig::AmountInField, "Credit"}}},
        {"Check No.,Account #,Name,Class,Entry",
         {{&TCSVConfig::CheckField, "Check No."}, {&TCSVConfig::AccountIDField, "Account #"},
          {&TCSVConfig::NameField, "Name"}, {&TCSVConfig::ClassField, "Class"},
          {&TCSVConfig::EntryField, "Entry"}}},
        {"Symbol", {{&TCSVConfig::SecurityNameField, "Symbol"}, {&TCSVConfig::TickerField, ""}}},
        {"Refund Symbol", {{&TCSVConfig::SecurityNameField, ""}, {&TCSVConfig::TickerField, ""}}},
        {"Date,Time", {{&TCSVConfig::DateField, "Date"}}},
        {"Time,Amount", {{&TCSVConfig::DateField, "Time"}, {&TCSVConfig::AmountField, "Amount"}}},
        {"Trans Date,Payee,Category,Memo",
         {{&TCSVConfig::DateField, "Trans Date"}, {&TCSVConfig::NameField, "Payee"},
          {&TCSVConfig::MemoField, "Memo"}, {&TCSVConfig::CategoryField, ""}}},
        {"Account Type,Account Name,Cleared,Price,Quantity,Commission",
         {{&TCSVConfig::AccountTypeField, "Account Type"}, {&TCSVConfig::AccountField, "Account Name"},
          {&TCSVConfig::ClearedField, "Cleared"}, {&TCSVConfig::PriceField, "Price"},
          {&TCSVConfig::QuantityField, "Quantity"}, {&TCSVConfig::CommissionField, "Commission"}}},
    };
    for (const Case& c : cases) {
        const TCSVConfig cfg = ByHeader(QString::fromUtf8(c.headers));
        // cfg.*e.field reads whichever member the case names, so one loop checks fields of any
        // kind.
        for (const Expect& e : c.fields)
            EXPECT_EQ(cfg.*e.field, QString::fromUtf8(e.header)) << c.headers << " -> " << e.header;
    }
}

TEST_F(CSVGuess, FindsSplitGroupsByHeader)
{
    // The numbered groups become SplitCount 2. Each TSplitField holds the group's three column
    // names in the order shown.
    TCSVConfig c = ByHeader(QStringLiteral("Split1,SplitCategory1,SplitMemo1,Split2,SplitCategory2,SplitMemo2"));
    ASSERT_EQ(c.SplitCount, 2);
    ASSERT_EQ(c.SplitFields.size(), 2);
    EXPECT_EQ(c.SplitFields.at(0), (TSplitField{"Split1", "SplitCategory1", "SplitMemo1"}));
    EXPECT_EQ(c.SplitFields.at(1), (TSplitField{"Split2", "SplitCategory2", "SplitMemo2"}));

    // With only "SplitMemo1,Split1", one group results. Its first slot holds SplitMemo1 and the
    // other two stay empty, so Split1 after it is not placed.
    c = ByHeader(QStringLiteral("SplitMemo1,Split1"));
    ASSERT_EQ(c.SplitCount, 1);
    EXPECT_EQ(c.SplitFields.at(0), (TSplitField{"SplitMemo1", "", ""}));
}

TEST_F(CSVGuess, HeaderMappingStartsAfresh)
{
    // The config is filled with a separator, a date format, a balance column and three splits
    // before the mapping runs.
    TCSVConfig c = Config(true, 1, u';');
    c.CDateFormat = QStringLiteral("y/m/d");
    c.BalanceField = QStringLiteral("old");
    c.SetSplitCount(3);
    // Even with no lines, MapColumnsByHeader clears the column fields and the split count. It
    // keeps the separator and date format shown in the checks below.
    MapColumnsByHeader({}, toQBJ, c);
    EXPECT_TRUE(c.BalanceField.isEmpty());
    EXPECT_EQ(c.SplitCount, 0);
    EXPECT_EQ(c.CFieldSeparator, u';');
    EXPECT_EQ(c.CDateFormat, QStringLiteral("y/m/d"));
}

// --------------------------------------------------- mapping by data

TEST_F(CSVGuess, MapsColumnsByData)
{
    // result is the expected return value of MapColumnsByData. fields pairs config members with
    // expected column names, and an empty name means unset.
    struct Case {
        const char* name;
        QStringList lines;
        TConvertToContext context;
        bool result;
        std::vector<std::pair<QString TCSVConfig::*, const char*>> fields;
    };
    // Without a header, columns are named Field1, Field2 and so on. When two columns hold amounts,
    // the one filled in the first data row becomes the withdrawal column, as "withdrawal first"
    // and "deposit first" show. A marker column needs an amount column to its left, and one
    // unknown value such as "X" drops it. Currency is mapped only for the OFX and QBO contexts. A
    // value with one decimal digit counts only beside an amount column.
    const Case cases[] = {
        {"date and amount", {"01/05/2024,Coffee,3.50"}, toQBJ, false,
         {{&TCSVConfig::DateField, "Field1"}, {&TCSVConfig::AmountField, "Field3"},
          {&TCSVConfig::MemoField, ""}}},
        {"withdrawal first", {"01/05/2024,Coffee,3.50,", "01/06/2024,Salary,,100.00"}, toQBJ, false,
         {{&TCSVConfig::AmountOutField, "Field3"}, {&TCSVConfig::AmountInField, "Field4"},
          {&TCSVConfig::AmountField, ""}}},
        {"deposit first", {"01/06/2024,Salary,,100.00", "01/05/2024,Coffee,3.50,"}, toQBJ, false,
         {{&TCSVConfig::AmountOutField, "Field4"}, {&TCSVConfig::AmountInField, "Field3"}}},
        {"two amounts in a row: the left one", {"01/05/2024,3.50,4.50"}, toQBJ, false,
         {{&TCSVConfig::AmountField, "Field2"}}},
        // Amount columns found in the data do not count as used columns.
        {"marker column", {"01/05/2024,3.50,DEBIT", "01/06/2024,4.50,CREDIT"}, toQBJ, false,
         {{&TCSVConfig::ColumnTypeField, "Field3"}}},
        {"marker dropped for good",
         {"01/05/2024,3.50,DEBIT,x", "01/06/2024,4.50,X,x", "01/07/2024,4.50,CR,CR"}, toQBJ, false,
         {{&TCSVConfig::ColumnTypeField, ""}}},
        {"marker needs an amount column first", {"01/05/2024,DEBIT,3.50"}, toQBJ, false,
         {{&TCSVConfig::ColumnTypeField, ""}, {&TCSVConfig::AmountField, "Field3"}}},
        {"marker found in a later row", {"01/05/2024,DEBIT,3.50", "01/06/2024,CREDIT,4.50"}, toQBJ, false,
         {{&TCSVConfig::ColumnTypeField, "Field2"}}},
        {"cleared mark", {"01/05/2024,*,3.50"}, toQBJ, false, {{&TCSVConfig::ClearedField, "Field2"}}},
        {"currency for OFX", {"01/05/2024,USD,3.50"}, toOFX, false, {{&TCSVConfig::CurrencyField, "Field2"}}},
        {"currency for QBO", {"01/05/2024,EUR,3.50"}, toQBO, false, {{&TCSVConfig::CurrencyField, "Field2"}}},
        {"no currency for journals", {"01/05/2024,USD,3.50"}, toQBJ, false,
         {{&TCSVConfig::CurrencyField, ""}}},
        {"opening balance ignored", {"Opening Balance,x,1000.00", "01/05/2024,3.50,"}, toQBJ, false,
         {{&TCSVConfig::AmountField, "Field2"}, {&TCSVConfig::AmountOutField, ""}}},
        {"one decimal alone is no amount", {"01/05/2024,12.5"}, toQBJ, false,
         {{&TCSVConfig::AmountField, ""}}},
        {"one decimal right after the first amount",
         {"01/05/2024,x,3.50,12.5", "01/06/2024,x,,12.5"}, toQBJ, false,
         {{&TCSVConfig::AmountOutField, "Field3"}, {&TCSVConfig::AmountInField, "Field4"}}},
        {"decimal comma", {"01/05/2024,\"3,50\""}, toQBJ, false, {{&TCSVConfig::AmountField, "Field2"}}},
        // Cells judged after the date is known, in later rows.
        {"whole number right after the first amount", {"01/05/2024,x 1,3.50,12", "01/06/2024,y 2,,17"},
         toQBJ, false, {{&TCSVConfig::AmountOutField, "Field3"}, {&TCSVConfig::AmountInField, "Field4"}}},
        {"marker in lower case", {"01/05/2024,Coffee 1,3.50,x", "01/06/2024,Tea 2,4.50,debit"}, toQBJ, false,
         {{&TCSVConfig::ColumnTypeField, "Field4"}}},
        {"cleared mark in a later row", {"01/05/2024,Coffee 1,3.50", "01/06/2024,*,4.50"}, toQBJ, false,
         {{&TCSVConfig::ClearedField, "Field2"}}},
        {"currency in a later row", {"01/05/2024,Coffee 1,3.50", "01/06/2024,usd,4.50"}, toOFX, false,
         {{&TCSVConfig::CurrencyField, "Field2"}}},
    };
    // Each case starts from a no-header config so the expected names are FieldN.
    for (const Case& c : cases) {
        TCSVConfig cfg = Config(false);
        EXPECT_EQ(MapColumnsByData(c.lines, c.context, cfg), c.result) << c.name;
        for (const auto& [field, header] : c.fields)
            EXPECT_EQ(cfg.*field, QString::fromLatin1(header)) << c.name << " / " << header;
    }
}

TEST_F(CSVGuess, DataMappingEndsOnceEveryColumnHasAField)
{
    // Date is preset, so mapping Status as the cleared column leaves every column with a field,
    // and the call returns true.
    TCSVConfig c = Config(true);
    c.DateField = QStringLiteral("Date");
    EXPECT_TRUE(MapColumnsByData({"Date,Status", "01/05/2024,*", "01/06/2024,x"}, toQBJ, c));
    EXPECT_EQ(c.ClearedField, QStringLiteral("Status"));

    // Data rows start after the header line and any preamble.
    TCSVConfig p = Config(true, 3);
    EXPECT_FALSE(MapColumnsByData({"Statement", "01/01/2024 to 01/31/2024", "When,What,How much",
                                   "01/05/2024,Coffee,3.50"},
                                  toQBJ, p));
    EXPECT_EQ(p.DateField, QStringLiteral("When"));
    EXPECT_EQ(p.AmountField, QStringLiteral("How much"));

    // A column headed Method or Tax... never becomes the marker column.
    TCSVConfig method = Config(true);
    // Both files hold the marker value "CR". Only the column headed Kind is taken as the marker
    // column, because the Method header blocks it.
    MapColumnsByData({"Date,Amount,Method", "01/05/2024,3.50,CR"}, toQBJ, method);
    EXPECT_EQ(method.ColumnTypeField, QString());
    TCSVConfig kind = Config(true);
    MapColumnsByData({"Date,Amount,Kind", "01/05/2024,3.50,CR"}, toQBJ, kind);
    EXPECT_EQ(kind.ColumnTypeField, QStringLiteral("Kind"));

    TCSVConfig none = Config(true);
    // A header line with no data row, or no lines at all, returns false.
    EXPECT_FALSE(MapColumnsByData({"Date,Amount"}, toQBJ, none));  // no data row
    EXPECT_FALSE(MapColumnsByData({}, toQBJ, none));
}

// ------------------------------------------------------------- guess

TEST_F(CSVGuess, GuessesAWholeConfiguration)
{
    // A title line comes first, with ';' as the separator and decimal commas. StartLine comes back
    // as 2 because it is 1-based: the header is the second line. The date format passed in is
    // stored unchanged, and the header keywords map the columns.
    const TCSVConfig c = GuessCSVConfig(
        {"My Bank", "Date;Description;Amount;Balance", "01/02/2024;Coffee;-3,50;100,00",
         "01/03/2024;Salary;1.000,00;1.100,00"},
        toQBJ, QStringLiteral("M/D/Y"));
    EXPECT_EQ(c.CFieldSeparator, u';');
    EXPECT_EQ(c.StartLine, 2);
    EXPECT_TRUE(c.CHasHeader);
    EXPECT_EQ(c.CDateFormat, QStringLiteral("M/D/Y"));
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Description"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
    // A file whose header was found and mapped is marked ready without review. The no-header guess
    // below is not.
    EXPECT_TRUE(c.ReadyWithoutReview);
}

TEST_F(CSVGuess, GuessesWithoutAHeader)
{
    // The first line holds a date and an amount: no header.
    const TCSVConfig c = GuessCSVConfig({"01/05/2024,Coffee,3.50", "01/06/2024,Tea,2.00"}, toQBJ,
                                        QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field3"));
    EXPECT_FALSE(c.ReadyWithoutReview);

    const TCSVConfig empty = GuessCSVConfig({}, toQBJ, QString());
    EXPECT_EQ(empty.StartLine, 1);
    EXPECT_FALSE(empty.CHasHeader);
    EXPECT_TRUE(empty.DateField.isEmpty());
    EXPECT_FALSE(empty.ReadyWithoutReview);

    SetNoHeaderLine(true);
    const QStringList lines{"Date,Amount", "01/05/2024,3.50"};
    const TCSVConfig noHeader = GuessCSVConfig(lines, toQBJ, QString());
    EXPECT_EQ(noHeader.StartLine, 0);
    EXPECT_FALSE(noHeader.CHasHeader);
    QStringList headers;
    EXPECT_FALSE(BuildColumnHeaders(lines, headers, noHeader));
    EXPECT_TRUE(headers.isEmpty());
}

TEST_F(CSVGuess, TheSeparatorOverrideIsPreferredInTies)
{
    // Each line holds one ';' and one ','. Without an override the tie goes to ','. With ';' set
    // as the override, the tie goes to ';'.
    const QStringList lines{"a;b,c", "1;2,3"};
    EXPECT_EQ(GuessCSVConfig(lines, toQBJ, QString()).CFieldSeparator, u',');
    SetSeparatorOverride(QStringLiteral(";"));
    EXPECT_EQ(GuessCSVConfig(lines, toQBJ, QString()).CFieldSeparator, u';');
}

TEST_F(CSVGuess, GuessingALargeFileIsOnePass)
{
    // One header plus 200000 data rows. Payee maps to NameField, and Date and Amount map to their
    // own fields.
    QStringList lines{QStringLiteral("Date,Payee,Memo,Amount,Reference")};
    const int n = 200000;
    lines.reserve(n + 1);
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("01/%1/2024,Shop %2,Groceries and more,%3.%4,REF%5")
                     .arg(i % 28 + 1)
                     .arg(i % 97)
                     .arg(i % 500)
                     .arg(i % 90 + 10)
                     .arg(i);
    const TCSVConfig c = GuessCSVConfig(lines, toQBJ, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
    EXPECT_EQ(c.NameField, QStringLiteral("Payee"));
}

// The mapping as "KEY=column" for every field that names a column.
QString Mapping(const TCSVConfig& c)
{
    QStringList parts;
    for (const TCSVFieldInfo& f : CSVFields())
        if (f.Column && !(c.*f.Member).isEmpty())
            parts << QString::fromUtf16(f.Key) + u'='
                         + ((c.*f.Member).size() > 40 ? QStringLiteral("<%1 characters>").arg((c.*f.Member).size())
                                                      : c.*f.Member);
    parts << QStringLiteral("HEADER=%1,START=%2,SEP=%3")
                 .arg(c.CHasHeader)
                 .arg(c.StartLine)
                 .arg(c.CFieldSeparator);
    return parts.join(u' ');
}

QString Cells(int count, const std::function<QString(int)>& cell)
{
    // Calls cell for indexes 0 to count-1 and joins the results with commas.
    QStringList cells;
    for (int i = 0; i < count; ++i)
        cells << cell(i);
    return cells.join(u',');
}

// Small versions of hostile files (a few thousand cells each): the guess
// reaches the same mapping as it always has.
TEST_F(CSVGuess, WideAndLongHeadersKeepTheirMapping)
{
    const QString keywords[] = {"Date", "Amount", "Memo", "Account", "Debit", "Credit"};
    struct Case {
        const char* what;
        QStringList lines;
        const char* mapping;
    };
    // The long header cell repeats "Date Amount Memo" 2000 times with single spaces: 2000 × 16 +
    // 1999 spaces = 33999 characters. In the numeric grid, row 0 column 0 is 0 + "." + (0 % 90 +
    // 10) = "0.10". That row is taken as the header, so AMOUNT names the column "0.10". A single
    // line of plain numbers maps no column at all.
    const Case cases[] = {
        {"one line of numbers",
         {Cells(3000, [](int i) { return QString::number(1000 + i * 7); })},
         "HEADER=1,START=1,SEP=,"},
        // The cell holds "AMOUNT", which keeps it from the date.
        {"one long header cell over a data line",
         {QStringList(2000, QStringLiteral("Date Amount Memo")).join(u' '), QStringLiteral("01/15/2024,10.00,x")},
         "AMOUNT=<33999 characters> HEADER=1,START=1,SEP=,"},
        {"a header of keyword cells over a data line",
         {Cells(3000, [&](int i) { return keywords[i % 6]; }),
          Cells(3000, [](int i) { return i % 3 == 0 ? QStringLiteral("01/15/2024") : QStringLiteral("10.00"); })},
         "DATE=Date MEMO=Memo IN=Credit OUT=Debit ACCOUNT=Account ACCOUNTID=Account9 HEADER=1,START=1,SEP=,"},
        {"2000 columns of numbers, 20 rows",
         [] {
             QStringList rows;
             for (int r = 0; r < 20; ++r)
                 rows << Cells(2000, [r](int i) { return QString::number(r * 10000 + i) + u'.' + QString::number(i % 90 + 10); });
             return rows;
         }(),
         "AMOUNT=0.10 HEADER=1,START=1,SEP=,"},
        {"cells that differ in case and number",
         {Cells(2400, [&](int i) { return i % 2 ? keywords[i % 6].toUpper() : keywords[i % 6] + QStringLiteral(" #") + QString::number(i); }),
          Cells(2400, [](int i) { return i % 4 == 0 ? QStringLiteral("02/01/2024") : QStringLiteral("-5.25"); })},
         "DATE=Date #0 MEMO=Memo #2 IN=CREDIT OUT=Debit #4 ACCOUNT=ACCOUNT ACCOUNTID=ACCOUNT9 HEADER=1,START=1,SEP=,"},
    };
    // Every case is guessed in the toQBJ context with m/d/y dates, and the result is compared
    // through Mapping so that all column fields are checked at once.
    for (const Case& c : cases)
        EXPECT_EQ(Mapping(GuessCSVConfig(c.lines, toQBJ, QStringLiteral("m/d/y"))).toStdString(), c.mapping)
            << c.what;
}

}  // namespace
