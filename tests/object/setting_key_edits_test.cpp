// Key tracks driving the settings at each frame evaluation, the ANIMATE mode's keys, and the panel's key
// buttons.
#include "fluid_test_support.h"

#include "settings/control_bindings.h"
#include "editor/commands/key_commands.h"
#include "editor/commands/panel_commands.h"
#include "settings/setting_keys.h"

#include "kfx_win32_driver.h"

namespace {

constexpr int kViscosity = 2015;      // float slider
constexpr int kViscosityIters = 2016; // integer slider
constexpr int kResolution = 2000;     // sizes the grid: never keyed

class SettingKeyEditsTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        clearSettingKeys();
    }
    void TearDown() override {
        clearSettingKeys();
        FluidSceneTest::TearDown();
    }
    // Sets the scene time that slider moves and key buttons take as the current frame.
    static void atFrame(int frame) { GetCOREInterface()->SetTime(frameTime(frame), FALSE); }
    // The user moves a slider to `position` at the current frame.
    static void moveSlider(int controlId, int position) {
        // The row is dereferenced without a check, so controlId must have a slider row.
        sliderToSetting(*findSliderRow(controlId), position);
    }
    // Returns 0 both when the control has no track and when its track holds no keys.
    static std::size_t keyCount(int controlId) {
        for (const SettingKeyTrack& track : settingKeyTracks())
            if (track.controlId == controlId) return track.keys.size();
        return 0;
    }
};

// Traces: viscosity keys are 100 at frame 0 and 300 at frame 50, so frame 25 gives 200; iterations
// run from 3 to 4, giving 3.5; keyedControls counts 2 tracks and keyCount counts 4 keys;
// resolution never gets a key.
TEST_F(SettingKeyEditsTest, ArmedSlidersKeyThemselvesAndTheEvaluationPlaysTheKeysBack) {
    simSettings().animateArmed = 1;
    atFrame(0);
    moveSlider(kViscosity, 100);
    moveSlider(kViscosityIters, 3);
    atFrame(50);
    moveSlider(kViscosity, 300);
    moveSlider(kViscosityIters, 4);
    moveSlider(kResolution, 64);
    EXPECT_EQ(keyCount(kViscosity), 2u);
    EXPECT_EQ(keyCount(kResolution), 0u);

    simSettings().animateArmed = 0; // the keys play whether ANIMATE is armed or not
    // The return value is the number of tracks applied.
    EXPECT_EQ(evaluateSettingKeys(frameTime(25)), 2);
    EXPECT_FLOAT_EQ(simSettings().viscosity, 200.0f);
    EXPECT_EQ(simSettings().viscIters, 4) << "3.5 rounds away from zero";
    EXPECT_EQ(simSettings().keyedControls, 2);
    EXPECT_EQ(simSettings().keyCount, 4);
    // Frame 90 lies past the last key, so the last value holds.
    evaluateSettingKeys(frameTime(90));
    EXPECT_FLOAT_EQ(simSettings().viscosity, 300.0f);

    // A slider moved while not armed lays no key, and the next evaluation plays its keys over it.
    moveSlider(kViscosity, 50);
    EXPECT_EQ(keyCount(kViscosity), 2u);
    INode* node = addFluidNode();
    node->EvalWorldState(frameTime(0));
    // Evaluating a node at frame 0 plays the keys back, replacing the unkeyed slider edit with
    // 100.
    EXPECT_FLOAT_EQ(simSettings().viscosity, 100.0f);
}

TEST_F(SettingKeyEditsTest, AStoredTrackDrivesItsSettingOnlyAsFarAsTheSliderReaches) {
    // 2e9 is held at 2000 and -5 at 0, the limits the sliders reach.
    addSettingKey(2009, 0, 2e9f); // pressure iterations, from a damaged scene
    addSettingKey(kViscosity, 0, -5.0f);
    evaluateSettingKeys(0);
    EXPECT_EQ(simSettings().pressureIters, 2000) << "an amount of work stops at the slider's top";
    EXPECT_EQ(simSettings().viscosity, 0.0f);
}

// keyAllSettings keys a slider only when its current value differs from its track at the current
// frame, or when it has no track; without ANIMATE it lays no key.
TEST_F(SettingKeyEditsTest, RuleDrivenChangesKeyOnlyTheSlidersThatLeftTheirTrack) {
    simSettings().animateArmed = 1;
    atFrame(10);
    addSettingKey(kViscosity, frameTime(0), simSettings().viscosity);
    keyAllSettings();
    EXPECT_EQ(keyCount(kViscosity), 1u) << "on its track: no key";
    EXPECT_EQ(keyCount(kResolution), 0u);
    EXPECT_EQ(keyCount(kViscosityIters), 1u) << "no track: keyed";
    simSettings().viscosity += 10.0f;
    keyAllSettings();
    EXPECT_EQ(keyCount(kViscosity), 2u);
    simSettings().animateArmed = 0;
    clearSettingKeys();
    keyAllSettings();
    EXPECT_TRUE(settingKeyTracks().empty()) << "nothing without ANIMATE";
}

