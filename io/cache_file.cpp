// The .kes writer and reader. Counts from a header are trusted only after they are checked against the
// file's real size, so a damaged file never makes the reader allocate; a write replaces a file only whole.
#include "io/cache_file.h"

#include "io/file_stem.h"
#include "io/replace_file.h"

#include "platform/os/format_text.h"
#include "platform/os/regular_file.h"
#include "platform/os/text.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

// Values go to disk by raw memory copies, so the host byte order is the file's byte order. The
// asserts pin that order and the 16- and 28-byte sizes that readFrame's fixed offsets rely on: the
// grid at 8, the counts at 36 and 40.
static_assert(std::endian::native == std::endian::little,
              "the cache format is little-endian, as our hosts are");
static_assert(sizeof(float4) == 16 && sizeof(GridP) == 28);

namespace {

// Bytes per particle in one block; each particle takes two, a position and a velocity.
constexpr int64_t kVectorBytes = sizeof(float4);
// Frames of the largest pools fit many times over; a larger file is not a cache frame.
constexpr std::uintmax_t kMaxFrameFileBytes = std::uintmax_t(1) << 40;

using kfx::os::formatText;

// The file part of a path, for messages that must fit a one-line status text.
std::string nameOf(const std::string& path) {
    return std::string(fileNameOf(path));
}

// Why a header's grid and particle count cannot describe a frame of ours; empty when they can.
std::string headerProblem(const GridP& grid, int64_t particles) {
    // The particle count is checked first, so a bad count is the reason reported even when the
    // grid is also bad.
    if (particles < 1 || particles > kCacheMaxParticles)
        return formatText("has %lld particles (1 to %d allowed)", static_cast<long long>(particles),
                          kCacheMaxParticles);
    return cacheGridProblem(grid);
}

// Writes one block; the stream keeps its failure, so a caller may check after several.
template <class T> void writeBlock(std::ofstream& out, std::span<const T> block) {
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size_bytes()));
}

// Reads exactly as many elements as the vector already holds, so the caller must resize it first.
// A short read, where gcount is below the requested bytes, gives false.
template <class T> bool readBlock(std::ifstream& in, std::vector<T>& block) {
    const auto bytes = static_cast<std::streamsize>(block.size() * sizeof(T));
    in.read(reinterpret_cast<char*>(block.data()), bytes);
    return in.gcount() == bytes;
}

