// Chooses the reader for a scene file and reports the frame range the scene animates over.
#include "scene_input.h"

#include "kfx_max_host.h"
#include "scene_builder.h"
#include "platform/os/regular_file.h"

#include <fstream>

namespace kfx::host {

namespace {

bool isSavedScene(const std::string& path) {
    // Opening a pipe would wait for a writer; the readers refuse anything but an ordinary file.
    std::string notFile;
    if (!os::isOrdinaryFile(path, UINTMAX_MAX, notFile)) return false;
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    return in.gcount() == sizeof signature && std::string(signature, sizeof signature) == "KFXSCENE";
}

} // namespace

bool openScene(const std::string& path, OpenedScene& opened, std::string& error) {
    const std::string ext = path.size() >= 9 ? path.substr(path.size() - 9) : std::string();
    if (ext == ".kfxscene" || isSavedScene(path)) {
        if (!max::loadSceneFile(path, error)) return false;
        const Interval range = GetCOREInterface()->GetAnimRange();
        opened.startFrame = range.Start() / GetTicksPerFrame();
        opened.endFrame = range.End() / GetTicksPerFrame();
        opened.actions.clear();
        opened.camera.reset();
        return true;
    }
    SceneDescription scene;
    if (!readSceneDescription(path, scene, error) || !buildScene(scene, error)) return false;
    opened.startFrame = scene.startFrame;
    opened.endFrame = scene.endFrame;
    opened.actions = scene.actions;
    opened.camera = scene.camera;
    return true;
}

bool runFrameActions(const std::vector<ActionDescription>& actions, int frame, TimeValue t, std::ostream& out,
                     std::ostream& err) {
    for (const ActionDescription& action : actions) {
        if (action.frame != frame) continue;
        const max::CallOutcome outcome = max::callCoreFunction(action.call, action.args, t);
        if (!outcome.ok) {
            err << "kfx: " << action.spot.describe() << ": " << outcome.error << "\n";
            return false;
        }
        out << "  frame " << frame << ": " << action.call << " -> " << outcome.result << "\n";
    }
    return true;
}

} // namespace kfx::host
