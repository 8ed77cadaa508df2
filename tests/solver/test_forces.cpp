// Forces and boundaries on the grid: the wall mask with its open-side rule, collider faces, gravity on the
// faces and their saved copies, the rotating frame, the force map, the driven flows' liquid and wave rules
// and the wave beach.
#include "step_test_support.h"

#include "solver/forces/boundaries.h"
#include "solver/forces/forces.h"

#include <cmath>

using namespace steptest;
using namespace FluidCuda;

namespace {

// Builds one small solver per test and reaches the three face components by index, 0 for u, 1 for
// v and anything else for w, so each check can loop over components.
class ForcesTest : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        // The grid is 8x7x6 cells of 0.5 with origin (-2, -1, 0); the three sizes differ, so a
        // check that swapped two axes would index the wrong faces.
        setUpSolver(8, 7, 6, 0.5f, make_float3(-2.0f, -1.0f, 0.0f));
    }

    float* faces(int c) { return c == 0 ? mac().faceU : (c == 1 ? mac().faceV : mac().faceW); }
    float* saved(int c) { return c == 0 ? mac().savedU : (c == 1 ? mac().savedV : mac().savedW); }
    long long count(int c) const {
        return c == 0 ? uFaceCountOf(grid()) : (c == 1 ? vFaceCountOf(grid()) : wFaceCountOf(grid()));
    }
    // A component's faces have one extra layer along its own axis: u faces form 9x7x6, v faces
    // 8x8x6 and w faces 8x7x7.
    int3 dims(int c) const {
        const GridP& g = grid();
        return make_int3(g.nx + (c == 0), g.ny + (c == 1), g.nz + (c == 2));
    }
    // Flat face indices run x fastest, then y, then z: for u (9x7x6), f = 70 gives x = 70 % 9 = 7,
    // y = 70 / 9 % 7 = 0 and z = 70 / 9 / 7 = 1.
    int3 coords(int c, long long f) const {
        const int3 d = dims(c);
        return make_int3(static_cast<int>(f % d.x), static_cast<int>(f / d.x % d.y),
                         static_cast<int>(f / d.x / d.y));
    }
    // A face lies on a cell boundary along its own axis and at the cell centre along the other
    // two, so u face (0, 0, 0) sits at (-2, -0.75, 0.25).
    float3 position(int c, long long f) const {
        const GridP& g = grid();
        const int3 i = coords(c, f);
        return make_float3(g.ox + (i.x + (c == 0 ? 0.0f : 0.5f)) * g.h,
                           g.oy + (i.y + (c == 1 ? 0.0f : 0.5f)) * g.h,
                           g.oz + (i.z + (c == 2 ? 0.0f : 0.5f)) * g.h);
    }
    // Both the live faces and their saved copies are filled, so a test can tell whether a force
    // reaches each of them.
    void fillFaces(float value) {
        for (int c = 0; c < 3; ++c) {
            fillDevice(faces(c), count(c), value);
            fillDevice(saved(c), count(c), value);
        }
    }
    // Sets every cell's particle count at once; the driven-flow tests use 8 so that every face
    // lies beside liquid.
    void fillCounts(std::int32_t value) { fillDevice(mac().cellCount, cellCountOf(grid()), value); }
};

