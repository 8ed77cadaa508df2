// Marks what a plug-in library exports: its entry points (LibDescription, LibClassDesc, ...) with C names,
// exported from the DLL on Windows and visible from the shared object here, where plug-ins build hidden.
// KFX_DLL_EXPORT alone is for data, which takes its C name from an extern "C" block.
//
// KFX_HOST_HOOK marks what only the headless host looks up: DllMain, which Linux has no loader to call, and
// the host's drive of the panel and of profiling. Here they are found as the entry points are; on Windows
// they stay out of the export table a real host sees, where the loader calls DllMain itself.
#pragma once

#ifdef _WIN32
#define KFX_DLL_EXPORT __declspec(dllexport)
#define KFX_HOST_HOOK extern "C"
#else
#define KFX_DLL_EXPORT __attribute__((visibility("default")))
#define KFX_HOST_HOOK extern "C" KFX_DLL_EXPORT
#endif
#define KFX_PLUGIN_EXPORT extern "C" KFX_DLL_EXPORT
