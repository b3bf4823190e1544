// The CSV and workbook output kinds: the quoting rules, one golden file per
// kind for a small statement with a split transaction, independent readers
// of what we write, and the promises around a write (the caller's context
// and columns untouched, the process-wide separators unchanged, a failed
// workbook write keeping the old file).
#include "app/CSVHelper.h"
#include "app/ParsedTransactionView.h"
#include "app/qt_print.h"
#include "model/rtl.h"
#include "model/utils_csv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

namespace {

QString GoldenPath(int kind)
{
    return QStringLiteral(TALVO_TEST_DATA "/csvout/kind%1.txt").arg(kind, 2, 10, QChar(u'0'));
}

QStringList RunPython(const QString& script, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class CSVOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        ResetColumnCaptions();
        ResetColumnIndexes();
        TParsedTransactionView::ResetFormats();
        TParsedTransactionView::SortColumn = -1;
        CurrentConvertToContext = toUnknown;

        // A check, a deposit and a purchase split in two.
        auto* check = Add(45306, -12.5, QString::fromUtf8("Caf\u00e9 \"Z\", Ltd"));
        check->SetMemo(QStringLiteral("line one\nline\ttwo"));
        check->SetRawCheckNum(QStringLiteral("101"));
        check->SetMappedCategory(QStringLiteral("Meals"));
        auto* deposit = Add(45307, 1000, QStringLiteral("Employer"));
        deposit->SetReference2(QStringLiteral("REF9"));
        deposit->SetMemo(QStringLiteral("Salary"));
        auto* store = Add(45308, -100, QStringLiteral("Store"));
        store->SetMemo(QStringLiteral("Weekly"));
        for (auto [amount, category] : {std::pair{-60.0, "Groceries"}, std::pair{-40.0, "Household"}}) {
            auto* s = new TParsedTransaction;
            s->SetDate(45308);
            s->SetRow(store->Row());
            s->SetAmount(amount);
            s->SetMappedCategory(QString::fromLatin1(category));
            store->AddSplitTransaction(s);
        }
    }
    void TearDown() override
    {
        owned.clear();
        TParsedAccount::FreeAllAccounts();
        ResetColumnCaptions();
        ResetColumnIndexes();
        TParsedTransactionView::ResetFormats();
        CurrentConvertToContext = toUnknown;
    }

    TParsedTransaction* Add(TDate date, double amount, const QString& payee)
    {
        auto t = std::make_unique<TParsedTransaction>();
        t->SetRow(int(owned.size()) + 2);
        t->SetDate(date);
        t->SetAmount(amount);
        t->SetMappedPayee(payee);
        TParsedAccount* a = t->AssignAccount(QStringLiteral("CHK"));
        a->SetAccountName(QStringLiteral("Checking"));
        a->SetAccountID(QStringLiteral("12345"));
        list.push_back(t.get());
        owned.push_back(std::move(t));
        return list.back();
    }

    QStringList Create(uint8_t kind, const QString& dec = QStringLiteral("."), const QString& sep = QStringLiteral(","))
    {
        QStringList out;
        QString error;
        EXPECT_TRUE(TCSVHelper::CreateCSV(kind, toCSV, list, out, dec, sep, 2, 4, QStringLiteral("mm/dd/yyyy"), error))
            << error.toStdString();
        return out;
    }

    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    TTransactionRefs list;
};

TEST(CSVFields, QuotingRules)
{
    const struct {
        const char* in;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"123456789012", "\"123456789012\""},  // 12 digits: a spreadsheet would round it
        {"12345678901", "12345678901"},
        {"12345678901a", "12345678901a"},
        {"-12345678901", "-12345678901"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteCSVField(QString::fromUtf8(c.in), u','), QString::fromUtf8(c.quoted)) << c.in;
    EXPECT_EQ(QuoteCSVField(QStringLiteral("a;b"), u';'), QStringLiteral("\"a;b\""));
    EXPECT_EQ(QuoteCSVField(QStringLiteral("a;b"), u','), QStringLiteral("a;b"));
    EXPECT_EQ(KeepCSVField(QStringLiteral("a\tb\r\nc")), QStringLiteral("a b  c"));
}

