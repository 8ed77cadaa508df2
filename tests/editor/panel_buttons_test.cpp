// The panel's one-click buttons pressed on the panel: the settings and requests each writes, the foam
// presets, the scene shots and avalanche presets behind the fluid-object guard, the emitter buttons, the
// colour-window buttons with their messages, and SET FORCE MAP through the host's map browser.
#include "tests/editor/command_test_support.h"
#include "tests/editor/editor_test_support.h"

#include "editor/presets/foam_presets.h"
#include "tests/collider_meshes.h"
#include "tests/editor/named_map.h"
#include "platform/os/format_text.h"

#include <iparamb2.h>

#include <cmath>
#include <functional>

namespace {

// The cases press panel commands through CommandTest and then read the shared SimSettings record,
// using S() inside the table lambdas. ButtonTest runs a table of ButtonCase rows: an optional
// before step arranges settings, the press runs, check asserts, and exactly one redraw must follow
// when notifies is set, none otherwise. The shot and avalanche cases first press with the grid
// unsized to show the guard blocks any write, then set gridX so the press goes through. The map
// test queues an answer for the stubbed host browser before each press. The remaining cases read
// emitter entries, ramp fields and the panel's last message.
struct ButtonCase {
    const char* name;
    int button;
    std::function<void()> before;
    std::function<void()> check;
    bool notifies;
};

class ButtonTest : public CommandTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, WritesItsSettings) {
    const ButtonCase& c = GetParam();
    SimSettings& s = simSettings();
    // Both requests are cleared first, so check sees only what this press sets.
    s.resetRequest = 0;
    s.ramCacheClearRequest = 0;
    if (c.before) c.before();
    press(c.button);
    c.check();
    // The fixture counts redraw notifications. A press that changes nothing is expected to notify
    // no one.
    EXPECT_EQ(redraws.count, c.notifies ? 1 : 0);
}

