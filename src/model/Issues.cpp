/*
 * Turns an issue into the text and line a user reads. The issue's check picks its row in
 * kIssueChecks, which gives the level, the text with "%1" to "%5" and how each value is rendered.
 * AppendFilled puts the rendered values into that text, each first cut by CutIssueValue. A stale
 * formula then adds a tail, and IssueLine puts the row and the level's word in front. The
 * TIssueList members here sit beside the template Add in the header and share its per-check kept
 * and not-kept counters.
 */
#include "model/Issues.h"

#include "model/EnumTable.h"
#include "model/rtl.h"

#include <QChar>
#include <cmath>

namespace {

using IssueLevel::Critical;
using IssueLevel::Warning;

using TValues = std::array<TIssueValue, kMaxIssueValues>;

// Rows that name fewer members leave Cell at None and every Values slot at its zero value,
// TIssueValue::Text, the first enumerator.
struct TCheckInfo {
    TIssueCheck Check;
    uint8_t Level;
    const char16_t* Text;  // "%1" to "%5" take the values
    TIssueCell Cell = TIssueCell::None;  // the cell of the line a note of the check is about
    TValues Values{};                    // how each value is given (all texts when not named)
};

// The end of the text of an issue whose cell holds a stale result: %1 the
// formula (TIssue::StaleFormula).
constexpr const char16_t* kStaleResultText =
    u"; it is the stored result of the formula %1, which the workbook asks to be calculated again when it opens";

// Short names so that each row of kIssueChecks fits: the first three name a cell of the line, the
// rest name how a value is rendered.
constexpr TIssueCell NoCell = TIssueCell::None;
constexpr TIssueCell DateCell = TIssueCell::Date;
constexpr TIssueCell AmountCell = TIssueCell::Amount;
constexpr TIssueValue Text = TIssueValue::Text;
constexpr TIssueValue Cell = TIssueValue::Cell;
constexpr TIssueValue Number = TIssueValue::Number;
constexpr TIssueValue Day = TIssueValue::Day;
constexpr TIssueValue OtherDay = TIssueValue::OtherDay;

// Every check: its level, its text, the cell its note is about and how its
// values are given, one row per check in enum order.
constexpr TCheckInfo kIssueChecks[] = {
    {TIssueCheck::DateLooksWrong, Warning, u"Date does not look correct"},
    {TIssueCheck::DebitNegative, Critical, u"Debit amount cannot be negative."},
    {TIssueCheck::CreditNegative, Critical, u"Credit amount cannot be negative."},
    {TIssueCheck::AccountNameMissing, Critical, u"Account Name is missing"},
    {TIssueCheck::AccountNumberMissing, Critical, u"Account Number is missing"},
    {TIssueCheck::SubaccountLevels, Critical,
     u"Subaccount level (%1 vs %2) for the account name (%3) and the account number (%4) do not match. "},
    {TIssueCheck::AccountNameTooDeep, Critical, u"Account Name (%1) cannot have more than 100 levels"},
    {TIssueCheck::AccountNumberTooDeep, Critical, u"Account Number (%1) cannot have more than 100 levels"},
    {TIssueCheck::AccountNameTooLong, Critical, u"Account Name (%1) cannot be longer than 31 characters"},
    {TIssueCheck::AccountNumberTooLong, Critical, u"Account Number (%1) cannot be longer than 7 characters"},
    {TIssueCheck::EntryTooLong, Critical, u"Entry number (%1) cannot be longer than 11 characters"},
    {TIssueCheck::AccountTypeMissing, Critical, u"Account Type (Bank, Income, Expense, etc.) is missing"},
    {TIssueCheck::AccountTypeUnknown, Critical, u"Account Type \"%1\" is not recognized"},
    {TIssueCheck::NameTooDeep, Critical, u"Name (%1) cannot have more than 100 levels"},
    {TIssueCheck::NameTooLong, Critical, u"Name (%1) cannot be longer than 41 characters"},
    {TIssueCheck::NameTypeMissing, Critical,
     u"Name Type for \"%1\" is missing (is it Vendor, Customer, Employee, Other?)"},
    {TIssueCheck::NameTypeInvalid, Critical,
     u"Invalid Name Type for \"%1\" (allowed types are Vendor, Customer, Employee, Other)"},
    {TIssueCheck::TextNotEncodable, Warning,
     u"%1 \"%2\" holds characters that the output encoding %3 cannot write: each is written as \"?\" "
     u"(the encoding UTF8 writes them all)"},
    {TIssueCheck::AccountCutForIIF, Warning,
     u"Account \"%1\" has a level longer than 41 characters: the IIF file names the account \"%2\""},
    {TIssueCheck::DatesDifferInEntry, Critical, u"Dates must be the same within an entry."},
    {TIssueCheck::EntryNotBalanced, Critical, u"Entry #%1 is not balanced (diff:%2)"},
    {TIssueCheck::DateNotRead, Warning,
     u"Date \"%1\" does not read as a date: the date of the row before, \"%2\", is used", DateCell},
    {TIssueCheck::FirstDateNotRead, Warning,
     u"Date \"%1\" does not read as a date, and no row before it has one: the empty date, 30 December 1899, "
     u"is used", DateCell},
    {TIssueCheck::AmountNotRead, Warning, u"%1 \"%2\" does not read as an amount: 0 is used", AmountCell},
    {TIssueCheck::AmountTooLarge, Warning, u"%1 \"%2\" is larger than 999,999,999,999.99: 0 is used",
     AmountCell},
    {TIssueCheck::AmountBelowLimit, Warning,
     u"%1 \"%2\" is below -999,999,999,999.99: its value is used all the same (digits past the 15th written "
     u"rounded)", AmountCell},
    {TIssueCheck::AmountOnBothSides, Warning,
     u"%1 \"%2\" and %3 \"%4\" are both on the row: %1 is used, %3 is left out", AmountCell},
    {TIssueCheck::AmountLeftOut, Warning,
     u"%1 \"%2\" is read as %3: the characters that are no part of an amount are left out", AmountCell},
    {TIssueCheck::QuoteNotClosed, Warning,
     u"%1: the quoted field opened on line %2 is never closed, so the lines after it (%3) were joined into its record"},
    {TIssueCheck::QuoteNotClosedAtEnd, Warning, u"%1: the quoted field opened on line %2, the last line, is never closed"},
    {TIssueCheck::RowLeftOut, Warning,
     u"%1, line %2: the row is left out: it has no date, and its %3 \"%4\" gives no amount: %5"},
    {TIssueCheck::LineLeftOut, Warning, u"%1, line %2: the line is left out: it holds no %3: %4"},
    {TIssueCheck::RowWithoutDateOrAmount, Warning, u"%1, line %2: the row is left out: it has no date and no amount: %3"},
    {TIssueCheck::RowDateNotReadNoAmount, Warning,
     u"%1, line %2: the row is left out: its date \"%3\" does not read, and it has no amount: %4"},
    {TIssueCheck::FieldsPastLastColumn, Warning,
     u"%1, line %2: the row is read without %3 past the last column, the first \"%4\": %5"},
    {TIssueCheck::LinesDatedToday, Warning,
     u"%1: no column is mapped to the date, so every line is dated today, %2", NoCell, {Text, Day}},
    {TIssueCheck::ShownAmountDiffers, Warning,
     u"%1 \"%2\" is read as cell %3 shows it, but the cell holds %4", AmountCell, {Text, Text, Cell, Number}},
    {TIssueCheck::ShownAmountNotRead, Warning,
     u"%1 \"%2\" of cell %3 does not read as an amount: 0 is used, but the cell holds %4", AmountCell,
     {Text, Text, Cell, Number}},
    {TIssueCheck::ShownDateDiffers, Warning,
     u"%1 \"%2\" of cell %3 is read as %4, but the cell holds %5", DateCell, {Text, Text, Cell, OtherDay, Day}},
    {TIssueCheck::ShownDateNotRead, Warning,
     u"%1 \"%2\" of cell %3 does not read as a date: the date of the row before, \"%4\", is used, but the cell "
     u"holds %5",
     DateCell, {Text, Text, Cell, Text, Day}},
    {TIssueCheck::ShownFirstDateNotRead, Warning,
     u"%1 \"%2\" of cell %3 does not read as a date, and no row before it has one: the empty date, 30 December "
     u"1899, is used, but the cell holds %4",
     DateCell, {Text, Text, Cell, Day}},
    {TIssueCheck::CellErrorAsAmount, Warning, u"%1: cell %2 holds the error %3: 0 is used", AmountCell, {Text, Cell}},
    {TIssueCheck::CellErrorAsDate, Warning,
     u"%1: cell %2 holds the error %3: the date of the row before, \"%4\", is used", DateCell, {Text, Cell}},
    {TIssueCheck::CellErrorAsFirstDate, Warning,
     u"%1: cell %2 holds the error %3, and no row before it has a date: the empty date, 30 December 1899, is used",
     DateCell, {Text, Cell}},
    {TIssueCheck::CellErrorAsText, Warning, u"%1: cell %2 holds the error %3: the text \"%4\" is used", NoCell,
     {Text, Cell}},
    {TIssueCheck::FormulaWithoutResult, Warning,
     u"%1, cell %2: the formula %3 has no stored result, so the cell is read as empty", NoCell, {Text, Cell}},
    {TIssueCheck::FormulaResultStale, Warning,
     u"%1, cell %2: the workbook asks for its formulas to be calculated again when it opens; the stored result "
     u"\"%4\" of the formula %3 is read as it stands",
     NoCell, {Text, Cell}},
    {TIssueCheck::HiddenCellRead, Warning, u"%1: the sheet hides %2; it is read like the others"},
    {TIssueCheck::HiddenCellsRead, Warning, u"%1: the sheet hides %2; they are read like the others"},
    {TIssueCheck::HiddenSheetRead, Warning, u"%1: the active sheet \"%2\" is hidden; it is read like a shown sheet"},
    {TIssueCheck::LinesNotFilled, Warning,
     u"%1 of %2 lines have no date, no account and no amount: no mapped column filled them. Check the column mapping."},
};

// Info indexes the table by the check's number, so the build fails unless there are exactly Count
// rows and row i holds check i. A check added to the enum without its row does not compile.
static_assert(KeyedByEnum(kIssueChecks, std::size_t(TIssueCheck::Count),
                          [](const TCheckInfo& c) { return c.Check; }),
              "one row per check, in enum order");

// Gives the table row of a check by direct index.
const TCheckInfo& Info(TIssueCheck check)
{
    const auto i = std::size_t(check);
    // A number past the table, such as TIssueCheck::Count itself, reads row 0 instead of memory
    // past the end.
    return kIssueChecks[i < std::size(kIssueChecks) ? i : 0];
}

}  // namespace

