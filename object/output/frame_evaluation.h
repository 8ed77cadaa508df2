// The frame evaluation that the host's mesh request runs: its re-entry guards, the frame timing it
// publishes, and the cache playback or live branch.
#pragma once

#include <maxtypes.h>

#include <cstdint>

class KestrineFluidObject;

// A scoped guard over a process-wide flag: entering records whether the flag was clear and, if so, sets
// it; leaving clears it only when this guard set it. A nested evaluation therefore sees entered() false.
class EvaluationGuard {
public:
    explicit EvaluationGuard(uint8_t& flag) : flag_(flag), entered_(flag == 0) { flag_ = 1; }
    ~EvaluationGuard() {
        if (entered_) flag_ = 0;
    }
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;
    bool entered() const { return entered_; }

private:
    uint8_t& flag_;
    bool entered_;
};

// Evaluates the object at t: its mesh, its validity (always the instant [t, t]), its display buffers and
// the settings' read-outs. A call nested inside another evaluation only sets the validity. Returns whether
// the mesh was built anew (false when it was kept as it was).
bool evaluateFrame(KestrineFluidObject& object, TimeValue t);

// Ticks per frame at a frame rate: 4,800 / rate, or 160 when the rate or that quotient is below 1.
int ticksPerFrameAt(int frameRate);
