// Loads a generated 1,000,000-row journal CSV (Entry, Date, Account,
// Debit, Credit, Memo, Name, Class; balanced two-line entries) the way the
// command line does (the converter alone) and through the main window
// (offscreen: progress, column-width measuring, source view, grid).
//
// Counters: the load time and the peak memory the load adds (the peak
// resident size during the load minus the size before it). Run each
// benchmark in its own process so that one does not reuse the memory the
// other freed:
//   window_bench --benchmark_filter=CommandLine
//   window_bench --benchmark_filter=WindowLoad
// WindowReparse times a re-parse of the loaded file (a mapping change).
//
// OneLine: a file of one 50 MB line (no separator, no line break) named on
// the window's command line, against the command line's time on 50 MB of
// ordinary rows measured just before it in the same run
// (--benchmark_filter=OneLine): `ratio` is the window's busy time over
// that, `steps` the number of times the window processed events during
// the load and `max_gap_s` the longest stretch without (TALVO_BENCH_TRACE=1
// prints the time of each). OneLineTextWindowLoad measures the same for a
// line of 50 MB of words, OneLineRowsWindowLoad for the window's load of
// the 50 MB of rows.
//
// Further down, each with its own comment: a journal with one memo of
// megabytes loaded and its cell painted and resized in the grid
// (--benchmark_filter=HugeCell), the output tab switched from IIF
// to QBJ on 200,000 and 1,000,000 rows against the command line's QBJ
// check (--benchmark_filter=QBJ), the Source tab shown and the window
// resized on the OneLine files (--benchmark_filter=SourceView), and a
// journal workbook of 1,000,000 and 600,000 rows loaded in the window and
// by the command line (--benchmark_filter=Workbook), and the generated
// journal with its entries shuffled: sorted, loaded and switched to QBJ
// (--benchmark_filter=Shuffled).
#include "app/Converter.h"
#include "app/app.h"
#include "app/settings_helper.h"
#include "app/windows/TransactionsGrid.h"
#include "app/windows/talvo_fm_form_main.h"
#include "formats/JournalOrder.h"
#include "model/ParsedTransaction.h"
#include "model/WorkSteps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "bench_journal_book.h"
#include "bench_memory.h"
#include "bench_window.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int RowCount = 1000000;

struct TBenchSetup {
    QTemporaryDir dir;
    QString file;
    TBenchSetup()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        file = dir.path() + QStringLiteral("/big.csv");
        static const char* const accounts[] = {"Checking", "Savings",   "Rent Expense", "Office Supplies",
                                               "Sales",    "Accounts Payable", "Utilities", "Petty Cash"};
        static const char* const names[] = {"Acme Ltd", "Jane Doe",   "VENDOR/Globex",  "Initech",
                                            "Umbrella", "John Smith", "CUSTOMER/Hooli", ""};
        static const char* const classes[] = {"Admin", "Sales", "", "Operations"};
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray out = "Entry,Date,Account,Debit,Credit,Memo,Name,Class\r\n";
        char buf[256];
        for (int e = 0, rows = 0; rows < RowCount; ++e) {
            const int month = 1 + e % 12, day = 1 + (e / 12) % 28;
            const int cents = 100 + int(int64_t(e) * 7919 % 9999900);
            for (int side = 0; side < 2 && rows < RowCount; ++side, ++rows) {
                std::snprintf(buf, sizeof buf, "%d,%02d/%02d/2024,%s,%s%d.%02d%s,Invoice %d for services,%s,%s\r\n",
                              e + 1, month, day, accounts[(e + 3 * side) % 8], side ? "," : "", cents / 100,
                              cents % 100, side ? "" : ",", 10000 + e, names[e % 8], classes[e % 4]);
                out += buf;
            }
            if (out.size() > (8 << 20)) {
                f.write(out);
                out.clear();
            }
        }
        f.write(out);
    }
};

TBenchSetup& Setup()
{
    static TBenchSetup s;
    return s;
}

template <class Load>
void Measure(benchmark::State& state, Load load)
{
    double seconds = 0;
    long long peak = 0;
    int rows = 0;
    for (auto _ : state) {
        const long long base = StatusBytes("VmRSS");
        ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        rows = load();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        peak = std::max(peak, StatusBytes("VmHWM") - base);
        if (rows != RowCount)
            state.SkipWithError("not every row became a transaction");
    }
    state.counters["rows"] = rows;
    state.counters["load_s"] = seconds / double(state.iterations());
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["peak_bytes_per_row"] = double(peak) / RowCount;
}

