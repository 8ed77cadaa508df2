// The dynamic domain's rigid step (13 probe points against the collider grid and the world floor, impulses
// with bounce, friction and tumble, tipping, rest, the new pose) and the hand motion's finite differences,
// each ending in the frame vectors the liquid feels. Host main thread.
#include "object/live/dynamic_domain.h"

#include "object/live/rigid_body_support.h"
#include "object/output/ram_frame_cache.h"
#include "object/scene/fluid_object.h"
#include "object/scene/fluid_object_scene.h"
#include "object/settings/settings_record.h"
#include "object/settings/step_params.h"
#include "particles/floating_probes.h"

#include <maxapi.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A single process-wide instance, shared by every fluid object, that holds the rigid box's motion;
// the smoothed frame vectors live per object in DomainMotion.
struct DynamicDomainState {
    ContainerMotion motion;
    Point3 previousVelocity;
    Matrix3 rest;
    bool restStored = false;
    // False until the first centre-of-mass sample, which is taken unsmoothed.
    bool centreSeeded = false;
    bool stepping = false; // re-entry guard: a node move notifies, and the host may evaluate again
    // Where the simulation left the box while served frames show it where they left it; the next step goes
    // on from here.
    Matrix3 simulatedPose;
    bool showingServedPose = false;
};

// A function-local static, created on first use and kept for the life of the process.
DynamicDomainState& domainState() {
    static DynamicDomainState state;
    return state;
}

// The smallest wall-clock gap between two LIVE RUN dynamic steps.
constexpr ULONGLONG kLiveRunPeriodMs = 15;

// A zero vector comes back unchanged instead of being divided by zero.
Point3 normalised(const Point3& v) {
    const float length = v.Length();
    return length > 0.0f ? v / length : v;
}

// NoTrans drops only the translation; any scale in m stays.
Matrix3 rotationOf(const Matrix3& m) {
    Matrix3 r = m;
    r.NoTrans();
    return r;
}

FrameVectors restingFrame(float g) {
    FrameVectors v;
    v.gravity = Point3(0.0f, 0.0f, g);
    return v;
}

// The 13 probe points of the box in its own frame: bottom corners, bottom edge midpoints, bottom centre,
// top corners.
std::array<Point3, 13> probePoints(const SimSettings& s) {
    // Half sizes in x and y and the full height in z: the domain frame's origin is the centre of
    // the base. The order is: 0-3 bottom corners, 4-5 midpoints of the edges at ±y, 6-7 those at
    // ±x, 8 bottom centre, 9-12 top corners.
    const float x = s.domX / 2, y = s.domY / 2, z = s.domZ, o = 0.0f;
    return {Point3(-x, -y, o), Point3(x, -y, o), Point3(x, y, o), Point3(-x, y, o), Point3(o, -y, o),
            Point3(o, y, o),   Point3(-x, o, o), Point3(x, o, o), Point3(o, o, o),  Point3(-x, -y, z),
            Point3(x, -y, z),  Point3(x, y, z),  Point3(-x, y, z)};
}

