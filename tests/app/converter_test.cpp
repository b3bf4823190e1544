// The load-and-convert class in process: reading rules, the post-parse
// pass, pasted text, the command-line split and the busy state.
#include "app/Converter.h"
#include "app/ParsedTransactionView.h"
#include "app/StoredList.h"
#include "app/settings_helper.h"
#include "formats/workbook/WorkbookWriter.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"
#include "model/TimingTrace.h"
#include "model/WorkSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <gtest/gtest.h>

#include "app/qt_print.h"
#include "app/support/ConverterTestFixture.h"
#include "app/support/StepAfterEveryPiece.h"

namespace {

class ConverterTest : public ConverterTestFixture {
};

TEST_F(ConverterTest, AutoEncoding)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"UTF-8 without mark", "Caf\xC3\xA9 \xE2\x82\xAC", QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC")},
        {"UTF-8 with mark", "\xEF\xBB\xBFM\xC3\xBCller", QString::fromUtf8("M\xC3\xBCller")},
        {"UTF-16 with mark", QByteArray("\xFF\xFEO\0K\0", 6), "OK"},
        {"not UTF-8: ANSI", "Caf\xE9 \xA9", QString::fromUtf8("Caf\xC3\xA9 \xC2\xA9")},
        {"ASCII", "plain", "plain"},
    };
    QString error;
    for (const Case& c : cases) {
        QString text;
        bool nothing = true;
        ASSERT_TRUE(TConverter::ReadTextFile(Write("e.csv", c.bytes), "Auto", text, nothing, error)) << c.what;
        EXPECT_FALSE(nothing);
        EXPECT_EQ(text, c.text) << c.what;
    }
    QString text;
    bool nothing = false;
    // An explicit UTF8 choice falls back to ANSI when the bytes are not UTF-8.
    ASSERT_TRUE(TConverter::ReadTextFile(Write("e.csv", "Caf\xE9"), "UTF8", text, nothing, error));
    EXPECT_EQ(text, QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_FALSE(TConverter::ReadTextFile(dir.path() + "/missing.csv", "Auto", text, nothing, error));
}

TEST_F(ConverterTest, DelimitedLoadMarksItsStepsInTheTimingTraceAndReadsEveryRow)
{
    const QString file = Write("j.csv", "Entry,Date,Account,Debit,Credit\n1,01/15/2024,Cash,10.00,\n"
                                        "1,01/15/2024,Sales,,10.00\n");
    TConverter c;
    QStringList trace;
    SetTraceList(&trace);
    const bool ok = c.ShowCSVFile(file);
    SetTraceList(nullptr);
    ASSERT_TRUE(ok);
    // The row event lets every row through.
    EXPECT_EQ(c.transactions.Count(), 2);
    EXPECT_TRUE(c.LoadCSVRow(1, {}, {}, c.conf, "j.csv"));
    QStringList steps;
    for (const QString& line : trace)
        steps.append(line.mid(line.indexOf("):") + 2));
    EXPECT_EQ(steps, (QStringList{"normalize", "normalize done", "meSource assign", "meSource assign done"}));
    for (const QString& line : trace)
        EXPECT_TRUE(line.contains(QRegularExpression("\\([0-9]+\\):"))) << line.toStdString();
}

TEST_F(ConverterTest, LinesAndSpaces)
{
    EXPECT_EQ(TConverter::SplitTextLines("a\r\nb\rc\nd\r\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(TConverter::SplitTextLines("a\n\n"), (QStringList{"a", ""}));
    EXPECT_TRUE(TConverter::SplitTextLines("").isEmpty());

    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"Date  Amount", "Date\t Amount"},
        {"a     b", "a\t    b"},
        {"Fee $5", "Fee\t$5"},
        {"  lead", "  lead"},
        {"one space", "one space"},
    };
    for (const Case& c : cases) {
        QString line = c.in;
        EXPECT_EQ(TConverter::SpacesToTabs(line), c.in != c.out) << c.in.toStdString();
        EXPECT_EQ(line, c.out);
    }
}

TEST_F(ConverterTest, SpaceSeparatedTextFile)
{
    TConverter c;
    const QString f = Write("s.txt", "Date        Account    Amount    Memo\r\n"
                                     "01/02/2024  Bank       -5.00     coffee\r\n");
    EXPECT_EQ(c.LoadSelectedFile(f), TLoadResult::Read);
    ASSERT_EQ(c.transactions.Count(), 1);
    EXPECT_DOUBLE_EQ(c.transactions[0]->Amount(), -5.0);
    EXPECT_EQ(c.transactions[0]->Memo(), QString("coffee"));

    // A ".TXT" file of MT940 text is not read, without a message.
    QStringList messages;
    c.OnMessage = [&](const QString& t, const QString&) { messages.append(t); };
    EXPECT_EQ(c.LoadSelectedFile(Write("m.txt", ":20:STARTUMSE\r\n:940:00\r\n")), TLoadResult::Read);
    EXPECT_EQ(c.LoadSelectedFile(Write("n.txt", "{1:F01}:940:00\r\n")), TLoadResult::NotRead);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConverterTest, PastedTextWithLeadingEmptyLines)
{
    TConverter c;
    c.LoadFileFromSource("\r\n\r\n  \r\nEntry,Date,Account,Debit,Credit\r\n"
                         "7,01/02/2024,Bank,3.00,\r\n7,01/02/2024,Fees,,3.00\r\n");
    ASSERT_EQ(c.transactions.Count(), 2);
    EXPECT_EQ(c.transactions[0]->Entry(), QString("7"));
    EXPECT_EQ(c.transactions[0]->AccountName(), QString("Bank"));
    EXPECT_DOUBLE_EQ(c.transactions[1]->AmountIn(), 3.0);
    EXPECT_EQ(c.parsedfiles, QStringList{"clipboard"});
    EXPECT_EQ(c.IssueCount, 0) << c.IssueLines.join("\n").toStdString();
}