bool writeFrame(const std::string& path, const CacheFrameView& frame, std::string& problem) {
    const std::string name = nameOf(path);
    const std::size_t particles = frame.positions.size();
    const std::size_t slots = frame.wwPositions.size();
    if (particles == 0) {
        problem = "cannot write " + name + ": the frame holds no particles";
        return false;
    }
    // Ids are optional: an empty span writes no id section, but a non-empty one must hold one id
    // per particle.
    if (frame.velocities.size() != particles || frame.wwVelocities.size() != slots ||
        (!frame.ids.empty() && frame.ids.size() != particles)) {
        problem = formatText("cannot write %s: %zu positions, %zu velocities, %zu + %zu whitewater, %zu ids",
                             name.c_str(), particles, frame.velocities.size(), slots,
                             frame.wwVelocities.size(), frame.ids.size());
        return false;
    }
    // A frame the reader would refuse is refused here, before anything is written.
    if (const std::string bad = headerProblem(frame.grid, static_cast<int64_t>(particles)); !bad.empty()) {
        problem = "cannot write " + name + ": the frame " + bad;
        return false;
    }
    // headerProblem already keeps the particle count within kCacheMaxParticles, so it fits int32.
    // Slots have no such bound, so they are checked here before the int32 cast below.
    if (slots > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        problem =
            formatText("cannot write %s: %zu whitewater slots do not fit the format", name.c_str(), slots);
        return false;
    }

    // After the 4-byte magic, these three arrays make up the 44-byte header: 4 + 16 + 16 + 8
    // bytes. Their order matches the layout in the header file.
    const int32_t counts[] = {kCacheVersion, frame.grid.nx, frame.grid.ny, frame.grid.nz};
    const float grid[] = {frame.grid.h, frame.grid.ox, frame.grid.oy, frame.grid.oz};
    const int32_t sizes[] = {static_cast<int32_t>(particles), static_cast<int32_t>(slots)};
    const int32_t idCount = static_cast<int32_t>(particles);

    // Everything is written through ReplacingFile, and only the commit at the end can put the
    // result at `path`. Any early return leaves an existing file as it was.
    ReplacingFile file(path);
    if (!file.opened(&problem)) return false;
    std::ofstream& out = file.stream();
    // These four writes are unchecked because a stream failure sticks. The `out` tests before the
    // large blocks and the commit still catch it.
    writeBlock(out, std::span<const char>(kCacheMagic));
    writeBlock(out, std::span<const int32_t>(counts));
    writeBlock(out, std::span<const float>(grid));
    writeBlock(out, std::span<const int32_t>(sizes));
    if (out) writeBlock(out, frame.positions);
    if (out) writeBlock(out, frame.velocities);
    // With W = 0 no whitewater bytes follow. The reader then skips straight to the id section, so
    // the two must agree.
    if (out && slots > 0) {
        writeBlock(out, frame.wwPositions);
        if (out) writeBlock(out, frame.wwVelocities);
    }
    if (out && !frame.ids.empty()) {
        writeBlock(out, std::span<const char>(kCacheIdMagic));
        // The count repeats N; the reader drops the ids unless it equals the header's particle
        // count.
        writeBlock(out, std::span<const int32_t>(&idCount, 1));
        if (out) writeBlock(out, frame.ids);
    }
    return file.commit(&problem);
}

void addNote(std::string& notes, const std::string& note) {
    notes += notes.empty() ? note : "; " + note;
}

// The reader's staging area. It is filled completely before readCacheFrame moves anything out, so
// a refused file leaves the caller's vectors untouched.
struct ReadFrame {
    std::vector<float4> positions, velocities, wwPositions, wwVelocities;
    std::vector<uint32_t> ids;
    GridP grid{};
    int32_t particles = 0;
};

