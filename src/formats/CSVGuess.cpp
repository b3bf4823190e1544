// The configuration guess: separator, header line, header test, column
// headers and the two column-mapping steps run in turn.
#include "formats/CSVParser.h"
#include "formats/CSVKeywords.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/rtl.h"

#include <QHash>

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

bool StartsWithKeyword(const QString& s, const QStringList& prepared)
{
    return TMatchHelper::MatchPrepared(s, prepared, false, true);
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
            d = StartsWithKeyword(Lines.at(k), lists.AccountDetails) ? 1 : 0;
        return d == 1;
    };

    int best = 0;
    int result = 0;
    bool twoLineOpen = true;
    QStringList cells, previousCells;
    for (qsizetype i = 0; i < n; ++i) {
        // An empty line has no cells: it changes nothing (nor does its
        // turn to look at the line before, when that one is empty too or
        // the two-line look is over). A file of millions of empty lines is
        // passed over at once.
        if (Lines.view(i).isEmpty() && (!twoLineOpen || i == 0 || Lines.view(i - 1).isEmpty()))
            continue;
        const QString line = Lines.at(i);
        if (isDetail(i) && (isDetail(i + 1) || isDetail(i - 1)))
            continue;
        if (StartsWithKeyword(line, lists.OpeningBalance))
            continue;
        if (line.size() > 5 && (line.at(5) == u' ' || line.at(5) == u':')
            && StartsWithKeyword(line, lists.Total))
            continue;

        SplitDelimitedLine(line, cells, Separator);

        // A summary line with a date in its second or fourth cell, followed
        // by a line that begins with a date: the table starts there.
        if (i > 0 && twoLineOpen) {
            SplitDelimitedLine(Lines.at(i - 1), previousCells, Separator);
            const QString previousPattern = ClassifyFields(previousCells, QStringLiteral("E"));
            const QString pattern = ClassifyFields(cells, QStringLiteral("E"));
            if (!pattern.isEmpty()) {
                twoLineOpen = false;
                if ((previousPattern.startsWith(u"ND") || previousPattern.startsWith(u"SD")
                     || previousPattern.startsWith(u"SSSD"))
                    && pattern.startsWith(u'D')) {
                    result = static_cast<int>(i);
                    continue;
                }
            }
        }

        bool allBlank = true;
        for (const QString& c : cells)
            if (!rtl::Trim(c).isEmpty()) {
                allBlank = false;
                break;
            }
        if (allBlank)
            continue;

        int score = 0;
        for (const QString& cell : cells) {
            if (cell.isEmpty())
                continue;
            if (CellIsValue(cell)) {
                score = -1000;
                break;
            }
            if (TMatchHelper::MatchPrepared(cell, keywords, false, false))
                ++score;
        }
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
    const QString line = Lines.at(StartLine - 1);
    QString stripped = line;
    stripped.remove(Separator);
    if (rtl::Trim(stripped).isEmpty())
        return false;
    QStringList cells;
    SplitDelimitedLine(line, cells, Separator);
    bool sawDate = false, sawAmount = false;
    for (const QString& cell : cells) {
        if (cell.isEmpty())
            continue;
        if (TDateHelper::IsDate(cell))
            sawDate = true;
        else if (TAmountHelper::isThisAmount(cell))
            sawAmount = true;
        if (sawDate && sawAmount)
            return false;
    }
    return true;
}

QString ClassifyFields(const QStringList& Fields, const QString& EmptyLetter)
{
    QString result;
    const QChar decimal = rtl::Settings().DecimalSeparator;
    for (const QString& field : Fields) {
        const QString f = rtl::Trim(field);
        if (f.isEmpty()) {
            result += EmptyLetter;
            continue;
        }
        TDate date = 0;
        if (TDateHelper::ConvertDate(f, date, 0)) {
            result += u'D';
            continue;
        }
        double value = 0;
        if (TAmountHelper::TryConvertAmount(f, value, false)) {
            double whole = 0;
            const bool fraction = std::modf(value, &whole) != 0.0;
            if (fraction || f.contains(u'.') || (decimal != u'.' && f.contains(decimal)))
                result += u'F';
            else
                result += u'N';
            continue;
        }
        result += u'S';
    }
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

    SplitDelimitedLine(Lines.at(start - 1), Headers, Config.CFieldSeparator);
    for (qsizetype k = 0; k < Headers.size(); ++k)
        if (!Config.CHasHeader || Headers.at(k).isEmpty())
            Headers[k] = FieldName(k + 1);

    // A first data row wider than the header names its extra columns, when
    // one more line follows it.
    if (count > start + 1) {
        QStringList row;
        SplitDelimitedLine(Lines.at(start), row, Config.CFieldSeparator);
        while (row.size() > Headers.size())
            Headers.append(FieldName(Headers.size() + 1));
    }

    // Make the names unique: for each position in turn, every later name
    // equal to it (blanks trimmed, letters a-z upper-cased) gets its own
    // 0-based index appended. Names are bucketed by key, so a line with
    // very many cells costs no more than its length.
    const qsizetype h = Headers.size();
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

TCSVConfig GuessCSVConfig(const TTextLines& Lines, TConvertToContext Context,
                          const QString& DateFormat)
{
    TCSVConfig result;
    ClearCSVConfig(result);
    result.CDateFormat = DateFormat;
    DetectSeparatorForConfig(Lines, result);
    result.StartLine = NoHeaderSwitch() ? 0 : DetectHeaderLine(Lines, result.CFieldSeparator) + 1;
    result.CHasHeader = result.StartLine > 0
                        && HeaderLineIsHeader(Lines, result.CFieldSeparator, result.StartLine);
    if (result.CHasHeader) {
        MapColumnsByHeader(Lines, Context, result);
        MapColumnsByData(Lines, Context, result);
        result.ReadyWithoutReview = true;
    } else {
        result.ReadyWithoutReview = MapColumnsByData(Lines, Context, result);
    }
    return result;
}