TEST_F(ConverterTest, NameTypeSplitSurvivesThePostParsePass)
{
    TConverter c;
    c.LoadFileFromSource("Entry,Date,Account,Debit,Credit,Name\r\n"
                         "1,01/02/2024,Bank,3.00,,VENDOR/Acme Ltd\r\n"
                         "1,01/02/2024,Fees,,3.00,Plain Name\r\n");
    ASSERT_EQ(c.transactions.Count(), 2);
    EXPECT_EQ(c.transactions[0]->NameType(), QString("VENDOR"));
    EXPECT_EQ(c.transactions[0]->Payee(), QString("Acme Ltd"));
    EXPECT_EQ(c.transactions[0]->MappedPayee(), QString("Acme Ltd"));
    EXPECT_EQ(c.transactions[0]->RawName(), QString("VENDOR/Acme Ltd"));
    EXPECT_EQ(c.transactions[1]->Payee(), QString("Plain Name"));
    c.PostParse();  // runs again after every load: still split
    EXPECT_EQ(c.transactions[0]->Payee(), QString("Acme Ltd"));

    // With a name-type column the name stays whole.
    c.LoadFileFromSource("Entry,Date,Account,Debit,Credit,Name,Name Type\r\n"
                         "1,01/02/2024,Bank,3.00,,A/B,Vendor\r\n"
                         "1,01/02/2024,Fees,,3.00,A/B,Vendor\r\n");
    ASSERT_EQ(c.transactions.Count(), 2);
    ASSERT_EQ(c.conf.NameTypeField, QString("Name Type"));
    EXPECT_EQ(c.transactions[0]->Payee(), QString("A/B"));
    EXPECT_EQ(c.transactions[0]->NameType(), QString("Vendor"));
}

TEST_F(ConverterTest, PostParseDefaults)
{
    TConverter c;
    auto* T = new TParsedTransaction();
    T->SetTransDate(rtl::EncodeDate(2024, 3, 5) + 13.0 / 24);
    T->AssignAccount(TParsedAccount::GetAccountLabel(QString::fromUtf8("1000\xC2\xB7" "Bank:1010\xC2\xB7" "Checking"), "", ""));
    T->Account()->SetAccountName(QString::fromUtf8("1000\xC2\xB7" "Bank:1010\xC2\xB7" "Checking"));
    c.transactions.Add(T);
    auto* Z = new TParsedTransaction();  // no date at all
    Z->AssignAccount(TParsedAccount::GetAccountLabel("Plain", "", ""));
    Z->Account()->SetAccountName("Plain");
    c.transactions.Add(Z);
    auto* E = new TParsedTransaction();
    E->SetEntry("E1");
    E->AssignAccount(TParsedAccount::GetAccountLabel("Has", "7", ""));
    E->Account()->SetAccountName(QString::fromUtf8("9\xC2\xB7Has"));
    E->Account()->SetAccountID("7");
    c.transactions.Add(E);

    c.PostParse();
    EXPECT_EQ(T->Entry(), QString("2024-03-05"));
    EXPECT_EQ(T->Account()->AccountName(), QString("Bank:Checking"));
    EXPECT_EQ(T->Account()->AccountID(), QString("1000:1010"));
    EXPECT_EQ(Z->Entry(), QString("1899-12-30"));
    EXPECT_EQ(Z->Account()->AccountName(), QString("Plain"));
    EXPECT_EQ(E->Entry(), QString("E1"));
    EXPECT_EQ(E->Account()->AccountName(), QString::fromUtf8("9\xC2\xB7Has"));  // has an ID: left alone

    c.ClearListView();
    EXPECT_TRUE(c.transactions.IsEmpty());
    EXPECT_TRUE(ParsedAccounts().IsEmpty());
}

TEST_F(ConverterTest, IssuesOfTheSelectedLines)
{
    TConverter c;
    c.LoadFileFromSource("Entry,Date,Account,Debit,Credit\r\n"
                         "1,01/02/2024,Bank,3.00,\r\n1,01/02/2024,Fees,,2.00\r\n");
    EXPECT_EQ(c.IssueCount, 1);
    ASSERT_EQ(c.IssueLines.size(), 1);
    EXPECT_TRUE(c.IssueLines[0].contains("not balanced")) << c.IssueLines[0].toStdString();
    for (TParsedTransaction* T : c.transactions)
        T->SetSelected(false);
    EXPECT_EQ(c.CheckForIssues(), 0);
    EXPECT_TRUE(c.IssueLines.isEmpty());
}

// What a load could not take as the file gave it is listed with the
// journal's issues: a record left open at the end of the file first, then
// the notes of each line. A re-parse lists them again; an edit of the cell
// a note is about drops that note.
TEST_F(ConverterTest, WhatALoadCouldNotTakeIsListedWithTheIssues)
{
    const QString file = Write("x.csv", "Entry,Date,Account,Debit,Credit,Memo\n"
                                        "1,01/02/2024,Bank,3.00,,a\n"
                                        "1,13/45/2024,Fees,2.00,abc,b\n"
                                        "1,notadate,Fees,,abc,z\n"
                                        "2,01/03/2024,Bank,1.00,,\"6 ft cable\n"
                                        "2,01/03/2024,Fees,,1.00,c\n");
    TConverter c;
    ASSERT_EQ(c.LoadSelectedFile(file), TLoadResult::Read);
    const QStringList expected{
        "Warning - x.csv: the quoted field opened on line 5 is never closed, so the lines after it (1) were "
        "joined into its record",
        "Warning - x.csv, line 4: the row is left out: it has no date, and its Credit \"abc\" gives no amount: "
        "1,notadate,Fees,,abc,z",
        "Row 2: Warning - Credit \"abc\" does not read as an amount: 0 is used",
        "Row 2: Warning - Date \"13/45/2024\" does not read as a date: the date of the row before, "
        "\"01/02/2024\", is used",
        "Critical - Entry #1 is not balanced (diff:-5.00)",
        "Critical - Entry #2 is not balanced (diff:-1.00)",
    };
    EXPECT_EQ(c.IssueLines, expected);
    EXPECT_EQ(c.IssueCount, expected.size());  // one for each line: row 2's two notes are two

    ASSERT_TRUE(c.ReloadLoadedCSVFile());
    EXPECT_EQ(c.IssueLines, expected);

    TParsedTransaction* T = c.transactions[1];
    ASSERT_EQ(T->RawMemo(), "b");
    CurrentConvertToContext = toQBJIIF;
    TParsedTransactionView::Header();
    TParsedTransactionView::SetColumnValueFromString(T, TransactionColumnIndexes[crDate], "01/02/2024");
    TParsedTransactionView::SetColumnValueFromString(T, TransactionColumnIndexes[crMoneyIn], "3.00");
    c.CheckForIssues();
    EXPECT_EQ(c.IssueLines, (QStringList{expected[0], expected[1], expected[5]}));

    // A new load starts a new list.
    ASSERT_TRUE(c.LoadFiles({Write("y.csv", "Entry,Date,Account,Debit,Credit\n1,01/02/2024,Bank,3.00,\n"
                                            "1,01/02/2024,Fees,,3.00\n")}));
    EXPECT_TRUE(c.IssueLines.isEmpty()) << c.IssueLines.join("\n").toStdString();
}

