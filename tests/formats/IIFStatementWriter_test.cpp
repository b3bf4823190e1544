// The IIF bank-statement writer and the IIF account types.
#include "formats/IIFParser.h"
#include "JournalTestLines.h"

namespace {

class IIFStatementWriter : public JournalTest {
protected:
    // A statement transaction on `account` (raw type `type`).
    TParsedTransaction* Tx(const QString& account, const QString& type, TDate date, double amount,
                           const QString& category = {}, const QString& payee = {}, const QString& memo = {})
    {
        auto* T = new TParsedTransaction();
        Lines.Add(T);
        // Rows follow insertion order, counted after the add, so the first transaction is row 1
        // and the fifth row 5.
        T->SetRow(Lines.Count());
        T->SetDate(date);
        T->SetAmount(amount);
        // With neither name nor type the transaction keeps no account. Otherwise the account is
        // looked up by name, empty number and type, so repeated calls with the same name reuse one
        // account.
        if (!account.isEmpty() || !type.isEmpty())
            T->SwitchAccount(Account(account, {}, type));
        if (!category.isEmpty())
            T->SetRawCategory(category);
        if (!payee.isEmpty())
            T->SetPayee(payee);
        if (!memo.isEmpty())
            T->SetMemo(memo);
        return T;
    }
    // Splits get neither date nor row; they live only under their parent.
    static TParsedTransaction* Split(TParsedTransaction* parent, double amount, const QString& category,
                                     const QString& memo = {})
    {
        auto* S = new TParsedTransaction();
        S->SetAmount(amount);
        S->SetRawCategory(category);
        S->SetMemo(memo);
        parent->AddSplitTransaction(S);
        return S;
    }

    // Produces the lines in memory with the same expense, income and journal texts as the file in
    // GoldenFile, so tests can pick fields apart without reading a file back.
    bool Write(QStringList& lines, QString& message, bool checksToPrint = false)
    {
        return TIIFParser::CreateIIF(lines, Refs(), "Expenses", "Income", "GENERAL JOURNAL", checksToPrint,
                                     "MM/DD/YYYY", false, message);
    }

    // Holds the written files; the directory and its contents go with the fixture.
    QTemporaryDir Dir;
};

TEST(IIFAccountTypes, TypesAndList)
{
    EXPECT_EQ(TIIFParser::IIFRawAccountType("Checking"), "BANK");
    EXPECT_EQ(TIIFParser::IIFRawAccountType("VISA 1234"), "CCARD");
    EXPECT_EQ(TIIFParser::IIFRawAccountType("Savings"), "General");
    EXPECT_EQ(TIIFParser::IIFAccountType(4), "General");
    QStringList items = {"old", "items"};
    // Old items are replaced, not kept ahead of the types.
    TIIFParser::FillAccountTypes(items);
    EXPECT_EQ(items, QStringList({"General", "BANK", "CCARD"}));
}

// A deposit, a card purchase in two splits, a split entry whose splits
// fall short of its amount, a split parent without splits, a transaction
// without account, with the checks-to-print switch on.
TEST_F(IIFStatementWriter, GoldenFile)
{
    Tx("Checking", "Checking", Day(2024, 1, 5), 100, "Sales", "Acme", "Invoice 7");
    // The two splits add up to the card's -100 exactly.
    TParsedTransaction* card = Tx("Visa", "Credit Card", Day(2024, 1, 6), -100, {}, "Shop");
    Split(card, -60, "Food", "groceries");
    Split(card, -40, "Household");
    // The single split of -50 leaves -25 of the -75 uncovered.
    TParsedTransaction* shortSplits = Tx("Checking", "Checking", Day(2024, 1, 7), -75, {}, "Hardware");
    Split(shortSplits, -50, "Tools");
    TParsedTransaction* bare = Tx("Checking", "Checking", Day(2024, 1, 8), -20, "Fees");
    // Marked as a split parent but given no splits.
    bare->SetSplitParent(true);
    // No account and a zero amount: only date and memo are set.
    Tx({}, {}, Day(2024, 1, 9), 0, {}, {}, "nothing");

    const QString path = Dir.filePath("out.iif");
    QString message;
    ASSERT_TRUE(TIIFParser::CreateIIFFile(path, TFileHelper::ASCIIIndex, Refs(), "Expenses", "Income",
                                          "GENERAL JOURNAL", "TAX", true, "MM/DD/YYYY", false, false, {},
                                          message))
        << message.toStdString();
    // The output must match the stored file byte for byte, line endings and encoding included.
    EXPECT_EQ(ReadBytes(path), ReadBytes(DataPath("bank_statement.iif")));
    // Setting the variable to a path copies the fresh output there, so the stored file can be
    // refreshed from a run.
    if (qEnvironmentVariableIsSet("TALVO_WRITE_GOLDEN"))
        QFile::copy(path, qEnvironmentVariable("TALVO_WRITE_GOLDEN"));

    // Every transaction's lines add up to zero.
    QStringList lines;
    // Checks-to-print is off here, unlike the file above; the balance rule holds either way.
    ASSERT_TRUE(Write(lines, message));
    double sum = 0;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        // Field 7 is the amount on TRNS and SPL lines; ENDTRNS closes the transaction. For the
        // deposit, 100 on TRNS plus -100 on its SPL gives 0.
        if (f[0] == "TRNS" || f[0] == "SPL")
            sum += f[7].toDouble();
        if (f[0] == "ENDTRNS") {
            EXPECT_NEAR(sum, 0, 1e-9);
            sum = 0;
        }
    }
}

