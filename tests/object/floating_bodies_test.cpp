// Floating bodies and the dynamic domain: the body rules on their own (buoyancy's balance, sinking, gravity's
// sign, box contacts), then in the live pipeline on real liquid (floating half submerged, sinking, moving
// only with the liquid's steps, walls, reset), and a falling domain that carries its liquid.
#include "live_test_support.h"

#include "object/live/dynamic_domain.h"
#include "object/live/floating_bodies.h"
#include "tests/collider_meshes.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kGravity = -981.0f;
constexpr float kDt = 1.0f / 30.0f;

// --- The body rules ------------------------------------------------------------------------------------

// A 4-unit cube (4 cells of 1) in still water whose surface lies at z = 10; the fraction below the surface
// is what the probe would count. Returns the submerged fraction after `frames` frames, from a drop at
// `bottom`.
float settledFraction(float density, float bottom, int frames, float* finalBottom = nullptr) {
    SimSettings& s = simSettings();
    s.bodyDensity = density;
    FloaterState body;
    body.halfExtent = Point3(2.0f, 2.0f, 2.0f);
    const FloatingFrame frame{kDt, kGravity, 1.0f, 40.0f};
    float f = 0.0f;
    for (int i = 0; i < frames; ++i) {
        f = std::clamp((10.0f - bottom) / 4.0f, 0.0f, 1.0f);
        advanceFloaterVelocity(body, f, Point3(), frame, s);
        bottom = std::max(0.0f, bottom + body.velocity.z * kDt);
    }
    if (finalBottom) *finalBottom = bottom;
    return std::clamp((10.0f - bottom) / 4.0f, 0.0f, 1.0f);
}

class FloaterRulesTest : public FluidSceneTest {};

TEST_F(FloaterRulesTest, VerticalAccelerationBalancesBuoyancyAgainstGravity) {
    struct Case {
        const char* name;
        float f, density, g, expected;
    };
    for (const Case& c : {
             Case{"half density, fully under", 1.0f, 0.5f, kGravity, 981.0f},
             Case{"half density, half under: balanced", 0.5f, 0.5f, kGravity, 0.0f},
             Case{"twice the density, fully under", 1.0f, 2.0f, kGravity, -490.5f},
             Case{"buoyancy capped at three times gravity", 1.0f, 0.1f, kGravity, 1962.0f},
             Case{"in air", 0.0f, 0.5f, kGravity, kGravity},
             Case{"in air under upward gravity: it falls up, not at -2g", 0.0f, 0.5f, 981.0f, 981.0f},
             Case{"upward gravity, fully under: pushed down", 1.0f, 0.5f, 981.0f, -981.0f},
         }) {
        EXPECT_NEAR(floaterVerticalAcceleration(c.f, c.g, c.density), c.expected, 0.01f) << c.name;
    }
}

TEST_F(FloaterRulesTest, HalfDensityBodyFloatsHalfSubmergedAtRest) {
    for (const float drop : {14.0f, 10.0f, 6.0f}) {
        EXPECT_NEAR(settledFraction(0.5f, drop, 300), 0.5f, 0.05f) << "dropped with its bottom at " << drop;
        EXPECT_NEAR(settledFraction(0.25f, drop, 300), 0.25f, 0.05f) << "a quarter density, a quarter under";
    }
}

TEST_F(FloaterRulesTest, HeavyBodySinksToTheBottom) {
    float bottom = 0.0f;
    EXPECT_EQ(settledFraction(2.0f, 12.0f, 200, &bottom), 1.0f);
    EXPECT_EQ(bottom, 0.0f);
}

