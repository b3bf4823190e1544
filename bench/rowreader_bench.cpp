// Reads a generated 1,000,000-row journal (Entry, Date, Account, Debit,
// Credit, Memo, Name, Class; balanced two-line entries) through the
// configuration guess and the row reader into transactions.
//
// Counters: rows/s over guess + rows, the share of each, and the peak
// memory per row that the transactions and their accounts add (the peak
// resident size during the read minus the size before it, over the rows).
#include "formats/CSVParser.h"
#include "formats/CSVRowReader.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <benchmark/benchmark.h>

#include "bench_memory.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int RowCount = 1000000;

QStringList MakeJournal(int rows)
{
    static const char* const accounts[] = {"Checking",        "Savings",       "Rent Expense",
                                           "Office Supplies", "Sales",         "Accounts Payable",
                                           "Utilities",       "Petty Cash"};
    static const char* const names[] = {"Acme Ltd", "Jane Doe",   "VENDOR/Globex",  "Initech",
                                        "Umbrella", "John Smith", "CUSTOMER/Hooli", ""};
    static const char* const classes[] = {"Admin", "Sales", "", "Operations"};
    QStringList lines;
    lines.reserve(rows + 1);
    lines << QStringLiteral("Entry,Date,Account,Debit,Credit,Memo,Name,Class");
    char buf[256];
    for (int e = 0; lines.size() <= rows; ++e) {
        const int month = 1 + e % 12;
        const int day = 1 + (e / 12) % 28;
        const int cents = 100 + (e * 7919) % 9999900;
        const char* debit = accounts[e % 8];
        const char* credit = accounts[(e + 3) % 8];
        const char* name = names[e % 8];
        const char* cls = classes[e % 4];
        std::snprintf(buf, sizeof buf, "%d,%02d/%02d/2024,%s,%d.%02d,,Invoice %d for services,%s,%s",
                      e + 1, month, day, debit, cents / 100, cents % 100, 10000 + e, name, cls);
        lines << QString::fromLatin1(buf);
        if (lines.size() > rows) break;
        std::snprintf(buf, sizeof buf, "%d,%02d/%02d/2024,%s,,%d.%02d,Invoice %d for services,%s,%s",
                      e + 1, month, day, credit, cents / 100, cents % 100, 10000 + e, name, cls);
        lines << QString::fromLatin1(buf);
    }
    return lines;
}

void BM_GuessAndReadJournal(benchmark::State& state)
{
    rtl::ResetSettingsForTests();
    const long long before = StatusBytes("VmRSS");
    const QStringList journal = MakeJournal(RowCount);
    const long long linesBytes = StatusBytes("VmRSS") - before;

    double guessSeconds = 0, readSeconds = 0, peakPerRow = 0;
    int read = 0;
    bool first = true;
    for (auto _ : state) {
        QStringList lines = journal;
        TParsedTransactionList transactions;
        const long long base = StatusBytes("VmRSS");
        ResetPeak();

        const auto t0 = std::chrono::steady_clock::now();
        const TCSVConfig config = GuessCSVConfig(lines, toQBJIIF, QStringLiteral("m/d/y"));
        const auto t1 = std::chrono::steady_clock::now();
        read = ParseCSVRows(lines, config, &transactions, {}, {}, {}, QString(), 0);
        const auto t2 = std::chrono::steady_clock::now();

        guessSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Later runs reuse the memory the first one freed, so only the
        // first one shows what the read adds.
        if (first) peakPerRow = double(StatusBytes("VmHWM") - base) / RowCount;
        first = false;

        state.PauseTiming();
        if (read != RowCount) state.SkipWithError("not every row became a transaction");
        transactions.Clear();
        TParsedAccount::FreeAllAccounts();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = read;
    state.counters["rows_per_s"] = RowCount / ((guessSeconds + readSeconds) / n);
    state.counters["reader_rows_per_s"] = RowCount / (readSeconds / n);
    state.counters["guess_ms"] = 1000 * guessSeconds / n;
    state.counters["read_ms"] = 1000 * readSeconds / n;
    state.counters["peak_bytes_per_row"] = peakPerRow;
    state.counters["line_bytes_per_row"] = double(linesBytes) / RowCount;
}

}  // namespace

BENCHMARK(BM_GuessAndReadJournal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
