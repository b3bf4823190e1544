// What the row reader tells of the lines and rows of a table it leaves out
// or reads only in part, each issue named by the reading's label (Source),
// the line in the source and the text. Shared by the row reader's sources;
// not for use elsewhere.
#pragma once

#include "formats/CSVParser.h"
#include "model/Issues.h"
#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringView>

namespace csvparser_internal {

// Line `i` is the last line of a table that starts further down and holds
// "TOTAL:" in any case: a closing totals line, where the reading stops
// without a word. A line without the separator is looked at as it stands,
// a row by its fields, joined by line breaks.
bool IsClosingTotal(QStringView Line, int i, int LineCount, int FirstDataLine);
bool IsClosingTotal(const TCSVLineFields& Fields, int i, int LineCount, int FirstDataLine);
// Tells a line of data without the field separator, unless it holds only
// spaces.
void TellLineLeftOut(TIssueList& LeftOut, QStringView Line, QChar Separator, const QString& Source,
                     qsizetype LineNumber);
// Tells a row that gives no journal line (T as the mapping left it) when
// it holds something: without a date, the amount cell that did not read;
// else the date text that did not read, or that it has neither.
void TellRowLeftOut(TIssueList& LeftOut, const TParsedTransaction& T, const TCSVLineFields& Fields,
                    QStringView Line, const QString& Source, qsizetype LineNumber);
// Tells a row read without its fields from `Width` on, when one of them
// holds something (trailing empty fields are no loss): how many hold
// something, and the first of them.
void TellFieldsPast(TIssueList& LeftOut, const TCSVLineFields& Fields, qsizetype Width, QStringView Line,
                    const QString& Source, qsizetype LineNumber);

// Tells, once for a reading, that no column holds its dates: every line
// takes `Today`, the date of the reading.
void TellLinesDatedToday(TIssueList& LeftOut, const QString& Source, TDate Today);

}  // namespace csvparser_internal
