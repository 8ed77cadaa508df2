// Collecting the visible nodes' meshes at a time, choosing the camera, and rendering the picture.
#include "preview.h"

#include "kfx_max_host.h"
#include "material_shades.h"
#include "preview_render.h"

#include <Graphics/IObjectDisplay2.h>
#include <gfx.h>
#include <inode.h>
#include <triobj.h>
#include <viewexp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace kfx::host {

namespace {

const Point3 kWater = liquidShade();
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

// The modern viewport's display interface of an object, or null for an object that draws itself only
// through the legacy viewport (its mesh is then shaded as it stands).
MaxSDK::Graphics::IObjectDisplay2* objectDisplay(Object* object) {
    return dynamic_cast<MaxSDK::Graphics::IObjectDisplay2*>(
        object->GetInterface(IOBJECT_DISPLAY2_INTERFACE_ID));
}

const Point3 kOutlineGrey(0.25f, 0.27f, 0.30f);

// The boxes of the visible plug-in objects (the fluid domains) in world space. With `undrawnOnly`, only
// those of objects that draw no box of their own through the modern viewport: the outline of one that
// does (the domain's cage) would show as a second box in another colour wherever its bound box reaches
// past what it draws, as a surface standing past the domain's walls does.
std::vector<PreviewOutline> pluginObjectBoxes(TimeValue t, bool undrawnOnly = false) {
    std::vector<PreviewOutline> boxes;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || node->IsHidden() || !isPluginGeometry(object)) continue;
        if (undrawnOnly && objectDisplay(object)) continue;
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

// A triangle-list draw: its streams' triangles, in the vertices' colours or the material's, with the
// plug-in geometry's highlight. Faces of a material id other than 0 (a second substance, the foam shell)
// take that id's shade, as a Multi/Sub-Object material would show them apart from the water.
void collectTriangles(const MaxSDK::Graphics::RecordedDraw& draw, std::size_t first, const Matrix3& tm,
                      PreviewItems& items) {
    const auto& streams = draw.streams;
    const bool coloured = draw.vertexColours;
    if (coloured && streams.size() < 3) return;
    PreviewTriangleList list;
    list.positions = streams[0];
    list.normals = streams[1];
    if (coloured) list.colours = streams[2];
    list.first = first;
    list.count = std::size_t(std::max(0, draw.primitiveCount));
    list.tm = tm;
    list.colour = draw.materialId != 0 ? materialShade(draw.materialId)
                                       : Point3(draw.solidColour.r, draw.solidColour.g, draw.solidColour.b);
    list.shininess = kWaterShininess;
    if (list.drawable() > 0) items.triangleLists.push_back(std::move(list));
}

// Each recorded draw: point and line lists with their stream 0 positions taken through tm into world space
// and stream 1 packed colours unpacked; triangle lists (a mesh's items) with stream 0 positions, stream 1
// normals and, for the vertex-colour material, stream 2 packed colours, else the material's one colour.
void collectDraws(const std::vector<MaxSDK::Graphics::RecordedDraw>& draws, const Matrix3& tm,
                  PreviewItems& items) {
    using namespace MaxSDK::Graphics;
    for (const RecordedDraw& draw : draws) {
        if (draw.streams.size() < 2 || draw.streams[0].GetVertexStride() != sizeof(Point3)) continue;
        const std::size_t first = std::size_t(std::max(0, draw.start));
        if (draw.primitive == PrimitiveTriangleList) {
            collectTriangles(draw, first, tm, items);
            continue;
        }
        const auto* positions = reinterpret_cast<const Point3*>(draw.streams[0].Bytes().data());
        const bool lines = draw.primitive == PrimitiveLineList;
        if ((!lines && draw.primitive != PrimitivePointList) ||
            draw.streams[1].GetVertexStride() != sizeof(std::uint32_t))
            continue;
        const std::size_t vertices = std::size_t(draw.primitiveCount) * (lines ? 2 : 1);
        const std::size_t available =
            std::min(draw.streams[0].GetNumberOfVertices(), draw.streams[1].GetNumberOfVertices());
        const auto* colours = reinterpret_cast<const std::uint32_t*>(draw.streams[1].Bytes().data());
        for (std::size_t v = first; v < vertices && v < available; ++v) {
            (lines ? items.linePoints : items.points).push_back(positions[v] * tm);
            (lines ? items.lineColours : items.pointColours).push_back(unpackColour(colours[v]));
        }
    }
}

// What the visible plug-in objects' render items draw at t, as a modern viewport would ask them: their
// meshes' items in the plug-in geometry's water blue (or their vertex colours), and their own items; each
// node's draws as they were recorded, in its object space.
std::vector<PreviewScene::NodeDraws> recordRenderItems(TimeValue t) {
    using namespace MaxSDK::Graphics;
    std::vector<PreviewScene::NodeDraws> recorded;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || node->IsHidden() || !isPluginGeometry(object)) continue;
        IObjectDisplay2* display = objectDisplay(object);
        if (!display) continue;
        const UpdateDisplayContext displayContext;
        UpdateNodeContext nodeContext;
        nodeContext.GetRenderNode().SetWireColor(AColor(kWater.x, kWater.y, kWater.z));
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
        recorded.push_back({drawContext.GetVirtualDevice().Draws(), node->GetObjectTM(t)});
    }
    return recorded;
}

