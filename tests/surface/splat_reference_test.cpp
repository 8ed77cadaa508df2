// The dense mesher's column gather and the sparse mesher's brick gather against a plain reference splat:
// every particle added to every node within a box around it, the field then shaped and marched by the same
// stages. On a still pool (and one deep enough for the particles deep inside to be left out), a ball, a thin
// sheet and a noisy blob each surface lies within a tenth of a simulation cell of the reference's (closing
// the surface is the weld's work, tested with it).
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/splat.cuh"
#include "surface/surface_mesher.h"

#include "solver/pool/particle_flags.h"
#include "solver/transfer/transfer.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kH = 0.1f;
constexpr int kCells = 12;
constexpr float kSpacing = 0.05f; // two particles per cell and axis

struct ReferenceCase {
    const char* name;
    std::function<bool(float, float, float)> liquid; // which points of the particle lattice hold a particle
    float jitter;                                    // hashed offset per particle, fraction of the spacing
    int method;
    float anisotropy;
    int closedWalls;
};

float hashed(std::uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352du;
    n ^= n >> 15;
    n *= 0x846ca68bu;
    n ^= n >> 16;
    return static_cast<float>(n & 0xffffffu) / 16777216.0f - 0.5f;
}

std::vector<float4> particlesOf(const ReferenceCase& c) {
    std::vector<float4> particles;
    const float extent = kCells * kH;
    for (float z = 0.5f * kSpacing; z < extent; z += kSpacing)
        for (float y = 0.5f * kSpacing; y < extent; y += kSpacing)
            for (float x = 0.5f * kSpacing; x < extent; x += kSpacing) {
                if (!c.liquid(x, y, z)) continue;
                const auto n = static_cast<std::uint32_t>(particles.size()) * 3u;
                particles.push_back(float4{x + c.jitter * kSpacing * hashed(n),
                                           y + c.jitter * kSpacing * hashed(n + 1),
                                           z + c.jitter * kSpacing * hashed(n + 2), 0.25f});
            }
    return particles;
}

bool inBall(float x, float y, float z) {
    const float c = 0.5f * kCells * kH;
    return (x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c) < 0.4f * 0.4f;
}

// The pass's settings at detail 1.5 with one cell of blur: the defaults' kernel and shaping on a small
// lattice.
MesherParams referenceParams(const ReferenceCase& c) {
    MesherParams p = plainParams();
    p.method = c.method;
    p.splatRadius = 2.0f;
    p.detail = 1.5f;
    p.smoothPasses = 1.0f;
    p.featureKeep = 0.6f;
    p.anisotropy = c.anisotropy;
    p.closedWalls = c.closedWalls;
    return p;
}

struct NodeSums {
    std::vector<float> weight, sum[3];
};

// Each particle's kernel, as the pass shapes it, added to every node of the box its widest stretch fits in.
NodeSums referenceSplat(const GridP& nodes, const std::vector<float4>& particles, const MesherParams& params,
                        float refinement) {
    const SplatShape settings{FluidCuda::splatRadiusInFineCells(params, refinement),
                              params.attributeMode,
                              params.anisotropy,
                              params.thinScale,
                              params.thinFull,
                              params.materialMask};
    const CellGrid density{g_solver.grid.density, g_solver.config.grid};
    const CellGrid noFoam{nullptr, g_solver.config.grid};
    const std::size_t count = static_cast<std::size_t>(latticeNodeCount(nodes));
    NodeSums sums{std::vector<float>(count, 0.0f), {}};
    for (auto& axis : sums.sum)
        axis.assign(count, 0.0f);
    for (const float4& p : particles) {
        const PoolSplat splat = poolParticleSplat(p, float4{0, 0, 0, 0.5f}, settings, density, noFoam);
        const float3 g = nodeCoordinates(nodes, splat.world);
        const float radius2 = splat.radius * splat.radius;
        const int half = static_cast<int>(std::ceil(2.6f * splat.radius)) + 1;
        for (int k = std::max(0, int(g.z) - half); k <= std::min(nodes.nz - 1, int(g.z) + half); ++k)
            for (int j = std::max(0, int(g.y) - half); j <= std::min(nodes.ny - 1, int(g.y) + half); ++j)
                for (int i = std::max(0, int(g.x) - half); i <= std::min(nodes.nx - 1, int(g.x) + half);
                     ++i) {
                    const float d2 = kernelDistance2(splat.shape, make_float3(i - g.x, j - g.y, k - g.z));
                    if (!(d2 < radius2)) continue;
                    const float falloff = 1.0f - d2 / radius2;
                    const float w = falloff * falloff * falloff;
                    const std::size_t n = static_cast<std::size_t>(nodeIndex(nodes, i, j, k));
                    sums.weight[n] += w;
                    sums.sum[0][n] += w * splat.world.x;
                    sums.sum[1][n] += w * splat.world.y;
                    sums.sum[2][n] += w * splat.world.z;
                }
    }
    return sums;
}

} // namespace

