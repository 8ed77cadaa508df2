// The force-map drop target. A dropped reference is taken by its own super class, never by the class the
// drag claims, so a material is never read as a map or the other way round.
#include "editor/force_map_drop.h"

#include "editor/control_bindings.h"
#include "editor/editor_window.h"
#include "object/scene/change_notification.h"
#include "object/scene/fluid_object.h"
#include "object/settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <imtl.h>
#include <iparamb2.h>
#include <maxapi.h>

#include <string>

namespace {

constexpr int kForceMapButton = 2440;
constexpr int kForceMapLabel = 2445;
// Parameter 1 of the newest fluid object's parameter block holds the force map; the caption, drag
// source, drop, pick and clear all read or write it.
constexpr ParamID kForceMapParam = 1;

// A single static manager, handed to each force-map button by attachForceMapDropTarget.
FluidEditor::FmapDAD forceMapDad;

void showRefusal(HWND panel, const std::string& text) {
    if (panel) setControlTextCached(panel, kForceMapLabel, text);
}

constexpr const char* kNoFluidObject = "force map: no fluid object in the scene to attach one to";

// A change refreshes the panel's controls when the panel exists, and notifies the fluid objects in
// either case.
void forceMapChanged(HWND panel) {
    if (panel) refreshEditorControls(panel);
    notifyAllFluidObjects();
}

// A material's map: the first in a slot named like a colour slot, else its first map at all.
Texmap* mapOfMaterial(Mtl& material) {
    // Slot names are matched by substring, so "Base Color Map" matches "Base Color". Slots are
    // walked in order, and the first slot whose name contains any listed name wins.
    static const char* const colourSlots[] = {"Diffuse",    "diffuse",    "Base Color",
                                              "Base color", "base_color", "Albedo"};
    Texmap* first = nullptr;
    for (int i = 0; i < material.NumSubTexmaps(); ++i) {
        Texmap* map = material.GetSubTexmap(i);
        if (!map) continue;
        // The first slot holding a map is kept as the fallback for when no slot name matches.
        if (!first) first = map;
        const std::string slot = kfx::os::utf16ToUtf8(material.GetSubTexmapSlotName(i, false).data());
        for (const char* name : colourSlots)
            if (slot.find(name) != std::string::npos) return map;
    }
    return first;
}

} // namespace

namespace FluidEditor {

SClass_ID FmapDAD::GetDragType(HWND, POINT) {
    return TEXMAP_CLASS_ID;
}

BOOL FmapDAD::OkToDrop(ReferenceTarget* dropThis, HWND, HWND, POINT, SClass_ID type, BOOL) {
    // The type here is only what the drag claims; Drop decides by the object's real super class.
    return dropThis && (type == MATERIAL_CLASS_ID || type == TEXMAP_CLASS_ID);
}

int FmapDAD::SlotOwner() {
    return OWNER_SCENE;
}

ReferenceTarget* FmapDAD::GetInstance(HWND, POINT, SClass_ID type) {
    IParamBlock2* block = newestFluidParamBlock();
    // Only a map drag gets the current force map as its source; it is null when there is no fluid
    // object or no map.
    return type == TEXMAP_CLASS_ID && block ? block->GetTexmap(kForceMapParam, 0) : nullptr;
}

void FmapDAD::Drop(ReferenceTarget* dropThis, HWND hwnd, POINT, SClass_ID type, DADMgr*, BOOL bSrcClone) {
    // Read-outs go to the open panel when there is one, else to the button's parent window.
    const HWND panel = editorPanelWindow() ? editorPanelWindow() : GetParent(hwnd);
    setForceMapFromDrop(panel, dropThis, type, bSrcClone != FALSE);
}

} // namespace FluidEditor