// A short accessor so the lambdas in the table stay on one line.
SimSettings& S() {
    return simSettings();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonTest,
    ::testing::Values(
        ButtonCase{"FillAndResetRestartsFromAnEmptyCache", 2065, nullptr,
                   [] {
                       EXPECT_EQ(S().resetRequest, 1);
                       EXPECT_EQ(S().ramCacheClearRequest, 1);
                   },
                   true},
        ButtonCase{"ExplodeRequestsTheBlast", 2090, nullptr, [] { EXPECT_EQ(S().explodeRequest, 1); }, true},
        ButtonCase{"OceanScaleForA300UnitDomainIs100", 2200,
                   [] {
                       // A 300 x 120 x 80 domain is expected to give a world scale of 100.
                       S().domX = 300.0f;
                       S().domY = 120.0f;
                       S().domZ = 80.0f;
                   },
                   [] { EXPECT_FLOAT_EQ(S().worldScale, 100.0f); }, true},
        ButtonCase{"OceanScaleNeverLowersTheUsersScale", 2200,
                   [] {
                       // The button only raises worldScale. A user value of 150 survives, and
                       // since nothing changes, this row expects no redraw.
                       S().domX = S().domY = S().domZ = 300.0f;
                       S().worldScale = 150.0f;
                   },
                   [] { EXPECT_FLOAT_EQ(S().worldScale, 150.0f); }, false},
        ButtonCase{"OceanScaleStaysWithin200", 2200, [] { S().domX = S().domY = S().domZ = 0.0f; },
                   [] { EXPECT_FLOAT_EQ(S().worldScale, 200.0f); }, true},
        ButtonCase{"EveryParticleShownLiftsBothCapsTo1000", 2073, [] { S().simulatedParticles = 500; },
                   [] {
                       EXPECT_EQ(S().displayMax, 1000);
                       EXPECT_EQ(S().cloudCeiling, 1000);
                       EXPECT_EQ(S().dotCloud, 1);
                   },
                   true},
        ButtonCase{"EveryParticleShownFollowsALargeCount", 2073, [] { S().simulatedParticles = 2500000; },
                   [] { EXPECT_EQ(S().displayMax, 2500000); }, true},
        ButtonCase{"StairTumbleContainer", 2301, nullptr,
                   [] {
                       EXPECT_EQ(S().domainDynamic, 1);
                       EXPECT_EQ(S().worldFloor, 1);
                       EXPECT_FLOAT_EQ(S().containerMass, 0.25f);
                       EXPECT_FLOAT_EQ(S().containerBounce, 0.3f);
                       EXPECT_FLOAT_EQ(S().containerFriction, 0.45f);
                       EXPECT_FLOAT_EQ(S().containerTumble, 2.0f);
                   },
                   true},
        ButtonCase{"StopContainerResets", 2298, nullptr, [] { EXPECT_EQ(S().resetRequest, 1); }, true},
        ButtonCase{"ClassicColourScalesItsWindow", 2489,
                   [] {
                       // Starting from sceneScale 2, rank colouring on and bias 3, the button is
                       // expected to switch rank colouring off, fix the window at 0..500 and
                       // return the bias to 1.
                       S().sceneScale = 2.0f;
                       S().rankColour = 1;
                       S().rampBias = 3.0f;
                   },
                   [] {
                       EXPECT_EQ(S().rankColour, 0);
                       EXPECT_EQ(S().rampManual, 1);
                       EXPECT_FLOAT_EQ(S().rampMinVelocity, 0.0f);
                       EXPECT_FLOAT_EQ(S().rampMaxVelocity, 500.0f);
                       EXPECT_FLOAT_EQ(S().rampBias, 1.0f);
                   },
                   true},
        ButtonCase{"ClassicCoreSwitchesABCEOnAndGOff", 2347, [] { S().noSeparation = 1; },
                   [] {
                       EXPECT_EQ(S().noWarmStart + S().noAirScrub + S().noRestCalm + S().noSettleRamp, 4);
                       EXPECT_EQ(S().legacyViscosity, 0) << "D is not part of it";
                       EXPECT_EQ(S().noSeparation, 0);
                   },
                   true},
        ButtonCase{"SnowpackRebuild", 2426, nullptr, [] { EXPECT_EQ(S().terrainRebuildRequest, 1); }, true},
        ButtonCase{"FoamPresetOutsideTheListAppliesTheFirst", 2459,
                   [] {
                       // Index 11 lies outside the preset list, so preset 0 is applied. wwEnable
                       // starts at 0 to show the button switches the system on.
                       S().foamPresetIndex = 11;
                       S().wwEnable = 0;
                   },
                   [] {
                       EXPECT_FLOAT_EQ(S().wwRate, foamPreset(0).wwRate);
                       EXPECT_EQ(S().foamDepth, foamPreset(0).foamDepth);
                       EXPECT_EQ(S().wwEnable, 1) << "a preset on a disabled system would do nothing";
                       EXPECT_EQ(S().oceanFoamField, 1);
                   },
                   true},
        // SPINDRIFT: wind-blown mist only, so no bubbles and the mist system on.
        ButtonCase{"FoamPresetSwitchesTheSystemsItNames", 2459, [] { S().foamPresetIndex = 8; },
                   [] {
                       EXPECT_FLOAT_EQ(S().wwRate, 180.0f);
                       EXPECT_EQ(S().bubbleOn, 0);
                       EXPECT_EQ(S().splashOn, 1);
                       EXPECT_EQ(S().mistSpawn, 16);
                       EXPECT_EQ(S().mistOn, 1);
                   },
                   true}),
    [](const auto& info) { return info.param.name; });

TEST_F(CommandTest, FactoryResetForgetsSettingsAndNodeRoles) {
    add(2072);
    simSettings().domX = 777.0f;
    // The collider is registered by node handle so the factory reset has a node role to forget.
    addCollider(addMeshNode(boxMesh(Point3(0, 0, 0), Point3(1, 1, 1)))->GetHandle());
    press(2303);
    // 200 is the default domX, so the 777 set above was discarded.
    EXPECT_FLOAT_EQ(simSettings().domX, 200.0f);
    EXPECT_EQ(colliderCount(), 0);
    EXPECT_EQ(text(2072), "colliders: 0");
    EXPECT_EQ(simSettings().resetRequest, 1);
}

struct ShotCase {
    int button;
    float domX, domY, domZ;
    int resolution;
    float fillHeight;
    int perVoxel, maxParticles;
    bool mesh;
};