// With "abcdefgh" and MaxValue 5, keep is 4 and the result is "abcd…", five characters in all.
QString CutIssueValue(const QString& value, qsizetype MaxValue)
{
    // The default -1 and also 0 keep the value whole, as does a value of MaxValue characters or
    // fewer.
    if (MaxValue < 1 || value.size() <= MaxValue)
        return value;
    qsizetype keep = MaxValue - 1;
    // When the last kept unit is the first half of a surrogate pair, that half is dropped too, so
    // the result is one unit shorter. With MaxValue 1, keep is 0 and the result is "…" alone.
    if (keep > 0 && value.at(keep - 1).isHighSurrogate())
        --keep;
    return value.left(keep) + QChar(0x2026);
}

// Only the values 5 and 10 have a word; any other level gives an empty word, and IssueLine then
// starts with " - ".
QString IssueLevel::Word(uint8_t level)
{
    switch (level) {
    case Warning: return QStringLiteral("Warning");
    case Critical: return QStringLiteral("Critical");
    default: return QString();
    }
}

uint8_t IssueCheckLevel(TIssueCheck check)
{
    return Info(check).Level;
}

TIssueCell IssueCheckCell(TIssueCheck check)
{
    return Info(check).Cell;
}

// Bijective base 26, one letter per step from the right. For 28, (27 % 26) = 1 gives 'B' and
// column becomes 1; then 0 gives 'A', making "AB". Column 0 gives an empty string.
QString SheetColumnName(uint32_t column)
{
    QString letters;
    while (column > 0) {
        const uint32_t d = (column - 1) % 26;
        letters.prepend(QChar(char16_t(u'A' + d)));
        column = (column - 1) / 26;
    }
    return letters;
}

