// The stored form of a node-list parameter: the node handles themselves, 0 for an empty entry. The scene
// file saves and restores them as they are, since nodes keep their handles across a save and load and a
// list may name nodes that the file builds after the list's owner. Internal to the library.
#pragma once

#include <iparamb2.h>

#include <vector>

namespace kfx::max::detail {

// False when the block has no node list of that id.
bool nodeListHandles(IParamBlock2& block, ParamID id, std::vector<ULONG>& handles);
bool setNodeListHandles(IParamBlock2& block, ParamID id, const std::vector<ULONG>& handles);

} // namespace kfx::max::detail
