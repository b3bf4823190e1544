// The MT940 writer: one statement per account, the golden file, the round
// trip through the reader, values that try to break out of their field.
#include "formats/MT940Parser.h"

#include "CSVTestState.h"
#include "MT940BalanceCheck.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads a file as bytes, or an empty array when it cannot be opened, so a missing output file
// compares unequal to a non-empty golden file instead of stopping the test.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The day plus 13 hours, the same value the reader test uses, so dates read back from written text
// compare equal with EXPECT_DOUBLE_EQ.
TDate Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d) + 13.0 / 24; }

class MT940WriterTest : public CSVRowTest {
protected:
    void SetUp() override
    {
        CSVRowTest::SetUp();
        QStringList encodings;
        TFileHelper::FillEncodings(encodings);
        // An ASSERT in SetUp ends the test before its body runs, so no test writes into a
        // temporary folder that could not be made.
        ASSERT_TRUE(dir.isValid());
    }

    TParsedTransaction* Add(TParsedAccount* A, TDate date, double amount, const QString& memo,
                            const QString& payee = QString(), const QString& check = QString())
    {
        // Each transaction's row is the list's count after it is added, so rows run 1, 2, 3 in
        // order of adding; the error test below overrides one to look for "Row 17" in the message.
        auto* T = new TParsedTransaction(A);
        list.Add(T);
        T->SetRow(list.Count());
        T->SetDate(date);
        T->SetAmount(amount);
        T->SetMemo(memo);
        T->SetPayee(payee);
        T->SetCheckNum(check);
        return T;
    }