class SplatReferenceTest : public MesherTest, public ::testing::WithParamInterface<ReferenceCase> {
protected:
    // The particles counted per cell, with their count as the density the kernels are shaped by.
    void startWith(const std::vector<float4>& particles) {
        releaseSolver();
        SolverConfig config{};
        config.grid = GridP{kCells, kCells, kCells, kH, 0.0f, 0.0f, 0.0f};
        config.maxParticles = static_cast<int>(particles.size()) + 1;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        uploadParticles(particles, std::vector<float4>(particles.size(), float4{0, 0, 0, 0.5f}));
        const std::vector<ParticleFlags> flags(particles.size(), makeParticleFlags(0, 0, 0, 0));
        ASSERT_EQ(cudaMemcpy(g_solver.pool.flags, flags.data(), flags.size() * sizeof(ParticleFlags),
                             cudaMemcpyHostToDevice),
                  cudaSuccess);
        std::vector<float> density(static_cast<std::size_t>(cellCountOf(config.grid)), 0.0f);
        for (const float4& p : particles)
            density[static_cast<std::size_t>(
                cellIndex(config.grid, int(p.x / kH), int(p.y / kH), int(p.z / kH)))] += 1.0f;
        ASSERT_EQ(cudaMemcpy(g_solver.grid.density, density.data(), density.size() * sizeof(float),
                             cudaMemcpyHostToDevice),
                  cudaSuccess);
        FluidCuda::countParticles(g_solver.pool, g_solver.grid, g_solver.config.grid);
    }

    Soup referenceSurface(const std::vector<float4>& particles, const MesherParams& params) {
        const FluidCuda::MesherLattice lattice = FluidCuda::planMesherLattice(params, g_solver.config.grid);
        const NodeSums sums = referenceSplat(lattice.nodes, particles, params, lattice.refinement);
        const bool implicitSurface = params.method == 1;
        const SuppliedField field{lattice.nodes,
                                  sums.weight.data(),
                                  nullptr,
                                  nullptr,
                                  {implicitSurface ? sums.sum[0].data() : nullptr,
                                   implicitSurface ? sums.sum[1].data() : nullptr,
                                   implicitSurface ? sums.sum[2].data() : nullptr},
                                  kH * params.splatRadius};
        return readSoup(marchSuppliedField(field, params));
    }
};

TEST_P(SplatReferenceTest, GatheredSurfacesLieOnTheReferenceSurface) {
    const ReferenceCase& c = GetParam();
    const std::vector<float4> particles = particlesOf(c);
    ASSERT_FALSE(particles.empty());
    startWith(particles);
    const MesherParams params = referenceParams(c);
    const Soup reference = referenceSurface(particles, params);
    ASSERT_FALSE(reference.triangles.empty());
    for (const int sparse : {0, 1}) {
        MesherParams pass = params;
        pass.sparse = sparse;
        const Soup gathered = readSoup(buildSurfaceMesh(pass));
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        ASSERT_FALSE(gathered.triangles.empty());
        EXPECT_LT(cornerHausdorff(gathered, reference, kH), 0.1 * kH);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SplatReferenceTest,
    ::testing::Values(
        ReferenceCase{"StillPool", [](float, float, float z) { return z < 0.55f; }, 0.0f, 1, 0.75f, 1},
        // Open at the walls, its lower half lies deep enough for the splat to leave out.
        ReferenceCase{"DeepPool", [](float, float, float z) { return z < 1.05f; }, 0.0f, 1, 0.75f, 0},
        ReferenceCase{"Ball", inBall, 0.0f, 1, 0.75f, 0},
        ReferenceCase{"BallOfPlainWeights", inBall, 0.0f, 0, 0.0f, 0},
        ReferenceCase{"ThinSheet",
                      [](float x, float y, float z) {
                          return std::fabs(z - 0.6f) < 0.06f && x > 0.25f && x < 0.95f && y > 0.25f &&
                                 y < 0.95f;
                      },
                      0.0f, 1, 0.75f, 0},
        ReferenceCase{"NoisyBlob", inBall, 0.9f, 1, 0.75f, 0}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });
