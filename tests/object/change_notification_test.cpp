// Change notification and the drag pump, observed from a dependent of each fluid object on the manual
// clock: who is told, how often while dragging or in live run, and when a drag asks to re-simulate.
#include "object/scene/change_notification.h"
#include "object/scene/drag_pump.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"

#include "kfx_max_host.h"
#include "platform/win32/kfx_win32_driver.h"

#include <hold.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A dependent of one fluid object that records the change announcements reaching it. Dropping its
// reference deletes the object, as the host does with a target nothing refers to.
class ChangeRecorder : public ReferenceMaker {
public:
    ChangeRecorder(ReferenceTarget* target, int index, std::vector<int>& log) : index_(index), log_(log) {
        ReplaceReference(0, target);
    }
    ~ChangeRecorder() override { DeleteAllRefs(); }
    SClass_ID SuperClassID() override { return 0; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target_; }
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle, PartID& partID, RefMessage message,
                               BOOL) override {
        if (message == REFMSG_CHANGE) {
            log_.push_back(index_);
            EXPECT_EQ(changeInt, FOREVER);
            EXPECT_EQ(partID, PartID(PART_GEOM | PART_DISPLAY));
        }
        return REF_SUCCEED;
    }

protected:
    void SetReference(int, RefTargetHandle target) override { target_ = target; }

private:
    RefTargetHandle target_ = nullptr;
    int index_;
    std::vector<int>& log_;
};

// Counts redraws and, when asked, broadcasts again from inside the redraw.
class RedrawProbe : public RedrawViewsCallback {
public:
    void proc(Interface*) override {
        ++redraws;
        if (notifyFromInside) notifyAllFluidObjects();
    }
    int redraws = 0;
    bool notifyFromInside = false;
};

class ChangeNotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        kfx::max::resetScene();
        resetSettingsToDefaults();
        kfx::win32::useManualClock(true);
        kfx::win32::advanceClock(10000); // well clear of any earlier playback and broadcast
        for (int i = 0; i < 2; ++i)
            recorders.push_back(std::make_unique<ChangeRecorder>(new KestrineFluidObject(), i, log));
        enableDragPump(true);
        settle();
    }
    void TearDown() override {
        release();
        kfx::max::setAnimPlaying(false);
        simSettings().liveRun = 0;
        redraw();
        consumeDragRelease();
        recorders.clear();
        enableDragPump(false);
        resetSettingsToDefaults();
        kfx::win32::useManualClock(false);
    }

    static void redraw() { GetCOREInterface()->RedrawViews(GetCOREInterface()->GetTime()); }
    // A redraw with nothing going on, well after the last broadcast; forgets what was announced so far.
    void settle() {
        kfx::win32::advanceClock(100);
        redraw();
        log.clear();
    }
    static void beginDrag() {
        theHold.Begin();
        kfx::win32::setKeyDown(VK_LBUTTON, true);
    }
    static void release() {
        kfx::win32::setKeyDown(VK_LBUTTON, false);
        while (theHold.Holding())
            theHold.Accept(_M("drag"));
    }
    // Broadcasts so far, checking that each reached both objects in construction order.
    int broadcasts() const {
        for (std::size_t i = 0; i < log.size(); ++i)
            EXPECT_EQ(log[i], int(i % 2)) << "announcement " << i;
        EXPECT_EQ(log.size() % 2, 0u);
        return int(log.size() / 2);
    }

    std::vector<int> log;
    std::vector<std::unique_ptr<ChangeRecorder>> recorders;
};

TEST_F(ChangeNotificationTest, BroadcastRedrawsOnceEvenWhenTheRedrawBroadcastsAgain) {
    RedrawProbe probe;
    probe.notifyFromInside = true;
    GetCOREInterface()->RegisterRedrawViewsCallback(&probe);
    notifyAllFluidObjects();
    GetCOREInterface()->UnRegisterRedrawViewsCallback(&probe);
    EXPECT_EQ(probe.redraws, 1);
    EXPECT_EQ(broadcasts(), 2);
}

