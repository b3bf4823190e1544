// End-to-end tests of the command line: the built program is run on
// journal files under a temporary HOME and XDG_CONFIG_HOME.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <utility>

#include "app/qt_print.h"
#include "formats/QBJMask.h"

namespace {

const QString kData = QStringLiteral(TALVO_TEST_DATA "/app/");

struct RunResult {
    int code = -1;
    QByteArray err;
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The IIF of journal.csv (and of the same journal as a workbook).
const QByteArray kJournalIIF =
    "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tCLASS\tAMOUNT\tMEMO\r\n"
    "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tCLASS\tAMOUNT\tMEMO\r\n"
    "!ENDTRNS\r\n"
    "TRNS\t01/15/24\tGENERAL JOURNAL\tChecking\t1\tAcme Ltd\tAdmin\t-100.00\tOffice supplies\r\n"
    "SPL\t01/15/24\tGENERAL JOURNAL\tOffice Expense\t1\tAcme Ltd\tAdmin\t100.00\tOffice supplies\r\n"
    "ENDTRNS\r\n"
    "TRNS\t01/16/24\tGENERAL JOURNAL\tChecking\t2\tSmith\t\t1250.50\tDeposit R&D\r\n"
    "SPL\t01/16/24\tGENERAL JOURNAL\tSales\t2\tSmith\t\t-1250.50\tDeposit R&D\r\n"
    "ENDTRNS\r\n"
    "TRNS\t02/01/24\tGENERAL JOURNAL\tPayroll Expenses\t3\tJones\tOps\t75.25\tWages\r\n"
    "SPL\t02/01/24\tGENERAL JOURNAL\tChecking\t3\tJones\tOps\t-75.25\tWages\r\n"
    "ENDTRNS\r\n";

const QByteArray kIIFHeader =
    "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tCLASS\tAMOUNT\tMEMO\r\n"
    "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tCLASS\tAMOUNT\tMEMO\r\n"
    "!ENDTRNS\r\n";

class CommandLineTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString Config() const { return home.path() + QStringLiteral("/config"); }
    QString Path(const QString& name) const { return home.path() + u'/' + name; }
    QString Settings() const { return Config() + QStringLiteral("/Brivent/talvo.ini"); }

    RunResult Run(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", Config());
        env.insert("LC_ALL", "C.UTF-8");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(TALVO_EXE), args);
        RunResult r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = "timeout";
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError();
        return r;
    }

    // Converts `bad` and its clean twin, written as bad.csv and clean.csv,
    // into IIF files: both are written, byte for byte alike. The runs are
    // given back for their warnings.
    std::pair<RunResult, RunResult> RunTwins(const char* what, const QByteArray& bad, const QByteArray& clean)
    {
        return RunTwins(what, bad, [&](const RunResult&) { return clean; });
    }
    // The same with the clean twin made after the bad one ran, from its run.
    std::pair<RunResult, RunResult> RunTwins(const char* what, const QByteArray& bad,
                                             const std::function<QByteArray(const RunResult&)>& clean)
    {
        WriteAll(Path("bad.csv"), bad);
        std::pair<RunResult, RunResult> r;
        r.first = Run({"/OUTPUT", Path("bad.csv"), Path("bad.iif")});
        WriteAll(Path("clean.csv"), clean(r.first));
        r.second = Run({"/OUTPUT", Path("clean.csv"), Path("clean.iif")});
        EXPECT_EQ(r.first.code, 0) << what << ": " << r.first.err.toStdString();
        EXPECT_EQ(r.second.code, 0) << what << ": " << r.second.err.toStdString();
        EXPECT_EQ(ReadAll(Path("bad.iif")), ReadAll(Path("clean.iif"))) << what;
        return r;
    }
};

