// Evaluation is a pure function of the cache and the shade context: eight threads shading the same points
// at once give bit-identical results to one thread, and no evaluation call allocates.
#include "map_test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

using namespace fxmap;
using kfx::max::SampleShadeContext;

namespace {
// The flag is per thread, so only allocations made inside a counting thread's shadeGrid are
// tallied; the tally itself is atomic because eight threads may add to it at once.
thread_local bool countingAllocations = false;
std::atomic<long> allocationsWhileCounting{0};
} // namespace

// Every allocation of this test program passes here; those made while a thread counts are tallied.
void* operator new(std::size_t bytes) {
    // malloc(0) may return null, so a zero-byte request asks for one byte, and a real null result
    // throws bad_alloc as a replaced operator new must.
    if (countingAllocations) allocationsWhileCounting.fetch_add(1);
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
// Both the plain and the sized delete are replaced and use free, so every block from the malloc
// above goes back to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// 40 x 40 samples of seven floats each make 11,200 values per grid.
constexpr int kSide = 40;
constexpr int kValuesPerPoint = 7; // colour r, g, b, mono, perturbation x, y, z

// Shades a kSide x kSide grid of render samples with varying mask and velocity channels.
std::vector<float> shadeGrid(Texmap& map) {
    // Sized and built before counting starts, so neither this vector nor the shade context counts
    // as an evaluation allocation.
    std::vector<float> values(std::size_t(kSide * kSide * kValuesPerPoint));
    SampleShadeContext sc;
    sc.SetRendering(true);
    sc.SetTransforms(RotateZMatrix(0.3f) * TransMatrix(Point3(2, 1, 0)), RotateXMatrix(0.2f));
    countingAllocations = true;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            // u and v run from 0 to 1 inclusive: i = 0 puts the object point at x = -15 and i = 39
            // at x = 15.
            const float u = i / float(kSide - 1), v = j / float(kSide - 1);
            sc.pObj = Point3(u * 30.0f - 15.0f, v * 30.0f - 15.0f, u * v);
            sc.uvw[0] = Point3(u, v, 0.5f);
            sc.uvw[1] = Point3(v - 0.5f, 0.4f, u * 0.2f);
            const AColor c = map.EvalColor(sc);
            const Point3 n = map.EvalNormalPerturb(sc);
            const float point[kValuesPerPoint] = {c.r, c.g, c.b, map.EvalMono(sc), n.x, n.y, n.z};
            // Each sample's seven values sit at (j * kSide + i) * 7; j = 1, i = 2 starts at 294.
            std::copy(point, point + kValuesPerPoint, values.begin() + (j * kSide + i) * kValuesPerPoint);
        }
    // Switched off before the vector is returned, so moving it out to the caller is never tallied.
    countingAllocations = false;
    return values;
}

void expectThreadsAgreeWithOneThread(Texmap& map, const char* what) {
    Interval valid = FOREVER;
    // The single Update before any shading builds the cache; the threads only evaluate, so sharing
    // the map between them relies on evaluation never writing to it.
    map.Update(3210, valid);
    // Reset here because the threads of an earlier call also counted into it.
    allocationsWhileCounting = 0;
    const std::vector<float> reference = shadeGrid(map);
    EXPECT_EQ(allocationsWhileCounting.load(), 0) << what << ": evaluation allocated";

    // Sized before any thread starts, so each lambda's reference to its own element stays valid
    // and no two threads write the same vector.
    std::vector<std::vector<float>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&map, &result] { result = shadeGrid(map); });
    for (std::thread& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_TRUE(result == reference) << what << ": a thread shaded differently";
}

} // namespace

TEST_F(MapTest, FluidMapShadesTheSameOnEightThreads) {
    struct Setup {
        const char* name;
        int output, pattern;
    };
    // Three outputs, each with a different pattern, and a constant sub-map in slot 1, so
    // evaluation also passes through a sub-map.
    for (const Setup& s :
         {Setup{"colour with a sub-map", OutColor, PatFlow},
          Setup{"displacement", OutDisplacement, PatCellular}, Setup{"glow", OutGlow, PatRidged}}) {
        MapPtr<KFXFluidMap> map = makeMap<KFXFluidMap>(KFXFluidMapClassDesc);
        map->pblock->SetValue(fluid_param::output, 0, s.output);
        map->pblock->SetValue(fluid_param::pattern, 0, s.pattern);
        map->pblock->SetValue(fluid_param::material, 0, int(MatLava));
        map->pblock->SetValue(fluid_param::warp, 0, 0.7f);
        map->pblock->SetValue(fluid_param::contrast, 0, 0.4f);
        map->pblock->SetValue(fluid_param::dispDetail, 0, 1.0f);
        map->pblock->SetValue(fluid_param::animate, 0, 0.5f);
        map->SetSubTexmap(1, new ConstantMap(AColor(0.2f, 0.9f, 0.1f)));
        expectThreadsAgreeWithOneThread(*map, s.name);
    }
}

TEST_F(MapTest, OceanShadesTheSameOnEightThreads) {
    // Three ocean outputs at ten octaves, with crest sharpness and whitecap bias set away from
    // their defaults.
    for (int output : {OceanVector, OceanWhitecaps, OceanNormal}) {
        MapPtr<KFXOceanMap> map = makeMap<KFXOceanMap>(KFXOceanMapClassDesc);
        map->pblock->SetValue(ocean_param::output, 0, output);
        map->pblock->SetValue(ocean_param::octaves, 0, 10);
        map->pblock->SetValue(ocean_param::crestSharpness, 0, 1.0f);
        map->pblock->SetValue(ocean_param::whitecapBias, 0, 1.1f);
        expectThreadsAgreeWithOneThread(*map, "ocean");
    }
}
