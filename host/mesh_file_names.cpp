// Unique file stems for the nodes whose meshes kfx writes.
#include "mesh_file_names.h"

#include "kfx_max_host.h"

#include <cctype>

namespace kfx::host {

namespace {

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

} // namespace

const std::string& MeshFileNames::stemOf(INode* node, std::ostream& err) {
    const ULONG handle = node->GetHandle();
    if (const auto known = stems_.find(handle); known != stems_.end()) return known->second;
    const std::string name = max::nodeName(node);
    const std::string wanted = fileSafe(name);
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
