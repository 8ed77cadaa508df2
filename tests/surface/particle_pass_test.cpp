// Passes over the solver's particles: coincident particles give the analytic sphere of the kernel, the splat
// reaches exactly the nodes inside each kernel, a block of particles is enclosed, material and whitewater
// class masks select what is splatted, the lattice follows detail, slab and memory, and a growing
// active-cell list leaves the simulation's state alone.
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "particles/avalanche.h"
#include "surface/surface_mesher.h"

#include "solver/pool/particle_flags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kH = 0.1f;
const float4 kCentre{0.8123f, 0.7871f, 0.8032f, 0.0f};

template <class T> void upload(T* device, const std::vector<T>& values) {
    ASSERT_EQ(cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice),
              cudaSuccess);
}

float distanceToCentre(const Point& p) {
    return std::sqrt((p[0] - kCentre.x) * (p[0] - kCentre.x) + (p[1] - kCentre.y) * (p[1] - kCentre.y) +
                     (p[2] - kCentre.z) * (p[2] - kCentre.z));
}

void expectClosedAndOriented(const Soup& soup) {
    ASSERT_FALSE(soup.triangles.empty());
    const Welded mesh = weldExact(soup);
    const EdgeReport edges = checkEdges(mesh);
    EXPECT_TRUE(isClosedAndOriented(edges));
    EXPECT_EQ(eulerCharacteristic(mesh, edges), 2);
    EXPECT_GT(signedVolume(soup), 0.0);
}

} // namespace

class ParticlePassTest : public MesherTest {
protected:
    void SetUp() override {
        MesherTest::SetUp();
        startSolver(16, 16, 16);
    }
    void startSolver(int nx, int ny, int nz, int whitewaterSlots = 16, int maxParticles = 1024) {
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, kH, 0.0f, 0.0f, 0.0f};
        config.maxParticles = maxParticles;
        config.whitewaterCapacity = whitewaterSlots;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        // The step smooths the density grid before any mesh is built; here nothing has run.
        FluidCuda::deviceZero(g_solver.grid.density, cellCountOf(config.grid));
    }
    // The narrow band holding the cells [first, end) on each axis, with no sunk liquid recorded (material 0).
    void holdBandCells(int3 first, int3 end) {
        const GridP& cells = g_solver.config.grid;
        std::vector<std::uint8_t> deep(static_cast<std::size_t>(cellCountOf(cells)), 0);
        for (int k = first.z; k < end.z; ++k)
            for (int j = first.y; j < end.y; ++j)
                for (int i = first.x; i < end.x; ++i)
                    deep[static_cast<std::size_t>(cellIndex(cells, i, j, k))] = 1;
        upload(g_solver.grid.bandDeep, deep);
        upload(g_solver.grid.bandHeldMaterial, std::vector<std::uint32_t>(deep.size(), 0xFFFFFFFFu));
    }
    void setParticles(const std::vector<float4>& positions, const std::vector<float4>& velocities = {},
                      unsigned material = 0) {
        upload(g_solver.pool.position, positions);
        upload(g_solver.pool.velocity, velocities.empty()
                                           ? std::vector<float4>(positions.size(), float4{0, 0, 0, 0.5f})
                                           : velocities);
        upload(g_solver.pool.flags,
               std::vector<ParticleFlags>(positions.size(), makeParticleFlags(0, material, 0, 0)));
        g_solver.pool.live = static_cast<int>(positions.size());
    }
    // Whitewater slots: one live particle per entry of velocityW, all at the centre.
    void setWhitewater(const std::vector<float>& velocityW, float age = 0.5f) {
        const int slots = g_solver.whitewater.capacity;
        std::vector<float4> positions(slots, float4{0, 0, 0, -1.0f}), velocities(slots, float4{0, 0, 0, 0});
        for (std::size_t s = 0; s < velocityW.size(); ++s) {
            positions[s] = float4{kCentre.x, kCentre.y, kCentre.z, age};
            velocities[s].w = velocityW[s];
        }
        upload(g_solver.whitewater.position, positions);
        upload(g_solver.whitewater.velocity, velocities);
    }
    Soup pass(const MesherParams& params, bool withAttributes = false) {
        return readSoup(buildSurfaceMesh(params), withAttributes);
    }
};

struct AnalyticSphereCase {
    const char* name;
    int method;
    int particles; // all at one point
    float iso;
    float thinScale;
    float radius; // expected, in splatRadius x h
};

