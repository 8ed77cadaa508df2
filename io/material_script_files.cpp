// Writing the generated material scripts: whole files, as the Windows text files the host reads.
#include "io/material_scripts.h"

#include "io/replace_file.h"

bool writeMaterialLibraryScript(const std::string& path, const LibraryMaterial& entry, ShaderEngine engine) {
    return replaceFileWith(path, withWindowsLineEnds(materialLibraryScript(entry, engine)));
}

bool writeShaderPresetScript(const std::string& path, int look, ShaderEngine engine) {
    return replaceFileWith(path, withWindowsLineEnds(shaderPresetScript(look, engine)));
}
