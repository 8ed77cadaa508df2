// Dependent-setting rules, each as settings before, the user's action, and settings after; and the guard
// that stops scene commands until a fluid object exists.
#include "editor/setting_rules.h"
#include "editor_test_support.h"

#include <functional>
#include <vector>

namespace {

// One setting in a rule case: `field` names it, `value` is what is written before the action or
// expected after it. `index` picks an element of an array field, such as a per-channel ramp bound,
// and stays 0 for a scalar setting.
struct FieldValue {
    const char* field;
    double value;
    int index = 0;
};

// One rule scenario. `autoLink` decides whether dependent settings follow the user's change.
// `before` is laid over the defaults, and `action` plays the user's single step on the panel. Only
// the fields in `after` are checked, so a case says nothing about any setting it leaves out.
struct RuleCase {
    const char* name;
    bool autoLink;
    std::vector<FieldValue> before;
    std::function<void(EditorTest&, HWND panel)> action;
    std::vector<FieldValue> after;
};

} // namespace

// Adds two things to the editor fixture's panel and settings helpers: driving a slider the way the
// user would, and running a table of rule cases one after another.
class SettingRules : public EditorTest {
public:
    // Drags the slider's thumb to the position that shows `value`, as the user would.
    void moveSlider(int controlId, double value) {
        // The row supplies the binding, scale and offset that turn a setting value into a thumb
        // position. A control id with no slider row fails the test here, before any window is
        // touched.
        const ControlRow* row = findSliderRow(controlId);
        ASSERT_NE(row, nullptr);
        HWND trackbar = GetDlgItem(panel, controlId);
        // The trackbar is made on demand, so a case can move a control it never set up. A trackbar
        // that already exists is reused.
        if (!trackbar) trackbar = addSlider(*row);
        // Integer settings move in whole slider steps, so their position is value / step. Float
        // settings invert the row's linear mapping. For example, with scale 0.01 and offset 0, a
        // value of 2.5 maps to position 250.
        const double position = row->binding == ControlBinding::Int32 ? value / sliderIntegerStep(*row)
                                                                      : (value - row->offset) / row->scale;
        // Trackbar positions are integers, so the position is rounded to the nearest stop before
        // the drag.
        kfx::win32::dragTrackbarTo(trackbar, int(std::lround(position)));
    }
    void run(const RuleCase& c) {
        // Every case starts from defaults, so a field written by an earlier case cannot leak into
        // a later one.
        resetSettingsToDefaults();
        // The auto-link mode is set before the action, so the rules it triggers see this case's
        // mode.
        setAutoLinkSettings(c.autoLink);
        // Fields are written in list order over the reset defaults. Fields not listed keep their
        // default values.
        for (const FieldValue& f : c.before)
            writeField(f.field, f.value, f.index);
        // The action receives the fixture and the panel window, so it can drive a control or call
        // a panel handler directly.
        c.action(*this, panel);
        // The 1e-4 tolerance covers values that the settings store as float, such as 2.8 / 3. A
        // failure names the case, the field and its index.
        for (const FieldValue& f : c.after)
            EXPECT_NEAR(readField(f.field, f.index), f.value, 1e-4)
                << c.name << ": " << f.field << "[" << f.index << "]";
    }
};