// The collider contact of a probe point (domain frame): the normal out of the solid neighbourhood and a
// depth of one cell; false when the point's cell is not an inner solid cell.
bool colliderContact(const KestrineFluidObject& object, const Point3& p, Point3& normal) {
    const GridP& g = object.builtGrid.grid;
    const std::vector<std::uint8_t>& solid = object.colliderGrid.solid;
    // With no built grid (h zero, negative or NaN) there is no collider contact.
    if (!(g.h > 0.0f)) return false;
    const float fx = (p.x - g.ox) / g.h, fy = (p.y - g.oy) / g.h, fz = (p.z - g.oz) / g.h;
    // Keeps a one-cell margin so that i±1, j±1 and k±1 stay inside the grid: with nx = 64, fx must
    // lie in [1, 63).
    if (!(fx >= 1.0f && fy >= 1.0f && fz >= 1.0f && fx < g.nx - 1 && fy < g.ny - 1 && fz < g.nz - 1))
        return false;
    const int i = int(fx), j = int(fy), k = int(fz);
    auto s = [&](int a, int b, int c) -> float {
        if (a < 0 || b < 0 || c < 0 || a >= g.nx || b >= g.ny || c >= g.nz) return 1.0f;
        // Solid flags are stored with x fastest, then y, then z.
        return solid[(std::size_t(c) * g.ny + b) * g.nx + a] ? 1.0f : 0.0f;
    };
    if (s(i, j, k) == 0.0f) return false;
    // A central difference of solidity that points from solid toward empty: solid at i-1 and empty
    // at i+1 gives +x.
    normal = Point3(s(i - 1, j, k) - s(i + 1, j, k), s(i, j - 1, k) - s(i, j + 1, k),
                    s(i, j, k - 1) - s(i, j, k + 1));
    // A cell with equal solidity on both sides of every axis has no gradient and is treated as
    // pushing up.
    normal = normal.Length() < 0.0001f ? Point3(0.0f, 0.0f, 1.0f) : normalised(normal);
    return true;
}

// The smoothed centre of mass (domain frame): the liquid's centroid weighed against the container's mass
// at the middle of its height.
void trackCentreOfMass(DomainMotion& m, DynamicDomainState& st, const SimSettings& s, float dt) {
    float3 centroid, meanVelocity;
    int count = 0;
    probeFluidCentroid(centroid, meanVelocity, count);
    const Point3 base(0.0f, 0.0f, 0.5f * s.domZ);
    const float mass = std::max(s.containerMass, 0.01f);
    // The liquid counts as one unit of mass whatever its particle count, set against containerMass
    // at mid-height.
    const float liquid = count > 0 ? 1.0f : 0.0f;
    const Point3 c = count > 0 ? Point3(centroid.x, centroid.y, centroid.z) : base;
    // Example: mass 1, a liquid centroid at z 0.2 and domZ 1 give a centre of mass at z (0.2 +
    // 0.5) / 2 = 0.35.
    const Point3 com = (c * liquid + base * mass) / (liquid + mass);
    if (!st.centreSeeded) {
        m.smoothedCentreOfMass = com;
        st.centreSeeded = true;
    } else {
        // Exponential smoothing at a rate of 6 per second: dt = 1/30 moves 20% of the way.
        m.smoothedCentreOfMass += (com - m.smoothedCentreOfMass) * std::min(1.0f, 6.0f * dt);
    }
}

// sumNormal adds the world normals weighted by depth; sumPoint adds the probe points in the domain
// frame.
struct Contacts {
    Point3 sumNormal, sumPoint;
    int count = 0;
};

Contacts collideContainer(const KestrineFluidObject& object, const SimSettings& s, const Matrix3& M,
                          const Matrix3& R, const Point3& com, float tumble, ContainerMotion& motion) {
    Contacts c;
    // Collider contacts are sought only with collision on and a usable collider grid; each probe
    // point falls back to the world floor.
    const bool grid = s.collisionOn && colliderGridUsable(object);
    // World up expressed in the domain frame, so the floor normal passes through R like a collider
    // normal.
    const Point3 upInDomain = normalised(Inverse(R).VectorTransform(Point3(0.0f, 0.0f, 1.0f)));
    for (const Point3& p : probePoints(s)) {
        Point3 n;
        float depth = 0.0f;
        if (grid && colliderContact(object, p, n)) {
            depth = object.builtGrid.grid.h;
        } else if (s.worldFloor) {
            // The floor is the world plane z = 0: a point at world z -0.1 has depth 0.1.
            const float z = M.PointTransform(p).z;
            if (z < 0.0f) n = upInDomain, depth = -z;
        }
        if (!(depth > 0.0f)) continue;
        // The lever arm from the smoothed centre of mass, in world orientation.
        const Point3 r = R.VectorTransform(p - com);
        const Point3 nw = normalised(R.VectorTransform(n));
        const Point3 vp = motion.velocity + CrossProd(motion.spin, r);
        const float vn = vp % nw;
        // Only approaching contacts (negative normal speed) receive an impulse; separating ones
        // still count below for the push and the support.
        if (vn < 0.0f) {
            const Point3 vt = vp - nw * vn;
            // With vn = -2 and bounce 0.5 the normal impulse is +3, leaving a normal speed of +1;
            // the tangential part loses the friction fraction.
            const Point3 J = nw * (vn * -(1.0f + s.containerBounce)) + vt * -s.containerFriction;
            motion.velocity += J;
            // The angular response is scaled by tumble rather than by an inertia tensor.
            motion.spin += CrossProd(r, J) * tumble;
        }
        c.sumNormal += nw * depth;
        c.sumPoint += p;
        ++c.count;
    }
    return c;
}

