// Parameter blocks: reading the variable-argument descriptor, the owner-class registry of descriptors,
// automatic blocks, and IParamBlock2's typed values with change notification.
// The registry lives here rather than in ClassDesc2 because descriptors may be constructed (static
// initialisation of a plug-in) before the class descriptor that owns them.
#include "iparamb2.h"
#include "imtl.h"
#include "node_list_values.h"
#include "kfx_max_host.h"
#include "maxapi.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdarg>

namespace {

using kfx::max::ValueKind;

// Storage of a parameter's value: bools are ints, as in the SDK; node lists are lists of node handles;
// strings and other tables are not kept.
enum StorageKind { kIntValue, kFloatValue, kPointValue, kRefValue, kNodeList, kUnsupported };

// Maps a parameter type to how its value is stored: for example TYPE_ANGLE is a Float kind and
// stored as a float, while TYPE_POINT3_BV is a Point kind yet reported unsupported, as are strings
// and every type valueKind calls Other.
StorageKind kindOf(int type) {
    switch (kfx::max::valueKind(type)) {
    case ValueKind::Int:
    case ValueKind::Bool:
        return kIntValue;
    case ValueKind::Float:
        return kFloatValue;
    case ValueKind::Point:
        return type == TYPE_POINT3_BV ? kUnsupported : kPointValue;
    case ValueKind::TextureMap:
        return kRefValue;
    case ValueKind::NodeTable:
        return kNodeList;
    default:
        return kUnsupported;
    }
}

// The registry holds raw, unowned pointers in registration order; it is a function-local static so
// that descriptors built during static initialisation can add themselves, and each descriptor's
// destructor takes itself out.
std::vector<ParamBlockDesc2*>& descriptors() {
    static std::vector<ParamBlockDesc2*> list;
    return list;
}

// Reads one p_ui control; false for a control whose arguments this host does not know.
bool readControl(ParamDef& def, va_list& ap) {
    // The control type comes first, and each case then reads exactly the arguments that control
    // carries, in order; reading one too many or too few would shift every later tag of the
    // va_list.
    def.ctrlType = va_arg(ap, int);
    switch (def.ctrlType) {
    case TYPE_SPINNER:
        def.editType = va_arg(ap, int);
        def.ctrlIDs.push_back(va_arg(ap, int));
        def.ctrlIDs.push_back(va_arg(ap, int));
        // A float passed through variable arguments is promoted to double, so it is read as double
        // and narrowed.
        def.spinScale = float(va_arg(ap, double));
        return true;
    case TYPE_RADIO: {
        const int count = va_arg(ap, int);
        for (int i = 0; i < count; ++i)
            def.ctrlIDs.push_back(va_arg(ap, int));
        // A negative count reads no ids and reports the control as unreadable.
        return count >= 0;
    }
    case TYPE_SINGLECHEKBOX:
    case TYPE_COLORSWATCH:
    case TYPE_EDITBOX:
    case TYPE_CHECKBUTTON:
    case TYPE_TEXMAPBUTTON:
        def.ctrlIDs.push_back(va_arg(ap, int));
        return true;
    case TYPE_NODELISTBOX:
        // The list box, then the add, replace and delete buttons (0: no such button).
        for (int i = 0; i < 4; ++i)
            def.ctrlIDs.push_back(va_arg(ap, int));
        return true;
    case TYPE_INT_COMBOBOX: {
        def.ctrlIDs.push_back(va_arg(ap, int));
        const int count = va_arg(ap, int);
        for (int i = 0; i < count; ++i)
            def.stringIDs.push_back(va_arg(ap, int));
        return count >= 0;
    }
    default:
        // With an unknown control the number of its arguments is unknown, so the caller must stop
        // parsing.
        return false;
    }
}

// Reads the default or a range bound of the parameter's kind.
void readValue(const ParamDef& def, va_list& ap, int& i, float& f, Point3& p) {
    // Only int, float and point kinds read anything; texture maps and node lists leave the outputs
    // untouched.
    switch (kindOf(def.type)) {
    case kIntValue:
        i = va_arg(ap, int);
        break;
    case kFloatValue:
        f = float(va_arg(ap, double));
        break;
    case kPointValue:
        // An RGBA value arrives as a Color and is kept as a Point3; every other point kind arrives
        // as a Point3.
        p = def.type == TYPE_RGBA ? Point3(va_arg(ap, Color)) : va_arg(ap, Point3);
        break;
    default:
        break;
    }
}

} // namespace