TEST_F(SettingRules, SliderCouplings) {
    // `move` builds an action that captures the id and value by copy, so the lambda stays valid
    // after the factory call. It casts back to SettingRules because the action type only takes the
    // base fixture.
    const auto move = [](int id, double value) {
        return [=](EditorTest& test, HWND) { static_cast<SettingRules&>(test).moveSlider(id, value); };
    };
    const RuleCase cases[] = {
        {"hot fluid made viscous is coloured by temperature",
         true,
         {{"temperatureOn", 1}, {"viscosity", 150}, {"colorBySpeed", 1}, {"meshColorMode", 2}},
         move(2015, 250),
         {{"viscosity", 250}, {"colorByTemperature", 1}, {"colorBySpeed", 0}, {"meshColorMode", 1}}},
        {"without auto-link only the viscosity moves",
         false,
         {{"temperatureOn", 1}, {"viscosity", 150}, {"colorBySpeed", 1}, {"meshColorMode", 2}},
         move(2015, 250),
         {{"viscosity", 250}, {"colorByTemperature", 0}, {"colorBySpeed", 1}, {"meshColorMode", 2}}},
        {"cold fluid keeps its colours",
         true,
         {{"temperatureOn", 0}, {"viscosity", 150}, {"colorBySpeed", 1}},
         move(2015, 250),
         {{"colorByTemperature", 0}, {"colorBySpeed", 1}}},
        {"finer grid scales the kernel radii",
         true,
         {{"resolution", 96}, {"meshSplatRadius", 2.8}, {"meshFoamRadius", 1.3}},
         move(2000, 192),
         {{"meshSplatRadius", 5.6}, {"meshFoamRadius", 2.6}}},
        {"coarser grid scales them down",
         true,
         {{"resolution", 96}, {"meshSplatRadius", 2.8}, {"meshFoamRadius", 1.3}},
         move(2000, 32),
         {{"meshSplatRadius", 2.8 / 3}, {"meshFoamRadius", 1.3 / 3}}},
        {"radii stop at their lower limits",
         true,
         {{"resolution", 1024}, {"meshSplatRadius", 2.8}, {"meshFoamRadius", 1.3}},
         move(2000, 32),
         {{"meshSplatRadius", 0.2}, {"meshFoamRadius", 0.3}}},
        // A resolution set elsewhere (preset, script, typed value) is the ratio's base, not an older move.
        {"ratio to the resolution before the move",
         true,
         {{"resolution", 128}, {"meshSplatRadius", 3.2}, {"meshFoamRadius", 1.3}},
         move(2000, 130),
         {{"meshSplatRadius", 3.2 * 130 / 128}, {"meshFoamRadius", 1.3 * 130 / 128}}},
        {"clusters get working stiffness, break force and hardness",
         true,
         {{"clusterCells", 0}, {"clusterStiffness", 0}, {"clusterBreakForce", 0}, {"iceHardness", 0.2}},
         move(2241, 500),
         {{"clusterCells", 500},
          {"clusterStiffness", 120},
          {"clusterBreakForce", 360},
          {"iceHardness", 0.2}}},
        {"clusters switched off change nothing",
         true,
         {{"clusterCells", 300}, {"clusterStiffness", 0}},
         move(2241, 0),
         {{"clusterStiffness", 0}}},
        {"debug slider picks the channel in effect",
         true,
         {{"activeDebugChannel", -1}},
         move(2272, 3),
         {{"debugChannel", 3}, {"activeDebugChannel", 3}}},
        {"ramp minimum pushes the maximum up",
         true,
         {{"rampMinVelocity", 10}, {"rampMaxVelocity", 120}},
         move(2479, 150),
         {{"rampMinVelocity", 150}, {"rampMaxVelocity", 151}}},
        {"ramp maximum pulls the minimum down, not below 0",
         true,
         {{"rampMinVelocity", 10}, {"rampMaxVelocity", 120}},
         move(2480, 0.5),
         {{"rampMinVelocity", 0}, {"rampMaxVelocity", 0.5}}},
        {"ramp window that stays open is kept",
         true,
         {{"rampMinVelocity", 10}, {"rampMaxVelocity", 120}},
         move(2480, 100),
         {{"rampMinVelocity", 10}, {"rampMaxVelocity", 100}}},
    };
    // All cases share one fixture and one panel. The reset inside `run` is what keeps them apart.
    for (const RuleCase& c : cases)
        run(c);
}

// With temperatures on and viscosity 300, the rule reports that it changed something. After the
// user turns colour by speed back on, a second call returns false and leaves that choice alone.
TEST_F(SettingRules, ViscosityRuleFiresOnceUntilTheUserClearsTheColour) {
    SimSettings& s = simSettings();
    s.temperatureOn = 1;
    s.viscosity = 300.0f;
    EXPECT_TRUE(applyViscosityRule());
    s.colorBySpeed = 1;
    EXPECT_FALSE(applyViscosityRule());
    EXPECT_EQ(s.colorBySpeed, 1);
}

