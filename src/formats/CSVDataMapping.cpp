// Column mapping by data: gives columns that no field uses yet to the date,
// the amount columns, the cleared mark, the currency and the debit/credit
// marker, by looking at the values of the data rows.
#include "formats/CSVParser.h"
#include "formats/CSVKeywords.h"

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/MatchHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using namespace csvparser_keywords;

struct DataLists {
    QStringList OpeningBalance = TMatchHelper::PrepareKeywords(QStringLiteral("\"OPENINGBALANCE\""));
    QStringList MarkerCheck = TMatchHelper::PrepareKeywords(MarkerCheckWords);
    QStringList MarkerHeaders = TMatchHelper::PrepareKeywords(QStringLiteral("\"BAICODE\",\"SOLLHABEN\""));
    QStringList NotMarkerHeaders = TMatchHelper::PrepareKeywords(QStringLiteral("\"METHOD\",\"TAX\""));
};

const DataLists& Lists()
{
    static const DataLists lists;
    return lists;
}

const QString kCurrencies = QStringLiteral("EUR,USD,CAD,AUD,GBP,");

// A line that mentions an opening balance. Normalising a whole line is the
// dearest probe of a row, so lines without the letters B and G (which only
// "b"/"B" and "g"/"G" upper-case to) are passed at once.
bool IsOpeningBalanceLine(QStringView line, const QStringList& prepared)
{
    // Without a branch in the loop, so that it runs many characters at a
    // time; the letters are the same either case with bit 5 cleared. The
    // flags are unsigned: a bool flag keeps the compiler from it.
    unsigned b = 0, g = 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(line.constData());
    for (qsizetype i = 0, n = line.size(); i < n; ++i) {
        const char16_t u = p[i] & ~char16_t(0x20);
        b |= u == u'B';
        g |= u == u'G';
    }
    return b && g && TMatchHelper::MatchPrepared(line.toString(), prepared, false, false);
}

// The first occurrence of c in s stands two characters before its end.
bool TwoBeforeEnd(const QString& s, QChar c)
{
    const qsizetype p = s.indexOf(c);
    return p >= 0 && p == s.size() - 3;
}

// What a cell's text holds, read from the raw field without making a text:
// enough to tell whether any step could act on it.
struct CellShape {
    QStringView Text;  // the field without blanks at either end
    bool SpaceOrDigit = false;  // rules out every marker word (none has either)
    bool Point = false;         // ".", "," or the decimal separator
    CellShape(QStringView field, QChar decimal) : Text(TrimmedView(field))
    {
        for (QChar c : Text) {
            const char16_t u = c.unicode();
            if (u == u' ' || (u >= u'0' && u <= u'9'))
                SpaceOrDigit = true;
            else if (u == u'.' || u == u',' || c == decimal
                     || (u >= u'a' && u <= u'z' && QChar(char16_t(u - 32)) == decimal))
                Point = true;  // the probes below look at the upper-cased text
        }
    }
};

// The used list: the column names already taken. Its length counts every
// entry; membership is by name, without regard to case, answered per
// column from a table kept in step with the list.
class UsedColumns {
public:
    UsedColumns(const QStringList& headers, const QStringList& initial) : headers_(headers)
    {
        columnsByKey_.reserve(headers.size());
        for (qsizetype j = 0; j < headers.size(); ++j)
            columnsByKey_[headers.at(j).toCaseFolded()].push_back(j);
        used_.assign(static_cast<size_t>(headers.size()), false);
        for (const QString& name : initial)
            Add(name);
    }
    bool IsUsed(qsizetype column) const { return used_[static_cast<size_t>(column)]; }
    qsizetype Count() const { return count_; }
    void Add(const QString& name)
    {
        const QString key = name.toCaseFolded();
        ++count_;
        if (countByKey_[key]++ == 0)
            Mark(key, true);
    }
    // Removes one entry of that name.
    void Remove(const QString& name)
    {
        const QString key = name.toCaseFolded();
        auto it = countByKey_.find(key);
        if (it == countByKey_.end() || it.value() == 0)
            return;
        --count_;
        if (--it.value() == 0)
            Mark(key, false);
    }

private:
    void Mark(const QString& key, bool value)
    {
        auto it = columnsByKey_.constFind(key);
        if (it == columnsByKey_.constEnd())
            return;
        for (qsizetype j : it.value())
            used_[static_cast<size_t>(j)] = value;
    }
    const QStringList& headers_;
    QHash<QString, std::vector<qsizetype>> columnsByKey_;
    QHash<QString, int> countByKey_;
    std::vector<bool> used_;
    qsizetype count_ = 0;
};

}  // namespace

