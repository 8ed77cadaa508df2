// Control bindings on stand-in controls: position <-> setting over every slider, what each format shows,
// clamped stores, checkbox bindings, the refresh and the cached label texts.
#include "editor_test_support.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// Every slider with a setting gives back the position it stored, at both ends and inside.
TEST(ControlBindings, EverySliderPositionRoundTrips) {
    resetSettingsToDefaults();
    int sliders = 0;
    for (const ControlRow& row : controlTable()) {
        if (row.kind != ControlKind::Slider || row.binding == ControlBinding::None) continue;
        ++sliders;
        for (const int position :
             {row.min, row.max, row.min + (row.max - row.min) / 3, (row.min + row.max) / 2,
              std::min(row.min + 1, row.max), std::max(row.max - 1, row.min)}) {
            sliderToSetting(row, position);
            EXPECT_EQ(sliderPosition(row), position) << "control " << row.controlId << " " << row.fieldName;
        }
    }
    EXPECT_EQ(sliders, 287);
    resetSettingsToDefaults();
}

// Positions far outside any range cannot overflow an integer field.
TEST(ControlBindings, IntegerStoresStopShortOfTheFieldsLimits) {
    resetSettingsToDefaults();
    sliderToSetting(*findSliderRow(2004), std::numeric_limits<int>::max()); // x 1000
    EXPECT_EQ(simSettings().maxParticles, 2100000000);
    sliderToSetting(*findSliderRow(2452), std::numeric_limits<int>::min());
    EXPECT_EQ(simSettings().gpuDevice, -2100000000);
    resetSettingsToDefaults();
}

TEST(ControlBindings, SlotsAndValuesById) {
    resetSettingsToDefaults();
    EXPECT_EQ(settingFloatSlot(2006), &simSettings().gravity);
    EXPECT_EQ(settingIntSlot(2000), &simSettings().resolution);
    // The Debug slider and the Channel combo share one setting; a 0/1 checkbox can be an integer setting.
    EXPECT_EQ(settingIntSlot(2272), &simSettings().debugChannel);
    EXPECT_EQ(settingIntSlot(2484), &simSettings().debugChannel);
    EXPECT_EQ(settingIntSlot(2046), &simSettings().flatMode);
    EXPECT_EQ(settingFloatSlot(2000), nullptr);
    EXPECT_EQ(settingIntSlot(2006), nullptr);
    EXPECT_EQ(settingIntSlot(2228), nullptr); // a 32-bit flag that is only a checkbox
    EXPECT_EQ(settingFloatSlot(2078), nullptr);
    float value = 7.0f;
    EXPECT_TRUE(settingValueById(2004, &value));
    EXPECT_EQ(value, 2000000.0f);
    EXPECT_FALSE(settingValueById(2079, &value));
    EXPECT_EQ(value, 2000000.0f);
}

TEST(ControlBindings, CheckboxesReadAnyNonZeroAsChecked) {
    resetSettingsToDefaults();
    simSettings().meshWeld = 7; // one-byte flag
    simSettings().gridShow = 2; // 32-bit flag
    simSettings().foamOnSurface = 0;
    EXPECT_TRUE(checkboxSetting(2313));
    EXPECT_TRUE(checkboxSetting(2492));
    EXPECT_FALSE(checkboxSetting(2228));
    EXPECT_TRUE(setCheckboxSetting(2228, true));
    EXPECT_EQ(simSettings().foamOnSurface, 1);
    EXPECT_TRUE(setCheckboxSetting(2313, false));
    EXPECT_EQ(simSettings().meshWeld, 0);
    // The auto-link switch lives outside the record.
    EXPECT_TRUE(setCheckboxSetting(2482, false));
    EXPECT_FALSE(autoLinkSettings());
    EXPECT_FALSE(checkboxSetting(2482));
    setAutoLinkSettings(true);
    EXPECT_TRUE(checkboxSetting(2482));
    // Ids without a checkbox field change nothing.
    EXPECT_FALSE(setCheckboxSetting(2006, true));
    EXPECT_FALSE(setCheckboxSetting(2555, true));
    EXPECT_FALSE(checkboxSetting(2217));
    resetSettingsToDefaults();
}

} // namespace

// The user drags a thumb; the panel's value box shows the setting the position stored.
TEST_F(EditorTest, DraggedSlidersStoreAndShowTheirValues) {
    const struct {
        const char* name;
        int controlId;
        int position;
        const char* shown;
        double stored;
    } cases[] = {
        {"gravity shows its sign", 2006, 981, "-981", -981.0},
        {"particle counts in thousands", 2004, 2000, "2000k", 2000000.0},
        {"per cent", 2005, 45, "45%", double(0.45f)},
        {"offset", 2084, 500, "0", 0.0},
        {"fraction", 2196, 150, "1.5", double(1.5f)},
        {"above 16 bits", 2422, 2000000, "2000000", 2000000.0},
        {"above 16 bits, in thousands", 2004, 1000000, "1000000k", 1000000000.0},
    };
    for (const auto& c : cases) {
        const HWND trackbar = addSlider(c.controlId);
        kfx::win32::dragTrackbarTo(trackbar, c.position);
        float stored = 0.0f;
        ASSERT_TRUE(settingValueById(c.controlId, &stored)) << c.name;
        EXPECT_EQ(stored, float(c.stored)) << c.name;
        EXPECT_EQ(valueText(c.controlId), c.shown) << c.name;
        EXPECT_EQ(thumb(c.controlId), c.position) << c.name;
        DestroyWindow(trackbar);
        DestroyWindow(GetDlgItem(panel, c.controlId + kValueBoxIdOffset));
    }
}