// k particles at one point: the iso surface of k (1 - d^2/R^2)^3 is d = R sqrt(1 - (iso/k)^(1/3)); the
// implicit surface of one particle lies at R (2 - iso); thin-sheet scaling on an empty density grid
// shrinks R to thinScale R.
TEST_F(ParticlePassTest, CoincidentParticlesMakeTheAnalyticSphere) {
    const AnalyticSphereCase cases[] = {
        {"eight particles, density field", 0, 8, 1.0f, 1.0f, std::sqrt(0.5f)},
        {"one particle, density field", 0, 1, 0.3f, 1.0f, std::sqrt(1.0f - std::cbrt(0.3f))},
        {"one particle, implicit surface", 1, 1, 1.5f, 1.0f, 0.5f},
        {"eight particles in a thin sheet", 0, 8, 1.0f, 0.5f, 0.5f * std::sqrt(0.5f)},
    };
    for (const AnalyticSphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        setParticles(std::vector<float4>(c.particles, kCentre));
        MesherParams params = plainParams();
        params.method = c.method;
        params.isoLevel = c.iso;
        params.thinScale = c.thinScale;
        params.detail = 4.0f;
        const Soup soup = pass(params);
        expectClosedAndOriented(soup);
        const float expected = c.radius * params.splatRadius * kH;
        // Chords of up to sqrt(3) l sag 3 l^2 / (8 r) inside a sphere of radius r; interpolating the kernel's
        // curved profile along an edge costs about as much again.
        const float tolerance = 2.0f * meshCellSize() * meshCellSize() / expected;
        for (const Triangle& t : soup.triangles)
            for (const Point& p : t)
                ASSERT_NEAR(distanceToCentre(p), expected, tolerance);
    }
}

// Fast motion stretches the kernel along the velocity and narrows it across.
TEST_F(ParticlePassTest, AnisotropyStretchesAlongTheMotion) {
    setParticles(std::vector<float4>(8, kCentre), std::vector<float4>(8, float4{0.0f, 0.0f, 40.0f, 0.5f}));
    MesherParams params = plainParams();
    params.anisotropy = 1.0f;
    params.detail = 2.0f;
    const Soup soup = pass(params);
    expectClosedAndOriented(soup);
    float along = 0.0f, across = 0.0f;
    for (const Triangle& t : soup.triangles)
        for (const Point& p : t) {
            along = std::max(along, std::fabs(p[2] - kCentre.z));
            across = std::max(across, std::fabs(p[0] - kCentre.x));
        }
    const float stretch = 1.0f + 1.6f * 40.0f / 80.0f; // 1.8
    const float sphere = std::sqrt(0.5f) * params.splatRadius * kH;
    EXPECT_NEAR(along, sphere * stretch, 0.1f * meshCellSize());
    EXPECT_NEAR(across, sphere / std::sqrt(stretch), 0.2f * meshCellSize());
}

