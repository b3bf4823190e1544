// Workbook export: detection of the file kind and the delimited-text writer.
#include "formats/workbook/Workbook.h"
#include "formats/workbook/WorkbookInternal.h"

#include "model/AmountHelper.h"
#include "model/WorkSteps.h"
#include "model/rtl.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

WorkbookLimits& Limits()
{
    static WorkbookLimits limits;
    return limits;
}

// Largest workbook file read into memory.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

}  // namespace

WorkbookLimits& WorkbookLimitsForTests() { return Limits(); }
void ResetWorkbookLimitsForTests() { Limits() = WorkbookLimits(); }

namespace workbook {

QString ErrCorrupt(const QString& detail)
{
    return QStringLiteral("The workbook is damaged or truncated (%1).").arg(detail);
}

QString ErrEncrypted()
{
    return QStringLiteral("The workbook is protected by a password (encrypted); it cannot be read.");
}

QString ErrNotWorkbook()
{
    return QStringLiteral("The file is not an Excel workbook (.xls, .xlsx or .xlsm).");
}

QString DecodeEscapes(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'_' && i + 6 < n && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

uint32_t ParseCellRef(const char* ref, uint32_t& row)
{
    uint64_t col = 0;
    const char* p = ref;
    while (*p == '$')
        ++p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        col = col * 26 + uint64_t((*p | 0x20) - 'a' + 1);
        if (col > 0xFFFFFFF)
            col = 0xFFFFFFF;
        ++p;
    }
    while (*p == '$')
        ++p;
    uint64_t r = 0;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + uint64_t(*p - '0');
        if (r > 0xFFFFFFF)
            r = 0xFFFFFFF;
        ++p;
    }
    row = uint32_t(r);
    return uint32_t(col);
}

// ------------------------------------------------------------ SheetWriter

namespace {

// Memory management of the large text buffer: a sheet's text fills tens of
// megabytes, and taking them one small page fault at a time costs more than
// writing them. The buffer asks for large pages, and the pages just ahead of
// the writing are put in place in one call.
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

// Gives `advice` for the pages of [from, to) aligned to `align` bytes.
void Advise(const QChar* from, const QChar* to, uintptr_t align, int advice)
{
#ifdef __linux__
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + align - 1) & ~(align - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(align - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, advice);
#else
    (void)from, (void)to, (void)align, (void)advice;
#endif
}

}  // namespace

SheetWriter::SheetWriter(QChar separator, const WorkbookLimits& limits)
    : sep_(separator), limits_(limits)
{
}

void SheetWriter::NoteWidth()
{
    if (widthSteps_.empty() || widthSteps_.back().second != width_)
        widthSteps_.push_back({linesWritten_, width_});
}

QChar* SheetWriter::WriteField(QChar* p, QStringView text, uint64_t& breaks) const
{
    const char16_t sep = sep_.unicode();
    const QChar* b = text.data();
    const QChar* e = b + text.size();
    const QChar* q = b;
    for (; q < e; ++q) {
        const char16_t u = q->unicode();
        if (u == sep || u == u'"' || u == u'\n' || u == u'\r')
            break;
    }
    if (q == e) {
        std::memcpy(static_cast<void*>(p), b, size_t(e - b) * sizeof(QChar));
        return p + (e - b);
    }
    *p++ = u'"';
    for (q = b; q < e; ++q) {
        if (*q == u'"')
            *p++ = u'"';
        else if (*q == u'\n' && (q == b || q[-1] != u'\r'))
            ++breaks;  // LF, or the end of CR LF counted at its CR
        else if (*q == u'\r')
            ++breaks;
        *p++ = *q;
    }
    *p++ = u'"';
    return p;
}

