// Row mapping (one row onto one transaction) and the row reader (a table
// of lines into the transaction list).
#include "formats/CSVRowReader.h"

#include "formats/CSVParser.h"
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include "CSVTestState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TDate Day(int y, int m, int d)
{
    return rtl::EncodeDate(y, m, d) + 13.0 / 24.0;  // dates read are given at 13:00
}

class RowReaderTest : public CSVRowTest {
protected:
    static TCSVConfig Config()
    {
        TCSVConfig c;
        ClearCSVConfig(c);
        c.CFieldSeparator = u',';
        c.CDateFormat = QStringLiteral("m/d/y");
        return c;
    }

    // Config() reading the date, the amount and the memo from the columns named so.
    static TCSVConfig Columns(const QString& date, const QString& amount, const QString& memo)
    {
        TCSVConfig c = Config();
        c.DateField = date;
        c.AmountField = amount;
        c.MemoField = memo;
        return c;
    }

    // Maps one row of comma-separated cells under a comma-separated header.
    static bool Map(const QString& header, const QString& row, const TCSVConfig& c,
                    TParsedTransaction& T)
    {
        QStringList h = header.split(u',');
        QStringList r = row.split(u',');
        while (r.size() < h.size()) r << QString();
        return MapRowToTransaction(h, r, c, T);
    }

    int Parse(QStringList lines, const TCSVConfig& c, int fileIndex = 0)
    {
        return ParseCSVRows(lines, c, &list, {}, {}, {}, QString(), fileIndex);
    }
};

// ---------------------------------------------------------------- lookups

TEST_F(RowReaderTest, LookupTakesFirstEqualNameWithoutRegardToCase)
{
    const QStringList header{"Date", "Memo", "memo", "Amount"};
    const QStringList row{"01/02/2024", " first ", "second", "3"};
    EXPECT_EQ(GetRowValue("MEMO", header, row), "first");
    EXPECT_EQ(GetRowValue("Missing", header, row), "");
    EXPECT_EQ(GetRowValue("", header, row), "");
    QString v = "x";
    EXPECT_TRUE(TryGetRowValue("amount", header, row, v));
    EXPECT_EQ(v, "3");
    EXPECT_FALSE(TryGetRowValue("Nope", header, row, v));
    EXPECT_EQ(v, "");
    // A short row reads as empty fields, never past its end.
    EXPECT_TRUE(TryGetRowValue("Amount", header, QStringList{"a"}, v));
    EXPECT_EQ(v, "");

    TCSVConfig c = Config();
    c.MemoField = "MEMO";
    c.AmountField = "Missing";
    const TCSVRowColumns cols(header, c);
    EXPECT_EQ(cols.Memo, 1);
    EXPECT_EQ(cols.Amount, TCSVRowColumns::Missing);
    EXPECT_EQ(cols.Date, TCSVRowColumns::NotMapped);
}

// ---------------------------------------------------------------- markers

TEST_F(RowReaderTest, DebitCreditMarkers)
{
    struct Case {
        const char* marker;
        int type;
        double amount;  // of the amount 12.50 in a single amount column
    } cases[] = {
        {"Payment", 2, 12.5}, {"0", 1, -12.5},     {"1", 2, 12.5},      {"475", 1, -12.5},
        {"400", 1, -12.5},    {"399", 0, 12.5},     {"215", 0, 12.5},    {"+", 2, 12.5},
        {"-", 0, 12.5},       {"DR", 1, -12.5},     {"cr", 2, 12.5},     {"Direct Debit", 1, -12.5},
        {"D.", 1, -12.5},     {"Crédito", 2, 12.5}, {"Gift", 0, 12.5},   {"", 0, 12.5},
    };
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.ColumnTypeField = "Type";
    c.AmountField = "Amount";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.marker);
        TParsedTransaction T;
        ASSERT_TRUE(Map("Date,Type,Amount", QString("01/02/2024,%1,12.50").arg(k.marker), c, T));
        EXPECT_EQ(T.TransactionType(), k.type);
        EXPECT_EQ(T.TransType(), QString::fromUtf8(k.marker));
        EXPECT_DOUBLE_EQ(T.Amount(), k.amount);
    }
}

// ---------------------------------------------------------------- check numbers

TEST_F(RowReaderTest, CheckNumberRule)
{
    struct Case {
        const char* value;
        const char* rawCheckNum;
    } cases[] = {
        {"DR", ""},                // a marker word, not a number
        {"Check", ""},
        {"0", "keep"},             // ignored: the earlier value stays
        {"1", "1"},                // a positive number, although "1" is a marker word
        {"1234", "1234"},
        {"'5678'", "5678"},        // quotes go
        {"\"42\"", "42"},
        {"CHECK NO. 567", "567"},  // the number is taken out of the text
        {"#1234 CHQ", "1234"},
        // A marker word followed by a number keeps its number.
        {"CHECK #1234", "1234"},
        {"CHK 0045", "45"},
        {"00123", "00123"},        // no check word: the value itself
        {"Ref A7", "Ref A7"},
    };
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.CheckField = "Num";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        TParsedTransaction T;
        T.SetRawCheckNum("keep");
        QStringList header{"Date", "Num"};
        QStringList row{"01/02/2024", QString::fromUtf8(k.value)};
        ASSERT_TRUE(MapRowToTransaction(header, row, c, T));
        EXPECT_EQ(T.RawCheckNum(), QString::fromUtf8(k.rawCheckNum));
        EXPECT_EQ(T.CheckNum(), QString::fromUtf8(k.rawCheckNum));
    }
}

// ---------------------------------------------------------------- amounts

