// Taubin smoothing: the compressed adjacency with its boundary marks, and the lambda / mu steps run on
// contiguous vertex ranges, one worker thread per range, joined before the buffers swap.
#include "surface/weld/smooth.h"
#include "surface/weld/worker_ranges.h"

#include <algorithm>

namespace {

constexpr int kMaxRelaxPasses = 10;
// A step costs a few nanoseconds a vertex, a thread's start and join tens of microseconds, far more on a
// busy machine: each thread takes at least this many vertices.
constexpr std::int64_t kVerticesPerThread = 16384;
// Sorting a row of the adjacency costs some forty nanoseconds: a thread sorts at least this many rows.
constexpr std::int64_t kRowsPerSortThread = 4096;
constexpr int kMaxThreads = 16;

// Survives between calls: one smoothing per frame reuses the rows and the second buffer.
struct SmoothingScratch {
    std::vector<std::int32_t> rowStart, neighbours, incidentFaces;
    std::vector<std::uint8_t> fixed;
    std::vector<Point3> next;
};

// Each face lists its other two vertices under each of its vertices; the rows are then sorted and made
// distinct (on worker threads, a range of rows each). A manifold interior vertex has as many distinct
// neighbours as incident faces.
void buildAdjacency(SmoothingScratch& s, std::int32_t vertices,
                    const std::vector<std::int32_t>& faceIndices) {
    s.incidentFaces.assign(std::size_t(vertices), 0);
    for (const std::int32_t v : faceIndices)
        ++s.incidentFaces[std::size_t(v)];
    s.rowStart.assign(std::size_t(vertices) + 1, 0);
    for (std::int32_t v = 0; v < vertices; ++v)
        s.rowStart[std::size_t(v) + 1] = s.rowStart[std::size_t(v)] + 2 * s.incidentFaces[std::size_t(v)];
    s.neighbours.resize(std::size_t(s.rowStart.back()));
    std::vector<std::int32_t> fill(s.rowStart.begin(), s.rowStart.end() - 1);
    for (std::size_t f = 0; f + 2 < faceIndices.size(); f += 3)
        for (int c = 0; c < 3; ++c) {
            const std::int32_t v = faceIndices[f + std::size_t(c)];
            s.neighbours[std::size_t(fill[std::size_t(v)]++)] = faceIndices[f + std::size_t((c + 1) % 3)];
            s.neighbours[std::size_t(fill[std::size_t(v)]++)] = faceIndices[f + std::size_t((c + 2) % 3)];
        }
    // Each row's distinct entries to its front (their count to `fill`), then the rows compacted, moving the
    // row starts down.
    s.fixed.assign(std::size_t(vertices), 0);
    runOnRanges(vertices, workerRangeCount(vertices, kRowsPerSortThread),
                [&](int, std::int64_t first, std::int64_t end) {
                    for (std::int64_t v = first; v < end; ++v) {
                        const auto begin = s.neighbours.begin() + s.rowStart[std::size_t(v)];
                        const auto rowEnd = s.neighbours.begin() + s.rowStart[std::size_t(v) + 1];
                        std::sort(begin, rowEnd);
                        const std::int32_t distinct = std::int32_t(std::unique(begin, rowEnd) - begin);
                        fill[std::size_t(v)] = distinct;
                        s.fixed[std::size_t(v)] = distinct != s.incidentFaces[std::size_t(v)] || distinct < 3;
                    }
                });
    std::int32_t write = 0;
    for (std::int32_t v = 0; v < vertices; ++v) {
        const auto begin = s.neighbours.begin() + s.rowStart[std::size_t(v)];
        std::copy(begin, begin + fill[std::size_t(v)], s.neighbours.begin() + write);
        s.rowStart[std::size_t(v)] = write;
        write += fill[std::size_t(v)];
    }
    s.rowStart[std::size_t(vertices)] = write;
    s.neighbours.resize(std::size_t(write));
}

// One step on `threads` contiguous ranges.
void runPass(const TaubinPass& pass, std::int32_t vertices, int threads) {
    runOnRanges(vertices, threads, [&pass](int, std::int64_t first, std::int64_t end) {
        taubinPassWorker(pass, std::int32_t(first), std::int32_t(end));
    });
}

} // namespace

TaubinFactors taubinFactors(float amount) {
    const float lambda = std::clamp(0.63f * amount, 0.01f, 0.9f);
    return {lambda, 1.0f / (0.1f - 1.0f / lambda)};
}

int taubinStepCount(int relaxPasses) {
    return 2 * std::clamp(relaxPasses, 0, kMaxRelaxPasses);
}

int smoothingThreadCount(std::int64_t vertices, unsigned hardwareThreads) {
    const int available =
        std::min(hardwareThreads == 0 ? 4 : int(std::min(hardwareThreads, 1024u)), kMaxThreads);
    return int(std::clamp<std::int64_t>(vertices / kVerticesPerThread, 1, available));
}

void taubinPassWorker(const TaubinPass& pass, std::int32_t first, std::int32_t end) {
    for (std::int32_t v = first; v < end; ++v) {
        const Point3& p = pass.current[v];
        if (pass.fixed[v]) {
            pass.next[v] = p;
            continue;
        }
        const std::int32_t rowBegin = pass.rowStart[v], rowEnd = pass.rowStart[v + 1];
        Point3 sum(0.0f, 0.0f, 0.0f);
        for (std::int32_t n = rowBegin; n < rowEnd; ++n)
            sum += pass.current[pass.neighbours[n]];
        const Point3 mean = sum / float(rowEnd - rowBegin);
        pass.next[v] = p + (mean - p) * pass.factor;
    }
}

void taubinSmooth(std::vector<Point3>& positions, const std::vector<std::int32_t>& faceIndices,
                  int relaxPasses, float amount, int threads) {
    static SmoothingScratch scratch;
    const std::int32_t vertices = std::int32_t(positions.size());
    const int steps = taubinStepCount(relaxPasses);
    if (vertices < 1 || steps < 1) return;
    buildAdjacency(scratch, vertices, faceIndices);
    scratch.next.resize(positions.size());
    const TaubinFactors factors = taubinFactors(amount);
    for (int step = 0; step < steps; ++step) {
        const TaubinPass pass{positions.data(),        scratch.next.data(),
                              scratch.rowStart.data(), scratch.neighbours.data(),
                              scratch.fixed.data(),    step % 2 == 0 ? factors.lambda : factors.mu};
        runPass(pass, vertices, threads);
        positions.swap(scratch.next);
    }
}
