// Opening whatever the user gave as a scene: a JSON scene description (built through the plug-ins) or a
// saved .kfxscene (loaded through the objects' own chunks), recognised by its signature.
#pragma once

#include "scene_description.h"

#include <maxtypes.h>

#include <ostream>
#include <vector>

namespace kfx::host {

struct OpenedScene {
    int startFrame = 0;
    int endFrame = 0;
    // Only JSON descriptions carry actions.
    std::vector<ActionDescription> actions;
    // Only JSON descriptions carry a camera; without one previews use the default view.
    std::optional<CameraDescription> camera;
    bool scrubBack = false;
};

bool openScene(const std::string& path, OpenedScene& opened, std::string& error);

// Calls the script function of one action at t; false, with what went wrong in `error`, when the call
// fails or a setter answers false (it refused the value, e.g. a name it does not know).
bool callAction(const ActionDescription& action, TimeValue t, std::string& result, std::string& error);

// Runs one action at t, a script call or a press on the editor panel; `said` is what happened ("press
// LABEL", "CALL -> RESULT"). False, with what went wrong in `error`, when it failed, and then the scene
// that makes what the action reads, when the action names one, to run first.
bool runAction(const ActionDescription& action, TimeValue t, std::string& said, std::string& error);

// Runs the actions of `frame` at t (the time already set): script calls and presses on the editor panel,
// printing each result; false (and the failure on err) when one fails.
bool runFrameActions(const std::vector<ActionDescription>& actions, int frame, TimeValue t, std::ostream& out,
                     std::ostream& err);

} // namespace kfx::host
