// Taubin smoothing of the welded surface: alternating shrink (lambda) and inflate (mu) Laplacian steps
// that relax the mesher's staircase noise while keeping the volume; boundary vertices stay where they are.
#pragma once

#include <point3.h>

#include <cstdint>
#include <vector>

// Lambda and mu of one smoothing strength: lambda = clamp(0.63 amount, 0.01, 0.9), mu = 1 / (0.1 - 1 /
// lambda) (negative; pass-band frequency 0.1).
struct TaubinFactors {
    float lambda;
    float mu;
};
TaubinFactors taubinFactors(float amount);

// The steps of `relaxPasses` passes: 2 x min(relaxPasses, 10), none for none.
int taubinStepCount(int relaxPasses);

// Worker threads for the steps over a mesh of `vertices`: one per 16,384 vertices, at least 1 and at
// most the hardware thread count (4 when it reports 0) or 16.
int smoothingThreadCount(std::int64_t vertices, unsigned hardwareThreads);

// What one Laplacian step reads and writes. Neighbours in compressed rows: vertex v's distinct neighbours
// are neighbours[rowStart[v] .. rowStart[v + 1]); fixed[v] marks vertices that are copied unchanged.
struct TaubinPass {
    const Point3* current;
    Point3* next;
    const std::int32_t* rowStart;
    const std::int32_t* neighbours;
    const std::uint8_t* fixed;
    float factor;
};

// One step over vertices [first, end): a free vertex moves to p + factor x (mean of its neighbours - p).
// Writes only next[first .. end), so disjoint ranges can run at once.
void taubinPassWorker(const TaubinPass& pass, std::int32_t first, std::int32_t end);

// 2 x min(relaxPasses, 10) steps over the positions (even steps lambda, odd steps mu) on `threads`
// workers (1: inline; the adjacency's rows, dearer a vertex, are sorted on as many as they merit). A
// vertex on a boundary (distinct neighbours other than its incident faces) or with fewer than 3
// neighbours does not move. Adjacency and the second buffer are kept between calls.
void taubinSmooth(std::vector<Point3>& positions, const std::vector<std::int32_t>& faceIndices,
                  int relaxPasses, float amount, int threads);