// The render items' draws in world space, then the legacy display's markers over them.
PreviewItems itemsOf(const std::vector<PreviewScene::NodeDraws>& renderItems, const PreviewItems& markers) {
    PreviewItems items;
    for (const PreviewScene::NodeDraws& node : renderItems)
        collectDraws(node.draws, node.tm, items);
    items.points.insert(items.points.end(), markers.points.begin(), markers.points.end());
    items.pointColours.insert(items.pointColours.end(), markers.pointColours.begin(),
                              markers.pointColours.end());
    return items;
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

// A node's render mesh at t through `view`, as a renderer asks for it; deleted with the holder when the
// object handed over a copy.
struct RenderMeshHolder {
    Mesh* mesh = nullptr;
    BOOL needDelete = FALSE;
    RenderMeshHolder(INode* node, TimeValue t, View& view) {
        if (auto* object = dynamic_cast<GeomObject*>(node->EvalWorldState(t).obj))
            mesh = object->GetRenderMesh(t, node, view, needDelete);
    }
    RenderMeshHolder(const RenderMeshHolder&) = delete;
    RenderMeshHolder& operator=(const RenderMeshHolder&) = delete;
    ~RenderMeshHolder() {
        if (needDelete) delete mesh;
    }
};

// Panels of one size, side by side and row by row (as near a square as they fill), parted by dark lines.
class PanelGrid {
public:
    PanelGrid(int count, int panelWidth, int panelHeight)
        : columns_(std::max(1, int(std::ceil(std::sqrt(double(count)))))),
          rows_(std::max(1, (count + columns_ - 1) / columns_)), panelWidth_(panelWidth),
          panelHeight_(panelHeight) {}
    int width() const { return columns_ * panelWidth_ + (columns_ - 1) * kGap; }
    int height() const { return rows_ * panelHeight_ + (rows_ - 1) * kGap; }
    // RGBA pictures of the panel size, in order; places left over stay dark.
    std::vector<std::uint8_t> compose(const std::vector<std::vector<std::uint8_t>>& panels) const {
        std::vector<std::uint8_t> picture(std::size_t(width()) * std::size_t(height()) * 4, 0);
        for (std::size_t i = 3; i < picture.size(); i += 4) {
            picture[i - 3] = picture[i - 2] = picture[i - 1] = kGapShade;
            picture[i] = 255;
        }
        const std::size_t row = std::size_t(panelWidth_) * 4;
        for (std::size_t p = 0; p < panels.size(); ++p) {
            const int x = int(p) % columns_ * (panelWidth_ + kGap),
                      y = int(p) / columns_ * (panelHeight_ + kGap);
            for (int line = 0; line < panelHeight_; ++line)
                std::copy_n(
                    panels[p].begin() + std::ptrdiff_t(line * row), row,
                    picture.begin() +
                        std::ptrdiff_t((std::size_t(y + line) * std::size_t(width()) + std::size_t(x)) * 4));
        }
        return picture;
    }

private:
    static constexpr int kGap = 4;
    static constexpr std::uint8_t kGapShade = 40;
    int columns_, rows_, panelWidth_, panelHeight_;
};

} // namespace

PreviewShape pluginGeometryShape(const Mesh& mesh, const Matrix3& tm) {
    return {&mesh, tm, kWater, kWaterShininess};
}