// The refresh after a rule shows the settings the rule changed.
TEST_F(SettingRules, PanelShowsWhatARuleChanged) {
    // Both sliders exist before the move, so the refresh after the rule has a control for the
    // dependent radius to update.
    addSlider(2000);
    addSlider(2022);
    // From the default resolution of 96, moving to 192 doubles the splat radius. The panel shows
    // 5.6, and the thumb sits at 560 on that slider.
    moveSlider(2000, 192);
    EXPECT_EQ(valueText(2022), "5.6");
    EXPECT_EQ(thumb(2022), 560);
}

// `toggle` wraps a checkbox handler with the checked state it is given. `pick` calls the channel
// combo handler with an entry index. In the cases, entry 0 follows the colour mode, and entry N
// selects channel N - 1, so pick(2) gives colorChannel 1.
TEST_F(SettingRules, CheckboxAndComboCouplings) {
    const auto toggle = [](void (*handler)(HWND, bool), bool checked) {
        return [=](EditorTest&, HWND panel) { handler(panel, checked); };
    };
    const auto pick = [](int entry) {
        return [=](EditorTest&, HWND panel) { channelComboPicked(panel, entry); };
    };
    // The first channel's live ramp maximum is edited to 77 between switches. Coming back must
    // restore 77, so each channel's window is saved when the combo leaves it.
    const auto pickTwice = [](int first, int second) {
        return [=](EditorTest&, HWND panel) {
            channelComboPicked(panel, first);
            simSettings().rampMaxVelocity = 77.0f; // the user's window on the first channel
            channelComboPicked(panel, second);
            channelComboPicked(panel, first);
        };
    };
    // Some couplings hold even without auto-link. Colour by temperature still switches
    // temperatures on, the channel switch still swaps ramp windows, and colour by speed still
    // clears the active debug channel.
    const RuleCase cases[] = {
        {"colour by speed on",
         true,
         {{"colorByTemperature", 1}, {"meshColorMode", 1}, {"activeDebugChannel", 2}},
         toggle(colorBySpeedToggled, true),
         {{"colorBySpeed", 1}, {"colorByTemperature", 0}, {"meshColorMode", 2}, {"activeDebugChannel", -1}}},
        {"colour by speed off",
         true,
         {{"colorBySpeed", 1}, {"meshColorMode", 2}},
         toggle(colorBySpeedToggled, false),
         {{"colorBySpeed", 0}, {"meshColorMode", 0}}},
        {"colour by speed off keeps another mode",
         true,
         {{"colorBySpeed", 1}, {"meshColorMode", 3}},
         toggle(colorBySpeedToggled, false),
         {{"meshColorMode", 3}}},
        {"colour by speed without auto-link",
         false,
         {{"colorByTemperature", 1}, {"meshColorMode", 1}, {"activeDebugChannel", 2}},
         toggle(colorBySpeedToggled, true),
         {{"colorByTemperature", 1}, {"meshColorMode", 1}, {"activeDebugChannel", -1}}},
        {"colour by temperature on switches temperatures on",
         true,
         {{"colorBySpeed", 1}, {"temperatureOn", 0}},
         toggle(colorByTemperatureToggled, true),
         {{"colorByTemperature", 1}, {"colorBySpeed", 0}, {"meshColorMode", 1}, {"temperatureOn", 1}}},
        {"colour by temperature needs temperatures even without auto-link",
         false,
         {{"colorBySpeed", 1}, {"temperatureOn", 0}},
         toggle(colorByTemperatureToggled, true),
         {{"colorBySpeed", 1}, {"meshColorMode", 0}, {"temperatureOn", 1}}},
        {"colour by temperature off",
         true,
         {{"colorByTemperature", 1}, {"meshColorMode", 1}, {"temperatureOn", 1}},
         toggle(colorByTemperatureToggled, false),
         {{"meshColorMode", 0}, {"temperatureOn", 1}}},
        {"temperatures on with a viscous fluid",
         true,
         {{"viscosity", 400}, {"colorBySpeed", 1}},
         toggle(temperatureToggled, true),
         {{"temperatureOn", 1}, {"colorByTemperature", 1}, {"colorBySpeed", 0}, {"meshColorMode", 1}}},
        {"temperatures on without auto-link",
         false,
         {{"viscosity", 400}, {"colorBySpeed", 1}},
         toggle(temperatureToggled, true),
         {{"temperatureOn", 1}, {"colorByTemperature", 0}, {"colorBySpeed", 1}}},
        {"channel picked: its window comes live, the old one is kept",
         true,
         {{"colorChannel", 0}, {"rampMinVelocity", 5}, {"rampMaxVelocity", 250}},
         pick(2),
         {{"debugChannel", 1},
          {"activeDebugChannel", 1},
          {"colorChannel", 1},
          {"rampMinVelocity", 0},
          {"rampMaxVelocity", 1},
          {"channelRampMin", 5, 0},
          {"channelRampMax", 250, 0}}},
        {"channel switch works without auto-link",
         false,
         {{"colorChannel", 0}},
         pick(3),
         {{"colorChannel", 2}, {"rampMaxVelocity", 50}}},
        {"follow colour mode keeps the live channel",
         true,
         {{"colorChannel", 3}, {"debugChannel", 3}, {"activeDebugChannel", 3}, {"rampMaxVelocity", 8}},
         pick(0),
         {{"activeDebugChannel", -1}, {"debugChannel", 3}, {"colorChannel", 3}, {"rampMaxVelocity", 8}}},
        {"switching away and back restores the window",
         true,
         {{"colorChannel", 0}},
         pickTwice(1, 2),
         {{"colorChannel", 0}, {"rampMinVelocity", 0}, {"rampMaxVelocity", 77}}},
    };
    // Each case runs through the same reset, write, act and compare sequence.
    for (const RuleCase& c : cases)
        run(c);
}

