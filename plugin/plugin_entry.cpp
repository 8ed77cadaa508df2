// KestrineFluid.dlo's entry points: process attach, the library description, its classes and SDK version,
// the start and shutdown sequences, and the scene notifications that keep process-wide state in step.
#include "editor/about/about_window.h"
#include "editor/window/editor_window.h"
#include "settings/setting_keys.h"
#include "object/live/dynamic_domain.h"
#include "foam/foam_object.h"
#include "object/output/foam_snapshot.h"
#include "foam/foam_texture.h"
#include "object/output/ram_frame_cache.h"
#include "object/scene/fluid_object.h"
#include "object/scene/object_windows.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "platform/os/plugin_export.h"
#include "platform/os/text.h"
#include "resources/module_handle.h"
#include "solver/solver.h"
#include "surface/weld/worker_ranges.h"

#include <commctrl.h>
#include <maxapi.h>
#include <notify.h>
#include <windows.h>

#include <iterator>

namespace {

bool commonControlsReady = false;

constexpr const char* kVersionText = "v4.60";

// The classes the library offers, in the order the host asks for them.
ClassDesc* const libraryClasses[] = {&KestrineFluidClassDesc, &KestrineFluidLegacyClassDesc,
                                     &KFXFoamTexClassDesc, &KFXFoamObjClassDesc};

// Codes 5 and 7: the host is about to reset the scene or start a new one. The editor panel is destroyed and
// the solver with it (the next evaluation sets it up again), the RAM frame cache of its run is dropped, the
// settings return to their defaults and the roles of the old scene's nodes are dropped. Node kinds stay, as
// the user set them. The key tracks go too: left in place they would overwrite the fresh defaults at every
// evaluation and be saved into the next scene.
void onSceneResetOrNew(void*, NotifyInfo*) {
    destroyEditorPanel();
    dropFoamSnapshot();
    clearFrameCache();
    resetSettingsToDefaults();
    clearSettingKeys();
    resetDynamicDomainState();
    forgetDomainRestTransform();
    clearNodeRoles();
}

// The fluid object knows the editor panel and the about window only through this wiring: its rollup opens
// them, and the panel goes with the scene's last domain.
[[maybe_unused]] const bool objectWindowsWired = [] {
    fluidObjectWindows() = {openEditorPanel, closeEditorPanel, showAboutWindow};
    return true;
}();

constexpr int kSceneResetCodes[] = {NOTIFY_SYSTEM_PRE_RESET, NOTIFY_SYSTEM_PRE_NEW};

// Warnings and errors reach the user through the host's system log as well as the plug-in's own.
void toHostLog(int level, const char* line) {
    Interface* ip = GetCOREInterface();
    if (!ip) return;
    const kfx::os::WideString text = kfx::os::utf8ToWide(line);
    ip->Log()->LogEntry(level >= kEventError ? SYSLOG_ERROR : SYSLOG_WARN, NO_DIALOG,
                        MSTR(_M("KestrineFluid")), _M("%s"), text.c_str());
}

} // namespace

// The NVIDIA driver of a two-GPU machine reads this export and runs the library's CUDA work on the
// NVIDIA GPU.
extern "C" {
KFX_DLL_EXPORT DWORD NvOptimusEnablementCuda = 1;
}

KFX_HOST_HOOK BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    if (fdwReason != DLL_PROCESS_ATTACH) return TRUE;
    setFluidModuleHandle(hinstDLL);
    DisableThreadLibraryCalls(hinstDLL);
    if (!commonControlsReady) {
        InitCommonControls();
        commonControlsReady = true;
    }
    return TRUE;
}

KFX_PLUGIN_EXPORT const MCHAR* LibDescription() {
    return _M("KestrineFluid - GPU FLIP fluid simulation");
}

KFX_PLUGIN_EXPORT int LibNumberClasses() {
    return int(std::size(libraryClasses));
}

KFX_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) {
    return i >= 0 && i < LibNumberClasses() ? libraryClasses[i] : nullptr;
}

KFX_PLUGIN_EXPORT ULONG LibVersion() {
    return VERSION_3DSMAX;
}

KFX_PLUGIN_EXPORT ULONG CanAutoDefer() {
    return 1;
}

KFX_PLUGIN_EXPORT int LibInitialize() {
    setEventForwarder(toHostLog);
    openEventSession();
    logEvent(kEventInfo, "boot", "KestrineFX Dazuzi %s loading", kVersionText);
    for (int code : kSceneResetCodes)
        RegisterNotification(onSceneResetOrNew, nullptr, code);
    return 1;
}

KFX_PLUGIN_EXPORT int LibShutdown() {
    for (int code : kSceneResetCodes)
        UnRegisterNotification(onSceneResetOrNew, nullptr, code);
    // The node-deleted notification is the panel's and goes with it.
    destroyEditorPanel();
    closeAboutWindow();
    logEvent(kEventInfo, "boot", "shutting down");
    closeEventSession();
    setEventForwarder(nullptr);
    stopRangeHelpers();
    return 1;
}
