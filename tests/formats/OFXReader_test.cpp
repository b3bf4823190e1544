// The OFX reader: both forms, accounts, transactions, balances, securities.
#include "formats/OFXParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QFile>
#include <gtest/gtest.h>

#include <vector>

// Gives gtest a readable form for QString values in failure messages: the text as UTF-8 between
// double quotes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Turns CRLF pairs into LF before splitting, so a file with CRLF line ends gives the same lines as
// one with LF and no line keeps a trailing '\r'. A final newline leaves one empty last element,
// and a lone '\r' stays inside its line.
QStringList Lines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

// Reads a file under the test data's ofx folder as UTF-8 lines. EXPECT_TRUE is used because ASSERT
// macros only compile in functions returning void. On a failed open readAll gives empty bytes, so
// the parse sees one empty line and the count check that follows fails.
QStringList Fixture(const QString& name)
{
    QFile f(QStringLiteral(TALVO_TEST_DATA) + QStringLiteral("/ofx/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return Lines(QString::fromUtf8(f.readAll()));
}

// Builds a TDate as the day number plus the time as a fraction of a day. The default hour 13
// matches what the reader gives a date-only text: "20240131" reads as At(2024, 1, 31), that is
// 13:00. If TryEncodeTime refuses the parts, t stays 0 and only the date remains.
TDate At(int y, int m, int d, int h = 13, int n = 0, int s = 0, int ms = 0)
{
    double t = 0;
    rtl::TryEncodeTime(h, n, s, ms, t);
    return rtl::EncodeDate(y, m, d) + t;
}

// A statement around some transaction aggregates, in the SGML form.
QString Statement(const QString& open, const QString& acct, const QString& trns, const QString& close)
{
    // Open and close tags are passed apart so a test can pick STMTRS or CCSTMTRS. A trns argument
    // may close BANKTRANLIST itself to put balances after the list; the closing tag written here
    // then follows as a stray end tag the reader has to step over.
    return "<" + open + ">\n<CURDEF>USD\n" + acct + "\n<BANKTRANLIST>\n" + trns + "\n</BANKTRANLIST>\n</" + close + ">\n";
}

QString Trn(const QString& amount, const QString& date, const QString& fitid, const QString& extra = {})
{
    // One STMTTRN of type OTHER, one tag per line. extra goes right before the end tag and must
    // bring its own line breaks; the CDATA test uses it to leave a section unended.
    return "<STMTTRN>\n<TRNTYPE>OTHER\n<DTPOSTED>" + date + "\n<TRNAMT>" + amount + "\n<FITID>" + fitid + "\n" +
           extra + "</STMTTRN>\n";
}

// Accounts and securities live in global lists and the trust flag is a static setting. Each test
// therefore starts from, and leaves behind, empty lists, default settings and the flag off;
// otherwise one test's accounts would show up in the next test's ParsedAccounts().
class OFXReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        TDateHelper::ResetForTests();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        TOFXParser::SetTrustTransactionType(false);
    }
    void TearDown() override
    {
        // Transactions are cleared before the accounts they refer to through Account() are freed.
        Read.Clear();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        rtl::ResetSettingsForTests();
        TOFXParser::SetTrustTransactionType(false);
    }

    int Parse(const QStringList& lines, const TLoadCallback& callback = {})
    {
        // Returns what ParseStrings returns, which these tests compare with the number of
        // transactions read; Read is filled in place.
        return TOFXParser::ParseStrings(lines, Read, callback);
    }
    // Wraps a bare body in a header line, the blank line that ends the header, and the OFX root
    // element.
    int Parse(const QString& body) { return Parse(Lines("OFXHEADER:100\n\n<OFX>\n" + body + "</OFX>\n")); }

    // Account and transaction fields that the two forms must agree on.
    QStringList Snapshot() const
    {
        QStringList out;
        // Each account becomes one entry of its identity fields, currency, raw and numeric balance
        // and transaction count. Comparing whole lists makes any field the two forms read
        // differently show up in one failure message.
        for (TParsedAccount* A : ParsedAccounts())
            out << QStringLiteral("account %1|%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(A->AccountID(), A->SubAccountID(), A->BankID(), A->BranchID(), A->AccountRawType(),
                            A->Currency(), A->RawBalance(), rtl::FloatToStr(A->Balance()))
                       .arg(A->TransactionCount());
        // Each transaction gives two entries, its fields and then its running balance, in the
        // order the reader produced them.
        for (TParsedTransaction* T : Read)
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", T->Date()), rtl::FloatToStr(T->Amount()),
                            T->RawName(), T->RawMemo(), T->Reference(), T->Reference2(), T->CheckNum(),
                            T->TransType(), T->Account()->AccountID())
                << rtl::FloatToStr(T->Balance());
        return out;
    }

    TParsedTransactionList Read;
};

