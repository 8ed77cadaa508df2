// The floating-body step: per body a voxelisation and a probe of the liquid, then the rigid-body rules of
// one frame on the host, the move of its node (translation in the domain's frame, rotation about the box
// centre) and the domain's walls; then the bodies against each other and against the colliders.
#include "object/live/floating_bodies.h"

#include "object/live/floating_contacts.h"
#include "object/live/rigid_body_support.h"
#include "object/live/submerged_volume.h"
#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "particles/floating_probes.h"
#include "object/voxelise/node_mesh.h"
#include "object/voxelise/node_voxeliser.h"

#include <inode.h>
#include <maxapi.h>
#include <object.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A body drawing less than this share of its height is damped as if it drew this much: its heave frequency
// would grow without bound as it leaves the water.
constexpr float kLeastWetShare = 0.05f;
// The heave damper's strength against the body's own heave frequency, scaled by how wet it is.
constexpr float kHeaveDamping = 1.4f;

// The buoyant acceleration's size: the displaced liquid's weight over the body's, at most 3 |g|.
float buoyancy(float f, float g, float density) {
    return std::min(3.0f * std::fabs(g), f * std::fabs(g) / std::max(density, 0.05f));
}

// The restoring turn of a tilted body: about the axis that brings its z axis up, by the tilt's lever.
Point3 tiltImpulse(const Point3& up, const Point3& half, float strength) {
    const Point3 axis = CrossProd(up, Point3(0.0f, 0.0f, 1.0f));
    if (axis.Length() <= 0.00001f) return Point3();
    const Point3 a = axis.Normalize();
    const float inertiaX = (half.y * half.y + half.z * half.z) / 3.0f;
    const float inertiaY = (half.x * half.x + half.z * half.z) / 3.0f;
    const float inertiaZ = (half.x * half.x + half.y * half.y) / 3.0f;
    return Point3(a.x * strength / inertiaX, a.y * strength / inertiaY, a.z * strength / inertiaZ);
}

// Spin from the probe's lever: the buoyant force acts at the submerged centre, not the body's.
void applyBuoyancyTorque(FloaterState& body, const BodyProbe& probe, float f, const Matrix3& domainTM,
                         const FloatingFrame& frame, const SimSettings& s, float& lever) {
    const Point3 arm =
        domainTM.PointTransform(probe.submergedCentre) - domainTM.PointTransform(probe.bodyCentre);
    lever = arm.Length();
    const float up = frame.g < 0.0f ? 1.0f : -1.0f;
    const Point3 force(0.0f, 0.0f, up * buoyancy(f, frame.g, s.bodyDensity) * body.mass);
    const Point3& half = body.halfExtent;
    const float span = half.x + half.y + half.z;
    const float inverseInertia = body.mass > 0.0f ? 1.0f / (0.5f * body.mass * span * span) : 0.0f;
    Point3 turn = CrossProd(arm, force) * inverseInertia * frame.dt;
    const float most = 3.0f * frame.dt;
    if (turn.Length() > most) turn = turn.Normalize() * most;
    body.spin += turn;
}

