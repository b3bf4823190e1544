#include "model/WorkSteps.h"

#include <atomic>
#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

std::atomic<int> gIntervalForTests{-1};
// When the step in place last ran (or was put in place), and whether a
// step runs now.
thread_local TClock::time_point gLastStep;
thread_local bool gRunning = false;

// Runs the step in place, taken out of place while it runs: what it does
// reports nothing and puts no step in place.
void RunStep(TClock::time_point now)
{
    using work_steps_detail::gStep;
    gLastStep = now;
    const TWorkStep* step = gStep;
    gStep = nullptr;
    gRunning = true;
    struct TPutBack {
        const TWorkStep* Step;
        ~TPutBack()
        {
            gStep = Step;
            gRunning = false;
        }
    } putBack{step};
    (*step)();
}

}  // namespace

TWorkSteps::TWorkSteps(TWorkStep step) : FStep(std::move(step)), FPrevious(work_steps_detail::gStep)
{
    if (!FStep || gRunning)
        return;
    // A step put in place inside another goes on from where that one is.
    if (!FPrevious) {
        gLastStep = TClock::now();
        work_steps_detail::gDone = 0;
    }
    work_steps_detail::gStep = &FStep;
    FInPlace = true;
}

TWorkSteps::~TWorkSteps()
{
    if (FInPlace)
        work_steps_detail::gStep = FPrevious;
}

void SetWorkStepIntervalForTests(int milliseconds)
{
    gIntervalForTests.store(milliseconds);
}

void StepNow()
{
    using namespace work_steps_detail;
    if (!gStep)
        return;
    gDone = 0;
    RunStep(TClock::now());
}

void work_steps_detail::StepWhenDue()
{
    gDone = 0;
    const int forTests = gIntervalForTests.load(std::memory_order_relaxed);
    const auto interval = std::chrono::milliseconds(forTests >= 0 ? forTests : kWorkStepInterval);
    const TClock::time_point now = TClock::now();
    if (now - gLastStep < interval)
        return;
    RunStep(now);
}
