// A mesh's own display interface for the modern viewport (the mesh's GetInterface hands it out): it
// prepares the mesh's render items from the mesh as it is, then adds them to a node's container. The item
// draws the faces as a triangle list (stream 0 positions, stream 1 area-weighted vertex normals, stream 2
// packed colours) in the mesh's vertex colours when it carries them for every face, else in the node's
// wire colour, one draw per material id (in the order of the ids).
#pragma once

#include "IObjectDisplay2.h"

#define IMesh_DISPLAY2_INTERFACE_ID Interface_ID(0x2b2a3e1f, 0x6c4d7f02)

namespace MaxSDK::Graphics {

// What the viewport asks of a mesh's render items; the default one serves the shaded views.
class CoreExport GenerateMeshRenderItemsContext {
public:
    void GenerateDefaultContext(const UpdateDisplayContext&) {}
};

class CoreExport IMeshDisplay2 : public BaseInterface {
public:
    Interface_ID GetID() override { return IMesh_DISPLAY2_INTERFACE_ID; }
    // Builds the render items' vertex buffers from the mesh; after a change of the mesh, call it again.
    virtual bool PrepareDisplay(const GenerateMeshRenderItemsContext& context) = 0;
    // Adds the prepared items, in the node's look, to the container. They live until the next prepare.
    virtual bool GetRenderItems(const GenerateMeshRenderItemsContext& context, IRenderNode& node,
                                IRenderItemContainer& targetRenderItemContainer) = 0;
};

} // namespace MaxSDK::Graphics
