// Face material ids by pass and by the dominant material of the cell under each face.
#include "surface/looks/face_materials.h"

#include "settings/settings_record.h"
#include "solver/solver.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// With h = 0.1 the sampled point lies 0.15 units under the face, past the outer cell the surface
// runs through.
constexpr float kCellsInside = 1.5f;

// A point outside [0, n) on any axis, or with a NaN coordinate that fails the negated test, reads
// as material 0.
int dominantMaterialAt(const Point3& centroid, const std::vector<std::uint8_t>& materials, const GridP& g) {
    const float cell[3] = {std::floor((centroid.x - g.ox) / g.h), std::floor((centroid.y - g.oy) / g.h),
                           std::floor((centroid.z - g.oz) / g.h)};
    const int counts[3] = {g.nx, g.ny, g.nz};
    for (int axis = 0; axis < 3; ++axis)
        if (!(cell[axis] >= 0.0f && cell[axis] < float(counts[axis]))) return 0;
    const long long index =
        (static_cast<long long>(cell[2]) * g.ny + static_cast<long long>(cell[1])) * g.nx +
        static_cast<long long>(cell[0]);
    // The low four bits give 0..15, so a cell never yields the foam shell's 16; an index past the
    // end of materials gives 0.
    return index < static_cast<long long>(materials.size()) ? materials[std::size_t(index)] & 15 : 0;
}

} // namespace

std::vector<std::uint8_t> readMaterialGrid(GridP& grid) {
    std::vector<std::uint8_t> materials;
    // The cell count sizes the buffer; no cells or a failed read leave it empty, never partly
    // filled.
    const long long cells = getGridInfo(grid.nx, grid.ny, grid.nz, grid.h, grid.ox, grid.oy, grid.oz);
    if (cells <= 0) return materials;
    materials.resize(std::size_t(cells));
    if (!readCellMaterials(materials.data(), cells)) materials.clear();
    return materials;
}

void writeFaceMaterialIds(Mesh& mesh, const std::vector<std::int32_t>& faceIds, bool perSubstance,
                          const std::vector<std::uint8_t>& materials, const GridP& grid, SimSettings& s) {
    // Without materials or a usable cell size, single-surface faces keep id 0.
    const bool byCell = !materials.empty() && grid.h > 0.000001f;
    // The counts are zeroed on each call, as every face adds one below; faceIds needs an entry per
    // face.
    std::fill(std::begin(s.substancePassCounts), std::end(s.substancePassCounts), 0);
    for (int f = 0; f < mesh.numFaces; ++f) {
        const int pass = faceIds[std::size_t(f)];
        int id = 0;
        if (perSubstance) {
            id = std::clamp(pass, 0, kFoamShellMaterialId);
        } else if (pass != 0) {
            id = kFoamShellMaterialId;
        } else if (byCell) {
            const DWORD* v = mesh.faces[f].v;
            const Point3 centroid = (mesh.verts[v[0]] + mesh.verts[v[1]] + mesh.verts[v[2]]) * 0.33333334f;
            // The surface passes through the outer, mostly empty cells of the liquid, and an empty cell reads
            // as material 0: the cell is taken one cell inside the surface, under the outward-wound face.
            const Point3 outward =
                ((mesh.verts[v[1]] - mesh.verts[v[0]]) ^ (mesh.verts[v[2]] - mesh.verts[v[0]])).Normalize();
            id = dominantMaterialAt(centroid - outward * (kCellsInside * grid.h), materials, grid);
        }
        mesh.faces[f].setMatID(MtlID(id));
        ++s.substancePassCounts[id];
    }
    // Set from materials alone, even when a cell size of 0.000001 or less kept them unused.
    s.substanceGridReady = materials.empty() ? 0 : 1;
}
