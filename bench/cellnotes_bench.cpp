// What the workbook cells that the command line tells cost: a 200,000-row
// journal workbook (Entry, Date, Account, Debit, Credit, Memo; amounts with
// cents, dates "mm/dd/yyyy") whose amounts show "#,##0", so that each one
// is told as rounded, against the same workbook showing "#,##0.00", which
// tells nothing, both converted to IIF by the command-line road.
//
//   Plain    the amounts under "#,##0.00" (the reference)
//   Rounded  the amounts under "#,##0"; `time_ratio` and `peak_ratio` over
//            Plain, measured just before it (run the whole file)
//
// Each conversion runs once, in a child process of its own, so that neither
// reuses the memory the other freed: `load_s` is its time, `cpu_s` the
// processor time it took (steadier than the time on a busy machine; the
// output file is flushed to disk in both), `peak_MB` the most memory it
// added (the peak resident size during the conversion less the size before
// it).
//
// TALVO_BENCH_BOOKS=<folder> writes the two workbooks there and keeps them
// (plain.xlsx, rounded.xlsx), e.g. to time the program itself on them.
#include "bench_command_line.h"
#include "bench_journal_book.h"
#include "bench_run.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 200000;

void WriteWorkbook(const QString& path, const char* amountFormat)
{
    TJournalBook book(path, amountFormat, {"Entry", "Date", "Account", "Debit", "Credit", "Memo"});
    lxw_worksheet* ws = book.Sheet;
    for (int r = 1; r <= kRows; ++r) {
        const int e = (r - 1) / 2, side = (r - 1) % 2;
        const lxw_row_t row = lxw_row_t(r);
        lxw_datetime dt = {2024, 1 + e % 12, 1 + (e / 12) % 28, 0, 0, 0};
        const int cents = 101 + int(int64_t(e) * 7919 % 9999900) / 100 * 100 + e % 99;
        worksheet_write_number(ws, row, 0, e + 1, nullptr);
        worksheet_write_datetime(ws, row, 1, &dt, book.Date);
        worksheet_write_string(ws, row, 2, kJournalAccounts[(e + 3 * side) % 8], nullptr);
        worksheet_write_number(ws, row, lxw_col_t(3 + side), cents / 100.0, book.Amount);
        const std::string memo = "Invoice " + std::to_string(10000 + e) + " for services";
        worksheet_write_string(ws, row, 5, memo.c_str(), nullptr);
    }
    book.Close();
}

// The journal workbook with its amounts shown in `amountFormat`, written
// once per process, by a child process: this one stays as small as it was,
// and the conversions it starts find no freed memory to reuse.
QString Workbook(const char* name, const char* amountFormat)
{
    const QString folder = qEnvironmentVariableIsSet("TALVO_BENCH_BOOKS") ? qEnvironmentVariable("TALVO_BENCH_BOOKS")
                                                                           : BenchFolder().path();
    const QString path = folder + QStringLiteral("/%1.xlsx").arg(QLatin1String(name));
    if (!QFile::exists(path))
        InChild([&] { WriteWorkbook(path, amountFormat); });
    return path;
}

// "talvo /OUTPUT book out.iif" in a child process.
TBenchRun ConvertInChild(const QString& book)
{
    const QString out = BenchFolder().path() + QStringLiteral("/out.iif");
    return InChild([&] {
        ResetForCommandLineRun(out);
        return MeasureRun([&] { return ConvertOnCommandLine(book, out); });
    });
}

TBenchRun g_plain;

void Report(benchmark::State& state, const TBenchRun& r)
{
    if (r.status != 0)
        state.SkipWithError("the conversion failed");
    state.counters["rows"] = kRows;
    state.counters["load_s"] = r.seconds;
    state.counters["cpu_s"] = r.cpuSeconds;
    state.counters["peak_MB"] = double(r.peak) / (1024.0 * 1024.0);
}

void BM_Plain(benchmark::State& state)
{
    const QString book = Workbook("plain", "#,##0.00");
    for (auto _ : state)
        g_plain = ConvertInChild(book);
    Report(state, g_plain);
}

void BM_Rounded(benchmark::State& state)
{
    const QString book = Workbook("rounded", "#,##0");
    TBenchRun r;
    for (auto _ : state)
        r = ConvertInChild(book);
    Report(state, r);
    if (g_plain.seconds > 0 && g_plain.peak > 0) {
        state.counters["time_ratio"] = r.seconds / g_plain.seconds;
        state.counters["cpu_ratio"] = r.cpuSeconds / g_plain.cpuSeconds;
        state.counters["peak_ratio"] = double(r.peak) / double(g_plain.peak);
    }
}

}  // namespace

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Rounded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
