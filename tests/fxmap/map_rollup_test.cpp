// The two maps' rollups as the material editor opens them: the controls where the dialog templates put
// them, worked by the test driver as a user's hand would, and kept in step with the parameter blocks.
#include "map_test_support.h"

#include "fxmap/map_resources.h"
#include "platform/os/text.h"
#include "platform/win32/kfx_win32_driver.h"

#include <iparamm2.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace kfx::win32;

// The rollup is released through DeleteThis rather than delete.
struct RollupCloser {
    void operator()(ParamDlg* rollup) const { rollup->DeleteThis(); }
};
using RollupPtr = std::unique_ptr<IAutoMParamDlg, RollupCloser>;

enum MapKind { kFluid, kOcean };
ClassDesc2& classOf(MapKind kind) {
    // The cast gives both branches of ?: the same reference type.
    return kind == kFluid ? static_cast<ClassDesc2&>(KFXFluidMapClassDesc) : KFXOceanMapClassDesc;
}

// What a control shows, as text: an edit field or button its text, a list its chosen item, a check box
// "on" or "off", a colour swatch its colour.
std::string shown(HWND control) {
    WCHAR className[32] = {}, text[256] = {};
    GetClassNameW(control, className, 32);
    const std::string kind = kfx::os::utf16ToUtf8(className);
    if (kind == "ColorSwatch") {
        const AColor c = GetIColorSwatch(control)->GetAColor();
        char rgb[64];
        std::snprintf(rgb, sizeof rgb, "%g %g %g", double(c.r), double(c.g), double(c.b));
        return rgb;
    }
    // Check boxes have class Button, so their checked state is shown. The map buttons have class
    // CustButton and fall through to their window text.
    if (kind == "Button") return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "on" : "off";
    GetWindowTextW(control, text, 256);
    return kfx::os::utf16ToUtf8(text);
}

class MapRollupTest : public MapTest {
protected:
    // Each test starts from a fresh session and a manual clock.
    void SetUp() override {
        MapTest::SetUp();
        resetSession();
        useManualClock(true);
    }
    void TearDown() override {
        // The rollup and map are closed before the session is reset.
        close();
        resetSession();
    }

    // A new map of the kind with its rollup open, as the material editor shows it (no editor window here).
    void open(MapKind kind) {
        map = makeMap<Texmap>(classOf(kind));
        // The rollup is created with a null editor and null parameters, then cast to
        // IAutoMParamDlg. The dialog is the window of its parameter map.
        rollup.reset(static_cast<IAutoMParamDlg*>(map->CreateParamDlg(nullptr, nullptr)));
        ASSERT_NE(rollup, nullptr);
        dialog = rollup->GetMap()->GetHWnd();
        ASSERT_NE(dialog, nullptr);
    }
    void close() {
        // The rollup is released before the map it belongs to.
        rollup.reset();
        map.reset();
    }
    IParamBlock2& block() { return *map->GetParamBlock(0); }
    const ParamDef& def(ParamID id) { return block().GetDesc()->GetParamDef(id); }
    HWND item(int id) { return GetDlgItem(dialog, id); }
    // The control that shows the parameter's value (a spinner's edit field).
    HWND valueControl(ParamID id) { return item(def(id).ctrlIDs[0]); }
    // A spinner's second control ID is its arrow control. Only spinner parameters have this.
    HWND spinnerArrows(ParamID id) { return item(def(id).ctrlIDs[1]); }

    MapPtr<Texmap> map;
    RollupPtr rollup; // after the map: it closes first
    HWND dialog = nullptr;
};

