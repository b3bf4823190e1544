// The IIF general-journal writer: journal lines as tab-separated "TRNS" /
// "SPL" lines with an "ENDTRNS" line after each entry, under the three
// header lines "!TRNS", "!SPL" and "!ENDTRNS".
#pragma once

#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Groups class operations only; never instantiated.
class TIIFParser {
public:
    TIIFParser() = delete;

    // Writes the lines (in journal order) as one IIF file, or in per-file
    // mode one file per source (named after ParsedFiles[ParsedFileIndex]
    // with the extension ".IIF"; `filename` unused). `encoding` is the
    // output-encoding index of TFileHelper; `aDateFormat` the IIF date
    // format ("MM/DD/YY", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD",
    // "MM/DD'YYYY"). False when a file could not be written or a group of
    // lines could not be given a file of its own; ErrorMessage then holds
    // every message, one per line.
    static bool CreateQBJIIFFile(const QString& filename, uint8_t encoding,
                                 const QString& aDateFormat, const TTransactionRefs& transactions,
                                 bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                                 QString& ErrorMessage);
    // Appends the header lines and every journal line (entries formed by
    // the entry text alone, each closed by "ENDTRNS"). Always true.
    static bool CreateQBJIIF(QStringList& lines, const QString& aDateFormat,
                             const TTransactionRefs& transactions);
    // Appends the three header lines.
    static void QBJTransactionsHeader(QStringList& lines);
    // Appends the line of T: "TRNS" when `first`, else "SPL".
    static void QBJAddTransaction(QStringList& lines, const QString& aDateFormat,
                                  const TParsedTransaction& T, bool first);
};

// Joins the fields with tabs (after RemoveTabs of each; a line break in a
// field becomes a space, since it would cut the IIF line in two) and
// appends the line, or inserts it at `index` when that is 0 or more.
void AddIIFLine(const QStringList& fields, QStringList& lines, int index = -1);
// `s` without tab characters.
QString RemoveTabs(const QString& s);
// Cleans a text for an IIF field: brackets around a part are removed
// ("Utilities [Gas]" -> "Utilities Gas"), other brackets become "-",
// double quotes become spaces; with `limit` > 0 each ":"-separated level
// is cut to `limit` characters (a leading empty level is dropped).
QString CleanIIFText(const QString& s, int limit);
