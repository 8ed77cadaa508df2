// KestrineFXMap.dlt as the host loads it: entry points, the four classes with their ids and names, and maps
// made by the library's own code through its descriptors, legacy ones included.
#include "map_test_support.h"

#include "fxmap/map_resources.h"
#include "plugin_loader.h"
#include "platform/os/text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using kfx::host::LoadedLibrary;
using kfx::host::PluginLoader;

namespace {

// The library alone in a folder of its own, loaded once for the suite.
class PluginLoadTest : public MapTest {
protected:
    // Loads the built plugin library through the host's plugin loader and checks what the host
    // relies on. That covers exported entry points and version, the four texture class
    // descriptors, lookup by name, legacy ids that create current maps, the command-line tool
    // writing a sample picture, and the string table behind the rollouts. SetUpTestSuite copies
    // the library alone into a temporary folder named by the process id and loads it once;
    // TearDownTestSuite frees the loader and deletes the folder. Each test reaches the module
    // through library(), which also checks that the loader skipped nothing and found exactly one
    // library.
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("kfx-fxmap-load-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::copy_file(KFX_FXMAP_PLUGIN, folder / "KestrineFXMap.dlt", fs::copy_options::overwrite_existing);
        loader = new PluginLoader();
        std::string error;
        ASSERT_TRUE(loader->loadFolder(folder.string(), error)) << error;
    }
    static void TearDownTestSuite() {
        delete loader;
        fs::remove_all(folder);
    }
    const LoadedLibrary& library() {
        EXPECT_TRUE(loader->skipped().empty());
        EXPECT_EQ(loader->libraries().size(), 1u);
        return loader->libraries().front();
    }

    // Static members let the folder and loader last across every test in the suite; inline lets
    // them be defined inside the class.
    static inline fs::path folder;
    static inline PluginLoader* loader = nullptr;
};

} // namespace

TEST_F(PluginLoadTest, LoadsWithItsDescriptionAndNoWarnings) {
    EXPECT_EQ(library().description, "KestrineFX Maps v2.29 - Fluid Map + Ocean (vector waves, whitecaps)");
    EXPECT_TRUE(loader->warnings().empty()) << loader->warnings().front();
    const ULONG versions[] = {0x65904000, 0x69784200, 0x6D604400, 0x71484600}; // 2024 .. 2027
    // GetProcAddress gives an untyped function pointer, which is turned into the typed entry-point
    // pointer through a plain function-pointer cast.
    auto version = reinterpret_cast<LibVersionProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library().module, "LibVersion")));
    ASSERT_NE(version, nullptr);
    // KFX_MAX_VERSION picks the expected value, so a build for the first listed version reads
    // index 0.
    EXPECT_EQ(version(), versions[KFX_MAX_VERSION - 2024]);
    auto classDesc = reinterpret_cast<LibClassDescProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library().module, "LibClassDesc")));
    // Indices outside 0 to 3 return null, both just past the end and negative.
    EXPECT_EQ(classDesc(4), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
    for (const char* entry : {"LibInitialize", "LibShutdown", "DllMain"})
        EXPECT_NE(GetProcAddress(library().module, entry), nullptr) << entry;
}

TEST_F(PluginLoadTest, OffersFourTextureClassesInOrder) {
    struct Expected {
        Class_ID id;
        const char* className;
        const char* internalName;
        int isPublic;
    };
    // Rows follow descriptor index order: the current Fluid Map and Ocean come first and are
    // public, then their hidden legacy classes under the same display names.
    const Expected expected[] = {
        {Class_ID(0xFE2E7DDA, 0x7D60F1C3), "KestrineFX Fluid Map", "KestrineFXFluidMap", 1},
        {Class_ID(0x101209AA, 0x97894D11), "KestrineFX Ocean", "KestrineFXOcean", 1},
        {Class_ID(0x3D7A1E64, 0x58B2C091), "KestrineFX Fluid Map", "KestrineFXFluidMapLegacy", 0},
        {Class_ID(0x5C1F22A7, 0x6E94B3D2), "KestrineFX Ocean", "KestrineFXOceanLegacy", 0},
    };
    ASSERT_EQ(library().classes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ClassDesc* desc = library().classes[std::size_t(i)];
        SCOPED_TRACE(expected[i].internalName);
        EXPECT_EQ(desc->ClassID(), expected[i].id);
        EXPECT_EQ(desc->SuperClassID(), SClass_ID(0xC10));
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->ClassName()), expected[i].className);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->NonLocalizedClassName()), expected[i].className);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->InternalName()), expected[i].internalName);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->Category()), "KestrineFX");
        EXPECT_EQ(desc->IsPublic(), expected[i].isPublic);
        EXPECT_EQ(desc->HInstance(), library().module); // DllMain stored the module handle
        // The host's class registry, searched by texture super class and id, must return this very
        // descriptor object.
        EXPECT_EQ(kfx::max::findClass(TEXMAP_CLASS_ID, expected[i].id), desc);
    }
}

TEST_F(PluginLoadTest, ScriptsFindTheFluidMapByItsScriptClassName) {
    // A script class name is the class name with its spaces as underscores; only public classes get one,
    // so the hidden legacy class of the same name cannot shadow it.
    std::string error;
    // Lookup by display name must return the public current class, as the id check below confirms,
    // even though a legacy class has the same name.
    ClassDesc* desc = kfx::max::findClassByName("KestrineFX Fluid Map", error);
    ASSERT_NE(desc, nullptr) << error;
    std::string scriptName = kfx::os::utf16ToUtf8(desc->NonLocalizedClassName());
    std::replace(scriptName.begin(), scriptName.end(), ' ', '_');
    EXPECT_EQ(scriptName, "KestrineFX_Fluid_Map");
    EXPECT_EQ(desc->ClassID(), Class_ID(0xFE2E7DDA, 0x7D60F1C3));
}

