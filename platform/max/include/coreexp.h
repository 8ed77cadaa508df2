// Export marker of libkfxmax.so, the stand-in for the host's core libraries.
// Plug-ins build with hidden visibility; SDK classes keep default visibility so type information and host
// singletons are one per process, shared by the host and every plug-in. On Windows the plug-ins import
// them from the host's DLLs.
#pragma once

#ifdef _WIN32
#define CoreExport __declspec(dllimport)
#else
#define CoreExport __attribute__((visibility("default")))
#endif
