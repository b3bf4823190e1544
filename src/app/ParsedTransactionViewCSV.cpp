// The rows of the CSV output kinds: the grid-shaped rows (plain, with
// splits, with simple splits) over a column list, and the fixed layouts of
// several accounting and budgeting programs.
#include "app/ParsedTransactionView.h"

#include "model/TextHelper.h"
#include "model/rtl.h"

namespace {

using View = TParsedTransactionView;

// The fixed layouts pass their own pattern; an empty one falls back to the view's output date
// format. Either way the view's output format settings go with it.
QString OutDate(TDate d, const QString& pattern = QString())
{
    return rtl::FormatDateTime(pattern.isEmpty() ? View::OutputDateFormat() : pattern, d,
                               View::OutputFormatSettings());
}

// Same fallback as OutDate: an empty pattern means the view's output amount format.
QString OutAmount(double v, const QString& pattern = QString())
{
    return rtl::FormatFloat(pattern.isEmpty() ? View::OutputAmountFormat() : pattern, v,
                            View::OutputFormatSettings());
}

// Memo and second reference, trimmed.
QString MemoAndReference(const TParsedTransaction& t)
{
    // The space is added before trimming, so an empty part leaves none behind: memo "" and
    // reference "R1" give "R1", memo "Fee" and reference "" give "Fee".
    return (t.Memo() + u' ' + t.Reference2()).trimmed();
}

// The description of the online and FreeAgent layouts: the payee, else
// memo and reference, else the category.
QString PayeeDescription(const TParsedTransaction& t)
{
    // Only the payee is trimmed here; MemoAndReference trims its own result and the category is
    // taken as it stands. Example: payee " ", no memo or reference, and category "Food" give
    // "Food".
    QString d = t.MappedPayee().trimmed();
    if (d.isEmpty())
        d = MemoAndReference(t);
    if (d.isEmpty() && !t.MappedCategory().isEmpty())
        d = t.MappedCategory();
    return d;
}

// The six roles the simple split layout keeps; columns of any other role are left out of both its
// header and its rows.
const TColumnRole kSimpleSplitRoles[] = {crDate, crAmount, crPayee, crCategory, crMemo, crCheckNum};

bool IsSimpleSplitRole(TColumnRole role)
{
    for (TColumnRole r : kSimpleSplitRoles)
        if (r == role)
            return true;
    return false;
}

// Columns of the split layouts: those before "Splits", or all.
int SplitLayoutEnd(const TViewColumns& cols)
{
    // IndexOf gives a negative value when there is no Splits column. Example: roles Date, Amount,
    // Splits, Memo give 2, so only Date and Amount are written; without Splits all four are.
    const int splits = cols.IndexOf(crSplits);
    return splits < 0 ? static_cast<int>(cols.roles.size()) : splits;
}

// Must stay in step with SplitsRow column for column: each Amount column is followed by a second
// caption, because SplitsRow writes two amount cells.
QStringList SplitsHeader(const TViewColumns& cols, bool simple)
{
    QStringList h;
    const int end = SplitLayoutEnd(cols);
    for (int i = 0; i < end; ++i) {
        if (simple && !IsSimpleSplitRole(cols.roles[size_t(i)]))
            continue;
        // Captions are read by the same index as roles, so the caption list needs at least as many
        // entries as the layout uses.
        h.append(cols.captions.at(i));
        if (cols.roles[size_t(i)] == crAmount)
            h.append(TransactionColumnCaption(ccSplit2));
    }
    return h;
}

QStringList SplitsRow(const TViewColumns& cols, const TParsedTransaction* T, const TParsedTransaction* ParentT,
                      bool simple)
{
    QStringList row;
    // A null transaction gives an empty row rather than a row of blanks.
    if (!T)
        return row;
    // Output formats are switched on before any value is formatted, as CSVRow does when its output
    // flag is set.
    View::SetFormats(true);
    // A split parent that has splits leaves its category, money out and money in cells blank.
    const bool parentWithSplits = T->SplitParent() && T->Splits().Count() > 0;
    const int end = SplitLayoutEnd(cols);
    for (int i = 0; i < end; ++i) {
        const TColumnRole role = cols.roles[size_t(i)];
        if (simple && !IsSimpleSplitRole(role))
            continue;
        switch (role) {
        case crRow:
            // In the full layout a split part shows its parent's row value when a parent is given;
            // the simple layout, and a part with no parent, show the transaction's own.
            row.append(View::RoleValueString(!simple && T->SplitPart() && ParentT ? ParentT : T, role));
            break;
        case crAmount:
            // Two cells per Amount column: a split part's amount goes into the second, anything
            // else into the first. Example: a parent of 100 with a part of 40 gives "100","" and
            // then "","40".
            if (T->SplitPart()) {
                row.append(QString());
                row.append(View::RoleValueString(T, role));
            } else {
                row.append(View::RoleValueString(T, role));
                row.append(QString());
            }
            break;
        case crCategory:
        case crMoneyOut:
        case crMoneyIn:
            row.append(parentWithSplits ? QString() : View::RoleValueString(T, role));
            break;
        default:
            row.append(View::RoleValueString(T, role));
            break;
        }
    }
    return row;
}

}  // namespace

