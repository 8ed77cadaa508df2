// The shader-preset script: a Water, Honey, Lava or Snow material for V-Ray or Corona, with the Fluid Map
// wired in when the texture-map plug-in is installed, assigned to the fluid objects.
#include "io/material_scripts.h"

#include "platform/os/format_text.h"

#include <array>

namespace {

// A look number from 0 to 3 indexes these names, both property tables and kMapMaterial alike.
constexpr std::array<const char*, 4> kLookNames = {"Water", "Honey", "Lava", "Snow"};

// Property lines of each look (kfSet m <item>), in order; the Lava gradient ramp goes first.
constexpr std::array<const char*, 4> kCoronaLooks = {
    "#refractionAmount 1.0|#ior 1.33|#baseColor (color 200 225 240)|"
    "#volumetricAbsorptionColor (color 150 200 230)",
    "#refractionAmount 1.0|#ior 1.45|#volumetricAbsorptionColor (color 240 170 40)|"
    "#volumetricAbsorptionDistance 5.0",
    "#selfIllumColor (color 255 255 255)|#selfIllumMap grad|#selfIllumLevel 6.0",
    "#baseColor (color 240 244 255)|#roughness 0.35|#sssAmount 0.6|#sssColor (color 210 225 245)",
};
// The Lava entries of both tables name `grad`, the ramp appendLavaRamp writes earlier in the
// script. The Snow entry creates a VRayFastSSS2 on a line of its own and then sets it as the
// diffuse map.
constexpr std::array<const char*, 4> kVRayLooks = {
    "#refraction_color (color 255 255 255)|#refraction_ior 1.33|#reflection_color (color 255 255 255)|"
    "#reflection_fresnel true|#diffuse (color 8 20 30)|#refraction_fogColor (color 180 220 240)|"
    "#refraction_fogMult 0.15",
    "#refraction_color (color 255 255 255)|#refraction_ior 1.45|#refraction_fogColor (color 240 170 40)|"
    "#refraction_fogMult 1.2|#reflection_glossiness 0.9",
    "#selfIllumination_map grad|#selfIllumination_multiplier 6.0|#diffuse (color 15 6 4)|"
    "#reflection_glossiness 0.55",
    "#diffuse (color 240 244 255)|#reflection_color (color 40 40 40)|#reflection_glossiness 0.7|"
    "!sss = VRayFastSSS2()|#diffuse_map sss",
};

// Items split at '|'; an item starting with '!' is a line of its own, the others are kfSet lines.
void appendLookLines(std::string& s, std::string_view items) {
    // find returns npos on the last item, and substr(0, npos) takes the rest. "a|!b" gives "kfSet
    // m a" and "b" as two lines.
    while (!items.empty()) {
        const std::size_t bar = items.find('|');
        const std::string_view item = items.substr(0, bar);
        if (item.front() == '!')
            s.append(item.substr(1)).append("\n");
        else
            s.append("kfSet m ").append(item).append("\n");
        items = bar == std::string_view::npos ? std::string_view() : items.substr(bar + 1);
    }
}

void appendLavaRamp(std::string& s, bool vray) {
    // Each ramp setting sits in its own MAXScript try, so a ramp without one of these flags is
    // reported and skipped without ending the script. The doubled backslashes leave \n in the
    // script text for MAXScript's format.
    s += "grad = Gradient_Ramp()\n";
    if (vray)
        s += "-- map this ramp to the PRT Temperature channel:\n-- 0 = black crust, 1 = white-hot core\n";
    s += "try (grad.gradient_ramp.flag__1.color = color 0 0 0) catch (format \"KestrineFluid: skipped "
         "gradient "
         "start color\\n\")\n"
         "try (grad.gradient_ramp.flag__3.position = 40) catch (format \"KestrineFluid: skipped gradient mid "
         "position\\n\")\n"
         "try (grad.gradient_ramp.flag__3.color = color 90 8 2) catch (format \"KestrineFluid: skipped "
         "gradient "
         "mid color\\n\")\n"
         "try (grad.gradient_ramp.flag__2.color = color 255 70 0) catch (format \"KestrineFluid: skipped "
         "gradient end color\\n\")\n";
}

void appendFluidMapBlock(std::string& s, int look) {
    using kfx::os::formatText;
    // Indexed by look, so look must be 0 to 3; shaderPresetScript clamps it before calling.
    constexpr int kMapMaterial[4] = {0, 0, 2, 3};
    // The whole block is one MAXScript try, so when the map class is missing, the catch prints a
    // message and the material stays as the look lines built it.
    s += "\n-- KestrineFX Fluid Map (skipped if not installed)\ntry (\n"
         "    local kfDiff = KestrineFX_Fluid_Map()\n";
    s += formatText("    kfDiff.material = %d\n", kMapMaterial[look]);
    s += "    kfDiff.output = 0        -- Color\n"
         "    kfDiff.detail = 0.45\n"
         "    kfDiff.detailScale = 8.0\n"
         "    kfDiff.warp = 0.6\n";
    // The pattern is 1 for Lava, 3 for Snow and 0 otherwise; the contrast is 0.55 for Lava and
    // 0.15 otherwise.
    s += formatText("    kfDiff.pattern = %d\n", look == 2 ? 1 : look == 3 ? 3 : 0);
    s += formatText("    kfDiff.contrast = %.2f\n", look == 2 ? 0.55 : 0.15);
    // The bump and displacement maps are copies of the diffuse map with only their output and
    // strength changed. Both the V-Ray and the Corona property names are set, and kfSet reports
    // the names the material lacks.
    s += "    local kfBump = copy kfDiff\n"
         "    kfBump.output = 1        -- Bump\n"
         "    kfBump.bumpStrength = 1.5\n"
         "    local kfDisp = copy kfDiff\n"
         "    kfDisp.output = 2        -- Displacement\n"
         "    kfDisp.dispDetail = 1.0  -- holds up close\n"
         "    kfSet m #texmap_diffuse kfDiff\n"
         "    kfSet m #texmap_bump kfBump\n"
         "    kfSet m #texmap_bump_multiplier 30\n"
         "    kfSet m #baseColorMap kfDiff\n"
         "    kfSet m #bumpMap kfBump\n";
    // Only Lava gets a fourth copy, output 3, as self-illumination.
    if (look == 2)
        s += "    local kfGlow = copy kfDiff\n"
             "    kfGlow.output = 3    -- Glow\n"
             "    kfGlow.glowStrength = 4.0\n"
             "    kfSet m #texmap_self_illumination kfGlow\n"
             "    kfSet m #selfIllumMap kfGlow\n";
    s += "    format \"KestrineFluid: Fluid Map wired into the material.\\n\"\n"
         ") catch (\n"
         "    format \"KestrineFluid: KestrineFXMap.dlt not installed - material built without it.\\n\"\n"
         ")\n";
}

} // namespace

