// The OFX writer: documents per kind, statements, records, investment
// records, round trips through our reader and independent readers.
#include "formats/OFXParser.h"
#include "RunProgram.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

// Lets gtest print QString values as quoted UTF-8 text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TDate Day(int y, int m, int d)
{
    // 13.0 / 24.0 is 13:00 as a fraction of a day, the same hour the reader gives a date-only
    // text.
    return rtl::EncodeDate(y, m, d) + 13.0 / 24.0;
}

void SetZone(const char* tz)
{
    // Setting TZ and calling tzset changes the local zone for the rest of the process. The
    // writer's bracketed zone offsets follow it, so SetUp and TearDown both return to UTC.
    setenv("TZ", tz, 1);
    tzset();
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // Gives empty bytes when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString DataPath(const QString& name)
{
    return QStringLiteral(TALVO_TEST_DATA) + QStringLiteral("/ofx/") + name;
}

// The lines that hold `tag`.
QStringList With(const QStringList& lines, const QString& tag)
{
    // Matches by substring anywhere in the line and keeps the lines' order, so a line holding
    // several tags is matched by any of them.
    QStringList out;
    for (const QString& l : lines)
        if (l.contains(tag)) out << l;
    return out;
}

// The writer reads the clock, the zone, the system separators and its own static settings. SetUp
// fixes all of them and TearDown puts them back. Accounts made by Account() are freed through the
// global account list.
class OFXWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetZone("UTC");
        rtl::ResetSettingsForTests();
        // The clock stands at noon (+0.5 of a day) of a fixed day, so references generated from it
        // start with the same digits on every run.
        rtl::SetClockForTests(rtl::EncodeDate(2026, 3, 1) + 0.5);
        TDateHelper::ResetForTests();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        TOFXParser::ResetWriterSettingsForTests();
        QStringList encodings;
        TFileHelper::FillEncodings(encodings);
    }
    void TearDown() override
    {
        Lines.Clear();
        Read.Clear();
        TParsedAccount::FreeAllAccounts();
        FreeSecurities();
        TOFXParser::ResetWriterSettingsForTests();
        rtl::ResetSettingsForTests();
        // nullopt gives the real clock back.
        rtl::SetClockForTests(std::nullopt);
        SetZone("UTC");
    }

    TParsedAccount* Account(const QString& id, const QString& type, const QString& name = {})
    {
        // The new account is not freed here. ParsedAccounts() lists it from construction on, as
        // RoundTripThroughOurReader shows by reading it back as ParsedAccounts()[0], and TearDown
        // frees them all.
        auto* A = new TParsedAccount();
        A->SetAccountID(id);
        A->SetAccountRawType(type);
        A->SetAccountName(name);
        return A;
    }

    TParsedTransaction* Add(TParsedAccount* A, TDate date, double amount, const QString& payee = {},
                            const QString& memo = {}, const QString& fitid = {}, const QString& check = {})
    {
        auto* T = new TParsedTransaction();
        Lines.Add(T);
        T->SetDate(date);
        T->SetAmount(amount);
        // Rows are attached only when an account is given, so a row can be written with none.
        // Empty texts leave the row's fields at their defaults.
        if (A) T->SwitchAccount(A);
        if (!payee.isEmpty()) T->SetPayee(payee);
        if (!memo.isEmpty()) T->SetMemo(memo);
        if (!fitid.isEmpty()) T->SetReference(fitid);
        if (!check.isEmpty()) T->SetCheckNum(check);
        // The row number is the 1-based position in Lines. The third row added gets row 3, which
        // is the row named in "Row 3 has no date".
        T->SetRow(Lines.Count());
        return T;
    }

    // A small statement set: a checking account with a check, a deposit and
    // a transfer, and a credit-card account with a purchase.
    void AddSmallSet()
    {
        // The bank rows are added out of date order, with the card row between them. The round
        // trip shows the bank rows written by date and the card account after the bank account.
        TParsedAccount* bank = Account("12-34", "Checking", "Main");
        bank->SetBankID("123");
        bank->SetBalance(1500.25);
        bank->SetCurrency("usd");
        TParsedAccount* card = Account("4111222233334444", "Credit Card", "Visa");
        Add(bank, Day(2024, 1, 5), -25, "Smith & Sons", "Invoice 42", "F1", "1001");
        Add(card, Day(2024, 1, 7), -12.5, "Coffee Shop", "", "C1");
        Add(bank, Day(2024, 1, 3), 1000, "Employer Inc", "Salary January", "F2");
        // This row has no memo, so its second reference is written into the memo as "Reference
        // INV-77".
        Add(bank, Day(2024, 1, 9), -99.99, "Utility", "", "F3")->SetReference2("INV-77");
    }

    bool Write(const QString& target, QStringList& lines, QString& message, uint8_t encoding = 255,
               const QString& bankid = {}, bool overwrite = false, double balance = 0, bool deterministic = false)
    {
        // "3000" ends up as the INTU.BID value, and "." is the decimal mark. The outputs show
        // amounts with two decimals and units and prices with four. An encoding of 255 stands for
        // the ASCII index. deterministic makes FITIDs repeat across runs, and balance replaces the
        // written balance when there is a single account.
        return TOFXParser::CreateOFX(target, encoding == 255 ? TFileHelper::ASCIIIndex : encoding, Lines.Refs(),
                                     lines, bankid, {}, QStringLiteral("3000"), QStringLiteral("."), 2, 4, false,
                                     false, false, true, deterministic, overwrite, balance, false, message);
    }
    QStringList Write(const QString& target = QStringLiteral("OFX"))
    {
        QStringList lines;
        QString message;
        // A failure is reported with the writer's message and gives an empty list.
        EXPECT_TRUE(Write(target, lines, message)) << message.toStdString();
        return lines;
    }
    QString WriteFile(const QString& target, uint8_t encoding = 255)
    {
        // The extension is the last three letters of target in lower case: "OFX" gives out.ofx and
        // "QBO" gives out.qbo. The write is non-deterministic, with no bank id and no balance
        // override.
        const QString path = Dir.filePath(QStringLiteral("out.") + target.right(3).toLower());
        QString message;
        EXPECT_TRUE(TOFXParser::CreateOFXFile(path, target, encoding == 255 ? TFileHelper::ASCIIIndex : encoding,
                                              Lines.Refs(), {}, {}, QStringLiteral("3000"), QStringLiteral("."), 2,
                                              4, false, false, false, true, false, false, 0, false, message))
            << message.toStdString();
        return path;
    }

    // Lines holds the rows handed to the writer, Read the rows the parser reads back, and Dir a
    // temporary folder removed along with the fixture.
    TParsedTransactionList Lines;
    TParsedTransactionList Read;
    QTemporaryDir Dir;
};

