// The role lists of scene nodes, kept by handle so that they survive renames and hold no node pointer
// that a deletion could leave dangling: a deleted node's handle simply stops resolving.
#include "object/scene/scene_node_lists.h"

#include "object/scene/fluid_object.h"
#include "platform/os/text.h"

#include <inode.h>
#include <maxapi.h>
#include <triobj.h>

#include <algorithm>

namespace {

// Fill-shape labels are cut to this many UTF-16 units by cutLabel.
constexpr std::size_t kLabelUnits = 128;
// Valid material kinds are 0..14: storeKind turns any other kind into 0, while setAllNodeKinds
// ignores it.
constexpr int kNodeKinds = 15;

// All role lists live in one process-wide instance. Both change counters start at 1. emitterType
// and emitterStrength are the defaults that addSelectedEmitters gives to new entries.
struct NodeLists {
    std::vector<ULONG> colliders;
    // Advances once per changing call, not once per handle: adding three selected nodes in one
    // call moves it by one.
    std::int32_t colliderCounter = 1;
    std::vector<ULONG> fillShapes;
    std::u16string fillLabel;
    std::vector<FloaterState> floaters;
    std::vector<NodeKindEntry> kinds;
    // Advances on every kind-setting call, even when the stored value does not change.
    std::int32_t kindCounter = 1;
    std::vector<EmitterEntry> emitters;
    std::int32_t emitterType = 0;
    float emitterStrength = 1.0f;
};

// A function-local static, built on first use, so every accessor shares the same lists.
NodeLists& lists() {
    static NodeLists state;
    return state;
}

bool listed(const std::vector<ULONG>& list, ULONG handle) {
    return std::find(list.begin(), list.end(), handle) != list.end();
}

// Returns 0 for an index out of range, which callers read as no node.
ULONG at(const std::vector<ULONG>& list, int index) {
    return index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : 0;
}

// The selected nodes in selection order; none without the host.
std::vector<INode*> selectedNodes() {
    std::vector<INode*> nodes;
    Interface* ip = GetCOREInterface();
    if (!ip) return nodes;
    for (int i = 0; i < ip->GetSelNodeCount(); ++i)
        if (INode* node = ip->GetSelNode(i)) nodes.push_back(node);
    return nodes;
}

bool isFluidNode(INode* node) {
    return isFluidObject(node->GetObjectRef());
}

// Falls back to "(node)" when the handle no longer resolves or the node's name is empty.
std::string nodeName(ULONG handle) {
    Interface* ip = GetCOREInterface();
    INode* node = ip && handle ? ip->GetINodeByHandle(handle) : nullptr;
    const MCHAR* name = node ? node->GetName() : nullptr;
    return name && name[0] ? kfx::os::utf16ToUtf8(name) : std::string("(node)");
}

// A linear search by handle; -1 when the handle is not listed.
int floaterIndex(ULONG handle) {
    const std::vector<FloaterState>& floaters = lists().floaters;
    for (std::size_t i = 0; i < floaters.size(); ++i)
        if (floaters[i].handle == handle) return int(i);
    return -1;
}

int emitterIndex(ULONG handle) {
    const std::vector<EmitterEntry>& emitters = lists().emitters;
    for (std::size_t i = 0; i < emitters.size(); ++i)
        if (emitters[i].handle == handle) return int(i);
    return -1;
}

// Converts to UTF-16 and cuts to 128 units. With 130 units where unit 128 is a high surrogate, the
// cut keeps 127 units so no pair is split.
std::u16string cutLabel(const std::string& text) {
    std::u16string label = kfx::os::utf8ToUtf16(text);
    if (label.size() > kLabelUnits) {
        std::size_t keep = kLabelUnits;
        if (label[keep - 1] >= 0xD800 && label[keep - 1] <= 0xDBFF) --keep; // never half a pair
        label.resize(keep);
    }
    return label;
}

} // namespace

// Fluid nodes and handles already listed are skipped. The counter steps only if at least one
// handle was appended.
void addSelectedColliders() {
    NodeLists& l = lists();
    bool appended = false;
    for (INode* node : selectedNodes()) {
        const ULONG handle = node->GetHandle();
        if (isFluidNode(node) || listed(l.colliders, handle)) continue;
        l.colliders.push_back(handle);
        appended = true;
    }
    if (appended) ++l.colliderCounter;
}

