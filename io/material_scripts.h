// The generated material scripts: MAXScript files that build a render material for the liquid in the
// material editor, for V-Ray or Corona. Every renderer property is set through a guarded helper, so a
// missing renderer, property or map plug-in only prints a note. Files are written whole (temporary name,
// then rename) as Windows text files (CR LF line ends).
#pragma once

#include <string>
#include <string_view>

enum class ShaderEngine { VRay = 0, Corona = 1 };

// One entry of the material library as its script needs it.
struct LibraryMaterial {
    std::u16string_view name;
    float ior;
    int red, green, blue; // absorption colour, 0..255
    float absorption;
    float glossiness;
    bool glow;
};

// The library name as it enters the script: at most 120 characters, spaces (and characters that cannot
// stand in a line of script) as single "_", "/" as "_", everything else reduced to 7 bits, no trailing "_".
std::string sanitizedMaterialName(std::u16string_view name);

std::string materialLibraryScript(const LibraryMaterial& entry, ShaderEngine engine);
bool writeMaterialLibraryScript(const std::string& path, const LibraryMaterial& entry, ShaderEngine engine);

// Looks of the shader presets: 0 Water, 1 Honey, 2 Lava, 3 Snow (others read as Water).
std::string shaderPresetScript(int look, ShaderEngine engine);
bool writeShaderPresetScript(const std::string& path, int look, ShaderEngine engine);
