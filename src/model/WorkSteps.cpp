#include "model/WorkSteps.h"

#include <atomic>
#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

std::atomic<int> gIntervalForTests{-1};
// When the step in place last ran (or was put in place).
thread_local TClock::time_point gLastStep;

}  // namespace

TWorkSteps::TWorkSteps(TWorkStep step) : FStep(std::move(step)), FPrevious(work_steps_detail::gStep)
{
    if (!FStep)
        return;
    // A step put in place inside another goes on from where that one is.
    if (!FPrevious) {
        gLastStep = TClock::now();
        work_steps_detail::gDone = 0;
    }
    work_steps_detail::gStep = &FStep;
}

TWorkSteps::~TWorkSteps()
{
    work_steps_detail::gStep = FPrevious;
}

void SetWorkStepIntervalForTests(int milliseconds)
{
    gIntervalForTests.store(milliseconds);
}

void work_steps_detail::StepWhenDue()
{
    gDone = 0;
    const int forTests = gIntervalForTests.load(std::memory_order_relaxed);
    const auto interval = std::chrono::milliseconds(forTests >= 0 ? forTests : kWorkStepInterval);
    const TClock::time_point now = TClock::now();
    if (now - gLastStep < interval)
        return;
    gLastStep = now;
    // Taken out of place while it runs: what it does reports nothing.
    const TWorkStep* step = gStep;
    gStep = nullptr;
    struct TPutBack {
        const TWorkStep* Step;
        ~TPutBack() { gStep = Step; }
    } putBack{step};
    (*step)();
}
