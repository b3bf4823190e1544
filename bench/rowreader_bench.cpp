// Reads a generated 1,000,000-row journal (Entry, Date, Account, Debit,
// Credit, Memo, Name, Class; balanced two-line entries) through the
// configuration guess and the row reader into transactions; and 1,000,000
// signed amounts with each minus sign the amount reader takes, against "-"
// (--benchmark_filter=MinusSigns); and 1,000,000 amounts written with a
// currency sign or a locale's thousands separator, and dashes for zero,
// against plain ones and empty cells (--benchmark_filter=AmountTexts).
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

#include "bench_command_line.h"
#include "bench_memory.h"
#include "bench_run.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

// 1,000,000 rows of a signed Amount column, every second amount negative,
// its minus sign written `minus` (UTF-8).
QByteArray SignedJournal(const char* minus)
{
    QByteArray out = "Entry,Date,Account,Amount,Memo\r\n";
    out.reserve(48 * RowCount);
    char buf[160];
    for (int r = 0; r < RowCount; ++r) {
        const int e = r / 2;
        const int cents = 100 + int(int64_t(e) * 7919 % 9999900);
        std::snprintf(buf, sizeof buf, "%d,%02d/%02d/2024,%s,%s%d.%02d,Invoice %d\r\n", e + 1, 1 + e % 12,
                      1 + (e / 12) % 28, r % 2 ? "Sales" : "Checking", r % 2 ? minus : "", cents / 100, cents % 100,
                      e);
        out += buf;
    }
    return out;
}

// The minus signs the amount reader takes for "-": the rows read with each
// against the same rows with "-", by the row reader alone (the lines in
// memory, the configuration guessed once) and by the command line (the
// file converted to IIF in a child process of its own). Each kind runs in
// turn, the quickest run of each counts; `ratio_<sign>` is its time over
// that of "-".
struct TMinusSign {
    const char* name;
    const char* utf8;
};
constexpr TMinusSign kMinusSigns[] = {{"hyphen", "-"}, {"u2212", "\xE2\x88\x92"}, {"u2013", "\xE2\x80\x93"},
                                      {"u2014", "\xE2\x80\x94"}};

