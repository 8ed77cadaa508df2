// Box-against-box and body-against-collider contacts of the floating bodies, after their own motion.
#include "object/live/floating_contacts.h"

#include "object/live/floating_bodies.h"
#include "object/live/rigid_body_support.h"
#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "object/voxelise/node_voxeliser.h"

#include <inode.h>
#include <maxapi.h>
#include <object.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The exchange of one approaching contact along n with restitution e and Coulomb friction mu, between
// inverse masses wA and wB (0 for an immovable side). Returns the tangential impulse's size (0 without
// sliding); velocities change in place.
struct ContactImpulse {
    // Impulse size along n per unit of inverse mass; it stays 0 when the contact is separating or
    // neither side can move.
    float normal = 0.0f;
    float tangential = 0.0f;
    // Stays the zero vector unless friction acted, and collidePair uses that to skip grip and
    // rocking.
    Point3 tangent;
};
ContactImpulse exchangeImpulse(Point3& vA, Point3& vB, const Point3& n, float wA, float wB, float e,
                               float mu) {
    ContactImpulse out;
    const float W = wA + wB;
    const Point3 relative = vB - vA;
    // n points from A towards B, so a negative vn means B closes on A; a positive vn or two
    // immovable sides exchange nothing.
    const float vn = relative % n;
    if (W <= 0.0f || vn > 0.0f) return out;
    // Example: vn = -2, e = 0.5, wA = wB = 1 gives normal = 1.5, so each side changes by 1.5 along
    // n and the closing speed of 2 becomes a parting speed of 1, which is e times 2.
    out.normal = -vn * (1.0f + e) / W;
    vA -= n * (out.normal * wA);
    vB += n * (out.normal * wB);
    // The normal exchange only changes the part along n, so the tangential slide from before it is
    // unchanged.
    const Point3 vt = relative - n * vn;
    const float slide = vt.Length();
    // No sliding, or too little for a direction: a thousandth of the closing speed or less.
    if (!(slide > 0.001f * std::fabs(vn))) return out;
    out.tangent = vt / slide;
    const float limit = mu * std::fabs(out.normal);
    // -slide / W would stop the sliding outright; the clamp keeps it inside the Coulomb limit.
    // Example: slide 1, W 2, limit 0.3 gives -0.3, so the slide is only slowed.
    out.tangential = std::clamp(-slide / W, -limit, limit);
    vA -= out.tangent * (out.tangential * wA);
    vB += out.tangent * (out.tangential * wB);
    return out;
}

float overlapOn(const FloaterState& a, const FloaterState& b, int axis) {
    return a.halfExtent[axis] + b.halfExtent[axis] - std::fabs(b.centre[axis] - a.centre[axis]);
}

// How much of the smaller face the contact covers: the least of the overlaps on the two other axes, each
// over twice the smaller half extent there.
float faceCover(const FloaterState& a, const FloaterState& b, int normalAxis) {
    float cover = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == normalAxis) continue;
        const float span = 2.0f * std::min(a.halfExtent[axis], b.halfExtent[axis]);
        // A zero-width span counts as no cover.
        cover = std::min(cover, span > 0.0f ? overlapOn(a, b, axis) / span : 0.0f);
    }
    return cover;
}

void gripFaces(FloaterState& a, FloaterState& b, const Point3& n, float grip) {
    const float total = a.mass + b.mass;
    // Mass-weighted means. total is above 0 because collidePair only runs for pairs whose masses
    // are both above 0.
    const Point3 meanSpin = (a.spin * a.mass + b.spin * b.mass) / total;
    const Point3 meanVelocity = (a.velocity * a.mass + b.velocity * b.mass) / total;
    for (FloaterState* body : {&a, &b}) {
        body->spin += (meanSpin - body->spin) * grip;
        const Point3 normalPart = n * (body->velocity % n);
        const Point3 sliding = body->velocity - normalPart;
        const Point3 meanSliding = meanVelocity - n * (meanVelocity % n);
        // The normal part is kept, and only the sliding part and the spin move a grip share
        // towards the pair's shared motion.
        body->velocity = normalPart + sliding + (meanSliding - sliding) * grip;
    }
}

