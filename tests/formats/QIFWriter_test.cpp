// The QIF writer, and round trips through the reader.
#include "QIFTestState.h"

#include <QDir>

namespace {

// Fixture that builds transactions by hand in the inherited list, writes them with TQIFParser and
// checks the lines or files. Its temporary directory holds the files written here and is removed
// with the fixture.
class QIFWriter : public QIFTest {
protected:
    // Reuses the first account in ParsedAccounts() with this name, in which case the type argument
    // is ignored. Otherwise it makes a new account with this name and raw type.
    TParsedAccount* Account(const QString& name, const QString& type)
    {
        for (TParsedAccount* a : ParsedAccounts())
            if (a->AccountName() == name) return a;
        auto* a = new TParsedAccount();
        a->SetAccountName(name);
        a->SetAccountRawType(type);
        return a;
    }

    // Row is set after the append, so it is 1-based: the first transaction of a fresh list gets
    // row 1. An empty payee, memo or category leaves that field unset instead of setting it to an
    // empty string.
    TParsedTransaction* Add(TParsedAccount* A, TDate date, double amount, const QString& payee,
                            const QString& memo = {}, const QString& category = {})
    {
        auto* T = new TParsedTransaction(A);
        list.Add(T);
        T->SetDate(date);
        T->SetAmount(amount);
        if (!payee.isEmpty()) T->SetPayee(payee);
        if (!memo.isEmpty()) T->SetMemo(memo);
        if (!category.isEmpty()) T->SetRawCategory(category);
        T->SetRow(list.Count());
        return T;
    }

    // A split is a transaction without an account, attached to T. An empty memo leaves the memo
    // unset.
    static void AddSplit(TParsedTransaction* T, const QString& category, const QString& memo, double amount)
    {
        auto* S = new TParsedTransaction();
        S->SetRawCategory(category);
        if (!memo.isEmpty()) S->SetMemo(memo);
        S->SetAmount(amount);
        T->AddSplitTransaction(S);
    }

    // Three accounts: checks, splits, an old date, a transfer, a purchase
    // of shares.
    void AddSample()
    {
        // The list then holds, by index: 0 the cleared Corner Store check, 1 Utility Co with two
        // splits, 2 the 1998 salary, 3 the Visa transfer, and 4 the share purchase. The tests
        // below use these indices.
        TParsedAccount* checking = Account("Checking", "CHECKING");
        TParsedAccount* visa = Account("Visa", "CREDITCARD");
        TParsedAccount* broker = Account("Broker", "INVESTMENT");
        TParsedTransaction* T = Add(checking, Day(2024, 1, 5), -45, "Corner Store", "Groceries", "Food:Groceries");
        T->SetCheckNum("101");
        T->SetCleared("X");
        T = Add(checking, Day(2024, 1, 15), -120, "Utility Co", "January");
        AddSplit(T, "Utilities:Gas", "Gas bill", -70);
        AddSplit(T, "Utilities:Water", "", -50);
        // The 1998 date exercises the date rule for years before 2000. The six-digit check number
        // is the long number that Quicken 4 shortens.
        T = Add(checking, Day(1998, 12, 31), 1500.5, "Employer Inc", "", "Salary");
        T->SetCheckNum("123456");
        // Only the payee names the other account. In the dump below, Finance::QIF reads the
        // category back as Savings.
        Add(visa, Day(2024, 2, 1), -30, "Transfer to Savings", "", "Transfer");
        T = Add(broker, Day(2024, 3, 1), -1000, "Acme Corp", "Buy shares", "Cash");
        T->SetMappedSecurityName("Acme Corp");
        T->SetTicker("ACME");
        T->SetMappedInvestmentAction("Buy");
        T->SetQuantity(10);
        T->SetPrice(99.5);
        T->SetCommission(5);
    }

