// The editor window as built from the control table, driven as a user would: its own procedure sends each
// click and pick to its command, and its 33 ms timer drives LIVE RUN.
#include "tests/editor/panel_test_support.h"

#include "editor/combo_contents.h"
#include "editor/control_table.h"
#include "editor/panel_state.h"
#include "kfx_max_host.h"

#include <commctrl.h>

namespace {

void clickButton(HWND panel, int controlId) {
    const HWND button = GetDlgItem(panel, controlId);
    ASSERT_NE(button, nullptr) << controlId;
    SendMessageW(button, BM_CLICK, 0, 0);
}

TEST_F(PanelTest, BuiltPanelRunsItsCommands) {
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    SimSettings& s = simSettings();

    s.worldScale = 1.0f;
    s.domX = 300.0f;
    clickButton(panel, 2200);
    EXPECT_FLOAT_EQ(s.worldScale, 100.0f);

    ASSERT_TRUE(IsDlgButtonChecked(panel, 2269));
    clickButton(panel, 2269);
    EXPECT_EQ(s.collisionOn, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(panel, 2093)));

    kfx::win32::pickComboItem(GetDlgItem(panel, 2458), 7);
    EXPECT_EQ(s.foamPresetIndex, 7);
    clickButton(panel, 2459);
    EXPECT_FLOAT_EQ(s.foamLife, 48.0f);

    clickButton(panel, 2253);
    EXPECT_EQ(s.liveRun, 1);
    EXPECT_TRUE(IsDlgButtonChecked(panel, 2064));
}

// A list shows the entry its setting stores after any path that rewrites the settings, as the sliders and
// checkboxes do: here a factory reset after every list was picked away from its default.
TEST_F(PanelTest, ListsShowTheirSettingsAfterAFactoryReset) {
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    std::vector<int> lists;
    for (const ControlRow& row : controlTable())
        if (row.kind == ControlKind::Combo) lists.push_back(row.controlId);
    ASSERT_FALSE(lists.empty());
    for (const int id : lists) {
        const HWND list = GetDlgItem(panel, id);
        ASSERT_NE(list, nullptr) << id;
        kfx::win32::pickComboItem(list, 2);
        ASSERT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
    }
    clickButton(panel, 2303);
    for (const int id : lists) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SendMessageW(GetDlgItem(panel, id), CB_GETCURSEL, 0, 0), comboSelection(id));
        EXPECT_NE(comboSelection(id), 2);
    }
}

TEST_F(PanelTest, TimerAdvancesAPlayedCacheOneFrameATick) {
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    SimSettings& s = simSettings();
    s.liveRun = 1;
    s.playFromCache = 1;
    kfx::os::copyCut(s.cacheStem, std::string_view("/sim/wave"));
    kfx::max::clearMaxscriptRecord();
    kfx::win32::advanceClock(3 * 33);
    EXPECT_EQ(kfx::max::maxscriptRecord().size(), 3u);
    s.liveRun = 0;
    kfx::max::clearMaxscriptRecord();
}

} // namespace
