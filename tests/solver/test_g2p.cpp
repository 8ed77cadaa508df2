// The grid-to-particle update on hand-set grids: the FLIP/PIC/APIC blend, advection, walls and colliders,
// rest and sleep, heat, the granular and cold-rigid material paths, wetness and the speed limits.
#include "solver/g2p/g2p.h"
#include "solver/core/constant_tables.h"
#include "solver/g2p/g2p_plasticity.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/liquid_scales.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using FluidCuda::g_solver;

namespace {

// Cell size is 1 with the origin at zero, so particle positions read directly as cell coordinates:
// 4.5 is the centre of cell 4.
constexpr int kCells = 8; // an 8^3 grid of unit cells at the origin
constexpr std::size_t kGiB = std::size_t(1) << 30;

// Mirrors the pool's two parallel float4 arrays, so one Particle is one index in both.
struct Particle {
    float4 position; // w = temperature
    float4 velocity; // w = rest key
};

// The default rest key of 0.5 is positive; the sleep tests use a negative key for an asleep
// particle and expect its magnitude kept.
Particle at(float x, float y, float z, float3 v = {0.0f, 0.0f, 0.0f}, float heat = 0.0f, float key = 0.5f) {
    return Particle{make_float4(x, y, z, heat), make_float4(v.x, v.y, v.z, key)};
}

// ASSERT inside a helper returns only from the helper, not from the test; the byte count comes
// from the host vector's size.
template <class T> void upload(T* device, const std::vector<T>& host) {
    ASSERT_EQ(cudaMemcpy(device, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
}

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value; a
// count of zero gives an empty vector.
template <class T> std::vector<T> download(const T* device, long long count) {
    std::vector<T> host(count);
    EXPECT_EQ(cudaMemcpy(host.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
}

template <class T> void fill(T* device, long long count, T value) {
    upload(device, std::vector<T>(count, value));
}

class GridToParticleTest : public ::testing::Test {
protected:
    // Releases any solver a previous test left behind, pins the simulated device, CPU threads and
    // memory figures so set-up behaves the same on every machine, then builds an 8^3 grid with
    // room for 256 particles.
    void SetUp() override {
        releaseSolver();
        kfxsim::resetDevice();
        kfxsim::setDeviceMemory(32 * kGiB, 32 * kGiB);
        kfxsim::setCpuThreads(1);
        kfx::win32::setMemoryFigures(64ull * kGiB, 60ull * kGiB);
        setGrowPoolAsNeeded(false);
        SolverConfig config{};
        config.grid = GridP{kCells, kCells, kCells, 1.0f, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 256;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        g_solver.tunables = FluidCuda::Tunables{};
        // Eight matches the cell counts and densities filled below, so every cell looks like a
        // filled liquid cell; the tests use it as the fill's eight when they set densities of 16
        // or wet sources of 4.
        g_solver.stats.fillParticlesPerCell = 8;

        const long long cells = cellCountOf(grid());
        FluidCuda::MacGrid& m = g_solver.grid;
        // Face and saved velocities start at zero, so FLIP sees no grid change unless a test sets
        // one.
        setGridVelocity({0.0f, 0.0f, 0.0f});
        setSavedVelocity({0.0f, 0.0f, 0.0f});
        fill(m.cellCount, cells, 8);
        fill(m.density, cells, 8.0f);
        fill(m.temperatureGrid, cells, 0.0f);
        fill(m.wetSource, cells, 0.0f);
        // The grids are filled here as the heat scatter and the wet-sand source would fill them.
        m.temperatureGridWritten = m.wetSourceWritten = true;
        // No solids and zero solid velocity, three floats per cell, so walls come only from the
        // domain sides until a test calls setSolid.
        fill(m.solidMask, cells, std::uint8_t{0});
        fill(m.solidVelocity, 3 * cells, 0.0f);

        step = StepParams{};
        step.flipRatio = 0.0f; // PIC: the particle takes the grid velocity
        // The rest calm is off by default; only the speed-limit test turns it on.
        step.noRestCalm = 1;
    }
    // Restores every global that SetUp changed, so later suites see the default tunables, thread
    // count and memory figures.
    void TearDown() override {
        releaseSolver();
        g_solver.tunables = FluidCuda::Tunables{};
        g_solver.stats.fillParticlesPerCell = 0;
        kfxsim::setCpuThreads(0);
        kfx::win32::useSystemMemoryFigures();
        kfxsim::resetDevice();
    }

    static GridP grid() { return g_solver.config.grid; }
    static long long cell(int i, int j, int k) { return cellIndex(grid(), i, j, k); }

    // Every face of a component from its world position.
    static void setFaceField(float* face, int component, const std::function<float(float3)>& field) {
        const GridP g = grid();
        // A face array has one extra layer along its own axis, so u has 9*8*8 = 576 values; a face
        // sits on a whole coordinate along its axis and at cell centres across it, so u face (i,
        // j, k) is at (i, j+0.5, k+0.5). The push order, i fastest then j then k, must match the
        // layout.
        const int nx = g.nx + (component == 0), ny = g.ny + (component == 1), nz = g.nz + (component == 2);
        std::vector<float> values;
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    values.push_back(field(make_float3(i + (component == 0 ? 0.0f : 0.5f),
                                                       j + (component == 1 ? 0.0f : 0.5f),
                                                       k + (component == 2 ? 0.0f : 0.5f))));
        upload(face, values);
    }
    static void setUniform(float* u, float* v, float* w, float3 value) {
        setFaceField(u, 0, [&](float3) { return value.x; });
        setFaceField(v, 1, [&](float3) { return value.y; });
        setFaceField(w, 2, [&](float3) { return value.z; });
    }
    static void setGridVelocity(float3 v) {
        setUniform(g_solver.grid.faceU, g_solver.grid.faceV, g_solver.grid.faceW, v);
    }
    static void setSavedVelocity(float3 v) {
        setUniform(g_solver.grid.savedU, g_solver.grid.savedV, g_solver.grid.savedW, v);
    }

    // Overwrites the first slots of the pool and sets the live count to the list's size.
    static void place(const std::vector<Particle>& particles) {
        std::vector<float4> positions, velocities;
        for (const Particle& p : particles) {
            positions.push_back(p.position);
            velocities.push_back(p.velocity);
        }
        upload(g_solver.pool.position, positions);
        upload(g_solver.pool.velocity, velocities);
        g_solver.pool.live = static_cast<int>(particles.size());
    }
    // Reads back only the live particles, in pool order.
    static std::vector<Particle> particles() {
        const auto positions = download(g_solver.pool.position, g_solver.pool.live);
        const auto velocities = download(g_solver.pool.velocity, g_solver.pool.live);
        std::vector<Particle> out;
        for (std::size_t i = 0; i < positions.size(); ++i)
            out.push_back(Particle{positions[i], velocities[i]});
        return out;
    }
    // The cell time of the liquid these particles move in (the rest calm runs on it).
    static constexpr float kCellTime = 0.04f;
    // frameElapsed: the seconds of the frame done when the substep ends (0: the limits the frame began with).
    void run(float dt, float frameElapsed = 0.0f) {
        // cudaGetLastError catches a failed launch, which would otherwise show only as a stale
        // result.
        FluidCuda::runGridToParticle(step, dt, dt, kCellTime, frameElapsed);
        ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    }
    // A single particle makes live equal to one, so index 0 is always the particle just placed.
    Particle stepOne(const Particle& p, float dt, float frameElapsed = 0.0f) {
        place({p});
        run(dt, frameElapsed);
        return particles().front();
    }

    template <class T> static void allocate(T*& array, long long count, T value) {
        ASSERT_EQ(FluidCuda::deviceAlloc(array, count), cudaSuccess);
        fill(array, count, value);
    }
    // Nine floats per slot hold one 3x3 matrix per particle; the test below reads element 1 as
    // du/dy, so it is row-major.
    static void enableApic() {
        allocate(g_solver.pool.apic, 9ll * g_solver.pool.capacity, 0.0f);
        g_solver.pool.apicSlots = g_solver.pool.capacity;
        g_solver.pool.apicValid = true;
    }
    // Twelve floats per slot: the first nine are the deformation gradient, row-major; the tests
    // read element 9 as the plastic strain and element 11 as twice the shear modulus times that
    // strain.
    static void enableDeformation() {
        allocate(g_solver.pool.deformation, 12ll * g_solver.pool.capacity, 0.0f);
        g_solver.pool.deformationSlots = g_solver.pool.capacity;
        g_solver.pool.deformationValid = true;
    }
    static std::vector<float> deformation(int particle) {
        const auto all = download(g_solver.pool.deformation, 12ll * g_solver.pool.live);
        return std::vector<float>(all.begin() + 12 * particle, all.begin() + 12 * particle + 12);
    }
    // One byte per cell in the solid mask; this sets a single cell and leaves the rest as they
    // were.
    static void setSolid(int i, int j, int k) {
        const std::uint8_t solid = 1;
        ASSERT_EQ(cudaMemcpy(g_solver.grid.solidMask + cell(i, j, k), &solid, 1, cudaMemcpyHostToDevice),
                  cudaSuccess);
    }

    StepParams step{};
};

void expectNear(float3 actual, float3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

float3 xyz(float4 v) {
    return make_float3(v.x, v.y, v.z);
}

TEST_F(GridToParticleTest, FlipAddsOnlyTheGridChangeAndPicTakesTheGridVelocity) {
    const float3 particle = {1.0f, 2.0f, 3.0f}, gridNow = {4.0f, 0.0f, -1.0f},
                 gridSaved = {3.0f, 1.0f, -1.0f};
    setGridVelocity(gridNow);
    setSavedVelocity(gridSaved);
    struct Case {
        const char* name;
        float flipRatio;
        float3 expected;
    };
    for (const Case& c : {Case{"pure PIC", 0.0f, gridNow}, Case{"pure FLIP", 1.0f, {2.0f, 1.0f, 3.0f}},
                          Case{"half and half", 0.5f, {3.0f, 0.5f, 1.0f}}}) {
        step.flipRatio = c.flipRatio;
        const Particle out = stepOne(at(4.3f, 4.6f, 4.2f, particle), 1e-3f);
        expectNear(xyz(out.velocity), c.expected, 1e-5f, c.name);
    }
}

// The force step adds g dt to the new and the saved faces alike; where the liquid rests, the pressure takes
// it off the new faces again.
TEST_F(GridToParticleTest, FlipParticlesFeelTheWholeGravityAndAPoolAtRestStaysAtRest) {
    constexpr float g = -30.0f, dt = 0.1f;
    step.gravityVector[2] = g;
    step.flipRatio = 0.95f;
    struct Case {
        const char* name;
        float particle, gridNow, gridSaved, expected;
    };
    // The cases hold if the FLIP part is the particle plus (now minus saved) plus g dt: free fall
    // gives -1 + 0 - 3 = -4, which PIC gives too; the pool gives 0 + 3 - 3 = 0.
    for (const Case& c : {Case{"free fall", -1.0f, -1.0f + g * dt, -1.0f + g * dt, -1.0f + g * dt},
                          Case{"resting pool", 0.0f, 0.0f, g * dt, 0.0f}}) {
        setGridVelocity({0.0f, 0.0f, c.gridNow});
        setSavedVelocity({0.0f, 0.0f, c.gridSaved});
        const Particle out = stepOne(at(4.5f, 4.5f, 4.5f, {0.0f, 0.0f, c.particle}), dt);
        EXPECT_NEAR(out.velocity.z, c.expected, 1e-5f) << c.name;
    }
}

// u = 0.5 y puts a face at j+0.5 on 0.5(j+0.5), so linear interpolation at y = 4.6 gives 2.3. The
// particle's own velocity of 7 and the saved 9 leave no trace at either ratio, and matrix element
// 1 comes back as du/dy = 0.5.
TEST_F(GridToParticleTest, ApicTakesTheGridVelocityWhateverTheFlipRatioAndKeepsItsGradient) {
    setFaceField(g_solver.grid.faceU, 0, [](float3 f) { return 0.5f * f.y; }); // du/dy = 0.5
    setSavedVelocity({9.0f, 9.0f, 9.0f});
    enableApic();
    for (float flipRatio : {0.0f, 1.0f}) {
        step.flipRatio = flipRatio;
        const Particle out = stepOne(at(4.3f, 4.6f, 4.2f, {7.0f, 7.0f, 7.0f}), 1e-3f);
        expectNear(xyz(out.velocity), {2.3f, 0.0f, 0.0f}, 1e-5f, "velocity");
        const auto matrix = download(g_solver.pool.apic, 9);
        for (int e = 0; e < 9; ++e)
            EXPECT_NEAR(matrix[e], e == 1 ? 0.5f : 0.0f, 1e-5f) << "matrix element " << e;
    }
}

// u = 0.5 x is 1.5 at x = 3. Euler moves to 3 + 0.1*1.5 = 3.15; the midpoint is 3 + 0.05*1.5 =
// 3.075, where u is 1.5375, so rk2 ends at 3.15375. The velocity is the grid's at the start in
// both cases.
TEST_F(GridToParticleTest, Rk2MovesWithTheGridVelocityAtTheMidpoint) {
    setFaceField(g_solver.grid.faceU, 0, [](float3 f) { return 0.5f * f.x; });
    for (int rk2 : {0, 1}) {
        step.rk2 = rk2;
        const Particle out = stepOne(at(3.0f, 4.5f, 4.5f), 0.1f);
        EXPECT_NEAR(out.velocity.x, 1.5f, 1e-5f);
        EXPECT_NEAR(out.position.x, rk2 ? 3.0f + 0.1f * 0.5f * 3.075f : 3.15f, 1e-5f) << "rk2 " << rk2;
    }
}

TEST_F(GridToParticleTest, ClosedSidesHoldParticlesInsideAndOpenSidesLetThemLeave) {
    step.colBounce = 0.5f;
    struct Case {
        const char* name;
        int openSides;
        float3 start, velocity;
        float3 position, expectedVelocity;
    };
    // By the case names, openSides is a bit mask: 1 opens -x, 2 opens +x, 32 opens +z. A closed
    // wall clamps to 0.51 from the side, for example 1 - 20*0.1 = -1 held at 0.51, and reverses
    // the normal speed times colBounce, -20 becoming 10. In both open cases a leaver's expected x
    // is -4, even when it leaves through +z, and its velocity is untouched.
    const Case cases[] = {
        {"closed -x bounces", 0, {1, 4, 4}, {-20, 0, 0}, {0.51f, 4, 4}, {10, 0, 0}},
        {"closed +z bounces", 0, {4, 4, 7}, {0, 0, 20}, {4, 4, 7.49f}, {0, 0, -10}},
        {"open -x lets go", 1, {1, 4, 4}, {-20, 0, 0}, {-4, 4, 4}, {-20, 0, 0}},
        {"open +z lets go", 32, {4, 4, 7}, {0, 0, 20}, {-4, 4, 9}, {0, 0, 20}},
        {"open +x keeps -x closed", 2, {1, 4, 4}, {-20, 0, 0}, {0.51f, 4, 4}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        step.openSides = c.openSides;
        setGridVelocity(c.velocity);
        const Particle out = stepOne(at(c.start.x, c.start.y, c.start.z), 0.1f);
        expectNear(xyz(out.position), c.position, 1e-5f, c.name);
        expectNear(xyz(out.velocity), c.expectedVelocity, 1e-4f, c.name);
    }
}

// A pillar two by two cells wide and five tall, with a beam across the whole domain at y 6, z 2.
TEST_F(GridToParticleTest, NoParticleLeavesTheDomainOrEndsInASolidCell) {
    for (int k = 0; k < 5; ++k)
        for (int j = 3; j < 5; ++j)
            for (int i = 3; i < 5; ++i)
                setSolid(i, j, k); // a pillar on the floor
    for (int i = 0; i < kCells; ++i)
        setSolid(i, 6, 2); // a one-cell beam across the domain
    const auto solidMask = download(g_solver.grid.solidMask, cellCountOf(grid()));
    const auto solidAt = [&](float4 p) { return solidMask[cell(int(p.x), int(p.y), int(p.z))] != 0; };
    std::mt19937 rng(7);
    // The fixed seed makes the random start and flows repeat from run to run; starts inside a
    // solid are drawn again.
    std::uniform_real_distribution<float> inside(0.51f, kCells - 0.51f), speed(-200.0f, 200.0f);
    std::vector<Particle> start;
    while (start.size() < 200) {
        const Particle p = at(inside(rng), inside(rng), inside(rng));
        if (!solidAt(p.position)) start.push_back(p);
    }
    place(start);
    step.rk2 = 1;
    step.flipRatio = 0.9f;
    step.colBounce = 0.8f;
    step.colFriction = 0.3f;
    FluidCuda::MacGrid& m = g_solver.grid;
    float* const faces[3][2] = {{m.faceU, m.savedU}, {m.faceV, m.savedV}, {m.faceW, m.savedW}};
    for (int substep = 0; substep < 20; ++substep) {
        for (int component = 0; component < 3; ++component)
            for (float* face : faces[component])
                setFaceField(face, component, [&](float3) { return speed(rng); });
        run(0.1f);
        for (const Particle& p : particles()) {
            for (float x : {p.position.x, p.position.y, p.position.z}) {
                ASSERT_GE(x, 0.51f - 1e-5f) << "substep " << substep;
                ASSERT_LE(x, kCells - 0.51f + 1e-5f) << "substep " << substep;
            }
            ASSERT_FALSE(solidAt(p.position)) << "substep " << substep;
        }
    }
}

class ColliderTest : public GridToParticleTest {
protected:
    // Collider ids are uploaded with null before any cell gets an id, and the records are cleared;
    // the capacity check makes impacts() read every slot the solver keeps.
    void SetUp() override {
        GridToParticleTest::SetUp();
        ASSERT_TRUE(uploadColliderIds(nullptr));
        clearImpactRecords();
        ASSERT_EQ(getImpactCapacity(), kImpactRecordCount);
    }
    // Ids are 16-bit, one per cell; the tests read the impact record at the index of the id they
    // set, 3.
    static void setColliderId(long long c, std::int16_t id) {
        ASSERT_EQ(cudaMemcpy(g_solver.grid.colliderIds + c, &id, sizeof id, cudaMemcpyHostToDevice),
                  cudaSuccess);
    }
    static std::vector<ImpactRecord> impacts() {
        std::vector<ImpactRecord> records(kImpactRecordCount);
        EXPECT_TRUE(readImpactRecords(records.data(), kImpactRecordCount));
        return records;
    }
};

// Full friction removes the tangential (5, 3); the normal -10 turns into +3.5 at restitution 0.35.
// The move still carries x and y 0.5 and 0.3 along the floor while z stays at 1.2. The recorded z
// impulse is -(10 + 3.5) = -13.5 and the x impulse stays 0.
TEST_F(ColliderTest, AHitWithFullFrictionKeepsOnlyTheReflectedNormalAndRecordsTheImpact) {
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            setSolid(i, j, 0);
            setColliderId(cell(i, j, 0), 3);
        }
    step.colFriction = 1.0f;
    step.colBounce = 1.0f; // restitution min(0.35, 0.5)
    setGridVelocity({5.0f, 3.0f, -10.0f});
    const Particle out = stepOne(at(4.5f, 4.5f, 1.2f), 0.1f); // the first path step is in the floor
    expectNear(xyz(out.velocity), {0.0f, 0.0f, 3.5f}, 1e-5f, "velocity");
    expectNear(xyz(out.position), {5.0f, 4.8f, 1.2f}, 1e-5f, "slides along, stays above");
    const ImpactRecord record = impacts()[3];
    EXPECT_FLOAT_EQ(record.impulse[2], -13.5f);
    EXPECT_FLOAT_EQ(record.impulse[0], 0.0f);
    EXPECT_FLOAT_EQ(record.contacts, 1.0f);
}

// A jet against a wall pushes the wall away from the jet, whichever velocity moved the particle. In the
// turning jet the particle's own velocity leads away from the wall (-1 along the axis) while the flow it
// reaches at the midpoint of its move runs into the wall at 40: the midpoint move (rk2) hits the wall,
// the particle's own move does not.
TEST_F(ColliderTest, AnImpactPushesTheWallTheWayTheMotionThatHitItRan) {
    struct Case {
        const char* name;
        bool rk2;
        bool turning;
        bool hits;
    };
    const Case cases[] = {
        {"straight jet, own move", false, false, true},
        {"straight jet, midpoint move", true, false, true},
        {"turning jet, own move leaves the wall", false, true, false},
        {"turning jet, midpoint move runs into it", true, true, true},
    };
    step.colBounce = 1.0f; // restitution 0.35
    step.colFriction = 0.0f;
    // Three axes, two walls and four cases make 24 runs; each clears the solid mask, ids and
    // records, so no run sees the last one's wall.
    for (int a = 0; a < 3; ++a)
        for (const float towards : {1.0f, -1.0f})
            for (const Case& c : cases) {
                const std::string name =
                    std::string(c.name) + ", axis " + std::to_string(a) + (towards > 0.0f ? ", +" : ", -");
                SCOPED_TRACE(name);
                fill(g_solver.grid.solidMask, cellCountOf(grid()), std::uint8_t{0});
                ASSERT_TRUE(uploadColliderIds(nullptr));
                const int wall = towards > 0.0f ? kCells - 1 : 0;
                for (int i = 0; i < kCells; ++i)
                    for (int j = 0; j < kCells; ++j) {
                        int cellAt[3];
                        cellAt[a] = wall;
                        cellAt[(a + 1) % 3] = i;
                        cellAt[(a + 2) % 3] = j;
                        setSolid(cellAt[0], cellAt[1], cellAt[2]);
                        setColliderId(cell(cellAt[0], cellAt[1], cellAt[2]), 3);
                    }
                clearImpactRecords();
                // Along the axis: -1 before the row at 4 of the next axis, 40 from it on (the turn); across
                // it, 20 along the next axis carries the midpoint into that row.
                const int across = (a + 1) % 3;
                FluidCuda::MacGrid& m = g_solver.grid;
                float* const faces[3] = {m.faceU, m.faceV, m.faceW};
                for (int component = 0; component < 3; ++component)
                    setFaceField(faces[component], component, [&](float3 x) {
                        if (component == across) return 20.0f;
                        if (component != a) return 0.0f;
                        const float coordinate = across == 0 ? x.x : across == 1 ? x.y : x.z;
                        return towards * (!c.turning || coordinate > 4.0f ? 40.0f : -1.0f);
                    });
                step.rk2 = c.rk2 ? 1 : 0;
                const Particle out = stepOne(at(3.5f, 3.5f, 3.5f), 0.1f);
                const ImpactRecord record = impacts()[3];
                if (!c.hits) {
                    EXPECT_EQ(record.contacts, 0.0f);
                    continue;
                }
                EXPECT_EQ(record.contacts, 1.0f);
                // With restitution 0.35 the particle's 40 into the wall becomes 14 out of it, so
                // the wall takes 1.35*40 = 54 in the jet's direction.
                EXPECT_FLOAT_EQ(record.impulse[a], towards * 1.35f * 40.0f) << "away from the jet";
                const float velocity[3] = {out.velocity.x, out.velocity.y, out.velocity.z};
                EXPECT_LE(towards * velocity[a], 0.0f) << "the particle does not head on into the wall";
            }
}

// The floor cell is solid but has no id after the null upload, so the particle still hits it while
// every record stays empty.
TEST_F(ColliderTest, CollidersWithoutIdsRecordNothing) {
    setSolid(4, 4, 0);
    setGridVelocity({0.0f, 0.0f, -10.0f});
    stepOne(at(4.5f, 4.5f, 1.2f), 0.1f);
    for (const ImpactRecord& r : impacts())
        ASSERT_EQ(r.contacts, 0.0f);
}

// The particle starts at the centre of the post's top cell. Resting, the -x, +x, -y, +y and +z
// sides are all 0.5 away and -x comes first; rising at 5, the particle goes out through the top
// and takes the collider's speed.
TEST_F(ColliderTest, AParticleInsideASolidIsPushedOutTheWayTheColliderMoves) {
    for (int k = 0; k < 3; ++k)
        setSolid(4, 4, k); // a post, its top cell at k = 2
    struct Case {
        const char* name;
        float3 colliderVelocity;
        float3 position, velocity;
    };
    const Case cases[] = {
        {"resting collider: nearest side, first in order", {0, 0, 0}, {3.5f, 4.5f, 2.5f}, {0, 0, 0}},
        {"rising collider: pushed up at its speed", {0, 0, 5}, {4.5f, 4.5f, 3.5f}, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        // The collider velocity is written only for the top cell, three floats at three times its
        // index; each case overwrites the one before.
        const float v[3] = {c.colliderVelocity.x, c.colliderVelocity.y, c.colliderVelocity.z};
        ASSERT_EQ(
            cudaMemcpy(g_solver.grid.solidVelocity + 3 * cell(4, 4, 2), v, sizeof v, cudaMemcpyHostToDevice),
            cudaSuccess);
        const Particle out = stepOne(at(4.5f, 4.5f, 2.5f), 0.1f);
        expectNear(xyz(out.position), c.position, 1e-5f, c.name);
        expectNear(xyz(out.velocity), c.velocity, 1e-5f, c.name);
    }
}

TEST_F(GridToParticleTest, TheFineColliderMaskStopsParticlesInsideAFreeCoarseCell) {
    // Refinement 2: fine cell (9, 8, 4) is the half-cell block x 4.5..5, y 4..4.5, z 2..2.5 of coarse
    // cell (4, 4, 2), which is itself free.
    constexpr int fine = 2 * kCells;
    // 16^3 fine bits packed 32 to a word give 128 words. The index is x fastest: (4*16 + 8)*16 + 9
    // = 1161, which is word 36, bit 9.
    std::vector<std::uint32_t> bits(fine * fine * fine / 32, 0u);
    const long long bit = (4ll * fine + 8) * fine + 9;
    bits[bit >> 5] |= 1u << (bit & 31);
    setGridVelocity({0.0f, 0.0f, -10.0f});
    // Falling at 10 for 0.1 s takes z from 3.25 to 2.25, inside the fine block at z 2..2.5.
    const Particle free = stepOne(at(4.75f, 4.25f, 3.25f), 0.1f);
    EXPECT_NEAR(free.position.z, 2.25f, 1e-5f) << "without the mask the particle reaches the block";

    ASSERT_TRUE(uploadFineColliderMask(bits.data(), 2));
    const Particle stopped = stepOne(at(4.75f, 4.25f, 3.25f), 0.1f);
    EXPECT_GE(stopped.position.z, 2.5f);
    EXPECT_EQ(stopped.velocity.z, 0.0f) << "no bounce: the downward speed is gone";
}

TEST_F(GridToParticleTest, RestingParticlesSleepAndWakeByTheGridSpeed) {
    struct Case {
        const char* name;
        float sleepSpeed;
        float gridSpeed;
        float key; // rest key before
        bool asleepAfter;
        bool moved;
    };
    // The sign of the rest key marks sleep and its magnitude, 0.3, must survive. An asleep
    // particle wakes only above wakeSpeed 2. An awake grain below sleepSpeed still moves this
    // substep, then sleeps with zero velocity. A sleep speed of 0 turns sleeping off.
    const Case cases[] = {
        {"asleep below the wake speed stays put", 1.0f, 0.1f, -0.3f, true, false},
        {"asleep above the wake speed wakes and moves", 1.0f, 5.0f, -0.3f, false, true},
        {"a slow grain moves, then falls asleep", 1.0f, 0.1f, 0.3f, true, true},
        {"sleep speed 0: nothing falls asleep", 0.0f, 0.1f, 0.3f, false, true},
    };
    step.granular = 1;
    step.wakeSpeed = 2.0f;
    for (const Case& c : cases) {
        step.sleepSpeed = c.sleepSpeed;
        setGridVelocity({c.gridSpeed, 0.0f, 0.0f});
        const Particle out = stepOne(at(4.5f, 4.5f, 4.5f, {0.05f, 0.0f, 0.0f}, 0.0f, c.key), 0.1f);
        EXPECT_EQ(out.velocity.w < 0.0f, c.asleepAfter) << c.name;
        EXPECT_EQ(std::fabs(out.velocity.w), 0.3f) << c.name;
        EXPECT_EQ(out.position.x != 4.5f, c.moved) << c.name;
        if (c.asleepAfter) expectNear(xyz(out.velocity), {0.0f, 0.0f, 0.0f}, 0.0f, c.name);
    }
}

TEST_F(GridToParticleTest, ASleepingParticleStillTakesUpHeat) {
    fill(g_solver.grid.temperatureGrid, cellCountOf(grid()), 0.5f);
    step.temperatureEnabled = 1;
    step.heatConduction = 2.0f;
    step.sleepSpeed = 1.0f;
    step.wakeSpeed = 2.0f;
    // 0.1 + conduction 2 * dt 0.1 * (0.5 - 0.1) = 0.18, while the negative key and the position
    // stay as they were.
    const Particle out = stepOne(at(4.5f, 4.5f, 4.5f, {}, 0.1f, -0.3f), 0.1f);
    EXPECT_NEAR(out.position.w, 0.1f + 0.2f * 0.4f, 1e-6f);
    EXPECT_EQ(out.velocity.w, -0.3f);
    expectNear(xyz(out.position), {4.5f, 4.5f, 4.5f}, 0.0f, "not moved");
}

TEST_F(GridToParticleTest, HeatMovesTowardsTheCellAndTheSurfaceCoolsFasterThanTheCore) {
    fill(g_solver.grid.temperatureGrid, cellCountOf(grid()), 0.8f);
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
            fill(g_solver.grid.cellCount + cell(i, j, 7), 1, 0); // air on top
    step.temperatureEnabled = 1;
    struct Case {
        const char* name;
        float heat, z, conduction, surfaceCooling, coreCooling;
        int holdOn;
        float expected;
    };
    // Conduction moves by conduction*dt times the gap: 0.2 + 0.2*0.6 = 0.32 and 1 - 0.2*0.2 =
    // 0.96. Buried, 0.8 loses coreCooling*dt = 0.01; under air it loses surfaceCooling*dt = 0.1.
    // With the hold on, it moves a tenth of the way to 0.3 instead, ending at 0.75.
    const Case cases[] = {
        {"warms towards the cell", 0.2f, 3.5f, 2.0f, 0, 0, 0, 0.2f + 0.2f * 0.6f},
        {"cools towards the cell", 1.0f, 3.5f, 2.0f, 0, 0, 0, 1.0f - 0.2f * 0.2f},
        {"buried: core cooling", 0.8f, 3.5f, 0.0f, 1.0f, 0.1f, 0, 0.8f - 0.01f},
        {"under air: surface cooling", 0.8f, 6.5f, 0.0f, 1.0f, 0.1f, 0, 0.8f - 0.1f},
        {"hold pulls towards the hold level", 0.8f, 6.5f, 0.0f, 1.0f, 0.1f, 1, 0.8f + (0.3f - 0.8f) * 0.1f},
    };
    step.holdLevel = 0.3f;
    for (const Case& c : cases) {
        step.heatConduction = c.conduction;
        step.surfaceCooling = c.surfaceCooling;
        step.coreCooling = c.coreCooling;
        step.holdOn = c.holdOn;
        const Particle out = stepOne(at(4.5f, 4.5f, c.z, {}, c.heat), 0.1f);
        EXPECT_NEAR(out.position.w, c.expected, 1e-5f) << c.name;
    }
}

TEST_F(GridToParticleTest, CrustOnAllFacesCountsEveryAirNeighbour) {
    step.temperatureEnabled = 1;
    step.crustAllFaces = 1;
    step.surfaceCooling = 1.0f;
    step.coreCooling = 0.0f;
    // Surrounded by liquid, even with crustAllFaces set, the particle keeps 0.8.
    const float buried = stepOne(at(4.5f, 4.5f, 4.5f, {}, 0.8f), 0.1f).position.w;
    fill(g_solver.grid.cellCount + cell(3, 4, 4), 1, 0);
    fill(g_solver.grid.cellCount + cell(5, 4, 4), 1, 0);
    const float twoAirSides = stepOne(at(4.5f, 4.5f, 4.5f, {}, 0.8f), 0.1f).position.w;
    EXPECT_FLOAT_EQ(buried, 0.8f);
    // Two air neighbours along x give 1.25 times surfaceCooling*dt: 0.8 - 0.125 = 0.675.
    EXPECT_NEAR(twoAirSides, 0.8f - 1.25f * 0.1f, 1e-6f);
}

TEST_F(GridToParticleTest, GranularAndColdMaterialResistTheFlowThatMovesWater) {
    struct Case {
        const char* name;
        int granular, temperature;
        float heat;
        float3 gridChange;
        float3 expected;
    };
    // Particle velocity (10, 0, 0); FLIP adds the grid change; yield 50 lets 5 through per 0.1 s substep.
    const Case cases[] = {
        {"water takes the change", 0, 0, 0.0f, {0, 0, -0.5f}, {10, 0, -0.5f}},
        {"a small change leaves a grain stuck", 1, 0, 0.0f, {0, 0, -0.5f}, {4, 0, 0}},
        {"a large change moves the grain less the yield", 1, 0, 0.0f, {0, 0, -10}, {10, 0, -5}},
        {"molten material flows like water", 0, 1, 1.0f, {0, 0, -0.5f}, {10, 0, -0.5f}},
        {"cold material is rigid",
         0,
         1,
         0.0f,
         {0, 0, -0.5f},
         {0.02f * 7, 0, 0.02f * 0.7f * -0.5f - 0.98f * 0.5f}},
    };
    step.flipRatio = 1.0f;
    step.granularYield = 50.0f;
    step.coldRigidity = 1.0f;
    for (const Case& c : cases) {
        step.granular = c.granular;
        step.temperatureEnabled = c.temperature;
        // The temperature grid follows each case's heat, so conduction cannot pull the particle
        // away from the temperature it starts with.
        fill(g_solver.grid.temperatureGrid, cellCountOf(grid()), c.heat);
        setGridVelocity(c.gridChange);
        const Particle out = stepOne(at(4.5f, 4.5f, 4.5f, {10, 0, 0}, c.heat), 0.1f);
        expectNear(xyz(out.velocity), c.expected, 2e-3f, c.name);
    }
}

TEST_F(GridToParticleTest, PackedGrainsHoldWhereLooseOnesSlip) {
    // Yield 30 lets 3 through per 0.1 s substep; the change is 4. A cell packed to twice the fill's eight
    // particles hardens the yield by (1 + sinh 1) with compaction hardening 1, or by the internal friction.
    step.flipRatio = 1.0f;
    step.granular = 1;
    step.granularYield = 30.0f;
    setGridVelocity({0.0f, 0.0f, -4.0f});
    struct Case {
        const char* name;
        float density, compactionHardening, internalFriction;
        float3 expected;
    };
    // Density 16 is twice the fill of eight. Loose sand gets through 4 - 3 = 1. Hardening by 1 +
    // sinh 1, about 2.18, raises the allowance to about 6.5, which is above 4, so the grain holds
    // at (4, 0, 0). Internal friction grips only the packed cell.
    const Case cases[] = {
        {"loose sand slips, less the yield", 16.0f, 0.0f, 0.0f, {10, 0, -1}},
        {"packed sand hardens and holds", 16.0f, 1.0f, 0.0f, {4, 0, 0}},
        {"internal friction holds packed sand", 16.0f, 0.0f, 60.0f, {4, 0, 0}},
        {"internal friction gives no grip unpacked", 8.0f, 0.0f, 60.0f, {10, 0, -1}},
    };
    for (const Case& c : cases) {
        fill(g_solver.grid.density, cellCountOf(grid()), c.density);
        step.compactionHardening = c.compactionHardening;
        step.internalFriction = c.internalFriction;
        const Particle out = stepOne(at(4.5f, 4.5f, 4.5f, {10, 0, 0}), 0.1f);
        expectNear(xyz(out.velocity), c.expected, 1e-3f, c.name);
    }
}

TEST_F(GridToParticleTest, GrainWetnessFollowsTheWaterInItsCell) {
    setSandBedParams(0.0f, 5.0f, 1.0f, 1.0f, 0.0f); // wetting 5, drying 1, grip 1
    step.granular = 1;
    // A source of 4 against the fill's eight gives the cell a share of 0.5, which the wetness
    // approaches.
    fill(g_solver.grid.wetSource + cell(2, 2, 2), 1, 4.0f); // half the fill's eight per cell
    place({at(2.5f, 2.5f, 2.5f), at(5.5f, 5.5f, 5.5f)});
    upload(g_solver.pool.wetness, std::vector<float>{0.0f, 0.8f});
    run(0.1f);
    const auto wetness = download(g_solver.pool.wetness, 2);
    // Wetting 5 over 0.1 s gives 0.5*(1 - e^-0.5), about 0.197; the dry cell decays at drying 1:
    // 0.8*e^-0.1, about 0.724.
    EXPECT_NEAR(wetness[0], 0.5f * (1.0f - std::exp(-0.5f)), 1e-6f) << "wets towards the cell's share";
    EXPECT_NEAR(wetness[1], 0.8f * std::exp(-0.1f), 1e-6f) << "dries in a dry cell";
}

TEST_F(GridToParticleTest, SpeedLimitsCapAndCalm) {
    struct Case {
        const char* name;
        float settleSpeed, damping;
        int noRestCalm;
        float3 grid, expected;
        float frameElapsed = 0.0f;
    };
    step.openSides = 2; // the fast case leaves through +x instead of bouncing off it
    // The rest calm acts only below this speed, and more the further below it the particle is.
    const float calmLimit = FluidCuda::kCalmSpeed * grid().h / kCellTime; // 0.4 units a second
    // The settle limit rises through a frame at kSettleSpeedRise cells per cell time every cell time.
    const float settleRise = FluidCuda::kSettleSpeedRise * grid().h / (kCellTime * kCellTime);
    // A settle speed of 2 caps 10 at 2; elapsed time 4/settleRise raises the cap by 4, to 6. 500
    // is capped at ten cells per 0.1 s, which is 100. Damping 2 scales 10 by 1 - 2*0.1 = 0.8. The
    // calm example's speed is sqrt(0.08), about 0.28, under 0.4, so only its horizontal x is
    // scaled and z stays; speed sqrt 2, about 1.41, is over the limit and is left alone.
    const Case cases[] = {
        {"settle cap", 2.0f, 0.0f, 1, {10, 0, 0}, {2, 0, 0}},
        {"settle cap risen through the frame", 2.0f, 0.0f, 1, {10, 0, 0}, {6, 0, 0}, 4.0f / settleRise},
        {"ten cells per substep", 0.0f, 0.0f, 1, {500, 0, 0}, {100, 0, 0}},
        {"damping", 0.0f, 2.0f, 1, {10, 0, 0}, {8, 0, 0}},
        {"rest calm slows horizontal motion below its speed, the more the slower",
         0.0f,
         0.0f,
         0,
         {0.2f, 0, -0.2f},
         {0.2f * (1.0f - FluidCuda::kCalmRate * (1.0f - std::sqrt(0.08f) / calmLimit) * 0.1f / kCellTime), 0,
          -0.2f}},
        {"rest calm leaves a gentle slosh of a few cells a second alone",
         0.0f,
         0.0f,
         0,
         {1, 0, -1},
         {1, 0, -1}},
    };
    for (const Case& c : cases) {
        step.settleSpeed = c.settleSpeed;
        step.damping = c.damping;
        step.noRestCalm = c.noRestCalm;
        setGridVelocity(c.grid);
        const Particle out = stepOne(at(4.5f, 4.5f, 4.5f), 0.1f, c.frameElapsed);
        expectNear(xyz(out.velocity), c.expected, 1e-4f, c.name);
    }
}

// Sand with a 30 degree friction angle, E = 1000, Poisson ratio 0.3, as setDruckerPrager stores it.
class PlasticityTest : public GridToParticleTest {
protected:
    // E/(2(1 + ν)) = 1000/2.6, about 384.6, the shear modulus that the element-11 stress check
    // uses.
    static constexpr float kMu = 1000.0f / (2.0f * 1.3f);
    void SetUp() override {
        GridToParticleTest::SetUp();
        enableDeformation();
        setDruckerPrager(30.0f, 1000.0f, 0.3f, 0.0f);
    }
    static void setPlasticFlow(float flow) { setDruckerPrager(30.0f, 1000.0f, 0.3f, flow); }
};

TEST_F(PlasticityTest, TheDeformationGradientFollowsTheFlow) {
    setFaceField(g_solver.grid.faceU, 0, [](float3 f) { return 0.5f * f.y; }); // shear, du/dy = 0.5
    place({at(4.3f, 4.5f, 4.5f)});
    run(0.1f);
    // Each step multiplies F by I + 0.1 G; G squared is zero for shear, so two steps give I + 0.2
    // G and element 1 is 0.2*0.5 = 0.1.
    run(0.1f); // composed: (I + dt G)^2, G nilpotent
    const auto f = deformation(0);
    const float expected[9] = {1, 0.1f, 0, 0, 1, 0, 0, 0, 1};
    for (int e = 0; e < 9; ++e)
        EXPECT_NEAR(f[e], expected[e], 1e-5f) << "F element " << e;
    EXPECT_EQ(f[9], 0.0f) << "no plastic strain without plastic flow";
}

TEST_F(PlasticityTest, PulledApartSandLosesItsElasticStrainAndFlowsSlower) {
    setPlasticFlow(1.0f);
    setFaceField(g_solver.grid.faceU, 0, [](float3 f) { return f.x; }); // stretch along x, du/dx = 1
    // u = x is 4.3 at the particle, so the stretch is 1.1 along x; tension falls outside the cone,
    // so F returns to the identity.
    const Particle out = stepOne(at(4.3f, 4.5f, 4.5f), 0.1f);
    const auto f = deformation(0);
    for (int e = 0; e < 9; ++e)
        EXPECT_NEAR(f[e], e % 4 == 0 ? 1.0f : 0.0f, 1e-5f) << "back to the rest shape, element " << e;
    // log 1.1 times sqrt(2/3) is about 0.0778. Element 11 is then about 2*384.6*0.0778, about
    // 59.9, and the velocity is 4.3/1.778, about 2.42.
    const float strain = std::log(1.1f) * std::sqrt(2.0f / 3.0f); // the deviatoric part of the stretch
    EXPECT_NEAR(f[9], strain, 1e-5f);
    EXPECT_NEAR(f[11], 2.0f * kMu * strain, 1e-2f);
    EXPECT_NEAR(out.velocity.x, 4.3f / (1.0f + strain / 0.1f), 1e-4f) << "the yield slows the change";
}

TEST_F(PlasticityTest, CompressionInsideTheConeStaysElastic) {
    setPlasticFlow(1.0f);
    setFaceField(g_solver.grid.faceU, 0, [](float3 f) { return -f.x; }); // squeezed along x
    const Particle out = stepOne(at(4.3f, 4.5f, 4.5f), 0.1f);
    const auto f = deformation(0);
    // A squeeze of -1 over 0.1 s leaves F00 at 0.9 with F11 unchanged, and the grid's -4.3 passes
    // through unslowed.
    EXPECT_NEAR(f[0], 0.9f, 1e-6f);
    EXPECT_NEAR(f[4], 1.0f, 1e-6f);
    EXPECT_EQ(f[9], 0.0f) << "no plastic strain inside the cone";
    EXPECT_NEAR(out.velocity.x, -4.3f, 1e-5f) << "no yield, no slowing";
}

TEST_F(PlasticityTest, ChurnedSandKeepsAFiniteUninvertedDeformation) {
    setPlasticFlow(1.0f);
    // The friction angle hardens with plastic strain, so long churning exercises the path where
    // the cone moves.
    setFrictionHardening(2.0f, 1.0f, 5.0f); // the angle moves with the plastic strain
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> inside(1.0f, kCells - 1.0f), speed(-5.0f, 5.0f);
    std::vector<Particle> start;
    for (int i = 0; i < 64; ++i)
        start.push_back(at(inside(rng), inside(rng), inside(rng)));
    place(start);
    FluidCuda::MacGrid& m = g_solver.grid;
    float* const faces[3] = {m.faceU, m.faceV, m.faceW};
    for (int substep = 0; substep < 60; ++substep) {
        for (int component = 0; component < 3; ++component)
            setFaceField(faces[component], component, [&](float3) { return speed(rng); });
        run(0.02f);
    }
    const auto all = download(g_solver.pool.deformation, 12ll * g_solver.pool.live);
    for (int particle = 0; particle < g_solver.pool.live; ++particle) {
        const float* f = all.data() + 12 * particle;
        for (int e = 0; e < 12; ++e)
            ASSERT_TRUE(std::isfinite(f[e])) << "particle " << particle << " element " << e;
        // The cofactor expansion along row 0 of the row-major F; a positive value means the
        // gradient is not inverted and has not collapsed.
        const float det = f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) +
                          f[2] * (f[3] * f[7] - f[4] * f[6]);
        EXPECT_GT(det, 0.0f) << "particle " << particle;
    }
}

TEST(SingularValueDecomposition, RebuildsEveryMatrixFromOrthogonalFactors) {
    using namespace FluidCuda::g2p;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> entry(-2.0f, 2.0f);
    std::vector<Mat3> matrices;
    for (int n = 0; n < 50; ++n) {
        Mat3 m;
        for (auto& row : m.a)
            for (float& x : row)
                x = entry(rng);
        matrices.push_back(m);
    }
    // Row 1 is twice row 0 and row 2 is zero, so the rank is one.
    matrices.push_back(Mat3{{{0.5f, 1.0f, -0.5f}, {1.0f, 2.0f, -1.0f}, {0.0f, 0.0f, 0.0f}}}); // rank one
    matrices.push_back(Mat3{});                                                               // zero
    matrices.push_back(Mat3{{{1.3f, 0, 0}, {0, 1.3f, 0}, {0, 0, 0.2f}}}); // repeated singular values
    for (const Mat3& m : matrices) {
        const Svd3 svd = singularValueDecomposition(m);
        const Mat3 rebuilt = recompose(svd, svd.sigma);
        // UᵀU and VᵀV must both come out as the identity, which is what makes the factors
        // orthogonal.
        const Mat3 uu = multiply(transpose(svd.u), svd.u), vv = multiply(transpose(svd.v), svd.v);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                ASSERT_NEAR(rebuilt.a[i][j], m.a[i][j], 2e-4f);
                ASSERT_NEAR(uu.a[i][j], i == j ? 1.0f : 0.0f, 2e-4f);
                ASSERT_NEAR(vv.a[i][j], i == j ? 1.0f : 0.0f, 2e-4f);
            }
        // Singular values must not go negative, even for the zero and rank-one matrices.
        EXPECT_GE(std::min({svd.sigma.x, svd.sigma.y, svd.sigma.z}), 0.0f);
    }
}

TEST_F(GridToParticleTest, ABlockOfWaterFallsAndSpreadsInsideTheBox) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(0.05f, 0.95f);
    std::vector<float4> positions, velocities;
    // A 3x3x3-cell block in the low x, y corner, layers 4 to 6, eight particles per cell, 216 in
    // all, within the 256 capacity.
    for (int k = 4; k < 7; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                for (int n = 0; n < 8; ++n) {
                    positions.push_back(make_float4(i + jitter(rng), j + jitter(rng), k + jitter(rng), 0.0f));
                    velocities.push_back(make_float4(0.0f, 0.0f, 0.0f, jitter(rng)));
                }
    ASSERT_TRUE(
        uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()), nullptr));
    const auto centre = [](const std::vector<Particle>& ps) {
        float3 sum = {0.0f, 0.0f, 0.0f};
        for (const Particle& p : ps)
            sum = make_float3(sum.x + p.position.x, sum.y + p.position.y, sum.z + p.position.z);
        return make_float3(sum.x / ps.size(), sum.y / ps.size(), sum.z / ps.size());
    };
    const float3 before = centre(particles());
    StepParams frame{};
    frame.dt = 1.0f / 30.0f;
    frame.minSubsteps = 2;
    frame.maxSubsteps = 8;
    frame.cfl = 1.5f;
    frame.gravityVector[2] = -40.0f; // cells per second squared
    frame.flipRatio = 0.95f;
    frame.pressureSolver = 1;
    frame.pressureIters = 60;
    frame.rk2 = 1;
    frame.damping = 0.02f;
    // Twenty full frames through stepFrame at 1/30 s each, about two thirds of a second under
    // gravity -40.
    for (int f = 0; f < 20; ++f)
        ASSERT_TRUE(stepFrame(&frame)) << "frame " << f;
    const std::vector<Particle> after = particles();
    ASSERT_EQ(after.size(), positions.size());
    for (const Particle& p : after) {
        for (float v : {p.velocity.x, p.velocity.y, p.velocity.z})
            ASSERT_TRUE(std::isfinite(v));
        for (float x : {p.position.x, p.position.y, p.position.z}) {
            ASSERT_GE(x, 0.51f - 1e-5f);
            ASSERT_LE(x, kCells - 0.51f + 1e-5f);
        }
    }
    const float3 now = centre(after);
    EXPECT_LT(now.z, before.z - 1.0f) << "the block fell";
    // The block starts against the x = 0 wall, so spreading along the floor can only move its
    // centre towards +x.
    EXPECT_GT(now.x, before.x + 0.5f) << "and spread along the floor";
}

} // namespace
