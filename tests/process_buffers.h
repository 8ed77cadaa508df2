// Test support: frees the device buffers the solver keeps for the life of the process (reduction words, the
// mesher's active-cell list, statistics words), so that a fixture can reset the simulated device without
// leaving the solver pointing into freed memory, and a test ends with no allocation.
#pragma once

#include "solver/core/device_memory.h"
#include "solver/core/solver_state.h"

inline void releaseProcessBuffers() {
    FluidCuda::SolverState& s = FluidCuda::g_solver;
    FluidCuda::deviceFree(s.pressureWork.dots);
    FluidCuda::deviceFree(s.pressureWork.maxResidual);
    FluidCuda::deviceFree(s.pressureWork.deepestRun);
    FluidCuda::deviceFree(s.words.deformationStats);
    FluidCuda::deviceFree(s.materialScratch.crushCounters);
    FluidCuda::deviceFree(s.wet.statistics);
    FluidCuda::deviceFree(s.clusters.breakCounter);
    FluidCuda::deviceFree(s.foam.coverGrid);
    FluidCuda::deviceFree(s.foam.binCounts);
    FluidCuda::deviceFree(s.foam.binEntries);
    FluidCuda::deviceFree(s.foam.bindStatistics);
    FluidCuda::deviceFree(s.foam.bindPositions);
    s.foam.bindPositionSlots = 0;
    FluidCuda::deviceFree(s.mesher.activeCells);
    s.mesher.activeCapacity = 0;
}
