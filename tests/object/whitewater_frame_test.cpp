// Whitewater in live frames: the small dam break with whitewater on makes foam and spray as the block
// collapses, and every frame's output holds the points to show; with FOAM ON SURFACE the foam shows on the
// meshed surface; in the wave tank, foam rides the surface without turning to bubbles and back, bubbles
// rise to it and mist never sinks into the water; a viscous liquid churns far less of it than water.
#include "live_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "tests/collider_meshes.h"
#include "tests/surface/mesh_checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

// The small dam break with whitewater on: 400 x 120 x 150 at resolution 40 (cells of 10), a block of water
// filled from a hidden box in one corner, to be filled at the next evaluation.
void setUpDamBreak() {
    SimSettings& s = simSettings();
    s.domX = 400.0f, s.domY = 120.0f, s.domZ = 150.0f, s.resolution = 40;
    s.emitterOnly = 1;
    s.simWithTimeline = 1;
    s.wwEnable = 1;
    s.wwMax = 200000;
    // On cell faces, so the block fills whole cells (as in the dam break suite).
    INode* block = addMeshNode(boxMesh({-200.0f, -60.0f, 0.0f}, {-100.0f, 60.0f, 100.0f}));
    GetCOREInterface()->SelectNode(block);
    pickFillShapes();
    s.resetRequest = 1;
    s.fillRequest = 1;
}

using WhitewaterFrameTest = LiveFrameTest;

TEST_F(WhitewaterFrameTest, ACollapsingBlockShowsFoamAndSprayPoints) {
    setUpDamBreak();
    evaluate(0);
    ASSERT_GT(getParticleCount(), 3000);
    ASSERT_EQ(getWhitewaterCapacity(), 200000);
    int counted[6] = {};
    for (int frame = 1; frame <= 10; ++frame) {
        evaluate(frame);
        const KestrineFluidObject& object = fluid();
        ASSERT_EQ(simSettings().whitewaterAlive, object.displayWhitewaterCount) << "frame " << frame;
        for (int i = 0; i < object.displayWhitewaterCount; ++i) {
            const int cls = static_cast<int>(std::floor(std::fabs(object.displayWhitewater.data()[i].w)));
            ASSERT_GE(cls, 0);
            ASSERT_LE(cls, 5);
            ++counted[cls];
        }
    }
    EXPECT_GT(counted[0], 0) << "foam";
    EXPECT_GT(counted[1], 0) << "spray";
}

// The faces of the mesh with material id `materialId`, as a triangle soup.
meshtest::Soup facesOf(const Mesh& mesh, MtlID materialId) {
    meshtest::Soup soup;
    for (int f = 0; f < mesh.numFaces; ++f) {
        if (mesh.faces[f].getMatID() != materialId) continue;
        meshtest::Triangle t;
        for (int c = 0; c < 3; ++c) {
            const Point3& p = mesh.verts[mesh.faces[f].v[c]];
            t[std::size_t(c)] = {p.x, p.y, p.z};
        }
        soup.triangles.push_back(t);
    }
    return soup;
}

struct FoamPlaceCase {
    const char* name;
    bool pinned;
};

class FoamPlaceTest : public LiveFrameTest, public ::testing::WithParamInterface<FoamPlaceCase> {};

