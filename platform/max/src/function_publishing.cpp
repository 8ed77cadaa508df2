// Function publishing: FPValue ownership, FPParams, dispatch through FPInterface, reading the
// variable-argument interface descriptor, and the registry of core interfaces.
#include "host_state.h"
#include "ifnpub.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace {

std::vector<FPInterfaceDesc*>& coreRegistry() {
    // A function-local static is made on first use. Descriptors registered from other files'
    // static initializers therefore never find it unconstructed.
    static std::vector<FPInterfaceDesc*> list;
    return list;
}

const MCHAR* copyText(const MCHAR* text) {
    // A null text is copied as an empty string. The caller owns the new[] array, which
    // FPValue::Free releases with delete[].
    const std::size_t length = kfx::os::utf16Length(text);
    MCHAR* copy = new MCHAR[length + 1];
    std::copy(text ? text : u"", (text ? text : u"") + length, copy);
    copy[length] = u'\0';
    return copy;
}

// Values of string kind own their text, and values of point kind own their Point3. Every other
// kind holds whatever was loaded, without owning it.
bool ownsText(ParamType2 type) {
    return kfx::max::valueKind(type) == kfx::max::ValueKind::String;
}
bool ownsPoint(ParamType2 type) {
    return kfx::max::valueKind(type) == kfx::max::ValueKind::Point;
}

bool sameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return std::towlower(wint_t(x)) == std::towlower(wint_t(y));
           });
}

} // namespace

FPValue::FPValue(const FPValue& other) : type(TYPE_VOID), ptr(nullptr) {
    *this = other;
}

FPValue& FPValue::operator=(const FPValue& other) {
    // Without this guard, Free would delete the source's text or point before it could be copied.
    if (this == &other) return *this;
    Free();
    type = other.type;
    if (ownsText(type)) {
        s = other.s ? copyText(other.s) : nullptr;
    } else if (ownsPoint(type)) {
        // Text and points are deep-copied, so each FPValue frees only its own.
        p = other.p ? new Point3(*other.p) : nullptr;
    } else {
        // Other kinds are copied as the raw bytes of ptr, so both values refer to the same object
        // and neither owns it.
        std::memcpy(static_cast<void*>(&ptr), static_cast<const void*>(&other.ptr), sizeof ptr);
    }
    return *this;
}

FPValue::~FPValue() {
    Free();
}

void FPValue::Free() {
    if (ownsText(type)) delete[] s;
    if (ownsPoint(type)) delete p;
    // Free always leaves a void value with a null pointer, so a second Free, or the destructor
    // after one, does nothing.
    type = TYPE_VOID;
    ptr = nullptr;
}

void FPValue::LoadFrom(ParamType2 t, va_list ap) {
    // Any owned text or point from the previous value is released before the new one is read.
    Free();
    type = t;
    switch (kfx::max::valueKind(t)) {
    case kfx::max::ValueKind::Int:
    case kfx::max::ValueKind::Bool:
        i = va_arg(ap, int);
        break;
    case kfx::max::ValueKind::Float:
        // A float travels through varargs as a double, so it is read as a double and narrowed.
        f = float(va_arg(ap, double));
        break;
    case kfx::max::ValueKind::String:
        s = copyText(va_arg(ap, const MCHAR*));
        break;
    case kfx::max::ValueKind::Point:
        if (t == TYPE_POINT3_BV) {
            p = new Point3(va_arg(ap, Point3));
        } else {
            const Point3* source = va_arg(ap, Point3*);
            // A null point pointer stays null instead of being copied.
            p = source ? new Point3(*source) : nullptr;
        }
        break;
    default:
        ptr = va_arg(ap, void*);
        break;
    }
}

void FPValue::Load(ParamType2 t, ...) {
    va_list ap;
    va_start(ap, t);
    LoadFrom(t, ap);
    va_end(ap);
}

// This goes through the same LoadFrom as Load, so pointer types are stored as the raw pointer and
// point types as a copy.
void FPValue::LoadPtr(ParamType2 t, ...) {
    va_list ap;
    va_start(ap, t);
    LoadFrom(t, ap);
    va_end(ap);
}

FPParams::FPParams(int count, ...) {
    va_list ap;
    va_start(ap, count);
    for (int n = 0; n < count; ++n) {
        FPValue value;
        // The arguments come in pairs of a type and a value. FPParams(2, TYPE_INT, 5, TYPE_FLOAT,
        // 1.5f) reads int 5, then 1.5 promoted to double.
        const auto type = ParamType2(va_arg(ap, int));
        value.LoadFrom(type, ap);
        params.append(value);
    }
    va_end(ap);
}

FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPParams* params) {
    // The result is discarded.
    FPValue result;
    return Invoke(fid, t, result, params);
}

FPStatus FPInterface::Invoke(FunctionID fid, FPParams* params) {
    return Invoke(fid, TimeValue(0), params);
}

FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* params) {
    // A call without arguments still hands the dispatch an (empty) list, so reading an argument that
    // was not passed raises the out-of-range exception rather than touching a null list.
    FPParams none;
    return _dispatch_fn(fid, t, result, params ? params : &none);
}

FPStatus FPInterface::Invoke(FunctionID fid, FPValue& result, FPParams* params) {
    return Invoke(fid, TimeValue(0), result, params);
}

FunctionID FPInterface::FindFn(const MCHAR* name) {
    FPInterfaceDesc* desc = GetDesc();
    if (!desc || !name) return FP_NO_FUNCTION;
    for (const FPFunctionDef& fn : desc->functions)
        if (sameNameIgnoringCase(fn.internal_name.str(), name)) return fn.ID;
    return FP_NO_FUNCTION;
}

FPInterfaceDesc::FPInterfaceDesc(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* owner,
                                 ULONG flag, ...) {
    va_list ap;
    va_start(ap, flag);
    load_descriptor(id, name, descr, owner, flag, ap);
    va_end(ap);
}

FPInterfaceDesc::~FPInterfaceDesc() {
    // Only registered descriptors are removed, so a destroyed core descriptor leaves no dangling
    // entry in the registry.
    if (!registered_) return;
    auto& list = coreRegistry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

FPFunctionDef* FPInterfaceDesc::GetFnDef(FunctionID fid) {
    for (FPFunctionDef& fn : functions)
        if (fn.ID == fid) return &fn;
    return nullptr;
}

void FPInterfaceDesc::load_descriptor(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* owner,
                                      ULONG flag, va_list args) {
    va_list ap;
    // A copy is read so that the caller's list is not consumed.
    va_copy(ap, args);
    ID = id;
    internal_name = name;
    description = descr;
    cd = owner;
    flags = flag;
    const std::string interfaceName = "interface \"" + kfx::os::utf16ToUtf8(name) + "\": ";
    // An action interface reads no functions at all and only records the error.
    if (flags & FP_ACTIONS) {
        parseError_ = interfaceName + "action interfaces are not supported";
    } else {
        // After the flags, each function comes as its id, name, description id, result type, flags
        // and argument count. Then each argument gives its name, description id and type, and
        // p_end closes the list.
        for (;;) {
            const int fid = va_arg(ap, int);
            if (fid == p_end) break;
            // Any other negative value is read as an unsupported tag and stops parsing. Functions
            // read before it are kept.
            if (fid < 0) {
                parseError_ =
                    interfaceName + "expected a function id or p_end, found tag " + std::to_string(fid);
                break;
            }
            FPFunctionDef fn;
            fn.ID = FunctionID(fid);
            fn.internal_name = va_arg(ap, const MCHAR*);
            fn.description = va_arg(ap, int);
            fn.result_type = ParamType2(va_arg(ap, int));
            fn.flags = USHORT(va_arg(ap, int));
            const int count = va_arg(ap, int);
            // The count is limited to 0–64, so a misplaced value cannot make the loop read an
            // unbounded run of arguments.
            if (count < 0 || count > 64) {
                parseError_ = interfaceName + "function \"" + kfx::os::utf16ToUtf8(fn.internal_name) +
                              "\" has an argument count of " + std::to_string(count);
                break;
            }
            for (int a = 0; a < count; ++a) {
                FPParamDef param;
                param.internal_name = va_arg(ap, const MCHAR*);
                param.description = va_arg(ap, int);
                param.type = ParamType2(va_arg(ap, int));
                fn.params.push_back(param);
            }
            // A repeated id is not added a second time, and parsing stops there.
            if (GetFnDef(fn.ID)) {
                parseError_ = interfaceName + "function id " + std::to_string(fid) + " is used twice";
                break;
            }
            functions.push_back(fn);
        }
    }
    va_end(ap);
    // A core interface is registered even when a parse error was recorded. registered_ keeps a
    // second load from adding it twice.
    if ((flags & FP_CORE) && !registered_) {
        coreRegistry().push_back(this);
        registered_ = true;
    }
}

FPInterface* GetCOREInterface(Interface_ID id) {
    // Ids are compared in registration order, and the first match wins.
    for (FPInterfaceDesc* desc : coreRegistry())
        if (desc->ID == id) return desc;
    return nullptr;
}

namespace kfx::max {

std::vector<FPInterfaceDesc*> coreInterfaces() {
    // A copy is returned, so callers can iterate while descriptors are registered or destroyed.
    return coreRegistry();
}

FPInterfaceDesc* findCoreInterface(const std::string& name) {
    const std::u16string wanted = os::utf8ToUtf16(name);
    for (FPInterfaceDesc* desc : coreRegistry())
        if (sameNameIgnoringCase(desc->internal_name.str(), wanted)) return desc;
    return nullptr;
}

} // namespace kfx::max