// The box tips over its support edge when its centre of mass lies beyond a quarter of its base from the
// contacts; otherwise its spin dies out.
void tipOrDamp(ContainerMotion& motion, const Contacts& c, const Matrix3& R, const Point3& com,
               const SimSettings& s, float g, float tumble, float dt) {
    if (c.count >= 1) {
        // The mean contact point in the domain frame; down is world -z in that frame, and q is the
        // centre of mass's offset from the support across it.
        const Point3 support = c.sumPoint / float(c.count);
        const Point3 down = Inverse(R).VectorTransform(Point3(0.0f, 0.0f, -1.0f));
        const Point3 d = com - support;
        const Point3 q = d - down * (d % down);
        // Example: with domX 2 and domY 1 the box tips once the offset exceeds 0.25; otherwise its
        // spin decays at 4 per second.
        if (q.Length() > 0.25f * std::min(s.domX, s.domY))
            motion.spin += CrossProd(R.VectorTransform(q), Point3(0.0f, 0.0f, g)) * tumble * dt;
        else
            motion.spin *= std::max(0.0f, 1.0f - 4.0f * dt);
    }
    motion.spin = finiteClamp(motion.spin, 4.0f);
}

void smoothToward(Point3& smoothed, const Point3& target, float f) {
    smoothed += (target - smoothed) * f;
}

