// Delimited text: splitting, joining records that span lines, and the
// configuration guess over large files.
#include "formats/CSVParser.h"

#include "model/DateHelper.h"
#include "model/rtl.h"

#include <benchmark/benchmark.h>

namespace {

// Puts the settings, the reader state, the CSV parser state and the preferred date format "m/d/y"
// back to a fresh process's, so each benchmark measures the same starting point whichever
// benchmark ran before it in this process.
void Reset()
{
    rtl::ResetSettingsForTests();
    ResetReaderStateForTests();
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    ResetCSVParserStateForTests();
}

// Builds `n` data lines of five fields, with the header first when asked. For i = 0 the line is
// "01/1/2024,Shop 0,"Groceries, and more",0.10,REF0": the quoted memo holds a comma, so every line
// needs quote-aware splitting.
QStringList Rows(int n, bool header)
{
    QStringList lines;
    // One slot more than `n` leaves room for the optional header.
    lines.reserve(n + 1);
    if (header)
        lines << QStringLiteral("Date,Payee,Memo,Amount,Reference");
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("01/%1/2024,Shop %2,\"Groceries, and more\",%3.%4,REF%5")
                     .arg(i % 28 + 1)
                     .arg(i % 97)
                     .arg(i % 500)
                     .arg(i % 90 + 10)
                     .arg(i);
    return lines;
}

void BM_SplitDelimitedLine(benchmark::State& state)
{
    Reset();
    // The second field hides a comma inside quotes and the third has doubled quotes, the two cases
    // that a plain split on commas would get wrong.
    const QString line = QStringLiteral("01/15/2024,\"ACME, Inc.\",Office supplies \"\"A4\"\",-123.45,REF0001");
    QStringList fields;
    for (auto _ : state) {
        SplitDelimitedLine(line, fields, u',');
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_SplitDelimitedLine);

void BM_GuessWithHeader(benchmark::State& state)
{
    Reset();
    // The argument is the number of data lines, here 1,000,000, with the header added on top.
    const QStringList lines = Rows(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(GuessCSVConfig(lines, toQBJ, QStringLiteral("m/d/y")));
    // Items count data lines only, so the rate matches the one reported for the headerless run.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GuessWithHeader)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_GuessWithoutHeader(benchmark::State& state)
{
    Reset();
    const QStringList lines = Rows(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(GuessCSVConfig(lines, toQBJ, QStringLiteral("m/d/y")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GuessWithoutHeader)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_JoinUnclosedQuote(benchmark::State& state)
{
    Reset();
    // The quote opened on the second line is never closed, so every one of the `state.range(0)`
    // lines after it follows an open quote, the longest run the join can meet.
    QStringList lines{QStringLiteral("a,b"), QStringLiteral("x,\"open")};
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("1,2");
    for (auto _ : state) {
        // Each pass works on a new copy of the unjoined lines, so every iteration sees the same
        // input; the cost of the copy is inside the timing.
        QStringList copy = lines;
        JoinMultilineRecords(copy, u',');
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_JoinUnclosedQuote)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_JoinPlainFile(benchmark::State& state)
{
    Reset();
    // An ordinary file with a header and no record spanning lines, to time both passes when they
    // have nothing to join.
    const QStringList lines = Rows(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        QStringList copy = lines;
        JoinMultilineRecords(copy, u',');
        RemoveLeadingEmptyLines(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_JoinPlainFile)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
