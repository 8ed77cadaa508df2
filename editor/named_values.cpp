// The named-value table, written once, and the reading and writing of a named value.
// Every entry is the name of a settings field; its declared type is checked against the field at compile
// time.
#include "editor/named_values.h"

#include "editor/control_bindings.h"
#include "editor/control_ranges.h"
#include "editor/editor_window.h"
#include "editor/setting_keys.h"

#include "object/settings/settings_record.h"
#include "solver/event_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>

namespace {

// X(field, kind): kind Float (float field), Int (int32 field or 32-bit flag) or Bool (byte flag).
// clang-format off
#define KFX_NAMED_VALUES(X)                 \
    X(domX, Float)                          \
    X(domY, Float)                          \
    X(domZ, Float)                          \
    X(resolution, Int)                      \
    X(sceneScale, Float)                    \
    X(maxParticles, Int)                    \
    X(fillHeight, Float)                    \
    X(gravity, Float)                       \
    X(flipRatio, Float)                     \
    X(substeps, Int)                        \
    X(maxSubsteps, Int)                     \
    X(cfl, Float)                           \
    X(rk2, Bool)                            \
    X(viscosity, Float)                     \
    X(viscIters, Int)                       \
    X(damping, Float)                       \
    X(pressureIters, Int)                   \
    X(timeScale, Float)                     \
    X(volumeStiff, Float)                   \
    X(sepStrength, Float)                   \
    X(cohesion, Float)                      \
    X(waveMode, Int)                        \
    X(waveAmp, Float)                       \
    X(waveSpacing, Float)                   \
    X(waveFreq, Float)                      \
    X(waveWallFade, Float)                  \
    X(wavePaddle, Float)                    \
    X(surfaceFoam, Float)                   \
    X(foamCurlMin, Float)                   \
    X(foamSeedRate, Float)                  \
    X(foamGrip, Int)                        \
    X(foamCoverage, Float)                  \
    X(pressureSolver, Int)                  \
    X(emitRate, Float)                      \
    X(emitSpeed, Float)                     \
    X(windX, Float)                         \
    X(windY, Float)                         \
    X(vortex, Float)                        \
    X(turbulence, Float)                    \
    X(expRadius, Float)                     \
    X(expPower, Float)                      \
    X(wwEnable, Bool)                       \
    X(wwRate, Float)                        \
    X(wwThresh, Float)                      \
    X(wwMax, Int)                           \
    X(foamLife, Float)                      \
    X(sprayLife, Float)                     \
    X(bubbleLife, Float)                    \
    X(buoyancy, Float)                      \
    X(airDrag, Float)                       \
    X(colFriction, Float)                   \
    X(colBounce, Float)                     \
    X(solidInteriors, Bool)                 \
    X(colOffset, Int)                       \
    X(colSub, Int)                          \
    X(colGridFill, Int)                     \
    X(rigidVsCollider, Bool)                \
    X(gridByCell, Bool)                     \
    X(cellSize, Float)                      \
    X(meshRipple, Bool)                     \
    X(poolGrow, Bool)                       \
    X(fillFollowRes, Bool)                  \
    X(rigidHydroTorque, Bool)               \
    X(showTips, Bool)                       \
    X(quickFrames, Int)                     \
    X(vramGuard, Bool)                      \
    X(vramReserveMB, Int)                   \
    X(resimWW, Bool)                        \
    X(rigidRighting, Float)                 \
    X(rippleHeight, Float)                  \
    X(rippleSize, Float)                    \
    X(rippleOctaves, Int)                   \
    X(rippleDecay, Float)                   \
    X(rippleSharp, Float)                   \
    X(rippleSpeed, Float)                   \
    X(rippleSpread, Float)                  \
    X(rippleAngle, Float)                   \
    X(displayMax, Int)                      \
    X(particleSize, Float)                  \
    X(cloudCeiling, Int)                    \
    X(renderMax, Int)                       \
    X(flatMode, Int)                        \
    X(dotCloud, Int)                        \
    X(emitterOnly, Int)                     \
    X(foamBind, Float)                      \
    X(foamBindRadius, Float)                \
    X(ww2Preview, Int)                      \
    X(sprayAirTurb, Float)                  \
    X(wwSize, Float)                        \
    X(psRenderMult, Float)                  \
    X(psFoamSize, Float)                    \
    X(psSpraySize, Float)                   \
    X(psBubbleSize, Float)                  \
    X(psMistSize, Float)                    \
    X(psFoamShape, Int)                     \
    X(psSprayShape, Int)                    \
    X(psBubbleShape, Int)                   \
    X(psMistShape, Int)                     \
    X(psSizeVar, Float)                     \
    X(psSizeAge, Float)                     \
    X(colorBySpeed, Bool)                   \
    X(showWW, Bool)                         \
    X(meshInViewport, Bool)                 \
    X(surfaceMesh, Bool)                    \
    X(meshIsoLevel, Float)                  \
    X(meshSplatRadius, Float)               \
    X(meshMode, Int)                        \
    X(meshDetail, Float)                    \
    X(meshSmooth, Float)                    \
    X(meshRelax, Int)                       \
    X(meshRelaxAmt, Float)                  \
    X(meshThinFull, Float)                  \
    X(meshCurv, Int)                        \
    X(meshAniso, Float)                     \
    X(meshThinScale, Float)                 \
    X(meshWeld, Bool)                       \
    X(meshColorMode, Int)                   \
    X(meshFoamLayer, Bool)                  \
    X(meshFoamMap, Bool)                    \
    X(meshSparse, Bool)                     \
    X(meshTiles, Int)                       \
    X(meshFoamIso, Float)                   \
    X(meshMicroAmp, Float)                  \
    X(meshFeature, Float)                   \
    X(gridShow, Int)                        \
    X(gridAxis, Int)                        \
    X(gridSlice, Float)                     \
    X(foamOn, Bool)                         \
    X(splashOn, Bool)                       \
    X(bubbleOn, Bool)                       \
    X(mistOn, Bool)                         \
    X(meshMicroScale, Float)                \
    X(meshFoamRadius, Float)                \
    X(meshFoamDetail, Float)
// clang-format on

enum class NamedType { Float, Int, Bool };

// FieldOf gives the exact C++ type each kind's field must have: Float is float, Int is int32_t (so
// the 32-bit flag fields are listed as Int), and Bool is uint8_t. The primary template has no
// body, so any other kind fails to compile.
template <NamedType> struct FieldOf;
template <> struct FieldOf<NamedType::Float> { using type = float; };
template <> struct FieldOf<NamedType::Int> { using type = int32_t; };
template <> struct FieldOf<NamedType::Bool> { using type = uint8_t; };

// Each list row becomes one static_assert that compares the field's declared type in SimSettings
// with its kind's type. A row naming no such field, or a float field listed as Int, stops the
// build, and the message names the field.
#define KFX_CHECK_NAMED_TYPE(field, kind)                                                                    \
    static_assert(std::is_same_v<decltype(SimSettings::field), FieldOf<NamedType::kind>::type>,              \
                  #field " is not a " #kind " field");
// Expanding the list here checks every row before kTypes or the table code below is compiled.
KFX_NAMED_VALUES(KFX_CHECK_NAMED_TYPE)
#undef KFX_CHECK_NAMED_TYPE

constexpr NamedType kTypes[] = {
#define KFX_NAMED_TYPE(field, kind) NamedType::kind,
    KFX_NAMED_VALUES(KFX_NAMED_TYPE)
#undef KFX_NAMED_TYPE
};
// kTypes holds one entry per row, so this ties the list's length to kNamedValueCount in the
// header. Without it, namedValueTable would write past its fixed-size span, or leave the span's
// end unfilled.
static_assert(std::size(kTypes) == kNamedValueCount);
// This also fixes the mix of kinds: 76 + 34 + 24 = 134. Changing one row's kind, or adding a row,
// fails here until these counts are updated, so the preset file's types cannot shift unnoticed.
static_assert(std::count(std::begin(kTypes), std::end(kTypes), NamedType::Float) == 76 &&
                  std::count(std::begin(kTypes), std::end(kTypes), NamedType::Int) == 34 &&
                  std::count(std::begin(kTypes), std::end(kTypes), NamedType::Bool) == 24,
              "76 float, 34 integer and 24 yes/no values");

// The field's own type picks the overload, so each entry gets exactly one non-null pointer: a
// float field fills floatField, an int32_t field intField, and a uint8_t field boolField. A field
// of any other type matches none of these and does not compile.
NamedValue entry(std::string_view name, float& field) {
    return {name, &field, nullptr, nullptr};
}
NamedValue entry(std::string_view name, int32_t& field) {
    return {name, nullptr, &field, nullptr};
}
NamedValue entry(std::string_view name, uint8_t& field) {
    return {name, nullptr, nullptr, &field};
}

// The first entry whose name equals `name` exactly, or null.
const NamedValue* findNamedValue(std::span<const NamedValue, kNamedValueCount> table, std::string_view name) {
    // An empty name is refused before the search, so no entry can be reached through an empty
    // name.
    if (name.empty()) return nullptr;
    // The comparison is exact, letter case included: "Gravity" does not find gravity. The search
    // is a linear walk over the 134 entries.
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const NamedValue& v) { return v.name == name; });
    // The pointer points into the caller's table and is valid only while that table lives.
    return it == table.end() ? nullptr : &*it;
}

} // namespace