class SceneShotTest : public CommandTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(SceneShotTest, NeedsAFluidObjectThenWritesTheShot) {
    const ShotCase& c = GetParam();
    // The label control 2066 must exist for the shot to write its status text into it.
    add(2066);
    // The grid is still unsized, so the guard shows one message box and leaves domX at its default
    // of 200.
    press(c.button);
    EXPECT_FLOAT_EQ(simSettings().domX, 200.0f) << "the guard stops the shot";
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].caption, "KestrineFX Dazuzi");

    simSettings().gridX = 32; // a fluid object has sized its grid
    // Gravity and the point display are set away from what the shot writes, to prove the shot puts
    // them back to -981 and off.
    simSettings().gravity = -500.0f;
    simSettings().showFluidPoints = 1;
    simSettings().resetRequest = 0;
    press(c.button);
    const SimSettings& s = simSettings();
    EXPECT_FLOAT_EQ(s.domX, c.domX);
    EXPECT_FLOAT_EQ(s.domY, c.domY);
    EXPECT_FLOAT_EQ(s.domZ, c.domZ);
    EXPECT_EQ(s.resolution, c.resolution);
    EXPECT_FLOAT_EQ(s.fillHeight, c.fillHeight);
    EXPECT_EQ(s.particlesPerVoxel, c.perVoxel);
    EXPECT_EQ(s.maxParticles, c.maxParticles);
    EXPECT_FLOAT_EQ(s.gravity, -981.0f);
    EXPECT_EQ(s.poolGrow, 1);
    EXPECT_EQ(s.showFluidPoints, 0);
    EXPECT_EQ(s.resetRequest, 1);
    // The domain is printed with %.0f. For example, button 2306 must produce "domain 900x500x400,
    // res 192, mesh ON".
    EXPECT_EQ(text(2066),
              kfx::os::formatText(
                  "SHOT applied: domain %.0fx%.0fx%.0f, res %d, mesh %s - press FILL & RESET if "
                  "it does not refill",
                  double(c.domX), double(c.domY), double(c.domZ), c.resolution, c.mesh ? "ON" : "off"));
    EXPECT_EQ(kfx::os::fieldToUtf8(s.statusText), text(2066)) << "the panel's tick shows it from the record";
}

INSTANTIATE_TEST_SUITE_P(Buttons, SceneShotTest,
                         ::testing::Values(ShotCase{2306, 900, 500, 400, 192, 0.3f, 8, 6000000, true},
                                           ShotCase{2307, 400, 400, 260, 176, 0.22f, 8, 4000000, true},
                                           ShotCase{2537, 1400, 1000, 500, 200, 0.42f, 8, 9000000, true},
                                           ShotCase{2538, 300, 300, 420, 176, 0.62f, 8, 7000000, true},
                                           ShotCase{2539, 600, 600, 520, 192, 0.45f, 8, 8000000, true},
                                           ShotCase{2540, 900, 400, 180, 208, 0.12f, 8, 6000000, true},
                                           ShotCase{2541, 120, 120, 90, 224, 0.3f, 10, 8000000, true}));

TEST_F(CommandTest, AvalancheShotKeepsTheDomainAndLaysTheTerrain) {
    // gridX is set so the fluid-object guard lets the shot through.
    simSettings().gridX = 32;
    add(2066);
    press(2308);
    const SimSettings& s = simSettings();
    EXPECT_EQ(s.avalancheOn, 1);
    EXPECT_EQ(s.terrainResolution, 384);
    EXPECT_EQ(s.terrainRebuildRequest, 1);
    EXPECT_EQ(s.surfaceMesh, 0);
    EXPECT_EQ(s.dotCloud, 1);
    // The avalanche shot keeps the default domain of 200 and switches the surface mesh off, and
    // the label reports "mesh off".
    EXPECT_FLOAT_EQ(s.domX, 200.0f);
    EXPECT_NE(text(2066).find("mesh off"), std::string::npos) << text(2066);
}

struct AvalancheCase {
    const char* name;
    int button;
    const char* field;
    double expected;
};

class AvalanchePresetTest : public CommandTest, public ::testing::WithParamInterface<AvalancheCase> {};

