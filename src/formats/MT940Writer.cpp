// The MT940 writer: see MT940Parser.h.
#include "formats/MT940Parser.h"

#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QHash>

#include <cmath>
#include <vector>

namespace {

// Characters of one information line, the tag included, and the number of
// lines a statement line's information may take.
constexpr qsizetype kInformationLineLength = 65;
constexpr int kInformationLines = 6;
// Longest account identification of ":25:".
constexpr qsizetype kAccountIdLength = 35;

bool AllowedInMT940(char16_t u)
{
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    switch (u) {
    case u' ':
    case u'\'':
    case u'(':
    case u')':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':': return true;
    default: return false;
    }
}

// A line that follows another inside a field must not look like the start
// of a field (":") or the end of a statement ("-"), also once a reader
// has trimmed it; it does not start with a space either.
bool BadLineStart(QChar c) { return c == u':' || c == u'-' || c == u' '; }

// The account identification of a statement: the MT940 override, else
// the account's own number, else its name.
QString AccountIdText(const TParsedAccount* A)
{
    if (!A)
        return QString();
    QString id = CleanMT940Text(A->TargetAccountIDMT940());
    if (id.isEmpty())
        id = CleanMT940Text(A->GetAccountID());
    if (id.isEmpty())
        id = CleanMT940Text(A->AccountName());
    return id.left(kAccountIdLength);
}

// The currency of a statement: the MT940 override, else the account's own,
// else "EUR".
QString CurrencyText(const TParsedAccount* A)
{
    QString c;
    if (A) {
        c = CleanMT940Text(A->TargetCurrencyMT940()).remove(u' ').left(3);
        if (c.isEmpty())
            c = CleanMT940Text(A->Currency()).remove(u' ').left(3);
    }
    return c.isEmpty() ? QStringLiteral("EUR") : c;
}

}  // namespace

QString CleanMT940Text(const QString& s)
{
    const QString t = ControlCharsToSpaces(MintCleanup(s));
    QString r;
    r.reserve(t.size());
    for (QChar c : t)
        if (AllowedInMT940(c.unicode()))
            r += c;
    return r;
}

TMT940Writer::TMT940Writer() : FS(rtl::Settings()), FEncoding(TFileHelper::ASCIIIndex)
{
    FS.ThousandSeparator = u' ';
    FS.DecimalSeparator = u',';
}

QString TMT940Writer::AmountText(double v) const
{
    // Rounded first, so that the balances, worked out from rounded
    // amounts, agree with the lines.
    return rtl::FormatFloat(QStringLiteral("0.00"), std::fabs(rtl::RoundTo(v, 2)), FS);
}

void TMT940Writer::AddInformation(const TParsedTransaction& T)
{
    const QString memo = CleanMT940Text(T.Memo());
    const QString payee = CleanMT940Text(T.MappedPayee());
    const QString check = CleanMT940Text(T.CheckNum());
    QString ref = memo;
    if (ref.isEmpty() && !check.isEmpty())
        ref = QStringLiteral("CH ") + check;
    if (ref.isEmpty())
        ref = payee;
    if (ref.isEmpty())
        ref = QStringLiteral("NOREF");
    const bool debit = T.Amount() < 0;
    QString text = QStringLiteral(":86:") + (debit ? QStringLiteral("004") : QStringLiteral("051")) +
                   QStringLiteral("?00") + (debit ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT")) +
                   QStringLiteral("?10") +
                   rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), T.Date(), FS) +
                   QString::number(T.Row()) + QStringLiteral("?20") + ref;
    if (!check.isEmpty())
        text += QStringLiteral("?21CH ") + check;
    if (!payee.isEmpty())
        text += (debit ? QStringLiteral("?33") : QStringLiteral("?32")) + payee;

    // Lines of 65 characters; where the next line would start with ":",
    // "-" or a space the break moves back, so that no reader takes it for
    // a field.
    qsizetype pos = 0;
    for (int count = 0; count < kInformationLines && pos < text.size(); ++count) {
        qsizetype take = std::min(kInformationLineLength, text.size() - pos);
        if (pos + take < text.size() && BadLineStart(text[pos + take])) {
            qsizetype t = take;
            while (t > 1 && BadLineStart(text[pos + t]))
                --t;
            if (BadLineStart(text[pos + t]))
                text[pos + take] = u'.';  // a run of ":" and "-" a whole line long
            else
                take = t;
        }
        FLines << text.mid(pos, take);
        pos += take;
    }
}

