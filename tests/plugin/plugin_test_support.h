// What the fluid plug-in suites share: KestrineFluid.dlo copied alone into a folder of its own and loaded
// through the host's loader for each case, with the application-data folder (event log) of its own too,
// and helpers that reach the plug-in's objects only as the host does.
#pragma once

#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "object/settings/settings_record.h"
#include "platform/cuda/kfx_sim_device.h"
#include "plugin_loader.h"
#include "tests/file_text.h"

#include <gtest/gtest.h>
#include <simpobj.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>


// The vertices and triangles of an OBJ file the plug-in wrote, faces indexed from 0.
struct ObjSurface {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
};

inline ObjSurface readObj(const std::filesystem::path& path) {
    ObjSurface surface;
    std::istringstream lines(fileText(path));
    for (std::string line; std::getline(lines, line);) {
        double x, y, z;
        int a, b, c;
        if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3)
            surface.vertices.push_back({x, y, z});
        if (std::sscanf(line.c_str(), "f %d %d %d", &a, &b, &c) == 3 ||
            std::sscanf(line.c_str(), "f %d/%*d %d/%*d %d/%*d", &a, &b, &c) == 3)
            surface.faces.push_back({a - 1, b - 1, c - 1});
    }
    return surface;
}

// The settings record a saved scene carries: found by its chunk's version and size words. A test changes
// settings the script interface does not reach by rewriting the record in a saved scene.
inline const std::string kSettingsMarker("\x01\x00\x00\x00\x00\x16\x00\x00", 8);

inline bool readSettings(const std::string& bytes, SimSettings& s) {
    const std::size_t at = bytes.find(kSettingsMarker);
    if (at == std::string::npos || bytes.size() < at + kSettingsMarker.size() + sizeof s) return false;
    std::memcpy(&s, bytes.data() + at + kSettingsMarker.size(), sizeof s);
    return true;
}

inline void writeSettings(std::string& bytes, const SimSettings& s) {
    const std::size_t at = bytes.find(kSettingsMarker);
    ASSERT_NE(at, std::string::npos);
    std::memcpy(bytes.data() + at + kSettingsMarker.size(), &s, sizeof s);
}

class FluidPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = std::filesystem::temp_directory_path() /
               ("kfx-fluid-plugin-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(root / "plugins");
        std::filesystem::copy_file(KFX_FLUID_PLUGIN, root / "plugins" / "KestrineFluid.dlo",
                                   std::filesystem::copy_options::overwrite_existing);
        ::setenv("LOCALAPPDATA", (root / "appdata").string().c_str(), 1);
        // Cases run in parallel: the panel's layout each case stores stays in its own registry.
        kfx::win32::useRegistryFolder((root / "registry").string());
        // Launches as small as the cases' run fastest, and identically every run, on one worker.
        kfxsim::setCpuThreads(1);
        kfx::max::closeScene();
        SetFrameRate(30);
        std::string error;
        ASSERT_TRUE(loader.loadFolder((root / "plugins").string(), error)) << error;
        ASSERT_TRUE(loader.skipped().empty()) << loader.skipped().front().reason;
        ASSERT_EQ(loader.libraries().size(), 1u);
    }
    void TearDown() override {
        unload();
        kfxsim::setCpuThreads(0);
        kfx::win32::useRegistryFolder("");
        std::filesystem::remove_all(root);
    }
    // As the host quits: the scene goes while the library is loaded, then the library.
    void unload() {
        kfx::max::closeScene();
        loader.unloadAll();
    }

    const kfx::host::LoadedLibrary& library() const { return loader.libraries().front(); }
    template <typename Proc> Proc entry(const char* name) const {
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(library().module, name)));
    }

    // A fluid domain created as the user creates one, in a node of its own, simulating a small domain.
    static INode* createFluidNode() {
        std::string error;
        ClassDesc* desc = kfx::max::findClassByName("KestrineFluid", error);
        EXPECT_NE(desc, nullptr) << error;
        Object* object = desc ? kfx::max::createObject(desc, error) : nullptr;
        EXPECT_NE(object, nullptr) << error;
        // The creation reset the settings; the simulation an evaluation runs is kept small.
        for (const char* value : {"resolution 16", "maxParticles 1000", "wwMax 1000"}) {
            const kfx::max::CallOutcome set =
                kfx::max::callCoreFunction(std::string("KestrineFluidEngine.setValue ") + value, 0);
            EXPECT_TRUE(set.ok) << set.error;
        }
        return object ? GetCOREInterface()->CreateObjectNode(object) : nullptr;
    }
    // The domain's mesh at t, evaluated as the viewports would.
    static Mesh& meshAt(INode* node, TimeValue t) {
        return static_cast<SimpleObject2*>(node->EvalWorldState(t).obj)->mesh;
    }

    std::filesystem::path root;
    kfx::host::PluginLoader loader;
};