void collidePair(FloaterState& a, FloaterState& b, const SimSettings& s) {
    float overlap[3];
    for (int axis = 0; axis < 3; ++axis) {
        overlap[axis] = overlapOn(a, b, axis);
        // A gap on any one axis means the axis-aligned boxes do not touch.
        if (overlap[axis] <= 0.0f) return;
    }
    // The axis of least overlap becomes the normal. On a tie the lower axis wins.
    int axis = 0;
    if (overlap[1] < overlap[axis]) axis = 1;
    if (overlap[2] < overlap[axis]) axis = 2;
    Point3 n;
    // Points from a to b. Equal centres give +1.
    n[axis] = b.centre[axis] - a.centre[axis] < 0.0f ? -1.0f : 1.0f;
    const float wA = 1.0f / a.mass, wB = 1.0f / b.mass, W = wA + wB;
    if (W <= 0.0f) return;
    // A slop of 1% of the summed vertical half extents stays in. 80% of the rest is removed, split
    // by inverse mass. Example: overlap 0.2 and half heights 1 and 1 give pen 0.18, and equal
    // masses move each body 0.072.
    const float pen = overlap[axis] - 0.01f * (a.halfExtent.z + b.halfExtent.z);
    if (pen > 0.0f) {
        a.centre -= n * (0.8f * pen * wA / W);
        b.centre += n * (0.8f * pen * wB / W);
    }
    const float e = std::clamp((a.bounce + b.bounce) / 2.0f, 0.0f, 1.0f);
    const ContactImpulse impulse =
        exchangeImpulse(a.velocity, b.velocity, n, wA, wB, e, std::clamp(s.colFriction, 0.0f, 1.0f));
    if (impulse.tangent.LengthSquared() == 0.0f) return;
    const float cover = faceCover(a, b, axis);
    // Above 35% cover the faces grip, with grip capped at 0.9.
    if (cover > 0.35f) {
        gripFaces(a, b, n, std::min(0.9f, cover * std::clamp(s.surfaceGrip, 0.0f, 1.0f)));
        return;
    }
    // Rocking fades linearly to 0 as cover nears 0.35. Example: cover 0.175 gives half the rock of
    // cover 0.
    const float rock = s.bodyRocking * std::fabs(impulse.tangential) * (1.0f - cover / 0.35f);
    // The bodies turn in opposite senses about the axis across the normal and the slide, scaled by
    // inverse mass over the summed half extents.
    const Point3 axisOfRock = CrossProd(n, impulse.tangent);
    const Point3& hA = a.halfExtent;
    const Point3& hB = b.halfExtent;
    // Bodies taking part have mass, so a size above 0.
    a.spin -= axisOfRock * (rock * wA / (hA.x + hA.y + hA.z));
    b.spin += axisOfRock * (rock * wB / (hB.x + hB.y + hB.z));
}

// The cells of a body's block that lie on static collider cells: their count, index range and summed
// collider velocity.
struct ColliderOverlap {
    long long cells = 0;
    // The bounds start inverted so the first solid cell sets them. They stay inverted when cells
    // is 0.
    int lo[3] = {INT_MAX, INT_MAX, INT_MAX};
    int hi[3] = {INT_MIN, INT_MIN, INT_MIN};
    Point3 velocitySum;
};

ColliderOverlap overlapWithColliders(const ShapeVoxels& v, const ColliderGrid& grid, const GridP& g) {
    // The static mask is used when it has data, otherwise the whole solid mask.
    const std::vector<std::uint8_t>& solid = grid.staticMask.empty() ? grid.solid : grid.staticMask;
    ColliderOverlap o;
    for (int z = 0; z < v.sz; ++z)
        for (int y = 0; y < v.sy; ++y)
            for (int x = 0; x < v.sx; ++x) {
                // Block index with x fastest. The grid cell is the voxel offset by the block
                // origin.
                const std::size_t voxel = (std::size_t(z) * v.sy + y) * v.sx + x;
                const int cell[3] = {v.ox + x, v.oy + y, v.oz + z};
                if (!v.voxels[voxel] || cell[0] < 0 || cell[1] < 0 || cell[2] < 0 || cell[0] >= g.nx ||
                    cell[1] >= g.ny || cell[2] >= g.nz)
                    continue;
                const std::size_t index = (std::size_t(cell[2]) * g.ny + cell[1]) * g.nx + cell[0];
                if (!solid[index]) continue;
                ++o.cells;
                for (int a = 0; a < 3; ++a)
                    o.lo[a] = std::min(o.lo[a], cell[a]), o.hi[a] = std::max(o.hi[a], cell[a]);
                // A cell with no stored velocity adds nothing to the sum but still counts in
                // cells.
                if (grid.velocity.size() >= 3 * (index + 1))
                    o.velocitySum += Point3(grid.velocity[3 * index], grid.velocity[3 * index + 1],
                                            grid.velocity[3 * index + 2]);
            }
    return o;
}