// Each file a list loads is named so that no two loads read alike: by its
// name, by its path as given when another file of the list has the same
// name, and by its load when it is given more than once (names that
// differ in case are two files). Browse names its files so; the source
// index of the lines, which orders the journal and names the per-file
// outputs, keeps to the paths.
TEST_F(ConverterTest, FilesLoadedTogetherAreNamedApart)
{
    struct Case {
        QStringList files, labels;
    };
    const Case cases[] = {
        {{"/d/a.csv", "/e/b.csv"}, {"a.csv", "b.csv"}},
        {{"a/x.csv", "b/x.csv", "c.csv"}, {"a/x.csv", "b/x.csv", "c.csv"}},
        {{"x.csv", "x.csv"}, {"x.csv, load 1", "x.csv, load 2"}},
        {{"a/x.csv", "b/x.csv", "a/x.csv"}, {"a/x.csv, load 1", "b/x.csv", "a/x.csv, load 2"}},
        {{"x.csv", "./x.csv"}, {"x.csv", "./x.csv"}},
        {{"X.csv", "x.csv"}, {"X.csv", "x.csv"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TConverter::SourceLabels(c.files), c.labels) << c.files.join(u' ').toStdString();

    ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    const QByteArray text = "Entry,Date,Account,Debit,Credit,Memo\n1,01/02/2024,Bank,3.00,,a\n"
                            "1,01/02/2024,Fees,,3.00,b\n,,,,,note\n";
    const QString a = Write("a/x.csv", text), b = Write("b/x.csv", text);
    TConverter conv;
    ASSERT_TRUE(conv.LoadFiles({a, b, a}));
    QStringList told;
    for (const TIssue& issue : conv.LoadIssues) told << issue.Values[0];
    EXPECT_EQ(told, (QStringList{a + ", load 1", b, a + ", load 2"}));
    EXPECT_EQ(conv.LoadLabels, told);
    EXPECT_EQ(conv.parsedfiles, (QStringList{a, b}));
}

// A load's notes of one check past what the Issues tab shows are counted in
// one line after the last one shown; the tab's count holds them all.
TEST_F(ConverterTest, LoadNotesPastTheShownOnesAreCountedInOneLine)
{
    const qsizetype shown = TConverter::WindowLinesPerCheck;
    QByteArray csv = "Entry,Date,Account,Debit,Credit\n1,01/02/2024,Bank,3.00,\n";
    for (qsizetype i = 0; i < shown + 5; ++i)
        csv += "x\n";
    csv += "1,01/02/2024,Fees,,3.00\n1;01/02/2024;Fees;;3.00\n";
    const QString file = Write("x.csv", csv);
    TConverter c;
    ASSERT_EQ(c.LoadSelectedFile(file), TLoadResult::Read);
    ASSERT_EQ(c.IssueLines.size(), shown + 1);
    EXPECT_EQ(c.IssueLines[0], "Warning - x.csv, line 3: the line is left out: it holds no comma: x");
    EXPECT_EQ(c.IssueLines[shown - 1],
              QString("Warning - x.csv, line %1: the line is left out: it holds no comma: x").arg(shown + 2));
    EXPECT_EQ(c.IssueLines[shown], "... and 6 more lines with the same issue");
    EXPECT_EQ(c.IssueCount, shown + 6);
    ASSERT_TRUE(c.ReloadLoadedCSVFile());
    EXPECT_EQ(c.IssueLines.size(), shown + 1);
    EXPECT_EQ(c.IssueCount, shown + 6);

    // A file that gave no journal line still shows what it left out.
    int checks = 0;
    c.OnIssuesChecked = [&](int) { ++checks; };
    ASSERT_TRUE(c.LoadFiles({Write("notes.csv", "Entry,Date,Account,Debit,Credit\nx\n")}));
    EXPECT_EQ(c.transactions.Count(), 0);
    EXPECT_EQ(c.IssueLines, QStringList{"Warning - notes.csv, line 2: the line is left out: it holds no comma: x"});
    EXPECT_EQ(checks, 1);
}

// Workbook cells that show other than they hold are told with the row
// they went into; the window's re-parse of the source tells them again, an
// edit of the cell in the grid drops its note, and another source has none.
TEST_F(ConverterTest, WorkbookCellsShownOtherwiseAreToldOnEachParseOfTheSource)
{
    using workbook::TSheetCell;
    const std::vector<std::vector<TSheetCell>> sheet = {
        {TSheetCell::Text("Entry"), TSheetCell::Text("Date"), TSheetCell::Text("Account"), TSheetCell::Text("Debit"),
         TSheetCell::Text("Credit")},
        {TSheetCell::Number(1, 0), TSheetCell::Date(45296, 2), TSheetCell::Text("Bank"), TSheetCell::Number(1234.5, 1)},
        {TSheetCell::Number(1, 0), TSheetCell::Date(45296, 2), TSheetCell::Text("Fees"), TSheetCell(),
         TSheetCell::Number(1234.5, 3)},
    };
    for (const char* kind : {".xlsx", ".xls"}) {
        const QString file = dir.path() + QStringLiteral("/book") + QLatin1String(kind);
        size_t row = 0;
        QString error;
        ASSERT_TRUE(workbook::WriteWorkbookFile(file, QStringLiteral("Entries"),
                                                {"General", "#,##0", "dd/mm/yyyy", "#,##0.00"},
                                                [&](std::vector<TSheetCell>& cells) {
                                                    if (row >= sheet.size())
                                                        return false;
                                                    cells = sheet[row++];
                                                    return true;
                                                },
                                                error))
            << error.toStdString();
        TConverter c;
        ASSERT_EQ(c.LoadSelectedFile(file), TLoadResult::Read);
        const QStringList expected{
            "Row 1: Warning - Date \"05/01/2024\" of cell B2 is read as 2024-05-01, but the cell holds 2024-01-05",
            "Row 1: Warning - Debit \"1,235\" is read as cell D2 shows it, but the cell holds 1234.5",
            "Row 2: Warning - Date \"05/01/2024\" of cell B3 is read as 2024-05-01, but the cell holds 2024-01-05",
            "Critical - Entry #1 is not balanced (diff:-0.50)",
        };
        EXPECT_EQ(c.IssueLines, expected) << kind;
        ASSERT_TRUE(c.ReloadLoadedCSVFile());
        EXPECT_EQ(c.IssueLines, expected) << kind;

        CurrentConvertToContext = toQBJIIF;
        TParsedTransactionView::Header();
        TParsedTransactionView::SetColumnValueFromString(c.transactions[0], TransactionColumnIndexes[crMoneyOut],
                                                         "1234.50");
        c.CheckForIssues();
        EXPECT_EQ(c.IssueLines, (QStringList{expected[0], expected[2]})) << kind;

        ASSERT_TRUE(c.LoadFileFromSource("Entry,Date,Account,Debit,Credit\n1,01/02/2024,Bank,3.00,\n"
                                         "1,01/02/2024,Fees,,3.00\n"));
        EXPECT_TRUE(c.IssueLines.isEmpty()) << kind << c.IssueLines.join("\n").toStdString();
    }
}

// Lines that no mapped column filled (no date, no account, no amount) are
// summed up first in the Issues tab, in the words the command line warns
// with, over the selected lines.
TEST_F(ConverterTest, LinesNoMappedColumnFilledAreSummedUpInTheIssues)
{
    const QString summary = QStringLiteral("%1 of %2 lines have no date, no account and no amount: no mapped "
                                           "column filled them. Check the column mapping.");
    TConverter c;
    QStringList reported;
    c.OnMessage = [&](const QString& text, const QString&) { reported.append(text); };
    ASSERT_EQ(c.LoadSelectedFile(Write("n.csv", "Memo,Comment\r\nfirst,x\r\nsecond,y\r\nthird,z\r\n")),
              TLoadResult::Read);
    ASSERT_EQ(c.transactions.Count(), 3);
    ASSERT_GE(c.IssueLines.size(), 2);
    EXPECT_EQ(c.IssueLines[0], "Warning - " + summary.arg(3).arg(3));
    EXPECT_EQ(c.IssueLines.filter("no mapped column").size(), 1);
    // Then the file's own warning: no date column, so its lines take the pinned today.
    ASSERT_GE(c.IssueLines.size(), 3);
    EXPECT_EQ(c.IssueLines[1],
              "Warning - n.csv: no column is mapped to the date, so every line is dated today, 2024-06-01");
    EXPECT_TRUE(c.IssueLines[2].contains("Account Name is missing")) << c.IssueLines[2].toStdString();
    // The summary adds no problem to the count.
    EXPECT_EQ(c.IssueCount, c.IssueLines.size() - 1);
    reported.clear();
    c.ReportJournalIssues(c.PrepareTransactionList(), toQBJIIF);
    EXPECT_EQ(reported.filter("no mapped column"), QStringList{"warning: " + summary.arg(3).arg(3)});

    c.transactions[0]->SetSelected(false);
    c.CheckForIssues();
    EXPECT_EQ(c.IssueLines[0], "Warning - " + summary.arg(2).arg(2));

    // A mapped journal has no summary.
    ASSERT_TRUE(c.LoadFiles({Write("j.csv", "Entry,Date,Account,Debit,Credit,Memo\n1,01/02/2024,Bank,3.00,,a\n"
                                            "1,01/02/2024,,,3.00,b\n")}));
    ASSERT_EQ(c.transactions.Count(), 2);
    EXPECT_TRUE(c.IssueLines.filter("no mapped column").isEmpty()) << c.IssueLines.join("\n").toStdString();

    // Random bytes saved as a delimited file: every line is counted.
    QByteArray bytes(200 * 1024, 0);
    uint32_t x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x);
    }
    ASSERT_TRUE(c.LoadFiles({Write("random.csv", bytes)}));
    ASSERT_GT(c.transactions.Count(), 100);
    const int n = c.transactions.Count();
    EXPECT_EQ(c.IssueLines.value(0), "Warning - " + summary.arg(n).arg(n));
}

