// Issue lines: the checks that raise them (one table gives each check its
// level and its text), an issue as the check that raised it with its row
// and the values its text names, and the sink where checks add issues.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Issue levels: how much an issue matters. An issue line shows the word of
// its level; where issues are gathered, a lowest level (MinLevel) says
// which of them are kept.
namespace IssueLevel {
inline constexpr uint8_t Warning = 5;    // "Warning": the line may be wrong
inline constexpr uint8_t Critical = 10;  // "Critical": the line cannot go out as it is
// MinLevel values: every issue (the Issues tab, the command line's
// warnings), or the critical ones only (the gate before a QBJ file).
inline constexpr uint8_t Every = 1;
inline constexpr uint8_t CriticalOnly = 9;
// The word an issue line shows for a level; empty for a level of no word.
QString Word(uint8_t level);
}  // namespace IssueLevel

// The checks that raise issues. Each has one level and one text, whose
// "%1" to "%5" take the issue's values (kIssueChecks in Issues.cpp, one row
// per check in this order).
enum class TIssueCheck : uint8_t {
    // The journal check, line by line.
    DateLooksWrong,
    DebitNegative,
    CreditNegative,
    AccountNameMissing,
    AccountNumberMissing,
    SubaccountLevels,      // %1 name levels, %2 number levels, %3 name, %4 number
    AccountNameTooDeep,    // %1 the account name
    AccountNumberTooDeep,  // %1 the account number
    AccountNameTooLong,    // %1 the level
    AccountNumberTooLong,  // %1 the level
    EntryTooLong,          // %1 the entry number
    AccountTypeMissing,
    AccountTypeUnknown,    // %1 the type text
    NameTooDeep,           // %1 the name
    NameTooLong,           // %1 the level
    NameTypeMissing,       // %1 the name
    NameTypeInvalid,       // %1 the name
    TextNotEncodable,      // %1 the field, %2 its text, %3 the output encoding
    AccountCutForIIF,      // %1 the account, %2 the account an IIF file names
    // The journal check, entry by entry.
    DatesDifferInEntry,
    EntryNotBalanced,      // %1 the entry number, %2 the difference
    // What a load could not take as the source gave it.
    DateNotRead,           // %1 the cell's text, %2 the date text used instead
    FirstDateNotRead,      // %1 the cell's text (no row before it has a date)
    AmountNotRead,         // %1 the column, %2 the cell's text
    AmountTooLarge,        // %1 the column, %2 the cell's text
    AmountBelowLimit,      // %1 the column, %2 the cell's text
    AmountOnBothSides,     // %1 the column used, %2 its text, %3 the column left out, %4 its text
    AmountLeftOut,         // %1 the column, %2 the cell's text, %3 the amount read ("3.00")
    QuoteNotClosed,        // %1 the source, %2 the line, %3 the lines taken in
    QuoteNotClosedAtEnd,   // %1 the source, %2 the line (the last, nothing taken in)
    RowLeftOut,            // %1 the source, %2 the line, %3 the column, %4 the cell's text, %5 the row's text
    LineLeftOut,           // %1 the source, %2 the line, %3 the separator's name, %4 the line's text
    RowWithoutDateOrAmount,  // %1 the source, %2 the line, %3 the row's text
    RowDateNotReadNoAmount,  // %1 the source, %2 the line, %3 the date cell's text, %4 the row's text
    FieldsPastLastColumn,  // %1 the source, %2 the line, %3 how many ("2 fields"), %4 the first, %5 the row's text
    LinesDatedToday,       // %1 the source, %2 the date used (Numbers[0]): no column is mapped to the date
    // What a workbook's cells show other than they hold (the text shown is read).
    // The cell is the issue's sheet cell, the value held Numbers[0], the
    // date read Numbers[1].
    ShownAmountDiffers,    // %1 the column, %2 the text shown, %3 the cell, %4 the value it holds
    ShownAmountNotRead,    // %1 the column, %2 the text shown, %3 the cell, %4 the value it holds
    ShownDateDiffers,      // %1 the column, %2 the text shown, %3 the cell, %4 the date read, %5 the date held
    ShownDateNotRead,      // %1 the column, %2 the text shown, %3 the cell, %4 the date text used, %5 the date held
    ShownFirstDateNotRead, // %1 the column, %2 the text shown, %3 the cell, %4 the date held
    CellErrorAsAmount,     // %1 the column, %2 the cell, %3 the error value
    CellErrorAsDate,       // %1 the column, %2 the cell, %3 the error value, %4 the date text used
    CellErrorAsFirstDate,  // %1 the column, %2 the cell, %3 the error value
    CellErrorAsText,       // %1 the column, %2 the cell, %3 the error value, %4 the text written for it
    FormulaWithoutResult,  // %1 the source and sheet, %2 the cell, %3 the formula
    FormulaResultStale,    // %1 the source and sheet, %2 the cell, %3 the formula, %4 the result read
    HiddenCellRead,        // %1 the source and sheet, %2 the row or column hidden
    HiddenCellsRead,       // %1 the source and sheet, %2 the rows and columns hidden
    HiddenSheetRead,       // %1 the source, %2 the sheet
    // The journal as a whole.
    LinesNotFilled,        // %1 the lines that no mapped column filled, %2 all lines
    Count
};

