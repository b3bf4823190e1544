// Work run aside: long work that cannot tell WorkDone along the way (a
// sort) runs on a thread of its own while the thread that waits for it
// takes the steps of the work in place (see WorkSteps.h).
#pragma once

#include <functional>

// Runs `work` to its end. With a step in place it runs on a thread of its
// own, and this thread runs the step when due, at once and then between
// waits of at most a quarter of kWorkStepInterval; `work` must then touch
// nothing the step may touch. Without a step in place (or when no thread
// can be started) it runs on this thread. What `work` throws is thrown
// here once it has ended.
void RunAside(const std::function<void()>& work);
