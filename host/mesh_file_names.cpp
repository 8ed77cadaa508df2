// Unique file stems for the nodes whose meshes kfx writes.
#include "mesh_file_names.h"

#include "kfx_max_host.h"
#include "platform/os/name_hash.h"

#include <cctype>
#include <cstdio>

namespace kfx::host {

namespace {

// File names hold 255 bytes; the suffixes of a node's files ("_render_" and a frame, ".obj" or ".mtl") and a
// writer's temporary name (".<16 hex>.<process id>.tmp") take up to some 60 of them.
constexpr std::size_t kLongestStem = 160;

std::string fileSafe(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return safe;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A stem too long for a file name: its first characters, and a hash of the whole name to keep it apart from
// another name that begins alike.
std::string shortened(const std::string& stem) {
    if (stem.size() <= kLongestStem) return stem;
    char tail[16];
    std::snprintf(tail, sizeof tail, "_%08x", unsigned(os::nameHash(stem)));
    return stem.substr(0, kLongestStem - 9) + tail;
}

} // namespace

const std::string& MeshFileNames::stemOf(INode* node, std::ostream& err) {
    const ULONG handle = node->GetHandle();
    if (const auto known = stems_.find(handle); known != stems_.end()) return known->second;
    const std::string name = max::nodeName(node);
    const std::string wanted = shortened(fileSafe(name));
    if (wanted.size() < name.size())
        err << "kfx: node \"" << name << "\" has a name too long for a file name; its meshes are written as "
            << wanted << "_NNNN.obj\n";
    std::string stem = wanted;
    for (int n = 2; owners_.count(lowerCase(stem)); ++n)
        stem = wanted + "_" + std::to_string(n);
    if (stem != wanted)
        err << "kfx: nodes \"" << owners_[lowerCase(wanted)] << "\" and \"" << name
            << "\" would write the same " << wanted << "_NNNN.obj; \"" << name
            << "\"'s meshes are written as " << stem << "_NNNN.obj\n";
    owners_.emplace(lowerCase(stem), name);
    return stems_.emplace(handle, stem).first->second;
}

} // namespace kfx::host
