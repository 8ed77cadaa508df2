// Single-file exports write the solver's current frame at once; the sequences move the timeline through
// the bake loops; the OBJ exports leave the writing to the next evaluation. No file is replaced without
// the user's Yes: the save dialog asks about the file it names, and the layer export, which writes six
// other names, asks about those.
#include "editor/file_commands/export_commands.h"

#include "editor/controls/panel_view.h"
#include "editor/controls/file_dialogs.h"
#include "object/bakes/bake_loops.h"
#include "io/cache_file.h"
#include "io/file_stem.h"
#include "io/particle_exports.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using kfx::os::formatText;

constexpr int kExportLabel = 2127;
constexpr const WCHAR* kPrtFilter = TEXT("Krakatoa PRT (*.prt)\0*.prt\0");
constexpr const WCHAR* kCacheFilter = TEXT("KestrineFluid Cache (*.kes)\0*.kes\0");
constexpr const WCHAR* kObjFilter = TEXT("Wavefront OBJ (*.obj)\0*.obj\0");

void showExport(HWND panel, const std::string& text) {
    if (panel) setControlTextCached(panel, kExportLabel, text);
}

using FileWriter = bool (*)(const std::string& path, std::string* problem);

// The buttons that write one file of the current frame.
struct SingleFileExport {
    int controlId;
    const char* defaultName;
    const WCHAR* filter;
    const WCHAR* extension;
    FileWriter write;
    bool countsParticles; // the read-out names the particle count, else it blames an empty class
};

const SingleFileExport kSingleFileExports[] = {
    {2125, "KestrineFluid.prt", kPrtFilter, TEXT("prt"),
     [](const std::string& path, std::string* problem) { return exportLiquidPrt(path, problem); }, true},
    {2126, "KestrineFluid.kes", kCacheFilter, TEXT("kes"),
     [](const std::string& path, std::string* problem) { return writeCacheFrame(path, problem); }, true},
    {2318, "KF_Splash.prt", kPrtFilter, TEXT("prt"),
     [](const std::string& path, std::string* problem) { return exportWhitewaterClassPrt(path, 1, problem); },
     false},
    {2319, "KF_Foam.prt", kPrtFilter, TEXT("prt"),
     [](const std::string& path, std::string* problem) { return exportWhitewaterClassPrt(path, 0, problem); },
     false},
    {2320, "KF_Domain.prt", kPrtFilter, TEXT("prt"),
     [](const std::string& path, std::string* problem) { return exportLiquidPrt(path, problem); }, false},
    {2321, "KF_FoamSplash.prt", kPrtFilter, TEXT("prt"),
     [](const std::string& path, std::string* problem) { return exportFoamSplashPrt(path, problem); }, false},
    // Its own name: sharing the foam+splash export's default would invite replacing that file.
    {2322, "KF_SandBed.prt", kPrtFilter, TEXT("prt"),
     [](const std::string& path, std::string* problem) { return exportWetnessPrt(path, problem); }, false},
};

const SingleFileExport* findSingleFileExport(int controlId) {
    for (const SingleFileExport& entry : kSingleFileExports)
        if (entry.controlId == controlId) return &entry;
    return nullptr;
}

// Where the written file went (the dialog may have added the extension), or why nothing was written: a file
// that could not be written is an error, nothing to write a warning.
void logExport(bool written, const std::string& path, const std::string& problem) {
    if (written)
        logEvent(kEventInfo, "export", "wrote %s", path.c_str());
    else if (problem.empty())
        logEvent(kEventWarn, "export", "%s not written: nothing to write", path.c_str());
    else
        logEvent(kEventError, "export", "%s not written: %s", path.c_str(), problem.c_str());
}

void exportSingleFile(HWND panel, const SingleFileExport& entry) {
    const std::string path = askForFileToSave(panel, entry.filter, entry.defaultName, entry.extension);
    if (path.empty()) return;
    std::string problem;
    const bool written = entry.write(path, &problem);
    logExport(written, path, problem);
    if (entry.countsParticles)
        showExport(panel, written ? formatText("export: OK - %d particles", simSettings().simulatedParticles)
                                  : std::string("export: FAILED"));
    else
        showExport(panel, written ? "export: OK" : "export: FAILED (no particles of that class?)");
}

