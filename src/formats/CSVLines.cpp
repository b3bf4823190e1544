// Line-level handling of delimited text: splitting a line into fields,
// choosing the separator, joining records that run over several lines and
// dropping empty lines at the top.
#include "formats/CSVParser.h"
#include "formats/CSVParserInternal.h"

#include "model/DateHelper.h"
#include "model/TextHelper.h"
#include "model/rtl.h"
#include "model/rtl_memory.h"
#include "model/WorkSteps.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr QChar kQuote = u'"';

struct LinesState {
    bool CandidatesMade = false;
    QStringList Candidates;
    QString SeparatorOverride;
};

LinesState& State()
{
    static LinesState state;
    return state;
}

inline bool IsBlank(QChar c) { return c.unicode() <= 32; }

// Whether a quote stands in s[0..n): a loop without a branch, which the
// compiler runs many characters at a time (the library's search costs
// more than a short line).
bool HasQuote(const QChar* s, qsizetype n)
{
    unsigned found = 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(s);
    for (qsizetype i = 0; i < n; ++i)
        found |= p[i] == u'"';
    return found != 0;
}

// The first index at or after `from` of c in s[0..n), or n: four
// characters at a time, as 64-bit words (a zero 16-bit lane of w ^ c
// marks a hit).
qsizetype FindChar(const QChar* s, qsizetype from, qsizetype n, char16_t c)
{
    static_assert(std::endian::native == std::endian::little, "s[i] is the low lane of a word");
    constexpr uint64_t kOnes = 0x0001000100010001ULL;
    constexpr uint64_t kHighs = 0x8000800080008000ULL;
    const uint64_t pattern = kOnes * c;
    qsizetype i = from;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        const uint64_t x = w ^ pattern;
        const uint64_t hit = (x - kOnes) & ~x & kHighs;
        if (hit)
            return i + qsizetype(__builtin_ctzll(hit) / 16);
    }
    for (; i < n; ++i)
        if (s[i].unicode() == c)
            return i;
    return n;
}

// What a field of a split line tells the date reader: a date written with
// "/" or "-" shows that dots do not separate dates in this file. The cheap
// tests go first: the date reader is only asked about fields that could
// change the answer.
void NoteField(QStringView Field)
{
    if (TDateHelper::IsDotConsideredAsSeparator() && (Field.contains(u'/') || Field.contains(u'-'))
        && TDateHelper::IsDate(Field.toString()))
        TDateHelper::ConsiderDotAsSeparator(false);
}

}  // namespace

namespace csvparser_internal {

bool WholeLineQuoted(const QChar* s, qsizetype n, QChar Separator, qsizetype FirstSep,
                     qsizetype FirstQuote)
{
    if (n < 2 || s[0] != kQuote || s[n - 1] != kQuote)
        return false;
    // Inner is s[1 .. n-2]; FirstSep / FirstQuote are the first indexes at
    // or after 1 (or -1).
    const qsizetype last = n - 2;
    const bool innerHasSep = FirstSep >= 1 && FirstSep <= last;
    if (!innerHasSep)
        return false;
    const bool innerHasQuote = FirstQuote >= 1 && FirstQuote <= last;
    if (!innerHasQuote)
        return true;
    return FirstSep < FirstQuote && FirstQuote + 1 <= last && s[FirstQuote + 1] == kQuote;
}

bool WholeLineQuoted(const QString& s, QChar Separator, qsizetype FirstSep, qsizetype FirstQuote)
{
    return WholeLineQuoted(s.constData(), s.size(), Separator, FirstSep, FirstQuote);
}

bool WholeLineQuoted(const QChar* s, qsizetype n, QChar Separator)
{
    if (n < 2 || s[0] != kQuote || s[n - 1] != kQuote)
        return false;
    qsizetype firstSep = -1, firstQuote = -1;
    for (qsizetype i = 1; i < n && (firstSep < 0 || firstQuote < 0); ++i) {
        if (firstSep < 0 && s[i] == Separator)
            firstSep = i;
        if (firstQuote < 0 && s[i] == kQuote)
            firstQuote = i;
    }
    return WholeLineQuoted(s, n, Separator, firstSep, firstQuote);
}

void QuoteScan::Feed(const QString& s, qsizetype from, QChar Separator)
{
    const qsizetype n = s.size();
    qsizetype i = from;
    while (i < n) {
        // A piece at a time, each told to the work steps (an escaped quote
        // may take a piece one character further).
        const qsizetype start = i, end = std::min(n, i + kWorkPiece);
        for (; i < end; ++i) {
            const QChar c = s.at(i);
            if (c == kQuote) {
                if (Open) {
                    // A doubled quote inside a quoted field is an escaped quote,
                    // as the splitter reads it: the field stays open.
                    if (i + 1 < n && s.at(i + 1) == kQuote) {
                        Previous = c;
                        ++i;
                        continue;
                    }
                    Open = false;
                } else if (Previous.isNull() || Previous == Separator) {
                    Open = true;
                }
            }
            if (c != u' ' && c != u'\t')
                Previous = c;
        }
        WorkDone(i - start);
    }
}

}  // namespace csvparser_internal

