// When the editor panel opens and goes: editing a fluid object opens it, the rollup's buttons open it and the
// about window, deleting the scene's last fluid node closes it, and a scene reset destroys it.
#include "tests/object/fluid_test_support.h"

#include "editor/about/about_window.h"
#include "editor/window/editor_window.h"
#include "editor/window/panel_state.h"
#include "kfx_win32_driver.h"
#include "resources/fluid_resources.h"

#include <maxapi.h>

#include <cstdlib>
#include <filesystem>

// Declared with C linkage so a case can call the library's entry points directly. Only the
// scene-reset case brackets its body with them, and it expects LibInitialize to return 1.
extern "C" int LibInitialize();
extern "C" int LibShutdown();

namespace {

class EditorLifecycleTest : public FluidSceneTest {
protected:
    std::filesystem::path folder;
    IObjParam* ip = nullptr;

    // mkdtemp rewrites the XXXXXX in place, so the folder path is read back from pattern
    // afterwards. LOCALAPPDATA is pointed at that folder before the registry reload and the base
    // fixture's SetUp, so anything they derive from it lands in a folder that TearDown removes.
    // The manual clock and the fresh PanelState keep timers and layout from leaking between cases.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "kfx-lifecycle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("LOCALAPPDATA", folder.c_str(), 1);
        kfx::win32::reloadRegistry();
        FluidSceneTest::SetUp();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        panelState() = PanelState();
        ip = static_cast<IObjParam*>(GetCOREInterface());
    }
    // The panel and about window are closed before the session is reset, and the real clock is
    // restored. The panel state is cleared again after the base teardown, then the registry is
    // reloaded and this case's folder is deleted.
    void TearDown() override {
        closeEditorPanel();
        closeAboutWindow();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(false);
        FluidSceneTest::TearDown();
        panelState() = PanelState();
        kfx::win32::reloadRegistry();
        std::filesystem::remove_all(folder);
    }
    // Looks one level down from every top-level window, through each direct child page, and
    // returns the first dialog item with this id. Returns nullptr when no page has it.
    static HWND rollupButton(int id) {
        for (HWND top : kfx::win32::topLevelWindows())
            for (HWND page = GetWindow(top, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
                if (HWND button = GetDlgItem(page, id)) return button;
        return nullptr;
    }
};

} // namespace

// Closing the window only hides it: the rollup's button brings back the same handle, now visible.
TEST_F(EditorLifecycleTest, EditingOpensThePanelAndTheRollupReopensItAndTheAboutWindow) {
    INode* node = addFluidNode();
    KestrineFluidObject* object = fluidOf(node);
    object->BeginEditParams(ip, 0, nullptr);
    const HWND panel = editorPanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(IsWindowVisible(panel));
    kfx::win32::closeWindow(panel);
    EXPECT_FALSE(IsWindowVisible(panel));
    kfx::win32::click(rollupButton(IDC_ROLLUP_OPEN_PANEL));
    EXPECT_EQ(editorPanelWindow(), panel);
    EXPECT_TRUE(IsWindowVisible(panel));
    kfx::win32::click(rollupButton(IDC_ROLLUP_ABOUT));
    EXPECT_NE(aboutWindow(), nullptr);
    object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    EXPECT_EQ(editorPanelWindow(), panel); // the panel outlives the rollup
}

// With two fluid nodes, deleting one leaves the panel open, and only deleting the last one closes
// it.
TEST_F(EditorLifecycleTest, DeletingTheLastFluidNodeClosesThePanel) {
    INode* first = addFluidNode();
    INode* second = addFluidNode();
    fluidOf(first)->BeginEditParams(ip, 0, nullptr);
    fluidOf(first)->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    ASSERT_NE(editorPanelWindow(), nullptr);
    ip->DeleteNode(first);
    EXPECT_NE(editorPanelWindow(), nullptr);
    ip->DeleteNode(second);
    EXPECT_EQ(editorPanelWindow(), nullptr);
}

TEST_F(EditorLifecycleTest, ASceneResetDestroysThePanelAndScrollsBackToTheTop) {
    ASSERT_EQ(LibInitialize(), 1);
    INode* node = addFluidNode();
    fluidOf(node)->BeginEditParams(ip, 0, nullptr);
    fluidOf(node)->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    const HWND panel = editorPanelWindow();
    ASSERT_NE(panel, nullptr);
    // The panel is scrolled down first, so an offset of 0 after the reset shows that the reset
    // cleared the scroll state as well as destroying the window.
    kfx::win32::wheel(panel, 4, 4, -240);
    kfx::max::resetScene();
    EXPECT_EQ(editorPanelWindow(), nullptr);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_EQ(panelState().scrollOffset, 0);
    LibShutdown();
}