    // The lines for one target, with the usual choices.
    QStringList Write(uint8_t target, const QString& decimal = ".", bool cleared = false)
    {
        // Amounts are written with 2 decimals and quantities and prices with 4, as the dump below
        // shows. EXPECT is used here, not ASSERT, because gtest ASSERT macros need a void
        // function. On failure, SaveQIF's message is printed.
        QStringList out;
        QString message;
        EXPECT_TRUE(TQIFParser::SaveQIF(out, list.Refs(), "MM/DD/YYYY", decimal, 2, 4, cleared, target,
                                        false, true, 64, 64, 40, message))
            << message.toStdString();
        return out;
    }

    // The record lines of the transaction at `index` of the list alone.
    QStringList Record(int index, uint8_t target)
    {
        QStringList out;
        // Writes one transaction without any header. Both flags are false, so there is no forced
        // cleared mark and no check printing.
        return TQIFParser::TransactionToQIF(*list[index], out, ".", 2, 4, false, target, false);
    }

    QTemporaryDir Dir;
};

// One file per family of targets; QIF_UPDATE_GOLDEN=1 writes them anew.
TEST_F(QIFWriter, GoldenFilePerTargetFamily)
{
    AddSample();
    // Each target writes its own file, compared with golden_<name>.qif in the QIF test data.
    const std::pair<uint8_t, const char*> families[] = {
        {qtQuickenWindows, "quicken_windows"}, {qtQuicken2005, "quicken_2005"},
        {qtMSMoney, "ms_money"},              {qtNetSuite, "netsuite"},
        {qtMYOB, "myob"},                     {qtReckon, "reckon"},
        {qtQuickenMac2007, "quicken_mac"},    {qtQuicken4, "quicken4"},
        {qtQuickenFrench2015, "quicken_french"}, {qtCrescendo, "crescendo"},
    };
    // When updating, the file is written over the golden one, so the comparison then reads the
    // same file twice and passes. Otherwise the file goes to the temporary directory.
    const bool update = qEnvironmentVariableIntValue("QIF_UPDATE_GOLDEN") == 1;
    for (const auto& [target, name] : families) {
        SCOPED_TRACE(name);
        const QString golden = QIFDataPath(QString("golden_%1.qif").arg(name));
        const QString path = update ? golden : Dir.filePath(QString(name) + ".qif");
        QString message;
        ASSERT_TRUE(TQIFParser::SaveQIFFile(path, TFileHelper::UTF8Index, list.Refs(), "MM/DD/YYYY", ".", 2, 4,
                                            false, target, false, true, 64, 64, 40, message))
            << message.toStdString();
        // The comparison is byte for byte, so the encoding (UTF-8) and the line endings are part
        // of what is checked.
        EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(golden));
    }
}

TEST_F(QIFWriter, FinanceQIFReadsOurOutput)
{
    AddSample();
    const QString path = Dir.filePath("out.qif");
    QString message;
    // The output is ASCII for Quicken 2005. The dump shows "number=." for rows without a check
    // number, and years after 2000 written with "'".
    ASSERT_TRUE(TQIFParser::SaveQIFFile(path, TFileHelper::ASCIIIndex, list.Refs(), "MM/DD/YYYY", ".", 2, 4,
                                        false, qtQuicken2005, false, true, 64, 64, 40, message));
    // Every record, each field where it belongs, and no warning.
    EXPECT_EQ(FinanceQIFDump(path),
              "Account|name=Broker|type=Invst\n"
              "Account|name=Checking|type=Bank\n"
              "Account|name=Visa|type=CCard\n"
              "Type:Security|security=Acme Corp|symbol=ACME\n"
              "Account|name=Broker|type=Invst\n"
              "Type:Invst|account=[Cash]|action=BUY|amount=1000.00|commission=5.0000|date=03/01'2024|"
              "memo=Buy shares|price=99.5000|quantity=10.0000|security=Acme Corp|text=Acme Corp|"
              "total=1000.00|transaction=1000.00\n"
              "Account|name=Checking|type=Bank\n"
              "Type:Bank|category=Salary|date=12/31/1998|number=123456|payee=Employer Inc|total=1500.50|"
              "transaction=1500.50\n"
              "Type:Bank|category=Food:Groceries|date=01/05'2024|memo=Groceries|number=101|payee=Corner Store|"
              "status=X|total=-45.00|transaction=-45.00\n"
              "Type:Bank|date=01/15'2024|memo=January|number=.|payee=Utility Co|total=-120.00|"
              "transaction=-120.00|split=amount=-70.00,category=Utilities:Gas,memo=Gas bill"
              "|split=amount=-50.00,category=Utilities:Water\n"
              "Account|name=Visa|type=CCard\n"
              "Type:CCard|category=Savings|date=02/01'2024|number=.|payee=Transfer to Savings|total=-30.00|"
              "transaction=-30.00\n");
}

