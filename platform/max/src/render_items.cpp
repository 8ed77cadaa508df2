// The recording virtual device and the buffers and materials of the modern viewport's render items.
#include <Graphics/IObjectDisplay2.h>

namespace MaxSDK::Graphics {

bool VertexBufferHandle::Initialize(std::size_t stride, std::size_t count, const void* initialData) {
    // A zero stride is refused. A zero count is allowed and gives an empty buffer.
    if (stride == 0) return false;
    stride_ = stride;
    count_ = count;
    // A new buffer: handles copied from this one keep the buffer they share.
    const auto* data = static_cast<const std::uint8_t*>(initialData);
    // When initialData is given, stride·count bytes are read from it; otherwise the buffer is
    // zero-filled.
    bytes_ = data ? std::make_shared<std::vector<std::uint8_t>>(data, data + stride * count)
                  : std::make_shared<std::vector<std::uint8_t>>(stride * count, 0);
    return true;
}

void VertexBufferHandle::Release() {
    stride_ = 0;
    count_ = 0;
    bytes_.reset();
}

unsigned char* VertexBufferHandle::Lock(std::size_t offsetInVertex, std::size_t numVertices) {
    // The range test is written as numVertices > count_ - offset so that offset + numVertices
    // cannot overflow. With count 10, offset 8 and 3 vertices, 3 > 2 and null is returned.
    if (!bytes_ || offsetInVertex > count_ || numVertices > count_ - offsetInVertex) return nullptr;
    return bytes_->data() + offsetInVertex * stride_;
}

const std::vector<std::uint8_t>& VertexBufferHandle::Bytes() const {
    // A released or uninitialized handle still yields a valid reference, to an empty vector.
    static const std::vector<std::uint8_t> none;
    return bytes_ ? *bytes_ : none;
}

std::size_t MaterialRequiredStreams::AddStream(const MaterialRequiredStreamElement& element) {
    streams_.push_back(element);
    // Returns the index of the stream just added, counting from 0.
    return streams_.size() - 1;
}

void VertexColorMaterialHandle::Activate(DrawContext& drawContext) {
    // Vertex colours are switched on; the colour passed is not the one drawn.
    drawContext.GetVirtualDevice().SetMaterial(true, AColor());
}

void SolidColorMaterialHandle::Activate(DrawContext& drawContext) {
    drawContext.GetVirtualDevice().SetMaterial(false, colour_);
}

void IVirtualDevice::Draw(PrimitiveType type, int start, int primitiveCount) {
    // The draw is only recorded, together with a snapshot of the current streams, format, colours
    // and material, for later inspection.
    draws_.push_back(
        {type, start, primitiveCount, streams_, format_, vertexColours_, solidColour_, materialId_});
}

ICustomRenderItem::~ICustomRenderItem() = default;

} // namespace MaxSDK::Graphics