using namespace csvparser_internal;

// ------------------------------------------------------------ splitting

void TCSVLineFields::Split(QStringView Line, QChar Separator)
{
    FRanges.clear();
    if (!FCopies.isEmpty())
        FCopies.resize(0);  // keeps its capacity for the next line
    FSource = nullptr;
    // N, the length of the line as given, bounds the scan even when the
    // steps below shorten the line; position N always ends the last field.
    const qsizetype N = Line.size();
    if (N == 0)
        return;

    // Trim the blanks at both ends. A blank that is the separator itself (a
    // tab) is a field boundary and stays, so that empty first or last cells
    // of a tab-separated line keep their columns.
    const QChar* L = Line.constData();
    qsizetype b = 0, e = N;
    while (b < e && IsBlank(L[b]) && L[b] != Separator)
        ++b;
    while (e > b && IsBlank(L[e - 1]) && L[e - 1] != Separator)
        --e;
    // A UTF-8 byte-order mark read as single-byte text.
    if (e - b >= 4 && L[b] == QChar(0x00EF) && L[b + 1] == QChar(0x00BB) && L[b + 2] == QChar(0x00BF))
        b += 3;

    const QChar* s = L + b;
    qsizetype len = e - b;
    // A record wrapped in quotes as a whole: the text between the outer
    // quotes, each pair of quotes made one.
    if (WholeLineQuoted(s, len, Separator)) {
        FUnwrapped.resize(0);
        FUnwrapped.reserve(len - 2);
        for (qsizetype i = 1; i < len - 1; ++i) {
            FUnwrapped += s[i];
            if (s[i] == kQuote && i + 1 < len - 1 && s[i + 1] == kQuote)
                ++i;
        }
        s = FUnwrapped.constData();
        len = FUnwrapped.size();
    }
    FSource = s;

    // Without quotes the rules come down to cutting at each separator and
    // trimming the blanks of each piece.
    if (!HasQuote(s, len)) {
        // Once dots no longer separate dates, no field can change that.
        const bool noteDates = FNoteDates && TDateHelper::IsDotConsideredAsSeparator();
        qsizetype from = 0;
        for (;;) {
            const qsizetype to = FindChar(s, from, len, Separator.unicode());
            qsizetype fb = from, fe = to;
            while (fb < fe && IsBlank(s[fb]))
                ++fb;
            while (fe > fb && IsBlank(s[fe - 1]))
                --fe;
            AddRange(TRange{fb, fe - fb, false});
            if (noteDates)
                NoteField(QStringView(s + fb, fe - fb));
            if (to == len)
                return;
            from = to + 1;
        }
    }

    // The text of the field being read: a range of s as long as it is one
    // stretch of s, else copied to the end of FCopies (from copyStart on)
    // once quotes are taken out or added.
    // A count that no field's text can change (the date reader has nothing
    // left to hear) copies nothing: only where fields end matters.
    const bool textNeeded = FKeepRanges || (FNoteDates && TDateHelper::IsDotConsideredAsSeparator());
    qsizetype viewStart = 0, viewLength = 0;
    bool copied = false;
    qsizetype copyStart = 0;
    auto copyField = [&]() {
        if (!copied) {
            copyStart = FCopies.size();
            if (textNeeded)
                FCopies.append(s + viewStart, viewLength);
            copied = true;
        }
    };
    auto addQuote = [&]() {
        copyField();
        if (textNeeded)
            FCopies += kQuote;
    };
    qsizetype runStart = -1;  // start of plain characters not yet in the field
    auto flush = [&](qsizetype upTo) {
        if (runStart >= 0) {
            if (!copied && viewLength == 0) {
                viewStart = runStart;
                viewLength = upTo - runStart;
            } else {
                copyField();
                if (textNeeded)
                    FCopies.append(s + runStart, upTo - runStart);
            }
            runStart = -1;
        }
    };
    auto endField = [&]() {
        if (!textNeeded) {
            AddRange(TRange{});
            copied = false;
            viewStart = viewLength = 0;
            return;
        }
        const QChar* d = copied ? FCopies.constData() + copyStart : s + viewStart;
        const qsizetype n = copied ? FCopies.size() - copyStart : viewLength;
        qsizetype fb = 0, fe = n;
        auto trim = [&]() {
            while (fb < fe && IsBlank(d[fb]))
                ++fb;
            while (fe > fb && IsBlank(d[fe - 1]))
                --fe;
        };
        trim();
        while (fe - fb >= 3 && d[fb] == kQuote && d[fe - 1] == kQuote) {
            ++fb;
            --fe;
        }
        trim();
        const qsizetype start = (copied ? copyStart : viewStart) + fb;
        AddRange(TRange{start, fe - fb, copied});
        copied = false;
        viewStart = viewLength = 0;
        if (FNoteDates)
            NoteField(QStringView(d + fb, fe - fb));
    };

    bool inQuote = false;
    QChar previous;  // the last character that is not blank (tabs count)
    // i is 0-based; its position in the rules is i + 1.
    for (qsizetype i = 0; i < len; ++i) {
        if (i > 0) {
            const QChar p = s[i - 1];
            if (!IsBlank(p) || p == u'\t')
                previous = p;
        }
        const QChar c = s[i];
        bool ended = false;
        if (c == kQuote) {
            flush(i);
            if (inQuote) {
                if (i + 1 < N && i + 1 < len && s[i + 1] == kQuote) {
                    // An escaped quote; the next position is skipped.
                    addQuote();
                    if (i + 2 == N) {
                        // The skipped position is the last one: it still ends
                        // the field.
                        endField();
                        return;
                    }
                    ++i;
                    continue;
                }
                inQuote = false;  // a closing quote
            } else if (previous.isNull() || previous == Separator) {
                inQuote = true;  // an opening quote
            } else {
                addQuote();  // a quote inside text opens a quoted stretch
                inQuote = true;
            }
        } else if (c == Separator && !inQuote) {
            flush(i);
            endField();
            ended = true;
        } else if (runStart < 0) {
            runStart = i;
        }
        if (i + 1 == N) {
            flush(i + 1);
            if (!ended)
                endField();
            if (c == Separator)
                AddRange(TRange{});
        }
        // Inside quotes only the next quote counts: the characters before
        // it are passed over at once, the last of them read as usual. Of
        // the ones passed over only the last that is not blank matters
        // (as `previous`).
        if (inQuote && c != kQuote) {
            const qsizetype last = FindChar(s, i + 1, len, u'"') - 1;
            if (last > i + 1) {
                for (qsizetype k = last - 2; k >= i; --k)
                    if (!IsBlank(s[k]) || s[k] == u'\t') {
                        previous = s[k];
                        break;
                    }
                i = last - 1;
            }
        }
    }
    if (len < N) {
        // Position N lies past the shortened line: it adds nothing but still
        // ends the last field.
        flush(len);
        endField();
    }
}

