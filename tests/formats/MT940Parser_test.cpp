// The MT940 reader: statement lines read by their layout, information
// lines and their continuations, SWIFT framing, balances per statement.
#include "formats/MT940Parser.h"

#include "CSVTestState.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QStringList FixtureLines(const QString& name)
{
    QFile f(QStringLiteral(TALVO_TEST_DATA "/mt940/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TDate Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d) + 13.0 / 24; }

using MT940ReaderTest = CSVRowTest;

TEST(MT940StatementLine, FieldsReadByLayout)
{
    struct Case {
        const char* value;
        bool read;
        double amount;
        const char* mark;
        const char* type;
        const char* bankRef;
    };
    const Case cases[] = {
        // value date, entry date, debit, decimal comma, type N..., NONREF//bank reference
        {"2401020102D25,50NTRFNONREF//BR123", true, -25.50, "D", "NTRF", "BR123"},
        // a type code starting with "S" ends the amount as well as "N" does
        {"240103C1000,00S103NONREF", true, 1000.00, "C", "S103", ""},
        {"240103C1000,00F103NONREF", true, 1000.00, "C", "F103", ""},
        // reversals: RD is a credit, RC a debit
        {"240103RD12,00NMSCREF", true, 12.00, "RD", "NMSC", ""},
        {"240103RC12,00NMSCREF", true, -12.00, "RC", "NMSC", ""},
        // funds code after the mark; an amount without decimals
        {"240103CR5,NCHGX", true, 5.00, "C", "NCHG", ""},
        {"2401030103DR7,5NTRF//X", true, -7.50, "D", "NTRF", "X"},
        // the comma is always the decimal mark
        {"240103C1,500NTRF", true, 1.5, "C", "NTRF", ""},
        {"240103D0,00NTRF", true, 0.0, "D", "NTRF", ""},
        // not a statement line
        {"240103F1,00NTRF", false, 0, "", "", ""},
        {"24AB03C1,00NTRF", false, 0, "", "", ""},
        {"240103C,NTRF", false, 0, "C", "", ""},
        {"240103C1,0,0NTRF", false, 0, "C", "", ""},
        {"2401", false, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TMT940StatementLine L;
        EXPECT_EQ(ReadMT940StatementLine(QString::fromLatin1(c.value), L), c.read);
        EXPECT_EQ(L.AmountRead, c.read);
        EXPECT_DOUBLE_EQ(L.Amount, c.amount);
        if (c.amount == 0) {
            EXPECT_FALSE(std::signbit(L.Amount)) << "no negative zero";
        }
        if (!c.read)
            continue;
        EXPECT_EQ(L.Mark, QString::fromLatin1(c.mark));
        EXPECT_EQ(L.TypeCode, QString::fromLatin1(c.type));
        EXPECT_EQ(L.BankReference, QString::fromLatin1(c.bankRef));
    }
}

TEST(MT940StatementLine, SplitLine)
{
    TagValue tv = SplitMT940Line(QStringLiteral(":61:2401"));
    EXPECT_EQ(tv.Tag, QStringLiteral("61"));
    EXPECT_EQ(tv.Value, QStringLiteral("2401"));
    tv = SplitMT940Line(QStringLiteral(":62F:C24"));
    EXPECT_EQ(tv.Tag, QStringLiteral("62F"));
    // A second colon further than five characters in is no tag.
    tv = SplitMT940Line(QStringLiteral(":NOTATAG:x"));
    EXPECT_TRUE(tv.Tag.isEmpty());
    EXPECT_EQ(tv.Value, QStringLiteral(":NOTATAG:x"));
}

// Two framed statements, the second without statement lines.
TEST_F(MT940ReaderTest, TwoStatementsWithFraming)
{
    EXPECT_EQ(TMT940Parser::ParseStrings(FixtureLines(QStringLiteral("two_statements.sta")), list, {},
                                         QString(), QString()),
              2);
    ASSERT_EQ(list.Count(), 2);
    TParsedTransaction* a = list[0];
    TParsedTransaction* b = list[1];

    EXPECT_EQ(a->RawDate(), QStringLiteral("2024-01-02"));
    EXPECT_DOUBLE_EQ(a->Date(), Day(2024, 1, 2));
    EXPECT_DOUBLE_EQ(a->Amount(), -25.50);
    EXPECT_EQ(a->Reference2(), QStringLiteral("BR123"));
    EXPECT_EQ(a->RawName(), QStringLiteral("ACME SHOP"));
    EXPECT_EQ(a->Payee(), QStringLiteral("ACME SHOP"));
    EXPECT_EQ(a->RawMemo(), QStringLiteral("/NAME/ACME SHOP/REMI/INVOICE 42 PAID IN STORE"));
    EXPECT_EQ(a->Row(), 1);

    EXPECT_DOUBLE_EQ(b->Amount(), 100.00);
    // The supplementary details after ":61:" and the statement's own
    // ":86:" after the closing balance are not the line's information;
    // the block trailers never are.
    EXPECT_EQ(b->RawMemo(), QStringLiteral("SALARY"));
    EXPECT_EQ(b->Row(), 2);

    TParsedAccount* first = a->Account();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b->Account(), first);
    EXPECT_EQ(first->AccountID(), QStringLiteral("NL91ABNA0417164300"));
    EXPECT_EQ(first->AccountRawType(), QStringLiteral("BANK"));
    EXPECT_EQ(first->AccountType(), 1);
    EXPECT_EQ(first->Currency(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(first->Balance(), 1074.50);
    EXPECT_DOUBLE_EQ(b->Balance(), 1074.50);
    EXPECT_DOUBLE_EQ(a->Balance(), 974.50);

    // The empty statement's balance is on its own account, which has no
    // transaction.
    TParsedAccount* second = TParsedAccount::FindAccount(QStringLiteral("NL02RABO0123456789"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_DOUBLE_EQ(second->Balance(), -50.0);
    EXPECT_FALSE(second->HasTransactions());
}

TEST_F(MT940ReaderTest, InformationAndContinuations)
{
    const QStringList lines = {
        QStringLiteral(":25:123/456"),
        QStringLiteral(":61:240105C10,00NTRF"),
        QStringLiteral(":86:FIRST"),
        QStringLiteral(":86:SECOND IS IGNORED"),
        QStringLiteral("MORE"),
        QStringLiteral(":61:240106D3,00NTRF"),
        QStringLiteral(":86:NAAM: J JANSEN"),
        QStringLiteral(":62F:C240106EUR7,00"),
        QStringLiteral("AFTER BALANCE"),
    };
    ASSERT_EQ(TMT940Parser::ParseStrings(lines, list, {}, QString(), QString()), 2);
    EXPECT_EQ(list[0]->RawMemo(), QStringLiteral("FIRSTMORE"));
    EXPECT_EQ(list[0]->RawName(), QStringLiteral("MORE"));
    EXPECT_EQ(list[1]->RawMemo(), QStringLiteral("NAAM: J JANSEN"));
    EXPECT_EQ(list[1]->RawName(), QStringLiteral("J JANSEN"));
    EXPECT_EQ(list[0]->Account()->AccountID(), QStringLiteral("123456"));
    EXPECT_DOUBLE_EQ(list[1]->Balance(), 7.0);
    EXPECT_DOUBLE_EQ(list[0]->Balance(), 10.0);
}

TEST_F(MT940ReaderTest, ContinuationLinesKeepTheirOwnSpaces)
{
    // Only the line break goes: a continuation's leading and trailing
    // spaces stay, a text broken inside a word joins without one.
    const QStringList lines = {
        QStringLiteral(":25:1"),
        QStringLiteral(":61:240105C10,00NTRF"),
        QStringLiteral(":86:NL47INGB9999999999 hr gjlm paulissen"),
        QStringLiteral("   \r"),
        QStringLiteral("Betaling sieraden   \r\n"),
        QStringLiteral("Transfer S"),
        QStringLiteral("olutions BV"),
        QStringLiteral("  :62F:C240105EUR10,00  "),
    };
    ASSERT_EQ(TMT940Parser::ParseStrings(lines, list, {}, QString(), QString()), 1);
    EXPECT_EQ(list[0]->RawMemo(),
              QStringLiteral("NL47INGB9999999999 hr gjlm paulissen   Betaling sieraden   Transfer Solutions BV"));
    EXPECT_DOUBLE_EQ(list[0]->Account()->Balance(), 10.0);

    // A real file (postfinance.sta of the mt940 test data): the house
    // number starts the continuation line.
    list.Clear();
    QFile f(QStringLiteral(TALVO_TEST_DATA "/real/jejik_postfinance.sta"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_EQ(TMT940Parser::ParseStrings(QString::fromUtf8(f.readAll()).split(u'\n'), list, {}, {}, {}), 4);
    EXPECT_TRUE(list[0]->RawMemo().startsWith(QStringLiteral(
        "GIRO AUS ONLINE-SIC 80532 AUFTRAGGEBER: JANE DOE EXAMPLESTRASSE 10 1234 XXXX 131209CH98765432")))
        << list[0]->RawMemo().toStdString();
    EXPECT_TRUE(list[2]->RawMemo().contains(QStringLiteral("XXXXXXXXSTRASSE 111")))
        << list[2]->RawMemo().toStdString();
}

// A name taken from a continuation line loses the blanks around it; the
// memo keeps every continuation as it stands.
TEST_F(MT940ReaderTest, NamesFromContinuationLinesAreTrimmed)
{
    const struct {
        const char* what;
        QStringList information;  // the ":86:" line and its continuations
        QString name;
        QString memo;
    } cases[] = {
        {"a name before /REMI/",
         {":86:ORDER 12", "  ACME SHOP /REMI/INVOICE 42"},
         "ACME SHOP",
         "ORDER 12  ACME SHOP /REMI/INVOICE 42"},
        {"a name without /REMI/", {":86:ORDER 12", "  ACME SHOP  "}, "ACME SHOP", "ORDER 12  ACME SHOP  "},
        {"/NAME/ on the first line",
         {":86:/NAME/ ACME SHOP /REMI/INVOICE 42", "  PAID IN STORE"},
         "ACME SHOP",
         "/NAME/ ACME SHOP /REMI/INVOICE 42  PAID IN STORE"},
        {"a name before \"//\"", {":86:/ORDP/", "  ACME SHOP//"}, "ACME SHOP", "/ORDP/  ACME SHOP//"},
        // Blanks alone before "/REMI/" are no name: a later line gives it.
        {"only blanks before /REMI/",
         {":86:ORDER 12", "   /REMI/INVOICE 42", " ACME SHOP"},
         "ACME SHOP",
         "ORDER 12   /REMI/INVOICE 42 ACME SHOP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list.Clear();
        QStringList lines = {QStringLiteral(":25:1"), QStringLiteral(":61:240105C10,00NTRF")};
        lines += c.information;
        lines += QStringLiteral(":62F:C240105EUR10,00");
        ASSERT_EQ(TMT940Parser::ParseStrings(lines, list, {}, QString(), QString()), 1);
        EXPECT_EQ(list[0]->RawName(), c.name);
        EXPECT_EQ(list[0]->RawMemo(), c.memo);
    }
}

TEST_F(MT940ReaderTest, BalancesOfEveryAccount)
{
    const QStringList lines = {
        QStringLiteral(":25:A1"),           QStringLiteral(":61:240105C10,00NTRF"),
        QStringLiteral(":62F:C240105EUR110,00"),
        QStringLiteral(":25:B2"),           QStringLiteral(":61:240105D5,00NTRF"),
        QStringLiteral(":62F:D240105USD5,00"),
    };
    ASSERT_EQ(TMT940Parser::ParseStrings(lines, list, {}, QString(), QString()), 2);
    EXPECT_NE(list[0]->Account(), list[1]->Account());
    EXPECT_DOUBLE_EQ(list[0]->Balance(), 110.0);
    EXPECT_DOUBLE_EQ(list[1]->Balance(), -5.0);
    EXPECT_EQ(list[1]->Account()->Currency(), QStringLiteral("USD"));
}

TEST_F(MT940ReaderTest, ProgressEventsAndStop)
{
    const QStringList lines = {
        QStringLiteral(":25:A1"),
        QStringLiteral(":61:240105C1,00NTRF"),
        QStringLiteral(":61:240106C2,00NTRF"),
        QStringLiteral(":61:240107C3,00NTRF"),
    };
    QStringList events;
    auto record = [&](bool answer) {
        return [&events, answer](int mode, int progress, TParsedTransaction* T) {
            events << QStringLiteral("%1/%2/%3").arg(mode).arg(progress).arg(T ? T->Row() : 0);
            return answer;
        };
    };
    EXPECT_EQ(TMT940Parser::ParseStrings(lines, list, record(true), QString(), QString()), 3);
    EXPECT_EQ(events.join(u' '), QStringLiteral("0/0/0 1/1/1 1/2/2 1/3/3 2/3/0"));

    // A false answer stops before the next line; no empty transaction is
    // added and the reported one is not reported again.
    list.Clear();
    events.clear();
    EXPECT_EQ(TMT940Parser::ParseStrings(lines, list, record(false), QString(), QString()), 1);
    EXPECT_EQ(events.join(u' '), QStringLiteral("0/0/0 1/1/1 2/1/0"));
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 1.0);
}

TEST_F(MT940ReaderTest, AppendsToTheList)
{
    const QStringList lines = {QStringLiteral(":25:A1"), QStringLiteral(":61:240105C1,00NTRF")};
    TMT940Parser::ParseStrings(lines, list, {}, QString(), QString());
    EXPECT_EQ(TMT940Parser::ParseStrings(lines, list, {}, QString(), QString()), 2);
    EXPECT_EQ(list[1]->Row(), 2);
}

}  // namespace