// Mask bit 2*comp opens the low side of that axis and bit 2*comp+1 the high side: 0x20 is bit 5,
// the high z side, 0x10 is bit 4, the low z side, and 0x3 opens both x sides.
TEST_F(ForcesTest, WallsStopFlowThroughClosedSidesAndInflowThroughOpenOnes) {
    struct Case {
        const char* name;
        int mask;
    };
    const Case cases[] = {{"all closed", 0},
                          {"ceiling open", 0x20},
                          {"floor open", 0x10},
                          {"x sides open", 0x3},
                          {"all open", 0x3f}};
    for (const Case& c : cases) {
        // Each mask runs with velocity +1 and then -1, so every side is tried with flow leaving
        // and with flow entering.
        for (float v : {1.0f, -1.0f}) {
            fillFaces(v);
            enforceWalls(mac(), grid(), c.mask);
            for (int comp = 0; comp < 3; ++comp) {
                const auto face = readDevice(faces(comp), count(comp));
                const int last = comp == 0 ? grid().nx : (comp == 1 ? grid().ny : grid().nz);
                for (long long f = 0; f < count(comp); ++f) {
                    const int3 at = coords(comp, f);
                    const int along = comp == 0 ? at.x : (comp == 1 ? at.y : at.z);
                    float expected = v;
                    // Only faces on the domain's outer layers change: such a face keeps its
                    // velocity only if its side is open and the flow leaves through it, positive
                    // at the high side and negative at the low one, and otherwise becomes 0. With
                    // the ceiling open and +1, w faces at z = 6 keep 1 while those at z = 0 become
                    // 0.
                    if (along == 0 || along == last) {
                        const bool maxSide = along == last;
                        const bool open = (c.mask >> (2 * comp + (maxSide ? 1 : 0))) & 1;
                        const bool outflow = maxSide ? v > 0.0f : v < 0.0f;
                        expected = open && outflow ? v : 0.0f;
                    }
                    // Exact equality holds because each face is either left as it was or set to
                    // zero.
                    ASSERT_EQ(face[f], expected) << c.name << ", velocity " << v << ", component " << comp;
                }
            }
        }
    }
}

TEST_F(ForcesTest, SolidCellsHandTheirVelocityToFacesTheyShareWithFluid) {
    const GridP& g = grid();
    std::vector<std::uint8_t> solid(cellCountOf(g), 0);
    std::vector<float> velocity(3 * cellCountOf(g), 0.0f);
    // Two solid cells side by side in x, and one solid cell on the -x domain side.
    const long long a = cellIndex(g, 3, 3, 3), b = cellIndex(g, 4, 3, 3), side = cellIndex(g, 0, 1, 1);
    // Each solid cell carries velocity (1, 2, 3), a different value per axis, so each face shows
    // which component it took.
    for (long long cell : {a, b, side}) {
        solid[cell] = 1;
        velocity[3 * cell] = 1.0f;
        velocity[3 * cell + 1] = 2.0f;
        velocity[3 * cell + 2] = 3.0f;
    }
    writeDevice(mac().solidMask, solid);
    writeDevice(mac().solidVelocity, velocity);
    // The 7 marks faces the call leaves alone and differs from every solid velocity.
    fillFaces(7.0f);
    enforceSolidFaces(mac(), g);
    const auto u = readDevice(mac().faceU, uFaceCountOf(g));
    const auto v = readDevice(mac().faceV, vFaceCountOf(g));
    const auto w = readDevice(mac().faceW, wFaceCountOf(g));
    EXPECT_EQ(u[uFaceIndex(g, 3, 3, 3)], 1.0f) << "solid a to fluid at -x";
    // u face i lies between cells i-1 and i, so face 3 joins fluid cell 2 to a, face 4 joins a to
    // b and face 5 joins b to fluid cell 5.
    EXPECT_EQ(u[uFaceIndex(g, 4, 3, 3)], 7.0f) << "between the two solids";
    EXPECT_EQ(u[uFaceIndex(g, 5, 3, 3)], 1.0f) << "solid b to fluid at +x";
    // The v and w faces below a and above b each border one fluid cell, so they take the solid's y
    // and z velocities.
    EXPECT_EQ(v[vFaceIndex(g, 3, 3, 3)], 2.0f);
    EXPECT_EQ(v[vFaceIndex(g, 4, 4, 3)], 2.0f);
    EXPECT_EQ(w[wFaceIndex(g, 3, 3, 3)], 3.0f);
    EXPECT_EQ(w[wFaceIndex(g, 4, 3, 4)], 3.0f);
    EXPECT_EQ(u[uFaceIndex(g, 0, 1, 1)], 7.0f) << "the domain boundary face is left alone";
    // Face 1 joins the side cell to fluid cell (1, 1, 1), so it takes the solid's x velocity of 1.
    EXPECT_EQ(u[uFaceIndex(g, 1, 1, 1)], 1.0f);
    EXPECT_EQ(u[uFaceIndex(g, 2, 3, 3)], 7.0f) << "a face away from any solid";
}