bool MapColumnsByData(const TTextLines& Lines, TConvertToContext Context, TCSVConfig& Config)
{
    bool result = false;
    if (Lines.isEmpty())
        return result;

    // Without a line after the header there is nothing to map (and the
    // header line was split already: splitting it again would change
    // nothing).
    qint64 first = Config.CHasHeader ? 1 : 0;
    if (Config.StartLine >= 2)
        first += static_cast<qint64>(Config.StartLine) - 1;
    if (first >= Lines.size())
        return result;

    const DataLists& lists = Lists();
    QStringList headers;
    BuildColumnHeaders(Lines, headers, Config);
    const qsizetype H = headers.size();
    const QString dateOrder = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = rtl::Settings().DecimalSeparator;
    const bool currencyContext = Context == toOFX || Context == toQFX || Context == toQBO;

    QStringList initial;
    CollectMappedColumns(Config, initial);
    UsedColumns used(headers, initial);

    // Marker headers that never lose their column, judged once per column.
    std::vector<signed char> keepsMarker(static_cast<size_t>(H), -1);
    std::vector<signed char> refusedMarker(static_cast<size_t>(H), -1);

    QString firstAmount, secondAmount;
    bool dropped = false;
    // The line's fields as ranges: a text is made only for a cell that is
    // looked at (the cells of columns still without a mapping).
    TCSVLineFields cells;

    for (qint64 line = first; line < Lines.size(); ++line) {
        const QStringView text = Lines.view(line);
        if (IsOpeningBalanceLine(text, lists.OpeningBalance))
            continue;
        cells.Split(text, Config.CFieldSeparator);
        bool rowAmount = false;

        // A column past the line's last field has an empty cell there, which
        // no step takes: a short line costs its own fields, not the header's.
        const qsizetype lineColumns = std::min(H, cells.Count());
        for (qsizetype j = 0; j < lineColumns; ++j) {
            try {
                const QString& h = headers.at(j);
                const bool markerColumn = !Config.ColumnTypeField.isEmpty() && h == Config.ColumnTypeField;
                // A used column is passed over; only the marker column still
                // has its values checked.
                if (used.IsUsed(j) && !markerColumn)
                    continue;
                if (!markerColumn && !Config.DateField.isEmpty()) {
                    // With the date found, a cell that is no "*", no code of
                    // three letters, no marker word and no amount that could
                    // count leaves everything below as it is.
                    const CellShape shape(cells.Field(j), decimal);
                    const bool maybeRest = shape.Text.size() == 1 || shape.Text.size() == 3
                                           || (!shape.SpaceOrDigit && shape.Text.size() < MarkerFindText.size());
                    const bool maybeAmount = (shape.Point || !firstAmount.isEmpty())
                                             && TAmountHelper::MayBeAmount(shape.Text);
                    if (!maybeRest && !maybeAmount)
                        continue;
                }
                const QString v = rtl::UpperCase(rtl::Trim(cells.Field(j).toString()));
                if (v.isEmpty())
                    continue;

                if (used.IsUsed(j) && markerColumn) {
                    signed char& keep = keepsMarker[static_cast<size_t>(j)];
                    if (keep < 0)
                        keep = TMatchHelper::MatchPrepared(h, lists.MarkerHeaders, true, true) ? 1 : 0;
                    if (!keep && !TMatchHelper::MatchPrepared(v, lists.MarkerCheck, true, true)) {
                        Config.ColumnTypeField.clear();
                        used.Remove(h);
                        dropped = true;
                    }
                }
                if (used.IsUsed(j))
                    continue;

                enum class Action { None, RowAmount, FirstAmount, SecondAmount, Cleared, Currency, Marker };

                // The cleared, currency and marker steps, as they would act
                // when the amount step does not take the cell.
                Action restAction = Action::None;
                if (v == u"*" && Config.ClearedField.isEmpty()) {
                    restAction = Action::Cleared;
                } else if (v.size() == 3 && kCurrencies.contains(v + u',') && Config.CurrencyField.isEmpty()) {
                    if (currencyContext)
                        restAction = Action::Currency;
                } else if (Config.ColumnTypeField.isEmpty() && !dropped
                           && (!Config.AmountInField.isEmpty() || !Config.AmountOutField.isEmpty()
                               || !Config.AmountField.isEmpty() || !firstAmount.isEmpty()
                               || !secondAmount.isEmpty())
                           && MarkerFindText.contains(v + u',')) {
                    signed char& refused = refusedMarker[static_cast<size_t>(j)];
                    if (refused < 0)
                        refused = TMatchHelper::MatchPrepared(h, lists.NotMarkerHeaders, false, true) ? 1 : 0;
                    if (!refused)
                        restAction = Action::Marker;
                }

                // The amount step. Its probe is skipped when its answer cannot
                // change the outcome: no amount reads without a digit
                // (MayBeAmount), and a cell counts as an amount column
                // only with a "." or "," (or the decimal separator, which the
                // clean-up never adds) or right after the first amount column;
                // a cell that cannot count matters only by keeping the steps
                // above from acting.
                const bool amountOpen = Config.AmountField.isEmpty() && Config.AmountInField.isEmpty()
                                        && Config.AmountOutField.isEmpty() && secondAmount.isEmpty()
                                        && !rowAmount;
                const bool afterFirst = !firstAmount.isEmpty() && j >= 2 && headers.at(j - 1) == firstAmount;
                const bool mayCount = afterFirst || v.contains(u'.') || v.contains(u',') || v.contains(decimal);
                bool amountStep = false;  // the amount step takes the cell
                Action action = Action::None;
                if (amountOpen && TAmountHelper::MayBeAmount(v) && (mayCount || restAction != Action::None)) {
                    const QString a = TAmountHelper::AmountCleanup(v);
                    double value = 0;
                    if (TAmountHelper::TryConvertAmount(a, value, false)) {
                        amountStep = true;
                        const bool cents = TwoBeforeEnd(a, u'.') || TwoBeforeEnd(a, u',')
                                           || (decimal != u'.' && TwoBeforeEnd(a, decimal)) || afterFirst;
                        if (cents) {
                            if (h == firstAmount || h == secondAmount)
                                action = Action::RowAmount;
                            else if (firstAmount.isEmpty())
                                action = Action::FirstAmount;
                            else if (secondAmount.isEmpty())
                                action = Action::SecondAmount;
                        }
                    }
                }
                if (!amountStep)
                    action = restAction;

                // The date step comes first; the date reader, the dearest
                // probe, is asked only when its answer can change the outcome.
                if (Config.DateField.isEmpty() || action != Action::None) {
                    TDate date = 0;
                    if (TDateHelper::ConvertDate(v, date, dateOrder, 0)) {
                        if (Config.DateField.isEmpty()) {
                            Config.DateField = h;
                            used.Add(h);
                        }
                        continue;
                    }
                }

                switch (action) {
                case Action::None:
                    break;
                case Action::RowAmount:
                    rowAmount = true;
                    break;
                case Action::FirstAmount:
                    firstAmount = h;
                    rowAmount = true;
                    break;
                case Action::SecondAmount:
                    secondAmount = h;
                    rowAmount = true;
                    break;
                case Action::Cleared:
                    Config.ClearedField = h;
                    used.Add(h);
                    break;
                case Action::Currency:
                    Config.CurrencyField = h;
                    used.Add(h);
                    break;
                case Action::Marker:
                    Config.ColumnTypeField = h;
                    used.Add(h);
                    break;
                }
            } catch (...) {
                // A value that breaks a conversion counts for nothing.
            }
        }

        if (used.Count() >= H) {
            result = true;
            break;
        }
    }

    if (!secondAmount.isEmpty()) {
        Config.AmountOutField = firstAmount;
        Config.AmountInField = secondAmount;
    } else if (!firstAmount.isEmpty()) {
        Config.AmountField = firstAmount;
    }
    return result;
}