TEST_F(OFXWriter, GoldenFilePerKind)
{
    AddSmallSet();
    for (const QString kind : {"OFX", "QFX", "QBO"}) {
        const QString path = WriteFile(kind);
        // Each kind is compared byte for byte with its golden file; the zone and clock fixed in
        // SetUp keep the times in it stable.
        EXPECT_EQ(ReadBytes(path), ReadBytes(DataPath("golden_small." + kind.toLower()))) << kind.toStdString();
    }
}

TEST_F(OFXWriter, RoundTripThroughOurReader)
{
    AddSmallSet();
    TParsedAccount* bank = ParsedAccounts()[0];
    // The payee and memo carry line breaks and tags shaped like new records, and the row has no
    // FITID, so the writer generates one.
    Add(bank, Day(2024, 1, 10), -7.05, "Line\r\nbreak <STMTTRN><TRNAMT>999", "memo\n</STMTTRN><STMTTRN>x");
    // This row and the next are identical, FITID included.
    Add(bank, Day(2024, 1, 11), 0.01, QString::fromUtf8("Café Noël"), "", "F-SAME");
    Add(bank, Day(2024, 1, 11), 0.01, QString::fromUtf8("Café Noël"), "", "F-SAME");
    rtl::Settings().DecimalSeparator = u',';  // the system's separators must not matter
    const QStringList lines = Write(QStringLiteral("OFX"));
    // The comma was set only while writing; resetting before the parse lets the reader see default
    // settings.
    rtl::ResetSettingsForTests();
    // Seven rows come back: the four of the small set and the three added here.
    ASSERT_EQ(TOFXParser::ParseStrings(lines, Read, {}), 7);
    QStringList got;
    for (TParsedTransaction* T : Read)
        got << QStringLiteral("%1 %2 %3 [%4] [%5] %6 %7")
                   .arg(T->Account()->AccountID(), rtl::FormatDateTime("yyyy-mm-dd", T->Date()),
                        rtl::FormatFloat("0.00", T->Amount()), T->RawName(), T->RawMemo(), T->Reference(),
                        T->CheckNum());
    // Account id "12-34" loses its dash and is zero-padded to "001234". An & in a payee becomes a
    // space, giving "Smith   Sons". CR and LF each become a space, and < and > are dropped. On the
    // ASCII target é ends as e and ë as ?. The second F-SAME is renamed F-SAME-2, the bank rows
    // follow date order, and the card account comes last.
    const QStringList expected = {
        "001234 2024-01-03 1000.00 [Employer Inc] [Salary January] F2 ",
        "001234 2024-01-05 -25.00 [Smith   Sons] [Invoice 42] F1 1001",
        "001234 2024-01-09 -99.99 [Utility] [Reference INV-77] F3 ",
        // The injected markup stays inside one NAME and one MEMO.
        "001234 2024-01-10 -7.05 [Line  break STMTTRNTRNAMT999] [memo /STMTTRNSTMTTRNx] " + Read[3]->Reference() + " ",
        "001234 2024-01-11 0.01 [Cafe No?l] [] F-SAME ",
        "001234 2024-01-11 0.01 [Cafe No?l] [] F-SAME-2 ",
        "4111222233334444 2024-01-07 -12.50 [Coffee Shop] [] C1 ",
    };
    EXPECT_EQ(got, expected);
    // The generated FITID starts with R and the frozen clock's digits. Only that prefix is
    // checked, and the expected list reuses the value read back.
    EXPECT_TRUE(Read[3]->Reference().startsWith("R2026030112"));
}

