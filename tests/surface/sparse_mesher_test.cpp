// The sparse-brick mesher against the dense one on the same particles (a ball, a thin sheet, a wave tank
// open and closed at the walls), its bricks on a mostly empty domain, which passes it takes, its memory
// rules and failures, and the trace switch.
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "surface/sparse/sparse_stages.h"
#include "surface/surface_mesher.h"

#include "solver/pool/particle_flags.h"
#include "solver/transfer/transfer.h"
#include "tests/object/event_capture.h"

#include <cmath>
#include <functional>
#include <string>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kH = 0.1f;

template <class T> void upload(T* device, const std::vector<T>& values) {
    ASSERT_EQ(cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice),
              cudaSuccess);
}

// Particles on a lattice of `spacing` over the box [0, extent) where inside(x, y, z) holds.
std::vector<float4> particlesWhere(const float3& extent, float spacing,
                                   const std::function<bool(float, float, float)>& inside) {
    std::vector<float4> particles;
    for (float z = 0.5f * spacing; z < extent.z; z += spacing)
        for (float y = 0.5f * spacing; y < extent.y; y += spacing)
            for (float x = 0.5f * spacing; x < extent.x; x += spacing)
                if (inside(x, y, z)) particles.push_back(float4{x, y, z, 0.25f});
    return particles;
}

// A ball of particles on a lattice of 0.05 over the box [0, extent).
std::vector<float4> ballOfParticles(float extent, float3 centre, float radius) {
    return particlesWhere(float3{extent, extent, extent}, 0.05f, [&](float x, float y, float z) {
        return (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) +
                   (z - centre.z) * (z - centre.z) <
               radius * radius;
    });
}

struct Surface {
    Soup soup;
    bool closed;
    long long euler;
    long long boundaryEdges;
};

Surface describe(Soup soup) {
    const Welded mesh = weldExact(soup);
    const EdgeReport edges = checkEdges(mesh);
    return Surface{std::move(soup), isClosedAndOriented(edges), eulerCharacteristic(mesh, edges),
                   edges.boundaryEdges};
}

} // namespace

class SparseMesherTest : public MesherTest {
protected:
    void startSolver(int nx, int ny, int nz, int maxParticles = 40000) {
        releaseSolver();
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, kH, 0.0f, 0.0f, 0.0f};
        config.maxParticles = maxParticles;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        FluidCuda::deviceZero(g_solver.grid.density, cellCountOf(config.grid));
    }
    // The particles, counted per cell as the last step leaves them for the mesher.
    void setParticles(const std::vector<float4>& positions) {
        ASSERT_LE(positions.size(), std::size_t(g_solver.pool.capacity));
        upload(g_solver.pool.position, positions);
        upload(g_solver.pool.velocity, std::vector<float4>(positions.size(), float4{0, 0, 0, 0.5f}));
        upload(g_solver.pool.flags,
               std::vector<ParticleFlags>(positions.size(), makeParticleFlags(0, 0, 0, 0)));
        g_solver.pool.live = static_cast<int>(positions.size());
        FluidCuda::countParticles(g_solver.pool, g_solver.grid, g_solver.config.grid);
    }
    Surface pass(MesherParams params, bool sparse) {
        params.sparse = sparse ? 1 : 0;
        return describe(readSoup(buildSurfaceMesh(params)));
    }
    // The storage slot of the brick holding the fine node at or below world position p (-1: inactive).
    std::int32_t slotAt(float3 p) {
        const SpGrid grid = FluidCuda::planBrickGrid(g_solver.config.grid, meshRefinement());
        const float l = grid.nodes.h;
        const long long brick =
            brickIndex(grid, static_cast<int>(p.x / l) / kBrickSide, static_cast<int>(p.y / l) / kBrickSide,
                       static_cast<int>(p.z / l) / kBrickSide);
        std::int32_t slot = 0;
        EXPECT_EQ(
            cudaMemcpy(&slot, g_solver.mesher.sparse.slots + brick, sizeof slot, cudaMemcpyDeviceToHost),
            cudaSuccess);
        return slot;
    }
};

struct AgreementCase {
    const char* name;
    int nx, ny, nz;
    float spacing; // particle lattice, world units
    std::function<bool(float, float, float)> liquid;
    int method;
    int closedWalls;
    float3 deep; // a point deep in the liquid whose brick the sparse mesher leaves out; x < 0: none
};