namespace kfx::max {

// Types not listed here give Other, which kindOf turns into an unsupported parameter.
ValueKind valueKind(int type) {
    switch (type) {
    case TYPE_INT:
    case TYPE_TIMEVALUE:
    case TYPE_RADIOBTN_INDEX:
    case TYPE_INDEX:
        return ValueKind::Int;
    case TYPE_BOOL:
        return ValueKind::Bool;
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
    case TYPE_COLOR_CHANNEL:
        return ValueKind::Float;
    case TYPE_RGBA:
    case TYPE_POINT3:
    case TYPE_POINT3_BV:
        return ValueKind::Point;
    case TYPE_STRING:
    case TYPE_FILENAME:
        return ValueKind::String;
    case TYPE_TEXMAP:
        return ValueKind::TextureMap;
    case TYPE_INODE_TAB:
        return ValueKind::NodeTable;
    default:
        return ValueKind::Other;
    }
}

} // namespace kfx::max

// Parses the descriptor's variable arguments: optional header values as the flags require, then
// parameter records each ending in p_end, then a closing p_end. The first problem is written to
// parseError_ and ends parsing, leaving the parameters accepted before it in paramdefs.
ParamBlockDesc2::ParamBlockDesc2(BlockID id, const MCHAR* internalName, StringResID localName,
                                 ClassDesc2* owner, int flagBits, ...)
    : ID(id), int_name(internalName), local_name(localName), cd(owner), flags(flagBits) {
    va_list ap;
    va_start(ap, flagBits);
    // Every caller of fail stops reading right after, so parseError_ holds only the first message.
    const auto fail = [&](const std::string& why) {
        parseError_ = "parameter block \"" + kfx::os::utf16ToUtf8(int_name) + "\": " + why;
    };
    const int known = P_AUTO_CONSTRUCT | P_AUTO_UI | P_VERSION | P_CALLSETS_ON_LOAD | P_CLASS_PARAMS;
    // With unknown flag bits the shape of the remaining arguments cannot be known, so nothing
    // after the flags is read.
    if (flags & ~known) {
        char text[64];
        std::snprintf(text, sizeof text, "descriptor flags 0x%x are not supported", unsigned(flags & ~known));
        fail(text);
    } else {
        // The header values must be read in this order: version, reference number, then the five
        // rollout values.
        if (flags & P_VERSION) version = va_arg(ap, int);
        if (flags & P_AUTO_CONSTRUCT) ref_no = va_arg(ap, int);
        if (flags & P_AUTO_UI) {
            dlg_template = va_arg(ap, int);
            title = va_arg(ap, int);
            flag_mask = va_arg(ap, int);
            rollup_flags = va_arg(ap, int);
            dlgProc = va_arg(ap, ParamMap2UserDlgProc*);
        }
        for (;;) {
            const int paramId = va_arg(ap, int);
            if (paramId == p_end) break;
            // A negative value here is a tag where a parameter id or p_end was expected.
            if (paramId < 0) {
                fail("expected a parameter id or p_end, found tag " + std::to_string(paramId));
                break;
            }
            ParamDef def;
            def.ID = ParamID(paramId);
            def.int_name = va_arg(ap, const MCHAR*);
            def.type = ParamType2(va_arg(ap, int));
            const std::string name = "parameter \"" + kfx::os::utf16ToUtf8(def.int_name) + "\"";
            if (kindOf(def.type) == kUnsupported) {
                fail(name + ": type " + std::to_string(int(def.type)) + " is not supported");
                break;
            }
            // Duplicates are checked against the parameters already accepted, so the second record
            // with an id is the one rejected.
            if (IDtoIndex(def.ID) >= 0) {
                fail(name + ": id " + std::to_string(paramId) + " is used twice");
                break;
            }
            // A list parameter names its initial size before its flags; lists here start empty.
            if (def.type & TYPE_TAB) va_arg(ap, int);
            def.flags = va_arg(ap, int);
            def.local_name = va_arg(ap, int);
            bool ended = false;
            // Reads tags until the record's p_end; the parseError_ test ends the loop as soon as
            // any case calls fail.
            while (parseError_.empty() && !ended) {
                const int tag = va_arg(ap, int);
                switch (tag) {
                case p_end:
                    ended = true;
                    break;
                case p_default:
                case p_ms_default:
                    if (kindOf(def.type) == kRefValue || kindOf(def.type) == kNodeList) {
                        fail(name + ": a texture map or node list has no default");
                    } else if (tag == p_default) {
                        readValue(def, ap, def.defInt, def.defFloat, def.defPoint);
                        def.hasDefault = true;
                    } else {
                        // A script default is read into scratch variables only to advance the
                        // va_list past it.
                        int i;
                        float f;
                        Point3 p;
                        readValue(def, ap, i, f, p);
                    }
                    break;
                case p_range:
                    if (kindOf(def.type) == kRefValue || kindOf(def.type) == kNodeList) {
                        fail(name + ": a texture map or node list has no range");
                    } else if (kindOf(def.type) == kIntValue) {
                        def.rangeLowInt = va_arg(ap, int);
                        def.rangeHighInt = va_arg(ap, int);
                    } else {
                        def.rangeLowFloat = float(va_arg(ap, double));
                        def.rangeHighFloat = float(va_arg(ap, double));
                    }
                    def.hasRange = parseError_.empty();
                    break;
                case p_ui:
                    if (!readControl(def, ap))
                        fail(name + ": control type " + std::to_string(def.ctrlType) + " is not supported");
                    break;
                case p_tooltip:
                    def.tooltip = va_arg(ap, int);
                    break;
                case p_validator:
                    def.validator = va_arg(ap, PBValidator*);
                    break;
                case p_subtexno:
                // These tags carry one int each, which is consumed and ignored.
                case p_enabled:
                    va_arg(ap, int);
                    break;
                default:
                    fail(name + ": tag " + std::to_string(tag) + " is not supported");
                    break;
                }
            }
            // A parameter whose record failed is not added.
            if (!parseError_.empty()) break;
            paramdefs.push_back(def);
        }
    }
    va_end(ap);
    // The descriptor is registered whether or not parsing failed; parseError_ keeps the reason.
    descriptors().push_back(this);
}

