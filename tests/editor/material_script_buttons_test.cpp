// The material buttons write their MAXScript into the temporary folder and run it with one `fileIn` on
// one line, the path as a verbatim string that reads back as the real path; a folder no verbatim string can
// carry is refused before anything is written.
#include "editor/presets/material_library.h"
#include "io/material_scripts.h"
#include "tests/editor/command_test_support.h"
#include "tests/file_text.h"
#include "tests/maxscript_checker.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Each case points TEMP at its own folder inside a fresh mkdtemp directory, presses a panel
// command by its number, and then checks three things: the script file written there, the
// MAXScript strings the host stub recorded, and the panel's last message. SetUp keeps the TEMP
// value the process started with. TearDown puts it back, or unsets it when there was none, before
// it removes the whole directory, so no case sees another case's folder. useTemp has to run before
// press, because each case expects the file in whatever folder TEMP names when the button is
// pressed.
class MaterialScriptButtonTest : public CommandTest {
protected:
    std::filesystem::path root;
    std::string savedTemp;

    void SetUp() override {
        CommandTest::SetUp();
        // getenv gives null when TEMP is unset, and savedTemp then stays empty. A TEMP that was
        // set but empty looks the same here, so it is also unset afterwards.
        if (const char* temp = std::getenv("TEMP")) savedTemp = temp;
        // mkdtemp rewrites the six X's in place, which is why it gets the string's mutable buffer.
        // If it fails it returns null, and the assertion stops SetUp.
        std::string pattern = ::testing::TempDir() + "kfx-scripts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // The conditional is used only for its side effect: restore the saved value, or remove the
        // variable.
        savedTemp.empty() ? unsetenv("TEMP") : setenv("TEMP", savedTemp.c_str(), 1);
        // This also removes every folder useTemp made and every script a button wrote there.
        std::filesystem::remove_all(root);
        CommandTest::TearDown();
    }
    // A temporary folder named `name` inside the case's own folder.
    std::filesystem::path useTemp(const std::string& name) {
        const std::filesystem::path folder = root / name;
        // On these POSIX paths a backslash is an ordinary character, so a name such as "Ana
        // Lima\\new\\tmp" is one folder and not three.
        std::filesystem::create_directories(folder);
        setenv("TEMP", folder.c_str(), 1);
        return folder;
    }
};

TEST_F(MaterialScriptButtonTest, ShaderScriptRunsFromItsRealPath) {
    // Backslash sequences that a plain string would turn into control characters, a space and non-ASCII.
    for (const std::string folderName : {"plain", "Ana Lima\\new\\tmp", "d\xC3\xA9j\xC3\xA0 vu"}) {
        // Cleared on each pass so that the size check below counts only this press.
        kfx::max::clearMaxscriptRecord();
        const std::filesystem::path script = useTemp(folderName) / "kfluid_shader.ms";
        press(2142);
        ASSERT_TRUE(std::filesystem::exists(script)) << folderName;
        // One press must run exactly one MAXScript string, the single fileIn line.
        ASSERT_EQ(kfx::max::maxscriptRecord().size(), 1u);
        const MaxscriptReading reading = readMaxscript(kfx::max::maxscriptRecord()[0]);
        ASSERT_TRUE(reading.ok) << reading.error;
        ASSERT_EQ(reading.literals.size(), 1u);
        // The path literal must read as verbatim, so its backslashes and non-ASCII bytes are not
        // treated as escapes.
        EXPECT_TRUE(reading.literals[0].verbatim);
        // The argument as the checker reads it must equal the real path byte for byte, including
        // the UTF-8 bytes of the accented folder.
        EXPECT_EQ(maxscriptArguments(reading, "fileIn"), std::vector<std::string>{script.string()});
    }
}