// Where a simulated particle can be: the grid, and far beyond it (particles leave through open sides and
// fly on). A value that is no finite number, or a place a thousand grids away, is no particle of a
// simulation: a renderer or the solver given one draws or steps garbage.
class UsableParticles {
public:
    // The bounds are origin - 1000·side and origin + 1001·side, allowing a thousand grid lengths
    // beyond each side of the grid. For example, nx = 100, h = 0.1 and ox = 0 give side 10, so x
    // may range over [-10000, 10010].
    explicit UsableParticles(const GridP& g) {
        constexpr double kGridsAway = 1000.0;
        const int n[3] = {g.nx, g.ny, g.nz};
        const float origin[3] = {g.ox, g.oy, g.oz};
        for (int a = 0; a < 3; ++a) {
            const double side = double(n[a]) * g.h;
            lo_[a] = origin[a] - kGridsAway * side;
            hi_[a] = origin[a] + (kGridsAway + 1.0) * side;
        }
    }
    // All eight components must be finite, the w values included, but only x, y and z are tested
    // against the bounds.
    bool holds(const float4& p, const float4& v) const {
        const float values[8] = {p.x, p.y, p.z, p.w, v.x, v.y, v.z, v.w};
        for (float value : values)
            if (!std::isfinite(value)) return false;
        const float place[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
            if (place[a] < lo_[a] || place[a] > hi_[a]) return false;
        return true;
    }

private:
    double lo_[3], hi_[3];
};

// Drops the particles that are no particles of a simulation (their ids with them) and frees such live
// whitewater slots; the number of each.
std::pair<int, int> dropUnusable(ReadFrame& frame) {
    const UsableParticles usable(frame.grid);
    // Ids are kept in step only when there is one per particle; readFrame leaves them either empty
    // or exactly that long.
    const bool withIds = frame.ids.size() == frame.positions.size();
    std::size_t kept = 0;
    // The particles are compacted in place, keeping their order. Since kept never passes i, no
    // copy overwrites an entry not yet examined.
    for (std::size_t i = 0; i < frame.positions.size(); ++i) {
        if (!usable.holds(frame.positions[i], frame.velocities[i])) continue;
        frame.positions[kept] = frame.positions[i];
        frame.velocities[kept] = frame.velocities[i];
        if (withIds) frame.ids[kept] = frame.ids[i];
        ++kept;
    }
    const int dropped = int(frame.positions.size() - kept);
    frame.positions.resize(kept);
    frame.velocities.resize(kept);
    if (withIds) frame.ids.resize(kept);
    frame.particles = int32_t(kept);
    int freed = 0;
    for (std::size_t i = 0; i < frame.wwPositions.size(); ++i) {
        float4& slot = frame.wwPositions[i];
        // A slot whose w is not at or above 0 is left as it is. A live slot that fails the test is
        // freed by setting w to -1, not removed, so W stays the same.
        if (!(slot.w >= 0.0f) || usable.holds(slot, frame.wwVelocities[i])) continue;
        slot.w = -1.0f;
        ++freed;
    }
    return {dropped, freed};
}

// Reads everything into `frame`; false on a refusal. `problem` gets the refusal, or what was dropped.
bool readFrame(const std::string& path, bool wantIds, ReadFrame& frame, std::string& problem) {
    const std::string name = nameOf(path);
    std::string notFile;
    // Pipes, devices and files over the size cap are refused before anything is opened. An empty
    // notFile means no specific reason was given.
    if (!kfx::os::isOrdinaryFile(path, kMaxFrameFileBytes, notFile)) {
        problem = notFile.empty() ? "cannot open " + name : name + ": " + notFile;
        return false;
    }
    std::ifstream in(fileSystemPath(path), std::ios::binary);
    if (!in) {
        problem = "cannot open " + name;
        return false;
    }
    // The real size is measured by seeking to the end. Every count below is compared against it
    // before anything is allocated for it.
    in.seekg(0, std::ios::end);
    const int64_t fileBytes = static_cast<int64_t>(in.tellg());
    in.seekg(0, std::ios::beg);
    if (!in || fileBytes < 0) {
        problem = "cannot read " + name;
        return false;
    }

    if (fileBytes < 4) {
        problem = name + " is empty or too short to be a cache frame";
        return false;
    }
    char magic[4] = {};
    if (!in.read(magic, 4) || std::memcmp(magic, kCacheMagic, 4) != 0) {
        problem = name + " is not a cache frame (no KESF mark)";
        return false;
    }
    unsigned char header[kCacheHeaderBytes - 4];
    // The 40 header bytes after the magic are read in one piece and decoded by offset from it.
    if (fileBytes < kCacheHeaderBytes || !in.read(reinterpret_cast<char*>(header), sizeof header)) {
        problem = formatText("%s is truncated inside its header (%lld of %lld bytes)", name.c_str(),
                             static_cast<long long>(fileBytes), static_cast<long long>(kCacheHeaderBytes));
        return false;
    }
    int32_t version = 0, particles = 0, slots = 0;
    std::memcpy(&version, header, 4);
    // The grid is copied raw from file offset 8 (header + 4), the counts from offsets 36 and 40,
    // as in the layout.
    std::memcpy(&frame.grid, header + 4, sizeof(GridP));
    std::memcpy(&particles, header + 32, 4);
    std::memcpy(&slots, header + 36, 4);
    if (version != kCacheVersion) {
        problem = formatText("%s has cache version %d; this build reads version %d", name.c_str(), version,
                             kCacheVersion);
        return false;
    }
    if (const std::string bad = headerProblem(frame.grid, particles); !bad.empty()) {
        problem = name + " " + bad;
        return false;
    }
    // `at` is where the next section must begin: 44 + 32·N. For N = 1000, the file must hold 32044
    // bytes. headerProblem has capped N at 200000000, so this fits int64.
    int64_t at = kCacheHeaderBytes + 2 * kVectorBytes * particles;
    if (at > fileBytes) {
        problem =
            formatText("%s is truncated: %d particles need %lld bytes, the file holds %lld", name.c_str(),
                       particles, static_cast<long long>(at), static_cast<long long>(fileBytes));
        return false;
    }
    // The size check limits how much is allocated but cannot promise memory; running out is a
    // refusal, not a crash.
    try {
        frame.positions.resize(static_cast<std::size_t>(particles));
        frame.velocities.resize(static_cast<std::size_t>(particles));
    } catch (const std::bad_alloc&) {
        problem = formatText("not enough memory to read %d particles from %s", particles, name.c_str());
        return false;
    }
    // The particle blocks are required, so a short read of either one refuses the file.
    if (!readBlock(in, frame.positions) || !readBlock(in, frame.velocities)) {
        problem = "read error in " + name;
        return false;
    }
    frame.particles = particles;

    // Whitewater trouble never refuses the file; it adds a note and leaves both vectors empty. A
    // zero or negative slot count skips this block and leaves `at` where it is.
    if (slots > 0) {
        const int64_t blockEnd = at + 2 * kVectorBytes * slots;
        if (slots > kCacheMaxWhitewaterSlots) {
            addNote(problem,
                    formatText("%s: %d whitewater slots are over the limit - read without whitewater",
                               name.c_str(), slots));
        } else if (blockEnd > fileBytes) {
            addNote(problem, name + ": whitewater block truncated - read without whitewater");
        } else {
            bool complete = false;
            try {
                frame.wwPositions.resize(static_cast<std::size_t>(slots));
                frame.wwVelocities.resize(static_cast<std::size_t>(slots));
                complete = readBlock(in, frame.wwPositions) && readBlock(in, frame.wwVelocities);
            } catch (const std::bad_alloc&) {
            }
            if (!complete) {
                frame.wwPositions = {};
                frame.wwVelocities = {};
                addNote(problem, name + ": whitewater block unreadable - read without whitewater");
            }
        }
        // `at` moves past the declared block even when the block was skipped, so the id section is
        // sought where the writer puts it. After a truncated block, `at` lies beyond the file and
        // no ids are read.
        at = blockEnd;
    }

    // At least a tag and a count (8 bytes) must remain; otherwise the file simply has no id
    // section and nothing is noted.
    if (wantIds && at + 8 <= fileBytes) {
        // A failed whitewater read may have set the stream's error bits, and reading may have
        // stopped elsewhere. Clearing and seeking puts the stream at `at` in every case.
        in.clear();
        in.seekg(at);
        char tag[4] = {};
        int32_t count = 0;
        // A missing tag means no id section and gives no note. Only a tagged section with a wrong
        // count, too few bytes or a failed read is noted as damaged.
        if (in.read(tag, 4) && std::memcmp(tag, kCacheIdMagic, 4) == 0) {
            const bool fits = in.read(reinterpret_cast<char*>(&count), 4) && count == particles &&
                              at + 8 + int64_t(sizeof(uint32_t)) * particles <= fileBytes;
            bool complete = false;
            if (fits) {
                try {
                    frame.ids.resize(static_cast<std::size_t>(particles));
                    complete = readBlock(in, frame.ids);
                } catch (const std::bad_alloc&) {
                }
            }
            if (!complete) {
                frame.ids = {};
                addNote(problem, name + ": id section damaged - read without ids");
            }
        }
    }
    // The drop runs after the ids are read, so they are compacted together with their particles.
    const auto [dropped, freed] = dropUnusable(frame);
    // A refusal here replaces `problem`, discarding any whitewater or id notes gathered so far.
    if (frame.particles == 0) {
        problem = formatText("%s holds no usable particle: all %d have positions or velocities that are not "
                             "finite numbers or lie a thousand grids away",
                             name.c_str(), dropped);
        return false;
    }
    if (dropped > 0)
        addNote(problem, formatText("%s: %d particle(s) with positions or velocities that are not finite "
                                    "numbers or lie a thousand grids away were dropped",
                                    name.c_str(), dropped));
    if (freed > 0)
        addNote(problem, formatText("%s: %d whitewater particle(s) that are not finite numbers or lie a "
                                    "thousand grids away were dropped",
                                    name.c_str(), freed));
    return true;
}

} // namespace

