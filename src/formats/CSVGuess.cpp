// The configuration guess: separator, header line, header test, column
// headers and the two column-mapping steps run in turn.
#include "formats/CSVParser.h"
#include "formats/CSVKeywords.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/TextHelper.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool& NoHeaderSwitch()
{
    static bool value = false;
    return value;
}

// Keyword lists of the header-line search, parsed once.
struct HeaderLineLists {
    QStringList AccountDetails = TMatchHelper::PrepareKeywords(
        QStringLiteral("\"ACCOUNTNAME\",\"ACCOUNTNUMBER\",\"DATERANGE\""));
    QStringList OpeningBalance = TMatchHelper::PrepareKeywords(QStringLiteral("\"OPENINGBALANCE\""));
    QStringList Total = TMatchHelper::PrepareKeywords(QStringLiteral("\"TOTAL\""));
    QStringList Keywords = TMatchHelper::PrepareKeywords(csvparser_keywords::HeaderKeywordList);
};

const HeaderLineLists& Lists()
{
    static const HeaderLineLists lists;
    return lists;
}

// Only the start of a line counts: a long line is not copied whole.
bool StartsWithKeyword(QStringView s, const QStringList& prepared)
{
    constexpr qsizetype kHead = 4096;
    if (s.size() <= kHead)
        return TMatchHelper::MatchPrepared(s.toString(), prepared, false, true);
    return TMatchHelper::MatchPreparedStart(s, prepared);
}

// A header cell that is really a value: a date or an amount, also after a
// label and a colon ("Balance: 12.00").
bool CellIsValue(const QString& cell)
{
    if (TDateHelper::IsDate(cell) || TAmountHelper::isThisAmount(cell))
        return true;
    const qsizetype colon = cell.indexOf(u':');
    if (colon >= 0) {
        const QString after = rtl::Trim(cell.mid(colon + 1));
        if (TDateHelper::IsDate(after) || TAmountHelper::isThisAmount(after))
            return true;
    }
    return false;
}

// Cells longer than this are looked at after the others of their line,
// and only when their answer can still change the line's.
constexpr qsizetype kLongCell = 1024;

// The letter ClassifyFields gives one field.
void AddFieldClass(QString& result, const QString& field, const QString& EmptyLetter, QChar decimal)
{
    const QString f = rtl::Trim(field);
    if (f.isEmpty()) {
        result += EmptyLetter;
        return;
    }
    TDate date = 0;
    if (TDateHelper::ConvertDate(f, date, 0)) {
        result += u'D';
        return;
    }
    double value = 0;
    if (TAmountHelper::TryConvertAmount(f, value, false)) {
        double whole = 0;
        const bool fraction = std::modf(value, &whole) != 0.0;
        if (fraction || f.contains(u'.') || (decimal != u'.' && f.contains(decimal)))
            result += u'F';
        else
            result += u'N';
        return;
    }
    result += u'S';
}

// The first `count` letters of ClassifyFields (the fields, "E").
QString ClassifyFirst(const TCSVLineFields& Fields, qsizetype count)
{
    QString result;
    const QString empty = QStringLiteral("E");
    const QChar decimal = rtl::Settings().DecimalSeparator;
    for (qsizetype k = 0; k < Fields.Count() && k < count; ++k)
        AddFieldClass(result, Fields.Field(k).toString(), empty, decimal);
    return result;
}

// Hands the non-empty cells of a line to `look` until it answers true
// (then true), the short ones first: the cells longer than kLongCell only
// when `readLong`, given how many there are, answers that they can still
// change the answer.
template <class TLook, class TReadLong>
bool LookShortCellsFirst(const TCSVLineFields& cells, TLook look, TReadLong readLong)
{
    int longCells = 0;
    for (qsizetype k = 0; k < cells.Count(); ++k) {
        const QStringView cell = cells.Field(k);
        if (cell.isEmpty())
            continue;
        if (cell.size() > kLongCell) {
            ++longCells;
            continue;
        }
        if (look(cell))
            return true;
    }
    if (longCells == 0 || !readLong(longCells))
        return false;
    for (qsizetype k = 0; k < cells.Count(); ++k) {
        const QStringView cell = cells.Field(k);
        if (cell.size() <= kLongCell)
            continue;
        if (look(cell))
            return true;
        WorkDone(cell.size());
    }
    return false;
}