TEST_F(OFXReader, OneTagPerLineAndOneLineXMLGiveTheSameStatement)
{
    // The two fixtures hold the same statement, one tag per line in SGML form and on one line as
    // XML; the snapshot of the first must equal that of the second.
    ASSERT_EQ(Parse(Fixture("bank_sgml.ofx")), 3);
    const QStringList sgml = Snapshot();
    // Both lists are emptied before the second parse; otherwise the second file's account would
    // sit beside the first one in the snapshot.
    Read.Clear();
    TParsedAccount::FreeAllAccounts();
    ASSERT_EQ(Parse(Fixture("bank_xml_oneline.ofx")), 3);
    EXPECT_EQ(Snapshot(), sgml);

    // What both read: the account from its own block (not the transfer's
    // target), amounts as OFX numbers, entities decoded, a broken value
    // joined, the ledger balance (not the available one).
    ASSERT_EQ(ParsedAccounts().Count(), 1);
    TParsedAccount* A = ParsedAccounts()[0];
    EXPECT_EQ(A->AccountID(), "123456789");
    EXPECT_EQ(A->BankID(), "026005092");
    EXPECT_EQ(A->BranchID(), "77");
    EXPECT_EQ(A->AccountRawType(), "SAVINGS");
    EXPECT_EQ(A->AccountType(), 8);
    EXPECT_EQ(A->Currency(), "EUR");
    EXPECT_DOUBLE_EQ(A->Balance(), 1234.56);
    ASSERT_EQ(Read.Count(), 3);
    EXPECT_DOUBLE_EQ(Read[0]->Amount(), -1.5);
    EXPECT_EQ(Read[0]->Date(), At(2024, 1, 5, 12));
    EXPECT_EQ(Read[0]->RawName(), "Smith & Sons");
    EXPECT_EQ(Read[0]->RawMemo(), QString::fromUtf8("Invoice <42> été"));
    EXPECT_EQ(Read[0]->Reference(), "F-0001");
    EXPECT_EQ(Read[0]->CheckNum(), "1001");
    EXPECT_EQ(Read[1]->Date(), At(2024, 1, 10));
    EXPECT_DOUBLE_EQ(Read[1]->Amount(), 250.75);
    EXPECT_EQ(Read[2]->RawName(), "ACMESTORE");
    EXPECT_EQ(Read[2]->Reference2(), "REF9");
    EXPECT_EQ(Read[2]->Date(), At(2024, 1, 20, 8, 30));
    // Running balances end at the ledger balance.
    EXPECT_DOUBLE_EQ(Read[2]->Balance(), 1234.56);
}

