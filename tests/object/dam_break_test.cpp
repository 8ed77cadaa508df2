// The dam break of examples/dam_break.json in small: a liquid block filled from a fill shape in one corner
// of the domain falls and runs against a box collider. Every frame's surface is closed, holds the block's
// volume, the particles themselves keep their volume as they spread, and the liquid reaches the obstacle
// without passing into it.
#include "live_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "solver/core/grid_layout.cuh"
#include "solver/solver.h"
#include "tests/collider_meshes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kLastFrame = 13;

// Closed and consistently wound: every directed edge is walked back as often as forwards. Two sheets of
// liquid touching along one edge (a pinch the mesher may leave for a frame) still enclose a volume.
bool closedMesh(const Mesh& mesh) {
    std::map<std::pair<DWORD, DWORD>, int> directed;
    for (int f = 0; f < mesh.numFaces; ++f)
        for (int c = 0; c < 3; ++c)
            ++directed[{mesh.faces[f].v[c], mesh.faces[f].v[(c + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (reverse == directed.end() || reverse->second != count) return false;
    }
    return mesh.numFaces > 0;
}

double enclosedVolume(const Mesh& mesh) {
    double volume = 0.0;
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Point3 &a = mesh.verts[mesh.faces[f].v[0]], &b = mesh.verts[mesh.faces[f].v[1]],
                     &c = mesh.verts[mesh.faces[f].v[2]];
        volume += DotProd(a, CrossProd(b, c)) / 6.0;
    }
    return volume;
}

// The particles' own volume over their rest volume (count / particles per cell): a cell whose six neighbours
// all hold liquid, are solid or lie past the grid's side counts whole, a cell of the surface at its particles'
// share of a full cell, at most whole. Particles spread apart inside the liquid raise it, pressed together
// lower it.
double particleVolumeRatio(const std::vector<float4>& particles, int particlesPerCell) {
    const GridP g = FluidCuda::g_solver.config.grid;
    const long long cells = cellCountOf(g);
    std::vector<int> count(static_cast<std::size_t>(cells), 0);
    for (const float4& p : particles)
        ++count[std::size_t(cellIndex(g, std::clamp(int((p.x - g.ox) / g.h), 0, g.nx - 1),
                                      std::clamp(int((p.y - g.oy) / g.h), 0, g.ny - 1),
                                      std::clamp(int((p.z - g.oz) / g.h), 0, g.nz - 1)))];
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(cells));
    cudaMemcpy(solid.data(), FluidCuda::g_solver.grid.solidMask, solid.size(), cudaMemcpyDeviceToHost);
    const int3 dims = make_int3(g.nx, g.ny, g.nz);
    double volume = 0.0;
    for (long long cell = 0; cell < cells; ++cell) {
        if (count[std::size_t(cell)] == 0) continue;
        bool enclosed = true;
        for (int n = 0; n < 6; ++n) {
            const long long other = FluidCuda::neighbourIn(dims, FluidCuda::coordsIn(dims, cell), cell, n);
            enclosed = enclosed && (other < 0 || solid[std::size_t(other)] || count[std::size_t(other)] > 0);
        }
        volume += enclosed ? 1.0 : std::min(1.0, double(count[std::size_t(cell)]) / particlesPerCell);
    }
    return volume * particlesPerCell / double(particles.size());
}

using DamBreakTest = LiveFrameTest;

TEST_F(DamBreakTest, BlockRunsAgainstTheObstacleWithAClosedSurfaceOfSteadyVolume) {
    // 400 x 120 x 150 at resolution 40: 40 x 12 x 15 cells of 10 from (-200, -60, 0). The block (100 units
    // of water at 981 units/s^2) reaches the obstacle 140 units away in about 12 frames. Its faces lie on
    // cell faces, so it fills whole cells: a face through the middle of a layer of cells takes half of
    // that layer, scattered over it, which the first frame's surface wraps more loosely than a block.
    SimSettings& s = simSettings();
    s.domX = 400.0f, s.domY = 120.0f, s.domZ = 150.0f, s.resolution = 40;
    s.surfaceMesh = 1, s.capWave = 1;
    s.emitterOnly = 1; // the reset leaves the pool empty; the block comes from the fill shape
    s.simWithTimeline = 1;
    INode* block = addMeshNode(boxMesh({-200.0f, -60.0f, 0.0f}, {-100.0f, 60.0f, 100.0f}));
    GetCOREInterface()->SelectNode(block);
    pickFillShapes();
    const float obstacleFront = 40.0f, h = 10.0f;
    addCollider(addMeshNode(boxMesh({obstacleFront, -30.0f, 0.0f}, {80.0f, 30.0f, 120.0f}))->GetHandle());
    s.resetRequest = 1;
    s.fillRequest = 1;

    evaluate(0);
    ASSERT_EQ(s.fillShapeEmpty, 0);
    const int particles = getParticleCount();
    ASSERT_GT(particles, 3000);
    ASSERT_TRUE(closedMesh(fluid().mesh));
    const double startVolume = enclosedVolume(fluid().mesh);
    ASSERT_GT(startVolume, 0.0);

    float reach = -200.0f;
    int inside = 0;
    for (int frame = 1; frame <= kLastFrame; ++frame) {
        evaluate(frame);
        const Mesh& mesh = fluid().mesh;
        ASSERT_TRUE(closedMesh(mesh)) << "frame " << frame;
        const double volume = enclosedVolume(mesh);
        EXPECT_NEAR(volume / startVolume, 1.0, 0.06) << "frame " << frame;
        for (const float4& p : positions()) {
            reach = std::max(reach, p.x);
            inside +=
                p.x > obstacleFront + h && p.x < 80.0f - h && std::fabs(p.y) < 30.0f - h && p.z < 60.0f - h;
        }
    }
    EXPECT_EQ(getParticleCount(), particles);
    EXPECT_GE(reach, obstacleFront - h) << "the front reaches the obstacle";
    EXPECT_EQ(inside, 0) << "no particle passes into the obstacle";
}

// The same break for a second, from a block whose faces lie inside cells, without the surface: the
// particles' own volume stays within 3 % of their rest volume from frame 10 on, and within 9 % while the
// block collapses (at this resolution its interior is a few cells across, and the correction only pulls
// cells with liquid two cells around them; at resolution 128 the collapse stays within 1.1 %). Without
// pulling particles that spread apart back together, they took 7 to 12 % more room from frame 3 to frame 30.
TEST_F(DamBreakTest, ItsParticlesKeepTheirVolumeAsItSpreads) {
    SimSettings& s = simSettings();
    s.domX = 400.0f, s.domY = 120.0f, s.domZ = 150.0f, s.resolution = 40;
    s.maxParticles = 2000000;
    s.emitterOnly = 1;
    s.simWithTimeline = 1;
    INode* block = addMeshNode(boxMesh({-195.0f, -55.0f, 5.0f}, {-100.0f, 55.0f, 100.0f}));
    GetCOREInterface()->SelectNode(block);
    pickFillShapes();
    addCollider(addMeshNode(boxMesh({40.0f, -30.0f, 0.0f}, {80.0f, 30.0f, 120.0f}))->GetHandle());
    s.resetRequest = 1;
    s.fillRequest = 1;
    evaluate(0);
    ASSERT_GT(getParticleCount(), 3000);
    for (int frame = 0; frame <= 30; ++frame) {
        if (frame > 0) evaluate(frame);
        EXPECT_NEAR(particleVolumeRatio(positions(), 8), 1.0, frame < 10 ? 0.09 : 0.03) << "frame " << frame;
    }
}

} // namespace
