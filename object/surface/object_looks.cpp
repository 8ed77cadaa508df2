// The object's whitewater shells and ocean skirt: the object's staged points and time, the liquid's level
// and column tops read from the solver, handed to the looks.
#include "object/surface/object_looks.h"

#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "solver/solver.h"
#include "surface/mesher/mesh_readback.h"
#include "surface/looks/ocean_skirt.h"
#include "surface/looks/whitewater_shells.h"

#include <algorithm>

namespace {

constexpr float kNoLiquid = -1e18f;

} // namespace

void appendWhitewaterShells(const KestrineFluidObject& object, Mesh& mesh, const SimSettings& settings) {
    const int count = std::min(object.displayWhitewaterCount, object.displayWhitewater.capacity());
    const bool velocities = object.displayWhitewaterVelocities.capacity() >= count;
    appendWhitewaterShells(object.displayWhitewater.data(),
                           velocities ? object.displayWhitewaterVelocities.data() : nullptr,
                           std::max(0, count), object.renderMode != 0, mesh, settings);
}

void buildOceanSkirt(const KestrineFluidObject& object, Mesh& mesh) {
    SimSettings& s = simSettings();
    s.oceanTriangles = 0;
    if (!s.infiniteOcean) return;
    float level = s.oceanWaterLevel;
    if (s.oceanFollowsFill) {
        level = getMeanFluidHeight();
        if (!(level > 0.0001f)) level = s.fillHeight * s.domZ;
    }
    s.oceanLevelUsed = level;

    ColumnTops tops;
    GridP& grid = tops.grid;
    getGridInfo(grid.nx, grid.ny, grid.nz, grid.h, grid.ox, grid.oy, grid.oz);
    if (grid.nx >= 2 && grid.ny >= 2) {
        tops.heights.assign(std::size_t(grid.nx) * std::size_t(grid.ny), kNoLiquid);
        int nx = 0, ny = 0;
        if (!readTopSurface(tops.heights.data(), static_cast<long long>(tops.heights.size()), nx, ny) ||
            nx != grid.nx || ny != grid.ny)
            tops.heights.clear();
    }
    // The surface's level is looked for within two of the mesher's fine cells of the walls: an open surface
    // stops short of them by a fine cell, a closed one rounds down into them over one.
    const float reach = 2.0f * meshCellSize();
    appendOceanSkirt(mesh, s, level, object.simTime, tops, SurfaceJoin{object.surfaceFaces, reach});
}