// Used by the payload loader, which adds one handle per call, so each added handle steps the
// counter.
void addCollider(ULONG handle) {
    NodeLists& l = lists();
    if (handle == 0 || listed(l.colliders, handle)) return;
    l.colliders.push_back(handle);
    ++l.colliderCounter;
}

// An empty list returns early, so clearing it does not step the counter and trigger a voxeliser
// rebuild.
void clearColliders() {
    NodeLists& l = lists();
    if (l.colliders.empty()) return;
    ++l.colliderCounter;
    l.colliders.clear();
}

int colliderCount() {
    return int(lists().colliders.size());
}

ULONG colliderHandle(int index) {
    return at(lists().colliders, index);
}

std::int32_t colliderChangeCounter() {
    return lists().colliderCounter;
}

// Returns the number of floaters, not the number of handles removed. Each removed handle steps the
// counter once.
int removeFloatersFromColliders() {
    NodeLists& l = lists();
    for (const FloaterState& floater : l.floaters) {
        const auto found = std::find(l.colliders.begin(), l.colliders.end(), floater.handle);
        if (found == l.colliders.end()) continue;
        l.colliders.erase(found);
        ++l.colliderCounter;
    }
    return int(l.floaters.size());
}

// Replaces the list with the selection minus fluid nodes. Three shapes, the first named Box, give
// the label "Box  (+2 more)". If every selected node was a fluid node, the list and the label both
// end up empty.
void pickFillShapes() {
    const std::vector<INode*> selection = selectedNodes();
    if (selection.empty()) return;
    NodeLists& l = lists();
    l.fillShapes.clear();
    for (INode* node : selection)
        if (!isFluidNode(node) && !listed(l.fillShapes, node->GetHandle()))
            l.fillShapes.push_back(node->GetHandle());
    if (l.fillShapes.empty()) {
        l.fillLabel.clear();
        return;
    }
    std::string label = nodeName(l.fillShapes.front());
    if (l.fillShapes.size() > 1) label += "  (+" + std::to_string(l.fillShapes.size() - 1) + " more)";
    l.fillLabel = cutLabel(label);
}

// The label is left as it was, even though the list grows.
void addFillShape(ULONG handle) {
    NodeLists& l = lists();
    if (handle != 0 && !listed(l.fillShapes, handle)) l.fillShapes.push_back(handle);
}

void clearFillShapes() {
    lists().fillShapes.clear();
    lists().fillLabel.clear();
}

int fillShapeCount() {
    return int(lists().fillShapes.size());
}

ULONG fillShapeHandle(int index) {
    return at(lists().fillShapes, index);
}

ULONG firstFillShape() {
    return fillShapeHandle(0);
}

const std::u16string& fillShapeLabel() {
    return lists().fillLabel;
}

// Each node is evaluated at time 0 to test whether it converts to a triangle mesh. The rest
// transform copies the four rows of its time-0 transform, three values per row.
void addSelectedFloaters() {
    NodeLists& l = lists();
    for (INode* node : selectedNodes()) {
        const ULONG handle = node->GetHandle();
        const bool known = floaterIndex(handle) >= 0;
        Object* object = node->EvalWorldState(0, TRUE).obj;
        if (known || !object || !object->CanConvertToType(triObjectClassID)) continue;
        FloaterState state;
        state.handle = handle;
        const Matrix3 rest = node->GetNodeTM(0);
        for (int row = 0; row < 4; ++row)
            for (int axis = 0; axis < 3; ++axis)
                state.restTransform[row][axis] = rest.GetRow(row)[axis];
        state.restValid = 1;
        l.floaters.push_back(state);
    }
}

// Motion stays zero and restValid stays 0, because no transform is read for a loaded handle.
void addFloater(ULONG handle) {
    NodeLists& l = lists();
    if (handle == 0 || floaterIndex(handle) >= 0) return;
    FloaterState state;
    state.handle = handle;
    l.floaters.push_back(state);
}

// Floaters are taken off the collider list first, because removeFloatersFromColliders reads the
// floater list and would find nothing after the clear.
void clearFloaters() {
    NodeLists& l = lists();
    if (l.floaters.empty()) return;
    removeFloatersFromColliders();
    l.floaters.clear();
}

int floaterCount() {
    return int(lists().floaters.size());
}