TEST_F(SettingKeyEditsTest, TheKeyButtonsKeyDeleteAndClear) {
    atFrame(20);
    const int keyed = keyEverySettingNow(nullptr);
    // Every keyable control gets a key at frame 20, one track each, and none of them is the
    // resolution.
    EXPECT_GT(keyed, 100);
    EXPECT_EQ(int(settingKeyTracks().size()), keyed);
    EXPECT_EQ(keyCount(kResolution), 0u);
    for (const SettingKeyTrack& track : settingKeyTracks())
        EXPECT_TRUE(isKeyableControl(track.controlId)) << track.controlId;

    atFrame(21);
    // No key sits at frame 21, so nothing is deleted there; at frame 20 one key goes from each
    // track, and the emptied tracks are dropped.
    EXPECT_EQ(deleteSettingKeysNow(nullptr), 0);
    atFrame(20);
    EXPECT_EQ(deleteSettingKeysNow(nullptr), keyed);
    EXPECT_TRUE(settingKeyTracks().empty()) << "tracks left without keys go";

    addSettingKey(kViscosity, 0, 7.0f);
    simSettings().viscosity = 3.0f;
    // The answer is queued before the clear button runs, because the button asks through a message
    // box.
    kfx::win32::queueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(runPanelButton(nullptr, 2514));
    EXPECT_EQ(settingKeyTracks().size(), 1u) << "declined";
    kfx::win32::queueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(runPanelButton(nullptr, 2514));
    EXPECT_TRUE(settingKeyTracks().empty());
    EXPECT_EQ(simSettings().viscosity, 3.0f) << "the values stay";
    const kfx::win32::MessageBoxCall& asked = kfx::win32::messageBoxCalls().back();
    EXPECT_EQ(asked.caption, "KestrineFX Dazuzi - clear all keys");
    // MB_DEFBUTTON2 makes the second button, No, the default.
    EXPECT_EQ(asked.type & MB_DEFBUTTON2, UINT(MB_DEFBUTTON2)) << "No is the default";
}

TEST_F(SettingKeyEditsTest, ControlsAreSetByTheirSettingsName) {
    struct Case {
        const char* setting;
        double value;
        bool set;
    };
    // A list is set by the setting its entries store, as its entry is picked, within its entries.
    const Case cases[] = {
        {"viscosity", 250.0, true},       {"viscIters", 7.0, true},
        {"animateArmed", 1.0, true},      {"substance", 3.0, true},
        {"substance", 2.5, false},        {"viscosity", NAN, false},
        {"noSuchSetting", 1.0, false},    {"", 1.0, false},
        {"statusText", 1.0, false},       {"foamPresetIndex", 7.0, true},
        {"foamPresetIndex", 11.0, false}, {"libraryIndex", 51.0, true},
        {"substance", 15.0, false},       {"debugChannel", 2.0, true},
        {"debugChannel", -1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // A list accepts only whole numbers within its entries: substance 2.5 and 15,
        // foamPresetIndex 11 and debugChannel -1 are refused, as are NaN, an unknown or empty name
        // and statusText.
        EXPECT_EQ(setPanelControl(nullptr, c.setting, c.value) != PanelControlOutcome::NotSet, c.set);
    }
    EXPECT_EQ(simSettings().viscosity, 250.0f);
    EXPECT_EQ(simSettings().viscIters, 7);
    EXPECT_EQ(simSettings().animateArmed, 1);
    EXPECT_EQ(simSettings().substance, 3);
    EXPECT_EQ(simSettings().foamPresetIndex, 7);
    EXPECT_EQ(simSettings().libraryIndex, 51);
    EXPECT_EQ(simSettings().activeDebugChannel, 2) << "the channel list's own command ran";
    // Armed, a slider set by name is keyed like one the user moved.
    atFrame(5);
    // animateArmed was set to 1 by the table, so viscosity is keyed at frame 5, while resolution
    // is set without a key.
    EXPECT_EQ(setPanelControl(nullptr, "viscosity", 10.0), PanelControlOutcome::SetAndKeyed);
    EXPECT_EQ(keyCount(kViscosity), 1u);
    EXPECT_EQ(setPanelControl(nullptr, "resolution", 32.0), PanelControlOutcome::Set) << "never keyed";
}

} // namespace
