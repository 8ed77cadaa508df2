// Surface sampling under a budget: a triangle is sampled on a lattice of splits per edge, (s + 1)(s + 2) / 2
// points, and a voxeliser pays every point from one budget for its whole build, so that no mesh, however
// large or finely cut, makes a build run for hours.
#pragma once

#include "solver/clamp.cuh"

#include <algorithm>
#include <climits>
#include <cmath>

// The samples (a collider's swept positions included) one node's fill or one collider build may mark: far
// more than a surface resolved to half a cell needs, and seconds of work at most.
inline constexpr long long kSurfaceSampleBudget = 900000000;

// The splits per edge of a triangle that wants `wanted` (1 + its truncation, at most `cap`), paid from
// `budget` at `costPerPoint` marks per lattice point (s (s + 1) / 2 points for s splits, as the voxelisers
// count them). When the budget cannot pay, the triangle gets the most splits it can (at least 1) and the
// result is false: it was sampled coarsely.
inline bool paySplits(double wanted, int cap, long long costPerPoint, long long& budget, int& splits) {
    splits = wanted >= cap ? cap : std::min(cap, 1 + FluidCuda::clampToInt(wanted, 0, INT_MAX - 1));
    const double perPoint = static_cast<double>(std::max(1LL, costPerPoint));
    const auto cost = [perPoint](int s) { return static_cast<long long>(s * (s + 1.0) / 2.0 * perPoint); };
    bool full = true;
    if (cost(splits) > budget) {
        const double points = static_cast<double>(std::max(0LL, budget)) / perPoint;
        splits = static_cast<int>((std::sqrt(8.0 * points + 1.0) - 1.0) / 2.0);
        full = false;
    }
    budget -= cost(splits);
    splits = std::max(1, splits);
    return full;
}
