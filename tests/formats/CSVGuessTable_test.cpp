// The configuration guess over a table of ordinary headers and small
// files, long cells and headers in other scripts among them: every member
// the guess sets must come out exactly as written here.
#include "formats/CSVParser.h"

#include "model/rtl.h"

#include "CSVTestState.h"

#include <gtest/gtest.h>

namespace {

// A long text of `n` characters made of `piece` repeated.
QString Long(const QString& piece, qsizetype n)
{
    QString s;
    // Reserving n plus one piece covers the last append, which may pass n before the cut. For
    // example, Long("ab", 5) builds ababab and truncates it to ababa.
    s.reserve(n + piece.size());
    while (s.size() < n)
        s += piece;
    s.truncate(n);
    return s;
}

// The guessed configuration as one line: the stored keys that have a
// value, then the date order and the review flag. A value longer than 40
// characters is shown by its first 12 characters and its length.
QString Describe(const TCSVConfig& c)
{
    QStringList keys;
    // WriteCSVConfigKeys lists the keys that have values plus a few written even for an empty
    // config. The two split patterns and SPLITCOUNT=0 are among those and are dropped, so each
    // line shows what the guess found.
    WriteCSVConfigKeys(c, keys);
    QStringList out;
    for (const QString& k : keys) {
        if (k.startsWith(u"SPLITAMOUNTPATTERN=") || k.startsWith(u"SPLITCATEGORYPATTERN=")
            || k == u"SPLITCOUNT=0")
            continue;
        // eq is the first '=', so a value that holds '=' is kept whole.
        const qsizetype eq = k.indexOf(u'=');
        const QString value = k.mid(eq + 1);
        // Long values are shortened so failures stay readable. "Amount " plus 20000 x's is 20007
        // characters and shows as Amount xxxxx...(20007): its first 12 characters, then its
        // length.
        out << (value.size() > 40 ? k.left(eq + 1) + value.left(12) + QStringLiteral("...(")
                                        + QString::number(value.size()) + u')'
                                  : k);
    }
    // The date order and the review flag are not stored keys, so they are added by hand. The bool
    // prints as 0 or 1.
    out << QStringLiteral("order=") + c.CDateFormat << QStringLiteral("ready=") + QString::number(c.ReadyWithoutReview);
    return out.join(u'|');
}

// name labels failures and printed lines. expected is UTF-8 text compared with Describe's output.
struct TGuessCase {
    const char* name;
    QStringList lines;
    const char* expected;
};

// Lets a case mix string literals with the long QString values built in the test.
QStringList Case(std::initializer_list<QString> lines) { return QStringList(lines); }

}  // namespace

class CSVGuessTable : public ::testing::Test {
protected:
    // The loop calls ResetCSVTestState again before every case. TearDown puts the real clock back.
    void SetUp() override { ResetCSVTestState(rtl::EncodeDate(2024, 6, 15)); }
    void TearDown() override { rtl::SetClockForTests(std::nullopt); }
};