TEST_F(ConverterTest, SettingsThatChangeALoad)
{
    struct Case {
        QByteArray ini;
        int tab;
        TConvertToContext context;
        QString encoding, dates;
        int outputEncoding;
    };
    const Case cases[] = {
        {"", 0, toQBJIIF, "Auto", "M/D/Y", 0},
        {"outputtab=1\ninputencodingcsv=Unicode\ncsvinputdateformat=D/M/Y\noutputencoding=UTF8\n", 1,
         toQBJ, "Unicode", "D/M/Y", 2},
        {"outputtab=5\ninputencodingcsv=Klingon\ncsvinputdateformat=x\noutputencoding=EBCDIC\n", 0,
         toQBJIIF, "Auto", "M/D/Y", 0},
    };
    for (const Case& k : cases) {
        const QString file = Write("s.ini", "[main]\n" + k.ini);
        TStorage st;
        OpenStore(st, file);
        TConverter c;
        c.ReadSettings(st);
        EXPECT_EQ(c.OutputTab, k.tab) << k.ini.toStdString();
        EXPECT_EQ(CurrentConvertToContext, k.context);
        EXPECT_EQ(c.InputEncoding, k.encoding);
        EXPECT_EQ(c.InputDateFormat, k.dates);
        EXPECT_EQ(c.OutputEncodingIndex, k.outputEncoding);
    }

    // A profile is selected only when it is listed.
    const QString folder = AppStorage().StorageSubfolder("CSV Mappings");
    QFile f(folder + "Mine.csvmap");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TConverter c;
    c.UpdateMappingsList("Mine");
    EXPECT_EQ(c.ProfileName, QString("Mine"));
    EXPECT_EQ(c.MappingProfiles, (QStringList{"[auto]", "Mine"}));
    c.UpdateMappingsList("Gone");
    EXPECT_TRUE(c.ProfileName.isEmpty());
}