namespace {

// The floor drops the time of day before decoding, so 45306.75 and 45306.0 give the same day. The
// date is written as zero-padded year-month-day.
QString DayText(double date)
{
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(std::floor(date), y, m, d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}

// Value `slot` of an issue as its check's text takes it.
QString ValueText(const TIssue& issue, const TCheckInfo& info, std::size_t slot)
{
    // Slot picks only the kind. Number, Day and OtherDay ignore the slot and read Numbers[0] or
    // Numbers[1]. Cell ignores it too, so column 4 and row 5 give "D5" in whatever slot names
    // Cell.
    switch (info.Values[slot]) {
    case TIssueValue::Text: return issue.Values[slot];
    case TIssueValue::Cell: return SheetColumnName(issue.SheetColumn) + QString::number(issue.SheetRow);
    case TIssueValue::Number: return QString::number(issue.Numbers[0], 'g', 15);
    case TIssueValue::Day: return DayText(issue.Numbers[0]);
    case TIssueValue::OtherDay: return DayText(issue.Numbers[1]);
    }
    // Reached only for a kind outside the enum, which renders as an empty value.
    return QString();
}

// Appends `text` with each "%1" to "%5" replaced by value(0) to value(4).
template <class TValue>
void AppendFilled(QString& out, std::u16string_view text, TValue&& value)
{
    // The loop stops one short of the end, so a '%' as the last character is never taken for a
    // marker and is copied as text.
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char16_t d = text[i + 1];
        // Only '%' followed by '1' to '5' is a marker; "%0", "%6" or "%%" stay in the output as
        // written.
        if (text[i] != u'%' || d < u'1' || d > u'0' + kMaxIssueValues)
            continue;
        // Copies the text between the previous marker and this one. The value then goes in, and i
        // steps past both characters of the marker. For "Entry #%1 is not balanced (diff:%2)", the
        // pieces are "Entry #", value 0, " is not balanced (diff:", value 1 and ")".
        out.append(QStringView(text.substr(from, i - from)));
        out.append(value(std::size_t(d - u'1')));
        from = i + 2;
        ++i;
    }
    // The text after the last marker, or the whole text when there is none.
    out.append(QStringView(text.substr(from)));
}

}  // namespace