TEST_F(RowReaderTest, AmountRule)
{
    enum Mode { Single, Separate, Same, SeparateByCase };
    struct Case {
        const char* name;
        Mode mode;
        const char* marker;
        const char* a;  // amount column, or the in-column when separate
        const char* b;  // out-column when separate
        double in, out;
        bool hasAmount;
    } cases[] = {
        {"single negative, credit-marked", Single, "CR", "-12.50", "", 12.5, 0, true},
        {"single negative, unmarked", Single, "", "-12.50", "", 0, 12.5, true},
        {"single positive, debit-marked", Single, "DR", "12.50", "", 0, 12.5, true},
        {"single, 215 marks nothing", Single, "215", "12.50", "", 12.5, 0, true},
        {"single, parentheses", Single, "", "(1234.56)", "", 0, 1234.56, true},
        {"single, not an amount", Single, "DR", "abc", "", 0, 0, false},
        {"single, empty", Single, "", "", "", 0, 0, false},
        {"same column negative, credit-marked", Same, "CR", "-12.50", "", 0, 12.5, true},
        {"same column positive, debit-marked", Same, "DR", "12.50", "", 0, 12.5, true},
        {"same column positive, unmarked", Same, "", "12.50", "", 12.5, 0, true},
        {"separate, in only, debit-marked", Separate, "DR", "12.50", "", 12.5, 0, true},
        {"separate, out only", Separate, "", "", "30", 0, 30, true},
        {"separate, negative in as read", Separate, "", "-5", "", -5, 0, true},
        {"separate, both: out wins", Separate, "", "10", "5", 0, 5, true},
        {"separate, zero credit and a debit", Separate, "", "0.00", "7", 0, 7, true},
        // "Amount" and "amount" differ as names but find the same column.
        {"in/out names differing by case", SeparateByCase, "", "12.50", "", 0, 12.5, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCSVConfig c = Config();
        c.DateField = "Date";
        c.ColumnTypeField = "Type";
        switch (k.mode) {
        case Single: c.AmountField = "A"; break;
        case Same: c.AmountInField = c.AmountOutField = "A"; break;
        case Separate: c.AmountInField = "A"; c.AmountOutField = "B"; break;
        case SeparateByCase: c.AmountInField = "A"; c.AmountOutField = "a"; break;
        }
        TParsedTransaction T;
        Map("Date,Type,A,B", QString("01/02/2024,%1,\"%2\",%3").arg(k.marker, k.a, k.b)
                                 .remove(u'"'),
            c, T);
        EXPECT_DOUBLE_EQ(T.AmountIn(), k.in);
        EXPECT_DOUBLE_EQ(T.AmountOut(), k.out);
        EXPECT_EQ(T.HasAmount(), k.hasAmount);
        if (T.AmountIn() == 0) {
            EXPECT_FALSE(std::signbit(T.AmountIn()));
        }
        if (T.AmountOut() == 0) {
            EXPECT_FALSE(std::signbit(T.AmountOut()));
        }
    }
}

TEST_F(RowReaderTest, ZeroAmountOnDebitMarkedRowIsPositiveZero)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.ColumnTypeField = "Type";
    c.AmountField = "A";
    TParsedTransaction T;
    ASSERT_TRUE(Map("Date,Type,A", "01/02/2024,DR,0.00", c, T));
    EXPECT_EQ(T.Amount(), 0);
    EXPECT_FALSE(std::signbit(T.AmountIn()));
    EXPECT_FALSE(std::signbit(T.AmountOut()));
}

// ---------------------------------------------------------------- memo

TEST_F(RowReaderTest, MemoContinuationColumns)
{
    struct Case {
        const char* name;
        const char* header;
        const char* row;
        const char* memoField;
        const char* memo2Field;
        const char* memo;
    } cases[] = {
        {"Details1 pulls 2 and 3", "Date,Details1,Details2,Details3,X", "01/02/2024,a,b,c,x",
         "Details1", "", "a b c"},
        {"names compared without case", "Date,Details1,details2,DETAILS3", "01/02/2024,a,b,c",
         "Details1", "", "a b c"},
        {"a gap ends the run", "Date,Details1,Details2,Details4", "01/02/2024,a,b,d", "Details1",
         "", "a b"},
        {"empty continuation values still add a space", "Date,Details1,Details2,Details3",
         "01/02/2024,a,,c", "Details1", "", "a  c"},
        {"empty memo with a continuation", "Date,Details1,Details2", "01/02/2024,,b", "Details1",
         "", " b"},
        {"double spaces go in the memo, not in continuations", "Date,Details1,Details2",
         "01/02/2024,a   z,b  y", "Details1", "", "a z b  y"},
        {"Field1 never pulls Field2", "Date,Field1,Field2", "01/02/2024,a,b", "Field1", "", "a"},
        {"no trailing 1, no continuation", "Date,Memo,Memo2", "01/02/2024,a,b", "Memo", "", "a"},
        {"second memo column", "Date,Memo,Extra", "01/02/2024,a,b", "Memo", "Extra", "a b"},
        {"continuations before the second memo", "Date,Details1,Details2,Extra",
         "01/02/2024,a,b,e", "Details1", "Extra", "a b e"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCSVConfig c = Config();
        c.DateField = "Date";
        c.MemoField = k.memoField;
        c.Memo2Field = k.memo2Field;
        TParsedTransaction T;
        ASSERT_TRUE(Map(k.header, k.row, c, T));
        EXPECT_EQ(T.RawMemo(), QString::fromUtf8(k.memo));
        EXPECT_EQ(T.Memo(), QString::fromUtf8(k.memo));
    }
}

// ---------------------------------------------------------------- names

TEST_F(RowReaderTest, NameTypeSplit)
{
    struct Case {
        const char* name;
        const char* nameValue;
        const char* name2Value;    // nullptr: no second-name column
        const char* nameTypeValue; // nullptr: no name-type column
        const char* rawName;
        const char* payee;
        const char* nameType;
    } cases[] = {
        {"type before the slash", "VENDOR/Acme Ltd", nullptr, nullptr, "VENDOR/Acme Ltd",
         "Acme Ltd", "VENDOR"},
        {"blanks around the slash", " Customer /  Jane Doe ", nullptr, nullptr,
         "Customer /  Jane Doe", "Jane Doe", "Customer"},
        {"split at the first slash", "OTHER/A/B", nullptr, nullptr, "OTHER/A/B", "A/B", "OTHER"},
        {"no slash", "Acme Ltd", nullptr, nullptr, "Acme Ltd", "Acme Ltd", ""},
        {"a name-type column wins", "VENDOR/Acme Ltd", nullptr, "CUSTOMER", "VENDOR/Acme Ltd",
         "VENDOR/Acme Ltd", "CUSTOMER"},
        {"empty name-type column clears the type", "Acme", nullptr, "", "Acme", "Acme", ""},
        {"second name joins the raw name only", "VENDOR/Acme", "Ltd", nullptr,
         "VENDOR/Acme Ltd", "Acme", "VENDOR"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCSVConfig c = Config();
        c.DateField = "Date";
        c.NameField = "Name";
        QStringList header{"Date", "Name"};
        QStringList row{"01/02/2024", QString::fromUtf8(k.nameValue)};
        if (k.name2Value) {
            c.Name2Field = "Name2";
            header << "Name2";
            row << k.name2Value;
        }
        if (k.nameTypeValue) {
            c.NameTypeField = "Type";
            header << "Type";
            row << k.nameTypeValue;
        }
        TParsedTransaction T;
        ASSERT_TRUE(MapRowToTransaction(header, row, c, T));
        EXPECT_EQ(T.RawName(), QString::fromUtf8(k.rawName));
        EXPECT_EQ(T.Payee(), QString::fromUtf8(k.payee));
        EXPECT_EQ(T.NameType(), QString::fromUtf8(k.nameType));
    }
}

TEST_F(RowReaderTest, TextFieldsAndTruthColumns)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.EntryField = "Entry";
    c.ClassField = "Class";
    c.CategoryField = "Cat";
    c.AdjustmentField = "Adj";
    c.BillableField = "Bill";
    c.ReferenceField = "Ref";
    struct Case {
        const char* adj;
        const char* bill;
        bool isAdjustment, billable;
    } cases[] = {
        {"yes", "1", true, true},   {"Yes", "TRUE", false, false}, {"ja", "да", true, true},
        {"no", "так", false, true}, {"yes,true", "", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.adj);
        TParsedTransaction T;
        QStringList header{"Date", "Entry", "Class", "Cat", "Adj", "Bill", "Ref"};
        QStringList row{"01/02/2024", "17", "Admin", "Food/Lunch", QString::fromUtf8(k.adj),
                        QString::fromUtf8(k.bill), "R1 · x"};
        ASSERT_TRUE(MapRowToTransaction(header, row, c, T));
        EXPECT_EQ(T.IsAdjustment(), k.isAdjustment);
        EXPECT_EQ(T.Billable(), k.billable);
        EXPECT_EQ(T.Entry(), "17");
        EXPECT_EQ(T.RawClass(), "Admin");
        EXPECT_EQ(T.RawJustCategory(), "Food");
        EXPECT_EQ(T.Reference(), "R1 - x");  // through the normalising setter
    }
}

// ---------------------------------------------------------------- accounts

TEST_F(RowReaderTest, AccountRule)
{
    struct Case {
        const char* name;
        const char* bank;
        const char* account;
        const char* number;
        const char* currency;
        const char* type;
        const char* label;
        const char* accountName;
        const char* accountID;
        const char* accountCurrency;
        int accountType;
    } cases[] = {
        {"no account values: the default account", "", "", "", "", "", "Default", "", "", "", 0},
        {"name and number", "", "Checking", "1234", "", "", "CHECKING:1234", "Checking", "1234",
         "", 1},
        {"type from the type text", "", "Amex", "", "", "Credit Card", "AMEX", "Amex", "", "", 2},
        {"type text without a type falls back to the name", "", "Checking", "", "", "Brokerage",
         "CHECKING", "Checking", "", "", 1},
        {"type from the name", "", "Visa 1234", "", "", "", "VISA 1234", "Visa 1234", "", "", 2},
        {"currency of three letters", "", "Cash", "", "EUR", "", "CASH", "Cash", "", "EUR", 3},
        {"a number is no currency", "", "Cash", "", "978", "", "CASH", "Cash", "", "", 3},
        {"four letters are no currency", "", "Cash", "", "EURO", "", "CASH", "Cash", "", "", 3},
        {"only a bank id: the default label, but filled", "B77", "", "", "", "", "Default", "", "",
         "", 0},
        {"numbered levels", "", "1000 · Checking:1010 · Petty", "", "", "",
         "1000 · CHECKING:1010 · PETTY", "Checking:Petty", "1000:1010", "", 0},
    };
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.BankIDField = "Bank";
    c.AccountField = "Account";
    c.AccountIDField = "Number";
    c.CurrencyField = "Cur";
    c.AccountTypeField = "Type";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TParsedTransaction T;
        QStringList header{"Date", "Bank", "Account", "Number", "Cur", "Type"};
        QStringList row{"01/02/2024",          QString::fromUtf8(k.bank),
                        QString::fromUtf8(k.account), QString::fromUtf8(k.number),
                        QString::fromUtf8(k.currency), QString::fromUtf8(k.type)};
        ASSERT_TRUE(MapRowToTransaction(header, row, c, T));
        TParsedAccount* A = T.Account();
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(T.AccountName(), QString::fromUtf8(k.accountName));
        EXPECT_EQ(A->AccountID(), QString::fromUtf8(k.accountID));
        EXPECT_EQ(A->Currency(), QString::fromUtf8(k.accountCurrency));
        EXPECT_EQ(A->AccountType(), k.accountType);
        EXPECT_EQ(A->BankID(), QString::fromUtf8(k.bank));
        // A numbered name changes the account's own label once split.
        if (!k.accountID[0] || k.number[0]) {
            EXPECT_EQ(A->AccountLabel(), QString::fromUtf8(k.label));
        }
    }
}