// Each row expands to one assignment at index next++, so the table's order is the list's order.
// The count returned is the number of rows, which the asserts above hold at kNamedValueCount.
// Every pointer refers to the live record from simSettings().
int namedValueTable(std::span<NamedValue, kNamedValueCount> table) {
    SimSettings& s = simSettings();
    int next = 0;
#define KFX_NAMED_ENTRY(field, kind) table[std::size_t(next++)] = entry(#field, s.field);
    KFX_NAMED_VALUES(KFX_NAMED_ENTRY)
#undef KFX_NAMED_ENTRY
    return next;
}

// Takes whichever pointer is set (float first, then int, else bool) and subtracts the record's
// start. The result is right only for entries built by namedValueTable, whose pointers all point
// into simSettings().
std::size_t namedValueOffset(const NamedValue& named) {
    const void* field = named.floatField ? static_cast<const void*>(named.floatField)
                        : named.intField ? static_cast<const void*>(named.intField)
                                         : static_cast<const void*>(named.boolField);
    return std::size_t(static_cast<const unsigned char*>(field) -
                       reinterpret_cast<const unsigned char*>(&simSettings()));
}

// A fresh table is built on each call, so the entries always point at the current settings record.
bool setNamedValue(std::string_view name, double value) {
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    const NamedValue* named = findNamedValue(table, name);
    if (!named) return false;
    // Not a number, or an infinity, stands for no value at all: storing either end of a range for it would
    // hand the solver a setting nobody asked for.
    if (!std::isfinite(value)) {
        // The %.*s format with an explicit length is needed because a string_view need not end in
        // a null.
        logEvent(kEventWarn, "script", "%.*s set to %g: no finite number - refused, nothing changed",
                 int(name.size()), name.data(), value);
        return false;
    }
    // A setting with a slider takes what the slider and its value box reach, as a loaded scene or preset
    // does: a script must not set, say, a billion pressure iterations. Beyond that, what the field's type
    // holds; an integer is truncated toward zero.
    double kept = value;
    // The field's byte offset is how sliderRowAt finds the slider bound to it, if any. heldInRange
    // then keeps the value within what that slider and its box reach; fields with no slider skip
    // this step.
    if (const ControlRow* slider = sliderRowAt(namedValueOffset(*named))) kept = heldInRange(*slider, kept);
    // This stays false for a yes/no field, so a yes/no value is never reported as held.
    bool held = false;
    // For example, 1e40 written to a float field with no slider is stored as about 3.4e38. Because
    // held compares with the original value, a slider's limit and the float limit both produce the
    // warning.
    if (named->floatField) {
        constexpr double kLargest = std::numeric_limits<float>::max();
        kept = std::clamp(kept, -kLargest, kLargest);
        held = kept != value;
        *named->floatField = float(kept);
    } else if (named->intField) {
        // The value is truncated and then clamped: 7.9 becomes 7. Held compares against
        // trunc(value), so truncation alone gives no warning, while 5e9 held at 2147483647 does.
        kept = std::clamp(std::trunc(kept), double(std::numeric_limits<int32_t>::min()),
                          double(std::numeric_limits<int32_t>::max()));
        // The yes/no branch below reads value, not kept, so any non-zero input (0.5 or -1, say)
        // stores 1, whatever the slider range did to kept.
        held = kept != std::trunc(value);
        *named->intField = int32_t(kept);
    } else {
        *named->boolField = value != 0.0 ? 1 : 0;
    }
    // The warning quotes both the requested and the stored number, so a script author sees what
    // was changed.
    if (held)
        logEvent(kEventWarn, "script", "%.*s set to %g, beyond what its control allows - held at %g",
                 int(name.size()), name.data(), value, kept);
    // The panel is refreshed only after the write, and only when it is open; with no panel the
    // value is stored silently.
    if (HWND panel = editorPanelWindow()) refreshEditorControls(panel);
    return true;
}