FrameVectors dynamicStep(KestrineFluidObject& object, INode* node, TimeValue t, const SimSettings& s,
                         float dt) {
    DynamicDomainState& st = domainState();
    DomainMotion& m = object.domainMotion;
    ContainerMotion& motion = st.motion;
    const float g = s.gravity * s.sceneScale;
    // While a served frame's pose is shown, the step starts from the pose the simulation left
    // rather than from the displayed node.
    Matrix3 M = st.showingServedPose ? st.simulatedPose : node->GetNodeTM(t);
    st.showingServedPose = false;
    // The first step after a forget captures the rest transform that restoreDomainRestTransform
    // puts back.
    if (!st.restStored) st.rest = M, st.restStored = true;
    trackCentreOfMass(m, st, s, dt);
    const Point3 com = m.smoothedCentreOfMass;
    // Gravity is integrated along world z with its sign as given.
    motion.velocity.z += g * dt;
    const float a = (s.domX + s.domY + s.domZ) / 3.0f;
    // Tumble falls with the square of the mean size a: a = 2 gives 1.5 × containerTumble, and a
    // degenerate box does not turn.
    const float tumble = a <= 0.001f ? 0.0f : 6.0f * s.containerTumble / (a * a);
    const Matrix3 R = rotationOf(M);
    Contacts c = collideContainer(object, s, M, R, com, tumble, motion);
    tipOrDamp(motion, c, R, com, s, g, tumble, dt);
    const float scale = a <= 0.001f ? 1.0f : a;
    // At rest means in contact, upright within 0.99, slow for its size and barely spinning: with a
    // = 1, |vx| and |vy| below 0.02, |vz| below 0.06 and spin below 0.05. Motion and contacts are
    // then cleared, so no push follows.
    if (c.count >= 1 && normalised(R.GetRow(2)).z > 0.99f && std::fabs(motion.velocity.x) < 0.02f * scale &&
        std::fabs(motion.velocity.y) < 0.02f * scale && std::fabs(motion.velocity.z) < 0.06f * scale &&
        motion.spin.Length() < 0.05f) {
        motion = ContainerMotion{};
        c = Contacts{};
    }
    // Acceleration is the change in velocity since the last step, taken before the velocity clamp.
    const Point3 acceleration = (motion.velocity - st.previousVelocity) / dt;
    st.previousVelocity = motion.velocity;
    const float vmax = 4.0f * a;
    motion.velocity = finiteClamp(motion.velocity, vmax);
    // The new pose: moved by the velocity, pushed out of the contacts, turned about world axes.
    Point3 position = M.GetTrans() + motion.velocity * dt;
    if (c.count >= 1) {
        const float h = object.builtGrid.grid.h > 0.00001f ? object.builtGrid.grid.h : 1.0f;
        // Half the mean depth-weighted normal, capped at one cell (or 1 when no grid is built).
        Point3 push = c.sumNormal / float(c.count) * 0.5f;
        if (push.Length() > h) push = normalised(push) * h;
        position += push;
    }
    Matrix3 rotation = R;
    const float w = motion.spin.Length();
    if (w > 0.00001f) rotation = R * RotAngleAxisMatrix(motion.spin / w, w * dt);
    M = rotation;
    M.SetTrans(position);
    // Moving the node notifies the host, which may evaluate again; the stepping flag set by
    // stepDynamicDomain keeps that from stepping a second time.
    node->SetNodeTM(t, M);
    motion.velocity = finiteClamp(motion.velocity, vmax);
    motion.spin = finiteClamp(motion.spin, 6.0f);
    // Linear drag is 0.8 per second; spin drag is 3 per second when four or more probe points
    // touch, 0.15 otherwise.
    motion.velocity *= std::max(0.0f, 1.0f - 0.8f * dt);
    motion.spin *= std::max(0.0f, 1.0f - (c.count >= 4 ? 3.0f : 0.15f) * dt);
    // The liquid's frame: gravity and the box's motion seen from inside the turned box.
    const Matrix3 toBox = Inverse(rotation);
    // The frame vectors move toward their new values at a rate of 8 per second, with the factor
    // capped at 1.
    const float f = std::min(1.0f, 8.0f * dt);
    FrameVectors v;
    v.gravity = toBox.VectorTransform(Point3(0.0f, 0.0f, g));
    // Negated: the liquid feels the box's acceleration backwards.
    smoothToward(m.accelerationSmoothed, -toBox.VectorTransform(acceleration), f);
    const Point3 spin = toBox.VectorTransform(motion.spin);
    // The spin rate is taken against the previous smoothed spin, before that spin is updated.
    const Point3 spinRate = (spin - m.spinSmoothed) / dt;
    smoothToward(m.spinSmoothed, spin, f);
    smoothToward(m.spinRateSmoothed, spinRate, f);
    v.acceleration = m.accelerationSmoothed;
    v.spin = m.spinSmoothed;
    v.spinRate = m.spinRateSmoothed;
    // Refreshed after the move so that world positions map through the new pose.
    object.domainInverseTM = Inverse(node->GetObjectTM(t));
    // Kept for domainFrameVectors, which returns these vectors until the next step.
    m.saved = v;
    m.frameVectorsValid = 1;
    return v;
}

