// The modern viewport's object display interface and the custom render items it adds: vertex buffers, the
// vertex-colour and solid-colour materials and a virtual device that, with no graphics card behind it,
// records every draw (primitive, range, the bound streams' bytes and the material) so that tests and the
// host's preview can read it.
#pragma once

#include "../acolor.h"
#include "../baseinterface.h"
#include "../maxtypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#define IOBJECT_DISPLAY2_INTERFACE_ID Interface_ID(0x471404b6, 0x71ee66a1)

namespace MaxSDK::Graphics {

enum PrimitiveType {
    PrimitivePointList = 0,
    PrimitiveLineList,
    PrimitiveLineStrip,
    PrimitiveTriangleList,
    PrimitiveTriangleStrip,
};

enum VertexFieldType { VertexFieldFloat3 = 2, VertexFieldColor = 4 };
enum MaterialRequiredStreamUsage {
    MeshChannelPosition = 0,
    MeshChannelVertexNormal = 1,
    MeshChannelVertexColor = 3
};

// A block of vertices in device memory: `count` vertices of `stride` bytes. Copies of a handle refer to one
// buffer, as the viewport's handles do: binding a mesh's streams or recording a draw of them shares its
// bytes rather than copying them.
class CoreExport VertexBufferHandle {
public:
    // False for a zero stride; the data (when given) fills the whole buffer.
    bool Initialize(std::size_t stride, std::size_t count = 0, const void* initialData = nullptr);
    bool IsValid() const { return stride_ > 0; }
    void Release();
    std::size_t GetVertexStride() const { return stride_; }
    std::size_t GetNumberOfVertices() const { return count_; }
    // Vertices offsetInVertex to offsetInVertex + numVertices - 1 to write in place, for every handle that
    // shares the buffer; null when they lie beyond it. Unlock when written.
    unsigned char* Lock(std::size_t offsetInVertex, std::size_t numVertices);
    void Unlock() {}
    // The buffer's bytes as uploaded.
    const std::vector<std::uint8_t>& Bytes() const;

private:
    std::size_t stride_ = 0;
    std::size_t count_ = 0;
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};
using VertexBufferHandleArray = std::vector<VertexBufferHandle>;

class CoreExport IndexBufferHandle {
public:
    bool IsValid() const { return false; }
};

// One stream a material reads: what it means, its type and the vertex buffer slot it comes from.
class CoreExport MaterialRequiredStreamElement {
public:
    MaterialRequiredStreamElement() = default;
    MaterialRequiredStreamElement(MaterialRequiredStreamUsage usage, VertexFieldType type, int streamIndex)
        : usage_(usage), type_(type), streamIndex_(streamIndex) {}
    MaterialRequiredStreamUsage GetUsage() const { return usage_; }
    VertexFieldType GetType() const { return type_; }
    int GetStreamIndex() const { return streamIndex_; }

private:
    MaterialRequiredStreamUsage usage_ = MeshChannelPosition;
    VertexFieldType type_ = VertexFieldFloat3;
    int streamIndex_ = 0;
};

class CoreExport MaterialRequiredStreams {
public:
    std::size_t AddStream(const MaterialRequiredStreamElement& element);
    std::size_t GetNumberOfStreams() const { return streams_.size(); }
    const MaterialRequiredStreamElement& GetStreamElement(std::size_t i) const { return streams_[i]; }

private:
    std::vector<MaterialRequiredStreamElement> streams_;
};

class DrawContext;

// What the materials share: made once before the first draw, one pass each.
class CoreExport BaseMaterialHandle {
public:
    bool Initialize() {
        valid_ = true;
        return true;
    }
    bool IsValid() const { return valid_; }
    unsigned int GetPassCount(DrawContext&) const { return valid_ ? 1u : 0u; }
    void ActivatePass(DrawContext&, unsigned int) {}
    void Terminate() {}

private:
    bool valid_ = false;
};

// Draws each vertex in its own colour (the colour stream).
class CoreExport VertexColorMaterialHandle : public BaseMaterialHandle {
public:
    void Activate(DrawContext& drawContext);
};

// Draws everything in one colour.
class CoreExport SolidColorMaterialHandle : public BaseMaterialHandle {
public:
    void SetColor(const AColor& colour) { colour_ = colour; }
    const AColor& GetColor() const { return colour_; }
    void Activate(DrawContext& drawContext);

private:
    AColor colour_;
};

// A recorded draw: the primitive, its range, copies of the bound streams, the material active then (the
// vertices' own colours, or one colour) and the material id of the faces drawn (a mesh's faces are drawn
// one material id at a time, so that a Multi/Sub-Object material can shade each id by its sub-material).
struct RecordedDraw {
    PrimitiveType primitive;
    int start;
    int primitiveCount;
    VertexBufferHandleArray streams;
    MaterialRequiredStreams format;
    bool vertexColours;
    AColor solidColour;
    MtlID materialId;
};

class CoreExport IVirtualDevice {
public:
    void SetStreamFormat(const MaterialRequiredStreams& format) { format_ = format; }
    void SetVertexStreams(const VertexBufferHandleArray& buffers) { streams_ = buffers; }
    void SetIndexBuffer(const IndexBufferHandle&) {}
    // Set by a material's Activate.
    void SetMaterial(bool vertexColours, const AColor& solidColour) {
        vertexColours_ = vertexColours;
        solidColour_ = solidColour;
    }
    // The material id of the faces the following draws draw (0 until set).
    void SetMaterialId(MtlID id) { materialId_ = id; }
    void Draw(PrimitiveType type, int start, int primitiveCount);
    // What was drawn since the device was made or cleared.
    const std::vector<RecordedDraw>& Draws() const { return draws_; }
    void ClearDraws() { draws_.clear(); }

private:
    MaterialRequiredStreams format_;
    VertexBufferHandleArray streams_;
    bool vertexColours_ = true;
    AColor solidColour_;
    MtlID materialId_ = 0;
    std::vector<RecordedDraw> draws_;
};

class CoreExport DrawContext {
public:
    IVirtualDevice& GetVirtualDevice() { return device_; }

private:
    IVirtualDevice device_;
};

// A render item whose realisation and drawing the plug-in writes itself.
class CoreExport ICustomRenderItem {
public:
    virtual ~ICustomRenderItem();
    virtual void Realize(DrawContext& drawContext) = 0;
    virtual void Display(DrawContext& drawContext) = 0;
    virtual std::size_t GetPrimitiveCount() const = 0;
};

// The host's handle of a custom item; the item itself stays owned by the plug-in that made it.
class CoreExport CustomRenderItemHandle {
public:
    bool Initialize() { return true; }
    void SetCustomImplementation(ICustomRenderItem* item) { item_ = item; }
    // The viewport's visibility group of the item (which display filters hide it).
    void SetVisibilityGroup(int group) { visibilityGroup_ = group; }
    int GetVisibilityGroup() const { return visibilityGroup_; }
    ICustomRenderItem* GetCustomImplementation() const { return item_; }

private:
    int visibilityGroup_ = 0;
    ICustomRenderItem* item_ = nullptr;
};

class CoreExport IRenderItemContainer {
public:
    void AddRenderItem(const CustomRenderItemHandle& item) { items_.push_back(item); }
    std::size_t GetNumberOfRenderItems() const { return items_.size(); }
    const CustomRenderItemHandle& GetRenderItem(std::size_t i) const { return items_[i]; }
    void ClearAllRenderItems() { items_.clear(); }

private:
    std::vector<CustomRenderItemHandle> items_;
};

class CoreExport UpdateDisplayContext {};

// The node a viewport draws: the colour it shows geometry in that carries no colours of its own.
class CoreExport IRenderNode {
public:
    const AColor& GetWireColor() const { return wireColour_; }
    void SetWireColor(const AColor& colour) { wireColour_ = colour; }

private:
    AColor wireColour_{0.5f, 0.5f, 0.5f, 1.0f};
};

class CoreExport UpdateNodeContext {
public:
    IRenderNode& GetRenderNode() { return renderNode_; }

private:
    IRenderNode renderNode_;
};

// The object side of the modern viewport: items shared by every node, then the items of one node.
class CoreExport IObjectDisplay2 : public BaseInterface {
public:
    Interface_ID GetID() override { return IOBJECT_DISPLAY2_INTERFACE_ID; }
    virtual bool PrepareDisplay(const UpdateDisplayContext& displayContext) = 0;
    virtual bool UpdatePerNodeItems(const UpdateDisplayContext& displayContext,
                                    UpdateNodeContext& nodeContext,
                                    IRenderItemContainer& targetRenderItemContainer) = 0;
};

} // namespace MaxSDK::Graphics