TEST_F(RowReaderTest, RowsOfOneAccountShareItAndOverwriteIt)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AccountField = "Account";
    c.CurrencyField = "Cur";
    c.AmountField = "Amount";
    c.BalanceField = "Balance";
    const int n = Parse({"Date,Account,Cur,Amount,Balance", "01/02/2024,Checking,USD,5,100",
                         "01/03/2024,checking,,7,107", "01/04/2024,Savings,,1,"},
                        c);
    ASSERT_EQ(n, 3);
    TParsedAccount* A = list[0]->Account();
    EXPECT_EQ(list[1]->Account(), A);  // labels are upper-cased
    EXPECT_EQ(A->AccountName(), "checking");
    EXPECT_EQ(A->Currency(), "");      // the second row wrote an empty currency
    EXPECT_EQ(A->Balance(), 107);      // the balance of its last row
    EXPECT_EQ(list[2]->Account()->Balance(), 0);
    EXPECT_EQ(A->TransactionCount(), 2);
}

TEST_F(RowReaderTest, NumberedAccountNamesFindTheirAccountAgain)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AccountField = "Account";
    c.AmountField = "Amount";
    QStringList lines{"Date,Account,Amount"};
    for (int i = 0; i < 200; ++i) {
        lines << QString::fromUtf8("01/02/2024,1000 · Checking,5");
        lines << QString::fromUtf8("01/02/2024,4000 · Sales:4010 · Retail,-5");
    }
    lines << "01/03/2024,Checking,1";  // the name alone is another account
    ASSERT_EQ(Parse(lines, c), 401);
    EXPECT_EQ(ParsedAccounts().Count(), 3);
    TParsedAccount* checking = list[0]->Account();
    TParsedAccount* retail = list[1]->Account();
    EXPECT_EQ(checking->AccountName(), "Checking");
    EXPECT_EQ(checking->AccountID(), "1000");
    EXPECT_EQ(retail->AccountName(), "Sales:Retail");
    EXPECT_EQ(retail->AccountID(), "4000:4010");
    EXPECT_EQ(checking->TransactionCount(), 200);
    EXPECT_EQ(retail->TransactionCount(), 200);
    EXPECT_NE(list[400]->Account(), checking);
}

// ---------------------------------------------------------------- splits

