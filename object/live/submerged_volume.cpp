// The volume of a closed mesh below a plane: each triangle, clipped to the side of the plane below the
// water, spans a tetrahedron with a point on the plane; their signed volumes sum to the volume below (the
// cut face lies on the plane and spans none).
#include "object/live/submerged_volume.h"

#include "particles/floating_probes.h"

#include <algorithm>
#include <cmath>

namespace {

struct Accumulator {
    double volume = 0.0;
    double moment[3] = {0.0, 0.0, 0.0}; // volume-weighted centroid sums

    void add(const Point3& r, const Point3& a, const Point3& b, const Point3& c) {
        const double ax = a.x - r.x, ay = a.y - r.y, az = a.z - r.z;
        const double bx = b.x - r.x, by = b.y - r.y, bz = b.z - r.z;
        const double cx = c.x - r.x, cy = c.y - r.y, cz = c.z - r.z;
        const double v =
            (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
        volume += v;
        moment[0] += v * (double(r.x) + a.x + b.x + c.x) / 4.0;
        moment[1] += v * (double(r.y) + a.y + b.y + c.y) / 4.0;
        moment[2] += v * (double(r.z) + a.z + b.z + c.z) / 4.0;
    }
    Point3 centroid() const {
        if (!(std::fabs(volume) > 0.0)) return Point3();
        return Point3(float(moment[0] / volume), float(moment[1] / volume), float(moment[2] / volume));
    }
};

// Height of p above the water's plane (negative below it).
double above(const WaterSurface& w, const Point3& p) {
    return double(p.z) - (double(w.height) + double(w.slopeX) * (double(p.x) - w.at.x) +
                          double(w.slopeY) * (double(p.y) - w.at.y));
}

} // namespace

float SubmergedPart::share() const {
    return valid() ? float(std::clamp(submerged / volume, 0.0, 1.0)) : 0.0f;
}

bool SubmergedPart::valid() const {
    return volume > 0.0 && std::isfinite(volume);
}

SubmergedPart submergedPart(const std::vector<Point3>& verts, const std::vector<std::array<int, 3>>& faces,
                            const WaterSurface& water) {
    const Point3 r(water.at.x, water.at.y, water.height);
    Accumulator whole, below;
    for (const std::array<int, 3>& f : faces) {
        const Point3 corner[3] = {verts[std::size_t(f[0])], verts[std::size_t(f[1])],
                                  verts[std::size_t(f[2])]};
        whole.add(r, corner[0], corner[1], corner[2]);
        // The triangle clipped to the half-space below the plane: at most four corners, in order.
        Point3 clipped[4];
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            const Point3& p = corner[i];
            const Point3& q = corner[(i + 1) % 3];
            const double dp = above(water, p), dq = above(water, q);
            if (dp <= 0.0) clipped[count++] = p;
            if ((dp < 0.0 && dq > 0.0) || (dp > 0.0 && dq < 0.0)) {
                const float t = float(dp / (dp - dq));
                clipped[count++] = p + (q - p) * t;
            }
        }
        for (int i = 1; i + 1 < count; ++i)
            below.add(r, clipped[0], clipped[i], clipped[i + 1]);
    }
    SubmergedPart part;
    part.volume = whole.volume;
    part.submerged = below.volume;
    part.centroid = whole.centroid();
    part.submergedCentroid = below.centroid();
    return part;
}
