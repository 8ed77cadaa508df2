// The generated material scripts: names reach the script only as sanitised text inside escaped literals,
// every script is well formed MAXScript text (literals closed on their line, brackets balanced), the
// Part's figures land in the lines, and the files are whole Windows text files.
#include "io/material_scripts.h"
#include "io/maxscript_text.h"

#include "tests/file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What a MAXScript reader makes of the text: the decoded string literals in order, or a problem (a literal
// left open at a line end, an unknown escape, brackets that do not balance).
struct ScriptReading {
    std::vector<std::string> literals;
    std::string problem;
};

ScriptReading readScript(const std::string& script) {
    ScriptReading r;
    int round = 0;
    for (std::size_t i = 0; i < script.size() && r.problem.empty(); ++i) {
        const char c = script[i];
        if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            i = script.find('\n', i); // a comment runs to the line end
            if (i == std::string::npos) break;
        } else if (c == '@' && i + 1 < script.size() && script[i + 1] == '"') {
            const std::size_t end = script.find('"', i + 2);
            if (end == std::string::npos || script.find('\n', i) < end)
                r.problem = "open verbatim literal";
            else
                r.literals.push_back(script.substr(i + 2, end - i - 2));
            i = end;
        } else if (c == '"') {
            std::string decoded;
            for (++i; i < script.size() && script[i] != '"'; ++i) {
                if (script[i] == '\n' || script[i] == '\r') {
                    r.problem = "literal open at a line end";
                    break;
                }
                if (script[i] != '\\') {
                    decoded += script[i];
                    continue;
                }
                const char e = ++i < script.size() ? script[i] : '\0';
                const std::string known = "\"\\%nrt";
                if (known.find(e) == std::string::npos) r.problem = std::string("unknown escape \\") + e;
                decoded += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            }
            if (i >= script.size() && r.problem.empty()) r.problem = "literal open at the end";
            r.literals.push_back(decoded);
        } else if (c == '(') {
            ++round;
        } else if (c == ')' && --round < 0) {
            r.problem = "unbalanced )";
        }
    }
    if (r.problem.empty() && round != 0) r.problem = "unbalanced (";
    return r;
}

LibraryMaterial entryNamed(std::u16string_view name) {
    return LibraryMaterial{name, 1.33f, 200, 100, 50, 0.005f, 0.9f, false};
}