TEST_F(QIFWriter, TargetRules)
{
    AddSample();
    // Dates before 2000 trade "'" for "/".
    EXPECT_EQ(Record(2, qtQuickenWindows)[0], "D12/31/1998");
    // Dates from 2000 on use "'" before the year.
    EXPECT_EQ(Record(0, qtQuickenWindows)[0], "D01/05'2024");
    // Quicken 4 keeps the last four digits of a long check number.
    EXPECT_TRUE(Record(2, qtQuicken4).contains("N3456"));
    // A short number is kept whole: "123456" becomes "3456", while "101" stays "101".
    EXPECT_TRUE(Record(0, qtQuicken4).contains("N101"));
    // Crescendo: two date lines, "c" for cleared, a blank number.
    const QStringList crescendo = Record(0, qtCrescendo);
    // Crescendo's first two lines are the same date line.
    EXPECT_EQ(crescendo.mid(0, 2), (QStringList{"D01/05'2024", "D01/05'2024"}));
    EXPECT_TRUE(crescendo.contains("cX"));
    EXPECT_TRUE(crescendo.contains("N "));
    // Quicken gets "U" and "T"; others only "T".
    EXPECT_EQ(Record(0, qtQuickenUK).mid(1, 2), (QStringList{"U-45.00", "T-45.00"}));
    EXPECT_EQ(Record(0, qtYNAB).mid(1, 1), (QStringList{"T-45.00"}));
    // No cleared line for four targets.
    for (uint8_t t : {qtNetSuite, qtMYOB, qtAccountEdge, qtOldMSMoneyNonUS}) {
        SCOPED_TRACE(int(t));
        // Transaction 0 is cleared with "X", yet these targets write no "CX" line.
        EXPECT_FALSE(Record(0, t).contains("CX"));
    }
    // MYOB: payee before memo, "NoCategory" for an empty category.
    list[0]->SetMappedCategory("");
    const QStringList myob = Record(0, qtMYOB);
    EXPECT_LT(myob.indexOf("PCorner Store"), myob.indexOf("MGroceries"));
    EXPECT_TRUE(myob.contains("LNoCategory"));
    // A transfer names the account the payee names.
    EXPECT_TRUE(Record(3, qtYNAB).contains("LSavings"));
}

TEST_F(QIFWriter, AlwaysMarkClearedAndChecksToPrint)
{
    AddSample();
    QStringList out;
    // Transaction 1 has neither a check number nor a cleared mark. With both flags true, the
    // output still holds "C*" and "NPrint".
    TQIFParser::TransactionToQIF(*list[1], out, ".", 2, 4, true, qtYNAB, true);
    EXPECT_TRUE(out.contains("C*"));
    EXPECT_TRUE(out.contains("NPrint"));
}