// The spin rules after the linear motion: righting, buoyancy torque, flow rocking, tilt restoring,
// grounded damping and the spin limit.
void advanceFloaterSpin(FloaterState& body, const BodyProbe& probe, float f, const Point3& up,
                        const Matrix3& domainTM, float domainBase, const FloatingFrame& frame,
                        const SimSettings& s, float& lever) {
    const float dt = frame.dt, gAbs = std::fabs(frame.g);
    const float wet = std::clamp(20.0f * f, 0.0f, 1.0f);
    body.spin += CrossProd(up, Point3(0.0f, 0.0f, 1.0f)) * (wet * s.rigidRighting * dt);
    if (s.rigidHydroTorque && probe.submerged >= 1 && f > 0.0001f)
        applyBuoyancyTorque(body, probe, f, domainTM, frame, s, lever);
    const Point3& u = probe.flow;
    // The flow in centimetres a second (the scene scale is positive: the world scale is at least 0.001).
    const float rock = wet * s.bodyRocking * (f + 0.1f) * 0.03f / s.sceneScale;
    body.spin.x += dt * (rock * u.y - 0.8f * body.spin.x);
    body.spin.y += dt * (-rock * u.x - 0.8f * body.spin.y);
    body.spin.z += dt * (0.25f * rock * (u.x - u.y) - 0.8f * body.spin.z);
    const Point3& half = body.halfExtent;
    const float leverArm = (half.x + half.y + half.z) / 3.0f;
    const float tilt = 1.0f - up.z;
    if (tilt > 0.02f)
        body.spin += tiltImpulse(up, half, leverArm * tilt * gAbs * ((1.0f - f) * 0.75f + 0.25f)) * dt;
    const bool grounded = body.centre.z - half.z <= domainBase + 0.05f * half.z;
    // Resting on the floor, or nearly still in the shallows (slower than a hundredth of its own fall speed
    // over its height).
    const float slow = 0.01f * std::sqrt(2.0f * gAbs * half.z);
    if (grounded || (std::fabs(body.velocity.z) < slow && f < 0.15f)) {
        body.spin *= std::exp(-6.0f * dt);
        if (tilt > 0.01f) body.spin += tiltImpulse(up, half, leverArm * tilt * gAbs * 1.5f) * dt;
        body.velocity.x *= std::exp(-3.0f * dt);
        body.velocity.y *= std::exp(-3.0f * dt);
    }
    body.spin = finiteClamp(body.spin, 3.0f);
}

// The node's world bounding box were its transform `tm` (its object offset kept).
Box3 boxUnder(INode* node, const Matrix3& tm, TimeValue t) {
    Box3 box;
    Object* object = node->EvalWorldState(t).obj;
    if (!object) return box;
    Matrix3 objectTM = node->GetObjectTM(t) * Inverse(node->GetNodeTM(t)) * tm;
    object->GetDeformBBox(t, box, &objectTM);
    return box;
}

// The node moved by the body's velocity (domain frame into the world) and turned about its box centre.
Matrix3 movedTransform(INode* node, const FloaterState& body, const Matrix3& domainTM, TimeValue t,
                       float dt) {
    Matrix3 tm = node->GetNodeTM(t);
    tm.Translate(domainTM.VectorTransform(body.velocity * dt));
    const Point3& w = body.spin;
    if (std::fabs(w.x) + std::fabs(w.y) + std::fabs(w.z) <= 0.00001f) return tm;
    const Box3 box = boxUnder(node, tm, t);
    const Point3 pivot = box.IsEmpty() ? tm.GetTrans() : box.Center();
    return tm * TransMatrix(-pivot) * RotateXMatrix(w.x * dt) * RotateYMatrix(w.y * dt) *
           RotateZMatrix(w.z * dt) * TransMatrix(pivot);
}

// The body kept inside the domain box: its centre (domain frame) within each axis' range shrunk by its half
// size (at most 0.45 of the domain's size); velocity pointing out of the range is dropped.
void keepInsideDomain(Matrix3& tm, INode* node, FloaterState& body, const Matrix3& domainTM,
                      const Matrix3& domainInverse, const SimSettings& s, TimeValue t) {
    const Box3 box = boxUnder(node, tm, t);
    const Point3 worldCentre = box.IsEmpty() ? tm.GetTrans() : box.Center();
    const Point3 half = box.Width() * 0.5f;
    const Point3 old = domainInverse.PointTransform(worldCentre);
    Point3 centre = old;
    const float lo[3] = {-s.domX / 2, -s.domY / 2, 0.0f}, hi[3] = {s.domX / 2, s.domY / 2, s.domZ};
    for (int a = 0; a < 3; ++a) {
        const float size = hi[a] - lo[a];
        const float inset = std::min(0.45f * size, half[a]);
        float low = lo[a] + inset, high = hi[a] - inset;
        if (low > high) low = high = (lo[a] + hi[a]) / 2;
        const float moved = std::clamp(centre[a], low, high);
        if (moved == centre[a]) continue;
        centre[a] = moved;
        if (a == 2 || (moved - old[a]) * body.velocity[a] < 0.0f) body.velocity[a] = 0.0f;
    }
    tm.Translate(domainTM.VectorTransform(centre - old));
}

