// The mesh's render items: every face whose corners lie in the mesh becomes a triangle of its own three
// vertices, so that a corner carries its face's colour (colour faces may split a vertex's colour); the
// triangles are ordered by material id and drawn one id at a time.
#include "mesh_display.h"

#include "mesh.h"

#include <algorithm>
#include <cstdint>

namespace MaxSDK::Graphics {

namespace {

bool faceInMesh(const Mesh& mesh, const Face& face) {
    // A face is drawable only when all three corner indices fall within the vertex array.
    return face.v[0] < DWORD(mesh.numVerts) && face.v[1] < DWORD(mesh.numVerts) &&
           face.v[2] < DWORD(mesh.numVerts);
}

// Vertex colours (map channel 0) with a colour face for every face.
bool carriesVertexColours(const Mesh& mesh) {
    // The colour face count must equal the mesh's face count, so that vcFace[f] exists for every
    // face index used below.
    return mesh.numCVerts > 0 && mesh.vertCol && mesh.vcFace && mesh.Map(0).fnum == mesh.numFaces;
}

std::uint32_t packed(const Point3& colour) {
    // Each channel is clamped to 0..1 and rounded. For example, 0.5 gives 128.
    const auto channel = [](float c) { return std::uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Full alpha, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    return 0xff000000u | (channel(colour.x) << 16) | (channel(colour.y) << 8) | channel(colour.z);
}

} // namespace

// Draws the prepared triangles in the vertices' colours or in its node's wire colour, a draw per run of one
// material id.
class MeshRenderItem : public ICustomRenderItem {
public:
    MeshRenderItem(const VertexBufferHandleArray& buffers, const std::vector<MeshDisplay::MaterialRun>& runs,
                   int triangles, const AColor& wireColour)
        : buffers_(buffers), runs_(runs), triangles_(triangles) {
        // The wire colour is used only when the mesh carries no vertex colours.
        solid_.SetColor(wireColour);
    }
    void Realize(DrawContext&) override {}
    void Display(DrawContext& drawContext) override {
        // Position and normal buffers are required; a third buffer means vertex colours.
        if (triangles_ <= 0 || buffers_.size() < 2) return;
        const bool coloured = buffers_.size() == 3;
        MaterialRequiredStreams streams;
        streams.AddStream(MaterialRequiredStreamElement(MeshChannelPosition, VertexFieldFloat3, 0));
        streams.AddStream(MaterialRequiredStreamElement(MeshChannelVertexNormal, VertexFieldFloat3, 1));
        if (coloured)
            streams.AddStream(MaterialRequiredStreamElement(MeshChannelVertexColor, VertexFieldColor, 2));
        IVirtualDevice& device = drawContext.GetVirtualDevice();
        device.SetStreamFormat(streams);
        device.SetVertexStreams(buffers_);
        // With no index buffer, the corners are drawn in order, three per triangle.
        device.SetIndexBuffer(IndexBufferHandle());
        if (coloured) {
            // The material handles are initialised on first display and then reused.
            if (!vertexColours_.IsValid()) vertexColours_.Initialize();
            vertexColours_.Activate(drawContext);
        } else {
            if (!solid_.IsValid()) solid_.Initialize();
            solid_.Activate(drawContext);
        }
        for (const MeshDisplay::MaterialRun& run : runs_) {
            device.SetMaterialId(run.id);
            // A run starts at corner 3 × firstTriangle. For example, a run with firstTriangle 4
            // and 2 triangles draws corners 12 to 17.
            device.Draw(PrimitiveTriangleList, 3 * run.firstTriangle, run.triangles);
        }
        // The material id is reset so the next draw on the device doesn't inherit the last run's
        // id.
        device.SetMaterialId(0);
    }
    std::size_t GetPrimitiveCount() const override { return std::size_t(triangles_); }

private:
    VertexBufferHandleArray buffers_;
    std::vector<MeshDisplay::MaterialRun> runs_;
    int triangles_;
    VertexColorMaterialHandle vertexColours_;
    SolidColorMaterialHandle solid_;
};

MeshDisplay::MeshDisplay(Mesh& mesh) : mesh_(mesh) {}
MeshDisplay::~MeshDisplay() = default;

bool MeshDisplay::PrepareDisplay(const GenerateMeshRenderItemsContext&) {
    // Everything from the previous preparation is dropped, including items that earlier
    // GetRenderItems calls handed out.
    items_.clear();
    buffers_.clear();
    runs_.clear();
    triangles_ = 0;
    Mesh& mesh = mesh_;
    mesh.buildNormals();
    const bool coloured = carriesVertexColours(mesh);
    // The faces in the mesh, grouped by material id in ascending order, each group in mesh order.
    std::vector<int> firstOfId(std::size_t(FACE_MATID_MASK) + 2, 0);
    for (int f = 0; f < mesh.numFaces; ++f)
        if (faceInMesh(mesh, mesh.faces[f])) ++firstOfId[std::size_t(mesh.faces[f].getMatID()) + 1];
    for (std::size_t id = 1; id < firstOfId.size(); ++id)
        firstOfId[id] += firstOfId[id - 1];
    // After the prefix sums, the last slot holds the total number of drawable faces.
    std::vector<int> order(std::size_t(firstOfId.back()));
    for (int f = 0; f < mesh.numFaces; ++f)
        if (faceInMesh(mesh, mesh.faces[f])) order[std::size_t(firstOfId[mesh.faces[f].getMatID()]++)] = f;
    // A mesh with nothing to draw succeeds with no buffers, and GetRenderItems then adds no item.
    if (order.empty()) return true;
    // Each corner written straight into the vertex buffers.
    const std::size_t corners = 3 * order.size();
    VertexBufferHandle position, normal, colour;
    // If any buffer fails to initialise, preparation fails with no runs and zero triangles, since
    // both were cleared above.
    if (!position.Initialize(sizeof(Point3), corners) || !normal.Initialize(sizeof(Point3), corners) ||
        (coloured && !colour.Initialize(sizeof(std::uint32_t), corners)))
        return false;
    auto* positions = reinterpret_cast<Point3*>(position.Lock(0, corners));
    auto* normals = reinterpret_cast<Point3*>(normal.Lock(0, corners));
    auto* colours = coloured ? reinterpret_cast<std::uint32_t*>(colour.Lock(0, corners)) : nullptr;
    for (std::size_t triangle = 0; triangle < order.size(); ++triangle) {
        const int f = order[triangle];
        const Face& face = mesh.faces[f];
        // Faces are sorted by id, so each material id forms exactly one run.
        if (runs_.empty() || runs_.back().id != face.getMatID())
            runs_.push_back({face.getMatID(), int(triangle), 0});
        ++runs_.back().triangles;
        for (int corner = 0; corner < 3; ++corner) {
            const std::size_t at = 3 * triangle + std::size_t(corner);
            positions[at] = mesh.verts[face.v[corner]];
            // getNormal is read here after buildNormals ran above.
            normals[at] = mesh.getNormal(int(face.v[corner]));
            if (!coloured) continue;
            // The colour comes from the face's own colour corner, not the vertex, so a shared
            // vertex can carry different colours. An index outside the colour array gives black.
            const DWORD index = mesh.vcFace[f].t[corner];
            colours[at] = packed(index < DWORD(mesh.numCVerts) ? Point3(mesh.vertCol[index]) : Point3());
        }
    }
    position.Unlock();
    normal.Unlock();
    if (coloured) colour.Unlock();
    // The order matters: Display treats buffer 0 as position, 1 as normal and 2 as colour.
    buffers_ = {position, normal};
    if (coloured) buffers_.push_back(colour);
    triangles_ = int(order.size());
    return true;
}

bool MeshDisplay::GetRenderItems(const GenerateMeshRenderItemsContext&, IRenderNode& node,
                                 IRenderItemContainer& targetRenderItemContainer) {
    if (triangles_ <= 0) return true;
    // Each call adds a new item, held in items_ until the next PrepareDisplay.
    items_.push_back(std::make_unique<MeshRenderItem>(buffers_, runs_, triangles_, node.GetWireColor()));
    CustomRenderItemHandle handle;
    handle.Initialize();
    // The handle refers to an item owned by items_, so it is valid only until the next
    // PrepareDisplay clears them.
    handle.SetCustomImplementation(items_.back().get());
    targetRenderItemContainer.AddRenderItem(handle);
    return true;
}

} // namespace MaxSDK::Graphics
