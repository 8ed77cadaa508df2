// The recording virtual device and the buffers and materials of the modern viewport's render items.
#include <Graphics/IObjectDisplay2.h>

#include <cstring>

namespace MaxSDK::Graphics {

bool VertexBufferHandle::Initialize(std::size_t stride, std::size_t count, const void* initialData) {
    if (stride == 0) return false;
    stride_ = stride;
    count_ = count;
    bytes_.assign(stride * count, 0);
    if (initialData && !bytes_.empty()) std::memcpy(bytes_.data(), initialData, bytes_.size());
    return true;
}

void VertexBufferHandle::Release() {
    stride_ = 0;
    count_ = 0;
    bytes_ = {};
}

std::size_t MaterialRequiredStreams::AddStream(const MaterialRequiredStreamElement& element) {
    streams_.push_back(element);
    return streams_.size() - 1;
}

void VertexColorMaterialHandle::Activate(DrawContext& drawContext) {
    drawContext.GetVirtualDevice().SetMaterial(true, AColor());
}

void SolidColorMaterialHandle::Activate(DrawContext& drawContext) {
    drawContext.GetVirtualDevice().SetMaterial(false, colour_);
}

void IVirtualDevice::Draw(PrimitiveType type, int start, int primitiveCount) {
    draws_.push_back(
        {type, start, primitiveCount, streams_, format_, vertexColours_, solidColour_, materialId_});
}

ICustomRenderItem::~ICustomRenderItem() = default;

} // namespace MaxSDK::Graphics
