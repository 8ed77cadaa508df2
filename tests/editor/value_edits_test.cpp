// Typed values: the reading of a typed number, its clamps and store through a slider's row, and the value
// box's keys (commit, give up, host shortcuts off while typing).
#include "editor_test_support.h"

#include <maxapi.h>

namespace {

TEST(TypedNumbers, ReadLikeTheValueBoxes) {
    const struct {
        const char* name;
        const char* typed;
        bool read;
        double number;
    } cases[] = {
        {"digits", "250", true, 250.0},
        {"comma is a decimal point", "1,5", true, 1.5},
        {"leading sign", "-3", true, -3.0},
        {"plus sign", "+7", true, 7.0},
        {"sign inside is dropped", "3-4", true, 34.0},
        {"second sign is dropped", "--5", true, -5.0},
        {"exponent letter is dropped", "1e3", true, 13.0},
        {"letters between digits", "12abc3", true, 123.0},
        {"second point ends the number", "1.2.3", true, 1.2},
        {"leading point", ".5", true, 0.5},
        {"units around the number", " 45 % ", true, 45.0},
        {"garbage", "abc", false, 0.0},
        {"lone minus", "-", false, 0.0},
        {"lone plus", "+", false, 0.0},
        {"lone point", ".", false, 0.0},
        {"sign and point", "-.", false, 0.0},
        {"empty", "", false, 0.0},
        {"beyond the kept length", "1234567890123456789012345678901234567890123456789", true,
         1234567890123456789012345678901234567890123456.0},
    };
    for (const auto& c : cases) {
        double number = -99.0;
        EXPECT_EQ(parseTypedNumber(kfx::os::utf8ToUtf16(c.typed), &number), c.read) << c.name;
        EXPECT_DOUBLE_EQ(number, c.read ? c.number : -99.0) << c.name;
    }
}

} // namespace

// Typed into the value box and committed: what is stored, where the thumb goes, what the box shows.
TEST_F(EditorTest, TypedValuesAreClampedAndStored) {
    const struct {
        const char* name;
        int controlId;
        const char* typed;
        bool stored;
        double value; // the setting afterwards
        int thumb;
        const char* shown;
    } cases[] = {
        {"fraction with a comma", 2196, "1,5", true, double(1.5f), 150, "1.5"},
        {"below a zero minimum", 2007, "-3", true, 0.0, 0, "0"},
        {"a fraction at its slider's top at most", 2007, "1.5", true, 1.0, 100, "1"},
        {"1024 x the maximum at most", 2095, "9999999", true, 4096000.0, 4000, "4096000"},
        {"gravity typed with its sign", 2006, "-500", true, -500.0, 500, "-500"},
        {"particle counts typed in thousands", 2004, "150", true, 150000.0, 150, "150k"},
        {"per cent typed as a position", 2005, "45", true, double(0.45f), 45, "45%"},
        {"integer setting beyond the slider", 2219, "500000", true, 500000.0, 100000, "500000"},
        {"integer setting, 1024 x the maximum at most", 2219, "999999999", true, 102400000.0, 100000,
         "102400000"},
        {"an amount of work at its slider's top at most", 2000, "5000", true, 1024.0, 1024, "1024"},
        {"a negative minimum is kept", 2452, "-5", true, -1.0, -1, "-1"},
        {"a domain side never reaches 0", 2001, "0", true, double(float(20.0 / 1024.0)), 20, "0.01953125"},
        {"the foam streak length never reaches 0: the streaks divide by it", 2034, "0", true,
         double(float(0.01f * (100.0 / 1024.0))), 100, "0.0009765625"},
        {"counts past the field's range", 2004, "9999999999", true, 2100000000.0, 1000000, "2100000k"},
        {"beyond float's range", 2007, "9999999999999999999999999999999999999999999", true, 1.0, 100, "1"},
        {"letters only", 2006, "abc", false, -981.0, 981, "abc"},
        {"a lone minus", 2006, "-", false, -981.0, 981, "-"},
    };
    for (const auto& c : cases) {
        resetSettingsToDefaults();
        addSlider(c.controlId);
        refreshEditorControls(panel);
        typeInto(c.controlId, c.typed);
        EXPECT_EQ(commitTypedValue(panel, c.controlId + kValueBoxIdOffset), c.stored) << c.name;
        float value = 0.0f;
        ASSERT_TRUE(settingValueById(c.controlId, &value)) << c.name;
        EXPECT_EQ(value, float(c.value)) << c.name;
        EXPECT_EQ(thumb(c.controlId), c.thumb) << c.name;
        EXPECT_EQ(valueText(c.controlId), c.shown) << c.name;
        DestroyWindow(GetDlgItem(panel, c.controlId));
        DestroyWindow(GetDlgItem(panel, c.controlId + kValueBoxIdOffset));
    }
    // Only value boxes of sliders commit.
    EXPECT_FALSE(commitTypedValue(panel, 2006));
    EXPECT_FALSE(commitTypedValue(panel, 2217 + kValueBoxIdOffset));
}