// A null value pointer returns false without reading anything. An int field converts to double
// exactly, so a read after a write returns the stored integer.
bool getNamedValue(std::string_view name, double* value) {
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    const NamedValue* named = findNamedValue(table, name);
    if (!named || !value) return false;
    if (named->floatField) {
        *value = *named->floatField;
    } else if (named->intField) {
        *value = *named->intField;
    } else {
        *value = *named->boolField != 0 ? 1.0 : 0.0;
    }
    return true;
}

// Only a setting with a keyed track differs from getNamedValue: its value at `time` comes from
// settingKeyedValue instead of the record.
bool getNamedValueAt(std::string_view name, std::int32_t time, double* value) {
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    const NamedValue* named = findNamedValue(table, name);
    if (!named || !value) return false;
    for (const SettingKeyTrack& track : settingKeyTracks()) {
        // A track with no keys drives nothing, so it cannot supply a value.
        if (track.keys.empty()) continue;
        const float* floatField = settingFloatSlot(track.controlId);
        const int32_t* intField = settingIntSlot(track.controlId);
        // The entry's own pointer is tested for non-null first. Otherwise a non-float entry would
        // match any control whose float slot is null, since null equals null, and likewise for
        // int. Yes/no fields are never compared, so they always fall through to their current
        // value.
        if ((named->floatField && named->floatField == floatField) ||
            (named->intField && named->intField == intField)) {
            *value = settingKeyedValue(track, time);
            return true;
        }
    }
    // No keyed track drives this field, so the value the last evaluation left in the record is
    // returned; this repeats the table lookup.
    return getNamedValue(name, value);
}