// Every node's weight and position sums equal the kernel summed over all particles at every node of the
// lattice, whatever the kernel's shape: particles scattered up to the walls (kernels clipped there), spheres,
// kernels stretched along the motion in every direction, kernels flattened along the liquid's normal.
TEST_F(ParticlePassTest, SplatReachesEveryNodeInsideTheKernel) {
    enum class Shape { Sphere, Stretched, Flattened };
    struct Case {
        const char* name;
        Shape shape;
        double outside; // cells beyond the walls that particles reach
    };
    const Case cases[] = {
        {"spheres", Shape::Sphere, 0.0},
        {"stretched along the motion", Shape::Stretched, 0.0},
        {"spheres beyond the walls reaching in", Shape::Sphere, 3.0},
        {"stretched kernels beyond the walls", Shape::Stretched, 3.0},
        {"flattened along the normal", Shape::Flattened, 0.0}, // last: the density ramp stays uploaded
    };
    constexpr int kCells = 16;
    constexpr float kAnisotropy = 1.0f;
    // The density ramp i + 2j + 3k, whose outward normal flattens the kernels: -(1, 2, 3) / |(1, 2, 3)|
    // inside, and in a cell on a wall, where the cell beyond reads as the cell itself, half the slope
    // across that wall.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t seed = 12345u;
        const auto next = [&seed] { // uniform in [0, 1)
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        std::vector<float4> positions, velocities;
        for (int n = 0; n < 48; ++n) {
            const auto coordinate = [&] {
                return float((next() * (kCells + 2.0 * c.outside) - c.outside) * kH);
            };
            const float x = coordinate(), y = coordinate(), z = coordinate();
            positions.push_back(float4{x, y, z, 0.0f});
            const double speed = c.shape == Shape::Stretched ? 20.0 + 400.0 * next() : 0.0;
            velocities.push_back(float4{float(speed * (next() - 0.5)), float(speed * (next() - 0.5)),
                                        float(speed * (next() - 0.5)), 0.5f});
        }
        setParticles(positions, velocities);
        if (c.shape == Shape::Flattened) {
            std::vector<float> ramp;
            for (int k = 0; k < kCells; ++k)
                for (int j = 0; j < kCells; ++j)
                    for (int i = 0; i < kCells; ++i)
                        ramp.push_back(float(i + 2 * j + 3 * k));
            upload(g_solver.grid.density, ramp);
        }
        MesherParams params = plainParams();
        params.method = 1; // the position sums too
        params.detail = 2.0f;
        params.anisotropy = c.shape == Shape::Sphere ? 0.0f : kAnisotropy;
        ASSERT_GT(buildSurfaceMesh(params), 0);

        const int nodesPerAxis = 2 * kCells + 1;
        const std::size_t nodeCount = std::size_t(nodesPerAxis) * nodesPerAxis * nodesPerAxis;
        ASSERT_EQ(g_solver.mesher.fieldNodes, static_cast<long long>(nodeCount));
        const double l = meshCellSize();
        const double radius = 2.0 * params.splatRadius; // fine cells
        std::vector<double> weight(nodeCount, 0.0), sums[3];
        for (std::vector<double>& sum : sums)
            sum.assign(nodeCount, 0.0);
        for (std::size_t n = 0; n < positions.size(); ++n) {
            const double p[3] = {positions[n].x, positions[n].y, positions[n].z};
            const double v[3] = {velocities[n].x, velocities[n].y, velocities[n].z};
            double axis[3] = {0.0, 0.0, 1.0}, along = 1.0, across = 1.0;
            const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (c.shape == Shape::Flattened) {
                const double q = 1.0 + 1.4 * kAnisotropy;
                double gradient[3], length2 = 0.0;
                for (int a = 0; a < 3; ++a) {
                    const int cell = int(float(p[a]) / kH); // holding the particle, as the kernel finds it
                    gradient[a] = 0.5 * (a + 1) * (std::min(cell + 1, kCells - 1) - std::max(cell - 1, 0));
                    length2 += gradient[a] * gradient[a];
                }
                for (int a = 0; a < 3; ++a)
                    axis[a] = -gradient[a] / std::sqrt(length2);
                along = 1.0 / q;
                across = std::sqrt(q);
            } else if (c.shape == Shape::Stretched) {
                for (int a = 0; a < 3; ++a)
                    axis[a] = v[a] / speed;
                along = 1.0 + 1.6 * kAnisotropy * speed / (speed + 40.0);
                across = 1.0 / std::sqrt(along);
            }
            std::size_t node = 0;
            for (int k = 0; k < nodesPerAxis; ++k)
                for (int j = 0; j < nodesPerAxis; ++j)
                    for (int i = 0; i < nodesPerAxis; ++i, ++node) {
                        const double d[3] = {i - p[0] / l, j - p[1] / l, k - p[2] / l};
                        const double dAlong = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
                        double dAcross2 = 0.0;
                        for (int a = 0; a < 3; ++a)
                            dAcross2 += (d[a] - dAlong * axis[a]) * (d[a] - dAlong * axis[a]);
                        const double distance2 =
                            dAlong * dAlong / (along * along) + dAcross2 / (across * across);
                        if (distance2 >= radius * radius) continue;
                        const double falloff = 1.0 - distance2 / (radius * radius);
                        const double w = falloff * falloff * falloff;
                        weight[node] += w;
                        for (int a = 0; a < 3; ++a)
                            sums[a][node] += w * p[a];
                    }
        }
        std::vector<float> field(nodeCount);
        const float* const splatted[] = {g_solver.mesher.weightField, g_solver.mesher.positionSum[0],
                                         g_solver.mesher.positionSum[1], g_solver.mesher.positionSum[2]};
        const std::vector<double>* const expected[] = {&weight, &sums[0], &sums[1], &sums[2]};
        const char* const names[] = {"weight", "x sum", "y sum", "z sum"};
        for (int f = 0; f < 4; ++f) {
            ASSERT_EQ(
                cudaMemcpy(field.data(), splatted[f], nodeCount * sizeof(float), cudaMemcpyDeviceToHost),
                cudaSuccess);
            std::size_t reached = 0, wrong = 0;
            for (std::size_t node = 0; node < nodeCount; ++node) {
                const double want = (*expected[f])[node];
                reached += want > 0.0;
                wrong += std::fabs(field[node] - want) > 1e-5 * (1.0 + std::fabs(want));
            }
            EXPECT_EQ(wrong, 0u) << names[f] << " differs at nodes the kernel reaches";
            EXPECT_GT(reached, nodeCount / 10) << names[f];
        }
    }
}

