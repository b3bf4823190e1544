// The IIF bank-statement writer and the IIF account types: see IIFParser.h.
#include "formats/IIFParser.h"

#include "model/DateHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <array>
#include <cmath>

namespace {

// The IIF account types and the account type codes they stand for; the
// first is the type of every other code.
struct TIIFAccountTypeItem {
    const char* text;
    uint8_t code;
};
// IIFAccountType scans these rows in order and returns the first whose code matches, and
// FillAccountTypes lists their texts in this same order.
constexpr std::array<TIIFAccountTypeItem, 3> kIIFAccountTypes = {{
    {"General", 0},
    {"BANK", 1},   // bank or checking
    {"CCARD", 2},  // credit card
}};

// What the lines of the last CreateIIF were written with.
struct TIIFStatementSettings {
    // These defaults hold until the first CreateIIF, so IIFAddTransaction called before it writes
    // with them.
    QString DefaultCategoryDebits = QStringLiteral("Expenses");
    QString DefaultCategoryCredits = QStringLiteral("Income");
    QString DefaultTransactionType = QStringLiteral("GENERAL JOURNAL");
    bool ChecksToPrint = false;
    // Kept already normalized, as CreateIIF also stores it, so IIFAddTransaction hands it straight
    // to FormatDateTime.
    QString DateFormat = TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD/YYYY"));
    bool DuplicateSplitName = false;
    // CreateIIF never sets this; it is the account of a TRNS line whose transaction has no account
    // or an empty account name.
    QString DefaultAccountName = QStringLiteral("Bank");
    QString TaxAccountName = QStringLiteral("TAX");  // kept; no line uses it
};

// One shared instance, made on first use; each CreateIIF overwrites it, so lines appended later
// follow the latest call.
TIIFStatementSettings& Settings()
{
    static TIIFStatementSettings settings;
    return settings;
}

// Splits more than this apart from their transaction's amount get a line
// for the difference.
constexpr double kSplitTolerance = 0.01;

// A field of a statement line: one line of text, no control characters.
QString Field(const QString& s) { return ControlCharsToSpaces(s); }

// For example, -12.5 gives "-12.50" and 3 gives "3.00".
QString AmountText(double v) { return rtl::FormatFloat(QStringLiteral("0.00;-0.00"), v); }

// The category of an SPL line: its own, else the default for its side.
QString CategoryText(const QString& category, double amount)
{
    // Trimmed first, so a category of only spaces takes the default; each level of a real category
    // is cut to 31 characters.
    const QString c = rtl::Trim(category);
    if (!c.isEmpty())
        return CleanIIFText(c, 31);
    // Only a positive amount counts as a credit: 0 and negative amounts take the debit default.
    return amount > 0 ? Settings().DefaultCategoryCredits : Settings().DefaultCategoryDebits;
}

}  // namespace

QString TIIFParser::IIFAccountType(uint8_t AccountType)
{
    for (const TIIFAccountTypeItem& item : kIIFAccountTypes)
        if (item.code == AccountType)
            return QString::fromLatin1(item.text);
    // Any code other than 1 or 2 reads as "General".
    return QString::fromLatin1(kIIFAccountTypes[0].text);
}

QString TIIFParser::IIFRawAccountType(const QString& RawAccountType)
{
    return IIFAccountType(TParsedAccount::GetAccountType(RawAccountType));
}

void TIIFParser::FillAccountTypes(QStringList& items)
{
    items.clear();
    for (const TIIFAccountTypeItem& item : kIIFAccountTypes)
        items << QString::fromLatin1(item.text);
}

void IIFAddTransaction(QStringList& lines, const TParsedTransaction& T)
{
    // A split part is written by its parent, through the parent's Splits().
    if (T.SplitPart())
        return;
    const TIIFStatementSettings& settings = Settings();
    const TParsedAccount* A = T.Account();
    const QString accountType = TIIFParser::IIFRawAccountType(A ? A->FinalAccountRawTypeIIF() : QString());
    QString type = T.IIFType();
    // Bank and card accounts choose the type by the amount's sign; an amount of exactly 0 keeps
    // T.IIFType(), and an empty type then takes the default.
    if (accountType == QLatin1String("BANK")) {
        if (T.Amount() > 0)
            type = QStringLiteral("DEPOSIT");
        else if (T.Amount() < 0)
            type = QStringLiteral("CHECK");
    } else if (accountType == QLatin1String("CCARD")) {
        if (T.Amount() > 0)
            type = QStringLiteral("CCARD REFUND");
        else if (T.Amount() < 0)
            type = QStringLiteral("CREDIT CARD");
    }
    if (type.isEmpty())
        type = settings.DefaultTransactionType;
    type = Field(type);

    QString account = A ? A->FinalAccountNameIIF() : QString();
    if (account.isEmpty())
        account = settings.DefaultAccountName;
    const QString date = rtl::FormatDateTime(settings.DateFormat, T.Date());
    // Cut to 11 characters before control characters become spaces.
    const QString docnum = Field(T.CheckNum().left(11));
    const QString name = Field(CleanIIFText(T.MappedPayee(), 41));
    const QString classTag = Field(CleanIIFText(T.ClassTag(), 0));
    // Only the TRNS line has the TOPRINT field (between AMOUNT and MEMO), matching the "!TRNS"
    // header, which has one more column than "!SPL".
    AddIIFLine({QStringLiteral("TRNS"), date, type, Field(CleanIIFText(account, 41)), docnum, name, classTag,
                AmountText(T.Amount()), settings.ChecksToPrint ? QStringLiteral("Y") : QString(),
                Field(CleanIIFText(T.Memo(), 0))},
               lines);

    QString splitName = Field(CleanIIFText(T.MappedSplitPayee(), 41));
    // With DuplicateSplitName set, SPL lines without a split payee repeat the TRNS name.
    if (splitName.isEmpty() && settings.DuplicateSplitName)
        splitName = name;
    // Each SPL amount is the negated split amount, so it offsets the TRNS line: TRNS 100.00, SPL
    // -100.00.
    auto addSplit = [&](const QString& category, double amount, const QString& memo) {
        AddIIFLine({QStringLiteral("SPL"), date, type, Field(category), docnum, splitName, classTag,
                    AmountText(-amount), Field(CleanIIFText(memo, 0))},
                   lines);
    };
    const TParsedTransactionList& splits = T.Splits();
    if (splits.IsEmpty()) {
        // Also a split parent whose splits are gone: a plain transaction.
        addSplit(CategoryText(T.MappedCategory(), T.Amount()), T.Amount(), T.Memo());
    } else {
        double total = 0;
        for (const TParsedTransaction* S : splits) {
            addSplit(CategoryText(S->MappedCategory(), S->Amount()), S->Amount(), S->Memo());
            total += S->Amount();
        }
        // The lines of one transaction must add up to zero: what the
        // splits leave over goes to the default category.
        const double rest = T.Amount() - total;
        if (std::fabs(rest) > kSplitTolerance)
            addSplit(CategoryText(QString(), rest), rest, T.Memo());
    }
    // Every written transaction is closed by its own ENDTRNS line.
    lines << QStringLiteral("ENDTRNS");
}

