// Collecting the visible nodes' meshes at a time, choosing the camera, rendering and writing the picture.
#include "preview.h"

#include "kfx_max_host.h"
#include "png_writer.h"
#include "preview_render.h"

#include <Graphics/IObjectDisplay2.h>
#include <gfx.h>
#include <inode.h>
#include <triobj.h>
#include <viewexp.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kfx::host {

namespace {

const Point3 kWater(0.16f, 0.42f, 0.78f);
const Point3 kSceneGrey(0.68f, 0.68f, 0.66f);
constexpr float kWaterShininess = 48.0f;

// A node's mesh at t, with the converted object it lives in (deleted with the holder when the
// conversion made a new one).
struct EvaluatedMesh {
    Object* object = nullptr;
    Object* converted = nullptr;
    ~EvaluatedMesh() {
        if (converted && converted != object) converted->DeleteThis();
    }
    const Mesh* mesh() const { return converted ? &static_cast<TriObject*>(converted)->GetMesh() : nullptr; }
};

// Host meshes are triangle objects; everything else in a kfx scene comes from a plug-in.
bool isPluginGeometry(Object* object) {
    return object->ClassID() != triObjectClassID;
}

const Point3 kOutlineGrey(0.25f, 0.27f, 0.30f);

// The boxes of the visible plug-in objects (the fluid domains) in world space.
std::vector<PreviewOutline> pluginObjectBoxes(TimeValue t) {
    std::vector<PreviewOutline> boxes;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || node->IsHidden() || !isPluginGeometry(object)) continue;
        Box3 local;
        object->GetLocalBoundBox(t, node, nullptr, local);
        if (local.IsEmpty()) continue;
        const Matrix3 tm = node->GetObjectTM(t);
        PreviewOutline outline{{}, kOutlineGrey};
        for (int corner = 0; corner < 8; ++corner)
            outline.corners[std::size_t(corner)] = local[corner] * tm;
        boxes.push_back(outline);
    }
    return boxes;
}

Point3 unpackColour(std::uint32_t packed) {
    return Point3(float((packed >> 16) & 0xff), float((packed >> 8) & 0xff), float(packed & 0xff)) / 255.0f;
}

// Each recorded draw of point or line lists, its stream 0 positions taken through tm and stream 1 packed
// colours unpacked.
void collectDraws(const std::vector<MaxSDK::Graphics::RecordedDraw>& draws, const Matrix3& tm,
                  PreviewItems& items) {
    using namespace MaxSDK::Graphics;
    for (const RecordedDraw& draw : draws) {
        if (draw.streams.size() < 2 || draw.streams[0].GetVertexStride() != sizeof(Point3) ||
            draw.streams[1].GetVertexStride() != sizeof(std::uint32_t))
            continue;
        const bool lines = draw.primitive == PrimitiveLineList;
        if (!lines && draw.primitive != PrimitivePointList) continue;
        const std::size_t vertices = std::size_t(draw.primitiveCount) * (lines ? 2 : 1);
        const std::size_t available =
            std::min(draw.streams[0].GetNumberOfVertices(), draw.streams[1].GetNumberOfVertices());
        const auto* positions = reinterpret_cast<const Point3*>(draw.streams[0].Bytes().data());
        const auto* colours = reinterpret_cast<const std::uint32_t*>(draw.streams[1].Bytes().data());
        for (std::size_t v = std::size_t(std::max(0, draw.start)); v < vertices && v < available; ++v) {
            (lines ? items.linePoints : items.points).push_back(positions[v] * tm);
            (lines ? items.lineColours : items.pointColours).push_back(unpackColour(colours[v]));
        }
    }
}

