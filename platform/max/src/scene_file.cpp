// The host's scene file (.kfxscene): a signature, a format version and a chunk stream holding the time
// settings, every node (ids, name, transform, keys, object) and the selection. Objects are stored as
// their class, their parameter blocks (texture maps nested the same way) and their own chunks.
// Loading reads and checks the whole file before the scene is touched, so a damaged file changes nothing.
#include "chunk_stream.h"
#include "class_directory.h"
#include "host_state.h"
#include "imtl.h"
#include "node_list_values.h"
#include "notify.h"
#include "scene_file_format.h"
#include "platform/os/file_replacement.h"
#include "platform/os/regular_file.h"
#include "platform/os/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_set>

namespace kfx::max {

namespace {

using namespace scene_format;

// The largest scene file read: far beyond what a scene of meshes and settings holds.
constexpr std::uintmax_t kSceneFileLimit = std::uintmax_t(16) << 30;

// Texture maps nest inside texture maps; a scene holds a few levels. Far deeper nesting is refused before
// the parser (and the build after it, and the records' destruction) recurse through it.
constexpr int kMaxTargetNesting = 64;

// The forward declaration is needed because parameters hold nested targets through unique_ptr, and
// targets hold parameters.
struct TargetRecord;

// One stored parameter: value holds the bytes that follow the 8-byte id/type header. target is set
// only for a texture map that had one.
struct ParamRecord {
    std::int32_t id = 0;
    std::int32_t type = 0;
    std::vector<std::uint8_t> value;
    std::unique_ptr<TargetRecord> target;
};

struct BlockRecord {
    std::int32_t id = 0;
    std::vector<ParamRecord> params;
};

// desc is looked up while parsing, so the build never meets an unloaded class.
struct TargetRecord {
    ClassDesc* desc = nullptr;
    std::vector<BlockRecord> blocks;
    // The object's own chunk (header included), replayed through a reader at load.
    std::vector<std::uint8_t> dataChunk;
};

// A parsed node; its parent is given by handle, with 0 meaning none.
struct NodeFileRecord {
    NodeIds ids{};
    std::string name;
    NodeTransform transform{};
    std::vector<StoredKey> keys;
    std::unique_ptr<TargetRecord> object;
};

// The whole parsed file, built into the scene only after every check has passed.
struct SceneRecord {
    SceneInfo info{};
    std::vector<NodeFileRecord> nodes;
    std::vector<std::uint32_t> selection;
};

// Prints at least four hex digits: 5 gives "0x0005" and 0x12345 gives "0x12345".
std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// --- Saving ---------------------------------------------------------------------------------------------

bool saveTarget(ChunkWriter& w, ReferenceTarget* target, std::string& error);

// The block chunk holds its id chunk, then one chunk per stored parameter. A value chunk is an
// int32 id, an int32 type and then the value. The shared ok flag stops at the first nested
// failure, but the chunk is still closed so the writer's nesting stays balanced.
void saveBlock(ChunkWriter& w, IParamBlock2* block, bool& ok, std::string& error) {
    w.BeginChunk(kTargetBlock);
    const std::int32_t blockId = block->ID();
    writeDataChunk(&w, kBlockId, &blockId, sizeof blockId);
    ParamBlockDesc2* desc = block->GetDesc();
    for (int i = 0; i < block->NumParams() && ok; ++i) {
        const ParamDef& def = desc->paramdefs[std::size_t(i)];
        // Transient parameters are not written, so loading leaves them as the created object has
        // them.
        if (def.flags & P_TRANSIENT) continue;
        w.BeginChunk(kBlockParam);
        ByteSink value;
        value.put(std::int32_t(def.ID)).put(std::int32_t(def.type));
        ReferenceTarget* ref = nullptr;
        switch (valueKind(def.type)) {
        case ValueKind::Float:
            value.put(block->GetFloat(def.ID));
            break;
        case ValueKind::Point:
            value.put(block->GetPoint3(def.ID));
            break;
        // For a texture map, the value chunk holds only the id and type; the map follows as a
        // nested target chunk. An empty slot writes none.
        case ValueKind::TextureMap:
            ref = block->GetTexmap(def.ID);
            break;
        case ValueKind::NodeTable: {
            std::vector<ULONG> handles;
            detail::nodeListHandles(*block, def.ID, handles);
            // A node list is a 32-bit count followed by that many 32-bit handles.
            value.put(std::uint32_t(handles.size()));
            for (ULONG handle : handles)
                value.put(std::uint32_t(handle));
            break;
        }
        default:
            // Every other kind is stored as a 32-bit integer.
            value.put(std::int32_t(block->GetInt(def.ID)));
            break;
        }
        writeDataChunk(&w, kParamValue, value.bytes.data(), value.bytes.size());
        if (ref) {
            w.BeginChunk(kParamTarget);
            ok = saveTarget(w, ref, error);
            w.EndChunk();
        }
        w.EndChunk();
    }
    w.EndChunk();
}

// The order is class chunk, then blocks, then the object's own data. The parser requires the class
// first and refuses any chunk after the data.
bool saveTarget(ChunkWriter& w, ReferenceTarget* target, std::string& error) {
    const std::uint32_t ids[3] = {target->SuperClassID(), target->ClassID().PartA(),
                                  target->ClassID().PartB()};
    writeDataChunk(&w, kTargetClass, ids, sizeof ids);
    bool ok = true;
    for (int i = 0; i < target->NumParamBlocks() && ok; ++i)
        if (IParamBlock2* block = target->GetParamBlock(i)) saveBlock(w, block, ok, error);
    // After a block fails, the object's data is not written; the whole save fails anyway.
    if (!ok) return false;
    w.BeginChunk(kTargetData);
    const IOResult result = target->Save(&w);
    w.EndChunk();
    if (result != IO_OK) {
        MSTR className;
        target->GetClassName(className);
        error = "an object of class \"" + os::utf16ToUtf8(className) + "\" failed to save its data";
        return false;
    }
    return true;
}

// Writes the settings, then the nodes, then the selection: the only order the parser accepts.
bool buildSceneBytes(std::vector<std::uint8_t>& bytes, std::string& error) {
    HostState& state = hostState();
    ChunkWriter w;
    const SceneInfo info{state.frameRate, state.ticksPerFrame, state.animRange.Start(), state.animRange.End(),
                         state.time};
    writeDataChunk(&w, kSceneInfo, &info, sizeof info);
    for (INode* node : sceneNodes()) {
        NodeRecord& r = NodeRecord::of(node);
        w.BeginChunk(kNode);
        // A child of the root is stored with parent 0, the same as having no parent; both load as
        // children of the root.
        const NodeIds ids{r.handle,         r.parent && r.parent != state.root ? r.parent->GetHandle() : 0u,
                          r.hidden ? 1 : 0, r.vertTicks,
                          r.cvertMode,      r.shadeCVerts};
        writeDataChunk(&w, kNodeIds, &ids, sizeof ids);
        const std::string name = nodeName(node);
        writeDataChunk(&w, kNodeName, name.data(), name.size());
        NodeTransform transform{};
        // The 4×3 matrix is flattened row by row, tm[row·3 + k], so the translation row sits at
        // tm[9..11].
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 3; ++k)
                transform.tm[row * 3 + k] = r.staticTM[row][k];
        for (int k = 0; k < 3; ++k)
            transform.offsetPos[k] = r.offsetPos[k];
        // The quaternion is stored in x, y, z, w order.
        const float rot[4] = {r.offsetRot.x, r.offsetRot.y, r.offsetRot.z, r.offsetRot.w};
        std::memcpy(transform.offsetRot, rot, sizeof rot);
        writeDataChunk(&w, kNodeTransform, &transform, sizeof transform);
        // The keys chunk is written only when there are keys, since the parser refuses an empty
        // one.
        if (!r.keys.empty()) {
            ByteSink keys;
            keys.put(std::uint32_t(r.keys.size()));
            for (const TransformKey& key : r.keys) {
                const StoredKey stored{key.time,
                                       {key.position.x, key.position.y, key.position.z},
                                       {key.rotation.x, key.rotation.y, key.rotation.z, key.rotation.w},
                                       {key.scale.x, key.scale.y, key.scale.z}};
                keys.put(stored);
            }
            writeDataChunk(&w, kNodeKeys, keys.bytes.data(), keys.bytes.size());
        }
        if (r.object) {
            w.BeginChunk(kNodeObject);
            // A failure message is prefixed with the node's name, after the nested error.
            const bool ok = saveTarget(w, r.object, error);
            w.EndChunk();
            if (!ok) {
                error = "node \"" + name + "\": " + error;
                return false;
            }
        }
        w.EndChunk();
    }
    ByteSink selection;
    selection.put(std::uint32_t(state.selection.size()));
    for (INode* node : state.selection)
        selection.put(std::uint32_t(node->GetHandle()));
    writeDataChunk(&w, kSelection, selection.bytes.data(), selection.bytes.size());