// For every control ID of every parameter, the template must hold exactly one item. The control
// must exist, be visible and have the class its type calls for: a spinner's first control is its
// Edit field and its second the arrows. Its position must match too.
TEST_F(MapRollupTest, EachRollupHasOneControlPerUiEntryWhereItsTemplatePutsIt) {
    struct Expected {
        MapKind kind;
        const DialogTemplate* dialog;
        const char* title;
    };
    const Expected maps[] = {{kFluid, &kFluidMapDialog, "KestrineFX Fluid Map"},
                             {kOcean, &kOceanMapDialog, "KestrineFX Ocean"}};
    for (const Expected& expected : maps) {
        SCOPED_TRACE(expected.title);
        open(expected.kind);
        WCHAR caption[64] = {};
        // The title is on the rollup's parent frame, not on the dialog itself.
        GetWindowTextW(GetParent(dialog), caption, 64);
        EXPECT_EQ(kfx::os::utf16ToUtf8(caption), expected.title);
        int controls = 0;
        for (const ParamDef& param : block().GetDesc()->paramdefs) {
            for (std::size_t i = 0; i < param.ctrlIDs.size(); ++i) {
                const int id = param.ctrlIDs[i];
                SCOPED_TRACE(kfx::os::utf16ToUtf8(param.int_name) + " control " + std::to_string(id));
                const DialogItem* placed = nullptr;
                for (const DialogItem& candidate : expected.dialog->items)
                    if (candidate.id == id) {
                        EXPECT_EQ(placed, nullptr) << "the template has the id twice";
                        placed = &candidate;
                    }
                ASSERT_NE(placed, nullptr);
                const HWND control = item(id);
                ASSERT_NE(control, nullptr);
                EXPECT_TRUE(IsWindowVisible(control));
                const char* const expectedClass = param.ctrlType == TYPE_SPINNER
                                                      ? (i == 0 ? "Edit" : "SpinnerControl")
                                                  : param.ctrlType == TYPE_COLORSWATCH  ? "ColorSwatch"
                                                  : param.ctrlType == TYPE_INT_COMBOBOX ? "ComboBox"
                                                  : param.ctrlType == TYPE_TEXMAPBUTTON ? "CustButton"
                                                                                        : "Button";
                WCHAR className[32] = {};
                GetClassNameW(control, className, 32);
                EXPECT_EQ(kfx::os::utf16ToUtf8(className), expectedClass);
                // Where the template's dialog units put it (a closed list keeps its own height).
                RECT want{placed->x, placed->y, placed->x + placed->cx, placed->y + placed->cy};
                // MapDialogRect turns the template's dialog units into pixels. The control's
                // screen rectangle is then mapped into dialog coordinates as two points. The
                // bottom edge is not compared.
                MapDialogRect(dialog, &want);
                RECT got;
                GetWindowRect(control, &got);
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&got), 2);
                EXPECT_EQ(got.left, want.left);
                EXPECT_EQ(got.top, want.top);
                EXPECT_EQ(got.right, want.right);
                ++controls;
            }
        }
        EXPECT_GT(controls, 0);
        close();
    }
}

TEST_F(MapRollupTest, DraggingASpinnerWritesTheParameterWithinItsRange) {
    struct Drag {
        const char* name;
        MapKind kind;
        ParamID param;
        int pixelsUp;
        double expected;
    };
    // The expected values imply these starting values: Amount 0.5, Octaves 4, Direction 0 and
    // Wavelength 20. Large drags must stop at each parameter's range limits.
    const Drag drags[] = {
        {"Amount up 20 px at 0.01 a pixel", kFluid, fluid_param::detail, 20, 0.7},
        {"Amount far up stops at its maximum", kFluid, fluid_param::detail, 400, 2.0},
        {"Amount far down stops at its minimum", kFluid, fluid_param::detail, -400, 0.0},
        {"Octaves (whole) up 3 px", kFluid, fluid_param::detailOctaves, 3, 7},
        {"Octaves far down stops at 1", kFluid, fluid_param::detailOctaves, -50, 1},
        {"Direction down 30 px at 1 a pixel", kOcean, ocean_param::direction, -30, -30},
        {"Wavelength up 10 px at 0.1 a pixel", kOcean, ocean_param::waveSize, 10, 21},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        open(d.kind);
        // Screen y falls as the pointer moves up, so a positive pixelsUp drags the arrows upward.
        drag(spinnerArrows(d.param), POINT{3, 4}, POINT{3, 4 - d.pixelsUp});
        if (def(d.param).type == TYPE_INT)
            EXPECT_EQ(block().GetInt(d.param), int(d.expected));
        else
            EXPECT_FLOAT_EQ(block().GetFloat(d.param), float(d.expected));
        close();
    }
}

