// The material shade table and the material names of the host's OBJ and MTL files.
#include "material_shades.h"

#include "surface/looks/whitewater_shells.h"

#include <array>

namespace kfx::host {

namespace {

// Far apart from each other and from liquidShade(), the first four telling the whitewater classes
// apart as the whitewater render object's meshes draw them: foam white, spray pale cyan, bubbles periwinkle,
// mist lavender grey. Further ids (substances) follow, id 6 (the HONEY substance's surface) amber; id 9, the
// avalanche's snow shells, is snow white. Ids past the substances repeat them.
constexpr std::array<std::array<float, 3>, 16> kShades = {{
    {0.93f, 0.95f, 0.97f},
    {0.55f, 0.86f, 0.95f},
    {0.60f, 0.64f, 0.98f},
    {0.74f, 0.72f, 0.86f},
    {0.88f, 0.42f, 0.38f},
    {0.50f, 0.80f, 0.42f},
    {0.95f, 0.72f, 0.25f},
    {0.66f, 0.48f, 0.86f},
    {0.78f, 0.66f, 0.48f},
    {0.97f, 0.98f, 1.00f},
    {0.36f, 0.74f, 0.70f},
    {0.90f, 0.56f, 0.70f},
    {0.62f, 0.78f, 0.30f},
    {0.98f, 0.56f, 0.20f},
    {0.46f, 0.58f, 0.88f},
    {0.80f, 0.46f, 0.64f},
}};

// The foam shell's id and then each whitewater class's shells, as their vertex colours draw them: the foam
// shell and foam white, spray pale cyan, bubbles periwinkle, embers glowing orange, smoke grey, mist lavender
// grey.
constexpr std::array<std::array<float, 3>, 1 + kWhitewaterShellClasses> kShellShades = {{
    {0.93f, 0.95f, 0.97f},
    {0.93f, 0.95f, 0.97f},
    {0.55f, 0.86f, 0.95f},
    {0.60f, 0.64f, 0.98f},
    {1.00f, 0.55f, 0.12f},
    {0.45f, 0.45f, 0.48f},
    {0.74f, 0.72f, 0.86f},
}};
static_assert(kWhitewaterShellMaterialId == kFoamShellMaterialId + 1, "the shells' ids follow the foam shell's");

} // namespace

Point3 liquidShade() {
    return Point3(0.16f, 0.42f, 0.78f);
}

Point3 objectMeshShade(MtlID id) {
    return id == 0 ? liquidShade() : materialShade(id);
}

Point3 materialShade(MtlID id) {
    const bool shell = id >= kFoamShellMaterialId && id < kFoamShellMaterialId + kShellShades.size();
    const std::array<float, 3>& shade = shell ? kShellShades[id - kFoamShellMaterialId] : kShades[id % kShades.size()];
    return Point3(shade[0], shade[1], shade[2]);
}

std::string materialName(MtlID id) {
    return "id" + std::to_string(unsigned(id) + 1);
}

} // namespace kfx::host