    std::vector<std::uint8_t> chunks;
    if (!w.finish(chunks, error)) return false;
    // The header is the signature followed by the version in the machine's own byte order;
    // loadSceneFile reads it back the same way with memcpy.
    bytes.assign(kSignature, kSignature + sizeof kSignature);
    const auto* version = reinterpret_cast<const std::uint8_t*>(&kFormatVersion);
    bytes.insert(bytes.end(), version, version + sizeof kFormatVersion);
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    return true;
}

// --- Reading --------------------------------------------------------------------------------------------

// Reads the file's chunk structure into records, checking every size, id and reference on the way.
class SceneParser {
public:
    // The reader starts just past the header, so the caller must have checked that bytes holds at
    // least kFileHeaderBytes. bytes must outlive the parser, since both the reference and the
    // reader point into it.
    SceneParser(const std::vector<std::uint8_t>& bytes)
        : bytes_(bytes), reader_(bytes.data() + kFileHeaderBytes, bytes.size() - kFileHeaderBytes) {}

    // At top level, the settings come once and before any node, then the nodes, then the selection
    // once, last. Any other chunk or order fails.
    bool parse(SceneRecord& scene, std::string& error) {
        bool haveInfo = false, haveSelection = false;
        IOResult result;
        while ((result = reader_.OpenChunk()) == IO_OK) {
            const USHORT id = reader_.CurChunkID();
            if (id == kSceneInfo && !haveInfo && scene.nodes.empty()) {
                if (!readFixed(scene.info, "scene settings")) break;
                haveInfo = true;
            } else if (id == kNode && haveInfo && !haveSelection) {
                scene.nodes.emplace_back();
                if (!parseNode(scene, scene.nodes.back())) break;
            } else if (id == kSelection && haveInfo && !haveSelection) {
                if (!parseSelection(scene)) break;
                haveSelection = true;
            } else {
                fail(unexpected(id, "the scene"));
                break;
            }
            // A failed chunk breaks out before CloseChunk; the error is already recorded.
            reader_.CloseChunk();
        }
        // IO_ERROR from OpenChunk means a broken header or length. Any other end of the loop is
        // the normal end of the chunks.
        if (error_.empty() && result == IO_ERROR) fail(structureError());
        if (error_.empty() && !haveInfo) fail("the scene settings chunk is missing");
        if (error_.empty() && !haveSelection) fail("the selection chunk is missing (the file is cut short)");
        error = error_;
        return error_.empty();
    }

private:
    // Only the first failure is kept. Its position is given as a file offset, since the header
    // bytes are added back.
    void fail(const std::string& why) {
        if (error_.empty())
            error_ = "at byte " + std::to_string(kFileHeaderBytes + reader_.position()) + ": " + why;
    }

