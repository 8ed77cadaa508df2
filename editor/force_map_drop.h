// The SET FORCE MAP button (2440): pressed, it opens the host's map browser; as a drop target, a texture
// map, or a material carrying one, dragged from the material editor onto it becomes the force map of the
// newest fluid object. The button shows the map; CLEAR FORCE MAP (2441) takes it away.
#pragma once

#include <custcont.h>
#include <windows.h>

namespace FluidEditor {

// The drag-and-drop manager of button 2440. One static instance lives as long as the library.
class FmapDAD : public DADMgr {
public:
    SClass_ID GetDragType(HWND hwnd, POINT p) override;
    // A map or a material, not null.
    BOOL OkToDrop(ReferenceTarget* dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                  BOOL isNew = FALSE) override;
    int SlotOwner() override;
    // The current force map when a map is asked for, so the button is also a drag source.
    ReferenceTarget* GetInstance(HWND hwnd, POINT p, SClass_ID type) override;
    void Drop(ReferenceTarget* dropThis, HWND hwnd, POINT p, SClass_ID type, DADMgr* srcMgr = nullptr,
              BOOL bSrcClone = FALSE) override;
};

} // namespace FluidEditor

// Makes the host's custom button `button` the force map's drop target and gives it its caption.
void attachForceMapDropTarget(HWND panel, HWND button);
// Sets the caption of button 2440 from the newest fluid object's force map, when it shows another. The
// panel's refresh and its timer call it, so the caption follows the map however it changed (a drop, undo,
// a reset, a loaded scene, a script).
void forceMapButtonText(HWND panel);
// Makes the dropped map (or the map a dropped material carries, a copy when `cloneRequested`) the newest
// fluid object's force map and turns the force map on. Refusals are said in label 2445; nothing changes.
void setForceMapFromDrop(HWND panel, ReferenceTarget* dropped, SClass_ID superClass, bool cloneRequested);

// SET FORCE MAP...: the map picked in the host's map browser becomes the force map (as a dropped map
// would). A cancelled browser changes nothing.
void pickForceMap(HWND panel);
// CLEAR FORCE MAP: the newest fluid object loses its force map and the force map is turned off.
void clearForceMap(HWND panel);