TEST_F(FloaterRulesTest, ABodyCalmOnASlowCurrentDriftsWithIt) {
    simSettings().bodyDensity = 0.5f;
    FloaterState body;
    body.halfExtent = Point3(2.0f, 2.0f, 2.0f);
    const FloatingFrame frame{kDt, kGravity, 1.0f, 40.0f};
    // Half under a current of 0.2 units/s, well under the rest rule's 2 x 0.03 r s (r s = sqrt(|g| 2)).
    const Point3 current(0.2f, -0.1f, 0.0f);
    float travelled = 0.0f;
    for (int i = 0; i < 90; ++i) {
        advanceFloaterVelocity(body, 0.5f, current, frame, simSettings());
        travelled += body.velocity.x * kDt;
    }
    EXPECT_EQ(body.resting, 1) << "the body is calm";
    EXPECT_NEAR(body.velocity.x, current.x, 1e-6f) << "and goes with the water";
    EXPECT_NEAR(body.velocity.y, current.y, 1e-6f);
    EXPECT_EQ(body.velocity.z, 0.0f);
    EXPECT_GT(travelled, 0.4f) << "three seconds on the current";
}

TEST_F(FloaterRulesTest, OverlappingEqualBoxesSeparateAlongTheLeastOverlap) {
    std::vector<FloaterState> bodies(2);
    for (FloaterState& b : bodies) {
        b.halfExtent = Point3(2.0f, 2.0f, 2.0f);
        b.mass = 64.0f;
    }
    bodies[1].centre = Point3(2.0f, 0.5f, 0.0f); // overlaps of 2 (x), 3.5 (y) and 4 (z)
    bodies[0].velocity = Point3(1.0f, 0.0f, 0.0f);
    collideFloatingBodies(std::span<FloaterState>(bodies.data(), 1), simSettings());
    EXPECT_EQ(bodies[0].centre.x, 0.0f) << "one body collides with nothing";
    collideFloatingBodies(bodies, simSettings());
    // The first pass pushes each 0.8 x (2 - 0.01 x 4) / 2 apart; the second finds them still overlapping.
    const float push = 0.8f * (2.0f - 0.04f) / 2.0f;
    EXPECT_NEAR(bodies[0].centre.x, -push - 0.8f * (2.0f - 2.0f * push - 0.04f) / 2.0f, 1e-4f);
    EXPECT_NEAR(bodies[1].centre.x + bodies[0].centre.x, 2.0f, 1e-4f) << "equal masses move equally";
    EXPECT_NEAR(bodies[0].centre.y, 0.0f, 1e-6f);
    EXPECT_LE(bodies[0].velocity.x, bodies[1].velocity.x) << "no longer approaching";
    EXPECT_NEAR(bodies[0].velocity.x + bodies[1].velocity.x, 1.0f, 1e-5f) << "momentum kept";
}

// --- In the live pipeline --------------------------------------------------------------------------------

class FloatingBodiesTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        SimSettings& s = simSettings();
        s.floatersOn = 1;
        evaluate(0); // the fill: water up to z = 5 in the 20 x 10 x 10 domain
    }
    // A cube of side `size` with its bottom at `bottom`, centred at (x, 0), listed as a floater with its
    // rest transform.
    INode* addCrate(float x, float bottom, float size = 4.0f) {
        INode* crate =
            addMeshNode(boxMesh(Point3(-size / 2, -size / 2, 0.0f), Point3(size / 2, size / 2, size)));
        Matrix3 tm;
        tm.SetTrans(Point3(x, 0.0f, bottom));
        crate->SetNodeTM(0, tm);
        GetCOREInterface()->SelectNode(crate);
        addSelectedFloaters();
        GetCOREInterface()->ClearNodeSelection(FALSE);
        return crate;
    }
    static Point3 at(INode* node, int frame) { return node->GetNodeTM(frameTime(frame)).GetTrans(); }
};