    std::string structureError() const {
        return "a chunk header is cut off or a chunk's length runs past its parent";
    }

    std::string unexpected(USHORT id, const char* where) const {
        return "unexpected chunk " + hex(id) + " in " + where;
    }

    // The chunk must be a data chunk of exactly sizeof(T) bytes, fully read; a longer chunk is as
    // wrong as a short one.
    template <typename T> bool readFixed(T& value, const char* what) {
        if (reader_.CurChunkType() != DATA_CHUNK || reader_.CurChunkLength() != sizeof(T) ||
            !readExact(&reader_, &value, sizeof(T))) {
            fail(std::string(what) + ": expected " + std::to_string(sizeof(T)) + " bytes, found " +
                 std::to_string(reader_.CurChunkLength()));
            return false;
        }
        return true;
    }

    bool payload(std::vector<std::uint8_t>& out, const char* what) {
        if (!readPayload(&reader_, out)) {
            fail(std::string(what) + ": not a data chunk");
            return false;
        }
        return true;
    }

    // Opens every child chunk of the open chunk in turn; body handles one and returns false to stop.
    template <typename Body> bool children(const char* where, Body body) {
        IOResult result;
        while ((result = reader_.OpenChunk()) == IO_OK) {
            const bool ok = body(reader_.CurChunkID());
            // The chunk is closed even when the body fails, before the failure is passed up.
            reader_.CloseChunk();
            if (!ok) return false;
        }
        if (result == IO_ERROR) {
            fail(structureError() + " (in " + where + ")");
            return false;
        }
        return true;
    }