bool SheetWriter::CountEmptyRows(uint32_t count)
{
    if (count == 0)
        return true;
    // Their lines are put in by Finish, once the width is known.
    const uint64_t cost = uint64_t(count) * (uint64_t(width_ > 0 ? width_ - 1 : 0) + 2);
    if (rangeSize_ + cost > limits_.MaxOutputChars)
        return Fail(QStringLiteral("The sheet is too large to export."));
    NoteWidth();
    rangeSize_ += cost;
    linesWritten_ += count;
    work_.Add(qsizetype(count));
    return true;
}

bool SheetWriter::BeginRow(uint32_t row)
{
    if (Failed())
        return false;
    if (row == 0 || row > limits_.MaxRows)
        return Fail(QStringLiteral("The sheet has more rows than a workbook can hold."));
    if (row <= lastRow_)
        return Fail(ErrCorrupt(QStringLiteral("rows out of order")));
    currentRow_ = row;
    rowHidden_ = false;
    rowText_.clear();
    cells_.clear();
    return true;
}

bool SheetWriter::EndCell(uint32_t column)
{
    if (Failed())
        return false;
    if (column == 0 || column > limits_.MaxColumns)
        return Fail(QStringLiteral("The sheet has more columns than a workbook can hold."));
    if (++cellCount_ > limits_.MaxCells || cells_.size() >= limits_.MaxColumns)
        return Fail(QStringLiteral("The sheet has too many cells to export."));
    if (rangeSize_ + uint64_t(rowText_.size()) > limits_.MaxOutputChars)
        return Fail(QStringLiteral("The sheet is too large to export."));
    cells_.push_back(Cell{column, cellStart_, rowText_.size() - cellStart_});
    return true;
}