std::size_t lineCount(const std::string& text) {
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST(MaterialScripts, NamesAreSanitised) {
    const struct {
        std::u16string name;
        const char* expected;
    } cases[] = {
        {u"Wet  Sand/Mud ", "Wet_Sand_Mud"},
        {u"Lava", "Lava"},
        {u"Tab\tand\nnewline", "Tab_and_newline"},
        {u"Caf\u00e9", "Cafi"}, // 0xE9 keeps its low 7 bits
        {u"a\u010Ab", "a_b"},   // a character whose low 7 bits are a line feed stays out of the line
        {u"___", ""},
        {std::u16string(130, u'x'), nullptr},
    };
    for (const auto& c : cases) {
        const std::string name = sanitizedMaterialName(c.name);
        if (c.expected)
            EXPECT_EQ(name, c.expected);
        else
            EXPECT_EQ(name, std::string(120, 'x'));
    }
}

TEST(MaterialScripts, LibraryScriptsCarryTheEntrysFigures) {
    const std::string corona = materialLibraryScript(entryNamed(u"Wet  Sand/Mud "), ShaderEngine::Corona);
    EXPECT_NE(corona.find("m = CoronaMtl name:\"KFX_Wet_Sand_Mud\"\n"), std::string::npos) << corona;
    EXPECT_NE(corona.find("kfSet m #absorptionDistance 100.000\n"), std::string::npos) << "absorption 0.005";
    EXPECT_NE(corona.find("kfSet m #ior 1.330\n"), std::string::npos);
    const std::string vray = materialLibraryScript(entryNamed(u"Water"), ShaderEngine::VRay);
    EXPECT_NE(vray.find("kfSet m #diffuse (color 33 16 8)\n"), std::string::npos) << vray;
    EXPECT_NE(vray.find("kfSet m #refraction_fogMult 0.005\n"), std::string::npos);
    EXPECT_EQ(vray.find("Gradient_Ramp"), std::string::npos);
    LibraryMaterial glowing = entryNamed(u"Lava");
    glowing.glow = true;
    EXPECT_NE(materialLibraryScript(glowing, ShaderEngine::VRay).find("kfSet m #selfIllumination grad\n"),
              std::string::npos);
    EXPECT_TRUE(corona.ends_with("\nmeditMaterials[1] = m\n"
                                 "format \"KestrineFX: material Wet_Sand_Mud is in slot 1\\n\"\n"));
}

// Quotes, backslashes, percent signs, line breaks and characters beyond ASCII in a name change no line of
// the script but the name's own: the literals decode to the name, and the script has the plain one's shape.
TEST(MaterialScripts, AHostileNameStaysInsideItsLiterals) {
    const std::u16string hostile = u"x\") ; deleteFile \"C:\\\\boot.ini\" -- 100% \u00ff\u20ac\r\nfn";
    for (const ShaderEngine engine : {ShaderEngine::VRay, ShaderEngine::Corona}) {
        const std::string plain = materialLibraryScript(entryNamed(u"Plain"), engine);
        const std::string script = materialLibraryScript(entryNamed(hostile), engine);
        const ScriptReading reading = readScript(script);
        ASSERT_EQ(reading.problem, "") << script;
        EXPECT_EQ(lineCount(script), lineCount(plain));
        const std::string name = sanitizedMaterialName(hostile);
        ASSERT_EQ(reading.literals.size(), readScript(plain).literals.size());
        EXPECT_EQ(reading.literals[0], "KFX_" + name);
        EXPECT_EQ(reading.literals.back(), "KestrineFX: material " + name + " is in slot 1\n");
        EXPECT_NE(script.find("100\\%"), std::string::npos) << "a percent sign feeds no format placeholder";
    }
}

TEST(MaterialScripts, ShaderPresetsWireTheLookAndTheFluidMap) {
    for (int look = 0; look < 4; ++look)
        for (const ShaderEngine engine : {ShaderEngine::VRay, ShaderEngine::Corona}) {
            const std::string script = shaderPresetScript(look, engine);
            EXPECT_EQ(readScript(script).problem, "") << "look " << look << "\n" << script;
            EXPECT_NE(script.find("    for o in kfTargets do o.material = m\n"), std::string::npos);
        }
    const std::string snow = shaderPresetScript(3, ShaderEngine::Corona);
    EXPECT_NE(snow.find("m = CoronaPhysicalMtl name:\"KFluid_Snow\"\n"), std::string::npos);
    EXPECT_NE(snow.find("    kfDiff.pattern = 3\n    kfDiff.contrast = 0.15\n"), std::string::npos);
    EXPECT_NE(snow.find("kfSet m #sssColor (color 210 225 245)\n"), std::string::npos);
    const std::string lava = shaderPresetScript(2, ShaderEngine::VRay);
    EXPECT_NE(lava.find("    kfDiff.material = 2\n"), std::string::npos);
    EXPECT_NE(lava.find("    kfDiff.pattern = 1\n    kfDiff.contrast = 0.55\n"), std::string::npos);
    EXPECT_NE(lava.find("    kfGlow.glowStrength = 4.0\n"), std::string::npos);
    EXPECT_LT(lava.find("grad = Gradient_Ramp()\n-- map this ramp"), lava.find("#selfIllumination_map grad"));
    const std::string water = shaderPresetScript(0, ShaderEngine::VRay);
    EXPECT_EQ(water.find("kfGlow"), std::string::npos);
    EXPECT_NE(water.find("    if kfTargets.count == 0 then (format \"KestrineFluid: material built but no "
                         "KestrineFluid object found in the scene to assign it to.\\n\") else (format "
                         "\"KestrineFluid: Water material assigned to % object(s).\\n\" kfTargets.count)\n"),
              std::string::npos);
    EXPECT_TRUE(water.ends_with("format \"KestrineFluid Water material ready.\\n\"\n"));
    EXPECT_NE(shaderPresetScript(7, ShaderEngine::VRay).find("preset: Water (VRay)"), std::string::npos);
}

TEST(MaterialScripts, FileInTakesAPathAsAVerbatimLiteral) {
    std::string script = "unchanged";
    ASSERT_TRUE(fileInScript("C:\\Users\\Ana Lima\\AppData\\Local\\Temp\\kfluid_shader.ms", script));
    EXPECT_EQ(script, "fileIn @\"C:\\Users\\Ana Lima\\AppData\\Local\\Temp\\kfluid_shader.ms\"");
    EXPECT_EQ(readScript(script).literals.at(0),
              "C:\\Users\\Ana Lima\\AppData\\Local\\Temp\\kfluid_shader.ms");
    for (const char* refused : {"C:\\a\"b.ms", "C:\\a\nb.ms", ""}) {
        script = "unchanged";
        EXPECT_FALSE(fileInScript(refused, script)) << refused;
        EXPECT_EQ(script, "unchanged");
    }
}

TEST(MaterialScripts, FilesAreWholeWindowsTextFiles) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kfx-material-scripts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "kfluid_shader.ms").string();
    ASSERT_TRUE(writeShaderPresetScript(path, 1, ShaderEngine::Corona));
    const std::string text = fileText(path);
    std::string expected;
    for (const char c : shaderPresetScript(1, ShaderEngine::Corona)) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(writeMaterialLibraryScript((folder / "missing" / "kfluid_matlib.ms").string(),
                                            entryNamed(u"Water"), ShaderEngine::VRay));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    std::filesystem::remove_all(folder);
}
