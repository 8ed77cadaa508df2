// The sandcastle: the castle is the fill shape, labelled SAND, inside a domain wider than the castle so
// that it has room to slump; the grains carry their deformation and grip each other while wet.
#include "editor/commands/sandcastle.h"

#include "editor/controls/panel_view.h"
#include "editor/readouts/node_list_labels.h"
#include "editor/presets/presets.h"
#include "object/live/rigid_body_support.h"
#include "object/scene/change_notification.h"
#include "object/scene/fluid_object_scene.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <maxapi.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kSandPreset = 2111;
constexpr int kSandSubstance = 2;
constexpr const WCHAR* kTitle = TEXT("KestrineFX - sandcastle");

// The domain is 2.2 times the box's extent in x and y and 2.5 times in z, never below 1. For
// example, a 10 by 10 by 20 box gives 22 by 22 by 50. The fluid node goes to the box's centre in x
// and y at its lowest z.
void fitDomainAround(SimSettings& s, const Box3& box) {
    const Point3 extent = box.Width();
    s.domX = std::max(1.0f, extent.x * 2.2f);
    s.domY = std::max(1.0f, extent.y * 2.2f);
    s.domZ = std::max(1.0f, extent.z * 2.5f);
    const Point3 centre = box.Center();
    placeFluidNode(centre.x, centre.y, box.Min().z);
}

} // namespace

void buildSandcastle(HWND panel) {
    Interface* ip = GetCOREInterface();
    // Without a core interface or a selection, only the hint is shown and no setting changes.
    if (!ip || ip->GetSelNodeCount() == 0) {
        MessageBoxW(
            panel,
            TEXT("Select your castle first.\n\nAny closed mesh will do - the plugin fills its VOLUME ")
                TEXT("with grains, so a hollow shell gives a hollow castle."),
            kTitle, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The selection becomes the fill shapes before firstFillShape reads them.
    pickFillShapes();
    showFillShapeLabel(panel);
    // The preset is applied first, so the sand settings written after it override its values.
    applyBuiltInPreset(kSandPreset, false);
    SimSettings& s = simSettings();
    s.granularOn = 1;
    s.carryDeformation = 1;
    s.wetSandGrip = 3.5f;
    // Wetting and drying rates are filled in only when they are not positive, which includes NaN.
    // Positive values the user set are kept.
    if (!(s.grainWettingRate > 0.0f)) s.grainWettingRate = 3.0f;
    if (!(s.grainDryingRate > 0.0f)) s.grainDryingRate = 0.25f;
    s.substance = kSandSubstance;
    s.pourIn = 0;
    const ULONG castle = firstFillShape();
    setKindOf(castle, kSandSubstance);
    INode* node = ip->GetINodeByHandle(castle);
    if (node) {
        const Box3 box = worldBoundingBox(node, ip->GetTime());
        // With no node or an empty box, the domain keeps the size and place the preset left.
        if (!box.IsEmpty()) fitDomainAround(s, box);
    }
    s.fillRequest = 1;
    s.liveRun = 1;
    // The message falls back to a generic name when the handle finds no node.
    const std::string name = node ? kfx::os::utf16ToUtf8(node->GetName()) : std::string("the castle");
    const std::string message = kfx::os::formatText(
        "'%s' is now filled with wet sand.\n\nThe grains hold together while they are wet (grip %.1f) and "
        "slump as they dry. LIVE RUN is on: watch it settle, then press CLEAR SANDCASTLE to start over.",
        name.c_str(), double(s.wetSandGrip));
    MessageBoxW(panel, kfx::os::utf8ToWide(message).c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}

void clearSandcastle(HWND panel) {
    clearFillShapes();
    clearNodeKinds();
    showFillShapeLabel(panel);
    SimSettings& s = simSettings();
    s.granularOn = 0;
    s.carryDeformation = 0;
    s.wetSandGrip = 0.0f;
    s.pourIn = 0;
    s.fillRequest = 0;
    // A reset is requested, and the pending fill is withdrawn so that the cleared castle is not
    // filled again.
    s.resetRequest = 1;
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}
