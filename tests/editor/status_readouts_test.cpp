// The status read-outs for a table of solver states: each label's text for the state, the figures that
// cannot be computed shown as "-", the compact counts, the GPU line's memory figure labelled as used, and
// the hover help attached to the panel's controls.
#include "panel_test_support.h"

#include "editor/control_bindings.h"
#include "editor/control_help.h"
#include "editor/control_table.h"
#include "editor/control_tooltips.h"
#include "editor/panel_state.h"
#include "editor/status_readouts.h"

#include <commctrl.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A quiet NaN is written into settings to check that every figure derived from them is printed as
// "-" and never as "nan" or "inf".
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The labels hang off a bare popup static window. This lets `writeStatusTexts` run without opening
// the full editor panel.
class ReadoutTest : public PanelTest {
protected:
    HWND panel = nullptr;
    void SetUp() override {
        PanelTest::SetUp();
        panel = CreateWindowExW(0, TEXT("STATIC"), TEXT("labels"), WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
    }
    // Creates the label child on first request, so `writeStatusTexts` has a control to write into.
    // The text cache is cleared before each write, so the returned text comes from the settings as
    // they are now. The label's text is then read back.
    std::string label(int id) {
        if (!GetDlgItem(panel, id))
            CreateWindowExW(0, TEXT("STATIC"), TEXT(""), WS_CHILD, 0, 0, 10, 10, panel,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        clearControlTextCache();
        writeStatusTexts(panel);
        return textOf(GetDlgItem(panel, id));
    }
};

} // namespace

TEST(CompactCount, WritesThousandsAndMillionsShort) {
    EXPECT_EQ(compactCount(999), "999");
    EXPECT_EQ(compactCount(12345), "12.3 K");
    EXPECT_EQ(compactCount(2500000), "2.50 M");
    EXPECT_EQ(compactCount(-5), "0");
}

// Each case resets to defaults, applies its own state, and reads one label. SCOPED_TRACE names the
// case in any failure.
TEST_F(ReadoutTest, EachLabelSaysWhatTheStateIs) {
    struct Case {
        const char* name;
        int label;
        std::function<void(SimSettings&)> state;
        std::string text;
    };
    const Case cases[] = {
        {"mesh off", 2315, [](SimSettings& s) { s.surfaceMesh = 0; }, "mesh: off (particles shown)"},
        {"mesh reduced", 2315,
         [](SimSettings& s) {
             s.surfaceMesh = 1;
             // meshDetailUsed (0.5) below the requested meshDetail (1.0) is what brings in "detail
             // x0.50" and the reduced-to-fit note.
             s.meshTriangles = 12345;
             s.meshDetail = 1.0f;
             s.meshDetailUsed = 0.5f;
         },
         "mesh: 12.3 K tris   detail x0.50  (reduced to fit VRAM)"},
        {"mesh before the first frame", 2315, [](SimSettings& s) { s.surfaceMesh = 1; },
         "mesh: 0 tris - lower Surface level or raise Kernel radius"},
        {"ram cache full", 2257,
         [](SimSettings& s) {
             s.ramCache = 1;
             s.ramCacheFrames = 10;
             s.ramCacheGB = 3.95f;
             s.ramCacheBudgetGB = 4;
         },
         "ram cache: 10 frames   3.95 / 4 GB   BUDGET FULL - raise it or press RESET"},
        {"world at 1:1", 2199, [](SimSettings& s) { s.domX = 400; },
         "world: 1:1 - this domain is 4.0 m of water (1 unit = 1 cm). A sea needs a bigger world scale, not "
         "a "
         "bigger wave."},
        {"world scale that is no number", 2199, [](SimSettings& s) { s.worldScale = kNan; },
         "world: 1 unit = - cm -> this domain is - m across. Gravity to the solver -, so water moves -x "
         "slower "
         "than at 1:1 - that is the size."},
        {"avalanche that cannot release", 2435,
         [](SimSettings& s) {
             s.avalancheOn = 1;
             s.weakLayerFriction = 100.0f;
         },
         "physics: NOTHING can release - weak layer is stronger than any slope"},
        {"vram unreadable", 2222, [](SimSettings& s) { s.vramFreeMB = -1; },
         "vram: cannot be read - the device may be lost"},
        {"offline at eight times the panel", 2334,
         [](SimSettings& s) {
             // Particles go from 1,000,000 to 8,000,000, which is x8.00. Resolution goes 100 ->
             // 200, since 8 is 2 cubed and resolution is a length along one axis. The foam count
             // 1.0M scales by the same x8 to 8.0M.
             s.maxParticles = 1000000;
             s.offlineParticles = 8000000;
             s.resolution = 100;
             s.wwMax = 1000000;
         },
         "offline: 1.0M -> 8.0M (x8.00) | resolution 100 -> 200 | foam 1.0M -> 8.0M"},
        {"armed without keys", 2513, [](SimSettings& s) { s.animateArmed = 1; },
         "anim: ARMED - move any slider to lay a key"},
        {"keys while playing", 2513,
         [](SimSettings& s) {
             s.keyCount = 6;
             s.keyedControls = 2;
         },
         "anim: 6 keys on 2 controls   (playing)"},
        {"ocean off", 2186,
         [](SimSettings& s) {
             s.infiniteOcean = 0;
             s.oceanWaterLevel = 1.5f;
         },
         "ocean: off - tick INFINITE OCEAN. Water level (1.50) does NOTHING until then"},
        {"status message over two lines", 2066,
         [](SimSettings& s) { kfx::os::copyCut(s.statusText, std::string_view("blocked: one\nand two")); },
         "blocked: one|and two"},
        {"vent quiet", 2067, [](SimSettings&) {}, "vent: quiet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        c.state(simSettings());
        EXPECT_EQ(label(c.label), c.text);
    }
}

// With the VRAM guard on and meshDetail NaN, the estimate and the mesher share become "-". The
// loop then feeds NaN scale, snow depth and domain size to five labels, and checks that none
// prints nan or inf.
TEST_F(ReadoutTest, AFigureThatCannotBeComputedIsADash) {
    SimSettings& s = simSettings();
    s.vramGuard = 1;
    s.vramFreeMB = 8192;
    s.surfaceMesh = 1;
    s.meshDetail = kNan;
    const std::string vram = label(2222);
    EXPECT_NE(vram.find("needs ~- GB"), std::string::npos) << vram;
    EXPECT_NE(vram.find("mesher -)"), std::string::npos) << vram;
    for (const int id : {2197, 2199, 2222, 2334, 2435}) {
        resetSettingsToDefaults();
        s.avalancheOn = 1;
        s.worldScale = kNan;
        s.snowDepth = kNan;
        s.domX = kNan;
        const std::string text = label(id);
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    }
}

// Reading the notice label consumes the notice, so the next write shows it no more. The GPU line's
// memory check applies only when the line has figures; "gpu: --" carries none.
TEST_F(ReadoutTest, TheNoticeIsShownOnceAndTheGpuLineSaysItsMemoryIsUsed) {
    kfx::os::copyCut(simSettings().noticeText, std::string_view("exported 12 frames"));
    EXPECT_EQ(label(2127), "exported 12 frames");
    EXPECT_EQ(simSettings().noticeText[0], u'\0');
    const std::string gpu = label(2266);
    if (gpu != "gpu: --") {
        EXPECT_NE(gpu.find(" used / "), std::string::npos) << gpu;
    }
}

// Each tool is tied to its control's window handle and subclasses it, with the panel as owner. A
// tool without a text callback must carry exactly its control's help text. Tips wrap at 420
// pixels.
TEST_F(PanelTest, TooltipsFollowShowHelpTips) {
    const HWND panel = openPanel();
    const HWND tooltip = controlTooltipWindow();
    ASSERT_NE(tooltip, nullptr);
    const auto tools = kfx::win32::tooltipTools(tooltip);
    ASSERT_FALSE(tools.empty());
    for (const kfx::win32::TooltipTool& tool : tools) {
        EXPECT_EQ(tool.flags, UINT(TTF_IDISHWND | TTF_SUBCLASS));
        EXPECT_EQ(tool.window, panel);
        // A tool whose text is fixed points at the help text itself.
        const WCHAR* help = controlHelpText(GetDlgCtrlID(reinterpret_cast<HWND>(tool.id)));
        if (!tool.textCallback) {
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(tool.text, kfx::os::utf16ToUtf8(help));
        }
    }
    EXPECT_EQ(SendMessageW(tooltip, TTM_GETMAXTIPWIDTH, 0, 0), 420);

    // Unticking SHOW HELP TIPS takes the tooltips away.
    SendMessageW(GetDlgItem(panel, 2218), BM_SETCHECK, BST_UNCHECKED, 0);
    // BM_SETCHECK alone sends no notification, so the click is delivered as a BN_CLICKED command
    // after the check state is set. Turning tips off removes the tooltip window, but help texts
    // stay available: 2000 has one, and 2001 never did.
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(2218, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel, 2218)));
    EXPECT_EQ(simSettings().showTips, 0);
    EXPECT_EQ(controlTooltipWindow(), nullptr);
    EXPECT_NE(controlHelpText(2000), nullptr);
    EXPECT_EQ(controlHelpText(2001), nullptr);
}

