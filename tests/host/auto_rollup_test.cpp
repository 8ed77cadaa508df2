// The automatic rollout on a probe block of its own: radio buttons and number edit boxes (kinds the maps do
// not use), the rollout inside an editor window or on its own page, following another object of the
// class, telling the editor of the user's changes, and refusing to open without its dialog template.
#include "kfx_win32_driver.h"
#include "kfx_win32_resources.h"
#include "platform/os/text.h"

#include <commctrl.h>
#include <iparamm2.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace kfx::win32;

// kDialog and kTitle share 3950 but are registered through separate tables, one as a dialog
// template and one as a string. The radio ids follow in order (3951, 3952, 3953), so kModeA + i is
// the i-th button in the block's TYPE_RADIO list, which the radio test relies on.
enum : int { kDialog = 3950, kTitle = 3950, kModeA, kModeB, kModeC, kCountField, kGainField };
// Parameter ids 0, 1 and 2, used both in the block descriptor and in the GetInt, GetFloat and
// SetValue calls of the tests.
enum : ParamID { mode, count, gain };

const StringResource kStrings[] = {{kTitle, TEXT("Probe rollout")}};
const DialogItem kItems[] = {
    {WC_BUTTONW, TEXT("A"), kModeA, 4, 4, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {WC_BUTTONW, TEXT("B"), kModeB, 4, 16, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {WC_BUTTONW, TEXT("C"), kModeC, 4, 28, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {WC_EDITW, TEXT(""), kCountField, 60, 4, 40, 10, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
    {WC_EDITW, TEXT(""), kGainField, 60, 16, 40, 10, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
};
const DialogTemplate kTemplate{
    DS_SETFONT | WS_CHILD | WS_VISIBLE, 0, 0, 0, 110, 44, TEXT(""), TEXT("MS Sans Serif"), 8, kItems};
// Runs during static initialisation; SetUp asserts the result so that every test stops if either
// registration failed.
const bool kResourcesRegistered = registerStringTable(kStrings) && registerDialogTemplate(kDialog, kTemplate);

class ProbeThing;

// The constructor's argument becomes the second half of the Class_ID, so the two descriptors below
// differ as (0x7E57, 1) and (0x7E57, 2) while sharing a class name.
class ProbeDesc : public ClassDesc2 {
public:
    explicit ProbeDesc(ULONG idPart) : id_(idPart) {}
    int IsPublic() override { return 0; }
    void* Create(BOOL) override;
    const MCHAR* ClassName() override { return TEXT("Probe Thing"); }
    const MCHAR* NonLocalizedClassName() override { return ClassName(); }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E57, id_); }
    const MCHAR* Category() override { return TEXT("Probe"); }

private:
    ULONG id_;
};

ProbeDesc probeDesc(1);
// Owns the block that points at dialog id kDialog + 40, for the test that expects no rollout to
// open.
ProbeDesc untemplatedDesc(2);

// clang-format off
ParamBlockDesc2 probeBlockDesc(
    0, TEXT("Parameters"), 0, &probeDesc, P_AUTO_CONSTRUCT + P_AUTO_UI, 0,
    kDialog, kTitle, 0, 0, nullptr,
    mode, TEXT("mode"), TYPE_INT, 0, 0,
        p_default, 1,
        p_ui, TYPE_RADIO, 3, kModeA, kModeB, kModeC,
        p_end,
    count, TEXT("count"), TYPE_INT, 0, 0,
        p_default, 5, p_range, 0, 10,
        p_ui, TYPE_EDITBOX, kCountField,
        p_end,
    gain, TEXT("gain"), TYPE_FLOAT, 0, 0,
        p_default, 0.5f, p_range, 0.0f, 1.0f,
        p_ui, TYPE_EDITBOX, kGainField,
        p_end,
    p_end);
// The same rollout, but its dialog was never registered.
ParamBlockDesc2 untemplatedBlockDesc(
    0, TEXT("Parameters"), 0, &untemplatedDesc, P_AUTO_CONSTRUCT + P_AUTO_UI, 0,
    kDialog + 40, kTitle, 0, 0, nullptr,
    mode, TEXT("mode"), TYPE_INT, 0, 0,
        p_ui, TYPE_RADIO, 3, kModeA, kModeB, kModeC,
        p_end,
    p_end);
// clang-format on

// An object with one automatic block, as a map keeps its own.
class ProbeThing : public ReferenceTarget {
public:
    // block is assigned only in SetReference, so the tests depend on MakeAutoParamBlocks
    // installing the new block as this object's reference.
    explicit ProbeThing(ClassDesc2& desc) : desc_(desc) { desc.MakeAutoParamBlocks(this); }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return desc_.ClassID(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return block; }
    // Yields null before the block exists or when the id differs from the block's own id, which is
    // 0 as described.
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return block && block->ID() == id ? block : nullptr;
    }
    // Accepts every message without acting on it; the tests read values straight from block.
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }

    IParamBlock2* block = nullptr;

protected:
    // The index is ignored because NumRefs is 1.
    void SetReference(int, RefTargetHandle target) override { block = static_cast<IParamBlock2*>(target); }

private:
    // Held by reference, so the descriptor must outlive the object; here both descriptors are
    // globals.
    ClassDesc2& desc_;
};

void* ProbeDesc::Create(BOOL) {
    return new ProbeThing(*this);
}

// The material editor's side: counts the changes the rollout reports.
struct EditorRecord : IMtlParams {
    // One increment per MtlChanged call; the notification test expects exactly 2 after one click
    // and one typed entry.
    int changes = 0;
    void MtlChanged() override { ++changes; }
};

// The rollout is released through DeleteThis rather than delete.
struct RollupCloser {
    void operator()(ParamDlg* rollup) const { rollup->DeleteThis(); }
};
using RollupPtr = std::unique_ptr<IAutoMParamDlg, RollupCloser>;

class AutoRollupTest : public ::testing::Test {
protected:
    // resetSession runs before the snapshot is taken, so the leak checks compare against this
    // test's starting state. The rollout is then opened on its own page for thing.
    void SetUp() override {
        ASSERT_TRUE(kResourcesRegistered);
        resetSession();
        useManualClock(true);
        before = liveObjects();
        open(nullptr);
    }
    void TearDown() override {
        // The rollout is closed before the session is reset.
        rollup.reset();
        resetSession();
    }
    void open(HWND editor) {
        // The argument is built before reset deletes the previous rollout, so for a moment two
        // rollouts exist. ASSERT_NE leaves only this helper, not the calling test.
        rollup.reset(probeDesc.CreateParamDlgs(editor, &editorRecord, &thing));
        ASSERT_NE(rollup, nullptr);
        dialog = rollup->GetMap()->GetHWnd();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    // Reads at most 63 UTF-16 characters plus the terminator, then converts to UTF-8 so the result
    // compares with narrow literals.
    std::string text(int id) const {
        WCHAR buffer[64] = {};
        GetWindowTextW(item(id), buffer, 64);
        return kfx::os::utf16ToUtf8(buffer);
    }
    void typeInto(int field, const std::string& typed) {
        click(item(field));
        // Selects all of the field's text so the typed characters replace it. For example, with
        // the field showing "7", typing "42\r" gives 42, not 742.
        SendMessageW(item(field), EM_SETSEL, 0, -1);
        typeText(typed);
    }

    LiveObjects before{};
    // Members are built before SetUp, so thing already has its block when open passes &thing.
    ProbeThing thing{probeDesc};
    EditorRecord editorRecord;
    RollupPtr rollup;
    HWND dialog = nullptr;
};

// The page is the dialog's parent, captioned from string kTitle. It is the only top-level window.
TEST_F(AutoRollupTest, OnItsOwnPageTheRollupIsCaptionedWithItsTitleString) {
    const HWND page = GetParent(dialog);
    ASSERT_NE(page, nullptr);
    WCHAR caption[32] = {};
    GetWindowTextW(page, caption, 32);
    EXPECT_EQ(kfx::os::utf16ToUtf8(caption), "Probe rollout");
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(topLevelWindows(), std::vector<HWND>{page});
}

// The steps share one rollout, each starting where the last left off. After "click C" mode is 2,
// and setting 1 on the block then checks button B.
TEST_F(AutoRollupTest, RadioButtonsShowTheValueAndWriteTheIndexClicked) {
    struct Step {
        const char* name;
        int click;    // 0: the block is set instead
        int setValue; // with click 0
        int expected;
    };
    const Step steps[] = {
        {"the default", 0, 1, 1},
        {"click A", kModeA, 0, 0},
        {"click C", kModeC, 0, 2},
        {"set on the block", 0, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.click)
            click(item(step.click));
        else
            thing.block->SetValue(mode, 0, step.setValue);
        EXPECT_EQ(thing.block->GetInt(mode), step.expected);
        // Exactly one button is checked: the one at the expected index.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(IsDlgButtonChecked(dialog, kModeA + i),
                      i == step.expected ? UINT(BST_CHECKED) : BST_UNCHECKED);
    }
}

// The cases run in sequence on the same fields. "42" is clamped to the top of the range, 10. "3.6"
// rounds to 4 for the whole-number count. Gain shows three decimals, as in "0.250". "x" keeps the
// 0 left by the clamped "-1" case.
TEST_F(AutoRollupTest, AnEditBoxTakesATypedNumberWithinTheRange) {
    struct Typed {
        const char* name;
        int field;
        std::string typed;
        double expected;
        const char* shown;
    };
    const Typed cases[] = {
        {"a whole number", kCountField, "7\r", 7, "7"},
        {"above the range", kCountField, "42\r", 10, "10"},
        {"a fraction for a whole number", kCountField, "3.6\r", 4, "4"},
        {"taken on leaving the field", kCountField, "2", 2, "2"},
        {"a float", kGainField, "0.25\r", 0.25, "0.250"},
        {"below the range", kGainField, "-1\r", 0, "0.000"},
        {"no number keeps the value", kGainField, "x\r", 0, "0.000"},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(c.field, c.typed);
        // Moving focus to the other field commits text that was not ended by Enter, as in the "2"
        // case.
        click(item(c.field == kCountField ? kGainField : kCountField)); // leave the field
        if (c.field == kCountField)
            EXPECT_EQ(thing.block->GetInt(count), int(c.expected));
        else
            EXPECT_FLOAT_EQ(thing.block->GetFloat(gain), float(c.expected));
        EXPECT_EQ(text(c.field), c.shown);
    }
}

TEST_F(AutoRollupTest, TheEditorHearsOfTheUsersChangesOnly) {
    click(item(kModeC));
    typeInto(kCountField, "9\r");
    thing.block->SetValue(count, 0, 3); // a script's change: the editor is not told by the rollout
    // The click and the typed entry give the 2 changes; the block's SetValue adds none, yet the
    // field still shows 3.
    EXPECT_EQ(editorRecord.changes, 2);
    EXPECT_EQ(text(kCountField), "3");
}

TEST_F(AutoRollupTest, FollowingAnotherObjectShowsAndWritesItsBlock) {
    ProbeThing other(probeDesc);
    other.block->SetValue(count, 0, 8);
    // From here the rollout shows other's block (count 8), and clicking A writes 0 to other while
    // thing keeps its default of 1.
    rollup->SetThing(&other);
    EXPECT_EQ(rollup->GetThing(), &other);
    EXPECT_EQ(text(kCountField), "8");
    click(item(kModeA));
    EXPECT_EQ(other.block->GetInt(mode), 0);
    EXPECT_EQ(thing.block->GetInt(mode), 1);
}

TEST_F(AutoRollupTest, InsideAnEditorWindowTheRollupIsItsChildAndLeavesItEmpty) {
    // The page rollout from SetUp is closed first, so that afterwards the editor is the only
    // top-level window.
    rollup.reset();
    const HWND editor = CreateWindowExW(0, WC_DIALOG, TEXT("Material Editor"), WS_POPUP | WS_VISIBLE, 0, 0,
                                        400, 600, nullptr, nullptr, nullptr, nullptr);
    open(editor);
    EXPECT_EQ(GetParent(dialog), editor);
    EXPECT_EQ(topLevelWindows(), std::vector<HWND>{editor});
    rollup.reset();
    // Closing the rollout removes it from the editor, and the window and GDI counts must then
    // match the snapshot taken in SetUp.
    EXPECT_EQ(GetWindow(editor, GW_CHILD), nullptr);
    DestroyWindow(editor);
    EXPECT_EQ(liveObjects().windows, before.windows);
    EXPECT_EQ(liveObjects().gdiObjects, before.gdiObjects);
}

TEST_F(AutoRollupTest, WithoutItsDialogTemplateNoRollupOpens) {
    ProbeThing untemplated(untemplatedDesc);
    const int windowsBefore = liveObjects().windows;
    // No rollout opens for the block whose dialog id kDialog + 40 has no registered template, and
    // no window is left behind.
    EXPECT_EQ(untemplatedDesc.CreateParamDlgs(nullptr, nullptr, &untemplated), nullptr);
    EXPECT_EQ(liveObjects().windows, windowsBefore);
}

} // namespace
