// INode: names, handles, hierarchy, keyed and static transforms, and the cached evaluation of its object.
// Transforms are relative to the parent and composed on request, so moving a parent moves its children.
#include "host_state.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdint>

using kfx::max::TransformKey;

namespace {

// Removes one node from the name index. Other nodes that share the name keep their entries, and
// the name's bucket is erased once it is empty, so a lookup never finds an empty list.
void forgetName(INode* node, const std::u16string& name) {
    auto& byName = kfx::max::hostState().nodesByName;
    const auto named = byName.find(name);
    if (named == byName.end()) return;
    std::erase(named->second, node);
    if (named->second.empty()) byName.erase(named);
}

} // namespace

// Each new node is indexed at once under its record's default name, so SetName and the destructor
// can always find it under its current name.
INode::INode() : record_(std::make_unique<NodeRecord>()) {
    kfx::max::hostState().nodesByName[record_->name].push_back(this);
}

// Takes the node out of the name index so the index never keeps a pointer to a destroyed node.
INode::~INode() {
    forgetName(this, record_->name);
}

// The handle is written after construction. The name index was already filled by the constructor.
INode* NodeRecord::create(ULONG handle) {
    INode* node = new INode();
    node->record_->handle = handle;
    return node;
}

// With no keys the static matrix holds. Before the first key or after the last, that end key is
// held. Between keys, position and scale blend linearly and rotation by Slerp. Example: keys at 0
// and 100 with t = 25 give u = 0.25, a quarter of the way from a to b.
Matrix3 NodeRecord::localTM(TimeValue t) const {
    if (keys.empty()) return staticTM;
    if (t <= keys.front().time) return kfx::max::composeTransform(keys.front());
    if (t >= keys.back().time) return kfx::max::composeTransform(keys.back());
    // upper_bound finds the first key later than t. The clamps above keep it off the first key and
    // short of the end, so next - 1 is valid. When t equals an inner key's time, a is that key and
    // u is 0.
    const auto next = std::upper_bound(
        keys.begin(), keys.end(), t, [](TimeValue time, const TransformKey& key) { return time < key.time; });
    const TransformKey& a = *(next - 1);
    const TransformKey& b = *next;
    // Keys may lie most of the 32-bit tick range apart: their distance is taken in 64 bits.
    const float u = float(double(std::int64_t(t) - a.time) / double(std::int64_t(b.time) - a.time));
    TransformKey blended;
    blended.time = t;
    blended.position = a.position + (b.position - a.position) * u;
    blended.scale = a.scale + (b.scale - a.scale) * u;
    blended.rotation = Slerp(a.rotation, b.rotation, u);
    return kfx::max::composeTransform(blended);
}

const MCHAR* INode::GetName() {
    return record_->name.c_str();
}

// A null name becomes the empty name. The old entry is removed first so the node is never listed
// under two names.
void INode::SetName(const MCHAR* s) {
    forgetName(this, record_->name);
    record_->name = s ? s : u"";
    kfx::max::hostState().nodesByName[record_->name].push_back(this);
}

ULONG INode::GetHandle() {
    return record_->handle;
}

BOOL INode::IsRootNode() {
    return this == kfx::max::hostState().root;
}

INode* INode::GetParentNode() {
    return record_->parent;
}

int INode::NumberOfChildren() {
    return int(record_->children.size());
}

INode* INode::GetChildNode(int i) {
    return i >= 0 && i < NumberOfChildren() ? record_->children[std::size_t(i)] : nullptr;
}

// Refuses a null child, this node, the root and any ancestor of this node.
void INode::AttachChild(INode* child, int keepTM) {
    if (!child || child == this || child->IsRootNode()) return;
    for (INode* up = this; up; up = up->GetParentNode())
        if (up == child) return; // would make a loop
    const TimeValue now = kfx::max::hostState().time;
    // The world matrix must be read before the parent changes, because GetNodeTM composes through
    // the current parent.
    const Matrix3 world = child->GetNodeTM(now);
    NodeRecord& c = *child->record_;
    if (c.parent) {
        auto& siblings = c.parent->record_->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    c.parent = this;
    record_->children.push_back(child);
    // Only an unkeyed child keeps its place: its new local matrix is its old world times the
    // inverse of the new parent's world. A keyed child keeps its local keys, so it follows the new
    // parent.
    if (keepTM && c.keys.empty()) c.staticTM = world * Inverse(GetNodeTM(now));
}

// Detaching means reparenting under the scene root. The root itself has nothing to leave.
void INode::Detach(TimeValue t, int keepTM) {
    if (IsRootNode()) return;
    kfx::max::hostState().rootNode()->AttachChild(this, keepTM);
}

Object* INode::GetObjectRef() {
    return record_->object;
}

// Sets the object through reference slot 0, which lands in SetReference below.
void INode::SetObjectRef(Object* obj) {
    ReplaceReference(0, obj);
}

RefTargetHandle INode::GetReference(int i) {
    return i == 0 ? record_->object : nullptr;
}

// Only slot 0 exists. A new object empties the cached state so the next EvalWorldState evaluates
// it afresh.
void INode::SetReference(int i, RefTargetHandle rtarg) {
    if (i != 0) return;
    record_->object = static_cast<Object*>(rtarg);
    InvalidateWS();
}

// The cached state is reused while the time lies inside the validity the object last reported. A
// node without an object returns a default state.
const ObjectState& INode::EvalWorldState(TimeValue time, BOOL) {
    NodeRecord& r = *record_;
    if (!r.object) {
        r.state = ObjectState();
        return r.state;
    }
    if (!r.stateValid.InInterval(time)) {
        r.state = r.object->Eval(time);
        r.stateValid = r.object->ObjectValidity(time);
    }
    return r.state;
}

void INode::InvalidateWS() {
    record_->stateValid.SetEmpty();
}

RefResult INode::NotifyRefChanged(const Interval&, RefTargetHandle, PartID& partID, RefMessage message,
                                  BOOL) {
    // Display and selection changes leave the evaluated geometry as it is.
    if (message == REFMSG_CHANGE && (partID & ~PartID(PART_DISPLAY | PART_SELECT)) != 0) InvalidateWS();
    return REF_SUCCEED;
}

// Composes the local matrix with the parent's world recursively. The root contributes nothing, so
// children of the root return their local matrix. A keyed node narrows the caller's interval to
// the single instant t, and keyed ancestors narrow it during the recursion.
Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
    const NodeRecord& r = *record_;
    if (valid && !r.keys.empty()) *valid &= Interval(t, t);
    const Matrix3 local = r.localTM(t);
    if (!r.parent || r.parent->IsRootNode()) return local;
    return local * r.parent->GetNodeTM(t, valid);
}

