// The material-library script: one library entry as a V-Ray or Corona material in slot 1 of the editor.
#include "io/material_scripts.h"

#include "io/maxscript_text.h"
#include "platform/os/format_text.h"

std::string sanitizedMaterialName(std::u16string_view name) {
    std::string out;
    // At most the first 120 UTF-16 units are read, and each is masked to its low 7 bits. A
    // non-ASCII character therefore turns into some ASCII one: U+00E9 becomes "i".
    for (const char16_t c : name.substr(0, 120)) {
        const char low = static_cast<char>(c & 0x7F);
        // A gap is a space or any unit whose low 7 bits are a control code. Runs of gaps make one
        // "_", and a leading gap still makes one: "  deep  water " becomes "_deep_water" after the
        // trailing trim.
        const bool gap = c == u' ' || low < 0x20 || low == 0x7F;
        if (gap) {
            if (out.empty() || out.back() != '_') out += '_';
        } else {
            // A slash also becomes "_", but it is not merged with a neighbouring underscore.
            out += c == u'/' ? '_' : low;
        }
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

std::string materialLibraryScript(const LibraryMaterial& entry, ShaderEngine engine) {
    using kfx::os::formatText;
    const std::string name = sanitizedMaterialName(entry.name);
    std::string s = "-- KestrineFX material library: " + name + "\n";
    // Each property is set through kfSet, whose empty catch lets the script run on when a renderer
    // lacks that property.
    s += "fn kfSet obj propName val = (\n    try (setProperty obj propName val) catch ()\n)\n\n";
    if (engine == ShaderEngine::Corona) {
        // The name is still quoted as a literal, because sanitizing leaves quotes, backslashes and
        // percent signs in it.
        s += "m = CoronaMtl name:" + maxscriptStringLiteral("KFX_" + name) + "\n";
        s += "kfSet m #refractionAmount 1.0\n";
        s += formatText("kfSet m #ior %.3f\n", double(entry.ior));
        s += formatText("kfSet m #absorptionColor (color %d %d %d)\n", entry.red, entry.green, entry.blue);
        // Absorption is turned into a distance: absorption 2 gives 100 / 2 = 50. At 0.01 or below,
        // the distance is fixed at 100.
        const double distance = entry.absorption > 0.01f ? 100.0 / double(entry.absorption) : 100.0;
        s += formatText("kfSet m #absorptionDistance %.3f\n", distance);
        s += formatText("kfSet m #reflectionGlossiness %.3f\n", double(entry.glossiness));
        s += "kfSet m #baseLevel 1.0\n";
        if (entry.glow)
            s += "grad = Gradient_Ramp()\nkfSet m #selfIllumTexmap grad\nkfSet m #refractionAmount 0.0\n";
    } else {
        s += "m = VRayMtl name:" + maxscriptStringLiteral("KFX_" + name) + "\n";
        s += "kfSet m #refraction_color (color 255 255 255)\n";
        s += formatText("kfSet m #refraction_ior %.3f\n", double(entry.ior));
        s +=
            formatText("kfSet m #refraction_fogColor (color %d %d %d)\n", entry.red, entry.green, entry.blue);
        s += formatText("kfSet m #refraction_fogMult %.3f\n", double(entry.absorption));
        s += "kfSet m #reflection_color (color 255 255 255)\n";
        s += "kfSet m #reflection_fresnel true\n";
        s += formatText("kfSet m #reflection_glossiness %.3f\n", double(entry.glossiness));
        // The diffuse colour is the absorption colour divided by six with integer division: 200,
        // 150, 90 becomes 33, 25, 15.
        s +=
            formatText("kfSet m #diffuse (color %d %d %d)\n", entry.red / 6, entry.green / 6, entry.blue / 6);
        if (entry.glow)
            s += "-- glowing material: drive this ramp from the\n"
                 "-- Temperature channel, 0 crust to 1 white hot\n"
                 "grad = Gradient_Ramp()\n"
                 "kfSet m #selfIllumination grad\n"
                 "kfSet m #refraction_color (color 0 0 0)\n";
    }
    // The material goes into the first editor slot, replacing what it held.
    s += "\nmeditMaterials[1] = m\n";
    // The real newline appended here is turned back into a \n escape by the literal.
    s += "format " + maxscriptStringLiteral("KestrineFX: material " + name + " is in slot 1\n") + "\n";
    return s;
}
