/*
 * Writes transactions as delimited text or as a workbook in one of sixteen output kinds, each
 * described by a row of a constant table: its name, an optional header builder, a builder for one
 * transaction's rows, and whether fields are quoted with the list separator or joined with tabs.
 * The public methods find a kind by number (KindAt) or by name with spaces and letter case ignored
 * (FindCSVTarget), then drive its builders. CreateCSV and CreateExcelFile switch the view to
 * output number and date formats for the length of the write through a guard that restores the
 * display formats on exit. Compile-time checks keep the table in enum order, complete, ASCII-named
 * and free of clashing names.
 */
#include "app/CSVHelper.h"

#include "app/ParsedTransactionView.h"
#include "formats/FileExtensions.h"
#include "formats/workbook/WorkbookWriter.h"
#include "model/DateHelper.h"
#include "model/EnumTable.h"
#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/utils_csv.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using View = TParsedTransactionView;

// Each value is the index of its row in kKinds; ckCount (16) counts the kinds and is not one
// itself.
enum TCSVKind : uint8_t {
    ckRegular,
    ckXLSX,
    ckXLS,
    ckQBOnline,
    ckQBOnlineAccount,
    ckXero,
    ckMint,
    ckPOSH,
    ckQBBatchChecks,
    ckQBBatchDeposits,
    ckQBBatchCCard,
    ckPositivePay,
    ckClipboard,
    ckFreeAgent,
    ckSimpleSplits,
    ckFullSplits,
    ckCount
};

// A kind's header line; a kind without one has none.
using TKindHeader = QStringList (*)(const TViewColumns& cols);
// The rows of one transaction in a kind (none for a transaction the kind
// leaves out).
using TKindRows = std::vector<QStringList> (*)(const TViewColumns& cols, const TParsedTransaction* T);

struct TKindInfo {
    TCSVKind kind;
    const char* name;
    TKindHeader header;  // nullptr: no header line
    TKindRows rows;
    bool isFile;  // delimited with the list separator, quoted; else tabs
};

// A check written from an account: a payment with a check number above 0.
bool IsPositivePayCheck(const TParsedTransaction& T)
{
    // A check number that is not an integer once trimmed counts as 0: " 1024 " gives 1024, "A12"
    // gives 0.
    int n = 0;
    if (!rtl::TryStrToInt(T.CheckNum().trimmed(), n))
        n = 0;
    // A payment of -50 with check 1024 qualifies; a deposit, or a payment with no number, does
    // not.
    return T.Amount() < 0 && n > 0;
}

std::vector<QStringList> GridRows(const TViewColumns& cols, const TParsedTransaction* T)
{
    QStringList row;
    View::CSVRow(cols, T, true, row);
    return {row};
}

std::vector<QStringList> PositivePayRows(const TViewColumns&, const TParsedTransaction* T)
{
    // An empty list makes AppendRows add no line for this transaction.
    if (!IsPositivePayCheck(*T))
        return {};
    return {View::PositivePayRow(T)};
}

// The transaction, then each of its splits.
std::vector<QStringList> SimpleSplitRows(const TViewColumns& cols, const TParsedTransaction* T)
{
    // A transaction with two splits gives three rows.
    std::vector<QStringList> rows{View::CSVSimpleSplitRow(cols, T)};
    for (const TParsedTransaction* S : T->Splits())
        rows.push_back(View::CSVSimpleSplitRow(cols, S));
    return rows;
}

// The transaction as its own parent, then each split under it.
std::vector<QStringList> FullSplitRows(const TViewColumns& cols, const TParsedTransaction* T)
{
    std::vector<QStringList> rows{View::CSVSplitsRow(cols, T, T)};
    for (const TParsedTransaction* S : T->Splits())
        rows.push_back(View::CSVSplitsRow(cols, S, T));
    return rows;
}

// Captureless lambdas convert to plain function pointers, which lets them sit in the constexpr
// table.
#define HEADER(expr) [](const TViewColumns& cols) -> QStringList { return expr; }
#define ROW(expr) [](const TViewColumns& cols, const TParsedTransaction* T) -> std::vector<QStringList> { return {expr}; }

// One row per kind, in index order.
constexpr TKindInfo kKinds[] = {
    {ckRegular, "Regular CSV", HEADER(View::CSVHeader(cols)), GridRows, true},
    {ckXLSX, "XLSX Excel", HEADER(View::CSVHeader(cols)), GridRows, true},
    {ckXLS, "XLS Excel", HEADER(View::CSVHeader(cols)), GridRows, true},
    {ckQBOnline, "CSV Quickbooks Online", HEADER(View::QBHeader()), ROW(View::QBRow(T, false)), true},
    {ckQBOnlineAccount, "CSV Quickbooks Online (+Account)", HEADER(View::QBHeader()), ROW(View::QBRow(T, true)),
     true},
    {ckXero, "CSV Xero", HEADER(View::XeroHeader()), ROW(View::XeroRow(T)), true},
    {ckMint, "Quicken Mac (CSV Mint)", HEADER(View::MintHeader()), ROW(View::MintRow(T)), true},
    {ckPOSH, "POSH", HEADER(View::POSHHeader()), ROW(View::POSHRow(T)), true},
    {ckQBBatchChecks, "Quickbooks Batch Checks", nullptr, ROW(View::QBBatchCheckRow(T)), false},
    {ckQBBatchDeposits, "Quickbooks Batch Deposits", nullptr, ROW(View::QBBatchDepositRow(T)), false},
    {ckQBBatchCCard, "Quickbooks Batch CCard", nullptr, ROW(View::QBBatchCCRow(T)), false},
    {ckPositivePay, "Positive Pay", nullptr, PositivePayRows, true},
    {ckClipboard, "Clipboard", HEADER(View::CSVHeader(cols)), GridRows, false},
    {ckFreeAgent, "FreeAgent", nullptr, ROW(View::FreeAgentRow(T)), true},
    {ckSimpleSplits, "Simple CSV with Splits", HEADER(View::CSVSimpleSplitsHeader(cols)), SimpleSplitRows, true},
    {ckFullSplits, "Full CSV with Splits", HEADER(View::CSVSplitsHeader(cols)), FullSplitRows, true},
};

#undef HEADER
#undef ROW

// Fails the build unless row i holds kind i, which lets KindAt index kKinds directly by number.
static_assert(KeyedByEnum(kKinds, ckCount, [](const TKindInfo& k) { return k.kind; }),
              "one row per output kind, in index order");

// The header may be null (no header line), but every kind needs a name and a row builder.
constexpr bool EveryKindHasRows()
{
    for (const TKindInfo& k : kKinds)
        if (!k.rows || !k.name)
            return false;
    return true;
}
static_assert(EveryKindHasRows(), "an output kind without its name or rows");

// A name as FindCSVTarget compares it: without spaces, letters upper case.
// The names are ASCII, so this is the comparison of the QStrings too.
constexpr char NameKeyChar(char c)
{
    // Only a to z change; spaces are skipped by the caller and every other byte compares as
    // itself.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Spaces are skipped on both sides before each compare, so "CSV Xero" and "csvxero" match; when
// the characters agree and a has ended, b has ended too, so the names are equal.
constexpr bool SameKindName(const char* a, const char* b)
{
    for (;;) {
        while (*a == ' ')
            ++a;
        while (*b == ' ')
            ++b;
        if (NameKeyChar(*a) != NameKeyChar(*b))
            return false;
        if (*a == '\0')
            return true;
        ++a;
        ++b;
    }
}

// Every name is ASCII and found by FindCSVTarget as itself: no other kind
// has it, spaces and letter case aside.
constexpr bool KindNamesAreUnique()
{
    // Non-ASCII names fail the check because only ASCII case folding here is sure to match what
    // QString::toUpper does in FindCSVTarget.
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        for (const char* c = kKinds[i].name; *c; ++c)
            if (static_cast<unsigned char>(*c) >= 0x80)
                return false;
        for (std::size_t j = i + 1; j < std::size(kKinds); ++j)
            if (SameKindName(kKinds[i].name, kKinds[j].name))
                return false;
    }
    return true;
}
static_assert(KindNamesAreUnique(), "two output kinds have the same name (spaces and letter case aside)");

// The kind of an index; nullptr for an index that is no kind.
const TKindInfo* KindAt(uint8_t target)
{
    // Any number from 16 up has no kind; uint8_t cannot be negative.
    return target < ckCount ? &kKinds[target] : nullptr;
}

QString UnknownIndexMessage(uint8_t target)
{
    // Target 20 gives "There is no output kind number 20 (the kinds are numbered 0 to 15)."
    return QStringLiteral("There is no output kind number %1 (the kinds are numbered 0 to %2).")
        .arg(target)
        .arg(int(ckCount) - 1);
}

// Appends one transaction's rows, joined by `c`: quoted in the delimited
// kinds (the split layouts among them), else with tabs and line breaks
// made spaces.
void AppendRows(const TKindInfo& kind, const TViewColumns& cols, const TParsedTransaction* T, QStringList& lines,
                QChar c)
{
    // A null transaction adds nothing.
    if (!T)
        return;
    for (const QStringList& row : kind.rows(cols, T)) {
        if (kind.isFile)
            lines.append(JoinStrings(QString(c), row, [c](const QString& f) { return QuoteCSVField(f, c); }));
        else
            lines.append(JoinStrings(QString(c), row, KeepCSVField));
    }
}

// Output formats in force for one write; the display formats come back
// when it ends, also by an exception.
class OutputFormats {
public:
    // Sets the output separators, decimals and normalized date format, then switches the view to
    // them; copying is deleted so the switch back happens exactly once.
    OutputFormats(const QString& DecimalsSeparator, const QString& ListSeparator, int DecimalsAmount,
                  int DecimalsPrice, const QString& CSVDateFormat)
    {
        View::SetOutputDecimals(DecimalsSeparator, ListSeparator, DecimalsAmount, DecimalsPrice);
        View::SetOutputDateFormat(TDateHelper::NormalizeDateFormat(CSVDateFormat));
        View::SetFormats(true);
    }
    ~OutputFormats() { View::SetFormats(false); }
    OutputFormats(const OutputFormats&) = delete;
    OutputFormats& operator=(const OutputFormats&) = delete;
};

}  // namespace

const QStringList& TCSVHelper::CSVTargetNames()
{
    // Built once, in table order, so position i names kind number i, which FindCSVTarget relies
    // on.
    static const QStringList names = [] {
        QStringList l;
        for (const TKindInfo& k : kKinds)
            l.append(QString::fromLatin1(k.name));
        return l;
    }();
    return names;
}

void TCSVHelper::FillCSVTargets(QStringList* list)
{
    if (list)
        *list = CSVTargetNames();
}

bool TCSVHelper::FindCSVTarget(const QString& s, uint8_t& CSVTarget, QString& error)
{
    // "quickbooks batch checks" becomes "QUICKBOOKSBATCHCHECKS" and matches kind 8; the first
    // match wins, and the table checks rule out a second.
    auto key = [](QString t) { return t.remove(u' ').toUpper(); };
    const QString wanted = key(s);
    const QStringList& names = CSVTargetNames();
    for (int i = 0; i < names.size(); ++i) {
        if (key(names.at(i)) == wanted) {
            CSVTarget = uint8_t(i);
            return true;
        }
    }
    error = QStringLiteral("There is no output kind \"%1\". The kinds are: %2.")
                .arg(s, names.join(QStringLiteral(", ")));
    return false;
}

bool TCSVHelper::IsCSVTarget(uint8_t CSVTarget, QString& error)
{
    if (KindAt(CSVTarget))
        return true;
    error = UnknownIndexMessage(CSVTarget);
    return false;
}

bool TCSVHelper::IsFile(uint8_t CSVTarget)
{
    const TKindInfo* kind = KindAt(CSVTarget);
    return kind && kind->isFile;
}

bool TCSVHelper::HasHeader(uint8_t CSVTarget)
{
    const TKindInfo* kind = KindAt(CSVTarget);
    return kind && kind->header;
}

bool TCSVHelper::IsCSVFile(const QString& AFileName)
{
    const QString ext = rtl::ExtractFileExt(AFileName).toUpper();
    return ext.contains(FileExtensions::kWorkbook) || FileExtensions::OneOf(FileExtensions::kCSVHelperText, ext);
}

bool TCSVHelper::isExcelFile(const QString& AFileName)
{
    return rtl::ExtractFileExt(AFileName).toUpper().contains(FileExtensions::kWorkbook);
}

bool TCSVHelper::TransactionToCSV(uint8_t CSVTarget, TConvertToContext context, const TParsedTransaction* T,
                                  QStringList& lines, QChar c, QString& error)
{
    const TKindInfo* kind = KindAt(CSVTarget);
    if (!kind) {
        error = UnknownIndexMessage(CSVTarget);
        return false;
    }
    // No output formats are set on this path; the rows take whatever formats the view has in
    // force.
    AppendRows(*kind, View::ColumnsOf(context), T, lines, c);
    return true;
}