void BM_CommandLineLoad(benchmark::State& state)
{
    const QString file = Setup().file;
    BenchApp();
    Measure(state, [&] {
        TConverter c;
        c.ReadSettings(AppStorage());
        c.outputmode = true;  // as /OUTPUT: each source line freed once read
        c.LoadSelectedFile(file);
        return c.transactions.Count();
    });
}

// Shows the window on `file` and waits for its load: the window loads its
// file at its first idle moment, once it is on the screen (it may wait a
// little for that).
void ShowAndLoad(TfmMain& w)
{
    w.ShowFirstNoticeForm = [] { return false; };
    w.resize(1000, 700);
    w.show();
    QElapsedTimer waited;
    waited.start();
    while (w.Converter().transactions.Count() == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_WindowLoad(benchmark::State& state)
{
    const QString file = Setup().file;
    BenchApp();
    Measure(state, [&] {
        TfmMain w({file});
        ShowAndLoad(w);
        const int n = w.Converter().transactions.Count();
        w.close();
        return n;
    });
}

// The loaded file parsed again, as a change of the mapping does (the peak
// counts from the loaded window).
void BM_WindowReparse(benchmark::State& state)
{
    const QString file = Setup().file;
    BenchApp();
    TfmMain w({file});
    ShowAndLoad(w);
    Measure(state, [&] {
        w.Converter().ReloadLoadedCSVFile();
        return w.Converter().transactions.Count();
    });
    w.close();
}

// The files of the OneLine pair, made once.
struct TOneLineSetup {
    QString oneLine, oneLineText, rows;
    TOneLineSetup()
    {
        const QString dir = Setup().dir.path();
        oneLine = dir + QStringLiteral("/oneline.csv");
        oneLineText = dir + QStringLiteral("/onelinetext.csv");
        rows = dir + QStringLiteral("/rows50.csv");
        QFile one(oneLine);
        if (one.open(QIODevice::WriteOnly))
            one.write(QByteArray(50 << 20, 'x'));
        // Words of 2 to 9 lower-case letters, one space between them: text
        // that takes its time to compress and to upper-case.
        QFile text(oneLineText);
        if (text.open(QIODevice::WriteOnly)) {
            QByteArray words(50 << 20, ' ');
            uint32_t seed = 1;
            auto next = [&seed](uint32_t n) { return ((seed = seed * 1103515245u + 12345u) >> 8) % n; };
            for (qsizetype i = 0; i < words.size();) {
                const qsizetype end = std::min(words.size(), i + 2 + qsizetype(next(8)));
                for (; i < end; ++i)
                    words[i] = char('a' + next(26));
                ++i;  // the space
            }
            text.write(words);
        }
        QFile in(Setup().file);
        QFile out(rows);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            // The first 50 MB of the 1,000,000-row file, cut after a line.
            QByteArray bytes = in.read(50 << 20);
            bytes.truncate(bytes.lastIndexOf('\n') + 1);
            out.write(bytes);
        }
    }
};

TOneLineSetup& OneLineSetup()
{
    static TOneLineSetup s;
    return s;
}

double g_rowsCommandLineSeconds = 0;

void BM_OneLineReferenceRowsCommandLine(benchmark::State& state)
{
    const QString file = OneLineSetup().rows;
    BenchApp();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TConverter c;
        c.ReadSettings(AppStorage());
        c.outputmode = true;
        c.LoadSelectedFile(file);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    g_rowsCommandLineSeconds = seconds / double(state.iterations());
    state.counters["load_s"] = g_rowsCommandLineSeconds;
}

// Loads `file` named on the window's command line and measures the
// window's turns of the event loop: `steps` counts the times the window
// processed events during the load and `max_gap_s` is the longest stretch
// without (TALVO_BENCH_TRACE=1 prints the time of each).
// Brings `view` into sight by `show`, then resizes the window a few times,
// each time painting `view` (the events the change asked for, then a
// grab): keeps the longest first paint and the longest resize.
void MeasurePaints(TfmMain& w, QWidget* view, const std::function<void()>& show, double& firstPaint,
                   double& maxResize)
{
    using Clock = std::chrono::steady_clock;
    auto paint = [view] {
        const auto t0 = Clock::now();
        QCoreApplication::processEvents();
        (void)view->grab();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto t0 = Clock::now();
    show();
    firstPaint = std::max(firstPaint, std::chrono::duration<double>(Clock::now() - t0).count() + paint());
    const QSize sizes[] = {{1200, 800}, {700, 500}, {1600, 900}, {1000, 700}};
    for (const QSize& size : sizes) {
        t0 = Clock::now();
        w.resize(size);
        maxResize = std::max(maxResize, std::chrono::duration<double>(Clock::now() - t0).count() + paint());
    }
}

// The gaps of one load of `file` by the window `w`: adds the turns of the
// event loop to `steps`, keeps the longest stretch without one in `maxGap`
// and gives the seconds the load took.
double LoadCountingGaps(TfmMain& w, const QString& file, int& steps, double& maxGap)
{
    w.ShowFirstNoticeForm = [] { return false; };
    TConverter& c = w.Converter();
    using Clock = std::chrono::steady_clock;
    const bool trace = qEnvironmentVariableIsSet("TALVO_BENCH_TRACE");
    Clock::time_point last;
    const Clock::time_point t0s = Clock::now();
    bool busy = false;
    // Each progress call processes the window's events: the gaps
    // between them are the stretches the window could not repaint.
    auto progress = c.OnProgress;
    c.OnProgress = [&](int count) {
        const auto now = Clock::now();
        if (busy)
            maxGap = std::max(maxGap, std::chrono::duration<double>(now - last).count());
        last = now;
        busy = true;
        ++steps;
        if (trace)
            std::fprintf(stderr, "step %d at %.3f s\n", steps, std::chrono::duration<double>(now - t0s).count());
        if (progress)
            progress(count);
    };
    const auto t0 = Clock::now();
    ShowUntilLoaded(w, file);
    const auto t1 = Clock::now();
    if (busy)
        maxGap = std::max(maxGap, std::chrono::duration<double>(t1 - last).count());
    if (trace)
        std::fprintf(stderr, "end at %.3f s\n", std::chrono::duration<double>(t1 - t0s).count());
    return std::chrono::duration<double>(t1 - t0).count();
}

void MeasureWindowGaps(benchmark::State& state, const QString& file)
{
    BenchApp();
    double seconds = 0, maxGap = 0;
    int steps = 0;
    for (auto _ : state) {
        TfmMain w({file});
        seconds += LoadCountingGaps(w, file, steps, maxGap);
        w.close();
    }
    seconds /= double(state.iterations());
    state.counters["load_s"] = seconds;
    state.counters["steps"] = steps;
    state.counters["max_gap_s"] = maxGap;
    if (g_rowsCommandLineSeconds > 0)
        state.counters["ratio"] = seconds / g_rowsCommandLineSeconds;
}

void BM_OneLineWindowLoad(benchmark::State& state)
{
    MeasureWindowGaps(state, OneLineSetup().oneLine);
}

// A one-line file of text: 50 MB of words.
void BM_OneLineTextWindowLoad(benchmark::State& state)
{
    MeasureWindowGaps(state, OneLineSetup().oneLineText);
}

// The 50 MB of ordinary rows of the pair, loaded by the window.
void BM_OneLineRowsWindowLoad(benchmark::State& state)
{
    MeasureWindowGaps(state, OneLineSetup().rows);
}

// ------------------------------------------------------------ shuffled journal
// The generated journal with its two-line entries in shuffled order (a
// fixed seed), so that its lines must be sorted before each check:
//   window_bench --benchmark_filter=Shuffled
// ShuffledSort/0 sorts the loaded lines as the command line does (no step
// in place), ShuffledSort/1 as the window does (a step in place that
// processes the events of a shown widget): `sort_s` the sort's time, `max_gap_s`
// the longest stretch without a step, `ratio` /1's time over /0's when /0
// ran before it. ShuffledWindowLoad is the window's load (its check
// included) as MeasureWindowGaps counts it, and WindowQBJSwitchShuffled
// the output tab switched to QBJ on it (counters as below).

const QString& ShuffledJournal()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    QFile in(Setup().file);
    if (!in.open(QIODevice::ReadOnly))
        return path;
    const QByteArray header = in.readLine();
    std::vector<QByteArray> entries;
    entries.reserve(RowCount / 2);
    while (!in.atEnd()) {
        QByteArray entry = in.readLine();
        if (!in.atEnd())
            entry += in.readLine();
        entries.push_back(std::move(entry));
    }
    std::mt19937 rng(42);
    std::shuffle(entries.begin(), entries.end(), rng);
    const QString file = Setup().dir.path() + QStringLiteral("/shuffled.csv");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return path;
    out.write(header);
    for (const QByteArray& entry : entries)
        out.write(entry);
    path = file;
    return path;
}

double g_shuffledCommandLineSortSeconds = 0;

void BM_ShuffledSort(benchmark::State& state)
{
    const bool window = state.range(0) != 0;
    const QString file = ShuffledJournal();
    BenchApp();
    TConverter c;
    c.ReadSettings(AppStorage());
    c.outputmode = true;
    c.LoadSelectedFile(file);
    if (c.transactions.Count() != RowCount)
        state.SkipWithError("not every row became a transaction");
    TTransactionRefs loaded;
    for (TParsedTransaction* T : c.transactions)
        loaded.push_back(T);
    // A window of its own whose events the step processes (a second
    // TfmMain would free the accounts of these lines with its converter).
    std::unique_ptr<QWidget> w;
    if (window) {
        w = std::make_unique<QWidget>();
        w->resize(1000, 700);
        w->show();
        QCoreApplication::processEvents();
    }
    using Clock = std::chrono::steady_clock;
    double seconds = 0, maxGap = 0;
    int steps = 0;
    for (auto _ : state) {
        TTransactionRefs lines = loaded;
        Clock::time_point last = Clock::now();
        const Clock::time_point t0 = last;
        {
            std::optional<TWorkSteps> place;
            if (window)
                place.emplace([&] {
                    const auto now = Clock::now();
                    maxGap = std::max(maxGap, std::chrono::duration<double>(now - last).count());
                    last = now;
                    ++steps;
                    QCoreApplication::processEvents();
                });
            SortJournalLines(lines);
        }
        const Clock::time_point t1 = Clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        if (window)
            maxGap = std::max(maxGap, std::chrono::duration<double>(t1 - last).count());
        benchmark::DoNotOptimize(lines.data());
    }
    seconds /= double(state.iterations());
    state.counters["sort_s"] = seconds;
    if (!window) {
        g_shuffledCommandLineSortSeconds = seconds;
        return;
    }
    state.counters["max_gap_s"] = maxGap;
    state.counters["steps"] = steps;
    if (g_shuffledCommandLineSortSeconds > 0)
        state.counters["ratio"] = seconds / g_shuffledCommandLineSortSeconds;
}

void BM_ShuffledWindowLoad(benchmark::State& state)
{
    MeasureWindowGaps(state, ShuffledJournal());
}

// ---------------------------------------------------------------- huge cell
// HugeCell/n: a journal of 20 ordinary rows whose tenth row's memo is one
// cell of n MB of words, loaded by the window (`max_gap_s`, `steps`,
// `load_s` as MeasureWindowGaps counts them), then the grid scrolled to
// that cell and the window resized several times with the cell in view:
// `first_paint_s` is the time from the scroll to the grid painted,
// `max_resize_s` the longest from a resize to the grid painted again,
// `peak_MB` the most memory the load, the paints and the resizes add.
//   window_bench --benchmark_filter=HugeCell

const QString& HugeCellJournal(int megabytes)
{
    static std::map<int, QString> made;
    QString& path = made[megabytes];
    if (!path.isEmpty())
        return path;
    path = Setup().dir.path() + QStringLiteral("/hugecell%1.csv").arg(megabytes);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return path;
    f.write("Entry,Date,Account,Debit,Credit,Memo,Name,Class\r\n");
    char buf[256];
    for (int row = 0; row < 20; ++row) {
        const int entry = row / 2 + 1;
        std::snprintf(buf, sizeof buf, "%d,01/%02d/2024,%s,%s1%d.50%s,", entry, entry, row % 2 ? "Sales" : "Checking",
                      row % 2 ? "" : ",", entry, row % 2 ? "," : "");
        f.write(buf);
        if (row == 9) {
            // Words of 2 to 9 lower-case letters, one space between them.
            QByteArray words(qsizetype(megabytes) << 20, ' ');
            uint32_t seed = 1;
            auto next = [&seed](uint32_t n) { return ((seed = seed * 1103515245u + 12345u) >> 8) % n; };
            for (qsizetype i = 0; i < words.size();) {
                const qsizetype end = std::min(words.size(), i + 2 + qsizetype(next(8)));
                for (; i < end; ++i)
                    words[i] = char('a' + next(26));
                ++i;  // the space
            }
            words.back() = 'z';
            f.write(words);
        } else {
            std::snprintf(buf, sizeof buf, "Invoice %d", 10000 + row);
            f.write(buf);
        }
        f.write(",Acme Ltd,Admin\r\n");
    }
    return path;
}

void BM_HugeCell(benchmark::State& state)
{
    const QString file = HugeCellJournal(int(state.range(0)));
    BenchApp();
    double seconds = 0, maxGap = 0, firstPaint = 0, maxResize = 0;
    long long peak = 0;
    int steps = 0;
    for (auto _ : state) {
        const long long base = StatusBytes("VmRSS");
        ResetPeak();
        TfmMain w({file});
        seconds += LoadCountingGaps(w, file, steps, maxGap);
        TConverter& c = w.Converter();
        QCoreApplication::processEvents();  // the grid painted with the loaded rows
        const int memo = int(w.GridModel->Columns().indexOf(QStringLiteral("Memo")));
        if (c.transactions.Count() != 20 || memo < 0) {
            state.SkipWithError("the journal did not load");
            break;
        }
        MeasurePaints(w, w.gridT1, [&w, memo] { w.gridT1->scrollTo(w.GridModel->index(9, memo)); }, firstPaint,
                      maxResize);
        peak = std::max(peak, StatusBytes("VmHWM") - base);
        w.close();
    }
    state.counters["load_s"] = seconds / double(state.iterations());
    state.counters["steps"] = steps;
    state.counters["max_gap_s"] = maxGap;
    state.counters["first_paint_s"] = firstPaint;
    state.counters["max_resize_s"] = maxResize;
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}

// ---------------------------------------------------------------- QBJ tab
// The output tab switched from IIF to QBJ on a loaded journal of 200,000
// and of 1,000,000 rows (the first rows of the generated file). Its QBJ
// check finds issues on the journal's lines (names without a name type,
// accounts without a number):
//   window_bench --benchmark_filter='WindowQBJSwitch/200000'
//   window_bench --benchmark_filter='WindowQBJSwitch/1000000'
// Counters: `switch_s` the time of the switch, `peak_MB` the peak memory
// it adds, `max_gap_s` the longest stretch in it without a turn of the
// event loop (from the click to the first step, between steps, from the
// last to the end), `steps` the turns, `issues` the tab's count and
// `lines` the lines it lists. CommandLineQBJCheck/n is the command line's
// QBJ check of the same lines (the warnings made and handed on), the
// figure the switch is held to.

// The generated file cut after `rows` rows (the whole one for RowCount).
QString JournalOfRows(int rows)
{
    if (rows >= RowCount)
        return Setup().file;
    const QString file = Setup().dir.path() + QStringLiteral("/rows%1.csv").arg(rows);
    if (QFile::exists(file))
        return file;
    QFile in(Setup().file);
    QFile out(file);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        for (int line = 0; line <= rows && !in.atEnd(); ++line)  // the header and the rows
            out.write(in.readLine());
    return file;
}

void BM_CommandLineQBJCheck(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString file = JournalOfRows(rows);
    BenchApp();
    TConverter c;
    c.ReadSettings(AppStorage());
    c.outputmode = true;
    c.LoadSelectedFile(file);
    if (c.transactions.Count() != rows)
        state.SkipWithError("not every row became a transaction");
    qsizetype warnings = 0;
    c.OnMessage = [&](const QString&, const QString&) { ++warnings; };
    double seconds = 0;
    long long peak = 0;
    for (auto _ : state) {
        const long long base = StatusBytes("VmRSS");
        ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        c.ReportJournalIssues(c.PrepareTransactionList(), toQBJ);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        peak = std::max(peak, StatusBytes("VmHWM") - base);
    }
    state.counters["check_s"] = seconds / double(state.iterations());
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["issues"] = c.IssueCount;
    state.counters["lines"] = double(warnings);
}

void MeasureQBJSwitch(benchmark::State& state, const QString& file, int rows)
{
    BenchApp();
    double seconds = 0, maxGap = 0;
    long long peak = 0;
    int steps = 0;
    for (auto _ : state) {
        TfmMain w({file});
        w.ShowFirstNoticeForm = [] { return false; };
        ShowUntilLoaded(w, file);
        TConverter& c = w.Converter();
        if (c.transactions.Count() != rows) {
            state.SkipWithError("not every row became a transaction");
            break;
        }
        if (w.tsOutput->currentIndex() != 0) {
            w.tsOutput->setCurrentIndex(0);
            while (c.Busy())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QCoreApplication::processEvents();
        using Clock = std::chrono::steady_clock;
        Clock::time_point last;
        auto progress = c.OnProgress;
        c.OnProgress = [&](int count) {
            const auto now = Clock::now();
            maxGap = std::max(maxGap, std::chrono::duration<double>(now - last).count());
            last = now;
            ++steps;
            if (progress)
                progress(count);
        };
        const long long base = StatusBytes("VmRSS");
        ResetPeak();
        const auto t0 = Clock::now();
        last = t0;
        w.tsOutput->setCurrentIndex(1);  // QBJ, as a click on its tab
        while (c.Busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto t1 = Clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        maxGap = std::max(maxGap, std::chrono::duration<double>(t1 - last).count());
        peak = std::max(peak, StatusBytes("VmHWM") - base);
        if (CurrentConvertToContext != toQBJ)
            state.SkipWithError("the output tab did not switch");
        state.counters["issues"] = c.IssueCount;
        state.counters["lines"] = double(w.meIssues->blockCount());
        w.close();
    }
    state.counters["switch_s"] = seconds / double(state.iterations());
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["max_gap_s"] = maxGap;
    state.counters["steps"] = steps;
}

void BM_WindowQBJSwitch(benchmark::State& state)
{
    const int rows = int(state.range(0));
    MeasureQBJSwitch(state, JournalOfRows(rows), rows);
}

// The 1,000,000 rows with their entries shuffled.
void BM_WindowQBJSwitchShuffled(benchmark::State& state)
{
    MeasureQBJSwitch(state, ShuffledJournal(), RowCount);
}

// SourceView/*: the window loads a file, then its Source tab is shown and
// the window resized several times. `first_paint_s` is the time from the
// switch to the tab to its view painted, `max_resize_s` the longest from a
// resize to the view painted again (the layout the resize asks for
// included), `peak_MB` the most memory the showing and the resizes add
// over what the loaded window holds (`loaded_MB`, the resident size before
// the tab is shown, against the size before the window was made).
void MeasureSourceView(benchmark::State& state, const QString& file)
{
    BenchApp();
    double firstPaint = 0, maxResize = 0;
    long long peak = 0, loaded = 0;
    for (auto _ : state) {
        const long long before = StatusBytes("VmRSS");
        TfmMain w({file});
        w.ShowFirstNoticeForm = [] { return false; };
        ShowUntilLoaded(w, file);
        QCoreApplication::processEvents();
        const long long base = StatusBytes("VmRSS");
        loaded = std::max(loaded, base - before);
        ResetPeak();
        // The view painted now, after the events that the change asked for.
        MeasurePaints(w, w.meSource, [&w] { w.tcMain->setCurrentWidget(w.tsSource); }, firstPaint, maxResize);
        peak = std::max(peak, StatusBytes("VmHWM") - base);
        if (w.SourceModel->LineCount() == 0)
            state.SkipWithError("the Source view shows no line");
        w.close();
    }
    state.counters["first_paint_s"] = firstPaint;
    state.counters["max_resize_s"] = maxResize;
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["loaded_MB"] = double(loaded) / (1024.0 * 1024.0);
}

// `file` of the OneLine files: OneLine (one 50 MB line, no separator, no
// line break), OneLineText (one line of 50 MB of words), Rows (50 MB of
// ordinary rows).
void BM_SourceView(benchmark::State& state, QString TOneLineSetup::*file)
{
    MeasureSourceView(state, OneLineSetup().*file);
}

// ------------------------------------------------------------ workbook loads
//
// The journal of the CSV above as an .xlsx (the same eight columns: the
// date a date cell, the amounts numbers with a format, the texts shared
// strings, as a spreadsheet saves them), made once per row count (the
// benchmark's argument), loaded through the window (`max_gap_s`, `steps`,
// `load_s` as MeasureWindowGaps counts them) and by the command line's
// converter (`load_s`), which runs no step:
//   window_bench --benchmark_filter=Workbook
// WorkbookWindowLoad's `ratio` is its load time over the command line's
// load of the same file, when that ran before it in the same process.

const QString& JournalWorkbook(int rows)
{
    static std::map<int, QString> made;
    QString& path = made[rows];
    if (!path.isEmpty())
        return path;
    path = Setup().dir.path() + QStringLiteral("/journal%1.xlsx").arg(rows);
    static const char* const names[] = {"Acme Ltd", "Jane Doe",   "VENDOR/Globex",  "Initech",
                                        "Umbrella", "John Smith", "CUSTOMER/Hooli", ""};
    static const char* const classes[] = {"Admin", "Sales", "", "Operations"};
    TJournalBook book(path, "#,##0.00", {"Entry", "Date", "Account", "Debit", "Credit", "Memo", "Name", "Class"});
    lxw_worksheet* ws = book.Sheet;
    char memo[64];
    for (int e = 0, r = 0; r < rows; ++e) {
        lxw_datetime day = {2024, 1 + e % 12, 1 + (e / 12) % 28, 0, 0, 0};
        const int cents = 100 + int(int64_t(e) * 7919 % 9999900);
        std::snprintf(memo, sizeof memo, "Invoice %d for services", 10000 + e);
        for (int side = 0; side < 2 && r < rows; ++side, ++r) {
            const lxw_row_t row = lxw_row_t(r + 1);
            worksheet_write_number(ws, row, 0, e + 1, nullptr);
            worksheet_write_datetime(ws, row, 1, &day, book.Date);
            worksheet_write_string(ws, row, 2, kJournalAccounts[(e + 3 * side) % 8], nullptr);
            worksheet_write_number(ws, row, side ? 4 : 3, cents / 100.0, book.Amount);
            worksheet_write_string(ws, row, 5, memo, nullptr);
            if (*names[e % 8])
                worksheet_write_string(ws, row, 6, names[e % 8], nullptr);
            if (*classes[e % 4])
                worksheet_write_string(ws, row, 7, classes[e % 4], nullptr);
        }
    }
    if (!book.Close())
        path = QString();
    return path;
}

// The command line's load time of each workbook, by its row count.
std::map<int, double> g_workbookCommandLineSeconds;

void BM_WorkbookCommandLineLoad(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString file = JournalWorkbook(rows);
    BenchApp();
    double seconds = 0;
    int count = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TConverter c;
        c.ReadSettings(AppStorage());
        c.outputmode = true;  // as /OUTPUT
        c.LoadSelectedFile(file);
        count = c.transactions.Count();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (count != rows)
            state.SkipWithError("not every row became a transaction");
    }
    g_workbookCommandLineSeconds[rows] = seconds / double(state.iterations());
    state.counters["rows"] = count;
    state.counters["load_s"] = g_workbookCommandLineSeconds[rows];
    state.counters["file_MB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
}

void BM_WorkbookWindowLoad(benchmark::State& state)
{
    const int rows = int(state.range(0));
    MeasureWindowGaps(state, JournalWorkbook(rows));
    const auto commandLine = g_workbookCommandLineSeconds.find(rows);
    if (commandLine != g_workbookCommandLineSeconds.end())
        state.counters["ratio"] = state.counters["load_s"] / commandLine->second;
    else
        state.counters.erase("ratio");
}

}  // namespace

BENCHMARK(BM_OneLineReferenceRowsCommandLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OneLineWindowLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OneLineTextWindowLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OneLineRowsWindowLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CommandLineLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WindowReparse)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HugeCell)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CommandLineQBJCheck)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WindowQBJSwitch)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WindowQBJSwitchShuffled)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ShuffledSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ShuffledWindowLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_SourceView, OneLine, &TOneLineSetup::oneLine)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_SourceView, OneLineText, &TOneLineSetup::oneLineText)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_SourceView, Rows, &TOneLineSetup::rows)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WorkbookCommandLineLoad)->Arg(1000000)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WorkbookWindowLoad)->Arg(1000000)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