TEST_F(ConverterTest, CommandLineSplitAndFileKinds)
{
    EXPECT_TRUE(TConverter::IsSwitch("/OUTPUT"));
    EXPECT_TRUE(TConverter::IsSwitch("/output=yes"));
    EXPECT_FALSE(TConverter::IsSwitch("/tmp/journal.csv"));  // another "/": a file name
    EXPECT_FALSE(TConverter::IsSwitch("/tmp"));  // names an existing file or folder
    EXPECT_FALSE(TConverter::IsSwitch("OUTPUT"));
    const TCommandLine cl = TConverter::SplitCommandLine({"/output=yes", "a.csv", "/X", "b.iif"});
    EXPECT_TRUE(cl.OutputMode);
    EXPECT_EQ(cl.Files, (QStringList{"a.csv", "b.iif"}));
    EXPECT_EQ(cl.Switches, (QStringList{"output=yes", "X"}));
    EXPECT_FALSE(TConverter::SplitCommandLine({"/OUTPUTS", "a.csv"}).OutputMode);

    TConverter c;
    EXPECT_EQ(c.FileType("a.CSV"), ftCSV);
    EXPECT_EQ(c.FileType("a.xlsm"), ftCSV);
    EXPECT_EQ(c.FileType("a.XL"), ftCSV);  // a partial extension counts
    EXPECT_EQ(c.FileType("a.pdf"), ftPDF);
    EXPECT_EQ(c.FileType("a.qfx"), ftOFX);
    EXPECT_EQ(c.FileType("a.940"), ftMT940);
    EXPECT_EQ(c.FileType("a.doc"), ftUnknown);
    EXPECT_EQ(c.FileType("noext"), ftUnknown);
}

TEST_F(ConverterTest, ProposedOutputName)
{
    TConverter c;
    c.FileName = "/data/bank.csv";
    CurrentConvertToContext = toQBJIIF;
    EXPECT_EQ(c.ProposedOutputName(), QString("bank.iif"));
    c.FileName = "/data/old.IIF";
    EXPECT_EQ(c.ProposedOutputName(), QString("old-new.iif"));
    CurrentConvertToContext = toQBJ;
    EXPECT_EQ(c.ProposedOutputName(), QString("old.qbj"));
}


