// KestrineFluid.dlo through the host's loader: its entry points and classes, the event-log session it
// opens and closes, the scene notifications it follows while loaded, and none left behind once unloaded.
#include "plugin_test_support.h"

#include "editor_press.h"
#include "platform/os/text.h"

#include <notify.h>
#include <plugapi.h>

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST_F(FluidPluginTest, AnswersEveryEntryPointTheHostLooksUp) {
    EXPECT_EQ(library().description, "KestrineFluid - GPU FLIP fluid simulation");
    EXPECT_TRUE(loader.warnings().empty()) << loader.warnings().front();
    const ULONG versions[] = {0x65904000, 0x69784200, 0x6D604400, 0x71484600}; // 2024 .. 2027
    EXPECT_EQ(entry<LibVersionProc>("LibVersion")(), versions[KFX_MAX_VERSION - 2024]);
    EXPECT_EQ(entry<CanAutoDeferProc>("CanAutoDefer")(), 1u);
    const auto classDesc = entry<LibClassDescProc>("LibClassDesc");
    const int count = entry<LibNumberClassesProc>("LibNumberClasses")();
    EXPECT_EQ(classDesc(-1), nullptr);
    EXPECT_EQ(classDesc(count), nullptr);
    EXPECT_EQ(classDesc(4), nullptr);
    for (const char* name :
         {"DllMain", "LibInitialize", "LibShutdown", "KestrineFluid_WetDims", "KestrineFluid_WetCopy"})
        EXPECT_NE(GetProcAddress(library().module, name), nullptr) << name;
    // Data, not a function: read through the loader's own symbol lookup.
    void* handle = dlopen((root / "plugins" / "KestrineFluid.dlo").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    const auto* optimus = static_cast<const DWORD*>(dlsym(handle, "NvOptimusEnablementCuda"));
    dlclose(handle);
    ASSERT_NE(optimus, nullptr);
    EXPECT_EQ(*optimus, 1u);
}

// Programs that import by ordinal rely on the published numbers: the entry points 1 to 7, the wet-map
// exports 8 and 9, the driver's data word 10. The module-definition file fixes them for the Windows build,
// and every name it lists must be an export of the library as built.
TEST_F(FluidPluginTest, ItsModuleDefinitionListsEveryExportWithThePublishedOrdinal) {
    std::map<std::string, int> ordinals;
    std::istringstream lines(fileText(KFX_FLUID_DEFINITION));
    for (std::string line; std::getline(lines, line);) {
        char name[128];
        int ordinal = 0;
        if (std::sscanf(line.c_str(), " %127[A-Za-z0-9_] @%d", name, &ordinal) == 2) ordinals[name] = ordinal;
    }
    const std::pair<const char*, int> published[] = {
        {"LibDescription", 1},        {"LibNumberClasses", 2},
        {"LibClassDesc", 3},          {"LibVersion", 4},
        {"CanAutoDefer", 5},          {"LibInitialize", 6},
        {"LibShutdown", 7},           {"KestrineFluid_WetDims", 8},
        {"KestrineFluid_WetCopy", 9}, {"NvOptimusEnablementCuda", 10},
    };
    for (const auto& [name, ordinal] : published)
        EXPECT_EQ(ordinals[name], ordinal) << name;
    void* handle = dlopen((root / "plugins" / "KestrineFluid.dlo").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    for (const auto& [name, ordinal] : ordinals)
        EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name << " @" << ordinal << " is not exported";
    dlclose(handle);
}

TEST_F(FluidPluginTest, OffersTheFluidDomainAndItsLegacyAliasFirst) {
    struct Expected {
        Class_ID id;
        const char* internalName;
        int isPublic;
    };
    const Expected expected[] = {
        {Class_ID(0xd5a8aef2, 0xbd4b4eca), "KestrineFluidObject", 1},
        {Class_ID(0x6f21d9b3, 0x41c8a7e5), "KestrineFluidObjectLegacy", 0},
    };
    ASSERT_GE(library().classes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ClassDesc* desc = library().classes[std::size_t(i)];
        SCOPED_TRACE(expected[i].internalName);
        EXPECT_EQ(desc->ClassID(), expected[i].id);
        EXPECT_EQ(desc->SuperClassID(), SClass_ID(GEOMOBJECT_CLASS_ID));
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->ClassName()), "KestrineFluid");
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->NonLocalizedClassName()), "KestrineFluid");
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->InternalName()), expected[i].internalName);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->Category()), "KestrineFX");
        EXPECT_EQ(desc->IsPublic(), expected[i].isPublic);
        EXPECT_EQ(desc->HInstance(), library().module);
        EXPECT_EQ(desc->NumParamBlockDescs(), i == 0 ? 1 : 0);
    }
    // Both make a domain that reports the current class, so a legacy scene is saved under it.
    Object* legacy = static_cast<Object*>(library().classes[1]->Create(TRUE));
    EXPECT_EQ(legacy->ClassID(), library().classes[0]->ClassID());
    legacy->DeleteThis();
}