void TCSVLineFields::ToList(QStringList& Fields) const
{
    Fields.clear();
    Fields.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        Fields.append(rtl::CopyText(Field(i)));
}

qsizetype TCSVLineFields::CountFields(QStringView Line, QChar Separator, bool NoteDates)
{
    FKeepRanges = false;
    FNoteDates = NoteDates;
    FCounted = 0;
    Split(Line, Separator);
    FKeepRanges = true;
    FNoteDates = true;
    FCopies.resize(0);
    return FCounted;
}

bool CheckLineWidths(const TTextLines& Lines, QChar Separator, QString& Message)
{
    TCSVLineFields counter;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QStringView line = Lines.view(i);
        // A line has at most one field more than it has separators.
        if (line.size() < kMaxFieldsPerLine || line.count(Separator) < kMaxFieldsPerLine)
            continue;
        const qsizetype n = counter.CountFields(line, Separator, false);
        WorkDone(line.size());
        if (n > kMaxFieldsPerLine) {
            Message = QStringLiteral("Line %1 has %2 fields, more than the %3 columns a table can have; "
                                     "nothing was read. Check that the field separator is right, or "
                                     "split the table into parts of at most %3 columns.")
                          .arg(i + 1)
                          .arg(n)
                          .arg(kMaxFieldsPerLine);
            return false;
        }
    }
    return true;
}

void SplitDelimitedLine(const QString& Line, QStringList& Fields, QChar Separator)
{
    TCSVLineFields parts;
    parts.Split(Line, Separator);
    parts.ToList(Fields);
}