// Whether the dynamic step runs now: in LIVE RUN once per 15 ms of the tick counter, otherwise once per
// timeline frame.
bool dynamicStepDue(DomainMotion& m, const SimSettings& s, int frame) {
    // In LIVE RUN a zero tick means no step yet; a step at tick 1000 blocks one at 1010 and allows
    // one at 1015.
    if (s.liveRun) {
        const ULONGLONG now = GetTickCount64();
        if (m.lastDynamicTick != 0 && now - m.lastDynamicTick < kLiveRunPeriodMs) return false;
        m.lastDynamicTick = now;
        return true;
    }
    // Evaluating the same timeline frame again never steps twice; the INT32_MIN start lets the
    // first frame step.
    if (frame == m.lastDynamicFrame) return false;
    m.lastDynamicFrame = frame;
    return true;
}

FrameVectors handMotion(KestrineFluidObject& object, INode* node, TimeValue t, SimSettings& s) {
    DomainMotion& m = object.domainMotion;
    const float g = s.gravity * s.sceneScale;
    const Matrix3 M = node->GetNodeTM(t);
    const Matrix3 toBox = Inverse(rotationOf(M));
    const ULONGLONG now = GetTickCount64();
    // Seconds since the previous call, or 0 on the first call.
    const float elapsed = m.lastHandTick != 0 ? float(now - m.lastHandTick) * 0.001f : 0.0f;
    m.lastHandTick = now;
    // The difference step is held between 1 ms and 0.25 s, so after a 2 s pause the motion is
    // spread over 0.25 s.
    const float hs = std::min(0.25f, std::max(elapsed, 0.001f));
    FrameVectors v;
    v.gravity = toBox.VectorTransform(Point3(0.0f, 0.0f, g));
    if (m.handPrevValid) {
        const Point3 velocity = (M.GetTrans() - m.handPrevPosition) / hs;
        const Point3 acceleration = (velocity - m.handPrevVelocity) / hs;
        m.handPrevVelocity = velocity;
        // The rotation from the previous pose to this one; the antisymmetric part of D, halved and
        // divided by hs, approximates the angular velocity for small turns.
        const Matrix3 D = Inverse(rotationOf(m.handPrevTransform)) * rotationOf(M);
        const Point3 r0 = D.GetRow(0), r1 = D.GetRow(1), r2 = D.GetRow(2);
        const Point3 omega = Point3(r1.z - r2.y, r2.x - r0.z, r0.y - r1.x) * (0.5f / hs);
        const float strength = std::max(0.0f, s.handMotionStrength);
        // Scaled by handMotionStrength (a negative strength counts as 0) and negated as the liquid
        // feels it; handSpeed and handSpin below stay unscaled.
        const Point3 felt = -toBox.VectorTransform(acceleration) * strength;
        const Point3 spin = toBox.VectorTransform(omega) * strength;
        const Point3 spinRate = (spin - m.spinSmoothed) / hs;
        const float f = std::min(1.0f, 8.0f * hs);
        smoothToward(m.accelerationSmoothed, felt, f);
        smoothToward(m.spinSmoothed, spin, f);
        smoothToward(m.spinRateSmoothed, spinRate, f);
        v.acceleration = m.accelerationSmoothed;
        v.spin = m.spinSmoothed;
        v.spinRate = m.spinRateSmoothed;
        s.handSpeed = velocity.Length();
        s.handSpin = omega.Length();
    } else {
        // The first call after a reset clears the history and sets only gravity.
        m.handPrevVelocity = m.accelerationSmoothed = m.spinSmoothed = m.spinRateSmoothed = Point3();
        m.handPrevValid = 1;
        s.handSpeed = s.handSpin = 0.0f;
    }
    // The pose is kept on every call for the next difference.
    m.handPrevPosition = M.GetTrans();
    m.handPrevTransform = M;
    object.domainInverseTM = Inverse(node->GetObjectTM(t));
    return v;
}

} // namespace