ULONG floaterHandle(int index) {
    const std::vector<FloaterState>& floaters = lists().floaters;
    return index >= 0 && std::size_t(index) < floaters.size() ? floaters[std::size_t(index)].handle : 0;
}

// No bounds check is made, so callers must pass an index in 0..floaterCount() - 1.
FloaterState& floaterState(int index) {
    return lists().floaters[std::size_t(index)];
}

namespace {

// Gives a listed handle the kind or appends it; the caller advances the counter.
void storeKind(ULONG handle, int kind) {
    NodeLists& l = lists();
    // The unsigned comparison also catches negative kinds: -1 becomes a large value and stores 0.
    const std::int32_t stored = unsigned(kind) < unsigned(kNodeKinds) ? kind : 0;
    const auto found = std::find_if(l.kinds.begin(), l.kinds.end(),
                                    [handle](const NodeKindEntry& k) { return k.handle == handle; });
    if (found != l.kinds.end())
        found->kind = stored;
    else
        l.kinds.push_back({handle, stored});
}

} // namespace

// An empty selection changes nothing. Otherwise the counter steps once for the whole selection.
void setNodeKind(int kind) {
    const std::vector<INode*> selection = selectedNodes();
    if (selection.empty()) return;
    for (INode* node : selection)
        storeKind(node->GetHandle(), kind);
    ++lists().kindCounter;
}

// Lists the handle if it is new. The counter steps even when the kind was already stored.
void setKindOf(ULONG handle, int kind) {
    if (handle == 0) return;
    storeKind(handle, kind);
    ++lists().kindCounter;
}

// The counter steps even when no kinds are listed.
void setAllNodeKinds(int kind) {
    if (unsigned(kind) >= unsigned(kNodeKinds)) return;
    NodeLists& l = lists();
    for (NodeKindEntry& entry : l.kinds)
        entry.kind = kind;
    ++l.kindCounter;
}

void clearNodeKinds() {
    NodeLists& l = lists();
    if (l.kinds.empty()) return;
    ++l.kindCounter;
    l.kinds.clear();
}

int nodeKindCount() {
    return int(lists().kinds.size());
}

const std::vector<NodeKindEntry>& nodeKindEntries() {
    return lists().kinds;
}

std::int32_t nodeKindChangeCounter() {
    return lists().kindCounter;
}

// New entries take the current default type and strength and have no link. Listed handles and
// fluid nodes are skipped.
void addSelectedEmitters() {
    NodeLists& l = lists();
    for (INode* node : selectedNodes()) {
        const ULONG handle = node->GetHandle();
        if (emitterIndex(handle) < 0 && !isFluidNode(node))
            l.emitters.push_back({handle, l.emitterType, l.emitterStrength, 0});
    }
}

// The whole entry is replaced, including its type, strength and link. The emitters keep no change
// counter.
void putEmitterEntry(const EmitterEntry& entry) {
    if (entry.handle == 0) return;
    std::vector<EmitterEntry>& emitters = lists().emitters;
    const int index = emitterIndex(entry.handle);
    if (index >= 0)
        emitters[std::size_t(index)] = entry;
    else
        emitters.push_back(entry);
}

void clearEmitters() {
    lists().emitters.clear();
}

int emitterCount() {
    return int(lists().emitters.size());
}

ULONG emitterHandle(int index) {
    const std::vector<EmitterEntry>& emitters = lists().emitters;
    return index >= 0 && std::size_t(index) < emitters.size() ? emitters[std::size_t(index)].handle : 0;
}

const std::vector<EmitterEntry>& emitterEntries() {
    return lists().emitters;
}

// The new defaults apply to later additions, and every existing entry is overwritten as well.
void setEmitterTypeAndStrength(std::int32_t type, float strength) {
    NodeLists& l = lists();
    l.emitterType = type;
    l.emitterStrength = strength;
    for (EmitterEntry& entry : l.emitters) {
        entry.type = type;
        entry.strength = strength;
    }
}

// Every emitter is linked to the same handle; passing 0 unlinks them all.
void setEmitterLink(ULONG handle) {
    for (EmitterEntry& entry : lists().emitters)
        entry.link = handle;
}

// The node kinds and the emitter defaults are not touched.
void clearNodeRoles() {
    clearColliders();
    clearFloaters();
    clearEmitters();
    clearFillShapes();
}

// The kind counter steps only when kinds were listed.
void clearSceneNodeLists() {
    clearNodeRoles();
    clearNodeKinds();
}
