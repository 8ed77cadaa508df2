// The built-in presets and the material library: what each preset leaves in the settings record, the
// keep-domain switch, the closing steps each preset runs, the buttons scripts reach by number, and library
// entries applied over their base presets.
#include "editor/presets/builtin_preset_values.h"
#include "editor/presets/combo_contents.h"
#include "editor/presets/material_library.h"
#include "editor/commands/panel_commands.h"
#include "editor/presets/presets.h"
#include "editor_test_support.h"
#include "settings/control_ranges.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

class PresetTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Values no preset writes by accident: a user's own domain and settings the closing steps own.
        SimSettings& s = simSettings();
        s.domX = 333, s.domY = 222, s.domZ = 111, s.resolution = 77;
        s.apic = 0, s.bedDrag = 7, s.internalFriction = 7, s.showWetMap = 1;
        s.resetRequest = 0, s.ramCacheClearRequest = 0;
    }
};

struct PresetOutcome {
    int id;
    float domX, domY, domZ;
    int resolution;
    // Closing step 5 sets apic; step 1 clears bedDrag, step 2 internalFriction, step 3 showWetMap. A preset
    // that starts later keeps its own (or the earlier) value.
    int apic;
    float bedDrag, internalFriction;
    int showWetMap;
};

// clang-format off
constexpr PresetOutcome kOutcomes[] = {
    {2099, 150, 150, 120, 96, 1, 0, 0, 0},          // WATER: base domain, every closing step
    {2108, 24, 24, 32, 112, 1, 0, 0, 0},            // GLASS OF WATER: steps 4-5, its own zeros
    {2100, 1200, 1200, 400, 128, 1, 2, 0, 0},       // OCEAN: from step 2, its own bed drag
    {2106, 6000, 6000, 1500, 672, 0, 7, 7, 1},      // OCEAN 100M: no closing step at all
    {2107, 2400, 1000, 900, 224, 1, 3.5f, 0, 0},    // TSUNAMI: from step 2
    {2113, 20, 20, 30, 96, 1, 0, 0, 0},             // BEER: every step, base resolution
    {2101, 40, 40, 64, 128, 1, 0, 0, 0},            // HONEY: steps 4-5
    {2109, 30, 30, 24, 128, 1, 0, 0, 0},            // CHOCOLATE / SAUCE: steps 4-5
    {2102, 600, 400, 200, 160, 1, 0, 0, 0},         // LAVA: step 5 only
    {2110, 480, 320, 320, 128, 1, 1.5f, 0, 0},      // WATER + LAVA: step 5 only
    {2111, 200, 200, 100, 128, 1, 0, 33, 0},        // SAND: steps 4-5, its own friction
    {2112, 600, 300, 180, 144, 1, 2.5f, 25, 0},     // WATER + SAND: from step 3
    {2103, 300, 300, 200, 120, 1, 0, 43, 0},        // SNOW: steps 4-5
};
// clang-format on

TEST_F(PresetTest, EveryBuiltInPresetWritesItsValuesOverTheBase) {
    ASSERT_EQ(builtInPresets().size(), std::size(kOutcomes));
    for (const PresetOutcome& expected : kOutcomes) {
        SCOPED_TRACE(expected.id);
        SetUp();
        ASSERT_TRUE(applyBuiltInPreset(expected.id, false));
        const SimSettings& s = simSettings();
        EXPECT_EQ(s.domX, expected.domX);
        EXPECT_EQ(s.domY, expected.domY);
        EXPECT_EQ(s.domZ, expected.domZ);
        EXPECT_EQ(s.resolution, expected.resolution);
        EXPECT_EQ(s.apic, expected.apic);
        EXPECT_EQ(s.bedDrag, expected.bedDrag);
        EXPECT_EQ(s.internalFriction, expected.internalFriction);
        EXPECT_EQ(s.showWetMap, expected.showWetMap);
        EXPECT_EQ(s.resetRequest, 1) << "every built-in preset restarts the simulation";
        EXPECT_EQ(s.ramCacheClearRequest, 1);
    }
}

TEST_F(PresetTest, KeepDomainKeepsTheUsersDomainWhateverThePresetSays) {
    for (const PresetOutcome& preset : kOutcomes) {
        SCOPED_TRACE(preset.id);
        SetUp();
        ASSERT_TRUE(applyBuiltInPreset(preset.id, true));
        const SimSettings& s = simSettings();
        EXPECT_EQ(s.domX, 333.0f);
        EXPECT_EQ(s.domY, 222.0f);
        EXPECT_EQ(s.domZ, 111.0f);
        EXPECT_EQ(s.resolution, 77);
        EXPECT_EQ(s.apic, preset.apic) << "the rest of the preset still applies";
    }
}

