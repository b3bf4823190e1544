// The QIF writer: one record per transaction under "!Type:" headers (and
// "!ACCOUNT" blocks for the targets that want them), shaped for the
// chosen target program. The transactions handed in are not changed: the
// writer sorts a copy and keeps what it works out in local values.
#include "formats/QIFParser.h"

#include "formats/QIFParserInternal.h"
#include "model/AmountHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Gives the account's final QIF name, or an empty text when there is no account, so a transaction
// without an account still yields an "N" line and still compares by name in SaveQIF.
QString AccountNameQIF(const TParsedAccount* A)
{
    return A ? A->FinalAccountNameQIF() : QString();
}

// Gives the account's final raw QIF type, or an empty text when there is no account.
// QIFAccountType turns that raw type into the "T" and "!Type:" text.
QString AccountRawTypeQIF(const TParsedAccount* A)
{
    return A ? A->FinalAccountRawTypeQIF() : QString();
}

// The date pattern of a record: the target's own format or the chosen
// one, its separators written as they stand; a year before 2000 is
// written with "/" where the format has "'".
QString DatePattern(uint8_t QIFTarget, TDate date)
{
    // The target's own output format wins; the chosen date format is used only when the target has
    // none.
    QString fmt = TQIFParser::OutputDateFormatForTarget(QIFTarget);
    if (fmt.isEmpty()) fmt = TQIFParser::DateFormat();
    // Any quotes are removed first so that every separator is quoted exactly once by the loop
    // below.
    fmt.remove(u'"');
    // For example, "mm/dd'yy" for a 1998 date becomes "mm/dd/yy", so the loop gives mm"/"dd"/"yy.
    // For a 2005 date it keeps mm"/"dd"'"yy.
    if (fmt.contains(u'\'') && rtl::YearOf(date) <= 1999) fmt.replace(u'\'', u'/');
    QString r;
    r.reserve(fmt.size() * 2);
    for (QChar c : fmt) {
        if (c == u'-' || c == u'.' || c == u'/' || c == u'\'') {
            r += u'"';
            r += c;
            r += u'"';
        } else {
            r += c;
        }
    }
    return r;
}

// The text after the first "TRANSFER FROM " (else "TRANSFER TO ") of the
// payee, as the payee writes it; empty when it names neither.
QString TransferAccount(const QString& payee)
{
    // "FROM" is tried before "TO", so a payee holding both gives the text after "TRANSFER FROM ".
    // For example, "Transfer to Savings" gives "Savings".
    const QString up = rtl::UpperCase(payee);  // same positions as payee
    for (QLatin1String phrase : {QLatin1String("TRANSFER FROM "), QLatin1String("TRANSFER TO ")}) {
        const qsizetype p = up.indexOf(phrase);
        if (p >= 0) return payee.mid(p + phrase.size());
    }
    return QString();
}

bool IsBracketed(const QString& s)
{
    return s.startsWith(u'[') && s.endsWith(u']');
}

// Clamps a decimal count to 0..13 before it reaches PrepareAmountFormat, so -1 becomes 0 and 20
// becomes 13.
uint8_t Decimals(int n)
{
    return static_cast<uint8_t>(std::clamp(n, 0, 13));
}

}  // namespace

void TQIFParser::TransactionItemToQIF(QStringList& QIFLines, const QString& QIFType,
                                      const QString& QIFValue)
{
    // An empty value writes no line at all. Control characters become spaces so that no value can
    // split into a second line of the file.
    if (!QIFValue.isEmpty()) QIFLines.append(QIFType + ControlCharsToSpaces(QIFValue));
}

