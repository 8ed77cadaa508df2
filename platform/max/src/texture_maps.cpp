// Out-of-line parts of the texture-map classes (sub-map mix-in, editor interfaces, render context, rendering
// a map into a bitmap) and ClassDesc2::CreateParamDlgs, which opens the automatic rollout
// (auto_rollup_window.cpp) of a map's block.
#include "bitmap.h"
#include "iparamm2.h"
#include "kfx_shade_context.h"
#include "render.h"

#include <algorithm>
#include <vector>

namespace {

// Clamps to 0..1 and rounds to 16 bits: 0.5 gives 32767.5 + 0.5, stored as 32768; negatives and
// NaN give 0.
WORD sixteenBits(float channel) {
    return channel >= 0.0f ? WORD(std::min(channel, 1.0f) * 65535.0f + 0.5f) : WORD(0);
}

} // namespace

// Each pixel is sampled at its centre with v flipped so the top row lies near v = 1: with a height
// of 4, row 0 samples v = 0.875; the object point is that plane point times scale3D.
void Texmap::RenderBitmap(TimeValue t, Bitmap* bm, float scale3D, BOOL) {
    if (!bm || bm->Width() < 1 || bm->Height() < 1) return;
    kfx::max::SampleShadeContext sc;
    sc.time = t;
    sc.SetRendering(false);
    const int width = bm->Width(), height = bm->Height();
    std::vector<BMM_Color_64> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const float v = 1.0f - (float(y) + 0.5f) / float(height);
        for (int x = 0; x < width; ++x) {
            const Point3 plane((float(x) + 0.5f) / float(width), v, 0.0f);
            sc.uvw.fill(plane);
            sc.pObj = plane * scale3D;
            const AColor c = EvalColor(sc);
            row[std::size_t(x)] = {sixteenBits(c.r), sixteenBits(c.g), sixteenBits(c.b), sixteenBits(c.a)};
        }
        bm->PutPixels(0, y, width, row.data());
    }
}

ISubMap::~ISubMap() = default;
MSTR ISubMap::GetSubTexmapSlotName(int i, bool localized) {
    return MSTR();
}
IMtlParams::~IMtlParams() = default;
ParamDlg::~ParamDlg() = default;
RenderGlobalContext::~RenderGlobalContext() = default;

// Opens the rollout for the first parameter block that belongs to this class descriptor and has
// P_AUTO_UI set; null when obj is null or no block qualifies.
IAutoMParamDlg* ClassDesc2::CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj) {
    if (!obj) return nullptr;
    for (int i = 0; i < obj->NumParamBlocks(); ++i) {
        IParamBlock2* block = obj->GetParamBlock(i);
        if (block && block->GetDesc()->cd == this && (block->GetDesc()->flags & P_AUTO_UI))
            return CreateAutoMParamDlg(hwMtlEdit, imp, obj, block, this);
    }
    return nullptr;
}

void ClassDesc2::BeginEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    ReferenceTarget* target = dynamic_cast<ReferenceTarget*>(obj);
    // At most one rollup per edited object: a second BeginEditParams for the same object does
    // nothing.
    if (!target || EditRollup(obj)) return;
    if (IAutoMParamDlg* rollup = CreateParamDlgs(nullptr, nullptr, target)) editRollups_.emplace_back(obj, rollup);
}

void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    for (auto it = editRollups_.begin(); it != editRollups_.end(); ++it)
        if (it->first == obj) {
            it->second->DeleteThis();
            // Returning right after erase keeps the loop from stepping an invalidated iterator;
            // only the first matching rollup is removed.
            editRollups_.erase(it);
            return;
        }
}

IAutoMParamDlg* ClassDesc2::EditRollup(ReferenceMaker* obj) {
    for (const auto& [owner, rollup] : editRollups_)
        if (owner == obj) return rollup;
    return nullptr;
}