bool SheetWriter::EndRow()
{
    if (Failed())
        return false;
    if (cells_.empty())
        return true;  // a row without values is not used
    bool sorted = true;
    for (size_t i = 1; i < cells_.size(); ++i)
        if (cells_[i].column <= cells_[i - 1].column) {
            sorted = false;
            break;
        }
    if (!sorted) {
        // Later cells of the same column win.
        std::stable_sort(cells_.begin(), cells_.end(),
                         [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> unique;
        for (const Cell& c : cells_) {
            if (!unique.empty() && unique.back().column == c.column)
                unique.back() = c;
            else
                unique.push_back(c);
        }
        cells_.swap(unique);
    }
    if (notes_ && extraLines_ > 0 && currentRow_ > lastRow_ + 1)
        notes_->Lines.Set(qsizetype(linesWritten_ + extraLines_), qsizetype(lastRow_) + 1);
    if (!CountEmptyRows(currentRow_ - lastRow_ - 1))
        return false;
    if (notes_) {
        if (extraLines_ > 0)
            notes_->Lines.Set(qsizetype(linesWritten_ + extraLines_), qsizetype(currentRow_));
        if (rowHidden_)
            notes_->HiddenRows.push_back(currentRow_);
    }
    const uint32_t lastColumn = cells_.back().column;
    width_ = std::max(width_, lastColumn);
    uint64_t cost = uint64_t(rowText_.size()) * 2 + width_ + 4;
    if (rangeSize_ + cost > limits_.MaxOutputChars)
        return Fail(QStringLiteral("The sheet is too large to export."));
    NoteWidth();
    // The line is written in place, up to its last cell: room for its
    // longest form (every character doubled, each field quoted), then cut
    // to what was written.
    const qsizetype start = out_.size();
    const qsizetype room = rowText_.size() * 2 + qsizetype(cells_.size()) * 2 + qsizetype(lastColumn) + 2;
    if (out_.capacity() - start < room)
        Grow(std::max(start + room, out_.capacity() * 2));
    if (start + room > prepared_) {
        // The pages of the next two megabytes, before the writing reaches them.
        const qsizetype end = std::min(out_.capacity(), start + room + qsizetype(kLargePage / sizeof(QChar)));
#ifdef MADV_POPULATE_WRITE
        Advise(out_.constData() + prepared_, out_.constData() + end, 4096, MADV_POPULATE_WRITE);
#endif
        prepared_ = end;
    }
    out_.resize(start + room);
    QChar* p = out_.data() + start;
    const QChar* row = rowText_.constData();
    uint32_t col = 1;
    for (const Cell& c : cells_) {
        p = std::fill_n(p, c.column - col, sep_);
        p = WriteField(p, QStringView(row + c.start, c.length), extraLines_);
        col = c.column;
    }
    rowEnds_.push_back(RowEnd{p - out_.constData(), currentRow_, lastColumn});
    *p++ = u'\r';
    *p++ = u'\n';
    out_.resize(p - out_.constData());
    const qsizetype written = out_.size() - start;
    rangeSize_ += uint64_t(written) + (width_ - lastColumn);
    work_.Add(written);
    ++linesWritten_;
    lastRow_ = currentRow_;
    return true;
}

void SheetWriter::AddNote(uint32_t column, TWorkbookCellNote::TKind kind, double held, QStringView shown,
                          QStringView second)
{
    // A note names its texts by where they start in 32 bits: a sheet whose
    // notes hold more text than that is refused rather than told wrongly.
    if (uint64_t(notes_->Texts.size()) + uint64_t(shown.size()) + uint64_t(second.size()) > UINT32_MAX) {
        Fail(QStringLiteral("The sheet is too large to export."));
        return;
    }
    TWorkbookCellNote note;
    note.Row = currentRow_;
    note.Column = column;
    note.Kind = kind;
    note.Held = held;
    note.TextAt = uint32_t(notes_->Texts.size());
    note.ShownLength = uint32_t(shown.size());
    note.SecondLength = uint32_t(second.size());
    notes_->Texts.append(shown);
    notes_->Texts.append(second);
    notes_->Cells.push_back(note);
}

namespace {

using TOrder = TWorkbookDateRun::TOrder;

// The three numbers of a date text ("01/05/2024", "2024-01-05"), with the
// digits of each; false when the text holds a letter or not three numbers.
bool DateNumbers(QStringView text, std::array<int, 3>& numbers, std::array<int, 3>& digits)
{
    int count = 0;
    bool inNumber = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (!inNumber) {
                if (count == 3)
                    return false;
                numbers[size_t(count)] = 0;
                digits[size_t(count)] = 0;
                ++count;
                inNumber = true;
            }
            int& n = numbers[size_t(count - 1)];
            if (++digits[size_t(count - 1)] > 6)
                return false;
            n = n * 10 + (u - u'0');
        } else if (c.isLetterOrNumber()) {
            return false;
        } else {
            inNumber = false;
        }
    }
    return count == 3;
}

unsigned OrderBit(TOrder order)
{
    return 1u << unsigned(order);
}

// The orders in which the numbers give year, month and day (OrderBit
// each).
unsigned DateOrders(const std::array<int, 3>& n, const std::array<int, 3>& digits, int y, int m, int d)
{
    unsigned orders = 0;
    if (digits[2] >= 4 && n[2] == y) {
        if (n[0] == m && n[1] == d)
            orders |= OrderBit(TOrder::MonthDayYear);
        if (n[0] == d && n[1] == m)
            orders |= OrderBit(TOrder::DayMonthYear);
    }
    if (digits[0] >= 4 && n[0] == y && n[1] == m && n[2] == d)
        orders |= OrderBit(TOrder::YearMonthDay);
    return orders;
}

}  // namespace

