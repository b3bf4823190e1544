// Hostile delimited-text files through the whole command-line road
// (read, separator, joined records, width check, guess, rows, IIF or QBJ
// written): time, and the peak resident size next to the file's size.
// Files wider than a table can be end with the refusal; the others load.
// The shapes at the width limit show the guess over the widest table that
// is read; the long shapes show millions of rows that hold nothing to
// write, and a journal where every line has an account of its own.
#include "bench_command_line.h"
#include "bench_run.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// `piece` repeated (each followed by `separator`) until `bytes` are reached.
QByteArray Repeat(const QByteArray& piece, char separator, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size() + 1);
    while (out.size() < bytes) {
        out += piece;
        out += separator;
    }
    out.chop(1);
    return out;
}

QByteArray Cells(qsizetype count, const std::function<QByteArray(qsizetype)>& cell)
{
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += cell(i);
    }
    return out;
}

// `count` lines of "x" under a header that asks for a date and an amount.
QByteArray LinesOfX(qsizetype count)
{
    QByteArray out("Date,Amount,Memo\n");
    out.reserve(out.size() + 2 * count);
    for (qsizetype i = 0; i < count; ++i)
        out += "x\n";
    return out;
}

// 200,000 balanced two-line entries; every line books to an account of its
// own, three levels deep (400,000 accounts).
QByteArray EveryLineItsOwnAccount()
{
    QByteArray out("Date,Num,Account,Debit,Credit,Memo\n");
    out.reserve(24 * 1000 * 1000);
    char line[160];
    long n = 0;
    for (long e = 0; e < 200000; ++e) {
        const int day = int(e % 28 + 1);
        const long amount = e % 1000 + 1;
        std::snprintf(line, sizeof line, "01/%02d/2024,%ld,Assets%ld:Sub%ld:Leaf%ld,%ld.00,,m\n", day, e + 1,
                      e % 97, e, n++, amount);
        out += line;
        std::snprintf(line, sizeof line, "01/%02d/2024,%ld,Expenses%ld:Sub%ld:Leaf%ld,,%ld.00,m\n", day, e + 1,
                      e % 89, e, n++, amount);
        out += line;
    }
    return out;
}

constexpr qsizetype kMB = 1024 * 1024;
const QByteArray kKeywords[] = {"Date", "Amount", "Memo", "Account", "Debit", "Credit"};
const QByteArray kOneRow = "Date,Amount,Memo\n01/15/2024,10.00,x\n";

struct Shape {
    const char* name;
    std::function<QByteArray()> make;
    const char* ext = ".iif";  // the output file's extension picks the writer
};

const Shape kShapes[] = {
    // Too wide: refused.
    {"NumbersOnOneLine_50MB", [] { return Repeat("1234567", ',', 50 * kMB); }},
    {"KeywordHeader_2MB",
     [] {
         return Cells(2 * kMB / 7, [](qsizetype i) { return kKeywords[i % 6]; }) + "\n01/15/2024,10.00,x\n";
     }},
    {"Columns20000xRows20",
     [] {
         QByteArray out;
         for (int r = 0; r < 20; ++r)
             out += Cells(20000, [r](qsizetype i) { return QByteArray::number(r * 100000 + i); }) + '\n';
         return out;
     }},
    // Read.
    {"OneHeaderCell_1MB",
     [] { return Repeat("Date Amount Memo", ' ', kMB) + "\n01/15/2024,10.00,x\n"; }},
    {"UnclosedQuote_5MB", [] { return "Date,Amount,Memo\n01/15/2024,10.00,\"" + QByteArray(5 * kMB, 'x'); }},
    // At the width limit: read.
    {"NumbersOnOneLine_16384",
     [] { return Cells(kMaxFieldsPerLine, [](qsizetype i) { return QByteArray::number(1000000 + i); }); }},
    {"KeywordHeader_16384",
     [] {
         return Cells(kMaxFieldsPerLine, [](qsizetype i) { return kKeywords[i % 6]; }) + "\n"
                + Cells(kMaxFieldsPerLine, [](qsizetype i) { return i % 2 ? "10.00" : "01/15/2024"; }) + "\n";
     }},
    {"Columns16384xRows20",
     [] {
         QByteArray out;
         for (int r = 0; r < 20; ++r)
             out += Cells(kMaxFieldsPerLine, [r](qsizetype i) { return QByteArray::number(r * 100000 + i); })
                    + '\n';
         return out;
     }},
    // Long: read, with nothing or one row to write.
    {"LinesOfX_2M", [] { return LinesOfX(2000000); }},
    {"LinesOfX_8M", [] { return LinesOfX(8000000); }},
    {"EmptyLines8M_Header_Row", [] { return QByteArray(8000000, '\n') + kOneRow; }},
    {"Header_EmptyLines8M_Row",
     [] { return "Date,Amount,Memo\n" + QByteArray(8000000, '\n') + "01/15/2024,10.00,x\n"; }},
    // A new account on every line, into each writer.
    {"Accounts400k", EveryLineItsOwnAccount, ".iif"},
    {"Accounts400k", EveryLineItsOwnAccount, ".qbj"},
};

void BM_HostileFile(benchmark::State& state)
{
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(std::string(shape.name) + shape.ext);
    const QString in = BenchFolder().path() + QStringLiteral("/in.csv");
    const QString out = BenchFolder().path() + QStringLiteral("/out") + QLatin1String(shape.ext);
    const QByteArray bytes = shape.make();
    const qsizetype size = bytes.size();
    WriteBenchFile(in, bytes);
    long long peak = 0;
    int exitCode = -1;
    for (auto _ : state) {
        ResetForCommandLineRun(out);
        const TBenchRun run = MeasureRun([&] { return ConvertOnCommandLine(in, out); });
        exitCode = run.status;
        peak = std::max(peak, run.peak);
    }
    state.counters["file_MB"] = double(size) / kMB;
    state.counters["peak_MB"] = double(peak) / kMB;
    state.counters["peak_per_file"] = size ? double(peak) / double(size) : 0.0;
    state.counters["exit"] = exitCode;
}
BENCHMARK(BM_HostileFile)->DenseRange(0, int(std::size(kShapes)) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
