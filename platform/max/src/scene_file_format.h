// The bytes of the host's scene file (.kfxscene): the file header, the chunk ids and the fixed records
// stored raw in their chunks. The reader and writer (scene_file.cpp) and the tests that build damaged files
// share this one description.
#pragma once

#include "maxtypes.h"

#include <cstddef>
#include <cstdint>

namespace kfx::max::scene_format {

inline constexpr char kSignature[8] = {'K', 'F', 'X', 'S', 'C', 'E', 'N', 'E'};
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kFileHeaderBytes = sizeof kSignature + sizeof kFormatVersion;

enum : USHORT {
    kSceneInfo = 0x0100,
    kNode = 0x0200,
    kNodeIds = 0x0201,
    kNodeName = 0x0202,
    kNodeTransform = 0x0203,
    kNodeKeys = 0x0204,
    kNodeObject = 0x0205,
    kTargetClass = 0x0301,
    kTargetBlock = 0x0302,
    kBlockId = 0x0303,
    kBlockParam = 0x0304,
    kParamValue = 0x0305,
    kParamTarget = 0x0306,
    kTargetData = 0x0307,
    kSelection = 0x0400,
};

struct SceneInfo {
    std::int32_t frameRate, ticksPerFrame, rangeStart, rangeEnd, time;
};

struct NodeIds {
    std::uint32_t handle, parent;
    std::int32_t hidden, vertTicks, cvertMode, shadeCVerts;
};

struct NodeTransform {
    float tm[12];
    float offsetPos[3];
    float offsetRot[4];
};

struct StoredKey {
    std::int32_t time;
    float position[3];
    float rotation[4];
    float scale[3];
};

static_assert(sizeof(SceneInfo) == 20 && sizeof(NodeIds) == 24 && sizeof(NodeTransform) == 76 &&
                  sizeof(StoredKey) == 44,
              "scene records are stored raw");

} // namespace kfx::max::scene_format
