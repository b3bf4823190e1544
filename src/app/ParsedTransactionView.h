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

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TParsedTransactionView {
public:
    TParsedTransactionView() = delete;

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
    // The same value, tagged: a bool for the selection column, no value
    // (an invalid QVariant) for a zero debit/credit or tax, a text
    // otherwise (empty for a column without a value). T is not nullptr.
    static QVariant ColumnValue(const TParsedTransaction* T, int N);
    // Writes an edited cell text back. An empty amount text gives 0; a
    // text that does not read as an amount, or as a date, leaves the value
    // as it was. Nothing for nullptr or a read-only column.
    static void SetColumnValueFromString(TParsedTransaction* T, int N, const QString& sValue);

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
    // Back to the start formats, display set in force.
    static void ResetFormats();

    // Captions the text output writes right-aligned.
    static const QStringList& RightColumns();
    // A fresh copy of RightColumns (the date and amount columns of the
    // workbook output).
    static const QStringList& DateAmountColumns();

    // Index of the column the grid is sorted by (-1: none) and direction.
    static inline int SortColumn = -1;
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