TEST_F(OFXWriter, NothingIsWrittenWithoutDatesOrAmounts)
{
    // lines starts with "keep" to show that a failed write leaves the caller's list as it was.
    QStringList lines{"keep"};
    QString message;
    EXPECT_FALSE(Write("OFX", lines, message));
    // With no rows at all, the amount check fails first.
    EXPECT_EQ(message, "Nothing to write: no transaction with an amount.");
    Add(nullptr, Day(2024, 1, 1), 0, "zero");
    // A row with amount 0 does not count as one with an amount.
    EXPECT_FALSE(Write("OFX", lines, message));
    Add(nullptr, Day(2024, 1, 2), 5, "fine");
    Add(nullptr, 0, 7, "undated");
    Add(nullptr, 0, 8, "undated too");
    // One good row is not enough. Rows 3 and 4 are undated, and the message names row 3, the first
    // of them.
    EXPECT_FALSE(Write("OFX", lines, message));
    EXPECT_EQ(message, "Row 3 has no date; nothing was written.");
    EXPECT_EQ(lines, QStringList{"keep"});

    // Through the file: the message names the file and nothing is written.
    const QString path = Dir.filePath("none.ofx");
    // The file variant puts the path before the message and creates no file.
    EXPECT_FALSE(TOFXParser::CreateOFXFile(path, "OFX", TFileHelper::ASCIIIndex, Lines.Refs(), {}, {}, {}, {}, 2, 4,
                                           false, false, false, true, false, false, 0, false, message));
    EXPECT_EQ(message, path + ": Row 3 has no date; nothing was written.");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(OFXWriter, CallerDataStaysAsItWas)
{
    TParsedAccount* bank = Account("1", "Checking");
    bank->SetBalance(10);
    Add(bank, Day(2024, 2, 1), -5, "B");
    // The parent carries two splits. The writer writes the splits in its place, each with the
    // parent's date, and must leave the parent, the splits, the account's dates and its balance
    // untouched.
    TParsedTransaction* parent = Add(bank, Day(2024, 1, 1), -30, "Parent");
    parent->SetRawMemo("Parent memo");
    auto* s1 = new TParsedTransaction();
    s1->SetAmount(-10);
    s1->SetRawCategory("Food");
    auto* s2 = new TParsedTransaction();
    s2->SetAmount(-20);
    s2->SetRawCategory("Fuel");
    s2->SetRawMemo("own memo");
    parent->AddSplitTransaction(s1);
    parent->AddSplitTransaction(s2);
    parent->SetSplitParent(true);
    // A copy of the row list and the account's date range, taken before writing so they can be
    // compared afterwards.
    const TTransactionRefs before = Lines.Refs();
    const TDate minDate = bank->MinDate(), maxDate = bank->MaxDate();

    QStringList lines;
    QString message;
    // Unlike Write, this call passes the balance override 99 and no app id; with one account, the
    // override is what BALAMT shows.
    ASSERT_TRUE(TOFXParser::CreateOFX("OFX", TFileHelper::ASCIIIndex, Lines.Refs(), lines, {}, {}, {}, ".", 2, 4,
                                      false, true, false, true, false, true, 99, false, message));
    EXPECT_EQ(Lines.Refs(), before);
    EXPECT_EQ(bank->MinDate(), minDate);
    EXPECT_EQ(bank->MaxDate(), maxDate);
    EXPECT_DOUBLE_EQ(bank->Balance(), 10);
    EXPECT_EQ(s1->Date(), 0);
    EXPECT_EQ(s1->MappedPayee(), "");
    EXPECT_EQ(s1->Memo(), "");
    EXPECT_EQ(parent->Payee(), "Parent");
    // The splits were written, each dated as its parent; not the parent.
    EXPECT_EQ(With(lines, "<NAME>"), (QStringList{"<NAME>Food - Parent memo", "<NAME>Fuel", "<NAME>B"}));
    EXPECT_EQ(With(lines, "<MEMO>"), (QStringList{"<MEMO>Food - Parent memo", "<MEMO>own memo"}));
    // The first DTPOSTED carries the parent's date at 13:00 with offset [0] under UTC.
    EXPECT_EQ(With(lines, "<DTPOSTED>").first(), "<DTPOSTED>20240101130000.000[0]");
    // One account: the balance override applies.
    EXPECT_EQ(With(lines, "<BALAMT>"), QStringList{"<BALAMT>99.00"});
}

TEST_F(OFXWriter, MessageSetsStatementsAndBalances)
{
    TParsedAccount* inv = Account("INV-1", "Investment");
    TParsedAccount* card = Account("C1", "CCard");
    TParsedAccount* bank = Account("B1", "Savings");
    TParsedAccount* bank2 = Account("B2", "Checking");
    bank->SetBalance(50);
    Add(card, Day(2024, 1, 2), -3, "card");
    Add(bank, Day(2024, 1, 1), 4, "bank");
    Add(inv, Day(2024, 1, 3), 5, "cash");
    Add(bank2, Day(2024, 1, 4), 6, "bank2");
    Add(card, Day(2024, 1, 5), -7, "card2");
    QStringList lines;
    QString message;
    ASSERT_TRUE(Write("OFX", lines, message, 255, {}, true, 1234));
    QStringList aggregates;
    // Keeps only message-set lines, statement lines and the INVBANKTRAN opener, to check nesting
    // and order.
    for (const QString& l : lines)
        if (l.endsWith("MSGSRSV1>") || l.endsWith("STMTRS>") || l == "<INVBANKTRAN>") aggregates << l;
    // The order is sign-on, then the bank set with its two statements in the order the accounts
    // were made, then credit card, then investment, where the cash row is written as INVBANKTRAN.
    EXPECT_EQ(aggregates, (QStringList{"<SIGNONMSGSRSV1>", "</SIGNONMSGSRSV1>", "<BANKMSGSRSV1>", "<STMTRS>",
                                       "</STMTRS>", "<STMTRS>", "</STMTRS>", "</BANKMSGSRSV1>",
                                       "<CREDITCARDMSGSRSV1>", "<CCSTMTRS>", "</CCSTMTRS>", "</CREDITCARDMSGSRSV1>",
                                       "<INVSTMTMSGSRSV1>", "<INVSTMTRS>", "<INVBANKTRAN>", "</INVSTMTRS>",
                                       "</INVSTMTMSGSRSV1>"}));
    // Several accounts: every statement keeps its own balance.
    EXPECT_EQ(With(lines, "<BALAMT>"), (QStringList{"<BALAMT>50.00", "<BALAMT>0.00", "<BALAMT>0.00"}));
    // Only the bank statements carry ACCTTYPE, in upper case. The BALAMT check above shows the
    // 1234 override ignored with four accounts: B1 keeps its 50 and the others write 0.
    EXPECT_EQ(With(lines, "<ACCTTYPE>"), (QStringList{"<ACCTTYPE>SAVINGS", "<ACCTTYPE>CHECKING"}));
    EXPECT_EQ(With(lines, "<BROKERID>"), QStringList{"<BROKERID>1"});
    // Accounts with no currency are written as USD.
    EXPECT_EQ(With(lines, "<CURDEF>"), QStringList(4, "<CURDEF>USD"));
    // Ids lose their dash and are zero-padded to six characters: "INV-1" becomes "00INV1".
    EXPECT_EQ(With(lines, "<ACCTID>"),
              (QStringList{"<ACCTID>0000B1", "<ACCTID>0000B2", "<ACCTID>0000C1", "<ACCTID>00INV1"}));
}

TEST_F(OFXWriter, StatementHeadTable)
{
    struct Case {
        QString target, bankid, accountID, accountBank;
        QString expectBank, expectAcct;
    };
    // An OFX bank id is written as given, and QFX pads it to nine digits. An unusable id ("x",
    // "-5") gives way to the account's own bank id, padded, or to a fixed default when that is
    // unusable too; an eleven-digit id keeps its first nine. Account ids drop "-", "<" and ">" and
    // turn "&" into a space before padding to six. An id with nothing left becomes 1, and on QBO
    // an empty id gives "10000001".
    const std::vector<Case> cases = {
        {"OFX", "123", "12-34", "", "<BANKID>123", "<ACCTID>001234"},
        {"QFX", "123", "12-34", "", "<BANKID>000000123", "<ACCTID>001234"},
        {"QBO", "x", "", "55", "<BANKID>000000055", "<ACCTID>10000001"},
        {"OFX", "-5", "1234567", "abc", "<BANKID>026005092", "<ACCTID>1234567"},
        {"OFX", "12345678901", "<A&B>", "", "<BANKID>123456789", "<ACCTID>000A B"},
        {"OFX", "", "---", "", "<BANKID>026005092", "<ACCTID>000001"},
    };
    for (const Case& c : cases) {
        // Rows and accounts are emptied for each case, so each write holds one account.
        Lines.Clear();
        TParsedAccount::FreeAllAccounts();
        TParsedAccount* A = Account(c.accountID, "Checking");
        A->SetBankID(c.accountBank);
        Add(A, Day(2024, 1, 1), 1);
        QStringList lines;
        QString message;
        ASSERT_TRUE(Write(c.target, lines, message, 255, c.bankid));
        EXPECT_EQ(With(lines, "<BANKID>"), QStringList{c.expectBank}) << c.accountID.toStdString();
        EXPECT_EQ(With(lines, "<ACCTID>"), QStringList{c.expectAcct}) << c.accountID.toStdString();
    }
    // Kind OFX never carries the Intuit id; QFX and QBO do.
    EXPECT_TRUE(With(Write("OFX"), "INTU.BID").isEmpty());
    EXPECT_EQ(With(Write("QBO"), "INTU.BID"), QStringList{"<INTU.BID>3000"});
}

TEST_F(OFXWriter, KindsAndPrograms)
{
    // The kind comes from QBO or QFX found anywhere in the target text; otherwise it is OFX.
    EXPECT_EQ(TOFXParser::GetOFXKind("My QBO file"), TOFXKind::QBO);
    EXPECT_EQ(TOFXParser::GetOFXKind("Xero QFX"), TOFXKind::QFX);
    EXPECT_EQ(TOFXParser::GetOFXKind("anything"), TOFXKind::OFX);
    // Target names map to application constants; lower-case text is matched too, and any unknown
    // name gives oaAny.
    const std::vector<std::pair<QString, TOFXApp>> apps = {
        {"Quick Books", oaQuickbooks}, {"Sage 50", oaSage},       {"Xero QFX", oaXero},
        {"quicken", oaQuicken},        {"Simply Accounting", oaSimplyAccounting},
        {"NetSuite QFX", oaNetSuite},  {"Domino", oaDomino},      {"Other", oaAny},
    };
    for (const auto& [text, app] : apps) EXPECT_EQ(TOFXParser::OFXApp(text), app) << text.toStdString();

    // 08:30:05 as a fraction of a day, added to the date.
    const TDate d = rtl::EncodeDate(2024, 1, 31) + (8 * 3600 + 30 * 60 + 5) / 86400.0;
    // The date text depends on the application: date only, date with seconds, with milliseconds,
    // or with milliseconds and the zone offset in hours.
    EXPECT_EQ(TOFXParser::OFXDateToStr(oaPeachTree, d), "20240131");
    EXPECT_EQ(TOFXParser::OFXDateToStr(oaContabil, d), "20240131083005");
    EXPECT_EQ(TOFXParser::OFXDateToStr(oaSage, d), "20240131083005.000");
    EXPECT_EQ(TOFXParser::OFXDateToStr(oaAny, d), "20240131083005.000[0]");
    SetZone("IST-5:30");
    // POSIX TZ signs count west as positive, so "IST-5:30" is five and a half hours east of UTC.
    // The offset is written as [5], without the half hour, and the clock time itself is not
    // shifted.
    EXPECT_EQ(TOFXParser::OFXDateToStr(oaAny, d), "20240131083005.000[5]");
    SetZone("EST5");
    // "EST5" is five hours west of UTC and is written [-5].
    EXPECT_EQ(TOFXParser::OFXDateToStr(oaAny, d), "20240131083005.000[-5]");
}

TEST_F(OFXWriter, RecordTable)
{
    struct Case {
        QString target, accountType, payee, memo, check;
        double amount;
        QStringList expected;  // TRNTYPE, CHECKNUM, NAME and MEMO lines in order
    };
    const QString p40 = QString(40, u'P');
    const QString m300 = QString(300, u'M');
    // A check number on a debit gives CHECK with CHECKNUM, except for one application target,
    // which writes DEBIT. On card accounts OFX and QFX write DEBIT and drop CHECKNUM, while QBO
    // keeps both. A credit is CREDIT and keeps its number. NAME is cut to 32 on OFX, while one
    // target keeps all 40. MEMO is cut to 255 on OFX, 63 on QFX, 155 on QBO and 99 on another
    // target, and one target writes no memo.
    const std::vector<Case> cases = {
        {"OFX", "Checking", "Pay", "", "1001", -25, {"<TRNTYPE>CHECK", "<CHECKNUM>1001", "<NAME>Pay"}},
        {"Xero", "Checking", "Pay", "", "1001", -25, {"<TRNTYPE>DEBIT", "<CHECKNUM>1001", "<NAME>Pay"}},
        {"OFX", "CCard", "Pay", "", "1001", -25, {"<TRNTYPE>DEBIT", "<NAME>Pay"}},
        {"QFX", "CCard", "Pay", "", "1001", -25, {"<TRNTYPE>DEBIT", "<NAME>Pay"}},
        {"QBO", "CCard", "Pay", "", "1001", -25, {"<TRNTYPE>CHECK", "<CHECKNUM>1001", "<NAME>Pay"}},
        {"OFX", "Checking", "Pay", "", "ABC", -25, {"<TRNTYPE>CHECK", "<CHECKNUM>ABC", "<NAME>Pay"}},
        {"OFX", "Checking", "Pay", "", "1001", 25, {"<TRNTYPE>CREDIT", "<CHECKNUM>1001", "<NAME>Pay"}},
        {"OFX", "Checking", p40, m300, "", -1, {"<TRNTYPE>DEBIT", "<NAME>" + p40.left(32), "<MEMO>" + m300.left(255)}},
        {"Quicken", "Checking", p40, "", "", -1, {"<TRNTYPE>DEBIT", "<NAME>" + p40}},
        {"QFX", "Checking", "P", m300, "", -1, {"<TRNTYPE>DEBIT", "<NAME>P", "<MEMO>" + m300.left(63)}},
        {"QBO", "Checking", "P", m300, "", -1, {"<TRNTYPE>DEBIT", "<NAME>P", "<MEMO>" + m300.left(155)}},
        {"Sage", "Checking", "P", m300, "", -1, {"<TRNTYPE>DEBIT", "<NAME>P", "<MEMO>" + m300.left(99)}},
        {"Quadra", "Checking", "P", "no memo", "", -1, {"<TRNTYPE>DEBIT", "<NAME>P"}},
        {"OFX", "Checking", "Smith & Sons", "a<br>b\tc", "", -1, {"<TRNTYPE>DEBIT", "<NAME>Smith   Sons", "<MEMO>ab c"}},
        {"OFX", "Checking", QString::fromUtf8("Noël Müller"), "", "", -1, {"<TRNTYPE>DEBIT", "<NAME>No?l Muller"}},
    };
    for (const Case& c : cases) {
        Lines.Clear();
        TParsedAccount::FreeAllAccounts();
        Add(Account("1", c.accountType), Day(2024, 1, 1), c.amount, c.payee, c.memo, "F", c.check);
        QStringList lines;
        QString message;
        ASSERT_TRUE(Write(c.target, lines, message));
        QStringList got;
        for (const QString& l : lines)
            if (l.startsWith("<TRNTYPE>") || l.startsWith("<CHECKNUM>") || l.startsWith("<NAME>") ||
                l.startsWith("<MEMO>"))
                got << l;
        // The last two cases show text cleaning. & becomes a space, tags vanish and a tab becomes
        // a space. ASCII output turns ë into ? and ü into u.
        EXPECT_EQ(got, c.expected) << c.target.toStdString() << " " << c.payee.toStdString();
    }
    // Non-numeric check numbers count only while allowed.
    Lines.Clear();
    Add(Account("1", "Checking"), Day(2024, 1, 1), -5, "P", "", "F", "ABC");
    QStringList lines;
    QString message;
    // Unlike Write, this call passes encoding index 0, no app id and the fourth flag after the
    // precisions off. With these, "ABC" no longer makes a CHECK, and CHECKNUM is left out.
    ASSERT_TRUE(TOFXParser::CreateOFX("OFX", 0, Lines.Refs(), lines, {}, {}, {}, ".", 2, 4, false, false, false,
                                      false, false, false, 0, false, message));
    EXPECT_EQ(With(lines, "<TRNTYPE>"), QStringList{"<TRNTYPE>DEBIT"});
    EXPECT_TRUE(With(lines, "<CHECKNUM>").isEmpty());
}

TEST_F(OFXWriter, ReferencesAndUniqueFITIDs)
{
    TParsedAccount* A = Account("1", "Checking");
    Add(A, Day(2024, 1, 1), -5, "Same shop");
    Add(A, Day(2024, 1, 1), -5, "Same shop");
    QStringList first, second;
    QString message;
    // With deterministic on, two writes of the same rows give the same FITIDs. The second of two
    // identical rows gets the first one's id plus "-2".
    ASSERT_TRUE(Write("OFX", first, message, 255, {}, false, 0, true));
    ASSERT_TRUE(Write("OFX", second, message, 255, {}, false, 0, true));
    const QStringList ids = With(first, "<FITID>");
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids, With(second, "<FITID>"));  // deterministic
    EXPECT_EQ(ids[1], ids[0] + "-2");         // identical purchases, distinct ids
    // Without it, two writes give different ids even with the clock frozen; each id starts with R
    // and the clock's digits down to milliseconds.
    const QStringList generated = With(Write(), "<FITID>");
    const QStringList again = With(Write(), "<FITID>");
    EXPECT_NE(generated, again);
    EXPECT_TRUE(generated[0].startsWith("<FITID>R20260301120000000"));
}