inline constexpr int kMaxIssueValues = 5;

// The cell of a journal line that a check's note on the line is about:
// an edit of the line's date or amount makes that cell the user's own,
// and the notes about it go.
enum class TIssueCell : uint8_t { None, Date, Amount };

// How a check's text takes one of its values. Most are texts (TIssue::
// Values); a workbook cell and the numbers a few checks name are kept as
// numbers and made into their texts only when the issue's text is made.
enum class TIssueValue : uint8_t {
    Text,      // Values[i]
    Cell,      // the sheet cell SheetRow, SheetColumn: "D5"
    Number,    // Numbers[0] to 15 significant digits: "1234.5"
    Day,       // Numbers[0], a date, as its day: "2024-01-15"
    OtherDay,  // Numbers[1] as its day
};

// One issue: the check that raised it, the row of its line (0: none) and
// the values its text names: texts, and for the checks that take them
// (TIssueValue) a workbook cell and numbers.
struct TIssue {
    int Row = 0;
    TIssueCheck Check = TIssueCheck::DateLooksWrong;
    std::array<QString, kMaxIssueValues> Values;
    uint32_t SheetRow = 0;     // 1-based
    uint32_t SheetColumn = 0;  // 1-based
    std::array<double, 2> Numbers{};
    // The formula whose stored result the cell of the issue holds, in a
    // workbook that asks for its formulas to be calculated again when it
    // opens ("=NA()", or "in the cell" when the file keeps no text): the
    // issue's text ends saying so. Empty for any other issue.
    QString StaleFormula{};
    bool operator==(const TIssue&) const = default;
};

// The level of a check.
uint8_t IssueCheckLevel(TIssueCheck check);
// The cell of a line that a check's note is about.
TIssueCell IssueCheckCell(TIssueCheck check);
// "A", "Z", "AA", ... for a 1-based sheet column.
QString SheetColumnName(uint32_t column);
// `value`, or its first MaxValue - 1 characters and "…" when it is longer
// than MaxValue (MaxValue >= 1; a pair of surrogates is not parted); a
// negative MaxValue keeps it whole.
QString CutIssueValue(const QString& value, qsizetype MaxValue);
// The text of an issue: its check's text with the values put in, and then
// the formula of a stale result (StaleFormula) when it has one. A value
// longer than MaxValue characters (MaxValue >= 1) is cut and ends with "…";
// a negative MaxValue keeps every value whole.
QString IssueText(const TIssue& issue, qsizetype MaxValue = -1);
// "Row 12: Critical - text", or "Warning - text" for a row <= 0, with the
// level's word (IssueLevel::Word; empty for a level of no word).
QString IssueLine(int row, uint8_t level, const QString& text);
// The line of an issue (IssueText with MaxValue).
QString IssueLine(const TIssue& issue, qsizetype MaxValue = -1);
// Appends IssueLine(row, level, text) to `list` (nothing when list is nullptr).
void AddIssue(QStringList* list, int row, uint8_t level, const QString& text);