    // Each child kind is accepted at most once. The ids, name and transform are required; the keys
    // and object are optional.
    bool parseNode(SceneRecord& scene, NodeFileRecord& node) {
        bool haveIds = false, haveName = false, haveTransform = false;
        const bool ok = children("a node", [&](USHORT id) {
            if (id == kNodeIds && !haveIds) return haveIds = readFixed(node.ids, "node ids");
            if (id == kNodeName && !haveName) {
                std::vector<std::uint8_t> text;
                if (!payload(text, "node name")) return false;
                node.name.assign(text.begin(), text.end());
                // Names are C strings to the host: one cut at a NUL would be another node's name.
                if (node.name.find('\0') != std::string::npos) {
                    fail("a node's name holds a NUL byte");
                    return false;
                }
                return haveName = true;
            }
            if (id == kNodeTransform && !haveTransform)
                return haveTransform = readFixed(node.transform, "node transform");
            // A second keys chunk is refused because a first one must hold at least one key, so
            // node.keys is no longer empty.
            if (id == kNodeKeys && node.keys.empty()) return parseKeys(node);
            if (id == kNodeObject && !node.object) {
                node.object = std::make_unique<TargetRecord>();
                const std::string where =
                    haveName ? "the object of node \"" + node.name + "\"" : "a node's object";
                // A node's object must be of a class that makesSceneObjects accepts, which
                // buildScene relies on when it treats the record as an Object.
                return parseTarget(*node.object, where, makesSceneObjects, "a scene object");
            }
            fail(unexpected(id, "a node"));
            return false;
        });
        if (!ok) return false;
        if (!haveIds || !haveName || !haveTransform) {
            fail("a node lacks its " + std::string(!haveIds ? "ids" : (!haveName ? "name" : "transform")));
            return false;
        }
        const std::string label = "node \"" + node.name + "\"";
        if (node.ids.handle == 0) {
            fail(label + " has handle 0, which belongs to the root");
            return false;
        }
        // The handle is inserted before the parent test, so a node naming itself as parent must be
        // refused explicitly. Requiring the parent to be an earlier node lets the build adopt each
        // node as it is created.
        if (!handles_.insert(node.ids.handle).second) {
            fail(label + " repeats handle " + std::to_string(node.ids.handle));
            return false;
        }
        if (node.ids.parent != 0 &&
            (node.ids.parent == node.ids.handle || !handles_.count(node.ids.parent))) {
            fail(label + " names parent handle " + std::to_string(node.ids.parent) +
                 ", which no earlier node has");
            return false;
        }
        return true;
    }

