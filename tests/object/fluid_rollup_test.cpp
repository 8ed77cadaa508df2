// The fluid object's rollup in the command panel: opened and closed with the object's editing, its
// controls filled from the settings and refreshed every 250 ms, and the user's edits written back.
#include "fluid_test_support.h"

#include "platform/os/text.h"
#include "resources/fluid_resources.h"

#include "kfx_win32_driver.h"

#include <commctrl.h>
#include <maxapi.h>

#include <string>

namespace {

class FluidRollupTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        object = createFluid();
        ip = static_cast<IObjParam*>(GetCOREInterface());
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE);
        rollup = findRollup();
        ASSERT_NE(rollup, nullptr);
    }
    void TearDown() override {
        object->EndEditParams(ip, END_EDIT_REMOVEUI);
        if (!ownedByScene) object->DeleteThis();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(false);
        FluidSceneTest::TearDown();
    }

    // The page the command panel holds: the dialog whose mark-size track bar exists.
    static HWND findRollup() {
        for (HWND panel : kfx::win32::topLevelWindows())
            for (HWND page = GetWindow(panel, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
                if (GetDlgItem(page, IDC_ROLLUP_MARK_SIZE)) return page;
        return nullptr;
    }
    std::string text(int id) const {
        char16_t buffer[128] = {};
        GetDlgItemTextW(rollup, id, buffer, 128);
        return kfx::os::utf16ToUtf8(buffer);
    }
    bool checked(int id) const { return IsDlgButtonChecked(rollup, id) == BST_CHECKED; }

    KestrineFluidObject* object = nullptr;
    bool ownedByScene = false; // a node holds the object: the scene deletes it
    IObjParam* ip = nullptr;
    HWND rollup = nullptr;
};

TEST_F(FluidRollupTest, OpensTitledAndFilledFromTheSettings) {
    char16_t title[64] = {};
    GetWindowTextW(rollup, title, 64);
    EXPECT_EQ(kfx::os::utf16ToUtf8(title), "KestrineFX Dazuzi");
    EXPECT_TRUE(checked(IDC_ROLLUP_SHOW_MARK));
    EXPECT_TRUE(checked(IDC_ROLLUP_GIZMO_TICKS));
    const HWND track = GetDlgItem(rollup, IDC_ROLLUP_MARK_SIZE);
    EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMIN, 0, 0), 5);
    EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMAX, 0, 0), 500);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(text(IDC_ROLLUP_MARK_VALUE), "1.00");
    EXPECT_EQ(text(IDC_ROLLUP_CELL_SIZE), "cell size: -");
    EXPECT_EQ(text(IDC_ROLLUP_PARTICLES), "particles: 0");
    EXPECT_EQ(text(IDC_ROLLUP_OPEN_PANEL), "OPEN KestrineFX PANEL");
    EXPECT_EQ(text(IDC_ROLLUP_ABOUT), "ABOUT / HELP");
}

TEST_F(FluidRollupTest, TheUsersEditsGoStraightIntoTheSettings) {
    kfx::win32::dragTrackbarTo(GetDlgItem(rollup, IDC_ROLLUP_MARK_SIZE), 250);
    EXPECT_FLOAT_EQ(simSettings().markSize, 2.5f);
    EXPECT_EQ(text(IDC_ROLLUP_MARK_VALUE), "2.50");
    kfx::win32::click(GetDlgItem(rollup, IDC_ROLLUP_SHOW_MARK));
    EXPECT_EQ(simSettings().showMark, 0);
    kfx::win32::click(GetDlgItem(rollup, IDC_ROLLUP_GIZMO_TICKS));
    EXPECT_EQ(simSettings().gizmoTicks, 0);
}

TEST_F(FluidRollupTest, AnEditRebuildsTheFluidDomains) {
    INode* node = addFluidNode();
    node->EvalWorldState(0);
    simSettings().rippleVerts = 77; // every evaluation writes 0 here
    kfx::win32::click(GetDlgItem(rollup, IDC_ROLLUP_SHOW_MARK));
    EXPECT_EQ(simSettings().rippleVerts, 0);
}

TEST_F(FluidRollupTest, TheReadOutsFollowTheSettingsEveryQuarterSecond) {
    SimSettings& s = simSettings();
    s.tickCellSize = 2.0833f;
    s.simulatedParticles = 1234567;
    s.markSize = 1e9f; // outside the track: the thumb stays at its end
    kfx::win32::advanceClock(200);
    EXPECT_EQ(text(IDC_ROLLUP_PARTICLES), "particles: 0");
    kfx::win32::advanceClock(60);
    EXPECT_EQ(text(IDC_ROLLUP_CELL_SIZE), "cell size: 2.083 units");
    EXPECT_EQ(text(IDC_ROLLUP_PARTICLES), "particles: 1234567");
    EXPECT_EQ(SendDlgItemMessageW(rollup, IDC_ROLLUP_MARK_SIZE, TBM_GETPOS, 0, 0), 500);
}

// After a run with the gizmo ticks off (nothing measured the cell for them), the rollup shows the cell
// the solver simulates at, not a dash.
TEST_F(FluidRollupTest, AfterARunTheCellSizeIsTheSimulatedOne) {
    INode* node = addFluidNode(object);
    ownedByScene = true;
    simSettings().gizmoTicks = 0;
    node->EvalWorldState(frameTime(0));
    int nx = 0, ny = 0, nz = 0;
    float cell = 0.0f, ox = 0.0f, oy = 0.0f, oz = 0.0f;
    ASSERT_GT(getGridInfo(nx, ny, nz, cell, ox, oy, oz), 0);
    ASSERT_EQ(simSettings().tickCellSize, 0.0f);
    kfx::win32::advanceClock(250);
    char expected[64];
    std::snprintf(expected, sizeof expected, "cell size: %.3f units", cell);
    EXPECT_EQ(text(IDC_ROLLUP_CELL_SIZE), expected);
}

TEST_F(FluidRollupTest, EndingTheEditRemovesThePageAndItsTimer) {
    object->EndEditParams(ip, END_EDIT_REMOVEUI);
    EXPECT_FALSE(IsWindow(rollup));
    EXPECT_EQ(findRollup(), nullptr);
    simSettings().simulatedParticles = 5;
    kfx::win32::advanceClock(1000); // no refresh reaches a destroyed page
    refreshFluidRollup();
    object->BeginEditParams(ip, 0); // for TearDown's EndEditParams
}

} // namespace
