// A press on the editor panel while LIVE RUN steps the simulation from the panel's timer: it returns
// once its command and the messages it posted are handled, however long each live step takes.
#include "plugin_test_support.h"

#include "editor_press.h"

#include <maxapi.h>

namespace {

// Viewports slower than the panel's 33 ms timer: each redraw, which a live step ends with, takes 40 ms.
class SlowViews : public RedrawViewsCallback {
public:
    void proc(Interface*) override {
        ++redraws;
        Sleep(40);
    }
    int redraws = 0;
};

class LiveRunPressTest : public FluidPluginTest {
protected:
    void SetUp() override {
        FluidPluginTest::SetUp();
        kfx::win32::useManualClock(true);
        GetCOREInterface()->RegisterRedrawViewsCallback(&views);
    }
    void TearDown() override {
        GetCOREInterface()->UnRegisterRedrawViewsCallback(&views);
        kfx::win32::useManualClock(false);
        FluidPluginTest::TearDown();
    }
    // Presses the control with this label on the editor panel.
    static bool press(const std::string& label, std::string& error) {
        kfx::host::PressTarget target;
        target.label = label;
        std::string pressed;
        return kfx::host::pressEditorControl(target, pressed, error);
    }
    SlowViews views;
};

TEST_F(LiveRunPressTest, APressReturnsWhenEveryLiveStepOutlastsThePanelsTimer) {
    ASSERT_NE(createFluidNode(), nullptr);
    std::string error;
    ASSERT_TRUE(press("LIVE RUN (ignore timeline)", error)) << error;
    bool liveRun = false;
    for (HWND top : kfx::win32::topLevelWindows())
        liveRun = liveRun || IsDlgButtonChecked(top, 2064) == BST_CHECKED;
    ASSERT_TRUE(liveRun);
    // Each press's command redraws, so the timer is due when the press pumps; each tick redraws again.
    for (const char* label : {"FILL & RESET", "E X P L O D E !", "FILL & RESET"}) {
        SCOPED_TRACE(label);
        const int redraws = views.redraws;
        const std::uint64_t before = kfx::win32::dispatchedMessages();
        ASSERT_TRUE(press(label, error)) << error;
        // At most a paint for each window and the timers' ticks once each.
        EXPECT_LE(kfx::win32::dispatchedMessages() - before,
                  std::uint64_t(kfx::win32::liveObjects().windows + 8));
        EXPECT_GT(views.redraws, redraws) << "the press and the live run redrew the views";
    }
}

} // namespace