TEST_F(PluginLoadTest, AMapStoredUnderALegacyIdLoadsAsTheCurrentClass) {
    // Create(TRUE) is the loading form of creation. Each legacy id must give a map whose own id
    // belongs to a public current class, with a block described by that class's descriptor.
    for (Class_ID legacy : {Class_ID(0x3D7A1E64, 0x58B2C091), Class_ID(0x5C1F22A7, 0x6E94B3D2)}) {
        ClassDesc* desc = kfx::max::findClass(TEXMAP_CLASS_ID, legacy);
        ASSERT_NE(desc, nullptr);
        MapPtr<Texmap> map(static_cast<Texmap*>(static_cast<ReferenceTarget*>(desc->Create(TRUE))));
        EXPECT_NE(map->ClassID(), legacy);
        EXPECT_EQ(kfx::max::findClass(TEXMAP_CLASS_ID, map->ClassID())->IsPublic(), 1);
        ASSERT_NE(map->GetParamBlock(0), nullptr);
        EXPECT_EQ(map->GetParamBlock(0)->GetDesc()->cd, kfx::max::findClass(TEXMAP_CLASS_ID, map->ClassID()));

        Interval valid = FOREVER;
        map->Update(0, valid);
        kfx::max::SampleShadeContext sc;
        // A rendering context sampled at the UV centre must give a finite colour from the updated
        // map.
        sc.SetRendering(true);
        sc.uvw[0] = Point3(0.5f, 0.5f, 0.5f);
        const AColor c = map->EvalColor(sc);
        EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));

        // The rollout is an automatic parameter dialog bound to this map. Its template is 101 when
        // the first part of the class id matches the Fluid Map's, and 102 otherwise.
        ParamDlg* rollout = map->CreateParamDlg(nullptr, nullptr);
        ASSERT_NE(rollout, nullptr);
        auto* automatic = static_cast<IAutoMParamDlg*>(rollout);
        EXPECT_EQ(automatic->GetThing(), map.get());
        EXPECT_EQ(automatic->GetMap()->GetDesc()->dlg_template,
                  map->ClassID().PartA() == 0xFE2E7DDA ? 101 : 102);
        // The dialog is freed here, before the map it is bound to goes out of scope.
        rollout->DeleteThis();
    }
}

TEST_F(PluginLoadTest, KfxMapWritesTheSampleOfASceneMapOrAClass) {
    struct Run {
        std::string what; // the SCENE-or-class operand
        std::string expectedLabel;
    };
    // One run reads a scene file and expects the map's name and class in the label. The other
    // names a class by its script name and expects its display name.
    const Run runs[] = {
        {std::string(KFX_FXMAP_SOURCE_DIR) + "/lava_map_scene.json", "\"LavaLook\" (KestrineFX Fluid Map)"},
        {"KestrineFX_Ocean", "\"KestrineFX Ocean\""},
    };
    for (const Run& run : runs) {
        const fs::path picture = folder / "sample.png";
        const fs::path log = folder / "kfx.log";
        // The old picture is removed first, so a file left from the previous run cannot pass the
        // size check.
        fs::remove(picture);
        // The program runs with only the temporary folder as its plugin path. Its stdout and
        // stderr go to the log, which is read back and printed on failure.
        const std::string command = std::string("\"") + KFX_PROGRAM + "\" --plugins \"" + folder.string() +
                                    "\" map \"" + run.what + "\" --out \"" + picture.string() + "\" > \"" +
                                    log.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        std::stringstream output;
        output << std::ifstream(log).rdbuf();
        EXPECT_EQ(status, 0) << output.str();
        // The log must report a 536 by 272 sample, and pngSize must read the same size from the
        // written file's header.
        EXPECT_NE(output.str().find("map " + run.expectedLabel + ": 536x272 sample written"),
                  std::string::npos)
            << output.str();
        EXPECT_EQ(pngSize(picture), std::make_pair(536, 272));
    }
}

TEST_F(PluginLoadTest, EveryStringTheRolloutsNameIsInTheStringTable) {
    // Each block's title, and every string id of every parameter, must resolve to a non-empty
    // string.
    for (ParamBlockDesc2* desc : {&fluidMapParamBlockDesc, &oceanMapParamBlockDesc}) {
        EXPECT_FALSE(kfx::os::utf16ToUtf8(mapString(int(desc->title))).empty()) << "title " << desc->title;
        for (const ParamDef& def : desc->paramdefs)
            for (int id : def.stringIDs)
                EXPECT_FALSE(kfx::os::utf16ToUtf8(mapString(id)).empty())
                    << kfx::os::utf16ToUtf8(def.int_name) << " item " << id;
    }
    EXPECT_EQ(kfx::os::utf16ToUtf8(mapString(int(fluidMapParamBlockDesc.title))), "KestrineFX Fluid Map");
    EXPECT_EQ(kfx::os::utf16ToUtf8(mapString(int(oceanMapParamBlockDesc.title))), "KestrineFX Ocean");
    // One list entry is checked word for word, including its double space.
    EXPECT_EQ(kfx::os::utf16ToUtf8(mapString(1105 + 1)), "Custom ramp  (your own five stops)");
}
