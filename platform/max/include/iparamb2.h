// Parameter blocks: ClassDesc2 (automatic blocks), ParamBlockDesc2 (the variable-argument descriptor)
// and IParamBlock2 (the values). Supported: int, bool, float and its unit variants, colour, point3,
// texture-map and node-list (TYPE_INODE_TAB) parameters; defaults, ranges, validators, P_AUTO_CONSTRUCT,
// P_AUTO_UI and the common p_ui controls.
// A descriptor outside that subset is refused with a reason (ParseError) instead of being misread.
#pragma once

#include "color.h"
#include "custcont.h"
#include "paramtype.h"
#include "plugapi.h"
#include "ref.h"

#include <string>
#include <utility>
#include <vector>

class Texmap;
class INode;
class IParamBlock2;
class ClassDesc2;
class ParamMap2UserDlgProc;
class IAutoMParamDlg;
class IMtlParams;

// Descriptor flags.
#define P_CLASS_PARAMS 0x0002
#define P_AUTO_CONSTRUCT 0x0004
#define P_AUTO_UI 0x0008
#define P_USE_PARAMS 0x0010
#define P_INCLUDE_PARAMS 0x0020
#define P_MULTIMAP 0x0040
#define P_CALLSETS_ON_LOAD 0x0080
#define P_HASCATEGORY 0x0100
#define P_TEMPLATE_UI 0x0200
#define P_VERSION 0x0400

// Parameter flags.
#define P_ANIMATABLE 0x0001
#define P_TRANSIENT 0x0002
#define P_NO_INIT 0x0004
#define P_COMPUTED_NAME 0x0008
#define P_INVISIBLE 0x0010
#define P_RESET_DEFAULT 0x0020
#define P_SUBANIM 0x0040
#define P_NO_REF 0x0100
#define P_OWNERS_REF 0x0200
#define P_READ_ONLY 0x8000

// Tags of the descriptor's variable arguments. Negative, so they never collide with parameter or
// function ids.
enum ParamTags {
    p_end = -1,
    p_default = -2,
    p_ms_default = -3,
    p_range = -4,
    p_ui = -5,
    p_validator = -6,
    p_accessor = -7,
    p_tooltip = -8,
    p_refno = -9,
    p_subtexno = -10,
    p_enabled = -11,
    p_vals = -12,
    p_dim = -13,
};

// Controls of the automatic rollout (p_ui); the rollout draws the spinner, radio, check box, colour
// swatch, edit box, texture-map button, node list box and int combo box kinds.
enum ControlType2 {
    TYPE_SPINNER,
    TYPE_RADIO,
    TYPE_SINGLECHEKBOX,
    TYPE_MULTICHEKBOX,
    TYPE_COLORSWATCH,
    TYPE_EDITBOX,
    TYPE_CHECKBUTTON,
    TYPE_PICKNODEBUTTON,
    TYPE_TEXMAPBUTTON,
    TYPE_MTLBUTTON,
    TYPE_BITMAPBUTTON,
    TYPE_FILEOPENBUTTON,
    TYPE_FILESAVEBUTTON,
    TYPE_INTLISTBOX,
    TYPE_NODELISTBOX,
    TYPE_MAPLISTBOX,
    TYPE_SLIDER,
    TYPE_INT_COMBOBOX,
};

#define SPIN_AUTOSCALE -1.0f

// A value offered to a parameter, as a validator sees it.
struct PB2Value {
    union {
        int i;
        float f;
        INode* node;
    };
};

// p_validator: decides whether a value may enter the parameter; for a node list, whether a node may be
// added to it.
class CoreExport PBValidator {
public:
    virtual ~PBValidator();
    virtual BOOL Validate(PB2Value& v) = 0;
};

class CoreExport ParamDef {
public:
    ParamID ID = -1;
    MSTR int_name;
    ParamType2 type = TYPE_INT;
    int flags = 0;
    StringResID local_name = 0;

    bool hasDefault = false;
    int defInt = 0;
    float defFloat = 0.0f;
    Point3 defPoint;
    bool hasRange = false;
    int rangeLowInt = 0;
    int rangeHighInt = 0;
    float rangeLowFloat = 0.0f;
    float rangeHighFloat = 0.0f;

    int ctrlType = -1;
    int editType = 0;
    std::vector<int> ctrlIDs;
    float spinScale = 0.0f;
    std::vector<int> stringIDs;
    StringResID tooltip = 0;
    PBValidator* validator = nullptr;
};

class CoreExport ParamBlockDesc2 {
public:
    // ID, internal name, local name resource, owning class, flags, then the flag arguments (P_VERSION:
    // version; P_AUTO_CONSTRUCT: reference number; P_AUTO_UI: dialog, title, flag mask, rollup flags,
    // dialog procedure) and the parameters, each ending with p_end; a final p_end closes the list.
    ParamBlockDesc2(BlockID id, const MCHAR* internalName, StringResID localName, ClassDesc2* cd, int flags,
                    ...);
    ~ParamBlockDesc2();
    ParamBlockDesc2(const ParamBlockDesc2&) = delete;
    ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