TEST_F(IIFStatementWriter, MarkersInAMemoStayInTheField)
{
    Tx("Checking", "Checking", Day(2024, 1, 5), -10, "Rent", "Land\tlord",
       "first\r\nTRNS\t01/01/2024\tCHECK\r\nENDTRNS\n!TRNS");
    QStringList lines;
    QString message;
    ASSERT_TRUE(Write(lines, message));
    // Three header lines, then TRNS at index 3, one SPL and ENDTRNS.
    ASSERT_EQ(lines.size(), 6);
    const QStringList trns = lines[3].split(u'\t');
    ASSERT_EQ(trns.size(), 10);
    EXPECT_EQ(trns[5], "Land lord");
    // Each tab, CR and LF becomes one space, so "first\r\n" turns into "first" plus two spaces and
    // no marker starts a line.
    EXPECT_EQ(trns[9], "first  TRNS 01/01/2024 CHECK  ENDTRNS !TRNS");
    // The SPL line has one field fewer than the TRNS line.
    EXPECT_EQ(lines[4].split(u'\t').size(), 9);
    EXPECT_EQ(lines[5], "ENDTRNS");
}

TEST_F(IIFStatementWriter, NothingWrittenWithoutDateOrTransactions)
{
    QStringList lines;
    QString message;
    EXPECT_FALSE(Write(lines, message));
    EXPECT_FALSE(message.isEmpty());

    Tx("Checking", "Checking", Day(2024, 1, 5), -10);
    // A zero date on row 42 must be named in the message, and no file may be left behind.
    Tx("Checking", "Checking", 0, -10)->SetRow(42);
    message.clear();
    const QString path = Dir.filePath("nodate.iif");
    EXPECT_FALSE(TIIFParser::CreateIIFFile(path, TFileHelper::ASCIIIndex, Refs(), "Expenses", "Income",
                                           "GENERAL JOURNAL", "TAX", false, "MM/DD/YYYY", false, false, {},
                                           message));
    EXPECT_TRUE(message.contains("Row 42")) << message.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IIFStatementWriter, TransactionTypes)
{
    struct Case {
        const char* type;
        double amount;
        const char* iifType;
        const char* want;
    } const cases[] = {
        {"Checking", 5, "", "DEPOSIT"},
        {"Checking", -5, "", "CHECK"},
        {"Checking", 0, "TRANSFER", "TRANSFER"},
        {"Checking", 0, "", "GENERAL JOURNAL"},
        {"Credit Card", 5, "", "CCARD REFUND"},
        {"Credit Card", -5, "", "CREDIT CARD"},
        {"Savings", -5, "PAYMENT", "PAYMENT"},
    };
    for (const Case& c : cases) {
        // Each case writes a journal of one transaction.
        Lines.Clear();
        Tx(c.type, c.type, Day(2024, 1, 5), c.amount)->SetIIFType(c.iifType);
        QStringList lines;
        QString message;
        ASSERT_TRUE(Write(lines, message));
        // Field 2 of the TRNS line is the transaction type. A set IIF type wins; otherwise the
        // sign and the account type choose, and a zero amount gets the journal text passed to
        // Write.
        EXPECT_EQ(lines[3].split(u'\t')[2], c.want) << c.type << " " << c.amount;
    }
}

}  // namespace
