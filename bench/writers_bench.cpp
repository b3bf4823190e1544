// Journal order, validation and the IIF and QBJ writers on a journal of
// 1,000,000 lines (500,000 balanced two-line entries, a handful of
// accounts, names and classes). "Loaded" is the order of a file read from
// top to bottom; "Shuffled" has the entries in random order (a grid sorted
// by another column), which also scatters the memory reads of every later
// step.
#include "formats/IIFParser.h"
#include "formats/QBJParser.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"
#include "model/utils_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Each journal entry is two lines (line i belongs to entry i / 2), so this must stay even;
// 1,000,000 lines make 500,000 entries.
constexpr int kLines = 1000000;

// One set of transactions in three orders: Loaded as created, Shuffled with whole entries in
// random order, and Sorted as SortJournalLines leaves it, which the validate and write benchmarks
// read.
struct TBigJournal {
    TParsedTransactionList Lines;
    TTransactionRefs Loaded;
    TTransactionRefs Shuffled;
    TTransactionRefs Sorted;

    TBigJournal()
    {
        rtl::ResetSettingsForTests();
        QStringList encodings;
        TFileHelper::FillEncodings(encodings);
        // Five accounts, each given as name, ID and raw type; the same five objects are shared by
        // every line below through SwitchAccount.
        const char* accounts[][3] = {{"Bank", "1000", "Bank"},
                                     {"Sales", "4000", "Income"},
                                     {"Expenses:Travel", "6000:6100", "Expense"},
                                     {"Expenses:Office", "6000:6200", "Expense"},
                                     {"Accounts Receivable", "1200", "Accounts Receivable"}};
        std::vector<TParsedAccount*> acc;
        for (auto& a : accounts) {
            auto* A = new TParsedAccount();
            A->SetAccountName(a[0]);
            A->SetAccountID(a[1]);
            A->SetAccountRawType(a[2]);
            acc.push_back(A);
        }
        const QStringList names = {"Acme Supplies", "Smith:Job 1", "Jane Doe", "Tax Office", "Bob's Diner"};
        const QStringList types = {"Vendor", "Customer", "Employee", "Other", "Vendor"};
        const QStringList classes = {"East", "West", "North:Store 7"};
        // A date with a fraction of a day: 1 Jan 2020 plus 13/24, so every line carries a 13:00
        // time.
        const TDate start = rtl::EncodeDate(2020, 1, 1) + 13.0 / 24.0;
        for (int i = 0; i < kLines; ++i) {
            const int entry = i / 2;
            auto* T = new TParsedTransaction();
            Lines.Add(T);
            T->SetEntry(QString::number(entry + 1));
            // The date moves one day per 300 entries: entries 0 to 299 share the first day, and
            // entry 499,999 falls on day 1666, so there are 1667 dates in all.
            T->SetDate(start + (entry / 300));
            // Both lines of an entry get the same amount, one out and one in, so each entry
            // balances; amounts run from 10.00 to 109.72, e.g. entry 12345 gives 12345 % 9973 =
            // 2372, so 33.72.
            const double amount = 10 + (entry % 9973) / 100.0;
            if (i % 2 == 0) T->SetAmountOut(amount);
            else T->SetAmountIn(amount);
            T->SwitchAccount(acc[(entry + i % 2) % acc.size()]);
            // Only the first line of an entry carries payee, name type and memo; every tenth entry
            // (entry % 10 == 0) has the "[paid]" memo.
            if (i % 2 == 0) {
                T->SetPayee(names[entry % names.size()]);
                T->SetNameType(types[entry % types.size()]);
                T->SetMemo(entry % 10 ? QStringLiteral("Invoice %1").arg(entry)
                                      : QStringLiteral("Invoice %1 [paid]").arg(entry));
            }
            T->SetRawClass(classes[entry % classes.size()]);
            // Row numbers start at 2, one per line.
            T->SetRow(i + 2);
            T->SetParsedFileIndex(0);
        }
        Loaded = Lines.Refs();
        // A fixed seed gives the same shuffle in every run, so shuffled timings compare between
        // runs.
        std::mt19937 rng(42);
        // The grid's order: entries kept together but in random order.
        std::vector<int> order(kLines / 2);
        for (int i = 0; i < kLines / 2; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        Shuffled.clear();
        // Each entry's lines are pushed second line first, so sorting must also reorder lines
        // inside an entry, not only whole entries.
        for (int e : order) {
            Shuffled.push_back(Lines[2 * e + 1]);
            Shuffled.push_back(Lines[2 * e]);
        }
        // Sorted once here, so the benchmarks that read Sorted time only their own step.
        Sorted = Loaded;
        SortJournalLines(Sorted);
    }
};

// A function-local static: the journal is built on the first call, before that benchmark's timed
// loop starts, and all benchmarks then share it.
TBigJournal& Journal()
{
    static TBigJournal j;
    return j;
}

// Argument 0 picks the order: 0 for Loaded, any other value for Shuffled.
const TTransactionRefs& Input(TBigJournal& j, const benchmark::State& state)
{
    return state.range(0) ? j.Shuffled : j.Loaded;
}

void BM_SortJournalLines(benchmark::State& state)
{
    TBigJournal& j = Journal();
    for (auto _ : state) {
        // A fresh copy each iteration, so every sort starts from the same unsorted order; the copy
        // is part of the timed work.
        TTransactionRefs lines = Input(j, state);
        SortJournalLines(lines);
        benchmark::DoNotOptimize(lines.data());
    }
    // Items are journal lines, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * kLines);
}

// With `western` the texts are checked for the output encoding too, as the
// command line and the Issues tab check them (as each writer writes them).
void BM_ValidateJournal(benchmark::State& state)
{
    TBigJournal& j = Journal();
    // Argument 0 chooses the QBJ check or the QBJ IIF check; argument 1 adds the Western encoding
    // check or none.
    const TConvertToContext context = state.range(0) ? toQBJ : toQBJIIF;
    const int encoding = state.range(1) ? int(TFileHelper::WesternIndex) : NoOutputEncoding;
    QStringList issues;
    for (auto _ : state) benchmark::DoNotOptimize(ValidateJournal(context, j.Sorted, &issues, 1, encoding));
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_CreateQBJIIF(benchmark::State& state)
{
    TBigJournal& j = Journal();
    for (auto _ : state) {
        QStringList lines;
        TIIFParser::CreateQBJIIF(lines, QStringLiteral("MM/DD/YYYY"), j.Sorted);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_CreateQBJIIFFile(benchmark::State& state)
{
    TBigJournal& j = Journal();
    // The temporary folder is removed when the benchmark returns; each iteration overwrites the
    // same file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.iif"));
    for (auto _ : state) {
        QString message;
        // A failed write marks the benchmark as failed with the writer's message instead of
        // reporting a time.
        if (!TIIFParser::CreateQBJIIFFile(path, TFileHelper::UTF8Index, QStringLiteral("MM/DD/YYYY"), j.Sorted,
                                          false, {}, message))
            state.SkipWithError(message.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The whole IIF conversion: order, validate (Issues tab), write the file.
void BM_SortValidateWriteIIF(benchmark::State& state)
{
    TBigJournal& j = Journal();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.iif"));
    QStringList issues;
    for (auto _ : state) {
        TTransactionRefs lines = Input(j, state);
        SortJournalLines(lines);
        // The result and the issues are not looked at; the file is written whatever the check
        // finds.
        ValidateJournal(toQBJIIF, lines, &issues, 1);
        QString message;
        TIIFParser::CreateQBJIIFFile(path, TFileHelper::UTF8Index, QStringLiteral("MM/DD/YYYY"), lines, false, {},
                                     message);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_CreateQBJ(benchmark::State& state)
{
    TBigJournal& j = Journal();
    for (auto _ : state) {
        QStringList lines;
        CreateQBJ(j.Sorted, lines, QStringLiteral("Co"), QString());
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The QBJ file as the command line writes it: made block by block into
// the file writer, UTF-8.
void BM_CreateQBJFile(benchmark::State& state)
{
    TBigJournal& j = Journal();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.qbj"));
    for (auto _ : state) {
        QString message;
        if (!CreateQBJFile(path, j.Sorted, QStringLiteral("Co"), QString(), TFileHelper::UTF8Index, false, {},
                           message))
            state.SkipWithError(message.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

// Two runs, Loaded and Shuffled, each fixed at three iterations.
BENCHMARK(BM_SortJournalLines)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// ArgsProduct gives four runs, every pairing of QBJ context and encoding check.
BENCHMARK(BM_ValidateJournal)
    ->ArgNames({"qbj", "western"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CreateQBJIIF)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateQBJIIFFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortValidateWriteIIF)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateQBJ)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CreateQBJFile)->Unit(benchmark::kMillisecond)->Iterations(3);