TEST_F(ForcesTest, AxisAccelerationsReachTheFacesAndTheirSavedCopies) {
    fillFaces(1.0f);
    // The call takes no time step and adds its value as given: w becomes 1 - 0.25 = 0.75 and u 1 +
    // 0.5 = 1.5, while v, never named, stays 1.
    addAxisAcceleration(mac(), grid(), 2, -0.25f);
    addAxisAcceleration(mac(), grid(), 0, 0.5f);
    for (int c = 0; c < 3; ++c) {
        const float expected = c == 2 ? 0.75f : (c == 0 ? 1.5f : 1.0f);
        // Every live face and every saved copy of the component must carry the same sum.
        for (const float* array : {faces(c), saved(c)})
            for (float value : readDevice(array, count(c)))
                ASSERT_EQ(value, expected) << "component " << c;
    }
}

// Spin about z through the pivot: the centrifugal term pushes outward by w^2 r and the Coriolis term turns
// the x flow towards -y by 2 w u. The components are updated in turn, so v sees u after its own update.
TEST_F(ForcesTest, RotatingFrameAddsCentrifugalAndCoriolisTerms) {
    // Spin 2 about z makes w^2 = 4 and 2w = 4, the two factors in the expected values below.
    const float spin[3] = {0.0f, 0.0f, 2.0f}, rate[3] = {0.0f, 0.0f, 0.0f}, pivot[3] = {0.0f, 0.5f, 1.0f};
    const float U = 1.5f, dt = 0.01f;
    fillFaces(0.0f);
    fillDevice(mac().faceU, uFaceCountOf(grid()), U);
    fillDevice(mac().savedU, uFaceCountOf(grid()), U);
    applyRotatingFrame(mac(), grid(), spin, rate, pivot, dt);
    const auto u = readDevice(mac().faceU, uFaceCountOf(grid()));
    const auto v = readDevice(mac().faceV, vFaceCountOf(grid()));
    const auto vSaved = readDevice(mac().savedV, vFaceCountOf(grid()));
    const auto w = readDevice(mac().faceW, wFaceCountOf(grid()));
    for (long long f = 0; f < uFaceCountOf(grid()); ++f)
        ASSERT_NEAR(u[f], U + 4.0f * (position(0, f).x - pivot[0]) * dt, 1e-5f);
    for (long long f = 0; f < vFaceCountOf(grid()); ++f) {
        const float3 at = position(1, f);
        // For the v face at (-1.75, -1.0), uThere = 1.5 + 4 * -1.75 * 0.01 = 1.43, so v = -4 *
        // 1.43 * 0.01 + 4 * -1.5 * 0.01 = -0.1172.
        const float uThere = U + 4.0f * (at.x - pivot[0]) * dt;
        ASSERT_NEAR(v[f], -2.0f * 2.0f * uThere * dt + 4.0f * (at.y - pivot[1]) * dt, 1e-5f);
        // The saved copy of v is updated to the same value as the live face.
        ASSERT_EQ(vSaved[f], v[f]);
    }
    // Spin about z gives neither term a z part, so w keeps its 0.
    for (float value : w)
        ASSERT_EQ(value, 0.0f);
}

