// Dropping a map or a material on SET FORCE MAP: the map (or the material's colour map, else its first)
// becomes the newest fluid object's force map, a copy when the drag asked for one, and the button names it;
// without a fluid object only the force-map label changes. And the substance material script's text.
#include "tests/object/fluid_test_support.h"

#include "editor/commands/force_map_drop.h"
#include "editor/controls/panel_view.h"
#include "editor/file_commands/substance_script.h"
#include "editor/window/panel_timer.h"
#include "settings/control_bindings.h"
#include "tests/editor/named_map.h"
#include "tests/file_text.h"
#include "tests/maxscript_checker.h"
#include "kfx_win32_driver.h"
#include "platform/os/text.h"

#include <custcont.h>
#include <imtl.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The user drags `thing` (a map or a material) from the material editor onto the custom button `button`
// and lets go, holding the copy key when `copy`: the button's drag-and-drop manager is asked OkToDrop and,
// when it accepts, Drop. False when the window is no custom button, has no manager, or the manager refused.
bool dropOnCustomButton(HWND button, ReferenceTarget* thing, bool copy) {
    ICustButton* control = GetICustButton(button);
    DADMgr* dad = control ? control->GetDADMgr() : nullptr;
    if (!dad) return false;
    RECT client{};
    GetClientRect(button, &client);
    const POINT centre{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    const SClass_ID type = thing ? thing->SuperClassID() : 0;
    if (!dad->OkToDrop(thing, nullptr, button, centre, type, FALSE)) return false;
    dad->Drop(thing, button, centre, type, nullptr, copy ? TRUE : FALSE);
    return true;
}

class SlottedMaterial : public Mtl {
public:
    SlottedMaterial(const char* name, std::vector<std::pair<const char*, Texmap*>> slots)
        : slots_(std::move(slots)) {
        SetName(MSTR(kfx::os::utf8ToWide(name)));
    }
    int NumSubTexmaps() override { return int(slots_.size()); }
    Texmap* GetSubTexmap(int i) override { return slots_[std::size_t(i)].second; }
    MSTR GetSubTexmapSlotName(int i, bool) override {
        return MSTR(kfx::os::utf8ToWide(slots_[std::size_t(i)].first));
    }
    void Update(TimeValue, Interval&) override {}
    void Reset() override {}
    Interval Validity(TimeValue) override { return FOREVER; }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }
    void DeleteThis() override {}

private:
    std::vector<std::pair<const char*, Texmap*>> slots_;
};

class ForceMapDropTest : public FluidSceneTest {
protected:
    HWND panel = nullptr, button = nullptr, label = nullptr;
    // Declared before the object, so they outlive its reference to them.
    NamedMap ripples{"Ripples"}, bump{"Bumps"}, colour{"Sand colour"}, mirror{"Sky"};
    KestrineFluidObject* object = nullptr;

    void SetUp() override {
        FluidSceneTest::SetUp();
        kfx::win32::resetSession();
        panel = CreateWindowExW(0, TEXT("STATIC"), TEXT("panel"), WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                nullptr, nullptr, nullptr, nullptr);
        button =
            CreateWindowExW(0, TEXT("CustButton"), TEXT("SET FORCE MAP..."), WS_CHILD | WS_VISIBLE, 10, 10,
                            300, 30, panel, reinterpret_cast<HMENU>(INT_PTR(2440)), nullptr, nullptr);
        label = CreateWindowExW(0, TEXT("STATIC"), TEXT("force map: off"), WS_CHILD | WS_VISIBLE, 10, 50, 500,
                                20, panel, reinterpret_cast<HMENU>(INT_PTR(2445)), nullptr, nullptr);
    }
    void TearDown() override {
        if (object) object->DeleteThis();
        object = nullptr;
        kfx::win32::resetSession();
        FluidSceneTest::TearDown();
    }
    std::string text(HWND window) {
        WCHAR buffer[200] = {};
        GetWindowTextW(window, buffer, 200);
        return kfx::os::utf16ToUtf8(buffer);
    }
    Texmap* forceMap() { return object->pblock2->GetTexmap(kFluidParamForceMap, 0); }
};

} // namespace

TEST_F(ForceMapDropTest, ADroppedMapBecomesTheForceMapAndNamesTheButton) {
    object = createFluid();
    attachForceMapDropTarget(panel, button);
    EXPECT_EQ(text(button), "SET FORCE MAP...  (or drop a map/material here)");
    ASSERT_TRUE(dropOnCustomButton(button, &ripples, false));
    EXPECT_EQ(forceMap(), &ripples);
    EXPECT_EQ(simSettings().forceMapOn, 1);
    EXPECT_EQ(text(button), "FORCE MAP: Ripples  (drop a map/material here)");
    // The button hands the current map out as a drag source.
    ICustButton* custom = GetICustButton(button);
    EXPECT_EQ(custom->GetDADMgr()->GetInstance(button, POINT{}, TEXMAP_CLASS_ID), &ripples);
    EXPECT_EQ(custom->GetDADMgr()->GetInstance(button, POINT{}, MATERIAL_CLASS_ID), nullptr);
    EXPECT_EQ(custom->GetDADMgr()->SlotOwner(), OWNER_SCENE);
}