// A block of 6 x 6 x 6 particles, eight per simulation cell: one closed surface around all of them.
TEST_F(ParticlePassTest, ParticleBlockIsEnclosed) {
    std::vector<float4> block;
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                block.push_back(float4{0.5f + 0.05f * i, 0.5f + 0.05f * j, 0.5f + 0.05f * k, 0.0f});
    setParticles(block);
    MesherParams params = plainParams();
    params.smoothPasses = 1.0f;
    const Soup soup = pass(params);
    expectClosedAndOriented(soup);
    Point low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const Triangle& t : soup.triangles)
        for (const Point& p : t)
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
    for (int a = 0; a < 3; ++a) {
        EXPECT_LT(low[a], 0.5f - 0.05f);
        EXPECT_GT(high[a], 0.75f + 0.05f);
        EXPECT_LT(high[a] - low[a], 0.25f + 2.0f * params.splatRadius * kH);
    }
    EXPECT_GT(signedVolume(soup), 0.25 * 0.25 * 0.25);
}

// A block of particles all moving at one speed, meshed as the viscous presets do (implicit surface, a wide
// kernel flattened along the liquid's normal, a long blur): the blur carries the surface past the nodes any
// particle's kernel reaches, and every vertex still reads the particles' speed, not the zero of an unreached
// node.
TEST_F(ParticlePassTest, SpeedReachesEveryVertexOfABlurredSurface) {
    startSolver(24, 20, 28, 16, 20000);
    // Eight particles per cell over 12 x 9 x 16 cells, and the density grid they give: flat faces whose
    // normals flatten the kernels to under half their reach across the faces.
    const int3 first{5, 5, 5}, cells{12, 9, 16};
    std::vector<float4> block;
    for (int k = 0; k < 2 * cells.z; ++k)
        for (int j = 0; j < 2 * cells.y; ++j)
            for (int i = 0; i < 2 * cells.x; ++i)
                block.push_back(float4{(float(first.x) + 0.25f + 0.5f * float(i)) * kH,
                                       (float(first.y) + 0.25f + 0.5f * float(j)) * kH,
                                       (float(first.z) + 0.25f + 0.5f * float(k)) * kH, 0.0f});
    const GridP& grid = g_solver.config.grid;
    std::vector<float> density(static_cast<std::size_t>(cellCountOf(grid)), 0.0f);
    for (int k = first.z; k < first.z + cells.z; ++k)
        for (int j = first.y; j < first.y + cells.y; ++j)
            for (int i = first.x; i < first.x + cells.x; ++i)
                density[static_cast<std::size_t>(cellIndex(grid, i, j, k))] = 8.0f;
    upload(g_solver.grid.density, density);
    const float speed = 28.6f;
    setParticles(block, std::vector<float4>(block.size(), float4{0.0f, 0.0f, -speed, 0.5f}));
    MesherParams params = plainParams();
    params.method = 1;
    params.isoLevel = 0.9f;
    params.splatRadius = 3.2f;
    params.detail = 2.0f;
    params.smoothPasses = 10.0f;
    params.anisotropy = 0.9f;
    params.attributeMode = 2;
    const Soup soup = pass(params, true);
    expectClosedAndOriented(soup);
    ASSERT_EQ(soup.attributes.size(), soup.triangles.size());
    for (const auto& corners : soup.attributes)
        for (float value : corners)
            ASSERT_NEAR(value, speed, 1e-3f * speed);
}