// With every section folded when the panel opens, each section's controls are made as it is unfolded:
// once the layout settles, every control with a help text shows it when the mouse rests on it, and a
// control whose box cuts its text shows the whole text first.
TEST_F(PanelTest, EveryUnfoldedControlShowsItsHelpAndItsWholeText) {
    // A section header's command id is kSectionHeaderIdBase plus its position in the section
    // order.
    const auto clickEveryHeader = [](HWND panel) {
        for (int position = 0; position < int(panelState().sectionOrder.size()); ++position)
            SendMessageW(panel, WM_COMMAND, MAKEWPARAM(kSectionHeaderIdBase + position, 0), 0);
    };
    // Folding every section and then closing and reopening shows that the folds are kept in panel
    // state, not in the window. Control 2000 is therefore absent until its section opens.
    clickEveryHeader(openPanel()); // all folded: the folds outlive the window
    closeEditorPanel();
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(GetDlgItem(panel, 2000), nullptr) << "a folded section's controls are not made";
    for (int position = 0; position < int(panelState().sectionOrder.size()); ++position) {
        SendMessageW(panel, WM_COMMAND, MAKEWPARAM(kSectionHeaderIdBase + position, 0), 0);
        // The clock advances 250 ms after each unfold, so timed layout work runs before the next
        // header is clicked.
        kfx::win32::advanceClock(250);
    }
    const HWND tooltip = controlTooltipWindow();
    ASSERT_NE(tooltip, nullptr);
    int helped = 0;
    // Rows without help text are skipped. Every row that has help must exist, and must show its
    // help on hover. The `helped` count guards against the loop passing with nothing checked.
    for (const ControlRow& row : controlTable()) {
        const WCHAR* help = controlHelpText(row.controlId);
        const HWND control = GetDlgItem(panel, row.controlId);
        if (!help) continue;
        SCOPED_TRACE(row.controlId);
        ASSERT_NE(control, nullptr) << "its section is open";
        EXPECT_NE(kfx::win32::hoverTooltip(tooltip, control).find(kfx::os::utf16ToUtf8(help)),
                  std::string::npos);
        ++helped;
    }
    EXPECT_GT(helped, 0);
    // Texts their boxes cut, the whole of which only the tip shows: a button, a slider's caption, a
    // section's title and a read-out.
    const struct {
        int id;
        const char* whole;
    } cut[] = {
        {2200, "MAKE THIS AN OCEAN  (set world scale from the domain)"},
        {2556 + kCaptionIdOffset,
         "Wave PADDLE zone (push only this fraction of the box at the up-wave wall; 0 = whole tank)"},
        {2551, "PARTICLES FOLLOW RESOLUTION (fill the box: raise particles, or lower res)"},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.id);
        // rfind(whole, 0) == 0 means the tip starts with the full text. The help text may follow
        // it.
        EXPECT_EQ(kfx::win32::hoverTooltip(tooltip, GetDlgItem(panel, c.id)).rfind(c.whole, 0), 0u);
    }
    // A read-out says what it says now.
    const HWND grid = GetDlgItem(panel, 2197);
    SetWindowTextW(grid, TEXT("grid: 1024x1024x1024 cells  |  0.010 units per cell  |  1073.7 M cells"));
    EXPECT_EQ(kfx::win32::hoverTooltip(tooltip, grid),
              "grid: 1024x1024x1024 cells  |  0.010 units per cell  |  1073.7 M cells");
    SetWindowTextW(grid, TEXT("grid: -"));
    // A read-out whose text fits its box gets an empty tip.
    EXPECT_EQ(kfx::win32::hoverTooltip(tooltip, grid), "") << "it fits: no tip";
}
