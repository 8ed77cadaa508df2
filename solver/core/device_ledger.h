// What the plug-in holds on the device: every array deviceAlloc hands out, with its size, until deviceFree
// gives it back. The memory report prints this as the plug-in's share of the card, so what the card has in
// use beyond it is truly other programs' (or the driver's), and its lines are the sizes of live arrays.
#pragma once

#include <cstddef>

namespace FluidCuda {

void noteDeviceAllocation(const void* address, std::size_t bytes);
void noteDeviceRelease(const void* address);

// The bytes of every array held now.
std::size_t deviceBytesHeld();
// The bytes of the array at address: 0 for null and for memory not from deviceAlloc (mapped host blocks).
std::size_t deviceBytesOf(const void* address);

} // namespace FluidCuda
