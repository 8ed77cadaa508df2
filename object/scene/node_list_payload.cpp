// Writing and reading the node lists' scene payload. Reading trusts nothing: a section is taken only while
// its entries lie inside the payload, and every value is clamped as the panel would have set it.
#include "object/scene/node_list_payload.h"

#include "object/scene/scene_node_lists.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr std::int32_t kPayloadVersion = 1;
constexpr std::int32_t kMaxSections = 63;
// Stored strengths are fixed-point: the strength times this, truncated.
constexpr float kStrengthScale = 10000.0f;

enum SectionTag : std::int32_t { Colliders = 1, Emitters = 2, FillShapes = 3, NodeKinds = 4, Floaters = 5 };

// Words per entry of each known section; other tags are skipped by their count alone.
int entryWords(std::int32_t tag) {
    switch (tag) {
    case Emitters:
        return 4;
    case NodeKinds:
        return 2;
    default:
        return 1;
    }
}

// Truncated toward zero and held inside the word: a strength far outside 0..1 (or not a number) must not
// overflow the conversion; the reader clamps it anyway.
std::int32_t storedStrength(float strength) {
    const float scaled = strength * kStrengthScale;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    if (std::isnan(scaled)) return 0;
    return std::int32_t(std::clamp(scaled, -kLimit, kLimit));
}

ULONG handleOf(std::int32_t word) {
    return ULONG(std::uint32_t(word));
}

void loadEntry(std::int32_t tag, const std::int32_t* entry) {
    const ULONG handle = handleOf(entry[0]);
    if (handle == 0) return;
    switch (tag) {
    case Colliders:
        addCollider(handle);
        break;
    case FillShapes:
        addFillShape(handle);
        break;
    case Floaters:
        addFloater(handle);
        break;
    case NodeKinds:
        setKindOf(handle, entry[1]);
        break;
    case Emitters: {
        // A duplicate entry is clamped like the first: nothing unchecked reaches the emitters.
        const float strength = std::clamp(float(entry[2]) / kStrengthScale, 0.0f, 1.0f);
        putEmitterEntry({handle, entry[1] == 1 ? 1 : 0, strength, handleOf(entry[3])});
        break;
    }
    default:
        break;
    }
}

} // namespace

std::vector<std::int32_t> nodeListPayload() {
    std::vector<std::int32_t> words;
    try {
        words = {kPayloadVersion, 5};
        words.push_back(Colliders);
        words.push_back(colliderCount());
        for (int i = 0; i < colliderCount(); ++i)
            words.push_back(std::int32_t(colliderHandle(i)));
        words.push_back(Emitters);
        words.push_back(emitterCount());
        for (const EmitterEntry& entry : emitterEntries()) {
            words.push_back(std::int32_t(entry.handle));
            words.push_back(entry.type);
            words.push_back(storedStrength(entry.strength));
            words.push_back(std::int32_t(entry.link));
        }
        words.push_back(FillShapes);
        words.push_back(fillShapeCount());
        for (int i = 0; i < fillShapeCount(); ++i)
            words.push_back(std::int32_t(fillShapeHandle(i)));
        words.push_back(NodeKinds);
        words.push_back(nodeKindCount());
        for (const NodeKindEntry& entry : nodeKindEntries()) {
            words.push_back(std::int32_t(entry.handle));
            words.push_back(entry.kind);
        }
        words.push_back(Floaters);
        words.push_back(floaterCount());
        for (int i = 0; i < floaterCount(); ++i)
            words.push_back(std::int32_t(floaterHandle(i)));
    } catch (const std::bad_alloc&) {
        words.clear();
    }
    return words;
}

bool loadNodeListPayload(const std::int32_t* words, std::size_t count) {
    if (count < 3 || words[0] != kPayloadVersion) return false;
    const std::int32_t sections = words[1];
    if (sections < 1 || sections > kMaxSections) return false;
    clearSceneNodeLists();
    std::size_t at = 2;
    for (std::int32_t section = 0; section < sections && count - at >= 2; ++section) {
        const std::int32_t tag = words[at];
        const std::int32_t entries = words[at + 1];
        at += 2;
        if (entries < 0) break;
        const std::size_t width = std::size_t(entryWords(tag));
        if (std::size_t(entries) > (count - at) / width) break;
        for (std::int32_t e = 0; e < entries; ++e, at += width)
            loadEntry(tag, words + at);
    }
    return true;
}