// Enter commits and hands the focus back; Esc gives the typed text up; the host's shortcuts are off only
// while the box has the focus.
TEST_F(EditorTest, ValueBoxKeysCommitOrGiveUp) {
    addSlider(2015); // viscosity, 0..5000
    refreshEditorControls(panel);
    const HWND box = GetDlgItem(panel, 2015 + kValueBoxIdOffset);

    SetFocus(box);
    EXPECT_FALSE(AcceleratorsEnabled());
    SetWindowTextW(box, TEXT(""));
    kfx::win32::typeText("250,5");
    kfx::win32::pressKey(VK_RETURN);
    EXPECT_EQ(simSettings().viscosity, 250.5f);
    EXPECT_EQ(GetFocus(), panel);
    EXPECT_TRUE(AcceleratorsEnabled());
    EXPECT_EQ(valueText(2015), "250.5");
    EXPECT_EQ(thumb(2015), 251);

    SetFocus(box);
    SetWindowTextW(box, TEXT(""));
    kfx::win32::typeText("4000");
    kfx::win32::pressKey(VK_ESCAPE);
    EXPECT_EQ(simSettings().viscosity, 250.5f);
    EXPECT_EQ(valueText(2015), "250.5");
    EXPECT_EQ(GetFocus(), panel);
    EXPECT_TRUE(AcceleratorsEnabled());
}

// A value box shows the fewest digits that read back as the stored float, never the noise of its widening
// to double ("0.3499999881"), and no exponent for a large value.
TEST_F(EditorTest, ValueBoxesShowTheShortestTextThatReadsBack) {
    const struct {
        int controlId;
        const char* setting;
        float value;
        const char* shown;
    } cases[] = {
        {2007, "flipRatio", 0.35f, "0.35"},         {2382, "poissonRatio", 0.3f, "0.3"},
        {2289, "containerFriction", 0.35f, "0.35"}, {2092, "colFriction", 0.2f, "0.2"},
        {2390, "sizeEffect", 0.2f, "0.2"},          {2381, "youngsModulus", 50000000.0f, "50000000"},
        {2028, "meshFoamRadius", 0.001f, "0.001"},  {2185, "oceanWaterLevel", -1000.25f, "-1000.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        addSlider(c.controlId);
        float* field = settingFloatSlot(c.controlId);
        ASSERT_NE(field, nullptr);
        *field = c.value;
        refreshEditorControls(panel);
        EXPECT_EQ(valueText(c.controlId), c.shown);
        EXPECT_EQ(std::stof(valueText(c.controlId)), c.value) << "reads back as the stored value";
    }
    // A slider without a setting shows what a float setting at its position would hold.
    const HWND temperature = addSlider(2079);
    SendMessageW(temperature, TBM_SETPOS, TRUE, 35);
    showControlValue(panel, *findSliderRow(2079));
    EXPECT_EQ(valueText(2079), "0.35");
}

namespace {

struct RedrawCounter : RedrawViewsCallback {
    void proc(Interface*) override { ++redraws; }
    int redraws = 0;
};

} // namespace

// Dragging the thumb asks for no redraw per step; letting it go and committing a typed value redraw once.
TEST_F(EditorTest, ThumbTrackingDefersTheRedraw) {
    RedrawCounter counter;
    GetCOREInterface()->RegisterRedrawViewsCallback(&counter);
    const HWND trackbar = addSlider(2015);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 300);
    trackbarMoved(panel, trackbar, TB_THUMBTRACK);
    EXPECT_EQ(simSettings().viscosity, 300.0f);
    EXPECT_EQ(counter.redraws, 0);
    trackbarMoved(panel, trackbar, TB_THUMBPOSITION);
    EXPECT_EQ(counter.redraws, 1);
    typeInto(2015, "12");
    EXPECT_TRUE(commitTypedValue(panel, 2015 + kValueBoxIdOffset));
    EXPECT_EQ(counter.redraws, 2);
    GetCOREInterface()->UnRegisterRedrawViewsCallback(&counter);
}
