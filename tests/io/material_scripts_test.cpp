// The generated material scripts: outside text reaches a script only inside escaped literals that read back
// as that text (names in their sanitised form), every script is well formed MAXScript text (literals
// closed, brackets balanced, known escapes only), the entry's figures land in the lines, and the files are
// whole Windows text files.
#include "io/material_scripts.h"
#include "io/maxscript_text.h"

#include "tests/file_text.h"
#include "tests/maxscript_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Builds a library entry whose figures are fixed, so scripts made from it differ only by the name;
// the other tests read these figures back, for example 1.33 as "#ior 1.330" and 0.005 as VRay's
// "#refraction_fogMult 0.005".
LibraryMaterial entryNamed(std::u16string_view name) {
    return LibraryMaterial{name, 1.33f, 200, 100, 50, 0.005f, 0.9f, false};
}

// Counts line feeds only, so a last line without one is not counted; comparing two scripts by this
// count shows whether a name slipped an extra line break into one.
std::size_t lineCount(const std::string& text) {
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// Per these cases, runs of spaces, slashes and control characters become one underscore,
// underscores at either end are dropped, a name of nothing but underscores becomes empty, and a
// 130-character name is cut to 120.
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
    // A null expected value marks the long-name case, which is checked against 120 'x' characters
    // instead of a literal.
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
    // The VRay script of the same entry turns the colour figures into a diffuse colour and writes
    // the absorption figure as it is.
    const std::string vray = materialLibraryScript(entryNamed(u"Water"), ShaderEngine::VRay);
    EXPECT_NE(vray.find("kfSet m #diffuse (color 33 16 8)\n"), std::string::npos) << vray;
    EXPECT_NE(vray.find("kfSet m #refraction_fogMult 0.005\n"), std::string::npos);
    // A non-glowing entry builds no gradient ramp; the glowing one below wires `grad` into
    // selfIllumination.
    EXPECT_EQ(vray.find("Gradient_Ramp"), std::string::npos);
    LibraryMaterial glowing = entryNamed(u"Lava");
    glowing.glow = true;
    EXPECT_NE(materialLibraryScript(glowing, ShaderEngine::VRay).find("kfSet m #selfIllumination grad\n"),
              std::string::npos);
    // The script ends by placing the material in editor slot 1 and printing its sanitised name;
    // the doubled backslash in the C++ source is a MAXScript "\n" escape inside the format
    // literal, not a line break.
    EXPECT_TRUE(corona.ends_with("\nmeditMaterials[1] = m\n"
                                 "format \"KestrineFX: material Wet_Sand_Mud is in slot 1\\n\"\n"));
}

// Names as an artist may type them, or as a hostile library file may carry them.
const struct {
    const char* what;
    std::u16string name;
} kAwkwardNames[] = {
    {"quotes", u"say \"cheese\""},
    {"backslashes", u"C:\\maps\\new\\tide"},
    {"a script break-out", u"x\") ; deleteFile \"C:\\\\boot.ini\" -- 100% "},
    {"line breaks", u"first\r\nsecond\nthird"},
    {"a format placeholder", u"100% % done"},
    {"non-ASCII", u"Caf\u00e9 \u00ff\u20ac \u6c34 \U0001F30A"},
};

// Every string a literal carries reads back as it was given; what cannot stand in a literal (other control
// characters) is left out.
TEST(MaterialScripts, StringLiteralsReadBackAsTheirText) {
    // Each case pairs the input with the value its literal must decode to; only the control
    // characters other than CR, LF and tab differ between the two.
    const struct {
        const char* text;
        const char* readsBack;
    } cases[] = {
        {"plain", "plain"},
        {"say \"cheese\"", "say \"cheese\""},
        {"C:\\new\\tmp\\", "C:\\new\\tmp\\"},
        {"x\") ; deleteFile \"a\" --", "x\") ; deleteFile \"a\" --"},
        {"one\r\ntwo\tthree\n", "one\r\ntwo\tthree\n"},
        {"100% %1 done", "100% %1 done"},
        {"d\xC3\xA9j\xC3\xA0 vu \xE6\xB0\xB4 \xF0\x9F\x8C\x8A",
         "d\xC3\xA9j\xC3\xA0 vu \xE6\xB0\xB4 \xF0\x9F\x8C\x8A"},
        {"bell\a nul\x01 del\x7F end", "bell nul del end"},
        {"", ""},
    };
    // Each literal is parsed inside an assignment by the test's MAXScript reader, so the check
    // follows the language's escape rules rather than a plain string comparison.
    for (const auto& c : cases) {
        const std::string literal = maxscriptStringLiteral(c.text);
        const MaxscriptReading reading = readMaxscript("x = " + literal + "\n");
        ASSERT_TRUE(reading.ok) << c.text << ": " << reading.error;
        ASSERT_EQ(reading.literals.size(), 1u) << literal;
        // A regular escaped literal, unlike the verbatim @"..." form that fileInScript uses for
        // paths.
        EXPECT_FALSE(reading.literals[0].verbatim);
        EXPECT_EQ(reading.literals[0].value, c.readsBack) << literal;
        // CR and LF must come out as escapes; a raw line feed would end the statement mid-literal.
        EXPECT_EQ(literal.find('\n'), std::string::npos) << "the literal stays on its line";
    }
}