TEST_F(RowReaderTest, SplitsAndFolding)
{
    struct Case {
        const char* name;
        const char* amount;     // the row's own amount
        const char* category;   // the row's own category
        const char* fuel;       // split 1 amount
        const char* food;       // split 2 amount
        const char* fuelCat;    // split 1 category column value
        int splits;
        const char* rowCategory;
    } cases[] = {
        {"zero split dropped, the other folded with its category", "10", "", "10", "0", nullptr,
         0, "Fuel"},
        {"folded: amounts differ, no category copied", "12", "", "10", "", nullptr, 0, ""},
        {"folded: the row keeps its own category", "10", "Car", "10", "", nullptr, 0, "Car"},
        {"folded: Gross is never copied", "10", "", "10", "", "Gross", 0, ""},
        {"folded: category from the split's category column", "10", "", "10", "", "Travel", 0,
         "Travel"},
        {"two splits stay", "5", "", "10", "-5", nullptr, 2, ""},
        {"no split amounts", "5", "", "", "x", nullptr, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCSVConfig c = Config();
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.CategoryField = "Category";
        c.NameField = "Name";
        c.SetSplitCount(3);
        c.SplitFields[0].AmountField = " Fuel ";
        if (k.fuelCat) c.SplitFields[0].CategoryField = "FuelCat";
        c.SplitFields[0].MemoField = "FuelMemo";
        c.SplitFields[1].AmountField = "Food";
        // group 3 has no amount column and is skipped
        c.SplitFields[2].CategoryField = "Category";
        // The split's column is named with blanks around it, and so is the
        // header cell here; its default category is the trimmed name.
        QStringList header{"Date", "Amount", "Category", "Name", " Fuel ", "Food", "FuelCat",
                           "FuelMemo"};
        QStringList row{"01/02/2024",
                        k.amount,
                        k.category,
                        "Shell",
                        k.fuel,
                        k.food,
                        k.fuelCat ? QString::fromUtf8(k.fuelCat) : QString(),
                        "tank"};
        TParsedTransaction T;
        ASSERT_TRUE(MapRowToTransaction(header, row, c, T));
        EXPECT_EQ(T.Splits().Count(), k.splits);
        EXPECT_EQ(T.SplitParent(), k.splits > 0);
        EXPECT_EQ(T.RawCategory(), QString::fromUtf8(k.rowCategory));
        if (k.splits == 2 && T.Splits().Count() == 2) {
            const TParsedTransaction* s0 = T.Splits()[0];
            const TParsedTransaction* s1 = T.Splits()[1];
            EXPECT_EQ(s0->RawCategory(), "Fuel");  // the trimmed column name
            EXPECT_EQ(s1->RawCategory(), "Food");
            EXPECT_DOUBLE_EQ(s0->Amount(), 10);
            EXPECT_DOUBLE_EQ(s1->Amount(), -5);
            EXPECT_EQ(s0->RawMemo(), "tank");
            EXPECT_EQ(s0->RawName(), "Shell");
            EXPECT_EQ(s0->TransDate(), Day(2024, 1, 2));
            EXPECT_TRUE(s0->SplitPart());
        }
    }
}

TEST_F(RowReaderTest, SignReversalReachesSplits)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.ChangeAmountSign = "YES";
    c.SetSplitCount(2);
    c.SplitFields[0].AmountField = "S1";
    c.SplitFields[1].AmountField = "S2";
    ASSERT_EQ(Parse({"Date,Amount,S1,S2", "01/02/2024,10,4,6"}, c), 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -10);
    EXPECT_DOUBLE_EQ(list[0]->Splits()[0]->Amount(), -4);
    EXPECT_DOUBLE_EQ(list[0]->Splits()[1]->Amount(), -6);
}

// ---------------------------------------------------------------- investments

TEST_F(RowReaderTest, InvestmentCleanup)
{
    struct Case {
        const char* memo;
        const char* type;
        const char* quantity;
        const char* amount;
        const char* security;
        const char* action;
    } cases[] = {
        {"ACME CORP CL A SHARES", "", "10", "-100", "ACME CORP", "BUY"},
        {"Acme wash sale adj", "", "-3", "50", "ACME", "SELL"},  // compared upper-cased
        {"no marker words", "", "-3", "50", "", ""},
        {"x WASH SALE y", "Sold", "3", "50", "X", "SELL"},
        {"@Widget", "Purchase", "3", "-50", "", "BUY"},       // nothing before the "@"
        {"plain", "", "0", "-50", "", ""},                    // no quantity, no price: no clean-up
    };
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.MemoField = "Memo";
    c.ColumnTypeField = "Type";
    c.QuantityField = "Qty";
    c.AmountField = "Amount";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.memo);
        TParsedTransaction T;
        QStringList header{"Date", "Memo", "Type", "Qty", "Amount"};
        QStringList row{"01/02/2024", k.memo, k.type, k.quantity, k.amount};
        ASSERT_TRUE(MapRowToTransaction(header, row, c, T));
        EXPECT_EQ(T.SecurityName(), QString::fromUtf8(k.security));
        EXPECT_EQ(T.InvestmentAction(), QString::fromUtf8(k.action));
        EXPECT_GE(T.Quantity(), 0);
        EXPECT_GE(T.Price(), 0);
    }
}

TEST_F(RowReaderTest, SecurityColumnRegistersTheSecurity)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.SecurityNameField = "Security";
    c.TickerField = "Ticker";
    c.PriceField = "Price";
    c.QuantityField = "Qty";
    c.CommissionField = "Fee";
    TParsedTransaction T;
    ASSERT_TRUE(Map("Date,Security,Ticker,Price,Qty,Fee", "01/02/2024,Acme Corp,ACM,-2.5,-4,-1",
                    c, T));
    EXPECT_EQ(T.SecurityType(), "INTERNAL");
    EXPECT_EQ(T.SecurityID(), "1");
    EXPECT_EQ(T.Ticker(), "ACM");
    EXPECT_DOUBLE_EQ(T.Price(), 2.5);
    EXPECT_DOUBLE_EQ(T.Quantity(), 4);
    EXPECT_DOUBLE_EQ(T.Commission(), 1);
    ASSERT_TRUE(SecuritiesCreated());
    EXPECT_NE(Securities().Find("ACME CORP"), nullptr);
}

// ---------------------------------------------------------------- acceptance

TEST_F(RowReaderTest, Acceptance)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.MemoField = "Memo";
    TParsedTransaction a, b, d;
    EXPECT_TRUE(Map("Date,Amount,Memo", "01/02/2024,,x", c, a));    // a date
    EXPECT_TRUE(Map("Date,Amount,Memo", "soon,5,x", c, b));         // an amount
    EXPECT_FALSE(Map("Date,Amount,Memo", "soon,abc,x", c, d));      // neither
    EXPECT_EQ(b.RawDate(), "soon");

    TCSVConfig noDate = Config();
    noDate.MemoField = "Memo";
    TParsedTransaction e;
    EXPECT_TRUE(Map("Memo", "x", noDate, e));  // no date column: today
    EXPECT_EQ(e.TransDate(), rtl::Today());
}