TEST_F(QIFWriter, SplitsAndCategories)
{
    AddSample();
    // S first, then E and $; a split without memo still opens with S.
    const QStringList r = Record(1, qtYNAB);
    const qsizetype s = r.indexOf("SUtilities:Gas");
    ASSERT_GE(s, 0);
    // Each split is written as S then the category, E then the memo when there is one, and $ then
    // the amount. The second split has no memo, so it has no E line.
    EXPECT_EQ(r.mid(s, 5), (QStringList{"SUtilities:Gas", "EGas bill", "$-70.00", "SUtilities:Water", "$-50.00"}));
    // Joining with "\n" finds any line after the first that starts with L. A record written with
    // splits has no category line of its own.
    EXPECT_FALSE(r.join('\n').contains("\nL"));

    // One split with an amount is no split: the category line is written.
    list[1]->Splits()[1]->SetAmount(0);
    list[1]->SetRawCategory("Utilities");
    const QStringList one = Record(1, qtYNAB);
    EXPECT_TRUE(one.contains("LUtilities"));
    EXPECT_FALSE(one.contains("SUtilities:Gas"));
    // Without a category of its own the record takes that of its one split
    // with an amount, which would otherwise be lost.
    list[1]->SetRawCategory("");
    EXPECT_TRUE(Record(1, qtYNAB).contains("LUtilities:Gas")) << Record(1, qtYNAB).join('|').toStdString();
    // With both splits at zero, neither S lines nor an L line are written.
    list[1]->Splits()[0]->SetAmount(0);
    EXPECT_FALSE(Record(1, qtYNAB).join('\n').contains("\nL")) << "no split with an amount, no category";

    // Tags, limits and clean-up of categories.
    EXPECT_EQ(TQIFParser::PrepareCategory(" Travel ", "Trip, Work", 0), "Travel /Trip /Work");
    EXPECT_EQ(TQIFParser::PrepareCategory("Fun*Stuff!", "", 5), "Fun-S");
}

TEST_F(QIFWriter, AccountHeaders)
{
    AddSample();
    // Several accounts for "Quicken Windows": an account list at the top.
    const QStringList several = Write(qtQuickenWindows);
    EXPECT_EQ(several.mid(0, 5), (QStringList{"!Option:AutoSwitch", "!Account", "NBroker", "TInvst", "^"}));
    // Six "!Account" lines: three in the list at the top and one before each account's records, as
    // in the Finance::QIF dump above.
    EXPECT_EQ(several.count("!Account"), 6);

    // One account: "!Type:" headers only.
    list.Delete(4);
    list.Delete(3);
    const QStringList one = Write(qtQuickenWindows);
    EXPECT_EQ(one[0], "!Type:Bank");
    EXPECT_FALSE(one.contains("!Account"));

    // A type QIF has no name for is written as a bank account, and a
    // transaction without account gets a header too.
    list[0]->Account()->SetAccountRawType("PAYPAL");
    Add(nullptr, Day(2024, 5, 1), 1, "No account");
    const QStringList odd = Write(qtBanktivity);
    // The two "!Type:Bank" headers are one for the PAYPAL account and one for the transaction
    // without an account.
    EXPECT_EQ(odd.count("!Type:Bank"), 2);
    // This checks for a line that is exactly "!Type:", that is, a header with an empty type.
    EXPECT_FALSE(odd.contains("!Type:"));
    EXPECT_EQ(TQIFParser::QIFAccountType("CREDITLINE"), "Bank");
    EXPECT_EQ(TQIFParser::QIFAccountType("INVOICE"), "Invoice");
}

TEST_F(QIFWriter, NumbersUseTheChosenSeparatorOnly)
{
    AddSample();
    // The program-wide settings now use a comma for decimals and a dot for thousands.
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    EXPECT_TRUE(Write(qtYNAB, ".").contains("T1500.50"));
    // An empty choice still writes a dot, not the settings' comma, and no thousands separator
    // appears.
    EXPECT_TRUE(Write(qtYNAB, "").contains("T1500.50"));
    rtl::Settings().DecimalSeparator = u'.';
    EXPECT_TRUE(Write(qtYNAB, ",").contains("T1500,50"));
    // The writer leaves the program-wide separators as it found them.
    EXPECT_EQ(rtl::Settings().DecimalSeparator, u'.');
    EXPECT_EQ(rtl::Settings().ThousandSeparator, u'.');
}