    // A 32-bit count followed by that many fixed-size records, filling the whole chunk.
    template <typename T> bool readCounted(std::vector<T>& out, const char* what) {
        std::vector<std::uint8_t> data;
        if (!payload(data, what)) return false;
        ByteSource in(data);
        std::uint32_t count = 0;
        // The division test comes first, so count · sizeof(T) is compared only for counts that
        // already fit. With 12 bytes remaining and 4-byte records, a count of 3 passes and a count
        // of 4 fails.
        if (!in.get(count) || in.remaining() / sizeof(T) < count || in.remaining() != count * sizeof(T)) {
            fail(std::string(what) + ": the count does not match the chunk's length");
            return false;
        }
        out.resize(count);
        // A zero count reads nothing; data() of an empty vector is not used.
        return count == 0 || in.getBytes(out.data(), count * sizeof(T));
    }

    bool parseKeys(NodeFileRecord& node) {
        if (!readCounted(node.keys, "transform keys")) return false;
        // An empty keys chunk is refused, matching what the saver writes.
        if (node.keys.empty()) fail("transform keys: the chunk holds no key");
        return !node.keys.empty();
    }

    // An object or texture map: its class must be loaded and of the kind `fits` takes (`kind` names it).
    bool parseTarget(TargetRecord& target, const std::string& where, bool (*fits)(SClass_ID),
                     const char* kind) {
        // Depth is checked before recursing, so at most 64 targets are ever being parsed one
        // inside another.
        if (depth_ == kMaxTargetNesting) {
            fail(where + ": texture maps nest deeper than " + std::to_string(kMaxTargetNesting) + " levels");
            return false;
        }
        ++depth_;
        const bool ok = parseTargetChunks(target, where, fits, kind);
        --depth_;
        return ok;
    }

    // Within a target, the class comes first, any number of blocks follow, and the data chunk ends
    // it.
    bool parseTargetChunks(TargetRecord& target, const std::string& where, bool (*fits)(SClass_ID),
                           const char* kind) {
        bool haveClass = false, haveData = false;
        const bool ok = children(where.c_str(), [&](USHORT id) {
            if (id == kTargetClass && !haveClass) {
                std::uint32_t ids[3];
                if (!readFixed(ids, "class id")) return false;
                target.desc = findClass(ids[0], Class_ID(ids[1], ids[2]));
                const std::string name =
                    "class " + hex(ids[1]) + " " + hex(ids[2]) + " (super class " + hex(ids[0]) + ")";
                if (!target.desc) {
                    fail(name + " is not loaded");
                    return false;
                }
                // The record is built into what the place holds: a class of another kind would be taken
                // for one it is not.
                if (!fits(ids[0])) {
                    fail(where + ": " + name + " \"" + os::utf16ToUtf8(target.desc->ClassName()) +
                         "\" is not " + kind);
                    return false;
                }
                return haveClass = true;
            }
            if (id == kTargetBlock && haveClass && !haveData) {
                target.blocks.emplace_back();
                return parseBlock(target.blocks.back());
            }
            if (id == kTargetData && haveClass && !haveData) {
                // The reader's position is just past this chunk's header and relative to the chunk
                // stream. Stepping back one header and forward over the file header gives the file
                // offset of the header itself.
                const std::size_t start = kFileHeaderBytes + reader_.position() - kChunkHeaderBytes;
                const std::size_t length = kChunkHeaderBytes + std::size_t(reader_.CurChunkLength());
                // The data is copied whole, header included, without being read here. Its content
                // is checked only at build time, by the object's Load.
                target.dataChunk.assign(bytes_.begin() + std::ptrdiff_t(start),
                                        bytes_.begin() + std::ptrdiff_t(start + length));
                return haveData = true;
            }
            fail(unexpected(id, where.c_str()));
            return false;
        });
        if (ok && (!haveClass || !haveData)) {
            fail(where + " lacks its " + (!haveClass ? "class id" : "data chunk"));
            return false;
        }
        return ok;
    }

