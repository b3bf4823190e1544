/*
 * Runs the work on a worker thread while the calling thread keeps running the step in place
 * between short condition-variable waits. Without a step in place, or when no thread can be
 * started, the work runs on the calling thread instead. The worker records any exception it meets,
 * and the caller rethrows it only after the join.
 */
#include "model/WorkAside.h"

#include "model/WorkSteps.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

void RunAside(const std::function<void()>& work)
{
    if (!WorkStepInPlace()) {
        work();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(m);
            done = true;
            cv.notify_all();
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    // The work goes on (and is waited for) whatever the step throws.
    struct TJoin {
        std::thread& Worker;
        ~TJoin() { Worker.join(); }
    } join{worker};
    const auto finished = [&] { return done; };
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
        // The mutex is not held while the step runs, so the worker can still set done in the
        // meantime.
        lock.unlock();
        StepIfDue();
        lock.lock();
        cv.wait_for(lock, std::chrono::milliseconds(kWorkStepInterval / 4), finished);
    }
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}