// Builds one record in QIFLines, clearing it first, and ends it with "^". It returns the same list
// so that SaveQIF can append it straight to the body. The account type is 0 when the transaction
// has no account.
QStringList& TQIFParser::TransactionToQIF(const TParsedTransaction& T, QStringList& QIFLines,
                                          const QString& QIFDecimalSeparator, int AmountDecimals,
                                          int SharesDecimals, bool AlwaysMarkCleared,
                                          uint8_t QIFTarget, bool ChecksToPrint)
{
    QIFLines.clear();
    const TParsedAccount* A = T.Account();
    const uint8_t accountType = A ? TParsedAccount::GetAccountType(A->FinalAccountRawTypeQIF()) : 0;
    // Numbers with the chosen decimal separator, whatever the system's.
    rtl::FormatSettings fs = rtl::Settings();
    // Only the first character of the chosen separator is used, and an empty one gives "."; with
    // "," an amount prints as 12,50.
    fs.DecimalSeparator = QIFDecimalSeparator.isEmpty() ? QChar(u'.') : QIFDecimalSeparator.at(0);
    const QString amountFormat = TAmountHelper::PrepareAmountFormat(Decimals(AmountDecimals), false);
    const QString sharesFormat = TAmountHelper::PrepareAmountFormat(Decimals(SharesDecimals), false);
    auto amountText = [&](double v) { return rtl::FormatFloat(amountFormat, v, fs); };
    auto sharesText = [&](double v) { return rtl::FormatFloat(sharesFormat, v, fs); };
    auto add = [&](const char* code, const QString& value) {
        TransactionItemToQIF(QIFLines, QLatin1String(code), value);
    };

    // Date (a transaction without date gets no date line).
    if (T.Date() != 0) {
        const QString date = rtl::FormatDateTime(DatePattern(QIFTarget, T.Date()), T.Date(), fs);
        add("D", date);
        // Crescendo gets the same date line twice.
        if (QIFTarget == qtCrescendo) add("D", date);
    }

    // Amount.
    const QString security = T.MappedSecurityName();
    // A security record with a quantity writes its amount unsigned, so -250 becomes 250; every
    // other record keeps the sign.
    const double amount = !security.isEmpty() && T.Quantity() != 0 ? std::fabs(T.Amount()) : T.Amount();
    // Quicken targets get a "U" line with the same amount ahead of the "T" line.
    if (TargetIsQuicken(QIFTarget)) add("U", amountText(amount));
    add("T", amountText(amount));

    // Check number.
    QString check = T.CheckNum();
    QString action = rtl::UpperCase(GetInvestmentAction(T.MappedInvestmentAction()));
    const QString reference = QString(T.Reference()).remove(u'+');
    // The reference, with its "+" signs removed, stands in for a missing check number only when
    // FPassTransactionID is set.
    if (check.isEmpty() && FPassTransactionID && !reference.isEmpty()) check = reference;
    // For Quicken 4, a check number of five or more characters keeps its last four, so "123456"
    // becomes "3456".
    if (QIFTarget == qtQuicken4 && check.size() >= 5) check = check.right(4);
    // Investment records use "N" for their action further down, so they get no check-number line
    // here. The choices run in order: Crescendo always gets a single space, then the check number,
    // then "Print", then "." for Quicken 2005. Otherwise the number stays empty and no line is
    // written.
    if (security.isEmpty() && T.InvestmentAction().isEmpty()) {
        QString number;
        if (QIFTarget == qtCrescendo) number = QStringLiteral(" ");
        else if (!check.isEmpty()) number = check;
        else if (ChecksToPrint) number = QStringLiteral("Print");
        else if (QIFTarget == qtQuicken2005) number = QStringLiteral(".");
        add("N", number);
    }

    add("A", T.Address());

    // Payee and memo are cleaned and then cut to their limits; the category is only cut.
    const QString payee = LeftPart(Cleanup(T.MappedPayee()), FNameLimit);
    const QString memo = LeftPart(Cleanup(T.Memo()), FMemoLimit);
    const QString category = LeftPart(T.MappedCategory(), FCategoryLimit);

    if (QIFTargetWritesCleared(QIFTarget))
        add(QIFTarget == qtCrescendo ? "c" : "C", AlwaysMarkCleared ? QStringLiteral("*") : T.Cleared());
    add("F", T.Reimbursed());

    // A record counts as an investment when its security name is not blank after trimming, or when
    // it has a mapped action.
    if (!rtl::Trim(security).isEmpty() || !action.isEmpty()) {
        if (action == u"BUY" && rtl::UpperCase(T.Memo()) == u"CHANGE IN MARKET VALUE")
            action = QStringLiteral("ReinvDiv");
        else if (action == u"INTEREST INCOME")
            action = QStringLiteral("INTINC");
        add("Y", rtl::Trim(security));
        add("N", action);
        if (T.Price() != 0) add("I", sharesText(T.Price()));
        if (T.Quantity() != 0) add("Q", sharesText(T.Quantity()));
        if (T.Commission() != 0) add("O", sharesText(T.Commission()));
        // The payee line is left out when it would repeat the memo.
        if (payee != memo) add("P", payee);
        add("M", memo);
    } else if (QIFTarget == qtMYOB) {
        // MYOB gets the payee before the memo; the other non-investment targets get the memo
        // first.
        add("P", payee);
        add("M", memo);
    } else {
        add("M", memo);
        add("P", payee);
    }

    // Splits, when at least two of them carry an amount; else one category.
    const TParsedTransactionList& splits = T.Splits();
    // The number of non-null splits with a non-zero amount decides whether splits, a transfer
    // account or a single category is written.
    const auto withAmount = std::count_if(splits.begin(), splits.end(),
                                          [](const TParsedTransaction* S) { return S && S->Amount() != 0; });
    if (withAmount >= 2) {
        // Once splits are written, every non-null split is included, even one with a zero amount.
        for (const TParsedTransaction* S : splits) {
            if (!S) continue;
            // "S" opens each split, even without category, so that a
            // reader can tell where one split ends and the next begins.
            QIFLines.append(QStringLiteral("S") +
                            ControlCharsToSpaces(PrepareCategory(S->MappedCategory(), S->RawTag(), FCategoryLimit)));
            add("E", LeftPart(Cleanup(S->Memo()), FMemoLimit));
            add("$", amountText(S->Amount()));
        }
    } else if (rtl::UpperCase(category) == u"TRANSFER") {
        // The "L" line names the account taken from the payee. A payee without either phrase gives
        // an empty text, so no "L" line is written. Because the payee was already cut to
        // FNameLimit, the name can come out cut as well.
        add("L", TransferAccount(payee));
    } else {
        QString cat = category;
        QString tag = T.RawTag();
        // A single split with an amount stands for the whole record: its
        // category is the record's when the record has none of its own.
        if (cat.isEmpty() && withAmount == 1) {
            const auto it = std::find_if(splits.begin(), splits.end(),
                                         [](const TParsedTransaction* S) { return S && S->Amount() != 0; });
            // The iterator is always valid here, because withAmount is 1.
            cat = LeftPart((*it)->MappedCategory(), FCategoryLimit);
            if (tag.isEmpty()) tag = (*it)->RawTag();
        }
        // In an account of type 4, an investment category is written in brackets, so "Cash"
        // becomes "[Cash]".
        if (!cat.isEmpty() && !IsBracketed(cat) && !action.isEmpty() && accountType == 4)
            cat = u'[' + cat + u']';
        // MYOB always gets an "L" line, with "NoCategory" when no category was found.
        if (cat.isEmpty() && QIFTarget == qtMYOB) cat = QStringLiteral("NoCategory");
        add("L", PrepareCategory(cat, tag, FCategoryLimit));
        // An investment with a category also gets a "$" line holding the unsigned amount.
        if (!cat.isEmpty() && !action.isEmpty()) add("$", amountText(std::fabs(T.Amount())));
    }

    // Accounts of type 9 get "XI" 3 for a negative amount and 1 otherwise.
    if (accountType == 9) add("XI", T.Amount() < 0 ? QStringLiteral("3") : QStringLiteral("1"));
    QIFLines.append(QStringLiteral("^"));
    return QIFLines;
}