// ---------------------------------------------------------------- the reader

TEST_F(RowReaderTest, ReadsRowsWithRowNumbersAndSourceIndex)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.MemoField = "Memo";
    QStringList lines{"Date,Amount,Memo",
                      "01/02/2024,5,a",
                      "no separator here",
                      ",,",                 // every field empty
                      "later,abc,rejected", // neither date nor amount
                      "01/03/2024,-7,b"};
    std::vector<int> progress;
    std::vector<int> modes;
    const int n = ParseCSVRows(
        lines, c, &list, {}, {},
        [&](int mode, int count, TParsedTransaction* T) {
            modes.push_back(mode);
            if (mode == 1) {
                progress.push_back(count);
                EXPECT_NE(T, nullptr);
            } else {
                EXPECT_EQ(T, nullptr);
            }
            return true;
        },
        "label", 3);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Row(), 1);
    EXPECT_EQ(list[1]->Row(), 2);
    EXPECT_EQ(list[1]->ParsedFileIndex(), 3);
    EXPECT_EQ(list[1]->RawMemo(), "b");
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 1, 2}));

    // A second file appends: rows continue from the list's end.
    c.AmountField = "Amount";
    ASSERT_EQ(Parse({"Date,Amount,Memo", "01/05/2024,1,c"}, c, 4), 1);
    EXPECT_EQ(list[2]->Row(), 3);
    EXPECT_EQ(list[2]->ParsedFileIndex(), 4);

    // A start line past the end reads nothing; one at the top of the int
    // range (a hand-edited profile) does not overflow the line arithmetic.
    for (int start : {7, MaxSourceLines, std::numeric_limits<int>::max()}) {
        c.StartLine = start;
        EXPECT_EQ(Parse({"Date,Amount,Memo", "01/05/2024,1,c"}, c), 0) << start;
    }
}

TEST_F(RowReaderTest, ReleasedLinesGoBlockByBlockAndEveryRowKeepsItsLine)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.MemoField = "Memo";
    // Rows over several blocks of lines, among lines that are no rows
    // (empty, no separator), and a closing line that is no row: each row
    // reaches the row event with its own line's index and text while the
    // lines before it are let go, and every line is let go at the end.
    TTextLines lines{"Date,Amount,Memo"};
    std::vector<uint32_t> rowLines;
    const int rows = 10000;
    for (int k = 1; k <= rows; ++k) {
        if (k % 7 == 0) lines.append(QString());
        if (k % 11 == 0) lines.append(u"no separator here");
        rowLines.push_back(uint32_t(lines.size()));
        lines.append(QStringLiteral("01/02/2024,%1,m%1").arg(k));
    }
    lines.append(u"no separator here");
    const qsizetype count = lines.size();
    std::vector<uint32_t> seen;
    TCSVRowCallback row = [&](uint32_t RowNumber, const QStringList&, const QStringList& Row,
                              const TCSVConfig&, const QString&) {
        EXPECT_EQ(Row.value(2), QStringLiteral("m%1").arg(seen.size() + 1));
        EXPECT_EQ(lines.at(RowNumber), QStringLiteral("01/02/2024,%1,m%1").arg(seen.size() + 1));
        seen.push_back(RowNumber);
        return true;
    };
    ASSERT_EQ(ParseCSVRows(lines, c, &list, {}, row, {}, QString(), 0, true), rows);
    EXPECT_EQ(seen, rowLines);
    for (int k = 0; k < rows; ++k) {
        ASSERT_EQ(list[k]->RawMemo(), QStringLiteral("m%1").arg(k + 1));
        ASSERT_EQ(list[k]->Row(), k + 1);
        ASSERT_DOUBLE_EQ(list[k]->Amount(), k + 1);
    }
    ASSERT_EQ(lines.size(), count);
    for (qsizetype k = 0; k < count; ++k) ASSERT_TRUE(lines.view(k).isEmpty()) << k;
}

TEST_F(RowReaderTest, DateCarryOver)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    ASSERT_EQ(Parse({"Date,Amount", "junk,3", "01/20/2024,1", "01/21/2024,2", ",4", "n/a,5"}, c),
              5);
    EXPECT_EQ(list[0]->TransDate(), 0);  // nothing to carry yet
    EXPECT_EQ(list[0]->RawDate(), "junk");
    EXPECT_EQ(list[3]->RawDate(), "01/21/2024");
    EXPECT_EQ(list[3]->TransDate(), Day(2024, 1, 21));
    EXPECT_EQ(list[3]->Date(), Day(2024, 1, 21));
    EXPECT_EQ(list[4]->RawDate(), "01/21/2024");
    EXPECT_EQ(list[4]->TransDate(), Day(2024, 1, 21));
    // The text that did not read is kept for a note, also where no date
    // came before to carry (the line keeps the empty date); an empty cell
    // leaves none.
    ASSERT_EQ(list[4]->ReadNotes().size(), 1u);
    const TIssue note = list[4]->ReadNotes().front();
    EXPECT_EQ(note.Check, TIssueCheck::DateNotRead);
    EXPECT_EQ(note.Values[0], "n/a");
    EXPECT_EQ(note.Values[1], "01/21/2024");
    ASSERT_EQ(list[0]->ReadNotes().size(), 1u);
    EXPECT_EQ(list[0]->ReadNotes().front().Check, TIssueCheck::FirstDateNotRead);
    EXPECT_EQ(list[0]->ReadNotes().front().Values[0], "junk");
    for (int k : {1, 2, 3}) EXPECT_TRUE(list[k]->ReadNotes().empty()) << k;
}

// Rows above the first date that reads: each unreadable text is noted
// (after the rescan of the dates, which may still read it), an empty
// cell is not; below the first date the carry-over notes them.
TEST_F(RowReaderTest, DatesAboveTheFirstDateThatReads)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    ASSERT_EQ(Parse({"Date,Amount", "13/45/2024,3", ",4", "someday,5", "01/20/2024,1", "junk,2"}, c), 5);
    std::vector<std::pair<TIssueCheck, QString>> notes;
    for (int k = 0; k < 5; ++k)
        for (const TIssue& n : list[k]->ReadNotes()) notes.push_back({n.Check, QString::number(k) + u' ' + n.Values[0]});
    const std::vector<std::pair<TIssueCheck, QString>> expected = {
        {TIssueCheck::FirstDateNotRead, "0 13/45/2024"},
        {TIssueCheck::FirstDateNotRead, "2 someday"},
        {TIssueCheck::DateNotRead, "4 junk"},
    };
    EXPECT_EQ(notes, expected);
    for (int k : {0, 1, 2}) EXPECT_EQ(list[k]->TransDate(), 0) << k;
}