TEST_F(FloatingBodiesTest, HalfDensityBodiesFloatInTheLiquid) {
    simSettings().bodyDensity = 0.5f;
    INode* light = addCrate(-5.0f, 5.5f);
    addCrate(5.0f, 5.5f);
    for (int frame = 1; frame <= 45; ++frame)
        evaluate(frame);
    const float lightBottom = at(light, 45).z;
    EXPECT_GT(lightBottom, 1.0f) << "floats clear of the floor";
    EXPECT_LT(lightBottom, 5.0f) << "sits in the water, not above it";
    EXPECT_GT(simSettings().probeFraction, 0.2f);
    EXPECT_LT(simSettings().probeFraction, 0.8f);
    EXPECT_EQ(colliderCount(), 2) << "both bodies push the liquid as colliders";
}

// The wave tank of examples/floating_crates.json: a 400 x 100 x 120 domain at resolution 48 (cells of 8.3)
// filled to 40 %, the paddle's waves travelling along +x, and a 30-unit crate of half the water's density
// dropped onto them mid-tank with its hydrostatic torque on: in 36 frames it rides the waves along and
// tilts with their slope (a slope of up to a fifth under it, against the righting that keeps it upright).
TEST_F(FloatingBodiesTest, ACrateOnTravellingWavesDriftsAlongThemAndTilts) {
    SimSettings& s = useWaveTank(120.0f, 48, 0.4f, 400000, 2400.0f);
    s.bodyDensity = 0.5f, s.rigidHydroTorque = 1, s.bodyFlowDrag = 4.0f;
    evaluate(0);
    INode* crate = addMeshNode(boxMesh(Point3(-15.0f, -15.0f, 0.0f), Point3(15.0f, 15.0f, 30.0f)));
    Matrix3 drop;
    drop.SetTrans(Point3(-20.0f, 0.0f, 40.0f));
    crate->SetNodeTM(0, drop);
    GetCOREInterface()->SelectNode(crate);
    addSelectedFloaters();
    float tilt = 0.0f;
    for (int frame = 1; frame <= 36; ++frame) {
        evaluate(frame);
        const float up = crate->GetNodeTM(frameTime(frame)).GetRow(2).Normalize().z;
        tilt = std::max(tilt, std::acos(std::min(up, 1.0f)) * 180.0f / 3.14159265f);
    }
    EXPECT_GT(at(crate, 36).x, -20.0f + 5.0f) << "carried along the waves' way";
    EXPECT_GT(tilt, 0.5f) << "degrees, tipped by the slope under it";
    EXPECT_LT(tilt, 45.0f);
}

TEST_F(FloatingBodiesTest, HeavyBodyGoesToTheFloor) {
    simSettings().bodyDensity = 3.0f;
    INode* crate = addCrate(0.0f, 5.5f);
    for (int frame = 1; frame <= 45; ++frame)
        evaluate(frame);
    EXPECT_LT(at(crate, 45).z, 1.0f);
    EXPECT_EQ(simSettings().probeFraction, 1.0f);
}

TEST_F(FloatingBodiesTest, BodiesMoveOnlyWithTheLiquidsSteps) {
    INode* crate = addCrate(0.0f, 5.5f);
    evaluate(1);
    const Point3 first = at(crate, 1);
    EXPECT_LT(first.z, 5.5f) << "a stepped frame moves the body";
    const unsigned stepped = steps();
    for (int i = 0; i < 3; ++i)
        evaluate(1); // redraws of the same frame
    EXPECT_EQ(steps(), stepped);
    EXPECT_EQ(at(crate, 1), first) << "re-evaluating a frame moves nothing";

    // A frame held by the video-memory guard.
    SimSettings& s = simSettings();
    s.vramGuard = 1;
    s.vramReserveMB = 20000;
    kfxsim::setDeviceMemory(16 * kGiB, 8000ull << 20);
    evaluate(2);
    EXPECT_EQ(at(crate, 2), first) << "a held frame moves nothing";
    s.vramGuard = 0;

    // LIVE RUN's gate: only evaluations that step move the body.
    s.liveRun = 1;
    kfx::win32::advanceClock(100);
    evaluate(2);
    const Point3 live = at(crate, 2);
    EXPECT_NE(live, first);
    kfx::win32::advanceClock(5);
    evaluate(2);
    evaluate(2);
    EXPECT_EQ(at(crate, 2), live) << "gated LIVE RUN evaluations move nothing";
    s.liveRun = 0;

    // Frames served from the RAM cache.
    s.ramCache = 1;
    for (int frame = 3; frame <= 5; ++frame)
        evaluate(frame);
    const Point3 latest = at(crate, 5);
    const unsigned before = steps();
    evaluate(4);
    EXPECT_EQ(steps(), before) << "frame 4 is served from the cache";
    EXPECT_EQ(at(crate, 4), latest) << "a replayed frame moves nothing";
}