// Both the counts and the values must pass. The message prints the grid exactly as read, whichever
// part failed.
std::string cacheGridProblem(const GridP& grid) {
    const auto axisOk = [](int cells) { return cells >= 1 && cells <= kCacheMaxCellsPerAxis; };
    const bool countsOk =
        axisOk(grid.nx) && axisOk(grid.ny) && axisOk(grid.nz) && cellCountOf(grid) <= kCacheMaxCells;
    const bool valuesOk = std::isfinite(grid.h) && grid.h > 0.0f && std::isfinite(grid.ox) &&
                          std::isfinite(grid.oy) && std::isfinite(grid.oz);
    if (countsOk && valuesOk) return {};
    return formatText("has an invalid grid (%d x %d x %d cells of %g at %g, %g, %g)", grid.nx, grid.ny,
                      grid.nz, grid.h, grid.ox, grid.oy, grid.oz);
}

std::optional<std::string> cacheFramePath(std::string_view stem, int frame) {
    char suffix[32];
    // %04d pads to at least four digits and never truncates: frame 7 gives "_0007.kes" and frame
    // 12345 gives "_12345.kes". The 32-byte buffer holds any int.
    std::snprintf(suffix, sizeof suffix, "_%04d.kes", frame);
    return boundedPath(stem, suffix);
}

