// Hold (theHold): the host's undo system as far as plug-ins see it: whether an undoable operation, such
// as an interactive drag, is being recorded. The headless host records no undo steps.
#pragma once

#include "coreexp.h"
#include "strbasic.h"

class CoreExport Hold {
public:
    // Non-zero while a Begin has not been matched by Accept or Cancel and recording is not suspended.
    int Holding() const { return depth_ > 0 && suspended_ == 0; }
    void Begin() { ++depth_; }
    void Accept(const MCHAR* name) { end(); }
    void Cancel() { end(); }
    void Suspend() { ++suspended_; }
    void Resume() {
        if (suspended_ > 0) --suspended_;
    }
    int IsSuspended() const { return suspended_ > 0; }

private:
    void end() {
        if (depth_ > 0) --depth_;
    }
    int depth_ = 0;
    int suspended_ = 0;
};

extern CoreExport Hold theHold;
