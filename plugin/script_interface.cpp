// The KestrineFluidEngine descriptor, built at library load, and its dispatch: the impact queries, the
// built-in presets, named values, cache playback, the bakes and the diagnostic log. Script calls arrive on
// the host's main thread, each at a scene time: what a call reads is the scene at that time.
#include "plugin/script_interface.h"

#include "editor/controls/panel_view.h"
#include "editor/presets/presets.h"
#include "editor/reports/diagnostic_log.h"
#include "editor/window/editor_window.h"
#include "io/cache_file.h"
#include "io/impact_log.h"
#include "object/bakes/bake_loops.h"
#include "object/output/cache_stem.h"
#include "object/scene/fluid_object_scene.h"
#include "settings/control_bindings.h"
#include "settings/named_values.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"

#include <maxapi.h>

#include <string>

namespace {

std::string scriptText(const MCHAR* text) {
    return kfx::os::utf16ToUtf8(text);
}

// What a frame left behind (its impact rows, the diagnostic log's figures) is read for the call's time: the
// scene's fluid domains are evaluated at t first, as the views show a time they move to, so that a script
// at frame f reads frame f even when it runs before the views are redrawn. A domain already evaluated at t
// is not evaluated again; settings a script changed before still apply to that frame's step.
void evaluateDomainsAt(TimeValue t) {
    if (Interface* ip = GetCOREInterface()) evaluateFluidNodes(ip->GetRootNode(), t);
}

// A script's bake: nothing for an empty path (said, as a bake that writes nothing is), else the bake in
// quiet mode.
template <class Bake> int quietBake(const std::string& path, Bake bake) {
    if (path.empty()) {
        logEvent(kEventError, "bake", "no path given - nothing baked");
        return 0;
    }
    const QuietModeScope quiet;
    return bake();
}

} // namespace

