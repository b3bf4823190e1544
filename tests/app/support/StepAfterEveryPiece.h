// Makes the step in place run after every piece of work, whatever the
// time, for the life of the object, so that the steps a test counts do
// not depend on the machine's speed.
#pragma once

#include "model/WorkSteps.h"

struct TStepAfterEveryPiece {
    TStepAfterEveryPiece() { SetWorkStepIntervalForTests(0); }
    ~TStepAfterEveryPiece() { SetWorkStepIntervalForTests(-1); }
    TStepAfterEveryPiece(const TStepAfterEveryPiece&) = delete;
    TStepAfterEveryPiece& operator=(const TStepAfterEveryPiece&) = delete;
};