TEST_F(MapRollupTest, ClickingAnArrowStepsByTheScale) {
    struct Click {
        const char* name;
        ParamID param;
        float start;
        bool upperArrow;
        float expected;
    };
    const Click clicks[] = {
        {"High: up one 0.01 step", fluid_param::channelHigh, 1.0f, true, 1.01f},
        {"Glow: down one 0.05 step", fluid_param::glowStrength, 1.0f, false, 0.95f},
        {"Contrast: at its maximum stays", fluid_param::contrast, 1.0f, true, 1.0f},
        {"Octaves (whole) up one", fluid_param::detailOctaves, 4.0f, true, 5.0f},
    };
    // All the clicks share one rollup. Each case first sets its start value on the block, so
    // earlier clicks do not carry over.
    open(kFluid);
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        const bool whole = def(c.param).type == TYPE_INT;
        if (whole)
            block().SetValue(c.param, 0, int(c.start));
        else
            block().SetValue(c.param, 0, c.start);
        const HWND arrows = spinnerArrows(c.param);
        RECT box;
        GetClientRect(arrows, &box);
        // The upper arrow is hit 2 pixels from the top and the lower arrow 3 pixels from the
        // bottom, both at mid-width.
        click(arrows, box.right / 2, c.upperArrow ? 2 : box.bottom - 3);
        EXPECT_FLOAT_EQ(whole ? float(block().GetInt(c.param)) : block().GetFloat(c.param), c.expected);
    }
}

TEST_F(MapRollupTest, ATypedValueIsTakenOnReturnWithinTheRange) {
    struct Typed {
        const char* text;
        float expected;
        const char* fieldAfter;
    };
    // Surrounding spaces are accepted and values are clamped to the range. Text that is not a
    // number leaves the value at 1.0. In every case the field then shows three decimals.
    const Typed typed[] = {
        {"3.25", 3.25f, "3.250"},
        {" -2.5 ", -2.5f, "-2.500"},
        {"99", 10.0f, "10.000"}, // High: ranges -10 .. 10
        {"abc", 1.0f, "1.000"},  // not a number: the value stays
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        open(kFluid);
        const HWND field = valueControl(fluid_param::channelHigh);
        click(field);
        // Selecting everything first means the typed text replaces the field rather than adding to
        // it.
        SendMessageW(field, EM_SETSEL, 0, -1);
        typeText(std::string(t.text) + "\r");
        EXPECT_FLOAT_EQ(block().GetFloat(fluid_param::channelHigh), t.expected);
        EXPECT_EQ(shown(field), t.fieldAfter);
        close();
    }
}

// The field shows only 0.123. Pressing return and moving focus without editing must not write that
// rounded text back over 0.12345.
TEST_F(MapRollupTest, AFieldLeftUntouchedKeepsAValueFinerThanItShows) {
    open(kFluid);
    block().SetValue(fluid_param::channelHigh, 0, 0.12345f);
    const HWND field = valueControl(fluid_param::channelHigh);
    click(field);
    pressKey(VK_RETURN);
    click(valueControl(fluid_param::channelLow)); // leaves the field
    EXPECT_EQ(block().GetFloat(fluid_param::channelHigh), 0.12345f);
    EXPECT_EQ(shown(field), "0.123");
}

