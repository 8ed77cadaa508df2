// Checkboxes and lists clicked on the panel: what each stores, the switches RESIM and PLAY FROM CACHE turn
// on and later undo (only their own), the further effects of the boxes that have them, which boxes tell the
// fluid objects, the collision controls greyed with COLLISION ENABLED, and the lists acting only on a
// changed selection.
#include "tests/editor/command_test_support.h"
#include "tests/editor/editor_test_support.h"

#include "io/impact_log.h"
#include "object/scene/scene_node_lists.h"
#include "tests/collider_meshes.h"
#include "tests/object/event_capture.h"

#include <algorithm>
#include <vector>

namespace {

// These are the four switches RESIM and PLAY FROM CACHE touch, read from and written to the shared
// SimSettings.
struct Switches {
    bool whitewater, ww2, playFromCache, liveRun;
};

void setSwitches(const Switches& s) {
    SimSettings& settings = simSettings();
    settings.wwEnable = s.whitewater;
    settings.ww2Preview = s.ww2;
    settings.playFromCache = s.playFromCache;
    settings.liveRun = s.liveRun;
}

Switches switches() {
    const SimSettings& s = simSettings();
    // The settings hold ints, and comparing with 0 turns them into bools so EXPECT_EQ compares
    // like with like.
    return {s.wwEnable != 0, s.ww2Preview != 0, s.playFromCache != 0, s.liveRun != 0};
}

void expectSwitches(const Switches& want, const char* when) {
    const Switches got = switches();
    EXPECT_EQ(got.whitewater, want.whitewater) << when;
    EXPECT_EQ(got.ww2, want.ww2) << when;
    EXPECT_EQ(got.playFromCache, want.playFromCache) << when;
    EXPECT_EQ(got.liveRun, want.liveRun) << when;
}

struct ResimCase {
    const char* name;
    Switches before, afterOff;
};

// Each case sets the four switches and presses RESIM (2223) twice. A switch that RESIM found on
// stays on after the second press; one that it turned on goes back off.
class ResimTest : public CommandTest, public ::testing::WithParamInterface<ResimCase> {};

TEST_P(ResimTest, TurnsOnWhatItNeedsAndUndoesOnlyWhatItTurnedOn) {
    const ResimCase& c = GetParam();
    setSwitches(c.before);
    // The four switch boxes and RESIM are put on the panel and refreshed, so check states can be
    // read as well as settings.
    for (int id : {2060, 2037, 2253, 2064, 2223})
        add(id);
    refreshEditorControls(panel);

    press(2223);
    // Whatever the start, the first press turns all four on and ticks their boxes.
    expectSwitches({true, true, true, true}, "RESIM on");
    for (int id : {2060, 2037, 2253, 2064})
        EXPECT_TRUE(checked(id)) << id;

    press(2223);
    expectSwitches(c.afterOff, "RESIM off");
    EXPECT_EQ(checked(2064), c.afterOff.liveRun);
    EXPECT_EQ(checked(2253), c.afterOff.playFromCache);
}

INSTANTIATE_TEST_SUITE_P(
    Checkboxes, ResimTest,
    ::testing::Values(ResimCase{"AllOff", {false, false, false, false}, {false, false, false, false}},
                      ResimCase{"LiveRunAlreadyOn", {false, false, false, true}, {false, false, false, true}},
                      ResimCase{
                          "WhitewaterAlreadyOn", {true, false, false, false}, {true, false, false, false}},
                      // RESIM brought live run but not the cache playback: live run is not its to take.
                      ResimCase{"CacheAlreadyOn", {false, false, true, false}, {false, false, true, true}},
                      ResimCase{"AllOn", {true, true, true, true}, {true, true, true, true}}),
    [](const auto& info) { return info.param.name; });

// PLAY FROM CACHE turns live run on with itself. Its second press turns live run off only if it
// was the one that turned it on. When the user had live run on already, two presses leave it on.
TEST_F(CommandTest, PlayFromCacheTakesBackOnlyTheLiveRunItBrought) {
    for (int id : {2253, 2064})
        add(id);
    press(2253);
    EXPECT_TRUE(simSettings().liveRun);
    EXPECT_TRUE(checked(2064));
    press(2253);
    EXPECT_FALSE(simSettings().liveRun);
    EXPECT_FALSE(checked(2064));

    simSettings().liveRun = 1;
    press(2253);
    press(2253);
    EXPECT_TRUE(simSettings().liveRun) << "live run the user had stays";
}

// One click case: optionally preset a field, click the box, then read a field. `notifies` says
// whether exactly one redraw must follow.
struct EffectCase {
    const char* name;
    int box;
    const char* presetField; // written before the click (null: nothing)
    double presetValue;
    const char* field; // what the click must leave
    double expected;
    bool notifies;
};

class CheckboxEffectTest : public CommandTest, public ::testing::WithParamInterface<EffectCase> {};

// The reset and cache-clear requests are zeroed, so a 1 after the click comes from the click. The
// refresh after the preset brings the panel's controls up to date before the press.
TEST_P(CheckboxEffectTest, StoresTheBoxAndRunsItsEffect) {
    const EffectCase& c = GetParam();
    SimSettings& s = simSettings();
    s.resetRequest = 0;
    s.ramCacheClearRequest = 0;
    add(c.box);
    if (c.presetField) writeField(c.presetField, c.presetValue);
    refreshEditorControls(panel);
    press(c.box);
    EXPECT_EQ(readField(c.field), c.expected);
    // Store-only boxes must leave the redraw count at 0.
    EXPECT_EQ(redraws.count, c.notifies ? 1 : 0);
}

// The colour-by-speed case gets meshColorMode 2 while auto-link is on. AutoLinkIsAPanelFlagOnly
// shows the mode left alone once auto-link is off.
INSTANTIATE_TEST_SUITE_P(
    Checkboxes, CheckboxEffectTest,
    ::testing::Values(
        EffectCase{"StableIdsAskForAReset", 2148, nullptr, 0, "resetRequest", 1, true},
        EffectCase{"RamCacheClearsTheCache", 2255, nullptr, 0, "ramCacheClearRequest", 1, true},
        EffectCase{"RamCacheResets", 2255, nullptr, 0, "resetRequest", 1, true},
        EffectCase{"SnowOnTerrainRelaysThePack", 2424, nullptr, 0, "terrainRebuildRequest", 1, true},
        EffectCase{"DomainAsSnowResets", 2432, nullptr, 0, "resetRequest", 1, true},
        EffectCase{"VramGuardOffReleasesTheHold", 2220, "vramHold", 1, "vramHold", 0, true},
        EffectCase{"DotCloudTakesTheMeshOutOfTheViewport", 2500, "meshInViewport", 1, "meshInViewport", 0,
                   true},
        EffectCase{"KeepSimulatingBringsLiveRun", 2430, "liveRun", 0, "liveRun", 1, true},
        EffectCase{"ColourByTemperatureNeedsTemperatures", 2265, "temperatureOn", 0, "temperatureOn", 1,
                   true},
        EffectCase{"ColourBySpeedFollowsTheMeshColour", 2062, "colorBySpeed", 0, "meshColorMode", 2, true},
        EffectCase{"PlainBoxStoresAndNotifies", 2020, "surfaceMesh", 1, "surfaceMesh", 0, true},
        EffectCase{"StoreOnlyBoxDoesNotNotify", 2063, "simWithTimeline", 1, "simWithTimeline", 0, false},
        EffectCase{"BisectBoxDoesNotNotify", 2340, "noWarmStart", 0, "noWarmStart", 1, false},
        EffectCase{"TerrainCapDoesNotNotify", 2236, "terrainCap", 1, "terrainCap", 0, false},
        EffectCase{"CityLinkDoesNotNotify", 2232, "impactExportOn", 0, "impactExportOn", 1, false}),
    [](const auto& info) { return info.param.name; });

// EventCapture collects the log from here on. Turning KEEP SIMULATING on while live run is off
// turns live run on and logs exactly one "live" entry.
TEST_F(CommandTest, KeepSimulatingSaysWhenItTurnedLiveRunOn) {
    const EventCapture events;
    add(2064);
    press(2430);
    EXPECT_TRUE(checked(2064));
    const std::vector<EventEntry> logged = events.logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_STREQ(logged[0].tag, "live");
    EXPECT_EQ(std::string(logged[0].message).rfind("KEEP SIMULATING WHILE I DRAG also turned LIVE RUN on", 0),
              0u);

    // The second press turns the box off and the third turns it back on. Live run was still on
    // from the first, so nothing more is logged.
    press(2430);
    press(2430);
    EXPECT_EQ(events.logged().size(), 1u) << "live run was on already";
}

// The city-link box sets an impact log path when on and empties it when off.
TEST_F(CommandTest, CityLinkArmsAndDisarmsTheImpactLog) {
    press(2232);
    EXPECT_FALSE(impactLogPath().empty());
    press(2232);
    EXPECT_TRUE(impactLogPath().empty());
}

TEST_F(CommandTest, AutoLinkIsAPanelFlagOnly) {
    // The auto-link box only flips the panel's flag: autoLinkSettings() becomes false and no
    // redraw is asked for.
    add(2482);
    refreshEditorControls(panel);
    press(2482);
    EXPECT_FALSE(autoLinkSettings());
    EXPECT_EQ(redraws.count, 0);
    // Without auto-link, colouring by speed leaves the mesh colour mode alone.
    simSettings().meshColorMode = 0;
    press(2062);
    EXPECT_EQ(simSettings().meshColorMode, 0);
}

// The rule for switch 2269 must name exactly these eight ids, in this order.
TEST_F(CommandTest, CollisionEnabledGreysTheEightCollisionControls) {
    const auto rule = std::find_if(dependentControls().begin(), dependentControls().end(),
                                   [](const DependentControls& r) { return r.switchId == 2269; });
    ASSERT_NE(rule, dependentControls().end());
    EXPECT_EQ(std::vector<int>(rule->dependants.begin(), rule->dependants.end()),
              (std::vector<int>{2070, 2071, 2092, 2093, 2098, 2116, 2270, 2536}));
    for (int id : rule->dependants)
        add(id);
    // A control outside the rule shows that greying reaches only the dependants.
    const HWND other = add(2074); // the emitters' button has nothing to do with collisions
    // collisionOn starts at 1, so the first press turns collisions off and greys the dependants.
    // The second press enables them again.
    simSettings().collisionOn = 1;
    add(2269);
    refreshEditorControls(panel);

    press(2269);
    EXPECT_FALSE(simSettings().collisionOn);
    for (int id : rule->dependants)
        EXPECT_FALSE(IsWindowEnabled(control(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(other));

    press(2269);
    for (int id : rule->dependants)
        EXPECT_TRUE(IsWindowEnabled(control(id))) << id;
}

// Setting the selection by hand and then sending a drop-down notice must not store it. Only a real
// pick stores index 4.
TEST_F(CommandTest, ListsActOnlyWhenTheSelectionChanges) {
    const HWND foam = add(2458);
    SendMessageW(foam, CB_SETCURSEL, 4, 0);
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(2458, CBN_DROPDOWN), LPARAM(foam));
    EXPECT_EQ(simSettings().foamPresetIndex, 0);
    kfx::win32::pickComboItem(foam, 4);
    EXPECT_EQ(simSettings().foamPresetIndex, 4);
    EXPECT_EQ(redraws.count, 0) << "the foam list only remembers its entry";

    // Picking item 2 of the debug list stores channel 1 in both the chosen and the active field.
    kfx::win32::pickComboItem(add(2484), 2);
    EXPECT_EQ(simSettings().debugChannel, 1);
    EXPECT_EQ(simSettings().activeDebugChannel, 1);
}

// With no sources, picking a substance only stores it. Once a mesh node has kind 1, a pick
// relabels it to the new substance, 5, and asks for a reset.
TEST_F(CommandTest, SubstanceListRelabelsEverySource) {
    const HWND substances = add(2438);
    simSettings().resetRequest = 0;
    kfx::win32::pickComboItem(substances, 3);
    EXPECT_EQ(simSettings().substance, 3);
    EXPECT_EQ(simSettings().resetRequest, 0) << "no sources: nothing to rebuild";

    INode* rock = addMeshNode(boxMesh(Point3(0, 0, 0), Point3(1, 1, 1)));
    setKindOf(rock->GetHandle(), 1);
    kfx::win32::pickComboItem(substances, 5);
    ASSERT_EQ(nodeKindCount(), 1);
    EXPECT_EQ(nodeKindEntries()[0].kind, 5);
    EXPECT_EQ(simSettings().resetRequest, 1);
}

// A value box's id is its setting's id plus kValueBoxIdOffset. Losing the focus commits the typed
// 250 to viscosity, the setting behind 2015.
TEST_F(CommandTest, ValueBoxCommitsWhenItLosesTheFocus) {
    add(2015);
    const HWND box =
        CreateWindowExW(0, TEXT("EDIT"), TEXT("250"), WS_CHILD | WS_VISIBLE, 10, 700, 80, 20, panel,
                        reinterpret_cast<HMENU>(INT_PTR(2015 + kValueBoxIdOffset)), nullptr, nullptr);
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(2015 + kValueBoxIdOffset, EN_KILLFOCUS), LPARAM(box));
    EXPECT_FLOAT_EQ(simSettings().viscosity, 250.0f);
}

} // namespace
