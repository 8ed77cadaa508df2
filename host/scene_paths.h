// Paths a scene names (file dialog answers, the path and stem arguments of script calls) are taken from the
// scene file's folder, as its OBJ meshes and audio files are, so a scene runs the same from any folder.
#pragma once

#include "scene_description.h"

#include <string>
#include <vector>

namespace kfx::host {

// `path` taken from `sceneFolder`: an empty or absolute path is kept as it is.
std::string sceneRelativePath(const std::string& sceneFolder, const std::string& path);

// Queues a file dialog's answer (nothing: Cancel). A save dialog that takes the answer makes its folder, as
// its user would, so that a scene whose answers lie beside it (under an output folder not made yet) runs from
// any folder; an open dialog, or one that fails, makes nothing.
void queueFileDialogAnswer(const FileDialogAnswer& answer);

// The text arguments of the actions' script calls that the function names "path" or "stem", taken from the
// scene's folder. Needs the plug-ins loaded (their functions say which argument is which); a call to a
// function no plug-in publishes is left alone for the call to refuse.
void resolveActionPaths(std::vector<ActionDescription>& actions, const std::string& sceneFolder);

} // namespace kfx::host