// Removing itself keeps the registry free of pointers to destroyed descriptors.
ParamBlockDesc2::~ParamBlockDesc2() {
    auto& list = descriptors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Linear search over paramdefs; -1 when the id is absent.
int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (std::size_t i = 0; i < paramdefs.size(); ++i)
        if (paramdefs[i].ID == id) return int(i);
    return -1;
}

ParamDef& ParamBlockDesc2::GetParamDef(ParamID id) {
    // Every unknown id returns this one shared, default-constructed ParamDef.
    static ParamDef none;
    const int index = IDtoIndex(id);
    return index >= 0 ? paramdefs[std::size_t(index)] : none;
}

// Counts only the registered descriptors whose owner is this class.
int ClassDesc2::NumParamBlockDescs() {
    const auto& list = descriptors();
    return int(std::count_if(list.begin(), list.end(), [this](ParamBlockDesc2* d) { return d->cd == this; }));
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDesc(int i) {
    for (ParamBlockDesc2* d : descriptors())
        if (d->cd == this && i-- == 0) return d;
    return nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) {
    for (ParamBlockDesc2* d : descriptors())
        if (d->cd == this && d->ID == id) return d;
    return nullptr;
}

// Claims the descriptor for this class and registers it once, even if it was already registered
// under another owner.
void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* pbd) {
    if (!pbd) return;
    pbd->cd = this;
    auto& list = descriptors();
    if (std::find(list.begin(), list.end(), pbd) == list.end()) list.push_back(pbd);
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
    for (int i = 0; i < NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* desc = GetParamBlockDesc(i);
        // Only descriptors flagged P_AUTO_CONSTRUCT get a block, placed in the owner's reference
        // number ref_no.
        if (!(desc->flags & P_AUTO_CONSTRUCT)) continue;
        IParamBlock2* block = CreateParameterBlock2(desc, owner);
        // If the owner refuses the reference, the new block has no holder and is deleted.
        if (owner->ReplaceReference(desc->ref_no, block) != REF_SUCCEED) block->DeleteThis();
    }
}