// An amount cell whose text does not read, or reads past the largest
// amount, counts as 0 as the reader gives it, and leaves a note naming the
// column and the text; an empty cell leaves none.
TEST_F(RowReaderTest, AmountCellsThatDoNotReadLeaveANote)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountInField = "Credit";
    c.AmountOutField = "Debit";
    ASSERT_EQ(Parse({"Date,Debit,Credit",
                     "01/02/2024,abc,",
                     "01/02/2024,,1000000000000.00",
                     "01/02/2024,999999999999.99,",
                     "01/02/2024,-1000000000000,",
                     "01/02/2024,1e3,5",
                     "01/02/2024,12.00,34.50",
                     "01/02/2024,0.00,34.50",
                     "01/02/2024,-123456789012345.67,",
                     "01/02/2024,x3,",
                     "01/02/2024,,5.\u2013",
                     "01/02/2024,USD-EUR,",
                     "01/02/2024,CHF -,\"7,00 Ft\""},
                    c),
              12);
    struct Expect {
        double debit, credit;
        std::vector<std::pair<TIssueCheck, QString>> notes;  // check, "column text"
    };
    const Expect expect[] = {
        {0, 0, {{TIssueCheck::AmountNotRead, "Debit abc"}}},
        {0, 0, {{TIssueCheck::AmountTooLarge, "Credit 1000000000000.00"}}},
        {999999999999.99, 0, {}},
        // negative: no lower limit, read as -10^12 into the debit column, and told
        {0, 0, {{TIssueCheck::AmountBelowLimit, "Debit -1000000000000"}}},
        {0, 5, {{TIssueCheck::AmountNotRead, "Debit 1e3"}}},
        // both sides: the debit is kept, and the note names both (the
        // credit's values follow)
        {12, 0, {{TIssueCheck::AmountOnBothSides, "Debit 12.00"}}},
        {0, 34.5, {}},  // a zero debit is no side
        {-123456789012345.67, 0, {{TIssueCheck::AmountBelowLimit, "Debit -123456789012345.67"}}},
        // a stray letter is left out, and told; the value is kept
        {3, 0, {{TIssueCheck::AmountLeftOut, "Debit x3"}}},
        // a whole amount's dash in the credit column: no debit, no note
        {0, 5, {}},
        // two currency codes are no dash for zero
        {0, 0, {{TIssueCheck::AmountNotRead, "Debit USD-EUR"}}},
        {0, 7, {}},
    };
    for (int k = 0; k < 12; ++k) {
        const TParsedTransaction* T = list[k];
        std::vector<std::pair<TIssueCheck, QString>> notes;
        for (const TIssue& n : T->ReadNotes()) notes.push_back({n.Check, n.Values[0] + u' ' + n.Values[1]});
        EXPECT_EQ(notes, expect[k].notes) << k;
        if (k == 3) continue;
        EXPECT_DOUBLE_EQ(T->AmountOut(), expect[k].debit) << k;
        EXPECT_DOUBLE_EQ(T->AmountIn(), expect[k].credit) << k;
    }
    EXPECT_DOUBLE_EQ(list[3]->Amount(), 1e12);
    const TIssue both = list[5]->ReadNotes().front();
    EXPECT_EQ(both.Values[2] + u' ' + both.Values[3], "Credit 34.50");
    EXPECT_EQ(list[8]->ReadNotes().front().Values[2], "3.00");
}

// A line of data that never becomes a journal line is told with the
// source line it stands on, and every journal line gets the line its
// record begins on; empty lines, rows of empty fields and the closing
// totals line stay silent.
TEST_F(RowReaderTest, LinesLeftOutAreToldAndRowsKeepTheirSourceLine)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.StartLine = 2;  // a title line above the header
    // As joined from the file: the first record took in two lines of the
    // file, so from line index 3 on every line stands one further down.
    TTextLines lines{"Statement", "Date,Amount,Memo", "01/02/2024,5,\"two lines\"",
                     "01/17/2024;3;Cash;3.00", "   ", ",,", "notadate,abc,x", "01/03/2024,-7,b",
                     "Total: -2"};
    TLineNumbers numbers;
    numbers.Set(0, 1);
    numbers.Set(1, 2);
    numbers.Set(2, 3);
    numbers.Set(3, 5);
    TIssueList leftOut;
    TRowLines rows;
    const TRowReport report{&leftOut, &numbers, &rows};
    ASSERT_EQ(ParseCSVRows(lines, c, &list, {}, {}, {}, "f.csv", 4, false, &report), 2);
    const std::vector<TIssue> expected{
        TIssue{0, TIssueCheck::LineLeftOut, {"f.csv", "5", "comma", "01/17/2024;3;Cash;3.00"}},
        TIssue{0, TIssueCheck::RowLeftOut, {"f.csv", "8", "Amount", "abc", "notadate,abc,x"}},
    };
    EXPECT_EQ(leftOut.Kept(), expected);
    int file = -1;
    qsizetype line = 0;
    ASSERT_TRUE(rows.Find(1, file, line));
    EXPECT_EQ(file, 4);
    EXPECT_EQ(line, 3);
    ASSERT_TRUE(rows.Find(2, file, line));
    EXPECT_EQ(line, 9);
    EXPECT_EQ(IssueText(expected[0]),
              "f.csv, line 5: the line is left out: it holds no comma: 01/17/2024;3;Cash;3.00");

    // Header on the first line: a totals line without the separator is
    // data left out like any other, and a huge one is kept cut.
    c.StartLine = 1;
    list.Clear();
    leftOut.clear();
    const QString huge(5000, u'9');
    TTextLines second{"Date,Amount", "01/02/2024,5", "Total: 5", huge};
    const TRowReport noNumbers{&leftOut, nullptr, nullptr};
    ASSERT_EQ(ParseCSVRows(second, c, &list, {}, {}, {}, "g.csv", 0, false, &noNumbers), 1);
    ASSERT_EQ(leftOut.Kept().size(), 2u);
    EXPECT_EQ(leftOut.Kept()[0].Values[1], "3");
    EXPECT_EQ(leftOut.Kept()[0].Values[3], "Total: 5");
    EXPECT_EQ(leftOut.Kept()[1].Values[1], "4");
    EXPECT_EQ(leftOut.Kept()[1].Values[3].size(), 1000);
    EXPECT_TRUE(leftOut.Kept()[1].Values[3].endsWith(QChar(0x2026)));
}

