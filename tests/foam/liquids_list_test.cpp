// The whitewater render object's list of liquids, worked through its rollout as a user does (select nodes,
// ADD LIQUID; pick a line, REMOVE), kept across a scene save and load, and harmless once a listed node is
// deleted.
#include "foam/foam_object.h"
#include "tests/object/fluid_test_support.h"

#include "platform/os/text.h"
#include "platform/win32/kfx_win32_driver.h"

#include <iparamm2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using foam_obj_param::liquids;

class LiquidsListTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        kfx::max::registerClass(&KFXFoamObjClassDesc, "KestrineFluid.dlo");
        fluid_ = addFluidNode();
        fluid_->SetName(_M("Tank"));
        // Another render object stands in for any node that is not a liquid.
        other_ =
            GetCOREInterface()->CreateObjectNode(static_cast<Object*>(KFXFoamObjClassDesc.Create(FALSE)));
        other_->SetName(_M("NotALiquid"));
        renderNode_ =
            GetCOREInterface()->CreateObjectNode(static_cast<Object*>(KFXFoamObjClassDesc.Create(FALSE)));
        renderNode_->SetName(_M("Whitewater"));
    }
    void TearDown() override {
        closeRollup();
        FluidSceneTest::TearDown();
    }

    static KFXFoamObj* renderObjectOf(INode* node) { return static_cast<KFXFoamObj*>(node->GetObjectRef()); }
    IParamBlock2& block() { return *renderObjectOf(renderNode_)->pblock2; }

    HWND openRollup() {
        KFXFoamObj* object = renderObjectOf(renderNode_);
        KFXFoamObjClassDesc.BeginEditParams(nullptr, object, 0, nullptr);
        IAutoMParamDlg* rollup = KFXFoamObjClassDesc.EditRollup(object);
        return rollup ? rollup->GetMap()->GetHWnd() : nullptr;
    }
    void closeRollup() {
        KFXFoamObjClassDesc.EndEditParams(nullptr, renderObjectOf(renderNode_), 0, nullptr);
    }

    static void select(std::initializer_list<INode*> nodes) {
        GetCOREInterface()->ClearNodeSelection(FALSE);
        for (INode* node : nodes)
            GetCOREInterface()->SelectNode(node, 0);
    }

    // The list box's lines.
    static std::vector<std::string> lines(HWND dialog) {
        const HWND list = GetDlgItem(dialog, 3310);
        std::vector<std::string> shown;
        for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
            WCHAR text[128] = {};
            SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            shown.push_back(kfx::os::utf16ToUtf8(text));
        }
        return shown;
    }

    INode* fluid_ = nullptr;
    INode* other_ = nullptr;
    INode* renderNode_ = nullptr;
};

TEST_F(LiquidsListTest, AddTakesOnlySelectedLiquidsOnceAndRemoveDropsThePickedLine) {
    const HWND dialog = openRollup();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(block().Count(liquids), 0);

    select({other_, fluid_});
    kfx::win32::click(GetDlgItem(dialog, 3311));
    kfx::win32::click(GetDlgItem(dialog, 3311)); // a second add lists nothing twice
    ASSERT_EQ(block().Count(liquids), 1);
    EXPECT_EQ(block().GetINode(liquids, 0, 0), fluid_);
    EXPECT_EQ(lines(dialog), std::vector<std::string>{"Tank"});

    // REMOVE with no line picked leaves the list alone; with the line picked it goes.
    kfx::win32::click(GetDlgItem(dialog, 3312));
    EXPECT_EQ(block().Count(liquids), 1);
    kfx::win32::click(GetDlgItem(dialog, 3310), 10, 4);
    kfx::win32::click(GetDlgItem(dialog, 3312));
    EXPECT_EQ(block().Count(liquids), 0);
    EXPECT_TRUE(lines(dialog).empty());
}

TEST_F(LiquidsListTest, TheListIsSavedWithTheSceneAndNamesTheLoadedLiquid) {
    INode* fluids[] = {fluid_};
    block().Append(liquids, 1, fluids);
    const std::string path = ::testing::TempDir() + "liquids-list.kfxscene";
    std::string error;
    ASSERT_TRUE(kfx::max::saveSceneFile(path, error)) << error;
    ASSERT_TRUE(kfx::max::loadSceneFile(path, error)) << error;
    std::remove(path.c_str());

    INode* loadedRender = GetCOREInterface()->GetINodeByName(_M("Whitewater"));
    INode* loadedFluid = GetCOREInterface()->GetINodeByName(_M("Tank"));
    ASSERT_NE(loadedRender, nullptr);
    ASSERT_NE(loadedFluid, nullptr);
    IParamBlock2* loaded = renderObjectOf(loadedRender)->pblock2;
    ASSERT_EQ(loaded->Count(liquids), 1);
    EXPECT_EQ(loaded->GetINode(liquids, 0, 0), loadedFluid);
    renderNode_ = loadedRender; // the fixture's rollout belongs to the loaded object now
}

// A deleted liquid leaves an entry that reads as no node: the list shows an empty line, never a stale one,
// and the scene still saves.
TEST_F(LiquidsListTest, ADeletedLiquidReadsAsNoNode) {
    const HWND dialog = openRollup();
    select({fluid_});
    kfx::win32::click(GetDlgItem(dialog, 3311));
    ASSERT_EQ(block().Count(liquids), 1);
    GetCOREInterface()->DeleteNode(fluid_, FALSE);
    EXPECT_EQ(block().GetINode(liquids, 0, 0), nullptr);
    block().Delete(liquids, 5, 1); // past the end: nothing happens
    ASSERT_EQ(block().Count(liquids), 1);
    KFXFoamObjClassDesc.EditRollup(renderObjectOf(renderNode_))->ReloadDialog();
    EXPECT_EQ(lines(dialog), std::vector<std::string>{""});
    const std::string path = ::testing::TempDir() + "liquids-deleted.kfxscene";
    std::string error;
    EXPECT_TRUE(kfx::max::saveSceneFile(path, error)) << error;
    std::remove(path.c_str());
}

} // namespace