// The checkbox is made before the handler runs, so the handler has a control to tick.
TEST_F(SettingRules, TemperatureCheckboxFollowsColourByTemperature) {
    const HWND temperature = addCheckbox(2258);
    colorByTemperatureToggled(panel, true);
    EXPECT_EQ(SendMessageW(temperature, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// The static label gives the guard somewhere to write its status line. Clearing the prompt records
// makes the message box count start at 0. With gridX at 1, the guard treats the scene as having no
// fluid object.
TEST_F(SettingRules, GuardStopsCommandsUntilAFluidObjectHasAGrid) {
    child(TEXT("STATIC"), 0, 2066);
    kfx::win32::clearPromptRecords();
    simSettings().gridX = 1;
    // A byte copy of the whole settings struct lets the memcmp below prove that the guard writes
    // no setting at all.
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&simSettings()),
                                            reinterpret_cast<unsigned char*>(&simSettings()) +
                                                sizeof(SimSettings));
    // True means the command must stop.
    EXPECT_TRUE(requireFluidObject(panel));
    EXPECT_EQ(0, std::memcmp(before.data(), &simSettings(), sizeof(SimSettings)));
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    const kfx::win32::MessageBoxCall& box = kfx::win32::messageBoxCalls()[0];
    EXPECT_EQ(box.caption, "KestrineFX Dazuzi");
    EXPECT_EQ(box.text,
              "There is no KestrineFluid object in the scene yet.\n\nCreate > Geometry > KestrineFX > "
              "KestrineFluid, drag one out, then press the shot preset again.");
    EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(text(2066),
              "No KestrineFluid object in the scene - create one first, then press the shot again.");

    // Once the grid has 96 cells along X, the guard lets the command through and shows no second
    // message box.
    simSettings().gridX = 96;
    EXPECT_FALSE(requireFluidObject(panel));
    EXPECT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
}