// Each case runs GuessCSVConfig over its lines and compares the result as one line. A change to
// any guess rule shows here as a changed line, and print mode writes the new lines in the table's
// own layout.
TEST_F(CSVGuessTable, GuessedConfigurationsStayAsTheyAre)
{
    // 20000 characters puts these cells far past Describe's 40-character cut.
    const QString longX = Long(QStringLiteral("x"), 20000);
    const QString longWords = Long(QStringLiteral("lorem ipsum Dolor amet 0123 "), 20000);
    // 20 characters of date and time plus 9000 more give the 9020 shown for the long dated header
    // cell.
    const QString longDated = QStringLiteral("01/15/2024 10:30:00 ") + Long(QStringLiteral("abc-def/"), 9000);
    // The quotes make the whole text one cell, so its commas and semicolons split nothing. With
    // them, the long memo row keeps six cells.
    const QString longMemo = QStringLiteral("\"") + Long(QStringLiteral("note, with words; and more "), 30000)
                             + QStringLiteral("\"");
    // Without a header line, columns are named by position from Field1 and ready is 0. STARTLINE
    // is the 1-based line where the header, or the first row when there is none, begins: 5 for
    // account details after four preamble lines, and 2 when a summary line comes first. The tab
    // case holds a literal tab after FIELDSEPARATOR=. Every case expects order=m/d/y, the order
    // passed to the guess.
    const TGuessCase cases[] = {
        {"journal", Case({"Entry,Date,Account,Debit,Credit,Memo,Name,Class",
                          "1,01/15/2024,Checking,10.00,,Invoice 1,Acme Ltd,Admin",
                          "1,01/15/2024,Sales,,10.00,Invoice 1,Acme Ltd,Admin"}), R"(DATE=Date|MEMO=Memo|NAME=Name|IN=Credit|OUT=Debit|ACCOUNT=Account|CLASS=Class|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Entry|order=m/d/y|ready=1)"},
        {"bank", Case({"Date,Description,Amount", "01/02/2024,Coffee,-3.50", "01/03/2024,Salary,1000.00"}), R"(DATE=Date|MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"withdrawal deposit", Case({"Posting Date,Value Date,Payee,Withdrawal,Deposit,Balance",
                                     "01/02/2024,01/02/2024,Shop,3.50,,96.50",
                                     "01/03/2024,01/03/2024,Employer,,1000.00,1096.50"}), R"(DATE=Posting Date|NAME=Payee|IN=Deposit|OUT=Withdrawal|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"semicolon preamble", Case({"My Bank", "Date;Description;Amount;Balance",
                                     "01/02/2024;Coffee;-3,50;100,00", "01/03/2024;Salary;1.000,00;1.100,00"}), R"(DATE=Date|MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=2|FIELDSEPARATOR=;|order=m/d/y|ready=1)"},
        {"account details", Case({"Account Name: X", "Account Number: 1", "Date Range: 2024", "",
                                  "Date,Check Number,Memo,Amount", "01/02/2024,101,Rent,-500.00",
                                  "01/05/2024,,Deposit,20.00"}), R"(DATE=Date|MEMO=Memo|CHECK=Check Number|AMOUNT=Amount|HASHEADER=1|STARTLINE=5|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"total line", Case({"Total: 5,00", "Trans Date,Post Date,Description,Amount,Category",
                             "01/02/2024,01/03/2024,Shop,5.00,Food", "01/04/2024,01/05/2024,Bar,6.00,Food"}), R"(DATE=Trans Date|MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=2|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"summary then dated rows", Case({"Statement,01/31/2024,Balance,100.00", "01/02/2024,Coffee,-3.50",
                                          "01/03/2024,Tea,-2.00"}), R"(DATE=Field1|AMOUNT=Field3|HASHEADER=0|STARTLINE=2|FIELDSEPARATOR=,|order=m/d/y|ready=0)"},
        {"no header", Case({"01/05/2024,Coffee,3.50", "01/06/2024,Tea,2.00"}), R"(DATE=Field1|AMOUNT=Field3|HASHEADER=0|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=0)"},
        {"tab", Case({"Date\tAmount\tMemo\tName", "01/05/2024\t3.50\tCoffee\tCafe", "01/06/2024\t2.00\tTea\tCafe"}), R"(DATE=Date|MEMO=Memo|NAME=Name|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=	|order=m/d/y|ready=1)"},
        {"splits", Case({"Date,Amount,Split1,SplitCategory1,SplitMemo1,Split2,SplitCategory2,SplitMemo2",
                         "01/05/2024,10.00,4.00,Food,a,6.00,Fuel,b", "01/06/2024,1.00,1.00,Food,c,,,"}), R"(DATE=Date|AMOUNT=Amount|SPLITCOUNT=2|SPLIT1=Split1|SPLITCATEGORY1=SplitCategory1|SPLITMEMO1=SplitMemo1|SPLIT2=Split2|SPLITCATEGORY2=SplitCategory2|SPLITMEMO2=SplitMemo2|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"debit card and in", Case({"Date,Debit Card No.,In,Amount,Account #2", "01/05/2024,1234,3.00,3.00,10",
                                    "01/06/2024,1234,4.00,4.00,10"}), R"(DATE=Date|AMOUNT=In|ACCOUNT=Account #2|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"investments", Case({"Trade Date,Action,Symbol,Security Name,Quantity,Price,Commission,Amount",
                              "01/05/2024,Buy,ABC,Abc Corp,10,5.00,1.00,-51.00",
                              "01/06/2024,Sell,ABC,Abc Corp,5,6.00,1.00,29.00"}), R"(DATE=Trade Date|NAME=Security Name|AMOUNT=Amount|INVESTMENTACTION=Action|SECURITYNAME=Symbol|PRICE=Price|QUANTITY=Quantity|COMMISSION=Commission|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"german", Case({"Buchungsdatum;Valutadatum;Empfänger;Verwendungszweck;Betrag",
                         "15.01.2024;15.01.2024;Laden;Einkauf;-3,50", "16.01.2024;16.01.2024;Firma;Lohn;1000,00"}), R"(DATE=Buchungsdatum|AMOUNT=Betrag|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=;|order=m/d/y|ready=1)"},
        {"french", Case({"Date de l'opération;Libellé;Débit;Crédit", "15/01/2024;Achat;3,50;",
                         "16/01/2024;Salaire;;1000,00"}), R"(DATE=Date de l'opération|IN=Crédit|OUT=Débit|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=;|order=m/d/y|ready=1)"},
        {"russian", Case({"Дата,Описание,Сума,Приход,Расход", "15.01.2024,Магазин,-3.50,,3.50",
                          "16.01.2024,Зарплата,1000.00,1000.00,"}), R"(DATE=Дата|IN=Приход|OUT=Расход|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"japanese", Case({"日付,利用内容,利用日,お支払金額,残高", "2024/01/15,店,2024/01/15,350,1000",
                           "2024/01/16,給料,2024/01/16,1000,2000"}), R"(DATE=日付|AMOUNT=お支払金額|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"turkish", Case({"İşlem Tarihi,Açıklama,İşlem Tutarı,Bakiye", "15.01.2024,Market,-3.50,96.50",
                          "16.01.2024,Maaş,1000.00,1096.50"}), R"(DATE=İşlem Tarihi|AMOUNT=İşlem Tutarı|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"sharp s", Case({"Datum,Straße,Betrag,Maße", "15.01.2024,Weg,-3.50,1", "16.01.2024,Weg,2.00,2"}), R"(DATE=Datum|AMOUNT=Betrag|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"duplicates", Case({"Date,Memo,memo,Amount,Amount", "01/05/2024,a,b,1.00,2.00", "01/06/2024,c,d,3.00,4.00"}), R"(DATE=Date|MEMO=Memo|AMOUNT=Amount|COLUMNTYPE=memo2|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        // The accounting package's journal report: "Trans #" is the entry
        // number, as "Entry" is in its twin; "Trans" alone is a date.
        {"journal report", Case({"Trans #,Type,Date,Num,Adj,Name,Memo,Account,Debit,Credit",
                                 "1,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Rent Expense,500.00,",
                                 "1,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Checking,,500.00"}), R"(DATE=Date|MEMO=Memo|NAME=Name|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Trans #|ADJUSTMENT=Adj|order=m/d/y|ready=1)"},
        {"journal report twin", Case({"Entry,Type,Date,Num,Adj,Name,Memo,Account,Debit,Credit",
                                      "1,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Rent Expense,500.00,",
                                      "1,General Journal,01/15/2024,JE1,,Acme Ltd,Rent,Checking,,500.00"}), R"(DATE=Date|MEMO=Memo|NAME=Name|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Entry|ADJUSTMENT=Adj|order=m/d/y|ready=1)"},
        {"trans", Case({"Trans,Description,Amount", "01/02/2024,Coffee,-3.50", "01/03/2024,Salary,1000.00"}), R"(DATE=Trans|MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"trans number without a date", Case({"Trans #,Description,Amount", "7,Coffee,-3.50", "8,Salary,1000.00"}), R"(MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Trans #|order=m/d/y|ready=1)"},
        // Other ledgers' names of the entry number: a transaction word and a
        // number mark, beside a date column or without one (where the date
        // search of a later pass would take the transaction word).
        {"trans no", Case({"Trans No,Date,Account,Debit,Credit", "7,01/15/2024,Rent,500.00,", "8,01/15/2024,Checking,,500.00"}), R"(DATE=Date|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Trans No|order=m/d/y|ready=1)"},
        {"transaction #", Case({"Transaction #,Date,Account,Debit,Credit", "7,01/15/2024,Rent,500.00,", "8,01/15/2024,Checking,,500.00"}), R"(DATE=Date|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Transaction #|order=m/d/y|ready=1)"},
        {"txn no", Case({"Txn No,Date,Account,Debit,Credit", "7,01/15/2024,Rent,500.00,", "8,01/15/2024,Checking,,500.00"}), R"(DATE=Date|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Txn No|order=m/d/y|ready=1)"},
        {"tran #", Case({"Tran #,Date,Account,Debit,Credit", "7,01/15/2024,Rent,500.00,", "8,01/15/2024,Checking,,500.00"}), R"(DATE=Date|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Tran #|order=m/d/y|ready=1)"},
        {"transaction number", Case({"Transaction Number,Date,Account,Debit,Credit", "7,01/15/2024,Rent,500.00,", "8,01/15/2024,Checking,,500.00"}), R"(DATE=Date|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Transaction Number|order=m/d/y|ready=1)"},
        {"trans no. without a date", Case({"Trans No.,Description,Amount", "7,Coffee,-3.50", "8,Salary,1000.00"}), R"(MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Trans No.|order=m/d/y|ready=1)"},
        {"transaction no without a date", Case({"Transaction No,Description,Amount", "7,Coffee,-3.50", "8,Salary,1000.00"}), R"(MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Transaction No|order=m/d/y|ready=1)"},
        {"txn # without a date", Case({"Txn #,Description,Amount", "7,Coffee,-3.50", "8,Salary,1000.00"}), R"(MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Txn #|order=m/d/y|ready=1)"},
        {"trans num without a date", Case({"Trans Num,Description,Amount", "7,Coffee,-3.50", "8,Salary,1000.00"}), R"(MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Trans Num|order=m/d/y|ready=1)"},
        {"transaction id", Case({"Transaction ID,Date,Account,Debit,Credit", "7,01/15/2024,Rent,500.00,", "8,01/15/2024,Checking,,500.00"}), R"(DATE=Date|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"empty", Case({}), R"(HASHEADER=0|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=0)"},
        {"one short line", Case({"hello"}), R"(HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        // Long cells.
        {"one long line", Case({longX}), R"(HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"one long line of words", Case({longWords}), R"(HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"one long line with a date", Case({longDated}), R"(HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"long header cell among keywords", Case({"Date," + longWords + ",Amount,Memo", "01/05/2024,x,3.50,a",
                                                  "01/06/2024,y,2.00,b"}), R"(DATE=Date|MEMO=Memo|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"long header cell that starts with a keyword", Case({"Amount " + longX + ",Date,Memo",
                                                              "3.50,01/05/2024,a", "2.00,01/06/2024,b"}), R"(DATE=Date|MEMO=Memo|AMOUNT=Amount xxxxx...(20007)|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"long header cell with a trailing number", Case({"Date,Memo " + Long(" ", 5000) + "12,Amount",
                                                          "01/05/2024,a,3.50", "01/06/2024,b,2.00"}), R"(DATE=Date|MEMO=Memo        ...(5007)|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"long dated header cell", Case({longDated + ",Description,Amount", "01/05/2024,a,3.50",
                                         "01/06/2024,b,2.00"}), R"(DATE=01/15/2024 1...(9020)|MEMO=Description|AMOUNT=Amount|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=1)"},
        {"long memo in a row", Case({"Entry,Date,Account,Debit,Credit,Memo",
                                     "1,01/15/2024,Checking,10.00,," + longMemo,
                                     "1,01/15/2024,Sales,,10.00,x"}), R"(DATE=Date|MEMO=Memo|IN=Credit|OUT=Debit|ACCOUNT=Account|HASHEADER=1|STARTLINE=1|FIELDSEPARATOR=,|ENTRY=Entry|order=m/d/y|ready=1)"},
        {"long cell in the first line of rows", Case({longWords + ",01/15/2024,10.00", "a,01/16/2024,2.00",
                                                      "b,01/17/2024,3.00"}), R"(DATE=Field2|AMOUNT=Field3|HASHEADER=0|STARTLINE=1|FIELDSEPARATOR=,|order=m/d/y|ready=0)"},
    };
    // With TALVO_PRINT_GUESSES set, each case prints its current line in the table's layout
    // instead of being checked, so no expectation runs in that mode.
    const bool print = qEnvironmentVariableIsSet("TALVO_PRINT_GUESSES");
    for (const TGuessCase& c : cases) {
        // Each case starts from the same state, not from what the previous guess left.
        ResetCSVTestState(rtl::EncodeDate(2024, 6, 15));
        // Every case gets the same toQBJ argument and the order m/d/y.
        const QString got = Describe(GuessCSVConfig(c.lines, toQBJ, QStringLiteral("m/d/y")));
        if (print)
            std::printf("        {\"%s\", ..., R\"(%s)\"},\n", c.name, got.toUtf8().constData());
        else
            EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.name;
    }
}