QString IssueText(const TIssue& issue, qsizetype MaxValue)
{
    const TCheckInfo& info = Info(issue.Check);
    QString out;
    // Each value is rendered first and cut afterwards, so MaxValue also bounds a cell name or a
    // number's digits. A marker used twice, as "%1" in AmountOnBothSides, renders its value twice.
    AppendFilled(out, info.Text,
                 [&](std::size_t slot) { return CutIssueValue(ValueText(issue, info, slot), MaxValue); });
    // The stale-result tail has only "%1", so its lambda ignores the slot and always gives the
    // formula, cut like the other values.
    if (!issue.StaleFormula.isEmpty())
        AppendFilled(out, kStaleResultText,
                     [&](std::size_t) { return CutIssueValue(issue.StaleFormula, MaxValue); });
    return out;
}

// The level's word comes from IssueLevel::Word, so a level with no word leaves the line starting
// at " - " after the row prefix.
QString IssueLine(int row, uint8_t level, const QString& text)
{
    const QString word = IssueLevel::Word(level);
    if (row > 0)
        return QStringLiteral("Row ") + QString::number(row) + QStringLiteral(": ") + word + QStringLiteral(" - ") +
               text;
    return word + QStringLiteral(" - ") + text;
}

QString IssueLine(const TIssue& issue, qsizetype MaxValue)
{
    return IssueLine(issue.Row, IssueCheckLevel(issue.Check), IssueText(issue, MaxValue));
}

void AddIssue(QStringList* list, int row, uint8_t level, const QString& text)
{
    // A null list makes this a no-op, so callers that gather nothing can pass nullptr.
    if (list)
        list->append(IssueLine(row, level, text));
}

void TIssueList::append(const TIssue& issue)
{
    // Goes through the same Add as the template callers, so the per-check cap and counters apply
    // alike. The lambda's copy of the issue is made only when the check still has room.
    Add(issue.Check, [&issue] { return issue; });
}

TIssueList& TIssueList::operator+=(const QList<TIssue>& issues)
{
    // Issues are added in list order; the cap counts each check on its own, so an early flood of
    // one check does not push out another's issues.
    for (const TIssue& issue : issues)
        append(issue);
    return *this;
}

qsizetype TIssueList::NotKeptTotal() const
{
    qsizetype n = 0;
    // Sums the counted-only issues of every check.
    for (const qsizetype count : FNotKept)
        n += count;
    return n;
}

void TIssueList::clear()
{
    FKept.clear();
    // Also hands back the storage a large load grew, which clear() alone would keep.
    FKept.shrink_to_fit();
    // Zeroing both counters lets every check keep issues again under the unchanged FCap.
    FKeptOf.fill(0);
    FNotKept.fill(0);
}
