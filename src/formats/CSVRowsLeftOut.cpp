// What the row reader tells of the lines and rows it leaves out or reads
// only in part.
#include "formats/CSVRowsLeftOut.h"

#include "model/TextHelper.h"
#include "model/rtl.h"

namespace {

// The separator as a message names it.
QString SeparatorName(QChar Separator)
{
    switch (Separator.unicode()) {
    case u',': return QStringLiteral("comma");
    case u';': return QStringLiteral("semicolon");
    case u'\t': return QStringLiteral("tab");
    default: return u'"' + QString(Separator) + u'"';
    }
}

// A left-out line's text as an issue keeps it: a line of megabytes is cut
// (the issue is there to find the line, not to hold it).
QString LeftOutText(QStringView Line)
{
    constexpr qsizetype kMost = 1000;
    return CutIssueValue(Line.left(kMost + 1).toString(), kMost);
}

// True when a field of the row holds more than spaces.
bool HoldsText(const TCSVLineFields& Fields)
{
    for (qsizetype k = 0; k < Fields.Count(); ++k)
        if (!TrimmedView(Fields.Field(k)).isEmpty()) return true;
    return false;
}

// A closing totals line's text: "TOTAL:" in any case.
bool HoldsTotal(const QString& Text)
{
    return rtl::AnsiUpperCase(Text).contains(QStringLiteral("TOTAL:"));
}

}  // namespace

namespace csvparser_internal {

bool IsClosingTotal(QStringView Line, int i, int LineCount, int FirstDataLine)
{
    return i == LineCount - 1 && FirstDataLine > 1 && HoldsTotal(Line.toString());
}

bool IsClosingTotal(const TCSVLineFields& Fields, int i, int LineCount, int FirstDataLine)
{
    if (i != LineCount - 1 || FirstDataLine <= 1) return false;
    QString joined;
    for (qsizetype k = 0; k < Fields.Count(); ++k) {
        if (k > 0) joined += u'\n';
        joined += Fields.Field(k);
    }
    return HoldsTotal(joined);
}

void TellLineLeftOut(TIssueList& LeftOut, QStringView Line, QChar Separator, const QString& Source,
                     qsizetype LineNumber)
{
    if (TrimmedView(Line).isEmpty()) return;
    LeftOut.Add(TIssueCheck::LineLeftOut, [&] {
        return TIssue{0, TIssueCheck::LineLeftOut,
                      {Source, QString::number(LineNumber), SeparatorName(Separator), LeftOutText(Line)}};
    });
}

void TellRowLeftOut(TIssueList& LeftOut, const TParsedTransaction& T, const TCSVLineFields& Fields,
                    QStringView Line, const QString& Source, qsizetype LineNumber)
{
    // Without a date, the amount that did not read was all the row had.
    // Past what the list keeps, the kinds of the row's notes tell it so:
    // the row is counted without its notes being read back.
    if (!LeftOut.Keeps(TIssueCheck::RowLeftOut) &&
        T.HasReadNoteOf({TIssueCheck::AmountNotRead, TIssueCheck::AmountTooLarge})) {
        LeftOut.Add(TIssueCheck::RowLeftOut, [] { return TIssue{}; });
        return;
    }
    for (const TIssue& note : T.ReadNotes())
        if (note.Check == TIssueCheck::AmountNotRead || note.Check == TIssueCheck::AmountTooLarge) {
            LeftOut.Add(TIssueCheck::RowLeftOut, [&] {
                return TIssue{0, TIssueCheck::RowLeftOut,
                              {Source, QString::number(LineNumber), note.Values[0], note.Values[1], LeftOutText(Line)}};
            });
            return;
        }
    if (!HoldsText(Fields)) return;
    if (!T.RawDate().isEmpty()) {
        LeftOut.Add(TIssueCheck::RowDateNotReadNoAmount, [&] {
            return TIssue{0, TIssueCheck::RowDateNotReadNoAmount,
                          {Source, QString::number(LineNumber), LeftOutText(T.RawDate()), LeftOutText(Line)}};
        });
        return;
    }
    LeftOut.Add(TIssueCheck::RowWithoutDateOrAmount, [&] {
        return TIssue{0, TIssueCheck::RowWithoutDateOrAmount, {Source, QString::number(LineNumber), LeftOutText(Line)}};
    });
}

void TellFieldsPast(TIssueList& LeftOut, const TCSVLineFields& Fields, qsizetype Width, QStringView Line,
                    const QString& Source, qsizetype LineNumber)
{
    qsizetype filled = 0;
    qsizetype first = -1;
    for (qsizetype k = Width; k < Fields.Count(); ++k)
        if (!TrimmedView(Fields.Field(k)).isEmpty()) {
            if (first < 0) first = k;
            ++filled;
        }
    if (filled == 0) return;
    LeftOut.Add(TIssueCheck::FieldsPastLastColumn, [&] {
        const QString count = filled == 1 ? QStringLiteral("1 field") : QString::number(filled) + QStringLiteral(" fields");
        return TIssue{0, TIssueCheck::FieldsPastLastColumn,
                      {Source, QString::number(LineNumber), count, LeftOutText(TrimmedView(Fields.Field(first))),
                       LeftOutText(Line)}};
    });
}

void TellLinesDatedToday(TIssueList& LeftOut, const QString& Source, TDate Today)
{
    LeftOut.Add(TIssueCheck::LinesDatedToday, [&] {
        TIssue issue{0, TIssueCheck::LinesDatedToday, {Source}};
        issue.Numbers[0] = Today;
        return issue;
    });
}

}  // namespace csvparser_internal