void ClassDesc2::Reset(ReferenceMaker* owner, BOOL updateUI, BOOL callSetHandlers) {
    for (int i = 0; i < owner->NumParamBlocks(); ++i) {
        IParamBlock2* block = owner->GetParamBlock(i);
        // Only blocks whose descriptor belongs to this class are reset; the owner's other blocks
        // keep their values.
        if (block && block->GetDesc()->cd == this) block->ResetAll(updateUI, callSetHandlers);
    }
}

IParamBlock2::~IParamBlock2() = default;
PBValidator::~PBValidator() = default;

namespace {

// The host's block behind the IParamBlock2 interface: one value slot per parameter of the descriptor.
class ParamBlock final : public IParamBlock2 {
public:
    // values_ has one slot per parameter at the same index as its ParamDef, starting from the
    // descriptor's defaults.
    ParamBlock(ParamBlockDesc2* desc, ReferenceMaker* owner)
        : desc_(desc), owner_(owner), values_(std::size_t(desc->Count())) {
        for (int i = 0; i < desc_->Count(); ++i)
            resetSlot(values_[std::size_t(i)], desc_->paramdefs[std::size_t(i)]);
    }

    ParamBlockDesc2* GetDesc() override { return desc_; }
    BlockID ID() override { return desc_->ID; }
    int NumParams() override { return desc_->Count(); }
    ParamID IndextoID(int i) override { return desc_->IndextoID(i); }
    int IDtoIndex(ParamID id) override { return desc_->IDtoIndex(id); }
    ReferenceMaker* GetOwner() override { return owner_; }
    ParamType2 GetParameterType(ParamID id) override {
        const int index = IDtoIndex(id);
        return index >= 0 ? desc_->paramdefs[std::size_t(index)].type : TYPE_VOID;
    }

    // Returns -1 for an id that is unknown or not a node list.
    int Count(ParamID id) override {
        const Value* value = find(id, kNodeList);
        return value ? int(value->nodes.size()) : -1;
    }
    // Handles are resolved on every read, so an entry of 0 or one whose node no longer resolves
    // gives nullptr; the time is not used.
    INode* GetINode(ParamID id, TimeValue, int tabIndex) override {
        const Value* value = find(id, kNodeList);
        if (!value || tabIndex < 0 || std::size_t(tabIndex) >= value->nodes.size()) return nullptr;
        const ULONG handle = value->nodes[std::size_t(tabIndex)];
        Interface* ip = GetCOREInterface();
        return handle && ip ? ip->GetINodeByHandle(handle) : nullptr;
    }
    // A null node is stored as handle 0; a null array appends nothing, yet dependents are still
    // notified when num is positive.
    int Append(ParamID id, int num, INode** el) override {
        Value* value = find(id, kNodeList);
        if (!value) return -1;
        for (int i = 0; i < num && el; ++i)
            value->nodes.push_back(el[i] ? el[i]->GetHandle() : 0);
        if (num > 0) changed();
        return int(value->nodes.size());
    }
    // Direct access to the stored handles, used by nodeListHandles and setNodeListHandles.
    std::vector<ULONG>* handles(ParamID id) {
        Value* value = find(id, kNodeList);
        return value ? &value->nodes : nullptr;
    }
    void handlesChanged() { changed(); }

    // The range is clamped to the list: with 5 entries, start 3 and num 4 give first 3 and last 5,
    // removing two; start -2 and num 3 give first 0 and last 1, removing one.
    int Delete(ParamID id, int start, int num) override {
        Value* value = find(id, kNodeList);
        if (!value) return -1;
        const int size = int(value->nodes.size());
        const int first = std::clamp(start, 0, size),
                  last = std::clamp(start + std::max(num, 0), first, size);
        if (last > first) {
            value->nodes.erase(value->nodes.begin() + first, value->nodes.begin() + last);
            changed();
        }
        return int(value->nodes.size());
    }