// The body's submerged share of its volume: that of its mesh below the water's plane, whose centres then
// stand in for the probe's cell centres; the probe's count of cells under the water when the mesh encloses no
// volume (an open surface) or no water was found.
float submergedShare(INode* node, TimeValue t, const KestrineFluidObject& object, const WaterSurface& water,
                     BodyProbe& probe) {
    NodeMesh mesh;
    if (!water.found || readNodeMesh(node, t, mesh) != NodeMeshRead::Read) return probe.fraction();
    const Matrix3 toDomain = node->GetObjectTM(t) * object.domainInverseTM;
    for (Point3& v : mesh.verts)
        v = toDomain.PointTransform(v);
    const SubmergedPart part = submergedPart(mesh.verts, mesh.faces, water);
    if (!part.valid()) return probe.fraction();
    probe.bodyCentre = part.centroid;
    if (part.submerged > 0.0) probe.submergedCentre = part.submergedCentroid;
    return part.share();
}

struct BodyFrame {
    ShapeVoxels voxels;
    bool moved = false;
};

} // namespace

void takeBoundingBox(FloaterState& body, const Box3& box) {
    body.centre = box.Center();
    const Point3 w = box.Width() * 0.5f;
    // A flat body (a plane) keeps a sliver of thickness, a thousandth of its largest half size, so its
    // inertia and draught stay finite.
    const float least = 0.001f * std::max({w.x, w.y, w.z});
    body.halfExtent = Point3(std::max(w.x, least), std::max(w.y, least), std::max(w.z, least));
}

float BodyProbe::fraction() const {
    return total < 1 ? 0.0f : std::min(1.0f, float(submerged) / float(total));
}

float floaterVerticalAcceleration(float f, float g, float density) {
    // Buoyancy opposes gravity, so in air (f = 0) a body falls with g whichever way g points.
    return g - std::copysign(buoyancy(f, g, density), g);
}

void advanceFloaterVelocity(FloaterState& body, float f, const Point3& flow, const FloatingFrame& frame,
                            const SimSettings& s) {
    const float dt = frame.dt, gAbs = std::fabs(frame.g);
    const float wet = std::clamp(20.0f * f, 0.0f, 1.0f);
    Point3& v = body.velocity;
    const float az = floaterVerticalAcceleration(f, frame.g, s.bodyDensity);
    const float follow = std::min(0.9f, dt * wet * s.bodyFlowDrag * (f + 0.4f));
    v.x += follow * (flow.x - v.x);
    v.y += follow * (flow.y - v.y);
    if (s.jetLift > 0.0005f && f > 0.01f)
        v.z += std::min(0.85f, dt * s.jetLift * (f + 0.2f)) * (flow.z - v.z);
    v.z += az * dt;
    if (f > 0.001f) {
        // Bobbing: the heave of a box drawing `draught` damped at its own frequency, so a body let go above,
        // at or below the water bobs down to where it displaces its own weight and settles there smoothly.
        const float draught = std::max(f, kLeastWetShare) * 2.0f * body.halfExtent.z;
        const float rate = std::sqrt(gAbs / draught);
        v.z -= v.z * std::min(0.85f, f * rate * kHeaveDamping * dt);
        body.spin *= 1.0f - std::min(0.6f, 2.0f * f * dt);
        // A calm body drifts with the water rather than against it: it takes the water's own drift, or a
        // slow current would hold it still for good (the follow above adds less than `still` a frame). Its
        // heave is left to the damper: a body held still there would stop wherever it first slowed down.
        const float still = rate * draught * 0.03f;
        if (std::fabs(v.x - flow.x) < still && std::fabs(v.y - flow.y) < still &&
            body.spin.Length() < 0.04f && flow.Length() < 2.0f * still) {
            v.x = flow.x;
            v.y = flow.y;
            body.spin = Point3();
            if (std::fabs(v.z) < still) body.resting = 1;
        }
    }
    const float vmax = 1.5f * std::sqrt(2.0f * gAbs * std::max(frame.domainHeight, 2.0f * body.halfExtent.z));
    v = finiteClamp(v, vmax);
}