// Same closed-ness and topology, volume within 0.5 %, corners within a fine cell of each other. In the
// open wave tank and the deep layer the active bricks end inside the liquid (below the one, on both sides
// of the other), and in the closed wave tank the bricks wholly deep inside, within reach of the walls and
// the surface, are left out: no surface may appear at the active region's inner boundary.
TEST_F(SparseMesherTest, AgreesWithTheDenseMesher) {
    const auto waveTank = [](float x, float, float z) { return z < 2.4f + 0.15f * std::sin(3.1416f * x); };
    const AgreementCase cases[] = {
        {"ball", 24, 24, 24, 0.05f,
         [](float x, float y, float z) {
             return (x - 1.2f) * (x - 1.2f) + (y - 1.2f) * (y - 1.2f) + (z - 1.2f) * (z - 1.2f) < 0.64f;
         },
         1, 0, float3{-1, 0, 0}},
        {"thin sheet", 24, 24, 24, 0.05f,
         [](float x, float y, float z) {
             return x > 0.4f && x < 2.0f && y > 0.4f && y < 2.0f && z > 1.2f && z < 1.25f;
         },
         0, 0, float3{-1, 0, 0}},
        {"wave tank, open walls", 24, 24, 28, kH, waveTank, 0, 0, float3{1.2f, 1.2f, 0.1f}},
        {"wave tank, closed walls", 16, 16, 28, kH, waveTank, 1, 1, float3{0.8f, 0.8f, 1.2f}},
        {"deep layer with air below", 24, 24, 40, kH,
         [](float, float, float z) { return z > 0.4f && z < 3.6f; }, 0, 0, float3{1.2f, 1.2f, 2.0f}},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.name);
        startSolver(c.nx, c.ny, c.nz);
        setParticles(particlesWhere(float3{c.nx * kH, c.ny * kH, c.nz * kH}, c.spacing, c.liquid));
        MesherParams params = plainParams();
        params.method = c.method;
        params.detail = 2.0f;
        params.smoothPasses = 0.5f;
        params.closedWalls = c.closedWalls;
        const Surface dense = pass(params, false);
        const Surface sparse = pass(params, true);
        ASSERT_FALSE(dense.soup.triangles.empty());
        std::int32_t used = 0;
        std::int64_t bricks = 0, cells = 0;
        sparseMeshStats(&used, &bricks, &cells);
        EXPECT_EQ(used, 1);
        EXPECT_GT(bricks, 0);
        if (c.deep.x >= 0.0f) {
            EXPECT_EQ(slotAt(c.deep), -1) << "the active bricks reach deep inside the liquid";
        }

        EXPECT_EQ(sparse.closed, dense.closed);
        EXPECT_EQ(sparse.euler, dense.euler);
        EXPECT_EQ(sparse.boundaryEdges, dense.boundaryEdges);
        const double volume = signedVolume(dense.soup);
        EXPECT_NEAR(signedVolume(sparse.soup), volume, 0.005 * std::fabs(volume));
        EXPECT_LT(cornerHausdorff(sparse.soup, dense.soup, meshCellSize()), meshCellSize());
    }
}

// A small ball in a large domain: the sparse pass stores and marches a small share of the dense cells.
TEST_F(SparseMesherTest, MostlyEmptyDomainTouchesFewCells) {
    startSolver(96, 96, 96);
    setParticles(ballOfParticles(4.0f, float3{3.0f, 3.0f, 3.0f}, 0.4f));
    MesherParams params = plainParams();
    params.sparse = 1;
    params.detail = 2.0f;
    const Surface sparse = describe(readSoup(buildSurfaceMesh(params)));
    EXPECT_TRUE(sparse.closed);
    EXPECT_EQ(sparse.euler, 2);
    std::int32_t used = 0;
    std::int64_t bricks = 0, cells = 0;
    sparseMeshStats(&used, &bricks, &cells);
    EXPECT_EQ(cells, bricks * 512);
    EXPECT_EQ(g_solver.mesher.sparseDenseCells, 192LL * 192 * 192);
    EXPECT_LT(cells * 20, g_solver.mesher.sparseDenseCells);
    EXPECT_EQ(g_solver.mesher.fieldNodes, 0) << "no dense field was made";
}