void attachForceMapDropTarget(HWND panel, HWND button) {
    if (ICustButton* custom = GetICustButton(button)) {
        custom->SetDADMgr(&forceMapDad);
        ReleaseICustButton(custom);
    }
    // The caption is set at once, so the button names the current map before the first panel tick.
    forceMapButtonText(panel);
}

void forceMapButtonText(HWND panel) {
    const HWND button = panel ? GetDlgItem(panel, kForceMapButton) : nullptr;
    if (!button) return;
    IParamBlock2* block = newestFluidParamBlock();
    Texmap* map = block ? block->GetTexmap(kForceMapParam, 0) : nullptr;
    // With a map named "Noise01" the caption reads "FORCE MAP: Noise01  (drop a map/material
    // here)".
    const std::string text = map ? kfx::os::formatText("FORCE MAP: %s  (drop a map/material here)",
                                                       kfx::os::utf16ToUtf8(map->GetName().data()).c_str())
                                 : std::string("SET FORCE MAP...  (or drop a map/material here)");
    const kfx::os::WideString wide = kfx::os::utf8ToWide(text);
    // Called on every panel tick: an unchanged caption is not set again (nor the button repainted).
    WCHAR shown[512] = {};
    GetWindowTextW(button, shown, 512);
    if (wide == shown) return;
    if (ICustButton* custom = GetICustButton(button)) {
        custom->SetText(wide.c_str());
        ReleaseICustButton(custom);
    } else {
        SetWindowTextW(button, wide.c_str());
    }
}

void setForceMapFromDrop(HWND panel, ReferenceTarget* dropped, SClass_ID, bool cloneRequested) {
    IParamBlock2* block = newestFluidParamBlock();
    // Without a fluid object the refusal is shown even for a null drop.
    if (!block) {
        showRefusal(panel, kNoFluidObject);
        return;
    }
    if (!dropped) return;
    Texmap* map = nullptr;
    // The passed type is ignored, and the object's own super class decides. Anything other than a
    // map or material is ignored without a read-out.
    switch (dropped->SuperClassID()) {
    case TEXMAP_CLASS_ID:
        map = static_cast<Texmap*>(dropped);
        break;
    case MATERIAL_CLASS_ID: {
        auto* material = static_cast<Mtl*>(dropped);
        map = mapOfMaterial(*material);
        if (!map) {
            showRefusal(
                panel,
                kfx::os::formatText(
                    "force map: material '%s' carries no map - drop a map, or give it a diffuse map first",
                    kfx::os::utf16ToUtf8(material->GetName().data()).c_str()));
            return;
        }
        break;
    }
    default:
        return;
    }
    // A clone request copies the map's whole reference hierarchy, so later edits of the force map
    // leave the dragged source alone. A null copy keeps the original map.
    if (cloneRequested)
        if (auto* copy = static_cast<Texmap*>(CloneRefHierarchy(map))) map = copy;
    block->SetValue(kForceMapParam, 0, map);
    // Assigning a map also switches the force map on.
    simSettings().forceMapOn = 1;
    forceMapChanged(panel);
}

void pickForceMap(HWND panel) {
    if (!newestFluidParamBlock()) {
        showRefusal(panel, kNoFluidObject);
        return;
    }
    Interface* ip = GetCOREInterface();
    if (!ip) return;
    BOOL newMap = FALSE, cancelled = FALSE;
    MtlBase* picked = ip->DoMaterialBrowseDlg(panel, BROWSE_MAPSONLY, newMap, cancelled);
    if (cancelled || !picked) return;
    // A browsed map goes through the drop path without cloning, so the force map references the
    // picked map itself.
    setForceMapFromDrop(panel, picked, picked->SuperClassID(), false);
}

void clearForceMap(HWND panel) {
    // Without a fluid object, clearing only switches the setting off.
    if (IParamBlock2* block = newestFluidParamBlock())
        block->SetValue(kForceMapParam, 0, static_cast<Texmap*>(nullptr));
    simSettings().forceMapOn = 0;
    forceMapChanged(panel);
}