TEST_F(MapRollupTest, AParameterSetOnTheBlockShowsInItsControl) {
    struct Shown {
        const char* name;
        ParamID param;
        std::function<void(IParamBlock2&)> set;
        std::string expected;
    };
    // The map button later shows this name as its text.
    auto* sand = new ConstantMap(AColor(0.7f, 0.6f, 0.4f));
    sand->SetName(MSTR(TEXT("Sand grains")));
    // The cases run in order on one rollup. The last case empties subLow, which the case before it
    // had filled.
    const Shown cases[] = {
        {"float spinner", fluid_param::channelLow,
         [](IParamBlock2& b) { b.SetValue(fluid_param::channelLow, 0, 1.25f); }, "1.250"},
        {"whole spinner", fluid_param::detailOctaves,
         [](IParamBlock2& b) { b.SetValue(fluid_param::detailOctaves, 0, 6); }, "6"},
        {"list", fluid_param::material, [](IParamBlock2& b) { b.SetValue(fluid_param::material, 0, 2); },
         "Lava / Molten"},
        {"check box", fluid_param::useTint,
         [](IParamBlock2& b) { b.SetValue(fluid_param::useTint, 0, TRUE); }, "on"},
        {"colour swatch", fluid_param::tintLow,
         [](IParamBlock2& b) {
             Color tint(0.25f, 0.5f, 0.75f);
             b.SetValue(fluid_param::tintLow, 0, tint);
         },
         "0.25 0.5 0.75"},
        {"map button with a map", fluid_param::subLow,
         [sand](IParamBlock2& b) { b.SetValue(fluid_param::subLow, 0, sand); }, "Sand grains"},
        {"map button emptied", fluid_param::subLow,
         [](IParamBlock2& b) { b.SetValue(fluid_param::subLow, 0, static_cast<Texmap*>(nullptr)); }, "None"},
    };
    open(kFluid);
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(block());
        EXPECT_EQ(shown(valueControl(c.param)), c.expected);
    }
}

TEST_F(MapRollupTest, ListsChecksAndSwatchesWriteWhatTheUserChose) {
    struct Choice {
        const char* name;
        MapKind kind;
        ParamID param;
        std::function<void(HWND control)> act;
        std::string expected; // as the control shows it afterwards
        int expectedValue;    // -1: a colour
    };
    // Each choice gets a fresh rollup. Because one click gives "on" for the tint and "off" for
    // world space, these start off and on respectively. An expectedValue of -1 switches the check
    // to the colour.
    const Choice choices[] = {
        {"Material: Sand", kFluid, fluid_param::material, [](HWND c) { pickComboItem(c, 4); }, "Sand", 4},
        {"Output: Mask", kFluid, fluid_param::output, [](HWND c) { pickComboItem(c, 5); },
         "Mask  (raw channel)", 5},
        {"tint check box", kFluid, fluid_param::useTint, [](HWND c) { click(c); }, "on", 1},
        {"world space check box off", kOcean, ocean_param::worldSpace, [](HWND c) { click(c); }, "off", 0},
        {"picked tint colour", kFluid, fluid_param::tintHigh,
         [](HWND c) { GetIColorSwatch(c)->SetAColor(AColor(0.5f, 0.25f, 1.0f), TRUE); }, "0.5 0.25 1", -1},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        open(c.kind);
        c.act(valueControl(c.param));
        if (c.expectedValue >= 0)
            EXPECT_EQ(block().GetInt(c.param), c.expectedValue);
        else
            EXPECT_EQ(block().GetColor(c.param), Color(0.5f, 0.25f, 1.0f));
        EXPECT_EQ(shown(valueControl(c.param)), c.expected);
        close();
    }
}

TEST_F(MapRollupTest, AListsItemsComeFromTheLibrarysStringTable) {
    for (MapKind kind : {kFluid, kOcean}) {
        open(kind);
        for (const ParamDef& param : block().GetDesc()->paramdefs) {
            if (param.ctrlType != TYPE_INT_COMBOBOX) continue;
            SCOPED_TRACE(kfx::os::utf16ToUtf8(param.int_name));
            const HWND list = item(param.ctrlIDs[0]);
            // Each list must hold exactly as many items as the parameter has string IDs, in the
            // same order and with the same text.
            ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), LRESULT(param.stringIDs.size()));
            for (std::size_t i = 0; i < param.stringIDs.size(); ++i) {
                WCHAR text[256] = {};
                SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                EXPECT_EQ(kfx::os::utf16ToUtf8(text), kfx::os::utf16ToUtf8(mapString(param.stringIDs[i])));
                EXPECT_FALSE(kfx::os::utf16ToUtf8(text).empty());
            }
        }
        close();
    }
}

