// The material shade table and the material names of the host's OBJ and MTL files.
#include "material_shades.h"

#include <array>

namespace kfx::host {

namespace {

// Far apart from each other and from the preview's water, the first four telling the whitewater classes
// apart as they are drawn: foam white, spray pale cyan, bubbles periwinkle, mist lavender grey. Further ids
// (substances) follow.
constexpr std::array<std::array<float, 3>, 8> kShades = {{
    {0.93f, 0.95f, 0.97f},
    {0.55f, 0.86f, 0.95f},
    {0.60f, 0.64f, 0.98f},
    {0.74f, 0.72f, 0.86f},
    {0.95f, 0.72f, 0.25f},
    {0.50f, 0.80f, 0.42f},
    {0.88f, 0.42f, 0.38f},
    {0.66f, 0.48f, 0.86f},
}};

} // namespace

Point3 materialShade(MtlID id) {
    const std::array<float, 3>& shade = kShades[id % kShades.size()];
    return Point3(shade[0], shade[1], shade[2]);
}

std::string materialName(MtlID id) {
    return "id" + std::to_string(unsigned(id) + 1);
}

} // namespace kfx::host