bool SheetWriter::NoteDateInRun(uint32_t column, QStringView shown, int year, int month, int day)
{
    std::array<int, 3> n{}, digits{};
    if (column > limits_.MaxColumns || !DateNumbers(shown, n, digits))
        return false;
    const unsigned orders = DateOrders(n, digits, year, month, day);
    if (orders == 0)
        return false;
    if (dateRunOf_.size() <= column)
        dateRunOf_.resize(size_t(column) + 1, 0);
    uint32_t& run = dateRunOf_[column];
    std::vector<TWorkbookDateRun>& runs = notes_->DateRuns;
    if (run > 0) {
        TWorkbookDateRun& last = runs[run - 1];
        if (last.Last + 1 == currentRow_ && (orders & OrderBit(last.Order))) {
            last.Last = currentRow_;
            return true;
        }
    }
    // A day equal to its month reads alike in either order: the first that fits.
    TOrder order = TOrder::MonthDayYear;
    for (const TOrder o : {TOrder::YearMonthDay, TOrder::DayMonthYear, TOrder::MonthDayYear})
        if (orders & OrderBit(o))
            order = o;
    runs.push_back(TWorkbookDateRun{column, currentRow_, currentRow_, order});
    run = uint32_t(runs.size());
    return true;
}

void SheetWriter::NoteNumber(uint32_t column, double v, bool date1904, NumberShown shown)
{
    if (!notes_ || shown == NumberShown::Itself)
        return;
    const QStringView shownText =
        QStringView(rowText_.constData() + cellStart_, rowText_.size() - cellStart_).trimmed();
    if (shown == NumberShown::Date) {
        // A day shown as three numbers in one order, the year whole, joins
        // its column's run: its text gives the day it holds. Of the others
        // only a day whose text could read as another one, or not at all,
        // is noted: a day and month that could change places, a year not
        // written whole, or words (the names of a month or a day, which
        // the reader may not take).
        const double serial = std::floor(v);
        const TDate day = date1904 ? serial + 1462 : serial < 60 ? serial + 1 : serial;
        if (serial < 1)
            return;  // a time of day
        int y = 0, m = 0, d = 0;
        rtl::DecodeDate(day, y, m, d);
        if (NoteDateInRun(column, shownText, y, m, d))
            return;
        char year[8];
        const int n = std::snprintf(year, sizeof year, "%d", y);
        const bool words = std::any_of(shownText.begin(), shownText.end(), [](QChar c) { return c.isLetter(); });
        if ((d > 12 || d == m) && !words && shownText.contains(QLatin1StringView(year, n)))
            return;
        AddNote(column, TWorkbookCellNote::TKind::Date, day, {});
        return;
    }
    // Read as the row reader reads an amount cell: an empty text, or a
    // dash for zero (an accounting format's "$ -"), gives nothing (0). A
    // text that does not read is noted too (the reader counts it as 0 and
    // tells it, and the note adds what the cell holds), but for one that
    // reads past the largest amount: it shows its size.
    const QString text = QString::fromRawData(shownText.data(), shownText.size());  // read here only
    double read = 0;
    TAmountReading how;
    const bool reads = text.isEmpty() || TAmountHelper::TryConvertAmount(text, read, false, &how) ||
                       TAmountHelper::IsDashForZero(shownText);
    if (!reads && how.PastLimit)
        return;
    const bool otherSign = (read < 0 && v > 0) || (read > 0 && v < 0);
    if (!reads || otherSign || !TAmountHelper::SameToTheCent(read, v))
        AddNote(column, TWorkbookCellNote::TKind::Amount, v, shownText);
}

void SheetWriter::NoteError(uint32_t column, const QString& error)
{
    if (!notes_)
        return;
    // An .xls formula's error is written through a format's text section,
    // as another text or none: the text written is kept beside the error.
    const QStringView written =
        QStringView(rowText_.constData() + cellStart_, rowText_.size() - cellStart_).trimmed();
    AddNote(column, TWorkbookCellNote::TKind::Error, 0, error, written);
}

void SheetWriter::NoteFormula(uint32_t column, const QString& formula, bool hasResult)
{
    if (!notes_ || (hasResult && !stale_))
        return;
    const QStringView shown =
        hasResult ? QStringView(rowText_.constData() + cellStart_, rowText_.size() - cellStart_) : QStringView();
    AddNote(column, hasResult ? TWorkbookCellNote::TKind::FormulaStale : TWorkbookCellNote::TKind::FormulaNoResult,
            0, shown, formula);
}

