// Steps inside long work. A load gives the window a turn of its event
// loop between its stages and along the long ones (reading and decoding a
// file, splitting and joining its lines, packing the source, upper-casing
// or searching a huge cell). The loader puts its step in place for the
// time of the work (TWorkSteps); a stage that ends runs it at once
// (StepNow), and the long loops tell how much they went through
// (WorkDone): after each piece of at most kWorkPiece units, or after each
// line, cell or header when those are shorter (an empty line counts its
// line break), never from inside the loop over a piece's characters. Once
// a piece's worth more is done the time is looked at, and the step runs
// when kWorkStepInterval has passed since it last ran. Without a step in
// place WorkDone does nothing but count. One step per thread: work on
// another thread never runs the loader's step, and the loader's thread
// runs it while it waits for that work (StepIfDue).
//
// A step is never entered again while it runs: what it does (an event it
// handles may upper-case a long text too) runs no step, and a step put in
// place meanwhile is not put in place.
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <functional>

using TWorkStep = std::function<void()>;

// The most a long loop goes through (bytes or characters) between two
// reports, and what is done between two looks at the time.
constexpr qsizetype kWorkPiece = 1024 * 1024;
// What one line of a pass over the journal lines counts as: checking a
// line costs about what going through that many characters does.
constexpr qsizetype kWorkPerLine = 256;
// The least time between two steps, in milliseconds (as the row reader
// reports its progress).
constexpr int kWorkStepInterval = 100;

// Puts a step in place on this thread until the scope ends; the step that
// was in place before comes back then. An empty step leaves the one in
// place as it is, and so does any step put in place while a step runs.
class TWorkSteps {
public:
    explicit TWorkSteps(TWorkStep step);
    ~TWorkSteps();
    TWorkSteps(const TWorkSteps&) = delete;
    TWorkSteps& operator=(const TWorkSteps&) = delete;

private:
    TWorkStep FStep;
    const TWorkStep* FPrevious = nullptr;
    bool FInPlace = false;
};

// Tests run the step after every piece, whatever the time (0), so that
// what they count does not depend on the machine's speed; -1 puts
// kWorkStepInterval back.
void SetWorkStepIntervalForTests(int milliseconds);

// A stage of the work ends: the step in place runs now, whatever the time
// (not while a step runs), and the interval counts from here.
void StepNow();

namespace work_steps_detail {
// The step in place and the units done since the time was last looked at
// (plain values, so that reading them costs no call). While the step runs
// none is in place.
inline thread_local const TWorkStep* gStep = nullptr;
inline thread_local qsizetype gDone = 0;
void StepWhenDue();
}  // namespace work_steps_detail

// Whether a step is in place on this thread (none while it runs). Work
// that waits for another thread waits in stretches then, and runs
// StepIfDue between them; without a step it waits in one go.
inline bool WorkStepInPlace()
{
    return work_steps_detail::gStep != nullptr;
}

// The step in place runs when kWorkStepInterval has passed since it last
// ran, whatever was done meanwhile: for a thread that waits for work done
// on another.
inline void StepIfDue()
{
    if (work_steps_detail::gStep)
        work_steps_detail::StepWhenDue();
}

// `units` more were gone through.
inline void WorkDone(qsizetype units)
{
    using namespace work_steps_detail;
    gDone += units;
    if (gStep && gDone >= kWorkPiece)
        StepWhenDue();
}

// Work of many small items (a workbook's records, a sheet's rows) told in
// lumps: telling WorkDone of each would cost more than some items do. What
// is left below a lump when the tally goes is not told (it is less than a
// step could wait for).
class TWorkTally {
public:
    static constexpr qsizetype kLump = 64 * 1024;
    void Add(qsizetype units)
    {
        FUnits += units;
        if (FUnits >= kLump) {
            WorkDone(FUnits);
            FUnits = 0;
        }
    }

private:
    qsizetype FUnits = 0;
};

// The end of the piece of `text` that begins at `from`: kWorkPiece
// characters on, or one more so that no pair of surrogates is cut.
inline qsizetype TextPieceEnd(QStringView text, qsizetype from)
{
    qsizetype to = std::min(text.size(), from + kWorkPiece);
    if (to < text.size() && text.at(to - 1).isHighSurrogate())
        ++to;
    return to;
}

// Runs work(from, to) over [0, n) in pieces of at most kWorkPiece, telling
// WorkDone after each.
template <class TWork>
void InWorkPieces(qsizetype n, TWork work)
{
    for (qsizetype from = 0; from < n;) {
        const qsizetype to = std::min(n, from + kWorkPiece);
        work(from, to);
        WorkDone(to - from);
        from = to;
    }
}