// The sparse march lays its triangles out in the order of the bricks' storage, a cell's in consecutive
// slots: the same triangles in the same order on one worker running threads in order and on four in
// shuffled orders.
TEST_F(SparseMesherTest, LaysItsTrianglesOutTheSameHoweverItRuns) {
    startSolver(32, 32, 32);
    setParticles(ballOfParticles(3.2f, float3{1.5f, 1.6f, 1.4f}, 0.6f));
    MesherParams params = plainParams();
    params.sparse = 1;
    const auto passOn = [&](int workers, bool shuffled, unsigned long long seed) {
        return runOnWorkers(workers, shuffled, seed,
                            [&] { return readSoup(buildSurfaceMesh(params)).triangles; });
    };
    const std::vector<Triangle> inOrder = passOn(1, false, 1);
    ASSERT_GT(inOrder.size(), 1000u);
    std::int32_t used = 0;
    sparseMeshStats(&used, nullptr, nullptr);
    ASSERT_EQ(used, 1) << "the sparse mesher made the pass";
    EXPECT_TRUE(passOn(4, true, 1) == inOrder);
    EXPECT_TRUE(passOn(4, true, 5) == inOrder);
}

// The card's launch shapes (one thread per node, cell, particle or column; the dense and sparse blurs by
// node) and the CPU layer's lanes make the same triangles in the same order, dense and sparse, with the
// anisotropic kernel, the blur and the march's active list.
TEST_F(SparseMesherTest, TheCardsLaunchShapesMakeTheSameTriangles) {
    startSolver(32, 32, 32);
    std::vector<float4> particles = ballOfParticles(3.2f, float3{1.5f, 1.6f, 1.4f}, 0.6f);
    const std::vector<float4> sheet =
        particlesWhere(float3{3.2f, 3.2f, 3.2f}, 0.05f, [](float x, float y, float z) {
            return x > 0.3f && x < 2.8f && y > 0.3f && y < 1.0f && z > 2.4f && z < 2.46f;
        });
    particles.insert(particles.end(), sheet.begin(), sheet.end());
    setParticles(particles);
    for (const int sparse : {0, 1})
        for (const int method : {0, 1}) {
            SCOPED_TRACE(std::string(sparse ? "sparse" : "dense") + (method ? ", method 1" : ", method 0"));
            MesherParams params = plainParams();
            params.sparse = sparse;
            params.method = method;
            params.smoothPasses = 2.0f;
            params.featureKeep = 0.5f;
            params.anisotropy = 0.6f;
            std::vector<Triangle> triangles[2];
            for (const bool gpuShapes : {false, true}) {
                kfxsim::setGpuShapes(gpuShapes);
                triangles[gpuShapes] = readSoup(buildSurfaceMesh(params)).triangles;
            }
            kfxsim::setGpuShapes(false);
            ASSERT_GT(triangles[0].size(), 1000u);
            EXPECT_TRUE(triangles[1] == triangles[0]) << triangles[0].size() << " triangles in lanes, "
                                                      << triangles[1].size() << " in the card's shapes";
        }
}

