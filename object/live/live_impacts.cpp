// The impact export of a stepped live frame: what each collider took from the liquid in the frame's last
// step, scaled by the particle mass, becomes one impact row per struck node and one block of the log.
#include "object/live/live_stepping.h"

#include "io/impact_log.h"
#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <inode.h>
#include <maxapi.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The slots and owner cells last told to the event log, so the plumbing line is written on a change only.
struct PlumbingSeen {
    int slots = -1;
    long long ownerCells = -1;
};

void logPlumbing(const KestrineFluidObject& object, int slots) {
    static PlumbingSeen seen;
    const std::vector<std::int16_t>& owners = object.colliderGrid.ownerIds;
    const long long ownerCells =
        std::count_if(owners.begin(), owners.end(), [](std::int16_t o) { return o >= 0; });
    if (slots == seen.slots && ownerCells == seen.ownerCells) return;
    seen = {slots, ownerCells};
    const std::u16string& path = impactLogPath();
    logEvent(kEventInfo, "city",
             "IMPACT PLUMBING: buffer slots=%d (0 = never allocated) | owner cells=%lld of %zu (0 = the card "
             "cannot tell which building) | colliders=%d | file=%s",
             slots, ownerCells, owners.size(), colliderCount(),
             path.empty() ? "(NOT ARMED)" : kfx::os::utf16ToUtf8(std::u16string_view(path)).c_str());
}

std::u16string nodeName(ULONG handle) {
    Interface* host = GetCOREInterface();
    INode* node = host ? host->GetINodeByHandle(handle) : nullptr;
    return node ? std::u16string(kfx::os::utf16View(node->GetName())) : std::u16string();
}

} // namespace

void exportFrameImpacts(KestrineFluidObject& object, SimSettings& s, const LiveTimeline& timeline) {
    if (impactLogPath().empty()) armImpactExport(true);
    const int slots = std::min(getImpactCapacity(), colliderCount());
    logPlumbing(object, slots);
    if (slots <= 0) return;
    std::vector<ImpactRecord> records(static_cast<std::size_t>(slots));
    if (!readImpactRecords(records.data(), slots)) return;
    const float mass = s.forceParticleMass > 0.000001f ? s.forceParticleMass : 1.0f;
    const int rate = GetFrameRate();
    const float fps = rate < 1 ? 30.0f : float(rate);
    const int frame =
        timeline.lastFrame >= 0 ? timeline.lastFrame : std::max(0, int(fps * timeline.simTime + 0.5f));
    resetImpactRows(frame);
    int hits = 0;
    float hardest = 0.0f;
    for (int i = 0; i < slots; ++i) {
        const ImpactRecord& r = records[std::size_t(i)];
        if (!(r.contacts >= 0.5f)) continue;
        const float x = mass * r.impulse[0], y = mass * r.impulse[1], z = mass * r.impulse[2];
        const float m = std::sqrt(x * x + y * y + z * z);
        // A non-finite impulse (an overflowing sum) is no measurement a consumer could use.
        if (!(m > 0.0f) || !std::isfinite(m)) continue;
        ++hits;
        hardest = std::max(hardest, m);
        const ULONG handle = colliderHandle(i);
        addImpactRow(std::uint32_t(handle), nodeName(handle).c_str(), x, y, z, m,
                     std::int32_t(std::min(r.contacts, 2147483520.0f)));
    }
    writeImpactLog();
    s.impactNodesHit = hits;
    s.impactHardest = hardest;
}