// ------------------------------------------------------- grid-shaped rows

QStringList TParsedTransactionView::CSVHeader(const TViewColumns& cols)
{
    // One caption per role, in the order CSVRow writes its cells.
    return cols.captions;
}

void TParsedTransactionView::CSVRow(const TViewColumns& cols, const TParsedTransaction* T, bool output,
                                    QStringList& row)
{
    // Formats are set before the loop, and the row is cleared so one list can be filled again for
    // each transaction.
    SetFormats(output);
    row.clear();
    for (TColumnRole role : cols.roles)
        row.append(RoleValueString(T, role));
}

QStringList TParsedTransactionView::CSVSplitsHeader(const TViewColumns& cols)
{
    return SplitsHeader(cols, false);
}

QStringList TParsedTransactionView::CSVSimpleSplitsHeader(const TViewColumns& cols)
{
    return SplitsHeader(cols, true);
}

QStringList TParsedTransactionView::CSVSplitsRow(const TViewColumns& cols, const TParsedTransaction* T,
                                                 const TParsedTransaction* ParentT)
{
    return SplitsRow(cols, T, ParentT, false);
}

QStringList TParsedTransactionView::CSVSimpleSplitRow(const TViewColumns& cols, const TParsedTransaction* T)
{
    // The simple layout never shows a parent's row value, so no parent is passed.
    return SplitsRow(cols, T, nullptr, true);
}

bool TParsedTransactionView::isSimpleSplitColumn(const TViewColumns& cols, int N)
{
    // An out-of-range N gives false instead of indexing; the Splits cut-off of the split layouts
    // is not applied here.
    return N >= 0 && N < static_cast<int>(cols.roles.size()) && IsSimpleSplitRole(cols.roles[size_t(N)]);
}

// ---------------------------------------------------------- fixed layouts

QStringList TParsedTransactionView::POSHHeader()
{
    return {QStringLiteral("tran_date"), QStringLiteral("tran_amount"), QStringLiteral("description")};
}

QStringList TParsedTransactionView::POSHRow(const TParsedTransaction* T)
{
    // Date and amount use fixed patterns instead of the view's formats, and the memo is written
    // untrimmed.
    return {OutDate(T->Date(), QStringLiteral("dd\"/\"mm\"/\"yyyy")),
            OutAmount(T->Amount(), QStringLiteral("0.00;-0.00")), T->Memo()};
}

QStringList TParsedTransactionView::XeroHeader()
{
    return {QStringLiteral("Date"), QStringLiteral("Amount"), QStringLiteral("Payee"),
            QStringLiteral("Description"), QStringLiteral("Reference"), QStringLiteral("Check Number")};
}

QStringList TParsedTransactionView::XeroRow(const TParsedTransaction* T)
{
    // Six cells in XeroHeader's order, with the view's date and amount formats.
    return {OutDate(T->Date()), OutAmount(T->Amount()), T->MappedPayee(), T->Memo(), T->Reference2(), T->CheckNum()};
}

