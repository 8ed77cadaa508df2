// Chooses the reader for a scene file and reports the frame range the scene animates over.
#include "scene_input.h"

#include "editor_press.h"
#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "scene_builder.h"
#include "platform/os/text.h"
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
        opened.scrubBack = false;
        return true;
    }
    SceneDescription scene;
    if (!readSceneDescription(path, scene, error) || !buildScene(scene, error)) return false;
    opened.startFrame = scene.startFrame;
    opened.endFrame = scene.endFrame;
    opened.actions = scene.actions;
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
        answer ? win32::queueFileDialogPath(*answer) : win32::queueFileDialogCancel();
    for (int answer : press.messageBoxes)
        win32::queueMessageBoxAnswer(answer);
    return pressEditorControl({press.controlId, press.label, press.choose, press.type}, pressed, error);
}

// A setter's false answer: the scene asked for something that did not happen.
bool refusedBySetter(const std::string& call, const FPValue& value) {
    const std::size_t dot = call.rfind('.');
    const std::string function = dot == std::string::npos ? call : call.substr(dot + 1);
    return function.rfind("set", 0) == 0 && value.type == TYPE_BOOL && value.i == 0;
}

} // namespace

bool callAction(const ActionDescription& action, TimeValue t, std::string& result, std::string& error) {
    const max::CallOutcome outcome = max::callCoreFunction(action.call, action.args, t);
    if (!outcome.ok) {
        error = outcome.error;
        return false;
    }
    if (refusedBySetter(action.call, outcome.value)) {
        error = action.call + " refused";
        for (const std::string& arg : action.args)
            error += " " + arg;
        error += " (it answered false)";
        return false;
    }
    result = outcome.result;
    return true;
}

bool runFrameActions(const std::vector<ActionDescription>& actions, int frame, TimeValue t, std::ostream& out,
                     std::ostream& err) {
    for (const ActionDescription& action : actions) {
        if (action.frame != frame) continue;
        if (action.press) {
            std::string pressed, error;
            if (!runPress(*action.press, pressed, error)) {
                err << "kfx: " << action.spot.describe() << ": " << error << "\n";
                return false;
            }
            out << "  frame " << frame << ": press " << pressed << "\n";
            continue;
        }
        std::string result, error;
        if (!callAction(action, t, result, error)) {
            err << "kfx: " << action.spot.describe() << ": " << error << "\n";
            return false;
        }
        out << "  frame " << frame << ": " << action.call << " -> " << result << "\n";
    }
    return true;
}

} // namespace kfx::host
