// The mesh's display interface (IMeshDisplay2): its prepared buffers and the render items it handed out.
#pragma once

#include <Graphics/IMeshDisplay2.h>

#include <memory>
#include <vector>

class Mesh;

namespace MaxSDK::Graphics {

class MeshRenderItem;

class MeshDisplay : public IMeshDisplay2 {
public:
    explicit MeshDisplay(Mesh& mesh);
    ~MeshDisplay() override;
    bool PrepareDisplay(const GenerateMeshRenderItemsContext& context) override;
    bool GetRenderItems(const GenerateMeshRenderItemsContext& context, IRenderNode& node,
                        IRenderItemContainer& targetRenderItemContainer) override;

    // Triangles [firstTriangle, firstTriangle + triangles) of the prepared buffers, all of material id `id`.
    struct MaterialRun {
        MtlID id;
        int firstTriangle;
        int triangles;
    };

private:
    Mesh& mesh_;
    VertexBufferHandleArray buffers_; // positions, normals, and packed colours when the mesh has them
    std::vector<MaterialRun> runs_;
    int triangles_ = 0;
    std::vector<std::unique_ptr<MeshRenderItem>> items_;
};

} // namespace MaxSDK::Graphics
