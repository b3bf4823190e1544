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

    // The kinds, in index order ("Regular CSV", "XLSX Excel", ...).
    static const QStringList& CSVTargetNames();
    // Copies the names into `list` when one is given.
    static void FillCSVTargets(QStringList* list);
    // Index of the kind whose name equals `s` once spaces are removed and
    // both are upper-cased; 0 when none does.
    static uint8_t FindCSVTarget(const QString& s);
    // Delimited with the list separator and quoted fields (else tab-
    // separated, unquoted).
    static bool IsFile(uint8_t CSVTarget);
    // The kind starts with a header line.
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
    static void CreateCSV(uint8_t CSVTarget, TConvertToContext context, const TTransactionRefs& tlist,
                          QStringList& output, const QString& DecimalsSeparator, const QString& ListSeparator,
                          int DecimalsAmount, int DecimalsPrice, const QString& CSVDateFormat);
    // One transaction's line(s) of the kind; `c` separates the fields.
    static void TransactionToCSV(uint8_t CSVTarget, TConvertToContext context, const TParsedTransaction* T,
                                 QStringList& lines, QChar c);
    // The context's columns as a workbook (.xlsx, .xls by the extension):
    // a header row of texts, then a row per transaction; amount columns
    // hold numbers, every other field text. False with a message when the
    // file could not be written; an existing file then stays as it was.
    static bool CreateExcelFile(uint8_t CSVTarget, TConvertToContext context, const TTransactionRefs& tlist,
                                const QString& filename, const QString& DecimalsSeparator,
                                const QString& ListSeparator, int DecimalsAmount, int DecimalsPrice,
                                const QString& CSVDateFormat, QString& error);
};
