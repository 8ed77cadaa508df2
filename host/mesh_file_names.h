// The file stem each node's meshes are written under: its name made file-safe, and kept apart from every
// other node's, so that two nodes never write one file.
#pragma once

#include <inode.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

namespace kfx::host {

class MeshFileNames {
public:
    // The node's stem: its name with every character other than letters, digits, '-' and '_' made '_'. A name
    // too long for a file name (with the longest suffix a file gets, "_render_NNNN.obj", and a writer's
    // temporary suffix) keeps its first characters and a hash of the whole name, and err says so once.
    // When that is another node's stem already (names that differ only in such characters, or in case,
    // which some file systems ignore), "_2", "_3"... follows it, and err says so once for the node.
    const std::string& stemOf(INode* node, std::ostream& err);

private:
    std::map<ULONG, std::string> stems_;        // by node handle
    std::map<std::string, std::string> owners_; // lower-case stem -> the name of the node holding it
};

} // namespace kfx::host
