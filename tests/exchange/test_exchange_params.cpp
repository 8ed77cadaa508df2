// The tunables: every setter stores its value clamped (a NaN reads as the low bound), the cluster edge
// from a cell count, the Drucker-Prager derivation, and the force map's on/off rules and device copy.
#include "exchange_fixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace exchange_test {
namespace {

using FluidCuda::Tunables;

// A quiet NaN fed to setters, which must store the field's low bound instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ExchangeTest, SettersStoreClampedValues) {
    const Tunables& t = g_solver.tunables;
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<float()> stored;
        float expected;
    };
    // The cluster edge is taken from the count: 8 gives 2, 7 is under 8 and gives 0, 26 gives 3
    // although 3 cubed is 27, and 100,000 would give about 46 but is capped at 31.
    const Case cases[] = {
        {"cluster count 8 gives edge 2", [] { setClusterCount(8); }, [&] { return float(t.clusterEdge); }, 2},
        {"cluster count 7 is off", [] { setClusterCount(7); }, [&] { return float(t.clusterEdge); }, 0},
        {"cluster count 100,000 gives 31", [] { setClusterCount(100000); },
         [&] { return float(t.clusterEdge); }, 31},
        {"cluster count 26 rounds to edge 3", [] { setClusterCount(26); },
         [&] { return float(t.clusterEdge); }, 3},
        {"negative resist range", [] { setClusterResistBreak(-2, 5); }, [&] { return t.clusterResistRange; },
         0},
        {"NaN break force", [] { setClusterResistBreak(1, kNaN); }, [&] { return t.clusterBreakForce; }, 0},
        {"ice hardness above 1", [] { setIceParams(3, false, 4); }, [&] { return t.iceHardness; }, 1},
        {"break subdivision 1 gives 2", [] { setIceParams(0.5f, true, 1); },
         [&] { return float(t.breakSubdivision); }, 2},
        {"break subdivision 20 gives 8", [] { setIceParams(0.5f, true, 20); },
         [&] { return float(t.breakSubdivision); }, 8},
        {"noise amplitude above 4", [] { setClusterNoise(9, 1, 0.1f); },
         [&] { return t.clusterNoiseAmplitude; }, 4},
        {"noise size below 0.05", [] { setClusterNoise(1, 0.001f, 0.1f); },
         [&] { return t.clusterNoiseSize; }, 0.05f},
        {"noise size above 32", [] { setClusterNoise(1, 100, 0.1f); }, [&] { return t.clusterNoiseSize; },
         32},
        {"boundary thickness above 0.5", [] { setClusterNoise(1, 1, 2); },
         [&] { return t.clusterBoundaryThickness; }, 0.5f},
        {"negative stiffness", [] { setClusterStiffness(-1); }, [&] { return t.clusterStiffness; }, 0},
        {"negative wall gap", [] { setClusterCellWalls(true, -3); }, [&] { return t.clusterWallGap; }, 0},
        {"negative hardening", [] { setFrictionHardening(1, -1, 2); }, [&] { return t.frictionHardening[1]; },
         0},
        {"crush strength floor", [] { setGrainCrush(0, 1, 1, 1, 1, 4, 1, 1); },
         [&] { return t.crushStrength; }, 0.001f},
        {"Weibull floor", [] { setGrainCrush(1, 0.1f, 1, 1, 1, 4, 1, 1); }, [&] { return t.crushWeibull; },
         0.5f},
        {"max pieces below 2", [] { setGrainCrush(1, 1, 1, 1, 1, 0, 1, 1); },
         [&] { return float(t.crushMaxPieces); }, 2},
        {"max pieces above 12", [] { setGrainCrush(1, 1, 1, 1, 1, 40, 1, 1); },
         [&] { return float(t.crushMaxPieces); }, 12},
        {"stop size floor", [] { setGrainCrush(1, 1, 1, 1, 1, 4, 0, 1); }, [&] { return t.crushStopSize; },
         0.02f},
        {"negative hide speed", [] { setHideSlowerThan(-1); }, [&] { return t.hideSlowerThan; }, 0},
        {"negative separation", [] { setMaterialSeparation(-1); }, [&] { return t.materialSeparation; }, 0},
        {"separation above 4", [] { setMaterialSeparation(7); }, [&] { return t.materialSeparation; }, 4},
        {"heat exchange above 40", [] { setHeatExchange(true, 100); }, [&] { return t.heatExchangeRate; },
         40},
        {"Young's modulus floor", [] { setDruckerPrager(30, 0.5f, 0.3f, 1); }, [&] { return t.youngModulus; },
         1},
        {"Poisson ratio above 0.45", [] { setDruckerPrager(30, 10, 0.6f, 1); },
         [&] { return t.poissonRatio; }, 0.45f},
        {"negative plastic flow", [] { setDruckerPrager(30, 10, 0.3f, -1); }, [&] { return t.plasticFlow; },
         0},
        {"negative sand wetting", [] { setSandBedParams(1, -1, 1, 1, 1); }, [&] { return t.sandWettingRate; },
         0},
        {"NaN wet darkening", [] { setSandBedParams(1, 1, 1, 1, kNaN); }, [&] { return t.wetSandDarkening; },
         0},
        {"spray factor floor", [] { setSpraySpeedFactor(-2); }, [&] { return t.spraySpeedFactor; }, 0},
    };
    // Each case sets one field and reads that same field, so the order of cases does not affect
    // the results; the tunables are reset only in SetUp.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_FLOAT_EQ(c.stored(), c.expected);
    }
}

