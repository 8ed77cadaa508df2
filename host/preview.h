// kfx simulate's preview pictures: every visible node's evaluated mesh at a time, shaded as a viewport
// would show it, written as a PNG. Plug-in geometry (the liquid) is drawn as water, scene meshes in grey,
// and the plug-in objects' viewport points and lines over them.
#pragma once

#include "preview_render.h"
#include "scene_description.h"

#include <maxtypes.h>

#include <optional>
#include <string>

namespace kfx::host {

// The points and lines the visible plug-in objects draw over their meshes at t, in world space: their
// modern viewport render items (domain cage, dot cloud) and the markers of their legacy viewport display
// (particles and whitewater in their display colours).
PreviewItems pluginPreviewItems(TimeValue t);

// The camera of the frame's picture at t, also the one kfx renders through: the scene's, or else one
// looking from the front and above at the plug-in objects' boxes.
PreviewCamera frameCamera(TimeValue t, const std::optional<CameraDescription>& camera);

// The scene's camera, or else one looking from the front and above at the plug-in objects' boxes (the
// fluid domains), or at the whole scene when there is none.
bool writeFramePreview(TimeValue t, const std::string& path, const std::optional<CameraDescription>& camera,
                       std::string& error);

} // namespace kfx::host