TEST_P(AvalanchePresetTest, WritesItsLook) {
    const AvalancheCase& c = GetParam();
    simSettings().gridX = 32;
    // 0.5 is a non-default decay, so the peak row can show the still-peak preset leaves it as it
    // was.
    simSettings().fractureDecay = 0.5f; // left open by the still peak
    press(c.button);
    // The tolerance scales with the expected size, 1e-6 times the larger of 1 and its magnitude. A
    // weak-layer cohesion of 900000 may differ by 0.9, while 0.5 may differ only by 1e-6.
    EXPECT_NEAR(readField(c.field), c.expected, 1e-6 * std::max(1.0, std::fabs(c.expected)));
    EXPECT_EQ(simSettings().terrainRebuildRequest, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, AvalanchePresetTest,
    ::testing::Values(AvalancheCase{"PeakHoldsItsSlab", 2460, "slabRelease", 0},
                      AvalancheCase{"PeakWeakLayerIsStrong", 2460, "weakLayerCohesion", 900000},
                      AvalancheCase{"PeakKeepsTheUsersDecay", 2460, "fractureDecay", 0.5},
                      AvalancheCase{"PeakTurnsTheSolverOn", 2460, "avalancheOn", 1},
                      AvalancheCase{"SlabRunsFast", 2461, "voellmyXi", 4000},
                      AvalancheCase{"SlabErodes", 2461, "noErosionBelowSlope", 22},
                      AvalancheCase{"PowderLifts", 2462, "powderLift", 400},
                      AvalancheCase{"PowderCloudOn", 2462, "powderCloud", 1},
                      AvalancheCase{"WetSnowDeposits", 2463, "depositionSpeed", 6},
                      AvalancheCase{"MudIsDense", 2304, "snowDensity", 1600},
                      AvalancheCase{"MudHasNoPowder", 2304, "powderCloud", 0},
                      AvalancheCase{"MudReleasesItsSlab", 2304, "slabRelease", 1},
                      AvalancheCase{"ScreeDustSettles", 2305, "powderSettling", 0.55},
                      AvalancheCase{"ScreeReaches", 2305, "fractureReach", 9}),
    [](const auto& info) { return info.param.name; });

TEST_F(CommandTest, AvalanchePresetStopsWithoutAFluidObject) {
    // With no gridX set the guard stops the preset: the solver stays off and one message box is
    // shown.
    press(2462);
    EXPECT_EQ(simSettings().avalancheOn, 0);
    EXPECT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
}

TEST_F(CommandTest, EmitterShapeAndTemperatureComeFromTheirSliders) {
    INode* nozzle = addMeshNode(boxMesh(Point3(0, 0, 0), Point3(1, 1, 1)));
    putEmitterEntry({nozzle->GetHandle(), 0, 1.0f, 0});
    // The two trackbars are set to 2 and 40. After the press the emitter's type reads 2 and its
    // strength 0.4.
    SendMessageW(add(2078), TBM_SETPOS, TRUE, 2);
    SendMessageW(add(2079), TBM_SETPOS, TRUE, 40);
    press(2080);
    ASSERT_EQ(emitterCount(), 1);
    EXPECT_EQ(emitterEntries()[0].type, 2);
    EXPECT_FLOAT_EQ(emitterEntries()[0].strength, 0.4f);
}

TEST_F(CommandTest, LinkEmittersToTheFirstSelectedNode) {
    INode* nozzle = addMeshNode(boxMesh(Point3(0, 0, 0), Point3(1, 1, 1)));
    INode* boat = addMeshNode(boxMesh(Point3(5, 0, 0), Point3(6, 1, 1)));
    putEmitterEntry({nozzle->GetHandle(), 0, 1.0f, 0});
    GetCOREInterface()->SelectNode(boat);
    // The first selected node becomes the link for every emitter, stored as its handle.
    press(2081);
    EXPECT_EQ(emitterEntries()[0].link, boat->GetHandle());
    EXPECT_EQ(lastMessage(), "Emitters linked - they will move with the selected object's velocity.");

    // Pressing again with nothing selected clears the link back to handle 0.
    GetCOREInterface()->ClearNodeSelection();
    press(2081);
    EXPECT_EQ(emitterEntries()[0].link, 0u);
    EXPECT_EQ(lastMessage(), "No object selected - link cleared.");
}

struct RampCase {
    const char* name;
    float lowest, highest, percentile95;
    float bottom, top;
};

class RampFromDataTest : public CommandTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampFromDataTest, WindowTopIsThePercentile) {
    const RampCase& c = GetParam();
    SimSettings& s = simSettings();
    s.channelDataMin = c.lowest;
    s.channelDataMax = c.highest;
    s.channelDataMean = c.percentile95;
    press(2483);
    // Taking the window from the data also switches the ramp to manual.
    EXPECT_EQ(s.rampManual, 1);
    EXPECT_FLOAT_EQ(s.rampMinVelocity, c.bottom);
    EXPECT_FLOAT_EQ(s.rampMaxVelocity, c.top);
    // The message prints both ends with two decimals, for example "window now 10.00 .. 200.00".
    EXPECT_NE(
        lastMessage().find(kfx::os::formatText("window now %.2f .. %.2f", double(c.bottom), double(c.top))),
        std::string::npos)
        << lastMessage();
}

