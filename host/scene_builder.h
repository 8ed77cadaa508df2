// Building the host's scene from a scene description: meshes and plug-in objects (created as the user
// would, through the object's creation callback, then given their creation values), transforms, keys,
// parents and selection; the message-box and file-dialog answers go to the Win32 stand-in's script.
#pragma once

#include "scene_description.h"

class Animatable;

namespace kfx::host {

// Replaces the scene (a new scene: NOTIFY_SYSTEM_PRE_NEW first). On failure the partly built scene is
// removed and error says "file:line: what".
bool buildScene(const SceneDescription& scene, std::string& error);

// Gives an object or texture map the values of its description, by parameter name with ranges checked, as
// the scene's objects get theirs; false with "file:line: what" in error.
bool applyCreationValues(Animatable* target, const ObjectDescription& description,
                         const std::string& className, std::string& error);

} // namespace kfx::host