// The two sliders without a setting show their own position and store nothing.
TEST_F(EditorTest, UnboundSlidersShowTheirPosition) {
    addSlider(2079); // 0..100, scale 0.01
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&simSettings()),
                                            reinterpret_cast<unsigned char*>(&simSettings()) +
                                                sizeof(SimSettings));
    kfx::win32::dragTrackbarTo(GetDlgItem(panel, 2079), 25);
    EXPECT_EQ(valueText(2079), "0.25");
    EXPECT_EQ(thumb(2079), 25);
    EXPECT_EQ(0, std::memcmp(before.data(), &simSettings(), sizeof(SimSettings)));
}

// The refresh writes each slider's thumb and value box and each checkbox exactly once, with the setting.
TEST_F(EditorTest, RefreshWritesEveryControlOnce) {
    static std::map<HWND, WNDPROC> original;
    static std::map<HWND, int> writes;
    original.clear();
    writes.clear();
    const auto countWrites = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == TBM_SETPOS || message == WM_SETTEXT || message == BM_SETCHECK) ++writes[hwnd];
        return CallWindowProcW(original[hwnd], hwnd, message, wParam, lParam);
    };
    const auto watch = [&](HWND hwnd) {
        original[hwnd] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+countWrites)));
    };
    std::vector<HWND> watched;
    for (const ControlRow& row : controlTable()) {
        if (row.kind == ControlKind::Slider) {
            watched.push_back(addSlider(row));
            watched.push_back(GetDlgItem(panel, row.controlId + kValueBoxIdOffset));
        } else if (row.kind == ControlKind::Checkbox) {
            watched.push_back(addCheckbox(row.controlId));
        }
    }
    for (const HWND hwnd : watched)
        watch(hwnd);

    simSettings().gravity = -500.0f;
    simSettings().maxParticles = 3000000;
    simSettings().meshWeld = 5;
    simSettings().gridShow = 1;
    refreshEditorControls(panel);

    for (const HWND hwnd : watched)
        EXPECT_EQ(writes[hwnd], 1) << "control " << GetDlgCtrlID(hwnd);
    EXPECT_EQ(thumb(2006), 500);
    EXPECT_EQ(valueText(2006), "-500");
    EXPECT_EQ(valueText(2004), "3000k");
    EXPECT_EQ(IsDlgButtonChecked(panel, 2313), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(panel, 2492), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(panel, 2228), UINT(BST_UNCHECKED));
}

// What the user is typing stays while the box has the focus; the thumb still follows the setting.
TEST_F(EditorTest, RefreshLeavesTheFocusedValueBoxAlone) {
    addSlider(2006);
    SetFocus(GetDlgItem(panel, 2006 + kValueBoxIdOffset));
    typeInto(2006, "-12");
    simSettings().gravity = -700.0f;
    refreshEditorControls(panel);
    EXPECT_EQ(valueText(2006), "-12");
    EXPECT_EQ(thumb(2006), 700);
    SetFocus(panel);
    refreshEditorControls(panel);
    EXPECT_EQ(valueText(2006), "-700");
}

TEST_F(EditorTest, RefreshLoadsAChannelsRampIntoTheUntouchedDefaultWindow) {
    SimSettings& s = simSettings();
    s.colorChannel = 2;
    s.rampMinVelocity = 0.0f;
    s.rampMaxVelocity = 300.0f;
    s.channelRampMin[2] = 1.0f;
    s.channelRampMax[2] = 8.0f;
    refreshEditorControls(panel);
    EXPECT_EQ(s.rampMinVelocity, 1.0f);
    EXPECT_EQ(s.rampMaxVelocity, 8.0f);
    s.rampMaxVelocity = 40.0f; // a window the user set stays
    refreshEditorControls(panel);
    EXPECT_EQ(s.rampMaxVelocity, 40.0f);
}

TEST_F(EditorTest, CachedTextsAreSetOnlyWhenTheyChange) {
    const HWND label = child(TEXT("STATIC"), 0, 2197);
    static int setTexts = 0;
    static WNDPROC staticProc = nullptr;
    setTexts = 0;
    staticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        label, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_SETTEXT) ++setTexts;
            return CallWindowProcW(staticProc, hwnd, message, wParam, lParam);
        })));
    EXPECT_TRUE(setControlTextCached(panel, 2197, "grid: 96x96x72"));
    EXPECT_FALSE(setControlTextCached(panel, 2197, "grid: 96x96x72"));
    EXPECT_EQ(setTexts, 1);
    EXPECT_TRUE(setControlTextCached(panel, 2197, "two\r\nlines\n"));
    EXPECT_EQ(text(2197), "two |lines|");
    EXPECT_FALSE(setControlTextCached(panel, 2197, "two\r\nlines\n"));
    clearControlTextCache();
    EXPECT_TRUE(setControlTextCached(panel, 2197, "two\r\nlines\n"));
    EXPECT_EQ(setTexts, 3);
}