TEST_F(ConverterTest, WindowConversionPerFileAndTheQbjGate)
{
    TConverter c;
    QStringList messages;
    c.OnMessage = [&](const QString& t, const QString&) { messages.append(t); };
    const QString a = Write("a.csv", "Entry,Date,Account,Debit,Credit\r\n1,01/02/2024,Bank,3.00,\r\n"
                                     "1,01/02/2024,Fees,,3.00\r\n");
    const QString b = Write("b.csv", "Entry,Date,Account,Debit,Credit\r\n1,01/03/2024,Bank,4.00,\r\n"
                                     "1,01/03/2024,Fees,,4.00\r\n");
    c.LoadFiles({a, b});
    ASSERT_EQ(c.transactions.Count(), 4);
    EXPECT_EQ(c.parsedfiles, (QStringList{a, b}));
    EXPECT_EQ(c.FileName, b);

    TTransactionRefs list;
    ASSERT_TRUE(c.PrepareConversion(list));  // IIF tab: no check
    EXPECT_TRUE(c.WriteConversion(QString(), list, true));
    EXPECT_TRUE(QFile::exists(dir.path() + "/a.IIF"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/b.IIF"));
    EXPECT_EQ(messages, QStringList{"Converted files are created in the same directory as original files."});

    // The QBJ tab refuses a journal without account numbers and types.
    messages.clear();
    c.OutputTab = 1;
    EXPECT_FALSE(c.PrepareConversion(list));
    EXPECT_EQ(CurrentConvertToContext, toQBJ);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The file is not ready for conversion.\r\n"));
}

TEST_F(ConverterTest, ReviewedMappingIsStoredAndUsed)
{
    TConverter c;
    c.UpdateMappingsList(QString());
    const QString f = Write("odd.csv", "Ref;Booked;Ledger;Out;In;Text;Who\r\n"
                                       "4;04/05/2024;Bank;;20.00;rent;Landlord\r\n");
    EXPECT_EQ(c.LoadSelectedFile(f), TLoadResult::Read);
    EXPECT_EQ(c.NextMappingName(), QString("Mapping1"));
    TCSVConfig m = c.conf;
    m.NameField = "Text";
    m.MemoField = "Who";
    ASSERT_TRUE(c.ApplyReviewedMapping(m, "Mapping1"));
    EXPECT_EQ(c.ProfileName, QString("Mapping1"));
    EXPECT_EQ(AppStorage().ReadString("CurrentProfile", ""), QString("Mapping1"));
    EXPECT_EQ(c.NextMappingName(), QString("Mapping2"));
    ASSERT_EQ(c.transactions.Count(), 1);  // re-parsed with the stored profile
    EXPECT_EQ(c.transactions[0]->Payee(), QString("rent"));
    EXPECT_EQ(c.transactions[0]->Memo(), QString("Landlord"));

    // A selected profile that cannot be read: the file is not parsed.
    QStringList messages;
    c.OnMessage = [&](const QString& t, const QString&) { messages.append(t); };
    c.ProfileName = "Gone";
    EXPECT_EQ(c.LoadSelectedFile(f), TLoadResult::Failed);
    EXPECT_EQ(messages, QStringList{"Could not load the mapping profile Gone"});
    EXPECT_EQ(c.transactions.Count(), 1);  // what was loaded before stays
    c.ProfileName = "Mapping1";

    // Back to the guess.
    c.SelectProfile("[auto]");
    EXPECT_TRUE(c.ProfileName.isEmpty());
    ASSERT_EQ(c.transactions.Count(), 1);

    // What the window stores when it closes.
    TStorage st;
    OpenStore(st, dir.path() + "/w.ini");
    st.WriteString("CurrentProfile", "x");
    c.WriteSettings(st);
    EXPECT_FALSE(st.ValueStored("CurrentProfile"));
    EXPECT_EQ(st.ReadString("inputencodingcsv", ""), QString("Auto"));
    EXPECT_EQ(st.ReadInteger("outputtab", -1), 0);
}


TEST_F(ConverterTest, ALineWiderThanASheetIsRefusedOnEveryRoad)
{
    TConverter c;
    c.UpdateMappingsList(QString());
    QStringList messages;
    c.OnMessage = [&](const QString& t, const QString&) { messages.append(t); };
    const QByteArray table = "Date,Amount,Memo\r\n01/15/2024,10.00,rent\r\n";
    QByteArray wideLine = "1";
    for (int i = 1; i < 16385; ++i)
        wideLine += ",1";
    const QString refusal = "Line 3 has 16385 fields, more than the 16384 columns a table can have; "
                            "nothing was read. Check that the field separator is right, or split the "
                            "table into parts of at most 16384 columns.";

    ASSERT_EQ(c.LoadSelectedFile(Write("good.csv", table)), TLoadResult::Read);
    ASSERT_EQ(c.transactions.Count(), 1);
    // A file: refused, what was loaded before stays, the wide text is dropped.
    EXPECT_EQ(c.LoadSelectedFile(Write("wide.csv", table + wideLine + "\r\n")), TLoadResult::Failed);
    EXPECT_EQ(messages, QStringList{"wide.csv: " + refusal});
    EXPECT_EQ(c.transactions.Count(), 1);
    EXPECT_TRUE(c.Source.IsEmpty());
    EXPECT_FALSE(c.SourceHasText);
    // One field fewer is read.
    messages.clear();
    wideLine.chop(2);
    EXPECT_EQ(c.LoadSelectedFile(Write("widest.csv", table + wideLine + "\r\n")), TLoadResult::Read);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    wideLine += ",1";

    // Pasted text.
    messages.clear();
    EXPECT_TRUE(c.LoadFileFromSource(QString::fromLatin1(table + wideLine)));
    EXPECT_EQ(messages, QStringList{"clipboard: " + refusal});
    EXPECT_EQ(c.transactions.Count(), 0);

    // Through a stored profile: the profile's separator counts.
    ASSERT_EQ(c.LoadSelectedFile(Write("good.csv", table)), TLoadResult::Read);
    ASSERT_TRUE(c.ApplyReviewedMapping(c.conf, "Mapping1"));
    messages.clear();
    EXPECT_EQ(c.LoadSelectedFile(Write("wide.csv", table + wideLine + "\r\n")), TLoadResult::Failed);
    EXPECT_EQ(messages, QStringList{"wide.csv: " + refusal});
}

TEST_F(ConverterTest, LinesReadStraightFromTheBytesMatchTheWholeText)
{
    const QByteArray inputs[] = {
        "a,b\r\nc,d\r\n",          "a\rb\rc",         "a\n\nb\r\n\r\n",
        "\xEF\xBB\xBFx\r\ny\xC3\xA9", "caf\xE9\r\nna\xEF" "ve", "\r\n\r\n",
        "",                          QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10),
    };
    for (const QString& enc : TConverter::InputEncodingItems()) {
        for (const QByteArray& bytes : inputs) {
            const QString f = Write("l.csv", bytes);
            QString text, error;
            QStringList lines;
            bool n1 = false, n2 = false;
            ASSERT_TRUE(TConverter::ReadTextFile(f, enc, text, n1, error));
            ASSERT_TRUE(TConverter::ReadTextLines(f, enc, lines, n2, error));
            EXPECT_EQ(n1, n2);
            EXPECT_EQ(lines, TConverter::SplitTextLines(text))
                << enc.toStdString() << ": " << bytes.toHex().toStdString();
        }
    }
}

// A line longer than a piece of work (see WorkSteps.h) is decoded a piece
// at a time: what comes back is what Qt decodes from the whole, also where
// a character stands across the end of a piece or a byte-order mark
// begins one.
TEST_F(ConverterTest, ALongLineReadsAsTheWholeOfItDecoded)
{
    const QByteArray a(kWorkPiece - 1, 'a'), b(kWorkPiece, 'b');
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : QString(kWorkPiece / 2 - 2, QChar(u'x')) + QString::fromUtf16(u"\U0001F600") + "yz")
        utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"UTF-8, a character across a piece's end", a + "\xC3\xA9" + b, QString::fromUtf8(a + "\xC3\xA9" + b)},
        {"UTF-8, a byte-order mark where a piece begins", a + "z\xEF\xBB\xBF\xC3\xA9" + b,
         QString::fromUtf8(a + "z\xEF\xBB\xBF\xC3\xA9" + b)},
        {"plain ASCII", a + b, QString::fromLatin1(a + b)},
        {"not UTF-8: ANSI", a + "\xE9" + b, rtl::DecodeText(a + "\xE9" + b, rtl::SystemAnsiCodePage())},
        {"UTF-16, a pair across a piece's end", utf16, QStringDecoder(QStringConverter::Utf16LE).decode(utf16)},
        {"UTF-16, an odd byte at the end", utf16 + "q", QStringDecoder(QStringConverter::Utf16LE).decode(utf16 + "q")},
    };
    for (const Case& c : cases) {
        const QString f = Write("long.csv", c.bytes);
        QStringList lines;
        QString text, error;
        bool nothing = false;
        ASSERT_TRUE(TConverter::ReadTextLines(f, "Auto", lines, nothing, error)) << c.what;
        ASSERT_EQ(lines.size(), 1) << c.what;
        EXPECT_TRUE(lines[0] == c.text) << c.what;
        ASSERT_TRUE(TConverter::ReadTextFile(f, "Auto", text, nothing, error)) << c.what;
        EXPECT_TRUE(text == c.text) << c.what;
    }
}