TEST_F(QIFWriter, RefusesWhatItCannotWrite)
{
    const QString path = Dir.filePath("out.qif");
    QString message;
    // With an empty list, the call is refused before any file is created.
    EXPECT_FALSE(TQIFParser::SaveQIFFile(path, TFileHelper::UTF8Index, list.Refs(), "MM/DD/YYYY", ".", 2, 4,
                                         false, qtYNAB, false, false, 64, 64, 40, message));
    EXPECT_EQ(message, "There are no transactions to write.");
    EXPECT_FALSE(QFile::exists(path));

    AddSample();
    // Transactions 3 and 4 both lack a date, but the message names row 42 only. The whole file is
    // refused rather than written in part.
    list[3]->SetRow(42);
    list[3]->SetDate(0);
    list[4]->SetDate(0);
    message.clear();
    EXPECT_FALSE(TQIFParser::SaveQIFFile(path, TFileHelper::UTF8Index, list.Refs(), "MM/DD/YYYY", ".", 2, 4,
                                         false, qtYNAB, false, false, 64, 64, 40, message));
    EXPECT_EQ(message, "Row 42: the transaction has no date. Nothing was written.");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(QIFWriter, TheCallersTransactionsStayAsTheyWere)
{
    AddSample();
    list[0]->SetReference("+77");
    // With transaction IDs passed and no check number, the reference "+77" is written as "N77",
    // without the "+". The stored reference stays "+77".
    TQIFParser::SetPassTransactionID(true);
    list[0]->SetCheckNum("");
    const TTransactionRefs before = list.Refs();
    const QStringList out = Write(qtQuickenWindows);
    EXPECT_TRUE(out.contains("N77"));
    // The references compare in order, so the writer sorted a copy rather than the caller's list.
    EXPECT_EQ(list.Refs(), before);  // not sorted in place
    EXPECT_EQ(list[0]->Reference(), "+77");
    EXPECT_EQ(list[0]->Payee(), "Corner Store");
    EXPECT_EQ(list[1]->Splits().Count(), 2);
    EXPECT_EQ(list[0]->Balance(), 0);
}

TEST_F(QIFWriter, LineBreaksAndMarkersInValuesStayInTheirField)
{
    // The account name, payee, memo, category and check number carry CR, LF, tab and QIF markers
    // such as "^" and "!".
    TParsedAccount* A = Account("Checking\r\n!Type:Cat", "CHECKING");
    TParsedTransaction* T = Add(A, Day(2024, 1, 2), -5, "Shop\n^", "line one\r\n^\n!Type:Invst\nT999", "Food\nX");
    T->SetCheckNum("1\t2");
    const QStringList out = Write(qtQuicken2005);
    for (const QString& line : out) {
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n') || line.contains(u'\t')) << line.toStdString();
    }
    // In this memo, "\r\n" becomes two spaces, each other "\n" one space, and the leading "!"
    // becomes ".". In the account name, the "!" is kept.
    EXPECT_TRUE(out.contains("Mline one  ^ .Type:Invst T999"));
    EXPECT_TRUE(out.contains("NChecking  !Type:Cat"));

    lines = out;
    list.Clear();
    TParsedAccount::FreeAllAccounts();
    // The lines read back yield exactly one transaction, so no marker in a value opened a record
    // or a section.
    ASSERT_EQ(TQIFParser::ParseStrings(lines, list, {}, "m/d/y"), 1);
    EXPECT_EQ(list[0]->Memo(), "line one  ^ .Type:Invst T999");
    EXPECT_EQ(list[0]->Account()->AccountName(), "Checking  !Type:Cat");
    // "Shop\n^" is read back as "Shop ^".
    EXPECT_EQ(list[0]->Payee(), "Shop ^");
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -5);
}

