// Small journals for the tests of journal order, validation and the IIF
// and QBJ writers: lines with their accounts, built through the model's
// setters, freed with the fixture.
#pragma once

#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"
#include "model/utils_file.h"
#include "formats/QBJMask.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// One journal line's fields for Add. Zero debit or credit means unset, and a zero row lets Add
// number the line.
struct TLineSpec {
    TLineSpec(QString entry, TDate date, double debit, double credit, QString accountName = {},
              QString accountID = {}, QString accountType = {}, QString name = {},
              QString nameType = {}, QString cls = {}, QString memo = {}, int row = 0, int file = 0)
        : Entry(entry), Date(date), Debit(debit), Credit(credit), AccountName(accountName),
          AccountID(accountID), AccountType(accountType), Name(name), NameType(nameType),
          Class(cls), Memo(memo), Row(row), File(file)
    {
    }
    QString Entry;
    TDate Date = 0;
    double Debit = 0;
    double Credit = 0;
    QString AccountName;
    QString AccountID;
    QString AccountType;
    QString Name;
    QString NameType;
    QString Class;
    QString Memo;
    int Row = 0;
    int File = 0;
};

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global settings, clock, date and match helpers and the shared accounts are reset so no
        // test sees another's state.
        rtl::ResetSettingsForTests();
        // A fixed clock at midday keeps date-dependent output the same on every run.
        rtl::SetClockForTests(rtl::EncodeDate(2026, 3, 1) + 0.5);
        TDateHelper::ResetForTests();
        TMatchHelper::ResetForTests();
        TParsedAccount::FreeAllAccounts();
        QStringList encodings;
        TFileHelper::FillEncodings(encodings);
    }
    void TearDown() override
    {
        // Lines are released before the accounts they point to are freed.
        Lines.Clear();
        TParsedAccount::FreeAllAccounts();
        rtl::ResetSettingsForTests();
        // Returns the clock to the real time.
        rtl::SetClockForTests(std::nullopt);
    }

    // Adds 13 hours to the day, so every date carries a time of day (0.5417 of a day) that writers
    // and the order must handle.
    static TDate Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d) + 13.0 / 24.0; }

    // The account of that name and number (made on first use).
    TParsedAccount* Account(const QString& name, const QString& id, const QString& type)
    {
        // Lines with the same name, number and type share one account because it is found by its
        // label.
        const QString label = TParsedAccount::GetAccountLabel(name, id, type);
        for (TParsedAccount* a : ParsedAccounts())
            if (a->AccountLabel() == label) return a;
        auto* a = new TParsedAccount();
        a->SetAccountName(name);
        a->SetAccountID(id);
        a->SetAccountRawType(type);
        return a;
    }

    TParsedTransaction* Add(const TLineSpec& s)
    {
        auto* T = new TParsedTransaction();
        Lines.Add(T);
        T->SetEntry(s.Entry);
        T->SetDate(s.Date);
        // Only a nonzero debit or credit reaches its setter, so a credit-only line never calls
        // SetAmountOut.
        if (s.Debit != 0) T->SetAmountOut(s.Debit);
        if (s.Credit != 0) T->SetAmountIn(s.Credit);
        if (!s.AccountName.isEmpty() || !s.AccountID.isEmpty())
            T->SwitchAccount(Account(s.AccountName, s.AccountID, s.AccountType));
        if (!s.Name.isEmpty()) T->SetPayee(s.Name);
        if (!s.NameType.isEmpty()) T->SetNameType(s.NameType);
        if (!s.Class.isEmpty()) T->SetRawClass(s.Class);
        if (!s.Memo.isEmpty()) T->SetMemo(s.Memo);
        // Without a row, the line gets its 1-based position plus one, counted after the add: the
        // first line is row 2, the third row 4.
        T->SetRow(s.Row ? s.Row : Lines.Count() + 1);
        T->SetParsedFileIndex(s.File);
        return T;
    }

    TTransactionRefs Refs() const { return Lines.Refs(); }

    // The small journal of the golden files: three entries, every kind of
    // list request, a sub-account, a sub-customer, a class, a zero line.
    void AddSmallJournal()
    {
        // Entry 5 balances 100 against 100, and entry 6 balances 25.5 against 20.25 plus 5.25; the
        // last line is zero.
        Add({"5", Day(2024, 1, 31), 100, 0, "Bank", "1000", "Bank", "Acme Supplies", "Vendor", "East", "Jan sale"});
        Add({"5", Day(2024, 1, 31), 0, 100, "Sales", "4000", "Income", "", "", "East", ""});
        Add({"6", Day(2024, 2, 1), 25.5, 0, "Expenses:Travel", "6000:6100", "Expense", "Smith:Job 1", "Customer", "", "R&D trip"});
        Add({"6", Day(2024, 2, 1), 0, 20.25, "Bank", "1000", "Bank", "Jane Doe", "Employee", "", ""});
        Add({"6", Day(2024, 2, 1), 0, 5.25, "Bank", "1000", "Bank", "Tax Office", "Other", "", ""});
        Add({"6", Day(2024, 2, 1), 0, 0, "Bank", "1000", "Bank", "", "", "", "zero line"});
    }

    TParsedTransactionList Lines;
};

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing golden file fails the comparison
    // instead of throwing.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QString DataPath(const QString& name)
{
    // The data root comes from the build's TALVO_TEST_DATA definition.
    return QStringLiteral(TALVO_TEST_DATA) + QStringLiteral("/writers/") + name;
}

// The lines joined as the file holds them (CR LF after every line).
inline QString JoinCrLf(const QStringList& lines)
{
    QString s;
    // The last line gets its CR LF too, as in the written file.
    for (const QString& l : lines) s += l + QStringLiteral("\r\n");
    return s;
}