// Nodes where many kernels overlap (a crowded spot among scattered particles, stretched kernels) take the
// same field bit for bit whatever order blocks and threads ran in, on several workers.
TEST_F(ParticlePassTest, SplatIsTheSameWhateverOrderThreadsRunIn) {
    std::uint32_t seed = 777u;
    const auto next = [&seed] { // uniform in [0, 1)
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    std::vector<float4> positions, velocities;
    for (int n = 0; n < 1000; ++n) {
        const bool crowded = n % 3 == 0;
        const float spread = crowded ? 0.2f : 1.0f, offset = crowded ? 0.4f : 0.0f;
        positions.push_back(float4{(offset + spread * next()) * 16 * kH, (offset + spread * next()) * 16 * kH,
                                   (offset + spread * next()) * 16 * kH, 0.0f});
        velocities.push_back(
            float4{200.0f * (next() - 0.5f), 200.0f * (next() - 0.5f), 200.0f * (next() - 0.5f), 0.5f});
    }
    setParticles(positions, velocities);
    MesherParams params = plainParams();
    params.method = 1; // the position sums too
    params.anisotropy = 1.0f;
    const auto splatUnder = [&](unsigned long long order) {
        kfxsim::setCpuThreads(4);
        kfxsim::setGpuFaults({true, false, true, false, order});
        EXPECT_GT(buildSurfaceMesh(params), 0);
        std::vector<float> weight(static_cast<std::size_t>(g_solver.mesher.fieldNodes));
        EXPECT_EQ(cudaMemcpy(weight.data(), g_solver.mesher.weightField, weight.size() * sizeof(float),
                             cudaMemcpyDeviceToHost),
                  cudaSuccess);
        kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
        kfxsim::setCpuThreads(0);
        return weight;
    };
    const std::vector<float> first = splatUnder(1), second = splatUnder(2);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

// When the sort by columns cannot have its arrays, the splat still adds every particle (with atomics) and
// leaves no error behind; the gather by rows and the atomic splat give the same weights, position sums and
// attribute, for round kernels and for kernels stretched along the motion. With cells the narrow band holds,
// the first array refused is their list: their stand-ins are then splatted with atomics, and give the field
// the gather gives them.
TEST_F(ParticlePassTest, SplatWithoutMemoryForItsSortGivesTheSameField) {
    std::vector<float4> positions, velocities;
    for (int n = 0; n < 64; ++n) {
        positions.push_back(float4{(0.2f + 0.01f * n) * 16 * kH, (0.7f - 0.005f * n) * 16 * kH,
                                   (0.3f + 0.007f * n) * 16 * kH, 0.0f});
        velocities.push_back(float4{90.0f - 3.0f * n, 40.0f, 2.0f * n - 60.0f, 0.5f});
    }
    setParticles(positions, velocities);
    holdBandCells(int3{2, 3, 1}, int3{7, 9, 4});
    // The allocation refused: the sort's first, or the held cells' list, after the two arrays of the liquid's
    // depth that a pass over the position sums makes first.
    struct Case {
        const char* name;
        float anisotropy;
        std::int32_t method;        // 1: the position sums too
        std::int32_t attributeMode; // 2: speed
        bool bandHolds;
        unsigned refused;
    };
    const Case cases[] = {
        {"round kernels, weights only", 0.0f, 0, 0, false, 1},
        {"stretched kernels, position sums and speed", 1.0f, 1, 2, false, 3},
        {"held cells' stand-ins, position sums and speed", 0.0f, 1, 2, true, 3},
    };
    for (const Case& c : cases) {
        g_solver.grid.bandHolds = c.bandHolds;
        MesherParams params = plainParams();
        params.anisotropy = c.anisotropy;
        params.method = c.method;
        params.attributeMode = c.attributeMode;
        const auto fields = [&] {
            EXPECT_GT(buildSurfaceMesh(params), 0) << c.name;
            const auto& m = g_solver.mesher;
            std::vector<const float*> arrays{m.weightField};
            if (m.hasPositionSums) arrays.insert(arrays.end(), m.positionSum, m.positionSum + 3);
            if (m.hasAttribute) arrays.push_back(m.attributeField);
            std::vector<std::vector<float>> out;
            for (const float* array : arrays) {
                out.emplace_back(static_cast<std::size_t>(m.fieldNodes));
                EXPECT_EQ(cudaMemcpy(out.back().data(), array, out.back().size() * sizeof(float),
                                     cudaMemcpyDeviceToHost),
                          cudaSuccess);
            }
            return out;
        };
        const auto sorted = fields();
        // The field buffers are kept and the sort's given back: the next allocation is the sort's.
        FluidCuda::freeColumnSort(g_solver.mesher.columnSort);
        kfxsim::failAllocation(c.refused);
        const auto fallback = fields();
        kfxsim::failAllocation(0);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess) << c.name;
        ASSERT_EQ(sorted.size(), c.method == 1 ? (c.attributeMode ? 5u : 4u) : (c.attributeMode ? 2u : 1u))
            << c.name;
        ASSERT_EQ(fallback.size(), sorted.size()) << c.name;
        for (std::size_t field = 0; field < sorted.size(); ++field) {
            ASSERT_EQ(sorted[field].size(), fallback[field].size()) << c.name;
            float largest = 0.0f;
            for (float v : sorted[field])
                largest = std::max(largest, std::fabs(v));
            std::size_t wrong = 0;
            for (std::size_t node = 0; node < sorted[field].size(); ++node)
                wrong += std::fabs(sorted[field][node] - fallback[field][node]) > 1e-5f * (1.0f + largest);
            EXPECT_EQ(wrong, 0u) << c.name << ", field " << field;
        }
        EXPECT_GT(*std::max_element(fallback[0].begin(), fallback[0].end()), 1.0f) << c.name;
    }
    g_solver.grid.bandHolds = false;
}

TEST_F(ParticlePassTest, MaterialMaskSelectsParticles) {
    setParticles(std::vector<float4>(8, kCentre), {}, 3);
    MesherParams params = plainParams();
    params.materialMask = 1u << 2;
    EXPECT_EQ(buildSurfaceMesh(params), 0);
    params.materialMask = (1u << 3) | (1u << 2);
    EXPECT_GT(buildSurfaceMesh(params), 0);
    params.materialMask = 0;
    EXPECT_GT(buildSurfaceMesh(params), 0);
}

// Cells the narrow band holds as ballast mesh as liquid: a slab of particles over deep cells is one body
// reaching down through them, not a slab with a second surface at the band's bottom, on the dense lattice
// and in sparse bricks. A substance pass takes the deep cells whose sunk liquid was its material.
TEST_F(ParticlePassTest, DeepBandCellsFillTheBodyBelowTheParticles) {
    std::vector<float4> slab; // cells 5..10 across, 8..10 up, eight particles each
    for (int k = 16; k < 22; ++k)
        for (int j = 10; j < 22; ++j)
            for (int i = 10; i < 22; ++i)
                slab.push_back(float4{0.05f * i + 0.025f, 0.05f * j + 0.025f, 0.05f * k + 0.025f, 0.0f});
    setParticles(slab, {}, 1);
    // No particle recorded as sunk: the deep cells hold material 0.
    holdBandCells(int3{5, 5, 4}, int3{11, 11, 8});
    struct Case {
        const char* name;
        bool bandHolds;
        std::uint32_t materialMask;
        bool meshed, meshedSparse; // sparse bricks are opened by particles near air only
        float lowest, highest;     // the liquid's extent in z; the surface stands about 1.4 cells outside it
    };
    const Case cases[] = {
        {"band holding", true, 0u, true, true, 4.0f * kH, 11.0f * kH},
        {"band given back", false, 0u, true, true, 8.0f * kH, 11.0f * kH},
        {"the particles' substance", true, 1u << 1, true, true, 8.0f * kH, 11.0f * kH},
        {"the sunk liquid's substance", true, 1u << 0, true, false, 4.0f * kH, 8.0f * kH},
        {"neither", true, 1u << 2, false, false, 0.0f, 0.0f},
    };
    for (const bool sparse : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sparse ? ", sparse bricks" : ", dense lattice"));
            g_solver.grid.bandHolds = c.bandHolds;
            MesherParams params = plainParams();
            params.isoLevel = 0.93f; // off the weights' exact sums, so no vertex falls on a node
            params.materialMask = c.materialMask;
            params.sparse = sparse ? 1 : 0;
            const Soup soup = pass(params);
            const bool meshed = sparse ? c.meshedSparse : c.meshed;
            ASSERT_EQ(!soup.triangles.empty(), meshed);
            if (!meshed) continue;
            expectClosedAndOriented(soup);
            float lowest = 1e30f, highest = -1e30f;
            for (const Triangle& t : soup.triangles)
                for (const Point& p : t) {
                    lowest = std::min(lowest, p[2]);
                    highest = std::max(highest, p[2]);
                }
            EXPECT_NEAR(lowest, c.lowest - 1.4f * kH, 0.5f * kH);
            EXPECT_NEAR(highest, c.highest + 1.4f * kH, 0.5f * kH);
        }
}