TEST_F(FloatingBodiesTest, WallsKeepBodiesInsideTheDomain) {
    INode* crate = addCrate(9.5f, 5.5f); // across the domain's wall at x = 10
    evaluate(1);
    const Point3 p = at(crate, 1);
    EXPECT_NEAR(p.x, 8.0f, 0.5f) << "its box's centre put back half its width inside the wall";
    EXPECT_GE(floaterState(0).velocity.x, 0.0f - 1e-6f);
}

TEST_F(FloatingBodiesTest, ResetPutsBodiesBackAtRest) {
    INode* crate = addCrate(0.0f, 5.5f);
    for (int frame = 1; frame <= 5; ++frame)
        evaluate(frame);
    EXPECT_LT(at(crate, 5).z, 5.0f);
    // The reset's own evaluation steps nothing here, so what it left shows.
    simSettings().simWithTimeline = 0;
    simSettings().resetRequest = 1;
    evaluate(6);
    EXPECT_EQ(floaterState(0).velocity, Point3()) << "motion zeroed";
    EXPECT_EQ(floaterState(0).spin, Point3());
    EXPECT_EQ(at(crate, 6), Point3(0.0f, 0.0f, 5.5f)) << "back at the transform it was added with";
}

TEST_F(FloatingBodiesTest, SwitchingFloatersOffTakesThemOffTheColliders) {
    addCrate(0.0f, 5.5f);
    evaluate(1);
    EXPECT_EQ(colliderCount(), 1);
    simSettings().floatersOn = 0;
    evaluate(2);
    EXPECT_EQ(colliderCount(), 0);
}

// --- The dynamic domain ----------------------------------------------------------------------------------

class DynamicDomainTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        resetDynamicDomainState();
        forgetDomainRestTransform();
    }
    void TearDown() override {
        resetDynamicDomainState();
        forgetDomainRestTransform();
        LiveFrameTest::TearDown();
    }
};

TEST_F(DynamicDomainTest, AFallingDomainCarriesItsLiquidWithoutLoss) {
    Matrix3 raised;
    raised.SetTrans(Point3(0.0f, 0.0f, 30.0f));
    node_->SetNodeTM(0, raised);
    evaluate(0);
    const int particles = getParticleCount();
    ASSERT_EQ(particles, kLayerParticles);
    simSettings().domainDynamic = 1;
    evaluate(1);
    EXPECT_NEAR(containerMotion().velocity.z, kGravity * kDt * (1.0f - 0.8f * kDt), 0.01f)
        << "one step of free fall, then the linear damping";
    for (int frame = 2; frame <= 40; ++frame)
        evaluate(frame);
    const Point3 landed = node_->GetNodeTM(frameTime(40)).GetTrans();
    EXPECT_LT(landed.z, 5.0f) << "fell to the world floor";
    EXPECT_GT(landed.z, -2.0f) << "and stopped there";
    EXPECT_EQ(getParticleCount(), particles) << "the liquid travelled with its box";
    for (const float4& p : positions()) {
        ASSERT_GE(p.z, 0.0f);
        ASSERT_LE(std::fabs(p.x), 10.0f);
    }
    // A reset puts the box back where the first dynamic step found it.
    simSettings().resetRequest = 1;
    evaluate(41);
    // The frame's own container step follows: one frame of free fall from rest.
    EXPECT_NEAR(node_->GetNodeTM(frameTime(41)).GetTrans().z, 30.0f + kGravity * kDt * kDt, 0.01f);
}