// An awkward name changes no line of the script but the name's own: the literals decode to the sanitised
// name, the script has the plain one's shape, and a percent sign feeds no format placeholder.
TEST(MaterialScripts, AwkwardNamesStayInsideTheirLiterals) {
    // Both engines are checked against a plain-named script of their own engine, since the two
    // scripts have different shapes.
    for (const ShaderEngine engine : {ShaderEngine::VRay, ShaderEngine::Corona}) {
        const std::string plain = materialLibraryScript(entryNamed(u"Plain"), engine);
        const MaxscriptReading plainReading = readMaxscript(plain);
        ASSERT_TRUE(plainReading.ok) << plainReading.error;
        for (const auto& c : kAwkwardNames) {
            SCOPED_TRACE(c.what);
            const std::string script = materialLibraryScript(entryNamed(c.name), engine);
            const MaxscriptReading reading = readMaxscript(script);
            ASSERT_TRUE(reading.ok) << reading.error << "\n" << script;
            // An awkward name must not add or remove lines; an unescaped line break in it would
            // add one.
            EXPECT_EQ(lineCount(script), lineCount(plain));
            ASSERT_EQ(reading.literals.size(), plainReading.literals.size());
            const std::string name = sanitizedMaterialName(c.name);
            // The first literal is the material's name with its prefix and the last is the slot
            // message; both must decode to the sanitised name.
            EXPECT_EQ(reading.literals.front().value, "KFX_" + name);
            EXPECT_EQ(reading.literals.back().value, "KestrineFX: material " + name + " is in slot 1\n");
            // Every literal in between must equal the plain script's, so the name changes nothing
            // but its own literals.
            for (std::size_t i = 1; i + 1 < reading.literals.size(); ++i)
                EXPECT_EQ(reading.literals[i].value, plainReading.literals[i].value);
            // Only when sanitising keeps a percent sign, it must reach the script escaped so that
            // format does not read it as a placeholder.
            if (name.find('%') != std::string::npos) {
                EXPECT_NE(script.find("\\%"), std::string::npos) << "a percent sign is escaped for format";
            }
        }
    }
}

TEST(MaterialScripts, ShaderPresetsWireTheLookAndTheFluidMap) {
    // Looks 0 to 3 on both engines must parse and assign the material to every found target.
    for (int look = 0; look < 4; ++look)
        for (const ShaderEngine engine : {ShaderEngine::VRay, ShaderEngine::Corona}) {
            const std::string script = shaderPresetScript(look, engine);
            const MaxscriptReading reading = readMaxscript(script);
            EXPECT_TRUE(reading.ok) << "look " << look << ": " << reading.error << "\n" << script;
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
    // The ramp must be created before it is wired into the self-illumination map.
    EXPECT_LT(lava.find("grad = Gradient_Ramp()\n-- map this ramp"), lava.find("#selfIllumination_map grad"));
    const std::string water = shaderPresetScript(0, ShaderEngine::VRay);
    // Water, look 0, builds no glow map.
    EXPECT_EQ(water.find("kfGlow"), std::string::npos);
    EXPECT_NE(water.find("    if kfTargets.count == 0 then (format \"KestrineFluid: material built but no "
                         "KestrineFluid object found in the scene to assign it to.\\n\") else (format "
                         "\"KestrineFluid: Water material assigned to % object(s).\\n\" kfTargets.count)\n"),
              std::string::npos);
    EXPECT_TRUE(water.ends_with("format \"KestrineFluid Water material ready.\\n\"\n"));
    // Look 7 is outside the presets and yields the Water preset for VRay.
    EXPECT_NE(shaderPresetScript(7, ShaderEngine::VRay).find("preset: Water (VRay)"), std::string::npos);
}

// A path goes in a verbatim literal, so its backslashes stay as they are and are not read as
// escapes.
TEST(MaterialScripts, FileInTakesAPathAsAVerbatimLiteral) {
    std::string script = "unchanged";
    ASSERT_TRUE(fileInScript("C:\\Users\\Ana Lima\\AppData\\Local\\Temp\\kfluid_shader.ms", script));
    EXPECT_EQ(script, "fileIn @\"C:\\Users\\Ana Lima\\AppData\\Local\\Temp\\kfluid_shader.ms\"");
    EXPECT_EQ(maxscriptArguments(readMaxscript(script), "fileIn"),
              std::vector<std::string>{"C:\\Users\\Ana Lima\\AppData\\Local\\Temp\\kfluid_shader.ms"});
    // A quote or a line feed cannot stand in a verbatim literal, and an empty path is refused; on
    // refusal the output string is left untouched.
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
    // The expected file is the script text with a CR put before each LF.
    for (const char c : shaderPresetScript(1, ShaderEngine::Corona)) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(text, expected);
    // Writing into a folder that does not exist fails, and the folder is not created.
    EXPECT_FALSE(writeMaterialLibraryScript((folder / "missing" / "kfluid_matlib.ms").string(),
                                            entryNamed(u"Water"), ShaderEngine::VRay));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    std::filesystem::remove_all(folder);
}
