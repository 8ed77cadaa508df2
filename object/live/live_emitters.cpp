// The emitter pass of a simulated frame. Each emitter node's object transform, taken into the domain's
// frame, places its local bounding box; its z axis aims the particles; a linked node adds its speed.
#include "object/live/live_emitters.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "particles/emitters.h"
#include "solver/solver.h"

#include <maxapi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kEmitterSalt = 7919u;
constexpr std::uint32_t kEmitterTimeSeed = 997u;
constexpr std::uint32_t kEmitterSeedStride = 0x9E37u;

INode* listedNode(ULONG handle) {
    Interface* host = GetCOREInterface();
    return host && handle ? host->GetINodeByHandle(handle) : nullptr;
}

// A linked node's velocity over the last frame in the domain's frame, in scene units per second.
Point3 linkedVelocity(const EmitterContext& c, ULONG link) {
    INode* node = listedNode(link);
    if (!node) return Point3(0.0f, 0.0f, 0.0f);
    const Matrix3& toDomain = c.object->domainInverseTM;
    const Point3 now = node->GetObjectTM(c.t).GetTrans() * toDomain;
    const Point3 before = node->GetObjectTM(c.t - GetTicksPerFrame()).GetTrans() * toDomain;
    const int rate = GetFrameRate();
    return (now - before) * static_cast<float>(rate < 1 ? 30 : rate);
}

// Emits count particles from one emitter; false when its node, object or extent is missing.
bool emitFromNode(const EmitterContext& c, const EmitterEntry& entry, const SimSettings& s, int count,
                  std::uint32_t seed) {
    INode* node = listedNode(entry.handle);
    if (!node) return false;
    Object* shape = node->EvalWorldState(c.t).obj;
    if (!shape) return false;
    Box3 box;
    shape->GetDeformBBox(c.t, box);
    if (box.IsEmpty()) return false;
    const Matrix3 toDomain = node->GetObjectTM(c.t) * c.object->domainInverseTM;
    EmitTM transform;
    for (int r = 0; r < 4; ++r) {
        const Point3 row = toDomain.GetRow(r);
        transform.rows[r][0] = row.x;
        transform.rows[r][1] = row.y;
        transform.rows[r][2] = row.z;
    }
    const Point3 axis = toDomain.GetRow(2);
    const float length = axis.Length();
    const Point3 direction = length > 0.0f ? axis / length : Point3(0.0f, 0.0f, 0.0f);
    const float speed = linkedVelocity(c, entry.link).Length() + s.emitSpeed;
    emitFromShape(box.pmin.x, box.pmin.y, box.pmin.z, box.pmax.x, box.pmax.y, box.pmax.z, &transform,
                  direction.x, direction.y, direction.z, speed, count, seed, entry.type, entry.strength);
    return true;
}

} // namespace

void emitFromEmitterNodes(const EmitterContext& context, SimSettings& s, float simTime, float dt,
                          std::vector<double>& owed) {
    const int emitters = emitterCount();
    if (!GetCOREInterface() || !context.object || emitters < 1) {
        s.emitWanted = -2;
        return;
    }
    // Particles each emitter is asked for this frame, in double: a float rate times a frame's length
    // loses the last particles of a rate of a hundred thousand a second.
    const double share = std::clamp(double(s.emitRate) * 1000.0 * double(dt), 0.0, 2.0e9) / emitters;
    owed.resize(static_cast<std::size_t>(emitters), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(emitters));
    long long wanted = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double asked = share + owed[i];
        counts[i] = static_cast<int>(std::min(std::floor(asked), 2.0e9));
        owed[i] = asked - counts[i];
        wanted += counts[i];
    }
    s.emitWanted = static_cast<std::int32_t>(std::min<long long>(wanted, INT32_MAX));
    s.emitMade = 0; // a frame that owes less than a whole particle makes none
    const int before = getParticleCount();
    if (wanted < 1) return;
    const std::uint32_t timeSeed = static_cast<std::uint32_t>(static_cast<int>(simTime * kEmitterTimeSeed));
    const std::vector<EmitterEntry>& entries = emitterEntries();
    std::uint32_t salt = 0;
    for (int i = 0; i < emitters; ++i) {
        if (counts[std::size_t(i)] < 1 || i >= static_cast<int>(entries.size())) continue;
        if (emitFromNode(context, entries[i], s, counts[std::size_t(i)],
                         timeSeed * kEmitterSeedStride + salt))
            salt += kEmitterSalt;
    }
    s.emitMade = getParticleCount() - before;
}

bool firstEmitterPosition(const EmitterContext& context, Point3& position) {
    INode* node = emitterCount() > 0 && context.object ? listedNode(emitterHandle(0)) : nullptr;
    if (!node) return false;
    position = node->GetObjectTM(context.t).GetTrans() * context.object->domainInverseTM;
    return true;
}