// Then the foam mask texture and the whitewater render object, each with its parameter block, reachable
// by the names scripts and scene files use.
TEST_F(FluidPluginTest, OffersTheFoamMaskTextureAndTheWhitewaterRenderObject) {
    struct Expected {
        Class_ID id;
        SClass_ID superClass;
        const char* className;
        const char* internalName;
        const char* category;
        const char* scriptName;
    };
    const Expected expected[] = {
        {Class_ID(0x3f92a1c7, 0x58e4bd06), TEXMAP_CLASS_ID, "KestrineFoam Mask", "KestrineFoamTex", "3D Maps",
         "KestrineFoamTex"},
        {Class_ID(0x61b3d4a9, 0x2f70c815), GEOMOBJECT_CLASS_ID, "KestrineFoam", "KestrineFoamObject",
         "KestrineFX", "KestrineFoamObject"},
    };
    ASSERT_EQ(library().classes.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        ClassDesc* desc = library().classes[std::size_t(i + 2)];
        SCOPED_TRACE(expected[i].className);
        EXPECT_EQ(desc->ClassID(), expected[i].id);
        EXPECT_EQ(desc->SuperClassID(), expected[i].superClass);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->ClassName()), expected[i].className);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->InternalName()), expected[i].internalName);
        EXPECT_EQ(kfx::os::utf16ToUtf8(desc->Category()), expected[i].category);
        EXPECT_EQ(desc->IsPublic(), 1);
        EXPECT_EQ(desc->HInstance(), library().module);
        EXPECT_EQ(desc->NumParamBlockDescs(), 1);
        std::string error;
        EXPECT_EQ(kfx::max::findClassByName(expected[i].scriptName, error), desc) << error;
        Animatable* made = static_cast<Animatable*>(desc->Create(FALSE));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made->GetParamBlock(0), nullptr);
        made->DeleteThis();
    }
}

TEST_F(FluidPluginTest, ItsSessionOpensAtLoadAndClosesCleanlyAtUnload) {
    const fs::path folder = root / "appdata" / "KestrineFX";
    EXPECT_TRUE(fs::exists(folder / "kfx_session.open"));
    unload();
    EXPECT_FALSE(fs::exists(folder / "kfx_session.open"));
    const std::string log = fileText(folder / "kfx_events.log");
    EXPECT_TRUE(log.ends_with("==== closed cleanly ====\n")) << log;
}

TEST_F(FluidPluginTest, ANewSceneOrAResetReturnsTheSettingsToTheirDefaults) {
    const auto domX = []() {
        return kfx::max::callCoreFunction("KestrineFluidEngine.getValue domX", 0).result;
    };
    const std::string defaultWidth = domX();
    for (int code : {NOTIFY_SYSTEM_PRE_NEW, NOTIFY_SYSTEM_PRE_RESET}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(kfx::max::callCoreFunction("KestrineFluidEngine.setValue domX 50", 0).ok);
        EXPECT_NE(domX(), defaultWidth);
        BroadcastNotification(code);
        EXPECT_EQ(domX(), defaultWidth);
    }
}

// Loaded again in the same process, the library starts as a new session of a real host would: it left
// the process at unload with every interface, window class and device allocation it made, and its
// settings and panel come back as the first load had them, whatever that load changed.
TEST_F(FluidPluginTest, EachLoadStartsAsANewSessionOfTheHostWould) {
    const fs::path file = root / "plugins" / "KestrineFluid.dlo";
    const auto domX = []() {
        return kfx::max::callCoreFunction("KestrineFluidEngine.getValue domX", 0).result;
    };
    std::string firstWidth;
    bool firstChecked = false;
    const kfxsim::LiveAllocations device = kfxsim::liveAllocations();
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        std::string error, pressed;
        if (load > 0) {
            ASSERT_TRUE(loader.loadFolder((root / "plugins").string(), error)) << error;
        } else {
            firstWidth = domX();
        }
        EXPECT_EQ(domX(), firstWidth);
        INode* node = createFluidNode();
        ASSERT_NE(node, nullptr);
        // A run with whitewater and foam binding, whose passes keep arrays between frames.
        for (const char* value : {"wwEnable 1", "foamBind 2"})
            ASSERT_TRUE(
                kfx::max::callCoreFunction(std::string("KestrineFluidEngine.setValue ") + value, 0).ok);
        for (int frame = 0; frame < 3; ++frame)
            meshAt(node, frame * GetTicksPerFrame());
        // COLLISION ENABLED clicked on the panel the press opens: the window class is this load's.
        kfx::host::PressTarget collision;
        collision.controlId = 2269;
        ASSERT_TRUE(kfx::host::pressEditorControl(collision, pressed, error)) << error;
        bool checked = false;
        for (HWND top : kfx::win32::topLevelWindows())
            checked = checked || IsDlgButtonChecked(top, 2269) == BST_CHECKED;
        if (load == 0) firstChecked = checked;
        EXPECT_EQ(checked, firstChecked);
        ASSERT_TRUE(kfx::max::callCoreFunction("KestrineFluidEngine.setValue domX 50", 0).ok);
        unload();
        void* left = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(left, nullptr) << "the library stayed in the process";
        if (left) dlclose(left);
        EXPECT_EQ(kfx::max::findCoreInterface("KestrineFluidEngine"), nullptr);
        EXPECT_EQ(kfxsim::liveAllocations().deviceBytes, device.deviceBytes) << "device memory left behind";
        EXPECT_EQ(kfxsim::liveAllocations().hostBytes, device.hostBytes);
    }
}

TEST_F(FluidPluginTest, LeavesNoNotificationBehindOnceUnloaded) {
    unload();
    BroadcastNotification(NOTIFY_SYSTEM_PRE_RESET); // would call into the unloaded library
    BroadcastNotification(NOTIFY_SYSTEM_PRE_NEW);
    SUCCEED();
}

} // namespace