// What the visible plug-in objects' custom render items draw at t, as a modern viewport would ask them.
void addRenderItems(TimeValue t, PreviewItems& items) {
    using namespace MaxSDK::Graphics;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || node->IsHidden() || !isPluginGeometry(object)) continue;
        auto* display = dynamic_cast<IObjectDisplay2*>(object->GetInterface(IOBJECT_DISPLAY2_INTERFACE_ID));
        if (!display) continue;
        const UpdateDisplayContext displayContext;
        UpdateNodeContext nodeContext;
        IRenderItemContainer container;
        if (!display->PrepareDisplay(displayContext) ||
            !display->UpdatePerNodeItems(displayContext, nodeContext, container))
            continue;
        DrawContext drawContext;
        for (std::size_t i = 0; i < container.GetNumberOfRenderItems(); ++i) {
            ICustomRenderItem* item = container.GetRenderItem(i).GetCustomImplementation();
            if (!item) continue;
            item->Realize(drawContext);
            item->Display(drawContext);
        }
        collectDraws(drawContext.GetVirtualDevice().Draws(), node->GetObjectTM(t), items);
    }
}

// The markers the visible plug-in objects draw through a legacy viewport's graphics window at t: the
// particle and whitewater points in their display colours (whitewater shaded by class and age), which the
// modern viewport's items only show as the plain dot cloud. The lines of that path are the domain cage,
// which the render items already draw.
void addLegacyMarkers(TimeValue t, PreviewItems& items) {
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || node->IsHidden() || !isPluginGeometry(object)) continue;
        ViewExp view;
        object->Display(t, node, &view, 0);
        for (const GraphicsWindow::DrawnMarker& marker : view.getGW()->drawnMarkers()) {
            items.points.push_back(marker.at * marker.transform);
            items.pointColours.push_back(marker.colour);
        }
    }
}

PreviewCamera chooseCamera(const std::optional<CameraDescription>& described,
                           const std::vector<PreviewOutline>& domains, const Box3& scene) {
    if (described) {
        PreviewCamera c;
        c.position = Point3(described->position[0], described->position[1], described->position[2]);
        c.target = Point3(described->target[0], described->target[1], described->target[2]);
        c.fovDegrees = described->fov;
        c.width = described->size[0];
        c.height = described->size[1];
        return c;
    }
    Box3 seen;
    for (const PreviewOutline& domain : domains)
        for (const Point3& corner : domain.corners)
            seen += corner;
    const CameraDescription defaults;
    return frontAboveCamera(domains.empty() ? scene : seen, defaults.size[0], defaults.size[1], defaults.fov);
}

} // namespace

PreviewItems pluginPreviewItems(TimeValue t) {
    PreviewItems items;
    addRenderItems(t, items);
    addLegacyMarkers(t, items);
    return items;
}

PreviewCamera frameCamera(TimeValue t, const std::optional<CameraDescription>& camera) {
    return chooseCamera(camera, pluginObjectBoxes(t), Box3());
}

bool writeFramePreview(TimeValue t, const std::string& path, const std::optional<CameraDescription>& camera,
                       std::string& error) {
    std::vector<std::unique_ptr<EvaluatedMesh>> held;
    std::vector<PreviewShape> shapes;
    Box3 scene;
    for (INode* node : max::sceneNodes()) {
        if (node->IsHidden()) continue;
        auto evaluated = std::make_unique<EvaluatedMesh>();
        evaluated->object = node->EvalWorldState(t).obj;
        if (!evaluated->object || !evaluated->object->CanConvertToType(triObjectClassID)) continue;
        evaluated->converted = evaluated->object->ConvertToType(t, triObjectClassID);
        if (!evaluated->mesh()) continue;
        const Matrix3 tm = node->GetObjectTM(t);
        const bool water = isPluginGeometry(evaluated->object);
        shapes.push_back(
            {evaluated->mesh(), tm, water ? kWater : kSceneGrey, water ? kWaterShininess : 0.0f, water});
        for (int v = 0; v < evaluated->mesh()->numVerts; ++v)
            scene += evaluated->mesh()->verts[v] * tm;
        held.push_back(std::move(evaluated));
    }
    const std::vector<PreviewOutline> domains = pluginObjectBoxes(t);
    const PreviewCamera view = chooseCamera(camera, domains, scene);
    return writePng(path, view.width, view.height,
                    renderPreview(shapes, domains, view, pluginPreviewItems(t)), error);
}

} // namespace kfx::host
