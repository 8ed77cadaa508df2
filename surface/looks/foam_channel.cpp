// Bilinear look-ups in the top-view foam grids and the foam channel they fill.
#include "surface/looks/foam_channel.h"

#include "solver/solver.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>

namespace {

// Bilinear in a side x side grid at fractional (row, column), both already inside [0, side - 1).
float bilinear(const std::vector<float>& grid, int side, float row, float column) {
    // Truncation is the floor here, as the coordinates are non-negative. For example, row 2.25 and
    // column 3.5 weigh the mean of cells (2, 3) and (2, 4) by 0.75 and the mean of (3, 3) and (3,
    // 4) by 0.25.
    const int r = int(row), c = int(column);
    const float fr = row - float(r), fc = column - float(c);
    const auto at = [&](int rr, int cc) {
        return grid[std::size_t(rr) * std::size_t(side) + std::size_t(cc)];
    };
    return (at(r, c) * (1.0f - fc) + at(r, c + 1) * fc) * (1.0f - fr) +
           (at(r + 1, c) * (1.0f - fc) + at(r + 1, c + 1) * fc) * fr;
}

// A grid coordinate (side - 1) x unit, clamped so that the cell and its upper neighbour exist.
float gridCoordinate(float unit, int side) {
    const float at = float(side - 1) * unit;
    // Stopping 0.001 short of side - 1 keeps int() at most side - 2, so the upper neighbour
    // exists: with side 5, unit 1 gives 3.999, nearly all cell 4. NaN maps to 0.
    return std::isnan(at) ? 0.0f : std::clamp(at, 0.0f, float(side - 1) - 0.001f);
}

} // namespace

bool readFoamCoverMaps(FoamCoverMaps& maps) {
    // Both grids are sized and zeroed before readFoamCover writes through their raw pointers.
    maps.cover.assign(std::size_t(kFoamCoverSide) * kFoamCoverSide, 0.0f);
    maps.lace.assign(std::size_t(kFoamMapReadSide) * kFoamMapReadSide, 0.0f);
    return readFoamCover(maps.cover.data(), maps.lace.data());
}

float foamCoverAt(const FoamCoverMaps& maps, const GridP& g, float x, float y) {
    // The longer side sets a square extent: nx 200, ny 100 and h 0.1 give 20, so y over 0..10
    // reaches only the lower half of the rows.
    const float extent = float(std::max(g.nx, g.ny)) * g.h;
    if (maps.cover.empty() || !(extent > 0.0f)) return 0.0f;
    return bilinear(maps.cover, kFoamCoverSide, gridCoordinate((y - g.oy) / extent, kFoamCoverSide),
                    gridCoordinate((x - g.ox) / extent, kFoamCoverSide));
}

float foamLaceAt(const FoamCoverMaps& maps, const GridP& g, float x, float y) {
    const float width = float(g.nx) * g.h, depth = float(g.ny) * g.h;
    if (maps.lace.empty() || !(width > 0.0f) || !(depth > 0.0f)) return 0.0f;
    const float lace =
        bilinear(maps.lace, kFoamMapReadSide, gridCoordinate((y - g.oy) / depth, kFoamMapReadSide),
                 gridCoordinate((x - g.ox) / width, kFoamMapReadSide));
    return std::clamp(lace, 0.0f, 1.0f);
}

void writeFoamChannel(Mesh& mesh, const FoamCoverMaps& maps, const GridP& grid, int shellStart) {
    // Grows to four channels, keeping the existing ones, only when fewer exist.
    if (mesh.getNumMaps() < 4) mesh.setNumMaps(4, TRUE);
    mesh.setMapSupport(3);
    mesh.setNumMapVerts(3, mesh.numVerts);
    mesh.setNumMapFaces(3, mesh.numFaces);
    TVFace* faces = mesh.mapFaces(3);
    for (int f = 0; f < mesh.numFaces; ++f)
        faces[f].setTVerts(mesh.faces[f].v);
    UVVert* values = mesh.mapVerts(3);
    for (int v = 0; v < mesh.numVerts; ++v) {
        const Point3& p = mesh.verts[v];
        const float cover = v >= shellStart ? 1.0f : foamCoverAt(maps, grid, p.x, p.y);
        values[v] = UVVert(cover, foamLaceAt(maps, grid, p.x, p.y), 1.0f);
    }
}
