// KestrineFluidEngine: the fluid plug-in's core script interface. A process-wide descriptor without state
// of its own, registered with the host when the library loads; each function forwards to its owner.
#pragma once

#include <ifnpub.h>

#define KESTRINE_FLUID_ENGINE_ID Interface_ID(0x4b71c3a2, 0x1e58d604)

// Function ids are part of the scripting contract: fixed, and not contiguous.
enum FluidEngineFunction : FunctionID {
    kFluidWriteDiag = 6,       // (path: string) -> bool: the diagnostic log written
    kFluidImpactCount = 8,     // () -> int: rows of the last frame's impact list
    kFluidImpactFrame = 9,     // () -> int: the frame of that list
    kFluidImpactHandle = 10,   // (index: int) -> int: the row's node handle, 0 out of range
    kFluidImpactForce = 11,    // (index: int) -> float: the row's impulse magnitude, 0 out of range
    kFluidImpactVector = 12,   // (index: int) -> point3: the row's impulse, zero out of range
    kFluidImpactContacts = 13, // (index: int) -> int: the row's contact count, 0 out of range
    kFluidPresetCount = 14,    // () -> int: the preset buttons of the editor's PRESETS section
    kFluidApplyPreset = 15,    // (index: int) -> string: applies preset button `index`, gives its label
    kFluidExportSequence = 16, // (path: string, from: int, to: int, fmt: int) -> int: files baked
    kFluidSetValue = 17,       // (name: string, value: float) -> bool
    kFluidGetValue = 18,       // (name: string) -> float
    kFluidHasValue = 19,       // (name: string) -> bool
    kFluidLoadCache = 20,      // (stem: string) -> bool
    kFluidBakeWhitewater = 21, // (stem: string, from: int, to: int) -> int: cache frames rewritten
    kFluidExportLayers = 22,   // (path: string, from: int, to: int) -> int: layer files baked
};

// Dispatch by id: an id that is not published yields FPS_NO_SUCH_FUNCTION; a call with fewer arguments
// than the function takes raises the host's out-of-range exception before anything runs. The bakes run in
// quiet mode (no question, no progress bar); an empty path or stem bakes nothing and returns 0.
class KFluidEngineIface : public FPStaticInterface {
    DECLARE_DESCRIPTOR(KFluidEngineIface)

protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};
