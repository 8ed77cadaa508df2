// The cache frame file (.kes): one simulated frame - grid, particles, whitewater slots, optional stable ids.
// Writer and reader work on host buffers; every size in a file is checked against the file before use.
#pragma once

#include "io/file_stem.h"
#include "platform/cuda/kfx_cuda.h"
#include "solver/grid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// File layout, little-endian, no padding:
//   0 "KESF" | 4 int32 version 1 | 8 GridP (nx, ny, nz, h, ox, oy, oz) | 36 int32 N | 40 int32 W
//   44 N float4 positions (w temperature) | N float4 velocities (w the particle's random number)
//   W float4 whitewater slot positions (w age, < 0 free) | W float4 slot velocities (w class + life)
//   optional: "KID1" | int32 N | N uint32 stable ids
inline constexpr char kCacheMagic[4] = {'K', 'E', 'S', 'F'};
inline constexpr char kCacheIdMagic[4] = {'K', 'I', 'D', '1'};
inline constexpr int32_t kCacheVersion = 1;
inline constexpr int64_t kCacheHeaderBytes = 44;
inline constexpr int32_t kCacheMaxParticles = 200000000;
// A whitewater block above this many slots is skipped, not read.
inline constexpr int32_t kCacheMaxWhitewaterSlots = 300000000;
// The grid sizing never builds more than this, so a file claiming more is not one of ours.
inline constexpr int32_t kCacheMaxCellsPerAxis = 1024;
inline constexpr int64_t kCacheMaxCells = 120000000;

// The grid as the reader hands it back: seven floats, the cell counts converted to float.
struct CacheGridRecord {
    float nx, ny, nz;
    float h;
    float ox, oy, oz;
};
static_assert(sizeof(CacheGridRecord) == 28);

// One frame to write. The spans are borrowed for the call.
struct CacheFrameView {
    GridP grid;
    std::span<const float4> positions;    // N entries
    std::span<const float4> velocities;   // N entries
    std::span<const float4> wwPositions;  // W pool slots, free ones included; empty: no whitewater
    std::span<const float4> wwVelocities; // W entries
    std::span<const uint32_t> ids;        // N stable ids, or empty: no id section
};

// Why a grid cannot be one a cache frame was simulated on (a cell count outside 1 to kCacheMaxCellsPerAxis,
// more than kCacheMaxCells cells, a cell size that is not a positive finite number, an origin that is not
// finite), as "has an invalid grid (...)"; empty when it can. The reader refuses such a file and nothing
// builds a solver from one.
std::string cacheGridProblem(const GridP& grid);

// Sequence frame "%s_%04d.kes" and single frame "%s.kes" from a stem (the path without extension).
// Empty when the stem is empty or the name would not fit kPathUnits: a name is never cut.
std::optional<std::string> cacheFramePath(std::string_view stem, int frame);
std::optional<std::string> cacheSinglePath(std::string_view stem);

// Writes the frame to `path` (UTF-8), replacing an existing file only once the new one is complete: the
// data goes to a temporary name beside it and is renamed over it. False, with the reason in `problem`,
// when the frame is not writable as a cache frame or any write, the close or the rename fails; an
// existing file at `path` is then left as it was.
bool writeCacheFrameFile(const std::string& path, const CacheFrameView& frame,
                         std::string* problem = nullptr);

// Writes the live solver's current frame to `path`: its grid, every particle, the whitewater pool's
// active slot window (capped at the pool's capacity; left out when its read-back comes up short) and the
// stable ids when the solver keeps them. False, with the reason in `problem`, when no solver is set up,
// it holds no particle, the particle read-back does not return every particle, or the file cannot be
// written whole; an existing file at `path` is then left as it was.
bool writeCacheFrame(const std::string& path, std::string* problem = nullptr);

// Writes `liquid`'s grid, particles and ids (its whitewater spans are ignored) together with the live
// solver's whitewater pool, as writeCacheFrame takes it: the whitewater re-bake keeps a cache's liquid
// exactly as it was read. False, with the reason in `problem`, when no solver is set up or the file cannot
// be written whole; an existing file at `path` is then left as it was.
bool writeCacheFrameWithPoolWhitewater(const std::string& path, const CacheFrameView& liquid,
                                       std::string* problem = nullptr);

// Reads one frame. Returns N (> 0) and fills every output, or returns 0 and changes none of them.
// `grid` and `ids` may be null. Whitewater: wwCount is W, or 0 when the file has none or its block is
// truncated or over kCacheMaxWhitewaterSlots (the particles are still returned). Ids stay empty when
// the file has no id section or a damaged one. Particles with a position or velocity that is no finite
// number, or a thousand grid sizes away from the grid, are dropped with their ids, and such live
// whitewater slots freed; a file with no other particle is refused. `problem` receives why a file was
// refused, or what was dropped from an accepted one (with how many); it is emptied otherwise.
int readCacheFrame(const std::string& path, std::vector<float4>& positions, std::vector<float4>& velocities,
                   std::vector<float4>& wwPositions, std::vector<float4>& wwVelocities, int& wwCount,
                   CacheGridRecord* grid, std::vector<uint32_t>* ids, std::string* problem = nullptr);