// Each row gives the data minimum, maximum and percentile, then the expected bottom and top.
// 10/400/200 gives 10..200. A percentile of 5, not above the minimum of 10, falls back to the
// maximum, 400. A range as small as 0.0009..0.001 is widened to 0..1.
INSTANTIATE_TEST_SUITE_P(Buttons, RampFromDataTest,
                         ::testing::Values(RampCase{"PercentileAboveTheMinimum", 10, 400, 200, 10, 200},
                                           RampCase{"PercentileAtTheMinimum", 10, 400, 5, 10, 400},
                                           // 90..100 is narrower than a fifth of 100: from 0 to the maximum.
                                           RampCase{"NarrowWindowOpensFromZero", 90, 110, 100, 0, 110},
                                           RampCase{"TinyRangeGetsAUnitTop", 0.0009f, 0.001f, 0.00095f, 0,
                                                    1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CommandTest, RampFromDataWithNothingMeasuredOnlyWarns) {
    // The channel data keeps its defaults, so the button only shows a warning box and leaves the
    // ramp in automatic mode.
    simSettings().rampManual = 0;
    press(2483);
    EXPECT_EQ(simSettings().rampManual, 0);
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_NE(kfx::win32::messageBoxCalls()[0].type & MB_ICONWARNING, 0u);
}

TEST_F(CommandTest, FitThisChannelKeepsTheWindowAsTheChannels) {
    SimSettings& s = simSettings();
    // With no channel being inspected, the press does nothing and requests no redraw.
    press(2486);
    EXPECT_EQ(redraws.count, 0) << "no channel inspected";
    s.activeDebugChannel = 1;
    s.channelMeasured[1] = 1;
    s.channelMeasuredMin[1] = 0.2f;
    s.channelMeasuredMax[1] = 0.9f;
    // The window's bottom comes from the channel's measured minimum, 0.2. Its top comes from
    // channelDataMean, 0.7, not the measured maximum of 0.9. Both values are also stored in the
    // per-channel slots for channel 1.
    s.channelDataMean = 0.7f;
    press(2486);
    EXPECT_FLOAT_EQ(s.rampMinVelocity, 0.2f);
    EXPECT_FLOAT_EQ(s.rampMaxVelocity, 0.7f);
    EXPECT_FLOAT_EQ(s.channelRampMin[1], 0.2f);
    EXPECT_FLOAT_EQ(s.channelRampMax[1], 0.7f);
}

TEST_F(CommandTest, ForceMapFromTheHostsMapBrowser) {
    // Constructed as test-owned, so a DeleteThis call on it does not free this stack object.
    NamedMap waves("Waves");
    add(2445);
    // Without a fluid object the button writes the explanation into the label and never opens the
    // browser.
    press(2440);
    EXPECT_EQ(text(2445), "force map: no fluid object in the scene to attach one to");
    EXPECT_TRUE(kfx::max::materialBrowseCalls().empty());

    KestrineFluidObject* object = createFluid();
    // A queued cancel still opens the browser, which is why two browser calls are counted later,
    // but the object's texmap slot stays empty.
    kfx::max::queueMaterialBrowseCancel();
    press(2440);
    IParamBlock2* block = newestFluidParamBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetTexmap(1, 0), nullptr) << "a cancelled browser changes nothing";

    // A queued pick places the chosen map in the block's texmap slot and turns forceMapOn on. The
    // browser is opened limited to maps.
    kfx::max::queueMaterialBrowsePick(&waves);
    press(2440);
    EXPECT_EQ(block->GetTexmap(1, 0), &waves);
    EXPECT_EQ(simSettings().forceMapOn, 1);
    ASSERT_EQ(kfx::max::materialBrowseCalls().size(), 2u);
    EXPECT_NE(kfx::max::materialBrowseCalls()[1].flags & BROWSE_MAPSONLY, 0u);

    // Button 2441 clears the slot and turns the force map off again.
    press(2441);
    EXPECT_EQ(block->GetTexmap(1, 0), nullptr);
    EXPECT_EQ(simSettings().forceMapOn, 0);
    object->DeleteThis();
}

} // namespace
