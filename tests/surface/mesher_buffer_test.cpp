// The triangle buffer: its reservation within 2,000,000..120,000,000 triangles and the free memory, reuse
// with content intact, halving after allocation failures, clamped read-backs and the release call.
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "surface/surface_mesher.h"

#include <numeric>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

// A small plane field: 280 readable triangles.
std::int32_t marchSmallPlane() {
    static const NodeField plane(GridP{10, 8, 6, 0.1f, 0.0f, 0.0f, 0.0f},
                                 [](float, float, float z) { return 1.0f + (0.237f - z) / 0.4f; });
    return marchSuppliedField(plane.supplied(), plainParams());
}

} // namespace

class TriangleBufferTest : public MesherTest {};

TEST_F(TriangleBufferTest, ReservationStaysWithinItsLimits) {
    struct Case {
        const char* name;
        std::int32_t requested;
        std::size_t freeBytes;
        int capacity;
    };
    // The third case leaves 4,000,000 × 48 bytes above 512 MiB. In the fourth, 600 - 512 = 88 MiB
    // over 48 bytes gives about 1,922,000, which is below the 2,000,000 floor.
    const Case cases[] = {
        {"a small request gets 2,000,000", 10, 16 * kGiB, 2000000},
        {"a huge request gets 120,000,000", 500000000, 16 * kGiB, 120000000},
        {"free memory less 512 MiB caps it at 48 bytes a triangle", 10000000, 512 * kMiB + 4000000 * 48,
         4000000},
        {"600 MiB free caps below the floor, so 2,000,000 is tried", 3000000, 600 * kMiB, 2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Releasing before each case makes every reservation start from nothing, so the live bytes
        // count only this buffer.
        releaseMesher();
        kfxsim::setDeviceMemory(16 * kGiB, c.freeBytes);
        ASSERT_TRUE(reserveMeshBuffers(c.requested));
        EXPECT_EQ(g_solver.mesher.bufferCapacity, c.capacity);
        // 48 bytes per triangle matches the 9 triangle floats plus the 3 attribute floats that are
        // read back.
        EXPECT_EQ(kfxsim::liveAllocations().deviceBytes, static_cast<std::size_t>(c.capacity) * 48);
    }
}

TEST_F(TriangleBufferTest, SmallerRequestKeepsBuffersAndContent) {
    ASSERT_TRUE(reserveMeshBuffers(3000000));
    std::vector<float> pattern(9 * 100);
    // The values 1..900 fill the first 100 triangles, so any reallocation or clearing would show.
    std::iota(pattern.begin(), pattern.end(), 1.0f);
    cudaMemcpy(g_solver.mesher.triangles, pattern.data(), pattern.size() * sizeof(float),
               cudaMemcpyHostToDevice);
    const float* before = g_solver.mesher.triangles;

    // A request below the current capacity must reuse the 3,000,000 buffer as it stands.
    ASSERT_TRUE(reserveMeshBuffers(2500000));
    EXPECT_EQ(g_solver.mesher.triangles, before);
    EXPECT_EQ(g_solver.mesher.bufferCapacity, 3000000);
    std::vector<float> kept(pattern.size());
    cudaMemcpy(kept.data(), g_solver.mesher.triangles, kept.size() * sizeof(float), cudaMemcpyDeviceToHost);
    EXPECT_EQ(kept, pattern);
}

TEST_F(TriangleBufferTest, AllocationFailureHalvesDownToTheFloor) {
    struct Case {
        const char* name;
        std::int32_t requested;
        unsigned long long failingAllocation;
        int capacity; // 0: the reservation fails
    };
    const Case cases[] = {
        {"triangles refused: half the size", 10000000, 1, 5000000},
        {"attributes refused: half the size", 10000000, 2, 5000000},
        {"halving stops at 2,000,000", 3000000, 1, 2000000},
        {"the floor refused: no buffer", 10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        releaseMesher();
        // Per the case names, allocation 1 is the triangles and allocation 2 the attributes.
        kfxsim::failAllocation(c.failingAllocation);
        EXPECT_EQ(reserveMeshBuffers(c.requested), c.capacity > 0);
        // The refusal is turned off before checking, so later allocations behave normally.
        kfxsim::failAllocation(0);
        EXPECT_EQ(g_solver.mesher.bufferCapacity, c.capacity);
        EXPECT_EQ(kfxsim::liveAllocations().deviceBytes, static_cast<std::size_t>(c.capacity) * 48);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the refusal is cleared";
    }
}

TEST_F(TriangleBufferTest, ReadBackClampsToTheCallersMaximum) {
    const int count = marchSmallPlane();
    ASSERT_EQ(count, 280);
    // `some` starts at -1, so any triangle left unwritten would break the prefix comparison.
    std::vector<float> all(9 * count), some(9 * 100, -1.0f);
    // Asking for 50 more than exist returns only the 280 there are.
    EXPECT_EQ(readMeshTriangles(all.data(), count + 50), count);
    EXPECT_EQ(readMeshTriangles(some.data(), 100), 100);
    EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));
    // A null target, a zero maximum and a negative maximum each read nothing.
    EXPECT_EQ(readMeshTriangles(nullptr, 100), 0);
    EXPECT_EQ(readMeshTriangles(all.data(), 0), 0);
    EXPECT_EQ(readMeshAttributes(all.data(), -5), 0);
}

TEST_F(TriangleBufferTest, ReleaseAndFailedPassesLeaveNothingReadable) {
    ASSERT_EQ(marchSmallPlane(), 280);
    std::vector<float> out(9 * 280);

    // The march's chunk counts, after the three arrays of the active-cell list's layout.
    kfxsim::failAllocation(4);
    // The failed pass returns 0 even though the previous pass left 280 triangles.
    EXPECT_EQ(marchSmallPlane(), 0);
    kfxsim::failAllocation(0);
    EXPECT_EQ(readMeshTriangles(out.data(), 280), 0) << "a failed pass exposes no earlier triangles";

    ASSERT_EQ(marchSmallPlane(), 280);
    // Releasing must zero both counts and the capacity, and later read-backs must then return 0.
    freeSurfaceMesher();
    EXPECT_EQ(triangleCount(), 0);
    EXPECT_EQ(droppedTriangleCount(), 0);
    EXPECT_EQ(g_solver.mesher.bufferCapacity, 0);
    EXPECT_EQ(readMeshTriangles(out.data(), 280), 0);
    EXPECT_EQ(readMeshAttributes(out.data(), 280), 0);
}