bool TIIFParser::CreateIIF(QStringList& lines, const TTransactionRefs& transactions,
                           const QString& IIFDefaultCategoryDebits, const QString& IIFDefaultCategoryCredits,
                           const QString& IIFDefaultTransactionType, bool IIFChecksToPrint,
                           const QString& IIFDateFormat, bool IIFDuplicateSplitName, QString& ErrorMessage)
{
    // The settings change before any check, so even a call that returns false replaces them.
    TIIFStatementSettings& settings = Settings();
    settings.DefaultCategoryDebits = IIFDefaultCategoryDebits;
    settings.DefaultCategoryCredits = IIFDefaultCategoryCredits;
    settings.DefaultTransactionType = IIFDefaultTransactionType;
    settings.ChecksToPrint = IIFChecksToPrint;
    settings.DateFormat = TDateHelper::NormalizeDateFormat(IIFDateFormat);
    settings.DuplicateSplitName = IIFDuplicateSplitName;

    bool any = false;
    // A first pass checks everything before any line is appended, so on failure `lines` stays as
    // it was. Only top-level transactions count toward `any`; a date of 0 means no date.
    for (const TParsedTransaction* T : transactions) {
        if (!T || T->SplitPart())
            continue;
        if (T->Date() == 0) {
            ErrorMessage = QStringLiteral("Row %1 has no date. Nothing was written.").arg(T->Row());
            return false;
        }
        any = true;
    }
    if (!any) {
        ErrorMessage = QStringLiteral("There are no transactions to write.");
        return false;
    }

    // The header lines come only after the checks pass.
    AddIIFLine({QStringLiteral("!TRNS"), QStringLiteral("DATE"), QStringLiteral("TRNSTYPE"),
                QStringLiteral("ACCNT"), QStringLiteral("DOCNUM"), QStringLiteral("NAME"), QStringLiteral("CLASS"),
                QStringLiteral("AMOUNT"), QStringLiteral("TOPRINT"), QStringLiteral("MEMO")},
               lines);
    AddIIFLine({QStringLiteral("!SPL"), QStringLiteral("DATE"), QStringLiteral("TRNSTYPE"), QStringLiteral("ACCNT"),
                QStringLiteral("DOCNUM"), QStringLiteral("NAME"), QStringLiteral("CLASS"), QStringLiteral("AMOUNT"),
                QStringLiteral("MEMO")},
               lines);
    lines << QStringLiteral("!ENDTRNS");
    // Split parts in the list are passed on too; IIFAddTransaction returns without writing for
    // them.
    for (const TParsedTransaction* T : transactions)
        if (T)
            IIFAddTransaction(lines, *T);
    return true;
}

bool TIIFParser::CreateIIFFile(const QString& filename, uint8_t encoding, const TTransactionRefs& transactions,
                               const QString& IIFDefaultCategoryDebits, const QString& IIFDefaultCategoryCredits,
                               const QString& IIFDefaultTransactionType, const QString& IIFInvTaxAccountName,
                               bool IIFChecksToPrint, const QString& IIFDateFormat, bool IIFDuplicateSplitName,
                               bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                               QString& ErrorMessage)
{
    // The whole file is built in memory as lines before anything is written.
    QStringList lines;
    if (!CreateIIF(lines, transactions, IIFDefaultCategoryDebits, IIFDefaultCategoryCredits,
                   IIFDefaultTransactionType, IIFChecksToPrint, IIFDateFormat, IIFDuplicateSplitName,
                   ErrorMessage))
        return false;
    // Reached only when CreateIIF succeeded; a write failure fills ErrorMessage through
    // WriteToFile.
    return TFileHelper::WriteToFile(filename, lines, encoding, ErrorMessage);
}
