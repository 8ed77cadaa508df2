// The change broadcast to every live fluid object, with its guard against a redraw calling back into it.
#include "object/scene/change_notification.h"

#include "object/scene/fluid_object.h"

#include <maxapi.h>

namespace {

// Set while the broadcast redraws the views.
bool redrawing = false;

} // namespace

void invalidateAllFluidObjects() {
    // By index: a dependent that reacts to the announcement cannot leave the walk on a stale element.
    const std::vector<KestrineFluidObject*>& objects = liveFluidObjects();
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i]->NotifyDependents(FOREVER, PART_GEOM | PART_DISPLAY, REFMSG_CHANGE, NOTIFY_ALL, TRUE,
                                     nullptr);
}

void notifyAllFluidObjects() {
    invalidateAllFluidObjects();
    Interface* ip = GetCOREInterface();
    if (redrawing || !ip) return;
    redrawing = true;
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL);
    redrawing = false;
}