TEST_F(ChangeNotificationTest, InvalidationAnnouncesWithoutRedrawing) {
    RedrawProbe probe;
    GetCOREInterface()->RegisterRedrawViewsCallback(&probe);
    invalidateAllFluidObjects();
    GetCOREInterface()->UnRegisterRedrawViewsCallback(&probe);
    EXPECT_EQ(probe.redraws, 0);
    EXPECT_EQ(broadcasts(), 1);
}

TEST_F(ChangeNotificationTest, WithoutTheHostInterfaceBroadcastStillAnnouncesAndThePumpStaysAsItIs) {
    kfx::max::setCoreInterfaceAvailable(false);
    notifyAllFluidObjects();
    enableDragPump(false);
    kfx::max::setCoreInterfaceAvailable(true);
    EXPECT_EQ(broadcasts(), 1);
    EXPECT_TRUE(dragPumpRegistered());
}

TEST_F(ChangeNotificationTest, DragWithoutLiveSimulationSendsNothing) {
    beginDrag();
    for (int i = 0; i < 10; ++i) {
        redraw();
        kfx::win32::advanceClock(10);
    }
    EXPECT_EQ(broadcasts(), 0);
    EXPECT_FALSE(dragPumpActive());
}

TEST_F(ChangeNotificationTest, DraggingReNotifiesAtMostEvery8Ms) {
    simSettings().keepSimulatingWhileDragging = 1;
    beginDrag();
    std::vector<int> broadcastAt; // ms since the drag began
    for (int ms = 0; ms <= 40; ++ms) {
        const int before = broadcasts();
        redraw();
        if (broadcasts() > before) broadcastAt.push_back(ms);
        kfx::win32::advanceClock(1);
    }
    EXPECT_EQ(broadcastAt, (std::vector<int>{0, 8, 16, 24, 32, 40}));
    EXPECT_TRUE(dragPumpActive());
    release();
    redraw();
    EXPECT_FALSE(dragPumpActive());
    EXPECT_FALSE(consumeDragRelease()); // the drag had nothing to do with playback
}

TEST_F(ChangeNotificationTest, LiveRunNotifiesOnRedrawsWithoutADrag) {
    simSettings().liveRun = 1;
    redraw();
    EXPECT_EQ(broadcasts(), 1);
    kfx::win32::advanceClock(5);
    redraw(); // 5 ms later: too soon
    EXPECT_EQ(broadcasts(), 1);
    kfx::win32::advanceClock(3);
    redraw();
    EXPECT_EQ(broadcasts(), 2);
    enableDragPump(false);
    kfx::win32::advanceClock(100);
    redraw();
    EXPECT_EQ(broadcasts(), 2);
    EXPECT_FALSE(dragPumpRegistered());
}

TEST_F(ChangeNotificationTest, DragAroundPlaybackIsPumpedAndAsksOnceToResimulate) {
    struct Case {
        const char* name;
        bool playingAtDrag;
        int msAfterPlayback;
        bool pumped;
    };
    const Case cases[] = {{"while playing", true, 0, true},
                          {"1.5 s after playback", false, 1500, true},
                          {"2.5 s after playback", false, 2500, false}};
    for (const Case& c : cases) {
        kfx::max::setAnimPlaying(true);
        redraw();
        if (!c.playingAtDrag) {
            kfx::max::setAnimPlaying(false);
            redraw();
        }
        kfx::win32::advanceClock(std::uint64_t(c.msAfterPlayback));
        log.clear();
        beginDrag();
        redraw();
        EXPECT_EQ(dragPumpActive(), c.pumped) << c.name;
        EXPECT_EQ(broadcasts(), c.pumped ? 1 : 0) << c.name;
        release();
        kfx::max::setAnimPlaying(false);
        redraw();
        EXPECT_FALSE(dragPumpActive()) << c.name;
        EXPECT_EQ(consumeDragRelease(), c.pumped) << c.name;
        EXPECT_FALSE(consumeDragRelease()) << c.name;
        kfx::win32::advanceClock(3000);
    }
}

} // namespace