// A file of one line of megabytes: every stage of the load (reading and
// splitting it, joining and keeping it, the guess) gives a turn along the
// way, so every megabyte more gives each stage more of them.
TEST_F(ConverterTest, EachStageOfALoadStepsAlongALongLine)
{
    const TStepAfterEveryPiece everyPiece;
    struct TStages {
        int reading = 0, keeping = 0, guessing = 0;
    };
    auto load = [&](qsizetype megabytes) {
        QByteArray words(megabytes * kWorkPiece, ' ');
        for (qsizetype i = 0; i < words.size(); ++i)
            if (i % 7 != 6)
                words[i] = char('a' + i % 23);
        const QString file = Write("oneline.csv", words);
        TConverter c;
        TStages stages;
        c.OnProgress = [&](int) {
            if (!c.Source.IsEmpty())
                ++stages.guessing;
            else
                ++(c.lines.isEmpty() ? stages.reading : stages.keeping);
        };
        EXPECT_TRUE(c.ShowCSVFile(file));
        EXPECT_EQ(c.Source.Line(0), QString::fromLatin1(words));
        return stages;
    };
    const TStages small = load(1), large = load(5);
    EXPECT_GE(large.reading - small.reading, 4 * 3);  // read, looked at, split
    EXPECT_GE(large.keeping - small.keeping, 4);  // packed
    EXPECT_GE(large.guessing - small.guessing, 4 * 3);  // upper-cased, normalised, searched
}

// What the progress hook does while it runs (an event that upper-cases a
// long text) runs no step of the load: the hook is never entered again,
// whether it runs between the stages or along them.
TEST_F(ConverterTest, TheProgressHookIsNotEnteredAgainFromWhatItDoes)
{
    const TStepAfterEveryPiece everyPiece;
    const QString text(2 * kWorkPiece, QChar(u'a'));
    TConverter c;
    int depth = 0, deepest = 0, calls = 0;
    c.OnProgress = [&](int) {
        ++calls;
        deepest = std::max(deepest, ++depth);
        EXPECT_EQ(rtl::AnsiUpperCase(text).size(), text.size());
        --depth;
    };
    ASSERT_TRUE(c.LoadFiles({Write("j.csv", "Entry,Date,Account,Debit,Credit\n1,01/02/2024,Bank,3.00,\n"
                                            "1,01/02/2024,Fees,,3.00\n")}));
    EXPECT_GE(calls, 3);
    EXPECT_EQ(deepest, 1);
}