TEST_F(QIFWriter, RoundTripThroughTheReader)
{
    AddSample();
    // This gives both splits a memo to compare after the round trip.
    list[1]->Splits()[1]->SetMemo("Water bill");
    struct Kept {
        TDate date;
        double amount;
        QString payee, memo, category;
        int splits;
    };
    // The expected values are captured in list order, before any writing.
    std::vector<Kept> want;
    for (const TParsedTransaction* T : list)
        want.push_back({T->Date(), T->Amount(), T->MappedPayee(), T->Memo(), T->MappedCategory(),
                        T->Splits().Count()});

    for (uint8_t target : {qtQuickenWindows, qtYNAB, qtReckon}) {
        SCOPED_TRACE(int(target));
        lines = Write(target);
        TParsedTransactionList back;
        // Targets whose output date format starts with "DD" are read back day first. All others
        // are read month first.
        const QString order = TQIFParser::OutputDateFormatForTarget(target).startsWith("DD") ? "d/m/y" : "m/d/y";
        TQIFParser::ParseStrings(lines, back, {}, order);
        ASSERT_EQ(back.Count(), 5);
        // The writer orders by account name, then date.
        const int order_[] = {4, 2, 0, 1, 3};
        for (int i = 0; i < 5; ++i) {
            const Kept& w = want[order_[i]];
            const TParsedTransaction* R = back[i];
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(R->Date(), w.date);
            if (order_[i] == 4) {
                EXPECT_DOUBLE_EQ(R->Amount(), 1000);  // shares: the amount without sign
                EXPECT_EQ(R->InvestmentAction(), "BUY");
                EXPECT_EQ(R->SecurityName(), "Acme Corp");
                EXPECT_DOUBLE_EQ(R->Quantity(), 10);
                continue;
            }
            EXPECT_DOUBLE_EQ(R->Amount(), w.amount);
            EXPECT_EQ(R->Payee(), w.payee);
            EXPECT_EQ(R->Memo(), w.memo);
            // The transfer comes back with the account named by its payee as its category.
            if (order_[i] == 3) EXPECT_EQ(R->MappedCategory(), "Savings");
            else EXPECT_EQ(R->MappedCategory(), w.category);
            ASSERT_EQ(R->Splits().Count(), w.splits);
            for (int k = 0; k < w.splits; ++k) {
                // Each split is compared with the caller's own split, since want keeps only the
                // split count.
                const TParsedTransaction* S = list[order_[i]]->Splits()[k];
                EXPECT_EQ(R->Splits()[k]->MappedCategory(), S->MappedCategory());
                EXPECT_EQ(R->Splits()[k]->Memo(), S->Memo());
                EXPECT_DOUBLE_EQ(R->Splits()[k]->Amount(), S->Amount());
            }
        }
        // The read-back list is cleared before the next target.
        back.Clear();
    }
}

TEST_F(QIFWriter, TargetsAndTypeLists)
{
    const QStringList& names = TQIFParser::QIFTargetNames();
    ASSERT_EQ(names.size(), 16);
    EXPECT_EQ(names[0], "Quicken Windows (current)");
    EXPECT_EQ(names[15], "Crescendo");
    QStringList copy{"old"};
    // The fill replaces what the list held, so "old" is gone.
    TQIFParser::FillQIFTargets(copy);
    EXPECT_EQ(copy, names);
    QStringList types{"x", "y"};
    TQIFParser::FillAccountTypes(types);
    EXPECT_EQ(types, (QStringList{"Bank", "CCard", "Cash", "Invst", "Invoice"}));

    // The action is trimmed and upper-cased, and "shares" is dropped. "X" actions keep their
    // suffix, and "Sell short" maps to SELL.
    EXPECT_EQ(TQIFParser::GetInvestmentAction(" buy shares "), "BUY");
    EXPECT_EQ(TQIFParser::GetInvestmentAction("BuyX"), "BUYX");
    EXPECT_EQ(TQIFParser::GetInvestmentAction("SellX"), "SELLX");
    EXPECT_EQ(TQIFParser::GetInvestmentAction("Sell short"), "SELL");
    // "*" becomes "-", while "!" and the ellipsis character each become ".".
    EXPECT_EQ(TQIFParser::Cleanup(QString("a*b!c") + QChar(0x2026)), "a-b.c.");

    std::vector<const TParsedAccount*> accounts;
    QStringList out{"!Type:Bank"};
    TParsedAccount* a = new TParsedAccount();
    a->SetAccountName("Visa");
    a->SetAccountRawType("CREDITCARD");
    accounts.push_back(a);
    // The account list goes before the lines already in out, framed by the AutoSwitch option and
    // its clear. The option is then reopened before the kept "!Type:Bank".
    TQIFParser::QIFAccountListInfo(accounts, out);
    EXPECT_EQ(out, (QStringList{"!OPTION:AUTOSWITCH", "NVisa", "TCCard", "^", "!CLEAR:AUTOSWITCH",
                                "!OPTION:AUTOSWITCH", "!Type:Bank"}));
}

}  // namespace