TEST_F(ForcesTest, ForceMapPushesDownItsSlopeOrLiftsByItsValue) {
    const int side = 5;
    std::vector<float> ramp(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ramp[y * side + x] = static_cast<float>(x) / (side - 1); // rises 1 across the domain in x
    float* map = nullptr;
    ASSERT_EQ(deviceAlloc(map, side * side), cudaSuccess);
    writeDevice(map, ramp);
    const GridP& g = grid();

    fillFaces(0.0f);
    // In mode 0 the map's straight ramp gives every interior u face the same push, against the
    // rise, of -0.5.
    applyForceMap(mac(), g, ForceMap{map, side, side, 1.0f, 0}, 0.5f);
    const auto u = readDevice(mac().faceU, uFaceCountOf(g));
    for (long long f = 0; f < uFaceCountOf(g); ++f) {
        const int i = coords(0, f).x;
        // Only interior u faces are checked; faces 0 and nx on the domain's x sides are not.
        if (i >= 1 && i <= g.nx - 1) {
            ASSERT_NEAR(u[f], -0.5f, 1e-5f) << "interior u face " << f;
        }
    }
    for (float value : readDevice(mac().faceV, vFaceCountOf(g)))
        ASSERT_NEAR(value, 0.0f, 1e-6f) << "the map is flat along y";

    fillDevice(map, side * side, 0.5f);
    // Refilled with a constant 0.5 and switched to mode 1, the map lifts instead: the slope call
    // left w at 0, so the 0.25 on every w face is the lift alone, 0.5 times the call's 0.5.
    applyForceMap(mac(), g, ForceMap{map, side, side, 1.0f, 1}, 0.5f);
    for (float value : readDevice(mac().faceW, wFaceCountOf(g)))
        ASSERT_NEAR(value, 0.25f, 1e-6f);
    deviceFree(map);
}

class DrivenFlowTest : public ForcesTest {
protected:
    // Every field is zero except a wavelength of 2 and a frequency of 0.3, so each test switches
    // on only the drive it checks.
    StepParams calm() const {
        StepParams p{};
        p.waveSpacing = 2.0f;
        p.waveFreq = 0.3f;
        return p;
    }
    // The faces after one kForces launch at time t from zero faces.
    std::vector<float> drive(const StepParams& p, int component, float t = 0.7f) {
        // Faces start at zero, so the result is exactly what one call adds at time t with step
        // 0.1.
        fillFaces(0.0f);
        applyDrivenFlows(mac(), grid(), p, t, 0.1f);
        return readDevice(faces(component), count(component));
    }
};

TEST_F(DrivenFlowTest, OnlyFacesBesideCellsOfMoreThanTwoParticlesAreDriven) {
    const GridP& g = grid();
    std::vector<std::int32_t> counts(cellCountOf(g), 0);
    // Cell (2, 2, 2) holds 3 particles, more than two, so both of its x faces are driven.
    counts[cellIndex(g, 2, 2, 2)] = 3;
    counts[cellIndex(g, 5, 2, 2)] = 2; // not enough
    writeDevice(mac().cellCount, counts);
    StepParams p = calm();
    p.windX = 2.0f;
    const auto u = drive(p, 0);
    for (long long f = 0; f < uFaceCountOf(g); ++f) {
        const bool driven = f == uFaceIndex(g, 2, 2, 2) || f == uFaceIndex(g, 3, 2, 2);
        // Wind 2 over the step 0.1 gives 0.2 on u faces 2 and 3 of that row; every other face,
        // including those around the 2-particle cell, stays 0.
        ASSERT_NEAR(u[f], driven ? 0.2f : 0.0f, 1e-6f) << "u face " << f;
    }
}

TEST_F(DrivenFlowTest, WaveModesBeyondFiveAddNoWave) {
    fillCounts(8);
    StepParams p = calm();
    p.windX = 0.5f;
    // Wind, vortex and turbulence are on so the comparison runs with other drives active; only the
    // wave amplitude changes between the two runs.
    p.vortex = 1.0f;
    p.turbulence = 0.3f;
    p.waveMode = 6;
    for (int c = 0; c < 3; ++c) {
        p.waveAmp = 0.0f;
        const auto without = drive(p, c);
        p.waveAmp = 5.0f;
        // Whole-vector equality: amplitude 5 must not change a single face when the mode is 6.
        EXPECT_EQ(drive(p, c), without) << "component " << c;
    }
}

TEST_F(DrivenFlowTest, PulseReachesOnlyWithinOneAndAHalfVortexRadii) {
    fillCounts(8);
    const GridP& g = grid();
    StepParams p = calm();
    p.waveMode = 3;
    p.waveAmp = 1.0f;
    const auto u = drive(p, 0);
    const float halfX = g.h * g.nx / 2, halfY = g.h * g.ny / 2;
    // Here halfX = 2 and halfY = 1.75, so the vortex radius is max(0.5 * 1.75, 0.5) = 0.875 and
    // the reach is 1.3125 around the domain's centre (0, 0.75).
    const float reach = 1.5f * std::max(0.5f * std::min(halfX, halfY), g.h);
    int inside = 0;
    for (long long f = 0; f < uFaceCountOf(g); ++f) {
        const float3 at = position(0, f);
        // Distance is taken in x and y only, so a face's z position plays no part.
        const float r = std::hypot(at.x - (g.ox + halfX), at.y - (g.oy + halfY));
        if (r >= reach) {
            ASSERT_EQ(u[f], 0.0f) << "u face " << f << " at r " << r;
        } else {
            inside += u[f] != 0.0f;
        }
    }
    // At least one face inside the reach must move, so a pulse that drives nothing cannot pass.
    EXPECT_GT(inside, 0);
}

// A plane wave along +x repeats every wavelength, leaves v alone, and with a paddle of 0.5 drives only the
// first half of the domain along its direction.
TEST_F(DrivenFlowTest, PlaneWaveRepeatsEveryWavelengthWithinThePaddleZone) {
    fillCounts(8);
    const GridP& g = grid();
    StepParams p = calm();
    p.waveMode = 0;
    p.waveAmp = 1.0f;
    p.waveSpacing = 2.0f; // four cells
    const auto u = drive(p, 0);
    for (long long f = 0; f < uFaceCountOf(g); ++f) {
        const int3 at = coords(0, f);
        // A spacing of 2 over h = 0.5 is four faces, so each u face must match the one four
        // further along x wherever that one exists (x + 4 <= 8).
        if (at.x + 4 <= g.nx) {
            ASSERT_NEAR(u[f], u[uFaceIndex(g, at.x + 4, at.y, at.z)], 1e-5f);
        }
    }
    for (float value : drive(p, 1))
        ASSERT_NEAR(value, 0.0f, 1e-6f);

    p.wavePaddle = 0.5f;
    const auto paddled = drive(p, 0);
    for (long long f = 0; f < uFaceCountOf(g); ++f) {
        // q is the face's fraction of the way across the domain in x, 0 at the low side and 1 at
        // the high side.
        const float q = (position(0, f).x - g.ox) / (g.h * g.nx);
        if (q >= 0.5f) {
            ASSERT_EQ(paddled[f], 0.0f) << "beyond the paddle, face " << f;
        }
        // Faces with q between 0.25 and 0.5 are not checked either way.
        if (q <= 0.25f) {
            ASSERT_NEAR(paddled[f], u[f], 1e-6f) << "in the paddle's full zone, face " << f;
        }
    }
}

TEST_F(ForcesTest, WaveBeachDampsOnlyNearTheSideWalls) {
    const GridP& g = grid();
    // All faces start at 1, so each result is the factor the beach keeps.
    fillFaces(1.0f);
    const float dt = 0.05f;
    absorbWaveBeach(mac(), g, 0.25f, dt);
    const auto w = readDevice(mac().faceW, wFaceCountOf(g));
    const float halfX = g.h * g.nx / 2, halfY = g.h * g.ny / 2;
    for (long long f = 0; f < wFaceCountOf(g); ++f) {
        const float3 at = position(2, f);
        // dX and dY measure a face's distance from the nearest x or y wall in units of half the
        // half-width, 1.0 in x and 0.875 in y.
        const float dX = (halfX - std::fabs(at.x - (g.ox + halfX))) / (0.5f * halfX);
        const float dY = (halfY - std::fabs(at.y - (g.oy + halfY))) / (0.5f * halfY);
        const float d = std::clamp(std::min(dX, dY), 0.0f, 1.0f);
        // s is 1 minus a smoothstep of d: 1 at a wall and 0 from d = 1 inward. The w face at
        // (-1.75, 0.75) has dX = 0.25 and dY = 2, so d = 0.25, s = 0.84375 and w = 1 - 8 * 0.05 *
        // 0.84375 = 0.6625.
        const float s = 1.0f - d * d * (3.0f - 2.0f * d);
        ASSERT_NEAR(w[f], 1.0f - std::min(8.0f * dt * s, 1.0f), 1e-5f);
        if (d >= 1.0f) {
            ASSERT_EQ(w[f], 1.0f) << "the interior is untouched";
        }
    }
}

} // namespace
