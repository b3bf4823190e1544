// A run of some work inside a benchmark process, measured: its time, the
// processor time it took and the most memory it added; two runs side by
// side in a benchmark's counters; a run in a child process of its own.
#pragma once

#include "bench_memory.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <type_traits>

struct TBenchRun {
    double seconds = 0;     // time on the clock
    double cpuSeconds = 0;  // processor time of the process (every thread): steadier on a busy machine
    long long peak = 0;     // the peak resident size during the run less the size before it
    int status = 0;         // what the work answered (an exit status), or -1 for a child that gave nothing
};

// The processor time of this process so far (every thread), in seconds.
inline double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Runs `work` (answering nothing, or an int kept as the status) and
// measures it.
template <class F>
TBenchRun MeasureRun(F&& work)
{
    TBenchRun r;
    const long long before = StatusBytes("VmRSS");
    ResetPeak();
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<decltype(work())>)
        work();
    else
        r.status = int(work());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpuSeconds = CpuSeconds() - cpu0;
    r.peak = StatusBytes("VmHWM") - before;
    return r;
}

// Runs `work` in a child process and waits for it: the child finds no
// memory that an earlier run freed, and this process stays as small as
// it was. A `work` that answers a TBenchRun has it handed back (status -1
// when the child gave none).
template <class F>
auto InChild(F&& work)
{
    if constexpr (std::is_void_v<decltype(work())>) {
        const pid_t pid = fork();
        if (pid == 0) {
            work();
            _exit(0);
        }
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    } else {
        static_assert(std::is_same_v<decltype(work()), TBenchRun>);
        TBenchRun r;
        r.status = -1;
        int fds[2];
        if (pipe(fds) != 0)
            return r;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const TBenchRun done = work();
            (void)!write(fds[1], &done, sizeof done);
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0 || read(fds[0], &r, sizeof r) != ssize_t(sizeof r)) {
            r = TBenchRun();
            r.status = -1;
        }
        close(fds[0]);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        return r;
    }
}

// The counters of two runs `a` and `b` of one benchmark, and b over a.
inline void ReportPair(benchmark::State& state, const std::string& aName, const TBenchRun& a,
                       const std::string& bName, const TBenchRun& b)
{
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters[aName + "_s"] = a.seconds;
    state.counters[bName + "_s"] = b.seconds;
    state.counters[aName + "_peak_MB"] = double(a.peak) / kMB;
    state.counters[bName + "_peak_MB"] = double(b.peak) / kMB;
    state.counters["time_ratio"] = a.seconds > 0 ? b.seconds / a.seconds : 0.0;
    state.counters["cpu_ratio"] = a.cpuSeconds > 0 ? b.cpuSeconds / a.cpuSeconds : 0.0;
    state.counters["peak_ratio"] = a.peak > 0 ? double(b.peak) / double(a.peak) : 0.0;
}