TEST_F(PresetTest, PresetsWriteOnlyTheFieldsTheyName) {
    for (const BuiltInPreset& preset : builtInPresets()) {
        SCOPED_TRACE(preset.id);
        // Every byte of the record set to a pattern no preset writes.
        std::memset(&simSettings(), 0x5A, sizeof(SimSettings));
        SimSettings before;
        std::memcpy(&before, &simSettings(), sizeof before);
        ASSERT_TRUE(applyBuiltInPreset(preset.id, false));
        std::vector<bool> named(sizeof(SimSettings), false);
        const auto mark = [&](std::span<const PresetWrite> writes) {
            for (const PresetWrite& w : writes) {
                const std::size_t size = w.type == PresetFieldType::Byte ? 1 : 4;
                std::fill(named.begin() + w.offset, named.begin() + w.offset + size, true);
            }
        };
        mark(presetBaseWrites());
        mark(preset.values);
        for (int step = preset.firstClosingStep; step <= kClosingStepCount; ++step)
            mark(closingStepWrites(step));
        const auto* after = reinterpret_cast<const unsigned char*>(&simSettings());
        const auto* was = reinterpret_cast<const unsigned char*>(&before);
        for (std::size_t i = 0; i < sizeof(SimSettings); ++i) {
            if (!named[i]) {
                ASSERT_EQ(after[i], was[i]) << "byte " << i;
            }
        }
    }
}

TEST_F(PresetTest, WaterAfterLavaTurnsTheTemperatureColouringBackOff) {
    ASSERT_TRUE(applyBuiltInPreset(2102, false));
    EXPECT_EQ(simSettings().temperatureOn, 1);
    EXPECT_EQ(simSettings().debugChannel, 1);
    EXPECT_EQ(simSettings().colorByTemperature, 1);
    ASSERT_TRUE(applyBuiltInPreset(2099, false));
    EXPECT_EQ(simSettings().temperatureOn, 0);
    EXPECT_EQ(simSettings().debugChannel, 0);
    EXPECT_EQ(simSettings().colorByTemperature, 0);
}

TEST_F(PresetTest, ShotButtonsWriteTheBaseAloneAndOtherIdsNothing) {
    ASSERT_TRUE(applyBuiltInPreset(2306, false)); // SHOT: BREAKING WAVE
    EXPECT_EQ(simSettings().domX, 150.0f);
    EXPECT_EQ(simSettings().resolution, 96);
    EXPECT_EQ(simSettings().apic, 0) << "no closing step";
    SetUp();
    SimSettings before;
    std::memcpy(&before, &simSettings(), sizeof before);
    for (int id : {2104, 2105, 2464, 2465, 2466, 2180, 2098, 2114, 0, -1}) {
        EXPECT_FALSE(applyBuiltInPreset(id, false)) << id;
        EXPECT_EQ(std::memcmp(&before, &simSettings(), sizeof before), 0) << id;
    }
}

TEST_F(PresetTest, ScriptsNumberThePresetButtonsInPanelOrder) {
    EXPECT_EQ(presetButtonCount(), 21);
    simSettings().presetsKeepDomain = 0;
    struct Case {
        int index;
        const char* label;
        int resolution; // what the applied preset leaves
    };
    const Case cases[] = {
        {0, "WATER (tank / pour)", 96},
        {3, "OCEAN 100M  (100M water + 100M foam, fits 24 GB)", 672},
        {4, "SHOT: BREAKING WAVE   (press, then render frame 60)", 96},
        {11, "SHOT: MERCURY         (liquid metal, beads and mirrors)", 96},
        {12, "TSUNAMI (huge, fast, violent)", 224},
        {20, "SNOW (cohesive granular)", 120},
    };
    for (const Case& c : cases) {
        simSettings().resolution = 77;
        EXPECT_EQ(applyPresetByIndex(c.index), c.label);
        EXPECT_EQ(simSettings().resolution, c.resolution) << c.index;
    }
    simSettings().presetsKeepDomain = 1;
    EXPECT_EQ(applyPresetByIndex(1), "GLASS OF WATER (small, high-res)");
    EXPECT_EQ(simSettings().resolution, 120) << "the user's switch holds for scripts too";
    for (int outside : {-1, 21, 64}) {
        SimSettings before;
        std::memcpy(&before, &simSettings(), sizeof before);
        EXPECT_EQ(applyPresetByIndex(outside), "") << outside;
        EXPECT_EQ(std::memcmp(&before, &simSettings(), sizeof before), 0) << outside;
    }
}

