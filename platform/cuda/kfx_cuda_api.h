// Export marker of libkfxcuda.so, the CPU flavour's stand-in for the CUDA runtime library.
// The plug-ins build with hidden visibility; what they call here must stay visible.
#pragma once

#define KFX_CUDA_API __attribute__((visibility("default")))