TEST_F(MaterialScriptButtonTest, ShaderLookAndEngineComeFromTheButtonAndItsSlider) {
    const std::filesystem::path folder = useTemp("engine");
    // The engine setting picks the material class (1 gives the Corona text, 0 gives VRay), while
    // the button picks the look. Both presses write the same file name, so the second press
    // replaces the first file.
    simSettings().shaderEngine = 1;
    press(2140);
    EXPECT_NE(fileText(folder / "kfluid_shader.ms").find("m = CoronaPhysicalMtl name:\"KFluid_Water\""),
              std::string::npos);
    simSettings().shaderEngine = 0;
    press(2143);
    const std::string snow = fileText(folder / "kfluid_shader.ms");
    EXPECT_NE(snow.find("m = VRayMtl name:\"KFluid_Snow\""), std::string::npos);
    const MaxscriptReading reading = readMaxscript(snow);
    EXPECT_TRUE(reading.ok) << reading.error;
}

TEST_F(MaterialScriptButtonTest, LibraryMaterialIsTheSelectedEntrys) {
    const std::filesystem::path folder = useTemp("library");
    // The rows cover the first entry, one in the middle, and the last one allowed by
    // kLibraryEntryCount.
    for (int entry : {0, 7, kLibraryEntryCount - 1}) {
        kfx::max::clearMaxscriptRecord();
        simSettings().libraryIndex = entry;
        press(2466);
        const std::string written = fileText(folder / "kfluid_matlib.ms");
        EXPECT_TRUE(readMaxscript(written).ok) << entry;
        // The script has to contain the sanitized form of the entry's name, not the raw one.
        EXPECT_NE(written.find(sanitizedMaterialName(libraryEntry(entry).name)), std::string::npos) << entry;
        ASSERT_EQ(kfx::max::maxscriptRecord().size(), 1u);
        EXPECT_EQ(maxscriptArguments(readMaxscript(kfx::max::maxscriptRecord()[0]), "fileIn"),
                  std::vector<std::string>{(folder / "kfluid_matlib.ms").string()});
    }
}

TEST_F(MaterialScriptButtonTest, SubstanceMaterialIsWrittenRunAndExplained) {
    const std::filesystem::path folder = useTemp("substances");
    press(2451);
    const std::string written = fileText(folder / "kfluid_substances.ms");
    const MaxscriptReading file = readMaxscript(written);
    EXPECT_TRUE(file.ok) << file.error;
    ASSERT_EQ(kfx::max::maxscriptRecord().size(), 1u);
    EXPECT_EQ(maxscriptArguments(readMaxscript(kfx::max::maxscriptRecord()[0]), "fileIn"),
              std::vector<std::string>{(folder / "kfluid_substances.ms").string()});
    // rfind with position 0 is a prefix test, so the message must start with this sentence.
    EXPECT_EQ(lastMessage().rfind("A 17-slot Multi/Sub-Object material was built and assigned.", 0), 0u);
}

TEST_F(MaterialScriptButtonTest, FolderWithAQuoteIsRefusedBeforeWriting) {
    // The folder name holds double quotes, which a verbatim string cannot carry. The button must
    // refuse before it writes the file or runs any script.
    const std::filesystem::path folder = useTemp("say \"cheese\"");
    press(2451);
    EXPECT_FALSE(std::filesystem::exists(folder / "kfluid_substances.ms"));
    EXPECT_TRUE(kfx::max::maxscriptRecord().empty());
    EXPECT_NE(lastMessage().find("cannot be handed to MAXScript"), std::string::npos) << lastMessage();
}

TEST_F(MaterialScriptButtonTest, UnwritableFolderIsReported) {
    // TEMP names a folder that was never created, so the write fails, the failure message is
    // shown, and no script is run.
    setenv("TEMP", (root / "missing" / "folder").c_str(), 1);
    press(2451);
    EXPECT_EQ(lastMessage(), "Could not write the material script to the temp folder.");
    EXPECT_TRUE(kfx::max::maxscriptRecord().empty());
}

} // namespace
