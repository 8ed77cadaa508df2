// Controls greyed out with their switch stay so on every path that rewrites the settings or the panel: a
// factory reset, a preset, a loaded scene, a rebuild, a section unfolded, the panel opened again.
#include "tests/object/fluid_test_support.h"

#include "settings/control_bindings.h"
#include "editor/window/editor_window.h"
#include "editor/window/panel_state.h"
#include "kfx_win32_driver.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

class DependentControlsTest : public FluidSceneTest {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "kfx-dependants-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        kfx::win32::useRegistryFolder(folder.string());
        FluidSceneTest::SetUp();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        panelState() = PanelState();
        addFluidNode();
    }
    void TearDown() override {
        closeEditorPanel();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(false);
        FluidSceneTest::TearDown();
        panelState() = PanelState();
        kfx::win32::useRegistryFolder("");
        std::filesystem::remove_all(folder);
    }

    static HWND openPanel() {
        openEditorPanel(nullptr, nullptr);
        kfx::win32::pumpMessages();
        return editorPanelWindow();
    }
    static void click(int controlId) {
        const HWND control = GetDlgItem(editorPanelWindow(), controlId);
        ASSERT_NE(control, nullptr) << controlId;
        SendMessageW(control, BM_CLICK, 0, 0);
        kfx::win32::pumpMessages();
    }
    // The section header that shows `section`, clicked as the mouse clicks it.
    static void clickHeaderOf(int section) {
        const std::vector<int>& order = panelState().sectionOrder;
        const auto at = std::find(order.begin(), order.end(), section);
        ASSERT_NE(at, order.end());
        SendMessageW(editorPanelWindow(), WM_COMMAND,
                     MAKEWPARAM(kSectionHeaderIdBase + (at - order.begin()), 0), 0);
        kfx::win32::pumpMessages();
    }
    // What the switch's setting is after a factory reset.
    static bool defaultOf(int switchId) {
        SimSettings kept;
        std::memcpy(&kept, &simSettings(), sizeof kept);
        resetSettingsToDefaults();
        const bool on = checkboxSetting(switchId);
        std::memcpy(&simSettings(), &kept, sizeof kept);
        return on;
    }
};

TEST_F(DependentControlsTest, EveryPathLeavesTheDependantsGreyedAsTheirSwitchStands) {
    const std::string scene = (folder / "scene.kfxscene").string();
    struct Path {
        const char* name;
        std::function<void(const DependentControls&)> run;
        bool resetsTheSwitch; // else the path leaves it as it was, off
    };
    const Path paths[] = {
        {"factory reset", [](const DependentControls&) { click(2303); }, true},
        {"built-in preset", [](const DependentControls&) { click(2099); }, false},
        {"loaded scene",
         [&](const DependentControls& rule) {
             std::string error;
             ASSERT_TRUE(kfx::max::saveSceneFile(scene, error)) << error;
             click(rule.switchId); // on again, and the panel shows it
             ASSERT_TRUE(kfx::max::loadSceneFile(scene, error)) << error;
             // The scene before went with its fluid node, and the panel with it; opening the loaded
             // domain opens it again. Were it still open, its timer would see the settings replaced.
             if (!editorPanelWindow()) openPanel();
             kfx::win32::advanceClock(33);
         },
         false},
        {"rebuild (QUICK START)", [](const DependentControls&) { click(2217); }, false},
        {"section unfolded",
         [](const DependentControls& rule) {
             const int section = findControlRow(rule.dependants.front())->section;
             clickHeaderOf(section); // folded
             closeEditorPanel();
             openPanel();            // made without the section's controls
             clickHeaderOf(section); // unfolded: they are made now
         },
         false},
        {"panel opened again",
         [](const DependentControls&) {
             closeEditorPanel();
             openPanel();
         },
         false},
    };
    for (const DependentControls& rule : dependentControls()) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + ", switch " + std::to_string(rule.switchId));
            resetSettingsToDefaults();
            useSmallSimulation();
            closeEditorPanel();
            const HWND panel = openPanel();
            ASSERT_NE(panel, nullptr);
            if (checkboxSetting(rule.switchId)) click(rule.switchId); // off: the dependants greyed
            ASSERT_FALSE(checkboxSetting(rule.switchId));
            path.run(rule);
            const bool on = checkboxSetting(rule.switchId);
            EXPECT_EQ(on, path.resetsTheSwitch && defaultOf(rule.switchId));
            EXPECT_EQ(IsDlgButtonChecked(editorPanelWindow(), rule.switchId) == BST_CHECKED, on);
            for (const int id : rule.dependants)
                for (const int partner : {id, id + kCaptionIdOffset, id + kValueBoxIdOffset})
                    if (const HWND control = GetDlgItem(editorPanelWindow(), partner)) {
                        EXPECT_EQ(IsWindowEnabled(control) != FALSE, on) << partner;
                    }
            ASSERT_NE(GetDlgItem(editorPanelWindow(), rule.dependants.front()), nullptr);
        }
    }
}

} // namespace
