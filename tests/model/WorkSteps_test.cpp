// The step that long work runs along the way: put in place for a scope,
// reached from the model's long loops, never entered again from itself.
#include "model/WorkAside.h"
#include "model/WorkSteps.h"

#include "model/rtl.h"
#include "model/rtl_memory.h"

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

class WorkStepsTest : public ::testing::Test {
protected:
    void SetUp() override { SetWorkStepIntervalForTests(0); }
    void TearDown() override { SetWorkStepIntervalForTests(-1); }
};

TEST_F(WorkStepsTest, TheStepInPlaceRunsAfterEveryPieceDone)
{
    int outer = 0, inner = 0;
    // Without a step in place work is only counted and a stage that ends
    // runs nothing; what was counted then is not counted toward a step put
    // in place afterwards.
    WorkDone(10 * kWorkPiece);
    StepNow();
    {
        const TWorkSteps steps([&] { ++outer; });
        WorkDone(kWorkPiece - 1);
        EXPECT_EQ(outer, 0);
        WorkDone(1);
        EXPECT_EQ(outer, 1);
        InWorkPieces(3 * kWorkPiece + 5, [](qsizetype, qsizetype) {});
        EXPECT_EQ(outer, 4);
        {
            const TWorkSteps none{TWorkStep()};  // leaves the outer step in place
            WorkDone(kWorkPiece);
            EXPECT_EQ(outer, 5);
            const TWorkSteps own([&] { ++inner; });
            WorkDone(kWorkPiece);
            EXPECT_EQ(inner, 1);
        }
        WorkDone(kWorkPiece);
        EXPECT_EQ(outer, 6);
        EXPECT_EQ(inner, 1);
        // Work on another thread never runs this thread's step.
        std::thread([] { WorkDone(4 * kWorkPiece); }).join();
        EXPECT_EQ(outer, 6);
    }
    WorkDone(4 * kWorkPiece);
    StepNow();
    EXPECT_EQ(outer, 6);
}

TEST_F(WorkStepsTest, AStepWaitsForItsIntervalAndIsNotEnteredAgain)
{
    int steps = 0, own = 0;
    const QString text(3 * kWorkPiece, QChar(u'a'));
    const TWorkSteps place([&] {
        ++steps;
        // What the step does (an event that upper-cases a long text, ends
        // a stage or starts work with a step of its own) reports its work
        // too, but runs no step.
        EXPECT_EQ(rtl::AnsiUpperCase(text), QString(text.size(), QChar(u'A')));
        StepNow();
        const TWorkSteps inside([&] { ++own; });
        WorkDone(2 * kWorkPiece);
        StepNow();
    });
    WorkDone(kWorkPiece);
    EXPECT_EQ(steps, 1);
    // Well inside the interval: the pieces done run no step; a stage that
    // ends runs it at once, through the same guard.
    SetWorkStepIntervalForTests(60 * 60 * 1000);
    WorkDone(5 * kWorkPiece);
    EXPECT_EQ(steps, 1);
    StepNow();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(own, 0);
    // The step is in place again once it has run.
    SetWorkStepIntervalForTests(0);
    WorkDone(kWorkPiece);
    EXPECT_EQ(steps, 3);
}

// A thread that waits for another runs its step when due, whatever it
// did; without a step in place it waits in one go.
TEST_F(WorkStepsTest, AWaitingThreadRunsItsStepWhenDue)
{
    int steps = 0;
    EXPECT_FALSE(WorkStepInPlace());
    StepIfDue();
    {
        const TWorkSteps place([&] {
            ++steps;
            EXPECT_FALSE(WorkStepInPlace());  // a step runs none
        });
        EXPECT_TRUE(WorkStepInPlace());
        StepIfDue();
        EXPECT_EQ(steps, 1);
        SetWorkStepIntervalForTests(60 * 60 * 1000);
        StepIfDue();
        EXPECT_EQ(steps, 1);
        // On another thread none is in place.
        std::thread([] {
            EXPECT_FALSE(WorkStepInPlace());
            StepIfDue();
        }).join();
        EXPECT_EQ(steps, 1);
    }
    EXPECT_FALSE(WorkStepInPlace());
}

// Work run aside goes on while the waiting thread takes its steps: here
// the work cannot end before a step has run. What it throws comes out of
// the call; without a step in place it runs on the calling thread.
TEST_F(WorkStepsTest, WorkRunAsideLetsTheWaitingThreadStep)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> steps{0};
    std::thread::id ranOn;
    bool saw = false;
    const auto gated = [&] {
        ranOn = std::this_thread::get_id();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (steps.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        saw = steps.load() > 0;
    };
    {
        const TWorkSteps place([&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++steps;
        });
        RunAside(gated);
        EXPECT_TRUE(saw);
        EXPECT_NE(ranOn, caller);
        EXPECT_THROW(RunAside([] { throw std::runtime_error("out of memory"); }), std::runtime_error);
    }
    const int before = steps.load();
    bool ran = false;
    RunAside([&] { ran = std::this_thread::get_id() == caller; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(steps.load(), before);
}

// Many small items are told in lumps, and run the step as the same work
// told at once does.
TEST_F(WorkStepsTest, ATallyTellsSmallItemsInLumps)
{
    int steps = 0;
    const TWorkSteps in([&] { ++steps; });
    TWorkTally tally;
    for (qsizetype done = 0; done < 3 * kWorkPiece; done += 1024) {
        tally.Add(1024);
        if (done + 1024 < kWorkPiece)
            EXPECT_EQ(steps, 0);
    }
    EXPECT_EQ(steps, 3);
}

// The model's long loops reach the step: a text of megabytes upper-cased,
// copied or checked as UTF-8 runs it once a piece.
TEST_F(WorkStepsTest, LongLoopsOfTheModelReachTheStep)
{
    int steps = 0;
    const TWorkSteps place([&] { ++steps; });
    const QString text(4 * kWorkPiece, QChar(u'a'));
    EXPECT_EQ(rtl::AnsiUpperCase(text).size(), text.size());
    EXPECT_GE(steps, 3);
    steps = 0;
    EXPECT_EQ(rtl::CopyText(text), text);
    EXPECT_GE(steps, 3);
    steps = 0;
    EXPECT_TRUE(rtl::IsValidUtf8(QByteArray(4 * kWorkPiece, 'a')));
    EXPECT_GE(steps, 3);
}

}  // namespace