// A balanced journal of `entries` two-line entries.
QString WriteJournal(const QString& folder, const QString& name, int entries)
{
    std::string bytes = "Entry,Date,Account,Debit,Credit,Memo\r\n";
    bytes.reserve(size_t(entries) * 2 * 48);
    char line[160];
    for (int i = 1; i <= entries; ++i) {
        bytes.append(line, size_t(std::snprintf(line, sizeof line,
                                                "%d,01/15/2024,Checking,,%d.25,Line %d\r\n"
                                                "%d,01/15/2024,Sales,%d.25,,Line %d\r\n",
                                                i, i, i, i, i, i)));
    }
    const QString path = folder + u'/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// The big load allocates a great deal; filling every new block (a
// debugging aid of AddressSanitizer, not a check) would double its time.
extern "C" const char* __asan_default_options()
{
    return "max_malloc_fill_size=0";
}

// While a load runs, pending events are processed (the window refreshes),
// also while the file is read and its source kept, before the first row;
// every action that would touch the lists being filled is refused then.
TEST_F(ConverterTest, ActionsQueuedDuringALoadAreRefused)
{
    const TStepAfterEveryPiece everyPiece;
    int argc = 1;
    char arg0[] = "converter_test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    const QString big = WriteJournal(dir.path(), "big.csv", 100000);  // 200,000 lines
    const QString small = WriteJournal(dir.path(), "small.csv", 2);

    TConverter c;
    c.OutputTab = 0;  // IIF
    c.SetToContext();
    int started = 0, finished = 0, cleared = 0, progress = 0, whileReading = 0, whileKeeping = 0;
    c.OnWorkStarted = [&](TBusyWork) { ++started; };
    c.OnWorkFinished = [&](TBusyWork) { ++finished; };
    c.OnCleared = [&] { ++cleared; };
    c.OnProgress = [&](int) {
        ++progress;
        EXPECT_TRUE(c.Busy());
        // Before the first row: the lines not read yet, or read and not
        // kept as the source yet.
        if (c.transactions.Count() == 0 && c.Source.IsEmpty())
            ++(c.lines.isEmpty() ? whileReading : whileKeeping);
        // What the window does: pending events run, user input does not.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    // Every action a queued event could start while the load runs.
    std::map<std::string, bool> ran;
    const std::map<std::string, std::function<bool()>> actions = {
        {"second load", [&] { return c.LoadFiles({small}); }},
        {"one file", [&] { return c.LoadSelectedFile(small) != TLoadResult::Refused; }},
        {"paste", [&] { return c.LoadFileFromSource("Entry,Date,Account,Debit\r\n1,1/1/24,A,1\r\n"); }},
        {"profile change", [&] { return c.SelectProfile("[auto]"); }},
        {"input settings", [&] { return c.ApplyCSVInputSettings(); }},
        {"reload", [&] { return c.ReloadFile(); }},
        {"re-parse", [&] { return c.ReloadLoadedCSVFile(); }},
        {"parse", [&] { return c.ParseCSV(0) >= 0; }},
        {"clear", [&] { return c.ClearListView(); }},
        {"year", [&] { return c.AdjustYear(2020); }},
        {"sign", [&] { return c.ReverseAmountSign(); }},
        {"mapping", [&] { return c.ApplyReviewedMapping(c.conf, QString()); }},
        {"convert", [&] {
             TTransactionRefs list;
             return c.PrepareConversion(list);
         }},
        {"write", [&] { return c.WriteConversion(dir.path() + "/out.iif", {}, false); }},
        {"journal check", [&] { return c.CheckForIssues() >= 0; }},
    };
    for (const auto& [name, action] : actions)
        QTimer::singleShot(0, &app, [&, name = name, action = action] {
            EXPECT_TRUE(c.Busy()) << name;
            ran[name] = action();
        });

    ASSERT_TRUE(c.LoadFiles({big}));
    EXPECT_FALSE(c.Busy());
    EXPECT_GE(progress, 1);
    // Not only at the start and between the steps: also along the way
    // through the 200,001 lines split and the 9 MB of source packed.
    EXPECT_GT(whileReading, 3);
    EXPECT_GT(whileKeeping, 1);
    ASSERT_EQ(ran.size(), actions.size()) << "the queued actions ran during the load";
    for (const auto& [name, result] : ran)
        EXPECT_FALSE(result) << name << " ran while the converter was busy";
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(cleared, 1);

    // The load is whole and untouched.
    ASSERT_EQ(c.transactions.Count(), 200000);
    EXPECT_EQ(c.transactions[0]->Entry(), "1");
    EXPECT_DOUBLE_EQ(c.transactions[0]->AmountIn(), 1.25);
    EXPECT_EQ(c.transactions[199999]->Entry(), "100000");
    EXPECT_DOUBLE_EQ(c.transactions[199999]->AmountOut(), 100000.25);
    EXPECT_EQ(rtl::YearOf(c.transactions[0]->Date()), 2024);
    EXPECT_EQ(c.FileName, big);
    EXPECT_EQ(c.IssueCount, 0);

    // Once the load is over the same actions run again.
    EXPECT_TRUE(c.ReverseAmountSign());
    EXPECT_DOUBLE_EQ(c.transactions[0]->AmountOut(), 1.25);
    EXPECT_TRUE(c.LoadFiles({small}));
    EXPECT_EQ(c.transactions.Count(), 4);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(finished, 3);
}

// The journal check of the Issues tab lists the first lines of each check
// and counts the rest in one line right after the last one shown, as it
// does a load's notes; the count holds them all. Outside a load the check
// is work of its own: begun and ended once, with steps along it, and
// refused while it runs.
TEST_F(ConverterTest, TheJournalCheckListsTheFirstLinesOfEachCheckAndRunsAsWork)
{
    const TStepAfterEveryPiece everyPiece;
    const qsizetype shown = TConverter::WindowLinesPerCheck;
    const int lines = 5200;  // more lines than one piece of work checks (kWorkPiece / kWorkPerLine)
    TConverter c;
    c.OutputTab = 0;  // IIF: nothing to tell
    c.SetToContext();
    ASSERT_EQ(c.LoadSelectedFile(WriteJournal(dir.path(), "j.csv", lines / 2)), TLoadResult::Read);
    ASSERT_EQ(c.IssueCount, 0);

    // QBJ: every line's account lacks its number and its type.
    c.OutputTab = 1;
    c.SetToContext();
    int started = 0, finished = 0, steps = 0, told = -1;
    // Told as a check, not as a load: the window leaves its caption then.
    c.OnWorkStarted = [&](TBusyWork work) {
        ++started;
        EXPECT_EQ(work, TBusyWork::Check);
    };
    c.OnWorkFinished = [&](TBusyWork work) {
        ++finished;
        EXPECT_EQ(work, TBusyWork::Check);
        EXPECT_EQ(c.BusyWork(), TBusyWork::None);
    };
    c.OnProgress = [&](int) {
        ++steps;
        EXPECT_TRUE(c.Busy());
        EXPECT_EQ(c.BusyWork(), TBusyWork::Check);
        EXPECT_EQ(c.CheckForIssues(), -1);
    };
    c.OnIssuesChecked = [&](int count) {
        EXPECT_TRUE(c.Busy());
        told = count;
    };
    EXPECT_EQ(c.CheckForIssues(), 2 * lines);
    EXPECT_FALSE(c.Busy());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_GE(steps, 1);
    EXPECT_EQ(told, 2 * lines);
    EXPECT_EQ(c.IssueCount, 2 * lines);

    const QString number = "Row %1: Critical - Account Number is missing";
    const QString type = "Row %1: Critical - Account Type (Bank, Income, Expense, etc.) is missing";
    const QString more = QString("... and %1 more lines with the same issue").arg(lines - shown);
    ASSERT_EQ(c.IssueLines.size(), 2 * shown + 2);
    EXPECT_EQ(c.IssueLines[0], number.arg(1));
    EXPECT_EQ(c.IssueLines[1], type.arg(1));
    EXPECT_EQ(c.IssueLines[2 * shown - 2], number.arg(shown));
    EXPECT_EQ(c.IssueLines[2 * shown - 1], more);
    EXPECT_EQ(c.IssueLines[2 * shown], type.arg(shown));
    EXPECT_EQ(c.IssueLines[2 * shown + 1], more);
}

TEST_F(ConverterTest, HooksFollowTheSourceAndAFailedLoadEndsTheBusyState)
{
    TConverter c;
    int sourceChanged = 0, finished = 0;
    c.OnSourceChanged = [&] { ++sourceChanged; };
    c.OnWorkFinished = [&](TBusyWork) { ++finished; };
    c.LoadFileFromSource("Entry,Date,Account,Debit,Credit\r\n1,01/02/2024,Bank,3.00,\r\n"
                         "1,01/02/2024,Fees,,3.00\r\n");
    EXPECT_EQ(sourceChanged, 1);
    EXPECT_TRUE(c.SourceHasText);
    c.ClearSourceView();
    EXPECT_EQ(sourceChanged, 2);
    EXPECT_FALSE(c.SourceHasText);

    // A file that cannot be read: reported, and the converter is free again.
    QStringList messages;
    c.OnMessage = [&](const QString& text, const QString&) { messages.append(text); };
    EXPECT_EQ(c.LoadSelectedFile(dir.path() + "/missing.csv"), TLoadResult::Failed);
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_FALSE(c.Busy());
    EXPECT_EQ(finished, 2);
}

}  // namespace
