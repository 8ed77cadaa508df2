// kfx simulate's preview pictures: every visible node's evaluated mesh at a time as a modern viewport would
// show it, written as a PNG. A plug-in object of the modern viewport is drawn from its render items (its
// mesh's and its own); scene meshes are shaded in grey and any other plug-in geometry as water, with the
// plug-in objects' viewport points and lines over them; objects seen only in a render are drawn as they
// render.
#pragma once

#include "preview_render.h"
#include "scene_description.h"

#include <Graphics/IObjectDisplay2.h>
#include <maxtypes.h>
#include <object.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The view a renderer sees through `camera`: its world-to-camera transform and horizontal field of view;
// the picture's size becomes the size the host reports as its render output.
View renderViewThrough(const PreviewCamera& camera);

// The frame's picture at t: RGBA, 4 bytes a pixel, rows top to bottom.
struct FramePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// What the frame's picture shows at t, copied out of the scene so that it can be drawn once the scene has
// moved on: the camera, the outlines of the domains that draw no cage of their own, what the plug-in objects'
// render items drew (made into world space when the picture is drawn) and their legacy display's markers, the
// meshes shaded as they stand, and the render meshes of the objects seen only in a render, one panel each.
struct PreviewScene {
    struct NodeDraws {
        std::vector<MaxSDK::Graphics::RecordedDraw> draws; // in the node's object space
        Matrix3 tm;
    };
    struct Panel {
        std::unique_ptr<Mesh> renderMesh; // none when the object handed a renderer none
        Matrix3 tm;
    };
    PreviewCamera camera;
    std::vector<PreviewOutline> outlines;
    std::vector<NodeDraws> renderItems;
    PreviewItems markers;
    std::vector<std::unique_ptr<Mesh>> meshes; // what shapes point at
    std::vector<PreviewShape> shapes;
    std::vector<Panel> panels;
};

// Through the scene's camera, or else one looking from the front and above at the plug-in objects' boxes
// (the fluid domains), or at the whole scene when there is none. Visible plug-in objects that draw nothing in
// a viewport but give a renderer a mesh (the whitewater render object) are drawn as they render: each in a
// panel of its own, its render mesh shaded by material id in the frame's picture, the panels side by side
// and row by row in the scene's node order, so that several such objects over the same particles stay
// apart.
PreviewScene capturePreviewScene(TimeValue t, const std::optional<CameraDescription>& camera);
// The picture of a captured scene; it reads only the capture, so it may be drawn on another thread.
FramePicture drawPreviewScene(const PreviewScene& scene);
// The frame's picture at t: drawPreviewScene(capturePreviewScene(t, camera)).
FramePicture renderFramePreview(TimeValue t, const std::optional<CameraDescription>& camera);

} // namespace kfx::host
