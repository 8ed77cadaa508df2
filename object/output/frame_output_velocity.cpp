// The velocity map channel: one splat pass of the display particles over a grid of 3 h boxes, then an
// 8-corner gather per vertex that skips empty boxes. The boxes sum in fixed point, exactly: the sample's
// particles come in whatever order the device's threads listed them, and float sums would round
// differently from run to run.
#include "object/output/frame_output_velocity.h"

#include "object/scene/fluid_object.h"

#include <mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Per-box accumulators for the splat. velocitySum holds each box's summed velocity and count holds
// its particle count (as a float), so gather reads sum / count as the box's mean velocity.
struct CoarseGrid {
    int nx, ny, nz;
    float cell;
    Point3 origin;
    std::vector<Point3> velocitySum;
    std::vector<float> count;

    // The x box index varies fastest, then y, then z. The product is taken in long long so that nx
    // * ny * nz boxes cannot overflow int.
    long long index(int a, int b, int e) const { return (static_cast<long long>(e) * ny + b) * nx + a; }
};

// Boxes along one axis are the axis length (cells * h) over the box size, truncated, plus 2 so the
// last partial box and a margin are covered; never fewer than 1. With 100 cells and a box of 3h:
// 33 + 2 = 35 boxes.
int coarseCells(int cells, float h, float coarse) {
    return std::max(1, static_cast<int>(cells * h / coarse) + 2);
}

// Bits of a component below the sample's largest: sums of up to 2^39 of them fit in 64 bits.
constexpr int kFixedPointBits = 24;

// The power of two that takes the sample's largest finite velocity component to below 2^kFixedPointBits.
double fixedPointScale(const float4* velocities, int count) {
    // Only finite components count toward the largest, so a NaN or infinity cannot inflate the
    // scale for every other particle.
    float largest = 0.0f;
    for (int p = 0; p < count; ++p)
        for (const float c : {velocities[p].x, velocities[p].y, velocities[p].z})
            if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
    // frexp writes largest as m x 2^exponent with m in [0.5, 1), so largest x 2^(24 - exponent)
    // stays below 2^24. For largest 5.0: exponent 3, scale 2^21, 5 x 2^21 = 10,485,760 <
    // 16,777,216. An empty or all-zero sample gives exponent 0 and scale 2^24.
    int exponent = 0;
    std::frexp(double(largest), &exponent);
    return std::ldexp(1.0, kFixedPointBits - exponent);
}

// A non-finite component adds 0 to its box's sum, while its particle is still counted there.
long long fixedPoint(float component, double scale) {
    return std::isfinite(component) ? std::llround(double(component) * scale) : 0;
}

// Truncation and then a clamp: a particle below the origin or past the far side lands in the edge
// box of that axis rather than outside the arrays.
int coarseCellOf(float position, float origin, float cell, int cells) {
    return std::clamp(static_cast<int>((position - origin) / cell), 0, cells - 1);
}

Point3 gather(const CoarseGrid& g, const Point3& vertex) {
    const Point3 at = (vertex - g.origin) / g.cell - 0.5f;
    const int base[3] = {int(std::floor(at.x)), int(std::floor(at.y)), int(std::floor(at.z))};
    const float frac[3] = {at.x - float(base[0]), at.y - float(base[1]), at.z - float(base[2])};
    const int cells[3] = {g.nx, g.ny, g.nz};
    Point3 total(0.0f, 0.0f, 0.0f);
    float weights = 0.0f;
    // Bit `axis` of `corner` picks the lower (0) or upper (1) box along that axis, which covers
    // all eight trilinear corners.
    for (int corner = 0; corner < 8; ++corner) {
        int c[3];
        float weight = 1.0f;
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis) {
            const int d = (corner >> axis) & 1;
            c[axis] = base[axis] + d;
            inside = inside && c[axis] >= 0 && c[axis] < cells[axis];
            weight *= d ? frac[axis] : 1.0f - frac[axis];
        }
        // Corners outside the grid and boxes with no particles drop out. Their weight is also left
        // out of `weights`, so the division at the end renormalises, and an empty neighbour does
        // not drag the velocity toward zero.
        if (!inside) continue;
        const long long cell = g.index(c[0], c[1], c[2]);
        if (g.count[std::size_t(cell)] < 0.5f || weight <= 0.0f) continue;
        total += g.velocitySum[std::size_t(cell)] * (weight / g.count[std::size_t(cell)]);
        weights += weight;
    }
    // When no corner had particles, or all the weight fell on skipped corners, the vertex gets
    // zero velocity.
    return weights > 0.000001f ? total / weights : Point3(0.0f, 0.0f, 0.0f);
}

} // namespace

void writeVelocityChannel(Mesh& mesh, const GridP& grid, const float4* particles, const float4* velocities,
                          int count) {
    CoarseGrid g{};
    // The box edge is three fine cells. The grid starts at the fine grid's origin.
    g.cell = 3.0f * grid.h;
    g.nx = coarseCells(grid.nx, grid.h, g.cell);
    g.ny = coarseCells(grid.ny, grid.h, g.cell);
    g.nz = coarseCells(grid.nz, grid.h, g.cell);
    g.origin = Point3(grid.ox, grid.oy, grid.oz);
    const std::size_t cells = std::size_t(g.nx) * std::size_t(g.ny) * std::size_t(g.nz);
    std::vector<std::array<long long, 3>> sums(cells, {0, 0, 0});
    g.count.assign(cells, 0.0f);
    // A single scale is fixed before any summing, so every particle's contribution is on the same
    // integer grid.
    const double scale = fixedPointScale(velocities, count);
    for (int p = 0; p < count; ++p) {
        const std::size_t cell = std::size_t(g.index(coarseCellOf(particles[p].x, g.origin.x, g.cell, g.nx),
                                                     coarseCellOf(particles[p].y, g.origin.y, g.cell, g.ny),
                                                     coarseCellOf(particles[p].z, g.origin.z, g.cell, g.nz)));
        // Integer addition is exact and order-free, so each box total comes out the same whatever
        // order the particles arrive in.
        sums[cell][0] += fixedPoint(velocities[p].x, scale);
        sums[cell][1] += fixedPoint(velocities[p].y, scale);
        sums[cell][2] += fixedPoint(velocities[p].z, scale);
        g.count[cell] += 1.0f;
    }
    g.velocitySum.resize(cells);
    // Dividing by the scale turns each exact integer total back into a velocity sum in scene
    // units.
    for (std::size_t cell = 0; cell < cells; ++cell)
        g.velocitySum[cell] =
            Point3(float(double(sums[cell][0]) / scale), float(double(sums[cell][1]) / scale),
                   float(double(sums[cell][2]) / scale));

    // Each mesh vertex gets the trilinear gather of the box means around it, written into map
    // channel 1.
    writeVertexVelocities(mesh, [&](int v) { return gather(g, mesh.verts[v]); });
}

void writeSampleVelocityChannel(const KestrineFluidObject& object, Mesh& mesh) {
    // The velocity channel is built only when both display buffers hold at least displayCount
    // records and the mesh has vertices and faces. Anything else leaves the mesh untouched.
    if (object.displayCount >= 1 && object.displayParticles.capacity() >= object.displayCount &&
        object.displayVelocities.capacity() >= object.displayCount && mesh.numVerts >= 1 &&
        mesh.numFaces >= 1)
        writeVelocityChannel(mesh, object.builtGrid.grid, object.displayParticles.data(),
                             object.displayVelocities.data(), object.displayCount);
}
