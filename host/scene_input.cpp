// Chooses the reader for a scene file and reports the frame range the scene animates over.
#include "scene_input.h"

#include "editor_press.h"
#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "scene_builder.h"
#include "scene_paths.h"
#include "platform/os/text.h"
#include "platform/os/regular_file.h"

#include <filesystem>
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
        opened.scrubBack = false;
        return true;
    }
    SceneDescription scene;
    if (!readSceneDescription(path, scene, error) || !buildScene(scene, error)) return false;
    opened.startFrame = scene.startFrame;
    opened.endFrame = scene.endFrame;
    opened.actions = scene.actions;
    resolveActionPaths(opened.actions, std::filesystem::path(path).parent_path().string());
    opened.camera = scene.camera;
    opened.scrubBack = scene.scrubBack;
    return true;
}

namespace {

// Selects the press's nodes, queues its answers behind any the scene left unused, and clicks.
bool runPress(const PressDescription& press, std::string& pressed, std::string& error) {
    if (press.selection) {
        Interface* ip = GetCOREInterface();
        ip->ClearNodeSelection(FALSE);
        for (const std::string& name : *press.selection)
            ip->SelectNode(ip->GetINodeByName(os::utf8ToUtf16(name).c_str()), 0);
    }
    for (const FileDialogAnswer& answer : press.fileDialogs)
        queueFileDialogAnswer(answer);
    for (int answer : press.messageBoxes)
        win32::queueMessageBoxAnswer(answer);
    return pressEditorControl({press.controlId, press.label, press.choose, press.type}, pressed, error);
}

// A false answer of a setter, a loader or a writer: the scene asked for something that did not happen (a
// value refused, a file that could not be read or written), and what follows would run on without it.
bool refusedByPlugin(const std::string& call, const FPValue& value) {
    const std::size_t dot = call.rfind('.');
    const std::string function = dot == std::string::npos ? call : call.substr(dot + 1);
    const bool acts =
        function.starts_with("set") || function.starts_with("load") || function.starts_with("write");
    return acts && value.type == TYPE_BOOL && value.i == 0;
}

} // namespace

bool callAction(const ActionDescription& action, TimeValue t, std::string& result, std::string& error) {
    const max::CallOutcome outcome = max::callCoreFunction(action.call, action.args, t);
    if (!outcome.ok) {
        error = outcome.error;
        return false;
    }
    if (refusedByPlugin(action.call, outcome.value)) {
        error = action.call + " refused";
        for (const std::string& arg : action.args)
            error += " " + arg;
        error += " (it answered false)";
        return false;
    }
    result = outcome.result;
    return true;
}

namespace {

bool performAction(const ActionDescription& action, TimeValue t, std::string& said, std::string& error) {
    if (action.press) {
        std::string pressed;
        if (!runPress(*action.press, pressed, error)) return false;
        said = "press " + pressed;
        return true;
    }
    std::string result;
    if (!callAction(action, t, result, error)) return false;
    said = action.call + " -> " + result;
    return true;
}

} // namespace

bool runAction(const ActionDescription& action, TimeValue t, std::string& said, std::string& error) {
    if (performAction(action, t, said, error)) return true;
    if (!action.madeBy.empty())
        error +=
            "; it reads what " + action.madeBy + " makes: run `kfx simulate " + action.madeBy + "` first";
    return false;
}

bool runFrameActions(const std::vector<ActionDescription>& actions, int frame, TimeValue t, std::ostream& out,
                     std::ostream& err) {
    for (const ActionDescription& action : actions) {
        if (action.frame != frame) continue;
        std::string said, error;
        if (!runAction(action, t, said, error)) {
            err << "kfx: " << action.spot.describe() << ": " << error << "\n";
            return false;
        }
        out << "  frame " << frame << ": " << said << "\n";
    }
    return true;
}

} // namespace kfx::host