TEST_F(PresetTest, PresetButtonsFollowTheKeepDomainCheckbox) {
    simSettings().presetsKeepDomain = 1;
    ASSERT_TRUE(runPanelButton(panel, 2107));
    EXPECT_EQ(simSettings().domX, 333.0f);
    EXPECT_EQ(simSettings().waveSpacing, 2000.0f);
    simSettings().presetsKeepDomain = 0;
    ASSERT_TRUE(runPanelButton(panel, 2107));
    EXPECT_EQ(simSettings().domX, 2400.0f);
}

struct LibraryCase {
    int selected;
    int applied; // the entry the selection names, 0 outside the library
    float domX;  // the base preset's domain
    float viscosity, cohesion, damping;
    int granular;
    float yieldStress, internalFriction; // granular values, else the base preset's
    int thermal, whitewater;
};

TEST_F(PresetTest, LibraryEntriesApplyTheirBasePresetThenTheirPhysics) {
    simSettings().presetsKeepDomain = 0;
    const LibraryCase cases[] = {
        {0, 0, 150, 0.6f, 0.15f, 0.02f, 0, 8, 0, 0, 1},  // fresh water over WATER
        {40, 40, 200, 3, 0.3f, 0.1f, 1, 15, 33, 0, 0},   // dry sand over SAND
        {37, 37, 600, 12, 0.42f, 0.06f, 0, 8, 0, 1, 0},  // molten steel over LAVA
        {46, 46, 300, 5, 0.55f, 0.14f, 1, 16, 38, 0, 0}, // packed snow over SNOW
        {99, 0, 150, 0.6f, 0.15f, 0.02f, 0, 8, 0, 0, 1}, // outside: entry 0
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.selected);
        SetUp();
        simSettings().presetsKeepDomain = 0;
        simSettings().libraryIndex = c.selected;
        ASSERT_TRUE(runPanelButton(panel, 2465));
        const SimSettings& s = simSettings();
        EXPECT_EQ(s.libraryIndex, c.applied);
        EXPECT_EQ(s.domX, c.domX);
        EXPECT_EQ(s.viscosity, c.viscosity);
        EXPECT_EQ(s.cohesion, c.cohesion);
        EXPECT_EQ(s.damping, c.damping);
        EXPECT_EQ(s.sepStrength, 1.0f);
        EXPECT_EQ(s.granularOn, c.granular);
        EXPECT_EQ(s.yieldStress, c.yieldStress);
        EXPECT_EQ(s.internalFriction, c.internalFriction);
        EXPECT_EQ(s.temperatureOn, c.thermal);
        EXPECT_EQ(s.wwEnable, c.whitewater);
        EXPECT_EQ(s.resetRequest, 1);
    }
}

TEST_F(PresetTest, TheLibraryListShowsEveryEntryAndSelectsTheStoredOne) {
    simSettings().libraryIndex = 41;
    const HWND combo = child(TEXT("COMBOBOX"), CBS_DROPDOWNLIST, 2464);
    ASSERT_TRUE(fillControlCombo(combo, 2464));
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), kLibraryEntryCount);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 41);
    WCHAR name[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 51, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(kfx::os::utf16ToUtf8(name), "GRAIN  Cement powder");
    EXPECT_FALSE(selectLibraryEntry(52));
    EXPECT_EQ(simSettings().libraryIndex, 41);
    EXPECT_TRUE(selectLibraryEntry(5));
    EXPECT_EQ(simSettings().libraryIndex, 5);
}

} // namespace

// What the defaults, every built-in preset and every material library entry write lies within what the
// controls take: a scene saved after any of them loads back without a setting held.
TEST_F(PresetTest, EveryValueTheProductWritesItselfIsOneItsControlTakes) {
    const auto held = [](const char* what) {
        SimSettings copy;
        std::memcpy(&copy, &simSettings(), sizeof copy);
        std::string names;
        holdSettingsInRange(copy, [&names](std::string_view name, double before, double after) {
            names += std::string(name) + " " + std::to_string(before) + " -> " + std::to_string(after) + "\n";
        });
        EXPECT_EQ(names, "") << what;
    };
    resetSettingsToDefaults();
    held("the defaults");
    for (const BuiltInPreset& preset : builtInPresets()) {
        resetSettingsToDefaults();
        simSettings().presetsKeepDomain = 0;
        ASSERT_TRUE(applyBuiltInPreset(preset.id, false));
        held(("built-in preset " + std::to_string(preset.id)).c_str());
    }
    for (int entry = 0; entry < kLibraryEntryCount; ++entry) {
        resetSettingsToDefaults();
        simSettings().presetsKeepDomain = 0;
        simSettings().libraryIndex = entry;
        ASSERT_TRUE(runPanelButton(panel, 2465));
        held(("library entry " + std::to_string(entry)).c_str());
    }
}