// A look must write its preset values into the block so the controls display them. The controls
// here are pattern, contrast and octaves.
TEST_F(MapRollupTest, ControlsFollowTheLookValuesTheMapWritesIntoItsBlock) {
    open(kFluid);
    Interval valid = FOREVER;
    map->Update(0, valid); // the first update remembers the look and applies none
    pickComboItem(valueControl(fluid_param::material), 2); // Lava
    pickComboItem(valueControl(fluid_param::look), 2);     // Look C
    // Update narrows the interval it is given, so it is reset to FOREVER before each call.
    valid = FOREVER;
    map->Update(0, valid);
    EXPECT_EQ(shown(valueControl(fluid_param::pattern)), "Cellular  (plates - lava crust, foam)");
    EXPECT_EQ(shown(valueControl(fluid_param::contrast)), "0.750");
    EXPECT_EQ(shown(valueControl(fluid_param::detailOctaves)), "5");
}

TEST_F(MapRollupTest, ClosingARollupLeavesNoWindowOrGdiObjectBehind) {
    for (MapKind kind : {kFluid, kOcean}) {
        // Windows and GDI objects are counted before opening and again after the rollup is
        // released. Taking a snapshot makes every control paint, and the drag also runs the
        // spinner.
        const LiveObjects before = liveObjects();
        open(kind);
        const Image image = snapshot(GetParent(dialog)); // every control paints
        EXPECT_GT(image.width, 0);
        drag(spinnerArrows(kind == kFluid ? ParamID(fluid_param::detail) : ParamID(ocean_param::speed)),
             POINT{3, 4}, POINT{3, 0});
        rollup.reset();
        const LiveObjects after = liveObjects();
        EXPECT_EQ(after.windows, before.windows);
        EXPECT_EQ(after.gdiObjects, before.gdiObjects);
        // Only the rollup has been released at this point. The map, and with it its parameter
        // block, is still open until close().
        EXPECT_NE(map->GetParamBlock(0), nullptr); // the block stays with its map
        close();
    }
}

// The rollup's page size is measured in-process. The program, run as a separate process, must
// write a snapshot of the same size.
TEST_F(MapRollupTest, KfxMapOpensTheRollupSoThatSnapshotsPictureIt) {
    open(kOcean);
    RECT page;
    GetWindowRect(GetParent(dialog), &page);
    close();

    // The process ID keeps the folder apart from any other run of this test.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kfx-rollup-snapshot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "plugins");
    std::filesystem::copy_file(KFX_FXMAP_PLUGIN, folder / "plugins" / "KestrineFXMap.dlt",
                               std::filesystem::copy_options::overwrite_existing);
    // The output folder for the sample does not exist yet, and the command's output is discarded.
    // A zero exit status from std::system means the command succeeded.
    const std::string command = std::string("\"") + KFX_PROGRAM + "\" --plugins \"" +
                                (folder / "plugins").string() + "\" map KestrineFX_Ocean --out \"" +
                                (folder / "pictures" / "sample.png").string() + "\" --snapshots \"" +
                                (folder / "snapshots").string() + "\" > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The sample's folder did not exist: the map command makes it, as simulate makes its --out folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "pictures" / "sample.png"));
    EXPECT_EQ(pngSize(folder / "snapshots" / "01-KestrineFX_Ocean.png"),
              std::make_pair(int(page.right - page.left), int(page.bottom - page.top)));
    std::filesystem::remove_all(folder);
}

} // namespace
