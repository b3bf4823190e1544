// TCSVConfig: defaults, profile files byte for byte, reading hand-edited
// profiles, profile names, split and grid-column access, mapped columns.
#include "formats/CSVParser.h"

#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CSVTestState.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fixed clock and the date format d/m/y through ResetCSVTestState, and Cleared()
// then shows that format as CDateFormat. Each test also gets cleared grid column indexes and its
// own temporary folder for profile files.
class CSVConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCSVTestState(rtl::EncodeDate(2024, 6, 15), QStringLiteral("d/m/y"));
        // The column indexes are global, and GridColumnsReachTheirFields writes them, so they are
        // cleared both before and after each test.
        ResetColumnIndexes();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        ResetColumnIndexes();
        // Undoes the fixed clock, so later tests in the process see the real one.
        rtl::SetClockForTests(std::nullopt);
    }

    static TCSVConfig Cleared()
    {
        // A default-constructed config run through ClearCSVConfig. Most expectations compare
        // against this baseline.
        TCSVConfig c;
        ClearCSVConfig(c);
        return c;
    }

    static TCSVConfig Read(const QStringList& lines)
    {
        TCSVConfig c;
        // DateField is set to other text first, so a test can tell that ReadCSVConfigKeys clears
        // the config before reading. Read({}) answering an empty DateField shows this.
        c.DateField = QStringLiteral("left over");
        ReadCSVConfigKeys(c, lines);
        return c;
    }

    // Every stored field set to a text of its own, two split groups, and
    // settings that differ from the defaults.
    static TCSVConfig Full()
    {
        TCSVConfig c = Cleared();
        // n counts calls, so each text carries its place: Date col 1, Memo col 2 … DrCr col 29,
        // Split1 col 30, SplitCat1 col 31, SplitMemo2 col 34. Braced lists are evaluated left to
        // right, so the split numbers follow that order too.
        int n = 0;
        auto t = [&](const char* name) { return QStringLiteral("%1 col %2").arg(QLatin1String(name)).arg(++n); };
        c.DateField = t("Date");
        c.MemoField = t("Memo");
        c.Memo2Field = t("Memo2");
        c.CheckField = t("Check");
        c.AmountField = t("Amount");
        c.AmountInField = t("In");
        c.AmountOutField = t("Out");
        c.ReferenceField = t("Ref");
        c.Reference2Field = t("Ref2");
        c.AccountField = t("Account");
        c.AccountIDField = t("AccountID");
        c.AccountTypeField = t("AccountType");
        c.AddressField = t("Address");
        c.CategoryField = t("Category");
        c.TagField = t("Tag");
        c.ClassField = t("Class");
        c.IIFTypeField = t("IIFType");
        c.ClearedField = t("Cleared");
        c.ReimbursedField = t("Reimbursed");
        c.InvestmentActionField = t("Action");
        c.SecurityNameField = t("SecName");
        c.SecurityIdField = t("SecID");
        c.PriceField = t("Price");
        c.QuantityField = t("Qty");
        c.CommissionField = t("Commission");
        c.AmountTransferredField = t("Transferred");
        c.CurrencyField = t("Currency");
        c.BankIDField = t("BankID");
        c.ColumnTypeField = t("DrCr");
        c.CHasHeader = false;
        // The tab, the header switched off and StartLine 7 all differ from Cleared(), so a reset
        // or reload that loses them fails.
        c.CFieldSeparator = u'\t';
        c.StartLine = 7;
        // SplitFields must be sized before it is indexed.
        c.SetSplitCount(2);
        c.SplitFields[0] = {t("Split1"), t("SplitCat1"), t("SplitMemo1")};
        // The second group has no category, so no SPLITCATEGORY2 key is written for it.
        c.SplitFields[1] = {t("Split2"), QString(), t("SplitMemo2")};
        c.BalanceField = t("Balance");
        c.NameField = t("Name");
        c.SplitNameField = t("SplitName");
        c.Name2Field = t("Name2");
        c.NameTypeField = t("NameType");
        c.EntryField = t("Entry");
        c.AdjustmentField = t("Adj");
        c.BillableField = t("Billable");
        c.DescriptionField = t("Description");
        c.NotesField = t("Notes");
        c.OutputAccountQIFType = t("QIFType");
        c.OutputAccountIIFType = t("IIFAccType");
        c.OutputAccountOFXType = t("OFXType");
        c.OutputAccountName = t("OutName");
        c.OutputAccountID = t("OutID");
        c.OutputBankID = t("OutBank");
        c.OutputBranchID = t("OutBranch");
        c.OutputCurrency = t("OutCur");
        c.ParentAccountNameField = t("ParentName");
        c.ParentAccountIDField = t("ParentID");
        c.ParentAccountTypeField = t("ParentType");
        c.ParentClassField = t("ParentClass");
        c.InvItemFIeld = t("InvItem");
        c.InvTermsFIeld = t("InvTerms");
        c.DueDateFIeld = t("DueDate");
        c.TickerField = t("Ticker");
        c.InvTaxField = t("InvTax");
        // Non-ASCII text checks that saving and loading keep UTF-8 intact.
        c.InvTaxAccountName = QStringLiteral("Sales Tax Payable = ünïcødé");
        c.ChangeAmountSign = QStringLiteral("YES");
        c.Multiaccount = QStringLiteral("YES");
        return c;
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The message of a profile save, "" when it succeeded.
    static QString SaveMessage(const TCSVConfig& c, const QString& file)
    {
        QString error;
        const bool ok = SaveCSVConfig(c, file, error);
        // A save must fail exactly when it sets a message. Callers see only the message.
        EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
        return error;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        // An unreadable file answers empty bytes.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // Fails the calling test if the file cannot be created. The result of the write is not
        // checked.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir_;
};

TEST_F(CSVConfigTest, ClearedDefaultsAndResetMapping)
{
    // With the list separator set to ';', a cleared config takes ';' as its field separator.
    rtl::Settings().ListSeparator = u';';
    const TCSVConfig c = Cleared();
    EXPECT_TRUE(c.CHasHeader);
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_EQ(c.CFieldSeparator, u';');
    EXPECT_EQ(c.CDateFormat, QStringLiteral("d/m/y"));
    EXPECT_FALSE(c.ReadyWithoutReview);
    EXPECT_EQ(c.SplitCount, 0);
    EXPECT_TRUE(c.SplitFields.isEmpty());
    EXPECT_TRUE(c.DateField.isEmpty());

    TCSVConfig full = Full();
    full.CDateFormat = QStringLiteral("y/m/d");
    // Resetting the mapping keeps the date format, header flag, separator and start line, and
    // clears everything else, including the split groups.
    const TCSVConfig reset = ResetCSVConfigMapping(full);
    TCSVConfig expected = Cleared();
    expected.CDateFormat = QStringLiteral("y/m/d");
    expected.CHasHeader = false;
    expected.CFieldSeparator = u'\t';
    expected.StartLine = 7;
    EXPECT_EQ(reset, expected);
}

TEST_F(CSVConfigTest, AnEmptyConfigurationIsSavedAsSixLines)
{
    const QString file = Path(QStringLiteral("empty.csvmap"));
    ASSERT_EQ(SaveMessage(Cleared(), file), QString());
    // An empty config saves only six keys, after the byte order mark: split count, header, start
    // line, separator and both split patterns. Field keys with empty values are left out.
    EXPECT_EQ(FileBytes(file), QByteArray("\xEF\xBB\xBF"
                                          "SPLITCOUNT=0\n"
                                          "HASHEADER=1\n"
                                          "STARTLINE=1\n"
                                          "FIELDSEPARATOR=,\n"
                                          "SPLITAMOUNTPATTERN=Split\n"
                                          "SPLITCATEGORYPATTERN=SplitCategory\n"));
}

TEST_F(CSVConfigTest, KeysAreWrittenInProfileOrder)
{
    QStringList lines;
    // Some key names differ from their fields (TAGS, CLEAR, REIMBURSE). SPLITCATEGORY2 is absent
    // because the second group has no category.
    WriteCSVConfigKeys(Full(), lines);
    QStringList names;
    for (const QString& l : lines)
        names << l.left(l.indexOf(u'='));
    EXPECT_EQ(names, (QStringList{
                         "DATE", "MEMO", "MEMO2", "NAME", "SPLITNAME", "NAME2", "CHECK", "AMOUNT", "IN",
                         "OUT", "REFERENCE", "REFERENCE2", "ACCOUNT", "ACCOUNTID", "ACCOUNTTYPE",
                         "ADDRESS", "CATEGORY", "TAGS", "CLASS", "IIFTYPE", "CLEAR", "REIMBURSE",
                         "INVESTMENTACTION", "SECURITYNAME", "SECURITYID", "PRICE", "QUANTITY",
                         "COMMISSION", "AMOUNTTRANSFERRED", "CURRENCY", "BANKID", "COLUMNTYPE",
                         "SPLITCOUNT", "SPLIT1", "SPLITCATEGORY1", "SPLITMEMO1", "SPLIT2", "SPLITMEMO2",
                         "BALANCE", "HASHEADER", "STARTLINE", "FIELDSEPARATOR", "OUTPUTACCOUNTQIFTYPE",
                         "OUTPUTACCOUNTIIFTYPE", "OUTPUTACCOUNTOFXTYPE", "OUTPUTACCOUNTNAME",
                         "OUTPUTACCOUNTID", "OUTPUTBANKID", "CHANGEAMOUNTSIGN", "MULTIACCOUNT",
                         "OUTPUTBRANCHID", "OUTPUTCURRENCY", "NAMETYPE", "ENTRY", "BILLABLE",
                         "DESCRIPTION", "NOTES", "ADJUSTMENT", "PARENTACCOUNTNAME", "PARENTACCOUNTID",
                         "PARENTACCOUNTTYPE", "PARENTCLASS", "INVITEM", "INVTAX", "INVTERMS",
                         "INVTAXACCOUNTNAME", "DUEDATE", "TICKER", "SPLITAMOUNTPATTERN",
                         "SPLITCATEGORYPATTERN"}));
    // The separator is written as the raw tab character, not as an escape.
    EXPECT_TRUE(lines.contains(QStringLiteral("FIELDSEPARATOR=\t")));
    EXPECT_TRUE(lines.contains(QStringLiteral("HASHEADER=0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("STARTLINE=7")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SPLITCOUNT=2")));
}

TEST_F(CSVConfigTest, AFullConfigurationReadsBackEqual)
{
    TCSVConfig saved = Full();
    saved.CDateFormat = QStringLiteral("y/m/d");  // not stored
    saved.ReadyWithoutReview = true;             // not stored
    const QString file = Path(QStringLiteral("full.csvmap"));
    ASSERT_EQ(SaveMessage(saved, file), QString());
    EXPECT_TRUE(FileBytes(file).startsWith("\xEF\xBB\xBF" "DATE=Date col 1\n"));

    TCSVConfig loaded;
    QString error;
    ASSERT_TRUE(LoadCSVConfig(file, loaded, error)) << error.toStdString();
    // The two unstored members reload as the current date format and false, so the expected config
    // is adjusted instead of the saved one.
    TCSVConfig expected = saved;
    expected.CDateFormat = TDateHelper::GetCurrentDateFormat();
    expected.ReadyWithoutReview = false;
    EXPECT_EQ(loaded, expected);

    // Saving again replaces the file as a whole and leaves no temporary file.
    ASSERT_EQ(SaveMessage(Cleared(), file), QString());
    ASSERT_TRUE(LoadCSVConfig(file, loaded, error));
    EXPECT_EQ(loaded, Cleared());
    // Only the profile itself is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"full.csvmap"});
}

TEST_F(CSVConfigTest, ReadsHandEditedProfiles)
{
    // PAYEE is read into NameField. When NAME follows it, NAME's value wins.
    EXPECT_EQ(Read({"PAYEE=Description"}).NameField, QStringLiteral("Description"));
    EXPECT_EQ(Read({"PAYEE=Description", "NAME=Payee"}).NameField, QStringLiteral("Payee"));
    // Key names match in any case. Values keep their spaces and split at the first '=' only. Of
    // two MEMO keys that differ only in case, the first is kept.
    EXPECT_EQ(Read({"date=Posted"}).DateField, QStringLiteral("Posted"));
    EXPECT_EQ(Read({"DATE= Posted "}).DateField, QStringLiteral(" Posted "));  // not trimmed
    EXPECT_EQ(Read({"MEMO=a=b"}).MemoField, QStringLiteral("a=b"));
    EXPECT_EQ(Read({"MEMO=first", "Memo=second"}).MemoField, QStringLiteral("first"));
    TCSVConfig nothing = Cleared();
    nothing.CHasHeader = false;  // a missing HASHEADER reads as no header
    // Lines without '=' and unknown keys change no field.
    EXPECT_EQ(Read({"no equals sign", "UNKNOWN=x"}), nothing);
    EXPECT_EQ(Read({}).DateField, QString());  // cleared first

    struct CountCase {
        const char* line;
        int count;
    };
    // SPLITCOUNT below 0 or unreadable gives 0, and above 100 it is cut to 100. A number beyond
    // int range does not parse and gives 0. In each case SplitFields has as many entries as
    // SplitCount.
    const CountCase counts[] = {
        {"SPLITCOUNT=-3", 0},      {"SPLITCOUNT=x", 0},          {"SPLITCOUNT=2", 2},
        {"SPLITCOUNT=100", 100},   {"SPLITCOUNT=1000000", 100},  // the mapping window's range
        {"SPLITCOUNT=99999999999", 0},                          // does not read as an integer
    };
    for (const CountCase& c : counts) {
        const TCSVConfig cfg = Read({QString::fromLatin1(c.line)});
        EXPECT_EQ(cfg.SplitCount, c.count) << c.line;
        EXPECT_EQ(cfg.SplitFields.size(), c.count) << c.line;
    }
    // Split keys that are not given stay empty inside their group.
    const TCSVConfig two = Read({"SPLITCOUNT=2", "SPLIT1=Amt1", "SPLITMEMO2=Memo2"});
    EXPECT_EQ(two.SplitFields.at(0), (TSplitField{"Amt1", "", ""}));
    EXPECT_EQ(two.SplitFields.at(1), (TSplitField{"", "", "Memo2"}));

    // STARTLINE below 1 or unreadable gives 1. 2^30 and INT_MAX are cut to MaxSourceLines.
    // 2147483648 does not fit an int and gives 1.
    const std::pair<const char*, int> startLines[] = {
        {"STARTLINE=0", 1}, {"STARTLINE=x", 1}, {"STARTLINE=-5", 1}, {"STARTLINE=4", 4},
        {"STARTLINE=1073741824", MaxSourceLines}, {"STARTLINE=2147483647", MaxSourceLines},
        {"STARTLINE=2147483648", 1},
    };
    for (const auto& [line, expected] : startLines)
        EXPECT_EQ(Read({QString::fromLatin1(line)}).StartLine, expected) << line;
    EXPECT_EQ(Read({}).StartLine, 1);

    // Only the text 1 turns the header on. "true" or a missing key leaves it off.
    EXPECT_TRUE(Read({"HASHEADER=1"}).CHasHeader);
    EXPECT_FALSE(Read({"HASHEADER=true"}).CHasHeader);
    EXPECT_FALSE(Read({}).CHasHeader);

    // An absent or empty FIELDSEPARATOR falls back to the list separator. Otherwise its first
    // character is taken, so |x gives '|'. A stored ';' is used even while the list separator is a
    // comma.
    rtl::Settings().ListSeparator = u';';
    EXPECT_EQ(Read({}).CFieldSeparator, u';');
    EXPECT_EQ(Read({"FIELDSEPARATOR="}).CFieldSeparator, u';');
    EXPECT_EQ(Read({"FIELDSEPARATOR=|x"}).CFieldSeparator, u'|');
    EXPECT_EQ(Read({"FIELDSEPARATOR=\t"}).CFieldSeparator, u'\t');
    rtl::Settings().ListSeparator = u',';
    EXPECT_EQ(Read({"FIELDSEPARATOR=;"}).CFieldSeparator, u';');
}

TEST_F(CSVConfigTest, LoadsAnyLineEndingWithOrWithoutByteOrderMark)
{
    const QString file = Path(QStringLiteral("p.csvmap"));
    // CR LF, lone CR and LF line ends are mixed, with no final line end, and each line still
    // reads.
    WriteBytes(file, "DATE=D\r\nMEMO=M\rAMOUNT=A\nHASHEADER=1");
    TCSVConfig c;
    QString error;
    ASSERT_TRUE(LoadCSVConfig(file, c, error));
    EXPECT_EQ(c.DateField, QStringLiteral("D"));
    EXPECT_EQ(c.MemoField, QStringLiteral("M"));
    EXPECT_EQ(c.AmountField, QStringLiteral("A"));
    EXPECT_TRUE(c.CHasHeader);

    // With a leading byte order mark, the value decodes as UTF-8.
    WriteBytes(file, "\xEF\xBB\xBF" "DATE=Buchungstag \xC3\xBC\n");
    ASSERT_TRUE(LoadCSVConfig(file, c, error));
    EXPECT_EQ(c.DateField, QStringLiteral("Buchungstag ü"));

    // The message is cleared, so a non-empty one proves the failed load set it. Saving into a
    // folder that does not exist also fails with a message.
    error.clear();
    EXPECT_FALSE(LoadCSVConfig(Path(QStringLiteral("missing.csvmap")), c, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(SaveMessage(Cleared(), Path(QStringLiteral("no/such/folder/x.csvmap"))), QString());
}

TEST_F(CSVConfigTest, ProfileNamesStayInsideTheProfileFolder)
{
    const QString folder = Path(QStringLiteral("CSV Mappings"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // Each of these is refused by all four calls: the empty name, path separators, parent and
    // absolute paths, a leading dot, and an embedded NUL.
    const QString refused[] = {
        QString(), QStringLiteral("a/b"), QStringLiteral("../evil"), QStringLiteral("/etc/passwd"),
        QStringLiteral(".hidden"), QStringLiteral(".."), QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
    };
    for (const QString& name : refused) {
        QString error;
        EXPECT_FALSE(CheckCSVProfileName(name, error)) << name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << name.toStdString();
        error.clear();
        QString file = QStringLiteral("untouched");
        EXPECT_FALSE(CSVProfileFileName(folder, name, file, error));
        // A refused name leaves the out path empty, not unchanged.
        EXPECT_EQ(file, QString());
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(SaveCSVProfile(Cleared(), folder, name, error));
        EXPECT_FALSE(error.isEmpty());
        TCSVConfig c;
        EXPECT_FALSE(LoadCSVProfile(folder, name, c, error));
    }
    // No refused call wrote anything into the temporary folder or the profile folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());

    QString error, file;
    // A profile folder is needed even for an acceptable name.
    EXPECT_FALSE(CSVProfileFileName(QString(), QStringLiteral("My Bank"), file, error));
    EXPECT_EQ(file, QString());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_TRUE(CSVProfileFileName(folder, QStringLiteral("My Bank"), file, error));
    // An accepted name becomes <folder>/<name>.csvmap, with its spaces kept.
    EXPECT_EQ(file, folder + QStringLiteral("/My Bank.csvmap"));
    EXPECT_TRUE(error.isEmpty());
    TCSVConfig saved = Cleared();
    saved.DateField = QStringLiteral("Posted");
    ASSERT_TRUE(SaveCSVProfile(saved, folder, QStringLiteral("My Bank"), error)) << error.toStdString();
    TCSVConfig loaded;
    ASSERT_TRUE(LoadCSVProfile(folder, QStringLiteral("My Bank"), loaded, error));
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(AutoProfileName(), QStringLiteral("[auto]"));
}

TEST_F(CSVConfigTest, SplitAccessorsAnswerEmptyOutsideTheGroups)
{
    const TCSVConfig c = Full();
    // Full() numbered the split texts 30 to 34, so these are the first group's amount and category
    // and the second group's memo. Index 2 lies past the two groups and -1 lies before them.
    EXPECT_EQ(GetSplitAmountField(c, 0), QStringLiteral("Split1 col 30"));
    EXPECT_EQ(GetSplitCategoryField(c, 0), QStringLiteral("SplitCat1 col 31"));
    EXPECT_EQ(GetSplitMemoField(c, 1), QStringLiteral("SplitMemo2 col 34"));
    EXPECT_EQ(GetSplitMemoField(c, 2), QString());
    EXPECT_EQ(GetSplitAmountField(c, -1), QString());
}

TEST_F(CSVConfigTest, GridColumnsReachTheirFields)
{
    // The IIF grid: Row, Date, Entry, Account, Debit, Credit ...
    TransactionColumnIndexes[crRow] = 0;
    TransactionColumnIndexes[crDate] = 1;
    TransactionColumnIndexes[crEntry] = 2;
    TransactionColumnIndexes[crAccountName] = 3;
    TransactionColumnIndexes[crMoneyOut] = 4;
    TransactionColumnIndexes[crMoneyIn] = 5;
    TransactionColumnIndexes[crMemo2] = 6;
    TCSVConfig c = Full();
    // Lookup goes from column index to role to field: column 4 holds crMoneyOut, whose field is
    // AmountOutField.
    EXPECT_EQ(GetConfigFieldForColumn(c, 4), c.AmountOutField);
    EXPECT_EQ(GetConfigFieldForColumn(c, 1), c.DateField);
    EXPECT_EQ(GetConfigFieldForColumn(c, 6), c.Memo2Field);
    EXPECT_EQ(GetConfigFieldForColumn(c, 0), QString());  // the row column maps nothing
    EXPECT_EQ(GetConfigFieldForColumn(c, 200), QString());
    EXPECT_EQ(GetConfigFieldForColumn(c, NoColumn), QString());  // never meets an absent role

    // Setting works the same way: column 5 is crMoneyIn, so AmountInField changes.
    SetConfigFieldForColumn(c, 5, QStringLiteral("Credit"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Credit"));
    const TCSVConfig before = c;
    // A column beyond the grid, NoColumn or a negative index leaves the config unchanged.
    SetConfigFieldForColumn(c, 200, QStringLiteral("x"));
    SetConfigFieldForColumn(c, NoColumn, QStringLiteral("x"));
    SetConfigFieldForColumn(c, -1, QStringLiteral("x"));
    EXPECT_EQ(c, before);
}

TEST_F(CSVConfigTest, CollectsMappedColumnsInFieldOrder)
{
    TCSVConfig c = Cleared();
    c.TickerField = QStringLiteral("T");
    c.BalanceField = QStringLiteral("B");
    c.ColumnTypeField = QStringLiteral("X");
    c.DateField = QStringLiteral("D");
    c.AmountField = QStringLiteral("D");  // named twice: listed twice
    c.SetSplitCount(1);
    c.SplitFields[0] = {QStringLiteral("S"), QString(), QStringLiteral("SM")};
    c.OutputAccountName = QStringLiteral("setting, not a column");
    QStringList list{QStringLiteral("kept")};
    // Mapped names are appended after what the list already holds. They come in the config's field
    // order, not the order set here: date, amount, column type, balance, ticker, then each split's
    // amount and memo. Empty names, such as the split category, are skipped, and OutputAccountName
    // is not a column.
    CollectMappedColumns(c, list);
    EXPECT_EQ(list, (QStringList{"kept", "D", "D", "X", "B", "T", "S", "SM"}));
}

}  // namespace