// Clears QIFLines and always ends it with a "!Type:" line. When the target wants an account
// header, the "!Account" block goes into QIFLines and is also added to AccountLines, which SaveQIF
// gathers into the AutoSwitch list at the top of the file.
QStringList& TQIFParser::QIFAccountInfo(const TParsedAccount* A, QStringList& QIFLines,
                                        QStringList& AccountLines, uint8_t QIFTarget, int AccountCount)
{
    QIFLines.clear();
    const QString type = QIFAccountType(AccountRawTypeQIF(A));
    if (QIFTargetWritesAccountHeader(QIFTarget, AccountCount)) {
        // Spelt as Quicken writes it; readers that match headers exactly
        // know only this form.
        const QStringList header = {QStringLiteral("!Account"), u'N' + ControlCharsToSpaces(AccountNameQIF(A)),
                                    u'T' + type, QStringLiteral("^")};
        QIFLines += header;
        AccountLines += header;
    }
    QIFLines.append(QStringLiteral("!Type:") + type);
    return QIFLines;
}

QStringList& TQIFParser::QIFAccountListInfo(const std::vector<const TParsedAccount*>& AccList,
                                            QStringList& QIFLines)
{
    // Puts every listed account, wrapped in AutoSwitch options, in front of the lines already in
    // QIFLines. A null account gives empty "N" text.
    QStringList top = {QStringLiteral("!OPTION:AUTOSWITCH")};
    for (const TParsedAccount* A : AccList) {
        top.append(u'N' + ControlCharsToSpaces(AccountNameQIF(A)));
        top.append(u'T' + QIFAccountType(AccountRawTypeQIF(A)));
        top.append(QStringLiteral("^"));
    }
    top.append(QStringLiteral("!CLEAR:AUTOSWITCH"));
    top.append(QStringLiteral("!OPTION:AUTOSWITCH"));
    QIFLines = top + QIFLines;
    return QIFLines;
}

