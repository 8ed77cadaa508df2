// Scene paths taken from the scene file's folder.
#include "scene_paths.h"

#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "platform/os/text.h"

#include <ifnpub.h>

#include <filesystem>

namespace kfx::host {

namespace {

// Only a string parameter whose internal name, once converted to UTF-8, is exactly "path" or
// "stem" counts as naming a file.
bool namesAFile(const FPParamDef& param) {
    const std::string name = os::utf16ToUtf8(param.internal_name);
    return param.type == TYPE_STRING && (name == "path" || name == "stem");
}

// The call splits at its last dot, so "a.b.c" looks up function "c" on interface "a.b"; a missing
// dot, interface or function gives nullptr.
const FPFunctionDef* publishedFunction(const std::string& call) {
    const std::size_t dot = call.rfind('.');
    if (dot == std::string::npos) return nullptr;
    FPInterfaceDesc* desc = max::findCoreInterface(call.substr(0, dot));
    if (!desc) return nullptr;
    const FunctionID fid = desc->FindFn(os::utf8ToUtf16(call.substr(dot + 1)).c_str());
    return fid == FP_NO_FUNCTION ? nullptr : desc->GetFnDef(fid);
}

} // namespace

std::string sceneRelativePath(const std::string& sceneFolder, const std::string& path) {
    const std::filesystem::path given(path);
    if (path.empty() || sceneFolder.empty() || given.is_absolute()) return path;
    // A relative path is joined under the folder, so "out/a.obj" lands in an "out" subfolder of
    // the scene's folder.
    return (std::filesystem::path(sceneFolder) / given).string();
}

void queueFileDialogAnswer(const FileDialogAnswer& answer) {
    if (answer)
        win32::queueFileDialogPath(*answer);
    else
        win32::queueFileDialogCancel();
}

void resolveActionPaths(std::vector<ActionDescription>& actions, const std::string& sceneFolder) {
    for (ActionDescription& action : actions) {
        // Actions with press set are skipped; only script calls get their arguments rewritten.
        if (action.press) continue;
        const FPFunctionDef* function = publishedFunction(action.call);
        if (!function) continue;
        // Bounded by both counts, so arguments past the function's parameters stay as given.
        for (std::size_t a = 0; a < action.args.size() && a < function->params.size(); ++a)
            if (namesAFile(function->params[a]))
                action.args[a] = sceneRelativePath(sceneFolder, action.args[a]);
    }
}

} // namespace kfx::host