// True when none of `paths` exists, in quiet mode, or when the user agrees to replace those that do.
bool confirmReplacing(HWND panel, const std::vector<std::string>& paths) {
    std::vector<std::string> existing;
    for (const std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::exists(fileSystemPath(path), error)) existing.push_back(path);
    }
    if (existing.empty() || isQuietMode()) return true;
    const std::string question = formatText(
        "%d of the files this export writes already exist, among them\n\n%s\n\nReplace them? This cannot be "
        "undone.",
        int(existing.size()), existing.front().c_str());
    return MessageBoxW(panel, kfx::os::utf8ToWide(question).c_str(), TEXT("KestrineFX - export"),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// This frame's six whitewater classes as "<stem>_<class>.prt".
void exportLayers(HWND panel) {
    const std::string path = askForFileToSave(panel, kPrtFilter, "KestrineFluid.prt", TEXT("prt"), false);
    if (path.empty()) return;
    const std::string stem = splitExtension(path).stem;
    std::vector<std::optional<std::string>> files;
    std::vector<std::string> named;
    for (int whitewaterClass = 0; whitewaterClass < kWhitewaterClassCount; ++whitewaterClass) {
        files.push_back(boundedPath(stem, formatText("_%s.prt", whitewaterClassName(whitewaterClass))));
        if (files.back()) named.push_back(*files.back());
    }
    if (!confirmReplacing(panel, named)) return;
    int written = 0;
    for (int whitewaterClass = 0; whitewaterClass < kWhitewaterClassCount; ++whitewaterClass) {
        std::string problem = "no file name fits the stem " + stem;
        const std::optional<std::string>& file = files[std::size_t(whitewaterClass)];
        // A class with nothing in it writes nothing, and that is no failure.
        const bool wrote = file && exportWhitewaterClassPrt(*file, whitewaterClass, &problem);
        if (wrote || !problem.empty()) logExport(wrote, file.value_or(stem), problem);
        written += wrote ? 1 : 0;
    }
    showExport(panel, formatText("export: %d layer file(s) written (foam/spray/bubbles/embers/smoke/mist - a "
                                 "class with nothing in it writes nothing)",
                                 written));
}

void exportLayerSequence(HWND panel) {
    const std::string path = askForFileToSave(panel, kPrtFilter, "KestrineFluid.prt", TEXT("prt"), false);
    if (path.empty()) return;
    showExport(panel, "export: running (layers)...");
    const SimSettings& s = simSettings();
    const int written = bakeLayerSequence(path, s.sequenceFrom, s.sequenceTo);
    showExport(panel, formatText("export: %d layer files written", written));
}

// A PRT sequence numbers its particles by array index unless stable ids are kept, and the solver reorders
// that array every frame: such a sequence is refused.
void exportSequence(HWND panel, int format) {
    const SimSettings& s = simSettings();
    const bool particles = format == kBakeFormatParticles;
    if (particles && !s.stableParticleId) {
        MessageBoxW(
            panel,
            TEXT("This PRT sequence would carry no stable particle ids.\n\nIts ID channel would fall "
                 "back to the array index, which the solver reshuffles every frame, so no renderer "
                 "or tool could follow a particle from one frame to the next.\n\nTick STABLE PARTICLE "
                 "ID, press FILL & RESET, then export again."),
            TEXT("KestrineFX - export sequence"), MB_OK | MB_ICONWARNING);
        return;
    }
    // The bake asks about the numbered files it writes; the name chosen here is only their stem.
    const std::string path = particles
                                 ? askForFileToSave(panel, kPrtFilter, "FluidSeq.prt", TEXT("prt"), false)
                                 : askForFileToSave(panel, kCacheFilter, "FluidSeq.kes", TEXT("kes"), false);
    if (path.empty()) return;
    showExport(panel, "export: running...");
    const int written = bakeSequence(path, s.sequenceFrom, s.sequenceTo, format);
    showExport(panel, formatText("export: %d frames written", written));
}

// The next evaluation writes the OBJ (it holds the mesh); this only names the file and asks for it.
void exportMesh(HWND panel, int request) {
    SimSettings& s = simSettings();
    if (!s.surfaceMesh) {
        showExport(panel, "export: turn BUILD SURFACE MESH on first");
        return;
    }
    if (request == 2 && !s.meshFoamLayer) {
        showExport(panel, "export: turn FOAM SHELL on first");
        return;
    }
    const std::string path = askForFileToSave(
        panel, kObjFilter, request == 1 ? "KF_DomainMesh.obj" : "KF_FoamMesh.obj", TEXT("obj"));
    if (path.empty()) return;
    kfx::os::copyCut(s.objExportPath, path);
    s.objExportRequest = request;
    showExport(panel, "export: writing...");
    notifyAllFluidObjects();
}

} // namespace

bool runExportButton(HWND panel, int controlId) {
    if (const SingleFileExport* entry = findSingleFileExport(controlId)) {
        exportSingleFile(panel, *entry);
        return true;
    }
    switch (controlId) {
    case 2128:
        exportLayers(panel);
        return true;
    case 2129:
        exportLayerSequence(panel);
        return true;
    case 2146:
        exportSequence(panel, kBakeFormatParticles);
        return true;
    case 2147:
        exportSequence(panel, kBakeFormatCache);
        return true;
    case 2316:
        exportMesh(panel, 1);
        return true;
    case 2317:
        exportMesh(panel, 2);
        return true;
    default:
        return false;
    }
}
