// The CSV and workbook output kinds: plain CSV, the layouts of several
// accounting and budgeting programs, batch-entry layouts and layouts with
// split lines, as delimited text lines or as a workbook file. The rows come
// from the grid view model; the columns are those of the output context
// the caller names, whatever the window shows. Class operations only.
#pragma once

#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TCSVHelper {
public:
    TCSVHelper() = delete;

    // The kinds, in index order ("Regular CSV", "XLSX Excel", ...); a kind
    // is passed on as its index. No two names are equal once spaces are
    // removed and letters upper-cased.
    static const QStringList& CSVTargetNames();
    // Copies the names into `list` when one is given.
    static void FillCSVTargets(QStringList* list);
    // CSVTarget := the index of the kind whose name equals `s` once spaces
    // are removed and both are upper-cased. False with a message naming
    // the kinds when none does (CSVTarget unchanged).
    static bool FindCSVTarget(const QString& s, uint8_t& CSVTarget, QString& error);
    // True when CSVTarget is the index of a kind; else false with a
    // message. The operations below refuse such an index with it.
    static bool IsCSVTarget(uint8_t CSVTarget, QString& error);
    // Delimited with the list separator and quoted fields (else tab-
    // separated, unquoted). False for an index that is no kind.
    static bool IsFile(uint8_t CSVTarget);
    // The kind starts with a header line. False for an index that is no
    // kind.
    static bool HasHeader(uint8_t CSVTarget);
    // ".XLS..." in the upper-cased extension, or ".CSV" or ".TXT".
    static bool IsCSVFile(const QString& AFileName);
    // ".XLS" in the upper-cased extension.
    static bool isExcelFile(const QString& AFileName);

    // Appends the kind's header (when it has one) and a row per transaction
    // (a split layout: one for the transaction and one per split) to
    // `output`. Numbers use the given decimal separator and counts of
    // decimals, dates CSVDateFormat; the list separator ("tab" for a tab)
    // separates fields of the delimited kinds. The process-wide separators
    // stay as they are; the view is back on its display formats after.
    // False with a message, `output` unchanged, for an index that is no
    // kind.
    static bool CreateCSV(uint8_t CSVTarget, TConvertToContext context, const TTransactionRefs& tlist,
                          QStringList& output, const QString& DecimalsSeparator, const QString& ListSeparator,
                          int DecimalsAmount, int DecimalsPrice, const QString& CSVDateFormat, QString& error);
    // Appends one transaction's line(s) of the kind; `c` separates the
    // fields. False with a message, `lines` unchanged, for an index that
    // is no kind.
    static bool TransactionToCSV(uint8_t CSVTarget, TConvertToContext context, const TParsedTransaction* T,
                                 QStringList& lines, QChar c, QString& error);
    // The context's columns as a workbook (.xlsx, .xls by the extension):
    // a header row of texts, then a row per transaction; amount columns
    // hold numbers, every other field text. The layout is the same for
    // every kind. False with a message when CSVTarget is no kind (nothing
    // is written) or the file could not be written; an existing file then
    // stays as it was.
    static bool CreateExcelFile(uint8_t CSVTarget, TConvertToContext context, const TTransactionRefs& tlist,
                                const QString& filename, const QString& DecimalsSeparator,
                                const QString& ListSeparator, int DecimalsAmount, int DecimalsPrice,
                                const QString& CSVDateFormat, QString& error);
};
