// kSmCountIncidence, kSmListNeighbours, kSmDistinctRows and kSmTaubinStep: the welded surface's Taubin
// smoothing on the device. Each vertex's neighbours are listed from its faces by a counting sort, each row
// sorted and made distinct, and every step moves the vertices side by side, a thread each, reading the
// step before.
#include "surface/surface_mesher.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"
#include "solver/transfer/particle_sort.cuh"
#include "solver/transfer/particle_sort.h"

namespace FluidCuda {

__global__ void kSmCountIncidence(const std::int32_t* faces, long long corners, std::int32_t* incidentFaces) {
    const long long corner = threadIndex();
    if (corner < corners) atomicAdd(&incidentFaces[faces[corner]], 1);
}

// Each corner lists its face's two other vertices in its vertex's row, in whatever order the threads come:
// the rows are sorted next.
__global__ void kSmListNeighbours(const std::int32_t* faces, long long faceCount,
                                  const std::int32_t* faceStart, std::int32_t* listed,
                                  std::int32_t* neighbours) {
    const long long face = threadIndex();
    if (face >= faceCount) return;
    const std::int32_t* v = faces + 3 * face;
    for (int c = 0; c < 3; ++c) {
        const long long slot = 2LL * (faceStart[v[c]] + atomicAdd(&listed[v[c]], 1));
        neighbours[slot] = v[(c + 1) % 3];
        neighbours[slot + 1] = v[(c + 2) % 3];
    }
}

// Rows longer than this are heap-sorted: a row holds a dozen neighbours as a rule, which insertion sorts
// fastest, but a vertex of a degenerate surface can gather thousands.
constexpr std::int32_t kInsertionSortedRow = 64;

// Sorts values[0, count) ascending in place in n log n steps, with no recursion and no scratch memory.
__device__ __forceinline__ void heapSort(std::int32_t* values, std::int32_t count) {
    const auto siftDown = [values](std::int32_t root, std::int32_t end) {
        for (std::int32_t child = 2 * root + 1; child < end; root = child, child = 2 * root + 1) {
            if (child + 1 < end && values[child] < values[child + 1]) ++child;
            if (!(values[root] < values[child])) return;
            const std::int32_t swapped = values[root];
            values[root] = values[child];
            values[child] = swapped;
        }
    };
    for (std::int32_t root = count / 2 - 1; root >= 0; --root)
        siftDown(root, count);
    for (std::int32_t end = count - 1; end > 0; --end) {
        const std::int32_t largest = values[0];
        values[0] = values[end];
        values[end] = largest;
        siftDown(0, end);
    }
}

// A row's distinct neighbours to its front, in ascending order, and whether its vertex stays where it is: on
// a boundary (distinct neighbours other than its faces) or with fewer than three neighbours.
__global__ void kSmDistinctRows(const std::int32_t* faceStart, const std::int32_t* incidentFaces,
                                std::int32_t vertices, std::int32_t* neighbours, std::int32_t* distinct,
                                std::uint8_t* fixed) {
    const long long v = threadIndex();
    if (v >= vertices) return;
    std::int32_t* row = neighbours + 2LL * faceStart[v];
    const std::int32_t listed = 2 * incidentFaces[v];
    if (listed <= kInsertionSortedRow)
        sortIndices(row, row + listed);
    else
        heapSort(row, listed);
    std::int32_t kept = 0;
    for (std::int32_t n = 0; n < listed; ++n)
        if (kept == 0 || row[n] != row[kept - 1]) row[kept++] = row[n];
    distinct[v] = kept;
    fixed[v] = kept != incidentFaces[v] || kept < 3;
}

// One step: a free vertex moves to p + factor x (mean of its neighbours - p), the neighbours summed in
// ascending order and every operation rounded apart, as the host's step does.
__global__ void kSmTaubinStep(const float* current, float* next, const std::int32_t* faceStart,
                              const std::int32_t* distinct, const std::int32_t* neighbours,
                              const std::uint8_t* fixed, std::int32_t vertices, float factor) {
    const long long v = threadIndex();
    if (v >= vertices) return;
    const float px = current[3 * v], py = current[3 * v + 1], pz = current[3 * v + 2];
    if (fixed[v]) {
        next[3 * v] = px, next[3 * v + 1] = py, next[3 * v + 2] = pz;
        return;
    }
    const std::int32_t* row = neighbours + 2LL * faceStart[v];
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (std::int32_t n = 0; n < distinct[v]; ++n) {
        const long long u = row[n];
        sx = sx + current[3 * u];
        sy = sy + current[3 * u + 1];
        sz = sz + current[3 * u + 2];
    }
    const float count = static_cast<float>(distinct[v]);
    next[3 * v] = px + (sx / count - px) * factor;
    next[3 * v + 1] = py + (sy / count - py) * factor;
    next[3 * v + 2] = pz + (sz / count - pz) * factor;
}

namespace {

// The arrays for a surface of `faces` and `vertices`, those kept from an earlier frame reused while large
// enough (grown an eighth beyond, so that a surface growing a little each frame does not reallocate them
// every frame); false, nothing held, when the device refuses them.
bool prepareSmoothing(SmoothingBuffers& b, long long faces, long long vertices) {
    if (b.faceCapacity < faces) {
        deviceFree(b.faces);
        deviceFree(b.neighbours);
        const long long capacity = faces + faces / 8;
        b.faceCapacity = deviceAlloc(b.faces, 3 * capacity) == cudaSuccess &&
                                 deviceAlloc(b.neighbours, 6 * capacity) == cudaSuccess
                             ? capacity
                             : 0;
        if (b.faceCapacity == 0) return false;
    }
    if (b.vertexCapacity < vertices) {
        for (std::int32_t** array : {&b.incidentFaces, &b.faceStart, &b.listed, &b.distinct, &b.scanScratch})
            deviceFree(*array);
        deviceFree(b.fixed);
        deviceFree(b.positions[0]);
        deviceFree(b.positions[1]);
        const long long capacity = vertices + vertices / 8;
        b.vertexCapacity =
            deviceAlloc(b.incidentFaces, capacity) == cudaSuccess &&
                    deviceAlloc(b.faceStart, capacity + 1) == cudaSuccess &&
                    deviceAlloc(b.listed, capacity) == cudaSuccess &&
                    deviceAlloc(b.distinct, capacity) == cudaSuccess &&
                    deviceAlloc(b.scanScratch, scanScratchCount(capacity) + 1) == cudaSuccess &&
                    deviceAlloc(b.fixed, capacity) == cudaSuccess &&
                    deviceAlloc(b.positions[0], 3 * capacity) == cudaSuccess &&
                    deviceAlloc(b.positions[1], 3 * capacity) == cudaSuccess
                ? capacity
                : 0;
        if (b.vertexCapacity == 0) return false;
    }
    return true;
}

// The smoothing on prepared arrays; returns whether every call succeeded, the positions then written back.
bool smoothOnPreparedArrays(SmoothingBuffers& b, float* positions, std::int32_t vertices,
                            const std::int32_t* faceIndices, long long faces, int steps,
                            TaubinFactors factors) {
    if (cudaMemcpy(b.faces, faceIndices, bytesOf<std::int32_t>(3 * faces), cudaMemcpyHostToDevice) !=
            cudaSuccess ||
        cudaMemcpy(b.positions[0], positions, bytesOf<float>(3LL * vertices), cudaMemcpyHostToDevice) !=
            cudaSuccess ||
        deviceZero(b.incidentFaces, vertices) != cudaSuccess || deviceZero(b.listed, vertices) != cudaSuccess)
        return false;
    KFX_LAUNCH(kSmCountIncidence, blocksFor(3 * faces), kBlockThreads)(b.faces, 3 * faces, b.incidentFaces);
    scanExclusive(b.incidentFaces, vertices, b.faceStart, b.scanScratch);
    KFX_LAUNCH(kSmListNeighbours, blocksFor(faces), kBlockThreads)
    (b.faces, faces, b.faceStart, b.listed, b.neighbours);
    KFX_LAUNCH(kSmDistinctRows, blocksFor(vertices), kBlockThreads)
    (b.faceStart, b.incidentFaces, vertices, b.neighbours, b.distinct, b.fixed);
    int current = 0;
    for (int step = 0; step < steps; ++step, current = 1 - current) {
        KFX_LAUNCH(kSmTaubinStep, blocksFor(vertices), kBlockThreads)
        (b.positions[current], b.positions[1 - current], b.faceStart, b.distinct, b.neighbours, b.fixed,
         vertices, step % 2 == 0 ? factors.lambda : factors.mu);
    }
    return cudaGetLastError() == cudaSuccess &&
           cudaMemcpy(positions, b.positions[current], bytesOf<float>(3LL * vertices),
                      cudaMemcpyDeviceToHost) == cudaSuccess;
}

} // namespace

} // namespace FluidCuda

bool smoothSurfaceOnDevice(float* positions, std::int32_t vertices, const std::int32_t* faceIndices,
                           std::int64_t faces, int steps, TaubinFactors factors) {
    using namespace FluidCuda;
    if (vertices < 1 || faces < 1 || steps < 1) return true;
    SmoothingBuffers& b = g_solver.mesher.smoothing;
    const bool smoothed = prepareSmoothing(b, faces, vertices) &&
                          smoothOnPreparedArrays(b, positions, vertices, faceIndices, faces, steps, factors);
    if (!smoothed || !deviceMemoryToSpare()) freeSmoothing(b);
    cudaGetLastError();
    return smoothed;
}