void INode::SetNodeTM(TimeValue t, Matrix3& tm) {
    NodeRecord& r = *record_;
    // Removes the parent's world from the given world matrix to get the local one. Under the root,
    // the matrix is used as given.
    const Matrix3 local = (!r.parent || r.parent->IsRootNode()) ? tm : tm * Inverse(r.parent->GetNodeTM(t));
    if (r.keys.empty()) {
        r.staticTM = local;
    } else {
        // For a keyed node the pose becomes a key at t. Because setTransformKeys keeps the last
        // key for each time, this key replaces one already at t.
        std::vector<TransformKey> keys = r.keys;
        keys.push_back(kfx::max::decomposeTransform(local, t));
        kfx::max::setTransformKeys(this, std::move(keys));
    }
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

// The offset, rotation and then translation, is applied in the node's space, before the node's
// world matrix.
Matrix3 INode::GetObjectTM(TimeValue time, Interval* valid) {
    Matrix3 offset;
    record_->offsetRot.MakeMatrix(offset);
    offset.SetTrans(record_->offsetPos);
    return offset * GetNodeTM(time, valid);
}

Point3 INode::GetObjOffsetPos() {
    return record_->offsetPos;
}
void INode::SetObjOffsetPos(Point3 p) {
    record_->offsetPos = p;
}
Quat INode::GetObjOffsetRot() {
    return record_->offsetRot;
}
void INode::SetObjOffsetRot(Quat q) {
    record_->offsetRot = q;
}

BOOL INode::IsHidden(DWORD, BOOL) {
    return record_->hidden ? TRUE : FALSE;
}
void INode::Hide(BOOL onOff) {
    record_->hidden = onOff != FALSE;
}

// Membership is a linear search of the host's selection list.
int INode::Selected() {
    const auto& selection = kfx::max::hostState().selection;
    return std::find(selection.begin(), selection.end(), this) != selection.end() ? 1 : 0;
}

int INode::GetVertTicks() {
    return record_->vertTicks;
}
void INode::SetVertTicks(int onOff) {
    record_->vertTicks = onOff;
}
int INode::GetCVertMode() {
    return record_->cvertMode;
}
void INode::SetCVertMode(int onOff) {
    record_->cvertMode = onOff;
}
int INode::GetShadeCVerts() {
    return record_->shadeCVerts;
}
void INode::SetShadeCVerts(int onOff) {
    record_->shadeCVerts = onOff;
}

namespace kfx::max {

// Scale is applied first, then rotation, then the key's position is set as the translation.
Matrix3 composeTransform(const TransformKey& key) {
    Matrix3 rotation;
    key.rotation.MakeMatrix(rotation);
    Matrix3 tm = ScaleMatrix(key.scale) * rotation;
    tm.SetTrans(key.position);
    return tm;
}

// Row lengths give the scale, and dividing each row by its scale leaves the rotation. Example:
// rows (2,0,0), (0,3,0), (0,0,-1) have determinant -6, so the scale is (2,3,-1) and the rotation
// rows come out as the identity.
TransformKey decomposeTransform(const Matrix3& tm, TimeValue time) {
    TransformKey key;
    key.time = time;
    key.position = tm.GetTrans();
    key.scale = Point3(tm.GetRow(0).Length(), tm.GetRow(1).Length(), tm.GetRow(2).Length());
    // A mirrored matrix keeps its reflection in the scale, so the rotation stays proper.
    if (tm.Determinant() < 0.0f) key.scale.z = -key.scale.z;
    Matrix3 rotation(tm);
    for (int i = 0; i < 3; ++i)
        if (key.scale[i] != 0.0f) rotation.SetRow(i, tm.GetRow(i) / key.scale[i]);
    key.rotation = Quat(rotation);
    return key;
}

// stable_sort keeps equal times in the order they were given, and the loop keeps the last key for
// each time. localTM's binary search relies on the sorted order.
void setTransformKeys(INode* node, std::vector<TransformKey> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TransformKey& a, const TransformKey& b) { return a.time < b.time; });
    std::vector<TransformKey> unique;
    for (const TransformKey& key : keys) {
        if (!unique.empty() && unique.back().time == key.time) {
            unique.back() = key;
        } else {
            unique.push_back(key);
        }
    }
    NodeRecord::of(node).keys = std::move(unique);
}

const std::vector<TransformKey>& transformKeys(INode* node) {
    return NodeRecord::of(node).keys;
}

// A null node gives the empty string. Otherwise the UTF-16 name is converted to UTF-8.
std::string nodeName(INode* node) {
    return node ? os::utf16ToUtf8(node->GetName()) : std::string();
}

} // namespace kfx::max