void restFloatingBodies(TimeValue t) {
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < floaterCount(); ++i) {
        FloaterState& body = floaterState(i);
        body.velocity = body.spin = Point3();
        body.resting = 0;
        INode* node = ip && body.restValid ? ip->GetINodeByHandle(body.handle) : nullptr;
        if (!node) continue;
        const float(&r)[4][3] = body.restTransform;
        Matrix3 rest(Point3(r[0][0], r[0][1], r[0][2]), Point3(r[1][0], r[1][1], r[1][2]),
                     Point3(r[2][0], r[2][1], r[2][2]), Point3(r[3][0], r[3][1], r[3][2]));
        node->SetNodeTM(t, rest);
    }
}

void listFloatersAsColliders(const SimSettings& s) {
    if (!s.floatersOn) return;
    for (int i = 0; i < floaterCount(); ++i)
        addCollider(floaterHandle(i));
}

void noteFloatersActive(const SimSettings& s) {
    static bool wasActive = false;
    const bool active = s.floatersOn && floaterCount() > 0;
    if (wasActive && !active) removeFloatersFromColliders();
    wasActive = active;
}

void moveFloatingBodies(KestrineFluidObject& object, TimeValue t, SimSettings& s, float dt) {
    Interface* ip = GetCOREInterface();
    const int count = floaterCount();
    if (!s.floatersOn || count < 1 || !(dt > 0.00001f) || !ip) return;
    const Matrix3 domainTM = Inverse(object.domainInverseTM);
    const FloatingFrame frame{dt, s.gravity * s.sceneScale, object.builtGrid.grid.h, s.domZ};
    const float domainBase = domainTM.GetTrans().z;
    std::vector<BodyFrame> frames(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FloaterState& body = floaterState(i);
        INode* node = ip->GetINodeByHandle(body.handle);
        ShapeVoxels& voxels = frames[std::size_t(i)].voxels;
        if (!node || !voxeliseNodeGuarded(object, node, t, voxels)) continue;
        BodyProbe probe;
        float3 flow, submergedCentre, bodyCentre;
        WaterSurface water;
        if (!probeImmersedBody(voxels.voxels.data(), voxels.voxels.size(), voxels.ox, voxels.oy, voxels.oz,
                               voxels.sx, voxels.sy, voxels.sz, probe.submerged, probe.total, flow,
                               probe.waterLevel, &submergedCentre, &bodyCentre, &water) ||
            probe.total < 1)
            continue;
        probe.flow = Point3(flow.x, flow.y, flow.z);
        probe.submergedCentre = Point3(submergedCentre.x, submergedCentre.y, submergedCentre.z);
        probe.bodyCentre = Point3(bodyCentre.x, bodyCentre.y, bodyCentre.z);
        addCollider(body.handle);
        const float f = submergedShare(node, t, object, water, probe);
        const Box3 box = worldBoundingBox(node, t);
        if (!box.IsEmpty()) {
            takeBoundingBox(body, box);
            body.mass = 8.0f * body.halfExtent.x * body.halfExtent.y * body.halfExtent.z * s.bodyDensity;
        }
        if (i == 0) {
            s.probeSubmerged = probe.submerged;
            s.probeVoxels = probe.total;
            s.probeFraction = f;
            s.probeWaterlineCell = probe.waterLevel;
            s.buoyancyLever = 0.0f;
        }
        advanceFloaterVelocity(body, f, probe.flow, frame, s);
        const Point3 up = node->GetNodeTM(t).GetRow(2).Normalize();
        float lever = 0.0f;
        advanceFloaterSpin(body, probe, f, up, domainTM, domainBase, frame, s, lever);
        if (i == 0) s.buoyancyLever = lever;
        Matrix3 tm = movedTransform(node, body, domainTM, t, dt);
        keepInsideDomain(tm, node, body, domainTM, object.domainInverseTM, s, t);
        node->SetNodeTM(t, tm);
        frames[std::size_t(i)].moved = true;
    }
    std::span<FloaterState> bodies(&floaterState(0), static_cast<std::size_t>(count));
    if (s.bodiesCollide && count >= 2) separateBodyNodes(bodies, s, ip, t);
    s.bodiesInContact = 0;
    if (s.rigidVsCollider && s.collisionOn) {
        std::vector<const ShapeVoxels*> voxels;
        for (const BodyFrame& f : frames)
            voxels.push_back(f.moved ? &f.voxels : nullptr);
        s.bodiesInContact = pushBodiesOutOfColliders(bodies, voxels, object, s, ip, t);
    }
}