FPStatus KFluidEngineIface::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
    // Every argument is read before any work, so a call short of arguments changes nothing.
    switch (fid) {
    case kFluidWriteDiag: {
        const std::string path = scriptText(p->params[0].s);
        evaluateDomainsAt(t);
        result.Load(TYPE_BOOL, int(writeDiagnosticLog(path.c_str())));
        return FPS_OK;
    }
    case kFluidImpactCount:
        evaluateDomainsAt(t);
        result.Load(TYPE_INT, impactRowCount());
        return FPS_OK;
    case kFluidImpactFrame:
        evaluateDomainsAt(t);
        result.Load(TYPE_INT, impactRowsFrame());
        return FPS_OK;
    case kFluidImpactHandle: {
        const int index = p->params[0].i;
        evaluateDomainsAt(t);
        const ImpactRow* row = impactRow(index);
        result.Load(TYPE_INT, row ? int(row->handle) : 0);
        return FPS_OK;
    }
    case kFluidImpactForce: {
        const int index = p->params[0].i;
        evaluateDomainsAt(t);
        const ImpactRow* row = impactRow(index);
        result.Load(TYPE_FLOAT, row ? double(row->magnitude) : 0.0);
        return FPS_OK;
    }
    case kFluidImpactVector: {
        const int index = p->params[0].i;
        evaluateDomainsAt(t);
        const ImpactRow* row = impactRow(index);
        Point3 impulse = row ? Point3(row->ix, row->iy, row->iz) : Point3(0.0f, 0.0f, 0.0f);
        result.Load(TYPE_POINT3, &impulse);
        return FPS_OK;
    }
    case kFluidImpactContacts: {
        const int index = p->params[0].i;
        evaluateDomainsAt(t);
        const ImpactRow* row = impactRow(index);
        result.Load(TYPE_INT, row ? int(row->contacts) : 0);
        return FPS_OK;
    }
    case kFluidPresetCount:
        result.Load(TYPE_INT, presetButtonCount());
        return FPS_OK;
    case kFluidApplyPreset: {
        const kfx::os::WideString label = kfx::os::utf8ToWide(applyPresetByIndex(p->params[0].i));
        result.Load(TYPE_STRING, label.c_str());
        return FPS_OK;
    }
    case kFluidExportSequence: {
        const std::string path = scriptText(p->params[0].s);
        const int from = p->params[1].i, to = p->params[2].i, format = p->params[3].i;
        result.Load(TYPE_INT, quietBake(path, [&] { return bakeSequence(path, from, to, format); }));
        return FPS_OK;
    }
    case kFluidSetValue: {
        const std::string name = scriptText(p->params[0].s);
        const float value = p->params[1].f;
        const bool set = setNamedValue(name, value);
        // An open editor panel shows the value the script set.
        if (HWND panel = editorPanelWindow(); set && panel) refreshEditorControls(panel);
        result.Load(TYPE_BOOL, int(set));
        return FPS_OK;
    }
    case kFluidGetValue: {
        const std::string name = scriptText(p->params[0].s);
        double value = 0.0; // stays 0 for an empty or unknown name
        getNamedValueAt(name, t, &value);
        result.Load(TYPE_FLOAT, value);
        return FPS_OK;
    }
    case kFluidHasValue: {
        const std::string name = scriptText(p->params[0].s);
        double value = 0.0;
        result.Load(TYPE_BOOL, int(getNamedValue(name, &value)));
        return FPS_OK;
    }
    case kFluidLoadCache: {
        const bool loaded = loadCacheStem(kfx::os::utf16View(p->params[0].s));
        // An open panel shows the stem's playback switched on, as its own LOAD does.
        if (HWND panel = editorPanelWindow(); loaded && panel) refreshEditorControls(panel);
        result.Load(TYPE_BOOL, int(loaded));
        return FPS_OK;
    }
    case kFluidBakeWhitewater: {
        const std::string stem = scriptText(p->params[0].s);
        const int from = p->params[1].i, to = p->params[2].i;
        result.Load(TYPE_INT, quietBake(stem, [&] { return bakeWhitewaterIntoCache(stem, from, to); }));
        return FPS_OK;
    }
    case kFluidExportLayers: {
        const std::string path = scriptText(p->params[0].s);
        const int from = p->params[1].i, to = p->params[2].i;
        result.Load(TYPE_INT, quietBake(path, [&] { return bakeLayerSequence(path, from, to); }));
        return FPS_OK;
    }
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

// Built at library load; the core flag registers it with the host for the life of the library.
// clang-format off
static KFluidEngineIface fluidEngineIface(
    KESTRINE_FLUID_ENGINE_ID, _M("KestrineFluidEngine"), 0, nullptr, FP_CORE,
    kFluidWriteDiag, _M("writeDiag"), 0, TYPE_BOOL, 0, 1,
        _M("path"), 0, TYPE_STRING,
    kFluidImpactCount, _M("impactCount"), 0, TYPE_INT, 0, 0,
    kFluidImpactFrame, _M("impactFrame"), 0, TYPE_INT, 0, 0,
    kFluidImpactHandle, _M("impactHandle"), 0, TYPE_INT, 0, 1,
        _M("index"), 0, TYPE_INT,
    kFluidImpactForce, _M("impactForce"), 0, TYPE_FLOAT, 0, 1,
        _M("index"), 0, TYPE_INT,
    kFluidImpactVector, _M("impactVector"), 0, TYPE_POINT3, 0, 1,
        _M("index"), 0, TYPE_INT,
    kFluidImpactContacts, _M("impactContacts"), 0, TYPE_INT, 0, 1,
        _M("index"), 0, TYPE_INT,
    kFluidPresetCount, _M("presetCount"), 0, TYPE_INT, 0, 0,
    kFluidApplyPreset, _M("applyPresetByIndex"), 0, TYPE_STRING, 0, 1,
        _M("index"), 0, TYPE_INT,
    kFluidExportSequence, _M("exportSequence"), 0, TYPE_INT, 0, 4,
        _M("path"), 0, TYPE_STRING,
        _M("from"), 0, TYPE_INT,
        _M("to"), 0, TYPE_INT,
        _M("fmt"), 0, TYPE_INT,
    kFluidSetValue, _M("setValue"), 0, TYPE_BOOL, 0, 2,
        _M("name"), 0, TYPE_STRING,
        _M("value"), 0, TYPE_FLOAT,
    kFluidGetValue, _M("getValue"), 0, TYPE_FLOAT, 0, 1,
        _M("name"), 0, TYPE_STRING,
    kFluidHasValue, _M("hasValue"), 0, TYPE_BOOL, 0, 1,
        _M("name"), 0, TYPE_STRING,
    kFluidLoadCache, _M("loadCache"), 0, TYPE_BOOL, 0, 1,
        _M("stem"), 0, TYPE_STRING,
    kFluidBakeWhitewater, _M("bakeWhitewater"), 0, TYPE_INT, 0, 3,
        _M("stem"), 0, TYPE_STRING,
        _M("from"), 0, TYPE_INT,
        _M("to"), 0, TYPE_INT,
    kFluidExportLayers, _M("exportLayers"), 0, TYPE_INT, 0, 3,
        _M("path"), 0, TYPE_STRING,
        _M("from"), 0, TYPE_INT,
        _M("to"), 0, TYPE_INT,
    p_end);
// clang-format on