// The seconds the row reader takes over `lines`, its lines freed after.
double ReadRowsSeconds(benchmark::State& state, QStringList& lines, const TCSVConfig& config)
{
    TParsedTransactionList transactions;
    const auto t0 = std::chrono::steady_clock::now();
    const int read = ParseCSVRows(lines, config, &transactions, {}, {}, {}, QString(), 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (read != RowCount) state.SkipWithError("not every row became a transaction");
    transactions.Clear();
    TParsedAccount::FreeAllAccounts();
    return s;
}

void BM_MinusSignsRowReader(benchmark::State& state)
{
    rtl::ResetSettingsForTests();
    std::vector<QStringList> journals;
    for (const TMinusSign& sign : kMinusSigns)
        journals.push_back(QString::fromUtf8(SignedJournal(sign.utf8)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    QStringList first = journals.front();
    const TCSVConfig config = GuessCSVConfig(first, toQBJIIF, QStringLiteral("m/d/y"));
    std::vector<double> best(journals.size(), 0);
    for (auto _ : state)
        for (int round = 0; round < 5; ++round)
            for (size_t k = 0; k < journals.size(); ++k) {
                QStringList lines = journals[k];
                const double s = ReadRowsSeconds(state, lines, config);
                if (best[k] == 0 || s < best[k]) best[k] = s;
            }
    for (size_t k = 0; k < journals.size(); ++k) {
        state.counters[std::string(kMinusSigns[k].name) + "_s"] = best[k];
        if (k > 0) state.counters[std::string("ratio_") + kMinusSigns[k].name] = best[k] / best[0];
    }
}

void BM_MinusSignsCommandLine(benchmark::State& state)
{
    std::vector<QString> files;
    for (const TMinusSign& sign : kMinusSigns) {
        files.push_back(BenchFolder().path() + QStringLiteral("/signed_%1.csv").arg(QLatin1String(sign.name)));
        WriteBenchFile(files.back(), SignedJournal(sign.utf8));
    }
    const QString out = BenchFolder().path() + QStringLiteral("/signed.iif");
    std::vector<TBenchRun> best(files.size());
    for (auto _ : state)
        for (int round = 0; round < 3; ++round)
            for (size_t k = 0; k < files.size(); ++k) {
                const TBenchRun r = InChild([&] {
                    ResetForCommandLineRun(out);
                    return MeasureRun([&] { return ConvertOnCommandLine(files[k], out); });
                });
                if (r.status != 0) state.SkipWithError("a conversion failed");
                if (best[k].seconds == 0 || r.seconds < best[k].seconds) best[k].seconds = r.seconds;
                if (best[k].cpuSeconds == 0 || r.cpuSeconds < best[k].cpuSeconds) best[k].cpuSeconds = r.cpuSeconds;
            }
    for (size_t k = 0; k < files.size(); ++k) {
        state.counters[std::string(kMinusSigns[k].name) + "_s"] = best[k].seconds;
        if (k > 0) {
            state.counters[std::string("ratio_") + kMinusSigns[k].name] = best[k].seconds / best[0].seconds;
            state.counters[std::string("cpu_ratio_") + kMinusSigns[k].name] = best[k].cpuSeconds / best[0].cpuSeconds;
        }
    }
}

// 1,000,000 rows of a journal whose Debit holds `debit` and whose Credit
// holds `credit` (UTF-8, quoted when they hold a comma).
QStringList AmountJournal(const char* debit, const char* credit)
{
    auto field = [](const char* text) {
        const QString t = QString::fromUtf8(text);
        return t.contains(u',') ? u'"' + t + u'"' : t;
    };
    const QString tail = u',' + field(debit) + u',' + field(credit);
    QStringList lines;
    lines.reserve(RowCount + 1);
    lines << QStringLiteral("Entry,Date,Account,Memo,Debit,Credit");
    for (int r = 0; r < RowCount; ++r)
        lines << QStringLiteral("%1,%2/%3/2024,%4,Invoice %5").arg(r / 2 + 1).arg(1 + r % 12).arg(1 + (r / 12) % 28)
                         .arg(r % 2 ? QStringLiteral("Sales") : QStringLiteral("Checking")).arg(r) + tail;
    return lines;
}

// The amount texts timed by the row reader, each kind in turn, the
// quickest of five runs of each counting: `<kind>_s`, and the ratios the
// reader is held to: a dash for zero against an empty cell, and amounts
// with a currency sign or a locale's separator against "$1,234.50".
struct TAmountKind {
    const char* name;
    const char* debit;
    const char* credit;
};
constexpr TAmountKind kAmountKinds[] = {
    {"empty", "12.34", ""},
    {"chf_dash", "12.34", "CHF -"},
    {"kr_dash", "12.34", "-   kr"},
    {"dollar", "$1,234.50", ""},
    {"zloty", "1 234,50 z\xC5\x82", ""},
    {"forint", "7,00 Ft", ""},
    {"swiss", "CHF 1\xE2\x80\x99" "234.50", ""},
    {"narrow_space", "1\xE2\x80\xAF" "234,50", ""},
    {"rupee_parens", "(\xE2\x82\xB9" "1,234.50)", ""},
};

void BM_AmountTexts(benchmark::State& state)
{
    rtl::ResetSettingsForTests();
    constexpr size_t kinds = std::size(kAmountKinds);
    QStringList first = AmountJournal(kAmountKinds[3].debit, kAmountKinds[3].credit);
    const TCSVConfig config = GuessCSVConfig(first, toQBJIIF, QStringLiteral("m/d/y"));
    first.clear();
    std::vector<double> best(kinds, 0);
    for (auto _ : state)
        for (int round = 0; round < 5; ++round)
            for (size_t k = 0; k < kinds; ++k) {
                // Made anew for each run: one journal in memory at a time.
                QStringList lines = AmountJournal(kAmountKinds[k].debit, kAmountKinds[k].credit);
                const double s = ReadRowsSeconds(state, lines, config);
                if (best[k] == 0 || s < best[k]) best[k] = s;
            }
    for (size_t k = 0; k < kinds; ++k) {
        state.counters[std::string(kAmountKinds[k].name) + "_s"] = best[k];
        if (k == 1 || k == 2) state.counters[std::string("ratio_") + kAmountKinds[k].name] = best[k] / best[0];
        if (k > 3) state.counters[std::string("ratio_") + kAmountKinds[k].name] = best[k] / best[3];
    }
}

}  // namespace

BENCHMARK(BM_GuessAndReadJournal)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MinusSignsRowReader)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MinusSignsCommandLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AmountTexts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