// ------------------------------------------------------------ separators

QStringList& DefaultSeparators()
{
    LinesState& st = State();
    if (!st.CandidatesMade) {
        st.Candidates = QStringList{QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(";"),
                                    QStringLiteral("|")};
        st.CandidatesMade = true;
    }
    return st.Candidates;
}

const QStringList& SeparatorCandidates(QChar Preferred)
{
    QStringList& list = DefaultSeparators();
    const QString p(Preferred);
    const qsizetype i = list.indexOf(p);
    if (i == 0)
        return list;
    if (i > 0)
        list.removeAt(i);
    list.insert(0, p);
    return list;
}

QChar DetectFieldSeparator(const TTextLines& Lines, QChar Preferred)
{
    QChar result = Preferred;
    if (Lines.isEmpty())
        return result;
    const QStringList candidates = SeparatorCandidates(Preferred);
    const qsizetype count = std::min<qsizetype>(Lines.size(), 20);
    // The lines are the same for every candidate: prepare them once. Only
    // a line that holds "; ; ; ;" is changed, and so copied; the others
    // are read where they stand.
    static const QString kRun = QStringLiteral("; ; ; ;");
    std::vector<QString> changed;
    std::vector<QStringView> sample;
    changed.reserve(static_cast<size_t>(count));
    sample.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView view = Lines.view(i);
        if (!view.contains(kRun)) {
            sample.push_back(view);
            continue;
        }
        QString line = view.toString();
        line.replace(QStringLiteral("; ; ; ; ,"), QStringLiteral(","));
        line.replace(QStringLiteral("; ; ; ;,"), QStringLiteral(","));
        changed.push_back(std::move(line));  // reserved: never moved again
        sample.push_back(changed.back());
    }
    qint64 best = -1;
    // Only the number of fields counts: a very long line is not split into
    // texts (the date reader still hears of every field, as from a split).
    TCSVLineFields counter;
    for (const QString& cand : candidates) {
        if (cand.isEmpty())
            continue;
        const QChar c = cand.at(0);
        qint64 sum = 0;
        for (const QStringView line : sample) {
            sum += counter.CountFields(line, c, true);
            WorkDone(line.size());
        }
        if (sum > best) {
            best = sum;
            result = c;
        }
    }
    return result;
}

void SetSeparatorOverride(const QString& Separator) { State().SeparatorOverride = Separator; }

QString SeparatorOverride() { return State().SeparatorOverride; }

QChar PreferredSeparator()
{
    const QString& s = State().SeparatorOverride;
    return s.isEmpty() ? rtl::Settings().ListSeparator : s.at(0);
}

// ------------------------------------------------------------ quoting

QString UnquoteRecord(const QString& Line)
{
    const qsizetype n = Line.size();
    if (n < 4 || Line.at(0) != kQuote || Line.at(n - 1) != kQuote || Line.at(n - 2) != kQuote
        || Line.at(n - 3) != kQuote)
        return Line;
    // Drop the outer characters; every pair of quotes becomes one.
    QString result;
    result.reserve(n - 2);
    const qsizetype end = n - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = Line.at(i);
        result += c;
        if (c == kQuote && i + 1 < end && Line.at(i + 1) == kQuote)
            ++i;
    }
    return result;
}

bool HasOpenQuote(const QString& Line, QChar Separator)
{
    if (!Line.contains(kQuote))
        return false;
    QuoteScan scan;
    scan.Feed(Line, 0, Separator);
    return scan.Open;
}

namespace {

// True when UnquoteRecord would unwrap the line.
inline bool UnquoteRecordApplies(const QString& s)
{
    const qsizetype n = s.size();
    return n >= 4 && s.at(0) == kQuote && s.at(n - 1) == kQuote && s.at(n - 2) == kQuote
           && s.at(n - 3) == kQuote;
}

// The first index at or after `from` (and at least 1) of `c`, searching
// only from `known` on when the earlier part was searched already.
struct FirstIndex {
    qsizetype Index = -1;
    qsizetype SearchedUpTo = 1;  // indexes below this were searched
    void Update(const QString& s, QChar c)
    {
        if (Index >= 0 || SearchedUpTo >= s.size())
            return;
        Index = s.indexOf(c, SearchedUpTo);
        SearchedUpTo = s.size();
    }
};

// Most lines have no quote and nothing to clean: such a line is a record
// of its own, kept as it is.
bool KeptAsItIs(QStringView line)
{
    return !HasQuote(line.data(), line.size()) && !HasReplacedControlChars(line);
}

}  // namespace