    // The block id must come before any parameter.
    bool parseBlock(BlockRecord& block) {
        bool haveId = false;
        return children("a parameter block", [&](USHORT id) {
            if (id == kBlockId && !haveId) return haveId = readFixed(block.id, "parameter block id");
            if (id == kBlockParam && haveId) {
                block.params.emplace_back();
                return parseParam(block.params.back());
            }
            fail(unexpected(id, "a parameter block"));
            return false;
        });
    }

    // The value comes first; one nested texture map may follow it.
    bool parseParam(ParamRecord& param) {
        bool haveValue = false;
        return children("a parameter", [&](USHORT id) {
            if (id == kParamValue && !haveValue) {
                std::vector<std::uint8_t> data;
                if (!payload(data, "parameter value")) return false;
                ByteSource in(data);
                if (!in.get(param.id) || !in.get(param.type)) {
                    fail("parameter value: cut short");
                    return false;
                }
                // Skips the 8 bytes of id and type already read; the rest is interpreted at build
                // time by the type.
                param.value.assign(data.begin() + 8, data.end());
                return haveValue = true;
            }
            if (id == kParamTarget && haveValue && !param.target) {
                param.target = std::make_unique<TargetRecord>();
                return parseTarget(*param.target, "a texture map", isTextureMap, "a texture map");
            }
            fail(unexpected(id, "a parameter"));
            return false;
        });
    }

    // Selection is the last chunk, so every node's handle is known here. Repeated handles are not
    // refused.
    bool parseSelection(SceneRecord& scene) {
        if (!readCounted(scene.selection, "selection")) return false;
        for (std::uint32_t handle : scene.selection) {
            if (!handles_.count(handle)) {
                fail("selection names handle " + std::to_string(handle) + ", which no node has");
                return false;
            }
        }
        return true;
    }

    static bool isTextureMap(SClass_ID superClass) { return superClass == TEXMAP_CLASS_ID; }