std::string shaderPresetScript(int look, ShaderEngine engine) {
    using kfx::os::formatText;
    // An out-of-range look falls back to Water, and every engine except Corona gets a VRayMtl.
    if (look < 0 || look >= int(kLookNames.size())) look = 0;
    const bool vray = engine != ShaderEngine::Corona;
    const char* name = kLookNames[std::size_t(look)];
    std::string s = formatText("-- KestrineFluid shader preset: %s (%s)\n", name, vray ? "VRay" : "Corona");
    // This text bypasses formatText, so its single % reaches MAXScript's format as written. kfSet
    // returns false instead of stopping on a property the material lacks.
    s += "-- Run this script in 3ds Max to build the material.\n\n"
         "fn kfSet obj propName val = (\n"
         "    local ok = true\n"
         "    try (setProperty obj propName val) catch (ok = false)\n"
         "    if not ok then format \"KestrineFluid: skipped % (not on this material version)\\n\" propName\n"
         "    ok\n)\n\n";
    s += formatText(vray ? "m = VRayMtl name:\"KFluid_%s\"\n" : "m = CoronaPhysicalMtl name:\"KFluid_%s\"\n",
                    name);
    // The ramp must come before the look lines, because the Lava lines refer to `grad`.
    if (look == 2) appendLavaRamp(s, vray);
    appendLookLines(s, (vray ? kVRayLooks : kCoronaLooks)[std::size_t(look)]);
    appendFluidMapBlock(s, look);
    s += "\nmeditMaterials[1] = m\nmedit.PutMtlToMtlEditor m 1\n";
    // Selected KestrineFluid objects are used when there are any; otherwise every KestrineFluid
    // object in the scene gets the material.
    s += "(\n"
         "    local kfTargets = for o in selection where (classof o == KestrineFluid) collect o\n"
         "    if kfTargets.count == 0 then kfTargets = for o in objects where (classof o == KestrineFluid) "
         "collect o\n"
         "    for o in kfTargets do o.material = m\n";
    // formatText turns %% into one %, which MAXScript's format then fills with kfTargets.count.
    s += formatText(
        "    if kfTargets.count == 0 then (format \"KestrineFluid: material built but no KestrineFluid "
        "object found in the scene to assign it to.\\n\") else (format \"KestrineFluid: %s material "
        "assigned to %% object(s).\\n\" kfTargets.count)\n",
        name);
    s += ")\n";
    s += formatText("format \"KestrineFluid %s material ready.\\n\"\n", name);
    return s;
}