// Where a check adds its issues, and the one place they are filtered by
// level: an issue below the sink's MinLevel is dropped, and a check need
// not test its level itself. The issues kept go to the receiver (none:
// they are only counted, as when a journal is only tested), each handed
// over as it is found, so that a long journal's lines need not all be
// made nor held at once. An issue names its check, so that a receiver can
// tell the issues of one check from those of another whatever values
// their texts hold.
class TIssueSink {
public:
    using TReceiver = std::function<void(const TIssue& issue)>;

    // Keeps nothing and receives nothing.
    TIssueSink() = default;
    // Keeps the issues of level MinLevel or above; `receiver` may be empty.
    TIssueSink(TReceiver receiver, uint8_t MinLevel) : FReceiver(std::move(receiver)), FMinLevel(MinLevel) {}

    // True when an issue of `level` is kept.
    bool Keeps(uint8_t level) const { return level >= FMinLevel; }
    bool Keeps(TIssueCheck check) const { return Keeps(IssueCheckLevel(check)); }
    // Adds an issue of `check` at `row` with its values: true when it is
    // kept (handed to the receiver, when there is one), false when its
    // check's level is below MinLevel.
    template <class... TValues>
    bool Add(int row, TIssueCheck check, TValues&&... values) const
    {
        static_assert(sizeof...(TValues) <= kMaxIssueValues, "an issue text takes at most five values");
        if (!Keeps(check))
            return false;
        if (FReceiver) {
            TIssue issue{row, check, {QString(std::forward<TValues>(values))...}};
            FReceiver(issue);
        }
        return true;
    }
    // Adds an issue made beforehand (as Add above).
    bool AddIssue(const TIssue& issue) const
    {
        if (!Keeps(issue.Check))
            return false;
        if (FReceiver)
            FReceiver(issue);
        return true;
    }

private:
    TReceiver FReceiver;
    uint8_t FMinLevel = UINT8_MAX;
};

// Issues gathered as they are found, in order, where each check keeps its
// first `cap` issues and only counts the rest: a load that leaves out
// millions of lines holds the few of them anyone reads, and their number.
class TIssueList {
public:
    static constexpr qsizetype KeepAll = -1;

    explicit TIssueList(qsizetype cap = KeepAll) : FCap(cap) {}

    // The issues of one check kept from now on (KeepAll: every one).
    void SetCap(qsizetype cap) { FCap = cap; }
    // True when the next issue of `check` is kept rather than counted.
    bool Keeps(TIssueCheck check) const { return FCap < 0 || FKeptOf[Index(check)] < FCap; }
    // Adds an issue: kept when its check has room, else counted.
    void append(const TIssue& issue);
    // Adds an issue of `check` whose values `make` gives (a TIssue); it is
    // made only when it is kept.
    template <class TMake>
    void Add(TIssueCheck check, TMake&& make)
    {
        if (Keeps(check)) {
            FKept.push_back(make());
            ++FKeptOf[Index(check)];
        } else {
            ++FNotKept[Index(check)];
        }
    }
    // Adds every issue of `issues` in turn.
    TIssueList& operator+=(const QList<TIssue>& issues);

    // The issues kept, in the order they were added.
    const std::vector<TIssue>& Kept() const { return FKept; }
    std::vector<TIssue>::const_iterator begin() const { return FKept.begin(); }
    std::vector<TIssue>::const_iterator end() const { return FKept.end(); }
    // The issues of `check` kept.
    qsizetype KeptOf(TIssueCheck check) const { return FKeptOf[Index(check)]; }
    // The issues of `check` only counted.
    qsizetype NotKept(TIssueCheck check) const { return FNotKept[Index(check)]; }
    bool isEmpty() const { return FKept.empty() && NotKeptTotal() == 0; }
    qsizetype NotKeptTotal() const;
    // Empties the list; the cap stays.
    void clear();

private:
    static std::size_t Index(TIssueCheck check) { return std::size_t(check); }
    qsizetype FCap = KeepAll;
    std::vector<TIssue> FKept;
    std::array<qsizetype, std::size_t(TIssueCheck::Count)> FKeptOf{};
    std::array<qsizetype, std::size_t(TIssueCheck::Count)> FNotKept{};
};
