// Node roles and setting keys written in a kfx scene: given through the plug-in's panel, saved with the
// domain, loaded back unchanged, playing their keys during a simulation, and dropped by a new scene.
#include "plugin_test_support.h"

#include "commands.h"

#include <notify.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A domain kept small, a box collider, a sphere emitter, a fill-shape block, a floating crate and a lava
// source; the wave amplitude keyed from 0 at frame 0 to 800 at frame 10.
constexpr const char* kRolesScene = R"({
    "start": 0, "end": 12,
    "nodes": [
        {"name": "Domain", "object": {"class": "KestrineFluid"}},
        {"name": "Box01", "mesh": {"type": "box", "size": [20, 20, 20]}},
        {"name": "Tap", "mesh": {"type": "sphere", "radius": 5}},
        {"name": "Block", "mesh": {"type": "box", "size": [40, 40, 30]}},
        {"name": "Crate", "mesh": {"type": "box", "size": [8, 8, 8]}},
        {"name": "Lava", "mesh": {"type": "box", "size": [10, 10, 10]}}
    ],
    "settings": {"narrowBand": true, "bandWidth": 4, "substance": 2},
    "roles": {
        "colliders": ["Box01"],
        "emitters": ["Tap"],
        "fillShapes": ["Block"],
        "floaters": ["Crate"],
        "substanceSources": [{"substance": 3, "nodes": ["Lava"]}]
    },
    "settingKeys": [
        {"setting": "waveAmp", "frame": 0, "value": 0},
        {"setting": "waveAmp", "frame": 10, "value": 800}
    ],
    "actions": [
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["maxParticles", 1000]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["wwMax", 1000]},
        {"frame": 6, "call": "KestrineFluidEngine.getValue", "args": ["waveAmp"]},
        {"frame": 12, "call": "KestrineFluidEngine.getValue", "args": ["waveAmp"]}
    ]
})";

// The node lists a saved scene carries, by section tag: found by the payload's version and section count.
std::map<int32_t, std::vector<int32_t>> savedNodeLists(const std::string& bytes) {
    std::map<int32_t, std::vector<int32_t>> sections;
    const int32_t head[] = {1, 5, 1}; // version, five sections, the colliders' tag
    const std::string marker(reinterpret_cast<const char*>(head), sizeof head);
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos || at < 4) return sections;
    int32_t count = 0; // the word count before the payload; the file keeps no alignment
    std::memcpy(&count, bytes.data() + at - 4, sizeof count);
    if (count < 3) return sections;
    std::vector<int32_t> words(static_cast<std::size_t>(count));
    if (at + words.size() * 4 > bytes.size()) return sections;
    std::memcpy(words.data(), bytes.data() + at, words.size() * 4);
    const int widths[] = {0, 1, 4, 1, 2, 1};
    for (std::size_t w = 2; w + 1 < words.size();) {
        const int32_t tag = words[w], count = words[w + 1];
        const std::size_t end = w + 2 + std::size_t(count * widths[tag]);
        sections[tag].assign(words.begin() + std::ptrdiff_t(w + 2), words.begin() + std::ptrdiff_t(end));
        w = end;
    }
    return sections;
}

class SceneRolesTest : public FluidPluginTest {
protected:
    void SetUp() override {
        FluidPluginTest::SetUp();
        unload(); // each command loads the plug-in in a session of its own, as kfx does
        options.pluginFolder = (root / "plugins").string();
        scene = root / "roles.json";
        std::ofstream(scene) << kRolesScene;
    }
    int save(const fs::path& from, const fs::path& to) {
        return kfx::host::runSave(from.string(), to.string(), options, out, err);
    }
    kfx::host::CommandOptions options;
    fs::path scene;
    std::ostringstream out, err;
};

TEST_F(SceneRolesTest, RolesAndKeysSurviveSaveAndReload) {
    ASSERT_EQ(save(scene, root / "first.kfxscene"), 0) << err.str();
    ASSERT_EQ(save(root / "first.kfxscene", root / "second.kfxscene"), 0) << err.str();
    const std::string first = fileText(root / "first.kfxscene");
    const std::string second = fileText(root / "second.kfxscene");
    // The same scene, byte for byte, but for the settings record's measured read-outs (timings, colour
    // statistics) of the start frame each save evaluates.
    const std::size_t record = first.find(kSettingsMarker) + kSettingsMarker.size();
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(first.compare(0, record, second, 0, record) == 0);
    EXPECT_TRUE(first.compare(record + kSimSettingsSize, std::string::npos, second, record + kSimSettingsSize,
                              std::string::npos) == 0)
        << "key tracks, node lists and nodes load back unchanged";
    SimSettings s, again;
    ASSERT_TRUE(readSettings(first, s));
    ASSERT_TRUE(readSettings(second, again));
    EXPECT_EQ(again.resolution, s.resolution);
    EXPECT_EQ(again.waveAmp, s.waveAmp);
    EXPECT_EQ(again.substance, 3);

    const auto lists = savedNodeLists(first);
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists.at(1).size(), 1u) << "one collider";
    ASSERT_EQ(lists.at(2).size(), 4u) << "one emitter";
    EXPECT_EQ(lists.at(2)[2], 10000) << "full strength";
    EXPECT_EQ(lists.at(3).size(), 1u) << "one fill shape";
    ASSERT_EQ(lists.at(4).size(), 2u);
    EXPECT_EQ(lists.at(4)[1], 3) << "a lava source";
    EXPECT_EQ(lists.at(5).size(), 1u) << "one floater";
    const std::set<int32_t> handles = {lists.at(1)[0], lists.at(2)[0], lists.at(3)[0], lists.at(4)[0],
                                       lists.at(5)[0]};
    EXPECT_EQ(handles.size(), 5u) << "five different nodes";
    EXPECT_EQ(s.animateArmed, 0) << "ANIMATE was only armed to lay the keys";
    EXPECT_EQ(s.narrowBand, 1) << "settings entered at their controls";
    EXPECT_EQ(s.bandWidth, 4);
    EXPECT_EQ(s.keyedControls, 1);
    EXPECT_EQ(s.keyCount, 2);
}

