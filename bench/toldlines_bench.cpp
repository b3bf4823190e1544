// What a told line costs. A file opened by mistake, a header and millions
// of lines of "x", has every line told as left out (the command line
// prints 20 and counts the rest; the Issues tab shows the first 1,000 and
// counts the rest); a file of as many lines of empty fields is left out in
// silence. Run each benchmark in its own process so that one does not
// reuse the memory the other freed:
//   toldlines_bench --benchmark_filter=CommandLine
//   toldlines_bench --benchmark_filter=Window
//
// CommandLine: the told file against the silent one, each converted once
// (time_ratio, peak_ratio: told over silent), and 8,000,000 told lines
// (peak_per_file: the peak over the file's size).
// RowsLeftOutWithANote: 1,000,000 journal rows without a date, left out,
// each with a Debit that does not read (a note on its line until the row
// is told) against the same rows with an empty Debit; each file converted
// three times, each time in a child process of its own, the two in turn;
// the quickest of each (time_ratio, cpu_ratio: noted over plain).
// Window: the told file named on the window's command line, until the
// window is idle again, against the command line on the same file in the
// same process before it (time_ratio, peak_ratio: window over command
// line), and the time the Issues tab takes to show and scroll to its end.
#include "bench_command_line.h"
#include "bench_run.h"

#include "bench_window.h"

#include "model/TimingTrace.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

// `count` copies of `line` under `header` (by default one that asks for a
// date and an amount).
QByteArray Lines(const QByteArray& line, qsizetype count, const QByteArray& header = "Date,Amount,Memo")
{
    QByteArray out = header + '\n';
    out.reserve(out.size() + (line.size() + 1) * count);
    for (qsizetype i = 0; i < count; ++i) {
        out += line;
        out += '\n';
    }
    return out;
}

QString WriteInput(const char* name, const QByteArray& bytes)
{
    const QString in = BenchFolder().path() + QLatin1Char('/') + QLatin1String(name);
    WriteBenchFile(in, bytes);
    return in;
}

TBenchRun ConvertOnce(const QString& in)
{
    const QString out = BenchFolder().path() + QStringLiteral("/out.iif");
    ResetForCommandLineRun(out);
    return MeasureRun([&] { return ConvertOnCommandLine(in, out); });
}

void BM_CommandLineToldAgainstSilentLines(benchmark::State& state)
{
    const QString silentFile = WriteInput("silent.csv", Lines(",,,,,,", 2000000));
    const QString toldFile = WriteInput("told.csv", Lines("x", 2000000));
    TBenchRun silent, told;
    for (auto _ : state) {
        silent = ConvertOnce(silentFile);
        told = ConvertOnce(toldFile);
    }
    ReportPair(state, "silent", silent, "told", told);
}
BENCHMARK(BM_CommandLineToldAgainstSilentLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CommandLineEightMillionToldLines(benchmark::State& state)
{
    const QByteArray bytes = Lines("x", 8000000);
    const QString file = WriteInput("told8.csv", bytes);
    TBenchRun told;
    for (auto _ : state)
        told = ConvertOnce(file);
    state.counters["file_MB"] = double(bytes.size()) / kMB;
    state.counters["peak_MB"] = double(told.peak) / kMB;
    state.counters["peak_per_file"] = double(told.peak) / double(bytes.size());
}
BENCHMARK(BM_CommandLineEightMillionToldLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CommandLineRowsLeftOutWithANote(benchmark::State& state)
{
    const QByteArray header = "Date,Entry,Account,Debit,Credit,Name,Memo";
    const QString plainFile = WriteInput("leftout.csv", Lines(",1,Cash,,,Bob,m", 1000000, header));
    const QString notedFile = WriteInput("leftout_noted.csv", Lines(",1,Cash,abc,,Bob,m", 1000000, header));
    auto quickest = [](TBenchRun& best, const TBenchRun& r) {
        if (best.seconds == 0 || r.seconds < best.seconds)
            best.seconds = r.seconds;
        if (best.cpuSeconds == 0 || r.cpuSeconds < best.cpuSeconds)
            best.cpuSeconds = r.cpuSeconds;
        best.peak = r.peak;
        best.status = r.status;
    };
    TBenchRun plain, noted;
    for (auto _ : state)
        for (int round = 0; round < 3; ++round) {
            quickest(plain, InChild([&] { return ConvertOnce(plainFile); }));
            quickest(noted, InChild([&] { return ConvertOnce(notedFile); }));
        }
    if (plain.status != 0 || noted.status != 0)
        state.SkipWithError("a conversion failed");
    ReportPair(state, "plain", plain, "noted", noted);
    state.counters["plain_cpu_s"] = plain.cpuSeconds;
    state.counters["noted_cpu_s"] = noted.cpuSeconds;
}
BENCHMARK(BM_CommandLineRowsLeftOutWithANote)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WindowToldLines(benchmark::State& state)
{
    BenchFolder();
    BenchApp();
    const QString file = WriteInput("told.csv", Lines("x", 2000000));
    TBenchRun commandLine, window;
    double issuesTab = 0;
    for (auto _ : state) {
        commandLine = ConvertOnce(file);
        ResetForCommandLineRun(BenchFolder().path() + QStringLiteral("/out.iif"));
        auto w = std::make_unique<TfmMain>(QStringList{file});
        w->ShowFirstNoticeForm = [] { return false; };
        TConverter& c = w->Converter();
        QStringList trace;
        if (qEnvironmentVariableIsSet("TALVO_BENCH_TRACE"))
            SetTraceList(&trace);
        c.OnProgress = [progress = c.OnProgress](int count) {
            TraceTime(QStringLiteral("progress"));
            if (progress)
                progress(count);
        };
        window = MeasureRun([&] {
            ShowUntilLoaded(*w, file);
            QCoreApplication::processEvents();
        });
        SetTraceList(nullptr);
        for (const QString& line : trace)
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        const auto t0 = std::chrono::steady_clock::now();
        w->tcMain->setCurrentWidget(w->tsIssues);
        QCoreApplication::processEvents();
        QScrollBar* bar = w->meIssues->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        w->meIssues->repaint();
        issuesTab = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["issue_lines"] = double(c.IssueLines.size());
        w->close();
    }
    ReportPair(state, "command_line", commandLine, "window", window);
    state.counters["issues_tab_s"] = issuesTab;
}
BENCHMARK(BM_WindowToldLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