TEST(CSVFields, KindsTable)
{
    EXPECT_EQ(TCSVHelper::CSVTargetNames().size(), 16);
    // Names are found without regard to spaces and letter case; a name or
    // an index that is no kind is refused, never taken for "Regular CSV".
    const struct {
        const char* name;
        int kind;  // -1: refused
    } names[] = {
        {"quickbooksbatchccard", 10},
        {"Full CSV with Splits", 15},
        {" regular csv ", 0},
        {"CSV Quickbooks Online (+Account)", 4},
        {"no such kind", -1},
        {"", -1},
        {"Regular", -1},
    };
    for (const auto& c : names) {
        uint8_t kind = 99;
        QString error;
        EXPECT_EQ(TCSVHelper::FindCSVTarget(QString::fromLatin1(c.name), kind, error), c.kind >= 0) << c.name;
        EXPECT_EQ(kind, c.kind >= 0 ? c.kind : 99) << c.name;
        if (c.kind < 0) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.name))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("Regular CSV, XLSX Excel,"))) << error.toStdString();
        }
    }
    QString error;
    EXPECT_TRUE(TCSVHelper::IsCSVTarget(15, error));
    EXPECT_FALSE(TCSVHelper::IsCSVTarget(16, error));
    EXPECT_EQ(error, QStringLiteral("There is no output kind number 16 (the kinds are numbered 0 to 15)."));
    EXPECT_FALSE(TCSVHelper::IsFile(16));
    EXPECT_FALSE(TCSVHelper::HasHeader(255));
    EXPECT_FALSE(TCSVHelper::IsFile(8));
    EXPECT_FALSE(TCSVHelper::HasHeader(11));
    EXPECT_TRUE(TCSVHelper::IsFile(11));
    EXPECT_FALSE(TCSVHelper::IsFile(12));
    EXPECT_TRUE(TCSVHelper::HasHeader(12));
    EXPECT_TRUE(TCSVHelper::IsCSVFile(QStringLiteral("a.XlSx")));
    EXPECT_TRUE(TCSVHelper::IsCSVFile(QStringLiteral("a.txt")));
    EXPECT_FALSE(TCSVHelper::IsCSVFile(QStringLiteral("a.qif")));
    EXPECT_TRUE(TCSVHelper::isExcelFile(QStringLiteral("a.xlsm")));
    EXPECT_FALSE(TCSVHelper::isExcelFile(QStringLiteral("a.csv")));
}