    // Time and tab index are ignored: values are not animated and one slot serves the whole
    // parameter.
    BOOL SetValue(ParamID id, TimeValue, float v, int) override {
        return setSlot(id, kFloatValue, &Value::f, v);
    }
    BOOL SetValue(ParamID id, TimeValue, int v, int) override { return setSlot(id, kIntValue, &Value::i, v); }
    BOOL SetValue(ParamID id, TimeValue, Point3& v, int) override {
        return setSlot(id, kPointValue, &Value::p, v);
    }
    BOOL SetValue(ParamID id, TimeValue, Color& v, int) override {
        return setSlot(id, kPointValue, &Value::p, Point3(v));
    }
    // The texture map sits in the reference slot numbered by the parameter's index;
    // ReplaceReference stores it through SetReference.
    BOOL SetValue(ParamID id, TimeValue, Texmap* v, int) override {
        if (!find(id, kRefValue)) return FALSE;
        ReplaceReference(IDtoIndex(id), v);
        changed();
        return TRUE;
    }

    BOOL GetValue(ParamID id, TimeValue, float& v, Interval&, int) override {
        return getSlot(id, kFloatValue, &Value::f, v);
    }
    BOOL GetValue(ParamID id, TimeValue, int& v, Interval&, int) override {
        return getSlot(id, kIntValue, &Value::i, v);
    }
    BOOL GetValue(ParamID id, TimeValue, Point3& v, Interval&, int) override {
        return getSlot(id, kPointValue, &Value::p, v);
    }
    // Colours are stored as Point3 and converted on the way out.
    BOOL GetValue(ParamID id, TimeValue, Color& v, Interval&, int) override {
        Point3 p;
        if (!getSlot(id, kPointValue, &Value::p, p)) return FALSE;
        v = Color(p);
        return TRUE;
    }
    // The reference slot is filled only through SetValue(Texmap*) or Clone, which is what the cast
    // relies on.
    BOOL GetValue(ParamID id, TimeValue, Texmap*& v, Interval&, int) override {
        ReferenceTarget* ref = nullptr;
        if (!getSlot(id, kRefValue, &Value::ref, ref)) return FALSE;
        v = static_cast<Texmap*>(ref);
        return TRUE;
    }

    Color GetColor(ParamID id, TimeValue t, int tabIndex) override {
        return Color(GetPoint3(id, t, tabIndex));
    }
    // These readers return zero, nullptr or a zero point when the id is unknown or of another
    // kind.
    Point3 GetPoint3(ParamID id, TimeValue t, int tabIndex) override { return read<Point3>(id, t, tabIndex); }
    int GetInt(ParamID id, TimeValue t, int tabIndex) override { return read<int>(id, t, tabIndex); }
    float GetFloat(ParamID id, TimeValue t, int tabIndex) override { return read<float>(id, t, tabIndex); }
    Texmap* GetTexmap(ParamID id, TimeValue t, int tabIndex) override {
        return read<Texmap*>(id, t, tabIndex);
    }

    // Each parameter is reset in turn, so dependents get one change notification per parameter.
    void ResetAll(BOOL updateUI, BOOL callSetHandlers) override {
        for (int i = 0; i < NumParams(); ++i)
            Reset(IndextoID(i), -1, updateUI, callSetHandlers);
    }
    // Resetting also releases a held texture map, since resetSlot leaves references alone.
    void Reset(ParamID id, int, BOOL, BOOL) override {
        const int index = IDtoIndex(id);
        if (index < 0) return;
        Value& value = values_[std::size_t(index)];
        resetSlot(value, desc_->paramdefs[std::size_t(index)]);
        if (value.ref) ReplaceReference(index, nullptr);
        changed();
    }