TEST_F(OFXWriter, DocumentOptions)
{
    TParsedAccount* A = Account("1", "Checking");
    A->SetCurrency("eur");
    A->SetExchangeRate(1.2345);
    Add(A, Day(2024, 1, 1), -5, "P");
    // No element nested inside CURDEF; the Domino target closes every
    // element line.
    EXPECT_EQ(With(Write(), "<CURDEF>"), QStringList{"<CURDEF>EUR"});
    const QStringList domino = Write("Domino");
    // This target writes the two CODE lines with end tags on the same line, while the two STATUS
    // lines stay bare open tags.
    EXPECT_EQ(With(domino, "<CODE>"), (QStringList{"<CODE>0</CODE>", "<CODE>0</CODE>"}));
    EXPECT_EQ(With(domino, "<CURDEF>"), QStringList{"<CURDEF>EUR</CURDEF>"});
    EXPECT_EQ(With(domino, "<STATUS>"), QStringList(2, "<STATUS>"));
    // Forcing a currency is a static writer setting that ResetWriterSettingsForTests clears in
    // TearDown. The forced "cad" replaces the account's currency and is upper-cased.
    TOFXParser::SetForceCurrency(true, "cad");
    EXPECT_EQ(With(Write(), "<CURDEF>"), QStringList{"<CURDEF>CAD"});

    // CHARSET names the code page written.
    const std::vector<std::pair<uint8_t, QString>> charsets = {
        {TFileHelper::ASCIIIndex, "CHARSET:1252"},   {TFileHelper::PolishIndex, "CHARSET:852"},
        {TFileHelper::HebrewIndex, "CHARSET:1255"},  {TFileHelper::JapaneseIndex, "CHARSET:932"},
        {TFileHelper::UTF8Index, "CHARSET:CSUNICODE"},
    };
    // Each encoding index is written once and its CHARSET header line checked; UTF-8 is named
    // CSUNICODE.
    for (const auto& [encoding, charset] : charsets) {
        QStringList lines;
        QString message;
        ASSERT_TRUE(Write("OFX", lines, message, encoding));
        EXPECT_EQ(With(lines, "CHARSET:"), QStringList{charset});
    }
}