TEST_F(SceneRolesTest, KeyedSettingsTakeTheirValuesWhileSimulating) {
    options.frames = std::make_pair(0, 12);
    ASSERT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();
    // An action reads the keys' value at its own frame, not the one the previous frame's evaluation wrote.
    EXPECT_NE(out.str().find("frame 6: KestrineFluidEngine.getValue -> 480"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("frame 12: KestrineFluidEngine.getValue -> 800"), std::string::npos)
        << out.str();
}

TEST_F(SceneRolesTest, KeysOnSettingsThatCannotBeAnimatedAreRefusedWithTheirLine) {
    struct Case {
        const char* setting;
        const char* error;
    };
    const Case cases[] = {
        {"noSuchSetting", "roles.json:2: the editor panel has no control for the setting \"noSuchSetting\""},
        {"resolution", "roles.json:2: the setting \"resolution\" cannot be animated"},
        {"statusText", "roles.json:2: the editor panel has no control for the setting \"statusText\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        err.str("");
        std::ofstream(scene) << R"({"nodes": [{"name": "Domain", "object": {"class": "KestrineFluid"}}],
            "settingKeys": [{"setting": ")"
                             << c.setting << R"(", "frame": 0, "value": 16}]})";
        EXPECT_EQ(save(scene, root / "bad.kfxscene"), 1);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(root / "bad.kfxscene"));
    }
}

TEST_F(SceneRolesTest, SettingsThePanelRefusesSayWhy) {
    struct Case {
        const char* setting;
        const char* value;
        const char* error;
    };
    const Case cases[] = {
        {"pressureIters", "2001",
         "roles.json:2: \"pressureIters\" is 2001, beyond what its control takes (0 to 2000: the slider's "
         "top "
         "is as far as it goes)"},
        {"fillHeight", "2",
         "roles.json:2: \"fillHeight\" is 2, beyond what its control takes (0 to 1: the slider's top is as "
         "far "
         "as it goes)"},
        {"domX", "0",
         "roles.json:2: \"domX\" is 0, beyond what its control takes (0.01953125 to 6144000: typed values "
         "reach 1024 times the slider's maximum)"},
        {"substance", "2.5",
         "roles.json:2: \"substance\" is 2.5; its list takes the whole number of an entry"},
        {"noSuchSetting", "1",
         "roles.json:2: the editor panel has no control for the setting \"noSuchSetting\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        err.str("");
        std::ofstream(scene) << R"({"nodes": [{"name": "Domain", "object": {"class": "KestrineFluid"}}],
            "settings": {")" << c.setting
                             << "\": " << c.value << "}}";
        EXPECT_EQ(save(scene, root / "bad.kfxscene"), 1);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(root / "bad.kfxscene"));
    }
}

TEST_F(SceneRolesTest, ANewSceneDropsRolesAndKeysButKeepsNodeKinds) {
    ASSERT_EQ(save(scene, root / "first.kfxscene"), 0) << err.str();
    std::string error;
    ASSERT_TRUE(loader.loadFolder(options.pluginFolder, error)) << error;
    ASSERT_TRUE(kfx::max::loadSceneFile((root / "first.kfxscene").string(), error)) << error;
    BroadcastNotification(NOTIFY_SYSTEM_PRE_NEW);
    // The domain still in the process saves what the new scene starts with.
    ASSERT_TRUE(kfx::max::saveSceneFile((root / "after.kfxscene").string(), error)) << error;
    const std::string after = fileText(root / "after.kfxscene");
    const auto lists = savedNodeLists(after);
    ASSERT_EQ(lists.size(), 5u);
    for (int32_t tag : {1, 2, 3, 5})
        EXPECT_TRUE(lists.at(tag).empty()) << "section " << tag;
    EXPECT_EQ(lists.at(4).size(), 2u) << "node kinds stay";
    // The key chunk: version 1, seven words, one track (Wave amplitude, 2095) of two keys.
    const int32_t keysHead[] = {1, 7, 1, 2095, 2};
    const std::string keys(reinterpret_cast<const char*>(keysHead), sizeof keysHead);
    EXPECT_NE(fileText(root / "first.kfxscene").find(keys), std::string::npos);
    EXPECT_EQ(after.find(keys), std::string::npos);
}

} // namespace