    const std::vector<std::uint8_t>& bytes_;
    // Walks only the chunk stream after the file header.
    ChunkReader reader_;
    std::string error_;
    int depth_ = 0; // objects and texture maps being parsed, one inside the other
    std::unordered_set<std::uint32_t> handles_; // of the nodes parsed so far
};

// --- Building the scene from records --------------------------------------------------------------------

ReferenceTarget* createTarget(const TargetRecord& record, std::string& error);

// A parameter whose id is no longer declared with the saved type is skipped silently. A bad node
// list sets error, which makes createTarget drop the whole object.
void applyParam(IParamBlock2* block, const ParamRecord& param, std::string& error) {
    const ParamID id = ParamID(param.id);
    if (block->GetParameterType(id) != ParamType2(param.type)) return; // no longer declared this way
    std::vector<std::uint8_t> value = param.value;
    ByteSource in(value);
    switch (valueKind(param.type)) {
    case ValueKind::TextureMap:
        if (param.target) {
            ReferenceTarget* map = createTarget(*param.target, error);
            // A created target that is not a texture map is deleted rather than set into the slot.
            if (map && map->SuperClassID() == TEXMAP_CLASS_ID) {
                block->SetValue(id, 0, static_cast<Texmap*>(map));
            } else if (map) {
                map->DeleteThis();
            }
        }
        break;
    case ValueKind::NodeTable: {
        std::uint32_t count = 0;
        // The entries must fill the rest of the value exactly: 4 bytes per handle.
        if (!in.get(count) || in.remaining() != std::size_t(count) * sizeof(std::uint32_t)) {
            error =
                "node list parameter " + std::to_string(param.id) + ": the count does not match its entries";
            break;
        }
        std::vector<ULONG> handles(count);
        for (ULONG& handle : handles) {
            std::uint32_t stored = 0;
            // This cannot run short, since the length was checked above.
            in.get(stored);
            handle = stored;
        }
        detail::setNodeListHandles(*block, id, handles);
        break;
    }
    case ValueKind::Float: {
        float f = 0.0f;
        // A value too short for its kind leaves the parameter as created, with no error.
        if (in.get(f)) block->SetValue(id, 0, f);
        break;
    }
    case ValueKind::Point: {
        Point3 p;
        if (in.get(p)) block->SetValue(id, 0, p);
        break;
    }
    default: {
        std::int32_t i = 0;
        if (in.get(i)) block->SetValue(id, 0, int(i));
        break;
    }
    }
}

// Blocks are matched by id, and a saved block the object no longer has is skipped. Any error
// recorded on the way, including one from a parameter or a nested map, deletes the object and
// returns null.
ReferenceTarget* createTarget(const TargetRecord& record, std::string& error) {
    auto* target = static_cast<ReferenceTarget*>(record.desc->Create(TRUE));
    if (!target) {
        error = "class \"" + os::utf16ToUtf8(record.desc->ClassName()) + "\" created nothing";
        return nullptr;
    }
    for (const BlockRecord& block : record.blocks) {
        IParamBlock2* pb = target->GetParamBlockByID(BlockID(block.id));
        if (!pb) continue;
        for (const ParamRecord& param : block.params)
            applyParam(pb, param, error);
    }
    // Opening the stored chunk places a fresh reader inside it, so Load reads the object's own
    // children as it would from the file.
    ChunkReader reader(record.dataChunk.data(), record.dataChunk.size());
    IOResult result = reader.OpenChunk();
    if (result == IO_OK) result = target->Load(&reader);
    // Only IO_ERROR is reported; any other result is taken as success.
    if (result == IO_ERROR && error.empty())
        error = "an object of class \"" + os::utf16ToUtf8(record.desc->ClassName()) +
                "\" refused its data (damaged, or saved by an object of another class)";
    if (!error.empty()) {
        target->DeleteThis();
        return nullptr;
    }
    return target;
}

// Nodes are created in file order. The parser has already checked that each parent came earlier,
// so the lookup by handle finds it.
bool buildScene(const SceneRecord& scene, std::string& error) {
    HostState& state = hostState();
    // Time settings are applied before any node or key is created.
    SetFrameRate(scene.info.frameRate);
    SetTicksPerFrame(scene.info.ticksPerFrame);
    state.animRange = Interval(scene.info.rangeStart, scene.info.rangeEnd);
    for (const NodeFileRecord& record : scene.nodes) {
        Object* object = nullptr;
        if (record.object) {
            ReferenceTarget* target = createTarget(*record.object, error);
            if (!target) {
                error = "node \"" + record.name + "\": " + error;
                return false;
            }
            // The parser admitted only classes accepted by makesSceneObjects, which the cast to
            // Object relies on.
            object = static_cast<Object*>(target);
        }
        INode* node = NodeRecord::create(record.ids.handle);
        state.adopt(node, record.ids.parent ? state.nodesByHandle.at(record.ids.parent) : nullptr);
        NodeRecord& r = NodeRecord::of(node);
        node->SetName(os::utf8ToUtf16(record.name).c_str());
        r.hidden = record.ids.hidden != 0;
        r.vertTicks = record.ids.vertTicks;
        r.cvertMode = record.ids.cvertMode;
        r.shadeCVerts = record.ids.shadeCVerts;
        const float* m = record.transform.tm;
        // The 12 floats are rebuilt in the row order in which they were saved.
        r.staticTM = Matrix3(Point3(m[0], m[1], m[2]), Point3(m[3], m[4], m[5]), Point3(m[6], m[7], m[8]),
                             Point3(m[9], m[10], m[11]));
        r.offsetPos = Point3(record.transform.offsetPos);
        const float* q = record.transform.offsetRot;
        r.offsetRot = Quat(q[0], q[1], q[2], q[3]);
        std::vector<TransformKey> keys;
        for (const StoredKey& stored : record.keys) {
            TransformKey key;
            key.time = stored.time;
            key.position = Point3(stored.position);
            key.rotation =
                Quat(stored.rotation[0], stored.rotation[1], stored.rotation[2], stored.rotation[3]);
            key.scale = Point3(stored.scale);
            keys.push_back(key);
        }
        // In time order, one key per time, as the interpolation needs them (an edited file may hold
        // them otherwise).
        if (!keys.empty()) setTransformKeys(node, std::move(keys));
        // The object is attached last, after name, transform and keys are set.
        if (object) node->SetObjectRef(object);
    }
    // Every selection handle was checked against the parsed nodes, so at() finds each one.
    for (std::uint32_t handle : scene.selection)
        state.selection.push_back(state.nodesByHandle.at(handle));
    state.time = scene.info.time;
    return true;
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    // A scene file is read whole: a device or pipe named as one would be read for ever.
    if (!kfx::os::isOrdinaryFile(path, kSceneFileLimit, error)) {
        // isOrdinaryFile may refuse without an explanation; a missing file is then assumed.
        if (error.empty()) error = "cannot open: no such file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // The whole file is read into memory; the size limit was checked above.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "read error";
        return false;
    }
    return true;
}

} // namespace

