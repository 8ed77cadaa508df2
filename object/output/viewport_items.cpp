// Realising and drawing the fluid object's custom render items, and the object's display interface that
// adds per node its mesh's render items and its own (none of its own while the render mesh is built).
#include "object/output/viewport_items.h"

#include "object/scene/fluid_object.h"
#include "object/settings/settings_record.h"

#include <Graphics/IMeshDisplay2.h>

#include <cmath>

using namespace MaxSDK::Graphics;

namespace {

constexpr char kMarkText[] = "KESTRINELIQUID";

// The 0.0001 tolerance decides whether the mark's inputs changed; the -1 starting values of
// builtSize_ and the built sides can never match a markSize clamped to 0.05..20, so the first
// Realize always builds.
bool near(float a, float b) {
    return std::fabs(a - b) < 0.0001f;
}

// The mesh's own render items (the liquid surface, or the placeholder), through its display interface.
IMeshDisplay2* meshDisplay(Mesh& mesh) {
    // The interface pointer can be null; both callers check it before use.
    return static_cast<IMeshDisplay2*>(mesh.GetInterface(IMesh_DISPLAY2_INTERFACE_ID));
}

template <typename Item>
Item& addItem(std::unique_ptr<Item>& item, KestrineFluidObject* owner, IRenderItemContainer& container) {
    // The item is made once and kept in the unique_ptr, so its buffers and cached inputs survive
    // between updates; each call only hands the container a fresh handle to it, and ownership
    // stays with the object.
    if (!item) item = std::make_unique<Item>();
    item->SetOwner(owner);
    CustomRenderItemHandle handle;
    handle.Initialize();
    handle.SetCustomImplementation(item.get());
    container.AddRenderItem(handle);
    return *item;
}

} // namespace

void FluidRenderItem::upload(const std::vector<Point3>& points, const std::vector<std::uint32_t>& colours) {
    buffers_.clear();
    // Points and colours must pair one to one. With 10 points and 9 colours, count_ is 0 and
    // nothing is drawn.
    count_ = points.size() == colours.size() ? int(points.size()) : 0;
    if (count_ <= 0) return;
    VertexBufferHandle positions, packed;
    if (!positions.Initialize(sizeof(Point3), points.size(), points.data()) ||
        !packed.Initialize(sizeof(std::uint32_t), colours.size(), colours.data())) {
        // buffers_ was cleared above and stays empty, so Display returns early.
        count_ = 0;
        return;
    }
    buffers_ = {positions, packed};
}

void FluidRenderItem::Display(DrawContext& drawContext) {
    if (count_ <= 0 || buffers_.size() != 2) return;
    // The material is made lazily on the first draw. If that fails, the frame draws nothing and
    // the next draw tries again.
    if (!material_.IsValid() && !material_.Initialize()) return;
    MaterialRequiredStreams streams;
    streams.AddStream(MaterialRequiredStreamElement(MeshChannelPosition, VertexFieldFloat3, 0));
    streams.AddStream(MaterialRequiredStreamElement(MeshChannelVertexColor, VertexFieldColor, 1));
    IVirtualDevice& device = drawContext.GetVirtualDevice();
    device.SetStreamFormat(streams);
    device.SetVertexStreams(buffers_);
    // An empty index buffer makes the draw non-indexed, straight through the vertex streams.
    device.SetIndexBuffer(IndexBufferHandle());
    material_.Activate(drawContext);
    const unsigned int passes = material_.GetPassCount(drawContext);
    for (unsigned int pass = 0; pass < passes; ++pass) {
        material_.ActivatePass(drawContext, pass);
        device.Draw(primitive_, 0, int(GetPrimitiveCount()));
    }
    material_.Terminate();
}

std::size_t FluidRenderItem::GetPrimitiveCount() const {
    // A line list uses two vertices per primitive, so the 24 vertices of the 12 box edges give 12
    // primitives. An odd count drops its last vertex.
    return std::size_t(primitive_ == PrimitiveLineList ? count_ / 2 : count_);
}

void KFPointCloudItem::Realize(DrawContext&) {
    if (!owner_) return;
    const PointCloud& cloud = owner_->pointCloud;
    // Uploads only when the cloud's generation differs from the last one uploaded.
    if (cloud.generation == uploadedGeneration_) return;
    upload(cloud.positions, cloud.colours);
    uploadedGeneration_ = cloud.generation;
}

void KFMarkItem::Realize(DrawContext&) {
    const SimSettings& s = simSettings();
    // A mark size outside 0.05..20 falls back to 1.
    const float markSize = s.markSize >= 0.05f && s.markSize <= 20.0f ? s.markSize : 1.0f;
    if (near(markSize, builtSize_) && near(s.domX, builtDomX_) && near(s.domY, builtDomY_)) return;
    builtSize_ = markSize;
    builtDomX_ = s.domX;
    builtDomY_ = s.domY;
    float shorter = std::min(s.domX, s.domY);
    if (shorter < 0.0001f) shorter = 100.0f;
    const float size = 0.035f * shorter * markSize;
    // Example: domX 200, domY 100, markSize 1 gives shorter 100 and size 3.5. That puts x0 at 8 -
    // 100 + 3.5 = -88.5 and y0 at 4 - 50 = -46, so the mark sits 4% inside the low corner of the
    // domain, shifted one size to the right.
    const float x0 = 0.04f * s.domX - 0.5f * s.domX + size, y0 = 0.04f * s.domY - 0.5f * s.domY;
    segments_.clear();
    buildMarkLogo(segments_, x0, y0, size);
    buildMarkText(segments_, x0, y0, size, kMarkText);
    upload(segments_.points, segments_.colours);
}

void KFCageItem::Realize(DrawContext&) {
    // Rebuilt and reuploaded on every Realize with no change check. The build also writes the grid
    // counts back into the settings.
    buildCageSegments(segments_, simSettings());
    upload(segments_.points, segments_.colours);
}

bool KestrineFluidObject::PrepareDisplay(const UpdateDisplayContext& displayContext) {
    GenerateMeshRenderItemsContext generate;
    generate.GenerateDefaultContext(displayContext);
    // Always true, whether or not the mesh has a display interface.
    if (IMeshDisplay2* display = meshDisplay(mesh)) display->PrepareDisplay(generate);
    return true;
}

bool KestrineFluidObject::UpdatePerNodeItems(const UpdateDisplayContext& displayContext,
                                             UpdateNodeContext& nodeContext,
                                             IRenderItemContainer& container) {
    const SimSettings& s = simSettings();
    GenerateMeshRenderItemsContext generate;
    generate.GenerateDefaultContext(displayContext);
    if (IMeshDisplay2* display = meshDisplay(mesh))
        display->GetRenderItems(generate, nodeContext.GetRenderNode(), container);
    // While the render mesh is built, only the mesh's own items are added.
    if (renderMode) return true;
    // The mark is added only with showMark, the cage always, and the point cloud only with
    // dotCloud.
    if (s.showMark) addItem(viewportItems_->mark, this, container);
    addItem(viewportItems_->cage, this, container);
    if (s.dotCloud) addItem(viewportItems_->pointCloud, this, container);
    return true;
}

BaseInterface* KestrineFluidObject::GetInterface(Interface_ID id) {
    if (id == IOBJECT_DISPLAY2_INTERFACE_ID) return static_cast<IObjectDisplay2*>(this);
    if (id == PARTICLEOBJECTEXT_INTERFACE) return static_cast<IParticleObjectExt*>(this);
    // Any other interface is answered by the base object.
    return SimpleObject2::GetInterface(id);
}
