// Particle exports: the live simulation read back from the solver and written as PRT files - the liquid
// with ten channels, the sand bed with wetness, and the whitewater pool one class at a time or foam and
// spray together. An export writes the solver's current state; it never steps the simulation.
#pragma once

#include "io/prt_file.h"

#include <array>
#include <string>

// Channel tables, in record order.
inline constexpr std::array<PrtChannel, 10> kLiquidChannels = {{
    {"Position", 3, kPrtFloat32},
    {"Velocity", 3, kPrtFloat32},
    {"Temperature", 1, kPrtFloat32},
    {"Color", 3, kPrtFloat32},
    {"Random", 1, kPrtFloat32},
    {"Speed", 1, kPrtFloat32},
    {"Density", 1, kPrtFloat32},
    {"ID", 1, kPrtInt32},
    {"Age", 1, kPrtFloat32},
    {"Normal", 3, kPrtFloat32},
}};
inline constexpr std::array<PrtChannel, 5> kSandBedChannels = {{
    {"Position", 3, kPrtFloat32},
    {"Velocity", 3, kPrtFloat32},
    {"Color", 3, kPrtFloat32},
    {"Wetness", 1, kPrtFloat32},
    {"ID", 1, kPrtInt32},
}};
inline constexpr std::array<PrtChannel, 5> kWhitewaterChannels = {{
    {"Position", 3, kPrtFloat32},
    {"Velocity", 3, kPrtFloat32},
    {"Age", 1, kPrtFloat32},
    {"LifeSpan", 1, kPrtFloat32},
    {"Color", 3, kPrtFloat32},
}};

inline constexpr int kWhitewaterClassCount = 6;

// "foam", "spray", "bubbles", "embers", "smoke", "mist" for classes 0 to 5; "unknown" for any other.
const char* whitewaterClassName(int whitewaterClass);

// Each returns false, and writes no file, when there is nothing to write (no particle, no pool, no particle
// of the class asked for; `problem` is then emptied) or a read-back comes up short; otherwise the result of
// writePrtFile. `problem`, when given, receives why a file was not written.
bool exportLiquidPrt(const std::string& path, std::string* problem = nullptr);
// The sand bed's grains.
bool exportWetnessPrt(const std::string& path, std::string* problem = nullptr);
// The live whitewater particles of one class (0 to 5).
bool exportWhitewaterClassPrt(const std::string& path, int whitewaterClass, std::string* problem = nullptr);
// Foam and spray (classes 0 and 1) in one file.
bool exportFoamSplashPrt(const std::string& path, std::string* problem = nullptr);