std::optional<std::string> cacheSinglePath(std::string_view stem) {
    return boundedPath(stem, ".kes");
}

// Exceptions from the writer stop here and become the reason, so callers see only the bool and the
// text.
bool writeCacheFrameFile(const std::string& path, const CacheFrameView& frame, std::string* problem) {
    std::string reason;
    bool written = false;
    try {
        written = writeFrame(path, frame, reason);
    } catch (const std::exception& error) {
        // The temporary file went with the writer's ReplacingFile.
        reason = std::string("cannot write ") + nameOf(path) + ": " + error.what();
    }
    if (problem) *problem = reason;
    return written;
}

int readCacheFrame(const std::string& path, std::vector<float4>& positions, std::vector<float4>& velocities,
                   std::vector<float4>& wwPositions, std::vector<float4>& wwVelocities, int& wwCount,
                   CacheGridRecord* grid, std::vector<uint32_t>* ids, std::string* problem) {
    std::string reason;
    ReadFrame frame;
    bool read = false;
    try {
        // Ids are read only when the caller gave somewhere to put them.
        read = readFrame(path, ids != nullptr, frame, reason);
    } catch (const std::exception& error) {
        reason = std::string("cannot read ") + nameOf(path) + ": " + error.what();
    }
    if (problem) *problem = reason;
    // On a refusal, `frame` is discarded, so none of the caller's outputs are changed.
    if (!read) return 0;

    positions = std::move(frame.positions);
    velocities = std::move(frame.velocities);
    // wwCount is taken before the move empties the vector.
    wwCount = static_cast<int>(frame.wwPositions.size());
    wwPositions = std::move(frame.wwPositions);
    wwVelocities = std::move(frame.wwVelocities);
    // The integer cell counts are converted to float to fill the seven-float record.
    if (grid)
        *grid = {float(frame.grid.nx), float(frame.grid.ny), float(frame.grid.nz), frame.grid.h,
                 frame.grid.ox,        frame.grid.oy,        frame.grid.oz};
    if (ids) *ids = std::move(frame.ids);
    return frame.particles;
}