// The sparse mesher takes main-pool passes without snow when asked.
TEST_F(SparseMesherTest, TakesMainPoolPassesWhenAsked) {
    startSolver(16, 16, 16);
    setParticles(std::vector<float4>(8, float4{0.8f, 0.8f, 0.8f, 0.0f}));
    struct Case {
        const char* name;
        int sparse, source, snow;
        int used;
    };
    const Case cases[] = {
        {"dense by default", 0, 0, 0, 0},
        {"sparse when asked", 1, 0, 0, 1},
        {"whitewater passes stay dense", 1, 1, 0, 0},
        {"snow passes stay dense", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MesherParams params = plainParams();
        params.sparse = c.sparse;
        params.source = c.source;
        params.snow = c.snow;
        buildSurfaceMesh(params);
        std::int32_t used = -1;
        sparseMeshStats(&used, nullptr, nullptr);
        EXPECT_EQ(used, c.used);
    }
}

// The brick storage must fit half the free memory, counting the storage the mesher already holds: a pass
// that fits once fits again; one that does not is coarsened by 0.85.
TEST_F(SparseMesherTest, StorageFitsHalfTheMemory) {
    startSolver(24, 24, 24);
    setParticles(particlesWhere(float3{2.4f, 2.4f, 2.4f}, 0.05f, [](float x, float y, float z) {
        return (x - 1.2f) * (x - 1.2f) + (y - 1.2f) * (y - 1.2f) + (z - 1.2f) * (z - 1.2f) < 0.09f;
    }));
    MesherParams params = plainParams();
    params.sparse = 1;
    params.detail = 4.0f;
    ASSERT_GT(buildSurfaceMesh(params), 0);
    std::int64_t bricks = 0;
    sparseMeshStats(nullptr, &bricks, nullptr);
    const long long storage = (bricks * 512 * 3 + bricks) * 4;

    // Free memory of one and a half times the storage, with the storage held: the pass fits only when the
    // storage it already holds counts.
    kfxsim::setDeviceMemory(16 * kGiB, static_cast<std::size_t>(storage * 3 / 2));
    ASSERT_GT(buildSurfaceMesh(params), 0);
    EXPECT_EQ(meshCoarsened(), 0);
    EXPECT_FLOAT_EQ(meshRefinement(), 4.0f);

    FluidCuda::freeSparseBricks(g_solver.mesher.sparse);
    kfxsim::setDeviceMemory(16 * kGiB, static_cast<std::size_t>(storage * 3 / 2));
    EXPECT_GT(buildSurfaceMesh(params), 0);
    EXPECT_EQ(meshCoarsened(), 1);
    EXPECT_FLOAT_EQ(meshRefinement(), 4.0f * 0.85f);
}

// A refused allocation releases every sparse buffer and the pass yields nothing; the next pass builds again.
// A launch that fails is logged and yields nothing.
TEST_F(SparseMesherTest, FailuresYieldNoTriangles) {
    startSolver(16, 16, 16);
    setParticles(std::vector<float4>(8, float4{0.8f, 0.8f, 0.8f, 0.0f}));
    MesherParams params = plainParams();
    params.sparse = 1;
    ASSERT_GT(buildSurfaceMesh(params), 0);
    const int triangles = triangleCount();

    kfxsim::failAllocation(1);
    releaseMesher();
    EXPECT_EQ(buildSurfaceMesh(params), 0);
    kfxsim::failAllocation(0);
    EXPECT_EQ(g_solver.mesher.sparse.marked, nullptr);
    EXPECT_EQ(g_solver.mesher.sparse.brickCapacity, 0);
    EXPECT_EQ(buildSurfaceMesh(params), triangles);

    EventCapture events;
    kfxsim::raiseAtNextLaunch(cudaErrorLaunchOutOfResources);
    EXPECT_EQ(buildSurfaceMesh(params), 0);
    EXPECT_EQ(readMeshTriangles(std::vector<float>(9 * triangles).data(), triangles), 0);
    const std::vector<EventEntry> logged = events.logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_STREQ(logged[0].tag, "mesh");
    EXPECT_EQ(logged[0].level, kEventError);
    EXPECT_STREQ(
        logged[0].message,
        "sparse mesher failed: too many resources requested for launch (bricks 0, cells 0, detail 1.00)");
}

// Corner attributes come through the bricks: particles of one temperature give it at every corner.
TEST_F(SparseMesherTest, CarriesTheAttribute) {
    startSolver(16, 16, 16);
    setParticles(std::vector<float4>(8, float4{0.8f, 0.8f, 0.8f, 0.25f}));
    MesherParams params = plainParams();
    params.sparse = 1;
    params.attributeMode = 1;
    params.isoLevel = 7.0f;
    params.splatRadius = 3.0f;
    params.detail = 2.0f;
    const Soup soup = readSoup(buildSurfaceMesh(params), true);
    ASSERT_FALSE(soup.triangles.empty());
    for (const auto& corners : soup.attributes)
        for (float value : corners)
            ASSERT_NEAR(value, 0.25f, 1e-5f);
}

TEST(SparseTraceTest, TracesWhenTheVariableAsks) {
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{nullptr, false}, {"", false},   {"0", false},      {"01", false},
                          {"1", true},      {"yes", true}, {"1234567", true}, {"12345678", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EXPECT_EQ(FluidCuda::sparseTraceRequested(c.value), c.on);
    }
    EventCapture events;
    FluidCuda::logSparseTrace("assign", 12, 3456, 1.5);
    const std::vector<EventEntry> logged = events.logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_STREQ(logged[0].tag, "sptrace");
    std::size_t freeBytes = 0, totalBytes = 0;
    ASSERT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaSuccess);
    EXPECT_EQ(std::string(logged[0].message),
              "assign a=12 b=3456 c=1.500 free=" + std::to_string(freeBytes >> 20) +
                  "MB sync=no error last=no error");
}