// One golden file per kind; TALVO_UPDATE_GOLDEN=1 writes them anew.
TEST_F(CSVOutput, EveryKindMatchesItsGoldenFile)
{
    const bool update = qEnvironmentVariableIsSet("TALVO_UPDATE_GOLDEN");
    const int kinds = int(TCSVHelper::CSVTargetNames().size());
    for (int kind = 0; kind < kinds; ++kind) {
        const QString text = Create(uint8_t(kind)).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        QFile f(GoldenPath(kind));
        if (update) {
            QDir().mkpath(QFileInfo(f).path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << GoldenPath(kind).toStdString();
        EXPECT_EQ(text, QString::fromUtf8(f.readAll())) << TCSVHelper::CSVTargetNames().at(kind).toStdString();
    }
}

// A kind that leaves the table (with its value) still builds; its golden
// file then has no kind.
TEST(CSVFields, EveryGoldenFileHasItsKind)
{
    const QStringList files = QDir(QStringLiteral(TALVO_TEST_DATA "/csvout"))
                                  .entryList({QStringLiteral("kind*.txt")}, QDir::Files, QDir::Name);
    QStringList expected;
    for (int kind = 0; kind < int(TCSVHelper::CSVTargetNames().size()); ++kind)
        expected.append(QFileInfo(GoldenPath(kind)).fileName());
    EXPECT_EQ(files, expected);
}

// An index that is no kind writes nothing and says so.
TEST_F(CSVOutput, AnIndexThatIsNoKindIsRefused)
{
    QStringList out{QStringLiteral("kept")};
    QString error;
    EXPECT_FALSE(TCSVHelper::CreateCSV(16, toCSV, list, out, QStringLiteral("."), QStringLiteral(","), 2, 4,
                                       QStringLiteral("mm/dd/yyyy"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("number 16"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(TCSVHelper::TransactionToCSV(200, toCSV, list[0], out, u',', error));
    EXPECT_TRUE(error.contains(QStringLiteral("number 200"))) << error.toStdString();
    EXPECT_EQ(out, QStringList{QStringLiteral("kept")});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    error.clear();
    EXPECT_FALSE(TCSVHelper::CreateExcelFile(16, toCSV, list, path, QString(), QString(), 2, 4,
                                             QStringLiteral("mm/dd/yyyy"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("number 16"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // A known kind: one line per transaction.
    error.clear();
    EXPECT_TRUE(TCSVHelper::TransactionToCSV(8, toCSV, list[0], out, u'\t', error)) << error.toStdString();
    EXPECT_EQ(out.size(), 2);
}

TEST_F(CSVOutput, SplitLayoutsAndFixedRows)
{
    // The split purchase gives three lines in both split layouts (after
    // the header and the two other transactions).
    EXPECT_EQ(Create(14).size(), 1 + 2 + 3);
    EXPECT_EQ(Create(15).size(), 1 + 2 + 3);
    const QStringList full = Create(15);
    EXPECT_TRUE(full.at(0).startsWith(QStringLiteral("Row #,Date,Amount,Split,Deposit,Withdrawal,")));
    // The parent: its amount, no split amount, no category or money columns.
    EXPECT_TRUE(full.at(3).startsWith(QStringLiteral("4,01/17/2024,-100.00,,,,Store,Weekly,,"))) << full.at(3).toStdString();
    // A split: the parent's row number, no amount, its own under "Split".
    EXPECT_TRUE(full.at(4).startsWith(QStringLiteral("4,01/17/2024,,-60.00,,60.00,,,Groceries,"))) << full.at(4).toStdString();

    // Batch checks: tab-separated, no header, a check written positive, a
    // tab or line break in a value cannot shift a column or split a row.
    const QStringList checks = Create(8);
    ASSERT_EQ(checks.size(), 3);
    EXPECT_EQ(checks.at(0), QString::fromUtf8("01/15/2024\t101\tCaf\u00e9 \"Z\", Ltd\tMeals\t12.50\tline one line two"));
    EXPECT_EQ(Create(9).at(1), QStringLiteral("01/16/2024\tEmployer\t\tSalary REF9\t\t1000.00"));

    // Positive pay: only the check with a number.
    const QStringList pay = Create(11);
    ASSERT_EQ(pay.size(), 1);
    EXPECT_EQ(pay.at(0), QString::fromUtf8("01/15/2024,101,\"Caf\u00e9 \"\"Z\"\", Ltd\",12.50"));

    // The account's number after the description, and only when asked.
    EXPECT_EQ(Create(4).at(2), QStringLiteral("01/16/2024,Employer 12345,1000.00"));
    EXPECT_EQ(Create(3).at(2), QStringLiteral("01/16/2024,Employer,1000.00"));
}

TEST_F(CSVOutput, MintRowsArePlainAscii)
{
    list[0]->SetMappedPayee(QString::fromUtf8("Cr\u00e8me br\u00fbl\u00e9e\u2122"));
    list[1]->SetMappedPayee(QString());
    list[1]->SetMemo(QString());
    list[1]->SetReference2(QString());
    list[1]->SetMappedCategory(QString::fromUtf8("Stra\u00dfe"));
    const QStringList mint = Create(6);
    EXPECT_TRUE(mint.at(1).startsWith(QStringLiteral("1/15/2024,Creme brulee,Creme brulee,12.50,debit,Meals,Checking")))
        << mint.at(1).toStdString();
    EXPECT_TRUE(mint.at(2).startsWith(QStringLiteral("1/16/2024,Strasse,Strasse,1000.00,credit,Strasse,"))) << mint.at(2).toStdString();
}

// Python's csv module reads our plain CSV back into the values we had.
TEST_F(CSVOutput, PythonReadsRegularCSV)
{
    const QByteArray text = (Create(0).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    const QStringList rows = RunPython(QStringLiteral("import csv,io,json,sys\n"
                                                      "for r in csv.reader(io.StringIO(sys.stdin.read(), newline='')):\n"
                                                      "    print(json.dumps([r[0], r[1], r[2], r[5], r[6]], ensure_ascii=False))\n"),
                                       {}, text);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0), QStringLiteral("[\"Row #\", \"Date\", \"Amount\", \"Name (Payee/r)\", \"Memo\"]"));
    EXPECT_EQ(rows.at(1),
              QString::fromUtf8("[\"2\", \"01/15/2024\", \"-12.50\", \"Caf\u00e9 \\\"Z\\\", Ltd\", \"line one\\nline\\ttwo\"]"));
}

// The output context is an argument: the window's context, header and
// column indexes stay as they were; so do the process-wide separators.
TEST_F(CSVOutput, WritingLeavesTheWindowAndSeparatorsAlone)
{
    CurrentConvertToContext = toQBJ;
    const QStringList header = TParsedTransactionView::Header();
    const auto indexes = TransactionColumnIndexes;
    const QString viewAmount = TParsedTransactionView::ColumnValueString(list[0], TransactionColumnIndexes[crMoneyOut]);

    const QStringList out = Create(0, QStringLiteral(","), QStringLiteral(";"));
    EXPECT_TRUE(out.at(0).startsWith(QStringLiteral("Row #;Date;Amount;Deposit;"))) << out.at(0).toStdString();
    EXPECT_TRUE(out.at(1).startsWith(QStringLiteral("2;01/15/2024;-12,50;;12,50;"))) << out.at(1).toStdString();

    // The split texts take the output decimal separator too.
    EXPECT_TRUE(out.at(3).endsWith(QStringLiteral(";Groceries: -60,00, Household: -40,00"))) << out.at(3).toStdString();

    EXPECT_EQ(CurrentConvertToContext, toQBJ);
    EXPECT_EQ(TParsedTransactionView::Header(), header);
    EXPECT_EQ(TransactionColumnIndexes, indexes);
    EXPECT_EQ(rtl::Settings().DecimalSeparator, u'.');
    EXPECT_EQ(rtl::Settings().ListSeparator, u',');
    EXPECT_EQ(TParsedTransactionView::ColumnValueString(list[0], TransactionColumnIndexes[crMoneyOut]), viewAmount);
}

class ExcelOutput : public CSVOutput, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExcelOutput, AmountsAreNumbersTheRestText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out") + QString::fromLatin1(GetParam()));
    QString error;
    ASSERT_TRUE(TCSVHelper::CreateExcelFile(1, toCSV, list, path, QStringLiteral(","), QStringLiteral(";"), 2, 4,
                                            QStringLiteral("dd.mm.yyyy"), error))
        << error.toStdString();
    const QStringList rows = RunPython(QStringLiteral("import runpy,sys; sys.argv=sys.argv[1:]; runpy.run_path(sys.argv[0])"),
                                       {QStringLiteral(TALVO_TEST_DATA "/workbook/dump_workbook.py"), path});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("[\"Row #\", \"Date\", \"Amount\", \"Deposit\", \"Withdrawal\""))) << rows.at(0).toStdString();
    // Row number and amounts typed as numbers (decimal comma read back),
    // the date as its text, an empty amount cell empty.
    EXPECT_TRUE(rows.at(1).startsWith(QString::fromUtf8("[2, \"15.01.2024\", -12.5, null, 12.5, \"Caf\u00e9 \\\"Z\\\", Ltd\"")))
        << rows.at(1).toStdString();
    EXPECT_TRUE(rows.at(2).startsWith(QStringLiteral("[3, \"16.01.2024\", 1000, 1000, null, \"Employer\""))) << rows.at(2).toStdString();
}

TEST_P(ExcelOutput, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out") + QString::fromLatin1(GetParam()));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old workbook");
    }
    list[0]->SetMemo(QString(40000, u'm'));  // longer than a cell holds
    QString error;
    EXPECT_FALSE(TCSVHelper::CreateExcelFile(1, toCSV, list, path, QString(), QString(), 2, 4,
                                             QStringLiteral("mm/dd/yyyy"), error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old workbook"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExcelOutput, ::testing::Values(".xlsx", ".xls"));

}  // namespace
