// kfx info, call and save.
#include "commands.h"

#include "host_session.h"
#include "interrupt_catch.h"
#include "kfx_max_host.h"
#include "platform/cuda/kfx_cuda.h"
#include "platform/os/text.h"
#include "scene_input.h"

#if !defined(KFX_CUDA)
#include "platform/cuda/kfx_sim_device.h"
#endif

#include <plugapi.h>

#include <cstdio>

namespace kfx::host {

namespace {

// Maps four known super class ids to a word; any other id is printed in hex, so an id of 0x10
// reads "super class 0x10".
std::string superClassWord(SClass_ID sclass) {
    switch (sclass) {
    case GEOMOBJECT_CLASS_ID:
        return "geometry";
    case TEXMAP_CLASS_ID:
        return "texture map";
    case MATERIAL_CLASS_ID:
        return "material";
    case HELPER_CLASS_ID:
        return "helper";
    default: {
        char text[32];
        // The 32-byte buffer holds the 14-character prefix, up to 8 hex digits of an unsigned
        // value and the terminator.
        std::snprintf(text, sizeof text, "super class 0x%X", unsigned(sclass));
        return text;
    }
    }
}

// Reports only device 0. If the count query fails or finds no device, it prints the "none" line
// and nothing else.
void printDevice(std::ostream& out) {
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess || count == 0) {
        out << "device: none (no CUDA device)\n";
        return;
    }
    cudaDeviceProp prop{};
    cudaGetDeviceProperties(&prop, 0);
    char line[400];
    // totalGlobalMem is in bytes, and dividing by 1024*1024 gives MB with no decimals: 8589934592
    // bytes prints "8192 MB".
    std::snprintf(line, sizeof line, "device: %s, compute capability %d.%d, %.0f MB", prop.name, prop.major,
                  prop.minor, double(prop.totalGlobalMem) / (1024.0 * 1024.0));
    out << line;
#if !defined(KFX_CUDA)
    // Without KFX_CUDA the device is the CPU simulation, so its worker thread count is added to
    // the same line.
    out << " (simulated on the CPU, " << kfxsim::cpuThreads() << " worker thread(s))";
#endif
    out << "\n";
}

// Opens the scene and evaluates it at its start frame, as the host does when it opens a file. The start
// frame's actions run first, as simulate runs them, so that the scene called or saved is the one a
// simulation starts from.
bool openAndShow(const std::string& scene, OpenedScene& opened, std::ostream& err) {
    std::string error;
    if (!openScene(scene, opened, error)) {
        err << "kfx: " << error << "\n";
        return false;
    }
    // Frames become ticks here, because SetTime and runAction take a TimeValue.
    const TimeValue start = opened.startFrame * GetTicksPerFrame();
    // As simulate does: the actions see the scene at its start frame (a press's command reads the time).
    GetCOREInterface()->SetTime(start, FALSE);
    // Only actions on the start frame run, in list order. The first one that fails stops the rest,
    // and the error names its spot.
    for (const ActionDescription& action : opened.actions) {
        if (action.frame != opened.startFrame) continue;
        // Whatever the action says is read into this and then dropped.
        std::string said;
        if (!runAction(action, start, said, error)) {
            err << "kfx: " << action.spot.describe() << ": " << error << "\n";
            return false;
        }
    }
    // The time is set again once the actions have run, this time passing TRUE.
    GetCOREInterface()->SetTime(start, TRUE);
    return true;
}

} // namespace

// All the loaded libraries, the skipped ones and the warnings are printed even when loading fails.
// The exit code alone reports that failure.
int runInfo(const CommandOptions& options, std::ostream& out, std::ostream& err) {
    HostSession session(err);
    const bool loaded = session.loadPlugins(options.pluginFolder, false);
    char version[160];
    std::snprintf(version, sizeof version,
                  "kfx %s, the KestrineFluid headless host\nhost SDK version: %d (0x%08X)\n", KFX_VERSION,
                  KFX_MAX_VERSION, unsigned(VERSION_3DSMAX));
    out << version;
    printDevice(out);
    out << "plug-in folder: " << options.pluginFolder << "\n";
    for (const LoadedLibrary& library : session.loader().libraries()) {
        out << "plug-in " << library.fileName << ": \"" << library.description << "\", "
            << library.classes.size() << " class(es)\n";
        for (ClassDesc* desc : library.classes) {
            char ids[64];
            std::snprintf(ids, sizeof ids, "(0x%08x, 0x%08x)", unsigned(desc->ClassID().PartA()),
                          unsigned(desc->ClassID().PartB()));
            out << "  class \"" << os::utf16ToUtf8(desc->ClassName()) << "\"";
            // InternalName can be null, so the bracketed name appears only when there is one.
            if (desc->InternalName()) out << " [" << os::utf16ToUtf8(desc->InternalName()) << "]";
            out << " " << superClassWord(desc->SuperClassID()) << " " << ids << ", category \""
                << os::utf16ToUtf8(desc->Category()) << "\"" << (desc->IsPublic() ? "" : ", hidden") << "\n";
        }
        for (FPInterfaceDesc* iface : library.interfaces)
            out << "  interface " << os::utf16ToUtf8(iface->internal_name) << ": " << iface->functions.size()
                << " function(s)\n";
    }
    if (session.loader().libraries().empty()) out << "no plug-ins loaded\n";
    for (const SkippedLibrary& skipped : session.loader().skipped())
        out << "skipped " << skipped.fileName << ": " << skipped.reason << "\n";
    for (const std::string& warning : session.loader().warnings())
        out << "warning: " << warning << "\n";
    return loaded ? 0 : 1;
}

int runCall(const std::string& scene, const std::string& call, const CommandOptions& options,
            std::ostream& out, std::ostream& err) {
    HostSession session(err);
    // The catch lives for the whole command. It is checked twice: after the start-frame actions
    // and after the call.
    const InterruptCatch interrupts; // a bake the call or an action runs stops at the frame in hand
    OpenedScene opened;
    // The || short-circuits, so the scene is opened only when the plug-ins loaded.
    if (!session.loadPlugins(options.pluginFolder) || !openAndShow(scene, opened, err)) return 1;
    interrupts.endIfCaught("in the scene's start-frame actions", out, err);
    // The call is evaluated at the current time, which openAndShow left at the start frame.
    const max::CallOutcome outcome = max::callCoreFunction(call, GetCOREInterface()->GetTime());
    if (!outcome.ok) {
        err << "kfx: " << outcome.error << "\n";
        return 1;
    }
    // The result is printed before the second interrupt check, so it shows even when the call was
    // interrupted.
    out << outcome.result << "\n";
    interrupts.endIfCaught("during the call", out, err);
    // Once every step has succeeded, the exit code comes from the session's finish.
    return session.finish();
}

int runSave(const std::string& scene, const std::string& target, const CommandOptions& options,
            std::ostream& out, std::ostream& err) {
    HostSession session(err);
    const InterruptCatch interrupts; // a bake an action runs stops at the frame in hand
    OpenedScene opened;
    if (!session.loadPlugins(options.pluginFolder) || !openAndShow(scene, opened, err)) return 1;
    // This check comes before the save, so an interrupted start frame is reported before anything
    // is written.
    interrupts.endIfCaught("in the scene's start-frame actions; nothing saved", out, err);
    std::string error;
    if (!max::saveSceneFile(target, error)) {
        err << "kfx: " << error << "\n";
        return 1;
    }
    // The count is of the scene's nodes after saving, not of what the target file holds.
    out << "saved " << max::sceneNodes().size() << " node(s) to " << target << "\n";
    return session.finish();
}

} // namespace kfx::host