QStringList TParsedTransactionView::QBHeader()
{
    return {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Amount")};
}

QStringList TParsedTransactionView::QBRow(const TParsedTransaction* T, bool AddAccountID)
{
    QString d = PayeeDescription(*T);
    // The account's ID follows the description after a space; trimming drops that space when
    // either side is empty. Example: "Shop" and ID "123" give "Shop 123"; no account gives "Shop".
    if (AddAccountID)
        d = (d + u' ' + (T->Account() ? T->Account()->AccountID() : QString())).trimmed();
    return {OutDate(T->Date()), d, OutAmount(T->Amount())};
}

QStringList TParsedTransactionView::QBBatchCheckRow(const TParsedTransaction* T)
{
    // The amount is negated, so a payment stored as -25 is written as 25; the last cell joins memo
    // and reference.
    return {OutDate(T->Date()), T->CheckNum(),         T->MappedPayee(),
            T->MappedCategory(), OutAmount(-T->Amount()), MemoAndReference(*T)};
}

QStringList TParsedTransactionView::QBBatchCCRow(const TParsedTransaction* T)
{
    return {OutDate(T->Date()), T->MappedPayee(), T->MappedCategory(), OutAmount(-T->Amount()),
            MemoAndReference(*T)};
}

QStringList TParsedTransactionView::QBBatchDepositRow(const TParsedTransaction* T)
{
    // Deposits keep the amount's sign, and the check number sits just before it.
    return {OutDate(T->Date()), T->MappedPayee(), T->MappedCategory(), MemoAndReference(*T),
            T->CheckNum(),      OutAmount(T->Amount())};
}

QStringList TParsedTransactionView::QBMacBatchCCRow(const TParsedTransaction* T)
{
    // Six cells with the first and third left blank; the amount is negated as in the other batch
    // layouts.
    return {QString(), T->MappedPayee(), QString(), OutDate(T->Date()), T->MappedCategory(), OutAmount(-T->Amount())};
}

QStringList TParsedTransactionView::QBMacBatchCCPaymentRow(const TParsedTransaction* T)
{
    return QBMacBatchCCRow(T);
}

QStringList TParsedTransactionView::QBMacBatchCheckRow(const TParsedTransaction*)
{
    return {};
}

QStringList TParsedTransactionView::QBMacBatchDepositRow(const TParsedTransaction*)
{
    return {};
}

QStringList TParsedTransactionView::MintHeader()
{
    return {QStringLiteral("Date"),          QStringLiteral("Description"), QStringLiteral("Original Description"),
            QStringLiteral("Amount"),        QStringLiteral("Transaction Type"), QStringLiteral("Category"),
            QStringLiteral("Account Name"),  QStringLiteral("Labels"),      QStringLiteral("Notes")};
}

QStringList TParsedTransactionView::MintRow(const TParsedTransaction* T)
{
    // The description falls back from payee to trimmed memo to category, like PayeeDescription but
    // without the reference.
    const QString memo = T->Memo().trimmed();
    const QString category = T->MappedCategory().trimmed();
    QString d = T->MappedPayee().trimmed();
    if (d.isEmpty())
        d = memo;
    if (d.isEmpty() && !category.isEmpty())
        d = category;
    // The amount is written without its sign, which goes into the type cell instead: -12.5 gives
    // 12.5 and "debit", 30 gives "credit", and zero counts as debit. Every text cell passes
    // through MintCleanup.
    const double amount = T->Amount();
    return {OutDate(T->Date(), QStringLiteral("m\"/\"dd\"/\"yyyy")),
            MintCleanup(d),
            MintCleanup(d),
            OutAmount(amount < 0 ? -amount : amount),
            amount > 0 ? QStringLiteral("credit") : QStringLiteral("debit"),
            MintCleanup(category),
            MintCleanup(T->AccountName()),
            MintCleanup(T->RawClass()),
            MintCleanup(T->Notes())};
}

QStringList TParsedTransactionView::FreeAgentRow(const TParsedTransaction* T)
{
    // Its own date pattern, with the same description as QBRow without an account ID.
    return {OutDate(T->Date(), QStringLiteral("DD\"/\"MM\"/\"YYYY")), OutAmount(T->Amount()), PayeeDescription(*T)};
}

QStringList TParsedTransactionView::PositivePayRow(const TParsedTransaction* T)
{
    // The amount is negated like the batch check row.
    return {OutDate(T->Date()), T->CheckNum(), T->MappedPayee(), OutAmount(-T->Amount())};
}

QString TParsedTransactionView::MintCleanup(const QString& s)
{
    // The :: selects the namespace-scope MintCleanup; without it the name would find this member
    // and call itself.
    return ::MintCleanup(s);
}