// The materials a substance pass finds liquid of: the particles' (across many particles, most of one
// material), and with the band holding, its held cells' (a cell with no sunk liquid recorded holds
// material 0).
TEST_F(ParticlePassTest, MaterialsToMeshAreThoseOfTheParticlesAndTheHeldCells) {
    std::vector<float4> positions(1000, float4{kCentre.x, kCentre.y, kCentre.z, 0.0f});
    setParticles(positions, {}, 2);
    std::vector<ParticleFlags> flags(positions.size(), makeParticleFlags(0, 2, 0, 0));
    flags[777] = makeParticleFlags(0, 7, 0, 0);
    upload(g_solver.pool.flags, flags);
    g_solver.grid.bandHolds = false;
    EXPECT_EQ(materialsToMesh(), (1u << 2) | (1u << 7));

    const GridP& cells = g_solver.config.grid;
    std::vector<std::uint8_t> deep(static_cast<std::size_t>(cellCountOf(cells)), 0);
    std::vector<std::uint32_t> held(deep.size(), 0xFFFFFFFFu);
    deep[3] = deep[900] = 1;
    held[900] = (12u << 4) | 5u; // birth key 12, material 5
    upload(g_solver.grid.bandDeep, deep);
    upload(g_solver.grid.bandHeldMaterial, held);
    g_solver.grid.bandHolds = true;
    EXPECT_EQ(materialsToMesh(), (1u << 0) | (1u << 2) | (1u << 5) | (1u << 7));
    g_solver.grid.bandHolds = false;
}