    // Two accounts: a checking account with an IBAN and a closing balance,
    // and a savings account known only by its name, in dollars. The list
    // is not in account order.
    void TwoAccounts()
    {
        checking = new TParsedAccount();
        checking->SetAccountID(QStringLiteral("NL91ABNA0417164300"));
        checking->SetBalance(1074.50);
        savings = new TParsedAccount();
        savings->SetAccountName(QStringLiteral("Savings"));
        savings->SetCurrency(QStringLiteral("USD"));
        savings->SetTargetCurrencyMT940(QString());
        savings->SetBalance(-50);
        // The accented payee and the braces and "?" in the next memo come back cleaned, as "Cafe
        // Noir" and "Transfer out32X" in the round trip.
        Add(checking, Day(2024, 1, 2), -25.50, QStringLiteral("Coffee"), QStringLiteral("Café Noir"));
        Add(savings, Day(2024, 2, 5), -50, QStringLiteral("Transfer {out}?32X"));
        Add(checking, Day(2024, 1, 3), 100, QString(), QStringLiteral("ACME"), QStringLiteral("123"));
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Removed with its files when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir dir;
    TParsedAccount* checking = nullptr;
    TParsedAccount* savings = nullptr;
};

TEST_F(MT940WriterTest, GoldenFileAndCallerDataKept)
{
    TwoAccounts();
    const TTransactionRefs refs = list.Refs();
    TMT940Writer w;
    ASSERT_TRUE(w.CreateFile(refs, Path("out.sta"))) << w.ErrorMessage().toStdString();
    EXPECT_EQ(ReadBytes(Path("out.sta")), ReadBytes(QStringLiteral(TALVO_TEST_DATA "/mt940/writer_golden.sta")));
    // With the variable set, the written file is also copied to the path it names, to refresh the
    // golden file by hand.
    if (qEnvironmentVariableIsSet("TALVO_WRITE_GOLDEN")) QFile::copy(Path("out.sta"), qEnvironmentVariable("TALVO_WRITE_GOLDEN"));

    // The list keeps its order and the transactions their balances.
    EXPECT_EQ(refs, list.Refs());
    // Writing must not store computed balances on the caller's transactions, so each one is still
    // zero.
    for (TParsedTransaction* T : list)
        EXPECT_EQ(T->Balance(), 0.0);
}

TEST_F(MT940WriterTest, RoundTripThroughTheReader)
{
    TwoAccounts();
    TMT940Writer w;
    ASSERT_TRUE(w.CreateLines(list.Refs()));
    const QStringList written = w.Lines();
    list.Clear();
    // Freeing the accounts makes the reader build new ones from the written text alone instead of
    // finding the test's objects by ID.
    TParsedAccount::FreeAllAccounts();

    ASSERT_EQ(TMT940Parser::ParseStrings(written, list, {}, QString(), QString()), 3);
    struct Want {
        TDate date;
        double amount;
        double balance;
        const char* account;
        // Checking closes at 1074.50 after -25.50 and +100, so it opens at 1000: 1000 - 25.50 =
        // 974.50, then 974.50 + 100 = 1074.50. Savings closes at -50 after one row of -50, so it
        // opens at zero.
        const char* memoPart;
    } const want[] = {
        // the savings account has no number: it sorts first
        {Day(2024, 2, 5), -50, -50, "Savings", "?20Transfer out32X"},
        {Day(2024, 1, 2), -25.50, 974.50, "NL91ABNA0417164300", "?20Coffee?33Cafe Noir"},
        {Day(2024, 1, 3), 100, 1074.50, "NL91ABNA0417164300", "?20CH 123?21CH 123?32ACME"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TParsedTransaction* T = list[i];
        EXPECT_DOUBLE_EQ(T->Date(), want[i].date);
        EXPECT_DOUBLE_EQ(T->Amount(), want[i].amount);
        EXPECT_DOUBLE_EQ(T->Balance(), want[i].balance);
        EXPECT_EQ(T->Account()->AccountID(), QString::fromLatin1(want[i].account));
        EXPECT_TRUE(T->RawMemo().contains(QString::fromLatin1(want[i].memoPart))) << T->RawMemo().toStdString();
    }
    EXPECT_EQ(list[0]->Account()->Currency(), QStringLiteral("USD"));
    EXPECT_EQ(list[1]->Account()->Currency(), QStringLiteral("EUR"));
}

// A memo that holds line breaks and the format's own markers stays inside
// its one information field, whatever the line it falls on.
TEST_F(MT940WriterTest, MarkersInAMemoStayInTheField)
{
    auto* A = new TParsedAccount();
    A->SetAccountID(QStringLiteral("ACC1"));
    // The memo carries line breaks, a fake statement line, a block trailer and header and a fake
    // closing balance; the 0 to 69 leading letters move them across every position of a line
    // break, and the 200 trailing colons force continuation lines.
    const QString hostile = QStringLiteral("x\r\n:61:240101C999,00NTRF\r\n-}{5:\n:62F:C240101EUR0,00\n-");
    // Shift the markers across the line ends of the information field.
    for (int pad = 0; pad < 70; ++pad)
        Add(A, Day(2024, 3, 1), -1, QString(pad, u'a') + hostile + QString(200, u':'));
    TMT940Writer w;
    ASSERT_TRUE(w.CreateLines(list.Refs()));
    const QStringList fields = {QStringLiteral(":20:"), QStringLiteral(":25:"), QStringLiteral(":28C:"),
                                QStringLiteral(":60F:"), QStringLiteral(":61:"), QStringLiteral(":86:"),
                                QStringLiteral(":62F:")};
    int statementLines = 0;
    for (const QString& written : w.Lines()) {
        const QString line = rtl::Trim(written);
        EXPECT_LE(written.size(), 65);
        EXPECT_FALSE(line.contains(u'{') || line.contains(u'}') || line.contains(u'\r') || line.contains(u'\n'));
        if (line.startsWith(u':')) {
            // The tag runs to the second colon, as in ":28C:00001/001" giving ":28C:"; with no
            // second colon indexOf gives -1, the tag is empty and the check below fails.
            const QString tag = line.left(line.indexOf(u':', 1) + 1);
            EXPECT_TRUE(fields.contains(tag)) << line.toStdString();
            statementLines += tag == QStringLiteral(":61:");
        } else {
            EXPECT_FALSE(line.startsWith(u'-')) << line.toStdString();
        }
    }
    // Exactly one statement line per transaction: none of the fake ":61:" text in the memos became
    // a line of its own.
    EXPECT_EQ(statementLines, 70);
    const QStringList written = w.Lines();
    list.Clear();
    EXPECT_EQ(TMT940Parser::ParseStrings(written, list, {}, QString(), QString()), 70);
    for (const TParsedTransaction* T : list)
        EXPECT_DOUBLE_EQ(T->Amount(), -1);
}

TEST_F(MT940WriterTest, NothingWrittenWithoutDateOrTransactions)
{
    TwoAccounts();
    // A date of zero counts as no date; the row number set next must appear in the error, and no
    // file may be left behind.
    list[1]->SetDate(0);
    list[1]->SetRow(17);
    TMT940Writer w;
    EXPECT_FALSE(w.CreateFile(list.Refs(), Path("nodate.sta")));
    EXPECT_TRUE(w.ErrorMessage().contains(QStringLiteral("Row 17"))) << w.ErrorMessage().toStdString();
    EXPECT_FALSE(QFile::exists(Path("nodate.sta")));

    TMT940Writer empty;
    EXPECT_FALSE(empty.CreateFile({}, Path("empty.sta")));
    EXPECT_FALSE(empty.ErrorMessage().isEmpty());
    EXPECT_FALSE(QFile::exists(Path("empty.sta")));

    // A folder that does not exist: the file writer's message.
    list[1]->SetDate(Day(2024, 1, 1));
    // With the date restored, only the missing folder can make this write fail.
    TMT940Writer bad;
    EXPECT_FALSE(bad.CreateFile(list.Refs(), dir.filePath(QStringLiteral("missing/out.sta"))));
    EXPECT_FALSE(bad.ErrorMessage().isEmpty());
}

TEST_F(MT940WriterTest, BalancesAddUpWhateverTheOrderOfTheRows)
{
    // Rows out of date order, a newest-first list with same-day rows and
    // an account whose balance is known only as read text.
    struct Case {
        const char* name;
        std::vector<std::pair<TDate, double>> rows;
        double balance;
        QStringList expected;  // balance and statement-number lines, in order
    };
    const std::vector<Case> cases = {
        {"unsorted",
         {{Day(2024, 1, 2), -10}, {Day(2024, 1, 3), -20}, {Day(2024, 1, 1), 100}},
         70,
         {":28C:00001/001", ":60F:C240101EUR0,00", ":28C:00002/001", ":28C:00003/001", ":62F:C240103EUR70,00"}},
        {"newest first, same day",
         {{Day(2024, 3, 2), -1.25}, {Day(2024, 3, 2), 3}, {Day(2024, 3, 1), -40}},
         -10,
         {":28C:00061/001", ":60F:C240301EUR28,25", ":28C:00062/001", ":62F:D240302EUR10,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        auto* A = new TParsedAccount();
        A->SetAccountID(QStringLiteral("NL91ABNA0417164300"));
        A->SetBalance(c.balance);
        for (const auto& [date, amount] : c.rows) Add(A, date, amount, QStringLiteral("Row"));
        TMT940Writer w;
        ASSERT_TRUE(w.CreateLines(list.Refs()));
        QStringList got;
        for (const QString& line : w.Lines())
            if (line.startsWith(QStringLiteral(":28C:")) || line.startsWith(QStringLiteral(":60F:")) ||
                line.startsWith(QStringLiteral(":62F:")))
                got << line;
        EXPECT_EQ(got, c.expected) << w.Lines().join(u'\n').toStdString();
        // Independent of the expected lines, each written statement's opening plus its lines must
        // equal its closing balance.
        EXPECT_EQ(mt940check::Check(w.Lines()), QString()) << w.Lines().join(u'\n').toStdString();
    }
}

TEST_F(MT940WriterTest, TransactionsWithoutAccount)
{
    auto* T = new TParsedTransaction();
    list.Add(T);
    T->SetRow(1);
    T->SetDate(Day(2024, 1, 2));
    T->SetAmount(12.5);
    TMT940Writer w;
    ASSERT_TRUE(w.CreateLines(list.Refs()));
    // Without an account the account field is written empty, the currency is EUR and the closing
    // balance is zero; the line carries the entry date and the NMSC type with NONREF.
    EXPECT_TRUE(w.Lines().contains(QStringLiteral(":25:")));
    EXPECT_TRUE(w.Lines().contains(QStringLiteral(":61:2401020102C12,50NMSCNONREF")));
    EXPECT_TRUE(w.Lines().contains(QStringLiteral(":62F:C240102EUR0,00")));
}

TEST(MT940Text, CleanMT940Text)
{
    // Braces, "?", "%" and "&" are dropped, each line break becomes a space and "é" becomes "e";
    // the second case shows the punctuation that stays.
    EXPECT_EQ(CleanMT940Text(QStringLiteral("Café {Noir}\r\n?20 100% & co")), QStringLiteral("Cafe Noir  20 100  co"));
    EXPECT_EQ(CleanMT940Text(QStringLiteral("a/b-c.d,e(f)+g'h:i")), QStringLiteral("a/b-c.d,e(f)+g'h:i"));
}

}  // namespace