TEST_F(OFXWriter, InjectIntuitID)
{
    QStringList text = {"OFXHEADER:100", "", "<OFX><SIGNONMSGSRSV1><SONRS><STATUS>", "</SONRS>",
                        "<CURDEF>usd<BANKACCTFROM>", "<CURDEF>GBP"};
    // The SONRS opener shares its line with other tags; the id goes right after it, before STATUS,
    // on the same line. With forcing on, every CURDEF value is replaced, lower-case "usd" and
    // "GBP" alike.
    EXPECT_TRUE(TOFXParser::InjectIntuitID(text, "1234", true, "EUR"));
    EXPECT_EQ(text[2], "<OFX><SIGNONMSGSRSV1><SONRS><INTU.BID>1234<STATUS>");
    EXPECT_EQ(text[4], "<CURDEF>EUR<BANKACCTFROM>");
    EXPECT_EQ(text[5], "<CURDEF>EUR");

    QStringList old = {"<OFX>", "<SIGNONMSGSRSV1>", "<SONRS>", "<INTU.BID>999</INTU.BID>", "</SONRS>"};
    // An existing INTU.BID keeps its end tag and gets the new value. The id is stripped to its
    // letters and digits, so "<55&>" becomes 55.
    EXPECT_TRUE(TOFXParser::InjectIntuitID(old, "<55&>", false, {}));
    EXPECT_EQ(old[3], "<INTU.BID>55</INTU.BID>");

    QStringList none = {"no body here"};
    // With no SONRS to hold the id, the call returns false and changes nothing.
    EXPECT_FALSE(TOFXParser::InjectIntuitID(none, "1", true, "EUR"));
    EXPECT_EQ(none, QStringList{"no body here"});
}