void SheetWriter::NoteColumnsHidden(uint32_t first, uint32_t last)
{
    if (notes_ && first >= 1 && first <= last && hiddenColumns_.size() < limits_.MaxColumns)
        hiddenColumns_.push_back({first, std::min(last, limits_.MaxColumns)});
}

void SheetWriter::Grow(qsizetype size)
{
    out_.reserve(size);
#ifdef MADV_HUGEPAGE
    Advise(out_.constData(), out_.constData() + out_.capacity(), kLargePage, MADV_HUGEPAGE);
#endif
    prepared_ = out_.size();
}

void SheetWriter::Expect(uint64_t chars)
{
    chars = std::min<uint64_t>(chars, limits_.MaxOutputChars);
    if (chars > uint64_t(out_.capacity()))
        Grow(qsizetype(chars));
}

void SheetWriter::Restart()
{
    out_.clear();
    rowText_.clear();
    cells_.clear();
    cellStart_ = 0;
    prepared_ = 0;
    width_ = 0;
    lastRow_ = 0;
    currentRow_ = 0;
    cellCount_ = 0;
    linesWritten_ = 0;
    rowEnds_.clear();
    rangeSize_ = 0;
    widthSteps_.clear();
    error_.clear();
    rowHidden_ = false;
    extraLines_ = 0;
    hiddenColumns_.clear();
    dateRunOf_.clear();
    if (notes_) {
        notes_->Cells.clear();
        notes_->Texts.clear();
        notes_->DateRuns.clear();
        notes_->HiddenRows.clear();
        notes_->HiddenColumns.clear();
        notes_->Lines = TLineNumbers();
    }
}

namespace {

// Padding the lines may always take, in characters, and how many times
// the text of the cells (their lines and line breaks) it may take beyond.
constexpr uint64_t kPaddingAlways = uint64_t(8) << 20;
constexpr uint64_t kPaddingPerCellChar = 4;
// A row that holds something keeps this much of its padding however
// narrow the lines are padded: a message that quotes a row (the row
// reader's, which shows its first 1,000 characters) quotes it alike, and
// a row of one cell still has a separator.
constexpr uint32_t kPaddingKept = 1001;

}  // namespace

uint32_t SheetWriter::PaddedWidth() const
{
    if (wholeRange_ || width_ <= 1)
        return width_;
    const uint64_t emptyRows = linesWritten_ - rowEnds_.size();
    const uint64_t allowed =
        std::max(kPaddingAlways, kPaddingPerCellChar * (uint64_t(out_.size()) + 2 * emptyRows));
    // The rows by their last column.
    std::vector<uint64_t> endingAt(size_t(width_) + 1, 0);
    for (const RowEnd& r : rowEnds_)
        ++endingAt[r.lastColumn];
    // The padding to width w + 1 is that to w and one separator more for
    // every empty row and every row that ends at w or before. The widest
    // row whose width the padding allows wins (the whole range when it
    // fits).
    uint32_t best = 1;
    uint64_t padding = 0;
    uint64_t shorter = emptyRows;
    for (uint32_t w = 1; w < width_; ++w) {
        shorter += endingAt[w];
        padding += shorter;
        if (padding > allowed)
            break;
        if (endingAt[w + 1] > 0)
            best = w + 1;
    }
    return best;
}

