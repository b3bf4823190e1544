// One huge line or cell against ordinary rows of the same size, through
// the command-line road (read, separator, joined records, guess, rows, IIF
// written), in one run so that the ratios compare like with like:
//
//   Rows_50MB            ordinary journal rows (the reference)
//   OneLineLetters_50MB  one line of a single letter, no separator, no line break
//   OneLineText_50MB     one line of random letters, digits and spaces
//   Rows_16MB            ordinary journal rows (the reference)
//   QuotedMemo_16MB      two rows, the first with a quoted memo of 16 MB
//                        that holds line breaks
//
// Each huge shape reports `ratio`, its time over the time of the ordinary
// rows of the same size measured just before it (run the whole file, not
// a filter that leaves the reference out).
//
// HeaderSearch_* time the header-line search alone on a very long cell.
#include "bench_command_line.h"
#include "bench_run.h"
#include "formats/CSVParser.h"
#include "model/TextLines.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

// Balanced two-line journal entries until `bytes` are written.
QByteArray Rows(qsizetype bytes)
{
    static const char* const accounts[] = {"Checking", "Savings",          "Rent Expense", "Office Supplies",
                                           "Sales",    "Accounts Payable", "Utilities",    "Petty Cash"};
    static const char* const names[] = {"Acme Ltd", "Jane Doe",   "VENDOR/Globex",  "Initech",
                                        "Umbrella", "John Smith", "CUSTOMER/Hooli", ""};
    QByteArray out = "Entry,Date,Account,Debit,Credit,Memo,Name,Class\r\n";
    out.reserve(bytes + 256);
    char buf[256];
    for (int e = 0; out.size() < bytes; ++e) {
        const int month = 1 + e % 12, day = 1 + (e / 12) % 28;
        const int cents = 100 + int(int64_t(e) * 7919 % 9999900);
        for (int side = 0; side < 2; ++side) {
            std::snprintf(buf, sizeof buf, "%d,%02d/%02d/2024,%s,%s%d.%02d%s,Invoice %d for services,%s,Admin\r\n",
                          e + 1, month, day, accounts[(e + 3 * side) % 8], side ? "," : "", cents / 100, cents % 100,
                          side ? "" : ",", 10000 + e, names[e % 8]);
            out += buf;
        }
    }
    return out;
}

QByteArray OneLineText(qsizetype bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    std::mt19937 rng(1);
    QByteArray chunk(4096, ' ');
    for (char& c : chunk)
        c = alphabet[rng() % (sizeof alphabet - 1)];
    QByteArray out;
    out.reserve(bytes);
    while (out.size() < bytes)
        out += chunk;
    out.truncate(bytes);
    return out;
}

QByteArray QuotedMemo(qsizetype bytes)
{
    QByteArray memo;
    memo.reserve(bytes);
    for (int i = 0; memo.size() < bytes; ++i)
        memo += "memo line " + QByteArray::number(i) + " of the long note, with words, and more words\r\n";
    return "Entry,Date,Account,Debit,Credit,Memo,Name,Class\r\n1,01/15/2024,Checking,10.00,,\"" + memo
           + "\",Acme Ltd,Admin\r\n1,01/15/2024,Savings,,10.00,x,Acme Ltd,Admin\r\n";
}

struct Shape {
    const char* name;
    std::function<QByteArray()> make;
    const char* reference;  // the shape whose time `ratio` divides by, or null
};

const Shape kShapes[] = {
    {"Rows_50MB", [] { return Rows(50 * kMB); }, nullptr},
    {"OneLineLetters_50MB", [] { return QByteArray(50 * kMB, 'x'); }, "Rows_50MB"},
    {"OneLineText_50MB", [] { return OneLineText(50 * kMB); }, "Rows_50MB"},
    {"Rows_16MB", [] { return Rows(16 * kMB); }, nullptr},
    {"QuotedMemo_16MB", [] { return QuotedMemo(16 * kMB); }, "Rows_16MB"},
};

std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

void BM_CommandLine(benchmark::State& state)
{
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(shape.name);
    const QString in = BenchFolder().path() + QStringLiteral("/in.csv");
    const QString out = BenchFolder().path() + QStringLiteral("/out.iif");
    WriteBenchFile(in, shape.make());
    double seconds = 0;
    for (auto _ : state) {
        ResetForCommandLineRun(out);
        seconds += MeasureRun([&] { ConvertOnCommandLine(in, out); }).seconds;
    }
    seconds /= double(state.iterations());
    Seconds()[shape.name] = seconds;
    state.counters["seconds"] = seconds;
    if (shape.reference) {
        const auto ref = Seconds().find(shape.reference);
        if (ref != Seconds().end() && ref->second > 0)
            state.counters["ratio"] = seconds / ref->second;
    }
}
BENCHMARK(BM_CommandLine)
    ->DenseRange(0, int(std::size(kShapes)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The header-line search over one line that is a single cell of `n`
// characters, and over a header whose middle cell is that long.
void BM_HeaderSearchOneLongCell(benchmark::State& state)
{
    ResetCSVParserStateForTests();
    const TTextLines lines{QString(state.range(0), u'x')};
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectHeaderLine(lines, u','));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_HeaderSearchOneLongCell)->Arg(50 * kMB)->Unit(benchmark::kMillisecond);

void BM_HeaderSearchLongCellAmongKeywords(benchmark::State& state)
{
    ResetCSVParserStateForTests();
    const TTextLines lines{QStringLiteral("Date,") + QString(state.range(0), u'x') + QStringLiteral(",Amount,Memo"),
                           QStringLiteral("01/05/2024,x,3.50,a")};
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectHeaderLine(lines, u','));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_HeaderSearchLongCellAmongKeywords)->Arg(16 * kMB)->Unit(benchmark::kMillisecond);

}  // namespace