TEST_F(ForceMapDropTest, ACopyIsDroppedWhenTheDragAsksForOne) {
    object = createFluid();
    attachForceMapDropTarget(panel, button);
    ASSERT_TRUE(dropOnCustomButton(button, &ripples, true));
    ASSERT_NE(forceMap(), nullptr);
    EXPECT_NE(forceMap(), &ripples);
    EXPECT_EQ(kfx::os::utf16ToUtf8(forceMap()->GetName().data()), "Ripples");
}

TEST_F(ForceMapDropTest, AMaterialGivesItsColourMapElseItsFirstMap) {
    object = createFluid();
    attachForceMapDropTarget(panel, button);
    SlottedMaterial layered("Layered", {{"Bump", &bump}, {"Base Color", &colour}});
    ASSERT_TRUE(dropOnCustomButton(button, &layered, false));
    EXPECT_EQ(forceMap(), &colour);
    SlottedMaterial shiny("Shiny", {{"Reflection", nullptr}, {"Reflection map", &mirror}});
    ASSERT_TRUE(dropOnCustomButton(button, &shiny, false));
    EXPECT_EQ(forceMap(), &mirror);
    SlottedMaterial plain("Plain grey", {});
    ASSERT_TRUE(dropOnCustomButton(button, &plain, false));
    EXPECT_EQ(forceMap(), &mirror);
    EXPECT_EQ(text(label),
              "force map: material 'Plain grey' carries no map - drop a map, or give it a diffuse map first");
}

// The map changes without the button being dropped on or pressed (an undo, a loaded scene, a script): the
// panel's refresh and its timer show the map there is, not the one the button last named.
TEST_F(ForceMapDropTest, TheButtonNamesTheMapThereIsAfterARefreshOrATick) {
    object = createFluid();
    attachForceMapDropTarget(panel, button);
    ASSERT_TRUE(dropOnCustomButton(button, &ripples, false));
    const struct {
        const char* name;
        void (*show)(HWND);
    } ways[] = {{"refresh", refreshEditorControls}, {"timer tick", panelTimerTick}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        object->pblock2->SetValue(kFluidParamForceMap, 0, static_cast<Texmap*>(&bump));
        way.show(panel);
        EXPECT_EQ(text(button), "FORCE MAP: Bumps  (drop a map/material here)");
        object->pblock2->SetValue(kFluidParamForceMap, 0, static_cast<Texmap*>(nullptr));
        way.show(panel);
        EXPECT_EQ(text(button), "SET FORCE MAP...  (or drop a map/material here)");
    }
}

TEST_F(ForceMapDropTest, WithoutAFluidObjectOnlyTheLabelChanges) {
    attachForceMapDropTarget(panel, button);
    ASSERT_TRUE(dropOnCustomButton(button, &ripples, false));
    EXPECT_EQ(text(label), "force map: no fluid object in the scene to attach one to");
    EXPECT_EQ(simSettings().forceMapOn, 0);
    // Nothing is accepted that is neither a map nor a material.
    EXPECT_FALSE(dropOnCustomButton(button, nullptr, false));
}

TEST(SubstanceScript, OneSlotPerMaterialIdWithTheSubstanceNames) {
    const std::string script = substanceMaterialScript();
    const MaxscriptReading reading = readMaxscript(script);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(
        script.rfind("-- KestrineFX Dazuzi: substance material\n-- Generated. One slot per material id the "
                     "mesher emits.\n\n(\n  local m = multiSubMaterial numsubs:17 name:\"KestrineFX "
                     "Substances\"\n",
                     0),
        0u);
    EXPECT_NE(script.find("  m.materialList[3] = standardMaterial name:\"3 LAVA\" diffuse:(color "),
              std::string::npos);
    EXPECT_NE(script.find("  m.materialIDList[16] = 16\n"), std::string::npos);
    EXPECT_NE(
        script.find("  m.materialList[17] = standardMaterial name:\"17 foam\" diffuse:(color 245 245 250) "
                    "selfIllumAmount:20\n"),
        std::string::npos);
    EXPECT_NE(
        script.find("format \"KestrineFX: substance material assigned to % object(s).\\n\" targets.count\n"),
        std::string::npos);
    EXPECT_EQ(script.substr(script.size() - 26), "  meditMaterials[1] = m\n)\n");

    const std::string path = ::testing::TempDir() + "kfluid_substances.ms";
    ASSERT_TRUE(writeSubstanceMaterialScript(path));
    EXPECT_EQ(fileText(path), script);
    std::filesystem::remove(path);
    EXPECT_FALSE(writeSubstanceMaterialScript(::testing::TempDir() + "no/such/folder/kfluid_substances.ms"));
}
