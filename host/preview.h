// kfx simulate's preview pictures: every visible node's evaluated mesh at a time as a modern viewport would
// show it, written as a PNG. A plug-in object of the modern viewport is drawn from its render items (its
// mesh's and its own); scene meshes are shaded in grey and any other plug-in geometry as water, with the
// plug-in objects' viewport points and lines over them.
#pragma once

#include "preview_render.h"
#include "scene_description.h"

#include <maxtypes.h>

#include <optional>
#include <string>

namespace kfx::host {

// What the visible plug-in objects draw at t, in world space: their modern viewport render items (their
// meshes' triangles in the plug-in geometry's water blue or in the meshes' vertex colours, the domain cage,
// the dot cloud) and the markers of their legacy viewport display (particles and whitewater in their
// display colours).
PreviewItems pluginPreviewItems(TimeValue t);

// A plug-in object's mesh shaded as the preview shows plug-in geometry: water blue with a highlight, or
// the mesh's vertex colours.
PreviewShape pluginGeometryShape(const Mesh& mesh, const Matrix3& tm);

// The camera of the frame's picture at t, also the one kfx renders through: the scene's, or else one
// looking from the front and above at the plug-in objects' boxes.
PreviewCamera frameCamera(TimeValue t, const std::optional<CameraDescription>& camera);

// The scene's camera, or else one looking from the front and above at the plug-in objects' boxes (the
// fluid domains), or at the whole scene when there is none.
bool writeFramePreview(TimeValue t, const std::string& path, const std::optional<CameraDescription>& camera,
                       std::string& error);

} // namespace kfx::host
