// Drawn count, colour channel and the staging read of the live display sample.
#include "object/output/frame_output_sample.h"

#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "object/scene/scene_node_lists.h"
#include "particles/staging.h"
#include "solver/solver.h"

#include <algorithm>
#include <new>

namespace {

// Every drawn count is clamped to this range. Even with no live particles, a sample of 1000 is
// asked for.
constexpr int kDrawnMin = 1000;
constexpr int kDrawnMax = 300000000;
// A cloud ceiling of 0 or less means 4,000,000; a positive ceiling is raised to at least 100,000.
constexpr int kCloudCeiling = 4000000;
constexpr int kCloudCeilingMin = 100000;

bool validChannel(int channel) {
    return channel >= 0 && channel <= 4;
}

// The buffer is only ever grown, never shrunk, and a grown buffer is zero-filled. On allocation
// failure it is left empty and the sample is not read.
bool growTags(std::vector<uint8_t>& tags, int n) {
    if (int(tags.size()) >= n) return true;
    try {
        tags.assign(std::size_t(n), 0);
    } catch (const std::bad_alloc&) {
        tags.clear();
        return false;
    }
    return true;
}

// The material byte of each sampled particle (every ceil(live / drawn)-th one, as the sample takes them),
// while substance sources are listed; without them every particle is the domain's own liquid.
void readSampleMaterials(KestrineFluidObject& object, int drawn) {
    std::vector<uint8_t>& materials = object.displayMaterials;
    materials.clear();
    const int live = getParticleCount();
    // With no substance sources listed, or nothing to sample, displayMaterials stays empty.
    if (nodeKindCount() == 0 || drawn < 1 || live < 1) return;
    try {
        materials.resize(std::size_t(drawn));
    } catch (const std::bad_alloc&) {
        return;
    }
    const int stride = int((static_cast<long long>(live) + drawn - 1) / drawn);
    materials.resize(std::size_t(std::max(0, readParticleMaterials(materials.data(), drawn, stride))));
}

} // namespace

// In flat mode outside a render, drawn starts at 0 and ends at 1000 after the clamp. When
// rendering, a renderMax of 0 or less, or above live, means every live particle. In the viewport
// dot cloud, live replaces the display limit and is capped at the ceiling, and cloudStride is set
// to 1 only when it was capped. For example, 5,000,000 live with cloudCeiling 0 draws 4,000,000
// with cloudStride 1.
int drawnParticleCount(SimSettings& s, int live, bool rendering) {
    long long drawn = 0;
    if (!s.flatMode || rendering) {
        drawn = std::max(0, s.displayMax);
        if (rendering) drawn = s.renderMax <= 0 || s.renderMax > live ? live : s.renderMax;
    }
    if (!rendering && s.dotCloud) {
        if (live > 0) drawn = live;
        const int ceiling = s.cloudCeiling <= 0 ? kCloudCeiling : std::max(s.cloudCeiling, kCloudCeilingMin);
        s.cloudStride = drawn > ceiling ? 1 : 0;
        drawn = std::min<long long>(drawn, ceiling);
    }
    return int(std::clamp<long long>(drawn, kDrawnMin, kDrawnMax));
}

// The priority runs from a valid active debug channel, to temperature (1), to speed (0), to a
// valid debug channel, and falls back to 0.
int displayColorChannel(const SimSettings& s) {
    if (validChannel(s.activeDebugChannel)) return s.activeDebugChannel;
    if (s.colorByTemperature) return 1;
    if (s.colorBySpeed) return 0;
    return validChannel(s.debugChannel) ? s.debugChannel : 0;
}

// Nothing is read while an offline run is going or when the surface mesh alone is shown. Tags are
// filled only for the ww2 preview, and materials are read whether or not the buffers grew.
int readDisplaySample(KestrineFluidObject& object, SimSettings& s) {
    const bool wanted =
        !s.surfaceMesh || s.showFluidPoints || s.colorBySpeed || s.colorByTemperature || s.dotCloud;
    int n = 0;
    if (wanted && !s.offlineRunning) {
        const int drawn = drawnParticleCount(s, getParticleCount(), object.renderMode != 0);
        s.colorChannel = displayColorChannel(s);
        if (object.displayParticles.grow(drawn) && object.displayVelocities.grow(drawn) &&
            growTags(object.displayTags, drawn))
            n = readParticleSample(object.displayParticles.data(), drawn, s.colorChannel,
                                   object.displayVelocities.data(),
                                   s.ww2Preview ? object.displayTags.data() : nullptr);
        readSampleMaterials(object, drawn);
    }
    s.shownParticles = n;
    // minDrawn keeps the smallest non-zero sample seen, so an empty read never lowers it.
    if (n >= 1 && n < s.minDrawn) s.minDrawn = n;
    object.displayCount = n;
    return n;
}

int readSandDisplaySample(KestrineFluidObject& object, const SimSettings& s) {
    constexpr int kSandDrawn = 200000;
    object.displaySandCount = 0;
    if (!s.sandBed || getSandCount() < 1) return 0;
    // The sand buffer is grown only when it holds fewer than 200,000 records; a failed growth
    // shows no sand.
    if (object.displaySand.capacity() < kSandDrawn && !object.displaySand.grow(kSandDrawn)) return 0;
    object.displaySandCount = readSandSample(object.displaySand.data(), kSandDrawn);
    return object.displaySandCount;
}

int readWhitewaterDisplaySample(KestrineFluidObject& object, SimSettings& s) {
    object.displayWhitewaterCount = 0;
    if (!s.showWW || !s.wwEnable || s.wwMax < 1 || s.offlineRunning) return 0;
    // A render asks for wwMax records, and the viewport asks for whitewaterDrawn. The request is
    // raised to 1000 and then capped at wwMax: for example, wwMax 500 with 200 wanted draws 500.
    const int wanted = object.renderMode != 0 ? s.wwMax : s.whitewaterDrawn;
    const int drawn = std::min(std::max(wanted, 1000), s.wwMax);
    const int read = object.displayWhitewater.grow(drawn) && object.displayWhitewaterVelocities.grow(drawn)
                         ? readWhitewaterSample(object.displayWhitewater.data(), drawn,
                                                object.displayWhitewaterVelocities.data())
                         : 0;
    object.displayWhitewaterCount = read;
    // These read-outs are refreshed only when the sample was attempted; the early return leaves
    // them as they were.
    s.whitewaterAlive = read;
    s.wwHostRamFallback = getWhitewaterMemoryMode();
    s.poolCapacity = getParticleCapacity();
    return read;
}
