// The IIF writers: the general-journal writer (journal lines as
// tab-separated "TRNS" / "SPL" lines with an "ENDTRNS" line after each
// entry, under the three header lines "!TRNS", "!SPL" and "!ENDTRNS"), the
// bank-statement writer (one "TRNS" line on the bank or card account and
// "SPL" lines on categories per transaction) and the IIF account types.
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

    // --- IIF account types: "General", "BANK", "CCARD".
    // "BANK" for the account type code 1, "CCARD" for 2, else "General".
    static QString IIFAccountType(uint8_t AccountType);
    // IIFAccountType of the type code a type text reads as.
    static QString IIFRawAccountType(const QString& RawAccountType);
    // Replaces the content of `items` with the IIF account types.
    static void FillAccountTypes(QStringList& items);

    // --- bank-statement writer
    // Builds the lines (CreateIIF) and writes them to `filename` in
    // `encoding`. Always one file: IIFInvTaxAccountName,
    // ParsedMultipleFilesSeparately and ParsedFiles have no effect. False
    // with ErrorMessage set when there is nothing to write, when a
    // transaction has no date (nothing is written then) or when the file
    // cannot be written.
    static bool CreateIIFFile(const QString& filename, uint8_t encoding, const TTransactionRefs& transactions,
                              const QString& IIFDefaultCategoryDebits, const QString& IIFDefaultCategoryCredits,
                              const QString& IIFDefaultTransactionType, const QString& IIFInvTaxAccountName,
                              bool IIFChecksToPrint, const QString& IIFDateFormat, bool IIFDuplicateSplitName,
                              bool ParsedMultipleFilesSeparately, const QStringList& ParsedFiles,
                              QString& ErrorMessage);
    // Keeps the settings for the following lines (until the next call),
    // appends the header lines and the lines of each transaction in list
    // order. False (and nothing appended) when there is no transaction to
    // write or one has no date, with ErrorMessage naming it.
    static bool CreateIIF(QStringList& lines, const TTransactionRefs& transactions,
                          const QString& IIFDefaultCategoryDebits, const QString& IIFDefaultCategoryCredits,
                          const QString& IIFDefaultTransactionType, bool IIFChecksToPrint,
                          const QString& IIFDateFormat, bool IIFDuplicateSplitName, QString& ErrorMessage);
};

// Appends the bank-statement lines of T with the settings of the last
// CreateIIF: a "TRNS" line, an "SPL" line per split (or one for T itself),
// an "SPL" line on the default category for what the splits leave over,
// and "ENDTRNS". A split itself writes nothing (its parent writes it).
void IIFAddTransaction(QStringList& lines, const TParsedTransaction& T);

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

// The texts of a general-journal line, each cut by the IIF writer by one
// rule (kIIFCuts in IIFParser.cpp): the writer and the journal check both
// go by it.
enum class TIIFField : uint8_t { Account, Entry, Name, Class, Memo, Count };
// The longest level of an account or a name that the IIF writer keeps.
inline constexpr int kIIFLevelChars = 41;
// The text the IIF writer writes for `text` in `field`, before tabs go and
// line breaks become spaces: the account, the name, the class and the memo
// cleaned (CleanIIFText) with the levels of the account and of the name cut
// to kIIFLevelChars; the entry number's first 11 characters. A view of
// `text` itself where the writer keeps it whole or cuts its end (most
// texts), else of `store`, which then holds the text written.
QStringView IIFFieldText(TIIFField field, const QString& text, QString& store);
