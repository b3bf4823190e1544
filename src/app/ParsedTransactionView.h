// The column model of the transactions grid: which columns the current
// output context shows and in which order, the text of a cell, the write
// back of an edited cell, the display and output formats, and the grid's
// sort order. Class operations and process-wide state only.
//
// Every grid column is known by its role (TColumnRole): Header records the
// role of each column it places, and cells, edits and sorting look the
// role up by column position, never by caption text, so two captions that
// a language translates alike stay two columns.
#pragma once

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

// A column list of an output context: the captions and the role of each.
struct TViewColumns {
    QStringList captions;
    std::vector<TColumnRole> roles;
    // Position of the role's column, -1 when the list lacks it.
    int IndexOf(TColumnRole role) const;
};

// A column descriptor kept for column lists built from settings; the view
// holds a list of them (Columns) that nothing fills yet.
class TBVColumn {
public:
    uint8_t id = 0;
    uint8_t columnId = 0;
    QString name;
    QString displayname;
    bool visible = false;
};

class TParsedTransactionView {
public:
    TParsedTransactionView() = delete;

    // The column list of an output context ("Row #" first), without
    // touching the grid's column indexes or the last Header.
    static TViewColumns ColumnsOf(TConvertToContext context);

    // Builds the column list of CurrentConvertToContext ("Row #" first,
    // current caption texts) and returns it; every column's position
    // becomes its role's index. The second-name and second-memo roles get
    // the numbers after the last column when the list has a payee or a
    // memo column (mapping window only; not grid columns). Indexes of roles
    // the new list lacks are left as they were: call ClearHeader first when
    // the context changes. The list stays owned by the view.
    static const QStringList& Header();
    // Sets to 255 every role index that Header can place, and the two
    // mapping-only numbers; the "Row #" index stays.
    static void ClearHeader();
    // Columns in the last Header.
    static int ColumnCount();
    // The role shown in column N of the last Header; crCount when none.
    static TColumnRole ColumnRole(int N);
    // True when an edited text of column N is written back (the grid
    // opens no editor on the other columns).
    static bool ColumnEditable(int N);

    // Text of column N's cell; empty for nullptr or a column without role.
    static QString ColumnValueString(const TParsedTransaction* T, int N);
    // Text of the cell of a role, whatever column shows it.
    static QString RoleValueString(const TParsedTransaction* T, TColumnRole role);
    // The same value, tagged: a bool for the selection column, no value
    // (an invalid QVariant) for a zero debit/credit or tax, a text
    // otherwise (empty for a column without a value). T is not nullptr.
    static QVariant ColumnValue(const TParsedTransaction* T, int N);
    // Writes an edited cell text back. An empty amount text gives 0; a
    // text that does not read as an amount, or as a date, leaves the value
    // as it was: then false, with a message that names the row, the text
    // and the value kept. Nothing (true) for nullptr or a read-only column.
    static bool SetColumnValueFromString(TParsedTransaction* T, int N, const QString& sValue, QString& message);
    // The same, without the message.
    static void SetColumnValueFromString(TParsedTransaction* T, int N, const QString& sValue);
    // The same write-back from a tagged value: the selection column takes
    // it as a bool; a number column a number as it is, else the amount its
    // text reads as; every other column its text, trimmed. Memo sets Memo
    // then RawMemo; payee Payee then MappedPayee; split name SplitPayee
    // then MappedSplitPayee; category RawJustCategory then MappedCategory;
    // the tax column is not written. Nothing for nullptr.
    static void SetColumnValue(TParsedTransaction* T, int N, const QVariant& Value);

    // Formats for display ("View") and for text output ("Output"); the
    // view date format is normalised (every character that is not a date
    // or time letter made literal).
    static void SetViewDateFormat(const QString& s);
    static const QString& ViewDateFormat();
    static void SetViewAmountFormat(const QString& s);
    static void SetViewPriceFormat(const QString& s);
    static void SetViewQuantityFormat(const QString& s);
    static void SetOutputDateFormat(const QString& s);
    static void SetOutputAmountFormat(const QString& s);
    static void SetOutputPriceFormat(const QString& s);
    static void SetOutputQuantityFormat(const QString& s);
    // Puts the output set (true) or the display set (false) in force, and
    // the amount format in force becomes the one of the split texts.
    static void SetFormats(bool output);
    // The amount format in force.
    static const QString& AmountFormat();
    // Output formats for a number of decimals: the output amount and price
    // formats (and the display ones, with thousands separators), and the
    // decimal and list separators of text output ("" gives "." and ",",
    // "tab" a tab). The process-wide separators stay as they are; the
    // output ones are in force with the output set (SetFormats(true)).
    static void SetOutputDecimals(const QString& DecimalsSeparator, const QString& ListSeparator,
                                  int DecimalsAmount, int DecimalsPrice);
    // The separators cell texts are written with: the output ones while
    // the output set is in force and SetOutputDecimals gave them, else the
    // process-wide ones.
    static const rtl::FormatSettings& FormatSettingsInForce();
    // The separators of text output (the process-wide ones until
    // SetOutputDecimals gave others) and the output formats.
    static const rtl::FormatSettings& OutputFormatSettings();
    static const QString& OutputDateFormat();
    static const QString& OutputAmountFormat();

