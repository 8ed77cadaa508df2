// Marks what a plug-in library exports: its entry points (LibDescription, LibClassDesc, ..., DllMain) with
// C names, exported from the DLL on Windows and visible from the shared object here, where plug-ins build
// hidden. KFX_DLL_EXPORT alone is for data, which takes its C name from an extern "C" block.
#pragma once

#ifdef _WIN32
#define KFX_DLL_EXPORT __declspec(dllexport)
#else
#define KFX_DLL_EXPORT __attribute__((visibility("default")))
#endif
#define KFX_PLUGIN_EXPORT extern "C" KFX_DLL_EXPORT