bool TQIFParser::SaveQIF(QStringList& lines, const TTransactionRefs& list, const QString& QIFDateFormat,
                         const QString& QIFDecimalSeparator, int AmountDecimals, int SharesDecimals,
                         bool AlwaysMarkCleared, uint8_t QIFTarget, bool ChecksToPrint,
                         bool AddSecuritiesSection, int NameLimit, int MemoLimit, int CategoryLimit,
                         QString& ErrorMessage)
{
    // The lines list stays empty on each early error return; it is filled only after every record
    // has been built.
    lines.clear();
    TTransactionRefs sorted;
    sorted.reserve(list.size());
    // Null entries are skipped. The first transaction without a date stops the whole save, and its
    // row is named in the message.
    for (TParsedTransaction* T : list) {
        if (!T) continue;
        // Nothing is written with a made-up date.
        if (T->Date() == 0) {
            ErrorMessage = QStringLiteral("Row %1: the transaction has no date. Nothing was written.").arg(T->Row());
            return false;
        }
        sorted.push_back(T);
    }
    // A list holding only null entries ends up here too.
    if (sorted.empty()) {
        ErrorMessage = QStringLiteral("There are no transactions to write.");
        return false;
    }
    try {
        // The date format and limits are stored on the parser and read by TransactionToQIF, so
        // they must be set before any record is built.
        if (!QIFTargetKeepsDateFormat(QIFTarget)) SetDateFormat(QIFDateFormat);
        SetNameLimit(NameLimit);
        SetMemoLimit(MemoLimit);
        SetCategoryLimit(CategoryLimit);
        // Only the copy is sorted. Sorting by account name keeps each account's transactions
        // together, so one header per run is enough.
        SortTransactions(sorted, ParsedTransactionByFinalAccountNameQIF());

        // Where a new account starts: another account with another name.
        std::vector<bool> starts(sorted.size(), false);
        int accountCount = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const TParsedAccount* A = sorted[i]->Account();
            const TParsedAccount* P = i > 0 ? sorted[i - 1]->Account() : nullptr;
            // A new block starts only when both the account object and its name (letter case
            // aside) differ. Two objects both named "Cash" and "CASH" therefore share one block.
            // accountCount counts these blocks for QIFTargetWritesAccountHeader.
            starts[i] = i == 0 || (A != P && rtl::UpperCase(AccountNameQIF(A)) != rtl::UpperCase(AccountNameQIF(P)));
            if (starts[i]) ++accountCount;
        }

        // The record list is scratch space; each call that fills it clears it first.
        QStringList body, accountLines, securityLines, record;
        QSet<QString> securities;
        body.reserve(qsizetype(sorted.size()) * 8);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const TParsedTransaction& T = *sorted[i];
            // NetSuite gets the account information again before every transaction.
            if (QIFTarget == qtNetSuite || starts[i])
                body += QIFAccountInfo(T.Account(), record, accountLines, QIFTarget, accountCount);
            body += TransactionToQIF(T, record, QIFDecimalSeparator, AmountDecimals, SharesDecimals,
                                     AlwaysMarkCleared, QIFTarget, ChecksToPrint);
            const QString& name = T.MappedSecurityName();
            // Each security is listed once, keyed by its upper-cased name, and only when it has a
            // ticker. The first transaction's ticker is the one kept.
            if (!name.isEmpty() && !T.Ticker().isEmpty()) {
                const QString key = rtl::AnsiUpperCase(name);
                if (!securities.contains(key)) {
                    securities.insert(key);
                    securityLines << QStringLiteral("!Type:Security") << u'N' + ControlCharsToSpaces(name)
                                  << u'S' + ControlCharsToSpaces(T.Ticker()) << QStringLiteral("^");
                }
            }
        }
        // The file's order is the AutoSwitch account list (only when headers were written), then
        // the securities if asked for, then the records.
        if (!accountLines.isEmpty()) {
            lines.append(QStringLiteral("!Option:AutoSwitch"));
            lines += accountLines;
            lines.append(QStringLiteral("!Clear:AutoSwitch"));
        }
        if (AddSecuritiesSection) lines += securityLines;
        lines += body;
    } catch (const std::exception& e) {
        ErrorMessage = QStringLiteral("The QIF file could not be made: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

bool TQIFParser::SaveQIFFile(const QString& filename, uint8_t encoding, const TTransactionRefs& list,
                             const QString& QIFDateFormat, const QString& QIFDecimalSeparator,
                             int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                             uint8_t QIFTarget, bool ChecksToPrint, bool AddSecuritiesSection,
                             int NameLimit, int MemoLimit, int CategoryLimit, QString& ErrorMessage)
{
    QStringList lines;
    if (!SaveQIF(lines, list, QIFDateFormat, QIFDecimalSeparator, AmountDecimals, SharesDecimals,
                 AlwaysMarkCleared, QIFTarget, ChecksToPrint, AddSecuritiesSection, NameLimit, MemoLimit,
                 CategoryLimit, ErrorMessage))
        return false;
    // Nothing reaches the file when SaveQIF fails; its message is passed on unchanged.
    return TFileHelper::WriteToFile(filename, lines, encoding, ErrorMessage);
}