TEST_F(OFXReader, DateTexts)
{
    // The y/m/d preference decides how the general date reader takes the non-OFX text
    // "2024-01-31"; OFX digit texts do not depend on it.
    TDateHelper::SetPreferredDateFormat("y/m/d");
    // The cases show the rules. A bracketed zone is not applied: the clock time stays 08:30 with
    // [-5:EST] and 23:59:59 with [+2]. Milliseconds come from the fraction, so .250 gives 250, and
    // seconds may be missing. An impossible day (February 30), month 13, empty text or non-digit
    // text gives 0.
    const std::vector<std::pair<QString, TDate>> cases = {
        {"20240131", At(2024, 1, 31)},
        {"20240131083000.000[-5:EST]", At(2024, 1, 31, 8, 30)},
        {"20240131083000.250", At(2024, 1, 31, 8, 30, 0, 250)},
        {"202401310830", At(2024, 1, 31, 8, 30)},
        {"20240131235959[+2]", At(2024, 1, 31, 23, 59, 59)},
        {"2024-01-31", At(2024, 1, 31)},  // not OFX: through the date reader
        {"20240230", 0},
        {"", 0},
        {"hello", 0},
        {"20241301", 0},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(TOFXParser::OFXStrToDate(text), date) << text.toStdString();
}

TEST_F(OFXReader, NumbersAreOFXNumbers)
{
    // A comma is read as the decimal mark, never as a thousands mark: "1,500" is 1.5. Outer spaces
    // are trimmed, a leading + or - is allowed, and a number may start or end with its decimal
    // mark.
    const std::vector<std::pair<QString, double>> good = {
        {"1,500", 1.5}, {"-1,500", -1.5}, {"+12.25", 12.25}, {" 100 ", 100}, {".5", 0.5}, {"7.", 7}, {"-0", 0},
    };
    for (const auto& [text, v] : good) {
        // d starts at 99, a value no case expects, so a success that leaves d unwritten still
        // fails the next check.
        double d = 99;
        EXPECT_TRUE(ReadOFXNumber(text, d)) << text.toStdString();
        EXPECT_DOUBLE_EQ(d, v) << text.toStdString();
    }
    // Refused: empty text, a lone sign or dot, both marks together, inner spaces, exponents,
    // currency signs, letters, two dots and a trailing sign. Only the result is checked here, not
    // d.
    for (const QString text : {"", "-", "1,000.50", "1 000", "1e5", "12a", "$5", "1.2.3", ".", "1-"}) {
        double d = 99;
        EXPECT_FALSE(ReadOFXNumber(text, d)) << text.toStdString();
    }
}

TEST_F(OFXReader, AmountsTheStrictReadingRefusesGoToTheAmountReader)
{
    // Each text the strict OFX reading refuses still yields an amount. "1,000.50" gives 1000.5,
    // currency signs and words are dropped, "(12.50)" gives -12.5, and "abc" gives 0 while its
    // transaction is still counted. Only "1,500" and "-1,500" pass the strict reading, and they
    // keep its comma rule.
    const std::vector<std::pair<QString, double>> cases = {
        {"1,500", 1.5},       {"-1,500", -1.5}, {"1,000.50", 1000.5}, {"$5", 5},
        {"-$1,234.56", -1234.56}, {"(12.50)", -12.5}, {"USD 7.25", 7.25}, {"abc", 0},
    };
    QString trns;
    for (std::size_t i = 0; i < cases.size(); ++i) trns += Trn(cases[i].first, "20240102", QString::number(i));
    // The ledger balance goes through the same fallback: "$1,234.50" ends as 1234.5.
    const QString ledger = "<LEDGERBAL><BALAMT>$1,234.50<DTASOF>20240102</LEDGERBAL>";
    // trns closes BANKTRANLIST before the ledger block. The balance therefore sits inside STMTRS
    // after the list, and the list's closing tag from Statement follows as a stray end tag.
    ASSERT_EQ(Parse(Statement("STMTRS", "<BANKACCTFROM><ACCTID>1</BANKACCTFROM>", trns + "</BANKTRANLIST>" + ledger,
                              "STMTRS")),
              int(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_DOUBLE_EQ(Read[int(i)]->Amount(), cases[i].second) << cases[i].first.toStdString();
    EXPECT_DOUBLE_EQ(Read[0]->Account()->EndBalance(), 1234.5);
}

TEST_F(OFXReader, CDataSectionsAreText)
{
    // Text inside a CDATA section is taken as is, so its <STORE> and & are not markup. Between
    // sections, entities are still decoded, and the pieces join into one value. The trailing
    // spaces of "CO  " are trimmed, and CHECKNUM has no end tag.
    const QString extra =
        "<NAME><![CDATA[ACME <STORE> & CO  ]]></NAME>\n<MEMO>Paid <![CDATA[by card]]> &amp; <![CDATA[kept]]>"
        "</MEMO>\n<CHECKNUM><![CDATA[1042]]>\n";
    ASSERT_EQ(Parse(Statement("STMTRS", "<BANKACCTFROM><ACCTID>1</BANKACCTFROM>",
                              Trn("-5", "20240102", "A", extra) + Trn("-6", "20240103", "B", "<NAME><![CDATA[OPEN"),
                              "STMTRS")),
              2);
    EXPECT_EQ(Read[0]->RawName(), "ACME <STORE> & CO");
    EXPECT_EQ(Read[0]->RawMemo(), "Paid by card & kept");
    EXPECT_EQ(Read[0]->RawCheckNum(), "1042");
    // The amount was read before the unended section began, so it is unaffected.
    EXPECT_DOUBLE_EQ(Read[1]->Amount(), -6);
    EXPECT_EQ(Read[1]->RawName(), "OPEN");  // an unended section stops at the next tag

    // A real bank export (suncorp.ofx of python ofxparse) carries its payee
    // and memo in CDATA sections.
    QFile f(QStringLiteral(TALVO_TEST_DATA "/real/ofxparse_suncorp.ofx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Read.Clear();
    ASSERT_EQ(Parse(Lines(QString::fromUtf8(f.readAll()))), 1);
    EXPECT_EQ(Read[0]->RawName(), "EFTPOS WDL HANDYWAY ALDI STORE");
    EXPECT_EQ(Read[0]->RawMemo(), "EFTPOS WDL HANDYWAY ALDI STORE GEELONG WEST VICAU");
}

TEST_F(OFXReader, EntitiesAreDecodedInOnePass)
{
    // One pass means a decoded & never starts a new entity: "&amp;lt;" ends as "&lt;", not "<".
    // Entity names match in any case, numeric references take decimal or x/X hex, and a decoded
    // line feed ends as a space. Unknown names, empty or bad numbers and a bare & are left as
    // written. So is 1114112, one past the largest code point 0x10FFFF (1114111).
    const std::vector<std::pair<QString, QString>> cases = {
        {"A &amp; B", "A & B"},
        {"&AMP;&Lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"line&#10;break", "line break"},
        {"AT&T", "AT&T"},
        {"&unknown; &#; &#xZZ; &#1114112; &", "&unknown; &#; &#xZZ; &#1114112; &"},
        {"&#128512;", QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeOFXText(in), out) << in.toStdString();
}

TEST_F(OFXReader, AmountSigns)
{
    struct Case {
        double amount, reward;
        QString type;
        bool trust;
        double expected;
        QString expectedType;
    };
    // With trust off, the reward's sign decides. 20 with reward 5 becomes -20 typed DEBIT, and -20
    // with reward -5 becomes 20 typed CREDIT; opposite signs or a zero reward change nothing. With
    // trust on, DEBIT and CHECK make a positive amount negative, and CREDIT and PAYMENT make a
    // negative one positive. Lower-case "credit" is not matched, and an amount already of the
    // right sign stays.
    const std::vector<Case> cases = {
        {20, 5, "OTHER", false, -20, "DEBIT"},
        {-20, -5, "OTHER", false, 20, "CREDIT"},
        {-20, 5, "OTHER", false, -20, "OTHER"},
        {20, 0, "DEBIT", false, 20, "DEBIT"},
        {20, 0, "DEBIT", true, -20, "DEBIT"},
        {20, 0, "CHECK", true, -20, "CHECK"},
        {-20, 0, "CREDIT", true, 20, "CREDIT"},
        {-20, 0, "PAYMENT", true, 20, "PAYMENT"},
        {-20, 0, "credit", true, -20, "credit"},
        {20, 0, "CREDIT", true, 20, "CREDIT"},
    };
    for (const Case& c : cases) {
        // T lives on the stack and is never attached to an account.
        TParsedTransaction T;
        T.SetAmount(c.amount);
        T.SetReward(c.reward);
        T.SetTransType(c.type);
        // The flag is static, so each case sets it before the call; TearDown turns it off again.
        TOFXParser::SetTrustTransactionType(c.trust);
        TOFXParser::CorrectAmountSign(&T);
        EXPECT_DOUBLE_EQ(T.Amount(), c.expected) << c.amount << " " << c.type.toStdString();
        EXPECT_EQ(T.TransType(), c.expectedType);
    }
}

TEST_F(OFXReader, AnOpenTransactionIsCompletedIntoItsOwnStatement)
{
    // The first statement's last transaction lacks its end tag; the second
    // statement must neither receive it nor gain an empty transaction.
    const QString body =
        "<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>111\n</BANKACCTFROM>\n"
        "<BANKTRANLIST>\n" + Trn("-5.00", "20240102", "A1") +
        "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240103\n<TRNAMT>-7.00\n<FITID>A2\n"
        "</BANKTRANLIST>\n</STMTRS></STMTTRNRS>\n"
        "<STMTTRNRS><STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>222\n</BANKACCTFROM>\n"
        "<BANKTRANLIST>\n" + Trn("9.00", "20240104", "B1") +
        "<STMTTRN>\n<TRNTYPE>CREDIT\n<DTPOSTED>20240105\n<TRNAMT>3.00\n<FITID>B2\n"
        "</BANKTRANLIST>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<ACCTID>333\n</BANKACCTFROM>\n"
        "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n";
    // A2 has no end tag when BANKTRANLIST closes, so it is completed into account 111. B2 is still
    // open when a new STMTRS starts without the old one closing, and it goes to 222. That makes
    // four transactions in all, none empty.
    EXPECT_EQ(Parse(body), 4);
    ASSERT_EQ(Read.Count(), 4);
    const QStringList expected = {"A1 111", "A2 111", "B1 222", "B2 222"};
    QStringList got;
    for (TParsedTransaction* T : Read) got << T->Reference() + " " + T->Account()->AccountID();
    EXPECT_EQ(got, expected);
    // The third statement had no transactions and leaves no account.
    EXPECT_EQ(ParsedAccounts().Count(), 2);
}

TEST_F(OFXReader, CreditCardSubAccountsAndTransferTargets)
{
    const QString cc = "<CCACCTTO>\n<ACCTID>%1\n</CCACCTTO>\n";
    // In a card statement the CCACCTTO account id becomes a sub-account. C1 and C2 go to
    // sub-account 01 and C3 to 02. C4 names no target and stays with 02, the last one set, which
    // gives each sub-account two transactions.
    const QString body = Statement("CCSTMTRS", "<CCACCTFROM>\n<ACCTID>4111\n</CCACCTFROM>",
                                   Trn("-1", "20240101", "C1", cc.arg("01")) +
                                       Trn("-2", "20240102", "C2", cc.arg("01")) +
                                       Trn("-3", "20240103", "C3", cc.arg("02")) + Trn("-4", "20240104", "C4"),
                                   "CCSTMTRS") +
                         Statement("STMTRS", "<BANKACCTFROM>\n<ACCTID>777\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>",
                                   Trn("5", "20240105", "D1",
                                       "<BANKACCTTO>\n<BANKID>9\n<ACCTID>888\n<ACCTTYPE>SAVINGS\n</BANKACCTTO>\n"),
                                   "STMTRS");
    // A bank transfer target does not change the statement's account: 777 keeps an empty bank id
    // and CHECKING rather than the target's 9 and SAVINGS. It gets D1, making three accounts and
    // five transactions.
    EXPECT_EQ(Parse(body), 5);
    ASSERT_EQ(ParsedAccounts().Count(), 3);
    TParsedAccount* first = ParsedAccounts()[0];
    TParsedAccount* second = ParsedAccounts()[1];
    TParsedAccount* bank = ParsedAccounts()[2];
    EXPECT_EQ(first->AccountID(), "4111");
    EXPECT_EQ(first->SubAccountID(), "01");
    EXPECT_EQ(first->AccountType(), 2);
    EXPECT_EQ(first->TransactionCount(), 2);
    EXPECT_EQ(second->AccountID(), "4111");
    EXPECT_EQ(second->SubAccountID(), "02");
    EXPECT_EQ(second->AccountType(), 2);
    // The second sub-account takes the statement's CURDEF just like the first.
    EXPECT_EQ(second->Currency(), "USD");
    EXPECT_EQ(second->TransactionCount(), 2);
    EXPECT_EQ(bank->AccountID(), "777");
    EXPECT_EQ(bank->BankID(), "");
    EXPECT_EQ(bank->AccountRawType(), "CHECKING");
}

TEST_F(OFXReader, TolerantScanning)
{
    // Lower-case tags, XML end tags, a start while open, TOTAL replacing
    // TRNAMT, an aggregate without any field, stray ">" and text.
    const QString body =
        "<stmtrs>\n<curdef>usd\n<bankacctfrom><acctid> 42 </acctid></bankacctfrom>\n<banktranlist>\n"
        "<stmttrn><trntype>DEBIT</trntype><dtposted>20240101</dtposted><trnamt>-1.00</trnamt>"
        "<total>-2.50</total><name>  Keep Case  </name>\n"
        "<STMTTRN>\n<TRNAMT>4\n<DTUSER>20240102\n<MEMO>two  spaces\n</STMTTRN>\n"
        "stray > text <STMTTRN></STMTTRN>\n"
        "</banktranlist></stmtrs>\n";
    // Three are counted: the first STMTTRN, closed when the second one starts; the second; and the
    // empty third after the stray text.
    EXPECT_EQ(Parse(body), 3);
    ASSERT_EQ(Read.Count(), 3);
    EXPECT_EQ(ParsedAccounts()[0]->AccountID(), "42");
    // Tag names match in any case, but values keep theirs: "usd" is not uppercased, while " 42 "
    // is trimmed to "42".
    EXPECT_EQ(ParsedAccounts()[0]->Currency(), "usd");
    // TOTAL comes after TRNAMT and replaces it, so -1.00 gives way to -2.50.
    EXPECT_DOUBLE_EQ(Read[0]->Amount(), -2.5);
    EXPECT_EQ(Read[0]->RawName(), "Keep Case");
    // With no DTPOSTED, DTUSER sets the posted date as well as the initiated date.
    EXPECT_EQ(Read[1]->Date(), At(2024, 1, 2));
    EXPECT_EQ(Read[1]->InitiatedDate(), At(2024, 1, 2));
    // A doubled inner space in a memo collapses to one.
    EXPECT_EQ(Read[1]->RawMemo(), "two spaces");
    // An empty STMTTRN is still read, with date 0 and amount 0.
    EXPECT_EQ(Read[2]->Date(), 0);
    EXPECT_DOUBLE_EQ(Read[2]->Amount(), 0);
}

TEST_F(OFXReader, InvestmentStatementAndSecurities)
{
    // BUYSTOCK's name becomes the investment action. INVTRAN gives FITID and both dates, and
    // SECID, UNITS, UNITPRICE, COMMISSION and TOTAL fill the trade fields. An INVBANKTRAN wraps an
    // ordinary STMTTRN that is read as a cash row. The SECLIST after the statement adds one
    // security, its name with entities decoded.
    const QString body =
        "<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS>\n<CURDEF>USD\n<INVACCTFROM>\n<BROKERID>b.com\n<ACCTID>INV1\n"
        "</INVACCTFROM>\n<INVTRANLIST>\n"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>S1<DTTRADE>20240105<DTSETTLE>20240108</INVTRAN>"
        "<SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>185,50"
        "<COMMISSION>4.95<TOTAL>-1859.95</INVBUY><BUYTYPE>BUY</BUYSTOCK>\n"
        "<INVBANKTRAN><STMTTRN><TRNTYPE>INT<DTPOSTED>20240110<TRNAMT>1.23<FITID>S2</STMTTRN>"
        "<SUBACCTFUND>CASH</INVBANKTRAN>\n"
        "</INVTRANLIST>\n</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>\n"
        "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID>"
        "<SECNAME>Apple &amp; Co<TICKER>AAPL</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1>\n";
    EXPECT_EQ(Parse(body), 2);
    ASSERT_EQ(Read.Count(), 2);
    TParsedTransaction* buy = Read[0];
    EXPECT_EQ(buy->InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(buy->Date(), At(2024, 1, 8));  // the first date present: DTSETTLE before DTTRADE
    EXPECT_EQ(buy->TradeDate(), At(2024, 1, 5));
    EXPECT_DOUBLE_EQ(buy->Amount(), -1859.95);
    EXPECT_DOUBLE_EQ(buy->Quantity(), 10);
    // "185,50" passes the OFX number rule, where the comma is the decimal mark.
    EXPECT_DOUBLE_EQ(buy->Price(), 185.5);
    EXPECT_DOUBLE_EQ(buy->Commission(), 4.95);
    EXPECT_EQ(buy->SecurityID(), "037833100");
    EXPECT_EQ(buy->SecurityType(), "CUSIP");
    // The cash row carries no action.
    EXPECT_EQ(Read[1]->InvestmentAction(), "");
    EXPECT_EQ(ParsedAccounts()[0]->AccountType(), 4);
    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Objects(0)->Name, "Apple & Co");
    EXPECT_EQ(Securities().Objects(0)->Ticker, "AAPL");
}

TEST_F(OFXReader, BalancesAndCommaSystems)
{
    // The system separators are swapped to a comma decimal mark and a dot thousands mark. File
    // amounts are still read by the OFX rules, while RawBalance comes out in the system's form:
    // "100.50" becomes "100,5".
    rtl::Settings().DecimalSeparator = u',';
    rtl::Settings().ThousandSeparator = u'.';
    const QString body = Statement("STMTRS", "<BANKACCTFROM><ACCTID>1</BANKACCTFROM>",
                                   Trn("-10.00", "20240102", "X1") + Trn("5,25", "20240101", "X2"),
                                   "STMTRS");
    QString withBalance = body;
    // AVAILBAL comes before LEDGERBAL, yet only the ledger amount becomes the balance.
    withBalance.replace("</STMTRS>", "<AVAILBAL><BALAMT>1.00</AVAILBAL><LEDGERBAL><BALAMT>100.50<DTASOF>20240102"
                                     "</LEDGERBAL></STMTRS>");
    EXPECT_EQ(Parse(withBalance), 2);
    TParsedAccount* A = ParsedAccounts()[0];
    EXPECT_EQ(A->RawBalance(), "100,5");
    EXPECT_DOUBLE_EQ(A->Balance(), 100.5);
    EXPECT_DOUBLE_EQ(Read[1]->Amount(), 5.25);
    // Listed newest first: the balance is the first transaction's.
    EXPECT_DOUBLE_EQ(Read[0]->Balance(), 100.5);
    // X2 follows X1 in the list; stepping back over X1's amount gives 100.5 - (-10) = 110.5.
    EXPECT_DOUBLE_EQ(Read[1]->Balance(), 110.5);
}

TEST_F(OFXReader, CallbacksStopsAndFilesWithoutBody)
{
    std::vector<int> modes;
    // Records the mode of each call: the lists below show 0 opening a parse, 1 for each
    // transaction and 2 closing it. Returning true lets the parse go on.
    auto record = [&](int mode, int, TParsedTransaction*) {
        modes.push_back(mode);
        return true;
    };
    // Read holds a transaction before the parse and is empty after one that reads nothing.
    Read.Add(new TParsedTransaction());
    // The text has a header but no OFX element. Nothing is read, and the callback sees only the
    // opening and closing modes.
    EXPECT_EQ(Parse(Lines("OFXHEADER:100\nnothing here\n<STMTRS><STMTTRN><TRNAMT>1</STMTTRN>"), record), 0);
    EXPECT_TRUE(Read.IsEmpty());
    EXPECT_EQ(modes, (std::vector<int>{0, 2}));

    modes.clear();
    const QString body = Statement("STMTRS", "<BANKACCTFROM><ACCTID>1</BANKACCTFROM>",
                                   Trn("1", "20240101", "1") + Trn("2", "20240102", "2") + Trn("3", "20240103", "3"),
                                   "STMTRS");
    auto stopAtTwo = [&](int mode, int count, TParsedTransaction*) {
        modes.push_back(mode);
        // Returning false on the second transaction stops the parse. The second transaction is
        // kept, the third is never read, and the closing mode still comes.
        return !(mode == 1 && count == 2);
    };
    // With an OFX element but no header line, all three transactions are read. No callback is
    // passed here, so modes stays empty until the next parse.
    EXPECT_EQ(Parse(Lines("<OFX>" + body)), 3);
    Read.Clear();
    TParsedAccount::FreeAllAccounts();
    EXPECT_EQ(TOFXParser::ParseStrings(Lines("<OFX>" + body), Read, stopAtTwo), 2);
    EXPECT_EQ(Read.Count(), 2);
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(OFXReader, OneLineFileOfManyTransactions)
{
    // Everything on one line: the scanner walks one buffer, so this reads
    // as fast as the same file broken into lines.
    QString line = "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD</CURDEF><BANKACCTFROM><ACCTID>1</ACCTID>"
                   "</BANKACCTFROM><BANKTRANLIST>";
    // All n records sit on a single line. Each record's %1 appears three times and arg fills every
    // one with i, giving amounts such as -0.25 and -1.25 and names such as "Payee & 0" once
    // decoded.
    const int n = 8000;
    for (int i = 0; i < n; ++i)
        line += QStringLiteral("<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240101</DTPOSTED><TRNAMT>-%1.25</TRNAMT>"
                               "<FITID>%1</FITID><NAME>Payee &amp; %1</NAME></STMTTRN>")
                    .arg(i);
    line += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
    EXPECT_EQ(Parse(QStringList{line}), n);
    ASSERT_EQ(Read.Count(), n);
    EXPECT_EQ(Read[n - 1]->RawName(), QStringLiteral("Payee & %1").arg(n - 1));
}

TEST_F(OFXReader, AccountTypeList)
{
    // FillAccountTypes replaces the list rather than appending to it, so "old" is gone.
    QStringList items = {"old"};
    TOFXParser::FillAccountTypes(items);
    EXPECT_EQ(items, (QStringList{"CHECKING", "SAVINGS", "CREDITCARD", "CREDITLINE", "INVESTMENT"}));
}

}  // namespace