PreviewItems pluginPreviewItems(TimeValue t) {
    PreviewItems markers;
    addLegacyMarkers(t, markers);
    return itemsOf(recordRenderItems(t), markers);
}

PreviewCamera frameCamera(TimeValue t, const std::optional<CameraDescription>& camera) {
    return chooseCamera(camera, pluginObjectBoxes(t), Box3());
}

View renderViewThrough(const PreviewCamera& camera) {
    View view;
    view.affineTM = cameraWorldToView(camera);
    view.worldToView = view.affineTM;
    view.screenW = camera.width;
    view.screenH = camera.height;
    const float halfHeight = std::tan(0.5f * camera.fovDegrees * 3.14159265f / 180.0f);
    view.fov = 2.0f * std::atan(halfHeight * float(camera.width) / float(std::max(camera.height, 1)));
    max::setRenderSize(camera.width, camera.height);
    return view;
}

PreviewScene capturePreviewScene(TimeValue t, const std::optional<CameraDescription>& camera) {
    PreviewScene captured;
    std::vector<INode*> renderOnly;
    Box3 scene;
    for (INode* node : max::sceneNodes()) {
        if (node->IsHidden()) continue;
        EvaluatedMesh evaluated;
        evaluated.object = node->EvalWorldState(t).obj;
        if (!evaluated.object || !evaluated.object->CanConvertToType(triObjectClassID)) continue;
        evaluated.converted = evaluated.object->ConvertToType(t, triObjectClassID);
        if (!evaluated.mesh()) continue;
        const Matrix3 tm = node->GetObjectTM(t);
        const bool water = isPluginGeometry(evaluated.object);
        if (water && evaluated.mesh()->numVerts == 0 && evaluated.object->IsRenderable())
            renderOnly.push_back(node);
        for (int v = 0; v < evaluated.mesh()->numVerts; ++v)
            scene += evaluated.mesh()->verts[v] * tm;
        // Scene meshes are shaded grey; a plug-in object of the modern viewport shows its mesh through its
        // render items, any other plug-in geometry is shaded as water.
        if (water && objectDisplay(evaluated.object)) continue;
        const Mesh& held = *captured.meshes.emplace_back(std::make_unique<Mesh>(*evaluated.mesh()));
        captured.shapes.push_back(water ? pluginGeometryShape(held, tm)
                                        : PreviewShape{&held, tm, kSceneGrey, 0.0f});
    }
    captured.outlines = pluginObjectBoxes(t, true);
    captured.camera = chooseCamera(camera, pluginObjectBoxes(t), scene);
    captured.renderItems = recordRenderItems(t);
    addLegacyMarkers(t, captured.markers);
    if (renderOnly.empty()) return captured;
    View rendered = renderViewThrough(captured.camera);
    for (INode* node : renderOnly) {
        RenderMeshHolder render(node, t, rendered);
        PreviewScene::Panel& panel = captured.panels.emplace_back();
        panel.tm = node->GetObjectTM(t);
        if (!render.mesh) continue;
        // A copy the object handed over is taken as it is; one it keeps is copied.
        panel.renderMesh.reset(render.needDelete ? render.mesh : new Mesh(*render.mesh));
        render.needDelete = FALSE;
    }
    return captured;
}

FramePicture drawPreviewScene(const PreviewScene& scene) {
    const PreviewCamera& view = scene.camera;
    const PreviewItems items = itemsOf(scene.renderItems, scene.markers);
    if (scene.panels.empty())
        return {view.width, view.height, renderPreview(scene.shapes, scene.outlines, view, items)};
    std::vector<std::vector<std::uint8_t>> panels;
    for (const PreviewScene::Panel& panel : scene.panels) {
        std::vector<PreviewShape> panelShapes = scene.shapes;
        if (panel.renderMesh) panelShapes.push_back({panel.renderMesh.get(), panel.tm, kWater, 0.0f, true});
        panels.push_back(renderPreview(panelShapes, scene.outlines, view, items));
    }
    const PanelGrid grid(int(panels.size()), view.width, view.height);
    return {grid.width(), grid.height(), grid.compose(panels)};
}

FramePicture renderFramePreview(TimeValue t, const std::optional<CameraDescription>& camera) {
    return drawPreviewScene(capturePreviewScene(t, camera));
}

} // namespace kfx::host
