// The impact log: per simulated frame, one tab-separated line for every collider node the liquid struck,
// appended to "<scene>_impact.txt" for outside tools; the same rows answer the script's impact queries.
#pragma once

#include <cstdint>
#include <string>

constexpr int kImpactRowLimit = 65536;
constexpr int kImpactNameUnits = 64;

struct ImpactRow {
    std::uint32_t handle;
    float ix, iy, iz;
    float magnitude;
    std::int32_t contacts;
    char16_t name[kImpactNameUnits]; // cut to 63 units, control characters replaced by spaces
};

// The rows of the current frame: empties them and records the frame they belong to.
void resetImpactRows(int frame);
// Appends a row; beyond kImpactRowLimit rows in a frame the row is dropped. A null name is empty.
void addImpactRow(std::uint32_t handle, const char16_t* name, float ix, float iy, float iz, float magnitude,
                  std::int32_t contacts);
int impactRowCount();
int impactRowsFrame();
const ImpactRow* impactRow(int index); // null out of range

// Sorts the rows, largest magnitude first, and appends them to the log at the current path (starting the
// file anew with its header when the path was set since the last write). Nothing happens without a path
// or rows; a file that cannot be written is skipped for this frame, and the previous file stays whole.
void writeImpactLog();

// The log's path (UTF-16, empty when disarmed). A new path restarts the file at the next write; the same
// path keeps appending.
void setImpactLogPath(const char16_t* path);
const std::u16string& impactLogPath();

// On: the scenes folder and the scene's name ("<folder>/<name>_impact.txt"), or for an unsaved scene
// "<LOCALAPPDATA or .>/KestrineFX/untitled_impact.txt"; no folder is created. Off: disarmed.
void armImpactExport(bool on);
