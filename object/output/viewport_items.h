// The modern viewport's custom render items of a fluid object: the point cloud, the mark beside the
// domain, and the domain cage. Each rebuilds its vertex buffers only when its inputs change.
#pragma once

#include "object/output/viewport_segments.h"

#include <Graphics/IObjectDisplay2.h>

#include <memory>

class KestrineFluidObject;

// Shared by the three items: owner, buffers (stream 0 positions, stream 1 packed colours), the
// vertex-colour material made on the first draw, and the draw of `count` vertices as `primitive`s.
class FluidRenderItem : public MaxSDK::Graphics::ICustomRenderItem {
public:
    void SetOwner(KestrineFluidObject* owner) { owner_ = owner; }
    void Display(MaxSDK::Graphics::DrawContext& drawContext) override;
    std::size_t GetPrimitiveCount() const override;
    int VertexCount() const { return count_; }

protected:
    explicit FluidRenderItem(MaxSDK::Graphics::PrimitiveType primitive) : primitive_(primitive) {}
    // Replaces the buffers with these points; 0 vertices when either buffer cannot be made.
    void upload(const std::vector<Point3>& points, const std::vector<std::uint32_t>& colours);

    KestrineFluidObject* owner_ = nullptr;

private:
    MaxSDK::Graphics::PrimitiveType primitive_;
    MaxSDK::Graphics::VertexBufferHandleArray buffers_;
    MaxSDK::Graphics::VertexColorMaterialHandle material_;
    int count_ = 0;
};

class KFPointCloudItem : public FluidRenderItem {
public:
    KFPointCloudItem() : FluidRenderItem(MaxSDK::Graphics::PrimitivePointList) {}
    void Realize(MaxSDK::Graphics::DrawContext& drawContext) override;

private:
    int uploadedGeneration_ = -1;
};

class KFMarkItem : public FluidRenderItem {
public:
    KFMarkItem() : FluidRenderItem(MaxSDK::Graphics::PrimitiveLineList) {}
    void Realize(MaxSDK::Graphics::DrawContext& drawContext) override;

private:
    SegmentList segments_;
    float builtSize_ = -1.0f, builtDomX_ = -1.0f, builtDomY_ = -1.0f;
};

class KFCageItem : public FluidRenderItem {
public:
    KFCageItem() : FluidRenderItem(MaxSDK::Graphics::PrimitiveLineList) {}
    void Realize(MaxSDK::Graphics::DrawContext& drawContext) override;

private:
    SegmentList segments_;
};

// The three items of one fluid object, made when first needed and kept until the object goes.
struct FluidViewportItems {
    std::unique_ptr<KFMarkItem> mark;
    std::unique_ptr<KFCageItem> cage;
    std::unique_ptr<KFPointCloudItem> pointCloud;
};
