// The node voxeliser: surface samples under a budget of 900,000,000 for the whole node (a face that cannot
// be paid in full is sampled coarsely), then the box-face flood; linear in the box's cells. Fills then
// keep the cells that hold the shape's volume.
#include "object/voxelise/node_voxeliser.h"

#include "object/voxelise/volume_cells.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "object/voxelise/node_mesh.h"
#include "solver/core/clamp.cuh"
#include "solver/core/event_log.h"
#include "solver/core/grid.h"
#include "surface/colliders/exterior_flood.h"
#include "object/voxelise/sample_budget.h"

#include <inode.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr long long kMaxShapeCells = 268000000;
constexpr int kMaxSplits = 4096;
constexpr double kLeakyShare = 0.02; // below this solid share of its box a shape is taken to leak

enum class Voxelised { Done, Failed, Malformed };

void setText(const std::string& text) {
    kfx::os::copyCut(simSettings().voxeliserText, std::string_view(text));
}

// Cells trunc((p - origin) / h) per axis, relative to the box start; false for a point that is no number.
// The box holds the whole shape with a margin except where it is cut by the grid's walls, so a point outside
// it lies beyond a wall: it is taken onto the wall's layer of cells, which closes a shape that crosses or
// touches the wall there (its surface beyond the grid would otherwise leave the interior open to the flood
// and the shape would fill only in part).
bool boxCell(const GridP& g, const ShapeVoxels& box, const Point3& p, long long& cell) {
    const double q[3] = {(p.x - g.ox) / g.h, (p.y - g.oy) / g.h, (p.z - g.oz) / g.h};
    const int start[3] = {box.ox, box.oy, box.oz}, size[3] = {box.sx, box.sy, box.sz};
    long long at[3];
    for (int a = 0; a < 3; ++a) {
        if (std::isnan(q[a])) return false;
        const double inBox = std::clamp(q[a], static_cast<double>(start[a]), start[a] + size[a] - 0.5);
        at[a] = static_cast<long long>(inBox) - start[a];
    }
    cell = (at[2] * box.sy + at[1]) * box.sx + at[0];
    return true;
}

// The mesh's faces in the domain's frame, for the crossings of the vertical lines that measure the cells.
std::vector<ParityTriangle> domainTriangles(const NodeMesh& mesh, const std::vector<Point3>& verts) {
    std::vector<ParityTriangle> triangles;
    triangles.reserve(mesh.faces.size());
    for (const auto& face : mesh.faces) {
        ParityTriangle& t = triangles.emplace_back();
        for (int c = 0; c < 3; ++c) {
            const Point3& p = verts[static_cast<std::size_t>(face[static_cast<std::size_t>(c)])];
            t.x[c] = p.x, t.y[c] = p.y, t.z[c] = p.z;
        }
    }
    return triangles;
}