// The score of a line's cells: one point per cell holding a header
// keyword, -1000 when a cell is a value. Only a score of at least `least`
// counts; below it the score is only known to be below. A value anywhere
// gives -1000 whatever the order, so the long cells come last and are not
// read at all when even their points could not reach `least`.
int ScoreCells(const TCSVLineFields& cells, const QStringList& keywords, int least)
{
    int nonEmpty = 0;
    for (qsizetype k = 0; k < cells.Count(); ++k)
        if (!cells.Field(k).isEmpty())
            ++nonEmpty;
    if (nonEmpty < least)
        return 0;
    int score = 0;
    const bool value = LookShortCellsFirst(
        cells,
        [&](QStringView view) {
            const QString cell = view.toString();
            if (CellIsValue(cell))
                return true;
            if (TMatchHelper::MatchPrepared(cell, keywords, false, false))
                ++score;
            return false;
        },
        [&](int longCells) { return score + longCells >= least; });
    return value ? -1000 : score;
}

QString FieldName(qint64 oneBased) { return QStringLiteral("Field") + QString::number(oneBased); }

// The comparison key of column names when they are made unique.
QString UniqueKey(const QString& name) { return rtl::UpperCase(rtl::Trim(name)); }

}  // namespace

void SetNoHeaderLine(bool Value) { NoHeaderSwitch() = Value; }
bool NoHeaderLine() { return NoHeaderSwitch(); }

void ResetCSVParserStateForTests()
{
    SetNoHeaderLine(false);
    SetSeparatorOverride(QString());
    SetAutoProfileName(QStringLiteral("[auto]"));
    DefaultSeparators() = QStringList{QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(";"),
                                      QStringLiteral("|")};
}

void DetectSeparatorForConfig(const TTextLines& Lines, TCSVConfig& Config)
{
    Config.CFieldSeparator = DetectFieldSeparator(Lines, PreferredSeparator());
}

// ------------------------------------------------------- header line

int DetectHeaderLine(const TTextLines& Lines, QChar Separator)
{
    if (NoHeaderSwitch())
        return 0;
    const HeaderLineLists& lists = Lists();
    const QStringList& keywords = lists.Keywords;
    const qsizetype n = Lines.size();

    // "Starts with an account-detail word" for lines i-1, i and i+1, each
    // worked out once.
    std::vector<signed char> detail(static_cast<size_t>(n), -1);
    auto isDetail = [&](qsizetype k) {
        if (k < 0 || k >= n)
            return false;
        signed char& d = detail[static_cast<size_t>(k)];
        if (d < 0)
            d = StartsWithKeyword(Lines.view(k), lists.AccountDetails) ? 1 : 0;
        return d == 1;
    };

    int best = 0;
    int result = 0;
    bool twoLineOpen = true;
    TCSVLineFields cells, previousCells;
    for (qsizetype i = 0; i < n; ++i) {
        // An empty line has no cells: it changes nothing (nor does its
        // turn to look at the line before, when that one is empty too or
        // the two-line look is over). A file of millions of empty lines is
        // passed over at once.
        const QStringView line = Lines.view(i);
        if (line.isEmpty() && (!twoLineOpen || i == 0 || Lines.view(i - 1).isEmpty()))
            continue;
        WorkDone(line.size());
        if (isDetail(i) && (isDetail(i + 1) || isDetail(i - 1)))
            continue;
        if (StartsWithKeyword(line, lists.OpeningBalance))
            continue;
        if (line.size() > 5 && (line.at(5) == u' ' || line.at(5) == u':')
            && StartsWithKeyword(line, lists.Total))
            continue;

        cells.Split(line, Separator);

        // A summary line with a date in its second or fourth cell, followed
        // by a line that begins with a date: the table starts there. Only
        // the first four letters of the one and the first of the other
        // count.
        if (i > 0 && twoLineOpen) {
            previousCells.Split(Lines.view(i - 1), Separator);
            if (cells.Count() > 0) {
                twoLineOpen = false;
                const QString previousPattern = ClassifyFirst(previousCells, 4);
                if ((previousPattern.startsWith(u"ND") || previousPattern.startsWith(u"SD")
                     || previousPattern.startsWith(u"SSSD"))
                    && ClassifyFirst(cells, 1).startsWith(u'D')) {
                    result = static_cast<int>(i);
                    continue;
                }
            }
        }

        bool allBlank = true;
        for (qsizetype k = 0; k < cells.Count(); ++k)
            if (!TrimmedView(cells.Field(k)).isEmpty()) {
                allBlank = false;
                break;
            }
        if (allBlank)
            continue;

        // Only a score above the best so far and of at least 3 counts.
        const int score = ScoreCells(cells, keywords, std::max(3, best + 1));
        if (score > best && score >= 3) {
            best = score;
            result = static_cast<int>(i);
        }
        if (i > 1000)
            break;
    }
    return result;
}

