// Function publishing: interfaces whose functions scripts call by id or name. A descriptor is built from
// variable arguments (id, name, description, class, flags, then per function: id, name, description,
// result type, flags, argument count and per argument name, description, type; p_end closes the list).
// Core interfaces (FP_CORE) register with the host when constructed and leave when destroyed.
#pragma once

#include "baseinterface.h"
#include "containers/Array.h"
#include "iparamb2.h"
#include "paramtype.h"
#include "point3.h"

#include <cstdarg>
#include <string>
#include <vector>

typedef short FunctionID;
typedef int FPStatus;

#define FP_NO_FUNCTION ((FunctionID)-1)
#define FPS_FAIL 0
#define FPS_NO_SUCH_FUNCTION -1
#define FPS_ACTION_DISABLED -2
#define FPS_OK 1

#define FP_ACTIONS 0x0001
#define FP_MIXIN 0x0002
#define FP_CORE 0x0004
#define FP_STATIC_METHODS 0x0008
#define FP_TEST_INTERFACE 0x0010

class FPInterfaceDesc;

// One argument or result. Strings and points are owned copies, so a value outlives what it was loaded
// from. Booleans (TYPE_BOOL) are held in i, as the host does.
class CoreExport FPValue {
public:
    ParamType2 type = TYPE_VOID;
    union {
        int i;
        float f;
        DWORD d;
        const MCHAR* s;
        Point3* p;
        void* ptr;
    };

    FPValue() : ptr(nullptr) {}
    FPValue(const FPValue& other);
    FPValue& operator=(const FPValue& other);
    ~FPValue();

    // TYPE_INT, TYPE_BOOL, TYPE_INDEX, TYPE_TIMEVALUE: an int; TYPE_FLOAT and its unit variants: a double
    // (a float argument is promoted); TYPE_STRING: const MCHAR*; TYPE_POINT3: Point3*; TYPE_POINT3_BV:
    // a Point3.
    void Load(ParamType2 t, ...);
    void LoadPtr(ParamType2 t, ...);
    void LoadFrom(ParamType2 t, va_list ap);
    void Free();
};

class CoreExport FPParams {
public:
    MaxSDK::Array<FPValue> params;

    FPParams() = default;
    // count pairs of (type, value), read like FPValue::Load.
    FPParams(int count, ...);
    int GetNumParams() const { return int(params.length()); }
    FPValue* GetFPValue(int i) { return &params[std::size_t(i)]; }
};

class CoreExport FPParamDef {
public:
    MSTR internal_name;
    StringResID description = 0;
    ParamType2 type = TYPE_VOID;
    USHORT flags = 0;
};

class CoreExport FPFunctionDef {
public:
    FunctionID ID = FP_NO_FUNCTION;
    MSTR internal_name;
    StringResID description = 0;
    ParamType2 result_type = TYPE_VOID;
    USHORT flags = 0;
    std::vector<FPParamDef> params;
};

class CoreExport FPInterface : public BaseInterface {
public:
    virtual FPInterfaceDesc* GetDesc() = 0;
    FPStatus Invoke(FunctionID fid, TimeValue t = 0, FPParams* params = nullptr);
    FPStatus Invoke(FunctionID fid, FPParams* params);
    FPStatus Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* params = nullptr);
    FPStatus Invoke(FunctionID fid, FPValue& result, FPParams* params = nullptr);
    // The id of the published function with this internal name (letter case ignored), or FP_NO_FUNCTION.
    virtual FunctionID FindFn(const MCHAR* name);

protected:
    // The interface's own dispatch by function id; arguments are read from p->params.
    virtual FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
        return FPS_NO_SUCH_FUNCTION;
    }
};

class CoreExport FPInterfaceDesc : public FPInterface {
public:
    Interface_ID ID;
    MSTR internal_name;
    StringResID description = 0;
    ClassDesc* cd = nullptr;
    ULONG flags = 0;
    std::vector<FPFunctionDef> functions;

    FPInterfaceDesc() = default;
    FPInterfaceDesc(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* cd, ULONG flag, ...);
    ~FPInterfaceDesc() override;
    FPInterfaceDesc(const FPInterfaceDesc&) = delete;
    FPInterfaceDesc& operator=(const FPInterfaceDesc&) = delete;

    FPInterfaceDesc* GetDesc() override { return this; }
    Interface_ID GetID() override { return ID; }
    FPFunctionDef* GetFnDef(FunctionID fid);
    // Empty when the descriptor was read completely; else why reading stopped.
    const std::string& ParseError() const { return parseError_; }

protected:
    void load_descriptor(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* cd, ULONG flag,
                         va_list ap);

private:
    std::string parseError_;
    bool registered_ = false;
};

// A static interface is its own descriptor, typically one static object of a class declared with
// DECLARE_DESCRIPTOR.
class CoreExport FPStaticInterface : public FPInterfaceDesc {};

class CoreExport FPMixinInterface : public FPInterface {
public:
    FPInterfaceDesc* GetDesc() override { return nullptr; }
};

#define DECLARE_DESCRIPTOR(_interface)                                                                       \
public:                                                                                                      \
    _interface() {}                                                                                          \
    _interface(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* cd, ULONG flag, ...) {      \
        va_list ap;                                                                                          \
        va_start(ap, flag);                                                                                  \
        load_descriptor(id, name, descr, cd, flag, ap);                                                      \
        va_end(ap);                                                                                          \
    }