// One body out of the colliders it overlaps; true when it touched one.
bool pushOut(FloaterState& body, const ShapeVoxels& v, const ColliderOverlap& o, const GridP& g,
             const SimSettings& s, INode* node, const Matrix3& domainTM, TimeValue t) {
    // The layers to cross for each exit: towards +a the block's low side must clear the overlap's high side,
    // towards -a its high side the overlap's low side.
    const int blockLo[3] = {v.ox, v.oy, v.oz},
              blockHi[3] = {v.ox + v.sx - 1, v.oy + v.sy - 1, v.oz + v.sz - 1};
    int bestAxis = 0, bestLayers = INT_MAX;
    float direction = 1.0f;
    for (int a = 0; a < 3; ++a) {
        // Example: block 10..14 and overlap 12..13 give down = 3 layers towards -a and up = 4
        // towards +a, so down wins. On a tie the earlier axis and the down direction are kept.
        const int down = blockHi[a] - o.lo[a] + 1, up = o.hi[a] - blockLo[a] + 1;
        if (down < bestLayers) bestAxis = a, bestLayers = down, direction = -1.0f;
        if (up < bestLayers) bestAxis = a, bestLayers = up, direction = 1.0f;
    }
    Point3 n;
    n[bestAxis] = direction;
    // The push is 80% of the layers times h along a grid axis. The vector part of domainTM turns
    // it into world space for both the centre and the node.
    const Point3 push = n * (float(bestLayers) * g.h * 0.8f);
    body.centre += domainTM.VectorTransform(push);
    Matrix3 tm = node->GetNodeTM(t);
    tm.Translate(domainTM.VectorTransform(push));
    node->SetNodeTM(t, tm);
    // The caller only comes here with cells above 0, so the mean is defined.
    const Point3 colliderVelocity = o.velocitySum / float(o.cells);
    // The collider gets inverse mass 0 and a copy of its velocity, so only the body's velocity
    // changes.
    Point3 still = colliderVelocity;
    exchangeImpulse(still, body.velocity, n, 0.0f, 1.0f, std::clamp(body.bounce, 0.0f, 1.0f),
                    std::clamp(s.colFriction, 0.0f, 1.0f));
    // The share of the body's extent across the exit that rests on the collider.
    float share = 1.0f;
    for (int a = 0; a < 3; ++a)
        if (a != bestAxis)
            share = std::min(share, float(o.hi[a] - o.lo[a] + 1) / float(blockHi[a] - blockLo[a] + 1));
    if (share > 0.35f) {
        const float grip = std::min(0.9f, share * s.surfaceGrip);
        const Point3 relative = body.velocity - colliderVelocity;
        const Point3 sliding = relative - n * (relative % n);
        // grip of the body's slide relative to the collider is removed, and its spin shrinks by
        // the same share.
        body.velocity -= sliding * grip;
        body.spin *= 1.0f - grip;
    }
    return true;
}

} // namespace

void collideFloatingBodies(std::span<FloaterState> bodies, const SimSettings& s) {
    const std::size_t count = bodies.size();
    // The pass count is count / 6 + 2, capped at 8. Example: 12 bodies give 4 passes, and 42 or
    // more give 8.
    const int passes = count / 6 >= 7 ? 8 : int(count / 6) + 2;
    for (int pass = 0; pass < passes; ++pass)
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = a + 1; b < count; ++b)
                if (bodies[a].mass > 0.0f && bodies[b].mass > 0.0f) collidePair(bodies[a], bodies[b], s);
}

void separateBodyNodes(std::span<FloaterState> bodies, const SimSettings& s, Interface* ip, TimeValue t) {
    std::vector<Point3> before(bodies.size());
    std::vector<INode*> nodes(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        nodes[i] = ip->GetINodeByHandle(bodies[i].handle);
        const Box3 box = nodes[i] ? worldBoundingBox(nodes[i], t) : Box3();
        // A missing node or an empty box keeps the body's stored box.
        if (!box.IsEmpty()) takeBoundingBox(bodies[i], box);
        before[i] = bodies[i].centre;
    }
    collideFloatingBodies(bodies, s);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Point3 moved = bodies[i].centre - before[i];
        // Nodes that moved less than about 1e-5 are left alone.
        if (!nodes[i] || moved.LengthSquared() < 1e-10f) continue;
        Matrix3 tm = nodes[i]->GetNodeTM(t);
        tm.Translate(moved);
        nodes[i]->SetNodeTM(t, tm);
    }
}

int pushBodiesOutOfColliders(std::span<FloaterState> bodies, std::span<const ShapeVoxels* const> voxels,
                             const KestrineFluidObject& object, const SimSettings& s, Interface* ip,
                             TimeValue t) {
    const GridP& g = object.builtGrid.grid;
    if (!colliderGridUsable(object)) return 0;
    // Maps grid space to world space, used for the pushes.
    const Matrix3 domainTM = Inverse(object.domainInverseTM);
    int touching = 0;
    // Bodies and voxel blocks pair by index, and the loop stops at the shorter span.
    for (std::size_t i = 0; i < bodies.size() && i < voxels.size(); ++i) {
        if (!voxels[i] || !(bodies[i].mass > 0.0f)) continue;
        INode* node = ip->GetINodeByHandle(bodies[i].handle);
        if (!node) continue;
        const ColliderOverlap o = overlapWithColliders(*voxels[i], object.colliderGrid, g);
        if (o.cells > 0 && pushOut(bodies[i], *voxels[i], o, g, s, node, domainTM, t)) ++touching;
    }
    return touching;
}
