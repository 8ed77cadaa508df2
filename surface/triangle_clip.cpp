// Sutherland-Hodgman against the six planes of a box, carrying each corner's previous place along.
#include "surface/triangle_clip.h"

#include <algorithm>
#include <cmath>

namespace {

// The corners of `in` on the kept side of the plane where coordinate `axis` equals `bound`: the side
// (coordinate - bound) x `sign` >= 0. An edge that crosses the plane gives the corner where it does, both
// places interpolated alike, and stepped from the end nearer the plane: the other end may lie 1e30 away,
// and a step of nearly the whole edge from there would lose every digit of where the near end is.
int clipPlane(const ClipCorner* in, int count, ClipCorner* out, int axis, double bound, double sign) {
    const auto side = [&](const ClipCorner& c) { return (c.now[axis] - bound) * sign; };
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const ClipCorner& a = in[i];
        const ClipCorner& b = in[(i + 1) % count];
        const double da = side(a), db = side(b);
        if (da >= 0) out[kept++] = a;
        if ((da >= 0) != (db >= 0)) {
            const bool fromA = std::fabs(da) <= std::fabs(db);
            const ClipCorner& near = fromA ? a : b;
            const ClipCorner& far = fromA ? b : a;
            const double dNear = fromA ? da : db, dFar = fromA ? db : da;
            const double t = dNear / (dNear - dFar);
            ClipCorner& c = out[kept++];
            for (int k = 0; k < 3; ++k) {
                c.now[k] = near.now[k] + (far.now[k] - near.now[k]) * t;
                c.before[k] = near.before[k] + (far.before[k] - near.before[k]) * t;
            }
            c.now[axis] = bound;
        }
    }
    return kept;
}

} // namespace

int clipToBox(const Point3 (&now)[3], const Point3 (&before)[3], const double (&lo)[3], const double (&hi)[3],
              ClipCorner (&corners)[kMaxClipCorners]) {
    // Each plane adds at most one corner; two buffers of one spare corner each take turns.
    ClipCorner buffers[2][kMaxClipCorners + 1];
    int count = 3;
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) {
            buffers[0][v].now[k] = now[v][k];
            buffers[0][v].before[k] = before[v][k];
        }
    int current = 0;
    for (int plane = 0; plane < 6 && count >= 3; ++plane) {
        const int axis = plane / 2;
        const bool low = plane % 2 == 0;
        count = clipPlane(buffers[current], count, buffers[1 - current], axis, low ? lo[axis] : hi[axis],
                          low ? 1.0 : -1.0);
        current = 1 - current;
    }
    if (count < 3) return 0;
    count = std::min(count, kMaxClipCorners);
    std::copy(buffers[current], buffers[current] + count, corners);
    return count;
}