TEST_F(CommandLineTest, JournalCsvToExactIifBytes)
{
    const QString out = Path("journal.iif");
    const RunResult r = Run({"/OUTPUT", kData + "journal.csv", out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(out), kJournalIIF);
    // The settings files are placed and the install identifier is kept.
    EXPECT_TRUE(QFile::exists(Config() + "/Brivent/brivent.ini"));
    EXPECT_TRUE(ReadAll(Config() + "/Brivent/brivent.ini").contains("cin="));
}

TEST_F(CommandLineTest, WorkbooksGiveTheSameBytes)
{
    for (const char* name : {"journal.xlsx", "journal.xls"}) {
        const QString out = Path(QString::fromLatin1(name) + ".iif");
        const RunResult r = Run({"/output", kData + name, out});
        EXPECT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
        EXPECT_EQ(ReadAll(out), kJournalIIF) << name;
    }
}

TEST_F(CommandLineTest, QbjIsWellFormedAndHoldsTheJournal)
{
    const QString out = Path("journal.qbj");
    const RunResult r = Run({"/OUTPUT=yes", kData + "journal.csv", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QXmlStreamReader xml(ReadAll(out));
    QStringList accounts, vendors, customers, employees, classes, memos, amounts, refs;
    QString company, root;
    int entries = 0, debits = 0, credits = 0;
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (root.isEmpty())
                root = xml.name().toString();
            path.append(xml.name().toString());
            const QString n = xml.name().toString();
            if (n == "JournalEntryAdd")
                ++entries;
            else if (n == "JournalDebitLine")
                ++debits;
            else if (n == "JournalCreditLine")
                ++credits;
        } else if (xml.isEndElement()) {
            path.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace() && path.size() >= 2) {
            const QString n = path.last(), parent = path[path.size() - 2];
            const QString t = xml.text().toString();
            if (n == "Name" && parent == "AccountAdd")
                accounts.append(t);
            else if (n == "Name" && parent == "VendorAdd")
                vendors.append(t);
            else if (n == "Name" && parent == "CustomerAdd")
                customers.append(t);
            else if (n == "Name" && parent == "AFXInfo" && path.contains("EmployeeAdd"))
                employees.append(t);
            else if (n == "Name" && parent == "ClassAdd")
                classes.append(t);
            else if (n == "CompanyName")
                company = t;
            else if (n == "Memo")
                memos.append(t);
            else if (n == "Amount")
                amounts.append(t);
            else if (n == "RefNumber")
                refs.append(t);
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, QString("SGJEChangeList"));
    accounts.sort();
    EXPECT_EQ(accounts, (QStringList{"Checking", "Office Expense", "Payroll Expenses", "Sales"}));
    EXPECT_EQ(vendors, QStringList{"Acme Ltd"});
    EXPECT_EQ(customers, QStringList{"Smith"});
    EXPECT_EQ(employees, QStringList{"Jones"});
    classes.sort();
    EXPECT_EQ(classes, (QStringList{"Admin", "Ops"}));
    EXPECT_EQ(company, QString("Company 1"));
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(debits, 3);
    EXPECT_EQ(credits, 3);
    EXPECT_EQ(refs, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(amounts, (QStringList{"100.00", "100.00", "1250.50", "1250.50", "75.25", "75.25"}));
    EXPECT_TRUE(memos.contains("Deposit R&D"));
}

TEST_F(CommandLineTest, TwoSourcesInArgumentOrder)
{
    WriteAll(Path("b.csv"), "Entry,Date,Account,Debit,Credit,Memo\r\n"
                            "9,03/01/2024,Bank,5.00,,from b\r\n"
                            "9,03/01/2024,Fees,,5.00,from b\r\n");
    WriteAll(Path("a.csv"), "Entry,Date,Account,Debit,Credit,Memo\r\n"
                            "1,03/02/2024,Bank,7.00,,from a\r\n"
                            "1,03/02/2024,Fees,,7.00,from a\r\n");
    const QString out = Path("both.iif");
    const RunResult r = Run({"/OUTPUT", Path("b.csv"), Path("a.csv"), out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(out),
              kIIFHeader +
                  "TRNS\t03/01/24\tGENERAL JOURNAL\tBank\t9\t\t\t5.00\tfrom b\r\n"
                  "SPL\t03/01/24\tGENERAL JOURNAL\tFees\t9\t\t\t-5.00\tfrom b\r\n"
                  "ENDTRNS\r\n"
                  "TRNS\t03/02/24\tGENERAL JOURNAL\tBank\t1\t\t\t7.00\tfrom a\r\n"
                  "SPL\t03/02/24\tGENERAL JOURNAL\tFees\t1\t\t\t-7.00\tfrom a\r\n"
                  "ENDTRNS\r\n");
}

TEST_F(CommandLineTest, OutputEncodingSetting)
{
    // A UTF-8 input without byte-order mark is read as UTF-8 by "Auto".
    WriteAll(Path("u.csv"), "Entry,Date,Account,Debit,Credit,Memo\r\n"
                            "1,03/01/2024,Caf\xC3\xA9,5.00,,cr\xC3\xA8me\r\n"
                            "1,03/01/2024,Fees,,5.00,x\r\n");
    const QByteArray body = "TRNS\t03/01/24\tGENERAL JOURNAL\tCaf\xC3\xA9\t1\t\t\t5.00\tcr\xC3\xA8me\r\n"
                            "SPL\t03/01/24\tGENERAL JOURNAL\tFees\t1\t\t\t-5.00\tx\r\n"
                            "ENDTRNS\r\n";

    // Default "Western": one byte per accented letter, no byte-order mark.
    RunResult r = Run({"/OUTPUT", Path("u.csv"), Path("w.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QByteArray western = kIIFHeader + body;
    western.replace("\xC3\xA9", "\xE9");
    western.replace("\xC3\xA8", "\xE8");
    EXPECT_EQ(ReadAll(Path("w.iif")), western);

    WriteAll(Settings(), "[main]\noutputencoding=UTF8\n");
    r = Run({"/OUTPUT", Path("u.csv"), Path("u.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("u.iif")), "\xEF\xBB\xBF" + kIIFHeader + body);
    // The program keeps the stored setting.
    EXPECT_TRUE(ReadAll(Settings()).contains("outputencoding=UTF8"));
}

TEST_F(CommandLineTest, StoredProfileNamedByCurrentProfile)
{
    // Name and memo are swapped by the profile; a guess would never do that.
    WriteAll(Path("odd.csv"), "Ref;Booked;Ledger;Out;In;Text;Who\r\n"
                              "4;04/05/2024;Bank;;20.00;rent;Landlord\r\n"
                              "4;04/05/2024;Rent;20.00;;rent;Landlord\r\n");
    WriteAll(Config() + "/Brivent/CSV Mappings/Mine.csvmap",
             "\xEF\xBB\xBF"
             "DATE=Booked\nMEMO=Who\nNAME=Text\nOUT=Out\nIN=In\nACCOUNT=Ledger\nENTRY=Ref\n"
             "SPLITCOUNT=0\nHASHEADER=1\nSTARTLINE=1\nFIELDSEPARATOR=;\n");
    WriteAll(Settings(), "[main]\nCurrentProfile=Mine\n");
    const RunResult r = Run({"/OUTPUT", Path("odd.csv"), Path("odd.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("odd.iif")),
              kIIFHeader +
                  "TRNS\t04/05/24\tGENERAL JOURNAL\tBank\t4\trent\t\t-20.00\tLandlord\r\n"
                  "SPL\t04/05/24\tGENERAL JOURNAL\tRent\t4\trent\t\t20.00\tLandlord\r\n"
                  "ENDTRNS\r\n");
}

TEST_F(CommandLineTest, DefaultEntryNumberUsesTheDateAsFinallyRead)
{
    // 03/04/2024 first reads as March 4 (M/D/Y); 13/04/2024 proves D/M/Y and
    // every date is read again: the entry numbers follow the final dates.
    WriteAll(Path("d.csv"), "Date,Account,Debit,Credit,Memo\r\n"
                            "03/04/2024,Bank,10.00,,a\r\n"
                            "03/04/2024,Sales,,10.00,a\r\n"
                            "13/04/2024,Bank,2.00,,b\r\n"
                            "13/04/2024,Sales,,2.00,b\r\n");
    const RunResult r = Run({"/OUTPUT", Path("d.csv"), Path("d.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("d.iif")),
              kIIFHeader +
                  "TRNS\t04/03/24\tGENERAL JOURNAL\tBank\t2024-04-03\t\t\t10.00\ta\r\n"
                  "SPL\t04/03/24\tGENERAL JOURNAL\tSales\t2024-04-03\t\t\t-10.00\ta\r\n"
                  "ENDTRNS\r\n"
                  "TRNS\t04/13/24\tGENERAL JOURNAL\tBank\t2024-04-13\t\t\t2.00\tb\r\n"
                  "SPL\t04/13/24\tGENERAL JOURNAL\tSales\t2024-04-13\t\t\t-2.00\tb\r\n"
                  "ENDTRNS\r\n");
}

TEST_F(CommandLineTest, MissingInputIsReportedAndSkipped)
{
    const QString missing = Path("nowhere.csv");
    const RunResult r = Run({"/OUTPUT", missing, kData + "journal.csv", Path("j.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nowhere.csv")) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("j.iif")), kJournalIIF);
}

TEST_F(CommandLineTest, FailuresWriteNothingAndExitNonZero)
{
    const QByteArray old = "old content\r\n";
    struct Case {
        const char* what;
        QStringList args;
        QString output;  // an existing file that must stay as it was
        const char* reason;  // a word the message on standard error holds
    };
    WriteAll(Path("keep.iif"), old);
    WriteAll(Path("keep.txt"), old);
    WriteAll(Path("notes.pdf"), "%PDF-1.4\n");
    WriteAll(Path("broken.xlsx"), "PK\x03\x04 not really a workbook");
    WriteAll(Path("wide.csv"), "Date,Amount\n" + QByteArray(16384, ',') + "\n");
    const Case cases[] = {
        {"no input could be read", {"/OUTPUT", Path("gone1.csv"), Path("gone2.csv"), Path("keep.iif")},
         Path("keep.iif"), "gone1.csv"},
        {"only files of kinds that are not read", {"/OUTPUT", Path("notes.pdf"), Path("keep.iif")},
         Path("keep.iif"), "read"},
        {"an unreadable workbook", {"/OUTPUT", Path("broken.xlsx"), Path("keep.iif")}, Path("keep.iif"),
         "Cannot open the file"},
        {"a line wider than a sheet", {"/OUTPUT", Path("wide.csv"), Path("keep.iif")}, Path("keep.iif"),
         "Line 2 has 16385 fields"},
        {"output name not .IIF or .QBJ", {"/OUTPUT", kData + "journal.csv", Path("keep.txt")},
         Path("keep.txt"), "keep.txt"},
        {"writer fails", {"/OUTPUT", kData + "journal.csv", Path("no/such/folder/out.iif")}, QString(),
         "out.iif"},
        {"one file argument: nothing to write", {"/OUTPUT", kData + "journal.csv"}, QString(), "output"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_NE(r.code, 0) << c.what;
        EXPECT_TRUE(r.err.contains(c.reason)) << c.what << ": " << r.err.toStdString();
        if (!c.output.isEmpty()) {
            EXPECT_EQ(ReadAll(c.output), old) << c.what;
        }
    }
    EXPECT_FALSE(QFile::exists(Path("no/such/folder/out.iif")));
    EXPECT_EQ(QDir(Path("no")).exists(), false);
}

TEST_F(CommandLineTest, JournalCheckWarningsGoToStandardError)
{
    // A clean journal converts without a word.
    RunResult r = Run({"/OUTPUT", kData + "journal.csv", Path("clean.iif")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, QByteArray());

    // Entry 1's dates do not read (and no earlier date carries over);
    // entry 2 is off by one unit.
    const QByteArray csv = "Entry,Date,Account,Debit,Credit,Memo\r\n"
                           "1,someday,Bank,7.00,,b\r\n"
                           "1,someday,Fees,,7.00,b\r\n"
                           "2,03/01/2024,Bank,5.00,,a\r\n"
                           "2,03/01/2024,Fees,,4.00,a\r\n";
    WriteAll(Path("w.csv"), csv);
    r = Run({"/OUTPUT", Path("w.csv"), Path("w.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: Critical - Entry #2 is not balanced (diff:-1.00)"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: Row 1 (line 2): Warning - Date does not look correct")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: Row 2 (line 3): Warning - Date does not look correct")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("no mapped column")) << r.err.toStdString();
    // What is written does not depend on the warnings.
    const QByteArray written = ReadAll(Path("w.iif"));
    EXPECT_TRUE(written.contains("TRNS\t03/01/24\tGENERAL JOURNAL\tBank\t2\t\t\t5.00\ta\r\n"))
        << written.toStdString();

    // The mapping filled none of date, account and amount on any line.
    WriteAll(Path("n.csv"), "Memo,Comment\r\nfirst,x\r\nsecond,y\r\n");
    r = Run({"/OUTPUT", Path("n.csv"), Path("n.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count("no mapped column filled them"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: 2 of 2 lines")) << r.err.toStdString();
}

TEST_F(CommandLineTest, RepeatedIssueLinesAreCappedWithACount)
{
    // 30 balanced lines without account numbers and types: for a QBJ file
    // every line has the same two issues. Each is printed for its first 20
    // lines, then counted; an issue of one line only is printed as it is.
    QByteArray csv = "Entry,Date,Account,Debit,Credit\r\n";
    for (int e = 1; e <= 15; ++e) {
        const QByteArray n = QByteArray::number(e);
        csv += n + ",03/01/2024,Bank,5.00,\r\n" + n + ",03/01/2024,Fees,," +
               (e == 15 ? "4.00" : "5.00") + "\r\n";
    }
    WriteAll(Path("many.csv"), csv);
    const RunResult r = Run({"/OUTPUT", Path("many.csv"), Path("many.qbj")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    const struct {
        const char* issue;
        int shown;
    } kinds[] = {
        {": Critical - Account Number is missing", 20},
        {": Critical - Account Type (Bank, Income, Expense, etc.) is missing", 20},
        {"Critical - Entry #15 is not balanced (diff:-1.00)", 1},
    };
    for (const auto& k : kinds) {
        int shown = 0;
        qsizetype last = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith("talvo: warning: ") && lines[i].endsWith(k.issue)) {
                ++shown;
                last = i;
            }
        EXPECT_EQ(shown, k.shown) << k.issue << "\n" << r.err.toStdString();
        // The count of the lines left out follows the last one printed.
        if (k.shown == 20 && last >= 0 && last + 1 < lines.size()) {
            EXPECT_EQ(lines[last + 1], "talvo: warning: ... and 10 more lines with the same issue")
                << k.issue;
        }
    }
    EXPECT_EQ(r.err.count("more lines with the same issue"), 2) << r.err.toStdString();
    EXPECT_EQ(lines.size(), 20 + 1 + 20 + 1 + 1) << r.err.toStdString();
}

// A cell that does not read, or a quoted field that never closes, is told
// on standard error, and the file written is the one the source gives with
// those cells emptied (dates) or zeroed (amounts), or with the joined
// record written on one line: the report changes nothing that is written.
TEST_F(CommandLineTest, CellsThatDoNotReadAreToldAndWriteAsTheirEmptyOrZeroForm)
{
    const QByteArray head = "Entry,Date,Account,Debit,Credit,Memo\r\n";
    // Two entries of one day, under an entry column called `caption`.
    const auto entries = [](const char* caption) {
        return caption + QByteArray(",Date,Account,Debit,Credit,Memo\r\n"
                                    "7,01/15/2024,Rent,500.00,,a\r\n7,01/15/2024,Checking,,500.00,b\r\n"
                                    "8,01/15/2024,Fees,12.00,,c\r\n8,01/15/2024,Checking,,12.00,d\r\n");
    };
    struct Case {
        const char* what;
        QByteArray bad, clean;
        std::vector<const char*> told;
        bool all = false;  // told is every line on standard error
        // The file has no dates: "%TODAY%" in clean and told stands for the
        // day the bad run says it dated its lines with.
        bool today = false;
    };
    const Case cases[] = {
        {"a day past the month's end",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,13/45/2024,Fees,,5.00,b\r\n",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,,Fees,,5.00,b\r\n",
         {"warning: Row 2 (line 3): Warning - Date \"13/45/2024\" does not read as a date: the date of the row before, "
          "\"03/01/2024\", is used"}},
        {"the 30th of February and a word",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,02/30/2024,Fees,,5.00,b\r\n2,notadate,Fees,,1.00,c\r\n",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,,Fees,,5.00,b\r\n2,,Fees,,1.00,c\r\n",
         {"warning: Row 2 (line 3): Warning - Date \"02/30/2024\" does not read as a date",
          "warning: Row 3 (line 4): Warning - Date \"notadate\" does not read as a date: the date of the row before, "
          "\"03/01/2024\", is used"}},
        {"an amount that does not read",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,03/01/2024,Fees,,five,b\r\n",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,03/01/2024,Fees,,0,b\r\n",
         {"warning: Row 2 (line 3): Warning - Credit \"five\" does not read as an amount: 0 is used",
          "warning: Critical - Entry #1 is not balanced (diff:-5.00)"}},
        {"both sides past the largest amount",
         head + "1,03/01/2024,Bank,1000000000000.00,,a\r\n1,03/01/2024,Fees,,1000000000000.00,b\r\n",
         head + "1,03/01/2024,Bank,0,,a\r\n1,03/01/2024,Fees,,0,b\r\n",
         {"warning: Row 1 (line 2): Warning - Debit \"1000000000000.00\" is larger than 999,999,999,999.99: 0 is used",
          "warning: Row 2 (line 3): Warning - Credit \"1000000000000.00\" is larger than 999,999,999,999.99: 0 is used"}},
        {"a quote that never closes",
         head + "1,03/01/2024,Bank,5.00,,\"6 ft cable\r\n1,03/01/2024,Fees,,5.00,b\r\n2,03/02/2024,Bank,1.00,,c\r\n",
         head + "1,03/01/2024,Bank,5.00,,\"6 ft cable 1,03/01/2024,Fees,,5.00,b 2,03/02/2024,Bank,1.00,,c\r\n",
         {"warning: Warning - bad.csv: the quoted field opened on line 2 is never closed, so the lines after "
          "it (2) were joined into its record"}},
        // Lines that never become journal lines are told by their line in
        // the file, and so are the rows after them: rows count journal lines.
        {"a line of another separator",
         head + "1,03/01/2024,Bank,3.00,,a\r\n1,03/01/2024,Fees,,3.00,b\r\n01/17/2024;3;Cash;3.00;;Cy;r3\r\n",
         head + "1,03/01/2024,Bank,3.00,,a\r\n1,03/01/2024,Fees,,3.00,b\r\n",
         {"warning: Warning - bad.csv, line 4: the line is left out: it holds no comma: "
          "01/17/2024;3;Cash;3.00;;Cy;r3"}},
        {"a row left out and a blank line before a bad amount",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,notadate,Fees,,abc,z\r\n\r\n1,03/01/2024,Fees,,5.00,b\r\n"
                "1,03/01/2024,Fees,,five,c\r\n",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,03/01/2024,Fees,,5.00,b\r\n1,03/01/2024,Fees,,0,c\r\n",
         {"warning: Warning - bad.csv, line 3: the row is left out: it has no date, and its Credit \"abc\" gives "
          "no amount: 1,notadate,Fees,,abc,z",
          "warning: Row 3 (line 6): Warning - Credit \"five\" does not read as an amount: 0 is used"}},
        {"a record of two lines before a bad amount",
         head + "1,03/01/2024,Bank,5.00,,\"two\r\nlines\"\r\n1,03/01/2024,Fees,,five,b\r\n",
         head + "1,03/01/2024,Bank,5.00,,\"two lines\"\r\n1,03/01/2024,Fees,,0,b\r\n",
         {"warning: Row 2 (line 4): Warning - Credit \"five\" does not read as an amount: 0 is used"}},
        // A dash alone, with currency signs and spaces, is an empty side:
        // silent, beside a debit too; two dashes still do not read. A row
        // with no date whose amount is a dash has no amount.
        {"a dash for zero",
         head + "1,03/01/2024,Bank,5.00,-,a\r\n1,03/01/2024,Fees, $-   ,5.00,b\r\n"
                "2,03/02/2024,Bank,\xE2\x82\xAC -,--,c\r\n,,Cash,-,,m\r\n",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,03/01/2024,Fees,,5.00,b\r\n2,03/02/2024,Bank,,0,c\r\n",
         {"warning: Warning - bad.csv, line 5: the row is left out: it has no date and no amount: ,,Cash,-,,m",
          "warning: Row 3 (line 4): Warning - Credit \"--\" does not read as an amount: 0 is used"},
         true},
        // In a signed amount column, and beside a debit/credit marker.
        {"a dash for zero in an amount column",
         "Entry,Date,Account,Amount,DR/CR,Memo\r\n1,03/01/2024,Bank,5.00,DR,a\r\n1,03/01/2024,Fees,5.00,CR,b\r\n"
         "1,03/01/2024,Fees,$ -,CR,c\r\n2,03/02/2024,Bank,-,,d\r\n",
         "Entry,Date,Account,Amount,DR/CR,Memo\r\n1,03/01/2024,Bank,5.00,DR,a\r\n1,03/01/2024,Fees,5.00,CR,b\r\n"
         "1,03/01/2024,Fees,,CR,c\r\n2,03/02/2024,Bank,,,d\r\n",
         {},
         true},
        // Beside a currency code or a locale's short sign, as a spreadsheet's
        // CSV export writes the zeros of its Accounting formats; texts that
        // are no dash for zero are still told.
        {"a dash for zero beside a currency code",
         head + "1,03/01/2024,Bank,5.00,-   kr,a\r\n1,03/01/2024,Fees,CHF -,5.00,b\r\n"
                "2,03/02/2024,Bank,4.00,R$ -,c\r\n2,03/02/2024,Fees,US$ -,4.00,d\r\n"
                "3,03/03/2024,Bank,3.00,EUR -,e\r\n3,03/03/2024,Fees,- z\xC5\x82,3.00,f\r\n"
                "4,03/04/2024,Bank,2.00,\xE2\x80\x93,g\r\n4,03/04/2024,Fees,\xE2\x80\x94,2.00,h\r\n"
                "5,03/05/2024,Bank,-x,,i\r\n5,03/05/2024,Fees,,n/a,j\r\n"
                "5,03/05/2024,Bank,\xE2\x80\x93-,,k\r\n",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,03/01/2024,Fees,,5.00,b\r\n"
                "2,03/02/2024,Bank,4.00,,c\r\n2,03/02/2024,Fees,,4.00,d\r\n"
                "3,03/03/2024,Bank,3.00,,e\r\n3,03/03/2024,Fees,,3.00,f\r\n"
                "4,03/04/2024,Bank,2.00,,g\r\n4,03/04/2024,Fees,,2.00,h\r\n"
                "5,03/05/2024,Bank,0,,i\r\n5,03/05/2024,Fees,,0,j\r\n5,03/05/2024,Bank,0,,k\r\n",
         {"warning: Row 9 (line 10): Warning - Debit \"-x\" does not read as an amount: 0 is used",
          "warning: Row 10 (line 11): Warning - Credit \"n/a\" does not read as an amount: 0 is used",
          "warning: Row 11 (line 12): Warning - Debit \"\xE2\x80\x93-\" does not read as an amount: 0 is used"},
         true},
        // A dash right after the last separator ends a whole amount, in the
        // debit and in the credit, beside a currency sign too.
        {"a whole amount's dash",
         head + "1,03/01/2024,Bank,12.\xE2\x80\x93,,a\r\n1,03/01/2024,Fees,,\"12,-\",b\r\n"
                "2,03/02/2024,Bank,\"100,- \xE2\x82\xAC\",,c\r\n2,03/02/2024,Fees,,CHF 100.\xE2\x80\x94,d\r\n",
         head + "1,03/01/2024,Bank,12.00,,a\r\n1,03/01/2024,Fees,,12.00,b\r\n"
                "2,03/02/2024,Bank,100.00,,c\r\n2,03/02/2024,Fees,,100.00,d\r\n",
         {},
         true},
        // The accounting package's journal report: its "Trans #" is the
        // entry number, as "Entry" is in the twin.
        {"a journal report",
         "Trans #,Type,Date,Num,Adj,Name,Memo,Account,Debit,Credit\r\n"
         "7,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Rent Expense,500.00,\r\n"
         "7,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Checking,,500.00\r\n"
         "8,General Journal,01/16/2024,JE2,,,Fees,Bank Charges,12.00,\r\n"
         "8,General Journal,01/16/2024,JE2,,,Fees,Checking,,12.00\r\n",
         "Entry,Type,Date,Num,Adj,Name,Memo,Account,Debit,Credit\r\n"
         "7,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Rent Expense,500.00,\r\n"
         "7,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Checking,,500.00\r\n"
         "8,General Journal,01/16/2024,JE2,,,Fees,Bank Charges,12.00,\r\n"
         "8,General Journal,01/16/2024,JE2,,,Fees,Checking,,12.00\r\n",
         {},
         true},
        // Other ledgers name the entry number with a transaction word and a
        // number mark: each reads as "Entry", so that two entries of one
        // day stay apart.
        {"Trans No", entries("Trans No"), entries("Entry"), {}, true},
        {"Trans No.", entries("Trans No."), entries("Entry"), {}, true},
        {"Transaction #", entries("Transaction #"), entries("Entry"), {}, true},
        {"Transaction No", entries("Transaction No"), entries("Entry"), {}, true},
        {"Txn #", entries("Txn #"), entries("Entry"), {}, true},
        {"Txn No", entries("Txn No"), entries("Entry"), {}, true},
        {"Tran #", entries("Tran #"), entries("Entry"), {}, true},
        {"Trans Num", entries("Trans Num"), entries("Entry"), {}, true},
        // A file without a date column: its lines are dated today, told once.
        {"no date column",
         "Ref,Account,Debit,Credit,Memo\r\nR1,Rent,500.00,,a\r\nR1,Checking,,500.00,b\r\n"
         "R2,Fees,12.00,,c\r\nR2,Checking,,12.00,d\r\n",
         "Date,Ref,Account,Debit,Credit,Memo\r\n%TODAY%,R1,Rent,500.00,,a\r\n%TODAY%,R1,Checking,,500.00,b\r\n"
         "%TODAY%,R2,Fees,12.00,,c\r\n%TODAY%,R2,Checking,,12.00,d\r\n",
         {"warning: Warning - bad.csv: no column is mapped to the date, so every line is dated today, %TODAY%"},
         true,
         true},
        // The minus sign of typesetting, the small and the full-width
        // hyphen-minus: each is a "-" (the twin writes "-"), in front, behind,
        // after a currency sign and before a debit suffix.
        {"minus signs other than the hyphen",
         "Entry,Date,Account,Amount,Memo\r\n1,03/01/2024,Bank,\xE2\x88\x92" "3.00,a\r\n1,03/01/2024,Fees,3.00,b\r\n"
         "2,03/02/2024,Bank,4.00\xEF\xBC\x8D,c\r\n2,03/02/2024,Fees,4.00,d\r\n"
         "3,03/02/2024,Bank,$\xEF\xB9\xA3" "1.50,e\r\n3,03/02/2024,Fees,1.50,f\r\n"
         "4,03/02/2024,Bank,2.00,g\r\n4,03/02/2024,Fees,\xE2\x88\x92" "2.00 DR,h\r\n",
         "Entry,Date,Account,Amount,Memo\r\n1,03/01/2024,Bank,-3.00,a\r\n1,03/01/2024,Fees,3.00,b\r\n"
         "2,03/02/2024,Bank,4.00-,c\r\n2,03/02/2024,Fees,4.00,d\r\n"
         "3,03/02/2024,Bank,$-1.50,e\r\n3,03/02/2024,Fees,1.50,f\r\n"
         "4,03/02/2024,Bank,2.00,g\r\n4,03/02/2024,Fees,-2.00 DR,h\r\n",
         {},
         true},
        // Dates written with the dashes of word processors, and long dates
        // as the locales write them, read as their plain twins.
        {"dates with dashes",
         head + "1,2024\xE2\x80\x93" "01\xE2\x80\x93" "05,Bank,5.00,,a\r\n1,2024\xE2\x88\x92" "01\xE2\x88\x92" "05,Fees,,5.00,b\r\n"
                "2,2024\xE2\x80\x90" "01\xE2\x80\x90" "16,Bank,1.00,,c\r\n2,2024\xE2\x80\x94" "01\xE2\x80\x94" "16,Fees,,1.00,d\r\n",
         head + "1,2024-01-05,Bank,5.00,,a\r\n1,2024-01-05,Fees,,5.00,b\r\n"
                "2,2024-01-16,Bank,1.00,,c\r\n2,2024-01-16,Fees,,1.00,d\r\n",
         {},
         true},
        {"long dates",
         head + "1,\"Monday, January 15, 2024\",Bank,5.00,,a\r\n1,\"lundi 15 janvier 2024\",Fees,,5.00,b\r\n"
                "2,\"Dienstag, 16. Januar 2024\",Bank,1.00,,c\r\n2,2024. 01. 16.,Fees,,1.00,d\r\n",
         head + "1,01/15/2024,Bank,5.00,,a\r\n1,01/15/2024,Fees,,5.00,b\r\n"
                "2,01/16/2024,Bank,1.00,,c\r\n2,01/16/2024,Fees,,1.00,d\r\n",
         {},
         true},
    };
    for (const Case& c : cases) {
        QDate today;
        const auto dated = [&](QByteArray text, const char* format) {
            return c.today ? text.replace("%TODAY%", today.toString(QLatin1String(format)).toLatin1()) : text;
        };
        const auto [bad, clean] = RunTwins(c.what, c.bad, [&](const RunResult& run) {
            if (c.today) {
                const auto m = QRegularExpression(QStringLiteral("dated today, (\\d{4}-\\d{2}-\\d{2})"))
                                   .match(QString::fromUtf8(run.err));
                today = QDate::fromString(m.captured(1), Qt::ISODate);
                // The program's today, not the test's: a run may cross midnight.
                EXPECT_LE(std::abs(today.daysTo(QDate::currentDate())), 1) << c.what << "\n" << run.err.toStdString();
            }
            return dated(c.clean, "MM/dd/yyyy");
        });
        for (const char* line : c.told) {
            const QByteArray told = dated(line, "yyyy-MM-dd");
            EXPECT_TRUE(bad.err.contains("talvo: " + told)) << c.what << "\n" << bad.err.toStdString();
            EXPECT_FALSE(clean.err.contains(told.left(40)) && !told.contains("balanced"))
                << c.what << "\n" << clean.err.toStdString();
        }
        if (c.all) {
            QByteArray told;
            for (const char* line : c.told)
                told += "talvo: " + dated(line, "yyyy-MM-dd") + '\n';
            EXPECT_EQ(bad.err, told) << c.what;
        }
    }
}

// The hyphens and dashes that word processors write in place of the minus
// sign read as "-": a file written with one gives the bytes, exit status
// and warnings of its twin written with "-", the quoted text aside.
TEST_F(CommandLineTest, DashesWrittenForTheMinusSignReadAsTheirTwin)
{
    const QByteArray body =
        "Entry,Date,Account,Amount,Memo\r\n1,03/01/2024,Bank,~3.00,a\r\n1,03/01/2024,Fees,3.00,b\r\n"
        "2,03/02/2024,Bank,4.00~,c\r\n2,03/02/2024,Fees,$4.00,d\r\n3,03/02/2024,Bank,$~1.50,e\r\n"
        "3,03/02/2024,Fees,1.50,f\r\n4,03/02/2024,Bank,\"~1,234.50\",g\r\n4,03/02/2024,Fees,1234.50,h\r\n"
        "5,03/02/2024,Bank,2.00,i\r\n5,03/02/2024,Fees,~2.00 DR,j\r\n6,03/03/2024,Bank,(~2.00),k\r\n"
        "6,03/03/2024,Fees, $ ~ ,l\r\n6,03/03/2024,Fees,~abc,m\r\n6,03/03/2024,Fees,~~,n\r\n";
    const QByteArray hyphen = QByteArray(body).replace('~', "-");
    for (const char* dash : {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x92", "\xE2\x80\x93", "\xE2\x80\x94",
                             "\xE2\x80\x95", "\xEF\xB9\x98"}) {
        const auto [read, twin] = RunTwins(dash, QByteArray(body).replace('~', dash), hyphen);
        EXPECT_EQ(QByteArray(read.err).replace(dash, "-").replace("bad.csv", "clean.csv"), twin.err) << dash;
        EXPECT_EQ(twin.err.count("does not read as an amount"), 2) << twin.err.toStdString();
        WriteAll(Path("read.csv"), QByteArray(body).replace('~', dash));
        WriteAll(Path("twin.csv"), hyphen);
        EXPECT_EQ(Run({"/OUTPUT", Path("read.csv"), Path("read.qbj")}).code, 0);
        EXPECT_EQ(Run({"/OUTPUT", Path("twin.csv"), Path("twin.qbj")}).code, 0);
        EXPECT_EQ(MaskQBJ(QString::fromLatin1(ReadAll(Path("read.qbj")))),
                  MaskQBJ(QString::fromLatin1(ReadAll(Path("twin.qbj")))))
            << dash;
    }
}

// Workbooks whose cells show other than they hold are read as they show
// (the bytes written are those of a twin holding the texts shown), and each
// such cell whose value reaches the journal is told, once: every warning
// line is listed. The workbooks are written by tests/data/app/shown_cells.py.
TEST_F(CommandLineTest, WorkbookCellsThatShowOtherThanTheyHoldAreTold)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {kData + "shown_cells.py", home.path()});
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    struct Case {
        const char* name;
        std::vector<const char*> told;  // every line on standard error
    };
    const Case cases[] = {
        {"rounded",
         {"Row 1 (line 2): Warning - Debit \"1,235\" is read as cell D2 shows it, but the cell holds 1234.5",
          "Row 2 (line 3): Warning - Credit \"1,235\" is read as cell E3 shows it, but the cell holds 1234.5"}},
        {"sign",
         {"Row 1 (line 2): Warning - Amount \"1,234.50\" is read as cell D2 shows it, but the cell holds -1234.5",
          "Critical - Entry #1 is not balanced (diff:2,469.00)"}},
        {"percent", {"Row 1 (line 2): Warning - Debit \"12.50%\" is read as cell D2 shows it, but the cell holds 0.125"}},
        {"thousands",
         {"Row 1 (line 2): Warning - Debit \"1,234.6K\" is read as cell D2 shows it, but the cell holds 1234567"}},
        {"date",
         {"Row 1 (line 2): Warning - Date \"05/01/2024\" of cell B2 is read as 2024-05-01, but the cell holds 2024-01-05",
          "Row 2 (line 3): Warning - Date \"05/01/2024\" of cell B3 is read as 2024-05-01, but the cell holds 2024-01-05"}},
        {"formula",
         {"Row 2 (line 3): Warning - formula.xlsx, sheet Journal, cell E3: the formula =D2 has no stored result, so the "
          "cell is read as empty",
          "Critical - Entry #1 is not balanced (diff:-100.25)"}},
        {"stale",
         {"Row 2 (line 3): Warning - stale.xlsx, sheet Journal, cell E3: the workbook asks for its formulas to be "
          "calculated again when it opens; the stored result \"0\" of the formula =D2 is read as it stands",
          "Critical - Entry #1 is not balanced (diff:-100.25)"}},
        // Formulas in a column no mapping reads, and on a row left out: only the row is told.
        {"unread",
         {"Warning - unread.xlsx, line 4: the row is left out: it has no date, and its Debit \"n/a\" gives no amount: "
          ",,Bank,n/a,,,"}},
        // One line per cell (the reader's own note of the text is this one);
        // the helper column's error is not told.
        {"errors",
         {"Row 1 (line 2): Warning - Account: cell C2 holds the error #REF!: the text \"#REF!\" is used",
          "Row 1 (line 2): Warning - Memo: cell F2 holds the error #VALUE!: the text \"#VALUE!\" is used",
          "Row 3 (line 4): Warning - Date: cell B4 holds the error #N/A: the date of the row before, \"01/15/2024\", is "
          "used",
          "Row 4 (line 5): Warning - Debit: cell D5 holds the error #N/A: 0 is used",
          "Row 4 (line 5): Warning - Credit: cell E5 holds the error #DIV/0!: 0 is used"}},
        {"first-error",
         {"Row 1 (line 2): Warning - Date: cell B2 holds the error #NAME?, and no row before it has a date: the empty "
          "date, 30 December 1899, is used",
          "Row 1 (line 2): Warning - Date does not look correct",
          "Row 2 (line 3): Warning - Date: cell B3 holds the error #NAME?, and no row before it has a date: the empty "
          "date, 30 December 1899, is used",
          "Row 2 (line 3): Warning - Date does not look correct"}},
        // The credit left out is not told as rounded.
        {"both",
         {"Row 1 (line 2): Warning - Debit \"5\" and Credit \"1,235\" are both on the row: Debit is used, Credit is left "
          "out"}},
        {"hidden",
         {"Warning - hidden.xlsx, sheet Journal: the sheet hides rows 3, 5 and column F; they are read like the others"}},
        {"hidden-row", {"Warning - hidden-row.xlsx, sheet Journal: the sheet hides row 3; it is read like the others"}},
        // The hidden header, helper column and row left out reach no line.
        {"hidden-unread",
         {"Warning - hidden-unread.xlsx, line 4: the row is left out: it has no date, and its Debit \"n/a\" gives no "
          "amount: ,,Bank,n/a,,x,3"}},
        // A formula's cell that is told for itself says that it holds a
        // stale result; one that is not keeps a line of its own.
        {"stale-own",
         {"Row 1 (line 2): Warning - Debit \"100\" is read as cell D2 shows it, but the cell holds 100.25; it is the "
          "stored result of the formula =100+0.25, which the workbook asks to be calculated again when it opens",
          "Row 2 (line 3): Warning - stale-own.xlsx, sheet Journal, cell E3: the workbook asks for its formulas to be "
          "calculated again when it opens; the stored result \"100.25\" of the formula =D2 is read as it stands",
          "Row 2 (line 3): Warning - Memo: cell F3 holds the error #N/A: the text \"#N/A\" is used; it is the stored "
          "result of the formula =NA(), which the workbook asks to be calculated again when it opens",
          "Critical - Entry #1 is not balanced (diff:0.25)",
          "Row 4 (line 5): Warning - Date \"01/00/1900\" does not read as a date: the date of the row before, "
          "\"01/16/2024\", is used; it is the stored result of the formula =DATE(2024,1,16), which the workbook asks "
          "to be calculated again when it opens"}},
        {"not-read",
         {"Row 1 (line 2): Warning - Date \"Monday\" of cell B2 does not read as a date, and no row "
          "before it has one: the empty date, 30 December 1899, is used, but the cell holds 2024-01-15",
          "Row 1 (line 2): Warning - Date does not look correct",
          "Row 2 (line 3): Warning - Date \"Monday\" of cell B3 does not read as a date, and no row "
          "before it has one: the empty date, 30 December 1899, is used, but the cell holds 2024-01-15",
          "Row 2 (line 3): Warning - Date does not look correct",
          "Row 3 (line 4): Warning - Debit \"1.23E+08\" of cell D4 does not read as an amount: 0 is used, but the cell "
          "holds 123456789",
          "Row 4 (line 5): Warning - Credit \"1/2\" of cell E5 does not read as an amount: 0 is used, but the cell holds "
          "0.5",
          "Row 5 (line 6): Warning - Date \"Monday\" of cell B6 does not read as a date: the date of "
          "the row before, \"01/12/2024\", is used, but the cell holds 2024-01-15"}},
        {"past",
         {"Warning - past.xlsx, line 3: the row is read without 2 fields past the last column, the first \"999.5\": "
          "1,01/15/2024,Fees,,5,b,,999.5,see note"}},
        {"silent", {}},
        {"ordinary", {}},
        {"dash", {"Warning - dash.xlsx, line 4: the row is left out: it has no date and no amount: ,,Cash, $-   ,,m"}},
        {"dash-currencies",
         {"Row 9 (line 10): Warning - Debit \"-\" is read as cell D10 shows it, but the cell holds 5",
          "Critical - Entry #5 is not balanced (diff:5.00)"}},
        {"locale-currencies", {}},
        // A whole amount's dash reads as held; a minus sign after the decimals is told.
        {"minus-formats",
         {"Row 5 (line 6): Warning - Amount \"12.00\xE2\x80\x93\" is read as cell D6 shows it, but the cell holds 12",
          "Critical - Entry #3 is not balanced (diff:-24.00)",
          "Row 7 (line 8): Warning - Amount \"12.00\xE2\x88\x92\" is read as cell D8 shows it, but the cell holds 12",
          "Critical - Entry #4 is not balanced (diff:-24.00)"}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const RunResult shown = Run({"/OUTPUT", Path(name + ".xlsx"), Path(name + ".iif")});
        const RunResult twin = Run({"/OUTPUT", Path(name + "-twin.xlsx"), Path(name + "-twin.iif")});
        EXPECT_EQ(shown.code, 0) << c.name << ": " << shown.err.toStdString();
        EXPECT_EQ(twin.code, 0) << c.name << ": " << twin.err.toStdString();
        EXPECT_EQ(ReadAll(Path(name + ".iif")), ReadAll(Path(name + "-twin.iif"))) << c.name;
        QByteArrayList expected;
        for (const char* line : c.told)
            expected << QByteArray("talvo: warning: ") + line;
        QByteArrayList lines = shown.err.split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        EXPECT_EQ(lines, expected) << c.name << "\n" << shown.err.toStdString();
        // The twin holds what it shows: nothing about its cells.
        for (const char* word : {"cell ", "hides"})
            EXPECT_FALSE(twin.err.contains(word)) << c.name << "\n" << twin.err.toStdString();
    }
}

// Workbooks that other programs write in forms of their own write the bytes
// of their twins in the usual form, with the same exit status, and standard
// error tells what the form hides: exactly these lines, none where the form
// hides nothing. The workbooks are written by tests/data/workbook/reader_cases.py.
TEST_F(CommandLineTest, WorkbooksInOtherProgramsFormsWriteAsTheirTwins)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(TALVO_TEST_DATA "/workbook/reader_cases.py"), home.path()});
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    struct Case {
        const char* name;
        const char* twin;
        std::vector<const char*> told;
    };
    const char* errorE3 = "Row 2 (line 3): Warning - Credit: cell E3 holds the error #DIV/0!: 0 is used";
    const char* errorF3 = "Row 2 (line 3): Warning - Memo: cell F3 holds the error #DIV/0!: the text \"#DIV/0!\" is used";
    // An .xls formula's error is written through the text section of a format.
    const char* errorF3Xls =
        "Row 2 (line 3): Warning - Memo: cell F3 holds the error #DIV/0!: the text \"<#DIV/0!>\" is used";
    // The formulas of a cell that holds its value first are named as in the usual order.
    auto stale = [](const std::string& file, const char* cell, const char* formula) {
        return "Row " + std::string(cell[1] == '2' ? "1 (line 2)" : "2 (line 3)") + ": Warning - " + file +
               ", sheet Journal, cell " + cell + ": the workbook asks for its formulas to be calculated again when it "
               "opens; the stored result \"100.25\" of the formula " + formula + " is read as it stands";
    };
    const std::string late[] = {stale("stale_late.xlsx", "D2", "=100+0.25"), stale("stale_late.xlsx", "E3", "=D2"),
                                stale("stale_late-expat.xlsx", "D2", "=100+0.25"),
                                stale("stale_late-expat.xlsx", "E3", "=D2")};
    const Case cases[] = {
        {"late_value.xlsx", "late_value-twin.xlsx", {}},
        {"late_value-expat.xlsx", "late_value-twin.xlsx", {}},
        {"error_format.xls", "error_format-twin.xls",
         {errorE3, errorF3Xls, "Critical - Entry #1 is not balanced (diff:-10.00)"}},
        {"error_format.xlsx", "error_format-twin.xlsx",
         {errorE3, errorF3, "Critical - Entry #1 is not balanced (diff:-10.00)"}},
        {"error_empty.xls", "error_empty-twin.xls",
         {"Row 2 (line 3): Warning - Memo: cell F3 holds the error #DIV/0!: the text \"\" is used"}},
        {"no_result.xls",
         "no_result-twin.xls",
         {"Row 2 (line 3): Warning - no_result.xls, sheet Journal, cell E3: the formula in the cell has no stored "
          "result, so the cell is read as empty",
          "Critical - Entry #1 is not balanced (diff:-100.25)"}},
        {"results.xls", "results-twin.xls", {}},
        {"stale_late.xlsx", "stale_late-twin.xlsx", {late[0].c_str(), late[1].c_str()}},
        {"stale_late-expat.xlsx", "stale_late-twin.xlsx", {late[2].c_str(), late[3].c_str()}},
        {"hidden_sheet.xls",
         "hidden_sheet-twin.xls",
         {"Warning - hidden_sheet.xls: the active sheet \"Journal\" is hidden; it is read like a shown sheet"}},
        {"hidden_sheet.xlsx",
         "hidden_sheet-twin.xlsx",
         {"Warning - hidden_sheet.xlsx: the active sheet \"Journal\" is hidden; it is read like a shown sheet"}},
        {"very_hidden.xls",
         "very_hidden-twin.xls",
         {"Warning - very_hidden.xls: the active sheet \"Journal\" is hidden; it is read like a shown sheet"}},
        {"very_hidden.xlsx",
         "very_hidden-twin.xlsx",
         {"Warning - very_hidden.xlsx: the active sheet \"Journal\" is hidden; it is read like a shown sheet"}},
        // Read in sheet order, told as its twin is.
        {"rows_reversed.xls",
         "rows_reversed-twin.xls",
         {"Warning - rows_reversed.xls, sheet Journal: the sheet hides row 3; it is read like the others", errorE3,
          "Critical - Entry #1 is not balanced (diff:-7.00)",
          "Row 3 (line 4): Warning - rows_reversed.xls, sheet Journal, cell D4: the formula in the cell has no stored "
          "result, so the cell is read as empty",
          "Critical - Entry #2 is not balanced (diff:1.00)"}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name), twin = QString::fromLatin1(c.twin);
        const RunResult read = Run({"/OUTPUT", Path(name), Path(name + ".iif")});
        const RunResult usual = Run({"/OUTPUT", Path(twin), Path(twin + ".iif")});
        EXPECT_EQ(read.code, 0) << c.name << ": " << read.err.toStdString();
        EXPECT_EQ(usual.code, 0) << c.twin << ": " << usual.err.toStdString();
        EXPECT_EQ(ReadAll(Path(name + ".iif")), ReadAll(Path(twin + ".iif"))) << c.name;
        QByteArray told;
        for (const char* line : c.told)
            told += QByteArray("talvo: warning: ") + line + '\n';
        EXPECT_EQ(read.err, told) << c.name;
    }
}

// What the reading or the writer makes of a cell other than what it says
// is told on standard error, and the file is written as before: as its
// clean twin (the form that says what is written, told nothing) writes it,
// or as the bytes given where no such twin exists.
TEST_F(CommandLineTest, WhatTheRulesMakeOfACellIsToldAndWritesAsBefore)
{
    const QByteArray head = "Entry,Date,Account,Debit,Credit,Memo\r\n";
    struct Case {
        const char* what;
        QByteArray bad, clean;  // clean empty: `written` is the body
        QByteArray written;
        std::vector<const char*> told;
        bool all = false;  // told is every line on standard error
    };
    const Case cases[] = {
        {"an amount below the negative limit",
         "Entry,Date,Account,Amount,Memo\r\n1,03/01/2024,Bank,-123456789012345.67,a\r\n"
         "1,03/01/2024,Fees,-1000000000000.00,b\r\n",
         {},
         "TRNS\t03/01/24\tGENERAL JOURNAL\tBank\t1\t\t\t123456789012346.00\ta\r\n"
         "SPL\t03/01/24\tGENERAL JOURNAL\tFees\t1\t\t\t1000000000000.00\tb\r\n"
         "ENDTRNS\r\n",
         {"warning: Row 1 (line 2): Warning - Amount \"-123456789012345.67\" is below -999,999,999,999.99: its value "
          "is used all the same (digits past the 15th written rounded)",
          "warning: Row 2 (line 3): Warning - Amount \"-1000000000000.00\" is below -999,999,999,999.99"}},
        {"a first date that does not read",
         head + "1,13/45/2024,Bank,5.00,,a\r\n1,,Fees,,5.00,b\r\n",
         head + "1,,Bank,5.00,,a\r\n1,,Fees,,5.00,b\r\n",
         {},
         {"warning: Row 1 (line 2): Warning - Date \"13/45/2024\" does not read as a date, and no row before it has "
          "one: the empty date, 30 December 1899, is used"}},
        {"both sides on one row",
         head + "1,03/01/2024,Bank,12.00,34.50,a\r\n1,03/01/2024,Fees,,12.00,b\r\n",
         head + "1,03/01/2024,Bank,12.00,,a\r\n1,03/01/2024,Fees,,12.00,b\r\n",
         {},
         {"warning: Row 1 (line 2): Warning - Debit \"12.00\" and Credit \"34.50\" are both on the row: Debit is used, "
          "Credit is left out"}},
        {"characters the output encoding cannot write",
         "Entry,Date,Account,Debit,Credit,Memo,Name\r\n1,03/01/2024,Bank,5.00,,a\xE4\xB8\xAD,Caf\xF0\x9F\x98\x80\r\n"
         "1,03/01/2024,Fees,,5.00,b,Caf\xC3\xA9\r\n",
         "Entry,Date,Account,Debit,Credit,Memo,Name\r\n1,03/01/2024,Bank,5.00,,a?,Caf?\r\n"
         "1,03/01/2024,Fees,,5.00,b,Caf\xC3\xA9\r\n",
         {},
         {"warning: Row 1 (line 2): Warning - Memo \"a\xE4\xB8\xAD\" holds characters that the output encoding Western "
          "cannot write: each is written as \"?\" (the encoding UTF8 writes them all)",
          "warning: Row 1 (line 2): Warning - Name (Payee/r) \"Caf\xF0\x9F\x98\x80\" holds characters that the output "
          "encoding Western cannot write"}},
        {"an account level the IIF writer cuts",
         head + "1,03/01/2024,Utilities - Electricity and Gas for the Main Office Building,5.00,,a\r\n"
                "1,03/01/2024,Fees,,5.00,b\r\n",
         head + "1,03/01/2024,Utilities - Electricity and Gas for the M,5.00,,a\r\n1,03/01/2024,Fees,,5.00,b\r\n",
         {},
         {"warning: Row 1 (line 2): Warning - Account \"Utilities - Electricity and Gas for the Main Office Building\" "
          "has a level longer than 41 characters: the IIF file names the account \"Utilities - Electricity and Gas "
          "for the M\""}},
        // A negative amount is told as the writer writes it: -0.004 is
        // written 0.00, -0.005 is written -0.01 (a credit of 0.01).
        {"negative amounts written as 0.00",
         head + "1,03/01/2024,Bank,5.00,,a\r\n1,03/01/2024,Fees,,5.00,b\r\n1,03/01/2024,Round,-0.004,,c\r\n"
                "1,03/01/2024,Round,,-0.004,d\r\n2,03/02/2024,Bank,-0.005,,e\r\n2,03/02/2024,Fees,,-0.005,f\r\n",
         {},
         "TRNS\t03/01/24\tGENERAL JOURNAL\tBank\t1\t\t\t5.00\ta\r\n"
         "SPL\t03/01/24\tGENERAL JOURNAL\tFees\t1\t\t\t-5.00\tb\r\n"
         "SPL\t03/01/24\tGENERAL JOURNAL\tRound\t1\t\t\t0.00\tc\r\n"
         "SPL\t03/01/24\tGENERAL JOURNAL\tRound\t1\t\t\t0.00\td\r\n"
         "ENDTRNS\r\n"
         "TRNS\t03/02/24\tGENERAL JOURNAL\tBank\t2\t\t\t-0.01\te\r\n"
         "SPL\t03/02/24\tGENERAL JOURNAL\tFees\t2\t\t\t0.01\tf\r\n"
         "ENDTRNS\r\n",
         {"warning: Row 5 (line 6): Critical - Debit amount cannot be negative.",
          "warning: Row 6 (line 7): Critical - Credit amount cannot be negative."},
         true},
    };
    for (const Case& c : cases) {
        WriteAll(Path("bad.csv"), c.bad);
        const RunResult bad = Run({"/OUTPUT", Path("bad.csv"), Path("bad.iif")});
        EXPECT_EQ(bad.code, 0) << c.what << ": " << bad.err.toStdString();
        for (const char* line : c.told)
            EXPECT_TRUE(bad.err.contains(QByteArray("talvo: ") + line)) << c.what << "\n" << bad.err.toStdString();
        if (c.all) {
            QByteArray told;
            for (const char* line : c.told)
                told += QByteArray("talvo: ") + line + '\n';
            EXPECT_EQ(bad.err, told) << c.what;
        }
        if (c.clean.isEmpty()) {
            EXPECT_EQ(ReadAll(Path("bad.iif")), kIIFHeader + c.written) << c.what;
            continue;
        }
        WriteAll(Path("clean.csv"), c.clean);
        const RunResult clean = Run({"/OUTPUT", Path("clean.csv"), Path("clean.iif")});
        EXPECT_EQ(clean.code, 0) << c.what << ": " << clean.err.toStdString();
        EXPECT_EQ(ReadAll(Path("bad.iif")), ReadAll(Path("clean.iif"))) << c.what;
        for (const char* line : c.told)
            EXPECT_FALSE(clean.err.contains(QByteArray(line).left(60))) << c.what << "\n" << clean.err.toStdString();
    }

    // The characters in a QBJ file alike; in UTF8 every one is written and
    // nothing is told.
    const RunResult qbj = Run({"/OUTPUT", Path("bad.csv"), Path("bad.qbj")});
    EXPECT_EQ(qbj.code, 0) << qbj.err.toStdString();
    EXPECT_FALSE(qbj.err.contains("Account \"Utilities")) << qbj.err.toStdString();  // its own check in QBJ
    WriteAll(Path("enc.csv"), cases[3].bad);
    const RunResult western = Run({"/OUTPUT", Path("enc.csv"), Path("enc.qbj")});
    EXPECT_EQ(western.err.count("that the output encoding Western cannot write"), 2) << western.err.toStdString();
    WriteAll(Settings(), "[main]\noutputencoding=UTF8\n");
    const RunResult utf8 = Run({"/OUTPUT", Path("enc.csv"), Path("enc.iif")});
    EXPECT_EQ(utf8.code, 0);
    EXPECT_EQ(utf8.err, QByteArray());
    EXPECT_TRUE(ReadAll(Path("enc.iif")).contains("a\xE4\xB8\xAD"));
}

// Lines of the file that never become journal lines are told with their
// line (lines of nothing stay silent); a row's warning names its file
// when several were loaded.
TEST_F(CommandLineTest, LinesOfNothingAreSilentAndRowsOfTwoFilesNameTheirFile)
{
    const QByteArray head = "Entry,Date,Account,Debit,Credit,Memo\r\n";
    const QByteArray ok = "1,01/17/2024,Bank,3.00,,a\r\n1,01/17/2024,Fees,,3.00,b\r\n";
    WriteAll(Path("blank.csv"), head + ok + "\r\n   \r\n,,,,,\r\n");
    WriteAll(Path("clean.csv"), head + ok);
    const RunResult blank = Run({"/OUTPUT", Path("blank.csv"), Path("blank.iif")});
    const RunResult clean = Run({"/OUTPUT", Path("clean.csv"), Path("clean.iif")});
    EXPECT_EQ(blank.code, 0);
    EXPECT_EQ(blank.err, clean.err);
    EXPECT_EQ(ReadAll(Path("blank.iif")), ReadAll(Path("clean.iif")));

    // A quote opened on the last line takes nothing in: no count is told.
    WriteAll(Path("open.csv"), head + ok + "2,01/18/2024,Bank,1.00,,\"6 ft cable\r\n");
    const RunResult open = Run({"/OUTPUT", Path("open.csv"), Path("open.iif")});
    EXPECT_TRUE(open.err.contains(
        "talvo: warning: Warning - open.csv: the quoted field opened on line 4, the last line, is never closed\n"))
        << open.err.toStdString();

    // Two files: a row names its file too.
    WriteAll(Path("a.csv"), head + ok);
    WriteAll(Path("b.csv"), head + "2,01/18/2024,Bank,1.00,,a\r\n2,01/18/2024,Fees,,1.0.0,b\r\n");
    const RunResult two = Run({"/OUTPUT", Path("a.csv"), Path("b.csv"), Path("two.iif")});
    EXPECT_EQ(two.code, 0);
    EXPECT_TRUE(two.err.contains("talvo: warning: Row 4 (b.csv, line 3): Warning - Credit \"1.0.0\" does not "
                                 "read as an amount: 0 is used"))
        << two.err.toStdString();

    // Files of one name are named by their paths as given, a file given
    // twice by its load; every warning that names a source says so. What
    // is written is what two files of other names, or one file holding the
    // rows twice, write.
    const QByteArray x = head + "1,01/17/2024,Bank,3.00,,a\r\n1,01/17/2024,Fees,,3.0.0,b\r\n,,,,,note\r\n";
    WriteAll(Path("a/x.csv"), x);
    WriteAll(Path("b/x.csv"), x + "2,01/18/2024,Bank,1.00,,\"open\r\n");
    WriteAll(Path("x1.csv"), x);
    WriteAll(Path("x2.csv"), x + "2,01/18/2024,Bank,1.00,,\"open\r\n");
    WriteAll(Path("xx.csv"), x + x.mid(head.size()));
    const QByteArray noted = "the row is left out: it has no date and no amount: ,,,,,note\n";
    struct Case {
        QStringList files;
        QString twin;  // the file, or the files, that write the same bytes
        std::vector<QByteArray> told;
    };
    const Case cases[] = {
        {{"a/x.csv", "b/x.csv"},
         "x1.csv x2.csv",
         {"Warning - a/x.csv, line 4: " + noted,
          "Warning - b/x.csv: the quoted field opened on line 5, the last line, is never closed\n",
          "Warning - b/x.csv, line 4: " + noted,
          "Row 2 (a/x.csv, line 3): Warning - Credit \"3.0.0\" does not read as an amount: 0 is used\n",
          "Row 4 (b/x.csv, line 3): Warning - Credit \"3.0.0\" does not read as an amount: 0 is used\n"}},
        {{"a/x.csv", "a/x.csv"},
         "xx.csv",
         {"Warning - x.csv, load 1, line 4: " + noted, "Warning - x.csv, load 2, line 4: " + noted,
          "Row 2 (x.csv, load 1, line 3): Warning - Credit \"3.0.0\" does not read as an amount: 0 is used\n",
          "Row 4 (x.csv, load 2, line 3): Warning - Credit \"3.0.0\" does not read as an amount: 0 is used\n"}},
        {{"a/x.csv", "b/x.csv", "a/x.csv"},
         "",
         {"Warning - a/x.csv, load 1, line 4: " + noted, "Warning - b/x.csv, line 4: " + noted,
          "Warning - a/x.csv, load 2, line 4: " + noted,
          "Row 7 (a/x.csv, load 2, line 3): Warning - Credit \"3.0.0\" does not read as an amount: 0 is used\n"}},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(QStringList{"/OUTPUT"} + c.files + QStringList{Path("named.iif")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        for (const QByteArray& line : c.told)
            EXPECT_TRUE(r.err.contains("talvo: warning: " + line)) << line.toStdString() << "\n" << r.err.toStdString();
        if (c.twin.isEmpty()) continue;
        const RunResult twin = Run(QStringList{"/OUTPUT"} + c.twin.split(u' ') + QStringList{Path("twin.iif")});
        EXPECT_EQ(twin.code, 0);
        EXPECT_EQ(ReadAll(Path("named.iif")), ReadAll(Path("twin.iif"))) << c.files.join(u' ').toStdString();
    }
}

// Rows of delimited text that lose what they hold are told, one line each
// with its line in the file, and write as their clean twins write (without
// the row, without the fields past the last column); rows of nothing,
// spaces, a trailing empty field and the closing totals line stay silent.
// Standard error holds exactly the lines told, then what the twin's holds.
TEST_F(CommandLineTest, RowsThatLoseWhatTheyHoldAreToldAndWriteAsTheirTwins)
{
    const QByteArray head = "Date,Entry,Account,Debit,Credit,Name,Memo\r\n";
    const QByteArray ok = "01/17/2024,1,Cash,5.00,,Cy,r1\r\n01/17/2024,1,Sales,,5.00,Cy,r1\r\n";
    struct Case {
        const char* what;
        QByteArray bad, clean;
        QByteArray told;
    };
    const Case cases[] = {
        {"a row whose date is a word and which has no amount", head + ok + "notadate,2,Cash,,,Cy,r2\r\n", head + ok,
         "talvo: warning: Warning - bad.csv, line 4: the row is left out: its date \"notadate\" does not read, and it "
         "has no amount: notadate,2,Cash,,,Cy,r2\n"},
        {"a memo alone", head + ok + ",,,,,,some memo text\r\n", head + ok,
         "talvo: warning: Warning - bad.csv, line 4: the row is left out: it has no date and no amount: ,,,,,,some memo "
         "text\n"},
        {"a note padded as a spreadsheet pads it", head + "Note: balances as of today,,,,,,\r\n" + ok, head + ok,
         "talvo: warning: Warning - bad.csv, line 2: the row is left out: its date \"Note: balances as of today\" does "
         "not read, and it has no amount: Note: balances as of today,,,,,,\n"},
        {"fields past the last column",
         head + ok + "01/17/2024,3,Cash,3.00,,Cy,r3,EXTRA1,EXTRA2\r\n01/17/2024,3,Sales,,3.00,Cy,r3\r\n",
         head + ok + "01/17/2024,3,Cash,3.00,,Cy,r3\r\n01/17/2024,3,Sales,,3.00,Cy,r3\r\n",
         "talvo: warning: Warning - bad.csv, line 4: the row is read without 2 fields past the last column, the first "
         "\"EXTRA1\": 01/17/2024,3,Cash,3.00,,Cy,r3,EXTRA1,EXTRA2\n"},
        {"fields past the last column on the first row",
         head + "01/17/2024,1,Cash,5.00,,Cy,r1,EXTRA\r\n01/17/2024,1,Sales,,5.00,Cy,r1\r\n", head + ok,
         "talvo: warning: Warning - bad.csv, line 2: the row is read without 1 field past the last column, the first "
         "\"EXTRA\": 01/17/2024,1,Cash,5.00,,Cy,r1,EXTRA\n"},
        {"fields past a header padded with empty fields, as a spreadsheet's export pads it",
         "Date,Entry,Account,Debit,Credit,Name,Memo,,\r\n" + ok + "01/17/2024,3,Cash,3.00,,Cy,r3,,EXTRA\r\n"
             "01/17/2024,3,Sales,,3.00,Cy,r3,,\r\n",
         head + ok + "01/17/2024,3,Cash,3.00,,Cy,r3\r\n01/17/2024,3,Sales,,3.00,Cy,r3\r\n",
         "talvo: warning: Warning - bad.csv, line 4: the row is read without 1 field past the last column, the first "
         "\"EXTRA\": 01/17/2024,3,Cash,3.00,,Cy,r3,,EXTRA\n"},
        {"an amount with an unquoted thousands separator",
         head + ok + "01/17/2024,3,Cash,1234.00,,Cy,r3\r\n01/17/2024,3,Sales,,1,234.00,Cy,r3\r\n",
         head + ok + "01/17/2024,3,Cash,1234.00,,Cy,r3\r\n01/17/2024,3,Sales,,1,234.00,Cy\r\n",
         "talvo: warning: Warning - bad.csv, line 5: the row is read without 1 field past the last column, the first "
         "\"r3\": 01/17/2024,3,Sales,,1,234.00,Cy,r3\n"},
        {"rows of nothing, a trailing empty field and the closing totals line",
         "Journal export\r\n" + head + "01/17/2024,1,Cash,5.00,,Cy,r1,\r\n01/17/2024,1,Sales,,5.00,Cy,r1, \r\n"
         ",,,,,,\r\n , , , , , , \r\nTOTAL:,,,,5.00,5.00,\r\n",
         "Journal export\r\n" + head + ok, ""},
    };
    for (const Case& c : cases) {
        const auto [bad, clean] = RunTwins(c.what, c.bad, c.clean);
        EXPECT_EQ(bad.err, c.told + clean.err) << c.what;
    }
}

// A file of two exports joined, one with ";" and one with ",": the lines
// of the other separator are told, 20 of them and then one count, and
// every warning line stays within 300 characters however long its values.
TEST_F(CommandLineTest, ThousandsOfLinesLeftOutAreCappedAndCounted)
{
    QByteArray csv = "Entry,Date,Account,Debit,Credit,Memo\r\n";
    const QByteArray memo(400, 'm');
    for (int e = 1; e <= 100000; ++e) {
        const QByteArray n = QByteArray::number(e);
        csv += n + ",01/17/2024,Bank,3.00,,a\r\n" + n + ";01/17/2024;Fees;;3.00;" + memo + "\r\n";
    }
    const QString longName = Path(QString(150, u'n') + ".csv");
    WriteAll(longName, csv);
    const RunResult r = Run({"/OUTPUT", longName, Path("mixed.iif")});
    EXPECT_EQ(r.code, 0) << r.err.left(2000).toStdString();
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    int told = 0;
    for (const QByteArray& line : lines) {
        EXPECT_LE(QString::fromUtf8(line).size(), 300) << line.toStdString();
        if (line.contains("the line is left out: it holds no comma")) ++told;
    }
    EXPECT_EQ(told, 20) << r.err.left(3000).toStdString();
    EXPECT_TRUE(lines.value(0).startsWith("talvo: warning: Warning - nnnn")) << lines.value(0).toStdString();
    EXPECT_TRUE(lines.value(0).contains(", line 3: the line is left out")) << lines.value(0).toStdString();
    // The count follows the last line told (the entries, of one line each,
    // are counted the same way after their own 20 lines).
    ASSERT_TRUE(lines.value(19).contains(", line 41: the line is left out")) << lines.value(19).toStdString();
    EXPECT_EQ(lines.value(20), "talvo: warning: ... and 99980 more lines with the same issue");
}

// Thousands of rows of each kind that lose what they hold: 20 lines of
// each kind, then one line counting the rest of that kind.
TEST_F(CommandLineTest, ThousandsOfRowsThatLoseWhatTheyHoldAreCappedAndCounted)
{
    QByteArray csv = "Date,Entry,Account,Debit,Credit,Name,Memo\r\n";
    for (int e = 1; e <= 2000; ++e) {
        const QByteArray n = QByteArray::number(e);
        csv += "notadate" + n + ",,Cash,,,Cy,r\r\n,,,,,,memo " + n + "\r\n01/17/2024," + n +
               ",Cash,1.00,,Cy,r,EXTRA" + n + "\r\n01/17/2024," + n + ",Sales,,1.00,Cy,r\r\n,,Cash,abc,,Cy,r\r\n";
    }
    WriteAll(Path("many.csv"), csv);
    const RunResult r = Run({"/OUTPUT", Path("many.csv"), Path("many.iif")});
    EXPECT_EQ(r.code, 0) << r.err.left(2000).toStdString();
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 84) << r.err.left(6000).toStdString();
    const char* kinds[] = {"does not read, and it has no amount: notadate", "it has no date and no amount: ,,,,,,memo",
                           "past the last column, the first \"EXTRA", "its Debit \"abc\" gives no amount: ,,Cash,abc"};
    // The lines come in the file's order; each kind's count follows its 20th.
    for (const char* kind : kinds) {
        qsizetype told = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(kind) && ++told == 20) {
                EXPECT_EQ(lines.value(i + 1), "talvo: warning: ... and 1980 more lines with the same issue") << kind;
            }
        }
        EXPECT_EQ(told, 20) << kind;
    }
    EXPECT_EQ(r.err.count("more lines with the same issue"), 4);
    EXPECT_TRUE(lines[0].startsWith("talvo: warning: Warning - many.csv, line 2: the row is left out: its date "
                                    "\"notadate1\""))
        << lines[0].toStdString();
}

// Each check is capped on its own, whatever value its texts name: 30
// distinct names over 41 characters print 20 lines and a count. A value
// is cut to a length a terminal shows.
TEST_F(CommandLineTest, TheCapCountsEachCheckWhateverItsValues)
{
    QByteArray csv = "Entry,Date,Account,Debit,Credit,Name\r\n";
    for (int e = 1; e <= 15; ++e) {
        const QByteArray n = QByteArray::number(e);
        const QByteArray name = "A name that is much too long to be a name for number " + n;
        csv += n + ",03/01/2024,Bank,5.00,," + name + " x\r\n" + n + ",03/01/2024,Fees,,5.00," + name + " y\r\n";
    }
    // Entry 0 comes first in journal order: its name is printed, cut.
    const QByteArray huge(200000, 'Z');
    csv += "0,03/01/2024,Bank,5.00,," + huge + "\r\n0,03/01/2024,Fees,,5.00,b\r\n";
    WriteAll(Path("names.csv"), csv);
    const RunResult r = Run({"/OUTPUT", Path("names.csv"), Path("names.iif")});
    EXPECT_EQ(r.code, 0) << r.err.left(2000).toStdString();
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    int named = 0;
    for (const QByteArray& line : lines) {
        EXPECT_LT(line.size(), 300) << line.left(200).toStdString();
        if (line.contains("cannot be longer than 41 characters")) ++named;
    }
    EXPECT_EQ(named, 20) << r.err.left(4000).toStdString();
    EXPECT_EQ(r.err.count("warning: ... and 11 more lines with the same issue"), 1) << r.err.left(4000).toStdString();
    EXPECT_EQ(lines.size(), 21) << r.err.left(4000).toStdString();
    EXPECT_TRUE(lines.value(0).startsWith("talvo: warning: Row 31 (line 32): Critical - Name (ZZZZ"));
    EXPECT_TRUE(lines.value(0).endsWith(QString(QChar(0x2026)).toUtf8() + ") cannot be longer than 41 characters"))
        << lines.value(0).toStdString();
    EXPECT_TRUE(r.err.contains("talvo: warning: Row 1 (line 2): Critical - Name (A name that is much too long to be a name for "
                               "number 1 x) cannot be longer than 41 characters"))
        << r.err.left(4000).toStdString();
}

TEST_F(CommandLineTest, InputsThatAreNotRegularFiles)
{
    ASSERT_TRUE(QDir().mkpath(Path("folder.csv")));
    const QByteArray fifo = QFile::encodeName(Path("fifo.csv"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const RunResult r =
        Run({"/OUTPUT", Path("folder.csv"), Path("fifo.csv"), kData + "journal.csv", Path("j.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Not a regular file: " + QFile::encodeName(Path("folder.csv"))))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Not a regular file: " + fifo)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("does not exist")) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("j.iif")), kJournalIIF);
}

TEST_F(CommandLineTest, OutputNamesThatAreNotRegularFilesAreRefused)
{
    ASSERT_TRUE(QDir().mkpath(Path("folder.iif")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.iif")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", Path("null.qbj")));
    for (const char* name : {"folder.iif", "fifo.iif", "null.qbj"}) {
        const RunResult r = Run({"/OUTPUT", kData + "journal.csv", Path(name)});
        EXPECT_NE(r.code, 0) << name;
        EXPECT_TRUE(r.err.contains("not a regular file") || r.err.contains("directory"))
            << name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo(Path(name)).isFile()) << name;
    }
    EXPECT_TRUE(QFileInfo(Path("null.qbj")).isSymLink());
}

TEST_F(CommandLineTest, SettingsFilesThatAreNotRegularAreLeftAlone)
{
    // A FIFO in place of the settings file would block a plain open.
    ASSERT_TRUE(QDir().mkpath(Config() + "/Brivent"));
    const QByteArray fifo = QFile::encodeName(Settings());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(Config() + "/Brivent/brivent.ini"));
    const RunResult r = Run({"/OUTPUT", kData + "journal.csv", Path("j.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("talvo.ini\" is not a regular file")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("brivent.ini\" is not a regular file")) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("j.iif")), kJournalIIF);
    EXPECT_FALSE(QFileInfo(Settings()).isFile());
    EXPECT_TRUE(QFileInfo(Config() + "/Brivent/brivent.ini").isDir());
}

TEST_F(CommandLineTest, SettingsAreRewrittenOnlyWhenAValueChanged)
{
    const QByteArray settings = "; kept by hand\n[main]\noutputencoding=UTF8\nfuture=1\n"
                                "; a note\n[elsewhere]\nx=y\n";
    WriteAll(Settings(), settings);
    // No install identifier yet: the command line stores one.
    WriteAll(Config() + "/Brivent/brivent.ini", "; the maker's file\n[main]\nother=1\n");
    RunResult r = Run({"/OUTPUT", kData + "journal.csv", Path("j.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Settings()), settings);
    const QByteArray company = ReadAll(Config() + "/Brivent/brivent.ini");
    EXPECT_TRUE(company.startsWith("; the maker's file\n\n[main]\nother=1\ncin=")) << company.toStdString();

    // A second run changes nothing: neither file is replaced (a rewrite
    // goes through a new file renamed into place, a new inode).
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t app = inode(Settings()), maker = inode(Config() + "/Brivent/brivent.ini");
    r = Run({"/OUTPUT", kData + "journal.csv", Path("j2.iif")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray());
    EXPECT_EQ(inode(Settings()), app);
    EXPECT_EQ(inode(Config() + "/Brivent/brivent.ini"), maker);
    EXPECT_EQ(ReadAll(Config() + "/Brivent/brivent.ini"), company);
}

}  // namespace