TEST_F(OFXWriter, InvestmentRecordsAndSecurities)
{
    TParsedAccount* inv = Account("BRK", "Investment");
    TParsedTransaction* buy = Add(inv, Day(2024, 2, 1), -1000, "", "", "B1");
    buy->SetInvestmentAction("BuyX");
    buy->SetQuantity(-10);
    buy->SetPrice(-99.5);
    buy->SetCommission(-5);
    buy->SetSecurityID("037833100");
    buy->SetSecurityType("CUSIP");
    buy->SetSecurityName("A&B <Fund>");
    buy->SetTicker("AB");
    TParsedTransaction* sell = Add(inv, Day(2024, 2, 2), -500, "", "", "S1");
    sell->SetInvestmentAction("SELL");
    sell->SetQuantity(5);
    sell->SetSecurityID("037833100");
    sell->SetSecurityType("CUSIP");
    TParsedTransaction* reinvest = Add(inv, Day(2024, 2, 3), 20, "Dividend", "", "D1");
    reinvest->SetInvestmentAction("REINVEST");
    TParsedTransaction* shares = Add(inv, Day(2024, 2, 4), 30, "", "", "R1");
    shares->SetInvestmentAction("REINVEST");
    shares->SetQuantity(5);
    const QStringList lines = Write();
    // "BuyX" and the REINVEST that carries shares both become BUYMF, and SELL becomes SELLMF.
    EXPECT_EQ(With(lines, "MF>"), (QStringList{"<BUYMF>", "</BUYMF>", "<SELLMF>", "</SELLMF>", "<BUYMF>", "</BUYMF>"}));
    // The buy's -10 units, -99.5 price and -5 commission are written as positive values. The
    // sell's 5 units become -5 and its -500 amount a total of +500. The reinvestment with 5 shares
    // gets total -30 from its amount of 30.
    EXPECT_EQ(With(lines, "<UNITS>"), (QStringList{"<UNITS>10.0000", "<UNITS>-5.0000", "<UNITS>5.0000"}));
    EXPECT_EQ(With(lines, "<TOTAL>"), (QStringList{"<TOTAL>-1000.00", "<TOTAL>500.00", "<TOTAL>-30.00"}));
    EXPECT_EQ(With(lines, "<UNITPRICE>").first(), "<UNITPRICE>99.5000");
    EXPECT_EQ(With(lines, "<COMMISSION>").first(), "<COMMISSION>5.00");
    // The dividend without shares is kept as a cash transaction.
    EXPECT_EQ(With(lines, "<INVBANKTRAN>").size(), 1);
    EXPECT_EQ(With(lines, "<NAME>"), QStringList{"<NAME>Dividend"});
    // The reinvestment that names no security still gets a SECID, and the
    // security list an entry for it.
    EXPECT_EQ(With(lines, "<SECNAME>"), (QStringList{"<SECNAME>A&amp;B &lt;Fund&gt;", "<SECNAME>Unnamed security"}));
    EXPECT_EQ(With(lines, "<TICKER>"), QStringList{"<TICKER>AB"});
    // The security list follows directly after the investment message set closes.
    EXPECT_EQ(lines.indexOf("<SECLISTMSGSRSV1>"), lines.indexOf("</INVSTMTMSGSRSV1>") + 1);

    // Actions are trimmed and matched in any case; "buyshares" maps to BUY.
    EXPECT_EQ(TOFXParser::GetInvestmentAction(" buyshares "), "BUY");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("Sell"), "SELL");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("reinvest"), "REINVEST");

    // The written investment statement reads back.
    ASSERT_EQ(TOFXParser::ParseStrings(lines, Read, {}), 4);
    EXPECT_EQ(Read[0]->InvestmentAction(), "BUYMF");
    EXPECT_DOUBLE_EQ(Read[0]->Quantity(), 10);
    EXPECT_DOUBLE_EQ(Read[0]->Amount(), -1000);
    EXPECT_EQ(Securities().Count(), 2);
    EXPECT_EQ(Securities().Objects(0)->Name, "A&B <Fund>");
}