void SheetWriter::PadLines(uint32_t width)
{
    const qsizetype seps = width > 0 ? qsizetype(width) - 1 : 0;  // of an empty row
    const uint64_t emptyRows = linesWritten_ - rowEnds_.size();
    // A row's separators after its last cell.
    auto padding = [&](const RowEnd& r) {
        const uint32_t toWidth = r.lastColumn < width ? width - r.lastColumn : 0;
        return qsizetype(std::min(width_ - r.lastColumn, std::max(toWidth, kPaddingKept)));
    };
    uint64_t grow = emptyRows * uint64_t(seps + 2);
    for (const RowEnd& r : rowEnds_)
        grow += uint64_t(padding(r));
    if (grow == 0)
        return;
    const qsizetype old = out_.size();
    const qsizetype size = old + qsizetype(grow);
    if (size > out_.capacity())
        Grow(size);
    out_.resize(size);
    // From the last row up, each row's line moves down by what the lines
    // above it grow; once that is nothing, the rest stays where it is.
    QChar* const base = out_.data();
    qsizetype to = size;  // where the row being placed ends in the padded text
    auto lineBreak = [&] {
        to -= 2;
        base[to] = u'\r';
        base[to + 1] = u'\n';
    };
    for (size_t i = rowEnds_.size(); i-- > 0;) {
        const RowEnd& r = rowEnds_[i];
        const qsizetype start = i > 0 ? rowEnds_[i - 1].end + 2 : 0;
        const qsizetype placedFrom = to;
        lineBreak();
        const qsizetype pad = padding(r);
        to -= pad;
        std::fill_n(base + to, pad, sep_);
        const qsizetype length = r.end - start;
        to -= length;
        if (to != start)
            std::memmove(static_cast<void*>(base + to), base + start, size_t(length) * sizeof(QChar));
        for (uint32_t k = r.row - (i > 0 ? rowEnds_[i - 1].row : 0) - 1; k > 0; --k) {
            lineBreak();
            to -= seps;
            std::fill_n(base + to, seps, sep_);
        }
        work_.Add(placedFrom - to);
        if (to == start)
            break;
    }
}

bool SheetWriter::Finish(QString& text)
{
    if (Failed())
        return false;
    // The limit counts the lines as wide as the whole range, also when
    // they are padded less: a sheet is refused alike either way.
    if (widthSteps_.size() > 1) {
        auto seps = [](uint32_t w) { return w > 0 ? w - 1 : 0; };
        uint64_t extra = 0;
        for (size_t i = 0; i + 1 < widthSteps_.size(); ++i)
            extra += (widthSteps_[i + 1].first - widthSteps_[i].first) * uint64_t(seps(width_) - seps(widthSteps_[i].second));
        if (rangeSize_ + extra > limits_.MaxOutputChars)
            return Fail(QStringLiteral("The sheet is too large to export."));
    }
    PadLines(PaddedWidth());
    rowEnds_ = std::vector<RowEnd>();
    text = std::move(out_);
    out_ = QString();
    if (notes_)
        notes_->Texts.squeeze();  // the notes stay with the source: no room kept for more
    if (notes_ && !hiddenColumns_.empty()) {
        // The hidden columns within the width written, each once.
        std::vector<int64_t> starts(size_t(width_) + 2, 0);  // ranges opened minus closed at each column
        for (const auto& [first, last] : hiddenColumns_)
            if (first <= width_) {
                ++starts[first];
                --starts[size_t(std::min(last, width_)) + 1];
            }
        int64_t open = 0;
        for (uint32_t c = 1; c <= width_; ++c) {
            open += starts[c];
            if (open > 0)
                notes_->HiddenColumns.push_back(c);
        }
    }
    return true;
}

}  // namespace workbook

bool TWorkbookDateRun::DayOfText(QStringView text, TOrder order, double& day)
{
    std::array<int, 3> n{}, digits{};
    if (!workbook::DateNumbers(text.trimmed(), n, digits))
        return false;
    int y = 0, m = 0, d = 0;
    switch (order) {
    case TOrder::MonthDayYear: m = n[0], d = n[1], y = n[2]; break;
    case TOrder::DayMonthYear: d = n[0], m = n[1], y = n[2]; break;
    case TOrder::YearMonthDay: y = n[0], m = n[1], d = n[2]; break;
    }
    if (digits[order == TOrder::YearMonthDay ? 0 : 2] < 4)
        return false;  // a year not written whole
    TDate date = 0;
    if (!rtl::TryEncodeDate(y, m, d, date))
        return false;
    day = date;
    return true;
}

using namespace workbook;