// The pre-save and post-save notifications are sent on every path, including failure. The bytes
// are built fully in memory before the file is opened, and the scene's path is updated only on
// success.
bool saveSceneFile(const std::string& path, std::string& error) {
    BroadcastNotification(NOTIFY_FILE_PRE_SAVE);
    std::vector<std::uint8_t> bytes;
    std::string why;
    bool ok = buildSceneBytes(bytes, why);
    if (ok) {
        kfx::os::FileReplacement file(path);
        if (!file.file()) {
            why = file.problem();
        } else if (std::fwrite(bytes.data(), 1, bytes.size(), file.file()) != bytes.size()) {
            why = std::string("cannot write: ") + std::strerror(errno);
        } else if (!file.commit()) {
            why = file.problem();
        }
        ok = why.empty();
    }
    if (ok) {
        setSceneFilePath(path);
    } else {
        error = path + ": " + why;
    }
    BroadcastNotification(NOTIFY_FILE_POST_SAVE);
    return ok;
}

// Reading, the header checks and the parse all finish before the open notifications or the
// clearing of the scene, so a bad file leaves the scene untouched.
bool loadSceneFile(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!readFile(path, bytes, why)) {
        error = path + ": " + why;
        return false;
    }
    std::uint32_t version = 0;
    // The version is read only when the header fits; a 3-byte file is reported as lacking the
    // signature.
    if (bytes.size() >= kFileHeaderBytes)
        std::memcpy(&version, bytes.data() + sizeof kSignature, sizeof version);
    if (bytes.empty()) {
        why = "the file is empty";
    } else if (bytes.size() < kFileHeaderBytes ||
               std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        why = "not a kfx scene file (the signature is missing)";
    } else if (version != kFormatVersion) {
        why = "scene format version " + std::to_string(version) +
              " is not supported (this host reads version " + std::to_string(kFormatVersion) + ")";
    }
    SceneRecord scene;
    // Parsing runs only when the header checks passed; the parser's constructor needs a full
    // header.
    if (why.empty()) SceneParser(bytes).parse(scene, why);
    if (!why.empty()) {
        error = path + ": " + why;
        return false;
    }
    BroadcastNotification(NOTIFY_FILE_PRE_OPEN);
    newScene();
    if (!buildScene(scene, why)) {
        // A build that fails partway deletes the nodes made so far, and the post-open notification
        // is still sent.
        hostState().deleteAllNodes();
        error = path + ": " + why;
        BroadcastNotification(NOTIFY_FILE_POST_OPEN);
        return false;
    }
    setSceneFilePath(path);
    BroadcastNotification(NOTIFY_FILE_POST_OPEN);
    return true;
}

} // namespace kfx::max
