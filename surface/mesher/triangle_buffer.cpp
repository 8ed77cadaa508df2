// The mesher's triangle buffer (36-byte triangles) and corner-attribute buffer (12 bytes per triangle):
// their sizing from free device memory, the read-back calls and the status getters.
#include "surface/mesher/triangle_buffer.h"
#include "surface/mesher/mesh_readback.h"

#include "solver/core/device_memory.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace FluidCuda {
namespace {

constexpr std::size_t kReservedBytes = std::size_t(512) << 20; // left free for everything else
constexpr int kTriangleFloats = 9;
constexpr int kAttributeFloats = 3;
// Both buffers are sized together: 9 + 3 floats of 4 bytes make 48 bytes per triangle, so the
// free-memory cap below divides by this sum.
constexpr std::size_t kBytesPerTriangle = (kTriangleFloats + kAttributeFloats) * sizeof(float);

// Whether the running or last pass was cut short by the device's memory; main thread only, as every pass.
bool shortOfMemory = false;

// Capacity drops to 0 with the storage, so the next reservation never reports these buffers as
// kept.
void freeTriangleStorage(MesherBuffers& m) {
    deviceFree(m.triangles);
    deviceFree(m.cornerAttributes);
    m.bufferCapacity = 0;
}

// Copies min(readable, maxTriangles) records of `floats` floats from a device buffer.
std::int32_t readTriangleRecords(const float* source, float* dst, std::int32_t maxTriangles, int floats) {
    const MesherBuffers& m = g_solver.mesher;
    if (!dst || !source || maxTriangles <= 0 || m.readableTriangles <= 0) return 0;
    const std::int32_t count = std::min(m.readableTriangles, maxTriangles);
    // The byte count is formed in long long: 120,000,000 triangles of 9 floats would overflow a
    // 32-bit count.
    if (cudaMemcpy(dst, source, bytesOf<float>(static_cast<long long>(count) * floats),
                   cudaMemcpyDeviceToHost) != cudaSuccess) {
        // Reading the error clears it, so later error checks of the pass do not see this failed
        // copy; the caller gets 0 records.
        cudaGetLastError();
        return 0;
    }
    return count;
}

} // namespace

TriangleReservation reserveTriangleStorage(int triangles) {
    MesherBuffers& m = g_solver.mesher;
    // Requests are clamped to 2,000,000..120,000,000 triangles, e.g. 500 becomes 2,000,000.
    long long n = std::clamp(triangles, kMinimumTriangleCapacity, kMaximumTriangleCapacity);
    // Only this path keeps existing triangles; every other path frees both buffers first, so their
    // content is lost.
    if (m.triangles && m.cornerAttributes && m.bufferCapacity >= n) return TriangleReservation::kept;
    freeTriangleStorage(m);
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess) {
        // Example: 1,536 MiB free leaves 1,024 MiB after the reserve, 1,073,741,824 / 48 =
        // 22,369,621 triangles. The cap is never under the minimum, so the minimum may still be
        // refused below.
        const long long cap = freeBytes <= kReservedBytes
                                  ? kMinimumTriangleCapacity
                                  : std::max<long long>(kMinimumTriangleCapacity,
                                                        (freeBytes - kReservedBytes) / kBytesPerTriangle);
        n = std::min(n, cap);
    }
    cudaGetLastError();
    // Halves until both allocations succeed, e.g. 20,000,000, 10,000,000, 5,000,000, 2,500,000,
    // then 2,000,000; a refusal at 2,000,000 fails the reservation.
    for (;;) {
        if (deviceAlloc(m.triangles, n * kTriangleFloats) == cudaSuccess &&
            deviceAlloc(m.cornerAttributes, n * kAttributeFloats) == cudaSuccess) {
            m.bufferCapacity = static_cast<int>(n);
            return TriangleReservation::created;
        }
        // Releases the first buffer when only the second was refused, so no half-pair survives.
        freeTriangleStorage(m);
        cudaGetLastError();
        if (n <= kMinimumTriangleCapacity) {
            noteMesherShortOfMemory();
            return TriangleReservation::failed;
        }
        n = std::max<long long>(kMinimumTriangleCapacity, n / 2);
    }
}