    Class_ID ClassID() override { return Class_ID(PARAMETER_BLOCK2_CLASS_ID, 0); }
    // One reference slot per parameter; only texture-map parameters fill theirs.
    int NumRefs() override { return NumParams(); }
    // Out-of-range indices give nullptr rather than reading past values_.
    RefTargetHandle GetReference(int i) override {
        return i >= 0 && i < int(values_.size()) ? values_[std::size_t(i)].ref : nullptr;
    }
    // Messages from referenced texture maps are accepted and not passed on.
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override {
        return REF_SUCCEED;
    }
    // A copy of the values; texture maps are cloned through the remap directory.
    RefTargetHandle Clone(RemapDir& remap) override {
        // The copy starts with no owner; plain values are copied field by field, and the texture
        // map goes through the remap directory and ReplaceReference rather than copying the
        // pointer.
        ParamBlock* copy = new ParamBlock(desc_, nullptr);
        for (std::size_t i = 0; i < values_.size(); ++i) {
            copy->values_[i].i = values_[i].i;
            copy->values_[i].f = values_[i].f;
            copy->values_[i].p = values_[i].p;
            copy->values_[i].nodes = values_[i].nodes;
            if (values_[i].ref) copy->ReplaceReference(int(i), remap.CloneRef(values_[i].ref));
        }
        BaseClone(this, copy, remap);
        return copy;
    }

protected:
    // The store that ReplaceReference ends in; an index outside values_ is ignored.
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i >= 0 && i < int(values_.size())) values_[std::size_t(i)].ref = rtarg;
    }

private:
    // One slot can hold every kind, but only the field matching the parameter's storage kind is
    // read or written.
    struct Value {
        int i = 0;
        float f = 0.0f;
        Point3 p;
        ReferenceTarget* ref = nullptr;
        std::vector<ULONG> nodes; // node handles, 0 for an empty entry
    };

    static void resetSlot(Value& value, const ParamDef& def) {
        value.i = def.defInt;
        value.f = def.defFloat;
        value.p = def.defPoint;
        value.nodes.clear();
    }

    // The kind check makes a typed call on a parameter of another kind fail: GetValue with a float
    // on an int parameter returns FALSE.
    Value* find(ParamID id, int kind) {
        const int index = IDtoIndex(id);
        if (index < 0 || kindOf(desc_->paramdefs[std::size_t(index)].type) != kind) return nullptr;
        return &values_[std::size_t(index)];
    }

    // Every successful write tells dependents that everything changed, for all time.
    void changed() { NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }

    template <typename T> BOOL getSlot(ParamID id, int kind, T Value::*field, T& out) {
        const Value* value = find(id, kind);
        if (!value) return FALSE;
        out = value->*field;
        return TRUE;
    }

    template <typename T> BOOL setSlot(ParamID id, int kind, T Value::*field, const T& in) {
        Value* value = find(id, kind);
        if (!value) return FALSE;
        value->*field = in;
        changed();
        return TRUE;
    }

    // The value, or T's zero when the id is unknown or of another kind.
    template <typename T> T read(ParamID id, TimeValue t, int tabIndex) {
        // Zero-initialised so that a failed GetValue leaves T's zero.
        T v{};
        Interval valid = FOREVER;
        GetValue(id, t, v, valid, tabIndex);
        return v;
    }

    ParamBlockDesc2* desc_;
    ReferenceMaker* owner_;
    std::vector<Value> values_;
};

} // namespace

namespace kfx::max::detail {

bool nodeListHandles(IParamBlock2& block, ParamID id, std::vector<ULONG>& handles) {
    // Only the host's own block exposes handles; any other IParamBlock2 implementation gives
    // false.
    auto* own = dynamic_cast<ParamBlock*>(&block);
    const std::vector<ULONG>* list = own ? own->handles(id) : nullptr;
    if (!list) return false;
    handles = *list;
    return true;
}

// Replaces the whole list at once and notifies dependents once.
bool setNodeListHandles(IParamBlock2& block, ParamID id, const std::vector<ULONG>& handles) {
    auto* own = dynamic_cast<ParamBlock*>(&block);
    std::vector<ULONG>* list = own ? own->handles(id) : nullptr;
    if (!list) return false;
    *list = handles;
    own->handlesChanged();
    return true;
}

} // namespace kfx::max::detail

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pdesc, ReferenceMaker* iowner) {
    // The block is not attached to its owner here; MakeAutoParamBlocks or the caller places it
    // with ReplaceReference.
    return new ParamBlock(pdesc, iowner);
}
