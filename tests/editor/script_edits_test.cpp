// Settings that script calls change show at once in an open editor panel, as the panel's own edits do.
#include "panel_test_support.h"

#include "kfx_max_host.h"

#include <commctrl.h>

#include <fstream>

namespace {

TEST_F(PanelTest, ScriptCallsShowTheirSettingsInTheOpenPanel) {
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const auto call = [](const std::string& command) {
        const kfx::max::CallOutcome outcome = kfx::max::callCoreFunction(command, 0);
        EXPECT_TRUE(outcome.ok) << command << ": " << outcome.error;
        return outcome.result;
    };
    constexpr int kViscosity = 2015, kValueBox = 20000, kPlayFromCache = 2253;

    EXPECT_EQ(call("KestrineFluidEngine.setValue viscosity 300"), "true");
    EXPECT_EQ(SendMessageW(GetDlgItem(panel, kViscosity), TBM_GETPOS, 0, 0), 300);
    EXPECT_EQ(textOf(GetDlgItem(panel, kViscosity + kValueBox)), "300");
    // Held at what the value box reaches, and shown so.
    EXPECT_EQ(call("KestrineFluidEngine.setValue viscosity 1e9"), "true");
    EXPECT_EQ(SendMessageW(GetDlgItem(panel, kViscosity), TBM_GETPOS, 0, 0), 5000);
    EXPECT_EQ(textOf(GetDlgItem(panel, kViscosity + kValueBox)), "5120000");

    ASSERT_EQ(IsDlgButtonChecked(panel, kPlayFromCache), UINT(BST_UNCHECKED));
    std::ofstream(folder / "wave_0007.kes") << "a frame";
    EXPECT_EQ(call("KestrineFluidEngine.loadCache \"" + (folder / "wave_0007.kes").string() + "\""), "true");
    EXPECT_EQ(IsDlgButtonChecked(panel, kPlayFromCache), UINT(BST_CHECKED));
}

} // namespace
