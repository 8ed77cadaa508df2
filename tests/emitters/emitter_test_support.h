// Fixture of the emitter and compaction suites: the fill fixture's small solver plus the optional particle
// arrays filled with stale values, the grid's transfer counts, and a mask of chosen cells.
#pragma once

#include "tests/fills/fill_test_support.h"

#include "particles/compaction.cuh"
#include "particles/compaction.h"
#include "particles/emitters.h"
#include "solver/core/device_memory.h"

#include <initializer_list>
#include <vector>

namespace emittest {

using namespace filltest;

class EmitterFixture : public FillFixture {
protected:
    // Deformation records, APIC matrices and cluster rest offsets over the whole pool, and every slot's
    // wetness, filled with what a long run would leave behind.
    void leaveStaleSideChannels() {
        FluidCuda::ParticlePool& pool = g_solver.pool;
        const long long slots = pool.capacity;
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.deformation, 12 * slots), cudaSuccess);
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.deformationSwap, 12 * slots), cudaSuccess);
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.apic, 9 * slots), cudaSuccess);
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.clusterRest, slots), cudaSuccess);
        pool.deformationSlots = pool.apicSlots = pool.clusterRestSlots = pool.capacity;
        steptest::fillDevice(pool.deformation, 12 * slots, 0.7f);
        steptest::fillDevice(pool.deformationSwap, 12 * slots, 0.7f);
        steptest::fillDevice(pool.apic, 9 * slots, 0.7f);
        steptest::fillDevice(pool.clusterRest, slots, make_float4(0.7f, 0.7f, 0.7f, 1.0f));
        steptest::fillDevice(pool.wetness, slots, 0.7f);
        steptest::fillDevice(pool.wetnessSwap, slots, 0.7f);
    }

    // Marks the cells [lo, hi) solid in both masks, as the collider voxeliser does.
    void makeCollider(int3 lo, int3 hi) {
        makeSolid(lo, hi);
        const GridP& g = grid();
        ASSERT_TRUE(uploadExclusionMask(steptest::readDevice(mac().solidMask, cellCountOf(g)).data()));
    }

    // Every cell as if the last transfer had counted n particles in it.
    void setCellCounts(int n) { steptest::fillDevice(mac().cellCount, cellCountOf(grid()), n); }

    std::vector<std::uint8_t> maskOf(std::initializer_list<int3> cells) {
        const GridP& g = grid();
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(cellCountOf(g)), 0);
        for (int3 c : cells)
            mask[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))] = 1;
        return mask;
    }
};

} // namespace emittest