// FOAM ON SURFACE: the foam the frame shows (its points and shells) sits on the liquid's meshed surface,
// and stays foam there; without it, the whitewater update holds foam at the liquid's half-density level,
// inside the surface marched with a wide kernel.
TEST_P(FoamPlaceTest, FoamOnSurfaceShowsTheFoamOnTheMeshedSurface) {
    setUpDamBreak();
    SimSettings& s = simSettings();
    s.surfaceMesh = 1;
    s.showFluidPoints = 0;
    s.foamOnSurface = GetParam().pinned ? 1 : 0;
    s.foamSurfaceOffset = 0.0f;
    const float h = 10.0f;
    int foam = 0, onSurface = 0, lastFoam = 0, lastSpray = 0;
    for (int frame = 0; frame <= 10; ++frame) {
        evaluate(frame);
        const KestrineFluidObject& object = fluid();
        const meshtest::Soup surface = facesOf(object.mesh, 0);
        lastFoam = lastSpray = 0;
        for (int i = 0; i < object.displayWhitewaterCount; ++i) {
            const float4& p = object.displayWhitewater.data()[i];
            lastSpray += p.w >= 1.0f && p.w < 2.0f;
            if (!(p.w >= 0.0f && p.w < 1.0f)) continue;
            ++lastFoam;
            ++foam;
            onSurface += meshtest::distanceToSoup(surface, {p.x, p.y, p.z}, h) < 0.25 * h;
        }
    }
    ASSERT_GT(foam, 100);
    // Pinned foam stays foam: it is not thrown into the air as spray above the liquid's cells.
    EXPECT_LT(lastSpray, lastFoam / 4);
    if (GetParam().pinned) {
        EXPECT_GT(onSurface, foam * 95 / 100);
    } else {
        EXPECT_LT(onSurface, foam / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Foam, FoamPlaceTest,
                         ::testing::Values(FoamPlaceCase{"HeldByTheUpdate", false},
                                           FoamPlaceCase{"PinnedToTheSurface", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whitewater pool and the liquid's cells as the last step left them.
struct PoolState {
    GridP grid;
    std::vector<float4> positions, velocities;
    std::vector<std::int32_t> counts;

    static PoolState read() {
        const FluidCuda::SolverState& solver = FluidCuda::g_solver;
        PoolState state{solver.config.grid, {}, {}, {}};
        const std::size_t slots = std::size_t(solver.whitewater.window);
        state.positions.resize(slots);
        state.velocities.resize(slots);
        state.counts.resize(std::size_t(cellCountOf(state.grid)));
        cudaMemcpy(state.positions.data(), solver.whitewater.position, slots * sizeof(float4),
                   cudaMemcpyDeviceToHost);
        cudaMemcpy(state.velocities.data(), solver.whitewater.velocity, slots * sizeof(float4),
                   cudaMemcpyDeviceToHost);
        cudaMemcpy(state.counts.data(), solver.grid.cellCount, state.counts.size() * sizeof(std::int32_t),
                   cudaMemcpyDeviceToHost);
        return state;
    }
    // Class of a live slot, -1 for a free one.
    int classOf(std::size_t slot) const {
        return positions[slot].w < 0.0f ? -1 : int(std::floor(std::fabs(velocities[slot].w)));
    }
    // The liquid over the slot: how many liquid cells stand in an unbroken stack straight above its cell (0
    // in the top liquid cell or in the air; a droplet flying higher up the column is not the surface).
    int waterAbove(std::size_t slot) const {
        const float4& p = positions[slot];
        const int i = std::clamp(int((p.x - grid.ox) / grid.h), 0, grid.nx - 1);
        const int j = std::clamp(int((p.y - grid.oy) / grid.h), 0, grid.ny - 1);
        int k = std::clamp(int((p.z - grid.oz) / grid.h), 0, grid.nz - 1) + 1, stack = 0;
        while (k < grid.nz && counts[std::size_t(cellIndex(grid, i, j, k++))] != 0)
            ++stack;
        return stack;
    }
};

// The wave tank of examples/wave_tank.json for 40 frames: foam rides the surface without turning to bubbles
// and back from one frame to the next, most bubbles are within two cells of the surface (the rest rise
// from the paddle's churn), and mist does not sink through the water.
TEST_F(WhitewaterFrameTest, TheWaveTanksWhitewaterStaysWhereItBelongs) {
    SimSettings& s = useWaveTank(120.0f, 48, 0.4f, 400000);
    s.wwEnable = 1;
    s.wwMax = 800000;
    PoolState last;
    int flipped = 0, foamSeen = 0, mistSeen = 0, mistUnderWater = 0;
    for (int frame = 0; frame <= 40; ++frame) {
        evaluate(frame);
        const PoolState now = PoolState::read();
        for (std::size_t slot = 0; frame >= 10 && slot < now.positions.size(); ++slot) {
            const int cls = now.classOf(slot);
            if (cls == 5) {
                ++mistSeen;
                mistUnderWater += now.waterAbove(slot) >= 2;
            }
            if (slot >= last.positions.size()) continue;
            foamSeen += last.classOf(slot) == 0;
            flipped += last.classOf(slot) == 0 && cls == 2 && now.waterAbove(slot) == 0;
        }
        last = now;
    }
    ASSERT_GT(foamSeen, 10000);
    ASSERT_GT(mistSeen, 1000);
    // Mist flying into a wave's crest is under water until the next frame's update, no longer.
    EXPECT_LT(mistUnderWater, mistSeen / 200) << "mist sinking through the water";
    EXPECT_LT(flipped, foamSeen / 1000) << "foam at the surface turned to bubbles";
    int bubbles = 0, nearSurface = 0;
    for (std::size_t slot = 0; slot < last.positions.size(); ++slot)
        if (last.classOf(slot) == 2) {
            ++bubbles;
            nearSurface += last.waterAbove(slot) <= 2;
        }
    ASSERT_GT(bubbles, 0);
    EXPECT_GT(nearSurface, bubbles * 3 / 4);
}

// The wave tank in small (resolution 32) with the liquid's viscosity given: the whitewater alive after 20
// frames, and how much of it is bubbles.
struct TankWhitewater {
    int alive = 0, bubbles = 0;
};

TEST_F(WhitewaterFrameTest, ViscousLiquidChurnsMarkedlyLessWhitewaterThanWater) {
    const auto run = [this](float viscosity) {
        releaseSolver();
        SimSettings& s = useWaveTank(120.0f, 32, 0.4f, 400000);
        s.wwEnable = 1;
        s.wwMax = 400000;
        s.viscosity = viscosity, s.viscIters = 4;
        for (int frame = 0; frame <= 20; ++frame)
            evaluate(frame);
        TankWhitewater counted;
        counted.alive = s.whitewaterAlive;
        const KestrineFluidObject& object = fluid();
        for (int i = 0; i < object.displayWhitewaterCount; ++i)
            counted.bubbles += int(std::floor(std::fabs(object.displayWhitewater.data()[i].w))) == 2;
        return counted;
    };
    const TankWhitewater water = run(0.0f);
    ASSERT_GT(water.alive, 1000);
    ASSERT_GT(water.bubbles, 50);
    struct Case {
        const char* name;
        float viscosity, aliveAtLeast, aliveAtMost, bubblesAtMost;
    };
    for (const Case& c : {Case{"a beer-thin liquid foams nearly as water does", 2.0f, 0.6f, 1.1f, 1.1f},
                          Case{"a viscous liquid barely churns", 300.0f, 0.0f, 0.25f, 0.1f}}) {
        const TankWhitewater viscous = run(c.viscosity);
        EXPECT_GE(viscous.alive, c.aliveAtLeast * float(water.alive)) << c.name;
        EXPECT_LE(viscous.alive, c.aliveAtMost * float(water.alive)) << c.name;
        EXPECT_LE(viscous.bubbles, c.bubblesAtMost * float(water.bubbles)) << c.name;
    }
}

} // namespace
