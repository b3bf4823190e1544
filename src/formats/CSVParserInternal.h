// Pieces shared by the CSVParser sources; not for use elsewhere.
#pragma once

#include <QChar>
#include <QString>

namespace csvparser_internal {

// The splitter's whole-line rule: the line begins and ends with a quote,
// the text between them holds the separator, and either holds no quote or
// its first separator stands before its first quote, which is directly
// followed by a second quote. FirstSep / FirstQuote are the first indexes
// (0-based, at or after 1) of the separator and the quote in s, -1 when
// absent.
bool WholeLineQuoted(const QString& s, QChar Separator, qsizetype FirstSep, qsizetype FirstQuote);
bool WholeLineQuoted(const QChar* s, qsizetype n, QChar Separator, qsizetype FirstSep,
                     qsizetype FirstQuote);
bool WholeLineQuoted(const QChar* s, qsizetype n, QChar Separator);

// The quote state of HasOpenQuote, fed character by character so that a
// growing line is scanned once.
struct QuoteScan {
    bool Open = false;
    QChar Previous;  // last character that is neither a space nor a tab
    void Feed(const QString& s, qsizetype from, QChar Separator);
};

}  // namespace csvparser_internal