void JoinMultilineRecords(TTextLines& Lines, QChar Separator, TUnclosedRecord* Unclosed, TLineNumbers* Numbers)
{
    if (Unclosed) *Unclosed = TUnclosedRecord();
    // A text whose every line is kept as it is stays where it is, and so
    // does where its lines stand. The lines before the first one that is
    // not are known to be kept below.
    qsizetype kept = 0;
    for (; kept < Lines.size() && KeptAsItIs(Lines.view(kept)); ++kept)
        WorkDone(Lines.view(kept).size() + 1);
    if (kept == Lines.size())
        return;
    // The records' lines in the source: a record begins where its first line did.
    TLineNumbers numbers;
    // One pass that writes the records anew, letting the lines read go as
    // it passes them, so that the two never both hold the whole text. A
    // record that runs on is grown in place; the quote state, and the
    // positions that decide the whole-line unwrapping, are carried along
    // instead of being found again on the whole joined text after every
    // line.
    const qsizetype n = Lines.size();
    TTextLines out;
    auto begins = [&](qsizetype first) {
        if (Numbers) numbers.Set(out.size(), Numbers->Of(first));
    };

    // A line wrapped as a whole is unwrapped only when the splitter would
    // unwrap it too: "Name","He said ""hi""" is a record of two fields.
    FirstIndex sep, quote;
    auto unwrap = [&](QString& s) {
        if (!UnquoteRecordApplies(s))
            return false;
        sep.Update(s, Separator);
        quote.Update(s, kQuote);
        if (!WholeLineQuoted(s, Separator, sep.Index, quote.Index))
            return false;
        s = UnquoteRecord(s);
        return true;
    };

    qsizetype i = 0;
    while (i < n) {
        const qsizetype first = i;
        Lines.ReleaseBefore(i);
        const QStringView plain = Lines.view(i);
        ++i;
        begins(first);
        if (first < kept) {
            out.append(plain);
            continue;
        }
        WorkDone(plain.size() + 1);
        if (KeptAsItIs(plain)) {
            out.append(plain);
            continue;
        }
        QString line = rtl::CopyText(plain);
        sep = FirstIndex();
        quote = FirstIndex();
        unwrap(line);
        line = ReplaceControlChars(line);
        sep = FirstIndex();  // positions of the cleaned text are found anew
        quote = FirstIndex();
        QuoteScan scan;
        scan.Feed(line, 0, Separator);
        while (scan.Open && i < n) {
            // The joined text is unwrapped as it stands, then cleaned; the
            // part before the join is clean already.
            const qsizetype from = line.size();
            line += u' ';
            line += Lines.view(i);
            ++i;
            if (unwrap(line)) {
                line = ReplaceControlChars(line);
                sep = FirstIndex();
                quote = FirstIndex();
                scan = QuoteScan();
                scan.Feed(line, 0, Separator);
                continue;
            }
            if (HasReplacedControlChars(QStringView(line).mid(from))) {
                const QString tail = ReplaceControlChars(line.mid(from));
                if (tail.size() != line.size() - from) {
                    // Removed characters move the positions found in the tail.
                    for (FirstIndex* f : {&sep, &quote}) {
                        if (f->Index >= from)
                            f->Index = -1;
                        f->SearchedUpTo = std::min(f->SearchedUpTo, std::max<qsizetype>(from, 1));
                    }
                }
                line.truncate(from);
                line += tail;
            }
            scan.Feed(line, from, Separator);
        }
        if (scan.Open && Unclosed) *Unclosed = TUnclosedRecord{first, i - first - 1};
        out.append(line);
    }
    Lines = std::move(out);
    if (Numbers) *Numbers = std::move(numbers);
}

void JoinMultilineRecords(QStringList& Lines, QChar Separator, TUnclosedRecord* Unclosed)
{
    TTextLines lines(Lines);
    Lines = QStringList();
    JoinMultilineRecords(lines, Separator, Unclosed);
    Lines = lines.ToStringList();
}

void RemoveLeadingEmptyLines(TTextLines& Lines, TLineNumbers* Numbers)
{
    qsizetype k = 0;
    while (k < Lines.size() && TrimmedView(Lines.view(k)).isEmpty())
        ++k;
    Lines.removeFirst(k);
    if (Numbers) Numbers->RemoveFirst(k);
}

void RemoveLeadingEmptyLines(QStringList& Lines)
{
    qsizetype k = 0;
    while (k < Lines.size() && TrimmedView(Lines.at(k)).isEmpty())
        ++k;
    if (k > 0)
        Lines.remove(0, k);
}