FrameVectors domainFrameVectors(KestrineFluidObject& object, TimeValue t, SimSettings& s) {
    DomainMotion& m = object.domainMotion;
    // A dynamic domain only replays its last step's vectors here; the step itself happens in
    // stepDynamicDomain.
    if (s.domainDynamic) return m.frameVectorsValid ? m.saved : restingFrame(s.gravity * s.sceneScale);
    if (s.liveHandMotion) {
        // Without a node, hand motion falls through to the resting frame.
        if (INode* node = nodeOf(&object)) return handMotion(object, node, t, s);
    } else {
        // Turning hand motion off clears its history, so turning it back on starts with elapsed 0.
        m.handPrevValid = 0;
        m.lastHandTick = 0;
        s.handSpeed = s.handSpin = 0.0f;
    }
    return restingFrame(s.gravity * s.sceneScale);
}

std::optional<FrameVectors> stepDynamicDomain(KestrineFluidObject& object, TimeValue t, const SimSettings& s,
                                              float dt, int frame) {
    DynamicDomainState& st = domainState();
    // No step when the domain is not dynamic, dt is not above 0.00001 (NaN included), a step is
    // already running or none is due.
    if (!s.domainDynamic || !(dt > 0.00001f) || st.stepping || !dynamicStepDue(object.domainMotion, s, frame))
        return std::nullopt;
    INode* node = nodeOf(&object);
    if (!node) return std::nullopt;
    // Set around the step because moving the node can re-enter evaluation.
    st.stepping = true;
    const FrameVectors v = dynamicStep(object, node, t, s, dt);
    st.stepping = false;
    return v;
}

void showServedDomainPose(KestrineFluidObject& object, TimeValue t, const SimSettings& s,
                          const FrameCacheEntry& served) {
    DynamicDomainState& st = domainState();
    INode* node = nodeOf(&object);
    if (!s.domainDynamic || !served.hasDomainPose || !node || st.stepping) return;
    // Captured only on the first served frame in a row, so later served frames never overwrite the
    // simulated pose with a served one.
    if (!st.showingServedPose) st.simulatedPose = node->GetNodeTM(t);
    st.showingServedPose = true;
    Matrix3 pose = served.domainPose;
    st.stepping = true; // the move notifies, and the host may evaluate again
    node->SetNodeTM(t, pose);
    st.stepping = false;
    // Recomputed so the liquid is placed with the pose being shown.
    object.domainInverseTM = Inverse(node->GetObjectTM(t));
}

void keepDomainPoseWithFrame(KestrineFluidObject& object, TimeValue t, const SimSettings& s, int frame) {
    // Only a dynamic domain with a node stores its pose with the frame.
    if (INode* node = s.domainDynamic ? nodeOf(&object) : nullptr)
        storeFrameDomainPose(frame, node->GetNodeTM(t));
}

void applyFrameVectors(StepParams& p, const FrameVectors& v) {
    // Each vector's x, y and z go, in order, to the matching three floats.
    const Point3* from[4] = {&v.gravity, &v.acceleration, &v.spin, &v.spinRate};
    float* to[4] = {p.gravityVector, p.frameAcceleration, p.frameSpin, p.frameSpinRate};
    for (int i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
            to[i][a] = (*from[i])[a];
}

// Leaves the captured rest transform and the stepping flag alone; forgetDomainRestTransform clears
// the rest transform separately.
void resetDynamicDomainState() {
    DynamicDomainState& st = domainState();
    st.motion = ContainerMotion{};
    st.previousVelocity = Point3();
    st.centreSeeded = false;
    st.showingServedPose = false;
}

void forgetDomainRestTransform() {
    domainState().restStored = false;
}

bool restoreDomainRestTransform(INode* node, TimeValue t) {
    DynamicDomainState& st = domainState();
    // There is nothing to restore until a dynamic step has captured a rest transform.
    if (!st.restStored || !node) return false;
    node->SetNodeTM(t, st.rest);
    return true;
}

const ContainerMotion& containerMotion() {
    return domainState().motion;
}