// A row that holds something but gives no journal line is told with its
// text (and its date text, when it has one); a row read without what it
// holds past the last column is told with how many of those fields hold
// something and the first. Spaces and trailing empty fields are nothing.
TEST_F(RowReaderTest, RowsThatLoseWhatTheyHoldAreTold)
{
    const TCSVConfig c = Columns("Date", "Amount", "Memo");
    TTextLines lines{"Date,Amount,Memo",
                     "01/02/2024,5,a",
                     "notadate,,x",
                     ",,memo only",
                     " , , ",
                     "01/03/2024,5,b,",
                     "01/03/2024,5,b, ,",
                     "01/04/2024,1,234.00,b",
                     "01/05/2024,5,c,X,,Y",
                     ",,,Z"};
    TIssueList leftOut;
    TRowLines rows;
    const TRowReport report{&leftOut, nullptr, &rows, 7};
    ASSERT_EQ(ParseCSVRows(lines, c, &list, {}, {}, {}, "f.csv", 2, false, &report), 5);
    const std::vector<TIssue> expected{
        TIssue{0, TIssueCheck::RowDateNotReadNoAmount, {"f.csv", "3", "notadate", "notadate,,x"}},
        TIssue{0, TIssueCheck::RowWithoutDateOrAmount, {"f.csv", "4", ",,memo only"}},
        TIssue{0, TIssueCheck::FieldsPastLastColumn, {"f.csv", "8", "1 field", "b", "01/04/2024,1,234.00,b"}},
        TIssue{0, TIssueCheck::FieldsPastLastColumn, {"f.csv", "9", "2 fields", "X", "01/05/2024,5,c,X,,Y"}},
        TIssue{0, TIssueCheck::RowWithoutDateOrAmount, {"f.csv", "10", ",,,Z"}},
    };
    EXPECT_EQ(leftOut.Kept(), expected);
    EXPECT_EQ(IssueText(expected[0]), "f.csv, line 3: the row is left out: its date \"notadate\" does not read, and it "
                                      "has no amount: notadate,,x");
    EXPECT_EQ(IssueText(expected[1]), "f.csv, line 4: the row is left out: it has no date and no amount: ,,memo only");
    EXPECT_EQ(IssueText(expected[3]), "f.csv, line 9: the row is read without 2 fields past the last column, the "
                                      "first \"X\": 01/05/2024,5,c,X,,Y");
    // The row is read as the columns give it, its source index kept; the
    // rows record the report's source.
    EXPECT_DOUBLE_EQ(list[3]->Amount(), 1);
    EXPECT_EQ(list[3]->RawMemo(), "234.00");
    EXPECT_EQ(list[3]->ParsedFileIndex(), 2);
    int file = -1;
    qsizetype line = 0;
    ASSERT_TRUE(rows.Find(4, file, line));
    EXPECT_EQ(file, 7);
    EXPECT_EQ(line, 8);

    // Without a header line the columns are those the reader names: the
    // first line's, or the second's when it is wider and a line follows.
    TCSVConfig bare = Columns("Field1", "Field2", "");
    bare.CHasHeader = false;
    list.Clear();
    leftOut.clear();
    TTextLines noHeader{"01/02/2024,5", "01/03/2024,5,b", "01/04/2024,5,c", "01/05/2024,5,c,d"};
    ASSERT_EQ(ParseCSVRows(noHeader, bare, &list, {}, {}, {}, "g.csv", 0, false, &report), 4);
    EXPECT_EQ(leftOut.Kept(), (std::vector<TIssue>{TIssue{
                                  0, TIssueCheck::FieldsPastLastColumn, {"g.csv", "4", "1 field", "d", "01/05/2024,5,c,d"}}}));

    // A first row wider than the header names its extra column: a field
    // there is read only when the mapping reads that column.
    for (const QString memo : {"Field3", ""}) {
        const TCSVConfig wide = Columns("Date", "Amount", memo);
        list.Clear();
        leftOut.clear();
        TTextLines extra{"Date,Amount", "01/02/2024,5,m1", "01/03/2024,5,m2", "01/04/2024,5"};
        ASSERT_EQ(ParseCSVRows(extra, wide, &list, {}, {}, {}, "h.csv", 0, false, &report), 3);
        EXPECT_EQ(list[0]->RawMemo(), memo.isEmpty() ? "" : "m1");
        EXPECT_EQ(leftOut.KeptOf(TIssueCheck::FieldsPastLastColumn), memo.isEmpty() ? 2 : 0) << memo.toStdString();
    }
}

TEST_F(RowReaderTest, TotalLine)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    const QStringList table{"Date,Amount", "01/02/2024,100", "01/03/2024,50", "Total:,150"};

    // Header on the third line: the closing total is no row.
    c.StartLine = 3;
    QStringList lines = QStringList{"Bank statement", "Account 1"} + table;
    std::vector<uint32_t> seen;
    int n = ParseCSVRows(
        lines, c, &list, {},
        [&](uint32_t row, const QStringList&, const QStringList&, const TCSVConfig&,
            const QString&) {
            seen.push_back(row);
            return true;
        },
        {}, QString(), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(seen, (std::vector<uint32_t>{3, 4}));

    // Header on the first line: the last line is read like any other.
    list.Clear();
    c.StartLine = 1;
    EXPECT_EQ(Parse(table, c), 3);
    EXPECT_DOUBLE_EQ(list[2]->Amount(), 150);
    EXPECT_EQ(list[2]->RawDate(), "01/03/2024");  // carried over

    // "TOTAL:" only counts on the last line.
    list.Clear();
    c.StartLine = 3;
    lines = QStringList{"x", "y", "Date,Amount", "TOTAL:,1", "01/03/2024,50"};
    EXPECT_EQ(Parse(lines, c), 2);
}

TEST_F(RowReaderTest, CreditOnlyFile)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.ColumnTypeField = "Mark";
    ASSERT_EQ(Parse({"Date,Amount,Mark", "01/02/2024,10,CR", "01/03/2024,20,", "01/04/2024,30,",
                     "01/05/2024,40,Cr"},
                    c),
              4);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 10);
    EXPECT_DOUBLE_EQ(list[1]->Amount(), -20);
    EXPECT_DOUBLE_EQ(list[2]->Amount(), -30);
    EXPECT_DOUBLE_EQ(list[3]->Amount(), 40);

    // A file that marks debits as well is left as read.
    list.Clear();
    ASSERT_EQ(Parse({"Date,Amount,Mark", "01/02/2024,10,CR", "01/03/2024,20,", "01/04/2024,30,DR"},
                    c),
              3);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 10);
    EXPECT_DOUBLE_EQ(list[1]->Amount(), 20);
    EXPECT_DOUBLE_EQ(list[2]->Amount(), -30);
}

TEST_F(RowReaderTest, LeadingEmptyLinesAreRemovedFromTheCallersList)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    QStringList lines{"", "   ", "Date,Amount", "01/02/2024,1", "01/03/2024,2"};
    EXPECT_EQ(ParseCSVRows(lines, c, &list, {}, {}, {}, QString(), 0), 2);
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Date,Amount");
}

