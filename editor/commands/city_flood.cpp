// The city flood. The domain is fitted around the union of every collider's world box (wider than the
// city so the wave has room to run in), the wave's crest spacing to the domain and its frequency to the
// shallow-water speed of the filled depth.
#include "editor/commands/city_flood.h"

#include "editor/controls/panel_view.h"
#include "editor/presets/presets.h"
#include "io/impact_log.h"
#include "object/live/rigid_body_support.h"
#include "object/scene/change_notification.h"
#include "object/scene/fluid_object_scene.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <maxapi.h>
#include <units.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The built-in tsunami preset applied before the flood's own overrides.
constexpr int kTsunamiPreset = 2107;

// Collider handles that no longer resolve, and the root node, are skipped. With no usable collider
// the box stays empty and the domain is left as it was.
Box3 collidersBox(Interface& ip) {
    Box3 box;
    for (int i = 0; i < colliderCount(); ++i)
        if (INode* node = ip.GetINodeByHandle(colliderHandle(i)); node && !node->IsRootNode())
            box += worldBoundingBox(node, ip.GetTime());
    return box;
}

// One scene unit in centimetres, as the world scale counts; 100 when the host reports no usable unit.
float worldScaleOfUnits() {
    // A scale outside 0.01..100000 is treated as unusable.
    const double centimetres = GetSystemUnitScale(UNITS_CENTIMETERS);
    return centimetres > 0.01 && centimetres <= 100000.0 ? float(centimetres) : 100.0f;
}

// The max(1) keeps a flat box from giving a zero-sized domain. For example, a box 100 x 80 x 20
// gives a domain 160 x 100 x 27 and a spacing of 192. With a gravity magnitude under 1 taken as
// 981, and a fill height of 0.5 (depth 13.5), the frequency is sqrt(981 * 13.5) / 192 ≈ 0.60. The
// fluid node goes to the box centre in x and y, resting on its bottom.
void fitDomain(SimSettings& s, const Box3& box) {
    const Point3 extent = box.Width();
    s.domX = std::max(1.0f, extent.x) * 1.6f;
    s.domY = std::max(1.0f, extent.y) * 1.25f;
    s.domZ = std::max(1.0f, extent.z) * 1.35f;
    s.worldScale = worldScaleOfUnits();
    s.waveSpacing = std::max(1.0f, 1.2f * s.domX);
    const float g = std::fabs(s.gravity) < 1.0f ? 981.0f : std::fabs(s.gravity);
    s.waveFreq = std::sqrt(g * std::max(0.01f, s.fillHeight * s.domZ)) / s.waveSpacing;
    const Point3 centre = box.Center();
    placeFluidNode(centre.x, centre.y, box.Min().z);
}

// Three texts: no size to fit to, a single collider (with a hint to select every building), or the
// count of buildings with the fitted values. The log path reads "(no file)" when none is set.
std::string floodMessage(const SimSettings& s, int colliders, bool sized) {
    const std::u16string& log = impactLogPath();
    const std::string logPath = log.empty() ? std::string("(no file)") : kfx::os::utf16ToUtf8(log);
    if (!sized)
        return kfx::os::formatText(
            "%d collider(s) in the list, but none of them has a size to fit the domain to - the domain was "
            "left as it was.\n\nThe tsunami look, collisions and the impact log are set up.\nImpact log: %s",
            colliders, logPath.c_str());
    const std::string fitted = kfx::os::formatText(
        "Domain %.0f x %.0f x %.0f, world scale %.3g\nWave spacing %.0f, frequency %.3f\nImpact log: %s",
        double(s.domX), double(s.domY), double(s.domZ), double(s.worldScale), double(s.waveSpacing),
        double(s.waveFreq), logPath.c_str());
    if (colliders == 1)
        return "One collider flooded. For a whole city, select every building and press FLOOD THE CITY "
               "again.\n\n" +
               fitted;
    return kfx::os::formatText("%d buildings flooded.\n\n", colliders) + fitted;
}

} // namespace

// The selection is added before the box is taken, so new buildings count. The preset is applied
// before the overrides and the fit, so the fit reads the preset's gravity and fill height and its
// results are not overwritten. Collider quality and sub-steps are raised to at least 2, never
// lowered. Nothing happens without a core interface.
void floodTheCity(HWND panel) {
    Interface* ip = GetCOREInterface();
    if (!ip) return;
    addSelectedColliders();
    const Box3 box = collidersBox(*ip);
    applyBuiltInPreset(kTsunamiPreset, false);
    SimSettings& s = simSettings();
    s.surfaceMesh = 0;
    s.showFluidPoints = 0;
    s.narrowBand = 0;
    if (!box.IsEmpty()) fitDomain(s, box);
    s.collisionOn = 1;
    s.purgeInsideSolids = 1;
    s.solidInteriors = 1;
    s.terrainCap = 1;
    s.colliderQuality = std::max(s.colliderQuality, 2);
    s.colSub = std::max(s.colSub, 2);
    s.impactExportOn = 1;
    armImpactExport(true);
    const std::string message = floodMessage(s, colliderCount(), !box.IsEmpty());
    MessageBoxW(panel, kfx::os::utf8ToWide(message).c_str(), TEXT("KestrineFX - flood the city"),
                MB_OK | MB_ICONINFORMATION);
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}