// Classes 0-2 by mask (0 = foam only); embers, smoke and mist, free slots and held slots never.
TEST_F(ParticlePassTest, WhitewaterPassSplatsTheSelectedClasses) {
    struct Case {
        const char* name;
        float velocityW; // class + remaining life
        float age;       // negative: a free slot
        int classMask;
        bool meshed;
    };
    const Case cases[] = {
        {"foam by default", 0.5f, 0.5f, 0, true},
        {"spray not by default", 1.5f, 0.5f, 0, false},
        {"spray by its bit", 1.5f, 0.5f, 2, true},
        {"bubbles by their bit", 2.25f, 0.5f, 4, true},
        {"bubbles not by the foam bit", 2.25f, 0.5f, 1, false},
        {"embers never", 3.5f, 0.5f, 0xFF, false},
        {"mist never", 5.5f, 0.5f, 0xFF, false},
        {"free slot", 0.5f, -1.0f, 0xFF, false},
        {"negative velocity w", -0.5f, 0.5f, 0xFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setWhitewater(std::vector<float>(8, c.velocityW), c.age);
        MesherParams params = plainParams();
        params.source = 1;
        params.classMask = c.classMask;
        EXPECT_EQ(buildSurfaceMesh(params) > 0, c.meshed);
    }
}

// The whitewater splat carries the remaining-life fraction for any attribute mode. The surface sits well
// inside the kernels' reach, so every node the corners read (and their blur neighbours) has weight.
TEST_F(ParticlePassTest, WhitewaterCarriesItsRemainingLife) {
    setWhitewater(std::vector<float>(8, 0.25f));
    MesherParams params = plainParams();
    params.source = 1;
    params.attributeMode = 3;
    params.isoLevel = 7.0f;
    params.splatRadius = 3.0f;
    params.detail = 2.0f;
    const Soup soup = pass(params, true);
    expectClosedAndOriented(soup);
    for (const auto& corners : soup.attributes)
        for (float value : corners)
            ASSERT_NEAR(value, 0.25f, 1e-5f);
}

TEST_F(ParticlePassTest, NothingToMeshGivesNoTriangles) {
    EXPECT_EQ(buildSurfaceMesh(plainParams()), 0) << "no live particle";
    setParticles(std::vector<float4>(8, kCentre));
    MesherParams whitewater = plainParams();
    whitewater.source = 1;
    releaseSolver();
    startSolver(16, 16, 16, 0);
    EXPECT_EQ(buildSurfaceMesh(whitewater), 0) << "no whitewater pool";
    releaseSolver();
    EXPECT_EQ(buildSurfaceMesh(plainParams()), 0) << "no solver";
}

// The lattice: refinement clamped to 0.35..8, at least 4 nodes per axis, slab passes over their layers
// (plus margin) unless that is thinner than 2 layers.
TEST_F(ParticlePassTest, LatticeFollowsDetailAndSlab) {
    struct Case {
        const char* name;
        int cells; // per axis
        float detail;
        int slabStart, slabEnd, slabMargin;
        float refinement;
        int nodesXY, nodesZ;
        float originZ;
    };
    const Case cases[] = {
        {"detail 10 is used as 8", 4, 10.0f, 0, 0, 0, 8.0f, 33, 33, 0.0f},
        {"detail 0.1 is used as 0.35", 16, 0.1f, 0, 0, 0, 0.35f, 7, 7, 0.0f},
        {"one cell still has 4 nodes per axis", 1, 1.0f, 0, 0, 0, 1.0f, 4, 4, 0.0f},
        {"slab end 0 is the whole height", 16, 1.0f, 4, 0, 1, 1.0f, 17, 17, 0.0f},
        {"slab with its margin", 16, 1.0f, 4, 8, 1, 1.0f, 17, 7, 0.3f},
        {"a too thin slab is the whole height", 16, 1.0f, 5, 6, 0, 1.0f, 17, 17, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        releaseSolver();
        startSolver(c.cells, c.cells, c.cells);
        setParticles(std::vector<float4>(8, float4{0.05f, 0.05f, 0.05f, 0.0f}));
        MesherParams params = plainParams();
        params.detail = c.detail;
        params.slabStart = c.slabStart;
        params.slabEnd = c.slabEnd;
        params.slabMargin = c.slabMargin;
        buildSurfaceMesh(params);
        EXPECT_FLOAT_EQ(meshRefinement(), c.refinement);
        EXPECT_FLOAT_EQ(meshCellSize(), kH / c.refinement);
        EXPECT_EQ(meshCoarsened(), 0);
        EXPECT_EQ(g_solver.mesher.fieldNodes, static_cast<long long>(c.nodesXY) * c.nodesXY * c.nodesZ);
    }
}

TEST_F(ParticlePassTest, SlabPassMovesTheLatticeUp) {
    std::vector<float4> column;
    for (int k = 0; k < 16; ++k)
        column.push_back(float4{kCentre.x, kCentre.y, 0.05f + kH * k, 0.0f});
    setParticles(column);
    MesherParams params = plainParams();
    params.slabStart = 6;
    params.slabEnd = 10;
    params.slabMargin = 2;
    const Soup soup = pass(params);
    ASSERT_FALSE(soup.triangles.empty());
    for (const Triangle& t : soup.triangles)
        for (const Point& p : t) {
            EXPECT_GE(p[2], 0.4f);
            EXPECT_LE(p[2], 1.2f);
        }
}

// Half the free memory at 12 bytes a node allows 1,000,000 nodes: detail 8 (2,146,689 nodes) steps down
// twice by 0.85.
TEST_F(ParticlePassTest, CoarsensToFitTheNodeBudget) {
    setParticles(std::vector<float4>(8, kCentre));
    MesherParams params = plainParams();
    params.detail = 8.0f;
    kfxsim::setDeviceMemory(16 * kGiB, 20 * kMiB);
    buildSurfaceMesh(params);
    EXPECT_EQ(meshCoarsened(), 1);
    EXPECT_FLOAT_EQ(meshRefinement(), 8.0f * 0.85f * 0.85f);

    kfxsim::setDeviceMemory(16 * kGiB, 16 * kGiB);
    params.detail = 2.0f;
    EXPECT_GT(buildSurfaceMesh(params), 0);
    EXPECT_EQ(meshCoarsened(), 0);
}

// A pass keeps its column sort for the next one while a quarter of the device's memory is still free with
// it held, and gives it back when less is.
TEST_F(ParticlePassTest, ColumnSortIsKeptOnlyWhileMemoryIsToSpare) {
    setParticles(std::vector<float4>(8, kCentre));
    kfxsim::setDeviceMemory(16 * kGiB, 16 * kGiB);
    const int triangles = buildSurfaceMesh(plainParams());
    ASSERT_GT(triangles, 0);
    EXPECT_GE(g_solver.mesher.columnSort.particleCapacity, 8) << "kept";
    EXPECT_EQ(buildSurfaceMesh(plainParams()), triangles) << "the kept arrays serve the next pass";

    kfxsim::setDeviceMemory(16 * kGiB, 3 * kGiB);
    EXPECT_EQ(buildSurfaceMesh(plainParams()), triangles);
    EXPECT_EQ(g_solver.mesher.columnSort.particleCapacity, 0) << "given back";
    EXPECT_EQ(g_solver.mesher.columnSort.splats, nullptr);
}

// The active-cell list grows without touching the solver's side buffers; only when its allocation is
// refused are they given back to make room.
TEST_F(ParticlePassTest, ActiveListGrowthKeepsSimulationState) {
    const long long cells = cellCountOf(g_solver.config.grid);
    ASSERT_EQ(FluidCuda::deviceAlloc(g_solver.wet.map, cells), cudaSuccess);
    g_solver.wet.cells = cells;
    setParticles(std::vector<float4>(8, kCentre));
    const int triangles = buildSurfaceMesh(plainParams());
    ASSERT_GT(triangles, 0);
    EXPECT_GT(g_solver.mesher.activeCapacity, 0);
    EXPECT_NE(g_solver.wet.map, nullptr);
    EXPECT_EQ(g_solver.wet.cells, cells);

    FluidCuda::deviceFree(g_solver.mesher.activeCells);
    g_solver.mesher.activeCapacity = 0;
    FluidCuda::freeColumnSort(g_solver.mesher.columnSort);
    // The twelve arrays of the splat's column sort, then the list.
    kfxsim::failAllocation(13);
    EXPECT_EQ(buildSurfaceMesh(plainParams()), triangles);
    kfxsim::failAllocation(0);
    EXPECT_GT(g_solver.mesher.activeCapacity, 0);
    EXPECT_EQ(g_solver.wet.map, nullptr);
    EXPECT_EQ(g_solver.wet.cells, 0);
}

// With snow on, a pass over the particles also meshes the avalanche's snow lying on its terrain.
TEST_F(ParticlePassTest, SnowJoinsTheParticlePassWhenAsked) {
    setParticles(std::vector<float4>(8, kCentre));
    ASSERT_TRUE(allocAvalanche(8, 8, 0.2f, 0.0f, 0.0f));
    const std::vector<float> ground(64, 0.2f), pack(64, 0.2f);
    ASSERT_TRUE(uploadAvalancheTerrain(ground.data()));
    ASSERT_TRUE(uploadAvalancheFields(pack.data(), nullptr, nullptr));
    const auto below = [](const Soup& soup) {
        return std::count_if(soup.triangles.begin(), soup.triangles.end(), [](const Triangle& t) {
            return t[0][2] < 0.55f && t[1][2] < 0.55f && t[2][2] < 0.55f;
        });
    };
    MesherParams params = plainParams();
    EXPECT_EQ(below(pass(params)), 0) << "without snow only the particles are meshed";
    params.snow = 1;
    EXPECT_GT(below(pass(params)), 0) << "the snow's top at 0.4 is meshed";
    freeAvalanche();
}