bool TCSVHelper::CreateCSV(uint8_t CSVTarget, TConvertToContext context, const TTransactionRefs& tlist,
                           QStringList& output, const QString& DecimalsSeparator, const QString& ListSeparator,
                           int DecimalsAmount, int DecimalsPrice, const QString& CSVDateFormat, QString& error)
{
    const TKindInfo* kind = KindAt(CSVTarget);
    if (!kind) {
        error = UnknownIndexMessage(CSVTarget);
        return false;
    }
    OutputFormats formats(DecimalsSeparator, ListSeparator, DecimalsAmount, DecimalsPrice, CSVDateFormat);
    // Delimited kinds use the list separator just set, the others a tab.
    const QChar sep = kind->isFile ? View::OutputFormatSettings().ListSeparator : QChar(u'\t');
    const TViewColumns cols = View::ColumnsOf(context);
    // The header is always quoted with the kind's separator, also for Clipboard, whose rows are
    // joined without quoting.
    if (kind->header)
        output.append(JoinStrings(QString(sep), kind->header(cols),
                                  [sep](const QString& f) { return QuoteCSVField(f, sep); }));
    for (const TParsedTransaction* T : tlist)
        AppendRows(*kind, cols, T, output, sep);
    return true;
}

bool TCSVHelper::CreateExcelFile(uint8_t CSVTarget, TConvertToContext context, const TTransactionRefs& tlist,
                                 const QString& filename, const QString& DecimalsSeparator,
                                 const QString& ListSeparator, int DecimalsAmount, int DecimalsPrice,
                                 const QString& CSVDateFormat, QString& error)
{
    // Only the number is checked; whatever the kind, the sheet gets the grid header and grid rows.
    if (!IsCSVTarget(CSVTarget, error))
        return false;
    OutputFormats formats(DecimalsSeparator, ListSeparator, DecimalsAmount, DecimalsPrice, CSVDateFormat);
    const TViewColumns cols = View::ColumnsOf(context);
    const QStringList header = View::CSVHeader(cols);
    const QStringList& numeric = View::DateAmountColumns();
    const QChar decimal = View::OutputFormatSettings().DecimalSeparator;

    // Number formats: General for whole numbers (row numbers), the amount
    // and price decimals for the rest.
    auto pattern = [](int decimals) {
        // pattern(2) is "0.00", zero or fewer decimals give "0", and more than 13 are capped at 13
        // zeros.
        return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(std::min(decimals, 13), u'0');
    };
    const workbook::TSheetFormats sheetFormats{QStringLiteral("General"), pattern(DecimalsAmount),
                                               pattern(DecimalsPrice)};
    // Indexes into sheetFormats: 0 General, 1 the amount pattern, 2 the price pattern; -1 leaves
    // the column as text.
    std::vector<int> cellFormat(size_t(header.size()), -1);  // -1: text
    for (int i = 0; i < header.size(); ++i) {
        // Only columns named in DateAmountColumns get a number format; the row column takes
        // General, price, rate and quantity take the price pattern, all others the amount pattern.
        if (!numeric.contains(header.at(i)))
            continue;
        const TColumnRole role = cols.roles[size_t(i)];
        cellFormat[size_t(i)] =
            role == crRow ? 0 : (role == crPrice || role == crRate || role == crQuantity ? 2 : 1);
    }

    size_t next = 0;
    bool headerDone = false;
    QStringList fields;
    // Called by the writer once per sheet row: the first call gives the header, each later call
    // one transaction, and false ends the sheet.
    auto rows = [&](std::vector<workbook::TSheetCell>& row) {
        if (!headerDone) {
            headerDone = true;
            for (const QString& h : header)
                row.push_back(workbook::TSheetCell::Text(h));
            return true;
        }
        // Null entries in the list are skipped and write no row.
        while (next < tlist.size() && !tlist[next])
            ++next;
        if (next >= tlist.size())
            return false;
        View::CSVRow(cols, tlist[next++], true, fields);
        for (int i = 0; i < fields.size(); ++i) {
            const QString& f = fields.at(i);
            const int fmt = i < int(cellFormat.size()) ? cellFormat[size_t(i)] : -1;
            bool ok = false;
            double v = 0;
            // The output decimal separator is turned into '.' before parsing, so "1234,56" with a
            // comma separator becomes the number 1234.56; an empty or unparsable field stays text.
            if (fmt >= 0 && !f.isEmpty()) {
                QString t = f;
                if (decimal != u'.')
                    t.replace(decimal, u'.');
                v = t.toDouble(&ok);
            }
            row.push_back(ok ? workbook::TSheetCell::Number(v, fmt) : workbook::TSheetCell::Text(f));
        }
        return true;
    };
    return workbook::WriteWorkbookFile(filename, QStringLiteral("Sheet1"), sheetFormats, rows, error);
}