TEST_F(OFXWriter, IndependentReadersReadWhatWeWrite)
{
    AddSmallSet();
    TParsedAccount* inv = Account("BRK", "Investment");
    TParsedTransaction* buy = Add(inv, Day(2024, 2, 1), -1000, "", "", "B1");
    buy->SetInvestmentAction("BUY");
    buy->SetQuantity(10);
    buy->SetSecurityID("037833100");
    buy->SetSecurityType("CUSIP");
    buy->SetSecurityName("Fund & Co");
    Add(inv, Day(2024, 2, 2), 12.5, "Interest", "", "I1");
    // For each account the script prints its id, type code, transaction count and balance. For
    // each transaction it prints id, type, amount, total, payee, memo and check number, using
    // getattr so that fields a record type lacks print as empty.
    const char* script = R"(
import sys, ofxparse
with open(sys.argv[1], 'rb') as f:
    ofx = ofxparse.OfxParser.parse(f)
for a in ofx.accounts:
    st = a.statement
    print(a.account_id, a.type, len(st.transactions), getattr(st, 'balance', ''))
    for t in st.transactions:
        print(' ', getattr(t, 'id', ''), getattr(t, 'type', ''), getattr(t, 'amount', ''), getattr(t, 'total', ''),
              getattr(t, 'payee', ''), getattr(t, 'memo', ''), getattr(t, 'checknum', ''))
)";
    // The test needs /usr/bin/python3 with the ofxparse module, and /usr/bin/ofxdump. Each pair of
    // encoding and kind is written to a file and read by both programs.
    for (const uint8_t encoding : {TFileHelper::ASCIIIndex, TFileHelper::UTF8Index}) {
        for (const QString kind : {"OFX", "QBO"}) {
            const QString path = WriteFile(kind, encoding);
            int code = 0;
            const QString out = RunProgram("/usr/bin/python3", {"-c", script, path}, code);
            EXPECT_EQ(code, 0) << out.toStdString();
            // ofxparse must see the padded bank id with its three rows and balance, the check with
            // "&" turned into spaces, the card account with one row and the investment account
            // with two.
            EXPECT_TRUE(out.contains("001234 1 3 1500.25")) << out.toStdString();
            EXPECT_TRUE(out.contains("F1 check -25.00  Smith   Sons Invoice 42 1001")) << out.toStdString();
            EXPECT_TRUE(out.contains("4111222233334444 2 1")) << out.toStdString();
            EXPECT_TRUE(out.contains("000BRK 3 2")) << out.toStdString();
            EXPECT_TRUE(out.contains("B1 buymf") && out.contains("-1000.00")) << out.toStdString();

            const QString dump = RunProgram("/usr/bin/ofxdump", {path}, code);
            EXPECT_EQ(code, 0) << dump.toStdString();
            // ofxdump must report the three accounts and print no ERROR.
            EXPECT_EQ(dump.count("ofx_proc_account():"), 3) << dump.toStdString();
            EXPECT_TRUE(dump.contains("Smith   Sons")) << dump.toStdString();
            EXPECT_FALSE(dump.contains("ERROR")) << dump.toStdString();
        }
    }
}