    // ------------------------------------------------ CSV output rows
    // Rows of the CSV output kinds for a column list (ColumnsOf). Fields
    // are cell texts in the output formats unless a layout fixes one.
    static QStringList CSVHeader(const TViewColumns& cols);
    // Every column's field; `output` puts the output formats (true) or the
    // display formats (false) in force first. `row` is emptied and filled.
    static void CSVRow(const TViewColumns& cols, const TParsedTransaction* T, bool output, QStringList& row);
    // Captions before "Splits" (all when there is none) with "Split"
    // right after "Amount"; the simple form keeps the split columns only.
    static QStringList CSVSplitsHeader(const TViewColumns& cols);
    static QStringList CSVSimpleSplitsHeader(const TViewColumns& cols);
    // A transaction's row in those layouts; a split part shows its
    // parent's row number (ParentT given), an empty "Amount" and its
    // amount under "Split"; a split parent with splits shows no category,
    // debit or credit.
    static QStringList CSVSplitsRow(const TViewColumns& cols, const TParsedTransaction* T,
                                    const TParsedTransaction* ParentT);
    static QStringList CSVSimpleSplitRow(const TViewColumns& cols, const TParsedTransaction* T);
    // Date, amount, payee, category, memo and check number.
    static bool isSimpleSplitColumn(const TViewColumns& cols, int N);

    // Fixed layouts of accounting and budgeting programs.
    static QStringList POSHHeader();
    static QStringList POSHRow(const TParsedTransaction* T);
    static QStringList XeroHeader();
    static QStringList XeroRow(const TParsedTransaction* T);
    static QStringList QBHeader();
    static QStringList QBRow(const TParsedTransaction* T, bool AddAccountID);
    static QStringList QBBatchCheckRow(const TParsedTransaction* T);
    static QStringList QBBatchCCRow(const TParsedTransaction* T);
    static QStringList QBBatchDepositRow(const TParsedTransaction* T);
    static QStringList QBMacBatchCCRow(const TParsedTransaction* T);
    static QStringList QBMacBatchCCPaymentRow(const TParsedTransaction* T);
    // No row in these two layouts (an empty list).
    static QStringList QBMacBatchCheckRow(const TParsedTransaction* T);
    static QStringList QBMacBatchDepositRow(const TParsedTransaction* T);
    static QStringList MintHeader();
    static QStringList MintRow(const TParsedTransaction* T);
    static QStringList FreeAgentRow(const TParsedTransaction* T);
    static QStringList PositivePayRow(const TParsedTransaction* T);
    // Plain ASCII (the model's text clean-up).
    static QString MintCleanup(const QString& s);
    // Back to the start formats, display set in force.
    static void ResetFormats();

    // Captions the text output writes right-aligned.
    static const QStringList& RightColumns();
    // The captions the workbook output writes as numbers: RightColumns
    // made anew from the current caption texts, so the row number, the
    // amounts, price, rate, quantity, commission, fees, tax and balance.
    // No date column is among them: dates are written as text.
    static const QStringList& DateAmountColumns();

    // Index of the column the grid is sorted by (-1: none) and direction.
    static inline int SortColumn = -1;
    // The view's column descriptors (owned); reserved: nothing adds to them.
    static inline std::vector<std::unique_ptr<TBVColumn>> FColumns;
    static inline bool SortDescending = false;
};

// The extension of an output context's files (".iif", ".qbj", ...), empty
// for toUnknown.
QString ContextFileExtension(TConvertToContext context);

// The same column again: flips the direction; another column: sorts it
// ascending. -1 takes the sort off.
void ToggleSortColumn(int Column);
// The grid's order: by the sort column's role, ties by row number; the
// whole result negated when descending. nullptr goes last.
int CompareTransactions(const TParsedTransaction* A, const TParsedTransaction* B);
TParsedTransactionComparer TransactionViewComparer();
