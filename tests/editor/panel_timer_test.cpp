// The panel's 33 ms tick: the controls follow a settings reset, the drag pump is armed only for live
// dragging, LIVE RUN advances a played cache by a host script and a live simulation by notifying, and a
// drag that interrupted playback restarts it.
#include "tests/editor/command_test_support.h"

#include "object/scene/drag_pump.h"

namespace {

constexpr const char* kAdvanceScript =
    "try( if sliderTime >= animationRange.end then sliderTime = animationRange.start else sliderTime += 1f "
    ")catch()";

class PanelTimerTest : public CommandTest {
protected:
    void tick() { SendMessageW(panel, WM_TIMER, kPanelRefreshTimer, 0); }
    void TearDown() override {
        enableDragPump(false);
        CommandTest::TearDown();
    }
};

TEST_F(PanelTimerTest, ControlsFollowASettingsReset) {
    add(2020);
    tick();
    simSettings().surfaceMesh = 1;
    tick();
    EXPECT_FALSE(checked(2020)) << "without a reset the panel is not rewritten every tick";
    resetSettingsToDefaults();
    simSettings().surfaceMesh = 1;
    tick();
    EXPECT_TRUE(checked(2020));
}

TEST_F(PanelTimerTest, DragPumpIsArmedOnlyForLiveDragging) {
    struct Case {
        bool liveRun, keepSimulating, armed;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{true, true, true}, Case{false, false, false}}) {
        simSettings().liveRun = c.liveRun;
        simSettings().keepSimulatingWhileDragging = c.keepSimulating;
        tick();
        EXPECT_EQ(dragPumpRegistered(), c.armed) << c.liveRun << c.keepSimulating;
    }
}

TEST_F(PanelTimerTest, LiveRunAdvancesAPlayedCacheByScript) {
    SimSettings& s = simSettings();
    s.liveRun = 1;
    s.playFromCache = 1;
    kfx::os::copyCut(s.cacheStem, std::string_view("C:\\sim\\wave"));
    tick();
    tick();
    ASSERT_EQ(kfx::max::maxscriptRecord().size(), 2u);
    EXPECT_EQ(kfx::max::maxscriptRecord()[0], kAdvanceScript);
    EXPECT_EQ(redraws.count, 0);
}

TEST_F(PanelTimerTest, LiveRunWithoutACacheNotifiesEveryTick) {
    SimSettings& s = simSettings();
    s.liveRun = 1;
    s.playFromCache = 1; // no stem picked: nothing to play
    tick();
    tick();
    EXPECT_EQ(redraws.count, 2);
    EXPECT_TRUE(kfx::max::maxscriptRecord().empty());
    s.liveRun = 0;
    tick();
    EXPECT_EQ(redraws.count, 2);
}

} // namespace