    int Count() const { return int(paramdefs.size()); }
    int IDtoIndex(ParamID id) const;
    ParamID IndextoID(int i) const {
        return i >= 0 && i < Count() ? paramdefs[std::size_t(i)].ID : ParamID(-1);
    }
    ParamDef& GetParamDef(ParamID id);
    // Empty when every argument was understood; else what stopped the reading (the parameters read
    // before it stay usable).
    const std::string& ParseError() const { return parseError_; }

    BlockID ID;
    MSTR int_name;
    StringResID local_name;
    ClassDesc2* cd;
    int flags;
    int version = 0;
    int ref_no = -1;
    int dlg_template = 0;
    StringResID title = 0;
    int flag_mask = 0;
    int rollup_flags = 0;
    ParamMap2UserDlgProc* dlgProc = nullptr;
    std::vector<ParamDef> paramdefs;

private:
    std::string parseError_;
};

class CoreExport ClassDesc2 : public ClassDesc {
public:
    // The descriptors that name this class as their owner, in construction order.
    int NumParamBlockDescs() override;
    ParamBlockDesc2* GetParamBlockDesc(int i) override;
    ParamBlockDesc2* GetParamBlockDescByID(BlockID id) override;
    void AddParamBlockDesc(ParamBlockDesc2* pbd) override;
    // Builds a block for every P_AUTO_CONSTRUCT descriptor and puts it in the owner's reference ref_no.
    void MakeAutoParamBlocks(ReferenceMaker* owner) override;
    // Returns the owner's automatic blocks to their defaults.
    virtual void Reset(ReferenceMaker* owner, BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE);
    // The material-editor rollout of obj's first P_AUTO_UI block (see iparamm2.h); null without one.
    virtual IAutoMParamDlg* CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj);
    // The command panel's rollout of obj's first P_AUTO_UI block while obj is edited: opened by
    // BeginEditParams, closed by EndEditParams.
    void BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev) override;
    // The rollout BeginEditParams opened for obj, or null.
    IAutoMParamDlg* EditRollup(ReferenceMaker* obj);

private:
    std::vector<std::pair<ReferenceMaker*, IAutoMParamDlg*>> editRollups_;
};

// The values of one block: an interface, as in the host. The host makes blocks (CreateParameterBlock2 or
// ClassDesc2::MakeAutoParamBlocks); plug-ins only call through it. Point and colour values are taken by
// non-const reference, as the host's interface takes them, so callers pass named values.
class CoreExport IParamBlock2 : public ReferenceTarget {
public:
    ~IParamBlock2() override;

    virtual ParamBlockDesc2* GetDesc() = 0;
    virtual BlockID ID() = 0;
    virtual int NumParams() = 0;
    virtual ParamID IndextoID(int i) = 0;
    virtual int IDtoIndex(ParamID id) = 0;
    virtual ParamType2 GetParameterType(ParamID id) = 0;
    virtual ReferenceMaker* GetOwner() = 0;

    // Node lists (TYPE_INODE_TAB). Entries are kept by node handle, so a deleted node leaves an entry that
    // reads as null rather than a dangling pointer. Count is -1 for a parameter that is no list; Append
    // adds the nodes in order (nulls included) and returns the new count; Delete removes num entries from
    // start and returns the new count.
    virtual int Count(ParamID id) = 0;
    virtual INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0) = 0;
    virtual int Append(ParamID id, int num, INode** el) = 0;
    virtual int Delete(ParamID id, int start, int num) = 0;

    // Each returns FALSE for an unknown id or a value of another kind than the parameter's; a change
    // notifies the dependents (the owner first) with REFMSG_CHANGE.
    virtual BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, Point3& v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, Color& v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, Texmap* v, int tabIndex = 0) = 0;
    // Values are constant over time: ivalid is left as it is (intersected with FOREVER).
    virtual BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, Point3& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, Color& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual Color GetColor(ParamID id, TimeValue t = 0, int tabIndex = 0) = 0;
    virtual Point3 GetPoint3(ParamID id, TimeValue t = 0, int tabIndex = 0) = 0;
    virtual int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0) = 0;
    virtual float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0) = 0;
    virtual Texmap* GetTexmap(ParamID id, TimeValue t = 0, int tabIndex = 0) = 0;
    virtual void ResetAll(BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE) = 0;
    virtual void Reset(ParamID id, int tabIndex = -1, BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE) = 0;

    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
};

CoreExport IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pdesc, ReferenceMaker* iowner);