TEST_F(OFXWriter, InvestmentStatementsFollowTheDocumentType)
{
    // As read from QIF: securities known by name and ticker only, a share
    // transfer without amount, and cash rows dated among the trades.
    TParsedAccount* inv = Account("PORT", "Investment");
    TParsedTransaction* cash = Add(inv, Day(2024, 1, 2), 250, "Deposit", "", "C1");
    TParsedTransaction* buy = Add(inv, Day(2024, 1, 3), -554, "", "", "B1");
    buy->SetInvestmentAction("Buy");
    buy->SetQuantity(10);
    buy->SetSecurityName("Intuit");
    buy->SetTicker("INTU");
    // A ShrsIn with amount 0 still counts because it has shares.
    TParsedTransaction* in = Add(inv, Day(2024, 1, 4), 0, "", "", "T1");
    in->SetInvestmentAction("ShrsIn");
    in->SetQuantity(33);
    in->SetSecurityName("Mutual Fund");
    Add(inv, Day(2024, 1, 5), -4.5, "Fee", "", "C2");
    Add(inv, Day(2024, 1, 6), 0, "Nothing", "", "Z1");  // neither amount nor shares: left out
    (void)cash;
    const QStringList lines = Write();
    const QString text = lines.join('\n');

    // Trades first, then the cash records, inside one transaction list.
    EXPECT_EQ(With(lines, "MF>"), (QStringList{"<BUYMF>", "</BUYMF>", "<BUYMF>", "</BUYMF>"}));
    // The buy and the ShrsIn both become BUYMF, and the last one closes before the first
    // INVBANKTRAN, even though the Deposit row is dated before both trades.
    EXPECT_LT(text.lastIndexOf("</BUYMF>"), text.indexOf("<INVBANKTRAN>"));
    EXPECT_EQ(With(lines, "<INVBANKTRAN>").size(), 2);
    // The row with neither amount nor shares appears nowhere in the output.
    EXPECT_FALSE(text.contains("Nothing"));
    EXPECT_EQ(With(lines, "<UNITS>"), (QStringList{"<UNITS>10.0000", "<UNITS>33.0000"}));

    // Every trade names its security, and the list carries its name.
    const QString fundId = "N" + QString(TextHash("MUTUAL FUND")).remove('-');
    EXPECT_EQ(With(lines, "<UNIQUEID>"),
              (QStringList{"<UNIQUEID>INTU", "<UNIQUEID>" + fundId, "<UNIQUEID>INTU", "<UNIQUEID>" + fundId}));
    EXPECT_EQ(With(lines, "<UNIQUEIDTYPE>"), (QStringList{"<UNIQUEIDTYPE>TICKER", "<UNIQUEIDTYPE>NAME",
                                                          "<UNIQUEIDTYPE>TICKER", "<UNIQUEIDTYPE>NAME"}));
    EXPECT_EQ(With(lines, "<SECNAME>"), (QStringList{"<SECNAME>Intuit", "<SECNAME>Mutual Fund"}));
    EXPECT_EQ(With(lines, "<TICKER>"), QStringList{"<TICKER>INTU"});

    // Our reader gets the four rows back with the names of the securities.
    ASSERT_EQ(TOFXParser::ParseStrings(lines, Read, {}), 4);
    // Trades come first, so Read[0] is the buy and Read[1] the share transfer.
    EXPECT_EQ(Read[1]->SecurityName(), "Mutual Fund");
    EXPECT_DOUBLE_EQ(Read[1]->Quantity(), 33);
    EXPECT_EQ(Read[0]->Ticker(), "INTU");

    // The OFX document type accepts the file.
    const QString path = Dir.filePath("inv.ofx");
    QString message;
    // The same rows are written to a file for ofxdump, which must accept it without ERROR and
    // count four transactions.
    ASSERT_TRUE(TOFXParser::CreateOFXFile(path, "OFX", TFileHelper::ASCIIIndex, Lines.Refs(), {}, {}, {}, ".", 2,
                                          4, false, false, false, true, false, false, 0, false, message))
        << message.toStdString();
    int code = 0;
    const QString dump = RunProgram("/usr/bin/ofxdump", {path}, code);
    EXPECT_EQ(code, 0) << dump.toStdString();
    EXPECT_FALSE(dump.contains("ERROR")) << dump.toStdString();
    EXPECT_EQ(dump.count("ofx_proc_transaction():"), 4) << dump.toStdString();
    EXPECT_TRUE(dump.contains("Mutual Fund") && dump.contains("Intuit")) << dump.toStdString();
}

}  // namespace