TEST_F(RowReaderTest, PreviewWithoutTransactionList)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    QStringList lines{"Date,Amount,", "01/02/2024,1", "01/03/2024,2,extra,more", "01/04/2024,3"};
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<int> modes;
    const int accountsBefore = ParsedAccounts().Count();
    const int n = ParseCSVRows(
        lines, c, nullptr, [&](const QStringList& h) { header = h; },
        [&](uint32_t, const QStringList& h, const QStringList& row, const TCSVConfig& cfg,
            const QString& label) {
            EXPECT_EQ(h.size(), 3);
            EXPECT_EQ(label, "preview");
            EXPECT_EQ(cfg.DateField, "Date");
            rows.push_back(row);
            return rows.size() < 2;  // stop after the second row
        },
        [&](int mode, int, TParsedTransaction*) {
            modes.push_back(mode);
            return true;
        },
        "preview", 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(header, (QStringList{"Date", "Amount", "Field3"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{"01/02/2024", "1", ""}));  // padded to the header
    EXPECT_EQ(rows[1].size(), 4);                             // wider rows keep their fields
    EXPECT_EQ(modes, (std::vector<int>{0, 2}));
    EXPECT_EQ(ParsedAccounts().Count(), accountsBefore);
}

TEST_F(RowReaderTest, NoLinesStillSendsStartAndEnd)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    QStringList lines;
    std::vector<int> modes;
    EXPECT_EQ(ParseCSVRows(lines, c, &list, {}, {},
                           [&](int mode, int, TParsedTransaction*) {
                               modes.push_back(mode);
                               return true;
                           },
                           QString(), 0),
              0);
    EXPECT_EQ(modes, (std::vector<int>{0, 2}));
}

TEST_F(RowReaderTest, DateOrderIsLearnedAndDatesReadAgain)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    ASSERT_EQ(Parse({"Date,Amount", "03/04/2024,1", "25/04/2024,2", "26/04/2024,3"}, c), 3);
    EXPECT_EQ(list[0]->TransDate(), Day(2024, 4, 3));  // read again day first
    EXPECT_EQ(list[1]->TransDate(), Day(2024, 4, 25));
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), "d/m/y");
}

// Each row is evidence for the date order, also when rows repeat a date
// (the reader remembers the dates it has read).
TEST_F(RowReaderTest, RepeatedDatesCountOncePerRowAsDateOrderEvidence)
{
    TCSVConfig c = Config();
    c.DateField = "Date";
    c.AmountField = "Amount";
    ASSERT_EQ(Parse({"Date,Amount", "02/03/2024,1", "04/14/2024,2", "04/15/2024,3", "25/04/2024,4",
                     "25/04/2024,5", "25/04/2024,6"},
                    c),
              6);
    // Three rows read only day first, two only month first.
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), "d/m/y");
    EXPECT_EQ(list[0]->TransDate(), Day(2024, 3, 2));
    EXPECT_EQ(list[1]->TransDate(), Day(2024, 4, 14));
    EXPECT_EQ(list[5]->TransDate(), Day(2024, 4, 25));
}

// The passes after the rows belong to the file just read: an earlier file
// in the same list keeps its signs and its dates.
TEST_F(RowReaderTest, PassesAfterTheRowsTouchOnlyThisCallsTransactions)
{
    TCSVConfig first = Config();
    first.DateField = "Date";
    first.AmountField = "Amount";
    first.ColumnTypeField = "Mark";
    ASSERT_EQ(Parse({"Date,Amount,Mark", "03/04/2024,10,", "03/05/2024,20,"}, first, 0), 2);
    ASSERT_EQ(list[0]->TransDate(), Day(2024, 3, 4));

    // Second file: day-first dates and credit-only markers.
    ASSERT_EQ(Parse({"Date,Amount,Mark", "25/04/2024,5,CR", "03/05/2024,7,"}, first, 1), 2);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 10);
    EXPECT_DOUBLE_EQ(list[1]->Amount(), 20);
    EXPECT_EQ(list[0]->TransDate(), Day(2024, 3, 4));
    EXPECT_EQ(list[1]->TransDate(), Day(2024, 3, 5));
    EXPECT_DOUBLE_EQ(list[2]->Amount(), 5);
    EXPECT_DOUBLE_EQ(list[3]->Amount(), -7);
    EXPECT_EQ(list[2]->TransDate(), Day(2024, 4, 25));
    EXPECT_EQ(list[3]->TransDate(), Day(2024, 5, 3));  // read again day first

    // Third file: a profile that reverses signs.
    TCSVConfig third = first;
    third.ChangeAmountSign = "YES";
    ASSERT_EQ(Parse({"Date,Amount,Mark", "01/20/2024,3,"}, third, 2), 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 10);
    EXPECT_DOUBLE_EQ(list[1]->Amount(), 20);
    EXPECT_DOUBLE_EQ(list[2]->Amount(), 5);
    EXPECT_DOUBLE_EQ(list[3]->Amount(), -7);
    EXPECT_DOUBLE_EQ(list[4]->Amount(), -3);
    EXPECT_EQ(list[3]->TransDate(), Day(2024, 5, 3));
}

// ---------------------------------------------------------------- with the guess

TEST_F(RowReaderTest, GuessedJournalBecomesBalancedLines)
{
    QStringList lines{"Entry,Date,Account,Debit,Credit,Memo,Name,Class",
                      "1,01/15/2024,Checking,,100.00,Rent January,VENDOR/Acme Ltd,Admin",
                      "1,01/15/2024,Rent Expense,100.00,,Rent January,VENDOR/Acme Ltd,Admin",
                      "2,01/16/2024,Checking,25.50,,Refund,Jane Doe,",
                      "2,01/16/2024,Sales,,25.50,Refund,Jane Doe,"};
    TCSVConfig c = GuessCSVConfig(lines, toQBJIIF, "m/d/y");
    ASSERT_EQ(c.EntryField, "Entry");
    ASSERT_EQ(c.AccountField, "Account");
    ASSERT_EQ(Parse(lines, c), 4);
    EXPECT_EQ(list[0]->Entry(), "1");
    EXPECT_EQ(list[0]->TransDate(), Day(2024, 1, 15));
    EXPECT_EQ(list[0]->AccountName(), "Checking");
    EXPECT_DOUBLE_EQ(list[0]->AmountIn(), 100);
    EXPECT_DOUBLE_EQ(list[1]->AmountOut(), 100);
    EXPECT_EQ(list[1]->NameType(), "VENDOR");
    EXPECT_EQ(list[1]->Payee(), "Acme Ltd");
    EXPECT_EQ(list[1]->RawClass(), "Admin");
    EXPECT_EQ(list[2]->RawMemo(), "Refund");
    EXPECT_DOUBLE_EQ(list[2]->Amount() + list[3]->Amount(), 0);
    EXPECT_EQ(list[0]->Account(), list[2]->Account());
}

}  // namespace