void noteMesherShortOfMemory() {
    shortOfMemory = true;
}

void clearMesherShortOfMemory() {
    shortOfMemory = false;
}

int withHeadroom(long long triangles) {
    // An eighth more, e.g. 8,000,000 triangles reserve 9,000,000, capped at INT_MAX.
    return static_cast<int>(std::min<long long>(triangles + triangles / 8, INT_MAX));
}

int marchWithOneRegrow(const std::function<int()>& march) {
    MesherBuffers& m = g_solver.mesher;
    int total = march();
    m.lastTriangleCount = total;
    // The march counts past the buffer's end, so total can exceed capacity and is the exact size
    // the surface needs.
    if (total > m.bufferCapacity) {
        // Every triangle was counted, so one more march into a buffer of that size holds them all.
        const int previousCapacity = m.bufferCapacity;
        const TriangleReservation grown = reserveTriangleStorage(withHeadroom(total));
        // A new buffer that is no larger than the old one cannot hold more, so it alone is no
        // reason to march again.
        bool marchAgain = grown == TriangleReservation::created && m.bufferCapacity > previousCapacity;
        if (grown != TriangleReservation::kept && !marchAgain) {
            // The old buffer and its triangles are gone: march again into one of the old size.
            if (reserveTriangleStorage(previousCapacity) == TriangleReservation::failed) {
                // Every counted triangle is reported dropped, and none is readable.
                m.droppedTriangles = total;
                return 0;
            }
            marchAgain = true;
        }
        if (marchAgain) {
            total = march();
            m.lastTriangleCount = total;
        }
    }
    // Example: 3,000,000 triangles into a capacity of 2,000,000 leave 2,000,000 readable and
    // 1,000,000 dropped.
    m.droppedTriangles = std::max(0, total - m.bufferCapacity);
    m.readableTriangles = std::max(0, std::min(total, m.bufferCapacity));
    return m.readableTriangles;
}

} // namespace FluidCuda

bool reserveMeshBuffers(std::int32_t triangles) {
    // True whether the buffers were kept or re-created; false only when not even the minimum fit.
    return FluidCuda::reserveTriangleStorage(triangles) != FluidCuda::TriangleReservation::failed;
}

std::int32_t readMeshTriangles(float* dst, std::int32_t maxTriangles) {
    using namespace FluidCuda;
    return readTriangleRecords(g_solver.mesher.triangles, dst, maxTriangles, kTriangleFloats);
}

std::int32_t readMeshAttributes(float* dst, std::int32_t maxTriangles) {
    using namespace FluidCuda;
    return readTriangleRecords(g_solver.mesher.cornerAttributes, dst, maxTriangles, kAttributeFloats);
}

float meshCellSize() {
    return FluidCuda::g_solver.mesher.meshCellSize;
}

float meshRefinement() {
    return FluidCuda::g_solver.mesher.meshRefinement;
}

std::int32_t meshCoarsened() {
    return FluidCuda::g_solver.mesher.meshCoarsened;
}

bool meshShortOfMemory() {
    return FluidCuda::shortOfMemory;
}

std::int32_t droppedTriangleCount() {
    return FluidCuda::g_solver.mesher.droppedTriangles;
}

std::int32_t triangleCount() {
    return FluidCuda::g_solver.mesher.lastTriangleCount;
}

// Each null output pointer is skipped, so a caller may ask for any subset of the three figures.
void sparseMeshStats(std::int32_t* used, std::int64_t* bricks, std::int64_t* cells) {
    const FluidCuda::MesherBuffers& m = FluidCuda::g_solver.mesher;
    if (used) *used = m.sparseUsed;
    if (bricks) *bricks = m.sparseBricks;
    if (cells) *cells = m.sparseCells;
}
