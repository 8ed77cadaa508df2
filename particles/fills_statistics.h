// The process-wide record of the last fill that made a lattice, written by the fills and read through
// getFillStats / getFillCap / getFillLattice (fills.h).
#pragma once

#include "particles/fills.h"

struct FillStatistics {
    long long requested = 0;
    long long made = 0;
    int status = kFillFitted;
    long long cap = 0;
    int lattice[3] = {};
    int perCell = 0;
};

// The plan's request, status, cap and particles per cell with the lattice counts: box cells per axis, or
// the grid's cells for a mask.
void recordFillPlan(const FillPlan& plan, const int (&lattice)[3]);
void recordFillMade(long long made);