bool HeaderLineIsHeader(const TTextLines& Lines, QChar Separator, int StartLine)
{
    if (StartLine < 1 || Lines.size() < static_cast<qint64>(StartLine))
        return false;
    // Blank once the separators are taken out and the ends trimmed: every
    // character is a separator or a blank.
    const QStringView view = Lines.view(StartLine - 1);
    bool blank = true;
    for (QChar c : view)
        if (c != Separator && c.unicode() > 32) {
            blank = false;
            break;
        }
    if (blank)
        return false;
    TCSVLineFields cells;
    cells.Split(view, Separator);
    // Not a header when one cell is a date and another an amount, in any
    // order: the long cells come last, and are not read when they cannot
    // change the answer (a single cell is never both).
    bool sawDate = false, sawAmount = false;
    const bool dateAndAmount = LookShortCellsFirst(
        cells,
        [&](QStringView view) {
            const QString cell = view.toString();
            if (TDateHelper::IsDate(cell))
                sawDate = true;
            else if (TAmountHelper::isThisAmount(cell))
                sawAmount = true;
            return sawDate && sawAmount;
        },
        [&](int longCells) { return !(longCells == 1 && !sawDate && !sawAmount); });
    return !dateAndAmount;
}

QString ClassifyFields(const QStringList& Fields, const QString& EmptyLetter)
{
    QString result;
    const QChar decimal = rtl::Settings().DecimalSeparator;
    for (const QString& field : Fields)
        AddFieldClass(result, field, EmptyLetter, decimal);
    return result;
}

// ------------------------------------------------------ column headers

bool BuildColumnHeaders(const TTextLines& Lines, QStringList& Headers, const TCSVConfig& Config)
{
    Headers.clear();
    const qint64 start = Config.StartLine;
    const qint64 count = Lines.size();
    if (start <= 0 || count < start)
        return false;

    TCSVLineFields fields;
    fields.Split(Lines.view(start - 1), Config.CFieldSeparator);
    fields.ToList(Headers);
    for (qsizetype k = 0; k < Headers.size(); ++k)
        if (!Config.CHasHeader || Headers.at(k).isEmpty())
            Headers[k] = FieldName(k + 1);

    // A first data row wider than the header names its extra columns, when
    // one more line follows it.
    if (count > start + 1) {
        fields.Split(Lines.view(start), Config.CFieldSeparator);
        while (fields.Count() > Headers.size())
            Headers.append(FieldName(Headers.size() + 1));
    }

    // Make the names unique: for each position in turn, every later name
    // equal to it (blanks trimmed, letters a-z upper-cased) gets its own
    // 0-based index appended. Names are bucketed by key, so a line with
    // very many cells costs no more than its length.
    const qsizetype h = Headers.size();
    if (h < 2)
        return true;  // one name is unique
    QHash<QString, std::vector<qsizetype>> buckets;
    buckets.reserve(h);
    std::vector<QString> keys(static_cast<size_t>(h));
    for (qsizetype k = 0; k < h; ++k) {
        keys[static_cast<size_t>(k)] = UniqueKey(Headers.at(k));
        buckets[keys[static_cast<size_t>(k)]].push_back(k);
    }
    for (qsizetype i = 0; i < h; ++i) {
        const QString key = keys[static_cast<size_t>(i)];
        auto it = buckets.find(key);
        if (it == buckets.end())
            continue;
        std::vector<qsizetype> positions = std::move(it.value());
        buckets.erase(it);
        for (qsizetype j : positions) {
            if (j <= i || keys[static_cast<size_t>(j)] != key)
                continue;
            Headers[j] = Headers.at(j) + QString::number(j);
            keys[static_cast<size_t>(j)] = UniqueKey(Headers.at(j));
            buckets[keys[static_cast<size_t>(j)]].push_back(j);
        }
        // Positions at or before i never change again; keep only later ones
        // that still wait in this bucket (none do: all were renamed above).
    }
    return true;
}

// ------------------------------------------------------------- guess

TCSVConfig GuessCSVConfig(const TTextLines& Lines, TConvertToContext Context, const QString& DateFormat)
{
    TCSVConfig result;
    ClearCSVConfig(result);
    result.CDateFormat = DateFormat;
    DetectSeparatorForConfig(Lines, result);
    StepNow();
    result.StartLine = NoHeaderSwitch() ? 0 : DetectHeaderLine(Lines, result.CFieldSeparator) + 1;
    StepNow();
    result.CHasHeader = result.StartLine > 0
                        && HeaderLineIsHeader(Lines, result.CFieldSeparator, result.StartLine);
    if (result.CHasHeader) {
        MapColumnsByHeader(Lines, Context, result);
        StepNow();
        MapColumnsByData(Lines, Context, result);
        result.ReadyWithoutReview = true;
    } else {
        result.ReadyWithoutReview = MapColumnsByData(Lines, Context, result);
    }
    return result;
}