// No solver is needed; the count reads back as the edge cubed, so 30 becomes edge 3 and reads 27.
TEST_F(ExchangeTest, ClusterCountReadsTheEdgeCubedWithoutASolver) {
    setClusterCount(8);
    EXPECT_EQ(getClusterCount(), 8);
    setClusterCount(30);
    EXPECT_EQ(getClusterCount(), 27);
    setClusterCount(0);
    EXPECT_EQ(getClusterCount(), 0);
}

TEST_F(ExchangeTest, DruckerPragerDerivesConeAndLameParameters) {
    setDruckerPrager(30.0f, 1000.0f, 0.25f, 0.5f);
    const Tunables& t = g_solver.tunables;
    // 0.017453292 turns degrees into radians; sin(30°) = 0.5 gives alpha = 0.5 × 1.6329931 / 2.5.
    const float s = std::sin(30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(t.frictionAngle, 30.0f);
    EXPECT_FLOAT_EQ(t.dpAlpha, s * 1.6329931f / (3.0f - s));
    // Lamé parameters from E = 1000, ν = 0.25: mu = E / (2(1 + ν)) = 400 and lambda = Eν / ((1 +
    // ν)(1 − 2ν)) = 250 / 0.625 = 400.
    EXPECT_FLOAT_EQ(t.dpMu, 1000.0f / 2.5f);
    EXPECT_FLOAT_EQ(t.dpLambda, 250.0f / (0.5f * 1.25f));
    // A negative angle has a negative sine, which the cone slope does not take.
    setDruckerPrager(-20.0f, 1000.0f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(t.frictionAngle, -20.0f);
    EXPECT_FLOAT_EQ(t.dpAlpha, 0.0f);
}

TEST_F(ExchangeTest, ForceMapIsCopiedToTheDeviceAndSwitchedOffByItsRules) {
    const FluidCuda::ForceMap& fm = g_solver.forceMap;
    std::vector<float> map(16);
    for (int i = 0; i < 16; ++i)
        map[i] = 0.25f * i;
    // Without a solver the call fails and the map stays off with side 0.
    EXPECT_FALSE(setForceMap(map.data(), 4, 2.0f, 1)) << "the device copy needs a solver";
    EXPECT_EQ(fm.side, 0);

    startSolver();
    ASSERT_TRUE(setForceMap(map.data(), 4, 2.0f, 1));
    EXPECT_EQ(fm.side, 4);
    EXPECT_EQ(fm.force, 2.0f);
    EXPECT_EQ(fm.mode, 1);
    EXPECT_EQ(download(fm.map, 16), map);

    struct Off {
        const char* name;
        const float* map;
        int side;
        float force;
    };
    // Each case must switch the map off: no map, side 1, and a force of 5e-7.
    const Off offs[] = {
        {"no map", nullptr, 4, 2.0f}, {"side 1", map.data(), 1, 2.0f}, {"tiny force", map.data(), 4, 5e-7f}};
    for (const Off& off : offs) {
        SCOPED_TRACE(off.name);
        // The map is switched on again before each case, so every case has to turn off a map that
        // is on.
        ASSERT_TRUE(setForceMap(map.data(), 4, 2.0f, 0));
        EXPECT_FALSE(setForceMap(off.map, off.side, off.force, 0));
        EXPECT_EQ(fm.side, 0);
        EXPECT_NE(fm.map, nullptr) << "switching off keeps the device copy";
    }

    std::vector<float> larger(36, 1.5f);
    // A 6 × 6 map with a negative force is accepted, and the device copy then holds all 36 values.
    ASSERT_TRUE(setForceMap(larger.data(), 6, -3.0f, 0));
    EXPECT_EQ(download(fm.map, 36), larger);

    kfxsim::failAllocation(1);
    // With an allocation made to fail, the call returns false, side drops to 0 and no CUDA error
    // is left pending.
    EXPECT_FALSE(setForceMap(map.data(), 4, 2.0f, 0)) << "a failed reallocation switches the map off";
    EXPECT_EQ(fm.side, 0);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the failure leaves no pending error";
}

} // namespace
} // namespace exchange_test