namespace {

enum class Kind { Zip, Ole, Unknown };

Kind Detect(const QByteArray& b)
{
    static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (b.size() >= 4 && b[0] == 'P' && b[1] == 'K' &&
        ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8)))
        return Kind::Zip;
    if (b.size() >= 8 && std::memcmp(b.constData(), ole, 8) == 0)
        return Kind::Ole;
    return Kind::Unknown;
}

bool Finish(SheetWriter& writer, bool ok, QString& text, QString& error)
{
    if (ok && !writer.Finish(text))
        ok = false;
    if (!ok) {
        if (error.isEmpty())
            error = writer.Error();
        if (error.isEmpty())
            error = ErrCorrupt(QStringLiteral("unreadable"));
        text.clear();
    }
    return ok;
}

bool FileTooLarge(const QString& path, qint64 size, QString& error)
{
    if (size <= kMaxFileSize)
        return false;
    error = QStringLiteral("The workbook %1 is too large.").arg(path);
    return true;
}

bool KindError(const QByteArray& head, QString& error)
{
    error = head.isEmpty() ? QStringLiteral("The file is empty.") : ErrNotWorkbook();
    return false;
}

// From a file: the kind is told by the first bytes; a package is inflated
// straight from the file, a BIFF file is read whole. `wholeRange`: every
// line padded to the whole used range (SheetWriter::SetWholeRange).
bool ExportPath(const QString& path, QChar separator, QString& text, QString& error, TWorkbookNotes* notes,
                bool wholeRange = false)
{
    text.clear();
    error.clear();
    QByteArray head;
    qint64 size = 0;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot open %1: %2").arg(path, f.errorString());
            return false;
        }
        size = f.size();
        head = f.read(8);
    }
    if (FileTooLarge(path, size, error))
        return false;
    SheetWriter writer(separator, Limits());
    writer.SetWholeRange(wholeRange);
    if (notes) {
        *notes = TWorkbookNotes();
        writer.SetNotes(notes);
    }
    switch (Detect(head)) {
    case Kind::Zip:
        return Finish(writer, ReadXlsx(QByteArray(), path, writer, error), text, error);
    case Kind::Ole: {
        // Read in pieces, each told to the work steps.
        QByteArray bytes;
        if (!rtl::ReadWholeFile(path, bytes, error) || FileTooLarge(path, bytes.size(), error))
            return false;
        return Finish(writer, ReadXls(bytes, writer, error), text, error);
    }
    case Kind::Unknown:
        break;
    }
    return KindError(head, error);
}

}  // namespace

bool WorkbookExportBytes(const QByteArray& bytes, QChar separator, QString& text, QString& error,
                         TWorkbookNotes* notes)
{
    text.clear();
    error.clear();
    SheetWriter writer(separator, Limits());
    if (notes) {
        *notes = TWorkbookNotes();
        writer.SetNotes(notes);
    }
    switch (Detect(bytes)) {
    case Kind::Zip:
        return Finish(writer, ReadXlsx(bytes, QString(), writer, error), text, error);
    case Kind::Ole:
        return Finish(writer, ReadXls(bytes, writer, error), text, error);
    case Kind::Unknown:
        break;
    }
    return KindError(bytes.left(8), error);
}

bool WorkbookExportText(const QString& path, QChar separator, QString& text, QString& error,
                        TWorkbookNotes* notes)
{
    const bool ok = ExportPath(path, separator, text, error, notes);
    if (!ok && notes)
        *notes = TWorkbookNotes();
    return ok;
}

bool WorkbookExportFile(const QString& path, const QString& outPath, QString& error)
{
    QString text;
    // The file holds the sheet as a spreadsheet writes it, every line as
    // wide as the used range.
    if (!ExportPath(path, u'\t', text, error, nullptr, true))
        return false;
    QByteArray encoded = rtl::EncodeText(text, rtl::SystemAnsiCodePage());
    text = QString();
    return rtl::WriteFileAtomically(outPath, encoded, error);
}