void TMT940Writer::AddStatement(const TTransactionRefs& block, const QString& reference)
{
    const TParsedTransaction& first = *block.front();
    const TParsedTransaction& last = *block.back();
    const TParsedAccount* A = first.Account();
    const QString currency = CurrencyText(A);
    auto balanceLine = [&](const QString& tag, const TParsedTransaction& T, double value) {
        const bool debit = rtl::RoundTo(value, 2) < 0;
        FLines << tag + (debit ? u'D' : u'C') + rtl::FormatDateTime(QStringLiteral("yymmdd"), T.Date(), FS) +
                      currency + AmountText(value);
    };
    auto statementNumber = [&](const TParsedTransaction& T) {
        int year = 0, month = 0, day = 0;
        rtl::DecodeDate(T.Date(), year, month, day);
        const int dayOfYear = int(rtl::DateOf(T.Date()) - rtl::EncodeDate(year, 1, 1)) + 1;
        FLines << QStringLiteral(":28C:") + QStringLiteral("%1").arg(dayOfYear, 5, 10, QChar(u'0')) +
                      QStringLiteral("/001");
    };

    // The balances add up whatever the order of the rows: the closing
    // balance is the account's end balance (for rows without account, the
    // last row's balance), the opening balance that less the lines, each
    // as it is written (to the cent).
    const double closing = rtl::RoundTo(A ? A->EndBalance() : last.Balance(), 2);
    double lines = 0;
    for (const TParsedTransaction* T : block)
        lines += rtl::RoundTo(T->Amount(), 2);
    const double opening = rtl::RoundTo(closing - lines, 2);

    FLines << QStringLiteral(":20:") + reference;
    FLines << QStringLiteral(":25:") + AccountIdText(A);
    statementNumber(first);
    balanceLine(QStringLiteral(":60F:"), first, opening);
    TDate previousDay = rtl::DateOf(first.Date());
    for (const TParsedTransaction* T : block) {
        // A new statement number with each new day.
        if (rtl::DateOf(T->Date()) != previousDay) {
            previousDay = rtl::DateOf(T->Date());
            statementNumber(*T);
        }
        FLines << QStringLiteral(":61:") + rtl::FormatDateTime(QStringLiteral("yymmddmmdd"), T->Date(), FS) +
                      (T->Amount() < 0 ? u'D' : u'C') + AmountText(T->Amount()) + QStringLiteral("NMSCNONREF");
        AddInformation(*T);
    }
    balanceLine(QStringLiteral(":62F:"), last, closing);
}

bool TMT940Writer::CreateLines(const TTransactionRefs& transactions)
{
    FLines.clear();
    TTransactionRefs sorted;
    sorted.reserve(transactions.size());
    for (TParsedTransaction* T : transactions) {
        if (!T)
            continue;
        if (T->Date() == 0) {
            FErrorMessage = QStringLiteral("Row %1 has no date. Nothing was written.").arg(T->Row());
            return false;
        }
        sorted.push_back(T);
    }
    if (sorted.empty()) {
        FErrorMessage = QStringLiteral("There are no transactions to write.");
        return false;
    }
    SortTransactions(sorted, ParsedTransactionByFinalAccountID());

    // One statement per account, in the order the sorted list meets them
    // (two accounts may share an account number).
    QHash<const TParsedAccount*, std::size_t> blockOf;
    std::vector<TTransactionRefs> blocks;
    for (TParsedTransaction* T : sorted) {
        auto it = blockOf.constFind(T->Account());
        if (it == blockOf.constEnd()) {
            it = blockOf.insert(T->Account(), blocks.size());
            blocks.emplace_back();
        }
        blocks[it.value()].push_back(T);
    }
    const QString reference = rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), rtl::Now(), FS);
    for (const TTransactionRefs& block : blocks)
        AddStatement(block, reference);
    return true;
}

bool TMT940Writer::CreateFile(const TTransactionRefs& transactions, const QString& aFileName)
{
    if (!CreateLines(transactions))
        return false;
    return TFileHelper::WriteToFile(aFileName, FLines, FEncoding, FErrorMessage);
}