TEST_F(DynamicDomainTest, ReEvaluatingAFrameRunsNoSecondContainerStep) {
    Matrix3 raised;
    raised.SetTrans(Point3(0.0f, 0.0f, 30.0f));
    node_->SetNodeTM(0, raised);
    evaluate(0);
    simSettings().domainDynamic = 1;
    evaluate(1);
    const Point3 once = node_->GetNodeTM(frameTime(1)).GetTrans();
    evaluate(1);
    EXPECT_EQ(node_->GetNodeTM(frameTime(1)).GetTrans(), once);
}

// The box moves only with a frame the solver simulates. A frame served from the RAM frame cache shows it
// where that frame left it and runs no container step; the next simulated frame goes on from where the
// simulation left it. A frame evaluated again without a step moves nothing either.
TEST_F(DynamicDomainTest, OnlySimulatedFramesMoveTheDomain) {
    Matrix3 raised;
    raised.SetTrans(Point3(0.0f, 0.0f, 30.0f));
    node_->SetNodeTM(0, raised);
    evaluate(0);
    SimSettings& s = simSettings();
    s.domainDynamic = 1;
    s.ramCache = 1;
    const auto height = [&](int frame) { return node_->GetNodeTM(frameTime(frame)).GetTrans().z; };
    std::vector<float> left(7, 0.0f); // where each simulated frame left the box
    for (int frame = 1; frame <= 6; ++frame) {
        evaluate(frame);
        left[std::size_t(frame)] = height(frame);
    }
    ASSERT_LT(left[6], left[3]) << "the box falls";
    const Point3 velocity = containerMotion().velocity;
    const unsigned stepped = steps();

    evaluate(3);
    EXPECT_EQ(steps(), stepped) << "frame 3 is served";
    EXPECT_EQ(height(3), left[3]) << "where frame 3 left the box";
    EXPECT_EQ(containerMotion().velocity, velocity) << "no container step";
    evaluate(7);
    EXPECT_EQ(steps(), stepped + 1);
    EXPECT_LT(height(7), left[6]) << "frame 7 falls on from frame 6, not from the served frame 3";
    EXPECT_GT(height(7), left[6] - 2.0f);

    s.ramCache = 0;
    s.autoResetOnRewind = 0;
    const float before = height(5);
    evaluate(5);
    EXPECT_EQ(steps(), stepped + 1) << "going back without the cache simulates nothing";
    EXPECT_EQ(height(5), before);
}

TEST_F(DynamicDomainTest, HandMotionMeasuresTheNodesMoveOverTheTickCounter) {
    SimSettings& s = simSettings();
    s.liveHandMotion = 1;
    evaluate(0);
    EXPECT_EQ(s.handSpeed, 0.0f) << "the first evaluation only remembers the pose";
    kfx::win32::advanceClock(100);
    Matrix3 moved;
    moved.SetTrans(Point3(10.0f, 0.0f, 0.0f));
    node_->SetNodeTM(frameTime(1), moved);
    evaluate(1);
    EXPECT_NEAR(s.handSpeed, 100.0f, 1e-3f) << "10 units in 100 ms";
    EXPECT_EQ(s.handSpin, 0.0f);
    kfx::win32::advanceClock(100);
    moved.RotateZ(0.1f);
    node_->SetNodeTM(frameTime(2), moved);
    evaluate(2);
    EXPECT_NEAR(s.handSpin, 1.0f, 0.01f) << "0.1 radians in 100 ms";
    s.liveHandMotion = 0;
    evaluate(3);
    EXPECT_EQ(s.handSpeed, 0.0f);
    EXPECT_EQ(s.handSpin, 0.0f);
}

} // namespace