Voxelised voxelise(KestrineFluidObject& object, INode* node, TimeValue t, ShapeVoxels& out,
                   ShapeCells cells) {
    const GridP& g = object.builtGrid.grid;
    if (cellCountOf(g) <= 0 || g.nx <= 0 || g.ny <= 0 || g.nz <= 0) return Voxelised::Failed;
    NodeMesh mesh;
    const NodeMeshRead read = readNodeMesh(node, t, mesh);
    if (read == NodeMeshRead::Malformed) return Voxelised::Malformed;
    if (read != NodeMeshRead::Read || mesh.verts.empty()) return Voxelised::Failed;
    const Matrix3 toDomain = node->GetObjectTM(t) * object.domainInverseTM;
    std::vector<Point3> verts(mesh.verts.size());
    Box3 bounds;
    for (std::size_t v = 0; v < verts.size(); ++v) {
        bounds += verts[v] = mesh.verts[v] * toDomain;
        if (!std::isfinite(verts[v].x) || !std::isfinite(verts[v].y) || !std::isfinite(verts[v].z)) {
            setText("FILL FROM OBJECT: the shape has vertices that are not finite numbers - it is skipped.");
            return Voxelised::Failed;
        }
    }
    if (bounds.IsEmpty()) return Voxelised::Failed;
    const float origin[3] = {g.ox, g.oy, g.oz};
    const int n[3] = {g.nx, g.ny, g.nz};
    long long lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // Held to the grid before they become integers: a vertex may lie any distance away.
        lo[a] = FluidCuda::clampToInt(double(std::floor((bounds.pmin[a] - origin[a]) / g.h)) - 1, 0, n[a]);
        hi[a] =
            FluidCuda::clampToInt(double(std::ceil((bounds.pmax[a] - origin[a]) / g.h)) + 1, -1, n[a] - 1);
        if (hi[a] < lo[a]) return Voxelised::Failed;
    }
    const long long boxCells = (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
    if (boxCells > kMaxShapeCells) {
        setText(kfx::os::formatText(
            "FILL FROM OBJECT: the shape needs %.0f M cells at this resolution - too many to "
            "voxelise. Lower Resolution.",
            static_cast<double>(boxCells) / 1000000.0));
        return Voxelised::Failed;
    }
    ShapeVoxels box{static_cast<int>(hi[0] - lo[0] + 1),
                    static_cast<int>(hi[1] - lo[1] + 1),
                    static_cast<int>(hi[2] - lo[2] + 1),
                    static_cast<int>(lo[0]),
                    static_cast<int>(lo[1]),
                    static_cast<int>(lo[2]),
                    {}};
    std::vector<std::uint8_t> surface(static_cast<std::size_t>(boxCells), 0);
    long long budget = kSurfaceSampleBudget;
    int coarseFaces = 0;
    for (const auto& face : mesh.faces) {
        const Point3 a0 = verts[static_cast<std::size_t>(face[0])],
                     a1 = verts[static_cast<std::size_t>(face[1])],
                     a2 = verts[static_cast<std::size_t>(face[2])];
        int m = 1;
        const double wanted = std::max(Length(a1 - a0), Length(a2 - a0)) / (0.5 * g.h);
        coarseFaces += !paySplits(wanted, kMaxSplits, 1, budget, m);
        for (int s = 0; s <= m; ++s)
            for (int r = 0; r <= m - s; ++r) {
                long long cell;
                const Point3 p =
                    a0 + (a1 - a0) * (static_cast<float>(s) / m) + (a2 - a0) * (static_cast<float>(r) / m);
                if (boxCell(g, box, p, cell)) surface[static_cast<std::size_t>(cell)] = 1;
            }
    }
    box.voxels.resize(static_cast<std::size_t>(boxCells));
    if (!floodFromBoxFaces(box.sx, box.sy, box.sz, surface.data(), box.voxels.data())) {
        setText("FILL FROM OBJECT: not enough memory to fill the shape's interior - it is skipped.");
        return Voxelised::Failed;
    }
    long long solid = 0;
    for (std::uint8_t& voxel : box.voxels) {
        voxel = static_cast<std::uint8_t>(!voxel); // not reached from the box faces: inside or on the surface
        solid += voxel;
    }
    // A leak shows in what the flood reached, before the cut cells are judged: a closed shape much thinner
    // than a cell may keep no cell without leaking.
    const double touchedShare = static_cast<double>(solid) / static_cast<double>(boxCells);
    if (cells == ShapeCells::Volume) solid -= keepShapeVolume(g, domainTriangles(mesh, verts), box);
    const double share = static_cast<double>(solid) / static_cast<double>(boxCells);
    if (coarseFaces > 0)
        setText(kfx::os::formatText(
            "FILL FROM OBJECT: %d triangle(s) sampled coarsely - the surface may leak. Solid "
            "%.0f%% of the shape's box.",
            coarseFaces, share * 100.0));
    else if (touchedShare < kLeakyShare)
        setText(kfx::os::formatText(
            "FILL FROM OBJECT: only %.1f%% of the shape came back solid - the mesh leaks. Cap the "
            "object (no open ends) or use a closed proxy.",
            touchedShare * 100.0));
    else
        setText(kfx::os::formatText("FILL FROM OBJECT: solid %.0f%% of the shape's box, %lld cells.",
                                    share * 100.0, solid));
    out = std::move(box);
    return Voxelised::Done;
}

} // namespace

bool voxeliseNode(KestrineFluidObject& object, INode* node, TimeValue t, ShapeVoxels& out, ShapeCells cells) {
    return voxelise(object, node, t, out, cells) == Voxelised::Done;
}

bool voxeliseNodeGuarded(KestrineFluidObject& object, INode* node, TimeValue t, ShapeVoxels& out,
                         ShapeCells cells) {
    try {
        const Voxelised result = voxelise(object, node, t, out, cells);
        if (result == Voxelised::Malformed)
            logEvent(
                kEventError, "voxel",
                "ACCESS VIOLATION voxelising a node - its mesh is malformed. Recovered, but that object is "
                "skipped");
        return result == Voxelised::Done;
    } catch (const std::bad_alloc&) {
        setText("FILL FROM OBJECT: not enough memory to fill the shape's interior - it is skipped.");
        return false;
    }
}

long long markShapeCells(const GridP& g, std::span<const ShapeVoxels> shapes,
                         std::vector<std::uint8_t>& mask) {
    mask.assign(static_cast<std::size_t>(cellCountOf(g)), 0);
    long long marked = 0;
    for (const ShapeVoxels& shape : shapes) {
        for (int k = 0; k < shape.sz; ++k)
            for (int j = 0; j < shape.sy; ++j)
                for (int i = 0; i < shape.sx; ++i) {
                    const std::size_t voxel = (static_cast<std::size_t>(k) * shape.sy + j) * shape.sx + i;
                    const long long x = static_cast<long long>(shape.ox) + i,
                                    y = static_cast<long long>(shape.oy) + j,
                                    z = static_cast<long long>(shape.oz) + k;
                    if (voxel >= shape.voxels.size() || !shape.voxels[voxel] || x < 0 || y < 0 || z < 0 ||
                        x >= g.nx || y >= g.ny || z >= g.nz)
                        continue;
                    std::uint8_t& cell = mask[static_cast<std::size_t>((z * g.ny + y) * g.nx + x)];
                    marked += cell == 0;
                    cell = 1;
                }
    }
    return marked;
}
